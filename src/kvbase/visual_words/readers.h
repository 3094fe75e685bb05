#pragma once
// What the era readers and the reject list's nature readers share: the stem of a word already cleaned, the
// said test and the tally of a word list, a body's bare tokens and its plain quotes.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "kvbase/visual_words.h"
#include "kvbase/visual_words/text.h"

namespace kvbase::visual_words::detail {

// The stem of a word already lower-cased and trimmed of white space: a view of the word or of the
// vocabulary's own text, nothing allocated.
inline std::string_view stem_view(const Vocabulary& v, std::string_view w) {
    return v.stem_of(without_apostrophes(w));
}

// The word (lower-cased and trimmed) or its stem is in the said set.
template <class Set>
bool said_in(const Vocabulary& v, const Set& said, std::string_view w) {
    return said.contains(w) || said.contains(stem_view(v, w));
}

// Word -> its place among the distinct words one call has met, by open addressing over a table kept at most
// half full. The words it views must outlive it.
class WordPlaces {
  public:
    static constexpr std::size_t NONE = static_cast<std::size_t>(-1);
    static std::uint64_t hash(std::string_view w) {
        std::uint64_t h = 1469598103934665603ULL;  // FNV-1a: short words, one pass
        for (unsigned char c : w) {
            h ^= c;
            h *= 1099511628211ULL;
        }
        return h;
    }
    // The word's place, or NONE; `h` is its hash.
    std::size_t find(std::string_view w, std::uint64_t h) const;
    // Adds a word not yet held at the next place.
    void add(std::string_view w, std::uint64_t h);
    std::size_t size() const { return keys_.size(); }

  private:
    void grow();
    std::vector<std::uint32_t> slots_ = std::vector<std::uint32_t>(1024, 0);  // place + 1; 0 is free
    std::vector<std::string_view> keys_;
    std::vector<std::uint64_t> hashes_;
};

// What one call works out for each distinct word it meets, worked out once per word: only the facts its
// reader asks, where the world readers' token cache asks every fact of every token.
template <class V>
class WordMemo {
  public:
    // The value for the word, made by `make(word)` the first time (the view it is given lives as long as the
    // memo).
    template <class Make>
    V of(std::string_view w, Make make) {
        const std::uint64_t h = WordPlaces::hash(w);
        const std::size_t at = places_.find(w, h);
        if (at != WordPlaces::NONE) return values_[at];
        const std::string& key = keys_.emplace_back(w);
        places_.add(key, h);
        values_.push_back(make(std::string_view(key)));
        return values_.back();
    }

  private:
    std::deque<std::string> keys_;
    WordPlaces places_;
    std::vector<V> values_;
};

// The distinct words of a word list, each lower-cased and trimmed (blank entries skipped), with their
// mentions and stems, in the order first said: a reader of a whole script's words looks each word up once.
class Tally {
  public:
    struct Entry {
        std::string_view word, stem;
        long n;
    };

    explicit Tally(const std::vector<std::string>& words);
    Tally(const Tally&) = delete;
    Tally& operator=(const Tally&) = delete;

    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

  private:
    std::deque<std::string> own_;  // the cleaned words that are not plain views of their entries
    std::vector<Entry> entries_;
};

// The tally of a word list. The reject-list readers each tally the same script words: the lists tallied
// on this thread are kept (the last few lists, each with its own copy of the words) and handed out again to
// a call with equal words.
std::shared_ptr<const Tally> tally_of(const std::vector<std::string>& words);

// The readers' own said set: `_said_set`'s words, viewed in the word list's tally and kept beside it, for
// readers that only ask membership.
class Said {
  public:
    Said(const std::vector<std::string>& words, long min_mentions);
    Said(const Said&) = delete;
    Said& operator=(const Said&) = delete;
    bool contains(std::string_view w) const { return words_.count(w) != 0; }

  private:
    std::shared_ptr<const Tally> tally_;
    std::unordered_set<std::string_view> words_;
};

// The body with the curly apostrophe and double quotes made straight.
std::string plain_quotes(std::string_view body);

// The body's raw tokens, lower-cased, each without a final "'s".
std::vector<std::string> bare_tokens(std::string_view body);

// The text holds four digits in a row, as every year does.
bool may_hold_year(std::string_view text);

}  // namespace kvbase::visual_words::detail
