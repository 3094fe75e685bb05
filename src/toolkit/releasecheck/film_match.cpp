/*
 * Decodes the film with ffmpeg and holds it against its sources: the sound against the narration
 * master, second by second, and the picture against a sample of the cuts in the montage's shot
 * list. The sound half runs first, and both add their findings to the gate's fails. check_video
 * has to run before, because it sets film_sound and film_fps; at -1 or 0 the half that needs the
 * value is skipped. The helpers that judge samples, shots and frames work on plain data and start
 * no process.
 */
#include "toolkit/releasecheck/film_match.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "common/episode_files.h"
#include "common/fs.h"
#include "common/interrupt.h"
#include "common/proc.h"
#include "common/text.h"

namespace releasecheck {

namespace {

// A finite floor keeps level differences usable: two seconds of pure zeros both give -120 and
// differ by 0, where two infinities would give NaN.
constexpr double FLOOR_DB = -120.0;
// A shot that starts this close to where the one before it stopped in the same clip goes on with it.
constexpr double GOES_ON_S = 0.05;
// The frames read around a cut: three before it, the one at it, three after.
constexpr int BEFORE = 3, AROUND = 7;

// Level relative to 16-bit full scale: an rms of 32768 is 0 dB, 3276.8 is -20 dB.
double db_of(double rms) {
    return rms > 0 ? std::max(FLOOR_DB, 20.0 * std::log10(rms / 32768.0)) : FLOOR_DB;
}

// Minutes are not folded into hours: 3725 gives 62:05.
std::string clock_of(int second) {
    return fmt::sprintf("%d:%02d", second / 60, second % 60);
}

// The 10 ms levels of one second of samples, from `from`.
std::vector<double> levels(const std::vector<std::int16_t>& s, std::size_t from, int rate, double& whole) {
    // Samples in 10 ms, so 160 at a rate of 16000. The caller must leave 100 such frames after
    // `from`, since nothing here checks the end of the samples.
    const std::size_t frame = static_cast<std::size_t>(rate / 100);
    std::vector<double> out;
    double all = 0;
    for (std::size_t f = 0; f < 100; ++f) {
        double sum = 0;
        for (std::size_t k = from + f * frame; k < from + (f + 1) * frame; ++k) sum += double(s[k]) * s[k];
        all += sum;
        out.push_back(std::sqrt(sum / static_cast<double>(frame)));
    }
    // The rms of the whole second comes from the summed squares, not from averaging the 100
    // levels, which would give a lower figure for uneven sound.
    whole = std::sqrt(all / (100.0 * static_cast<double>(frame)));
    return out;
}

// Pearson correlation of two equally long series, from -1 to 1. Volume does not matter: {1, 2, 3}
// against {2, 4, 6} gives 1. A series without any variation has no shape to compare and gives 0.
double correlation(const std::vector<double>& a, const std::vector<double>& b) {
    const double n = static_cast<double>(a.size());
    double ma = 0, mb = 0;
    for (std::size_t k = 0; k < a.size(); ++k) ma += a[k], mb += b[k];
    ma /= n, mb /= n;
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t k = 0; k < a.size(); ++k) {
        ab += (a[k] - ma) * (b[k] - mb);
        aa += (a[k] - ma) * (a[k] - ma);
        bb += (b[k] - mb) * (b[k] - mb);
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

// How much of the picture changes from one small grey frame to the next.
double changed_share(const unsigned char* a, const unsigned char* b) {
    constexpr int N = CUT_WIDTH * CUT_HEIGHT;
    int changed = 0;
    // Each pixel counts as changed or not, however large its difference, so the result is a share
    // of the area from 0 to 1.
    for (int k = 0; k < N; ++k) changed += std::abs(int(a[k]) - int(b[k])) > PIXEL_STEP;
    return static_cast<double>(changed) / N;
}

// ffmpeg's last line of complaint, or how it ended.
std::string ffmpeg_said(const kv::proc::Captured& r) {
    std::string last;
    for (const std::string& line : kv::text::splitlines(kv::text::drop_invalid_utf8(r.err)))
        if (!kv::text::strip(line).empty()) last = kv::text::strip(line);
    return last.empty() ? fmt::sprintf("ffmpeg ended with %d", r.code) : "ffmpeg: " + last;
}

// One sound of a file as 16-bit samples at the comparison rate, one channel; nothing when ffmpeg cannot
// decode it (`why` says why). Throws kv::proc::StartError when ffmpeg cannot be started.
std::optional<std::vector<std::int16_t>> decoded_sound(const Gate& g, const fs::path& file,
                                                       const std::string& stream, std::string& why) {
    // The output is headerless little-endian samples on stdout, which the copy below takes over
    // byte for byte.
    const kv::proc::Captured r =
        kv::proc::capture({g.FFMPEG, "-v", "error", "-nostdin", "-i", file.string(), "-map", stream, "-vn",
                           "-ac", "1", "-ar", std::to_string(COMPARE_RATE), "-f", "s16le", "-"});
    if (r.code != 0) {
        why = ffmpeg_said(r);
        return std::nullopt;
    }
    // Halving rounds down, so an odd last byte is dropped: 5 bytes make 2 samples and 4 bytes are
    // copied.
    std::vector<std::int16_t> samples(r.out.size() / 2);
    std::memcpy(samples.data(), r.out.data(), samples.size() * 2);
    return samples;
}

void check_sound(Gate& g) {
    // A missing master is already a failure of check_files and is not reported again here.
    if (g.film_sound < 0 || !kv::fs::exists(g.MASTER)) return;
    std::string why;
    // film_sound counts among the sound streams only, as ffmpeg's "0:a:N" does, so the stream
    // compared is the one a player plays first.
    const auto film = decoded_sound(g, g.VIDEO, "0:a:" + std::to_string(g.film_sound), why);
    if (!film) {
        g.fails.push_back("film sound could not be decoded (" + why + ") -> re-run the render");
        return;
    }
    const auto master = decoded_sound(g, g.MASTER, "0:a:0", why);
    if (!master) {
        g.fails.push_back("film sound cannot be compared with the narration: " +
                          std::string(kv::episode_files::MASTER_WAV) + " could not be decoded (" + why +
                          ") -> re-run the render");
        return;
    }
    if (const auto part = sound_parts(*film, *master)) g.fails.push_back(*part);
}

void check_picture(Gate& g) {
    if (g.film_fps <= 0) return;
    const kv::json::ParseResult doc = kv::json::try_load(g.SHOT_LIST);
    const Json* shots = doc && doc.value.is_object() ? kv::json::member(&doc.value, "shots") : nullptr;
    // This has to be tested here: planned_cuts returns an empty list for a missing "shots", and an
    // empty list would pass below without a finding.
    if (!shots || !shots->is_array()) {
        g.fails.push_back("the montage's shot list (" + std::string(kv::episode_files::SHOT_LIST) +
                          ") cannot be read, so the picture "
                          "cannot be checked against it -> re-run the render");
        return;
    }
    const std::vector<Cut> cuts = spread_cuts(planned_cuts(doc.value));
    std::vector<Cut> still;
    for (const Cut& cut : cuts) {
        // The cut's frame number, and the first frame to read. At 30 fps a cut at 12.48 s is frame
        // 374 and reading starts at 371. Near the film's start there are fewer frames before the
        // cut: for frame 1, reading starts at 0.
        const long long at = std::llround(cut.at * g.film_fps);
        const long long first = std::max(0LL, at - BEFORE);
        // Frames read at 64x36 need no deblocking: a fifth less decoding where the decoder can skip it.
        std::vector<std::string> argv{g.FFMPEG, "-v", "error", "-nostdin", "-skip_loop_filter", "all"};
        // The seek aims half a frame before the wanted one, so rounded packet times cannot make
        // ffmpeg skip it: for frame 371 at 30 fps that is 370.5 / 30 = 12.35 s.
        if (first > 0)
            argv.insert(argv.end(),
                        {"-ss", fmt::sprintf("%.4f", (static_cast<double>(first) - 0.5) / g.film_fps)});
        // Passthrough keeps ffmpeg from doubling or dropping frames, so a position in the output
        // is a count of real frames. Grey raw video is one byte a pixel, the layout changes_at
        // divides by.
        argv.insert(argv.end(), {"-i", g.VIDEO.string(), "-map", "0:v:0", "-an", "-sn", "-frames:v",
                                 std::to_string(AROUND), "-vf",
                                 fmt::format("scale={}:{}:flags=area,format=gray", CUT_WIDTH, CUT_HEIGHT),
                                 "-fps_mode", "passthrough", "-f", "rawvideo", "-"});
        const kv::proc::Captured r = kv::proc::capture(argv);
        if (r.code != 0) {
            g.fails.push_back("film picture could not be decoded (" + ffmpeg_said(r) +
                              ") -> re-run the render");
            return;
        }
        // at - first is the cut's place within the frames read: 3 as a rule, less near the start
        // of the film.
        if (!changes_at(r.out, static_cast<int>(at - first))) still.push_back(cut);
    }
    // Only a majority fails the film: 5 still cuts of 10 pass, 6 fail. With no cuts the test is 0
    // > 0, so front() is never called on an empty list.
    if (still.size() * 2 > cuts.size())
        g.fails.push_back(
            fmt::sprintf("video picture does not change at %d of %d planned cuts looked at - the first at "
                         "%.2f s (shot %d): "
                         "not the montage (a held frame or another picture) -> re-run the render",
                         still.size(), cuts.size(), still.front().at, still.front().shot));
}

}  // namespace

// Returns the message for the first second that differs, or nothing. The rate must be at least
// 100, or a 10 ms frame would hold no samples.
std::optional<std::string> sound_parts(const std::vector<std::int16_t>& film,
                                       const std::vector<std::int16_t>& master, int rate) {
    const std::size_t second = static_cast<std::size_t>(rate);
    // Only whole seconds that both sounds have are compared: 10.7 s against 10.2 s gives 10. A
    // difference in length is not judged here; film_faults looks at where the sound ends.
    const std::size_t seconds = std::min(film.size(), master.size()) / second;
    for (std::size_t s = 0; s < seconds; ++s) {
        double whole_f = 0, whole_m = 0;
        const std::vector<double> lf = levels(film, s * second, rate, whole_f);
        const std::vector<double> lm = levels(master, s * second, rate, whole_m);
        const double df = db_of(whole_f), dm = db_of(whole_m);
        // Both must be quiet to skip the second. If only one is, the level test below still sees
        // it.
        if (df < SILENT_DB && dm < SILENT_DB) continue;
        const int at = static_cast<int>(s);
        if (std::fabs(df - dm) > LEVEL_TOLERANCE_DB)
            return fmt::sprintf(
                "film sound is not the narration: at second %d (%s) the film has %.1f dB, the "
                "master %.1f dB -> re-run the render",
                at, clock_of(at), df, dm);
        // Spread of the master's levels relative to their mean: half at 100 and half at 300 gives
        // 100 / 200 = 0.5. Below MOVING_MIN the loudness is too even for its shape to say
        // anything, so only the level test counts for that second.
        double mean = 0, var = 0;
        for (double v : lm) mean += v;
        mean /= static_cast<double>(lm.size());
        for (double v : lm) var += (v - mean) * (v - mean);
        const double cv = mean > 0 ? std::sqrt(var / static_cast<double>(lm.size())) / mean : 0.0;
        if (cv < MOVING_MIN) continue;
        const double match = correlation(lf, lm);
        if (match < SHAPE_MIN)
            return fmt::sprintf(
                "film sound is not the narration: at second %d (%s) its loudness does not "
                "follow the master's (match %.2f) -> re-run the render",
                at, clock_of(at), match);
    }
    return std::nullopt;
}

std::vector<Cut> planned_cuts(const Json& shot_list) {
    std::vector<Cut> cuts;
    const Json* shots = kv::json::member(&shot_list, "shots");
    if (!shots || !shots->is_array()) return cuts;
    const auto number = [](const Json& row, const char* key) -> std::optional<double> {
        const Json* v = kv::json::member(&row, key);
        if (!v || !v->is_number()) return std::nullopt;
        const double d = v->get<double>();
        return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
    };
    const Json* before = nullptr;
    double before_start = 0;
    // Counts every row, also those that are not objects, so the fallback shot number is the row's
    // place in the list from 1.
    int index = 0;
    for (const Json& row : *shots) {
        ++index;
        if (!row.is_object()) continue;
        const auto start = number(row, "start");
        const Json* prev = before;
        const double prev_start = before_start;
        // The row becomes the previous one before any of the skips below, so the next row is
        // always compared with its direct predecessor among the objects.
        before = &row;
        before_start = start.value_or(0);
        if (!prev || !start || *start <= 0) continue;
        const Json* clip = kv::json::member(&row, "clip");
        const Json* prev_clip = kv::json::member(prev, "clip");
        const auto offset = number(row, "offset"), prev_offset = number(*prev, "offset"),
                   prev_length = number(*prev, "length");
        // No cut is visible where the same clip simply runs on: after offset 4.0 and length 2.5,
        // an offset of 6.52 is 0.02 s off and is skipped, while 7.0 is a jump and counts. If any
        // of these fields is missing, the cut counts.
        if (clip && prev_clip && *clip == *prev_clip && offset && prev_offset && prev_length &&
            std::fabs(*offset - (*prev_offset + *prev_length)) < GOES_ON_S)
            continue;
        const Json* shot = kv::json::member(&row, "shot");
        // The last value is how long the shot before the cut ran: its own length or, without one,
        // the distance between the starts, so 4 for starts at 10 and 14.
        cuts.push_back({shot && shot->is_number_integer() ? shot->get<int>() : index, *start,
                        prev_length.value_or(*start - prev_start)});
    }
    return cuts;
}

std::vector<Cut> spread_cuts(const std::vector<Cut>& cuts, int most) {
    // A limit of 0 or less means no limit. Past this line there are more cuts than groups, so no
    // group is empty and min_element always has something to point to.
    if (static_cast<int>(cuts.size()) <= most || most <= 0) return cuts;
    std::vector<Cut> out;
    const std::size_t n = cuts.size(), m = static_cast<std::size_t>(most);
    // Splits the list into equal runs and takes from each the cut with the smallest `after`, the
    // earliest on a tie. Ten cuts and a limit of 4 give the runs 0-1, 2-4, 5-6 and 7-9, so the
    // choice spans the film and stays in order.
    for (std::size_t k = 0; k < m; ++k) {
        const auto from = cuts.begin() + static_cast<std::ptrdiff_t>(k * n / m),
                   to = cuts.begin() + static_cast<std::ptrdiff_t>((k + 1) * n / m);
        out.push_back(
            *std::min_element(from, to, [](const Cut& a, const Cut& b) { return a.after < b.after; }));
    }
    return out;
}

bool changes_at(const std::string& frames, int at) {
    constexpr std::size_t SIZE = CUT_WIDTH * CUT_HEIGHT;
    const int n = static_cast<int>(frames.size() / SIZE);
    const auto* px = reinterpret_cast<const unsigned char*>(frames.data());
    std::vector<double> steps;  // steps[j - 1]: from frame j - 1 to frame j
    for (int j = 1; j < n; ++j) steps.push_back(changed_share(px + (j - 1) * SIZE, px + j * SIZE));
    int peak = -1;
    // The strongest change may lie one frame either side of the planned one, which absorbs
    // rounding of the cut's time. With 7 frames and at = 3, the steps into frames 2, 3 and 4 are
    // looked at.
    for (int j = std::max(1, at - 1); j <= std::min(n - 1, at + 1); ++j)
        if (peak < 0 || steps[j - 1] > steps[peak - 1]) peak = j;
    // Too few frames to hold a step near the cut, as when the film ends before it, count as no
    // change.
    if (peak < 0) return false;
    std::vector<double> rest;
    for (int j = 1; j < n; ++j)
        if (j != peak) rest.push_back(steps[j - 1]);
    double baseline = 0;
    if (!rest.empty()) {
        // The median of the other steps is the ordinary motion around the cut; the peak is left
        // out so it cannot raise its own bar. Seven frames leave five steps, of which the third
        // smallest is taken, so one more flash or cut nearby hardly matters.
        std::nth_element(rest.begin(), rest.begin() + rest.size() / 2, rest.end());
        baseline = rest[rest.size() / 2];
    }
    // In a still scene the baseline is near 0 and CUT_SHARE decides; in a moving one the peak must
    // also stand out from the motion by CUT_RATIO.
    return steps[peak - 1] >= CUT_SHARE && steps[peak - 1] >= CUT_RATIO * baseline;
}

void check_film_match(Gate& g) {
    if (!kv::fs::exists(g.VIDEO)) return;
    try {
        check_sound(g);
        check_picture(g);
    } catch (const kv::proc::StartError& e) {
        // When ffmpeg cannot be started for the sound, the picture is not tried either, and the
        // gate gets one failure for both.
        g.fails.push_back(fmt::sprintf(
            "the film's content could not be checked (ffmpeg: %s) -> re-run the render", e.what()));
    }
}

}  // namespace releasecheck
