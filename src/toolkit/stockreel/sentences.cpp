/*
 * Flattens the sentence lists of all spans into one map from search to texts, and keeps that map
 * in the run state behind a lock. Spans that share a search add to the same list.
 */
#include "toolkit/stockreel/sentences.h"

#include <algorithm>
#include <mutex>

#include "common/json.h"

namespace stockreel {
namespace {

SentenceMap read_map(const std::filesystem::path& spans) {
    SentenceMap map;
    const kv::json::ParseResult read = kv::json::try_load(spans);
    if (!read || !read.value.is_array()) return map;
    for (const auto& span : read.value) {
        const kv::json::Json* sentences = kv::json::member(&span, "sentences");
        if (sentences == nullptr || !sentences->is_object()) continue;
        for (const auto& [search, list] : sentences->items()) {
            if (!list.is_array()) continue;
            for (const auto& entry : list) {
                if (!kv::json::truthy(&entry)) continue;
                const std::string text =
                    entry.is_string() ? entry.get<std::string>() : kv::json::dumps(entry);
                // The key is created only here, so a search whose entries are all empty never
                // enters the map.
                TextList& said = map[search];
                if (std::find(said.begin(), said.end(), text) == said.end()) said.push_back(text);
            }
        }
    }
    return map;
}

}  // namespace

const SentenceMap& _search_sentences() {
    static std::mutex mu;
    std::lock_guard lock(mu);
    State& st = state();
    // Tests the pointer, not the map: an empty result is kept too, so a failed read is not tried
    // again until the state is reset.
    if (!st.SEARCH_SENTENCES)
        st.SEARCH_SENTENCES =
            std::make_shared<const SentenceMap>(read_map(st.EP_DIR / "plan" / "spans.json"));
    return *st.SEARCH_SENTENCES;
}

}  // namespace stockreel
