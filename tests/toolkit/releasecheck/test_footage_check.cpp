// Check 8 of the QA gate: the footage verdict read back from first lines the grader itself writes and from
// shot list headers, and the two readers it stands on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "toolkit/common/language.h"
#include "toolkit/matchgrade/matchgrade.h"
#include "toolkit/releasecheck/episode_fixture.h"
#include "toolkit/releasecheck/footage_check.h"

namespace {

using namespace releasecheck_test;
using Json = kv::json::Json;
using Strings = std::vector<std::string>;

// Expected as an entry of its own right after a complaint about cards, in whichever list that
// complaint lands.
const std::string HINT =
    "   -> output/footage_report.txt names every shot. Fix by FETCHING, not by editing the map: edit those "
    "cards' search phrases in spec.json and press Run - the footage stage fetches them again (its last rung "
    "takes pictures of a subject no camera has filmed)";
// Expected both for an empty report and for one whose review count lies beyond the part that is
// read.
const std::string NO_REPORT =
    "footage_report.txt missing or unreadable - the montage of this build has not run; the render step is "
    "stale "
    "(press Run)";

// `fit` is Json rather than a number so that a card can also carry null or a text. An empty
// `review` means that no reason was given.
Json card(const std::string& name, const Json& fit, const std::string& review = "") {
    return Json{{"card", name}, {"fit", fit}, {"review", review}};
}

// A shot list header as the montage writes it; the footage report's first line is made from it by the
// grader.
Json header(long long review, const Json& fit, double unmeasured = 0.0, Json cards = Json::array(),
            Json review_names = Json::array(), Json low = Json::array()) {
    // The subject share is fixed at 0.8, which is why most cases below end in "subject shown 80%"
    // whatever their fit is.
    return Json{{"shots", 40},
                {"fit_shots", 30},
                {"needs_review", review},
                {"seconds", 600.0},
                {"matchgrade", fit},
                {"subject", 0.8},
                {"place", 0.1},
                {"weak", 0.05},
                {"unmeasured", unmeasured},
                {"fit_version", 3},
                {"judge", 8},
                {"question", 8},
                {"review", review_names},
                {"low", low},
                {"cards", cards}};
}

// The line comes from the grader's own function, so a change of its wording reaches the reader
// under test instead of leaving an outdated copy here.
std::string line_of(const Json& h) {
    return matchgrade::first_line(h) + "\n";
}

// The count of cards and the fit are taken from the report's line, the card names from the header:
// with an empty header the count still stands and the message points to the report for the names.
TEST(CheckFootage, TheVerdictOfTheFirstLineAndTheHeader) {
    // Owl is listed with its own reason. Fox has an empty one and is listed as under the floor
    // instead, even where the film as a whole is at 95%.
    const Json owl_fox = Json::array({card("owl", 0.5, "subject unseen"), card("fox", 0.6, "")});
    // Sorted by fit the six lowest are f 30, b 40, d 40, c 55, i 60 and g 65, with b before d as
    // in the list. The text "0.1" would come first if it were read as a number, so its absence
    // shows that it is not.
    const Json nine = Json::array({card("a", 0.70), card("b", 0.40), card("c", 0.55), card("d", 0.40),
                                   card("e", 0.80), card("f", 0.30), card("g", 0.65), card("h", 0.85),
                                   card("i", 0.60), card("nofit", nullptr), card("word", "0.1")});
    // The two cards without a usable fit are named here as well, so it is the missing number that
    // keeps them out of the message, not a missing name.
    const Json nine_low = Json::array({"a", "b", "c", "d", "e", "f", "g", "h", "i", "nofit", "word"});
    // The text shared by the cases under the floor. What follows is either the lowest cards or,
    // when the header names none, a pointer to the report.
    const std::string UNDER_89 =
        "footage fit 89% (+-8) is under the 90% floor - REVIEW MODE: the refusal arms in a later build, when "
        "the "
        "judge's reading is proven; lowest cards: ";
    const struct {
        std::string name;
        // Given whole here and shortened in the loop. In the last case 400 spaces push the review
        // count out of the part that is read, which then counts as no report.
        std::string report;
        // It differs from the report on purpose in some cases: 91% against 90.5% is let through,
        // 91% against 89% is reported as a moved pool, and the text "0.5" is no number, so nothing
        // is compared.
        Json header;
        // Whether the pool has graded clips on record. A share of 11% unmeasured is a warning with
        // rows and nothing without them, and exactly 10% passes even with rows.
        bool rows = false;
        // Turns the same 89% from a warning into a failure followed by the hint. On the picked
        // route it changes nothing: that line says not measured, so the header's 10% is not held
        // against the floor.
        bool armed = false;
        // The value of EPISODE_STRICT_FIT. " 1 " with its spaces switches strict mode on and moves
        // the card notes from warnings to failures; "0" leaves them as warnings.
        std::optional<std::string> strict;
        // Both lists are compared whole and in order, so a surplus line fails the case as much as
        // a lacking one. At 80% with two cards to review just the notes appear and no word about
        // the floor.
        Strings fails, warns;
        // The short wording of the fit, filled even when there is nothing to complain of. A line
        // without a subject figure reads as 0%, and the picked route reports its own picks and
        // still photos instead.
        std::string fit_word;
    } cases[] = {
        {"review 2: notes, and the floor is not looked at",
         line_of(header(2, 0.80, 0, owl_fox, {"owl", "fox"})),
         header(2, 0.80, 0, owl_fox, {"owl", "fox"}),
         false,
         false,
         std::nullopt,
         {},
         {"FOOTAGE: 2 card(s) show the place, not their subject - owl (subject unseen), fox (under the 90% "
          "floor)",
          HINT},
         "footage fit 80% (subject shown 80%)"},
        {"review 2 in strict mode: two failures",
         line_of(header(2, 0.95, 0, owl_fox, {"owl"})),
         header(2, 0.95, 0, owl_fox, {"owl"}),
         false,
         false,
         " 1 ",
         {"FOOTAGE: 2 card(s) need review - owl (subject unseen)", HINT},
         {},
         "footage fit 95% (subject shown 80%)"},
        {"a review name without a card record",
         line_of(header(1, 0.95)),
         header(1, 0.95, 0, owl_fox, {"ghost", "fox"}),
         false,
         false,
         std::nullopt,
         {},
         {"FOOTAGE: 1 card(s) show the place, not their subject - fox (under the 90% floor)", HINT},
         "footage fit 95% (subject shown 80%)"},
        {"no card named",
         line_of(header(1, 0.95)),
         Json::object(),
         false,
         false,
         "0",
         {},
         {"FOOTAGE: 1 card(s) show the place, not their subject - output/footage_report.txt names them",
          HINT},
         "footage fit 95% (subject shown 80%)"},
        {"exactly at the floor",
         line_of(header(0, 0.90)),
         header(0, 0.90),
         false,
         false,
         std::nullopt,
         {},
         {},
         "footage fit 90% (subject shown 80%)"},
        {"under the floor: review mode",
         line_of(header(0, 0.89)),
         Json::object(),
         false,
         false,
         std::nullopt,
         {},
         {UNDER_89 + "see output/footage_report.txt"},
         "footage fit 89% (subject shown 80%)"},
        {"under the floor, armed",
         line_of(header(0, 0.89)),
         header(0, 0.89, 0, owl_fox, {}, {"fox", "owl"}),
         false,
         true,
         std::nullopt,
         {"FOOTAGE: footage fit 89% (+-8) is under the 90% floor - lowest cards: owl 50%, fox 60%", HINT},
         {},
         "footage fit 89% (subject shown 80%)"},
        {"nine low cards: six lowest, ties kept, no fit never named",
         line_of(header(0, 0.89)),
         header(0, 0.89, 0, nine, {}, nine_low),
         false,
         false,
         std::nullopt,
         {},
         {UNDER_89 + "f 30%, b 40%, d 40%, c 55%, i 60%, g 65%"},
         "footage fit 89% (subject shown 80%)"},
        {"the header agrees within a point",
         line_of(header(0, 0.91)),
         header(0, 0.905),
         false,
         false,
         std::nullopt,
         {},
         {},
         "footage fit 91% (subject shown 80%)"},
        {"the pool moved",
         line_of(header(0, 0.91)),
         header(0, 0.89),
         false,
         false,
         std::nullopt,
         {},
         {"the footage report says 91% and the shot list's header 89% - the pool moved between the verdict "
          "and "
          "the render; press Run (the render re-scores the montage)"},
         "footage fit 91% (subject shown 80%)"},
        {"a header share that is no number",
         line_of(header(0, 0.91)),
         header(0, "0.5"),
         false,
         false,
         std::nullopt,
         {},
         {},
         "footage fit 91% (subject shown 80%)"},
        {"unmeasured 10 with rows",
         line_of(header(0, 0.95, 0.10)),
         header(0, 0.95, 0.10),
         true,
         false,
         std::nullopt,
         {},
         {},
         "footage fit 95% (subject shown 80%)"},
        {"unmeasured 11 with rows",
         line_of(header(0, 0.95, 0.11)),
         header(0, 0.95, 0.11),
         true,
         false,
         std::nullopt,
         {},
         {"11% of the film's seconds were not measured (no grade on record for those clips) while the pool "
          "is "
          "graded - the shot list did not read the grade; press Run"},
         "footage fit 95% (subject shown 80%)"},
        {"unmeasured 11 without rows",
         line_of(header(0, 0.95, 0.11)),
         header(0, 0.95, 0.11),
         false,
         false,
         std::nullopt,
         {},
         {},
         "footage fit 95% (subject shown 80%)"},
        {"the picked route",
         "Shots: 1291   Needs review: 0   footage fit: not measured   (sentences with their own pick 940 of "
         "1291; "
         "still photos 12% of 3,600 s; the vision model picked every shot beside its sentence)\n",
         header(0, 0.10, 0, owl_fox, {}, {"owl"}),
         false,
         true,
         std::nullopt,
         {},
         {},
         "940 of 1291 sentences with their own pick, still photos 12% of the screen"},
        {"no subject shown figure",
         "Shots: 10   Fit: 9   Needs review: 0   footage fit: 91%\n",
         Json::object(),
         false,
         false,
         std::nullopt,
         {},
         {},
         "footage fit 91% (subject shown 0%)"},
        {"not measured",
         line_of(header(0, nullptr)),
         header(0, nullptr),
         false,
         false,
         std::nullopt,
         {},
         {},
         "footage fit: not measured"},
        {"no report",
         "",
         header(0, 0.95),
         true,
         false,
         std::nullopt,
         {},
         {NO_REPORT},
         "footage fit: no report"},
        {"the count past the 400th character",
         "Shots: 10" + std::string(400, ' ') + "Needs review: 0\n",
         Json::object(),
         false,
         false,
         std::nullopt,
         {},
         {NO_REPORT},
         "footage fit: no report"},
    };
    for (const auto& c : cases) {
        // Set before the call and alive for one pass of the loop, so each case runs under its own
        // value.
        EnvVar strict("EPISODE_STRICT_FIT", c.strict);
        // The report is cut to its head first, as the check expects just that part. 90 is the
        // floor in percent and 10 the unmeasured share still allowed.
        const releasecheck::Footage r = releasecheck::check_footage(
            matchgrade::cut(c.report, releasecheck::REPORT_HEAD), c.header, c.rows, 90, c.armed, 10);
        EXPECT_EQ(r.fails, c.fails) << c.name;
        EXPECT_EQ(r.warns, c.warns) << c.name;
        EXPECT_EQ(r.fit_word, c.fit_word) << c.name;
    }
}

TEST(CheckFootage, WithoutTheGrader) {
    {
        // The variable takes several names parted by commas; matchgrade stands second, so the
        // whole list has to be read. The braces end the life of `without` before the last re-read.
        EnvVar without(std::string(toolkit::WITHOUT_VAR), "stampvars,matchgrade");
        // Changing the variable is not enough on its own: the list has to be read again before the
        // check sees it.
        toolkit::_reread_without();
        // Three cards to review, 50% and an armed floor would be failures with the grader there.
        // Without it there is nothing to judge by, so one warning is all that may come back.
        const releasecheck::Footage r =
            releasecheck::check_footage(line_of(header(3, 0.5)), header(3, 0.5), true, 90, true, 10);
        EXPECT_TRUE(r.fails.empty());
        EXPECT_EQ(r.warns,
                  Strings{"matchgrade is not beside this gate (an episode built before 1.3.70) - press "
                          "Run: the build step installs the tools again and the render grades its "
                          "footage"});
        // "not graded" is kept apart from "not measured" and "no report", which stand for a grader
        // that is present.
        EXPECT_EQ(r.fit_word, "footage fit: not graded");
    }
    // Read once more after the variable is gone, or the tests that follow in this process would
    // still run without the grader.
    toolkit::_reread_without();
}

TEST(ReadShotHeader, VersionTwoAndLaterOnly) {
    // The content is arbitrary: a header that is accepted comes back unchanged, so any object that
    // can be recognised will do.
    const Json h{{"matchgrade", 0.9}, {"judge", 8}};
    // The version is brought to a whole number before it is compared: " 2 " counts as 2, 2.7 is
    // cut to 2 and accepted, 1.9 is cut to 1 and refused. A true is refused too.
    const struct {
        std::string name;
        std::optional<std::string> text;
        // Refusals give an empty object, not null and not an exception, so callers can look up
        // keys without asking first whether the file was good.
        Json want;
    } cases[] = {
        {"version 2", Json{{"version", 2}, {"matchgrade", h}}.dump(), h},
        {"version 3", Json{{"version", 3}, {"matchgrade", h}}.dump(), h},
        {"version as text", Json{{"version", " 2 "}, {"matchgrade", h}}.dump(), h},
        {"a real version cut toward zero", Json{{"version", 2.7}, {"matchgrade", h}}.dump(), h},
        {"version 1", Json{{"version", 1}, {"matchgrade", h}}.dump(), Json::object()},
        {"version 1.9", Json{{"version", 1.9}, {"matchgrade", h}}.dump(), Json::object()},
        {"no version", Json{{"matchgrade", h}}.dump(), Json::object()},
        {"a version that is a word", Json{{"version", "two"}, {"matchgrade", h}}.dump(), Json::object()},
        {"a version true", Json{{"version", true}, {"matchgrade", h}}.dump(), Json::object()},
        {"a header that is not an object", Json{{"version", 2}, {"matchgrade", "x"}}.dump(), Json::object()},
        {"a list", "[2]", Json::object()},
        {"not JSON", "{version: 2", Json::object()},
        {"no file", std::nullopt, Json::object()},
    };
    for (const auto& c : cases) {
        // A new episode for each case, so that "no file" does not find the shot list written by
        // the case before.
        Episode e;
        if (c.text) spit(e.out / "episode_shots.json", *c.text);
        EXPECT_EQ(releasecheck::read_shot_header(e.out / "episode_shots.json"), c.want) << c.name;
    }
}

TEST(ReadRegistryRows, TheFilesObjectOrNothing) {
    // The row is a list of mixed values that the reader hands on as it stands, without checking
    // its fields.
    const Json files{{"c01/01.mp4", Json::array({"p", 1, "s", 0, 0, 0, 0, "video", "q", 1})}};
    const struct {
        std::optional<std::string> text;
        // Just an object under "files" is returned. A list there, a list at the top, broken JSON
        // and a missing file all end in the same empty object.
        Json want;
    } cases[] = {
        {Json{{"version", 2}, {"files", files}}.dump(), files},
        {Json{{"version", 2}, {"files", Json::array()}}.dump(), Json::object()},
        {"[]", Json::object()},
        {"{\"files\": ", Json::object()},
        {std::nullopt, Json::object()},
    };
    for (const auto& c : cases) {
        Episode e;
        if (c.text) spit(e.ep / "clips" / "_used_sources.json", *c.text);
        EXPECT_EQ(releasecheck::read_registry_rows(e.ep / "clips" / "_used_sources.json"), c.want)
            << c.text.value_or("no file");
    }
}

TEST(CheckFootage, TheGatesCallKeepsTheHeaderAndReadsTheHeadOfTheReport) {
    Episode e;
    // Two separate faults: 89% is under the floor and 20% unmeasured is over the limit, so two
    // warnings are due.
    const Json h = header(0, 0.89, 0.2);
    // The leading byte is not valid UTF-8, and the first line must be understood in spite of it.
    // The text after the line must not disturb the reading either.
    spit(e.out / "footage_report.txt", "\xff" + line_of(h) + "more of the report\n");
    spit(e.out / "episode_shots.json",
         Json{{"version", 2}, {"matchgrade", h}, {"shots", Json::array()}}.dump());
    releasecheck::Gate g = e.gate();
    // A failure from a check that ran before. It must still be there, and alone, afterwards, since
    // results are added to the gate's lists and do not replace them.
    g.fails = {"earlier"};
    // One entry, even with an empty row, is enough for the pool to count as graded; without it the
    // warning about unmeasured seconds would not come.
    g._REG = Json{{"c01/01.mp4", Json::array()}};
    releasecheck::check_footage(g);
    // The header read from the shot list is left on the gate, equal to what the file held.
    EXPECT_EQ(g._header, h);
    EXPECT_EQ(g.fails, Strings{"earlier"});
    // An assert, because the next line reads the second warning. The first is the one about the
    // floor, in review mode, which is why `fails` has not grown.
    ASSERT_EQ(g.warns.size(), 2u);
    // Comparing the share and the space after it is enough to tell this warning from the floor's,
    // which begins with "footage fit".
    EXPECT_EQ(g.warns[1].substr(0, 4), "20% ");
    EXPECT_EQ(g.fit_word, "footage fit 89% (subject shown 80%)");
}

}  // namespace
