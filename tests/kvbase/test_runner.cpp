/*
 * Runs real /bin/sh scripts through the process runner and compares exit codes, output tails,
 * logs, screen text and timing. The fixture gives each test its own folder, known waits and no
 * credentials, and fails a test that leaves a child unreaped. In most interrupt tests a second
 * thread polls the log for a "ready <pid>" line while the run call blocks, then interrupts both
 * this program and that pid. Screen tests point file descriptor 1 elsewhere, so stdout is flushed
 * around the swap. Waits, interrupt state and credentials path belong to the whole process, hence
 * the resets in SetUp and TearDown.
 */
#include "kvbase/runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "common/interrupt.h"
#include "common/proc.h"
#include "kvbase/errors.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace fs = std::filesystem;
using kv_test::slurp;
using kv_test::spit;
using kv_test::TempDir;
using namespace kvbase::runner;
using kvbase::errors::KVError;
using kvbase::errors::KVInterrupted;

namespace {

const std::string SH = "/bin/sh";

// The script travels as one argument, so it needs no outer quoting. The shell is the runner's
// direct child, which makes $$ in a script the pid to signal.
std::vector<std::string> sh(const std::string& script) {
    return {SH, "-c", script};
}

// Processes whose parent is this test program (zombies included: they were not reaped).
std::vector<pid_t> my_children() {
    std::vector<pid_t> out;
    for (auto& e : fs::directory_iterator("/proc")) {
        std::string name = e.path().filename().string();
        // Entries of /proc that are not all digits are not processes.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string stat = slurp(e.path() / "stat");
        // The command name sits in parentheses and may itself hold spaces or ")", so the last ")"
        // is the one to trust. In "12 (a) b) S 7" the text two places after it is "S 7": the
        // state, then the parent pid.
        size_t close = stat.rfind(')');
        // An empty stat text has no ")", and npos + 2 would wrap round to a wrong offset.
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 2));
        char state;
        pid_t ppid;
        rest >> state >> ppid;
        if (ppid == ::getpid()) out.push_back(std::stoi(name));
    }
    return out;
}

bool wait_until(const std::function<bool()>& ok, double seconds = kv_test::WAIT_CEILING) {
    // The steady clock keeps the limit right when the system time is changed.
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (ok()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One last look, for a condition that came true during the final sleep.
    return ok();
}

// Sends fd 1 to a file for its lifetime.
class CaptureStdout {
  public:
    explicit CaptureStdout(const fs::path& file) {
        // Text still buffered belongs to the old stdout; without this flush it would end up in the
        // file.
        std::fflush(stdout);
        saved_ = ::dup(1);
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 1);
        ::close(fd);
    }
    ~CaptureStdout() {
        // What was printed during the capture must reach the file before descriptor 1 is put back.
        std::fflush(stdout);
        // A failed write, as on /dev/full, leaves the error mark on the stream, and later tests
        // share that stream.
        std::clearerr(stdout);
        ::dup2(saved_, 1);
        ::close(saved_);
    }

  private:
    int saved_;
};

double seconds_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// The runner's waits before it escalates, long beside what a busy machine adds to a step, so the bounds
// below tell one stage of the stop from the next.
constexpr double WAIT = 5.0;
// Seconds taken off the upper bounds. With WAIT at 5, a stop in the first stage must take under
// 3.5 s, one in the second from 5 to under 8.5 s, and one after two full waits from 10 to under
// 13.5 s.
constexpr double MARGIN = 1.5;

class RunnerTest : public ::testing::Test {
  protected:
    TempDir tmp;
    void SetUp() override {
        kv::install_sigint_handler();
        kv::acknowledge_interrupts();
        set_waits({WAIT, WAIT, 0.1});
        // The file does not exist in the new folder, so keys kept on the machine cannot slip into
        // a child's environment.
        set_credentials_file((tmp.path / "no-credentials.json").string());
    }
    void TearDown() override {
        set_waits({});
        set_credentials_file("");
        kv::acknowledge_interrupts();
        // Zombies count as children here, so this passes when each child has been waited for as
        // well as ended.
        EXPECT_TRUE(wait_until([] { return my_children().empty(); })) << "a child was left behind";
    }
};

