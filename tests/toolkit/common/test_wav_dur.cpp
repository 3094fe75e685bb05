// The toolkit's header-only WAV length on hand-made headers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "support/wav_bytes.h"
#include "toolkit/common/wav_dur.h"

namespace {

using namespace kv_test::wav_bytes;

TEST(WavDur, IntegerPcmByItsHeader) {
    kv_test::TempDir dir("kv-wav-dur");
    std::string extensible = fmt_body(0xFFFE, 2, 8000, 24);
    put16(extensible, 22);
    put16(extensible, 24);
    put32(extensible, 3);
    extensible += std::string("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 16);
    std::string float_ext = extensible;
    float_ext[24] = 3;  // the floating-point sub-format
    const struct {
        const char* name;
        std::string bytes;
        double seconds;       // when accepted
        const char* refusal;  // part of the message when refused
    } rows[] = {
        {"16-bit mono", pcm_file(1, 8000, 16, std::string(16000, 'a')), 1.0, nullptr},
        {"24-bit extensible", riff(chunk("fmt ", extensible) + chunk("data", std::string(48000 * 2, 'a'))),
         2.0, nullptr},
        // A take cut short still reports the length its data chunk declares.
        {"cut short",
         riff(chunk("fmt ", fmt_body(1, 1, 8000, 16)) + "data" + std::string("\x80\x3e\x00\x00", 4)) +
             std::string(100, 'a'),
         1.0, nullptr},
        {"float", riff(chunk("fmt ", fmt_body(3, 1, 8000, 32)) + chunk("data", "abcd")), 0, "not PCM"},
        {"float extensible", riff(chunk("fmt ", float_ext) + chunk("data", "abcdef")), 0, "not PCM"},
        {"rate 0", pcm_file(1, 0, 16, "abcd"), 0, "sample rate 0"},
        {"no data", riff(chunk("fmt ", fmt_body(1, 1, 8000, 16))), 0, "no data chunk"},
        {"not RIFF", "joined", 0, "case.wav"},
    };
    for (const auto& r : rows) {
        const auto p = dir.path / "case.wav";
        kv_test::spit(p, r.bytes);
        if (!r.refusal) {
            EXPECT_DOUBLE_EQ(toolkit::wav_dur(p), r.seconds) << r.name;
            continue;
        }
        try {
            toolkit::wav_dur(p);
            ADD_FAILURE() << r.name;
        } catch (const std::runtime_error& e) {
            EXPECT_THAT(e.what(), ::testing::HasSubstr(r.refusal)) << r.name;
            EXPECT_THAT(e.what(), ::testing::HasSubstr(p.string())) << r.name;
        }
    }
    EXPECT_THROW(toolkit::wav_dur(dir.path / "missing.wav"), std::runtime_error);
}

}  // namespace
