// `episode clips 1` on the demo episode through the clips step: the build installs the real downloader from
// the toolkit folder, the step starts the stand-in picture judge through its launcher and runs the downloader
// against the stand-in stock library; a second run resumes from what lies on disk.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kvbase/demo_fixture.h"
#include "standins/standin_helpers.h"

namespace {

using namespace kvtest;
using ::testing::HasSubstr;

// Looks exactly one level down: files lying directly in the clips folder, such as _progress.json,
// are not counted, nor are clips nested deeper. directory_iterator throws when the folder is
// missing, so call this only after a clips run has succeeded.
int clips_on_disk(const fs::path& clips) {
    int n = 0;
    for (const auto& folder : fs::directory_iterator(clips))
        if (folder.is_directory())
            for (const auto& f : fs::directory_iterator(folder.path()))
                if (f.path().extension() == ".mp4") ++n;
    return n;
}

TEST(DemoClips, FillsThePoolThroughTheStepThenResumesFromTheDisk) {
    Demo d;
    // copy_file refuses to overwrite an existing target, so whatever the fixture put at this path
    // has to go first.
    fs::remove(d.templates / "stockreel");
    fs::copy_file(KV_TOOLKIT_STOCKREEL, d.templates / "stockreel");
    const int library_port = standin_test::free_port();
    standin_test::Server library({standin_test::program("stock-library/stock-library"), "--port",
                                  std::to_string(library_port), "--cache", (d.tmp.path / "stock").string()},
                                 library_port);
    library.use_tls(d.tmp.path / "stock" / "tls" / "ca.pem");
    ASSERT_TRUE(library.wait_up());
    // Nothing listens on this port yet. The number goes into the config for the clips step to use,
    // and the test probes it again once the step has ended.
    const int judge_port = free_ports(1);
    Json settings = kv::json::load(d.config);
    // Assigns a whole new object, so any other vision keys the fixture's config held are dropped.
    settings["vision"] = {{"launcher", KV_JUDGE_LAUNCHER},
                          {"server_url", "http://127.0.0.1:" + std::to_string(judge_port)}};
    write_file(d.config, settings.dump(2));
    // All three stock sites point at the one local library server. The credentials path names a
    // file this test does not create, so the keys come from the two variables above it.
    std::map<std::string, std::optional<std::string>> env = {
        {"PEXELS_API_KEY", "standin-pexels-key-0123456789"},
        {"PIXABAY_API_KEY", "standin-pixabay-key-0123456789"},
        {"EPISODE_CREDENTIALS", (d.tmp.path / "none.json").string()},
        {"KV_STOCK_PEXELS_URL", library.url()},
        {"KV_STOCK_PIXABAY_URL", library.url()},
        {"KV_STOCK_COMMONS_URL", library.url()},
        {"EPISODE_CA_FILE", library.ca_file().string()},
        {"HOME", (d.tmp.path / "home").string()},
        {"KV_JUDGE_LOG", (d.tmp.path / "judge.log").string()}};
    for (const char* n : {"EPISODE_VISION_SERVER", "EPISODE_VISION_LAUNCHER", "EPISODE_GPU_GATE",
                          "KV_TOOLKIT_WITHOUT", "KV_JUDGE_FAULTS", "EPISODE_STRICT_FIT"})
        env[n] = std::nullopt;
    // Each call works on its own copy of env and puts --config last, so {"build", "1"} runs as:
    // program build 1 --config <path>.
    const auto episode = [&](const std::vector<std::string>& args) {
        std::vector<std::string> argv = {EPISODE_PROGRAM.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.insert(argv.end(), {"--config", d.config.string()});
        kv::proc::Options o;
        o.env_changes = env;
        o.env_changes["EPISODE_ENGINES"] = std::nullopt;
        o.env_changes["EPISODE_CONFIG"] = std::nullopt;
        return kv::proc::run(argv, o, kv::proc::after(900));
    };

    const auto built = episode({"build", "1"});
    ASSERT_EQ(built.code, 0) << built.output;
    // The template was copied from this same file, so equal bytes show that build installed it
    // unchanged.
    EXPECT_EQ(kv::fs::read_bytes(d.ep / "stockreel"), kv::fs::read_bytes(KV_TOOLKIT_STOCKREEL));

    const auto first = episode({"clips", "1"});
    ASSERT_EQ(first.code, 0) << first.output;
    // Each fragment is searched for on its own, so their order is not checked. Several stop just
    // before a part that varies, such as the port number.
    for (const char* line :
         {"episode 1: clips - fetch stock footage for the episode's subjects",
          "  starting the picture judge on port ", "  picture judge: ON (",
          "  [1/2] COVERAGE pass - no folder left empty (floor 4)",
          "  [2/2] DEPTH pass - every folder to its full target", "  EVERY folder has footage. 0 empty",
          "  Now run  episode render ", "  the picture judge closed",
          "[done] clips    "})
        EXPECT_THAT(first.output, HasSubstr(line)) << line;
    const int n = clips_on_disk(d.ep / "clips");
    EXPECT_GT(n, 0);
    EXPECT_EQ(kv::json::load(d.ep / "clips" / "_progress.json")["pass"], "done");
    EXPECT_THAT(episode({"status", "1"}).output, HasSubstr("  clips  done  "));
    EXPECT_FALSE(standin_test::listening(judge_port)) << "the step closes the judge it started";

    // The step's reading of the passages rewrote the plan's searches, so the episode is built again first.
    ASSERT_EQ(episode({"build", "1"}).code, 0);
    const auto second = episode({"clips", "1"});
    ASSERT_EQ(second.code, 0) << second.output;
    // The count taken after the first run must come back exactly. With n = 12 the text sought is
    // "registry: 12 clip(s) on disk", and the space before the number keeps 112 from matching.
    EXPECT_THAT(second.output, HasSubstr("  no-duplicate registry: " + std::to_string(n) + " clip(s) on disk"));
    EXPECT_THAT(second.output, HasSubstr("[done] clips    "));
}

}  // namespace
