#pragma once
// A downloader run for the keys, pacing, month and API tests: a fresh run state in a home folder of its own
// (the per-user files land there), the variables the lookups read set per test and put back after, a fixed
// clock that every network sleep moves on instead of sleeping, and the console captured.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/clock.h"
#include "standins/standin_helpers.h"
#include "support/capture.h"
#include "toolkit/stockreel/core/state.h"
#include "toolkit/stockreel/transport/transport.h"

namespace run_test {

namespace fs = std::filesystem;

// A moment far from midnight and from any change of the clocks, so local times read plainly.
inline constexpr double T0 = 1800000000.0;

class Run : public ::testing::Test {
  public:
    void SetUp() override {
        for (const char* name : {"HOME", "EPISODE_CONFIG", "EPISODE_CREDENTIALS", "LOCALAPPDATA", "APPDATA",
                                 "PEXELS_API_KEY", "PIXABAY_API_KEY", "TZ"}) {
            const char* v = std::getenv(name);
            saved_[name] = v ? std::optional<std::string>(v) : std::nullopt;
            ::unsetenv(name);
        }
        home = dir_.path / ("home" + std::to_string(++runs_));  // a case of a table starts afresh
        episode = home / "work" / "Episode1";
        fs::create_directories(episode);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("TZ", "UTC", 1);  // local clock times read the same on every machine
        ::tzset();
        stockreel::reset_state();
        sleeps.clear();
        stockreel::state().EP_DIR = episode;
        stockreel::state().CLIPS_DIR = episode / "clips";
        stockreel::state().REGISTRY = episode / "clips" / "_used_sources.json";
        at(T0);
        stockreel::set_sleep_hook([this](double s) {
            std::lock_guard hold(sleep_lock_);
            sleeps.push_back(s);
            now_ += s;
            kv::clock::set_fixed(kv::clock::from_seconds(now_));
        });
    }
    void TearDown() override {
        stockreel::set_sleep_hook({});
        kv::clock::restore();
        for (const auto& [name, v] : saved_)
            if (v)
                ::setenv(name.c_str(), v->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        ::tzset();
        stockreel::reset_state();
    }
    void at(double t) {
        std::lock_guard hold(sleep_lock_);
        now_ = t;
        kv::clock::set_fixed(kv::clock::from_seconds(t));
    }
    void advance(double s) { at(now() + s); }
    double now() {
        std::lock_guard hold(sleep_lock_);
        return now_;
    }
    static void env(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }
    // The episode folder of the run, made.
    static void state_dir(const fs::path& path) {
        fs::create_directories(path);
        stockreel::state().EP_DIR = path;
    }
    // Writes a file, its folders made first.
    static void put(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        standin_test::write_file(path, text);
    }
    // What `f` printed.
    template <class F>
    static std::string printed(F&& f) {
        kv_test::CapturedStdout captured;
        f();
        return captured.take();
    }

    standin_test::TempDir dir_{"stockreel_run"};
    fs::path home, episode;
    std::vector<double> sleeps;

  private:
    std::map<std::string, std::optional<std::string>> saved_;
    std::mutex sleep_lock_;
    double now_ = T0;
    int runs_ = 0;
};

}  // namespace run_test
