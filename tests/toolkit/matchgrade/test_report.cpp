/*
 * Builds small card and shot records in memory and checks the text report made from them, down to
 * column widths and rounding. `header`, `card` and `shot_row` supply records that the cases then
 * vary; `lines_of` cuts the report into lines, and `has` and `any_starts` look for wanted and
 * unwanted ones. The last test writes reports to disk, where the presence of `_picks.json` decides
 * which of two texts is written.
 */
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/text.h"
#include "support/temp_dir.h"
#include "toolkit/matchgrade/matchgrade.h"

using matchgrade::Json;
using matchgrade::SeeingFacts;
namespace mg = matchgrade;
namespace stdfs = std::filesystem;

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    // The text must not be empty, since `back` needs a last character. The final newline is cut
    // off before the split, so the last element is the last real line and not an empty one.
    EXPECT_EQ(text.back(), '\n');
    return kv::text::split(text.substr(0, text.size() - 1), "\n");
}

// One card fit row with the fields the report reads.
Json card(const char* name, const char* status, double seconds, double U, double S, double Pl, double W,
          const Json& fit, const Json& strong = nullptr, const Json& floor = nullptr, const char* rungs = "",
          long long stand_in = 0, const char* review = "") {
    // The defaults leave out the floor, the rungs and the review text. `seconds` is not derived
    // from the four figures after it, so a case has to make them add up itself, as in 20 = 4 + 8 +
    // 4 + 4.
    return Json::object({{"card", name},
                         {"cls", "creature"},
                         {"seconds", seconds},
                         {"S", S},
                         {"Pl", Pl},
                         {"W", W},
                         {"U", U},
                         {"stand_in", stand_in},
                         {"fit", fit},
                         {"strong", strong},
                         {"floor", floor},
                         {"rungs", rungs},
                         {"review", review},
                         {"status", status}});
}

// The totals are fixed and take no account of the cards. The tests can live with that, as the
// report's first line is compared with `mg::first_line` of the same header.
Json header(Json cards, Json low = Json::array(), bool armed = false) {
    return Json::object({{"shots", 1},
                         {"matchgrade", 0.9},
                         {"seconds", 10.0},
                         {"armed", armed},
                         {"gate", 90},
                         {"low", std::move(low)},
                         {"cards", std::move(cards)}});
}

Json shot_row(Json fields) {
    Json s = Json::object({{"start", 0.0},
                           {"length", 5.0},
                           {"clip", "c01/01.mp4"},
                           {"card", "c01"},
                           {"fit", 2},
                           {"fit_why", "ss"},
                           {"stand_in", nullptr}});
    // A given field replaces the default, and a null is stored as null instead of removing the
    // field. Names without a default, such as `said`, are added.
    for (auto& [k, v] : fields.items()) s[k] = v;
    return s;
}

// A BY CARD line: the status in 7 columns, the name in 24, the seconds in 7.
std::string by_card(const std::string& status, const std::string& name, const std::string& seconds,
                    const std::string& rest) {
    // Status and name are padded by `mg::pad_right` itself, so a change there also moves these
    // expectations. The seconds are aligned by hand and may have at most 7 characters, as the
    // subtraction is unsigned and would wrap round.
    return mg::pad_right(status, 7) + " " + mg::pad_right(name, 24) + " " +
           std::string(7 - seconds.size(), ' ') + seconds + " s  " + rest;
}

bool has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool any_starts(const std::vector<std::string>& lines, const std::string& prefix) {
    // `rfind` with position 0 looks at the start of the line only. A prefix is enough to prove a
    // line absent, whatever would have followed it.
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

}  // namespace

