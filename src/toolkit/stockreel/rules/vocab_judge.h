// What the downloader says to the picture judge and how it reads the judge's answers: the judge client's
// settings, the patterns and compounds that turn the judge's sentence into the words the reject rules read,
// the seeing route's prompts and answer grammars, the tile pass, the made-thing check, the batch, belongs and
// film checks, and the plainer searches the judge is asked to write. Word tables live in vocab_rules.h.
//
// Prompts are printf formats ("%s", "%d"), their lines joined by one "\n" with no final line end; callers
// fill them with fmt::sprintf. Grammars are sent as they stand. Patterns are matched against text the caller
// has lower-cased, except DURATION, which reads ffmpeg's output as it stands.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/re.h"
#include "toolkit/stockreel/rules/words.h"

namespace stockreel {

// The judge client. (The card gate's rest after a failed ask is toolkit::card::GATE_REST_S.)
inline constexpr int JUDGE_BATCH = 16;      // pictures in one describe request
inline constexpr int THUMB_WORKERS = 6;     // threads fetching candidate thumbnails
inline constexpr int JUDGE_FAILS = 3;       // failed describe requests before the judge is left alone
inline constexpr int JUDGE_BACK_TRIES = 2;  // starts of the judge that may fail once the card is back

// Reading the judge's sentence.
const kv::re::Pattern& DENIAL();        // a clause that says what is not there
const kv::re::Pattern& HINT();          // a clause that only hints at something
const kv::re::Pattern& GRASSY_FIELD();  // read as "grassland"
const kv::re::Pattern& MOON_PHASE();    // the Earth's Moon named by a phase

// The judge's two-word spellings of one reject-list word, each a whole-word pattern with its word, in the
// order they are applied.
struct Compound {
    kv::re::Pattern pattern;
    std::string word;
    std::string needle;  // a text every match holds: a sentence without it skips the pattern
    bool opens = false;  // the pattern opens with the needle, so a match's needle begins a word
};
const std::vector<Compound>& JUDGE_COMPOUNDS();
// The text with every compound, pair by pair in order, replaced by its one word.
std::string read_compounds(std::string_view text);

// The seeing route (the llama.cpp judge only).
inline constexpr int SEEING_VERSION = 3;
inline constexpr int PICK_SLICE = 8;
inline constexpr int PICK_NEAR = 8;
inline constexpr std::string_view PICKS_NAME = "_picks.json";
inline constexpr std::string_view SEEN_NO_NAME = "_seen_no.json";
inline constexpr int SEEN_NO_VERSION = 2;
inline constexpr int AGAIN_SHOT_WANT = 2;
// The film's title, the narrator's sentence, the number of pictures.
inline constexpr std::string_view PICK_PROMPT =
    "You are editing a calm documentary film called \"%s\".\n"
    "The narrator is saying: \"%s\"\n"
    "Here are %d candidate shots, numbered. Which of them could be on screen at this moment: a real"
    " view of this film's place, showing what the narrator describes there? An object shown on its"
    " own, away from the place, does not fit. Answer with the numbers of the shots that fit, best"
    " first (for example \"3, 1\"), or 0 if none of them fits. Reply with the numbers only.";
inline constexpr std::string_view PICK_GRAMMAR = "root ::= [0-9] [0-9]? (\", \" [0-9] [0-9]?)*";
// The film's title and the place the reading named, for each of the two place questions.
inline constexpr std::string_view PLACE_CHECK_A =
    "A calm documentary film is called \"%s\". It is set in: %s.\n"
    "Is this picture real camera footage that belongs in this film - its place, or the things and"
    " people of its place? Answer no for a drawing, a render, an animation, a computer game, or a"
    " scene of a different kind of place. Answer yes or no.";
inline constexpr std::string_view PLACE_CHECK_B =
    "A calm documentary film is called \"%s\"; its subject is %s.\n"
    "Could this picture appear in this film? It fits if it is real camera footage of the subject, its"
    " place, its people, or the things the subject is made of or used for. It does not fit if it is a"
    " drawing, a render, an animation, a computer game, or real footage of something that has nothing"
    " to do with the subject.\n"
    "Answer yes or no.";
inline constexpr std::string_view PLACE_CHECK_GRAMMAR = "root ::= \"yes\" | \"no\"";
// The film's title, the sentence, the shot that was looked for.
inline constexpr std::string_view AGAIN_SHOT_PROMPT =
    "You are the editor of a calm documentary film called \"%s\".\n"
    "The narrator says: \"%s\"\n"
    "You looked for this shot: %s - and the stock library had nothing that fits.\n"
    "Write a different, simpler search of two or three plain words for a real shot that would fit"
    " this moment in this film.";
inline constexpr std::string_view AGAIN_SHOT_GRAMMAR =
    "root ::= w \" \" w (\" \" w)? (\" \" w)? (\" \" w)?\n"
    "w ::= [a-z]+ (\"-\" [a-z]+)?";

// The tile pass.
inline constexpr bool TILES_ARMED = true;
inline constexpr int TILES_VERSION = 1;
inline constexpr int TILES = 4;               // a two-by-two grid of quarters
inline constexpr double TILE_FRAME_AT = 0.4;  // share of the clip's length where the tiled frame is cut
inline constexpr int TILE_WIDTH = 1280;
// The tables whose words a tile sentence may refuse by, in this order.
inline constexpr std::array<std::string_view, 11> TILE_FAMILY_TABLES = {
    "TILE_WORDS",          "NATURE_MADE",     "NATURE_MACHINES", "CAPTIVE_WORDS",
    "CAPTIVE_GUESS_WORDS", "STATUE_WORDS",    "BONES_ALWAYS",    "LISTED_MACHINES",
    "BUILT_KIND_WORDS",    "CITY_KIND_WORDS", "HUMAN_FURNITURE"};
// TILE_FAMILY_MORE and the words of each named table; a name that names no table adds nothing.
Words build_tile_family(std::span<const std::string_view> names);
// The tile family of TILE_FAMILY_TABLES, built once on first use and kept for the run.
const Words& _tile_family();

// Made things: a denial and "made" in one clause, at most 30 characters apart.
const kv::re::Pattern& DENIED_MADE();

// Judging batches and the belongs check.
inline constexpr int JUDGE_SLICE = 8;
inline constexpr int JUDGE_SPARE = 2;
inline constexpr int BELONGS_BATCH = 16;
inline constexpr int BELONGS_MAX_NEW = 8;
inline constexpr int PASSAGE_CHARS = 600;
// The narrator's text, the judge's sentence of the frame.
inline constexpr std::string_view BELONGS_PROMPT =
    "A calm documentary narrator says: \"%s\"\n"
    "The picture on screen at that moment shows: %s\n"
    "Does this picture belong with what the narrator is saying? Answer yes or no.";
// The film's title, the narrator's text, the judge's sentence of the frame.
inline constexpr std::string_view BELONGS_PROMPT_LLAMA =
    "A calm documentary film is called \"%s\".\n"
    "The narrator says: \"%s\"\n"
    "The picture on screen at that moment shows: %s\n"
    "Does this picture show what the narrator is talking about, and would it look natural in this"
    " film? It need not match every detail. Answer yes or no.";

// The film check, switched off in this build: no code path sends these.
inline constexpr bool FILM_ASKED = false;
inline constexpr int FILM_VERSION = 2;
inline constexpr std::string_view FILM_CHOICE =
    "A picture shows: %s\n"
    "Which film is this picture from? Answer with the letter only.\n"
    "%s";
inline constexpr std::string_view FILM_OTHER = "a different film, of another place or another time";

// Plainer searches: the search, the narrator's words beside it (and, for a thing, the thing).
inline constexpr int AGAIN_PER_FOLDER = 3;
inline constexpr int AGAIN_MAX_NEW = 12;
inline constexpr std::string_view AGAIN_PROMPT =
    "A stock footage library found nothing for the search \"%s\".\n"
    "The narrator says: \"%s\"\n"
    "Write one different search of two or three plain words that such a library would answer with a"
    " clip of what the narrator describes. Only the search, nothing else.";
inline constexpr std::string_view AGAIN_PROMPT_THING =
    "A stock footage library found nothing for the search \"%s\".\n"
    "The narrator says: \"%s\"\n"
    "Write one different search of two or three plain words that names the %s, which such a library"
    " would answer with a clip of it. Only the search, nothing else.";
// A whole search ending in an hour; group 1 is the search without it.
const kv::re::Pattern& AT_HOUR();

// The length ffmpeg prints for a clip: hours, minutes and seconds.
const kv::re::Pattern& DURATION();

}  // namespace stockreel
