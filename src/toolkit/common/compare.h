#pragma once
// The comparison rules of the toolkit: how a script text and a heard text become comparison words, and how
// alike the two are. The recorder and the chunk diagnosis both score takes with these, so they see the
// same words and the same numbers.
//
// English keeps the letters a to z, the digits and the apostrophe, and writes number phrases as digits
// ("nineteen eighty four" and "1984" are one word). For another narration language, when the language
// rules are loaded, the words are theirs (see language.h).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace toolkit::compare {

// The thresholds the recorder and the diagnosis share.
inline constexpr double SIM_THRESHOLD = 0.93;  // a take scoring below it fails
inline constexpr double MINLEN_RATIO = 0.92;   // a take whose heard words fall short of it fails
inline constexpr double MAX_PAUSE = 0.45;      // seconds of pause kept when a take is trimmed
inline constexpr double PAD_SECONDS = 0.4;     // seconds of silence added after a trimmed take
inline constexpr double SPELL_SIM = 0.8;       // letters at least this alike make a swap mere spelling

// The comparison words of a text: the language rules' words for another narration language, else the
// English rule below. An empty or blank text gives no words.
std::vector<std::string> norm(std::string_view t);
// The English rule, whatever the narration language.
std::vector<std::string> english_norm(std::string_view t);

// The transcriber's digit forms made canonical: thousands separators out (3,000 and 3 000 are 3000), a
// point between digits as the word "point" (4.5 is 4point5), "%" as " percent ".
std::string _number_forms(std::string_view t);
// A word of the English number tables (zero to nineteen, the tens, hundred to billion).
bool _is_number_word(std::string_view w);
// The words with every number phrase replaced by its digit tokens.
std::vector<std::string> numbers_to_digits(const std::vector<std::string>& words);

// The number phrase starting at words[i]: its digit tokens and the position after it; no tokens (and i)
// when no number starts there.
struct NumberRun {
    std::vector<std::string> tokens;
    std::size_t end = 0;
};
NumberRun _number_run(const std::vector<std::string>& words, std::size_t i);

// Tells the language rules which pair is compared now (script first), for another narration language;
// nothing in English.
void _judging(std::string_view ref_text, std::string_view hyp_text);

// The heard words with every swap that is only spelling (script and heard letters at least `floor` alike)
// replaced by the script's words.
std::vector<std::string> spelling_forgiven(const std::vector<std::string>& ref, const std::vector<std::string>& hyp,
                                           double floor = SPELL_SIM);

struct Similarity {
    double score = 0.0;         // 0 to 1; 1 when the texts agree
    double length_ratio = 0.0;  // heard words over script words, no upper bound
};
// How much of the script text the heard text says: the kinder of the word ratio (after spelling swaps) and
// the letter ratio (so a word heard split in two still matches). (1, 1) when the script has no words.
Similarity similarity(std::string_view ref_text, std::string_view hyp_text);

}  // namespace toolkit::compare
