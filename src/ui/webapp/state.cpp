// The state answer: the whole program as the page paints it, from the held board and inspection and one
// listing of the workspace. The page's poll gets it as text made again only when something in it changed.
#include <algorithm>
#include <set>
#include <tuple>
#include <unordered_map>

#include "common/fs.h"
#include "common/hash.h"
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

// What the state answer is made from, each part read cheaply: the kept world (the same pointer while its
// files are unchanged), the stamp of the workspace folder (an episode folder made, removed or renamed changes
// it), the board's rows (the same pointers while they read the same), the running job, the plan being made,
// the inspection's part of the answer, the voice clip and the program's version on disk. While all of it is
// as it was for the last answer, that answer stands and nothing is made.
struct App::StateKey {
    std::shared_ptr<const ui::core::World> world;
    std::optional<kv::fs::FileStamp> workspace;
    Board::Rows rows;
    bool loading = false;
    std::string job;
    int job_episode = 0;
    int planning = 0;
    bool voice_ok = false;
    bool setup_ready = false;
    bool setup_checking = false;
    Json update;
    std::string disk_version;
    bool operator==(const StateKey&) const = default;
};

App::StateKey App::_state_key() {
    StateKey key;
    key.world = kept_world_->get();
    const ui::core::World& w = *key.world;
    const std::string ws = w.workspace();
    if (!ws.empty()) key.workspace = kv::fs::stamp(ws);
    std::tie(key.rows, key.loading) = board->read();
    if (const auto job = runner->active()) {
        key.job = job->id;
        key.job_episode = job->episode;
    }
    key.planning = paste.planning_lowest ? paste.planning_lowest() : 0;
    const Json voice = w.cfg.get("voice.reference", "");
    const std::string voice_raw = voice.is_string() ? voice.get<std::string>() : "";
    key.voice_ok = !kv::text::strip(voice_raw).empty() && kv::fs::is_file(voice_raw);
    const Json inspection = inspector->read(120);
    const Json* setup = inspection.contains("setup") ? &inspection["setup"] : nullptr;
    const bool has_setup = setup && setup->is_object();
    key.setup_ready = has_setup && is_true(*setup, "ready");
    key.setup_checking = is_true(inspection, "checking");
    key.update = has_setup && setup->contains("update") ? (*setup)["update"] : Json::object();
    key.disk_version = product_version();
    return key;
}

struct App::StateParts {
    Json before = Json::object();  // the keys before "episodes"
    Board::Rows episodes;          // the board's rows and the reading rows, by number
    std::vector<bool> reading;     // which of them are reading rows, made for this answer
    Json after = Json::object();   // the keys after "episodes"
};

App::StateParts App::_state_parts(const StateKey& key) {
    const ui::core::World& w = *key.world;
    runner->retarget(w.ui_dir());

    StateParts parts;
    std::set<long long> seen;
    for (const auto& row : key.rows) seen.insert(row_number(*row));
    parts.episodes = key.rows;
    const std::vector<int> numbers = w.episode_numbers();
    std::vector<int> missing;
    for (int n : numbers)
        if (!seen.count(n)) missing.push_back(n);
    parts.reading.assign(parts.episodes.size(), false);
    if (!missing.empty()) {
        std::vector<std::pair<std::shared_ptr<const Json>, bool>> all;
        for (auto& row : parts.episodes) all.emplace_back(std::move(row), false);
        for (int n : missing) {
            Json row = Json::object();
            row["number"] = n;
            row["topic"] = _topic(w, n);
            row["stages"] = Json::array();
            row["done"] = 0;
            row["total"] = static_cast<long long>(ui::core::STAGE_TITLES.size());
            row["next"] = "";
            row["reading"] = true;
            all.emplace_back(std::make_shared<const Json>(std::move(row)), true);
        }
        std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
            return row_number(*a.first) < row_number(*b.first);
        });
        parts.episodes.clear();
        parts.reading.clear();
        for (auto& [row, reading] : all) {
            parts.episodes.push_back(std::move(row));
            parts.reading.push_back(reading);
        }
        board->invalidate();
    }

    const Json voice = w.cfg.get("voice.reference", "");
    const std::string voice_path = kv::text::strip(voice.is_string() ? voice.get<std::string>() : "");

    Json& out = parts.before;
    out["workspace"] = w.workspace();
    out["workspace_ok"] = w.has_workspace();
    out["voice_ok"] = key.voice_ok;
    out["voice_path"] = voice_path;
    out["config_path"] = w.config_path;
    out["config_exists"] = w.config_exists;
    out["version"] = CODE_VERSION();
    out["disk_version"] = key.disk_version;
    out["can_restart"] = true;
    out["genre"] = w.genre_name;
    out["genre_title"] = w.profile ? w.profile->display_name : std::string();
    out["shape"] = shape_summary(w);
    Json& rest = parts.after;
    rest["episodes_loading"] = key.loading;
    rest["next_number"] = numbers.empty() ? 1 : numbers.back() + 1;
    rest["problems"] = w.problems;
    rest["active_job"] = key.job;
    rest["active_episode"] = key.job_episode;
    rest["planning_episode"] = paste.planning_lowest ? paste.planning_lowest() : 0;
    rest["setup_ready"] = key.setup_ready;
    rest["setup_checking"] = key.setup_checking;
    Json stages = Json::array();
    for (const auto& st : ui::core::STAGE_TITLES)
        stages.push_back(Json{{"name", st.name}, {"title", st.title}, {"blurb", st.blurb}});
    rest["stages"] = std::move(stages);
    rest["update"] = key.update;
    return parts;
}

