#pragma once
// What the stand-in servers share: JSON answers, the port argument, and a stop latch that the shutdown route
// trips, that long requests wait on, and that ends the serving.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

#include "common/http_server.h"
#include "common/json.h"

namespace standin::serve {

// The status and the body as JSON.
void answer(httplib::Response& res, int status, const kv::json::Json& body);

// The number a --port argument starts with (std::stoi), or none; the caller checks the range.
std::optional<int> port_value(const std::string& text);

// False (with the reason on stderr, after "PROGRAM: ") when `server` could not bind its port.
bool bound_or_said(const kv::http::LoopbackServer& server, const char* program);

// Adds GET /, which answers `text` as plain text: that the server is up, and which one it is.
void add_root(httplib::Server& http, const std::string& text);

// Tripped once by the shutdown route; waits end when it is.
class Stop {
  public:
    void trip();
    void wait();
    // Sleeps `seconds` (for ever when negative), or until tripped; true when tripped first.
    bool rest(double seconds);
    // Seconds since the latch was made (the server's start).
    double age() const;

  private:
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
};

// Adds POST /shutdown, which answers {"ok": true} and trips `stop`.
void add_shutdown(httplib::Server& http, Stop& stop);

// Starts `server`, waits until `stop` is tripped, lets the shutdown answer go out, and stops the server.
void serve_until_stopped(kv::http::LoopbackServer& server, Stop& stop);

}  // namespace standin::serve