TEST(Report, ReadersRouteCases) {
    const std::string H = std::string(7, ' ');
    struct Case {
        const char* label;
        // Low cards come out in the order of the cards, not of the `low` list: `c`, `a` is printed
        // as a 75%, then c 63%. Halves go up here, 0.625 to 63% and 0.905 to 0.91. `armed`
        // switches the words "review mode" to "ARMED".
        Json h;
        // The fit picks the word: 2 is subject, 1 accepted, 0 weak, null unmeasured. A `stand_in`
        // of `extend` overrides it with "no footage", though `zone` does not. A start of 3725.4 s
        // is 1 h, 2 min and 5.4 s, and a length of 12.25 s prints as 12.2, not 12.3.
        Json shots;
        // Shares are taken of the measured time. Card `w` has 4 of its 20 s unmeasured, so 8 / 16
        // gives 50% and 4 / 16 gives 25% twice. Card `u` has no measured time, hence `-.--` and no
        // shares. A review text that is not empty takes the place of the shares.
        std::vector<std::string> present;  // whole lines
        // The ladder line is left out when no card has a floor. A floor of 0 or a missing `strong`
        // count adds no `strong` part to the card's line. Cards at 0 of 3 and 1 of 2 are listed as
        // short, with their rungs only where there are some.
        std::vector<std::string> absent;   // line beginnings
    } cases[] = {
        {"no low cards",
         header(Json::array({card("c01", "OK", 10, 0, 10, 0, 0, 0.905)})),
         Json::array(),
         {by_card("OK", "c01", "10.0", "fit 0.91  subject 100%  place 0%")},
         {"Low cards", "THE LADDER"}},
        {"low cards in review mode and armed",
         header(Json::array({card("a", "LOW", 10, 0, 0, 10, 0, 0.75), card("b", "OK", 10, 0, 10, 0, 0, 0.905),
                             card("c", "LOW", 10, 0, 0, 10, 0, 0.625)}),
                Json::array({"c", "a"})),
         Json::array(),
         {"Low cards (under 90%, review mode): a 75%  c 63%"},
         {}},
        {"armed",
         header(Json::array({card("a", "REVIEW", 10, 0, 0, 10, 0, 0.75)}), Json::array({"a"}), true),
         Json::array(),
         {"Low cards (under 90%, ARMED): a 75%",
          by_card("REVIEW", "a", "10.0", "fit 0.75  subject 0%  place 100%")},
         {}},
        {"every floor held",
         header(Json::array({card("a", "OK", 10, 0, 10, 0, 0, 0.905, 3, 3),
                             card("b", "OK", 10, 0, 10, 0, 0, 0.905, 0, 0),
                             card("c", "OK", 10, 0, 10, 0, 0, 0.905, nullptr, 4)})),
         Json::array(),
         {"THE LADDER: every subject card holds its floor",
          by_card("OK", "a", "10.0", "fit 0.91  subject 100%  place 0%  strong 3/3"),
          by_card("OK", "b", "10.0", "fit 0.91  subject 100%  place 0%"),
          by_card("OK", "c", "10.0", "fit 0.91  subject 100%  place 0%")},
         {}},
        {"short rows, with and without rungs",
         header(Json::array({card("a", "REVIEW", 10, 0, 0, 10, 0, 0.75, 0, 3, "a p b", 0,
                                  "nothing of its subject after every rung (0 of 3 wanted)"),
                             card("b", "OK", 10, 0, 10, 0, 0, 0.905, 1, 2)})),
         Json::array(),
         {"THE LADDER: a 0 of 3 wanted after rungs a p b; b 1 of 2 wanted",
          by_card("REVIEW", "a", "10.0",
                  "fit 0.75  nothing of its subject after every rung (0 of 3 wanted)")},
         {}},
        {"nothing measured, a weak share, stand-ins",
         header(Json::array({card("u", "OK", 4, 4, 0, 0, 0, nullptr),
                             card("w", "REVIEW", 20, 4, 8, 4, 4, 0.5, nullptr, nullptr, "", 2)})),
         Json::array(),
         {by_card("OK", "u", "4.0", "fit -.--  not measured 4.0 s"),
          by_card("REVIEW", "w", "20.0",
                  "fit 0.50  subject 50%  place 25%  weak 25%  not measured 4.0 s - the place under the "
                  "subject: 2 shot(s)")},
         {}},
        {"a card name past its column",
         header(Json::array({card("c47_giant_pacific_octopus", "OK", 1234.5, 0, 0, 1234.5, 0, 0.905)})),
         Json::array(),
         {by_card("OK", "c47_giant_pacific_octopus", "1234.5", "fit 0.91  subject 0%  place 100%")},
         {}},
        {"shot lines",
         header(Json::array({card("c01", "OK", 10, 0, 10, 0, 0, 0.905)})),
         Json::array(
             {shot_row(Json::object({{"said_names_card", true},
                                     {"belongs", "yes"},
                                     {"passage", "A heron."},
                                     {"said", "a heron"},
                                     {"judge", "a grey heron"}})),
              shot_row(Json::object({{"start", 3725.4},
                                     {"length", 12.25},
                                     {"said_names_card", false},
                                     {"clip", "c47_giant_pacific_octopus/0123456789.mp4"},
                                     {"fit", 0},
                                     {"fit_why", "rf:night"}})),
              shot_row(Json::object({{"said_names_card", nullptr}, {"fit", nullptr}, {"fit_why", ""}})),
              shot_row(Json::object({{"fit", 1}, {"fit_why", "zz"}, {"stand_in", "zone"}})),
              shot_row(Json::object({{"tier", 1}, {"why", "pp"}, {"stand_in", "extend"}}))}),
         {"0000  00:00:00.00    5.0 s  c01/01.mp4                         subject    subject in the sentence "
          " said "
          "names the card: yes   belongs: yes   for: A heron.   said: \"a heron\"   judge: \"a grey heron\"",
          "0001  01:02:05.40   12.2 s  c47_giant_pacific_octopus/0123456789.mp4 weak       refused: night    "
          "       "
          "said names the card: no   belongs: -   for: -   said: \"\"   judge: \"\"",
          "0002  00:00:00.00    5.0 s  c01/01.mp4                         unmeasured                         "
          " said "
          "names the card: -   belongs: -   for: -   said: \"\"   judge: \"\"",
          "0003  00:00:00.00    5.0 s  c01/01.mp4                         accepted   zz                      "
          " said "
          "names the card: -   belongs: -   for: -   said: \"\"   judge: \"\"",
          "0004  00:00:00.00    5.0 s  c01/01.mp4                         no footage the place on the page   "
          " said "
          "names the card: -   belongs: -   for: -   said: \"\"   judge: \"\""},
         {}},
    };
    for (const auto& c : cases) {
        const auto lines = lines_of(mg::report_text(c.h, c.shots));
        EXPECT_EQ(lines[0], mg::first_line(c.h)) << c.label;
        EXPECT_EQ(lines[1], mg::explain_lines()[0]) << c.label;
        for (const auto& l : c.present) EXPECT_TRUE(has(lines, l)) << c.label << ": " << l;
        for (const auto& p : c.absent) EXPECT_FALSE(any_starts(lines, p)) << c.label << ": " << p;
        // The closing lines are the five of what the judge cannot see, after an empty line.
        const auto closing = mg::cannot_see_lines();
        // The size has to be checked before the index below is worked out, since unsigned
        // subtraction would wrap on a short report. ASSERT ends the whole test, so later cases are
        // then not run.
        ASSERT_GT(lines.size(), closing.size() + 1) << c.label;
        EXPECT_EQ(lines[lines.size() - closing.size() - 1], "") << c.label;
        EXPECT_TRUE(
            std::equal(closing.begin(), closing.end(), lines.end() - static_cast<long>(closing.size())))
            << c.label;
    }
}

