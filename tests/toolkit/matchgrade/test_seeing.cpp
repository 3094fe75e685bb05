/*
 * Checks the route for films whose shots were picked by a vision model and have no footage-fit
 * percentage. seeing_facts gathers counts and seconds from the files under clips and from the
 * shots, or answers nullopt when the picks do not qualify. Those facts then feed the first line
 * and the full report, and the first line must remain readable by parse_first_line. Facts for the
 * text tests are given by hand, so a failure there lies in the wording or the rounding and not in
 * the reading of files.
 */
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "toolkit/matchgrade/matchgrade.h"

using matchgrade::Json;
using matchgrade::SeeingFacts;
namespace mg = matchgrade;
namespace stdfs = std::filesystem;

namespace {

// One sentence has a clip and one has an empty list. The counts expected below do not come from
// here but from the progress file.
const char* const PICKS = R"({"sentences": {"s1": ["c01/01.mp4"], "s2": []}})";

// Field 7 holds the kind and the others are empty. With fields set to 7 the indexes end at 6, so
// the kind is missing altogether.
Json row(const char* kind, std::size_t fields = 14) {
    Json r = Json::array();
    for (std::size_t i = 0; i < fields; ++i) r.push_back(i == 7 ? Json(kind) : Json(""));
    return r;
}

Json shot(const char* clip, double length, const char* card = "c01") {
    return Json::object({{"start", 0.0},
                         {"length", length},
                         {"clip", clip},
                         {"card", card},
                         {"belongs", "yes"},
                         {"said", "words"}});
}

}  // namespace

TEST(Seeing, FactsOfTheEpisodesFiles) {
    // Just the first clip counts as a still photo. "Photo" differs in case, the third row is too
    // short to have a kind, the fourth has an empty one, and c09/01.mp4 has no row.
    const Json registry = Json::object({{"files", Json::object({{"c01/01.mp4", row("photo")},
                                                                {"c01/02.mp4", row("Photo")},
                                                                {"c01/03.mp4", row("photo", 7)},
                                                                {"c01/04.mp4", row("")}})}});
    // The lengths add up to 200 s, of which the one photo gives 25. The clips that are not photos
    // still count in the total, hence 25.0 and 200.0 in the cases.
    const Json film = Json::array({shot("c01/01.mp4", 25), shot("c01/02.mp4", 50), shot("c01/03.mp4", 50),
                                   shot("c01/04.mp4", 50), shot("c09/01.mp4", 25)});
    struct Case {
        const char* label;
        const char* picks;     // nullptr: no file
        const char* progress;  // nullptr: no file
        Json shots;
        // The facts are in the order sentences shot, sentences, still seconds, total seconds.
        // Picks that are missing, empty, a list or led by a byte-order mark give nullopt, while a
        // bad progress file just gives zero counts. One unreadable count clears both: 412 with
        // "abc" becomes 0 and 0. Otherwise 411.9 is cut to 411, " 530 " is read as 530, true
        // counts as 1 and an absent count as 0.
        std::optional<SeeingFacts> want;
    } cases[] = {
        {"no picks", nullptr, R"({"sentences": 3, "sentences_shot": 2})", film, std::nullopt},
        {"no picked sentences", R"({"sentences": {}})", nullptr, film, std::nullopt},
        {"picks a list", R"([{"sentences": {"s1": []}}])", nullptr, film, std::nullopt},
        {"picks with a byte-order mark", "\xEF\xBB\xBF{\"sentences\": {\"s1\": []}}", nullptr, film,
         std::nullopt},
        {"no progress", PICKS, nullptr, film, SeeingFacts{0, 0, 25.0, 200.0}},
        {"a count in words", PICKS, R"({"sentences_shot": 412, "sentences": "abc"})", film,
         SeeingFacts{0, 0, 25.0, 200.0}},
        {"counts as a real and as text", PICKS, R"({"sentences_shot": 411.9, "sentences": " 530 "})", film,
         SeeingFacts{411, 530, 25.0, 200.0}},
        {"counts absent or true", PICKS, R"({"sentences": true})", film, SeeingFacts{0, 1, 25.0, 200.0}},
        {"progress with a byte-order mark", PICKS, "\xEF\xBB\xBF{\"sentences_shot\": 1, \"sentences\": 2}",
         film, SeeingFacts{0, 0, 25.0, 200.0}},
        {"no shots", PICKS, R"({"sentences_shot": 1, "sentences": 2})", Json::array(),
         SeeingFacts{1, 2, 0.0, 0.0}},
    };
    for (const auto& c : cases) {
        // A new folder for each case, so a picks or progress file of one case cannot be seen by
        // the next.
        kv_test::TempDir dir("kv-mg-seeing");
        const stdfs::path clips = dir.path / "clips";
        kv_test::spit(clips / "_used_sources.json", registry.dump());
        if (c.picks) kv_test::spit(clips / "_picks.json", c.picks);
        if (c.progress) kv_test::spit(clips / "_progress.json", c.progress);
        EXPECT_EQ(mg::seeing_facts(dir.path, c.shots), c.want) << c.label;
    }
}