// Presses Ctrl+C once the log shows `marker`: the break goes to the child (as the terminal's would) and to
// this program.
// `pressed`, when given, gets the moment of the first press: waits are measured from there, not from before the
// child started, so a slow start on a busy machine does not count.
std::thread ctrl_c_when(const fs::path& log, const std::string& marker,
                        std::vector<pid_t> (*pids)(const std::string&), int presses = 1,
                        double between = 0.0, std::chrono::steady_clock::time_point* pressed = nullptr) {
    // Captures by copy, because the thread outlives this call and its reference parameters.
    // `pressed` is copied as a pointer: the caller's variable must live until the join and be read
    // after it.
    return std::thread([=] {
        // The header holds the command text too, so only an output line counts.
        wait_until([&] { return slurp(log).find("\n" + marker) != std::string::npos; });
        // Taken before the interrupt goes out, so the measured time covers the whole stop.
        if (pressed) *pressed = std::chrono::steady_clock::now();
        kv::simulate_interrupt();
        for (pid_t pid : pids(slurp(log))) ::kill(pid, SIGINT);
        // Starts at 1 because the first press is already done. Further presses reach this program
        // but not the child.
        for (int i = 1; i < presses; ++i) {
            std::this_thread::sleep_for(std::chrono::duration<double>(between));
            kv::simulate_interrupt();
        }
    });
}

// The pids printed as "ready <pid>" lines.
std::vector<pid_t> ready_pids(const std::string& text) {
    // "ready 412" gives 412. The log's header lines begin with "# ", so the script text quoted
    // there does not match.
    std::vector<pid_t> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("ready ", 0) == 0) out.push_back(std::stoi(line.substr(6)));
    return out;
}

// The shell runs its trap once the current sleep is over, so the short sleep keeps the reaction
// quick. "ready" comes after the trap is set; a signal sent on seeing it cannot arrive too early.
const char* STOPS = "trap 'echo stopping; exit 4' INT; echo ready $$; while :; do sleep 0.02; done";
// Ignores the interrupt but leaves SIGTERM at its default, so a termination ends it.
const char* IGNORES = "trap '' INT; echo ready $$; while :; do sleep 0.02; done";

}  // namespace

TEST(Quote, ForPastingIntoAShell) {
    // Quotes go round the words that need them, here the path with a space; the plain ones stay
    // bare.
    EXPECT_EQ(quote({"/opt/my tools/x", "--flag", "3"}), "'/opt/my tools/x' --flag 3");
    // An empty word must come out as '' or the shell would drop the argument.
    EXPECT_EQ(quote({"a\"b", "tab\there", ""}), "'a\"b' 'tab\there' ''");
    EXPECT_EQ(quote({}), "");
}

TEST_F(RunnerTest, ChildEnvironment) {
    ::setenv("PYTHONIOENCODING", "latin-1", 1);
    // The variable is set in this process first, to show that an inherited value beats the
    // runner's own default.
    Env env = child_environment({{"MINE", "1"}});
    ::unsetenv("PYTHONIOENCODING");
    EXPECT_EQ(env["PYTHONIOENCODING"], "latin-1");
    EXPECT_EQ(env["PYTHONUNBUFFERED"], "1");
    EXPECT_EQ(env["MINE"], "1");
    EXPECT_EQ(env["PATH"], std::getenv("PATH"));
    // The caller's value wins over the runner's "1".
    EXPECT_EQ(child_environment({{"PYTHONUNBUFFERED", "0"}})["PYTHONUNBUFFERED"], "0");
    ::setenv("KV_TEST_INHERITED", "from the parent", 1);
    // UNSET takes an inherited variable out of the result altogether, where an empty string would
    // still leave it defined. The next check shows that it is inherited otherwise.
    EXPECT_EQ(child_environment({{"KV_TEST_INHERITED", UNSET}}).count("KV_TEST_INHERITED"), 0u);
    EXPECT_EQ(child_environment({})["KV_TEST_INHERITED"], "from the parent");
    ::unsetenv("KV_TEST_INHERITED");
}

