// Tables of Python re behaviours; the expectations were computed once with Python 3.11.
#include "common/re.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>

namespace {

// A null pointer rather than "", so that a row expecting no match stays distinct from one
// expecting an empty match.
const char* const NONE = nullptr;

// Offsets count bytes of the UTF-8 subject, not characters: in "un café noir" the word starts at 3
// and ends at 8, as é takes two bytes. The end is exclusive. In a no-match row the -1 pair is not
// compared. NumericEscapesReadAsPython uses this type as well.
struct SearchCase {
    const char* pattern;
    unsigned flags;
    const char* subject;
    const char* whole;  // NONE: no match
    long start, end;
};

// Many rows come in pairs that differ in one flag or letter, so keep both halves: `\w+` takes all
// of "naïve", but with the A flag stops after "na", at byte 2. "straße" does not match "STRASSE"
// even under I, because case is ignored one character at a time and ß is not expanded to two.
// Control characters are written in octal, which ends after three digits; in "a\x1fb" the b would
// be read as part of the hex escape.
const SearchCase SEARCH_CASES[] = {
    {"(?<=\\$)\\d+", 0, "cost $42 now", "42", 6, 8},
    {"(?<!\\w)cat", 0, "concat cat", "cat", 7, 10},
    {"(?<=é)\\w+", 0, "xéabc", "abc", 3, 6},
    {"(?<=é)\\w+", 0, "xé suivant", NONE, -1, -1},
    {"\\bcafé\\b", 0, "un café noir", "café", 3, 8},
    {"\\bcaf\\b", 0, "un café noir", NONE, -1, -1},
    {"\\w+", 0, "naïve", "naïve", 0, 6},
    {"\\w+", 0, "Привет мир", "Привет", 0, 12},
    {"\\bмир\\b", 0, "Привет мир", "мир", 13, 19},
    {"\\w+", 0, "東京タワー。", "東京タワー", 0, 15},
    {"\\w+", kv::re::A, "naïve", "na", 0, 2},
    {"\\d+", 0, "٣٤ and 12", "٣٤", 0, 4},
    {"\\d+", kv::re::A, "٣٤ and 12", "12", 9, 11},
    {"straße", kv::re::I, "STRASSE", NONE, -1, -1},
    {"ПРИВЕТ", kv::re::I, "ну привет", "привет", 5, 17},
    {"é+", kv::re::I, "CAFÉé", "Éé", 3, 7},
    {"σ+", kv::re::I, "ΣσςX", "Σσς", 0, 6},
    {"^b", kv::re::M, "a\nb", "b", 2, 3},
    {"^b", 0, "a\nb", NONE, -1, -1},
    {"a.b", kv::re::S, "a\nb", "a\nb", 0, 3},
    {"a.b", 0, "a\nb", NONE, -1, -1},
    {"(?i)abc", 0, "xABC", "ABC", 1, 4},
    {"(?im)^abc$", 0, "x\nABC\ny", "ABC", 2, 5},
    {"(?s:a.)b", 0, "a\nb", "a\nb", 0, 3},
    {"\\s+", 0, "a\037b", "\037", 1, 2},
    {"\\s+", 0, "a\u0085\u00a0\u3000b", "\u0085\u00a0\u3000", 1, 8},
    {"\\S+", 0, "\034\035ab", "ab", 2, 4},
    {"[\\s]+", 0, "a\034\035 b", "\034\035 ", 1, 4},
    {"[^\\s]+", 0, "\034a b", "a", 1, 2},
    {"a\\Z", 0, "a\n", NONE, -1, -1},
    {"a$", 0, "a\n", "a", 0, 1},
    {"a\\Z", 0, "ba", "a", 1, 2},
    {"\\d+  # digits\n \\s* [a-z]+", kv::re::X, "12 ab", "12 ab", 0, 5},
    {"x{,2}", 0, "xxx", "xx", 0, 2},
    {"x{2,}", 0, "xxxx", "xxxx", 0, 4},
    {"\\u00e9", 0, "café", "é", 3, 5},
    {"\\U0001F600", 0, "a😀b", "😀", 1, 5},
    {"(?P<y>\\d{4})-(?P=y)", 0, "1999-2020-2020", "2020-2020", 5, 14},
    {"[]a]+", 0, "x]a]", "]a]", 1, 4},
    {"[[]", 0, "a[b", "[", 1, 2},
    {"[^]]+", 0, "]]ab]", "ab", 2, 4},
    {"(?:ab)+?c", 0, "ababc", "ababc", 0, 5},
    {"a|ab", 0, "ab", "a", 0, 1},
    {"(?u)\\w+", 0, "naïve", "naïve", 0, 6},
    {"(?a)\\w+", 0, "naïve", "na", 0, 2},
    {"(?x) \\d+ # digits [", 0, "ab 12", "12", 3, 5},
    {"(?i)(?<=Ä)b", 0, "äB", "B", 2, 3},
};

TEST(Re, SearchTable) {
    for (const auto& c : SEARCH_CASES) {
        SCOPED_TRACE(std::string(c.pattern) + " on " + c.subject);
        const kv::re::Pattern p{c.pattern, c.flags};
        const auto m = p.search(c.subject);
        // Rows without a match end here, as there is no Match whose text and offsets could be
        // read.
        if (c.whole == nullptr) {
            EXPECT_FALSE(m.has_value());
            continue;
        }
        // ASSERT rather than EXPECT, as the next lines dereference the optional. The price is that
        // a row failing here also ends the test, leaving the later rows unchecked.
        ASSERT_TRUE(m.has_value());
        EXPECT_EQ(m->group(), c.whole);
        EXPECT_EQ(m->start(), c.start);
        EXPECT_EQ(m->end(), c.end);
    }
}

// Without a group in the pattern `expected` lists whole matches; with one group it lists that
// group's text. A group that took no part appears as "", so this form cannot tell it from a group
// that matched nothing.
struct FindallCase {
    const char* pattern;
    unsigned flags;
    const char* subject;
    std::vector<std::string> expected;
};

// Empty matches count, also directly after a longer one. `x*` on "axxb" gives "" at 0, "xx" at 1
// to 3, "" at 3 before the b, and "" at the end, hence four entries. `(a)|b` on "ab" matches
// twice, and the second match leaves group 1 out, hence {"a", ""}. `\B` finds nothing in an empty
// subject.
const FindallCase FINDALL_CASES[] = {
    {"\\w+", 0, "café naïve Привет 東京, x_1", {"café", "naïve", "Привет", "東京", "x_1"}},
    {"\\b\\w", 0, "café naïve Привет", {"c", "n", "П"}},
    {"(a)|b", 0, "ab", {"a", ""}},
    {"", 0, "abc", {"", "", "", ""}},
    {"x*", 0, "axxb", {"", "xx", "", ""}},
    {"\\b", 0, "ab cd", {"", "", "", ""}},
    {"(?<=a)", 0, "aab", {"", ""}},
    {"\\d+", 0, "a1b22c333", {"1", "22", "333"}},
    {"(\\w)=", 0, "a=1 é=2", {"a", "é"}},
    {"^\\w", kv::re::M, "ab\ncd\n\nef", {"a", "c", "e"}},
    {"^", kv::re::M, "a\nb\n", {"", "", ""}},
    {"[^\\S\\n]+", 0, "a \034\n\tb", {" \034", "\t"}},
    {"[\\S]+", 0, "a\037b", {"a", "b"}},
    {"\\B", 0, "", {}},
    {"\\B", 0, "ab", {""}},
};

TEST(Re, FindallTable) {
    for (const auto& c : FINDALL_CASES) {
        SCOPED_TRACE(std::string(c.pattern) + " on " + c.subject);
        EXPECT_EQ(kv::re::Pattern(c.pattern, c.flags).findall(c.subject), c.expected);
    }
}

// For patterns with two or more groups: one inner vector per match, holding the groups in order
// without the whole match.
struct TupleCase {
    const char* pattern;
    unsigned flags;
    const char* subject;
    std::vector<std::vector<std::string>> expected;
};

// In "1a 2 3b" the 2 is followed by a space, so its optional second group takes no part and is
// filled with "". The inner vectors therefore keep the same length for all matches of a pattern.
const TupleCase TUPLE_CASES[] = {
    {"(\\d)(\\w)?", 0, "1a 2 3b", {{"1", "a"}, {"2", ""}, {"3", "b"}}},
    {"(a)|(b)", 0, "ab", {{"a", ""}, {"", "b"}}},
};

TEST(Re, FindallTuplesAndShape) {
    for (const auto& c : TUPLE_CASES) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(kv::re::Pattern(c.pattern, c.flags).findall_tuples(c.subject), c.expected);
    }
    // Two groups do not fit findall's flat list, so it throws instead of choosing one;
    // findall_tuples is the call for such patterns.
    EXPECT_THROW(kv::re::Pattern(R"((a)(b))").findall("ab"), kv::re::Error);
}

