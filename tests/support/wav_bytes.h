#pragma once
// WAV files byte by byte, for tests that need headers no writer of ours makes (other sample widths, odd
// chunks, broken sizes).
#include <string>

namespace kv_test::wav_bytes {

inline void put16(std::string& s, unsigned v) {
    s.push_back(static_cast<char>(v & 0xff));
    s.push_back(static_cast<char>((v >> 8) & 0xff));
}
inline void put32(std::string& s, unsigned long v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
// One RIFF chunk, padded to an even length.
inline std::string chunk(const std::string& id, const std::string& body) {
    std::string s = id;
    put32(s, body.size());
    s += body;
    if (body.size() % 2) s.push_back('\0');
    return s;
}
inline std::string fmt_body(unsigned format, unsigned channels, unsigned rate, unsigned bits) {
    std::string s;
    put16(s, format);
    put16(s, channels);
    put32(s, rate);
    put32(s, rate * channels * bits / 8);
    put16(s, channels * bits / 8);
    put16(s, bits);
    return s;
}
inline std::string riff(const std::string& chunks) {
    std::string s = "RIFF";
    put32(s, 4 + chunks.size());
    return s + "WAVE" + chunks;
}
// A plain PCM file of `bits` samples holding `data`.
inline std::string pcm_file(unsigned channels, unsigned rate, unsigned bits, const std::string& data) {
    return riff(chunk("fmt ", fmt_body(1, channels, rate, bits)) + chunk("data", data));
}

// A tenth of a second of 16-bit mono silence: a joined narration as short as takes that hold no audio.
inline std::string short_pcm() { return pcm_file(1, 24000, 16, std::string(4800, '\0')); }

}  // namespace kv_test::wav_bytes
