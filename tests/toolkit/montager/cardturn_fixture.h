#pragma once
// The montage's pause points against the test card scheduler and the stand-in picture judge: an episode
// started, the gate's plan and call log, a judge on a free port with its request log, the waits lowered.

#include <sstream>
#include <string>
#include <vector>

#include "common/fs.h"
#include "standins/standin_helpers.h"
#include "toolkit/common/card.h"
#include "toolkit/common/cleanup.h"
#include "toolkit/montager/episode.h"

namespace montager_test {

class CardTurn : public Episode {
  protected:
    CardTurn() {
        toolkit::card::_reset();
        toolkit::cleanup::_reset();
        plan_gate(R"({"config": {"look_s": 0, "poll_s": 0.05}})");
        start();
        montager::judge_close_times() = {0.5, 0.5, 0.6, 0.05, 0.05, 0.02};
    }
    ~CardTurn() override {
        if (auto g = toolkit::card::gpu_gate()) g->release("korvane", std::nullopt);
        toolkit::card::_reset();
        toolkit::cleanup::_reset();
        montager::judge_close_times() = {};
    }
    void plan_gate(const std::string& plan) const { kv_test::spit(gate_plan, plan); }
    // The judge, started with a fault plan that also logs its requests.
    void start_judge(Json faults = Json::object()) {
        faults["request_log"] = (dir.path / "judge.jsonl").string();
        kv_test::spit(dir.path / "faults.json", faults.dump());
        judge = standin_test::Server::on_free_port("picture-judge/picture-judge",
                                                   {"--faults", (dir.path / "faults.json").string()});
        ASSERT_TRUE(judge->wait_up());
    }
    std::vector<std::string> lines_of(const fs::path& p, const char* key) const {
        std::vector<std::string> out;
        std::istringstream in(kv::fs::read_text(p).value_or(""));
        for (std::string line; std::getline(in, line);)
            if (auto j = kv::json::try_parse(line); j.ok() && j.value.contains(key)) out.push_back(j.value[key]);
        return out;
    }
    std::vector<std::string> gate_calls() const { return lines_of(gate_log, "call"); }
    std::vector<std::string> judge_routes() const { return lines_of(dir.path / "judge.jsonl", "route"); }
    long count(const std::vector<std::string>& v, const std::string& what) const {
        return std::count(v.begin(), v.end(), what);
    }

    const fs::path gate_plan = dir.path / "gate.json", gate_log = dir.path / "gate.jsonl";
    Env gate{"EPISODE_GPU_GATE", KV_TEST_GATE_SO};
    Env plan_env{"KV_TEST_GATE_PLAN", gate_plan.string()};
    Env log_env{"KV_TEST_GATE_LOG", gate_log.string()};
    Env name_env{"EPISODE_GPU_NAME", std::nullopt};
    std::unique_ptr<standin_test::Server> judge;
};

}  // namespace montager_test
