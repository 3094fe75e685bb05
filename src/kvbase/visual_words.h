#pragma once
// The visual vocabulary: the word tables every part of the footage planner reads (the lexicon of what a
// camera can point at, the reject list's families, the human world, the deep past, eras and lands, the
// grammar of names, scenes, the cosmos, climates and landforms, the stock library's categories) and the first
// word-level questions over them.
//
// Every table is built once, at first use, in the module's own order, and never written afterwards, so any
// thread may read them without a lock. Read them through `vocabulary()`: `vocabulary().CREATURES`.
// Tables that are private to the vocabulary's own readers keep their names without the leading underscore
// (`WORD`, `RAW`, `POLAR_LOOK`), since C++ reserves names that start with an underscore and a capital.
//
// Every lookup lower-cases its input; a set answers membership by hash and is walked in plain character
// order, so no result depends on a hash order; lists keep their order; mappings keep their key order.
// The module uses only src/common, so the footage downloader can carry the same tables.

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/re.h"

namespace kvbase::visual_words {

// A set of words: membership by hash, walked in plain character order.
class WordSet {
  public:
    using const_iterator = std::set<std::string, std::less<>>::const_iterator;

    WordSet() = default;
    WordSet(std::initializer_list<std::string_view> words);
    template <class Range>
    explicit WordSet(const Range& words) {
        for (const auto& w : words) insert(w);
    }
    WordSet(const WordSet& other);
    WordSet& operator=(const WordSet& other);
    WordSet(WordSet&& other) noexcept;
    WordSet& operator=(WordSet&& other) noexcept;
    ~WordSet() = default;

    bool contains(std::string_view word) const { return index_.count(word) != 0; }
    std::size_t size() const { return words_.size(); }
    bool empty() const { return words_.empty(); }
    const_iterator begin() const { return words_.begin(); }
    const_iterator end() const { return words_.end(); }
    // The words in plain character order.
    std::vector<std::string> sorted() const { return {words_.begin(), words_.end()}; }

    void insert(std::string_view word);
    void erase(std::string_view word);
    // Adds every word of the other set.
    void merge(const WordSet& other);
    template <class Range>
    void insert_all(const Range& words) {
        for (const auto& w : words) insert(w);
    }

    bool operator==(const WordSet& other) const { return words_ == other.words_; }

  private:
    void reindex();
    // The index holds views of the set's own strings: a set's nodes never move.
    std::set<std::string, std::less<>> words_;
    std::unordered_set<std::string_view> index_;
};

using WordList = std::vector<std::string>;

// A mapping that keeps the order in which its keys were first added.
template <class V>
class OrderedMap {
  public:
    using Entry = std::pair<std::string, V>;

