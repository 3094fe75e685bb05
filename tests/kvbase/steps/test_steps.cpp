// The step contract, the step table, the episode context, the toolkit environment and the freshness rules.
#include <zip.h>

#include <cstdlib>

#include <gmock/gmock.h>

#include "kvbase/errors.h"
#include "kvbase/runner.h"
#include "kvbase/steps_fixture.h"
#include "support/verdict.h"

namespace {

using namespace steps_test;
using kvbase::errors::KVError;
using ::testing::ElementsAre;
namespace steps = kvbase::steps;

// "<absent>" tells a variable that was left out from one that was set to an empty text, which
// toolkit_env must not produce.
std::string env_value(const steps::EnvVars& env, const std::string& name) {
    for (const auto& [k, v] : env) {
        if (k == name) return v;
    }
    return "<absent>";
}

// ---- the contract ---------------------------------------------------------------------------------------

class Contract : public Workspace {};

// A refusal is built from the failing checks in their order: the first gives the why and the fix,
// the next three become "and: ..." lines, and further ones are dropped. Five failures numbered 1
// to 5 give why 1 and details 2, 3 and 4. Checks that hold leave no trace, and an empty list
// passes.
TEST_F(Contract, RequireNamesTheFirstFailingCheckAndUpToThreeMore) {
    struct Case {
        std::vector<steps::Check> checks;
        bool raises;
        std::string why;
        std::string fix;
        std::vector<std::string> detail;
    };
    const std::vector<Case> cases = {
        {{}, false, "", "", {}},
        {{{true, "a"}, {true, "b"}}, false, "", "", {}},
        {{{true, "a"}, {false, "b holds", "fix b"}, {true, "c"}},
         true,
         "it still needs: b holds",
         "fix b",
         {}},
        {{{false, "a holds", "fix a"}, {false, "b holds", "fix b"}},
         true,
         "it still needs: a holds",
         "fix a",
         {"and: b holds"}},
        {{{false, "1", "f1"}, {false, "2"}, {false, "3"}, {false, "4"}, {false, "5"}},
         true,
         "it still needs: 1",
         "f1",
         {"and: 2", "and: 3", "and: 4"}},
        {{{false, "no fix to name"}}, true, "it still needs: no fix to name", "", {}},
    };
    auto c = ctx(3);
    const steps::Step& voice = *steps::BY_NAME().at("voice");
    for (const Case& k : cases) {
        if (!k.raises) {
            EXPECT_NO_THROW(voice.require(c, k.checks));
            continue;
        }
        try {
            voice.require(c, k.checks);
            ADD_FAILURE() << "no refusal for " << k.why;
        } catch (const KVError& e) {
            EXPECT_STREQ(e.what(), "episode 3 is not ready to voice");
            EXPECT_EQ(e.why(), k.why);
            EXPECT_EQ(e.fix(), k.fix);
            EXPECT_EQ(e.detail(), k.detail);
            EXPECT_EQ(e.exit_code(), 1);
        }
    }
}

TEST(StepContract, AnActionMadeWithATitleOnlyHasItsOwnEmptyValues) {
    steps::Action a("first"), b("second");
    EXPECT_FALSE(a.argv.has_value());
    EXPECT_FALSE(a.cwd.has_value());
    EXPECT_TRUE(a.env.empty());
    EXPECT_TRUE(a.produces.empty());
    EXPECT_EQ(a.note, "");
    a.env.emplace_back("X", "1");
    a.produces.push_back("out");
    EXPECT_TRUE(b.env.empty());
    EXPECT_TRUE(b.produces.empty());
}

TEST(StepTable, OrderNamesTitlesAndNeeds) {
    EXPECT_THAT(steps::ORDER(), ElementsAre("write", "build", "voice", "verify", "clips", "render"));
    ASSERT_EQ(steps::ALL().size(), 6u);
    EXPECT_EQ(steps::BY_NAME().at("clips"), steps::ALL()[4]);
    EXPECT_TRUE(steps::BY_NAME().at("write")->needs.empty());
    EXPECT_THAT(steps::BY_NAME().at("render")->needs, ElementsAre("verify", "clips"));
    EXPECT_THAT(steps::BY_NAME().at("clips")->needs, ElementsAre("build"));
    EXPECT_EQ(steps::BY_NAME().at("build")->title, "run the gates and install the episode package");
    // Every step's needs stand earlier in the order than the step itself.
    for (std::size_t i = 0; i < steps::ALL().size(); ++i) {
        for (const std::string& need : steps::ALL()[i]->needs) {
            // std::find gives the end for a name that is not in the order, which makes this index
            // 6 and fails the check as well, so a misspelt need is caught too.
            const auto at =
                std::find(steps::ORDER().begin(), steps::ORDER().end(), need) - steps::ORDER().begin();
            EXPECT_LT(static_cast<std::size_t>(at), i) << steps::ALL()[i]->name;
        }
    }
}

// Both ends of the stretch are included, and an empty name leaves that end open: ("", "build")
// gives write and build. A first step that stands after the last gives an empty chain, while an
// unknown name throws.
TEST(StepTable, ChainRunsAStretchOfTheOrder) {
    auto names = [](const std::vector<const steps::Step*>& list) {
        std::vector<std::string> out;
        for (const steps::Step* s : list) out.push_back(s->name);
        return out;
    };
    EXPECT_EQ(names(steps::chain()), steps::ORDER());
    EXPECT_THAT(names(steps::chain("voice", "clips")), ElementsAre("voice", "verify", "clips"));
    EXPECT_THAT(names(steps::chain("", "build")), ElementsAre("write", "build"));
    EXPECT_THAT(names(steps::chain("render")), ElementsAre("render"));
    EXPECT_TRUE(steps::chain("render", "write").empty());
    EXPECT_THROW(steps::chain("dance"), std::invalid_argument);
    EXPECT_EQ(steps::chain("clips")[0], steps::BY_NAME().at("clips"));
}

// A missing file has size 0, the same as an empty one, and does not throw. Video names go by the
// last ending, in any letter case, so "a.mp4.txt" is refused.
TEST_F(Contract, SizeAndVideoNames) {
    EXPECT_EQ(steps::_size((ep / "missing.wav").string()), 0);
    write_file(ep / "a.bin", std::string(1234, 'x'));
    EXPECT_EQ(steps::_size((ep / "a.bin").string()), 1234);
    EXPECT_TRUE(steps::is_video_name("CLIP.MP4"));
    EXPECT_TRUE(steps::is_video_name("a.WebM"));
    EXPECT_FALSE(steps::is_video_name("a.mp4.txt"));
    EXPECT_FALSE(steps::is_video_name("a.avi"));
}

// ---- the episode context -------------------------------------------------------------------------------

class ContextTest : public Workspace {};

TEST_F(ContextTest, FoldersAndPaths) {
    auto c = ctx();
    EXPECT_EQ(c.ep_dir, ep.string());
    EXPECT_EQ(c.plan_dir(), (ep / "plan").string());
    EXPECT_EQ(c.out_dir(), (ep / "output").string());
    EXPECT_EQ(c.clips_dir(), (ep / "clips").string());
    // Two digits at least: 7 becomes 07.wav, while 123 keeps its three. recorded_chunks looks for
    // the same names.
    EXPECT_EQ(c.chunk_wav(7), (ep / "output" / "07.wav").string());
    EXPECT_EQ(c.chunk_wav(123), (ep / "output" / "123.wav").string());
    EXPECT_THAT(c.log_path("voice"),
                ::testing::MatchesRegex(".*/Episode3/\\.korvane/logs/voice-[0-9]{8}-[0-9]{6}\\.log"));
    EXPECT_FALSE(fsys::exists(ep / ".korvane"));
    EXPECT_EQ(c.fmt.value("chunks", 0), 220);
}

TEST_F(ContextTest, NoWorkspaceMeansNoContext) {
    cfg.set("workspace", "");
    EXPECT_THROW(ctx(), KVError);
}

TEST_F(ContextTest, ScriptJoinsTheSettingOrTheDefault) {
    cfg.set("voice.generate_script", "");
    EXPECT_EQ(ctx().script("voice.generate_script", "voicetake"), (ep / "voicetake").string());
    cfg.set("voice.generate_script", "tools/rec");
    EXPECT_EQ(ctx().script("voice.generate_script", "voicetake"), (ep / "tools/rec").string());
    cfg.set("voice.generate_script", "/opt/rec");
    EXPECT_EQ(ctx().script("voice.generate_script", "voicetake"), "/opt/rec");
}

// The brief wins over the kit. "Episode 22 - " is cut from the kit's label, and a label without
// such a start is taken whole. A brief that cannot be parsed counts as empty rather than as an
// error, so the kit answers again.
TEST_F(ContextTest, TopicFromTheBriefThenTheKit) {
    write_file(ep / "kit.json", R"({"epLabel": "Episode 22 - The Okavango Delta"})");
    EXPECT_EQ(ctx().topic(), "The Okavango Delta");
    write_file(ep / "kit.json", R"({"epLabel": "Rivers of Ice"})");
    EXPECT_EQ(ctx().topic(), "Rivers of Ice");
    write_file(ep / "brief.json", "\xEF\xBB\xBF{\"topic\": \"Deep Caves\"}");
    EXPECT_EQ(ctx().topic(), "Deep Caves");
    write_file(ep / "brief.json", "{not json");
    EXPECT_EQ(ctx().brief(), Json::object());
    EXPECT_EQ(ctx().topic(), "Rivers of Ice");
}

void make_docx(const fsys::path& path, const std::string& member, const std::string& xml) {
    int err = 0;
    // ZIP_TRUNCATE drops whatever is at the path, so a later call can replace an earlier archive
    // or even the "not a zip" text.
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    // With the last argument 0 libzip neither copies nor frees the text, so xml must live until
    // zip_close has written the archive.
    zip_source_t* src = zip_source_buffer(z, xml.data(), xml.size(), 0);
    ASSERT_GE(zip_file_add(z, member.c_str(), src, ZIP_FL_OVERWRITE), 0);
    ASSERT_EQ(zip_close(z), 0);
}

// The document is found by its file name, in any letter case, so the wrong title in notes.docx is
// not used. The title may follow an en dash as well as a hyphen, and it ends with its own
// paragraph: "Upload Kit" from the next one is not part of it.
TEST_F(ContextTest, TopicFromTheKitDocument) {
    const std::string kit_xml =
        "<w:document><w:p><w:r><w:t>Episode 3 \xE2\x80\x93 Rivers of Ice</w:t></w:r></w:p>"
        "<w:p><w:t>Upload Kit</w:t></w:p></w:document>";
    make_docx(ep / "notes.docx", "word/document.xml", "<w:t>Episode 3 - Wrong Title Upload</w:t>");
    make_docx(ep / "Ep3_Upload_KIT.DOCX", "word/document.xml", kit_xml);
    EXPECT_EQ(ctx().topic(), "Rivers of Ice");

    // A damaged archive, a missing part, or no matching text: no topic.
    fsys::remove(ep / "notes.docx");
    write_file(ep / "Ep3_Upload_KIT.DOCX", "not a zip");
    EXPECT_EQ(ctx().topic(), "");
    make_docx(ep / "Ep3_Upload_KIT.DOCX", "word/other.xml", kit_xml);
    EXPECT_EQ(ctx().topic(), "");
    make_docx(ep / "Ep3_Upload_KIT.DOCX", "word/document.xml", "<w:t>Nothing like a title</w:t>");
    EXPECT_EQ(ctx().topic(), "");
}

// The first source that gives a count wins: the plan script, the narration script, the brief's
// genre, then format.chunks, and 220 when that is 0. A script without a header is passed over, so
// the first case takes 12 from the narration.
TEST_F(ContextTest, ChunkCountRule) {
    struct Case {
        std::string plan_script;  // "" : no file
        std::string narration;
        Json chunks;
        int expected;
        std::string genre = "";  // the brief's; "" : no brief
    };
    // A header is a line that holds only the word and a number, in any letter case and with blanks
    // around it. "CHUNK 2: the river" carries a title and is not counted, which leaves 2 in that
    // case; a repeated "CHUNK 1" counts twice.
    const std::vector<Case> cases = {
        {"no headers here\n", script_text(12), 220, 12},
        {script_text(4), script_text(12), 220, 4},
        {"", "", 0, 220},
        {"", "", 36, 36},
        {"", "", "40", 40},
        {"", "  chunk 1  \nwords\nCHUNK 2: the river\nwords\nChunk\t3\n", 220, 2},
        {"CHUNK 1\na\nCHUNK 1\nb\n", "", 220, 2},
        // Without a script, the episode's own genre gives its count before the settings do.
        {"", "", 36, 12, "demo_short"},
        {script_text(4), "", 36, 4, "demo_short"},
        {"", "", 36, 36, "no_such_genre"},
        {"", "", 36, 36, "default"},
    };
    cfg.set("genre_dir", std::string(KV_SOURCE_DIR) + "/genres");
    for (const Case& k : cases) {
        // Each case starts without the files of the one before, whose script or brief would
        // otherwise answer for it.
        std::error_code ec;
        fsys::remove(ep / "plan" / "script.txt", ec);
        fsys::remove(ep / "NARRATION SCRIPT.txt", ec);
        fsys::remove(ep / "brief.json", ec);
        if (!k.plan_script.empty()) write_file(ep / "plan" / "script.txt", k.plan_script);
        if (!k.narration.empty()) write_file(ep / "NARRATION SCRIPT.txt", k.narration);
        if (!k.genre.empty()) write_file(ep / "brief.json", Json{{"topic", "t"}, {"genre", k.genre}}.dump());
        cfg.set("format.chunks", k.chunks);
        EXPECT_EQ(ctx().chunk_count(), k.expected) << k.plan_script << "|" << k.narration << "|" << k.genre;
    }
}

// 20000 bytes is the least that counts, so 19999 is left out. Chunk 5 has no file, yet the second
// value is still the 5 expected chunks, not the number found.
TEST_F(ContextTest, RecordedChunksNeedTheMinimumSize) {
    cfg.set("format.chunks", 5);
    write_file(ep / "output" / "01.wav", std::string(20000, 'a'));
    write_file(ep / "output" / "02.wav", std::string(30000, 'a'));
    write_file(ep / "output" / "03.wav", std::string(19999, 'a'));
    write_file(ep / "output" / "04.wav", std::string(20000, 'a'));
    const auto [done, n] = ctx().recorded_chunks();
    EXPECT_THAT(done, ElementsAre(1, 2, 4));
    EXPECT_EQ(n, 5);
}

// Only the exact name chunk_wav would give is a take: 1.wav, 001.wav and 05.WAV are refused, and
// so are 00 and 121, which lie outside 1 to 120. The numbers come back in rising order, not in the
// order the files were written.
TEST_F(ContextTest, RecordedChunksAreTheTakesNamedForTheirChunk) {
    cfg.set("format.chunks", 120);
    EXPECT_TRUE(ctx().recorded_chunks().first.empty());  // no output folder
    write_file(ep / "output", "a file in the folder's place");
    EXPECT_TRUE(ctx().recorded_chunks().first.empty());
    fsys::remove(ep / "output");
    const std::string take(20000, 'a');
    for (const char* name : {"07.wav", "100.wav", "120.wav", "03.wav", "1.wav", "001.wav", "05.WAV",
                             "121.wav", "00.wav", "9.wav.tmp", "x05.wav"})
        write_file(ep / "output" / name, take);
    // The entry must lead to a real file: a folder named 11.wav and a link to nothing are skipped,
    // while a link to a take elsewhere counts as chunk 12.
    fsys::create_directories(ep / "output" / "11.wav");
    write_file(root / "elsewhere.wav", take);
    fsys::create_symlink(root / "elsewhere.wav", ep / "output" / "12.wav");
    fsys::create_symlink(root / "missing.wav", ep / "output" / "13.wav");
    const auto [done, n] = ctx().recorded_chunks();
    EXPECT_THAT(done, ElementsAre(3, 7, 12, 100, 120));
    EXPECT_EQ(n, 120);
}

// The first read is kept for the life of the context, even when the file was missing then. Code
// that writes spec.json needs a new context to see it.
TEST_F(ContextTest, SpecIsReadOnceAndKept) {
    auto c = ctx();
    EXPECT_EQ(c.spec(), Json::array());
    write_file(ep / "spec.json", R"([{"folder": "a"}])");
    EXPECT_EQ(c.spec(), Json::array());
    EXPECT_EQ(ctx().spec().size(), 1u);
}

// Building a context sets a path that runner holds for the whole process, so with two contexts
// alive the later one decides.
TEST_F(ContextTest, TheLastContextBuiltNamesTheCredentialsFile) {
    cfg.set("credentials_file", (root / "first.json").string());
    auto a = ctx();
    cfg.set("credentials_file", (root / "second.json").string());
    auto b = ctx();
    EXPECT_EQ(kvbase::runner::credentials_path(), (root / "second.json").string());
    kvbase::runner::set_credentials_file("");
}

TEST_F(ContextTest, StateIsLoadedOnceWithTheTopic) {
    write_file(ep / "brief.json", R"({"topic": "Deep Caves"})");
    auto c = ctx();
    kvbase::state::State& s = c.state();
    EXPECT_EQ(&s, &c.state());
    EXPECT_EQ(s.data.value("topic", ""), "Deep Caves");
}

// ---- the toolkit environment ---------------------------------------------------------------------------

class ToolkitEnv : public Workspace {};

// toolkit_env hands the launcher over as a JSON list of words, so blanks inside a word need no
// quoting. A command without "{port}" gets it added as the last word, and a lone path is
// normalised: "/opt//tts/./launch.sh" becomes "/opt/tts/launch.sh".
TEST_F(ToolkitEnv, LauncherRule) {
    // The launcher reaches the recorder as the voice step starts it: its words, "{port}" where the port goes.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/opt/tts/launch.sh {port}", R"(["/opt/tts/launch.sh", "{port}"])"},
        {"/opt//tts/./launch.sh", R"(["/opt/tts/launch.sh", "{port}"])"},
        {"launch.sh --port={port}", R"(["launch.sh", "--port={port}"])"},
        {"launch.sh {port} --quiet", R"(["launch.sh", "{port}", "--quiet"])"},
        {"python3 serve.py --port {port}", R"(["python3", "serve.py", "--port", "{port}"])"},
        {"\"/opt/my tts/launch.sh\" {port}", R"(["/opt/my tts/launch.sh", "{port}"])"},
        {"\"/opt/my tts/launch.sh {port}", "<absent>"},  // no command: the voice step names the setting
    };
    for (const auto& [setting, handed] : cases) {
        cfg.set("voice.engine_launcher", setting);
        EXPECT_EQ(env_value(steps::toolkit_env(ctx()), "EPISODE_LAUNCHER"), handed) << setting;
    }
    cfg.set("voice.engine_launcher", "");
    cfg.set("install_root", (root / "install").string());
    EXPECT_EQ(env_value(steps::toolkit_env(ctx()), "EPISODE_LAUNCHER"),
              kv::json::dumps(Json::array({(root / "install" / "launch_tts.sh").string(), "{port}"})));
    // A root of blanks only counts as empty, and with neither a setting nor a root the variable is
    // left out.
    cfg.set("install_root", "  ");
    EXPECT_EQ(env_value(steps::toolkit_env(ctx()), "EPISODE_LAUNCHER"), "<absent>");
}

