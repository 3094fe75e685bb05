// The render step with the real loudtune installed in the episode folder: "master the audio" runs it and a
// second render finds the master current. The later sub-steps are the render tests' small programs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/proc.h"
#include "common/wavcheck.h"
#include "support/temp_dir.h"
#include "toolkit/loudtune/narration.h"
#include "toolkit/support/render_run.h"

namespace {

using namespace kvtest;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(RenderStepMaster, RunsTheRealLoudtuneThenSkipsIt) {
    Film f;
    EnvVar report("KV_REPORT", FIRST);
    fs::remove(f.ep / "loudtune");
    fs::copy_file(KV_LOUDTUNE, f.ep / "loudtune");
    const fs::path narration = f.out / "episode_final.wav";
    fs::remove(narration);
    loudtune_test::make_narration(narration, 3);
    set_mtime(narration, -10);

    toolkit_test::render(f);
    const fs::path master = f.out / "episode_final_master.wav";
    EXPECT_TRUE(kv::wavcheck::wav_is_whole(master, *kv::wavcheck::_wav_seconds(narration).seconds));
    EXPECT_EQ(
        kv::proc::run({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,sample_rate,channels",
                       "-of", "default=nw=1", master.string()})
            .output,
        "codec_name=pcm_s16le\nsample_rate=48000\nchannels=2\n");
    EXPECT_FALSE(fs::exists(f.out / "_master_denoised.wav"));
    EXPECT_EQ(f.ran(), "visual_map \nmontager \njudge=none\nchaptermark \nreleasecheck \n");

    EXPECT_THAT(toolkit_test::render(f, false),
                HasSubstr("    master the audio                 up to date, skipped\n"));
    EXPECT_EQ(f.ran(), "");

    // A header that lies about its sizes, touched after: loudtune's own test finds it not whole, so the
    // render masters again (with loudtune's line) and cuts the film to the new master.
    {
        std::string bytes = kv_test::slurp(master);
        const std::size_t data = bytes.find("data");
        ASSERT_NE(data, std::string::npos);
        for (const std::size_t at : {std::size_t{4}, data + 4}) bytes.replace(at, 4, "\xF0\xFF\xFF\xFF");
        kv_test::spit(master, bytes);
        // The broken master was touched after the narration, and the film and what follows it after that.
        set_mtime(master, -8);
        for (const char* name : {"episode_video.mkv", "qa_verdict.txt"}) set_mtime(f.out / name, -5);
        set_mtime(f.ep / "chapters_timestamps.txt", -5);
    }
    ASSERT_FALSE(kv::wavcheck::wav_is_whole(master, std::nullopt));
    const std::string out = toolkit_test::render(f, false);
    EXPECT_THAT(out, HasSubstr("episode_final_master.wav is newer than the narration but not a whole file - "
                               "mastering again."));
    EXPECT_THAT(out, Not(HasSubstr("master the audio                 up to date, skipped")));
    EXPECT_TRUE(kv::wavcheck::wav_is_whole(master, *kv::wavcheck::_wav_seconds(narration).seconds));
    EXPECT_THAT(f.ran(), HasSubstr("montager \n"));
}

}  // namespace
