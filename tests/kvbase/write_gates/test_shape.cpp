// Script text measures, re-chunking and the episode shape.
#include <gtest/gtest.h>

#include <cctype>

#include "kvbase/config.h"
#include "kvbase/errors.h"
#include "kvbase/write_gates.h"
#include "support/gate_settings.h"

using namespace kvbase::write_gates;
using kv_test::default_settings;

namespace {

// Builds n numbered words with the end mark attached to the last one: tokens(3) is "w0 w1 w2.".
// With the default mark this is one sentence, which rechunk cannot cut any further.
std::string tokens(int n, const std::string& end = ".") {
    std::string s;
    for (int i = 0; i < n; ++i) s += (i ? " w" : "w") + std::to_string(i);
    return s + end;
}

// Counts runs of characters that are not white space, so "w2." is one token. The cast is needed
// because std::isspace is undefined for negative char values.
std::size_t token_count(const std::string& s) {
    std::size_t n = 0;
    bool in = false;
    for (char c : s) {
        const bool t = !std::isspace(static_cast<unsigned char>(c));
        if (t && !in) ++n;
        in = t;
    }
    return n;
}

std::vector<std::size_t> sizes(const std::vector<std::string>& bodies) {
    std::vector<std::size_t> out;
    for (const auto& b : bodies) out.push_back(token_count(b));
    return out;
}

}  // namespace

TEST(ScriptText, ParsesHeadersAndBodies) {
    // Text before the first header belongs to no chunk. A header may be in lower case, have spaces
    // around it and end in a carriage return, and the bodies come back trimmed.
    auto c = parse_chunks("The title\n\nCHUNK 1\nThe river rose.\n  chunk 2  \r\nIt fell again.\n");
    EXPECT_EQ(c.numbers, (std::vector<long long>{1, 2}));
    EXPECT_EQ(c.bodies, (std::vector<std::string>{"The river rose.", "It fell again."}));
    // Three words in each body; the title and the header lines are not counted.
    EXPECT_EQ(script_word_count("The title\n\nCHUNK 1\nThe river rose.\nCHUNK 2\nIt fell again.\n"), 6);

    // Not header lines: they stay in the body above and are counted there.
    c = parse_chunks("CHUNK 1\nA b.\nCHUNK 3:\nCHUNK 3 - dawn\nChunk 012\n\nC.");
    // Leading zeros are dropped, so "012" is 12, and the gap after 1 is left as it is.
    EXPECT_EQ(c.numbers, (std::vector<long long>{1, 12}));
    EXPECT_EQ(c.bodies[0], "A b.\nCHUNK 3:\nCHUNK 3 - dawn");

    c = parse_chunks("CHUNK 1\nA.\nCHUNK 1\nCHUNK 2\nB.");
    // A repeated number is kept, and a header with nothing under it gives an empty body, so
    // numbers and bodies stay the same length and can be read by one index.
    EXPECT_EQ(c.numbers, (std::vector<long long>{1, 1, 2}));
    EXPECT_EQ(c.bodies, (std::vector<std::string>{"A.", "", "B."}));

    // CHUNK on one line and the digits on the next is one header, white space spanning the line break.
    c = parse_chunks("CHUNK\n7\nText.");
    EXPECT_EQ(c.numbers, (std::vector<long long>{7}));

    c = parse_chunks("no headers here at all, however long");
    EXPECT_TRUE(c.numbers.empty());
    EXPECT_TRUE(c.bodies.empty());
    // Words outside any chunk do not count, so a script without headers has a count of 0.
    EXPECT_EQ(script_word_count("no headers"), 0);
}

TEST(ScriptText, AssemblesLikeTheFactory) {
    // White space at the end of each part is cut, the parts are joined by one newline, and one
    // newline closes the text.
    EXPECT_EQ(assemble({"CHUNK 1\nA.", "CHUNK 2\nB.\n\n"}), "CHUNK 1\nA.\nCHUNK 2\nB.\n");
    EXPECT_EQ(assemble({}), "\n");
    // A blank part is not dropped. It becomes an empty string between two joins, which leaves the
    // empty line.
    EXPECT_EQ(assemble({"CHUNK 1\nA.", "  ", "CHUNK 2\nB."}), "CHUNK 1\nA.\n\nCHUNK 2\nB.\n");
}

