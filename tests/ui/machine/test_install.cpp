// The setup window's facts and the installers' command lines.
#include <filesystem>

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "ui/machine.h"

namespace {

namespace fs = std::filesystem;
namespace config = kvbase::config;
namespace machine = ui::machine;
using kv::json::Json;
using kv_test::spit;

TEST(MachineInstall, installed_ready_reads_the_setup_record) {
    kv_test::TempDir tmp("kv-machine-install");
    struct Case {
        std::string name;
        // nullopt means that no file is written, whereas an empty string writes an empty file.
        // Both must give the same empty answer.
        std::optional<std::string> record;
        std::string answer;
    };
    // Only a doctor_exit that is the number zero counts, so 0 and 0.0 pass while false and the
    // text "0" do not. The answer is then last_run, or READY when that is missing or empty, so
    // that a finished setup never yields the empty text that means "not ready". A byte-order mark
    // before the JSON is skipped.
    for (const Case& c : std::vector<Case>{
             {"no record", std::nullopt, ""},
             {"bad JSON", "{doctor_exit", ""},
             {"an empty document", "", ""},
             {"doctor_exit 1", R"({"doctor_exit": 1, "last_run": "2026-01-02 03:04:05"})", ""},
             {"doctor_exit 0", R"({"doctor_exit": 0, "last_run": "2026-01-02 03:04:05"})", "2026-01-02 03:04:05"},
             {"0.0 with a byte-order mark", "\xEF\xBB\xBF{\"doctor_exit\": 0.0, \"last_run\": \"then\"}", "then"},
             {"0 without last_run", R"({"doctor_exit": 0})", "READY"},
             {"0 with an empty last_run", R"({"doctor_exit": 0, "last_run": ""})", "READY"},
             {"no doctor_exit", R"({"last_run": "x"})", ""},
             {"false", R"({"doctor_exit": false})", ""},
             {"the text 0", R"({"doctor_exit": "0"})", ""},
             {"a list", "[0]", ""},
         }) {
        SCOPED_TRACE(c.name);
        // Clears the record of the previous case, or "no record" could read an old one. Removing a
        // file that is not there is no error.
        fs::remove(tmp.path / "install_state.json");
        if (c.record) spit(tmp.path / "install_state.json", *c.record);
        EXPECT_EQ(machine::installed_ready(tmp.path.string()), c.answer);
    }
}

TEST(MachineInstall, the_setup_window_and_the_commands) {
    kv_test::TempDir tmp("kv-machine-install");
    const fs::path root = tmp.path / "root";
    spit(root / "install_state.json", R"({"doctor_exit": 0, "last_run": "yesterday"})");
    spit(root / "config.json", Json{{"install_root", root.string()}, {"output_root", (tmp.path / "films").string()}}.dump());
    ui::core::World world((root / "config.json").string());

    // A record but no runnable installer: not bootstrapped, so `installed` is not read.
    spit(root / "install" / "install", "#!/bin/sh\n");
    Json state = machine::setup_wizard_state(world);
    std::vector<std::string> keys;
    for (auto it = state.begin(); it != state.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"root", "keys", "workspace", "installer", "bootstrapped", "installed"}));
    EXPECT_EQ(state["root"], root.string());
    EXPECT_EQ(state["installer"], true);
    EXPECT_EQ(state["bootstrapped"], false);
    // The record on disk does report a finished setup, but it is not consulted while the installer
    // cannot run.
    EXPECT_EQ(state["installed"], "");
    // Execute permission is the one thing that changes before the second reading, so it alone
    // accounts for the new `bootstrapped` and `installed`.
    fs::permissions(root / "install" / "install", fs::perms::owner_all);
    state = machine::setup_wizard_state(world);
    EXPECT_EQ(state["bootstrapped"], true);
    EXPECT_EQ(state["installed"], "yesterday");

    const std::string installer = (root / "install" / "install").string();
    auto wizard = machine::setup_wizard_command(world);
    EXPECT_EQ(wizard.argv, (std::vector<std::string>{installer, "--root", root.string(), "--non-interactive"}));
    EXPECT_EQ(wizard.env, (std::map<std::string, std::string>{{"KV_PROGRESS_JSON", "1"}}));
    // The folder holds a blank and must stay one argument. The command is a list of arguments, so
    // no quoting is added.
    wizard = machine::setup_wizard_command(world, "/films here");
    EXPECT_EQ(wizard.argv.back(), "/films here");
    EXPECT_EQ(wizard.argv.at(wizard.argv.size() - 2), "--output-root");

    const std::string kv_install = (fs::path(ui::core::PRODUCT_DIR()) / "kv_install").string();
    struct Case {
        std::string name;
        std::optional<Json> file;  // nullopt: the settings name no existing file
        Json settings;             // used when there is no file
        bool check;
        std::vector<std::string> argv;
        std::map<std::string, std::string> env;
    };
    const fs::path f = tmp.path / "case" / "config.json";
    // An install_root from the file is passed on even if the folder does not exist, unlike in
    // install_root_of, which then turns to the file's folder. Without the setting, the folder of
    // an existing file is used. EPISODE_CONFIG is set only when there is such a file, and
    // EPISODE_CREDENTIALS only when it names a credentials file. The voice clip loses the blanks
    // around it.
    const std::vector<Case> cases{
        {"--check right after --non-interactive", Json{{"install_root", "/gone/root"}, {"credentials_file", "/k/c.json"}}, {}, true,
         {kv_install, "--non-interactive", "--check", "--install-root", "/gone/root", "--output-root", "/gone/root", "--genre",
          "sleep_documentary"},  // an installer file without output_root works in its root
         {{"EPISODE_CONFIG", f.string()}, {"EPISODE_CREDENTIALS", "/k/c.json"}}},
        {"no install_root with an existing file", Json{{"voice", {{"reference", " /v.wav "}}}, {"workspace", "/w"}}, {}, false,
         {kv_install, "--non-interactive", "--install-root", f.parent_path().string(), "--output-root", "/w", "--voice-clip", "/v.wav",
          "--genre", "sleep_documentary"},
         {{"EPISODE_CONFIG", f.string()}}},
        {"neither", std::nullopt, Json::object(), false, {kv_install, "--non-interactive", "--genre", "sleep_documentary"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the file of the previous case, so that the last one really finds no settings at
        // this path.
        fs::remove_all(f.parent_path());
        ui::core::World w(f.string());
        if (c.file) {
            spit(f, c.file->dump());
            // Loaded again because the World above was built before the file existed and knows
            // nothing of its contents.
            w = ui::core::World(f.string());
        } else {
            // The config's path names no file either, so no root can be derived from it and the
            // command leaves out both root options.
            w.cfg = config::Config(c.settings, (tmp.path / "nowhere.json").string());
        }
        const auto cmd = machine::install_command(w, c.check);
        EXPECT_EQ(cmd.argv, c.argv);
        EXPECT_EQ(cmd.env, c.env);
    }
}

}  // namespace
