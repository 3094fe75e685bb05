// The script world readers: the deep earth and the deep sea, the under-world names, moods and apart signs,
// the cosmos, the title's hour and era, stock categories, the human world, words said as things, the place
// anchor and the emblems; then whole scripts through them in the montage builder's order.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "common/text.h"
#include "kvbase/visual_words.h"
#include "planner/planner_script.h"

namespace vw = kvbase::visual_words;

namespace {

using L = std::vector<std::string>;

// The word said n times, blank-separated, with a blank after it.
std::string times(const std::string& w, int n) {
    // The trailing blank lets pieces be added together without two words running into one:
    // times("core", 2) + times("mantle", 2) + "magma" reads as five separate words. A count of 0
    // gives an empty text.
    std::string out;
    for (int i = 0; i < n; ++i) out += w + " ";
    return out;
}

// The two overloads put a reader's set and a hand-written list in the same order, so an expected
// list can be written in whatever order reads best.
L sorted(const vw::WordSet& s) {
    return s.sorted();
}

// The list is taken by value because the sort reorders it in place; the caller's own list keeps
// its order.
L sorted(L v) {
    std::sort(v.begin(), v.end());
    return v;
}

// The pairs keep the order in which the counts are walked and are not sorted. An expectation built
// on this therefore checks order as well as numbers: "temples and a temple" must give temples
// before temple.
std::vector<std::pair<std::string, long>> entries(const vw::Counts& c) {
    return {c.begin(), c.end()};
}

using E = std::vector<std::pair<std::string, long>>;

// The chunk bodies of a narration file: the text after each "CHUNK n" line, up to the next.
L chunk_bodies(const std::string& file) {
    // KV_SOURCE_DIR comes from the build, so the path does not depend on the directory the tests
    // run in.
    std::ifstream in(std::string(KV_SOURCE_DIR) + "/" + file);
    // A fatal ASSERT cannot be used here, because it returns without a value and this function
    // returns a list. An unreadable file is reported, then the loop finds no lines and the result
    // is empty, so a caller has to check the size for itself.
    EXPECT_TRUE(in) << file;
    L bodies;
    std::string line;
    // Text before the first heading is dropped while this is false. It also keeps bodies.back()
    // from being called on a list that has no body yet.
    bool in_chunk = false;
    while (std::getline(in, line)) {
        // rfind with position 0 can match only at the start of the line, so this is a prefix test.
        // The heading opens an empty body and is not itself kept; a heading with no text under it
        // leaves an empty body in the list.
        if (line.rfind("CHUNK ", 0) == 0) {
            bodies.emplace_back();
            in_chunk = true;
        } else if (in_chunk && !kv::text::strip(line).empty()) {
            // Lines are joined by one blank, and the first gets none before it. Only the test for
            // a blank line strips; the line is added as it was read.
            bodies.back() += (bodies.back().empty() ? "" : " ") + line;
        }
    }
    return bodies;
}

}  // namespace

// An empty word (a view of nothing at all, as a reader passes one on) is looked up like any other.
TEST(WorldReaders, AnEmptyWordIsNoMember) {
    const vw::WordSet set(L{"owl", "heron"});
    // The default view has a null data pointer, while the view of "" points at a terminator; both
    // have length 0. Lookup and hash must depend on the length and the characters only, or the two
    // would answer differently.
    for (const std::string_view empty : {std::string_view(), std::string_view("")}) {
        EXPECT_FALSE(set.contains(empty));
        EXPECT_EQ(vw::word_hash(empty), vw::word_hash(std::string_view("")));
    }
    // A real member is asked for as well, so the refusals above cannot come from a set that holds
    // nothing.
    EXPECT_TRUE(set.contains("owl"));
}

TEST(WorldReaders, ListsAsTheirReadersAreGiven) {
    const auto& V = vw::vocabulary();
    // The keys are the names the fixture uses, and the values point at the vocabulary's own sets,
    // so the tables are compared where they stand. A list added to the fixture under a plain name
    // needs a row here, or the ASSERT on the name below stops the test.
    std::map<std::string, const vw::WordSet*> sets = {{"DEEP_SEA_STRONG", &V.DEEP_SEA_STRONG},
                                                      {"DEEP_SEA_WEAK", &V.DEEP_SEA_WEAK},
                                                      {"UNDERWATER_SIGNS", &V.UNDERWATER_SIGNS},
                                                      {"TOPIC_PHENOMENA", &V.TOPIC_PHENOMENA},
                                                      {"SPACE_MOONS", &V.SPACE_MOONS},
                                                      {"COSMOS_PLACES", &V.COSMOS_PLACES},
                                                      {"PAST_TITLE_WORDS", &V.PAST_TITLE_WORDS},
                                                      {"PAST_TITLE_AGES", &V.PAST_TITLE_AGES},
                                                      {"FARM_MARKS", &V.FARM_MARKS},
                                                      {"LIVESTOCK", &V.LIVESTOCK},
                                                      {"MEASURE_WORDS", &V.MEASURE_WORDS},
                                                      {"STATION_KINDS", &V.STATION_KINDS},
                                                      {"COMPASS_WORDS", &V.COMPASS_WORDS},
                                                      {"ORIGIN_PREPS", &V.ORIGIN_PREPS},
                                                      {"DESTINATION_CUES", &V.DESTINATION_CUES},
                                                      {"ORIGIN_CUES", &V.ORIGIN_CUES},
                                                      {"OWNER_HEADS", &V.OWNER_HEADS},
                                                      {"SACRED_HEADS", &V.SACRED_HEADS},
                                                      {"SAINT_TITLES", &V.SAINT_TITLES},
                                                      {"SKY_NAMES", &V.SKY_NAMES},
                                                      {"AT_TIMES", &V.AT_TIMES},
                                                      {"HUMAN_TRACES", &V.HUMAN_TRACES},
                                                      {"NEVER_A_PLACE", &V.NEVER_A_PLACE},
                                                      {"SPACE_WORDS", &V.SPACE_WORDS},
                                                      {"SPACE_BODIES", &V.SPACE_BODIES},
                                                      {"PLACE_ARTICLES", &V.PLACE_ARTICLES},
                                                      {"PLACE_PREPS", &V.PLACE_PREPS},
                                                      {"HUMAN_HOMONYMS", &V.HUMAN_HOMONYMS},
                                                      {"SPACE_BANS_SAID", &V.SPACE_BANS_SAID},
                                                      {"DEEP_EARTH_STRUCTURE", &V.DEEP_EARTH_STRUCTURE}};
    std::ifstream in(std::string(KV_TEST_DIR) + "/fixtures/visual_words_world_lists.txt");
    // Without this stop a missing fixture would skip the loop and show up only as a wrong count.
    ASSERT_TRUE(in);
    std::string line;
    std::size_t compared = 0;
    while (std::getline(in, line)) {
        // Blank lines and lines starting with # carry no list. What remains is read as a name,
        // then ": ", then words parted by ", ".
        if (line.empty() || line[0] == '#') continue;
        const auto colon = line.find(": ");
        const std::string name = line.substr(0, colon);
        const vw::WordSet listed(kv::text::split(line.substr(colon + 2), ", "));
        const std::string category = "PIXABAY_CATEGORY_WORDS.";
        // A name such as PIXABAY_CATEGORY_WORDS.music belongs to one category of a keyed table.
        // The part after the dot is the key, so these names are not looked up in the map of sets.
        if (name.rfind(category, 0) == 0) {
            EXPECT_EQ(V.PIXABAY_CATEGORY_WORDS.at(name.substr(category.size())), listed) << name;
        } else if (name == "LAND_NEEDS") {
            EXPECT_EQ(vw::WordSet(V.LAND_NEEDS), listed);
        } else {
            // This must be fatal: at() on a std::map throws for a missing key, and the next line
            // would end the test with an exception instead of the name.
            ASSERT_TRUE(sets.count(name)) << name;
            EXPECT_EQ(*sets.at(name), listed) << name;
        }
        ++compared;
    }
    // The 30 sets of the map, the 15 categories and LAND_NEEDS make 46. The loop checks only what
    // the fixture lists, so the count is what notices a line gone missing.
    EXPECT_EQ(compared, 46u);
    // The keys are compared as a list, so their order is fixed too, from science to computer.
    EXPECT_EQ(V.PIXABAY_CATEGORY_WORDS.keys(),
              kv::text::split("science religion buildings places travel transportation industry food music "
                              "education health business sports fashion computer"));

    // The tables with more than words in them.
    EXPECT_EQ(V.DEEP_EARTH_KINDS.size(), 14u);
    // Only the first row spells out std::pair; the rows after it take its type. The size check
    // before the loop and the 14 lookups together prove the table whole: none missing, none
    // changed and none extra.
    for (auto [word, kind] : {std::pair{"core", "molten lava"},
                              {"mantle", "molten lava"},
                              {"magma", "lava flow"},
                              {"molten", "molten lava"},
                              {"lava", "lava flow"},
                              {"geothermal", "lava flow"},
                              {"crust", "rock strata layers"},
                              {"strata", "rock strata layers"},
                              {"bedrock", "rock strata layers"},
                              {"basalt", "basalt rock columns"},
                              {"granite", "granite rock surface"},
                              {"iron", "molten iron"},
                              {"nickel", "molten metal"},
                              {"metal", "molten metal"}})
        EXPECT_EQ(V.DEEP_EARTH_KINDS.at(word), kind) << word;
    // A second picture may itself be a key, as lava flow is for molten lava, or may have no row of
    // its own, as glowing lava.
    EXPECT_EQ(V.DEEP_EARTH_SECOND.size(), 7u);
    for (auto [kind, second] : {std::pair{"molten lava", "lava flow"},
                                {"lava flow", "glowing lava"},
                                {"rock strata layers", "canyon rock layers"},
                                {"basalt rock columns", "basalt cliff"},
                                {"granite rock surface", "granite rock"},
                                {"molten iron", "molten metal"},
                                {"molten metal", "molten metal pouring"}})
        EXPECT_EQ(V.DEEP_EARTH_SECOND.at(kind), second) << kind;
    EXPECT_EQ(V.TOPIC_SYNONYMS.keys(),
              kv::text::split("northern lights,southern lights,polar lights,aurora borealis,aurora australis,"
                              "shooting stars,meteor shower,lunar eclipse,solar eclipse",
                              ","));
    L hours;
    // The hours are compared in table order: night, dusk, dawn. That agrees with what title_hour
    // gives for titles that name two hours, where "From dawn to dusk" is dusk and "Dawn after the
    // night" is night.
    for (const auto& [hour, signs] : V.TITLE_HOURS)
        hours.push_back(hour + ": " + kv::text::join(" ", signs.sorted()));
    EXPECT_EQ(hours, (L{"night: midnight moonlight moonlit night nights nighttime nocturnal",
                        "dusk: dusk evening gloaming nightfall sunset twilight",
                        "dawn: dawn daybreak morning sunrise"}));
    L moods;
    // The order of the moods is part of the check, since general_scene gives its answers in this
    // same order: fog and lake give the misty landscape before the calm water.
    for (const auto& m : V.GENERAL_MOODS) moods.push_back(m.mood + ": " + std::to_string(m.signs->size()));
    EXPECT_EQ(moods, (L{"landscape at dusk: 36", "night landscape: 36", "night sky: 5", "clouds at dusk: 2",
                        "misty landscape: 6", "calm water at dusk: 18", "horizon at sunset: 5"}));
    // This compares addresses, not words: the first mood must use the LAND_NEEDS table itself, so
    // that a change to the table reaches the mood as well.
    EXPECT_EQ(V.GENERAL_MOODS[0].signs, &V.LAND_NEEDS);
    L kin;
    // Each family holds two sets, and their sizes are printed as first/second. The second sizes
    // are those of the lists that under_free returns: 13 for the railway, 7 for the cave and 4 for
    // the mine.
    for (const auto& [family, pair] : V.UNDER_KIN)
        kin.push_back(family + ": " + std::to_string(pair.first.size()) + "/" +
                      std::to_string(pair.second.size()));
    EXPECT_EQ(kin, (L{"railway: 10/13", "cave: 7/7", "mine: 6/4", "crypt: 8/8"}));
}

