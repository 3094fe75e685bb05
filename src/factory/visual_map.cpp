/*
 * Writes and reads the episode's card map and renders it as a readable text on the narration's
 * timeline. `map_document` builds the object, `write_map` stores it and `load_map` reads it back,
 * refusing one without a card list. `write_synced_map` starts from that stored map, so the map
 * must be written and the narration recorded before it is called.
 */
#include "factory/visual_map.h"

#include <fmt/format.h>

#include <cctype>
#include <cmath>
#include <map>
#include <stdexcept>

#include "common/episode_files.h"
#include "common/fs.h"
#include "common/wav.h"
#include "factory/files.h"

namespace factory::visual_map {
namespace stdfs = std::filesystem;

namespace {
constexpr std::size_t MAX_DIR_WORDS = 6;

// Any byte that is not an ASCII letter or digit ends a word, so "Harbour seals, 2 pups" gives
// harbour, seals, 2, pups. Path separators and dots thus cannot reach a folder name.
std::vector<std::string> folder_words(const std::string& text) {
    std::vector<std::string> words;
    std::string w;
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x80 && std::isalnum(u)) {
            w.push_back(static_cast<char>(std::tolower(u)));
        } else if (!w.empty()) {
            words.push_back(w);
            w.clear();
        }
    }
    if (!w.empty()) words.push_back(w);
    if (words.size() > MAX_DIR_WORDS) words.resize(MAX_DIR_WORDS);
    return words;
}

std::string clock_text(double seconds) {
    // Rounding to tenths comes before the split into fields, so 59.96 seconds become 600 tenths
    // and read 0:01:00.0, not 0:00:60.0.
    long tenths = std::lround(seconds * 10.0);
    long s = tenths / 10;
    return fmt::format("{}:{:02}:{:02}.{}", s / 3600, (s / 60) % 60, s % 60, tenths % 10);
}
}  // namespace

std::string card_dir(int idx, const std::string& footage, const std::string& name) {
    std::vector<std::string> words = folder_words(footage);
    // Footage text without a single ASCII letter or digit counts as none, and the name steps in.
    // When both give nothing, the folder is just the number, such as c07.
    if (words.empty()) words = folder_words(name);
    std::string dir = fmt::format("c{:02}", idx);
    for (const auto& w : words) dir += "_" + w;
    return dir;
}

std::string creature_dir(const Json& row) {
    return row.is_object() && row.contains("dir") && row["dir"].is_string() ? row["dir"].get<std::string>()
                                                                            : "";
}

Json map_document(int number, int chunk_count, const Json& rows, const Json& figurative) {
    Json doc = Json::object();
    doc["version"] = MAP_VERSION;
    doc["episode"] = number;
    doc["N_CHUNKS"] = chunk_count;
    doc["CREATURES"] = rows;
    doc["FIGURATIVE"] = figurative;
    return doc;
}

bool write_map(const stdfs::path& ep_dir, const Json& document) {
    kv::json::DumpOptions opts;
    opts.indent = 1;
    opts.ensure_ascii = true;
    return files::write_if_changed(ep_dir / MAP_FILE, kv::json::dumps(document, opts) + "\n");
}

std::optional<Json> load_map(const stdfs::path& ep_dir, std::string* why) {
    auto r = kv::json::try_load(ep_dir / MAP_FILE, {kv::json::Bom::allow});
    if (!r) {
        if (why) *why = r.error;
        return std::nullopt;
    }
    // The card list is checked here so that callers can walk "CREATURES" without testing it again.
    if (!r.value.is_object() || !r.value.contains("CREATURES") || !r.value["CREATURES"].is_array()) {
        if (why) *why = std::string(MAP_FILE) + " holds no card list";
        return std::nullopt;
    }
    return r.value;
}

std::string synced_map_name(int number) {
    return fmt::format("Episode{}_VISUAL_SOURCE_MAP_SYNCED.txt", number);
}

stdfs::path write_synced_map(const stdfs::path& ep_dir) {
    std::string why;
    auto doc = load_map(ep_dir, &why);
    if (!doc) throw std::runtime_error("the episode's map cannot be read: " + why);
    int number = doc->value("episode", 0);
    stdfs::path out = ep_dir / "output";
    std::map<long, double> starts;
    double t = 0.0;
    // Recordings are counted from 01 up to the first gap: with 01, 02 and 04 there, 04 is not read
    // and the timeline ends after 02.
    for (long n = 1;; ++n) {
        stdfs::path wav = out / fmt::format("{:02}.wav", n);
        if (!kv::fs::exists(wav)) break;
        starts[n] = t;
        t += kv::wav::duration_seconds(wav);
    }
    if (starts.empty()) throw std::runtime_error("no output/01.wav yet - the narration is recorded first");
    double scale = 1.0;
    stdfs::path raw = out / kv::episode_files::FINAL_WAV;
    // The finished narration may be longer or shorter than its chunks laid end to end, and the
    // starts are stretched to fit. Chunks of 100 seconds in all and a final file of 110 give 1.1,
    // so a chunk starting at 50 is shown at 55.
    if (kv::fs::exists(raw) && t > 0.0) scale = kv::wav::duration_seconds(raw) / t;
    auto at = [&](long chunk) {
        auto it = starts.find(chunk);
        // A chunk with no recording is placed at the end of the narration.
        return (it != starts.end() ? it->second : t) * scale;
    };

    std::string text = fmt::format("VISUAL SOURCE MAP (synced to the narration) - Episode {}\n", number);
    text += fmt::format("{} chunks recorded, narration {}\n\n", starts.size(), clock_text(t * scale));
    text += "CARDS\n";
    int last_idx = -1;
    for (const auto& row : (*doc)["CREATURES"]) {
        if (!row.is_object()) continue;
        int idx = row.value("idx", 0);
        // Rows of one card that follow each other give one line, at the first row's chunk. A card
        // that comes back after another one is listed again.
        if (idx == last_idx) continue;
        last_idx = idx;
        std::string queries;
        if (row.contains("queries") && row["queries"].is_array())
            for (const auto& q : row["queries"])
                queries += (queries.empty() ? "" : " | ") + q.get<std::string>();
        long chunk = row.value("chunk", 1L);
        text += fmt::format("{:>11}  c{:02}  chunk {:>3}  {:<32}  clips/{}  [{}]\n", clock_text(at(chunk)),
                            idx, chunk, row.value("name", std::string()), creature_dir(row), queries);
    }
    // The zones are optional: without a readable, non-empty list the section is left out.
    auto zones = kv::json::try_load(ep_dir / "zones.json");
    if (zones && zones.value.is_array() && !zones.value.empty()) {
        text += "\nZONES\n";
        for (const auto& z : zones.value) {
            if (!z.is_object()) continue;
            long start = z.contains("start") && z["start"].is_number() ? z["start"].get<long>() : 1;
            text += fmt::format("{:>11}  chunk {:>3}  clips/{}\n", clock_text(at(start)), start,
                                z.value("name", std::string()));
        }
    }
    stdfs::path target = ep_dir / synced_map_name(number);
    kv::fs::AtomicWriteOptions opts;
    kv::fs::atomic_write(target, text, opts);  // always rewritten: its date says the map is current
    return target;
}

}  // namespace factory::visual_map
