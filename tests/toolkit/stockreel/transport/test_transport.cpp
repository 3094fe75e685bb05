// The downloader's HTTPS road against the stand-in stock library and two dead networks of the test's own: a
// listener whose accept queue is full (a connect that never answers) and one that accepts and never speaks.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "common/text.h"
#include "support/capture.h"
#include "toolkit/stockreel/core/settings.h"
#include "toolkit/stockreel/stock_standin.h"

namespace {

using namespace stockreel;
using stock_test::Json;
using Clock = std::chrono::steady_clock;

// The library of the file's fixture, from its suite's start to its end (so it stops before the process's
// own statics go).
std::unique_ptr<stock_test::Library> shared;
// Dereferences the suite's pointer, so it may be called only between SetUpTestSuite and
// TearDownTestSuite. Being a free function, it can be used from the lambdas and threads below
// without a capture.
stock_test::Library& library() {
    return *shared;
}

// Measured on the steady clock, so that a change of the wall clock during a test cannot bend the
// time bounds.
double since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// A listening socket on 127.0.0.1; `backlog_full` fills its accept queue so that a further connect hangs.
class DeadListener {
  public:
    // Binds to port 0 (addr_ starts zeroed), listens, and for the full kind occupies the queue
    // before returning. The constructor reports no failure itself; a test that needs the full
    // queue asserts queued() first.
    explicit DeadListener(bool backlog_full) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        addr_.sin_family = AF_INET;
        addr_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr_), sizeof addr_);
        // The kernel picked the port at bind; reading the address back puts the real number into
        // addr_, which the filling connects and url() both use.
        socklen_t len = sizeof addr_;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr_), &len);
        ::listen(fd_, backlog_full ? 0 : 16);
        if (!backlog_full) return;
        // A backlog of 0 still holds one finished connection on Linux, so several connects are
        // started to be sure of it. They are non-blocking because those beyond the first get no
        // answer, and their descriptors are kept since the destructor closes them.
        for (int i = 0; i < 4; ++i) {
            int f = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(f, reinterpret_cast<sockaddr*>(&addr_), sizeof addr_);
            fillers_.push_back(f);
        }
        // The connects finish in the background, so the queue is polled every 10 ms, for 20 s at
        // the longest.
        const auto until = Clock::now() + std::chrono::seconds(20);
        while (!queued() && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~DeadListener() {
        for (int f : fillers_) ::close(f);
        ::close(fd_);
    }
    // For a listening socket the kernel reports the accept queue's length as tcpi_unacked.
    bool queued() const {
        // One waiting connection is enough with a backlog of 0. A failing getsockopt counts as not
        // queued, which lets the constructor's wait run on to its deadline.
        tcp_info info{};
        socklen_t len = sizeof info;
        return ::getsockopt(fd_, IPPROTO_TCP, TCP_INFO, &info, &len) == 0 && info.tcpi_unacked >= 1;
    }
    // The address is numeric, so no name lookup takes part in the measured times; the port is
    // turned back from network byte order.
    std::string url(const std::string& path = "/") const {
        return "https://127.0.0.1:" + std::to_string(ntohs(addr_.sin_port)) + path;
    }

  private:
    int fd_ = -1;
    sockaddr_in addr_{};
    std::vector<int> fillers_;
};

