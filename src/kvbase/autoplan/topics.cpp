// What each sentence is about, for the plan, as the reading of the script's English says it: the cards are
// of the things sentences are about, the picture judge's search of a sentence stands when it names a thing
// the sentence names, and a word said only in a likeness, an idiom or as a verb counts for no card.

#include <algorithm>
#include <map>

#include "common/text.h"
#include "kvbase/autoplan/planner.h"
#include "kvbase/planner_text.h"
#include "kvbase/reading.h"

namespace kvbase::autoplan {

namespace {

namespace sr = searches;

bool holds(const std::vector<std::string>& list, std::string_view w) {
    return std::find(list.begin(), list.end(), w) != list.end();
}

}  // namespace

Counts idle_counts(std::span<const english::Sentence> sentences) {
    Counts out;
    for (const english::Sentence& s : sentences) {
        if (s.idle.empty()) continue;
        for (std::string& w : planner_word_matches(planner_text::lowered(s.text))) {
            if (w.ends_with("'s") || w.ends_with('\'')) continue;  // an owner: "the worm's"
            if (w.size() > 2 && holds(s.idle, english::base_form(w))) out.add(w);
        }
    }
    return out;
}

namespace detail {

std::span<const english::Sentence> Planner::english_of(long chunk) const {
    if (chunk < 1 || chunk > static_cast<long>(english_chunks_.size())) return {};
    const auto [begin, end] = english_chunks_[static_cast<std::size_t>(chunk - 1)];
    return std::span<const english::Sentence>(english().sentences).subspan(begin, end - begin);
}

std::string Planner::about_class(std::string_view w) const {
    if (about_classes_.empty() || w.size() < 3) return "";
    if (auto it = about_classes_.find(std::string(w)); it != about_classes_.end()) return it->second;
    if (!w.ends_with('s')) return "";
    const auto it = about_classes_.find(english::base_form(w));
    return it == about_classes_.end() ? std::string() : it->second;
}

Words Planner::window_words(long start, long end) const {
    Words said;
    for (long c = std::max(1L, start); c <= end && c <= n; ++c)
        for (std::string& w : planner_word_matches(planner_text::lowered(bodies[static_cast<std::size_t>(c - 1)])))
            said.push_back(std::move(w));
    return said;
}

std::string Planner::said_as(const Words& said, const std::string& name) {
    const Words parts = sr::split_words(name);
    if (parts.empty()) return "";
    const std::string& head = parts.back();
    for (const std::string& w : said)
        if (w.starts_with(head)) return name;
    for (const std::string& w : said)
        if (english::base_form(w) == head) return parts.size() == 1 ? w : name.substr(0, name.size() - head.size()) + w;
    return "";
}

std::vector<Window> Planner::about_windows(std::vector<Window> windows) const {
    // The chunks with a sentence about a thing the chunk names ("It lowers its head" alone names none).
    std::vector<bool> about(static_cast<std::size_t>(n) + 2, false);
    bool any = false;
    for (long c = 1; c <= n; ++c) {
        const Words said = window_words(c, c);
        for (const english::Sentence& s : english_of(c))
            for (const std::string& a : s.about)
                if (!about[static_cast<std::size_t>(c)] && !said_as(said, a).empty())
                    any = about[static_cast<std::size_t>(c)] = true;
    }
    if (!any || windows.empty()) return windows;
    auto has_about = [&](long from, long to) {
        for (long c = from; c <= to; ++c)
            if (about[static_cast<std::size_t>(c)]) return true;
        return false;
    };
    std::vector<long> starts;
    for (const auto& w : windows) starts.push_back(w.first);
    // A window about nothing reaches on to the next chunk about something, and the windows after it give way.
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
        if (has_about(starts[i], starts[i + 1] - 1)) continue;
        long c = starts[i + 1];
        while (c <= n && !about[static_cast<std::size_t>(c)]) ++c;
        if (c >= n) break;
        starts[i + 1] = c + 1;
        for (std::size_t j = i + 2; j < starts.size(); ++j) starts[j] = std::max(starts[j], starts[j - 1] + 1);
    }
    // The last window about nothing begins at the last chunk about something.
    if (!has_about(starts.back(), n)) {
        long c = n;
        while (c >= 1 && !about[static_cast<std::size_t>(c)]) --c;
        if (starts.size() == 1 || c > starts[starts.size() - 2]) starts.back() = c;
    }
    std::vector<Window> out;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const long end = i + 1 < starts.size() ? starts[i + 1] - 1 : n;
        // Windows that cannot all be about something, or would grow past the widest a card may be, stay.
        if (starts[i] > end || starts[i] > n) return windows;
        if (shape.max_span_chunks && *shape.max_span_chunks > 0 && end - starts[i] + 1 > *shape.max_span_chunks)
            return windows;
        out.emplace_back(starts[i], end);
    }
    return out;
}

