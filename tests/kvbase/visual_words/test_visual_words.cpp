/*
 * Pins the vocabulary's tables and the functions that read them. Sizes are checked first, then the
 * rules that derive some tables from others, then the agreement with two fixture files: one holds
 * copies of lists to compare word for word, the other holds digests that are recomputed from the
 * literal tables. The tests after that run stems, forms, compounds, patterns and the WordSet
 * container on fixed cases. The table tests read one shared const vocabulary through pointers
 * gathered by name, so a changed word list has to be followed in the sizes here and in the fixture
 * lines that name it.
 */
#include "kvbase/visual_words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "common/hash.h"
#include "common/text.h"
#include "kvbase/visual_words/literals.h"

namespace vw = kvbase::visual_words;

namespace {

// Bound during static initialisation, so vocabulary() must not count on globals of other source
// files being set up already. The pointers in the two name maps below point into this object.
const vw::Vocabulary& V = vw::vocabulary();

// Cuts at a comma with a blank, not at blanks, so a phrase such as "sea lion" stays one entry. The
// order is kept, which lets the result stand for an ordered list; set_of is the version for
// comparisons where order does not matter.
std::vector<std::string> words_of(const std::string& csv) {
    std::vector<std::string> out;
    for (auto& w : kv::text::split(csv, ", ")) out.push_back(kv::text::strip(w));
    return out;
}

vw::WordSet set_of(const std::string& csv) {
    return vw::WordSet(words_of(csv));
}

// The number of different words in a list. Compared with the list's own size, it shows whether a
// word is repeated.
std::size_t distinct(const vw::WordList& l) {
    return vw::WordSet(l).size();
}

// A WordSet walks in character order, so the digest does not depend on the order the words were
// listed in, and a repeated word counts once. The newline after each word keeps the borders: "ab",
// "c" and "a", "bc" would otherwise run together into the same text.
std::string sorted_digest(const vw::WordSet& s) {
    std::string all;
    for (const auto& w : s) all += w + "\n";
    return kv::hash::sha256_hex(all);
}

// The tables of the vocabulary by name, for the tables of sizes and of second sources.
std::map<std::string, const vw::WordSet*> named_sets() {
    // Pointers, not copies: the maps are cheap to build in each test, and a size or word read
    // through them is the vocabulary's own. The size test demands that these names and its table
    // of expected sizes match one to one, so a set added here needs a size there.
    return {
        {"CREATURES", &V.CREATURES},
        {"SETTING", &V.SETTING},
        {"DETAIL", &V.DETAIL},
        {"MADE_SUBJECTS", &V.MADE_SUBJECTS},
        {"COMPOUND_CREATURES", &V.COMPOUND_CREATURES},
        {"GENERIC_WORDS", &V.GENERIC_WORDS},
        {"COSMOS_FAR", &V.COSMOS_FAR},
        {"COSMOS_SKY", &V.COSMOS_SKY},
        {"GLOBAL_WORDS", &V.GLOBAL_WORDS},
        {"DEEP_EARTH_STRUCTURE", &V.DEEP_EARTH_STRUCTURE},
        {"DEEP_EARTH_WORDS", &V.DEEP_EARTH_WORDS},
        {"DEEP_EARTH_FREE", &V.DEEP_EARTH_FREE},
        {"HUMAN_FABRIC", &V.HUMAN_FABRIC},
        {"HUMANS", &V.HUMANS},
        {"HISTORY_WORDS", &V.HISTORY_WORDS},
        {"SEA_HISTORY_WORDS", &V.SEA_HISTORY_WORDS},
        {"DEEP_PAST_PERSONS", &V.DEEP_PAST_PERSONS},
        {"DEEP_PAST_HUNTERS", &V.DEEP_PAST_HUNTERS},
        {"HUNT_SIGNS", &V.HUNT_SIGNS},
        {"FORTIFICATION_WORDS", &V.FORTIFICATION_WORDS},
        {"TRADE_WORDS", &V.TRADE_WORDS},
        {"INDOOR_PLACE_WORDS", &V.INDOOR_PLACE_WORDS},
        {"GALLERY_WORDS", &V.GALLERY_WORDS},
        {"DETERMINED_MARKS", &V.DETERMINED_MARKS},
        {"SQUARE_WORDS", &V.SQUARE_WORDS},
        {"CITY_WORDS", &V.CITY_WORDS},
        {"FARM_INTERIOR_WORDS", &V.FARM_INTERIOR_WORDS},
        {"PLACE_MARKS", &V.PLACE_MARKS},
        {"MODERN_MARKS", &V.MODERN_MARKS},
        {"HUMAN_TRACES", &V.HUMAN_TRACES},
        {"MODERN_ADJECTIVES", &V.MODERN_ADJECTIVES},
        {"HUMAN_HOMONYMS", &V.HUMAN_HOMONYMS},
        {"FARM_MARKS", &V.FARM_MARKS},
        {"LIVESTOCK", &V.LIVESTOCK},
        {"MODERN_NO_CARD", &V.MODERN_NO_CARD},
        {"HUMANS_ALL", &V.HUMANS_ALL},
        {"MARK_SOURCE", &V.MARK_SOURCE},
        {"HUMAN_MARKS", &V.HUMAN_MARKS},
        {"EXTINCT", &V.EXTINCT},
        {"EXTINCT_LIVING", &V.EXTINCT_LIVING},
        {"DINOSAUR_NAMES", &V.DINOSAUR_NAMES},
        {"EXTINCT_QUALIFIERS", &V.EXTINCT_QUALIFIERS},
        {"EXTINCT_QUALIFIERS_WEAK", &V.EXTINCT_QUALIFIERS_WEAK},
        {"DEATH_SIGNS", &V.DEATH_SIGNS},
        {"NAME_BREAK", &V.NAME_BREAK},
        {"NAME_BREAK_BEFORE", &V.NAME_BREAK_BEFORE},
        {"NAME_BREAK_AFTER", &V.NAME_BREAK_AFTER},
        {"SENTENCE_END", &V.SENTENCE_END},
        {"DETERMINERS", &V.DETERMINERS},
        {"FIGURE_CUES", &V.FIGURE_CUES},
        {"MEASURE_WORDS", &V.MEASURE_WORDS},
        {"STATION_KINDS", &V.STATION_KINDS},
        {"GASKET_PREPS", &V.GASKET_PREPS},
        {"VERB_CUES", &V.VERB_CUES},
        {"HUMAN_PLACES", &V.HUMAN_PLACES},
        {"HUMAN_ZONE_ONLY", &V.HUMAN_ZONE_ONLY},
        {"HUMAN_FURNITURE", &V.HUMAN_FURNITURE},
        {"HUMAN_PERSONS", &V.HUMAN_PERSONS},
        {"PAST_PERSONS", &V.PAST_PERSONS},
        {"ARMS", &V.ARMS},
        {"RELIC_KINDS", &V.RELIC_KINDS},
        {"PAST_SIGNS", &V.PAST_SIGNS},
        {"ARMS_HOMONYMS", &V.ARMS_HOMONYMS},
        {"PAST_PEOPLE_TAILS", &V.PAST_PEOPLE_TAILS},
        {"PICTURED_SIGNS", &V.PICTURED_SIGNS},
        {"GAME_CREATURES", &V.GAME_CREATURES},
        {"MODERN_SIGNS", &V.MODERN_SIGNS},
        {"YOUNG_OF_SPECIES", &V.YOUNG_OF_SPECIES},
        {"RELIC_KIND_WORDS", &V.RELIC_KIND_WORDS},
        {"BUILT_KIND_WORDS", &V.BUILT_KIND_WORDS},
        {"CITY_KIND_WORDS", &V.CITY_KIND_WORDS},
        {"MODERN_ERA_WORDS", &V.MODERN_ERA_WORDS},
        {"CITY_VIEW_WORDS", &V.CITY_VIEW_WORDS},
        {"MACHINE_AGE_CALLED", &V.MACHINE_AGE_CALLED},
        {"CHRISTIAN_KIND", &V.CHRISTIAN_KIND},
        {"ANCIENT_AGES", &V.ANCIENT_AGES},
        {"VISIBLE_PERSONS", &V.VISIBLE_PERSONS},
        {"AGE_SIGNS", &V.AGE_SIGNS},
        {"OLD_MEDIEVAL", &V.OLD_MEDIEVAL},
        {"STEAM_AGE", &V.STEAM_AGE},
        {"MODERN_PAST_WORDS", &V.MODERN_PAST_WORDS},
        {"FILMED_AGES", &V.FILMED_AGES},
        {"PAST_TITLE_WORDS", &V.PAST_TITLE_WORDS},
        {"PAST_TITLE_AGES", &V.PAST_TITLE_AGES},
        {"VESSEL_WORDS", &V.VESSEL_WORDS},
        {"VESSEL_PARTS", &V.VESSEL_PARTS},
        {"RIVER_WORDS", &V.RIVER_WORDS},
        {"PLACE_PREPS", &V.PLACE_PREPS},
        {"ORIGIN_PREPS", &V.ORIGIN_PREPS},
        {"DESTINATION_CUES", &V.DESTINATION_CUES},
        {"ORIGIN_CUES", &V.ORIGIN_CUES},
        {"PLACE_ARTICLES", &V.PLACE_ARTICLES},
        {"COMPASS_WORDS", &V.COMPASS_WORDS},
        {"AT_TIMES", &V.AT_TIMES},
        {"OWNER_HEADS", &V.OWNER_HEADS},
        {"SACRED_HEADS", &V.SACRED_HEADS},
        {"NEVER_A_PLACE", &V.NEVER_A_PLACE},
        {"NAMED_LANDS", &V.NAMED_LANDS},
        {"SKY_NAMES", &V.SKY_NAMES},
        {"PERSON_TITLES", &V.PERSON_TITLES},
        {"SAINT_TITLES", &V.SAINT_TITLES},
        {"NOUN_USE", &V.NOUN_USE},
        {"OF_ARTICLES", &V.OF_ARTICLES},
        {"PLACE_SKIP_TOPIC", &V.PLACE_SKIP_TOPIC},
        {"CREATURE_TITLES", &V.CREATURE_TITLES},
        {"TITLE_COMPANIONS", &V.TITLE_COMPANIONS},
        {"EMBLEM_QUALIFIERS", &V.EMBLEM_QUALIFIERS},
        {"EMBLEM_OWNERS", &V.EMBLEM_OWNERS},
        {"EMBLEM_CUES", &V.EMBLEM_CUES},
        {"EMBLEM_ALWAYS", &V.EMBLEM_ALWAYS},
        {"DEEP_SEA_STRONG", &V.DEEP_SEA_STRONG},
        {"DEEP_SEA_WEAK", &V.DEEP_SEA_WEAK},
        {"DEEP_SEA_FREE", &V.DEEP_SEA_FREE},
        {"UNDERWATER_SIGNS", &V.UNDERWATER_SIGNS},
        {"UNDER_WORDS", &V.UNDER_WORDS},
        {"MADE_THINGS", &V.MADE_THINGS},
        {"MATERIAL_WORDS", &V.MATERIAL_WORDS},
        {"TOPIC_PHENOMENA", &V.TOPIC_PHENOMENA},
        {"NIGHT_SUBJECT_WORDS", &V.NIGHT_SUBJECT_WORDS},
        {"NIGHT_SIGNS", &V.NIGHT_SIGNS},
        {"SPACE_WORDS", &V.SPACE_WORDS},
        {"COSMOS_SETTING", &V.COSMOS_SETTING},
        {"SPACE_BODIES", &V.SPACE_BODIES},
        {"SPACE_MOONS", &V.SPACE_MOONS},
        {"COSMOS_PLACES", &V.COSMOS_PLACES},
        {"COSMOS_SETTLED", &V.COSMOS_SETTLED},
        {"COSMOS_PERSONS", &V.COSMOS_PERSONS},
        {"COSMOS_CRAFT", &V.COSMOS_CRAFT},
        {"COSMOS_THINGS", &V.COSMOS_THINGS},
        {"COSMOS_JUDGE_WORDS", &V.COSMOS_JUDGE_WORDS},
        {"SPACE_BANS_SAID", &V.SPACE_BANS_SAID},
        {"SPACE_INTERIOR", &V.SPACE_INTERIOR},
        {"SPACE_CITY", &V.SPACE_CITY},
        {"SPACE_SAID", &V.SPACE_SAID},
        {"SEA_WATER", &V.SEA_WATER},
        {"FRESH_WATER", &V.FRESH_WATER},
        {"SHARED_WATER", &V.SHARED_WATER},
        {"GREEN_GENERIC", &V.GREEN_GENERIC},
        {"JUDGE_GREEN_FILLERS", &V.JUDGE_GREEN_FILLERS},
        {"WARM_SEASONS", &V.WARM_SEASONS},
        {"CREATURE_HOMONYMS", &V.CREATURE_HOMONYMS},
    };
}

// The tables whose order means something. They are vectors, so unlike the sets above they could
// hold a word twice, and the size test checks that as well.
std::map<std::string, const vw::WordList*> named_lists() {
    return {
        {"PET_WORDS", &V.PET_WORDS},
        {"HUMAN_BAN", &V.HUMAN_BAN},
        {"PLACE_PERSONS", &V.PLACE_PERSONS},
        {"CHILD_WORDS", &V.CHILD_WORDS},
        {"MEDIA_WORDS", &V.MEDIA_WORDS},
        {"NATURE_MADE_FAMILIES", &V.NATURE_MADE_FAMILIES},
        {"HEAD_NEVER_FAMILIES", &V.HEAD_NEVER_FAMILIES},
        {"MODERN_MORE", &V.MODERN_MORE},
        {"VESSELS_MORE", &V.VESSELS_MORE},
        {"BUILT_MORE", &V.BUILT_MORE},
        {"EXTINCT_SUFFIXES", &V.EXTINCT_SUFFIXES},
        {"DINOSAUR_SUFFIXES", &V.DINOSAUR_SUFFIXES},
        {"DEEP_TIME", &V.DEEP_TIME},
        {"PEOPLE_WORDS", &V.PEOPLE_WORDS},
        {"SETTLEMENT_WORDS", &V.SETTLEMENT_WORDS},
        {"NATURE_CITY_WORDS", &V.NATURE_CITY_WORDS},
        {"PAST_EVENT_WORDS", &V.PAST_EVENT_WORDS},
        {"PAST_LIVING_WORDS", &V.PAST_LIVING_WORDS},
        {"PAST_UNFREED", &V.PAST_UNFREED},
        {"PAST_SITE_WORDS", &V.PAST_SITE_WORDS},
        {"PAST_SITE_SIGNS", &V.PAST_SITE_SIGNS},
        {"PAST_FLAG_WORDS", &V.PAST_FLAG_WORDS},
        {"FLAG_WORDS", &V.FLAG_WORDS},
        {"MASK_WORDS", &V.MASK_WORDS},
        {"FANTASY_WORDS", &V.FANTASY_WORDS},
        {"ERA_TAILS", &V.ERA_TAILS},
        {"DEEP_LOOK", &V.DEEP_LOOK},
        {"SUNLIT_WORDS", &V.SUNLIT_WORDS},
        {"SURFACE_WORDS", &V.SURFACE_WORDS},
        {"UNDER_NOT_SEA", &V.UNDER_NOT_SEA},
        {"LAND_NEEDS", &V.LAND_NEEDS},
        {"COSMOS_THING_PHRASES", &V.COSMOS_THING_PHRASES},
        {"SPACE_MADE", &V.SPACE_MADE},
        {"SPACE_BANS", &V.SPACE_BANS},
        {"PHOTO_JUNK_THINGS", &V.PHOTO_JUNK_THINGS},
        {"POLAR_LOOK", &V.POLAR_LOOK},
        {"WET_TROPICS", &V.WET_TROPICS},
        {"SEA_PLACES", &V.SEA_PLACES},
        {"SEA_CREATURES", &V.SEA_CREATURES},
        {"WATER_UNLESS", &V.WATER_UNLESS},
        {"SEA_LOOK", &V.SEA_LOOK},
        {"VEGETATION", &V.VEGETATION},
        {"GREEN_NEVER", &V.GREEN_NEVER},
        {"GREEN_FOREST", &V.GREEN_FOREST},
        {"GREEN_GRASS", &V.GREEN_GRASS},
        {"HOT_PLANTS", &V.HOT_PLANTS},
        {"GREEN_BANNING_CLIMATES", &V.GREEN_BANNING_CLIMATES},
        {"LANDFORMS", &V.LANDFORMS},
    };
}

// Fixture lines "NAME: word, word, ..." (the downloader's copies and the lists other parts print).
std::map<std::string, std::string> fixture(const std::string& file) {
    // KV_TEST_DIR comes from the build as a string and names the directory that holds the
    // fixtures.
    std::ifstream in(std::string(KV_TEST_DIR) + "/fixtures/" + file);
    // This check does not stop the function: with an unreadable file it goes on and returns an
    // empty map. The callers therefore assert that the map is filled before they loop over it,
    // since an empty loop would check nothing.
    EXPECT_TRUE(in) << file;
    std::map<std::string, std::string> out;
    std::string line;
    while (std::getline(in, line)) {
        // Blank lines and lines that start with # carry no entry.
        if (line.empty() || line[0] == '#') continue;
        // The first colon with a blank parts name from value, so a value may hold further ones. A
        // line that gets this far is expected to have one. If a name comes twice, the later line
        // replaces the earlier.
        auto colon = line.find(": ");
        out[line.substr(0, colon)] = line.substr(colon + 2);
    }
    return out;
}

// The lines a literal table is digested as: its words, or "key=value" for a mapping's entries.
std::vector<std::string> literal_lines(const std::string& name) {
    namespace lit = kvbase::visual_words::literals;
    auto words = [](lit::Words w) { return std::vector<std::string>(w.begin(), w.end()); };
    // The separator goes in front of each word but the first, so no trailing one is left to change
    // the digest.
    auto join = [](lit::Words w, const char* sep) {
        std::string out;
        for (auto x : w) out += (out.empty() ? "" : sep) + std::string(x);
        return out;
    };
    // An entry with rome and roman becomes the line "rome=roman".
    auto pairs = [](lit::Pairs p) {
        std::vector<std::string> out;
        for (auto [a, b] : p) out.push_back(std::string(a) + "=" + std::string(b));
        return out;
    };
    // One line per key, with its words behind the equals sign. The separator is part of the text
    // that is digested, so "," and ", " give different digests, and each table has to keep the one
    // its stored digest was made with.
    auto named = [&](lit::NamedList n, const char* sep) {
        std::vector<std::string> out;
        for (const auto& e : n) out.push_back(std::string(e.key) + "=" + join(e.words, sep));
        return out;
    };
    // Built once, on the first call. KV_T makes the name and the table from one token, so they
    // cannot drift apart. The three entries ending in _LITERAL are named so because the vocabulary
    // has sets of the same plain names that need not equal the literal: HISTORY_WORDS has 330
    // words there, 66 of them grown in from other sets.
    static const std::map<std::string, lit::Words> tables = {
#define KV_T(X) {#X, lit::X}
        KV_T(CREATURES),
        KV_T(SETTING),
        KV_T(DETAIL),
        KV_T(PET_WORDS),
        KV_T(MADE_SUBJECTS),
        KV_T(GENERIC_WORDS),
        KV_T(COSMOS_FAR),
        KV_T(COSMOS_SKY),
        KV_T(GLOBAL_WORDS),
        KV_T(DEEP_EARTH_STRUCTURE),
        KV_T(DEEP_EARTH_WORDS_MORE),
        KV_T(DEEP_EARTH_FREE),
        KV_T(HUMAN_BAN),
        KV_T(HUMAN_FABRIC),
        KV_T(PLACE_PERSONS),
        KV_T(CHILD_WORDS),
        KV_T(MEDIA_WORDS),
        KV_T(NATURE_MADE_FAMILIES),
        KV_T(HEAD_NEVER_FAMILIES),
        KV_T(MODERN_MORE),
        KV_T(VESSELS_MORE),
        KV_T(BUILT_MORE),
        KV_T(HUMANS),
        KV_T(SEA_HISTORY_WORDS),
        KV_T(DEEP_PAST_PERSONS),
        KV_T(DEEP_PAST_HUNTERS),
        KV_T(HUNT_SIGNS),
        KV_T(FORTIFICATION_WORDS),
        KV_T(TRADE_WORDS),
        KV_T(INDOOR_PLACE_WORDS),
        KV_T(GALLERY_WORDS),
        KV_T(DETERMINED_MARKS),
        KV_T(SQUARE_WORDS),
        KV_T(CITY_WORDS),
        KV_T(FARM_INTERIOR_WORDS),
        KV_T(PLACE_MARKS),
        KV_T(MODERN_MARKS),
        KV_T(HUMAN_TRACES),
        KV_T(MODERN_ADJECTIVES),
        KV_T(HUMAN_HOMONYMS),
        KV_T(FARM_MARKS),
        KV_T(LIVESTOCK),
        KV_T(EXTINCT),
        KV_T(EXTINCT_SUFFIXES),
        KV_T(EXTINCT_LIVING),
        KV_T(DINOSAUR_SUFFIXES),
        KV_T(DINOSAUR_NAMES),
        KV_T(DEEP_TIME),
        KV_T(EXTINCT_QUALIFIERS),
        KV_T(EXTINCT_QUALIFIERS_WEAK),
        KV_T(DEATH_SIGNS),
        KV_T(NAME_BREAK),
        KV_T(DETERMINERS),
        KV_T(FIGURE_CUES),
        KV_T(MEASURE_WORDS),
        KV_T(STATION_KINDS),
        KV_T(GASKET_PREPS),
        KV_T(VERB_CUES),
        KV_T(HUMAN_ZONE_ONLY),
        KV_T(HUMAN_FURNITURE_HALL),
        KV_T(HUMAN_FURNITURE_PLURALS),
        KV_T(ARMS),
        KV_T(RELIC_KINDS),
        KV_T(ARMS_HOMONYMS),
        KV_T(PAST_PEOPLE_TAILS),
        KV_T(PICTURED_MORE),
        KV_T(GAME_CREATURES),
        KV_T(PEOPLE_WORDS),
        KV_T(YOUNG_OF_SPECIES),
        KV_T(RELIC_KIND_MORE),
        KV_T(MODERN_ERA_WORDS),
        KV_T(CITY_VIEW_WORDS),
        KV_T(SETTLEMENT_WORDS),
        KV_T(MACHINE_AGE_CALLED),
        KV_T(CHRISTIAN_KIND),
        KV_T(ANCIENT_AGES),
        KV_T(VISIBLE_PERSONS),
        KV_T(PAST_EVENT_WORDS),
        KV_T(PAST_LIVING_WORDS),
        KV_T(PAST_UNFREED),
        KV_T(PAST_SITE_WORDS),
        KV_T(PAST_SITE_SIGNS),
        KV_T(PAST_FLAG_WORDS),
        KV_T(FLAG_WORDS),
        KV_T(MASK_WORDS),
        KV_T(FANTASY_WORDS),
        KV_T(ERA_TAILS),
        KV_T(OLD_MEDIEVAL),
        KV_T(STEAM_AGE),
        KV_T(MODERN_PAST_WORDS),
        KV_T(PAST_TITLE_WORDS),
        KV_T(PAST_TITLE_AGES),
        KV_T(VESSEL_WORDS),
        KV_T(VESSEL_PARTS),
        KV_T(RIVER_WORDS),
        KV_T(PLACE_PREPS),
        KV_T(ORIGIN_PREPS),
        KV_T(DESTINATION_CUES),
        KV_T(ORIGIN_CUES),
        KV_T(PLACE_ARTICLES),
        KV_T(COMPASS_WORDS),
        KV_T(AT_TIMES),
        KV_T(OWNER_HEADS),
        KV_T(SACRED_HEADS),
        KV_T(NEVER_A_PLACE),
        KV_T(NAMED_LANDS),
        KV_T(SKY_NAMES),
        KV_T(PERSON_TITLES),
        KV_T(SAINT_TITLES),
        KV_T(NOUN_USE_MORE),
        KV_T(CREATURE_TITLES),
        KV_T(TITLE_COMPANIONS),
        KV_T(EMBLEM_QUALIFIERS),
        KV_T(EMBLEM_OWNERS),
        KV_T(EMBLEM_CUES),
        KV_T(EMBLEM_ALWAYS),
        KV_T(DEEP_SEA_STRONG),
        KV_T(DEEP_SEA_WEAK),
        KV_T(DEEP_LOOK),
        KV_T(DEEP_SEA_FREE),
        KV_T(SUNLIT_WORDS),
        KV_T(SURFACE_WORDS),
        KV_T(UNDERWATER_SIGNS),
        KV_T(UNDER_NOT_SEA),
        KV_T(LAND_NEEDS),
        KV_T(UNDER_WORDS),
        KV_T(APART_SIGNS_SIGNS),
        KV_T(APART_SIGNS_REFUSE),
        KV_T(MADE_THINGS),
        KV_T(MATERIAL_WORDS),
        KV_T(TOPIC_PHENOMENA),
        KV_T(NIGHT_SUBJECT_WORDS),
        KV_T(NIGHT_SIGNS),
        KV_T(SPACE_WORDS),
        KV_T(COSMOS_SETTING),
        KV_T(SPACE_BODIES),
        KV_T(SPACE_MOONS),
        KV_T(COSMOS_SETTLED),
        KV_T(COSMOS_PERSONS),
        KV_T(COSMOS_CRAFT),
        KV_T(COSMOS_THINGS),
        KV_T(COSMOS_THING_PHRASES),
        KV_T(COSMOS_JUDGE_WORDS),
        KV_T(SPACE_MADE),
        KV_T(SPACE_BANS),
        KV_T(SPACE_BANS_SAID),
        KV_T(PHOTO_JUNK_THINGS),
        KV_T(SPACE_INTERIOR),
        KV_T(SPACE_CITY),
        KV_T(SPACE_SAID_MORE),
        KV_T(POLAR_LOOK),
        KV_T(WET_TROPICS),
        KV_T(SEA_PLACES),
        KV_T(SEA_CREATURES),
        KV_T(WATER_UNLESS),
        KV_T(SEA_WATER),
        KV_T(FRESH_WATER),
        KV_T(SHARED_WATER),
        KV_T(SEA_LOOK),
        KV_T(VEGETATION),
        KV_T(GREEN_NEVER),
        KV_T(GREEN_FOREST),
        KV_T(GREEN_GRASS),
        KV_T(GREEN_GENERIC),
        KV_T(JUDGE_GREEN_FILLERS),
        KV_T(HOT_PLANTS),
        KV_T(POLAR_SIGNS),
        KV_T(POLAR_BANS),
        KV_T(POLAR_UNLESS),
        KV_T(DESERT_SIGNS),
        KV_T(DESERT_WEAK),
        KV_T(TROPICAL_SIGNS),
        KV_T(TROPICAL_BANS_MORE),
        KV_T(TROPICAL_LOOK_MORE),
        KV_T(SAVANNA_SIGNS),
        KV_T(SAVANNA_BANS_MORE),
        KV_T(SAVANNA_LOOK_MORE),
        KV_T(CLIMATE_WEAK_POLAR),
        KV_T(CLIMATE_WEAK_TROPICAL),
        KV_T(CLIMATE_WEAK_DESERT),
        KV_T(CLIMATE_LONE_TROPICAL),
        KV_T(GREEN_BANNING_CLIMATES),
        KV_T(WARM_SEASONS),
        KV_T(LANDFORMS),
        KV_T(CREATURE_HOMONYMS),
        KV_T(HUMAN_PLACES),
        {"HISTORY_WORDS_LITERAL", lit::HISTORY_WORDS},
        {"HUMAN_PERSONS_LITERAL", lit::HUMAN_PERSONS},
        {"PAST_PERSONS_LITERAL", lit::PAST_PERSONS},
#undef KV_T
    };
    if (auto it = tables.find(name); it != tables.end()) return words(it->second);
    static const std::map<std::string, lit::Pairs> pair_tables = {
        {"IRREGULAR", lit::IRREGULAR},
        {"CREATURE_COMPOUNDS", lit::CREATURE_COMPOUNDS},
        {"DEEP_EARTH_KINDS", lit::DEEP_EARTH_KINDS},
        {"DEEP_EARTH_SECOND", lit::DEEP_EARTH_SECOND},
        {"DEMONYMS", lit::DEMONYMS},
        {"LAND_OF", lit::LAND_OF},
        {"REGION_OF", lit::REGION_OF},
        {"BUILT_KINDS", lit::BUILT_KINDS},
        {"TOPIC_SYNONYMS", lit::TOPIC_SYNONYMS},
        {"BODY_ADJECTIVES", lit::BODY_ADJECTIVES},
        {"LANDFORM_KIN", lit::LANDFORM_KIN},
        {"GREEN_KIN", lit::GREEN_KIN},
        {"FAMILY_TREATMENT", lit::FAMILY_TREATMENT},
    };
    if (auto it = pair_tables.find(name); it != pair_tables.end()) return pairs(it->second);
    static const std::map<std::string, lit::NamedList> list_tables = {
        {"LAND_WITHIN", lit::LAND_WITHIN},
        {"RIDDEN_WAY", lit::RIDDEN_WAY},
        {"LOOK_KIN", lit::LOOK_KIN},
        {"IMPLIED_LANDFORMS", lit::IMPLIED_LANDFORMS},
    };
    if (auto it = list_tables.find(name); it != list_tables.end()) return named(it->second, ",");
    // The dotted UNDER_KIN names are answered here, before the general rule for dotted names
    // further down. That rule knows no such table, would search the Pixabay categories for the key
    // and find nothing.
    if (name == "UNDER_KIN.signs") return named(lit::UNDER_KIN_SIGNS, ", ");
    if (name == "UNDER_KIN.names") {
        std::vector<std::string> out;
        // Signs and names are two parallel tables: entry i of one belongs to entry i of the other,
        // so both need the same length and order. The line's key is the joined list of signs and
        // its value the joined list of names.
        for (std::size_t i = 0; i < lit::UNDER_KIN_SIGNS.size(); ++i)
            out.push_back(join(lit::UNDER_KIN_SIGNS[i].words, ", ") + "=" +
                          join(lit::UNDER_KIN_NAMES[i].words, ", "));
        return out;
    }
    if (name == "TITLE_HOURS") return named(lit::TITLE_HOURS, ", ");
    if (name == "GENERAL_MOODS") {
        // The moods with words of their own come from the table. The two added below share the
        // LAND_NEEDS list, so they are digested with that list's name in place of its words;
        // LAND_NEEDS has a digest name of its own among the tables above.
        auto out = named(lit::GENERAL_MOODS_OWN, ", ");
        for (auto mood : {"landscape at dusk", "night landscape"})
            out.push_back(std::string(mood) + "=`LAND_NEEDS`");
        return out;
    }
    auto dot = name.find('.');
    // A name such as "FAMILY_TABLES.kitchen" asks for one entry of a keyed table: the part before
    // the first dot chooses the table, the rest is the key.
    if (dot != std::string::npos) {
        std::string table = name.substr(0, dot), key = name.substr(dot + 1);
        // A prefix other than the two FAMILY ones is taken for the Pixabay categories. A wrong
        // prefix thus ends in the search below, which finds no key and falls through to the empty
        // answer.
        lit::NamedList n = table == "FAMILY_TABLES"  ? lit::FAMILY_TABLES
                           : table == "FAMILY_SIGNS" ? lit::FAMILY_SIGNS
                                                     : lit::PIXABAY_CATEGORY_WORDS;
        for (const auto& e : n)
            if (e.key == key) return words(e.words);
    }
    // An unknown name gives no lines. The digest test refuses an empty result, so a misspelt name
    // in the fixture fails there and is not passed over.
    return {};
}

}  // namespace

