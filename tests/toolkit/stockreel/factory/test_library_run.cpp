// The downloader's whole run against the stand-in stock library, in an episode folder the build factory
// installed from the demo's plan: the built program copied in and run there as the clips step runs it (no
// judge) where a signal ends it, and the run's own order in this process where only a clock that waits at
// once keeps a run of refused searches short.
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "../judge_standin.h"
#include "../stock_standin.h"
#include "built_episode.h"
#include "common/clock.h"
#include "common/fs.h"
#include "common/json.h"
#include "common/proc.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "toolkit/stockreel/run/run.h"
#include "toolkit/stockreel/core/services.h"
#include "toolkit/stockreel/run/start_up.h"
#include "toolkit/stockreel/core/state.h"
#include "toolkit/stockreel/transport/transport.h"

namespace stdfs = std::filesystem;
using kv::json::Json;

namespace {

bool has(const std::string& out, const std::string& line) {
    return out.find(line) != std::string::npos;
}

class LibraryRun : public ::testing::Test {
  protected:
    // One library for the program: the clips it makes stay in its cache for the next test.
    static inline std::unique_ptr<stock_test::Library> lib;
    static void SetUpTestSuite() { lib = std::make_unique<stock_test::Library>(); }
    static void TearDownTestSuite() { lib.reset(); }

