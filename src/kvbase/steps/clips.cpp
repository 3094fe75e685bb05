// The clips step: the footage pool read from disk (registry, subject folders, grades, reports), its
// evidence and staleness, the keys it needs, the picture judge's lifetime for one run, the run itself, and
// what the render asks of the pool.
#include "kvbase/steps_clips.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <mutex>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "common/clock.h"
#include "common/episode_files.h"
#include "common/fs.h"
#include "common/hash.h"
#include "common/interrupt.h"
#include "common/json_read.h"
#include "common/owned.h"
#include "common/proc.h"
#include "common/text.h"
#include "kvbase/errors.h"
#include "kvbase/footage_keys.h"
#include "kvbase/gpu_gate.h"
#include "kvbase/meaning.h"
#include "kvbase/runner.h"
#include "kvbase/write_paste.h"

namespace kvbase::steps {

namespace jsonread = kv::jsonread;

using jsonread::falsy;
using jsonread::int_of;
using jsonread::member;

// Shown by evidence after the coverage text when grade_stale finds a pool graded under another
// FIT_VERSION. It explains the coming run to the user and takes no part in the decision.
const char* const ClipsStep::GRADE_NOTE =
    "this update grades every clip of every pool once (seconds, no judge needed) and names the cards that "
    "hold "
    "too little of their subject; a finished film is re-scored, not re-rendered, unless the pool it used has "
    "changed";
// Printed by evidence next to the number FOOTAGE_JUDGE, so the sentence and the number have to
// describe the same judge. It is used when rules_stale and judge_moved both hold.
const char* const ClipsStep::FOOTAGE_JUDGE_WHY =
    "the judge now takes a page on the THING of its search, never on its adjective alone, and the deep earth "
    "refuses people and made things; it reads four tiles of a real frame of every clip whose world bans what "
    "a "
    "tile can show - a fence, a tourist, a car; every pool is read once, then the purge, then a refill of "
    "what "
    "it refuses";
// The reason evidence gives when ladder_moved holds: the report was written by a lower
// LADDER_VERSION and a folder ended below its floor.
const char* const ClipsStep::LADDER_WHY =
    "the search ladder's general scene is now asked of the library in full - every phrase of the sentence, "
    "turned folder by folder - where before only a folder's first words reached it";

// The share of subject folders with footage below which the render warns (setting stock.warn_coverage).
inline constexpr double COVERAGE_WARN = 0.9;

namespace {

namespace fs = std::filesystem;

using kv::fs::join;

// How long a judge that was asked to leave is given to free its port.
constexpr double JUDGE_CLOSE_WAIT_S = 5.0;

// Flushed line by line, because long waits follow many of these messages (a judge loading, a
// download) and a buffered line would appear only after the wait it announces.
void say_line(const Context& ctx, const std::string& line) {
    if (ctx.quiet) return;
    std::cout << line << '\n' << std::flush;
}

// ---- the registry cache ----

struct Stamp {
    // Identifies one state of a registry file. Path, modification time in nanoseconds and size
    // must all agree before cached rows are handed out again.
    std::string path;
    long long mtime_ns = 0;
    long long size = 0;
    bool operator==(const Stamp& o) const {
        return path == o.path && mtime_ns == o.mtime_ns && size == o.size;
    }
};

// Held while the cache is looked up and while it is written, but not while the file is read and
// parsed. Two threads may therefore parse the same registry at once; the later store replaces the
// earlier.
std::mutex g_cache_lock;
// One entry per registry path, so a changed file replaces its old rows instead of adding to them.
// The map is a function-local static and is built on first use.
std::map<std::string, std::pair<Stamp, ClipsStep::Rows>>& registry_cache() {
    static std::map<std::string, std::pair<Stamp, ClipsStep::Rows>> cache;
    return cache;
}

// The passage meaning pass and the judge's reading call; the tests put a failing pass in their place.
RefineSpecFn g_refine = &card_pass;
AskReadFn g_ask_read = &meaning::ask_read;
// Guards g_refine and g_ask_read together, so a reader gets a pair that was set together and never
// one old function with one new.
std::mutex g_meaning_lock;

// Collects the folder names through a set, so the result is sorted and free of duplicates: two
// spec entries with the same "dir" count as one subject in coverage. Entries whose "dir" is
// missing, empty or not a string are passed over, and a spec that is not an array gives no
// folders.
std::vector<std::string> subject_folders(Context& ctx) {
    std::set<std::string> names;
    const Json& spec = ctx.spec();
    if (spec.is_array()) {
        for (const Json& entry : spec) {
            const Json& dir = member(entry, "dir");
            if (dir.is_string() && !dir.get<std::string>().empty()) names.insert(dir.get<std::string>());
        }
    }
    return {names.begin(), names.end()};
}

// vision.wait_minutes: empty or zero means 5, anything that is not a number 5.0.
double wait_minutes(const config::Config& cfg) {
    // A numeric string is accepted too, so "2.5" gives 2.5 minutes, and a true gives 1. Infinite
    // and NaN values fall back to 5, which keeps the wait in judge_up finite.
    const Json v = cfg.get("vision.wait_minutes");
    if (falsy(v)) return 5.0;
    if (v.is_boolean()) return 1.0;
    if (v.is_number()) {
        const double d = v.get<double>();
        return std::isfinite(d) ? d : 5.0;
    }
    if (v.is_string()) {
        auto p = kv::text::parse_float(v.get<std::string>());
        if (p && std::isfinite(*p)) return *p;
    }
    return 5.0;
}

std::string judge_url(const Context& ctx) {
    return server_url(ctx.cfg, "vision.server_url");
}

// Seven names give six followed by " ..."; exactly six are listed without the dots.
std::string first_six(const std::vector<std::string>& names) {
    std::vector<std::string> head(names.begin(), names.begin() + std::min<std::size_t>(6, names.size()));
    std::string out = kv::text::join(", ", head);
    if (names.size() > 6) out += " ...";
    return out;
}

}  // namespace

// Hashes the canonical text of the plan and keeps the first 16 hex digits. A spec that cannot be
// written canonically is hashed as "[]" rather than throwing, so callers get a fingerprint to
// compare in that case too.
std::string spec_fingerprint_of(const Json& spec) {
    std::string text;
    try {
        text = kv::json::canonical_text(spec);
    } catch (const std::exception&) {
        text = "[]";
    }
    return kv::hash::sha256_hex(text).substr(0, 16);
}

// Interrupted is caught first and thrown on, since the handler after it would otherwise be able to
// turn a stop request into "no passages". Other failures do mean no passages: the reading pass is
// an extra and must not end the run.
std::map<long long, std::string> narration_passages(const fs::path& ep_dir) {
    try {
        if (const auto text = write_paste::reply_from(write_paste::narration_path(ep_dir)))
            return meaning::passages(*text);
    } catch (const kv::Interrupted&) {
        throw;
    } catch (const std::exception&) {
    }
    return {};
}

// The default behind g_refine. It adds the narration passages found on disk to the arguments and
// leaves the rest to meaning::refine_spec.
void card_pass(const std::string& ep_dir, const std::string& topic, const std::string& url,
               const gpu_gate::Say& say, const Asker& ask) {
    meaning::refine_spec(ep_dir, narration_passages(ep_dir), topic, url, say, ask);
}

// Swaps both functions under one lock. A run that has already copied its pair in execute goes on
// with the old one.
void set_meaning(RefineSpecFn refine, AskReadFn ask_read) {
    std::lock_guard<std::mutex> lock(g_meaning_lock);
    g_refine = std::move(refine);
    g_ask_read = ask_read;
}

// The callbacks hold the step and not a copy, so the step must outlive the returned asker.
// card_asked is taken as it stands at this call, which is why judge_up has to come first. The
// address judge_up returns is dropped here.
Asker judge_asker(const ClipsStep& step, Context& ctx, AskReadFn ask_read, const gpu_gate::Say& say) {
    JudgeKeeper keeper;
    keeper.card_asked = step.card_asked;
    keeper.judge_leaves = [&step](Context& c) { return step.judge_leaves(c); };
    keeper.judge_up = [&step](Context& c, const gpu_gate::Say& s) { step.judge_up(c, s); };
    return judge_asker(keeper, ctx, ask_read, say);
}

ClipsStep::ClipsStep() : Step("clips", "fetch stock footage for the episode's subjects", {"build"}) {}

std::string ClipsStep::_script(const Context& ctx) const {
    return ctx.script("stock.fetch_script", "stockreel");
}

// ---- the pool on disk ---------------------------------------------------------------------------------

ClipsStep::Rows ClipsStep::registry_rows(const Context& ctx) {
    const std::string path = join(ctx.clips_dir(), kv::episode_files::REGISTRY);
    struct stat st {};
    // The file is checked before the cache, so a registry that has been deleted gives no rows even
    // if its old ones are still cached.
    if (::stat(path.c_str(), &st) != 0) return {};
    const Stamp stamp{path, static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec,
                      static_cast<long long>(st.st_size)};
    {
        // The inner block ends the lock before the file is read; the lock is taken again below to
        // store the result.
        std::lock_guard<std::mutex> lock(g_cache_lock);
        auto it = registry_cache().find(path);
        if (it != registry_cache().end() && it->second.first == stamp) return it->second.second;
    }
    auto bytes = kv::fs::read_bytes(path);
    if (!bytes) return {};
    kv::json::ParseOptions po;
    // A registry that starts with a byte order mark fails to parse and counts as having no rows.
    // Failed reads and parses are not cached, so the next call tries the file again.
    po.bom = kv::json::Bom::refuse;
    auto parsed = kv::json::try_parse(*bytes, po);
    if (!parsed.ok()) return {};
    Rows rows;
    const Json& files = member(parsed.value, "files");
    if (files.is_object()) {
        for (auto it = files.begin(); it != files.end(); ++it) rows.emplace(it.key(), it.value());
    }
    std::lock_guard<std::mutex> lock(g_cache_lock);
    // The stamp was taken before the read. If the file changed in between, the stored stamp no
    // longer matches the file and the next call reads it again, so new rows are not hidden behind
    // an old stamp.
    registry_cache()[path] = {stamp, rows};
    return rows;
}

// The grade sits at index 9, so a row needs at least ten entries. No value means "not graded",
// which callers must keep apart from grade 0: empty_folders accepts an ungraded clip but refuses a
// 0. Null and an empty string count as not graded, and a boolean true as 1.
std::optional<long long> ClipsStep::row_tier(const Json* row) {
    if (row == nullptr || !row->is_array() || row->size() <= 9) return std::nullopt;
    const Json& tier = (*row)[9];
    if (tier.is_null() || (tier.is_string() && tier.get<std::string>().empty())) return std::nullopt;
    if (tier.is_boolean()) return tier.get<bool>() ? 1 : 0;
    if (tier.is_number_integer() || tier.is_number_float() || tier.is_string()) {
        // Zero is answered here, before int_of is asked, so that it stays a grade and is not taken
        // for a missing one.
        if (tier.is_number_integer() && tier.get<long long>() == 0) return 0;
        if (tier.is_number_float() && tier.get<double>() == 0.0) return 0;
        return int_of(tier);
    }
    return std::nullopt;
}

// Walks the files on disk and uses the registry only for their grades. A video with no row or no
// grade counts as usable, so a folder is empty when it has no video or when its videos are all
// graded below 1. One clip graded 0 beside one the registry does not know leaves the folder
// covered.
std::vector<std::string> ClipsStep::empty_folders(Context& ctx) {
    const Rows rows = registry_rows(ctx);
    std::vector<std::string> empty;
    for (const std::string& folder : subject_folders(ctx)) {
        bool usable = false;
        for (const std::string& name : kv::fs::list_dir(join(ctx.clips_dir(), folder))) {
            if (!is_video_name(name)) continue;
            auto it = rows.find(folder + "/" + name);
            const auto tier = row_tier(it == rows.end() ? nullptr : &it->second);
            if (!tier || *tier >= 1) {
                usable = true;
                break;
            }
        }
        if (!usable) empty.push_back(folder);
    }
    return empty;
}

// Returns the folders with usable footage, then the number of distinct folders in the plan: 10
// subjects of which 3 are empty give {7, 10}. Both halves follow the disk at the time of the call.
std::pair<int, int> ClipsStep::coverage(Context& ctx) {
    const int total = static_cast<int>(subject_folders(ctx).size());
    return {total - static_cast<int>(empty_folders(ctx).size()), total};
}

// Names the folders the downloader gave up on after its last rung. A report stamped with another
// plan's fingerprint counts for nothing, while one without a stamp is accepted. If the report has
// no "empty_ended" entry, the folders empty now are taken as ended.
std::set<std::string> ClipsStep::empty_ended(Context& ctx) {
    const auto report = jsonread::load_object(join(ctx.clips_dir(), kv::episode_files::LADDER_REPORT));
    if (!report) return {};
    const Json& spec = member(*report, "spec");
    if (!falsy(spec)) {
        if (!spec.is_string() || spec.get<std::string>() != _spec_fingerprint(ctx)) return {};
    }
    if (!report->contains("empty_ended")) {
        const auto now = empty_folders(ctx);
        return {now.begin(), now.end()};
    }
    std::set<std::string> out;
    const Json& listed = (*report)["empty_ended"];
    if (listed.is_array()) {
        for (const Json& n : listed)
            if (n.is_string()) out.insert(n.get<std::string>());
    }
    return out;
}

// Hashes spec.json as it is on disk and turns to the context's plan only when the file cannot be
// loaded. An edit to the search phrases thus changes the fingerprint, and evidence stops treating
// the last run as finished for this plan.
std::string ClipsStep::_spec_fingerprint(Context& ctx) {
    auto on_disk = jsonread::load(join(ctx.ep_dir, "spec.json"));
    return spec_fingerprint_of(on_disk ? *on_disk : ctx.spec());
}

// ---- grades and the lines -----------------------------------------------------------------------------

Json ClipsStep::grades(Context& ctx) {
    // The counts nest: a clip of tier 2 or more is counted as graded, clean and strong. Four clips
    // with tiers 0, 1, 2 and none give clips 4, graded 3, clean 2 and strong 1.
    Json rec = Json::object();
    long long clips = 0, graded = 0, clean = 0, strong = 0;
    std::map<std::string, long long> strong_in;
    for (const auto& [path, row] : registry_rows(ctx)) {
        ++clips;
        const auto tier = row_tier(&row);
        if (!tier) continue;
        ++graded;
        if (*tier >= 1) ++clean;
        if (*tier >= 2) {
            ++strong;
            // The subject folder is the part of the registry path before the first slash, so
            // "lava/a.mp4" counts for "lava".
            ++strong_in[path.substr(0, path.find('/'))];
        }
    }
    Json thin = Json::array();
    const auto report = jsonread::load_object(join(ctx.clips_dir(), kv::episode_files::LADDER_REPORT));
    const Json folders = report ? member(*report, "folders") : Json();
    if (folders.is_object() && !folders.empty()) {
        const auto wanted_list = subject_folders(ctx);
        const std::set<std::string> wanted(wanted_list.begin(), wanted_list.end());
        std::vector<std::string> names;
        for (auto it = folders.begin(); it != folders.end(); ++it) names.push_back(it.key());
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            const Json& raw = folders[name];
            const Json info = raw.is_object() ? raw : Json::object();
            // A floor or a count that is not a number: the folder is skipped.
            const auto floor = int_of(member(info, "floor"));
            if (!floor || *floor == 0) continue;
            // Folders the present plan no longer names are left out, so an old report cannot make
            // the pool look thin. With no plan folders at all, nothing is filtered.
            if (!wanted.empty() && wanted.count(name) == 0) continue;
            long long have = 0;
            auto found = strong_in.find(name);
            // The registry's own count goes before the report's, because clips may have been
            // graded since the report was written. With 3 strong clips in the registry, 5 in the
            // report and a floor of 4, the folder is thin at 3. The report's count is used when
            // the registry shows no strong clip there.
            if (found != strong_in.end() && found->second >= 1) {
                have = found->second;
            } else {
                const auto s = int_of(member(info, "strong"));
                if (!s) continue;
                have = *s;
            }
            if (have < *floor) {
                Json entry = Json::object();
                entry["folder"] = name;
                entry["strong"] = have;
                entry["floor"] = *floor;
                // Tells evidence whether another run could help: a thin folder that has not ended
                // keeps the step undone, while one that has ended is merely named.
                entry["ended"] = !falsy(member(info, "ended"));
                thin.push_back(std::move(entry));
            }
        }
    }
    rec["clips"] = clips;
    rec["graded"] = graded;
    rec["clean"] = clean;
    rec["strong"] = strong;
    rec["thin"] = std::move(thin);
    return rec;
}

