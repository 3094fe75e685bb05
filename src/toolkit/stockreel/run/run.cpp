/*
 * Drives one footage run from loading the saved records to the closing report. main loads the
 * registry and captions, purges, sets the download budget, then makes a coverage pass, a depth
 * pass and a general pass, with an optional refill when the seeing route is on. The steps
 * communicate through the shared State from state() and through optional hooks in services(), so
 * their order matters. After each of the three passes a check ends the run with a Stop if no
 * library could be reached. The report is built in two halves: run_values copies figures out of
 * the shared state, under locks where needed, and summary_lines turns that copy into text without
 * printing.
 */
#include "toolkit/stockreel/run/run.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <set>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "toolkit/common/cleanup.h"
#include "toolkit/stockreel/search/api.h"
#include "toolkit/stockreel/judging/captions.h"
#include "toolkit/stockreel/plan/map_tool.h"
#include "toolkit/stockreel/search/clients.h"
#include "toolkit/stockreel/registry/credits.h"
#include "toolkit/stockreel/fill/folder_questions.h"
#include "toolkit/stockreel/fill/general_pass.h"
#include "toolkit/stockreel/judging.h"
#include "toolkit/stockreel/fill/ladder_report.h"
#include "toolkit/stockreel/core/lines.h"
#include "toolkit/stockreel/search/month.h"
#include "toolkit/stockreel/grades/progress.h"
#include "toolkit/stockreel/run/purge.h"
#include "toolkit/stockreel/registry/registry.h"
#include "toolkit/stockreel/seeing.h"
#include "toolkit/stockreel/core/services.h"
#include "toolkit/stockreel/core/settings.h"
#include "toolkit/stockreel/core/state.h"
#include "toolkit/stockreel/plan/targets.h"
#include "toolkit/stockreel/rules/vocab_judge.h"
#include "toolkit/stockreel/transport/download.h"

namespace stockreel {

namespace fs = std::filesystem;
using kv::json::Json;

namespace {

const std::string RULE(60, '=');

// std::endl flushes each line, so progress appears at once even when the output is a pipe.
void say(const std::string& line) {
    std::cout << line << std::endl;
}

// The separator depends on the text built so far, not on the index: {"a", "b"} gives "a, b", and
// an empty list gives an empty string.
std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& i : items) out += (out.empty() ? "" : ", ") + i;
    return out;
}

// A missing member and one that is not a number both read as 0.0, so the "> 0" tests in
// summary_lines also cover absent figures.
double number(const Json& record, const char* key) {
    const Json* v = kv::json::member(&record, key);
    return v && v->is_number() ? v->get<double>() : 0.0;
}

// The hook is optional: with none installed the seeing route counts as off.
bool seeing() {
    const Services& s = services();
    return s.seeing && s.seeing();
}

}  // namespace

std::vector<std::string> no_key_lines() {
    return {"No stock-library key found. Add your free Pexels key with  kv_install --set-key pexels",
            "(or paste it into pexels_key.txt in the workspace root). Get one: https://www.pexels.com/api/",
            "Wikimedia Commons still works without a key, but it is a thin source on its own."};
}

// The Commons switch is tested before ffmpeg, so a library that is off is reported as off whether
// or not ffmpeg was found.
std::string sources_line(bool pexels_key, bool pixabay_key, bool commons_enabled, bool have_ffmpeg) {
    const char* commons = !commons_enabled ? "off by default - see the note above commons()"
                          : have_ffmpeg    ? "ON"
                                           : "needs ffmpeg - OFF";
    return fmt::sprintf("  sources: pexels %s | pixabay %s | commons %s", pexels_key ? "ON" : "no key",
                        pixabay_key ? "ON" : "no key", commons);
}

// Any failure to load the card list gives "N", so the command lines that quote the number can
// still be printed and no report is lost over it.
std::string _episode_number() {
    try {
        return load_card_list(state().EP_DIR).episode;
    } catch (...) {
        return "N";
    }
}