TEST_F(RunnerTest, StockKeysReachTheChild) {
    fs::path creds = tmp.path / "credentials.json";
    // Covers four cases: a padded key is trimmed, a number is dropped, an unfamiliar name is read
    // but gets no variable, and entries outside "keys" are ignored.
    spit(creds, R"({"keys": {"pexels": "  pk  ", "pixabay": 12, "other": "o"}, "more": 1})");
    set_credentials_file("  " + creds.string() + "  ");
    EXPECT_EQ(credentials_path(), creds.string());
    EXPECT_EQ(read_keys(),
              (std::vector<std::pair<std::string, std::string>>{{"pexels", "pk"}, {"other", "o"}}));
    ::unsetenv("PEXELS_API_KEY");
    ::unsetenv("PIXABAY_API_KEY");
    // Both variables were removed just above, since a key already in this process's environment
    // could change the answer.
    EXPECT_EQ(key_environment(), (Env{{"PEXELS_API_KEY", "pk"}}));
    // A value of nothing but spaces counts as not set, so the key from the file is still offered.
    Env blank = {{"PEXELS_API_KEY", "   "}};
    EXPECT_EQ(key_environment(&blank), (Env{{"PEXELS_API_KEY", "pk"}}));
    Env set = {{"PEXELS_API_KEY", "mine"}};
    // Empty means nothing to add: the environment passed in already has a real key.
    EXPECT_TRUE(key_environment(&set).empty());
    EXPECT_EQ(child_environment({{"PEXELS_API_KEY", "caller"}})["PEXELS_API_KEY"], "caller");

    // The same key seen from the far end, as the script's own output.
    Result r = run(sh("echo \"$PEXELS_API_KEY\""), "", {}, "", false);
    EXPECT_EQ(r.tail, std::vector<std::string>{"pk"});

    struct Bad {
        const char* text;
    };
    // In turn: a byte order mark, a list in place of the key table, a list at the top, broken JSON
    // and a byte that is not UTF-8. Each must give no keys, without an exception.
    for (const char* bad : {"\xEF\xBB\xBF{\"keys\": {\"pexels\": \"k\"}}", "{\"keys\": [\"k\"]}", "[1]",
                            "{oops", "{\"keys\": {\"pexels\": \"\xff\"}}"}) {
        spit(creds, bad);
        EXPECT_TRUE(read_keys().empty()) << bad;
    }
    EXPECT_TRUE(read_keys((tmp.path / "missing.json").string()).empty());
}

TEST_F(RunnerTest, CredentialsPathOrder) {
    const char* home = std::getenv("HOME");
    // Copied because a later setenv may invalidate the pointer that getenv returned.
    std::string old_home = home ? home : "";
    ::setenv("HOME", tmp.path.c_str(), 1);
    ::setenv("KV_TEST_DIR", "/data/k", 1);
    // From here the sources are tried against each other: the path set in code,
    // EPISODE_CREDENTIALS, LOCALAPPDATA, APPDATA, then the home folder. Blank text at one level
    // passes the choice on to the next.
    set_credentials_file("   ");
    ::setenv("EPISODE_CREDENTIALS", "  ", 1);
    ::setenv("LOCALAPPDATA", "", 1);
    ::setenv("APPDATA", "/roaming", 1);
    EXPECT_EQ(credentials_path(), "/roaming/Korvane/credentials.json");
    ::unsetenv("APPDATA");
    EXPECT_EQ(credentials_path(), (tmp.path / "Korvane" / "credentials.json").string());
    ::setenv("LOCALAPPDATA", "/local", 1);
    EXPECT_EQ(credentials_path(), "/local/Korvane/credentials.json");
    ::setenv("EPISODE_CREDENTIALS", "${KV_TEST_DIR}/a/../c.json", 1);
    // Expands to /data/k/a/../c.json, then the ".." removes "a" and leaves /data/k/c.json.
    EXPECT_EQ(credentials_path(), "/data/k/c.json");
    // EPISODE_CREDENTIALS is still set here, so this also shows that the path set in code comes
    // first.
    set_credentials_file(" %KV_TEST_DIR%/s.json ");
    EXPECT_EQ(credentials_path(), "/data/k/s.json");
    set_credentials_file("~/x/$KV_TEST_DIR/$NOT_SET_ANYWHERE");
    // "~" becomes the test's HOME, the double slash before "data" collapses, and a variable that
    // is not set stays as typed.
    EXPECT_EQ(credentials_path(), (tmp.path / "x/data/k/$NOT_SET_ANYWHERE").string());
    ::unsetenv("EPISODE_CREDENTIALS");
    ::unsetenv("LOCALAPPDATA");
    ::unsetenv("KV_TEST_DIR");
    ::setenv("HOME", old_home.c_str(), 1);
}

