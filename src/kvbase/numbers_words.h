#pragma once
// Numbers a narration holds in digits, written out as English words ("3,000 km" -> "three thousand km",
// "in 1967" -> "in nineteen sixty-seven", "90%" -> "ninety percent", "the 21st" -> "the twenty-first").
// The speech engine speaks words best and the recorder's check compares numbers as numbers, so a pasted
// script's digits are written out the moment it is attached. Pure functions over fixed tables.

#include <cstdint>
#include <string>
#include <string_view>

namespace kvbase::numbers_words {

// The text with every number in digits replaced by its words; everything else stays byte for byte.
// A number glued to what follows it (10km, 1960s, 5:20, 10,000km, 5.20pm) is left exactly as written,
// digits, commas and points together: a run is either read whole or not at all. Numbers of two
// trillion or more are left as written. Never throws.
std::string digits_to_words(std::string_view text);

// 0 -> "zero"; 1967 -> "one thousand nine hundred and sixty-seven". Groups up to billion only.
std::string cardinal(std::uint64_t n);

// A year from 1100 to 2099 as it is spoken: 1967 "nineteen sixty-seven", 2005 "two thousand and five",
// 1900 "nineteen hundred", 1905 "nineteen oh five".
std::string year(int n);

// 21 -> "twenty-first"; 100 -> "one hundredth"; 0 -> "zeroth".
std::string ordinal(std::uint64_t n);

}  // namespace kvbase::numbers_words
