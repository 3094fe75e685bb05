#pragma once
// The narrator clip: any audio file the buyer chooses becomes a mono 16-bit WAV of at most fifteen seconds.
#include <string>

namespace kvbase::clips {

inline constexpr double KEEP_SECONDS = 15.0;
inline constexpr double TIMEOUT_SECONDS = 120.0;
inline constexpr size_t ERROR_TAIL_CHARS = 200;

// Runs `ffmpeg -y -loglevel error -i src -t <keep_seconds> -ac 1 -c:a pcm_s16le dst` (dst must end in
// ".wav"). Answers "" on success, else "ffmpeg could not be run: ..." (no start, or the time-out passed; the
// child is then stopped) or "ffmpeg could not read that file: ..." (the last 200 characters of its error
// output, or "no output"). Never throws for a failure of ffmpeg; `dst` is left as ffmpeg left it.
std::string convert_to_wav(const std::string& ffmpeg, const std::string& src, const std::string& dst,
                           double keep_seconds = KEEP_SECONDS, double timeout = TIMEOUT_SECONDS);
// The same with `keep_seconds` given as text ("12"); text that is not a number throws std::invalid_argument
// before ffmpeg is started.
std::string convert_to_wav(const std::string& ffmpeg, const std::string& src, const std::string& dst,
                           const std::string& keep_seconds, double timeout = TIMEOUT_SECONDS);

}  // namespace kvbase::clips
