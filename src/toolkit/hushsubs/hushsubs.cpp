/*
 * Lists the silences of the narration as subtitle cues, as a text report and as a printed summary.
 * hushsubs_main picks the audio, lets ffmpeg's silence detector report on its error stream, and
 * gaps_of turns that text into start and length pairs. rows_of then adds the chunk each gap falls
 * in, using the start times chunk_index sums from the takes. The same rows feed all three outputs:
 * the cues keep the order of the gaps, while the report and the summary sort a copy by length.
 */
#include "toolkit/hushsubs/hushsubs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "common/episode_files.h"
#include "common/fs.h"
#include "common/proc.h"
#include "common/re.h"
#include "common/text.h"
#include "toolkit/common/cleanup.h"
#include "toolkit/common/ffmpeg.h"
#include "toolkit/common/settings.h"
#include "toolkit/common/wav_dur.h"

namespace hushsubs {

namespace {

// Each line goes out at once: the QA gate shows them as they come.
void say(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Only the cue times need the comma of the SRT format; the reports show 00:01:02,500 as
// 00:01:02.500.
std::string dotted(double st) {
    return kv::text::replace(ts(st), ",", ".");
}

// Longest first, equal lengths in time order.
std::vector<Row> worst_first(std::vector<Row> rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.d > b.d; });
    return rows;
}

// A row is counted as severe or as long, not both. The total also takes in the shorter rows, so
// the two counts need not add up to the number of rows.
struct Counts {
    int severe = 0, long_ = 0;
    double total = 0.0;
};
Counts count(const std::vector<Row>& rows) {
    Counts c;
    for (const Row& r : rows) {
        if (r.d >= SEVERE)
            ++c.severe;
        else if (r.d >= LONG)
            ++c.long_;
        c.total += r.d;
    }
    return c;
}

}  // namespace

Paths paths(const fs::path& ep_dir) {
    Paths p;
    p.EP_DIR = ep_dir;
    p.OUTPUT = ep_dir / "output";
    p.RAW = p.OUTPUT / kv::episode_files::FINAL_WAV;
    p.MASTER = p.OUTPUT / kv::episode_files::MASTER_WAV;
    p.SRT = p.OUTPUT / kv::episode_files::SILENCES_SRT;
    p.TXT = p.OUTPUT / kv::episode_files::SILENCES_TXT;
    return p;
}

Args read_args(const std::vector<std::string>& args) {
    Args a;
    for (const std::string& arg : args) {
        const std::string low = kv::text::lower(arg);
        if (low == "raw" || low == "--raw") {
            a.raw = true;
            continue;
        }
        // Infinities and not-a-number are not a gap: ignored like any other word.
        if (const auto v = kv::text::parse_float(arg); v && std::isfinite(*v.value)) a.thr = *v.value;
    }
    return a;
}

// The path returned may not exist, neither when raw is asked for nor when it is the fallback, so
// hushsubs_main checks it before use.
fs::path source_of(const Paths& p, bool raw) {
    if (raw) return p.RAW;
    return kv::fs::exists(p.MASTER) ? p.MASTER : p.RAW;
}

// Each start is the sum of the lengths before it: takes of 10.0 s and 5.5 s start at 0.0 and 10.0,
// with a total of 15.5. The walk ends at the first number without a file, so with 01, 02 and 04
// present only the first two are indexed.
ChunkIndex chunk_index(const fs::path& output) {
    ChunkIndex ix;
    for (int i = 1;; ++i) {
        const fs::path take = output / fmt::sprintf("%02d.wav", i);
        if (!kv::fs::exists(take)) break;
        ix.starts.emplace_back(i, ix.total);
        ix.total += toolkit::wav_dur(take);
    }
    return ix;
}

