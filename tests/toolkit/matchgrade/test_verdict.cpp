/*
 * Checks how a re-score header becomes console lines and an exit code. console_lines gives the
 * fit, the report path and, under an unarmed gate, the review-mode line. verdict then passes with
 * those lines, passes with the block of noted_lines added, or stops with the block of
 * stopped_lines alone. Whether it may stop depends on EPISODE_STRICT_FIT, which is state of the
 * whole process, so the Strict guard sets it around each call.
 */
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "toolkit/matchgrade/matchgrade.h"

using matchgrade::Json;
using matchgrade::Lines;
namespace mg = matchgrade;

namespace {

// The expected lines have no newline at their end, because the functions return a vector of lines
// and leave the joining to the caller.
const std::string NOT_MEASURED =
    "    footage fit: not measured - this pool has no page words and no judge's sentences (footage placed by "
    "hand); "
    "the gate passes it with that note";
const std::string REPORT_LINE =
    "    report     : output/footage_report.txt  (every shot: what plays, what is said, what the judge saw)";
// Last line of a stopped block. A passing run with a note ends in NOTE_END instead, so an expected
// list holds one or the other.
const std::string FIX =
    "    *** Fix by FETCHING, not by editing the map: edit those cards' search phrases in spec.json and "
    "press Run - "
    "the footage stage fetches them again (its last rung takes pictures of a subject no camera has filmed)";
const std::string NOTE_END =
    "    -     the montage goes on with the place's film for them; to replace it, edit those cards' search "
    "phrases "
    "in spec.json and press Run (the footage stage fetches them again). Details -> output/footage_report.txt";

// Takes whole percentages, already rounded, so the cases spell out the result of the rounding and
// do not compute it a second time.
std::string review_mode(int fit, int gate, const std::string& lowest) {
    return "    footage fit " + std::to_string(fit) + "% is under the " + std::to_string(gate) +
           "% every film needs - REVIEW MODE: this build prints the number and names the cards; the refusal "
           "arms in a "
           "later build. Lowest: " +
           lowest;
}

Json row(const char* card, const Json& fit, const char* review = "") {
    return Json::object({{"card", card}, {"fit", fit}, {"review", review}});
}

// Sets EPISODE_STRICT_FIT for one scope (nullptr unsets it).
class Strict {
  public:
    // A null pointer and an empty string are different inputs: null removes the variable, while ""
    // leaves it set with no content. The final 1 tells setenv to replace an existing value.
    explicit Strict(const char* value) {
        if (value) {
            ::setenv("EPISODE_STRICT_FIT", value, 1);
        } else {
            ::unsetenv("EPISODE_STRICT_FIT");
        }
    }
    // Leaves the variable unset whatever it held before, so a later case starts without strictness
    // even when a check in this one failed.
    ~Strict() { ::unsetenv("EPISODE_STRICT_FIT"); }
};

}  // namespace