TEST_F(ToolkitEnv, ValuesOrderAndNormalisation) {
    // The path is normalised: the double slash, "./", "old/.." and the last slash all go. The
    // server address below is no path and keeps its last slash.
    cfg.set("tools.template_dir", "/opt//korvane/./toolkit/old/../templates/");
    cfg.set("voice.server_url", "http://127.0.0.1:7860/");
    cfg.set("stock.download_workers", 4);
    cfg.set("transcribe.exe", "");
    const auto env = steps::toolkit_env(ctx());
    EXPECT_EQ(env_value(env, "EPISODE_TMPL"), "/opt/korvane/toolkit/templates");
    EXPECT_EQ(env_value(env, "EPISODE_TTS_SERVER"), "http://127.0.0.1:7860/");
    EXPECT_EQ(env_value(env, "EPISODE_VISION_SERVER"), "http://127.0.0.1:7870/");
    EXPECT_EQ(env_value(env, "EPISODE_DOWNLOAD_WORKERS"), "4");
    EXPECT_EQ(env_value(env, "EPISODE_ROOT"), ws.string());
    EXPECT_EQ(env_value(env, "EPISODE_WHISPER"), "<absent>");
    // The fixed order, empty ones left out; two calls agree.
    const std::vector<std::string> order = {
        "EPISODE_TMPL",          "EPISODE_PYTHON_TOOL",      "EPISODE_FFMPEG",   "EPISODE_FFPROBE",
        "EPISODE_WHISPER",       "EPISODE_VOICE_REF",        "EPISODE_LAUNCHER", "EPISODE_TTS_SERVER",
        "EPISODE_VISION_SERVER", "EPISODE_DOWNLOAD_WORKERS", "EPISODE_ROOT",     "EPISODE_VOICE_PARAMS",
        "EPISODE_CONFIG",        "EPISODE_CREDENTIALS"};
    // Walks the result while the index in the list may only rise. A name outside the list gives
    // order.size() and stops the test there.
    std::size_t last = 0;
    for (const auto& [name, value] : env) {
        const auto at = static_cast<std::size_t>(std::find(order.begin(), order.end(), name) - order.begin());
        ASSERT_LT(at, order.size()) << name;
        EXPECT_GE(at, last) << name;
        last = at;
        EXPECT_FALSE(value.empty()) << name;
    }
    EXPECT_EQ(env, steps::toolkit_env(ctx()));

    cfg.set("stock.download_workers", 0);
    EXPECT_EQ(env_value(steps::toolkit_env(ctx()), "EPISODE_DOWNLOAD_WORKERS"), "<absent>");
}

