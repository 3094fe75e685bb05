#pragma once
// The request reader of one connection: requests are read off the socket in turn, and bytes that arrived
// with one request (the start of the next, sent in the same write) stay for the next one.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "ui/webapp.h"

namespace ui::webapp {

inline constexpr std::size_t MAX_HEAD = 65536;  // the largest request line and headers read
inline constexpr double IDLE_WAIT = 5.0;        // seconds a kept-alive connection waits for its next request
// Seconds a request's head (and a small body) may take from its first byte: a client that sends a byte at
// a time gives its place up then.
inline constexpr double HEAD_WAIT = 10.0;
inline constexpr double READ_WAIT = 30.0;   // seconds a larger body may pause between two of its pieces
inline constexpr double BODY_WAIT = 120.0;  // seconds a larger body may take whole
// Bodies up to this size come in with their head, under the head's time limit; a larger one is taken in
// after the checks its head allows, under its own limits. Either way it arrives whole before a thread
// answers the request, so a client that sends slowly holds no thread.
inline constexpr std::size_t SMALL_BODY = 65536;
// The most bytes the bodies held may count together, from each one's first byte until its answer is made.
// A body counts for what holding and answering what it has sent takes: its bytes so far BODY_WEIGHT times
// over (the text read out of it, and what the script's checks make of that, its words one by one), never
// for the length it claims. One whose claimed length would pass the ceiling beside what the others have
// sent is refused from its head; when bodies let in together grow past it, the one let in last gives its
// place up. The largest body allowed still fits alone.
inline constexpr std::size_t BODIES_HELD = 64 * 1024 * 1024;
inline constexpr std::size_t BODY_WEIGHT = 8;
// A body being taken in must keep up at least this rate (bytes a second, over the whole of its time) once
// its first BODY_GRACE seconds are over; one that falls under it is answered and its connection ends, so a
// client that trickles holds nothing for long.
inline constexpr double BODY_FLOOR = 64 * 1024;
inline constexpr double BODY_GRACE = 10.0;
static_assert(static_cast<std::size_t>(MAX_BODY) * BODY_WEIGHT <= BODIES_HELD);

// One request's head as read, with what the reader judged of it.
struct RequestHead {
    Request request;  // method, target, headers; read_body is set by the connection
    // Empty when the head can be answered; else why it cannot be read (answered 400, then the connection
    // closes, since where the next request starts is not known).
    std::string unreadable;
    bool keep_alive = true;        // HTTP/1.1 without "Connection: close"
    bool expect_continue = false;  // the client waits for a go-ahead before it sends the body
    // The body's declared length (0 when none); unread when it is over the limit.
    unsigned long long length() const { return request.length; }
};

// The bytes of one connection. The serving loop takes in what arrives without waiting, bodies included;
// the thread that answers a request finds its body here whole and writes the answer.
class Connection {
  public:
    explicit Connection(int fd) : fd_(fd) {}
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    int fd() const { return fd_; }
    // Reads what has arrived, without waiting, until the buffer holds a head's worth of bytes more than a
    // head and small body need; false when the client closed or the connection failed.
    bool take_in();
    // Nothing of a next request has arrived (blank lines between requests do not count).
    bool idle();
    // The next request's head when its bytes are all here (or the head is over MAX_HEAD), taken out of the
    // buffer; nothing while more is due.
    std::optional<RequestHead> head();
    // The body of the head just taken has arrived whole, or is not waited for here (a body not being
    // taken in that is too large, or whose client waits for a go-ahead first).
    bool body_here(const RequestHead& h) const;
    // From now on take_in reads on until the current request's whole body is here, into room made for it
    // once.
    void take_body();
    // The go-ahead a client that waits for one before its body is owed, once (empty when none is owed).
    std::string go_ahead();
    // The bytes the buffer holds now (what it has room for, which is what the process keeps).
    std::size_t held() const { return buf_.capacity(); }
    // Gives the buffer back: nothing more of this connection is read.
    void drop() {
        std::string().swap(buf_);
        taking_body_ = false;
    }
    // Exactly n body bytes of the current request, from what has arrived; nothing when fewer are here
    // (the body ended early).
    std::optional<std::string> body(std::size_t n);
    // The bytes of the body being taken in that have arrived so far.
    std::size_t body_got() const {
        return taking_body_ ? static_cast<std::size_t>(std::min<unsigned long long>(buf_.size(), body_left_))
                            : 0;
    }
    // The current request's declared body was read whole (or it had none).
    bool body_done() const { return body_left_ == 0; }
    // Writes as much of `bytes` from `at` as the socket takes now; false when the client has gone.
    bool send_some(const std::string& bytes, std::size_t& at);

  private:
    int fd_;
    std::string buf_;
    unsigned long long body_left_ = 0;
    bool continue_due_ = false;
    bool taking_body_ = false;
};

// The head in `text` (request line and header lines, without the empty line that ends them).
RequestHead parse_head(const std::string& text);

// "HTTP/1.1 <status> <reason>", the headers every answer carries, and the body (a shared body is sent after
// these bytes, not in them).
std::string answer_bytes(const Response& r, bool close);

}  // namespace ui::webapp
