// The gate verdicts, each gate's passing and failing cases, the package, the runner and the rule prose.
#include <gtest/gtest.h>

#include "kvbase/write_gates.h"

using namespace kvbase::write_gates;

namespace {

// A null profile and null override give the default shape, and rescaling it to six chunks fits the
// small scripts used below. The shape is returned by value, so a test may switch gates off or
// change limits on its copy without touching another test.
Shape base_shape() {
    Shape s = resolve_shape(nullptr, nullptr);
    s.rescale(6);
    return s;
}

// Builds a verdict by hand with only the name and ok set. The skipped and warning flags are set by
// the test afterwards, so str() and failures() can be tried without running a gate.
GateResult make(const char* name, bool ok) {
    GateResult r;
    r.name = name;
    r.ok = ok;
    return r;
}

// The field order matters, because the case tables fill this aggregate by position: {false, false,
// false, "text", {3, 4}} means ok, skipped, warning, message part, chunks. Whatever a case leaves
// out keeps its default, so {true} demands a plain pass with no skip, no warning and no chunks.
struct Expect {
    bool ok;
    bool skipped = false;
    bool warning = false;
    std::string message_part = "";
    std::vector<long long> chunks = {};
};

// The message is matched by substring, so an empty message_part matches any message, while chunks
// must be equal in content and order. The EXPECT macros let the remaining comparisons run after
// one fails, and the label tells which table row it was.
void check(const GateResult& r, const Expect& e, const std::string& label) {
    EXPECT_EQ(r.ok, e.ok) << label << ": " << r.message;
    EXPECT_EQ(r.skipped, e.skipped) << label;
    EXPECT_EQ(r.warning, e.warning) << label;
    EXPECT_NE(r.message.find(e.message_part), std::string::npos) << label << ": " << r.message;
    EXPECT_EQ(r.chunks, e.chunks) << label;
}

// With six chunks these starts cover 1-2, 3-4 and 5-6. Tests lean on two details: nothing in
// chunks 3-4 of SIX_CHUNKS mentions golden or eagles, so the preflight rejects this table until
// the second span is renamed, and the name "scene" is accepted without being mentioned in the
// narration.
Json six_chunk_spans() {
    return Json::parse(R"([
        {"start": 1, "name": "Snow leopard", "queries": ["snow leopard", "leopard cubs"]},
        {"start": 3, "name": "Golden eagles", "queries": ["golden eagle", "eagle flight"]},
        {"start": 5, "name": "scene", "queries": ["valley night", "river"]}])");
}

// The wording is tied to the span names. Chunk 1 holds "snow leopard" and chunk 4 holds "grey
// heron", so rewording either of them changes the preflight and runner verdicts.
const std::vector<std::string> SIX_CHUNKS = {"High in the mountains, a snow leopard waits.",
                                             "Her cubs follow the leopard across the ridge.",
                                             "Below, the valley fills with mist.",
                                             "A grey heron stands in the shallows.",
                                             "Night falls over the valley.",
                                             "The river runs on."};

}  // namespace

TEST(GateResult, TextFormAndFailures) {
    GateResult pass = make("charset", true);
    GateResult warn = make("numbers_as_words", true);
    warn.warning = true;
    // A skipped verdict keeps ok true, so it must print "skip" rather than "pass" and must not be
    // counted as a failure.
    GateResult skipped = make("charset", true);
    skipped.skipped = true;
    GateResult failed = make("kit", false);
    EXPECT_EQ(pass.str(), "<gate charset pass>");
    EXPECT_EQ(warn.str(), "<gate numbers_as_words warn>");
    EXPECT_EQ(skipped.str(), "<gate charset skip>");
    EXPECT_EQ(failed.str(), "<gate kit FAIL>");
    // A second failing verdict shows that failures() keeps the input order instead of returning
    // only the first or sorting by name.
    GateResult failed2 = make("footage_rules", false);
    const auto f = failures({pass, warn, skipped, failed, failed2});
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].name, "kit");
    EXPECT_EQ(f[1].name, "footage_rules");
    EXPECT_TRUE(failures({pass, warn}).empty());
    EXPECT_EQ(bracket_list({3, 7, 12}), "[3, 7, 12]");
    EXPECT_EQ(bracket_list({}), "[]");
    // Pins the number of gates. The runner test compares the names of a full run with this same
    // list, so adding a gate means changing the result counts there as well.
    EXPECT_EQ(std::size(GATE_ORDER), 13u);
}

TEST(Gates, ChunkStructure) {
    const Shape s = base_shape();
    struct Case {
        std::vector<long long> numbers;
        std::vector<std::string> bodies;
        Expect e;
    };
    // The reported chunks are 1-based positions, not the numbers in the headers: 1, 2, 4, 5 goes
    // wrong at positions 3 and 4, which read 4 and 5. The list stops at five, so seven wrong
    // headers (2 to 8) give only [1, 2, 3, 4, 5]. A body of blanks and line ends counts as having
    // no narration, just like an empty one.
    const Case cases[] = {
        {{1, 2, 3}, {"a", "b", "c"}, {true}},
        {{1, 2, 4, 5},
         {"a", "b", "c", "d"},
         {false, false, false, "position [3, 4] (it reads CHUNK [4, 5])", {3, 4}}},
        {{1, 1, 2}, {"a", "", "c"}, {false, false, false, "position [2, 3] (it reads CHUNK [1, 2])", {2, 3}}},
        {{2, 3, 4, 5, 6, 7, 8},
         {"a", "b", "c", "d", "e", "f", "g"},
         {false, false, false, "[1, 2, 3, 4, 5]", {1, 2, 3, 4, 5}}},
        {{}, {}, {false, false, false, "there are 0 chunks; at least 1 are needed", {}}},
        {{1, 2, 3},
         {"a", " \n\n ", ""},
         {false, false, false, "chunk(s) [2, 3] have a header and no narration", {2, 3}}},
    };
    for (const auto& c : cases)
        check(gate_chunk_structure(c.numbers, c.bodies, s), c.e, bracket_list(c.numbers));
}

