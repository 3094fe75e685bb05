/*
 * Checks the subtitle side of the repair: reading cues, removing cues spoken impossibly fast, and
 * putting the script's own words into the subtitles. Most tests write a small srt file, call one
 * function and compare both its result and the bytes left on disk, because an unchanged file must
 * stay exactly as it was. The limits come from settings that follow the narration language. Both
 * are shared by the whole process, so a Narration object sets them for a test and restores them
 * afterwards.
 */
#include "toolkit/submend/srt.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "toolkit/common/language.h"
#include "toolkit/submend/settings.h"

namespace {

using submend::Cue;
using kv_test::slurp;
using kv_test::spit;

// The language record and the settings that follow from it, for one test.
class Narration {
  public:
    // The language has to be set before load runs, because load works out its limits from the
    // current language.
    explicit Narration(std::string lang = "en") {
        toolkit::Language l;
        l.lang = lang;
        l.linguist = true;
        l.other = lang != "en";
        toolkit::set_language(l);
        submend::set_settings(submend::load("/ep"));
    }
    // Same order as in the constructor: with the language still set, load would bring this test's
    // limits back.
    ~Narration() {
        toolkit::set_language({});
        submend::set_settings(submend::load("/ep"));
    }
};

class Srt : public ::testing::Test {
  protected:
    kv_test::TempDir dir{"submend-srt"};
    // Built anew for each test of this fixture, so these tests run with the English limits unless
    // they pass their own.
    Narration en;
    std::filesystem::path file(const std::string& content, const std::string& name = "a.srt") {
        spit(dir.path / name, content);
        return dir.path / name;
    }
};

TEST_F(Srt, ReadCuesTimesTextAndOrder) {
    // The blocks are out of time order and carry odd forms on purpose. The digits after the comma
    // count as milliseconds, so "01,5" is 1.005 s and not 1.5 s. Words after the end time are
    // ignored, and a line of blanks separates blocks like an empty one.
    const auto p = file(
        "12\n00:01:02,500 --> 00:01:04,250\nHello there.\n\n"
        "2\n00:00:01.000 --> 00:00:02.000\nThe whale\nsings.\n\n"
        "3\n00:00:01,5-->00:00:03,0 trailing words\nlate one\n  \n"
        "4\n00:00:05,000 --> 00:00:05,000\none two three four five six seven eight nine\n\n"
        "5\n00:00:06,000 --> 00:00:07,000\n42\n\n"
        "no time line here\n\n"
        "6\n0:0:x --> 1\nbad time\n");
    const auto r = submend::read_cues(p);
    // Sorted by start time, with a cue's lines joined by one blank. The nine words in a cue of no
    // length stay here, although clean_srt_file drops such a cue. A block whose only text is a
    // number, one without a time line and one with a bad time disappear and are not listed as
    // dropped either.
    const std::vector<Cue> want{{1.0, 2.0, "The whale sings."},
                                {1.005, 3.0, "late one"},
                                {5.0, 5.0, "one two three four five six seven eight nine"},
                                {62.5, 64.25, "Hello there."}};
    EXPECT_EQ(r.cues, want);
    EXPECT_TRUE(r.dropped.empty());
    EXPECT_EQ(submend::cue_text({{0, 1, "Hello there."}, {1, 2, "The whale sings."}}),
              "Hello there. The whale sings.");
    EXPECT_EQ(submend::cue_text({}), "");
}

TEST_F(Srt, ReadCuesDropsOnlyCuesFasterThanTheLimit) {
    // The English limit is 7 words a second and only a faster cue goes: 6 words in 0.08 s are 75 a
    // second. A spoken number counts as one word, so the ten words of the last cue make seven and
    // it stays.
    const auto p = file(
        "1\n00:00:03,000 --> 00:00:03,080\nTake your doors open your eyes.\n\n"
        "2\n00:00:00,000 --> 00:00:01,000\none two three four five six seven\n\n"
        "3\n00:00:01,000 --> 00:00:02,000\na b c d e f g h\n\n"
        "4\n00:00:02,000 --> 00:00:03,000\nthree thousand two hundred words then some more here now\n");
    const auto r = submend::read_cues(p);
    ASSERT_EQ(r.dropped.size(), 2u);
    EXPECT_EQ(r.dropped[0].text, "Take your doors open your eyes.");  // file order: 75 words a second
    EXPECT_EQ(r.dropped[1].text, "a b c d e f g h");                  // eight in a second
    ASSERT_EQ(r.cues.size(), 2u);
    EXPECT_EQ(r.cues[0].text, "one two three four five six seven");  // exactly seven stays
    EXPECT_EQ(r.cues[1].start_s, 2.0);  // "three thousand two hundred" is one word: seven in all
    // A missing file reads as no cues, but a path that exists and cannot be read as a file, here a
    // folder, throws.
    EXPECT_TRUE(submend::read_cues(dir.path / "missing.srt").cues.empty());
    EXPECT_THROW(submend::read_cues(dir.path), std::runtime_error);
}

TEST(SrtLanguage, JapaneseCuesUseTheirOwnLimit) {
    Narration ja("ja");
    kv_test::TempDir dir{"submend-ja"};
    // Eighteen characters for one second, counted singly because there are no blanks to part
    // words. The second cue has nineteen and is the one dropped.
    const std::string e18 = "あいうえおかきくけこさしすせそたちつ";
    spit(dir.path / "j.srt", "1\n00:00:00,000 --> 00:00:01,000\n" + e18 + "\n\n2\n00:00:01,000 --> 00:00:02,000\n" +
                                 e18 + "て\n");
    const auto r = submend::read_cues(dir.path / "j.srt");
    ASSERT_EQ(r.cues.size(), 1u);
    EXPECT_EQ(r.cues[0].text, e18);
    EXPECT_EQ(r.dropped.size(), 1u);
}

TEST_F(Srt, CleanLeavesAFileWithoutNoiseByteForByte) {
    // The byte order mark is a literal of its own because a hex escape takes in every hex digit
    // after it, and the 7 would become part of it. The mark, the line ends and the numbers 7 and 9
    // would each show a needless rewrite.
    const std::string original = "\xEF\xBB\xBF" "7\r\n00:00:00,000 --> 00:00:01,000\r\nHello.\r\n\r\n9\r\n"
                                 "00:00:01,000 --> 00:00:02,000\r\nThere.\r\n";
    const auto p = file(original);
    EXPECT_TRUE(submend::clean_srt_file(p).empty());
    EXPECT_EQ(slurp(p), original);
    // A missing file is no error, and the call must not create it.
    EXPECT_TRUE(submend::clean_srt_file(dir.path / "none.srt").empty());
    EXPECT_FALSE(std::filesystem::exists(dir.path / "none.srt"));
}

TEST_F(Srt, CleanDropsAndRenumbers) {
    struct Case {
        const char* name;
        std::string in;
        std::optional<double> limit;
        std::string out;
        std::size_t dropped;
    };
    // A rewrite numbers the remaining cues from 1 and strips blanks at line ends, but keeps
    // indentation. The text 1984 must not be taken for a cue number. A cue without length goes if
    // it has words, whereas a cue without text stays.
    const Case cases[] = {
        {"middle noise",
         "1\n00:00:00,000 --> 00:00:02,000\nThe whale sings.   \n  indented\n\n"
         "2\n00:00:02,000 --> 00:00:02,080\nTake your doors open your eyes.\n\n"
         "3\n00:00:03,000 --> 00:00:04,000\n1984\n",
         std::nullopt,
         "1\n00:00:00,000 --> 00:00:02,000\nThe whale sings.\n  indented\n\n"
         "2\n00:00:03,000 --> 00:00:04,000\n1984\n",
         1},
        {"no length with words; no text kept",
         "1\n00:00:01,000 --> 00:00:01,000\nYou can't finish!\n\n5\n00:00:02,000 --> 00:00:03,000\n\n",
         std::nullopt, "1\n00:00:02,000 --> 00:00:03,000\n\n", 1},
        {"every cue dropped", "1\n00:00:01,000 --> 00:00:01,000\nwords\n", std::nullopt, "", 1},
        {"own limit", "1\n00:00:00,000 --> 00:00:01,000\none two three four\n", 3.0, "", 1},
    };
    for (const auto& c : cases) {
        const auto p = file(c.in, "c.srt");
        EXPECT_EQ(submend::clean_srt_file(p, c.limit).size(), c.dropped) << c.name;
        EXPECT_EQ(slurp(p), c.out) << c.name;
    }
    // The same four words in a second that the limit of 3.0 dropped above; without a limit of its
    // own the call uses the one from the settings, and they stay.
    const auto p = file("1\n00:00:00,000 --> 00:00:01,000\none two three four\n", "d.srt");
    EXPECT_TRUE(submend::clean_srt_file(p).empty());
}

TEST_F(Srt, ScriptKey) {
    // The key is what two words are compared by: lower case, with punctuation taken out even
    // inside the word. A token of punctuation alone has an empty key and so cannot count as a
    // heard word.
    EXPECT_EQ(submend::_script_key("Don't,"), "dont");
    EXPECT_EQ(submend::_script_key("3.5"), "35");
    EXPECT_EQ(submend::_script_key("—"), "");
    EXPECT_EQ(submend::_script_key("..."), "");
}

TEST_F(Srt, ScriptWordsRefusals) {
    const std::string cue = "1\n00:00:00,000 --> 00:00:01,000\n";
    struct Case {
        const char* name;
        std::string srt, script;
    };
    // A refusal returns no value and leaves the file as it is, unlike an empty list of changes,
    // which means that the words already agree. In the last case 5 of the 10 heard words are in
    // the script, just under the floor of 6 in 10.
    const Case cases[] = {
        {"empty file", "", "The whale."},
        {"blank lines", "\n \n\n", "The whale."},
        {"no valid time line", "1\nnot a time\nThe whale.\n", "The whale."},
        {"empty script", cue + "The whale.\n", ""},
        {"no keys heard", cue + "— ...\n", "The whale."},
        {"under the floor: 5 of 10", cue + "a b c d e v w x y z\n", "a b c d e"},
    };
    for (const auto& c : cases) {
        const auto p = file(c.srt, "r.srt");
        EXPECT_FALSE(submend::script_srt_file(p, c.script).has_value()) << c.name;
        EXPECT_EQ(slurp(p), c.srt) << c.name;
    }
    EXPECT_FALSE(submend::script_srt_file(dir.path / "gone.srt", "x").has_value());
    const auto p = file(cue + "a b c d e f v w x y\n", "f.srt");  // 6 of 10 is the floor
    EXPECT_TRUE(submend::script_srt_file(p, "a b c d e f").has_value());
}

TEST_F(Srt, ScriptWordsShareAndRenumber) {
    // Cue n starts at second n and lasts 0.9 s, so a cue that moves up in number can still be
    // recognised by its times. It works for one digit only, since the 0 before n is fixed.
    const auto cue = [](int n, const std::string& t) {
        return std::to_string(n) + "\n00:00:0" + std::to_string(n) + ",000 --> 00:00:0" + std::to_string(n) +
               ",900\n" + t + "\n";
    };
    struct Case {
        const char* name;
        std::string srt, script, out;
        submend::TextPairs changed;
    };
    // Each cue keeps its times and takes the script words that match what was heard in it. Script
    // words nobody heard join the cue before, or the first cue when they open the script, but a
    // run of four is left out whole. In a replacement the script words are shared out over the
    // heard ones: P Q R over x and y puts P and Q in the first cue and R in the second. A cue left
    // with no words is removed, reported with an empty new text, and the rest are renumbered.
    const Case cases[] = {
        {"same words: untouched", "3\r\n00:00:01,000 --> 00:00:01,900 x\r\nThe whale, sings.\r\n",
         "The whale, sings.", "", {}},
        {"case and punctuation from the script",
         cue(1, "the whale sings") + "\n" + cue(2, "in the deep blue sea"),
         "The whale sings, in the deep blue sea!",
         "1\n00:00:01,000 --> 00:00:01,900\nThe whale sings,\n\n2\n00:00:02,000 --> 00:00:02,900\nin the deep blue "
         "sea!\n",
         {{"the whale sings", "The whale sings,"}, {"in the deep blue sea", "in the deep blue sea!"}}},
        {"a gap at the start goes in front of the first cue; a cue of inserts empties",
         cue(1, "c d e f") + "\n" + cue(2, "zz yy") + "\n" + cue(3, "g h"), "A B C D E F G H",
         "1\n00:00:01,000 --> 00:00:01,900\nA B C D E F\n\n2\n00:00:03,000 --> 00:00:03,900\nG H\n",
         {{"c d e f", "A B C D E F"}, {"zz yy", ""}, {"g h", "G H"}}},
        {"a run one longer than the gap is dropped whole", cue(1, "e f g h i j"), "A B C D E F G H I J",
         "1\n00:00:01,000 --> 00:00:01,900\nE F G H I J\n", {{"e f g h i j", "E F G H I J"}}},
        {"a gap in the middle joins the cue before; at the end the last cue",
         cue(1, "a b c") + "\n" + cue(2, "f g h i j k"), "A B C D E F G H I J K L M",
         "1\n00:00:01,000 --> 00:00:01,900\nA B C D E\n\n2\n00:00:02,000 --> 00:00:02,900\nF G H I J K L M\n",
         {{"a b c", "A B C D E"}, {"f g h i j k", "F G H I J K L M"}}},
        {"replace of 3 over 2 heard in two cues", cue(1, "a b c x") + "\n" + cue(2, "y d e f g"),
         "A B C P Q R D E F G",
         "1\n00:00:01,000 --> 00:00:01,900\nA B C P Q\n\n2\n00:00:02,000 --> 00:00:02,900\nR D E F G\n",
         {{"a b c x", "A B C P Q"}, {"y d e f g", "R D E F G"}}},
        {"one script word heard as two split over two cues", cue(1, "a b c good") + "\n" + cue(2, "night"),
         "A B C goodnight",
         "1\n00:00:01,000 --> 00:00:01,900\nA B C goodnight\n", {{"a b c good", "A B C goodnight"}, {"night", ""}}},
        {"replace of 1 over 3 heard in three cues",
         cue(1, "a b c d x") + "\n" + cue(2, "y") + "\n" + cue(3, "z e f g h"), "A B C D P E F G H",
         "1\n00:00:01,000 --> 00:00:01,900\nA B C D P\n\n2\n00:00:03,000 --> 00:00:03,900\nE F G H\n",
         {{"a b c d x", "A B C D P"}, {"y", ""}, {"z e f g h", "E F G H"}}},
    };
    for (const auto& c : cases) {
        const auto p = file(c.srt, "s.srt");
        const auto got = submend::script_srt_file(p, c.script);
        ASSERT_TRUE(got.has_value()) << c.name;
        EXPECT_EQ(*got, c.changed) << c.name;
        // An empty out stands for a file that must not change; that case keeps its number 3, its
        // line ends and the extra text on its time line.
        EXPECT_EQ(slurp(p), c.out.empty() ? c.srt : c.out) << c.name;
    }
}

TEST(SrtLanguage, ChineseSubtitlesRunTogether) {
    Narration zh("zh");
    kv_test::TempDir dir{"submend-zh"};
    spit(dir.path / "z.srt", "1\n00:00:00,000 --> 00:00:01,000\n鲸鱼\n唱歌\n");
    const auto got = submend::script_srt_file(dir.path / "z.srt", "鲸鱼唱歌。");
    ASSERT_TRUE(got.has_value());
    ASSERT_EQ(got->size(), 1u);
    // The two lines are joined without a blank, and the full stop comes from the script.
    EXPECT_EQ((*got)[0].second, "鲸鱼唱歌。");
    EXPECT_EQ(slurp(dir.path / "z.srt"), "1\n00:00:00,000 --> 00:00:01,000\n鲸鱼唱歌。\n");
}

TEST(SubmendSettings, LanguageLimits) {
    {
        // The braces end this object's life before the next language is set, so each block starts
        // from restored settings.
        Narration zh("zh");
        const auto& s = submend::settings();
        EXPECT_TRUE(s.OTHER_LANG);
        EXPECT_EQ(std::tuple(s.MIN_MISS_RUN, s.MIN_WRONG_RUN, s.MIN_EXTRA_RUN, s.MAX_WPS, s.SCRIPT_SRT_GAP),
                  std::tuple(5, 5, 3, 14.0, 5));
    }
    {
        Narration es("es");
        EXPECT_TRUE(submend::settings().OTHER_LANG);
        EXPECT_EQ(submend::settings().MAX_WPS, 7.0);
    }
    toolkit::Language no_rules;
    // Without the language rules the language is not followed: ja falls back to English and its
    // limit of 7, not the higher Japanese one.
    no_rules.lang = "ja";
    no_rules.linguist = false;
    toolkit::set_language(no_rules);
    // The settings are only returned here and not installed, so the language is all that has to be
    // put back at the end.
    const auto s = submend::load("/ep/one");
    EXPECT_EQ(s.LANG, "en");
    EXPECT_FALSE(s.OTHER_LANG);
    EXPECT_EQ(s.MAX_WPS, 7.0);
    EXPECT_EQ(s.MANIFEST, "/ep/one/output/_pre_submend/submend_manifest.json");
    EXPECT_EQ(s.SCRIPT_TXT, "/ep/one/script.txt");
    toolkit::set_language({});
}

}  // namespace