TEST_F(RunnerTest, LinesReachTailLogAndScreen) {
    // Neither "logs" nor "deep" exists yet; the runner has to make both for the log.
    fs::path log = tmp.path / "logs" / "deep" / "voice.log";
    fs::path screen = tmp.path / "screen.txt";
    Result r;
    {
        CaptureStdout capture(screen);
        // printf in the child makes the line ends. "\r\n" ends one line, a lone "\r" ends one too,
        // as in the progress figures, two "\n" in a row give an empty line, and "last" counts
        // without any line end. The two bytes that are not UTF-8 each become U+FFFD.
        r = run(sh("printf 'one\\r\\ntwo\\n\\n10%%\\r20%%\\r30%%\\rbad \\377\\376 end\\nlast'; exit 0"),
                tmp.path.string(), {}, log.string(), true, "voice");
    }
    const std::vector<std::string> lines = {
        "one", "two", "", "10%", "20%", "30%", "bad \xEF\xBF\xBD\xEF\xBF\xBD end", "last"};
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.tail, lines);
    EXPECT_EQ(r.label, "voice");
    EXPECT_EQ(r.log_path, log.string());
    // The log opens with the label, the command ready for pasting, the working folder and a blank
    // line. A single quote inside a quoted word is written as '\''.
    std::string header =
        "# voice\n# " + SH +
        " -c 'printf '\\''one\\r\\ntwo\\n\\n10%%\\r20%%\\r30%%\\rbad \\377\\376 end\\nlast'\\''; exit 0'\n# cwd: " +
        tmp.path.string() + "\n\n";
    std::string body;
    std::string shown;
    for (const auto& l : lines) {
        // The log gets the bare line, the screen the same line behind four spaces.
        body += l + "\n";
        shown += "    " + l + "\n";
    }
    EXPECT_EQ(slurp(log), header + body);
    EXPECT_EQ(slurp(screen), shown);
}

TEST_F(RunnerTest, TailKeepsTheLastLinesAndTheErrorShowsEight) {
    fs::path log = tmp.path / "t.log";
    Result r = run(sh("i=1; while [ $i -le 100 ]; do echo line$i; i=$((i+1)); done"), "", {}, "", false);
    // Of 100 lines the tail holds the last 25, so it starts at line76.
    ASSERT_EQ(r.tail.size(), 25u);
    EXPECT_EQ(r.tail.front(), "line76");
    EXPECT_EQ(r.tail.back(), "line100");
    try {
        run_or_raise(sh("i=1; while [ $i -le 100 ]; do echo line$i; i=$((i+1)); done; exit 2"),
                     "the voice was not made", "episode voice 3", "", {}, log.string(), false, "voicetake");
        FAIL();
    } catch (const KVError& e) {
        EXPECT_STREQ(e.what(), "the voice was not made");
        EXPECT_EQ(e.why(), "voicetake exited with code 2");
        EXPECT_EQ(e.fix(), "episode voice 3");
        // One heading, eight lines from line93 to line100, and the log path make ten.
        ASSERT_EQ(e.detail().size(), 10u);
        EXPECT_EQ(e.detail()[0], "last lines of its output:");
        EXPECT_EQ(e.detail()[1], "  line93");
        EXPECT_EQ(e.detail()[8], "  line100");
        EXPECT_EQ(e.detail()[9], "full log: " + log.string());
        EXPECT_EQ(e.exit_code(), 1);
    }
}

TEST_F(RunnerTest, NonZeroExits) {
    Result r = run(sh("exit 3"), "", {}, "", false);
    EXPECT_EQ(r.code, 3);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.log_path, "");
    fs::path log = tmp.path / "quiet.log";
    try {
        run_or_raise(sh("exit 3"), "w", "f", "", {}, log.string(), false);
        FAIL();
    } catch (const KVError& e) {
        // With no label given, the program's file name is used.
        EXPECT_EQ(e.why(), "sh exited with code 3");
        // The child printed nothing, so the heading for its last lines is left out along with
        // them.
        EXPECT_EQ(e.detail(), std::vector<std::string>{"full log: " + log.string()});
    }
    try {
        run_or_raise(sh("exit 3"), "w", "f", "", {}, "", false);
        FAIL();
    } catch (const KVError& e) {
        EXPECT_TRUE(e.detail().empty());
    }
    // The shell kills itself. Death by a signal is reported as the negative signal number, which
    // keeps it apart from ordinary exit codes.
    EXPECT_EQ(run(sh("kill -TERM $$"), "", {}, "", false).code, -SIGTERM);
}

