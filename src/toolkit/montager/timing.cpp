/*
 * Aligns the script's words with the words of the cues, so that a moment of the narration can be
 * turned into the key of the sentence being spoken. _sentence_at_of() reduces both sides to norm()
 * tokens, matches the two sequences and gives each matched script word the time of its cue word.
 * The result goes into a SentenceTiming as parallel lists, whose lookups use binary search and so
 * depend on ascending times. Without a readable script, words on both sides and at least one
 * match, there is no timing at all.
 */
#include <algorithm>
#include <limits>
#include <tuple>
#include <numeric>

#include "common/fs.h"
#include "common/text.h"
#include "kvbase/searches/sentences.h"
#include "toolkit/common/matcher.h"
#include "toolkit/montager/montager.h"
#include "toolkit/submend/diagnosis.h"

namespace montager {

namespace {

// A token lower-cased with every character outside a-z and 0-9 dropped.
std::string norm(std::string_view token) {
    // "Don't" becomes "dont", and a token of pure punctuation becomes empty, which the callers
    // skip.
    std::string out;
    for (char c : kvbase::searches::scan_lower(token))
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out += c;
    return out;
}

// script.txt strictly as UTF-8, with or without its mark; nothing when it cannot be read or decoded.
std::optional<std::string> script_text() {
    const auto bytes = kv::fs::read_bytes(mod().EP_DIR + "/script.txt");
    if (!bytes) return std::nullopt;
    std::string_view t = *bytes;
    if (t.starts_with("\xEF\xBB\xBF")) t.remove_prefix(3);
    if (!kv::text::is_valid_utf8(t)) return std::nullopt;
    return std::string(t);
}

}  // namespace

SentenceTiming::SentenceTiming(std::vector<double> times, std::vector<std::string> keys,
                               std::vector<std::string> order_, std::map<std::string, std::string> text_of_,
                               std::vector<double> ends)
    : order(std::move(order_)),
      text_of(std::move(text_of_)),
      times_(std::move(times)),
      keys_(std::move(keys)),
      ends_(std::move(ends)) {
    // When the ends don't pair up with the times, each word is taken to last until the next one
    // starts, and the last forever: times 1 and 3 get ends 3 and infinity.
    if (ends_.size() != times_.size()) {
        ends_.resize(times_.size());
        for (std::size_t i = 0; i < times_.size(); ++i)
            ends_[i] = i + 1 < times_.size() ? times_[i + 1] : std::numeric_limits<double>::infinity();
    }
}

// Finds the last word starting at or before `tt`: with times 1, 3 and 6, a `tt` of 4 counts two
// and picks the second key. Earlier moments get the first key. There must be at least one key.
const std::string& SentenceTiming::at(double tt) const {
    const auto n = std::upper_bound(times_.begin(), times_.end(), tt) - times_.begin();
    return keys_[n >= 1 ? n - 1 : 0];
}

// Counts words that start in the half-open range, so one starting exactly at `to` is left out.
// Each key appears once, in the order first spoken.
std::vector<std::string> SentenceTiming::keys_in(double from, double to) const {
    std::vector<std::string> out;
    for (auto i = std::lower_bound(times_.begin(), times_.end(), from) - times_.begin();
         i < static_cast<std::ptrdiff_t>(times_.size()) && times_[i] < to; ++i)
        if (std::find(out.begin(), out.end(), keys_[i]) == out.end()) out.push_back(keys_[i]);
    return out;
}

// Unlike keys_in(), this includes a word already under way: one lasting from 2.0 to 2.6 is heard
// from 2.5.
std::vector<std::string> SentenceTiming::keys_heard(double from, double to) const {
    auto first = std::lower_bound(times_.begin(), times_.end(), from) - times_.begin();
    // Words said before `from` may still be heard at it; their cue ends no earlier than the word before.
    while (first > 0 && ends_[first - 1] > from) --first;
    std::vector<std::string> out;
    for (auto i = first; i < static_cast<std::ptrdiff_t>(times_.size()) && times_[i] < to; ++i)
        if (ends_[i] > from && std::find(out.begin(), out.end(), keys_[i]) == out.end()) out.push_back(keys_[i]);
    return out;
}

std::optional<SentenceTiming> _sentence_at_of(const std::vector<Cue>& cues) {
    const auto script = script_text();
    if (!script) return std::nullopt;

    std::vector<std::string> script_words, script_keys;
    std::map<std::string, std::string> text_of;
    for (const std::string& chunk : submend::split_chunks(*script))
        for (const std::string& sentence : _split_sentences(chunk)) {
            const std::string key = _sentence_key(sentence);
            // emplace keeps the first text when a key comes up again.
            text_of.emplace(key, sentence);
            for (const std::string& tok : kvbase::searches::split_words(sentence))
                if (std::string w = norm(tok); !w.empty()) {
                    // Both lists grow together, so a word's position in the match also finds its
                    // sentence.
                    script_words.push_back(std::move(w));
                    script_keys.push_back(key);
                }
        }

    // Each cue's words spread over its time by their letters.
    std::vector<std::string> cue_words;
    std::vector<double> cue_times, cue_ends;
    for (const Cue& c : cues) {
        std::vector<std::string> words;
        for (const std::string& tok : kvbase::searches::split_words(c.text))
            if (std::string w = norm(tok); !w.empty()) words.push_back(std::move(w));
        std::size_t total = 0;
        for (const auto& w : words) total += w.size();
        const double letters = total ? static_cast<double>(total) : 1.0;
        std::size_t before = 0;
        for (auto& w : words) {
            // Time is shared by letters left after norm(): in a cue from 10 to 20 s, "big old
            // lion" has ten, giving 10 to 13, 13 to 16 and 16 to 20. Adding the length between the
            // two pushes makes each word end where the next begins.
            cue_times.push_back(c.start + (c.end - c.start) * static_cast<double>(before) / letters);
            before += w.size();
            cue_ends.push_back(c.start + (c.end - c.start) * static_cast<double>(before) / letters);
            cue_words.push_back(std::move(w));
        }
    }
    if (script_words.empty() || cue_words.empty()) return std::nullopt;

    // Every word takes part, however common: a "the" between two misheard words still finds its sentence.
    const toolkit::matcher::SequenceMatcher sm(script_words, cue_words, false);
    std::vector<std::tuple<double, double, std::string>> timed;
    // In a block, `a` indexes the script and `b` the cues, following the order of the matcher's
    // arguments.
    for (const auto& b : sm.matching_blocks())
        for (std::size_t t = 0; t < b.size; ++t)
            timed.emplace_back(cue_times[b.b + t], cue_ends[b.b + t], script_keys[b.a + t]);
    // An empty timing would leave at() with no key to return.
    if (timed.empty()) return std::nullopt;
    // Blocks follow word order, not time, so overlapping or unordered cues could break the
    // ascending times the lookups need.
    std::stable_sort(timed.begin(), timed.end(),
                     [](const auto& x, const auto& y) { return std::get<0>(x) < std::get<0>(y); });

    std::vector<double> times, ends;
    std::vector<std::string> keys;
    for (auto& [t, e, k] : timed) {
        times.push_back(t);
        ends.push_back(e);
        keys.push_back(std::move(k));
    }
    // Built from all script words, so sentences that matched no cue keep their place. Only
    // neighbouring repeats merge: A A B A gives A B A.
    std::vector<std::string> order;
    for (const std::string& k : script_keys)
        if (order.empty() || order.back() != k) order.push_back(k);
    return SentenceTiming(std::move(times), std::move(keys), std::move(order), std::move(text_of), std::move(ends));
}

}  // namespace montager
