// The word tools that read a search phrase: its content words, what a card is about, a kind qualifier before
// a creature's name, a word that searched alone fetches an act or a quality, the word of a search the plan
// bans outright, and the place a bare word rides with. Pure functions of their arguments, the fixed tables
// and the plan values of the run state as they stand; any thread may call them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace stockreel {

// The content words of a search: its lower-cased runs of the letters a to z, less the stop words, in order,
// repeats kept. Every other character (digits, hyphens, a letter outside a to z) only separates words.
std::vector<std::string> _content(std::string_view q);

// What a card is about: the content words of its searches of more than two letters, less the mood and light
// words (and adverbs in "-ly" of more than four letters) unless a kind qualifier stands before one of the
// episode's creatures; each once, in the order first seen.
std::vector<std::string> subject_words(const std::vector<std::string>& queries);

// The word at `i` is a kind qualifier standing directly before one of the episode's creature words.
bool _kind_at(const std::vector<std::string>& words, std::size_t i);

// Searched alone, the word fetches an act (a verb in "-ing") or a quality ("-ical", "-ous") rather than a
// thing.
bool _act_alone(std::string_view w);

// The letter words of a text: lower-cased, cut at every character that is not a letter of any alphabet.
std::vector<std::string> _letter_words(std::string_view text);

// The one-word entries of the reject list in force, each lower-cased as written (so an entry with a blank at
// an end, " ice", passes the one-word test and still refuses nothing), with its first character.
struct PlainBans {
    std::vector<std::pair<char32_t, std::string>> bans;
};
PlainBans plain_bans();

// The word of the search, lower-cased, that a one-word entry of the reject list bans in one of its forms;
// "" when none does. The first such word of the search wins. The second form tests many searches against
// one reading of the list.
std::string _query_refused(std::string_view q);
std::string _query_refused(std::string_view q, const PlainBans& plain);

// The place a bare word rides with, from the episode's first must word: its last word when that is a setting
// word (or one with its trailing "s" taken off), the whole entry otherwise; "" without a must word.
std::string _bare_place();

}  // namespace stockreel
