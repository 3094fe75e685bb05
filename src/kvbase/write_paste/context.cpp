// The writer kept on an episode context.
#include <memory>

#include "kvbase/steps.h"
#include "kvbase/write_paste.h"

namespace kvbase::write_paste {

namespace {

Episode episode_of(steps::Context& ctx) {
    Episode e;
    e.ep_dir = ctx.ep_dir;
    e.plan_dir = ctx.plan_dir();
    e.number = ctx.number;
    // Held by reference, so the context must outlive the writer. A topic changed later is seen at
    // the next call, whereas the number and the brief are taken once, when the writer is first
    // made.
    e.topic = [&ctx] { return ctx.topic(); };
    e.brief = ctx.brief();
    e.cfg = &ctx.cfg;
    return e;
}

}  // namespace

PasteWriter::PasteWriter(steps::Context& ctx) : PasteWriter(episode_of(ctx)) {}

PasteWriter& paste_writer(steps::Context& ctx) {
    if (!ctx._kv_paste_writer) ctx._kv_paste_writer = std::make_unique<PasteWriter>(ctx);
    return *ctx._kv_paste_writer;
}

}  // namespace kvbase::write_paste