TEST(VisualWords, EveryTableHasItsSizeAndKind) {
    // These are numbers of distinct words: adding a word that a set already holds changes nothing
    // here. Some of the sets are derived, so one edited literal can move several numbers. A word
    // new to SEA_HISTORY_WORDS, for example, also enters HISTORY_WORDS.
    std::map<std::string, std::size_t> sets = {
        {"CREATURES", 383},
        {"SETTING", 289},
        {"DETAIL", 17},
        {"MADE_SUBJECTS", 5},
        {"COMPOUND_CREATURES", 2},
        {"GENERIC_WORDS", 58},
        {"COSMOS_FAR", 22},
        {"COSMOS_SKY", 10},
        {"GLOBAL_WORDS", 4},
        {"DEEP_EARTH_STRUCTURE", 3},
        {"DEEP_EARTH_WORDS", 14},
        {"DEEP_EARTH_FREE", 23},
        {"HUMAN_FABRIC", 7},
        {"HUMANS", 160},
        {"HISTORY_WORDS", 330},
        {"SEA_HISTORY_WORDS", 43},
        {"DEEP_PAST_PERSONS", 8},
        {"DEEP_PAST_HUNTERS", 8},
        {"HUNT_SIGNS", 12},
        {"FORTIFICATION_WORDS", 15},
        {"TRADE_WORDS", 42},
        {"INDOOR_PLACE_WORDS", 18},
        {"GALLERY_WORDS", 8},
        {"DETERMINED_MARKS", 4},
        {"SQUARE_WORDS", 2},
        {"CITY_WORDS", 91},
        {"FARM_INTERIOR_WORDS", 47},
        {"PLACE_MARKS", 49},
        {"MODERN_MARKS", 28},
        {"HUMAN_TRACES", 145},
        {"MODERN_ADJECTIVES", 14},
        {"HUMAN_HOMONYMS", 22},
        {"FARM_MARKS", 18},
        {"LIVESTOCK", 30},
        {"MODERN_NO_CARD", 57},
        {"HUMANS_ALL", 944},
        {"MARK_SOURCE", 733},
        {"HUMAN_MARKS", 641},
        {"EXTINCT", 58},
        {"EXTINCT_LIVING", 5},
        {"DINOSAUR_NAMES", 14},
        {"EXTINCT_QUALIFIERS", 9},
        {"EXTINCT_QUALIFIERS_WEAK", 1},
        {"DEATH_SIGNS", 11},
        {"NAME_BREAK", 9},
        {"NAME_BREAK_BEFORE", 19},
        {"NAME_BREAK_AFTER", 10},
        {"SENTENCE_END", 4},
        {"DETERMINERS", 13},
        {"FIGURE_CUES", 6},
        {"MEASURE_WORDS", 17},
        {"STATION_KINDS", 2},
        {"GASKET_PREPS", 4},
        {"VERB_CUES", 25},
        {"HUMAN_PLACES", 145},
        {"HUMAN_ZONE_ONLY", 8},
        {"HUMAN_FURNITURE", 179},
        {"HUMAN_PERSONS", 227},
        {"PAST_PERSONS", 113},
        {"ARMS", 57},
        {"RELIC_KINDS", 26},
        {"PAST_SIGNS", 196},
        {"ARMS_HOMONYMS", 14},
        {"PAST_PEOPLE_TAILS", 11},
        {"PICTURED_SIGNS", 205},
        {"GAME_CREATURES", 4},
        {"MODERN_SIGNS", 214},
        {"YOUNG_OF_SPECIES", 30},
        {"RELIC_KIND_WORDS", 40},
        {"BUILT_KIND_WORDS", 301},
        {"CITY_KIND_WORDS", 208},
        {"MODERN_ERA_WORDS", 3},
        {"CITY_VIEW_WORDS", 6},
        {"MACHINE_AGE_CALLED", 4},
        {"CHRISTIAN_KIND", 10},
        {"ANCIENT_AGES", 15},
        {"VISIBLE_PERSONS", 32},
        {"AGE_SIGNS", 17},
        {"OLD_MEDIEVAL", 20},
        {"STEAM_AGE", 22},
        {"MODERN_PAST_WORDS", 26},
        {"FILMED_AGES", 2},
        {"PAST_TITLE_WORDS", 27},
        {"PAST_TITLE_AGES", 3},
        {"VESSEL_WORDS", 18},
        {"VESSEL_PARTS", 4},
        {"RIVER_WORDS", 4},
        {"PLACE_PREPS", 30},
        {"ORIGIN_PREPS", 4},
        {"DESTINATION_CUES", 25},
        {"ORIGIN_CUES", 9},
        {"PLACE_ARTICLES", 29},
        {"COMPASS_WORDS", 8},
        {"AT_TIMES", 6},
        {"OWNER_HEADS", 33},
        {"SACRED_HEADS", 19},
        {"NEVER_A_PLACE", 63},
        {"NAMED_LANDS", 33},
        {"SKY_NAMES", 34},
        {"PERSON_TITLES", 38},
        {"SAINT_TITLES", 2},
        {"NOUN_USE", 73},
        {"OF_ARTICLES", 31},
        {"PLACE_SKIP_TOPIC", 121},
        {"CREATURE_TITLES", 4},
        {"TITLE_COMPANIONS", 7},
        {"EMBLEM_QUALIFIERS", 7},
        {"EMBLEM_OWNERS", 44},
        {"EMBLEM_CUES", 37},
        {"EMBLEM_ALWAYS", 3},
        {"DEEP_SEA_STRONG", 15},
        {"DEEP_SEA_WEAK", 9},
        {"DEEP_SEA_FREE", 23},
        {"UNDERWATER_SIGNS", 8},
        {"UNDER_WORDS", 31},
        {"MADE_THINGS", 208},
        {"MATERIAL_WORDS", 9},
        {"TOPIC_PHENOMENA", 12},
        {"NIGHT_SUBJECT_WORDS", 25},
        {"NIGHT_SIGNS", 25},
        {"SPACE_WORDS", 47},
        {"COSMOS_SETTING", 28},
        {"SPACE_BODIES", 18},
        {"SPACE_MOONS", 7},
        {"COSMOS_PLACES", 21},
        {"COSMOS_SETTLED", 31},
        {"COSMOS_PERSONS", 11},
        {"COSMOS_CRAFT", 4},
        {"COSMOS_THINGS", 34},
        {"COSMOS_JUDGE_WORDS", 2},
        {"SPACE_BANS_SAID", 2},
        {"SPACE_INTERIOR", 10},
        {"SPACE_CITY", 4},
        {"SPACE_SAID", 61},
        {"SEA_WATER", 36},
        {"FRESH_WATER", 11},
        {"SHARED_WATER", 3},
        {"GREEN_GENERIC", 10},
        {"JUDGE_GREEN_FILLERS", 3},
        {"WARM_SEASONS", 7},
        {"CREATURE_HOMONYMS", 9},
    };
    // Here the size counts entries, repeats included. HUMAN_BAN is the one list where that
    // matters: its 457 entries are 456 different words, with "cgi" in it twice.
    std::map<std::string, std::size_t> lists = {
        {"PET_WORDS", 6},
        {"HUMAN_BAN", 457},
        {"PLACE_PERSONS", 2},
        {"CHILD_WORDS", 12},
        {"MEDIA_WORDS", 12},
        {"NATURE_MADE_FAMILIES", 2},
        {"HEAD_NEVER_FAMILIES", 8},
        {"MODERN_MORE", 86},
        {"VESSELS_MORE", 8},
        {"BUILT_MORE", 44},
        {"EXTINCT_SUFFIXES", 10},
        {"DINOSAUR_SUFFIXES", 5},
        {"DEEP_TIME", 19},
        {"PEOPLE_WORDS", 106},
        {"SETTLEMENT_WORDS", 10},
        {"NATURE_CITY_WORDS", 9},
        {"PAST_EVENT_WORDS", 26},
        {"PAST_LIVING_WORDS", 4},
        {"PAST_UNFREED", 2},
        {"PAST_SITE_WORDS", 7},
        {"PAST_SITE_SIGNS", 2},
        {"PAST_FLAG_WORDS", 2},
        {"FLAG_WORDS", 2},
        {"MASK_WORDS", 2},
        {"FANTASY_WORDS", 17},
        {"ERA_TAILS", 19},
        {"DEEP_LOOK", 4},
        {"SUNLIT_WORDS", 21},
        {"SURFACE_WORDS", 60},
        {"UNDER_NOT_SEA", 1},
        {"LAND_NEEDS", 36},
        {"COSMOS_THING_PHRASES", 2},
        {"SPACE_MADE", 7},
        {"SPACE_BANS", 16},
        {"PHOTO_JUNK_THINGS", 18},
        {"POLAR_LOOK", 24},
        {"WET_TROPICS", 23},
        {"SEA_PLACES", 41},
        {"SEA_CREATURES", 28},
        {"WATER_UNLESS", 29},
        {"SEA_LOOK", 3},
        {"VEGETATION", 75},
        {"GREEN_NEVER", 33},
        {"GREEN_FOREST", 35},
        {"GREEN_GRASS", 15},
        {"HOT_PLANTS", 7},
        {"GREEN_BANNING_CLIMATES", 2},
        {"LANDFORMS", 110},
    };
    auto all_sets = named_sets();
    auto all_lists = named_lists();
    // Equal sizes together with the lookups below prove that both sides hold the same names. at()
    // throws for an expected name that is missing, and a name present only in the map of tables
    // would make the sizes differ.
    EXPECT_EQ(all_sets.size(), sets.size());
    EXPECT_EQ(all_lists.size(), lists.size());
    for (const auto& [name, n] : sets) EXPECT_EQ(all_sets.at(name)->size(), n) << name;
    for (const auto& [name, n] : lists) {
        EXPECT_EQ(all_lists.at(name)->size(), n) << name;
        // A list holds no word twice, but for the reject list's one repeated entry.
        EXPECT_EQ(distinct(*all_lists.at(name)), name == "HUMAN_BAN" ? n - 1 : n) << name;
    }
    // Every entry is one lower-case word of ASCII letters, but the patterns' signs, the phrases and the
    // deep past's hyphenated peoples.
    for (const auto& [name, s] : all_sets) {
        // These sets hold entries that the pattern below would refuse, such as the phrase "outer
        // space" in COSMOS_PLACES or the punctuation in SENTENCE_END.
        if (name == "SENTENCE_END" || name == "COSMOS_PLACES" || name == "FILMED_AGES" ||
            name == "COMPOUND_CREATURES")
            continue;
        // The first character must be a letter or a digit; after it an underscore, an apostrophe
        // or a hyphen may follow as well. A capital, a blank or a stray comma inside a word fails,
        // and so does an empty entry.
        for (const auto& w : *s)
            EXPECT_TRUE(kv::re::fullmatch("[a-z0-9][a-z0-9_'-]*", w)) << name << ": " << w;
    }

    // The sizes are read into plain numbers because the tables have different types and could not
    // stand behind one pointer type as the sets do. FAMILY_OF has 456 entries, one for each
    // different word of HUMAN_BAN.
    struct MapSize {
        const char* name;
        std::size_t size, expected;
    } maps[] = {
        {"IRREGULAR", V.IRREGULAR.size(), 26},
        {"CREATURE_COMPOUNDS", V.CREATURE_COMPOUNDS.size(), 11},
        {"DEEP_EARTH_KINDS", V.DEEP_EARTH_KINDS.size(), 14},
        {"DEEP_EARTH_SECOND", V.DEEP_EARTH_SECOND.size(), 7},
        {"FAMILY_TABLES", V.FAMILY_TABLES.size(), 24},
        {"FAMILY_TREATMENT", V.FAMILY_TREATMENT.size(), 24},
        {"FAMILY_OF", V.FAMILY_OF.size(), 456},
        {"FAMILY_SIGNS", V.FAMILY_SIGNS.size(), 3},
        {"BUILT_KINDS", V.BUILT_KINDS.size(), 20},
        {"DEMONYMS", V.DEMONYMS.size(), 14},
        {"LAND_OF", V.LAND_OF.size(), 46},
        {"REGION_OF", V.REGION_OF.size(), 7},
        {"LAND_WITHIN", V.LAND_WITHIN.size(), 12},
        {"RIDDEN_WAY", V.RIDDEN_WAY.size(), 2},
        {"DEMONYM_ROOTS", V.DEMONYM_ROOTS.size(), 6},
        {"GENERAL_MOODS", V.GENERAL_MOODS.size(), 7},
        {"UNDER_KIN", V.UNDER_KIN.size(), 4},
        {"APART_SIGNS", V.APART_SIGNS.size(), 1},
        {"TOPIC_SYNONYMS", V.TOPIC_SYNONYMS.size(), 9},
        {"TITLE_HOURS", V.TITLE_HOURS.size(), 3},
        {"BODY_ADJECTIVES", V.BODY_ADJECTIVES.size(), 6},
        {"PLAIN_QUOTES", V.PLAIN_QUOTES.size(), 3},
        {"LOOK_KIN", V.LOOK_KIN.size(), 9},
        {"CLIMATES", V.CLIMATES.size(), 4},
        {"CLIMATE_WEAK_SIGNS", V.CLIMATE_WEAK_SIGNS.size(), 3},
        {"CLIMATE_LONE_SIGNS", V.CLIMATE_LONE_SIGNS.size(), 1},
        {"IMPLIED_LANDFORMS", V.IMPLIED_LANDFORMS.size(), 8},
        {"LANDFORM_KIN", V.LANDFORM_KIN.size(), 30},
        {"GREEN_KIN", V.GREEN_KIN.size(), 3},
        {"PIXABAY_CATEGORY_WORDS", V.PIXABAY_CATEGORY_WORDS.size(), 15},
    };
    for (const auto& m : maps) EXPECT_EQ(m.size, m.expected) << m.name;

    // The 24 sizes add up to 456, the number of different HUMAN_BAN words. Moving a word from one
    // family to another therefore changes two numbers here and leaves the sum as it is; a new
    // reject word changes one number and the sum.
    std::map<std::string, std::size_t> families = {{"persons", 49},       {"people_modern", 59},
                                                   {"built_generic", 34}, {"built_places", 50},
                                                   {"furnishings", 22},   {"firelight", 7},
                                                   {"kitchen", 26},       {"beach_gear", 17},
                                                   {"vessels", 11},       {"modern", 69},
                                                   {"space_made", 7},     {"captive", 6},
                                                   {"relics", 3},         {"art", 1},
                                                   {"pictures", 1},       {"arms", 1},
                                                   {"media", 14},         {"unreal", 12},
                                                   {"junk", 22},          {"disaster", 5},
                                                   {"cosmos", 4},         {"pets", 6},
                                                   {"music", 8},          {"bustle", 22}};
    // at() throws for a family that is not expected. A family that went missing would not show in
    // this loop, but it fails the check above that FAMILY_TABLES has 24 entries.
    for (const auto& [family, words] : V.FAMILY_TABLES)
        EXPECT_EQ(words.size(), families.at(family)) << family;
    // Unlike the families, the categories overlap, so these sizes do not add up to a number of
    // words: cathedral, for one, stands under both religion and buildings.
    std::map<std::string, std::size_t> categories = {
        {"science", 61},        {"religion", 79}, {"buildings", 105}, {"places", 65},  {"travel", 47},
        {"transportation", 69}, {"industry", 81}, {"food", 69},       {"music", 59},   {"education", 68},
        {"health", 38},         {"business", 50}, {"sports", 64},     {"fashion", 58}, {"computer", 41}};
    for (const auto& [category, words] : V.PIXABAY_CATEGORY_WORDS)
        EXPECT_EQ(words.size(), categories.at(category)) << category;
    EXPECT_EQ(V.FAMILY_SIGNS.at("kitchen").size(), 32u);
    EXPECT_EQ(V.FAMILY_SIGNS.at("music").size(), 22u);
    EXPECT_EQ(V.FAMILY_SIGNS.at("art").size(), 19u);
}

