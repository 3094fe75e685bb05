// The downloader's console and ledger lines: text padded by characters, never cut, and counts grouped by
// thousands, as its printed formats ("%-26s", "{:,}") read.
#pragma once

#include <cstdint>
#include <string>

#include "common/text.h"

namespace stockreel {

// Left-aligned in `width` characters (code points); a longer text stands whole.
inline std::string ljust(const std::string& text, std::size_t width) {
    const std::size_t n = kv::text::len(text);
    return n >= width ? text : text + std::string(width - n, ' ');
}

// "1,234".
inline std::string grouped(std::int64_t n) {
    const std::string digits = std::to_string(n < 0 ? -n : n);
    std::string out = n < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

}  // namespace stockreel
