// The WAV length and wholeness reader on hand-made headers (large sample areas are sparse files) and on
// files common/wav writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>

#include "common/wav.h"
#include "common/wavcheck.h"
#include "support/temp_dir.h"
#include "support/wav_bytes.h"

namespace {

namespace fs = std::filesystem;
using namespace kv_test::wav_bytes;
using kv::wavcheck::_wav_seconds;

// Appends the value lowest byte first, as WAV files store numbers: 19200000 is 0x0124F800 and
// becomes 00 F8 24 01 followed by four zero bytes.
void put64(std::string& s, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
// A chunk head that claims `size` bytes whose body follows (or not) as the case writes it.
std::string head(const std::string& id, std::uint64_t size) {
    std::string s = id;
    put32(s, size);
    return s;
}
const std::string FMT = chunk("fmt ", fmt_body(1, 2, 48000, 16));  // 192,000 bytes a second
// The overall size is filled with the largest 32-bit value, so it says nothing about the real
// length. The tag is a parameter so that the same head serves RIFF, RF64 and a tag that must be
// refused.
std::string riff_head(const std::string& tag = "RIFF") {
    std::string s = tag;
    put32(s, 0xFFFFFFFF);
    return s + "WAVE";
}
// The 64-bit sizes of an RF64 file: overall size, data size, sample count and table length. Only
// the data size is filled in. The body has 8 + 8 + 8 + 4 = 28 bytes, so the rf64 rows have 12 + 36
// + 24 + 8 = 80 bytes before the samples.
std::string ds64(std::uint64_t data) {
    std::string b;
    put64(b, 0);
    put64(b, data);
    put64(b, 0);
    put32(b, 0);
    return chunk("ds64", b);
}
std::string fmt_with(unsigned format, unsigned channels, unsigned rate, unsigned bits) {
    return chunk("fmt ", fmt_body(format, channels, rate, bits));
}

struct Case {
    const char* name;
    std::string bytes;   // the head of the file
    std::uint64_t size;  // the file's size: zeros after the head (0: the head alone)
    // Empty when no length can be worked out. That differs from 0.0, a readable header with no
    // sample data.
    std::optional<double> seconds;
    bool whole;
};

TEST(WavSeconds, HeadersAndSizes) {
    kv_test::TempDir dir("kv-wavcheck");
    // An extensible format body: the usual 16 bytes, a 2-byte count and the 22 bytes it counts, 40
    // in all. The samples then start at 12 + 48 + 8 = 68.
    std::string extensible = fmt_body(0xFFFE, 2, 48000, 16);
    put16(extensible, 22);
    extensible += std::string(22, '\0');
    // In an RF64 file this size sends the reader to ds64; in a plain RIFF file it claims far more
    // than is there, so the length comes from the bytes present.
    const std::string data_ff = head("data", 0xFFFFFFFF);
    // An odd body of 25 bytes is padded to 26, so the chunk takes 34 and the samples start at 44 +
    // 34 = 78. A reader that forgets the padding loses the next chunk.
    const std::string list25 = chunk("LIST", std::string(25, 'l'));
    // Too large for a 32-bit size, so the right length can only come from ds64.
    const std::uint64_t six_gib = 6ULL << 30;
    const Case cases[] = {
        {"canonical", riff(FMT + head("data", 19200000)), 44 + 19200000, 100.0, true},
        {"cut", riff(FMT + head("data", 19200000)), 9600044, 50.0, false},
        {"placeholder", riff_head() + FMT + data_ff, 44 + 9600000, 50.0, false},
        {"rf64", riff_head("RF64") + ds64(19200000) + FMT + data_ff, 80 + 19200000, 100.0, true},
        {"rf64 size 0", riff_head("RF64") + ds64(0) + FMT + data_ff, 80 + 65537, 0.0, false},
        {"rf64 6 GiB", riff_head("RF64") + ds64(six_gib) + FMT + data_ff, 80 + six_gib, six_gib / 192000.0,
         true},
        {"trailing 65536", riff(FMT + head("data", 96000)), 44 + 96000 + 65536, 0.5, true},
        {"trailing 65537", riff(FMT + head("data", 96000)), 44 + 96000 + 65537, 0.5, false},
        {"LIST before fmt", riff(list25 + FMT + head("data", 96000)), 78 + 96000, 0.5, true},
        {"LIST before data", riff(FMT + list25 + head("data", 96000)), 78 + 96000, 0.5, true},
        {"fmt after data", riff(head("data", 4)) + "abcd" + FMT, 0, std::nullopt, false},
        {"no data", riff(FMT + list25), 0, std::nullopt, false},
        {"short fmt after a good one",
         riff(FMT + chunk("fmt ", std::string(14, '\0')) + head("data", 4)) + "abcd", 0, std::nullopt, false},
        {"4 bits", riff(fmt_with(1, 2, 48000, 4) + head("data", 4)) + "abcd", 0, std::nullopt, false},
        {"0 channels", riff(fmt_with(1, 0, 48000, 16) + head("data", 4)) + "abcd", 0, std::nullopt, false},
        {"rate 0", riff(fmt_with(1, 2, 0, 16) + head("data", 4)) + "abcd", 0, std::nullopt, false},
        {"24-bit", riff(fmt_with(1, 2, 48000, 24) + head("data", 288000)), 44 + 288000, 1.0, true},
        {"32-bit float", riff(fmt_with(3, 2, 48000, 32) + head("data", 384000)), 44 + 384000, 1.0, true},
        {"extensible", riff(chunk("fmt ", extensible) + head("data", 192000)), 68 + 192000, 1.0, true},
        {"11 bytes", std::string("RIFF\0\0\0\0WAV", 11), 0, std::nullopt, false},
        {"empty", "", 0, std::nullopt, false},
        {"RIFX", riff_head("RIFX") + FMT + head("data", 4) + "abcd", 0, std::nullopt, false},
    };
    for (const Case& c : cases) {
        const fs::path p = dir.path / "case.wav";
        kv_test::spit(p, c.bytes);
        // Growing the file adds zeros without writing them. In the "cut" row 9600044 - 44 =
        // 9600000 bytes are present, and at 192000 a second that is 50 s, although the header
        // claims 100.
        if (c.size) fs::resize_file(p, c.size);
        const auto got = _wav_seconds(p);
        // Asserted because the length is dereferenced next.
        ASSERT_EQ(got.seconds.has_value(), c.seconds.has_value()) << c.name;
        if (c.seconds) {
            EXPECT_DOUBLE_EQ(*got.seconds, *c.seconds) << c.name;
        }
        EXPECT_EQ(got.whole, c.whole) << c.name;
        fs::remove(p);
    }
    // A file that does not exist gives the same answer as an unreadable header, with no exception.
    const auto missing = _wav_seconds(dir.path / "missing.wav");
    EXPECT_FALSE(missing.seconds);
    EXPECT_FALSE(missing.whole);
}

// The allowed difference grows with the expected length: 0.9 s passes at 100 s, while 0.6 s is
// already too much at 20 s. It holds in both directions, and without an expected length only
// wholeness counts.
TEST(WavIsWhole, LengthsWithinTheTolerance) {
    kv_test::TempDir dir("kv-wavcheck");
    auto written = [&](double seconds) {
        kv::wav::Audio a;
        a.rate = 8000;
        a.channels = 1;
        // Adding 0.5 rounds to the nearest sample; a product such as 100.9 * 8000 may come out
        // just below the whole number and would lose one.
        a.samples.assign(static_cast<std::size_t>(seconds * 8000 + 0.5), 100);
        // The length is part of the name, so each call writes a file of its own.
        const fs::path p = dir.path / ("take_" + std::to_string(seconds) + ".wav");
        EXPECT_TRUE(kv::wav::write(p, a));
        return p;
    };
    const struct {
        double length;
        std::optional<double> expect;
        bool whole;
    } rows[] = {
        {100.9, 100.0, true}, {101.2, 100.0, false}, {99.1, 100.0, true},       {20.4, 20.0, true},
        {20.6, 20.0, false},  {19.4, 20.0, false},   {3.0, std::nullopt, true},
    };
    for (const auto& r : rows)
        EXPECT_EQ(kv::wavcheck::wav_is_whole(written(r.length), r.expect), r.whole) << r.length;

    // Not a whole file, or not a file at all.
    const fs::path cut = written(2.0);
    // The header still claims the 100 bytes taken off the end, so the file is not whole even
    // though no length is asked for.
    fs::resize_file(cut, fs::file_size(cut) - 100);
    EXPECT_FALSE(kv::wavcheck::wav_is_whole(cut, std::nullopt));
    // A folder is answered with false as well and does not throw.
    EXPECT_FALSE(kv::wavcheck::wav_is_whole(dir.path, std::nullopt));
    EXPECT_FALSE(kv::wavcheck::wav_is_whole(dir.path / "missing.wav", std::nullopt));

    kv::wavcheck::_drop(cut);
    EXPECT_FALSE(fs::exists(cut));
    kv::wavcheck::_drop(cut);  // already gone: quiet
}

}  // namespace
