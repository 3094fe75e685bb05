#pragma once
// A whole episode's narration for the benchmarks: 220 chunks of about 98 words (21,500 in all) drawn from a
// 4,000-word vocabulary with narration's word frequencies, and the transcriber's subtitles of it, about 2,000
// cues in which 1 % of the words were not heard and 1 % were heard as other words.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace bench_narration {

struct Episode {
    std::string script;
    std::string srt;
};

inline std::string word(std::size_t k) {
    std::string w;
    for (std::size_t n = k + 1; n > 0; n /= 23) w.push_back(static_cast<char>('a' + n % 23));
    return w;
}

inline std::string stamp(double t) {
    const auto ms = static_cast<long>(std::lround(t * 1000));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld,%03ld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                  ms % 1000);
    return buf;
}

// The chunks are parted by blank lines.
inline Episode make_episode() {
    std::mt19937 rng(20240611);
    // Word frequencies as narration has them: a few words very often, most rarely.
    std::vector<double> weights;
    for (std::size_t k = 0; k < 4000; ++k) weights.push_back(1.0 / static_cast<double>(k + 1));
    std::discrete_distribution<std::size_t> pick(weights.begin(), weights.end());
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    std::uniform_int_distribution<int> cue_len(8, 13);

    Episode e;
    std::vector<std::string> heard;
    for (int chunk = 0; chunk < 220; ++chunk) {
        std::string text;
        for (int w = 0; w < 98; ++w) {
            std::string tok = word(pick(rng));
            if (w == 0) tok[0] = static_cast<char>(tok[0] - 'a' + 'A');
            if (w % 14 == 13) tok += ",";
            if (w == 97) tok += ".";
            text += (w ? " " : "") + tok;
            const double c = chance(rng);
            if (c < 0.01) continue;  // not heard
            heard.push_back(c < 0.02 ? word(pick(rng)) : tok);
        }
        e.script += (chunk ? "\n\n" : "") + text;
    }
    double t = 0.0;
    int n = 0;
    for (std::size_t at = 0; at < heard.size();) {
        const std::size_t len = std::min<std::size_t>(heard.size() - at, static_cast<std::size_t>(cue_len(rng)));
        std::string line;
        for (std::size_t k = 0; k < len; ++k) line += (k ? " " : "") + heard[at + k];
        const double d = 0.4 * static_cast<double>(len);
        e.srt += std::to_string(++n) + "\n" + stamp(t) + " --> " + stamp(t + d) + "\n" + line + "\n\n";
        t += d + 0.3;
        at += len;
    }
    return e;
}

}  // namespace bench_narration
