#pragma once
// A product folder whose `episode` is the stand-in front end (or the real one), an interface folder for the
// runner, and a plan for the stand-in.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "common/json.h"
#include "kvbase/config.h"
#include "support/env_var.h"
#include "support/temp_dir.h"
#include "ui/jobs.h"
#include "ui/wait_util.h"

namespace ui_test {

namespace fs = std::filesystem;
using Json = kv::json::Json;
using kv_test::EnvVar;


struct JobsPlace {
    kv_test::TempDir root{"kv-jobs"};
    fs::path product = root.path / "product";
    fs::path ui = root.path / "ui";
    fs::path plan_file = root.path / "plan.json";
    EnvVar plan_var{"KV_FAKE_EPISODE_PLAN", plan_file.string()};
    std::shared_ptr<ui::jobs::Runner> runner;

    explicit JobsPlace(const char* program = KV_FAKE_EPISODE) {
        fs::create_directories(product);
        fs::copy_file(program, product / "episode");
        kvbase::config::set_program_dir_for_tests(product.string());
        runner = std::make_shared<ui::jobs::Runner>(ui.string());
    }
    ~JobsPlace() {
        // Every job of the test ends before its folder goes.
        if (runner) {
            if (auto job = runner->active()) job->stop();
        }
        kvbase::config::set_program_dir_for_tests("");
    }
    void plan(const Json& p) const { std::ofstream(plan_file) << p.dump(); }
    std::vector<std::string> command(const std::string& step = "clips", int n = 3) const {
        return ui::jobs::episode_command(step, n, {}, (root.path / "settings.json").string());
    }
    // Waits for the job's outcome and answers its record.
    static Json ended(const std::shared_ptr<ui::jobs::Job>& job, double seconds = kv_test::WAIT_CEILING) {
        EXPECT_TRUE(eventually([&] { return !job->running(); }, seconds)) << "waited for the job to end";
        return job->record_copy();
    }
};

}  // namespace ui_test
