/*
 * Works on UTF-8 byte strings by code point: it decodes, cuts, classifies, changes case,
 * normalises, quotes, and reads and prints numbers, with results modelled on Python's str methods.
 * Most routines step through their text with next_cp, which turns malformed bytes into U+FFFD and
 * moves its index forward on each call, so the loops end on broken input too. Whole-string case
 * mapping and normalisation take another path: to_ustr repairs the text and converts it for ICU,
 * and from_ustr turns the result back into UTF-8. The number readers first reduce their text to
 * ASCII, then check the grammar themselves before converting. Nothing carries over from one call
 * to the next, so no order of calls is needed.
 */
#include "common/text.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace kv::text {
namespace {

// Doubles as the error result of next_cp. Since a text may also hold a real U+FFFD, code that must
// tell the two apart compares the source bytes with EF BF BD.
constexpr char32_t REPLACEMENT = 0xFFFD;

// Decodes the code point at s[i] and advances i; a maximal invalid subpart gives U+FFFD, as Python's
// errors="replace" does.
char32_t next_cp(std::string_view s, std::size_t& i) {
    // The caller must make sure that i < s.size(); there is no check here, and an empty text must
    // not reach this line.
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int need = 0;
    // Bounds for the first continuation byte only. E0 and F0 raise the lower one to refuse
    // overlong forms, ED lowers the upper one to refuse surrogates, and F4 lowers it to stop at
    // U+10FFFF. So ED A0 80 fails at A0, and the three bytes give three U+FFFD.
    unsigned lo = 0x80, hi = 0xBF;
    char32_t cp = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        // Lands here for a stray continuation byte (80 to BF), for C0 and C1, which could only
        // begin overlong forms, and for F5 to FF. One byte is consumed, so the caller's loop still
        // moves on.
        ++i;
        return REPLACEMENT;
    }
    ++i;
    for (int k = 0; k < need; ++k) {
        if (i >= s.size()) return REPLACEMENT;
        const auto b = static_cast<unsigned char>(s[i]);
        // The offending byte is not consumed, because it may start a character of its own: E2 82
        // 41 gives one U+FFFD and then 'A'.
        if (b < lo || b > hi) return REPLACEMENT;
        // The narrowed bounds hold for the second byte only; later bytes may take the full range
        // 80 to BF.
        lo = 0x80;
        hi = 0xBF;
        // Each continuation byte adds six bits: for C3 A9, cp starts as 3 and becomes (3 << 6) |
        // 0x29 = 0xE9.
        cp = (cp << 6) | (b & 0x3F);
        ++i;
    }
    return cp;
}

}  // namespace

// Encodes whatever it is given without checking the range, so a surrogate would come out as three
// invalid bytes. Callers pass code points from next_cp, which yields none, or replace bad values
// first as from_code_points does. For example, U+20AC becomes E2 82 AC.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

namespace {

// Malformed text goes through decode_utf8 first, so that ICU sees the same U+FFFD for each bad
// sequence as the code-point loops do.
icu::UnicodeString to_ustr(std::string_view s) {
    if (is_valid_utf8(s))
        return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
    const std::string clean = decode_utf8(s);
    return icu::UnicodeString::fromUTF8(icu::StringPiece(clean.data(), static_cast<int32_t>(clean.size())));
}

std::string from_ustr(const icu::UnicodeString& u) {
    std::string out;
    u.toUTF8String(out);
    return out;
}

// Returns a string and not a code point because a mapping can grow: U+0130 lowers to 'i' followed
// by U+0307.
std::string map_cp_lower(char32_t cp) {
    icu::UnicodeString u(static_cast<UChar32>(cp));
    return from_ustr(u.toLower(icu::Locale::getRoot()));
}

// The two options make ICU title-case from the very start of the string instead of looking for
// word breaks or for the first letter. One code point can become two characters, as U+00DF gives
// "Ss".
std::string map_cp_title(char32_t cp) {
    icu::UnicodeString u(static_cast<UChar32>(cp));
    return from_ustr(u.toTitle(nullptr, icu::Locale::getRoot(),
                               U_TITLECASE_WHOLE_STRING | U_TITLECASE_NO_BREAK_ADJUSTMENT));
}

bool is_cased(char32_t cp) {
    return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_CASED);
}
bool is_case_ignorable(char32_t cp) {
    return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_CASE_IGNORABLE);
}

// Lowercase of cps[i] in its context: a capital sigma that ends a word becomes the final form.
std::string lower_at(const std::u32string& cps, std::size_t i) {
    // Capital sigma is the one letter treated by context here; the others map on their own.
    if (cps[i] != 0x03A3) return map_cp_lower(cps[i]);
    // Looks back past case-ignorable characters, such as combining marks and apostrophes, for the
    // nearest one that counts. The loop below does the same forwards.
    std::size_t j = i;
    bool before = false;
    while (j > 0) {
        --j;
        if (is_case_ignorable(cps[j])) continue;
        before = is_cased(cps[j]);
        break;
    }
    bool after = false;
    for (std::size_t k = i + 1; k < cps.size(); ++k) {
        if (is_case_ignorable(cps[k])) continue;
        after = is_cased(cps[k]);
        break;
    }
    // Final form only with a cased letter before and none after: the last letter of "ΟΔΟΣ" becomes
    // U+03C2, while a sigma standing alone becomes U+03C3.
    return from_code_point(before && !after ? 0x03C2 : 0x03C3);
}

