#pragma once
// The stand-in picture judge for the downloader's tests: started on a free port with a fault plan of the
// test's own, and the environment that names it (EPISODE_VISION_SERVER) set for one scope.
#include <memory>
#include <optional>
#include <sstream>
#include <vector>
#include <string>

#include "common/fs.h"
#include "common/json.h"
#include "standins/standin_helpers.h"
#include "support/env_var.h"
#include "toolkit/stockreel/judging/judge.h"
#include "toolkit/stockreel/core/state.h"

namespace judge_test {

using namespace standin_test;

using Env = kv_test::EnvVar;

class StandinJudge {
  public:
    explicit StandinJudge(const kv::json::Json& faults = kv::json::Json::object()) : dir_("stockreel_judge") {
        plan(faults);
        server_ = Server::on_free_port("picture-judge/picture-judge", {"--faults", (dir_.path / "faults.json").string()});
        server_->wait_up();
    }
    // A new fault plan, the request log kept.
    void plan(kv::json::Json faults) const {
        faults["request_log"] = (dir_.path / "requests.jsonl").string();
        write_file(dir_.path / "faults.json", faults.dump());
    }
    // The requests logged on `route`. The judge logs a request once its answer went out, so this waits (a few
    // seconds at most) until `expected` are there, then a moment for any further one.
    std::vector<kv::json::Json> requests(const std::string& route, std::size_t expected) const {
        std::vector<kv::json::Json> out;
        const auto read = [&] {
            out.clear();
            std::istringstream lines(kv::fs::read_text(dir_.path / "requests.jsonl").value_or(""));
            for (std::string line; std::getline(lines, line);)
                if (auto j = kv::json::try_parse(line); j.ok() && j.value["route"] == route) out.push_back(j.value);
            return out.size() >= expected;
        };
        eventually(read);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        read();
        return out;
    }
    std::string url() const { return server_->url(); }
    int port() const { return server_->port(); }
    Server& server() { return *server_; }

  private:
    TempDir dir_;
    std::unique_ptr<Server> server_;
};

// Waits of the judge's control shortened for a test, and back after it.
struct QuickWaits {
    stockreel::JudgeWaits saved = stockreel::judge_waits();
    QuickWaits() {
        auto& w = stockreel::judge_waits();
        w.port_wait = 3.0;
        w.port_step = 0.05;
        w.settle = 0.0;
        w.health_step = 0.05;
    }
    ~QuickWaits() { stockreel::judge_waits() = saved; }
};

}  // namespace judge_test