TEST(Report, LayoutAroundTheOptionalLines) {
    // No low card and no floored row: BY CARD follows the first empty line.
    const auto bare = lines_of(
        mg::report_text(header(Json::array({card("a", "OK", 1, 0, 1, 0, 0, 0.905)})), Json::array()));
    EXPECT_EQ(bare[2], "");
    EXPECT_EQ(bare[3], "BY CARD");
    EXPECT_EQ(bare[5], "");
    EXPECT_EQ(bare[6], "EVERY SHOT");
    EXPECT_EQ(bare[7], "");
    // One card and no shots make 13 lines: the first line, the explanation, a gap, the heading,
    // the card, a gap, the shot heading, a gap and the five closing lines.
    EXPECT_EQ(bare.size(), 13u);

    EXPECT_EQ(mg::explain_lines()[0].substr(0, 181),
              "(footage fit = what three readers would say of clips the rules accept, by card class: "
              "creature 0.91 (n "
              "137)  built 0.75 (n 84)  scene 0.94 (n 17) - measured on the 240 audited clips");
    EXPECT_NE(mg::explain_lines()[0].find("honest to +-8."), std::string::npos);
    // The first-line readers reach into the explanation; it holds none of their figures.
    const auto parsed =
        mg::parse_first_line(mg::report_text(Json::object({{"cards", Json::array()}}), Json::array()));
    // The optional has to hold a value before `->` is used. This header has only `cards`, so its
    // missing figures must come back as nothing and 0, not as the 0.91 in the explanation.
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->matchgrade, std::nullopt);
    EXPECT_EQ(parsed->shots, 0);

    // Long texts: only what is said (90) and the judge's sentence (110) are cut, by characters.
    const std::string said = kv::text::join("", std::vector<std::string>(100, "\xC3\xA9"));
    const std::string judge(200, 'j');
    Json shots = Json::array();
    // The last index, 10000, is the first with five digits, so the number has to grow past its
    // four zero-padded places.
    for (int i = 0; i < 10001; ++i)
        shots.push_back(shot_row(Json::object({{"said", said}, {"judge", judge}})));
    const auto lines = lines_of(mg::report_text(header(Json::array()), shots));
    const auto first = std::find_if(lines.begin(), lines.end(),
                                    [](const std::string& l) { return l.rfind("0000  ", 0) == 0; });
    ASSERT_NE(first, lines.end());
    // Ninety characters of `said` are 180 bytes, since each takes two; a cut by bytes would keep
    // only 45 of them. The closing quotes show that nothing is added after either cut.
    EXPECT_NE(first->find("said: \"" + kv::text::slice(said, 0, 90) + "\"   judge: \"" +
                          judge.substr(0, 110) + "\""),
              std::string::npos);
    EXPECT_EQ((first + 10)->substr(0, 6), "0010  ");
    EXPECT_EQ((first + 10000)->substr(0, 7), "10000  ");

    EXPECT_EQ(mg::_why_words(""), "");
    EXPECT_EQ(mg::_why_words(nullptr), "");
    // Only the lower-case prefix `rf:` marks a refusal, and what follows it is carried over, even
    // if empty. Unknown codes pass through unchanged, and a number becomes its text.
    EXPECT_EQ(mg::_why_words("rf:"), "refused: ");
    EXPECT_EQ(mg::_why_words("ok"), "nothing readable; accepted");
    EXPECT_EQ(mg::_why_words("unmeasured"), "not measured");
    EXPECT_EQ(mg::_why_words("RF:night"), "RF:night");
    EXPECT_EQ(mg::_why_words(7), "7");
}