// Call this after the last pass: it reads the registry, captions and counters as they stand at
// that moment. The four lists come from the caller, which has already computed them for its own
// steps.
RunValues run_values(const std::vector<std::string>& stood_in, const std::vector<std::string>& empt,
                     const std::vector<ShortFolder>& shorts, const std::vector<std::string>& need_credit) {
    const State& s = state();
    const Services& sv = services();
    RunValues v;
    v.episode = _episode_number();
    // The error_code forms keep an unreadable directory from throwing: the count simply stops
    // there and the summary is still printed.
    std::error_code ec;
    // Exactly one level of folders is searched, so an .mp4 lying directly in CLIPS_DIR, or two
    // folders down, is not counted.
    for (fs::directory_iterator top(s.CLIPS_DIR, ec), end; !ec && top != end; top.increment(ec)) {
        std::error_code dir_ec;
        if (!top->is_directory(dir_ec)) continue;
        std::error_code in_ec;
        for (fs::directory_iterator in(top->path(), in_ec); !in_ec && in != end; in.increment(in_ec)) {
            const std::string name = in->path().filename().string();
            // The length test must come first: for a name shorter than four characters the
            // unsigned subtraction would wrap and substr would throw. Lowering the case makes
            // ".MP4" count too.
            if (name.size() >= 4 && kv::text::lower(name.substr(name.size() - 4)) == ".mp4") ++v.tot;
        }
    }
    {
        // Counted from the clips that stay: a clip dropped since (the seeing route's) keeps its hash spent.
        std::set<std::string> hashes;
        // Element 2 of a row is its content hash. The set merges equal hashes, so two files with
        // the same content add one distinct source, and rows too short or without a string there
        // are passed over.
        for (const auto& [rel, row] : s.FILEINFO) {
            std::error_code there;
            if (row.is_array() && row.size() > 2 && row[2].is_string() && fs::is_regular_file(s.CLIPS_DIR / rel, there))
                hashes.insert(row[2].get<std::string>());
        }
        v.distinct = static_cast<std::int64_t>(hashes.size());
    }
    if (sv.runglog) {
        const Json log = sv.runglog();
        // Sums over the folders by rung tag: one folder with a=3 and another with a=2, p=1 give
        // a=5, p=1.
        if (log.is_object())
            for (const auto& [folder, tags] : log.items())
                if (tags.is_object())
                    for (const auto& [tag, n] : tags.items())
                        if (n.is_number()) v.rung_tot[tag] += n.get<std::int64_t>();
    }
    {
        // All five figures are copied under one hold of the lock, so bytes, seconds and files
        // belong to the same moment.
        std::lock_guard hold(state().DOWNLOADS_LOCK);
        const Downloads& d = s.DOWNLOADS;
        v.downloads = {{"bytes", d.bytes},
                       {"seconds", d.seconds},
                       {"files", d.files},
                       {"first", d.first},
                       {"last", d.last}};
    }
    v.workers = s.DOWNLOAD_WORKERS;
    v.stood_in = stood_in;
    v.grades = _pool_grades();
    // With nothing graded the fit line stays empty, and summary_lines leaves it out.
    if (v.grades.graded > 0) v.fit_line = _pool_fit_line(v.grades);
    v.empt = empt;
    v.shorts = shorts;
    v.need_credit = need_credit;
    {
        std::lock_guard hold(state().API_LOCK);
        for (const auto& [fam, why] : s.UNREACHABLE) v.unreachable.push_back(fam + " (" + why.first + ")");
        for (const auto& [fam, why] : s.FILES_REFUSED) v.files_refused.push_back(fam + " (" + why.first + ")");
    }
    // The line of the libraries' own rate limits names only those they stood down.
    for (const auto& name : s.SRC_OFF.sorted()) {
        // The family is the part before the first dash: "x-y" gives "x". A name without a dash is
        // kept whole, since find then returns npos.
        const std::string fam = name.substr(0, name.find('-'));
        std::lock_guard hold(state().API_LOCK);
        // A family listed as unreachable or as refused for its files has its own line in the
        // summary, so it is left out here and no library is reported under two reasons.
        if (!s.UNREACHABLE.count(fam) && !s.FILES_REFUSED.count(fam)) v.src_off.push_back(name);
    }
    v.discard = {{"size", s.DISCARD.size},
                 {"hash", s.DISCARD.hash},
                 {"tiny", s.DISCARD.tiny},
                 {"failed", s.DISCARD.failed},
                 {"picture", s.DISCARD.picture}};
    v.judge = s.JUDGE;
    // The walk goes over the registry, not the captions, so a caption whose clip is no longer
    // registered is not counted and on_file cannot exceed registry.
    for (const auto& [rel, row] : s.FILEINFO) {
        const Json* cap = kv::json::member(&s.CAPTIONS, rel);
        if (cap && cap->is_object() && kv::json::truthy(kv::json::member(cap, "tiles"))) ++v.on_file;
    }
    v.registry = static_cast<std::int64_t>(s.FILEINFO.size());
    v.waited = s.WAITED;
    v.rate_limited = s.RATE_LIMITED.load();
    {
        std::lock_guard hold(state().API_LOCK);
        v.budget_spent = s.BUDGET_SPENT;
    }
    return v;
}