// A `count` of 0 means no limit, not zero replacements. `replaced` is the number of replacements
// made, which differs from `count` in those rows.
struct SubCase {
    const char* pattern;
    unsigned flags;
    const char* templ;
    const char* subject;
    std::size_t count;
    const char* expected;
    std::size_t replaced;
};

// `x*` on "abxd" is replaced at 0, at 1, for the x at 2 to 3, at 3 and at the end, which gives
// "-a-b--d-" and 5. `\g<1>0` is needed to put a digit after a group, since `\10` would name group
// 10. The look-around row inserts a comma where a multiple of three digits remains: in "1234567"
// after the 1 (six left) and after the 4 (three left). A backslash before punctuation such as `\.`
// stays in the output.
const SubCase SUB_CASES[] = {
    {"(\\w+) (\\w+)", 0, "\\2 \\1", "hello world", 0, "world hello", 1},
    {"(?P<first>\\w+) (?P<last>\\w+)", 0, "\\g<last>, \\g<first>", "Jean Müller", 0, "Müller, Jean", 1},
    {"(\\d+)", 0, "\\g<1>0", "5 6", 0, "50 60", 2},
    {"(\\d+)", 0, "<\\g<0>>", "5 6", 0, "<5> <6>", 2},
    {"x*", 0, "-", "abxd", 0, "-a-b--d-", 5},
    {"", 0, "-", "abc", 0, "-a-b-c-", 4},
    {"a", 0, "\\n", "bab", 0, "b\nb", 1},
    {"a", 0, "\\\\", "xa", 0, "x\\", 1},
    {"a", 0, "\\.", "xa", 0, "x\\.", 1},
    {"(a)|b", 0, "[\\1]", "ab", 0, "[a][]", 2},
    {"o", 0, "0", "foo", 1, "f0o", 1},
    {"o", 0, "0", "foooo", 3, "f000o", 3},
    {"é", kv::re::I, "e", "café É", 0, "cafe e", 2},
    {"\\s+", 0, " ", "a\034\035\tb  c", 0, "a b c", 2},
    {"(?<=\\d)(?=(\\d{3})+$)", 0, ",", "1234567", 0, "1,234,567", 2},
    {"\\b", 0, "|", "ab cd", 0, "|ab| |cd|", 4},
    {"(?i)MÜ", 0, "mu", "Müller MÜLLER", 0, "muller muLLER", 2},
    {"a", 0, "\\101", "a", 0, "A", 1},
};

