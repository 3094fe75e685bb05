#include "toolkit/voicetake/whisper.h"

#include <stdlib.h>

#include <fmt/format.h>

#include "common/wav.h"
#include "support/capture.h"
#include "toolkit/common/cleanup.h"
#include "toolkit/common/language.h"
#include "toolkit/support/engine_fixture.h"
#include "toolkit/voicetake/settings.h"

using namespace toolkit_test;
using namespace voicetake;

namespace {

class Batches : public ::testing::Test {
  protected:
    TempDir dir_{"batches"};
    fs::path out_ = dir_.path / "output";
    fs::path srt_ = out_ / "_srt";
    fs::path faults_ = dir_.path / "faults.json";
    const std::string exe_ = program("transcriber/transcriber");

    void SetUp() override {
        Settings s;
        s.OUTPUT_DIR = out_;
        s.SRT_DIR = srt_;
        set_settings(s);
        batch_times() = {0.05, 1800};
        ::setenv("KV_STANDIN_REGISTRY", (dir_.path / "registry").c_str(), 1);
        ::setenv("KV_TRANSCRIBER_FAULTS", faults_.c_str(), 1);
        fs::create_directories(out_);
    }
    void TearDown() override {
        ::unsetenv("KV_STANDIN_REGISTRY");
        ::unsetenv("KV_TRANSCRIBER_FAULTS");
        set_settings({});
    }
    void plan(const Json& p) const { write_file(faults_, p.dump()); }
    // Silent takes the transcriber hears as nothing said: an empty subtitle file each.
    std::vector<fs::path> takes(int n) const {
        std::vector<fs::path> out;
        for (int i = 1; i <= n; ++i) {
            const fs::path p = out_ / fmt::format("{:02d}.wav", i);
            kv::wav::write(p, kv::wav::Audio{8000, 1, std::vector<std::int16_t>(800, 0)});
            out.push_back(p);
        }
        return out;
    }
};

// What `f` prints; the capture ends whatever way `f` does.
template <class F>
std::string printed(F f) {
    kv_test::CapturedStdout captured;
    f();
    return captured.take();
}

std::vector<std::string> lines_of(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

}  // namespace

TEST_F(Batches, GroupsOfSixtyWithProgressAndTheCallBetween) {
    plan(Json::object());
    const auto wavs = takes(130);
    std::vector<std::size_t> srts_seen_between;
    kv_test::CapturedStdout captured;
    const auto heard = whisper_batch(exe_, wavs, {}, false, [&] {
        std::size_t n = 0;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(srt_, ec)) n += e.path().extension() == ".srt";
        srts_seen_between.push_back(n);
    });
    const auto lines = lines_of(captured.take());
    EXPECT_EQ(srts_seen_between, (std::vector<std::size_t>{0, 60, 120}));
    ASSERT_EQ(heard.size(), 130u);
    for (const auto& w : wavs) EXPECT_EQ(heard.at(w.string()), "");
    ASSERT_FALSE(lines.empty());
    for (const auto& l : lines) EXPECT_TRUE(l.starts_with("  checked ") && l.ends_with(" of 130 chunk(s)")) << l;
    EXPECT_EQ(lines.back(), "  checked 130 of 130 chunk(s)");
    // Quiet: the same, without a line; an empty list starts nothing.
    kv_test::CapturedStdout quiet;
    EXPECT_EQ(whisper_batch(exe_, takes(3), {}, true).size(), 3u);
    EXPECT_TRUE(whisper_batch(exe_, {}, dir_.path / "other", false, [] { ADD_FAILURE(); }).empty());
    EXPECT_EQ(quiet.take(), "");
    EXPECT_TRUE(fs::is_directory(dir_.path / "other"));
}

