#pragma once
// The visual vocabulary: the word tables every part of the footage planner reads (the lexicon of what a
// camera can point at, the reject list's families, the human world, the deep past, eras and lands, the
// grammar of names, scenes, the cosmos, climates and landforms, the stock library's categories) and the word
// questions the planner asks of a script's words over them.
//
// One index from a word to the tables that hold it is filled with the tables, so a word question is a few
// hash probes; the walks over a script cut its words with scanners of their own, never a pattern per word.
//
// Every table is built once, at first use, in the module's own order, and never written afterwards, so any
// thread may read them without a lock. Read them through `vocabulary()`: `vocabulary().CREATURES`.
// Tables that are private to the vocabulary's own readers keep their names without the leading underscore
// (`WORD`, `RAW`, `POLAR_LOOK`), since C++ reserves names that start with an underscore and a capital.
//
// Every lookup lower-cases its input; a set answers membership by hash and is walked in plain character
// order, so no result depends on a hash order; lists keep their order; mappings keep their key order.
// The module uses only src/common, so the footage downloader can carry the same tables.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "common/re.h"

namespace kvbase::visual_words {

// A quick hash of a word from its head (its first eight bytes, zero-padded, read in memory order): one
// multiplication for a word of up to eight bytes; a longer word's later bytes are read as eight-byte pieces,
// the last one ending with the word.
inline std::uint64_t word_hash(std::string_view w, std::uint64_t head) {
    constexpr std::uint64_t mul = 0xff51afd7ed558ccdULL;
    auto load8 = [&](std::size_t at) {
        std::uint64_t x;
        std::memcpy(&x, w.data() + at, 8);
        return x;
    };
    std::uint64_t h = (head ^ (w.size() * 0x9e3779b97f4a7c15ULL)) * mul;
    if (w.size() > 8) [[unlikely]] {
        for (std::size_t k = 8; k + 8 < w.size(); k += 8) h = ((h ^ (h >> 29)) ^ load8(k)) * mul;
        h = ((h ^ (h >> 29)) ^ load8(w.size() - 8)) * mul;
    }
    return h ^ (h >> 32);
}
inline std::uint64_t word_head(std::string_view w) {
    std::uint64_t x = 0;
    if (!w.empty()) std::memcpy(&x, w.data(), std::min<std::size_t>(8, w.size()));  // an empty view may hold null
    return x;
}
inline std::uint64_t word_hash(std::string_view w) {
    return word_hash(w, word_head(w));
}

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

    bool contains(std::string_view word) const { return !slots_.empty() && slots_[slot_of(word, word_hash(word))].word != nullptr; }
    std::size_t size() const { return words_.size(); }
    bool empty() const { return words_.empty(); }
    const_iterator begin() const { return words_.begin(); }
    const_iterator end() const { return words_.end(); }
    // The words in plain character order.
    std::vector<std::string> sorted() const { return {words_.begin(), words_.end()}; }

    void insert(std::string_view word);
    // Room for n words in the index, so that putting them in never grows it.
    void reserve(std::size_t n);
    void erase(std::string_view word);
    // Adds every word of the other set.
    void merge(const WordSet& other);
    template <class Range>
    void insert_all(const Range& words) {
        for (const auto& w : words) insert(w);
    }

    bool operator==(const WordSet& other) const { return words_ == other.words_; }

  private:
    // The index: open addressing by word_hash, at most half full. A slot holds a view of the set's own string
    // (a set's nodes never move) with its hash; an empty slot has no word.
    struct Slot {
        const std::string* word = nullptr;
        std::uint64_t hash = 0;
    };
    std::size_t slot_of(std::string_view word, std::uint64_t hash) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = static_cast<std::size_t>(hash) & mask;
        while (slots_[i].word != nullptr && (slots_[i].hash != hash || *slots_[i].word != word)) i = (i + 1) & mask;
        return i;
    }
    void place(const std::string& word, std::uint64_t hash);
    void reindex(std::size_t capacity);
    std::set<std::string, std::less<>> words_;
    std::vector<Slot> slots_;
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

