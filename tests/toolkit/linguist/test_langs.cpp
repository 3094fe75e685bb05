/*
 * Checks how a language is chosen from EPISODE_LANG and how text is brought to one form before it
 * is compared. The language tests set the variable through LangEnv, while the text tests pass the
 * code with each case. Digit groups and percent signs are tried on plain strings and, for Arabic,
 * on the result of prep, which has to run first.
 */
#include <stdlib.h>

#include <gtest/gtest.h>

#include "toolkit/linguist/linguist.h"

namespace {

// A null value unsets the variable, which is a different case from setting it to an empty string.
// The destructor unsets it too, and does not bring back a value from before.
struct LangEnv {
    explicit LangEnv(const char* value) {
        if (value)
            ::setenv("EPISODE_LANG", value, 1);
        else
            ::unsetenv("EPISODE_LANG");
    }
    ~LangEnv() { ::unsetenv("EPISODE_LANG"); }
};

}  // namespace

TEST(Langs, CurrentReadsTheFirstTwoLetters) {
    // Blanks are trimmed and case is ignored, then two letters decide: "Spanish" gives "sp", which
    // is no known code, so English is the answer.
    const std::pair<const char*, const char*> cases[] = {
        {nullptr, "en"}, {"", "en"},      {"   ", "en"},    {"ES", "es"}, {" es \t", "es"}, {"es-MX", "es"},
        {"zh-TW", "zh"}, {"JA_jp", "ja"}, {"Spanish", "en"}, {"jp", "en"}, {"fr", "en"},     {"e", "en"},
    };
    for (const auto& [value, want] : cases) {
        LangEnv env(value);
        EXPECT_EQ(linguist::current(), want) << (value ? value : "(unset)");
    }
    // With nothing set, the caller's own default comes back as it is, even a code like "xx".
    LangEnv unset(nullptr);
    EXPECT_EQ(linguist::current("xx"), "xx");
}

TEST(Langs, CodesLimitsAndSeparators) {
    EXPECT_EQ(linguist::engine_code("es"), "ES");
    EXPECT_EQ(linguist::engine_code("fr"), "EN");
    EXPECT_EQ(linguist::whisper_code("ja"), "ja");
    EXPECT_EQ(linguist::whisper_code("fr"), "en");
    EXPECT_EQ(linguist::limits("zh").max_wps, 14.0);
    EXPECT_EQ(linguist::limits("fr"), linguist::limits("en"));
    // auto makes a copy, so the changes to it must not show up when the limits for Japanese are
    // fetched again.
    auto ja = linguist::limits("ja");
    ja.max_wps = 1.0;
    ja.miss_run = 99;
    EXPECT_EQ(ja.miss_run, 99);
    EXPECT_EQ(linguist::limits("ja"), (linguist::Limits{18.0, 6, 6, 3, 6}));
    EXPECT_EQ(linguist::sep("zh"), "");
    EXPECT_EQ(linguist::sep("ja"), "");
    for (const char* code : {"en", "ar", "ko"}) EXPECT_EQ(linguist::sep(code), " ") << code;
}

TEST(Prep, OneFormOfTheText) {
    // Accents are dropped for Spanish but kept for English, so the same words give different
    // results by language.
    struct Case {
        const char* text;
        const char* lang;
        const char* want;
    } cases[] = {
        {"", "es", ""},
        {"ＡＢＣ１２３", "en", "abc123"},
        {"ＡＢＣ１２３", "ja", "abc123"},
        {"Straße", "en", "strasse"},
        {"٣٤٥", "ar", "345"},
        {"۳۴۵", "ar", "345"},
        {"Él está en Peñíscola", "es", "el esta en peniscola"},
        {"Él está", "en", "él está"},
        // Tatweel and harakat go; hamza seats become bare alef, ta marbuta ha.
        {"أَحْمَد", "ar", "احمد"},
        {"مدرسة", "ar", "مدرسه"},
        {"كـتـاب", "ar", "كتاب"},
        {"سُؤال", "ar", "سوال"},
    };
    for (const auto& c : cases) EXPECT_EQ(linguist::prep(c.text, c.lang), c.want) << c.text << " " << c.lang;
}

TEST(Prep, DigitGroupsAndPercent) {
    // A mark groups thousands only with exactly three digits after it: in Spanish "3.000" is 3000
    // but "3.5" stays 3.5, and "1,2345" is left alone in Japanese. A space joins by the same rule,
    // so "10 0000" stays apart.
    struct Case {
        const char* text;
        const char* lang;
        const char* want;
    } groups[] = {
        {"3.000", "es", "3000"},       {"4,5", "es", "4.5"},          {"1.234.567,89", "es", "1234567.89"},
        {"3.5", "es", "3.5"},          {"3,000", "en", "3000"},       {"4.5", "ar", "4.5"},
        {"12,34", "zh", "12,34"},      {"1,2345", "ja", "1,2345"},    {"3, 000", "en", "3, 000"},
        {"10 000", "es", "10000"},     {"1999 200", "en", "1999200"}, {"10 0000", "en", "10 0000"},
        {"3\u00a0000", "ar", "3000"},  {"3\u202f000", "zh", "3000"},
    };
    for (const auto& c : groups) EXPECT_EQ(linguist::_digit_groups(c.text, c.lang), c.want) << c.text << " " << c.lang;
    EXPECT_EQ(linguist::_digit_groups(linguist::prep("٣٬٠٠٠", "ar"), "ar"), "3000");
    EXPECT_EQ(linguist::_digit_groups(linguist::prep("٤٫٥", "ar"), "ar"), "4.5");

    // The sign is written with its own blanks, so a blank already in the text makes two: "50 por
    // ciento" gives "50  % ". "por cientos" is another word and is not touched.
    Case percents[] = {
        {"50%", "en", "50 % "},
        {"50％", "zh", "50 % "},
        {"50٪", "ar", "50 % "},
        {"50 por ciento", "es", "50  % "},
        {"50 por cientos", "es", "50 por cientos"},
        {"百分之50", "zh", "50 % "},
        {"50パーセント", "ja", "50 % "},
    };
    for (const auto& c : percents) EXPECT_EQ(linguist::_percent(c.text, c.lang), c.want) << c.text << " " << c.lang;
    // Either written form of the word for a hundred, with or without the hamza seat, after the prep.
    for (const char* ar : {"50 بالمائة", "50 بالمئة", "50 في المائة", "50 بالمائه"}) {
        const std::string s = linguist::_percent(linguist::prep(ar, "ar"), "ar");
        EXPECT_EQ(s, "50  % ") << ar;
    }
}
