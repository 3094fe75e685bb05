// `episode ui`: its options, the page log, and the real program serving, announcing, opening the browser
// and closing on a signal.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include "common/clock.h"
#include "common/json.h"
#include "common/proc.h"
#include "common/text.h"
#include "support/env_var.h"
#include "ui/kv_ui.h"
#include "ui/window.h"
#include "support/ports.h"
#include "ui/server_fixture.h"
#include "ui/wait_util.h"
#include "support/wait.h"

namespace {

using kv_test::EnvVar;
namespace fs = std::filesystem;
using ui_test::eventually;


// Checks the front end in two ways. The first tests call kv_ui functions in process, with
// environment variables swapped by EnvVar so that settings and logs land in a temporary directory.
// The later ones start the built program, mostly through UiRun, and watch it from outside: its
// page log, raw HTTP answers, a pseudo-terminal, or the command lines under /proc. Those that end
// it with a signal first wait for proof that it is up, such as a log line or an answered request,
// and then check the exit status, which differs by signal and by mode.
TEST(KvUi, Options) {
    struct Case {
        std::vector<std::string> words;
        std::function<bool(const kv_ui::Args&)> check;
    };
    const Case cases[] = {
        {{},
         [](const kv_ui::Args& a) {
             // With no words at all the defaults must hold; help further down has to name the same
             // port, 8733.
             return a.port == 8733 && a.config.empty() && !a.no_browser && !a.window;
         }},
        {{"--port", "9000"}, [](const kv_ui::Args& a) { return a.port == 9000; }},
        {{"--config", "/c/s.json"}, [](const kv_ui::Args& a) { return a.config == "/c/s.json"; }},
        {{"--no-browser", "--browser", "--window"},
         [](const kv_ui::Args& a) { return a.no_browser && a.browser && a.window; }},
        {{"--setup", "--uninstall", "--replace"},
         [](const kv_ui::Args& a) { return a.setup && a.uninstall && a.replace; }},
    };
    for (const Case& c : cases) {
        // A new Args for each case, because the parser writes into it: a --window left from one
        // case would otherwise still be set in the next.
        kv_ui::Args args;
        auto parser = kv_ui::build_parser(args);
        // The words go in last first, so {"--port", "9000"} is handed over as {"9000", "--port"}.
        // The parser takes them from the back; in their normal order 9000 would be met before the
        // option it belongs to.
        std::vector<std::string> words(c.words.rbegin(), c.words.rend());
        parser->parse(words);
        // The label is the case's first word. The first case has no words, so indexing it without
        // the empty check would read past the end.
        EXPECT_TRUE(c.check(args)) << (c.words.empty() ? "" : c.words[0]);
    }
    kv_ui::Args args;
    const std::string help = kv_ui::build_parser(args)->help();
    EXPECT_NE(help.find("episode ui"), std::string::npos);
    EXPECT_NE(help.find("The graphical interface, served on this machine only."), std::string::npos);
    EXPECT_NE(help.find("the port to serve on (default 8733)"), std::string::npos);
    EXPECT_NE(help.find("do not open anything; just print the address"), std::string::npos);
    kv_test::TempDir home;
    // Set before main runs, so that whatever it writes to the page log goes to the temporary
    // directory and not to the user's own.
    EnvVar local("LOCALAPPDATA", home.path.string());
    // A usage error gives 2, whether the option is unknown or the port unusable. 65525 is refused
    // although it is a valid port: the program tries twelve in a row, and 65525 + 11 = 65536 is
    // one past the last TCP port. The highest start that fits is 65524.
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"--bogus"}, {"--port", "x"}, {"--port", "-1"}, {"--port", "65525"}})
        EXPECT_EQ(kv_ui::main(bad), 2) << bad.back();
    // Help leaves the parser early, as an error does, but must count as success.
    EXPECT_EQ(kv_ui::main(std::vector<std::string>{"--help"}), 0);
}

