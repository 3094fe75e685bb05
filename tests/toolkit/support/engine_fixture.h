#pragma once
// A stand-in speech engine for one toolkit test: its fault plan, its request log and its registry in a
// folder of the test's own, stopped when the test ends.
#include <gtest/gtest.h>

#include "standins/standin_helpers.h"

namespace toolkit_test {

using namespace standin_test;

class EngineTest : public ::testing::Test {
  protected:
    TempDir dir_{"toolkit"};
    fs::path plan_ = dir_.path / "faults.json";
    fs::path requests_ = dir_.path / "requests.jsonl";

    std::unique_ptr<Server> engine(const Json& plan = Json::object(), int port = 0) {
        set_plan(plan);
        if (port == 0) port = free_port();
        auto s = std::make_unique<Server>(
            std::vector<std::string>{program("speech-engine/speech-engine"), "--port", std::to_string(port),
                                     "--faults", plan_.string(), "--registry", (dir_.path / "registry").string()},
            port, std::map<std::string, std::optional<std::string>>{{"KV_SPEECH_REQUESTS", requests_.string()}});
        EXPECT_TRUE(s->wait_up());
        return s;
    }
    void set_plan(const Json& plan) { write_file(plan_, plan.dump()); }
    std::vector<std::string> requests() const {
        std::ifstream in(requests_);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
};

}  // namespace toolkit_test
