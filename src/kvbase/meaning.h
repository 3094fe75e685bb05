#pragma once
// Passage meaning: at the clips stage every montage card's passage is put to the picture judge with one fixed
// question, the visible things it names become search phrases, and those are merged into the card's searches
// in the installed plan spec.json. The answers are kept in plan/meaning.json by a fingerprint of the topic
// and the passage, so an unchanged episode asks nothing.
//
// `ask_read` is also the one client of the judge's POST /read: every question in words goes through it.
// The judge never makes anything here fail: no answer leaves the plan's own searches.
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/json.h"
#include "kvbase/steps_servers.h"

namespace kvbase::meaning {

using Json = kv::json::Json;
using steps::Asker;
using steps::AskOptions;
using WordSet = std::set<std::string, std::less<>>;
using Say = std::function<void(const std::string&)>;

// ---- the question and its answers ---------------------------------------------------------------------

inline constexpr std::string_view PROMPT =
    "You pick stock footage for a calm documentary about: {topic}.\n"
    "Passage: \"{passage}\"\n"
    "List {n} things a camera could FILM for this passage - objects, materials, places, animals, weather - "
    "each named in two to four words (the thing and how or where it looks). Only visible things, never "
    "feelings, ideas or motion words. One per line, nothing else.";
inline constexpr int ASK_FOR = 6;
inline constexpr std::size_t PASSAGE_CHARS = 1400;
inline constexpr int MAX_NEW = 80;
inline constexpr std::size_t PHRASES_PER_CARD = 3;

// The footage and shelf words (and a few function words) that never stand in a search phrase.
const WordSet& DROP();
// Feelings, ideas, qualities and motions: a phrase of these alone names nothing to film.
const WordSet& ABSTRACT();

// Answer lines: a leading bullet, number or lowercase letter marker; the descriptors after a dash, colon,
// bracket or comma; a word; the quotes taken off a line's ends.
inline constexpr std::string_view _LEAD = "^\\s*(?:[-*\u2022]+|\\(?\\d+[.):]?|[a-z][.)])\\s*";
inline constexpr std::string_view _TAIL = "\\s+[-\u2013\u2014:(]\\s*.*$|,.*$";
inline constexpr std::string_view _WORD = "[a-z][a-z'-]*";
inline constexpr std::string_view _QUOTES = "\"'\u201c\u201d\u2018\u2019";

// ---- the read client ----------------------------------------------------------------------------------

// One POST of the whole batch to <url without its trailing "/">/read; the reply's "answers" object, or
// nothing when the judge is down, slow, refuses or answers anything else. `options.timeout` bounds the
// connection and every wait for data, not the call. Throws std::invalid_argument for `prompts` that is not
// an object; a Ctrl+C during the wait reaches the caller as kv::Interrupted.
std::optional<Json> ask_read(const std::string& url, const Json& prompts, const AskOptions& options);
inline std::optional<Json> ask_read(const std::string& url, const Json& prompts) {
    return ask_read(url, prompts, AskOptions{});
}

// The passage question for the topic ("the film" when it is blank) and the passage written on one line.
std::string prompt_for(std::string_view topic, std::string_view passage, int n = ASK_FOR);
// The two to four search words of one answer line, or nothing.
std::vector<std::string> phrase_words(std::string_view line);
// Distinct phrases of an answer (an answer that is not text is read through write_prompts::text_of
// first), at most `limit`; phrases naming people only when `people` is set.
std::vector<std::string> phrases_from(std::string_view answer, std::size_t limit = PHRASES_PER_CARD,
                                      bool people = false);
// The narration by chunk number.
using Passages = std::map<long long, std::string>;
// The passages of a narration as read from below its file's header; empty when it holds no chunk.
Passages passages(std::string_view narration);

// ---- the card pass ------------------------------------------------------------------------------------

inline constexpr std::string_view MEANING_FILE = "meaning.json";
inline constexpr int MEANING_VERSION = 1;
inline constexpr std::size_t BATCH = 8;
// The characters of an answer kept in the record.
inline constexpr std::size_t ANSWER_CHARS = 400;

// The first 16 hex digits of SHA-1(topic + "\n" + the passage with its white space collapsed).
std::string fingerprint(std::string_view topic, std::string_view passage);

// Cards in the order of their first entry: (folder name, the indexes of its entries in `spec`). Entries
// without a folder belong to no card. Throws std::invalid_argument for an entry that is not an object.
std::vector<std::pair<std::string, std::vector<std::size_t>>> cards_of(const Json& spec);

// The JSON value of a file (a byte-order mark allowed), or nothing when it cannot be read or parsed.
std::optional<Json> _load(const std::filesystem::path& path);

// Puts every card's passage to the judge (those not read before), keeps the answers in plan/meaning.json
// and rewrites the searches of spec.json. `chunks` is the episode's narration, read by the caller. The
// summary {cards, asked, kept, changed, phrases}, or nothing when there is no plan or no narration. Throws
// for content of the wrong shape (before anything is written), a file that cannot be written, and whatever
// `ask` throws.
std::optional<Json> refine_spec(const std::filesystem::path& ep_dir, const Passages& chunks,
                                const std::string& topic, const std::string& url, const Say& say = nullptr,
                                const Asker& ask = nullptr);

// ---- merging phrases into searches --------------------------------------------------------------------

inline constexpr std::size_t QUERIES_PER_CARD = 4;

// The words (and singulars) of the footage rules' scenery_must and habitat_terms: footage_rules.json in the
// episode folder, else plan/footage_rules.json. Throws std::invalid_argument for a rules file that is
// neither an object nor empty.
WordSet place_words(const std::filesystem::path& ep_dir);
// A card's searches: the phrases placed by whether its first search names a subject of its own beyond the
// place (or the card is set apart), no search twice, at most QUERIES_PER_CARD.
std::vector<std::string> merged_queries(const std::vector<std::string>& own,
                                        const std::vector<std::string>& phrases, const WordSet& place_words,
                                        bool apart = false);

}  // namespace kvbase::meaning