TEST(ScriptText, CountsWordsTheOneWay) {
    const std::pair<const char*, long long> cases[] = {
        {"don't stop", 2}, {"tuco-tuco", 2}, {"1,000", 2}, {" - ", 0}, {"caf\u00e9", 1}, {"'", 1}, {"", 0}};
    for (const auto& [s, n] : cases) EXPECT_EQ(count_words(s), n) << s;

    // Long texts are counted in blocks: words that run across a block's edge, and every byte next to the
    // word bytes' ranges, count as they do one byte at a time.
    const std::string edges = "@AZ[`az{/09:'\x80\xff\xc3\xa9 \t\n-";
    std::string text;
    // The string has 21 characters, so steps of 7 alone would visit just three of them. Adding i /
    // 13 moves the pattern along every 13 steps, which brings in the rest.
    for (int i = 0; i < 3000; ++i) text += edges[static_cast<std::size_t>((i * 7 + i / 13) % edges.size())];
    // Each offset shifts the text against the block edges, so words cross an edge at different
    // places.
    for (std::size_t from : {0, 1, 5, 15, 16, 17}) {
        const std::string_view part = std::string_view(text).substr(from);
        long long want = 0;
        bool in_word = false;
        for (unsigned char c : part) {
            // The plain count to compare with: ASCII letters, digits and the apostrophe are word
            // bytes. The bound of 0x80 keeps the result from depending on what the locale calls a
            // letter.
            const bool w = std::isalnum(c) && c < 0x80 ? true : c == '\'';
            if (w && !in_word) ++want;
            in_word = w;
        }
        EXPECT_EQ(count_words(part), want) << from;
    }
    EXPECT_EQ(count_words("abcdefghijklmnopqrstuvwxyz0123456789 x"), 2);
    EXPECT_EQ(count_words("word word word word word word word word"), 8);
}

TEST(ScriptText, ContentWords) {
    // "The" and "Great" are left out, and the words that remain are lowercased.
    EXPECT_EQ(content_words("The Great Horned Owl", BASE_STOPWORDS()),
              (std::vector<std::string>{"horned", "owl"}));
    EXPECT_TRUE(content_words("an ox", BASE_STOPWORDS()).empty());
    // The apostrophe stays inside a word, so "fox" and "fox's" are two different words.
    EXPECT_EQ(content_words("Fox and fox's den", BASE_STOPWORDS()),
              (std::vector<std::string>{"fox", "fox's", "den"}));
    // The sizes are pinned, so adding or removing a word in either list has to be matched here.
    EXPECT_EQ(BASE_STOPWORDS().size(), 121u);
    EXPECT_EQ(NUMBER_WORDS().size(), 31u);
}

TEST(ScriptText, SplitsSentences) {
    EXPECT_EQ(split_sentences("He left. She stayed! Did he?"),
              (std::vector<std::string>{"He left.", "She stayed!", "Did he?"}));
    EXPECT_EQ(split_sentences("Wait, then go."), (std::vector<std::string>{"Wait, then go."}));
    // One closing quote after the stop still belongs to the sentence before the break. A quote
    // followed by a bracket, as further down, gives no break.
    EXPECT_EQ(split_sentences("\"Go.\" He went."), (std::vector<std::string>{"\"Go.\"", "He went."}));
    // A point with no white space after it does not end a sentence.
    EXPECT_EQ(split_sentences("It is 3.5 metres long."),
              (std::vector<std::string>{"It is 3.5 metres long."}));
    EXPECT_EQ(split_sentences("Wait\u2026 then."), (std::vector<std::string>{"Wait\u2026", "then."}));
    EXPECT_EQ(split_sentences("He said \"no.\") Then."),
              (std::vector<std::string>{"He said \"no.\") Then."}));
    EXPECT_TRUE(split_sentences("  \n ").empty());
}

