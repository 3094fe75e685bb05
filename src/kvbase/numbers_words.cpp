/*
 * Finds numbers in a text with one pattern and splices English words in their place.
 * digits_to_words walks the matches and hands each to one(), which checks that the match covers a
 * whole run of digits, picks the ordinal, decimal, year or cardinal reading, then adds currency
 * and percent. A refused match comes back as nullopt and its bytes stay. The only shared state is
 * constant tables and the pattern, built once on first use.
 */
#include "kvbase/numbers_words.h"

#include <array>
#include <optional>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "common/re.h"
#include "common/text.h"

namespace kvbase::numbers_words {

namespace {

// Indexed by value. Slot 0 is empty because zero is spoken only where cardinal and _decimal name
// it themselves.
constexpr std::array<std::string_view, 20> _ONES = {
    "",         "one",     "two",     "three",     "four",     "five",    "six",
    "seven",    "eight",   "nine",    "ten",       "eleven",   "twelve",  "thirteen",
    "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};

constexpr std::array<std::string_view, 10> _TENS = {"",      "",      "twenty",  "thirty", "forty",
                                                    "fifty", "sixty", "seventy", "eighty", "ninety"};

struct Irregular {
    std::string_view word, ordinal;
};
// Only the words that the two endings in _ordinal_word would get wrong: "four" needs no entry,
// since adding "th" is enough.
constexpr std::array<Irregular, 7> _ORDINAL_ONES = {{{"one", "first"},
                                                     {"two", "second"},
                                                     {"three", "third"},
                                                     {"five", "fifth"},
                                                     {"eight", "eighth"},
                                                     {"nine", "ninth"},
                                                     {"twelve", "twelfth"}}};

// Compared with what prev_word returns, so entries must be lower-case ASCII letters.
constexpr std::array<std::string_view, 17> _YEAR_BEFORE = {
    "in", "circa", "since", "till",   "after", "from", "to",   "of",    "or",
    "by", "until", "the",   "around", "about", "and",  "year", "before"};

struct Currency {
    std::string_view symbol, singular, plural;
};
// Holds the same symbols as the cur group of the pattern. A symbol added only there would vanish
// from the text, since the match is replaced and no name is found for it.
constexpr std::array<Currency, 3> _CURRENCY = {
    {{"£", "pound", "pounds"}, {"$", "dollar", "dollars"}, {"€", "euro", "euros"}}};

struct Group {
    std::uint64_t value;
    std::string_view name;
};
// Largest first: cardinal takes each group from the remainder the one before it left.
constexpr std::array<Group, 3> GROUPS = {
    {{1000000000ULL, "billion"}, {1000000ULL, "million"}, {1000ULL, "thousand"}}};

// Beyond the largest group the tables have no words; such numbers stay as they were written.
constexpr std::uint64_t LARGEST_SAID = 1999999999999ULL;

// How far back the year word is looked for, in characters.
constexpr std::size_t YEAR_WORD_REACH = 24;

const kv::re::Pattern& _NUMBER() {
    // The look-around refuses numbers glued to letters, colons, slashes or hyphens, so "1960s" and
    // "5:20" give no match. A point or comma may still follow, so backtracking can match just the
    // 5 of "5.20pm"; one() catches that with digit_run.
    static const kv::re::Pattern p{
        R"((?<![\w.:/-])(?P<cur>[£$€])?(?P<int>\d{1,3}(?:,\d{3})+|\d+)(?P<dec>\.\d+)?(?P<pct>\s?%)?(?P<ord>st|nd|rd|th)?(?![\w:/-]))"};
    return p;
}

std::string join_words(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& w : words) {
        if (w.empty()) continue;
        if (!out.empty()) out += ' ';
        out += w;
    }
    return out;
}

// Takes values up to 1999, not just 999, because the hundreds index a table of twenty: 1500 gives
// "fifteen hundred". cardinal relies on this for its billions. Zero gives an empty string.
std::string _below_thousand(std::uint64_t n) {
    std::vector<std::string> words;
    if (n >= 100) {
        words.push_back(std::string(_ONES[n / 100]) + " hundred");
        n %= 100;
        if (n) words.emplace_back("and");
    }
    if (n >= 20) {
        std::string w(_TENS[n / 10]);
        if (n % 10) w += "-" + std::string(_ONES[n % 10]);
        words.push_back(std::move(w));
    } else if (n) {
        words.emplace_back(_ONES[n]);
    }
    return join_words(words);
}

std::string _ordinal_word(const std::string& w) {
    for (const auto& irregular : _ORDINAL_ONES)
        if (w == irregular.word) return std::string(irregular.ordinal);
    if (!w.empty() && w.back() == 'y') return w.substr(0, w.size() - 1) + "ieth";
    return w + "th";
}

// Digits after the point are said one at a time, so .05 becomes "zero five".
std::string _decimal(const std::vector<int>& digits) {
    std::vector<std::string> words;
    for (int d : digits) words.emplace_back(d == 0 ? std::string_view("zero") : _ONES[d]);
    return join_words(words);
}

// ---- code points of the text --------------------------------------------------------------------------

// The code point starting at byte i (U+FFFD for a bad byte) and the byte just after it.
std::pair<UChar32, std::size_t> next_cp(std::string_view s, std::size_t i) {
    UChar32 c;
    std::int32_t pos = static_cast<std::int32_t>(i);
    // The macro moves past at least one byte even on ill-formed input, so loops that step by it
    // end. The caller must pass i below the size.
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(s.data()), pos, static_cast<std::int32_t>(s.size()), c);
    return {c < 0 ? 0xFFFD : c, static_cast<std::size_t>(pos)};
}

// The code point ending just before byte i and the byte where it starts.
std::pair<UChar32, std::size_t> prev_cp(std::string_view s, std::size_t i) {
    UChar32 c;
    std::int32_t pos = static_cast<std::int32_t>(i);
    // Needs i above 0; it likewise moves back at least one byte.
    U8_PREV(reinterpret_cast<const std::uint8_t*>(s.data()), 0, pos, c);
    return {c < 0 ? 0xFFFD : c, static_cast<std::size_t>(pos)};
}

// Accepts decimal digits of any script, not just 0 to 9; digit_values turns them into their
// values.
bool is_digit(UChar32 c) {
    return u_charType(c) == U_DECIMAL_DIGIT_NUMBER;
}

bool has_digit(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        auto [c, next] = next_cp(s, i);
        if (is_digit(c)) return true;
        i = next;
    }
    return false;
}

