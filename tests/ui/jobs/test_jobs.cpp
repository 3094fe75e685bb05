// The progress patterns, the job record and the job's child: lines in, record and log out.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include "common/clock.h"
#include "common/fs.h"
#include "common/owned.h"
#include "common/text.h"
#include "standins/standin_helpers.h"
#include "ui/jobs_fixture.h"
#include "support/wait.h"

namespace {

using namespace ui_test;
using ui::jobs::Job;
using ui::jobs::read_progress;

// Builds an expected progress record with the same four keys the reader fills, so a test can
// compare the whole record at once and a wrong phase, count or text fails the same check.
Json prog(const char* phase, long long done, long long total, const char* text) {
    return Json{{"phase", phase}, {"done", done}, {"total", total}, {"text", text}};
}

// Drives read_progress through a table of lines. A row passes only if both the returned flag and
// the record afterwards are as listed, so a pattern that matches too much fails just as one that
// matches too little does.
TEST(ReadProgress, Rows) {
    struct Case {
        std::string line;
        // The starting record matters because some patterns replace only part of it. From a total
        // of 220, "checked 120 of 432" puts 432 in its place, while "regenerating chunk 220"
        // changes the text and keeps phase, done and total.
        Json before;
        Json after;  // null: no row fits, the record unchanged
    };
    const Json start = ui::jobs::starting_progress();
    // The text "x" is a marker: a row that matches must replace it, and a line that is not
    // recognised must leave it there. The total of 220 shows which patterns carry a total over, as
    // the grading row does.
    const Json pass2 = prog("verify pass 2", 0, 220, "x");
    const Json tiles = prog("reading tiles", 0, 96, "x");
    // Numbers are normalised on the way in: "[007/220]" gives 7, 45.3% gives 45 of 100 while the
    // text keeps 45.3%, and "1,588 clip(s)" is shown without its comma. A stage counts only the
    // stages before it, so stage 1 of 3 is 0 of 3 and stage 3 of 3 is 2 of 3. Near misses have
    // rows too: "[3] ..." is read at the start of a line but not when indented, and "120/430 x"
    // fails for its trailing word.
    const Case cases[] = {
        {"  [143/220] generated (12s)", start, prog("recording", 143, 220, "chunk 143 of 220 recorded")},
        {"[007/220] narrated (12s)", start, prog("recording", 7, 220, "chunk 7 of 220 recorded")},
        {"  --- verify pass 2: checking 220 clip(s) with Whisper ---", start,
         prog("verify pass 2", 0, 220, "verify pass 2, listening to 220 chunk(s)")},
        {"  checked 120 of 432 chunk(s)", pass2,
         prog("verify pass 2", 120, 432, "120 of 432 chunks listened to")},
        {"  passed 210/220, repaired by cutting: 4, still weak: 6", pass2,
         prog("verify pass 2", 210, 220, "210 of 220 passed, 6 still weak")},
        {"  passed 210/220, still weak: 6", pass2,
         prog("verify pass 2", 210, 220, "210 of 220 passed, 6 still weak")},
        {"    regenerating chunk 220 (was sim=0.0, temp=0.75)", pass2,
         prog("verify pass 2", 0, 220, "regenerating chunk 220")},
        {"         45.3%  1.20 GB", start, prog("downloading", 45, 100, "downloading, 45.3% (1.20 GB)")},
        {"[3] Downloading the transcriber", start, prog("step 3", 0, 0, "Downloading the transcriber")},
        {"  [3] Downloading the transcriber", start, nullptr},
        {"  [1/2] Per-creature footage", start, prog("fetching", 1, 2, "Per-creature footage")},
        {"  --- footage grade: 1,588 clip(s) against the judge's account and their pages ---", pass2,
         prog("grading", 0, 220, "grading 1,588 clips against the judge's account and their pages")},
        {"  footage of the pool: 1,500 of 1,588 clips clean by the rules; 1,400 show their subject", start,
         prog("", 0, 0,
              "footage of the pool: 1,500 of 1,588 clips clean by the rules; 1,400 show their subject")},
        {"footage fit of the pool (projected from the plan's screen time): 91% expected by readers", start,
         prog("", 0, 0,
              "footage fit of the pool (projected from the plan's screen time): 91% expected by readers")},
        {"    footage fit: 91% expected by readers (+-8)   subject shown 96%, the place 4%", start,
         prog("", 0, 0, "footage fit 91%")},
        {"    footage fit 80% is under the 90% every film needs - REVIEW MODE", start, nullptr},
        {"  picture judge: reading 4 tile(s) of a real frame of 96 clip(s) - this world bans cage, cars",
         start, prog("reading tiles", 0, 96, "reading 4 tiles of a real frame of 96 clips")},
        {"     32 of 96 tiled (40 s)", tiles, prog("reading tiles", 32, 96, "32 of 96 clips tiled")},
        {"  by tile: 3 clip(s) refused by a tile of a real frame - the tile", start,
         prog("", 0, 0, "3 clip(s) refused by a tile of a real frame")},
        {"    *** STOPPED - 2 card(s) need review before the video is encoded:", start,
         prog("", 0, 0, "stopped: 2 card(s) need review before the video is encoded")},
        {"  120/430", start, prog("", 120, 430, "120 of 430 encoded")},
        {"  120/430 x", start, nullptr},
        {"gpu gate: stepping aside - voice wants the card", start,
         prog("", 0, 0, "stepping aside - voice wants the card")},
        {"  gpu gantrel [card 0]: waiting", start, prog("", 0, 0, "waiting")},
        {"  [engine 2] [143/220] generated (12s)", start, nullptr},
        {"  [5/120] narrated on the engine at port 8002 - about 9 min left", start,
         prog("recording", 5, 120, "chunk 5 of 120 recorded (engine at port 8002) - about 9 min left")},
        {"  [5/120] narrated on the engine at port 8002", start,
         prog("recording", 5, 120, "chunk 5 of 120 recorded (engine at port 8002)")},
        {"  shot 37 of 143 encoded - about 3 min left", start,
         prog("encoding", 37, 143, "37 of 143 shots encoded - about 3 min left")},
        {"  shot 0 of 143 encoded - timing the first shots", start,
         prog("encoding", 0, 143, "0 of 143 shots encoded - timing the first shots")},
        {"  shot 143 of 143 encoded", start, prog("encoding", 143, 143, "143 of 143 shots encoded")},
        {"shot 25: the encoder was killed (signal 9) - the machine may be out of memory", pass2, nullptr},
        {"Denoising (stage 1 of 3) ...", start, prog("mastering", 0, 3, "mastering the audio, stage 1 of 3: denoising")},
        {"    Rendering the master (stage 3 of 3) ...", start,
         prog("mastering", 2, 3, "mastering the audio, stage 3 of 3: rendering the master")},
        {"just some prose the tool printed", pass2, nullptr},
        {"", pass2, nullptr},
    };
    for (const Case& c : cases) {
        // Each row works on its own copy, so the shared starting records stay as they were for the
        // rows after it.
        Json p = c.before;
        const bool read = read_progress(c.line, p);
        EXPECT_EQ(read, !c.after.is_null()) << c.line;
        // An unread line must leave the record equal to what it was before, so a pattern that
        // edits the record and then gives up is caught here.
        EXPECT_EQ(p, c.after.is_null() ? c.before : c.after) << c.line;
    }
}

// Feeds lines to a job by hand through _absorb, with no runner and no child process, so the
// parsing is tested apart from timing and files.
TEST(JobRecord, FreshRecordAndLines) {
    Job job(nullptr, "20261227-120000-clips", "pipeline", {"/p/episode", "clips", "3"}, "/ep", 3, "clips",
            "clips, episode 3", {}, "/ui/jobs/20261227-120000-clips.log");
    Json r = job.record_copy();
    // The keys are joined in the order the record yields them, which pins the order as well as the
    // set. Neither pid nor last_line is among them: a job that has not started or heard anything
    // lacks those keys altogether.
    std::string keys;
    for (auto it = r.begin(); it != r.end(); ++it) keys += it.key() + " ";
    EXPECT_EQ(
        keys,
        "id kind episode step running_step title argv cwd state started started_at finished seconds code "
        "progress steps_done failure log lines ");
    EXPECT_EQ(r["state"], "running");
    EXPECT_EQ(r["running_step"], "clips");
    // The type is checked, not the value: seconds must be a floating-point number from the start,
    // while code stays null until there is an outcome.
    EXPECT_TRUE(r["seconds"].is_number_float());
    EXPECT_TRUE(r["code"].is_null());
    EXPECT_EQ(r["progress"], ui::jobs::starting_progress());

    // The blank line counts towards the three lines but does not become last_line. The "why" line
    // has no failure to belong to yet, so it must not create one.
    job._absorb("");
    job._absorb("  why  : before any failure");
    job._absorb("[run ] voice    record the narration");
    r = job.record_copy();
    EXPECT_EQ(r["lines"], 3);
    EXPECT_FALSE(r.contains("last_line") && r["last_line"] == "") << "a blank line is never the last line";
    EXPECT_TRUE(r["failure"].is_null());
    EXPECT_EQ(r["running_step"], "voice");
    EXPECT_EQ(r["progress"], prog("voice", 0, 0, "record the narration"));
    // A step line with nothing after the name falls back to the step's own name as the progress
    // text, here "write".
    job._absorb("[wait] write    ");
    EXPECT_EQ(job.field("progress"), prog("write", 0, 0, "write"));
    // Both [done] and [skip] put a step on the finished list, and a second [done] for build adds
    // no second entry. The "render:" line does not have the shape of a step line, so it is
    // ignored.
    for (const char* l : {"[done] build    installed   (1 s)", "[skip] write    already done: x",
                          "[done] build    again   (1 s)", "[run ] render: not a step line"})
        job._absorb(l);
    EXPECT_EQ(job.field("steps_done"), Json::parse(R"(["build", "write"])"));
    // Finishing or skipping a step does not move running_step: it still holds "write" from the
    // [wait] line, which also shows that the malformed render line did not take effect.
    EXPECT_EQ(job.field("running_step"), "write");

    // Only a FAILED at the very start of a line opens a failure, so the indented one is passed
    // over. The labels are case-sensitive, and the first "why" and the first "next" stand: later
    // ones do not overwrite them.
    for (const char* l : {"  FAILED  relayed, so no failure", "FAILED  the voice was not recorded",
                          "  Why  : capital", "  why  : the engine did not answer", "  why  : second",
                          "  next : episode voice 3", "  next: later"})
        job._absorb(l);
    EXPECT_EQ(job.field("failure"), Json::parse(R"({"what": "the voice was not recorded",
        "why": "the engine did not answer", "next": "episode voice 3"})"));
    // A new FAILED line starts a fresh failure. The why and next of the earlier one are emptied,
    // so advice for one failure cannot end up under another.
    job._absorb("FAILED  again");
    EXPECT_EQ(job.field("failure"), Json::parse(R"({"what": "again", "why": "", "next": ""})"));
    EXPECT_EQ(job.field("last_line"), "FAILED  again");
    job._absorb("failed  lower case");
    EXPECT_EQ(job.field("failure")["what"], "again");
}

// Settles jobs directly through record_outcome, covering exit code 0, a non-zero code with no
// failure reported, and a non-zero code after the child reported its own.
TEST(JobRecord, Outcomes) {
    const auto make = [](const std::string& title) {
        return std::make_shared<Job>(nullptr, "id", "pipeline", std::vector<std::string>{"x"}, "", 0, "",
                                     title, std::map<std::string, std::string>{}, "/ui/jobs/id.log");
    };
    auto ok = make("t");
    // The exit code decides the state: with code 0 the job is done even though a FAILED line was
    // read. The failure is still kept in the record, so a reader must not take a non-null failure
    // to mean a failed job.
    ok->_absorb("FAILED  a warning the child printed");
    ok->record_outcome(0);
    Json r = ok->record_copy();
    EXPECT_EQ(r["state"], "done");
    EXPECT_EQ(r["progress"]["text"], "finished");
    EXPECT_EQ(r["failure"]["what"], "a warning the child printed");
    EXPECT_EQ(r["running_step"], "");
    EXPECT_NE(r["finished"], "");
    EXPECT_FALSE(ok->running());

    auto three = make("");
    // Every third line is only spaces. The tail expected below is the last eight lines with
    // something in them: counting back from 20 and leaving out 18, 15 and 12 gives 10, 11, 13, 14,
    // 16, 17, 19 and 20.
    for (int i = 1; i <= 20; ++i) three->_absorb(i % 3 ? "line " + std::to_string(i) : "   ");
    three->record_outcome(3);
    r = three->record_copy();
    EXPECT_EQ(r["state"], "failed");
    // With no FAILED line to go on, the failure is made up from the exit code, the log path given
    // to the constructor and the tail. The job's title is empty here, so the wording falls back to
    // "that".
    EXPECT_EQ(r["failure"], Json::parse(R"({"what": "that did not finish", "why": "it stopped with code 3",
        "next": "the last thing it said is below; the full log is at /ui/jobs/id.log",
        "tail": ["line 10", "line 11", "line 13", "line 14", "line 16", "line 17", "line 19", "line 20"]})"));

    auto own = make("clips, episode 3");
    own->_absorb("FAILED  no footage");
    own->record_outcome(1);
    // A failure the child reported is kept as it stands. The whole object is compared, so the exit
    // code's wording must not fill the empty why, and no tail is added.
    EXPECT_EQ(own->field("failure"), Json::parse(R"({"what": "no footage", "why": "", "next": ""})"));
}

// A cursor is the number of lines a poller has already received. The snapshot returns what came
// after it, plus the cursor to send next time.
TEST(JobRecord, SnapshotFollowsPastTheHeldLines) {
    Job job(nullptr, "id", "pipeline", {"x"}, "", 0, "", "", {}, "/l");
    for (int i = 1; i <= 10; ++i) job._absorb("line " + std::to_string(i));
    // A negative cursor is treated as zero, so it gives all ten lines.
    EXPECT_EQ(job.snapshot(-5)["new_lines"].size(), 10u);
    EXPECT_EQ(job.snapshot(0)["new_lines"].size(), 10u);
    Json s = job.snapshot(8);
    EXPECT_EQ(s["new_lines"], Json::parse(R"(["line 9", "line 10"])"));
    EXPECT_EQ(s["cursor"], 10);
    // A cursor past the end yields no lines and comes back as 10, the real count, so a poller
    // holding a number that is too high gets back in step.
    s = job.snapshot(50);
    EXPECT_EQ(s["new_lines"], Json::array());
    EXPECT_EQ(s["cursor"], 10);
    // The cursor belongs to the snapshot alone and must not leak into the record.
    EXPECT_FALSE(job.record_copy().contains("cursor"));

    // 4,500 lines: 4,000 held, and a poller that follows every second line receives every one in order.
    Job big(nullptr, "id", "pipeline", {"x"}, "", 0, "", "", {}, "/l");
    long long cursor = 0;
    std::vector<std::string> seen;
    for (int i = 1; i <= 4500; ++i) {
        big._absorb("line " + std::to_string(i));
        // Polling on even counts means two new lines each time, and the last poll falls on 4500,
        // so nothing is left unread. Once old lines are dropped, the cursor no longer equals a
        // position in the held list: at the last poll it is 4498, but 500 lines are gone, so
        // reading starts at held position 3998.
        if (i % 2 == 0) {
            const Json snap = big.snapshot(cursor);
            for (const Json& l : snap["new_lines"]) seen.push_back(l.get<std::string>());
            cursor = snap["cursor"].get<long long>();
        }
    }
    ASSERT_EQ(seen.size(), 4500u);
    EXPECT_EQ(seen[4499], "line 4500");
    // The "lines" field gives the number of lines held and stops at 4000, while the cursor goes on
    // counting all that were received.
    EXPECT_EQ(big.field("lines"), 4000);
    const Json late = big.snapshot(10);
    EXPECT_EQ(late["new_lines"].size(), 4000u) << "a poller far behind gets the oldest held line on";
    EXPECT_EQ(late["new_lines"][0], "line 501");
    EXPECT_EQ(late["cursor"], 4500);
}

// ---- the child
// ---------------------------------------------------------------------------------------------

TEST(JobProcess, MissingProgramAndLines) {
    JobsPlace place;
    // A program that does not exist still gives a job, already failed, rather than a null one. The
    // reason is therefore read from the record and not from the refusal text.
    auto [missing, refusal] = place.runner->start("pipeline", {"/nowhere/episode", "clips", "3"}, "");
    ASSERT_TRUE(missing);
    Json r = missing->record_copy();
    EXPECT_EQ(r["state"], "failed");
    EXPECT_EQ(r["failure"],
              Json::parse(R"({"what": "that could not be started", "why": "No such file or directory",
        "next": "check that this exists and can be run: /nowhere/episode"})"));
    EXPECT_NE(r["finished"], "");
    EXPECT_TRUE(r["code"].is_null());
    // Nothing ran, so the time is exactly zero, there is no pid or last line, and no log file is
    // left behind. The failed record is still saved and must read back equal to the one in memory.
    EXPECT_EQ(r["seconds"], 0.0);
    EXPECT_FALSE(r.contains("pid"));
    EXPECT_FALSE(r.contains("last_line"));
    EXPECT_FALSE(fs::exists(r["log"].get<std::string>()));
    EXPECT_EQ(*place.runner->read_record(missing->id), r);
    EXPECT_FALSE(place.runner->active()) << "a failed start frees the slot";

    // The child holds after its first line until that line has been seen, however busy the machine.
    const fs::path go = place.root.path / "go";
    // The raw step tries the line splitter: a carriage return inside a line, an empty line, and a
    // character that the child writes as the single byte 0xff, which is not valid UTF-8. The 4500
    // lines after it go past the 4000 that are held.
    place.plan(Json{{"record", (place.root.path / "ran.json").string()},
                    {"steps",
                     {{{"print", "first"}},
                      {{"wait_for", go.string()}},
                      {{"raw", "abc\rdef\n\n\xc3\xbf bad\n"}},
                      {{"lines", 4500}},
                      {{"exit", 0}}}}});
    // The PYTHONIOENCODING passed here is deliberately wrong: the job's own value must win over
    // the caller's, while KV_JOB_ENV must reach the child unchanged.
    auto [job, none] =
        place.runner->start("pipeline", place.command(), place.root.path.string(), 3, "clips",
                            "clips, episode 3", {{"KV_JOB_ENV", "given"}, {"PYTHONIOENCODING", "x"}});
    ASSERT_TRUE(job);
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(job->record_copy().contains("pid"));
    // The first line reaches the record file at once.
    EXPECT_TRUE(eventually(
        [&] {
            const auto rec = place.runner->read_record(job->id);
            return rec && rec->value("last_line", "") == "first";
        }));
    // Creating this file lets the child go on past its wait_for step.
    kv_test::spit(go, "");
    r = JobsPlace::ended(job);
    EXPECT_EQ(r["state"], "done");
    EXPECT_EQ(r["code"], 0);
    const std::string log = kv_test::slurp(r["log"].get<std::string>());
    // The log holds the child's output as it wrote it; the held lines are split and decoded.
    const std::string head = "# clips, episode 3\n# " + kv::text::join(" ", place.command()) + "\n# " +
                             place.root.path.string() + "\n\nfirst\nabc\rdef\n\n\xff bad\nline 1\n";
    EXPECT_EQ(log.substr(0, head.size()), head);
    // Four header lines, counting the blank one, then five from the first two outputs, since the
    // carriage return splits "abc" from "def" and the empty line counts, then the 4500.
    EXPECT_EQ(kv::text::splitlines(log).size(), 4u + 5u + 4500u);
    const Json ran = Json::parse(kv_test::slurp(place.root.path / "ran.json"));
    EXPECT_EQ(ran["argv"][1], "--config");
    EXPECT_EQ(ran["env"]["KV_JOB_ENV"], "given");
    EXPECT_EQ(ran["env"]["PYTHONIOENCODING"], "utf-8");
    EXPECT_EQ(ran["env"]["PYTHONUNBUFFERED"], "1");
    EXPECT_EQ(ran["env"]["KV_INTERRUPT_WHY"], "stopped from the page") << "how its interrupt is worded";
    const Json snap = job->snapshot(0);
    // The header is written to the log but is not a line of the job: 5 + 4500 = 4505, without the
    // header's four.
    EXPECT_EQ(snap["cursor"], 4505);
    EXPECT_EQ(snap["lines"], 4000);
    // The outcome is recorded in memory first, then saved.
    EXPECT_TRUE(eventually([&] { return place.runner->read_record(job->id) == job->record_copy(); }))
        << "the final record is saved";
}

TEST(JobProcess, TheRendersLinesFillTheBarWithTheTimeLeft) {
    // The render's lines as the step shows them: the master's stages, then the encode's.
    JobsPlace place;
    // The long sleep at the end keeps the job running while the test looks. Had the child exited,
    // the outcome would have replaced the progress text with "finished".
    place.plan(Json{{"steps",
                     {{{"print", "    Denoising (stage 1 of 3) ..."}},
                      {{"print", "      encoding 3 shots, 2 at a time (memory for 2) ..."}},
                      {{"print", "      shot 0 of 3 encoded - timing the first shots"}},
                      {{"print", "      shot 2 of 3 encoded - under a minute left"}},
                      {{"print", "    shot 1: recovered on the CPU route, alone"}},
                      {{"sleep", 120.0}}}}});
    auto [job, none] = place.runner->start("pipeline", place.command(), place.root.path.string(), 3, "render",
                                           "render, episode 3", {});
    ASSERT_TRUE(job);
    EXPECT_TRUE(none.empty());
    // The last line printed, about shot 1 being recovered, matches no pattern. The bar must stay
    // at 2 of 3 with the time left instead of being cleared by it.
    const Json want = prog("encoding", 2, 3, "2 of 3 shots encoded - under a minute left");
    EXPECT_TRUE(eventually([&] { return job->record_copy()["progress"] == want; }, 60.0))
        << job->record_copy()["progress"].dump();
    EXPECT_TRUE(job->stop());
    JobsPlace::ended(job);
}

// A process counts as gone once its stat file cannot be read, or once its state is Z: a zombie has
// ended and only waits for its parent to collect it.
bool gone(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat)) return true;
    return stat.find(") Z") != std::string::npos;
}

