// The front end on the demo episode: `episode build 1` installs the written demo package through the
// build factory of the build tree, and `episode voice 1 --dry-run` shows the engines it would start on a
// faked 48 GB card.
#include <gtest/gtest.h>

#include "kvbase/demo_fixture.h"
#include "support/run_program.h"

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

// The build remakes footage rules that are missing or older than the planner, and then finds them fresh.
TEST(DemoEpisode, TheBuildRemakesMissingOrOlderFootageRules) {
    Demo d;
    // The planner finds the episode's genre among the source tree's profiles.
    Json settings = Json::parse(*kv::fs::read_text(d.config));
    settings["genre_dir"] = std::string(KV_SOURCE_DIR) + "/genres";
    write_file(d.config, settings.dump(2));
    const fs::path rules = d.plan / "footage_rules.json";
    fs::remove(rules);
    auto built = d.episode({"build", "1"});
    ASSERT_EQ(built.code, 0) << built.output;
    EXPECT_NE(built.output.find("    footage rules: the footage rules were remade by the newer planner ("),
              std::string::npos)
        << built.output;
    ASSERT_TRUE(fs::exists(rules));

    const fs::path stamp = EPISODE_PROGRAM.parent_path() / "planner.version";
    ASSERT_TRUE(fs::exists(stamp));
    fs::last_write_time(rules, fs::last_write_time(stamp) - std::chrono::hours(1));
    built = d.episode({"build", "1"});
    ASSERT_EQ(built.code, 0) << built.output;
    EXPECT_NE(built.output.find("    footage rules: the footage rules "), std::string::npos) << built.output;
    EXPECT_GT(fs::last_write_time(rules), fs::last_write_time(stamp));

    built = d.episode({"build", "1"});
    ASSERT_EQ(built.code, 0) << built.output;
    EXPECT_EQ(built.output.find("footage rules:"), std::string::npos) << built.output;
}

// A kept voice setting reaches the recorders in EPISODE_VOICE_PARAMS and breaks no step that does not speak.
TEST(DemoEpisode, AKeptVoiceSettingChangesNothingForStepsThatDoNotSpeak) {
    Demo d;
    ASSERT_EQ(d.episode({"build", "1"}).code, 0);
    const Json plain = Json::parse(*kv::fs::read_text(d.config));
    const std::string params_line = "     env    : EPISODE_VOICE_PARAMS=";
    // The dry run of the build and the clips step, and the voice params line the dry run showed.
    const auto with_preset = [&](const std::string& preset, std::string* params) {
        Json settings = plain;
        if (!preset.empty()) settings["voice"]["preset"] = preset;
        write_file(d.config, settings.dump(2));
        std::vector<kv::proc::Completed> ran = {d.episode({"build", "1", "--dry-run"}),
                                                d.episode({"clips", "1"})};
        std::string& out = ran[0].output;
        const auto at = out.find(params_line);
        if (at != std::string::npos) {
            const auto end = out.find('\n', at);
            *params = out.substr(at + params_line.size(), end - at - params_line.size());
            out.erase(at, end + 1 - at);
        }
        return ran;
    };
    std::string none;
    const auto without = with_preset("", &none);
    EXPECT_EQ(none, "");
    const struct {
        const char* preset;
        const char* params;
    } cases[] = {
        {"slower_calmer",
         R"({"duration_factor": 1.08, "emo_alpha": 1.0, "emo_vector": [0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.6]})"},
        {" warmer ", R"({"emo_alpha": 1.0, "emo_vector": [0.2, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.3]})"},
        {"no_such_setting", ""},
    };
    for (const auto& c : cases) {
        std::string params;
        const auto with = with_preset(c.preset, &params);
        EXPECT_EQ(params, c.params) << c.preset;
        for (std::size_t i = 0; i < with.size(); ++i) {
            EXPECT_EQ(with[i].code, without[i].code) << c.preset << "\n" << with[i].output;
            EXPECT_EQ(kv_test::without_sweeps(with[i].output), kv_test::without_sweeps(without[i].output))
                << c.preset;
        }
    }
}

}  // namespace
