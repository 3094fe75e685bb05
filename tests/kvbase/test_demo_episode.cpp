// The front end on the demo episode: `episode build 1` installs the written demo package through the
// build factory of the build tree, and `episode voice 1 --dry-run` shows the engines it would start on a
// faked 48 GB card.
#include <gtest/gtest.h>

#include "kvbase/demo_fixture.h"

namespace {

using namespace kvtest;

TEST(DemoEpisode, BuildInstallsItThenVoiceShowsItsEngines) {
    Demo d;
    auto built = d.episode({"build", "1"});
    ASSERT_EQ(built.code, 0) << built.output;
    EXPECT_NE(built.output.find("done: montage preflight passed: coverage"), std::string::npos)
        << built.output;
    for (const char* name : {"script.txt", "spec.json", "zones.json", "chapters.json", "visual_map",
                             "voicetake", "splitvoice"}) {
        EXPECT_TRUE(fs::exists(d.ep / name)) << name;
    }
    EXPECT_EQ(kv::fs::read_text(d.ep / ".korvane" / "built_plan.txt")->size(), 24u);

    // Built and fresh: the dry run of the voice step plans three engines on the faked card.
    auto plan =
        d.episode({"voice", "1", "--dry-run"},
                  {{"PATH", std::string(KV_BINARY_DIR) + "/standins/nvidia-smi:" + std::getenv("PATH")},
                   {"KV_FAKE_GPU_MIB", "49140"}});
    ASSERT_EQ(plan.code, 0) << plan.output;
    EXPECT_NE(plan.output.find(
                  "48 GB card detected (NVIDIA GeForce RTX 4090): running 3 speech engines in parallel."),
              std::string::npos)
        << plan.output;
    for (const char* line : {"record chunks 1-4 on the engine at port 7860 with splitvoice",
                             "record chunks 5-8 on the engine at port 7861 with splitvoice",
                             "record chunks 9-12 on the engine at port 7862 with splitvoice"}) {
        EXPECT_NE(plan.output.find(line), std::string::npos) << line << "\n" << plan.output;
    }
    EXPECT_EQ(plan.output.find("needs"), std::string::npos) << plan.output;
}

}  // namespace
