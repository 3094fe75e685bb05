// The downloader's set of words: lower-case words looked up by a word's view, which every layer holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace stockreel {

// A quick hash for short words: eight bytes at a time, mixed by multiplication.
struct WordHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept {
        std::uint64_t h = 0x9e3779b97f4a7c15ULL ^ s.size();
        std::size_t i = 0;
        for (; i + 8 <= s.size(); i += 8) {
            std::uint64_t x;
            std::memcpy(&x, s.data() + i, 8);
            h = (h ^ x) * 0xff51afd7ed558ccdULL;
            h ^= h >> 32;
        }
        std::uint64_t x = 0;
        std::memcpy(&x, s.data() + i, s.size() - i);
        h = (h ^ x) * 0xc4ceb9fe1a85ec53ULL;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};
// A set of lower-case words, looked up by a word's view without copying it.
using Words = std::unordered_set<std::string, WordHash, std::equal_to<>>;

}  // namespace stockreel
