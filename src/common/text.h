// Python str semantics on UTF-8 std::string (Unicode data from ICU).
//
// Every function takes and returns UTF-8. Invalid bytes in an input are read as U+FFFD, as Python's
// bytes.decode("utf-8", errors="replace") would give them (one per maximal invalid subpart); functions
// that only cut a text (slice, strip, split, replace) hand such bytes on unchanged. Counting and cutting
// is by code point. Unicode data is ICU's, which may be a version newer than a given Python's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::text {

// --- code points ---
std::u32string to_code_points(std::string_view s);
std::string from_code_points(std::u32string_view cps);
std::string from_code_point(char32_t cp);
// Python's bytes.decode("utf-8", errors="replace"): each maximal invalid subpart becomes U+FFFD.
std::string decode_utf8(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);
// The length of the longest start of `bytes` that is valid UTF-8: where the first bad byte is (the size when
// there is none).
std::size_t valid_utf8_prefix(std::string_view bytes);
// Where the first bad byte of `bytes` is, as a person finds it in an editor: its line and its column, both
// from 1, the column counted in characters ("\n", "\r\n" and a lone "\r" end a line); nullopt when the
// bytes are all UTF-8.
struct TextPlace {
    std::size_t line = 1, column = 1;
};
std::optional<TextPlace> first_bad_utf8(std::string_view bytes);
// A file some editors save as "Unicode": UTF-16, with its byte-order mark or with a zero byte beside every
// plain letter (judged on the start given, at least a quarter of its bytes zero).
bool looks_utf16(std::string_view head);
// Python's bytes.decode("utf-8", errors="ignore"): each maximal invalid subpart left out, valid text (a
// U+FFFD in it too) kept as it is.
std::string drop_invalid_utf8(std::string_view bytes);
// The UTF-8 bytes of `cp` added to `out`, unchecked: a lone surrogate keeps its three-byte form.
void append_utf8(std::string& out, char32_t cp);

// The first control character of a text that is to reach the disk, the settings or a screen, named as
// "U+0000"; "" when there is none. Tab passes; line ends pass only where `line_ends` allows them (never in a
// path or a name). The text is UTF-8: C1 controls (U+0080 to U+009F) count too.
std::string control_character(std::string_view text, bool line_ends);
// The one test behind it, for a code point: C0 (below U+0020), DEL and C1 (U+0080 to U+009F) are control
// characters; tab never is, LF and CR are not where `line_ends` allows them.
bool is_control(char32_t cp, bool line_ends);
// The stricter rule for a name a user gives (a topic, a folder, a key, a path): besides every control
// character, tab and line ends included, the line and paragraph separators (U+2028, U+2029) and the
// invisible format characters that change how a text reads (the bidirectional controls U+202A to U+202E and
// U+2066 to U+2069, U+FEFF, U+200B to U+200F) are refused. The first such character in words a refusal can
// use after "holds": "a control character (U+0009)", "a line separator (U+2028)", "an invisible format
// character (U+202E)"; "" when there is none. Bytes that are not UTF-8 are not this test's business.
std::string name_character(std::string_view text);
bool is_name_refused(char32_t cp);

// len(s): the number of code points.
std::size_t len(std::string_view s);
// s[start:stop] with Python's negative indexes and clamping; nullopt is an omitted bound.
std::string slice(std::string_view s, std::optional<std::int64_t> start,
                  std::optional<std::int64_t> stop = std::nullopt);
// Byte offset of code-point index i (0..len); clamped to the end.
std::size_t byte_offset(std::string_view s, std::size_t cp_index);

// --- case ---
std::string lower(std::string_view s);     // full mapping: "İ" -> "i̇", final sigma
std::string upper(std::string_view s);     // full mapping: "ß" -> "SS"
std::string casefold(std::string_view s);  // full folding: "ß" -> "ss"
std::string title(std::string_view s);     // Python's rule: a cased character after a cased one is lowered
std::string capitalize(std::string_view s);

