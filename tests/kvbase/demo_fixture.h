/*
 * Sets up a complete episode workspace in a temporary folder and runs the built episode program
 * against it. The constructor reads the demo package, copies the plan's side files, writes the
 * package beside them and takes the narration script from that result. It then fills a toolkit
 * folder with echo scripts and writes the settings file that points at all of it. Each call of
 * episode() passes that settings file, so runs on one Demo share one workspace and see what
 * earlier runs left there.
 */
#pragma once
// The demo episode, written through the build factory of the build tree into a fresh workspace, with a
// complete toolkit folder of small programs and a settings file; `episode(...)` runs the front end on it.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/fs.h"
#include "common/json.h"
#include "common/proc.h"
#include "factory/kv_write.h"
#include "kvbase/config.h"
#include "kvbase/step_fixture.h"

namespace kvtest {

inline const fs::path DEMO_PLAN = fs::path(KV_SOURCE_DIR) / "tests" / "factory" / "fixtures" / "demo_plan";
inline const fs::path EPISODE_PROGRAM = fs::path(KV_BINARY_DIR) / "src" / "episode" / "episode";
inline const fs::path BUILD_FACTORY = fs::path(KV_BINARY_DIR) / "factory";

struct Demo {
    // Must stay the first member: the paths below are built from it in declaration order, and it
    // is destroyed after them.
    TempDir tmp;
    fs::path ws = tmp.path / "workspace";
    fs::path ep = ws / "Episode1";
    fs::path plan = ep / "plan";
    fs::path templates = tmp.path / "toolkit";
    fs::path config = tmp.path / "episode.config.json";

    Demo() {
        factory::kv_write::Package pkg = factory::kv_write::read_package(DEMO_PLAN, 1, std::size_t{2});
        for (const char* name : {"ep1_p1.txt", "ep1_p2.txt", "spans.json", "zones.json", "chapters.json",
                                 "kit.json", "footage_rules.json"}) {
            write_file(plan / name, *kv::fs::read_bytes(DEMO_PLAN / name));
        }
        factory::kv_write::write_package(
            plan, pkg, Json::object(),
            Json::parse(R"({"topic": "The Salt Marsh at Dusk", "episode_number": 1, "writer": "paste"})"),
            (BUILD_FACTORY / "builder").string());
        // script.txt is not among the files copied above, so this read has to come after
        // write_package has filled the plan folder.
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
        Json settings{
            {"workspace", ws.string()},
            {"tools", {{"factory_dir", BUILD_FACTORY.string()}, {"template_dir", templates.string()}}},
            {"voice", {{"reference", (tmp.path / "narrator.wav").string()}}}};
        write_file(config, settings.dump(2));
    }

    kv::proc::Completed episode(const std::vector<std::string>& args,
                                const std::map<std::string, std::optional<std::string>>& env = {},
                                double seconds = 120) const {
        std::vector<std::string> argv = {EPISODE_PROGRAM.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.push_back("--config");
        argv.push_back(config.string());
        kv::proc::Options o;
        o.env_changes = env;
        // Set after the caller's env is copied in, so an entry of the caller's for either name is
        // replaced and the run depends on --config.
        o.env_changes["EPISODE_ENGINES"] = std::nullopt;
        o.env_changes["EPISODE_CONFIG"] = std::nullopt;
        return kv::proc::run(argv, o, kv::proc::after(seconds));
    }
};

}  // namespace kvtest