TEST(Report, MissingFieldsFail) {
    EXPECT_THROW(mg::report_text(Json::object(), Json::array()), std::out_of_range);
    EXPECT_THROW(mg::report_text(header(Json::array({Json::object({{"card", "a"}})})), Json::array()),
                 std::out_of_range);
    // `gate` is needed once a low card is listed; the layout test gets by with neither.
    Json no_gate = header(Json::array({card("a", "LOW", 1, 0, 1, 0, 0, 0.5)}), Json::array({"a"}));
    no_gate.erase("gate");
    EXPECT_THROW(mg::report_text(no_gate, Json::array()), std::out_of_range);
}

TEST(Report, WriteReport) {
    kv_test::TempDir dir("kv-mg-report");
    const Json h = header(Json::array({card("a", "OK", 1, 0, 1, 0, 0, 0.905)}));
    const Json shots = Json::array({shot_row(Json::object({{"card", "a"}}))});

    // Off the picked route the readers' text; the output folder is made.
    const stdfs::path report = dir.path / "ep" / "output" / "footage_report.txt";
    const std::string text = mg::write_report(report, h, shots);
    EXPECT_EQ(text, mg::report_text(h, shots));
    EXPECT_EQ(kv_test::slurp(report), text);

    // With the picks of the picture judge, the picked route's text.
    kv_test::spit(dir.path / "ep" / "clips" / "_picks.json", R"({"sentences": {"s1": ["a/01.mp4"]}})");
    // The path and records are those of the first call: only the new file in `ep/clips`, beside
    // the report's `output` folder, changes the route. The earlier report is replaced.
    const std::string picked = mg::write_report(report, h, shots);
    EXPECT_EQ(picked, mg::_seeing_report_text(h, shots, SeeingFacts{0, 0, 0.0, 5.0}));
    EXPECT_EQ(kv_test::slurp(report), picked);

    // A path without a folder part is written in the working folder, and no folder is made.
    const stdfs::path here = stdfs::current_path();
    stdfs::create_directories(dir.path / "cwd");
    stdfs::current_path(dir.path / "cwd");
    mg::write_report("footage_report.txt", h, shots);
    // The working folder belongs to the whole process. It is put back before the checks, as later
    // relative paths would otherwise resolve inside the temporary folder.
    stdfs::current_path(here);
    EXPECT_EQ(kv_test::slurp(dir.path / "cwd" / "footage_report.txt"), text);
    // One entry means the report alone, with no folder beside it.
    EXPECT_EQ(std::distance(stdfs::directory_iterator(dir.path / "cwd"), stdfs::directory_iterator()), 1);

    // A folder where the report should go fails to the caller.
    kv_test::spit(dir.path / "blocked" / "output", "a file, not a folder");
    // The parent exists as a plain file, so no report can be placed under it. The type of the
    // exception is left open.
    EXPECT_ANY_THROW(mg::write_report(dir.path / "blocked" / "output" / "footage_report.txt", h, shots));
}