TEST_F(RunnerTest, StartFailures) {
    fs::path log = tmp.path / "start.log";
    try {
        run({"/no/such/dir/nope", "a b"}, "", {}, log.string(), false);
        FAIL();
    } catch (const KVError& e) {
        EXPECT_STREQ(e.what(), "could not start nope");
        EXPECT_EQ(e.why(), "No such file or directory");
        EXPECT_EQ(e.fix(), "check that this exists and is runnable:  /no/such/dir/nope");
        EXPECT_EQ(e.detail(), std::vector<std::string>{"command: /no/such/dir/nope 'a b'"});
    }
    // The header is written before the start is tried, so a failed start still leaves a log naming
    // the command. Without a label the first line says "command".
    EXPECT_EQ(slurp(log),
              "# command\n# /no/such/dir/nope 'a b'\n# cwd: " + fs::current_path().string() + "\n\n");
    // Exists but may not be executed, which gives a different reason from a missing file.
    spit(tmp.path / "not-exec", "#!/bin/sh\n");
    try {
        run({(tmp.path / "not-exec").string()}, "", {}, "", false, "tool");
        FAIL();
    } catch (const KVError& e) {
        EXPECT_STREQ(e.what(), "could not start tool");
        EXPECT_EQ(e.why(), "Permission denied");
    }
    // A missing working folder is reported as a KVError as well, though the program itself exists.
    EXPECT_THROW(run({SH, "-c", "true"}, (tmp.path / "no-folder").string(), {}, "", false), KVError);
    // A failed start must leave no process recorded for this thread.
    EXPECT_FALSE(live_process(std::this_thread::get_id()));
}

TEST_F(RunnerTest, WorkingFolderAndLiveProcess) {
    Result r = run(sh("pwd"), "", {}, "", false);
    // An empty folder argument means the caller's current one.
    EXPECT_EQ(r.tail, std::vector<std::string>{fs::current_path().string()});
    std::thread::id me = std::this_thread::get_id();
    std::optional<pid_t> seen;
    // The child lives until the watcher has seen it (or 20 s pass), however slowly the watcher gets to look.
    const fs::path looked = tmp.path / "looked";
    std::thread watcher([&] {
        // Processes are looked up by the thread that called run, so the watcher asks with the main
        // thread's id rather than its own.
        wait_until([&] { return (seen = live_process(me)).has_value(); });
        // Making this file is what releases the child, and it is made even if the wait gave up.
        spit(looked, "");
    });
    run(sh("n=0; while [ ! -e '" + looked.string() + "' ] && [ $n -lt 2000 ]; do sleep 0.01; n=$((n+1)); done"),
        "", {}, "", false);
    // `seen` is written by the watcher, so it is read after the join.
    watcher.join();
    EXPECT_TRUE(seen.has_value());
    EXPECT_FALSE(live_process(me));
    EXPECT_FALSE(live_process(watcher.get_id()));
}

TEST_F(RunnerTest, CtrlCWithAChildThatStops) {
    fs::path log = tmp.path / "stop.log";
    std::chrono::steady_clock::time_point pressed;
    auto presser = ctrl_c_when(log, "ready ", ready_pids, 1, 0.0, &pressed);
    // The child's trap exits with 4, yet the caller gets the interrupt, not a result with that
    // code.
    EXPECT_THROW(run(sh(STOPS), "", {}, log.string(), false, "stops"), kv::Interrupted);
    presser.join();
    EXPECT_LT(seconds_since(pressed), WAIT - MARGIN) << "the child stopped at the press, before the first wait ran out";
    EXPECT_NE(slurp(log).find("ready"), std::string::npos);
    EXPECT_FALSE(live_process(std::this_thread::get_id()));
    EXPECT_TRUE(my_children().empty());
}