TEST(Seeing, FirstLineAndReport) {
    const Json h = Json::object({{"shots", 640}, {"needs_review", 3}});
    // 186 of 6204.4 s is 2.998%, printed as 3%, and the total is shown rounded with a comma
    // between thousands.
    EXPECT_EQ(mg::seeing_first_line(h, SeeingFacts{412, 530, 186.0, 6204.4}),
              "Shots: 640   Needs review: 3   footage fit: not measured   (sentences with their own pick 412 "
              "of 530; "
              "still photos 3% of 6,204 s; the vision model picked every shot beside its sentence)");
    struct Share {
        double still, seconds;
        const char* figure;
    } shares[] = {{25, 200, "still photos 12% of 200 s"},
                  {27, 200, "still photos 14% of 200 s"},
                  {0, 0, "still photos 0% of 0 s"},
                  {0.5, 1234567.5, "still photos 0% of 1,234,568 s"}};
    for (const auto& s : shares)
        EXPECT_NE(mg::seeing_first_line(Json::object(), SeeingFacts{0, 0, s.still, s.seconds}).find(s.figure),
                  std::string::npos)
            << s.figure;
    // A round trip: the line that is written has to be understood by the parser, and a change to
    // the wording must be made on both sides.
    const auto parsed = mg::parse_first_line(mg::seeing_first_line(h, SeeingFacts{1, 2, 0, 10}));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->shots, 640);
    EXPECT_EQ(parsed->review, 3);  // the header's count, as the measured route's line gives it
    EXPECT_FALSE(parsed->measured);

    const std::string said(200, 's');
    Json shots = Json::array({shot("c01/01.mp4", 6.2, "c01_heron"), shot("c02/01.mp4", 3.0, "c02_marsh"),
                              shot("c01/02.mp4", 4.0, "c01_heron")});
    // Longer than the report shows: the quoted words are cut to 110 characters.
    shots[1]["said"] = said;
    shots[1]["start"] = 6.2;
    shots[1]["belongs"] = "";
    // Erasing and setting the card again moves the key to the end of the object. The report must
    // find it by name, and this shot must still join the first one under c01_heron: 6.2 + 4.0 =
    // 10.2 s.
    shots[2].erase("card");
    shots[2]["card"] = "c01_heron";
    // Eight shots with nothing but a length. Their missing values become start 0, an empty clip,
    // "-" for belongs and the card "-", whose total is 8.0 s.
    for (int i = 3; i < 11; ++i) shots.push_back(Json::object({{"length", 1.0}}));
    const std::string text =
        mg::_seeing_report_text(Json::object({{"shots", 11}}), shots, SeeingFacts{2, 3, 3.5, 21.2});
    // Cards appear in the order of their first shot, not by seconds: "-" with 8.0 s comes after
    // c02_marsh with 3.0 s. The 3.5 s of photos print as 4 s, and 3.5 of 21.2 s as 17%. Review
    // reads 0 because the header does not give that count.
    EXPECT_EQ(
        text,
        "Shots: 11   Needs review: 0   footage fit: not measured   (sentences with their own pick 2 of 3; "
        "still "
        "photos 17% of 21 s; the vision model picked every shot beside its sentence)\n"
        "(What was counted: 2 of 3 sentences have a clip the vision model picked by looking at it beside "
        "that "
        "sentence; the rest show the clip picked for the nearest sentence. Still photos are 4 s of the 21 s "
        "on "
        "screen (17%). No footage-fit percentage is given: a picked shot can still be wrong, and only "
        "watching "
        "the film says how many are - EVERY SHOT below names what plays under every line.)\n"
        "\n"
        "BY CARD (seconds on screen, shots)\n"
        "c01_heron                       10.2 s    2 shot(s)\n"
        "c02_marsh                        3.0 s    1 shot(s)\n"
        "-                                8.0 s    8 shot(s)\n"
        "\n"
        "EVERY SHOT\n"
        "0000  00:00:00.00    6.2 s  c01/01.mp4                         belongs: yes     said: \"words\"\n"
        "0001  00:00:06.20    3.0 s  c02/01.mp4                         belongs: -       said: \"" +
            said.substr(0, 110) +
            "\"\n"
            "0002  00:00:00.00    4.0 s  c01/02.mp4                         belongs: yes     said: "
            "\"words\"\n"
            "0003  00:00:00.00    1.0 s                                     belongs: -       said: \"\"\n"
            "0004  00:00:00.00    1.0 s                                     belongs: -       said: \"\"\n"
            "0005  00:00:00.00    1.0 s                                     belongs: -       said: \"\"\n"
            "0006  00:00:00.00    1.0 s                                     belongs: -       said: \"\"\n"
            "0007  00:00:00.00    1.0 s                                     belongs: -       said: \"\"\n"
            "0008  00:00:00.00    1.0 s                                     belongs: -       said: \"\"\n"
            "0009  00:00:00.00    1.0 s                                     belongs: -       said: \"\"\n"
            "0010  00:00:00.00    1.0 s                                     belongs: -       said: \"\"\n");
    // Without shots both headings stay, with no rows under them. The text is cut at "BY CARD"
    // because the lines above it are covered by the comparison before.
    EXPECT_EQ(
        mg::_seeing_report_text(Json::object(), Json::array(), SeeingFacts{})
            .substr(mg::_seeing_report_text(Json::object(), Json::array(), SeeingFacts{}).find("BY CARD")),
        "BY CARD (seconds on screen, shots)\n\nEVERY SHOT\n");
}