// The tables the word index knows a word by, one bit each. A word is looked up exactly as given: the
// callers lower-case and trim it first, as every word test does.
namespace in {
inline constexpr std::uint64_t KNOWN = 1ULL << 0;  // CREATURES, SETTING, DETAIL, EXTINCT, COMPOUND_CREATURES
inline constexpr std::uint64_t CREATURES = 1ULL << 1;
inline constexpr std::uint64_t COMPOUND_CREATURES = 1ULL << 2;
inline constexpr std::uint64_t SETTING = 1ULL << 3;
inline constexpr std::uint64_t DETAIL = 1ULL << 4;
inline constexpr std::uint64_t EXTINCT = 1ULL << 5;
inline constexpr std::uint64_t EXTINCT_LIVING = 1ULL << 6;
inline constexpr std::uint64_t IRREGULAR = 1ULL << 7;  // a key of IRREGULAR
inline constexpr std::uint64_t HUMANS = 1ULL << 8;
inline constexpr std::uint64_t HUMANS_ALL = 1ULL << 9;
inline constexpr std::uint64_t HUMAN_TRACES = 1ULL << 10;
inline constexpr std::uint64_t HUMAN_MARKS = 1ULL << 11;
inline constexpr std::uint64_t FAMILY = 1ULL << 12;  // a key of FAMILY_OF
inline constexpr std::uint64_t HUMAN_PERSONS = 1ULL << 13;
inline constexpr std::uint64_t PAST_PERSONS = 1ULL << 14;
inline constexpr std::uint64_t HUMAN_PLACES = 1ULL << 15;
inline constexpr std::uint64_t HUMAN_FURNITURE = 1ULL << 16;
inline constexpr std::uint64_t DEEP_PAST_PERSONS = 1ULL << 17;
inline constexpr std::uint64_t DEEP_PAST_HUNTERS = 1ULL << 18;
inline constexpr std::uint64_t PERSON_TITLES = 1ULL << 19;
inline constexpr std::uint64_t NAMED_LANDS = 1ULL << 20;
inline constexpr std::uint64_t NEVER_A_PLACE = 1ULL << 21;
inline constexpr std::uint64_t ERA_TAILS = 1ULL << 22;
inline constexpr std::uint64_t DEMONYM = 1ULL << 23;  // a value of DEMONYMS
inline constexpr std::uint64_t PEOPLE = 1ULL << 24;  // the people words a run of names is read as a people by
inline constexpr std::uint64_t FIGURE_CUES = 1ULL << 25;
inline constexpr std::uint64_t DETERMINERS = 1ULL << 26;
inline constexpr std::uint64_t GENERIC_WORDS = 1ULL << 27;
inline constexpr std::uint64_t COSMOS_FAR = 1ULL << 28;
inline constexpr std::uint64_t COSMOS_SKY = 1ULL << 29;
inline constexpr std::uint64_t GLOBAL_WORDS = 1ULL << 30;
inline constexpr std::uint64_t MATERIAL_WORDS = 1ULL << 31;
inline constexpr std::uint64_t PEOPLE_WORDS = 1ULL << 32;
inline constexpr std::uint64_t DEEP_EARTH_WORDS = 1ULL << 33;
inline constexpr std::uint64_t HISTORY_WORDS = 1ULL << 34;
inline constexpr std::uint64_t CITY_WORDS = 1ULL << 35;
inline constexpr std::uint64_t MODERN_MARKS = 1ULL << 36;
inline constexpr std::uint64_t REJECT_LIST = 1ULL << 37;  // the reject-list vocabulary
inline constexpr std::uint64_t BUILT_KIND_WORDS = 1ULL << 38;
inline constexpr std::uint64_t CITY_KIND_WORDS = 1ULL << 39;
inline constexpr std::uint64_t COSMOS_PERSONS = 1ULL << 40;
inline constexpr std::uint64_t HUNT_SIGNS = 1ULL << 41;
inline constexpr std::uint64_t MODERN_ADJECTIVES = 1ULL << 42;
inline constexpr std::uint64_t HUMAN_HOMONYMS = 1ULL << 43;
inline constexpr std::uint64_t MODERN_NO_CARD = 1ULL << 44;
inline constexpr std::uint64_t PLACE_MARKS = 1ULL << 45;
inline constexpr std::uint64_t TRADE_WORDS = 1ULL << 46;
inline constexpr std::uint64_t FARM_INTERIOR_WORDS = 1ULL << 47;
inline constexpr std::uint64_t SPACE_WORDS = 1ULL << 48;
inline constexpr std::uint64_t AGE_SIGNS = 1ULL << 49;
inline constexpr std::uint64_t EXTINCT_QUALIFIERS = 1ULL << 50;
inline constexpr std::uint64_t DEATH_SIGNS = 1ULL << 51;
inline constexpr std::uint64_t LIVESTOCK = 1ULL << 52;
inline constexpr std::uint64_t PICTURED_SIGNS = 1ULL << 53;
inline constexpr std::uint64_t PAST_SIGNS = 1ULL << 54;
inline constexpr std::uint64_t MODERN_SIGNS = 1ULL << 55;
}  // namespace in

