#include "kvbase/write_paste.h"

#include <utility>

#include "kvbase/errors.h"
#include "kvbase/steps.h"

namespace kvbase::write_paste {

Paused::Paused(std::vector<std::string> lines_, std::string note_)
    : lines(std::move(lines_)), note(std::move(note_)) {}

PasteWriter& paste_writer(steps::Context& ctx) {
    if (ctx._kv_paste_writer) return *ctx._kv_paste_writer;
    // The prompt and paste loop is not part of this build yet: say so instead of pretending to write.
    throw errors::KVError(
        "the script writer cannot start", "the copy-and-paste script writer is not part of this build yet",
        "write plan/script.txt and the montage tables by hand, or use a later version of episode");
}

}  // namespace kvbase::write_paste
