// The front end on the demo episode: `episode build 1` installs the written demo package through the
// build factory of the build tree, and `episode voice 1 --dry-run` shows the engines it would start on a
// faked 48 GB card.
#include <gtest/gtest.h>

#include "common/fs.h"
#include "common/json.h"
#include "common/proc.h"
#include "factory/kv_write.h"
#include "kvbase/config.h"
#include "kvbase/step_fixture.h"

namespace {

using namespace kvtest;
namespace kw = factory::kv_write;

const fs::path FIXTURE = fs::path(KV_SOURCE_DIR) / "tests" / "factory" / "fixtures" / "demo_plan";
const fs::path EPISODE = fs::path(KV_BINARY_DIR) / "src" / "episode" / "episode";
const fs::path FACTORY = fs::path(KV_BINARY_DIR) / "factory";

struct Demo {
    TempDir tmp;
    fs::path ws = tmp.path / "workspace";
    fs::path ep = ws / "Episode1";
    fs::path plan = ep / "plan";
    fs::path templates = tmp.path / "toolkit";
    fs::path config = tmp.path / "episode.config.json";

    Demo() {
        kw::Package pkg = kw::read_package(FIXTURE, 1, std::size_t{2});
        for (const char* name : {"ep1_p1.txt", "ep1_p2.txt", "spans.json", "zones.json", "chapters.json",
                                 "kit.json", "footage_rules.json"}) {
            write_file(plan / name, *kv::fs::read_bytes(FIXTURE / name));
        }
        kw::write_package(
            plan, pkg, Json::object(),
            Json::parse(R"({"topic": "The Salt Marsh at Dusk", "episode_number": 1, "writer": "paste"})"),
            (FACTORY / "builder").string());
        write_file(ep / "NARRATION SCRIPT.txt", *kv::fs::read_text(plan / "script.txt"));
        // A complete toolkit folder of small programs standing in for the toolkit.
        Json names = kvbase::config::DEFAULTS()["tools"]["required_template_files"];
        for (const char* n :
             {"voicetake", "splitvoice", "submend", "loudtune", "releasecheck", "chaptermark", "matchgrade",
              "vram", "test_vram", "run_full_auto.sh", "stampvars", "montager", "stockreel"}) {
            names.push_back(n);
        }
        for (const auto& n : names)
            write_script(templates / n.get<std::string>(), "echo " + n.get<std::string>() + "\n");
        write_file(tmp.path / "narrator.wav", "RIFF");
        Json settings{{"workspace", ws.string()},
                      {"tools", {{"factory_dir", FACTORY.string()}, {"template_dir", templates.string()}}},
                      {"voice", {{"reference", (tmp.path / "narrator.wav").string()}}}};
        write_file(config, settings.dump(2));
    }

    kv::proc::Completed episode(const std::vector<std::string>& args,
                                const std::map<std::string, std::optional<std::string>>& env = {}) const {
        std::vector<std::string> argv = {EPISODE.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.push_back("--config");
        argv.push_back(config.string());
        kv::proc::Options o;
        o.env_changes = env;
        o.env_changes["EPISODE_ENGINES"] = std::nullopt;
        o.env_changes["EPISODE_CONFIG"] = std::nullopt;
        return kv::proc::run(argv, o, kv::proc::after(120));
    }
};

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