TEST(Re, SubTable) {
    for (const auto& c : SUB_CASES) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.templ + " on " + c.subject);
        const kv::re::Pattern p{c.pattern, c.flags};
        // subn rather than sub, so that the text and the number of replacements come from the same
        // run.
        const auto [text, n] = p.subn(c.templ, c.subject, c.count);
        EXPECT_EQ(text, c.expected);
        EXPECT_EQ(n, c.replaced);
    }
}

// A `maxsplit` of 0 means no limit; otherwise the rest of the subject after that many splits is
// kept whole as the last piece.
struct SplitCase {
    const char* pattern;
    unsigned flags;
    const char* subject;
    std::size_t maxsplit;
    std::vector<std::string> expected;
};

// Text captured by groups is put between the pieces, with "" for a group that took no part.
// `(,)|(;)` on "a,b;c" splits twice and adds two groups each time, so there are 3 pieces + 2 * 2
// groups = 7 entries. Empty matches split too: `(?=b)` on "abab" cuts at 1 and 3 into "a", "ba",
// "b".
const SplitCase SPLIT_CASES[] = {
    {",", 0, "a,b,,c", 0, {"a", "b", "", "c"}},
    {"(,)", 0, "a,b", 0, {"a", ",", "b"}},
    {"(,)|(;)", 0, "a,b;c", 0, {"a", ",", "", "b", "", ";", "c"}},
    {"\\s*", 0, "a b", 0, {"", "a", "", "b", ""}},
    {"x*", 0, "axbc", 0, {"", "a", "", "b", "c", ""}},
    {"\\b", 0, "a b", 0, {"", "a", " ", "b", ""}},
    {",", 0, "a,b,c", 1, {"a", "b,c"}},
    {"\\W+", 0, "Привет, мир! café", 0, {"Привет", "мир", "café"}},
    {"(?=b)", 0, "abab", 0, {"a", "ba", "b"}},
    {"\\s+", 0, " a\037b ", 0, {"", "a", "b", ""}},
    {"(-)?x", 0, "axb-xc", 0, {"a", "", "b", "-", "c"}},
};

