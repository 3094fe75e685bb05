/*
 * Pins the judge's prompt texts, its joined compound words, its sentence patterns and the tile
 * word family to exact expected results. The prompts are checked twice against text files: once as
 * they stand, and once filled by fmt::sprintf and compared with the same file filled by a plain
 * text replacement, so a change in wording or in the order of the placeholders shows up. Compounds
 * and patterns are run over short sentences, near misses included. The tile family is compared
 * with a union put together again from its tables.
 */
#include "toolkit/stockreel/rules/vocab_judge.h"

#include <string>
#include <vector>

#include <fmt/printf.h>
#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "toolkit/stockreel/rules/vocab_rules.h"

using namespace stockreel;

namespace {

// `name` is both the label in a failure message and the name of the fixture file, without its
// ending.
struct Prompt {
    const char* name;
    std::string_view text;
};
// A prompt's raw text is compared only if it has a row here, and a new row needs a fixture file of
// the same name.
const Prompt PROMPTS[] = {
    {"PICK_PROMPT", PICK_PROMPT},
    {"PICK_GRAMMAR", PICK_GRAMMAR},
    {"PLACE_CHECK_A", PLACE_CHECK_A},
    {"PLACE_CHECK_B", PLACE_CHECK_B},
    {"PLACE_CHECK_GRAMMAR", PLACE_CHECK_GRAMMAR},
    {"AGAIN_SHOT_PROMPT", AGAIN_SHOT_PROMPT},
    {"AGAIN_SHOT_GRAMMAR", AGAIN_SHOT_GRAMMAR},
    {"BELONGS_PROMPT", BELONGS_PROMPT},
    {"BELONGS_PROMPT_LLAMA", BELONGS_PROMPT_LLAMA},
    {"FILM_CHOICE", FILM_CHOICE},
    {"FILM_OTHER", FILM_OTHER},
    {"AGAIN_PROMPT", AGAIN_PROMPT},
    {"AGAIN_PROMPT_THING", AGAIN_PROMPT_THING},
};

std::string fixture(const std::string& name) {
    return kv_test::slurp(std::string(KV_TEST_DIR) + "/fixtures/prompts/" + name + ".txt");
}

// The text with each "%s" or "%d", in order, replaced by the next value.
std::string placed(std::string text, const std::vector<std::string>& values) {
    // The search goes on after the value just put in, so a percent sign inside a value is not
    // taken for the next placeholder. Two characters are replaced each time, which fits "%s" and
    // "%d" but not a longer form such as "%02d". Values left over once the placeholders run out
    // are ignored.
    std::size_t at = 0;
    for (const auto& v : values) {
        at = text.find('%', at);
        if (at == std::string::npos) break;
        text.replace(at, 2, v);
        at += v.size();
    }
    return text;
}

TEST(VocabJudge, PromptsAndGrammarsAreTheTextsAsTyped) {
    for (const auto& p : PROMPTS) {
        const std::string want = fixture(p.name);
        // Stops at an empty fixture, which would otherwise count as equal to an empty prompt.
        ASSERT_FALSE(want.empty()) << p.name;
        EXPECT_EQ(p.text, want) << p.name;
    }
}

TEST(VocabJudge, PromptsFillInOrder) {
    const std::string title = "Okavango Nights", said = "A heron waits in the reeds.";
    struct Case {
        const char* name;
        std::string filled;
        std::vector<std::string> values;
    };
    // `values` repeats the arguments of the sprintf call in the same order, with numbers written
    // as text: the 3 given to PICK_PROMPT is "3" in the list. The two columns have to be changed
    // together when a prompt gains or loses a placeholder.
    const Case cases[] = {
        {"PICK_PROMPT", fmt::sprintf(std::string(PICK_PROMPT), title, said, 3), {title, said, "3"}},
        {"PLACE_CHECK_A", fmt::sprintf(std::string(PLACE_CHECK_A), title, "the delta"), {title, "the delta"}},
        {"PLACE_CHECK_B", fmt::sprintf(std::string(PLACE_CHECK_B), title, "the delta"), {title, "the delta"}},
        {"AGAIN_SHOT_PROMPT",
         fmt::sprintf(std::string(AGAIN_SHOT_PROMPT), title, said, "heron reeds dusk"),
         {title, said, "heron reeds dusk"}},
        {"BELONGS_PROMPT", fmt::sprintf(std::string(BELONGS_PROMPT), said, "a heron"), {said, "a heron"}},
        {"BELONGS_PROMPT_LLAMA",
         fmt::sprintf(std::string(BELONGS_PROMPT_LLAMA), title, said, "a heron"),
         {title, said, "a heron"}},
        {"FILM_CHOICE",
         fmt::sprintf(std::string(FILM_CHOICE), "a heron", "A: x\nB: " + std::string(FILM_OTHER)),
         {"a heron", "A: x\nB: " + std::string(FILM_OTHER)}},
        {"AGAIN_PROMPT", fmt::sprintf(std::string(AGAIN_PROMPT), "heron reeds", said), {"heron reeds", said}},
        {"AGAIN_PROMPT_THING",
         fmt::sprintf(std::string(AGAIN_PROMPT_THING), "heron reeds", said, "heron"),
         {"heron reeds", said, "heron"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.filled, placed(fixture(c.name), c.values)) << c.name;
        EXPECT_EQ(c.filled.find("%s"), std::string::npos) << c.name;
    }
    EXPECT_TRUE(
        fmt::sprintf(std::string(PICK_PROMPT), title, said, 3).ends_with("Reply with the numbers only."));
}

TEST(VocabJudge, TheJudgesCompoundsReadAsOneWord) {
    struct Case {
        const char* sentence;
        const char* read;
    };
    // Only the matched words change, so the article before them stays and "an aerial view of the
    // city" reads "an cityscape". Plurals differ by entry: "utility poles" becomes the single
    // "powerline", while "side walks" keeps its s. Words already joined, such as "powerlines", and
    // longer words such as "railwaymen" pass through unchanged.
    const Case cases[] = {
        {"street lights by the sidewalk", "streetlights by the sidewalk"},
        {"a power line", "a powerline"},
        {"an aerial view of the city", "an cityscape"},
        {"sunset over the town and a street lamp", "cityscape and a streetlight"},
        {"utility poles, side walks and sky scrapers", "powerline, sidewalks and skyscrapers"},
        {"a head light, bill boards, wind mills", "a headlight, billboards, windmills"},
        {"powerlines and a sky", "powerlines and a sky"},
        {"a skyline of a town", "a skyline of a town"},
        {"railwaymen", "railwaymen"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(read_compounds(c.sentence), c.read) << c.sentence;
    // The count and the two end entries fix the size and the ends of the table, so adding a
    // compound means changing the number here. In the last pattern the space is optional, so
    // "headlight" matches too and is replaced by itself.
    ASSERT_EQ(JUDGE_COMPOUNDS().size(), 39u);
    EXPECT_EQ(JUDGE_COMPOUNDS().front().word, "cityscape");
    EXPECT_EQ(JUDGE_COMPOUNDS().back().word, "headlight");
    EXPECT_EQ(JUDGE_COMPOUNDS().back().pattern.pattern(), R"(\bhead ?light\b)");
}

TEST(VocabJudge, TheSentencePatterns) {
    struct Case {
        const kv::re::Pattern& pattern;
        const char* text;
        bool found;
    };
    // The false rows mark the limits of the patterns. A comma between "no" and "made" breaks the
    // denial, and in the long list of trees, rocks and hills 32 characters lie between the two
    // words. "nothingness" and "hinterland" show that a longer word doesn't count, and "bridge at
    // night over water" that the hour must end the search.
    const Case cases[] = {
        {MOON_PHASE(), "a half-moon over the hills", true},
        {MOON_PHASE(), "moonlight on water", true},
        {MOON_PHASE(), "a full moon", true},
        {MOON_PHASE(), "a moon", false},
        {DENIED_MADE(), "there are no visible made structures", true},
        {DENIED_MADE(), "there are no trees, and made structures", false},
        {DENIED_MADE(), "there are no trees or rocks or hills or any made structures", false},
        {DENIED_MADE(), "nothing made here", false},
        {DENIAL(), "there is nothing else", true},
        {DENIAL(), "a nothingness", false},
        {HINT(), "hinting at a storm", true},
        {HINT(), "a hinterland", false},
        {AT_HOUR(), "storks rooftop medina", false},
        {AT_HOUR(), "bridge at night over water", false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.pattern.search(c.text).has_value(), c.found) << c.text;

    // At most 30 characters between the denial and "made".
    EXPECT_TRUE(DENIED_MADE().search("no " + std::string(28, 'x') + " made"));
    // The spaces on either side count as well: 28 letters and 2 spaces make 30 and match, 29
    // letters make 31 and don't.
    EXPECT_FALSE(DENIED_MADE().search("no " + std::string(29, 'x') + " made"));
    // Group 1 is the search without its hour and without the space before it.
    EXPECT_EQ(AT_HOUR().match("bridge venice at night")->group(1), "bridge venice");
    EXPECT_EQ(AT_HOUR().match("storks moroccan medina at dusk")->group(1), "storks moroccan medina");
    EXPECT_EQ(GRASSY_FIELD().sub("grassland", "a grassy field with a few trees"),
              "a grassland with a few trees");
    EXPECT_EQ(GRASSY_FIELD().sub("grassland", "fields of tall green grasses"), "grassland");
    EXPECT_EQ(GRASSY_FIELD().sub("grassland", "a field of flowers"), "a field of flowers");
    // The groups come back as text: hours, minutes, and seconds with their fraction, so "02.50"
    // keeps both zeros. The lower-case "duration" below is not matched.
    const auto length = DURATION().search("  Duration: 00:01:02.50, start: 0.000000, bitrate: 800 kb/s");
    ASSERT_TRUE(length);
    EXPECT_EQ(length->groups(), (std::vector<std::optional<std::string>>{"00", "01", "02.50"}));
    EXPECT_FALSE(DURATION().search("duration: 00:01:02.50"));
}

TEST(VocabJudge, TheTileFamilyJoinsItsTablesOnce) {
    const Words& family = _tile_family();
    EXPECT_EQ(family.size(), 736u);
    // Equal addresses show that both calls return the same object rather than a set built anew.
    EXPECT_EQ(&_tile_family(), &family);
    for (std::string_view w :
         {"bucket", "cage", "zookeepers", "aquarium", "streetlights", "skeleton", "adult"})
        EXPECT_TRUE(family.contains(w)) << w;

    std::vector<std::string_view> without_city;
    for (std::string_view name : TILE_FAMILY_TABLES)
        if (name != "CITY_KIND_WORDS") without_city.push_back(name);
    // A table name that doesn't exist must add nothing and must not stop the build.
    without_city.push_back("NO_SUCH_TABLE");
    const Words smaller = build_tile_family(without_city);
    // Builds the expected family by hand from the extra words and the named tables. "cinema" is in
    // the full family but not in this one, so it comes from the left-out city table alone.
    Words want;
    for (std::string_view w : TILE_FAMILY_MORE) want.emplace(w);
    for (std::string_view name : without_city)
        for (std::string_view w : table_by_name(name)) want.emplace(w);
    EXPECT_EQ(smaller, want);
    EXPECT_LT(smaller.size(), family.size());
    EXPECT_FALSE(smaller.contains("cinema"));
    EXPECT_TRUE(family.contains("cinema"));
    // With no tables only the extra words remain. The counts agree only while that list repeats no
    // word.
    EXPECT_EQ(build_tile_family({}).size(), TILE_FAMILY_MORE.size());
}

}  // namespace
