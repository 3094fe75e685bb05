#pragma once
// The script panel tests' shared pieces: file times set exactly, and an episode of demo_short with the demo's
// script attached and its plan verdict at hand.
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core_fixture.h"
#include "kvbase/steps_servers.h"
#include "support/ports.h"
#include "ui/paste/attach.h"
#include "ui/paste/plan_summary.h"

namespace ui_test {

inline void set_mtime(const std::filesystem::path& path, double seconds) {
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(seconds);
    times[0].tv_nsec = times[1].tv_nsec = static_cast<long>((seconds - static_cast<double>(times[0].tv_sec)) * 1e9);
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

struct DemoPlanning : ::testing::Test {
    Machine m;
    // No judge answers the plan's reading: its address is a port claimed here that nothing listens on (the
    // default one may be another program's on a shared machine).
    void SetUp() override {
        m.write_settings(Json{{"format", {{"genre", "demo_short"}}},
                              {"vision", {{"server_url", "http://127.0.0.1:" +
                                                             std::to_string(kv_test::claim_ports(1))}}}});
    }
    fs::path verdict_file(int n) { return m.ep(n) / "plan" / ui::paste::ATTACH_REPORT; }
    Json verdict(int n) { return Json::parse(kv_test::slurp(verdict_file(n))); }
    void attach_demo(int n) {
        ui::paste::attach_narration(m.world(), n, "The Salt Marsh",
                                    kv_test::slurp(fs::path(KV_SOURCE_DIR) / "samples/demo/script.txt"));
    }
};

#ifdef KV_JUDGE_LAUNCHER
// The stand-in picture judge for plans made with a reading: the settings name its launcher and a free port,
// and its fault plan (read again at every request) is a file of the test's. The judge a reading starts is
// closed by that reading; one left listening is closed with the test.
struct Judge {
    fs::path faults;
    int port = kv_test::claim_ports(1);
    EnvVar faults_var;
    explicit Judge(const fs::path& dir)
        : faults(dir / "judge-faults.json"), faults_var("KV_JUDGE_FAULTS", faults.string()) {
        plan(Json::object());
    }
    ~Judge() {
        if (kvbase::steps::listening("127.0.0.1", port, 0.2)) kvbase::steps::shutdown_engine("127.0.0.1", port);
    }
    void plan(const Json& faults_plan) { spit(faults, faults_plan.dump()); }
    Json settings(const std::string& genre = "demo_short") const {
        return Json{{"format", {{"genre", genre}}},
                    {"vision", {{"server_url", "http://127.0.0.1:" + std::to_string(port)},
                                {"launcher", std::string(KV_JUDGE_LAUNCHER)}}}};
    }
    bool closed() const {
        return kvtest::eventually([&] { return !kvbase::steps::listening("127.0.0.1", port, 0.2); });
    }
};
#endif

}  // namespace ui_test