// Gives false for an empty text, so isalpha, isdigit and the others built on it do too. Malformed
// bytes reach the predicate as U+FFFD, which is neither letter, number nor space, so they fail
// those tests.
template <class Pred>
bool all_of_cps(std::string_view s, Pred pred) {
    if (s.empty()) return false;
    std::size_t i = 0;
    while (i < s.size())
        if (!pred(next_cp(s, i))) return false;
    return true;
}

// Splits numbers into three kinds that the is... functions below combine: '5' is decimal, '²' is a
// digit but not decimal, and '½' is merely numeric.
int32_t numeric_type(char32_t cp) {
    return u_getIntPropertyValue(static_cast<UChar32>(cp), UCHAR_NUMERIC_TYPE);
}

bool is_upper_cp(char32_t cp) {
    return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_UPPERCASE);
}
bool is_lower_cp(char32_t cp) {
    return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_LOWERCASE);
}
bool is_title_cp(char32_t cp) {
    return u_charType(static_cast<UChar32>(cp)) == U_TITLECASE_LETTER;
}

// Offsets [begin, end) of s without the leading/trailing code points that `strip_it` accepts.
template <class Pred>
std::string strip_impl(std::string_view s, bool left, bool right, Pred strip_it) {
    std::size_t begin = 0, end = s.size();
    if (left) {
        // j runs ahead of i, so that i stays at the start of the first code point that is kept.
        std::size_t i = 0;
        while (i < s.size()) {
            std::size_t j = i;
            if (!strip_it(next_cp(s, j))) break;
            i = j;
        }
        begin = i;
    }
    if (right) {
        // An ASCII byte always starts a code point of its own, so a text ending in ASCII is stripped from
        // the back: through ASCII that is stripped, up to the first ASCII that is not.
        std::size_t back = s.size();
        while (back > begin && static_cast<unsigned char>(s[back - 1]) < 0x80 &&
               strip_it(static_cast<char32_t>(static_cast<unsigned char>(s[back - 1]))))
            --back;
        // The scan from the back decides the matter if nothing is left or if it stopped at an
        // ASCII byte that is kept. If it stopped at a non-ASCII byte, the start of that code point
        // is not known yet, so the walk below settles it.
        if (back == begin || static_cast<unsigned char>(s[back - 1]) < 0x80)
            return std::string(s.substr(begin, back - begin));
        // Otherwise walk forward, remembering where the last run of strippable code points began.
        std::size_t i = begin, run = s.size();
        bool in_run = false;
        while (i < s.size()) {
            std::size_t at = i;
            if (strip_it(next_cp(s, i))) {
                if (!in_run) run = at;
                in_run = true;
            } else {
                in_run = false;
            }
        }
        // Only a run that reaches the end of the text is cut. For "ab" plus U+3000 the run begins
        // at offset 2 and is still open at the end, so end becomes 2; a run followed by a kept
        // character has been closed again.
        end = in_run ? run : s.size();
    }
    return std::string(s.substr(begin, end - begin));
}

// The string serves as a set searched by find, so order and duplicates do not matter, and an empty
// one strips nothing. A malformed byte in it becomes U+FFFD and then matches malformed bytes in
// the text as well.
std::u32string chars_set(std::string_view chars) {
    return to_code_points(chars);
}

// ICU owns the returned instance and shares it, so it must not be deleted. The numbers are a
// private agreement with nfc, nfd, nfkc and nfkd below: 0 to 3 in that order.
const icu::Normalizer2* normalizer(int which) {
    UErrorCode err = U_ZERO_ERROR;
    const icu::Normalizer2* n = nullptr;
    switch (which) {
        case 0:
            n = icu::Normalizer2::getNFCInstance(err);
            break;
        case 1:
            n = icu::Normalizer2::getNFDInstance(err);
            break;
        case 2:
            n = icu::Normalizer2::getNFKCInstance(err);
            break;
        default:
            n = icu::Normalizer2::getNFKDInstance(err);
            break;
    }
    if (U_FAILURE(err) || n == nullptr)
        throw std::runtime_error("Unicode normalisation data is not available");
    return n;
}

std::string normalize(std::string_view s, int which) {
    UErrorCode err = U_ZERO_ERROR;
    icu::UnicodeString out = normalizer(which)->normalize(to_ustr(s), err);
    if (U_FAILURE(err)) throw std::runtime_error("Unicode normalisation failed");
    return from_ustr(out);
}

bool is_printable(char32_t cp) {
    // The plain space has to be let through before the switch, which refuses its whole category.
    // Others of that category, such as U+00A0, count as not printable and are escaped by repr.
    if (cp == U' ') return true;
    switch (u_charType(static_cast<UChar32>(cp))) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_SURROGATE:
        case U_PRIVATE_USE_CHAR:
        case U_UNASSIGNED:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
        case U_SPACE_SEPARATOR:
            return false;
        default:
            return true;
    }
}

// Python's preparation of a number text: non-ASCII white space read as a space and Unicode decimal
// digits as ASCII ones, then ASCII white space trimmed. Returns false for any other non-ASCII character.
bool number_ascii(std::string_view s, std::string& out) {
    out.clear();
    std::size_t i = 0;
    while (i < s.size()) {
        const char32_t c = next_cp(s, i);
        if (c < 0x80) {
            // ASCII is copied without a check, letters and signs included; parse_int and
            // parse_float judge it by their own grammar.
            out += static_cast<char>(c);
        } else if (is_space_char(c)) {
            out += ' ';
        } else if (numeric_type(c) == U_NT_DECIMAL) {
            // Any script's decimal digits are accepted, so "٣٤" becomes "34".
            out += static_cast<char>('0' + u_charDigitValue(static_cast<UChar32>(c)));
        } else {
            return false;
        }
    }
    // Narrower than is_space_char: U+001C to U+001F count as space there but stay in the text
    // here, which makes the number invalid.
    static constexpr std::string_view ASCII_SPACE = " \t\n\v\f\r";
    const std::size_t b = out.find_first_not_of(ASCII_SPACE);
    // A blank text is a success with an empty result; the callers reject it because it has no
    // digits.
    if (b == std::string::npos) {
        out.clear();
        return true;
    }
    out = out.substr(b, out.find_last_not_of(ASCII_SPACE) - b + 1);
    return true;
}

bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}

// Drops underscores that stand between two digits; any other underscore makes the text invalid.
bool drop_underscores(std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '_') {
            // The bounds are tested first so that both neighbours exist. "1_000" passes, while
            // "_1", "1_" and "1__0" fail. On failure s keeps its old content, since it is assigned
            // only at the end.
            if (i == 0 || i + 1 >= s.size() || !is_ascii_digit(s[i - 1]) || !is_ascii_digit(s[i + 1]))
                return false;
            continue;
        }
        out += s[i];
    }
    s = std::move(out);
    return true;
}

std::string lower_ascii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

// --- code points ---

std::u32string to_code_points(std::string_view s) {
    std::u32string out;
    // The byte count is an upper bound, as each code point uses up at least one byte.
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) out += next_cp(s, i);
    return out;
}

std::string from_code_points(std::u32string_view cps) {
    std::string out;
    out.reserve(cps.size());
    // Surrogates and values above U+10FFFF have no UTF-8 form, so they are replaced before
    // append_utf8 sees them, which keeps the output valid.
    for (char32_t c : cps) append_utf8(out, (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) ? REPLACEMENT : c);
    return out;
}

std::string from_code_point(char32_t cp) {
    return from_code_points(std::u32string_view(&cp, 1));
}

// Valid input comes back unchanged. Otherwise the result may be longer than the input, since a
// single bad byte turns into the three bytes of U+FFFD.
std::string decode_utf8(std::string_view bytes) {
    if (is_valid_utf8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 8);
    std::size_t i = 0;
    while (i < bytes.size()) append_utf8(out, next_cp(bytes, i));
    return out;
}

// Returns the offset where the first malformed sequence starts, or the full size if there is none.
// A character cut off at the end counts as malformed: 'a' followed by E2 82 gives 1.
std::size_t valid_utf8_prefix(std::string_view bytes) {
    if (is_valid_utf8(bytes)) return bytes.size();
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t at = i;
        // A U+FFFD that was really written in the text passes, because its source bytes are
        // compared too.
        if (next_cp(bytes, i) == REPLACEMENT && bytes.substr(at, i - at) != "\xEF\xBF\xBD") return at;
    }
    return bytes.size();
}

// Columns count code points, not bytes, and CR LF counts as one line end. In "ab\r\né" followed by
// FF the bad byte is at offset 6, one line down at column 2.
std::optional<TextPlace> first_bad_utf8(std::string_view bytes) {
    const std::size_t bad = valid_utf8_prefix(bytes);
    if (bad == bytes.size()) return std::nullopt;
    TextPlace at;
    std::size_t i = 0;
    while (i < bad) {
        const char c = bytes[i];
        if (c == '\n' || c == '\r') {
            ++i;
            if (c == '\r' && i < bad && bytes[i] == '\n') ++i;
            ++at.line;
            at.column = 1;
            continue;
        }
        next_cp(bytes, i);
        ++at.column;
    }
    return at;
}

// A guess from the first bytes: a byte order mark of either order, or at least four bytes of which
// a quarter or more are zero. Latin text in UTF-16 is about half zeros: "h\0i\0" has 2, and 2 * 4
// >= 4.
bool looks_utf16(std::string_view head) {
    if (head.substr(0, 2) == "\xFF\xFE" || head.substr(0, 2) == "\xFE\xFF") return true;
    return head.size() >= 4 &&
           static_cast<std::size_t>(std::count(head.begin(), head.end(), '\0')) * 4 >= head.size();
}

// Leaves out what decode_utf8 would replace, so 'a', FF, 'b' gives "ab". The kept pieces are whole
// characters copied byte for byte, so the result is valid.
std::string drop_invalid_utf8(std::string_view bytes) {
    if (is_valid_utf8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t at = i;
        const char32_t cp = next_cp(bytes, i);
        const std::string_view one = bytes.substr(at, i - at);
        // U+FFFD itself is valid (EF BF BD); anything else that decoded to it was not.
        if (cp != REPLACEMENT || one == "\xEF\xBF\xBD") out.append(one);
    }
    return out;
}

bool is_valid_utf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        // Most text is ASCII: skip it eight bytes at a time.
        while (i + 8 <= bytes.size()) {
            std::uint64_t word;
            // Copied with memcpy because the position may not be aligned for a 64-bit read.
            std::memcpy(&word, bytes.data() + i, 8);
            // The mask picks the top bit of each of the eight bytes, which is clear in ASCII; byte
            // order makes no difference.
            if (word & 0x8080808080808080ULL) break;
            i += 8;
        }
        if (i >= bytes.size()) break;
        const auto b = static_cast<unsigned char>(bytes[i]);
        // Takes single ASCII bytes that stand before a non-ASCII one in the same word, or in a
        // tail shorter than eight bytes.
        if (b < 0x80) {
            ++i;
            continue;
        }
        const std::size_t at = i;
        if (next_cp(bytes, i) == REPLACEMENT) {
            // U+FFFD itself is valid (EF BF BD); anything else that decoded to it was not.
            if (!(i - at == 3 && bytes.substr(at, 3) == "\xEF\xBF\xBD")) return false;
        }
    }
    return true;
}

