// The render step with the real chaptermark installed in the episode folder: "fill in the chapter
// timestamps" runs it and a second render finds its text file current. The other sub-steps are the render
// tests' small programs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/fs.h"
#include "common/wav.h"
#include "toolkit/support/render_run.h"

namespace {

using namespace kvtest;
using ::testing::HasSubstr;

TEST(RenderStepTimestamps, RunsTheRealChaptermarkThenSkipsIt) {
    Film f;
    EnvVar report("KV_REPORT", FIRST);
    fs::remove(f.ep / "chaptermark");
    fs::copy_file(KV_CHAPTERMARK, f.ep / "chaptermark");
    // Real takes and a real narration in place of the fixture's placeholders, as old as they were.
    kv::wav::Audio take;
    take.rate = 8000;
    take.channels = 1;
    take.samples.assign(8000 * 5, 0);
    for (int i = 1; i <= CHUNKS; ++i) {
        const fs::path p = f.out / ("0" + std::to_string(i) + ".wav");
        ASSERT_TRUE(kv::wav::write(p, take));
        set_mtime(p, -20);
    }
    take.samples.assign(8000 * 5 * CHUNKS, 0);
    ASSERT_TRUE(kv::wav::write(f.out / "episode_final.wav", take));
    set_mtime(f.out / "episode_final.wav", -10);
    write_file(f.ep / "chapters.json", R"([{"title": "Opening"}, {"title": "Reeds", "chunk": 3}])");
    set_mtime(f.ep / "chapters.json", -10);

    toolkit_test::render(f);
    EXPECT_EQ(kv::fs::read_text(f.ep / "chapters_timestamps.txt").value_or(""),
              "0:00  Opening\n0:10  Reeds\n");
    EXPECT_EQ(f.ran(), "loudtune \nvisual_map \nmontager \njudge=none\nreleasecheck \n");

    EXPECT_THAT(toolkit_test::render(f, false),
                HasSubstr("    fill in the chapter timestamps   up to date, skipped\n"));
    EXPECT_EQ(f.ran(), "");
}

}  // namespace
