// The Updates card's answers and its switch.
#include <filesystem>

#include <gtest/gtest.h>

#include "kvbase/update.h"
#include "kvbase/update_sign.h"
#include "support/env_var.h"
#include "support/ports.h"
#include "support/temp_dir.h"
#include "ui/machine.h"
#include "ui/refusal.h"

namespace {

namespace fs = std::filesystem;
namespace config = kvbase::config;
namespace machine = ui::machine;
using kv::json::Json;
using kv_test::EnvVar;
using kv_test::slurp;
using kv_test::spit;

// Each test gets its own stamp file, update address and program folder, so neither the developer's
// settings nor a real update server plays a part. The members are built in the order written, and
// stamp needs tmp to exist first.
class Updates : public ::testing::Test {
  protected:
    kv_test::TempDir tmp{"kv-machine-updates"};
    EnvVar stamp{"EPISODE_UPDATE_STAMP", (tmp.path / "stamp.json").string()};
    // The port is claimed but no server is started on it, so a real look fails quickly and on this
    // machine.
    EnvVar address{"EPISODE_UPDATE_URL", "http://127.0.0.1:" + std::to_string(kv_test::claim_ports(1)) + "/version.json"};
    // No value here, so that a switch set in the developer's shell does not turn the check off for
    // the tests.
    EnvVar off{"EPISODE_NO_UPDATE_CHECK", std::nullopt};
    void SetUp() override {
        fs::create_directories(tmp.path / "program");
        config::set_program_dir_for_tests((tmp.path / "program").string());
        // A copy built with a maker's key; which key does not matter to the card.
        kvbase::update_sign::set_public_key_for_tests("c0ffee", 65537);
    }
    // The folder and the key are set through free functions and outlive the fixture object, so
    // they are put back to empty values for whatever test runs next in this process.
    void TearDown() override {
        config::set_program_dir_for_tests("");
        kvbase::update_sign::set_public_key_for_tests("", 65537);
    }
};

TEST_F(Updates, when_a_look_may_be_made_as_a_table) {
    int asked = 0;
    Json record = Json{{"newer", true}, {"current", "0.1.0"}, {"latest", "0.2.0"}, {"notes", "n"}, {"date", "d"}, {"checked_at", "t"}};
    // Captures by reference: asked counts the looks really made, and a later change to record
    // changes what this check returns.
    const machine::UpdateCheck check = [&](const config::Config*, bool) {
        ++asked;
        return record;
    };
    const std::string own = kvbase::update::current_version();
    struct Case {
        std::string name;
        // No value means the variable is not set, which differs from being set to "0" or to
        // blanks.
        std::optional<std::string> url, off;
        Json settings;
        bool force;
        bool enabled, auto_on;
        std::string reason;
    };
    const std::string no_address = "this copy has no update address, so it cannot look for a newer version";
    const std::string session = "the check is switched off for this session (EPISODE_NO_UPDATE_CHECK)";
    const std::string switched = "the automatic check is switched off on this copy - it never looks by itself; Check now still asks";
    // Copied into a string before the loop starts changing the environment, since the pointer from
    // getenv may not stay valid after that.
    const std::string url = std::getenv("EPISODE_UPDATE_URL");
    // The session switch wins even over a forced look, while updates.check false stops just the
    // unforced one. For the switch, "0" and blanks count as not set. The setting must be the
    // boolean false: the text "false" leaves the check on. Without an address auto stays true,
    // because it reports the switches and not whether a look is possible.
    const std::vector<Case> cases{
        {"no address, forced", std::nullopt, std::nullopt, Json::object(), true, false, true, no_address},
        {"the session switch, forced", url, "1", Json::object(), true, false, false, session},
        {"the switch at 0", url, "0", Json::object(), false, true, true, ""},
        {"the switch blank", url, "   ", Json::object(), false, true, true, ""},
        {"updates.check false", url, std::nullopt, Json{{"updates", {{"check", false}}}}, false, false, false, switched},
        {"updates.check false, forced", url, std::nullopt, Json{{"updates", {{"check", false}}}}, true, true, false, ""},
        {"updates.check the text false", url, std::nullopt, Json{{"updates", {{"check", "false"}}}}, false, true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both variables last for one pass of the loop, so a row does not inherit the values of
        // the row before it.
        EnvVar u("EPISODE_UPDATE_URL", c.url), o("EPISODE_NO_UPDATE_CHECK", c.off);
        const config::Config cfg(c.settings, "");
        const int before = asked;
        const Json a = machine::update_state(&cfg, c.force, check);
        std::vector<std::string> keys;
        for (auto it = a.begin(); it != a.end(); ++it) keys.push_back(it.key());
        // Comparing vectors fixes the order of the keys as well as their names. The same eleven
        // are present whether or not a look was made.
        EXPECT_EQ(keys, (std::vector<std::string>{"enabled", "newer", "current", "has_address", "auto", "reason", "latest",
                                                  "notes", "date", "checked_at", "error"}));
        EXPECT_EQ(a["enabled"], c.enabled);
        EXPECT_EQ(a["auto"], c.auto_on);
        EXPECT_EQ(a["reason"], c.reason);
        EXPECT_EQ(a["has_address"], c.url.has_value());
        // One call when enabled and none otherwise: a disabled answer must not be made after
        // asking anyway.
        EXPECT_EQ(asked - before, c.enabled ? 1 : 0);
        if (c.enabled) {
            EXPECT_EQ(a["latest"], "0.2.0");
        }
    }
    // A copy built without the maker's key says so and looks nowhere, Check now included.
    kvbase::update_sign::set_public_key_for_tests("", 65537);
    const int before_unkeyed = asked;
    // The forced flag is set, and the null configuration shows that the card can answer without
    // one.
    const Json unkeyed = machine::update_state(nullptr, true, check);
    EXPECT_EQ(unkeyed["enabled"], false);
    EXPECT_EQ(unkeyed["reason"], "this copy was built without the maker's update key, so it cannot check for updates");
    EXPECT_EQ(asked, before_unkeyed);
    // Put back at once, since the cases below need a copy that may look.
    kvbase::update_sign::set_public_key_for_tests("c0ffee", 65537);
    // A record without "current": this program's own version.
    record.erase("current");
    EXPECT_EQ(machine::update_state(nullptr, true, check)["current"], own);
    // A failure inside: exactly the seven keys.
    const Json failed = machine::update_state(nullptr, true, [](const config::Config*, bool) -> Json {
        // The lambda's return type has to be spelled out, because a body that only throws would be
        // deduced as void and would not fit UpdateCheck.
        throw std::runtime_error("the record is broken");
    });
    // The exception does not reach the caller; its text becomes error. Enabled stays true, since a
    // look was allowed and failed. Current is empty here, unlike the case above, where a record
    // came back without it.
    EXPECT_EQ(failed, (Json{{"enabled", true}, {"newer", false}, {"error", "the record is broken"}, {"reason", ""},
                            {"auto", true}, {"has_address", true}, {"current", ""}}));
    // A failed look through the real check (nothing listens at the address): enabled, with its error.
    const Json look = machine::update_state(nullptr, true);
    EXPECT_EQ(look["enabled"], true);
    EXPECT_EQ(look["newer"], false);
    // The wording comes from the network failure, so the test asks only that there is some.
    EXPECT_NE(look["error"], "");
}

TEST_F(Updates, the_switch_takes_only_a_boolean) {
    const fs::path file = tmp.path / "settings.json";
    // The file starts without an updates block, so the first switch has to add it.
    spit(file, "{\"workspace\": \"/w\"}");
    const ui::core::World world(file.string());
    EXPECT_EQ(machine::set_auto_update(world, false), (Json{{"auto", false}, {"config", file.string()}}));
    // Read from disk, because the answer alone would not show that the setting was written.
    EXPECT_EQ(Json::parse(slurp(file))["updates"]["check"], false);
    EXPECT_EQ(machine::set_auto_update(world, true)["auto"], true);
    const std::string before = slurp(file);
    // Values that a loose conversion might take for on or off: a text, a number and null.
    for (const Json& bad : {Json("true"), Json(1), Json(nullptr)}) {
        try {
            machine::set_auto_update(world, bad);
            // Without this line a call that accepted the value would pass unnoticed, as the
            // expected sentence is compared only in the handler.
            ADD_FAILURE() << bad.dump();
        } catch (const ui::Refusal& r) {
            EXPECT_EQ(std::string(r.what()), "say on or off (true or false), nothing else");
        }
        // Compares the whole file, so a refusal may not even rewrite it in another layout.
        EXPECT_EQ(slurp(file), before);
    }
}

}  // namespace