    // Adds the key with its value; a key already present keeps its first value.
    void add(std::string key, V value) {
        if (index_.count(key) != 0) return;
        index_.emplace(key, entries_.size());
        entries_.emplace_back(std::move(key), std::move(value));
    }
    const V* find(std::string_view key) const {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    bool contains(std::string_view key) const { return index_.find(key) != index_.end(); }
    const V& at(std::string_view key) const {
        const V* v = find(key);
        if (v == nullptr) throw std::out_of_range("no such key: " + std::string(key));
        return *v;
    }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    const Entry& operator[](std::size_t i) const { return entries_[i]; }
    std::vector<std::string> keys() const {
        std::vector<std::string> out;
        for (const auto& e : entries_) out.push_back(e.first);
        return out;
    }

  private:
    std::vector<Entry> entries_;
    std::map<std::string, std::size_t, std::less<>> index_;
};

// One general scene: the mood's search and the words that call for it (the first two moods share one list).
struct Mood {
    std::string mood;
    const WordList* signs;
};

// One climate's keys; a key the climate does not have is null. "water", "green" and "unsaid" point at the
// very lists of the vocabulary that they name.
struct Climate {
    const WordSet* signs = nullptr;
    const WordList* bans = nullptr;
    const WordList* unless = nullptr;
    const WordList* water = nullptr;
    const WordList* green = nullptr;
    const WordSet* weak = nullptr;
    const WordList* unsaid = nullptr;
    const WordList* look = nullptr;
    // The keys the climate has, in their order.
    std::vector<std::string> keys;
};

// The mention floors, shares and factors the vocabulary's readers use.
inline constexpr int PET_MENTIONS = 3;
inline constexpr int MADE_MENTIONS = 3;
inline constexpr int DEEP_EARTH_DISTINCT = 2;
inline constexpr int DEEP_EARTH_MENTIONS = 5;
inline constexpr int HUMAN_TOPIC_MARKS = 4;
inline constexpr double HUMAN_TOPIC_SHARE = 0.25;
inline constexpr int EXTINCT_TOPIC_MENTIONS = 5;
inline constexpr int EXTINCT_DISTINCT = 2;
inline constexpr double EXTINCT_TOPIC_SHARE = 0.08;
inline constexpr int FIGURE_WINDOW = 6;
inline constexpr int SETTLEMENT_MENTIONS = 2;
inline constexpr int ERA_DISTINCT = 2;
inline constexpr int ERA_MENTIONS = 5;
inline constexpr int ERA_DOMINANCE = 3;
inline constexpr int EMBLEM_WINDOW = 3;
inline constexpr int DEEP_SEA_DISTINCT = 3;
inline constexpr int DEEP_SEA_MENTIONS = 8;
inline constexpr int SPACE_TOPIC_WORDS = 4;
inline constexpr double SPACE_TOPIC_SHARE = 0.08;
inline constexpr int SETTLED_MENTIONS = 3;
inline constexpr int BODY_MENTIONS = 2;
inline constexpr int CLIMATE_DOMINANCE = 3;
inline constexpr int PIXABAY_CATEGORY_LIMIT = 6;
inline constexpr int PIXABAY_CATEGORY_MIN_WORDS = 2;
inline constexpr double PIXABAY_CATEGORY_SHARE = 0.04;

// The year texts the two dated-year patterns are built from: the age of the photograph, and 1000 to 1899.
inline constexpr std::string_view FILMED_YEAR = R"((1839|18[4-9]\d|19\d\d))";
inline constexpr std::string_view OLD_YEAR = R"((1[0-7]\d\d|18\d\d))";

// Every table of the vocabulary, built once (see vocabulary()).
struct Vocabulary {
    Vocabulary();
    Vocabulary(const Vocabulary&) = delete;
    Vocabulary& operator=(const Vocabulary&) = delete;

    // The lexicon.
    WordSet CREATURES, SETTING, DETAIL;
    OrderedMap<std::string> IRREGULAR;
    kv::re::Pattern WORD{R"([A-Za-z][A-Za-z'-]+)"};
    WordList PET_WORDS;
    WordSet MADE_SUBJECTS;

    // Creature compounds.
    OrderedMap<std::string> CREATURE_COMPOUNDS;
    WordSet COMPOUND_CREATURES;

    // Generic, far-cosmos and deep-earth words.
    WordSet GENERIC_WORDS, COSMOS_FAR, COSMOS_SKY, GLOBAL_WORDS, DEEP_EARTH_STRUCTURE, DEEP_EARTH_WORDS;
    OrderedMap<std::string> DEEP_EARTH_KINDS, DEEP_EARTH_SECOND;
    WordSet DEEP_EARTH_FREE;

    // The reject list's families.
    WordList HUMAN_BAN;
    OrderedMap<WordList> FAMILY_TABLES;
    OrderedMap<std::string> FAMILY_TREATMENT, FAMILY_OF;
    OrderedMap<WordSet> FAMILY_SIGNS;
    WordSet HUMAN_FABRIC;
    WordList PLACE_PERSONS, CHILD_WORDS, MEDIA_WORDS, NATURE_MADE_FAMILIES, HEAD_NEVER_FAMILIES;
    WordList MODERN_MORE, VESSELS_MORE, BUILT_MORE;

