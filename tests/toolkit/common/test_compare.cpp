/*
 * Checks how a script and a heard transcript are made comparable and then scored. Both texts are
 * reduced to words in which number phrases become digits, so "twenty one" and "21" agree; close
 * spellings are forgiven, and what remains gives a score and a length ratio. Most tests are tables
 * of input and exact result under the English rules. The last one switches the narration language,
 * which is shared by the whole process, and must put it back for the tests that follow.
 */
#include "toolkit/common/compare.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include "common/text.h"
#include "toolkit/common/language.h"
#include "toolkit/linguist/linguist.h"

namespace compare = toolkit::compare;

namespace {

// The separator keeps word borders visible: "1, 2" is two words, where "12" would be one.
std::string words_of(std::string_view text) { return kv::text::join(", ", compare::norm(text)); }

}  // namespace

TEST(Compare, EnglishComparisonWords) {
    // Scales multiply and smaller parts add: "twelve hundred and three" is 12 * 100 + 3. Two parts
    // side by side read like a year if the first is at least ten, so "ten five" is 10 * 100 + 5
    // while "one two" stays two words. "a" counts as one before a scale word but stays a word in
    // "a half" and "a dog". A trailing "and" or "oh" that no number follows is given back as a
    // word. Decimals are written with "point" inside, which keeps them a single word.
    const std::pair<const char*, const char*> cases[] = {
        {"one hundred and five", "105"},
        {"a hundred", "100"},
        {"two thousand three hundred", "2300"},
        {"one million two hundred thousand", "1200000"},
        {"one thousand million", "1000000000"},
        {"four hundred thousand and six", "400006"},
        {"nineteen hundred", "1900"},
        {"twelve hundred and three", "1203"},
        {"one hundred two hundred", "300"},
        {"twenty one", "21"},
        {"twenty-one", "21"},
        {"twenty and five", "25"},
        {"nineteen eighty four", "1984"},
        {"twenty oh five", "2005"},
        {"nineteen oh one", "1901"},
        {"twenty twenty", "2020"},
        {"twenty thirteen", "2013"},
        {"ten five", "1005"},
        {"one two", "1, 2"},
        {"five six seven", "5, 6, 7"},
        {"one oh one", "1, 1"},
        {"two o five", "2, 5"},
        {"five and six", "5, 6"},
        {"five and a dog", "5, a, dog"},
        {"five hundred and", "500, and"},
        {"two and a half", "2point5"},
        {"one and a quarter", "1point25"},
        {"one and three quarters", "1point75"},
        {"a thousand and a half", "1000point5"},
        {"three point one four", "3point14"},
        {"zero point five", "0point5"},
        {"three point ten", "3, point, 10"},
        {"point five", "point, 5"},
        {"the hundred years", "the, 100, years"},
        {"hundred", "100"},
        {"3 thousand", "3, thousand"},
        {"half million", "half, million"},
        {"two and a half million", "2point5, million"},
        {"one point five million", "1point5, million"},
        {"a hundred a thousand", "100, 1000"},
        {"a half", "a, half"},
        {"three quarters", "3, quarters"},
        {"nineteen oh", "19, oh"},
        {"3,000 people; 4.5% of them", "3000, people, 4point5, percent, of, them"},
        {"1 500 000 birds", "1500000, birds"},
        {"in 1999 200 people", "in, 1999200, people"},
        {"1.2.3 and 4", "1point2point3, and, 4"},
        {"don't", "don't"},
        {"don\u2019t", "don, t"},
        {"caf\u00e9", "caf"},
        {"", ""},
        {" \t\u3000\u001c ", ""},
        // Past every machine word, the value stays exact.
        {"a billion billion billion billion billion", "1000000000000000000000000000000000000000000000"},
        {"Nineteen... EIGHTY four", "1984"},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(words_of(text), want) << text;
}

TEST(Compare, DigitFormsAreMadeCanonical) {
    // A comma or blank between digits is dropped just where exactly three digits follow, so
    // "3,000" becomes 3000 while "1,5" and "3,0000" stay as they are. The blank may also be a
    // no-break, narrow no-break or thin space. "%" is written out with a space on each side so
    // that it becomes a word of its own.
    const std::pair<const char*, const char*> cases[] = {
        {"3,000", "3000"},
        {"3 000", "3000"},
        {"3\u00a0000", "3000"},
        {"3\u202f000", "3000"},
        {"3\u2009000", "3000"},
        {"1 500 000", "1500000"},
        {"1,5", "1,5"},
        {"3,0000", "3,0000"},
        {"4.5", "4point5"},
        {"1.2.3", "1point2point3"},
        {"50%", "50 percent "},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(compare::_number_forms(text), want) << text;
}

TEST(Compare, NumberRunReportsWhereThePhraseEnds) {
    const std::vector<std::string> words{"the", "twenty", "two", "birds"};
    // At a word that starts no number the run is empty and end equals the start index, so a caller
    // looping over the words has to step on by itself.
    const auto none = compare::_number_run(words, 0);
    EXPECT_TRUE(none.tokens.empty());
    EXPECT_EQ(none.end, 0u);
    const auto run = compare::_number_run(words, 1);
    EXPECT_EQ(run.tokens, std::vector<std::string>{"22"});
    // The end is one past the phrase: "twenty two" fills indexes 1 and 2, and 3 is where "birds"
    // stands.
    EXPECT_EQ(run.end, 3u);
    EXPECT_TRUE(compare::_is_number_word("billion"));
    EXPECT_FALSE(compare::_is_number_word("trillion"));
    // The lookup is case-sensitive, so words must be in lower case before they get here.
    EXPECT_FALSE(compare::_is_number_word("Five"));
}

TEST(Compare, Similarity) {
    struct Case {
        const char* script;
        const char* heard;
        // The length ratio is heard words over script words, 3 / 4 = 0.75 for "the sea is". The
        // score is the better of two ratios, each twice the matches over the total size. By words
        // that example gives 2 * 3 / 7 = 0.857; for "alpha beta ..." the letters without spaces
        // win with 2 * 26 / 56 = 0.929 over 10 / 11. A script without words scores 1.0 whatever
        // was heard, while hearing nothing of a real script scores 0.0.
        double score, length;
    } cases[] = {
        {"Goodnight.", "Good night.", 1.0, 2.0},
        {"the whale sings", "the wail sings", 0.88, 1.0},
        {"Minkes", "Minkus", 1.0, 1.0},
        {"The Minkes swim.", "The Minkus swim.", 1.0, 1.0},
        {"the sea is deep", "the sea is", 0.857, 0.75},
        {"", "words were heard", 1.0, 1.0},
        {"...", "words were heard", 1.0, 1.0},
        {"the sea is deep", "", 0.0, 0.0},
        // Number words are compared as digits: 12345 against 123456 word by word and letter by letter.
        {"one two three four five", "one two three four five six", 0.909, 1.2},
        // Where the letters are kinder than the words, the letters score.
        {"ant bee cat dog elk", "ant bee cat dog elk fox", 0.909, 1.2},
        {"alpha beta gamma delta epsilon", "alpha beta gamma delta epsilon zeta", 0.929, 1.2},
    };
    for (const auto& c : cases) {
        const auto s = compare::similarity(c.script, c.heard);
        // The table rounds scores to three decimals, hence the tolerance; the length ratios are
        // plain quotients and are compared as doubles.
        EXPECT_NEAR(s.score, c.score, 0.0005) << c.script << " / " << c.heard;
        EXPECT_DOUBLE_EQ(s.length_ratio, c.length) << c.script << " / " << c.heard;
    }
}

// The result is the heard list with each close enough run replaced by the script's wording. A run
// is compared as a whole, which is how "good", "night" becomes "goodnight".
TEST(Compare, SpellingIsForgivenFromTheFloorUp) {
    // minkes / minkus are 0.833 alike; at floor 0.8 the script's word stands, above 0.84 the heard one.
    EXPECT_EQ(compare::spelling_forgiven({"the", "minkes"}, {"the", "minkus"}),
              (std::vector<std::string>{"the", "minkes"}));
    EXPECT_EQ(compare::spelling_forgiven({"the", "minkes"}, {"the", "minkus"}, 0.84),
              (std::vector<std::string>{"the", "minkus"}));
    // "abcde" against "abcdx" is exactly 0.8: the floor itself passes.
    EXPECT_EQ(compare::spelling_forgiven({"abcde"}, {"abcdx"}), std::vector<std::string>{"abcde"});
    // A forgiven run may change the word count; deletes drop, inserts stay.
    EXPECT_EQ(compare::spelling_forgiven({"goodnight", "moon"}, {"good", "night", "moon"}),
              (std::vector<std::string>{"goodnight", "moon"}));
    EXPECT_EQ(compare::spelling_forgiven({"a", "b", "c"}, {"a", "c", "zzz"}), (std::vector<std::string>{"a", "c", "zzz"}));
}

TEST(Compare, AnotherNarrationLanguageUsesTheLanguageRules) {
    ::setenv("EPISODE_LANG", "es", 1);
    ::setenv("KV_TOOLKIT_WITHOUT", "submend, linguist", 1);
    toolkit::_reread_without();
    // Left out: English, whatever EPISODE_LANG says.
    const auto without = toolkit::language_at_start();
    EXPECT_EQ(without.lang, "en");
    EXPECT_FALSE(without.other);
    EXPECT_FALSE(without.linguist);
    // The list in the variable is split at commas and the blank after a comma is ignored: both
    // names in "submend, linguist" take effect.
    EXPECT_TRUE(toolkit::left_out("submend"));
    EXPECT_FALSE(toolkit::left_out("stampvars"));
    ::unsetenv("KV_TOOLKIT_WITHOUT");
    // Without this second reading the rules would still count as left out, and the record below
    // would be English again.
    toolkit::_reread_without();
    const auto spanish = toolkit::language_at_start();
    EXPECT_EQ(spanish.lang, "es");
    EXPECT_TRUE(spanish.other);

    // language_at_start returned the Spanish record but did not put it in force, so the English
    // rules still apply here and cut the accented letters off.
    EXPECT_EQ(words_of("¿Está aquí? cuatro coma cinco"), "est, aqu, cuatro, coma, cinco");
    toolkit::set_language(spanish);
    // With Spanish in force accents are folded to plain letters, and "cuatro coma cinco" becomes
    // one number, written with a real point and not the English "4point5".
    EXPECT_EQ(words_of("¿Está aquí? cuatro coma cinco"), "esta, aqui, 4.5");
    // The pair is announced before either text is reduced.
    compare::similarity("el mar", "la mar");
    linguist::judging("x", "y");
    EXPECT_EQ(compare::similarity("uno dos tres", "1 2 3").score, 1.0);
    // A Spanish setting left behind would change the words that later English tests in this
    // process get.
    toolkit::set_language({});
    ::unsetenv("EPISODE_LANG");
}
