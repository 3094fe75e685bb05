/*
 * Runs the QA gate over one episode, with a single Gate carrying everything from step to step.
 * Start-up fills in paths, tools and grading values; the run then hands the Gate to each check,
 * which adds to the failures or the notes, and the verdict turns both lists into console text and
 * a file. Failures alone decide between PASS and FAIL. The order counts: the timeline must exist
 * before clips are cut from it, and the registry must be read before the footage check.
 */
#include "toolkit/releasecheck/gate.h"

#include <algorithm>
#include <iostream>
#include <system_error>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "common/episode_files.h"
#include "common/fs.h"
#include "common/interrupt.h"
#include "common/proc.h"
#include "common/re.h"
#include "common/text.h"
#include "toolkit/common/language.h"
#include "toolkit/common/settings.h"
#include "toolkit/common/wav_dur.h"
#include "toolkit/matchgrade/matchgrade.h"
#include "toolkit/releasecheck/coverage.h"
#include "toolkit/releasecheck/dwell.h"
#include "toolkit/releasecheck/film_checks.h"
#include "toolkit/releasecheck/film_match.h"
#include "toolkit/releasecheck/footage_check.h"

namespace releasecheck {

namespace {

// Round brackets make this 64 equals signs; braces would make a string of two characters.
const std::string SEPARATOR(64, '=');

std::ostream& console(const Gate& g) {
    return g.out ? *g.out : std::cout;
}

// A file read whole as UTF-8 with the bytes that do not decode dropped; nothing when it cannot be read.
std::optional<std::string> read_dropping(const fs::path& path) {
    // Nothing and an empty string stay distinct, so a caller can tell an unreadable file from an
    // empty one.
    const auto bytes = kv::fs::read_bytes(path);
    if (!bytes) return std::nullopt;
    return kv::text::drop_invalid_utf8(*bytes);
}

// The length test must come first, or the subtraction would wrap around for a shorter name.
bool ends_mp3(const std::string& name) {
    return name.size() >= 4 && kv::text::lower(name.substr(name.size() - 4)) == ".mp3";
}

}  // namespace

// Only joins names; nothing is opened or created, so the files need not exist yet.
Gate paths_for(const fs::path& ep_dir) {
    Gate g;
    g.EP_DIR = ep_dir;
    g.OUTPUT = ep_dir / "output";
    g.RAW = g.OUTPUT / kv::episode_files::FINAL_WAV;
    g.MASTER = g.OUTPUT / kv::episode_files::MASTER_WAV;
    g.VIDEO = g.OUTPUT / kv::episode_files::VIDEO;
    g.REPORT = g.OUTPUT / kv::episode_files::VERIFY_REPORT;
    g.SPOT = g.OUTPUT / "_spotcheck";
    g.FOOTAGE_REPORT = g.OUTPUT / kv::episode_files::FOOTAGE_REPORT;
    g.SHOT_LIST = g.OUTPUT / kv::episode_files::SHOT_LIST;
    g.VERDICT = g.OUTPUT / kv::episode_files::QA_VERDICT;
    g.REGISTRY = ep_dir / kv::episode_files::CLIPS_DIR / kv::episode_files::REGISTRY;
    return g;
}

Gate start(const fs::path& ep_dir) {
    Gate g = paths_for(ep_dir);
    g.stampvars = !toolkit::left_out("stampvars");
    g.FFMPEG =
        toolkit::settings::kv_setting(ep_dir, "EPISODE_FFMPEG", "@@EPISODE_FFMPEG@@", "ffmpeg", "ffmpeg");
    g.FFPROBE =
        toolkit::settings::kv_setting(ep_dir, "EPISODE_FFPROBE", "@@EPISODE_FFPROBE@@", "ffprobe", "ffprobe");
    g.matchgrade = !toolkit::left_out("matchgrade");
    // Without the grader the Gate keeps its own defaults: a floor of 90, not armed, and a note
    // above 10% unmeasured.
    if (g.matchgrade) {
        g.FIT_GATE = matchgrade::FIT_GATE;
        g.FIT_ARMED = matchgrade::FIT_ARMED;
        g.UNMEASURED_WARN = matchgrade::UNMEASURED_WARN;
    }
    g.fails.clear();
    g.warns.clear();
    return g;
}

// The catch is what makes noexcept hold: an exception that got past it would end the program.
double wav_dur(const fs::path& path) noexcept {
    try {
        return toolkit::wav_dur(path);
    } catch (...) {
        return 0.0;
    }
}

void chunk_timeline(Gate& g) {
    // Reset before the early return, so that a missing master leaves an empty timeline and not an
    // old one.
    g.nclips = 0;
    g.starts.clear();
    g.scale = 1.0;
    g.n = 0;
    if (!kv::fs::exists(g.MASTER)) return;
    double t = 0.0;
    int i = 1;
    // Counting stops at the first gap: with 01, 02 and 04 present, `n` is 2 and the fourth take is
    // ignored. Each start is the summed length of the takes before it.
    for (;; ++i) {
        const fs::path take = g.OUTPUT / fmt::format("{:02d}.wav", i);
        if (!kv::fs::exists(take)) break;
        g.starts[i] = t;
        t += wav_dur(take);
    }
    g.n = i - 1;
    g.mlen = wav_dur(g.MASTER);
    // Maps take time to master time. Takes of 100 s in all against a master of 95 s give 0.95, so
    // a chunk starting at 40 s is looked for at 38 s. With no measurable takes it stays 1, which
    // avoids dividing by zero.
    g.scale = t > 0 ? g.mlen / t : 1.0;
}

std::set<int> spread_picks(int n) {
    std::set<int> picks;
    if (n <= 0) return picks;
    // For 20 takes this picks 1, 4, 6, 9, 12, 15, 17 and 20; for 3 the set folds the repeats into
    // 1, 2, 3. The divisor 7.0 is SPREAD_PICKS less one and must change with it, or the last pick
    // would miss the last take.
    for (int k = 0; k < SPREAD_PICKS; ++k)
        picks.insert(1 + static_cast<int>(kv::text::round_half_even(k * (n - 1) / 7.0)));
    return picks;
}

void spot_clips(Gate& g) {
    if (!kv::fs::exists(g.MASTER)) return;
    g.picks.clear();
    if (kv::fs::exists(g.REPORT)) {
        static const kv::re::Pattern REVIEW_ROW{R"(REVIEW\s+chunk\s+(\d+))"};
        // An unreadable report here is as unguarded as in check 1.
        const auto text = read_dropping(g.REPORT);
        if (!text) throw std::runtime_error("cannot read " + g.REPORT.string());
        for (const auto& m : REVIEW_ROW.finditer(*text)) g.picks.insert(std::stoi(m.group(1)));
    }
    // Added to the chunks the report marks for review; the set drops doubles and keeps them in
    // order.
    for (int chunk : spread_picks(g.n)) g.picks.insert(chunk);

    std::error_code ec;
    // Old clips must go first, or the count at the end would include them.
    fs::remove_all(g.SPOT, ec);
    // A folder that could not be removed is used as it is; one that cannot be made is no check's to guard.
    fs::create_directories(g.SPOT);

    for (int chunk : g.picks) {
        const auto at = g.starts.find(chunk);
        const double start = std::max(0.0, (at == g.starts.end() ? 0.0 : at->second) * g.scale);
        kv::proc::Options o;
        o.output = kv::proc::Output::Null;
        try {
            // The seek and the length stand before the input, so ffmpeg applies them to reading
            // the master. The exit status is not looked at; the count below goes by the files
            // found.
            kv::proc::run({g.FFMPEG, "-y", "-ss", fmt::sprintf("%.2f", start), "-t",
                           std::to_string(CLIP_SECONDS), "-i", g.MASTER.string(), "-c:a", "libmp3lame",
                           "-q:a", "5", (g.SPOT / fmt::format("chunk_{:03d}.mp3", chunk)).string()},
                          o);
        } catch (const kv::proc::StartError& e) {
            // If ffmpeg cannot be started for one clip it is not tried for the rest, so there is
            // one note and not one per chunk.
            g.warns.push_back(fmt::sprintf("the spot-listen clips could not be cut (ffmpeg: %s)", e.what()));
            break;
        }
    }
    g.nclips = static_cast<int>(
        std::count_if(fs::directory_iterator(g.SPOT, ec), fs::directory_iterator(),
                      [](const fs::directory_entry& e) { return ends_mp3(e.path().filename().string()); }));
}

// The fit version shows whenever its key is present, even as 0, while an empty judge or question
// shows "-". An empty header gives "fit -  judge -  question -  tiles off".
std::string versions_line(const Json& header, bool armed) {
    const Json h = header.is_object() ? header : Json::object();
    const Json* fit = kv::json::member(&h, "fit_version");
    const Json* judge = kv::json::member(&h, "judge");
    const Json* question = kv::json::member(&h, "question");
    const Json* tiles = kv::json::member(&h, "tiles");
    return fmt::sprintf("versions: fit %s  judge %s  question %s  tiles %s  gate %s",
                        fit ? matchgrade::plain_text(*fit) : "-",
                        kv::json::truthy(judge) ? matchgrade::plain_text(*judge) : "-",
                        kv::json::truthy(question) ? matchgrade::plain_text(*question) : "-",
                        kv::json::truthy(tiles) ? "on" : "off", armed ? "armed" : "review");
}

void verdict(Gate& g) {
    std::ostream& out = console(g);
    g.verdict_lines.clear();
    out << SEPARATOR << "\n";
    if (!g.fails.empty()) {
        out << "  QA GATE:  *** FAIL - DO NOT UPLOAD ***\n";
        for (const auto& f : g.fails) {
            out << "     X  " << f << "\n";
            g.verdict_lines.push_back("X  " + f);
        }
    } else {
        // Built only when no check failed, since its fixed words claim what the checks would have
        // refused.
        g.ok_line = fmt::sprintf("OK verify (Needs review 0) | %s | master fresh | video fresh | %s",
                                 g.fit_word, g.vinfo);
        out << "  QA GATE:  PASS - ready to upload\n";
        out << "     " << g.ok_line << "\n";
        g.verdict_lines.push_back(g.ok_line);
    }
    if (!g.warns.empty()) {
        out << "  notes:\n";
        for (const auto& w : g.warns) {
            out << "     ! " << w << "\n";
            g.verdict_lines.push_back("!  " + w);
        }
    }
    if (g.nclips != 0)
        out << fmt::sprintf("  Spot-listen on your PHONE: output/_spotcheck/ (%d clips, 8s each)\n",
                            g.nclips);
    out << SEPARATOR << "\n";
    out.flush();

    // The console block is already flushed here, so an error while writing adds a line to it and
    // leaves the exit status alone.
    try {
        g.versions = versions_line(g._header, g.FIT_ARMED);
        kv::fs::ensure_dir(g.OUTPUT);
        // PASS or FAIL has to stay the first line, and the film's mark, when there is one, the
        // last.
        std::string text = g.fails.empty() ? "PASS\n" : "FAIL\n";
        for (const auto& line : g.verdict_lines) text += line + "\n";
        text += g.versions + "\n";
        if (g.film_mark) text += kvbase::film_mark::mark_line(g.VIDEO.filename().string(), *g.film_mark) + "\n";
        kv::fs::atomic_write(g.VERDICT, text);
    } catch (const std::exception& e) {
        out << fmt::sprintf("  (the verdict could not be written to %s: %s)\n", g.VERDICT.string(), e.what());
        out.flush();
    }
}

void clip_checks(Gate& g) {
    // The clip folders, the narration's dwell and the coverage (checks 5 to 7) run here as one block: an
    // error in it is one note, and check 8 runs all the same.
    try {
        // Loaded once for all three checks. An error skips the rest of the block, but lines
        // already added stay.
        Clips c = load_clips(g);
        check_folders(g, c);
        check_dwell(g, c);
        check_coverage(g, c);
    } catch (const kv::Interrupted&) {
        // Caught ahead of the general handler, so that an interruption leaves the run and does not
        // end up as a note.
        throw;
    } catch (const std::exception& e) {
        g.warns.push_back(fmt::sprintf("coverage/repetition check could not run: %s", e.what()));
    }
}

int run(Gate& g) {
    check_review(g);
    check_dead_air(g);
    check_files(g);
    check_video(g);
    check_film_match(g);
    chunk_timeline(g);
    g._REG = read_registry_rows(g.REGISTRY);
    clip_checks(g);
    check_footage(g);
    spot_clips(g);
    // The verdict speaks for the film that was read, and for no other put in its place meanwhile.
    if (!g.film_identity.empty() && file_identity(g.VIDEO) != g.film_identity)
        g.fails.push_back(std::string(kv::episode_files::VIDEO) +
                          " changed while the QA gate read it -> re-run the render");
    // Comes after the last possible failure, so the file's first line and the exit status rest on
    // the same list.
    verdict(g);
    return g.fails.empty() ? 0 : 1;
}

}  // namespace releasecheck