// Each test starts with the shared library trusted and without fault rules, with short time-outs
// and with both hint flags cleared. The settings touched here are process-wide, so whatever a test
// changes in timings() is undone in TearDown.
class Transport : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { shared = std::make_unique<stock_test::Library>(); }
    static void TearDownTestSuite() { shared.reset(); }
    void SetUp() override {
        // A copy of the whole struct, taken before the first change, so that connect_tries, which
        // some tests set themselves, is put back along with the two time-outs.
        saved_ = timings();
        timings().connect_timeout = 0.3;
        timings().recv_timeout = 1.0;
        // These flags make a hint appear once in a run. Without the reset, whether a test sees its
        // hint would depend on which tests ran earlier in the process.
        TLS_HINTED = false;
        STALL_HINTED = false;
        // Each pause between attempts is recorded and then really slept, so the tests can check
        // both the number of pauses and the elapsed time. The lock covers pauses_ in case requests
        // run on several threads.
        set_sleep_hook([this](double s) {
            std::lock_guard hold(lock_);
            pauses_.push_back(s);
            std::this_thread::sleep_for(std::chrono::duration<double>(s));
        });
        library().trusted(true);
        library().plan("{}");
    }
    void TearDown() override {
        timings() = saved_;
        // The hook holds a pointer to this fixture, so it has to be gone before the fixture is
        // destroyed.
        set_sleep_hook({});
        library().plan("{}");
    }
    // Takes the same lock as the hook, so a count is never read in the middle of an append.
    std::size_t pauses() {
        std::lock_guard hold(lock_);
        return pauses_.size();
    }
    // The failure `f` raises, with what it printed.
    template <class F>
    static std::pair<std::string, std::string> failure_of(F f, FailureKind want) {
        // Capturing starts before f runs, so that hints printed during the attempts are included.
        kv_test::CapturedStdout captured;
        // If f returns normally this text stays, and a caller that compares or searches the text
        // then fails. An exception of another type passes through to the test.
        std::string text = "(none)";
        try {
            f();
        } catch (const TransportError& e) {
            // Compared as integers so that a mismatch prints readable numbers; being an EXPECT, it
            // still lets the text and the output be returned.
            EXPECT_EQ(static_cast<int>(e.kind()), static_cast<int>(want)) << e.what();
            text = e.what();
        }
        return {text, captured.take()};
    }

    Timings saved_{};
    std::mutex lock_;
    std::vector<double> pauses_;
};

// The connect wait is 0.3 s, so three attempts and two pauses of at least 0.2 s take no less than
// 0.9 + 0.4 = 1.3 s, less 0.05 s of tolerance. Three full waits of 5 s would break the upper
// bound.
TEST_F(Transport, AConnectThatNeverAnswersIsTriedThreeTimesAndHintedOnce) {
    DeadListener full(true);
    ASSERT_TRUE(full.queued()) << "the accept queue never filled";
    const auto t0 = Clock::now();
    auto [text, said] = failure_of([&] { _open(full.url(), 5.0); }, FailureKind::Url);
    const double took = since(t0);
    EXPECT_EQ(pauses(), 2u);
    EXPECT_GE(took, 3 * 0.3 + 2 * 0.2 - 0.05);
    EXPECT_LT(took, 10.0) << "the short connect time-out each time, not the whole 5 s";
    EXPECT_NE(kv::text::lower(text).find("timed out"), std::string::npos) << text;
    EXPECT_TRUE(said.starts_with("   network stall: a connection timed out (")) << said;
    EXPECT_NE(said.find("nothing is wrong with the certificates\n"), std::string::npos) << said;
    // Once in the run.
    auto [again, said_again] = failure_of([&] { _open(full.url(), 5.0); }, FailureKind::Url);
    // STALL_HINTED is reset only in SetUp, so a second stall within the same test prints nothing.
    EXPECT_EQ(said_again, "");
}

// Nobody calls accept() here: the kernel completes the TCP connect out of the backlog of 16, and
// the client then waits for a TLS answer that never comes. The five attempts of the three cases
// fit into that backlog.
TEST_F(Transport, AHandshakeThatGetsNoAnswerIsAbandonedAndNeverACertificateFailure) {
    DeadListener silent(false);
    struct Case {
        int tries;
        std::size_t pauses;
    } cases[] = {{3, 2}, {0, 0}, {1, 0}};
    // A setting of 0 tries must behave like 1: one attempt and no pause.
    for (const auto& c : cases) {
        timings().connect_tries = c.tries;
        // The fixture's list would otherwise carry over the pauses of the case before.
        pauses_.clear();
        const auto t0 = Clock::now();
        try {
            _open(silent.url(), 5.0);
            ADD_FAILURE() << "answered";
        } catch (const UrlError& e) {
            EXPECT_FALSE(_is_cert_failure(e)) << e.what();
        }
        const double attempts = std::max(1, c.tries);
        EXPECT_EQ(pauses(), c.pauses) << c.tries;
        EXPECT_GE(since(t0), attempts * 0.3 - 0.05) << c.tries;
        // With three tries the bound is 0.9 + 0.4 + 1.0 = 2.3 s, which shows that the handshake is
        // held to the short connect time-out and not to the 5 s passed in.
        EXPECT_LT(since(t0), attempts * 0.3 + c.pauses * 0.2 + 1.0) << c.tries;
    }
}