// One hash from a word to the tables that hold it, filled while the vocabulary loads and only read after;
// a lookup hashes the view it is given and allocates nothing.
class WordIndex {
  public:
    struct Entry {
        std::uint64_t tables = 0;     // bits of `in`
        std::int16_t family = -1;     // the word's family: its place in FAMILY_TABLES
        std::int16_t irregular = -1;  // its place in IRREGULAR, for a key of IRREGULAR
    };

    WordIndex() = default;
    WordIndex(const WordIndex&) = delete;
    WordIndex& operator=(const WordIndex&) = delete;

    const Entry* find(std::string_view word) const;
    std::uint64_t tables(std::string_view word) const {
        const Entry* e = find(word);
        return e == nullptr ? 0 : e->tables;
    }
    // True when a table of `any_of` holds the word.
    bool holds(std::string_view word, std::uint64_t any_of) const { return (tables(word) & any_of) != 0; }
    // The index's own copy of the word when a table of `any_of` holds it; empty otherwise.
    std::string_view stored(std::string_view word, std::uint64_t any_of) const;
    std::size_t size() const { return used_; }

    // While the vocabulary loads: the word's entry, added when new.
    Entry& entry(std::string_view word);
    template <class Range>
    void mark(const Range& words, std::uint64_t table) {
        for (const auto& w : words) entry(w).tables |= table;
    }

  private:
    struct Slot {
        std::string_view key;
        std::uint64_t hash = 0;
        Entry entry;
    };
    const Slot* slot(std::string_view word) const;
    void grow();
    std::deque<std::string> keys_;  // the words the slots view; a deque never moves what it holds
    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

// The forms of one table entry: a handful of distinct texts, walked in plain character order.
class Forms {
  public:
    Forms() = default;
    Forms(std::initializer_list<std::string_view> forms);
    void insert(std::string_view form);
    void reserve(std::size_t n) { forms_.reserve(n); }
    bool contains(std::string_view form) const;
    std::size_t size() const { return forms_.size(); }
    bool empty() const { return forms_.empty(); }
    auto begin() const { return forms_.begin(); }
    auto end() const { return forms_.end(); }
    bool operator==(const Forms& other) const { return forms_ == other.forms_; }

  private:
    std::vector<std::string> forms_;  // sorted, distinct
};

// A count by word that keeps the order in which the words were first counted. Reading an absent word gives
// 0 and does not add it; ranking keeps equal counts in that first order.
class Counts {
  public:
    using Entry = std::pair<std::string, long>;

    // Adds n to the word's count; a word not counted before comes after every word counted so far.
    void add(std::string_view word, long n = 1);
    long operator[](std::string_view word) const { return get(word); }
    long get(std::string_view word) const;
    bool contains(std::string_view word) const { return index_.find(word) != index_.end(); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    // The words with their counts in the order they were first counted.
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    std::vector<std::string> keys() const;
    long total() const;
    // The n most counted words (all by default), highest count first, equal counts in first-counted order.
    std::vector<Entry> most_common(std::size_t n = static_cast<std::size_t>(-1)) const;
    bool operator==(const Counts& other) const { return entries_ == other.entries_; }

  private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>> index_;
};

// What the vocabulary's readers take as what a script says: the count of every stem it says (the montage
// table builder's counter), or only the words it says (often those said a floor of times or more).
using SaidCounter = Counts;
using SaidSet = WordSet;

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

    // The same on a word already lower-cased and trimmed (of white space and apostrophes): the stem is a view
    // of the word itself or of the vocabulary's own text, so nothing is allocated.
    std::string_view stem_of(std::string_view w) const;
    bool extinct_of(std::string_view w) const;
    std::string_view class_of(std::string_view w) const;

    // The people words a run of names is read as a people by (the people words of `_a_people`).
    WordSet A_PEOPLE_WORDS;

    const WordIndex& index() const { return index_; }
    // Every plain word the reject list's own tables can put on a footage rules file.
    const WordSet& reject_list() const { return reject_list_; }

  private:
    // A year in a date's shape: after a date word, or directly before AD or CE.
    static std::string dated_year(std::string_view year);

