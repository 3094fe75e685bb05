#pragma once
// Small synthetic takes for the repair tests: 16-bit mono stretches of tone and of digital silence laid end
// to end, and subtitle files written from (start, end, text) cues.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "toolkit/submend/chunk.h"
#include "toolkit/submend/srt.h"

namespace submend_test {

// One stretch: `seconds` of a sine at `hz` with peak `amp` (0: digital silence), or of white noise.
struct Piece {
    double seconds;
    double amp = 0.0;
    double hz = 220.0;
    bool noise = false;
};
inline Piece tone(double s, double amp = 8000.0, double hz = 220.0) {
    return {s, amp, hz};
}
inline Piece quiet(double s) {
    return {s, 0.0};
}
inline Piece hiss(double s, double amp = 8000.0) {
    return {s, amp, 0.0, true};
}

inline std::string pcm16(const std::vector<Piece>& pieces, std::uint32_t sr) {
    std::string out;
    double t0 = 0.0;
    std::uint64_t at = 0;
    std::uint32_t seed = 12345;
    for (const auto& p : pieces) {
        t0 += p.seconds;
        const auto until = static_cast<std::uint64_t>(std::llround(t0 * sr));
        for (; at < until; ++at) {
            seed = seed * 1664525u + 1013904223u;
            const double v = p.noise ? p.amp * (static_cast<double>(seed >> 8) / 8388608.0 - 1.0)
                                     : p.amp * std::sin(2.0 * M_PI * p.hz * static_cast<double>(at) / sr);
            const auto s = static_cast<std::int16_t>(std::lround(v));
            out.push_back(static_cast<char>(static_cast<std::uint16_t>(s) & 0xFF));
            out.push_back(static_cast<char>(static_cast<std::uint16_t>(s) >> 8));
        }
    }
    return out;
}

inline std::filesystem::path write_take(const std::filesystem::path& p, const std::vector<Piece>& pieces,
                                        std::uint32_t sr = 16000) {
    submend::write_pcm(p, 1, 2, sr, pcm16(pieces, sr));
    return p;
}

// A take of 0.1 s at 16 kHz with a plain header of another sample format (1: integer PCM, 3: float).
inline void write_header_take(const std::filesystem::path& p, int bits, int format) {
    std::string h = "RIFF";
    const auto u32 = [&](std::uint32_t v) {
        for (int k = 0; k < 4; ++k) h.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
    };
    const auto u16 = [&](unsigned v) {
        h.push_back(static_cast<char>(v & 0xFF));
        h.push_back(static_cast<char>((v >> 8) & 0xFF));
    };
    const std::uint32_t bytes = 1600 * static_cast<std::uint32_t>(bits / 8);
    u32(36 + bytes);
    h += "WAVEfmt ";
    u32(16);
    u16(static_cast<unsigned>(format));
    u16(1);
    u32(16000);
    u32(16000 * static_cast<std::uint32_t>(bits / 8));
    u16(static_cast<unsigned>(bits / 8));
    u16(static_cast<unsigned>(bits));
    h += "data";
    u32(bytes);
    h += std::string(bytes, '\x10');
    std::ofstream(p, std::ios::binary) << h;
}

inline std::string srt_stamp(double t) {
    const long ms = std::lround(t * 1000);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld,%03ld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                  ms % 1000);
    return buf;
}

inline std::filesystem::path write_srt(const std::filesystem::path& p,
                                       const std::vector<submend::Cue>& cues) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    int k = 0;
    for (const auto& c : cues)
        out << ++k << "\n"
            << srt_stamp(c.start_s) << " --> " << srt_stamp(c.end_s) << "\n"
            << c.text << "\n\n";
    return p;
}

}  // namespace submend_test
