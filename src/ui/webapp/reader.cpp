// The request reader: request line and headers, the body by its declared length, and the answer's bytes.
// A head whose framing is in doubt (two Host or two length headers, a length that is not a plain number, a
// body sent in pieces) is refused rather than guessed at: a guess is where one request hides inside another.
#include "ui/webapp/reader.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "common/text.h"

namespace ui::webapp {

namespace {

bool is_token_char(unsigned char c) {
    if (c >= '0' && c <= '9') return true;
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool is_token(std::string_view s) {
    if (s.empty()) return false;
    for (unsigned char c : s)
        if (!is_token_char(c)) return false;
    return true;
}

// Blanks and tabs around a header's value.
std::string_view trim_ows(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::string lower_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

const char* reason_of(int status) {
    switch (status) {
        case 100:
            return "Continue";
        case 200:
            return "OK";
        case 304:
            return "Not Modified";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 408:
            return "Request Timeout";
        case 409:
            return "Conflict";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 503:
            return "Service Unavailable";
        default: return status < 300 ? "OK" : status < 500 ? "Bad Request" : "Internal Server Error";
    }
}

// Where the empty line that ends a head starts, and the length of the line end(s) that make it.
std::pair<std::size_t, std::size_t> head_end(const std::string& buf) {
    for (std::size_t i = buf.find('\n'); i != std::string::npos; i = buf.find('\n', i + 1)) {
        if (i + 1 < buf.size() && buf[i + 1] == '\n') return {i + 1, 1};
        if (i + 2 < buf.size() && buf[i + 1] == '\r' && buf[i + 2] == '\n') return {i + 1, 2};
    }
    return {std::string::npos, 0};
}

}  // namespace

RequestHead parse_head(const std::string& text) {
    RequestHead h;
    std::vector<std::string_view> lines;
    std::string_view rest(text);
    while (!rest.empty()) {
        const std::size_t nl = rest.find('\n');
        std::string_view line = rest.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (nl == std::string_view::npos) break;
        rest.remove_prefix(nl + 1);
    }
    if (lines.empty()) {
        h.unreadable = "the request had no request line";
        return h;
    }
    const std::string_view first = lines[0];
    const std::size_t sp1 = first.find(' ');
    const std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : first.find(' ', sp1 + 1);
    if (sp1 == std::string_view::npos || sp2 == std::string_view::npos ||
        first.find(' ', sp2 + 1) != std::string_view::npos) {
        h.unreadable = "the request line is not a method, an address and a protocol";
        return h;
    }
    const std::string_view method = first.substr(0, sp1);
    const std::string_view target = first.substr(sp1 + 1, sp2 - sp1 - 1);
    const std::string_view version = first.substr(sp2 + 1);
    bool target_ok = !target.empty();
    for (unsigned char c : target) target_ok = target_ok && c > 0x20 && c != 0x7f;
    if (!is_token(method) || !target_ok) {
        h.unreadable = "the request line is not a method, an address and a protocol";
        return h;
    }
    if (version != "HTTP/1.1" && version != "HTTP/1.0") {
        h.unreadable = fmt::format("the request's protocol is not HTTP/1.1 or HTTP/1.0");
        return h;
    }
    h.request.method = std::string(method);
    h.request.target = std::string(target);
    h.keep_alive = version == "HTTP/1.1";

    std::map<std::string, int> seen;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (line.front() == ' ' || line.front() == '\t') {
            h.unreadable = "a header line continues the one before it, which this program does not read";
            return h;
        }
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || !is_token(line.substr(0, colon))) {
            h.unreadable = "a header line has no plain name before its colon";
            return h;
        }
        const std::string_view value = trim_ows(line.substr(colon + 1));
        for (unsigned char c : value) {
            if ((c < 0x20 && c != '\t') || c == 0x7f) {
                h.unreadable = "a header holds a control character";
                return h;
            }
        }
        const std::string name = lower_ascii(line.substr(0, colon));
        if (seen[name]++ == 0) h.request.headers[name] = std::string(value);
    }
    // A second copy of a header the origin check reads would let the first copy hide what the other says.
    static const std::pair<const char*, const char*> once[] = {
        {"host", "the request named its host more than once"},
        {"origin", "the request named its origin more than once"},
        {"referer", "the request named the page it came from (Referer) more than once"},
        {"sec-fetch-site", "the request said more than once which site it came from (Sec-Fetch-Site)"},
        {"x-kv-page", "the request marked itself as the page's more than once (X-KV-Page)"},
    };
    for (const auto& [name, why] : once) {
        if (seen[name] > 1) {
            h.unreadable = why;
            return h;
        }
    }
    if (seen["content-length"] > 1) {
        h.unreadable = "the request gave the length of its body more than once";
        return h;
    }
    if (seen["transfer-encoding"] > 0) {
        h.unreadable = "the body came in pieces (Transfer-Encoding), which this program does not read";
        return h;
    }
    if (seen["content-length"] == 1) {
        const std::string& length = h.request.headers["content-length"];
        if (length.empty() || length.find_first_not_of("0123456789") != std::string::npos) {
            h.unreadable = "the length of the body (Content-Length) is not a plain number";
            return h;
        }
        // Saturates: a length of any number of digits is read, and one past the limit refused by its size.
        unsigned long long n = 0;
        for (char c : length) {
            n = n * 10 + static_cast<unsigned long long>(c - '0');
            if (n >= LENGTH_CAP) {
                n = LENGTH_CAP;
                break;
            }
        }
        h.request.length = n;
    }
    for (const std::string& token : kv::text::split(lower_ascii(h.request.header("connection")), ",")) {
        const std::string t = kv::text::strip(token);
        if (t == "close") h.keep_alive = false;
    }
    h.expect_continue = lower_ascii(kv::text::strip(h.request.header("expect"))) == "100-continue";
    return h;
}

bool Connection::take_in() {
    char chunk[65536];
    // Past this the buffer holds a whole head and small body, or a head too long to read, or the body
    // being taken in: no more is needed.
    const std::size_t enough =
        taking_body_ ? static_cast<std::size_t>(body_left_) : MAX_HEAD + SMALL_BODY + 1;
    while (buf_.size() < enough) {
        // A body is read to its end and no further, so that it stays in the room made for it.
        const std::size_t want = taking_body_ ? std::min(sizeof chunk, enough - buf_.size()) : sizeof chunk;
        const ssize_t got = ::recv(fd_, chunk, want, MSG_DONTWAIT);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        if (got <= 0) return false;
        buf_.append(chunk, static_cast<std::size_t>(got));
    }
    return true;
}

bool Connection::idle() {
    // Blank lines before a request line are passed over, as clients may send one after a body.
    std::size_t lead = 0;
    while (lead < buf_.size() && (buf_[lead] == '\r' || buf_[lead] == '\n')) ++lead;
    buf_.erase(0, lead);
    return buf_.empty();
}

std::optional<RequestHead> Connection::head() {
    if (idle()) return std::nullopt;
    const auto [at, ends] = head_end(buf_);
    if (at != std::string::npos && at <= MAX_HEAD) {
        RequestHead h = parse_head(buf_.substr(0, at));
        buf_.erase(0, at + ends);
        body_left_ = h.unreadable.empty() ? h.length() : 0;
        continue_due_ = h.expect_continue && h.length() > 0;
        taking_body_ = false;
        return h;
    }
    if (buf_.size() > MAX_HEAD) {
        RequestHead h;
        h.unreadable = fmt::format("the request's head is over {} bytes", MAX_HEAD);
        h.keep_alive = false;
        body_left_ = 0;
        taking_body_ = false;
        return h;
    }
    return std::nullopt;
}

bool Connection::body_here(const RequestHead& h) const {
    if (!h.unreadable.empty() || h.length() == 0) return true;
    if (taking_body_) return buf_.size() >= h.length();
    if (h.length() > SMALL_BODY || h.expect_continue) return true;
    return buf_.size() >= h.length();
}

void Connection::take_body() {
    taking_body_ = true;
    if (body_left_ > buf_.size()) buf_.reserve(static_cast<std::size_t>(body_left_));
}

std::string Connection::go_ahead() {
    if (!continue_due_) return "";
    continue_due_ = false;
    return "HTTP/1.1 100 Continue\r\n\r\n";
}

std::optional<std::string> Connection::body(std::size_t n) {
    // A go-ahead never sent now is never waited for: the body arrives only after it.
    continue_due_ = false;
    if (buf_.size() < n) return std::nullopt;
    std::string out;
    if (buf_.size() == n) {
        out.swap(buf_);  // the body is all the buffer holds: handed over, not copied
    } else {
        out = buf_.substr(0, n);
        buf_.erase(0, n);
    }
    body_left_ = n >= body_left_ ? 0 : body_left_ - n;
    taking_body_ = false;
    if (buf_.capacity() > MAX_HEAD + SMALL_BODY && buf_.size() <= MAX_HEAD + SMALL_BODY) buf_.shrink_to_fit();
    return out;
}

bool Connection::send_some(const std::string& bytes, std::size_t& at) {
    while (at < bytes.size()) {
        const ssize_t n = ::send(fd_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        if (n <= 0) return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

std::string answer_bytes(const Response& r, bool close) {
    std::string out = fmt::format("HTTP/1.1 {} {}\r\n", r.status, reason_of(r.status));
    // A 304 says the page's copy stands: no body, nor the headers that describe one.
    const bool unchanged = r.status == 304;
    if (!unchanged) {
        out += "Content-Type: " + r.content_type + "\r\n";
        out += fmt::format("Content-Length: {}\r\n", r.shared_body ? r.shared_body->size() : r.body.size());
    }
    for (const auto& [k, v] : answer_headers(r.etag)) out += k + ": " + v + "\r\n";
    if (close) out += "Connection: close\r\n";
    out += "\r\n";
    if (!unchanged && !r.shared_body) out += r.body;
    return out;
}

}  // namespace ui::webapp
