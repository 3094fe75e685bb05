// `episode run 1` on the demo episode: the written package is built through the build tree's factory, the
// real recorder records and checks the narration on the stand-in engine and transcriber, and the run goes on
// as far as the toolkit in the folder allows, stopping with the refusal that names what is missing; run again,
// it skips every step that is done and fresh.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kvbase/demo_fixture.h"

namespace {

using namespace kvtest;

using ::testing::HasSubstr;

TEST(DemoRun, GoesAsFarAsTheToolkitAllowsThenResumes) {
    Demo d;
    std::map<std::string, std::optional<std::string>> env = {
        {"PEXELS_API_KEY", std::nullopt},
        {"PIXABAY_API_KEY", std::nullopt},
        {"EPISODE_CREDENTIALS", (d.tmp.path / "none.json").string()}};
    // The real recorder, the stand-in engine's launcher on a port of this test's own, the stand-in transcriber.
    fs::remove(d.templates / "voicetake");
    fs::copy_file(KV_RECORDER, d.templates / "voicetake");
    const int port = free_ports(1);
    Json settings = kv::json::load(d.config);
    settings["voice"]["server_url"] = "http://127.0.0.1:" + std::to_string(port) + "/";
    // No picture judge of this machine's own (on the default port) may answer this run.
    settings["vision"]["server_url"] = "http://127.0.0.1:" + std::to_string(free_ports(1)) + "/";
    settings["voice"]["engine_launcher"] = std::string(KV_BINARY_DIR) + "/standins/speech-engine/launch_tts.sh";
    settings["voice"]["engines"] = 1;
    settings["transcribe"]["exe"] = std::string(KV_BINARY_DIR) + "/standins/transcriber/transcriber";
    write_file(d.config, settings.dump(2));
    env["KV_STANDIN_REGISTRY"] = (d.tmp.path / "registry").string();
    for (const char* n : {"KV_SPEECH_FAULTS", "KV_TRANSCRIBER_FAULTS", "EPISODE_LANG", "KV_TOOLKIT_WITHOUT",
                          "EPISODE_GPU_GATE", "EPISODE_STEP_ASIDE", "EPISODE_MAX_ROUNDS"})
        env[n] = std::nullopt;

    // The run builds the episode, records and checks the narration, and stops at the footage, which needs a
    // key.
    auto first = d.episode({"run", "1"}, env);
    EXPECT_EQ(first.code, 1) << first.output;
    EXPECT_THAT(first.output, HasSubstr("episode 1: write - already done: "));
    EXPECT_THAT(first.output, HasSubstr("episode 1: build - run the gates and install the episode package"));
    EXPECT_THAT(first.output, HasSubstr("  done: 12/12 chunks recorded"));
    EXPECT_THAT(first.output, HasSubstr("episode 1: verify - already done: every chunk passed; episode audio joined"));
    EXPECT_THAT(first.output, HasSubstr("FAILED  episode 1 is not ready to fetch its clips"));
    EXPECT_TRUE(kv::fs::is_file(d.ep / "output" / "episode_final.wav"));
    auto second = d.episode({"run", "1"}, env);
    EXPECT_EQ(second.code, 1) << second.output;
    for (const char* line :
         {"episode 1: build - already done: ", "episode 1: voice - already done: 12/12 chunks recorded",
          "episode 1: verify - already done: ", "FAILED  episode 1 is not ready to fetch its clips",
          "why  : it still needs: a stock-footage key is available"})
        EXPECT_THAT(second.output, HasSubstr(line)) << second.output;

    // With a key and footage in every subject folder, the footage is done and the render runs its sub-steps;
    // the toolkit's stand-ins write no master, film or verdict, and the render says what is still to do.
    env["PEXELS_API_KEY"] = "abcdefghij0123456789ABCDEFGHIJ-key";
    env["EPISODE_VISION_SERVER"] = std::nullopt;
    const Json spec = kv::json::load(d.ep / "spec.json");
    for (const Json& card : spec)
        write_file(d.ep / "clips" / card["dir"].get<std::string>() / "01.mp4", "clip");
    // The downloader's marker that the pool was judged under the episode's footage rules.
    write_file(
        d.ep / "clips" / "_rules_applied.json",
        Json{{"fit", 3}, {"judge", 8}, {"rules_mtime", kv::fs::mtime(d.ep / "plan" / "footage_rules.json")}}
            .dump());
    auto third = d.episode({"run", "1"}, env);
    EXPECT_EQ(third.code, 1) << third.output;
    EXPECT_THAT(third.output, HasSubstr("episode 1: clips - fetch stock footage"));
    EXPECT_THAT(third.output, HasSubstr("  done: 6/6 subjects have footage (100%)"));
    EXPECT_THAT(third.output, HasSubstr("episode 1: render - master the audio and assemble the video"));
    EXPECT_THAT(third.output, HasSubstr("FAILED  episode 1 did not finish rendering"));
    EXPECT_THAT(third.output, HasSubstr("why  : still to do: master the audio"));

    // Again: every step that is done and fresh is skipped, and the render's map is up to date.
    auto fourth = d.episode({"run", "1"}, env);
    EXPECT_EQ(fourth.code, 1) << fourth.output;
    EXPECT_THAT(fourth.output,
                HasSubstr("episode 1: clips - already done: 6/6 subjects have footage (100%)"));
    EXPECT_THAT(fourth.output, HasSubstr("    write the visual timecodes       up to date, skipped"));
    EXPECT_THAT(fourth.output, HasSubstr("FAILED  episode 1 did not finish rendering"));
}

}  // namespace
