// Page words and whole-word matching: the word layer every reject rule, relevance test and grade of the
// downloader stands on. A stock result is judged by the whole words its page and the picture judge use, never
// by substrings: "star" never finds a starfish, "sand" never finds "thousand".
//
// A page text is a result's page link, then (when it has tags) one space and the tags. Its page words are the
// runs of the letters a to z after lowering: of the link only the last path part counts, less a trailing id;
// digits, hyphens, apostrophes and every other character only separate words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "toolkit/stockreel/core/word_set.h"

namespace stockreel {

struct Rules;

// The SHA-1 of a file's bytes, 40 lower-case hex digits, read 1 MiB at a time. Throws std::system_error
// naming the file when it cannot be opened or read.
std::string _sha1(const std::filesystem::path& path);

// The text with every ridden vehicle's "car"/"cars" read as "carriage"/"carriages" (RIDDEN of the run state,
// read at every call), so a train's carriage is never refused as a car. Case and separators stay as written.
std::string _ridden_car(std::string_view text);

// The page words of a page text (or of any text read the same way: its first space-free run is the link).
Words _slug_words(std::string_view page_url);
// Calls each(word) for every page word of the text as it is read, repeats included, before the one rule
// _slug_words applies to the whole set ("national" takes "park" and "parks" away); a rule that only looks for
// words of its own tables reads a page this way without building the set.
void each_slug_word(std::string_view page_url, const std::function<void(std::string_view)>& each);

// Whether the raw text says "3d" / "2d" with no letter or digit directly before or after it; page words
// keep no digits, so these read the text itself.
bool _says_3d(std::string_view text);
bool _says_2d(std::string_view text);

// The forms of a word by fixed spelling rules: the word, its plurals and singulars and, when asked, its
// adjectives in "-y" ("rock" gives "rocky"). A new set each call.
Words _forms(std::string_view w, bool adjectives = true);
// The same, kept for the words a grade asks after clip after clip (a card's words, table and plan entries):
// the set stays valid until this thread's next call. Never for page words, which seldom repeat.
const Words& _kept_forms(std::string_view w, bool adjectives = true);

// True when every word of `w` (words split at blanks or hyphens) is among `words` in one of its forms.
bool _hit(const Words& words, std::string_view w);

// The plain forms of a plain reject-list entry under the given rules: the entry alone when it is one of the
// reject list's own words, else the entry and its forms less those a conditional entry governs. Kept in the
// rules' memo.
const Words& _plain_forms(const Rules& rules, std::string_view w);
// The same against the rules read last (before any reading, against no governed forms).
Words _plain_forms(std::string_view w);

// True when the two sets share a word (looked up from the smaller one).
bool meets(const Words& a, const Words& b);
// True when `words` holds a word of `table` (looked up from the smaller side).
template <class Table>
bool meets_table(const Words& words, const Table& table) {
    if (words.size() > table.size()) {
        for (const auto& w : table)
            if (words.contains(w)) return true;
        return false;
    }
    for (const auto& w : words)
        if (table.contains(w)) return true;
    return false;
}

// True when `words` holds a plain form of any entry of `plain`. The entries are lower case, as the reader
// keeps them; the lookup goes word by word, so its cost does not grow with the reject list.
bool _plain_hit(const Rules& rules, const Words& words, const Words& plain);
// The same for the reader's own plain entries less `lifted` (a decision's working copy).
bool _plain_hit_less(const Rules& rules, const Words& words, const Words& lifted);

// True when some entry (a word or hyphenated words, "clip-art") has each of its words among `words` in a form
// without adjectives.
bool junk_entry_hit(const Words& words, std::string_view entry);
// A table of entries made ready for whole-word hits: each entry's parts with their forms without adjectives,
// made once, so a page is judged by lookups alone.
class HitTable {
  public:
    template <class Range>
    explicit HitTable(const Range& entries) {
        for (const auto& e : entries) add(e);
    }
    // True when some entry has each of its parts among `words` in one of its forms (junk_entry_hit).
    bool hit(const Words& words) const;

  private:
    void add(std::string_view entry);
    std::vector<std::vector<Words>> entries_;
};

template <class Range>
bool _junk_hit(const Words& words, const Range& table) {
    for (const auto& entry : table)
        if (junk_entry_hit(words, entry)) return true;
    return false;
}

// The flat text: the text's lower-case letter runs joined by single blanks, with one blank at each end.
std::string flat_text(std::string_view text);
// The phrase as the flat text would hold it: lower-cased, its words joined by single blanks.
std::string flat_phrase(std::string_view phrase);
// True when the flat text says a phrase already made flat (flat_phrase), its last word as written or with
// "s" or "es" added.
bool flat_says(std::string_view flat, std::string_view phrase);
// True when the flat text says the phrase in order, its last word as written or with "s" or "es" added.
bool phrase_in_flat(std::string_view flat, std::string_view phrase);
template <class Range>
bool _junk_phrase(std::string_view text, const Range& phrases) {
    if (text.empty() || std::begin(phrases) == std::end(phrases)) return false;
    const std::string flat = flat_text(text);
    for (const auto& phrase : phrases)
        if (phrase_in_flat(flat, phrase)) return true;
    return false;
}

// The token run of a text: its lower-case letter runs, in order.
std::vector<std::string> token_run(std::string_view text);
// The same runs of a text already lowered, without lowering it again.
std::vector<std::string> az_runs(std::string_view lowered);

}  // namespace stockreel
