/*
 * Exercises the HTTP client against a real server on the loopback address: plain requests, limits,
 * redirects, time-outs, cancelling, Ctrl-C, resumable downloads and TLS. The fixture registers one
 * route for each behaviour, and its handlers record request headers under a mutex so that a test
 * can check what was really sent. Download tests start from a local file of known length, which
 * decides the Range header and so the server's answer. The TLS tests make their own authority with
 * the openssl command. Settings that outlive a request, such as proxy variables, a pending
 * interrupt and the default authority file, are reset by the test that changes them.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "common/http.h"
#include "common/http_server.h"
#include "common/interrupt.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace http = kv::http;
namespace fs = std::filesystem;
using kv_test::slurp;
using kv_test::spit;
using kv_test::TempDir;
using namespace std::chrono_literals;

namespace {

// A TCP socket bound to 127.0.0.1 on a port the system picks, its address in `addr`; -1 when the bind fails.
int bound_loopback_socket(sockaddr_in& addr) {
    // The caller owns the descriptor and must close it. The socket is bound but not listening, so
    // connections to its port are refused until someone calls listen.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    // Port 0 in the zeroed address asks the system for a free one; only getsockname tells which it
    // chose.
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    return fd;
}

const std::string FILE_CONTENT = [] {
    // 5000 bytes with a period of 26, so a piece put at a wrong offset shows unless it is off by a
    // multiple of 26.
    std::string s;
    for (int i = 0; i < 5000; ++i) s.push_back(static_cast<char>('a' + i % 26));
    return s;
}();

// Serves FILE_CONTENT, honouring "bytes=N-" when `honour_range` (206, or 416 past the end), else always
// whole.
void serve_file(const httplib::Request& req, httplib::Response& res, bool honour_range) {
    const std::string range = req.get_header_value("Range");
    // Keep the server library from cutting the body on its own: this handler decides.
    const_cast<httplib::Request&>(req).ranges.clear();
    const std::size_t size = FILE_CONTENT.size();
    if (honour_range && range.rfind("bytes=", 0) == 0) {
        // Skips "bytes=", and stoul stops at the dash: "bytes=1234-" gives 1234.
        const std::size_t from = std::stoul(range.substr(6));
        // An offset equal to the size leaves nothing to send, so a client that already has the
        // whole file gets 416 too, with the total for it to compare.
        if (from >= size) {
            res.status = 416;
            res.set_header("Content-Range", "bytes */" + std::to_string(size));
            return;
        }
        res.status = 206;
        // The last position is inclusive: from 1234 the header reads "bytes 1234-4999/5000".
        res.set_header("Content-Range", "bytes " + std::to_string(from) + "-" + std::to_string(size - 1) +
                                            "/" + std::to_string(size));
        res.set_content(FILE_CONTENT.substr(from), "application/octet-stream");
        return;
    }
    res.status = 200;
    res.set_content(FILE_CONTENT, "application/octet-stream");
}

class HttpTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto& s = server.server();
        s.Get("/hello", [this](const httplib::Request& req, httplib::Response& res) {
            {
                // Handlers run on the server's threads while the test reads these strings on its
                // own.
                std::lock_guard lock(mutex);
                last_token = req.get_header_value("X-Token");
                last_injected = req.get_header_value("X-Injected");
            }
            res.set_header("X-Multi", "one");
            res.set_header("X-Multi", "two");
            res.set_content("hello there", "text/plain");
        });
        s.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.body, req.get_header_value("Content-Type"));
        });
        s.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(1000, 'x'), "text/plain");
        });
        // Two redirects lead to /hello. X-From is set on the first answer only, so its absence
        // from the final headers shows that they are not merged.
        s.Get("/r1", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("X-From", "r1");
            res.set_redirect("/r2");
        });
        s.Get("/r2", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
        s.Get("/file", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(mutex);
                last_range = req.get_header_value("Range");
            }
            serve_file(req, res, true);
        });
        s.Get("/file-no-range",
              [](const httplib::Request& req, httplib::Response& res) { serve_file(req, res, false); });
        s.Get("/file-cut", [](const httplib::Request&, httplib::Response& res) {
            // Promises the whole file, sends the first part, then drops the connection.
            res.set_content_provider(FILE_CONTENT.size(), "application/octet-stream",
                                     [](size_t offset, size_t, httplib::DataSink& sink) {
                                         // The second call comes with offset 2000; returning false
                                         // drops the connection with 3000 bytes still owed.
                                         if (offset > 0) return false;
                                         sink.write(FILE_CONTENT.data(), 2000);
                                         return true;
                                     });
        });
        s.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [this](size_t, httplib::DataSink& sink) {
                sink.write("start", 5);
                // Set only after the write, so a test that waits for the flag acts while the body
                // is open.
                stalling = true;
                // Hold the body open without sending more, until the client gives up or the test ends (well
                // past any client timeout here, so a slow machine never sees the body end first).
                for (int i = 0; i < 30000 && !done.load(); ++i) std::this_thread::sleep_for(20ms);
                return false;
            });
        });
        // All routes are registered before the server's threads start to use them.
        server.start();
        ASSERT_TRUE(server.bound()) << server.reason();
    }
    // Runs before any member is destroyed, so a /stall handler still looping notices within about
    // 20 ms and the server need not wait out its ten minutes.
    void TearDown() override { done = true; }

    // Declared before the server, which goes first and so stops its handlers before these go.
    std::atomic<bool> done{false};
    std::atomic<bool> stalling{false};  // set once /stall has sent its first bytes
    std::mutex mutex;
    // Guarded by mutex. An empty string means that the header was not sent or that no request
    // came.
    std::string last_token, last_injected, last_range;
    TempDir tmp;
    http::LoopbackServer server;
};

TEST_F(HttpTest, GetSendsHeadersAndReadsThemWithoutRegardToCase) {
    http::Options o;
    // Sent as it stands, the line break in the second value would make the server see a separate
    // X-Evil header.
    o.headers = {{"X-Token", "abc"}, {"X-Injected", "a\r\nX-Evil: 1"}};
    const auto r = http::get(server.url("/hello"), o);
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.status_text, "OK");
    EXPECT_EQ(r.body, "hello there");
    EXPECT_EQ(r.headers.get("content-type").value_or(""), "text/plain");
    EXPECT_EQ(r.headers.get("CONTENT-LENGTH").value_or(""), "11");
    // Repeated headers are kept apart and in the order they were sent.
    EXPECT_EQ(r.headers.get_all("x-multi"), (std::vector<std::string>{"one", "two"}));
    EXPECT_FALSE(r.headers.get("X-Absent").has_value());
    EXPECT_EQ(r.describe(), "");
    std::lock_guard lock(mutex);
    EXPECT_EQ(last_token, "abc");
    EXPECT_EQ(last_injected, "");  // a header with a line break is not sent at all
}

TEST_F(HttpTest, HeadHasHeadersButNoBody) {
    const auto r = http::head(server.url("/hello"));
    ASSERT_TRUE(r.ok()) << r.describe();
    // The answer announces 11 bytes and carries none, which for HEAD must not count as a body cut
    // short.
    EXPECT_EQ(r.body, "");
    EXPECT_EQ(r.headers.get("Content-Length").value_or(""), "11");
}

TEST_F(HttpTest, PostJsonAndRawBodies) {
    const auto j = http::post_json(server.url("/echo"), R"({"a": [1, 2]})");
    ASSERT_TRUE(j.ok()) << j.describe();
    EXPECT_EQ(j.body, R"({"a": [1, 2]})");
    // The route answers with the content type it received, so this shows what post_json sent.
    EXPECT_EQ(j.headers.get("content-type").value_or(""), "application/json");

    // The NUL at index 3 shows that the body travels by length in both directions.
    const std::string raw("bin\0ary", 7);
    const auto b = http::post(server.url("/echo"), raw, "application/octet-stream");
    ASSERT_TRUE(b.ok()) << b.describe();
    EXPECT_EQ(b.body, raw);
}