TEST(VisualWords, DerivedTablesFollowTheirRules) {
    // The reject list: 457 entries, "cgi" at 245 and 431 (from 1), every distinct entry in one family.
    ASSERT_EQ(V.HUMAN_BAN.size(), 457u);
    // The indexes count from 0, so 244 is the 245th entry. The position is part of the check: a
    // word put in before either "cgi" shifts it and fails here even though the sets still agree.
    EXPECT_EQ(V.HUMAN_BAN[244], "cgi");
    EXPECT_EQ(V.HUMAN_BAN[430], "cgi");
    EXPECT_EQ(std::count(V.HUMAN_BAN.begin(), V.HUMAN_BAN.end(), "cgi"), 2);
    vw::WordList family_words;
    for (const auto& [family, words] : V.FAMILY_TABLES)
        family_words.insert(family_words.end(), words.begin(), words.end());
    // The families hold 456 words together, and the next line finds the same 456 different words
    // as in HUMAN_BAN. Both can be true only if no word stands in two families, and that is what
    // lets FAMILY_OF give one family per word.
    EXPECT_EQ(family_words.size(), 456u);
    EXPECT_EQ(vw::WordSet(family_words), vw::WordSet(V.HUMAN_BAN));
    // Both tables give their keys in their own order, so the names are sorted before they are
    // compared; only the sets of names have to agree.
    auto families = V.FAMILY_TABLES.keys(), treated = V.FAMILY_TREATMENT.keys();
    std::sort(families.begin(), families.end());
    std::sort(treated.begin(), treated.end());
    EXPECT_EQ(families, treated);
    // statue, painting and cannon are each the whole of their family, as the sizes of 1 in the
    // size test show. The other three stand for larger families.
    for (auto [word, family] :
         std::initializer_list<std::pair<const char*, const char*>>{{"cgi", "media"},
                                                                    {"painting", "pictures"},
                                                                    {"statue", "art"},
                                                                    {"cannon", "arms"},
                                                                    {"tourists", "people_modern"},
                                                                    {"people", "persons"}})
        EXPECT_EQ(V.FAMILY_OF.at(word), family);
    // These extra lists must stay apart from HUMAN_BAN. The nature list in test_people_bans.cpp is
    // HUMAN_BAN followed by BUILT_MORE and two more lists, so a shared word would come out twice
    // in it.
    for (const auto* more : {&V.MODERN_MORE, &V.VESSELS_MORE, &V.BUILT_MORE})
        for (const auto& w : *more) {
            EXPECT_FALSE(V.FAMILY_OF.contains(w)) << w;
            EXPECT_EQ(std::count(V.HUMAN_BAN.begin(), V.HUMAN_BAN.end(), w), 0) << w;
        }
    // One family for each of five treatments. test_people_bans.cpp shows what two of them do in
    // the human world: "lifted" words leave the list, save those that a later step puts back, and
    // one said sign of a "signs" family drops the whole family.
    EXPECT_EQ(V.FAMILY_TREATMENT.at("persons"), "lifted");
    EXPECT_EQ(V.FAMILY_TREATMENT.at("bustle"), "said");
    EXPECT_EQ(V.FAMILY_TREATMENT.at("music"), "signs");
    EXPECT_EQ(V.FAMILY_TREATMENT.at("cosmos"), "never");
    EXPECT_EQ(V.FAMILY_TREATMENT.at("pets"), "pets");

    // The human world's derived sets.
    vw::WordSet grown;
    // Merged into one set first, so a word found in two of the three would be counted once and not
    // twice below.
    for (const auto* s : {&V.SEA_HISTORY_WORDS, &V.DEEP_PAST_PERSONS, &V.FORTIFICATION_WORDS})
        grown.merge(*s);
    std::size_t only_grown = 0;
    // The sizes 43, 8 and 15 of the three sets add up to 66. A count of 66 therefore proves two
    // things at once: the three share no word, and all their words have reached HISTORY_WORDS. The
    // remaining 330 - 66 = 264 come from the literal.
    for (const auto& w : grown) only_grown += V.HISTORY_WORDS.contains(w) ? 1 : 0;
    EXPECT_EQ(V.HISTORY_WORDS.size(), 330u);
    EXPECT_EQ(only_grown, 66u);  // no word of the three grown-in sets stands in the 264 of the literal
    for (auto w : {"windmill", "windmills", "tractor", "train", "railway"})
        EXPECT_TRUE(V.HUMANS_ALL.contains(w)) << w;
    // windmill belongs to the reject family "modern", is not among the MODERN_NO_CARD words and
    // does count in HUMANS_ALL. The three facts are checked together because a change to one table
    // could silently contradict the others.
    EXPECT_FALSE(V.MODERN_NO_CARD.contains("windmill"));
    EXPECT_TRUE(V.FAMILY_OF.at("windmill") == "modern");
    for (auto w : {"pool", "party", "model", "player", "training", "modern", "plastic", "airplane", "cable"})
        EXPECT_FALSE(V.HUMANS_ALL.contains(w)) << w;
    for (const auto& w : V.HUMANS) EXPECT_TRUE(V.HUMANS_ALL.contains(w)) << w;
    // The numbers close: MARK_SOURCE has 733 words, 87 of them are traces and 5 more are left out
    // below, which leaves the 641 of HUMAN_MARKS.
    std::size_t in_traces = 0;
    for (const auto& w : V.MARK_SOURCE) in_traces += V.HUMAN_TRACES.contains(w) ? 1 : 0;
    EXPECT_EQ(in_traces, 87u);
    std::vector<std::string> classed;
    for (const auto& w : V.MARK_SOURCE)
        if (!V.HUMAN_TRACES.contains(w) && !V.HUMAN_MARKS.contains(w)) classed.push_back(w);
    // Harbours stems to harbour with the class "setting" in the stem test below, and a word with a
    // class cannot be a mark: the loop over HUMAN_MARKS further down demands an empty class.
    // Giving another source word a class would lengthen this list.
    EXPECT_EQ(classed, (std::vector<std::string>{"emperor", "emperors", "harbor", "harbour", "papyrus"}));

    // Places, persons, arms and kinds.
    EXPECT_TRUE(V.FAMILY_OF.at("kitchen") == "kitchen");
    EXPECT_FALSE(V.HUMAN_FURNITURE.contains("kitchen"));
    // Arms are signs of the past but must stay out of PICTURED_SIGNS. That set is the larger of
    // the two, 205 words against 196, so it is easy to take it for one that includes them all.
    for (auto w : {"sword", "helmet", "cannon"}) {
        EXPECT_TRUE(V.ARMS.contains(w) && V.PAST_SIGNS.contains(w)) << w;
        EXPECT_FALSE(V.PICTURED_SIGNS.contains(w)) << w;
    }
    EXPECT_TRUE(V.HUMAN_PLACES.contains("harbour"));
    // harbour is a human place but also carries the class "setting", and the loop below allows no
    // word with a class among the kind words, so it has to be missing here.
    EXPECT_FALSE(V.BUILT_KIND_WORDS.contains("harbour"));
    for (auto w : {"modern", "urban", "industrial"}) EXPECT_FALSE(V.CITY_KIND_WORDS.contains(w)) << w;
    EXPECT_TRUE(V.CITY_KIND_WORDS.contains("skyline"));
    // HUMAN_PERSONS must include these three sets whole. A person added to one of them has to show
    // up there as well.
    for (const auto* s : {&V.PAST_PERSONS, &V.TRADE_WORDS, &V.DEEP_PAST_PERSONS})
        for (const auto& w : *s) EXPECT_TRUE(V.HUMAN_PERSONS.contains(w)) << w;
    // An empty class means that the word is no creature, setting or detail. These sets of the
    // human world may hold no other kind, or one word would speak for nature and for people at
    // once.
    for (const auto* s : {&V.BUILT_KIND_WORDS, &V.CITY_KIND_WORDS, &V.HUMAN_MARKS})
        for (const auto& w : *s) EXPECT_EQ(vw::visual_class(w), "") << w;
    // The people words: the reject list's persons and modern people, in its order, less the space suits.
    vw::WordList people;
    // Rebuilds the list from the families: 49 persons and 59 modern people make 108, and without
    // spacesuit and spacesuits 106 remain, the size of PEOPLE_WORDS. Walking HUMAN_BAN and not the
    // family tables gives the reject list's order, which the comparison below includes.
    for (const auto& w : V.HUMAN_BAN) {
        const std::string& f = V.FAMILY_OF.at(w);
        if ((f == "persons" || f == "people_modern") && w != "spacesuit" && w != "spacesuits")
            people.push_back(w);
    }
    EXPECT_EQ(people, V.PEOPLE_WORDS);

    // World and era lists.
    EXPECT_EQ(V.BUILT_KINDS[2].second, set_of("ruin, ruins, monument, monuments"));
    // A kind is a pair: the words that name it, and the reject words that saying one of them
    // frees. Saying lorry thus frees vehicle and vehicles. The kinds are reached by index, so a
    // new one belongs at the end or these numbers have to move.
    EXPECT_EQ(V.BUILT_KINDS[16].second, set_of("vehicle, vehicles"));
    EXPECT_TRUE(V.BUILT_KINDS[16].first.contains("lorry"));
    EXPECT_EQ(V.BUILT_KINDS[0].first.size(), 16u);
    EXPECT_EQ(V.FLAG_WORDS, V.PAST_FLAG_WORDS);
    // Equal words but two separate tables, so one can change without the other; the addresses show
    // that neither is an alias.
    EXPECT_NE(&V.FLAG_WORDS, &V.PAST_FLAG_WORDS);
    // Neighbours checked one by one: in C++ two string literals without a comma between them join
    // into one, which would leave a single wrong word here in place of two.
    EXPECT_EQ(V.FANTASY_WORDS[10], "spellbooks");
    EXPECT_EQ(V.FANTASY_WORDS[11], "cosplay");

    // Eras, lands and years.
    EXPECT_TRUE(V.FILMED_AGES.contains(""));
    EXPECT_FALSE(V.AGE_SIGNS.contains("ancient") || V.AGE_SIGNS.contains("medieval"));
    // The table leads from the smaller place to the land around it. italy is a value and not a
    // key, as the next line checks.
    EXPECT_EQ(V.LAND_WITHIN.at("venice"), (vw::WordList{"italy"}));
    EXPECT_FALSE(V.LAND_WITHIN.contains("italy"));
    // A region may lie in several lands. This entry is an ordered list, so the order of the five
    // is compared too.
    EXPECT_EQ(V.LAND_WITHIN.at("alps"), words_of("italy, switzerland, austria, france, germany"));
    EXPECT_EQ(V.RIDDEN_WAY.at("trains"), set_of("rail, railroad, railroads, rails, railway, railways"));
    EXPECT_EQ(V.DEMONYMS[0], (vw::OrderedMap<std::string>::Entry{"rome", "roman"}));
    // Index 45 is the last of the 46 entries, so this also fails when an entry is added behind it
    // or one before it is lost.
    EXPECT_EQ(V.LAND_OF[45].first, "australian");
    // An adjective's ending comes with the endings that may take its place in the land's name:
    // siberian without "ian" is "siber", and with "ia" it gives siberia; italian gives italy
    // through "y".
    EXPECT_EQ(V.DEMONYM_ROOTS[0], (std::pair<std::string, vw::WordList>{"ian", {"ia", "y", ""}}));

    // Scenes and the cosmos.
    EXPECT_EQ(V.GENERAL_MOODS[0].signs, &V.LAND_NEEDS);
    // Addresses are compared, not words: both moods must point at the LAND_NEEDS list itself, so
    // that a change to it reaches them. literal_lines writes the same two moods with the list's
    // name.
    EXPECT_EQ(V.GENERAL_MOODS[1].signs, &V.LAND_NEEDS);
    EXPECT_EQ(V.GENERAL_MOODS[6].mood, "horizon at sunset");
    // The pair holds signs first and names second. For the railway the two differ: train is a sign
    // without being a name, and station is a name without being a sign. For the cave below both
    // sides are the same set.
    const auto& railway = V.UNDER_KIN.at("railway");
    EXPECT_TRUE(railway.first.contains("train") && !railway.second.contains("train"));
    EXPECT_TRUE(railway.second.contains("station") && !railway.first.contains("station"));
    EXPECT_EQ(V.UNDER_KIN.at("cave").first, V.UNDER_KIN.at("cave").second);
    // One list holds two kinds of entry: 51 plain words and then 75 words with a leading hyphen,
    // 126 together. The hyphen sets off the refused words, which the literals keep in a table of
    // their own, APART_SIGNS_REFUSE.
    const auto& interior = V.APART_SIGNS.at("interior");
    ASSERT_EQ(interior.size(), 126u);
    // No hyphen among the first 51 and, in the next line, a hyphen on each of the remaining 75:
    // this pins the border between the two parts, which a mere count over the whole list would
    // miss.
    EXPECT_EQ(std::count_if(interior.begin(), interior.begin() + 51, [](auto& e) { return e[0] == '-'; }), 0);
    EXPECT_EQ(std::count_if(interior.begin() + 51, interior.end(), [](auto& e) { return e[0] == '-'; }), 75);
    EXPECT_EQ(interior[51], "-blacksmith");
    EXPECT_EQ(interior.back(), "-coins");
    EXPECT_NE(std::find(interior.begin(), interior.end(), "-man"), interior.end());
    EXPECT_EQ(V.TOPIC_SYNONYMS.at("northern lights"), "aurora");
    EXPECT_EQ(V.TOPIC_SYNONYMS.at("solar eclipse"), "eclipse");
    EXPECT_EQ(V.TITLE_HOURS[0].first, "night");
    EXPECT_TRUE(V.COSMOS_PLACES.contains("outer space") && V.COSMOS_PLACES.contains("shuttle"));
    EXPECT_FALSE(V.COSMOS_PLACES.contains(" outer space") || V.COSMOS_PLACES.contains(" shuttle"));
    EXPECT_TRUE(V.COSMOS_SETTLED.contains("astronaut") && V.COSMOS_PERSONS.contains("astronaut"));
    // What may be said must first be banned: a word here that is missing from SPACE_BANS would
    // free nothing.
    for (const auto& w : V.SPACE_BANS_SAID)
        EXPECT_NE(std::find(V.SPACE_BANS.begin(), V.SPACE_BANS.end(), w), V.SPACE_BANS.end());
    // Equal as lists, so the order counts along with the words.
    EXPECT_EQ(V.SPACE_MADE, V.FAMILY_TABLES.at("space_made"));

    // Climates: the desert's 88 bans in order, the very lists named, the keys each climate has.
    const auto& desert = V.CLIMATES.at("desert");
    // The desert's bans are three lists end to end: 24 polar words, 23 of the wet tropics and 41
    // sea places make 88. Appending them in another order would keep the size but fail the
    // comparison.
    vw::WordList bans = V.POLAR_LOOK;
    bans.insert(bans.end(), V.WET_TROPICS.begin(), V.WET_TROPICS.end());
    bans.insert(bans.end(), V.SEA_PLACES.begin(), V.SEA_PLACES.end());
    ASSERT_EQ(desert.bans->size(), 88u);
    EXPECT_EQ(*desert.bans, bans);
    // The address is compared because the climate refers to the shared list. The savanna points at
    // the same WATER_UNLESS, so an edit there reaches both climates.
    EXPECT_EQ(desert.water, &V.WATER_UNLESS);
    EXPECT_EQ(desert.green, &V.VEGETATION);
    EXPECT_EQ(desert.unsaid, &V.SEA_CREATURES);
    const auto& savanna = V.CLIMATES.at("savanna");
    // Asserted before the pointer is followed. An empty list and no list are different things
    // here: the savanna has a list of weak signs with nothing in it, while the tropical climate
    // below has a null pointer.
    ASSERT_NE(savanna.weak, nullptr);
    EXPECT_TRUE(savanna.weak->empty());
    EXPECT_EQ(savanna.water, &V.WATER_UNLESS);
    const auto& tropical = V.CLIMATES.at("tropical");
    // A null pointer means that the climate has no such entry, so code that reads a climate has to
    // test these four before it follows them.
    EXPECT_TRUE(!tropical.water && !tropical.green && !tropical.weak && !tropical.unsaid);
    EXPECT_EQ(tropical.bans->size(), 32u);
    EXPECT_EQ(tropical.look->size(), 60u);
    EXPECT_EQ(savanna.bans->size(), 36u);
    EXPECT_EQ(savanna.look->size(), 24u);
    EXPECT_EQ(V.CLIMATES.at("polar").bans->size(), 134u);
    EXPECT_EQ(V.CLIMATES.at("polar").unless->size(), 17u);
    EXPECT_EQ(V.CLIMATES.keys(), words_of("polar, desert, tropical, savanna"));
    // keys names the entries the climate was given: the desert has neither "look" nor "unless".
    // The order is fixed as well.
    EXPECT_EQ(desert.keys, words_of("signs, bans, water, green, weak, unsaid"));
    EXPECT_EQ(V.CLIMATE_LONE_SIGNS.keys(), (std::vector<std::string>{"tropical"}));
    std::vector<std::string> lake_kin;
    // Each kinship is stored once as a pair, and a word may stand on either side of it, so both
    // sides have to be searched. For a pair with lake on the right the left word is taken, and the
    // other way round.
    for (const auto& [a, b] : V.LANDFORM_KIN)
        if (a == "lake" || b == "lake") lake_kin.push_back(a == "lake" ? b : a);
    EXPECT_EQ(lake_kin, words_of("loch, lochan, tarn, lagoon"));
    for (auto [category, word] :
         std::initializer_list<std::pair<const char*, const char*>>{{"religion", "cathedral"},
                                                                    {"buildings", "cathedral"},
                                                                    {"places", "inn"},
                                                                    {"travel", "inn"},
                                                                    {"education", "desk"},
                                                                    {"business", "desk"},
                                                                    {"music", "bell"},
                                                                    {"music", "bells"},
                                                                    {"buildings", "bell"},
                                                                    {"religion", "buddha"},
                                                                    {"music", "orchestra"},
                                                                    {"music", "orchestras"}})
        EXPECT_TRUE(V.PIXABAY_CATEGORY_WORDS.at(category).contains(word)) << category << " " << word;
    // Plurals are not added by rule: buildings lists bell but not bells, while music lists both.
    EXPECT_FALSE(V.PIXABAY_CATEGORY_WORDS.at("buildings").contains("bells"));
}