TEST(KvUi, PageLog) {
    kv_test::TempDir d;
    {
        EnvVar local("LOCALAPPDATA", (d.path / "local").string());
        EXPECT_EQ(kv_ui::log_path(), (d.path / "local" / "Korvane" / "ui.log").string());
        // Nothing here creates the directory, so asking for the path has to do it. The repeated
        // call below shows that an existing directory is no obstacle and gives the same path.
        EXPECT_TRUE(fs::is_directory(d.path / "local" / "Korvane"));
        EXPECT_EQ(kv_ui::log_path(), (d.path / "local" / "Korvane" / "ui.log").string());
    }
    {
        EnvVar local("LOCALAPPDATA", std::string());
        EnvVar app("APPDATA", (d.path / "roaming").string());
        EXPECT_EQ(kv_ui::log_path(), (d.path / "roaming" / "Korvane" / "ui.log").string());
    }
    // With neither variable present, HOME is the last resort. The Korvane directory then sits
    // directly under it.
    EnvVar local("LOCALAPPDATA", std::nullopt);
    EnvVar app("APPDATA", std::nullopt);
    EnvVar home("HOME", (d.path / "home").string());
    const std::string log = kv_ui::log_path();
    EXPECT_EQ(log, (d.path / "home" / "Korvane" / "ui.log").string());
    kv_ui::note("one line", false);
    kv_ui::note("first\nsecond", false);
    const std::string text = kv_test::slurp(log);
    const auto lines = kv::text::split(text, "\n");
    // Guards the three indexed reads below: the two notes make three lines, as the second note
    // holds a line break.
    ASSERT_GE(lines.size(), 3u) << text;
    // A note is a 19-character prefix, two spaces and the text, so "one line" gives 19 + 2 + 8 =
    // 29 characters.
    EXPECT_EQ(lines[0].size(), 19u + 2 + 8);
    EXPECT_EQ(lines[0].substr(19), "  one line");
    EXPECT_EQ(lines[1].substr(19), "  first");
    // The prefix is written once per note and not once per line, so a continuation line starts at
    // its first character. A reader of the log can't rely on each line having the prefix.
    EXPECT_EQ(lines[2], "second");
    EXPECT_FALSE(kv_ui::windowless_streams()) << "both streams are there";
    ::chmod((d.path / "home" / "Korvane").c_str(), 0500);
    kv_ui::note("dropped", false);  // nothing raised
    ::chmod((d.path / "home" / "Korvane").c_str(), 0700);
}

// One run of the real program with its own settings, log and workspace. The temporary directory is
// declared first because members are initialised in order of declaration and both paths are built
// from it.
struct UiRun {
    kv_test::TempDir d{"kv-ui-run"};
    fs::path local = d.path / "local";
    fs::path settings = d.path / "episode.config.json";
    std::string log() const { return kv_test::slurp(local / "Korvane" / "ui.log"); }
    UiRun() { kv_test::spit(settings, "{\"workspace\": \"" + (d.path / "ws").string() + "\"}"); }
    // Starts `episode ui` with the given words after it. Callers pass --config themselves, since
    // the settings file is not added here.
    kv::proc::Child start(const std::vector<std::string>& words,
                          std::map<std::string, std::optional<std::string>> env = {}) {
        std::vector<std::string> argv = {KV_EPISODE, "ui"};
        argv.insert(argv.end(), words.begin(), words.end());
        kv::proc::Options o;
        o.env_changes = env;
        // Set after the caller's changes are copied in, so no caller can move the log away from
        // where log() reads it.
        o.env_changes["LOCALAPPDATA"] = local.string();
        o.interruptible = false;
        return kv::proc::Child::start(argv, o);
    }
};

int free_port() {
    return kv_test::claim_ports(1);
}

TEST(KvUi, ServesAnnouncesAndClosesOnCtrlC) {
    UiRun run;
    const int port = free_port();
    kv::proc::Child child =
        run.start({"--no-browser", "--port", std::to_string(port), "--config", run.settings.string()}, {});
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
    // The log is polled because the program needs time to bind its port. This line gives the
    // address in use and also the mode: "no window asked for" is what --no-browser leads to.
    ASSERT_TRUE(eventually([&] {
        return run.log().find("page at " + url + " (no window asked for)") != std::string::npos;
    })) << run.log();
    ui_test::Answer page =
        ui_test::raw_request(port, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("<body>"), std::string::npos);
    // Sent after a served page, when the program's own handling of the signal is in place. Before
    // that, the default action of SIGINT would kill it without the closing words.
    child.send_signal(SIGINT);
    // Read up to the end of the output, as the words looked for below are printed after the
    // signal.
    const std::string out = child.read_rest(kv::proc::after(kv_test::WAIT_CEILING));
    // Without a window, Ctrl+C is the normal way to close, so the status is 0. With an open window
    // the same signal gives 130, and SIGTERM gives 143.
    EXPECT_EQ(child.wait(), 0);
    EXPECT_EQ(out.find("Korvane\n"), std::string::npos) << "no banner without a terminal";
    EXPECT_NE(out.find("\n  Closed. Anything that was running kept running - it is a separate\n"
                       "  program and it writes its own record. Start this again to watch it.\n"),
              std::string::npos)
        << out;
}

