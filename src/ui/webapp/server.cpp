// The server: a listening socket on 127.0.0.1, a thread of its own for every connection, and the port range.
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include <fmt/printf.h>

#include "kvbase/errors.h"
#include "ui/webapp.h"
#include "ui/webapp/reader.h"

namespace ui::webapp {

namespace {

// Room for a burst of fresh connections (a page's first load, a test battery) before the system refuses one.
constexpr int BACKLOG = 128;
// How long a closing connection still takes in what the client sends, so the answer is not lost to a reset.
constexpr double DRAIN_WAIT = 2.0;
constexpr std::size_t DRAIN_LIMIT = 16 * 1024 * 1024;
// How long closing waits for answers already being made: the process may end right after, and the
// page that asked for the restart or the quit must still read its answer.
constexpr double ANSWER_WAIT = 10.0;

// The requests read whose answers are not yet sent.
struct Answering {
    std::mutex lock;
    std::condition_variable done;
    int open = 0;
    void begin() {
        const std::lock_guard<std::mutex> hold(lock);
        ++open;
    }
    void end() {
        const std::lock_guard<std::mutex> hold(lock);
        if (--open == 0) done.notify_all();
    }
};

sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// Binds and closes a socket the way the server binds, for the system's own words about the port.
std::string bind_error(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::strerror(errno);
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in a = loopback(port);
    std::string why;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 1) != 0)
        why = std::strerror(errno);
    ::close(fd);
    return why.empty() ? "the port could not be bound" : why;
}

// After the last answer: no more writes, then what the client still sends is read and dropped for a
// moment, so that closing with unread bytes does not reset the connection before the answer is read.
void close_gently(int fd) {
    ::shutdown(fd, SHUT_WR);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(DRAIN_WAIT);
    std::size_t dropped = 0;
    char chunk[65536];
    while (dropped < DRAIN_LIMIT) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        dropped += static_cast<std::size_t>(got);
    }
    ::close(fd);
}

// One connection's requests, answered in turn until the client closes, goes silent, or an answer ends it.
void serve_connection(int fd, const std::shared_ptr<App>& app, int port, Answering& answering) {
    Connection conn(fd);
    bool gently = false;
    for (;;) {
        std::optional<RequestHead> head = conn.next();
        if (!head) break;
        answering.begin();
        struct Sent {
            Answering& a;
            ~Sent() { a.end(); }
        } sent{answering};
        Handler h(app, port);
        Response r;
        bool close = !head->keep_alive;
        if (!head->unreadable.empty()) {
            r = h._problem("the interface sent something this program could not read", head->unreadable,
                           "reload the page", 400);
            close = true;
        } else if (head->request.method != "GET" && head->request.method != "POST") {
            r.status = 501;
            r.content_type = "text/plain; charset=utf-8";
            close = true;
        } else {
            head->request.read_body = [&conn](std::size_t n) { return conn.body(n); };
            r = h._route(head->request);
        }
        // A body left unread hides where the next request starts.
        close = close || r.close || !conn.body_done();
        if (!conn.send(answer_bytes(r, close))) break;
        if (close) {
            gently = true;
            break;
        }
    }
    if (gently) {
        close_gently(fd);
        return;
    }
    ::close(fd);
}

}  // namespace

struct Server::Impl {
    int fd = -1;
    int wake[2] = {-1, -1};
    std::atomic<int> port{0};
    std::atomic<bool> stop{false};
    std::mutex lock;
    std::condition_variable changed;
    bool looping = false;
    bool closed = false;
    std::shared_ptr<Answering> answering = std::make_shared<Answering>();
    ~Impl() {
        for (int f : {fd, wake[0], wake[1]})
            if (f >= 0) ::close(f);
    }
};

Server::Server(int port, std::shared_ptr<App> app) : impl_(std::make_shared<Impl>()), app_(std::move(app)) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "the port could not be bound");
    impl_->fd = fd;
    // Address reuse only for a port left in TIME_WAIT, never a port another listener holds.
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in a = loopback(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, BACKLOG) != 0) {
        const int err = errno;
        if (port == 0) throw std::system_error(err, std::generic_category(), "the port could not be bound");
        throw std::system_error(std::make_error_code(std::errc::address_in_use), bind_error(port));
    }
    socklen_t len = sizeof a;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        throw std::system_error(errno, std::generic_category(), "the port could not be bound");
    port_ = ntohs(a.sin_port);
    impl_->port = port_;
    if (::pipe2(impl_->wake, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::system_error(errno, std::generic_category(), "the server could not be made");
}

Server::~Server() {
    close();
}

void Server::serve_forever() {
    {
        std::lock_guard<std::mutex> hold(impl_->lock);
        if (impl_->closed || impl_->stop.load()) return;
        impl_->looping = true;
    }
    while (!impl_->stop.load()) {
        pollfd p[2] = {{impl_->fd, POLLIN, 0}, {impl_->wake[0], POLLIN, 0}};
        const int ready = ::poll(p, 2, -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0 || (p[1].revents & POLLIN) || impl_->stop.load()) break;
        if (!(p[0].revents & POLLIN)) continue;
        const int conn = ::accept4(impl_->fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (conn < 0) {
            // A connection gone before it was taken, or no descriptor free for now: the next one is tried.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        int on = 1;
        // Headers and body leave in one write, but a kept-alive answer must not wait for a delayed ACK.
        ::setsockopt(conn, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        try {
            // Each connection's thread holds the App, so a late one never reaches a freed object.
            std::thread([conn, app = app_, port = port_, answering = impl_->answering] {
                serve_connection(conn, app, port, *answering);
            }).detach();
        } catch (const std::system_error&) {
            ::close(conn);
        }
    }
    std::lock_guard<std::mutex> hold(impl_->lock);
    impl_->looping = false;
    impl_->changed.notify_all();
}

void Server::shutdown() {
    impl_->stop.store(true);
    if (impl_->wake[1] >= 0) {
        const char x = 'x';
        (void)!::write(impl_->wake[1], &x, 1);
    }
}

void Server::close() {
    shutdown();
    std::unique_lock<std::mutex> hold(impl_->lock);
    impl_->changed.wait(hold, [this] { return !impl_->looping; });
    if (impl_->closed) return;
    impl_->closed = true;
    // The listening socket goes now, so the port is free when close returns.
    if (impl_->fd >= 0) ::close(impl_->fd);
    impl_->fd = -1;
    hold.unlock();
    Answering& a = *impl_->answering;
    std::unique_lock<std::mutex> answers(a.lock);
    a.done.wait_for(answers, std::chrono::duration<double>(ANSWER_WAIT), [&a] { return a.open == 0; });
}

std::pair<std::unique_ptr<Server>, int> make_server(int port, const std::string& config) {
    auto app = std::make_shared<App>(config);
    std::string last;
    for (int p = port; p < port + PORTS_TRIED; ++p) {
        try {
            auto server = std::make_unique<Server>(p, app);
            // Port 0 is the system's choice: the answer is the port bound, which the page's address names.
            const int bound = server->port();
            return {std::move(server), bound};
        } catch (const std::system_error& e) {
            last = bind_error(p);
            if (last == "the port could not be bound") last = e.what();
        }
    }
    throw kvbase::errors::KVError(
        "the interface could not open a port",
        fmt::sprintf("tried %d to %d and every one was busy (%s)", port, port + PORTS_TRIED - 1, last),
        "close the other copy of this program, or start it with --port <number>");
}

}  // namespace ui::webapp