std::vector<int> digit_values(std::string_view s) {
    std::vector<int> out;
    for (std::size_t i = 0; i < s.size();) {
        auto [c, next] = next_cp(s, i);
        if (is_digit(c)) out.push_back(u_charDigitValue(c));
        i = next;
    }
    return out;
}

// The value of the digits, or nullopt when it lies beyond what the tables can say.
std::optional<std::uint64_t> value_of(const std::vector<int>& digits) {
    std::uint64_t n = 0;
    for (int d : digits) {
        n = n * 10 + static_cast<std::uint64_t>(d);
        // Checked after every digit, so n stays far below the 64-bit limit however long the run
        // is.
        if (n > LARGEST_SAID) return std::nullopt;
    }
    return n;
}

// The run of digits a number belongs to: digits, with a comma or point counted only between two digits.
std::pair<std::size_t, std::size_t> digit_run(std::string_view s, std::size_t start, std::size_t end) {
    while (start > 0) {
        auto [c, at] = prev_cp(s, start);
        if (is_digit(c)) {
            start = at;
            continue;
        }
        // The character at start is already a digit, so only the far side of the mark needs
        // testing. In "1,2,3" the run around the 2 therefore grows to all five characters.
        if ((c == ',' || c == '.') && at > 0 && is_digit(prev_cp(s, at).first)) {
            start = at;
            continue;
        }
        break;
    }
    while (end < s.size()) {
        auto [c, next] = next_cp(s, end);
        if (is_digit(c)) {
            end = next;
            continue;
        }
        if ((c == ',' || c == '.') && next < s.size() && is_digit(next_cp(s, next).first)) {
            end = next;
            continue;
        }
        break;
    }
    return {start, end};
}