TEST_F(RunnerTest, CtrlCWithAChildThatIgnoresIt) {
    fs::path log = tmp.path / "ignore.log";
    std::chrono::steady_clock::time_point pressed;
    auto presser = ctrl_c_when(log, "ready ", ready_pids, 1, 0.0, &pressed);
    EXPECT_THROW(run(sh(IGNORES), "", {}, log.string(), false), kv::Interrupted);
    presser.join();
    double took = seconds_since(pressed);
    // The child ignores the interrupt, so the first wait has to run out in full before the
    // termination is sent.
    EXPECT_GE(took, WAIT);
    EXPECT_LT(took, 2 * WAIT - MARGIN) << "ended by the termination after the first wait";
    EXPECT_TRUE(my_children().empty());
    // Through run_or_raise the interrupt becomes the step's own KVInterrupted.
    fs::path log2 = tmp.path / "ignore2.log";
    // A fresh log matters: in the old one the presser would find the earlier "ready" line and
    // press before this child is up.
    auto again = ctrl_c_when(log2, "ready ", ready_pids);
    try {
        run_or_raise(sh(IGNORES), "the voice step stopped", "episode voice 2", "", {}, log2.string(), false);
        FAIL();
    } catch (const KVInterrupted& e) {
        // 130 is the shell's custom for a program ended by Ctrl+C: 128 plus SIGINT, which is 2.
        EXPECT_EQ(e.exit_code(), 130);
        EXPECT_EQ(e.fix(), "episode voice 2");
    }
    again.join();
}

TEST_F(RunnerTest, CtrlCWithAChildThatIgnoresTerminationToo) {
    // Both waits must run out here and no time is measured, so they are kept short.
    set_waits({0.2, 0.2, 0.1});
    fs::path log = tmp.path / "stubborn.log";
    auto presser = ctrl_c_when(log, "ready ", ready_pids);
    // Neither signal has any effect on this child, so it takes SIGKILL, which cannot be ignored,
    // to end it.
    EXPECT_THROW(
        run(sh("trap '' INT TERM; echo ready $$; while :; do sleep 0.02; done"), "", {}, log.string(), false),
        kv::Interrupted);
    presser.join();
    EXPECT_TRUE(my_children().empty());
}

TEST_F(RunnerTest, SecondCtrlCEndsTheWaitAtOnce) {
    set_waits({WAIT, WAIT, 0.1});
    fs::path log = tmp.path / "twice.log";
    std::chrono::steady_clock::time_point pressed;
    // Two presses 0.2 s apart, the second well inside the first wait of 5 s.
    auto presser = ctrl_c_when(log, "ready ", ready_pids, 2, 0.2, &pressed);
    EXPECT_THROW(run(sh(IGNORES), "", {}, log.string(), false), kv::Interrupted);
    presser.join();
    EXPECT_LT(seconds_since(pressed), WAIT - MARGIN) << "the second press, not the first wait";
    // The child was left running for the caller to deal with; this test ends it.
    auto pids = ready_pids(slurp(log));
    // Stops the test here if there is no pid, because pids[0] is used below.
    ASSERT_EQ(pids.size(), 1u);
    // Signal 0 delivers nothing; a return of 0 shows that the pid still exists. The kill and
    // waitpid that follow are needed, or TearDown would find the child.
    EXPECT_EQ(::kill(pids[0], 0), 0);
    ::kill(pids[0], SIGKILL);
    ::waitpid(pids[0], nullptr, 0);
}

TEST_F(RunnerTest, AFailedScreenWriteStillReapsTheChild) {
    // Writes to /dev/full fail with "no space left", a simple way to get a broken screen.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    fs::path log = tmp.path / "full.log";
    {
        CaptureStdout capture("/dev/full");
        // The script loops for ever, so the error can come back with no child left only if the
        // runner ends the child itself.
        EXPECT_THROW(run(sh("echo ready; while :; do sleep 0.02; done"), "", {}, log.string(), true),
                     std::system_error);
    }
    EXPECT_TRUE(my_children().empty());
    EXPECT_FALSE(live_process(std::this_thread::get_id()));
}

TEST_F(RunnerTest, AClosedScreenIsAFailedWriteNotTheEnd) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    // Same order as in CaptureStdout: earlier text goes out before descriptor 1 becomes the pipe
    // with no reader.
    std::fflush(stdout);
    int saved = ::dup(1);
    ::dup2(fds[1], 1);
    ::close(fds[1]);
    // Writing to a pipe with no reader raises SIGPIPE, which by default ends the process. Getting
    // an exception here shows that the signal does not do so.
    EXPECT_THROW(run(sh("echo ready; while :; do sleep 0.02; done"), "", {}, "", true), std::system_error);
    std::clearerr(stdout);
    ::dup2(saved, 1);
    ::close(saved);
    EXPECT_TRUE(my_children().empty());
}