TEST(Re, SplitTable) {
    for (const auto& c : SPLIT_CASES) {
        SCOPED_TRACE(std::string(c.pattern) + " on " + c.subject);
        EXPECT_EQ(kv::re::Pattern(c.pattern, c.flags).split(c.subject, c.maxsplit), c.expected);
    }
}

TEST(Re, EscapeMatchesPythonAndRoundTrips) {
    // Regex punctuation and ASCII white space get a backslash. The last row shows what is left
    // alone: underscore, %, !, @, quotes, slash and non-ASCII letters.
    const std::pair<const char*, const char*> cases[] = {
        {"a.b*c (1) ~#&", "a\\.b\\*c\\ \\(1\\)\\ \\~\\#\\&"},
        {"x-y[z]{2}?+|^$\\", "x\\-y\\[z\\]\\{2\\}\\?\\+\\|\\^\\$\\\\"},
        {"tab\tnl\n", "tab\\\tnl\\\n"},
        {"café_ü%!@\"'/", "café_ü%!@\"'/"},
    };
    for (const auto& [literal, escaped] : cases) {
        EXPECT_EQ(kv::re::escape(literal), escaped);
        EXPECT_TRUE(kv::re::Pattern(kv::re::escape(literal)).fullmatch(literal).has_value()) << literal;
        // Verbose mode drops bare white space and starts a comment at #, so this holds only
        // because escape also puts a backslash before spaces, tabs, newlines and #.
        EXPECT_TRUE(kv::re::Pattern(kv::re::escape(literal), kv::re::VERBOSE).fullmatch(literal).has_value())
            << literal;
    }
}

TEST(Re, GroupsNamedAndNotTakingPart) {
    // `(?:...)` takes no number, so num is group 2 and the unnamed `(x)` is group 3.
    static const kv::re::Pattern P{R"((?P<word>\w+)(?:-(?P<num>\d+))?(x)?)"};
    const auto m = P.search("  Grüße-42 ");
    ASSERT_TRUE(m);
    EXPECT_EQ(P.group_count(), 3);
    EXPECT_EQ(P.group_index("num"), 2);
    EXPECT_EQ(P.group_index("nope"), -1);
    EXPECT_EQ(m->group("word"), "Grüße");
    EXPECT_EQ(m->group(2), "42");
    EXPECT_FALSE(m->participated(3));
    // A group that took no part is reported in three ways: participated is false, get is nullopt
    // and start is -1.
    EXPECT_EQ(m->get(3), std::nullopt);
    EXPECT_EQ(m->start(3), -1);
    EXPECT_EQ(m->groups(), (std::vector<std::optional<std::string>>{"Grüße", "42", std::nullopt}));
    // Only named groups are listed, in the order of their numbers, so group 3 is absent. ASSERT
    // keeps the indexing below within bounds.
    ASSERT_EQ(m->groupdict().size(), 2u);
    EXPECT_EQ(m->groupdict()[0].first, "word");
    EXPECT_EQ(m->groupdict()[1].second, "42");
    // Byte and code-point offsets differ once non-ASCII text precedes the group.
    EXPECT_EQ(m->span(2), std::make_pair(std::ptrdiff_t{10}, std::ptrdiff_t{12}));
    // Before "42" come two spaces, five letters and the hyphen, which makes 8 code points; ü and ß
    // take two bytes each, which makes byte 10.
    EXPECT_EQ(m->cp_start(2), 8);
    EXPECT_EQ(m->cp_end(0), 10);

    // An empty group that took part is told apart from one that did not.
    const auto e = kv::re::Pattern(R"((a*)(b)?)").match("c");
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->participated(1));
    EXPECT_EQ(e->get(1), std::string());
    EXPECT_FALSE(e->participated(2));
    // A number or name that the pattern does not have throws, unlike a group that exists but took
    // no part.
    EXPECT_THROW((void)e->group(3), kv::re::Error);
    EXPECT_THROW((void)e->group("missing"), kv::re::Error);
}

