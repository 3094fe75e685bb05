#include "toolkit/common/settings.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include "common/proc.h"
#include "support/temp_dir.h"
#include "toolkit/common/language.h"
#include "support/wait.h"

namespace fs = std::filesystem;
namespace settings = toolkit::settings;

namespace {

// An episode folder with its stamped values, a clean environment for the names the tests use, and HOME
// pointed at a folder of the test's own.
class Lookup : public ::testing::Test {
  protected:
    kv_test::TempDir root_{"kv-lookup"};
    fs::path ep_ = root_.path / "a" / "b" / "Episode3";
    fs::path home_ = root_.path / "home";
    std::string old_home_ = std::getenv("HOME") ? std::getenv("HOME") : "";

    void SetUp() override {
        fs::create_directories(ep_);
        fs::create_directories(home_);
        ::setenv("HOME", home_.c_str(), 1);
        for (const char* n : {"EPISODE_FFMPEG", "EPISODE_TTS_SERVER", "EPISODE_CONFIG", "EPISODE_WHISPER",
                              "EPISODE_VOICE_REF", "KV_TOOLKIT_WITHOUT"})
            ::unsetenv(n);
        toolkit::_reread_without();
    }
    void TearDown() override { ::setenv("HOME", old_home_.c_str(), 1); }
    fs::path file(const fs::path& p, const std::string& bytes = "x") const {
        kv_test::spit(p, bytes);
        return p;
    }
    // Stamped values are read once per folder and process, so each set of them gets a folder of its own.
    void stamp(const std::string& name, const std::string& value) {
        ep_ = root_.path / "a" / "b" / ("Episode" + std::to_string(++episodes_));
        file(ep_ / "episode_vars.json", "{\"STAMP\": {\"" + name + "\": \"" + value + "\"}}");
    }
    int episodes_ = 3;
    std::string ffmpeg() const { return settings::kv_setting(ep_, "EPISODE_FFMPEG", "@@EPISODE_FFMPEG@@", "ffmpeg"); }
};

}  // namespace

TEST_F(Lookup, StampedThenEnvironmentThenConfigurationThenPath) {
    const auto stamped = file(root_.path / "stamped" / "ffmpeg");
    const auto from_env = file(root_.path / "env" / "ffmpeg");
    stamp("EPISODE_FFMPEG", stamped.string());
    ::setenv("EPISODE_FFMPEG", from_env.c_str(), 1);
    EXPECT_EQ(ffmpeg(), stamped.string());
    // The stamped path has gone: the environment's existing path wins.
    fs::remove(stamped);
    EXPECT_EQ(ffmpeg(), from_env.string());
    // Nothing exists: the first candidate all the same.
    fs::remove(from_env);
    EXPECT_EQ(ffmpeg(), stamped.string());
    // A stamped value still holding "@@" counts as none; blanks in the environment count as unset.
    stamp("EPISODE_FFMPEG", "@@EPISODE_FFMPEG@@");
    ::setenv("EPISODE_FFMPEG", "   ", 1);
    file(ep_ / "config.json", R"({"tools": {"ffmpeg": "  /opt/ff/ffmpeg  "}})");
    EXPECT_EQ(ffmpeg(), "/opt/ff/ffmpeg");
    // Not a path: the first candidate, tested for nothing.
    stamp("EPISODE_TTS_SERVER", "http://127.0.0.1:7861");
    ::setenv("EPISODE_TTS_SERVER", "http://127.0.0.1:7999", 1);
    EXPECT_EQ(settings::kv_setting(ep_, "EPISODE_TTS_SERVER", "@@EPISODE_TTS_SERVER@@", "x", "", false),
              "http://127.0.0.1:7861");
    // With stampvars left out, the stamped value is not read.
    ::setenv("KV_TOOLKIT_WITHOUT", "stampvars", 1);
    toolkit::_reread_without();
    EXPECT_EQ(settings::kv_setting(ep_, "EPISODE_TTS_SERVER", "@@EPISODE_TTS_SERVER@@", "x", "", false),
              "http://127.0.0.1:7999");
    // The program search path comes last.
    fs::remove(ep_ / "config.json");
    ::unsetenv("EPISODE_FFMPEG");
    EXPECT_EQ(settings::kv_setting(ep_, "EPISODE_FFMPEG", "@@EPISODE_FFMPEG@@", "ffmpeg", "sh"),
              kv::proc::which("sh")->string());
    EXPECT_EQ(settings::kv_setting(ep_, "EPISODE_FFMPEG", "@@EPISODE_FFMPEG@@", "ffmpeg", "", true, false), "");
}