TEST(ScriptText, Rechunks) {
    struct Case {
        std::vector<std::string> bodies;
        int max_words, min_words;
        std::vector<std::size_t> sizes;
        int split, merged;
    };
    // Six sentences of 20 words and one of 10, with untidy white space between them. At a limit of
    // 60, three sentences fill a body, which gives 60, 60 and 10.
    std::string long_body;
    for (int i = 0; i < 6; ++i) long_body += tokens(20) + "  \n ";
    long_body += tokens(10);
    // A single sentence of 75 words cannot be cut, yet it counts as split. A body under min_words
    // joins a neighbour: 58 + 3 would pass 60, so the 3 goes with the 10 and makes 13. A body
    // exactly at the minimum stays alone, and a max_words of 0 switches off the merging as well as
    // the cutting.
    const Case cases[] = {
        {{long_body}, 60, 4, {60, 60, 10}, 1, 0},
        {{tokens(75)}, 60, 4, {75}, 1, 0},
        {{tokens(1), tokens(30)}, 60, 4, {31}, 0, 1},
        {{tokens(58), tokens(3), tokens(10)}, 60, 4, {58, 13}, 0, 1},
        {{tokens(1), tokens(30)}, 60, 1, {1, 30}, 0, 0},
        {{tokens(80), tokens(1)}, 0, 4, {80, 1}, 0, 0},
        {{tokens(2), tokens(2), tokens(2)}, 60, 4, {6}, 0, 2},
        {{}, 60, 4, {}, 0, 0},
    };
    for (const auto& c : cases) {
        const auto r = rechunk(c.bodies, c.max_words, c.min_words);
        EXPECT_EQ(sizes(r.bodies), c.sizes);
        EXPECT_EQ(r.split_count, c.split);
        EXPECT_EQ(r.merged_count, c.merged);
    }
    // A body that fits and joins nothing comes back as it was; a cut one as single-spaced sentences.
    const auto kept = rechunk({"A b c d e.\nF g h."});
    // The line break survives, which shows that the body was not rebuilt from its sentences.
    EXPECT_EQ(kept.bodies[0], "A b c d e.\nF g h.");
    const auto cut = rechunk({tokens(75)});
    EXPECT_EQ(cut.bodies[0], tokens(75));
}

TEST(Shape, SettingsDefaultsAndRescales) {
    const Json settings = default_settings();
    Shape s = resolve_shape(nullptr, &settings);
    EXPECT_EQ(s.chunk_count, 220);
    EXPECT_EQ(std::make_pair(s.word_min, s.word_max), std::make_pair(19000LL, 21500LL));
    EXPECT_EQ(std::make_pair(s.aim_min, s.aim_max), std::make_pair(20400LL, 21500LL));
    // The four targets add up to 20400, the same number as aim_min.
    EXPECT_EQ(s.parts, (std::vector<Part>{{"part 1", 1, 55, 5600},
                                          {"part 2", 56, 110, 5700},
                                          {"part 3", 111, 165, 5600},
                                          {"part 4", 166, 220, 3500}}));
    EXPECT_EQ(std::make_pair(s.spans_min, s.spans_max), std::make_pair(85LL, 100LL));
    EXPECT_EQ(std::make_pair(s.zones_min, s.zones_max), std::make_pair(16LL, 18LL));
    EXPECT_EQ(std::make_pair(s.chapters_count, s.chapters_first), std::make_pair(16LL, 1LL));
    EXPECT_EQ(s.ending_start, 195);
    // With no profile there is no opening phase. Padding starts at chunk 2 and stops one before
    // the ending.
    EXPECT_EQ(s.paddable, std::make_pair(2LL, 194LL));
    EXPECT_EQ(s.max_span_chunks, 8);
    EXPECT_EQ(s.wpm, 171.0);
    EXPECT_EQ(s.prefix_chars, 40);
    EXPECT_EQ(s.queries_per_subject, 2);
    EXPECT_TRUE(s.ascii_only);
    EXPECT_FALSE(s.digits_allowed);
    for (auto key : {"chunk_count", "word_min", "word_max", "parts", "charset", "spans_min", "spans_max",
                     "zones_min", "zones_max", "chapters"})
        EXPECT_EQ(s.sources.at(key), "config") << key;
    for (auto key : {"numbers", "repeated_sentence", "zero_anchor_gap"})
        EXPECT_EQ(s.sources.at(key), "default") << key;
    // The ten keys from the settings and the three defaults above are the whole map, so a new
    // source entry has to be added to one of the lists.
    EXPECT_EQ(s.sources.size(), 13u);

    s.rescale(150);
    // Word counts are rounded to the nearest: 19000 * 150 / 220 is 12954.5 and a little more,
    // which gives 12955.
    EXPECT_EQ(std::make_pair(s.word_min, s.word_max), std::make_pair(12955LL, 14659LL));
    EXPECT_EQ(std::make_pair(s.aim_min, s.aim_max), std::make_pair(13909LL, 14659LL));
    // Chunk borders that fall on a half go to the even number: 55 scales to 37.5 and becomes 38,
    // while 165 scales to 112.5 and becomes 112. Each part starts one after the last one's end, so
    // no gap opens.
    EXPECT_EQ(s.parts, (std::vector<Part>{{"part 1", 1, 38, 3818},
                                          {"part 2", 39, 75, 3886},
                                          {"part 3", 76, 112, 3818},
                                          {"part 4", 113, 150, 2386}}));
    // Spans and zones are cut, not rounded: 85 scales to 57.95 and gives 57. The chapter count is
    // rounded, so 16 scales to 10.9 and gives 11.
    EXPECT_EQ(std::make_pair(s.spans_min, s.spans_max), std::make_pair(57LL, 68LL));
    EXPECT_EQ(std::make_pair(s.zones_min, s.zones_max), std::make_pair(10LL, 12LL));
    EXPECT_EQ(std::make_pair(s.chapters_count, s.chapters_first), std::make_pair(11LL, 1LL));
    EXPECT_EQ(s.ending_start, 133);
    EXPECT_EQ(s.paddable, std::make_pair(2LL, 132LL));
    EXPECT_EQ(s.sources.at("length"), "script (150 chunks)");

    // Rescales compound: back to 220 is not the resolved shape.
    s.rescale(220);
    // 12955 * 220 / 150 is 19000.67, hence 19001 and not the 19000 it started from.
    EXPECT_EQ(s.word_min, 19001);
    // 57 scales back to 83.6 and is cut to 83, two below the original 85. Code that needs the
    // resolved shape has to keep a copy of it.
    EXPECT_EQ(s.spans_min, 83);
    EXPECT_EQ(s.zones_min, 14);
    EXPECT_EQ(s.parts[1].last, 110);
    EXPECT_EQ(s.parts[1].target, 5699);
    EXPECT_EQ(s.paddable, std::make_pair(3LL, 194LL));
}