TEST_F(ToolkitEnv, SettingsFileOnlyWhenItExists) {
    EXPECT_EQ(env_value(steps::toolkit_env(ctx()), "EPISODE_CONFIG"), "<absent>");
    const fsys::path file = root / "episode.config.json";
    write_file(file, "{}");
    // The file is looked for on each call, not when the path is set, so removing it later removes
    // the variable too.
    cfg.path = file.string();
    EXPECT_EQ(env_value(steps::toolkit_env(ctx()), "EPISODE_CONFIG"), file.string());
    fsys::remove(file);
    EXPECT_EQ(env_value(steps::toolkit_env(ctx()), "EPISODE_CONFIG"), "<absent>");
}

TEST_F(ToolkitEnv, CredentialsFileIsExpandedAndMadeAbsolute) {
    ::setenv("KV_TEST_CREDS_HOME", root.c_str(), 1);
    // Blanks around the value are cut, both %NAME% and $NAME are expanded, and ".." is folded. A
    // value of blanks only leaves the variable out.
    cfg.set("credentials_file", "  %KV_TEST_CREDS_HOME%/Korvane/../Korvane/credentials.json ");
    EXPECT_EQ(env_value(steps::toolkit_env(ctx()), "EPISODE_CREDENTIALS"),
              (root / "Korvane" / "credentials.json").string());
    cfg.set("credentials_file", "$KV_TEST_CREDS_HOME/keys.json");
    EXPECT_EQ(env_value(steps::toolkit_env(ctx()), "EPISODE_CREDENTIALS"), (root / "keys.json").string());
    cfg.set("credentials_file", "   ");
    EXPECT_EQ(env_value(steps::toolkit_env(ctx()), "EPISODE_CREDENTIALS"), "<absent>");
    ::unsetenv("KV_TEST_CREDS_HOME");
    kvbase::runner::set_credentials_file("");
}

