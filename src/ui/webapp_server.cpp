// The server: cpp-httplib on 127.0.0.1, a thread of its own for every connection, and the port range.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>

#include <fmt/printf.h>
#include <httplib.h>

#include "kvbase/errors.h"
#include "ui/webapp.h"

namespace ui::webapp {

namespace {

// Every connection gets its own detached thread, holding the server so that a late one never reaches a
// freed object.
struct ThreadPerConnection : httplib::TaskQueue {
    std::shared_ptr<void> keep;
    void enqueue(std::function<void()> fn) override {
        std::thread([fn = std::move(fn), keep = keep] { fn(); }).detach();
    }
    void shutdown() override {}
};

// Binds and closes a socket the way the server binds, for the system's own words about the port.
std::string bind_error(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return std::strerror(errno);
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string why;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 1) != 0)
        why = std::strerror(errno);
    ::close(fd);
    return why.empty() ? "the port could not be bound" : why;
}

}  // namespace

struct Server::Impl {
    httplib::Server http;
    std::atomic<int> port{0};
    std::atomic<bool> served{false};
};

Server::Server(int port, std::shared_ptr<App> app) : impl_(std::make_shared<Impl>()), app_(std::move(app)) {
    httplib::Server& http = impl_->http;
    std::weak_ptr<Impl> weak = impl_;
    http.new_task_queue = [weak] {
        auto q = new ThreadPerConnection();
        q->keep = weak.lock();
        return q;
    };
    // Address reuse only for a port left in TIME_WAIT, never a port another listener holds.
    http.set_socket_options([](int sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    http.set_keep_alive_max_count(100000);
    // Headers and body leave in separate writes: without this a kept-alive answer waits for a delayed ACK.
    http.set_tcp_nodelay(true);
    auto shared_app = app_;
    Impl* impl = impl_.get();  // alive while any connection thread runs: each holds the Impl
    auto answer = [shared_app, impl](const httplib::Request& hreq, httplib::Response& hres,
                                     const httplib::ContentReader* reader) {
        Request req;
        req.method = hreq.method;
        req.target = hreq.target;
        for (const auto& [name, value] : hreq.headers) {
            std::string lower = name;
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (!req.headers.count(lower)) req.headers[lower] = value;
        }
        if (reader) {
            req.read_body = [reader](std::size_t n) -> std::optional<std::string> {
                std::string body;
                body.reserve(n);
                (*reader)([&](const char* data, std::size_t len) {
                    body.append(data, len);
                    return body.size() <= n;
                });
                if (body.size() != n) return std::nullopt;
                return body;
            };
        }
        Handler h(shared_app, impl->port.load());
        const Response r = h._route(req);
        hres.status = r.status;
        if (r.status != 304) hres.set_content(r.body, r.content_type.c_str());
        for (const auto& [k, v] : answer_headers(r.etag)) hres.set_header(k.c_str(), v);
        if (r.close) hres.set_header("Connection", "close");
    };
    http.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        if (req.method == "GET" || req.method == "POST") return httplib::Server::HandlerResponse::Unhandled;
        res.status = 501;
        for (const auto& [k, v] : answer_headers()) res.set_header(k.c_str(), v);
        res.set_header("Connection", "close");
        return httplib::Server::HandlerResponse::Handled;
    });
    http.Get(".*",
             [answer](const httplib::Request& req, httplib::Response& res) { answer(req, res, nullptr); });
    http.Post(".*", [answer](const httplib::Request& req, httplib::Response& res,
                             const httplib::ContentReader& reader) { answer(req, res, &reader); });
    if (port == 0) {
        port_ = http.bind_to_any_port("127.0.0.1");
        if (port_ < 0) throw std::system_error(errno, std::generic_category(), "the port could not be bound");
    } else {
        if (!http.bind_to_port("127.0.0.1", port)) {
            const std::string why = bind_error(port);
            throw std::system_error(std::make_error_code(std::errc::address_in_use), why);
        }
        port_ = port;
    }
    impl_->port = port_;
}

Server::~Server() {
    close();
}

void Server::serve_forever() {
    impl_->served = true;
    impl_->http.listen_after_bind();
}

void Server::shutdown() {
    impl_->http.stop();
}

void Server::close() {
    // The HTTP layer closes its listening socket only from a serving loop: one that never served is run
    // and stopped at once, so the port is free when close returns.
    if (!impl_->served.exchange(true)) {
        std::thread loop([impl = impl_] { impl->http.listen_after_bind(); });
        for (int i = 0; i < 2000 && !impl_->http.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        impl_->http.stop();
        loop.join();
        return;
    }
    impl_->http.stop();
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
