#include "toolkit/common/silence.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "common/wav.h"

namespace toolkit::silence {

Take read_take(const std::filesystem::path& path) {
    std::string why;
    const auto raw = kv::wav::read_raw(path, &why);
    const std::string name = path.filename().string();
    // The reader's reason names the file already, as a rule.
    if (!raw) throw std::runtime_error(why.find(name) != std::string::npos ? why : name + ": " + why);
    if (raw->sample_width != 2)
        throw std::runtime_error(name + " is " + std::to_string(raw->sample_width * 8) +
                                 "-bit; takes are read as 16-bit PCM only");
    if (raw->rate == 0) throw std::runtime_error(name + " has a sample rate of 0");
    Take t;
    t.rate = static_cast<int>(raw->rate);
    const std::size_t frame = raw->frame_size();
    const std::size_t frames = raw->data.size() / frame;
    t.samples.resize(frames);
    for (std::size_t f = 0; f < frames; ++f) std::memcpy(&t.samples[f], raw->data.data() + f * frame, 2);
    return t;
}

std::vector<std::pair<std::size_t, std::size_t>> silent_runs(const std::vector<std::int16_t>& samples) {
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    const std::size_t n = samples.size();
    std::size_t k = 0;
    while (k < n) {
        if (!quiet(samples[k])) {
            ++k;
            continue;
        }
        std::size_t j = k;
        while (j < n && quiet(samples[j])) ++j;
        runs.emplace_back(k, j);
        k = j;
    }
    return runs;
}

double longest_pause(const Take& take) {
    const double length = take.length();
    double longest = 0.0;
    for (const auto& [k, j] : silent_runs(take.samples)) {
        if (static_cast<double>(j) / take.rate < length - END_MARGIN)
            longest = std::max(longest, static_cast<double>(j - k) / take.rate);
    }
    return longest;
}

}  // namespace toolkit::silence
