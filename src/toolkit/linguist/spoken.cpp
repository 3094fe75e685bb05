/*
 * Writes the digits in Spanish, Arabic and Japanese text out as words, and swaps or drops
 * punctuation to soften pauses. spoken_numbers finds the numbers, brings them to ASCII digits and
 * splits off the fraction; es_words, ar_words and ja_numeral word the whole part, while the
 * fraction is read digit by digit. Those three share read_digits, and a number past their range
 * stays in digits. soften stands apart and shares no state with them.
 */
#include <unicode/uchar.h>

#include <array>

#include "common/re.h"
#include "common/text.h"
#include "toolkit/linguist/internal.h"
#include "toolkit/linguist/linguist.h"

namespace linguist {
namespace {

constexpr std::array<std::string_view, 30> ES_U{
    "cero",       "uno",       "dos",        "tres",         "cuatro",       "cinco",      "seis",
    "siete",      "ocho",      "nueve",      "diez",         "once",         "doce",       "trece",
    "catorce",    "quince",    "dieciséis",  "diecisiete",   "dieciocho",    "diecinueve", "veinte",
    "veintiuno",  "veintidós", "veintitrés", "veinticuatro", "veinticinco",  "veintiséis", "veintisiete",
    "veintiocho", "veintinueve"};
// Indexes 0 to 2 are blank because es takes everything below 30 from ES_U.
constexpr std::array<std::string_view, 10> ES_T{"",        "",          "",         "treinta", "cuarenta",
                                                "cincuenta", "sesenta", "setenta", "ochenta", "noventa"};
constexpr std::array<std::string_view, 10> ES_H{"",           "ciento",       "doscientos",   "trescientos",
                                                "cuatrocientos", "quinientos", "seiscientos", "setecientos",
                                                "ochocientos", "novecientos"};
constexpr std::array<std::string_view, 11> AR_U{"صفر", "واحد", "اثنان", "ثلاثة", "أربعة", "خمسة",
                                                "ستة", "سبعة", "ثمانية", "تسعة", "عشرة"};
constexpr std::array<std::string_view, 10> AR_T{"", "", "عشرين", "ثلاثين", "أربعين", "خمسين",
                                                "ستين", "سبعين", "ثمانين", "تسعين"};
constexpr std::array<std::string_view, 10> AR_H{"", "مائة", "مائتان", "ثلاثمائة", "أربعمائة", "خمسمائة",
                                                "ستمائة", "سبعمائة", "ثمانمائة", "تسعمائة"};
constexpr std::array<std::string_view, 10> JA_D{"〇", "一", "二", "三", "四", "五", "六", "七", "八", "九"};

constexpr std::uint64_t E3 = 1000, E6 = 1000000, E9 = 1000000000, E12 = 1000000000000ull;

// The value of a digit string, leading zeros dropped; nothing when it is not only ASCII digits or has more
// digits than `max_digits` (so it is past every writer's last unit).
struct Digits {
    std::string plain;  // without leading zeros
    std::optional<std::uint64_t> value;
};
// "007" gives "7" and "000" gives "0". Up to 18 digits fit in 64 bits, so std::stoull cannot
// overflow; a longer string keeps its digits in plain and has no value.
std::optional<Digits> read_digits(std::string_view n) {
    if (n.empty() || n.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    Digits d;
    const auto nz = n.find_first_not_of('0');
    d.plain = nz == std::string_view::npos ? "0" : std::string(n.substr(nz));
    if (d.plain.size() <= 18) d.value = std::stoull(d.plain);
    return d;
}

// Works down by recursion: 1234567 is "un millón", then es(234567), which is es(234) with " mil",
// then es(567). apocope shortens a final uno as before a noun: 31 is "treinta y uno" or "treinta y
// un". Callers keep n below E12, so the count of millions stays under a million.
std::string es(std::uint64_t n, bool apocope) {
    if (n < 30) {
        if (apocope && n == 1) return "un";
        if (apocope && n == 21) return "veintiún";
        return std::string(ES_U[n]);
    }
    if (n < 100) {
        std::string s(ES_T[n / 10]);
        const auto u = n % 10;
        if (u) s += " y " + (apocope && u == 1 ? std::string("un") : std::string(ES_U[u]));
        return s;
    }
    const auto with_rest = [&](std::string head, std::uint64_t r) { return r ? head + " " + es(r, apocope) : head; };
    if (n < E3) return n == 100 ? "cien" : with_rest(std::string(ES_H[n / 100]), n % 100);
    if (n < E6) {
        const auto k = n / E3;
        // The count is shortened whatever the caller asked, because "mil" follows it: 21000 is
        // "veintiún mil". One thousand is "mil" without a count.
        return with_rest(k == 1 ? "mil" : es(k, true) + " mil", n % E3);
    }
    const auto m = n / E6;
    return with_rest(m == 1 ? "un millón" : es(m, true) + " millones", n % E6);
}

std::string join_parts(const std::vector<std::string>& parts) { return kv::text::join(" و", parts); }

// x must be below 10000, so that the thousands digit stays inside JA_D. A 1 before 千, 百 or 十 is
// not written: 1110 is 千百十, while 2345 is 二千三百四十五. 0 gives an empty string.
std::string ja_below(std::uint64_t x) {
    std::string s;
    constexpr std::pair<std::uint64_t, std::string_view> SMALL[] = {{1000, "千"}, {100, "百"}, {10, "十"}};
    for (const auto& [unit, ch] : SMALL) {
        const auto d = x / unit;
        x %= unit;
        if (d) s += std::string(d == 1 ? "" : JA_D[d]) + std::string(ch);
    }
    if (x) s += JA_D[x];
    return s;
}

// A match's digits as ASCII, whatever script they were written in.
std::string ascii_digits(std::string_view s) {
    std::string out;
    for (char32_t c : kv::text::to_code_points(s)) {
        const int v = u_charDigitValue(static_cast<UChar32>(c));
        if (v >= 0)
            out.push_back(static_cast<char>('0' + v));
        else
            kv::text::append_utf8(out, c);
    }
    return out;
}

}  // namespace

std::string es_words(std::string_view n, bool apocope) {
    const auto d = read_digits(n);
    if (!d) return std::string(n);
    if (!d->value || *d->value >= E12) return d->plain;
    return es(*d->value, apocope);
}

// n must be below 1000, and 0 gives an empty string. Units come before tens, and 11 and 12 have
// forms of their own; 125 is the hundred, then five, then twenty, linked by و.
std::string _ar_below_1000(unsigned n) {
    std::vector<std::string> parts;
    if (n / 100) parts.emplace_back(AR_H[n / 100]);
    const unsigned r = n % 100;
    if (r) {
        if (r <= 10)
            parts.emplace_back(AR_U[r]);
        else if (r == 11)
            parts.emplace_back("أحد عشر");
        else if (r == 12)
            parts.emplace_back("اثنا عشر");
        else if (r < 20)
            parts.push_back(std::string(AR_U[r - 10]) + " عشر");
        else if (r % 10 == 0)
            parts.emplace_back(AR_T[r / 10]);
        else
            parts.push_back(std::string(AR_U[r % 10]) + " و" + std::string(AR_T[r / 10]));
    }
    return join_parts(parts);
}

std::string ar_words(std::string_view n) {
    const auto d = read_digits(n);
    if (!d) return std::string(n);
    if (!d->value || *d->value >= E9) return d->plain;
    const std::uint64_t v = *d->value;
    if (v == 0) return "صفر";
    std::vector<std::string> parts;
    // The noun changes with its count: one and two are words without a number, 3 to 10 take few,
    // and 11 and up take many. 3000 is "ثلاثة آلاف" and 11000 is "أحد عشر ألف".
    const auto group = [&](std::uint64_t count, const char* one, const char* two, const char* few, const char* many) {
        if (count == 0) return;
        if (count == 1)
            parts.emplace_back(one);
        else if (count == 2)
            parts.emplace_back(two);
        else
            parts.push_back(_ar_below_1000(static_cast<unsigned>(count)) + (count <= 10 ? few : many));
    };
    group(v / E6, "مليون", "مليونان", " ملايين", " مليون");
    group(v % E6 / E3, "ألف", "ألفان", " آلاف", " ألف");
    if (v % E3) parts.push_back(_ar_below_1000(static_cast<unsigned>(v % E3)));
    return join_parts(parts);
}

std::string ja_numeral(std::string_view n) {
    const auto d = read_digits(n);
    if (!d) return std::string(n);
    // Below E12 the count of 億 stays under 10000, as ja_below needs. 12345 splits into 1 and 2345
    // and gives 一万二千三百四十五.
    if (!d->value || *d->value >= E12) return d->plain;
    std::uint64_t v = *d->value;
    if (v == 0) return "零";
    std::string s;
    constexpr std::pair<std::uint64_t, std::string_view> LARGE[] = {{100000000, "億"}, {10000, "万"}};
    for (const auto& [unit, ch] : LARGE) {
        const auto q = v / unit;
        v %= unit;
        if (q) s += ja_below(q) + std::string(ch);
    }
    if (v) s += ja_below(v);
    return s;
}

// Other languages get the text back untouched, an absent one included; for these three an absent
// text becomes an empty string.
std::optional<std::string> spoken_numbers(const std::optional<std::string>& text, std::string_view lang) {
    if (lang != "es" && lang != "ar" && lang != "ja") return text;
    // The grouped form comes first: in "1.234,5" a plain \d+ would stop at "1" and leave the rest
    // to be read as further numbers.
    static const kv::re::Pattern ES_NUMBER{"\\d{1,3}(?:\\.\\d{3})+(?:,\\d+)?|\\d+(?:,\\d+)?"};
    static const kv::re::Pattern OTHER_NUMBER{"\\d{1,3}(?:,\\d{3})+(?:\\.\\d+)?|\\d+(?:\\.\\d+)?"};
    static const kv::re::Pattern SHORT_FORM{"\\s[^\\W\\d_]"};
    static const kv::re::Pattern PERCENT{"\\s*%"};
    std::string s = detail::eastern_digits(kv::text::nfkc(text.value_or("")));
    s = kv::text::replace(kv::text::replace(s, "\u066C", ","), "\u066B", ".");
    const bool spanish = lang == "es";
    // The callback looks past the end of its match, so it needs the same string that m.end()
    // counts in. "21 libros" gives "veintiún libros", while "21." gives "veintiuno."
    const std::string normalised = s;
    s = (spanish ? ES_NUMBER : OTHER_NUMBER).sub(
        [&](const kv::re::Match& m) {
            std::string number = ascii_digits(m.group());
            // With the grouping marks gone, the mark left is the decimal one: "1.234,5" becomes
            // "1234,5", whole 1234 and fraction 5.
            number = kv::text::replace(number, spanish ? "." : ",", "");
            const auto mark = number.find(spanish ? ',' : '.');
            const std::string whole = number.substr(0, mark);
            const std::string fraction = mark == std::string::npos ? "" : number.substr(mark + 1);
            if (spanish) {
                const bool apocope = SHORT_FORM.match(normalised, static_cast<std::size_t>(m.end())).has_value();
                std::string out = es_words(whole, apocope);
                if (!fraction.empty()) {
                    std::vector<std::string> said;
                    for (char c : fraction) said.emplace_back(ES_U[c - '0']);
                    out += " coma " + kv::text::join(" ", said);
                }
                return out;
            }
            if (lang == "ar") {
                std::string out = ar_words(whole);
                if (!fraction.empty()) {
                    std::vector<std::string> said;
                    for (char c : fraction) said.emplace_back(AR_U[c - '0']);
                    out += " فاصلة " + kv::text::join(" ", said);
                }
                return out;
            }
            std::string out = ja_numeral(whole);
            if (!fraction.empty()) {
                out += "点";
                for (char c : fraction) out += JA_D[c - '0'];
            }
            return out;
        },
        s);
    // Done after the numbers: were " por ciento" there already, its first letter would trigger the
    // short form, and "21%" would come out with "veintiún" in place of "veintiuno".
    return PERCENT.sub(spanish ? " por ciento" : lang == "ar" ? " بالمئة" : "パーセント", s);
}

std::string soften(std::string_view text, std::string_view lang) {
    static const kv::re::Pattern ES_SOFT{",\\s+(y|o|pero|ni|luego|entonces)\\b", kv::re::IGNORECASE};
    static const kv::re::Pattern AR_SOFT{"[,،]\\s+(?=و)"};
    static const kv::re::Pattern ELLIPSIS{"\\.\\.\\.|…"};
    // The doubled mark is listed before the single one so that …… gives one comma and not two.
    static const kv::re::Pattern CJK_ELLIPSIS{"\\.\\.\\.|……|…"};
    static const kv::re::Pattern SPACES{"[ \\t]{2,}"};
    std::string s(text);
    if (lang == "es") {
        // Runs before the ellipses are turned, so that the comma an ellipsis leaves is not
        // dropped: "Sí... pero no" keeps its pause as "Sí, pero no".
        s = ES_SOFT.sub(" \\1", s);
        s = ELLIPSIS.sub(",", s);
    } else if (lang == "ar") {
        s = AR_SOFT.sub(" ", s);
        s = ELLIPSIS.sub("،", s);
    } else if (lang == "zh") {
        s = CJK_ELLIPSIS.sub("，", s);
    } else if (lang == "ja") {
        s = CJK_ELLIPSIS.sub("、", s);
    }
    // Line breaks inside the text stay, since the pattern squeezes just spaces and tabs. A
    // language not named above gets no other change than this.
    return kv::text::strip(SPACES.sub(" ", s));
}

}  // namespace linguist
