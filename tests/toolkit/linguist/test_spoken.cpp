/*
 * Checks how numbers are written out as words for speech and how punctuation is lightened. The
 * number writers are tried first on bare digit strings, then spoken_numbers on whole phrases,
 * where separators, decimals and percent signs have to be read by the rules of the language. Each
 * test walks a table and prints the input of a failing row.
 */
#include <gtest/gtest.h>

#include "toolkit/linguist/linguist.h"

TEST(Spoken, NumberWriters) {
    // es_short is the Spanish form used before a noun, asked for with a second argument of true:
    // 21 is "veintiuno" alone and "veintiún" in short. The two differ only where the number ends
    // in one.
    struct Row {
        const char* n;
        const char* es;
        const char* es_short;
        const char* ar;
        const char* ja;
    } rows[] = {
        {"0", "cero", "cero", "صفر", "零"},
        {"1", "uno", "un", "واحد", "一"},
        {"11", "once", "once", "أحد عشر", "十一"},
        {"13", "trece", "trece", "ثلاثة عشر", "十三"},
        {"20", "veinte", "veinte", "عشرين", "二十"},
        {"21", "veintiuno", "veintiún", "واحد وعشرين", "二十一"},
        {"31", "treinta y uno", "treinta y un", "واحد وثلاثين", "三十一"},
        {"100", "cien", "cien", "مائة", "百"},
        {"101", "ciento uno", "ciento un", "مائة وواحد", "百一"},
        {"105", "ciento cinco", "ciento cinco", "مائة وخمسة", "百五"},
        {"200", "doscientos", "doscientos", "مائتان", "二百"},
        {"1000", "mil", "mil", "ألف", "千"},
        {"1001", "mil uno", "mil un", "ألف وواحد", "千一"},
        {"1967", "mil novecientos sesenta y siete", "mil novecientos sesenta y siete", "ألف وتسعمائة وسبعة وستين",
         "千九百六十七"},
        {"2000", "dos mil", "dos mil", "ألفان", "二千"},
        {"3000", "tres mil", "tres mil", "ثلاثة آلاف", "三千"},
        {"11000", "once mil", "once mil", "أحد عشر ألف", "一万千"},
        {"21000", "veintiún mil", "veintiún mil", "واحد وعشرين ألف", "二万千"},
        {"100000", "cien mil", "cien mil", "مائة ألف", "十万"},
        {"1000000", "un millón", "un millón", "مليون", "百万"},
        {"1500000", "un millón quinientos mil", "un millón quinientos mil", "مليون وخمسمائة ألف", "百五十万"},
        {"2000000", "dos millones", "dos millones", "مليونان", "二百万"},
        {"5000000", "cinco millones", "cinco millones", "خمسة ملايين", "五百万"},
        {"11000000", "once millones", "once millones", "أحد عشر مليون", "千百万"},
        {"100010000", "cien millones diez mil", "cien millones diez mil", "مائة مليون وعشرة آلاف", "一億一万"},
        {"1000000000", "mil millones", "mil millones", "1000000000", "十億"},
        {"1000000000000", "1000000000000", "1000000000000", "1000000000000", "1000000000000"},
        {"007", "siete", "siete", "سبعة", "七"},
    };
    // The table also fixes where writing stops: Arabic hands 1000000000 back as digits while
    // Spanish and Japanese still write it, and at 1000000000000 all three return the digits.
    // Leading zeros are dropped, so "007" reads as 7.
    for (const auto& r : rows) {
        EXPECT_EQ(linguist::es_words(r.n), r.es) << r.n;
        EXPECT_EQ(linguist::es_words(r.n, true), r.es_short) << r.n;
        EXPECT_EQ(linguist::ar_words(r.n), r.ar) << r.n;
        EXPECT_EQ(linguist::ja_numeral(r.n), r.ja) << r.n;
    }
    // Anything but a digit string comes back as it is.
    EXPECT_EQ(linguist::es_words("-3"), "-3");
    EXPECT_EQ(linguist::ja_numeral("x"), "x");
    // A digit string far too long for a machine integer also comes back unchanged instead of
    // overflowing.
    EXPECT_EQ(linguist::es_words("123456789012345678901234567890"), "123456789012345678901234567890");
}

