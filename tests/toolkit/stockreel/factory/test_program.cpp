// The downloader as the clips step starts it: the built program copied into an episode folder the build
// factory installed, run there with no options.
#include <string>

#include <gtest/gtest.h>

#include "built_episode.h"
#include "common/json.h"
#include "common/proc.h"
#include "support/temp_dir.h"

namespace stdfs = std::filesystem;
using kv::json::Json;

namespace {

// googletest makes a new object of this class per test, so the tests do not see each other's clips
// folder; within one test, a later run finds what the earlier one left.
class Program : public ::testing::Test {
  protected:
    kv_test::TempDir tmp;
    stdfs::path ep;
    void SetUp() override {
        ep = built_episode::build(tmp.path / "ws");
        stdfs::copy_file(KV_STOCKREEL, ep / "stockreel", stdfs::copy_options::overwrite_existing);
    }
    // Stdout and stderr come back as one text in output, so a test can look for a line without
    // knowing which stream carried it.
    kv::proc::Completed run(const std::vector<std::string>& args = {}) const {
        std::vector<std::string> argv{(ep / "stockreel").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        kv::proc::Options o;
        o.cwd = ep;
        o.output = kv::proc::Output::Merged;
        o.env_changes["HOME"] = (tmp.path / "home").string();
        // A key or episode setting exported in the shell that runs the tests would otherwise
        // change what the child does: with a Pexels key, say, the line about a missing key could
        // not be expected.
        for (const char* name :
             {"PEXELS_API_KEY", "PIXABAY_API_KEY", "EPISODE_CONFIG", "EPISODE_CREDENTIALS",
              "EPISODE_VISION_SERVER", "EPISODE_VISION_LAUNCHER", "EPISODE_GPU_GATE", "KV_TOOLKIT_WITHOUT"})
            o.env_changes[name] = std::nullopt;
        return kv::proc::run(argv, o, kv::proc::after(120));
    }
};

TEST_F(Program, WithoutAKeyItRunsToItsEndAndSaysWhatIsMissing) {
    // A fatal failure in SetUp makes googletest skip the body by itself; this check also covers a
    // failed EXPECT there, after which the body would still run.
    if (HasFailure()) return;
    const auto r = run();
    EXPECT_EQ(r.code, 0) << r.output;
    for (const char* line :
         {"No stock-library key found. Add your free Pexels key with  kv_install --set-key pexels\n",
          "Wikimedia Commons still works without a key, but it is a thin source on its own.\n",
          "  no-duplicate registry: 0 clip(s) on disk, 0 distinct, 0 hashed now, 0 link(s) spent\n",
          "  sources: pexels no key | pixabay no key | commons off by default - see the note above "
          "commons()\n",
          "  [1/2] COVERAGE pass - no folder left empty (floor 4)\n",
          "  [2/2] DEPTH pass - every folder to its full target\n", " FOLDER(S) STILL HAVE NO FOOTAGE: ",
          "  tiles: 0 clip(s) read this run (0 tiles of a real frame); 0 of 0 clips in the pool have theirs "
          "on file",
          "  Now run  episode render "})
        EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
    const Json progress = kv::json::load(ep / "clips" / "_progress.json");
    EXPECT_EQ(progress["pass"], "done");
    EXPECT_EQ(progress["done"], true);
    // A run without footage still counts as finished: exit code 0 and done, with the folders that
    // got nothing listed in this report.
    EXPECT_FALSE(kv::json::load(ep / "clips" / "_ladder_report.json")["empty_ended"].empty());
    EXPECT_TRUE(stdfs::exists(ep / "clips" / "_CREDITS.txt"));
    EXPECT_TRUE(stdfs::exists(ep / "clips" / "_rules_applied.json"));
}

// Three runs share one episode folder, and the steps between them swap what stands at clips, so
// their order matters. Exit code 2 is a refused command line, 1 a run that stopped.
TEST_F(Program, OptionsAreRefusedAndAnErrorStopsWithItsThreeLines) {
    if (HasFailure()) return;
    auto r = run({"--fast"});
    EXPECT_EQ(r.code, 2);
    // Compared whole, not searched: a refused option must print these three lines and nothing
    // else.
    EXPECT_EQ(r.output,
              "ERROR: stockreel takes no options\n"
              "  why : the clips step starts it with none, in its episode folder\n"
              "  next: episode clips <number>\n");

    kv_test::spit(ep / "clips", "a file where the clips folder belongs");
    r = run();
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(
        r.output.find("  why : the footage download stopped before its end; the registry, the captions and "
                      "the clips fetched so far are kept\n"
                      "  next: episode clips 1   - it resumes from what lies on disk\n"),
        std::string::npos)
        << r.output;

    // clips/ as a link out of the episode: refused before anything is fetched or written there.
    stdfs::remove(ep / "clips");
    const stdfs::path outside = tmp.path / "outside";
    stdfs::create_directories(outside);
    stdfs::create_directory_symlink(outside, ep / "clips");
    r = run();
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(r.output.find("stockreel will not write " + (ep / "clips").string()), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("it is a symbolic link that leads out of the episode folder"), std::string::npos)
        << r.output;
    // The link resolves to this folder, so a file written through clips would show up here.
    EXPECT_TRUE(stdfs::is_empty(outside));
}

}  // namespace
