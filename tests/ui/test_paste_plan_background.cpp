// The plan an episode's view starts on a thread of its own.
#include "ui/paste_plan_background.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "paste_fixture.h"
#include "ui/paste_attach.h"
#include "ui/paste_plan_make.h"
#include "ui/paste_plan_summary.h"

namespace {

using namespace ui::paste;
using kv::json::Json;
namespace fs = std::filesystem;
using ui_test::set_mtime;

// stamp_verdict edits a saved verdict in place: the given top-level keys are replaced or added and
// the rest stay. A test can thus pretend that another version, or a refusal, left the file.
struct Background : ui_test::DemoPlanning {
    void stamp_verdict(int n, const Json& changes) {
        Json v = verdict(n);
        for (auto it = changes.begin(); it != changes.end(); ++it) v[it.key()] = it.value();
        kv_test::spit(verdict_file(n), v.dump(1));
    }
};

TEST_F(Background, Decisions) {
    // A folder without a script gives no summary at all, which differs from a summary that says
    // "saved" is false.
    fs::create_directories(m.ep(1));
    EXPECT_FALSE(ensure_plan(m.world(), 1, "x"));

    attach_demo(1);
    // Another plan holds the lock: the summary at once, nothing made.
    {
        std::thread holder;
        std::mutex ready_m;
        std::condition_variable ready_cv, release_cv;
        bool ready = false, release = false;
        holder = std::thread([&] {
            // Taken before ready is set, so once the test sees ready, the lock is certainly held.
            std::lock_guard plan(_PLAN_LOCK());
            std::unique_lock l(ready_m);
            ready = true;
            ready_cv.notify_all();
            release_cv.wait(l, [&] { return release; });
        });
        {
            std::unique_lock l(ready_m);
            ready_cv.wait(l, [&] { return ready; });
        }
        // The holder lets go only after this call has returned. A call that waited for the lock
        // would therefore hang the test.
        const std::optional<Json> s = ensure_plan(m.world(), 1, "x");
        ASSERT_TRUE(s);
        EXPECT_EQ((*s)["saved"], false);
        EXPECT_FALSE(fs::exists(verdict_file(1)));
        {
            // Changed under the mutex so that the holder cannot miss the wake-up between testing
            // the flag and going to sleep.
            std::lock_guard l(ready_m);
            release = true;
        }
        release_cv.notify_all();
        holder.join();
    }

    // The view makes the missing plan.
    std::optional<Json> s = ensure_plan(m.world(), 1, "The Salt Marsh");
    ASSERT_TRUE(s);
    EXPECT_EQ((*s)["made_here"], true);
    ASSERT_TRUE(fs::exists(verdict_file(1)));
    // Asked again once for the missing reading; then this version's verdict stands.
    ensure_plan(m.world(), 1, "The Salt Marsh");
    // Read only after the second call, since that one may still rewrite the verdict; from here on
    // the bytes must not change.
    const std::string settled = kv_test::slurp(verdict_file(1));
    s = ensure_plan(m.world(), 1, "The Salt Marsh");
    EXPECT_FALSE(s->contains("made_here"));
    EXPECT_EQ(kv_test::slurp(verdict_file(1)), settled);

    // An earlier version's plan is made again, unless the film is newer than the narration.
    stamp_verdict(1, {{"version", "0.0.1-earlier"}});
    // Narration and verdict get the time 1000 and the film 1001, so the film is the newer one and
    // the old plan stays. Once the film is removed, the same verdict is made again.
    set_mtime(m.ep(1) / "NARRATION SCRIPT.txt", 1000.0);
    set_mtime(verdict_file(1), 1000.0);
    fs::create_directories(m.ep(1) / "output");
    kv_test::spit(m.ep(1) / "output" / "episode_video.mkv", "film");
    set_mtime(m.ep(1) / "output" / "episode_video.mkv", 1001.0);
    s = ensure_plan(m.world(), 1, "The Salt Marsh");
    EXPECT_FALSE(s->contains("made_here"));
    EXPECT_EQ(verdict(1)["version"], "0.0.1-earlier");
    fs::remove(m.ep(1) / "output" / "episode_video.mkv");
    s = ensure_plan(m.world(), 1, "The Salt Marsh");
    EXPECT_EQ((*s)["made_here"], true);
    EXPECT_EQ(verdict(1)["version"], program_version());
}

TEST_F(Background, ARefusalOfThisVersionIsNotRetried) {
    attach_demo(2);
    ensure_plan(m.world(), 2, "The Salt Marsh");
    ensure_plan(m.world(), 2, "The Salt Marsh");
    // The plan now lacks a file and the verdict says it was not saved. Only the verdict's current
    // version keeps the plan from being made again, which would rewrite the file compared below.
    fs::remove_all(m.ep(2) / "plan" / "script.txt");
    stamp_verdict(2, {{"saved", false}, {"failing", Json::array({{{"name", "kit"}, {"title", "Kit"}, {"message", "no"}}})}});
    const std::string refused = kv_test::slurp(verdict_file(2));
    const std::optional<Json> s = ensure_plan(m.world(), 2, "The Salt Marsh");
    EXPECT_EQ((*s)["saved"], false);
    EXPECT_EQ(kv_test::slurp(verdict_file(2)), refused);
}

TEST_F(Background, TheViewWaitsAtMostForItsPlan) {
    attach_demo(3);
    EXPECT_TRUE(ensure_plan_soon(m.world(), 3, "The Salt Marsh"));
    EXPECT_TRUE(fs::exists(verdict_file(3)));  // a short plan is done within the wait
    // The entry for the running plan must be gone once the plan is done, or the view would go on
    // showing it as being made.
    EXPECT_TRUE(planning_view(3).is_null());
}

}  // namespace