TEST(WorldReaders, DeepEarth) {
    // The 512-word script: three layers, sixteen mentions.
    std::string deep = times("crust", 3) + times("mantle", 2) + times("core", 4) + times("molten", 1) +
                       times("iron", 3) + times("metal", 3) + times("quietly", 496);
    // The sum is 3 + 2 + 4 + 1 + 3 + 3 = 16 words of the deep earth and 496 others. The length is
    // checked first, so that an edit to the text cannot quietly change how thinly the mentions are
    // spread.
    ASSERT_EQ(kv::text::split(deep).size(), 512u);
    struct Case {
        std::string script;
        long min;
        bool deep;
    };
    // The rows stand on either side of two floors: two layers that each reach the given minimum,
    // and five mentions in all. Core and mantle twice each make four and fail; one magma more
    // makes five and passes. In the two possessive rows CORE, core's and the form with the curly
    // apostrophe all count as core: four with one mantle pass, three with one mantle fail.
    for (const auto& c : std::vector<Case>{
             {deep, 1, true},
             {times("core", 10) + times("lava", 5), 1, false},   // one layer only
             {times("core", 2) + times("mantle", 2), 1, false},  // four mentions
             {times("core", 2) + times("mantle", 2) + "magma", 1, true},
             {"core mantle " + times("crust", 3), 2, false},  // one layer at the floor of 2
             {"core mantle " + times("crust", 3), 0, true},   // a floor below 1 reads as 1
             {"The earth's core, the core's heat, CORE and the core\u2019s glow; the mantle.", 1, true},
             {"The earth's core, the core's heat, CORE; the mantle.", 1, false},
             {"core mantle lavas lavas lavas", 1, true},    // the plural of lava folds to it
             {times("cores mantles crusts", 5), 1, false},  // plurals the lexicon does not know count nothing
             {"", 1, false},
         })
        EXPECT_EQ(vw::deep_earth_topic(c.script, c.min), c.deep) << c.script.substr(0, 80) << " / " << c.min;
    // A list with no words at all is an ordinary no.
    EXPECT_FALSE(vw::deep_earth_topic(L{}));
    EXPECT_TRUE(vw::deep_earth_topic(L{"core", "core", "mantle", "mantle", "magma"}));  // one body of words

    // Capitals fold and lavas folds to lava, but cores is not taken for core. A word with no kind
    // gives an empty text, not an error.
    for (auto [word, kind] :
         {std::pair{"Core", "molten lava"}, {"lavas", "lava flow"}, {"cores", ""}, {"", ""}})
        EXPECT_EQ(vw::deep_earth_kind(word), kind) << word;
    // Blanks round the kind are trimmed, yet its capitals are not folded, so "Molten lava" finds
    // nothing although "molten lava" does. A caller has to pass the kind as the table spells it.
    for (auto [kind, second] : {std::pair{"molten lava", "lava flow"},
                                {"lava flow", "glowing lava"},
                                {"molten metal", "molten metal pouring"},
                                {"  molten iron ", "molten metal"},
                                {"Molten lava", ""},
                                {"glowing lava", ""},
                                {"", ""}})
        EXPECT_EQ(vw::deep_earth_second(kind), second) << kind;
}

