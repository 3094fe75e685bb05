/*
 * Turns numbers said in words into decimal digits, so that "treinta y uno" and "31" become the
 * same word. Spanish and Arabic work on a word list: from the first number word on, small values
 * add up in `group`, a multiplier moves them into `total`, and put_run writes the result as one
 * word. Chinese and Japanese work on the text, where a pattern finds each numeral run and
 * cjk_numeral_value reads it by character. The Spanish and Arabic tables hold plain spellings, so
 * words must come with accents and vowel marks already removed, as prep leaves them.
 */
#include <algorithm>
#include <unordered_map>

#include "common/re.h"
#include "common/text.h"
#include "toolkit/linguist/internal.h"
#include "toolkit/linguist/linguist.h"

namespace linguist {
namespace {

using detail::u128;

// ---- Spanish ----

const std::unordered_map<std::string, std::uint64_t>& es_small() {
    // Built on the first call and then shared. The keys have no accents ("dieciseis",
    // "veintidos"), so a word that still carries one is not found.
    static const auto table = [] {
        std::unordered_map<std::string, std::uint64_t> t;
        const std::pair<std::uint64_t, std::vector<std::string>> rows[] = {
            {0, {"cero"}},
            {1, {"un", "uno", "una"}},
            {20, {"veinte"}},
            {21, {"veintiun", "veintiuno", "veintiuna"}},
            {100, {"cien", "ciento"}},
            {200, {"doscientos", "doscientas"}},
            {300, {"trescientos", "trescientas"}},
            {400, {"cuatrocientos", "cuatrocientas"}},
            {500, {"quinientos", "quinientas"}},
            {600, {"seiscientos", "seiscientas"}},
            {700, {"setecientos", "setecientas"}},
            {800, {"ochocientos", "ochocientas"}},
            {900, {"novecientos", "novecientas"}},
        };
        for (const auto& [v, words] : rows)
            for (const auto& w : words) t[w] = v;
        // Gives each word a value `step` above the one before, so the order of the list sets the
        // values: "cincuenta", third in the list from 30, is 50.
        const auto range = [&](std::uint64_t from, std::uint64_t step, std::initializer_list<const char*> words) {
            for (const char* w : words) t[w] = from, from += step;
        };
        range(2, 1, {"dos", "tres", "cuatro", "cinco", "seis", "siete", "ocho", "nueve"});
        range(10, 1, {"diez", "once", "doce", "trece", "catorce", "quince", "dieciseis", "diecisiete", "dieciocho",
                      "diecinueve"});
        range(22, 1, {"veintidos", "veintitres", "veinticuatro", "veinticinco", "veintiseis", "veintisiete",
                      "veintiocho", "veintinueve"});
        range(30, 10, {"treinta", "cuarenta", "cincuenta", "sesenta", "setenta", "ochenta", "noventa"});
        return t;
    }();
    return table;
}

// A Spanish billon is a million millions, 10^12, not 10^9.
const std::unordered_map<std::string, std::uint64_t>& es_big() {
    static const std::unordered_map<std::string, std::uint64_t> t{
        {"mil", 1000},
        {"millon", 1000000},
        {"millones", 1000000},
        {"billon", 1000000000000ull},
        {"billones", 1000000000000ull},
    };
    return t;
}

// The round tens that take "y" before a unit. 20 is left out because the twenties are single
// words.
bool es_tens(std::uint64_t v) { return v >= 30 && v <= 90 && v % 10 == 0; }

template <class Map>
std::optional<std::uint64_t> find(const Map& m, const std::string& w) {
    const auto it = m.find(w);
    return it == m.end() ? std::nullopt : std::optional<std::uint64_t>(it->second);
}

// ---- Arabic ----

enum class BigGroup { Thousand, TwoThousand, Thousands, Million, TwoMillion, Billion };

// The first three maps hold values to add. `big` holds a group instead of a number because some
// forms carry their own count: "الفان" alone is 2000.
struct ArTables {
    std::unordered_map<std::string, std::uint64_t> units, tens, hundreds;
    std::unordered_map<std::string, BigGroup> big;
};

const ArTables& ar_tables() {
    static const ArTables tables = [] {
        ArTables t;
        const auto put = [](auto& map, std::uint64_t v, std::initializer_list<const char*> words) {
            // Keys pass through the same letter rule as prepared Arabic text, so the two keep
            // matching if that rule changes.
            for (const char* w : words) map[_arabic_letters(w)] = v;
        };
        put(t.units, 0, {"صفر"});
        put(t.units, 1, {"واحد", "واحده", "احد", "احدي"});
        put(t.units, 2, {"اثنان", "اثنين", "اثنتان", "اثنتين", "اثنا", "اثني", "اثنتا", "اثنتي"});
        put(t.units, 3, {"ثلاث", "ثلاثه"});
        put(t.units, 4, {"اربع", "اربعه"});
        put(t.units, 5, {"خمس", "خمسه"});
        put(t.units, 6, {"ست", "سته"});
        put(t.units, 7, {"سبع", "سبعه"});
        put(t.units, 8, {"ثمان", "ثماني", "ثمانيه"});
        put(t.units, 9, {"تسع", "تسعه"});
        // Ten sits among the units, which is why the teen rule in _ar_numbers has to check for a
        // value below 10.
        put(t.units, 10, {"عشر", "عشره"});
        put(t.tens, 20, {"عشرون", "عشرين"});
        put(t.tens, 30, {"ثلاثون", "ثلاثين"});
        put(t.tens, 40, {"اربعون", "اربعين"});
        put(t.tens, 50, {"خمسون", "خمسين"});
        put(t.tens, 60, {"ستون", "ستين"});
        put(t.tens, 70, {"سبعون", "سبعين"});
        put(t.tens, 80, {"ثمانون", "ثمانين"});
        put(t.tens, 90, {"تسعون", "تسعين"});
        put(t.hundreds, 100, {"مائه", "مئه"});
        put(t.hundreds, 200, {"مائتان", "مائتين", "مئتان", "مئتين"});
        const std::pair<const char*, std::uint64_t> stems[] = {{"ثلاث", 3}, {"اربع", 4}, {"خمس", 5},  {"ست", 6},
                                                              {"سبع", 7},  {"ثمان", 8}, {"ثماني", 8}, {"تسع", 9}};
        // Joins every stem to both spellings of hundred: "ثلاث" and "مائه" make "ثلاثمائه", 300.
        // Eight has two stems and so gets four keys.
        for (const auto& [stem, v] : stems)
            for (const char* hundred : {"مائه", "مئه"})
                t.hundreds[_arabic_letters(std::string(stem) + hundred)] = v * 100;
        const std::pair<BigGroup, std::vector<const char*>> big[] = {
            {BigGroup::Thousand, {"الف", "الفا"}},
            {BigGroup::TwoThousand, {"الفان", "الفين"}},
            {BigGroup::Thousands, {"الاف"}},
            {BigGroup::Million, {"مليون", "مليونا", "ملايين"}},
            {BigGroup::TwoMillion, {"مليونان", "مليونين"}},
            {BigGroup::Billion, {"مليار", "مليارات"}},
        };
        for (const auto& [group, words] : big)
            for (const char* w : words) t.big[_arabic_letters(w)] = group;
        return t;
    }();
    return tables;
}

// The letter waw, "and", which Arabic writes joined to the next word. It is two bytes in UTF-8, so
// callers cut it off by its size.
const std::string& AR_WAW() {
    static const std::string w = "\u0648";
    return w;
}

bool ar_teen_word(const std::string& w) {
    static const std::string a = _arabic_letters("عشر"), b = _arabic_letters("عشره");
    return w == a || w == b;
}

bool ar_one_word(const std::string& w) {
    static const std::vector<std::string> ones{_arabic_letters("واحد"), _arabic_letters("واحده"),
                                               _arabic_letters("احد"), _arabic_letters("احدي")};
    return std::find(ones.begin(), ones.end(), w) != ones.end();
}

bool ar_plural_word(const std::string& w) {
    static const std::string a = _arabic_letters("الاف"), b = _arabic_letters("ملايين");
    return w == a || w == b;
}

// ---- Chinese and Japanese ----

std::optional<int> cjk_digit(char32_t c) {
    switch (c) {
        case U'零': case U'〇': return 0;
        case U'一': return 1;
        case U'二': case U'两': case U'兩': return 2;
        case U'三': return 3;
        case U'四': return 4;
        case U'五': return 5;
        case U'六': return 6;
        case U'七': return 7;
        case U'八': return 8;
        case U'九': return 9;
        default: return std::nullopt;
    }
}
// Multipliers within a section; each applies to the digit before it.
std::optional<u128> cjk_unit(char32_t c) {
    switch (c) {
        case U'十': return 10;
        case U'百': return 100;
        case U'千': return 1000;
        default: return std::nullopt;
    }
}
// Multipliers that close a section; each applies to all that was gathered since the last one, as
// in 三十五万, 35 × 10000.
std::optional<u128> cjk_big(char32_t c) {
    switch (c) {
        case U'万': case U'萬': return 10000;
        case U'亿': case U'億': return 100000000;
        default: return std::nullopt;
    }
}

// Puts the number run words[i, j) into `out` as the digits of total + group, or, when that does not fit 128
// bits, as it was said (alike on both sides of a comparison). Returns j, where the next look starts.
std::size_t put_run(const std::vector<std::string>& words, std::size_t i, std::size_t j, std::optional<u128> total,
                    std::optional<u128> group, std::vector<std::string>& out) {
    // An empty total or group means the sum overflowed earlier in the run; this last addition can
    // overflow too.
    const auto value = total && group ? detail::add(*total, *group) : std::nullopt;
    if (value)
        out.push_back(detail::digits_of(*value));
    else
        out.insert(out.end(), words.begin() + static_cast<std::ptrdiff_t>(i), words.begin() + static_cast<std::ptrdiff_t>(j));
    return j;
}

}  // namespace

// For "dos mil veinticinco", 2 enters `group`, "mil" moves 2 × 1000 into `total` and clears
// `group`, 25 enters `group`, and the single word "2025" comes out.
std::vector<std::string> _es_numbers(const std::vector<std::string>& words) {
    const auto& small = es_small();
    const auto& big = es_big();
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < words.size()) {
        if (!small.count(words[i]) && !big.count(words[i])) {
            out.push_back(words[i++]);
            continue;
        }
        std::size_t j = i, taken = 0;
        std::optional<u128> total = 0, group = 0;
        constexpr std::uint64_t NO_LAST = ~std::uint64_t{0};  // no small value taken since the last multiplier
        std::uint64_t last = NO_LAST;
        while (j < words.size() && total && group) {
            const std::string& x = words[j];
            if (const auto v = find(small, x)) {
                // A unit followed by another value below 100 begins a new number, so "uno dos"
                // gives "1" and "2". In "treinta y dos" the run goes on because `last` is 30.
                if (last != NO_LAST && last < 10 && *v < 100) break;
                group = detail::add(*group, *v);
                last = *v;
                ++taken;
                ++j;
            } else if (const auto m = find(big, x); m && (taken > 0 || x == "mil")) {
                // "mil" may stand without a count and then means 1 × 1000; the other multipliers
                // get here only after a number word in the same run.
                const u128 g = *group == 0 ? 1 : *group;
                if (*m == 1000) {
                    // Only the group is multiplied, so millions already in `total` stay as they
                    // are: "tres millones dos mil" is 3000000 + 2000.
                    const auto part = detail::mul(g, 1000);
                    total = part ? detail::add(*total, *part) : std::nullopt;
                } else {
                    const auto sum = detail::add(*total, g);
                    total = sum ? detail::mul(*sum, *m) : std::nullopt;
                }
                group = 0;
                // Without this reset, the 2 of "dos mil tres" would still be the last value and
                // would end the run before "tres".
                last = NO_LAST;
                ++taken;
                ++j;
            } else if (x == "y" && es_tens(last) && j + 1 < words.size() &&
                       find(small, words[j + 1]).value_or(100) < 10) {
                // Steps over "y" alone; the next turn adds the unit. "treinta y veinte" ends at
                // the "y" instead, since 20 is not below 10.
                ++j;
            } else {
                break;
            }
        }
        // A run that opens with "millon" takes nothing, and a lone "un" or "una" is usually an
        // article, so both stay words. Moving on by one word keeps the outer loop from standing
        // still.
        if (taken == 0 || (taken == 1 && (words[i] == "un" || words[i] == "una")))
            out.push_back(words[i++]);
        else
            i = put_run(words, i, j, total, group, out);
    }
    return out;
}