TEST(VisualWords, TablesEqualTheirSecondSources) {
    // The downloader's copies and the lists printed beside a rule, word for word (lists in order).
    auto copies = fixture("visual_words_copies.txt");
    auto sets = named_sets();
    auto lists = named_lists();
    const vw::WordSet& reject = vw::reject_list_vocabulary();
    // Without this a missing or empty fixture would leave the loop with nothing to do and the test
    // would pass unchecked.
    ASSERT_FALSE(copies.empty());
    for (const auto& [key, csv] : copies) {
        std::string name = key.substr(0, key.find(' '));  // "NAME (source)"; the downloader's copies are sets
        // Comes first because the reject words are no table of the two name maps; they are built
        // by a function of their own.
        if (name == "REJECT_LIST_WORDS") {
            EXPECT_EQ(reject.size(), 632u);
            EXPECT_EQ(reject, set_of(csv)) << key;
        } else if (lists.count(name) && key.find("downloader") == std::string::npos) {
            // A copy that is not the downloader's is compared as a list, so order and repeats have
            // to match.
            EXPECT_EQ(*lists.at(name), words_of(csv)) << key;
        } else if (lists.count(name)) {
            // The downloader keeps sets, so both sides are turned into sets first: order no longer
            // counts, and the second "cgi" of HUMAN_BAN falls away.
            EXPECT_EQ(vw::WordSet(*lists.at(name)), set_of(csv)) << key;
        } else {
            // Stops the test with the fixture's key in the message when a name is unknown; the
            // lookup in the next line would only throw.
            ASSERT_TRUE(sets.count(name)) << key;
            EXPECT_EQ(*sets.at(name), set_of(csv)) << key;
        }
    }
    // Every literal table, as the sorted digest of its words read from its text by another route.
    auto digests = fixture("visual_words_digests.txt");
    // A floor against a fixture that was cut short: a handful of matching digests must not pass
    // for the whole.
    ASSERT_GT(digests.size(), 250u);
    for (const auto& [name, digest] : digests) {
        auto lines = literal_lines(name);
        ASSERT_FALSE(lines.empty()) << name;
        // The set sorts the lines and drops repeats before the digest is taken, so this route
        // proves which words a table has, not their order. The order is checked by the list copies
        // above and by the indexed checks of the earlier tests.
        EXPECT_EQ(sorted_digest(vw::WordSet(lines)), digest) << name;
    }
    // The copies compare as sets where the copy is one; lists keep their order where the source lists them.
}

