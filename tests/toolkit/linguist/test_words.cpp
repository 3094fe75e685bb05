/*
 * Checks how a text is cut into words that can be compared, so that different spellings of the
 * same speech give the same list. norm is tested as a whole first, then the pieces that deal with
 * surface tokens, keys, voiced first sounds and number words. The number tests call the helpers
 * for each language directly, with words already in the form that prep leaves. Expected lists are
 * written as one string with a bar between words.
 */
#include <gtest/gtest.h>

#include "common/text.h"
#include "toolkit/linguist/linguist.h"

namespace {

using Words = std::vector<std::string>;

// The bar makes word borders visible, so "50|%" cannot pass for "50%". An empty list gives an
// empty string.
std::string joined(const Words& w) { return kv::text::join("|", w); }

// Without a separator the text is cut at blanks, which gives the number helpers their word lists.
Words split(const char* s) { return kv::text::split(s); }

}  // namespace

TEST(Words, NormOutsideCjk) {
    // Spoken and written numbers must meet: "cuatro coma cinco" and "4,5" both end as 4.5. One
    // apostrophe stays inside a word, but a second one cuts it, so "d'ici'la" gives two words.
    struct Case {
        const char* text;
        const char* lang;
        const char* want;
    } cases[] = {
        {"¿Está aquí?", "es", "esta|aqui"},
        {"cuatro coma cinco", "es", "4.5"},
        {"4,5", "es", "4.5"},
        {"50 por ciento", "es", "50|%"},
        {"50%", "es", "50|%"},
        {"l'eau d'ici'la", "es", "l'eau|d'ici|la"},
        {"mil novecientos sesenta y siete", "es", "1967"},
        {"1967", "es", "1967"},
        {"ألف وتسعمائة وسبعة وستون", "ar", "1967"},
        {"3 فاصلة 5", "ar", "3.5"},
        {"", "es", ""},
        {"", "ar", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(joined(linguist::norm(c.text, c.lang)), c.want) << c.text;
    // Letters of like sound compare equal in Arabic.
    EXPECT_EQ(linguist::norm("صوت", "ar"), linguist::norm("سوت", "ar"));
    EXPECT_EQ(linguist::norm("قلب", "ar"), linguist::norm("كلب", "ar"));
    EXPECT_EQ(linguist::norm("عمر", "ar"), linguist::norm("امر", "ar"));
}

TEST(Words, NormInCjk) {
    // Each Chinese character is a word of its own, while a run of digits stays whole.
    EXPECT_EQ(joined(linguist::norm("我们在1990年", "zh")), "我|们|在|1990|年");
    EXPECT_EQ(joined(linguist::norm("一九六七", "zh")), "1967");
    EXPECT_EQ(joined(linguist::norm("一千九百六十七", "zh")), "1967");
    EXPECT_EQ(joined(linguist::norm("她們", "zh")), "他|们");
    EXPECT_TRUE(linguist::norm("", "zh").empty());
    EXPECT_TRUE(linguist::norm("", "ja").empty());
    // Numerals are digits by the time the percent and decimal forms are written, and the word for
    // the point becomes a dot between them. An ellipsis turns into blanks instead, so the digits
    // around it stay two numbers.
    EXPECT_EQ(linguist::_cjk_ready("百分之五十", "zh"), "50 % ");
    EXPECT_EQ(linguist::_cjk_ready("三点五", "zh"), "3.5");
    EXPECT_EQ(linguist::_cjk_ready("3……5", "zh"), "3  5");
}

TEST(Words, SurfaceTokensAndKeys) {
    // Tokens keep their punctuation for display. In Japanese a closing mark joins the character
    // before it, an opening bracket stands alone, and a number keeps its separators.
    EXPECT_EQ(joined(linguist::surface_tokens("¡Hola, mundo!", "es")), "¡Hola,|mundo!");
    EXPECT_EQ(joined(linguist::surface_tokens("「東京は、1,967.5年に」", "ja")), "「|東|京|は、|1,967.5|年|に」");
    // A token of punctuation alone has an empty key. The decimal mark is dropped from a key, so
    // "4,5" in Spanish and "4.5" in English both give 45.
    EXPECT_EQ(linguist::key("¡!", "es"), "");
    EXPECT_EQ(linguist::key("3.000", "es"), "3000");
    EXPECT_EQ(linguist::key("4,5", "es"), "45");
    EXPECT_EQ(linguist::key("4.5", "en"), "45");
    EXPECT_EQ(linguist::key("三千", "ja"), "3000");
}

TEST(Words, Unheard) {
    // The first text holds a phrase from the Arabic list that the second lacks, so it counts as
    // unheard. When the second text has the phrase too, or the first is empty, the answer is
    // false.
    EXPECT_TRUE(linguist::unheard("شكرا للمشاهدة", "البحر عميق", "ar"));
    EXPECT_FALSE(linguist::unheard("شكرا للمشاهدة", "شكرا للمشاهدة يا اصدقاء", "ar"));
    EXPECT_FALSE(linguist::unheard("", "البحر عميق", "ar"));
    EXPECT_EQ(linguist::MADE_UP().at("ar").size(), 5u);
    for (const char* lang : {"es", "zh", "ja", "en"}) EXPECT_FALSE(linguist::unheard("gracias", "", lang)) << lang;
}

TEST(Words, FirstSoundVoiced) {
    // English goes by the opening letters, so "Where" is not voiced though "Water" is. A Spanish h
    // is silent and the next letter decides: "Hola" counts as o, and a lone "H" has nothing left
    // to judge. Opening quotes are skipped, but a digit gives false.
    struct Case {
        const char* text;
        const char* lang;
        bool voiced;
    } cases[] = {
        {"The", "en", false},     {"Where", "en", false},  {"Hello", "en", false}, {"Sun", "en", false},
        {"Water", "en", true},    {"Yes", "en", true},     {"Many", "en", true},   {"\u201cOver\u201d", "en", true},
        {"3 whales", "en", false}, {"", "en", false},      {" ...", "en", false},  {"Hola", "es", true},
        {"Hecho", "es", true},    {"Llueve", "es", true},  {"Ñandú", "es", true},  {"Perro", "es", false},
        {"H", "es", false},       {"صوت", "ar", false},    {"ليل", "ar", true},    {"あめ", "ja", true},
        {"ナイル", "ja", true},   {"カメラ", "ja", false}, {"DNA", "ja", false},   {"你好", "zh", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(linguist::first_sound_voiced(c.text, c.lang), c.voiced) << c.text << " " << c.lang;
}

TEST(Numbers, Spanish) {
    // "un" and "una" stay words unless they are part of a larger number, as in "un millon". "y"
    // joins after "treinta" but not after "veinte". A scale word multiplies what comes before it:
    // "dos millones trescientos mil" is 2 * 1000000 + 300 * 1000 = 2300000.
    const std::pair<const char*, const char*> cases[] = {
        {"una casa", "una|casa"},
        {"un", "un"},
        {"un millon", "1000000"},
        {"uno", "1"},
        {"treinta y uno", "31"},
        {"treinta y un", "31"},
        {"veinte y uno", "20|y|1"},
        {"treinta y", "30|y"},
        {"treinta y casa", "30|y|casa"},
        {"dos tres", "2|3"},
        {"ciento dos", "102"},
        {"cien mil", "100000"},
        {"dos mil veinticuatro", "2024"},
        {"mil dos", "1002"},
        {"cero", "0"},
        {"mil", "1000"},
        {"millones de anos", "millones|de|anos"},
        {"millon", "millon"},
        {"3 millones", "3|millones"},
        {"mil y una noches", "1000|y|una|noches"},
        {"dos millones trescientos mil", "2300000"},
        {"mil novecientos sesenta y siete", "1967"},
        {"", ""},
        // Past 128 bits the run stays as it was said.
        {"mil billones billones billones billones", "mil|billones|billones|billones|billones"},
    };
    for (const auto& [words, want] : cases) EXPECT_EQ(joined(linguist::_es_numbers(split(words))), want) << words;
}

TEST(Numbers, Arabic) {
    // A lone "one" stays a word, as do the plural scale words with no number before them, while a
    // singular or dual scale word is a number by itself. A joining waw at the front is taken off.
    // Fifteen thousand is (5 + 10) * 1000.
    const std::pair<const char*, const char*> cases[] = {
        {"واحد", "واحد"},
        {"واحد وعشرون", "21"},
        {"وسبعه", "7"},
        {"ثلاثه عشر", "13"},
        {"احد عشر", "11"},
        {"اثنا عشر", "12"},
        {"خمسه عشر الفا", "15000"},
        {"الاف", "الاف"},
        {"ملايين", "ملايين"},
        {"ثلاثه الاف", "3000"},
        {"عشره الاف", "10000"},
        {"مليون", "1000000"},
        {"مليونان", "2000000"},
        {"الفان", "2000"},
        {"مائتان", "200"},
        {"ثلاثمائه", "300"},
        {"ثلاثمئه", "300"},
        {"صفر", "0"},
        {"الف وتسعمائه وسبعه وستون", "1967"},
        {"البحر", "البحر"},
    };
    // The words as the comparison rule hands them on: prepared (so مائه arrives with its hamza seat as ya).
    for (const auto& [words, want] : cases) {
        const std::string prepared = linguist::prep(words, "ar");
        // The expected side goes through prep as well, so the rows that stay words are compared in
        // the same spelling.
        EXPECT_EQ(joined(linguist::_ar_numbers(split(prepared.c_str()))), linguist::prep(want, "ar")) << words;
    }
    const auto big = linguist::_ar_value("والف");
    // Stops the test here if there is no value, since the next lines dereference it. The word
    // comes back without its leading waw.
    ASSERT_TRUE(big);
    EXPECT_EQ(big->kind, linguist::ArKind::Big);
    EXPECT_EQ(big->word, "الف");
    EXPECT_FALSE(linguist::_ar_value("بحر"));
}

TEST(Numbers, ChineseAndJapaneseNumerals) {
    // Without a unit character the run is read digit by digit, and leading zeros fall away: 〇五 is
    // 5. With units it is added up: 一千九百六十七 is 1000 + 900 + 60 + 7, and 一亿两千万 is 100000000 + 2000
    // * 10000. A unit alone counts once.
    const std::pair<const char*, const char*> values[] = {
        {"一九六七", "1967"}, {"二〇〇五", "2005"}, {"〇五", "5"},         {"两", "2"},
        {"一千九百六十七", "1967"}, {"十五", "15"}, {"两万", "20000"},     {"三万五千", "35000"},
        {"一千零五", "1005"}, {"一亿两千万", "120000000"}, {"十", "10"},   {"万", "10000"},
        {"〇〇", "0"},
        // Digit by digit, however long: no overflow.
        {"一二三四五六七八九〇一二三四五六七八九〇一二三四五六七八九〇一二三四五六七八九〇",
         "1234567890123456789012345678901234567890"},
    };
    for (const auto& [run, want] : values) EXPECT_EQ(linguist::cjk_numeral_value(run).value_or("none"), want) << run;
    EXPECT_EQ(linguist::_cjk_numerals("二〇二四年"), "2024年");
    // The point word is left alone at this step; _cjk_ready is what turns it into a dot.
    EXPECT_EQ(linguist::_cjk_numerals("三点五"), "3点5");
    EXPECT_EQ(linguist::_cjk_numerals("3万"), "310000");
    EXPECT_EQ(linguist::_cjk_numerals("第一"), "第1");
    EXPECT_EQ(linguist::_cjk_numerals("东京"), "东京");
}
