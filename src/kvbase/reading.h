#pragma once
// Script reading: before a plan is made, the picture judge reads the whole script once - the kind of place on
// screen, the things seen there, built or nature, past or present, the names stock libraries file such places
// under, the stock shelves, every passage's things and scene, every sentence's thing, search and editor's
// shot, and the words of the upload page. The reading is kept in plan/reading.json by the script's
// fingerprint, so a second plan of the same script asks nothing, and a changed rule asks only its own part.
//
// Every question goes through one asker (steps::Asker); a question the judge does not answer never raises:
// its parser sees the empty text, and only the place decides whether there is a reading at all.
#include <array>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/json.h"
#include "kvbase/meaning.h"
#include "kvbase/steps_servers.h"

namespace kvbase::reading {

using Json = kv::json::Json;
using steps::Asker;
using steps::AskOptions;
using Say = std::function<void(const std::string&)>;
using WordSet = std::set<std::string, std::less<>>;
using Strings = std::vector<std::string>;

// ---- the record and its versions ----------------------------------------------------------------------

inline constexpr int READING_VERSION = 6;
inline constexpr std::string_view READING_FILE = "reading.json";
inline constexpr int SENTENCES_VERSION = 4;
inline constexpr int SENTENCE_SEARCHES_VERSION = 1;
inline constexpr int SHOTS_VERSION = 4;
inline constexpr int KIT_VERSION = 4;
// Prompts per request in the passage, sentence and shot passes.
inline constexpr std::size_t BATCH = 16;
inline constexpr double COMPLETE_SHARE = 0.5;

// Held around the whole reading for a plan: one judge start and one file write at a time in this process.
std::mutex& READ_LOCK();

// ---- the questions about the whole film ---------------------------------------------------------------

inline constexpr int PLACE_MAX_NEW = 16;
inline constexpr int THINGS_MAX_NEW = 48;
inline constexpr int WORLD_MAX_NEW = 6;
inline constexpr int LIBRARY_MAX_NEW = 24;
inline constexpr int SHELVES_MAX_NEW = 24;

inline constexpr std::string_view PLACE_PROMPT =
    "A documentary film is titled: \"{title}\"\n"
    "Words from its narration, from the start to the end: \"{opening}\"\n"
    "What kind of place is on screen for most of this film? Answer with the kind of place in one or two "
    "words "
    "- not a country, not a city name - nothing else.";
inline constexpr std::string_view THINGS_PROMPT =
    "A documentary film titled \"{title}\" is filmed in {place}.\n"
    "Words from its narration: \"{sample}\"\n"
    "Name eight things this film shows, only things its narration names, each in one or two words, separated "
    "by commas. One line, nothing else.";
inline constexpr std::string_view WORLD_PROMPT =
    "A documentary film titled \"{title}\" is filmed in {place}.\n"
    "Is that a place built by people - a city, a building, a vehicle, a room - or a place of nature? Answer "
    "with one word: built or nature.";
inline constexpr std::string_view WHEN_PROMPT =
    "A documentary film titled \"{title}\" is filmed in {place}.\n"
    "Its narration begins: \"{opening}\"\n"
    "Is this film set in the past - before living memory - or in the present day? Answer with one word: past "
    "or present.";
inline constexpr std::string_view LIBRARY_PROMPT =
    "A calm documentary film is titled: \"{title}\". It is filmed in a {place}.\n"
    "Stock video libraries file footage of such places under the names of real cities, regions or landmarks. "
    "Name up to three real places whose stock footage shows a {place} like this one. Names only, separated "
    "by "
    "commas, nothing else.";
inline constexpr std::string_view SHELVES_PROMPT =
    "A calm documentary film is titled \"{title}\"; its subject is {place}.\n"
    "A stock footage library files every video under one of these categories: {shelves}.\n"
    "Which two or three of these categories hold the real footage this film needs most - its subject, its "
    "place and its people? Answer with the category names only, most needed first, separated by commas.";
inline constexpr std::array<std::string_view, 18> PIXABAY_SHELVES = {
    "nature",    "animals",  "people",  "transportation", "travel",    "places",
    "buildings", "industry", "science", "health",         "education", "business",
    "computer",  "food",     "sports",  "music",          "religion",  "fashion"};
// root ::= c (", " c)? (", " c)?  and  c ::= "nature" | "animals" | ... | "fashion"
const std::string& SHELVES_GRAMMAR();

// ---- the sentence passes ------------------------------------------------------------------------------

inline constexpr int SENTENCE_MAX_NEW = 12;
inline constexpr int SENTENCE_SEARCH_MAX_NEW = 16;
// Characters of a sentence (and of the sentence before it) put into a question.
inline constexpr std::size_t SENTENCE_CHARS = 400;
inline constexpr std::string_view SENTENCE_PROMPT =
    "You pick stock footage for a calm documentary about {topic}, filmed in {place}.\n"
    "Sentence: \"{sentence}\"\n"
    "Name the one thing in this sentence that a camera could film, other than {place} itself, in one to "
    "three "
    "words taken from the sentence. If it names nothing visible, answer: none.";
inline constexpr std::string_view SENTENCE_SEARCH_PROMPT =
    "You pick stock footage for a calm documentary about {topic}, filmed in {place}.\n"
    "Sentence: \"{sentence}\"\n"
    "Write the search of two to four plain words you would type into a stock video library to find a clip of "
    "what this sentence shows. If it shows nothing, answer: none. Only the search.";

// ---- the editor's shots -------------------------------------------------------------------------------

inline constexpr int SHOT_MAX_NEW = 80;
inline constexpr std::size_t SHOT_SEARCH_WORDS = 3;
inline constexpr std::string_view SHOT_PROMPT =
    "You are the editor of a calm documentary film called \"{title}\", filmed in {place}.\n"
    "The narrator has just said: \"{before}\"\n"
    "Now the narrator says: \"{sentence}\"\n"
    "Choose the one stock video shot to put on screen while this sentence is spoken: something a camera can "
    "really film, in this film's place and time, that shows what the sentence is about. When the sentence "
    "speaks of a smell, a sound, a feeling, a memory, the past or an idea, show the place or the thing it is "
    "about as it looks now.\n"
    "Answer in two lines:\n"
    "SHOT: one short sentence\n"
    "SEARCH: the two or three plain words you would type into a stock video library to find it - the main "
    "subject and the place, nothing else";
inline constexpr std::string_view SHOT_GRAMMAR =
    "root ::= \"SHOT: \" [^\\n]+ \"\\nSEARCH: \" w \" \" w (\" \" w)? (\" \" w)? (\" \" w)? (\" \" w)?\n"
    "w ::= [a-z]+ (\"-\" [a-z]+)?";
inline constexpr std::string_view SHOT_BEGINS = "(the film begins)";
// Small words never kept as a search term.
const WordSet& FUNCTION_WORDS();

// ---- the passage pass ---------------------------------------------------------------------------------

inline constexpr int PASSAGE_MAX_NEW = meaning::MAX_NEW;
inline constexpr int SCENE_MAX_NEW = 12;
inline constexpr std::string_view PASSAGE_PROMPT =
    "You pick stock footage for a calm documentary about {topic}, filmed in {place}.\n"
    "Passage: \"{passage}\"\n"
    "List {n} things a camera could FILM for this passage, each named in one to four words - the thing and "
    "how or where it looks. Only visible things, never feelings, ideas or motion words. One per line, "
    "nothing "
    "else.";
inline constexpr std::string_view SCENE_PROMPT =
    "A calm documentary titled \"{topic}\" is filmed in {place}.\n"
    "Passage: \"{passage}\"\n"
    "Where is the camera during this passage? Answer with the kind of place in two or three words - not a "
    "name - nothing else.";
inline constexpr std::string_view PASSAGE_GRAMMAR =
    "root ::= line \"\\n\" line (\"\\n\" line)? (\"\\n\" line)? (\"\\n\" line)? (\"\\n\" line)?\n"
    "line ::= w (\" \" w)? (\" \" w)? (\" \" w)?\n"
    "w ::= [a-z]+ (\"-\" [a-z]+)?";
inline constexpr std::string_view SCENE_GRAMMAR =
    "root ::= w \" \" w (\" \" w)?\n"
    "w ::= [a-z]+ (\"-\" [a-z]+)?";

// ---- the narration samples ----------------------------------------------------------------------------

inline constexpr std::size_t OPENING_WORDS = 90;
inline constexpr std::size_t SAMPLE_OPENING = 50;
inline constexpr std::size_t SAMPLE_PIECE = 25;
inline constexpr std::array<double, 3> SAMPLE_AT = {0.3, 0.55, 0.8};

// ---- the answer parsers and their words ---------------------------------------------------------------

inline constexpr std::string_view _WORD = "[a-z]+";
inline constexpr std::string_view _ARTICLE = "^(a|an|the|in|at|on|some)\\s+";
inline constexpr std::string_view _LEAD = "^\\s*(?:\\d+[.)]|[-*])\\s*";
inline constexpr std::string_view _CATEGORY =
    "^(objects?|materials?|places?|animals?|weather|things?|buildings?|plants?|people|persons?)\\s*[:\\-]?"
    "\\s+";
inline constexpr std::size_t THINGS_KEPT = 8;
inline constexpr std::size_t LIBRARY_KEPT = 3;

// The letters with no plain decomposition and the plain letters that stand for them.
const std::vector<std::pair<std::string, std::string>>& _FOLD();
// Capitalised title words that name no place.
const WordSet& _NOT_PROPER();
// Things too general to film.
const WordSet& GENERIC_THINGS();
const WordSet& GENERIC_PLACES();
// Read by the planner: last words too plain to stand for a place, and words that name no subject.
const WordSet& WEAK_HEADS();
const WordSet& FILLER();

// The text in plain ASCII letters: the fold table, then compatibility decomposition, then every character
// outside ASCII dropped.
std::string fold(std::string_view text);
// The kind of place of an answer: one to three plain lowercase words, or "".
std::string place_of(std::string_view answer);
// "built", "nature" or "".
std::string world_of(std::string_view answer);
// "past", "present" or "".
std::string when_of(std::string_view answer);
// The capitalised words a title names its place with, lowercased, each once.
Strings title_proper_words(std::string_view title);
// Up to `limit` library names of an answer, never the kind of place itself or a generic place.
Strings library_of(std::string_view answer, std::string_view place, std::size_t limit = LIBRARY_KEPT);
// Up to `limit` things of one or two words, generic ones left out.
Strings things_of(std::string_view answer, std::size_t limit = THINGS_KEPT);
// The single words of the things, lowercased, the planner's proof of the place.
Strings thing_words(const Strings& things);
// The filmable phrases of one passage answer, at most `limit`.
Strings passage_phrases(std::string_view answer, std::size_t limit = meaning::PHRASES_PER_CARD);

// ---- the narration samples ----------------------------------------------------------------------------

// The script's title line (a first chunk of at most 8 words with no sentence inside), else the topic.
std::string title_of(const Strings& bodies, std::string_view topic);
// The first `words` words of the narration, the title line left out.
std::string opening_of(const Strings& bodies, std::string_view title, std::size_t words = OPENING_WORDS);
// The opening and three short pieces from further in, so the whole film is sampled.
std::string film_sample(const Strings& bodies, std::string_view title);

// ---- asking -------------------------------------------------------------------------------------------

// The pause before the second attempt at a batch that came back with no answer at all (3 s); tests shorten
// it.
double shaped_wait();
void set_shaped_wait(double seconds);

// Asks the batch with its grammar; a reply empty as a whole is asked once more after `wait` seconds (the
// module's shaped_wait() when not given). The answers, or an empty object.
Json _ask_shaped(const Asker& ask, const std::string& url, const Json& prompts, int max_new,
                 std::string_view grammar, std::optional<double> wait = std::nullopt);

// (phrases, scenes), both keyed by the chunk number in decimal, an entry for every chunk.
std::pair<Json, Json> ask_passages(const Asker& ask, const std::string& url, const std::string& title,
                                   const std::string& place, const Strings& bodies, const Say& say = nullptr);

// The distinct sentences of the chunk bodies by sentence key, first occurrence kept: (key, sentence).
std::vector<std::pair<std::string, std::string>> distinct_sentences(const Strings& bodies);

// Sentence key -> the one thing the sentence names ("" for none), every distinct sentence.
Json ask_sentences(const Asker& ask, const std::string& url, const std::string& title,
                   const std::string& place, const Strings& bodies, const Say& say = nullptr);
// Sentence key -> a stock-library search of one to four words ("" for none).
Json ask_sentence_searches(const Asker& ask, const std::string& url, const std::string& title,
                           const std::string& place, const Strings& bodies, const Say& say = nullptr);
std::string sentence_thing(std::string_view answer);
std::string sentence_search(std::string_view answer);
void _say_sentences(const Say& say, std::string_view what, std::size_t done, std::size_t total);

// Sentence key -> {"shot", "search"}, every distinct sentence.
Json ask_shots(const Asker& ask, const std::string& url, const std::string& title, const std::string& place,
               const Strings& bodies, const Say& say = nullptr);
Json shot_of(std::string_view answer);
// The first `limit` terms of a search (0: SHOT_SEARCH_WORDS), small words dropped, hyphens as spaces.
Strings search_terms(std::string_view text, std::size_t limit = 0);
// Sentence key -> the shot's search, for the shots that have one.
Json shot_searches(const Json& reading);

// The names of `library` that hold a proper word of the title, or all of them when none does.
Strings library_for(const Json& library, std::string_view title);
Strings shelves_of(std::string_view answer);
Strings ask_shelves(const Asker& ask, const std::string& url, const std::string& title,
                    const std::string& place);
Strings ask_library(const Asker& ask, const std::string& url, const std::string& title,
                    const std::string& place);

// ---- the reading --------------------------------------------------------------------------------------

// 16 lowercase hex digits of SHA-1 over the topic and the chunk bodies' words.
std::string fingerprint(std::string_view topic, const Strings& bodies);
// The reading record without "kit", or nothing when the judge named no place.
std::optional<Json> read_script(const std::string& topic, const Strings& bodies, const Asker& ask,
                                const std::string& url, const Say& say = nullptr);

// The share of filled values (non-empty text, list or object) among the values of an array or object.
double _share(const Json& values);
bool complete(const Json& reading);
// Asks again, once, every part that came back empty or mostly empty; the names of the parts asked.
Strings fill_gaps(Json& reading, const Asker& ask, const std::string& url, const std::string& topic,
                  const Strings& bodies, const Say& say = nullptr);

// ---- the upload kit -----------------------------------------------------------------------------------

inline constexpr std::size_t KIT_SEEN = 12;
inline constexpr std::size_t TAGS_KEPT = 15;
inline constexpr std::string_view KIT_CONTEXT =
    "A calm narrated sleep documentary is called \"{title}\". It is filmed in {place}.\n"
    "What it shows, in order: {seen}.\n"
    "Its narration begins: \"{opening}\"\n";
struct KitQuestion {
    std::string_view key;
    int max_new;
    std::string_view text;
};
const std::vector<KitQuestion>& KIT_QUESTIONS();
// The answer shape of a kit question, "" for none.
std::string_view kit_grammar(std::string_view key);

Json ask_kit(const Asker& ask, const std::string& url, const Json& reading, const std::string& topic,
             const Strings& bodies);
Strings kit_seen(const Json& reading, std::size_t limit = KIT_SEEN);
Strings spread(const Strings& items, long long limit);
std::string _prose(std::string_view answer, std::size_t sentences);
Strings titles_of(std::string_view answer);
Strings tags_of(std::string_view answer, std::size_t limit = TAGS_KEPT);
std::pair<std::string, std::string> thumb_of(std::string_view answer);

// ---- the kept reading ---------------------------------------------------------------------------------

// The reading kept in the plan folder for this very script, or nothing (missing, unreadable, foreign,
// another version, no place). Never throws.
std::optional<Json> load(const std::string& plan_dir, std::string_view topic, const Strings& bodies);
// Writes the record (indent 1, ASCII, no final newline) through a file beside it and a rename, created with
// `mode` (the script's file's, as the caller reads it). Throws std::system_error when it cannot.
void save(const std::string& plan_dir, const Json& reading, unsigned mode = 0666);
// A kept reading in which nothing is out of date and which is complete: used as it stands.
bool current(const Json& kept, std::string_view topic);

}  // namespace kvbase::reading
