#pragma once
// An episode folder as the build leaves it for the downloader, made file by file in a scratch folder: the
// card list, the stamped values, the script and the plan's span records.
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "common/json.h"
#include "support/temp_dir.h"

namespace stockreel_test {

using Json = kv::json::Json;

struct EpisodeFolder {
    kv_test::TempDir tmp{"kv-stockreel"};
    std::filesystem::path dir = tmp.path / "Episode7";

    EpisodeFolder() { std::filesystem::create_directories(dir); }

    void write(const std::string& name, const std::string& bytes) const { kv_test::spit(dir / name, bytes); }
    void write_json(const std::string& name, const Json& doc) const { write(name, kv::json::dumps(doc)); }
    // visual_map.json with these rows (and the chunk count, when given).
    void map(const Json& rows, std::optional<int> n_chunks = std::nullopt) const {
        Json doc = {{"version", 1}, {"episode", 7}};
        if (n_chunks) doc["N_CHUNKS"] = *n_chunks;
        doc["CREATURES"] = rows;
        write_json("visual_map.json", doc);
    }
    void vars(const Json& doc) const { write_json("episode_vars.json", doc); }

    // Every file under the folder with its bytes.
    std::map<std::string, std::string> snapshot() const {
        std::map<std::string, std::string> files;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
            files[e.path().lexically_relative(dir).string()] =
                e.is_regular_file() ? kv_test::slurp(e.path()) : "<folder>";
        return files;
    }
};

// A card row: its chunk, its order at the chunk and its folder.
inline Json row(int chunk, int idx, const std::string& dir, const std::string& footage = "") {
    Json r = {{"chunk", chunk}, {"idx", idx}, {"name", "card " + std::to_string(idx)}, {"dir", dir}};
    if (!footage.empty()) r["footage"] = footage;
    return r;
}

}  // namespace stockreel_test
