// Downloads with resume against the stand-in stock library's files and faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <thread>

#include "support/capture.h"
#include "support/wait.h"
#include "toolkit/stockreel/stock_standin.h"
#include "toolkit/stockreel/transport/download.h"

namespace {

using namespace stockreel;
using stock_test::Json;

// The library of the file's fixture, from its suite's start to its end (so it stops before the process's
// own statics go).
std::unique_ptr<stock_test::Library> shared;
stock_test::Library& library() {
    return *shared;
}

// The read time-out of a download whose answer a fault holds: short beside the hold, which lasts until the
// test lets it go, and long beside any pause of a busy machine in a flowing answer.
constexpr double HELD_READ = 5.0;

std::string blob(std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += static_cast<char>((31 * i + 7) % 251);
    return out;
}

class Download : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { shared = std::make_unique<stock_test::Library>(); }
    static void TearDownTestSuite() { shared.reset(); }
    void SetUp() override {
        library().trusted(true);
        library().plan("{}");
        library().forget_requests();
        saved_ = timings();
        timings().connect_timeout = 1.0;
        // No answer is slow enough to time out unless a fault holds it (a busy machine's slow byte would be
        // a stall of its own); a held answer waits for its release file, long past HELD_READ.
        timings().recv_timeout = kv_test::WAIT_CEILING;
        set_sleep_hook([this](double s) { waits_.push_back(s); });
    }
    void TearDown() override {
        timings() = saved_;
        set_sleep_hook({});
        library().plan("{}");
    }
    // The Range of every request the library logged for `target`, once it logged `expected` of them (a held
    // answer is logged when the library is done with it), in order.
    std::vector<Json> ranges(const std::string& target, std::size_t expected = 0) const {
        std::vector<Json> out;
        stock_test::eventually([&] {
            out.clear();
            for (const auto& line : library().requests())
                if (line["target"] == target) out.push_back(line["Range"]);
            return out.size() >= expected;
        });
        std::sort(out.begin(), out.end());
        return out;
    }

    Timings saved_{};
    std::vector<double> waits_;
    stock_test::TempDir dir_{"stockreel_download"};
};

TEST_F(Download, ResumesOrRestartsAndEndsWithTheServedBytes) {
    const Json none = nullptr;
    // A held answer is let go once the download is done, so it never ends before the read time-out does.
    const std::filesystem::path release = dir_.path / "release";
    const std::string until = Json(release.string()).dump();
    struct Case {
        std::string name, rules;
        std::vector<Json> ranges;
        bool held = false;
    } cases[] = {
        {"plain", "", {none}},
        {"cut", R"({"route": "file", "fault": "cut", "after": 30000, "times": 1})", {none, "bytes=30000-"}},
        {"stall",
         R"({"route": "file", "fault": "stall", "after": 40000, "until": )" + until + R"(, "times": 1})",
         {none, "bytes=40000-"},
         true},
        {"a 200 to the range restarts",
         R"({"route": "file", "fault": "cut", "after": 31000, "times": 1},
            {"route": "file", "fault": "ignore_range", "skip": 1})",
         {none, "bytes=31000-"}},
        {"a stall before the first byte sends no range",
         R"({"route": "file", "fault": "slow", "until": )" + until + R"(, "times": 1})",
         {none, none},
         true},
        {"a busy server is waited out and the file started over",
         R"({"route": "file", "fault": "cut", "after": 20000, "times": 1},
            {"route": "file", "fault": "status", "status": 503, "skip": 1, "times": 1})",
         {none, "bytes=20000-", none}},
    };
    // Each rule's text is its own: the library counts a rule's requests by its text.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = "/blob/" + std::to_string(100000 + n++);
        library().plan(R"({"rules": [)" + c.rules + "]}");
        std::filesystem::remove(release);
        // Only a held answer may end in a read time-out: elsewhere a busy machine's slow first byte would
        // start the file over and ask once more than the fault does.
        timings().recv_timeout = c.held ? HELD_READ : kv_test::WAIT_CEILING;
        const auto dest = dir_.path / "file";
        stock_test::write_file(dest, "left from before");
        {
            kv_test::CapturedStdout quiet;
            download(library().url(target), dest);
        }
        stock_test::write_file(release, "");
        EXPECT_EQ(kv::fs::read_bytes(dest), blob(100000 + n - 1));
        auto want = c.ranges;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(ranges(target, want.size()), want);
    }
}

TEST_F(Download, TheRunsFirstNetworkEventIsSaid) {
    STALL_SAID = 0;
    library().plan(R"({"rules": [{"route": "file", "fault": "cut", "after": 1000, "times": 1}]})");
    {
        kv_test::CapturedStdout out;
        download(library().url("/blob/5000"), dir_.path / "f");
        EXPECT_EQ(
            out.take(),
            "   network: a download stalled at 1000 bytes (incomplete read) - resumed (1 so far this run; a "
            "dropped packet, tried again at once)\n");
    }
    const std::filesystem::path release = dir_.path / "release";
    timings().recv_timeout = HELD_READ;
    library().plan(R"({"rules": [{"route": "file", "fault": "stall", "after": 1000, "until": )" +
                   Json(release.string()).dump() + R"(, "times": 1}]})");
    {
        kv_test::CapturedStdout out;
        download(library().url("/blob/5001"), dir_.path / "f");
        EXPECT_EQ(out.take(), "");  // the second is counted, not said
    }
    stock_test::write_file(release, "");
    EXPECT_EQ(STALL_SAID.load(), 2);
}

