// `episode voice-test` as the buyer's interface runs it: the stand-in speech engine started through its
// launcher, the test card scheduler named in the settings, six real takes and their manifest; then a run
// whose engine cannot load its model, which loses nothing; the doctor and the voice test agreeing on every
// shape of launcher and on an address that cannot be used.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "common/fs.h"
#include "common/json.h"
#include "common/proc.h"
#include "common/text.h"
#include "kvbase/steps_servers.h"
#include "support/ports.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace {

namespace fsys = std::filesystem;
using Json = kv::json::Json;

// Polls until nothing listens on the port, and returns false if something still does when the wait
// gives up. A single probe could come too early, while the engine is still closing after the
// command has returned.
bool eventually_quiet(int port) {
    return kv_test::eventually([&] { return !kvbase::steps::listening("127.0.0.1", port, 0.2); });
}

// Both runs use the same workspace and config. The first makes the takes, and its manifest and
// audio bytes are held in memory as the measure for the second, which must fail without touching
// them.
TEST(EpisodeVoiceTest, SixTakesOnTheStandInEngineThenALoadErrorLosesNothing) {
    kv_test::TempDir tmp("kv-voice-test");
    const fsys::path ws = tmp.path / "workspace";
    const fsys::path folder = ws / "_voice_test";
    const fsys::path gate_log = tmp.path / "gate.log";
    // The same number goes into the server address of the config and into the closing messages
    // expected further down.
    const int port = kv_test::claim_ports(1);
    kv_test::spit(tmp.path / "narrator.wav", "RIFF");
    const fsys::path config = tmp.path / "episode.config.json";
    kv_test::spit(config, Json{{"workspace", ws.string()},
                               {"gpu_gate", KV_TEST_GATE_SO},
                               {"voice",
                                {{"reference", (tmp.path / "narrator.wav").string()},
                                 {"server_url", "http://127.0.0.1:" + std::to_string(port)},
                                 {"engine_launcher", KV_ENGINE_LAUNCHER}}}}
                              .dump(2));
    const auto voice_test = [&](const Json& faults) {
        kv_test::spit(tmp.path / "faults.json", faults.dump());
        kv::proc::Options o;
        // The gate and the config must come from the config file and from --config, so the two
        // variables that could name others are given no value.
        o.env_changes = {{"EPISODE_GPU_GATE", std::nullopt},
                         {"EPISODE_CONFIG", std::nullopt},
                         {"KV_TEST_GATE_LOG", gate_log.string()},
                         {"KV_SPEECH_FAULTS", (tmp.path / "faults.json").string()},
                         {"KV_STANDIN_REGISTRY", (tmp.path / "registry").string()}};
        return kv::proc::run({KV_EPISODE, "voice-test", "--config", config.string()}, o,
                             kv::proc::after(120));
    };

    const kv::proc::Completed made = voice_test(Json::object());
    ASSERT_EQ(made.code, 0) << made.output;
    std::size_t at = 0;
    for (const char* take : {"  take 1/6  As shipped         ", "  take 2/6  Slightly slower    ",
                             "  take 3/6  Slightly faster    ", "  take 4/6  Calmer             ",
                             "  take 5/6  Warmer             ", "  take 6/6  Slower and calmer  "}) {
        // Each search starts where the last one matched, so the six lines must appear in this
        // order and not merely somewhere in the output.
        at = made.output.find(take, at);
        ASSERT_NE(at, std::string::npos) << take << "\n" << made.output;
    }
    EXPECT_NE(made.output.find("  the speech engine on port " + std::to_string(port) +
                               " closed - the takes are made"),
              std::string::npos)
        << made.output;
    EXPECT_NE(made.output.find("  6 takes are in " + folder.string()), std::string::npos);
    EXPECT_TRUE(eventually_quiet(port));
    const std::string calls = *kv::fs::read_text(gate_log);
    // This matches a piece of the raw log text, so the order of the two fields and the lack of
    // spaces count as well as their values.
    EXPECT_NE(calls.find(R"("stage":"voice test","hard":true)"), std::string::npos) << calls;
    EXPECT_NE(calls.find(R"("call":"release")"), std::string::npos) << calls;

    const std::string manifest = *kv::fs::read_text(folder / "takes.json");
    const Json parsed = Json::parse(manifest);
    std::vector<std::string> keys;
    for (auto it = parsed.begin(); it != parsed.end(); ++it) keys.push_back(it.key());
    // The keys are compared in the order in which the object yields them. That order is not
    // alphabetical, so the check holds only while the JSON type keeps the order of the file.
    EXPECT_EQ(keys, (std::vector<std::string>{"sentence", "made_at", "engine", "seed", "takes"}));
    EXPECT_EQ(parsed["seed"], 4242);
    ASSERT_EQ(parsed["takes"].size(), 6u);
    std::map<std::string, std::string> takes;
    for (const Json& take : parsed["takes"]) {
        const std::string file = take["file"].get<std::string>();
        EXPECT_GT(take["seconds"].get<double>(), 1.0) << file;  // real speech, read from the take's header
        // The bytes are stored under the file name from the manifest, so the check after the
        // failed run covers exactly the takes listed there.
        takes[file] = *kv::fs::read_bytes(folder / file);
    }

    // The engine cannot load its model: status 1, the three lines, and every file as it was.
    const kv::proc::Completed failed = voice_test(Json{{"load_error", "CUDA error: out of memory"}});
    EXPECT_EQ(failed.code, 1) << failed.output;
    // The text given as the fault must come back word for word on the why line, between the
    // headline and the advice.
    EXPECT_NE(failed.output.find("FAILED  the speech engine could not load its model\n"
                                 "  why  : CUDA error: out of memory\n"
                                 "  next : set voice.engine_launcher in config.json to the speech engine's launch_tts.sh, then try "
                                 "again"),
              std::string::npos)
        << failed.output;
    // The line break right after "closed" matters: the line of a good run goes on with "- the
    // takes are made" at that point, so it would not match here.
    EXPECT_NE(failed.output.find("  the speech engine on port " + std::to_string(port) + " closed\n"),
              std::string::npos)
        << failed.output;
    EXPECT_EQ(failed.output.find("takes are made"), std::string::npos);
    EXPECT_TRUE(eventually_quiet(port));
    // The manifest holds the time it was made, so comparing the whole text also catches a manifest
    // written again with the same takes.
    EXPECT_EQ(*kv::fs::read_text(folder / "takes.json"), manifest);
    for (const auto& [file, bytes] : takes) EXPECT_EQ(*kv::fs::read_bytes(folder / file), bytes) << file;
}

