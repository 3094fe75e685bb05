// The status board: every episode's summary built on its own thread, served stale-while-rebuilding.
#include <algorithm>
#include <filesystem>
#include <map>
#include <thread>

#include <fmt/format.h>

#include "common/clock.h"
#include "common/episode_files.h"
#include "common/fs.h"
#include "ui/paste/plan_summary.h"
#include "ui/webapp.h"

namespace ui::webapp {

namespace {

namespace fsys = std::filesystem;

// The stamps of what an episode's summary is read from, as one text: the folders it reads (a file made,
// replaced or removed in them changes their own stamp), the subject folders of clips/, and the files in the
// episode, plan and run-record folders and the reports it reads, which an editor may rewrite in place. The
// same text: the same row.
void stamp_into(std::string& look, const fsys::path& path) {
    look += path.filename().string();
    look += '\0';
    if (const auto st = kv::fs::stamp(path))
        look += fmt::format("{}.{}.{}.{}.{}.{}.{}", st->dev, st->ino, st->size, st->mtime_s, st->mtime_ns,
                            st->ctime_s, st->ctime_ns);
    look += '\n';
}

std::string episode_look(const std::string& ep_dir) {
    std::string look;
    const fsys::path ep(ep_dir);
    for (const fsys::path& folder : {ep, ep / "plan", ep / ".korvane"}) {
        stamp_into(look, folder);
        std::vector<std::string> names = kv::fs::list_dir(folder);
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) stamp_into(look, folder / name);
    }
    for (const char* folder : {"output", ".korvane/logs"}) stamp_into(look, ep / folder);
    // A clip added to a subject's folder changes that folder, not clips/ itself.
    stamp_into(look, ep / "clips");
    for (const std::string& name : kv::fs::list_dir(ep / "clips")) stamp_into(look, ep / "clips" / name);
    namespace names = kv::episode_files;
    for (const char* file : {names::VERIFY_REPORT, names::FOOTAGE_REPORT, names::QA_VERDICT, names::FINAL_WAV,
                             names::MASTER_WAV, names::VIDEO, names::FINAL_SRT})
        stamp_into(look, ep / names::OUTPUT_DIR / file);
    for (const char* file : {names::PROGRESS, names::REGISTRY, names::LADDER_REPORT})
        stamp_into(look, ep / names::CLIPS_DIR / file);
    return look;
}

// The stamps of what every summary is read from: what the world is made from.
std::string world_look(const ui::core::World& world) {
    std::string look;
    for (const std::string& path : ui::core::KeptWorld::made_from(world)) {
        look += path;
        stamp_into(look, path);
    }
    return look;
}

// A row that says a stage runs is built again every time: its files change as it works.
bool shows_work(const Json& row) {
    const auto stages = row.find("stages");
    if (stages == row.end() || !stages->is_array()) return true;
    for (const Json& stage : *stages)
        if (stage.is_object() && stage.value("status", "") == ui::core::RUNNING) return true;
    return false;
}

}  // namespace

Json unreadable_row(int number, const std::string& message) {
    Json row = Json::object();
    row["number"] = number;
    row["topic"] = "";
    row["stages"] = Json::array();
    row["done"] = 0;
    row["total"] = static_cast<long long>(ui::core::STAGE_TITLES.size());
    row["next"] = "";
    row["unreadable"] = fmt::format("this episode could not be read: {}", message);
    return row;
}

Board::Board(WorldFn world, RunningFn running, SummaryFn summary, Clock clock)
    : world_(std::move(world)),
      running_(std::move(running)),
      summary_(std::move(summary)),
      clock_(std::move(clock)),
      own_summary_(!summary_) {
    if (!summary_)
        summary_ = [](const ui::core::World& w, int n, const std::string& step) {
            Json row = ui::core::episode_summary(w, n, step);
            if (Json note = ui::paste::plan_judge_note(row.value("folder", std::string())); !note.is_null())
                row["plan_judge"] = std::move(note);
            return row;
        };
    if (!clock_) clock_ = [] { return kv::clock::now_seconds(); };
}

Board::~Board() { stop(); }

void Board::start() {
    const std::lock_guard<std::mutex> threads(thread_lock_);
    {
        const std::lock_guard<std::mutex> hold(lock_);
        if (busy_ || stopped_) return;
        busy_ = true;
    }
    // The last build has said it is done; its thread only has to return.
    if (worker_.joinable()) worker_.join();
    worker_ = std::thread([this] { _run(); });
}

void Board::stop() {
    const std::lock_guard<std::mutex> threads(thread_lock_);
    {
        const std::lock_guard<std::mutex> hold(lock_);
        stopped_ = true;
    }
    if (worker_.joinable()) worker_.join();
}

void Board::_run() {
    Rows rows;
    bool listed = false;
    try {
        const ui::core::World world = world_();
        // The board's own summaries are read from the episode's files alone: an episode whose files are as
        // they were at the last build, with nothing running, keeps its row, so a page left open on many
        // episodes reads each only when it changes.
        const std::string world_now = own_summary_ ? world_look(world) : std::string();
        std::map<std::string, Looked> looked;
        for (int n : world.episode_numbers()) {
            try {
                const std::string step = running_ ? running_(n) : std::string();
                if (!own_summary_) {
                    rows.push_back(std::make_shared<const Json>(summary_(world, n, step)));
                    continue;
                }
                const std::string folder = world.episode_dir(n);
                const std::string look = world_now + step + '\n' + episode_look(folder);
                if (const auto kept = looks_.find(folder); kept != looks_.end() && kept->second.look == look) {
                    rows.push_back(kept->second.row);
                    looked[folder] = kept->second;
                    continue;
                }
                auto row = std::make_shared<const Json>(summary_(world, n, step));
                rows.push_back(row);
                if (!shows_work(*row)) looked[folder] = Looked{look, row};
            } catch (const std::exception& e) {
                rows.push_back(std::make_shared<const Json>(unreadable_row(n, e.what())));
            } catch (...) {
                rows.push_back(std::make_shared<const Json>(unreadable_row(n, "an unknown failure")));
            }
        }
        listed = true;
        looks_ = std::move(looked);
    } catch (...) {
    }
    // A row that reads as the one held keeps the one held: what the rows were made into stays valid.
    Rows before;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        if (rows_) before = *rows_;
    }
    std::map<Json, std::shared_ptr<const Json>> held;
    for (const auto& row : before)
        if (const auto it = row->find("number"); it != row->end()) held.emplace(*it, row);
    for (auto& row : rows)
        if (const auto it = row->find("number"); it != row->end())
            if (const auto old = held.find(*it); old != held.end() && *old->second == *row) row = old->second;
    const std::lock_guard<std::mutex> hold(lock_);
    if (listed)
        rows_ = std::move(rows);
    else if (!rows_)
        rows_ = Rows();
    at_ = clock_();
    busy_ = false;
}

void Board::invalidate() {
    {
        const std::lock_guard<std::mutex> hold(lock_);
        at_ = 0.0;
    }
    start();
}

std::pair<Board::Rows, bool> Board::read() {
    Rows copy;
    bool loading = false;
    bool stale = false;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        loading = !rows_.has_value();
        stale = loading || (clock_() - at_ > MAX_AGE && !busy_);
        if (!loading) copy = *rows_;
    }
    if (stale) start();
    return {std::move(copy), loading};
}

}  // namespace ui::webapp
