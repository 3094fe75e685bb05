// The open episode and its script panel: read afresh, the unreadable film, the episode's own job and last
// jobs since its folder was made, the plan asked for only while nothing runs for it.
#include "ui/app_fixture.h"

namespace {

using namespace ui_test;
using ui::webapp::App;
using ui::webapp::Problem;

// Replaces the app's request for a plan with a counter, so a test can tell whether a view asked
// for one without any planning being done.
struct Counted {
    std::shared_ptr<std::atomic<int>> plans = std::make_shared<std::atomic<int>>(0);
    void into(App& app) {
        // The callback keeps its own share of the counter, which therefore lives as long as either
        // the app's callback or this object does.
        auto c = plans;
        app.paste.ensure_plan_soon = [c](const ui::core::World&, int, const std::string&) { ++*c; };
    }
};

TEST(EpisodeView, NoSuchEpisode) {
    for (bool no_workspace : {false, true}) {
        AppPlace p(Json::object(), no_workspace);
        try {
            p.app->episode(99);
            // Without this, a call that returned normally would skip the catch block and the test
            // would pass with nothing checked.
            ADD_FAILURE() << "no problem";
        } catch (const Problem& e) {
            EXPECT_STREQ(e.what(), "there is no episode 99");
            // The reason names the workspace's path when there is one and falls back to plain
            // words when none is set.
            EXPECT_EQ(e.why, "no folder for it in " + (no_workspace ? std::string("the workspace") : p.ws.string()));
            EXPECT_EQ(e.fix, "create it from the episode list");
            EXPECT_EQ(e.status, 404);
        }
    }
}

// One episode is viewed idle, then with its finished files failing, then with a job running, while
// a second episode stays idle for comparison.
TEST(EpisodeView, WholeViewTheFilmUnreadableAndTheJob) {
    AppPlace p;
    for (int n : {3, 4}) kv_test::spit(p.ep(n) / "brief.json", "{}");
    spit(p.ep(3) / "brief.json", R"({"topic": "Owls"})");
    Counted counted;
    counted.into(*p.app);

    Json v = p.app->episode(3);
    EXPECT_EQ(keys_of(v), (std::vector<std::string>{"number", "topic", "folder", "stages", "done", "total",
                                                    "next", "finished", "failed", "footage", "shape",
                                                    "genre_title", "result", "job", "recent_jobs"}));
    EXPECT_EQ(v["topic"], "Owls");
    EXPECT_FALSE(v["result"]["has_video"]);
    EXPECT_EQ(v["result"]["bytes_human"], "0 bytes");
    EXPECT_EQ(v["job"], "");
    EXPECT_FALSE(v["genre_title"].get<std::string>().empty());
    EXPECT_EQ(counted.plans->load(), 1) << "nothing runs: the plan is asked for";

    // Only the lookup of the finished files is made to fail. The exception must end up as text in
    // "result" and not escape from the whole view.
    p.app->finished = [](const ui::core::World&, int) -> Json { throw std::runtime_error("the disk said no"); };
    v = p.app->episode(3);
    EXPECT_EQ(v["result"],
              Json({{"has_video", false}, {"error", "the finished files could not be read (the disk said no)"}}));
    EXPECT_EQ(v["stages"].size(), 6u) << "the rest of the view is whole";

    auto job = p.running_job(3);
    EXPECT_EQ(p.app->episode(3)["job"], job->id);
    // The job belongs to episode 3, so the view of episode 4 must not show it, although it is the
    // app's running job.
    EXPECT_EQ(p.app->episode(4)["job"], "");
    // Counted again here because the views above may have asked as well, the one of idle episode 4
    // included; only the difference from this point matters.
    const int before = counted.plans->load();
    p.app->episode(3);
    p.app->script_panel(3);
    EXPECT_EQ(counted.plans->load(), before) << "a stage runs for episode 3: neither view asks";
    // Episode 4 has no job of its own, so its panel asks once even while episode 3 is busy.
    p.app->script_panel(4);
    EXPECT_EQ(counted.plans->load(), before + 1);
}

// Job records outlive an episode folder, so a folder made anew under the same number must not show
// the jobs of the one before it.
TEST(EpisodeView, RecentJobsSinceTheFolderWasMade) {
    AppPlace p;
    kv_test::spit(p.ep(5) / "brief.json", "{}");
    const double born = 1.8e9;
    std::optional<double> birth = born;
    // A fixed birth time replaces the file system's, so the start times below can be placed
    // exactly around it; the check makes sure the episode's own folder is asked about.
    p.app->birth_time = [&](const std::string& path) {
        EXPECT_EQ(path, p.ep(5).string());
        return birth;
    };
    // Ids sort newest first; "started_at" absent or 0 counts as the birth.
    auto put = [&](const std::string& id, int episode, const Json& started) {
        Json rec = {{"id", id}, {"episode", episode}, {"state", "done"}, {"argv", {"episode"}}};
        // A null start leaves the key out altogether, which is a different case from a stored 0.
        if (!started.is_null()) rec["started_at"] = started;
        p.app->runner->write_record(id, rec);
    };
    // The cut allows some slack: a job 2.5 seconds older than the folder is dropped, while one 1.5
    // seconds older still counts.
    put("j09", 5, born - 2.5);
    put("j08", 5, born - 1.5);
    // Started at the right moment but for another episode, so it must be missing from both lists
    // below.
    put("j07", 6, born);
    put("j06", 5, nullptr);
    put("j05", 5, 0);
    auto ids = [&] {
        std::vector<std::string> out;
        // Held in a named value because the loop walks a reference into it; looping over a part of
        // the temporary answer would leave that reference dangling.
        const Json view = p.app->episode(5);
        for (const Json& r : view["recent_jobs"]) {
            EXPECT_FALSE(r.contains("argv"));
            out.push_back(r["id"]);
        }
        return out;
    };
    EXPECT_EQ(ids(), (std::vector<std::string>{"j08", "j06", "j05"}));
    // An empty birth time switches the cut off, so j09 comes back at the head of the list.
    birth.reset();
    EXPECT_EQ(ids(), (std::vector<std::string>{"j09", "j08", "j06", "j05"})) << "no birth time: all count";

    // Six of the number among the eight newest give the newest four; the ninth newest never shows.
    for (const auto& id : std::vector<std::string>{"j09", "j08", "j07", "j06", "j05"})
        fs::remove(p.app->runner->record_path(id));
    put("k1", 5, born);
    for (int i = 2; i <= 7; ++i) put("k" + std::to_string(i), 5, born + i);
    // k9 and k8 are the newest two of the eight records looked at, though they belong to episode
    // 6. That leaves k7 down to k2 for episode 5, and the newest four of those are shown.
    put("k8", 6, born);
    put("k9", 6, born);
    EXPECT_EQ(ids(), (std::vector<std::string>{"k7", "k6", "k5", "k4"}));
}

TEST(EpisodeView, FolderBirthTime) {
    kv_test::TempDir d("kv-birth");
    const auto b = ui::webapp::folder_birth_time(d.path.string());
    // Not every file system records a birth time, so an empty answer is accepted; when there is
    // one, it must lie within two minutes of now.
    if (b) {
        EXPECT_NEAR(*b, static_cast<double>(std::time(nullptr)), 120.0);
    }
    // A path that does not exist gives an empty value instead of an exception.
    EXPECT_FALSE(ui::webapp::folder_birth_time((d.path / "nothing").string()));
}

TEST(ScriptPanel, KeysPromptFailureAndNoShape) {
    AppPlace p(Json{{"format", {{"genre", "nothing_here"}, {"chunks", "lots"}}}});
    kv_test::spit(p.ep(2) / "brief.json", "{}");
    spit(p.ep(2) / "brief.json", R"({"topic": "Owls"})");
    ASSERT_FALSE(p.world().shape) << "an unknown genre and a chunk count that is not a number";
    std::string asked;
    // Notes what it was asked before throwing, so one call shows both that the number and the
    // brief's topic were passed on and that the failure is turned into text.
    p.app->paste.build_prompt = [&](const ui::core::World&, int n, const std::string& topic) -> std::string {
        asked = std::to_string(n) + " " + topic;
        throw std::runtime_error("the genre profile could not be read");
    };
    p.app->paste.narration_summary = [](const ui::core::World&, int) { return Json{{"chunks", 3}}; };
    const Json s = p.app->script_panel(2);
    EXPECT_EQ(keys_of(s), (std::vector<std::string>{"number", "topic", "genre_title", "rules", "prompt",
                                                    "prompt_error", "saved", "saved_from", "narration", "plan",
                                                    "shape", "plan_dir"}));
    EXPECT_EQ(asked, "2 Owls");
    EXPECT_EQ(s["prompt"], "");
    EXPECT_EQ(s["prompt_error"], "the genre profile could not be read");
    EXPECT_EQ(s["topic"], "Owls");
    EXPECT_EQ(s["genre_title"], "nothing_here") << "no profile: the genre's name";
    EXPECT_EQ(s["saved"], "");
    EXPECT_EQ(s["narration"], Json({{"chunks", 3}}));
    // With no shape in the world both views give an empty object, not null, so a reader of the
    // answer can look up keys in the same way.
    EXPECT_EQ(s["shape"], Json::object());
    EXPECT_EQ(s["plan_dir"], (p.ep(2) / "plan").string());
    EXPECT_EQ(p.app->episode(2)["shape"], Json::object());

    // The failure is not remembered: the next panel builds the prompt afresh and clears the error.
    p.app->paste.build_prompt = [](const ui::core::World&, int, const std::string&) { return std::string("P"); };
    const Json ok = p.app->script_panel(2);
    EXPECT_EQ(ok["prompt"], "P");
    EXPECT_EQ(ok["prompt_error"], "");
}

}  // namespace