    kv_test::TempDir tmp;
    stdfs::path ep;
    void SetUp() override {
        lib->plan("{}");
        ep = built_episode::build(tmp.path / "ws");
        stdfs::copy_file(KV_STOCKREEL, ep / "stockreel", stdfs::copy_options::overwrite_existing);
    }
    kv::proc::Options options() const {
        kv::proc::Options o;
        o.cwd = ep;
        o.output = kv::proc::Output::Merged;
        o.env_changes = {{"HOME", (tmp.path / "home").string()},
                         {"KV_STOCK_PEXELS_URL", lib->url()},
                         {"KV_STOCK_PIXABAY_URL", lib->url()},
                         {"KV_STOCK_COMMONS_URL", lib->url()},
                         {"EPISODE_CA_FILE", lib->ca_file()},
                         {"PEXELS_API_KEY", "standin-pexels-key-0123456789"},
                         {"PIXABAY_API_KEY", "standin-pixabay-key-0123456789"}};
        for (const char* name : {"EPISODE_CONFIG", "EPISODE_CREDENTIALS", "EPISODE_VISION_SERVER",
                                 "EPISODE_VISION_LAUNCHER", "EPISODE_GPU_GATE", "KV_TOOLKIT_WITHOUT"})
            o.env_changes[name] = std::nullopt;
        return o;
    }
    kv::proc::Completed run() const {
        return kv::proc::run({(ep / "stockreel").string()}, options(), kv::proc::after(280));
    }
    Json progress() const { return kv::json::load(ep / "clips" / "_progress.json"); }
    Json empty_ended() const { return kv::json::load(ep / "clips" / "_ladder_report.json")["empty_ended"]; }
};

TEST_F(LibraryRun, CtrlCAndTermEndTheRunWithoutItsEndRecord) {
    if (HasFailure()) return;
    for (const auto& [signal, code] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
        auto child = kv::proc::Child::start({(ep / "stockreel").string()}, options());
        std::string seen;
        for (auto line = child.read_line(kv::proc::after(kv_test::WAIT_CEILING)); line.status == kv::proc::ReadStatus::Line;
             line = child.read_line(kv::proc::after(kv_test::WAIT_CEILING))) {
            seen += line.text + "\n";
            if (has(line.text, "[1/2] COVERAGE pass")) break;
        }
        ASSERT_TRUE(has(seen, "[1/2] COVERAGE pass")) << seen;
        child.send_signal(signal);
        seen += child.read_rest(kv::proc::after(kv_test::WAIT_CEILING));
        EXPECT_EQ(child.wait(), code) << seen;
        EXPECT_NE(progress()["pass"], "done") << signal;
        EXPECT_FALSE(has(seen, "  Now run  episode render")) << seen;
    }
}

TEST_F(LibraryRun, LibrariesThatCannotBeReachedEndTheRunEarlyWithItsThreeLines) {
    if (HasFailure()) return;
    lib->forget_requests();
    kv::proc::Options o = options();
    const std::string plain = "http" + lib->url().substr(5);
    const std::string refused = fmt::format("https://127.0.0.1:{}", standin_test::free_port());
    o.env_changes["KV_STOCK_PEXELS_URL"] = plain;
    o.env_changes["KV_STOCK_PIXABAY_URL"] = refused;
    const auto done = kv::proc::run({(ep / "stockreel").string()}, o, kv::proc::after(280));
    ASSERT_FALSE(done.timed_out) << done.output;
    EXPECT_EQ(done.code, 1) << done.output;
    const std::string& out = done.output;
    for (const std::string& line : std::vector<std::string>{
             "   pexels at " + plain +
                 " stood down for this run: its address is not https, and only https addresses are fetched - it is "
                 "not asked again until the next run\n",
             "   pixabay at " + refused + " stood down for this run: no connection on 3 searches in a row (",
             "ERROR: no stock library could be reached, so no footage was fetched\n",
             "  why : pexels at " + plain + ": its address is not https",
             "; pixabay at " + refused + ": no connection on 3 searches in a row (",
             "  next: check the network and the library addresses",
         })
        EXPECT_TRUE(has(out, line)) << line << "\n" << out;
    // Each said once; nothing asked of the library, and no wait for an hour that no search spent.
    EXPECT_EQ(out.find("   pexels at "), out.rfind("   pexels at ")) << out;
    EXPECT_FALSE(has(out, "only https addresses are fetched\n   ")) << out;
    EXPECT_FALSE(has(out, "pacing:")) << out;
    EXPECT_FALSE(has(out, "  Now run  episode render")) << out;
    for (const auto& r : lib->requests()) EXPECT_NE(r.value("route", ""), "pexels") << r.dump();
}

// Every film file the libraries serve is its own first 64 KiB over and over with no length, up to 40 MB: what
// ffprobe reads as a few seconds of small picture in a file far too big for it. Nothing is kept, both
// libraries are stood down after three such files each, and the run ends well inside its budget.
TEST_F(LibraryRun, LibrariesServingPaddedFilesAreStoodDownAndTheRunEndsSoon) {
    if (HasFailure()) return;
    lib->forget_requests();
    lib->plan(R"({"rules": [{"route": "pexels-photo", "fault": "status", "status": 500, "body": "down"},
                            {"route": "pixabay-photo", "fault": "status", "status": 500, "body": "down"},
                            {"route": "file", "fault": "pad", "bytes": 40000000}]})");
    const auto began = std::chrono::steady_clock::now();
    const auto done = run();
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    ASSERT_FALSE(done.timed_out) << done.output;
    const std::string& out = done.output;
    EXPECT_EQ(done.code, 0) << out;
    EXPECT_LT(took, 60.0) << out;
    for (const std::string& line : std::vector<std::string>{
             "   pexels at " + lib->url() + " stood down for this run: 3 of its files in a row were no clips (the last: ",
             "   pixabay at " + lib->url() + " stood down for this run: 3 of its files in a row were no clips (the last: ",
             "  library(ies) stood down for this run, their files are no clips: pexels (",
             "  STOPPED EARLY - every stock library is stood down for this run.\n"})
        EXPECT_TRUE(has(out, line)) << line << "\n" << out;
    EXPECT_EQ(out.find("   pexels at "), out.rfind("   pexels at ")) << out;
    EXPECT_FALSE(has(out, "source(s) stood down mid-run by their own rate limit")) << out;
    long long kept = 0;
    for (const auto& e : stdfs::recursive_directory_iterator(ep / "clips"))
        kept += e.path().extension() == ".mp4";
    EXPECT_EQ(kept, 0) << out;
    // What the libraries sent, against the budget the run gave itself.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, std::regex(R"(  download budget of this run: ([0-9.]+) GB)"))) << out;
    const double budget = std::stod(m[1]) * 1e9;
    double sent = 0;
    for (const auto& r : lib->requests())
        if (r.value("route", "") == "file") sent += r.value("bytes", 0.0);
    EXPECT_GT(sent, 0.0);
    EXPECT_LT(sent, budget) << out;
}

