#pragma once
// Takes for the dead-air tools' tests: bursts of a 440 Hz tone of a known level and silences of exact sample
// counts, so every threshold and every gap's place is known by hand.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "common/wav.h"

namespace kv_test::tones {

// One stretch of a take: `samples` long, tone when `loud`, else digital silence.
struct Part {
    bool loud;
    std::size_t samples;
};
inline Part tone(double seconds, int rate = 22050) { return {true, static_cast<std::size_t>(std::lround(seconds * rate))}; }
inline Part hush(double seconds, int rate = 22050) { return {false, static_cast<std::size_t>(std::lround(seconds * rate))}; }

inline kv::wav::Audio take(const std::vector<Part>& parts, int rate = 22050, int channels = 1) {
    kv::wav::Audio a;
    a.rate = rate;
    a.channels = channels;
    std::size_t i = 0;
    for (const Part& p : parts)
        for (std::size_t k = 0; k < p.samples; ++k, ++i) {
            // Never near zero: a tone sample below the silence level would split nothing, but keep it clear.
            const double s = std::sin(2 * M_PI * 440.0 * static_cast<double>(i) / rate);
            const auto v = static_cast<std::int16_t>(p.loud ? (s >= 0 ? 4000 + 4000 * s : -4000 + 4000 * s) : 0);
            for (int c = 0; c < channels; ++c) a.samples.push_back(v);
        }
    return a;
}

inline void write(const std::filesystem::path& path, const kv::wav::Audio& a) {
    std::string why;
    if (!kv::wav::write(path, a, &why)) throw std::runtime_error(why);
}

// The takes one after another, as the recorder joins them.
inline kv::wav::Audio joined(const std::vector<kv::wav::Audio>& takes) {
    kv::wav::Audio all = takes.at(0);
    for (std::size_t i = 1; i < takes.size(); ++i)
        all.samples.insert(all.samples.end(), takes[i].samples.begin(), takes[i].samples.end());
    return all;
}

}  // namespace kv_test::tones