TEST(WorldReaders, DeepSeaAndUnderwater) {
    struct Case {
        std::string script;
        long min;
        bool deep;
    };
    // In the first row three trenches count 6, and abyss and depths bring that to 8, which passes;
    // two trenches reach only 6 and fail. Fifteen weak words do not pass without a strong one. In
    // the row with a minimum of 2 only trench and vent are said twice, and two words that reach
    // the minimum are not enough; at 1 abyss and depths count as well and the same text passes.
    for (const auto& c : std::vector<Case>{
             {times("trench", 3) + "abyss depths", 1, true},   // eight mentions: each trench adds two
             {times("trench", 2) + "abyss depths", 1, false},  // six
             {times("depths floor plume", 5), 1, false},       // weak words alone
             {times("vent", 4) + times("vents", 4) + "abyss", 1, true},  // two stems: vent and vents
             {times("trench", 2) + times("vent", 2) + "depths abyss", 2,
              false},  // abyss once is no distinct word
             {times("trench", 2) + times("vent", 2) + "depths abyss", 1, true},
             {"", 1, false},
         })
        EXPECT_EQ(vw::deep_sea_topic(c.script, c.min), c.deep) << c.script << " / " << c.min;

    struct Place {
        std::string place;
        L things;
        bool under;
    };
    // A body of water is not yet a place under it: canal, harbour and lake all give no. Something
    // below the surface is needed, and it may come from the place or from the things, as kelp does
    // in either. Whole words are matched, so "seafloor" is a sign and "sea floor" is not, while
    // the possessive in "reef's" does no harm.
    for (const auto& c : std::vector<Place>{{"coral reef", {"coral", "fish", "underwater"}, true},
                                            {"a canal", {}, false},
                                            {"the harbour", {"boats"}, false},
                                            {"a lake seen from its shore", {}, false},
                                            {"a kelp forest", {}, true},
                                            {"the sea floor", {}, false},
                                            {"the seafloor", {}, true},
                                            {"the reef's edge", {}, true},
                                            {"", {"Kelp"}, true},
                                            {"", {}, false}})
        EXPECT_EQ(vw::underwater_place(c.place, c.things), c.under) << c.place;
}

TEST(WorldReaders, UnderWorldMoodsAndApartSigns) {
    // Naming one sign of a family frees the family's whole second set. The word asked about need
    // not be in the answer: train is not among the 13 names here, while cave is among its own
    // seven.
    EXPECT_EQ(
        sorted(vw::under_free({"train"})),
        sorted(kv::text::split("subway subways metro metros tube tubes underground station stations platform "
                               "platforms escalator escalators")));
    EXPECT_EQ(sorted(vw::under_free({"Train"})), sorted(vw::under_free({"train"})));
    EXPECT_EQ(sorted(vw::under_free({"cave"})),
              sorted(kv::text::split("cave cavern caverns caves grotto grottoes grottos")));
    // The worker opens the same family as the place: miner gives the names of the mine, and miner
    // itself is not one of them.
    EXPECT_EQ(sorted(vw::under_free({"miner"})), sorted(kv::text::split("mine mines shaft shafts")));
    // The crypt family shows that a sign and a freed name are different things: tomb opens the
    // family and frees cellar, but tomb itself stays out.
    auto tomb = vw::under_free({"tomb"});
    EXPECT_TRUE(tomb.contains("cellar") && tomb.contains("cellars"));
    EXPECT_FALSE(tomb.contains("tomb") || tomb.contains("tombs"));
    // Two families are joined: 13 railway names and 7 cave names make 20, with none shared.
    EXPECT_EQ(vw::under_free({"subway", "cavern"}).size(), 20u);
    EXPECT_TRUE(vw::under_free({"train station", "the cave"}).empty());  // items of two words match no sign
    EXPECT_TRUE(vw::under_free({}).empty());

    // The set lives behind a shared pointer that the returned function holds by value. It
    // therefore outlasts this call, and copies of the function share one set instead of pointing
    // at a local that has gone.
    auto said_of = [](const std::string& words) {
        auto set = std::make_shared<vw::WordSet>(kv::text::split(words));
        return [set](std::string_view w) { return set->contains(w); };
    };
    // One word may serve several moods, and moods are not exclusive: shore below gives two
    // landscapes and the calm water, while fog here gives the mist alone.
    EXPECT_EQ(vw::general_scene(said_of("fog lake")), (L{"misty landscape", "calm water at dusk"}));
    EXPECT_EQ(vw::general_scene(said_of("shore")),
              (L{"landscape at dusk", "night landscape", "calm water at dusk"}));
    EXPECT_EQ(vw::general_scene(said_of("hills stars")),
              (L{"landscape at dusk", "night landscape", "night sky"}));
    int asked = 0;
    // The callback says yes to whatever it is asked, so an empty answer can come only from the
    // false flag. The counter then shows that the flag is looked at before a single word is asked.
    EXPECT_TRUE(vw::general_scene([&](std::string_view) { return ++asked > 0; }, false).empty());
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(vw::general_scene(said_of("")).empty());

    // A repeated item gives one entry. The size is asserted before at() is used, so a wrong result
    // ends the test here.
    auto apart = vw::apart_signs({"interior", "interior", "interior"});
    ASSERT_EQ(apart.size(), 1u);
    // This is a reference into apart, not a copy. The clear() further down empties it, so signs
    // must not be read after that line.
    const L& signs = apart.at("interior");
    ASSERT_EQ(signs.size(), 126u);
    EXPECT_EQ(signs.front(), "lava");
    // Places 50 and 51 mark the step from a plain sign to one with a leading minus. The order of
    // the list is therefore fixed here, and not just its length.
    EXPECT_EQ(signs[50], "cutaway");
    EXPECT_EQ(signs[51], "-blacksmith");
    EXPECT_EQ(signs.back(), "-coins");
    apart.at("interior").clear();  // a new list: the table keeps its signs
    // The table is asked again after the first answer was emptied. Had the answer shared its list
    // with the table, this size would be 0.
    EXPECT_EQ(vw::apart_signs({"interior"}).at("interior").size(), 126u);
    EXPECT_TRUE(vw::apart_signs({"caves"}).empty());
    EXPECT_TRUE(vw::apart_signs({}).empty());
}

TEST(WorldReaders, Cosmos) {
    // Space words the lexicon does not class as settings: telescope, rocket, astronaut, spacecraft.
    auto words = [](const std::string& cosmos, int forests) {
        // The forests stand for ordinary settings, so the second argument sets what the cosmos
        // words are weighed against: 8 of them against 100 pass, and 7 do not.
        L out = kv::text::split(cosmos);
        for (int i = 0; i < forests; ++i) out.emplace_back("forest");
        return out;
    };
    const std::string four = "telescope rocket astronaut spacecraft ";
    EXPECT_FALSE(vw::space_topic({}));
    EXPECT_FALSE(vw::space_topic(words("milky planets planet", 300)));  // two distinct cosmos stems
    EXPECT_TRUE(vw::space_topic(words(four + "telescope rocket astronaut spacecraft", 100)));  // 8 of 100
    EXPECT_FALSE(vw::space_topic(words(four + "telescope rocket astronaut", 100)));            // 7 of 100
    // With no settings there is nothing to weigh against, so four distinct stems are enough. Three
    // are not: the next check has telescope, rocket and planet, with planets folding into planet.
    EXPECT_TRUE(vw::space_topic(words(four, 0)));  // no settings at all
    EXPECT_FALSE(
        vw::space_topic(words("telescope rocket planet planets", 0)));  // planet and planets: one stem
    EXPECT_FALSE(vw::space_topic(words("star stars moon sky sky moon", 0)));
    // Words are trimmed and folded and an empty one is passed over, which leaves telescope,
    // rocket, astronaut and comet: exactly the four stems needed.
    EXPECT_TRUE(vw::space_topic({" Telescope ", "ROCKET", "astronaut", "comet", ""}));

    // Where a title names two events, the order of the words does not decide: aurora wins over
    // meteor whichever comes first. Plurals are not folded alike either. Eclipses and comets are
    // read, thunderstorms and monsoons are not, and a single shooting star is not the plural
    // phrase.
    for (auto [topic, event] : {std::pair{"The aurora borealis over Tromso", "aurora"},
                                {"northern lights and a meteor shower", "aurora"},
                                {"A meteor shower under the northern lights", "aurora"},
                                {"meteor showers", "meteor"},
                                {"a single shooting star", ""},
                                {"Two eclipses", "eclipse"},
                                {"comets", "comet"},
                                {"thunderstorms of the plains", ""},
                                {"monsoons", ""},
                                {"a thunderstorm", "thunderstorm"},
                                {"AURORA-2024!", "aurora"},
                                {"a quiet forest", ""},
                                {"", ""}})
        EXPECT_EQ(vw::topic_phenomenon(topic), event) << topic;

    // The capital counts only where grammar does not already demand one: not at the start of the
    // text and not after a full stop, question mark or exclamation mark with white space. A comma,
    // a colon or an opening quote does not start a sentence here. MOON and Moons are refused,
    // since only the exact form Moon names the one moon.
    for (auto [text, proper] : {std::pair{"Moon rises.", false},
                                {"It sets. Moon rises", false},
                                {"Why?  \n Moon", false},
                                {"Wow! Moon", false},
                                {"under the Moon", true},
                                {"night, Moon", true},
                                {"says: Moon", true},
                                {"\"Moon", true},
                                {"the moon", false},
                                {"the MOON", false},
                                {"the Moons", false},
                                {"", false}})
        EXPECT_EQ(vw::_proper_moon(text), proper) << text;

    vw::Counts lunar, titan, none;
    lunar.add("lunar");
    lunar.add("phobos");
    titan.add("titan");
    // Lunar settles the matter even though Phobos is named. The second argument carries what the
    // script said, so the answer rests on both the text and these counts.
    EXPECT_TRUE(vw::moon_is_earths("Phobos and the lunar dust", lunar));
    // One capitalised Moon inside a sentence outweighs the plural moons of the other chunk.
    // Without it the plural speaks for other worlds, as the next check shows.
    EXPECT_TRUE(vw::moon_is_earths(L{"The moons circle.", "We saw the Moon rise"}, none));
    EXPECT_FALSE(vw::moon_is_earths("the moons of Jupiter, and the moon", none));
    EXPECT_FALSE(vw::moon_is_earths("the moon over Titan", titan));
    EXPECT_TRUE(vw::moon_is_earths("the moon", none));
    EXPECT_FALSE(vw::moon_is_earths("moonlight", none));
    EXPECT_FALSE(vw::moon_is_earths("", none));
    EXPECT_TRUE(vw::moon_is_earths("the moon", none, 5));  // the floor changes nothing
    // A set of words serves as well as counts. The text here says no moon at all, so the yes comes
    // from lunar alone.
    EXPECT_TRUE(vw::moon_is_earths("dust", vw::WordSet{"lunar"}));
    EXPECT_FALSE(vw::moon_is_earths("the moon", vw::WordSet{"europa"}));

    // Bare "station" and "space" are too vague, but together they name a place in the cosmos. The
    // Earth by itself is not one, while an orbit round it is. Articles and possessives before the
    // name are passed over, and a text made up only of articles gives no.
    for (auto [place, cosmic] : {std::pair{"station", false},
                                 {"space", false},
                                 {"a railway station", false},
                                 {"the space station", true},
                                 {"the surface of mars", true},
                                 {"Mars", true},
                                 {"titan", true},
                                 {"the red planet", false},
                                 {"the Earth", false},
                                 {"low earth orbit", true},
                                 {"a high orbit", true},
                                 {"the Moon", true},
                                 {"our Sun", true},
                                 {"Jupiter's moons", false},
                                 {"", false},
                                 {"the a an", false},
                                 {"a spaceship", true},
                                 {"deep-space", true},
                                 {"the shuttle", true}})
        EXPECT_EQ(vw::cosmos_place(place), cosmic) << place;
}

