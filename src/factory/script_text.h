#pragma once
// The factory's own reading of a script: chunk headers, words, sentences and the content words of a
// subject's name. The factory keeps its own reading of headers, blanks and sentences on purpose: it is the
// last word on a script, so that reading must not move when the writer's gates change. Counting words and
// the base stop words are one fixed rule and one fixed set, shared with the gates.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "kvbase/write_gates.h"

namespace factory::script_text {

struct Chunks {
    std::vector<int> numbers;         // header numbers in the order of the header lines
    std::vector<std::string> bodies;  // the k-th body belongs to the k-th number, stripped
};

// Headers are lines holding only "CHUNK" (any case) and a number, with optional blanks around them.
Chunks parse_chunks(std::string_view text);
// The parts stripped, joined by one "\n", with one "\n" at the end.
std::string assemble(const std::vector<std::string>& parts_text);
// Runs of [A-Za-z0-9'].
int count_words(std::string_view s);
// The narration words of a whole script: the words of the chunk bodies only.
int script_word_count(std::string_view text);
// The whole sentences of `text`, cut after ". ! ?" (and a closing quote or bracket) followed by blanks.
std::vector<std::string> split_sentences(std::string_view text);
// The name's lower-cased [a-z][a-z']+ runs of three letters or more that are not stopwords.
std::vector<std::string> content_words(std::string_view name, const kvbase::write_gates::WordSet& stopwords);
// The words that never name a subject.
const kvbase::write_gates::WordSet& base_stopwords();
// True when the lower-cased `text` holds `stem` at the start of a word.
bool names_at_word_start(std::string_view lowered_text, std::string_view stem);
// ASCII lower case (other bytes unchanged).
std::string ascii_lower(std::string_view s);
// Strips ASCII white space at both ends.
std::string strip(std::string_view s);

}  // namespace factory::script_text