TEST(Spoken, SpokenNumbers) {
    // In Spanish "3.000" is three thousand, but "3,000" is a decimal and its zeros are read one by
    // one. The point in "3.5" is neither, so the digits on each side are written separately and
    // the point stays. "21" is shortened before a word and written in full before a full stop.
    // Chinese and English text passes through untouched, full-width digits included.
    struct Case {
        const char* lang;
        const char* text;
        const char* want;
    } cases[] = {
        {"es", "Nació en 1967.", "Nació en mil novecientos sesenta y siete."},
        {"es", "3.000 años", "tres mil años"},
        {"es", "21 años", "veintiún años"},
        {"es", "21.", "veintiuno."},
        {"es", "4,5 %", "cuatro coma cinco por ciento"},
        {"es", "3,000", "tres coma cero cero cero"},
        {"es", "3.5", "tres.cinco"},
        {"es", "007", "siete"},
        {"es", "１０％", "diez por ciento"},
        {"es", "mp3", "mptres"},
        {"es", "1.000.000.000.000", "1000000000000"},
        {"ar", "٣٬٠٠٠", "ثلاثة آلاف"},
        {"ar", "٣٫٥", "ثلاثة فاصلة خمسة"},
        {"ar", "50%", "خمسين بالمئة"},
        {"ar", "1,5", "واحد,خمسة"},
        {"ar", "1.000", "واحد فاصلة صفر صفر صفر"},
        {"ja", "１９６７年", "千九百六十七年"},
        {"ja", "3.14", "三点一四"},
        {"ja", "0.05", "零点〇五"},
        {"ja", "50%", "五十パーセント"},
        {"ja", "1,000,000", "百万"},
        {"zh", "１９６７年 50%", "１９６７年 50%"},
        {"en", "１９６７年 50%", "１９６７年 50%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(linguist::spoken_numbers(std::string(c.text), c.lang).value_or("(missing)"), c.want)
            << c.lang << " " << c.text;
    // An absent text becomes an empty string in Spanish but stays absent in Chinese, so callers
    // must be ready for both.
    EXPECT_EQ(linguist::spoken_numbers(std::nullopt, "es"), "");
    EXPECT_EQ(linguist::spoken_numbers(std::nullopt, "zh"), std::nullopt);
}

TEST(Spoken, Soften) {
    // A comma goes only when a blank or line break and then a whole joining word follow: "perros,
    // y gatos" loses it, while "bien, ya está" and "uno,y dos" keep it. An ellipsis becomes the
    // comma of the language. Two ellipsis signs give two commas in Spanish and one in Chinese or
    // Japanese. English has only its blanks tidied, and its line breaks and dots are kept.
    struct Case {
        const char* lang;
        const char* text;
        const char* want;
    } cases[] = {
        {"es", "perros, y gatos", "perros y gatos"},
        {"es", "Uno, Pero otro", "Uno Pero otro"},
        {"es", "bien, ya está", "bien, ya está"},
        {"es", "uno,y dos", "uno,y dos"},
        {"es", "Y entonces... nada", "Y entonces, nada"},
        {"es", "a……b", "a,,b"},
        {"es", "algo..., y luego", "algo, y luego"},
        {"es", "uno,\n  o dos", "uno o dos"},
        {"ar", "قطط، وكلاب", "قطط وكلاب"},
        {"ar", "قطط, وكلاب", "قطط وكلاب"},
        {"ar", "قطط،وكلاب", "قطط،وكلاب"},
        {"ar", "قطط...", "قطط،"},
        {"zh", "他……走了...真的…", "他，走了，真的，"},
        {"ja", "そして…終わり……", "そして、終わり、"},
        {"en", "  one,  two\t\tthree ... ", "one, two three ..."},
        {"en", "a  \n  b", "a \n b"},
        {"es", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(linguist::soften(c.text, c.lang), c.want) << c.lang << " " << c.text;
}