TEST(WorldReaders, TitleHourAndEra) {
    // Whole words are matched, so Knights holds no night and Nightfall belongs to dusk. Where two
    // hours are named, the order of the title has no say: night is taken over dawn even when dawn
    // comes first.
    for (auto [title, hour] : {std::pair{"A Venetian canal at midnight", "night"},
                               {"An evening walk through Kyoto", "dusk"},
                               {"A lighthouse keeper's night", "night"},
                               {"Dawn after the night", "night"},
                               {"From dawn to dusk", "dusk"},
                               {"Nightfall", "dusk"},
                               {"Knights of the forest", ""},
                               {"Night-time in the city", "night"},
                               {"NIGHT TIME", "night"},
                               {"Morning", "dawn"},
                               {"", ""},
                               {"12 34", ""}})
        EXPECT_EQ(vw::title_hour(title), hour) << title;
    // An age needs its two words side by side and in order: "bronze age", "Iron Ages" and
    // "stone-age" pass, "An age of iron" and "ironage" do not. Roman is a past word, but Greek and
    // Rome are not, since a title with those may well be about today.
    for (auto [title, past] : {std::pair{"Rome at night", false},
                               {"A Greek island", false},
                               {"Roman Britain at night", true},
                               {"The bronze age", true},
                               {"Iron Ages of the north", true},
                               {"stone-age hunters", true},
                               {"An age of iron", false},
                               {"The ironage", false},
                               {"Medieval towns", true},
                               {"Mediaeval", true},
                               {"The middle ages", false},
                               {"", false}})
        EXPECT_EQ(vw::title_past(title), past) << title;
}

TEST(WorldReaders, StockCategories) {
    using vw::pixabay_categories;
    // The arguments run: visual words, creatures, limit, least number of distinct words, names to
    // add at the end, least share, kind of world, names to put first. With nothing given, nature
    // is still there.
    EXPECT_EQ(pixabay_categories({}), (L{"nature"}));
    EXPECT_EQ(pixabay_categories({}, {"owl"}), (L{"nature", "animals"}));
    EXPECT_EQ(pixabay_categories({}, {" "}), (L{"nature"}));
    EXPECT_EQ(pixabay_categories({}, {}, 6, 2, {}, 0.04, " Built "), (L{"nature"}));
    // A built world moves nature behind the others instead of dropping it. The kind of world is
    // read without regard to capitals.
    EXPECT_EQ(pixabay_categories({}, {"owl"}, 6, 2, {}, 0.04, "BUILT"), (L{"animals", "nature"}));
    // A name the caller puts first keeps its place and is not added twice, so even a built world
    // leaves nature in front here.
    EXPECT_EQ(pixabay_categories({}, {}, 6, 2, {}, 0.04, "built", {"nature", "travel"}),
              (L{"nature", "travel"}));
    EXPECT_EQ(pixabay_categories({}, {}, 6, 2, {}, 0.04, "", {"travel", "nature"}), (L{"travel", "nature"}));
    // Four names first, nature and animals: six names, so no table category at the default limit.
    EXPECT_EQ(pixabay_categories({"church", "churches"}, {"owl"}, 6, 2, {}, 0.04, "", {"a", "b", "c", "d"}),
              (L{"a", "b", "c", "d", "nature", "animals"}));
    // Church and churches count as two distinct stems and reach the minimum of 2. Harbour and
    // harbours fold to one, so the next check fails the same minimum with just as many words.
    EXPECT_EQ(pixabay_categories({"church", "churches"}), (L{"nature", "religion"}));
    EXPECT_EQ(pixabay_categories({"harbour", "harbours"}), (L{"nature"}));  // one distinct stem
    EXPECT_EQ(pixabay_categories({"drum", "flute", "bread", "cake"}), (L{"nature", "food", "music"}));
    // The names to add go behind the table's categories. The empty one is skipped, and religion,
    // already there, is not repeated.
    EXPECT_EQ(
        pixabay_categories({"church", "churches"}, {}, 6, 2, {"science", "", "religion", "backgrounds"}),
        (L{"nature", "religion", "science", "backgrounds"}));
    // Six given names already fill the limit, yet nature and science are still added, for eight in
    // all. The limit holds back the table's categories, not the names the caller asked for.
    EXPECT_EQ(pixabay_categories({}, {}, 6, 2, {"science"}, 0.04, "", {"a", "b", "c", "d", "e", "f"}),
              (L{"a", "b", "c", "d", "e", "f", "nature", "science"}));
    // A built world keeps the last place for nature: limit 2 leaves room for one table category.
    EXPECT_EQ(
        pixabay_categories({"church", "churches", "bread", "bread", "cake"}, {}, 2, 2, {}, 0.04, "built"),
        (L{"food", "nature"}));
    // 40 occurrences among 1000 visual words pass at 0.04; 39 do not.
    auto share = [](int churches) {
        // The thousand forests are the measure: 40 / 1000 is exactly 0.04 and passes, 39 / 1000 is
        // 0.039 and fails. Church and churches take turns so that both stems are present, which
        // leaves the share as the only thing that can decide.
        L words(1000, "forest");
        for (int i = 0; i < churches; ++i) words.emplace_back(i % 2 ? "church" : "churches");
        return pixabay_categories(words);
    };
    EXPECT_EQ(share(40), (L{"nature", "religion"}));
    EXPECT_EQ(share(39), (L{"nature"}));

    // Occurrences and distinct stems are kept apart because the two floors need different numbers.
    // Both categories are hit twice, but religion has two stems and places has one. The empty word
    // counts nowhere.
    auto hits = vw::_category_hits({" Church ", "churches", "", "harbour", "Harbours"});
    EXPECT_EQ(entries(hits.occurrences), (E{{"religion", 2}, {"places", 2}}));
    EXPECT_EQ(hits.occurrences["religion"], 2);
    EXPECT_EQ(hits.occurrences["places"], 2);
    EXPECT_EQ(hits.stems.at("religion").size(), 2u);
    EXPECT_EQ(sorted(hits.stems.at("places")), (L{"harbour"}));
    // A category without a hit has no entry at all, not an entry of zero.
    EXPECT_FALSE(hits.stems.count("music"));
    EXPECT_FALSE(hits.occurrences.contains("music"));

    // A card needs just one word for a category, where the script's reader asks for two distinct
    // stems. The possessive is folded, so baker's counts.
    EXPECT_EQ(vw::card_categories({"the", "baker's", "oven"}), (L{"food"}));
    EXPECT_EQ(vw::card_categories({"the", "bells"}), (L{"music"}));
    // Equal hits come out in the order of the alphabet, not of the table, where travel stands
    // before transportation. In the next check this leaves religion out, the last by name of four,
    // and with a limit of 1 it leaves business.
    EXPECT_EQ(vw::card_categories({"boat"}), (L{"transportation", "travel"}));
    EXPECT_EQ(vw::card_categories({"church", "bread", "drum", "bank"}), (L{"business", "food", "music"}));
    EXPECT_EQ(vw::card_categories({"church", "bread", "drum", "bank"}, 1), (L{"business"}));
    EXPECT_TRUE(vw::card_categories({"xyzzy"}).empty());
}

