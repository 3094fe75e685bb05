/*
 * Hears takes again, either those newer than the master or a chosen range, and reports which still
 * differ from the script. run splits the script into chunks, pairs each with its numbered take,
 * picks the targets and hands their paths to whisper_batch, which returns the transcripts in a
 * Hearing keyed by path. judge_chunk turns each transcript into a Row, and the rows become the
 * console lines and the report. The subtitle files must outlive whisper_batch, because judge_chunk
 * gives them to the diagnosis.
 */
#include "toolkit/recheck/run.h"

#include <cstdio>
#include <optional>
#include <stdexcept>

#include <fmt/format.h>

#include "common/episode_files.h"
#include "common/fs.h"
#include "common/interrupt.h"
#include "common/owned.h"
#include "common/proc.h"
#include "common/text.h"
#include "toolkit/common/cleanup.h"
#include "toolkit/common/hold.h"
#include "toolkit/common/log.h"
#include "toolkit/common/takes.h"
#include "toolkit/common/transcriber.h"
#include "toolkit/recheck/comparisons.h"
#include "toolkit/submend/diagnosis.h"
#include "toolkit/submend/verdict.h"

namespace recheck {
namespace fs = std::filesystem;

namespace {

const std::string RULE(60, '=');

void say(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Turns a zero-based index into the number people see: 3 gives "004".
std::string num3(int i) { return fmt::format("{:03d}", i + 1); }

std::string numbers(const std::vector<int>& indexes) {
    std::vector<std::string> out;
    for (const int i : indexes) out.push_back(num3(i));
    return kv::text::join(", ", out);
}

// A status as a shell shows it: a signal s as 128 + s.
int shown_status(int code) { return code < 0 ? 128 - code : code; }

// Removes the marker on every way out of the batch.
struct MarkerGuard {
    fs::path path;
    ~MarkerGuard() {
        // The form that reports through an error code is needed: this destructor can run while an
        // exception unwinds, and a second exception would end the program.
        std::error_code ec;
        fs::remove(path, ec);
    }
};

// No value means the time could not be read, for a missing file as for any other failure. run then
// gives up if it is the master and passes over a take.
std::optional<fs::file_time_type> written(const fs::path& p) {
    std::error_code ec;
    const auto t = fs::last_write_time(p, ec);
    if (ec) return std::nullopt;
    return t;
}

// Throws when the bytes cannot be read, so an unreadable script is not taken for an empty one.
std::string read_script(const fs::path& p) {
    std::string why;
    const auto bytes = kv::fs::read_bytes(p, &why);
    if (!bytes) throw std::runtime_error("the script could not be read: " + why);
    return toolkit::takes::script_text(p, *bytes);
}

}  // namespace

fs::path srt_of(const Settings& s, const fs::path& wav) { return s.SRT_DIR / (wav.stem().string() + ".srt"); }

Hearing whisper_batch(const Settings& s, const fs::path& whisper_exe, const std::vector<fs::path>& wavs) {
    // The folder has to exist before the marker is touched in it and the transcriber writes there.
    fs::create_directories(s.SRT_DIR);
    const MarkerGuard marker{s.SRT_DIR / MARKER_NAME};
    const auto heard = [&](const fs::path& w) { return toolkit::fresh_since(srt_of(s, w), marker.path); };
    // One transcriber run over `takes`; its status.
    const auto hear = [&](const std::vector<fs::path>& takes) {
        std::vector<std::string> argv{whisper_exe.string()};
        for (const auto& w : takes) argv.push_back(w.string());
        argv.insert(argv.end(), {"--model", s.WHISPER_MODEL});
        argv.insert(argv.end(), s.WHISPER_ARGS.begin(), s.WHISPER_ARGS.end());
        argv.insert(argv.end(), {"--output_dir", s.SRT_DIR.string()});
        kv::proc::Options o;
        // The transcriber's own output is dropped; how it fared is read from its status and its
        // subtitle files.
        o.output = kv::proc::Output::Null;
        std::pair<kv::proc::Child, int> started;
        try {
            started = toolkit::start_transcriber(argv, o);
        } catch (const kv::proc::StartError& e) {
            throw toolkit::cleanup::Stop("the transcriber could not be started: " + std::string(e.what()),
                                         "recheck found " + whisper_exe.string() + " but could not run it.",
                                         "check that the file is the transcriber and may be run (chmod +x), or set "
                                         "EPISODE_WHISPER to the right program, then run this again.");
        }
        kv::proc::Child& child = started.first;
        // Registered as soon as it runs, so that the signal cleanup knows of it during the wait,
        // and taken off afterwards, when its pid may pass to another process.
        toolkit::cleanup::add_group(child.pid());
        const int code = child.wait();
        toolkit::cleanup::remove_group(child.pid());
        kv::owned::forget(started.second);
        return code;
    };
    Hearing out;
    // BATCH must be at least 1, or first would never move on. Seven takes with a BATCH of 3 go as
    // 3, 3 and 1.
    for (std::size_t first = 0; first < wavs.size(); first += s.BATCH) {
        const std::vector<fs::path> group(
            wavs.begin() + static_cast<std::ptrdiff_t>(first),
            wavs.begin() + static_cast<std::ptrdiff_t>(std::min(wavs.size(), first + s.BATCH)));
        // Each group renews the marker, which is why its transcripts are read before the next
        // group starts. The single-take runs below keep this marker: touching it again could make
        // takes the group run did hear look stale.
        toolkit::touch_marker(marker.path);
        int code = hear(group);
        // A run ended by a signal (negative status) is not tried again, nor is a group of one,
        // which would only repeat itself. code keeps the highest status, so the line below is
        // logged even when the second tries hear everything.
        if (code > 0 && group.size() > 1) {
            // A transcriber that gives up on one file gives up on the rest of its list: each take it did not
            // reach is heard alone, so one take it cannot read leaves only that take unheard.
            for (const auto& w : group)
                if (!heard(w)) code = std::max(code, hear({w}));
        }
        std::size_t unheard = 0;
        for (const auto& w : group) {
            const fs::path srt = srt_of(s, w);
            if (heard(w)) {
                out.text[w.string()] = parse_srt(srt);
            } else {
                // An unheard take still gets an entry; only the unheard set tells it from a take
                // whose subtitle file held no words.
                out.text[w.string()] = "";
                out.unheard.insert(w.string());
                ++unheard;
            }
        }
        if (code != 0 || unheard > 0)
            toolkit::log(fmt::format("the transcriber ended with status {}; {} take(s) were not heard",
                                     shown_status(code), unheard));
    }
    return out;
}

std::string three(double x) { return kv::text::float_str(kv::text::round_half_even(x, 3)); }

std::string row_line(const Row& r) {
    return r.status + "  chunk " + num3(r.index) + "  sim=" + three(r.score) + " len=" + three(r.lenr) + r.remark;
}

Row judge_chunk(const Settings& s, int index, const std::string& text, const fs::path& wav, const std::string& heard,
                bool was_heard) {
    const auto sim = similarity(text, heard);
    const auto [gib, gtext] = gibberish_insert(text, heard);
    const auto [dup, dtext] = dup_phrase(text, heard);
    // was_heard is tested by itself because empty text can still score well: under the older rules
    // an empty chunk gives 1.0 for both numbers. A score or ratio exactly at its limit passes.
    bool passed = sim.score >= s.SIM_THRESHOLD && sim.length_ratio >= s.MINLEN_RATIO && !gib && !dup && was_heard;
    std::string remark = was_heard ? "" : NOT_HEARD;
    if (gib) remark += "  GIBBERISH:'" + gtext + "'";
    if (dup) remark += "  DUPLICATE:'" + dtext + "'";
    // The diagnosis can only take a pass away: its PASS does not lift a chunk the comparisons
    // failed. It works on the subtitle file, so an unheard take skips it.
    if (s.submend && was_heard) {
        std::optional<submend::Diagnosis> d;
        try {
            d = submend::diagnose(text, srt_of(s, wav), wav);
        } catch (const kv::Interrupted&) {
            // Caught ahead of the general handler, so that Ctrl+C ends the run and is not taken
            // for a chunk that cannot be judged.
            throw;
        } catch (const std::exception&) {
            d.reset();  // a chunk the diagnosis cannot judge is judged by the comparisons alone
        }
        kv::check_interrupt();
        if (d && d->verdict != "PASS") {
            passed = false;
            remark += "  " + d->fault_str() + " -> " +
                      (d->verdict == "CUT" ? "a CUT would fix this" : "needs REGENERATION") + ": " +
                      kv::text::slice(d->why(), 0, static_cast<std::int64_t>(REMARK_WHY_CHARS));
        }
    }
    return Row{index, passed ? "PASS" : "REVIEW", sim.score, sim.length_ratio, heard, remark};
}

// Each return of 1 comes before the transcriber is started, so it leaves the earlier subtitle
// files and report as they were.
int run(const Settings& s) {
    say(RULE);
    say("  KORVANE - RECHECK (verify only)");
    say(RULE);
    if (!kv::fs::exists(s.SCRIPT_TXT)) {
        say("ERROR: script not found: " + s.SCRIPT_TXT.string());
        return 1;
    }
    const auto whisper = toolkit::find_whisper(s.WHISPER_XXL_PATH);
    if (!whisper) {
        say("ERROR: could not find faster-whisper-xxl, so nothing can be checked.");
        say("  why : it is not at " +
            (s.WHISPER_XXL_PATH.empty() ? std::string("(no path stamped or configured)") : s.WHISPER_XXL_PATH) +
            " and not on PATH.");
        say("  next: set transcribe.exe in config.json to your faster-whisper-xxl and run  episode build N");
        say("        so the path is stamped in, or set EPISODE_WHISPER to it.");
        return 1;
    }
    toolkit::log("Whisper: " + whisper->string());

    const std::vector<std::string> chunks = submend::split_chunks(read_script(s.SCRIPT_TXT));
    const int n = static_cast<int>(chunks.size());
    std::vector<fs::path> paths;
    // Chunk and take are tied by position alone: index 0 is 01.wav, index 11 is 12.wav and index
    // 99 is 100.wav. If the script were split differently, takes would be judged against the wrong
    // text.
    for (int i = 0; i < n; ++i) paths.push_back(s.OUTPUT_DIR / (fmt::format("{:02d}", i + 1) + ".wav"));

    std::vector<int> targets;
    std::string reason;
    // Any MODE but "range" is treated as auto. A range needs no master; auto cannot choose without
    // the master's time.
    if (s.MODE == "range") {
        if (!s.range_error.empty()) {
            say("ERROR: " + s.range_error);
            return 1;
        }
        // Both ends are one-based and included: 4-9 picks indexes 3 to 8. Chunks without a take
        // are passed over, and 9-4 picks nothing.
        const auto [lo, hi] = s.MANUAL_RANGE;
        for (int i = 0; i < n; ++i)
            if (i + 1 >= lo && i + 1 <= hi && kv::fs::exists(paths[i])) targets.push_back(i);
        reason = "manual range " + std::to_string(lo) + ".." + std::to_string(hi);
    } else {
        const auto master = written(s.MASTER);
        if (!master) {
            say(std::string(kv::episode_files::FINAL_WAV) +
                " not found. Set EPISODE_RECHECK_MODE=range and EPISODE_RECHECK_RANGE=FIRST-LAST, "
                "then re-run.");
            return 1;
        }
        for (int i = 0; i < n; ++i) {
            // A take without a readable time is skipped, and one written at exactly the master's
            // time does not count as newer.
            const auto t = written(paths[i]);
            if (t && *t > *master) targets.push_back(i);
        }
        reason = "auto: chunks newer than " + std::string(kv::episode_files::FINAL_WAV) +
                 " (regenerated after the master)";
    }
    if (targets.empty()) {
        say("  Nothing to recheck - no chunk is newer than the master. You're clean.");
        say(RULE);
        return 0;
    }
    toolkit::log("Rechecking " + std::to_string(targets.size()) + " chunk(s)  [" + reason + "]:");
    toolkit::log("   " + numbers(targets));

    std::vector<fs::path> wavs;
    for (const int i : targets) wavs.push_back(paths[i]);
    const Hearing hearing = whisper_batch(s, *whisper, wavs);

    std::vector<Row> rows;
    std::vector<int> review;
    for (const int i : targets) {
        // The same string whisper_batch used as its key, since both are made from the entry in
        // paths.
        const std::string key = paths[i].string();
        const auto it = hearing.text.find(key);
        const std::string heard = it == hearing.text.end() ? "" : it->second;
        rows.push_back(judge_chunk(s, i, chunks[i], paths[i], heard, !hearing.unheard.count(key)));
        if (rows.back().status != "PASS") review.push_back(i);
        // Logged as each chunk is judged, so the results are on the console even if the report
        // cannot be written.
        toolkit::log(row_line(rows.back()));
    }

    const fs::path report = s.OUTPUT_DIR / "recheck_report.txt";
    std::string body = "RECHECK - " + std::to_string(targets.size()) + " chunk(s)  (" + reason + ")\n";
    // review holds some of the targets, each at most once, so the unsigned subtraction cannot
    // wrap.
    body += "Passed: " + std::to_string(targets.size() - review.size()) +
            "   Needs review: " + std::to_string(review.size()) + "\n\n";
    for (const Row& r : rows) {
        body += row_line(r) + "\n";
        if (r.status == "PASS") continue;
        body += "    diff : " + word_diffs(chunks[r.index], r.heard) + "\n";
        body += "    src  : " + chunks[r.index] + "\n";
        body += "    heard: " + r.heard + "\n";
    }
    try {
        kv::fs::atomic_write(report, body);
    } catch (const std::exception& e) {
        throw toolkit::cleanup::Stop("the report could not be written: " + std::string(e.what()),
                                     "every chunk was judged (the rows above), but " + report.string() +
                                         " could not be replaced.",
                                     "make the output folder writable (or free some space), then run this again.");
    }

    say(RULE);
    if (!review.empty()) {
        toolkit::log(std::to_string(review.size()) + " chunk(s) need a redo: " + numbers(review));
        // The number is taken from the episode folder, the parent of output; without a positive
        // one the advice shows N.
        const int number = toolkit::hold::episode_number(s.OUTPUT_DIR.parent_path());
        toolkit::log("To fix ONLY those: " +
                     (number > 0 ? "episode verify " + std::to_string(number) : std::string("episode verify N")) +
                     " (or ./voicetake in this episode folder; either starts the speech engine itself)");
        toolkit::log("(resume-safe: it re-checks all, regenerates only the weak ones).");
    } else {
        toolkit::log("All " + std::to_string(targets.size()) + " rechecked chunks PASS. The regenerated audio is good.");
    }
    toolkit::log("Report -> " + report.string());
    toolkit::log("Proof  -> " + s.SRT_DIR.string() + "  (one .srt per chunk - open in any subtitle editor)");
    say(RULE);
    // A script can tell a recheck that found work to redo from one that found none, and from an error.
    return review.empty() ? 0 : NEEDS_REDO;
}

}  // namespace recheck
