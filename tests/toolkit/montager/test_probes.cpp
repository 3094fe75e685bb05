// Which ffmpeg and encoder the montage uses, and the size and length of a clip: Debian's ffmpeg and ffprobe
// on real clips, and stand-in programs for what this machine cannot give (a graphics card's encoders).

#include <thread>

#include "toolkit/montager/episode.h"

namespace montager_test {
namespace {

using montager::mod;

// The numbers act as exit codes: 0 means that the encoder or the scaling works, 1 that it fails. A
// plain FakeTool{} offers no card encoder.
FakeTool encoders(int av1, int h264, int scale) {
    FakeTool f;
    f.av1 = av1;
    f.h264 = h264;
    f.scale = scale;
    return f;
}

class Probes : public Episode {
  protected:
    const fs::path bin = dir.path / "bin", log = dir.path / "ran.log";
    // HOME points into the test's folder and the settings are cleared, so that the configuration
    // of the machine running the tests cannot choose the ffmpeg. As fields, these hold for the
    // whole test.
    Env home{"HOME", dir.path.string()}, config{"EPISODE_CONFIG", std::nullopt},
        ffmpeg{"EPISODE_FFMPEG", std::nullopt}, ffprobe{"EPISODE_FFPROBE", std::nullopt};
    // The folder starts empty. A test that makes it the whole PATH therefore finds no programs but
    // the ones it puts there.
    Probes() { fs::create_directories(bin); }
    std::string ran() { return kv_test::slurp(log); }
};

TEST_F(Probes, NoFfmpegAnywhere) {
    // PATH holds a single empty folder, so no candidate can run. The search still returns the bare
    // name with libx264, and a length comes back as 0 instead of an error.
    Env path{"PATH", bin.string()};
    start();
    EXPECT_EQ(montager::find_ffmpeg(), (std::pair<std::string, std::string>{"ffmpeg", "libx264"}));
    EXPECT_EQ(montager::vdur((dir.path / "x.mp4").string()), 0.0);
    EXPECT_EQ(mod().FFMPEG, "ffmpeg");
    EXPECT_EQ(mod().GPU_SCALE, false);
}

TEST_F(Probes, TheEncoderChoice) {
    struct Row {
        std::optional<FakeTool> configured, on_path;
        // "configured" and "on path" are words that the loop turns into real paths; other text is
        // compared as it stands.
        std::string want_ffmpeg, want_enc;
        bool want_scale;
        bool scaling_probed;
    };
    // The first row ends with the bare name "ffmpeg", the third with the full path in bin,
    // although both run the program found on PATH. In the third, av1_nvenc works but its scaling
    // test fails, so the encoder is kept and GPU_SCALE stays false.
    const Row rows[] = {
        // A card encoder of a later candidate wins over an earlier working one without.
        {FakeTool{}, encoders(0, 1, 0), "ffmpeg", "av1_nvenc", true, true},
        {FakeTool{}, FakeTool{}, "configured", "libx264", false, false},
        {std::nullopt, encoders(0, 0, 1), "on path", "av1_nvenc", false, true},
        // H.264 on the card never asks about scaling there.
        {encoders(1, 0, 0), std::nullopt, "configured", "h264_nvenc", false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(&r - rows);
        // The fake of the row before must go, or a row without one on PATH would still find it.
        // The log goes too, since it is searched for this row's calls.
        fs::remove_all(bin);
        fs::remove(log);
        // Optional, so that EPISODE_FFMPEG is set just for the rows that configure a program, and
        // dropped at the end of each turn.
        std::optional<Env> configured;
        if (r.configured) configured.emplace("EPISODE_FFMPEG", fake_tool(dir.path / "cfg", "ff", *r.configured, log).string());
        if (r.on_path) fake_tool(bin, "ffmpeg", *r.on_path, log);
        else fs::create_directories(bin);
        Env path{"PATH", bin.string()};
        // The encoder is chosen once and kept, as the end of this loop checks. Without the reset,
        // later rows would see the first row's choice.
        montager::_reset();
        start();
        montager::_init_encoder();
        const std::string want = r.want_ffmpeg == "configured" ? (dir.path / "cfg/ff").string()
                                 : r.want_ffmpeg == "on path" ? (bin / "ffmpeg").string()
                                                              : r.want_ffmpeg;
        EXPECT_EQ(mod().FFMPEG, want);
        EXPECT_EQ(mod().ENC, r.want_enc);
        EXPECT_EQ(mod().GPU_SCALE, r.want_scale);
        // The hwupload_cuda filter in the log is the trace left by the scaling test.
        EXPECT_EQ(ran().find("hwupload_cuda") != std::string::npos, r.scaling_probed) << ran();
        // Once per module: a second set-up runs nothing.
        const std::string before = ran();
        montager::_init_encoder();
        EXPECT_EQ(ran(), before);
    }
}

TEST_F(Probes, AConfiguredBareFfmpegIsProbedOnce) {
    fake_tool(bin, "ffmpeg", FakeTool{}, log);
    kv_test::spit(dir.path / "ffmpeg", "");  // so that the configured name exists where it is looked for
    const fs::path here = fs::current_path();
    // A bare configured name is looked for in the working folder, where the empty file lies. The
    // working folder belongs to the whole process, so it is put back before the checks.
    fs::current_path(dir.path);
    Env path{"PATH", bin.string()}, configured{"EPISODE_FFMPEG", "ffmpeg"};
    start();
    EXPECT_EQ(montager::find_ffmpeg(), (std::pair<std::string, std::string>{"ffmpeg", "libx264"}));
    fs::current_path(here);
    // One version call and one trial of each card encoder. The configured name and the PATH
    // candidate are the same text, so the series is not run twice.
    EXPECT_EQ(ran(), "-version\n-hide_banner -f lavfi -i color=black:s=1280x720:d=0.5 -c:v av1_nvenc -preset p5 "
                     "-pix_fmt p010le -f null -\n-hide_banner -f lavfi -i color=black:s=1280x720:d=0.5 -c:v "
                     "h264_nvenc -preset p5 -pix_fmt yuv420p -f null -\n");
}

TEST_F(Probes, DebiansFfmpegGivesX264OnTheProcessor) {
    start();
    montager::_init_encoder();
    EXPECT_EQ(mod().FFMPEG, kv::proc::which("ffmpeg")->string());
    EXPECT_EQ(mod().ENC, "libx264");
    EXPECT_EQ(mod().GPU_SCALE, false);
}

TEST_F(Probes, EncoderArgumentsAndTheWideTest) {
    EXPECT_EQ(montager::venc("av1_nvenc"),
              (std::vector<std::string>{"-c:v", "av1_nvenc", "-preset", "p5", "-cq", "26", "-pix_fmt", "p010le"}));
    EXPECT_EQ(montager::venc("h264_nvenc"),
              (std::vector<std::string>{"-c:v", "h264_nvenc", "-preset", "p5", "-cq", "23", "-pix_fmt", "yuv420p"}));
    // A name that is neither card encoder gets the libx264 arguments.
    EXPECT_EQ(montager::venc("x"), (std::vector<std::string>{"-c:v", "libx264", "-preset", "veryfast", "-crf", "23",
                                                             "-pix_fmt", "yuv420p"}));
    // The test allows a small distance from 16:9 (1.778): 1920x1070 is 1.794 and passes, 1920x1066
    // is 1.801 and does not. A zero side is never wide.
    const std::tuple<int, int, bool> rows[] = {
        {1920, 1080, true},  {3840, 2160, true},  {1280, 720, true},   {1920, 1088, true},  {1920, 1070, true},
        {1920, 1066, false}, {1440, 1080, false}, {1920, 1200, false}, {4096, 2160, false}, {0, 1080, false},
        {1920, 0, false},
    };
    for (const auto& [w, h, wide] : rows) EXPECT_EQ(montager::is_wide(w, h), wide) << w << "x" << h;
}

TEST_F(Probes, AClipsSizeIsAskedOnce) {
    Env path{"PATH", bin.string()};
    start();
    const struct {
        std::optional<std::string> out;  // nullopt: no ffprobe
        std::pair<int, int> dims;
    } rows[] = {{std::nullopt, {0, 0}}, {"1920,1080\n", {1920, 1080}}, {"", {0, 0}}, {"1920\n", {0, 0}},
                {" 640 , 480 ,x\n", {640, 480}}, {"a,b\n", {0, 0}}};
    for (const auto& r : rows) {
        // Answers are stored per path, so each row needs a name of its own. The file need not
        // exist, because the fake answers without it.
        const std::string clip = (dir.path / ("c" + std::to_string(&r - rows) + ".mp4")).string();
        mod().FFPROBE = r.out ? fake_tool(bin, "ffprobe", FakeTool{1, 1, 1, "", *r.out}, log).string() : "";
        // Blanks around the numbers and a third field are ignored. One number alone, or text that
        // is no number, gives 0 by 0.
        EXPECT_EQ(montager::clip_dims(clip), r.dims) << r.out.value_or("(none)");
        // Asked again: the stored answer, nothing run.
        mod().FFPROBE = fake_tool(bin, "ffprobe", FakeTool{1, 1, 1, "", "1,1"}, log).string();
        // The new fake would answer 1,1 and write the log, so a missing log proves that nothing
        // ran. This holds for the 0 by 0 answers too: a failure is stored like a size.
        fs::remove(log);
        EXPECT_EQ(montager::clip_dims(clip), r.dims);
        EXPECT_FALSE(fs::exists(log));
    }
}

TEST_F(Probes, SixThreadsAskingTheSizeOfOneNewClipGetOneAnswer) {
    const fs::path clip = dir.path / "wide.mp4";
    make_clip(clip, 1.0, 320, 180);
    start();
    ASSERT_FALSE(mod().FFPROBE.empty());
    // Sized before the threads start, so the elements do not move while each thread writes its
    // own.
    std::vector<std::pair<int, int>> got(6);
    std::vector<std::thread> threads;
    for (auto& g : got) threads.emplace_back([&g, &clip] { g = montager::clip_dims(clip.string()); });
    for (auto& t : threads) t.join();
    for (const auto& g : got) EXPECT_EQ(g, (std::pair<int, int>{320, 180}));
    // Six askers leave a single stored entry.
    EXPECT_EQ(mod().DIMS.size(), 1u);
}

TEST_F(Probes, ALengthIsFfmpegsOwnDurationLine) {
    Env path{"PATH", bin.string()};
    start();
    // Just a line that begins with Duration counts: 00:01:02.50 is 62 + 0.5 seconds. The same word
    // inside a comment or title tag must not be read, even when it comes first, and N/A gives 0.
    const std::pair<std::string, double> rows[] = {
        {"Input #0, mov,mp4, from 'x.mp4':\n  Duration: 01:00:00.00, start: 0.000000, bitrate: 5 kb/s\n", 3600.0},
        {"  Duration: 00:01:02.50, start: 0.0\n", 62.5},
        {"  Duration: N/A, bitrate: N/A\n", 0.0},
        {"  Metadata:\n    comment         : Duration: 99:59:59.00\n  Duration: 00:00:03.00, start: 0\n", 3.0},
        {"    title           : x Duration: 99:59:59.00\n", 0.0},
        {"", 0.0},
    };
    for (const auto& [report, seconds] : rows) {
        // The path stays "x.mp4" while the report changes, so this relies on lengths being asked
        // anew at each call, unlike sizes.
        mod().FFMPEG = fake_tool(bin, "ffmpeg", FakeTool{1, 1, 1, report, ""}, log).string();
        EXPECT_DOUBLE_EQ(montager::vdur("x.mp4"), seconds) << report;
    }
}

TEST_F(Probes, TheLengthOfRealClips) {
    make_clip(dir.path / "three.mp4", 3.0);
    // ffmpeg prints this tag in its report as well, so a loose search would read almost 100 hours.
    make_clip(dir.path / "tagged.mp4", 2.5, 160, 90, {"-metadata", "comment=Duration: 99:59:59.00"});
    start();
    // The set-up leaves the ffmpeg unchosen; the first length asked for must fill it in.
    EXPECT_FALSE(mod().FFMPEG);
    // Asked before the run's set-up, the length sets the encoder up first.
    EXPECT_NEAR(montager::vdur((dir.path / "three.mp4").string()), 3.0, 0.05);
    EXPECT_EQ(mod().ENC, "libx264");
    EXPECT_NEAR(montager::vdur((dir.path / "tagged.mp4").string()), 2.5, 0.05);
}

}  // namespace
}  // namespace montager_test