TEST_F(ToolkitEnv, VoiceParams) {
    // The setting names emo_alpha first, but the text has its keys in sorted order, so the order
    // in the settings does not change it.
    cfg.set("voice.params", Json::parse(R"({"emo_alpha": 0.5, "duration_factor": 1.08})"));
    EXPECT_EQ(env_value(steps::toolkit_env(ctx()), "EPISODE_VOICE_PARAMS"),
              R"({"duration_factor": 1.08, "emo_alpha": 0.5})");
    for (const char* preset : {"as_shipped", "", "no_such_preset"}) {
        cfg.set("voice.params", Json::object());
        cfg.set("voice.preset", preset);
        EXPECT_EQ(env_value(steps::toolkit_env(ctx()), "EPISODE_VOICE_PARAMS"), "<absent>") << preset;
    }
    // A saved value that is not a mapping is ignored.
    cfg.set("voice.params", "fast please");
    cfg.set("voice.preset", "as_shipped");
    EXPECT_EQ(steps::voice_params(cfg), Json::object());
    // A kept preset hands its engine fields on; a saved mapping still wins over it.
    cfg.set("voice.preset", " slower_calmer ");
    EXPECT_EQ(env_value(steps::toolkit_env(ctx()), "EPISODE_VOICE_PARAMS"),
              R"({"duration_factor": 1.08, "emo_alpha": 1.0, "emo_vector": [0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.6]})");
    // The saved mapping replaces the preset whole: the result has no duration_factor from
    // slower_calmer.
    cfg.set("voice.params", Json::parse(R"({"emo_alpha": 0.5})"));
    EXPECT_EQ(steps::voice_params(cfg), Json::parse(R"({"emo_alpha": 0.5})"));
}

