// The render step with the real montager installed in the episode folder: "assemble the video" cuts the film
// from the episode's pools, and a second render finds it current. The other sub-steps are the render tests'
// small programs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/proc.h"
#include "common/wav.h"
#include "toolkit/support/render_run.h"

namespace {

using namespace kvtest;
using ::testing::HasSubstr;

void clip(const fs::path& p) {
    fs::remove(p);
    const auto r = kv::proc::run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=480x270:rate=30",
                                  "-t", "3", "-vf", "noise=alls=80:allf=t", "-pix_fmt", "yuv420p", p.string()});
    ASSERT_EQ(r.code, 0) << r.output;
}

TEST(RenderStepAssemble, RunsTheRealMontagerThenSkipsIt) {
    Film f;
    EnvVar report("KV_REPORT", FIRST);
    EnvVar gate("EPISODE_GPU_GATE", std::nullopt);
    fs::remove(f.ep / "montager");
    fs::copy_file(KV_MONTAGER, f.ep / "montager");
    clip(f.clips / "c01" / "01.mp4");
    clip(f.clips / "c02" / "01.mp4");
    write_file(f.ep / "visual_map.json",
               Json{{"version", 1},
                    {"episode", 7},
                    {"CREATURES", Json::array({Json{{"idx", 1}, {"name", "Heron"}, {"chunk", 1}, {"dir", "c01"}},
                                               Json{{"idx", 2}, {"name", "Otter"}, {"chunk", 4}, {"dir", "c02"}}})}}
                   .dump());
    // Real takes and a real narration in place of the fixture's placeholders, as old as they were.
    kv::wav::Audio take;
    take.rate = 8000;
    take.channels = 1;
    take.samples.assign(8000, 0);
    for (int i = 1; i <= CHUNKS; ++i) {
        const fs::path p = f.out / ("0" + std::to_string(i) + ".wav");
        ASSERT_TRUE(kv::wav::write(p, take));
        set_mtime(p, -20);
    }
    take.samples.assign(8000 * CHUNKS, 0);
    ASSERT_TRUE(kv::wav::write(f.out / "episode_final.wav", take));
    set_mtime(f.out / "episode_final.wav", -10);

    const std::string out = toolkit_test::render(f, false);
    EXPECT_THAT(out, HasSubstr("    assemble the video"));
    const fs::path film = f.out / "episode_video.mkv";
    const auto streams = kv::proc::run({"ffprobe", "-v", "error", "-show_entries",
                                        "stream=codec_name,width,height,r_frame_rate", "-of", "csv=p=0", film.string()});
    EXPECT_EQ(streams.output, "h264,3840,2160,30/1\nflac,0/0\n") << out;
    const auto dur = kv::proc::run({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0",
                                    film.string()});
    EXPECT_NEAR(std::stod(dur.output), CHUNKS * 1.0, 0.5);
    EXPECT_FALSE(fs::exists(f.out / "_segments"));
    EXPECT_EQ(f.ran(), "loudtune \nvisual_map \nchaptermark \nreleasecheck \n");

    EXPECT_THAT(toolkit_test::render(f, false), HasSubstr("    assemble the video               up to date, skipped\n"));
    EXPECT_EQ(f.ran(), "");
}

}  // namespace
