#pragma once
// Helpers shared by the files of the language rules; not part of their interface.

#include <optional>
#include <string>
#include <string_view>

namespace linguist::detail {

using u128 = unsigned __int128;

inline std::string digits_of(u128 v) {
    if (v == 0) return "0";
    std::string s;
    while (v) {
        s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
        v /= 10;
    }
    return s;
}

// a + b and a × b, nothing when the result does not fit.
inline std::optional<u128> add(u128 a, u128 b) {
    const u128 r = a + b;
    if (r < a) return std::nullopt;
    return r;
}
inline std::optional<u128> mul(u128 a, u128 b) {
    if (a != 0 && b > static_cast<u128>(-1) / a) return std::nullopt;
    return a * b;
}

// The Arabic-Indic and Persian digits as 0-9.
std::string eastern_digits(std::string_view t);

// Code-point ranges of the Japanese run pattern, for patterns that need the class.
inline constexpr std::string_view JA_RUN_CLASS =
    "\\x{3005}\\x{3040}-\\x{309F}\\x{30A0}-\\x{30FF}\\x{3400}-\\x{4DBF}\\x{4E00}-\\x{9FFF}\\x{F900}-\\x{FAFF}\\x{30FC}";

}  // namespace linguist::detail
