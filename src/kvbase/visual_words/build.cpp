// Building the vocabulary: every table from its literal, and the derived tables by their rules, in the
// module's own order. The derived tables that need a word's class ask this object under construction.
#include <algorithm>

#include "common/text.h"
#include "kvbase/visual_words.h"
#include "kvbase/visual_words/literals.h"

namespace kvbase::visual_words {

namespace {

namespace lit = literals;

WordSet set_of(lit::Words words) {
    return WordSet(words);
}

// Copies the literal's words into owned strings, keeping their order and any repeats. The sets
// made by set_of and set_of_words keep neither, so a table whose order matters has to be a
// WordList.
WordList list_of(lit::Words words) {
    return WordList(words.begin(), words.end());
}

// Entries go in one by one in the literal's order, and that order counts: index_lookups later
// refers to IRREGULAR entries by their position.
OrderedMap<std::string> map_of(lit::Pairs pairs) {
    OrderedMap<std::string> out;
    for (const auto& [k, v] : pairs) out.add(std::string(k), std::string(v));
    return out;
}

OrderedMap<WordList> lists_of(lit::NamedList named) {
    OrderedMap<WordList> out;
    for (const auto& n : named) out.add(std::string(n.key), list_of(n.words));
    return out;
}

OrderedMap<WordSet> sets_of(lit::NamedList named) {
    OrderedMap<WordSet> out;
    for (const auto& n : named) out.add(std::string(n.key), set_of(n.words));
    return out;
}

WordSet set_of_words(const WordList& words) {
    return WordSet(words);
}

// Takes addresses so that the source tables are read and not copied into the argument list. Each
// pointer is dereferenced, so none may be null, and each set needs a name; that is why callers put
// family_words() or set_of() results into locals first. The sources stay as they were.
WordSet united(std::initializer_list<const WordSet*> sets) {
    WordSet out;
    for (const WordSet* s : sets) out.merge(*s);
    return out;
}

// The set comes in by value, so the caller's table keeps its words unless the result is assigned
// back to it. Erasing from the copy also means that walking a drop set is not disturbed, even if
// it is the table the copy was made from.
WordSet without(WordSet s, std::initializer_list<const WordSet*> drop) {
    for (const WordSet* d : drop)
        for (const auto& w : *d) s.erase(w);
    return s;
}

// Concatenates in the order given and does not remove repeats: a word found in two of the lists
// stands twice in the result.
WordList joined(std::initializer_list<const WordList*> lists) {
    WordList out;
    for (const WordList* l : lists) out.insert(out.end(), l->begin(), l->end());
    return out;
}

// Every word of the named families of the family tables, in the order given.
WordSet family_words(const OrderedMap<WordList>& families, std::initializer_list<std::string_view> names) {
    WordSet out;
    // Each name has to be a key of the family tables, spelled exactly as in the literal; the names
    // are plain strings, so the compiler does not catch a misspelled one.
    for (auto name : names) out.insert_all(families.at(name));
    return out;
}

}  // namespace

// Builds a case-blind pattern that takes a number as a year only with evidence beside it: a date
// word before it, or "ad" or "ce" after it. For "1200" it matches "in the early 1200" and "1200
// AD", but not a bare "1200", nor "in 12000", because of the digit guards.
std::string Vocabulary::dated_year(std::string_view year) {
    std::string date_words =
        R"((?i)(?:\b(?:in|of|since|by|until|till|after|before|from|around|about|year|during)\s+)"
        R"((?:the\s+)?(?:early\s+|late\s+|mid\s+)?)";
    // The group opened at the start of date_words is closed by the last piece here, so the "|"
    // between the two forms stays inside one group and the pattern can be placed in a larger one.
    // The year goes in unescaped, which lets it be a pattern itself, but alternatives in it need a
    // group of their own.
    return date_words + std::string(year) + R"((?!\d)|(?<!\d))" + std::string(year) + R"(\s*(?:ad|ce)\b))";
}

// The order of the steps is part of the rules. Derived tables copy what their sources hold at that
// moment, so a step moved ahead of its source would still compile and would quietly work from
// empty tables. For example, add_reject_world reads CITY_WORDS and FAMILY_TABLES from
// add_human_world, and add_human_kinds reads PLACE_PREPS' neighbours in the past's tables.
Vocabulary::Vocabulary() {
    add_lexicon();
    add_generic_and_deep_earth();
    add_scenes();
    add_cosmos();
    add_climates();
    add_past_and_eras();
    add_human_world();
    add_reject_world();
    add_human_kinds();
    add_name_grammar();
    add_classed_kinds();
    add_categories_and_people();
}

void Vocabulary::add_lexicon() {
    // The lexicon.
    CREATURES = set_of(lit::CREATURES);
    SETTING = set_of(lit::SETTING);
    DETAIL = set_of(lit::DETAIL);
    IRREGULAR = map_of(lit::IRREGULAR);

    // The creature compounds; the two-word lexicon words are known as creatures from here on.
    CREATURE_COMPOUNDS = map_of(lit::CREATURE_COMPOUNDS);
    // Only the values that contain a space are added here; a one-word value is left to whatever
    // the other tables say of it. index_lookups marks this set as known words, so it must be
    // complete before that runs.
    for (const auto& [compound, word] : CREATURE_COMPOUNDS)
        if (word.find(' ') != std::string::npos) COMPOUND_CREATURES.insert(word);

    HUMAN_BAN = list_of(lit::HUMAN_BAN);
    PET_WORDS = list_of(lit::PET_WORDS);
    MADE_SUBJECTS = set_of(lit::MADE_SUBJECTS);
}

void Vocabulary::add_generic_and_deep_earth() {
    // Generic, far-cosmos and deep-earth words.
    GENERIC_WORDS = set_of(lit::GENERIC_WORDS);
    COSMOS_FAR = set_of(lit::COSMOS_FAR);
    COSMOS_SKY = set_of(lit::COSMOS_SKY);
    GLOBAL_WORDS = set_of(lit::GLOBAL_WORDS);
    DEEP_EARTH_STRUCTURE = set_of(lit::DEEP_EARTH_STRUCTURE);
    // Starts as a copy of the structure words and then grows, so DEEP_EARTH_WORDS always contains
    // DEEP_EARTH_STRUCTURE while the smaller set stays usable by itself.
    DEEP_EARTH_WORDS = DEEP_EARTH_STRUCTURE;
    DEEP_EARTH_WORDS.insert_all(lit::DEEP_EARTH_WORDS_MORE);
    DEEP_EARTH_KINDS = map_of(lit::DEEP_EARTH_KINDS);
    DEEP_EARTH_SECOND = map_of(lit::DEEP_EARTH_SECOND);
    DEEP_EARTH_FREE = set_of(lit::DEEP_EARTH_FREE);
}

void Vocabulary::add_scenes() {
    // Scenes of the deep, the world under, the sky and the hour.
    DEEP_SEA_STRONG = set_of(lit::DEEP_SEA_STRONG);
    DEEP_SEA_WEAK = set_of(lit::DEEP_SEA_WEAK);
    DEEP_LOOK = list_of(lit::DEEP_LOOK);
    SUNLIT_WORDS = list_of(lit::SUNLIT_WORDS);
    SURFACE_WORDS = list_of(lit::SURFACE_WORDS);
    LAND_NEEDS = list_of(lit::LAND_NEEDS);
    // The first two moods take the one LAND_NEEDS list as their signs.
    GENERAL_MOODS.push_back({"landscape at dusk", &LAND_NEEDS});
    // These entries hold the address of a member, so they are good only while this object stays
    // where it was built.
    GENERAL_MOODS.push_back({"night landscape", &LAND_NEEDS});
    for (const auto& mood : lit::GENERAL_MOODS_OWN) {
        // GENERAL_MOODS keeps plain pointers, and mood_signs_ owns the lists behind them. Each
        // list has its own heap allocation, so it stays put when mood_signs_ grows; pointers to
        // lists held directly in the vector would dangle after a reallocation.
        mood_signs_.push_back(std::make_unique<WordList>(list_of(mood.words)));
        GENERAL_MOODS.push_back({std::string(mood.key), mood_signs_.back().get()});
    }
    UNDER_WORDS = set_of(lit::UNDER_WORDS);
    // The two literals are read side by side by position, and the key comes from the signs alone.
    // UNDER_KIN_NAMES therefore needs the same order and at least as many rows, or names would be
    // paired with the wrong key or read past the end.
    for (std::size_t i = 0; i < lit::UNDER_KIN_SIGNS.size(); ++i)
        UNDER_KIN.add(std::string(lit::UNDER_KIN_SIGNS[i].key),
                      {set_of(lit::UNDER_KIN_SIGNS[i].words), set_of(lit::UNDER_KIN_NAMES[i].words)});
    DEEP_SEA_FREE = set_of(lit::DEEP_SEA_FREE);
    {
        // Signs and refusals share one list, told apart by a leading "-": a refused word "hut"
        // would be stored as "-hut". A reader has to check for the dash before comparing words.
        WordList interior = list_of(lit::APART_SIGNS_SIGNS);
        for (auto w : lit::APART_SIGNS_REFUSE) interior.push_back("-" + std::string(w));
        APART_SIGNS.add("interior", std::move(interior));
    }
    MADE_THINGS = set_of(lit::MADE_THINGS);
    MATERIAL_WORDS = set_of(lit::MATERIAL_WORDS);
    TOPIC_PHENOMENA = set_of(lit::TOPIC_PHENOMENA);
    TOPIC_SYNONYMS = map_of(lit::TOPIC_SYNONYMS);
    for (const auto& hour : lit::TITLE_HOURS)
        TITLE_HOURS.emplace_back(std::string(hour.key), set_of(hour.words));
    UNDERWATER_SIGNS = set_of(lit::UNDERWATER_SIGNS);
    UNDER_NOT_SEA = list_of(lit::UNDER_NOT_SEA);
}

void Vocabulary::add_cosmos() {
    // The cosmos.
    SPACE_MADE = list_of(lit::SPACE_MADE);
    SPACE_BANS = list_of(lit::SPACE_BANS);
    SPACE_BANS_SAID = set_of(lit::SPACE_BANS_SAID);
    PHOTO_JUNK_THINGS = list_of(lit::PHOTO_JUNK_THINGS);
    SPACE_WORDS = set_of(lit::SPACE_WORDS);
    COSMOS_SETTLED = set_of(lit::COSMOS_SETTLED);
    COSMOS_PERSONS = set_of(lit::COSMOS_PERSONS);
    SPACE_BODIES = set_of(lit::SPACE_BODIES);
    for (const auto& [body, adjective] : lit::BODY_ADJECTIVES)
        BODY_ADJECTIVES.add(std::string(body), WordList{std::string(adjective)});
    SPACE_MOONS = set_of(lit::SPACE_MOONS);
    // Two phrases of the literal carry white space from the way they were written: the phrases are trimmed.
    for (auto phrase : lit::COSMOS_PLACES) {
        std::string p = kv::text::strip(phrase);
        // A phrase of nothing but white space is empty after trimming and is left out, so the set
        // never gets an empty place name from here.
        if (!p.empty()) COSMOS_PLACES.insert(p);
    }
    COSMOS_CRAFT = set_of(lit::COSMOS_CRAFT);
    COSMOS_THINGS = set_of(lit::COSMOS_THINGS);
    COSMOS_THING_PHRASES = list_of(lit::COSMOS_THING_PHRASES);
    COSMOS_JUDGE_WORDS = set_of(lit::COSMOS_JUDGE_WORDS);
}

void Vocabulary::add_climates() {
    // Climates, landforms, water and plants.
    POLAR_LOOK = list_of(lit::POLAR_LOOK);
    WET_TROPICS = list_of(lit::WET_TROPICS);
    SEA_CREATURES = list_of(lit::SEA_CREATURES);
    VEGETATION = list_of(lit::VEGETATION);
    GREEN_NEVER = list_of(lit::GREEN_NEVER);
    SEA_PLACES = list_of(lit::SEA_PLACES);
    WATER_UNLESS = list_of(lit::WATER_UNLESS);
    SEA_WATER = set_of(lit::SEA_WATER);
    FRESH_WATER = set_of(lit::FRESH_WATER);
    SHARED_WATER = set_of(lit::SHARED_WATER);
    SEA_LOOK = list_of(lit::SEA_LOOK);
    GREEN_FOREST = list_of(lit::GREEN_FOREST);
    GREEN_GRASS = list_of(lit::GREEN_GRASS);
    {
        // Climate holds plain pointers. These two helpers put each set or list in its own
        // allocation, owned by a member vector, so the pointers outlive this function and do not
        // move when the vectors grow.
        auto own_set = [&](lit::Words words) {
            climate_sets_.push_back(std::make_unique<WordSet>(set_of(words)));
            return climate_sets_.back().get();
        };
        auto own_list = [&](WordList words) {
            climate_lists_.push_back(std::make_unique<WordList>(std::move(words)));
            return climate_lists_.back().get();
        };
        Climate polar;
        polar.signs = own_set(lit::POLAR_SIGNS);
        polar.bans = own_list(list_of(lit::POLAR_BANS));
        polar.unless = own_list(list_of(lit::POLAR_UNLESS));
        // The keys name exactly the fields that were assigned for this climate, here and in the
        // three below. A field added to a climate needs its key too, and the other way round.
        polar.keys = {"signs", "bans", "unless"};
        CLIMATES.add("polar", polar);
        Climate desert;
        desert.signs = own_set(lit::DESERT_SIGNS);
        // The joined bans are a snapshot of the three lists, while water, green and unsaid below
        // point at the shared members themselves. A later change to VEGETATION would show in the
        // desert's green; a change to POLAR_LOOK would not reach its bans.
        desert.bans = own_list(joined({&POLAR_LOOK, &WET_TROPICS, &SEA_PLACES}));
        desert.water = &WATER_UNLESS;
        desert.green = &VEGETATION;
        desert.weak = own_set(lit::DESERT_WEAK);
        desert.unsaid = &SEA_CREATURES;
        desert.keys = {"signs", "bans", "water", "green", "weak", "unsaid"};
        CLIMATES.add("desert", desert);
        Climate tropical;
        tropical.signs = own_set(lit::TROPICAL_SIGNS);
        // The extra words are named locals because joined() takes addresses. They may go out of
        // scope afterwards, since own_list keeps the joined copy.
        WordList tropical_bans = list_of(lit::TROPICAL_BANS_MORE),
                 tropical_look = list_of(lit::TROPICAL_LOOK_MORE);
        tropical.bans = own_list(joined({&POLAR_LOOK, &tropical_bans}));
        tropical.look = own_list(joined({&GREEN_FOREST, &GREEN_GRASS, &tropical_look}));
        tropical.keys = {"signs", "bans", "look"};
        CLIMATES.add("tropical", tropical);
        Climate savanna;
        savanna.signs = own_set(lit::SAVANNA_SIGNS);
        WordList savanna_bans = list_of(lit::SAVANNA_BANS_MORE),
                 savanna_look = list_of(lit::SAVANNA_LOOK_MORE);
        savanna.bans = own_list(joined({&POLAR_LOOK, &savanna_bans}));
        savanna.water = &WATER_UNLESS;
        // Savanna names "weak" among its keys but has no weak words, so it gets an empty set of
        // its own and the pointer can still be followed.
        savanna.weak = own_set({});
        savanna.unsaid = &SEA_CREATURES;
        savanna.look = own_list(joined({&GREEN_GRASS, &savanna_look}));
        savanna.keys = {"signs", "bans", "water", "weak", "unsaid", "look"};
        CLIMATES.add("savanna", savanna);
    }
    // Savanna has no entry in this table, and only the tropics have one in CLIMATE_LONE_SIGNS, so
    // a lookup by climate name must allow for a missing key.
    CLIMATE_WEAK_SIGNS.add("polar", set_of(lit::CLIMATE_WEAK_POLAR));
    CLIMATE_WEAK_SIGNS.add("desert", set_of(lit::CLIMATE_WEAK_DESERT));
    CLIMATE_WEAK_SIGNS.add("tropical", set_of(lit::CLIMATE_WEAK_TROPICAL));
    CLIMATE_LONE_SIGNS.add("tropical", set_of(lit::CLIMATE_LONE_TROPICAL));
    LANDFORMS = list_of(lit::LANDFORMS);
    IMPLIED_LANDFORMS = lists_of(lit::IMPLIED_LANDFORMS);
    for (const auto& [a, b] : lit::LANDFORM_KIN) LANDFORM_KIN.emplace_back(a, b);
    for (const auto& [a, b] : lit::GREEN_KIN) GREEN_KIN.emplace_back(a, b);
}

void Vocabulary::add_past_and_eras() {
    // The past's titles, the words of names and the eras.
    PAST_TITLE_WORDS = set_of(lit::PAST_TITLE_WORDS);
    PAST_TITLE_AGES = set_of(lit::PAST_TITLE_AGES);
    PEOPLE_WORDS = list_of(lit::PEOPLE_WORDS);
    CREATURE_TITLES = set_of(lit::CREATURE_TITLES);
    TITLE_COMPANIONS = set_of(lit::TITLE_COMPANIONS);
    EMBLEM_QUALIFIERS = set_of(lit::EMBLEM_QUALIFIERS);
    EMBLEM_OWNERS = set_of(lit::EMBLEM_OWNERS);
    PLACE_PREPS = set_of(lit::PLACE_PREPS);
    ORIGIN_PREPS = set_of(lit::ORIGIN_PREPS);
    DESTINATION_CUES = set_of(lit::DESTINATION_CUES);
    ORIGIN_CUES = set_of(lit::ORIGIN_CUES);
    PLACE_ARTICLES = set_of(lit::PLACE_ARTICLES);
    COMPASS_WORDS = set_of(lit::COMPASS_WORDS);
    NEVER_A_PLACE = set_of(lit::NEVER_A_PLACE);
    NAMED_LANDS = set_of(lit::NAMED_LANDS);
    PERSON_TITLES = set_of(lit::PERSON_TITLES);
    SAINT_TITLES = set_of(lit::SAINT_TITLES);
    OWNER_HEADS = set_of(lit::OWNER_HEADS);
    SACRED_HEADS = set_of(lit::SACRED_HEADS);
    ERA_TAILS = list_of(lit::ERA_TAILS);
    OLD_MEDIEVAL = set_of(lit::OLD_MEDIEVAL);
    DEMONYMS = map_of(lit::DEMONYMS);
    LAND_OF = map_of(lit::LAND_OF);
    REGION_OF = map_of(lit::REGION_OF);
    LAND_WITHIN = lists_of(lit::LAND_WITHIN);
    RIDDEN_WAY = sets_of(lit::RIDDEN_WAY);
    MODERN_PAST_WORDS = set_of(lit::MODERN_PAST_WORDS);
    // Taken from the era tails without the two broad words "medieval" and "ancient". ERA_TAILS
    // itself keeps both, and index_rest marks the two tables with separate bits.
    AGE_SIGNS = set_of_words(ERA_TAILS);
    AGE_SIGNS.erase("medieval");
    AGE_SIGNS.erase("ancient");
    STEAM_AGE = set_of(lit::STEAM_AGE);
    EXTINCT = set_of(lit::EXTINCT);
    EXTINCT_SUFFIXES = list_of(lit::EXTINCT_SUFFIXES);
    EXTINCT_LIVING = set_of(lit::EXTINCT_LIVING);
    DINOSAUR_SUFFIXES = list_of(lit::DINOSAUR_SUFFIXES);
    DINOSAUR_NAMES = set_of(lit::DINOSAUR_NAMES);
    DEEP_TIME = list_of(lit::DEEP_TIME);
    EXTINCT_QUALIFIERS = set_of(lit::EXTINCT_QUALIFIERS);
    EXTINCT_QUALIFIERS_WEAK = set_of(lit::EXTINCT_QUALIFIERS_WEAK);
    YOUNG_OF_SPECIES = set_of(lit::YOUNG_OF_SPECIES);
}

void Vocabulary::add_human_world() {
    // The human world.
    HUMANS = set_of(lit::HUMANS);
    // The order of the families has meaning: a word listed by several belongs to the earliest,
    // both in FAMILY_OF below and in the family number that index_rest stores. Moving a family in
    // the literal can change the family of its shared words.
    FAMILY_TABLES = lists_of(lit::FAMILY_TABLES);
    FAMILY_TREATMENT = map_of(lit::FAMILY_TREATMENT);
    HUMAN_FABRIC = set_of(lit::HUMAN_FABRIC);
    // The first family that lists a word is its family.
    for (const auto& [family, words] : FAMILY_TABLES)
        for (const auto& w : words) FAMILY_OF.add(w, family);
    FAMILY_SIGNS = sets_of(lit::FAMILY_SIGNS);
    PLACE_PERSONS = list_of(lit::PLACE_PERSONS);
    CHILD_WORDS = list_of(lit::CHILD_WORDS);
    MEDIA_WORDS = list_of(lit::MEDIA_WORDS);
    HISTORY_WORDS = set_of(lit::HISTORY_WORDS);
    SEA_HISTORY_WORDS = set_of(lit::SEA_HISTORY_WORDS);
    DEEP_PAST_PERSONS = set_of(lit::DEEP_PAST_PERSONS);
    DEEP_PAST_HUNTERS = set_of(lit::DEEP_PAST_HUNTERS);
    HUNT_SIGNS = set_of(lit::HUNT_SIGNS);
    FORTIFICATION_WORDS = set_of(lit::FORTIFICATION_WORDS);
    // HISTORY_WORDS is widened only after its parts are filled, and the parts stay separate tables
    // for narrower questions. DEEP_PAST_HUNTERS and HUNT_SIGNS are not merged in. HUMANS_ALL and
    // MARK_SOURCE later take the widened set.
    HISTORY_WORDS.merge(SEA_HISTORY_WORDS);
    HISTORY_WORDS.merge(DEEP_PAST_PERSONS);
    HISTORY_WORDS.merge(FORTIFICATION_WORDS);
    TRADE_WORDS = set_of(lit::TRADE_WORDS);
    INDOOR_PLACE_WORDS = set_of(lit::INDOOR_PLACE_WORDS);
    GALLERY_WORDS = set_of(lit::GALLERY_WORDS);
    DETERMINED_MARKS = set_of(lit::DETERMINED_MARKS);
    SQUARE_WORDS = set_of(lit::SQUARE_WORDS);
    CITY_WORDS = set_of(lit::CITY_WORDS);
    FARM_INTERIOR_WORDS = set_of(lit::FARM_INTERIOR_WORDS);
    PLACE_MARKS = set_of(lit::PLACE_MARKS);
    MODERN_MARKS = set_of(lit::MODERN_MARKS);
    MODERN_MORE = list_of(lit::MODERN_MORE);
    VESSELS_MORE = list_of(lit::VESSELS_MORE);
    BUILT_MORE = list_of(lit::BUILT_MORE);
}

void Vocabulary::add_reject_world() {
    // The reject list's world and era lists.
    MODERN_ERA_WORDS = set_of(lit::MODERN_ERA_WORDS);
    CITY_VIEW_WORDS = set_of(lit::CITY_VIEW_WORDS);
    SETTLEMENT_WORDS = list_of(lit::SETTLEMENT_WORDS);
    // The assignment replaces the whole list, so it has to come before the loop that appends.
    // Nothing removes repeats: if CITY_VIEW_WORDS also held "downtown", the word would stand here
    // twice.
    NATURE_CITY_WORDS = {"cities", "towns", "downtown"};
    for (const auto& w : CITY_VIEW_WORDS) NATURE_CITY_WORDS.push_back(w);  // a set walks in character order
    // Each literal row is two strings of words, split into two sets that stay paired.
    // add_classed_kinds later pours both sides into one pool for BUILT_KIND_WORDS.
    for (const auto& [kinds, called] : lit::BUILT_KINDS)
        BUILT_KINDS.emplace_back(WordSet(kv::text::split(kinds)), WordSet(kv::text::split(called)));
    MACHINE_AGE_CALLED = set_of(lit::MACHINE_AGE_CALLED);
    CHRISTIAN_KIND = set_of(lit::CHRISTIAN_KIND);
    ANCIENT_AGES = set_of(lit::ANCIENT_AGES);
    VISIBLE_PERSONS = set_of(lit::VISIBLE_PERSONS);
    PAST_EVENT_WORDS = list_of(lit::PAST_EVENT_WORDS);
    PAST_LIVING_WORDS = list_of(lit::PAST_LIVING_WORDS);
    PAST_UNFREED = list_of(lit::PAST_UNFREED);
    PAST_SITE_WORDS = list_of(lit::PAST_SITE_WORDS);
    PAST_SITE_SIGNS = list_of(lit::PAST_SITE_SIGNS);
    PAST_FLAG_WORDS = list_of(lit::PAST_FLAG_WORDS);
    FLAG_WORDS = list_of(lit::FLAG_WORDS);
    MASK_WORDS = list_of(lit::MASK_WORDS);
    FANTASY_WORDS = list_of(lit::FANTASY_WORDS);

    HUMAN_TRACES = set_of(lit::HUMAN_TRACES);
    MODERN_ADJECTIVES = set_of(lit::MODERN_ADJECTIVES);
    HUMAN_HOMONYMS = set_of(lit::HUMAN_HOMONYMS);
    {
        WordSet modern = family_words(FAMILY_TABLES, {"modern"});
        // The modern family less the words that MODERN_MARKS or HUMANS also list. What remains is
        // taken out of HUMANS_ALL below, so a word of either set cannot be lost from there by way
        // of this table.
        MODERN_NO_CARD = without(modern, {&MODERN_MARKS, &HUMANS});
        // Erasing these four here keeps them in HUMANS_ALL. If the modern family lists "tractor",
        // the union below brings it in and the subtraction no longer finds it in MODERN_NO_CARD;
        // it would still drop out if it were a modern adjective or a homonym.
        for (auto w : {"windmill", "windmills", "tractor", "tractors"}) MODERN_NO_CARD.erase(w);
    }
    {
        WordSet more = set_of_words(MODERN_MORE);
        WordSet families = family_words(
            FAMILY_TABLES, {"persons", "people_modern", "built_generic", "built_places", "furnishings",
                            "firelight", "kitchen", "vessels", "music", "art", "relics", "modern"});
        HUMANS_ALL =
            united({&HUMANS, &HISTORY_WORDS, &CITY_WORDS, &FARM_INTERIOR_WORDS, &more, &PLACE_MARKS,
                    &TRADE_WORDS, &INDOOR_PLACE_WORDS, &GALLERY_WORDS, &DETERMINED_MARKS, &families});
        // The subtraction comes after the whole union, so a homonym or modern adjective is dropped
        // whichever source brought it in, HUMANS included. Subtracting from one source alone would
        // let another put the word back.
        HUMANS_ALL = without(HUMANS_ALL, {&MODERN_ADJECTIVES, &HUMAN_HOMONYMS, &MODERN_NO_CARD});
    }
    // Narrower than HUMANS_ALL in its sources: no family words and no MODERN_MORE, but
    // MODERN_MARKS directly. Nothing is removed yet; add_classed_kinds takes out the traces and
    // the words that have a visual class when it makes HUMAN_MARKS.
    MARK_SOURCE =
        united({&HUMANS, &HISTORY_WORDS, &CITY_WORDS, &FARM_INTERIOR_WORDS, &MODERN_MARKS, &PLACE_MARKS,
                &TRADE_WORDS, &INDOOR_PLACE_WORDS, &GALLERY_WORDS, &DETERMINED_MARKS});
}

void Vocabulary::add_human_kinds() {
    // Human places, persons, arms and kinds.
    HUMAN_PLACES = set_of(lit::HUMAN_PLACES);
    // The indoor and square words join before HUMAN_FURNITURE is made, because that set subtracts
    // HUMAN_PLACES and would otherwise keep words that are places.
    HUMAN_PLACES.merge(INDOOR_PLACE_WORDS);
    HUMAN_PLACES.merge(SQUARE_WORDS);
    HUMAN_ZONE_ONLY = set_of(lit::HUMAN_ZONE_ONLY);
    {
        WordSet families =
            family_words(FAMILY_TABLES, {"persons", "built_generic", "furnishings", "firelight", "kitchen"});
        WordSet hall = set_of(lit::HUMAN_FURNITURE_HALL), plurals = set_of(lit::HUMAN_FURNITURE_PLURALS);
        // Places win over furniture: a word in both is removed here, so the two sets share no
        // word.
        HUMAN_FURNITURE = without(united({&families, &hall, &plurals}), {&HUMAN_PLACES});
    }
    HUMAN_PERSONS = set_of(lit::HUMAN_PERSONS);
    HUMAN_PERSONS.merge(TRADE_WORDS);
    PAST_PERSONS = set_of(lit::PAST_PERSONS);
    PAST_PERSONS.merge(DEEP_PAST_PERSONS);
    ARMS = set_of(lit::ARMS);
    RELIC_KINDS = set_of(lit::RELIC_KINDS);
    // This merge waits until PAST_PERSONS has taken in DEEP_PAST_PERSONS; done earlier, it would
    // leave the deep past's persons out of HUMAN_PERSONS, and so out of A_PEOPLE_WORDS as far as
    // they come from there.
    HUMAN_PERSONS.merge(PAST_PERSONS);
    // Keeps the arms words that have a second meaning. PICTURED_SIGNS below starts from the same
    // three sets but removes ARMS_HOMONYMS from the finished union, even where another source
    // lists the word.
    PAST_SIGNS = united({&PAST_PERSONS, &ARMS, &RELIC_KINDS});
    ARMS_HOMONYMS = set_of(lit::ARMS_HOMONYMS);
    PAST_PEOPLE_TAILS = set_of(lit::PAST_PEOPLE_TAILS);
    {
        WordSet more = set_of(lit::PICTURED_MORE);
        PICTURED_SIGNS = without(united({&PAST_PERSONS, &ARMS, &RELIC_KINDS, &PAST_PEOPLE_TAILS, &more}),
                                 {&ARMS_HOMONYMS});
    }
    GAME_CREATURES = set_of(lit::GAME_CREATURES);
    // Takes the modern family whole, without the subtractions made for MODERN_NO_CARD, so the two
    // tables are not interchangeable.
    MODERN_SIGNS = family_words(FAMILY_TABLES, {"modern"});
    MODERN_SIGNS.insert_all(MODERN_MORE);
    MODERN_SIGNS.insert_all(FAMILY_TABLES.at("people_modern"));

    SPACE_INTERIOR = set_of(lit::SPACE_INTERIOR);
    SPACE_CITY = set_of(lit::SPACE_CITY);
    {
        WordSet persons = family_words(FAMILY_TABLES, {"persons"}), more = set_of(lit::SPACE_SAID_MORE);
        // SPACE_CITY has to be filled by now, as its words are copied in; the set also stays on
        // its own for questions about cities alone.
        SPACE_SAID = united({&persons, &more, &SPACE_CITY});
    }
    COSMOS_SETTING = set_of(lit::COSMOS_SETTING);

    NATURE_MADE_FAMILIES = list_of(lit::NATURE_MADE_FAMILIES);
    HEAD_NEVER_FAMILIES = list_of(lit::HEAD_NEVER_FAMILIES);
    GREEN_BANNING_CLIMATES = list_of(lit::GREEN_BANNING_CLIMATES);
    WARM_SEASONS = set_of(lit::WARM_SEASONS);
    CREATURE_HOMONYMS = set_of(lit::CREATURE_HOMONYMS);
    GREEN_GENERIC = set_of(lit::GREEN_GENERIC);
    JUDGE_GREEN_FILLERS = set_of(lit::JUDGE_GREEN_FILLERS);
    HOT_PLANTS = list_of(lit::HOT_PLANTS);
    LOOK_KIN = lists_of(lit::LOOK_KIN);
    FARM_MARKS = set_of(lit::FARM_MARKS);
    LIVESTOCK = set_of(lit::LIVESTOCK);
    FILMED_AGES = {"", "victorian"};
    MEASURE_WORDS = set_of(lit::MEASURE_WORDS);
    STATION_KINDS = set_of(lit::STATION_KINDS);
}

void Vocabulary::add_name_grammar() {
    // The text patterns' cue words and the grammar of names.
    FIGURE_CUES = set_of(lit::FIGURE_CUES);
    DETERMINERS = set_of(lit::DETERMINERS);
    {
        WordSet more = set_of(lit::NOUN_USE_MORE);
        NOUN_USE = united({&PLACE_PREPS, &DETERMINERS, &more});
    }
    // Works on a copy, so the added English articles do not reach PLACE_ARTICLES, which
    // PLACE_SKIP_TOPIC reads further down.
    OF_ARTICLES = PLACE_ARTICLES;
    OF_ARTICLES.insert_all(std::initializer_list<std::string_view>{"the", "an", "a"});
    SKY_NAMES = set_of(lit::SKY_NAMES);
    // Pairs the ending of a people's name with endings to try in its place: by the first row,
    // "italian" leads to "italia" and "italy". The literal puts "ian" and "ean" ahead of "an",
    // which also ends such words.
    DEMONYM_ROOTS = {
        {"ian", {"ia", "y", ""}}, {"ean", {"ea", "e"}}, {"an", {"a", ""}}, {"ese", {""}}, {"ish", {""}},
        {"ic", {"a", ""}}};
    SENTENCE_END = {".", "!", "?", "\""};
    // Maps the curly apostrophe and both curly double quotes to their plain forms. SENTENCE_END
    // holds only the plain double quote, so a curly one matches it only after this mapping.
    PLAIN_QUOTES = {{U'\u2019', U'\''}, {U'\u201C', U'"'}, {U'\u201D', U'"'}};
    AT_TIMES = set_of(lit::AT_TIMES);
    {
        WordSet small = {"and", "of", "an", "a"};
        PLACE_SKIP_TOPIC = united({&PLACE_PREPS, &PLACE_ARTICLES, &NEVER_A_PLACE, &small});
    }
    GASKET_PREPS = set_of(lit::GASKET_PREPS);
    VERB_CUES = set_of(lit::VERB_CUES);
    VESSEL_WORDS = set_of(lit::VESSEL_WORDS);
    VESSEL_PARTS = set_of(lit::VESSEL_PARTS);
    RIVER_WORDS = set_of(lit::RIVER_WORDS);
    NIGHT_SUBJECT_WORDS = set_of(lit::NIGHT_SUBJECT_WORDS);
    NIGHT_SIGNS = set_of(lit::NIGHT_SIGNS);
    EMBLEM_CUES = set_of(lit::EMBLEM_CUES);
    EMBLEM_ALWAYS = set_of(lit::EMBLEM_ALWAYS);
}

void Vocabulary::add_classed_kinds() {
    // The lexicon questions are usable from here: every table they read exists.
    index_lookups();
    // Walks a reduced copy, so MARK_SOURCE keeps the traces. A word that already has a visual
    // class does not become a human mark. The class question depends on index_lookups having run,
    // and the finished set gets its own bit only later, in index_rest.
    for (const auto& w : without(MARK_SOURCE, {&HUMAN_TRACES}))
        if (visual_class(w).empty()) HUMAN_MARKS.insert(w);

    NAME_BREAK = set_of(lit::NAME_BREAK);
    // The extinct qualifiers break a name only on the side before it, and "rex" only on the side
    // after it. Both sets are separate from NAME_BREAK, which stays the common part.
    NAME_BREAK_BEFORE = united({&NAME_BREAK, &EXTINCT_QUALIFIERS, &EXTINCT_QUALIFIERS_WEAK});
    NAME_BREAK_AFTER = NAME_BREAK;
    NAME_BREAK_AFTER.insert("rex");
    DEATH_SIGNS = set_of(lit::DEATH_SIGNS);

    RELIC_KIND_WORDS = set_of(lit::RELIC_KINDS);
    // Extends a fresh set made from the same literal as RELIC_KINDS. The extra words stay out of
    // RELIC_KINDS and so out of the past and pictured signs.
    RELIC_KIND_WORDS.insert_all(lit::RELIC_KIND_MORE);
    {
        // Both sides of every BUILT_KINDS row join the places and relics, and only words without a
        // visual class pass into BUILT_KIND_WORDS.
        WordSet kinds = united({&HUMAN_PLACES, &RELIC_KIND_WORDS});
        for (const auto& [said, called] : BUILT_KINDS) {
            kinds.merge(said);
            kinds.merge(called);
        }
        for (const auto& w : kinds)
            if (visual_class(w).empty()) BUILT_KIND_WORDS.insert(w);
    }
    {
        WordSet kinds = united({&CITY_WORDS, &MODERN_MARKS, &CITY_VIEW_WORDS});
        kinds.insert_all(FAMILY_TABLES.at("modern"));
        kinds.insert_all(MODERN_MORE);
        kinds.insert_all(FAMILY_TABLES.at("vessels"));
        kinds.insert_all(VESSELS_MORE);
        // Stricter than the filter for BUILT_KIND_WORDS: adjectives and era words are refused as
        // well, since they describe a thing and do not name its kind. "industrial" is refused by
        // name, whatever those two sets hold.
        for (const auto& w : kinds)
            if (visual_class(w).empty() && !MODERN_ADJECTIVES.contains(w) && !MODERN_ERA_WORDS.contains(w) &&
                w != "industrial")
                CITY_KIND_WORDS.insert(w);
    }
}

void Vocabulary::add_categories_and_people() {
    // The stock library's categories.
    PIXABAY_CATEGORY_WORDS = sets_of(lit::PIXABAY_CATEGORY_WORDS);

    // The people words of a run of names.
    A_PEOPLE_WORDS = united({&HUMAN_PERSONS, &DEEP_PAST_HUNTERS, &COSMOS_PERSONS});
    // The family's persons are added next to HUMAN_PERSONS because that table is built from its
    // own literal and other tables, not from this family.
    A_PEOPLE_WORDS.insert_all(FAMILY_TABLES.at("persons"));
    A_PEOPLE_WORDS.insert_all(lit::A_PEOPLE_MORE);
    // The reject list's own plain words.
    for (const WordList* l : {&HUMAN_BAN, &MODERN_MORE, &BUILT_MORE, &VESSELS_MORE, &PAST_EVENT_WORDS,
                              &PAST_LIVING_WORDS, &SPACE_BANS})
        reject_list_.insert_all(*l);
    // The last addition to the reject list. index_rest marks the words that are in it at that
    // moment, so a word added after the call would have no REJECT_LIST bit.
    reject_list_.merge(CITY_VIEW_WORDS);
    index_rest();
}

// The first half of the index, built early because the visual_class calls in add_classed_kinds
// need it. The five sets of the first loop get the shared KNOWN bit as well as their own;
// EXTINCT_LIVING, HUMANS_ALL and the irregular forms do not get KNOWN from their own rows. Changes
// to these tables after this call do not reach the index.
void Vocabulary::index_lookups() {
    for (const WordSet* s : {&CREATURES, &SETTING, &DETAIL, &EXTINCT, &COMPOUND_CREATURES})
        index_.mark(*s, in::KNOWN);
    index_.mark(CREATURES, in::CREATURES);
    index_.mark(COMPOUND_CREATURES, in::COMPOUND_CREATURES);
    index_.mark(SETTING, in::SETTING);
    index_.mark(DETAIL, in::DETAIL);
    index_.mark(EXTINCT, in::EXTINCT);
    index_.mark(EXTINCT_LIVING, in::EXTINCT_LIVING);
    index_.mark(HUMANS_ALL, in::HUMANS_ALL);
    for (std::size_t i = 0; i < IRREGULAR.size(); ++i) {
        WordIndex::Entry& e = index_.entry(IRREGULAR[i].first);
        e.tables |= in::IRREGULAR;
        // Stores the position of the pair in IRREGULAR, so that table must not be reordered
        // afterwards. The cast is unchecked: positions have to stay within 32767.
        e.irregular = static_cast<std::int16_t>(i);
    }
}

// The second half of the index, run last because many of its sets are finished only in the steps
// just before. A table that needs a bit takes a row here with a bit of its own; two tables sharing
// one could no longer be told apart.
void Vocabulary::index_rest() {
    const std::pair<const WordSet*, std::uint64_t> sets[] = {
        {&HUMANS, in::HUMANS},
        {&HUMAN_TRACES, in::HUMAN_TRACES},
        {&HUMAN_MARKS, in::HUMAN_MARKS},
        {&HUMAN_PERSONS, in::HUMAN_PERSONS},
        {&PAST_PERSONS, in::PAST_PERSONS},
        {&HUMAN_PLACES, in::HUMAN_PLACES},
        {&HUMAN_FURNITURE, in::HUMAN_FURNITURE},
        {&DEEP_PAST_PERSONS, in::DEEP_PAST_PERSONS},
        {&DEEP_PAST_HUNTERS, in::DEEP_PAST_HUNTERS},
        {&PERSON_TITLES, in::PERSON_TITLES},
        {&NAMED_LANDS, in::NAMED_LANDS},
        {&NEVER_A_PLACE, in::NEVER_A_PLACE},
        {&A_PEOPLE_WORDS, in::PEOPLE},
        {&FIGURE_CUES, in::FIGURE_CUES},
        {&DETERMINERS, in::DETERMINERS},
        {&GENERIC_WORDS, in::GENERIC_WORDS},
        {&COSMOS_FAR, in::COSMOS_FAR},
        {&COSMOS_SKY, in::COSMOS_SKY},
        {&GLOBAL_WORDS, in::GLOBAL_WORDS},
        {&MATERIAL_WORDS, in::MATERIAL_WORDS},
        {&DEEP_EARTH_WORDS, in::DEEP_EARTH_WORDS},
        {&HISTORY_WORDS, in::HISTORY_WORDS},
        {&CITY_WORDS, in::CITY_WORDS},
        {&MODERN_MARKS, in::MODERN_MARKS},
        {&reject_list_, in::REJECT_LIST},
        {&BUILT_KIND_WORDS, in::BUILT_KIND_WORDS},
        {&CITY_KIND_WORDS, in::CITY_KIND_WORDS},
        {&COSMOS_PERSONS, in::COSMOS_PERSONS},
        {&HUNT_SIGNS, in::HUNT_SIGNS},
        {&MODERN_ADJECTIVES, in::MODERN_ADJECTIVES},
        {&HUMAN_HOMONYMS, in::HUMAN_HOMONYMS},
        {&MODERN_NO_CARD, in::MODERN_NO_CARD},
        {&PLACE_MARKS, in::PLACE_MARKS},
        {&TRADE_WORDS, in::TRADE_WORDS},
        {&FARM_INTERIOR_WORDS, in::FARM_INTERIOR_WORDS},
        {&SPACE_WORDS, in::SPACE_WORDS},
        {&AGE_SIGNS, in::AGE_SIGNS},
        {&EXTINCT_QUALIFIERS, in::EXTINCT_QUALIFIERS},
        {&DEATH_SIGNS, in::DEATH_SIGNS},
        {&LIVESTOCK, in::LIVESTOCK},
        {&PICTURED_SIGNS, in::PICTURED_SIGNS},
        {&PAST_SIGNS, in::PAST_SIGNS},
        {&MODERN_SIGNS, in::MODERN_SIGNS},
    };
    for (const auto& [set, bit] : sets) index_.mark(*set, bit);
    index_.mark(ERA_TAILS, in::ERA_TAILS);
    // Not the same as the PEOPLE bit above: that one stands for the derived A_PEOPLE_WORDS, this
    // one for the plain PEOPLE_WORDS list.
    index_.mark(PEOPLE_WORDS, in::PEOPLE_WORDS);
    // Only the demonym, the value of the pair, is marked; the place name gets no bit from this
    // loop. Several places may share a demonym, as setting the bit again changes nothing.
    for (const auto& [place, demonym] : DEMONYMS) index_.entry(demonym).tables |= in::DEMONYM;
    for (std::size_t f = 0; f < FAMILY_TABLES.size(); ++f)
        for (const auto& w : FAMILY_TABLES[f].second) {
            WordIndex::Entry& e = index_.entry(w);
            // A negative number means no family yet. A word listed by families 2 and 5 gets 2 on
            // the first visit and keeps it on the second, in step with FAMILY_OF. The number is a
            // position in FAMILY_TABLES, so it holds only while that table keeps its order.
            if (e.family < 0) e.family = static_cast<std::int16_t>(f);  // the first family that lists it
            e.tables |= in::FAMILY;
        }
}

}  // namespace kvbase::visual_words