// The gate takes the whole script as well as the split bodies. The text tells whether a bad
// character exists at all, and the bodies tell which chunk to name, so the two arguments must
// describe the same script.
TEST(Gates, Charset) {
    Shape s = base_shape();
    const std::string curly = "\u201cQuoted\u201d";
    check(gate_charset("CHUNK 1\nPlain.\n", {"Plain."}, s), {true}, "plain");
    // The offending characters come out in code point order (a0, e3, e9, 2014), not in the order
    // of the text, where the dash precedes the accented e. The no-break space is shown as an
    // escape because it would be invisible in the message.
    auto r = gate_charset("CHUNK 1\nS\u00e3o Paulo \u2014 caf\u00e9\u00a0\nCHUNK 2\nok\n",
                          {"S\u00e3o Paulo \u2014 caf\u00e9\u00a0", "ok"}, s);
    check(r, {false, false, false, "not plain ASCII: ['\\xa0', '\u00e3', '\u00e9', '\u2014']. Speech", {1}},
          "accents");
    EXPECT_NE(r.message.find("Chunk(s): [1]"), std::string::npos);
    EXPECT_EQ(r.detail, "S\u00e3o Paulo \u2014 caf\u00e9");  // the no-break space is white space
    // Only before the first header: no chunk to name.
    r = gate_charset(curly + "\nCHUNK 1\nPlain.\n", {"Plain."}, s);
    check(r, {false, false, false, "Chunk(s): []", {}}, "preamble");
    // At most three example lines, each cut to 90 characters.
    std::string whole;
    std::vector<std::string> bodies;
    for (int i = 0; i < 20; ++i) {
        // Each body is 127 characters long, 7 for the place name with its blank and 120 for the
        // run of x, so the cut at 90 really takes effect. Two separators in the detail mean three
        // examples out of twenty chunks.
        bodies.push_back("Troms\u00f8 " + std::string(120, 'x'));
        whole += "CHUNK " + std::to_string(i + 1) + "\n" + bodies.back() + "\n";
    }
    r = gate_charset(whole, bodies, s);
    EXPECT_EQ(std::count(r.detail.begin(), r.detail.end(), '|'), 2);
    EXPECT_EQ(r.detail.find(" | "), 91u);  // 90 code points, the o-slash taking two bytes
    s.ascii_only = false;
    r = gate_charset(curly, {curly}, s);
    check(r, {true, true, false, "the profile allows characters above ASCII"}, "skip");
    EXPECT_EQ(r.str(), "<gate charset skip>");
    // Control characters never reach the voice, whatever the profile allows; tabs and line ends are text.
    for (bool ascii_only : {true, false}) {
        s.ascii_only = ascii_only;
        // The explicit length of 14 is needed: built from the bare literal, the string would end
        // at the embedded NUL and hold only "Still ", and the test would lose both control
        // characters.
        const std::string nul("Still \0water\x1b.", 14);
        r = gate_charset("CHUNK 1\nFine.\tOk.\r\nCHUNK 2\n" + nul + "\n", {"Fine.\tOk.", nul}, s);
        check(r,
              {false,
               false,
               false,
               "control characters, which are not text and cannot be spoken: ['\\x00', '\\x1b']",
               {2}},
              "control");
        EXPECT_NE(r.message.find("Chunk(s): [2]"), std::string::npos) << r.message;
        // The counterpart of the failing case: a tab and a CR LF line end must not be taken for
        // control characters, whichever way ascii_only is set.
        r = gate_charset("CHUNK 1\nFine.\tOk.\r\n", {"Fine.\tOk."}, s);
        EXPECT_TRUE(r.ok) << r.message;
    }
}

// Digits give a warning with ok still true, so they are reported without counting as a failure.
// The parity gate in the runner depends on that.
TEST(Gates, NumbersAsWords) {
    Shape s = base_shape();
    check(gate_numbers_as_words({"No digits here."}, s), {true}, "none");
    // A hit is the whole blank-separated token, punctuation included, hence "1990," and the double
    // comma in the message. The third body has six numbers, but only the first four are quoted.
    auto r = gate_numbers_as_words({"Fine.", "In 1990, the river rose.", "1 2 3 4 5 6 now"}, s);
    check(r, {true, false, true, "chunk(s) [2, 3] still hold digits (1990,, 1, 2, 3, 4)", {2, 3}}, "digits");
    EXPECT_EQ(r.detail, "chunk 2: 1990, | chunk 3: 1, 2, 3, 4");
    EXPECT_TRUE(failures({r}).empty());
    // Digits of every script count.
    check(gate_numbers_as_words({"Year \u0661\u0669\u0669\u0660."}, s),
          {true, false, true, "chunk(s) [1]", {1}}, "arabic");
    // Once the profile allows digits the verdict is a skip and no longer a warning, even though
    // the text still holds 1990.
    s.digits_allowed = true;
    check(gate_numbers_as_words({"In 1990"}, s),
          {true, true, false, "the profile allows digits in narration"}, "skip");
}

TEST(Gates, BannedWords) {
    Shape s = base_shape();
    check(gate_banned_words({"Very well."}, s), {true, true, false, "the profile bans no words"}, "skip");
    // The list includes a hyphenated word and one with a dot to check that entries are matched
    // literally. "a.b" must not match "axb", as it would if the dot were read as a pattern, and
    // "very" must not match inside "Everything".
    s.banned_words = {"very", "suddenly", "co-op", "a.b"};
    check(gate_banned_words({"Everything is fine.", "axb is no match"}, s), {true}, "inside words");
    // Matching ignores case, as "Very" and "Co-op" show. The message merges the words of all
    // chunks, without repeats and sorted, while the detail goes chunk by chunk.
    auto r = gate_banned_words({"Very well.", "Then, suddenly, very loud.", "ok", "I joined the Co-op."}, s);
    check(r,
          {true,
           false,
           true,
           "chunk(s) [1, 2, 4] use words this genre's style list avoids: co-op, suddenly, very - spoken",
           {1, 2, 4}},
          "hits");
    // Within chunk 2 "very" comes before "suddenly" although the text has them the other way
    // round: the detail follows the order of the profile's list, not the position in the sentence.
    EXPECT_EQ(r.detail, "chunk 1: very | chunk 2: very | chunk 2: suddenly | chunk 4: co-op");
}

TEST(Gates, DoubledWords) {
    Shape s = base_shape();
    // The entry is lowercase and must also excuse "bye Bye", so allowed pairs are compared without
    // regard to case.
    s.allowed_doubled = {"bye"};
    struct Case {
        std::string body;
        bool ok;
        std::string hit;
    };
    // Only white space may stand between the two words for a pair to count. A comma (chug, chug)
    // or a hyphen (tuco-tuco) breaks it, while a line end does not. Both words must be whole, so
    // "the theory" passes. The hit is quoted as written, with its capitals and its line end, and
    // three in a row are reported as one pair.
    const Case cases[] = {
        {"The the river.", false, "(The the)"},
        {"chug, chug, chug went the train", true, ""},
        {"the tuco-tuco digs", true, ""},
        {"in nineteen nineteen", true, ""},
        {"bye Bye now", true, ""},
        {"that that that", false, "(that that)"},
        {"it was\nwas there", false, "(was\nwas)"},
        {"the theory holds", true, ""},
    };
    for (const auto& c : cases) {
        // The harmless first body moves the case to chunk 2, so a 0-based index or a fixed chunk 1
        // would show up in the check below.
        const auto r = gate_doubled_words({"Fine.", c.body}, s);
        EXPECT_EQ(r.ok, c.ok) << c.body;
        if (!c.ok) {
            EXPECT_NE(r.message.find(c.hit), std::string::npos) << r.message;
            EXPECT_EQ(r.chunks, (std::vector<long long>{2}));
        }
    }
}