TEST(VisualWords, StemsAndClasses) {
    // A stem is lower-case and trimmed of blanks and quotes. A plural is cut only when that leads
    // to a known word: canyons gives canyon, but cathedrals and cats come back whole. stages is
    // kept by an entry of IRREGULAR, since cutting "es" would leave stag. Extinct animals such as
    // mammoths do get a stem but no class, and sea star has none either, though sea lion is a
    // creature.
    struct Case {
        const char* word;
        const char* stem;
        const char* klass;
    } cases[] = {
        {"Penguins", "penguin", "creature"},
        {"PENGUINS", "penguin", "creature"},
        {" Penguins ", "penguin", "creature"},
        {"'penguins'", "penguin", "creature"},
        {"oceans", "ocean", "setting"},
        {"driftwood", "driftwood", "setting"},
        {"geese", "goose", "creature"},
        {"calves", "calf", "creature"},
        {"octopi", "octopus", "creature"},
        {"fungi", "fungus", "setting"},
        {"cacti", "cactus", "setting"},
        {"leaves", "leaf", "setting"},
        {"stages", "stages", ""},
        {"does", "does", ""},
        {"cats", "cats", ""},
        {"dog", "dog", ""},
        {"horses", "horse", "creature"},
        {"hooves", "hoof", "detail"},
        {"lilies", "lily", "setting"},
        {"canyons", "canyon", "setting"},
        {"mammoths", "mammoth", ""},
        {"velociraptors", "velociraptor", ""},
        {"dodoes", "dodo", ""},
        {"dodo's", "dodo'", ""},  // the singular's test trims its apostrophe; the answer keeps it
        {"aurochs", "aurochs", ""},
        {"solenodons", "solenodons", ""},
        {"toxodons", "toxodon", ""},
        {"sea stars", "sea stars", ""},
        {"flies", "flies", ""},
        {"species", "species", ""},
        {"boxes", "boxes", ""},
        {"crusts", "crusts", ""},
        {"cathedrals", "cathedrals", ""},
        {"butterflies", "butterfly", "creature"},
        {"foxes", "fox", "creature"},
        {"nests", "nest", "detail"},
        {"feathers", "feather", "detail"},
        {"Harbours", "harbour", "setting"},
        {"starfish", "starfish", "creature"},
        {"jellyfish", "jellyfish", "creature"},
        {"puma", "puma", "creature"},
        {"sea star", "sea star", ""},
        {"sea lion", "sea lion", "creature"},
        {"sea lions", "sea lion", "creature"},
        {"prairie dog", "prairie dog", "creature"},
        {"dinosaurs", "dinosaur", ""},
        {"", "", ""},
        {"   ", "", ""},
        {"grass", "grass", "setting"},
        {"Éclair", "éclair", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vw::stem(c.word), c.stem) << c.word;
        EXPECT_EQ(vw::visual_class(c.word), c.klass) << c.word;
        // The class is made a std::string because comparing two const char pointers with != would
        // compare addresses and not letters.
        EXPECT_EQ(vw::is_visual(c.word), std::string(c.klass) != "") << c.word;
    }
    // Endings such as "saurus" and "odon" reveal extinct animals that no table needs to list, but
    // the ending alone, as in saur, is no animal. solenodon and chaetodon end the same way and are
    // refused, and so are raptor and raptors, although velociraptor is extinct.
    struct Extinct {
        const char* word;
        bool extinct;
    } extinct[] = {
        {"Troodon", true},      {"edmontosaurus", true},  {"Toxodon", true},    {"stegosaur", true},
        {"kentrosaurus", true}, {"dimorphodon", true},    {"crocodon", true},   {"saur", false},
        {"chaetodon", false},   {"xenodons", false},      {"solenodon", false}, {"raptors", false},
        {"raptor", false},      {"cactus", false},        {"dodos", true},      {"moas", true},
        {"trilobites", true},   {"brontosauruses", true}, {"", false},          {"megalodons", true},
    };
    for (const auto& c : extinct) EXPECT_EQ(vw::is_extinct(c.word), c.extinct) << c.word;
    // The suffix rule takes its word as it comes: no lower-casing, no trimming.
    EXPECT_TRUE(vw::_extinct_by_suffix("toxodon"));
    // The blank hides the ending, so the rule fails; is_extinct is the one that accepts capitals,
    // as Troodon and Toxodon show above.
    EXPECT_FALSE(vw::_extinct_by_suffix("toxodon "));
    EXPECT_FALSE(vw::_extinct_by_suffix("solenodon"));
    EXPECT_FALSE(vw::_extinct_by_suffix("emperor"));
}