TEST_F(ToolkitEnv, ProgramFileIsBesideTheFrontEnd) {
    kvbase::config::set_program_dir_for_tests(root.string());
    EXPECT_EQ(steps::program_file("genres"), (root / "genres").string());
}

// ---- freshness -----------------------------------------------------------------------------------------

class Freshness : public Workspace {
  protected:
    const double base = 1.7e9;
};

// A missing file has the time -1, older than the real ones here. newest passes over it, so {b,
// gone, a} gives b's base + 5.25, and -1 comes back only when there is no file to go by.
TEST_F(Freshness, MtimeAndNewest) {
    const auto a = (ep / "a").string(), b = (ep / "b").string(), gone = (ep / "gone").string();
    write_file(a, "a");
    write_file(b, "b");
    set_mtime(a, base);
    set_mtime(b, base + 5.25);
    EXPECT_DOUBLE_EQ(steps::mtime(a), base);
    EXPECT_EQ(steps::mtime(gone), -1.0);
    EXPECT_EQ(steps::newest({}), -1.0);
    EXPECT_EQ(steps::newest({gone, gone}), -1.0);
    EXPECT_DOUBLE_EQ(steps::newest({gone, a}), base);
    EXPECT_DOUBLE_EQ(steps::newest({b, gone, a}), base + 5.25);
}