// The last run of the letters A-Z / a-z in the last few characters before the number, lower-cased.
std::string prev_word(std::string_view before) {
    std::size_t from = before.size();
    // Steps by whole characters, so the cut never falls inside a multi-byte one.
    for (std::size_t k = 0; k < YEAR_WORD_REACH && from > 0; ++k) from = prev_cp(before, from).second;
    std::string_view tail = before.substr(from);
    std::string word, last;
    for (char ch : tail) {
        bool letter = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
        if (letter) {
            word += static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
        } else if (!word.empty()) {
            last = std::move(word);
            // A moved-from string has an unspecified value, so it is emptied before the next run
            // of letters.
            word.clear();
        }
    }
    // A run that reaches the end of the tail was never moved to last, so it wins when present. For
    // "in the year " the trailing space closes the run and last holds "year".
    return word.empty() ? last : word;
}

// Whether the two characters after the number end a sentence (or the text).
bool ends_sentence(std::string_view s, std::size_t at) {
    std::string after;
    for (int k = 0; k < 2 && at < s.size(); ++k) {
        auto [c, next] = next_cp(s, at);
        after.append(s.substr(at, next - at));
        at = next;
    }
    // The first character that is not white space decides: "1967, " ends a sentence, "1967 p" does
    // not. The ASCII test comes before the cast to char, which could otherwise turn a larger code
    // point into one of the marks.
    for (std::size_t i = 0; i < after.size();) {
        auto [c, next] = next_cp(after, i);
        if (!kv::text::is_space_char(static_cast<char32_t>(c)))
            return c < 0x80 &&
                   std::string_view(".,;:!?)").find(static_cast<char>(c)) != std::string_view::npos;
        i = next;
    }
    return true;  // nothing after it, or white space only
}

bool is_year_word(const std::string& w) {
    for (auto y : _YEAR_BEFORE)
        if (w == y) return true;
    return false;
}

// The words for one number, or nullopt when it is left as written.
std::optional<std::string> one(std::string_view text, const kv::re::Match& m) {
    const std::size_t int_start = static_cast<std::size_t>(m.start("int"));
    const std::size_t number_end =
        static_cast<std::size_t>(m.participated("dec") ? m.end("dec") : m.end("int"));
    // A run is read whole or not at all: "10,000km" never becomes "ten,000km".
    auto [run_start, run_end] = digit_run(text, int_start, number_end);
    // Either side can differ: "10,000km" matches only "10" while the run ends after the zeros, and
    // the 2 of "1,2,3" has a run that starts earlier.
    if (run_start != int_start || run_end != number_end) return std::nullopt;

    const std::string int_text = m.group("int");
    auto n_opt = value_of(digit_values(int_text));
    if (!n_opt) return std::nullopt;
    const std::uint64_t n = *n_opt;

    const bool has_cur = m.participated("cur");
    const bool has_dec = m.participated("dec");
    std::string words;
    if (m.participated("ord")) {
        words = ordinal(n);
    } else if (has_dec) {
        words = cardinal(n) + " point " + _decimal(digit_values(m.group("dec")));
    } else {
        // Four plain digits may still be a quantity, so the shape alone is not enough. "in 1967"
        // is read as a year through the word before it and "1967." through the mark after it,
        // while "1967 people" at the start of a text becomes a cardinal.
        const bool year_shape = !has_cur && kv::text::len(int_text) == 4 &&
                                int_text.find(',') == std::string::npos && n >= 1100 && n <= 2099;
        const std::size_t match_start = static_cast<std::size_t>(m.start());
        const std::size_t match_end = static_cast<std::size_t>(m.end());
        if (year_shape &&
            (is_year_word(prev_word(text.substr(0, match_start))) || ends_sentence(text, match_end)))
            words = year(static_cast<int>(n));
        else
            words = cardinal(n);
    }
    // The symbol stands before the number but its name is said after it. The singular is for
    // exactly one: "$1" gives "one dollar", "$1.50" gives "one point five zero dollars".
    if (has_cur) {
        const std::string symbol = m.group("cur");
        for (const auto& c : _CURRENCY)
            if (symbol == c.symbol) {
                words += ' ';
                words += (n == 1 && !has_dec) ? c.singular : c.plural;
            }
    }
    // The match includes a space before the sign, so "90 %" and "90%" both give "ninety percent".
    if (m.participated("pct")) words += " percent";
    return words;
}

}  // namespace