std::optional<ArValue> _ar_value(std::string_view w) {
    const auto& t = ar_tables();
    // The word as given is tried first, because "واحد" (one) itself begins with waw and would lose
    // a letter. Then "وعشرون" is found as "عشرون", 20.
    std::vector<std::string> candidates{std::string(w)};
    if (kv::text::startswith(w, AR_WAW())) candidates.push_back(std::string(w.substr(AR_WAW().size())));
    for (const auto& c : candidates) {
        if (const auto v = find(t.units, c)) return ArValue{ArKind::Unit, *v, {}};
        if (const auto v = find(t.tens, c)) return ArValue{ArKind::Tens, *v, {}};
        if (const auto v = find(t.hundreds, c)) return ArValue{ArKind::Hund, *v, {}};
        // Returns the form that matched, without the waw, so _ar_numbers can look it up in `big`
        // with at().
        if (t.big.count(c)) return ArValue{ArKind::Big, 0, c};
    }
    return std::nullopt;
}

// In "ثلاثه الاف ومئتان", 3 enters `group`, the plural moves 3 × 1000 into `total`, and 200 enters
// `group`, giving "3200". A unit may come before its ten, as in "خمسه وعشرون", 5 + 20.
std::vector<std::string> _ar_numbers(const std::vector<std::string>& words) {
    const auto& t = ar_tables();
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < words.size()) {
        const auto first = _ar_value(words[i]);
        // A plural such as "thousands" with no count before it is not a number. Testing
        // first->word catches it with a leading waw as well.
        if (!first || (first->kind == ArKind::Big && ar_plural_word(first->word))) {
            out.push_back(words[i++]);
            continue;
        }
        std::size_t j = i;
        std::optional<u128> total = 0, group = 0;
        while (j < words.size() && total && group) {
            const auto v = _ar_value(words[j]);
            if (!v) break;
            switch (v->kind) {
                case ArKind::Unit:
                    // A unit and the teen word after it are one number, so "خمسه عشر" gives 15.
                    // Both words are consumed here, and `continue` skips the ++j below the switch.
                    if (j + 1 < words.size() && ar_teen_word(words[j + 1]) && v->value < 10) {
                        group = detail::add(*group, v->value + 10);
                        j += 2;
                        continue;
                    }
                    group = detail::add(*group, v->value);
                    break;
                case ArKind::Tens:
                case ArKind::Hund: group = detail::add(*group, v->value); break;
                case ArKind::Big: {
                    const u128 g = *group;
                    const auto grow = [&](u128 by) { total = detail::add(*total, by); };
                    const auto scale = [&](u128 count, u128 m) {
                        const auto sum = detail::add(*total, count);
                        total = sum ? detail::mul(*sum, m) : std::nullopt;
                    };
                    switch (t.big.at(v->word)) {
                        case BigGroup::Thousand: grow((g == 0 ? 1 : g) * 1000); break;
                        case BigGroup::TwoThousand: grow(2000); break;
                        // Arabic counts with this plural from three up, so without a count it
                        // stands for 3: "مليون والاف" gives 1003000.
                        case BigGroup::Thousands: grow((g == 0 ? 3 : g) * 1000); break;
                        case BigGroup::Million: scale(g == 0 ? 1 : g, 1000000); break;
                        case BigGroup::TwoMillion: scale(g == 0 ? 2 : g, 1000000); break;
                        case BigGroup::Billion: scale(g == 0 ? 1 : g, 1000000000); break;
                    }
                    group = 0;
                    break;
                }
            }
            ++j;
        }
        // A lone word for one stays a word, as it can also mean "someone". In a longer run it
        // counts: "احد عشر" is 11.
        if (j == i + 1 && first->kind == ArKind::Unit && ar_one_word(words[i]))
            out.push_back(words[i++]);
        else
            i = put_run(words, i, j, total, group, out);
    }
    return out;
}

