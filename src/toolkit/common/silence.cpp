/*
 * Reads the first channel of a 16-bit take and measures the stretches of near silence in it.
 * read_take turns a file into samples and a rate, silent_runs finds runs as index pairs, and holes
 * converts these to seconds and drops those reaching into the end margin. longest_pause reduces
 * the holes to one number, while chunk_takes separately lists the files of a folder. No state is
 * kept between calls.
 */
#include "toolkit/common/silence.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "common/wav.h"

namespace toolkit::silence {

Take read_take(const std::filesystem::path& path) {
    std::string why;
    const auto raw = kv::wav::read_raw(path, &why);
    const std::string name = path.filename().string();
    // The reader's reason names the file already, as a rule.
    if (!raw) throw std::runtime_error(why.find(name) != std::string::npos ? why : name + ": " + why);
    if (raw->sample_width != 2)
        throw WidthError(name + " is " + std::to_string(raw->sample_width * 8) +
                             "-bit; takes are read as 16-bit PCM only",
                         raw->sample_width * 8);
    if (raw->rate == 0) throw std::runtime_error(name + " has a sample rate of 0");
    Take t;
    t.rate = static_cast<int>(raw->rate);
    const std::size_t frame = raw->frame_size();
    // Whole division drops an incomplete last frame: 10 bytes of 4-byte stereo frames give 2
    // samples.
    const std::size_t frames = raw->data.size() / frame;
    t.samples.resize(frames);
    // Copies the first two bytes of each frame, which is the first channel; this relies on the
    // width check above. memcpy needs no alignment of the source.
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
        // j ends one past the run, and the walk resumes there. Samples 0, 0, 500, 0 give (0, 2)
        // and (3, 4).
        std::size_t j = k;
        while (j < n && quiet(samples[j])) ++j;
        runs.emplace_back(k, j);
        k = j;
    }
    return runs;
}

std::vector<Hole> holes(const Take& take, double minlen) {
    std::vector<Hole> found;
    if (take.rate <= 0) return found;
    const double length = take.length();
    const double sr = take.rate;
    for (const auto& [k, j] : silent_runs(take.samples)) {
        // At 1000 samples a second, a 2000-sample take with a run (500, 1500) gives start 0.5 and
        // length 1.0, kept because 1.5 is under 1.95. A run (1500, 2000) ends at 2.0 and is
        // dropped.
        const double len = static_cast<double>(j - k) / sr;
        if (len >= minlen && static_cast<double>(j) / sr < length - END_MARGIN)
            found.push_back({static_cast<double>(k) / sr, len});
    }
    return found;
}

std::vector<std::filesystem::path> chunk_takes(const std::filesystem::path& output) {
    std::vector<std::filesystem::path> takes;
    std::error_code ec;
    std::filesystem::directory_iterator it(output, ec);
    if (ec) return takes;
    for (const auto& e : it) {
        const std::string name = e.path().filename().string();
        // The size test refuses a file named just ".wav", which would otherwise pass since all_of
        // is true for an empty range.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".wav") == 0 &&
            std::all_of(name.begin(), name.end() - 4, [](char c) { return c >= '0' && c <= '9'; }))
            takes.push_back(e.path());
    }
    // Directory order is unspecified, so sorting makes the result repeatable.
    std::sort(takes.begin(), takes.end(), [](const std::filesystem::path& a, const std::filesystem::path& b) {
        return a.native() < b.native();
    });
    return takes;
}

double longest_pause(const Take& take) {
    // A minimum of 0.0 lets runs of one sample count too.
    double longest = 0.0;
    for (const Hole& h : holes(take, 0.0)) longest = std::max(longest, h.length);
    return longest;
}

}  // namespace toolkit::silence
