#pragma once
// The downloader's one road to the stock libraries: HTTPS only, a connect or handshake that gets no answer
// given up after the connect wait and tried again (a few times, a moment apart), a bounded wait between the
// bytes of an answer, one store of trusted roots for the run, and two one-time hints on the console: a
// certificate that does not verify (the network re-signs HTTPS: EPISODE_CA_FILE is the way out) and a stall.
// Every request has a connection of its own; threads share the rest. No failure text holds the request's
// address (the Pixabay key travels in it).
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/http.h"
#include "common/json.h"

namespace stockreel {

// The waits of the road, the shipped values by default; tests shorten them.
struct Timings {
    double connect_timeout;  // one connect attempt: TCP connect, proxy tunnel and TLS handshake
    int connect_tries;       // attempts of one connection (at least one)
    double pause;            // seconds between two connect attempts
    double recv_timeout;     // the searches', size checks' and downloads' wait between bytes
};
Timings& timings();

// Every sleep of the network layer; by default kv::interruptible_sleep. Tests put their own.
void set_sleep_hook(std::function<void(double)> hook);
void net_sleep(double seconds);

// The PEM file of trusted roots: EPISODE_CA_FILE when set and not empty, else none (the system's store). Read
// once; cafile_reread() reads it again (tests).
const std::string& CAFILE();
void cafile_reread();

enum class FailureKind { Http, Url, Tls, ReadTimeout, Incomplete, Read, Parse, File, TooLarge };

class TransportError : public std::runtime_error {
  public:
    TransportError(FailureKind kind, const std::string& text, bool cert_failure = false)
        : std::runtime_error(text), kind_(kind), cert_failure_(cert_failure) {}
    FailureKind kind() const noexcept { return kind_; }
    // The peer's certificate or name did not verify.
    bool cert_failure() const noexcept { return cert_failure_; }

  private:
    FailureKind kind_;
    bool cert_failure_;
};

// An answer with an error status: its code, headers and up to 64 KiB of its body.
class HttpError : public TransportError {
  public:
    HttpError(int code, const std::string& reason, kv::http::Headers headers, std::string body);
    int code() const noexcept { return code_; }
    const kv::http::Headers& headers() const noexcept { return headers_; }
    const std::string& body() const noexcept { return body_; }

  private:
    int code_;
    kv::http::Headers headers_;
    std::string body_;
};

// No answer: the lookup, a refusal, every connect attempt failed. `not_https`: the address (or a redirect's)
// is not an https one, so nothing was asked.
struct UrlError : TransportError {
    UrlError(const std::string& text, bool cert = false, bool not_https = false)
        : TransportError(FailureKind::Url, text, cert), not_https(not_https) {}
    bool not_https;
};
// TLS broke after the connect.
struct TlsError : TransportError {
    explicit TlsError(const std::string& text) : TransportError(FailureKind::Tls, text) {}
};
struct ReadTimeout : TransportError {
    explicit ReadTimeout(const std::string& text) : TransportError(FailureKind::ReadTimeout, text) {}
};
struct IncompleteRead : TransportError {
    explicit IncompleteRead(const std::string& text) : TransportError(FailureKind::Incomplete, text) {}
};
// The connection broke otherwise mid-answer.
struct ReadError : TransportError {
    explicit ReadError(const std::string& text) : TransportError(FailureKind::Read, text) {}
};
// The answer is not UTF-8 or not JSON.
struct ParseError : TransportError {
    explicit ParseError(const std::string& text) : TransportError(FailureKind::Parse, text) {}
};
// The body ran past the most a request may bring (a file with no length announced included).
struct TooLargeError : TransportError {
    explicit TooLargeError(const std::string& text) : TransportError(FailureKind::TooLarge, text) {}
};
// The download's file cannot be written.
struct FileError : TransportError {
    explicit FileError(const std::string& text) : TransportError(FailureKind::File, text) {}
};

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct Request {
    std::string url;
    std::string method = "GET";  // or "HEAD"
    HeaderList headers;
    std::optional<double> recv_timeout;  // none or 0: no receive wait of its own
    std::size_t max_body = kv::http::DEFAULT_MAX_BODY;
    std::uint64_t max_file = 0;  // the most a body sent into a file may bring; 0: no ceiling
    // When set, the body goes to this file as it arrives: a 206 that starts at the file's end is appended,
    // any other success rewrites it. The request then asks for the rest with Range when the file holds bytes.
    std::filesystem::path into;
};

struct Reply {
    long status = 0;
    kv::http::Headers headers;
    std::string body;  // empty for HEAD and for a body sent into a file
};

// The certificate and stall hints' flags, each set once in a run.
inline std::atomic<bool> TLS_HINTED{false};
inline std::atomic<bool> STALL_HINTED{false};

// The bundle every connection trusts, its store made once however many threads ask.
const std::string& _tls_context();
// The request options every request starts from.
kv::http::Options _opener();

// Opens `target` with `timeout` as the wait between bytes, or `recv` when given and not zero. An error status
// raises HttpError; the other failures raise their kinds, after the hint their kind calls for.
Reply _open(Request target, double timeout, std::optional<double> recv = std::nullopt);
Reply _open(const std::string& url, double timeout, std::optional<double> recv = std::nullopt);

// A GET of `url` with UA as its User-Agent, then the caller's headers (a name given in any case replaces);
// the answer's body read as UTF-8 JSON (order kept), at most 64 MiB.
kv::json::Json get_json(const std::string& url, const HeaderList& headers = {});

// True for a real certificate verification failure, never for a handshake that timed out.
bool _is_cert_failure(const std::exception& failure);

}  // namespace stockreel
