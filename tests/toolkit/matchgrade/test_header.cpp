/*
 * Runs shot_report on shot lists and compares the header it builds: totals, shares of film time,
 * the weighted grade and one row per card with its review reason and status. One film is checked
 * as a whole, down to key order, and a table of small films checks selected fields. Values are
 * compared as serialized text, which also tells 0 from 0.0 and from null. The last test covers
 * input that must fail instead of being graded.
 */
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "common/json.h"
#include "toolkit/matchgrade/matchgrade.h"

using matchgrade::Json;
namespace mg = matchgrade;

namespace {

// Python's json.dumps of a value, as the shot list stores it.
std::string py(const Json& v) {
    // Comparing this text is stricter than comparing Json values: a count that turned into a real,
    // or a key that moved, shows up as a difference.
    return kv::json::dumps(v);
}

}  // namespace

// The film the report and re-score fixtures use, worked out by hand: the heron card's 15 s are clean and
// weighted 0.905, the marsh card's 5 s are refused and count 0.
TEST(ShotReport, WholeHeaderOfAWorkedFilm) {
    // The 20 s split into 10 s subject, 5 s place and 5 s weak, hence the shares 0.5, 0.25 and
    // 0.25. The heron card contributes 15 * 0.905 = 13.575 and the marsh card 0, so the film's
    // grade is 13.575 / 20 = 0.67875.
    const Json shots = Json::parse(R"j([
        {"start": 0.0, "length": 10.0, "clip": "c01_heron/01.mp4", "card": "c01_heron", "cls": "creature",
         "fit": 2, "fit_why": "ss", "stand_in": null},
        {"start": 10.0, "length": 5.0, "clip": "c01_heron/02.mp4", "card": "c01_heron", "cls": "creature",
         "fit": 1, "fit_why": "ps", "stand_in": null},
        {"start": 15.0, "length": 5.0, "clip": "c02_marsh/01.mp4", "card": "c02_marsh", "cls": "scene",
         "fit": 0, "fit_why": "rf:banned", "stand_in": null}])j");
    // One strong clip against a floor of 2, with the ladder ended, still leaves the heron card OK;
    // the review reason about its subject needs a strong count of zero. The marsh card has no
    // entry, so its strong and floor are null and its rungs empty. The target isn't copied into
    // the card row.
    const Json ladder = Json::parse(
        R"j({"c01_heron": {"strong": 1, "floor": 2, "ended": true, "rungs": "a p", "target": 4}})j");
    const Json versions = Json::parse(R"j({"judge": 8, "fit": 3, "question": 8, "tiles": 1})j");
    // The long tails, as in 13.575000000000001, are intended: num and the grades are stored
    // unrounded. A change in the order of the additions or multiplications could alter the last
    // digit and fail the test.
    const std::string want =
        R"j({"fit_version": 3, "judge": 8, "question": 8, "tiles": 1, "armed": false, "gate": 90, "shots": 3, )j"
        R"j("fit_shots": 2, "seconds": 20.0, "measured": 20.0, "subject": 0.5, "place": 0.25, "weak": 0.25, )j"
        R"j("unmeasured": 0.0, "matchgrade": 0.6787500000000001, "needs_review": 1, "review": ["c02_marsh"], )j"
        R"j("low": [], "band": 8, "cards": [)j"
        R"j({"card": "c01_heron", "cls": "creature", "seconds": 15.0, "S": 10.0, "Pl": 5.0, "W": 0.0, "U": 0.0, )j"
        R"j("num": 13.575000000000001, "shots": 2, "stand_in": 0, "stand_in_seconds": 0.0, "weak_shots": 0, )j"
        R"j("no_footage": 0, "own_clean": 2, "fit": 0.905, "strong": 1, "floor": 2, "ended": true, "rungs": "a p", )j"
        R"j("review": "", "status": "OK"}, )j"
        R"j({"card": "c02_marsh", "cls": "scene", "seconds": 5.0, "S": 0.0, "Pl": 0.0, "W": 5.0, "U": 0.0, )j"
        R"j("num": 0.0, "shots": 1, "stand_in": 0, "stand_in_seconds": 0.0, "weak_shots": 1, "no_footage": 0, )j"
        R"j("own_clean": 0, "fit": 0.0, "strong": null, "floor": null, "ended": false, "rungs": "", )j"
        R"j("review": "1 shot(s) on a clip the rules refuse", "status": "REVIEW"}]})j";
    // With neither gate nor armed passed, the header is expected to show 90 and false.
    EXPECT_EQ(py(mg::shot_report(shots, ladder, std::nullopt, std::nullopt, versions)), want);
}