TEST(WorldReaders, MarksTracesAndUnsaid) {
    struct Case {
        std::string text;
        E marks, traces, unsaid;
    };
    // Each text goes through both readers, and an empty list means that the word must not appear
    // there at all. A word turned into a likeness, a denial, a measure or a verb goes to unsaid:
    // "like a castle", "no city here", "a square mile", "is painting". A word that is part of
    // another name is dropped from all three, as king in king penguin. In these rows one word's
    // mentions are never split between marks and traces: both walls of "the wall and the Roman
    // Wall" are traces.
    for (const auto& c : std::vector<Case>{
             {"the king penguin", {}, {}, {}},
             {"a cathedral of coral", {}, {}, {{"cathedral", 1}}},
             {"like a castle", {}, {}, {{"castle", 1}}},
             {"no city here", {}, {}, {{"city", 1}}},
             {"the temple of the sun", {{"temple", 1}}, {}, {}},
             {"the temple of Saturn and the canals of Venice", {{"temple", 1}, {"canals", 1}}, {}, {}},
             {times("Prince William Sound", 16), {}, {}, {}},
             {"the prince", {{"prince", 1}}, {}, {}},
             {"the Great Wall and the Wall", {{"wall", 2}}, {}, {}},
             {"the wall and the Roman Wall", {}, {{"wall", 2}}, {}},
             {"across the sea. Walls rise", {}, {{"walls", 1}}, {}},
             {"into the dark. Walls rise", {{"walls", 1}}, {}, {}},
             {"the square and its great square", {{"square", 2}}, {}, {}},
             {"a square mile", {}, {}, {{"square", 1}}},
             {"the sun is painting the sky", {}, {}, {{"painting", 1}}},
             {"a research station and the weather stations", {{"station", 1}, {"stations", 1}}, {}, {}},
             {"the station", {}, {{"station", 1}}, {}},
             {"the Station", {{"station", 1}}, {}, {}},
             {"the night is mine", {}, {}, {{"mine", 1}}},
             {"the mine", {}, {}, {}},
             {"mine shafts", {}, {}, {{"mine", 1}}},
             {"the deep old mine", {}, {}, {{"mine", 1}}},
             {"a pool of light", {}, {}, {{"pool", 1}}},
             {"the temple's bell", {{"temple", 1}}, {{"bell", 1}}, {}},
             {"temples and a temple", {{"temples", 1}, {"temple", 1}}, {}, {}},
             {"", {}, {}, {}},
         }) {
        // One call gives both marks and traces; the unsaid words come from a reader of their own,
        // so the two must agree on which words are left over.
        auto hm = vw::human_marks(c.text);
        EXPECT_EQ(entries(hm.marks), c.marks) << c.text;
        EXPECT_EQ(entries(hm.traces), c.traces) << c.text;
        EXPECT_EQ(entries(vw::unsaid_human(c.text)), c.unsaid) << c.text;
    }
    // The floor is the caller's; equal counts rank in the order first said.
    const std::string shrines = "the shrine, the temple, the temple, the shrine and a hearth";
    // The minimum changes nothing in the counts: 5 and 1 give the same marks although no word here
    // is said five times.
    EXPECT_EQ(vw::human_marks(shrines, 5).marks, vw::human_marks(shrines, 1).marks);
    EXPECT_EQ(vw::human_marks(shrines).marks.most_common(2), (E{{"shrine", 2}, {"temple", 2}}));
    // A flat list of single words is one body; chunks are walked apart.
    EXPECT_EQ(entries(vw::human_marks(L{"the", "Wall"}).marks), (E{{"wall", 1}}));
    // In the second chunk Wall is the first word, so its capital proves nothing and the article in
    // the chunk before does not reach it. It falls to the traces, where the joined list above gave
    // a mark.
    EXPECT_EQ(entries(vw::human_marks(L{"across the", "Wall rises"}).traces), (E{{"wall", 1}}));
    EXPECT_TRUE(vw::human_marks(L{}).marks.empty());

    const L toks = {"the", "great", "Wall", "a", "square", "mile", "research", "station"};
    // One flag for each token, in the same order: true only for Wall at place 2. The helpers take
    // a position in these lists, not a word.
    const std::vector<bool> caps = {false, false, true, false, false, false, false, false};
    EXPECT_TRUE(vw::_named_thing(toks, caps, 2));
    EXPECT_FALSE(vw::_named_thing(toks, caps, 4));
    EXPECT_TRUE(vw::_determined(toks, 4));
    EXPECT_FALSE(vw::_a_thing(toks, 4));  // a measure follows
    EXPECT_TRUE(vw::_trace_is_a_place(toks, 7));
    // Place 0 has no word before it, and the other two lie at and beyond the end. Each helper has
    // to check its position before reading and answer no.
    for (std::size_t i : {std::size_t{0}, toks.size(), toks.size() + 3}) {
        EXPECT_FALSE(vw::_named_thing(toks, caps, i));
        EXPECT_FALSE(vw::_determined(toks, i));
        EXPECT_FALSE(vw::_a_thing(toks, i));
        EXPECT_FALSE(vw::_trace_is_a_place(toks, i));
    }
    // The flags end before place 2, so the length of this list must be checked as well as that of
    // the tokens.
    EXPECT_FALSE(vw::_named_thing(toks, {true}, 2));  // capitals shorter than the tokens
}