// Counts a malformed sequence as one, the same as to_code_points, so indexes agree between the
// two. It walks the whole text on each call.
std::size_t len(std::string_view s) {
    std::size_t n = 0, i = 0;
    while (i < s.size()) {
        next_cp(s, i);
        ++n;
    }
    return n;
}

// An index past the end gives s.size() and no error.
std::size_t byte_offset(std::string_view s, std::size_t cp_index) {
    std::size_t i = 0;
    for (std::size_t k = 0; k < cp_index && i < s.size(); ++k) next_cp(s, i);
    return i;
}

std::string slice(std::string_view s, std::optional<std::int64_t> start, std::optional<std::int64_t> stop) {
    const auto n = static_cast<std::int64_t>(len(s));
    auto norm = [n](std::optional<std::int64_t> v, std::int64_t dflt) {
        if (!v) return dflt;
        std::int64_t x = *v;
        // Negative positions count from the end, and whatever is still out of range is clamped.
        // slice("héllo", -3, nullopt) has n = 5 and so b = 2, e = 5; é takes two bytes, so the cut
        // runs from byte 3 to byte 6 and gives "llo".
        if (x < 0) x += n;
        return std::clamp<std::int64_t>(x, 0, n);
    };
    const std::int64_t b = norm(start, 0), e = norm(stop, n);
    if (e <= b) return {};
    const std::size_t bo = byte_offset(s, static_cast<std::size_t>(b));
    // Measured onwards from bo, so the part before the slice is not walked a second time.
    const std::size_t eo = bo + byte_offset(s.substr(bo), static_cast<std::size_t>(e - b));
    return std::string(s.substr(bo, eo - bo));
}

// --- case ---

