// The runtime in words and the upload kit's fitting: numbers, caps, spreads, tags, the model's kit and the
// profile's declared fields.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "kvbase/autoplan.h"

namespace ap = kvbase::autoplan;
using Json = nlohmann::ordered_json;
using L = std::vector<std::string>;

// Numbers below 1000 are spelled out, with a hyphen between tens and units and an "and" after the
// hundreds; from 1000 on the plain digits come back, so 999 and 1000 mark the two sides of the
// switch.
TEST(AutoplanKit, NumbersAndRuntimes) {
    const std::vector<std::pair<long long, std::string>> numbers = {{0, "zero"},
                                                                    {19, "nineteen"},
                                                                    {20, "twenty"},
                                                                    {21, "twenty-one"},
                                                                    {40, "forty"},
                                                                    {42, "forty-two"},
                                                                    {90, "ninety"},
                                                                    {100, "one hundred"},
                                                                    {105, "one hundred and five"},
                                                                    {110, "one hundred and ten"},
                                                                    {342, "three hundred and forty-two"},
                                                                    {999, "nine hundred and ninety-nine"},
                                                                    {1000, "1000"},
                                                                    {2500, "2500"}};
    for (const auto& [n, want] : numbers) EXPECT_EQ(ap::number_word(n), want) << n;
    // Words divided by 171 a minute, with the fraction dropped and never rounded up: 10259 / 171
    // is 59.99 and stays at fifty-nine minutes, while 10260 is exactly one hour. Less than a
    // minute, even no words at all, is told as one minute, and a whole hour names no minutes.
    const std::vector<std::pair<long long, std::string>> runtimes = {
        {5000, "about twenty-nine minutes"},
        {10260, "about one hour"},
        {20000, "about one hour fifty-six minutes"},
        {23000, "about two hours fourteen minutes"},
        {100, "about one minute"},
        {0, "about one minute"},
        {10259, "about fifty-nine minutes"},
        {61 * 171, "about one hour one minute"}};
    for (const auto& [w, want] : runtimes) EXPECT_EQ(ap::runtime_words(w, 171.0), want) << w;
    // A rate of zero must not be divided by; it gives the same words for 5000 as the rate of 171
    // does.
    EXPECT_EQ(ap::runtime_words(5000, 0.0), "about twenty-nine minutes");
    // Measured seconds lose the "about" but are cut down the same way: 6539.9 seconds are 108.99
    // minutes, so 108, which is one hour forty-eight. Zero seconds still read as one minute.
    const std::vector<std::pair<double, std::string>> measured = {{0, "one minute"},
                                                                  {3599, "fifty-nine minutes"},
                                                                  {3600, "one hour"},
                                                                  {3660, "one hour one minute"},
                                                                  {6480, "one hour forty-eight minutes"},
                                                                  {6539.9, "one hour forty-eight minutes"},
                                                                  {7200, "two hours"}};
    for (const auto& [seconds, want] : measured) EXPECT_EQ(ap::runtime_in_words(seconds), want) << seconds;
}

// Three small helpers are checked on their own here because the kit's longer texts depend on their
// edge cases: what happens at the exact cap, with too few words, and with repeated or empty tags.
TEST(AutoplanKit, CapsSpreadsAndTags) {
    struct Cap {
        std::string text;
        long cap;
        std::string tail, want;
    };
    // A cut goes back to a blank and gives up the word it lands on, even one that ends right at
    // the cap: 16 characters of the third text are "Rest by the reef", and "Rest by the" is kept.
    // A single long word has no blank, so it is cut hard. With a tail, its length and the ", "
    // come off the cap first: 30 - 13 leaves 17 characters, "Watch the whole n", cut to "Watch the
    // whole". A cap of -1 means no cap, and a tail already there is not added twice.
    const std::vector<Cap> caps = {
        {"A  slow   night", 40, "", "A slow night"},
        {"Rest by the reef, a calm night", 20, "", "Rest by the reef, a"},
        {"Rest by the reef tonight", 16, "", "Rest by the"},
        {"Supercalifragilistic", 8, "", "Supercal"},
        {"Watch the whole night", 30, "Sleep well.", "Watch the whole, Sleep well."},
        {"Watch the whole night", -1, "Sleep well.", "Watch the whole night, Sleep well."},
        // An ending that cannot fit is dropped whole, never cut; one that just fits stands alone.
        {"Watch the whole night", 10, "Sleep well.", "Watch the"},
        {"Watch the whole night", 11, "Sleep well.", "Sleep well."},
        {"", 30, "Sleep well.", "Sleep well."},
        {"Rest now, Sleep well.", 40, "Sleep well.", "Rest now, Sleep well."},
    };
    for (const Cap& c : caps) EXPECT_EQ(ap::_cap(c.text, c.cap, c.tail), c.want) << c.text << " / " << c.cap;

    // The words go out in order, the larger shares first, and no part stays empty. Eleven words in
    // five parts take three each until the words left just cover the parts left: 3, 3, 3, 1, 1.
    // Two words asked for five parts give two parts, and an empty text gives one empty part.
    const std::vector<std::tuple<std::string, long, L>> spreads = {
        {"a b c d e f", 3, {"a b", "c d", "e f"}},
        {"a b c d e f g h i j k", 5, {"a b c", "d e f", "g h i", "j", "k"}},
        {"a b c d e f g", 5, {"a b", "c d", "e", "f", "g"}},
        {"a b", 5, {"a", "b"}},
        {"", 3, {""}},
    };
    for (const auto& [text, parts, want] : spreads) EXPECT_EQ(ap::_spread(text, parts), want) << text;

    // Repeats are found without regard to case and the first spelling wins; inner and outer blanks
    // are tidied, and a null or empty tag leaves no stray comma behind.
    EXPECT_EQ(ap::_tags(Json::array({"Sleep Aid", "sleep aid", " slow  tv ", nullptr, "", "Coral Reef"})),
              "Sleep Aid, slow tv, Coral Reef");
    // The cap counts the ", " between tags and drops a tag whole: 300 + 2 + 150 is 452, and the
    // third would bring it to 514, over 500.
    const std::string a(300, 'a'), b(150, 'b'), c(60, 'c');
    EXPECT_EQ(ap::_tags(Json::array({a, b, c}), 500), a + ", " + b);
}

