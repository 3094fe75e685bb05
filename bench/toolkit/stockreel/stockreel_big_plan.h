// A 220-chunk plan in an episode folder for the downloader's benchmarks: 220 card rows over 92 folders, 16
// zones, a sentence map over the 1,800 sentences of the planner's benchmark script.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "common/json.h"
#include "kvbase/searches/sentences.h"
#include "planner/planner_script.h"
#include "support/temp_dir.h"
#include "toolkit/stockreel/core/services.h"
#include "toolkit/stockreel/core/state.h"
#include "toolkit/stockreel/run/start_up.h"

namespace stockreel_bench {

using kv::json::Json;

inline constexpr int CHUNKS = 220;
inline constexpr int FOLDERS = 92;
inline constexpr int ZONES = 16;
inline constexpr int ROWS = 2000;

// The folder of card row `chunk` (1-based): each folder on screen for a run of chunks.
inline int folder_of(int chunk) {
    return (chunk - 1) * FOLDERS / CHUNKS;
}
inline std::string search_of(int folder, int k) {
    return "subject " + std::to_string(folder) + " view " + std::to_string(k);
}

// The script's sentences with their chunks, and an episode folder whose plan ties each folder's two
// searches to the sentences of its chunks.
inline std::vector<stockreel::SentenceInChunk> make_folder(const std::filesystem::path& ep) {
    std::vector<stockreel::SentenceInChunk> script;
    std::vector<Json> sentences(FOLDERS, Json::object());
    Json rows = Json::array();
    const auto& bodies = kvbench::planner_script();
    for (int chunk = 1; chunk <= CHUNKS; ++chunk) {
        const int f = folder_of(chunk);
        const std::string dir = "c" + std::to_string(f + 10) + "_subject_" + std::to_string(f);
        rows.push_back({{"chunk", chunk},
                        {"idx", chunk},
                        {"name", dir},
                        {"dir", dir},
                        {"footage", dir},
                        {"queries", {search_of(f, 0), search_of(f, 1), search_of(f, chunk % 3)}}});
        int n = 0;
        for (const std::string& text : kvbase::searches::split_sentences(bodies[chunk - 1])) {
            sentences[f][search_of(f, n++ % 2)].push_back(text);
            script.push_back({kvbase::searches::sentence_key(text), text, chunk});
        }
    }
    Json spans = Json::array(), themes = Json::array(), zones = Json::array();
    for (int f = 0; f < FOLDERS; ++f)
        spans.push_back({{"footage", "c" + std::to_string(f + 10) + "_subject_" + std::to_string(f)},
                         {"start", 1 + f * CHUNKS / FOLDERS},
                         {"sentences", sentences[f]}});
    for (int z = 0; z < ZONES; ++z) {
        const std::string name = "zone_" + std::to_string(z);
        themes.push_back({{"name", name}, {"queries", {"reed bed", "open water"}}});
        zones.push_back({{"name", name}, {"start", 1 + z * CHUNKS / ZONES}});
    }
    kv_test::spit(
        ep / "visual_map.json",
        kv::json::dumps(Json{{"version", 1}, {"episode", 7}, {"N_CHUNKS", CHUNKS}, {"CREATURES", rows}}));
    kv_test::spit(ep / "episode_vars.json", kv::json::dumps(Json{{"THEMES", themes}}));
    kv_test::spit(ep / "script.txt", kvbench::planner_script_text());
    kv_test::spit(ep / "plan" / "spans.json", kv::json::dumps(spans));
    kv_test::spit(ep / "zones.json", kv::json::dumps(zones));
    return script;
}

// The folder name of plan folder `f`.
inline std::string dir_of(int f) {
    return "c" + std::to_string(f + 10) + "_subject_" + std::to_string(f);
}

// The downloader started up in the plan's episode folder `ep`, made first, with the script's sentences kept
// in `script` for the sentence service and the progress file under clips/.
inline stockreel::State& start_in_plan(const std::filesystem::path& ep,
                                       std::vector<stockreel::SentenceInChunk>& script) {
    script = make_folder(ep);
    stockreel::start_up(ep);
    stockreel::services().script_sentences_in_order = [&script] { return script; };
    stockreel::State& s = stockreel::state();
    s.CLIPS_DIR = ep / "clips";
    s.PROGRESS = s.CLIPS_DIR / "_progress.json";
    return s;
}

}  // namespace stockreel_bench