std::optional<std::string> cjk_numeral_value(std::string_view s) {
    const std::u32string cps = kv::text::to_code_points(s);
    // One unit or multiplier is enough to make the run positional; without any, 二〇二五 is read digit
    // by digit as "2025".
    const bool positional =
        std::any_of(cps.begin(), cps.end(), [](char32_t c) { return cjk_unit(c) || cjk_big(c); });
    if (!positional) {
        // Digit by digit (a year): the digits themselves, however many.
        std::string digits;
        for (char32_t c : cps) digits.push_back(static_cast<char>('0' + cjk_digit(c).value_or(0)));
        // Leading zeros are dropped, so 〇〇七 gives "7", and zeros alone give a single "0".
        const auto nonzero = digits.find_first_not_of('0');
        return nonzero == std::string::npos ? "0" : digits.substr(nonzero);
    }
    // `digit` waits for its unit, `section` collects up to the next big multiplier, and `total`
    // keeps the closed sections. 三万五千二十 puts 30000 in `total` and 5000 + 20 in `section`: 35020.
    u128 total = 0, section = 0, digit = 0;
    for (char32_t c : cps) {
        if (const auto d = cjk_digit(c)) {
            digit = static_cast<u128>(*d);
        } else if (const auto unit = cjk_unit(c)) {
            section += (digit == 0 ? 1 : digit) * *unit;  // at most 9 × 1000 a step: no overflow on its own
            digit = 0;
        } else if (const auto big = cjk_big(c)) {
            // A digit still waiting belongs to the count: 十二万 is (10 + 2) × 10000. A bare 万 counts
            // once.
            const u128 count = section + digit == 0 ? 1 : section + digit;
            const auto part = detail::mul(count, *big);
            const auto sum = part ? detail::add(total, *part) : std::nullopt;
            if (!sum) return std::nullopt;
            total = *sum;
            section = digit = 0;
        }
    }
    // Adds what follows the last multiplier, such as the 5 of 二十五.
    const auto value = detail::add(total, section + digit);
    if (!value) return std::nullopt;
    return detail::digits_of(*value);
}

std::string _cjk_numerals(std::string_view t) {
    // The class lists the same characters as the three tables above; a numeral added to one must
    // be added to the other.
    static const kv::re::Pattern CJK_NUM{"[零〇一二两兩三四五六七八九十百千万萬亿億]+"};
    return CJK_NUM.sub([](const kv::re::Match& m) { return cjk_numeral_value(m.group()).value_or(m.group()); }, t);
}

}  // namespace linguist