// The run's whole order in this process, on a clock that every wait of the network moves on at once (the
// library's minute of searches, a rate limit's wait), with only the Pexels key; what it printed.
std::string run_here(const stock_test::Library& lib, const stdfs::path& home, const stdfs::path& ep,
                     const std::function<void()>& started = {}) {
    const std::map<std::string, std::optional<std::string>> env = {
        {"HOME", home.string()},
        {"KV_STOCK_PEXELS_URL", lib.url()},
        {"KV_STOCK_PIXABAY_URL", lib.url()},
        {"KV_STOCK_COMMONS_URL", lib.url()},
        {"PEXELS_API_KEY", "standin-pexels-key-0123456789"},
        {"PIXABAY_API_KEY", std::nullopt},
        {"EPISODE_CREDENTIALS", (home / "none.json").string()},
        {"EPISODE_VISION_SERVER", std::nullopt},
        {"EPISODE_VISION_LAUNCHER", std::nullopt},
        {"EPISODE_CONFIG", std::nullopt},
        {"EPISODE_GPU_GATE", std::nullopt}};
    std::map<std::string, std::optional<std::string>> saved;
    for (const auto& [name, value] : env) {
        const char* was = std::getenv(name.c_str());
        saved[name] = was ? std::optional<std::string>(was) : std::nullopt;
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    lib.trusted(true);
    double now = kv::clock::now_seconds();
    kv::clock::set_fixed(kv::clock::from_seconds(now));
    stockreel::set_sleep_hook([&now](double s) {
        now += s;
        kv::clock::set_fixed(kv::clock::from_seconds(now));
    });
    std::ostringstream out;
    auto* const was_out = std::cout.rdbuf(out.rdbuf());
    try {
        stockreel::reset_state();
        stockreel::start_up(ep);
        if (started) started();
        stockreel::main();
    } catch (const std::exception& e) {
        out << "ERROR: " << e.what() << "\n";
    }
    std::cout.rdbuf(was_out);
    stockreel::set_sleep_hook({});
    kv::clock::restore();
    stockreel::reset_state();
    lib.trusted(false);
    for (const auto& [name, value] : saved)
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    return out.str();
}

TEST_F(LibraryRun, SearchesThatFailLeaveTheFoldersEmptyButTheirLaddersOpen) {
    if (HasFailure()) return;
    lib->plan(R"({"rules": [{"route": "search", "fault": "status", "status": 500, "body": "down"}]})");
    const std::string text = run_here(*lib, tmp.path / "home", ep);
    EXPECT_TRUE(std::regex_search(text, std::regex(R"(\*\*\* \d+ FOLDER\(S\) STILL HAVE NO FOOTAGE: c01_)")))
        << text;
    // Nothing was found because nothing could be asked: the next run asks every folder again.
    EXPECT_EQ(empty_ended(), Json::array());
    EXPECT_EQ(progress()["pass"], "done");
}

// The seeing route's picks and its second search run once each after the passes, only on that route.
TEST_F(LibraryRun, TheSeeingRoutePicksOnceAndSearchesAgainOnce) {
    if (HasFailure()) return;
    lib->plan(R"({"rules": [{"route": "search", "fault": "status", "status": 500, "body": "down"}]})");
    for (const bool on : {true, false}) {
        std::vector<bool> picks;
        int again = 0;
        run_here(*lib, tmp.path / "home", ep, [&] {
            stockreel::Services& sv = stockreel::services();
            sv.seeing = [on] { return on; };
            sv.pick_pool = [&picks](bool drop) {
                picks.push_back(drop);
                return std::int64_t{0};
            };
            sv.search_again = [&again] {
                ++again;
                return std::int64_t{0};
            };
        });
        EXPECT_EQ(picks, on ? std::vector<bool>{true} : std::vector<bool>{}) << on;
        EXPECT_EQ(again, on ? 1 : 0) << on;
        EXPECT_EQ(progress()["pass"], "done") << on;
    }
}

// The only keyed library refuses with 429 and no reset once a few searches are through: its waits grow with
// each refusal until the run's wait budget is spent.
TEST_F(LibraryRun, TheOnlyKeyedLibraryStoodDownMidRunStopsItEarly) {
    if (HasFailure()) return;
    lib->plan(R"({"rules": [{"route": "search", "skip": 3, "fault": "status", "status": 429,
                              "body": {"status": 429}}]})");
    const std::string text = run_here(*lib, tmp.path / "home", ep);
    // The library's photo search, asked for stills when the films run short, spends the budget first.
    for (const char* line : {"  source(s) stood down mid-run by their own rate limit: pexels",
                             "  STOPPED EARLY - the wait budget for rate limits was spent.\n"
                             "  Nothing is lost: the registry is on disk. Run stockreel again;\n"
                             "  it resumes at the first folder still short.\n"
                             "  Now run  episode render "})
        EXPECT_TRUE(has(text, line)) << line << "\n" << text;
    EXPECT_EQ(empty_ended(), Json::array());
    EXPECT_EQ(progress()["pass"], "done");
}

