#pragma once
// A footage pool in a temporary episode folder, the run state pointed at it, and small helpers for its clips,
// their times and what the code prints.
#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>
#include <functional>
#include <thread>
#include <string>

#include <gtest/gtest.h>

#include "common/fs.h"
#include "support/capture.h"
#include "support/temp_dir.h"
#include "toolkit/stockreel/core/state.h"

namespace pool_test {

namespace fs = std::filesystem;

// Sets a file's modification time to exactly `seconds` since the epoch (a binary fraction survives as is).
inline void set_time(const fs::path& path, double seconds) {
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(std::floor(seconds));
    times[0].tv_nsec = times[1].tv_nsec = static_cast<long>(std::llround((seconds - std::floor(seconds)) * 1e9));
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// What `f` prints on standard output.
inline std::string said(const std::function<void()>& f) {
    kv_test::CapturedStdout captured;
    f();
    return captured.take();
}

struct Pool {
    kv_test::TempDir tmp{"stockreel-pool"};
    fs::path ep = tmp.path / "Episode7";
    fs::path clips = ep / "clips";

    Pool() {
        stockreel::reset_state();
        auto& s = stockreel::state();
        s.EP_DIR = ep;
        s.CLIPS_DIR = clips;
        s.REGISTRY = clips / "_used_sources.json";
        s.RULES_APPLIED = clips / "_rules_applied.json";
        s.RULES_FILE = ep / "plan" / "footage_rules.json";
        s.CAPTIONS_FILE = clips / "_captions.json";
        s.MAIN_THREAD = std::this_thread::get_id();
    }
    ~Pool() { stockreel::reset_state(); }

    // A clip of `bytes` bytes of `fill`, with its time set when `when` is given.
    fs::path clip(const std::string& rel, std::size_t bytes = 20000, char fill = 'v', double when = 0) const {
        const fs::path p = clips / rel;
        kv_test::spit(p, std::string(bytes, fill));
        if (when > 0) set_time(p, when);
        return p;
    }
    void registry(const std::string& text) const { kv_test::spit(clips / "_used_sources.json", text); }
    std::string text() const { return kv_test::slurp(clips / "_used_sources.json"); }
    double registry_time() const { return kv::fs::mtime(clips / "_used_sources.json"); }
};

}  // namespace pool_test