// A derived file is fresh when its time is at least the source's less 2 seconds: 2.0 older passes,
// 2.1 does not. A missing file enters the same sum as -1, so gone against src fails, while gone
// against gone is -1 >= -3 and passes.
TEST_F(Freshness, TwoSecondsOfSlackGoToTheDerivedFile) {
    const auto src = (ep / "src").string(), derived = (ep / "derived").string(),
               gone = (ep / "gone").string();
    write_file(src, "s");
    write_file(derived, "d");
    set_mtime(src, base);
    for (auto [older, fresh] :
         std::vector<std::pair<double, bool>>{{0.0, true}, {1.9, true}, {2.0, true}, {2.1, false}}) {
        set_mtime(derived, base - older);
        EXPECT_EQ(steps::fresh_enough(derived, src), fresh) << older;
        EXPECT_EQ(steps::fresh_enough(derived, base), fresh) << older;
    }
    EXPECT_FALSE(steps::fresh_enough(gone, src));
    EXPECT_TRUE(steps::fresh_enough(gone, gone));
    EXPECT_TRUE(steps::fresh_enough(derived, gone));
    EXPECT_TRUE(steps::fresh_enough(gone, -1.0));
}

// Finished needs the master, a film not older than it beyond the 2 seconds of slack, and a PASS
// whose mark matches the film. The steps below take these away and put them back.
TEST_F(Freshness, FinishedEpisode) {
    const fsys::path out = ep / "output";
    auto finished = [&] { return steps::episode_finished(ctx()); };
    EXPECT_FALSE(finished());
    write_file(out / "episode_final_master.wav", "m");
    write_file(out / "episode_video.mkv", "v");
    // The verdict names the film it judged; a verdict that names none passes no film.
    write_file(out / "qa_verdict.txt", "pass\nall checks\n");
    set_mtime(out / "episode_final_master.wav", base);
    set_mtime(out / "episode_video.mkv", base + 1);
    EXPECT_FALSE(finished());
    // substr(1) takes off the first character of what verdict_for returns; the rest becomes the
    // third line of the verdict and ties it to this film.
    const std::string mark = kv_test::verdict_for(out / "episode_video.mkv", "").substr(1);
    write_file(out / "qa_verdict.txt", "pass\nall checks\n" + mark);
    EXPECT_TRUE(finished());
    EXPECT_EQ(steps::RenderStep::qa_verdict(ctx()), std::optional<std::string>("PASS"));
    // 3 seconds older than the master is past the slack, so the film no longer counts as made from
    // it; at base the two are level again. The mark was made at base + 1 and still matches at base
    // further down, so it does not depend on the time.
    set_mtime(out / "episode_video.mkv", base - 3);
    EXPECT_FALSE(finished());
    set_mtime(out / "episode_video.mkv", base);
    // The whole trimmed line must be the word: "PASSED" is no verdict, while the FAIL below is
    // read despite its blanks and line ending.
    write_file(out / "qa_verdict.txt", "PASSED\n");
    EXPECT_FALSE(finished());
    EXPECT_EQ(steps::RenderStep::qa_verdict(ctx()), std::nullopt);
    write_file(out / "qa_verdict.txt", "  FAIL \r\n");
    EXPECT_EQ(steps::RenderStep::qa_verdict(ctx()), std::optional<std::string>("FAIL"));
    EXPECT_FALSE(finished());
    // The byte that is not UTF-8 is dropped, so this still reads as PASS.
    write_file(out / "qa_verdict.txt", "PA\xffSS\n" + mark);
    EXPECT_TRUE(finished());
    // Another film of the same size and time in its place, or one cut short: the PASS is not for it.
    for (const std::string& other : {std::string("w"), std::string()}) {
        // The old time is put back after writing, so that only the content differs. "w" has the
        // same size as "v" and the empty text is shorter; both must give QaFilm::changed.
        const auto when = fsys::last_write_time(out / "episode_video.mkv");
        write_file(out / "episode_video.mkv", other);
        fsys::last_write_time(out / "episode_video.mkv", when);
        EXPECT_FALSE(finished()) << other.size();
        EXPECT_EQ(steps::RenderStep::qa_film(ctx()), steps::RenderStep::QaFilm::changed);
    }
    write_file(out / "episode_video.mkv", "v");
    set_mtime(out / "episode_video.mkv", base);
    EXPECT_TRUE(finished());
    fsys::remove(out / "qa_verdict.txt");
    EXPECT_FALSE(finished());
    write_file(out / "qa_verdict.txt", "PASS\n");
    fsys::remove(out / "episode_final_master.wav");
    EXPECT_FALSE(finished());
}