    // The constructor's steps, each a group of tables, in this order: a derived table reads the ones before.
    void add_lexicon();
    void add_generic_and_deep_earth();
    void add_scenes();
    void add_cosmos();
    void add_climates();
    void add_past_and_eras();
    void add_human_world();
    void add_reject_world();
    void add_human_kinds();
    void add_name_grammar();
    void add_classed_kinds();  // fills the index's lookups first: these tables ask a word's class
    void add_categories_and_people();

    // Fills the index with the tables the lookups read (before the derived sets that ask a word's class),
    // then with every other table it knows.
    void index_lookups();
    void index_rest();
    WordIndex index_;
    WordSet reject_list_;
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

// The tables of the word index that hold the word exactly as given (bits of `in`; 0 for none).
std::uint64_t tables_of(std::string_view word);
// True when a table of `any_of` holds the word exactly as given.
bool holds(std::string_view word, std::uint64_t any_of);

// People or their things: a word of HUMANS (whatever the lexicon says), or of HUMANS_ALL that the lexicon
// does not class; the word and its stem are tried.
bool is_human_word(std::string_view word);

// ---- Demonyms, peoples and ages (one token each, lower-cased, never trimmed) ----
// A noun a demonym can stand before: a word of the human world or of the lexicon.
bool _is_demonym_noun(std::string_view word);
// A noun any table knows: a demonym's noun, a human trace or a word of the reject list's families.
bool _known_noun(std::string_view word);
// An age, a people or a demonym rather than a place.
bool _names_an_age(std::string_view word);
// The adjective of a continent or of a land the tables know ("african", "siberian", "icelandic").
bool _land_demonym(std::string_view word);
// A person's word in one of its forms, so that the capitalised run before it names a people.
bool _a_people(std::string_view after);

// ---- Raw words and figures of speech ----
// The chunk bodies: one text is one body; a list keeps its non-blank texts, and a list of single words is
// one body of those words joined by single spaces. A JSON array drops its items that are not text, a JSON
// object is read by its keys, a JSON text is one body and anything else gives no bodies; a said counter is
// read by its keys.
std::vector<std::string> _as_bodies(std::string_view text);
std::vector<std::string> _as_bodies(const char* text);
std::vector<std::string> _as_bodies(const std::string& text);
std::vector<std::string> _as_bodies(const std::vector<std::string>& items);
std::vector<std::string> _as_bodies(const nlohmann::ordered_json& value);
std::vector<std::string> _as_bodies(const Counts& said);
// The raw words of one body, lower-cased: runs of an ASCII letter and then letters and straight apostrophes,
// once the curly quotes are straight, each without its trailing apostrophes.
std::vector<std::string> _raw_tokens(std::string_view body);
// The same cuts with the case kept.
std::vector<std::string> _raw_words(std::string_view body);
// The walk under both: calls `f` with every raw word of the body in order (lower-cased unless `keep_case`),
// each a view that lives for the call only.
void each_raw(std::string_view body, bool keep_case, const std::function<void(std::string_view)>& f);
// Calls `f` with every word of the vocabulary's word pattern (an ASCII letter, then ASCII letters, straight
// apostrophes and hyphens, two characters at least) and the byte offset it starts at, as the text stands.
void each_word(std::string_view text, const std::function<void(std::string_view, std::size_t)>& f);
// The text before offset `at` without its trailing white space: a view of the text, never a copy.
std::string_view _text_before(std::string_view text, std::size_t at);
// A raw token without its possessive "'s".
std::string_view _bare(std::string_view tok);
// Said as a figure of speech: a cue word among the six tokens before the word, or "X of Y" where Y is no
// determiner (and, when the capitals are given, no name).
bool _figure(std::span<const std::string> toks, std::size_t i, const std::vector<bool>& caps = {});
// The word names the creature that follows it (the king penguin).
bool _next_is_creature(std::span<const std::string> toks, std::size_t i);
// A capitalised person word that starts a name (Prince William Sound).
bool _titled_name(std::span<const std::string> toks, std::size_t i, const std::vector<bool>& caps);

// ---- People, places and furniture words (lower-cased and trimmed of white space) ----
// The family of the reject list's people-and-made-things part that lists the word, or "".
std::string_view family_of(std::string_view word);
// A person, rank or trade that HUMANS also names, and no word the lexicon classes.
bool is_person_word(std::string_view word);
// The people of the deep past, and in a hunt its hunters.
bool is_deep_past_person(std::string_view word, bool hunt = false);
// A distinctive place people build.
bool is_human_place(std::string_view word);
// The plain furniture of any human place; never a distinctive place.
bool is_furniture(std::string_view word);

// ---- Entry forms, mentions and proper nouns ----
// The forms a script may say a table entry in: the entry, its stem, its regular singulars and one plural.
Forms _forms_of(std::string_view entry);
// How often the script says any of the forms: summed counts from a counter, `min_mentions` for each form a
// set holds.
long _mentions(const SaidCounter& said, const Forms& forms, long min_mentions = 1);
long _mentions(const SaidSet& said, const Forms& forms, long min_mentions = 1);
// A name made only of words of the human world or settings of the lexicon (its words taken as they are).
bool known_name(std::string_view name);
// A known name that is none of the named lands and seas: a kind of place inside the place.
bool kind_name(std::string_view name);
// The script's own capitalised names said at least `min_count` times not at the start of a sentence, most
// said first, equal counts in character order.
std::vector<std::string> proper_nouns(std::string_view text, int min_count = 2, int min_letters = 4);
// Every plain word the reject list's own tables can put on a footage rules file (made once).
const WordSet& reject_list_vocabulary();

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

// ---- World readers: what a script's own words say of its world, its place, its title and its stock ----
// Pure functions of their arguments and of the tables: any thread may call them at any time.

// The chunk bodies a reader is given, in any shape `_as_bodies` reads (one text, a list of texts, a list of
// single words, a said counter's keys).
class Bodies {
  public:
    Bodies(std::string_view text) : list_(_as_bodies(text)) {}
    Bodies(const char* text) : list_(_as_bodies(text)) {}
    Bodies(const std::string& text) : list_(_as_bodies(text)) {}
    Bodies(const std::vector<std::string>& items) : list_(_as_bodies(items)) {}
    Bodies(const Counts& said) : list_(_as_bodies(said)) {}
    const std::vector<std::string>& list() const { return list_; }

