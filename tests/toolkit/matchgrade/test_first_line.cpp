/*
 * Pins the one-line summary of a footage report in both directions: first_line writes it from a
 * JSON header, and parse_first_line reads it back into a FirstLine. The two sample lines serve as
 * expected output for the writer and as input for the reader, so a change of wording or spacing
 * has to suit both. The rounding, comma, time and text helpers are checked on their own, since
 * their results appear as exact text.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "toolkit/matchgrade/matchgrade.h"

using matchgrade::FirstLine;
using matchgrade::Json;
namespace mg = matchgrade;

namespace {

const char* const MEASURED =
    "Shots: 852   Fit: 848   Needs review: 0   footage fit: 91%   (subject shown 96%  place 4%  weak 0%  not "
    "measured 0%  of 9,871 s; fit 3  judge 8  question 8  tiles on  gate review)";
const char* const NOT_MEASURED =
    "Shots: 40   Fit: 0   Needs review: 0   footage fit: not measured   (not measured 100%  of 312 s; fit 3  "
    "judge -  question -  tiles off  gate review)";

// The measured flag follows from whether a grade is given, and seconds stays 0. That is harmless
// in the comparisons below because to_json leaves seconds out.
FirstLine fields(long long shots, std::optional<long long> fit, long long review,
                 std::optional<long long> grade, std::optional<long long> subject,
                 std::optional<long long> unmeasured, const char* gate = "review") {
    return FirstLine{shots, fit, review, grade, subject, unmeasured, gate, grade.has_value(), 0};
}

}  // namespace

// The product is rounded as a double, with no decimal correction: 0.285 * 100 is
// 28.499999999999996 and gives 28, while 0.125 * 100 is exactly 12.5 and gives 13. No value in
// gives no value out.
TEST(FirstLine, PctRoundsHalvesUpInDouble) {
    struct Case {
        std::optional<double> x;
        std::optional<long long> want;
    } cases[] = {{0.905, 91}, {0.285, 28}, {0.995, 100},
                 {0.005, 1},  {0.004, 0},  {0.0, 0},
                 {1.0, 100},  {0.125, 13}, {std::nullopt, std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(mg::pct(c.x), c.want) << c.x.value_or(-1);
}

TEST(FirstLine, WrittenFromTheHeader) {
    struct Case {
        const char* label;
        const char* header;
        std::string want;
    } cases[] = {
        {"measured",
         R"({"shots": 852, "fit_shots": 848, "needs_review": 0, "matchgrade": 0.905, "subject": 0.96, "place": 0.04,
             "weak": 0.0, "unmeasured": 0.0, "seconds": 9871.0, "fit_version": 3, "judge": 8, "question": 8,
             "tiles": 1, "armed": false})",
         MEASURED},
        {"not measured",
         R"({"shots": 40, "fit_shots": 0, "needs_review": 0, "matchgrade": null, "seconds": 312.4, "tiles": 0,
             "armed": false})",
         NOT_MEASURED},
        {"no keys at all", "{}",
         "Shots: 0   Fit: 0   Needs review: 0   footage fit: not measured   (not measured 100%  of 0 s; fit "
         "3  "
         "judge -  question -  tiles off  gate review)"},
        {"judge 0, question empty, tiles 5, armed",
         R"({"judge": 0, "question": "", "tiles": 5, "armed": true, "fit_version": 4, "matchgrade": null})",
         "Shots: 0   Fit: 0   Needs review: 0   footage fit: not measured   (not measured 100%  of 0 s; fit "
         "4  "
         "judge -  question -  tiles on  gate armed)"},
        {"subject null, counts that are no numbers",
         R"({"shots": "3", "fit_shots": 2.9, "needs_review": null, "matchgrade": 0.5, "subject": null,
             "place": 0.285, "weak": 0.215, "unmeasured": 0.1, "seconds": 9870.5, "judge": "j9"})",
         "Shots: 0   Fit: 2   Needs review: 0   footage fit: 50%   (subject shown 0%  place 28%  weak 22%  "
         "not "
         "measured 10%  of 9,870 s; fit 3  judge j9  question -  tiles off  gate review)"},
        {"a footage fit that is no number", R"({"shots": 2, "matchgrade": "91", "seconds": 1234567.5})",
         "Shots: 2   Fit: 0   Needs review: 0   footage fit: not measured   (not measured 100%  of 1,234,568 "
         "s; "
         "fit 3  judge -  question -  tiles off  gate review)"},
    };
    for (const auto& c : cases) EXPECT_EQ(mg::first_line(Json::parse(c.header)), c.want) << c.label;
}

// Ties go to the even second, unlike pct: 9870.5 gives 9,870 and 9871.5 gives 9,872. Rounding
// comes before the commas, so 999.5 gains one and becomes 1,000.
TEST(FirstLine, WholeSecondsWithCommasHalvesToEven) {
    struct Case {
        double x;
        const char* want;
    } cases[] = {{9870.5, "9,870"}, {9871.5, "9,872"}, {999.4, "999"},   {1234567.5, "1,234,568"},
                 {0.0, "0"},        {9871.0, "9,871"}, {999.5, "1,000"}, {-1234.0, "-1,234"}};
    for (const auto& c : cases) EXPECT_EQ(mg::whole_seconds(c.x), c.want) << c.x;
}

TEST(FirstLine, ReadBack) {
    // The colon of Shots is the 401st character, so a search limited to the first 400 characters
    // can't match it.
    const std::string far = std::string(395, ' ') + "Shots: 3   Needs review: 0";
    // 370 characters of two bytes each: the figures lie past byte 400 and inside character 400.
    std::string wide;
    // Together with the 24 characters of figures the text ends at character 394, though its byte
    // length is 764. Counting bytes would wrongly drop it.
    for (int i = 0; i < 370; ++i) wide += "\xC3\xA9";
    // Shots and Needs review are both required, in this exact case; without either one there is no
    // result. The other figures are optional: a missing Fit stays empty rather than 0, and a gate
    // that isn't spelled with a single blank falls back to review.
    struct Case {
        const char* label;
        std::optional<std::string> text;
        std::optional<FirstLine> want;
    } cases[] = {
        {"measured", MEASURED, fields(852, 848, 0, 91, 96, 0)},
        {"not measured", NOT_MEASURED, fields(40, 0, 0, std::nullopt, std::nullopt, 100)},
        {"picked route",
         "Shots: 12   Needs review: 0   footage fit: not measured   (sentences with their own pick 10 of 12; "
         "still "
         "photos 8% of 96 s; the vision model picked every shot beside its sentence)",
         fields(12, std::nullopt, 0, std::nullopt, std::nullopt, std::nullopt)},
        {"armed, with the report's body after it",
         std::string(MEASURED).replace(std::string(MEASURED).find("gate review"), 11, "gate armed") +
             "\nmore\n",
         fields(852, 848, 0, 91, 96, 0, "armed")},
        {"gate and two blanks", "Shots: 1   Needs review: 2   gate  armed",
         fields(1, std::nullopt, 2, {}, {}, {})},
        {"footage fit never feeds fit", "Shots: 1   Needs review: 0   footage fit: 50%",
         fields(1, std::nullopt, 0, 50, std::nullopt, std::nullopt)},
        {"line ends count as white space", "Shots:\n4\nNeeds review:\t1",
         fields(4, std::nullopt, 1, {}, {}, {})},
        {"Shots past character 400", far, std::nullopt},
        {"Shots inside character 400", wide + "Shots: 3 Needs review: 1",
         fields(3, std::nullopt, 1, {}, {}, {})},
        {"no Needs review", "Shots: 3   Fit: 3   footage fit: 91%", std::nullopt},
        {"the verify report", "Chunks: 12   Passed: 12   Needs review: 0   Regenerated: 0", std::nullopt},
        {"lower-case shots", "shots: 3   Needs review: 0", std::nullopt},
        {"empty", "", std::nullopt},
        {"none", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // The view points into the case's own string, which outlives the call.
        const auto got =
            mg::parse_first_line(c.text ? std::optional<std::string_view>(*c.text) : std::nullopt);
        // Asserted first, because the expected value is dereferenced once a result exists.
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.label;
        if (got) {
            EXPECT_EQ(mg::to_json(*got).dump(), mg::to_json(*c.want).dump()) << c.label;
        }
    }
    // The film's length, for the render step: whole seconds with their thousands commas, 0 when not said.
    EXPECT_EQ(mg::parse_first_line(MEASURED)->seconds, 9871);
    EXPECT_EQ(mg::parse_first_line(NOT_MEASURED)->seconds, 312);
    EXPECT_EQ(mg::parse_first_line("Shots: 1   Needs review: 0")->seconds, 0);
    // Compared as text, so key order counts too. A fit of 0 stays 0, while an absent grade is
    // written as null.
    EXPECT_EQ(mg::to_json(*mg::parse_first_line(NOT_MEASURED)).dump(),
              R"({"shots":40,"fit":0,"review":0,"matchgrade":null,"subject":null,"unmeasured":100,)"
              R"("gate":"review","measured":false})");
}

// Times are rounded to hundredths before they are split into hours, minutes and seconds. Otherwise
// 59.996 would print as 60.00 seconds instead of carrying into the next minute.
TEST(FirstLine, FilmTimesAndTextForms) {
    EXPECT_EQ(mg::_hms(59.996), "00:01:00.00");
    EXPECT_EQ(mg::_hms(3599.999), "01:00:00.00");
    EXPECT_EQ(mg::_hms(59.994), "00:00:59.99");
    EXPECT_EQ(mg::_hms(3725.4), "01:02:05.40");
    EXPECT_EQ(mg::_hms(std::nullopt), "00:00:00.00");
    EXPECT_EQ(mg::_hms(0.0), "00:00:00.00");

    // Widths count characters, not bytes: the word has 5 characters in 6 bytes, so width 7 adds
    // two blanks. Text that is already too long is left whole.
    EXPECT_EQ(mg::pad_right("h\xC3\xA9ron", 7), "h\xC3\xA9ron  ");
    EXPECT_EQ(mg::pad_right("c01_heron", 5), "c01_heron");
    EXPECT_EQ(mg::cut("h\xC3\xA9ron", 2), "h\xC3\xA9");
    EXPECT_EQ(mg::cut("ab", 5), "ab");
    // The double nearest 2.675 lies just below it, so two places give 2.67.
    EXPECT_EQ(mg::round_places(2.675, 2), 2.67);
    struct Case {
        Json value;
        const char* want;
    } cases[] = {{nullptr, "None"}, {true, "True"}, {false, "False"}, {1.0, "1.0"},
                 {2, "2"},          {"two", "two"}, {1e-05, "1e-05"}, {Json::array({1}), "[1]"}};
    // The expected forms are those of Python's str: None, True, a real that keeps its .0, and
    // strings without quotes.
    for (const auto& c : cases) EXPECT_EQ(mg::plain_text(c.value), c.want);
}
