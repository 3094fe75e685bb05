/*
 * Feeds takes to an external transcriber in groups and turns the subtitle files it leaves into one
 * transcript string per take. whisper_batch clears a group's old subtitles, touches a marker file,
 * runs the child process, and then counts a take as heard only if its subtitle file is fresher
 * than the marker. After a failed group run, takes still without subtitles may be run again one at
 * a time; parse_srt then reads what was heard. Folder, model, batch size and speech-rate limit
 * come from settings(), so those must be in place first, while polling and stall times come from
 * batch_times().
 */
#include "toolkit/voicetake/whisper.h"

#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "common/clock.h"
#include "common/owned.h"
#include "common/proc.h"
#include "common/re.h"
#include "common/text.h"
#include "toolkit/common/cleanup.h"
#include "toolkit/common/compare.h"
#include "toolkit/common/log.h"
#include "toolkit/common/transcriber.h"
#include "toolkit/voicetake/settings.h"

namespace voicetake {
namespace fs = std::filesystem;

namespace {

// The text read as UTF-8 with undecodable bytes dropped and every line end as "\n".
std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    std::string text = kv::text::drop_invalid_utf8(ss.str());
    // The pair goes first: replacing a lone "\r" before it would turn one CRLF into two newlines,
    // and parse_srt would then see a blank line after every line and tear cues apart.
    text = kv::text::replace(text, "\r\n", "\n");
    return kv::text::replace(text, "\r", "\n");
}

std::string names_of(const std::vector<fs::path>& wavs) {
    std::vector<std::string> names;
    for (const auto& w : wavs) names.push_back(w.filename().string());
    return kv::text::join(", ", names);
}

// Takes the convention used by hear, where a signal is its negative number: -9 reads "was killed
// by signal 9", 2 reads "exited with status 2".
std::string status_text(int code) {
    return code < 0 ? "was killed by signal " + std::to_string(-code) : "exited with status " + std::to_string(code);
}

}  // namespace

// A mutable, process-wide object. The wait loop reads it afresh on each pass, so a change also
// affects a run already under way.
BatchTimes& batch_times() {
    static BatchTimes t;
    return t;
}

// The name depends on the stem alone, so takes sharing an output folder need distinct stems:
// a/t1.wav and b/t1.wav both map to t1.srt.
fs::path _srt_of(const fs::path& wav, const fs::path& out_dir) {
    const fs::path dir = out_dir.empty() ? settings().SRT_DIR : out_dir;
    return dir / (wav.stem().string() + ".srt");
}

std::optional<fs::path> find_whisper() { return toolkit::find_whisper(settings().WHISPER_XXL_PATH); }

// Splits the file at blank lines, sorts each block's lines into time stamps and text, and joins
// the text of the cues it keeps with spaces. A missing file gives an empty string, the same as a
// file with no usable cue.
std::string parse_srt(const fs::path& path) {
    static const kv::re::Pattern BLOCKS{"\\n\\s*\\n"};
    static const kv::re::Pattern SRT_TS{"(\\d+):(\\d+):(\\d+)[,.](\\d+)\\s*-->\\s*(\\d+):(\\d+):(\\d+)[,.](\\d+)"};
    std::error_code ec;
    if (!fs::exists(path, ec)) return "";
    std::vector<std::string> kept;
    for (const auto& block : BLOCKS.split(kv::text::strip(read_text(path)))) {
        std::vector<std::string> stamp, text;
        for (const auto& line : kv::text::split(block, "\n")) {
            if (kv::text::strip(line).empty()) continue;
            if (line.find("-->") != std::string::npos) {
                stamp.push_back(line);
                continue;
            }
            const std::string s = kv::text::strip(line);
            // A line of digits alone is taken for the cue's number wherever it stands in the
            // block, so it does not reach the transcript.
            if (!kv::text::isdigit(s)) text.push_back(s);
        }
        const std::string t = kv::text::strip(kv::text::join(" ", text));
        if (t.empty()) continue;
        if (!stamp.empty()) {
            // The first stamp line decides. A block with no stamp, or one that does not match the
            // pattern, skips the rate test and keeps its text.
            if (const auto m = SRT_TS.match(kv::text::strip(stamp.front()))) {
                double g[9] = {};
                bool read = true;
                for (int i = 1; i <= 8 && read; ++i) {
                    const auto v = kv::text::parse_int(m->group(i));
                    read = v.value.has_value();
                    if (read) g[i] = static_cast<double>(*v);
                }
                // A time no number can hold: the cue is malformed, and dropped.
                if (!read) continue;
                // The array is indexed by the pattern's group numbers, leaving slot 0 unused. The
                // fraction is read as milliseconds: 00:01:02,500 gives 60 + 2 + 0.5 = 62.5
                // seconds.
                const double start = g[1] * 3600 + g[2] * 60 + g[3] + g[4] / 1000;
                const double end = g[5] * 3600 + g[6] * 60 + g[7] + g[8] / 1000;
                const double dur = end - start;
                const double nw = static_cast<double>(toolkit::compare::norm(t).size());
                // With a limit of 7.0, a two-second cue may count up to 14; 15 gives 7.5 and is
                // dropped. A zero count or a length of zero or less bypasses the test, which also
                // avoids dividing by zero.
                if (nw > 0 && dur > 0 && nw / dur > settings().MAX_CUE_WPS) continue;
            }
        }
        kept.push_back(t);
    }
    return kv::text::strip(kv::text::join(" ", kept));
}

