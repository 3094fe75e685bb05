// The graphics card's ffmpeg stand-in: the card's calls follow the plan, everything else is the real ffmpeg.

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "common/fs.h"
#include "common/proc.h"
#include "standins/standin_helpers.h"

namespace {

using namespace standin_test;

class CardFfmpeg : public ::testing::Test {
  protected:
    // Only the path of the plan is set here; a test that never writes plan.json runs without a
    // plan. The clip lasts one second, enough for the half second that card_shot() cuts. A failed
    // clip is reported with EXPECT because gtest's ASSERT macros can't be used in a constructor.
    CardFfmpeg() {
        ::setenv("KV_CARD_FFMPEG_PLAN", (dir.path / "plan.json").c_str(), 1);
        ::setenv("KV_CARD_FFMPEG_LOG", (dir.path / "log.jsonl").c_str(), 1);
        const auto r = kv::proc::run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=480x270:rate=10",
                                      "-t", "1", "-pix_fmt", "yuv420p", clip.string()});
        EXPECT_EQ(r.code, 0) << r.output;
    }
    // This body runs before the member dir removes its folder, so the variables never outlive the
    // files they name.
    ~CardFfmpeg() override {
        ::unsetenv("KV_CARD_FFMPEG_PLAN");
        ::unsetenv("KV_CARD_FFMPEG_LOG");
    }
    kv::proc::Captured ff(std::vector<std::string> args) const {
        args.insert(args.begin(), program("card-ffmpeg/bin/ffmpeg"));
        return kv::proc::capture(args);
    }
    std::vector<std::string> card_shot(const std::string& out) const {
        return {"-y", "-hwaccel", "cuda", "-hwaccel_output_format", "cuda", "-ss", "0.000", "-i", clip.string(), "-t",
                "0.500", "-an", "-vf", "scale_cuda=64:36:interp_algo=lanczos:format=p010le,setsar=1,fps=30", "-c:v",
                "av1_nvenc", "-preset", "p5", "-cq", "26", (dir.path / out).string()};
    }
    // One JSON object per line, in call order; a log that can't be read gives an empty list.
    std::vector<Json> log() const {
        std::vector<Json> out;
        std::istringstream in(kv::fs::read_text(dir.path / "log.jsonl").value_or(""));
        for (std::string line; std::getline(in, line);) out.push_back(Json::parse(line));
        return out;
    }
    // Must stay declared above clip, whose initializer reads dir.path.
    TempDir dir{"card_ffmpeg"};
    fs::path clip = dir.path / "clip.mp4";
};

TEST_F(CardFfmpeg, WithoutAPlanTheCardEncodesEverything) {
    EXPECT_EQ(ff({"-version"}).code, 0);
    EXPECT_EQ(ff({"-hide_banner", "-f", "lavfi", "-i", "color=black:s=1280x720:d=0.5", "-c:v", "av1_nvenc", "-preset",
                  "p5", "-pix_fmt", "p010le", "-f", "null", "-"})
                  .code,
              0);
    const auto shot = ff(card_shot("seg_0000.mkv"));
    ASSERT_EQ(shot.code, 0) << shot.err;
    const auto probe = kv::proc::run({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,width,height", "-of",
                                      "csv=p=0", (dir.path / "seg_0000.mkv").string()});
    // The size is the one asked of scale_cuda, but the codec is h264 although av1_nvenc was
    // requested.
    EXPECT_EQ(probe.output, "h264,64,36\n");
    const auto lines = log();
    // One line for each ff() call above; the ffmpeg and ffprobe started directly through
    // kv::proc::run add none.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["route"], "cpu");
    EXPECT_EQ(lines[2]["route"], "card");
    EXPECT_EQ(lines[2]["outcome"], "ok");
    EXPECT_LE(lines[2]["start"].get<double>(), lines[2]["end"].get<double>());
}

TEST_F(CardFfmpeg, ThePlanFailsAndFakesTheCardsCalls) {
    write_file(dir.path / "plan.json",
               R"({"encoders": {"av1_nvenc": false}, "cpu": "fake", "bytes": 1001,
                   "shots": {"seg_0001.mkv": {"status": 3, "text": "No capable devices found\n", "times": 1}},
                   "card_calls": {"3": {"status": 4}}})");
    EXPECT_EQ(ff({"-f", "lavfi", "-i", "color", "-c:v", "av1_nvenc", "-f", "null", "-"}).code, 1);
    EXPECT_EQ(ff({"-f", "lavfi", "-i", "color", "-c:v", "h264_nvenc", "-f", "null", "-"}).code, 0);
    // Kept in a variable because code and text must come from the same run: with "times" at 1, a
    // repeat would succeed.
    const auto failed = ff(card_shot("seg_0001.mkv"));
    EXPECT_EQ(failed.code, 3);
    EXPECT_NE(failed.err.find("No capable devices found"), std::string::npos);
    EXPECT_EQ(ff(card_shot("seg_0001.mkv")).code, 0);  // only its first call fails
    EXPECT_EQ(fs::file_size(dir.path / "seg_0001.mkv"), 1001u);
    // The two seg_0001 calls count as 1 and 2, the failed one included, while the lavfi calls
    // don't count, so this is card call "3" and gets status 4.
    EXPECT_EQ(ff(card_shot("seg_0002.mkv")).code, 4);  // the third shot call on the card
    EXPECT_EQ(log().back()["outcome"], "fail");
}

}  // namespace
