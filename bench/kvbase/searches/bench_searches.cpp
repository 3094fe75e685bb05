// The card searches of a whole plan on the planner's benchmark script and its reading: the said set, the
// cleaned phrase map and the usable scenes, the script's sentences read once, every card's searches and
// sentence searches for 92 cards of two or three chunks, then the pass that leaves every sentence with one
// search.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "kvbase/autoplan.h"
#include "kvbase/planner_text.h"
#include "kvbase/searches.h"
#include "planner/planner_reading.h"

namespace sr = kvbase::searches;
namespace ap = kvbase::autoplan;
using Json = nlohmann::ordered_json;

namespace {

// The bodies, the reading, the card windows and the place's words are prepared once. Everything
// drawn from them is made anew in each pass, so a pass costs what planning the searches of one
// whole script costs.
void BM_CardSearches(benchmark::State& state) {
    const std::vector<std::string> bodies = kvbench::planner_script();
    const Json reading = kvbench::planner_reading(bodies);
    const std::string anchor = reading.value("place", "");
    // 220 chunks over 92 cards of two or three means 36 cards of three and 56 of two.
    const std::vector<ap::Window> cards = ap::_windows(static_cast<long>(bodies.size()), 92);
    ap::WordSet off;
    for (const std::string& w : kvbase::planner_text::az_runs(kvbase::planner_text::lowered(anchor))) off.insert(w);
    std::size_t searches = 0, sentence_count = 0;
    for (auto _ : state) {
        // The sentences come first because the said set is made from them, and that set is then
        // used to clean the phrases and to judge the scenes.
        const sr::ScriptSentences script(bodies);
        const ap::WordSet said = sr::said_set(script);
        const sr::PhraseMap phrases = sr::clean_phrases(sr::phrase_map(reading["phrases"]), said);
        sr::SceneMap scenes;
        // A scene that comes back empty gets no entry, so the map holds usable scenes only.
        for (const auto& [chunk, scene] : sr::scene_map(reading["scenes"]))
            if (std::string s = sr::scene_of(scene, anchor, said); !s.empty()) scenes.set(chunk, std::move(s));
        const sr::SentenceTexts things = sr::sentence_things(reading["sentences"]);
        const sr::SentenceTexts shots = sr::shot_searches(reading["shots"]);
        Json spans = Json::array();
        for (const auto& [first, last] : cards) {
            std::vector<long> chunks;
            // Both ends of a window belong to the card, so one from 4 to 6 covers three chunks.
            for (long c = first; c <= last; ++c) chunks.push_back(c);
            sr::CardOptions co;
            co.scenes = &scenes;
            auto [queries, passages] = sr::searches_for(chunks, phrases, anchor, co);
            sr::SentenceOptions so;
            // The card's own searches must exist by now: they are handed over as already taken.
            // The other options are pointers to objects of this pass, which outlive the call.
            so.taken = queries;
            so.scenes = &scenes;
            so.things = &things;
            so.shots = &shots;
            so.sentences = &script;
            auto [extra, sentences] = sr::sentence_searches(chunks, phrases, bodies, anchor, so);
            // Keeps the card's own searches in front and adds a sentence search only if the list
            // does not hold it yet, so a repeat within the extras is dropped too.
            for (std::string& q : extra)
                if (std::find(queries.begin(), queries.end(), q) == queries.end()) queries.push_back(std::move(q));
            Json p = Json::object(), s = Json::object();
            for (const auto& [q, at] : passages) p[q] = at;
            for (const auto& [q, list] : sentences) s[q] = list;
            spans.push_back(
                {{"start", first}, {"queries", queries}, {"passages", std::move(p)}, {"sentences", std::move(s)}});
        }
        // Runs after the loop because it works across all cards at once, and the searches are
        // counted from the spans as it leaves them.
        ap::one_search_a_sentence(spans, shots, script, off);
        sentence_count = script.all().size();
        // Set back to zero in each pass, so the counter shows the searches of one plan and not a
        // sum over all passes.
        searches = 0;
        for (const Json& span : spans) searches += span["queries"].size();
        benchmark::DoNotOptimize(spans);
    }
    state.counters["cards"] = static_cast<double>(cards.size());
    state.counters["sentences"] = static_cast<double>(sentence_count);
    state.counters["searches"] = static_cast<double>(searches);
}
BENCHMARK(BM_CardSearches)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
