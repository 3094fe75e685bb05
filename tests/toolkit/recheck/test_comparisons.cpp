// recheck's comparisons of a re-heard chunk, with the chunk diagnosis's words and without them, and its
// settings block.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "support/temp_dir.h"
#include "toolkit/common/language.h"
#include "toolkit/recheck/comparisons.h"
#include "toolkit/recheck/run.h"
#include "toolkit/recheck/settings.h"

namespace {

namespace fs = std::filesystem;
using recheck::Rules;

class Comparisons : public ::testing::Test {
  protected:
    // Rules and language outlive a test, so they are put back after each one, a failed one
    // included; otherwise the next test would compare under them.
    void TearDown() override {
        recheck::set_rules({});
        toolkit::set_language({});
    }
};

TEST_F(Comparisons, SimilarityWithAndWithoutTheDiagnosis) {
    struct Case {
        bool with_submend;
        const char* script;
        const char* heard;
        double score, lenr;
    };
    // The score is twice the matched words over the words of both sides, the ratio heard words
    // over script words: three of four words give 2 * 3 / (4 + 3) and 3 / 4. A script without
    // words scores 1.0 whatever is heard; nothing heard against words scores 0.0. Under the older
    // rule 3,000 is the two words 3 and 000, so the ratio is 1.0 while nothing matches.
    const Case cases[] = {
        {false, "...!?", "anything at all", 1.0, 1.0},
        {false, "日本の川", "anything at all", 1.0, 1.0},
        {true, "...!?", "anything at all", 1.0, 1.0},
        {false, "The river runs.", "", 0.0, 0.0},
        {true, "The river runs.", "", 0.0, 0.0},
        {false, "three thousand", "3,000", 0.0, 1.0},
        {true, "three thousand", "3,000", 1.0, 1.0},
        {false, "the river runs cold", "the river runs cold", 1.0, 1.0},
        {false, "the river runs cold", "the river runs", 6.0 / 7.0, 0.75},
    };
    for (const auto& c : cases) {
        recheck::set_rules({c.with_submend});
        const auto s = recheck::similarity(c.script, c.heard);
        EXPECT_DOUBLE_EQ(s.score, c.score) << c.script << " / " << c.heard << " " << c.with_submend;
        EXPECT_DOUBLE_EQ(s.length_ratio, c.lenr) << c.script << " / " << c.heard << " " << c.with_submend;
    }
}

TEST_F(Comparisons, TheOlderWordRuleKnowsOnlyEnglishLettersAndDigits) {
    recheck::set_rules({false});
    // A hyphen, a comma and é each end a word, while the apostrophe stays: café leaves caf and
    // 3,000 falls in two.
    EXPECT_EQ(recheck::norm("Don't stop, well-known café: 3,000!"),
              (std::vector<std::string>{"don't", "stop", "well", "known", "caf", "3", "000"}));
    recheck::set_rules({true});
    // Number words are gathered into one figure, the "and" between them included.
    EXPECT_EQ(recheck::norm("three thousand and four"), (std::vector<std::string>{"3004"}));
}

TEST_F(Comparisons, WordDiffs) {
    for (const bool with : {true, false}) {
        recheck::set_rules({with});
        EXPECT_EQ(recheck::word_diffs("the cat sat", "the hat sat down"), "[said 'hat' instead of 'cat']  [added 'down']");
        EXPECT_EQ(recheck::word_diffs("the cat sat", "the sat"), "[dropped 'cat']");
        // Case and full stops are gone before the comparison, and no difference gives a text of
        // its own, not an empty one.
        EXPECT_EQ(recheck::word_diffs("The cat sat.", "the cat sat"), "(matches)");
    }
}

TEST_F(Comparisons, GibberishInserts) {
    struct Case {
        const char* heard;
        bool flag;
        const char* text;
    };
    // Two inserted words are too few and three are enough, if most of them are short or repeated:
    // uh ah eh is short, bla bla bla repeated, and really quite beautiful neither.
    const Case cases[] = {
        {"the river uh ah eh runs", true, "uh ah eh"},
        {"the river bla bla bla runs", true, "bla bla bla"},
        {"the river uh ah runs", false, ""},
        {"the river really quite beautiful runs", false, ""},
        {"the river uh ah eh runs mm hm oh", true, "uh ah eh"},  // the first burst ends the search
        {"the brook runs", false, ""},                             // a replace is never judged
        {"the river runs xyz abc def", false, ""},               // three letters a word, none repeated
        {"the river runs ab cd efghij", true, "ab cd efghij"},   // two of three short
    };
    for (const bool with : {true, false}) {
        recheck::set_rules({with});
        for (const auto& c : cases) {
            const auto [flag, text] = recheck::gibberish_insert("the river runs", c.heard);
            EXPECT_EQ(flag, c.flag) << c.heard;
            EXPECT_EQ(text, c.text) << c.heard;
        }
    }
}

TEST_F(Comparisons, GibberishInChineseAndJapaneseSingleCharactersAreShort) {
    struct Case {
        const char* lang;
        const char* script;
        const char* heard;
        const char* burst;
    };
    // Each character is a word here, so the three inserted ones form a burst and come back joined
    // by blanks.
    const Case cases[] = {
        {"zh", "河流很长", "河流你我他很长", "你 我 他"},
        {"ja", "かわはながい", "かわはさしすながい", "さ し す"},
    };
    for (const auto& c : cases) {
        toolkit::set_language({c.lang, true, true});
        const auto [flag, text] = recheck::gibberish_insert(c.script, c.heard);
        EXPECT_TRUE(flag) << c.lang;
        EXPECT_EQ(text, c.burst) << c.lang;
    }
}

TEST_F(Comparisons, DoubledPhrases) {
    struct Case {
        const char* script;
        const char* heard;
        bool flag;
        const char* phrase;
    };
    // A phrase is flagged when it is heard twice running and the script does not have it so. One
    // copy of it is returned, and it may be several words long.
    const Case cases[] = {
        {"it was very very cold", "it was very very cold", false, ""},
        {"it was very cold", "it was very cold cold", true, "cold"},
        {"the old man walked", "the old man the old man walked", true, "the old man"},
        {"saw a aardvark", "saw a a aardvark", false, ""},  // "a a" stands in the joined script words
        {"it was cold", "it was cold", false, ""},
    };
    for (const auto& c : cases) {
        const auto [flag, phrase] = recheck::dup_phrase(c.script, c.heard);
        EXPECT_EQ(flag, c.flag) << c.heard;
        EXPECT_EQ(phrase, c.phrase) << c.heard;
    }
}

TEST_F(Comparisons, DoubledPhrasesJoinWordsByBlanksInEveryLanguage) {
    // Chinese words are single characters; the script's words are joined by blanks, so "好 好" is found in
    // the script "好好" only as words.
    toolkit::set_language({"zh", true, true});
    // The script's words read "天 气 好 好", which contains the doubled pair. With the script left
    // unjoined the blank would be missing and a correct reading would be flagged.
    EXPECT_EQ(recheck::dup_phrase("天气好好", "天气好好"), (std::pair<bool, std::string>{false, ""}));
    EXPECT_EQ(recheck::dup_phrase("天气好", "天气好好"), (std::pair<bool, std::string>{true, "好"}));
}

TEST_F(Comparisons, ParseSrt) {
    kv_test::TempDir dir("recheck_srt");
    const fs::path p = dir.path / "01.srt";
    std::ofstream(p, std::ios::binary)
        << "1\r\n00:00:00,000 --> 00:00:02,100\r\nThe river bends.\r\n\r\n"
           "2\n00:00:02,100 --> 00:00:04,000\nThen it \xFF" "falls.\n  \n"
           "3\n00:00:04,000 --> 00:00:04,100\n1967\nfive words in no time\n\n";
    // Undecodable bytes are dropped, and a cue far too fast for speech still counts.
    EXPECT_EQ(recheck::parse_srt(p), "The river bends. Then it falls. five words in no time");
    // A file that does not exist reads as no words, not as an error.
    EXPECT_EQ(recheck::parse_srt(dir.path / "02.srt"), "");
}

TEST(RecheckNumbers, ThreeDecimals) {
    // Rounding to three decimals gives 0.930, and the trailing zero goes; 1.0 still keeps one
    // digit after the point.
    EXPECT_EQ(recheck::three(0.9296), "0.93");
    EXPECT_EQ(recheck::three(0.93), "0.93");
    EXPECT_EQ(recheck::three(1.0), "1.0");
    EXPECT_EQ(recheck::three(0.8755), "0.875");  // the binary value lies below the half
    EXPECT_EQ(recheck::three(1.125), "1.125");
}

TEST(RecheckSettings, Ranges) {
    struct Case {
        const char* text;
        std::optional<std::pair<long long, long long>> range;
    };
    // Two whole numbers with one dash between them, blanks allowed around each. Order is not
    // checked: 9-4 comes back as it stands, so a caller cannot count on the first being the
    // smaller.
    const Case cases[] = {
        {"1-17", std::pair{1LL, 17LL}}, {" 4 - 9 ", std::pair{4LL, 9LL}}, {"9-4", std::pair{9LL, 4LL}},
        {"4..9", std::nullopt},         {"4", std::nullopt},              {"-4-9", std::nullopt},
        {"4-9-", std::nullopt},         {"a-b", std::nullopt},            {"4.5-9", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(recheck::parse_range(c.text), c.range) << c.text;
}

class RecheckBlock : public ::testing::Test {
  protected:
    kv_test::TempDir dir{"recheck_block"};
    // The whisper path leads to a stub and the configuration to a file that is not written, so
    // values these two variables had on the machine running the test do not reach it.
    void SetUp() override {
        std::ofstream(dir.path / "whisper") << "#!/bin/sh\n";
        ::setenv("EPISODE_WHISPER", (dir.path / "whisper").c_str(), 1);
        ::setenv("EPISODE_CONFIG", (dir.path / "none.json").c_str(), 1);
    }
    void TearDown() override {
        for (const char* v : {"EPISODE_WHISPER", "EPISODE_CONFIG", "EPISODE_LANG", "KV_TOOLKIT_WITHOUT",
                              recheck::MODE_VAR, recheck::RANGE_VAR})
            ::unsetenv(v);
        // The list of switched-off tools is held in memory, so it is reread after the variables
        // are gone; any earlier, it would take the old list again.
        toolkit::_reread_without();
        toolkit::set_language({});
    }
};

TEST_F(RecheckBlock, LanguageModeAndRange) {
    ::setenv("EPISODE_LANG", "es", 1);
    ::setenv(recheck::MODE_VAR, "range", 1);
    ::setenv(recheck::RANGE_VAR, "3-8", 1);
    toolkit::_reread_without();
    auto s = recheck::load_settings(dir.path);
    EXPECT_EQ(s.WHISPER_XXL_PATH, (dir.path / "whisper").string());
    EXPECT_EQ(s.LANG, "es");
    EXPECT_TRUE(s.OTHER_LANG);
    EXPECT_EQ(s.WHISPER_ARGS, (std::vector<std::string>{"--language", "es", "--compute_type", "float16",
                                                         "--output_format", "srt", "--beep_off"}));
    EXPECT_EQ(s.MODE, "range");
    EXPECT_EQ(s.MANUAL_RANGE, (std::pair{3LL, 8LL}));
    EXPECT_TRUE(s.submend);
    EXPECT_EQ(s.MASTER, dir.path / "output" / "episode_final.wav");
    EXPECT_EQ(s.SRT_DIR, dir.path / "output" / "_srt");

    ::setenv("KV_TOOLKIT_WITHOUT", "linguist,submend", 1);
    ::setenv("EPISODE_LANG", "xx", 1);
    ::setenv(recheck::RANGE_VAR, "3 to 8", 1);
    ::unsetenv(recheck::MODE_VAR);
    toolkit::_reread_without();
    s = recheck::load_settings(dir.path);
    // The language xx, with linguist switched off, falls back to English, and the whisper
    // arguments follow it.
    EXPECT_EQ(s.LANG, "en");
    EXPECT_FALSE(s.OTHER_LANG);
    EXPECT_EQ(s.WHISPER_ARGS[1], "en");
    EXPECT_FALSE(s.submend);
    EXPECT_EQ(s.MODE, "auto");
    // A range that cannot be read does not stop the loading: 1 to 17 is used instead and the
    // reason is kept in range_error for the caller.
    EXPECT_EQ(s.MANUAL_RANGE, (std::pair{1LL, 17LL}));
    EXPECT_EQ(s.range_error, "EPISODE_RECHECK_RANGE is '3 to 8', not FIRST-LAST (two whole numbers such as 4-9)");
}

}  // namespace