TEST_F(Lookup, TheConfigurationFile) {
    // Only nested objects are walked; numbers and texts in place of objects give nothing.
    const std::pair<const char*, const char*> configs[] = {
        {R"({"voice.server_url": "http://a"})", ""},
        {R"({"voice": {"server_url": "http://b"}})", "http://b"},
        {R"({"providers": {"tts": {"server": " http://c "}}, "voice": {"server_url": "http://b"}})", "http://c"},
        {R"({"providers": {"tts": "http://d"}})", ""},
        {R"({"providers": {"tts": {"server": 7860}}})", ""},
        {"\xEF\xBB\xBF{\"voice\": {\"server_url\": \"http://bom\"}}", ""},
        {"[1]", ""},
    };
    for (const auto& [text, want] : configs) {
        file(ep_ / "config.json", text);
        EXPECT_EQ(settings::kv_setting(ep_, "EPISODE_TTS_SERVER", "@@EPISODE_TTS_SERVER@@", "x", "", false, false),
                  want)
            << text;
    }
    // A broken file nearest stops the climb: the good one above is not read.
    file(ep_ / "config.json", "{broken");
    file(ep_.parent_path() / "config.json", R"({"tools": {"ffmpeg": "/up/ffmpeg"}})");
    EXPECT_EQ(settings::_kv_config(ep_), kv::json::Json::object());
    fs::remove(ep_ / "config.json");
    EXPECT_EQ(ffmpeg(), "/up/ffmpeg");
    // EPISODE_CONFIG naming a folder or a missing file is skipped; naming a file, it decides.
    ::setenv("EPISODE_CONFIG", root_.path.c_str(), 1);
    EXPECT_EQ(ffmpeg(), "/up/ffmpeg");
    ::setenv("EPISODE_CONFIG", file(root_.path / "mine.json", R"({"tools": {"ffmpeg": "/mine"}})").c_str(), 1);
    EXPECT_EQ(ffmpeg(), "/mine");
}

TEST_F(Lookup, EightFoldersThenTheUsersFile) {
    fs::path deep = root_.path;
    for (int i = 0; i < 9; ++i) deep /= "d" + std::to_string(i);
    fs::create_directories(deep);
    // root/d0 is the ninth folder from deep (deep itself is the first): too far.
    file(root_.path / "d0" / "episode.config.json", R"({"tools": {"ffmpeg": "/ninth"}})");
    file(home_ / ".korvane" / "config.json", R"({"tools": {"ffmpeg": "/user"}})");
    EXPECT_EQ(settings::kv_setting(deep, "EPISODE_FFMPEG", "@@EPISODE_FFMPEG@@", "ffmpeg"), "/user");
    file(root_.path / "d0" / "d1" / "episode.config.json", R"({"tools": {"ffmpeg": "/eighth"}})");
    EXPECT_EQ(settings::kv_setting(deep, "EPISODE_FFMPEG", "@@EPISODE_FFMPEG@@", "ffmpeg"), "/eighth");
}

TEST_F(Lookup, ARequiredSettingFoundNowhereStopsWithThreeLines) {
    kv::proc::Options o;
    o.output = kv::proc::Output::Separate;
    o.env_changes = {{"PATH", "/nonexistent"}, {"HOME", home_.string()}};
    auto child = kv::proc::Child::start({KV_SETTING_PROBE, ep_.string(), "EPISODE_WHISPER", "faster-whisper-xxl",
                                         "faster-whisper-xxl", "1", "1"},
                                        o);
    const std::string err = child.read_rest(kv::proc::after(kv_test::WAIT_CEILING), kv::proc::Stream::Err);
    EXPECT_EQ(child.wait(), 1);
    EXPECT_EQ(err, settings::missing_text(ep_, "EPISODE_WHISPER", "faster-whisper-xxl"));
    EXPECT_EQ(err.substr(0, err.find('\n')),
              "ERROR: EPISODE_WHISPER is not set, so this script does not know where faster-whisper-xxl is.");
    EXPECT_NE(err.find("no config.json above " + ep_.string() + " names it."), std::string::npos);
    EXPECT_NE(err.find("  next: build the episode with  episode build N  so the path is stamped in, or set "
                       "EPISODE_WHISPER before running this.\n"),
              std::string::npos);
    // Not required: "" and no stop.
    const auto quiet = kv::proc::run({KV_SETTING_PROBE, ep_.string(), "EPISODE_FFMPEG", "ffmpeg", "", "1", "0"}, o,
                                     kv::proc::after(kv_test::WAIT_CEILING));
    EXPECT_EQ(quiet.code, 0);
    EXPECT_EQ(quiet.output, "found: \n");
}
