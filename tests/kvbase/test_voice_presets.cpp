// The voice settings: their fixed order, the lookups by name, and the fresh mappings callers may keep.
#include <gtest/gtest.h>

#include "common/json.h"
#include "kvbase/voice_presets.h"

namespace {

namespace vp = kvbase::voice_presets;
using Json = kv::json::Json;

TEST(VoicePresets, TheSixSettingsInOrderAndTheSentence) {
    std::vector<std::string> names = vp::names();
    const std::vector<std::string> want = {"as_shipped", "slower", "faster",
                                           "calmer",     "warmer", "slower_calmer"};
    EXPECT_EQ(names, want);
    // names() hands out a list of its own; emptying it must not reach the next call.
    names.clear();
    EXPECT_EQ(vp::names(), want);
    EXPECT_EQ(vp::PRESETS()[5].title, "Slower and calmer");
    EXPECT_STREQ(vp::SENTENCE,
                 "Far below the ridge, the last light leaves the water, and the colony settles into the long "
                 "quiet of the polar night.");
    EXPECT_STREQ(vp::DEFAULT, "as_shipped");
}

// Names are trimmed but their case counts. An unknown name, a blank one and as_shipped all answer
// with an empty object, so a caller can't tell them apart by the parameters.
TEST(VoicePresets, ParamsForTrimsAndAnswersEmptyForWhatIsNoSetting) {
    const struct {
        const char* name;
        const char* params;
    } cases[] = {
        {"  slower \t", R"({"duration_factor":1.08})"},
        {"faster", R"({"duration_factor":0.93})"},
        {"slower_calmer",
         R"({"duration_factor":1.08,"emo_vector":[0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.6],"emo_alpha":1.0})"},
        {"warmer", R"({"emo_vector":[0.2,0.0,0.0,0.0,0.0,0.0,0.0,0.3],"emo_alpha":1.0})"},
        {"Slower", "{}"},
        {"no_such_setting", "{}"},
        {"", "{}"},
        {"   ", "{}"},
        {"as_shipped", "{}"},
    };
    // Without spaces after the separators the dumped text can be compared with the literals above,
    // and the order of the keys is checked along with the values.
    kv::json::DumpOptions compact;
    compact.separators = std::make_pair(std::string(","), std::string(":"));
    for (const auto& c : cases)
        EXPECT_EQ(kv::json::dumps(vp::params_for(c.name), compact), c.params) << c.name;
}

TEST(VoicePresets, EveryCallGivesListsOfItsOwn) {
    Json first = vp::params_for("calmer");
    // If the list were shared, this ninth entry would turn up in the second call, or in
    // slower_calmer, whose list ends in the same 0.6.
    first["emo_vector"].push_back(9.0);
    first["emo_alpha"] = 0.1;
    const Json second = vp::params_for("calmer");
    EXPECT_NE(first, second);
    EXPECT_EQ(second["emo_vector"].size(), 8u);
    EXPECT_EQ(vp::params_for("slower_calmer")["emo_vector"].size(), 8u);
    EXPECT_EQ(vp::CALM[7], 0.6);
}

// Unlike params_for, get does not trim, and it answers nullptr when nothing matches. The addresses
// are compared, so a copy of the record would fail.
TEST(VoicePresets, GetIsExactAndHandsOutTheStoredRecord) {
    EXPECT_EQ(vp::get(" slower"), nullptr);
    EXPECT_EQ(vp::get("SLOWER"), nullptr);
    EXPECT_EQ(vp::get("slower"), &vp::PRESETS()[1]);
}

// The current name is trimmed, and a blank one stands for as_shipped. A name that matches no
// setting, even by case alone, marks no row.
TEST(VoicePresets, ChoicesMarkTheSettingInUse) {
    const struct {
        const char* current;
        const char* marked;  // "" when no row is marked
    } cases[] = {
        {"", "as_shipped"}, {"   ", "as_shipped"}, {" warmer\n", "warmer"}, {"Warmer", ""}, {"nope", ""},
    };
    for (const auto& c : cases) {
        const Json rows = vp::choices(c.current);
        ASSERT_EQ(rows.size(), 6u);
        // The marked names are run together, so two marked rows would give a string that matches
        // no case.
        std::string marked;
        for (const Json& row : rows) {
            EXPECT_EQ(row.size(), 4u);
            if (row["current"].get<bool>()) marked += row["name"].get<std::string>();
        }
        EXPECT_EQ(marked, c.marked) << "'" << c.current << "'";
    }
    EXPECT_EQ(
        kv::json::dumps(vp::choices("calmer")[3]),
        R"({"name": "calmer", "title": "Calmer", "line": "the delivery shaded towards calm", "current": true})");
}

}  // namespace