// Two rules are tested together: the same sentence twice, and different sentences with the same
// opening of prefix_chars characters. The second rule can be turned off without the first.
TEST(Gates, RepeatedSentence) {
    Shape s = base_shape();
    // The three texts are measured around the limit of 40. This one and the next agree through
    // "into the " with its blank, which is exactly 40 characters, so they fail. The 30-character
    // text is too short to share 40 with anything and passes.
    const std::string a50 = "The otter slides down the bank into the cold water";  // 50 characters
    const std::string b50 = "The otter slides down the bank into the dark river";  // shares 40
    const std::string a30 = "The otter slides down the bank";
    struct Case {
        std::string body;
        Json k;
        bool ok;
    };
    // A short sentence may be repeated, and it does not separate its neighbours either: with
    // "Yes." in between, the two river sentences still count as consecutive. A limit of 0 or null
    // lets the 40-character opening through.
    const Case cases[] = {
        {"Short and same. Short and same.", 40, true},
        {"The river rises in the night. The river rises in the night.", 40, false},
        {"The river rises in the night. Yes. The river rises in the night.", 40, false},
        {a50 + ". " + b50 + ".", 40, false},
        {a30 + ". " + a30 + " into the cold water.", 40, true},
        {a50 + ". " + b50 + ".", 0, true},
        {a50 + ". " + b50 + ".", nullptr, true},
        {"And so it goes, again and again. And so it goes, again and again.", 40, true},
    };
    // The refrain is stored in lowercase with its full stop, while the narration has a capital A.
    // It matches because sentences are compared in lowercase, which the detail checked further
    // down also shows.
    s.allowed_refrains = {"and so it goes, again and again."};
    for (const auto& c : cases) {
        s.prefix_chars = c.k;
        EXPECT_EQ(gate_repeated_sentence({c.body}, s).ok, c.ok) << c.body;
    }
    s.prefix_chars = 40;
    // Sentences are compared only within one body, so the end of one chunk and the start of the
    // next may be identical.
    check(gate_repeated_sentence({"The river rises in the night.", "The river rises in the night."}, s),
          {true}, "across chunks");
    auto r = gate_repeated_sentence({"Fine.", a50 + ". " + b50 + "."}, s);
    check(r, {false, false, false, "sharing their first 40 characters. Rewrite", {2}}, "prefix");
    EXPECT_EQ(r.detail, "chunk 2: " + std::string("the otter slides down the bank into the dark river."));
    // Zero switches off only the comparison of openings. The identical sentence still fails, and
    // the message then speaks of the same sentence and no longer of a number of characters.
    s.prefix_chars = 0;
    r = gate_repeated_sentence({"The river rises in the night. The river rises in the night."}, s);
    EXPECT_NE(r.message.find("contain the same sentence twice in a row. Rewrite"), std::string::npos);
    // A prefix length the gate cannot use is a failing verdict, not an exception.
    s.prefix_chars = "40";
    r = gate_repeated_sentence({"Fine."}, s);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("consecutive_prefix_chars must be a whole number"), std::string::npos);
    s.repeated_sentence_gate = false;
    check(gate_repeated_sentence({"x"}, s), {true, true, false, "the profile turns this gate off"}, "skip");
}

TEST(Gates, WordBand) {
    Shape s = base_shape();
    // 100 bodies of 200 words make the 20000 in the message. Each body ends in a blank, which must
    // not count as one more word.
    std::vector<std::string> bodies(100, std::string());
    for (auto& b : bodies)
        for (int i = 0; i < 200; ++i) b += "word ";
    EXPECT_EQ(gate_word_band(bodies, s).message, "20000 words, about 116 minutes");
    EXPECT_EQ(gate_word_band({}, s).message, "0 words, about 0 minutes");
    // A speaking rate of zero must yield 0 minutes instead of a division by zero, and the word
    // count is still reported.
    s.wpm = 0;
    EXPECT_EQ(gate_word_band({"one two"}, s).message, "2 words, about 0 minutes");
}

TEST(MontageTables, TuplesAndCoverage) {
    // The spans mix kinds on purpose: a start given as text, one with a fraction, numbers among
    // the categories and queries, and 1 in place of true.
    const Json spans = Json::parse(R"([
        {"start": "1", "name": "A", "ambient": 1, "categories": ["x", 2]},
        {"start": 3.7, "name": "B", "footage": "b", "queries": ["q"], "apart": 5, "pictured": ""},
        {"start": 5, "name": "C", "queries": ["q1", "q2", "q3", 4], "people": true}])");
    const Json t = spans_to_tuples(spans);
    // Each span becomes a fixed list of eleven entries, so positions matter. Starts become whole
    // numbers ("1" gives 1, 3.7 gives 3) and numbers in text fields become strings. The first two
    // queries have slots of their own, a single query fills both of them, and from the third on
    // they go into the last list.
    EXPECT_EQ(t[0], Json::parse(R"([1, "A", "", "", "", true, false, ["x", "2"], false, "", []])"));
    EXPECT_EQ(t[1], Json::parse(R"([3, "B", "b", "q", "q", false, false, [], false, "5", []])"));
    EXPECT_EQ(t[2], Json::parse(R"([5, "C", "", "q1", "q2", false, true, [], false, "", ["q3", "4"]])"));
    // A span runs up to the chunk before the next start, and the last one runs to the chunk count
    // passed in. Starts 1, 3 and 5 over six chunks give 1-2, 3-4 and 5-6. The index is 0-based,
    // while first and last are chunk numbers.
    const auto cov = span_coverage(spans, 6);
    ASSERT_EQ(cov.size(), 3u);
    EXPECT_EQ(std::make_tuple(cov[1].index, cov[1].first, cov[1].last), std::make_tuple(1LL, 3LL, 4LL));
    EXPECT_EQ(std::make_tuple(cov[2].first, cov[2].last), std::make_tuple(5LL, 6LL));
}

