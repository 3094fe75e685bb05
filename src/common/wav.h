#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kv::wav {

// 16-bit PCM audio; samples interleaved by channel.
struct Audio {
    int rate = 0;
    int channels = 0;
    std::vector<std::int16_t> samples;
    std::size_t frames() const {
        return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0;
    }
    double duration() const { return rate > 0 ? static_cast<double>(frames()) / rate : 0.0; }
};

// What the header says, without the samples.
struct Info {
    int rate = 0;
    int channels = 0;
    std::uint64_t frames = 0;
    // The frames the data chunk's size declares (probe_header only; more than `frames` in a file cut short).
    std::uint64_t declared_frames = 0;
    double duration() const { return rate > 0 ? static_cast<double>(frames) / rate : 0.0; }
};

// Header of a 16-bit PCM WAV file (plain or extensible PCM; unknown chunks skipped). Nothing for any other
// format or a broken file (`why` says why).
std::optional<Info> probe(const std::filesystem::path& path, std::string* why = nullptr);
// The header of any PCM WAV file (every sample width and channel count; a rate of 0 is kept as 0), for a
// reader that only needs its length. Nothing for another format or a header that is cut short or broken.
std::optional<Info> probe_header(const std::filesystem::path& path, std::string* why = nullptr);
std::optional<Audio> read(const std::filesystem::path& path, std::string* why = nullptr);
// Any integer-PCM WAV (plain or extensible PCM, any sample width, channel count and rate) as the file
// stores it: the header's values and the frame bytes, unconverted. Unknown chunks are skipped.
struct Raw {
    int channels = 0;
    int sample_width = 0;      // bytes per sample: the header's bits rounded up to whole bytes
    std::uint32_t rate = 0;    // as written, 0 included: whoever divides by it checks it first
    std::uint64_t frames = 0;  // the frames the data chunk's size declares
    // The frame bytes, interleaved by channel: at most frames × frame_size(), fewer (and then maybe not
    // whole frames) when the file ends early.
    std::string data;
    std::size_t frame_size() const {
        return static_cast<std::size_t>(channels) * static_cast<std::size_t>(sample_width);
    }
};
// Nothing for a file that is not such a WAV, or one without channels or sample width (`why` says why).
std::optional<Raw> read_raw(const std::filesystem::path& path, std::string* why = nullptr);

// True when `whole` reads as 16-bit PCM audio and is as long as the `parts` it was joined from together
// (`seam_grace` seconds short per part allowed); parts that do not read count for nothing. A whole cut short
// or of zero length does not join them.
inline constexpr double SEAM_GRACE = 0.02;
bool joins(const std::filesystem::path& whole, const std::vector<std::filesystem::path>& parts,
           double seam_grace = SEAM_GRACE);

// Length in seconds, or -1.0 when the file is not readable 16-bit PCM.
double duration_seconds(const std::filesystem::path& path);

// Writes a plain 16-bit PCM WAV (one or two channels). False when it cannot (`why` says why).
bool write(const std::filesystem::path& path, const Audio& audio, std::string* why = nullptr);

}  // namespace kv::wav
