#pragma once
// The footage planner: its constants and word tools (figures of speech, content terms, chunk windows, folder
// slugs, chapter titles, library terms, ridden vehicles, pets), the pass that leaves every sentence of a plan
// with one search, the tables as the script panel's text, and its face towards the build step (the files that
// stand for its version and the refresh of an episode's footage rules).
//
// Everything here is a pure function of its arguments and of tables built once at first use; nothing keeps
// state between calls, so a plan can be made on any thread.
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "kvbase/english.h"
#include "kvbase/visual_words.h"

namespace kvbase::searches {
class ScriptSentences;
}

namespace kvbase::config {
class Config;
}
namespace kvbase::write_gates {
struct Shape;
}

namespace kvbase::autoplan {

using Json = nlohmann::ordered_json;
using visual_words::Counts;
using visual_words::WordSet;

// ---- patterns (the planner's scanners accept exactly these) ----
// A planner word: a letter a-z, then letters a-z or apostrophes (two characters at least).
inline constexpr std::string_view WORD_RE = "[a-z][a-z']+";
// The gap between two sentences: white space after ".", "!" or "?".
inline constexpr std::string_view SENTENCE_RE = "(?<=[.!?])\\s+";
// Any token: a letter a-z, then any letters or apostrophes.
inline constexpr std::string_view EVERY_WORD = "[a-z][a-z']*";
// A clause break: a run of . ! ? ; : , ( ) em dash, en dash, hyphen, or a hyphen between white space.
inline constexpr std::string_view CLAUSE_RE = "[.!?;:,()\\x{2014}\\x{2013}-]+|[\\s\\x1c-\\x1f]+-[\\s\\x1c-\\x1f]+";

// ---- numbers ----
inline constexpr long LONG_SCRIPT_WORDS = 5000;  // a script of at least this many words is long
inline constexpr int MIN_SUBJECT_MENTIONS = 2;   // mentions a long script needs before a word names a subject
inline constexpr int WINDOW_PLACE = 3;           // how much more a setting is said before it leads a window
inline constexpr int FIGURE_REACH = 6;           // tokens before a visual word a comparison word may stand
inline constexpr std::size_t TAGS_LIMIT = 500;   // characters of the upload kit's joined tags
inline constexpr int RIDDEN_PASSAGES = 2;        // passages whose scene a vehicle must be to count as ridden
inline constexpr double DEFAULT_WPM = 171.0;

// ---- word sets and lists, built once ----
struct PlannerWords {
    WordSet FIGURATIVE;   // comparison words
    WordSet NEGATION;     // words that deny the thing after them
    WordSet BRIDGE;       // words between a negation (or "as") and the visual word it governs
    WordSet LITERAL_OF;   // words after "of" that keep a visual word literal
    WordSet EXTRA_STOP;   // words that never name a subject
    WordSet SAID_OFF;     // search words that never count as naming a thing said
    WordSet OFFICE_WORDS; // words a stock library answers with desks and meeting rooms
    WordSet SMALL_TITLE_WORDS;  // small words a chapter title keeps in lower case
    std::vector<std::string> SLEEP_TAGS;  // the tags that close every upload kit's tag list, in order
};
const PlannerWords& planner_words();

// The planner's own modules, whose newest change stands for its version.
inline constexpr std::array<std::string_view, 2> PLANNER_FILES = {"visual_words", "autoplan"};

// The planner is compiled into the programs, so its modules are not files beside them. The build writes this
// version stamp beside the programs from the planner's sources and rewrites it whenever they change; its
// modification time stands for the planner's version. No stamp (no planner built) means never stale.
inline constexpr std::string_view PLANNER_STAMP = "planner.version";

// ---- scanners over text already lower-cased ----
// The WORD_RE matches of the text, in order.
std::vector<std::string> planner_word_matches(std::string_view low);
// The text cut at every SENTENCE_RE gap (the marks stay with the sentence before).
std::vector<std::string> sentence_re_split(std::string_view text);

// ---- figures of speech and content terms ----
// Each visual word of the text used as a figure of speech, with the number of such uses.
Counts figurative_counts(std::string_view text);
// The words of the sentences that name nothing to film where they stand (a thing said only in a likeness,
// an idiom or as a verb, by the reading of the script's English), counted as said.
Counts idle_counts(std::span<const english::Sentence> sentences);
// 1 for a participle or an adverb (ends in "ing" or "ly", longer than five characters), else 0.
int _plainness(std::string_view word);
// The text decomposed (NFKD) with every character of code point 128 or more removed.
std::string ascii_only(std::string_view text);
// The words of a chunk that could name a subject, in text order with repeats. `stopwords` null: the gates'
// base list; `words` null: the WORD_RE words of the lower-cased text.
std::vector<std::string> content_terms(std::string_view text,
                                       const std::set<std::string, std::less<>>* stopwords = nullptr,
                                       const std::vector<std::string>* words = nullptr);

// ---- windows, folder slugs, chapter titles ----
using Window = std::pair<long, long>;  // first and last chunk, 1-based, inclusive
// Chunks 1..n in `count` contiguous windows (at least one, never more than n).
std::vector<Window> _windows(long n, long count);
// A subject as a footage folder name: 1 to 24 characters of a-z, 0-9 and "_".
std::string _slug(std::string_view text);
// A short title from the first sentence of the text; never empty.
std::string _first_words(std::string_view text, std::size_t limit = 7);
// The title of the chapter that starts at chunk `start`, from the reading record; never empty.
std::string chapter_title(const Json& reading, long start, std::string_view body,
                          const std::vector<std::string>& taken = {});

// ---- library terms, ridden vehicles, pets ----
// The place's library names as habitat searches, each with the anchor's head word; distinct, in order.
std::vector<std::string> library_terms(const Json& library, std::string_view anchor);
// The vehicles the listener rides: each stem (alphabetical) and its form with "s".
std::vector<std::string> ridden_of(const Json& scenes, const std::vector<std::string>& bodies);
// The pet words (singular) the script says as whole words and the reading saw.
WordSet read_pets(const Json& reading, std::string_view script);

// ---- one search a sentence ----
// Sentence key -> chunk number (1-based) of the sentence.
using SentenceChunks = std::unordered_map<std::string, long>;
// True when a word of the search names a thing the sentence, or the sentence before, says.
bool _names_said(std::string_view search, std::string_view sentence, std::string_view before = {},
                 const WordSet& off = {});
// The search without its office words when two words or more stay, else the search as it was.
std::string without_office_words(std::string_view q);
// Ties every sentence of `order` to exactly one search and rewrites the mapped cards' "queries",
// "sentences" and "passages" in place; answers the same list. `shots`: sentence key -> the picture model's
// own search for that sentence (`searches::shot_searches` of the reading's "shots").
Json& one_search_a_sentence(Json& spans, const std::unordered_map<std::string, std::string>& shots,
                            const std::vector<std::string>& order,
                            const WordSet& off, const SentenceChunks& chunks);
// The same over the script's sentences read once (`searches::ScriptSentences` of the plan's bodies): every
// sentence in order, a sentence said again belonging to the chunk of its last saying.
Json& one_search_a_sentence(Json& spans, const std::unordered_map<std::string, std::string>& shots,
                            const searches::ScriptSentences& sentences, const WordSet& off);

// ---- the table builder ----
// The plan tables of a finished script: {"spans", "zones", "chapters", "kit"} in that order. `shape` is fitted
// to the script's chunk count by the caller; `reading` (null: none) is the picture model's reading of the
// script, used only when it is a record naming a place. `english` (null: read here from the bodies, chunk i + 1
// saying bodies[i]) is the reading of the script's English kept in the episode: what each sentence is about.
// Throws std::invalid_argument("no chunks") for an empty script; nothing else it is given makes it throw.
Json build_tables(const std::vector<std::string>& bodies, const write_gates::Shape& shape, std::string_view topic,
                  long number, double wpm = DEFAULT_WPM, const Json* reading = nullptr,
                  const english::Reading* english = nullptr);

// ---- runtime in words and the upload kit's fitting ----
// 42 -> "forty-two", 105 -> "one hundred and five"; 1000 and more (and below 0) in digits.
std::string number_word(long long n);
// "about one hour fifty-six minutes": the narration's length at `wpm` words a minute (0: 171), at least a
// minute.
std::string runtime_words(long long words, double wpm = DEFAULT_WPM);
// "one hour forty-eight minutes": a measured length in the same words, whole minutes (at least one), no
// "about ".
std::string runtime_in_words(double seconds);
// Seconds of the episode's narration: the master, else the joined narration (the first that exists
// decides), else the sum of the chunk takes; 0 when it is under a minute or anything it needs is unreadable.
// Never throws.
double measured_seconds(const std::string& ep_dir);
// Rewrites the episode's kit (plan/kit.json, else kit.json) so that its runtime, and the texts that repeat
// it, say the measured length; its times are kept. Answers (old phrase, new phrase) when it wrote, nothing
// when there is nothing to say. Throws std::system_error when the kit file cannot be examined or written.
std::optional<std::pair<std::string, std::string>> restamp_kit(const std::string& ep_dir);
// The tags taken as text, each once (ignoring case), joined by ", "; the last ones dropped while the text is
// longer than `limit` characters.
std::string _tags(const Json& words, std::size_t limit = TAGS_LIMIT);
// The template kit with the picture model's own kit written over it, field by field.
Json apply_ai_kit(const Json& proposed, const Json& ai, std::string_view topic, const Json* reading = nullptr);
// The kit in plain ASCII with every field the genre profile declares made to its declaration.
Json fit_kit(const Json& proposed, const Json& fields, std::string_view topic, const std::vector<std::string>& names);
// The text single-spaced, ending in `tail` (after ", ") when one is given, cut at a word to `cap` characters
// (a cap below 0: none).
std::string _cap(std::string_view text, long cap = -1, std::string_view tail = {});
// The text's words in `parts` entries (fewer when there are fewer words), no word repeated, none empty.
std::vector<std::string> _spread(std::string_view text, long parts);

// ---- the tables as text ----
// The paste-box text: a header line and one line of JSON for spans, zones, chapters, kit and (when not
// empty) the footage rules. Throws std::invalid_argument for tables that lack one of the first four.
std::string tables_text(const Json& tables);

// ---- the build step's refresh ----
using Say = std::function<void(const std::string&)>;

// Remakes <episode>/plan/footage_rules.json from the episode's own script; answers (written, note).
// Never throws.
std::pair<bool, std::string> refresh_footage_rules(const std::string& ep_dir, const config::Config& cfg,
                                                   int n, const Say& say = nullptr);

}  // namespace kvbase::autoplan