std::vector<std::string> summary_lines(const RunValues& v) {
    std::vector<std::string> out{"", RULE};
    out.push_back(fmt::sprintf("  %d clip(s) in the pool, %d distinct source files.", v.tot, v.distinct));
    // The map is const here, so a tag that never occurred is looked up with find and reads as 0.
    const auto rung = [&](const char* tag) {
        const auto it = v.rung_tot.find(tag);
        return it == v.rung_tot.end() ? std::int64_t{0} : it->second;
    };
    const bool any_rung =
        std::any_of(v.rung_tot.begin(), v.rung_tot.end(), [](const auto& e) { return e.second > 0; });
    if (any_rung) {
        if (number(v.downloads, "files") > 0) {
            // The minutes run from the first to the last download time, while the rate divides by
            // the separate seconds figure. With 3e9 bytes, 600 seconds and 1200 s from first to
            // last, the line says 3.00 GB in 20 min at 5.0 MB/s. Both durations are held to at
            // least 1, which keeps the rate from dividing by zero.
            const double wall = std::max(1.0, number(v.downloads, "last") - number(v.downloads, "first"));
            out.push_back(fmt::sprintf(
                "  downloads: %d file(s), %.2f GB in %.0f min at up to %d at once - the line gave %.1f MB/s",
                static_cast<std::int64_t>(number(v.downloads, "files")), number(v.downloads, "bytes") / 1e9,
                wall / 60.0, v.workers,
                number(v.downloads, "bytes") / std::max(1.0, number(v.downloads, "seconds")) / 1e6));
        }
        out.push_back(
            fmt::sprintf("  this run, by ladder rung:  own query %d | the subject alone %d | photos of the "
                         "creature %d | broadened %d | habitat term %d | Pexels' kept-back pages %d",
                         rung("a"), rung("s") + rung("ps"), rung("p"), rung("b"), rung("c"), rung("x")));
        if (rung("z") + rung("zp") > 0)
            out.push_back(fmt::sprintf(
                "  pictures of the subject as the last step (renders, paintings, museum pieces): %d",
                rung("z") + rung("zp")));
        if (rung("g") > 0)
            out.push_back(
                fmt::sprintf("  the general scene standing in where the exact words found nothing: %d "
                             "clip(s) in %s",
                             rung("g"), v.stood_in.empty() ? "-" : joined(v.stood_in)));
    }
    const PoolGrades& g = v.grades;
    if (g.graded > 0) {
        std::string tail;
        if (!g.thin.empty()) {
            std::vector<std::string> named;
            // At most 12 folders are named but the count covers them all: 14 thin folders give "14
            // folder(s)", 12 names and " ...". A name with no grade found prints 0/0.
            for (std::size_t i = 0; i < g.thin.size() && i < 12; ++i) {
                const FolderGrade* f = g.find(g.thin[i]);
                named.push_back(fmt::sprintf("%s %d/%d", g.thin[i], f ? f->strong : 0, f ? f->floor : 0));
            }
            tail = fmt::sprintf("; %d folder(s) hold fewer of their subject than their floor: %s%s",
                                g.thin.size(), joined(named), g.thin.size() > 12 ? " ..." : "");
        }
        out.push_back(
            fmt::sprintf("  footage of the pool: %s of %s clips clean by the rules; %s show their subject%s",
                         grouped(g.clean), grouped(g.graded), grouped(g.strong), tail));
        if (!v.fit_line.empty()) out.push_back("  " + v.fit_line);
    }
    if (!v.empt.empty()) {
        out.push_back(
            fmt::sprintf("  *** %d FOLDER(S) STILL HAVE NO FOOTAGE: %s", v.empt.size(), joined(v.empt)));
        out.push_back("  Even the general scene could not be fetched for them. The film is built anyway:");
        out.push_back("  the montage shows the zone's scenery there, or the previous shot goes on, and");
        out.push_back("  the footage report names them. The next Run tries them again.");
    } else if (!v.stood_in.empty()) {
        out.push_back("  EVERY folder has footage. 0 empty - the general scene stands in for: " +
                      joined(v.stood_in));
    } else {
        out.push_back("  EVERY folder has footage. 0 empty.");
    }
    if (!v.shorts.empty()) {
        out.push_back(
            fmt::sprintf("  %d folder(s) below their full target (thin, but never blank):", v.shorts.size()));
        // The list is cut at 40 lines, with the rest given as a number: 45 short folders print 40
        // lines and "... and 5 more".
        for (std::size_t i = 0; i < v.shorts.size() && i < 40; ++i) {
            const auto& [name, n, target] = v.shorts[i];
            out.push_back(fmt::sprintf("     %s %d/%d", ljust(name, 28), n, target));
        }
        if (v.shorts.size() > 40) out.push_back(fmt::sprintf("     ... and %d more", v.shorts.size() - 40));
    } else {
        out.push_back("  Every folder is at its target count.");
    }
    if (!v.need_credit.empty())
        out.push_back("  ATTRIBUTION REQUIRED for: " + joined(v.need_credit) + " - see clips/_CREDITS.txt");
    if (!v.src_off.empty())
        out.push_back("  source(s) stood down mid-run by their own rate limit: " + joined(v.src_off));
    if (!v.unreachable.empty())
        out.push_back("  library(ies) stood down for this run, not reachable: " + joined(v.unreachable));
    if (!v.files_refused.empty())
        out.push_back("  library(ies) stood down for this run, their files are no clips: " + joined(v.files_refused));
    const double size = number(v.discard, "size"), hash = number(v.discard, "hash"),
                 tiny = number(v.discard, "tiny"), failed = number(v.discard, "failed"),
                 picture = number(v.discard, "picture");
    if (size > 0 || hash > 0 || tiny > 0 || failed > 0 || picture > 0)
        out.push_back(
            fmt::sprintf("  candidates the pool already had, or that would not download: %d by size, %d by "
                         "content hash, %d too small, %d failed",
                         static_cast<std::int64_t>(size), static_cast<std::int64_t>(hash),
                         static_cast<std::int64_t>(tiny), static_cast<std::int64_t>(failed)));
    const Judge& j = v.judge;
    if (j.frames > 0 || j.refused > 0 || j.tiles > 0)
        out.push_back(fmt::sprintf(
            "  picture judge: described %d frame(s)%s in %.0f s; refused %d candidate(s) by "
            "their picture before any download",
            j.frames, j.tiles > 0 ? fmt::sprintf(" and %d tile(s)", j.tiles) : "", j.seconds, j.refused));
    // The two times are optional values, and an unset one counts as 0, so the line is left out
    // when neither was measured.
    if (j.t_looks.value_or(0) > 0 || j.t_thumbs.value_or(0) > 0)
        out.push_back(
            fmt::sprintf("  the seeing route: %d candidate(s) looked at - thumbnails %.0f s, looks %.0f s",
                         j.asked, j.t_thumbs.value_or(0), j.t_looks.value_or(0)));
    // This line depends on the switch and not on the counts, so it is printed with zeros when no
    // clip was read.
    if (TILES_ARMED)
        out.push_back(fmt::sprintf(
            "  tiles: %d clip(s) read this run (%d tiles of a real frame); %d of %d clips in the "
            "pool have theirs on file; %d clip(s) refused by a tile this run%s",
            j.tiled, j.tiles, v.on_file, v.registry, j.by_tile,
            j.by_tile > 0 ? " - each named above under \"by tile\", with the word that refused it" : ""));
    if (v.waited > 0)
        out.push_back(
            fmt::sprintf("  waited %.0f min in total for stock-library rate limits", v.waited / 60.0));
    if (v.rate_limited) {
        // The budget's line only when the budget ended it; else every library left was stood down (a spent
        // month, its own refusals, or no connection).
        out.push_back(v.budget_spent ? "  STOPPED EARLY - the wait budget for rate limits was spent."
                                     : "  STOPPED EARLY - every stock library is stood down for this run.");
        out.push_back("  Nothing is lost: the registry is on disk. Run stockreel again;");
        out.push_back("  it resumes at the first folder still short.");
    }
    out.push_back(fmt::sprintf("  Now run  episode render %s  to build the synced montage.", v.episode));
    out.push_back(RULE);
    return out;
}