// Stale means the marker holds a fit number that differs from FIT_VERSION, whether lower or
// higher. A marker that is missing, unreadable or without that number answers false; rules_stale,
// which evidence asks earlier, deals with a missing marker when there are rules.
bool ClipsStep::grade_stale(const Context& ctx) {
    const std::string marker = join(ctx.clips_dir(), kv::episode_files::RULES_APPLIED);
    if (!kv::fs::is_file(marker)) return false;
    const auto m = jsonread::load_object(marker);
    if (!m) return false;
    const auto fit = int_of(member(*m, "fit"));
    if (!fit) return false;
    return *fit != FIT_VERSION;
}

// Gives one of two short lines. When _picks.json holds sentences it tells the size of the pool and
// how many rows are still photos (index 7 says "photo"); otherwise it tells how many graded clips
// are strong. It is empty when the registry has no rows or nothing is graded.
std::string ClipsStep::thin_text(Context& ctx) {
    const auto picks = jsonread::load_object(join(ctx.clips_dir(), "_picks.json"));
    const bool picked = picks && !falsy(member(*picks, "sentences"));
    if (picked) {
        const Rows rows = registry_rows(ctx);
        if (rows.empty()) return "";
        long long stills = 0;
        for (const auto& [path, row] : rows) {
            if (row.is_array() && row.size() > 7 && row[7].is_string() &&
                row[7].get<std::string>() == "photo")
                ++stills;
        }
        return fmt::format("{} clips in the pool - {} of them still photos",
                           group_thousands(static_cast<long long>(rows.size())), group_thousands(stills));
    }
    const Json g = grades(ctx);
    if (g["graded"].get<long long>() == 0) return "";
    std::string line =
        fmt::format("{} of {} clips show their subject", group_thousands(g["strong"].get<long long>()),
                    group_thousands(g["graded"].get<long long>()));
    const std::size_t n = g["thin"].size();
    if (n > 0) line += fmt::format(" - {} folder{} thin", n, n == 1 ? "" : "s");
    return line;
}