TEST_F(Transport, AnUntrustedLibraryIsExplainedOnceAndTrustedThroughTheCaFile) {
    library().trusted(false);
    auto [text, said] = failure_of([] { get_json(library().url("/health")); }, FailureKind::Url);
    EXPECT_EQ(pauses(), 2u);  // three attempts, like any connect that fails
    EXPECT_NE(text.find("certificate verify failed"), std::string::npos) << text;
    // The hint is split into lines to pin its exact shape: what failed, why, and what to do next.
    std::istringstream lines(said);
    std::vector<std::string> got;
    for (std::string line; std::getline(lines, line);) got.push_back(line);
    ASSERT_EQ(got.size(), 3u) << said;
    // The failure text is cut to its first 160 characters in the hint, while the exception keeps
    // it whole.
    EXPECT_EQ(got[0], "   TLS certificate check FAILED: " + kv::text::slice(text, 0, 160));
    EXPECT_EQ(got[1],
              "   why : this network is intercepting or re-signing HTTPS (a corporate proxy or a filter), "
              "or the machine's clock is wrong.");
    EXPECT_EQ(got[2],
              "   next: fix the network, or set EPISODE_CA_FILE to the root certificate (PEM) of the proxy "
              "or filter that re-signs HTTPS, then run the clips step again");
    // The same failure again in one test stays silent, since TLS_HINTED is still set.
    EXPECT_EQ(failure_of([] { get_json(library().url("/health")); }, FailureKind::Url).second, "");

    // The earlier failures must not stick: once the library is trusted again, a request in the
    // same process succeeds.
    library().trusted(true);
    EXPECT_EQ(get_json(library().url("/health"))["ok"], true);
}

TEST_F(Transport, TheCertificateTestReadsTheKindThenTheText) {
    // The flag decides alone when it is set. Otherwise the text is searched without regard to
    // case, and a mention of a time-out outweighs the certificate words, so a stalled handshake
    // does not send the user after certificates.
    struct Case {
        std::string text;
        bool cert;
        bool want;
    } cases[] = {
        {"anything", true, true},
        {"[SSL: CERTIFICATE_VERIFY_FAILED] unable to get local issuer certificate", false, true},
        {"certificate verify failed", false, true},
        {"the handshake timed out (certificate verify failed)", false, false},
        {"TIMEOUT while checking the certificate verify failed", false, false},
        {"connection refused", false, false},
    };
    for (const auto& c : cases) EXPECT_EQ(_is_cert_failure(UrlError(c.text, c.cert)), c.want) << c.text;
    // An exception that carries no flag is judged by its text alone.
    EXPECT_TRUE(_is_cert_failure(std::runtime_error("CERTIFICATE VERIFY FAILED")));
}