TEST_F(RunnerTest, AFailedScreenWriteInOneJobLeavesTheOthersAlone) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    fs::path log = tmp.path / "fine.log";
    std::vector<Result> results;
    {
        CaptureStdout capture("/dev/full");
        // The first job prints and then loops for ever; the second prints nothing, so the broken
        // screen does not touch it.
        results = run_parallel({Job(sh("echo shown; while :; do sleep 0.02; done"), "stuck"),
                                Job(sh("sleep 0.2; exit 0"), "fine", "", {}, log.string())});
    }
    ASSERT_EQ(results.size(), 2u);
    // The job whose line could not be shown ends with code 1 in its result, where run would have
    // thrown.
    EXPECT_EQ(results[0].code, 1);
    EXPECT_EQ(results[1].code, 0);
    EXPECT_TRUE(my_children().empty());
}

TEST_F(RunnerTest, ParallelResultsInJobOrder) {
    EXPECT_TRUE(run_parallel({}).empty());
    fs::path screen = tmp.path / "screen.txt";
    // The first job speaks only once the second one's line is on the screen (or after 20 s), so the screen
    // shows lines as they come rather than in job order, on a machine of any speed.
    const std::string first = "n=0; until grep -qF '[7861] second' '" + screen.string() +
                              "' || [ $n -ge 2000 ]; do sleep 0.01; n=$((n+1)); done; echo first; exit 0";
    std::vector<Job> jobs = {
        Job(sh(first), "7860", "", {}, (tmp.path / "a.log").string()),
        Job(sh("echo second; exit 2"), "7861", tmp.path.string(), {{"X", "y"}},
            (tmp.path / "b" / "b.log").string()),
        Job(sh("i=1; while [ $i -le 100 ]; do echo l$i; i=$((i+1)); done"), "", "", {}, ""),
    };
    std::vector<Result> results;
    {
        CaptureStdout capture(screen);
        results = run_parallel(jobs);
    }
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].label, "7860");
    EXPECT_EQ(results[0].code, 0);
    // A failing job is reported through its result and does not throw or stop the others.
    EXPECT_EQ(results[1].code, 2);
    EXPECT_FALSE(results[1].ok());
    EXPECT_EQ(results[1].tail, std::vector<std::string>{"second"});
    EXPECT_EQ(results[2].tail.front(), "l76");
    EXPECT_EQ(results[2].log_path, "");
    EXPECT_EQ(slurp(tmp.path / "a.log"), "# 7860\n# " + SH +
                                             " -c " + kv::proc::shell_word(first) + "\n# cwd: " +
                                             fs::current_path().string() + "\n\nfirst\n");
    // The second job has its own folder, and its log sits in "b", which had to be made.
    EXPECT_NE(slurp(tmp.path / "b" / "b.log").find("# cwd: " + tmp.path.string() + "\n\nsecond\n"),
              std::string::npos);
    std::string shown = slurp(screen);
    EXPECT_NE(shown.find("    [7860] first\n"), std::string::npos);
    EXPECT_NE(shown.find("    [7861] second\n"), std::string::npos);
    // An empty label still gets its brackets on the screen.
    EXPECT_NE(shown.find("    [] l100\n"), std::string::npos);
    EXPECT_LT(shown.find("[7861] second"), shown.find("[7860] first"));

    fs::path quiet_screen = tmp.path / "quiet.txt";
    {
        CaptureStdout capture(quiet_screen);
        // The first job's script still searches the old screen file, which holds the line it waits
        // for, so it does not hang now that nothing is shown.
        jobs[0].label = "";
        results = run_parallel(jobs, false);
    }
    EXPECT_EQ(slurp(quiet_screen), "");
    // rfind from position 0 tests the start of the text. The log was begun afresh, and an empty
    // label stays empty here, where run would write "command".
    EXPECT_EQ(slurp(tmp.path / "a.log").rfind("# \n", 0), 0u);
    EXPECT_EQ(results[2].tail.back(), "l100");
}

