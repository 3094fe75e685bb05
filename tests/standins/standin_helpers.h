#pragma once
// Shared by the stand-in tests: free ports, temporary folders, and stand-in servers that always stop.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/http.h"
#include "common/json.h"
#include "common/proc.h"

namespace standin_test {

namespace fs = std::filesystem;
using kv::json::Json;

inline std::string program(const std::string& rel) {
    return std::string(KV_BINARY_DIR) + "/standins/" + rel;
}

// A port nothing listens on right now.
inline int free_port() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// True while something accepts connections on the port.
inline bool listening(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

struct TempDir {
    fs::path path;
    explicit TempDir(const std::string& tag) {
        path = fs::temp_directory_path() /
               ("kv_" + tag + "_" + std::to_string(::getpid()) + "_" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

inline void write_file(const fs::path& path, const std::string& text) {
    std::ofstream(path) << text;
}

inline kv::http::Options quick(double seconds = 5.0) {
    kv::http::Options o;
    o.connect_timeout = std::chrono::milliseconds(1000);
    o.total_timeout = std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    return o;
}

inline Json body_of(const kv::http::Response& r) {
    auto parsed = kv::json::try_parse(r.body);
    return parsed.ok() ? parsed.value : Json();
}

// A stand-in server run as a child for one test; stopped (shutdown, then a signal) when it goes away.
class Server {
  public:
    Server(std::vector<std::string> argv, int port,
           std::map<std::string, std::optional<std::string>> env = {})
        : port_(port) {
        kv::proc::Options options;
        options.output = kv::proc::Output::Null;
        options.env_changes = std::move(env);
        options.new_process_group = true;
        options.interruptible = false;
        child_ = kv::proc::Child::start(argv, options);
    }
    ~Server() { stop(); }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    std::string url(const std::string& path = "") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    int port() const { return port_; }
    // Waits until the server answers at all (any status), up to `seconds`.
    bool wait_up(double seconds = 5.0) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            if (listening(port_)) return true;
            if (child_.poll()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    kv::proc::Child& child() { return child_; }
    void stop() {
        if (!child_.valid() || child_.returncode()) return;
        kv::http::post_json(url("/shutdown"), "{}", quick(2));
        if (!child_.wait_for(kv::proc::after(3))) child_.terminate(1.0, true);
    }

  private:
    int port_;
    kv::proc::Child child_;
};

}  // namespace standin_test