// Tells whether a server on the loopback address answers a plain GET with status 200. A refused
// connection, a failed write or an empty reply all give false.
bool answers(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    if (ok) {
        const char req[] = "GET / HTTP/1.0\r\n\r\n";
        // The subtraction leaves out the string's terminating zero, which is not part of the
        // request. The read below likewise stops one byte short, so the zero-filled buffer always
        // ends as a string.
        ok = ::write(fd, req, sizeof req - 1) > 0;
        char buf[64] = {0};
        ok = ok && ::read(fd, buf, sizeof buf - 1) > 0 && std::string(buf).find("200") != std::string::npos;
    }
    ::close(fd);
    return ok;
}

TEST(JobProcess, StopInterruptsFirstThenEndsWhatOutlivesTheGrace) {
    JobsPlace place;
    const fs::path gate_log = place.root.path / "gate.log";
    EnvVar gate("EPISODE_GPU_GATE", std::string(KV_TEST_GATE_SO));
    EnvVar name("EPISODE_GPU_NAME", std::string("korvane"));
    EnvVar log("KV_TEST_GATE_LOG", gate_log.string());

    // A step that closes what it started on the interrupt: stopped at once, its own close ran, and the
    // record says nothing was left half written.
    const fs::path closed = place.root.path / "closed";
    // The child ignores SIGTERM, so a prompt end shows that the interrupt did the work. It also
    // prints a FAILED line first, which the stop's own failure text must replace.
    place.plan(Json{{"steps",
                     {{{"print", "FAILED  something the child said"}},
                      {{"ignore_term", true}},
                      {{"on_interrupt", closed.string()}},
                      {{"print", "ready"}},
                      {{"sleep", kv_test::SLOW_SECONDS}}}}});
    auto [job, refusal] =
        place.runner->start("pipeline", place.command(), "", 3, "clips", "clips, episode 3");
    ASSERT_TRUE(job);
    // "ready" is printed after the interrupt handling is set up. Stopping before it is seen could
    // interrupt a child that has no handler yet.
    ASSERT_TRUE(eventually([&] { return job->field("last_line") == "ready"; }));
    double t0 = kv::clock::monotonic();
    EXPECT_TRUE(job->stop());
    EXPECT_LT(kv::clock::monotonic() - t0, ui::jobs::STOP_GRACE) << "it closed within the grace";
    Json r = JobsPlace::ended(job);
    EXPECT_EQ(kv_test::slurp(closed), "closed");
    EXPECT_EQ(r["state"], "stopped");
    EXPECT_EQ(r["failure"],
              (Json{{"what", "you stopped this"},
                    {"why", "nothing was left half written"},
                    {"next", "start it again - finished work is skipped and only what is missing is done"}}));
    // 130 is 128 + 2, the usual exit code for a program that handles SIGINT and then exits by
    // itself. The second child below does not handle it and is ended by the signal, which is
    // recorded as -2.
    EXPECT_EQ(r["code"], 130);
    EXPECT_NE(kv_test::slurp(gate_log).find("release"), std::string::npos) << kv_test::slurp(gate_log);
    // A second stop finds nothing running. It returns false and must leave the recorded ending
    // alone.
    EXPECT_FALSE(job->stop()) << "nothing left to end";
    EXPECT_EQ(job->field("state"), "stopped");

    // A process of its session that outlives the interrupt (a group of its own, deaf to SIGTERM) is ended
    // outright after the grace, and the record says so; a server in a session of its own goes on.
    const fs::path grandchild = place.root.path / "grandchild", server = place.root.path / "server";
    place.plan(Json{{"steps",
                     {{{"grandchild", grandchild.string()}},
                      {{"server", server.string()}},
                      {{"print", "ready"}},
                      {{"sleep", kv_test::SLOW_SECONDS}}}}});
    auto [stubborn, none] =
        place.runner->start("pipeline", place.command(), "", 3, "clips", "clips, episode 3");
    ASSERT_TRUE(stubborn);
    ASSERT_TRUE(eventually([&] { return stubborn->field("last_line") == "ready"; }));
    // Both files can be read at once because their steps come before "ready" in the plan. The
    // server's file holds its port and then its pid.
    const pid_t g = std::stoi(kv_test::slurp(grandchild));
    const auto words = kv::text::split(kv_test::slurp(server));
    const int port = std::stoi(words[0]);
    // Kept so that the test can end the server itself, since the stop is meant to spare it.
    const pid_t server_pid = std::stoi(words[1]);
    t0 = kv::clock::monotonic();
    EXPECT_TRUE(stubborn->stop());
    // The lower bound proves that the grandchild was given the whole grace before being ended. The
    // first half of the test checks the opposite bound with a child that closes promptly.
    EXPECT_GE(kv::clock::monotonic() - t0, ui::jobs::STOP_GRACE) << "the grace was given";
    r = JobsPlace::ended(stubborn);
    EXPECT_EQ(r["state"], "stopped");
    EXPECT_EQ(r["failure"]["why"], "it was still running 10 s after the interrupt, so it was ended outright");
    EXPECT_EQ(r["code"], -2) << "the child itself ended on the interrupt";
    EXPECT_TRUE(gone(g));
    EXPECT_TRUE(answers(port)) << "a server the run started in its own session goes on";
    ::kill(server_pid, SIGKILL);
}