  private:
    std::vector<std::string> list_;
};

// Calls `f` with every token of the name pattern in the text, in order, after the curly quotes are made
// plain: a capitalised word, a lower-case word, or one mark of ".!?;:,\"()". Each view lives for the call.
void each_name_token(std::string_view text, const std::function<void(std::string_view)>& f);
// Every run of the letters a to z in the text once lower-cased.
std::vector<std::string> az_words(std::string_view text);

// The inside of the earth: two of its three layers said at the floor, five mentions of its words in all.
bool deep_earth_topic(const Bodies& bodies, long min_mentions = 1);
// The deep sea: a strong word of the deep, three distinct stems of the deep, eight mentions.
bool deep_sea_topic(const Bodies& bodies, long min_mentions = 1);
// The stock search for a word of the earth's interior ("core" is "molten lava"), or "".
std::string deep_earth_kind(std::string_view word);
// The second search beside an interior search, or "".
std::string deep_earth_second(std::string_view kind);
// The reading's place and things put the film under the water.
bool underwater_place(std::string_view place, const std::vector<std::string>& things = {});

// The under-world names a script's footage is never refused for: every name of each family whose sign it
// says.
WordSet under_free(const std::vector<std::string>& said_words);
// The general scene's moods whose words the script says, in table order; none indoors.
std::vector<std::string> general_scene(const std::function<bool(std::string_view)>& said,
                                       bool outdoors = true);
// The signs of each known family, the families in character order, each list a new copy.
std::map<std::string, WordList> apart_signs(const std::vector<std::string>& families);

// The cosmos: four distinct cosmos stems, cosmos mentions at least 0.08 times the setting mentions.
bool space_topic(const std::vector<std::string>& words);
// The event of the sky or the weather the topic names, or "".
std::string topic_phenomenon(std::string_view topic);
// "Moon" with its capital inside a sentence: the Earth's Moon by its proper name.
bool _proper_moon(std::string_view text);
// The moon of a cosmos script is the Earth's Moon.
bool moon_is_earths(const Bodies& bodies, const SaidCounter& counts, long min_mentions = 1);
bool moon_is_earths(const Bodies& bodies, const SaidSet& counts, long min_mentions = 1);
// The reading's place is a place of the cosmos.
bool cosmos_place(std::string_view place);

// The hour a title names ("night" before "dusk" before "dawn"), or "".
std::string title_hour(std::string_view title);
// The title names a past era.
bool title_past(std::string_view title);

// The stock categories a list of words hits: occurrences and distinct stems per category, only categories
// hit.
struct CategoryHits {
    Counts occurrences;
    std::map<std::string, WordSet, std::less<>> stems;
};
CategoryHits _category_hits(const std::vector<std::string>& words);
// The film's stock categories, most important first.
std::vector<std::string> pixabay_categories(
    const std::vector<std::string>& words, const std::vector<std::string>& creatures = {},
    int limit = PIXABAY_CATEGORY_LIMIT, int min_words = PIXABAY_CATEGORY_MIN_WORDS,
    const std::vector<std::string>& extra = {}, double min_share = PIXABAY_CATEGORY_SHARE,
    std::string_view world = "", const std::vector<std::string>& first = {});
// The categories one card's subject words hit, most hits first, at most `limit`.
std::vector<std::string> card_categories(const std::vector<std::string>& words, int limit = 3);

// The script is set in the human world: a floor of marks by breadth or depth, and a quarter of the words
// that say where it is.
bool human_topic(const Bodies& bodies_or_words, long min_mentions = 1);
// Of the words that say where the script is, the share that are marks of the human world.
double human_share(const Bodies& bodies_or_words, long min_mentions = 1, bool placed = false);
// The traces the script says as its own place ("the garden", "its walls"), by token.
Counts placed_traces(const Bodies& bodies);
// The creature mentions by stem, less homonyms and the stems of `skip`.
Counts _creature_mentions(const std::vector<std::string>& bodies, const WordSet& skip = {});

// The marks and the traces of the human world the script says, by token as said, in first-counted order.
// `min_mentions` is the caller's floor; every mention is counted.
struct HumanMarks {
    Counts marks, traces;
};
HumanMarks human_marks(const Bodies& bodies, long min_mentions = 1);
// The mentions of human words that say nothing (figures, homonyms, marks not said as things), by stem.
Counts unsaid_human(const Bodies& bodies);
// The token is written with a capital as the name of a thing ("the Wall", "the Great Wall").
bool _named_thing(std::span<const std::string> toks, const std::vector<bool>& caps, std::size_t i);
// A determiner stands before the token, or one place article between.
bool _determined(std::span<const std::string> toks, std::size_t i);
// Said as a thing: determined, and no measure word after it.
bool _a_thing(std::span<const std::string> toks, std::size_t i);
// The station of a research or weather station.
bool _trace_is_a_place(std::span<const std::string> toks, std::size_t i);

// How often the word stands directly before a noun the tables know.
long said_as_thing(const Bodies& bodies, std::string_view word);

// The human world's own named place and its ranked rivals.
struct RankedPlace {
    std::string name;
    long signals = 0;
    long mentions = 0;
    bool operator==(const RankedPlace&) const = default;
};
struct PlaceAnchor {
    std::string name;                 // the best-ranked name, or ""
    std::vector<RankedPlace> ranked;  // at most six, best first
};
PlaceAnchor place_anchor(std::string_view text, long min_count = 1, std::string_view topic = "",
                         const std::vector<std::string>& stop = {});

// The creature stems the script says as persons' titles or as emblems rather than as living creatures.
WordSet emblem_creatures(const Bodies& bodies, long min_mentions = 1);
// The unreal family's words said as carvings and ornaments, each with its sorted cue words.
OrderedMap<WordList> emblem_unreal(const Bodies& bodies, long min_mentions = 1);

// ---- Era readers and nature bans ----
// The era, deep-past and creature-sense readers of a script, and the nature side of the footage reject list.
// A reader of "bodies" takes the chunk bodies in any shape `Bodies` reads (a flat list of single words is one
// body); a reader of "words" takes a word list, one entry per mention, each lower-cased and trimmed and
// skipped when blank. A list given as a pointer may be absent (null), which is not the same as empty.

// "past", "modern" or "" for a script of the human world: its signs of either age, each said at least
// `min_mentions` times, and the century it names.
std::string era_of(const Bodies& bodies, long min_mentions = 1);
// The age word at `i` stands before a noun of the past or of the human world (Roman soldiers).
bool _age_before_a_noun(std::span<const std::string> toks, std::size_t i);
// A past that was filmed: a dated year of the camera's age (counted only when `age` is absent, empty or
// "victorian") or a word of the modern wars and liners, either said at least `min_mentions` times.
bool modern_past(const Bodies& bodies, long min_mentions = 1,
                 std::optional<std::string_view> age = std::nullopt);

// The age word of a past script ("roman", "viking", "medieval", ...) or "".
std::string era_tail(const Bodies& bodies, std::string_view anchor = {});
// The demonym that may prove the place beside its name, or "".
std::string place_demonym(const Bodies& bodies, std::string_view anchor = {});
// A people's adjective the script puts before a noun twice or more (most said, then alphabetical), or "";
// `first` holds the anchor's lower-cased words.
std::string _grammar_demonym(const std::vector<std::string>& bodies, const std::vector<std::string>& first = {});

// The script's extinct mentions and its other creature mentions, each counted by stem.
std::pair<Counts, Counts> _extinct_mentions(const Bodies& bodies);
// The extinct word at `i` of a sentence's words (case kept) is part of a capitalised name (Mammoth Cave).
bool _extinct_name(std::span<const std::string> raw, std::size_t i);
// The script is set in the deep past.
bool extinct_topic(const Bodies& bodies, long min_mentions = 1);
// The age word of the deep past the script says most ("jurassic"), else "prehistoric".
std::string past_tail(const Bodies& bodies);
// "dinosaur" for a dinosaur's name, else "prehistoric".
std::string extinct_kind(std::string_view word);

// Creature stem -> qualifier of the creatures said as creatures of the past (the cave lion), in the order
// each was first counted qualified: for a script of the deep past, and for one that is not.
OrderedMap<std::string> qualified_creatures(const Bodies& bodies, long min_mentions = 1);
OrderedMap<std::string> dead_creatures(const Bodies& bodies, long min_mentions = 1);

// The ship's parts that are place words, for a script set on a ship; else empty.
WordSet vessel_words(const Bodies& bodies, long min_mentions = 1);
// The creature stems the script says as a fastening or a verb (the seals of the hatch, they bear).
WordSet gasket_creatures(const Bodies& bodies, long min_mentions = 1);

// Every cleaned word whose stem is said at least `min_mentions` times, with that stem.
SaidSet _said_set(const std::vector<std::string>& words, long min_mentions = 1);
// The climate the words point to ("polar", "desert", "tropical", "savanna") or "".
std::string climate_of(const std::vector<std::string>& words);
long warm_season_mentions(const std::vector<std::string>& words);
long green_mentions(const std::vector<std::string>& words);
// The climate's opposites and its vegetation, in table order (empty without a climate).
WordList climate_bans(const std::vector<std::string>& words);
WordList climate_green(const std::vector<std::string>& words);
// The climate's look; empty for "" and for a climate without one. Any other name throws std::out_of_range.
WordSet climate_look(std::string_view name);
// The climate's signs (without its weak ones when `weak`), sorted and joined by single spaces. A name that
// is not a climate throws std::out_of_range.
std::string signs_only(std::string_view name, bool weak = false);

// The forms of every kin of a landform word.
WordSet landform_kin(std::string_view word);
bool kin_said(std::string_view word, const SaidSet& said);
// The word is the judge's word for a green word the script says (the judge calls a meadow a field).
bool green_kin_said(std::string_view word, const SaidSet& said);
// A form of the look word, or one of its look kin, is said.
bool _look_said(std::string_view w, const SaidSet& said);
// The landforms the script neither says, implies nor half-says, in table order.
WordList landform_bans(const std::vector<std::string>& script_words, long min_mentions = 1,
                       const std::vector<std::string>* literal = nullptr);

// Every form a page may name the creatures by, sorted by character code.
WordList creature_forms(const std::vector<std::string>& creatures);
// What the place is: the climate's look, or without a climate the forest and grass families its words
// name. A name that is not a climate throws std::out_of_range.
WordSet place_look(std::string_view name, const std::vector<std::string>& place_words = {});
// The sign list of a known climate's "unless" entries. A name that is not a climate throws
// std::out_of_range.
std::string _signs_tail(std::string_view name, const std::vector<std::string>& creatures = {},
                        const std::vector<std::string>& extra = {});
// The climate's own "unless" entries (the polar beach and water words).
WordList climate_unless(const std::vector<std::string>& words, const std::vector<std::string>& creatures = {},
                        const std::vector<std::string>& extra = {});

// The water words, plants and landforms of every land: (plain entries, "except" entries).
std::pair<WordList, WordList> place_except(const std::vector<std::string>& words,
                                           const std::vector<std::string>& landforms = {},
                                           const std::vector<std::string>* literal = nullptr,
                                           long min_mentions = 1, const std::vector<std::string>& place = {},
                                           const std::vector<std::string>* settings = nullptr,
                                           const std::vector<std::string>& extra = {},
                                           const std::vector<std::string>& creatures = {});
std::pair<WordList, WordList> climate_except(const std::vector<std::string>& words,
                                             const std::vector<std::string>& landforms = {},
                                             const std::vector<std::string>* literal = nullptr,
                                             long min_mentions = 1);

// The climate's unsaid words: (plain entries, "unless" entries).
std::pair<WordList, WordList> climate_unsaid(const std::vector<std::string>& words,
                                             const std::vector<std::string>& creatures = {},
                                             long min_mentions = 1, const std::vector<std::string>& extra = {});
// Every lexicon creature the script never names: "X unless @creatures", or X alone for an episode without
// creatures, alphabetical.
WordList creature_conditionals(const std::vector<std::string>& script_words,
                               const std::vector<std::string>& creatures = {}, long min_mentions = 1);

// Entry -> its conditional entry, for the made things (and card heads) a nature script says.
OrderedMap<std::string> made_conditionals(const std::vector<std::string>& bans,
                                          const std::vector<std::string>& script_words,
                                          const std::vector<std::string>& creatures = {},
                                          const std::vector<std::string>& extra = {}, long min_mentions = 1,
                                          const std::vector<std::string>* literal = nullptr,
                                          const std::vector<std::string>& place = {},
                                          const Counts* unsaid = nullptr,
                                          const std::vector<std::string>& heads = {});

// The things (as passed) that name a thing made by people.
WordList made_things_among(const std::vector<std::string>& things);
// The plain entries that name a built thing of a human world's place, each once.
WordList built_words_of(const std::vector<std::string>& bans);
// A cosmos script says a made place of a colony SETTLED_MENTIONS times or more.
bool settled_cosmos(const SaidCounter& said, long min_mentions = 1);
bool settled_cosmos(const SaidSet& said, long min_mentions = 1);

// ---- People and made things in the reject list ----
// Every reject-list entry is one text of lower-case words: a plain word; a phrase ("green screen", every
// word on the page); "<head> unless <sign> ..." (the page is refused unless it carries a sign or the
// folder's own subject); or "<head> except <sign> ..." (the strict form). A keyword counts only as the
// second word with a sign after it. "@creatures" (only after "unless") stands for the episode's creature
// words, "@past" for the downloader's signs of the past.

// The people and made things a film of the script's world must not show: nature, the cosmos (`space`), or
// the human world (`human`, which wins over `space`) in its era ("past", "modern" or ""). A word is said when
// the script says it in any of its forms `min_mentions` times; `age` is the past era's age word, and
// `persons` false keeps the persons on the list in the human world.
WordList world_ban_for(bool human, bool space, std::string_view era, const SaidCounter& said,
                       long min_mentions = 1, std::string_view age = {}, bool persons = true);
WordList world_ban_for(bool human, bool space, std::string_view era, const SaidSet& said, long min_mentions = 1,
                       std::string_view age = {}, bool persons = true);
// The same with nothing said.
WordList world_ban_for(bool human = false, bool space = false, std::string_view era = {});
// The older name: the same with no age and the persons lifted.
WordList human_ban_for(bool human, bool space, std::string_view era, const SaidCounter& said,
                       long min_mentions = 1);
WordList human_ban_for(bool human, bool space, std::string_view era, const SaidSet& said, long min_mentions = 1);
WordList human_ban_for(bool human = false, bool space = false, std::string_view era = {});

// "<landform> unless <signs>" for every landform the script says (or, in a polar script, half-says through
// its kin said `min_mentions` times over `literal`, else over the script's words) that is no look word of
// the script's climate, in LANDFORMS order; nothing when the climate cannot be told.
WordList landform_conditionals(const std::vector<std::string>& script_words,
                               const std::vector<std::string>& creatures = {},
                               const std::vector<std::string>& extra = {}, long min_mentions = 1,
                               const std::vector<std::string>* literal = nullptr);

// The adjective and land of each land a title names, in the title's order.
WordList title_lands(std::string_view title);
// The adjective and land of every other land a film of that title must not show.
WordList other_lands(std::string_view title, const std::vector<std::string>& said = {});
// The words of the way the ridden vehicles run on.
WordSet ridden_way(const std::vector<std::string>& ridden);

}  // namespace kvbase::visual_words