// A pseudo-terminal's far end, whose name a child's standard output can be sent to.
struct Terminal {
    // O_NOCTTY keeps this from becoming the test process's controlling terminal. A failed open
    // leaves -1, which the test checks before going on.
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    Terminal() {
        // The far end can't be opened until it has been granted and then unlocked. If either step
        // fails the descriptor is given up and master is -1, so one check covers all three
        // failures.
        if (master >= 0 && (::grantpt(master) != 0 || ::unlockpt(master) != 0)) {
            ::close(master);
            master = -1;
        }
    }
    ~Terminal() {
        if (master >= 0) ::close(master);
    }
    // Needs master >= 0: for a bad descriptor ptsname returns null, from which no string can be
    // made. The result is a copy, so a later ptsname call can't change it.
    std::string name() const { return ::ptsname(master); }
    // What the child wrote until `done` holds of it or 20 s passed, without the terminal's carriage returns.
    std::string read_until(const std::function<bool(const std::string&)>& done) const {
        std::string text;
        const double end = kv::clock::now_seconds() + 20;
        // The condition is tried before the first read and after each later one. Text starts empty
        // in every call, so a second call sees just what was written after the first one stopped
        // reading.
        while (!done(text) && kv::clock::now_seconds() < end) {
            pollfd fd{master, POLLIN, 0};
            // Waits at most 100 ms at a time, so that the 20 s limit is still checked while the
            // child is silent. A timeout and an interrupted poll both simply go round again.
            if (::poll(&fd, 1, 100) <= 0) continue;
            char buf[4096];
            const ssize_t n = ::read(master, buf, sizeof buf);
            // Once the child has closed its end, the read gives an error or nothing, and what has
            // been gathered so far is the result.
            if (n <= 0) break;
            // The terminal turns each line feed into a carriage return and a line feed. Dropping
            // the former makes "\r\n  Korvane\r\n" into "\n  Korvane\n", which compares directly
            // with the text the program wrote.
            for (ssize_t i = 0; i < n; ++i)
                if (buf[i] != '\r') text += buf[i];
        }
        // Also returned after a timeout or a closed terminal, so the caller has to check the text
        // itself.
        return text;
    }
};

