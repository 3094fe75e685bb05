#pragma once
// The toolkit's one header-only WAV length: frames over rate of an integer-PCM WAV (plain or extensible), as
// its data chunk declares them, so a file cut short still reports its declared length. No sample is read.

#include <filesystem>

namespace toolkit {

// Throws std::runtime_error naming the file and the reason: missing or unreadable, not RIFF/WAVE, not
// integer PCM, no format or data chunk, or a sample rate of 0.
double wav_dur(const std::filesystem::path& p);

}  // namespace toolkit
