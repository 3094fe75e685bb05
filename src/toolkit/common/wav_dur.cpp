#include "toolkit/common/wav_dur.h"

#include <stdexcept>
#include <string>

#include "common/wav.h"

namespace toolkit {

double wav_dur(const std::filesystem::path& p) {
    std::string why;
    const auto info = kv::wav::probe_header(p, &why);
    if (!info) throw std::runtime_error(why);
    if (info->rate <= 0) throw std::runtime_error(p.string() + ": sample rate 0");
    return static_cast<double>(info->declared_frames) / info->rate;
}

}  // namespace toolkit
