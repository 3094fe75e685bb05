#pragma once
// Check 6 of the QA gate: a subject the narration keeps talking about while none of its clip folders holds a
// usable clip, so that the picture shows something else for as long as the words dwell on it. A mention in a
// comparison, as a verb, as something eaten, in a list or in a place phrase is not the subject on screen and
// is not counted; a dwell needs repeated mentions in one chunk or in chunks close together. Only notes.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/re.h"
#include "toolkit/releasecheck/coverage.h"

namespace releasecheck {

// Words that never make a subject term of their own and never anchor a chunk.
const std::set<std::string, std::less<>>& _CARDSTOP();
inline constexpr std::size_t ANCHORED_BAR = 3;
inline constexpr std::size_t SINGLE_MIN = 3;
inline constexpr long long WINDOW = 3;
inline constexpr std::size_t RUN_MIN = 2;
// The sentence of a detail line is cut to this many characters; at most this many terms get detail lines,
// each chunk of a finding at most this many sentences.
inline constexpr std::size_t DETAIL_CUT = 180;
inline constexpr std::size_t DETAIL_TERMS = 6;
inline constexpr std::size_t DETAIL_SENTENCES = 3;

// The script's chunks (number, body) in script order; nothing when script.txt does not exist.
using Chunks = std::vector<std::pair<long long, std::string>>;
struct Script {
    std::string text;  // the whole script, bad bytes dropped
    Chunks chunks;
};
std::optional<Script> read_script(const fs::path& script);

// The card row in force at each chunk of the script (nullptr before the first card). Throws for a row
// without "chunk".
std::map<long long, const Json*> _EFF(const Chunks& chunks, const Json& creatures);

struct Vocab {
    std::string SUBJECT_VOCAB;                                 // the terms in code-point order, one a line
    std::map<std::string, std::set<std::string>> _VOCAB_DIRS;  // term -> its clip folders
};
// From spec.json's cards in the episode folder (the CREATURES rows when it cannot be read as a list), the
// folders by name from the rows. Throws for a card that is not an object.
Vocab _subject_vocab(const fs::path& ep_dir, const Json& creatures);
// The terms as the check reads them back from SUBJECT_VOCAB.
std::vector<std::string> vocab_terms(const std::string& subject_vocab);

// The term and its plural, case-insensitive.
kv::re::Pattern _plural(std::string_view term);
// The sentences of a text.
std::vector<std::string> _sents(std::string_view text);
// Why the mention at bytes [start, end) of the sentence is not the subject on screen ("comparison", "verb",
// "prey", "list", "setting"); nothing when it is.
std::optional<std::string> _incidental(std::string_view sentence, std::size_t start, std::size_t end);
// Whether a word of the name or searches of the card in force is in the chunk's own words (lower case).
bool _anchored(const Json* card, std::string_view body_lower);
// A term has footage of its own when a folder of it is not among check 5's blank folders.
bool _has_footage(const std::set<std::string>& folders, const std::vector<std::string>& blank);

// Check 6, inside the clip checks' block.
void check_dwell(Gate& g, const Clips& c);

}  // namespace releasecheck