TEST(MontageTables, AnchorGap) {
    Shape s = base_shape();
    struct Case {
        const char* starts;
        bool ok;
        std::string message;
    };
    // A span may start on the last chunk, so [1, 3, 6] passes and 7 does not. Repeats are listed
    // once per value, as in [4, 9] for two doubled starts, and have wording of their own, apart
    // from starts that merely go down. [2, 1, 1] breaks several rules and must still mention the
    // wrong first chunk.
    const Case cases[] = {
        {"[1, 3, 5]", true, ""},
        {"[1, 3, 6]", true, ""},
        {"[]", false, "there are no spans at all, so no chunk has footage mapped to it."},
        {"[2, 1, 1]", false, "the first span starts at chunk 2. It must start at chunk 1"},
        {"[1, 3, 3, 7]", false, "Repeated starts: [3]."},
        {"[1, 4, 4, 9, 9]", false, "Repeated starts: [4, 9]."},
        {"[1, 5, 3]", false, "They are out of order."},
        {"[1, 3, 7]", false, "a span starts at chunk 7 but the episode ends at chunk 6."},
    };
    for (const auto& c : cases) {
        Json spans = Json::array();
        for (const auto& st : Json::parse(c.starts)) spans.push_back({{"start", st}, {"name", "x"}});
        const auto r = gate_anchor_gap(spans, s);
        EXPECT_EQ(r.ok, c.ok) << c.starts;
        EXPECT_NE(r.message.find(c.message), std::string::npos) << c.starts << ": " << r.message;
        EXPECT_EQ(r.source, "native");
        if (!c.ok) {
            EXPECT_EQ(r.target, "spans");
        }
    }
    // A malformed span is a failing verdict naming its position.
    for (const char* bad : {R"([{"start": 1}, "x"])", R"([{"start": 1}, {"name": "no start"}])",
                            R"([{"start": 1}, {"start": "soon"}])", R"({"start": 1})"}) {
        const auto r = gate_anchor_gap(Json::parse(bad), s);
        EXPECT_FALSE(r.ok) << bad;
        EXPECT_EQ(r.target, "spans");
    }
    // The position in the message is 1-based, so the second entry is called span 2.
    EXPECT_NE(gate_anchor_gap(Json::parse(R"([{"start": 1}, {"start": "soon"}])"), s).message.find("span 2"),
              std::string::npos);
    // An empty table fails while the gate is on, as shown above, so the skip here proves that the
    // switch is looked at before the spans.
    s.zero_anchor_gap = false;
    const auto r = gate_anchor_gap(Json::array(), s);
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.skipped);
    EXPECT_EQ(r.message, "the profile turns the anchor gate off");
}

TEST(MontageTables, Preflight) {
    Shape s = base_shape();
    Json spans = six_chunk_spans();
    // This span now has two faults: one query where two are needed, and a name missing from its
    // chunks. The exact message below shows that queries are checked first and that the gate stops
    // there without getting to the names.
    spans[1]["queries"] = Json::array({"golden eagle"});
    auto r = gate_montage_preflight(SIX_CHUNKS, spans, s);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message,
              "subject(s) ['Golden eagles'] have fewer than 2 stock-footage queries. Every subject needs "
              "somewhere to "
              "get clips from.");
    EXPECT_EQ(r.target, "spans");

    spans = six_chunk_spans();
    // With its queries restored, the same span fails on the name alone. Neither "golden" nor
    // "eagles" occurs in chunks 3-4, and the detail line gives the range and the words that were
    // looked for.
    r = gate_montage_preflight(SIX_CHUNKS, spans, s);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message.rfind("1 subject(s) are never mentioned anywhere in the chunks they cover, so", 0),
              0u);
    EXPECT_EQ(r.detail, "      Golden eagles                chunks 3-4  looked for: golden, eagles");

    spans[1]["name"] = "Grey herons";
    r = gate_montage_preflight(SIX_CHUNKS, spans, s);
    EXPECT_TRUE(r.ok) << r.message;
    // Making "grey" a stopword leaves only "herons" to search for. It still matches "heron" in
    // chunk 4, because a plural of six letters is cut back to its stem.
    s.stopwords.insert("grey");
    // Every span here covers two chunks, so a limit of one puts all three in the detail. Overlong
    // spans are only noted there: the verdict stays a pass.
    s.max_span_chunks = 1;
    r = gate_montage_preflight(SIX_CHUNKS, spans, s);
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.message, "3 subjects, every one named in its own chunks");
    EXPECT_EQ(r.detail, "3 span(s) run longer than 1 chunks: Snow leopard 1-2, Grey herons 3-4, scene 5-6");

    // Names: all stopwords, "scene" with blanks, word-start stems, five-letter plurals, chunks past the end.
    s = base_shape();
    struct Case {
        std::string name;
        std::vector<std::string> chunks;
        bool named;
    };
    // One content word in the covered chunks is enough. A match must begin at a word start, which
    // a hyphen provides (snow-leopard) and a run-together word does not (snowleopard). "Eagles" is
    // searched as a stem and so finds "eaglet", while the five-letter "Birds" must appear in full.
    // A name made up of stopwords leaves nothing to find and fails.
    const Case cases[] = {
        {"The old one", {"The old one walks."}, false},
        {"  Scene ", {"Nothing relevant."}, true},
        {"Leopard", {"Two snow-leopard cubs."}, true},
        {"Leopard", {"A snowleopard."}, false},
        {"Eagles", {"An eaglet calls."}, true},
        {"Birds", {"A bird sings."}, false},
        {"Birds", {"The birds sing."}, true},
        {"Owl's nest", {"An owl hoots."}, false},  // owl's is five characters: searched whole
        {"Owl's nest", {"The owl's nest."}, true},
    };
    for (const auto& c : cases) {
        // The single span starts at chunk 1 and has two queries, so it gets past the query check
        // and only the name decides the outcome.
        Json one = Json::array({{{"start", 1}, {"name", c.name}, {"queries", {"a", "b"}}}});
        const auto v = gate_montage_preflight(c.chunks, one, s);
        EXPECT_EQ(v.ok, c.named) << c.name << ": " << v.message;
        if (c.name == "The old one") {
            EXPECT_NE(v.detail.find("(the name is all stopwords)"), std::string::npos);
        }
    }
    Json past = Json::array({{{"start", 1}, {"name", "River"}, {"queries", {"a", "b"}}}});
    EXPECT_TRUE(gate_montage_preflight({"The river."}, past, s).ok);  // chunks 2-6 do not exist

    // One query is enough with a non-empty sentences map; not with an empty one.
    Json sent =
        Json::array({{{"start", 1}, {"name", "River"}, {"queries", {"a"}}, {"sentences", {{"a", {"x"}}}}}});
    EXPECT_TRUE(gate_montage_preflight({"The river."}, sent, s).ok);
    sent[0]["sentences"] = Json::object();
    EXPECT_FALSE(gate_montage_preflight({"The river."}, sent, s).ok);

    // Twelve off-topic spans: counted 12, ten detail lines; nine short of queries: eight named.
    Json many = Json::array();
    // After the rescale below to twelve chunks, the starts 1 to 12 give each span exactly one
    // chunk, so no span can borrow a mention from another one's text.
    for (int i = 0; i < 12; ++i)
        many.push_back({{"start", i + 1}, {"name", "Walrus"}, {"queries", {"a", "b"}}});
    s.rescale(12);
    r = gate_montage_preflight(std::vector<std::string>(12, "nothing"), many, s);
    EXPECT_EQ(r.message.substr(0, 3), "12 ");
    // Nine line ends separate ten lines: the detail is capped while the message gives the full
    // count of 12.
    EXPECT_EQ(std::count(r.detail.begin(), r.detail.end(), '\n'), 9);
    for (int i = 0; i < 9; ++i) many[i]["queries"] = Json::array();
    r = gate_montage_preflight(std::vector<std::string>(12, "walrus"), many, s);
    // Names are quoted in the message, so 16 quote marks are eight names out of the nine spans
    // without queries. The narration now says "walrus", which leaves the queries as the only
    // fault.
    EXPECT_EQ(std::count(r.message.begin(), r.message.end(), '\''), 16);

    EXPECT_EQ(gate_montage_preflight(SIX_CHUNKS, Json::array(), s).message,
              "there are no spans, so there is nothing to check.");
    EXPECT_FALSE(gate_montage_preflight(SIX_CHUNKS,
                                        Json::parse(R"([{"start": 1, "name": 7, "queries": ["a","b"]}])"), s)
                     .ok);
    // A name stored as null reads as no name: the span is off topic, not malformed.
    r = gate_montage_preflight(SIX_CHUNKS,
                               Json::parse(R"([{"start": 1, "name": null, "queries": ["a","b"]}])"), s);
    EXPECT_NE(r.detail.find("(the name is all stopwords)"), std::string::npos) << r.message;
}

