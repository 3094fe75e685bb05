/*
 * Works out when each chapter starts from the lengths of the recorded takes, then saves and passes
 * on the result. main_run drives it in a fixed order: the takes give a clock of chunk starts, the
 * finished narration gives a factor for it, and the plan becomes times and then lines before
 * anything is written, so a bad record leaves the former text file alone. Times are tied to plan
 * records by position, and in the kit documents that position picks the token.
 */
#include "toolkit/chaptermark/chapters.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "common/episode_files.h"
#include "common/fs.h"
#include "common/text.h"
#include "toolkit/chaptermark/kitfill.h"
#include "toolkit/common/wav_dur.h"

namespace chaptermark {
namespace fs = std::filesystem;
using kv::json::Json;

namespace {

constexpr const char* TEXT_FILE = "chapters_timestamps.txt";

void say(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// A chunk number read the way int() reads it: an integer, a real cut toward zero, the text of a whole
// number, true and false. Nothing for anything else; a number too large for the clock is kept as "past the
// end" (the largest value).
std::optional<std::int64_t> whole_number(const Json* v) {
    if (!v) return std::nullopt;
    if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
    if (v->is_number_unsigned()) {
        // Above 2^63 - 1 the cast would turn the value negative. Held at the maximum it matches no
        // take, and chapter_times gives it the end of the clock.
        const auto u = v->get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? std::numeric_limits<std::int64_t>::max()
                   : static_cast<std::int64_t>(u);
    }
    if (v->is_number_integer()) return v->get<std::int64_t>();
    if (v->is_number_float()) {
        const double d = std::trunc(v->get<double>());
        if (!std::isfinite(d)) return std::nullopt;
        // 2^63 is about 9.223e18, so a bound a little below it keeps out doubles whose cast to a
        // 64-bit integer would be undefined.
        if (d >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
        if (d <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(d);
    }
    if (v->is_string()) {
        const auto parsed = kv::text::parse_int(v->get<std::string>());
        if (parsed) return *parsed;
    }
    return std::nullopt;
}

// A title as "%s" writes it.
std::string title_text(const Json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_boolean()) return v.get<bool>() ? "True" : "False";
    if (v.is_null()) return "None";
    // Floats are taken before the general number test, which would catch them too and write them
    // with dump instead of float_str.
    if (v.is_number_float()) return kv::text::float_str(v.get<double>());
    if (v.is_number()) return v.dump();
    return kv::json::dumps(v, {.indent = std::nullopt, .ensure_ascii = false, .separators = {{",", ":"}}});
}

}  // namespace

Places places(const fs::path& ep_dir) {
    return {ep_dir, ep_dir / "output", ep_dir / "chapters.json"};
}

std::string take_name(int n) {
    return fmt::format("{:02d}.wav", n);
}

Clock chunk_clock(const fs::path& output) {
    Clock c;
    for (int n = 1; kv::fs::exists(output / take_name(n)); ++n) {
        // The start is noted before the take's own length is added: takes of 10.0 and 5.5 seconds
        // give starts 0.0 and 10.0 and leave t at 15.5.
        c.starts[n] = c.t;
        c.t += toolkit::wav_dur(output / take_name(n));
    }
    return c;
}

double scale_of(const fs::path& output, double t) {
    fs::path finished;
    if (kv::fs::exists(output / kv::episode_files::MASTER_WAV))
        finished = output / kv::episode_files::MASTER_WAV;
    else if (kv::fs::exists(output / kv::episode_files::FINAL_WAV))
        finished = output / kv::episode_files::FINAL_WAV;
    // The negated test also turns away a NaN, and it keeps a zero length out of the division
    // below.
    if (finished.empty() || !(t > 0)) return 1.0;
    try {
        // A narration of 110 s over takes of 100 s gives 1.1, so a chunk that starts at 50 s is
        // shown at 0:55.
        return toolkit::wav_dur(finished) / t;
    } catch (const std::exception&) {
        return 1.0;  // the plain chunk starts, silently
    }
}

std::string ts(double sec) {
    // Rounding comes before the split into parts, so a carry reaches the minutes and hours: 59.6
    // gives 1:00, not 0:60, and 3599.6 gives 1:00:00.
    const auto whole = static_cast<long long>(kv::text::round_half_even(sec));
    const long long h = whole / 3600, m = whole % 3600 / 60, s = whole % 60;
    if (h > 0) return fmt::sprintf("%d:%02d:%02d", h, m, s);
    return fmt::sprintf("%d:%02d", m, s);
}

std::vector<std::string> chapter_times(const Json& plan, const Clock& clock, double scale) {
    if (!plan.is_array()) throw std::runtime_error("chapters.json is not a list of chapter records");
    std::vector<std::string> times;
    for (std::size_t k = 0; k < plan.size(); ++k) {
        const Json& c = plan[k];
        if (!c.is_object())
            throw std::runtime_error(fmt::format("chapter {} of chapters.json is not a record", k + 1));
        // The first chapter's chunk is not looked at, so that record may lack one.
        if (k == 0) {
            times.push_back(ts(0.0));
            continue;
        }
        const auto chunk = whole_number(kv::json::member(&c, "chunk"));
        if (!chunk) {
            const Json* v = kv::json::member(&c, "chunk");
            throw std::runtime_error(fmt::format("chapter {} of chapters.json has no whole chunk number ({})",
                                                 k + 1, v ? kv::json::dumps(*v) : "none given"));
        }
        // A number that has no take gets the summed length: with takes 1 to 3 lasting 90 s and a
        // scale of 1.0, chunk 7 is shown at 1:30.
        const auto at = clock.starts.find(*chunk);
        times.push_back(ts((at == clock.starts.end() ? clock.t : at->second) * scale));
    }
    return times;
}

std::vector<std::string> chapter_lines(const Json& plan, const std::vector<std::string>& times) {
    std::vector<std::string> lines;
    for (std::size_t k = 0; k < times.size(); ++k) {
        const Json* title = kv::json::member(&plan[k], "title");
        if (!title) throw std::runtime_error(fmt::format("chapter {} of chapters.json has no title", k + 1));
        lines.push_back(times[k] + "  " + title_text(*title));
    }
    return lines;
}

int main_run(const Places& p) {
    if (!kv::fs::exists(p.CHAPTERS)) {
        say("Missing chapters.json next to this script.");
        return 1;
    }
    const auto plan = kv::json::try_load(p.CHAPTERS, {kv::json::Bom::refuse});
    if (!plan) throw std::runtime_error("chapters.json cannot be read as JSON: " + plan.error);
    const Clock clock = chunk_clock(p.OUTPUT);
    if (clock.starts.empty()) {
        say("No output/NN.wav found - generate the audio first.");
        return 1;
    }
    const double scale = scale_of(p.OUTPUT, clock.t);
    const std::vector<std::string> times = chapter_times(plan.value, clock, scale);
    const std::vector<std::string> lines = chapter_lines(plan.value, times);

    std::string text;
    for (const auto& l : lines) text += l + "\n";
    // An empty plan still writes a file, holding a single newline.
    if (lines.empty()) text = "\n";
    try {
        kv::fs::atomic_write(p.EP_DIR / TEXT_FILE, text);
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string(TEXT_FILE) + " cannot be written: " + e.what());
    }
    say("Chapters (also saved to chapters_timestamps.txt):");
    for (const auto& l : lines) say("   " + l);

    const int filled = fill_all(p.EP_DIR, times);
    say("");
    say(fmt::format("DONE. Updated {} kit .docx + chapters_timestamps.txt.", filled));
    // Only a first pass that filled nothing leads to a rebuild; the exit status is 0 either way.
    if (filled > 0) return 0;
    rebuild(p.EP_DIR, times);
    return 0;
}

}  // namespace chaptermark
