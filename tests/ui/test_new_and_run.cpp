// One press makes one episode; one Run press starts one exclusive stage job and answers at once.
#include <future>

#include "ui/app_fixture.h"
#include "ui/refusal.h"

namespace {

using namespace ui_test;
using ui::webapp::App;
using ui::webapp::Problem;

// The problem a call raises, as (what, why, fix); all empty when it raised none.
template <class F>
std::vector<std::string> problem_of(F f) {
    // Only Problem is turned into words. Any other exception leaves the helper and fails the test
    // that called it.
    try {
        f();
    } catch (const Problem& e) {
        return {e.what(), e.why, e.fix};
    }
    return {"", "", ""};
}

TEST(RunStage, RefusalsTitlesAndTheOneExclusiveJob) {
    AppPlace p;
    // Episode 4 is there both to be refused while 3 runs and to be the highest number when a
    // creation makes no folder.
    for (int n : {3, 4}) kv_test::spit(p.ep(n) / "brief.json", "{}");
    const std::string names = "choose one of: write, build, voice, verify, clips, render";
    // Names are matched by exact case: "Voice" is refused although "voice" is on the list. The
    // list is not the whole rule either, since "write" is on it but has a refusal of its own, and
    // "run" is accepted below without being on it.
    EXPECT_EQ(problem_of([&] { p.app->run_stage(3, "Voice"); }),
              (std::vector<std::string>{"there is no stage called 'Voice'", "", names}));
    EXPECT_EQ(problem_of([&] { p.app->run_stage(3, ""); }),
              (std::vector<std::string>{"there is no stage called ''", "", names}));
    EXPECT_EQ(problem_of([&] { p.app->run_stage(3, "write"); }),
              (std::vector<std::string>{"the writing stage is not started from here",
                                        "nothing writes the narration for you: the script is attached on the "
                                        "episode's page, and the plan is made from it",
                                        "open the episode, attach the script, then press Run"}));
    EXPECT_TRUE(fs::is_empty(p.app->runner->jobs_dir())) << "no job for a refusal";

    const fs::path argv_log = p.root.path / "argv.json";
    // The sleeping step keeps this job active through the checks that follow; with a job that
    // ended at once, the refusal for episode 4 would not be certain.
    p.plan({{"record", argv_log.string()}, {"steps", {{{"sleep", 30}}}}});
    const Json answer = p.app->run_stage(3, "run");
    ASSERT_EQ(keys_of(answer), std::vector<std::string>{"job"});
    auto job = p.app->runner->active();
    ASSERT_TRUE(job);
    EXPECT_EQ(job->id, answer["job"]);
    EXPECT_EQ(job->title, "the whole chain, episode 3");
    EXPECT_EQ(job->field("cwd"), p.ep(3).string());
    ASSERT_TRUE(eventually([&] { return fs::exists(argv_log); }));
    // The file can exist before its content is complete, so its existence alone is not enough to
    // read it.
    ASSERT_TRUE(eventually([&] { return kv::json::try_load(argv_log).ok(); }));
    EXPECT_EQ(kv::json::load(argv_log)["argv"],
              Json({(p.product / "episode").string(), "--config", p.settings.string(), "run", "3"}));

    // Another exclusive job is refused with the runner's sentence.
    const auto refused = problem_of([&] { p.app->run_stage(4, "voice"); });
    EXPECT_EQ(refused[0], "that could not be started");
    // Episode 4 was asked for, but the sentence names the job that stands in the way, which is
    // episode 3's.
    EXPECT_NE(refused[1].find("the whole chain, episode 3"), std::string::npos) << refused[1];
    EXPECT_EQ(refused[2], "wait for the running stage to finish, or stop it");

    // A creation beside it is not refused; the stand-in makes no folder: nothing is attached.
    bool attached = false;
    p.app->paste.attach_narration = [&](const ui::core::World&, int, const std::string&, const std::string&,
                                        const std::string&) {
        attached = true;
        return Json::object();
    };
    // The record goes to the same file as before, while the first job is still running. With no
    // steps the creation ends quickly and leaves no new episode folder.
    p.plan({{"record", argv_log.string()}, {"steps", Json::array()}});
    // The topic looks like an option on purpose. It must reach the program as plain text, which is
    // why the expected arguments have "--" in front of it.
    const Json made = p.app->new_episode("--config=elsewhere.json", "CHUNK 1\nOwls fly.", "");
    EXPECT_EQ(keys_of(made), (std::vector<std::string>{"job", "number", "next_number", "topic"}));
    EXPECT_EQ(made["number"], 4) << "no new folder: the highest, and nothing attached";
    EXPECT_EQ(made["topic"], "--config=elsewhere.json");
    EXPECT_FALSE(attached);
    // The file still holds the first job's five arguments (program, --config, settings, run, 3)
    // until the creation writes its six, so the size tells the two records apart.
    ASSERT_TRUE(eventually([&] { return kv::json::load(argv_log)["argv"].size() == 6; }));
    EXPECT_EQ(kv::json::load(argv_log)["argv"],
              Json({(p.product / "episode").string(), "--config", p.settings.string(), "new", "--",
                    "--config=elsewhere.json"}));
    EXPECT_EQ(p.app->runner->active(), job) << "the creation never counts as the running stage";
}

// The job runs in the episode's folder, as the cwd check in the test above shows. Folder 9 does
// not exist, so the start itself fails: the system's message becomes the why, and no active job is
// left behind.
TEST(RunStage, AnEpisodeWithoutAFolderFailsAtTheStart) {
    AppPlace p;
    const auto problem = problem_of([&] { p.app->run_stage(9, "voice"); });
    EXPECT_FALSE(problem[0].empty());
    EXPECT_EQ(problem[0], "that could not be started") << "the failed start has no what of its own";
    EXPECT_EQ(problem[1], "No such file or directory");
    EXPECT_FALSE(problem[2].empty());
    EXPECT_FALSE(p.app->runner->active());
}

TEST(NewEpisode, RefusalsBeforeAnythingIsMade) {
    AppPlace p;
    // One character over the limit: 201 is refused here, while the test through the real front end
    // makes an episode from a topic of 200.
    const std::string long_topic(201, 'a');
    // A script of nothing but white space counts as no script.
    EXPECT_EQ(problem_of([&] { p.app->new_episode("", " \n\t", ""); }),
              (std::vector<std::string>{"there is no script and no topic to make an episode from",
                                        "nothing was pasted or attached, and no topic was typed",
                                        "paste the narration into the box, or attach the .txt file"}));
    EXPECT_EQ(problem_of([&] { p.app->new_episode(long_topic, "", ""); }),
              (std::vector<std::string>{"that topic is too long", "it is 201 characters; keep it to a phrase",
                                        "shorten it to the subject itself"}));
    // Two presses at once: the second is answered at once while the first holds the lock.
    {
        // The guard ends with this block, so the later calls find the lock free again.
        const std::lock_guard<std::mutex> first(p.app->_creating);
        EXPECT_EQ(problem_of([&] { p.app->new_episode("Owls", "", ""); })[0], "an episode is being created now");
    }
    EXPECT_TRUE(fs::is_empty(p.app->runner->jobs_dir()));

    // A workspace folder that does not exist (the App's job folder is then made under it, so it is asked
    // for after the App was made).
    const fs::path missing = p.root.path / "missing-ws";
    // The App is not made again: it has to notice the changed settings at the next call.
    spit(p.settings, Json{{"workspace", missing.string()}}.dump());
    EXPECT_EQ(problem_of([&] { p.app->new_episode("Owls", "", ""); })[0], "there is nowhere to put an episode");
    // The settings go back to the workspace that exists, which the next part needs.
    p.write_settings();

    // A script episode 4 holds: that episode, no job.
    kv_test::spit(p.ep(4) / "brief.json", "{}");
    // No topic is passed in the call below, so the "Owls" in its answer can come only from this
    // brief.
    spit(p.ep(4) / "brief.json", R"({"topic": "Owls"})");
    // The result is the number of the episode that already holds the text, and 0 stands for none.
    p.app->paste.same_script_as = [](const ui::core::World&, const std::string& text, const std::string&) {
        return text == "CHUNK 1\nOwls." ? 4 : 0;
    };
    p.app->paste.narration_summary = [](const ui::core::World&, int n) { return Json{{"of", n}}; };
    EXPECT_EQ(p.app->new_episode("", "CHUNK 1\nOwls.", ""),
              Json::parse(R"({"number": 4, "existing": true, "topic": "Owls", "next_number": 5,
                              "narration": {"of": 4}})"));
    EXPECT_TRUE(fs::is_empty(p.app->runner->jobs_dir()));
}

TEST(NewEpisode, AFailedCreationGivesItsNextAsTheFix) {
    AppPlace p;
    // The failed program's output is read line by line into the problem: the text after FAILED
    // becomes the what, the "why:" line the why and the "next:" line the fix. The exit code 1
    // marks the creation as failed.
    p.plan({{"steps", {{{"print", "FAILED no room"}}, {{"print", "  why: the disk is full"}},
                       {{"print", "  next: free some space"}}, {{"exit", 1}}}}});
    EXPECT_EQ(problem_of([&] { p.app->new_episode("Owls", "", ""); }),
              (std::vector<std::string>{"no room", "the disk is full", "free some space"}));
}

TEST(NewEpisode, ThroughTheRealFrontEnd) {
    AppPlace p(Json{{"genre_dir", std::string(KV_SOURCE_DIR) + "/genres"}}, false, KV_EPISODE);
    // A topic alone: made, no attach, the board not told.
    const Json a = p.app->new_episode(std::string(200, 'b'), "", "");
    EXPECT_EQ(a["number"], 1);
    EXPECT_EQ(a["next_number"], 2);
    EXPECT_FALSE(a.contains("narration"));
    EXPECT_EQ(App::_topic(p.world(), 1), std::string(200, 'b'));

    // A script the attach would refuse is refused before anything is made or read into an episode.
    const std::size_t records = std::distance(fs::directory_iterator(p.app->runner->jobs_dir()), {});
    // The first path names nothing, while the second is a file that exists on the system. Both
    // must be refused with the same what and fix, before a number is used up.
    for (const char* path : {"/nowhere/script.txt", "/etc/passwd"}) {
        const auto refused = problem_of([&] { p.app->new_episode("", "", path); });
        EXPECT_EQ(refused[0], "no episode was made from that script") << path;
        EXPECT_EQ(refused[2], "fix that and press Make the episode again") << path;
    }
    // The explicit length keeps the zero byte inside the string; built from the bare literal, the
    // topic would end after "Owls" and be accepted.
    EXPECT_EQ(problem_of([&] { p.app->new_episode(std::string("Owls\0at night", 14), "", ""); }),
              (std::vector<std::string>{"that topic cannot be used", "it holds a control character (U+0000)",
                                        "type the topic as plain words"}));
    EXPECT_EQ(p.world().episode_numbers(), std::vector<int>{1});
    EXPECT_EQ(std::distance(fs::directory_iterator(p.app->runner->jobs_dir()), {}), records);

    // A script with no topic to read: "Episode 2"; an attach refused after the check names the new number.
    p.app->paste.check_script = [](const std::string&, const std::string&) {};
    p.app->paste.attach_narration = [](const ui::core::World&, int, const std::string&, const std::string&,
                                       const std::string&) -> Json { throw ui::Refusal("that file cannot be read"); };
    // The episode is not taken back when the attach fails. The refusal's text becomes the why, and
    // the fix sends the user to episode 2, which keeps its folder and topic.
    EXPECT_EQ(problem_of([&] { p.app->new_episode("", "", "/nowhere/script.txt"); }),
              (std::vector<std::string>{"the episode was made but the script was not attached",
                                        "that file cannot be read", "open episode 2 and attach it there"}));
    EXPECT_EQ(App::_topic(p.world(), 2), "Episode 2");

    // A script attached and planned on the episode that was made.
    std::vector<int> on;
    // Used because the call passes an empty topic; the answer must carry this name.
    p.app->paste.topic_from_script = [](const std::string&, const std::string&) { return std::string("Bats"); };
    p.app->paste.attach_narration = [&](const ui::core::World&, int n, const std::string&, const std::string&,
                                        const std::string&) {
        on.push_back(n);
        return Json{{"chunks", 1}};
    };
    p.app->paste.autoplan_and_save = [&](const ui::core::World&, int n, const std::string&) {
        on.push_back(n);
        return Json{{"saved", true}};
    };
    const Json c = p.app->new_episode("", "CHUNK 1\nBats fly.", "");
    EXPECT_EQ(keys_of(c), (std::vector<std::string>{"job", "number", "next_number", "topic", "narration", "plan"}));
    EXPECT_EQ(c["number"], 3);
    EXPECT_EQ(c["topic"], "Bats");
    // One entry comes from attaching and one from planning, so each ran once, and both got the new
    // episode's number. Episodes 1 and 2 exist by now, which makes it 3.
    EXPECT_EQ(on, (std::vector<int>{3, 3}));
}

}  // namespace