// A plan without subjects counts as fully covered, which also avoids dividing by zero.
double ClipsStep::fraction(Context& ctx) {
    const auto [have, total] = coverage(ctx);
    return total == 0 ? 1.0 : static_cast<double>(have) / total;
}

// With 45 of 50 folders covered the line reads "45/50 subjects have footage (90%)". The progress
// file, when it holds both sentence counts and the total is not zero, puts the sentence count in
// front.
std::string ClipsStep::coverage_text(Context& ctx) {
    const auto [have, total] = coverage(ctx);
    if (total == 0) return "no subjects in the montage plan";
    std::string line =
        fmt::sprintf("%d/%d subjects have footage (%.0f%%)", have, total, 100.0 * have / total);
    const auto progress = jsonread::load_object(join(ctx.clips_dir(), kv::episode_files::PROGRESS));
    if (progress) {
        const auto sentences = int_of(member(*progress, "sentences"));
        const auto shot = int_of(member(*progress, "sentences_shot"));
        if (sentences && shot && *sentences != 0)
            line = fmt::format("{} of {} sentences have their shot - {}", *shot, *sentences, line);
    }
    return line;
}

// ---- evidence and staleness ---------------------------------------------------------------------------

bool ClipsStep::ladder_moved(const Context& ctx) {
    // True only for a report from a lower ladder version that also shows a folder the old ladder
    // ended below its floor, for instance ended with 2 strong clips against a floor of 4. Folders
    // that met their floor give no reason to dig again. A report without a version is read as
    // version 1.
    const std::string path = join(ctx.clips_dir(), kv::episode_files::LADDER_REPORT);
    if (!kv::fs::exists(path)) return false;
    const auto report = jsonread::load_object(path);
    if (!report) return false;
    const auto ladder = int_of(member(*report, "ladder"), 1);
    if (!ladder || *ladder >= LADDER_VERSION) return false;
    const Json& folders = member(*report, "folders");
    if (!folders.is_object()) return false;
    for (auto it = folders.begin(); it != folders.end(); ++it) {
        const Json& f = it.value();
        if (!f.is_object()) continue;
        const auto floor = int_of(member(f, "floor"));
        const auto strong = int_of(member(f, "strong"));
        if (!floor || !strong) continue;
        if (!falsy(member(f, "ended")) && *floor > 0 && *strong < *floor) return true;
    }
    return false;
}