TEST_F(HttpTest, StatusErrorsCompleteButAreNotOk) {
    const auto r = http::get(server.url("/missing"));
    // Completed means that an answer arrived, whatever its status; ok also needs the status to be
    // a success.
    EXPECT_TRUE(r.completed());
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.describe(), "HTTP 404 Not Found");
}

TEST_F(HttpTest, BodyOverTheCapIsAnErrorNotATruncation) {
    http::Options o;
    // The cap is inclusive: a body of 1000 bytes fails at 999 and passes at 1000. On failure the
    // bytes already received are dropped, so a caller can't take them for the whole.
    o.max_body = 999;
    const auto over = http::get(server.url("/big"), o);
    EXPECT_EQ(over.error, http::Error::TooLarge);
    EXPECT_FALSE(over.ok());
    EXPECT_EQ(over.body, "");
    EXPECT_NE(over.describe().find("999"), std::string::npos);

    o.max_body = 1000;
    const auto exact = http::get(server.url("/big"), o);
    ASSERT_TRUE(exact.ok()) << exact.describe();
    EXPECT_EQ(exact.body.size(), 1000u);
}

TEST_F(HttpTest, RedirectsAreFollowedUpToTheLimit) {
    const auto r = http::get(server.url("/r1"));
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_EQ(r.body, "hello there");
    EXPECT_EQ(r.effective_url, server.url("/hello"));
    EXPECT_FALSE(r.headers.has("X-From"));  // headers of the last response only

    http::Options limited;
    // The chain needs two hops, so a limit of one fails at the second.
    limited.max_redirects = 1;
    EXPECT_EQ(http::get(server.url("/r1"), limited).error, http::Error::Redirects);

    http::Options none;
    none.max_redirects = 0;
    // Zero means not following at all: the 302 itself is the completed answer, not an error.
    const auto stay = http::get(server.url("/r1"), none);
    EXPECT_TRUE(stay.completed());
    EXPECT_EQ(stay.status, 302);
}

TEST_F(HttpTest, StalledBodyAndOverallTimeoutsEndTheRequest) {
    struct Case {
        const char* name;
        std::chrono::milliseconds stall;
        std::chrono::milliseconds total;
    };
    // Each case sets one limit and leaves the other at zero, so the two are checked separately.
    // The server sends five bytes and then holds the body open.
    for (const Case& c : {Case{"stall", 500ms, 0ms}, Case{"total", 0ms, 300ms}}) {
        http::Options o;
        o.stall_timeout = c.stall;
        o.total_timeout = c.total;
        const auto start = std::chrono::steady_clock::now();
        const auto r = http::get(server.url("/stall"), o);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(r.error, http::Error::Timeout) << c.name << ": " << r.describe();
        // The handler would hold the body for up to 600 s, so an early end can only come from the
        // client.
        EXPECT_LT(took, kv_test::SOON) << c.name << ": the time-out, not the body's end";
    }
}

TEST_F(HttpTest, CancelHookStopsTheTransfer) {
    http::Options o;
    // Without the stall limit, the hook is what ends the wait.
    o.stall_timeout = 0ms;
    o.cancel = [] { return true; };
    const auto r = http::get(server.url("/stall"), o);
    EXPECT_EQ(r.error, http::Error::Cancelled);

    // An exception from the hook counts as a wish to stop and does not reach the caller.
    o.cancel = []() -> bool { throw std::runtime_error("hook failed"); };
    EXPECT_EQ(http::get(server.url("/stall"), o).error, http::Error::Cancelled);
}