TEST(Re, MatchFullmatchAndBounds) {
    static const kv::re::Pattern P{"a|ab"};
    EXPECT_EQ(P.match("ab")->group(), "a");
    // The order of the branches decides for match, which stops at "a"; fullmatch must reach the
    // end of the text and so goes on to try "ab".
    EXPECT_EQ(P.fullmatch("ab")->group(), "ab");  // backtracks to the longer branch, as Python
    EXPECT_FALSE(P.match("xab"));
    EXPECT_EQ(P.match("xab", 1)->span(), std::make_pair(std::ptrdiff_t{1}, std::ptrdiff_t{2}));
    EXPECT_FALSE(P.fullmatch("abc"));
    EXPECT_EQ(P.fullmatch("abc", 0, 2)->group(), "ab");
    // endpos ends the text: $ matches there; ^ does not match at pos unless it is a line start.
    EXPECT_EQ(kv::re::Pattern("b$").search("abc", 0, 2)->start(), 1);
    EXPECT_FALSE(kv::re::Pattern("^b").search("abc", 1));
    EXPECT_TRUE(kv::re::Pattern("(?<=a)b").match("ab", 1));  // look-behind sees before pos
    // A pos beyond the end of the text gives no match and no exception.
    EXPECT_FALSE(P.search("ab", 3));
    const auto all = kv::re::Pattern(R"(\d)").finditer("1a2b3", 1, 4);
    // The range 1 to 4 of "1a2b3" covers "a2b"; the 1 lies before it and the 3 at its excluded
    // end.
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].group(), "2");
}

TEST(Re, SubCallbackAndCount) {
    static const kv::re::Pattern P{R"(\d+)"};
    // The callback receives the Match and its result is inserted as it is returned. stoi is fine
    // here because the pattern lets through nothing but digits.
    const auto doubled = [](const kv::re::Match& m) { return std::to_string(std::stoi(m.group()) * 2); };
    EXPECT_EQ(P.sub(doubled, "a1 b22 c3"), "a2 b44 c6");
    EXPECT_EQ(P.subn(doubled, "a1 b22 c3", 2), std::make_pair(std::string("a2 b44 c3"), std::size_t{2}));
    // expand returns the filled template alone, without the text around the match: the "x " is not
    // in the result.
    EXPECT_EQ(P.search("x 12")->expand(R"([\g<0>])"), "[12]");
    EXPECT_EQ(kv::re::sub(R"((?P<k>\w+)=(?P<v>\w+))", R"(\g<v>=\g<k>)", "a=1, b=2"), "1=a, 2=b");
}

TEST(Re, BadPatternsAndTemplatesThrow) {
    // In order: an open group, an open class, a minimum above the maximum, a name used twice,
    // nothing to repeat, and a backslash with nothing after it.
    for (const char* bad : {"(", "[a", "a{2,1}", "(?P<n>a)(?P<n>b)", "*a", R"(\)"}) {
        EXPECT_THROW(kv::re::Pattern{bad}, kv::re::Error) << bad;
    }
    try {
        kv::re::Pattern{"(abc"};
        // Reached only when the constructor did not throw.
        FAIL();
    } catch (const kv::re::Error& e) {
        // The message must quote the pattern, so that a failure can be traced to the expression
        // that caused it.
        EXPECT_NE(std::string(e.what()).find("(abc"), std::string::npos) << e.what();
    }
    static const kv::re::Pattern P{"(a)"};
    // Groups 2 and "name" do not exist, `\g<1` is not closed, `\d` is a letter escape with no
    // meaning in a template, and the last is a lone backslash.
    for (const char* bad : {R"(\2)", R"(\g<2>)", R"(\g<name>)", R"(\g<1)", R"(\d)", "\\"}) {
        EXPECT_THROW(P.sub(bad, "a"), kv::re::Error) << bad;
    }
}

