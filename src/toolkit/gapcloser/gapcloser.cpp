/*
 * Measures the silences inside the chunk takes and has ffmpeg shorten them in every take that
 * holds a long one. gapcloser_main settles the ffmpeg path and the hold on the episode folder,
 * then main_run does the work in two passes. The first pass reads all takes and prints the report
 * without writing; the second backs up each affected take, repairs it into a temporary file,
 * checks that file and renames it over the take. The products joined from the old takes are
 * deleted last, after the repairs.
 */
#include "toolkit/gapcloser/gapcloser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "common/episode_files.h"
#include "common/fs.h"
#include "common/proc.h"
#include "common/text.h"
#include "common/wav.h"
#include "toolkit/common/cleanup.h"
#include "toolkit/common/ffmpeg.h"
#include "toolkit/common/hold.h"
#include "toolkit/common/settings.h"

namespace gapcloser {

namespace {

using toolkit::silence::Hole;

void say(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    // Flushed line by line, so that progress shows while ffmpeg is still busy with the next take.
    std::fflush(stdout);
}

const std::string RULE(64, '=');
const std::string THIN_RULE(64, '-');

toolkit::cleanup::Stop refused(const std::string& what) {
    return toolkit::cleanup::Stop(
        what, "the recorder writes 16-bit PCM takes, so this take was made by something else",
        "convert it to 16-bit PCM (or record the chunk again), then run gapcloser again");
}

}  // namespace

Paths paths(const fs::path& ep_dir) {
    Paths p;
    p.EP_DIR = ep_dir;
    p.OUTPUT = ep_dir / "output";
    p.BACKUP = p.OUTPUT / "_pre_deadair";
    return p;
}

std::vector<fs::path> takes(const fs::path& output) {
    std::vector<fs::path> kept;
    for (const fs::path& t : toolkit::silence::chunk_takes(output)) {
        std::error_code ec;
        // With the error code passed in, an entry that cannot be examined counts as no regular
        // file instead of throwing.
        if (fs::is_regular_file(t, ec)) kept.push_back(t);
    }
    return kept;
}

// Both kinds of read failure become a Stop. main_run measures all takes before its first repair,
// so one unreadable take ends the run while the others are still untouched.
std::pair<std::vector<Hole>, double> holes(const fs::path& path, double minlen) {
    toolkit::silence::Take take;
    try {
        take = toolkit::silence::read_take(path);
    } catch (const toolkit::silence::WidthError& e) {
        // Read as 16-bit it would be misjudged, then rewritten from the wrong samples.
        throw refused(fmt::format("{} is {}-bit; gapcloser reads 16-bit takes only", path.filename().string(),
                                  e.bits));
    } catch (const std::runtime_error& e) {
        throw refused(e.what());
    }
    return {toolkit::silence::holes(take, minlen), take.length()};
}

// Needs at least one hole, because front() of an empty list is undefined; main_run keeps only
// entries that have some. The strict comparison lets the first of equals stand: of 1.2, 2.0 and
// 2.0 the second is returned. The reference points into hs and lives no longer than the entry.
const Hole& Entry::worst() const {
    const Hole* w = &hs.front();
    for (const Hole& h : hs)
        if (h.length > w->length) w = &h;
    return *w;
}

std::string worst_line(const Entry& e) {
    const Hole& w = e.worst();
    return fmt::sprintf("     %-8s %5.1fs long, worst hole %5.2fs at %.1fs in", e.take.filename().string(), e.dur,
                        w.length, w.start);
}

// The negative stop_periods makes the filter carry on after each pause instead of ending the
// output at the first one. REPORT_AT only chooses the takes: once a take is chosen, its pauses
// above MAX_PAUSE are all shortened, so a 2.0 s pause comes out near 0.45 s, one of 0.6 s is cut
// as well, and one of 0.3 s stays.
std::string filter() {
    // stop_silence keeps MAX_PAUSE of each long pause: without it the remover cuts the pause out whole and
    // two sentences run into each other.
    return fmt::sprintf(
        "silenceremove=stop_periods=-1:stop_duration=%.2f:stop_silence=%.2f:stop_threshold=%ddB:detection=peak",
        MAX_PAUSE, MAX_PAUSE, THRESH_DB);
}

// -y lets ffmpeg replace a temporary file left by an interrupted run instead of asking. The 16-bit
// codec is named because holes refuses any other width, so a repaired take can be read again by
// the next run.
std::vector<std::string> repair_args(const std::string& ffmpeg, const fs::path& take, const fs::path& tmp) {
    return {ffmpeg, "-y",        "-hide_banner", "-loglevel", "error", "-i", take.string(), "-af",
            filter(), "-c:a",    "pcm_s16le",    "-ar",       "22050", "-ac", "1",        tmp.string()};
}

fs::path temp_of(const fs::path& take) {
    // The stem, not a replacement inside the whole path: a folder whose name holds ".wav" stays as it is.
    return take.parent_path() / (take.stem().string() + "_da.wav");
}

int main_run(const Paths& p, const std::string& ffmpeg, bool dry) {
    const std::vector<fs::path> found = takes(p.OUTPUT);
    if (found.empty()) {
        say("No chunk wavs in " + p.OUTPUT.string());
        return 1;
    }
    say(RULE);
    say(fmt::sprintf("  DEAD-AIR REPAIR   %d chunks   cap = %.2fs", found.size(), MAX_PAUSE));
    say(RULE);

    std::vector<Entry> bad;
    for (const fs::path& t : found) {
        // The second pass relies on this length: dur is the take's length before the repair, from
        // which the saved time is worked out.
        auto [hs, dur] = holes(t, REPORT_AT);
        if (!hs.empty()) bad.push_back({t, dur, std::move(hs)});
    }
    double tot = 0.0;
    for (const Entry& e : bad)
        for (const Hole& h : e.hs) tot += h.length;
    say(fmt::sprintf("  chunks with a hole > %.1fs : %d", REPORT_AT, bad.size()));
    say(fmt::sprintf("  total dead air            : %.1f s (%.1f min)", tot, tot / 60));

    // Pointers into bad, which must not grow from here on, or they would dangle. Sorting them
    // leaves bad itself in take order for the repairs.
    std::vector<const Entry*> worst;
    for (const Entry& e : bad) worst.push_back(&e);
    std::stable_sort(worst.begin(), worst.end(),
                     [](const Entry* a, const Entry* b) { return a->worst().length > b->worst().length; });
    for (std::size_t i = 0; i < worst.size() && i < WORST_SHOWN; ++i) say(worst_line(*worst[i]));

    if (bad.empty()) {
        say("  nothing to repair.");
        return 0;
    }
    // Both early returns come before main_run creates, changes or deletes a file.
    if (dry) {
        say("");
        say("  --dry-run: nothing written.");
        return 0;
    }

    fs::create_directories(p.BACKUP);
    int fixed = 0;
    double saved = 0.0;
    for (const Entry& e : bad) {
        const std::string name = e.take.filename().string();
        // copy_file throws when it fails, which ends the run before this take is replaced.
        const fs::path backup = p.BACKUP / name;
        // Never overwritten: the backup is the take as it was before its first repair.
        if (!kv::fs::exists(backup)) fs::copy_file(e.take, backup);
        const fs::path tmp = temp_of(e.take);
        kv::proc::Captured run;
        try {
            run = toolkit::ffmpeg::run(repair_args(ffmpeg, e.take, tmp));
        } catch (const kv::proc::StartError& err) {
            throw toolkit::cleanup::Stop(
                "ffmpeg could not be started, so the takes cannot be repaired.",
                ffmpeg + ": " + std::strerror(err.error_number()),
                "install ffmpeg, or point EPISODE_FFMPEG (or tools.ffmpeg in config.json) at it, then run "
                "gapcloser again.");
        }
        // A failed repair leaves its take as it was and the loop goes on to the next one; only a
        // failed start of ffmpeg stops the whole run.
        if (run.code != 0 || !kv::fs::exists(tmp)) {
            const std::string err = kv::text::drop_invalid_utf8(run.err);
            const std::size_t n = kv::text::len(err);
            // Keeps the end of the error text, cut by characters rather than bytes: of 950
            // characters, those from 750 on are shown.
            const std::string tail =
                n > ERROR_TAIL ? kv::text::slice(err, static_cast<std::int64_t>(n - ERROR_TAIL), std::nullopt) : err;
            say("  FAILED " + name + " " + tail);
            continue;
        }
        std::string why;
        const auto info = kv::wav::probe_header(tmp, &why);
        // Checked before the rename, so an output whose header cannot be read does not replace the
        // take. The rate check also guards the division below.
        if (!info || info->rate <= 0)
            throw std::runtime_error("the repaired " + tmp.filename().string() + " cannot be read: " +
                                     (info ? "its sample rate is 0" : why));
        const double nd = static_cast<double>(info->frames) / info->rate;
        // The temporary file lies in the take's own folder, so the rename stays on one file system
        // and swaps the take in one step.
        fs::rename(tmp, e.take);
        ++fixed;
        saved += e.dur - nd;
        say(fmt::sprintf("  %-8s %6.1fs -> %6.1fs   (-%.1fs)", name, e.dur, nd, e.dur - nd));
    }
    say(THIN_RULE);
    say(fmt::sprintf("  repaired %d chunks, removed %.1f s (%.1f min) of dead air", fixed, saved, saved / 60));
    say("  originals -> " + p.BACKUP.string());
    // Built from the old takes: the next run of the pipeline makes them again.
    for (const char* product :
         {kv::episode_files::FINAL_WAV, kv::episode_files::MASTER_WAV, kv::episode_files::FINAL_SRT}) {
        const fs::path f = p.OUTPUT / product;
        if (!kv::fs::exists(f)) continue;
        fs::remove(f);
        say(fmt::format("  deleted {} (will be rebuilt)", product));
    }
    say("");
    say("  NEXT: run_full_2x.sh  (re-joins, re-masters, rebuilds the video)");
    say(RULE);
    return 0;
}

int gapcloser_main(const std::vector<std::string>& args) {
    const Paths p = paths(toolkit::settings::program_dir());
    // Before anything else, a dry run included.
    const std::string ffmpeg = toolkit::settings::kv_setting(p.EP_DIR, "EPISODE_FFMPEG", "@@EPISODE_FFMPEG@@",
                                                             "ffmpeg", "ffmpeg", true, true);
    // Only this exact word counts; other arguments are ignored.
    const bool dry = std::find(args.begin(), args.end(), "--dry-run") != args.end();
    // A dry run only looks; a repair rewrites the takes: one changing program at a time.
    if (dry)
        toolkit::hold::refuse_links(p.EP_DIR, "gapcloser");
    else
        toolkit::hold::take(p.EP_DIR, "gapcloser", "gapcloser");
    return main_run(p, ffmpeg, dry);
}

}  // namespace gapcloser
