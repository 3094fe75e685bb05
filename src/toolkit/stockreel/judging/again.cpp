// Plainer searches for the searches that found nothing: the hour phrase dropped, or one new search the judge
// writes, kept in the asked-again cache across runs.
#include <cstdio>

#include <fmt/printf.h>

#include "common/text.h"
#include "toolkit/stockreel/judging/asked_again.h"
#include "toolkit/stockreel/judging/judge.h"
#include "toolkit/stockreel/judging.h"
#include "toolkit/stockreel/plan/sentences.h"
#include "toolkit/stockreel/core/state.h"

namespace stockreel {

using kv::json::Json;

namespace {

// What the narrator says beside a search: the sentences its record would stand beside, else `passage`.
std::string said_for(const std::string& q, const std::string& passage) {
    auto record = std::make_shared<Json>(Json{{"q", q}});
    return _passage_for(record, passage);
}

}  // namespace

// Answers "" unless the hour pattern matches the search from its start to its very end. When the
// anchor has several words and the rest ends in the whole of it, the anchor shrinks to its last
// word: with the anchor "old", "town", a rest of "market in old town" loses the 8 characters of
// "old town", is trimmed to "market in" and becomes "market in town".
std::string _without_hour(std::string_view q, const TextList& anchor) {
    const auto m = AT_HOUR().match(kv::text::strip(q));
    if (!m || m->end(0) != static_cast<std::ptrdiff_t>(kv::text::strip(q).size())) return "";
    const std::string b = m->group(1);
    if (anchor.size() < 2) return b;
    std::string full;
    for (const auto& w : anchor) full += (full.empty() ? "" : " ") + w;
    const std::string tail = " " + full;
    // The tail starts with a space, so the anchor has to begin at a word, and a rest that is
    // nothing but the anchor comes back whole.
    if (b.size() < tail.size() || b.compare(b.size() - tail.size(), tail.size(), tail) != 0) return b;
    return kv::text::strip(kv::text::rstrip(b.substr(0, b.size() - full.size())) + " " + anchor.back());
}

std::vector<std::pair<std::string, std::string>> _asked_again(const std::string& folder, const TextList& searches,
                                                              const std::string& passage) {
    std::vector<std::pair<std::string, std::string>> result;
    if (searches.empty() || passage.empty() || !_judge_on()) return result;
    _again_load();
    auto& cache = state().AGAIN;
    std::vector<std::pair<std::string, std::string>> questions;
    const std::size_t n = std::min<std::size_t>(AGAIN_PER_FOLDER, searches.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::string& q = searches[i];
        // An empty fallback lets _again_parse see that no sentence goes with the search; the
        // prompt below falls back to the passage instead.
        const std::string said = said_for(q, "");
        const auto hit = cache.find(q);
        // A kept answer is parsed anew, because the sentence beside the search may differ from the
        // one it was accepted under; one that no longer passes is asked for again. An empty kept
        // answer means the search was already asked in vain and is skipped. _again_load leaves
        // empty ones out, so a later run asks once more.
        const std::string kept = hit != cache.end() && !hit->second.empty() ? _again_parse(hit->second, q, said) : "";
        if (hit != cache.end() && (!kept.empty() || hit->second.empty())) {
            if (!kept.empty()) result.emplace_back(q, kept);
            continue;
        }
        // Answers come back keyed by the search text, so a repeated search goes out once.
        if (std::any_of(questions.begin(), questions.end(), [&](const auto& e) { return e.first == q; })) continue;
        const std::string head = _again_head(q);
        const std::string narrator = said_for(q, passage);
        questions.emplace_back(q, head.empty()
                                      ? fmt::sprintf(std::string(AGAIN_PROMPT), q, narrator)
                                      : fmt::sprintf(std::string(AGAIN_PROMPT_THING), q, narrator, head));
    }
    if (!questions.empty()) {
        judge_question("footage");
        const auto answers = _judge_read(questions, AGAIN_MAX_NEW, "", read_waits().again);
        for (const auto& [q, prompt] : questions) {
            const Json* a = answers ? kv::json::member(&*answers, q) : nullptr;
            std::string text;
            if (a && !a->is_null()) text = a->is_string() ? a->get<std::string>() : kv::json::dumps(*a);
            // No reply, a null and a refused answer all end as "" here, which is cached too and
            // keeps the search from being asked again in this run.
            const std::string fresh = _again_parse(text, q, said_for(q, ""));
            cache[q] = fresh;
            if (!fresh.empty()) result.emplace_back(q, fresh);
        }
        _again_save();
    }
    if (!result.empty()) {
        std::string listed;
        for (const auto& [q, plain] : result)
            listed += (listed.empty() ? "" : "; ") + kv::text::repr(q) + " -> " + kv::text::repr(plain);
        std::fputs(fmt::sprintf("      asked again for %s: %s\n", folder, listed).c_str(), stdout);
        std::fflush(stdout);
    }
    return result;
}

}  // namespace stockreel