    // The human world's words, marks and traces.
    WordSet HUMANS, HISTORY_WORDS, SEA_HISTORY_WORDS, DEEP_PAST_PERSONS, DEEP_PAST_HUNTERS, HUNT_SIGNS;
    WordSet FORTIFICATION_WORDS, TRADE_WORDS, INDOOR_PLACE_WORDS, GALLERY_WORDS, DETERMINED_MARKS,
        SQUARE_WORDS;
    WordSet CITY_WORDS, FARM_INTERIOR_WORDS, PLACE_MARKS, MODERN_MARKS, HUMAN_TRACES, MODERN_ADJECTIVES;
    WordSet HUMAN_HOMONYMS, FARM_MARKS, LIVESTOCK;
    WordSet MODERN_NO_CARD, HUMANS_ALL, MARK_SOURCE, HUMAN_MARKS;

    // The deep past.
    WordSet EXTINCT;
    WordList EXTINCT_SUFFIXES;
    WordSet EXTINCT_LIVING;
    WordList DINOSAUR_SUFFIXES;
    WordSet DINOSAUR_NAMES;
    WordList DEEP_TIME;
    WordSet EXTINCT_QUALIFIERS, EXTINCT_QUALIFIERS_WEAK, DEATH_SIGNS;
    WordSet NAME_BREAK, NAME_BREAK_BEFORE, NAME_BREAK_AFTER;
    kv::re::Pattern SENTENCE_SPLIT{R"((?<=[.!?;:\"])\s+|\n+)"};

    // Text patterns and cue words.
    kv::re::Pattern RAW{R"([a-z][a-z']*)"};
    kv::re::Pattern RAW_CASED{R"([A-Za-z][A-Za-z']*)"};
    kv::re::Pattern NAME_TOKEN{R"([A-Z][A-Za-z']*|[a-z][a-z']*|[.!?;:,\"()])"};
    // Code point to the plain character it is read as before any cut.
    std::vector<std::pair<char32_t, char32_t>> PLAIN_QUOTES;
    WordSet SENTENCE_END, DETERMINERS, FIGURE_CUES, MEASURE_WORDS, STATION_KINDS, GASKET_PREPS, VERB_CUES;

    // Human places, persons, arms and kinds.
    WordSet HUMAN_PLACES, HUMAN_ZONE_ONLY, HUMAN_FURNITURE, HUMAN_PERSONS, PAST_PERSONS, ARMS, RELIC_KINDS;
    WordSet PAST_SIGNS, ARMS_HOMONYMS, PAST_PEOPLE_TAILS, PICTURED_SIGNS, GAME_CREATURES, MODERN_SIGNS;
    WordList PEOPLE_WORDS;
    WordSet YOUNG_OF_SPECIES, RELIC_KIND_WORDS, BUILT_KIND_WORDS, CITY_KIND_WORDS;

    // The reject list's world and era lists.
    std::vector<std::pair<WordSet, WordSet>> BUILT_KINDS;  // (kind words said, words a place is called by)
    WordSet MODERN_ERA_WORDS, CITY_VIEW_WORDS;
    WordList SETTLEMENT_WORDS, NATURE_CITY_WORDS;
    WordSet MACHINE_AGE_CALLED, CHRISTIAN_KIND, ANCIENT_AGES, VISIBLE_PERSONS;
    WordList PAST_EVENT_WORDS, PAST_LIVING_WORDS, PAST_UNFREED, PAST_SITE_WORDS, PAST_SITE_SIGNS;
    WordList PAST_FLAG_WORDS, FLAG_WORDS, MASK_WORDS, FANTASY_WORDS;

    // Eras, lands and years.
    WordList ERA_TAILS;
    WordSet AGE_SIGNS, OLD_MEDIEVAL, STEAM_AGE, MODERN_PAST_WORDS;
    kv::re::Pattern MODERN_YEAR{dated_year(FILMED_YEAR)};
    kv::re::Pattern DATED_YEAR{dated_year(OLD_YEAR)};
    WordSet FILMED_AGES;
    OrderedMap<std::string> DEMONYMS, LAND_OF, REGION_OF;
    OrderedMap<WordList> LAND_WITHIN;
    OrderedMap<WordSet> RIDDEN_WAY;
    WordSet PAST_TITLE_WORDS, PAST_TITLE_AGES, VESSEL_WORDS, VESSEL_PARTS, RIVER_WORDS;