// A leading 0 or three octal digits make a character; else one or two digits name a group that must
// exist and be closed; inside a class the digits are always octal.
TEST(Re, NumericEscapesReadAsPython) {
    // `\1010` is read as the three octal digits 101, which is "A", followed by a plain 0. `\10`
    // means group 10 only because that pattern has ten groups. `(?:`, `(?#` and `(?(1)` open no
    // numbered group, so `\1` still finds the right one after them.
    const SearchCase cases[] = {
        {R"((a)\1)", 0, "xaa", "aa", 1, 3},
        {R"((a)\01)", 0, "a\x01", "a\x01", 0, 2},
        {R"(\101)", 0, "xA", "A", 1, 2},
        {R"(\1010)", 0, "A0", "A0", 0, 2},
        {R"([\101]+)", 0, "AA", "AA", 0, 2},
        {R"([\0-\7]+)", 0, "x\x03", "\x03", 1, 2},
        {R"((a)\1\060)", 0, "aa0", "aa0", 0, 3},
        {R"((a)(b)(c)(d)(e)(f)(g)(h)(i)(j)\10)", 0, "abcdefghijj", "abcdefghijj", 0, 11},
        {R"((?P<n>a)(?P=n)\1)", 0, "aaa", "aaa", 0, 3},
        {R"((?:a)(b)\1)", 0, "abb", "abb", 0, 3},
        {R"((a)(?(1)b|c)\1)", 0, "aba", "aba", 0, 3},
        {R"((?#x)(a)\1)", 0, "aa", "aa", 0, 2},
    };
    for (const auto& c : cases) {
        // `end` is not compared, as the start and the matched text already fix it.
        auto m = kv::re::Pattern(c.pattern, c.flags).search(c.subject);
        ASSERT_TRUE(m) << c.pattern;
        EXPECT_EQ(m->group(0), c.whole) << c.pattern;
        EXPECT_EQ(m->start(0), c.start) << c.pattern;
    }
    // The subject is built with its length, because a plain literal would end at the NUL.
    EXPECT_TRUE(kv::re::Pattern(R"(\0)").search(std::string("a\0", 2))) << "a NUL character";

    // Positions count from 0. A missing group is reported at its first digit, so `(a)\2` gives 4;
    // an open group, a bad escape or an octal overflow at the backslash, so `(a\1)` gives 2. `\60`
    // has two digits and no leading 0, so it names group 60 and not the character "0". `\777` is
    // 511, above the largest octal value, 255.
    const std::pair<const char*, const char*> refused[] = {
        {R"(\1)", "invalid group reference 1 at position 1"},
        {R"((a)\2)", "invalid group reference 2 at position 4"},
        {R"((a)\12)", "invalid group reference 12 at position 4"},
        {R"((a)\60)", "invalid group reference 60 at position 4"},
        {R"((?i)\2)", "invalid group reference 2 at position 5"},
        {R"((a\1))", "cannot refer to an open group at position 2"},
        {R"(((a)\1))", "cannot refer to an open group at position 4"},
        {R"([\8])", "bad escape \\8 at position 1"},
        {R"(\777)", "octal escape value \\777 outside of range 0-0o377 at position 0"},
    };
    for (const auto& [pattern, message] : refused) {
        try {
            kv::re::Pattern{pattern};
            // ADD_FAILURE lets the loop go on to the remaining patterns, where FAIL would leave
            // the test.
            ADD_FAILURE() << pattern << " was accepted";
        } catch (const kv::re::Error& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

TEST(Re, InvalidUtf8SubjectIsNotAnError) {
    static const kv::re::Pattern P{R"(\w+)"};
    // The literal is split because c and d are hex digits and would be read as part of `\xfe`. The
    // two bad bytes are not word characters, so they separate the words.
    EXPECT_EQ(P.findall("ab\xff\xfe"
                        "cd"),
              (std::vector<std::string>{"ab", "cd"}));
}

TEST(Re, SharedPatternAcrossThreads) {
    // One compiled object serves all the threads without a lock, so this test relies on the
    // matching calls keeping no state in the Pattern that is not guarded.
    static const kv::re::Pattern P{R"((?P<w>\w+)@(\d+))"};
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // `t` is captured by value because the loop changes it while the thread is running. The
        // rest is captured by reference, which holds because the threads are joined before this
        // function returns.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) {
                const std::string s = "x" + std::to_string(t) + "@" + std::to_string(i);
                const auto m = P.fullmatch(s);
                // `!m` comes first so that a failed match is counted and not dereferenced. For
                // "x1@37" both group 2 and the `\2` template must give "37"; a mix-up between
                // threads would show another number.
                if (!m || m->group(2) != std::to_string(i) || P.sub(R"(\2)", s) != std::to_string(i)) ++bad;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(bad.load(), 0);
}

}  // namespace
