// The launched settings file: which file a write goes to, the merge in both shapes, the workspace, the
// install root, and writes at once from many threads.
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "common/fs.h"
#include "support/temp_dir.h"
#include "ui/machine.h"
#include "ui/refusal.h"

namespace {

namespace fs = std::filesystem;
namespace config = kvbase::config;
namespace machine = ui::machine;
using kv::json::Json;
using kv_test::slurp;
using kv_test::spit;

// The program folder is a setting of the whole process, not of a World, so TearDown has to take it
// back or later tests would see this fixture's folder. With the program in root/program, the
// install root works out as root.
class MachineConfig : public ::testing::Test {
  protected:
    kv_test::TempDir tmp{"kv-machine-config"};
    void SetUp() override {
        fs::create_directories(tmp.path / "root" / "program");
        config::set_program_dir_for_tests((tmp.path / "root" / "program").string());
    }
    void TearDown() override { config::set_program_dir_for_tests(""); }
    ui::core::World loaded(const fs::path& p) const { return ui::core::World(p.string()); }
    // Gives a World a config built in memory. The path handed to the constructor names no file;
    // where a write goes is then decided by the path inside `cfg`.
    ui::core::World with(const config::Config& cfg) const {
        ui::core::World w((tmp.path / "none.json").string());
        w.cfg = cfg;
        return w;
    }
};

TEST_F(MachineConfig, writes_merge_into_the_file_in_its_own_shape) {
    struct Case {
        std::string name;
        std::string before;  // "" : no file
        std::vector<std::pair<std::string, Json>> pairs;
        std::string after;
    };
    // A file with install_root keeps the installer's names: workspace is written as output_root
    // and voice.reference as voice.reference_clip. Any other file takes the dotted key as it is,
    // so voice.reference becomes {"voice": {"reference": ...}}, replacing a plain text that stood
    // at "voice". A value that is a record takes the place of the old record rather than being
    // merged into it, and the last of two equal keys wins.
    const std::vector<Case> cases{
        {"installer shape",
         R"({"install_root": "/r", "output_root": "/old", "voice": {"reference_clip": "/a.wav"}, "tools": {"ffmpeg": "/f"}})",
         {{"workspace", "/films"}, {"voice.reference", "/b.wav"}, {"updates.check", false}},
         "{\n  \"install_root\": \"/r\",\n  \"output_root\": \"/films\",\n  \"voice\": {\n    \"reference_clip\": \"/b.wav\"\n  },\n"
         "  \"tools\": {\n    \"ffmpeg\": \"/f\"\n  },\n  \"updates\": {\n    \"check\": false\n  }\n}\n"},
        {"flat, voice was text", R"({"workspace": "/w", "voice": "loud"})", {{"voice.reference", "/c.wav"}},
         "{\n  \"workspace\": \"/w\",\n  \"voice\": {\n    \"reference\": \"/c.wav\"\n  }\n}\n"},
        {"a record replaces the whole record", R"({"voice": {"params": {"a": 1, "b": 2}, "preset": "x"}})",
         {{"voice.params", Json{{"duration_factor", 1.08}}}},
         "{\n  \"voice\": {\n    \"params\": {\n      \"duration_factor\": 1.08\n    },\n    \"preset\": \"x\"\n  }\n}\n"},
        {"two pairs of one key", R"({})", {{"workspace", "/one"}, {"workspace", "/two"}},
         "{\n  \"workspace\": \"/two\"\n}\n"},
        {"non-ASCII escaped", R"({})", {{"workspace", "/Fil\u00e9s"}}, "{\n  \"workspace\": \"/Fil\\u00e9s\"\n}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = tmp.path / "settings.json";
        spit(file, c.before);
        EXPECT_EQ(machine::set_values(loaded(file), c.pairs), file.string());
        EXPECT_EQ(slurp(file), c.after);
    }
}

TEST_F(MachineConfig, the_target_is_the_launched_file_a_given_path_or_the_install_roots_config) {
    // No settings file anywhere: the install root's config.json, flat, only the given key.
    const ui::core::World nothing = with(config::Config(Json::object(), config::default_config_path()));
    const fs::path root_cfg = tmp.path / "root" / "config.json";
    // The default path may name a real settings file on the machine running the test. These checks
    // are then skipped, because the write would go to that file.
    if (!kv::fs::is_file(nothing.cfg.path)) {
        EXPECT_EQ(machine::config_target(nothing), root_cfg.string());
        machine::set_values(nothing, {{"workspace", "/w"}});
        EXPECT_EQ(slurp(root_cfg), "{\n  \"workspace\": \"/w\"\n}\n");
    }
    // Mend: a --config path that names no file yet is the file written, and the next load reads it.
    const fs::path given = tmp.path / "later" / "mine.json";
    // Neither the file nor its folder "later" exists yet, so set_values has to create the folder
    // too.
    EXPECT_EQ(machine::set_values(loaded(given), {{"workspace", "/films"}}), given.string());
    EXPECT_EQ(loaded(given).cfg.get_text("workspace"), "/films");

    // An overlay beside an installer file: only config.json changes, and the overlay still wins on load.
    const fs::path inst = tmp.path / "inst" / "config.json";
    spit(inst, R"({"install_root": "/r", "output_root": "/a"})");
    spit(inst.parent_path() / "episode.config.json", R"({"workspace": "/overlay"})");
    const std::string overlay_before = slurp(inst.parent_path() / "episode.config.json");
    // The loaded World already has the overlay's workspace, but the write must go to the file that
    // was launched. There it lands under output_root, since that file has install_root.
    machine::set_values(loaded(inst), {{"workspace", "/b"}});
    EXPECT_EQ(Json::parse(slurp(inst))["output_root"], "/b");
    EXPECT_EQ(slurp(inst.parent_path() / "episode.config.json"), overlay_before);
    EXPECT_EQ(loaded(inst).cfg.get_text("workspace"), "/overlay");

    // A damaged target is refused and left byte for byte.
    const fs::path damaged = tmp.path / "damaged.json";
    spit(damaged, "[1, 2");
    // The config is built in memory, so the damaged text is met when the target is read for the
    // merge. The refusal must come before anything is written, or the user's remaining text would
    // be lost.
    EXPECT_THROW(machine::set_values(with(config::Config(Json::object(), damaged.string())), {{"workspace", "/x"}}),
                 kvbase::errors::KVError);
    EXPECT_EQ(slurp(damaged), "[1, 2");
}

TEST_F(MachineConfig, the_workspace_is_made_absolute_and_stored_and_its_refusals) {
    const fs::path file = tmp.path / "settings.json";
    spit(file, "{}");
    const fs::path films = tmp.path / "My Films";
    // The blanks and quotes around the path are dropped, while the blank inside "My Films" has to
    // survive.
    const Json rec = machine::set_workspace(loaded(file), "  \"" + films.string() + "\"  ");
    EXPECT_EQ(rec, (Json{{"path", films.string()}, {"config", file.string()}}));
    EXPECT_TRUE(fs::is_directory(films));
    EXPECT_EQ(loaded(file).cfg.get_text("workspace"), films.string());
    // A plain file used as a parent folder makes creation fail with the system's own message, "Not
    // a directory".
    spit(tmp.path / "a-file", "x");
    struct Case {
        std::string path, sentence;
    };
    // Blanks and an empty pair of quotes both come down to an empty path, so the three share one
    // sentence.
    for (const Case& c : std::vector<Case>{
             {"", "no folder was chosen"},
             {"   ", "no folder was chosen"},
             {"\"\"", "no folder was chosen"},
             {(tmp.path / "a-file" / "under").string(), "that folder could not be created: Not a directory"},
             // The interface's own working folder is nothing the buyer chose.
             {"rel", "rel is not a whole path; give the folder's whole path, starting with /"}}) {
        const std::string before = slurp(file);
        try {
            machine::set_workspace(loaded(file), c.path);
            // Notes that a refusal did not come and lets the remaining cases run, where an ASSERT
            // would end the test.
            ADD_FAILURE() << c.path;
        } catch (const ui::Refusal& r) {
            EXPECT_EQ(std::string(r.what()), c.sentence);
        }
        // The stored workspace is the one set above, so a refused path must not replace it.
        EXPECT_EQ(slurp(file), before);
    }
    // A relative path has to be refused before any folder is made, or "rel" would appear in the
    // directory the test runs from.
    EXPECT_FALSE(fs::exists(fs::current_path() / "rel"));
}

TEST_F(MachineConfig, the_install_root_is_the_setting_else_the_files_folder_else_the_programs) {
    const fs::path file = tmp.path / "cfgdir" / "config.json";
    spit(file, R"({"install_root": ")" + (tmp.path / "gone").string() + R"("})");
    // The setting names a folder that does not exist, so the folder of the settings file is used
    // instead.
    EXPECT_EQ(machine::install_root_of(loaded(file)), (tmp.path / "cfgdir").string());
    fs::create_directories(tmp.path / "gone");
    // The same settings give another answer once the folder exists: the disk is looked at on each
    // call, not just at load.
    EXPECT_EQ(machine::install_root_of(loaded(file)), (tmp.path / "gone").string());
    // With no setting and no settings file on disk, the program's own install root is what
    // remains.
    EXPECT_EQ(machine::install_root_of(with(config::Config(Json::object(), (tmp.path / "none.json").string()))),
              config::INSTALL_ROOT());
}

// set_values reads the file, merges its keys and writes the whole file back. If two calls
// overlapped, the later write would drop the key the earlier one had added, so the steps must run
// as one. The writers here are threads of one process.
TEST_F(MachineConfig, twenty_writers_at_once_lose_no_key) {
    const fs::path file = tmp.path / "settings.json";
    spit(file, R"({"workspace": "/w"})");
    const ui::core::World world = loaded(file);
    std::vector<std::thread> threads;
    // `i` is captured by value because the loop goes on changing it while threads run; `world` is
    // captured by reference and lives until the joins are done. Writer 3 stores {"k": {"n3": 3}},
    // so the writers share the parent record "k" and must merge inside it.
    for (int i = 0; i < 20; ++i)
        threads.emplace_back([&world, i] { machine::set_values(world, {{"k.n" + std::to_string(i), i}}); });
    for (auto& t : threads) t.join();
    const Json written = Json::parse(slurp(file));
    // The key that was in the file before the writers started has to survive as well.
    EXPECT_EQ(written["workspace"], "/w");
    for (int i = 0; i < 20; ++i) EXPECT_EQ(written["k"]["n" + std::to_string(i)], i) << i;
}

}  // namespace