    // The grammar of names.
    WordSet PLACE_PREPS, ORIGIN_PREPS, DESTINATION_CUES, ORIGIN_CUES, PLACE_ARTICLES, COMPASS_WORDS, AT_TIMES;
    WordSet OWNER_HEADS, SACRED_HEADS, NEVER_A_PLACE, NAMED_LANDS, SKY_NAMES, PERSON_TITLES, SAINT_TITLES;
    WordSet NOUN_USE, OF_ARTICLES, PLACE_SKIP_TOPIC;
    kv::re::Pattern DEMONYM{R"((?<![A-Za-z])([A-Z][a-z]{2,}(?:ian|an|ese|ish|ic))\s+([a-z]+))"};
    kv::re::Pattern DEMONYM_TAIL{R"(([A-Za-z']+)[^A-Za-z']*$)"};
    kv::re::Pattern ADJECTIVE_SHAPE{R"([A-Z][a-z]{2,}(?:ian|an|ese|ish|ic)$)"};
    std::vector<std::pair<std::string, WordList>> DEMONYM_ROOTS;  // (suffix, endings in order)
    WordSet CREATURE_TITLES, TITLE_COMPANIONS, EMBLEM_QUALIFIERS, EMBLEM_OWNERS, EMBLEM_CUES, EMBLEM_ALWAYS;

    // Scenes of the deep, the world under, the sky and the night.
    WordSet DEEP_SEA_STRONG, DEEP_SEA_WEAK;
    WordList DEEP_LOOK;
    WordSet DEEP_SEA_FREE;
    WordList SUNLIT_WORDS, SURFACE_WORDS;
    WordSet UNDERWATER_SIGNS;
    WordList UNDER_NOT_SEA, LAND_NEEDS;
    std::vector<Mood> GENERAL_MOODS;
    WordSet UNDER_WORDS;
    OrderedMap<std::pair<WordSet, WordSet>> UNDER_KIN;  // family -> (signs said, names freed)
    OrderedMap<WordList> APART_SIGNS;
    WordSet MADE_THINGS, MATERIAL_WORDS, TOPIC_PHENOMENA;
    OrderedMap<std::string> TOPIC_SYNONYMS;
    std::vector<std::pair<std::string, WordSet>> TITLE_HOURS;
    WordSet NIGHT_SUBJECT_WORDS, NIGHT_SIGNS;

    // The cosmos.
    WordSet SPACE_WORDS, COSMOS_SETTING, SPACE_BODIES;
    OrderedMap<WordList> BODY_ADJECTIVES;
    WordSet SPACE_MOONS, COSMOS_PLACES, COSMOS_SETTLED, COSMOS_PERSONS, COSMOS_CRAFT, COSMOS_THINGS;
    WordList COSMOS_THING_PHRASES;
    WordSet COSMOS_JUDGE_WORDS;
    WordList SPACE_MADE, SPACE_BANS;
    WordSet SPACE_BANS_SAID;
    WordList PHOTO_JUNK_THINGS;
    WordSet SPACE_INTERIOR, SPACE_CITY, SPACE_SAID;

    // Climates, landforms, water and plants.
    WordList POLAR_LOOK, WET_TROPICS, SEA_PLACES, SEA_CREATURES, WATER_UNLESS;
    WordSet SEA_WATER, FRESH_WATER, SHARED_WATER;
    WordList SEA_LOOK, VEGETATION, GREEN_NEVER, GREEN_FOREST, GREEN_GRASS;
    WordSet GREEN_GENERIC, JUDGE_GREEN_FILLERS;
    WordList HOT_PLANTS;
    OrderedMap<WordList> LOOK_KIN;
    OrderedMap<Climate> CLIMATES;
    OrderedMap<WordSet> CLIMATE_WEAK_SIGNS, CLIMATE_LONE_SIGNS;
    WordList GREEN_BANNING_CLIMATES;
    WordSet WARM_SEASONS;
    WordList LANDFORMS;
    OrderedMap<WordList> IMPLIED_LANDFORMS;
    std::vector<std::pair<std::string, std::string>> LANDFORM_KIN, GREEN_KIN;
    WordSet CREATURE_HOMONYMS;

