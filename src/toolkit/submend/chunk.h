#pragma once
// One take held whole as the raw frames its file stores, its loudness profile, a frame-exact cut, and the
// measures of speech and quiet over the profile, with the placing of a cut's ends on silence.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace submend {

class Chunk {
  public:
    // Reads the take; throws std::runtime_error when it is not a readable integer-PCM WAV or its frame rate
    // is 0.
    explicit Chunk(const std::filesystem::path& path);

    int nch = 0;
    int sw = 0;  // bytes per sample
    std::uint32_t sr = 0;
    std::uint64_t nframes = 0;
    std::string raw;  // the frames as stored, interleaved; fewer bytes when the file ends early
    std::string path;
    double dur = 0.0;

    std::size_t frame_size() const { return static_cast<std::size_t>(nch) * static_cast<std::size_t>(sw); }
    // The first channel as signed 16-bit samples (meaningful for 16-bit takes only).
    std::vector<std::int16_t> mono16() const;
    // Frame length in samples and each frame's level in dBFS.
    struct Profile {
        std::size_t fl = 1;
        std::vector<double> levels;
    };
    Profile rms_profile() const;
    // Rewrites the file without the (start, end) spans, in seconds, in any order: through `path`.submend.tmp
    // and one rename. The seconds left. Throws when the file cannot be written.
    double write_cut(std::vector<std::pair<double, double>> cuts) const;
};

// Writes a plain integer-PCM WAV of the given frame bytes; throws std::system_error when it cannot.
void write_pcm(const std::filesystem::path& path, int nch, int sw, std::uint32_t sr, std::string_view frames);

using Levels = std::vector<double>;
using Span = std::pair<double, double>;

double speech_seconds(const Levels& prof, std::size_t fl, double sr);
std::vector<Span> quiet_runs(const Levels& prof, std::size_t fl, double sr, double lo, double hi);
bool has_speech(const Levels& prof, std::size_t fl, double sr, double lo, double hi);
double speech_in(const Levels& prof, std::size_t fl, double sr, double lo, double hi);
double longest_speech_run(const Levels& prof, std::size_t fl, double sr, double lo, double hi);

// Where a cut's end (`is_end`) or start may sit near the cue edge `t`: inside a quiet run, never growing past
// `neighbour` (the next cue's start, or the previous cue's end). None when there is no clean place.
std::optional<double> snap(const Levels& prof, std::size_t fl, double sr, double t, double dur, double neighbour,
                           bool is_end);

}  // namespace submend