TEST_F(Freshness, HandBuiltFolder) {
    cfg.set("format.chunks", 3);
    write_file(ep / "visual_map", "map");
    write_file(ep / "montager", "prog");
    EXPECT_FALSE(steps::hand_built(ctx()));
    // script.txt must be there as well, with as many headers as the format asks, here 3. A byte
    // order mark in front must not hide the first header.
    write_file(ep / "script.txt", "\xEF\xBB\xBF" + script_text(3));
    EXPECT_TRUE(steps::hand_built(ctx()));

    // Lower-case headers count; a repeated header counts twice; a titled header is no header.
    write_file(ep / "script.txt", "chunk 1\na\n  Chunk 2 \nb\nCHUNK 2\nc\n");
    EXPECT_TRUE(steps::hand_built(ctx()));
    write_file(ep / "script.txt", "CHUNK 1\na\nCHUNK 2 The Ice\nb\nCHUNK 3\nc\n");
    EXPECT_FALSE(steps::hand_built(ctx()));
    write_file(ep / "script.txt", "no headers at all\n");
    EXPECT_FALSE(steps::hand_built(ctx()));

    // The narration file's count stands in for the format's when there is no plan folder.
    write_file(ep / "script.txt", script_text(3));
    // Now 4 chunks are expected and script.txt has 3; with the narration gone the format's 3
    // applies again.
    write_file(ep / "NARRATION SCRIPT.txt", script_text(4));
    EXPECT_FALSE(steps::hand_built(ctx()));
    fsys::remove(ep / "NARRATION SCRIPT.txt");
    EXPECT_TRUE(steps::hand_built(ctx()));

    // Only this system writes a plan folder.
    fsys::create_directories(ep / "plan");
    // Even an empty plan folder is enough; the other files are unchanged since the check that
    // passed.
    EXPECT_FALSE(steps::hand_built(ctx()));
}

}  // namespace
