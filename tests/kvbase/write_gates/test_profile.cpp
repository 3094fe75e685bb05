// The episode shape taken from a nested genre profile and from a flat one.
#include <gtest/gtest.h>

#include "common/json.h"
#include "kvbase/genre_profile.h"
#include "kvbase/genres.h"
#include "kvbase/write_gates.h"
#include "support/gate_settings.h"

using namespace kvbase::write_gates;
using kvbase::genre_profile::GenreProfile;
using kv_test::default_settings;

namespace {

// The numbers differ from those in the settings (180 chunks against 220, 8-10 zones against
// 16-18), so an answer shows which layer gave it. The nulls, the zero aim_min, the capitals and
// the padded refrain are there for the edge cases checked below.
Json nested_profile() {
    return Json::parse(R"({
        "schema_version": 1, "id": "calm", "display_name": "Calm nights",
        "structure": {"chunk_count": 180, "word_band": {"min": 15000, "max": 17000, "aim_min": 0},
                      "parts": [{"name": "opening", "from_chunk": 1, "to_chunk": 90, "target_words": 7000},
                                {"name": "closing", "from_chunk": 91, "to_chunk": 180}],
                      "chapters": {"count": 12, "first_chunk": 2}},
        "voice": {"numbers": "words", "banned_words": ["Very", "Suddenly"], "allowed_doubled_words": ["Bye"]},
        "gates": {"charset": "latin", "repeated_sentence": false, "consecutive_prefix_chars": null,
                  "allowed_refrains": ["  And so it goes. "], "zero_anchor_gap": true},
        "subject": {"count": {"min": 40, "max": 60}, "extra_stopwords": ["Grey"], "one_new_subject_per_chunk": null},
        "footage": {"zones": {"count_min": 8, "count_max": 10}, "queries_per_subject": 3},
        "arc": {"phases": [{"to_pct": 0.03}, {"to_pct": 0.5}]},
        "ending": {"starts_at_pct": 0.9},
        "kit": {"fields": {"title": {"type": "string", "max_chars": 95}}}
    })");
}

// Shared by the nested and the flat reading, so both are held to the same answers field by field.
void expect_nested_answers(const Shape& s) {
    EXPECT_EQ(s.chunk_count, 180);
    EXPECT_EQ(s.sources.at("chunk_count"), "profile");
    EXPECT_EQ(std::make_pair(s.word_min, s.word_max), std::make_pair(15000LL, 17000LL));
    EXPECT_EQ(s.aim_min, 20400);  // 0 is not given: the settings' target answers
    // The closing part has no target_words in the profile, and its target becomes 0, not a share
    // of the total.
    EXPECT_EQ(s.parts, (std::vector<Part>{{"opening", 1, 90, 7000}, {"closing", 91, 180, 0}}));
    EXPECT_EQ(s.sources.at("parts"), "profile");
    // The "latin" charset lifts the ASCII rule, which is on when only the settings answer.
    EXPECT_FALSE(s.ascii_only);
    EXPECT_EQ(s.sources.at("charset"), "profile");
    // Word lists are lowercased on the way in: "Very" is kept as "very".
    EXPECT_EQ(s.banned_words, (std::vector<std::string>{"very", "suddenly"}));
    EXPECT_EQ(s.allowed_doubled, (std::vector<std::string>{"bye"}));
    EXPECT_FALSE(s.repeated_sentence_gate);
    EXPECT_EQ(s.sources.at("repeated_sentence"), "profile");
    // A null written in the profile is an answer and stays null. A key that is absent falls back
    // to the default of 40, as FromNestedProfile shows by erasing it.
    EXPECT_TRUE(s.prefix_chars.is_null());
    // Refrains are trimmed and lowercased, but the full stop stays.
    EXPECT_EQ(s.allowed_refrains, (std::vector<std::string>{"and so it goes."}));
    EXPECT_EQ(std::make_pair(s.spans_min, s.spans_max), std::make_pair(40LL, 60LL));
    EXPECT_EQ(std::make_pair(s.zones_min, s.zones_max), std::make_pair(8LL, 10LL));
    EXPECT_EQ(std::make_pair(s.chapters_count, s.chapters_first), std::make_pair(12LL, 2LL));
    EXPECT_EQ(s.queries_per_subject, 3);
    // The profile's extra stopwords go into the set in lower case, so "Grey" is found as "grey".
    EXPECT_TRUE(s.stopwords.contains("grey"));
    // Null turns this rule off.
    EXPECT_FALSE(s.one_new_subject_per_chunk);
    EXPECT_TRUE(s.kit_fields.contains("title"));
    // 0.03 of 180 is 5.4, so the opening ends at chunk 5; 0.9 of 180 is 162.
    EXPECT_EQ(s.ending_start, 162);
    // The paddable range is what lies strictly between the opening and the ending: 5 + 1 = 6 up to
    // 162 - 1 = 161.
    EXPECT_EQ(s.paddable, std::make_pair(6LL, 161LL));
}

}  // namespace

