#pragma once
// The script panel tests' shared pieces: file times set exactly, and an episode of demo_short with the demo's
// script attached and its plan verdict at hand.
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core_fixture.h"
#include "ui/paste_attach.h"
#include "ui/paste_plan_summary.h"

namespace ui_test {

inline void set_mtime(const std::filesystem::path& path, double seconds) {
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(seconds);
    times[0].tv_nsec = times[1].tv_nsec = static_cast<long>((seconds - static_cast<double>(times[0].tv_sec)) * 1e9);
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

struct DemoPlanning : ::testing::Test {
    Machine m;
    void SetUp() override { m.write_settings(Json{{"format", {{"genre", "demo_short"}}}}); }
    fs::path verdict_file(int n) { return m.ep(n) / "plan" / ui::paste::ATTACH_REPORT; }
    Json verdict(int n) { return Json::parse(kv_test::slurp(verdict_file(n))); }
    void attach_demo(int n) {
        ui::paste::attach_narration(m.world(), n, "The Salt Marsh",
                                    kv_test::slurp(fs::path(KV_SOURCE_DIR) / "samples/demo/script.txt"));
    }
};

}  // namespace ui_test
