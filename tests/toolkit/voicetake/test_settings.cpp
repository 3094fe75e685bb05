/*
 * Checks how the recorder's settings are put together from environment variables, the episode's
 * config.json, chunk_params.json and the language rules. Loading also sets the toolkit's language
 * for the whole process, so the test restores it at the end, while `Env` removes the variables it
 * set.
 */
#include "toolkit/voicetake/settings.h"

#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "toolkit/common/language.h"

namespace fs = std::filesystem;
using namespace voicetake;

namespace {

// Unsets its variables when it goes out of scope, also when a test stops early. Values from before
// the test are not brought back.
struct Env {
    std::vector<std::string> names;
    void set(const char* name, const char* value) {
        ::setenv(name, value, 1);
        names.emplace_back(name);
    }
    ~Env() {
        for (const auto& n : names) ::unsetenv(n.c_str());
        // Has to follow the unsetting, or the toolkit would read KV_TOOLKIT_WITHOUT while it still
        // names a part to leave out.
        toolkit::_reread_without();
    }
};

}  // namespace

TEST(RecorderSettings, SmallRules) {
    // Whole numbers are held between 1 and 6, so "-2" gives 1 and "9" gives 6. Text that is no
    // whole number, such as "2.5", gives the default of 6.
    const std::pair<const char*, int> rounds[] = {{"", 6}, {"3", 3}, {" 3 ", 3}, {"0", 1}, {"-2", 1},
                                                  {"9", 6}, {"2.5", 6}, {"two", 6}, {"1_0", 6}, {"+4", 4}};
    for (const auto& [v, want] : rounds) EXPECT_EQ(max_rounds_from(v), want) << v;
    EXPECT_EQ(unquoted("  \"/opt/my tools/launch_tts.sh\" "), "/opt/my tools/launch_tts.sh");
}

TEST(RecorderSettings, TheBlockInItsOrder) {
    kv_test::TempDir ep("kv-voicetake");
    Env env;
    const fs::path tool = ep.path / "tool";
    kv_test::spit(tool, "x");
    env.set("EPISODE_VOICE_REF", tool.c_str());
    env.set("EPISODE_TTS_SERVER", "http://127.0.0.1:7861");
    env.set("EPISODE_FFMPEG", tool.c_str());
    env.set("EPISODE_WHISPER", tool.c_str());
    env.set("EPISODE_LANG", "JA");
    env.set("EPISODE_EDGE_SOUNDS", " 1 ");
    // Only blanks count as not set, so the default name is expected below.
    env.set("EPISODE_GPU_NAME", "   ");
    env.set("EPISODE_MAX_ROUNDS", "2");
    // Valid JSON, but a list where an object is needed.
    env.set("EPISODE_VOICE_PARAMS", "[1, 2]");
    kv_test::spit(ep.path / "config.json", R"({"voice": {"params": {"emo_alpha": 0.6}}})");
    // chunk_params.json is read from the working folder.
    const fs::path old = fs::current_path();
    // Changed just for the load and put back before the checks, so the process doesn't stay in a
    // folder that is about to be deleted.
    fs::current_path(ep.path);
    kv_test::spit(ep.path / "chunk_params.json", R"({"07.wav": {"duration_factor": 0.7}})");
    const Settings& s = load_settings(ep.path);
    fs::current_path(old);
    EXPECT_EQ(s.SERVER, "http://127.0.0.1:7861");
    EXPECT_EQ(s.SRT_DIR, ep.path / "output" / "_srt");
    // The unusable list gives an empty object; it does not fall back to the 0.6 in config.json.
    EXPECT_EQ(s.VOICE_PARAMS, kv::json::Json::object());
    EXPECT_EQ(s.CHUNK_PARAMS["07.wav"]["duration_factor"], 0.7);
    EXPECT_EQ(s.WHISPER_ARGS[1], "ja");
    EXPECT_EQ(s.MAX_CUE_WPS, 18.0);
    EXPECT_EQ(s.MAX_ROUNDS, 2);
    EXPECT_TRUE(s.EDGE_SOUNDS);
    EXPECT_EQ(s.GPU_NAME, "korvane");
    EXPECT_EQ(toolkit::language().lang, "ja");
    // The voice setting from the configuration when the environment has none.
    ::unsetenv("EPISODE_VOICE_PARAMS");
    EXPECT_EQ(_voice_params(ep.path)["emo_alpha"], 0.6);
    // Linguist left out: English rules.
    env.set("KV_TOOLKIT_WITHOUT", "linguist");
    // A changed variable takes effect only after this call. EPISODE_LANG still says "JA", yet the
    // load that follows gives English.
    toolkit::_reread_without();
    const Settings& en = load_settings(ep.path);
    EXPECT_EQ(en.WHISPER_ARGS[1], "en");
    EXPECT_EQ(en.MAX_CUE_WPS, 7.0);
    EXPECT_FALSE(toolkit::language().other);
    toolkit::set_language({});
}
