#include "common/http_server.h"

#include <atomic>
#include <chrono>

namespace kv::http {
namespace {
constexpr const char* LOOPBACK = "127.0.0.1";
}

LoopbackServer::LoopbackServer(int port) : server_(std::make_unique<httplib::Server>()) {
    bind(port);
}

LoopbackServer::LoopbackServer(const std::filesystem::path& cert_file, const std::filesystem::path& key_file,
                               int port)
    : server_(std::make_unique<httplib::SSLServer>(cert_file.c_str(), key_file.c_str())), tls_(true) {
    if (!server_->is_valid()) {
        reason_ = "cannot load the certificate " + cert_file.string() + " or key " + key_file.string();
        return;
    }
    bind(port);
}

LoopbackServer::~LoopbackServer() {
    stop();
}

void LoopbackServer::bind(int port) {
    // The library's default also sets SO_REUSEPORT, which would let a second server share a given port
    // silently; reusing an address left in TIME_WAIT is all a restart needs.
    server_->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    if (port == 0) {
        const int got = server_->bind_to_any_port(LOOPBACK);
        if (got > 0) port_ = got;
    } else if (server_->bind_to_port(LOOPBACK, port)) {
        port_ = port;
    }
    if (port_ <= 0) reason_ = "cannot bind 127.0.0.1:" + std::to_string(port);
}

std::string LoopbackServer::url(const std::string& path) const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

void LoopbackServer::start() {
    if (!bound() || thread_.joinable()) return;
    auto finished = std::make_shared<std::atomic<bool>>(false);
    thread_ = std::thread([server = server_.get(), finished] {
        server->listen_after_bind();
        finished->store(true);
    });
    // stop() only takes effect on a running server, so wait until it runs.
    while (!server_->is_running() && !finished->load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void LoopbackServer::stop() {
    if (bound() && !thread_.joinable()) start();  // releases the bound socket the same way
    if (thread_.joinable()) {
        server_->stop();
        thread_.join();
    }
    port_ = 0;
}

}  // namespace kv::http
