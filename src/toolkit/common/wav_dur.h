#pragma once
// The length of a narration recording, as the toolkit programs that cut or place things on the narration
// measure it (the montage, the subtitle silencer, the chapter marks).

#include <filesystem>

namespace toolkit {

// Frames over rate of an integer-PCM WAV (plain or extensible). Throws std::runtime_error naming the file
// and the reason for a missing or unopenable file, one that is not RIFF/WAVE or not PCM, one without its
// "fmt " or "data" chunk, and a rate of 0.
double wav_dur(const std::filesystem::path& path);

}  // namespace toolkit