TEST_F(HttpTest, CtrlCEndsAWaitOnTheMainThreadOnly) {
    kv::install_sigint_handler();
    http::Options o;
    o.stall_timeout = 0ms;
    o.total_timeout = 600000ms;  // a guard: the press ends it long before

    // Pressed during the wait: once the server has begun the body.
    std::chrono::steady_clock::time_point pressed;
    std::thread presser([&] {
        // The limit lets this thread end, and the join below return, even if the request never
        // reaches the server.
        const auto until = std::chrono::steady_clock::now() + 300s;
        while (!stalling.load() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
        // Written here and read by the test only after the join, which orders the two without a
        // lock.
        pressed = std::chrono::steady_clock::now();
        kv::simulate_interrupt();
    });
    // This must not be an ASSERT: returning early would destroy a thread not yet joined, which
    // ends the process.
    EXPECT_THROW(http::get(server.url("/stall"), o), kv::Interrupted);
    presser.join();
    EXPECT_TRUE(stalling.load());
    EXPECT_LT(std::chrono::steady_clock::now() - pressed, kv_test::SOON) << "the press, not the guard";
    // Throwing uses up the press; one left pending would also end the next request.
    EXPECT_FALSE(kv::interrupt_pending());

    // Pressed before the request starts.
    kv::simulate_interrupt();
    // /hello answers at once, so the exception shows that a press already pending is noticed
    // without any wait.
    EXPECT_THROW(http::get(server.url("/hello")), kv::Interrupted);

    // Another thread's request goes on regardless.
    kv::simulate_interrupt();
    http::Response other;
    std::thread worker([&] { other = http::get(server.url("/hello")); });
    worker.join();
    // The worker left the press pending, and without this the next request on the main thread
    // would throw.
    kv::acknowledge_interrupts();
    EXPECT_TRUE(other.ok()) << other.describe();
}

TEST(Http, RefusedConnectionAndForeignSchemesAreErrors) {
    // A port that was free a moment ago and has no listener now.
    sockaddr_in addr;
    const int fd = bound_loopback_socket(addr);
    ASSERT_GE(fd, 0);
    const int port = ntohs(addr.sin_port);
    close(fd);

    const auto r = http::get("http://127.0.0.1:" + std::to_string(port) + "/");
    EXPECT_EQ(r.error, http::Error::Connect);
    // All three fields matter to a caller: no connection was made, no certificate was at fault,
    // and the reason is what describe returns.
    EXPECT_FALSE(r.connected);
    EXPECT_FALSE(r.cert_failure);
    EXPECT_FALSE(r.reason.empty());
    EXPECT_EQ(r.describe(), r.reason);

    // Other schemes are refused as bad addresses even when the file they name exists.
    EXPECT_EQ(http::get("file:///etc/hostname").error, http::Error::BadUrl);
    EXPECT_EQ(http::get("not a url at all").error, http::Error::BadUrl);
}

TEST(Http, ConnectTimeoutIsAConnectError) {
    // A listener whose accept queue is full and never drained: further handshakes go unanswered.
    sockaddr_in addr;
    const int listener = bound_loopback_socket(addr);
    ASSERT_GE(listener, 0);
    // With a backlog of 0 Linux still queues one finished handshake, so the first of the four
    // fillers is enough to fill it.
    ASSERT_EQ(listen(listener, 0), 0);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        // Non-blocking, because connects that get no answer would otherwise hang the test here.
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        fillers.push_back(fd);
    }
    // The queue is full once the listener holds a finished handshake (for a listening socket the kernel
    // reports the queue's length as tcpi_unacked); a busy machine may take a while to get there.
    const auto queued = [&] {
        tcp_info info{};
        socklen_t len = sizeof info;
        return getsockopt(listener, IPPROTO_TCP, TCP_INFO, &info, &len) == 0 && info.tcpi_unacked >= 1;
    };
    const auto until = std::chrono::steady_clock::now() + 300s;
    while (!queued() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
    // FAIL returns from the test at once, so the descriptors are closed before it.
    if (!queued()) {
        for (int fd : fillers) close(fd);
        close(listener);
        FAIL() << "the accept queue never filled";
    }
    http::Options o;
    o.connect_timeout = 300ms;
    o.total_timeout = 3000ms;  // a guard, should the handshake complete after all
    const auto r = http::get("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/", o);
    for (int fd : fillers) close(fd);
    close(listener);
    // Although a time limit ran out, the error is Connect and not Timeout, so callers can tell an
    // unreachable server from a slow one.
    EXPECT_EQ(r.error, http::Error::Connect) << r.describe();
}

TEST_F(HttpTest, DownloadFreshAndResumed) {
    const fs::path target = tmp.path / "file.bin";
    auto fresh = http::download(server.url("/file"), target);
    ASSERT_TRUE(fresh.ok()) << fresh.response.describe();
    EXPECT_FALSE(fresh.resumed);
    EXPECT_EQ(slurp(target), FILE_CONTENT);
    EXPECT_EQ(fresh.file_size, FILE_CONTENT.size());
    // The bytes go to the file and are not held in memory as well.
    EXPECT_EQ(fresh.response.body, "");
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(last_range, "");
    }

    // The local length becomes the offset: 1234 bytes give "bytes=1234-", and the remaining 3766
    // are appended.
    spit(target, FILE_CONTENT.substr(0, 1234));
    auto resumed = http::download(server.url("/file"), target);
    ASSERT_TRUE(resumed.ok()) << resumed.response.describe();
    EXPECT_EQ(resumed.response.status, 206);
    EXPECT_TRUE(resumed.resumed);
    EXPECT_EQ(slurp(target), FILE_CONTENT);
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(last_range, "bytes=1234-");
    }

    // Resume switched off: the whole file again, no Range sent.
    spit(target, "junk");
    // The first value switches resuming off. The second is the size cap that a later test sets to
    // 1000; zero lets all 5000 bytes through.
    auto over = http::download(server.url("/file"), target, {}, http::DownloadOptions{false, 0});
    ASSERT_TRUE(over.ok());
    EXPECT_EQ(slurp(target), FILE_CONTENT);
}

