/*
 * Compares two sequences by finding their longest common run, then doing the same to the left and
 * right of it. Elements first become small integer ids, and index() lists where each id stands in
 * b; the search reads those lists. matching_blocks() gathers the runs once and keeps them, and
 * opcodes() and ratio() are both derived from them. The const methods write to shared scratch rows
 * and to that cache, so threads must not use one matcher at the same time.
 */
#include "toolkit/common/matcher.h"

#include <algorithm>
#include <unordered_map>

#include "common/text.h"

namespace toolkit::matcher {
namespace {

// Gives every distinct element one small id, the same on both sides.
template <class T, class Seq>
void intern(const Seq& a, const Seq& b, std::vector<std::uint32_t>& ia, std::vector<std::uint32_t>& ib,
            std::size_t& ids) {
    // Ids run from 0 in order of first sight, so they can index a plain vector: a = x y x and b =
    // y z become 0 1 0 and 1 2, with ids = 3.
    std::unordered_map<T, std::uint32_t> seen;
    seen.reserve(a.size() + b.size());
    auto id_of = [&](const T& e) {
        auto [it, fresh] = seen.try_emplace(e, static_cast<std::uint32_t>(seen.size()));
        return it->second;
    };
    ia.reserve(a.size());
    ib.reserve(b.size());
    for (const auto& e : a) ia.push_back(id_of(e));
    for (const auto& e : b) ib.push_back(id_of(e));
    ids = seen.size();
}

}  // namespace

std::string_view tag_name(Tag tag) {
    switch (tag) {
        case Tag::Equal: return "equal";
        case Tag::Replace: return "replace";
        case Tag::Delete: return "delete";
        case Tag::Insert: return "insert";
    }
    return "equal";
}

SequenceMatcher::SequenceMatcher(const std::vector<std::string>& a, const std::vector<std::string>& b,
                                 bool popular) {
    std::size_t ids = 0;
    intern<std::string>(a, b, a_, b_, ids);
    // One list per id of either side, so looking up an element found only in a gives an empty
    // list, not an index out of range.
    b2j_.resize(ids);
    index(popular);
}

SequenceMatcher::SequenceMatcher(std::u32string_view a, std::u32string_view b, bool popular) {
    std::size_t ids = 0;
    intern<char32_t>(a, b, a_, b_, ids);
    b2j_.resize(ids);
    index(popular);
}

// Works on code points, so an accented letter stored as one code point counts once, not once per
// byte. The temporary strings need to live only through the delegated constructor, which keeps ids
// and no views.
SequenceMatcher::SequenceMatcher(std::string_view a, std::string_view b, bool popular)
    : SequenceMatcher(std::u32string_view(kv::text::to_code_points(a)),
                      std::u32string_view(kv::text::to_code_points(b)), popular) {}

void SequenceMatcher::index(bool popular) {
    // Positions are added in rising order, and the search relies on that to stop at the first one
    // past its window.
    for (std::size_t j = 0; j < b_.size(); ++j) b2j_[b_[j]].push_back(static_cast<std::uint32_t>(j));
    if (popular && b_.size() >= POPULAR_MIN_LENGTH) {
        // With 1000 elements in b the limit is 11, so an element standing there 12 times loses its
        // positions. It can then no longer seed a match, only lengthen one.
        const std::size_t most = b_.size() / 100 + 1;
        for (auto& positions : b2j_)
            if (positions.size() > most) positions.clear();
    }
    for (int r = 0; r < 2; ++r) {
        run_[r].assign(b_.size(), 0);
        stamp_[r].assign(b_.size(), 0);
    }
}

Block SequenceMatcher::find_longest_match(std::size_t alo, std::size_t ahi, std::size_t blo,
                                          std::size_t bhi) const {
    std::size_t besti = alo, bestj = blo, bestsize = 0;
    // Rows of an earlier call are at least two stamps behind, so they never count as the previous row.
    row_ += 2;
    for (std::size_t i = alo; i < ahi; ++i) {
        ++row_;
        const int cur = static_cast<int>(row_ & 1), prev = cur ^ 1;
        for (std::uint32_t j : b2j_[a_[i]]) {
            if (j < blo) continue;
            if (j >= bhi) break;
            // The run ending at (i, j) is one longer than the run ending at (i - 1, j - 1). The
            // stamp proves that cell was written for the previous i; otherwise its count is stale
            // and the run starts afresh.
            const std::uint32_t before =
                (j > 0 && stamp_[prev][j - 1] == row_ - 1) ? run_[prev][j - 1] : 0;
            const std::uint32_t k = before + 1;
            run_[cur][j] = k;
            stamp_[cur][j] = row_;
            // Strictly greater, so among equal runs the one earliest in a wins, then the earliest
            // in b. For a = "ab" and b = "xab", k reaches 2 at i = 1, j = 2, which gives the start
            // (0, 1).
            if (k > bestsize) {
                besti = i + 1 - k;
                bestj = j + 1 - k;
                bestsize = k;
            }
        }
    }
    // Elements dropped as popular are picked up here, next to the run found. When nothing was
    // found, the second loop still tries from the window's first corner.
    while (besti > alo && bestj > blo && a_[besti - 1] == b_[bestj - 1]) {
        --besti;
        --bestj;
        ++bestsize;
    }
    while (besti + bestsize < ahi && bestj + bestsize < bhi && a_[besti + bestsize] == b_[bestj + bestsize])
        ++bestsize;
    return {besti, bestj, bestsize};
}

const std::vector<Block>& SequenceMatcher::matching_blocks() const {
    if (have_blocks_) return blocks_;
    struct Window {
        std::size_t alo, ahi, blo, bhi;
    };
    // An explicit stack in place of recursion, so long inputs cannot exhaust the call stack.
    // Windows come off it out of order, hence the sort below.
    std::vector<Window> todo{{0, a_.size(), 0, b_.size()}};
    std::vector<Block> found;
    while (!todo.empty()) {
        const Window w = todo.back();
        todo.pop_back();
        const Block m = find_longest_match(w.alo, w.ahi, w.blo, w.bhi);
        if (m.size == 0) continue;
        found.push_back(m);
        if (w.alo < m.a && w.blo < m.b) todo.push_back({w.alo, m.a, w.blo, m.b});
        if (m.a + m.size < w.ahi && m.b + m.size < w.bhi) todo.push_back({m.a + m.size, w.ahi, m.b + m.size, w.bhi});
    }
    std::sort(found.begin(), found.end(), [](const Block& x, const Block& y) {
        if (x.a != y.a) return x.a < y.a;
        if (x.b != y.b) return x.b < y.b;
        return x.size < y.size;
    });
    // Joins runs that touch on both sides: (0, 0, 2) and (2, 2, 3) become (0, 0, 5).
    Block run;
    for (const Block& m : found) {
        if (run.a + run.size == m.a && run.b + run.size == m.b) {
            run.size += m.size;
        } else {
            if (run.size) blocks_.push_back(run);
            run = m;
        }
    }
    if (run.size) blocks_.push_back(run);
    // The empty block at both ends makes opcodes() emit whatever follows the last match.
    blocks_.push_back({a_.size(), b_.size(), 0});
    have_blocks_ = true;
    return blocks_;
}

// The steps cover both sequences without gaps. For a = "xb" and b = "bc" the blocks are (1, 0, 1)
// and (2, 2, 0), giving delete x, equal b, insert c.
std::vector<Opcode> SequenceMatcher::opcodes() const {
    std::vector<Opcode> out;
    std::size_t i = 0, j = 0;
    for (const Block& m : matching_blocks()) {
        if (i < m.a && j < m.b)
            out.push_back({Tag::Replace, i, m.a, j, m.b});
        else if (i < m.a)
            out.push_back({Tag::Delete, i, m.a, j, m.b});
        else if (j < m.b)
            out.push_back({Tag::Insert, i, m.a, j, m.b});
        i = m.a + m.size;
        j = m.b + m.size;
        if (m.size) out.push_back({Tag::Equal, m.a, i, m.b, j});
    }
    return out;
}

// Three matches between lengths 4 and 3 give 6 / 7, about 0.857; two empty sequences count as
// equal.
double SequenceMatcher::ratio() const {
    std::size_t matched = 0;
    for (const Block& m : matching_blocks()) matched += m.size;
    const std::size_t total = a_.size() + b_.size();
    return total ? 2.0 * static_cast<double>(matched) / static_cast<double>(total) : 1.0;
}

double ratio(const std::vector<std::string>& a, const std::vector<std::string>& b, bool popular) {
    return SequenceMatcher(a, b, popular).ratio();
}

double text_ratio(std::string_view a, std::string_view b, bool popular) {
    return SequenceMatcher(a, b, popular).ratio();
}

}  // namespace toolkit::matcher