// The budget is the smaller of the room above the reserve and the wanted clips at their largest
// size. For 10 clips of at most 100 MB, that is 1 GB on a roomy disk, but 400 MB when only 400 MB
// lie above the reserve. A wanted count of zero or less is treated as one clip.
std::uint64_t _fetch_budget(std::int64_t wanted, std::uint64_t free_bytes, std::uint64_t clip_ceiling) {
    // Compared before subtracting because the values are unsigned: with less free than the
    // reserve, the difference would wrap to a huge room.
    const std::uint64_t room = free_bytes > FETCH_RESERVE_BYTES ? free_bytes - FETCH_RESERVE_BYTES : 0;
    const std::uint64_t want = static_cast<std::uint64_t>(std::max<std::int64_t>(1, wanted)) * clip_ceiling;
    // The result is at least 1, so a full disk gives a budget of one byte and never zero.
    return std::max<std::uint64_t>(1, std::min(room, want));
}

void _stop_if_unreachable() {
    std::string why;
    if (!_every_library_unreachable(&why)) return;
    const std::string number = _episode_number();
    // Captions and registry are written before the throw, because the Stop skips the rest of main
    // and the message promises that everything downloaded is kept.
    _flush_captions();
    _save_registry();
    throw toolkit::cleanup::Stop(
        "no stock library could be reached, so no footage was fetched",
        why,
        fmt::format("check the network and the library addresses (KV_STOCK_PEXELS_URL, KV_STOCK_PIXABAY_URL), then "
                    "episode clips {}   - everything already downloaded is kept",
                    number));
}