TEST(WorldReaders, HumanWorld) {
    // With no words there is nothing to divide by, and the share is a plain 0.0.
    EXPECT_EQ(vw::human_share(L{}), 0.0);
    EXPECT_EQ(vw::human_share("   "), 0.0);
    EXPECT_FALSE(vw::human_topic(L{" ", ""}));
    EXPECT_EQ(vw::human_share("ice and whales, whales on the ice"), 0.0);
    EXPECT_EQ(vw::human_share("the sea, the sky, the sand"), 0.0);

    struct Case {
        std::string script;
        long min;
        bool human;
    };
    // The farm holds ten livestock, six cows and four sheep. The rows that use it show that these
    // count for the farm against the wild owls and not on the owls' side.
    const std::string farm = times("farm barn hayloft silo", 2) + times("cows", 6) + times("sheep", 4);
    // There are two ways in: four distinct marks, or one mark said five times. Either also has to
    // hold its own against the creatures. Six owls outweigh five shepherds, but twelve mentions
    // spread over owl, fox and hare do not outweigh ten. Then the share has to be at least a
    // quarter: 5 / (5 + 15) = 0.25 passes, 5 / (5 + 16) does not. Shepherd and shepherds are two
    // marks, so three of each reach neither floor.
    for (const auto& c : std::vector<Case>{
             // Four distinct marks, as many mark mentions as creature mentions: the breadth floor, then the
             // share.
             {"owl owl owl owl temple shrine monastery hearth", 1, true},
             {"owl owl owl owl owl temple shrine monastery hearth", 1, false},
             {"temple shrine monastery hearth owl owl owl", 1, false},  // the hearth owl is an owl
             {times("temple shrine monastery", 10), 1, false},          // three distinct marks
             {times("monk monks temple shrine", 2), 2, true},           // monk and monks: two marks
             {times("monk monks temple", 2) + "shrine", 2, false},
             {times("shepherd", 5), 1, true},  // the depth floor
             {times("owl", 6) + times("shepherd", 5), 1, false},
             {times("owl", 5) + times("shepherd", 5), 1, true},
             {times("shepherd", 3) + times("shepherds", 3), 1, false},
             {times("shepherd", 10) + times("owl fox hare", 4), 1, true},  // depth, not breadth
             // The farm's livestock (10) against the wild owls: moved at 8 and at 10, not at 11.
             {farm + times("owls", 8), 1, true},
             {farm + times("owls", 10), 1, true},
             {farm + times("owls", 11), 1, false},
             // A share of exactly 0.25 with a floor reached.
             {times("shepherd", 5) + times("forest", 15), 1, true},
             {times("shepherd", 5) + times("forest", 16), 1, false},
         })
        EXPECT_EQ(vw::human_topic(c.script, c.min), c.human) << c.script.substr(0, 90) << " / " << c.min;
    // Exact comparison holds because 0.25 has an exact binary form.
    EXPECT_EQ(vw::human_share(times("shepherd", 5) + times("forest", 15)), 0.25);
    EXPECT_EQ(vw::human_topic(L{"temple", "shrine", "monastery", "hearth", "owl"}),
              vw::human_topic("temple shrine monastery hearth owl"));
    // Repeats count: one temple against two owls is one in three.
    EXPECT_EQ(vw::human_share(L{"owl", "owl", "temple"}), 1.0 / 3.0);

    // Placed traces: with a determiner, and five times or more to join the share.
    const std::string placed = times("temple shrine monastery hearth", 2) + times("the garden", 24) +
                               times("a hall", 9) + times("the bridge", 4) + times("gardens", 3);
    // Bridge is listed although four mentions are too few to join the share; the reader lists, and
    // the share applies its own floor. Gardens has no determiner and is left out.
    EXPECT_EQ(entries(vw::placed_traces(placed)), (E{{"garden", 24}, {"hall", 9}, {"bridge", 4}}));
    EXPECT_EQ(vw::human_share(placed, 1, false), 1.0);  // no nature words at all
    // The forests are set to 41 so that the placed traces decide the matter: without them the
    // share is about 0.16, under a quarter, and with them it is a half.
    const std::string wood = placed + times("forest", 41);
    // Four marks said twice make 8, against 41 forests: 8 / (8 + 41).
    EXPECT_DOUBLE_EQ(vw::human_share(wood, 1, false), 8.0 / 49.0);
    // Garden's 24 and hall's 9 join the 8 marks to make 41, and bridge with 4 stays out, so the
    // share is 41 / (41 + 41).
    EXPECT_DOUBLE_EQ(vw::human_share(wood, 1, true), 41.0 / 82.0);
    EXPECT_TRUE(vw::human_topic(wood));  // the breadth floor measures with its placed traces
    // One mark said five times is measured without its placed traces: 5 / (5 + 20) = 0.2 and
    // fails. With the 30 gardens it would be 35 / 55 and pass, so this line keeps the two floors
    // apart.
    EXPECT_FALSE(vw::human_topic(times("shepherd", 5) + times("the garden", 30) + times("forest", 20)));
    // These three have a determiner too, but they fit a station in space as well as a town, so
    // they do not speak for the human world.
    EXPECT_TRUE(vw::placed_traces("the station, the domes and the crew").empty());
    const std::string wall = times("temple shrine monastery hearth", 2) + times("the Wall", 13);
    // The same 13 mentions are both a mark and a placed trace. With no nature words beside them
    // the share is still 1.0, the most it can be.
    EXPECT_EQ(vw::human_marks(wall).marks["wall"], 13);
    EXPECT_EQ(vw::placed_traces(wall)["wall"], 13);
    EXPECT_DOUBLE_EQ(vw::human_share(wall, 1, true), 1.0);

    // A crane on a dock is no creature mention but is said where the script is.
    EXPECT_TRUE(vw::_creature_mentions({"a crane on a dock"}).empty());
    // The crane still weighs against the temple in the share, one to one, although
    // _creature_mentions leaves it out.
    EXPECT_DOUBLE_EQ(vw::human_share("the temple and a crane"), 0.5);
    // The plural and the possessive fold into one owl with a count of 2. The second argument, in
    // the check that follows, names creatures to leave out.
    EXPECT_EQ(entries(vw::_creature_mentions({"Owls and an owl's nest", "the fox"})),
              (E{{"owl", 2}, {"fox", 1}}));
    EXPECT_TRUE(vw::_creature_mentions({"the owl"}, vw::WordSet{"owl"}).empty());
    // The emperor of Rome is a man: left out of the creature mentions, still said where the script is.
    const std::string rome = times("the emperor of Rome", 6) + "temple shrine monastery hearth forum";
    // The raw count is 6 against five marks, which would turn the script down. It passes only
    // because the emperor is an emblem and is taken out before the two are compared.
    EXPECT_EQ(vw::_creature_mentions({rome})["emperor"], 6);
    EXPECT_TRUE(vw::emblem_creatures(rome).contains("emperor"));
    EXPECT_TRUE(vw::human_topic(rome));
}

TEST(WorldReaders, SaidAsThing) {
    // A use counts when a thing follows the word: market, chimneys, island. Commas and full stops
    // cut the link, while a hyphen or a number in between does not. The word has to match as one
    // whole word: a two-word phrase, a plural the text does not say and an empty word all give 0.
    for (auto [text, word, n] : {std::tuple{"the christmas market", "christmas", 1L},
                                 {"fairy chimneys in the valley", "fairy", 1L},
                                 {"christmas island", "christmas", 1L},
                                 {"at Christmas the square fills", "christmas", 0L},
                                 {"for Christmas. Markets open", "christmas", 0L},
                                 {"at Christmas, markets open", "christmas", 0L},
                                 {"Christmas-market stalls", "christmas", 1L},
                                 {"Christmas 1900 market", "christmas", 1L},
                                 {"CHRISTMAS MARKET", "Christmas", 1L},
                                 {"christmas market", "christmas market", 0L},
                                 {"christmas markets", "christmases", 0L},
                                 {"the end of christmas", "christmas", 0L},
                                 {"", "christmas", 0L},
                                 {"christmas market", "", 0L}})
        EXPECT_EQ(vw::said_as_thing(text, word), n) << text << " / " << word;
    // Chunks are not joined: a word at the end of one never reads the next chunk's first word.
    EXPECT_EQ(vw::said_as_thing(L{"lights at christmas", "market stalls open"}, "christmas"), 0);
    // The count is summed over the chunks, one from each, and a possessive with a curly apostrophe
    // still reads on to the market behind it.
    EXPECT_EQ(vw::said_as_thing(L{"a christmas market", "the christmas\u2019s market"}, "christmas"), 2);
}

