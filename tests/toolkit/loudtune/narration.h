#pragma once
// A speech-like narration as the recorder writes it (22050 Hz, mono, 16-bit): espeak-ng speaks a passage,
// ffmpeg repeats it to the length wanted. Made once per folder and copied where a test needs it.
#include <filesystem>
#include <stdexcept>
#include <string>

#include "common/proc.h"

namespace loudtune_test {

inline void make_narration(const std::filesystem::path& wav, double seconds) {
    const std::filesystem::path spoken = wav.parent_path() / (wav.stem().string() + "_spoken.wav");
    const std::string passage =
        "The river runs down from the hills through the old forest, past the mill and the stone bridge, and "
        "out into the wide grey sea, where the gulls wait for the boats to come home in the evening light.";
    auto ran = kv::proc::run({"espeak-ng", "-w", spoken.string(), passage});
    if (ran.code != 0) throw std::runtime_error("espeak-ng failed: " + ran.output);
    ran = kv::proc::run({"ffmpeg", "-y", "-hide_banner", "-loglevel", "error", "-stream_loop", "-1", "-i",
                         spoken.string(), "-t", std::to_string(seconds), "-ar", "22050", "-ac", "1", "-c:a",
                         "pcm_s16le", wav.string()});
    std::filesystem::remove(spoken);
    if (ran.code != 0) throw std::runtime_error("ffmpeg failed: " + ran.output);
}

}  // namespace loudtune_test