std::map<std::string, std::string> whisper_batch(const fs::path& whisper_exe, const std::vector<fs::path>& wavs,
                                                 const fs::path& out_dir, bool quiet,
                                                 const std::function<void()>& between) {
    const Settings& s = settings();
    const fs::path dir = out_dir.empty() ? s.SRT_DIR : out_dir;
    fs::create_directories(dir);
    const fs::path marker = dir / MARKER_NAME;
    const std::size_t total = wavs.size();
    std::size_t checked = 0;
    std::map<std::string, std::string> result;
    // Solo reruns compare with the same marker as their group's run, so results from both count
    // alike.
    const auto heard = [&](const fs::path& w) { return toolkit::fresh_since(_srt_of(w, dir), marker); };
    // One transcriber run over `takes`, its progress counted from `base`; its status (a signal as its
    // negative).
    const auto hear = [&](const std::vector<fs::path>& takes, std::size_t base) {
        std::vector<std::string> argv{whisper_exe.string()};
        for (const auto& w : takes) argv.push_back(w.string());
        argv.insert(argv.end(), {"--model", s.WHISPER_MODEL});
        argv.insert(argv.end(), s.WHISPER_ARGS.begin(), s.WHISPER_ARGS.end());
        argv.insert(argv.end(), {"--output_dir", dir.string()});
        kv::proc::Options o;
        o.output = kv::proc::Output::Null;
        o.input = kv::proc::Input::Inherit;
        auto [child, record] = toolkit::start_transcriber(argv, o);
        // The child's group stays registered with cleanup while it runs; both the stall exit and
        // the normal exit below must unregister it and forget its record.
        toolkit::cleanup::add_group(child.pid());
        const auto fresh_count = [&] {
            std::size_t n = 0;
            for (const auto& w : takes) n += heard(w);
            return n;
        };
        // Minus one matches no real count, so the first pass always reports, even at zero takes
        // heard.
        long seen = -1;
        double last_news = kv::clock::monotonic();
        std::optional<int> code;
        for (;;) {
            // The exit is noted before the files are counted, so the last pass includes everything
            // the child wrote before ending.
            code = child.wait_for(kv::proc::after(batch_times().progress_every));
            const bool over = code.has_value();
            const std::size_t fresh = fresh_count();
            // Only a changed count of fresh files restarts the stall clock; a child that is merely
            // alive does not.
            if (static_cast<long>(fresh) != seen) last_news = kv::clock::monotonic();
            if ((static_cast<long>(fresh) != seen || over) && !quiet)
                toolkit::log(fmt::format("checked {} of {} chunk(s)", base + fresh, total));
            seen = static_cast<long>(fresh);
            if (over) break;
            if (kv::clock::monotonic() - last_news >= batch_times().stall_limit_s) {
                // The kill comes before unregistering, so the child is not dropped from cleanup
                // while still running.
                child.kill(true);
                toolkit::cleanup::remove_group(child.pid());
                kv::owned::forget(record);
                throw toolkit::cleanup::Stop(
                    fmt::format("the transcriber wrote no new subtitles for {} min, so it was stopped",
                                static_cast<long>(batch_times().stall_limit_s / 60)),
                    "it heard " + std::to_string(fresh) + " of the " + std::to_string(takes.size()) +
                        " takes of this group and then hung (" + whisper_exe.string() + ")",
                    "run the transcriber by hand on one take to see what holds it, fix that, then run this "
                    "again.");
            }
        }
        toolkit::cleanup::remove_group(child.pid());
        kv::owned::forget(record);
        return *code;
    };
    const auto stop_before = [&](int code, const std::vector<fs::path>& unheard) {
        return toolkit::cleanup::Stop(
            "the transcriber " + status_text(code) + " before it heard " + names_of(unheard),
            "no subtitles came back for those takes, so they cannot be checked (" + whisper_exe.string() +
                ")",
            "run the transcriber by hand on one of those takes to see its error, fix that, then run this "
            "again.");
    };
    // BATCH must be above zero or the loop would not advance. With 130 takes and a BATCH of 60 the
    // groups hold 60, 60 and 10.
    for (std::size_t first = 0; first < total; first += s.BATCH) {
        const std::vector<fs::path> group(
            wavs.begin() + static_cast<std::ptrdiff_t>(first),
            wavs.begin() + static_cast<std::ptrdiff_t>(std::min(total, first + s.BATCH)));
        // The callback runs before every group, the first included, and before old subtitles are
        // deleted, so if it throws, this group's files are untouched.
        if (between) between();
        std::vector<fs::path> present;
        for (const auto& w : group) {
            std::error_code ec;
            const fs::path srt = _srt_of(w, dir);
            fs::remove(srt, ec);
            if (fs::exists(srt, ec)) {
                // It stays older than this run's marker, so it is never read as this run's.
                toolkit::log("the old subtitles " + srt.string() + " could not be deleted - " +
                             w.filename().string() + " counts as not heard unless this run writes them anew");
            }
            // A WAV that is not there is still passed to the transcriber, but its lack of
            // subtitles is not treated as a failure; it ends with an empty transcript.
            if (fs::exists(w, ec)) present.push_back(w);
        }
        // Touched after the deletions and before the child starts, so the marker separates
        // leftovers from this group's output.
        toolkit::touch_marker(marker);
        const int code = hear(group, checked);
        std::vector<fs::path> unheard;
        for (const auto& w : present)
            if (!heard(w)) unheard.push_back(w);
        // Death by signal stops the program without solo retries, but only if a present take is
        // still unheard.
        if (code < 0 && !unheard.empty()) throw stop_before(code, unheard);
        if (code != 0 && !unheard.empty()) {
            // A transcriber that gives up on one file gives up on the rest of its list: each take it did not
            // reach is heard alone, so one take it cannot read costs only that take.
            std::vector<std::pair<fs::path, int>> refused;
            std::vector<fs::path> silent;
            if (group.size() > 1) {
                // Keeps the progress count continuous: with 60 already checked and 57 of this
                // group's 60 present takes heard, the first solo run counts from 117.
                std::size_t done = present.size() - unheard.size();
                for (const auto& w : unheard) {
                    const int alone = hear({w}, checked + done);
                    if (heard(w)) {
                        ++done;
                        continue;
                    }
                    if (alone < 0) throw stop_before(alone, {w});
                    if (alone != 0)
                        refused.emplace_back(w, alone);
                    else
                        silent.push_back(w);
                }
                // Not one take of the group could be heard: the transcriber itself is at fault.
                if (refused.size() == present.size() && present.size() > 1) throw stop_before(code, unheard);
            } else {
                // A group of one has already been run alone, so its status is used directly
                // instead of running it again.
                for (const auto& w : unheard) refused.emplace_back(w, code);
            }
            for (const auto& [w, status] : refused)
                toolkit::log("the transcriber " + status_text(status) + " on " + w.filename().string() +
                             " alone - it is judged on an empty transcript");
            if (!silent.empty())
                toolkit::log("the transcriber wrote no subtitles for " + names_of(silent) +
                             " - they are judged on an empty transcript");
        } else if (code != 0) {
            toolkit::log("the transcriber " + status_text(code) + " but wrote the subtitles of every take");
        } else if (!unheard.empty()) {
            toolkit::log("the transcriber wrote no subtitles for " + names_of(unheard) +
                         " - they are judged on an empty transcript");
        }
        checked += group.size();
        // Freshness is tested again before parsing, so an old file that could not be deleted
        // yields an empty string. A path listed twice shares one entry.
        for (const auto& w : group) result[w.string()] = heard(w) ? parse_srt(_srt_of(w, dir)) : "";
    }
    return result;
}

}  // namespace voicetake
