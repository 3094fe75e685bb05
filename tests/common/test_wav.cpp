/*
 * Checks the WAV reader and writer on small files, most of them built as byte strings in memory.
 * The strict calls (probe, read, duration_seconds, write) take 16-bit PCM in mono or stereo, while
 * read_raw takes integer PCM of other widths and channel counts and hands back the stored bytes.
 * The fixture gives a test its own temporary folder, and file() saves composed chunks there so
 * that a reader can open them by path. A refusal comes back as an empty optional, false or -1.0,
 * with the reason in the string whose address was passed.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <fstream>

#include "common/wav.h"
#include "support/wav_bytes.h"

namespace fs = std::filesystem;
namespace wav = kv::wav;

namespace {

using namespace kv_test::wav_bytes;

// An extensible format chunk whose subformat GUID starts with `sub` (1 = PCM, 3 = float).
std::string extensible_body(unsigned channels, unsigned rate, unsigned sub) {
    std::string s = fmt_body(0xFFFE, channels, rate, 16);
    // The extension is 22 bytes long: 2 for the valid bits, 4 for the channel mask and 16 for the
    // GUID, of which `sub` fills the first two bytes.
    put16(s, 22);
    put16(s, 16);
    put32(s, channels == 2 ? 3 : 4);
    put16(s, sub);
    // The length 14 is given because the literal holds zero bytes; without it the string would end
    // at the first of them and the body would come out short.
    s += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    return s;
}
std::string pcm(std::initializer_list<int> samples) {
    std::string s;
    // Masking keeps the low 16 bits, the two's complement form of a negative sample: -1 is stored
    // as 0xffff and -300 as 0xfed4.
    for (int v : samples) put16(s, static_cast<unsigned>(v) & 0xffff);
    return s;
}

struct WavTest : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // string and not a literal.
        std::string pattern = (fs::temp_directory_path() / "kv_wav_XXXXXX").string();
        dir = mkdtemp(pattern.data());
    }
    void TearDown() override { fs::remove_all(dir); }
    // The stream is a temporary, so it is flushed and closed before the path is returned and a
    // reader sees the whole file. Saving under a name already used replaces the earlier contents,
    // which the table tests rely on.
    fs::path file(const std::string& name, const std::string& bytes) {
        fs::path p = dir / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
};

TEST_F(WavTest, WriteThenReadRoundTrips) {
    for (int channels : {1, 2}) {
        wav::Audio a;
        a.rate = 22050;
        a.channels = channels;
        // The samples climb from -32768 in steps of 37 and wrap past the top: i = 1771 gives
        // 32759, and i = 1772 gives 32796, which is stored as -32740. Both signs and nearly the
        // whole range are covered.
        for (int i = 0; i < 4410 * channels; ++i)
            a.samples.push_back(static_cast<std::int16_t>(i * 37 - 32768));
        const fs::path p = dir / ("out" + std::to_string(channels) + ".wav");
        std::string why;
        ASSERT_TRUE(wav::write(p, a, &why)) << why;
        // A 44-byte header and two bytes a sample: 8864 bytes for mono, 17684 for stereo.
        EXPECT_EQ(fs::file_size(p), 44 + a.samples.size() * 2);

        const auto info = wav::probe(p, &why);
        ASSERT_TRUE(info) << why;
        EXPECT_EQ(info->rate, 22050);
        EXPECT_EQ(info->channels, channels);
        // A frame holds one sample for each channel, so the count is 4410 for both files although
        // the stereo one has 8820 samples; 4410 / 22050 gives the 0.2 seconds.
        EXPECT_EQ(info->frames, 4410u);
        EXPECT_DOUBLE_EQ(info->duration(), 0.2);
        EXPECT_DOUBLE_EQ(wav::duration_seconds(p), 0.2);

        const auto back = wav::read(p, &why);
        ASSERT_TRUE(back) << why;
        EXPECT_EQ(back->samples, a.samples);
        EXPECT_EQ(back->frames(), 4410u);
    }
}

TEST_F(WavTest, ReadsWhatFfmpegWrites) {
    // GTEST_SKIP leaves the test at once, so a machine without ffmpeg reports a skip and not a
    // failure.
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
    const fs::path p = dir / "tone.wav";
    // ffmpeg puts a LIST chunk before the data.
    const std::string cmd =
        "ffmpeg -nostdin -loglevel error -f lavfi -i sine=frequency=440:sample_rate=16000 "
        "-t 0.5 -ac 2 -c:a pcm_s16le '" +
        p.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const auto a = wav::read(p);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->rate, 16000);
    EXPECT_EQ(a->channels, 2);
    // Half a second at 16000 frames a second; the second channel doubles the samples but not the
    // frames.
    EXPECT_EQ(a->frames(), 8000u);
}

TEST_F(WavTest, SkipsUnknownChunksAndAcceptsExtensiblePcm) {
    const std::string data = pcm({1, -1, 300, -300});
    // An odd-sized chunk before the data checks the padding byte is skipped too.
    const auto with_list =
        file("list.wav", riff(chunk("fmt ", fmt_body(1, 2, 8000, 16)) +
                              chunk("LIST", "INFOISFT\x03\0\0\0abc") + chunk("data", data)));
    const auto extensible =
        file("ext.wav", riff(chunk("fmt ", extensible_body(1, 8000, 1)) + chunk("data", data)));
    for (const auto& p : {with_list, extensible}) {
        std::string why;
        const auto a = wav::read(p, &why);
        ASSERT_TRUE(a) << p << ": " << why;
        EXPECT_EQ(a->samples, (std::vector<std::int16_t>{1, -1, 300, -300}));
    }
    // The same four samples make two frames in the stereo file and four in the mono one.
    EXPECT_EQ(wav::probe(with_list)->frames, 2u);
    EXPECT_EQ(wav::probe(extensible)->frames, 4u);
}

TEST_F(WavTest, DataSizePastTheEndCountsWhatIsThere) {
    // Written by a program that never came back to fix the sizes.
    std::string body = riff(chunk("fmt ", fmt_body(1, 2, 8000, 16)));
    // The data chunk is appended by hand so that its declared size can differ from the bytes that
    // follow.
    body += "data";
    put32(body, 0xFFFFFFFFul);
    body += pcm({1, 2, 3, 4, 5});  // two whole frames and half of a third
    const auto a = wav::read(file("open.wav", body));
    ASSERT_TRUE(a);
    // Ten bytes are there and a stereo frame takes four, so two frames are kept and the last two
    // bytes, the sample 5, are dropped.
    EXPECT_EQ(a->samples, (std::vector<std::int16_t>{1, 2, 3, 4}));
}

TEST_F(WavTest, RefusesOtherFormatsWithAReason) {
    const std::string data = pcm({0, 0});
    struct Case {
        const char* label;
        std::string bytes;
        const char* reason_part;
    };
    // The 32-bit float case expects "not PCM" and not a complaint about its width, which fixes
    // that the format is judged before the bits.
    const Case cases[] = {
        {"float", riff(chunk("fmt ", fmt_body(3, 1, 8000, 32)) + chunk("data", data)), "not PCM"},
        {"extensible float", riff(chunk("fmt ", extensible_body(1, 8000, 3)) + chunk("data", data)),
         "not PCM"},
        {"24-bit", riff(chunk("fmt ", fmt_body(1, 1, 8000, 24)) + chunk("data", data)), "not 16-bit"},
        {"8-bit", riff(chunk("fmt ", fmt_body(1, 1, 8000, 8)) + chunk("data", data)), "not 16-bit"},
        {"three channels", riff(chunk("fmt ", fmt_body(1, 3, 8000, 16)) + chunk("data", data)),
         "not mono or stereo"},
        {"data first", riff(chunk("data", data) + chunk("fmt ", fmt_body(1, 1, 8000, 16))),
         "before the format"},
        {"no data", riff(chunk("fmt ", fmt_body(1, 1, 8000, 16))), "no data chunk"},
        {"no format", riff(chunk("LIST", "abcd")), "no format chunk"},
        {"not riff", "RIFX0000WAVEfmt ", "not a WAV"},
        {"empty", "", "not a WAV"},
    };
    for (const auto& c : cases) {
        const auto p = file("bad.wav", c.bytes);
        std::string why;
        EXPECT_FALSE(wav::read(p, &why)) << c.label;
        EXPECT_NE(why.find(c.reason_part), std::string::npos) << c.label << ": " << why;
        // The reason pointer may be left out, and all three calls must agree that the file is
        // refused.
        EXPECT_FALSE(wav::probe(p)) << c.label;
        EXPECT_EQ(wav::duration_seconds(p), -1.0) << c.label;
    }
    std::string why;
    EXPECT_FALSE(wav::read(dir / "absent.wav", &why));
    EXPECT_NE(why.find("cannot open"), std::string::npos);
}

TEST_F(WavTest, WriteRefusesWhatItCannotStore) {
    wav::Audio three{8000, 3, {0, 0, 0}};
    // Three samples cannot be shared evenly between two channels, so the last frame would be
    // incomplete.
    wav::Audio ragged{8000, 2, {0, 0, 0}};
    wav::Audio no_rate{0, 1, {0}};
    for (const auto& a : {three, ragged, no_rate}) {
        std::string why;
        EXPECT_FALSE(wav::write(dir / "x.wav", a, &why));
        EXPECT_FALSE(why.empty());
    }
    std::string why;
    // The folder "no" does not exist, and write reports that instead of creating it.
    EXPECT_FALSE(wav::write(dir / "no" / "x.wav", wav::Audio{8000, 1, {0}}, &why));
    EXPECT_NE(why.find("cannot write"), std::string::npos);
}

TEST_F(WavTest, RawReadsAnyIntegerPcmAsStored) {
    struct Case {
        const char* label;
        unsigned channels, rate, bits;
        std::string data;
        // Frames are the data bytes divided by channels times width: the 24-bit stereo case has 12
        // / (2 * 3) = 2, the six-channel one 12 / (6 * 2) = 1.
        std::uint64_t frames;
        int width;
    };
    // Six bytes in all, which is one stereo frame of 24-bit samples; the case below joins two
    // copies to get two frames.
    const std::string three_bytes = "\x01\x02\x03\x04\x05\x06";
    const Case cases[] = {
        {"8-bit mono", 1, 8000, 8, "\x80\x81\x7f", 3, 1},
        {"24-bit stereo", 2, 48000, 24, three_bytes + three_bytes, 2, 3},
        {"32-bit mono", 1, 44100, 32, std::string("\x00\x00\x00\x40\x00\x00\x00\xc0", 8), 2, 4},
        {"rate 0", 1, 0, 16, pcm({5, 6}), 2, 2},
        {"12 bits read as two bytes", 1, 8000, 12, pcm({16, 32}), 2, 2},
        {"six channels", 6, 8000, 16, pcm({1, 2, 3, 4, 5, 6}), 1, 2},
    };
    for (const auto& c : cases) {
        // A LIST chunk before the data, as ffmpeg writes, is skipped.
        const auto p = file("raw.wav", riff(chunk("fmt ", fmt_body(1, c.channels, c.rate, c.bits)) +
                                            chunk("LIST", "INFOabcd") + chunk("data", c.data)));
        std::string why;
        const auto raw = wav::read_raw(p, &why);
        ASSERT_TRUE(raw) << c.label << ": " << why;
        EXPECT_EQ(raw->channels, static_cast<int>(c.channels)) << c.label;
        EXPECT_EQ(raw->rate, c.rate) << c.label;
        EXPECT_EQ(raw->sample_width, c.width) << c.label;
        EXPECT_EQ(raw->frames, c.frames) << c.label;
        EXPECT_EQ(raw->data, c.data) << c.label;
    }
    const auto ext = wav::read_raw(file("ext.wav", riff(chunk("fmt ", extensible_body(1, 8000, 1)) +
                                                        chunk("data", pcm({7})))));
    ASSERT_TRUE(ext);
    EXPECT_EQ(ext->frames, 1u);
}

TEST_F(WavTest, RawKeepsTheDeclaredFramesAndWhatIsThere) {
    // The header declares four stereo frames; the file ends inside the third.
    std::string body = riff(chunk("fmt ", fmt_body(1, 2, 8000, 16)));
    body += "data";
    put32(body, 16);
    body += pcm({1, 2, 3, 4, 5});
    const auto raw = wav::read_raw(file("short.wav", body));
    ASSERT_TRUE(raw);
    // The frame count follows the declared size, 16 / 4 = 4, while the data holds the ten bytes
    // present, including the half frame that read would drop.
    EXPECT_EQ(raw->frames, 4u);
    EXPECT_EQ(raw->data, pcm({1, 2, 3, 4, 5}));
    // A data chunk that is not a whole number of frames declares only its whole frames.
    const auto odd = wav::read_raw(file("odd.wav", riff(chunk("fmt ", fmt_body(1, 1, 8000, 16)) +
                                                        chunk("data", pcm({1, 2}) + "\x03"))));
    ASSERT_TRUE(odd);
    // Five bytes of 16-bit mono make two frames, and here the spare byte is cut from the data as
    // well.
    EXPECT_EQ(odd->frames, 2u);
    EXPECT_EQ(odd->data, pcm({1, 2}));
}

TEST_F(WavTest, RawRefusesWhatIsNotIntegerPcm) {
    const std::string data = pcm({0, 0});
    // With no channels or no sample width a frame would be zero bytes long, so no frame count
    // could be worked out.
    const std::pair<const char*, std::string> cases[] = {
        {"float", riff(chunk("fmt ", fmt_body(3, 1, 8000, 32)) + chunk("data", data))},
        {"extensible float", riff(chunk("fmt ", extensible_body(1, 8000, 3)) + chunk("data", data))},
        {"no channels", riff(chunk("fmt ", fmt_body(1, 0, 8000, 16)) + chunk("data", data))},
        {"no sample width", riff(chunk("fmt ", fmt_body(1, 1, 8000, 0)) + chunk("data", data))},
        {"no data", riff(chunk("fmt ", fmt_body(1, 1, 8000, 16)))},
        {"not riff", "RIFX0000WAVEfmt "},
    };
    for (const auto& [label, bytes] : cases) {
        std::string why;
        EXPECT_FALSE(wav::read_raw(file("bad.wav", bytes), &why)) << label;
        EXPECT_FALSE(why.empty()) << label;
    }
    EXPECT_FALSE(wav::read_raw(dir / "absent.wav"));
}

}  // namespace