TEST(VisualWords, FormsAndBodies) {
    // The forms are cast wide and may include strings that are no words. Boxes gives box by
    // dropping "es", boxe by dropping "s", and boxeses as a further plural. A y after a consonant
    // turns into "ies", as in cities, but after a vowel it stays, as in days. For a word in o both
    // plurals are given: volcanos and volcanoes.
    struct Case {
        const char* entry;
        const char* forms;
    } cases[] = {
        {"seals", "seals, seal, sealses"},
        {"city", "city, cities"},
        {"day", "day, days"},
        {"volcano", "volcano, volcanos, volcanoes"},
        {" Boxes ", "boxes, box, boxe, boxeses"},
        {"berries", "berries, berry, berri, berrie, berrieses"},
        {"star", "star, stars"},
        {"jelly", "jelly, jellies"},
        {"church", "church, churches"},
    };
    for (const auto& c : cases) {
        vw::Forms want;
        for (const auto& f : words_of(c.forms)) want.insert(f);
        EXPECT_EQ(vw::_forms_of(c.entry), want) << c.entry;
    }

    using B = std::vector<std::string>;
    // One empty text is still one body, while the empty list at the end of this test has none.
    EXPECT_EQ(vw::_as_bodies(""), (B{""}));
    EXPECT_EQ(vw::_as_bodies("A long body."), (B{"A long body."}));
    // Single words are trimmed, the empty and blank ones fall away, and the rest becomes one text.
    EXPECT_EQ(vw::_as_bodies(B{"penguins", " ice ", "", "  "}), (B{"penguins ice"}));
    EXPECT_EQ(vw::_as_bodies(B{"A long body.", "seals"}), (B{"A long body.", "seals"}));
    // " a b " holds two words, so the entries are now whole bodies: the blanks around it are kept,
    // the empty entry goes, and "c" is not joined to its neighbour.
    EXPECT_EQ(vw::_as_bodies(B{" a b ", "", "c"}), (B{" a b ", "c"}));  // bodies are kept untrimmed
    EXPECT_EQ(vw::_as_bodies(B{}), B{});
}