TEST(Console, Lines) {
    Json eight_cards = Json::array();
    Json eight_low = Json::array();
    // Chosen for the order and the rounding: c1 and c4 tie at 0.5, c3 and c2 differ by 0.01, and
    // 0.615 and 0.625 both sit on a half percent.
    const double fits[] = {0.8, 0.5, 0.625, 0.615, 0.5, 0.7, 0.2, 0.85};
    for (int i = 0; i < 8; ++i) {
        const std::string name = "c" + std::to_string(i);
        eight_cards.push_back(row(name.c_str(), fits[i]));
        eight_low.push_back(name);
    }
    // A card without a measured fit. It counts as 0% and so leads the list of the lowest.
    eight_cards.push_back(row("c8", nullptr));
    eight_low.push_back("c8");
    eight_low.push_back("c2");
    // A name with no row among the cards. It is left out of the line; if it were read as 0% it
    // would stand at the front.
    eight_low.push_back("gone");
    struct Case {
        const char* label;
        Json h;
        std::string path;
        // A null or absent fit gives one line, whatever else the header holds. The gate compares
        // rounded percentages: 0.895 reads 90 and passes a gate of 90, while 0.894 reads 89 and
        // does not. An armed gate drops the review-mode line. Absent shares and seconds read as 0,
        // an absent gate as 90, and an empty path as output/footage_report.txt. Halves differ by
        // kind: 0.625 reads 63%, but 9870.5 s reads 9,870.
        Lines want;
    } cases[] = {
        {"not measured",
         Json::parse(R"({"matchgrade": null, "gate": 99, "low": ["a"], "cards": []})"),
         "",
         {NOT_MEASURED}},
        {"no footage fit at all", Json::object(), "", {NOT_MEASURED}},
        {"over the gate",
         Json::parse(R"({"matchgrade": 0.93, "subject": 0.8, "place": 0.15, "weak": 0.05,
                                          "unmeasured": 0.015, "seconds": 9870.5, "gate": 90, "cards": []})"),
         "",
         {"    footage fit: 93% expected by readers (+-8)   subject shown 80%, the place 15%, weak 5%, not "
          "measured 2% "
          "of 9,870 s",
          REPORT_LINE}},
        {"0.895 reads 90",
         Json::parse(R"({"matchgrade": 0.895, "subject": null, "gate": 90, "cards": []})"),
         "ep/output/footage_report.txt",
         {"    footage fit: 90% expected by readers (+-8)   subject shown 0%, the place 0%, weak 0%, not "
          "measured 0% of "
          "0 s",
          "    report     : ep/output/footage_report.txt  (every shot: what plays, what is said, what the "
          "judge saw)"}},
        {"0.894 reads 89, low absent",
         Json::parse(R"({"matchgrade": 0.894, "gate": 90, "cards": []})"),
         "",
         {"    footage fit: 89% expected by readers (+-8)   subject shown 0%, the place 0%, weak 0%, not "
          "measured 0% of "
          "0 s",
          REPORT_LINE, review_mode(89, 90, "-")}},
        {"armed",
         Json::parse(R"({"matchgrade": 0.8, "armed": true, "gate": 90, "low": ["a"], "cards": []})"),
         "",
         {"    footage fit: 80% expected by readers (+-8)   subject shown 0%, the place 0%, weak 0%, not "
          "measured 0% of "
          "0 s",
          REPORT_LINE}},
        {"the six lowest",
         Json::object({{"matchgrade", 0.5}, {"low", eight_low}, {"cards", eight_cards}}),
         "",
         {"    footage fit: 50% expected by readers (+-8)   subject shown 0%, the place 0%, weak 0%, not "
          "measured 0% of "
          "0 s",
          REPORT_LINE, review_mode(50, 90, "c8 0%, c6 20%, c1 50%, c4 50%, c3 62%, c2 63%")}},
    };
    for (const auto& c : cases) EXPECT_EQ(mg::console_lines(c.h, c.path), c.want) << c.label;
    // Low names need the cards to look them up in. Without that member the call throws, unlike the
    // shares, which may be absent.
    EXPECT_THROW(mg::console_lines(Json::parse(R"({"matchgrade": 0.5, "low": ["a"]})")), std::out_of_range);
}