TEST(Shape, RescaleTable) {
    const Json settings = default_settings();
    const Shape base = resolve_shape(nullptr, &settings);
    {
        // Each case works on a fresh copy, because one rescale builds on the result of the last.
        Shape s = base;
        s.rescale(110);
        EXPECT_EQ(s.parts, (std::vector<Part>{{"part 1", 1, 28, 2800},
                                              {"part 2", 29, 55, 2850},
                                              {"part 3", 56, 82, 2800},
                                              {"part 4", 83, 110, 1750}}));
        EXPECT_EQ(s.ending_start, 98);
        EXPECT_EQ(s.paddable, std::make_pair(2LL, 97LL));
        EXPECT_EQ(std::make_pair(s.word_min, s.word_max), std::make_pair(9500LL, 10750LL));
        EXPECT_EQ(std::make_pair(s.aim_min, s.aim_max), std::make_pair(10200LL, 10750LL));
    }
    {
        Shape s = base;
        s.rescale(1);
        // With one chunk there is room for one part, and the other three disappear. Its target is
        // its own scaled share, 5600 / 220 cut down to 25, not the whole aim.
        EXPECT_EQ(s.parts, (std::vector<Part>{{"part 1", 1, 1, 25}}));
        // 85 / 220 would come to 0, so the ranges are held at 1 or more.
        EXPECT_EQ(std::make_pair(s.spans_min, s.spans_max), std::make_pair(1LL, 1LL));
        EXPECT_EQ(std::make_pair(s.zones_min, s.zones_max), std::make_pair(1LL, 1LL));
        EXPECT_EQ(s.chapters_count, 1);
        EXPECT_EQ(s.ending_start, 1);
        EXPECT_EQ(s.paddable, std::make_pair(1LL, 1LL));
    }
    {
        Shape s = base;
        s.rescale(221);
        EXPECT_EQ(std::make_pair(s.spans_min, s.spans_max), std::make_pair(85LL, 100LL));
        EXPECT_EQ(s.ending_start, 196);
        EXPECT_EQ(s.parts[1].first, 56);
        // The end of part 2 scales to the border value 110.5, and 111 is pinned, so a change in
        // how rescale multiplies or rounds is likely to show here.
        EXPECT_EQ(s.parts[1].last, 111);
        EXPECT_EQ(s.parts[3].first, 167);
        EXPECT_EQ(s.parts[3].last, 221);
    }
    // The present count, zero and a negative count change nothing and leave no "length" entry in
    // the sources.
    for (long long n : {220LL, 0LL, -3LL}) {
        Shape s = base;
        s.rescale(n);
        EXPECT_EQ(s.word_min, base.word_min);
        EXPECT_EQ(s.sources.find("length"), s.sources.end());
    }
    {
        Shape s = base;
        s.parts.clear();
        s.rescale(100);
        // With no parts to scale, one part is made over all 100 chunks. Its target is aim_min
        // after scaling, which is why s is read here and not base.
        EXPECT_EQ(s.parts, (std::vector<Part>{{"part 1", 1, 100, s.aim_min}}));
    }
}

