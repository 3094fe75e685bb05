// The vocabulary's word index, and the small containers its word tests hand their callers: an entry's
// forms and a count by word.
#include <algorithm>

#include "kvbase/visual_words.h"

namespace kvbase::visual_words {

namespace {

// FNV-1a: short words, one pass, no allocation.
std::uint64_t hash_of(std::string_view s) {
    std::uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return h;
}

}  // namespace

// ---- WordIndex --------------------------------------------------------------------------------------------

const WordIndex::Slot* WordIndex::slot(std::string_view word) const {
    // An empty table must leave here: the mask below would be size minus one, which wraps round,
    // and the loop would read a slot that does not exist.
    if (slots_.empty()) return nullptr;
    const std::uint64_t h = hash_of(word);
    const std::size_t mask = slots_.size() - 1;
    // Linear probing. The mask only works because the table size is a power of two, and the loop
    // only ends because entry() keeps at least half of the slots free.
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        // A free slot is told by a null data pointer, not by an empty key, so an empty word can
        // still be held.
        if (s.key.data() == nullptr) return nullptr;
        if (s.hash == h && s.key == word) return &s;
    }
}

const WordIndex::Entry* WordIndex::find(std::string_view word) const {
    const Slot* s = slot(word);
    return s == nullptr ? nullptr : &s->entry;
}

// Gives the index's own copy of the word, which outlives the caller's text, or an empty view if
// the word is absent or in none of the asked tables.
std::string_view WordIndex::stored(std::string_view word, std::uint64_t any_of) const {
    const Slot* s = slot(word);
    return s != nullptr && (s->entry.tables & any_of) ? s->key : std::string_view{};
}

// Finds or adds. A later call that adds a word may grow the table, so the reference must not be
// kept across calls.
WordIndex::Entry& WordIndex::entry(std::string_view word) {
    // Growing comes before probing, as it moves every slot. With 1024 slots, the call made when
    // 512 are used grows the table, since 513 * 2 is 1026.
    if ((used_ + 1) * 2 > slots_.size()) grow();
    const std::uint64_t h = hash_of(word);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
        Slot& s = slots_[i];
        if (s.key.data() == nullptr) {
            keys_.emplace_back(word);
            // The slot views the string held in keys_, so those strings must never move.
            s.key = keys_.back();
            s.hash = h;
            ++used_;
            return s.entry;
        }
        if (s.hash == h && s.key == word) return s.entry;
    }
}

void WordIndex::grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
        if (s.key.data() == nullptr) continue;
        // The kept hash places the slot again, and no words are compared, since the old keys are
        // already distinct.
        std::size_t i = s.hash & mask;
        while (slots_[i].key.data() != nullptr) i = (i + 1) & mask;
        slots_[i] = s;
    }
}

// ---- Forms ------------------------------------------------------------------------------------------------

Forms::Forms(std::initializer_list<std::string_view> forms) {
    for (auto f : forms) insert(f);
}

void Forms::insert(std::string_view form) {
    // The forms stay sorted and distinct: contains() searches by halves, and _mentions() counts
    // each form once.
    auto it = std::lower_bound(forms_.begin(), forms_.end(), form,
                               [](const std::string& a, std::string_view b) { return a < b; });
    if (it == forms_.end() || *it != form) forms_.emplace(it, form);
}

bool Forms::contains(std::string_view form) const {
    return std::binary_search(forms_.begin(), forms_.end(), form, std::less<>{});
}

// ---- Counts -----------------------------------------------------------------------------------------------

void Counts::add(std::string_view word, long n) {
    auto it = index_.find(word);
    if (it != index_.end()) {
        entries_[it->second].second += n;
        return;
    }
    // The index holds positions in entries_, so the size is read before the new entry is appended,
    // and entries_ must never be reordered.
    index_.emplace(std::string(word), entries_.size());
    entries_.emplace_back(std::string(word), n);
}

long Counts::get(std::string_view word) const {
    auto it = index_.find(word);
    return it == index_.end() ? 0 : entries_[it->second].second;
}

std::vector<std::string> Counts::keys() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_) out.push_back(e.first);
    return out;
}

long Counts::total() const {
    long sum = 0;
    for (const auto& e : entries_) sum += e.second;
    return sum;
}

std::vector<Counts::Entry> Counts::most_common(std::size_t n) const {
    // Sorts a copy, leaving the indexed order alone. Ties keep the order first added: a 2, b 3, c
    // 2 with n = 2 gives b, a.
    std::vector<Entry> out = entries_;
    std::stable_sort(out.begin(), out.end(),
                     [](const Entry& a, const Entry& b) { return a.second > b.second; });
    if (out.size() > n) out.resize(n);
    return out;
}

}  // namespace kvbase::visual_words