TEST(JobProcess, StopClosesThePictureJudgeTheStoppedRunStarted) {
    JobsPlace place;
    const fs::path ep = place.root.path / "Episode3";
    fs::create_directories(ep);
    // Both servers run the same program, so only the kind written in the record below tells them
    // apart. That makes the kind the thing being tested, not how either server behaves.
    const auto judge = standin_test::Server::on_free_port("picture-judge/picture-judge", {});
    judge->wait_up();
    const auto engine = standin_test::Server::on_free_port("picture-judge/picture-judge", {});
    engine->wait_up();
    place.plan(Json{{"steps", {{{"print", "ready"}}, {{"sleep", 60}}}}});
    auto [job, refusal] = place.runner->start("pipeline", place.command(), ep.string(), 3, "clips", "clips, episode 3");
    ASSERT_TRUE(job);
    ASSERT_TRUE(eventually([&] { return job->field("last_line") == "ready"; }));
    // The run's record as the clips step leaves it: the judge it started (handed on to a session of its own,
    // so only its port is known) and a server of another kind.
    const pid_t run = static_cast<pid_t>(job->field("pid").get<long long>());
    // The owner entry carries the run's real pid and start time, which ties the record to this
    // job. The entries under processes have a start of -1 and a group of 0, so they identify no
    // server process and the port is what leads to one.
    const Json record = {
        {"owner", {{"pid", run}, {"start", kv::proc::start_time(run)}}},
        {"processes",
         {{{"pid", run}, {"start", -1}, {"pgid", 0}, {"port", judge->port()}, {"kind", "picture judge"}, {"label", "j"}},
          {{"pid", run}, {"start", -1}, {"pgid", 0}, {"port", engine->port()}, {"kind", "speech engine"}, {"label", "e"}}}}};
    fs::create_directories(ep / ".korvane" / "owned");
    // The record is put in place while the job is still running, because the stop that follows has
    // to find it.
    kv::fs::atomic_write(ep / ".korvane" / "owned" / "1.2.json", record.dump());
    EXPECT_TRUE(job->stop());
    EXPECT_TRUE(eventually([&] { return !answers(judge->port()); }, 30)) << "the judge the stopped run started goes";
    EXPECT_TRUE(answers(engine->port())) << "a server of another kind goes on, for the next run to end";
}

