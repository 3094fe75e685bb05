#pragma once
// The one reading of a script's English: for every sentence, what it is about and every thing one can film
// that it names. Made with a real grammar (Link Grammar's English dictionary: each clause's subject, verb
// and number) and a real lexicon (WordNet: what a noun names, its kinds, its base form, the phrases it lists
// whole), never with word lists of our own. Made once when a script is taken in and kept beside the plan
// (plan/about.json), so every stage reads the same answer.
//
// A sentence is about the subject of its main clause, not of a clause led by "where", "when", "while", "as",
// "if", "because", "that", "which" or "who". A pronoun subject goes back to the thing of its number it
// stands for. A thing in a likeness ("as quiet as a mouse", "like a cat"), in an idiom ("at a snail's pace",
// "the early bird catches the worm") or acted on by a verb is never what a sentence is about, and a thing in
// a likeness or an idiom is not carried to the next sentence either.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"

namespace kvbase::english {

using Json = kv::json::Json;

inline constexpr int ENGLISH_VERSION = 1;
// The reading's file under the episode's plan/ folder.
inline constexpr std::string_view ENGLISH_FILE = "about.json";
// The script the plan was made from, under the same folder.
inline constexpr std::string_view SCRIPT_FILE = "script.txt";
// What a sentence about nothing one can film is written as, and the mark between things "and" joins.
inline constexpr std::string_view NOTHING = "-";
inline constexpr std::string_view JOIN = "+";

// One thing a sentence names that one can film: a living thing, a person or a made thing (a vessel, a
// vehicle, a building, a tool, an effigy), or a noun the lexicon lacks, which is a thing of no known kind.
struct Thing {
    std::string name;                // base form, lower case, one word or a phrase the lexicon lists whole
    std::vector<std::string> kinds;  // what it is a kind of, nearest first ("myna": "starling", ..., "bird")
    int number = 1;                  // 1 one, 2 more than one
    bool known = true;               // false: a noun the lexicon lacks
    bool subject = false;            // it does or is what a main clause says
    bool operator==(const Thing&) const = default;
};

// One sentence, in script order.
struct Sentence {
    long chunk = 0;    // the chunk (1-based, as numbered in the script) that says it
    std::string text;  // as said, stripped
    // What it is about: the names of the things, in the order said ("myna", "buffalo"); empty: the place,
    // the light, the weather or nothing one can film.
    std::vector<std::string> about;
    std::vector<Thing> things;  // every thing it names that one can film, in the order said
    // The sentence (index into the script's sentences) a pronoun subject of it goes back to; -1: none.
    long refers_to = -1;
    // Names of things said only in a likeness, an idiom or as a verb: named, but never what it is about.
    std::vector<std::string> idle;
    bool operator==(const Sentence&) const = default;
};

struct Reading {
    int version = ENGLISH_VERSION;
    std::string fingerprint;  // SHA-256 of the script text read
    std::vector<Sentence> sentences;
    bool operator==(const Reading&) const = default;
};

// What a sentence is about as one text: the names joined by "+", or "-" for none.
std::string about_text(const Sentence& sentence);

// ---- making, keeping, loading -------------------------------------------------------------------------

// Reads a script with CHUNK headers (text before the first header, or a script without any, is chunk 1).
Reading read_script(std::string_view script);
// Reads passages already cut: `chunks[i]` is the number of `bodies[i]`.
Reading read_chunks(const std::vector<long>& chunks, const std::vector<std::string>& bodies);

Json to_json(const Reading& reading);
// Empty when the value is no reading of this version.
std::optional<Reading> from_json(const Json& value);

// <plan_dir>/about.json
std::filesystem::path reading_path(const std::filesystem::path& plan_dir);
// Written atomically. Throws std::system_error when the file cannot be written.
void save(const std::filesystem::path& plan_dir, const Reading& reading);
// The kept reading; empty when there is none, it cannot be read, or it was made by another version.
std::optional<Reading> load(const std::filesystem::path& plan_dir);
// The kept reading when it was made from `script`, else a new reading of it, kept. A reading that cannot be
// kept (a folder that cannot be written) is still returned.
Reading load_or_make(const std::filesystem::path& plan_dir, std::string_view script);
// The same for the plan folder's own script (plan/script.txt); an empty reading when it has none.
Reading load_or_make(const std::filesystem::path& plan_dir);

// ---- the lexicon --------------------------------------------------------------------------------------

// The base form of a noun ("geese": "goose", "sailors": "sailor"), lower case; the word lower-cased when the
// lexicon does not know it as a noun. Phrases take spaces ("barn owls": "barn owl").
std::string base_form(std::string_view noun);
// What a noun is a kind of, nearest first ("myna": "starling", "oscine", "passerine", "bird", ...); empty for
// a noun the lexicon lacks.
std::vector<std::string> kinds(std::string_view noun);
// The noun names `kind` or a kind of it ("mynas", "bird"; "bird", "bird").
bool is_a(std::string_view noun, std::string_view kind);
// The noun, in its usual sense, names a thing one can film (a living thing, a person, a made thing of the
// kinds above), or the lexicon lacks it.
bool filmable(std::string_view noun);
// The lexicon knows the word as a noun at all.
bool known_noun(std::string_view noun);

// The dictionaries the reading needs are there (Link Grammar's English, WordNet's database); `why` says what
// is missing otherwise.
bool available(std::string* why = nullptr);

}  // namespace kvbase::english