TEST_F(Download, BusyWaitsFollowRetryAfterOrTheAttempt) {
    struct Case {
        std::string headers;
        std::vector<double> waits;
    } cases[] = {
        {R"({"Retry-After": "5"})", {5}},
        {R"({"Retry-After": "120"})", {60}},
        {R"({"Retry-After": "Wed, 21 Oct 2026 07:28:00 GMT"})", {15, 30}},
        {R"({"Retry-After": "-4"})", {15, 30}},
        {"{}", {15, 30}},
    };
    int n = 0;
    for (const auto& c : cases) {
        waits_.clear();
        const std::string target = "/blob/" + std::to_string(2000 + n++);
        library().plan(R"({"rules": [{"route": "file", "fault": "status", "status": 429, "times": )" +
                       std::to_string(c.waits.size()) + R"(, "headers": )" + c.headers + "}]}");
        {
            kv_test::CapturedStdout quiet;
            download(library().url(target), dir_.path / "f");
        }
        EXPECT_EQ(waits_, c.waits) << c.headers;
        EXPECT_EQ(kv::fs::file_size(dir_.path / "f"), 2000 + n - 1);
        for (const auto& range : ranges(target)) EXPECT_TRUE(range.is_null()) << c.headers;
    }
}

TEST_F(Download, WhatIsNotResumedOrWaitedIsRaised) {
    const std::filesystem::path release = dir_.path / "release";
    struct Case {
        std::string name, rules;
        int tries;
        FailureKind kind;
        int code;
        std::size_t requests;
        std::int64_t left;  // bytes the file keeps
    } cases[] = {
        {"a stall on the last attempt",
         R"({"route": "file", "fault": "stall", "after": 700, "until": )" + Json(release.string()).dump() +
             "}",
         3, FailureKind::ReadTimeout, 0, 3, 2100},
        {"a 503 on the last attempt", R"({"route": "file", "fault": "status", "status": 503})", 3,
         FailureKind::Http, 503, 3, 0},
        {"a 404", R"({"route": "file", "fault": "status", "status": 404})", 3, FailureKind::Http, 404, 1, 0},
        {"a 416 on a resume",
         R"({"route": "file", "fault": "cut", "after": 900, "times": 1},
            {"route": "file", "fault": "status", "status": 416, "skip": 1})",
         3, FailureKind::Http, 416, 2, 900},
        {"one attempt when the tries are none", R"({"route": "file", "fault": "cut", "after": 800})", 0,
         FailureKind::Incomplete, 0, 1, 800},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = "/blob/" + std::to_string(3000 + n++);
        library().plan(R"({"rules": [)" + c.rules + "]}");
        waits_.clear();
        STALL_SAID = 1;  // a count that says nothing at its next
        std::filesystem::remove(release);
        timings().recv_timeout = c.kind == FailureKind::ReadTimeout ? HELD_READ : kv_test::WAIT_CEILING;
        {
            kv_test::CapturedStdout quiet;
            try {
                download(library().url(target), dir_.path / "f", c.tries);
                ADD_FAILURE() << "no failure";
            } catch (const TransportError& e) {
                EXPECT_EQ(static_cast<int>(e.kind()), static_cast<int>(c.kind)) << e.what();
                if (c.code) {
                    EXPECT_EQ(dynamic_cast<const HttpError&>(e).code(), c.code);
                }
            }
        }
        stock_test::write_file(release, "");
        EXPECT_EQ(ranges(target, c.requests).size(), c.requests);
        EXPECT_EQ(kv::fs::file_size(dir_.path / "f"), c.left);
        if (c.code == 404 || c.code == 416) {
            EXPECT_TRUE(waits_.empty());
        }
    }
}

TEST(Busy, ReadsTheStatusOrTheText) {
    EXPECT_TRUE(_busy(HttpError(503, "Service Unavailable", {}, "")));
    EXPECT_TRUE(_busy(HttpError(429, "Too Many Requests", {}, "")));
    EXPECT_FALSE(_busy(HttpError(500, "Internal Server Error", {}, "")));
    EXPECT_TRUE(_busy(std::string("HTTP Error 429: Too Many Requests")));
    EXPECT_TRUE(_busy(UrlError("upstream said Error 503")));
    EXPECT_FALSE(_busy(std::string("429 Error, then 503")));
    EXPECT_FALSE(_busy(std::string("the read timed out")));
}

TEST(SayStall, SaysTheFirstAndEveryFiftiethAndLosesNoCount) {
    STALL_SAID = 0;
    testing::internal::CaptureStdout();
    for (int i = 0; i < 120; ++i) _say_stall("a thing", "because");
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(said,
              "   network: a thing (1 so far this run; because)\n"
              "   network: a thing (50 so far this run; because)\n"
              "   network: a thing (100 so far this run; because)\n");
    testing::internal::CaptureStdout();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 1000; ++i) _say_stall("x");
        });
    for (auto& t : threads) t.join();
    const std::string many = testing::internal::GetCapturedStdout();
    EXPECT_EQ(STALL_SAID.load(), 8120);
    EXPECT_EQ(std::count(many.begin(), many.end(), '\n'), 8120 / 50 - 2);  // 150, 200, ... 8100
}

}  // namespace