TEST(JobProcess, StopAfterTheEndAndLostContact) {
    JobsPlace place;
    place.plan(Json{{"steps", {{{"print", "done"}}}}});
    auto [job, refusal] = place.runner->start("pipeline", place.command(), "");
    EXPECT_EQ(JobsPlace::ended(job)["state"], "done");
    // Stopping a job that has already finished returns false, and its state must stay "done"
    // rather than turn into "stopped".
    EXPECT_FALSE(job->stop());
    EXPECT_EQ(job->field("state"), "done");

    // A record and log that cannot be made: nothing could follow the child, so none is started, and the
    // start is refused saying where and why.
    const fs::path ran = place.root.path / "ran.json";
    place.plan(Json{{"record", ran.string()}, {"steps", {{{"print", "never read"}}}}});
    // A plain file stands where the jobs folder should be, so creating anything beneath it fails
    // with "Not a directory". Unlike a folder without write permission, this fails for root as
    // well.
    kv_test::spit(place.root.path / "a-file", "");
    // The job is built directly instead of through the runner so that the test can choose the log
    // path. The record goes beside the log under the same name, which is why the error names
    // lost.json.
    auto lost = std::make_shared<Job>(place.runner, "lost", "pipeline", place.command(), "", 0, "", "",
                                      std::map<std::string, std::string>{},
                                      (place.root.path / "a-file" / "lost.log").string());
    EXPECT_FALSE(lost->start());
    EXPECT_TRUE(lost->start_failed()) << "refused: nothing was started";
    const Json r = JobsPlace::ended(lost);
    EXPECT_EQ(r["state"], "failed");
    EXPECT_EQ(r["code"], nullptr);
    EXPECT_EQ(r["failure"]["what"], "that was not started: its record could not be written");
    EXPECT_EQ(r["failure"]["why"],
              "the jobs folder " + (place.root.path / "a-file").string() + " cannot be written (" +
                  (place.root.path / "a-file" / "lost.json").string() + ": Not a directory)");
    EXPECT_EQ(lost->pid(), 0);
    // The plan tells the child to write ran.json, so its absence shows that no child got as far as
    // running.
    EXPECT_FALSE(fs::exists(ran)) << "no child ran";
}

