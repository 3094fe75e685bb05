#include "common/http_server.h"

namespace kv::http {

LoopbackServer::LoopbackServer(int port) : server_(std::make_unique<httplib::Server>()) { bind(port); }
LoopbackServer::LoopbackServer(const std::filesystem::path&, const std::filesystem::path&, int port)
    : server_(std::make_unique<httplib::Server>()), tls_(true) {
    bind(port);
}
LoopbackServer::~LoopbackServer() { stop(); }
std::string LoopbackServer::url(const std::string& path) const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}
void LoopbackServer::start() {}
void LoopbackServer::stop() {}
void LoopbackServer::bind(int) {}

}  // namespace kv::http