TEST(Shape, FromNestedProfile) {
    const Json settings = default_settings();
    const GenreProfile profile(nested_profile(), "calm.json");
    expect_nested_answers(resolve_shape(&profile, &settings));

    Json data = nested_profile();
    data["structure"]["chunk_count"] = 220;
    data["gates"].erase("consecutive_prefix_chars");
    const GenreProfile p220(data, "calm.json");
    const Shape s = resolve_shape(&p220, &settings);
    // The opening's end is rounded to the nearest chunk, 6.6 to 7, and padding starts one later.
    // It stops at 197, one before the ending.
    EXPECT_EQ(s.paddable, std::make_pair(8LL, 197LL));  // 0.03 of 220 rounds to 7
    // 0.9 of 220 is 198 exactly, so this row does not show how a fraction is treated; the shipped
    // profile's 0.89 does.
    EXPECT_EQ(s.ending_start, 198);
    EXPECT_EQ(s.prefix_chars, 40);
}

TEST(Shape, FromFlatProfile) {
    const Json settings = default_settings();
    // A flat profile projected from a nested file answers from that file.
    const Json projected = kvbase::genres::project(nested_profile());
    // The projection has to carry enough of the nested file for each field checked by the helper
    // to come out the same.
    expect_nested_answers(resolve_shape_flat(projected, &settings));
    // A profile written flat holds none of the shape's keys: the settings and defaults answer.
    const Json flat = kvbase::genres::BUILTIN_DEFAULT();
    const Shape s = resolve_shape_flat(flat, &settings);
    // The shape with no profile at all is the yardstick. Equal sources mean that no field is
    // credited to the flat profile.
    const Shape plain = resolve_shape(nullptr, &settings);
    EXPECT_EQ(s.chunk_count, plain.chunk_count);
    EXPECT_EQ(s.parts, plain.parts);
    EXPECT_EQ(s.sources, plain.sources);
    EXPECT_TRUE(s.banned_words.empty());
}

TEST(Shape, FromTheShippedProfile) {
    // Read from the source tree, so the numbers below are tied to the shipped file: an edit to its
    // parts, aims, refrains or percentages has to be matched here.
    const Json data = kv::json::load(std::string(KV_SOURCE_DIR) + "/genres/sleep_documentary.json");
    const GenreProfile profile(data, "sleep_documentary.json");
    const Json settings = default_settings();
    const Shape s = resolve_shape(&profile, &settings);
    EXPECT_EQ(s.chunk_count, 220);
    EXPECT_EQ(std::make_pair(s.aim_min, s.aim_max), std::make_pair(20200LL, 21200LL));
    ASSERT_EQ(s.parts.size(), 4u);
    // The last part ends at chunk 220, the profile's full chunk count.
    EXPECT_EQ(s.parts[3], (Part{"Part 4 - The turn and the descent", 166, 220, 3500}));
    EXPECT_EQ(s.sources.at("parts"), "profile");
    EXPECT_EQ(s.ending_start, 195);                     // 0.89 of 220, cut toward zero
    EXPECT_EQ(s.paddable, std::make_pair(8LL, 194LL));  // the opening ends at round(6.6) = 7
    EXPECT_EQ(s.allowed_refrains.size(), 2u);
    EXPECT_FALSE(s.kit_fields.empty());
    // The same profile as the flat reading carries it.
    const Shape flat = resolve_shape_flat(kvbase::genres::project(data), &settings);
    // Reading through the projection has to agree with the direct reading on the parts, on which
    // layer gave each value and on the paddable range.
    EXPECT_EQ(flat.parts, s.parts);
    EXPECT_EQ(flat.sources, s.sources);
    EXPECT_EQ(flat.paddable, s.paddable);
    // And the prose rules read that shape.
    EXPECT_EQ(describe_rules(s).size(), 9u - (s.banned_words.empty() ? 1 : 0));
}
