/*
 * Turns the zone searches into word and pair counts, and makes from them the wider searches a
 * folder falls back on. derive_habitat fills the record first: it counts through _theme_phrases,
 * gathers the phrase set, then has habitat_terms rank what was counted. broaden reads PHRASES, UNI
 * and BI from the shared state, so it finds no zone phrase until derive_habitat has run on that
 * record.
 */
#include "toolkit/stockreel/fill/broad.h"

#include <algorithm>

#include "common/text.h"
#include "toolkit/stockreel/rules/query_words.h"
#include "toolkit/stockreel/rules/vocab_rules.h"

namespace stockreel {

namespace {

void add_once(std::vector<std::string>& out, std::string form) {
    if (!form.empty() && std::find(out.begin(), out.end(), form) == out.end()) out.push_back(std::move(form));
}

std::string joined(const std::vector<std::string>& words, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) out += (i > from ? " " : "") + words[i];
    return out;
}

}  // namespace

std::pair<CountMap, CountMap> _theme_phrases(const State& s) {
    CountMap uni, bi;
    for (const Theme& zone : s.THEMES)
        for (const auto& q : zone.queries) {
            const std::vector<std::string> w = _content(q);
            for (std::size_t i = 0; i < w.size(); ++i) {
                uni.add(w[i]);
                if (i + 1 < w.size()) bi.add(w[i] + " " + w[i + 1]);
            }
        }
    return {std::move(uni), std::move(bi)};
}

std::pair<CountMap, CountMap> _theme_phrases() {
    return _theme_phrases(state());
}

std::vector<std::string> broaden(std::string_view q) {
    const State& s = state();
    const std::vector<std::string> w = _content(q);
    const std::string plain = kv::text::strip(kv::text::lower(q));
    // A modifier counts as mood only where _kind_at does not hold at its position, so the same
    // word can be dropped in one search and kept in another.
    auto mood_at = [&](std::size_t i) { return MODIFIERS.contains(w[i]) && !_kind_at(w, i); };

    std::vector<std::string> core;
    for (std::size_t i = 0; i < w.size(); ++i)
        if (!mood_at(i)) core.push_back(w[i]);

    // The best run of the zones' phrases among the search's words.
    std::string best;
    std::size_t best_len = 0;
    int best_count = -1;
    // Pairs are tried before single words, and a later run replaces the best only when strictly
    // better, so equal counts leave the earliest. A pair counted once still beats a word counted
    // nine times.
    for (std::size_t len = 2; len >= 1; --len)
        for (std::size_t i = 0; i + len <= w.size(); ++i) {
            if (len == 1 && mood_at(i)) continue;
            std::string text = joined(w, i, i + len);
            if (text == plain || !s.PHRASES.contains(text)) continue;
            const int count = s.BI.get(text) + s.UNI.get(text);
            if (len > best_len || (len == best_len && count > best_count)) {
                best = std::move(text);
                best_len = len;
                best_count = count;
            }
        }

    std::vector<std::string> forms;
    auto add = [&](std::string form) {
        if (form != plain) add_once(forms, std::move(form));
    };
    // With no mood word dropped, the core equals the content words and adds nothing new.
    if (!core.empty() && core != w) add(joined(core, 0, core.size()));
    add(best);
    if (core.size() > 2) add(joined(core, 0, 2));
    return forms;
}

std::vector<std::string> habitat_terms(const State& s) {
    std::vector<std::string> out;
    for (const auto& t : s.HABITAT_TERMS) add_once(out, t);
    CountMap zone;
    for (const auto& [word, count] : s.UNI.items)
        if (!MODIFIERS.contains(word) && word.size() > 2) zone.add(word, count);
    // Without this return the search for the commonest word would dereference the end of an empty
    // list.
    if (zone.items.empty()) return out;
    // The commonest zone word; the alphabetically first of equal counts.
    const auto top_at =
        std::min_element(zone.items.begin(), zone.items.end(), [](const auto& a, const auto& b) {
            return a.second != b.second ? a.second > b.second : a.first < b.first;
        });
    const std::string top = top_at->first;

    std::vector<std::pair<int, std::string>> pairs;
    for (const auto& [phrase, count] : s.BI.items) {
        const auto cut = phrase.find(' ');
        const std::string a = phrase.substr(0, cut), b = phrase.substr(cut + 1);
        if (a != top && b != top) continue;
        const bool plain_words =
            !MODIFIERS.contains(a) && !MODIFIERS.contains(b) && a.size() > 2 && b.size() > 2;
        // The pair's own count weighs ten times its words' counts: a pair seen 3 times with words
        // at 5 and 4 scores 39, ahead of one seen twice with words at 8 and 6, which scores 34.
        if (plain_words) pairs.emplace_back(10 * count + zone.get(a) + zone.get(b), phrase);
    }
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& x, const auto& y) {
        return x.first != y.first ? x.first > y.first : x.second < y.second;
    });
    for (std::size_t i = 0; i < pairs.size() && i < 2; ++i) add_once(out, pairs[i].second);
    add_once(out, top);
    std::vector<std::string> musts;
    for (const auto& m : s.SCENERY_MUST) musts.push_back(kv::text::replace(m, "-", " "));
    // A must phrase that already contains the top word stands alone: with "reef" on top, "coral
    // reef" stays and "lagoon" becomes "reef lagoon". The next loop adds the bare must phrases,
    // where add_once drops "coral reef" as a repeat.
    for (const auto& m : musts) add_once(out, m.find(top) != std::string::npos ? m : top + " " + m);
    for (const auto& m : musts) add_once(out, m);
    return out;
}

std::vector<std::string> habitat_terms() {
    return habitat_terms(state());
}

void derive_habitat(State& s) {
    auto [uni, bi] = _theme_phrases(s);
    s.UNI = std::move(uni);
    s.BI = std::move(bi);
    s.PHRASES.clear();
    for (const auto* counts : {&s.UNI, &s.BI})
        for (const auto& item : counts->items) s.PHRASES.insert(item.first);
    // Must follow the counts above, because habitat_terms reads UNI and BI from this same record.
    s.HABITAT = habitat_terms(s);
    if (!s.SCENERY_MUST.empty()) {
        s.HABITAT_VOCAB = s.SCENERY_MUST;
        return;
    }
    std::set<std::string> words;
    for (const auto& phrase : s.HABITAT)
        for (auto& w : kv::text::split(phrase))
            if (kv::text::len(w) > 3) words.insert(std::move(w));
    s.HABITAT_VOCAB.assign(words.begin(), words.end());
}

}  // namespace stockreel