std::string lower(std::string_view s) {
    // All-ASCII text lowers byte by byte; the full mapping only differs outside ASCII.
    if (std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return lower_ascii(std::string(s));
    // The root locale keeps the result independent of the machine's language settings; under
    // Turkish rules 'I' would not lower to 'i'.
    return from_ustr(to_ustr(s).toLower(icu::Locale::getRoot()));
}
// The result can have more characters than the input: "ß" becomes "SS".
std::string upper(std::string_view s) {
    return from_ustr(to_ustr(s).toUpper(icu::Locale::getRoot()));
}
// Meant for comparing and not for display: "Straße" and "STRASSE" both fold to "strasse".
std::string casefold(std::string_view s) {
    return from_ustr(to_ustr(s).foldCase(U_FOLD_CASE_DEFAULT));
}

std::string title(std::string_view s) {
    const std::u32string cps = to_code_points(s);
    std::string out;
    bool previous_cased = false;
    for (std::size_t i = 0; i < cps.size(); ++i) {
        // A word starts after any uncased character, an apostrophe included, so "they're" becomes
        // "They'Re". lower_at gets the whole text because a sigma needs its neighbours.
        out += previous_cased ? lower_at(cps, i) : map_cp_title(cps[i]);
        previous_cased = is_cased(cps[i]);
    }
    return out;
}

std::string capitalize(std::string_view s) {
    const std::u32string cps = to_code_points(s);
    std::string out;
    // The first character takes its title form, which can differ from its upper-case form: U+01C6
    // becomes U+01C5 and not U+01C4.
    for (std::size_t i = 0; i < cps.size(); ++i) out += i == 0 ? map_cp_title(cps[0]) : lower_at(cps, i);
    return out;
}

// --- classes ---

bool is_alpha_char(char32_t cp) {
    // Letters alone count, not letter-like numbers: the Roman numeral U+2167 fails here, though
    // isalnum accepts it through its numeric type.
    switch (u_charType(static_cast<UChar32>(cp))) {
        case U_UPPERCASE_LETTER:
        case U_LOWERCASE_LETTER:
        case U_TITLECASE_LETTER:
        case U_MODIFIER_LETTER:
        case U_OTHER_LETTER:
            return true;
        default:
            return false;
    }
}

bool is_space_char(char32_t cp) {
    if (cp < 0x80) return cp == ' ' || (cp >= 0x09 && cp <= 0x0D) || (cp >= 0x1C && cp <= 0x1F);
    const auto c = static_cast<UChar32>(cp);
    if (u_charType(c) == U_SPACE_SEPARATOR) return true;
    // The direction classes add what the category test misses, such as U+0085, U+2028 and U+2029.
    // U+200B is in neither group and is not a space.
    switch (u_charDirection(c)) {
        case U_WHITE_SPACE_NEUTRAL:
        case U_BLOCK_SEPARATOR:
        case U_SEGMENT_SEPARATOR:
            return true;
        default:
            return false;
    }
}

bool isalpha(std::string_view s) {
    return all_of_cps(s, is_alpha_char);
}
bool isdecimal(std::string_view s) {
    return all_of_cps(s, [](char32_t c) { return numeric_type(c) == U_NT_DECIMAL; });
}
bool isdigit(std::string_view s) {
    return all_of_cps(s, [](char32_t c) {
        const int32_t t = numeric_type(c);
        return t == U_NT_DECIMAL || t == U_NT_DIGIT;
    });
}
bool isnumeric(std::string_view s) {
    return all_of_cps(s, [](char32_t c) { return numeric_type(c) != U_NT_NONE; });
}
bool isalnum(std::string_view s) {
    return all_of_cps(s, [](char32_t c) { return is_alpha_char(c) || numeric_type(c) != U_NT_NONE; });
}
bool isspace(std::string_view s) {
    return all_of_cps(s, is_space_char);
}

namespace {

// Python's isupper / islower: some character of the one case, and none of the other case or title case.
bool cased_as(std::string_view s, bool (*is_case)(char32_t), bool (*is_other)(char32_t)) {
    bool cased = false;
    std::size_t i = 0;
    while (i < s.size()) {
        const char32_t c = next_cp(s, i);
        // One title-case character such as U+01C5 makes both isupper and islower false.
        if (is_other(c) || is_title_cp(c)) return false;
        if (is_case(c)) cased = true;
    }
    // Uncased characters neither help nor harm: "ABC 12" is upper, while "12" and an empty text
    // are neither upper nor lower.
    return cased;
}

}  // namespace

bool isupper(std::string_view s) {
    return cased_as(s, is_upper_cp, is_lower_cp);
}

bool islower(std::string_view s) {
    return cased_as(s, is_lower_cp, is_upper_cp);
}

// --- strip, split, join ---

std::string strip(std::string_view s) {
    return strip_impl(s, true, true, is_space_char);
}
std::string lstrip(std::string_view s) {
    return strip_impl(s, true, false, is_space_char);
}
std::string rstrip(std::string_view s) {
    return strip_impl(s, false, true, is_space_char);
}

std::string strip(std::string_view s, std::string_view chars) {
    const auto set = chars_set(chars);
    return strip_impl(s, true, true, [&](char32_t c) { return set.find(c) != std::u32string::npos; });
}
std::string lstrip(std::string_view s, std::string_view chars) {
    const auto set = chars_set(chars);
    return strip_impl(s, true, false, [&](char32_t c) { return set.find(c) != std::u32string::npos; });
}
std::string rstrip(std::string_view s, std::string_view chars) {
    const auto set = chars_set(chars);
    return strip_impl(s, false, true, [&](char32_t c) { return set.find(c) != std::u32string::npos; });
}

namespace {

// The code-point boundaries of `s` (its size last) in `at`, and whether each code point is white space in
// `ws`.
void space_marks(std::string_view s, std::vector<std::size_t>& at, std::vector<bool>& ws) {
    // Both vectors must come in empty, as entries are only appended. Afterwards at has one entry
    // more than ws, so at[k] is valid even for k == ws.size().
    std::size_t i = 0;
    while (i < s.size()) {
        at.push_back(i);
        ws.push_back(is_space_char(next_cp(s, i)));
    }
    at.push_back(s.size());
}

}  // namespace

std::vector<std::string> split(std::string_view s, int maxsplit) {
    std::vector<std::size_t> at;
    std::vector<bool> ws;
    space_marks(s, at, ws);
    std::vector<std::string> out;
    const std::size_t n = ws.size();
    std::size_t k = 0;
    while (k < n) {
        while (k < n && ws[k]) ++k;
        // Trailing white space ends the split without an empty last piece; a blank text gives no
        // pieces at all.
        if (k == n) break;
        // Tested after the white space was skipped, so the rest starts at a word but keeps its own
        // inner and trailing space: split("a  b c ", 1) gives "a" and "b c ".
        if (maxsplit >= 0 && static_cast<int>(out.size()) == maxsplit) {
            out.emplace_back(s.substr(at[k]));
            return out;
        }
        const std::size_t b = k;
        while (k < n && !ws[k]) ++k;
        out.emplace_back(s.substr(at[b], at[k] - at[b]));
    }
    return out;
}

std::vector<std::string> rsplit(std::string_view s, int maxsplit) {
    std::vector<std::size_t> at;
    std::vector<bool> ws;
    space_marks(s, at, ws);
    std::vector<std::string> out;
    std::size_t k = ws.size();
    while (k > 0) {
        while (k > 0 && ws[k - 1]) --k;
        if (k == 0) break;
        // The mirror image of split: the remainder loses the white space at its end but keeps that
        // at its start, so rsplit(" a b  c", 1) gives " a b" and "c".
        if (maxsplit >= 0 && static_cast<int>(out.size()) == maxsplit) {
            out.emplace_back(s.substr(0, at[k]));
            break;
        }
        const std::size_t e = k;
        while (k > 0 && !ws[k - 1]) --k;
        out.emplace_back(s.substr(at[k], at[e] - at[k]));
    }
    // The pieces were collected from right to left.
    std::reverse(out.begin(), out.end());
    return out;
}

std::vector<std::string> split(std::string_view s, std::string_view sep, int maxsplit) {
    // An empty separator would be found at b again and again without moving forward.
    if (sep.empty()) throw std::invalid_argument("empty separator");
    std::vector<std::string> out;
    std::size_t b = 0;
    while (maxsplit < 0 || static_cast<int>(out.size()) < maxsplit) {
        const std::size_t f = s.find(sep, b);
        if (f == std::string_view::npos) break;
        out.emplace_back(s.substr(b, f - b));
        b = f + sep.size();
    }
    // There is at least one piece, unlike in the white-space split: an empty text gives one empty
    // string, and "a,,b" split at "," gives "a", "" and "b".
    out.emplace_back(s.substr(b));
    return out;
}

std::vector<std::string> rsplit(std::string_view s, std::string_view sep, int maxsplit) {
    if (sep.empty()) throw std::invalid_argument("empty separator");
    std::vector<std::string> out;
    std::size_t e = s.size();
    while (maxsplit < 0 || static_cast<int>(out.size()) < maxsplit) {
        // Without this test the unsigned subtraction on the next line would wrap around for a
        // remainder shorter than the separator.
        if (e < sep.size()) break;
        // The search starts so that a match ends at e at the latest and cannot overlap the one
        // taken before. "aaa" split at "aa" from the right gives "a" and "", whereas split gives
        // "" and "a".
        const std::size_t f = s.rfind(sep, e - sep.size());
        if (f == std::string_view::npos) break;
        out.emplace_back(s.substr(f + sep.size(), e - f - sep.size()));
        e = f;
    }
    out.emplace_back(s.substr(0, e));
    std::reverse(out.begin(), out.end());
    return out;
}

std::string join(std::string_view sep, const std::vector<std::string>& parts) {
    std::string out;
    std::size_t size = 0;
    // Counts one separator too many, which is harmless because the sum only sizes the buffer.
    for (const auto& part : parts) size += part.size() + sep.size();
    out.reserve(size);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += sep;
        out += parts[i];
    }
    return out;
}