// A stop that meets a job ending by itself leaves the job's own ending: only a job still running when the
// stop acts on it reads stopped. The stop comes the moment the child has exited, before its end is collected.
TEST(JobProcess, AStopAsTheJobEndsByItselfLeavesItsEnding) {
    JobsPlace place;
    const fs::path ep = place.root.path / "Episode1";
    fs::create_directories(ep);
    place.plan(Json{{"steps",
                     {{{"print", "[run ] voice    record the narration"}},
                      {{"print", "done: 12/12 chunks recorded"}},
                      {{"print", "[done] voice"}},
                      {{"exit", 0}}}}});
    // The outcome depends on a race between the stop and the collecting of the exit, so it is
    // tried three times.
    for (int round = 0; round < 3; ++round) {
        auto [job, refusal] = place.runner->start("pipeline", place.command("voice", 1), ep.string(), 1,
                                                  "voice", "voice, episode 1");
        ASSERT_TRUE(job) << refusal;
        const pid_t pid = job->pid();
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(kv_test::WAIT_CEILING);
        // A negative start time means the process has exited. Checking every 200 microseconds lets
        // the stop arrive within the short gap before the exit is collected, and the deadline
        // keeps a child that never ends from hanging the test.
        while (kv::proc::start_time(pid) >= 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        EXPECT_FALSE(job->stop()) << "nothing was left to stop";
        const Json r = JobsPlace::ended(job);
        EXPECT_EQ(r["state"], "done") << round << " " << r.dump();
        EXPECT_EQ(r["code"], 0) << round;
        // The ending must be wholly the job's own: a stop that came too late may not leave its
        // "you stopped this" failure on a job that is done.
        EXPECT_EQ(r["failure"], nullptr) << round;
        EXPECT_EQ(r["progress"]["text"], "finished") << round;
        EXPECT_TRUE(eventually([&] { return place.runner->read_record(job->id) == job->record_copy(); }));
    }
}

// A front end ended outright cannot take its name out of its episode's lock: the job's end does, and leaves
// a name that is not the job's alone.
TEST(JobProcess, AJobsEndTakesItsNameOutOfTheEpisodesLock) {
    JobsPlace place;
    const fs::path ep = place.root.path / "Episode1";
    const fs::path lock = ep / ".korvane" / "lock";
    fs::create_directories(lock.parent_path());
    place.plan(Json{{"steps", {{{"print", "ready"}}, {{"sleep", kv_test::SLOW_SECONDS}}}}});
    // The first round writes the job's pid into the lock, the second the test's own, which is a
    // live process but not the job. The command line is the same in both, so only the pid can
    // decide whether the name is removed.
    for (const bool its_own : {true, false}) {
        auto [job, refusal] = place.runner->start("pipeline", place.command("voice", 1), ep.string(), 1,
                                                  "voice", "voice, episode 1");
        ASSERT_TRUE(job) << refusal;
        ASSERT_TRUE(eventually([&] { return job->field("last_line") == "ready"; }));
        const std::string name = std::to_string(its_own ? job->pid() : ::getpid()) + "\nepisode voice 1\n";
        kv_test::spit(lock, name);
        EXPECT_TRUE(job->stop());
        EXPECT_EQ(JobsPlace::ended(job)["state"], "stopped");
        // The record can already read "stopped" before the job's closing work is over, so the lock
        // is looked at only once the job says it has ended.
        ASSERT_TRUE(eventually([&] { return job->ended(); }));
        EXPECT_EQ(kv_test::slurp(lock), its_own ? "" : name) << its_own;
    }
}

}  // namespace