TEST_F(Batches, TranscriberFailuresAreNeverSilent) {
    const auto wavs = takes(4);
    // Failing on every take, each heard alone as well: the three-line stop naming them.
    plan({{"crash", true}});
    try {
        printed([&] { whisper_batch(exe_, wavs); });
        ADD_FAILURE() << "no stop";
    } catch (const toolkit::cleanup::Stop& s) {
        EXPECT_EQ(s.exit_code, 1);
        EXPECT_TRUE(s.lines.starts_with(
            "ERROR: the transcriber exited with status 3 before it heard 01.wav, 02.wav, 03.wav, 04.wav\n"))
            << s.lines;
        EXPECT_NE(s.lines.find("\n  why : "), std::string::npos);
        EXPECT_NE(s.lines.find("\n  next: "), std::string::npos);
    }
    // A failure status with every subtitle written: one line, and the transcripts.
    plan({{"exit_status", 2}});
    std::map<std::string, std::string> heard;
    EXPECT_EQ(printed([&] { heard = whisper_batch(exe_, wavs, {}, true); }),
              "  the transcriber exited with status 2 but wrote the subtitles of every take\n");
    EXPECT_EQ(heard.size(), 4u);
    // Status 0 with one missing: one line naming it.
    plan({{"wavs", {{{"file", "02.wav"}, {"fault", "missing"}}}}});
    EXPECT_EQ(printed([&] { heard = whisper_batch(exe_, wavs, {}, true); }),
              "  the transcriber wrote no subtitles for 02.wav - they are judged on an empty transcript\n");
    EXPECT_EQ(heard.at(wavs[1].string()), "");
    // A take missing when the group starts (every attempt failed) maps to "" and stops nothing, whatever the
    // transcriber says of the file it could not open.
    plan(Json::object());
    std::vector<fs::path> with_gone = wavs;
    with_gone.push_back(out_ / "09.wav");
    printed([&] { heard = whisper_batch(exe_, with_gone, {}, true); });
    EXPECT_EQ(heard.at((out_ / "09.wav").string()), "");
    EXPECT_EQ(heard.size(), 5u);
}

TEST_F(Batches, ATakeTheTranscriberCannotReadCostsOnlyThatTake) {
    const auto wavs = takes(4);
    struct Case {
        Json plan;
        std::vector<std::size_t> heard;  // the takes with fresh subtitles, counting from 0
        std::string lines;
    };
    const Case cases[] = {
        // It gives up at 02.wav, so 03 and 04 are heard alone; 02 alone is refused again.
        {{{"wavs", {{{"file", "02.wav"}, {"fault", "refuse"}}}}},
         {0, 2, 3},
         "  the transcriber exited with status 1 on 02.wav alone - it is judged on an empty transcript\n"},
        // A run that ends early but hears each take alone: nothing is lost, nothing is said.
        {{{"crash_after", 2}}, {0, 1, 2, 3}, ""},
    };
    for (const Case& c : cases) {
        plan(c.plan);
        std::map<std::string, std::string> heard;
        EXPECT_EQ(printed([&] { heard = whisper_batch(exe_, wavs, {}, true); }), c.lines) << c.plan;
        EXPECT_EQ(heard.size(), 4u);
        for (std::size_t k = 0; k < wavs.size(); ++k)
            EXPECT_EQ(fs::exists(srt_ / fmt::format("{:02d}.srt", k + 1)),
                      std::find(c.heard.begin(), c.heard.end(), k) != c.heard.end())
                << c.plan << " take " << k + 1;
    }
    // The progress counts each take once, the ones heard alone included.
    plan({{"wavs", {{{"file", "02.wav"}, {"fault", "refuse"}}}}});
    const auto lines = lines_of(printed([&] { whisper_batch(exe_, wavs); }));
    ASSERT_FALSE(lines.empty());
    for (const auto& l : lines) {
        if (l.starts_with("  checked ")) {
            EXPECT_TRUE(l.ends_with(" of 4 chunk(s)")) << l;
        }
    }
    EXPECT_EQ(lines.back(),
              "  the transcriber exited with status 1 on 02.wav alone - it is judged on an empty "
              "transcript");
    EXPECT_EQ(lines[lines.size() - 2], "  checked 3 of 4 chunk(s)");
    // A group of one take that the transcriber cannot read is that take refused, not a stop.
    plan({{"crash", true}});
    EXPECT_EQ(
        printed([&] { whisper_batch(exe_, {wavs[0]}, {}, true); }),
        "  the transcriber exited with status 3 on 01.wav alone - it is judged on an empty transcript\n");
}