TEST(KvUi, UnderATerminalTheBannerNamesTheAddress) {
    UiRun run;
    Terminal tty;
    ASSERT_GE(tty.master, 0) << "no pseudo-terminal";
    const int port = free_port();
    kv::proc::Options o;
    o.env_changes["LOCALAPPDATA"] = run.local.string();
    o.interruptible = false;
    // The shell is there for the redirection to the terminal. Program, port, settings and terminal
    // name are passed as $0 to $3, so none needs quoting in the script. The exec puts the program
    // in the shell's place under the same pid, so the SIGINT below reaches it directly.
    kv::proc::Child child = kv::proc::Child::start(
        {"/bin/sh", "-c", "exec \"$0\" ui --no-browser --port \"$1\" --config \"$2\" > \"$3\" 2>&1", KV_EPISODE,
         std::to_string(port), run.settings.string(), tty.name()},
        o);
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
    // Both conditions are needed: the Ctrl+C sentence is followed by one more rule and an empty
    // line, and stopping at the sentence could cut the banner short of the exact comparison below.
    const std::string banner = tty.read_until([](const std::string& t) { return t.find("Ctrl+C closes it.") !=
                                                                                 std::string::npos &&
                                                                             t.ends_with("\n\n"); });
    // Serving, so past the signal handlers.
    ASSERT_EQ(ui_test::raw_request(port, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n").status,
              200);
    const std::string rule = kv_ui::RULE;
    // Compared as a whole, from the leading line break to the trailing blank line, so anything
    // extra printed to either stream before the banner ends fails too.
    EXPECT_EQ(banner, "\n" + rule + "\n  Korvane\n" + rule + "\n  Open this in a browser:  " + url +
                          "\n  It is served on this machine only. Nothing is exposed to the network.\n"
                          "  Leave this window open while you work. Ctrl+C closes it.\n" +
                          rule + "\n\n");
    child.send_signal(SIGINT);
    const std::string lines =
        "\n  Closed. Anything that was running kept running - it is a separate\n"
        "  program and it writes its own record. Start this again to watch it.\n";
    // Searched for and not compared whole, since the terminal may carry other text around the
    // closing words.
    const std::string closing =
        tty.read_until([&](const std::string& t) { return t.find(lines) != std::string::npos; });
    EXPECT_NE(closing.find(lines), std::string::npos) << closing;
    EXPECT_EQ(child.wait(), 0);
}

TEST(KvUi, ThePagesLiveCheckKeepsTheBoxAsADraft) {
    UiRun run;
    const fs::path ep = run.d.path / "ws" / "Episode1";
    kv_test::spit(ep / "brief.json", "{}");
    // Replaces the settings UiRun wrote, and before the start: the check needs the genres from the
    // source tree as well as the workspace.
    kv_test::spit(run.settings, kv::json::Json{{"workspace", (run.d.path / "ws").string()},
                                               {"genre_dir", std::string(KV_SOURCE_DIR) + "/genres"}}
                                    .dump());
    const int port = free_port();
    kv::proc::Child child =
        run.start({"--no-browser", "--port", std::to_string(port), "--config", run.settings.string()}, {});
    ASSERT_TRUE(eventually([&] { return run.log().find("page at ") != std::string::npos; })) << run.log();
    const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    const std::string text = "CHUNK 1\nThe tide goes out across the marsh.\n";
    // The text travels as JSON, where each line break becomes two characters. Content-Length is
    // therefore taken from the dumped body and not from the text.
    const std::string body = kv::json::Json{{"text", text}}.dump();
    const ui_test::Answer check = ui_test::raw_request(
        port, "POST /api/episode/1/check HTTP/1.1\r\n" + host + "X-KV-Page: 1\r\nContent-Length: " +
                  std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    // 200 says that the check ran, not that the script passed. The verdict is the "ok" field,
    // false for this short text.
    ASSERT_EQ(check.status, 200) << check.body;
    const auto report = kv::json::Json::parse(check.body);
    // Asserted before the indexing below, which relies on the list being there; the first gate in
    // it is the one on chunk structure.
    ASSERT_EQ(report["gates"].size(), 13u) << check.body;
    EXPECT_EQ(report["gates"][0]["name"], "chunk_structure");
    EXPECT_EQ(report["ok"], false);
    // Waited for, so the test doesn't depend on the draft being on disk at the moment the answer
    // arrives.
    ASSERT_TRUE(eventually([&] { return fs::exists(ep / ".korvane" / "ui-draft.txt"); }));
    EXPECT_EQ(kv_test::slurp(ep / ".korvane" / "ui-draft.txt"), text);
    const ui_test::Answer panel = ui_test::raw_request(
        port, "GET /api/episode/1/script HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n");
    ASSERT_EQ(panel.status, 200) << panel.body;
    const auto p = kv::json::Json::parse(panel.body);
    // The episode directory was given a brief and no script, so the text can come from nowhere but
    // the draft. saved_from has to tell the page so.
    EXPECT_EQ(p["saved"], text);
    EXPECT_EQ(p["saved_from"], "draft");
    child.send_signal(SIGINT);
    child.read_rest(kv::proc::after(kv_test::WAIT_CEILING));
    EXPECT_EQ(child.wait(), 0);
}

TEST(KvUi, BusyPortsClosedStreamsAndTheBrowser) {
    UiRun run;
    // All twelve ports held: the rendered error in the log, status 1.
    int base = 0;
    // Takes twelve ports in a row and puts the first in base. The program tries the same number,
    // so from base 52000 it would go through 52000 to 52011 and find none.
    std::vector<int> held = ui_test::hold_ports(52000, 12, base);
    ASSERT_EQ(held.size(), 12u);
    kv::proc::Child busy =
        run.start({"--no-browser", "--port", std::to_string(base), "--config", run.settings.string()});
    (void)busy.read_rest(kv::proc::after(kv_test::WAIT_CEILING));
    EXPECT_EQ(busy.wait(), 1);
    EXPECT_NE(run.log().find("FAILED  the interface could not open a port\n  why  : tried " +
                             std::to_string(base) + " to " + std::to_string(base + 11) +
                             " and every one was busy (Address already in use)"),
              std::string::npos)
        << run.log();
    // Given back once the failed run is over, so that they don't stay busy for the rest of the
    // test process.
    for (int fd : held) ::close(fd);

    // Started with descriptors 1 and 2 closed and an unknown option: the parser's words reach the log.
    kv::proc::Options o;
    o.env_changes["LOCALAPPDATA"] = run.local.string();
    o.interruptible = false;
    // Without either stream the complaint about --bogus can't be printed, so the page log is where
    // a user can find it. The status stays 2, as for any usage error.
    const auto closed = kv::proc::run({"/bin/sh", "-c", "exec \"$0\" ui --bogus >&- 2>&-", KV_EPISODE}, o,
                                      kv::proc::after(kv_test::WAIT_CEILING));
    EXPECT_EQ(closed.code, 2);
    EXPECT_NE(run.log().find("--bogus"), std::string::npos) << run.log();

    // --browser: the recorder named by BROWSER gets the address, at least 0.4 s after the start.
    const fs::path recorder = run.d.path / "recorder.sh";
    const fs::path seen = run.d.path / "seen.txt";
    // Stands in for a browser: appends the address and the time, in seconds with a fraction, to
    // one line. Appending means that a second opening would add to the file instead of hiding the
    // first.
    kv_test::spit(recorder, "#!/bin/sh\necho \"$1 $(date +%s.%N)\" >> " + seen.string() + "\n");
    ::chmod(recorder.c_str(), 0755);
    const int port = free_port();
    // Taken before the program starts, on the same clock as the recorder's date. The difference
    // thus includes the start-up time and can't come out shorter than the program's own delay.
    const double t0 = kv::clock::now_seconds();
    kv::proc::Child child =
        run.start({"--browser", "--setup", "--port", std::to_string(port), "--config", run.settings.string()},
                  {{"BROWSER", recorder.string()}});
    // The shell creates the file before echo writes to it, so existence alone could give an empty
    // read.
    ASSERT_TRUE(eventually([&] { return fs::exists(seen) && !kv_test::slurp(seen).empty(); }));
    const auto words = kv::text::split(kv_test::slurp(seen));
    // One opening gives exactly two words, the address and the time. Two recorded openings would
    // give four.
    ASSERT_EQ(words.size(), 2u);
    // --setup shows in the address: the browser is sent to the install page instead of the root.
    EXPECT_EQ(words[0], "http://127.0.0.1:" + std::to_string(port) + "/#/install");
    EXPECT_GE(std::stod(words[1]) - t0, 0.4);
    EXPECT_NE(run.log().find("(browser)"), std::string::npos);
    child.send_signal(SIGTERM);
    (void)child.read_rest(kv::proc::after(kv_test::WAIT_CEILING));
    // Ended by SIGTERM the program reports 128 + 15 = 143, unlike the 0 after Ctrl+C without a
    // window.
    EXPECT_EQ(child.wait(), 143);
}


// Processes whose command line names `needle`.
int processes_naming(const std::string& needle) {
    int found = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string cmdline = kv_test::slurp(entry.path() / "cmdline");
        if (cmdline.find(needle) != std::string::npos) ++found;
    }
    return found;
}

// A process of the window's chromium, by its profile: the browser itself (`type` empty; its helpers carry
// --type=) or a helper of that type. Its pid and its words, or pid 0.
std::pair<pid_t, std::vector<std::string>> window_process(const std::string& profile, const std::string& type = "") {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string raw = kv_test::slurp(entry.path() / "cmdline");
        std::vector<std::string> words;
        // Splits at the NUL characters. For "a\0b\0" the position after the second NUL equals the
        // size, so the result is {"a", "b"} with no empty word at the end. An empty command line
        // gives no words.
        for (std::size_t at = 0; at < raw.size();) {
            const std::size_t end = raw.find('\0', at);
            words.push_back(raw.substr(at, end == std::string::npos ? std::string::npos : end - at));
            at = end == std::string::npos ? raw.size() : end + 1;
        }
        // Helpers forked from the zygote rewrite their command line into one line of words.
        if (words.size() == 1) words = kv::text::split(words[0]);
        // Whole words are compared, so a profile ending in window/12 is not taken for one ending
        // in window/123.
        const auto has = [&](const std::string& w) { return std::find(words.begin(), words.end(), w) != words.end(); };
        const auto typed = std::find_if(words.begin(), words.end(),
                                        [](const std::string& w) { return w.rfind("--type=", 0) == 0; });
        // "--type=" has 7 characters, so "--type=renderer" gives "renderer". The browser itself
        // has no such word and gives an empty type, which is what the default argument asks for.
        const std::string its_type = typed == words.end() ? "" : typed->substr(7);
        if (has("--user-data-dir=" + profile) && its_type == type) {
            // Names in /proc that are not numbers, such as self, give no pid and are passed over.
            const auto pid = kv::text::parse_int(entry.path().filename().string());
            if (pid) return {static_cast<pid_t>(*pid), words};
        }
    }
    return {0, {}};
}