std::vector<std::string> splitlines(std::string_view s) {
    std::vector<std::string> out;
    std::size_t start = 0, i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        // Length in bytes of the line end at i, or 0 if there is none. The multi-byte ones are C2
        // 85 (U+0085) and E2 80 A8 or A9 (U+2028, U+2029). U+001F is a space to is_space_char but
        // does not end a line.
        std::size_t end_len = 0;
        if (c == '\r')
            end_len = i + 1 < s.size() && s[i + 1] == '\n' ? 2 : 1;
        else if (c == '\n' || c == '\v' || c == '\f' || (c >= 0x1C && c <= 0x1E))
            end_len = 1;
        else if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x85)
            end_len = 2;
        else if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
                 (static_cast<unsigned char>(s[i + 2]) == 0xA8 ||
                  static_cast<unsigned char>(s[i + 2]) == 0xA9))
            end_len = 3;
        if (end_len == 0) {
            ++i;
            continue;
        }
        out.emplace_back(s.substr(start, i - start));
        i += end_len;
        start = i;
    }
    // A line end at the very end opens no further line: "a\n" gives one line, and "a\n\n" gives
    // "a" and "".
    if (start < s.size()) out.emplace_back(s.substr(start));
    return out;
}

bool startswith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}
bool endswith(std::string_view s, std::string_view suffix) {
    // The size test has to come first, because the subtraction would wrap for a suffix longer than
    // the text and substr would then throw.
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::string replace(std::string_view s, std::string_view old, std::string_view repl, int count) {
    std::string out;
    int done = 0;
    // An empty pattern matches before each code point and once at the end: replacing "" by "-" in
    // "ab" gives "-a-b-", or "-a-b" with a count of 2.
    if (old.empty()) {
        std::size_t i = 0;
        while (true) {
            if (count < 0 || done < count) {
                out += repl;
                ++done;
            }
            if (i >= s.size()) break;
            const std::size_t b = i;
            next_cp(s, i);
            out += s.substr(b, i - b);
        }
        return out;
    }
    std::size_t b = 0;
    while (count < 0 || done < count) {
        const std::size_t f = s.find(old, b);
        if (f == std::string_view::npos) break;
        out += s.substr(b, f - b);
        out += repl;
        // The search goes on after the match in the source, so inserted text is never searched:
        // "aaa" with "aa" replaced by "b" gives "ba".
        b = f + old.size();
        ++done;
    }
    out += s.substr(b);
    return out;
}

// --- normalisation ---

std::string nfc(std::string_view s) {
    return normalize(s, 0);
}
std::string nfd(std::string_view s) {
    return normalize(s, 1);
}
std::string nfkc(std::string_view s) {
    return normalize(s, 2);
}
std::string nfkd(std::string_view s) {
    return normalize(s, 3);
}

// Decomposing first turns é into 'e' plus a combining mark, which can then be dropped. With
// compat, a ligature such as U+FB01 also becomes "fi". The result stays decomposed, and marks of
// other categories than non-spacing remain.
std::string strip_marks(std::string_view s, bool compat) {
    const std::string d = compat ? nfkd(s) : nfd(s);
    std::string out;
    std::size_t i = 0;
    while (i < d.size()) {
        const std::size_t b = i;
        if (u_charType(static_cast<UChar32>(next_cp(d, i))) != U_NON_SPACING_MARK) out.append(d, b, i - b);
    }
    return out;
}

// --- representation of values ---

std::string repr(std::string_view s) {
    const std::u32string cps = to_code_points(s);
    const bool has_single = cps.find(U'\'') != std::u32string::npos;
    const bool has_double = cps.find(U'"') != std::u32string::npos;
    // Double quotes are used only when they avoid escaping: "it's" is put in double quotes, but a
    // text holding both kinds gets single quotes with the inner single ones escaped.
    const char32_t quote = has_single && !has_double ? U'"' : U'\'';
    std::string out;
    out += static_cast<char>(quote);
    // The longest escape is \U with eight digits, ten characters and the final zero, so it fits.
    char buf[16];
    for (char32_t c : cps) {
        if (c == quote || c == U'\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == U'\t') {
            out += "\\t";
        } else if (c == U'\n') {
            out += "\\n";
        } else if (c == U'\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(c));
            out += buf;
        } else if (c < 0x7F || is_printable(c)) {
            append_utf8(out, c);
        } else if (c <= 0xFF) {
            std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(c));
            out += buf;
        } else if (c <= 0xFFFF) {
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
            out += buf;
        } else {
            std::snprintf(buf, sizeof buf, "\\U%08x", static_cast<unsigned>(c));
            out += buf;
        }
    }
    out += static_cast<char>(quote);
    return out;
}

