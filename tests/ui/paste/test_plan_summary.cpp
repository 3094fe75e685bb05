// What the plan folder holds and whether its plan is the one this program would make today.
#include "ui/paste/plan_summary.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "ui/paste_fixture.h"
#include "ui/paste/attach.h"

namespace {

using namespace ui::paste;
using kv::json::Json;
namespace fs = std::filesystem;
using ui_test::set_mtime;

// Used both for the package and for the attached narration, so the two agree unless a test passes
// another text.
const std::string SCRIPT = "CHUNK 1\nThe reef wakes slowly at night.\n\nCHUNK 2\nThe tide turns in the dark.\n";

struct PlanFolder : ::testing::Test {
    ui_test::Machine m;
    fs::path ep, plan;
    void SetUp() override {
        m.write_settings();
        ep = m.ep(1);
        plan = ep / "plan";
        // Creates the episode folder as well, being its parent. A test that needs a missing plan
        // folder removes it again.
        fs::create_directories(plan);
    }
    void put(const std::string& name, const std::string& text) { kv_test::spit(plan / name, text); }
    // A package for the script: script, one span, a zone, a chapter, a kit.
    void package(const std::string& script = SCRIPT) {
        // Rewrites all five files, so calling it again repairs whatever a test broke in them; a
        // manifest or verdict stays as it is. The counts differ on purpose, two zones against one
        // span and one chapter, so mixed-up fields would show.
        put("script.txt", script);
        put("spans.json", R"([{"start": 1}])");
        put("zones.json", R"([{"start": 1}, {"start": 2}])");
        put("chapters.json", R"([{"chunk": 1}])");
        put("kit.json", R"({"title": "Reef"})");
    }
    void verdict(const Json& v) { put(std::string(ATTACH_REPORT), v.dump(1)); }
    // Worked out anew from the folder at each call, so a test can change a file and ask again.
    Json summary() { return plan_summary(m.world(), 1); }
};

TEST_F(PlanFolder, Summaries) {
    // Begins with no plan folder at all, which has to give zeros and empty texts rather than an
    // error.
    fs::remove_all(plan);
    Json s = summary();
    EXPECT_EQ(s.dump(), R"({"saved":false,"spans":0,"zones":0,"chapters":0,"kit":false,"source":"","note":"","reading":"","failing":[]})");

    fs::create_directories(plan);
    package();
    s = summary();
    EXPECT_EQ(s["saved"], true);  // no narration attached: not compared
    EXPECT_EQ(s["spans"], 1);
    EXPECT_EQ(s["zones"], 2);
    EXPECT_EQ(s["chapters"], 1);

    // Valid JSON of the wrong kind: an object where a list belongs counts as no spans, and the
    // plan is no longer saved.
    put("spans.json", R"({"start": 1})");
    EXPECT_EQ(summary()["saved"], false);
    EXPECT_EQ(summary()["spans"], 0);
    package();
    // An object without members is treated as no kit, and one missing part is enough to make the
    // whole plan unsaved.
    put("kit.json", "{}");
    EXPECT_EQ(summary()["kit"], false);
    EXPECT_EQ(summary()["saved"], false);

    // From here on a narration is attached, so the package's script is compared with it and can be
    // stale.
    attach_narration(m.world(), 1, "", SCRIPT);
    // Each text is paired with whether it still counts as the attached script. Differences in
    // white space and line breaks do not matter; one accented letter, a comma for a full stop or a
    // different chunk number does.
    const std::pair<std::string, bool> packages[] = {
        {"CHUNK 1\nThe reef wakes\nslowly  at night.\nCHUNK 2\n  The tide turns in the dark.", true},
        // White space beyond the blank, the tab and the line ends: a no-break space, a unit separator.
        {"CHUNK 1\nThe reef\u00a0wakes slowly\x1f at night.\n\nCHUNK 2\nThe tide turns in the dark.\n", true},
        {"CHUNK 1\nThe r\u00e9ef wakes slowly at night.\n\nCHUNK 2\nThe tide turns in the dark.\n", false},
        {"CHUNK 1\nThe reef wakes slowly at night,\n\nCHUNK 2\nThe tide turns in the dark.\n", false},
        {"CHUNK 1\nThe reef wakes slowly at night.\n\nCHUNK 3\nThe tide turns in the dark.\n", false},
    };
    for (const auto& [script, matches] : packages) {
        package(script);
        s = summary();
        EXPECT_EQ(s["saved"], matches) << script;
        // A matching plan has no `stale` key at all, rather than one set to false.
        EXPECT_EQ(s.contains("stale"), !matches) << script;
        if (!matches) {
            EXPECT_EQ(s["stale"], true);
        }
    }

    package();
    put("manifest.json", R"({"writer": "paste"})");
    EXPECT_EQ(summary()["source"], "paste");
    // `source` wins over `writer`, which served as the fallback just above, and a byte order mark
    // before the JSON does not stop it from being read.
    put("manifest.json", "\xEF\xBB\xBF" R"({"source": "pasted into the interface", "writer": "paste"})");
    EXPECT_EQ(summary()["source"], "pasted into the interface");
}

TEST_F(PlanFolder, ARefusedVerdictStandsUntilTheFolderIsNewer) {
    attach_narration(m.world(), 1, "", SCRIPT);
    package();
    const Json failing = Json::parse(R"([{"name": "chunk_structure", "title": "Chunks", "message": "no"},
                                        {"name": "package", "title": "Package", "message": "not written"}])");
    verdict({{"saved", false}, {"failing", failing}, {"source", "made from the script"}, {"version", "1.0"},
             {"note", "kept"}, {"reading", "the reef"}});
    // The script is first 0.5 s newer than the verdict, and the refusal stands; at 1002.0 it is 2
    // s newer and the refusal is dropped. A small lead is thus tolerated, since files of one
    // attempt are not written at the same instant.
    set_mtime(plan / ATTACH_REPORT, 1000.0);
    set_mtime(plan / "script.txt", 1000.5);
    Json s = summary();
    EXPECT_EQ(s["saved"], false);
    EXPECT_EQ(s["failing"], failing);
    EXPECT_EQ(s["note"], "kept");
    EXPECT_EQ(s["reading"], "the reef");
    set_mtime(plan / "script.txt", 1002.0);
    s = summary();
    // With the old refusal set aside, the files speak for themselves: the package is complete and
    // its script matches the narration.
    EXPECT_EQ(s["saved"], true);
    EXPECT_EQ(s["failing"], Json::array());
}

