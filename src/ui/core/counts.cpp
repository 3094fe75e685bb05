// Stage counts: real numbers read from the episode folder, so the page can say "chunk 143 of 220" whether
// or not anything runs. Reports are read by their first characters only.
#include <exception>
#include <filesystem>
#include <utility>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "common/episode_files.h"
#include "common/fs.h"
#include "common/re.h"
#include "common/text.h"
#include "kvbase/footage_line.h"
#include "kvbase/write_gates.h"
#include "ui/core/internal.h"

namespace ui::core {

namespace fsys = std::filesystem;
namespace steps = kvbase::steps;

// Turns an episode's reports, plan tables and step checks into small JSON records, mostly with
// done, total and unit. stage_counts is the entry for a stage name and hands it to counts_of,
// which picks the branch and calls the readers. A reader that finds nothing usable answers with an
// empty optional or with zeros, and the branch decides whether that becomes a JSON null.
// Exceptions that get past the readers end in stage_counts. The footage and sentence readers also
// serve the finished package, so a change to their keys reaches both.
std::optional<std::string> _report_head(const std::string& path, std::size_t chars) {
    const auto bytes = kv::fs::read_bytes(path);
    if (!bytes) return std::nullopt;
    // The bytes are cleaned before the cut, so the limit counts code points of valid text and
    // cannot split a multi-byte character.
    return kv::text::slice(kv::text::drop_invalid_utf8(*bytes), 0, static_cast<std::int64_t>(chars));
}

namespace {

std::string out_file(const steps::Context& ctx, const char* name) {
    return (fsys::path(ctx.out_dir()) / name).string();
}

// The total is a Json and not a number so that a caller can pass null when no total is known.
Json count_record(long long done, const Json& total, const char* unit) {
    Json r = Json::object();
    r["done"] = done;
    r["total"] = total;
    r["unit"] = unit;
    return r;
}

// A run of digits too long for long long makes stoll throw; _verify_counts lets that pass up, and
// stage_counts turns it into null.
long long group_int(const kv::re::Match& m) {
    return std::stoll(m.group(1));
}

}  // namespace

// Tries the full line first and falls back to the review figure alone. Passed and total are filled
// together or left empty together, and counts_of relies on that.
std::optional<VerifyCounts> _verify_counts(const steps::Context& ctx) {
    static const kv::re::Pattern full(R"(Chunks:\s*(\d+)\s+Passed:\s*(\d+)\s+Needs review:\s*(\d+))");
    static const kv::re::Pattern review(R"(Needs review:\s*(\d+))");
    const auto head = _report_head(out_file(ctx, kv::episode_files::VERIFY_REPORT), REPORT_HEAD);
    if (!head) return std::nullopt;
    // The report names the chunks first while the record takes the passed ones first, so groups 1
    // and 2 change places: "Chunks: 220 Passed: 214 Needs review: 6" becomes {214, 220, 6}.
    if (const auto m = full.search(*head))
        return VerifyCounts{std::stoll(m->group(2)), std::stoll(m->group(1)), std::stoll(m->group(3))};
    if (const auto m = review.search(*head)) return VerifyCounts{std::nullopt, std::nullopt, group_int(*m)};
    return std::nullopt;
}

// Callers look up "matchgrade", "subject", "review" and "measured" in this record by key, and
// counts_of reads "measured" as a strict boolean.
std::optional<Json> _footage_counts(const steps::Context& ctx) {
    const auto line = kvbase::footage_line::read_first_line(out_file(ctx, kv::episode_files::FOOTAGE_REPORT));
    if (!line) return std::nullopt;
    return kvbase::footage_line::to_json(*line);
}

// A missing file, a wrong shape, a zero total and an exception all give the same empty answer, so
// callers only test whether there is a record.
std::optional<Json> sentence_shots(const steps::Context& ctx) {
    try {
        const auto read = kv::json::try_load(fsys::path(ctx.ep_dir) / kv::episode_files::CLIPS_DIR / kv::episode_files::PROGRESS,
                                             kv::json::ParseOptions{kv::json::Bom::refuse});
        if (!read) return std::nullopt;
        Json prog = kv::json::truthy(read.value) ? read.value : Json::object();
        if (!prog.is_object()) return std::nullopt;
        const long long total = as_int(kv::json::member(&prog, "sentences"));
        // A record with no sentences must not count as one: finished_package switches to its
        // sentence form as soon as this returns a value.
        if (total == 0) return std::nullopt;
        return Json{{"shot", as_int(kv::json::member(&prog, "sentences_shot"))}, {"total", total}};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The order of the cases is their priority: cards to review hide the percentage, unmeasured
// footage comes next, and only then is the fit held against the gate.
std::string _footage_text(const std::optional<Json>& fit, int gate, bool armed) {
    if (!fit || !fit->is_object() || fit->empty()) return "";
    const Json* review = kv::json::member(&*fit, "review");
    if (review && !review->is_null() && as_int(review) != 0) {
        const long long n = as_int(review);
        return fmt::sprintf("%d card%s show the place, not their subject - see the footage report", n,
                            n == 1 ? "" : "s");
    }
    // An absent "measured" counts as not measured. This has to come before the percentage is read,
    // or hand-placed footage would be given a fit.
    if (!kv::json::truthy(kv::json::member(&*fit, "measured")))
        return "footage fit: not measured (footage placed by hand)";
    const long long pct = as_int(kv::json::member(&*fit, "matchgrade"));
    // Only a fit below the gate gets the floor text: 62 with a gate of 70 reads "footage fit 62% -
    // under the 70% floor (review mode)" when not armed, while exactly 70 goes on to the normal
    // line.
    if (pct < gate)
        return fmt::sprintf("footage fit %d%% - under the %d%% floor (%s)", pct, gate,
                            armed ? "armed" : "review mode");
    return fmt::sprintf("footage fit %d%% (+-%d) - subject shown %d%%", pct, FOOTAGE_BAND,
                        as_int(kv::json::member(&*fit, "subject")));
}

Json _plan_counts(const steps::Context& ctx) {
    // Each key starts at 0, so the record keeps its full shape when plan files are missing or hold
    // the wrong kind of JSON.
    Json r{{"words", 0}, {"chunks", 0}, {"spans", 0}, {"zones", 0}, {"chapters", 0}, {"kit", 0}};
    const fsys::path plan = ctx.plan_dir();
    kv::fs::ReadTextOptions opts;
    opts.universal_newlines = false;
    opts.strip_bom = true;
    // A script that cannot be read becomes empty text, which leaves words and chunks at 0.
    const std::string text = kv::fs::read_text(plan / "script.txt", opts).value_or("");
    if (!text.empty()) {
        r["chunks"] = static_cast<long long>(kvbase::write_gates::parse_chunks(text).bodies.size());
        r["words"] = kvbase::write_gates::script_word_count(text);
    }
    // Each name is both the file stem and the key in the record, so "spans" reads spans.json into
    // r["spans"]; renaming one renames the other.
    for (const char* table : {"spans", "zones", "chapters"}) {
        const auto read = kv::json::try_load(plan / (std::string(table) + ".json"));
        if (read && read.value.is_array()) r[table] = static_cast<long long>(read.value.size());
    }
    // The kit is an object, so its figure is the number of top-level fields, not of list items.
    const auto kit = kv::json::try_load(plan / "kit.json");
    if (kit && kit.value.is_object()) r["kit"] = static_cast<long long>(kit.value.size());
    return r;
}

// Failing to list the sub-steps gives no record at all, while a failing check of one sub-step only
// marks that one as not done. With five sub-steps of which three are fresh, done is 3, total is 5
// and parts has five entries.
std::optional<Json> _render_counts(steps::Context& ctx) {
    std::vector<steps::RenderStep::SubStep> subs;
    try {
        subs = steps::RenderStep().sub_steps(ctx);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    long long done = 0;
    Json parts = Json::array();
    for (const auto& sub : subs) {
        bool fresh = false;
        try {
            fresh = sub.fresh && sub.fresh();
        } catch (const std::exception&) {
            fresh = false;
        }
        if (fresh) ++done;
        parts.push_back(Json{{"name", sub.name}, {"done", fresh}});
    }
    Json r = Json::object();
    r["done"] = done;
    r["total"] = static_cast<long long>(subs.size());
    r["parts"] = std::move(parts);
    return r;
}

Json _shot_low(const steps::Context& ctx) {
    const Json header = steps::RenderStep::shot_header(ctx);
    const Json* low = kv::json::member(&header, "low");
    // The list lies inside the local header, so it is returned as a copy and not by pointer.
    return low && low->is_array() ? *low : Json::array();
}

namespace {

Json counts_of(steps::Context& ctx, const std::string& name) {
    if (name == "write") {
        Json plan = _plan_counts(ctx);
        const long long chunks = plan["chunks"].get<long long>();
        // Without a written chunk the stage has no count, even when other plan tables already have
        // entries.
        if (chunks == 0) return nullptr;
        Json r = count_record(chunks, ctx.chunk_count(), "chunks written");
        r["extra"] = std::move(plan);
        return r;
    }
    if (name == "voice") {
        const auto [good, n] = ctx.recorded_chunks();
        return count_record(static_cast<long long>(good.size()), n, "chunks recorded");
    }
    if (name == "verify") {
        const auto v = _verify_counts(ctx);
        if (!v) return nullptr;
        // Testing passed alone is enough to read total as well. When only the review figure was
        // found, the row shows 0 of the episode's chunk count.
        Json r = v->passed ? count_record(*v->passed, *v->total, "chunks passed")
                           : count_record(0, ctx.chunk_count(), "chunks passed");
        r["review"] = v->needs_review;
        return r;
    }
    if (name == "clips") {
        const auto [have, wanted] = steps::ClipsStep::coverage(ctx);
        if (wanted == 0) return nullptr;
        const Json prog = fetch_progress(ctx);
        // A live record switches the count from subjects to clips. Once it is stale or marked
        // done, the coverage below is shown instead.
        if (!prog.is_null() && !kv::json::truthy(kv::json::member(&prog, "done"))) {
            const long long target = as_int(kv::json::member(&prog, "target"));
            // A target of 0 becomes a null total: 12 clips with a target of 40 give 12 of 40, with
            // no target 12 and null.
            Json r = count_record(as_int(kv::json::member(&prog, "clips")),
                                  target ? Json(target) : Json(nullptr), "clips of the target");
            r["text"] = fetch_progress_text(prog);
            r["subjects"] = have;
            r["subjects_total"] = wanted;
            return r;
        }
        Json r = count_record(have, wanted, "subjects with footage");
        const std::string thin = steps::ClipsStep::thin_text(ctx);
        if (!thin.empty()) r["text"] = thin;
        return r;
    }
    if (name == "render") {
        auto r = _render_counts(ctx);
        if (!r) return nullptr;
        (*r)["unit"] = "render steps";
        if (const auto fit = _footage_counts(ctx)) {
            const bool measured = (*fit)["measured"].get<bool>();
            (*r)["fit"] = (*fit)["matchgrade"];
            (*r)["review"] = (*fit)["review"];
            (*r)["low"] = measured ? _shot_low(ctx) : Json::array();
            (*r)["band"] = FOOTAGE_BAND;
            (*r)["text"] = _footage_text(fit, steps::RenderStep::FIT_GATE, steps::RenderStep::FIT_ARMED);
        }
        // Sentence text replaces the footage text set above and removes "fit", so this must run
        // after the footage block. The review, low and band fields stay.
        const std::string sentences = steps::RenderStep::sentences_text(ctx);
        if (!sentences.empty()) {
            (*r)["text"] = sentences;
            r->erase("fit");
        }
        return *r;
    }
    return nullptr;
}

}  // namespace

// stage_rows calls this without a try of its own, so a count that throws costs one row its count
// and not the whole page.
Json stage_counts(steps::Context& ctx, const std::string& name) {
    try {
        return counts_of(ctx, name);
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace ui::core