namespace {

// The starts are passed as JSON text, so a test can supply strings or fractions as easily as
// numbers. Each zone gets a distinct name that is valid as a folder name, and two queries, so it
// passes those checks until a test changes it.
Json zones_of(const char* starts) {
    Json zones = Json::array();
    int i = 0;
    for (const auto& st : Json::parse(starts))
        zones.push_back({{"start", st}, {"name", "zone" + std::to_string(++i)}, {"queries", {"a", "b"}}});
    return zones;
}

Json chapters_of(const char* chunks) {
    Json out = Json::array();
    for (const auto& c : Json::parse(chunks)) out.push_back({{"chunk", c}, {"title", "t"}});
    return out;
}

// Sets the table limits to fit the six-chunk fixtures: three spans sit exactly on the upper bound,
// and exactly three chapters are required, the first at chunk 1.
Shape table_shape() {
    Shape s = base_shape();
    s.spans_min = 2;
    s.spans_max = 3;
    s.zones_min = 1;
    s.zones_max = 4;
    s.chapters_count = 3;
    s.chapters_first = 1;
    return s;
}

}  // namespace

TEST(MontageTables, MontageData) {
    const Shape s = table_shape();
    const Json spans3 = six_chunk_spans();
    struct Case {
        Json spans, zones, chapters;
        bool ok;
        std::string message, target;
    };
    // Bad rows are built so that the named problem shows up among any others. The second row has
    // wrong zones too, yet its target is "spans", because the target comes from the first problem
    // found. The row with chapter 0 breaks two rules at once, and both texts appear joined by ";
    // ". In the last row "1" and 3.9 are read as chunks 1 and 3.
    const Case cases[] = {
        {spans3, zones_of("[1, 3, 6]"), chapters_of("[1, 3, 5]"), true, "3 spans, 3 zones, 3 chapters",
         "parts"},
        {Json::array({spans3[0]}), zones_of("[3, 8]"), chapters_of("[1, 3, 5]"), false,
         "there are 1 spans; this genre wants 2 to 3", "spans"},
        {spans3, zones_of("[3, 5]"), chapters_of("[1, 3, 5]"), false,
         "the first zone starts at chunk 3; it must start at 1", "zones"},
        {spans3, zones_of("[1, 5, 5, 6]"), chapters_of("[1, 3, 5]"), false,
         "do not fit the format: zone starts must ascend and be unique", "zones"},
        {spans3, zones_of("[1, 6, 5]"), chapters_of("[1, 3, 5]"), false,
         "zone starts must ascend and be unique", "zones"},
        {spans3, zones_of("[1, 7]"), chapters_of("[1, 3, 5]"), false,
         "a zone starts past the end of the episode", "zones"},
        {spans3, zones_of("[1, 3]"), chapters_of("[1, 3]"), false,
         "there are 2 chapters; this genre wants exactly 3", "chapters"},
        {spans3, zones_of("[1, 3]"), chapters_of("[0, 3, 5]"), false,
         "the first chapter is at chunk 0; it must be at chunk 1 so the player has a mark at zero; a chapter "
         "points at a "
         "chunk outside 1..6",
         "chapters"},
        {spans3, zones_of("[1, 3]"), chapters_of("[1, 5, 3]"), false,
         "chapter chunks must ascend and be unique", "chapters"},
        {spans3, zones_of("[\"1\", 3.9]"), chapters_of("[\"1\", 3, 5]"), true, "3 spans, 2 zones", "parts"},
    };
    for (const auto& c : cases) {
        const auto r = gate_montage_data(c.spans, c.zones, c.chapters, s);
        EXPECT_EQ(r.ok, c.ok) << c.message << " / " << r.message;
        EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
        EXPECT_EQ(r.target, c.target) << r.message;
        if (!c.ok) {
            EXPECT_EQ(r.message.rfind("the montage tables do not fit the format: ", 0), 0u);
        }
    }

    // Several problems: all of them, "; " in the message, " | " in the detail, the target of the first.
    auto r = gate_montage_data(Json::array({spans3[0]}), zones_of("[2]"), chapters_of("[1]"), s);
    EXPECT_EQ(
        r.detail,
        "there are 1 spans; this genre wants 2 to 3 | the first zone starts at chunk 2; it must start at 1 | "
        "there are 1 chapters; this genre wants exactly 3");
    EXPECT_EQ(r.target, "spans");

    // Only the first zone short of queries is named; a zone without name or queries shows None.
    Json zones = zones_of("[1, 3, 5]");
    // Both the second and the third zone are left with one query. The exact message below names
    // only zone2.
    zones[1]["queries"] = Json::array({"one"});
    zones[2]["queries"] = Json::array({"one"});
    r = gate_montage_data(spans3, zones, chapters_of("[1, 3, 5]"), s);
    EXPECT_EQ(r.message,
              "the montage tables do not fit the format: zone 'zone2' has fewer than two scenery queries");
    zones = Json::parse(R"([{"start": 1}])");
    r = gate_montage_data(spans3, zones, chapters_of("[1, 3, 5]"), s);
    EXPECT_EQ(r.message,
              "the montage tables do not fit the format: zone None has fewer than two scenery queries");

    // A zone named "spanish moss" is a zone problem, whatever word its name holds.
    zones = zones_of("[1, 3]");
    zones[0]["name"] = "spanish moss";
    zones[0]["queries"] = Json::array();
    EXPECT_EQ(gate_montage_data(spans3, zones, chapters_of("[1, 3, 5]"), s).target, "zones");

    // Wrong kinds are problems of the gate, never exceptions.
    r = gate_montage_data(spans3, Json::parse(R"([{"start": "soon", "name": "a", "queries": ["a","b"]}, 7])"),
                          Json::parse(R"([{"title": "x"}, {"chunk": 3}, {"chunk": 5}])"), s);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("zone 1 has no start chunk"), std::string::npos);
    EXPECT_NE(r.message.find("zone 2 is not a record: 7"), std::string::npos);
    EXPECT_NE(r.message.find("chapter 1 has no chunk"), std::string::npos);
    EXPECT_FALSE(gate_montage_data(spans3, Json("zones"), chapters_of("[1, 3, 5]"), s).ok);
}