// Reports only that a readable marker names another judge. A missing marker gives false here but
// true in rules_stale, so evidence asks rules_stale first and uses this answer to choose the
// wording.
bool ClipsStep::judge_moved(const Context& ctx) {
    const std::string path = join(ctx.clips_dir(), kv::episode_files::RULES_APPLIED);
    if (!kv::fs::exists(path)) return false;
    const auto m = jsonread::load_object(path);
    if (!m) return false;
    const auto judge = int_of(member(*m, "judge"));
    return judge && *judge != FOOTAGE_JUDGE;
}

// Without a rules file nothing can be stale. With one, doubt counts as stale: a marker that is
// missing, unreadable or without a judge number, or whose recorded time is not a number, asks for
// a new purge. An empty or zero time is read as 0, so the rules file then counts as newer.
bool ClipsStep::rules_stale(const Context& ctx) {
    const std::string rules = join(ctx.plan_dir(), "footage_rules.json");
    if (!kv::fs::exists(rules)) return false;
    const std::string path = join(ctx.clips_dir(), kv::episode_files::RULES_APPLIED);
    if (!kv::fs::exists(path)) return true;
    const auto m = jsonread::load_object(path);
    if (!m) return true;
    const Json& applied_raw = member(*m, "rules_mtime");
    double applied = 0.0;
    if (!falsy(applied_raw)) {
        if (!applied_raw.is_number()) return true;
        applied = applied_raw.get<double>();
    }
    const auto judge = int_of(member(*m, "judge"));
    if (!judge) return true;
    if (*judge != FOOTAGE_JUDGE) return true;
    // The rules file must be newer than the recorded time by more than MTIME_GRACE; a smaller
    // difference does not send the pool back for a purge.
    return mtime(rules) > applied + MTIME_GRACE;
}

// Returns whether the step is done, with a line that says why. The tests run in order and the
// first that applies answers: no plan, deleted footage, empty folders, stale rules, an older
// ladder, grading, then thin folders. Moving one changes which reason the user is shown.
Evidence ClipsStep::evidence(Context& ctx) const {
    const Json& spec = ctx.spec();
    const bool no_plan = !spec.is_array() || spec.empty();
    if (no_plan && hand_built(ctx)) {
        int count = 0;
        for (const std::string& name : kv::fs::list_dir(ctx.clips_dir())) {
            const std::string folder = join(ctx.clips_dir(), name);
            if (!kv::fs::is_dir(folder)) continue;
            for (const std::string& clip : kv::fs::list_dir(folder)) {
                if (kv::text::endswith(kv::text::lower(clip), ".mp4")) {
                    ++count;
                    // One .mp4 is enough, so the count is of folders and not of clips.
                    break;
                }
            }
        }
        if (count == 0) return {false, "no footage downloaded"};
        return {true, fmt::format("{} footage folders, fetched by hand", count)};
    }
    if (no_plan) return {false, fmt::format("no montage plan - episode {} is not built", ctx.number)};
    if (!kv::fs::is_dir(ctx.clips_dir())) return {false, "no footage downloaded"};

    const auto [have, total] = coverage(ctx);
    std::string summary = coverage_text(ctx);
    // A copy of the record, kept in a local because the references taken from it below must stay
    // valid until the last test.
    const Json record = ctx.state().step(name);
    const Json& stamped = member(record, "spec_fingerprint");
    const bool finished = stamped.is_string() && stamped.get<std::string>() == _spec_fingerprint(ctx);
    const Json& was = member(record, "coverage");

    // Compares with the coverage execute stored at the end of the last finished run. If 40 folders
    // were covered then and 37 are now, 3 are reported as deleted. This comes before the tests on
    // empty folders, which could otherwise explain the loss as footage no library has.
    if (finished && was.is_number_integer() && have < was.get<long long>())
        return {false, fmt::format("{} - {} folder(s) of footage have been deleted since the last run",
                                   summary, was.get<long long>() - have)};
    std::vector<std::string> empty;
    if (finished && have < total) empty = empty_folders(ctx);
    bool ended = false;
    // The guard matters because all_of is true for an empty list; without it a pool with no empty
    // folders would count as ended.
    if (!empty.empty()) {
        const auto ended_set = empty_ended(ctx);
        ended = std::all_of(empty.begin(), empty.end(),
                            [&](const std::string& n) { return ended_set.count(n) > 0; });
    }
    if (ended)
        summary = fmt::format(
            "{} - {} folder(s) hold nothing after every rung - no library has them: {} (edit "
            "their search phrases in spec.json to try other words)",
            summary, empty.size(), first_six(empty));
    if (finished && have < total && !ended)
        return {false,
                fmt::format("{} - {} folder(s) have no usable clip; the next run fetches them again (the "
                            "ladder ends with the general scene of the sentence)",
                            summary, total - have)};
    if (have != 0 && finished) {
        if (rules_stale(ctx)) {
            // rules_stale is also true when the judge number differs, so this only decides which
            // of the two explanations is given.
            if (judge_moved(ctx))
                return {false,
                        fmt::format("{} - stale: this update judges footage anew (judge {}: {}); the next "
                                    "run reads every clip as this judge reads it, purges what the rules now "
                                    "refuse and refills",
                                    summary, FOOTAGE_JUDGE, FOOTAGE_JUDGE_WHY)};
            return {false,
                    summary +
                        " - stale: the footage rules are newer than the pool; the next run purges what "
                        "they now refuse and refills"};
        }
        if (ladder_moved(ctx))
            return {false, fmt::format(
                               "{} - stale: {}; the next run digs again for the folders that hold too little "
                               "of their subject",
                               summary, LADDER_WHY)};
        if (grade_stale(ctx)) return {false, summary + " - not graded yet: " + GRADE_NOTE};
        const Json g = grades(ctx);
        const Json& thin = g["thin"];
        // Counts the thin folders whose ladder has not ended. One of them is enough to leave the
        // step undone; if all thin folders have ended, the step is done and the text lists them
        // as, for example, "lava 1/4".
        std::size_t still = 0;
        bool all_zero = true;
        std::vector<std::string> named;
        for (const Json& t : thin) {
            if (!t["ended"].get<bool>()) ++still;
            if (t["strong"].get<long long>() != 0) all_zero = false;
            named.push_back(fmt::format("{} {}/{}", t["folder"].get<std::string>(),
                                        t["strong"].get<long long>(), t["floor"].get<long long>()));
        }
        if (still > 0)
            return {false, fmt::format(
                               "{} - {} folder(s) hold fewer clips of their subject than their floor - press "
                               "Run to fetch more",
                               summary, still)};
        if (thin.empty()) return {true, summary};
        return {true,
                fmt::format("{} - finished; {} folder(s) hold {} of their subject after every rung: {} (edit "
                            "their search phrases in spec.json to try other shelves)",
                            summary, thin.size(), all_zero ? "nothing" : "too little", first_six(named))};
    }
    if (have == 0) return {false, "no footage downloaded"};
    // Reached with some footage but without a stamp for the present plan: the run was cut short,
    // or spec.json changed after it.
    return {false, summary + " (the downloader has not run to the end for this plan)"};
}