TEST(Verdict, CodesAndBlocks) {
    // At 0.95 the film is over its gate of 90, so what holds it back is the review list alone.
    // That list names c02_marsh first while the cards start with c01_heron; both blocks follow the
    // order of the cards.
    const Json two =
        Json::parse(R"({"matchgrade": 0.95, "needs_review": 2, "review": ["c02_marsh", "c01_heron"],
        "gate": 90, "cards": [{"card": "c01_heron", "fit": 0.9, "review": "no clean clip of its own; the zone stands in for 4.0 s"},
                              {"card": "c02_marsh", "fit": 0.0, "review": "1 shot(s) on a clip the rules refuse"},
                              {"card": "c03", "fit": 0.9, "review": ""}]})");
    const Lines console_two = mg::console_lines(two);
    // The note is added behind the usual console lines, so a film that passes still shows its
    // percentage and the report path.
    Lines noted = console_two;
    for (const char* l :
         {"    NOTE - 2 card(s) show the place, not their subject (nothing of it on any shelf):",
          "    -     c01_heron            no clean clip of its own; the zone stands in for 4.0 s",
          "    -     c02_marsh            1 shot(s) on a clip the rules refuse"})
        noted.push_back(l);
    noted.push_back(NOTE_END);
    const Lines stopped_two{
        "    *** STOPPED - 2 card(s) need review before the video is encoded:",
        "    ***   c01_heron            no clean clip of its own; the zone stands in for 4.0 s",
        "    ***   c02_marsh            1 shot(s) on a clip the rules refuse",
        "    *** No video is built until they pass. Details -> output/footage_report.txt", FIX};

    // Builds a header with an armed gate and no card to review, so that the fit alone decides the
    // outcome.
    const auto armed = [](double fit, const char* review) {
        Json h = Json::parse(R"({"needs_review": 0, "armed": true, "gate": 90, "cards": []})");
        h["matchgrade"] = fit;
        h["review"] = Json::parse(review);
        return h;
    };
    // A stop caused by the fit has no card to name, so the count is 0 and no card lines follow.
    const Lines stopped_none{
        "    *** STOPPED - 0 card(s) need review before the video is encoded:",
        "    *** No video is built until they pass. Details -> output/footage_report.txt", FIX};
    struct Case {
        const char* label;
        Json h;
        const char* strict;  // EPISODE_STRICT_FIT; nullptr: unset
        int code;
        // A stop needs strictness plus a reason: either cards to review, or an armed gate with the
        // fit under it. " 1 " counts as strict, while "01", "yes" and an empty value do not. With
        // strictness on, an unarmed gate at 50% still passes, and so does an armed gate when
        // nothing was measured.
        Lines lines;
    } cases[] = {
        {"needs review, strict off", two, nullptr, 0, noted},
        {"needs review, strict", two, " 1 ", 2, stopped_two},
        {"needs review, 01", two, "01", 0, noted},
        {"needs review, a word", two, "yes", 0, noted},
        {"armed, 0.895", armed(0.895, "[]"), "1", 0, mg::console_lines(armed(0.895, "[]"))},
        {"armed, 0.894", armed(0.894, "[]"), "1", 2, stopped_none},
        {"armed, 0.894, strict off", armed(0.894, "[]"), "", 0, mg::console_lines(armed(0.894, "[]"))},
        {"not armed, under the gate", Json::parse(R"({"matchgrade": 0.5, "gate": 90, "cards": []})"), "1", 0,
         mg::console_lines(Json::parse(R"({"matchgrade": 0.5, "gate": 90, "cards": []})"))},
        {"armed, not measured",
         Json::parse(R"({"matchgrade": null, "armed": true, "cards": []})"),
         "1",
         0,
         {NOT_MEASURED}},
    };
    for (const auto& c : cases) {
        // Has to live until verdict has returned, since the variable is read during the call. The
        // end of the loop body clears it before the next case.
        Strict s(c.strict);
        const auto [code, lines] = mg::verdict(c.h);
        EXPECT_EQ(code, c.code) << c.label;
        EXPECT_EQ(lines, c.lines) << c.label;
    }
}

TEST(Verdict, NamedCards) {
    // Four names are listed for review but three have a row, so both blocks count 3. Card d has a
    // reason of its own but is not listed, so it does not appear.
    const Json h = Json::parse(R"({"gate": 90, "review": ["b", "a_card_name_of_25_chars__", "c", "not a row"],
        "cards": [{"card": "a_card_name_of_25_chars__", "fit": 0.875, "review": ""},
                  {"card": "b", "fit": null, "review": ""},
                  {"card": "c", "fit": 0.5, "review": "a reason"},
                  {"card": "d", "fit": 0.5, "review": "not named"}]})");
    // Names are padded to 20 characters; the one with 25 is printed whole and followed by a single
    // space. A card without a reason gets one made from its fit: 0.875 reads 88%, and null reads
    // 0%.
    EXPECT_EQ(mg::stopped_lines(h, "x/report.txt"),
              (Lines{"    *** STOPPED - 3 card(s) need review before the video is encoded:",
                     "    ***   a_card_name_of_25_chars__ footage fit 88% is under the 90% floor",
                     "    ***   b                    footage fit 0% is under the 90% floor",
                     "    ***   c                    a reason",
                     "    *** No video is built until they pass. Details -> x/report.txt", FIX}));
    // The note uses the same cards in the same order, but an empty reason becomes a plain "under
    // the floor" with no figure.
    const Lines noted = mg::noted_lines(h);
    EXPECT_EQ(noted,
              (Lines{"    NOTE - 3 card(s) show the place, not their subject (nothing of it on any shelf):",
                     "    -     a_card_name_of_25_chars__ under the floor",
                     "    -     b                    under the floor",
                     "    -     c                    a reason", NOTE_END}));
    // A review list without cards throws here as well. In the next check the card exists but has
    // no review member: an empty text is accepted there, a missing one is not.
    EXPECT_THROW(mg::stopped_lines(Json::parse(R"({"review": ["a"]})")), std::out_of_range);
    EXPECT_THROW(mg::noted_lines(Json::parse(R"({"review": ["a"], "cards": [{"card": "a"}]})")),
                 std::out_of_range);
}