    // The stock library's categories.
    OrderedMap<WordSet> PIXABAY_CATEGORY_WORDS;

    // The lookups, answered from this object (the vocabulary's own load calls them before vocabulary()
    // exists).
    std::string stem(std::string_view word) const;
    bool is_extinct(std::string_view word) const;
    bool extinct_by_suffix(std::string_view w) const;
    std::string_view visual_class(std::string_view word) const;

  private:
    // A year in a date's shape: after a date word, or directly before AD or CE.
    static std::string dated_year(std::string_view year);

    WordSet known_;  // CREATURES, SETTING, DETAIL, EXTINCT and COMPOUND_CREATURES together
    // Storage of the lists and sets the climates and moods point at that no table names.
    std::vector<std::unique_ptr<WordList>> climate_lists_;
    std::vector<std::unique_ptr<WordSet>> climate_sets_;
    std::vector<std::unique_ptr<WordList>> mood_signs_;
};

// The vocabulary, built on first use (thread-safe) and never changed afterwards.
const Vocabulary& vocabulary();

// The form a word is looked up as: lower-cased, trimmed of white space and then of straight apostrophes;
// an IRREGULAR form gives its entry, the plural of a creature of the deep past its singular, a known word
// itself, and a regular plural ("ies", "es", "s") its singular when that is known; anything else stays.
std::string stem(std::string_view word);
// A creature of the deep past: a name of EXTINCT, a word the suffix rule reads, or the plural of either.
bool is_extinct(std::string_view word);
// The suffix rule on one word as it comes: seven letters or more, an extinct ending, no living genus, and a
// word neither the lexicon nor HUMANS_ALL knows.
bool _extinct_by_suffix(std::string_view w);
// "creature", "setting", "detail" or "" for the word's stem, in that order of precedence.
std::string_view visual_class(std::string_view word);
bool is_visual(std::string_view word);

// The forms a script may say a table entry in: the entry, its stem, its regular singulars and one plural.
WordSet _forms_of(std::string_view entry);
// The chunk bodies: one text is one body; a list keeps its non-blank texts, and a list of single words is
// one body of those words joined by single spaces.
std::vector<std::string> _as_bodies(std::string_view text);
std::vector<std::string> _as_bodies(const std::vector<std::string>& items);

// The compounds' heads: each head (singular) with its (qualifier, lexicon word) pairs, in table order.
using CompoundPairs = std::vector<std::pair<std::string, std::string>>;
OrderedMap<CompoundPairs> _compound_heads();
// The words with every compound head that follows its qualifier read as the lexicon word.
std::vector<std::string> fold_compounds(const std::vector<std::string>& words);
// Lexicon word -> the compound form the script says most, in the order the script first says each.
OrderedMap<std::string> creature_compounds(const std::vector<std::string>& bodies);
OrderedMap<std::string> creature_compounds(std::string_view text);
// The page forms of the compounds the script says for the lexicon word, in plain character order.
std::vector<std::string> compound_page_forms(std::string_view word, const std::vector<std::string>& bodies);
std::vector<std::string> compound_page_forms(std::string_view word, std::string_view text);

// A far-cosmos word or one of the world's own names, in a script that is not about the cosmos.
bool cosmos_far(std::string_view word, bool space = false);
// A word that names no place and no subject for the script.
bool generic_for(std::string_view word, bool space = false);
// A word of the earth's interior, in any form the stemmer brings back to it.
bool is_deep_earth(std::string_view word);

}  // namespace kvbase::visual_words
