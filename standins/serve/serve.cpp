/*
 * Gives the servers their common plumbing around one latch. A handler trips the Stop, which wakes
 * both requests resting on it and the main thread held in serve_until_stopped, and that thread
 * then closes the server. The latch is never reset.
 */
#include "serve/serve.h"

#include <cstdio>
#include <thread>

namespace standin::serve {

void answer(httplib::Response& res, int status, const kv::json::Json& body) {
    res.status = status;
    res.set_content(kv::json::dumps(body), "application/json");
}

std::optional<int> port_value(const std::string& text) {
    try {
        // "80x" gives 80; text without a leading number, or one too big for int, throws and gives
        // none.
        return std::stoi(text);
    } catch (...) {
        return std::nullopt;
    }
}

bool bound_or_said(const kv::http::LoopbackServer& server, const char* program) {
    if (server.bound()) return true;
    std::fprintf(stderr, "%s: %s\n", program, server.reason().c_str());
    return false;
}

void add_root(httplib::Server& http, const std::string& text) {
    // The text is captured by value because the handler outlives this call.
    http.Get("/", [text](const httplib::Request&, httplib::Response& res) {
        res.set_content(text, "text/plain");
    });
}

void Stop::trip() {
    std::lock_guard lock(mutex_);
    // Set under the mutex, so a waiter cannot miss the change between its test and its sleep.
    stopping_ = true;
    wake_.notify_all();
}

void Stop::wait() {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [&] { return stopping_; });
}

bool Stop::rest(double seconds) {
    std::unique_lock lock(mutex_);
    if (seconds < 0) {
        wake_.wait(lock, [&] { return stopping_; });
        return true;
    }
    // Gives the flag's value at the end, so a timeout yields false unless the latch was tripped
    // meanwhile.
    return wake_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return stopping_; });
}

double Stop::age() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
}

void add_shutdown(httplib::Server& http, Stop& stop) {
    http.Post("/shutdown", [&stop](const httplib::Request&, httplib::Response& res) {
        answer(res, 200, {{"ok", true}});
        stop.trip();
    });
}

void serve_until_stopped(kv::http::LoopbackServer& server, Stop& stop) {
    server.start();
    stop.wait();
    // Lets the shutdown answer go out before the port closes.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    server.stop();
}

}  // namespace standin::serve