TEST(WorldReaders, PlaceAnchor) {
    using R = std::vector<vw::RankedPlace>;
    auto anchor = vw::place_anchor("We walked in Rome. Rome is old.");
    EXPECT_EQ(anchor.name, "rome");
    // The ranked entry holds the name, its signals and its mentions. "In Rome" is the one signal;
    // Rome at the head of the next sentence is a mention only, since any word is capitalised
    // there.
    EXPECT_EQ(anchor.ranked, (R{{"rome", 1, 2}}));
    EXPECT_EQ(vw::place_anchor("").name, "");
    EXPECT_TRUE(vw::place_anchor("").ranked.empty());

    // The last two fields have defaults, so a row may give just the text and the expected name; it
    // then runs with a minimum of 1 and no topic.
    struct Case {
        std::string text;
        std::string name;
        long min = 1;
        std::string topic = "";
    };
    // A signal is a use that puts the script in the place. Where someone comes from or travels to
    // does not, so "sailed to" and "arrived at" give nothing, while "raid on" and "the island of"
    // do. Words such as Roman or Japanese are passed over and the name behind them is read: Roman
    // Britain gives britain, Japanese gardens nothing. The minimum of 2 is met by mentions, so "in
    // Kyoto. Kyoto is calm" passes with a single signal.
    for (const auto& c : std::vector<Case>{
             {"In Rome the streets are narrow.", "rome"},
             {"From China the silk came west.", ""},
             {"The monks sailed to Lindisfarne.", ""},
             {"The monks arrived at Lindisfarne.", ""},
             {"They told of the raid on Lindisfarne.", "lindisfarne"},
             {"They crossed to the island of Lindisfarne.", "lindisfarne"},
             {"We saw Rome at night.", "rome"},
             {"We saw Rome itself.", "rome"},
             {"And so, This is Rome.", "rome"},
             {"And so, This is the Forum.", ""},
             {times("We followed Caesar's legions.", 4), ""},
             {"We saw the temple of Apollo.", ""},
             {"We saw Roman roads, a Viking raid and the Vikings.", ""},
             {"We walked through the Roman Forum.", "forum"},
             {"We crossed into Roman Britain.", "britain"},
             {"We walked among Japanese gardens.", ""},
             {"We met King Arthur and Emperor Hadrian.", ""},
             {"We stayed in St Petersburg.", "st petersburg"},
             {"We sang at the abbey of Saint Michel.", ""},
             {"We watched Weddell seals and Inuit hunters.", ""},
             {"We saw Christmas Island, Mars, Sirius and in Ur.", ""},
             {"We dug in Jurassic rock and African soil.", ""},
             {"We admired the Gothic arches.", ""},
             {"We admired the spires of Gothic.", "gothic"},
             {"We lived in Japan. Japan is far.", "japan"},
             {"We lived in North Korea.", ""},
             {"We lived in northern Italy.", "italy"},
             {"We lived in Kyoto.", "", 2},
             {"We lived in Kyoto. Kyoto is calm.", "kyoto", 2},
             {"We saw Kyoto and Kyoto.", "kyoto", 2, "Gardens of Kyoto"},
             {"We saw Kyoto and Japanese gardens.", "", 1, "Japanese gardens"},
         })
        EXPECT_EQ(vw::place_anchor(c.text, c.min, c.topic).name, c.name) << c.text;

    // Possessives own; a signal of the name's own makes them count.
    EXPECT_EQ(vw::place_anchor(times("We loved Rome's hills.", 3) + "We lived in Rome.").ranked,
              (R{{"rome", 4, 4}}));
    // A dedication places the name only beside another shape of it.
    EXPECT_EQ(vw::place_anchor("We saw the temple of Karnak. We camped at Karnak.").ranked,
              (R{{"karnak", 2, 2}}));
    // The topic vouches: two free signals at a floor of 2, and it outranks any count.
    EXPECT_EQ(vw::place_anchor("We saw Kyoto and Kyoto.", 2, "Gardens of Kyoto").ranked,
              (R{{"kyoto", 2, 2}}));
    EXPECT_EQ(vw::place_anchor("We sailed past Nara. " + times("We lived in Osaka.", 5), 1, "Nara").name,
              "nara");
    // A kind the script capitalises ranks after a proper name with fewer signals.
    EXPECT_EQ(vw::place_anchor(times("We walked in the Forum.", 3) + "We walked in Rome.").ranked,
              (R{{"rome", 1, 1}, {"forum", 3, 3}}));
    // At most six, best first; equal ranks by name.
    std::string many;
    for (auto city : {"Aleppo", "Basra", "Cairo", "Damascus", "Esfahan", "Fez", "Granada", "Hama"})
        many += std::string("We lived in ") + city + ". ";
    // Hama, last by name of eight cities, is said twice and comes first. The other places go by
    // name from aleppo to esfahan, which leaves fez and granada outside the six.
    auto six = vw::place_anchor(many + "We lived in Hama.");
    // Fatal, because the next lines read places up to 5 by index.
    ASSERT_EQ(six.ranked.size(), 6u);
    EXPECT_EQ(six.ranked[0], (vw::RankedPlace{"hama", 2, 2}));
    EXPECT_EQ(six.ranked[1].name, "aleppo");
    EXPECT_EQ(six.ranked[5].name, "esfahan");
    // The caller's stop words.
    EXPECT_EQ(vw::place_anchor("We lived in Kyoto.", 1, "", {"kyoto"}).name, "");
}

TEST(WorldReaders, Emblems) {
    struct Case {
        std::string text;
        long min;
        L emblems;
    };
    // An emblem needs a sign of people: a statue, a bronze, a legion, a saint. Wolf of Rome fails
    // alone and passes beside a statue, and lower-case rome loses even that. Plain mentions of the
    // animal count against it: one emperor penguin cancels one emperor of Rome. The minimum
    // applies to the emblem uses, so the lion of Saint Mark passes at 1 and fails at 2, although
    // lion is said three times.
    for (const auto& c : std::vector<Case>{
             {"the emperor penguin and the emperor penguin; the emperor of Rome", 1, {}},
             {"the emperor penguin; the emperor of Rome", 1, {}},
             {"the emperor of Rome", 1, {"emperor"}},
             {"the emperor's horses", 1, {}},
             {"the cardinal sang", 1, {"cardinal"}},
             {"the legion's eagle", 1, {"eagle"}},
             {"the legions' eagle", 1, {}},
             {"the winged lion and the bronze horse", 1, {"horse", "lion"}},
             {"the golden eagle", 1, {}},
             {"the winged lions", 1, {"lion"}},
             {"the lion of Saint Mark, the lion and the lion", 1, {"lion"}},
             {"the lion of Saint Mark, the lion and the lion", 2, {}},
             {"the lions of Venice and the deer of Nara", 1, {}},
             {"the wolf of Rome", 1, {}},
             {"the wolf of Rome beside a statue", 1, {"wolf"}},
             {"the wolf of rome beside a statue", 1, {}},
             {"the eagle of the legion", 1, {"eagle"}},
             {"the eagle of the Romans", 1, {"eagle"}},
             {"", 1, {}},
         })
        EXPECT_EQ(sorted(vw::emblem_creatures(c.text, c.min)), c.emblems) << c.text << " / " << c.min;
    // Bare lions in another chunk are plain: two against one.
    EXPECT_TRUE(vw::emblem_creatures(L{"the lion of Saint Mark", "the lion and the lion"}).empty());

    // Each result becomes one line, "word: tail", so that word, tail and order are compared
    // together.
    auto unreal = [](const std::string& text, long min = 1) {
        std::vector<std::string> out;
        for (const auto& [word, tail] : vw::emblem_unreal(text, min))
            out.push_back(word + ": " + kv::text::join(" ", tail));
        return out;
    };
    // One use of dragon answers for both the singular and the plural, each with the same tail. The
    // tail always holds carved, figurehead and prow; a cue the text says beyond these is sorted
    // in, as painted and ship are below.
    EXPECT_EQ(unreal("a carved dragon on the prow"),
              (L{"dragon: carved figurehead prow", "dragons: carved figurehead prow"}));
    EXPECT_EQ(unreal("the unicorn painted on the wall"), (L{"unicorn: carved figurehead painted prow"}));
    EXPECT_EQ(unreal("ufos over the ship"), (L{"ufo: carved figurehead prow ship"}));
    EXPECT_TRUE(unreal("dragons here. dragons there, far off and wide. dragons on a banner").empty());
    // Here one plain use stands against one on a banner, and that is enough. In the check above
    // two plain uses stand against one, and it gives nothing. The size is 2 because both forms of
    // the word come back.
    EXPECT_EQ(unreal("dragons here, far off and wide open. dragons on a banner").size(), 2u);
    EXPECT_TRUE(unreal("a dragon x y z banner").empty());  // a cue four tokens away
    // The cue is next to the dragon if the chunks are joined, but it lies in the next chunk and
    // does not count.
    EXPECT_TRUE(vw::emblem_unreal(L{"the dragon", "banner of the king"}).empty());
}