std::string cardinal(std::uint64_t n) {
    if (n == 0) return "zero";
    std::vector<std::string> words;
    bool said = false;
    for (const auto& g : GROUPS) {
        if (n >= g.value) {
            std::uint64_t count = n / g.value;
            // The count of billions reaches 1,999 within the tables; past that it is said as a number itself.
            std::string head = count < 2000 ? _below_thousand(count) : cardinal(count);
            words.push_back(head + " " + std::string(g.name));
            n %= g.value;
            said = true;
        }
    }
    if (n) {
        // Joins a small remainder to the groups before it: 2003 gives "two thousand and three".
        // From 100 up, _below_thousand places its own "and", and a bare 3 has no group to join.
        if (said && n < 100) words.emplace_back("and");
        words.push_back(_below_thousand(n));
    }
    return join_words(words);
}

std::string year(int n) {
    // Negative values become zero here, since the cast to unsigned would turn them into huge
    // numbers.
    if (n < 100 || n > 9999) return cardinal(static_cast<std::uint64_t>(n < 0 ? 0 : n));
    const int high = n / 100, low = n % 100;
    // Must come before the tests on low, which would make 2000 "twenty hundred" and 2005 "twenty
    // oh five".
    if (n >= 2000 && n <= 2009) return cardinal(static_cast<std::uint64_t>(n));
    if (low == 0) return _below_thousand(static_cast<std::uint64_t>(high)) + " hundred";
    if (low < 10) return _below_thousand(static_cast<std::uint64_t>(high)) + " oh " + std::string(_ONES[low]);
    return _below_thousand(static_cast<std::uint64_t>(high)) + " " +
           _below_thousand(static_cast<std::uint64_t>(low));
}

std::string ordinal(std::uint64_t n) {
    const std::string words = cardinal(n);
    // Only the last word changes, and after a hyphen only its last part: 121 splits into "one
    // hundred and " and "twenty-one", which ends as "twenty-first".
    const std::size_t space = words.rfind(' ');
    const std::string head = space == std::string::npos ? "" : words.substr(0, space + 1);
    const std::string last = space == std::string::npos ? words : words.substr(space + 1);
    const std::size_t dash = last.rfind('-');
    if (dash != std::string::npos)
        return head + last.substr(0, dash + 1) + _ordinal_word(last.substr(dash + 1));
    return head + _ordinal_word(last);
}

std::string digits_to_words(std::string_view text) {
    if (text.empty() || !has_digit(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() + 32);
    std::size_t copied = 0;
    for (const auto& m : _NUMBER().finditer(text)) {
        auto words = one(text, m);
        // copied stays where it was, so the next append, or the one after the loop, carries the
        // unchanged number along with the text around it.
        if (!words) continue;
        const std::size_t start = static_cast<std::size_t>(m.start());
        out.append(text.substr(copied, start - copied));
        out += *words;
        copied = static_cast<std::size_t>(m.end());
    }
    out.append(text.substr(copied));
    return out;
}

}  // namespace kvbase::numbers_words