TEST(MontageTables, FolderNamesAreOnePlainName) {
    const Shape s = table_shape();
    // Separators, a leading dot, two dots in a row anywhere, control characters and the empty name
    // are refused, while blanks, capitals and accented letters are allowed. The length limit lies
    // somewhere between 200 and 300 characters. The NUL entry needs its explicit length, or it
    // would shrink to the valid name "a".
    const std::pair<std::string, bool> names[] = {
        {"forest_floor", true},
        {"Deep sea 2", true},
        {"caf\u00e9", true},
        {"../../x", false},
        {"/etc", false},
        {"a\\b", false},
        {"..", false},
        {".hidden", false},
        {"a\tb", false},
        {std::string("a\0b", 3), false},
        {"", false},
        {"a..b", false},
        {std::string(200, 'a'), true},
        {std::string(300, 'a'), false},
    };
    for (const auto& [name, good] : names) {
        // An empty return value means the name is usable. The same names then go through the table
        // gate, so the helper and the gate cannot drift apart unnoticed.
        EXPECT_EQ(folder_name_problem(name).empty(), good) << name;
        Json zones = zones_of("[1, 3]");
        zones[1]["name"] = name;
        const auto z = gate_montage_data(six_chunk_spans(), zones, chapters_of("[1, 3, 5]"), s);
        EXPECT_EQ(z.ok, good) << name << ": " << z.message;
        if (!good) {
            EXPECT_NE(z.message.find("cannot be a folder name"), std::string::npos);
            EXPECT_EQ(z.target, "zones");
        }
        // A span's footage field is a sentence, not a folder: whatever it holds, the tables pass.
        Json spans = six_chunk_spans();
        spans[2]["footage"] = name;
        const auto f = gate_montage_data(spans, zones_of("[1, 3]"), chapters_of("[1, 3, 5]"), s);
        EXPECT_TRUE(f.ok) << name << ": " << f.message;
    }
    Json zones = zones_of("[1, 3]");
    // A name that is a number is refused rather than turned into the text 42.
    zones[0]["name"] = 42;
    EXPECT_FALSE(gate_montage_data(six_chunk_spans(), zones, chapters_of("[1, 3, 5]"), s).ok);
}

TEST(FootageRules, Gate) {
    const Shape s = base_shape();
    // The smallest rule set that counts as given: the four required keys, each with an empty list.
    // Leaving one out is an error, as the row with ban_words alone shows.
    const Json asked_empty =
        Json::parse(R"({"ban_words": [], "scenery_must": [], "extra_scenery": [], "habitat_terms": []})");
    struct Case {
        Json rules;
        bool ok, skipped;
        std::string message;
    };
    // Returns a patched copy of the base set. The update replaces a key's whole value instead of
    // merging lists, so each row starts from four empty lists and differs in one key.
    auto with = [&](const char* patch) {
        Json r = asked_empty;
        r.update(Json::parse(patch));
        return r;
    };
    const std::string not_object =
        "the footage rules must be a JSON object with the keys ban_words, scenery_must, extra_scenery, "
        "habitat_terms, "
        "people_words, pixabay_categories, creature_words, apart_signs, built_words, world, general_scene, "
        "ridden, "
        "library, hour";
    // Null, an empty object and an empty array all mean that no rules were given and are skipped,
    // but "", 0 and false are the wrong kind and fail. Inside a rule set, null reads as an empty
    // list. At most three offending words are named, so A to D gives (A, B, C). The total counts
    // list entries, including those under apart_signs, but not world or hour.
    const Case cases[] = {
        {nullptr, true, true, "no footage rules given; the factory derives the habitat words from the zones"},
        {Json::object(), true, true, "no footage rules given"},
        {Json::array(), true, true, "no footage rules given"},
        {"", false, false, not_object},
        {0, false, false, not_object},
        {false, false, false, not_object},
        {Json::array({"x"}), false, false, not_object},
        {Json::parse(R"({"ban_words": []})"), false, false,
         "the footage rules do not fit: missing key(s) scenery_must, extra_scenery, habitat_terms - give an "
         "empty list"},
        {asked_empty, true, false, "0 footage rule word(s) across the lists"},
        {with(R"({"ban_words": ["people"]})"), true, false, "1 footage rule word(s)"},
        {Json::parse(R"({"ban_word": [], "scenery_must": [], "extra_scenery": [], "habitat_terms": []})"),
         false, false, "unknown key(s) ban_word; the keys are ban_words, scenery_must"},
        {with(R"({"ban_words": "people"})"), false, false, "fit: ban_words must be a list of strings"},
        {with(R"({"ban_words": ["A", "B", "C", "D"]})"), false, false,
         "ban_words must be lowercase (A, B, C)"},
        {with(R"({"ban_words": [" ", "Big", "caf\u00e9"]})"), false, false,
         "ban_words holds an empty entry; ban_words must be lowercase (Big); ban_words must be plain ASCII "
         "(caf\u00e9)"},
        {with(R"({"world": "deep sea"})"), true, false, "0 footage"},
        {with(R"({"world": "Deep Sea"})"), false, false, "world must be one lowercase word"},
        {with(R"({"hour": ["night"]})"), false, false, "hour must be one lowercase word"},
        {with(R"({"apart_signs": {}})"), true, false, "0 footage"},
        {with(R"({"apart_signs": {"herd": ["Cow"]}})"), false, false,
         "apart_signs must be an object of family"},
        {with(R"({"apart_signs": {"herd": "cow"}})"), false, false,
         "apart_signs must be an object of family"},
        {with(R"({"apart_signs": {"herd": ["caf\u00e9", "cow"]}})"), true, false, "1 footage rule word(s)"},
        {Json::parse(R"({"ban_words": null, "scenery_must": [], "extra_scenery": [], "habitat_terms": []})"),
         true, false, "0 footage"},
    };
    for (const auto& c : cases) {
        const auto r = gate_footage_rules(c.rules, s);
        EXPECT_EQ(r.ok, c.ok) << c.rules.dump() << ": " << r.message;
        EXPECT_EQ(r.skipped, c.skipped) << c.rules.dump();
        EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
        // A failure points back to the kit, while a pass or a skip keeps the default target
        // "parts".
        EXPECT_EQ(r.target, c.ok ? "parts" : "kit");
    }
    // Presence is a different question from validity. The four empty lists pass the gate but hold
    // no words, so they count as absent, and so do a world and hour on their own, an unknown key,
    // and a value that is not an object.
    EXPECT_FALSE(footage_rules_present(asked_empty));
    EXPECT_TRUE(footage_rules_present(with(R"({"ban_words": ["people"]})")));
    EXPECT_FALSE(footage_rules_present(with(R"({"world": "sea", "hour": "dusk"})")));
    EXPECT_FALSE(footage_rules_present(Json::parse(R"({"other": ["x"]})")));
    EXPECT_FALSE(footage_rules_present(Json::array({"x"})));
    EXPECT_EQ(FOOTAGE_RULE_ASKED(),
              (std::vector<std::string>{"ban_words", "scenery_must", "extra_scenery", "habitat_terms"}));
}