// ---- keys, preconditions, actions ---------------------------------------------------------------------

std::vector<std::string> ClipsStep::keys_present(const Context& ctx) {
    // Gives the names of the vendors a key was found for, not the keys, so the result can be used
    // in checks without carrying a secret. Preconditions are met by either vendor.
    const std::string creds = ctx.cfg.get_text("credentials_file");
    std::vector<std::string> out;
    for (const char* vendor : {"pexels", "pixabay"}) {
        if (!footage_keys::find_key(vendor, ctx.ep_dir, creds).first.empty()) out.emplace_back(vendor);
    }
    return out;
}

std::string ClipsStep::credentials_path(const Context& ctx) {
    return footage_keys::credentials_path(ctx.cfg.get_text("credentials_file"));
}

std::vector<Check> ClipsStep::preconditions(Context& ctx) const {
    // Whether the episode is built is asked of BuildStep's own evidence, so this step and the
    // build step cannot disagree. Each check carries the command or advice that would satisfy it;
    // execute passes the list to require before it does anything else.
    const BuildStep build;
    const bool built = build.evidence(ctx).first;
    const bool has_script = kv::fs::exists(_script(ctx));
    const bool has_key = !keys_present(ctx).empty();
    const std::string creds = credentials_path(ctx);
    return {
        Check(built, fmt::format("episode {} is built", ctx.number),
              fmt::format("episode build {}", ctx.number)),
        Check(has_script, "the episode folder has its stockreel",
              fmt::format("episode build {}", ctx.number)),
        Check(has_key, "a stock-footage key is available",
              fmt::format(
                  "get a free key at https://www.pexels.com/api/, then set PEXELS_API_KEY to it   (or keep "
                  "it in {}, outside the product folder)",
                  creds)),
    };
}

// Describes the run without starting it. The script, folder and toolkit environment are those
// execute uses, but the variables about the picture judge are added by execute and are not shown
// here.
std::vector<Action> ClipsStep::actions(Context& ctx) const {
    const auto [have, total] = coverage(ctx);
    return {
        Action("download footage for each subject and each scenery zone with the episode's own stockreel: a "
               "coverage pass first, so no folder is left empty, then every folder to its full target; the "
               "picture judge, when it is installed, describes one frame of every candidate first and the "
               "reject rules judge the words",
               std::vector<std::string>{_script(ctx)}, ctx.ep_dir, toolkit_env(ctx),
               {"clips/<subject>/*.mp4", "clips/<zone>/*.mp4",
                kv::episode_files::in_clips(kv::episode_files::LADDER_REPORT)},
               fmt::format("{} of {} subject folders already have footage; those are counted and only the "
                           "shortfall is fetched. It waits out a rate limit rather than skipping the rest",
                           have, total))};
}

// ---- the picture judge for one run --------------------------------------------------------------------