double round_half_even(double x, int ndigits) {
    // NaN, infinities and both zeros come back as they are, so the digit handling below can count
    // on a finite non-zero value.
    if (!std::isfinite(x) || x == 0.0) return x;
    // Beyond this many digits every double is already exact.
    if (ndigits > 330) return x;
    if (ndigits >= 0) {
        // glibc prints the exact binary value rounded half to even, as Python's round does.
        const int n = std::snprintf(nullptr, 0, "%.*f", ndigits, x);
        // The first snprintf call only measures; the extra byte is for the terminating zero.
        std::string fixed(static_cast<std::size_t>(n) + 1, '\0');
        std::snprintf(fixed.data(), fixed.size(), "%.*f", ndigits, x);
        // Text is rounded from the exact binary value, so 2.675 to two digits gives 2.67, as the
        // stored double lies just below the tie. copysign keeps the minus on a result of zero.
        return std::copysign(std::strtod(fixed.c_str(), nullptr), x);
    }
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.17e", x);
    const int exponent = std::atoi(std::strchr(buf, 'e') + 1);
    // For x = 1250 and ndigits = -2 the exponent is 3, so keep = 2; "%.1e" prints the tie as
    // 1.2e+03 and the result is 1200.
    const int keep = exponent + 1 + ndigits;  // significant digits that stay
    if (keep > 0) {
        std::snprintf(buf, sizeof buf, "%.*e", keep - 1, x);
        return std::strtod(buf, nullptr);
    }
    // Here |x| is below a tenth of the rounding unit, so it can only go to zero: 40 with ndigits =
    // -3 gives keep = -1.
    if (keep < 0) return std::copysign(0.0, x);
    // |x| lies in [10^e, 10^(e+1)) with e + 1 == -ndigits: it rounds to 0 or to 10^-ndigits, by comparing
    // its exact digits with 5000...
    thread_local char digits[1024];
    // 770 decimals are enough to write any double out in full, so a tie can be told from a value
    // just above it.
    std::snprintf(digits, sizeof digits, "%.770e", std::fabs(x));
    // A leading digit above 5 rounds up, and a 5 does so only if some later digit is not zero.
    // With ndigits = -2, 51 gives 100, while 50 is an exact tie and goes to 0, the even multiple.
    bool up = digits[0] > '5';
    if (digits[0] == '5')
        for (const char* p = digits + 2; *p && *p != 'e'; ++p)
            if (*p != '0') {
                up = true;
                break;
            }
    const double unit = std::strtod(("1e" + std::to_string(-ndigits)).c_str(), nullptr);
    return std::copysign(up ? unit : 0.0, x);
}

void append_float_str(std::string& out, double x) {
    if (std::isnan(x)) {
        out += "nan";
        return;
    }
    if (std::isinf(x)) {
        out += x > 0 ? "inf" : "-inf";
        return;
    }
    char buf[40];
    // Without a precision, to_chars writes the fewest digits that read back as the same double;
    // the scientific form makes digits and exponent easy to separate.
    auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
    // buf is "[-]d[.ddd]e[+-]xx": the sign, the digits and the decimal exponent.
    const char* p = buf;
    const char* end = res.ptr;
    const char* e = static_cast<const char*>(std::memchr(p, 'e', static_cast<std::size_t>(end - p)));
    int exp = 0;
    // from_chars accepts a minus but no plus, so a plus is stepped over.
    std::from_chars(e + 1 + (e[1] == '+'), end, exp);
    if (exp < -4 || exp >= 16) {
        out.append(buf, static_cast<std::size_t>(end - buf));  // already Python's shape: 1e+16, 1.5e-07
        return;
    }
    char digits[24];
    int nd = 0;
    if (*p == '-') {
        out.push_back('-');
        ++p;
    }
    // Gathers the digits without the point, so that it can be set anew below; nd is their number.
    for (; p < e; ++p)
        if (*p != '.') digits[nd++] = *p;
    char fixed[48];
    int t = 0;
    if (exp < 0) {
        fixed[t++] = '0';
        fixed[t++] = '.';
        // Writes the zeros between the point and the first digit: 1.2e-04 has exp = -4, so three
        // zeros go in and the result is 0.00012.
        for (int k = -1; k > exp; --k) fixed[t++] = '0';
        for (int k = 0; k < nd; ++k) fixed[t++] = digits[k];
    } else {
        const int before = exp + 1;
        // Missing integer digits are filled with zeros: 1.5e+03 has digits "15" and before = 4,
        // giving "1500" and then ".0". For 1.25e+01, before is 2 and the result is 12.5.
        for (int k = 0; k < before; ++k) fixed[t++] = k < nd ? digits[k] : '0';
        fixed[t++] = '.';
        if (nd > before) {
            for (int k = before; k < nd; ++k) fixed[t++] = digits[k];
        } else {
            fixed[t++] = '0';
        }
    }
    out.append(fixed, static_cast<std::size_t>(t));
}

std::string float_str(double x) {
    std::string out;
    append_float_str(out, x);
    return out;
}

// On failure the error is set and the value is left untouched. Malformed text is told apart from a
// well-formed integer that does not fit 64 bits by the message.
Parsed<std::int64_t> parse_int(std::string_view s) {
    Parsed<std::int64_t> r;
    // The message is made only for a text that does not read: most texts do.
    const auto bad = [&] { return "invalid literal for int() with base 10: " + repr(s); };
    std::string t;
    if (!number_ascii(s, t)) {
        r.error = bad();
        return r;
    }
    bool negative = false;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        negative = t[0] == '-';
        // Just one sign is removed, so "+-5" or a space after the sign fails the digit test below.
        t.erase(0, 1);
    }
    if (t.empty() || !is_ascii_digit(t[0]) || !drop_underscores(t) ||
        !std::all_of(t.begin(), t.end(), is_ascii_digit)) {
        r.error = bad();
        return r;
    }
    // The minus goes back in before the conversion, because the lowest value,
    // -9223372036854775808, has no positive counterpart that could be read first and negated.
    if (negative) t.insert(0, "-");
    std::int64_t v = 0;
    const auto res = std::from_chars(t.data(), t.data() + t.size(), v);
    if (res.ec != std::errc() || res.ptr != t.data() + t.size()) {
        r.error = "integer out of range: " + repr(s);
        return r;
    }
    r.value = v;
    return r;
}

