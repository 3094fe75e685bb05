#pragma once
// What a sentence shows, as a picture model names it: its subject first (a creature, a person, a vessel or a
// built thing the vocabulary knows), with the word that qualifies it, then one word of what it does or where.
// A sentence that speaks of its subject only as "it", "they", "its" takes the subject named before it.
#include <string>
#include <vector>

namespace judge {

// Lowercase words of the letters a to z; other bytes inside a word are dropped ("Vík" is "vk"), and any
// other character ends it.
std::vector<std::string> words_in(const std::string& text);

// The subject words of `sentence`, at most `limit` of them: the subject, then what it does. `before` is the
// subject the words before it were about ("" for none); empty when the sentence names no known subject and
// has no pronoun to read with `before`.
std::vector<std::string> subject_words(const std::string& sentence, const std::string& before,
                                       std::size_t limit);

// The subject itself (the qualifier and the thing, without what it does), for the next sentence's `before`.
std::string subject_of(const std::string& sentence, const std::string& before);

}  // namespace judge
