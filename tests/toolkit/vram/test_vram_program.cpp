// The card reader program as a person or a script runs it in an episode folder, against the stand-in driver.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "common/proc.h"
#include "kvbase/vram.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using kv_test::Ran;

class VramProgram : public ::testing::Test {
  protected:
    kv_test::TempDir root{"kv-vram-program"};

    // A copy of the program in a folder of its own, as the build installs it into an episode folder.
    fs::path install(const std::string& folder) {
        const fs::path dir = root.path / folder;
        fs::create_directories(dir);
        fs::copy_file(KV_VRAM_PROGRAM, dir / "vram", fs::copy_options::overwrite_existing);
        return dir / "vram";
    }

    // Runs `program` with the stand-in driver on the search path (or, with `card` false, a search path
    // that has no driver on it).
    Ran run(const fs::path& program, const std::vector<std::string>& args, bool card = true,
            std::map<std::string, std::optional<std::string>> env = {}) {
        std::vector<std::string> argv{program.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        kv::proc::Options opts;
        opts.env_changes = std::move(env);
        opts.env_changes["EPISODE_ENGINES"] = std::nullopt;
        opts.env_changes["PATH"] =
            card ? std::string(KV_BINARY_DIR) + "/standins/nvidia-smi:/usr/bin:/bin" : root.path.string();
        return kv_test::run_program(argv, opts);
    }
};

TEST_F(VramProgram, ReadsTheCardsTheDriverReports) {
    const fs::path vram = install("ep");
    EXPECT_EQ(run(vram, {"--engines"}, true, {{"KV_FAKE_GPU_MIB", "49152"}}).out, "3\n");

    const Ran two =
        run(vram, {"--json"}, true, {{"KV_FAKE_GPU_NAME", "Twin"}, {"KV_FAKE_GPU_MIB", "12288,12288"}});
    EXPECT_EQ(two.code, 0);
    EXPECT_NE(two.out.find("  \"gib\": 12.0,\n"), std::string::npos);
    const kv::json::Json got = kv::json::parse(two.out);
    EXPECT_EQ(got["card_count"], 2);
    EXPECT_EQ(got["nominal_gb"], 12);
    EXPECT_EQ(got["engines"], 1);
    EXPECT_EQ(
        got["line"],
        "12 GB card detected (Twin): running 1 speech engine, which runs the whole pipeline. 2 GPUs found; "
        "the largest single card decides, never their total.");

    // A card the driver cannot size beside one it can, and a bad status after a readable card.
    const Ran odd =
        run(vram, {"--json"}, true,
            {{"KV_FAKE_GPU_OUTPUT", "Card A, [N/A]\nCard B, 8192 MiB"}, {"KV_FAKE_GPU_EXIT", "3"}});
    const kv::json::Json oddly = kv::json::parse(odd.out);
    EXPECT_EQ(oddly["ok"], true);
    EXPECT_EQ(oddly["reason"], "");
    EXPECT_EQ(oddly["card_count"], 1);
    EXPECT_EQ(oddly["name"], "Card B");

    const Ran garbage = run(vram, {"--line"}, true, {{"KV_FAKE_GPU_OUTPUT", "no cards here"}});
    EXPECT_EQ(
        garbage.out,
        "GPU VRAM could not be read (the graphics driver answered nothing this could read): running 1 speech "
        "engine, the safe choice.\n");
    const Ran failed = run(vram, {"--line"}, true, {{"KV_FAKE_GPU_FAIL", "NVIDIA-SMI has failed"}});
    EXPECT_EQ(failed.out,
              "GPU VRAM could not be read (the graphics driver returned an error: NVIDIA-SMI has failed): "
              "running 1 "
              "speech engine, the safe choice.\n");
}

TEST_F(VramProgram, NoDriverIsTheSafeChoice) {
    const Ran r = run(install("ep"), {}, false);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(
        r.out.substr(0, r.out.find('\n')),
        "GPU VRAM could not be read (nvidia-smi is not on this machine, so no NVIDIA driver was found): "
        "running 1 speech engine, the safe choice.");
    EXPECT_NE(r.out.find("  engine on port 7860 would record chunks 1-220\n"), std::string::npos);
}

TEST_F(VramProgram, PlansTheEpisodeBesideIt) {
    const fs::path with_map = install("with-map");
    kv_test::spit(with_map.parent_path() / kvbase::vram::VISUAL_MAP_FILE,
                  R"({"version": 1, "N_CHUNKS": 96})");
    EXPECT_EQ(run(with_map, {"--plan", "--force", "2"}).out, "7860 1 48\n7861 49 96\n");
    EXPECT_EQ(run(install("without-map"), {"--plan"}).out, "7860 1 220\n");

    // Started through a link from elsewhere, it still reads the folder it is installed in.
    fs::create_symlink(with_map, root.path / "linked");
    EXPECT_EQ(run(root.path / "linked", {"--plan"}, false).out, "7860 1 96\n");

    const Ran four = run(with_map, {"--plan", "--chunks", "10", "--force", "4"});
    EXPECT_EQ(four.code, 0);
    EXPECT_EQ(four.out, "7860 1 3\n7861 4 6\n7862 7 8\n7863 9 10\n");
}

TEST_F(VramProgram, HelpAndUsageErrors) {
    const fs::path vram = install("ep");
    const Ran help = run(vram, {"-h"});
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.out, kvbase::vram::USAGE() + "\n");
    const Ran typo = run(vram, {"--egnines"});
    EXPECT_EQ(typo.code, 2);
    EXPECT_EQ(typo.out, "");
    EXPECT_EQ(typo.err, "unknown option: --egnines\n\n" + kvbase::vram::USAGE());
}

}  // namespace