// Binary search for the last chunk that starts at or before t, so the starts must ascend, as
// chunk_index builds them. With starts 0.0, 10.0 and 15.5, a time of 12.0 gives chunk 2 and 2.0 s
// into it. A time beyond the end falls in the last chunk. The indices are signed because hi is -1
// for an empty list, which answers chunk 0.
std::pair<int, double> locate(const Starts& starts, double t) {
    long lo = 0, hi = static_cast<long>(starts.size()) - 1, best = -1;
    while (lo <= hi) {
        const long mid = (lo + hi) / 2;
        if (starts[static_cast<std::size_t>(mid)].second <= t) {
            best = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    if (best < 0) return {0, 0.0};
    const auto& b = starts[static_cast<std::size_t>(best)];
    return {b.first, t - b.second};
}

std::string ts(double sec) {
    if (sec < 0) sec = 0;
    long long whole = static_cast<long long>(sec);
    long long ms = static_cast<long long>(kv::text::round_half_even((sec - static_cast<double>(whole)) * 1000.0));
    // Rounding can fill up the second: 59.9996 splits into 59 and 1000 ms, which has to carry over
    // to 00:01:00,000 or the field would print four digits.
    if (ms == 1000) {
        ms = 0;
        ++whole;
    }
    return fmt::sprintf("%02d:%02d:%02d,%03d", whole / 3600, (whole % 3600) / 60, whole % 60, ms);
}

// Starts and durations are collected in two separate passes over the text and then paired by
// position, so the order of ffmpeg's lines matters. Starts of 3.2 and 40.0 with the single
// duration 1.1 give one gap at 3.2; the start without a partner is dropped.
std::vector<Gap> gaps_of(std::string_view stderr_bytes) {
    static const kv::re::Pattern START{R"(silence_start:\s*([0-9.]+))"};
    static const kv::re::Pattern LENGTH{R"(silence_duration:\s*([0-9.]+))"};
    const std::string text = kv::text::drop_invalid_utf8(stderr_bytes);
    auto numbers = [&](const kv::re::Pattern& pat) {
        std::vector<double> got;
        for (const auto& m : pat.finditer(text)) {
            const auto v = kv::text::parse_float(m.group(1));
            // The pattern also matches text such as 1.2.3. Skipping it would shift every later
            // pair by one, so the run stops instead.
            if (!v) throw std::runtime_error("ffmpeg's silence report holds " + m.group(0) + ", which is no number");
            got.push_back(*v.value);
        }
        return got;
    };
    const std::vector<double> starts = numbers(START), lengths = numbers(LENGTH);
    std::vector<Gap> gaps;
    for (std::size_t k = 0; k < std::min(starts.size(), lengths.size()); ++k) gaps.push_back({starts[k], lengths[k]});
    return gaps;
}

// Uses the same inclusive bounds as count; change both together, or the marks no longer agree with
// the totals printed above them.
std::string mark_of(double d) {
    return d >= SEVERE ? "###" : d >= LONG ? "##" : "#";
}

// The scale turns a time in the scanned file into a time along the joined takes, whose tempo may
// differ. Takes of 120 s against a file of 100 s give 1.2, so a gap at 50 s is looked up at 60 s.
// Only the lookup is scaled: the row keeps the file's own time, so its cue fits the audio, while
// the offset into the chunk is in take time.
std::vector<Row> rows_of(const std::vector<Gap>& gaps, const Starts& starts, double scale) {
    std::vector<Row> rows;
    for (const Gap& g : gaps) {
        const auto [ch, into] = locate(starts, g.start * scale);
        rows.push_back({g.start, g.length, ch, into, mark_of(g.length)});
    }
    return rows;
}

// The null output decodes the whole file without writing one. The log level is left alone because
// the detector reports at info level: the "error" level gapcloser uses would silence the lines
// gaps_of reads.
std::vector<std::string> detect_args(const std::string& ffmpeg, const fs::path& source, double thr) {
    return {ffmpeg, "-hide_banner", "-nostats", "-i", source.string(),
            "-af", fmt::sprintf("silencedetect=noise=%ddB:d=%.3f", NOISE_DB, thr), "-f", "null", "-"};
}

// A cue runs from the start of its gap to start plus length, so a gap at 12.5 s lasting 1.25 s
// ends at 00:00:13,750. The empty line after the text closes the cue.
std::string srt_text(const std::vector<Row>& rows) {
    std::string out;
    int n = 0;
    for (const Row& r : rows) {
        out += fmt::sprintf("%d\n%s --> %s\n", ++n, ts(r.st), ts(r.st + r.d));
        out += fmt::sprintf("%s  %.2fs GAP  |  chunk %03d  +%.1fs\n\n", r.mark, r.d, r.ch, r.into);
    }
    return out;
}

std::string txt_text(const std::string& source_name, double thr, const std::vector<Row>& rows) {
    const Counts c = count(rows);
    std::string out = "SILENCE MAP - " + source_name + "\n";
    out += fmt::sprintf("gaps >= %.2fs : %d      total dead air in them: %.1fs (%.1f min)\n", thr, rows.size(),
                        c.total, c.total / 60);
    out += fmt::sprintf("###  >= %.1fs : %d        ##  %.1f-%.1fs : %d\n\n", SEVERE, c.severe, LONG, SEVERE,
                        c.long_);
    out += "WORST FIRST - regenerate or trim the chunk named on the right\n";
    out += std::string(66, '-') + "\n";
    out += "AT             LENGTH   CHUNK\n";
    for (const Row& r : worst_first(rows))
        out += fmt::sprintf("%-12s %7.2fs   chunk %03d  +%.1fs   %s\n", dotted(r.st), r.d, r.ch, r.into, r.mark);
    return out;
}

std::string summary_text(const Paths& p, const std::string& source_name, double thr, const std::vector<Row>& rows) {
    const Counts c = count(rows);
    std::string out = "\n";
    out += fmt::sprintf("  gaps >= %.2fs : %d   (total %.1fs = %.1f min of dead air)\n", thr, rows.size(), c.total,
                        c.total / 60);
    out += fmt::sprintf("  ### severe (>=%.1fs): %d      ## long (%.1f-%.1fs): %d\n", SEVERE, c.severe, LONG, SEVERE,
                        c.long_);
    if (c.severe > 0) {
        out += "  worst:\n";
        std::size_t shown = 0;
        for (const Row& r : worst_first(rows)) {
            // The rows come longest first, so the first one below SEVERE ends the list.
            if (r.d < SEVERE || shown == WORST_SHOWN) break;
            out += fmt::sprintf("     %s  %6.2fs   chunk %03d  +%.1fs\n", dotted(r.st), r.d, r.ch, r.into);
            ++shown;
        }
    }
    out += "\n  SRT -> " + p.SRT.string() + "\n";
    out += "  TXT -> " + p.TXT.string() + "\n";
    out += "\n" + fmt::sprintf("  In a subtitle editor: open %s, then open the audio beside it -> %s\n",
                               p.SRT.filename().string(), source_name);
    out += "  Each cue sits exactly on its gap, so the waveform shows you the hole.\n";
    return out;
}

int hushsubs_main(const std::vector<std::string>& args) {
    const Paths p = paths(toolkit::settings::program_dir());
    const Args a = read_args(args);
    const fs::path src = source_of(p, a.raw);
    if (!kv::fs::exists(src)) {
        say("Missing " + src.string() + " - generate the audio first.");
        return 1;
    }
    const std::string ffmpeg = toolkit::settings::kv_setting(p.EP_DIR, "EPISODE_FFMPEG", "@@EPISODE_FFMPEG@@",
                                                             "ffmpeg", "ffmpeg", true, true);
    const std::string name = src.filename().string();
    say(fmt::sprintf("Scanning %s for gaps >= %.2fs ...", name, a.thr));
    kv::proc::Captured run;
    try {
        run = toolkit::ffmpeg::run(detect_args(ffmpeg, src, a.thr));
    } catch (const kv::proc::StartError& e) {
        throw toolkit::cleanup::Stop(
            "ffmpeg could not be started, so the silence map cannot be made.",
            ffmpeg + ": " + std::strerror(e.error_number()),
            "install ffmpeg, or point EPISODE_FFMPEG (or tools.ffmpeg in config.json) at it, then run "
            "hushsubs again.");
    }
    // The status is not looked at: a run that failed reports no silence, and the map is then empty.
    const std::vector<Gap> gaps = gaps_of(run.err);
    // There is no return here: both files are still written, so a map left by an earlier run does
    // not stand in for this one.
    if (gaps.empty()) say(fmt::sprintf("No gap >= %.2fs found. Nothing to trim.", a.thr));

    const ChunkIndex ix = chunk_index(p.OUTPUT);
    // Without takes the scale stays 1 and locate, given no starts, puts every gap in chunk 0.
    double scale = 1.0;
    if (ix.total > 0) {
        const double len = toolkit::wav_dur(src);
        // Stops before the division, which would otherwise give a scale that is no usable number.
        if (len <= 0) throw std::runtime_error(name + " has a length of 0 while the chunk takes hold audio");
        scale = ix.total / len;
    }
    const std::vector<Row> rows = rows_of(gaps, ix.starts, scale);
    // The subtitles are complete before the report is begun: a failed report leaves them.
    kv::fs::atomic_write(p.SRT, srt_text(rows));
    kv::fs::atomic_write(p.TXT, txt_text(name, a.thr, rows));
    const std::string summary = summary_text(p, name, a.thr, rows);
    std::fwrite(summary.data(), 1, summary.size(), stdout);
    std::fflush(stdout);
    return 0;
}

}  // namespace hushsubs