namespace {

// What the montage builder asks of a script, in its order: the human world first; the cosmos and the deep
// earth only for a script that is not human; the deep sea only for none of those.
struct World {
    bool human = false, cosmos = false, deep_earth = false, deep_sea = false, moon = false;
    std::string anchor, hour, event;
    L categories;
    long placed = 0;

    // One text serves both as the message of a failed check and as the value the threads compare.
    // The five flags come first as 0 or 1, then the fields parted by bars; an untouched World
    // reads "00000||||0".
    std::string line() const {
        std::string out = std::to_string(human) + std::to_string(cosmos) + std::to_string(deep_earth) +
                          std::to_string(deep_sea) + std::to_string(moon) + "|" + anchor + "|" + hour + "|" +
                          event + "|" + std::to_string(placed);
        for (const auto& c : categories) out += "|" + c;
        return out;
    }
};

// A flag left false may mean that the question was never asked: for a human script cosmos,
// deep_earth and deep_sea are not measured at all, and moon stays false unless the cosmos was
// found.
World read_world(const L& bodies, const std::string& title) {
    World w;
    L words, creatures;
    vw::Counts said;
    for (const auto& body : bodies)
        for (const auto& t : vw::_raw_tokens(body)) {
            // The stem of every token is counted, short ones too, because moon_is_earths later
            // looks up what was said. The words for the settings are chosen apart from this, on
            // the next line.
            said.add(vw::stem(t));
            // Tokens under four bytes are left out, so sky or sea do not reach space_topic or the
            // categories. Creatures have no such limit, and a cat still counts.
            if (t.size() >= 4) words.push_back(t);
            if (vw::visual_class(t) == "creature") creatures.push_back(t);
        }
    w.human = vw::human_topic(bodies);
    if (!w.human) {
        w.cosmos = vw::space_topic(words);
        w.deep_earth = vw::deep_earth_topic(bodies);
        // Both far worlds are settled before this line and have to be; asked earlier, the deep sea
        // could be claimed for a script that already belongs to one of them.
        if (!w.cosmos && !w.deep_earth) w.deep_sea = vw::deep_sea_topic(bodies);
    }
    if (w.cosmos) w.moon = vw::moon_is_earths(bodies, said);
    // The chunks are joined with a blank so that the last word of one does not run into the first
    // of the next. The title is passed as the topic and can vouch for a place it names.
    if (w.human) w.anchor = vw::place_anchor(kv::text::join(" ", bodies), 1, title).name;
    // The hour of the title is for scripts on the surface of the Earth; in the cosmos, the deep
    // earth or the deep sea it stays empty whatever the title says.
    if (!w.cosmos && !w.deep_earth && !w.deep_sea) w.hour = vw::title_hour(title);
    w.event = vw::topic_phenomenon(title);
    // Only a cosmos script hands over science and backgrounds, which are added behind the
    // categories its own words earn.
    w.categories =
        vw::pixabay_categories(words, creatures, vw::PIXABAY_CATEGORY_LIMIT, vw::PIXABAY_CATEGORY_MIN_WORDS,
                               w.cosmos ? L{"science", "backgrounds"} : L{});
    // The sum over all placed words, so the Mars script can show with a single 0 that none of its
    // stations or domes was taken for a human place.
    w.placed = vw::placed_traces(bodies).total();
    return w;
}

}  // namespace

TEST(WorldReaders, ScriptsInTheBuildersOrder) {
    // The demo's beech wood at dusk: nature, and none of the far worlds.
    L beech = chunk_bodies("samples/demo/part1.txt");
    for (auto& b : chunk_bodies("samples/demo/part2.txt")) beech.push_back(b);
    // Without this a sample that could not be read would give an empty script, and the check that
    // none of the far worlds is found would pass on nothing.
    ASSERT_GE(beech.size(), 8u);
    const World wood = read_world(beech, "The Beech Wood at Dusk");
    EXPECT_FALSE(wood.human || wood.cosmos || wood.deep_earth || wood.deep_sea) << wood.line();
    EXPECT_EQ(wood.hour, "dusk");
    // Its hall of grey columns and the trees that keep their leaves say buildings five times in 100 visual
    // words.
    EXPECT_EQ(wood.categories, (L{"nature", "animals", "buildings"})) << wood.line();

    const World rome = read_world(
        {"Night falls in Rome. The streets below the Capitol empty and the lamps come on along the river.",
         "In the old city the fountains still run. A monk crosses the square to the church; the bells of the "
         "basilica ring, and the shops of the market close their shutters.",
         "This is Rome at night: the temple of Saturn, the arches of the forum, a cat asleep on a warm step. "
         "Rome's hills darken, and the city of Rome sleeps."},
        "Rome at Night");
    EXPECT_TRUE(rome.human) << rome.line();
    EXPECT_EQ(rome.anchor, "rome");
    EXPECT_EQ(rome.hour, "night");

    // Trench is said three times and counts double, and abyss and depths add one each: that alone
    // makes the 8 mentions that pass in the deep sea test. The word planet in the last chunk must
    // not turn the script into one of the cosmos.
    const World dive = read_world(
        {"The submersible sinks past the last of the light into the abyss.",
         "At the bottom of the trench the seafloor is soft, and the vents breathe warm water; anglerfish "
         "hang "
         "in the dark, and the trench walls climb into the depths above.",
         "Bioluminescent jellies drift by the vents. The trench is the deepest place on the planet."},
        "A Dive to the Trench");
    EXPECT_FALSE(dive.human || dive.cosmos || dive.deep_earth) << dive.line();
    EXPECT_TRUE(dive.deep_sea) << dive.line();
    EXPECT_EQ(dive.hour, "");

    // The script mixes words of people, such as colony, crew and station, with words of space. It
    // has to fail the human test first, since read_world would otherwise never ask about the
    // cosmos.
    const World mars = read_world(
        {"The colony on Mars wakes under its domes. The crew leaves the station through the airlock.",
         "Beyond the domes the rover crosses a crater under a sky of dust; the planet's two moons, Phobos "
         "and "
         "Deimos, rise over the ridge, and a rocket stands ready on the plain.",
         "At night the station glows, and the crew watches the planets, a comet and the distant galaxy "
         "through "
         "the telescope."},
        "Mars Colony");
    EXPECT_FALSE(mars.human) << mars.line();
    EXPECT_TRUE(mars.cosmos) << mars.line();
    EXPECT_FALSE(mars.moon);    // its moons are Mars's
    EXPECT_EQ(mars.placed, 0);  // the station, the domes and the crew are the colony's
    EXPECT_EQ(mars.categories, (L{"nature", "science", "backgrounds"})) << mars.line();
}

TEST(WorldReaders, EightThreadsAnswerAsOne) {
    const L& script = kvbench::planner_script();
    // The function builds its whole answer from local values and only reads the script, so the
    // threads share nothing but the readers and their tables. Any difference between two runs
    // shows up as a different text.
    auto all = [&] {
        World w = read_world(script, "The Abbey at Night");
        std::string out = w.line();
        auto anchor = vw::place_anchor(kv::text::join(" ", script), 2, "the abbey");
        for (const auto& r : anchor.ranked) out += "|" + r.name + std::to_string(r.signals);
        for (const auto& [w2, n] : vw::unsaid_human(script)) out += "|" + w2 + std::to_string(n);
        for (const auto& e : vw::emblem_creatures(script)) out += "|" + e;
        out += "|" + std::to_string(vw::said_as_thing(script, "christmas")) +
               std::to_string(vw::human_share(script, 2, true));
        return out;
    };
    // All eight places exist before the first thread starts, and each thread writes only its own.
    // No lock is needed, and the list never moves its strings while a thread is writing.
    std::vector<std::string> seen(8);
    std::vector<std::thread> threads;
    // The index is captured by value; by reference, a thread could read it after the loop had
    // moved on.
    for (std::size_t t = 0; t < seen.size(); ++t) threads.emplace_back([&, t] { seen[t] = all(); });
    // The joins come before the first read of seen, so that every write is finished and visible.
    for (auto& th : threads) th.join();
    // The lone run comes after the threads, so within this test the readers are first called by
    // several threads at once and not on tables that an earlier run here has already used.
    const std::string one = all();
    for (const auto& s : seen) EXPECT_EQ(s, one);
}
