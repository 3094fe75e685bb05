#include "toolkit/common/matcher.h"

#include <gtest/gtest.h>

#include "common/json.h"
#include "common/text.h"

namespace matcher = toolkit::matcher;
using kv::json::Json;

namespace {

std::vector<std::string> tokens(const Json& list) {
    std::vector<std::string> out;
    for (const auto& t : list) out.push_back(t.get<std::string>());
    return out;
}

matcher::Tag tag_of(const std::string& name) {
    for (auto t : {matcher::Tag::Equal, matcher::Tag::Replace, matcher::Tag::Delete, matcher::Tag::Insert})
        if (matcher::tag_name(t) == name) return t;
    ADD_FAILURE() << "unknown tag " << name;
    return matcher::Tag::Equal;
}

}  // namespace

// Every vector was made once by the standard library's matcher of python3 (fixtures/make_matcher_vectors.py):
// blocks, operations and ratio must come out exactly alike, popular elements on and off, over tokens and
// over code points.
TEST(Matcher, EqualsTheReferenceOnEveryVector) {
    const Json cases = kv::json::load(KV_TEST_DIR "/fixtures/matcher_vectors.json");
    ASSERT_GE(cases.size(), 50u);
    for (const auto& c : cases) {
        const std::string label = c["label"];
        const bool popular = c["popular"];
        const bool text = c["kind"] == "text";
        const auto sm = text ? matcher::SequenceMatcher(c["a"].get<std::string>(), c["b"].get<std::string>(), popular)
                             : matcher::SequenceMatcher(tokens(c["a"]), tokens(c["b"]), popular);
        EXPECT_EQ(sm.ratio(), c["ratio"].get<double>()) << label;
        std::vector<matcher::Block> blocks;
        for (const auto& b : c["blocks"]) blocks.push_back({b[0], b[1], b[2]});
        EXPECT_EQ(sm.matching_blocks(), blocks) << label;
        std::vector<matcher::Opcode> ops;
        for (const auto& o : c["opcodes"]) ops.push_back({tag_of(o[0]), o[1], o[2], o[3], o[4]});
        EXPECT_EQ(sm.opcodes(), ops) << label;
    }
}

TEST(Matcher, LongestMatchPrefersTheEarliestAndExtendsOverPopularElements) {
    // Two runs of length 2; the earlier in the first sequence wins, then the earlier in the second.
    const matcher::SequenceMatcher ties(std::string_view("abxab"), std::string_view("zabab"));
    EXPECT_EQ(ties.find_longest_match(0, 5, 0, 5), (matcher::Block{0, 1, 2}));
    // "a" is popular in a second sequence of 200 (it occurs more than 3 times), so it starts no match,
    // but the match on "b" grows over the "a" on each side.
    std::string b(196, 'a');
    b += "zaba";
    const matcher::SequenceMatcher popular(std::string_view("aba"), std::string_view(b));
    EXPECT_EQ(popular.find_longest_match(0, 3, 0, b.size()), (matcher::Block{0, 197, 3}));
    // With nothing but popular elements to start from, no run is found: the empty run at the window's start
    // stays empty here, as "x" matches nothing, while without the rule "aaa" is found.
    const matcher::SequenceMatcher only_popular(std::string_view("xaaa"), std::string_view(b));
    EXPECT_EQ(only_popular.find_longest_match(0, 4, 0, b.size()), (matcher::Block{0, 0, 0}));
    const matcher::SequenceMatcher off(std::string_view("xaaa"), std::string_view(b), false);
    EXPECT_EQ(off.find_longest_match(0, 4, 0, b.size()), (matcher::Block{1, 0, 3}));
    // The empty run at the start is extended like any other.
    const matcher::SequenceMatcher grown(std::string_view("aaa"), std::string_view(b));
    EXPECT_EQ(grown.find_longest_match(0, 3, 0, b.size()), (matcher::Block{0, 0, 3}));
    // A window that holds nothing alike gives the empty run at its start.
    EXPECT_EQ(ties.find_longest_match(2, 3, 0, 1), (matcher::Block{2, 0, 0}));
}

TEST(Matcher, ConvenienceRatios) {
    EXPECT_EQ(matcher::text_ratio("", ""), 1.0);
    EXPECT_EQ(matcher::ratio({}, {"a"}), 0.0);
    EXPECT_NEAR(matcher::text_ratio("minkes", "minkus"), 0.8333, 1e-4);
    EXPECT_NEAR(matcher::ratio({"the", "whale", "sings"}, {"the", "wail", "sings"}), 0.6667, 1e-4);
}
