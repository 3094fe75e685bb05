/*
 * Finds short sounds at both ends of a take and can write a copy with one of them cut out.
 * edge_sounds first measures the take's own speech level, which then sets both the floor that
 * splits the loudness profile into islands and the level at which breath_start calls a frame loud.
 * Bursts follow from the length and spacing of the islands, the breath from a pitch search in the
 * samples. Spans are in seconds from the start of the take.
 */
#include "toolkit/submend/edges.h"

#include <algorithm>
#include <cmath>

#include "toolkit/common/language.h"
#include "toolkit/linguist/linguist.h"
#include "toolkit/submend/settings.h"

namespace submend {
namespace {

// The breath search: about 8 kHz by block averages over the first 1.2 s, in 20 ms frames every 10 ms.
constexpr double REDUCED_RATE = 8000.0;
constexpr double WINDOW_S = 1.2;
constexpr double SAMPLE_SCALE = 32768.0;
constexpr double FRAME_S = 0.02;
constexpr double HOP_S = 0.01;
constexpr double PITCH_LO_HZ = 70.0;
constexpr double PITCH_HI_HZ = 615.0;
constexpr double LOUD_BELOW_DB = 24.0;  // a frame this far below the speech level still counts as loud
constexpr std::size_t MIN_FRAMES = 10;
constexpr int VOICED_IN_A_ROW = 3;
constexpr double BEFORE_VOICE_S = 0.015;
constexpr double TINY = 1e-12;
constexpr double VOICED_RATIO = 0.5;
constexpr int MIN_OVERLAP = 20;
constexpr double SPEECH_QUANTILE = 0.9;

double total(const std::vector<Span>& spans, std::size_t from, std::size_t to) {
    double t = 0.0;
    for (auto k = from; k < to; ++k) t += spans[k].second - spans[k].first;
    return t;
}

}  // namespace

std::vector<Span> _islands(const Levels& prof, std::size_t fl, double sr, double bridge,
                           std::optional<double> floor) {
    const double lo = floor ? *floor : settings().SIL_RMS_DB;
    const double f = static_cast<double>(fl);
    std::vector<Span> out;
    std::size_t k = 0;
    while (k < prof.size()) {
        if (prof[k] >= lo) {
            std::size_t j = k;
            while (j < prof.size() && prof[j] >= lo) ++j;
            // j is one past the last loud frame, so the span takes in that whole frame: with fl
            // 320 at 16000 Hz, frames 5 to 9 give 0.10 s to 0.20 s.
            const double a = static_cast<double>(k) * f / sr, b = static_cast<double>(j) * f / sr;
            if (!out.empty() && a - out.back().second < bridge)
                out.back().second = b;
            else
                out.emplace_back(a, b);
            k = j;
        } else {
            ++k;
        }
    }
    return out;
}

// The frame comes by value because its mean is subtracted in place; left in, a constant offset
// would match itself at every lag and pass for a pitch.
bool _voiced(std::vector<double> y, int lo, int hi) {
    const int n = static_cast<int>(y.size());
    if (n == 0) return false;
    double mean = 0.0;
    for (const double v : y) mean += v;
    mean /= n;
    double e = 0.0;
    for (double& v : y) {
        v -= mean;
        e += v * v;
    }
    if (e <= TINY) return false;
    double best = 0.0;
    // A lag sums n - lag products against the n squares in e, so long lags score lower: four equal
    // 40-sample periods in a 160-sample frame reach 0.75 at lag 40.
    for (int lag = lo; lag < std::min(hi, n - MIN_OVERLAP); ++lag) {
        double s = 0.0;
        for (int i = 0; i < n - lag; ++i)
            s += y[static_cast<std::size_t>(i)] * y[static_cast<std::size_t>(i + lag)];
        if (s > best) best = s;
    }
    return best / e > VOICED_RATIO;
}

std::optional<std::pair<double, double>> breath_start(const Chunk& ch, double speech_db) {
    const auto samples = ch.mono16();
    const double sr = static_cast<double>(ch.sr);
    // Blocks are whole samples, so r is only near 8 kHz: 16000 Hz gives k 2 and r 8000, 44100 Hz
    // gives k 6 and r 7350.
    const auto k = static_cast<std::int64_t>(std::max(1.0, std::nearbyint(sr / REDUCED_RATE)));
    const double r = sr / static_cast<double>(k);
    const auto end =
        std::min(static_cast<std::int64_t>(samples.size()), static_cast<std::int64_t>(WINDOW_S * sr));
    std::vector<double> x;
    for (std::int64_t i = 0; i < end - k; i += k) {
        double sum = 0.0;
        for (std::int64_t q = i; q < i + k; ++q) sum += samples[static_cast<std::size_t>(q)];
        x.push_back(sum / (static_cast<double>(k) * SAMPLE_SCALE));
    }
    const auto fn = static_cast<std::int64_t>(r * FRAME_S);
    const auto hop = static_cast<std::int64_t>(r * HOP_S);
    const int lo = static_cast<int>(r / PITCH_HI_HZ), hi = static_cast<int>(r / PITCH_LO_HZ);
    if (fn <= 0 || hop <= 0) return std::nullopt;  // a rate too low to hold a frame
    std::vector<std::vector<double>> frames;
    // The signed count matters: with fewer samples than one frame the bound is negative and no
    // frame is made.
    for (std::int64_t j = 0; j < static_cast<std::int64_t>(x.size()) - fn; j += hop)
        frames.emplace_back(x.begin() + j, x.begin() + j + fn);
    if (frames.size() < MIN_FRAMES) return std::nullopt;
    const double loud_at = speech_db - LOUD_BELOW_DB;
    std::vector<double> level;
    for (const auto& fr : frames) {
        double sq = 0.0;
        for (const double v : fr) sq += v * v;
        level.push_back(20.0 * std::log10(std::sqrt(sq / static_cast<double>(fn)) + TINY));
    }
    std::size_t start = 0;
    while (start < level.size() && !(level[start] > loud_at)) ++start;
    if (start == level.size()) return std::nullopt;
    std::optional<std::size_t> v;
    int count = 0;
    for (std::size_t j = start; j < frames.size() && !v; ++j) {
        // One quiet or unpitched frame restarts the count. When the third in a row is frame 12, v
        // is 10, the first of the three.
        count = level[j] > loud_at && _voiced(frames[j], lo, hi) ? count + 1 : 0;
        if (count == VOICED_IN_A_ROW) v = j - (VOICED_IN_A_ROW - 1);
    }
    if (!v) return std::nullopt;
    // The truncated hop sets the true frame distance: at r 7350 it is 73 samples, a little under
    // HOP_S.
    const double step = static_cast<double>(hop) / r;
    const double lead = static_cast<double>(*v - start) * step;
    const Settings& s = settings();
    if (!(s.BREATH_MIN <= lead && lead <= s.BREATH_MAX)) return std::nullopt;
    // With a step of 0.01 s, start 5 and v 25, the lead is 0.2 s and the result is 0.05 s and
    // 0.235 s.
    const double a = static_cast<double>(start) * step;
    return std::pair{a, std::max(a, static_cast<double>(*v) * step - BEFORE_VOICE_S)};
}

std::vector<EdgeSound> edge_sounds(const std::filesystem::path& wav_path, const std::string& script,
                                   const std::string& lang) {
    const Settings& s = settings();
    const Chunk ch(wav_path);
    if (ch.sw != 2) return {};
    const Chunk::Profile p = ch.rms_profile();
    if (p.levels.empty()) return {};
    const double sr = static_cast<double>(ch.sr);
    // Sorted as a copy, since _islands needs the levels in time order.
    Levels sorted = p.levels;
    std::sort(sorted.begin(), sorted.end());
    const double speech_db =
        sorted[static_cast<std::size_t>(static_cast<double>(sorted.size() - 1) * SPEECH_QUANTILE)];
    // The higher floor wins: with the default settings, speech at -15 dB gives -45, speech at -25
    // dB gives -50.
    const double floor = std::max(s.SIL_RMS_DB, speech_db - s.EDGE_QUIET_DB);
    const auto isl = _islands(p.levels, p.fl, sr, s.EDGE_SOUND_QUIET, floor);
    const auto proposable = [&](const Span& i) {
        const double len = i.second - i.first;
        return s.EDGE_SOUND_MIN <= len && len <= s.EDGE_SOUND_MAX;
    };

    std::vector<EdgeSound> out;
    if (isl.size() >= 2) {
        bool at_start = false;
        // The cut ends halfway through the quiet: an island from 0.10 to 0.40 s with the next at
        // 0.80 s gives 0.07 to 0.60 s at the default GUARD.
        if (proposable(isl[0]) && total(isl, 1, isl.size()) >= s.EDGE_REST_MIN) {
            out.push_back({std::max(0.0, isl[0].first - s.GUARD),
                           isl[0].second + (isl[1].first - isl[0].second) / 2.0, "at the start"});
            at_start = true;
        }
        const std::size_t n = isl.size();
        // With just two islands, a proposal at the start makes the other one the narration, so it
        // must not be proposed as well.
        if ((n > 2 || !at_start) && proposable(isl[n - 1]) && total(isl, 0, n - 1) >= s.EDGE_REST_MIN)
            out.push_back({isl[n - 2].second + (isl[n - 1].first - isl[n - 2].second) / 2.0,
                           std::min(ch.dur, isl[n - 1].second + s.GUARD), "at the end"});
    }
    // A voiceless first consonant is also loud without pitch and would be taken for a breath,
    // hence the question about the script's first sound.
    if (!script.empty() && !lang.empty() && toolkit::language().linguist &&
        linguist::first_sound_voiced(script, lang)) {
        if (const auto b = breath_start(ch, speech_db); b && ch.dur - b->second >= s.EDGE_REST_MIN)
            out.insert(out.begin(), {std::max(0.0, b->first - s.GUARD), b->second, "breath at the start"});
    }
    return out;
}

std::filesystem::path write_without(const std::filesystem::path& wav_path, std::pair<double, double> span,
                                    const std::filesystem::path& out_path) {
    // A bare file name has an empty parent, which create_directories must not be given.
    if (out_path.has_parent_path()) std::filesystem::create_directories(out_path.parent_path());
    std::filesystem::copy_file(wav_path, out_path, std::filesystem::copy_options::overwrite_existing);
    Chunk(out_path).write_cut({span});
    return out_path;
}

}  // namespace submend