TEST_F(Transport, TheReceiveWaitBoundsTheGapBetweenBytes) {
    // An answer that must time out is held until the client has given up, and the library is done with it
    // before the next case: a held answer left behind would end in a later test's request log.
    const stock_test::TempDir dir{"stockreel_transport"};
    const std::filesystem::path release = dir.path / "release";
    // Json(...).dump() adds the quotes and escapes the path, so the piece can be spliced into the
    // raw rule text.
    const std::string until = R"(, "until": )" + Json(release.string()).dump();
    // `recv` is the optional wait for the next byte and `timeout` the general one. The first two
    // rows ask for 1.6 s, above the fixture's recv_timeout of 1.0, and must still succeed: both
    // 0.0 and nullopt leave the 4.0 s in force. The last row shows the same fallback with 0.5 s,
    // where the read does time out.
    struct Case {
        std::string rule;
        std::optional<double> recv;
        double timeout;
        bool times_out;
    } cases[] = {
        {R"({"route": "file", "fault": "slow", "seconds": 1.6})", 0.0, 4.0, false},
        {R"({"route": "file", "fault": "slow", "seconds": 1.6})", std::nullopt, 4.0, false},
        {R"({"route": "file", "fault": "slow")" + until + "}", 0.5, 10.0, true},
        {R"({"route": "file", "fault": "stall", "after": 100)" + until + "}", 0.5, 10.0, true},
        {R"({"route": "file", "fault": "slow")" + until + "}", std::nullopt, 0.5, true},
    };
    for (const auto& c : cases) {
        // The release file of the previous case has to go first, or a held answer would be let out
        // at once and nothing would time out.
        std::filesystem::remove(release);
        library().forget_requests();
        library().plan(R"({"rules": [)" + c.rule + "]}");
        kv_test::CapturedStdout said;
        try {
            Reply r = _open(library().url("/blob/1000"), c.timeout, c.recv);
            EXPECT_FALSE(c.times_out) << c.rule;
            EXPECT_EQ(r.status, 200);
            EXPECT_EQ(r.body.size(), 1000u);
        } catch (const ReadTimeout& e) {
            EXPECT_TRUE(c.times_out) << c.rule;
            EXPECT_NE(std::string(e.what()).find("the read timed out (no byte for"), std::string::npos)
                << e.what();
        }
        EXPECT_EQ(said.take(), "") << c.rule;  // no hint for a read time-out
        // Creating the file lets a held answer finish; the wait below then sees this case's
        // request in the log before the next case clears it.
        stock_test::write_file(release, "");
        EXPECT_TRUE(stock_test::eventually([] { return library().requests().size() == 1; })) << c.rule;
    }
}

TEST_F(Transport, GetJsonSendsTheAgentAndRaisesEachKindOfBadAnswer) {
    library().forget_requests();
    get_json(library().url("/api/?key=k&q=owl"));
    // The header is given in lower case and must replace the default agent, not join it: header
    // names are matched without regard to case.
    get_json(library().url("/w/api.php?gsrsearch=heron"),
             {{"user-agent", std::string(UA_API)}, {"X-Extra", "1"}});
    auto lines = library().requests();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["User-Agent"], std::string(UA));
    EXPECT_EQ(lines[1]["User-Agent"], std::string(UA_API));

    struct Case {
        std::string rule;
        FailureKind kind;
    } cases[] = {
        {R"({"route": "pixabay-photo", "fault": "not_json"})", FailureKind::Parse},
        {R"({"route": "pixabay-photo", "fault": "bad_utf8"})", FailureKind::Parse},
        {R"({"route": "pixabay-photo", "fault": "status", "status": 429, "headers": {"Retry-After": "9"},
             "body": "slow down"})",
         FailureKind::Http},
    };
    for (const auto& c : cases) {
        library().plan(R"({"rules": [)" + c.rule + "]}");
        try {
            get_json(library().url("/api/?key=k&q=owl"));
            ADD_FAILURE() << c.rule;
        } catch (const HttpError& e) {
            // Also checks the row, so a case that expects a parse failure cannot pass by ending in
            // an HTTP error.
            EXPECT_EQ(static_cast<int>(c.kind), static_cast<int>(FailureKind::Http));
            EXPECT_EQ(e.code(), 429);
            // The rule spells the header "Retry-After"; the lookup in lower case must still find
            // it.
            EXPECT_EQ(e.headers().get("retry-after"), "9");
            EXPECT_EQ(e.body(), "slow down");
            EXPECT_NE(std::string(e.what()).find("Error 429"), std::string::npos) << e.what();
        } catch (const TransportError& e) {
            EXPECT_EQ(static_cast<int>(e.kind()), static_cast<int>(c.kind)) << c.rule << ": " << e.what();
        }
    }
}

