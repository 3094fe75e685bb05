#pragma once
// The request reader of one connection: requests are read off the socket in turn, and bytes that arrived
// with one request (the start of the next, sent in the same write) stay for the next one.
#include <cstddef>
#include <optional>
#include <string>

#include "ui/webapp.h"

namespace ui::webapp {

inline constexpr std::size_t MAX_HEAD = 65536;  // the largest request line and headers read
inline constexpr double IDLE_WAIT = 5.0;        // seconds a kept-alive connection waits for its next request
inline constexpr double READ_WAIT = 30.0;       // seconds a request may pause between two of its pieces

// One request's head as read, with what the reader judged of it.
struct RequestHead {
    Request request;  // method, target, headers; read_body is set by the connection
    // Empty when the head can be answered; else why it cannot be read (answered 400, then the connection
    // closes, since where the next request starts is not known).
    std::string unreadable;
    bool keep_alive = true;       // HTTP/1.1 without "Connection: close"
    bool expect_continue = false;  // the client waits for a go-ahead before it sends the body
    // The body's declared length (0 when none); unread when it is over the limit.
    unsigned long long length = 0;
};

class Connection {
  public:
    explicit Connection(int fd) : fd_(fd) {}
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The next request's head; nothing when the client closed, went silent or sent nothing more.
    std::optional<RequestHead> next();
    // Exactly n body bytes of the current request (the bytes already read first); nothing when the body
    // ended early.
    std::optional<std::string> body(std::size_t n);
    // The current request's declared body was read whole (or it had none).
    bool body_done() const { return body_left_ == 0; }
    // Writes all of `bytes`; false when the client has gone (the failure is not reported further).
    bool send(const std::string& bytes);

  private:
    // More bytes into the buffer, waiting at most `seconds`; false at the end or after the wait.
    bool fill(double seconds);

    int fd_;
    std::string buf_;
    unsigned long long body_left_ = 0;
    bool continue_due_ = false;
};

// The head in `text` (request line and header lines, without the empty line that ends them).
RequestHead parse_head(const std::string& text);

// "HTTP/1.1 <status> <reason>", the headers every answer carries, and the body.
std::string answer_bytes(const Response& r, bool close);

}  // namespace ui::webapp