// --- classes (false for an empty text, as Python) ---
bool isalpha(std::string_view s);  // every character in L*
bool isdigit(std::string_view s);  // numeric type Digit or Decimal
bool isdecimal(std::string_view s);
bool isnumeric(std::string_view s);
bool isalnum(std::string_view s);
bool isspace(
    std::string_view s);  // Python's white space (bidi WS/B/S or Zs): includes U+001C..U+001F, U+0085
bool isupper(std::string_view s);
bool islower(std::string_view s);
bool is_space_char(char32_t cp);
bool is_alpha_char(char32_t cp);

// --- strip, split, join ---
std::string strip(std::string_view s);
std::string lstrip(std::string_view s);
std::string rstrip(std::string_view s);
// With chars: strip the code points contained in chars.
std::string strip(std::string_view s, std::string_view chars);
std::string lstrip(std::string_view s, std::string_view chars);
std::string rstrip(std::string_view s, std::string_view chars);

// s.split() / s.split(None, maxsplit): runs of white space, no empty pieces. maxsplit < 0: no limit.
std::vector<std::string> split(std::string_view s, int maxsplit = -1);
// s.split(sep, maxsplit). An empty sep throws std::invalid_argument (Python: ValueError).
std::vector<std::string> split(std::string_view s, std::string_view sep, int maxsplit = -1);
std::vector<std::string> rsplit(std::string_view s, int maxsplit = -1);
std::vector<std::string> rsplit(std::string_view s, std::string_view sep, int maxsplit = -1);
std::string join(std::string_view sep, const std::vector<std::string>& parts);
// Python's str.splitlines(): lines without their ends, which are LF, CR LF, CR, VT, FF, U+001C-U+001E,
// U+0085, U+2028 and U+2029; a final line end opens no empty line.
std::vector<std::string> splitlines(std::string_view s);
bool startswith(std::string_view s, std::string_view prefix);
bool endswith(std::string_view s, std::string_view suffix);
// s.replace(old, new, count); count < 0: all. An empty old inserts between code points, as Python.
std::string replace(std::string_view s, std::string_view old, std::string_view repl, int count = -1);

// --- normalisation ---
std::string nfc(std::string_view s);
std::string nfd(std::string_view s);
std::string nfkc(std::string_view s);
std::string nfkd(std::string_view s);
// Decompose (NFD, or NFKD when compat) and drop the nonspacing marks (category Mn): "café" -> "cafe".
std::string strip_marks(std::string_view s, bool compat = false);

// --- representation of values ---
// Python's repr() of a str: '...' unless the text holds ' and no ", escapes \\ \n \r \t, \xhh, \uhhhh,
// \Uhhhhhhhh for non-printable characters.
std::string repr(std::string_view s);
// Python's round(x, ndigits) on the binary value, halves to even: round(2.675, 2) == 2.67, round(0.5) == 0.
double round_half_even(double x, int ndigits = 0);
// Python's str()/repr() of a float: shortest round trip, "171.0", "1e-05", "1e+16", "inf", "-inf", "nan".
std::string float_str(double x);
// float_str(x) added to the end of `out`, for writers that build a text in place.
void append_float_str(std::string& out, double x);

// The result of a parse that never throws: a value, or the reason there is none (Python's message text).
template <class T>
struct Parsed {
    std::optional<T> value;
    std::string error;
    explicit operator bool() const { return value.has_value(); }
    const T& operator*() const { return *value; }
};
// Python's int(text) in base 10: surrounding white space, a sign, single underscores between digits,
// any Unicode decimal digits. Error text: "invalid literal for int() with base 10: '...'".
Parsed<std::int64_t> parse_int(std::string_view s);
// Python's float(text): white space, sign, digits with underscores, exponent, "inf"/"infinity"/"nan" in any
// case. Error text: "could not convert string to float: '...'".
Parsed<double> parse_float(std::string_view s);

}  // namespace kv::text