// What the model wrote replaces the matching template text, while anything it left out, such as
// epLabel, keeps the template's value. The proposal carries six alternates and three body
// paragraphs so that the trimming and the kept last paragraph both show.
TEST(AutoplanKit, TheModelsKitIsWrittenOverTheTemplate) {
    const Json proposed = {{"epLabel", "Episode 1 - Reef"},
                           {"titleRecommended", "t"},
                           {"titleAlts", {"a1", "a2", "a3", "a4", "a5", "a6"}},
                           {"hook", "h"},
                           {"body", {"p1", "p2", "Made to help you rest: quiet."}},
                           {"thumbPalette", "deep blue and warm amber"}};
    const Json reading = {
        {"phrases", {{"1", {"turtle"}}, {"2", {"sea fan"}}, {"3", {"reef shark"}}, {"4", {"lagoon"}}}}};
    // An empty answer from the model changes nothing, and a reading passed beside it must not
    // trigger a change either.
    EXPECT_EQ(ap::apply_ai_kit(proposed, Json::object(), "reef"), proposed);
    EXPECT_EQ(ap::apply_ai_kit(proposed, Json::object(), "reef", &reading), proposed);
    Json ai = {{"titles", {"Model title"}},
               {"journey", "j"},
               {"hook", "Drift down the reef tonight."},
               {"descent", "The last light goes."},
               {"tags", {"turtle", "sea fans", "calm sleep story", "reef edge", "lagoon"}},
               {"thumb_colours", "  Deep blue and gold "}};
    Json out = ap::apply_ai_kit(proposed, ai, "reef", &reading);
    // The tags are built in a fixed order: two standing tags, the topic, the model's own tags as
    // written, then the standing rest. The whole string is compared, so a changed order fails as
    // well as a missing tag.
    EXPECT_EQ(out["tags"],
              "sleep documentary, narrated sleep video, reef, turtle, sea fans, calm sleep story, "
              "reef edge, lagoon, fall asleep fast, bedtime documentary, calm narration for sleep, "
              "relaxing documentary, documentary to fall asleep to, insomnia relief, sleep aid, "
              "slow tv, no music");
    EXPECT_EQ(out["hook"], "Drift down the reef tonight.");
    EXPECT_EQ(out["descentLine"], "The last light goes.");
    // The names come from the reading's phrases in chapter order, not from the model's tags, which
    // is why it says "sea fan" here and "sea fans" above; the fourth chapter's "lagoon" is not in
    // the line.
    EXPECT_EQ(out["creatures"], "real footage of turtle, sea fan, reef shark");
    EXPECT_EQ(out["titleRecommended"], "Model title");
    // The model's single title went to titleRecommended and left none over, so the alternates stay
    // the template's, cut from six to four.
    EXPECT_EQ(out["titleAlts"], Json({"a1", "a2", "a3", "a4"}));
    // The journey takes the place of the opening paragraphs, but the closing "Made to help you
    // rest" paragraph survives from the template.
    EXPECT_EQ(out["body"], Json({"j", "Made to help you rest: quiet."}));
    // Two standing hashtags are followed by model tags with their blanks removed. "calm sleep
    // story" is passed over, so "reef edge" takes the last of the five places.
    EXPECT_EQ(out["hashtags"], "#deepsleep #sleepdocumentary #turtle #seafans #reefedge");
    // The colours are trimmed and start in lower case, as the template's palette does.
    EXPECT_EQ(out["thumbPalette"], "deep blue and gold");
    EXPECT_EQ(out["epLabel"], "Episode 1 - Reef");
    // With six titles the first is the recommended one, so the alternates start at m2 and stop
    // after four; m6 is dropped.
    ai["titles"] = {"m1", "m2", "m3", "m4", "m5", "m6"};
    EXPECT_EQ(ap::apply_ai_kit(proposed, ai, "reef")["titleAlts"], Json({"m2", "m3", "m4", "m5"}));
}