std::string ClipsStep::judge_up(Context& ctx, const std::function<void(const std::string&)>& say) const {
    // Returns the judge's address once it answers, or an empty string when the footage is to be
    // judged by its page words. A judge that cannot be started does not end the run; the reason is
    // left in judge_trouble. The fields set here are what judge_down, judge_handed and _card_back
    // work from, so a call that succeeds must be followed by judge_down.
    const std::string url = judge_url(ctx);
    const std::string host = _host_of(url, DEFAULT_HOST);
    const int port = _port_of(url, JUDGE_PORT);
    // A judge this object launched that still holds its port stays this object's to close, also when the
    // judge asker brings it up again after it would not leave.
    const bool still_ours = started_judge && !url.empty() && listening(host, port);
    started_judge = still_ours;
    judge_trouble.clear();
    // A judge still ours keeps the card the gate gave back to this thread after the judge was asked to leave.
    card_asked = still_ours && gpu_gate::holding();
    if (!still_ours) judge_cmd.reset();
    if (url.empty()) return "";

    std::string device = "auto";
    double reserve = 0.0;
    // Beside a running voice the plan chooses the device and how much of the card the voice keeps.
    // On its own the judge gets "auto" and no reserve.
    if (ctx.beside_voice) {
        const JudgePlan plan = judge_plan(ctx);
        device = plan.device;
        reserve = plan.voice_gib.value_or(0.0);
    }
    // This run's name goes on the judge's record before it looks, so nobody closes the judge under it.
    if (judge_used_port != port) {
        // Done once per port: the asker may call judge_up again during the same run, and the
        // unchanged port keeps this run from being entered twice. judge_down takes the entry back.
        kv::owned::use_server(port);
        judge_used_port = port;
    }
    // A judge that already listens is used as it is: nothing is launched and the card is not asked
    // for, since the judge there was started by someone else or by an earlier call.
    if (!still_ours && !listening(host, port)) {
        std::map<std::string, std::optional<std::string>> env;
        // Only the judge's launcher is told the voice's share of the card.
        env["EPISODE_VOICE_GIB"] =
            reserve > 0 ? std::optional<std::string>(fmt::sprintf("%.1f", reserve)) : std::nullopt;
        const std::vector<std::string> argv = judge_argv(ctx.cfg, device);
        if (argv.empty()) {
            say_line(
                ctx,
                "  picture judge: not set up on this machine (no launch_vision.sh) - the footage is judged "
                "by its page words; set vision.launcher in config.json to add the judge");
            return "";
        }
        // Asked for before the launch, so the judge does not load onto a card another user holds.
        // A judge on the processor needs no card and skips the gate.
        if (device != "cpu")
            card_asked = gpu_gate::acquire("the picture judge", say ? say : _card_say(ctx), true);
        try {
            judge_pid = _spawn_detached(argv, ctx.ep_dir, env, "picture judge", port);
        } catch (const kv::proc::StartError& e) {
            // The card was taken for a judge that will not come, so it goes back before this early
            // return.
            _card_back();
            judge_trouble = {fmt::format("its launcher could not be run ({})", e.what())};
            say_line(
                ctx,
                fmt::format("  picture judge: its launcher could not be run ({}) - the footage is judged by "
                            "its page words",
                            e.what()));
            return "";
        }
        // 0: another run started one there meanwhile, which this run uses.
        started_judge = judge_pid > 0;
        if (started_judge) {
            // The start time lets judge_down count its wait from the launch. The command is kept
            // for judge_handed, which passes it to the downloader, and for the message about a
            // failed launcher.
            judge_started_at = kv::clock::now_seconds();
            judge_cmd = argv;
            say_line(ctx, fmt::format("  starting the picture judge on port {}{} - it loads in a few seconds",
                                      port, device == "cpu" ? " on the processor" : ""));
        }
    }
    const double minutes = wait_minutes(ctx.cfg);
    // A launcher that gave up before its judge answered ends the wait at once, and says why in its lines.
    std::optional<LauncherEnd> failed;
    // Looks only at a launcher this run started. Besides ending the wait it fills `failed`, which
    // the code after the wait reads to tell a launcher that gave up from a judge that was merely
    // too slow.
    const auto given_up = [&] {
        if (started_judge && judge_pid > 0) failed = launcher_failed(judge_pid, host, port, 0.0);
        return failed.has_value();
    };
    if (judge_ready(host, port, minutes * 60.0, given_up)) return url;
    if (failed) {
        // Built for its wording and not thrown: its lines are printed and the run goes on without
        // the judge.
        const errors::KVError why = launcher_refusal(
            *failed, judge_cmd ? *judge_cmd : std::vector<std::string>{}, port,
            "the picture judge could not be started - the footage is judged by its page words this run",
            fmt::format(
                "mend what its lines name (or set {} to your own judge's command), then: episode clips {}",
                config::key_name(ctx.cfg, "vision.launcher"), ctx.number));
        for (const std::string& line : kv::text::splitlines(why.render()))
            if (!line.empty()) say_line(ctx, "  " + line);
        judge_trouble = {why.why()};
        judge_trouble.insert(judge_trouble.end(), failed->last_lines.begin(), failed->last_lines.end());
    } else {
        judge_trouble = {fmt::sprintf("it was not loaded after %.0f min", minutes)};
        say_line(ctx,
                 fmt::sprintf(
                     "  picture judge: not loaded after %.0f min - the footage is judged by its page words "
                     "this run",
                     minutes));
    }
    // A judge this run launched may still be loading onto the card: it is closed before the card goes back.
    if (started_judge) judge_down(ctx, true, 0.0);
    // judge_down gives the card back itself; this call covers the case where it was skipped
    // because this run had launched no judge.
    _card_back();
    return "";
}

bool ClipsStep::judge_down(Context& ctx, bool quiet, double wait) const {
    // Nothing was launched and no port is entered, so there is nothing to close. A successful pass
    // clears both fields, so a second call ends here.
    if (!started_judge && judge_used_port == 0) return false;
    // Closing is clean-up: a signal meanwhile is honoured once the judge is closed.
    kv::HoldInterrupts hold;
    const std::string url = judge_url(ctx);
    const std::string host = _host_of(url, DEFAULT_HOST);
    const int port = _port_of(url, JUDGE_PORT);
    if (wait != 0.0 && started_judge) {
        // The wait runs from the judge's launch and not from now: with a wait of 60 and a judge
        // started 20 seconds ago, at most 40 seconds remain. It gives a judge that is still
        // loading the chance to open its port, since before that it cannot be asked to leave.
        const double deadline = judge_started_at + wait;
        while (!listening(host, port) && kv::clock::now_seconds() < deadline) kv::interruptible_sleep(1.0);
    }
    // Asks the judge to leave and waits for its port. If the request gets no answer, the process
    // this run launched is ended by its pid; a judge with no known pid is left alone.
    const auto close = [&] {
        const bool asked = shutdown_engine(host, port);
        if (asked) wait_port_free(host, port, JUDGE_CLOSE_WAIT_S);
        // A judge that cannot answer its request to leave must not stay on the card.
        if (!asked && judge_pid > 0) _end_detached(judge_pid);
        return asked;
    };
    // Closed only by the last run that uses it; one started by hand is never closed.
    const int used = judge_used_port;
    // Cleared before leaving, with the port kept in `used`, so that a repeated call does not leave
    // the same server twice.
    judge_used_port = 0;
    const bool answered = used > 0 ? kv::owned::leave_server(used, close) : close();
    judge_pid = 0;
    started_judge = false;
    // Comes after the closing, so the next holder of the card does not start while the judge is
    // still on it.
    _card_back();
    if (answered && !quiet && !ctx.quiet)
        say_line(ctx, "  the picture judge closed - the footage stage is done with it");
    return answered;
}

// Does nothing when the card was neither asked for nor held, which lets the different ways out of
// judge_up and judge_down call it without first checking who holds it.
void ClipsStep::_card_back() const {
    if (card_asked || gpu_gate::holding()) {
        card_asked = false;
        gpu_gate::release();
    }
}

// Used by the judge asker to free the card in the middle of a run. Unlike judge_down it leaves the
// port entry and the launch fields as they are, because judge_up may bring the judge back and
// judge_down must still close it at the end. False means the judge did not accept the request to
// leave.
bool ClipsStep::judge_leaves(Context& ctx) const {
    const std::string url = judge_url(ctx);
    const std::string host = _host_of(url, DEFAULT_HOST);
    const int port = _port_of(url, JUDGE_PORT);
    if (!listening(host, port)) return true;
    if (!shutdown_engine(host, port)) return false;
    const double start = kv::clock::monotonic();
    while (listening(host, port) && kv::clock::monotonic() - start < 60.0) kv::interruptible_sleep(0.5);
    // The port closes before the card has settled, so this pause stands between the judge's end
    // and the message that the card is given up.
    kv::interruptible_sleep(CARD_SETTLE_S);
    say_line(ctx, "  the picture judge closed - the card is given up");
    return true;
}