TEST(Shape, NoProfileNoSettings) {
    const Shape s = resolve_shape(nullptr, nullptr);
    for (const auto& [key, layer] : s.sources) EXPECT_EQ(layer, "default") << key;
    // With no target given, aim_min falls back to the lower word bound, and the four parts share
    // it evenly: 19000 / 4 = 4750.
    EXPECT_EQ(s.aim_min, 19000);
    for (const auto& p : s.parts) EXPECT_EQ(p.target, 4750);
    // From 1 to the chunk count, which in practice sets no limit.
    EXPECT_EQ(std::make_pair(s.spans_min, s.spans_max), std::make_pair(1LL, 220LL));
    EXPECT_EQ(std::make_pair(s.zones_min, s.zones_max), std::make_pair(1LL, 220LL));
    EXPECT_FALSE(s.max_span_chunks);
    EXPECT_EQ(s.stopwords, BASE_STOPWORDS());
}

TEST(Shape, SettingsEdgeCases) {
    // Lays a few keys over the "format" section of fresh settings, so the keys not named keep
    // their usual values and no case affects the next.
    auto with = [](const char* patch) {
        Json settings = default_settings();
        settings["format"].update(Json::parse(patch));
        return resolve_shape(nullptr, &settings);
    };
    Shape s = with(R"({"ascii_only": false})");
    // A false here does not lift the ASCII rule; it counts as not given, and the source stays
    // "default".
    EXPECT_TRUE(s.ascii_only);
    EXPECT_EQ(s.sources.at("charset"), "default");
    s = with(R"({"digits_in_narration": true})");
    EXPECT_TRUE(s.digits_allowed);
    EXPECT_EQ(s.sources.at("numbers"), "config");
    s = with(R"({"script_parts": 0, "part_targets": [5600, 5700]})");
    // Zero parts is read as not given, so there are four. Parts beyond the two listed targets get
    // an even share of the whole, 20400 / 4 = 5100.
    EXPECT_EQ(s.parts.size(), 4u);
    EXPECT_EQ(s.parts[2].target, 5100);
    EXPECT_EQ(s.sources.at("parts"), "config");
    s = with(R"({"max_span_chunks": 0})");
    EXPECT_FALSE(s.max_span_chunks);
    s = with(R"({"chunks": 27})");
    // The ending starts 25 chunks before the last one, as 220 gave 195: 27 - 25 = 2.
    EXPECT_EQ(s.ending_start, 2);
    // The first number is above the last, which means that no chunk can be padded. Code that walks
    // this range has to accept that.
    EXPECT_EQ(s.paddable, std::make_pair(2LL, 1LL));
    s = with(R"({"chunks": " 150 ", "words_min": 150.9})");
    // A number written as text with spaces around it is read as a number, and 150.9 is cut to 150.
    EXPECT_EQ(s.chunk_count, 150);
    EXPECT_EQ(s.word_min, 150);
    // Text that is no number raises an error; it does not fall back to the default as a zero does.
    EXPECT_THROW(with(R"({"chunks": "many"})"), kvbase::errors::KVError);
    EXPECT_THROW(with(R"({"part_targets": ["x"]})"), kvbase::errors::KVError);
}

TEST(Shape, FromTheSettingsObject) {
    const kvbase::config::Config cfg(default_settings(), "config.json");
    const Json settings = default_settings();
    // resolve_shape takes the settings object as well as plain JSON, and both ways have to lead to
    // the same shape from the same data.
    const Shape a = resolve_shape(nullptr, &cfg);
    const Shape b = resolve_shape(nullptr, &settings);
    EXPECT_EQ(a.parts, b.parts);
    EXPECT_EQ(a.sources, b.sources);
    EXPECT_EQ(a.max_span_chunks, 8);
}
