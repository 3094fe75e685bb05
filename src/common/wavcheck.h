#pragma once
// A WAV file's playing length and whether it is complete, judged from its header and its size on disk alone:
// ffmpeg may die while it writes (the sizes keep their placeholder) or leave a file cut short (the data chunk
// claims more than is there). Integer and floating-point samples, plain and extensible headers, RIFF and RF64
// containers. Only the heads and the "fmt " and "ds64" bodies are read; everything else is passed by seeking.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace kv::wavcheck {

// The data size a writer leaves until it knows the real one.
inline constexpr std::uint32_t PLACEHOLDER = 0xFFFFFFFF;
// The most that may follow the claimed end of the samples (a pad byte and later chunks) in a whole file.
inline constexpr std::uint64_t TRAILING_ALLOWANCE = 65536;
// A length matches when it is within this many seconds, or this share of the expected length if larger.
inline constexpr double LENGTH_TOLERANCE = 0.5;
inline constexpr double LENGTH_SHARE = 0.01;

struct WavLength {
    std::optional<double> seconds;  // none: not a readable WAV
    bool whole = false;
};

// Never throws for the file: a missing or unreadable one, or a header it cannot use, gives {none, false}.
WavLength _wav_seconds(const std::filesystem::path& path);
// A regular file that is a whole WAV and, when a length is expected, that long within the tolerance.
bool wav_is_whole(const std::filesystem::path& path, std::optional<double> expect_seconds);
// Removes the file; any failure is ignored.
void _drop(const std::filesystem::path& path) noexcept;

// The speed the narration's master plays at: its length follows from the narration's by it.
inline constexpr double MASTER_SPEED = 1.0;
// The length the master of `src` must have: the narration's at MASTER_SPEED; none when its header gives none
// or 0. The mastering and the render's check of a master both ask it.
std::optional<double> expected_length(const std::filesystem::path& src);

}  // namespace kv::wavcheck
