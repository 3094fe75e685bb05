// Tables of Python str behaviours; the expectations were computed once with Python 3.11.
#include "common/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

namespace {

using kv::text::Parsed;
constexpr double INF = std::numeric_limits<double>::infinity();
// The trailing underscore avoids the NAN macro of <cmath>. As NaN equals nothing, itself included,
// the tests check for it with isnan.
constexpr double NAN_ = std::numeric_limits<double>::quiet_NaN();

// One input with its five expected results, in the order of the calls in CaseMappings.
struct CaseRow {
    const char* s;
    const char* lower;
    const char* upper;
    const char* casefold;
    const char* title;
    const char* capitalize;
};

// The results may differ in length from the input: ß becomes "SS" in upper case, "ss" when folded
// and "Ss" as a title. Lower case picks ς at the end of a word, while casefold gives σ everywhere,
// so that both forms compare equal. The digraph ǆ has a title form ǅ that differs from its upper
// case Ǆ. A letter after anything uncased starts a new title word, hence "They'Re" and "1St";
// capitalize looks at the first character alone and leaves "1st" as it is.
const CaseRow CASE_ROWS[] = {
    {"İstanbul", "i̇stanbul", "İSTANBUL", "i̇stanbul", "İstanbul", "İstanbul"},
    {"ß", "ß", "SS", "ss", "Ss", "Ss"},
    {"ΑΣ ΟΔΟΣ", "ας οδος", "ΑΣ ΟΔΟΣ", "ασ οδοσ", "Ας Οδος", "Ας οδος"},
    {"ǆemal", "ǆemal", "ǄEMAL", "ǆemal", "ǅemal", "ǅemal"},
    {"ﬁne", "ﬁne", "FINE", "fine", "Fine", "Fine"},
    {"they're bill's friends", "they're bill's friends", "THEY'RE BILL'S FRIENDS", "they're bill's friends",
     "They'Re Bill'S Friends", "They're bill's friends"},
    {"hello WORLD", "hello world", "HELLO WORLD", "hello world", "Hello World", "Hello world"},
    {"ῼ", "ῳ", "ΩΙ", "ωι", "ῼ", "ῼ"},
    {"ŉ", "ŉ", "ʼN", "ʼn", "ʼN", "ʼN"},
    {"Straße", "straße", "STRASSE", "strasse", "Straße", "Straße"},
    {"ДОБРЫЙ день", "добрый день", "ДОБРЫЙ ДЕНЬ", "добрый день", "Добрый День", "Добрый день"},
    {"1st 2nd", "1st 2nd", "1ST 2ND", "1st 2nd", "1St 2Nd", "1st 2nd"},
    {"", "", "", "", "", ""},
    {"x", "x", "X", "x", "X", "X"},
};

TEST(Text, CaseMappings) {
    for (const auto& r : CASE_ROWS) {
        SCOPED_TRACE(r.s);
        EXPECT_EQ(kv::text::lower(r.s), r.lower);
        EXPECT_EQ(kv::text::upper(r.s), r.upper);
        EXPECT_EQ(kv::text::casefold(r.s), r.casefold);
        EXPECT_EQ(kv::text::title(r.s), r.title);
        EXPECT_EQ(kv::text::capitalize(r.s), r.capitalize);
    }
}

// Columns follow the order of the checks in CharacterClasses.
struct ClassRow {
    const char* s;
    bool alpha, digit, alnum, space, upper, lower;
};

// An empty text is false for every class. upper and lower need at least one cased letter and none
// of the wrong case, while other characters do not matter: "ab1" and "a b" are lower, "12" is
// neither, and the title letter ǅ is neither. The numeric classes are wider than 0 to 9: "²"
// counts as a digit, "½" is alphanumeric without being a digit, and "Ⅻ" is upper case without
// being a letter. U+200B is not white space, although it shows as nothing.
const ClassRow CLASS_ROWS[] = {
    {"abc", true, false, true, false, false, true},
    {"café", true, false, true, false, false, true},
    {"Привет", true, false, true, false, false, false},
    {"東京", true, false, true, false, false, false},
    {"ab1", false, false, true, false, false, true},
    {"", false, false, false, false, false, false},
    {"٣٤", false, true, true, false, false, false},
    {"12", false, true, true, false, false, false},
    {"²", false, true, true, false, false, false},
    {"½", false, false, true, false, false, false},
    {"Ⅻ", false, false, true, false, true, false},
    {" \t\n\034\037\u0085\u00a0\u2028\u3000", false, false, false, true, false, false},
    {"\u200b", false, false, false, false, false, false},
    {"a b", false, false, false, false, false, true},
    {"ABC", true, false, true, false, true, false},
    {"ABC1", false, false, true, false, true, false},
    {"Abc", true, false, true, false, false, false},
    {"ǅ", true, false, true, false, false, false},
    {"abc1", false, false, true, false, false, true},
    {"ß", true, false, true, false, false, true},
    {"ﬁ", true, false, true, false, false, true},
    {"́", false, false, false, false, false, false},
};

TEST(Text, CharacterClasses) {
    for (const auto& r : CLASS_ROWS) {
        // repr makes the rows that consist of white space or control characters visible in a
        // failure message.
        SCOPED_TRACE(kv::text::repr(r.s));
        EXPECT_EQ(kv::text::isalpha(r.s), r.alpha);
        EXPECT_EQ(kv::text::isdigit(r.s), r.digit);
        EXPECT_EQ(kv::text::isalnum(r.s), r.alnum);
        EXPECT_EQ(kv::text::isspace(r.s), r.space);
        EXPECT_EQ(kv::text::isupper(r.s), r.upper);
        EXPECT_EQ(kv::text::islower(r.s), r.lower);
    }
}

// `chars` is a set of characters to remove, in whatever order they occur, not a prefix or suffix.
struct StripRow {
    const char* s;
    const char* chars;  // nullptr: white space
    const char* both;
    const char* left;
    const char* right;
};

// With the set "xy", "xxhixyx" loses x, x on the left and x, y, x on the right, which leaves "hi".
// The set works by code point: é is removed as a whole, and in the last row the é survives between
// stripped letters. U+200B is not stripped, as it is not white space.
const StripRow STRIP_ROWS[] = {
    {"  a b \n", nullptr, "a b", "a b \n", "  a b"},
    {"\037\034abc\036\035", nullptr, "abc", "abc\036\035", "\037\034abc"},
    {"\u0085\u3000x\u2029", nullptr, "x", "x\u2029", "\u0085\u3000x"},
    {"\u200bx\u200b", nullptr, "\u200bx\u200b", "\u200bx\u200b", "\u200bx\u200b"},
    {"xxhixyx", "xy", "hi", "hixyx", "xxhi"},
    {"ééaé", "é", "a", "aé", "ééa"},
    {"", nullptr, "", "", ""},
    {"   ", nullptr, "", "", ""},
    // Stripped from the back through ASCII; a wide white space before it, or a bad byte, found as well.
    {" \u00e9 x \t", nullptr, "\u00e9 x", "\u00e9 x \t", " \u00e9 x"},
    {"x\u3000 \n", nullptr, "x", "x\u3000 \n", "x"},
    {"a\xff  ", nullptr, "a\xff", "a\xff  ", "a\xff"},
    {"xx\u00e9xy", "xy", "\u00e9", "\u00e9xy", "xx\u00e9"},
};

TEST(Text, Strip) {
    for (const auto& r : STRIP_ROWS) {
        SCOPED_TRACE(kv::text::repr(r.s));
        // A null `chars` chooses the one-argument calls, which remove Unicode white space; a null
        // is not passed on as a set.
        if (r.chars == nullptr) {
            EXPECT_EQ(kv::text::strip(r.s), r.both);
            EXPECT_EQ(kv::text::lstrip(r.s), r.left);
            EXPECT_EQ(kv::text::rstrip(r.s), r.right);
        } else {
            EXPECT_EQ(kv::text::strip(r.s, r.chars), r.both);
            EXPECT_EQ(kv::text::lstrip(r.s, r.chars), r.left);
            EXPECT_EQ(kv::text::rstrip(r.s, r.chars), r.right);
        }
    }
}

using Strings = std::vector<std::string>;

// A `maxsplit` of -1 means no limit and 0 means no split at all, unlike the regex split, where 0
// means no limit.
struct WsSplitRow {
    const char* s;
    int maxsplit;
    Strings split, rsplit;
};

// Runs of white space count as one separator, and a text without anything else gives an empty
// list. Once the limit is reached, the rest keeps its far end untouched: "  a b  c  " with 1 gives
// "a" and "b  c  " from the left, "  a b" and "c" from the right. Even with 0 the end where the
// scan starts is trimmed. A no-break space separates, U+200B does not.
const WsSplitRow WS_SPLIT_ROWS[] = {
    {" a\tb\037c\u3000d\u0085e  ", -1, {"a", "b", "c", "d", "e"}, {"a", "b", "c", "d", "e"}},
    {"  a b  c  ", 1, {"a", "b  c  "}, {"  a b", "c"}},
    {"  a b  c  ", 0, {"a b  c  "}, {"  a b  c"}},
    {"", -1, {}, {}},
    {"   ", -1, {}, {}},
    {"a\u00a0b\u200bc", -1, {"a", "b\u200bc"}, {"a", "b\u200bc"}},
    {"  a b  c  ", 2, {"a", "b", "c  "}, {"  a", "b", "c"}},
};

// With a given separator the empty pieces are kept, so two separators in a row yield "".
struct SepSplitRow {
    const char* s;
    const char* sep;
    int maxsplit;
    Strings split, rsplit;
};

// "aaa" split at "aa" shows the direction: from the left the first two letters are the separator,
// giving "" and "a"; from the right it is the last two, giving "a" and "". An empty text gives one
// empty piece here, where the white-space split gives none.
const SepSplitRow SEP_SPLIT_ROWS[] = {
    {"a,b,,c", ",", -1, {"a", "b", "", "c"}, {"a", "b", "", "c"}},
    {"a,b,c", ",", 1, {"a", "b,c"}, {"a,b", "c"}},
    {",a,", ",", -1, {"", "a", ""}, {"", "a", ""}},
    {"", ",", -1, {""}, {""}},
    {"a::b::c", "::", 1, {"a", "b::c"}, {"a::b", "c"}},
    {"aaa", "aa", -1, {"", "a"}, {"a", ""}},
    {"éxéyé", "é", -1, {"", "x", "y", ""}, {"", "x", "y", ""}},
};

TEST(Text, SplitAndJoin) {
    for (const auto& r : WS_SPLIT_ROWS) {
        SCOPED_TRACE(kv::text::repr(r.s) + " " + std::to_string(r.maxsplit));
        EXPECT_EQ(kv::text::split(r.s, r.maxsplit), r.split);
        EXPECT_EQ(kv::text::rsplit(r.s, r.maxsplit), r.rsplit);
    }
    for (const auto& r : SEP_SPLIT_ROWS) {
        SCOPED_TRACE(kv::text::repr(r.s) + " " + r.sep + " " + std::to_string(r.maxsplit));
        EXPECT_EQ(kv::text::split(r.s, r.sep, r.maxsplit), r.split);
        EXPECT_EQ(kv::text::rsplit(r.s, r.sep, r.maxsplit), r.rsplit);
        // Joining an unlimited split with the same separator must restore the text. This depends
        // on the empty pieces being kept.
        EXPECT_EQ(kv::text::join(r.sep, kv::text::split(r.s, r.sep)), r.s);
    }
    // An empty separator would match everywhere, so it is refused with an exception.
    EXPECT_THROW(kv::text::split("a", ""), std::invalid_argument);
    using Lines = std::vector<std::string>;
    // A line end closes a line, so "a\n" is one line and not two, and "\r\n\r" is two empty ones
    // because "\r\n" counts as a single end. U+001C to U+001E, U+0085, U+2028 and U+2029 end a
    // line as well; U+001F and U+2027 do not. The literals are split because b, c, d and e are hex
    // digits that would be taken into the escape before them.
    const std::pair<std::string_view, Lines> line_rows[] = {
        {"", {}},
        {"a\n", {"a"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\r\nb\rc\vd\fe", {"a", "b", "c", "d", "e"}},
        {"a\x1c"
         "b\x1d"
         "c\x1e"
         "d\x1f"
         "e",
         {"a", "b", "c",
          "d\x1f"
          "e"}},
        {"a\u0085b\u2028c\u2029d\u2027e", {"a", "b", "c", "d\u2027e"}},
        {"\r\n\r", {"", ""}},
    };
    for (const auto& [s, lines] : line_rows) EXPECT_EQ(kv::text::splitlines(s), lines) << kv::text::repr(s);
    // Joining nothing gives "" and no separator.
    EXPECT_EQ(kv::text::join(", ", {}), "");
}

TEST(Text, ReplaceStartsEnds) {
    // A `count` of -1 replaces all. An empty `old` matches before each character and at the end:
    // "ab" becomes "-a-b-", and with a count of 2 the final dash is missing. An empty text still
    // has one such place, which gives "x".
    const struct {
        const char *s, *old, *repl;
        int count;
        const char* expected;
    } rows[] = {
        {"aaa", "a", "b", -1, "bbb"}, {"aaa", "a", "b", 2, "bba"},  {"ab", "", "-", -1, "-a-b-"},
        {"ab", "", "-", 2, "-a-b"},   {"héé", "é", "e", -1, "hee"}, {"abc", "x", "y", -1, "abc"},
        {"", "", "x", -1, "x"},
    };
    for (const auto& r : rows) EXPECT_EQ(kv::text::replace(r.s, r.old, r.repl, r.count), r.expected) << r.s;
    EXPECT_TRUE(kv::text::startswith("café", "caf"));
    EXPECT_TRUE(kv::text::startswith("café", ""));
    // A prefix longer than the text is simply not a match; the same goes for the suffix below.
    EXPECT_FALSE(kv::text::startswith("ca", "café"));
    EXPECT_TRUE(kv::text::endswith("café", "é"));
    EXPECT_FALSE(kv::text::endswith("é", "café"));
}

TEST(Text, LenAndSliceByCodePoint) {
    // Code points are counted, not bytes: this text has 6 of them in 10 bytes, as é takes two and
    // the emoji four.
    EXPECT_EQ(kv::text::len("héllo😀"), 6u);
    EXPECT_EQ(kv::text::len(""), 0u);
    // nullopt leaves that side open, and a negative index counts from the end: with 5 characters,
    // -3 becomes 2 and gives "llo". Indexes out of range are clamped and do not throw, so -10 to 2
    // gives "hé" and 10 onwards gives "". A start behind the stop gives "" too.
    const struct {
        const char* s;
        std::optional<std::int64_t> start, stop;
        const char* expected;
    } rows[] = {
        {"héllo", 1, 3, "él"},
        {"héllo", -3, std::nullopt, "llo"},
        {"héllo", std::nullopt, -1, "héll"},
        {"héllo", 10, std::nullopt, ""},
        {"héllo", -10, 2, "hé"},
        {"héllo", 3, 1, ""},
        {"😀a😀", 1, std::nullopt, "a😀"},
        {"", 0, 1, ""},
    };
    for (const auto& r : rows) EXPECT_EQ(kv::text::slice(r.s, r.start, r.stop), r.expected) << r.s;
}

// The input, then the four normal forms in the order in which the test calls them.
struct NormRow {
    const char *s, *nfc, *nfd, *nfkc, *nfkd;
};

// Cells that look alike can hold different code points, composed or decomposed, so an editor that
// normalises text on saving would change what is tested. The compatibility forms go further than
// the canonical ones: "ﬁ" and "①" stay as they are under nfc and nfd, but become "fi" and "1"
// under nfkc and nfkd.
const NormRow NORM_ROWS[] = {
    {"é", "é", "é", "é", "é"},
    {"é", "é", "é", "é", "é"},
    {"ﬁ", "ﬁ", "ﬁ", "fi", "fi"},
    {"Å", "Å", "Å", "Å", "Å"},
    {"①", "①", "①", "1", "1"},
    {"ẛ̣", "ẛ̣", "ẛ̣", "ṩ", "ṩ"},
    {"한", "한", "한", "한", "한"},
};

TEST(Text, NormalisationAndMarks) {
    for (const auto& r : NORM_ROWS) {
        SCOPED_TRACE(r.s);
        EXPECT_EQ(kv::text::nfc(r.s), r.nfc);
        EXPECT_EQ(kv::text::nfd(r.s), r.nfd);
        EXPECT_EQ(kv::text::nfkc(r.s), r.nfkc);
        EXPECT_EQ(kv::text::nfkd(r.s), r.nfkd);
    }
    // Only marks that can be separated from their letter are dropped. The stroke of ø is part of
    // the letter and has no decomposition, so "Tromsø" is unchanged. The ligature in "ﬁancé" is
    // resolved only when the second argument asks for compatibility forms.
    const struct {
        const char *s, *canonical, *compat;
    } marks[] = {
        {"café", "cafe", "cafe"},
        {"naïve", "naive", "naive"},
        {"Ångström", "Angstrom", "Angstrom"},
        {"São Paulo", "Sao Paulo", "Sao Paulo"},
        {"Tromsø", "Tromsø", "Tromsø"},
        {"ﬁancé", "ﬁance", "fiance"},
        {"كَتَبَ", "كتب", "كتب"},
    };
    for (const auto& r : marks) {
        EXPECT_EQ(kv::text::strip_marks(r.s), r.canonical) << r.s;
        EXPECT_EQ(kv::text::strip_marks(r.s, true), r.compat) << r.s;
    }
}

TEST(Text, Repr) {
    const std::pair<std::string, const char*> rows[] = {
        {"abc", "'abc'"},
        {"it's", "\"it's\""},
        {"say \"hi\"", "'say \"hi\"'"},
        {"both ' and \"", "'both \\' and \"'"},
        {"back\\slash", "'back\\\\slash'"},
        {"\n\015\t", "'\\n\\r\\t'"},
        {"\001\007\037\177", "'\\x01\\x07\\x1f\\x7f'"},
        {"café", "'café'"},
        {"\u0085\u00a0\u00ad", "'\\x85\\xa0\\xad'"},
        {"\u200b\u2028\ufeff", "'\\u200b\\u2028\\ufeff'"},
        {"😀", "'😀'"},
        {"\U000e0001", "'\\U000e0001'"},
        {"\ue000", "'\\ue000'"},
        {"", "''"},
    };
    for (const auto& [s, expected] : rows) EXPECT_EQ(kv::text::repr(s), expected);
    // The length is given because the text contains a NUL, which would otherwise end it after the
    // a.
    EXPECT_EQ(kv::text::repr(std::string("a\0b", 3)), "'a\\x00b'");
}

TEST(Text, RoundHalfEven) {
    // The exact binary value decides, not the decimal as written: 2.675 is stored slightly below
    // that and gives 2.67, whereas 0.125 and 0.375 are exact ties and go to the even digits 0.12
    // and 0.38. Negative `ndigits` round left of the point: 1250 with -2 is a tie between 1200 and
    // 1300 and gives 1200, 1350 gives 1400, and 51 goes up to 100. The rows with huge numbers
    // cover scales at which a simple multiply and divide could lose digits or overflow.
    const struct {
        double x;
        int ndigits;
        double expected;
    } rows[] = {
        {2.675, 2, 2.67},     {0.5, 0, 0.0},        {1.5, 0, 2.0},          {2.5, 0, 2.0},
        {-0.5, 0, -0.0},      {-2.5, 0, -2.0},      {0.125, 2, 0.12},       {0.375, 2, 0.38},
        {1.005, 2, 1.0},      {2.5e-08, 8, 2e-08},  {1234.5, -1, 1230.0},   {1250.0, -2, 1200.0},
        {1350.0, -2, 1400.0}, {50.0, -2, 0.0},      {150.0, -2, 200.0},     {51.0, -2, 100.0},
        {-49.0, -2, -0.0},    {0.0001, 10, 0.0001}, {123.456, 1, 123.5},    {1e+20, -20, 1e+20},
        {5e+19, -20, 0.0},    {4.9e+19, -20, 0.0},  {1e+300, -299, 1e+300}, {0.30000000000000004, 1, 0.3},
    };
    for (const auto& r : rows) {
        const double got = kv::text::round_half_even(r.x, r.ndigits);
        EXPECT_EQ(got, r.expected) << r.x << " " << r.ndigits;
        // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign needs its own check: -0.5 and -49.0
        // must round to a negative zero.
        EXPECT_EQ(std::signbit(got), std::signbit(r.expected)) << r.x << " " << r.ndigits;
    }
    EXPECT_TRUE(std::isnan(kv::text::round_half_even(NAN_, 2)));
    EXPECT_EQ(kv::text::round_half_even(INF, 2), INF);
}

TEST(Text, FloatStr) {
    // The inputs are hex floats, so their bits are exact and do not pass through a decimal
    // conversion. The output is the shortest decimal that reads back as the same double. The
    // exponent form begins below 0.0001 and at 1e16, hence "0.0001" but "1e-05", and
    // "1000000000000000.0" but "1e+16". Whole numbers keep ".0", and the exponent has at least two
    // digits.
    const struct {
        double x;
        const char* expected;
    } rows[] = {
        {0x1.5600000000000p+7, "171.0"},
        {0x1.999999999999ap-4, "0.1"},
        {0x1.4f8b588e368f1p-17, "1e-05"},
        {0x1.1c37937e08000p+53, "1e+16"},
        {0x1.c6bf526340000p+49, "1000000000000000.0"},
        {-0x0.0p+0, "-0.0"},
        {0x0.0p+0, "0.0"},
        {0x1.f75104d551d69p-17, "1.5e-05"},
        {0x1.a36e2eb1c432dp-14, "0.0001"},
        {0x1.b69b4ba630f35p+56, "1.2345678901234568e+17"},
        {0x1.fffffffffffffp+1023, "1.7976931348623157e+308"},
        {0x0.0000000000001p-1022, "5e-324"},
        {0x1.5666666666666p+1, "2.675"},
        {0x1.5555555555555p-2, "0.3333333333333333"},
        {0x1.9000000000000p+6, "100.0"},
        {-0x1.9000000000000p+3, "-12.5"},
        {0x1.0000000000000p+53, "9007199254740992.0"},
        {0x1.0f0cf064dd592p+73, "1e+22"},
        {0x1.0823f71155233p-23, "1.23e-07"},
    };
    for (const auto& r : rows) EXPECT_EQ(kv::text::float_str(r.x), r.expected);
    EXPECT_EQ(kv::text::float_str(INF), "inf");
    EXPECT_EQ(kv::text::float_str(-INF), "-inf");
    EXPECT_EQ(kv::text::float_str(NAN_), "nan");
}

TEST(Text, ParseInt) {
    // `value` is compared only when `ok` is true, `error` only when it is false. An underscore is
    // accepted singly and between digits. U+001F is refused at the ends although isspace and strip
    // treat it as white space, so parsing cannot simply call strip. The error quotes the whole
    // input as repr shows it, outer spaces included. In "\03742" the octal escape ends after three
    // digits, so the text is U+001F followed by 42. The smallest value is written as a subtraction
    // because 9223372036854775808 does not fit a long long.
    const struct {
        const char* s;
        bool ok;
        long long value;
        const char* error;
    } rows[] = {
        {"12", true, 12LL, ""},
        {"  12 ", true, 12LL, ""},
        {"-7", true, -7LL, ""},
        {"+7", true, 7LL, ""},
        {"\t-0\n", true, 0LL, ""},
        {"1_000", true, 1000LL, ""},
        {"1__0", false, 0LL, "invalid literal for int() with base 10: '1__0'"},
        {"_1", false, 0LL, "invalid literal for int() with base 10: '_1'"},
        {"1_", false, 0LL, "invalid literal for int() with base 10: '1_'"},
        {"", false, 0LL, "invalid literal for int() with base 10: ''"},
        {"  ", false, 0LL, "invalid literal for int() with base 10: '  '"},
        {"12a", false, 0LL, "invalid literal for int() with base 10: '12a'"},
        {"1.5", false, 0LL, "invalid literal for int() with base 10: '1.5'"},
        {"٣٤", true, 34LL, ""},
        {"\u3000 42\037", false, 0LL, "invalid literal for int() with base 10: '\\u3000 42\\x1f'"},
        {"9223372036854775807", true, 9223372036854775807LL, ""},
        {"-9223372036854775808", true, (-9223372036854775807LL - 1), ""},
        {"0x10", false, 0LL, "invalid literal for int() with base 10: '0x10'"},
        {"007", true, 7LL, ""},
        {"- 1", false, 0LL, "invalid literal for int() with base 10: '- 1'"},
        {"\03742", false, 0LL, "invalid literal for int() with base 10: '\\x1f42'"},
        {"\u008542 ", true, 42LL, ""},
        {"\01342\014", true, 42LL, ""},
        {"4\u30002", false, 0LL, "invalid literal for int() with base 10: '4\\u30002'"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(kv::text::repr(r.s));
        const Parsed<std::int64_t> p = kv::text::parse_int(r.s);
        // ASSERT, so that the value of a failed parse is not read below.
        ASSERT_EQ(static_cast<bool>(p), r.ok) << p.error;
        if (r.ok) {
            EXPECT_EQ(*p, r.value);
        } else {
            EXPECT_EQ(p.error, r.error);
        }
    }
    // Python's int has no upper limit, but int64_t does, so one above its maximum must fail and
    // not wrap around.
    EXPECT_FALSE(kv::text::parse_int("9223372036854775808"));
}

TEST(Text, ParseFloat) {
    // A number too large for a double is not an error: "1e500" gives infinity, and "1e-400" gives
    // zero. Digits may be left out on one side of the point but not after the e. Underscores may
    // stand between digits, also in the exponent, so "1e1_0" is 1e10. Hex input and a trailing f
    // are refused, although C's strtod would read the hex form and stop before the f. Digits of
    // other scripts are accepted, as in the row worth 3.5.
    const struct {
        const char* s;
        bool ok;
        double value;
        const char* error;
    } rows[] = {
        {"1.5", true, 0x1.8000000000000p+0, ""},
        {" -2.5e3 ", true, -0x1.3880000000000p+11, ""},
        {"1_000.5", true, 0x1.f440000000000p+9, ""},
        {"1e1_0", true, 0x1.2a05f20000000p+33, ""},
        {".5", true, 0x1.0000000000000p-1, ""},
        {"5.", true, 0x1.4000000000000p+2, ""},
        {"1e", false, 0x0.0p+0, "could not convert string to float: '1e'"},
        {"e5", false, 0x0.0p+0, "could not convert string to float: 'e5'"},
        {"inf", true, INF, ""},
        {"-Infinity", true, -INF, ""},
        {"nan", true, NAN_, ""},
        {"NaN", true, NAN_, ""},
        {"+inf", true, INF, ""},
        {"1__0", false, 0x0.0p+0, "could not convert string to float: '1__0'"},
        {"1_.5", false, 0x0.0p+0, "could not convert string to float: '1_.5'"},
        {"_1", false, 0x0.0p+0, "could not convert string to float: '_1'"},
        {"", false, 0x0.0p+0, "could not convert string to float: ''"},
        {"abc", false, 0x0.0p+0, "could not convert string to float: 'abc'"},
        {"1e500", true, INF, ""},
        {"-1e500", true, -INF, ""},
        {"1e-400", true, 0x0.0p+0, ""},
        {"٣.٥", true, 0x1.c000000000000p+1, ""},
        {"0x10", false, 0x0.0p+0, "could not convert string to float: '0x10'"},
        {"1.5f", false, 0x0.0p+0, "could not convert string to float: '1.5f'"},
        {"  ", false, 0x0.0p+0, "could not convert string to float: '  '"},
        {"infinit", false, 0x0.0p+0, "could not convert string to float: 'infinit'"},
        {"\0371", false, 0x0.0p+0, "could not convert string to float: '\\x1f1'"},
        {"\u20281.5", true, 0x1.8000000000000p+0, ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(kv::text::repr(r.s));
        const Parsed<double> p = kv::text::parse_float(r.s);
        ASSERT_EQ(static_cast<bool>(p), r.ok) << p.error;
        if (!r.ok) {
            EXPECT_EQ(p.error, r.error);
        } else if (std::isnan(r.value)) {
            EXPECT_TRUE(std::isnan(*p));
        } else {
            EXPECT_EQ(*p, r.value);
        }
    }
}

TEST(Text, DecodeUtf8WithReplacement) {
    // A sequence that is cut short but valid so far becomes one U+FFFD, so "\xe2\x82" gives one.
    // If the second byte already rules the sequence out, the bytes are replaced one by one: a
    // surrogate (ed a0 80) gives three, and a value above U+10FFFF (f4 90 80 80) gives four.
    const std::pair<std::string_view, const char*> rows[] = {
        {std::string_view("\x61\x62\x63", 3), "abc"},
        {std::string_view("\x63\x61\x66\xc3\xa9", 5), "café"},
        {std::string_view("\xff", 1), "�"},
        {std::string_view("\x61\x80\x62", 3), "a�b"},
        {std::string_view("\xe2\x82", 2), "�"},
        {std::string_view("\xe2\x82\x78", 3), "�x"},
        {std::string_view("\xf0\x9f\x98", 3), "�"},
        {std::string_view("\xed\xa0\x80", 3), "���"},
        {std::string_view("\xc0\xaf", 2), "��"},
        {std::string_view("\xf4\x90\x80\x80", 4), "����"},
        {std::string_view("\xe0\x80\x80", 3), "���"},
        {std::string_view("\xef\xbf\xbd", 3), "�"},
        {std::string_view("\xf0\x9f\x98\x80", 4), "😀"},
    };
    for (const auto& [bytes, expected] : rows) {
        EXPECT_EQ(kv::text::decode_utf8(bytes), expected) << kv::text::repr(expected);
        // Text is valid exactly when decoding leaves it unchanged. A real U+FFFD in the input
        // passes this test, since it decodes to itself; looking for U+FFFD in the output would
        // wrongly reject it.
        EXPECT_EQ(kv::text::is_valid_utf8(bytes), kv::text::decode_utf8(bytes) == bytes);
    }
    // Left out instead: every bad byte goes, a well-formed U+FFFD stays.
    const std::pair<std::string_view, const char*> ignored[] = {
        {std::string_view("\x61\x80\x62", 3), "ab"},
        {std::string_view("\xe2\x82\x78", 3), "x"},
        {std::string_view("\xed\xa0\x80\x63\x61\x66\xc3\xa9", 8), "café"},
        {std::string_view("\xf4\x90\x80\x80\xef\xbf\xbd", 7), "�"},
        {std::string_view("\xf0\x9f\x98\x80\xf0\x9f\x98", 7), "😀"},
    };
    for (const auto& [bytes, expected] : ignored)
        EXPECT_EQ(kv::text::drop_invalid_utf8(bytes), expected) << kv::text::repr(expected);
    // Bad bytes count as one code point each and are kept as they are by strip.
    EXPECT_EQ(kv::text::len("a\xff"), 2u);
    // The bad byte is neither white space nor removed; it stops the stripping on both sides.
    EXPECT_EQ(kv::text::strip(" \xff "), "\xff");
}

TEST(Text, DropInvalidUtf8LeavesOutOnlyWhatIsNotUtf8) {
    // The characters after the escapes, such as z, x and !, are not hex digits, so they end the
    // escape without the literal being split.
    const std::pair<std::string_view, std::string_view> rows[] = {
        {"caf\xc3\xa9", "caf\xc3\xa9"},
        {"a\x80z\xff", "az"},
        {"\xe2\x82x", "x"},                                                      // a cut sequence goes whole
        {"\xed\xa0\x80!", "!"},                                                  // a surrogate's bytes
        {"\xc0\xaf\xe0\x80\x80", ""},                                            // overlong forms
        {"\xef\xbf\xbd and \xff\xef\xbf\xbd", "\xef\xbf\xbd and \xef\xbf\xbd"},  // a real U+FFFD stays
        {"\xf0\x9f\x98\x80\xf0\x9f\x98", "\xf0\x9f\x98\x80"},
    };
    for (const auto& [bytes, expected] : rows)
        EXPECT_EQ(kv::text::drop_invalid_utf8(bytes), expected) << kv::text::repr(std::string(bytes));
}

TEST(Text, OneTestOfControlCharacters) {
    // Code point, a control character where line ends are refused, and where they are allowed.
    const std::tuple<char32_t, bool, bool> rows[] = {
        {U'\0', true, true},  {0x1B, true, true},   {U'\t', false, false}, {U'\n', true, false},
        {U'\r', true, false}, {U' ', false, false}, {U'~', false, false},  {0x7F, true, true},
        {0x80, true, true},   {0x9F, true, true},   {0xA0, false, false},  {0x2028, false, false},
    };
    // The second argument of is_control changes the answer for "\n" and "\r" alone. Tab passes
    // either way, 0x7F and 0x80 to 0x9F are refused either way, and 0xA0 and U+2028 do not count
    // as control characters.
    for (const auto& [cp, plain, lines] : rows) {
        EXPECT_EQ(kv::text::is_control(cp, false), plain) << static_cast<unsigned>(cp);
        EXPECT_EQ(kv::text::is_control(cp, true), lines) << static_cast<unsigned>(cp);
    }
    // The named first one, in a UTF-8 text.
    const std::tuple<std::string_view, bool, const char*> texts[] = {
        {"plain\ttext", false, ""},
        {"two\nlines", false, "U+000A"},
        {"two\r\nlines", true, ""},
        {"caf\xc3\xa9 \xc2\xa0", false, ""},
        {"a\xc2\x85 b", true, "U+0085"},
        {"del\x7f", true, "U+007F"},
        {std::string_view("nul\0", 4), true, "U+0000"},
    };
    // The result is the first refused character as U+ and four hex digits, or "" when there is
    // none. "two\r\nlines" passes because line ends are allowed in that row. The NUL row gives its
    // length, as the literal would otherwise end before it.
    for (const auto& [text, line_ends, name] : texts)
        EXPECT_EQ(kv::text::control_character(text, line_ends), name) << kv::text::repr(std::string(text));
}

// Stricter than control_character: a tab is refused here, and so are line and paragraph separators
// and invisible characters such as U+202E, which reverses the direction of the text after it. The
// rows for U+200F and U+2010 mark the upper edge of one refused range.
TEST(Text, NamesRefuseWhatChangesHowTheyRead) {
    // A name's first refused character, in the words a refusal uses; the narration rule lets some of them by.
    const std::tuple<std::string_view, const char*> rows[] = {
        {"A Beech Wood at Dusk", ""},
        {"caf\xc3\xa9 \xc2\xa0 \xe2\x80\x94 \xf0\x9f\x8c\xb2", ""},  // accents, NBSP, dash, emoji pass
        {"a\tb", "a control character (U+0009)"},
        {"a\nb", "a control character (U+000A)"},
        {"/tmp\xc2\x85", "a control character (U+0085)"},
        {"a\xe2\x80\xa8"
         "b",
         "a line separator (U+2028)"},
        {"a\xe2\x80\xa9", "a paragraph separator (U+2029)"},
        {"txt.\xe2\x80\xae"
         "exe",
         "an invisible format character (U+202E)"},
        {"\xe2\x81\xa6x", "an invisible format character (U+2066)"},
        {"\xef\xbb\xbfname", "an invisible format character (U+FEFF)"},
        {"zero\xe2\x80\x8bwidth", "an invisible format character (U+200B)"},
        {"lrm\xe2\x80\x8f", "an invisible format character (U+200F)"},
        {"fine\xe2\x80\x90", ""},  // U+2010, a hyphen, just past the range
    };
    for (const auto& [text, words] : rows) {
        EXPECT_EQ(kv::text::name_character(text), words) << kv::text::repr(std::string(text));
    }
    // The same kinds of character pass the looser check: a tab and U+2028 are no reason for it to
    // refuse.
    EXPECT_EQ(kv::text::control_character("a\tb\xe2\x80\xa8", true), "");
}

}  // namespace