TEST_F(PlanFolder, Provenance) {
    attach_narration(m.world(), 1, "", SCRIPT);
    const fs::path narration = ep / "NARRATION SCRIPT.txt";
    const std::string now = program_version();
    EXPECT_EQ(program_version(), now);
    EXPECT_FALSE(now.empty());
    // Without a verdict nothing counts as judged or as made by an older program, and the version
    // is empty.
    EXPECT_FALSE(_judged_by_this_version(ep));
    EXPECT_FALSE(_plan_made_by_older_program(ep));
    EXPECT_EQ(_plan_version(plan), "");

    struct Case {
        std::string name;
        Json verdict;
        bool older;
    };
    // Age matters only for plans made here: the same old version is ignored when the tables came
    // from the folder. For the current version, what decides is whether an incomplete reading was
    // already asked again.
    const Case cases[] = {
        {"made here by an earlier version", {{"source", "made from the script"}, {"version", "0.0.1-earlier"}}, true},
        {"kept from the folder", {{"source", "the plan files already in the episode"}, {"version", "0.0.1-earlier"}}, false},
        {"made here now", {{"source", "made from the script"}, {"version", now}}, false},
        {"an incomplete reading not asked again",
         {{"source", "made from the script"}, {"version", now}, {"reading_complete", false}, {"reading_asked_again", ""}},
         true},
        {"an incomplete reading asked again",
         {{"source", "made from the script"}, {"version", now}, {"reading_complete", false}, {"reading_asked_again", now}},
         false},
    };
    for (const Case& c : cases) {
        verdict(c.verdict);
        EXPECT_EQ(_plan_made_by_older_program(ep), c.older) << c.name;
    }
    // Relies on the last case above, whose verdict is still in the folder and carries the current
    // version.
    EXPECT_EQ(_plan_version(plan), now);
    // The reading has a version of its own: 5 makes the plan due again although its verdict is
    // current, and 6 does not.
    put("reading.json", R"({"version": 5})");
    EXPECT_TRUE(_plan_made_by_older_program(ep));
    put("reading.json", R"({"version": 6})");
    EXPECT_FALSE(_plan_made_by_older_program(ep));

    set_mtime(narration, 2000.0);
    // Equal times count as judged; a narration one second newer than the verdict does not.
    set_mtime(plan / ATTACH_REPORT, 2000.0);
    EXPECT_TRUE(_judged_by_this_version(ep));
    set_mtime(narration, 2001.0);
    EXPECT_FALSE(_judged_by_this_version(ep));

    EXPECT_FALSE(_film_finished(ep));
    fs::create_directories(ep / "output");
    kv_test::spit(ep / "output" / "episode_video.mkv", "film");
    // At 2001.0 the film is as new as the narration and counts as finished. At 2000.0 it is a
    // second older than the narration and does not.
    set_mtime(ep / "output" / "episode_video.mkv", 2001.0);
    EXPECT_TRUE(_film_finished(ep));
    set_mtime(ep / "output" / "episode_video.mkv", 2000.0);
    EXPECT_FALSE(_film_finished(ep));
}

TEST_F(PlanFolder, SavedTables) {
    EXPECT_EQ(_saved_tables(plan), Json::object());
    package();
    const Json t = _saved_tables(plan);
    // Four tables are returned together or not at all: a single empty or unreadable one, as tried
    // below, gives the same empty object as an empty folder.
    EXPECT_EQ(t.size(), 4u);
    EXPECT_EQ(t["zones"].size(), 2u);
    put("chapters.json", "[]");
    EXPECT_EQ(_saved_tables(plan), Json::object());
    put("chapters.json", "not json");
    EXPECT_EQ(_saved_tables(plan), Json::object());
}

// The version stamp: the installed program's, "0" when it cannot be read; the running one fixed at first use.
TEST(PlanVersion, TheInstalledProgramsOrZero) {
    ui_test::Machine m;
    // Asked for first, so the running version is fixed before a program is put into the product
    // folder.
    const std::string running = program_version();
    EXPECT_EQ(_version_of_this_code(), "0");  // no program in the product folder
    kv_test::spit(m.product / "episode", "#!/bin/sh\nVERSION = \"2.5.1\"\n");
    // This one is read afresh at each call, having just answered "0", while `program_version`
    // keeps its first value. The difference lets a running program keep one stamp while the
    // installed one is replaced.
    EXPECT_EQ(_version_of_this_code(), "2.5.1");
    EXPECT_EQ(program_version(), running);
}

}  // namespace
