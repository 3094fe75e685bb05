/*
 * Pins the exact wording that `kvbase::numbers_words` gives to numbers. The first test passes
 * whole texts through `digits_to_words`, where the characters around a number decide how it is
 * read or whether it stays in digits. The second calls `cardinal`, `year` and `ordinal` directly,
 * so a wrong word can be told apart from a wrong choice of reading. No state is shared between the
 * tests.
 */
#include "kvbase/numbers_words.h"

#include <gtest/gtest.h>

namespace nw = kvbase::numbers_words;

// The same digits take different readings by context: 1967 is a year after "in" or at the end of a
// sentence, but a plain count after "$", with a comma inside it, or in "It was 1967 and".
TEST(NumbersWords, DigitsToWordsTable) {
    struct Case {
        const char* in;
        // The whole text is compared, so spaces and punctuation around a number must survive: the
        // two spaces after "1967" are expected back as two.
        const char* out;
    } cases[] = {
        // Worked examples.
        {"3,000 km", "three thousand km"},
        {"1,500,000", "one million five hundred thousand"},
        {"1,000,050", "one million and fifty"},
        {"101,000", "one hundred and one thousand"},
        {"in 1967", "in nineteen sixty-seven"},
        {"It was 1967.", "It was nineteen sixty-seven."},
        {"It was 1967 and", "It was one thousand nine hundred and sixty-seven and"},
        {"from 1939 to 1945", "from nineteen thirty-nine to nineteen forty-five"},
        {"in 2005 / in 2010 / in 2022", "in two thousand and five / in twenty ten / in twenty twenty-two"},
        {"in 1900 / in 1905", "in nineteen hundred / in nineteen oh five"},
        {"in 1099", "in one thousand and ninety-nine"},
        {"about 1500 people", "about fifteen hundred people"},
        {"walked 1500 miles", "walked one thousand five hundred miles"},
        {"4.5 billion", "four point five billion"},
        {"0.05", "zero point zero five"},
        {"90% / 7 %", "ninety percent / seven percent"},
        {"the 21st / 42nd / 101st / 20th",
         "the twenty-first / forty-second / one hundred and first / twentieth"},
        {"£19 / $5 / €3", "nineteen pounds / five dollars / three euros"},
        {"£1 and £1.50", "one pound and one point five zero pounds"},
        // Left as written.
        {"at 5:20 today", "at 5:20 today"},
        {"1/2 a cup", "1/2 a cup"},
        {"-5 degrees", "-5 degrees"},
        {"COVID-19 and A4", "COVID-19 and A4"},
        {"the 1960s, 10km, a 3rd-century wall, a 10-year-old",
         "the 1960s, 10km, a 3rd-century wall, a 10-year-old"},
        {".5 and v2.0", ".5 and v2.0"},
        {"21ST", "21ST"},
        // A run is read whole or not at all (never "ten,000km", "five.20pm" or "one,fifty").
        {"10,000km", "10,000km"},
        {"at 5.20pm", "at 5.20pm"},
        {"1,50 each", "1,50 each"},
        {"version 3.14.15 out", "version 3.14.15 out"},
        {"1,5000 tonnes", "1,5000 tonnes"},
        {"10,000km and 3 km", "10,000km and three km"},
        // Years and the sentence end.
        {"by 1500%.", "by fifteen hundred percent."},
        {"$1967", "one thousand nine hundred and sixty-seven dollars"},
        {"1,967 of them", "one thousand nine hundred and sixty-seven of them"},
        {"It was 2100.", "It was two thousand one hundred."},
        {"It was 1967", "It was nineteen sixty-seven"},
        {"It was 1967  then", "It was nineteen sixty-seven  then"},
        {"It was 1967, then", "It was nineteen sixty-seven, then"},
        {"It was 1967\nthen", "It was one thousand nine hundred and sixty-seven\nthen"},
        {"In 1967 we", "In nineteen sixty-seven we"},
        {"in 1967 1968 we", "in nineteen sixty-seven nineteen sixty-eight we"},
        // The year word is looked for in the last 24 characters only.
        {"in .................... 1967 came", "in .................... nineteen sixty-seven came"},
        {"in ..................... 1967 came",
         "in ..................... one thousand nine hundred and sixty-seven came"},
        // Ordinals and small numbers.
        {"the 21th", "the twenty-first"},
        {"the 1.5th", "the first"},
        {"0 and 0th and 007", "zero and zeroth and seven"},
        {"100th and 1,000,000th", "one hundredth and one millionth"},
        {"the 12th, 3rd, 5th, 8th, 9th, 40th", "the twelfth, third, fifth, eighth, ninth, fortieth"},
        {"$1.00 and $0", "one point zero zero dollars and zero dollars"},
        // Unicode decimal digits are read by their value.
        {"in \xD9\xA1\xD9\xA9\xD9\xA6\xD9\xA7", "in nineteen sixty-seven"},
        // Beyond the tables: said up to 1,999,999,999,999, left as written from two trillion.
        {"1,000,000,000,000", "ten hundred billion"},
        {"2,000,000,000,000 stars", "2,000,000,000,000 stars"},
        {"99999999999999999999999 grains", "99999999999999999999999 grains"},
        {"", ""},
        {"no digits here", "no digits here"},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch. The input is printed
    // because every row fails at this same source line.
    for (const auto& c : cases) EXPECT_EQ(nw::digits_to_words(c.in), c.out) << "input: " << c.in;
}

TEST(NumbersWords, WordMakers) {
    EXPECT_EQ(nw::cardinal(0), "zero");
    EXPECT_EQ(nw::cardinal(105), "one hundred and five");
    // With nothing left over after the hundreds, no "and" follows; 105 above leaves 5 and gets
    // one.
    EXPECT_EQ(nw::cardinal(800), "eight hundred");
    // A remainder under one hundred is joined by "and" even straight after "thousand".
    EXPECT_EQ(nw::cardinal(1005), "one thousand and five");
    EXPECT_EQ(nw::cardinal(342000000), "three hundred and forty-two million");
    // The thousands group is empty and adds no word, so "and" joins 42 directly to "million".
    EXPECT_EQ(nw::cardinal(2000042), "two million and forty-two");
    // There is no word above "billion" here: the top group is 1999, itself read in hundreds as
    // "nineteen hundred and ninety-nine".
    EXPECT_EQ(
        nw::cardinal(1999999999999ULL),
        "nineteen hundred and ninety-nine billion nine hundred and ninety-nine million nine hundred and "
        "ninety-nine thousand nine hundred and ninety-nine");
    // Not "twenty hundred", although 1100 is read as "eleven hundred".
    EXPECT_EQ(nw::year(2000), "two thousand");
    EXPECT_EQ(nw::year(1100), "eleven hundred");
    // The year splits into 11 and 01, and a second half below ten is said with "oh".
    EXPECT_EQ(nw::year(1101), "eleven oh one");
    EXPECT_EQ(nw::year(1215), "twelve fifteen");
    EXPECT_EQ(nw::ordinal(21), "twenty-first");
    // Only the last word changes form; the rest stays as in the cardinal.
    EXPECT_EQ(nw::ordinal(101), "one hundred and first");
    // A last digit of 1 is not enough to give "first": 11 has its own word, unlike 21.
    EXPECT_EQ(nw::ordinal(11), "eleventh");
    EXPECT_EQ(nw::ordinal(1000), "one thousandth");
}