TEST(KvUi, OwnWindowAndItsFallbackToTheBrowser) {
    UiRun run;
    // A chromium that ends at once: the page goes to the browser, whose environment has the card gate.
    const fs::path bin = run.d.path / "bin";
    fs::create_directories(bin);
    kv_test::spit(bin / "chromium", "#!/bin/sh\nexit 1\n");
    ::chmod((bin / "chromium").c_str(), 0755);
    const fs::path recorder = run.d.path / "recorder.sh";
    const fs::path seen = run.d.path / "seen.txt";
    // The address comes first, then the sorted variables. Written beside the target and then
    // renamed, the file appears complete, so waiting for its existence is enough further down.
    kv_test::spit(recorder, "#!/bin/sh\n{ echo \"$1\"; env | grep '^EPISODE_GPU_' | sort; } > " + seen.string() +
                                ".part && mv " + seen.string() + ".part " + seen.string() + "\n");
    ::chmod(recorder.c_str(), 0755);
#ifdef KV_TEST_GATE_SO
    kv_test::spit(run.settings, "{\"workspace\": \"" + (run.d.path / "ws").string() + "\", \"gpu_gate\": \"" +
                                    std::string(KV_TEST_GATE_SO) + "\"}");
#endif
    int port = free_port();
    std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
    // The gate variable is removed from the inherited environment, so a value seen by the recorder
    // must have been put there by the program.
    const std::map<std::string, std::optional<std::string>> window_env = {
        {"KV_UI_WINDOW_HEADLESS", "1"}, {"BROWSER", recorder.string()}, {"EPISODE_GPU_GATE", std::nullopt}};
    auto env = window_env;
    // The directory of the failing chromium comes first, so it is found before an installed one.
    // The system directories stay for the tools the recorder script calls.
    env["PATH"] = bin.string() + ":/usr/bin:/bin";
    kv::proc::Child fallback =
        run.start({"--setup", "--port", std::to_string(port), "--config", run.settings.string()}, env);
    ASSERT_TRUE(eventually([&] { return fs::exists(seen); })) << run.log();
    const std::string got = kv_test::slurp(seen);
    EXPECT_EQ(got.substr(0, got.find('\n')), url + "#/install");
#ifdef KV_TEST_GATE_SO
    EXPECT_NE(got.find("EPISODE_GPU_GATE=" + std::string(KV_TEST_GATE_SO) + "\n"), std::string::npos) << got;
    EXPECT_NE(got.find("EPISODE_GPU_NAME=korvane\n"), std::string::npos) << got;
#endif
    // Both lines must be there: the window is announced first, and its failure is known later,
    // when chromium has ended without answering.
    EXPECT_NE(run.log().find("page at " + url + " (own window)"), std::string::npos) << run.log();
    EXPECT_NE(run.log().find("the window could not be made (chromium ended with status 1 before it answered); "
                             "opening the page in the browser instead"),
              std::string::npos)
        << run.log();
    ui_test::Answer page =
        ui_test::raw_request(port, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(page.status, 200) << "still serving";
    // After the fallback the run behaves as one without a window: Ctrl+C gives 0.
    fallback.send_signal(SIGINT);
    (void)fallback.read_rest(kv::proc::after(20));
    EXPECT_EQ(fallback.wait(), 0);
    EXPECT_NE(run.log().find("window closed"), std::string::npos);

    // Debian's chromium, headless: Ctrl+C ends the window's browser too, and the run with 130.
    if (!kv::proc::which("chromium")) GTEST_SKIP() << "chromium is not installed";
    port = free_port();
    // Uses window_env as it is, without the changed PATH, so the installed chromium is found this
    // time.
    kv::proc::Child window =
        run.start({"--uninstall", "--port", std::to_string(port), "--config", run.settings.string()}, window_env);
    // The profile directory is named after the front end's pid, which sets its chromium apart from
    // any other on the machine.
    const std::string profile = (run.local / "Korvane" / "window" / std::to_string(window.pid())).string();
    // Looked for until the browser itself holds the profile: the launcher's shell names it too, before its exec.
    std::pair<pid_t, std::vector<std::string>> found;
    ASSERT_TRUE(eventually([&] {
        found = window_process(profile);
        return processes_naming("--window-size=760,460") > 0 && found.first > 0 &&
               std::find(found.second.begin(), found.second.end(), "--window-size=760,460") != found.second.end();
    })) << run.log();
    // The switches that keep a covered page polling reach chromium's own command line.
    const auto& [browser, words] = found;
    ASSERT_GT(browser, 0);
    // Looked up one by one as whole words, so their order on the command line doesn't matter.
    for (const std::string& w : kv::text::split(kv_ui::WEBVIEW_ARGS))
        EXPECT_NE(std::find(words.begin(), words.end(), w), words.end()) << w;
    window.send_signal(SIGINT);
    (void)window.read_rest(kv::proc::after(20));
    // 128 + 2 for SIGINT: here the signal cuts off an open window, while after the fallback it
    // gave 0.
    EXPECT_EQ(window.wait(), 130);
    EXPECT_TRUE(eventually([&] { return processes_naming(profile) == 0; }));
    EXPECT_FALSE(fs::exists(profile));
}

TEST(KvUi, ClosingTheWindowEndsTheRunWithZero) {
    if (!kv::proc::which("chromium")) GTEST_SKIP() << "chromium is not installed";
    UiRun run;
    const int port = free_port();
    kv::proc::Child window = run.start({"--port", std::to_string(port), "--config", run.settings.string()},
                                       {{"KV_UI_WINDOW_HEADLESS", "1"}, {"EPISODE_GPU_GATE", std::nullopt}});
    const std::string profile = (run.local / "Korvane" / "window" / std::to_string(window.pid())).string();
    // The page is being drawn: the window is open (its browser answered long before).
    pid_t browser = 0;
    // A renderer shows that the window has a page. The pid is kept from the same round, so the
    // signal below goes to the browser and not to one of its helpers.
    ASSERT_TRUE(eventually([&] {
        browser = window_process(profile).first;
        return browser > 0 && window_process(profile, "renderer").first > 0;
    })) << run.log();
    // Closed by hand, chromium ends on its own: the run closes its server and ends normally.
    ASSERT_EQ(::kill(browser, SIGTERM), 0);
    // An empty result means the run did not end in time. It is then terminated so that it doesn't
    // outlive the test, and the empty code still fails the comparison with 0.
    const auto code = window.wait_for(kv::proc::after(kv_test::WAIT_CEILING));
    if (!code) window.terminate(5, true);
    EXPECT_EQ(code, 0) << run.log();
    // A browser that ends after it has answered counts as a closed window and not as a failed one,
    // so there must be no fallback message.
    EXPECT_EQ(run.log().find("could not be made"), std::string::npos) << run.log();
    EXPECT_NE(run.log().find("window closed"), std::string::npos) << run.log();
    EXPECT_TRUE(eventually([&] { return processes_naming(profile) == 0; }));
    EXPECT_FALSE(fs::exists(profile));
}

}  // namespace
