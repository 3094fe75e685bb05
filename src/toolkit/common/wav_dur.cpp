#include "toolkit/common/wav_dur.h"

#include <stdexcept>
#include <string>

#include "common/wav.h"

namespace toolkit {

double wav_dur(const std::filesystem::path& path) {
    std::string why;
    const auto info = kv::wav::probe_header(path, &why);
    if (!info) {
        if (why.empty()) why = "not a PCM WAV file";
        throw std::runtime_error(why.find(path.string()) == std::string::npos ? path.string() + ": " + why : why);
    }
    if (info->rate == 0) throw std::runtime_error(path.string() + ": a frame rate of 0");
    // The length the header declares: a take cut short still reads as long as it was meant to be.
    return static_cast<double>(info->declared_frames) / info->rate;
}

}  // namespace toolkit
