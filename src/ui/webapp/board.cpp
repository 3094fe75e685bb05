// The status board: every episode's summary built on its own thread, served stale-while-rebuilding.
#include <map>
#include <thread>

#include <fmt/format.h>

#include "common/clock.h"
#include "ui/paste/plan_summary.h"
#include "ui/webapp.h"

namespace ui::webapp {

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
      clock_(std::move(clock)) {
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
        for (int n : world.episode_numbers()) {
            try {
                const std::string step = running_ ? running_(n) : std::string();
                rows.push_back(std::make_shared<const Json>(summary_(world, n, step)));
            } catch (const std::exception& e) {
                rows.push_back(std::make_shared<const Json>(unreadable_row(n, e.what())));
            } catch (...) {
                rows.push_back(std::make_shared<const Json>(unreadable_row(n, "an unknown failure")));
            }
        }
        listed = true;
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
