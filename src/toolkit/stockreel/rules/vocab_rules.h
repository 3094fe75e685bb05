// The footage downloader's constant word tables: every table its reject rules, grading and judge readings
// read, each held once here. A table is a sorted, duplicate-free list of lower-case entries (code-point
// order: "3d" first, a hyphen before a letter) fixed at compile time; phrase tables list their phrases in
// that same order, which is the order the rules try them in.
//
// Some tables hold the same words as the planner's visual vocabulary and reject-list builder; the downloader
// keeps its own copies because it loads nothing of the pipeline package, and a test holds them equal.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "common/re.h"

namespace stockreel {

class WordTable {
  public:
    using const_iterator = const std::string_view*;

    constexpr WordTable() = default;
    constexpr explicit WordTable(std::span<const std::string_view> entries) : entries_(entries) {}

    bool contains(std::string_view word) const {
        return std::binary_search(entries_.begin(), entries_.end(), word);
    }
    constexpr std::size_t size() const { return entries_.size(); }
    constexpr bool empty() const { return entries_.empty(); }
    constexpr const_iterator begin() const { return entries_.data(); }
    constexpr const_iterator end() const { return entries_.data() + entries_.size(); }
    constexpr std::span<const std::string_view> entries() const { return entries_; }

  private:
    std::span<const std::string_view> entries_;
};

// The reject list's own vocabulary and the human world's tells.
extern const WordTable REJECT_LIST_WORDS;
extern const WordTable HUMAN_LIST_TELLS;
extern const WordTable PAST_RESCUE;
extern const WordTable LANDMARK_WORDS;

// Signs, places and names.
extern const WordTable SETTING_WORDS;
extern const WordTable WATER_WORDS;
extern const WordTable PLANT_WORDS;
extern const WordTable HUMAN_FURNITURE;
extern const WordTable NO_SIGN;
extern const WordTable GENERIC_SETTING;
extern const WordTable NAME_NOT_PLACE;
extern const WordTable NAMED_BEFORE_WORDS;
extern const WordTable NATURAL_WOOD;
extern const WordTable DEEP_SEA_LIFE;

// Made things, captivity and photo junk.
extern const WordTable MADE_SUBJECTS;
extern const WordTable MADE_KIN;
extern const WordTable NATURE_MADE;
extern const WordTable NATURE_MACHINES;
extern const WordTable CAPTIVE_WORDS;
extern const WordTable CAPTIVE_PHRASES;
extern const WordTable PHOTO_JUNK;
extern const WordTable PHOTO_JUNK_THINGS;
extern const WordTable PHOTO_JUNK_PHRASES;
extern const WordTable GAME_WORDS;
extern const WordTable STATUE_WORDS;
extern const WordTable RIDDEN_INSIDE;

// Creatures, their copies and their bones.
extern const WordTable DOMESTIC_WORDS;
extern const WordTable CREATURE_KINDS;
extern const WordTable CREATURE_HOMONYMS;
extern const WordTable MADE_CREATURE_WORDS;
extern const WordTable MADE_CREATURE_SHAPES;
extern const WordTable CREATURE_DECORATION_WORDS;
extern const WordTable BONES_WORDS;
extern const WordTable BONES_ALWAYS;
extern const WordTable BONES_BESIDE;
extern const WordTable BONES_DISPLAY;
extern const WordTable EXTINCT_KIND_WORDS;
extern const WordTable KIND_QUALIFIERS;
extern const WordTable ENCLOSURE_GREEN;
extern const WordTable MADE_SMALL;

// Pictured cards: a subject no camera has seen.
extern const WordTable PICTURED_WORDS;
extern const WordTable PICTURED_MOTION;
extern const WordTable PAST_PICTURES;
extern const WordTable PICTURE_OF;
extern const WordTable PICTURED_JUDGE_WORDS;
extern const WordTable PICTURED_SIGNS;
extern const WordTable PICTURED_TAILS;
extern const WordTable ARMS_HOMONYMS;
extern const WordTable PAST_VESSELS;
extern const WordTable PICTURED_NEVER;
extern const WordTable PICTURED_UNLESS_PICTURE;
extern const WordTable PICTURED_NEVER_PHRASES;
extern const WordTable PICTURED_BACKDROPS;
extern const WordTable PICTURED_PERSONS_NEVER;
extern const WordTable PICTURED_SPORT;
extern const WordTable ARCHERY_WORDS;
extern const WordTable MUSEUM_WORDS;
extern const WordTable LAST_RUNG_NEVER;
extern const WordTable PAST_NAMESAKES;
extern const WordTable PAST_SHARED;
extern const WordTable PAST_REENACTED;

// The hour and the human world's kinds.
extern const WordTable NIGHT_SUBJECT_WORDS;
extern const WordTable NIGHT_SIGNS;
extern const WordTable DAY_EDGE;
extern const WordTable BUILT_KIND_WORDS;
extern const WordTable CITY_KIND_WORDS;
extern const WordTable LISTED_MACHINES;

// The judge's sentences, its tiles and the plainer searches it writes.
extern const WordTable CAPTIVE_GUESS_WORDS;
extern const WordTable AGAIN_SMALL;
extern const WordTable TILE_WORDS;
extern const WordTable TILE_FAMILY_MORE;
extern const WordTable OPEN_KINDS;
extern const WordTable AGAIN_STOP;
extern const WordTable AGAIN_HOURS;
extern const WordTable HOLIDAY_WORDS;

// The words of a search, a creature's tells and the world under.
extern const WordTable STOPWORDS;
extern const WordTable MODIFIERS;
extern const WordTable ING_THINGS;
extern const WordTable ROOM_PARTS;
extern const WordTable CREATURE_TELLS;
extern const WordTable UNDER_ABOVE;
extern const WordTable UNDER_STRONG_ABOVE;

// How many tokens before a head a still picture's word may stand and still show that head.
inline constexpr int PICTURE_WINDOW = 8;

// The further forms under which a page names a person of the past ("legionnaires" for a legion).
struct PersonForms {
    std::string_view person;
    WordTable forms;
};
// Sorted by person.
extern const std::array<PersonForms, 10> PAST_PERSON_FORMS;
// The further forms of a person word; the empty table for a word that has none.
const WordTable& past_person_forms(std::string_view person);

// Three families of a human place's furniture, in this order: the fire, the lamp, the candle.
extern const std::array<WordTable, 3> FURNITURE_KIN;

// The short words that may not stand between a word and the name it is read before, ready for a pattern.
inline constexpr std::string_view NAME_BRIDGE_STOP =
    "near|with|beside|by|on|in|at|and|or|the|a|an|of|under|over|inside|beneath|behind|above|below|from|to";

// Patterns over a lower-cased judge's sentence, each compiled once.
// A dark or black studio background, which is no sign of the night.
const kv::re::Pattern& STUDIO_DARK();
// A sentence that calls the frame noon.
const kv::re::Pattern& NOON();
// A frame in black and white.
const kv::re::Pattern& BLACK_AND_WHITE();
// A sky of the Earth over the frame.
const kv::re::Pattern& EARTH_SKY();

// Every word table above by its name as the rules and the tile family spell it ("_NO_SIGN" for NO_SIGN); a
// name that names no table answers one shared empty table.
const WordTable& table_by_name(std::string_view name);
// The names table_by_name knows, in code-point order.
std::vector<std::string_view> table_names();

}  // namespace stockreel
