#pragma once
// The one scan for silent runs inside a narration take, shared by every tool that judges or repairs dead air:
// the same level and the same walk over the first channel, so a pause the QA gate names is the pause the
// repair tool finds.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace toolkit::silence {

// 50 dB under 16-bit full scale, truncated: 32767 x 10^(-50/20) = 103.6.
inline const int SILENCE_LEVEL = static_cast<int>(32767.0 * std::pow(10.0, -50.0 / 20.0));
// The stretch at a take's end that is its pad, not a pause.
inline constexpr double END_MARGIN = 0.05;

// A sample is quiet when its magnitude is under the level (the magnitude of -32768 is 32768).
inline bool quiet(std::int16_t sample) {
    return std::abs(static_cast<int>(sample)) < SILENCE_LEVEL;
}

// A take whose samples are not 16 bits wide; `bits` is what its header says.
struct WidthError : std::runtime_error {
    WidthError(const std::string& what, int b) : std::runtime_error(what), bits(b) {}
    int bits;
};

// The first channel of a 16-bit take.
struct Take {
    int rate = 0;
    std::vector<std::int16_t> samples;
    double length() const { return rate > 0 ? static_cast<double>(samples.size()) / rate : 0.0; }
};

// The take's first channel. Throws std::runtime_error naming the file for one that is not integer PCM or
// has a rate of 0, and WidthError for one that is not 16-bit.
Take read_take(const std::filesystem::path& path);

// Every silent run of the samples as (first index, one past the last), in order.
std::vector<std::pair<std::size_t, std::size_t>> silent_runs(const std::vector<std::int16_t>& samples);

// A pause inside a take, in seconds: its first sample's time and its length.
struct Hole {
    double start = 0.0;
    double length = 0.0;
};

// The silent runs of at least `minlen` seconds that end more than END_MARGIN before the take's end (the pad
// every take ends with is no pause), in time order.
std::vector<Hole> holes(const Take& take, double minlen);

// The chunk takes of an output folder: every entry named ASCII digits and ".wav", in ascending byte order of
// the full path (10 before 100 before 11). A missing folder holds none.
std::vector<std::filesystem::path> chunk_takes(const std::filesystem::path& output);

// The longest run, in seconds, that ends more than END_MARGIN before the take's end; 0.0 when none does.
double longest_pause(const Take& take);

}  // namespace toolkit::silence