TEST(VisualWords, CreatureCompounds) {
    using L = std::vector<std::string>;
    // The compounds are indexed by their last word. For "lion" the entry lists the words that may
    // come before it, each with the creature meant, so a reader of text needs to look back one
    // word only when it meets such a head.
    auto heads = vw::_compound_heads();
    EXPECT_EQ(heads.keys(), words_of("star, jelly, lion, cow, dog"));
    EXPECT_EQ(heads.at("lion"), (vw::CompoundPairs{{"sea", "sea lion"}, {"mountain", "puma"}}));
    // Six compounds end in star and two in lion; with one each for jelly, cow and dog that makes
    // the 11 entries of CREATURE_COMPOUNDS.
    EXPECT_EQ(heads.at("star").size(), 6u);

    // Only the second word is replaced and the first stays, so the list keeps its length and
    // positions found before folding still fit. The pair has to stand in this order and side by
    // side, in lower case and without an apostrophe: "stars", "sea" and "Sea", "stars" remain as
    // they are.
    struct Fold {
        L in, out;
    } folds[] = {
        {{"stars", "sea"}, {"stars", "sea"}},
        {{"sea", "stars"}, {"sea", "starfish"}},
        {{"sea", "lions"}, {"sea", "sea lion"}},
        {{"sea", "cows"}, {"sea", "manatee"}},
        {{"prairie", "dogs"}, {"prairie", "prairie dog"}},
        {{"mountain", "lion"}, {"mountain", "puma"}},
        {{"Sea", "stars"}, {"Sea", "stars"}},
        {{"sea", "Stars"}, {"sea", "Stars"}},
        {{"sea", "stars'"}, {"sea", "stars'"}},
        {{"the", "stars", "at", "night"}, {"the", "stars", "at", "night"}},
        {{"moon", "jellies", "and", "sea", "stars"}, {"moon", "jellyfish", "and", "sea", "starfish"}},
        {{}, {}},
    };
    for (const auto& f : folds) EXPECT_EQ(vw::fold_compounds(f.in), f.out);

    using M = std::vector<std::pair<std::string, std::string>>;
    // A template lambda, since the bodies are passed once as a list and once as a plain text. The
    // result is copied into a vector of pairs so that its order is compared as well.
    auto said = [](const auto& bodies) {
        auto m = vw::creature_compounds(bodies);
        return M(m.begin(), m.end());
    };
    // The key is the creature and the value is the wording found in the text. sea stars is said
    // twice against once for sea star, so the plural is reported.
    EXPECT_EQ(said(L{"sea stars sea star sea stars", "feather star and a feather star"}),
              (M{{"starfish", "sea stars"}}));
    EXPECT_EQ(said(L{"sea star, sea star. brittle stars; brittle star"}), (M{{"starfish", "brittle star"}}));
    EXPECT_EQ(said(L{"a sea star and sea stars"}), (M{{"starfish", "sea star"}}));
    // The creatures come in the order the text says them: the puma is first here, although sea
    // stands before mountain under the head "lion".
    EXPECT_EQ(said(std::string_view("Mountain lions hunt. Sea lions rest.")),
              (M{{"puma", "mountain lions"}, {"sea lion", "sea lions"}}));
    // A hyphen between the two words or a possessive on the second keeps them from counting as a
    // compound.
    EXPECT_EQ(said(std::string_view("sea-stars and a sea star's arm")), M{});
    // A full stop between the words does not part them, and the capital is lowered, so this still
    // reads as sea stars.
    EXPECT_EQ(said(std::string_view("the sea. Stars")), (M{{"starfish", "sea stars"}}));
    EXPECT_EQ(said(L{"sea", "stars"}), (M{{"starfish", "sea stars"}}));  // a flat word list is one body
    EXPECT_EQ(said(std::string_view("no compound here")), M{});
    EXPECT_EQ(vw::compound_page_forms("starfish", std::string_view("no compound here")), L{});
    // Gives both the singular and the plural of a compound as soon as one of them is said, in
    // alphabetical order, which puts jellies before jelly.
    EXPECT_EQ(vw::compound_page_forms("jellyfish", std::string_view("moon jellies drift")),
              (L{"moon jellies", "moon jelly"}));
    // The text does hold a compound, but it means the jellyfish; only compounds of the creature
    // asked for are returned.
    EXPECT_EQ(vw::compound_page_forms("starfish", std::string_view("moon jellies drift")), L{});
    EXPECT_EQ(vw::compound_page_forms("starfish", L{"sea stars", "a sun star"}),
              (L{"sea star", "sea stars", "sun star", "sun stars"}));
}