TEST(Kit, Gate) {
    Shape s = base_shape();
    // With no kit fields in the profile there is nothing to check, so even an empty kit is skipped
    // rather than failed.
    EXPECT_TRUE(gate_kit(Json::object(), s).skipped);
    s.kit_fields = Json::parse(R"({
        "title": {"type": "string", "max_chars": 10},
        "tags": {"type": "string[]", "count": 3},
        "hook": {"type": "string", "must_end_with": "?"},
        "notes": {"type": "paragraph[]", "required": false}})");
    struct Case {
        Json kit;
        bool ok;
        std::string message;
    };
    // Leaves out the optional notes field and ends the hook with a blank after the question mark.
    // It passes, so trailing white space is ignored when the required ending is checked.
    const Json good = Json::parse(R"({"title": "Owls", "tags": ["a", "b", "c"], "hook": "Who? "})");
    auto with = [&](const char* patch) {
        Json k = good;
        k.update(Json::parse(patch));
        return k;
    };
    // "4 fields" is the number of fields in the profile, not in the kit, which has three. An empty
    // string or list counts as missing: an error for title and tags, but accepted for the optional
    // notes, even though "" is not a list. Repeated characters are listed once, so the two
    // accented letters appear as one entry.
    const Case cases[] = {
        {good, true, "4 fields"},
        {with(R"({"title": ""})"), false, "not usable: title is missing"},
        {with(R"({"tags": []})"), false, "tags is missing"},
        {with(R"({"notes": ""})"), true, "4 fields"},
        {with(R"({"notes": "one text"})"), false, "notes should be a list of strings"},
        {with(R"({"title": ["Owls"]})"), false, "title should be one string"},
        {with(R"({"tags": ["a", 2, "c"]})"), false, "tags should be a list of strings"},
        {with(R"({"tags": ["a", "b"]})"), false, "tags has 2 entries, it needs 3"},
        {with(R"({"title": "Owls at dusk"})"), false, "title is 12 characters, the limit is 10"},
        {with(R"({"title": "Owls \u00e9t\u00e9\u2014"})"), false,
         "title contains non-ASCII characters ['\u00e9', '\u2014']"},
        {with(R"({"hook": "Who."})"), false, "hook must end with '?'"},
        {Json::array({"x"}), false, "the kit must be a JSON object"},
    };
    for (const auto& c : cases) {
        const auto r = gate_kit(c.kit, s);
        EXPECT_EQ(r.ok, c.ok) << c.kit.dump() << ": " << r.message;
        EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
        EXPECT_EQ(r.target, c.ok ? "parts" : "kit");
    }
    // A count of 3 still lets the length check run; a fraction in the profile turns a check off.
    s.kit_fields["tags"]["max_chars"] = 3;
    // Two entries of two characters measure 5, not 4, so a list is measured as one text with a
    // single character between entries.
    auto r = gate_kit(with(R"({"tags": ["ab", "cd"]})"), s);
    EXPECT_EQ(r.detail, "tags has 2 entries, it needs 3 | tags is 5 characters, the limit is 3");
    // The good tags "a", "b", "c" also measure 5 and would break a limit of 3. Passing with 3.0
    // therefore shows that the check is really off, not that the tags happened to fit.
    s.kit_fields["tags"]["max_chars"] = 3.0;
    EXPECT_TRUE(gate_kit(good, s).ok);
    // Eight problems: six in the message, eight in the detail.
    s.kit_fields = Json::object();
    for (int i = 0; i < 8; ++i) s.kit_fields["f" + std::to_string(i)] = {{"type", "string"}};
    r = gate_kit(Json::object(), s);
    // Five semicolons separate the six problems kept in the message, and seven bars below separate
    // all eight in the detail. The kit is empty, so each of the eight required fields is missing.
    EXPECT_EQ(std::count(r.message.begin(), r.message.end(), ';'), 5);
    EXPECT_EQ(std::count(r.detail.begin(), r.detail.end(), '|'), 7);
    // A profile whose fields are not a map is a failing verdict.
    s.kit_fields = Json::array({"title"});
    EXPECT_FALSE(gate_kit(good, s).ok);
}

TEST(Package, CountsAndBodies) {
    Package empty;
    EXPECT_EQ(empty.word_count(), 0);
    EXPECT_TRUE(empty.chunk_bodies().empty());
    EXPECT_TRUE(empty.plan.empty());
    Package p;
    // The first part has text above its first header and the second has text above its own. The
    // former belongs to no chunk and is dropped. The latter continues chunk 1 after a line end, so
    // the count is 2 + 2 + 1 = 5, without the header lines.
    p.parts_text = {"Preamble words\nCHUNK 1\nTwo words", "tail words\nCHUNK 2\nOne"};
    EXPECT_EQ(p.word_count(), 5);  // the later part's top joins chunk 1
    EXPECT_EQ(p.chunk_bodies(), (std::vector<std::string>{"Two words\ntail words", "One"}));
    // Without a header there are no chunks, so the count is 0 even though the text has four words.
    p.parts_text = {"no headers at all"};
    EXPECT_EQ(p.word_count(), 0);
    EXPECT_EQ(std::string(Package::FILES[4].file), "footage_rules.json");
}

