/*
 * Sorts single words into vocabulary classes (outer space, whole Earth, bare materials, generic
 * sky and weather) and derives the spellings an entry may appear in. The tests build on one
 * another: generic_for falls back to cosmos_far, and both retry a missed word through stem, which
 * knows irregular plurals only. is_global and is_material compare the word exactly as given. The
 * tables are function-local statics, built once on first use and never changed, so there is no
 * call order to keep and returned references stay valid.
 */
#include "kvbase/meaning_vocab.h"

#include <map>

#include "common/text.h"

namespace kvbase::meaning::vocab {
namespace {

using WordSet = std::set<std::string, std::less<>>;

// Maps plural to singular, one way only. Regular plurals are absent and stem leaves them as they
// are, which is why the word sets below list both "rock" and "rocks".
const std::map<std::string, std::string, std::less<>>& irregular() {
    static const std::map<std::string, std::string, std::less<>> table = {
        {"geese", "goose"},   {"mice", "mouse"},   {"wolves", "wolf"},   {"leaves", "leaf"},
        {"calves", "calf"},   {"hooves", "hoof"},  {"lives", "life"},    {"elves", "elf"},
        {"shelves", "shelf"}, {"fungi", "fungus"}, {"cacti", "cactus"},  {"octopi", "octopus"},
        {"oxen", "ox"},       {"deer", "deer"},    {"sheep", "sheep"},   {"fish", "fish"},
        {"moose", "moose"},   {"bison", "bison"},  {"krill", "krill"},   {"salmon", "salmon"},
        {"trout", "trout"},   {"squid", "squid"},  {"shrimp", "shrimp"}, {"plankton", "plankton"},
        {"does", "does"},     {"stages", "stages"}};
    return table;
}

const WordSet& cosmos_far_words() {
    static const WordSet words = {"solar",     "planet", "planets",   "orbit",     "orbits",     "asteroid",
                                  "asteroids", "nebula", "nebulae",   "supernova", "supernovae", "mercury",
                                  "venus",     "mars",   "jupiter",   "saturn",    "uranus",     "neptune",
                                  "pluto",     "void",   "moonscape", "lunar"};
    return words;
}

// Within this code only cosmos_far reads this set, together with the far words and the global
// words, so moving a word between this set and the far one changes no result.
const WordSet& cosmos_sky_words() {
    static const WordSet words = {"space", "cosmos",    "universe", "galaxy",    "galaxies",
                                  "milky", "andromeda", "stardust", "starfield", "skyscape"};
    return words;
}

const WordSet& global_words() {
    static const WordSet words = {"earth", "world", "globe", "worlds"};
    return words;
}

const WordSet& material_words() {
    static const WordSet words = {"sand", "dust",  "gravel", "rock", "rocks",
                                  "mud",  "stone", "stones", "soil"};
    return words;
}

// Words found by cosmos_far need not be repeated here, since generic_for asks it afterwards.
// "moon" and "stars" are listed here alone: they are generic without counting as cosmos_far.
const WordSet& generic_words() {
    static const WordSet words = {
        "aerial",  "breeze",    "cloud",    "clouds",   "cloudscape", "cloudy",    "current",  "currents",
        "dawn",    "depth",     "depths",   "drizzle",  "dusk",       "fog",       "gale",     "haze",
        "horizon", "landscape", "lapse",    "light",    "lightning",  "lights",    "midnight", "mist",
        "moon",    "moonlight", "moonrise", "nature",   "night",      "nightfall", "ocean",    "overcast",
        "rain",    "rainfall",  "scenery",  "sea",      "skies",      "sky",       "star",     "starlight",
        "stars",   "storm",     "sun",      "sunlight", "sunrise",    "sunset",    "surface",  "thunder",
        "time",    "timelapse", "twilight", "view",     "water",      "wave",      "waves",    "weather",
        "wind",    "winds"};
    return words;
}

// The size test comes first because the subtraction would wrap around for a word shorter than the
// tail.
bool ends_with(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

// Lowercases, strips the ends, then strips apostrophes, and only then looks the word up: "Wolves'"
// becomes "wolves" and then "wolf". A word outside the table comes back cleaned but otherwise
// unchanged, so "Rocks" gives "rocks".
std::string stem(std::string_view word) {
    const std::string w = kv::text::strip(kv::text::strip(kv::text::lower(word)), "'");
    auto it = irregular().find(w);
    return it != irregular().end() ? it->second : w;
}

bool cosmos_far(std::string_view word) {
    if (word.empty()) return false;
    const std::string w = kv::text::lower(word);
    for (const WordSet* set : {&cosmos_far_words(), &cosmos_sky_words(), &global_words()})
        if (set->count(w)) return true;
    // The second pass catches what cleaning reveals: "mars'" misses above, but its stem "mars" is
    // found.
    const std::string s = stem(w);
    for (const WordSet* set : {&cosmos_far_words(), &cosmos_sky_words(), &global_words()})
        if (set->count(s)) return true;
    return false;
}

bool generic_for(std::string_view word) {
    if (word.empty()) return false;
    const std::string w = kv::text::lower(word);
    if (generic_words().count(w) || generic_words().count(stem(w))) return true;
    return cosmos_far(w);
}

// No lowercasing or stemming happens here: "earth" matches and "Earth" does not, so the caller
// passes a lowercase word.
bool is_global(std::string_view word) {
    return global_words().count(word) > 0;
}

bool is_material(std::string_view word) {
    return material_words().count(word) > 0;
}

const std::vector<std::string>& people_words() {
    static const std::vector<std::string> words = {
        "people",     "person",      "persons",     "man",         "woman",          "men",
        "women",      "boy",         "girl",        "boys",        "girls",          "child",
        "children",   "kid",         "kids",        "couple",      "tourist",        "tourists",
        "crowd",      "hiker",       "hikers",      "hiking",      "skier",          "skiers",
        "skiing",     "ski",         "snowboard",   "snowboarder", "snowboarding",   "climber",
        "climbers",   "portrait",    "model",       "fashion",     "selfie",         "guy",
        "lady",       "adult",       "human",       "hand",        "hands",          "athlete",
        "player",     "worker",      "fisherman",   "sailor",      "photographer",   "traveler",
        "traveller",  "diver",       "divers",      "scuba",       "snorkel",        "snorkeler",
        "snorkelers", "snorkeling",  "snorkelling", "swimmer",     "swimmers",       "surfer",
        "surfers",    "surfing",     "kayaker",     "kayakers",    "skater",         "skaters",
        "windsurfer", "windsurfers", "windsurfing", "paddleboard", "paddleboarding", "jetski",
        "rower",      "rowers",      "canoeist",    "freediver",   "freediving",     "lifeguard",
        "skating",    "skates",      "hockey",      "watching",    "training",       "jogging",
        "boots",      "gloves",      "jacket",      "astronaut",   "astronauts",     "cosmonaut",
        "individual", "individuals", "walker",      "walkers",     "visitor",        "visitors",
        "pedestrian", "pedestrians", "shepherd",    "shepherds",   "farmer",         "farmers",
        "rider",      "riders",      "herder",      "herders"};
    return words;
}

// Collects candidate singulars and plurals without deciding which is right, so the set can hold
// non-words: "lakes" gives "lake" but also "lak" and "lakeses". An empty entry yields the empty
// string and "s".
std::set<std::string> forms_of(std::string_view entry) {
    const std::string e = kv::text::strip(kv::text::lower(entry));
    std::set<std::string> forms = {e, stem(e)};
    const std::size_t n = kv::text::len(e);
    // The three cuts are independent, as the ending alone does not tell which fits: "berries"
    // needs the first, "boxes" the second, "lakes" the third. The length limits keep short words
    // whole, so "gas" is not cut to "ga".
    if (n > 4 && ends_with(e, "ies")) forms.insert(e.substr(0, e.size() - 3) + "y");
    if (n > 3 && ends_with(e, "es")) forms.insert(e.substr(0, e.size() - 2));
    if (n > 3 && ends_with(e, "s")) forms.insert(e.substr(0, e.size() - 1));
    // Exactly one branch adds a plural: "fox" gives "foxes", "berry" gives "berries", and
    // "monkey", with a vowel before its y, falls through to "monkeys". The size check protects the
    // look at the second-last letter.
    if (ends_with(e, "s") || ends_with(e, "x") || ends_with(e, "z") || ends_with(e, "ch") ||
        ends_with(e, "sh"))
        forms.insert(e + "es");
    else if (e.size() >= 2 && ends_with(e, "y") &&
             std::string_view("aeiou").find(e[e.size() - 2]) == std::string_view::npos)
        forms.insert(e.substr(0, e.size() - 1) + "ies");
    else
        forms.insert(e + "s");
    // Added on top of the plain s from above, since both spellings occur: "volcano" gives
    // "volcanos" and "volcanoes".
    if (ends_with(e, "o")) forms.insert(e + "es");
    return forms;
}

}  // namespace kvbase::meaning::vocab