TEST_F(RunnerTest, ParallelLinesAreToldAfterTheyAreShown) {
    fs::path screen = tmp.path / "screen.txt";
    // Guards the two variables below, as hooks of different jobs may run at the same time.
    std::mutex lock;
    std::vector<std::string> told;
    std::string shown_when_told;
    std::vector<Job> jobs = {Job(sh("echo one; printf 'two\\r\\n'; echo three"), "a"),
                             Job(sh("echo four"), "b")};
    for (Job& j : jobs)
        j.on_line = [&](const std::string& line) {
            std::lock_guard hold(lock);
            told.push_back(line);
            // Reading the file from inside the hook shows that the line was already flushed to the
            // screen when the hook was called.
            if (line == "three") shown_when_told = slurp(screen);
            // Thrown after the line is recorded. "two" and "three" from the same job must still
            // arrive, and the job must still give a result.
            if (line == "one") throw std::runtime_error("a hook that fails stops nothing");
        };
    {
        CaptureStdout capture(screen);
        ASSERT_EQ(run_parallel(jobs).size(), 2u);
    }
    // The order between the two jobs is not fixed, so the lines are compared sorted.
    std::sort(told.begin(), told.end());
    EXPECT_EQ(told, (std::vector<std::string>{"four", "one", "three", "two"}));
    EXPECT_NE(shown_when_told.find("    [a] three\n"), std::string::npos) << shown_when_told;
}

TEST_F(RunnerTest, ParallelStartFailureEndsTheJobsAlreadyStarted) {
    std::vector<Job> jobs = {
        Job(sh("echo ready $$; while :; do sleep 0.02; done"), "first", "", {},
            (tmp.path / "1.log").string()),
        Job({"/no/such/program"}, "second"),
        Job(sh("echo third"), "third", "", {}, (tmp.path / "3.log").string()),
    };
    try {
        run_parallel(jobs, false);
        FAIL();
    } catch (const KVError& e) {
        EXPECT_STREQ(e.what(), "could not start second");
        EXPECT_EQ(e.fix(), "check that this exists and is runnable:  /no/such/program");
        EXPECT_EQ(e.detail(), std::vector<std::string>{"command: /no/such/program"});
    }
    EXPECT_TRUE(my_children().empty());  // terminated and reaped before the error
    // No log for the third job shows that jobs start in order and that none is started after a
    // failure.
    EXPECT_FALSE(fs::exists(tmp.path / "3.log"));
    // A run log that cannot be made ends the started jobs the same way.
    spit(tmp.path / "a-file", "");
    // "a-file" is a plain file, so no folder of that name can be made for the log. The filesystem
    // error comes through as it is, not as a KVError.
    jobs[1] = Job(sh("true"), "second", "", {}, (tmp.path / "a-file" / "2.log").string());
    EXPECT_THROW(run_parallel(jobs, false), std::filesystem::filesystem_error);
    EXPECT_TRUE(my_children().empty());
}

TEST_F(RunnerTest, ParallelCtrlC) {
    // Bounds in seconds from the press to the return: under 3.5 for STOPS, from 10 to under 13.5
    // for IGNORES.
    struct Case {
        const char* script;
        double at_least, below;
    };
    int round = 0;
    // In parallel, jobs that ignore the interrupt run out both waits, and end before a third would.
    for (const Case& c : {Case{STOPS, 0.0, WAIT - MARGIN}, Case{IGNORES, 2 * WAIT, 3 * WAIT - MARGIN}}) {
        // New log names for each round, so that "ready" lines from the round before cannot set off
        // the press.
        ++round;
        fs::path a = tmp.path / ("a" + std::to_string(round) + ".log");
        fs::path b = tmp.path / ("b" + std::to_string(round) + ".log");
        std::chrono::steady_clock::time_point pressed;
        std::thread presser([&] {
            // Waits for both jobs, since a shell signalled before its trap is set would simply die
            // and spoil the timing.
            wait_until([&] { return ready_pids(slurp(a)).size() == 1 && ready_pids(slurp(b)).size() == 1; });
            pressed = std::chrono::steady_clock::now();
            kv::simulate_interrupt();
            for (auto& log : {a, b})
                for (pid_t pid : ready_pids(slurp(log))) ::kill(pid, SIGINT);
        });
        EXPECT_THROW(run_parallel({Job(sh(c.script), "a", "", {}, a.string()),
                                   Job(sh(c.script), "b", "", {}, b.string())},
                                  false),
                     kv::Interrupted);
        // The thread writes `pressed` and uses this round's variables by reference, so it must end
        // before they are read or go away.
        presser.join();
        double took = seconds_since(pressed);  // from the press, not from before the jobs started
        EXPECT_GE(took, c.at_least) << c.script;
        EXPECT_LT(took, c.below) << c.script;
        EXPECT_TRUE(wait_until([] { return my_children().empty(); })) << c.script;
        EXPECT_NE(slurp(a).find("ready"), std::string::npos);
    }
}
