// The word rules by which the montager compares texts, and the plan's word sets and title hour.

#include "toolkit/montager/episode.h"

namespace montager_test {
namespace {

using montager::Words;
using Strings = std::vector<std::string>;

TEST(WordRules, WordsSingularsAndTheWordTest) {
    // Words are runs of ASCII letters, lower-cased, with an apostrophe kept inside or at the end
    // but not in front. Anything else ends a word: 2nd leaves nd, and the curly apostrophe splits
    // off a single s, which is dropped as single letters are.
    EXPECT_EQ(montager::_norm_words("It's the Fish-Eagle's 2nd nest, a café - o'clock, 'tis, lions' x-ray it\u2019s"),
              (Strings{"it's", "the", "fish", "eagle's", "nd", "nest", "caf", "o'clock", "tis", "lions'", "ray",
                       "it"}));
    EXPECT_EQ(montager::_norm_words("a b c i"), Strings{});
    EXPECT_EQ(montager::_norm_words("O' ''x'' \u0130STANBUL"), (Strings{"o'", "x''", "stanbul"}));

    // The stem is for comparing and need not be a word: octopus gives octopu. Words of four
    // letters keep their s, so ties stays while flies becomes fly, and so do words ending in ss.
    const std::pair<const char*, const char*> sing[] = {
        {"turtles", "turtle"}, {"dragonflies", "dragonfly"}, {"flies", "fly"},   {"foxes", "fox"},
        {"dishes", "dish"},    {"heroes", "hero"},           {"glasses", "glass"}, {"whales", "whale"},
        {"wings", "wing"},     {"horses", "hors"},           {"horse", "horse"}, {"shoes", "sho"},
        {"species", "specy"},  {"octopus", "octopu"},        {"glass", "glass"}, {"grass", "grass"},
        {"moss", "moss"},      {"cats", "cats"},             {"bees", "bees"},   {"ties", "ties"},
        {"lies", "lies"},      {"lion's", "lion'"},          {"lions'", "lions'"},
    };
    for (const auto& [w, s] : sing) EXPECT_EQ(montager::_sing(w), s) << w;

    for (const char* w : {"owl", "sea", "kit", "also", "it's", "crocodile"}) EXPECT_TRUE(montager::_word_ok(w)) << w;
    // Length alone does not decide: now, its and day have three letters, as owl and sea do, and
    // are still refused.
    for (const char* w : {"now", "its", "day", "an", "a", ""}) EXPECT_FALSE(montager::_word_ok(w)) << w;
}

TEST(WordRules, TheFoldCompoundsAndFamilies) {
    // In these rows -our turns into -or after three letters or more (col, dev, harb) and stays
    // after one or two (h, y, fl). The rule goes by letters, so devour changes too.
    const std::pair<const char*, const char*> fold[] = {
        {"harbour", "harbor"}, {"colour", "color"}, {"colours", "colors"}, {"devour", "devor"},
        {"hour", "hour"},      {"flour", "flour"},  {"hours", "hours"},    {"yours", "yours"},
    };
    for (const auto& [w, f] : fold) EXPECT_EQ(montager::_us(w), f) << w;

    // The longer word comes first. It must go on after the second word with more than an ending:
    // firelight holds fire, but lighting, darkness and fishery merely bend light, dark and fish.
    // Seahorse does not hold the three-letter sea.
    const std::tuple<const char*, const char*, bool> inside[] = {
        {"firelight", "fire", true},  {"firefly", "fire", true},    {"fireless", "fire", true},
        {"waterfall", "water", true}, {"fisherman", "fish", true},  {"lighting", "light", false},
        {"darkness", "dark", false},  {"fishery", "fish", false},   {"lightings", "light", false},
        {"fires", "fire", false},     {"darkly", "dark", false},    {"seahorse", "sea", false},
        {"firelight", "lamp", false},
    };
    for (const auto& [a, b, want] : inside) EXPECT_EQ(montager::_inside(a, b), want) << a << " " << b;

    EXPECT_EQ(montager::_kin_words({"fire"}).size(), 10u);
    EXPECT_EQ(montager::_kin_words({"lantern", "candle"}),
              (Words{"candle", "candlelight", "candlestick", "lamp", "lamplight", "lantern"}));
    EXPECT_EQ(montager::_kin_words({"sea"}), Words{"sea"});

    // Three routes lead to a match: a compound in either direction (firelight and fire, fire and
    // firefly), a shared family (bonfire and flame) and the spelling fold (harbour and harbor). An
    // empty frame matches nothing.
    const std::tuple<Words, Words, bool> names[] = {
        {{"firelight"}, {"fire"}, true},   {{"bonfire"}, {"flame"}, true},   {{"harbour"}, {"harbor"}, true},
        {{"firefly"}, {"fire"}, true},     {{"lighting"}, {"light"}, false}, {{"sea"}, {"seahorse"}, false},
        {{"lamplight"}, {"candle"}, false}, {{}, {"fire"}, false},           {{"fire"}, {"firefly"}, true},
    };
    for (const auto& [frame, heard, want] : names)
        EXPECT_EQ(montager::_names_any(frame, heard), want) << *frame.begin() << " " << *heard.begin();
}

class PlanWords : public Episode {
  protected:
    // Writes the file and no more. The rules are read once, so a test that changes them has to
    // call _reset() before the new file counts.
    void rules(const std::string& json) { write("plan/footage_rules.json", json); }
    void reading(const std::string& json) { write("plan/reading.json", json); }
};

TEST_F(PlanWords, TwoWordCreatureNamesWithThePlansCreatureWords) {
    rules(R"({"creature_words": ["African", "fish", "eagle"]})");
    start();
    // Two different creature words side by side count as a name, and its first word is kept:
    // African fish eagle holds two such pairs, giving african and fish. In "fish, a eagle" the
    // single letter is dropped, so the pair still stands.
    const std::pair<const char*, Words> heads[] = {
        {"the fish eagle folds its wings", {"fish"}},
        {"the African fish eagle", {"african", "fish"}},
        {"fish fish", {}},
        {"fish, a eagle", {"fish"}},
    };
    for (const auto& [text, want] : heads) EXPECT_EQ(montager::_name_heads(std::string(text)), want) << text;
    EXPECT_EQ(montager::_name_heads(std::nullopt), Words{});

    montager::_reset();
    fs::remove(ep / "plan/footage_rules.json");
    rules(R"({"creature_words": ["fish", "eagle"]})");
    start();
    const std::string said = "the fish eagle folds its wings";
    // The count is of different pairs said whose two words are both in the frame. A pair said
    // twice counts once, the pair turned round is another one, and a frame with fish but no eagle
    // gives 0.
    const std::tuple<std::string, Words, int> held[] = {
        {said, {"african", "fish", "eagle"}, 1},
        {said, {"group", "fish"}, 0},
        {said, {"eagle", "fish"}, 1},
        {"the fish eagle and the fish eagle", {"fish", "eagle"}, 1},
        {"the fish eagle folds its wings; the eagle fish", {"fish", "eagle"}, 2},
    };
    for (const auto& [text, frame, n] : held) EXPECT_EQ(montager::_names_heads(text, frame), n) << text;
}

TEST_F(PlanWords, WithoutAPlanFolderEverythingIsEmpty) {
    start();
    const auto& r = montager::_plan_rules();
    EXPECT_TRUE(r.creature_words.empty() && r.scenery_must.empty() && r.ridden.empty());
    EXPECT_TRUE(montager::_creature_words().empty());
    EXPECT_EQ(montager::_name_heads(std::string("the fish eagle")), Words{});
    EXPECT_EQ(montager::_names_heads(std::string("the fish eagle"), {"fish", "eagle"}), 0);
    EXPECT_EQ(montager::_title_hour(), "");
}

TEST_F(PlanWords, TheFootageRulesAsWordSets) {
    struct Row {
        std::string file;
        Words creatures, scenery, ridden;
    };
    // Entries are split into words; creatures and scenery also get the singular (turtles, turtle),
    // ridden does not (cars). A string in place of a list gives nothing. With scenery_must as 5
    // the turtles read before it stay and the boats after it are lost, whereas null or 0 counts as
    // empty and ferry is still read. Inside a list, null becomes the word none, an object gives
    // its keys, and 2.5 gives nothing, having no letters.
    const Row rows[] = {
        {R"({"creature_words": ["sea turtles", "Manta"], "ridden": ["cable cars"], "other": ["x y"]})",
         {"sea", "turtles", "turtle", "manta"}, {}, {"cable", "cars"}},
        {R"({"creature_words": "manta rays"})", {}, {}, {}},
        {R"([{"creature_words": ["eel"]}])", {}, {}, {}},
        {R"({"creature_words": ["turtles"], "scenery_must": 5, "ridden": ["boats"]})", {"turtles", "turtle"}, {}, {}},
        {R"({"creature_words": ["eel"], "scenery_must": true})", {"eel"}, {}, {}},
        {R"({"creature_words": {"reef sharks": 1}, "scenery_must": [null, true, 2.5, ["kelp forest"], {"dunes": 1}]})",
         {"reef", "sharks", "shark"}, {"none", "true", "kelp", "forest", "dunes", "dune"}, {}},
        {R"({"creature_words": null, "scenery_must": 0, "ridden": ["ferry"]})", {}, {}, {"ferry"}},
        {"\xEF\xBB\xBF{\"creature_words\": [\"eel\"]}", {}, {}, {}},
        {"not json", {}, {}, {}},
        {"null", {}, {}, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        montager::_reset();
        rules(r.file);
        start();
        const auto& got = montager::_plan_rules();
        EXPECT_EQ(got.creature_words, r.creatures);
        EXPECT_EQ(got.scenery_must, r.scenery);
        EXPECT_EQ(got.ridden, r.ridden);
        // Addresses are compared: the creature words are the very set inside the rules, not a
        // copy.
        EXPECT_EQ(&montager::_creature_words(), &got.creature_words);
        // Read once: a file changed later is not seen.
        rules(R"({"creature_words": ["changed"]})");
        EXPECT_EQ(montager::_plan_rules().creature_words, r.creatures);
    }
}

TEST_F(PlanWords, TheTitleHour) {
    // Nightfall and evening count as dusk, morning as dawn. Kelp or coral in place or things takes
    // the hour away, but as a whole word: coral-less does so, reefer does not. Unlike the footage
    // rules, this file may begin with a byte order mark.
    const std::pair<std::string, const char*> rows[] = {
        {R"({"title": "Dawn to Night on the Nile"})", "night"},
        {R"({"title": "The River at Nightfall"})", "dusk"},
        {R"({"title": "Morning Rivers"})", "dawn"},
        {R"({"title": "Rivers of Nights"})", "night"},
        {R"({"title": "Nighttime", "place": "a kelp forest"})", ""},
        {R"({"title": "Night Reef", "things": ["sand", "Kelp"]})", ""},
        {R"({"title": "Night Shore", "place": "coral-less shore", "things": ["reefer"]})", ""},
        {R"({"title": "Night Shore", "things": ["reefer"]})", "night"},
        {R"({"place": "river", "things": ["night"]})", ""},
        {R"({"title": "Night River", "things": 5})", ""},
        {R"({"title": "Night River", "things": "reef"})", "night"},
        {"\xEF\xBB\xBF{\"title\": \"Evening\"}", "dusk"},
        {R"(["Night"])", ""},
        {"{", ""},
        {"[]", ""},
    };
    for (const auto& [file, hour] : rows) {
        SCOPED_TRACE(file);
        montager::_reset();
        reading(file);
        start();
        EXPECT_EQ(montager::_title_hour(), hour);
        reading(R"({"title": "Dusk"})");
        // The answer is kept after the first call, the empty one too: after the unreadable file
        // "{" the title Dusk still gives no hour.
        EXPECT_EQ(montager::_title_hour(), hour);
    }
}

}  // namespace
}  // namespace montager_test
