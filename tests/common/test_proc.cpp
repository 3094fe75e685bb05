/*
 * Runs real child processes, mostly short shell scripts, and checks what their starter gets back:
 * lines, raw bytes, exit codes, time-outs, start errors and the effect of signals. Many scripts
 * print a word first and the test reads it before it signals, so that the signal meets a shell
 * that has already set itself up. The fixture gives a test its own folder and makes this process
 * the adopter of orphans, which the grandchild and detached-child tests need for their waitpid
 * calls. Signal dispositions, environment variables and pending interrupts belong to the whole
 * process, so a test that changes them for a check undoes that before later code relies on them.
 * The line splitter and the shell quoting are checked against tables of cases.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <set>
#include <thread>

#include "common/fs.h"
#include "common/interrupt.h"
#include "common/proc.h"
#include "support/wait.h"

namespace fs = std::filesystem;
using kv::proc::Child;
using kv::proc::Options;
using kv::proc::ReadStatus;
using kv::proc::Stream;
using steady = std::chrono::steady_clock;

namespace {

// The UTF-8 form of U+FFFD, expected in place of a byte that cannot be decoded: "ok\xff" is read
// as "ok" followed by these three bytes.
const std::string R = "\xEF\xBF\xBD";

// The script travels as a single argument, so its quotes, "$" and redirections are interpreted by
// /bin/sh alone.
std::vector<std::string> sh(const std::string& script) {
    return {"/bin/sh", "-c", script};
}

// Reads up to the end of the output. A time-out also ends the loop: it fails the expectation but
// still returns the lines read so far, so the caller's comparison shows how far the child came.
// The deadline is made anew for each line, so it limits a single wait and not the whole read.
std::vector<std::string> all_lines(Child& child) {
    std::vector<std::string> lines;
    for (;;) {
        auto r = child.read_line(kv::proc::after(kv_test::WAIT_CEILING));
        if (r.status != ReadStatus::Line) {
            EXPECT_EQ(r.status, ReadStatus::Eof);
            return lines;
        }
        lines.push_back(r.text);
    }
}

// Orphaned grandchildren come back to this process, so the tests can reap what they start.
class ProcTest : public ::testing::Test {
  protected:
    // Without this an orphan would go to another reaper and waitpid on it here would fail. The
    // setting stays on for the rest of the process.
    static void SetUpTestSuite() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's in place, so it needs a writable string, and
        // the folder is taken from that string afterwards.
        std::string templ = (fs::temp_directory_path() / "kv_proc_XXXXXX").string();
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        dir = templ;
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

// Kills and reaps an orphan this process adopted as subreaper.
void reap_orphan(pid_t pid) {
    ::kill(pid, SIGKILL);
    int status;
    // waitpid gives the pid back only for a child of this process, so this also proves that the
    // orphan was adopted.
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
}

TEST(LineSplitter, LineEndsAcrossChunks) {
    struct Case {
        std::vector<std::string> chunks;
        std::vector<std::string> lines;
    };
    // Each case is the chunks as they arrive, then the lines expected. In "a\r\r\n" the first "\r"
    // ends "a" and the following "\r\n" is one line end, which closes an empty line, hence {"a",
    // ""}.
    const std::vector<Case> cases = {
        {{"a\nb\n"}, {"a", "b"}},
        {{"10%\r20%\r30%\n"}, {"10%", "20%", "30%"}},
        {{"a\r\nb\r\n"}, {"a", "b"}},
        {{"a\r", "\nb"}, {"a", "b"}},        // "\r\n" split across two reads: one line end
        {{"a\r", "b\r", "\n"}, {"a", "b"}},  // lone "\r" then "\r\n"
        {{"a\r\r\n"}, {"a", ""}},
        {{"\n\n"}, {"", ""}},
        {{"x", "y", "z"}, {"xyz"}},  // last line without a line end
        {{"ok\xff", "\xc3", "\xa9\n"},
         {"ok" + R + "\xc3\xa9"}},  // a character split across reads stays whole
        {{"a\r"}, {"a"}},
    };
    for (const auto& c : cases) {
        kv::proc::LineSplitter split;
        std::vector<std::string> got;
        for (const auto& chunk : c.chunks) split.feed(chunk, got);
        // Text without a line end can come out only here: "x", "y", "z" complete no line while
        // being fed, and finish() gives "xyz". After "a\r" it must not add an empty line.
        if (auto last = split.finish()) got.push_back(*last);
        EXPECT_EQ(got, c.lines) << "first chunk: " << c.chunks[0];
    }
}

TEST_F(ProcTest, ReadsRedrawsBadBytesAndAnUnfinishedLastLine) {
    // The pause puts "\r" and "\n" into separate writes, so the reader is likely to meet them in
    // separate reads. They must still count as one line end, with no empty line between "cr" and
    // "end".
    Child child = Child::start(
        sh("printf '10%%\\r20%%\\r30%%\\n'; printf 'bad\\377byte\\n'; printf 'cr\\r'; sleep 0.1; "
           "printf '\\nend'"));
    EXPECT_EQ(all_lines(child),
              (std::vector<std::string>{"10%", "20%", "30%", "bad" + R + "byte", "cr", "end"}));
    // Reading again after the end reports the end again and does not block.
    EXPECT_EQ(child.read_line().status, ReadStatus::Eof);
    EXPECT_EQ(child.wait(), 0);
}

TEST_F(ProcTest, MergedAndSeparateStreams) {
    Child merged = Child::start(sh("echo out; echo err >&2"));
    auto lines = all_lines(merged);
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()), (std::set<std::string>{"out", "err"}));
    merged.wait();

    Options separate;
    separate.output = kv::proc::Output::Separate;
    Child child = Child::start(sh("echo out; echo err >&2; exit 3"), separate);
    // Two pipes have no common order, so the lines are compared as a set of stream and text,
    // whichever arrives first.
    std::set<std::pair<Stream, std::string>> got;
    for (auto r = child.read_line(); r.status == ReadStatus::Line; r = child.read_line())
        got.emplace(r.stream, r.text);
    EXPECT_EQ(got, (std::set<std::pair<Stream, std::string>>{{Stream::Out, "out"}, {Stream::Err, "err"}}));
    EXPECT_EQ(child.wait(), 3);
    EXPECT_EQ(child.returncode(), 3);
}

TEST_F(ProcTest, ExitCodesAndStandardInput) {
    Child killed = Child::start(sh("kill -9 $$"));
    // An end by signal is reported as the negative signal number, which cannot be mistaken for an
    // exit code, as those run from 0 to 255.
    EXPECT_EQ(killed.wait(), -9);

    // Standard input is /dev/null unless asked: a reader ends at once.
    EXPECT_EQ(kv::proc::run(sh("cat; echo end")).output, "end\n");

    Options piped;
    piped.input = kv::proc::Input::Pipe;
    Child cat = Child::start({"cat"}, piped);
    cat.write_stdin("x\ny");
    // cat ends only at the end of its input, so without this the read below would run into its
    // deadline. The "y" sent without a line end still comes back as a line.
    cat.close_stdin();
    EXPECT_EQ(all_lines(cat), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(cat.wait(), 0);

    Child gone = Child::start({"true"}, piped);
    // Once the child is collected its end of the pipe is closed, so the write below has no reader
    // and must fail.
    gone.wait();
    EXPECT_THROW(gone.write_stdin(std::string(1 << 20, 'x')), std::system_error);  // EPIPE, not SIGPIPE
}

TEST_F(ProcTest, EnvironmentAndWorkingFolder) {
    ::setenv("KV_PROC_DROPPED", "1", 1);
    Options o;
    o.cwd = dir;
    // A value of nullopt removes the variable. The script's "${KV_PROC_DROPPED-unset}" prints
    // "unset" only for a variable that is absent, so one merely made empty would fail the test.
    o.env_changes = {{"KV_PROC_SET", "hello world"}, {"KV_PROC_DROPPED", std::nullopt}};
    auto done = kv::proc::run(sh("echo \"$KV_PROC_SET\"; echo \"${KV_PROC_DROPPED-unset}\"; pwd -P"), o);
    // "pwd -P" prints the path with symbolic links resolved, so the expected folder is resolved
    // too; the temporary folder may lie behind a link.
    EXPECT_EQ(done.output, "hello world\nunset\n" + fs::canonical(dir).string() + "\n");
    ::unsetenv("KV_PROC_DROPPED");

    Options full;
    // This replaces the whole environment, so nothing of the parent's may show up. The program env
    // is run directly because a shell could add variables of its own.
    full.env = std::map<std::string, std::string>{{"PATH", "/usr/bin:/bin"}, {"ONLY", "1"}};
    auto env = kv::proc::run({"env"}, full);
    EXPECT_EQ(env.output, "ONLY=1\nPATH=/usr/bin:/bin\n");
    EXPECT_EQ(env.code, 0);
}

TEST_F(ProcTest, TwoPipesOnDescriptorsThreeAndFour) {
    int to_child[2], from_child[2];
    // Close-on-exec keeps the original four descriptors out of the child, so that only the copies
    // at 3 and 4 remain in its listing.
    ASSERT_EQ(::pipe2(to_child, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(from_child, O_CLOEXEC), 0);
    // An unrelated descriptor the parent holds open stays the parent's.
    const int stray = ::open("/dev/null", O_RDONLY);
    Options o;
    // The first of the pair becomes descriptor 3, which the script reads, and the second becomes
    // 4, which it writes.
    o.fds_3_4 = {to_child[0], from_child[1]};
    o.output = kv::proc::Output::Merged;
    // tr turns the newlines of the listing into spaces, so the "\n" that ends the text expected
    // from read_rest is not printed by the script. head stops after 5 bytes and does not need the
    // end of its input.
    Child child = Child::start(sh("ls /proc/self/fd | sort -n | tr '\\n' ' '; head -c 5 <&3 >&4"), o);
    ::close(to_child[0]);
    ::close(from_child[1]);
    ASSERT_EQ(::write(to_child[1], "hello", 5), 5);
    ::close(to_child[1]);
    char buf[16] = {};
    EXPECT_EQ(::read(from_child[0], buf, sizeof buf), 5);
    EXPECT_EQ(std::string(buf), "hello");
    // 0..4, and the one ls opens for its listing.
    EXPECT_EQ(child.read_rest(kv::proc::after(kv_test::WAIT_CEILING)), "0 1 2 3 4 5 \n");
    EXPECT_EQ(child.wait(), 0);
    ::close(from_child[0]);
    ::close(stray);
}

TEST_F(ProcTest, StartFailuresAreErrorsWithTheReason) {
    fs::path plain = dir / "not_executable";
    // A file made this way has no execute permission, which is what gives EACCES below.
    std::ofstream(plain) << "#!/bin/sh\n";
    struct Case {
        std::vector<std::string> argv;
        fs::path cwd;
        int err;
        std::string mention;
    };
    // In the third case the program exists and the working folder does not. The error number is
    // the same as for a missing program, so the message has to name the folder.
    const std::vector<Case> cases = {
        {{"kv-no-such-program-here"}, {}, ENOENT, "kv-no-such-program-here"},
        {{"/nonexistent/prog"}, {}, ENOENT, "/nonexistent/prog"},
        {{"true"}, dir / "missing", ENOENT, "missing"},
        {{plain.string()}, {}, EACCES, "not_executable"},
    };
    for (const auto& c : cases) {
        Options o;
        o.cwd = c.cwd;
        try {
            // Reaching the next line means that nothing was thrown, which is the failure.
            Child::start(c.argv, o);
            ADD_FAILURE() << "started " << c.argv[0];
        } catch (const kv::proc::StartError& e) {
            EXPECT_EQ(e.error_number(), c.err) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.mention), std::string::npos) << e.what();
        }
    }
    // An empty command is a caller's mistake and has its own exception type, apart from the
    // StartError of a system failure.
    EXPECT_THROW(Child::start({}), std::invalid_argument);
    Options bad_log;
    bad_log.output = kv::proc::Output::File;
    // The folder "no" does not exist, so the log cannot be opened; that too must arrive as a
    // StartError.
    bad_log.log_file = dir / "no" / "log.txt";
    EXPECT_THROW(Child::start({"true"}, bad_log), kv::proc::StartError);
}

TEST_F(ProcTest, DeadlinesEndReadsAndWaits) {
    Options o;
    o.new_process_group = true;
    Child child = Child::start(sh("echo first; exec sleep 600"), o);
    EXPECT_EQ(child.read_line(kv::proc::after(kv_test::WAIT_CEILING)).text, "first");
    auto start = steady::now();
    EXPECT_EQ(child.read_line(kv::proc::after(0.1)).status, ReadStatus::Timeout);
    // Running out of time gives an empty result and leaves the child running and uncollected,
    // which is why kill() below can still report -9.
    EXPECT_FALSE(child.wait_for(kv::proc::after(0.1)));
    EXPECT_FALSE(child.poll());
    EXPECT_LT(steady::now() - start, kv_test::SOON) << "the deadline, not the child's end";
    EXPECT_EQ(child.kill(), -9);

    // What came before the deadline is kept. A busy machine may not have let the shell speak within the
    // shortest deadline: then it is asked again with a longer one.
    kv::proc::Completed done;
    for (double deadline : {0.2, 1.0, 5.0}) {
        done = kv::proc::run(sh("echo partial; exec sleep 30"), o, kv::proc::after(deadline));
        if (!done.output.empty()) break;
    }
    // These checks look at the last attempt made, whether it printed something or was the longest
    // one.
    EXPECT_TRUE(done.timed_out);
    EXPECT_EQ(done.output, "partial\n");
    EXPECT_EQ(done.code, -9);
}

TEST_F(ProcTest, CaptureKeepsBothStreamsWholeAsBytes) {
    // 300 KB on each stream, interleaved, fills either pipe many times over unless both are read together.
    const std::string script =
        "i=0; while [ $i -lt 3000 ]; do printf 'o%099d' $i; printf 'e%099d' $i >&2; i=$((i+1)); done; "
        "printf '\\377\\r\\r\\nend' >&2; exit 3";
    // The callback receives the child's pid; -1 shows that it was not called.
    pid_t seen = -1;
    auto done = kv::proc::capture(sh(script), {}, kv::proc::after(kv_test::WAIT_CEILING), [&](pid_t pid) { seen = pid; });
    EXPECT_GT(seen, 0);
    EXPECT_FALSE(done.timed_out);
    EXPECT_EQ(done.code, 3);
    // 3000 rounds of one letter and 99 digits make 300000 bytes on each stream.
    ASSERT_EQ(done.out.size(), 300000u);
    EXPECT_EQ(done.out.substr(0, 4), "o000");
    // The 7 more bytes are \xff, \r, \r, \n and "end". Unlike read_line, capture neither replaces
    // the bad byte nor treats "\r" as a line end.
    ASSERT_EQ(done.err.size(), 300000u + 7);
    EXPECT_EQ(done.err.substr(300000), "\xff\r\r\nend");

    // Ended by a signal: the negative signal number. Past the deadline: the group killed.
    EXPECT_EQ(kv::proc::capture(sh("printf x; kill -SEGV $$")).code, -SIGSEGV);
    Options o;
    o.new_process_group = true;
    const auto start = steady::now();
    // The background sleep holds copies of both pipes. Killing the shell alone would leave them
    // open for 600 seconds, so the capture can end soon only if the whole group is killed.
    done = kv::proc::capture(sh("printf partial >&2; sleep 600 & wait"), o, kv::proc::after(0.5));
    EXPECT_TRUE(done.timed_out);
    EXPECT_EQ(done.code, -SIGKILL);
    EXPECT_LT(steady::now() - start, kv_test::SOON) << "the deadline, not the child's end";
    EXPECT_THROW(kv::proc::capture({(dir / "missing").string()}), kv::proc::StartError);
}

TEST_F(ProcTest, TerminateEscalatesToKillForAChildIgnoringTerm) {
    Options o;
    o.new_process_group = true;
    Child polite = Child::start(sh("echo ready; exec sleep 30"), o);
    polite.read_line();
    EXPECT_EQ(polite.terminate(5.0), -15);

    // An ignored signal stays ignored in the programs a shell starts, so the short sleeps survive
    // TERM as well and only KILL ends the loop.
    Child stubborn = Child::start(sh("trap '' TERM; echo ready; while :; do sleep 0.05; done"), o);
    ASSERT_EQ(stubborn.read_line(kv::proc::after(kv_test::WAIT_CEILING)).text, "ready");
    auto start = steady::now();
    EXPECT_EQ(stubborn.terminate(0.3, true), -9);
    // The child must be given the whole 0.3 seconds before the kill.
    EXPECT_GE(steady::now() - start, std::chrono::milliseconds(300));
    EXPECT_FALSE(stubborn.send_signal(SIGTERM));  // already collected
}

// A program started in the background by a shell ignores SIGINT; a child it starts in a group of its own
// still ends on the interrupt the program sends it (a job's Stop).
TEST_F(ProcTest, AChildOfItsOwnGroupHearsTheInterruptItsParentIgnores) {
    struct sigaction ign = {};
    struct sigaction before = {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    // An ignored signal stays ignored across fork and exec, so this has to be in force while both
    // children start. The old action is put back right after, before any check that could leave
    // the test early.
    ASSERT_EQ(::sigaction(SIGINT, &ign, &before), 0);
    Options o;
    o.new_process_group = true;
    // (Long-lived, so a busy machine cannot end either by itself before it is looked at.)
    Child own = Child::start(sh("echo ready; exec sleep 600"), o);
    Child shared = Child::start(sh("echo ready; exec sleep 600"));
    ::sigaction(SIGINT, &before, nullptr);
    for (Child* c : {&own, &shared})
        ASSERT_EQ(c->read_line(kv::proc::after(kv_test::WAIT_CEILING)).text, "ready");
    ASSERT_TRUE(own.send_signal(SIGINT, true));
    // The result is optional: a wait that times out is empty and differs from -SIGINT, so it fails
    // here.
    EXPECT_EQ(own.wait_for(kv::proc::after(kv_test::WAIT_CEILING)), -SIGINT);
    // One of this process's own group keeps what it was given, as a shell's child does.
    ASSERT_TRUE(shared.send_signal(SIGINT));
    EXPECT_FALSE(shared.wait_for(kv::proc::after(0.3))) << "it ignores the interrupt as its parent did";
    EXPECT_EQ(shared.kill(), -9);
}

TEST_F(ProcTest, TerminatingTheGroupReachesGrandchildren) {
    Options o;
    o.new_process_group = true;
    // A shell running a script leaves background jobs in its own group, so the sleep shares the
    // child's group; "$!" prints its pid.
    Child child = Child::start(sh("sleep 600 & echo $!; wait"), o);
    auto r = child.read_line(kv::proc::after(kv_test::WAIT_CEILING));
    ASSERT_EQ(r.status, ReadStatus::Line);
    pid_t grandchild = std::stoi(r.text);
    EXPECT_EQ(::getpgid(grandchild), child.pid());
    auto start = steady::now();
    child.terminate(kv_test::SLOW_SECONDS, true);
    EXPECT_LT(steady::now() - start, kv_test::SOON);  // no waiting on an ended, uncollected member
    int status = 0;
    ASSERT_EQ(::waitpid(grandchild, &status, 0), grandchild);  // adopted by this process, which reaps it
    // Which signal ended it does not matter, only that it did not end by itself.
    EXPECT_TRUE(WIFSIGNALED(status));
}

TEST_F(ProcTest, DroppingAChildEndsIt) {
    pid_t pid;
    {
        Child child = Child::start({"sleep", "30"});
        pid = child.pid();
        // Signal 0 sends nothing and only asks whether the pid exists. It would succeed for an
        // ended but uncollected child too, so the -1 after the block shows that the destructor
        // also collected it.
        EXPECT_EQ(::kill(pid, 0), 0);
    }
    EXPECT_EQ(::kill(pid, 0), -1);  // killed and collected
}

TEST_F(ProcTest, DetachedChildOutlivesItsParent) {
    // A separate parent process starts the detached child and exits at once.
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    fs::path log = dir / "server.log";
    pid_t parent = ::fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
        ::close(report[0]);
        // Sent as it is if the start fails, so the reader gets an answer instead of waiting, and
        // its check for a pid above 0 fails.
        pid_t pid = -1;
        // No exception may leave this block: the forked copy would otherwise carry on as a second
        // test run instead of reaching _exit.
        try {
            Options o;
            o.detached = true;
            o.output = kv::proc::Output::File;
            o.log_file = log;
            // This object is destroyed at the end of the try block, yet the server must live on. A
            // detached child is not ended by dropping it, unlike the one in DroppingAChildEndsIt.
            Child server = Child::start(sh("echo started; exec sleep 30"), o);
            pid = server.pid();
        } catch (...) {
        }
        ssize_t n = ::write(report[1], &pid, sizeof pid);
        ::_exit(n == sizeof pid ? 0 : 1);
    }
    ::close(report[1]);
    pid_t server = -1;
    ASSERT_EQ(::read(report[0], &server, sizeof server), static_cast<ssize_t>(sizeof server));
    ::close(report[0]);
    int status;
    ASSERT_EQ(::waitpid(parent, &status, 0), parent);
    ASSERT_GT(server, 0);

    EXPECT_EQ(::kill(server, 0), 0);  // still running with its parent gone
    // The server leads a session of its own, so it is apart from the session its parent ran in.
    EXPECT_EQ(::getsid(server), server);
    std::string text;
    // The server writes its log in its own time, so the file may still be missing or empty. The
    // result is not checked here because the comparison below shows what was read.
    kv_test::eventually([&] { return !(text = kv::fs::read_text(log).value_or("")).empty(); });
    EXPECT_EQ(text, "started\n");
    reap_orphan(server);
}

TEST_F(ProcTest, CtrlCEndsWaitsOnTheMainThreadOnly) {
    kv::install_sigint_handler();
    // Clears an interrupt still pending from earlier, which would end the first wait before the
    // thread below has pressed anything.
    kv::acknowledge_interrupts();
    Child child = Child::start({"sleep", "30"});
    std::thread presser([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        kv::simulate_interrupt();
    });
    EXPECT_THROW(child.read_line(kv::proc::after(kv_test::WAIT_CEILING)), kv::Interrupted);
    presser.join();
    // The interrupted read left the child running, so the same child can serve for the wait()
    // below and is killed at the end.
    EXPECT_FALSE(child.poll());  // the child is the caller's to end

    presser = std::thread([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        kv::simulate_interrupt();
    });
    EXPECT_THROW(child.wait(), kv::Interrupted);
    presser.join();

    // Another thread's waits never throw; they run to their deadline.
    kv::simulate_interrupt();
    // Starts as a value the read must not return here, so a read that sets nothing cannot pass as
    // a time-out.
    ReadStatus status = ReadStatus::Line;
    std::thread reader([&] { status = child.read_line(kv::proc::after(0.1)).status; });
    reader.join();
    EXPECT_EQ(status, ReadStatus::Timeout);
    kv::acknowledge_interrupts();

    Options quiet;
    quiet.interruptible = false;
    Child steady_child = Child::start({"sleep", "30"}, quiet);
    kv::simulate_interrupt();
    // This runs on the main thread with an interrupt pending, so only the option keeps the read
    // from throwing.
    EXPECT_EQ(steady_child.read_line(kv::proc::after(0.05)).status, ReadStatus::Timeout);
    kv::acknowledge_interrupts();
    EXPECT_EQ(child.kill(), -9);
}

TEST_F(ProcTest, StartingFromManyThreadsAtOnce) {
    // Each pipe is close-on-exec, so no child holds another's pipe open and every read ends promptly.
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is copied because the loop goes on changing it while the thread runs. The threads only
        // count their successes, and 4 threads of 15 runs must give 60.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 15; ++i) {
                std::string word = std::to_string(t) + "-" + std::to_string(i);
                auto done = kv::proc::run({"echo", word}, {}, kv::proc::after(kv_test::WAIT_CEILING));
                if (!done.timed_out && done.code == 0 && done.output == word + "\n") ++good;
            }
        });
    }
    Child slow = Child::start({"sleep", "30"});  // a long-lived sibling started meanwhile
    for (auto& th : threads) th.join();
    EXPECT_EQ(good.load(), 60);
    slow.kill();
}

TEST_F(ProcTest, WhichFindsRunnablePrograms) {
    auto found = kv::proc::which("sh");
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->is_absolute());
    EXPECT_FALSE(kv::proc::which("kv-no-such-program-here"));
    EXPECT_FALSE(kv::proc::which(""));

    fs::path tool = dir / "tool";
    std::ofstream(tool) << "#!/bin/sh\necho tool\n";
    fs::create_directory(dir / "other");
    std::ofstream(dir / "other" / "tool") << "not runnable\n";
    // A file of the right name without execute permission is not a match.
    EXPECT_FALSE(kv::proc::which("tool", (dir / "other").string()));
    fs::permissions(tool, fs::perms::owner_all);
    // The search passes over the plain file in the first folder and goes on to the second.
    EXPECT_EQ(kv::proc::which("tool", (dir / "other").string() + ":" + dir.string()), tool);
    // A name that is already a path is checked as it stands, without a search path being given.
    EXPECT_EQ(kv::proc::which(tool.string()), tool);

    Options o;
    o.env_changes = {{"PATH", dir.string() + ":/usr/bin:/bin"}};
    EXPECT_EQ(kv::proc::run({"tool"}, o).output, "tool\n");  // looked up on the child's PATH
}

TEST(ShellLine, PastedIntoAShellGivesBackTheVeryWords) {
    // Each word is paired with its quoted form. A single quote cannot stand inside single quotes,
    // so "it's" closes them, adds an escaped quote and opens them again: 'it'\''s'.
    const std::vector<std::pair<std::string, std::string>> words = {
        {"/opt/korvane/Episode1/voicetake", "/opt/korvane/Episode1/voicetake"},
        {"--port", "--port"},
        {"--port=7860", "'--port=7860'"},  // a first word with "=" would set a variable
        {"a,b:c@d%e+f", "a,b:c@d%e+f"},
        {"", "''"},
        {"my tools", "'my tools'"},
        {"say \"hi\"", "'say \"hi\"'"},
        {"$HOME", "'$HOME'"},
        {"it's", "'it'\\''s'"},
        {"~", "'~'"},
        {"a=b", "'a=b'"},
        {"*", "'*'"},
        {"`id`", "'`id`'"},
        {"two\nlines\tand\\back", "'two\nlines\tand\\back'"},
        {"caf\xc3\xa9", "'caf\xc3\xa9'"},
    };
    // printf repeats its format for each argument left, so every word comes out followed by "|"
    // and even the empty word leaves a trace.
    std::vector<std::string> argv = {"printf", "%s|"};
    std::string expected;
    for (const auto& [word, shown] : words) {
        EXPECT_EQ(kv::proc::shell_word(word), shown) << word;
        argv.push_back(word);
        expected += word + "|";
    }
    const std::string line = kv::proc::shell_line(argv);
    // "printf" is 6 characters, the space 1 and the quoted format 5, which makes 12. Unquoted, the
    // "|" would start a pipeline.
    EXPECT_EQ(line.substr(0, 12), "printf '%s|'");
    // A real shell splits the line again, so the quoting is tested by its effect and not only
    // against the table.
    const auto ran = kv::proc::capture({"/bin/sh", "-c", line});
    EXPECT_EQ(ran.code, 0) << ran.err;
    EXPECT_EQ(ran.out, expected);
    EXPECT_EQ(kv::proc::shell_line({}), "");
}

}  // namespace

