/*
 * Brings script and transcript to one way of writing before they are compared. prep folds the
 * characters, with an extra step for Arabic and Spanish, while _digit_groups and _percent settle
 * how numbers and per cent are written. The word patterns in _percent match folded, lower-case
 * text, the form prep returns.
 */
#include "common/re.h"
#include "common/text.h"
#include "toolkit/linguist/internal.h"
#include "toolkit/linguist/linguist.h"

namespace linguist {
namespace detail {

std::string eastern_digits(std::string_view t) {
    std::string out;
    out.reserve(t.size());
    for (char32_t cp : kv::text::to_code_points(t)) {
        if (cp >= 0x0660 && cp <= 0x0669)
            out.push_back(static_cast<char>('0' + (cp - 0x0660)));
        else if (cp >= 0x06F0 && cp <= 0x06F9)
            out.push_back(static_cast<char>('0' + (cp - 0x06F0)));
        else
            kv::text::append_utf8(out, cp);
    }
    return out;
}

}  // namespace detail

namespace {

// The letter rule, row by row, after the marks are gone.
constexpr std::pair<char32_t, char32_t> AR_LETTERS[] = {
    {0x0623, 0x0627}, {0x0625, 0x0627}, {0x0622, 0x0627}, {0x0671, 0x0627},
    {0x0649, 0x064A}, {0x0629, 0x0647}, {0x0624, 0x0648}, {0x0626, 0x064A},
};

// U+0640 is no vowel mark but the stroke that stretches a word; it is dropped with them because it
// does not change the word.
bool is_ar_mark(char32_t cp) {
    return (cp >= 0x0610 && cp <= 0x061A) || (cp >= 0x064B && cp <= 0x065F) || cp == 0x0670 ||
           (cp >= 0x06D6 && cp <= 0x06ED) || cp == 0x0640;
}

}  // namespace

std::string _arabic_letters(std::string_view t) {
    std::string out;
    out.reserve(t.size());
    for (char32_t cp : kv::text::to_code_points(t)) {
        if (is_ar_mark(cp)) continue;
        // No replacement is itself a letter to be replaced, so the order of the rows does not
        // matter.
        for (const auto& [from, to] : AR_LETTERS)
            if (cp == from) cp = to;
        kv::text::append_utf8(out, cp);
    }
    return out;
}

std::string _strip_accents(std::string_view t) { return kv::text::strip_marks(t); }

std::string prep(std::string_view text, std::string_view lang) {
    // NFKC goes first because it turns presentation forms of Arabic letters into the plain letters
    // the later rules know.
    std::string s = kv::text::casefold(detail::eastern_digits(kv::text::nfkc(text)));
    if (lang == "ar") return _arabic_letters(s);
    if (lang == "es") return _strip_accents(s);
    return s;
}

std::string _digit_groups(std::string_view t, std::string_view lang) {
    static const kv::re::Pattern ES_POINT{"(?<=\\d)\\.(?=\\d{3}(?!\\d))"};
    static const kv::re::Pattern ES_COMMA{"(?<=\\d),(?=\\d)"};
    static const kv::re::Pattern COMMA{"(?<=\\d),(?=\\d{3}(?!\\d))"};
    static const kv::re::Pattern SPACE{"(?<=\\d)[ \\x{a0}\\x{202f}\\x{2009}](?=\\d{3}(?!\\d))"};
    std::string s = kv::text::replace(kv::text::replace(t, "\u066C", ","), "\u066B", ".");
    if (lang == "es") {
        // Points must go before commas become points: "1.234,5" ends as "1234.5", while in the
        // other order "3,125" would become "3.125" and then "3125".
        s = ES_POINT.sub("", s);
        s = ES_COMMA.sub(".", s);
    } else {
        // Only a comma before exactly three digits is a group mark, so "1,234,567" becomes
        // "1234567" and "1,23" stays.
        s = COMMA.sub("", s);
    }
    return SPACE.sub("", s);
}

std::string _percent(std::string_view t, std::string_view lang) {
    static const kv::re::Pattern SIGNS{"[%\\x{ff05}\\x{066a}]"};
    static const kv::re::Pattern ES{"\\bpor ciento\\b"};
    static const kv::re::Pattern AR{_arabic_letters("(?:بال|في ال)(?:مائه|مئه)")};
    // Chinese says per cent before the number, so the number is moved ahead of the sign: 百分之50
    // becomes "50 % ".
    static const kv::re::Pattern ZH{"百分之(\\d+(?:\\.\\d+)?)"};
    std::string s = SIGNS.sub(" % ", t);
    if (lang == "es") return ES.sub(" % ", s);
    if (lang == "ar") return AR.sub(" % ", s);
    if (lang == "zh") return ZH.sub("\\1 % ", s);
    if (lang == "ja") return kv::text::replace(s, "パーセント", " % ");
    return s;
}

}  // namespace linguist
