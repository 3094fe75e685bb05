// The rules-applied marker: the record a purge leaves, and the judge version read back from what lies on disk.
#include <gtest/gtest.h>

#include "common/clock.h"
#include "toolkit/stockreel/pool_fixture.h"
#include "toolkit/stockreel/registry/marker.h"

namespace {

using namespace stockreel;
using namespace pool_test;

// The clock is fixed so that "at" is known, and the file is compared as text, so field order and
// the ".0" of whole times are part of the format.
TEST(RulesMarker, TheRecordAPurgeLeaves) {
    const kv::clock::ScopedFixedClock at(kv::clock::from_seconds(1800000000.0));
    struct Case {
        const char* name;
        bool rules_file;
        int ban_words;
        int purged;
        const char* text;
    };
    const Case cases[] = {
        {"3 purged under 57 entries", true, 57, 3,
         R"({"rules_mtime": 1700000000.5, "ban_words": 57, "purged": 3, "judge": 8, "fit": 3, "at": 1800000000.0})"},
        {"nothing purged, no rules file", false, 0, 0,
         R"({"rules_mtime": 0.0, "ban_words": 0, "purged": 0, "judge": 8, "fit": 3, "at": 1800000000.0})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pool p;
        fs::create_directories(p.clips);
        if (c.rules_file) {
            kv_test::spit(p.ep / "plan" / "footage_rules.json", "{}");
            set_time(p.ep / "plan" / "footage_rules.json", 1700000000.5);
        }
        state().BAN_WORDS.assign(c.ban_words, "word");
        // An older marker is already there, so reading 8 afterwards proves that it was replaced.
        kv_test::spit(p.clips / "_rules_applied.json", R"({"judge": 7})");
        EXPECT_EQ(said([&] { _mark_rules_applied(c.purged); }), "");
        EXPECT_EQ(kv_test::slurp(p.clips / "_rules_applied.json"), c.text);
        EXPECT_EQ(_applied_judge(), 8);
    }
}

// Zero and no value are different answers. An empty or false document, or an object whose judge is
// missing, null or empty, gives 0; a non-empty document that is no object, or a file that does not
// parse, gives none. Numbers lose their fraction (7.9 gives 7), while a string must spell a whole
// number: " -8 " gives -8 but "8.0" gives none.
TEST(RulesMarker, TheJudgeReadBack) {
    struct Case {
        const char* text;  // nullptr: no marker
        std::optional<std::int64_t> judge;
    };
    const Case cases[] = {
        {R"({"judge": 8, "fit": 3})", 8},
        {R"({"fit": 3})", 0},
        {R"({"judge": null})", 0},
        {"null", 0},
        {"{}", 0},
        {"[]", 0},
        {"0", 0},
        {"false", 0},
        {R"("")", 0},
        {"[8, 3]", std::nullopt},
        {"7", std::nullopt},
        {R"("8")", std::nullopt},
        {R"({"judge": 7.9})", 7},
        {R"({"judge": " -8 "})", -8},
        {R"({"judge": "8.0"})", std::nullopt},
        {R"({"judge": true})", 1},
        {R"({"judge": [8]})", std::nullopt},
        {R"({"judge": {}})", 0},
        {nullptr, std::nullopt},
        {"", std::nullopt},
        {R"({"judge": 8, "fi)", std::nullopt},
        {"\xEF\xBB\xBF{\"judge\": 8}", std::nullopt},
    };
    for (const Case& c : cases) {
        Pool p;
        // An empty string still writes a file of no bytes; only nullptr leaves the marker out.
        if (c.text) kv_test::spit(p.clips / "_rules_applied.json", c.text);
        EXPECT_EQ(_applied_judge(), c.judge) << (c.text ? c.text : "no marker");
    }
}

TEST(RulesMarker, AMarkerThatCannotBeWrittenSaysSoAndTheRunGoesOn) {
    Pool p;
    // A folder in the marker's place, holding a file: no write replaces it, for root too.
    kv_test::spit(p.clips / "_rules_applied.json" / "held", "x");
    const std::string out = said([] { _mark_rules_applied(2); });
    EXPECT_EQ(out.rfind("   could not record the rules applied: ", 0), 0u) << out;
    // The first line break is also the last character, so exactly one line was printed.
    EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
    EXPECT_TRUE(fs::exists(p.clips / "_rules_applied.json" / "held"));
    // A failed write must not leave its temporary file behind in the clips folder.
    for (const auto& name : kv::fs::list_dir(p.clips)) EXPECT_FALSE(kv::fs::is_temp_name(name)) << name;
}

}  // namespace