TEST_F(LibraryRun, AParentKilledOutrightTakesTheDownloaderAndTheJudgeItStartedWithIt) {
    if (HasFailure()) return;
    // The searches never answer: the run would wait in them for ever.
    lib->plan(R"({"rules": [{"route": "search", "fault": "hang"}]})");
    // A judge the clips step started and handed over (its launch command), as it does under the card gate.
    judge_test::StandinJudge judge;
    kv::proc::Options o = options();
    o.env_changes["EPISODE_VISION_SERVER"] = judge.url();
    o.env_changes["EPISODE_VISION_LAUNCHER"] = Json::array({"/bin/true"}).dump();
    const std::string log = (tmp.path / "stockreel.log").string();
    auto parent = kv::proc::Child::start(
        {"/bin/sh", "-c", "\"$0\" >\"$1\" 2>&1 & echo $!; wait", (ep / "stockreel").string(), log}, o);
    const auto first = parent.read_line(kv::proc::after(60));
    ASSERT_EQ(first.status, kv::proc::ReadStatus::Line);
    const pid_t pid = static_cast<pid_t>(std::stol(first.text));
    const auto state_of = [pid] {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string stat;
        if (!std::getline(in, stat)) return 'X';
        const auto close = stat.rfind(')');
        return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : 'X';
    };
    const auto read_log = [&] { return kv::fs::read_text(log).value_or(""); };
    ASSERT_TRUE(stock_test::eventually([&] { return has(read_log(), "[1/2] COVERAGE pass"); }, 120.0)) << read_log();
    ASSERT_NE(state_of(), 'X') << "the downloader is not running";
    parent.send_signal(SIGKILL);
    parent.wait();
    EXPECT_TRUE(stock_test::eventually([&] { const char c = state_of(); return c == 'X' || c == 'Z'; }, 60.0))
        << read_log();
    EXPECT_EQ(judge.requests("/shutdown", 1).size(), 1u) << read_log();
    if (const char c = state_of(); c != 'X' && c != 'Z') ::kill(pid, SIGKILL);  // nothing outlives the test
    lib->plan("{}");
}

}  // namespace
