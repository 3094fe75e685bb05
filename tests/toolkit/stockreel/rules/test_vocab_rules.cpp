/*
 * Pins the word tables that the other rules read, so that an edit to a vocabulary shows up here
 * first. One list of expected sizes and end entries drives a sweep over the tables, their order,
 * their lookup and their registration by name. Smaller tests then hold single facts: words that
 * must stand in two tables at once, the further forms of persons, the sentence patterns and the
 * fire, lamp and candle families. The last test reads a text file of copied lists and compares
 * them with the tables word for word.
 */
#include "toolkit/stockreel/rules/vocab_rules.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/text.h"

using namespace stockreel;

namespace {

// One row per table. Size, first entry and last entry together catch most slips of an edit, so
// adding or removing a word means changing the row too.
struct Expected {
    // The name table_by_name answers to, which can differ from the C++ name: WATER_WORDS is
    // registered as "_WATER_WORDS".
    const char* name;
    // Held as a pointer so that the lookup by name can be checked for identity, not just for equal
    // content.
    const WordTable* table;
    std::size_t count;
    const char* first;
    const char* last;
};

// Every table with the count its vocabulary states and its first and last entry in code-point order.
const Expected TABLES[] = {
    {"REJECT_LIST_WORDS", &REJECT_LIST_WORDS, 632, "3d", "zoo"},
    {"HUMAN_LIST_TELLS", &HUMAN_LIST_TELLS, 9, "advert", "wifi"},
    {"PAST_RESCUE", &PAST_RESCUE, 216, "3d", "watchmen"},
    {"LANDMARK_WORDS", &LANDMARK_WORDS, 40, "abbey", "towers"},
    {"SETTING_WORDS", &SETTING_WORDS, 289, "abyss", "woodland"},
    {"_WATER_WORDS", &WATER_WORDS, 31, "bay", "waves"},
    {"_PLANT_WORDS", &PLANT_WORDS, 17, "blossom", "vegetation"},
    {"HUMAN_FURNITURE", &HUMAN_FURNITURE, 179, "adult", "workers"},
    {"_NO_SIGN", &NO_SIGN, 65, "aerial", "winds"},
    {"GENERIC_SETTING", &GENERIC_SETTING, 38, "aerial", "wind"},
    {"NAME_NOT_PLACE", &NAME_NOT_PLACE, 42, "bamboo", "willow"},
    {"NAMED_BEFORE_WORDS", &NAMED_BEFORE_WORDS, 11, "box", "wires"},
    {"NATURAL_WOOD", &NATURAL_WOOD, 14, "bark", "twigs"},
    {"MADE_SUBJECTS", &MADE_SUBJECTS, 58, "airlock", "wrecks"},
    {"MADE_KIN", &MADE_KIN, 29, "antenna", "wheels"},
    {"NATURE_MADE", &NATURE_MADE, 36, "boardwalk", "wooden"},
    {"NATURE_MACHINES", &NATURE_MACHINES, 73, "advert", "wireless"},
    {"CAPTIVE_WORDS", &CAPTIVE_WORDS, 19, "aviaries", "zookeepers"},
    {"CAPTIVE_PHRASES", &CAPTIVE_PHRASES, 5, "golden tiger", "white tiger"},
    {"PHOTO_JUNK", &PHOTO_JUNK, 22, "balloon", "wallpaper"},
    {"PHOTO_JUNK_THINGS", &PHOTO_JUNK_THINGS, 18, "balloon", "textiles"},
    {"PHOTO_JUNK_PHRASES", &PHOTO_JUNK_PHRASES, 29, "animal print", "zebra print"},
    {"GAME_WORDS", &GAME_WORDS, 10, "baseball", "softball"},
    {"STATUE_WORDS", &STATUE_WORDS, 6, "bust", "sculptures"},
    {"DOMESTIC_WORDS", &DOMESTIC_WORDS, 30, "cat", "sheep"},
    {"CREATURE_KINDS", &CREATURE_KINDS, 42, "amphibian", "wildlife"},
    {"MADE_CREATURE_WORDS", &MADE_CREATURE_WORDS, 21, "artificial", "wooden"},
    {"MADE_CREATURE_SHAPES", &MADE_CREATURE_SHAPES, 12, "cutout", "shapes"},
    {"CREATURE_DECORATION_WORDS", &CREATURE_DECORATION_WORDS, 1, "halloween", "halloween"},
    {"BONES_WORDS", &BONES_WORDS, 11, "bone", "taxidermy"},
    {"BONES_ALWAYS", &BONES_ALWAYS, 7, "fossil", "taxidermy"},
    {"BONES_BESIDE", &BONES_BESIDE, 4, "bone", "skulls"},
    {"BONES_DISPLAY", &BONES_DISPLAY, 15, "cast", "specimens"},
    {"EXTINCT_KIND_WORDS", &EXTINCT_KIND_WORDS, 3, "dinosaur", "prehistoric"},
    {"KIND_QUALIFIERS", &KIND_QUALIFIERS, 10, "ancestral", "wooly"},
    {"ENCLOSURE_GREEN", &ENCLOSURE_GREEN, 28, "boulder", "vegetation"},
    {"_MADE_SMALL", &MADE_SMALL, 6, "item", "things"},
    {"PICTURED_WORDS", &PICTURED_WORDS, 17, "3d", "statue"},
    {"PICTURED_MOTION", &PICTURED_MOTION, 5, "3d", "cgi"},
    {"PAST_PICTURES", &PAST_PICTURES, 28, "3d", "tapestry"},
    {"PICTURE_OF", &PICTURE_OF, 16, "depict", "shows"},
    {"PICTURED_JUDGE_WORDS", &PICTURED_JUDGE_WORDS, 5, "digital", "models"},
    {"PICTURED_SIGNS", &PICTURED_SIGNS, 205, "abbess", "ziggurats"},
    {"PICTURED_TAILS", &PICTURED_TAILS, 38, "ancient", "viking"},
    {"ARMS_HOMONYMS", &ARMS_HOMONYMS, 14, "arrow", "swords"},
    {"PAST_VESSELS", &PAST_VESSELS, 16, "caravel", "warships"},
    {"PICTURED_NEVER", &PICTURED_NEVER, 43, "animatronic", "wallpaper"},
    {"PICTURED_UNLESS_PICTURE", &PICTURED_UNLESS_PICTURE, 4, "icon", "miniatures"},
    {"PICTURED_NEVER_PHRASES", &PICTURED_NEVER_PHRASES, 1, "clip art", "clip art"},
    {"PICTURED_BACKDROPS", &PICTURED_BACKDROPS, 2, "transparent background", "white background"},
    {"PICTURED_PERSONS_NEVER", &PICTURED_PERSONS_NEVER, 4, "child", "kids"},
    {"PICTURED_SPORT", &PICTURED_SPORT, 7, "championship", "sportswear"},
    {"ARCHERY_WORDS", &ARCHERY_WORDS, 7, "archer", "bows"},
    {"MUSEUM_WORDS", &MUSEUM_WORDS, 6, "exhibit", "museums"},
    {"LAST_RUNG_NEVER", &LAST_RUNG_NEVER, 5, "black background", "silhouettes"},
    {"NIGHT_SUBJECT_WORDS", &NIGHT_SUBJECT_WORDS, 25, "aurora", "torches"},
    {"NIGHT_SIGNS", &NIGHT_SIGNS, 25, "aurora", "twilight"},
    {"_DAY_EDGE", &DAY_EDGE, 6, "dawn", "sunsets"},
    {"BUILT_KIND_WORDS", &BUILT_KIND_WORDS, 301, "abbey", "ziggurats"},
    {"CITY_KIND_WORDS", &CITY_KIND_WORDS, 208, "aircraft", "zipwires"},
    {"CREATURE_HOMONYMS", &CREATURE_HOMONYMS, 9, "bass", "rail"},
    {"PAST_NAMESAKES", &PAST_NAMESAKES, 27, "archer", "warriors"},
    {"PAST_SHARED", &PAST_SHARED, 12, "armies", "troops"},
    {"PAST_REENACTED", &PAST_REENACTED, 8, "costume", "reenactors"},
    {"RIDDEN_INSIDE", &RIDDEN_INSIDE, 19, "aisle", "sleepers"},
    {"DEEP_SEA_LIFE", &DEEP_SEA_LIFE, 18, "anglerfish", "viperfish"},
    {"LISTED_MACHINES", &LISTED_MACHINES, 36, "bicycle", "vans"},
    {"CAPTIVE_GUESS_WORDS", &CAPTIVE_GUESS_WORDS, 20, "aquarium", "zoos"},
    {"AGAIN_SMALL", &AGAIN_SMALL, 21, "a", "with"},
    {"TILE_WORDS", &TILE_WORDS, 20, "cage", "wire"},
    {"TILE_FAMILY_MORE", &TILE_FAMILY_MORE, 10, "bucket", "signs"},
    {"OPEN_KINDS", &OPEN_KINDS, 24, "canal", "vineyards"},
    {"_AGAIN_STOP", &AGAIN_STOP, 33, "a", "with"},
    {"_AGAIN_HOURS", &AGAIN_HOURS, 12, "dawn", "twilight"},
    {"HOLIDAY_WORDS", &HOLIDAY_WORDS, 17, "carnival", "xmas"},
    {"_STOPWORDS", &STOPWORDS, 25, "a", "with"},
    {"_MODIFIERS", &MODIFIERS, 129, "amber", "yellow"},
    {"_ING_THINGS", &ING_THINGS, 79, "bedding", "wings"},
    {"ROOM_PARTS", &ROOM_PARTS, 39, "alcove", "windows"},
    {"CREATURE_TELLS", &CREATURE_TELLS, 40, "antlers", "wings"},
    {"UNDER_ABOVE", &UNDER_ABOVE, 24, "aerial", "sunset"},
    {"UNDER_STRONG_ABOVE", &UNDER_STRONG_ABOVE, 5, "aerial", "skylines"},
};

// Sorted by code point, distinct, lower case, no surrounding blanks, and a phrase's words one blank apart.
void expect_clean(const std::string& name, const WordTable& table) {
    for (std::size_t i = 0; i < table.size(); ++i) {
        const std::string entry(table.entries()[i]);
        EXPECT_EQ(entry, kv::text::lower(entry)) << name;
        // Splitting and joining again gives the same entry only when its blanks are single and
        // inside: "white  tiger" would come back as "white tiger" and fail.
        EXPECT_EQ(entry, kv::text::join(" ", kv::text::split(entry))) << name;
        // An empty entry is unchanged by lowering, so it needs a check of its own.
        EXPECT_FALSE(entry.empty()) << name;
        if (i > 0) {
            // Strictly less catches a repeated entry as well as one out of order.
            EXPECT_LT(table.entries()[i - 1], table.entries()[i]) << name << " at " << entry;
        }
    }
}

// The sweep checks a table from three sides: its content against the row, its own contains() for
// each entry, and the registry that finds it by name.
TEST(VocabRules, EveryTableHoldsItsCountInOrderWithoutRepeats) {
    for (const auto& t : TABLES) {
        SCOPED_TRACE(t.name);
        // This one must stop the test: the next two lines read the first and last entries, which
        // an empty table does not have. The counts in the rows are all at least 1.
        ASSERT_EQ(t.table->size(), t.count);
        EXPECT_EQ(*t.table->begin(), t.first);
        EXPECT_EQ(*(t.table->end() - 1), t.last);
        expect_clean(t.name, *t.table);
        // Going through all the entries also tries the lookup at both ends of the table.
        for (std::string_view entry : *t.table) EXPECT_TRUE(t.table->contains(entry)) << entry;
        // Comparing addresses proves that the registry hands out the table itself and not a copy
        // or a namesake with the same words.
        EXPECT_EQ(&table_by_name(t.name), t.table);
    }
    // The registry must list exactly these names, so a table registered without a row above fails
    // here. Sorting is by character code, where the underscore comes after the capitals:
    // "_WATER_WORDS" follows "UNDER_STRONG_ABOVE".
    std::vector<std::string_view> names;
    for (const auto& t : TABLES) names.push_back(t.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(table_names(), names);
    // Names match exactly. Dropping the underscore of "_NO_SIGN", adding one to "SETTING_WORDS" or
    // lowering the case all make a name unknown.
    for (const char* unknown : {"NO_SUCH_TABLE", "", "NO_SIGN", "_SETTING_WORDS", "setting_words"}) {
        EXPECT_TRUE(table_by_name(unknown).empty()) << unknown;
        // Unknown names share one empty table instead of throwing, so a misspelt name behaves like
        // a list without words. A caller that cares has to test empty().
        EXPECT_EQ(&table_by_name(unknown), &table_by_name("NO_SUCH_TABLE"));
    }
}

// Facts the rules lean on, held by the tables themselves.
TEST(VocabRules, WordsTheRulesReadInMoreThanOneTable) {
    struct Case {
        const WordTable& table;
        std::string_view word;
        bool in;
    };
    // The pairs matter more than the single rows. "miniature" must stand in both PICTURED_NEVER
    // and PICTURED_UNLESS_PICTURE, and "crane" is a machine and a creature homonym at once. "clip
    // art" belongs to the phrase table and not to PICTURED_NEVER, which holds the one-word
    // spelling. Taking a word out of one table of a pair fails here, although that table may still
    // look complete by itself.
    const Case cases[] = {
        {PICTURED_NEVER_PHRASES, "clip art", true},
        {PHOTO_JUNK, "clipart", true},
        {PHOTO_JUNK, "clip-art", true},
        {PICTURED_NEVER, "clipart", true},
        {PICTURED_NEVER, "clip art", false},
        {PICTURED_SIGNS, "bow", true},
        {PAST_SHARED, "bow", true},
        {PAST_NAMESAKES, "archers", true},
        {NAMED_BEFORE_WORDS, "straw", true},
        {PICTURED_NEVER, "miniature", true},
        {PICTURED_UNLESS_PICTURE, "miniature", true},
        {LISTED_MACHINES, "crane", true},
        {CREATURE_HOMONYMS, "crane", true},
    };
    for (const auto& c : cases) EXPECT_EQ(c.table.contains(c.word), c.in) << c.word;
}

// Singular and plural lead to the same forms: "legion" and "legions" both give the four legionary
// words. A form is not itself a key, so "legionary" gives nothing, and neither does the empty
// word.
TEST(VocabRules, ThePastsPersonsAndTheirFurtherForms) {
    const std::vector<std::string_view> legion{"legionaries", "legionary", "legionnaire", "legionnaires"};
    struct Case {
        std::string_view person;
        std::vector<std::string_view> forms;
    };
    const Case cases[] = {
        {"legion", legion},
        {"legions", legion},
        {"cavalry", {"cavalryman", "cavalrymen"}},
        {"infantry", {"infantryman", "infantrymen"}},
        {"gladiator", {"gladiatorial"}},
        {"gladiators", {"gladiatorial"}},
        {"senator", {"senate"}},
        {"senators", {"senate"}},
        {"pharaoh", {"pharaonic"}},
        {"pharaohs", {"pharaonic"}},
        {"legionary", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        const WordTable& forms = past_person_forms(c.person);
        // Copying the range into a vector compares the order of the forms as well as their
        // content.
        EXPECT_EQ(std::vector<std::string_view>(forms.begin(), forms.end()), c.forms) << c.person;
    }
    // A set drops repeats, so equal sizes mean that no person is listed twice. The sorting check
    // below would not notice, because it accepts equal neighbours.
    std::set<std::string_view> keys;
    for (const auto& p : PAST_PERSON_FORMS) keys.insert(p.person);
    EXPECT_EQ(keys.size(), PAST_PERSON_FORMS.size());
    EXPECT_TRUE(
        std::is_sorted(PAST_PERSON_FORMS.begin(), PAST_PERSON_FORMS.end(),
                       [](const PersonForms& a, const PersonForms& b) { return a.person < b.person; }));
}

// The patterns are searched for anywhere in the sentence, and the false rows mark their limits.
// "noonday" does not count as noon, "dark" must stand right before "background", clouds alone are
// not a sky, and a black bear on white snow has both colours without the phrase.
TEST(VocabRules, TheJudgesSentencePatterns) {
    struct Case {
        const kv::re::Pattern& pattern;
        const char* sentence;
        bool found;
    };
    const Case cases[] = {
        {NOON(), "a red building on a rocky peak and a clear blue sky", true},
        {NOON(), "a sunlit meadow", true},
        {NOON(), "a noonday haze", false},
        {STUDIO_DARK(), "a vase on a dark background", true},
        {STUDIO_DARK(), "shells on black  backgrounds", true},
        {STUDIO_DARK(), "a dark forest at the background", false},
        {EARTH_SKY(), "a person against a cloudy sky", true},
        {EARTH_SKY(), "grey skies over the dunes", true},
        {EARTH_SKY(), "the earth's clouds seen from orbit", false},
        {BLACK_AND_WHITE(), "an old sepia photograph", true},
        {BLACK_AND_WHITE(), "a black and white photo of a harbour", true},
        {BLACK_AND_WHITE(), "a black bear on white snow", false},
    };
    // The search returns an optional; whether there is a match is all that counts here, not where
    // it lies.
    for (const auto& c : cases) EXPECT_EQ(c.pattern.search(c.sentence).has_value(), c.found) << c.sentence;
    // Two calls return the same object, so a reference to a pattern, such as the ones in the cases
    // above, can be kept.
    EXPECT_EQ(&NOON(), &NOON());
}

// An entry matches as a whole and exactly as given. "ca" fails although "car" is listed, and so do
// "Car" and "cars " with its trailing blank, so callers have to lower and trim a word before they
// ask. A phrase is one entry too: "white tiger" is found, "white" is not.
TEST(VocabRules, LookupIsWholeEntryOnly) {
    struct Case {
        const WordTable& table;
        std::string_view word;
        bool in;
    };
    const Case cases[] = {
        {REJECT_LIST_WORDS, "3d", true},
        {REJECT_LIST_WORDS, "car", true},
        {REJECT_LIST_WORDS, "ca", false},
        {REJECT_LIST_WORDS, "Car", false},
        {REJECT_LIST_WORDS, "cars ", false},
        {REJECT_LIST_WORDS, "", false},
        {PHOTO_JUNK, "clip-art", true},
        {PHOTO_JUNK, "clipart", true},
        {PHOTO_JUNK, "clip art", false},
        {PAST_RESCUE, "cro-magnon", true},
        {CAPTIVE_PHRASES, "white tiger", true},
        {CAPTIVE_PHRASES, "white", false},
        {CREATURE_DECORATION_WORDS, "halloween", true},
    };
    for (const auto& c : cases) EXPECT_EQ(c.table.contains(c.word), c.in) << c.word;
    // A default-made table is a valid empty one that can be asked like any other.
    EXPECT_FALSE(WordTable{}.contains("a"));
    EXPECT_TRUE(WordTable{}.empty());
}

TEST(VocabRules, FurnitureKinTheNameBridgeAndThePictureWindow) {
    // The words stand in table order, because the comparison below goes position by position. A
    // new kin word must go in its sorted place in both lists.
    const std::vector<std::vector<std::string_view>> families = {
        {"blaze", "bonfire", "bonfires", "campfire", "campfires", "ember", "embers", "fire", "firelight",
         "fireplace", "fireplaces", "fires", "firewood", "flame", "flames", "hearth", "hearths"},
        {"lamp", "lamplight", "lamps", "lantern", "lanterns"},
        {"candle", "candlelight", "candles", "candlestick", "candlesticks"},
    };
    // Has to stop the test on a mismatch, since the loop uses one index for both lists.
    ASSERT_EQ(FURNITURE_KIN.size(), families.size());
    for (std::size_t i = 0; i < families.size(); ++i) {
        EXPECT_EQ(std::vector<std::string_view>(FURNITURE_KIN[i].begin(), FURNITURE_KIN[i].end()),
                  families[i]);
        // These tables have no row in TABLES, so the sweep does not reach them and their order and
        // spelling are checked here.
        expect_clean("FURNITURE_KIN", FURNITURE_KIN[i]);
    }
    // The bar-separated text is pinned whole, so reordering the words fails as well as changing
    // them.
    EXPECT_EQ(NAME_BRIDGE_STOP,
              "near|with|beside|by|on|in|at|and|or|the|a|an|of|under|over|inside|beneath|behind|above|below|"
              "from|to");
    // Counts the pieces between the bars: a new word has to raise this number along with the text
    // above.
    EXPECT_EQ(kv::text::split(std::string(NAME_BRIDGE_STOP), "|").size(), 22u);
    EXPECT_EQ(PICTURE_WINDOW, 8);
}

// The planner's vocabulary keeps a second, typed source of the lists it shares with the downloader; each list
// there marked as the downloader's copy must be the downloader's table word for word.
TEST(VocabRules, TheCopiesListedBesideThePlannersVocabularyAreTheseTables) {
    // KV_SOURCE_DIR must be a macro that expands to a string literal, because the path is formed
    // by joining adjacent literals.
    std::ifstream in(KV_SOURCE_DIR "/tests/kvbase/visual_words/fixtures/visual_words_copies.txt");
    ASSERT_TRUE(in) << "the copies file is missing";
    // Two lists go by another name in the planner. Without this mapping "LIVESTOCK" would look up
    // an unknown table.
    const std::map<std::string, std::string> planner_names = {{"SETTING", "SETTING_WORDS"},
                                                              {"LIVESTOCK", "DOMESTIC_WORDS"}};
    std::set<std::string> checked;
    std::string line;
    while (std::getline(in, line)) {
        const auto open = line.find(" (the downloader's copy");
        // Comment lines and lists without the marker are passed over, as they make no claim to be
        // copies.
        if (line.starts_with("#") || open == std::string::npos) continue;
        // The name is what stands before the marker: a line that starts "LIVESTOCK (the
        // downloader's copy" gives "LIVESTOCK", which the mapping turns into "DOMESTIC_WORDS".
        std::string name = line.substr(0, open);
        if (auto it = planner_names.find(name); it != planner_names.end()) name = it->second;
        const WordTable* table = &table_by_name(name);
        // An unknown name yields the shared empty table. Stopping here names the culprit instead
        // of reporting a long list that differs from nothing.
        ASSERT_FALSE(table->empty()) << name;
        // The words begin after the three characters "): " and are separated by a comma and one
        // blank. The order counts in the comparison, so a copy has to be sorted like its table.
        const std::vector<std::string> words = kv::text::split(line.substr(line.find("): ") + 3), ", ");
        EXPECT_EQ(words, std::vector<std::string>(table->begin(), table->end())) << name;
        checked.insert(name);
    }
    // Guards against lines that were silently skipped. If the marker of a list were reworded, the
    // loop would pass it over without a failure, and its name would be absent from this set. The
    // names are the mapped ones, hence SETTING_WORDS and not SETTING.
    EXPECT_EQ(checked, (std::set<std::string>{"ARMS_HOMONYMS", "BUILT_KIND_WORDS", "CITY_KIND_WORDS",
                                              "CREATURE_HOMONYMS", "DOMESTIC_WORDS", "HUMAN_FURNITURE",
                                              "NIGHT_SIGNS", "NIGHT_SUBJECT_WORDS", "PHOTO_JUNK_THINGS",
                                              "PICTURED_SIGNS", "REJECT_LIST_WORDS", "SETTING_WORDS"}));
}

}  // namespace