void main() {
    State& s = state();
    const Services& sv = services();
    judge_pause("footage");
    // The hint appears only when both keys are missing, and the run goes on either way.
    if (s.PEXELS_KEY.empty() && s.PIXABAY_KEY.empty())
        for (const auto& line : no_key_lines()) say(line);
    // The folder must exist before fs::space is asked about it further down: on a missing path
    // that call fails, and the free space would count as zero.
    fs::create_directories(s.CLIPS_DIR);
    const LoadCounts loaded = _load_registry();
    _load_captions();
    _load_ladder_ends();
    say(fmt::sprintf(
        "  no-duplicate registry: %d clip(s) on disk, %d distinct, %d hashed now, %d link(s) spent",
        loaded.files, loaded.distinct, loaded.hashed, s.USED_URLS.size()));
    _forget_old_captions(_judge_on);
    if (seeing()) _load_seen_no();
    _month_load();
    _forget_old_tiles();
    // The purge needs the registry and captions loaded above, and it comes before the count of
    // empty folders, so a folder it has just emptied is included in that count. The deleted keys
    // it answers are not needed here.
    _purge_rejected();
    // ffmpeg is looked for only when Commons is on (it is off in this build).
    say(sources_line(!s.PEXELS_KEY.empty(), !s.PIXABAY_KEY.empty(), s.commons_enabled,
                     s.commons_enabled && !_ffmpeg().empty()));
    say("  ladder rung c (this episode's habitat term): " +
        (s.HABITAT.empty() ? "none derived" : joined(s.HABITAT)));
    say(fmt::sprintf("  folders with NO footage at the start of this run: %d", _empty_folders().size()));
    {
        // However its libraries answer, one run never fetches more than its clips could need, nor fills the disk.
        const std::int64_t wanted = _target_total();
        std::error_code space_ec;
        const auto space = fs::space(s.CLIPS_DIR, space_ec);
        // When the free space cannot be read it counts as 0, which brings the budget down to its
        // minimum of one byte instead of risking a full disk.
        const std::uint64_t free_bytes = space_ec ? std::uint64_t{0} : static_cast<std::uint64_t>(space.available);
        s.FETCH_BUDGET = _fetch_budget(wanted, free_bytes, CLIP_MAX_BYTES.load());
        say(fmt::sprintf("  download budget of this run: %.1f GB (%d clip(s) wanted, %.1f GB free)",
                         static_cast<double>(s.FETCH_BUDGET) / 1e9, wanted, static_cast<double>(free_bytes) / 1e9));
    }

    _write_progress("coverage pass", 0, static_cast<std::int64_t>(_folder_targets(MIN_PER_FOLDER).size()), "",
                    _shown_target());
    // Every folder is first offered the small floor and only then, in the depth pass, its full
    // target, so a run cut short has spent its effort on breadth first.
    _pass(fmt::sprintf("[1/2] COVERAGE pass - no folder left empty (floor %d)", MIN_PER_FOLDER),
          MIN_PER_FOLDER);
    _stop_if_unreachable();
    // Credits are written here as well as at the end, so a run that stops during a later pass
    // still leaves a credits file covering the coverage pass.
    _write_credits();
    say(fmt::sprintf("  after the coverage pass: %d folder(s) with no footage", _empty_folders().size()));
    _write_progress("depth pass", 0, static_cast<std::int64_t>(_folder_targets().size()), "",
                    _shown_target());
    _pass("[2/2] DEPTH pass - every folder to its full target");
    _stop_if_unreachable();
    _flush_captions();
    const std::vector<std::string> stood_in = _general_pass();
    _flush_captions();
    _stop_if_unreachable();
    if (seeing()) {
        // The answer is the number of clips dropped, and only a positive one starts the refill
        // pass. Without the hook it is 0 and the refill is skipped.
        const std::int64_t dropped = sv.pick_pool ? sv.pick_pool(true) : 0;
        if (dropped > 0) {
            _pass("[3/3] REFILL - the clips the 9B picked for no sentence, replaced");
            _flush_captions();
            if (sv.pick_pool) sv.pick_pool(false);
        }
        // The renewed search runs whether or not clips were dropped, and the pool is picked over
        // again only if it brought something in.
        const std::int64_t came = sv.search_again ? sv.search_again() : 0;
        if (came > 0 && sv.pick_pool) sv.pick_pool(false);
    }
    // The empty and short folders are read after the refill and the renewed search, so the report
    // describes the pool as the run leaves it.
    const std::vector<std::string> empt = _empty_folders();
    const std::vector<ShortFolder> shorts = _short_folders();
    const std::vector<std::string> need_credit = _write_credits();
    write_ladder_report(empt);
    for (const auto& line : summary_lines(run_values(stood_in, empt, shorts, need_credit))) say(line);
    // Reached only when nothing above threw, so a stopped run never writes the "done" stage.
    _write_progress("done", 0, 0, "", _shown_target(), true);
}

}  // namespace stockreel
