// The plan an episode's view starts on a thread of its own.
#include "ui/paste/plan_background.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/fs.h"
#include "kvbase/write_gates.h"
#include "kvbase/write_paste.h"
#include "support/wait.h"
#include "ui/paste_fixture.h"
#include "ui/paste/attach.h"
#include "ui/paste/plan_make.h"
#include "ui/paste/narration.h"
#include "ui/paste/plan_summary.h"
#include "ui/paste/text.h"

namespace {

using namespace ui::paste;
using kv::json::Json;
namespace fs = std::filesystem;
using ui_test::set_mtime;

std::vector<std::string> keys_of(const Json& j) {
    std::vector<std::string> out;
    for (auto it = j.begin(); it != j.end(); ++it) out.push_back(it.key());
    return out;
}

struct Background : ui_test::DemoPlanning {
    // A plan thread reads this test's folders: it ends before they go.
    void TearDown() override { ui::paste::wait_for_background_plans(); }
    void stamp_verdict(int n, const Json& changes) {
        Json v = verdict(n);
        for (auto it = changes.begin(); it != changes.end(); ++it) v[it.key()] = it.value();
        kv_test::spit(verdict_file(n), v.dump(1));
    }
};

TEST_F(Background, Decisions) {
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
        const std::optional<Json> s = ensure_plan(m.world(), 1, "x");
        ASSERT_TRUE(s);
        EXPECT_EQ((*s)["saved"], false);
        EXPECT_FALSE(fs::exists(verdict_file(1)));
        {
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
    const std::string settled = kv_test::slurp(verdict_file(1));
    s = ensure_plan(m.world(), 1, "The Salt Marsh");
    EXPECT_FALSE(s->contains("made_here"));
    EXPECT_EQ(kv_test::slurp(verdict_file(1)), settled);

    // An earlier version's plan is made again, unless the film is newer than the narration.
    stamp_verdict(1, {{"version", "0.0.1-earlier"}});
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
    fs::remove_all(m.ep(2) / "plan" / "script.txt");
    stamp_verdict(2, {{"saved", false}, {"failing", Json::array({{{"name", "kit"}, {"title", "Kit"}, {"message", "no"}}})}});
    const std::string refused = kv_test::slurp(verdict_file(2));
    std::optional<Json> s = ensure_plan(m.world(), 2, "The Salt Marsh");
    EXPECT_EQ((*s)["saved"], false);
    EXPECT_EQ(kv_test::slurp(verdict_file(2)), refused);
    // The narration edited after the verdict: one new attempt (the folder's tables still pass).
    set_mtime(verdict_file(2), 2000.0);
    set_mtime(m.ep(2) / "NARRATION SCRIPT.txt", 2002.0);
    s = ensure_plan(m.world(), 2, "The Salt Marsh");
    EXPECT_EQ((*s)["made_here"], false);
    EXPECT_EQ((*s)["saved"], true);
    EXPECT_EQ(verdict(2)["source"], "the plan files already in the episode");
}

// A package the command line wrote for this script, with no verdict: it stays, and nothing is written.
TEST_F(Background, ACommandLinePackageIsKept) {
    attach_demo(4);
    autoplan_and_save(m.world(), 4, "The Salt Marsh");
    fs::remove(verdict_file(4));
    const fs::path script = m.ep(4) / "plan" / "script.txt";
    set_mtime(script, 3000.0);
    const std::optional<Json> s = ensure_plan(m.world(), 4, "The Salt Marsh");
    ASSERT_TRUE(s);
    EXPECT_EQ((*s)["saved"], true);
    EXPECT_FALSE(s->contains("made_here"));
    EXPECT_FALSE(fs::exists(verdict_file(4)));
    EXPECT_EQ(kv::fs::mtime(script), 3000.0);
}

// A script put into the narration file by hand with a chunk over the limit: cut, and planned at once.
TEST_F(Background, AHandMadeScriptWithALongChunkIsCutAndPlanned) {
    attach_demo(5);
    const fs::path narration = m.ep(5) / "NARRATION SCRIPT.txt";
    std::vector<std::string> bodies =
        kvbase::write_gates::parse_chunks(narration_script(m.world(), 5).first).bodies;
    bodies[1] += " " + bodies[2];
    bodies.erase(bodies.begin() + 2);
    kv_test::spit(narration,
                  kvbase::write_paste::fill_narration_header(5, "The Salt Marsh") + "\n" + chunks_text(bodies));
    ASSERT_EQ(narration_script(m.world(), 5).second.size(), bodies.size());
    const std::optional<Json> s = ensure_plan(m.world(), 5, "The Salt Marsh");
    ASSERT_TRUE(s);
    EXPECT_EQ((*s)["made_here"], true);
    EXPECT_EQ((*s)["saved"], true) << s->dump();
    EXPECT_GT(narration_script(m.world(), 5).second.size(), bodies.size());
    EXPECT_TRUE(package_matches(m.ep(5) / "plan", narration_script(m.world(), 5).first));
}

// A plan that outlasts the wait (the judge loads for longer): the view answers after ENSURE_WAIT, the plan
// goes on with its clock, and a second view while it runs returns at once.
TEST_F(Background, ALongPlanShowsItsClock) {
    ui_test::Judge judge(m.root.path);
    m.write_settings(judge.settings());
    // The judge loads a minute past "soon", so a machine stalled for a minute still tells the view's wait
    // from the plan's end.
    judge.plan({{"load_seconds", kv_test::SOON_SECONDS + 60.0}});
    attach_demo(6);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(ensure_plan_soon(m.world(), 6, "The Salt Marsh at Dusk"));
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_GE(waited, ENSURE_WAIT - 0.1);
    EXPECT_LT(waited, kv_test::SOON_SECONDS) << "the view's wait, not the plan's end";
    const Json first = planning_view(6);
    ASSERT_TRUE(first.is_object());
    EXPECT_EQ(keys_of(first), (std::vector<std::string>{"started", "text", "elapsed", "still"}));
    EXPECT_GE(first["elapsed"].get<long long>(), 4);
    EXPECT_FALSE(fs::exists(verdict_file(6)));

    const auto t1 = std::chrono::steady_clock::now();
    EXPECT_FALSE(ensure_plan_soon(m.world(), 6, "The Salt Marsh at Dusk"));
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count(), ENSURE_WAIT - 1.0)
        << "at once, not after another wait";
    EXPECT_TRUE(kvtest::eventually([&] {
        const Json later = planning_view(6);
        return later.is_null() || later["elapsed"].get<long long>() > first["elapsed"].get<long long>();
    }));

    // The plan ends with the judge's reading; the view after it starts a thread that only reads.
    ASSERT_TRUE(kvtest::eventually([&] { return planning_view(6).is_null(); }));
    ASSERT_TRUE(kvtest::eventually([&] { return ensure_plan_soon(m.world(), 6, "The Salt Marsh at Dusk"); }));
    EXPECT_EQ(verdict(6)["saved"], true);
    EXPECT_FALSE(verdict(6)["reading"].get<std::string>().empty());
    EXPECT_TRUE(judge.closed());
}

TEST_F(Background, TheViewWaitsAtMostForItsPlan) {
    attach_demo(3);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(ensure_plan_soon(m.world(), 3, "The Salt Marsh"));
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // A short plan is done within the wait; only a machine too busy for it has the view give up first.
    if (waited < ENSURE_WAIT - 0.1) {
        EXPECT_TRUE(fs::exists(verdict_file(3)));
        EXPECT_TRUE(planning_view(3).is_null());
    } else {
        EXPECT_TRUE(kvtest::eventually([&] { return fs::exists(verdict_file(3)); })) << "waited for the plan";
    }
}

}  // namespace