TEST_F(Transport, OnlyHttpsIsFetchedAndARedirectKeepsTheKeyAtHome) {
    library().forget_requests();
    const std::string plain = "http://127.0.0.1:" + std::to_string(library().port()) + "/health";
    // The scheme is checked before any connection: neither address leads to a pause or to a
    // request in the library's log.
    for (const std::string& url : {plain, std::string("file:///etc/hostname")}) {
        auto [text, said] = failure_of([&] { _open(url, 5.0); }, FailureKind::Url);
        EXPECT_EQ(text, "only https addresses are fetched");
    }
    EXPECT_EQ(pauses(), 0u);
    EXPECT_TRUE(library().requests().empty());

    const std::string there = "https://localhost:" + std::to_string(library().port()) + "/blob/20";
    // The rule is tied to id 21, so that /blob/20 is answered normally and not redirected again.
    library().plan(R"({"rules": [{"route": "file", "id": 21, "fault": "redirect", "location": ")" + there +
                   R"("}]})");
    Request request;
    request.url = library().url("/blob/21");
    request.headers = {{"Authorization", "the-key"}};
    EXPECT_EQ(_open(request, 5.0).body.size(), 20u);
    auto lines = library().requests();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["Authorization"], "the-key");
    EXPECT_EQ(lines[1]["target"], "/blob/20");
    // A header that was not sent reads as null in the logged request.
    EXPECT_TRUE(lines[1]["Authorization"].is_null());

    // A redirect to a plain address is refused too.
    library().plan(R"({"rules": [{"route": "file", "fault": "redirect", "location": ")" + plain + R"("}]})");
    EXPECT_EQ(failure_of([] { _open(library().url("/blob/3"), 5.0); }, FailureKind::Url).first,
              "only https addresses are fetched");
}

TEST_F(Transport, TheTrustStoreIsLoadedOnceForManyRequests) {
    // Makes sure the store has been loaded before the count is taken. The count is compared with
    // itself because earlier tests in the process may have added to it.
    get_json(library().url("/health"));
    const int loads = kv::http::trust_store_loads();
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([] {
            for (int k = 0; k < 5; ++k) get_json(library().url("/health"));
        });
    // Joined before the count is read, so that all twenty requests are included.
    for (auto& t : threads) t.join();
    EXPECT_EQ(kv::http::trust_store_loads(), loads);
}

// Walks through the ways a request can fail, each with a key in its query: a bad status, a bad
// body, a stalled or cut answer, a connect without an answer, a dead port and a refused scheme.
TEST_F(Transport, NoFailureTextOrLineHoldsTheAddress) {
    DeadListener full(true);
    const std::string secret = "?key=SECRET&q=owl";
    struct Case {
        std::string rule;
        std::string url;
    } cases[] = {
        {R"({"route": "pixabay", "fault": "status", "status": 500, "body": "oops"})",
         library().url("/api/videos/" + secret)},
        {R"({"route": "pixabay", "fault": "not_json"})", library().url("/api/videos/" + secret)},
        {R"({"route": "pixabay", "fault": "stall", "after": 5, "seconds": 2.5})",
         library().url("/api/videos/" + secret)},
        {R"({"route": "pixabay", "fault": "cut", "after": 5})", library().url("/api/videos/" + secret)},
        {"{}", full.url("/api/videos/" + secret)},
        {"{}", "https://127.0.0.1:1/api/videos/" + secret},
        {"{}", "http://127.0.0.1:1/api/videos/" + secret},
    };
    // Has to stay well under the 2.5 s of the stall rule, so that the read gives up first. A
    // single connect attempt also spares the dead addresses their pauses.
    timings().recv_timeout = 0.5;
    timings().connect_tries = 1;
    for (const auto& c : cases) {
        library().plan(R"({"rules": [)" + c.rule + "]}");
        kv_test::CapturedStdout captured;
        std::string text;
        try {
            get_json(c.url);
        } catch (const TransportError& e) {
            text = e.what();
        }
        const std::string said = captured.take();
        // Proves that the request did fail; the searches below would pass on an empty text without
        // showing anything.
        EXPECT_FALSE(text.empty()) << c.rule;
        EXPECT_EQ(text.find("SECRET"), std::string::npos) << text;
        EXPECT_EQ(said.find("SECRET"), std::string::npos) << said;
    }
}

}  // namespace