TEST_F(Batches, AStaleSubtitleFileIsNeverRead) {
    const auto wavs = takes(2);
    // An old transcript that cannot be deleted (a folder stands in its place), and one the run does not
    // replace.
    fs::create_directories(srt_ / "01.srt" / "x");
    write_file(srt_ / "02.srt", "1\n00:00:00,000 --> 00:00:01,000\nold words\n");
    // (It cannot write 01.srt over the folder; its status is made 0 so the run goes on.)
    plan({{"exit_status", 0}, {"wavs", {{{"file", "02.wav"}, {"fault", "missing"}}}}});
    std::map<std::string, std::string> heard;
    const std::string out = printed([&] { heard = whisper_batch(exe_, wavs, {}, true); });
    EXPECT_NE(out.find("the old subtitles " + (srt_ / "01.srt").string() + " could not be deleted"), std::string::npos);
    EXPECT_EQ(heard.at(wavs[0].string()), "");
    EXPECT_EQ(heard.at(wavs[1].string()), "");
    EXPECT_FALSE(fs::exists(srt_ / "02.srt"));
    EXPECT_NE(out.find("  the transcriber wrote no subtitles for 01.wav, 02.wav - they are judged on an empty transcript\n"),
              std::string::npos);
}

TEST_F(Batches, AHangIsEndedByTheStallLimit) {
    plan({{"hang", true}});
    batch_times() = {0.05, 0.5};
    const auto wavs = takes(1);
    std::string out;
    EXPECT_THROW(out = printed([&] { whisper_batch(exe_, wavs); }), toolkit::cleanup::Stop);
}

TEST_F(Batches, ParseSrtDropsImpossibleCues) {
    const fs::path p = dir_.path / "x.srt";
    write_file(p,
               "1\r\n00:00:00,000 --> 00:00:01,000\r\none two three four five six seven eight\r\n\r\n"
               "2\n00:00:01.000 --> 00:00:02,000\nthe whale sings a song in deep\n\n"
               "3\n00:00:02,000 --> 00:00:02,000\nwords at no length at all here now more\n\n"
               "4\nno timing line here\n\n"
               "5\n00:00:03,000 --> 00:00:04,000\n1984\n\n"
               "6\n00:00:04,000 --> 00:00:05,5\n  caf\xe9  \n\n"
               "7\n00:00:05,000 --> 00:00:06,000\n\xef\xbf\xbd marks a word nobody could read\n\n"
               "8\n00:00:06,000 --> 00:00:07,99999999999999999999999999999999\nat no time anyone can read\n");
    // Bad bytes are left out; a replacement character the file holds is text and stays.
    EXPECT_EQ(
        parse_srt(p),
        "the whale sings a song in deep words at no length at all here now more no timing line here caf "
        "\xef\xbf\xbd marks a word nobody could read");
    EXPECT_EQ(parse_srt(dir_.path / "none.srt"), "");
    Settings s = settings();
    s.MAX_CUE_WPS = 14.0;
    set_settings(s);
    toolkit::set_language({"zh", true, true});
    write_file(p, "1\n00:00:00,000 --> 00:00:01,000\n一二三四五六七八\n");
    EXPECT_EQ(parse_srt(p), "一二三四五六七八");
    toolkit::set_language({});
    EXPECT_EQ(_srt_of(out_ / "143.wav"), srt_ / "143.srt");
    EXPECT_EQ(_srt_of(out_ / "07.wav", dir_.path / "edge"), dir_.path / "edge" / "07.srt");
}
