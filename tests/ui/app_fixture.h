#pragma once
// An App on a fixture machine whose product folder holds the stand-in front end, with the inspection held
// until the test lets it go.
#include <fstream>

#include "ui/core_fixture.h"
#include "ui/webapp_fixture.h"

namespace ui_test {

struct AppPlace : Machine {
    Gate inspect_gate;
    std::shared_ptr<ui::webapp::App> app;
    fs::path plan_file = root.path / "fake-plan.json";
    EnvVar plan_var{"KV_FAKE_EPISODE_PLAN", plan_file.string()};

    explicit AppPlace(const Json& settings = Json::object(), bool no_workspace = false,
                      const char* program = KV_FAKE_EPISODE) {
        write_settings(settings, no_workspace);
        fs::copy_file(program, product / "episode");
        inspect_gate.open = true;
        make_app();
    }
    ~AppPlace() {
        inspect_gate.release();
        if (app)
            if (auto job = app->runner->active()) job->stop();
    }
    void make_app() {
        app = std::make_shared<ui::webapp::App>(settings.string(), [this](const ui::core::World&) {
            inspect_gate.pass();
            return Json{{"ready", true}, {"update", {{"available", false}}}};
        });
    }
    void plan(const Json& p) const { std::ofstream(plan_file) << p.dump(); }
    // A job of the stand-in that keeps running for episode n.
    std::shared_ptr<ui::jobs::Job> running_job(int n, const std::string& step = "voice") {
        plan({{"steps", {{{"sleep", 30}}}}});
        auto [job, why] = app->runner->start("pipeline", ui::jobs::episode_command(step, n, {}, settings.string()),
                                             root.path.string(), n, step, step);
        EXPECT_TRUE(job) << why;
        return job;
    }
};

inline std::vector<std::string> keys_of(const Json& obj) {
    std::vector<std::string> out;
    for (auto it = obj.begin(); it != obj.end(); ++it) out.push_back(it.key());
    return out;
}

}  // namespace ui_test
