// The QA gate as the render step meets it: the built gate in a rendered episode folder, its verdict read back
// by the step.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/fs.h"
#include "common/proc.h"
#include "common/wav.h"
#include "kvbase/errors.h"
#include "kvbase/film_fixture.h"

namespace {

using namespace kvtest;
using kvbase::errors::KVError;
using kvbase::steps::RenderStep;

TEST(GateInTheRender, PassesAndFails) {
    Film f;
    fs::copy_file(KV_RELEASECHECK, f.ep / "releasecheck", fs::copy_options::overwrite_existing);
    EnvVar report("KV_REPORT", FIRST);
    EnvVar config("EPISODE_CONFIG", (f.ws.path / "no-config.json").string());
    // The montager lays a real film as long as the master, picture and sound, for the gate to read.
    const fs::path made = f.ws.path / "made.mkv";
    ASSERT_EQ(kv::proc::run({"ffmpeg",     "-v",
                             "error",      "-y",
                             "-f",         "lavfi",
                             "-i",         "color=c=gray:s=64x64:r=30:d=0.1",
                             "-f",         "lavfi",
                             "-t",         "0.1",
                             "-i",         "anullsrc=r=24000:cl=mono",
                             "-c:v",       "libx264",
                             "-preset",    "ultrafast",
                             "-c:a",       "flac",
                             made.string()})
                  .code,
              0);
    EnvVar film("KV_FILM", made.string());
    RenderStep step;
    {
        auto c = f.rctx();
        EXPECT_EQ(step.execute(c), "video built and the QA gate passed (0.0 MB) - footage fit 91%");
        EXPECT_EQ(RenderStep::qa_verdict(c), std::optional<std::string>("PASS"));
        EXPECT_TRUE(kvbase::steps::episode_finished(c));
        f.ran();
        // The PASS names the film it judged: a film of the same size and time put in its place after is no
        // longer passed, and the one judged is again.
        const fs::path video = f.out / "episode_video.mkv";
        const std::string judged = *kv::fs::read_bytes(video);
        const auto when = fs::last_write_time(video);
        kv::fs::atomic_write(video, std::string(judged.size(), '\0'));
        fs::last_write_time(video, when);
        EXPECT_EQ(step.evidence(c).second, "the film changed after the QA gate: run the render again");
        EXPECT_FALSE(kvbase::steps::episode_finished(c));
        kv::fs::atomic_write(video, judged);
        fs::last_write_time(video, when);
        EXPECT_TRUE(kvbase::steps::episode_finished(c));
    }
    {
        // Dead air in a take the recorder passed and joined (the times kept, so the verify stays done): only
        // the gate finds it. A verify report that still needs review is refused before the render begins.
        kv::wav::Audio a{22050, 1, {}};
        a.samples.assign(5000, 1000);
        a.samples.insert(a.samples.end(), 22050, 0);
        a.samples.insert(a.samples.end(), 5000, 1000);
        for (const fs::path& p : {f.out / "01.wav", f.out / "episode_final.wav"}) {
            const auto when = fs::last_write_time(p);
            ASSERT_TRUE(kv::wav::write(p, a));
            fs::last_write_time(p, when);
        }
        auto c = f.rctx({}, true);
        try {
            step.execute(c);
            ADD_FAILURE() << "the render passed a film that needs review";
        } catch (const KVError& e) {
            EXPECT_EQ(e.fix(), "the gate above names what is wrong. Fix that, then: episode render 7");
        }
        EXPECT_EQ(RenderStep::qa_verdict(c), std::optional<std::string>("FAIL"));
        EXPECT_THAT(*kv::fs::read_text(f.out / "qa_verdict.txt"),
                    ::testing::HasSubstr("\nX  DEAD AIR in 1 chunk(s) - worst 01.wav 1.0s. Repair: "));
    }
}

}  // namespace