TEST_F(HttpTest, DownloadCutShortKeepsWhatArrivedAndResumesFromIt) {
    const fs::path target = tmp.path / "file.bin";
    auto cut = http::download(server.url("/file-cut"), target);
    EXPECT_FALSE(cut.ok());
    // The length was announced, so 2000 of 5000 bytes is reported as Incomplete, while the file
    // keeps them for the next attempt.
    EXPECT_EQ(cut.response.error, http::Error::Incomplete) << cut.response.describe();
    EXPECT_EQ(slurp(target), FILE_CONTENT.substr(0, 2000));

    auto rest = http::download(server.url("/file"), target);
    ASSERT_TRUE(rest.ok()) << rest.response.describe();
    EXPECT_TRUE(rest.resumed);
    EXPECT_EQ(slurp(target), FILE_CONTENT);
    std::lock_guard lock(mutex);
    EXPECT_EQ(last_range, "bytes=2000-");
}

TEST_F(HttpTest, LoopbackIsNeverProxied) {
    // A proxy that does not exist: a request sent through it would fail.
    setenv("http_proxy", "http://127.0.0.1:1", 1);
    // The list names another host only, so the direct connection can't be owed to an entry in
    // no_proxy.
    setenv("no_proxy", "example.invalid", 1);
    const auto r = http::get(server.url("/hello"));
    // The variables hold for the whole process, so they are removed before anything is checked.
    unsetenv("http_proxy");
    unsetenv("no_proxy");
    EXPECT_TRUE(r.ok()) << r.describe();
}

TEST_F(HttpTest, DownloadFromAServerThatIgnoresRangeRewritesTheFile) {
    const fs::path target = tmp.path / "file.bin";
    spit(target, FILE_CONTENT.substr(0, 100));
    auto r = http::download(server.url("/file-no-range"), target);
    ASSERT_TRUE(r.ok()) << r.response.describe();
    // A 200 in answer to a Range request means that the body starts at byte 0; appending it would
    // give 5100 bytes.
    EXPECT_EQ(r.response.status, 200);
    EXPECT_FALSE(r.resumed);
    EXPECT_EQ(slurp(target), FILE_CONTENT);  // not the first 100 bytes twice
}