namespace {

// A package that passes with table_shape(). The chunks are split over two parts so that joining is
// covered, and the second span is renamed because its original name fails the preflight. No
// footage rules are set, which makes the last gate a skip.
Package good_package() {
    Package p;
    p.parts_text = {
        "CHUNK 1\n" + SIX_CHUNKS[0] + "\nCHUNK 2\n" + SIX_CHUNKS[1] + "\nCHUNK 3\n" + SIX_CHUNKS[2],
        "CHUNK 4\n" + SIX_CHUNKS[3] + "\nCHUNK 5\n" + SIX_CHUNKS[4] + "\nCHUNK 6\n" + SIX_CHUNKS[5]};
    p.spans = six_chunk_spans();
    p.spans[1]["name"] = "Grey heron";
    p.zones = zones_of("[1, 4]");
    p.chapters = chapters_of("[1, 3, 5]");
    return p;
}

std::vector<std::string> names_of(const std::vector<GateResult>& results) {
    std::vector<std::string> out;
    for (const auto& r : results) out.push_back(r.name);
    return out;
}

}  // namespace

TEST(Runner, RunsEveryGateInOrder) {
    Shape s = table_shape();
    // The runner takes the shape by reference and changes the caller's object, so the caller can
    // read the real chunk count afterwards.
    s.rescale(220);  // the runner fits it back to the script's six chunks
    auto results = run_all(good_package(), s);
    EXPECT_EQ(s.chunk_count, 6);
    EXPECT_EQ(names_of(results), std::vector<std::string>(std::begin(GATE_ORDER), std::end(GATE_ORDER)));
    // Indexing an empty list looks wrong here, but the streamed message is evaluated only when the
    // expectation fails, and then there is at least one failure to show.
    EXPECT_TRUE(failures(results).empty()) << failures(results)[0].message;
    EXPECT_TRUE(results[7].skipped);
    EXPECT_EQ(results[7].message, "no build factory is configured, so only the writer's own gates ran");
    EXPECT_TRUE(results[12].skipped);  // no footage rules

    // Broken headers: one verdict, the shape still fitted to the header count.
    Package broken = good_package();
    // Six headers remain, but they read 1, 2, 3, 5, 6, 7. The structure gate fails and the run
    // ends there, since the later gates work with chunk numbers.
    broken.parts_text[1] = "CHUNK 5\nx\nCHUNK 6\ny\nCHUNK 7\nz";
    Shape s2 = table_shape();
    results = run_all(broken, s2);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].name, "chunk_structure");
    EXPECT_FALSE(results[0].ok);

    // No chunk at all: the shape is left as it was.
    Package none;
    none.parts_text = {"no headers"};
    Shape s3 = table_shape();
    results = run_all(none, s3);
    EXPECT_EQ(results.size(), 1u);
    EXPECT_EQ(s3.chunk_count, 6);

    // A doubled word: no parity verdict, the montage gates still run.
    Package doubled = good_package();
    // The words are added to the end of chunk 6 and fail the doubled word gate. That removes
    // exactly one verdict, 13 becoming 12, because a failed narration gate holds back only the
    // parity gate.
    doubled.parts_text[1] += " the the end.";
    Shape s4 = table_shape();
    results = run_all(doubled, s4);
    EXPECT_EQ(results.size(), 12u);
    for (const auto& r : results) EXPECT_NE(r.name, "factory_parity");

    // Digits are only a warning: the parity gate still runs.
    Package digits = good_package();
    digits.parts_text[0] += " In 1990.";
    Shape s5 = table_shape();
    results = run_all(digits, s5);
    EXPECT_EQ(results.size(), 13u);

    // A failing anchor gate leaves the preflight out.
    Package late = good_package();
    // With the first span at chunk 2, chunk 1 has no footage and the anchor gate fails. The
    // preflight relies on valid ranges and is left out, while the table gate and the footage rules
    // still report, giving 12 verdicts.
    late.spans[0]["start"] = 2;
    Shape s6 = table_shape();
    results = run_all(late, s6);
    EXPECT_EQ(names_of(results).back(), "footage_rules");
    EXPECT_EQ(results[results.size() - 3].name, "montage_data");
    EXPECT_EQ(results.size(), 12u);
}

TEST(Rules, Prose) {
    // This shape is not rescaled, so the prose shows the default of 220 chunks and the default
    // word band. The exact strings below must be updated together with those defaults or the
    // wording.
    Shape s = resolve_shape(nullptr, nullptr);
    s.banned_words = {"very", "suddenly"};
    auto lines = describe_rules(s);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0],
              "- Exactly 220 chunks, numbered CHUNK 1 to CHUNK 220, contiguous, one paragraph each.");
    EXPECT_EQ(
        lines[3],
        "- Total words between 19000 and 21500. Aim for 19000 to 21500 so the first build clears the floor.");
    EXPECT_EQ(lines[4],
              "- No sentence repeated back to back, and no two consecutive sentences sharing their first 40 "
              "characters. "
              "Vary the opening words of consecutive sentences.");
    // The words appear in the order the profile lists them, unlike in the banned word gate's
    // message, which sorts them.
    EXPECT_EQ(lines[5], "- Never use these words: very, suddenly.");
    EXPECT_EQ(lines[7],
              "- Every chunk carries a montage anchor: the spans start at chunk 1, ascend, and between them "
              "cover all 220 chunks with no gap.");
    EXPECT_EQ(
        lines[8],
        "- At least one content word of a subject's name must appear in the chunks that subject covers. "
        "A content word is three letters or more and not a stopword; these are stopwords and never "
        "count: dawn, dusk, first, great, little, night, old, small, young.");
    for (const auto& l : lines) EXPECT_EQ(l.rfind("- ", 0), 0u);

    // Each of the next five changes removes one rule, taking nine lines down to four: chunk count,
    // total words, doubled words and subject names. The indexes used below count within this
    // shorter list.
    s.ascii_only = false;
    s.digits_allowed = true;
    s.repeated_sentence_gate = false;
    s.banned_words.clear();
    s.zero_anchor_gap = false;
    // Only certain stopwords are spelled out, in alphabetical order. "grey" works as a stopword
    // but is not among them, so this set prints "dawn, old", and "grey" alone prints "(none)".
    s.stopwords = {"old", "dawn", "grey"};
    lines = describe_rules(s);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[2].find("Never write a word twice"), std::string::npos);
    EXPECT_NE(lines[3].find("never count: dawn, old."), std::string::npos);
    s.stopwords = {"grey"};
    EXPECT_NE(describe_rules(s)[3].find("never count: (none)."), std::string::npos);

    // Turning the gate back on puts its line third again. With a prefix of 0 the clause about
    // shared openings disappears, in step with the gate, which then compares whole sentences only.
    s.repeated_sentence_gate = true;
    s.prefix_chars = 0;
    EXPECT_EQ(describe_rules(s)[2],
              "- No sentence repeated back to back. Vary the opening words of consecutive sentences.");
}