EnvVars ClipsStep::judge_handed(const Context& ctx) const {
    if (!card_asked || !judge_cmd || judge_cmd->empty()) return {};
    Json cmd = Json::array();
    for (const std::string& a : *judge_cmd) cmd.push_back(a);
    return {{"EPISODE_VISION_LAUNCHER", kv::json::dumps(cmd)},
            {"EPISODE_VISION_WAIT", fmt::sprintf("%g", wait_minutes(ctx.cfg))}};
}

// ---- the run ------------------------------------------------------------------------------------------

namespace {

// Finds the marker anywhere in a line and stores the whole of the first such line in `first`,
// which stays untouched when there is none.
bool carries(const std::vector<std::string>& lines, std::string_view marker, std::string* first = nullptr) {
    for (const std::string& l : lines) {
        if (l.find(marker) != std::string::npos) {
            if (first) *first = l;
            return true;
        }
    }
    return false;
}

// The whole output of the run, from its log when it can be read; the kept tail otherwise. The log's header
// (the label, the command and the folder, up to its first blank line) is not output: a folder name must
// not read as a marker.
std::vector<std::string> whole_output(const runner::Result& res) {
    if (!res.log_path.empty()) {
        if (auto text = kv::fs::read_text(res.log_path)) {
            std::vector<std::string> lines = kv::text::split(*text, "\n");
            auto body = std::find(lines.begin(), lines.end(), std::string());
            // Cut only when the log really opens with a "# " line and has a blank line to end the
            // header; otherwise the text is searched whole. The blank line goes with the header.
            if (!lines.empty() && lines.front().rfind("# ", 0) == 0 && body != lines.end())
                lines.erase(lines.begin(), body + 1);
            return lines;
        }
    }
    return res.tail;
}

// Takes at most the last six lines of the tail, so a tail of 10 starts at index 4. The result is
// attached to the errors execute throws after the download.
std::vector<std::string> last_words(const runner::Result& res) {
    std::vector<std::string> out;
    if (!res.tail.empty()) {
        out.emplace_back("the downloader's last words:");
        const std::size_t from = res.tail.size() > 6 ? res.tail.size() - 6 : 0;
        for (std::size_t i = from; i < res.tail.size(); ++i) out.push_back("  " + res.tail[i]);
    }
    if (!res.log_path.empty()) out.push_back(fmt::format("full log: {}", res.log_path));
    return out;
}

}  // namespace

// Runs in a fixed order: check, clear old progress, bring up the judge, read the passages,
// download, close the judge, then judge the outcome from the exit code, the output and the disk.
// The plan's fingerprint is stored only when none of those tests throws, so an early failure
// leaves no new mark of a finished run.
std::string ClipsStep::execute(Context& ctx) const {
    require(ctx, preconditions(ctx));
    const std::string script = _script(ctx);
    runner::Env env;
    for (const auto& [k, v] : toolkit_env(ctx)) env[k] = v;
    std::error_code ec;
    // The last run's progress must go first, or coverage_text could quote its sentence counts for
    // this run. The error code keeps a file that is not there from throwing.
    fs::remove(join(ctx.clips_dir(), kv::episode_files::PROGRESS), ec);

    const std::string fix =
        fmt::format("episode clips {}   - everything already downloaded is kept", ctx.number);
    std::string url;
    runner::Result res;
    try {
        url = judge_up(ctx);
        // No judge answers: the downloader must not find one through a copy inherited from this process.
        if (url.empty()) env["EPISODE_VISION_SERVER"] = runner::UNSET;
        if (!url.empty() && !abandoned.load()) {
            if (kv::fs::exists(join(ctx.plan_dir(), "reading.json"))) {
                say_line(
                    ctx,
                    "  the judge read this script before the plan (plan/reading.json): the searches from "
                    "its passages stand");
            } else {
                RefineSpecFn refine;
                AskReadFn ask_read = nullptr;
                {
                    // Both functions are copied under the lock and called after it is released, so
                    // the long reading pass does not block set_meaning.
                    std::lock_guard<std::mutex> lock(g_meaning_lock);
                    refine = g_refine;
                    ask_read = g_ask_read;
                }
                if (refine && ask_read) {
                    gpu_gate::Say say;
                    if (!ctx.quiet)
                        say = [](const std::string& line) { std::cout << line << '\n' << std::flush; };
                    try {
                        refine(ctx.ep_dir, ctx.topic(), url, say, judge_asker(*this, ctx, ask_read, say));
                    } catch (const kv::Interrupted&) {
                        throw;
                    } catch (const std::exception& e) {
                        // The pass only improves the search phrases, so its failure is reported
                        // and the download goes on. An interrupt is the exception and is thrown on
                        // above.
                        say_line(ctx, fmt::format(
                                          "  the meaning of the passages could not be read ({}) - the plan's "
                                          "own searches stand",
                                          e.what()));
                    }
                }
            }
        }
        // Looked at again after the reading pass, which can take long enough for the run to be
        // abandoned meanwhile. judge_down has cleared its fields by the time the exception reaches
        // the handlers below, so the call made there finds nothing more to close.
        if (abandoned.load()) {
            judge_down(ctx, true, 60.0);
            throw errors::KVInterrupted(
                fmt::format("the footage download for episode {} was stopped with the run", ctx.number), fix);
        }
        if (!url.empty()) {
            for (const auto& [k, v] : judge_handed(ctx)) env[k] = v;
        }
        gpu_gate::hand_on("footage");
        res = runner::run({script}, ctx.ep_dir, env, ctx.log_path("clips"), !ctx.quiet,
                          fs::path(script).filename().string());
    } catch (const kv::Interrupted&) {
        // The judge is closed before the exception leaves, or it would keep its port and the card
        // after the run has ended. The 60 seconds give one that is still loading time to become
        // reachable.
        judge_down(ctx, false, 60.0);
        throw errors::KVInterrupted(
            fmt::format("the footage download for episode {} was interrupted", ctx.number), fix);
    } catch (...) {
        judge_down(ctx, false, 60.0);
        throw;
    }
    judge_down(ctx, false, 60.0);

    // Counted from the disk after the download, so the tests below rest on the clips that are
    // there and not on what the downloader says it fetched.
    const auto [have, total] = coverage(ctx);
    const std::vector<std::string> words = last_words(res);
    const std::vector<std::string> output = whole_output(res);
    const std::string label = fs::path(script).filename().string();
    std::string unreached;
    // The tests go from the most exact cause to the most general. This one has to stand before the
    // plain exit code test, whose advice about a key would mislead when the network is at fault.
    if (res.code != 0 && carries(output, "ERROR: no stock library could be reached", &unreached)) {
        // Not a key: every library the downloader could ask refused the connection, or was not https.
        std::string why = "none of the stock libraries answered";
        const auto at = std::find(output.begin(), output.end(), unreached);
        // The search starts at the marker line, so a "  why : " printed earlier for something else
        // is not used. That prefix is 8 characters long, which is what substr(8) drops.
        for (auto it = at; it != output.end(); ++it)
            if (it->rfind("  why : ", 0) == 0) {
                why = it->substr(8);
                break;
            }
        throw errors::KVError(
            fmt::format("no stock library could be reached for episode {}", ctx.number), why,
            fmt::format("check the network (and any library address set in KV_STOCK_PEXELS_URL or "
                        "KV_STOCK_PIXABAY_URL)   - then: episode clips {}",
                        ctx.number),
            words);
    }
    if (res.code != 0)
        throw errors::KVError(
            fmt::format("the footage download for episode {} did not finish", ctx.number),
            fmt::format("{} exited with code {}", label, res.code),
            fmt::format("the lines above say what is missing; the usual answer is a key, stored "
                        "in PEXELS_API_KEY   - then: episode clips {}",
                        ctx.number),
            words);
    std::string limited;
    // Counts as an error only when no folder has footage. The names are what follows the first
    // colon of the marker line; without a colon the whole line is used.
    if (have == 0 && carries(output, "stood down mid-run by their own rate limit", &limited)) {
        std::string names = kv::text::strip(limited);
        const auto colon = names.find(':');
        if (colon != std::string::npos) names = kv::text::strip(names.substr(colon + 1));
        throw errors::KVError(
            fmt::format("no footage was downloaded for episode {}", ctx.number),
            fmt::format("the stock-footage site's own request limit is used up ({}) - the key and "
                        "the network are fine",
                        names),
            fmt::format("add a free Pixabay key on the Setup page so footage comes from Pixabay "
                        "too, or press Run again once the limit resets: episode clips {}",
                        ctx.number),
            words);
    }
    if (have == 0)
        throw errors::KVError(
            fmt::format("no footage was downloaded for episode {}", ctx.number),
            fmt::format("not one of the {} subject folders has a clip in it", total),
            fmt::format("check that the stock-footage key is valid and that the network allows the "
                        "downloads, then: episode clips {}",
                        ctx.number),
            words);
    // The downloader can stop early and still exit with 0, so the output has to be searched.
    // Throwing here comes before the record is written, and the step is not stamped as finished by
    // this run.
    if (carries(output, "STOPPED EARLY"))
        throw errors::KVError(
            fmt::format("episode {} does not have all its footage yet", ctx.number),
            fmt::format("{}; the downloader stopped early because the free rate limits were used up",
                        coverage_text(ctx)),
            fmt::format("episode clips {}   - it resumes at the first folder still short, so this is "
                        "quick once the limits reset",
                        ctx.number),
            words);
    // A reference into the state, so the two assignments change the state itself and save writes
    // them out. The fingerprint marks the run as finished for this plan, and the coverage is the
    // mark evidence measures later deletions against.
    Json& record = ctx.state().step(name);
    record["spec_fingerprint"] = _spec_fingerprint(ctx);
    record["coverage"] = have;
    ctx.state().save();

    std::string summary = coverage_text(ctx);
    if (carries(output, "STILL HAVE NO FOOTAGE"))
        summary +=
            " - the downloader names the folders free stock has nothing for; they fall back to the scenery "
            "of "
            "their zone";
    else if (have < total)
        summary += " - the rest fall back to the scenery pool for their stretch";
    return summary;
}

