// The length of a narration recording: frames over rate of any integer-PCM WAV, and a failure that names the
// file for everything else.

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "support/wav_bytes.h"
#include "toolkit/common/wav_dur.h"

namespace {

using namespace kv_test::wav_bytes;

TEST(WavDur, FramesOverRateOrAFailureNamingTheFile) {
    kv_test::TempDir dir;
    std::string extensible_fmt = fmt_body(0xFFFE, 1, 8000, 24);
    put16(extensible_fmt, 22);
    put16(extensible_fmt, 24);
    put32(extensible_fmt, 4);
    put16(extensible_fmt, 1);  // the PCM sub-format's first two bytes, then its fixed tail
    extensible_fmt += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    const std::pair<std::string, double> good[] = {
        {pcm_file(1, 1000, 16, std::string(3000, '\0')), 1.5},
        {pcm_file(2, 8000, 8, std::string(4000, '\x80')), 0.25},
        {riff(chunk("fmt ", extensible_fmt) + chunk("data", std::string(3 * 4000, '\0'))), 0.5},
        {riff(chunk("LIST", "info") + chunk("fmt ", fmt_body(1, 1, 1000, 16)) + chunk("data", "")), 0.0},
        // Cut short: the data chunk declares 3000 bytes, 100 are there.
        {riff(chunk("fmt ", fmt_body(1, 1, 1000, 16)) + "data" + std::string("\xB8\x0B\x00\x00", 4)) +
             std::string(100, '\0'),
         1.5},
    };
    for (const auto& [bytes, seconds] : good) {
        kv_test::spit(dir.path / "a.wav", bytes);
        EXPECT_DOUBLE_EQ(toolkit::wav_dur(dir.path / "a.wav"), seconds);
    }
    const std::string bad[] = {
        "",
        "RIFF....AVI LIST",
        riff(chunk("fmt ", fmt_body(3, 1, 1000, 32)) + chunk("data", std::string(8, '\0'))),
        riff(chunk("fmt ", fmt_body(1, 1, 1000, 16))),
        riff(chunk("data", std::string(8, '\0'))),
        pcm_file(1, 0, 16, std::string(8, '\0')),
    };
    for (const std::string& bytes : bad) {
        kv_test::spit(dir.path / "b.wav", bytes);
        try {
            toolkit::wav_dur(dir.path / "b.wav");
            ADD_FAILURE() << "no failure for " << bytes.size() << " bytes";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find((dir.path / "b.wav").string()), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(toolkit::wav_dur(dir.path / "none.wav"), std::runtime_error);
}

}  // namespace