Parsed<double> parse_float(std::string_view s) {
    Parsed<double> r;
    const auto bad = [&] { return "could not convert string to float: " + repr(s); };
    std::string t;
    if (!number_ascii(s, t)) {
        r.error = bad();
        return r;
    }
    bool negative = false;
    std::string body = t;
    if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
        negative = body[0] == '-';
        body.erase(0, 1);
    }
    // The words are tested before the underscores and digits, in any mixture of cases. "-inf"
    // keeps its sign, while a sign before "nan" is dropped.
    const std::string low = lower_ascii(body);
    if (low == "inf" || low == "infinity") {
        r.value =
            negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        return r;
    }
    if (low == "nan") {
        r.value = std::numeric_limits<double>::quiet_NaN();
        return r;
    }
    if (!drop_underscores(body)) {
        r.error = bad();
        return r;
    }
    // [digits][.digits] with at least one digit, then an optional exponent with digits.
    std::size_t i = 0, mant = 0;
    while (i < body.size() && is_ascii_digit(body[i])) ++i, ++mant;
    if (i < body.size() && body[i] == '.') {
        ++i;
        while (i < body.size() && is_ascii_digit(body[i])) ++i, ++mant;
    }
    bool ok = mant > 0;
    if (ok && i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        ++i;
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
        std::size_t ed = 0;
        while (i < body.size() && is_ascii_digit(body[i])) ++i, ++ed;
        // An exponent mark needs at least one digit after it: "1e" and "1e+" are refused.
        ok = ed > 0;
    }
    // Everything must have been used up, so "1.5x" and "1 2" fail here.
    if (!ok || i != body.size()) {
        r.error = bad();
        return r;
    }
    std::string num = (negative ? "-" : "") + body;
    double v = 0;
    const auto res = std::from_chars(num.data(), num.data() + num.size(), v);
    // from_chars leaves v alone when the value is out of range and does not say which way, so
    // strtod is asked for the number: "1e400" gives infinity.
    if (res.ec == std::errc::result_out_of_range) {
        v = std::strtod(num.c_str(), nullptr);  // overflow gives inf, underflow 0 or a subnormal, as Python
    } else if (res.ec != std::errc() || res.ptr != num.data() + num.size()) {
        r.error = bad();
        return r;
    }
    r.value = v;
    return r;
}

// Names the first control character found, such as "U+001B", or gives an empty string if there is
// none.
std::string control_character(std::string_view text, bool line_ends) {
    auto name = [](unsigned code) {
        static const char* const HEX = "0123456789ABCDEF";
        // Two hex digits are enough because no code named here is above 0x9F.
        std::string out = "U+00";
        out += HEX[(code >> 4) & 0xF];
        out += HEX[code & 0xF];
        return out;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Without the ASCII test, a continuation byte from 80 to 9F inside an ordinary character
        // would be taken for a control character.
        if (c < 0x80 && is_control(c, line_ends)) return name(c);
        // U+0080 to U+009F are C2 80 to C2 9F in UTF-8.
        if (c == 0xC2 && i + 1 < text.size()) {
            const auto d = static_cast<unsigned char>(text[i + 1]);
            // After the lead byte C2 the second byte equals the code point: C2 85 is U+0085. C2 A9
            // is U+00A9, which is_control does not match.
            if (is_control(d, line_ends)) return name(d);
        }
    }
    return "";
}

// line_ends set to true permits LF and CR. A tab is never reported here, which is why
// is_name_refused tests for it separately.
bool is_control(char32_t cp, bool line_ends) {
    if (cp == U'\t') return false;
    if (cp == U'\n' || cp == U'\r') return !line_ends;
    return cp < 0x20 || (cp >= 0x7F && cp < 0xA0);
}

namespace {

// Zero-width characters, direction marks, embeddings, overrides and isolates, and the byte order
// mark. It is not the whole format category: the soft hyphen U+00AD, for one, is not matched.
bool is_invisible_format(char32_t cp) {
    return (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2066 && cp <= 0x2069) || cp == 0xFEFF;
}

}  // namespace

bool is_name_refused(char32_t cp) {
    // Passing false makes LF and CR count as control characters, so they are refused as well.
    return cp == U'\t' || is_control(cp, false) || cp == 0x2028 || cp == 0x2029 || is_invisible_format(cp);
}

// Describes the first refused character, or gives an empty string if all are accepted. Malformed
// bytes are read as U+FFFD, which is not refused.
std::string name_character(std::string_view text) {
    for (const char32_t cp : to_code_points(text)) {
        if (!is_name_refused(cp)) continue;
        char code_text[16];
        std::snprintf(code_text, sizeof code_text, "U+%04X", static_cast<unsigned>(cp));
        const std::string code = code_text;
        if (cp == 0x2028) return "a line separator (" + code + ")";
        if (cp == 0x2029) return "a paragraph separator (" + code + ")";
        if (is_invisible_format(cp)) return "an invisible format character (" + code + ")";
        // The remaining case after the separators and invisible characters, so a tab is described
        // as a control character too: "a control character (U+0009)".
        return "a control character (" + code + ")";
    }
    return "";
}

}  // namespace kv::text
