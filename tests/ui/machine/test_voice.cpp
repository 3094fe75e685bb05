// The voice test card: the setting in use, the takes that exist, keeping a setting, and a take's file.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "common/text.h"
#include "kvbase/voice_presets.h"
#include "support/temp_dir.h"
#include "ui/machine.h"
#include "ui/refusal.h"

namespace {

namespace fs = std::filesystem;
namespace machine = ui::machine;
using kv::json::Json;
using kv_test::slurp;
using kv_test::spit;

// Each test has its own folder, so takes and settings made by one are not there for the other. The
// settings go through a real file, because keep_voice writes back to it.
class Voice : public ::testing::Test {
  protected:
    kv_test::TempDir tmp{"kv-machine-voice"};
    fs::path file() const { return tmp.path / "settings.json"; }
    fs::path takes() const { return tmp.path / "ws" / "_voice_test"; }
    // Overwrites the settings file and then opens a World on it. A World from an earlier call
    // shares the same path, so keep just one in use at a time.
    ui::core::World with(const Json& settings) const {
        spit(file(), settings.dump());
        return ui::core::World(file().string());
    }
    std::string refusal(const std::function<void()>& f) {
        try {
            f();
        } catch (const ui::Refusal& r) {
            return r.what();
        }
        return "(none)";
    }
};

TEST_F(Voice, the_card_as_a_table) {
    const Json ws{{"workspace", (tmp.path / "ws").string()}};
    // Four bytes are enough for a take to be listed, so the length shown comes from takes.json and
    // not from the sound.
    spit(takes() / "as_shipped.wav", "RIFF");
    spit(takes() / "slower.wav", "RIFF");
    // Four entries go in and two come out. "faster" has no sound file and "../x" is not a take's
    // name, so both are left out; "slower" stays although it carries nothing but its name.
    spit(takes() / "takes.json", Json{{"made_at", "2026-01-01 10:00"},
                                      {"takes", Json::array({Json{{"name", "as_shipped"}, {"title", "As shipped"}, {"line", "l"}, {"seconds", 4.5}},
                                                             Json{{"name", "slower"}},
                                                             Json{{"name", "faster"}, {"title", "Faster"}},  // its file was deleted
                                                             Json{{"name", "../x"}}})}}
                                        .dump());
    struct Case {
        std::string name;
        Json settings;
        std::string current;
    };
    // The preset is trimmed before it is looked up, and a name that is not known falls back to
    // as_shipped, as does a missing one.
    for (const Case& c : std::vector<Case>{{"no preset", ws, "as_shipped"},
                                           {"blanks around one", Json{{"workspace", ws["workspace"]}, {"voice", {{"preset", " slower "}}}}, "slower"},
                                           {"an unknown one", Json{{"workspace", ws["workspace"]}, {"voice", {{"preset", "shouty"}}}}, "as_shipped"}}) {
        SCOPED_TRACE(c.name);
        const Json s = machine::voice_test_state(with(c.settings));
        std::vector<std::string> keys;
        for (auto it = s.begin(); it != s.end(); ++it) keys.push_back(it.key());
        // The order of the keys is compared too, not just their presence.
        EXPECT_EQ(keys, (std::vector<std::string>{"sentence", "presets", "current", "ready", "reason", "takes", "made_at", "folder"}));
        EXPECT_EQ(s["current"], c.current);
        EXPECT_EQ(s["sentence"], kvbase::voice_presets::SENTENCE);
        // Checks both directions: the row in use is marked and the others are not.
        for (const Json& row : s["presets"]) EXPECT_EQ(row["current"], row["name"] == c.current);
        // An assertion that stops the test, because the lines below index into the list.
        ASSERT_EQ(s["takes"].size(), 2u);
        // The last field follows the preset in use: true for the first and third rows of the
        // table, false for the one that picks "slower".
        EXPECT_EQ(s["takes"][0], (Json{{"name", "as_shipped"}, {"title", "As shipped"}, {"line", "l"}, {"seconds", 4.5},
                                       {"url", "/api/voice/take?name=as_shipped"}, {"current", c.current == "as_shipped"}}));
        // An entry without a length gets 0 and keeps its field.
        EXPECT_EQ(s["takes"][1]["seconds"], 0);
        EXPECT_EQ(s["made_at"], "2026-01-01 10:00");
        EXPECT_EQ(s["folder"], takes().string());
    }
    // A clip, a workspace and an engine listening on its port: the takes can be made.
    {
        // The address starts zeroed, so bind is asked for port 0 and the system picks a free one.
        // getsockname then writes the chosen port into the same structure, which the server_url
        // below is built from.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        // Listening is enough: the system completes connections into the waiting queue, so nothing
        // has to call accept.
        ASSERT_EQ(::listen(fd, 8), 0);
        ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
        spit(tmp.path / "voice.wav", std::string(200000, 'x'));
        // The socket must stay open until this call returns, since the answer depends on the
        // engine's port being open. The clip is 200000 letters x, so being ready does not require
        // real sound in it.
        const Json ready = machine::voice_test_state(
            with(Json{{"workspace", ws["workspace"]},
                      {"voice", {{"reference", (tmp.path / "voice.wav").string()},
                                 {"server_url", "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/"}}}}));
        ::close(fd);
        EXPECT_EQ(ready["ready"], true);
        EXPECT_EQ(ready["reason"], "");
    }
    // No workspace: no folder, no takes, not ready.
    spit(tmp.path / "clip.wav", std::string(200000, 'x'));
    // The clip is there, so it is not what is missing. The folder is an empty string and the takes
    // an empty list, which lets a reader of the answer treat both fields as usual.
    const Json none = machine::voice_test_state(with(Json{{"voice", {{"reference", (tmp.path / "clip.wav").string()}}}}));
    EXPECT_EQ(none["folder"], "");
    EXPECT_EQ(none["takes"], Json::array());
    EXPECT_EQ(none["ready"], false);
    EXPECT_NE(none["reason"], "");
}

TEST_F(Voice, keeping_a_setting_and_a_takes_file) {
    const auto world = with(Json{{"workspace", (tmp.path / "ws").string()}});
    // The name is trimmed, and the answer carries the parameters that belong to the setting.
    EXPECT_EQ(machine::keep_voice(world, " slower "), (Json{{"name", "slower"}, {"config", file().string()}, {"params", {{"duration_factor", 1.08}}}}));
    EXPECT_EQ(Json::parse(slurp(file()))["voice"], (Json{{"preset", "slower"}, {"params", {{"duration_factor", 1.08}}}}));
    // Going back to as_shipped must empty params. If the new values were merged into the old, the
    // factor 1.08 would stay behind and the setting would not be as shipped.
    EXPECT_EQ(machine::keep_voice(world, "as_shipped")["params"], Json::object());
    EXPECT_EQ(Json::parse(slurp(file()))["voice"]["params"], Json::object());
    const std::string before = slurp(file());
    // The list in the sentence is built from names(), so a new setting does not break this line,
    // though it does change the count checked next.
    EXPECT_EQ(refusal([&] { machine::keep_voice(world, "nothing_like_this"); }),
              "there is no voice setting called 'nothing_like_this' - the settings are: " +
                  kv::text::join(", ", kvbase::voice_presets::names()));
    EXPECT_EQ(kvbase::voice_presets::names().size(), 6u);
    EXPECT_EQ(slurp(file()), before);

    // A name with path parts is refused as unknown, so it cannot lead outside the takes folder. A
    // known setting whose file is absent gets a different sentence.
    EXPECT_EQ(refusal([&] { machine::take_file(world, "../x"); }), "there is no take called '../x'");
    EXPECT_EQ(refusal([&] { machine::take_file(world, "a/b"); }), "there is no take called 'a/b'");
    EXPECT_EQ(refusal([&] { machine::take_file(world, "slower"); }), "the take for slower has not been made yet");
    spit(takes() / "slower.wav", "RIFF");
    // Once the file exists the name is accepted, trimmed, and its full path returned.
    EXPECT_EQ(machine::take_file(world, " slower"), (takes() / "slower.wav").string());
}

}  // namespace
