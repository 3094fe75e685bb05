#pragma once
// The one sequence matcher behind every comparison of the toolkit: Ratcliff/Obershelp gestalt pattern
// matching in its common published form, with no junk predicate. Its blocks, edit operations and ratio are
// exact: the recorder and the chunk diagnosis must score a take alike, and stored reports compare scores.
//
// Popular elements: when the second sequence has 200 elements or more, an element that occurs in it more
// than (its length / 100) + 1 times never starts a match, though a match found elsewhere is extended over
// it. The rule is on unless a caller turns it off. The matcher is not symmetric: which sequence comes first
// matters, and the popular rule looks only at the second.
//
// Sequences are lists of tokens (compared as whole strings) or texts (compared code point by code point).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace toolkit::matcher {

// How many elements the second sequence needs before the popular rule applies.
inline constexpr std::size_t POPULAR_MIN_LENGTH = 200;

enum class Tag { Equal, Replace, Delete, Insert };

// "equal", "replace", "delete", "insert".
std::string_view tag_name(Tag tag);

// A run of equal elements: a[a, a + size) == b[b, b + size).
struct Block {
    std::size_t a = 0;
    std::size_t b = 0;
    std::size_t size = 0;
    bool operator==(const Block&) const = default;
};

// One edit operation: a[i1, i2) becomes b[j1, j2).
struct Opcode {
    Tag tag = Tag::Equal;
    std::size_t i1 = 0, i2 = 0, j1 = 0, j2 = 0;
    bool operator==(const Opcode&) const = default;
};

class SequenceMatcher {
  public:
    // Tokens.
    SequenceMatcher(const std::vector<std::string>& a, const std::vector<std::string>& b, bool popular = true);
    // The code points of two UTF-8 texts.
    SequenceMatcher(std::string_view a, std::string_view b, bool popular = true);
    // Code points.
    SequenceMatcher(std::u32string_view a, std::u32string_view b, bool popular = true);

    std::size_t size_a() const { return a_.size(); }
    std::size_t size_b() const { return b_.size(); }

    // The longest match inside a[alo, ahi) and b[blo, bhi): the first found among the longest (earliest in
    // a, then in b), then extended over equal neighbours. Size 0 (at alo, blo) when nothing matches.
    Block find_longest_match(std::size_t alo, std::size_t ahi, std::size_t blo, std::size_t bhi) const;
    // Sorted, adjacent blocks merged, closed by the empty block (len a, len b, 0).
    const std::vector<Block>& matching_blocks() const;
    std::vector<Opcode> opcodes() const;
    // 2 × matched / (len a + len b); 1.0 when both are empty.
    double ratio() const;

  private:
    void index(bool popular);

    std::vector<std::uint32_t> a_, b_;           // elements as dense ids shared by both sides
    std::vector<std::vector<std::uint32_t>> b2j_;  // id -> its positions in b (popular ids: none)
    // Run lengths of the previous and the current row of the longest-match search, stamped with their row
    // so that nothing has to be cleared between rows or calls.
    mutable std::vector<std::uint32_t> run_[2];
    mutable std::vector<std::uint64_t> stamp_[2];
    mutable std::uint64_t row_ = 0;
    mutable std::vector<Block> blocks_;
    mutable bool have_blocks_ = false;
};

// The ratio of two token lists, and of the code points of two texts.
double ratio(const std::vector<std::string>& a, const std::vector<std::string>& b, bool popular = true);
double text_ratio(std::string_view a, std::string_view b, bool popular = true);

}  // namespace toolkit::matcher