TEST(VisualWords, GenericFarCosmosAndDeepEarth) {
    // Capitals and plurals do not matter. With the second argument set, none of these words counts
    // as far any longer.
    for (auto w : {"Mars", "JUPITER", "planets", "galaxies", "Earth", "worlds", "milky"}) {
        EXPECT_TRUE(vw::cosmos_far(w)) << w;
        EXPECT_FALSE(vw::cosmos_far(w, true)) << w;
    }
    // Blanks are not trimmed here, unlike in stem. The possessive fails as well, and so does the
    // phrase "milky way", although milky alone passes above.
    for (auto w : {"", "earth's", " mars", "mars ", "milky way", "sky"}) EXPECT_FALSE(vw::cosmos_far(w)) << w;
    for (auto w : {"Oceans", "skies", "breezes", "timelapse", "planet"}) EXPECT_TRUE(vw::generic_for(w)) << w;
    // The flag takes planet out of the generic words but leaves sky in, so it touches part of the
    // list and does not switch the test off.
    EXPECT_FALSE(vw::generic_for("planet", true));
    EXPECT_TRUE(vw::generic_for("sky", true));
    for (auto w : {"penguins", ""}) EXPECT_FALSE(vw::generic_for(w)) << w;
    for (auto w : {"Magma", "Core", "lavas"}) EXPECT_TRUE(vw::is_deep_earth(w)) << w;
    // lavas passes above and crusts does not, because crusts has no known singular: the stem test
    // gives it back unchanged, and so it does not equal crust.
    for (auto w : {"crusts", "mantles", "volcano", ""}) EXPECT_FALSE(vw::is_deep_earth(w)) << w;
    EXPECT_EQ(V.DEEP_EARTH_KINDS.at("magma"), "lava flow");
    EXPECT_EQ(V.DEEP_EARTH_SECOND.at("molten metal"), "molten metal pouring");
    EXPECT_EQ(V.DEEP_EARTH_KINDS[13].first, "metal");
}

TEST(VisualWords, Patterns) {
    using L = std::vector<std::string>;
    EXPECT_EQ(V.WORD.findall("a sea-otter's den, I x"), (L{"sea-otter's", "den"}));
    // The curly apostrophe is no part of a word for this pattern, so Rome ends there and the lone
    // s is dropped for its length. The accented letter ends caf in the same way.
    EXPECT_EQ(V.WORD.findall("Rome\u2019s caf\u00e9 3d"), (L{"Rome", "caf"}));
    // RAW cuts at the hyphen, keeps single letters such as the d of 3d, and leaves the trailing
    // apostrophe on dogs'. The raw scanners trim that apostrophe, which is why the test that
    // compares them with this pattern trims it too.
    EXPECT_EQ(V.RAW.findall("don't dogs' sea-otter 3d"), (L{"don't", "dogs'", "sea", "otter", "d"}));
    EXPECT_EQ(V.RAW_CASED.findall("'Rome's"), (L{"Rome's"}));
    // Punctuation marks come out as tokens of their own, so a reader of names can see where a name
    // is broken off. The possessive stays inside its word.
    EXPECT_EQ(V.NAME_TOKEN.findall("Rome's (old) city, \"here\"; at: last!"),
              (L{"Rome's", "(", "old", ")", "city", ",", "\"", "here", "\"", ";", "at", ":", "last", "!"}));
    // The cut falls behind the full stop, which stays with its sentence, and at an empty line. A
    // comma does not cut.
    EXPECT_EQ(V.SENTENCE_SPLIT.split("Triceratops. A herd, then\n\nmore"),
              (L{"Triceratops.", "A herd, then", "more"}));
    // A year needs a cue to count as one: "in", "since" or an era mark behind it, with "late" or
    // "mid" allowed between. 1839 is accepted and 1838 in the next loop is not, so the range
    // begins at 1839. 2005 is refused too, and so is 19165, whose first four digits look like a
    // year.
    for (auto t : {"in 1916", "in the late 1890s", "in 1839", "since the mid 1950", "1916 AD", "1916ce"})
        EXPECT_TRUE(V.MODERN_YEAR.search(t)) << t;
    for (auto t : {"in 1838", "in 2005", "in 19165"}) EXPECT_FALSE(V.MODERN_YEAR.search(t)) << t;
    for (auto t : {"the winter of 1888", "in 1666", "1666 AD"}) EXPECT_TRUE(V.DATED_YEAR.search(t)) << t;
    // A number without a cue is no date, and "born" is not one of the cues. "in 1900" has its cue
    // but fails on the year, while 1888 passes above.
    for (auto t : {"1666", "born 1666", "in 1900"}) EXPECT_FALSE(V.DATED_YEAR.search(t)) << t;
    auto m = V.DEMONYM.search("the Roman soldiers");
    // Asserted, because the groups below are read through the match and there is none to read if
    // the search fails.
    ASSERT_TRUE(m);
    EXPECT_EQ(m->group(1), "Roman");
    EXPECT_EQ(m->group(2), "soldiers");
    // Each text misses by one thing: capitals throughout, a place where an adjective is needed, a
    // letter in front of the word, a name that is nothing but the ending, and a noun with a
    // capital.
    for (auto t : {"ROMAN soldiers", "Rome soldiers", "xRoman soldiers", "Ian walks", "Roman Soldiers"})
        EXPECT_FALSE(V.DEMONYM.search(t)) << t;
    // The pattern judges the shape alone: Japan passes because it ends like an adjective. The word
    // tests decide the rest; _names_an_age and _land_demonym both refuse japan.
    for (auto t : {"Gothic", "Venetian", "Japan"}) EXPECT_TRUE(V.ADJECTIVE_SHAPE.fullmatch(t)) << t;
    EXPECT_FALSE(V.ADJECTIVE_SHAPE.fullmatch("Thai"));
    // Finds the name at the end of the text before a position, past the comma and the blank that
    // follow it.
    EXPECT_EQ(V.DEMONYM_TAIL.search("near old Rome, ")->group(1), "Rome");
    // Semicolon, colon and comma do not end a sentence, so a capital after them still counts as a
    // name; proper_nouns finds Iceland in "Iceland; Iceland: Greenland" for that reason.
    for (auto s : {";", ":", ","}) EXPECT_FALSE(V.SENTENCE_END.contains(s));
}

TEST(VisualWords, CatalogueEdges) {
    EXPECT_EQ(V.DEEP_TIME.back(), "prehistoric");
    EXPECT_TRUE(V.EXTINCT_QUALIFIERS.contains("prehistoric"));
    // ORIGIN_PREPS has just four words, so these are the whole set, and each is also one of the
    // PLACE_PREPS. Code that tells origin from place has to ask for the origin first.
    for (auto p : {"from", "to", "toward", "towards"})
        EXPECT_TRUE(V.PLACE_PREPS.contains(p) && V.ORIGIN_PREPS.contains(p)) << p;
    std::vector<std::string> peak_kin;
    // Both sides of each pair are searched, as for lake above, since the table stores a kinship
    // once.
    for (const auto& [a, b] : V.LANDFORM_KIN)
        if (a == "peak" || b == "peak") peak_kin.push_back(a == "peak" ? b : a);
    EXPECT_EQ(peak_kin, words_of("hill, summit, mountain"));
    // The table maps code points, not bytes: in UTF-8 each of these curly signs takes three bytes
    // and its straight partner one, so a text gets shorter when it is replaced.
    EXPECT_EQ(V.PLAIN_QUOTES, (std::vector<std::pair<char32_t, char32_t>>{
                                  {U'\u2019', U'\''}, {U'\u201C', U'"'}, {U'\u201D', U'"'}}));
    EXPECT_EQ(V.IRREGULAR[0], (vw::OrderedMap<std::string>::Entry{"geese", "goose"}));
    // Mapped to itself, which stops the plural rules before they can cut stages down to stag.
    EXPECT_EQ(V.IRREGULAR.at("stages"), "stages");
    EXPECT_EQ(V.CREATURE_COMPOUNDS.keys().front(), "sea star");
    EXPECT_EQ(V.CREATURE_COMPOUNDS.at("mountain lion"), "puma");
    // An irregular plural is listed beside its singular, so a lookup without stemming finds it
    // too.
    EXPECT_TRUE(V.CREATURES.contains("geese") && V.CREATURES.contains("goose"));
    EXPECT_EQ(V.BODY_ADJECTIVES.at("earth"), (vw::WordList{"terrestrial"}));
    EXPECT_EQ(V.CLIMATE_WEAK_SIGNS.at("tropical"), set_of("palm, palms"));
    EXPECT_EQ(V.GREEN_BANNING_CLIMATES, words_of("polar, desert"));
    // A set walks in plain character order, whatever order its words were added in.
    vw::WordSet s{"b", "a", "c"};
    EXPECT_EQ(s.sorted(), words_of("a, b, c"));
    // The copy owns its words: taking a out of s must leave it in the copy, which the next lines
    // check before the copy is moved on.
    vw::WordSet copy = s;
    s.erase("a");
    EXPECT_TRUE(copy.contains("a") && !s.contains("a"));
    vw::WordSet moved = std::move(copy);
    EXPECT_TRUE(moved.contains("a") && moved.contains("c"));
}

// Membership stays exact through growth, removals in the middle of probe runs, copies and moves: checked
// against a std::set over a long random walk of inserts and erases of words from a small pool (so that the
// same slots are hit again and again).
TEST(WordSetTest, MembershipFollowsInsertsAndErases) {
    std::vector<std::string> pool;
    // 7919 shares no factor with 1000, so the 300 remainders differ and so do the words: 0, 1 and
    // 2 give w0 with the tail, w919 and w838. Every third word has the long tail, which mixes
    // short and long words in one set.
    for (int i = 0; i < 300; ++i) pool.push_back("w" + std::to_string(i * 7919 % 1000) + (i % 3 == 0 ? "long-enough-tail" : ""));
    vw::WordSet set;
    std::set<std::string> model;
    // A fixed start value makes the walk the same on every run, so a failure can be repeated.
    std::uint64_t r = 12345;
    // A linear congruential generator; the multiplication wraps around, which is well defined for
    // unsigned numbers. The shift drops the low 33 bits because the low bits of such a generator
    // repeat in short cycles, and the remainders taken below would show it.
    auto next = [&] { return (r = r * 6364136223846793005ULL + 1442695040888963407ULL) >> 33; };
    for (int step = 0; step < 20000; ++step) {
        const std::string& w = pool[next() % pool.size()];
        // One step in three erases and two insert, so about 200 of the 300 words are present once
        // the walk has settled. Erasing an absent word and inserting a present one happen often as
        // well, and both must change nothing, as in the std::set.
        if (next() % 3 == 0) {
            set.erase(w);
            model.erase(w);
        } else {
            set.insert(w);
            model.insert(w);
        }
        // Compares at steps 999, 1999 and so on up to 19999, the last step, so the copies below
        // are taken from a set that has just been checked.
        if (step % 1000 == 999) {
            // Absent words are asked for as well as present ones. The check is an assertion
            // because after one difference the two sets no longer run in step, and further
            // messages would tell nothing new.
            for (const std::string& p : pool) ASSERT_EQ(set.contains(p), model.count(p) != 0) << p << " at " << step;
            // A std::set walks in sorted order, so this checks the order of the WordSet too. The
            // form with four iterators also fails when the lengths differ.
            ASSERT_TRUE(std::equal(set.begin(), set.end(), model.begin(), model.end()));
        }
    }
    const vw::WordSet copy = set;
    vw::WordSet moved = vw::WordSet(set);
    for (const std::string& p : pool) {
        EXPECT_EQ(copy.contains(p), model.count(p) != 0) << p;
        EXPECT_EQ(moved.contains(p), model.count(p) != 0) << p;
    }
    // A set without words must not claim the empty word: a free slot may not be read as an entry
    // that happens to be empty.
    EXPECT_FALSE(vw::WordSet().contains(""));
    vw::WordSet reserved;
    // Room set aside adds no members. After the insert the empty word is a real member, and
    // another absent word is still refused.
    reserved.reserve(100);
    reserved.insert("");
    EXPECT_TRUE(reserved.contains(""));
    EXPECT_FALSE(reserved.contains("a"));
}