TEST_F(HttpTest, DownloadRangeNotSatisfiable) {
    const fs::path target = tmp.path / "file.bin";
    // Already whole: the server's total equals the local size.
    spit(target, FILE_CONTENT);
    // The request asks for "bytes=5000-" and gets 416 with a total of 5000. As this equals the
    // local size, the download counts as ok in spite of the status.
    auto whole = http::download(server.url("/file"), target);
    EXPECT_TRUE(whole.ok());
    EXPECT_TRUE(whole.already_complete);
    EXPECT_EQ(whole.response.status, 416);
    EXPECT_EQ(slurp(target), FILE_CONTENT);

    // Longer than what the server holds: it cannot be a prefix, so it is fetched again from the start.
    spit(target, FILE_CONTENT + "extra");
    auto longer = http::download(server.url("/file"), target);
    // Here 5005 local bytes face a total of 5000, so the first 416 leads to a second request
    // without a Range, and the file is replaced.
    ASSERT_TRUE(longer.ok()) << longer.response.describe();
    EXPECT_FALSE(longer.already_complete);
    EXPECT_EQ(slurp(target), FILE_CONTENT);
}

TEST_F(HttpTest, DownloadCanLeaveA416ToItsCaller) {
    const fs::path target = tmp.path / "file.bin";
    for (const std::string& held : {FILE_CONTENT, FILE_CONTENT + "extra"}) {
        spit(target, held);
        http::DownloadOptions o;
        // With this set neither case is settled by the client: the whole file is not reported
        // complete, the longer one is not fetched again, and both stay as they were.
        o.keep_416 = true;
        auto got = http::download(server.url("/file"), target, {}, o);
        EXPECT_FALSE(got.ok());
        EXPECT_FALSE(got.already_complete);
        EXPECT_EQ(got.response.status, 416);
        EXPECT_EQ(slurp(target), held);
    }
}

TEST_F(HttpTest, HttpsOnlyRefusesAnyOtherAddressUnconnected) {
    http::Options o;
    o.https_only = true;
    for (const std::string& url : {server.url("/hello"), std::string("file:///etc/hostname")}) {
        const auto r = http::get(url, o);
        EXPECT_EQ(r.error, http::Error::BadUrl) << url;
        EXPECT_FALSE(r.connected) << url;
    }
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(last_token, "");  // the server never heard of it
    }
    // The same address connects without the option, so the refusals above come from https_only.
    EXPECT_TRUE(http::get(server.url("/hello")).connected);
}

TEST_F(HttpTest, DownloadErrorsKeepThePartialFile) {
    const fs::path target = tmp.path / "file.bin";
    spit(target, "partial");
    auto missing = http::download(server.url("/missing"), target);
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(missing.response.status, 404);
    EXPECT_EQ(slurp(target), "partial");  // the error page never lands in the file

    // Removed so that the capped download starts from nothing: 5000 bytes against a cap of 1000.
    fs::remove(target);
    auto capped = http::download(server.url("/file"), target, {}, http::DownloadOptions{true, 1000});
    EXPECT_EQ(capped.response.error, http::Error::TooLarge);

    // Missing parent folders are not created; the error is File, which sets a local failure apart
    // from one of the network.
    auto unwritable = http::download(server.url("/file"), tmp.path / "no" / "such" / "dir" / "f");
    EXPECT_EQ(unwritable.response.error, http::Error::File);
}

// --- TLS ---------------------------------------------------------------------------------------------------

bool run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A throwaway authority and a server certificate for 127.0.0.1 signed by it.
bool make_certificates(const fs::path& dir) {
    const std::string d = dir.string();
    // Clients match an address against the IP entry of subjectAltName, so the common name alone
    // would not do.
    spit(dir / "ext.cnf", "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
    // The order matters: the authority's key and certificate must exist before the last command
    // signs the server's request with them, and the first failure stops the chain. -nodes leaves
    // the keys without a passphrase, so nothing prompts.
    return run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=KvTestCA -keyout '" + d +
               "/ca.key' -out '" + d + "/ca.pem' -addext basicConstraints=critical,CA:TRUE -addext " +
               "keyUsage=critical,keyCertSign,cRLSign") &&
           run("openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout '" + d + "/srv.key' -out '" +
               d + "/srv.csr'") &&
           run("openssl x509 -req -days 2 -in '" + d + "/srv.csr' -CA '" + d + "/ca.pem' -CAkey '" + d +
               "/ca.key' -CAcreateserial -extfile '" + d + "/ext.cnf' -out '" + d + "/srv.pem'");
}

