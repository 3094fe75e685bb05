/*
 * Turns page links, tags and ban entries into whole words and decides when they match. A page's
 * text is first cut into a word set, entries are widened into spelling forms, and the hit
 * functions then look for those forms in the set, while phrases are matched on a flattened text
 * instead. Two lists steer the outcome: the ridden vehicles in the shared state, which turn a car
 * into a carriage, and the ban rules, which narrow the forms of plain entries. The hashing of clip
 * files is checked at the end.
 */
#include "toolkit/stockreel/rules/words.h"

#include <set>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "common/hash.h"
#include "support/temp_dir.h"
#include "toolkit/stockreel/rules/ban_rules.h"
#include "toolkit/stockreel/core/state.h"
#include "toolkit/stockreel/rules/vocab_rules.h"

using namespace stockreel;

namespace {

// Copies into an ordered set, so that whole results can be compared with a literal and a failure
// prints in a steady order.
std::set<std::string> sorted(const Words& w) {
    return {w.begin(), w.end()};
}

Words words(std::initializer_list<const char*> list) {
    Words out;
    for (const char* w : list) out.insert(w);
    return out;
}

class WordsTest : public ::testing::Test {
  protected:
    void SetUp() override { reset_state(); }
    void TearDown() override { reset_state(); }
};

// The words come from the last part of the link's path and from the tags: "video" in the path is
// not among them, and the closing slash does no harm. Digits separate words, which is why "3D"
// leaves just "d".
TEST_F(WordsTest, PageWordsAreTheSlugsAndTheTagsWholeWords) {
    struct Case {
        const char* text;
        std::set<std::string> want;
    };
    const Case cases[] = {
        {"https://www.pexels.com/video/a-man-walking-on-snow-123/", {"a", "man", "walking", "on", "snow"}},
        {"https://pixabay.com/videos/3d-render-of-a-lion-99/ Lion, 3D, National Park",
         {"d", "render", "of", "a", "lion", "national"}},
        {" Lion, 3D, reef", {"lion", "d", "reef"}},
        {" A man's caf\u00e9 bar", {"a", "man", "s", "caf", "bar"}},
        {"", {}},
        // Only a space cuts the link from the tags: the tab stays inside the slug.
        {"https://e.org/v/ice-floe\tdrift-4 seal", {"ice", "floe", "drift", "seal"}},
        // Only a hyphen and digits at the very end are an id; digits elsewhere only separate words.
        {"https://e.org/v/lion-4k-2/", {"lion", "k"}},
        {"https://e.org/v/lion99x", {"lion", "x"}},
        // "park" leaves with "national" wherever either stands.
        {"https://e.org/v/national-geographic-5 parks, park, lion", {"national", "geographic", "lion"}},
        {"https://e.org/v/city-parks-5", {"city", "parks"}},
    };
    for (const auto& c : cases) EXPECT_EQ(sorted(_slug_words(c.text)), c.want) << c.text;
}

TEST_F(WordsTest, ARiddenVehiclesCarIsItsCarriage) {
    const char* page = "https://e.org/video/old-train-cars-77/ Train Car, railway";
    EXPECT_EQ(sorted(_slug_words(page)), (std::set<std::string>{"old", "train", "cars", "car", "railway"}));
    // The empty entry must match nothing and must not stop "Train" after it from working; the case
    // of an entry does not matter.
    state().RIDDEN = {"", "Train"};
    EXPECT_EQ(sorted(_slug_words(page)),
              (std::set<std::string>{"old", "train", "carriages", "carriage", "railway"}));

    struct Case {
        const char* text;
        const char* want;
    };
    // The three letters of "car" are replaced and all else stays, including the gap and the
    // plural's own case: "TRAIN   CARS" becomes "TRAIN   carriageS". The vehicle must be a whole
    // word right before it, so "trains car" and "traincar" are left alone, and "carpet" is no car.
    const Case cases[] = {
        {"An empty TRAIN   CARS", "An empty TRAIN   carriageS"},
        {"Train cars in the station", "Train carriages in the station"},
        {"old-train-car-77", "old-train-carriage-77"},
        {"traincar", "traincar"},
        {"train carpet", "train carpet"},
        {"trains car", "trains car"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(_ridden_car(c.text), c.want) << c.text;

    // The dot in an entry stands for a dot, not for any character as it would in a pattern, so
    // "sxbahn" stays as it is.
    state().RIDDEN = {"s.bahn"};
    EXPECT_EQ(_ridden_car("an S.Bahn car"), "an S.Bahn carriage");
    EXPECT_EQ(_ridden_car("an sxbahn car"), "an sxbahn car");
    state().RIDDEN.clear();
    EXPECT_EQ(_ridden_car("train car"), "train car");
}

TEST_F(WordsTest, ThreeDAndTwoDAreWordsOfTheirOwn) {
    struct Case {
        const char* text;
        bool says;
    };
    const Case cases[] = {{"3D model", true}, {"a 3d-render", true}, {"(3d)", true}, {"3ds", false},
                          {"13d", false},     {"3dx", false},        {"", false},    {"d3 d", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(_says_3d(c.text), c.says) << c.text;
        // The same table serves both functions: each 3 is turned into a 2, so "13d" becomes "12d"
        // and must be refused likewise.
        std::string two = c.text;
        for (char& ch : two)
            if (ch == '3') ch = '2';
        EXPECT_EQ(_says_2d(two), c.says) << two;
    }
}

// Forms are built by spelling rules and not from a dictionary, so odd ones such as "foxs", "bu" or
// "icesy" are expected. What matters are the refusals: "ski" must not reach "skies", nor "cubes"
// reach "cub". The word is lowered first, so "Fox" itself is not among its forms.
TEST_F(WordsTest, FormsFollowTheSpellingRules) {
    struct Case {
        const char* word;
        // Switches on the forms in -y: "rock" then reaches "rocky", while "wave" without it gives
        // just "wave" and "waves".
        bool adjectives;
        std::vector<const char*> in;
        std::vector<const char*> out;
    };
    const Case cases[] = {
        {"fox", true, {"fox", "foxes", "foxs"}, {}},
        {"ski", true, {"skis"}, {"skies"}},
        {"fir", true, {"firs"}, {"fires"}},
        {"cubes", false, {"cube"}, {"cub"}},
        {"beaches", false, {"beach"}, {}},
        {"glasses", false, {"glass"}, {}},
        {"volcanoes", false, {"volcano"}, {}},
        {"berries", false, {"berry"}, {}},
        {"sky", true, {"skies", "skys"}, {"skyy"}},
        {"star", true, {"starry"}, {}},
        {"sun", true, {"sunny"}, {}},
        {"ice", true, {"icy", "icey", "icesy"}, {}},
        {"bus", true, {"bu", "buses", "busy"}, {}},
        {"Fox", false, {"fox", "foxes"}, {"Fox"}},
    };
    for (const auto& c : cases) {
        const Words forms = _forms(c.word, c.adjectives);
        for (const char* f : c.in) EXPECT_TRUE(forms.contains(f)) << c.word << " -> " << f;
        for (const char* f : c.out) EXPECT_FALSE(forms.contains(f)) << c.word << " -> " << f;
        for (const auto& f : forms) EXPECT_FALSE(f.ends_with("yy")) << c.word << " -> " << f;
    }
    // The y-forms are made from the singular and the plural, each with and without a doubled last
    // letter: rocky, rockky, rocksy, rockssy.
    EXPECT_EQ(sorted(_forms("rock")),
              (std::set<std::string>{"rock", "rocks", "rocky", "rockky", "rocksy", "rockssy"}));
    EXPECT_EQ(sorted(_forms("wave", false)), (std::set<std::string>{"wave", "waves"}));
    // The empty word still yields two forms, so a caller has to guard against empty input itself.
    EXPECT_EQ(sorted(_forms("")), (std::set<std::string>{"", "s"}));
}

// The entry is cut into words, and each needs a form on the page, in any position: "sea lion" hits
// a page with sea, and, lions. An entry without words, such as " - ", hits nothing, although no
// word of it is missing.
TEST_F(WordsTest, AHitNeedsEveryWordWholeInSomeForm) {
    struct Case {
        Words page;
        const char* w;
        bool hit;
    };
    const Case cases[] = {
        {words({"sea", "and", "lions"}), "sea lion", true},
        {words({"sea", "and", "lions"}), "Sea-Lion", true},
        {words({"lions"}), "sea lion", false},
        {words({"starfish"}), "star", false},
        {words({"thousand"}), "sand", false},
        {words({"skyline"}), "sky", false},
        {words({"rocky"}), "rock", true},
        {words({"rocky"}), "", false},
        {words({"rocky"}), " - ", false},
    };
    for (const auto& c : cases) EXPECT_EQ(_hit(c.page, c.w), c.hit) << c.w;
}

TEST_F(WordsTest, PlainFormsYieldToTheReadingsGovernedForms) {
    const auto rules = _ban_rules({"wave unless beach", "waves", "car", "spruce"}, {});
    EXPECT_EQ(sorted(_plain_forms(*rules, "car")), (std::set<std::string>{"car"}));
    EXPECT_EQ(sorted(_plain_forms(*rules, "spruce")), (std::set<std::string>{"spruce", "spruces"}));
    // A plural entry grows longer but does not shrink to its singular, with or without the rules,
    // so a page that says "wave" is not hit by the entry "waves".
    EXPECT_EQ(sorted(_plain_forms(*rules, "waves")), (std::set<std::string>{"waves", "wavess", "waveses"}));
    EXPECT_EQ(sorted(_plain_forms("waves")), (std::set<std::string>{"waves", "wavess", "waveses"}));

    struct Case {
        Words page;
        bool hit;
    };
    const Case cases[] = {
        {words({"cars", "street"}), false}, {words({"car"}), true},   {words({"spruces", "snow"}), true},
        {words({"wave"}), false},           {words({"waves"}), true}, {words({}), false},
    };
    for (const auto& c : cases) EXPECT_EQ(_plain_hit(*rules, c.page, rules->plain), c.hit) << *c.page.begin();
    EXPECT_FALSE(_plain_hit(*rules, words({"car"}), Words{}));
}

// The plain entries are matched word by word; the answer must be the entry-by-entry one for any page.
TEST_F(WordsTest, PlainHitByWordAgreesWithEveryEntrysForms) {
    const auto rules = _ban_rules({"beach unless penguin", "box"}, {});
    Words plain;
    // Whole vocabularies give the comparison breadth; the odd words added below bring in endings
    // such as -ies, -oes and -sses.
    for (const WordTable* t : {&SETTING_WORDS, &NATURE_MACHINES, &CAPTIVE_WORDS, &PHOTO_JUNK})
        for (std::string_view w : *t) plain.emplace(w);
    for (const char* odd : {"berries", "sky", "glasses", "volcanoes", "bus", "box", "beach", "3d", "fox"})
        plain.insert(odd);
    // Probing with the forms of four tables, two of which are not in the plain list, brings in
    // near misses as well as hits.
    std::vector<std::string> probes;
    for (const WordTable* t : {&SETTING_WORDS, &CITY_KIND_WORDS, &REJECT_LIST_WORDS, &HUMAN_FURNITURE})
        for (std::string_view w : *t)
            for (const auto& f : _forms(w)) probes.push_back(f);
    // The same list read as the rules in force, whose own plain entries are looked up in one index.
    std::vector<std::string> list{"beach unless penguin", "box"};
    for (const auto& entry : plain) list.push_back(entry);
    const auto read = _ban_rules(list, {});
    // Both ways below must judge the same entries, or comparing them would mean nothing. The
    // "unless" entry stays out of the plain ones, and the repeated "box" merges into one.
    ASSERT_EQ(read->plain, plain);
    for (const auto& probe : probes) {
        const Words page{probe};
        bool brute = false;
        // The slow reference answer: the forms of each entry are built and searched for the probe.
        for (const auto& entry : plain) brute = brute || _plain_forms(*rules, entry).contains(probe);
        ASSERT_EQ(_plain_hit(*rules, page, plain), brute) << probe;
        ASSERT_EQ(_plain_hit(*read, page, read->plain), brute) << probe;
    }
}

TEST_F(WordsTest, JunkEntriesAndPhrases) {
    // The empty entry must be ignored rather than hit every page. "clip-art" counts as two words
    // that must both be present, so "clip" with "artsy" is not enough.
    const std::vector<std::string> clip_art{"", "clip-art"};
    EXPECT_TRUE(_junk_hit(words({"clip", "art", "lion"}), clip_art));
    EXPECT_TRUE(_junk_hit(words({"clips", "arts"}), clip_art));
    EXPECT_FALSE(_junk_hit(words({"clip", "lion"}), clip_art));
    EXPECT_FALSE(_junk_hit(words({"clip", "artsy"}), clip_art));
    EXPECT_TRUE(_junk_hit(words({"clipart"}), PHOTO_JUNK));
    EXPECT_FALSE(_junk_hit(words({"clip", "lion"}), PHOTO_JUNK));
    EXPECT_FALSE(_junk_hit(words({"clip"}), std::vector<std::string>{"clipart"}));

    struct Case {
        const char* text;
        const char* phrase;
        bool said;
    };
    // Unlike an entry, a phrase needs its words side by side and in order. The last word may be
    // plural, as in "two art prints", but words stay whole: "smart printer" contains the letters
    // of "art print" and is refused. A slash and a blank together count as one gap, and a blank
    // phrase matches nothing.
    const Case cases[] = {
        {"Seamless-Patterns, blue", "seamless pattern", true},
        {"seamless  pattern", "seamless pattern", true},
        {"pattern seamless", "seamless pattern", false},
        {"seamlesspattern", "seamless pattern", false},
        {"https://e.org/v/a-seamless/ pattern", "seamless pattern", true},
        {"smart printer", "art print", false},
        {"two art prints", "art print", true},
        {"white foxes", "white fox", true},
        {"a seamless pattern", "  ", false},
        {"", "seamless pattern", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(_junk_phrase(c.text, std::vector<std::string>{c.phrase}), c.said)
            << c.text << " / " << c.phrase;
    EXPECT_FALSE(_junk_phrase("seamless pattern", std::vector<std::string>{}));
    EXPECT_TRUE(_junk_phrase("Art Print of a reef", PHOTO_JUNK_PHRASES));
    // Words end up one blank apart with a blank at either end, so a whole word can be sought as "
    // caf ". Text without letters leaves just the two outer blanks.
    EXPECT_EQ(flat_text("A man's caf\u00e9, 3D"), " a man s caf d ");
    EXPECT_EQ(flat_text("--"), "  ");
}

TEST_F(WordsTest, ContentHashStreamsTheFile) {
    kv_test::TempDir dir("kv-stockreel");
    kv_test::spit(dir.path / "empty.mp4", "");
    // The well-known SHA-1 of no bytes at all, so an empty file is a valid input and not an error.
    EXPECT_EQ(_sha1(dir.path / "empty.mp4"), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    // Three mebibytes and 17 bytes: a reader working in blocks of a mebibyte or a smaller power of
    // two above 16 ends on a partly filled block, whose length it must respect.
    std::string big(3 * 1048576 + 17, '\0');
    // Varied bytes make a lost, repeated or swapped block change the hash, which a file of equal
    // bytes could hide.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 2654435761u) >> 13);
    kv_test::spit(dir.path / "big.mp4", big);
    EXPECT_EQ(_sha1(dir.path / "big.mp4"), kv::hash::sha1_hex(big));
    try {
        _sha1(dir.path / "gone.mp4");
        FAIL() << "a missing clip must throw";
    } catch (const std::system_error& e) {
        // The message must name the file, so that a failure among many clips can be traced.
        EXPECT_NE(std::string(e.what()).find("gone.mp4"), std::string::npos) << e.what();
    }
}

}  // namespace