TEST(AutoplanKit, TheProfilesFieldsAreFitted) {
    // The last letter of the hook is written \x65 because a plain "e" after \xa9 would be read as
    // one more hex digit of that escape.
    const Json proposed = {{"hook", "Caf\xc3\xa9 \xe2\x80\x93 cr\xc3\xa8me br\xc3\xbbl\xc3\xa9\x65"},
                           {"note", "Caf\xc3\xa9 \xe2\x80\x93 cr\xc3\xa8me"},
                           {"titleAlts", {"one", "two"}},
                           {"count", 7}};
    // Each declaration drives one path: a missing required string, a missing optional one, a list
    // that is too short, a count of zero, a value of the wrong type, and a list with a set ending.
    // A field is required unless it says otherwise, and "note" is left undeclared on purpose.
    const Json fields = {{"descentLine", {{"type", "string"}}},
                         {"optional", {{"type", "string"}, {"required", false}}},
                         {"titleAlts", {{"type", "string[]"}, {"count", 5}}},
                         {"hook", {{"type", "string"}, {"max_chars", 100}}},
                         {"zero", {{"type", "string[]"}, {"count", 0}}},
                         {"count", {{"type", "string"}}},
                         {"ends", {{"type", "string[]"}, {"must_end_with", "Sleep well."}}}};
    const Json kit = ap::fit_kit(proposed, fields, "coral reef", {"Turtles", "Sea fans"});
    EXPECT_EQ(kit["note"], "Cafe  creme");  // undeclared: folded, blanks kept
    // A declared string is folded too, but its blanks are then closed up; the dash that vanished
    // leaves two blanks in "note" and one here.
    EXPECT_EQ(kit["hook"], "Cafe creme brulee");
    // A required string the kit lacks is filled with the topic, its first letter raised, and the
    // field's own name.
    EXPECT_EQ(kit["descentLine"], "Coral reef - descentLine");
    EXPECT_FALSE(kit.contains("optional"));
    // The two given titles stay in front and three fillers make up the count of five: one for each
    // of the two names passed in, then a numbered part of the topic once the names run out.
    EXPECT_EQ(kit["titleAlts"],
              Json({"one", "two", "Coral reef | Turtles", "Coral reef | Sea fans", "coral reef, part one"}));
    EXPECT_EQ(kit["zero"], Json({"Coral reef | Turtles"}));  // a count of 0 is no count
    EXPECT_EQ(kit["count"], "7");                            // a number taken as text
    // With no count given, a missing list gets one filler, and the ending is joined to it.
    EXPECT_EQ(kit["ends"], Json({"Coral reef | Turtles, Sleep well."}));
}

// A capped list must be shortened title by title. Joining the titles and spreading the words again
// would fit the cap as well, but would move words from one title into another.
TEST(AutoplanKit, EachTitleOfACappedListStaysItsOwn) {
    const L titles = {"Quiet Hours in First Light | Narrated Sleep Documentary",
                      "Night Beside the Pond | Narrated Sleep Documentary", "At First Light | Calm Voice",
                      "The Harbour"};
    // The declared count equals the four titles given, so no filler can enter the list and each
    // difference comes from the cap or the ending.
    const auto fit = [&](long cap, const std::string& ending) {
        Json decl = {{"type", "string[]"}, {"count", 4}, {"max_chars", cap}};
        if (!ending.empty()) decl["must_end_with"] = ending;
        return ap::fit_kit({{"titleAlts", titles}}, {{"titleAlts", decl}}, "pond", {})["titleAlts"]
            .get<L>();
    };
    // Within the cap: the titles as they came, none taking another's words.
    EXPECT_EQ(fit(380, ""), titles);
    // Over the cap: the short ones whole, the long ones cut on their own, the whole within the cap.
    const L cut = fit(100, "");
    // The checks below index all four titles, so a wrong size has to stop the test here.
    ASSERT_EQ(cut.size(), 4u);
    EXPECT_EQ(cut[2], titles[2]);
    EXPECT_EQ(cut[3], titles[3]);
    // The titles are 55, 50, 27 and 11 characters long. Of the 100, three go to the joins and 38
    // to the short titles, leaving 59 for the long two. The second takes 21, its dangling bar
    // dropped, so the first can use 37 of the remaining 38.
    EXPECT_EQ(cut[0], "Quiet Hours in First Light | Narrated");
    EXPECT_EQ(cut[1], "Night Beside the Pond");
    // One character is counted for each of the three joins between four titles, which gives 3 + 37
    // + 21 + 27 + 11 = 99.
    std::size_t joined = 3;
    for (const std::string& t : cut) joined += t.size();
    EXPECT_LE(joined, 100u);
    // An ending goes whole on the last title only.
    const L ended = fit(380, "Sleep well.");
    EXPECT_EQ(L(ended.begin(), ended.begin() + 3), L(titles.begin(), titles.begin() + 3));
    EXPECT_EQ(ended[3], "The Harbour, Sleep well.");
}