TEST(HttpTls, PeerIsVerifiedAgainstTheTrustedAuthority) {
    TempDir tmp;
    ASSERT_TRUE(make_certificates(tmp.path));
    http::LoopbackServer server(tmp.path / "srv.pem", tmp.path / "srv.key");
    ASSERT_TRUE(server.bound()) << server.reason();
    server.server().Get("/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("secret", "text/plain");
    });
    server.start();
    const std::string url = server.url("/");
    // Giving the server a certificate and key is what turns its addresses into https.
    ASSERT_EQ(url.rfind("https://", 0), 0u);

    // The system's authorities do not know this one.
    const auto unknown = http::get(url);
    EXPECT_EQ(unknown.error, http::Error::Tls) << unknown.describe();
    EXPECT_EQ(unknown.body, "");
    EXPECT_TRUE(unknown.cert_failure);
    // A handshake that fails on the certificate counts as not connected, although the TCP
    // connection was made.
    EXPECT_FALSE(unknown.connected);

    http::Options trusted;
    trusted.ca_file = tmp.path / "ca.pem";
    const auto ok = http::get(url, trusted);
    ASSERT_TRUE(ok.ok()) << ok.describe();
    EXPECT_EQ(ok.body, "secret");
    EXPECT_TRUE(ok.connected);
    EXPECT_FALSE(ok.cert_failure);

    // The bundle is read once, whatever the number of requests and threads.
    fs::copy_file(tmp.path / "ca.pem", tmp.path / "ca-again.pem");
    // No request has used this path yet, so nothing loaded for ca.pem can serve it. Twenty threads
    // ask at once, and the count may grow by exactly one.
    http::Options again;
    again.ca_file = tmp.path / "ca-again.pem";
    const int loads = http::trust_store_loads();
    std::vector<std::thread> askers;
    std::atomic<int> answered{0};
    for (int i = 0; i < 20; ++i) askers.emplace_back([&] { answered += http::get(url, again).ok() ? 1 : 0; });
    // The threads refer to local variables, so they are joined before the results are read and
    // before those variables go.
    for (auto& a : askers) a.join();
    EXPECT_EQ(answered.load(), 20);
    EXPECT_EQ(http::trust_store_loads(), loads + 1);

    // The same authority process-wide.
    http::set_default_ca_file(tmp.path / "ca.pem");
    const auto by_default = http::get(url);
    // Cleared before the check, since the default applies to later requests in the whole process.
    http::set_default_ca_file({});
    EXPECT_TRUE(by_default.ok()) << by_default.describe();

    // The certificate names 127.0.0.1 only: another host name for the same address is refused.
    const auto other_name = http::get("https://localhost:" + std::to_string(server.port()) + "/", trusted);
    EXPECT_EQ(other_name.error, http::Error::Tls) << other_name.describe();
    EXPECT_TRUE(other_name.cert_failure);
}

TEST(HttpTls, ServerWithoutUsableCertificateIsNotBound) {
    TempDir tmp;
    http::LoopbackServer server(tmp.path / "none.pem", tmp.path / "none.key");
    // Neither file exists. The constructor does not throw; bound and reason carry the failure, so
    // callers must check them before use.
    EXPECT_FALSE(server.bound());
    EXPECT_FALSE(server.reason().empty());
}

TEST(LoopbackServer, GivenPortAndStopBeforeStart) {
    int port = 0;
    {
        http::LoopbackServer first;
        ASSERT_TRUE(first.bound());
        port = first.port();
        // Never started: destruction still releases the port.
    }
    // The braces above matter: the first server must be gone before its port number can be bound
    // again.
    http::LoopbackServer again(port);
    ASSERT_TRUE(again.bound()) << again.reason();
    EXPECT_EQ(again.port(), port);
    again.server().Get(
        "/", [](const httplib::Request&, httplib::Response& res) { res.set_content("x", "text/plain"); });
    again.start();
    EXPECT_TRUE(http::get(again.url("/")).ok());
    // The running server still holds the port, so a second one must fail to bind and not share it.
    http::LoopbackServer clash(port);
    EXPECT_FALSE(clash.bound());
}

}  // namespace
