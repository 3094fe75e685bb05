#pragma once
// A small HTTP(S) server on 127.0.0.1 for tests and local stand-ins. Kept apart from common/http.h because
// the server library's header is heavy.
#include <httplib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace kv::http {

class LoopbackServer {
  public:
    // Binds 127.0.0.1 on `port` (0: a free one). Register routes on server(), then start().
    explicit LoopbackServer(int port = 0);
    // The same over TLS with a PEM certificate chain and key.
    LoopbackServer(const std::filesystem::path& cert_file, const std::filesystem::path& key_file,
                   int port = 0);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // False when binding failed (reason() says why).
    bool bound() const { return port_ > 0; }
    const std::string& reason() const { return reason_; }
    httplib::Server& server() { return *server_; }
    int port() const { return port_; }
    // "http://127.0.0.1:PORT" + path (https for a TLS server).
    std::string url(const std::string& path = "") const;

    // Serves on its own thread; returns once the server accepts connections.
    void start();
    // Stops serving and joins the thread; the destructor calls it.
    void stop();

  private:
    void bind(int port);

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    bool tls_ = false;
    std::string reason_;
};

}  // namespace kv::http