// ---- what the render asks of the pool -----------------------------------------------------------------

std::vector<Check> ClipsStep::render_checks(Context& ctx) const {
    // Less strict than evidence: a pool that is stale or thin may still be rendered, provided the
    // downloader ran to its end for this plan and at least one folder has footage. The summary is
    // evidence's own line, so the user still sees what is lacking.
    const auto [done, summary] = evidence(ctx);
    bool ran_to_end = false;
    int have = 0;
    const Json& spec = ctx.spec();
    if (spec.is_array() && !spec.empty()) {
        const Json record = ctx.state().step(name);
        const Json& stamped = member(record, "spec_fingerprint");
        ran_to_end = stamped.is_string() && stamped.get<std::string>() == _spec_fingerprint(ctx);
        have = coverage(ctx).first;
    }
    return {Check(done || (ran_to_end && have > 0), fmt::format("footage has been downloaded ({})", summary),
                  fmt::format("episode clips {}", ctx.number))};
}

// Warns when the covered share is below the threshold. With the default of 0.9 and 50 subjects, 45
// covered folders give no warning and 44, a share of 0.88, do. A plan without subjects gives none.
std::vector<std::string> ClipsStep::render_warnings(Context& ctx) const {
    const Json& spec = ctx.spec();
    if (!spec.is_array() || spec.empty()) return {};
    const auto [have, total] = coverage(ctx);
    if (total == 0) return {};
    const double frac = static_cast<double>(have) / total;
    double threshold = COVERAGE_WARN;
    const Json setting = ctx.cfg.get("stock.warn_coverage");
    // An empty or zero setting leaves the default in force, so a 0 does not turn the warning off.
    if (!falsy(setting)) {
        // A setting that is not a number leaves the default in force.
        if (setting.is_number()) {
            threshold = setting.get<double>();
        } else if (setting.is_string()) {
            auto p = kv::text::parse_float(setting.get<std::string>());
            // NaN is refused because a comparison with it is false, which would bring up the
            // warning at full coverage too.
            if (p && !std::isnan(*p)) threshold = *p;
        } else if (setting.is_boolean()) {
            // A true asks for full coverage, so a single folder without footage is enough for the
            // warning.
            threshold = 1.0;
        }
    }
    if (frac >= threshold) return {};
    return {"",
            fmt::format("  WARNING: only {}.", coverage_text(ctx)),
            fmt::format("  The {} subject(s) without their own footage fall back to the scenery of",
                        total - have),
            "  their zone, so those stretches show atmosphere rather than the thing being named,",
            "  and the scenery pool is drawn on more often than it was meant to be.",
            fmt::format("  Editing their search phrases in spec.json and running episode clips {} again is",
                        ctx.number),
            "  the fix; rendering now is fine if you are happy with scenery for them.",
            ""};
}

}  // namespace kvbase::steps
