// The reading for a plan, which starts the clips step's judge only when something of the kept reading is out
// of date; the reading itself stays below the steps and knows nothing of them.
#include <fmt/format.h>

#include "common/interrupt.h"
#include "kvbase/meaning.h"
#include "kvbase/reading.h"
#include "kvbase/reading/text.h"
#include "kvbase/steps.h"
#include "kvbase/steps_clips.h"
#include "kvbase/write_paste.h"

namespace kvbase::reading {

namespace {

using detail::as_list;
using detail::is_number;
using detail::text_or;

// Closes a judge this call started, quietly; a failure to close is no failure of the reading.
void close_judge(const steps::ClipsStep& step, steps::Context& ctx) noexcept {
    if (!step.started_judge) return;
    try {
        step.judge_down(ctx, true);
    } catch (...) {
    }
}

}  // namespace

std::optional<Json> read_for_plan(steps::Context& ctx, const std::string& topic, const Strings& bodies,
                                  const Say& say, Strings* judge_trouble) {
    if (judge_trouble) judge_trouble->clear();
    if (ctx.ep_dir.empty() || bodies.empty()) return std::nullopt;
    std::lock_guard<std::mutex> hold(READ_LOCK());
    return _read_for_plan(ctx, topic, bodies, say, judge_trouble);
}

std::optional<Json> _read_for_plan(steps::Context& ctx, const std::string& topic, const Strings& bodies,
                                   const Say& say, Strings* judge_trouble) {
    if (judge_trouble) judge_trouble->clear();
    const std::string plan_dir = ctx.plan_dir();
    std::optional<Json> kept = load(plan_dir, topic, bodies);
    const bool need_library =
        kept && !kept->contains("library") && !title_proper_words(text_or(*kept, "title", topic)).empty();
    if (kept && current(*kept, topic)) return kept;

    steps::ClipsStep step;
    std::string url;
    try {
        url = step.judge_up(ctx, say);
    } catch (const kv::Interrupted&) {
        close_judge(step, ctx);
        throw;
    } catch (const std::exception&) {
        url.clear();
    }
    if (url.empty()) {
        if (judge_trouble) *judge_trouble = step.judge_trouble;
        // A judge this call launched that did not come up in time must not keep the card.
        close_judge(step, ctx);
        if (kept && !need_library) return kept;
        return std::nullopt;
    }
    const Asker ask = steps::judge_asker(step, ctx, &meaning::ask_read, say);

    std::optional<Json> reading;
    try {
        if (kept) {
            Json& r = *kept;
            const std::string title = text_or(r, "title", topic);
            const std::string place = text_or(r, "place", "");
            if (need_library) r["library"] = as_list(ask_library(ask, url, title, place));
            if (!r.contains("shelves")) r["shelves"] = as_list(ask_shelves(ask, url, title, place));
            if (!is_number(kv::json::member(&r, "sentences_v"), SENTENCES_VERSION)) {
                r["sentences"] = ask_sentences(ask, url, title, place, bodies, say);
                r["sentences_v"] = SENTENCES_VERSION;
            }
            if (!is_number(kv::json::member(&r, "sentence_searches_v"), SENTENCE_SEARCHES_VERSION)) {
                r["sentence_searches"] = ask_sentence_searches(ask, url, title, place, bodies, say);
                r["sentence_searches_v"] = SENTENCE_SEARCHES_VERSION;
            }
            if (!is_number(kv::json::member(&r, "shots_v"), SHOTS_VERSION)) {
                r["shots"] = ask_shots(ask, url, title, place, bodies, say);
                r["shots_v"] = SHOTS_VERSION;
            }
            reading = kept;
        } else {
            reading = read_script(topic, bodies, ask, url, say);
        }
        // A kept reading is asked on in place, so an error below leaves it with what it had so far.
        Json* r = kept ? &*kept : reading ? &*reading : nullptr;
        if (r && !complete(*r)) {
            const Strings again = fill_gaps(*r, ask, url, topic, bodies, say);
            if (say && !again.empty())
                say(fmt::format("  the reading came back {} - asked again: {}",
                                complete(*r) ? "complete" : "still short", kv::text::join(", ", again)));
        }
        if (r) {
            const Json* kit = kv::json::member(r, "kit");
            if (!(kit && kit->is_object() && is_number(kv::json::member(kit, "v"), KIT_VERSION)))
                (*r)["kit"] = ask_kit(ask, url, *r, topic, bodies);
        }
        if (kept) reading = kept;
    } catch (const kv::Interrupted&) {
        close_judge(step, ctx);
        throw;
    } catch (const std::exception&) {
        reading = kept;
    }
    close_judge(step, ctx);
    // The reading holds the script's passages: it is as private as the script's file.
    if (reading) save(plan_dir, *reading, write_paste::script_file_mode(ctx.ep_dir));
    return reading;
}

}  // namespace kvbase::reading
