// The server under load through the real test server: many connections at once, clients that send a byte
// at a time, clients that never read their answers, and connections up to the open-files limit; and through
// `episode ui` itself, many whole pastes at once. The process stays small and the page's poll is answered
// throughout.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "common/json.h"
#include "ui/load_fixture.h"
#include "ui/server_fixture.h"
#include "ui/wait_util.h"
#include "ui/webapp/reader.h"

namespace {

using namespace ui_test;

constexpr long RSS_LIMIT_KB = 200 * 1024;
// Under the sanitizers the load still runs (for what they find), but the resident size is theirs, not the
// server's, so it is not held to the ceiling.
#ifdef KV_SANITIZED
constexpr bool MEASURES_MEMORY = false;
#else
constexpr bool MEASURES_MEMORY = true;
#endif

const std::string STATE =
    "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\nX-KV-Page: 1\r\nConnection: close\r\n\r\n";

// `request` sent on each connection at once, every answer read to its close (at most the wait ceiling): the
// statuses, 0 for a connection that got none.
std::vector<int> answers(const Sockets& s, const std::string& request) {
    for (int fd : s.fds) (void)!::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::vector<std::string> got(s.fds.size());
    std::vector<bool> open(s.fds.size(), true);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(kv_test::WAIT_CEILING);
    while (std::count(open.begin(), open.end(), true) > 0 && std::chrono::steady_clock::now() < deadline) {
        std::vector<pollfd> p;
        std::vector<std::size_t> at;
        for (std::size_t i = 0; i < s.fds.size(); ++i)
            if (open[i]) {
                p.push_back({s.fds[i], POLLIN, 0});
                at.push_back(i);
            }
        if (::poll(p.data(), p.size(), 1000) <= 0) continue;
        for (std::size_t k = 0; k < p.size(); ++k) {
            if (!p[k].revents) continue;
            char buf[65536];
            const ssize_t r = ::recv(p[k].fd, buf, sizeof buf, 0);
            if (r > 0)
                got[at[k]].append(buf, static_cast<std::size_t>(r));
            else if (r == 0 || errno != EAGAIN)
                open[at[k]] = false;
        }
    }
    std::vector<int> statuses;
    for (const auto& g : got) statuses.push_back(parse_answer(g).status);
    return statuses;
}

// The same on n fresh connections.
std::vector<int> burst(int port, int n, const std::string& request) {
    Sockets s;
    for (int i = 0; i < n; ++i) s.fds.push_back(connect_to(port));
    return answers(s, request);
}

int answered(const std::vector<int>& statuses) {
    return static_cast<int>(std::count(statuses.begin(), statuses.end(), 200));
}

// The page's poll on a fresh connection; its status, 0 when none came within the wait ceiling.
int page_poll(int port) {
    return burst(port, 1, STATE)[0];
}

// Clients that send a head a byte a second, from a thread of their own, until they are ended; the head
// never ends, so only the server's limits free their places.
class Dribble {
  public:
    Dribble(int port, int n) {
        // The first byte goes at once, so that no connection is ever idle: each is a request under way.
        for (int i = 0; i < n; ++i) {
            fds_.fds.push_back(connect_to(port));
            (void)!::send(fds_.fds.back(), "G", 1, MSG_NOSIGNAL);
        }
        send_ = std::thread([this] {
            const std::string start = "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pad: ";
            for (std::size_t at = 1; !over_; ++at) {
                const char c = at < start.size() ? start[at] : 'a';
                for (int fd : fds_.fds) (void)!::send(fd, &c, 1, MSG_NOSIGNAL);
                for (int i = 0; i < 20 && !over_; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }
    ~Dribble() {
        over_ = true;
        send_.join();
    }

  private:
    Sockets fds_;
    std::atomic<bool> over_{false};
    std::thread send_;
};

// A workspace of many episodes, so that a state answer is a sizeable thing to make.
void many_episodes(const TestServer& s, int n) {
    for (int i = 1; i <= n; ++i) {
        const auto dir = s.dir.path / "ws" / ("Episode" + std::to_string(i));
        std::filesystem::create_directories(dir);
        kv_test::spit((dir / "brief.json").string(),
                      "{\"topic\": \"the long history of the river delta, part " + std::to_string(i) + "\"}");
    }
}

TEST(Load, SlowClientsAndStatePollsLeaveMemoryBounded) {
    TestServer s;
    ASSERT_GT(s.port, 0);
    many_episodes(s, 300);
    const pid_t pid = s.child.pid();
    Peak peak(pid);
    // The first requests after a start come all at once, before any state answer was made.
    EXPECT_EQ(answered(burst(s.port, 300, STATE)), 300);
    // Then with every row read: each answer is over a megabyte, and 300 of them go out at once.
    ASSERT_TRUE(eventually([&] {
        const auto state = kv::json::try_parse(raw_request(s.port, STATE).body);
        return state && state.value["episodes_loading"] == false && state.value["episodes"].size() == 300;
    }));
    {
        Dribble slow(s.port, 300);
        EXPECT_EQ(page_poll(s.port), 200) << "the page is answered while slow clients hold connections";
        EXPECT_LE(status_number(pid, "Threads"), 80) << "the slow clients are held without a thread each";
        EXPECT_EQ(answered(burst(s.port, 300, STATE)), 300);
        EXPECT_EQ(page_poll(s.port), 200);
    }
    EXPECT_EQ(answered(burst(s.port, 300, STATE)), 300);
    const long most = peak.stop();
    if (MEASURES_MEMORY) {
        EXPECT_LT(most, RSS_LIMIT_KB) << "resident memory during the load";
        EXPECT_LT(rss_kb(pid), RSS_LIMIT_KB) << "resident memory after it";
    }
}

// What has arrived on a client's connection so far, added to `got`; false once the server has closed it.
bool take_arrived(int fd, std::string& got) {
    char buf[65536];
    for (;;) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) {
            got.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

// All of `bytes` into the connection, waiting for room (at most the wait ceiling); false when it closed.
bool send_all(int fd, const std::string& bytes) {
    std::size_t at = 0;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(kv_test::WAIT_CEILING);
    while (at < bytes.size() && std::chrono::steady_clock::now() < deadline) {
        const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n > 0) {
            at += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else {
            return false;
        }
    }
    return at == bytes.size();
}

// A byte a second on each connection, from a thread of its own, until it is ended.
class Trickle {
  public:
    explicit Trickle(const std::vector<int>& fds)
        : send_([this, fds] {
              while (!over_) {
                  for (int fd : fds) (void)!::send(fd, " ", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                  for (int i = 0; i < 20 && !over_; ++i)
                      std::this_thread::sleep_for(std::chrono::milliseconds(50));
              }
          }) {}
    ~Trickle() {
        over_ = true;
        send_.join();
    }

  private:
    std::atomic<bool> over_{false};
    std::thread send_;
};

// Bodies over the size that comes with a head, sent a byte a second, and bodies behind "Expect: 100-continue"
// that never come: none holds a thread, so the page's poll is answered while every one of them is still
// held. A request its head already refuses is answered at once without its body; only one that passed gets
// the go-ahead.
TEST(Load, SlowBodiesHoldNoThread) {
    TestServer s({"--test-routes"});
    ASSERT_GT(s.port, 0);
    const pid_t pid = s.child.pid();
    Peak peak(pid);
    const std::string host = " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    const std::string page = "X-KV-Page: 1\r\n";
    const std::string over_small =
        "Content-Length: " + std::to_string(ui::webapp::SMALL_BODY + 4464) + "\r\n\r\n";
    // Ninety of these that pass fit under the ceiling of the bodies held together, go-aheads and all.
    const std::string waits = "Content-Length: 70000\r\nExpect: 100-continue\r\n\r\n";
    struct Kind {
        std::string head;
        int status;  // the answer that comes at once; 0: none, the connection is held while its body comes
        bool go_ahead;
    };
    const Kind kinds[] = {
        {"POST /api/test/echo" + host + page + over_small, 0, false},
        {"POST /api/test/echo" + host + over_small, 403, false},
        {"POST /api/nothing/here" + host + page + over_small, 404, false},
        {"POST /api/nothing/here" + host + over_small, 403, false},
        {"POST /api/state" + host + over_small, 403, false},
        {"POST /api/test/echo" + host + page + waits, 0, true},
        {"POST /api/test/echo" + host + waits, 403, false},
        {"POST /api/nothing/here" + host + page + waits, 404, false},
    };
    // A hundred of the bodies sent a byte a second, spread over the first five kinds; a hundred that wait
    // for their go-ahead, mostly of the kind that gets it.
    std::vector<const Kind*> of;
    for (int i = 0; i < 100; ++i) of.push_back(&kinds[i % 5]);
    for (int i = 0; i < 100; ++i) of.push_back(&kinds[i < 90 ? 5 : 6 + i % 2]);
    Sockets clients;
    std::vector<int> trickled;
    for (std::size_t i = 0; i < of.size(); ++i) {
        const int fd = connect_to(s.port);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(send_all(fd, of[i]->head));
        clients.fds.push_back(fd);
        if (i < 100) trickled.push_back(fd);
    }
    std::vector<std::string> got(of.size());
    {
        Trickle trickle(trickled);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(page_poll(s.port), 200) << "poll " << i;
        // The refusals came at once; the others are all still held, none given up for a thread.
        for (std::size_t i = 0; i < of.size(); ++i) {
            const std::string want = of[i]->status     ? "HTTP/1.1 " + std::to_string(of[i]->status) + " "
                                     : of[i]->go_ahead ? "HTTP/1.1 100 Continue\r\n\r\n"
                                                       : "";
            EXPECT_TRUE(eventually([&] {
                const bool open = take_arrived(clients.fds[i], got[i]);
                return got[i].size() >= want.size() && (open || of[i]->status);
            })) << i
                << " " << got[i];
            const bool open = take_arrived(clients.fds[i], got[i]);
            EXPECT_EQ(got[i].substr(0, want.size()), want) << i << " " << of[i]->head;
            // A body a byte a second is held until it falls under the floor, then answered with why.
            const bool cut = got[i].substr(want.size()).starts_with("HTTP/1.1 408 ");
            if (!of[i]->status && !cut) {
                EXPECT_TRUE(open) << i << " is still held";
                EXPECT_EQ(got[i], want) << i << " " << of[i]->head;
            } else {
                EXPECT_EQ(got[i].find("100 Continue"), std::string::npos) << i << " " << of[i]->head;
            }
        }
        EXPECT_EQ(page_poll(s.port), 200);
    }
    EXPECT_EQ(page_poll(s.port), 200);
    const long most = peak.stop();
    if (MEASURES_MEMORY) {
        EXPECT_LT(most, RSS_LIMIT_KB) << "resident memory during the load";
        EXPECT_LT(rss_kb(pid), RSS_LIMIT_KB) << "resident memory after it";
    }
}

// Bodies of the largest size, each one byte short: what the bodies held count together is bounded, so the
// process stays small while they last and after. Those begun first keep their places; the later ones are
// refused from their heads.
TEST(Load, UnfinishedBodiesHoldBoundedMemory) {
    TestServer s({"--test-routes"});
    ASSERT_GT(s.port, 0);
    const pid_t pid = s.child.pid();
    Peak peak(pid);
    const std::string head =
        "POST /api/test/echo HTTP/1.1\r\nHost: 127.0.0.1\r\nX-KV-Page: 1\r\nContent-Length: " +
        std::to_string(ui::webapp::MAX_BODY) + "\r\n\r\n";
    const std::string almost(static_cast<std::size_t>(ui::webapp::MAX_BODY) - 1, ' ');
    Sockets big;
    for (int i = 0; i < 40; ++i) {
        const int fd = connect_to(s.port);
        ASSERT_GE(fd, 0);
        big.fds.push_back(fd);
        // A refused one takes the rest of its body in and drops it, so its answer is not lost to a reset.
        EXPECT_TRUE(send_all(fd, head + almost)) << i;
    }
    EXPECT_EQ(page_poll(s.port), 200);
    std::string first, last;
    EXPECT_TRUE(eventually([&] {
        (void)take_arrived(big.fds.back(), last);
        return last.find("\r\n\r\n") != std::string::npos;
    }));
    EXPECT_EQ(parse_answer(last).status, 503) << last;
    EXPECT_NE(last.find("the interface is taking in too much at once"), std::string::npos) << last;
    EXPECT_TRUE(take_arrived(big.fds.front(), first)) << "the first one begun is still held";
    EXPECT_EQ(first, "");
    const long most = peak.stop();
    for (int fd : big.fds) ::close(fd);
    big.fds.clear();
    EXPECT_EQ(page_poll(s.port), 200);
    if (MEASURES_MEMORY) {
        EXPECT_LT(most, RSS_LIMIT_KB) << "resident memory while the bodies are held";
        EXPECT_TRUE(eventually([&] { return rss_kb(pid) < RSS_LIMIT_KB; })) << "resident memory after them";
    }
}

// The page's poll asked again and again on a thread of its own while it lives: every status it got.
class Polls {
  public:
    explicit Polls(int port)
        : ask_([this, port] {
              while (!over_) {
                  const int status = page_poll(port);
                  const std::lock_guard<std::mutex> hold(lock_);
                  got_.push_back(status);
              }
          }) {}
    ~Polls() { stop(); }
    std::vector<int> stop() {
        over_ = true;
        if (ask_.joinable()) ask_.join();
        const std::lock_guard<std::mutex> hold(lock_);
        return got_;
    }

  private:
    std::atomic<bool> over_{false};
    std::mutex lock_;
    std::vector<int> got_;
    std::thread ask_;
};

// A hundred whole pastes of 7.5 MiB at once to the page's live check of the real interface: every one is
// answered, checked or refused for now, the poll is answered throughout, and the process stays small while
// they come and after.
TEST(Load, AHundredWholePastesAtOnce) {
    PasteInterface ui;
    ASSERT_GT(ui.port, 0);
    const std::string request = page_check(ui.port, long_script(7864320));
    const pid_t pid = ui.child.pid();
    Peak peak(pid);
    Polls polls(ui.port);
    Sockets clients;
    for (int i = 0; i < 100; ++i) {
        clients.fds.push_back(connect_to(ui.port));
        ASSERT_GE(clients.fds.back(), 0);
    }
    const std::vector<int> statuses = sent_whole(clients, request);
    const std::vector<int> polled = polls.stop();
    const long most = peak.stop();
    EXPECT_GT(std::count(statuses.begin(), statuses.end(), 200), 0);
    for (std::size_t i = 0; i < statuses.size(); ++i)
        EXPECT_TRUE(statuses[i] == 200 || statuses[i] == 503) << i << ": " << statuses[i];
    ASSERT_FALSE(polled.empty());
    EXPECT_EQ(std::count(polled.begin(), polled.end(), 200), static_cast<long>(polled.size()));
    EXPECT_EQ(page_poll(ui.port), 200);
    if (MEASURES_MEMORY) {
        EXPECT_LT(most, RSS_LIMIT_KB) << "resident memory while the pastes come";
        EXPECT_TRUE(eventually([&] { return rss_kb(pid) < RSS_LIMIT_KB; })) << "resident memory after them";
    }
}

// A 7.5 MiB paste sent at 2 MiB/s, and once it has begun twelve others of 8 MB sent whole at once: the one
// begun first is never cut off for them, and is answered with its check.
TEST(Load, APasteBegunFirstIsAnswered) {
    PasteInterface ui;
    ASSERT_GT(ui.port, 0);
    const std::string paste = page_check(ui.port, long_script(7864320));
    const std::string large = page_check(ui.port, long_script(8000000));
    Sockets first;
    first.fds.push_back(connect_to(ui.port));
    ASSERT_GE(first.fds[0], 0);
    constexpr std::size_t PIECE = 256 * 1024;
    ASSERT_TRUE(send_all(first.fds[0], paste.substr(0, PIECE)));
    // The server has read the paste's head once it answers a request that came after it.
    ASSERT_EQ(page_poll(ui.port), 200);
    std::thread slow([&] {
        for (std::size_t at = PIECE; at < paste.size(); at += PIECE) {
            std::this_thread::sleep_for(std::chrono::milliseconds(125));
            if (!send_all(first.fds[0], paste.substr(at, PIECE))) return;
        }
    });
    Sockets others;
    for (int i = 0; i < 12; ++i) others.fds.push_back(connect_to(ui.port));
    const std::vector<int> statuses = sent_whole(others, large);
    slow.join();
    for (std::size_t i = 0; i < statuses.size(); ++i)
        EXPECT_TRUE(statuses[i] == 200 || statuses[i] == 503) << i << ": " << statuses[i];
    std::string got;
    EXPECT_TRUE(eventually([&] { return !take_arrived(first.fds[0], got); }));
    const Answer answer = parse_answer(got);
    EXPECT_EQ(answer.status, 200) << got.substr(0, 400);
    EXPECT_NE(answer.body.find("\"gates\""), std::string::npos) << got.substr(0, 400);
}

TEST(Load, ClientsThatNeverReadDoNotHoldThePage) {
    TestServer s({"--test-routes"});
    ASSERT_GT(s.port, 0);
    const pid_t pid = s.child.pid();
    Peak peak(pid);
    std::string pipelined;
    for (int i = 0; i < 1000; ++i) pipelined += "GET /api/test/bigtext HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    Sockets deaf;
    for (int i = 0; i < 200; ++i) {
        // A small window, so that what the client leaves unread soon stops the server's writes.
        const int fd = connect_to(s.port, 32 * 1024);
        ASSERT_GE(fd, 0);
        (void)!::send(fd, pipelined.data(), pipelined.size(), MSG_NOSIGNAL);
        deaf.fds.push_back(fd);
    }
    // Every one of them has answers it does not read.
    EXPECT_TRUE(eventually([&] {
        for (int fd : deaf.fds) {
            int waiting = 0;
            if (::ioctl(fd, FIONREAD, &waiting) != 0 || waiting == 0) return false;
        }
        return true;
    }));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(page_poll(s.port), 200);
    const long most = peak.stop();
    if (MEASURES_MEMORY) {
        EXPECT_LT(most, RSS_LIMIT_KB);
    }
}

TEST(Load, ConnectionsUpToTheOpenFilesLimit) {
    TestServer s({"--open-files", "1024"});
    ASSERT_GT(s.port, 0);
    // More than the server can hold at that limit, each sending a byte a second.
    Dribble held(s.port, 1016);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(page_poll(s.port), 200);
    // A page whose request is still on its way when the next connection is taken keeps its place: the
    // slow clients give theirs up first.
    Sockets late;
    late.fds.push_back(connect_to(s.port));
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(page_poll(s.port), 200);
    // Silent for as long as a kept-alive connection may wait, it is rightly closed; a slower turn shows
    // nothing.
    if (std::chrono::steady_clock::now() - asked < std::chrono::duration<double>(ui::webapp::IDLE_WAIT - 1)) {
        EXPECT_EQ(answers(late, STATE)[0], 200) << "the page that connected first and sent last";
    }
}

}  // namespace
