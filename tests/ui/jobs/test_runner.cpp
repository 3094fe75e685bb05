// The job runner: the one-at-a-time rule, ids, records on disk, orphans, the folder following the workspace,
// and jobs of the real front end.
#include <signal.h>
#include <sys/resource.h>

#include <thread>

#include "common/clock.h"
#include "common/fs.h"
#include "common/owned.h"
#include "common/proc.h"
#include "common/text.h"
#include "kvbase/state.h"
#include "support/ports.h"
#include "ui/jobs_fixture.h"

namespace {

using namespace ui_test;
using ui::jobs::Runner;

// One sixty-second job holds the slot through the whole first half, so each start made meanwhile
// meets an occupied runner. The job is ended by its own stop, so the test never waits out the
// sleep.
TEST(Runner, RefusalsIdsAndTheSlot) {
    JobsPlace place;
    place.plan(Json{{"steps", {{{"sleep", 60}}}}});
    auto [first, none] = place.runner->start("pipeline", place.command(), "", 3, "clips", "clips, episode 3");
    ASSERT_TRUE(first);
    EXPECT_EQ(place.runner->active(), first);
    EXPECT_EQ(place.runner->running_step_for(3), "clips");
    EXPECT_EQ(place.runner->running_step_for(4), "");
    // start answers with a pair. When the slot is taken the job is null and the second value is
    // the sentence to show, built from the title of the running job, here "clips, episode 3", not
    // from the title of the one refused.
    auto [second, refusal] =
        place.runner->start("pipeline", place.command("voice"), "", 4, "voice", "voice, episode 4");
    EXPECT_FALSE(second);
    EXPECT_EQ(refusal,
              "clips, episode 3 is still running. This machine runs one stage at a time on purpose - "
              "each one wants the whole GPU.");
    // Creating an episode runs beside it and never becomes the active job; the same step in the same second
    // takes an "x".
    const fs::path quick = place.root.path / "quick.json";
    kv_test::spit(quick, Json{{"steps", {{{"print", "made"}}}}}.dump());
    // The quick job gets a plan of its own through its environment. Under the plan written above
    // it would sleep for sixty seconds as well, and the waits for its ending below would hang on
    // that.
    const std::map<std::string, std::string> env{{"KV_FAKE_EPISODE_PLAN", quick.string()}};
    std::shared_ptr<ui::jobs::Job> beside, beside2;
    {
        // Both in one second, whatever the wall clock does meanwhile.
        const kv::clock::ScopedFixedClock fixed(kv::clock::now());
        // The last argument, false, is what lets this start run beside the active job. With the
        // default it would be refused like the voice job above.
        beside =
            place.runner
                ->start("pipeline", place.command("new", 0), "", 0, "new", "creating the episode", env, false)
                .first;
        beside2 =
            place.runner
                ->start("pipeline", place.command("new", 0), "", 0, "new", "creating the episode", env, false)
                .first;
    }
    ASSERT_TRUE(beside && beside2);
    EXPECT_EQ(place.runner->active(), first);
    // With the clock held still, both ids carry the same time stamp and step. The second differs
    // only by one added letter: "...-new" has length n and "...-newx" has n + 1.
    EXPECT_EQ(beside->id.size() + 1, beside2->id.size()) << beside->id << " " << beside2->id;
    EXPECT_EQ(beside->id.substr(beside->id.size() - 4), "-new");
    {
        // A record on disk of that second (another interface's job) keeps its id too.
        const kv::clock::ScopedFixedClock fixed(kv::clock::now());
        // No job in this runner has this id; only a file in the jobs folder does. The new id has
        // to step aside for it, so the choice of an id must look at the disk as well as at the
        // jobs in memory. With an empty step the id ends in the kind, "-install".
        const std::string taken = kv::clock::stamp("%Y%m%d-%H%M%S") + "-install";
        kv_test::spit(place.ui / "jobs" / (taken + ".json"), "{\"state\": \"done\"}");
        const auto third = place.runner->start("install", {"/bin/true"}, "", 0, "", "", {}, false).first;
        ASSERT_TRUE(third);
        EXPECT_EQ(third->id, taken + "x");
        EXPECT_EQ(JobsPlace::ended(third)["state"], "done");
        // The other record must come through untouched. A start that took the same id would have
        // written its own record over this one.
        EXPECT_EQ(Json::parse(kv_test::slurp(place.ui / "jobs" / (taken + ".json"))),
                  (Json{{"state", "done"}}));
    }
    EXPECT_EQ(JobsPlace::ended(beside)["state"], "done");
    EXPECT_EQ(JobsPlace::ended(beside2)["state"], "done");
    first->stop();
    EXPECT_EQ(JobsPlace::ended(first)["state"], "stopped");
    // The slot is polled, not read once, so the test does not rely on its being free at the very
    // moment the job's record shows an ending.
    EXPECT_TRUE(eventually([&] { return !place.runner->active(); }));

    place.plan(Json{{"steps", {{{"sleep", 60}}}}});
    // Only kind, command and working folder are given here. Without a title the refusal falls back
    // to "another job", and without a step the id ends in the kind, "-update".
    auto [untitled, n1] = place.runner->start("update", place.command("update", 0), "");
    auto [refused, why] = place.runner->start("install", {"/bin/true"}, "");
    EXPECT_EQ(
        why,
        "another job is still running. This machine runs one stage at a time on purpose - each one wants the "
        "whole GPU.");
    EXPECT_EQ(untitled->id.substr(untitled->id.size() - 7), "-update");
    untitled->stop();
    // Waiting for the ending keeps the job from outliving the folders of this test.
    JobsPlace::ended(untitled);
}

// Checking the slot and taking it must be one step for callers on different threads. If two
// threads could both see it free, started would pass 1.
TEST(Runner, FiftyPressesStartOneJob) {
    JobsPlace place;
    place.plan(Json{{"steps", {{{"sleep", 60}}}}});
    std::atomic<int> started{0}, refused{0};
    std::vector<std::thread> threads;
    std::atomic<bool> go{false};
    // Each thread spins on the flag until all fifty exist, so the starts fall together and not one
    // after another as the threads are made. The lambdas hold references to locals, which is sound
    // because every thread is joined before the test returns.
    for (int i = 0; i < 50; ++i)
        threads.emplace_back([&] {
            while (!go.load()) std::this_thread::yield();
            auto [job, why] =
                place.runner->start("pipeline", place.command(), "", 3, "clips", "clips, episode 3");
            (job ? started : refused)++;
        });
    go = true;
    for (auto& t : threads) t.join();
    // The two counts add up to 50, so each press got one answer: a job or a refusal. A job that
    // failed to start would count as started, but the checks below need an active job that can be
    // stopped.
    EXPECT_EQ(started.load(), 1);
    EXPECT_EQ(refused.load(), 49);
    auto job = place.runner->active();
    ASSERT_TRUE(job);
    job->stop();
    JobsPlace::ended(job);
}

TEST(Runner, RecordsOnDisk) {
    JobsPlace place;
    const fs::path jobs = place.ui / "jobs";
    // This record has no process id, so nothing can show that its job is still alive. A new runner
    // has to close it as "unknown".
    Json orphan{{"id", "20261201-100000-clips"}, {"state", "running"}, {"lines", 3},
                {"argv", {"episode"}},           {"failure", nullptr}, {"title", "caf\u00e9"}};
    kv_test::spit(jobs / "20261201-100000-clips.json", orphan.dump());
    // The log opens with a four-line header, three lines starting with "#" and an empty one,
    // followed by three lines of output. The last of these is the byte ff, which is not valid
    // UTF-8.
    kv_test::spit(jobs / "20261201-100000-clips.log", "# caf\xc3\xa9\n# episode\n# \n\nl1\nl2\n\xff\n");
    kv_test::spit(jobs / "20261202-100000-voice.json",
                  Json{{"state", "done"}, {"argv", {"e"}}, {"lines", 2}}.dump());
    // Three ways for a record to be unreadable: text that is not JSON, JSON that is not an object,
    // and an empty file. None may stop the runner from loading or appear among the recent jobs.
    kv_test::spit(jobs / "20261203-100000-a.json", "not json");
    kv_test::spit(jobs / "20261204-100000-b.json", "[1, 2]");
    kv_test::spit(jobs / "20261205-100000-c.json", "");
    // Building a runner is enough to close the orphans in its folder. No other call is made before
    // the closed record is read back.
    auto runner = std::make_shared<Runner>(place.ui.string());
    auto rec = runner->read_record("20261201-100000-clips");
    ASSERT_TRUE(rec);
    EXPECT_EQ((*rec)["state"], "unknown");
    EXPECT_EQ((*rec)["failure"]["what"], "the interface was closed while this was running");
    const std::string text = kv_test::slurp(jobs / "20261201-100000-clips.json");
    // Text outside ASCII is written as an escape, so the file holds a backslash and "u00e9" where
    // the title has the accented letter. The checks below also fix the key order, the indent of
    // one space and the missing final newline.
    EXPECT_NE(text.find("\"caf\\u00e9\""), std::string::npos) << text;
    EXPECT_EQ(text.rfind("{\n \"id\": ", 0), 0u) << "indent 1: " << text;
    EXPECT_NE(text.back(), '\n');
    // Closed once: a later runner leaves the closed record alone.
    const auto before = fs::last_write_time(jobs / "20261201-100000-clips.json");
    auto again = std::make_shared<Runner>(place.ui.string());
    // An unchanged write time shows that the second runner did not rewrite the record at all.
    // Comparing only the contents would miss a rewrite with the same text.
    EXPECT_EQ(fs::last_write_time(jobs / "20261201-100000-clips.json"), before);

    const auto got = runner->get("20261201-100000-clips");
    ASSERT_TRUE(got);
    EXPECT_EQ((*got)["new_lines"],
              Json::parse(R"(["# caf\u00e9", "# episode", "# ", "", "l1", "l2", "\ufffd"])"));
    // The cursor counts lines of output, not lines of the file: seven lines came back, but four
    // are header, so the cursor is 3. A reader that passes 3 next time asks for what follows the
    // third line of output.
    EXPECT_EQ((*got)["cursor"], 3);
    // A cursor beyond the end, 5 with only three lines there, gives an empty list and not an error
    // or the whole log again.
    EXPECT_EQ((*runner->get("20261201-100000-clips", 5))["new_lines"], Json::array());
    EXPECT_EQ(runner->_log_tail("20261201-100000-clips", 2),
              (std::vector<std::string>{"l2", "\xef\xbf\xbd"}));
    EXPECT_FALSE(runner->get("20261203-100000-a"));
    EXPECT_FALSE(runner->get("nothing"));

    const Json recent = runner->recent();
    // Five names are in the folder, newest first c, b, a, voice, clips. Only the last two can be
    // read, so the full list has two entries. A limit of 3 covers c, b and a and gives none; a
    // limit of 4 reaches voice and gives one.
    ASSERT_EQ(recent.size(), 2u);
    EXPECT_EQ(recent[0]["state"], "done");
    // The list leaves the command line out, although the record on disk has it.
    EXPECT_FALSE(recent[0].contains("argv"));
    EXPECT_EQ(recent[1]["id"], "20261201-100000-clips");
    EXPECT_EQ(runner->recent(3).size(), 0u) << "the limit counts the newest names, readable or not";
    EXPECT_EQ(runner->recent(4).size(), 1u);

    // Ids from a page name files in the jobs folder only.
    kv_test::spit(place.ui / "x.json", Json{{"state", "done"}}.dump());
    kv_test::spit(place.root.path / "b.json", Json{{"state", "done"}}.dump());
    for (const char* id : {"../x", "a/b", "..", "C:x", "a\nb", "", "..\\x"}) {
        EXPECT_FALSE(runner->get(id)) << id;
        EXPECT_TRUE(runner->_log_tail(id).empty()) << id;
    }
    EXPECT_TRUE(ui::jobs::plain_id("20261201-100000-clips"));
}

TEST(Runner, RetargetFollowsTheWorkspace) {
    JobsPlace place;
    const fs::path other = place.root.path / "ws" / ".korvane-ui";
    // The workspace to move to has an orphan of its own, so the move can be seen to close records
    // just as building a runner does.
    kv_test::spit(other / "jobs" / "old.json", Json{{"state", "running"}}.dump());
    place.runner->retarget((place.ui / ".." / "ui").string());
    EXPECT_EQ(place.runner->dir(), place.ui.string()) << "the same folder in another spelling";
    // An empty path means no change; the runner keeps the folder it has.
    place.runner->retarget("");
    EXPECT_EQ(place.runner->dir(), place.ui.string());
    place.plan(Json{{"steps", {{{"sleep", 60}}}}});
    auto [job, none] = place.runner->start("pipeline", place.command(), "");
    // A move during a job is dropped, not kept for later: the same call has to be made again
    // below, once the slot is free, before the folder changes.
    place.runner->retarget(other.string());
    EXPECT_EQ(place.runner->dir(), place.ui.string()) << "not while a job runs";
    job->stop();
    JobsPlace::ended(job);
    EXPECT_TRUE(eventually([&] { return !place.runner->active(); }));
    place.runner->retarget(other.string());
    EXPECT_EQ(place.runner->jobs_dir(), (other / "jobs").string());
    EXPECT_EQ((*place.runner->read_record("old"))["state"], "unknown");
    EXPECT_TRUE(place.runner->get(job->id)) << "a job of this process still answers from memory";
}

// Files under the name of a job about to start, left by an earlier job of that name, say nothing of it.
TEST(Runner, AStopMarkFromBeforeIsNotTheNewJobs) {
    JobsPlace place;
    const fs::path jobs = place.ui / "jobs";
    place.plan(Json{{"steps", {{{"print", "FAILED  the engine did not answer"}}, {{"exit", 1}}}}});
    // The id is made from the time, so holding the clock still lets the test know it beforehand
    // and put leftover files under that very name.
    const kv::clock::ScopedFixedClock fixed(kv::clock::now());
    const std::string id = kv::clock::stamp("%Y%m%d-%H%M%S") + "-voice";
    // Taken at their word, these two files would make the new job end as "stopped" with code 130.
    // The job really exits with 1 after printing its own failure, and that is what its record must
    // say.
    kv_test::spit(jobs / (id + ".stop"), "interrupted");
    kv_test::spit(jobs / (id + ".status"), "130");
    auto [job, none] =
        place.runner->start("pipeline", place.command("voice", 3), "", 3, "voice", "voice, episode 3");
    ASSERT_TRUE(job);
    EXPECT_EQ(job->id, id);
    const Json r = JobsPlace::ended(job);
    EXPECT_EQ(r["state"], "failed") << r.dump();
    EXPECT_EQ(r["code"], 1);
    EXPECT_EQ(r["failure"]["what"], "the engine did not answer");
    // The old mark is gone by the end, so it cannot be taken for a stop of some later job of this
    // name either.
    EXPECT_FALSE(fs::exists(jobs / (id + ".stop")));
}

// No file of this process takes a byte while it lives (the file-size limit at 0): as a disk with no room.
struct NoRoom {
    // Both saved values are put back by the destructor. The limit and the signal action belong to
    // the whole process, so one left behind would make writes fail in every test that follows.
    rlimit was{};
    struct sigaction before {};
    NoRoom() {
        // By default the signal for passing the file-size limit ends the process. With it ignored,
        // the write fails with an error instead, "File too large", which the runner can then
        // handle and report.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &before);
        ::getrlimit(RLIMIT_FSIZE, &was);
        // Only the soft limit goes to 0. The hard limit keeps its value, so the destructor can
        // raise the soft one again without any privilege.
        rlimit none = was;
        none.rlim_cur = 0;
        ::setrlimit(RLIMIT_FSIZE, &none);
    }
    // The limit comes back before the signal action. In the other order a write between the two
    // calls could end the process.
    ~NoRoom() {
        ::setrlimit(RLIMIT_FSIZE, &was);
        ::sigaction(SIGXFSZ, &before, nullptr);
    }
};

// A jobs folder that cannot take a record: a start is refused and starts nothing; a job whose ending cannot
// be written keeps it and writes it, with its exit code, once it can. (Tests run as root, which a mode does
// not stop: the folder is replaced by a file, or this process's files take no byte.)
TEST(Runner, AJobsFolderThatCannotBeWritten) {
    JobsPlace place;
    const fs::path jobs = place.ui / "jobs";
    const fs::path away = place.ui / "jobs.away";
    const fs::path ran = place.root.path / "ran.json";
    struct Case {
        const char* name;
        bool folder;  // the folder itself is replaced by a file; else only the record's temporary name
        const char* why;
    };
    // The reasons are the system's own words for the two errors: opening a path below a plain file
    // fails with "Not a directory", and writing past the size limit with "File too large".
    const Case cases[] = {{"no folder", true, "Not a directory"}, {"no room", false, "File too large"}};
    // The guard lives in an optional so that one lambda can begin it and another end it. If an
    // assertion leaves the test early, the optional is destroyed and the limits are restored all
    // the same.
    std::optional<NoRoom> no_room;
    const auto block = [&](const Case& c, const std::string&) {
        if (c.folder) {
            // The folder is moved aside, not deleted, so its records survive and can be read under
            // the other name. Files already open in it, such as the log of a running job, stay
            // valid through the rename.
            fs::rename(jobs, away);
            kv_test::spit(jobs, "a file where the folder was");
        } else {
            no_room.emplace();
        }
    };
    const auto unblock = [&](const Case& c, const std::string&) {
        if (c.folder) {
            // The plain file must go first, because a folder cannot be renamed onto a file.
            fs::remove(jobs);
            fs::rename(away, jobs);
        } else {
            no_room.reset();
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // At the start: refused with where and why, nothing started, nothing left; the next start runs.
        place.plan(Json{{"record", ran.string()}, {"steps", {{{"print", "ran"}}}}});
        std::shared_ptr<ui::jobs::Job> refused;
        {
            const kv::clock::ScopedFixedClock fixed(kv::clock::now());
            const std::string id = kv::clock::stamp("%Y%m%d-%H%M%S") + "-voice";
            block(c, id);
            refused =
                place.runner->start("pipeline", place.command("voice", 3), "", 3, "voice", "voice, episode 3")
                    .first;
            // A start that fails on the disk still returns a job, unlike one refused because the
            // slot is taken, which returns null. Callers have to ask start_failed as well as test
            // the pointer.
            ASSERT_TRUE(refused);
            EXPECT_EQ(refused->id, id);
            unblock(c, id);
        }
        EXPECT_TRUE(refused->start_failed());
        EXPECT_EQ(refused->pid(), 0) << "no process";
        const Json r = refused->record_copy();
        EXPECT_EQ(r["state"], "failed");
        EXPECT_EQ(r["failure"]["what"], "that was not started: its record could not be written");
        // rfind with position 0 only matches at the beginning, so this checks how the sentence
        // starts. The system's reason in the brackets is checked separately below.
        EXPECT_EQ(r["failure"]["why"].get<std::string>().rfind(
                      "the jobs folder " + jobs.string() + " cannot be written (", 0),
                  0u)
            << r["failure"]["why"];
        EXPECT_NE(r["failure"]["why"].get<std::string>().find(c.why), std::string::npos)
            << r["failure"]["why"];
        EXPECT_EQ(
            r["failure"]["next"],
            "make " + jobs.string() +
                " a folder this user can write in (or choose another workspace on the Setup screen), then "
                "press it again");
        // A failed start has to give the slot back. If it kept it, no further stage could run in
        // this interface.
        EXPECT_FALSE(place.runner->active());
        EXPECT_FALSE(place.runner->get(refused->id)) << "known nowhere";
        EXPECT_TRUE(fs::is_empty(jobs)) << "nothing half made is left";
        EXPECT_FALSE(fs::exists(ran)) << "no child ran";

        // While it runs: its ending stays in memory, the disk's record says running with nothing half
        // written beside it, and once the folder takes records again the ending is written with its code.
        const fs::path go = place.root.path / "go";
        // The first case leaves this file behind. If it stayed, the child of the second case would
        // not wait and could end before the folder is blocked.
        fs::remove(go);
        place.plan(Json{
            {"steps", {{{"print", "[run ] voice    record the narration"}}, {{"wait_for", go.string()}}}},
            {"exit", 0}});
        auto [job, none] =
            place.runner->start("pipeline", place.command("voice", 3), "", 3, "voice", "voice, episode 3");
        ASSERT_TRUE(job && !job->start_failed()) << none;
        // The disk must already hold a running record with one line before the folder is blocked.
        // That makes "running" below a fixed starting point and not the outcome of a race.
        ASSERT_TRUE(eventually([&] {
            const auto rec = place.runner->read_record(job->id);
            return rec && rec->value("lines", 0) == 1;
        }));
        block(c, job->id);
        // Creating an empty file still works with the size limit at 0, since it writes no bytes.
        // That is how the child can be released while this process has no room.
        kv_test::spit(go, "");
        EXPECT_EQ(JobsPlace::ended(job)["state"], "done");
        ASSERT_TRUE(eventually([&] { return job->ended(); }));
        EXPECT_EQ(job->field("code"), 0);
        // In the first case the record has moved away with its folder, so it is looked for there.
        // In the second it is still in its usual place.
        const fs::path disk = (c.folder ? away : jobs) / (job->id + ".json");
        EXPECT_EQ(Json::parse(kv_test::slurp(disk))["state"], "running");
        if (c.folder) {
            EXPECT_TRUE(std::ranges::none_of(fs::directory_iterator(away), [](const fs::directory_entry& e) {
                return kv::fs::is_temp_name(e.path().filename().string());
            })) << "no half of a record";
            // A start meanwhile is refused, saying the folder cannot be written.
            const auto meanwhile = place.runner->start("install", {"/bin/true"}, "").first;
            ASSERT_TRUE(meanwhile);
            EXPECT_TRUE(meanwhile->start_failed());
        } else {
            // The child was started before the limit was set and so does not share it: its exit
            // code could be written even though the runner's record could not. The file has to
            // stay while the record on disk still says running.
            EXPECT_EQ(kv_test::slurp(jobs / (job->id + ".status")), "0") << "kept for every other follower";
        }
        place.runner->get(job->id);
        EXPECT_EQ(Json::parse(kv_test::slurp(disk))["state"], "running")
            << "a poll while it cannot be written";
        unblock(c, job->id);
        // Each round polls the job as a page would and then reads the disk, so the owed ending may
        // arrive on any of the polls.
        EXPECT_TRUE(eventually([&] {
            place.runner->get(job->id);
            const auto rec = place.runner->read_record(job->id);
            return rec && rec->value("state", "") == "done";
        }));
        // A runner built now knows nothing of the job from memory. What it reports can only come
        // from the disk, which proves that the ending and its code were really written.
        const auto fresh = std::make_shared<Runner>(place.ui.string());
        const auto seen = fresh->read_record(job->id);
        ASSERT_TRUE(seen);
        EXPECT_EQ((*seen)["state"], "done");
        EXPECT_EQ((*seen)["code"], 0);
        EXPECT_FALSE(fs::exists(jobs / (job->id + ".status")));
        for (const auto& e : fs::directory_iterator(jobs))
            EXPECT_FALSE(kv::fs::is_temp_name(e.path().filename().string())) << e.path();
        // The next case checks that the folder is empty after a refused start, so it must begin
        // without this job's record and log.
        fs::remove_all(jobs);
        fs::create_directories(jobs);
    }

    // A full disk is named as full, with room to make as the way on. (No writer's temporary name can be
    // known beforehand to put the kernel's full device there, so the refusal's words are asked directly.)
    const std::string record = (jobs / "20260101-000000-install.json").string();
    // The error number chooses the wording: ENOSPC gives "is full" and advice to make room, while
    // the two errors met above give "cannot be written" and advice about the folder.
    const Json full = ui::jobs::unwritable_failure(record, ENOSPC);
    EXPECT_EQ(full["what"], "that was not started: its record could not be written");
    EXPECT_EQ(full["why"], "the jobs folder " + jobs.string() + " is full (No space left on device)");
    EXPECT_EQ(full["next"], "make room on the disk that holds " + jobs.string() + ", then press it again");
}

// An interface that followed a job to its end when the disk had no room, and ended itself before there was
// room again, leaves the exit code where the next interface reads it: that one writes the ending with it.
TEST(Runner, AnEndingTheDiskCouldNotTakeKeepsItsCodeForTheNextInterface) {
    JobsPlace place;
    const fs::path jobs = place.ui / "jobs";
    const fs::path go = place.root.path / "go";
    place.plan(
        Json{{"steps", {{{"print", "[run ] voice    record the narration"}}, {{"wait_for", go.string()}}}},
             {"exit", 3}});
    auto [job, none] =
        place.runner->start("pipeline", place.command("voice", 3), "", 3, "voice", "voice, episode 3");
    ASSERT_TRUE(job && !job->start_failed()) << none;
    const std::string id = job->id;
    ASSERT_TRUE(eventually([&] {
        const auto rec = place.runner->read_record(id);
        return rec && rec->value("lines", 0) == 1;
    }));
    {
        const NoRoom no_room;
        kv_test::spit(go, "");
        EXPECT_EQ(JobsPlace::ended(job)["state"], "failed");
        ASSERT_TRUE(eventually([&] { return job->ended(); }));
        // At this point the code 3 is in memory, while the record on disk still says running. The
        // status file is removed next, so the following runner cannot learn the code from there.
        EXPECT_EQ(job->field("code"), 3);
        // The front end's own status file did not get its bytes either.
        fs::remove(jobs / (id + ".status"));
        // The interface ends with the ending still owed.
        job.reset();
        // Both owners held by the test are dropped while the limit still applies. Later the runner
        // could write the ending on its way out, and the next one would have nothing to recover.
        place.runner.reset();
    }
    EXPECT_EQ(Json::parse(kv_test::slurp(jobs / (id + ".json")))["state"], "running");
    const auto next = std::make_shared<Runner>(place.ui.string());
    ASSERT_TRUE(eventually([&] {
        next->get(id);
        const auto rec = next->read_record(id);
        return rec && rec->value("state", "") != "running";
    }));
    const Json rec = *next->read_record(id);
    EXPECT_EQ(rec["state"], "failed");
    EXPECT_EQ(rec["code"], 3) << rec.dump();
    // symlink_status looks at the name itself and does not follow it. A plain exists would report
    // a link whose target is absent as not there, and so could miss one left behind.
    EXPECT_FALSE(fs::exists(fs::symlink_status(jobs / (id + ".code")))) << "gone once the ending is written";
}

// A record left "running" by an earlier interface, with its log's header.
Json left_running(const fs::path& jobs, const std::string& id, pid_t pid, long long start,
                  const std::string& cwd, const std::string& lines) {
    // The process id and its start time belong together: an id can be given to another process
    // later, but then the start time differs. The record is returned so that a caller can fill in
    // both once its child exists.
    Json rec{{"id", id},
             {"kind", "pipeline"},
             {"episode", 3},
             {"step", "voice"},
             {"running_step", ""},
             {"title", "voice, episode 3"},
             {"argv", {"episode", "voice", "3"}},
             {"cwd", cwd},
             {"state", "running"},
             {"started", "x"},
             {"started_at", 1.0},
             {"finished", ""},
             {"seconds", 0.0},
             {"code", nullptr},
             {"progress", ui::jobs::starting_progress()},
             {"steps_done", Json::array()},
             {"failure", nullptr},
             {"log", (jobs / (id + ".log")).string()},
             {"lines", 0},
             {"pid", pid},
             {"pid_start", start}};
    fs::create_directories(jobs);
    kv_test::spit(jobs / (id + ".json"), rec.dump());
    // The output follows a header made by the runner's own function, so the count of lines begins
    // where it would for a real job.
    kv_test::spit(jobs / (id + ".log"), ui::jobs::log_header(rec) + lines);
    return rec;
}

TEST(Runner, AJobOfAnEarlierInterfaceIsFollowedAgainOrClosedFromWhatItLeft) {
    JobsPlace place;
    const fs::path jobs = place.ui / "jobs";
    const fs::path ep = place.root.path / "Episode3";
    // Gone: a process that ran and was collected.
    kv::proc::Child ended = kv::proc::Child::start({"/bin/true"});
    const pid_t dead = ended.pid();
    ended.wait();
    struct Case {
        std::string id;
        std::string lines;
        std::optional<std::string> status;  // what the front end wrote at its end
        std::string step_state;             // the episode's record of the step
        std::optional<std::string> mark;    // a stop mark beside its log
        Json want;                          // fields of the final record
    };
    const std::string failed_by_itself = "FAILED  the engine did not answer\n  why  : refused\n";
    const Json read_as_failed{
        {"state", "failed"},
        {"code", 1},
        {"failure", {{"what", "the engine did not answer"}, {"why", "refused"}, {"next", ""}}}};
    // The cases differ in what is left to judge by. An exit code decides first: "0" is done, "3"
    // failed. Without one, failure lines in the log decide, as in c, or the episode's own record
    // of the step, as in d. With none of these, as in e, the state is "unknown". The code stays
    // null wherever no status was left.
    const Case cases[] = {
        {"a",
         "[run ] voice    record\n[1/2] generated (3s)\n",
         "0",
         "",
         std::nullopt,
         {{"state", "done"}, {"code", 0}, {"last_line", "[1/2] generated (3s)"}, {"lines", 2}}},
        {"b",
         "one\ntwo\n",
         "3",
         "",
         std::nullopt,
         {{"state", "failed"},
          {"code", 3},
          {"failure",
           {{"what", "voice, episode 3 did not finish"},
            {"why", "it stopped with code 3"},
            {"next", "the last thing it said is below; the full log is at " + (jobs / "b.log").string()},
            {"tail", {"one", "two"}}}}}},
        {"c",
         "FAILED  the engine did not answer\n  why  : refused\n  next : start it again\n",
         std::nullopt,
         "",
         std::nullopt,
         {{"state", "failed"},
          {"code", nullptr},
          {"failure",
           {{"what", "the engine did not answer"}, {"why", "refused"}, {"next", "start it again"}}}}},
        {"d",
         "[run ] voice    record\n",
         std::nullopt,
         "done",
         std::nullopt,
         {{"state", "done"}, {"code", nullptr}}},
        {"e",
         "half a line",
         std::nullopt,
         "",
         std::nullopt,
         {{"state", "unknown"}, {"failure", ui::jobs::closed_failure()}, {"last_line", "half a line"}}},
        // A stop mark left from before, by a stop of another process: the job failed by itself.
        {"f", failed_by_itself, "1", "", "interrupted", read_as_failed},
        {"g", failed_by_itself, "1", "", "killed " + std::to_string(dead) + " 6", read_as_failed},
        {"h", failed_by_itself, "1", "", "interrupted 1 5", read_as_failed},
        // Its own mark: the stop of this very process.
        {"i",
         failed_by_itself,
         "130",
         "",
         "interrupted " + std::to_string(dead) + " 5",
         {{"state", "stopped"}, {"code", 130}, {"failure", {{"what", "you stopped this"}}}}},
    };
    for (const Case& c : cases) {
        // The episode folder is cleared for each case, so the "done" marked for d cannot decide
        // the cases after it.
        fs::remove_all(ep);
        if (!c.step_state.empty()) {
            auto st = kvbase::state::load(ep.string(), 3);
            st.mark("voice", c.step_state);
        }
        left_running(jobs, c.id, dead, 5, ep.string(), c.lines);
        if (c.status) kv_test::spit(jobs / (c.id + ".status"), *c.status);
        // A mark counts only if both its numbers match the record, here the dead process and 5.
        // Case f has no numbers, g the right process with start 6, h another process with start 5,
        // so all three stay "failed". Only i matches both and becomes "stopped".
        if (c.mark) kv_test::spit(jobs / (c.id + ".stop"), *c.mark);
        const auto runner = std::make_shared<Runner>(place.ui.string());
        const auto rec = runner->read_record(c.id);
        ASSERT_TRUE(rec) << c.id;
        // Only the fields named in a case are compared. Each case must name "state", because the
        // lookup below reads it from a const object, where a missing key is not allowed.
        for (auto it = c.want.begin(); it != c.want.end(); ++it) {
            if (it.key() == "failure" && c.want["state"] == "stopped")
                EXPECT_EQ((*rec)["failure"]["what"], it.value()["what"]) << c.id;
            else
                EXPECT_EQ((*rec)[it.key()], it.value()) << c.id << " " << it.key();
        }
        EXPECT_NE((*rec)["finished"], "") << c.id;
        EXPECT_FALSE(runner->active()) << c.id;
        EXPECT_FALSE(fs::exists(jobs / (c.id + ".stop"))) << c.id << ": gone once the ending is written";
    }

    // Still running: a new interface follows it again, holds the slot with it, reads its lines, and stops it.
    const fs::path closed = place.root.path / "closed";
    place.plan(Json{{"steps",
                     {{{"on_interrupt", closed.string()}},
                      {{"print", "[run ] voice    record the narration"}},
                      {{"print", "[1/4] generated (2s)"}},
                      {{"sleep", kv_test::SLOW_SECONDS}}}}});
    const fs::path log = jobs / "live.log";
    // The log with its header has to exist before the child starts writing to it. The record gets
    // 0 for the process at first and is written again below with the real id and start time.
    Json rec = left_running(jobs, "live", 0, 0, "", "");
    kv::proc::Options o;
    o.output = kv::proc::Output::File;
    o.log_file = log;
    o.detached = true;
    o.env_changes[ui::jobs::STATUS_FILE_ENV] = (jobs / "live.status").string();
    kv::proc::Child child = kv::proc::Child::start(place.command("voice", 3), o);
    rec["pid"] = child.pid();
    rec["pid_start"] = kv::proc::start_time(child.pid());
    kv_test::spit(jobs / "live.json", rec.dump());
    ASSERT_TRUE(eventually([&] { return kv_test::slurp(log).find("generated") != std::string::npos; }));
    const auto runner = std::make_shared<Runner>(place.ui.string());
    const auto job = runner->active();
    ASSERT_TRUE(job);
    EXPECT_EQ(job->id, "live");
    EXPECT_TRUE(job->adopted());
    // The record on disk said 0 lines, so a count of 2 can only come from reading the log from its
    // beginning, without its header.
    EXPECT_TRUE(eventually([&] { return job->field("lines") == 2; }))
        << "its lines are read again from its log";
    EXPECT_EQ(runner->running_step_for(3), "voice");
    EXPECT_EQ((*runner->get("live", 0))["new_lines"],
              Json::array({"[run ] voice    record the narration", "[1/4] generated (2s)"}));
    // A job taken over from an earlier interface holds the slot as firmly as one started here, and
    // the refusal uses the title from its record.
    auto [refused, why] = runner->start("pipeline", place.command(), "", 3, "clips", "clips, episode 3");
    EXPECT_FALSE(refused);
    EXPECT_EQ(why.rfind("voice, episode 3 is still running.", 0), 0u) << why;
    EXPECT_TRUE(job->stop());
    const Json r = JobsPlace::ended(job);
    EXPECT_EQ(kv_test::slurp(closed), "closed");
    EXPECT_EQ(r["state"], "stopped");
    EXPECT_EQ(r["failure"]["why"], "nothing was left half written");
    EXPECT_TRUE(eventually([&] { return runner->read_record("live") == job->record_copy(); }));
    // The test started this child itself, so it also collects it. The exit code confirms that the
    // stop reached the real process and did not merely change the record.
    EXPECT_EQ(child.wait(), 130);
}

// Two interfaces started after the one that started a job was killed both follow it: whichever sees the end
// first, both read the same ending, and the record keeps the exit code.
TEST(Runner, InterfacesThatFollowOneJobAgreeOnItsEnding) {
    JobsPlace place;
    const fs::path jobs = place.ui / "jobs";
    struct Case {
        bool stop;  // one of them presses Stop; else the job ends by itself
        const char* state;
        int code;
    };
    for (const Case c : {Case{true, "stopped", 130}, Case{false, "done", 0}}) {
        const std::string id = c.stop ? "stopped" : "ended";
        Json steps = Json::array({Json{{"on_interrupt", (place.root.path / "closed").string()}},
                                  Json{{"print", "[run ] voice    record the narration"}}});
        // When the job is to end by itself it sleeps for two seconds. That is usually long enough
        // for both runners to find it alive, but the test does not depend on it.
        steps.push_back(Json{{"sleep", c.stop ? kv_test::SLOW_SECONDS : 2}});
        place.plan(Json{{"steps", steps}});
        // What the killed interface left: the running record and its child, writing its own log.
        Json rec = left_running(jobs, id, 0, 0, "", "");
        kv::proc::Options o;
        o.output = kv::proc::Output::File;
        o.log_file = jobs / (id + ".log");
        o.detached = true;
        o.env_changes[ui::jobs::STATUS_FILE_ENV] = (jobs / (id + ".status")).string();
        kv::proc::Child child = kv::proc::Child::start(place.command("voice", 3), o);
        rec["pid"] = child.pid();
        rec["pid_start"] = kv::proc::start_time(child.pid());
        kv_test::spit(jobs / (id + ".json"), rec.dump());
        const auto first = std::make_shared<Runner>(place.ui.string());
        const auto second = std::make_shared<Runner>(place.ui.string());
        // In the case without a stop either pointer may be null, if the job ended before that
        // runner was built. So they are only required when Stop is to be pressed, and the wait
        // below counts a null as ended.
        const auto one = first->active(), other = second->active();
        if (c.stop) {
            ASSERT_TRUE(one && other);
            // Both runners must have read the job's line before one of them stops it, so that the
            // other is really following when the end comes.
            ASSERT_TRUE(eventually([&] { return one->field("lines") == 1 && other->field("lines") == 1; }));
            EXPECT_TRUE(one->stop());
        }
        ASSERT_TRUE(eventually([&] { return (!one || one->ended()) && (!other || other->ended()); }));
        EXPECT_EQ(child.wait(), c.code);
        const auto disk = first->read_record(id);
        ASSERT_TRUE(disk);
        EXPECT_EQ((*disk)["state"], c.state) << disk->dump();
        EXPECT_EQ((*disk)["code"], c.code);
        for (const auto& runner : {first, second}) {
            const auto seen = runner->get(id);
            ASSERT_TRUE(seen);
            // The finish time and the duration would hardly agree if each runner measured its own.
            // Equal values show that both give the one ending that was recorded.
            for (const char* key : {"state", "code", "finished", "seconds", "failure"})
                EXPECT_EQ((*seen)[key], (*disk)[key]) << id << " " << key;
        }
    }
}

TEST(Runner, EpisodeCommand) {
    // The program folder is set for the whole process, so it is set back to empty at the end. The
    // checks between are of the kind that carry on after a failure, so that line is still reached.
    kvbase::config::set_program_dir_for_tests("/opt/korvane");
    // The settings option comes before the step and the episode number after it. An episode of 0
    // and an empty settings path are left out altogether, and further arguments go last, as the
    // next two checks show.
    EXPECT_EQ(ui::jobs::episode_command("clips", 3, {}, "/c/s.json"),
              (std::vector<std::string>{"/opt/korvane/episode", "--config", "/c/s.json", "clips", "3"}));
    EXPECT_EQ(ui::jobs::episode_command("update", 0, {"--yes"}),
              (std::vector<std::string>{"/opt/korvane/episode", "update", "--yes"}));
    EXPECT_EQ(ui::jobs::episode_command("new", 0, {"--", "-x"}, "s"),
              (std::vector<std::string>{"/opt/korvane/episode", "--config", "s", "new", "--", "-x"}));
    kvbase::config::set_program_dir_for_tests("");
}

TEST(Runner, JobsOfTheRealFrontEnd) {
    JobsPlace place(KV_EPISODE);
    const fs::path ws = place.root.path / "ws";
    fs::create_directories(ws);
    const fs::path settings = place.root.path / "settings.json";
    kv_test::spit(
        settings,
        Json{{"workspace", ws.string()}, {"genre_dir", std::string(KV_SOURCE_DIR) + "/genres"}}.dump());
    auto [status, none] = place.runner->start(
        "pipeline", ui::jobs::episode_command("status", 0, {}, settings.string()), "", 0, "status", "status");
    Json r = JobsPlace::ended(status);
    EXPECT_EQ(r["state"], "done") << r.dump();
    EXPECT_EQ(r["last_line"], "no episodes in " + ws.string() + " yet");

    // The "--" ends the options, so "-x" arrives as the topic of the episode. Without it a topic
    // that starts with a dash would be read as an option.
    auto [made, none2] =
        place.runner->start("pipeline", ui::jobs::episode_command("new", 0, {"--", "-x"}, settings.string()),
                            "", 0, "new", "creating the episode", {}, false);
    r = JobsPlace::ended(made);
    EXPECT_EQ(r["state"], "done") << r.dump();
    EXPECT_EQ(Json::parse(kv_test::slurp(ws / "Episode1" / "brief.json"))["topic"], "-x");
    EXPECT_EQ(r["running_step"], "");
    EXPECT_EQ(r["progress"]["phase"], "write") << "the writer's pause is a step line";
    const std::string log = kv_test::slurp(r["log"].get<std::string>());
    // The leading newline in the pattern makes sure the mark stands at the start of a line in the
    // log and not somewhere within one.
    EXPECT_NE(log.find("\n[run ] write    "), std::string::npos) << log;
    EXPECT_NE(log.find("\n[wait] write    "), std::string::npos) << log;

    // Stopped from the page while it waits for a speech engine that never answers (its launcher leaves at
    // once, as one that starts the engine in the background would): its own lines say who stopped it.
    const fs::path launcher = place.root.path / "launch-engine";
    kv_test::spit(launcher, "#!/bin/sh\nexit 0\n");
    fs::permissions(launcher, fs::perms::owner_all);
    kv_test::spit(place.root.path / "narrator.wav", "RIFF");
    // The settings are replaced for the second half. The port is claimed by the test with nothing
    // set to answer on it, so the job stays in its wait for the engine until it is stopped.
    kv_test::spit(settings,
                  Json{{"workspace", ws.string()},
                       {"gpu_gate", KV_TEST_GATE_SO},
                       {"voice",
                        {{"reference", (place.root.path / "narrator.wav").string()},
                         {"server_url", "http://127.0.0.1:" + std::to_string(kv_test::claim_ports(1))},
                         {"engine_launcher", launcher.string() + " {port}"}}}}
                      .dump());
    auto [voice, none3] =
        place.runner->start("pipeline", ui::jobs::episode_command("voice-test", 0, {}, settings.string()), "",
                            0, "voice-test", "speaking the test sentence in every voice setting");
    ASSERT_TRUE(voice) << none3;
    ASSERT_TRUE(eventually([&] {
        const Json last = voice->field("last_line");
        // The last line may not be a string before the first output, so its type is checked before
        // its text. The wait also ends if the job does, so an early failure is reported at once,
        // with its record, by the stop below.
        return (last.is_string() && last.get<std::string>().rfind("waiting for the speech engine", 0) == 0) ||
               !voice->running();
    }));
    EXPECT_TRUE(voice->stop()) << voice->record_copy().dump();
    r = JobsPlace::ended(voice);
    EXPECT_EQ(r["state"], "stopped") << r.dump();
    const std::string stopped = kv_test::slurp(r["log"].get<std::string>());
    // The front end itself must have written these lines before it ended: the interruption as what
    // happened, and the page as the reason. The log is read only after the ending, when nothing
    // more is added to it.
    EXPECT_NE(stopped.find("FAILED  the voice test was interrupted\n  why  : stopped from the page\n"),
              std::string::npos)
        << stopped;
}

}  // namespace
