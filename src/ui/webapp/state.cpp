// The state answer: the whole program as the page paints it, from the held board and inspection and one
// listing of the workspace.
#include <algorithm>
#include <set>

#include "common/fs.h"
#include "common/text.h"
#include "ui/webapp.h"

namespace ui::webapp {

Json App::shape_summary(const ui::core::World& world) {
    Json out = Json::object();
    if (!world.shape) return out;
    const auto& s = *world.shape;
    out["chunks"] = s.chunk_count;
    out["words_min"] = s.word_min;
    out["words_max"] = s.word_max;
    out["chapters"] = s.chapters_count;
    out["spans_min"] = s.spans_min;
    out["spans_max"] = s.spans_max;
    out["zones_min"] = s.zones_min;
    out["zones_max"] = s.zones_max;
    return out;
}

std::string App::_topic(const ui::core::World& world, int number) {
    try {
        const auto loaded = kv::json::try_load(kv::fs::join(world.episode_dir(number), "brief.json"));
        if (!loaded || !loaded.value.is_object()) return "";
        const auto it = loaded.value.find("topic");
        if (it == loaded.value.end() || !it->is_string()) return "";
        return it->get<std::string>();
    } catch (...) {
        return "";
    }
}

namespace {

long long row_number(const Json& row) {
    const auto it = row.find("number");
    return it != row.end() && it->is_number() ? it->get<long long>() : 0;
}

// The value under `key` is JSON true (anything else, or no such key, is false).
bool is_true(const Json& obj, const char* key) {
    if (!obj.is_object()) return false;
    const auto it = obj.find(key);
    return it != obj.end() && *it == true;
}

}  // namespace

Json App::state() {
    const ui::core::World w = world();
    runner->retarget(w.ui_dir());
    const auto job = runner->active();

    auto [held, loading] = board->read();
    Json episodes = Json::array();
    std::set<long long> seen;
    for (const auto& row : held) {
        episodes.push_back(*row);
        seen.insert(row_number(*row));
    }
    std::vector<int> missing;
    for (int n : w.episode_numbers())
        if (!seen.count(n)) missing.push_back(n);
    if (!missing.empty()) {
        for (int n : missing) {
            Json row = Json::object();
            row["number"] = n;
            row["topic"] = _topic(w, n);
            row["stages"] = Json::array();
            row["done"] = 0;
            row["total"] = static_cast<long long>(ui::core::STAGE_TITLES.size());
            row["next"] = "";
            row["reading"] = true;
            episodes.push_back(std::move(row));
        }
        std::stable_sort(episodes.begin(), episodes.end(),
                         [](const Json& a, const Json& b) { return row_number(a) < row_number(b); });
        board->invalidate();
    }

    const Json inspection = inspector->read(120);
    const Json* setup = inspection.contains("setup") ? &inspection["setup"] : nullptr;
    const bool has_setup = setup && setup->is_object();

    const Json voice = w.cfg.get("voice.reference", "");
    const std::string voice_raw = voice.is_string() ? voice.get<std::string>() : "";
    const std::string voice_path = kv::text::strip(voice_raw);

    Json out = Json::object();
    out["workspace"] = w.workspace();
    out["workspace_ok"] = w.has_workspace();
    out["voice_ok"] = !voice_path.empty() && kv::fs::is_file(voice_raw);
    out["voice_path"] = voice_path;
    out["config_path"] = w.config_path;
    out["config_exists"] = w.config_exists;
    out["version"] = CODE_VERSION();
    out["disk_version"] = product_version();
    out["can_restart"] = true;
    out["genre"] = w.genre_name;
    out["genre_title"] = w.profile ? w.profile->display_name : std::string();
    out["shape"] = shape_summary(w);
    out["episodes"] = std::move(episodes);
    out["episodes_loading"] = loading;
    out["next_number"] = w.next_free_number();
    out["problems"] = w.problems;
    out["active_job"] = job ? job->id : std::string();
    out["active_episode"] = job ? job->episode : 0;
    out["planning_episode"] = paste.planning_lowest ? paste.planning_lowest() : 0;
    out["setup_ready"] = has_setup && is_true(*setup, "ready");
    out["setup_checking"] = is_true(inspection, "checking");
    Json stages = Json::array();
    for (const auto& st : ui::core::STAGE_TITLES)
        stages.push_back(Json{{"name", st.name}, {"title", st.title}, {"blurb", st.blurb}});
    out["stages"] = std::move(stages);
    out["update"] = has_setup && setup->contains("update") ? (*setup)["update"] : Json::object();
    return out;
}

}  // namespace ui::webapp