// The voice server block of `episode doctor`: its status line and the lines under it.
std::vector<std::string> voice_server_block(const std::string& out) {
    // An empty block means the status line has not been met yet. That line opens the block,
    // indented lines are added to it, and the first line with less indent ends it. The result
    // stays empty when the report has no such status line, so callers must check before reading
    // the first entry.
    std::vector<std::string> block;
    for (const std::string& line : kv::text::splitlines(out)) {
        if (block.empty()) {
            if (line == "  PASS     voice server" || line == "  MISSING  voice server") block.push_back(line);
        } else if (kv::text::startswith(line, "           ")) {
            // Eleven is the width of the indent, which is also the width of the status column: "
            // PASS     " and "  MISSING  " are both eleven characters. A detail line therefore
            // comes out as bare text, such as "launcher: /tmp/a.sh".
            block.push_back(line.substr(11));
        } else {
            break;
        }
    }
    return block;
}

// Every shape of launcher the settings may hold, and every address: the doctor calls the engine installed
// exactly when the voice test can start it, and an address it cannot probe is refused by both in one set of
// words, with no launcher run.
TEST(EpisodeVoiceTest, TheDoctorCallsTheEngineInstalledExactlyWhenTheVoiceTestCanStartIt) {
    kv_test::TempDir tmp("kv-voice-shapes");
    const int port = kv_test::claim_ports(1);
    const std::string p = std::to_string(port);
    kv_test::spit(tmp.path / "narrator.wav", "RIFF");
    // Each launcher adds its name to this file when it starts, so a missing file proves that no
    // launcher ran.
    const fsys::path ran = tmp.path / "launchers-ran";
    // The engine's folder holds the stand-in engine as its program, as an installed engine's does.
    const fsys::path studio = tmp.path / "studio", locked = tmp.path / "locked-studio";
    fsys::create_directories(studio);
    fsys::create_directories(locked);
    fsys::create_symlink(KV_SPEECH_ENGINE, studio / "serve");
    fsys::copy_file(KV_SPEECH_ENGINE, locked / "serve");
    // Without any execute bit the launcher's -x test fails for every user, root included, so it
    // prints its message and exits with 1.
    fsys::permissions(locked / "serve", fsys::perms::owner_read | fsys::perms::owner_write);
    // Launchers that start the program of the folder they are given, after noting that they ran.
    const auto launcher = [&](const std::string& name, const std::string& port_from, const fsys::path& folder,
                              bool runnable = true) {
        const fsys::path path = tmp.path / name;
        const std::string engine = (folder / "serve").string();
        // The port expression is pasted in as shell text, so a case can add its own check of the
        // arguments after it. The engine is started by setsid -f, which lets the launcher end
        // while the engine runs on. Its streams go to /dev/null so that it does not hold the
        // launcher's output open, which would keep a reader waiting for the end of that output.
        kv_test::spit(path, "#!/bin/sh\necho " + name + " >> '" + ran.string() + "'\nport=" + port_from +
                                "\n[ -x '" + engine + "' ] || { echo 'there is no program at " + engine +
                                "'; exit 1; }\nexec setsid -f '" + engine +
                                "' --port \"$port\" </dev/null >/dev/null 2>&1\n");
        fsys::permissions(
            path, runnable ? fsys::perms::owner_all : fsys::perms::owner_read | fsys::perms::owner_write);
        return path.string();
    };
    const fsys::path root = tmp.path / "root";
    fsys::create_directories(root / "engines" / "speech");
    fsys::create_symlink(KV_SPEECH_ENGINE, root / "engines" / "speech" / "serve");
    // This launcher is in no case's settings. The case with an empty launcher and studio must find
    // it through the install root, and its path is what the doctor is expected to print.
    const std::string rooted = launcher("root/launch_tts.sh", "$1", root / "engines" / "speech");
    struct Case {
        const char* name;
        std::string url, launcher, studio;
        bool installed;
        std::string said;  // a line of the doctor's block, and of the voice test's refusal when not installed
    };
    const std::string url = "http://127.0.0.1:" + p + "/";
    // The {port} mark is replaced by the port before the launcher starts. With port 5000 the first
    // case passes --port=5000, and ${1#--port=} in the script cuts that back to 5000. The second
    // script exits with 2 unless --quiet arrives as a separate second argument. The third uses the
    // comma operator: the script is written under the name with the real number, that path is
    // dropped, and the setting gets the name with the mark still in it.
    const std::vector<Case> cases{
        {"--port={port}", url, launcher("a.sh", "${1#--port=}", studio) + " --port={port}", studio.string(),
         true, "launcher: " + (tmp.path / "a.sh").string()},
        {"{port} then a switch", url,
         launcher("b.sh", "$1; [ \"$2\" = --quiet ] || exit 2", studio) + " {port} --quiet", studio.string(),
         true, "launcher: " + (tmp.path / "b.sh").string()},
        {"{port} inside the file name", url,
         (launcher("launch" + p + ".sh", p, studio), (tmp.path / "launch{port}.sh").string()),
         studio.string(), true, "launcher: " + (tmp.path / ("launch" + p + ".sh")).string()},
        {"none set, the install root's", url, "", "", true, "launcher: " + rooted},
        {"a launcher without its execute bit", url, launcher("c.sh", "$1", studio, false), studio.string(),
         false, "PermissionError"},
        {"an engine that cannot be run", url, launcher("d.sh", "$1", locked), locked.string(), false,
         "there is no program at " + (locked / "serve").string()},
    };
    // Every case writes the same config file, so the programs for one case must have finished
    // before this is called for the next.
    const auto settings = [&](const Case& c) {
        const fsys::path config = tmp.path / "episode.config.json";
        kv_test::spit(config, Json{{"workspace", (tmp.path / "workspace").string()},
                                   {"install_root", root.string()},
                                   {"voice",
                                    {{"reference", (tmp.path / "narrator.wav").string()},
                                     {"wait_minutes", 2},
                                     {"server_url", c.url},
                                     {"engine_launcher", c.launcher},
                                     {"studio_dir", c.studio}}}}
                                  .dump(2));
        return config.string();
    };
    // One set of options serves all the runs below. The update check is switched off so that the
    // doctor and the voice test ask no feed.
    kv::proc::Options o;
    o.env_changes = {{"EPISODE_GPU_GATE", std::nullopt},
                     {"EPISODE_CONFIG", std::nullopt},
                     {"EPISODE_NO_UPDATE_CHECK", "1"},
                     {"KV_STANDIN_REGISTRY", (tmp.path / "registry").string()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string config = settings(c);
        const kv::proc::Completed doctor =
            kv::proc::run({KV_EPISODE, "doctor", "--config", config}, o, kv::proc::after(120));
        const std::vector<std::string> block = voice_server_block(doctor.output);
        // Stops here when the report has no voice server line, since the next check reads the
        // first entry.
        ASSERT_FALSE(block.empty()) << doctor.output;
        EXPECT_EQ(block[0], c.installed ? "  PASS     voice server" : "  MISSING  voice server")
            << doctor.output;
        const kv::proc::Completed made =
            kv::proc::run({KV_EPISODE, "voice-test", "--config", config}, o, kv::proc::after(120));
        // For an engine that can start, the expected line is looked for in the doctor's block. For
        // one that cannot, it is looked for in the output of the voice test, where the reason for
        // the refusal must appear.
        if (c.installed) {
            EXPECT_NE(std::find(block.begin(), block.end(), c.said), block.end()) << doctor.output;
            EXPECT_EQ(made.code, 0) << made.output;
            EXPECT_NE(made.output.find("  6 takes are in "), std::string::npos) << made.output;
        } else {
            EXPECT_EQ(made.code, 1) << made.output;
            EXPECT_NE(made.output.find(c.said), std::string::npos) << made.output;
        }
        // All cases share one port. If the engine of this case still answered, the next voice test
        // could reach it without its own launcher ever being tried.
        EXPECT_TRUE(eventually_quiet(port));
    }

    // An address the doctor cannot probe: both say so in the same words, and nothing is started elsewhere.
    fsys::remove(ran);
    // A port that is not a number, a port above the highest possible one, 65535, and text that is
    // no address at all.
    for (const std::string bad : {"http://127.0.0.1:abc/", "http://127.0.0.1:99999/", "not a url"}) {
        SCOPED_TRACE(bad);
        // The launcher itself is good and can be run, so if either program did start it, its name
        // would appear in the file checked at the end.
        const std::string config =
            settings(Case{"", bad, launcher("e.sh", "$1", studio) + " {port}", studio.string(), false, ""});
        const std::string words =
            "the speech engine's address is '" + bad + "', which is not a URL episode can probe";
        const kv::proc::Completed doctor =
            kv::proc::run({KV_EPISODE, "doctor", "--config", config}, o, kv::proc::after(120));
        const std::vector<std::string> block = voice_server_block(doctor.output);
        // Three lines are read below: the status, the reason and the fix.
        ASSERT_GE(block.size(), 3U) << doctor.output;
        EXPECT_EQ(block[0], "  MISSING  voice server");
        EXPECT_EQ(block[1], words);
        const kv::proc::Completed made =
            kv::proc::run({KV_EPISODE, "voice-test", "--config", config}, o, kv::proc::after(120));
        // The setting to mend is named alike, as the doctor names it for this file.
        ASSERT_TRUE(kv::text::startswith(block[2], "fix: Set ")) << doctor.output;
        // "fix: Set " is nine characters long, so the name starts at 9, and its length is the
        // position of " in config.json" less those 9. A line that begins "fix: Set
        // voice.server_url in config.json" gives "voice.server_url".
        const std::string key = block[2].substr(9, block[2].find(" in config.json") - 9);
        EXPECT_EQ(made.code, 1) << made.output;
        // The reason and the setting's name both come from what the doctor is held to, so the two
        // programs cannot drift apart in their wording unnoticed.
        EXPECT_NE(made.output.find("FAILED  the test takes could not be made\n  why  : " + words +
                                   "\n  next : set " + key +
                                   " in config.json to http://127.0.0.1:7860/ (the address the speech engine "
                                   "serves on), then try again\n"),
                  std::string::npos)
            << made.output;
    }
    // The file is read only when this check fails, because gtest evaluates the streamed message
    // only then. On a pass there is no file to read.
    EXPECT_FALSE(fsys::exists(ran)) << *kv::fs::read_text(ran);
}

// What keeps the takes from being made is said in the command line's words: the command that puts it
// right, never the page's cards or its Run button.
TEST(EpisodeVoiceTest, WhatIsMissingIsSaidWithTheCommandThatPutsItRight) {
    kv_test::TempDir tmp("kv-voice-test-words");
    kv_test::spit(tmp.path / "narrator.wav", "RIFF");
    const std::string ws = (tmp.path / "ws").string(), clip = (tmp.path / "narrator.wav").string();
    const std::string clip_fix = "kv_install --voice-clip FILE   - with a WAV of your narrator's voice";
    // Each config lacks one thing. The first has a workspace and no clip, the second names a clip
    // whose path ends in .gone and so does not exist, and the third has a real clip but no
    // workspace. The first two share one fix.
    const struct {
        Json settings;
        std::string why, next;
    } cases[] = {
        {Json{{"workspace", ws}}, "no narrator clip is chosen yet", clip_fix},
        {Json{{"workspace", ws}, {"voice", {{"reference", clip + ".gone"}}}},
         "the narrator clip is not where the config says: " + clip + ".gone", clip_fix},
        {Json{{"voice", {{"reference", clip}}}},
         "no workspace folder is set, so there is nowhere to put the takes",
         "episode setup --workspace <the folder for your films>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings.dump());
        kv_test::spit(tmp.path / "episode.config.json", c.settings.dump());
        kv::proc::Options o;
        o.env_changes = {{"EPISODE_CONFIG", std::nullopt}, {"EPISODE_NO_UPDATE_CHECK", "1"}};
        const kv::proc::Completed ran =
            kv::proc::run({KV_EPISODE, "voice-test", "--config", (tmp.path / "episode.config.json").string()},
                          o, kv::proc::after(60));
        EXPECT_EQ(ran.code, 1) << ran.output;
        // The headline, the reason and the command are matched as one piece of text, so nothing
        // may come between them.
        EXPECT_NE(ran.output.find("FAILED  the test takes could not be made\n  why  : " + c.why +
                                  "\n  next : " + c.next + "\n"),
                  std::string::npos)
            << ran.output;
        // These words belong to the page, and a person at the command line could not act on them.
        for (const char* page_words : {"card", "Setup page", "press Run"})
            EXPECT_EQ(ran.output.find(page_words), std::string::npos) << ran.output;
    }
}

}  // namespace
