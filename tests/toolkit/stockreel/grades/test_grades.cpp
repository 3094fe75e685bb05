/*
 * Checks how the clip registry is summed up as pool totals, as a record per folder, as a note on
 * one folder and as one line on the whole pool. Rows go into FILEINFO under folder/file paths, and
 * field nine of a row is read as its tier. _pool_grades groups the rows by folder and holds the
 * clips of tier 2 against a floor that depends on the folder's kind and target. Cards, chunk
 * counts and rungs must be set before a summary is asked for, as it is worked out from the state
 * at that moment.
 */
#include "toolkit/stockreel/grades/grades.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "toolkit/stockreel/accounts_fixture.h"

using namespace stockreel;
using accounts_test::Accounts;
using accounts_test::graded;
using accounts_test::Json;
using accounts_test::row;
using accounts_test::Texts;

namespace {

using Grades = Accounts;

// Index 9 needs at least ten fields, so a row of six has no tier. Fractions are cut, not rounded
// (1.9 gives 1), and number texts are accepted even with a leading blank. Anything else, such as
// "x", null or a value that is no row, gives no tier instead of an error.
TEST(RowTier, FieldNineAsAWholeNumber) {
    struct Case {
        Json row;
        std::optional<std::int64_t> tier;
    } cases[] = {
        {row(6), std::nullopt},        {row(10, ""), std::nullopt},     {row(10, 0), 0},
        {row(10, 2), 2},               {row(10, 1.9), 1},               {row(10, "2"), 2},
        {row(10, "x"), std::nullopt},  {row(10, nullptr), std::nullopt}, {row(10, " 2"), 2},
        {Json("no row"), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(_row_tier(c.row), c.tier) << c.row.dump();
}

// A card with a target but no clips makes no folder record, so it is not reported as thin either.
TEST_F(Grades, AnEmptyRegistryCountsNothingAndSaysNothing) {
    state().CREATURES = {card("c01_otter", {"otter swimming"})};
    const PoolGrades g = _pool_grades(TargetMap{{"c01_otter", 5}});
    EXPECT_EQ(g.clean + g.strong + g.graded + g.clips, 0);
    EXPECT_TRUE(g.thin.empty());
    EXPECT_TRUE(g.folders.empty());
    EXPECT_EQ(_folder_grade_note("c01_otter"), "");
    EXPECT_EQ(_pool_fit_line(g), "");
}

// No count may be kept between calls: the strong clips go 1, 2, then back to 1 when the first row
// is changed in place without a call to set.
TEST_F(Grades, EachGradeCountsTheRegistryAsItIsThen) {
    auto& s = state();
    s.CREATURES = {card("c01_otter", {"otter swimming"})};
    const TargetMap targets{{"c01_otter", 5}};
    s.FILEINFO.set("c01_otter/01.mp4", graded(2));
    EXPECT_EQ(_pool_grades(targets).strong, 1);
    s.FILEINFO.set("c01_otter/02.mp4", graded(2));
    EXPECT_EQ(_pool_grades(targets).strong, 2) << "a row set again";
    (*s.FILEINFO.find("c01_otter/01.mp4"))[9] = 0;
    EXPECT_EQ(_pool_grades(targets).strong, 1) << "a row changed in place";
    s.FILEINFO.erase("c01_otter/02.mp4");
    EXPECT_EQ(_pool_grades(targets).clips, 1) << "a row removed";
}

TEST_F(Grades, CountsTiersAndMakesOneRecordPerFolderThatHoldsRows) {
    auto& s = state();
    // Two cards share the otter folder, yet it must come out as one record, with one target and
    // one floor.
    s.CREATURES = {card("c01_otter", {"river otter swimming"}), card("c01_otter", {"sea lion"}),
                   card("c02_heron", {"grey heron"}), card("c03_reeds", {"tall reeds"}, true),
                   card("c04_gone", {"wild boar"})};
    zone("open_water");
    zone("c02_heron", {"heron zone"});  // a card's folder keeps its card's key
    ended = {{"c01_otter", "river otter swimming#L9"}, {"c02_heron", "heron old#L8"}};
    walked = {{"c01_otter", {"a", "p"}}};
    // The otter: target 5, nine graded clips of which two show it, one row of six fields, one unmeasured.
    rows("c01_otter", 9, [](int i) { return graded(i <= 2 ? 2 : i <= 5 ? 1 : 0); });
    s.FILEINFO.set("c01_otter/10.mp4", row(6));
    s.FILEINFO.set("c01_otter/11.mp4", row(12, ""));
    rows("c02_heron", 3, [](int) { return row(10, ""); });  // all unmeasured
    rows("open_water", 2, [](int) { return graded(1); });
    rows("c03_reeds", 1, [](int) { return graded(1); });
    rows("c04_gone", 1, [](int) { return graded(0); });  // the plan no longer wants it: no target
    s.FILEINFO.set("loose.mp4", graded(2));                 // a path without "/" is its own folder
    const PoolGrades g =
        _pool_grades(TargetMap{{"c01_otter", 5}, {"c02_heron", 4}, {"c03_reeds", 4}, {"open_water", 6}});

    // Clips: 11 otter, 3 heron, 2 open water and one each for reeds, gone and loose make 19. Five
    // of them have no tier, which leaves 14 graded. Clean means tier 1 or 2, so 5 + 2 + 1 + 1 = 9,
    // and strong is the otter's two plus the loose one.
    EXPECT_EQ(g.clips, 19);
    EXPECT_EQ(g.graded, 14);
    EXPECT_EQ(g.clean, 9);
    EXPECT_EQ(g.strong, 3);
    // The otter has 2 strong clips against a floor of 3. The heron is below its floor too, but
    // with nothing graded it is not called thin.
    EXPECT_EQ(g.thin, Texts{"c01_otter"});
    std::vector<std::string> names;
    for (const auto& [n, f] : g.folders) names.push_back(n);
    EXPECT_EQ(names, (Texts{"c01_otter", "c02_heron", "c03_reeds", "c04_gone", "loose.mp4", "open_water"}));
    // The first four numbers are clips, strong, graded and floor. A creature folder's floor is
    // half its target rounded up, so 5 gives 3 and 4 gives 2, while scenes and folders without a
    // target have a floor of 0.
    EXPECT_EQ(*g.find("c01_otter"), (FolderGrade{11, 2, 9, 3, "creature", 5, true, "river otter swimming#L9", "a p"}));
    EXPECT_EQ(*g.find("c02_heron"), (FolderGrade{3, 0, 0, 2, "creature", 4, false, "heron old#L8", ""}));
    EXPECT_EQ(*g.find("c03_reeds"), (FolderGrade{1, 0, 1, 0, "scene", 4, false, "", ""}));
    EXPECT_EQ(*g.find("c04_gone"), (FolderGrade{1, 0, 1, 0, "creature", 0, false, "", ""}));
    EXPECT_EQ(*g.find("open_water"), (FolderGrade{2, 0, 2, 0, "scene", 6, false, "", ""}));
    EXPECT_EQ(g.find("loose.mp4")->clips, 1);

    // The note: the run's own targets here; the otter's is 4 (one chunk), so its floor is 2 and it is full.
    EXPECT_EQ(_folder_grade_note("c02_heron"), "");  // nothing graded
    EXPECT_EQ(_folder_grade_note("open_water"), "");  // floor 0
    EXPECT_EQ(_folder_grade_note("nowhere"), "");
}

TEST_F(Grades, TheNoteNamesTheRungsOnlyWhileTheFolderIsShort) {
    auto& s = state();
    s.CREATURES = {card("c01_otter", {"otter"})};
    s.SPAN_CHUNKS = {{"c01_otter", 3}};  // a target of 10: a floor of 5
    walked = {{"c01_otter", {"a", "p", "b", "c", "z", "zp"}}};
    // Two strong clips and seven of tier 1, which the note reports as 7 of the place's film.
    rows("c01_otter", 9, [](int i) { return graded(i <= 2 ? 2 : 1); });
    EXPECT_EQ(_folder_grade_note("c01_otter"), " (2 of its subject, 5 wanted; 7 the place's film) - rungs a p b c z zp walked");
    // Numbering starts at 10 so that the new rows do not replace the first nine. The strong clips
    // now equal the floor of 5, which is enough to drop the rungs from the note.
    rows("c01_otter", 3, [](int) { return graded(2); }, 10);
    EXPECT_EQ(_folder_grade_note("c01_otter"), " (5 of its subject, 5 wanted; 7 the place's film)");
    // The worked example: 2 strong, floor 6, 12 graded.
    s.FILEINFO.clear();
    s.SPAN_CHUNKS = {{"c01_otter", 4}};  // target 12
    rows("c01_otter", 12, [](int i) { return graded(i <= 2 ? 2 : 1); });
    EXPECT_EQ(_folder_grade_note("c01_otter"),
              " (2 of its subject, 6 wanted; 10 the place's film) - rungs a p b c z zp walked");
}

TEST_F(Grades, AFolderThatCannotBeGradedLeavesOnlyItselfOut) {
    state().CREATURES = {card("c01_a", {"ant"}), card("c02_b", {"bee"}), card("c03_c", {"cat"})};
    rows("c01_a", 2, [](int) { return row(10, "x"); });  // ungraded, not an error
    rows("c02_b", 2, [](int) { return graded(2); });
    rows("c03_c", 2, [](int) { return graded(1); });
    // Makes the class lookup fail for one folder only. That folder gets no record, but its two
    // clips still count in the pool's total of 6.
    services().card_class = [](const std::string& f, const Texts&, const std::set<std::string>&) -> std::string {
        if (f == "c02_b") throw std::runtime_error("no class");
        return "creature";
    };
    const PoolGrades g = _pool_grades(TargetMap{{"c01_a", 4}, {"c02_b", 4}, {"c03_c", 4}});
    // Stops the test here if the number of folders is wrong, as the next lines index into the
    // list.
    ASSERT_EQ(g.folders.size(), 2u);
    EXPECT_EQ(g.folders[0].first, "c01_a");
    EXPECT_EQ(g.folders[0].second.graded, 0);
    EXPECT_EQ(g.folders[1].first, "c03_c");
    // Target 4 gives a floor of 2, and c03_c has graded clips but no strong one. c01_a has no
    // strong clip either, but none of its rows carries a tier.
    EXPECT_EQ(g.thin, Texts{"c03_c"});
    EXPECT_EQ(g.clips, 6);
}

TEST_F(Grades, TheFitLineThroughTheGrader) {
    auto& s = state();
    s.SECONDS_PER_CHUNK = 20.0;
    // Eight is the longest list of names the line prints in full; with ten it names the first
    // eight and adds dots. Both registries are cleared at the start of each round, or the cards of
    // the first would count in the second.
    for (int n : {8, 10}) {
        s.CREATURES.clear();
        s.FILEINFO.clear();
        for (int i = 1; i <= n; ++i) {
            // Starting at 11 keeps every number at two digits, so the folders sort in the order
            // they are made and the expected names can be built by counting up.
            const std::string dir = "c" + std::to_string(10 + i) + "_kind" + std::to_string(i);
            s.CREATURES.push_back(card(dir, {"kind" + std::to_string(i)}));
            rows(dir, 2, [](int) { return graded(1); });
        }
        // This card has no clips. It is counted as the one folder not graded and stays out of the
        // list of cards without their subject.
        s.CREATURES.push_back(card("c99_unseen", {"unseen"}));
        const std::string line = _pool_fit_line();
        const std::string head = "footage fit of the pool (projected from the plan's screen time): ";
        ASSERT_EQ(line.rfind(head, 0), 0u) << line;
        std::string names;
        for (int i = 1; i <= std::min(n, 8); ++i)
            names += (i > 1 ? ", " : "") + ("c" + std::to_string(10 + i) + "_kind" + std::to_string(i));
        EXPECT_NE(line.find(" - subject shown 0%; " + std::to_string(n) + " card(s) hold no clip of their subject: " +
                            names + (n > 8 ? " ..." : "") + "; 1 folder(s) not graded"),
                  std::string::npos)
            << line;
        if (n == 8) {
            EXPECT_EQ(line.find("..."), std::string::npos);
        }
    }
    ::setenv("KV_TOOLKIT_WITHOUT", "matchgrade", 1);
    // The environment variable takes effect only once it is read again. With matchgrade switched
    // off the line is empty, although the registry still holds graded clips.
    toolkit::_reread_without();
    EXPECT_EQ(_pool_fit_line(), "");
}

TEST_F(Grades, AFolderMissingFromTheChunkMapIsProjectedWithOneChunk) {
    auto& s = state();
    s.SECONDS_PER_CHUNK = 18.5;
    s.CREATURES = {card("c01_a", {"ant"}), card("c02_b", {"bee"}), card("c01_a", {"ant again"})};
    s.SPAN_CHUNKS = {{"c01_a", 3}};
    zone("reeds");
    // Three chunks of 18.5 seconds make 55.5, and c02_b, absent from the map, counts as one chunk.
    // The second card of c01_a adds nothing, and the zone gets no seconds.
    EXPECT_EQ(_pool_seconds(), (std::vector<std::pair<std::string, double>>{{"c01_a", 55.5}, {"c02_b", 18.5}}));
    rows("c01_a", 2, [](int) { return graded(2); });
    rows("c02_b", 2, [](int) { return graded(1); });
    // 55.5 of 74 seconds show their subject: 75 %.
    EXPECT_NE(_pool_fit_line().find(" - subject shown 75%; 1 card(s) hold no clip of their subject: c02_b"),
              std::string::npos);
}

// With the plan's script, the subject shown counts what its sentences are about: a thing the pool holds no
// clean clip of is not shown, however well the folders are graded.
TEST_F(Grades, TheSubjectShownCountsWhatTheSentencesAreAbout) {
    auto& s = state();
    s.SECONDS_PER_CHUNK = 20;
    s.CREATURES = {card("c01_heron", {"grey heron"})};
    s.SPAN_CHUNKS = {{"c01_heron", 1}};
    Json heron = graded(2);
    while (heron.size() < 13) heron.push_back("");
    // Field 12 holds the search that found the clip, so the row is first padded to 13 fields to
    // make that index exist.
    heron[12] = "grey heron reeds";
    s.FILEINFO.set("c01_heron/01.mp4", heron);
    EXPECT_NE(_pool_fit_line().find(" - subject shown 100%"), std::string::npos) << "no script: the folders' share";
    std::filesystem::create_directories(ep / "plan");
    // The script is written between two calls for the line, so the second call must look for it
    // again. Its only chunk has one sentence on the heron and one on the otter.
    kv_test::spit(ep / "plan" / "script.txt",
                  "CHUNK 1\nThe grey heron waits in the reeds. An otter swims past the bank.\n");
    // Half the chunk's seconds are about the otter, which no clip shows.
    EXPECT_NE(_pool_fit_line().find(" - subject shown 50%"), std::string::npos) << _pool_fit_line();
}

}  // namespace
