// The render step: its paths and the readers of the reports it judges a film by, the five sub-steps and
// their freshness, the choice between re-scoring the existing film and cutting it again, the record of what
// a film was cut for, and the run.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "common/episode_files.h"
#include "common/fs.h"
#include "common/hash.h"
#include "common/interrupt.h"
#include "common/json_read.h"
#include "common/re.h"
#include "common/text.h"
#include "common/wavcheck.h"
#include "kvbase/autoplan.h"
#include "kvbase/errors.h"
#include "kvbase/film_mark.h"
#include "kvbase/footage_line.h"
#include "kvbase/gpu_gate.h"
#include "kvbase/runner.h"
#include "kvbase/steps.h"
#include "kvbase/steps_clips.h"
#include "kvbase/steps_servers.h"

namespace kvbase::steps {

namespace jsonread = kv::jsonread;

using jsonread::falsy;
using jsonread::int_of;
using jsonread::member;

namespace {

namespace fs = std::filesystem;

using kv::fs::join;

// Guards the string in version_slot(). Both the setter and the getter take it, so neither can meet
// the string half written.
std::mutex g_version_lock;
// The string lives inside the function, so it is built at the first call and does not depend on
// the order in which globals of other source files are set up.
std::string& version_slot() {
    static std::string v;
    return v;
}

// Only the value 1, with blanks around it allowed, turns strict mode on; unset, empty, "true" or
// "0" all leave it off. The environment is read at every call and nothing is cached.
bool strict_mode() {
    const char* v = std::getenv("EPISODE_STRICT_FIT");
    return v != nullptr && kv::text::strip(v) == "1";
}

// Padded with blanks to `width` characters (code points, not bytes).
std::string pad(const std::string& s, std::size_t width) {
    // A text already at or over the width comes back whole, never cut. That test also keeps the
    // unsigned width - n from wrapping round: 20 characters in a width of 32 get 12 blanks.
    const std::size_t n = kv::text::len(s);
    return n >= width ? s : s + std::string(width - n, ' ');
}

// Flushed line by line, so a step's line does not wait in the buffer while the tool it announces
// is running.
void print_line(const std::string& line) {
    std::cout << line << '\n' << std::flush;
}

// The step's own lines are not printed for a quiet context.
void say(const Context& ctx, const std::string& line) {
    if (!ctx.quiet) print_line(line);
}

// The text of a file with undecodable bytes dropped; nothing when it cannot be read.
std::optional<std::string> text_dropping_bad_bytes(const std::string& path) {
    auto bytes = kv::fs::read_bytes(path);
    if (!bytes) return std::nullopt;
    return kv::text::drop_invalid_utf8(*bytes);
}

std::string fix_for(const std::string& key, int number) {
    if (key == "qa")
        return fmt::format("the gate above names what is wrong. Fix that, then: episode render {}", number);
    return fmt::format("episode render {}   - finished work is skipped", number);
}

// Keeps at most the last eight lines: a tail of 20 starts at index 12, a tail of 5 at index 0. The
// comparison comes before the subtraction because the sizes are unsigned. With no tail and no log
// path the result is empty.
std::vector<std::string> tail_detail(const runner::Result& res) {
    std::vector<std::string> detail;
    if (!res.tail.empty()) {
        detail.emplace_back("last lines of its output:");
        const std::size_t from = res.tail.size() > 8 ? res.tail.size() - 8 : 0;
        for (std::size_t i = from; i < res.tail.size(); ++i) detail.push_back("  " + res.tail[i]);
    }
    if (!res.log_path.empty()) detail.push_back(fmt::format("full log: {}", res.log_path));
    return detail;
}

}  // namespace

void set_running_version(const std::string& version) {
    std::lock_guard<std::mutex> lock(g_version_lock);
    version_slot() = version;
}

const std::string& RUNNING_VERSION() {
    std::lock_guard<std::mutex> lock(g_version_lock);
    return version_slot();
}

RenderStep::RenderStep() : Step("render", "master the audio and assemble the video", {"verify", "clips"}) {}

// ---- paths and readers --------------------------------------------------------------------------------

std::map<std::string, std::string> RenderStep::_paths(const Context& ctx) {
    // Only builds names and never looks at the disk, so a path here says nothing about the file
    // being there. Callers fetch with at(), which throws on an unknown key, so a key renamed here
    // has to be renamed at each use.
    const std::string out = ctx.out_dir(), ep = ctx.ep_dir;
    return {
        {"raw", join(out, kv::episode_files::FINAL_WAV)},
        {"master", join(out, kv::episode_files::MASTER_WAV)},
        {"video", join(out, kv::episode_files::VIDEO)},
        {"map", join(ep, fmt::format("Episode{}_VISUAL_SOURCE_MAP_SYNCED.txt", ctx.number))},
        {"chapters", join(ep, "chapters_timestamps.txt")},
        {"chapter_plan", join(ep, "chapters.json")},
        {"spot", join(out, "_spotcheck")},
        {"pool", join(ctx.clips_dir(), kv::episode_files::REGISTRY)},
        {"spec", join(ep, "spec.json")},
        {"report", join(out, kv::episode_files::FOOTAGE_REPORT)},
        {"shots", join(out, kv::episode_files::SHOT_LIST)},
        {"verdict", join(out, kv::episode_files::QA_VERDICT)},
    };
}

// Turns the first line of the footage report into an object. Nothing comes back when that line
// cannot be read, and evidence() takes that, beside an up-to-date film, as a montage that has not
// run.
std::optional<Json> RenderStep::fit_counts(const Context& ctx) {
    const auto line = footage_line::read_first_line(_paths(ctx).at("report"));
    if (!line) return std::nullopt;
    // A count the line does not give is stored as null and not as 0, so the key is there and "not
    // given" stays apart from a real zero.
    auto opt = [](const std::optional<long long>& v) { return v ? Json(*v) : Json(); };
    Json rec = Json::object();
    rec["shots"] = line->shots;
    rec["review"] = line->review;
    rec["matchgrade"] = opt(line->matchgrade);
    rec["subject"] = opt(line->subject);
    rec["unmeasured"] = opt(line->unmeasured);
    rec["seconds"] = line->seconds;
    rec["gate"] = line->gate;
    rec["measured"] = line->measured;
    return rec;
}

// An empty text means there is nothing to say, and evidence() then falls back on fit_text(). A
// total of 0 counts as nothing, which avoids a line reading "0 of 0 sentences".
std::string RenderStep::sentences_text(const Context& ctx) {
    const auto progress = jsonread::load(join(ctx.clips_dir(), kv::episode_files::PROGRESS));
    if (!progress || !progress->is_object()) return "";
    const auto total = int_of(member(*progress, "sentences"));
    if (!total || *total == 0) return "";
    const auto shot = int_of(member(*progress, "sentences_shot"));
    if (!shot) return "";
    return fmt::format("{} of {} sentences have a clip picked for their own words", *shot, *total);
}

// Tells three cases apart: no counts, counts that were not measured, and a measured percentage. A
// matchgrade of 87 reads "footage fit 87%"; a measured report whose matchgrade int_of cannot read
// shows 0%.
std::string RenderStep::fit_text(const std::optional<Json>& counts) {
    if (!counts || counts->empty()) return "footage fit: no report";
    if (!member(*counts, "measured").is_boolean() || !(*counts)["measured"].get<bool>())
        return "footage fit: not measured";
    return fmt::format("footage fit {}%", int_of((*counts)["matchgrade"]).value_or(0));
}

// An empty object stands for every failure: an unreadable list, a version below 2, or a header
// that is not an object. Callers therefore test empty() and need no error path. The header is
// returned by value because the document it sits in dies with this call.
Json RenderStep::shot_header(const Context& ctx) {
    const auto doc = jsonread::load(_paths(ctx).at("shots"));
    if (!doc || !doc->is_object()) return Json::object();
    const auto version = int_of(member(*doc, "version"), 1);
    if (!version || *version < 2) return Json::object();
    const Json& h = member(*doc, "matchgrade");
    return h.is_object() ? h : Json::object();
}

// Says whether the film was graded by rules other than the present ones. fit_version must be there
// and match; judge and question are compared only when present and not null. A header with the
// right fit_version and a null judge is thus still current.
bool RenderStep::report_versions_stale(const Context& ctx) {
    const Json h = shot_header(ctx);
    if (h.empty()) return true;
    // A version that is not a whole number was not written by this build's grader: stale.
    const auto fit = int_of(member(h, "fit_version"));
    if (!fit || *fit != FIT_VERSION) return true;
    if (h.contains("judge") && !h["judge"].is_null()) {
        const auto judge = int_of(h["judge"]);
        if (!judge || *judge != ClipsStep::FOOTAGE_JUDGE) return true;
    }
    if (h.contains("question") && !h["question"].is_null()) {
        const auto q = int_of(h["question"]);
        if (!q || *q != ClipsStep::FOOTAGE_QUESTION) return true;
    }
    return false;
}

// Asks whether the report was made against the pool as it is now, byte for byte. The film may then
// be older than the pool and still count, which is what assemble_fresh() needs after a re-score.
// The file times are compared first, so the pool is hashed only when they agree.
bool RenderStep::rescored_against_pool(const Context& ctx) {
    const auto p = _paths(ctx);
    if (!kv::fs::exists(p.at("report"))) return false;
    if (!fresh_enough(p.at("report"), p.at("pool"))) return false;
    const Json h = shot_header(ctx);
    if (h.empty()) return false;
    // A count that is not a whole number proves nothing: not re-scored.
    const auto review = int_of(member(h, "needs_review"));
    if (!review) return false;
    // In strict mode a single card awaiting review is enough to refuse, whatever the hash says.
    // Outside strict mode such cards do not matter here.
    if (*review > 0 && strict_mode()) return false;
    std::string why;
    const std::string digest = kv::hash::sha1_file_hex(p.at("pool"), &why);
    // A pool that could not be hashed must not match, so either an empty digest or a stated reason
    // ends in false.
    if (digest.empty() || !why.empty()) return false;
    const Json& sha = member(h, "registry_sha");
    return sha.is_string() && !sha.get<std::string>().empty() && sha.get<std::string>() == digest;
}

// Only the first line counts, and it must be the whole word once trimmed and upper-cased: "pass "
// is read as PASS, "PASSED" gives nothing. Line ends are unified first, so the split at the
// newline works for files from any platform. A text without a newline is taken whole.
std::optional<std::string> RenderStep::qa_verdict(const Context& ctx) {
    auto text = text_dropping_bad_bytes(_paths(ctx).at("verdict"));
    if (!text) return std::nullopt;
    const std::string t = kv::fs::universal_newlines(*text);
    const std::string first = kv::text::upper(kv::text::strip(t.substr(0, t.find('\n'))));
    if (first == "PASS" || first == "FAIL") return first;
    return std::nullopt;
}

// A PASS holds only for the film it was given to. The mark in the verdict text must fit the
// present video; a PASS without a readable mark, or with one that does not fit, is reported as
// changed and not as passed.
RenderStep::QaFilm RenderStep::qa_film(const Context& ctx) {
    const auto verdict = qa_verdict(ctx);
    if (!verdict) return QaFilm::none;
    if (*verdict == "FAIL") return QaFilm::failed;
    const auto p = _paths(ctx);
    const auto text = text_dropping_bad_bytes(p.at("verdict"));
    const auto mark = text ? film_mark::read_mark(*text) : std::nullopt;
    return mark && film_mark::is_marked(*mark, p.at("video")) ? QaFilm::passed : QaFilm::changed;
}

// ---- stood-in cards, the pool and the cut record ------------------------------------------------------

std::vector<std::string> RenderStep::stood_in_now_filled(const Context& ctx) {
    const auto doc = jsonread::load(_paths(ctx).at("shots"));
    if (!doc || (!doc->is_object() && !falsy(*doc))) return {};
    const Json& shots = falsy(*doc) ? Json() : member(*doc, "shots");
    if (!shots.is_array()) return {};

    // Holds the pool files of tier 0, which must not count as footage for a card. It is filled
    // through a lambda so that an early return leaves it empty; the set found so far is moved in
    // only once every row has been read.
    std::set<std::string> refused;
    [&] {
        const auto reg = jsonread::load(_paths(ctx).at("pool"));
        if (!reg || !reg->is_object()) return;
        const Json& files = member(*reg, "files");
        if (!files.is_object()) return;
        std::set<std::string> found;
        for (auto it = files.begin(); it != files.end(); ++it) {
            const Json& row = it.value();
            // The tier is the tenth column, so a row needs at least ten entries; shorter ones are
            // passed over.
            if (!row.is_array() || row.size() <= 9) continue;
            const Json& tier = row[9];
            // An empty tier is skipped before the number is read. Without this line it could be
            // taken for an unreadable tier, and one such row would then throw away the whole set.
            if (tier.is_string() && tier.get<std::string>().empty()) continue;
            const auto n = int_of(tier);
            if (!n) return;  // a tier that cannot be read: no refused set at all
            // Keys are brought to forward slashes because the lookup below builds card + "/" +
            // name. A key written as c1\a.mp4 would otherwise never match c1/a.mp4.
            if (*n == 0) found.insert(kv::text::replace(it.key(), "\\", "/"));
        }
        refused = std::move(found);
    }();

    std::vector<std::string> out;
    for (const Json& shot : shots) {
        if (!shot.is_object() || falsy(member(shot, "stand_in"))) continue;
        if (!falsy(member(shot, "filler"))) continue;
        const Json& card_v = member(shot, "card");
        if (!card_v.is_string()) continue;
        const std::string card = card_v.get<std::string>();
        // Several shots can share a card; the search in the result keeps it from being listed, and
        // counted in the message, twice.
        if (card.empty() || std::find(out.begin(), out.end(), card) != out.end()) continue;
        const std::string folder = join(ctx.clips_dir(), card);
        if (!kv::fs::is_dir(folder)) continue;
        for (const std::string& n : kv::fs::list_dir(folder)) {
            // One clip is enough, hence the break. It must have a video name, not be refused, and
            // be larger than 10000 bytes; a file of exactly 10000 does not count.
            if (is_video_name(n) && refused.count(card + "/" + n) == 0 && _size(join(folder, n)) > 10000) {
                out.push_back(card);
                break;
            }
        }
    }
    return out;
}

// Identifies which files the pool holds, not how they were graded: only the path and the third
// column go in. A changed tier leaves the fingerprint alone, while an added, removed or replaced
// file changes it. Altering the line format makes the stored records mismatch, so existing films
// would be cut again.
std::string RenderStep::pool_fingerprint(const Context& ctx) {
    std::string fed;
    const auto reg = jsonread::load(_paths(ctx).at("pool"));
    if (reg && reg->is_object()) {
        const Json& files = member(*reg, "files");
        if (files.is_object()) {
            std::vector<std::string> paths;
            for (auto it = files.begin(); it != files.end(); ++it) paths.push_back(it.key());
            // Sorted so that the same files give the same fingerprint whatever order the registry
            // lists them in.
            std::sort(paths.begin(), paths.end());
            for (const std::string& path : paths) {
                const Json& row = files[path];
                // A row with fewer than three columns still adds its path with nothing after the
                // colon, so the file's presence counts even without a hash.
                std::string sha;
                if (row.is_array() && row.size() > 2)
                    sha = row[2].is_string() ? row[2].get<std::string>() : row[2].dump();
                fed += path + ":" + sha + "\n";
            }
        }
    }
    // The first 16 hex digits, 64 bits, are kept. A pool that is unreadable or lists no files
    // hashes the empty text and so always gets the same value.
    return kv::hash::sha256_hex(fed).substr(0, 16);
}

// Both the plan and the pool must equal what note_cut() wrote. A missing or malformed record
// counts as not current, which leads to a new cut. The version in the record is not compared, so a
// new version alone does not make a film stale here.
bool RenderStep::cut_for_current(Context& ctx) {
    const auto rec = jsonread::load(join(ctx.out_dir(), CUT_FOR));
    if (!rec) return false;
    if (falsy(*rec) || !rec->is_object()) return false;
    const Json& plan = member(*rec, "plan");
    if (!plan.is_string() || plan.get<std::string>() != ClipsStep::_spec_fingerprint(ctx)) return false;
    const Json& pool = member(*rec, "pool");
    return pool.is_string() && pool.get<std::string>() == pool_fingerprint(ctx);
}

// Called only after a cut that ended with code 0. A re-score does not write the record, since
// rescore_possible() has already required that it match.
void RenderStep::note_cut(Context& ctx) {
    Json rec = Json::object();
    rec["plan"] = ClipsStep::_spec_fingerprint(ctx);
    rec["pool"] = pool_fingerprint(ctx);
    rec["version"] = RUNNING_VERSION();
    kv::json::DumpOptions opts;
    opts.indent = 1;
    const std::string text = kv::json::dumps(rec, opts);
    kv::fs::ensure_dir(ctx.out_dir());
    kv::fs::atomic_write(join(ctx.out_dir(), CUT_FOR), text);
}

// Decides whether the film on disk can be graded again instead of cut again. It must be no older
// than its master by fresh_enough(), have a readable header, owe no card its own footage and match
// its cut record. Stale report versions are deliberately not a bar: a re-score is the way to renew
// a report without a new cut.
bool RenderStep::rescore_possible(Context& ctx) {
    const auto p = _paths(ctx);
    if (!kv::fs::exists(p.at("video"))) return false;
    if (!fresh_enough(p.at("video"), p.at("master"))) return false;
    if (shot_header(ctx).empty()) return false;
    if (!kv::fs::exists(join(ctx.ep_dir, "matchgrade"))) return false;
    if (!stood_in_now_filled(ctx).empty()) return false;
    return cut_for_current(ctx);
}

// Built for exit code 2, which both the re-score and the cut use for cards that need review. It
// reads the report and the shot list from disk again, so it has to be called after the tool has
// ended.
errors::KVError RenderStep::needs_review_error(const Context& ctx, const runner::Result& res) {
    const auto counts = fit_counts(ctx);
    const Json h = shot_header(ctx);
    std::vector<std::string> names;
    const Json& review = member(h, "review");
    if (review.is_array()) {
        for (const Json& n : review) names.push_back(n.is_string() ? n.get<std::string>() : n.dump());
    }
    long long n = 0;
    const auto reported = counts ? int_of(member(*counts, "review")) : std::nullopt;
    // The report's own count wins unless it is absent or 0; then the names in the header are
    // counted. A report saying 0 beside three listed names gives 3.
    if (reported && *reported != 0)
        n = *reported;
    else
        n = static_cast<long long>(names.size());
    std::string cards = "see the report";
    // At most six names are shown: eight names give six and " ...", exactly six give no dots.
    if (!names.empty()) {
        std::vector<std::string> head(names.begin(), names.begin() + std::min<std::size_t>(6, names.size()));
        cards = kv::text::join(", ", head) + (names.size() > 6 ? " ..." : "");
    }
    return errors::KVError(
        fmt::format("episode {}: the footage does not fit its narration yet", ctx.number),
        fmt::format("{} card(s) need review before the video is encoded - {} "
                    "({} names every shot)",
                    n, cards, kv::episode_files::in_output(kv::episode_files::FOOTAGE_REPORT)),
        "edit those cards' search phrases in spec.json, then press Run: the footage stage fetches "
        "them again and the render follows",
        tail_detail(res));
}

// ---- sub-steps, evidence, preconditions, actions ------------------------------------------------------

bool RenderStep::assemble_fresh(Context& ctx) {
    // The checks all have to hold before file times may decide. The film must be there, fit its
    // master, be graded by the present rules, owe no card its footage and match its cut record.
    const auto p = _paths(ctx);
    if (!kv::fs::exists(p.at("video")) || !fresh_enough(p.at("video"), p.at("master"))) return false;
    if (report_versions_stale(ctx)) return false;
    if (!stood_in_now_filled(ctx).empty()) return false;
    if (!cut_for_current(ctx)) return false;
    // With the cut record already matched, a missing pool file leaves nothing newer to compare
    // with, so the film stands.
    if (!kv::fs::exists(p.at("pool"))) return true;
    if (fresh_enough(p.at("video"), p.at("pool"))) return true;
    // A re-score leaves the film file alone, so a pool graded after the cut stays newer than the
    // film. Times alone would call it stale at every run; the hash in the shot list settles it.
    return rescored_against_pool(ctx);
}

// The order is the order of work: the master comes before the film that is compared with it, and
// the film before the gate that judges it. Each fresh() looks at the disk when it is called, not
// when the list is built. The closures hold their own copy of the paths but only a pointer to the
// context, which must outlive the list.
std::vector<RenderStep::SubStep> RenderStep::sub_steps(Context& ctx) const {
    const auto p = _paths(ctx);
    Context* c = &ctx;
    auto exists_fresh = [](const std::string& derived, const std::string& source) {
        return kv::fs::exists(derived) && fresh_enough(derived, source);
    };
    return {
        // A master is current only when loudtune would keep it too: a header that lies about its length
        // (a write cut off, a file touched after) is mastered again, never cut to.
        {"master", "master the audio", "render.master_script",
         [=] {
             return exists_fresh(p.at("master"), p.at("raw")) &&
                    kv::wavcheck::wav_is_whole(p.at("master"), kv::wavcheck::expected_length(p.at("raw")));
         }},
        {"map", "write the visual timecodes", "render.visual_map_script",
         [=] {
             // The spec is optional: without one, the map only has to be current with the raw
             // audio.
             return exists_fresh(p.at("map"), p.at("raw")) &&
                    (!kv::fs::exists(p.at("spec")) || fresh_enough(p.at("map"), p.at("spec")));
         }},
        {"assemble", "assemble the video", "render.assemble_script", [c] { return assemble_fresh(*c); }},
        {"timestamps", "fill in the chapter timestamps", "render.timestamps_script",
         [=] {
             return exists_fresh(p.at("chapters"), p.at("master")) &&
                    fresh_enough(p.at("chapters"), p.at("chapter_plan"));
         }},
        {"qa", "run the final QA gate", "render.qa_script",
         [=] {
             // The time and the mark are both needed. The time catches a film written after the
             // verdict; the mark catches a film swapped in with an older time.
             return exists_fresh(p.at("verdict"), p.at("video")) && qa_film(*c) == QaFilm::passed;
         }},
    };
}

// The first check that fails supplies the message, so their order is from the most basic lack to
// the most specific one. execute() calls this again after the tools have run and goes by its
// answer.
Evidence RenderStep::evidence(Context& ctx) const {
    const auto p = _paths(ctx);
    if (!kv::fs::exists(p.at("raw"))) return {false, "no episode audio yet"};
    const auto counts = fit_counts(ctx);
    if (kv::fs::exists(p.at("video")) && fresh_enough(p.at("video"), p.at("master")) && !counts)
        return {false, "still to do: footage fit - the montage of this build has not run"};
    const bool strict = strict_mode();
    if (counts && strict) {
        // The strict checks come before the list of pending sub-steps, so a film with cards to
        // review says that and not merely that work remains.
        const long long review = int_of(member(*counts, "review")).value_or(0);
        if (review > 0) return {false, fmt::format("{} - {} card(s) need review", fit_text(counts), review)};
        if (FIT_ARMED && (*counts)["measured"].get<bool>()) {
            const long long pct = int_of((*counts)["matchgrade"]).value_or(0);
            // The floor itself passes; only a percentage below it is refused.
            if (pct < FIT_GATE)
                return {false, fmt::format("footage fit {}% is under the {}% floor", pct, FIT_GATE)};
        }
    }
    std::vector<std::string> pending;
    for (const SubStep& s : sub_steps(ctx))
        if (!s.fresh()) pending.push_back(s.name);
    if (!pending.empty()) {
        // The sub-steps are recognised by their display names, so the texts here and just below
        // must stay equal to those in sub_steps(). The gate is blamed only if it alone is pending
        // and its FAIL is current for this film; a FAIL from before the film was rewritten is just
        // work still to do.
        if (pending.size() == 1 && pending[0] == "run the final QA gate" &&
            qa_verdict(ctx) == std::string("FAIL") && fresh_enough(p.at("verdict"), p.at("video")))
            return {false, "the QA gate failed - see the gate's lines"};
        // A film put in place of the one the gate passed, whether or not its time looks fresh.
        const bool film_only = std::all_of(pending.begin(), pending.end(), [](const std::string& name) {
            return name == "assemble the video" || name == "run the final QA gate";
        });
        // If an earlier sub-step such as the master is pending too, the general list below is
        // used, since a changed film would then be only part of the story.
        if (film_only && kv::fs::exists(p.at("video")) && qa_film(ctx) == QaFilm::changed)
            return {false, std::string(film_mark::CHANGED)};
        return {false, "still to do: " + kv::text::join(", ", pending)};
    }
    const std::string sentences = sentences_text(ctx);
    const std::string tail = " - " + (sentences.empty() ? fit_text(counts) : sentences);
    // The error code form does not throw, so a size that cannot be read costs only the figure in
    // the message and the film still counts as done.
    std::error_code ec;
    const auto size = fs::file_size(p.at("video"), ec);
    if (ec) return {true, "video built and the QA gate passed" + tail};
    // A film under a gigabyte is said in megabytes, so a small one never reads "0.0 GB".
    const double bytes = static_cast<double>(size);
    // 524288000 bytes read "500.0 MB" and 1610612736 read "1.5 GB".
    const std::string shown = bytes < 1073741824.0 ? fmt::sprintf("%.1f MB", bytes / 1048576.0)
                                                   : fmt::sprintf("%.1f GB", bytes / 1073741824.0);
    return {true, fmt::sprintf("video built and the QA gate passed (%s)%s", shown, tail)};
}

// Gathers every check instead of stopping at the first failure, each with the command or advice
// that mends it. The narration and the clips are asked through their own steps, so the rules for
// them stay there.
std::vector<Check> RenderStep::preconditions(Context& ctx) const {
    const VerifyStep verify;
    const auto [verified, vsummary] = verify.evidence(ctx);
    std::vector<Check> checks;
    checks.emplace_back(verified, fmt::format("the narration passed verification ({})", vsummary),
                        fmt::format("episode verify {}", ctx.number));
    const ClipsStep clips;
    for (Check& c : clips.render_checks(ctx)) checks.push_back(std::move(c));
    checks.emplace_back(!ctx.cfg.find_binary("ffmpeg", "tools.ffmpeg").empty(), "ffmpeg is available",
                        "install ffmpeg and put it on PATH");
    checks.emplace_back(!ctx.cfg.find_binary("ffprobe", "tools.ffprobe").empty(),
                        "ffprobe is available - the QA gate reads the finished video with it",
                        "install the full ffmpeg build; ffprobe ships with it");
    return checks;
}

// Only describes the programs and runs none. Freshness is taken as the files stand now, before an
// earlier sub-step has rewritten anything a later one depends on.
std::vector<Action> RenderStep::actions(Context& ctx) const {
    const EnvVars env = toolkit_env(ctx);
    std::vector<Action> out;
    for (const SubStep& s : sub_steps(ctx)) {
        out.emplace_back(s.name, std::vector<std::string>{join(ctx.ep_dir, ctx.cfg.get_text(s.config_key))},
                         ctx.ep_dir, env, std::vector<std::string>{},
                         s.fresh() ? "already up to date - would be skipped" : "needs to run");
    }
    return out;
}

// ---- the run ------------------------------------------------------------------------------------------

runner::Result RenderStep::_run_tool(Context& ctx, const std::vector<std::string>& argv,
                                     const std::string& key, const std::string& name,
                                     const std::string& label, const EnvVars& extra) const {
    runner::Env env;
    for (const auto& [k, v] : toolkit_env(ctx)) env[k] = v;
    // The extra variables are laid over the toolkit's, so on a shared name the extra value wins.
    for (const auto& [k, v] : extra) env[k] = v;
    try {
        return runner::run(argv, ctx.ep_dir, env, ctx.log_path("render-" + key), !ctx.quiet, label);
    } catch (const kv::Interrupted&) {
        // Only an interrupt is reworded here. An exit code other than 0 comes back in the result
        // without an error, because the callers treat 2 differently from other failures.
        throw errors::KVInterrupted(
            fmt::format("episode {} could not {} - interrupted", ctx.number, name),
            fmt::format("episode render {}   - finished work is skipped", ctx.number));
    }
}

// Walks the sub-steps in order, skipping the fresh ones, and lets the evidence on disk decide at
// the end. An error leaves the loop at once; what was finished stays on disk, so the next run
// picks up from there.
std::string RenderStep::execute(Context& ctx) const {
    require(ctx, preconditions(ctx));
    {
        const ClipsStep clips;
        for (const std::string& line : clips.render_warnings(ctx)) say(ctx, line);
    }
    for (const SubStep& s : sub_steps(ctx)) {
        const std::string program = join(ctx.ep_dir, ctx.cfg.get_text(s.config_key));
        // Asked inside the loop, after the earlier sub-steps have written their files: a master
        // made a moment ago makes the film stale in this same run. Force skips the question
        // altogether.
        if (!ctx.force && s.fresh()) {
            say(ctx, "    " + pad(s.name, 32) + " up to date, skipped");
            continue;
        }
        // Checked after freshness, so a sub-step that is up to date does not need its program to
        // be present.
        if (!kv::fs::is_file(program))
            throw errors::KVError(fmt::format("episode {} cannot {}", ctx.number, s.name),
                                  fmt::format("{} is missing", program),
                                  fmt::format("episode build {}", ctx.number));
        const std::string fix = fix_for(s.key, ctx.number);
        const std::string label = fs::path(program).filename().string();
        // The other sub-steps need neither the judge nor the card. They run plainly, and the
        // continue keeps them out of the montage code below.
        if (s.key != "assemble") {
            say(ctx, fmt::format("    {} ...", s.name));
            runner::Env env;
            for (const auto& [k, v] : toolkit_env(ctx)) env[k] = v;
            runner::run_or_raise({program}, fmt::format("episode {} could not {}", ctx.number, s.name), fix,
                                 ctx.ep_dir, env, ctx.log_path("render-" + s.key), !ctx.quiet, label);
            continue;
        }

        // The assemble sub-step: re-score the existing film when that can prove it, else cut it again.
        const auto filled = stood_in_now_filled(ctx);
        if (!filled.empty()) {
            std::vector<std::string> head(filled.begin(),
                                          filled.begin() + std::min<std::size_t>(6, filled.size()));
            say(ctx, fmt::format(
                         "[run ] render: {} card(s) the montage stood in for hold footage of their own now "
                         "({}) - the montage is cut again",
                         filled.size(), kv::text::join(", ", head)));
        }
        const bool film = kv::fs::exists(_paths(ctx).at("video"));
        // Said only when a film exists and no filled card has already explained the new cut, so at
        // most one reason is printed.
        if (!ctx.force && film && filled.empty() && !cut_for_current(ctx))
            say(ctx,
                "[run ] render: the plan or the pool moved since the film was cut - the montage is cut "
                "again");
        if (!ctx.force && rescore_possible(ctx)) {
            say(ctx,
                "[run ] render: re-scoring the existing montage against the graded pool (no re-render: every "
                "clip it uses is still on disk)");
            const runner::Result r = _run_tool(ctx, {join(ctx.ep_dir, "matchgrade"), "--rescore"}, "rescore",
                                               s.name, "matchgrade");
            // On 0 the film and its cut record stay as they are and the loop moves on to the next
            // sub-step. On 2 the run stops for review. Any other code is not an error here but
            // falls through to a full cut.
            if (r.code == 0) continue;
            if (r.code == 2) throw needs_review_error(ctx, r);
            say(ctx, "    the pool moved under the film - cutting the montage again");
        }
        say(ctx, fmt::format("    {} ...", s.name));

        // The card and the judge go back on every way out of the cut, Ctrl+C during the judge's load
        // included.
        ClipsStep judge;
        runner::Result r;
        // The judge is closed before the card is released, so the card is not given up while this
        // step's judge is still being shut down. Errors from closing are swallowed so that the
        // release is still reached. A judge that was already running is left alone.
        auto clean_up = [&] {
            if (judge.started_judge) {
                try {
                    judge.judge_down(ctx, true);
                } catch (const kv::Interrupted&) {
                } catch (const std::exception&) {
                }
            }
            gpu_gate::release();
        };
        try {
            gpu_gate::acquire("film", _card_say(ctx), true);
            try {
                judge.judge_up(ctx);
            } catch (const kv::Interrupted&) {
                // Rethrown ahead of the general handler, which would otherwise be free to swallow
                // a Ctrl+C and start the cut.
                throw;
            } catch (const std::exception&) {
                // The film is cut without a judge this run started.
            }
            // Asked after judge_up(), so that what the assemble program is handed reflects how
            // that attempt ended.
            const EnvVars handed = judge.judge_handed(ctx);
            gpu_gate::hand_on("film");
            r = _run_tool(ctx, {program}, "assemble", s.name, label, handed);
        } catch (const kv::Interrupted&) {
            // An interrupt during the judge's load arrives here unworded, while one during the cut
            // has already been reworded by _run_tool(). Whichever handler takes it, clean_up()
            // runs once before the error leaves.
            clean_up();
            throw errors::KVInterrupted(
                fmt::format("episode {} could not {} - interrupted", ctx.number, s.name),
                fmt::format("episode render {}   - finished work is skipped", ctx.number));
        } catch (...) {
            clean_up();
            throw;
        }
        // Comes before the exit code is looked at, because the lines below may throw and would
        // otherwise leave the judge and the card held.
        clean_up();
        if (r.code == 2) throw needs_review_error(ctx, r);
        if (r.code != 0)
            throw errors::KVError(fmt::format("episode {} could not {}", ctx.number, s.name),
                                  fmt::format("{} exited with code {}", label, r.code), fix, tail_detail(r));
        // Reached only for code 0, so a failed cut is never recorded as the film of this plan and
        // pool.
        note_cut(ctx);
    }
    // Exit codes alone do not make the step done: every sub-step has to look fresh on disk and the
    // gate's PASS has to belong to this film.
    const auto [done, summary] = evidence(ctx);
    if (done) {
        // The plan guessed the film's length from the word count; the mastered narration now says it, and
        // the upload text and the finished folder are made from the kit next. A kit that cannot be
        // rewritten keeps its guess: the film itself is done.
        try {
            autoplan::restamp_kit(ctx.ep_dir);
        } catch (const std::exception&) {
        }
    }
    if (!done)
        throw errors::KVError(
            fmt::format("episode {} did not finish rendering", ctx.number),
            summary +
                " - every tool reported success, so something they wrote is older than what "
                "it was made from",
            fmt::format("episode render {} --force   re-runs the whole render rather than trusting "
                        "the timestamps",
                        ctx.number));
    return summary;
}

}  // namespace kvbase::steps