Words Planner::about_terms(long start, long end, bool said_only) const {
    const std::vector<english::Sentence>& all = english().sentences;
    // How many sentences of the script are about each thing.
    std::map<std::string, long, std::less<>> about_count;
    for (const english::Sentence& s : all)
        for (const std::string& a : s.about) ++about_count[a];
    const Words said = window_words(start, end);
    std::vector<std::pair<std::string, long>> counts;  // in the order first said
    auto count = [&](const std::string& a, long k) {
        auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == a; });
        if (it == counts.end())
            counts.emplace_back(a, k);
        else
            it->second += k;
    };
    // The window's sentences are [lo, hi) of the script's.
    std::size_t lo = 0, hi = 0;
    for (const english::Sentence& s : all) {
        lo += s.chunk < start ? 1 : 0;
        hi += s.chunk <= end ? 1 : 0;
    }
    const std::span<const english::Sentence> window = std::span<const english::Sentence>(all).subspan(lo, hi - lo);
    for (const english::Sentence& s : window)
        for (const std::string& a : s.about) count(a, 1);
    // A window about nothing itself: the things it names that the script's sentences are about, most first.
    if (counts.empty())
        for (const english::Sentence& s : window)
            for (const english::Thing& t : s.things)
                if (const auto it = about_count.find(t.name);
                    it != about_count.end() && !holds(s.idle, t.name) &&
                    std::none_of(counts.begin(), counts.end(), [&](const auto& c) { return c.first == t.name; }))
                    counts.emplace_back(t.name, it->second);
    std::stable_sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    Words out;
    for (const auto& [name, k] : counts)
        if (std::string as = said_only ? said_as(said, name) : name; !as.empty() && !holds(out, as))
            out.push_back(std::move(as));
    return out;
}

void Planner::about_searches() {
    const std::vector<sr::ScriptSentence>& all = script_sentences().all();
    if (all.empty() || (sentence_shots.empty() && sentence_things.empty())) return;
    const std::vector<english::Sentence>& read = english().sentences;
    // Every thing any sentence names: a word of the judge's search that is one of them is a thing, and
    // gives way to the sentence's subject when the sentence names it not.
    std::map<std::string, bool, std::less<>> named_anywhere;
    for (const english::Sentence& s : read)
        for (const english::Thing& t : s.things) named_anywhere.emplace(t.name, true);
    auto name_of = [&](const std::string& w) -> std::string {
        if (w.size() < 3) return "";
        if (named_anywhere.count(w)) return w;
        const std::string base = english::base_form(w);
        return named_anywhere.count(base) ? base : std::string();
    };
    // Each script sentence's sentence of the reading, by chunk and place in it (the two cut alike).
    std::size_t at_chunk = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        at_chunk = i == 0 || all[i].chunk() != all[i - 1].chunk() ? 0 : at_chunk + 1;
        const std::span<const english::Sentence> of_chunk = english_of(all[i].chunk());
        if (at_chunk >= of_chunk.size()) continue;
        const english::Sentence& s = of_chunk[at_chunk];
        if (sr::sentence_key(s.text) != all[i].key()) continue;
        // What the judge's search may lead with: what the sentence is about (a pronoun's thing among it) and
        // the things that do what its main clause says. A thing it names only as an owner ("the buffalo's
        // back"), as what is acted on, or in a clause led by "that" or "where" gives way to its subject:
        // "A pair of mynas land on the buffalo's back" is searched for the mynas.
        Words names(s.about.begin(), s.about.end());
        for (const english::Thing& t : s.things)
            if (t.subject) names.push_back(t.name);
        auto names_one = [&](const Words& ws) {
            return std::any_of(ws.begin(), ws.end(), [&](const std::string& w) {
                const std::string k = name_of(w);
                return !k.empty() && holds(names, k);
            });
        };
        if (s.about.empty()) continue;
        const std::string& subject = s.about.front();
        const std::string& key = all[i].key();
        if (auto it = sentence_shots.find(key); it != sentence_shots.end() && !it->second.empty()) {
            Words ws = sr::split_words(it->second);
            if (!names_one(ws)) {
                // The other thing the search names gives way to the subject; a search of the place alone
                // takes the subject before its last words.
                const auto other =
                    std::find_if(ws.begin(), ws.end(), [&](const std::string& w) { return !name_of(w).empty(); });
                if (other != ws.end()) {
                    *other = subject;
                } else {
                    ws.insert(ws.begin(), subject);
                    if (ws.size() > reading::SHOT_SEARCH_WORDS)
                        ws.erase(ws.begin() + 1, ws.end() - (reading::SHOT_SEARCH_WORDS - 1));
                }
                Words once;
                for (std::string& w : ws)
                    if (!holds(once, w)) once.push_back(std::move(w));
                it->second = kv::text::join(" ", once);
            }
        }
        if (auto it = sentence_things.find(key); it != sentence_things.end() && !it->second.empty())
            if (!names_one(sr::split_words(it->second))) it->second = subject;
    }
}

}  // namespace detail

}  // namespace kvbase::autoplan