Json App::state() {
    StateParts parts = _state_parts(_state_key());
    Json out = std::move(parts.before);
    Json episodes = Json::array();
    for (const auto& row : parts.episodes) episodes.push_back(*row);
    out["episodes"] = std::move(episodes);
    for (auto it = parts.after.begin(); it != parts.after.end(); ++it) out[it.key()] = std::move(it.value());
    return out;
}

// What the last state text was made of: the texts of the keys around "episodes", each row (a board row
// by its identity: the board's rows are never changed, only replaced) with its text, and the answer.
struct App::StateMade {
    std::string before, after;
    Board::Rows rows;  // kept alive, so that no new row can take an old one's address
    std::vector<bool> reading;
    std::vector<std::string> texts;
    std::shared_ptr<const std::string> text;
    std::string etag;
};

App::StateText App::state_text() {
    StateKey key = _state_key();
    std::unique_lock<std::mutex> hold(state_lock_);
    // Nothing it is made from has changed: the last answer stands. One with reading rows is made again, as
    // their topics are read for it.
    const auto standing = [&] {
        return state_made_ && state_key_ && *state_key_ == key &&
               std::find(state_made_->reading.begin(), state_made_->reading.end(), true) ==
                   state_made_->reading.end();
    };
    if (standing()) return {state_made_->text, state_made_->etag};
    while (state_building_) {
        const unsigned long long round = state_round_;
        state_built_.wait(hold, [&] { return state_round_ != round; });
        if (state_last_ok_ && state_made_) return {state_made_->text, state_made_->etag};
    }
    state_building_ = true;
    hold.unlock();
    const auto finish = [&](bool ok) {
        hold.lock();
        state_building_ = false;
        state_last_ok_ = ok;
        ++state_round_;
        state_built_.notify_all();
    };
    try {
        StateText made = _make_state_text(std::move(key));
        finish(true);
        return made;
    } catch (...) {
        finish(false);
        throw;
    }
}

App::StateText App::_make_state_text(StateKey key) {
    StateParts parts = _state_parts(key);
    auto made = std::make_shared<StateMade>();
    made->before = answer_text(parts.before);
    made->after = answer_text(parts.after);
    made->rows = std::move(parts.episodes);
    made->reading = std::move(parts.reading);

    made->texts.resize(made->rows.size());
    for (std::size_t i = 0; i < made->rows.size(); ++i)
        if (made->reading[i]) made->texts[i] = answer_text(*made->rows[i]);

    const std::lock_guard<std::mutex> hold(state_lock_);
    state_key_ = std::make_shared<const StateKey>(std::move(key));
    const std::shared_ptr<const StateMade> last = state_made_;
    auto same_as_last = [&] {
        if (!last || last->before != made->before || last->after != made->after ||
            last->reading != made->reading)
            return false;
        for (std::size_t i = 0; i < made->rows.size(); ++i)
            if (made->reading[i] ? made->texts[i] != last->texts[i] : made->rows[i] != last->rows[i])
                return false;
        return true;
    };
    if (same_as_last()) return {last->text, last->etag};

    // The rows' texts: a board row the last answer held keeps its text; the others are written now.
    std::unordered_map<const Json*, const std::string*> known;
    if (last)
        for (std::size_t i = 0; i < last->rows.size(); ++i)
            if (!last->reading[i]) known.emplace(last->rows[i].get(), &last->texts[i]);
    for (std::size_t i = 0; i < made->rows.size(); ++i) {
        if (made->reading[i]) continue;
        const auto it = known.find(made->rows[i].get());
        made->texts[i] = it != known.end() ? *it->second : answer_text(*made->rows[i]);
    }

    // The text of a compact JSON object is its members' texts joined.
    std::size_t size = made->before.size() + made->after.size() + 32;
    for (const auto& t : made->texts) size += t.size() + 2;
    std::string body;
    body.reserve(size);
    body.append(made->before, 0, made->before.size() - 1);
    body += ", \"episodes\": [";
    for (std::size_t i = 0; i < made->texts.size(); ++i) {
        if (i) body += ", ";
        body += made->texts[i];
    }
    body += "], ";
    body.append(made->after, 1, std::string::npos);
    made->etag = "\"" + kv::hash::sha1_hex(body) + "\"";
    made->text = std::make_shared<const std::string>(std::move(body));
    state_made_ = made;
    return {made->text, made->etag};
}

}  // namespace ui::webapp