TEST(ShotReport, EdgeCases) {
    // How status is chosen: 19 s at 0.905 and 1 s at 0.75 give 17.945 / 20 = 0.89725. That is
    // under the gate of 90 although it would print as 90%, so the gate is held against the
    // unrounded grade. Such a card is LOW, and REVIEW once armed, with its reason left empty. A
    // card with a reason of its own goes to review and not to low. The j delimiter is needed
    // because some reasons end in a parenthesis and a quote, which would close a plain raw string.
    struct Case {
        const char* label;
        const char* shots;
        const char* cards;
        std::optional<long long> gate;
        std::optional<bool> armed;
        const char* header;  // the header's fields that matter here
        const char* rows;    // and those of its card rows, in order
    } cases[] = {
        {"no shots",
         "[]",
         "{}",
         {},
         {},
         R"j({"shots": 0, "fit_shots": 0, "seconds": 0.0, "measured": 0.0, "subject": null, "place": null,
             "weak": null, "unmeasured": null, "matchgrade": null, "needs_review": 0, "review": [], "low": [],
             "cards": [], "judge": null, "question": null, "tiles": 0, "gate": 90, "armed": false})j",
         "[]"},
        {"every shot unmeasured",
         R"j([{"card": "a", "length": 4, "fit": null}, {"card": "a", "length": 6.5}])j",
         "{}",
         {},
         {},
         R"j({"matchgrade": null, "subject": null, "place": null, "weak": null, "unmeasured": 1.0, "fit_shots": 0,
             "seconds": 10.5, "measured": 0.0})j",
         R"j([{"fit": null, "status": "OK", "U": 10.5, "cls": "built"}])j"},
        {"a stand-in graded 2 counts as place",
         R"j([{"card": "a", "length": 10, "fit": 2, "cls": "creature", "stand_in": "zone"}])j",
         "{}",
         {},
         {},
         R"j({"place": 1.0, "subject": 0.0, "fit_shots": 1, "matchgrade": 0.905, "review": ["a"]})j",
         R"j([{"Pl": 10.0, "num": 9.05, "own_clean": 0, "stand_in": 1, "stand_in_seconds": 10.0,
              "review": "no clean clip of its own; the zone stands in for 10.0 s", "status": "REVIEW"}])j"},
        {"a clip of another creature than the words name counts as place, its own clean clip still its own",
         R"j([{"card": "a", "length": 6, "fit": 2, "cls": "creature", "shows_said": false},
             {"card": "a", "length": 3, "fit": 2, "cls": "creature", "shows_said": true},
             {"card": "a", "length": 1, "fit": 0, "cls": "creature", "shows_said": false}])j",
         "{}",
         {},
         {},
         R"j({"subject": 0.3, "place": 0.6, "weak": 0.1, "fit_shots": 2})j",
         R"j([{"S": 3.0, "Pl": 6.0, "W": 1.0, "own_clean": 2, "stand_in": 0, "weak_shots": 1}])j"},
        {"three extended shots",
         R"j([{"card": "b", "length": 2, "fit": 1, "stand_in": "extend"},
             {"card": "b", "length": 2, "fit": null, "stand_in": "extend"},
             {"card": "b", "length": 2, "fit": 2, "stand_in": "extend"}])j",
         "{}",
         {},
         {},
         R"j({"needs_review": 1, "review": ["b"], "fit_shots": 2})j",
         R"j([{"no_footage": 3, "stand_in": 3,
              "review": "no footage of its own or of its zone (3 shot(s) extended)", "status": "REVIEW"}])j"},
        {"a stand-in after every rung, no floor",
         R"j([{"card": "c", "length": 12.25, "fit": 1, "stand_in": "zone"}])j",
         R"j({"c": {"strong": 0, "ended": true, "floor": null}})j",
         {},
         {},
         R"j({"review": ["c"]})j",
         R"j([{"review": "nothing of its subject after every rung (0 of ? wanted); the zone stands in for 12.2 s",
              "strong": 0, "floor": null, "ended": true}])j"},
        {"own shots all refused",
         R"j([{"card": "d", "length": 3, "fit": 0, "fit_why": "rf:place"}, {"card": "d", "length": 3, "fit": "0"}])j",
         "{}",
         {},
         {},
         R"j({"weak": 1.0, "matchgrade": 0.0, "review": ["d"], "low": []})j",
         R"j([{"fit": 0.0, "weak_shots": 2, "W": 6.0, "review": "2 shot(s) on a clip the rules refuse",
              "status": "REVIEW"}])j"},
        {"refused and stand-in reasons joined",
         R"j([{"card": "d", "length": 3, "fit": 0}, {"card": "d", "length": 2, "fit": 2, "stand_in": "any"}])j",
         "{}",
         {},
         {},
         R"j({"review": ["d"]})j",
         R"j([{"review": "no clean clip of its own; the zone stands in for 2.0 s; 1 shot(s) on a clip the rules refuse"}])j"},
        {"ladder ended without a subject clip: scene and creature",
         R"j([{"card": "e", "length": 10, "fit": 1, "fit_why": "ps", "cls": "scene"},
             {"card": "f", "length": 10, "fit": 1, "fit_why": "ps", "cls": "creature"}])j",
         R"j({"e": {"strong": 0, "ended": true, "floor": 3}, "f": {"strong": 0.0, "ended": 1, "floor": 3}})j",
         {},
         {},
         R"j({"review": ["f"], "needs_review": 1})j",
         R"j([{"review": "", "status": "OK", "fit": 0.9410000000000001},
             {"review": "nothing of its subject after every rung (0 of 3 wanted)", "status": "REVIEW",
              "ended": true}])j"},
        {"a ladder strong that is no number",
         R"j([{"card": "f", "length": 10, "fit": 1, "cls": "built"}])j",
         R"j({"f": {"strong": false, "ended": true, "floor": "3", "rungs": "a"}})j",
         0,
         {},
         R"j({"review": [], "gate": 0})j",
         R"j([{"review": "", "status": "OK", "strong": false, "floor": "3", "rungs": "a"}])j"},
        {"under the gate, review mode",
         R"j([{"card": "g", "length": 19, "fit": 2, "cls": "creature"}, {"card": "g", "length": 1, "fit": 1, "cls": "built"}])j",
         "{}",
         {},
         {},
         R"j({"low": ["g"], "review": [], "needs_review": 0})j",
         R"j([{"status": "LOW", "cls": "creature", "fit": 0.89725}])j"},
        {"under the gate, armed",
         R"j([{"card": "g", "length": 19, "fit": 2, "cls": "creature"}, {"card": "g", "length": 1, "fit": 1, "cls": "built"}])j",
         "{}",
         {},
         true,
         R"j({"low": ["g"], "review": ["g"], "needs_review": 1, "armed": true})j",
         R"j([{"status": "REVIEW", "review": ""}])j"},
        {"a gate of 0 is used as passed",
         R"j([{"card": "g", "length": 19, "fit": 0, "cls": "creature"}, {"card": "g", "length": 1, "fit": 1, "cls": "built"}])j",
         "{}", 0, false, R"j({"low": [], "gate": 0})j", R"j([{"status": "REVIEW"}])j"},
        {"names from card, subject, or empty",
         R"j([{"subject": "otter", "length": 1, "fit": 2}, {"card": "", "length": 1, "fit": 2},
             {"card": 7, "length": "2.5", "fit": 2, "cls": ""}])j",
         "null",
         {},
         {},
         R"j({"seconds": 4.5})j",
         R"j([{"card": "otter", "cls": "built"}, {"card": ""}, {"card": "7", "seconds": 2.5}])j"},
        {"a shot of no length",
         R"j([{"card": "h", "length": 0, "fit": 2, "stand_in": "zone"}, {"card": "i", "length": null, "fit": 2}])j",
         "{}",
         {},
         {},
         R"j({"shots": 2, "seconds": 0.0, "matchgrade": null, "unmeasured": null})j",
         R"j([{"shots": 1, "seconds": 0.0, "stand_in": 1, "fit": null,
              "review": "no clean clip of its own; the zone stands in for 0.0 s"},
             {"shots": 1, "own_clean": 1, "status": "OK"}])j"},
        {"seconds rounded half to even",
         R"j([{"card": "j", "length": 0.125, "fit": null}, {"card": "j", "length": 1.005, "fit": 1}])j",
         "{}",
         {},
         {},
         R"j({"seconds": 1.13, "measured": 1.0})j",
         "[{}]"},
    };
    for (const auto& c : cases) {
        // The versions are empty here, which is why the first case expects null for judge and
        // question and 0 for tiles. The ladder may be null as well as an empty object. A gate of 0
        // is a real value and must not be replaced by the default.
        const Json h =
            mg::shot_report(Json::parse(c.shots), Json::parse(c.cards), c.gate, c.armed, Json::object());
        const Json fields = Json::parse(c.header);
        // Just the fields a case lists are compared, so a case stays valid when the header gains a
        // field.
        for (const auto& [key, value] : fields.items())
            EXPECT_EQ(py(h[key]), py(value)) << c.label << ": " << key;
        const Json rows = Json::parse(c.rows);
        // The counts must match before cards are indexed by position. A mismatch ends the whole
        // test, so later cases don't run. An empty object in the list still demands that the card
        // exists.
        ASSERT_EQ(h["cards"].size(), rows.size()) << c.label;
        // Cards are expected in the order in which their names first appear in the shots. A name
        // comes from card, or from subject when card is absent; an empty card name is kept as it
        // is, and the number 7 becomes text.
        for (std::size_t i = 0; i < rows.size(); ++i)
            for (const auto& [key, value] : rows[i].items())
                EXPECT_EQ(py(h["cards"][i][key]), py(value)) << c.label << ": card " << i << " " << key;
    }
}

TEST(ShotReport, UnreadableLengthOrTierFails) {
    // Length given as numeric text is accepted, as 2.5 is in the table above, but a word must fail
    // rather than count as 0 s and skew the shares.
    EXPECT_THROW(mg::shot_report(Json::parse(R"j([{"card": "a", "length": "long", "fit": 1}])j")),
                 std::invalid_argument);
    EXPECT_THROW(mg::shot_report(Json::parse(R"j([{"card": "a", "length": 1, "fit": "abc"}])j")),
                 std::invalid_argument);
    // The tier key takes precedence over fit, so an unreadable tier fails even beside a valid fit
    // of 1.
    EXPECT_THROW(mg::shot_report(Json::parse(R"j([{"card": "a", "length": 1, "fit": 1, "tier": [1]}])j")),
                 std::invalid_argument);
    // A null tier also hides the fit of 1, but it means unmeasured and doesn't fail: the single
    // second counts wholly as unmeasured.
    const Json h = mg::shot_report(Json::parse(R"j([{"card": "a", "length": 1, "fit": 1, "tier": null}])j"));
    EXPECT_EQ(h["unmeasured"], 1.0);
}
