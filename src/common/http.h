#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kv::http {

inline constexpr std::size_t DEFAULT_MAX_BODY = 64u * 1024u * 1024u;
inline constexpr long DEFAULT_MAX_REDIRECTS = 5;

// Response headers in arrival order; names compare without regard to case.
class Headers {
  public:
    void add(std::string name, std::string value);
    void clear() { items_.clear(); }
    // The first value of a header, or nothing.
    std::optional<std::string> get(std::string_view name) const;
    // Every value of a header, in the order they came.
    std::vector<std::string> get_all(std::string_view name) const;
    bool has(std::string_view name) const { return get(name).has_value(); }
    const std::vector<std::pair<std::string, std::string>>& items() const { return items_; }

  private:
    std::vector<std::pair<std::string, std::string>> items_;
};

// Why a request did not complete. A completed request with any HTTP status is `None`.
enum class Error {
    None,
    BadUrl,      // malformed address or a scheme other than http/https
    Resolve,     // the host name did not resolve
    Connect,     // refused, unreachable, or the connect timeout passed
    Timeout,     // the body stalled or the overall timeout passed
    Incomplete,  // the body ended before the length its answer announced
    Tls,         // the peer's certificate or host name did not verify, or the handshake failed
    TooLarge,    // the body went over the size cap
    Redirects,   // more redirects than allowed
    File,        // the target file could not be opened or written
    Cancelled,   // the cancel hook asked to stop
    Protocol,    // anything else the transfer reported
};

struct Options {
    std::chrono::milliseconds connect_timeout{10000};
    // A transfer during which no byte moves for this long is given up (checked about once a second, so it
    // ends up to a second later). Zero turns the check off.
    std::chrono::milliseconds stall_timeout{30000};
    // The whole request, connect to last byte. Zero means no limit.
    std::chrono::milliseconds total_timeout{0};
    // Trusted authority bundle for TLS; empty uses the process-wide one (set_default_ca_file), and when that
    // is empty too, the system's. Peer and host are always verified.
    std::filesystem::path ca_file;
    // Zero does not follow redirects at all.
    long max_redirects = DEFAULT_MAX_REDIRECTS;
    // Cap for a body kept in memory; a longer body is an error, never cut short silently.
    std::size_t max_body = DEFAULT_MAX_BODY;
    // Extra request headers, sent as given ("Name", "value").
    std::vector<std::pair<std::string, std::string>> headers;
    // Only https addresses are fetched, redirects included; any other is BadUrl, no connection made.
    bool https_only = false;
    // Polled while the transfer runs (about once a second when idle); true stops it with Error::Cancelled.
    std::function<bool()> cancel;
};

struct Response {
    Error error = Error::None;
    std::string reason;       // why the request failed; empty when it completed
    long status = 0;          // the final HTTP status
    std::string status_text;  // the final status line's reason phrase ("Not Found")
    Headers headers;          // of the final response only
    std::string body;         // empty for HEAD and for downloads to a file
    std::string effective_url;
    // Body bytes received (of the final response), kept or not.
    std::uint64_t received = 0;
    // The connection was made: the TCP connect, any proxy tunnel and, for https, the TLS handshake.
    bool connected = false;
    // The peer's certificate or its name did not verify.
    bool cert_failure = false;

    // The request completed (whatever the status).
    bool completed() const { return error == Error::None; }
    // Completed with a 2xx status.
    bool ok() const { return completed() && status >= 200 && status < 300; }
    // One line saying what went wrong ("HTTP 404 Not Found", "connect: ..."), empty when ok().
    std::string describe() const;
};

// The trusted roots of a bundle (or of the system's store) are read once into one store that every
// connection shares; this counts those readings, for tests.
int trust_store_loads();

// The trusted authority bundle every request uses unless its Options name one. Thread-safe.
void set_default_ca_file(const std::filesystem::path& ca_file);
std::filesystem::path default_ca_file();

// Every request below is a waiting point: on the main thread a Ctrl+C (common/interrupt.h) ends it within
// about a second and throws kv::Interrupted once the transfer is torn down; nothing else throws.
Response get(const std::string& url, const Options& options = {});
// A GET whose body reaches `on_piece` in pieces as they arrive, once the final status is known and only for
// a 2xx status (an error status hands nothing over). `on_piece` returns false to stop reading; the request
// then counts as completed. Options::stall_timeout is the time-out per read.
Response get_stream(const std::string& url, const Options& options,
                    const std::function<bool(std::string_view)>& on_piece);
Response head(const std::string& url, const Options& options = {});
// POST a raw body with the given content type.
Response post(const std::string& url, std::string_view body, std::string_view content_type,
              const Options& options = {});
// POST a JSON text (already serialised) as application/json.
Response post_json(const std::string& url, std::string_view json_text, const Options& options = {});

struct DownloadOptions {
    // Continue a partial file with a Range request; false starts over.
    bool resume = true;
    // Cap for the whole file on disk; zero means no cap.
    std::uint64_t max_bytes = 0;
    // A 416 is answered as it came, for the caller to judge, instead of counting as complete or starting
    // over.
    bool keep_416 = false;
};

struct DownloadResult {
    Response response;            // body stays empty; the bytes went to the file
    bool resumed = false;         // the server honoured the range and the file was continued
    std::uint64_t file_size = 0;  // bytes in the file afterwards
    bool ok() const { return response.ok() || already_complete; }
    bool already_complete = false;  // a 416 whose total equals the partial file: nothing left to fetch
};

// GET into a file, continuing a partial one when asked. A 206 appends; a 200 (range ignored) rewrites the
// file from the start; a 416 whose total equals the local size counts as complete, any other 416 starts over
// once (unless keep_416). A failed transfer keeps what arrived, so a later call can continue it.
DownloadResult download(const std::string& url, const std::filesystem::path& target,
                        const Options& options = {}, const DownloadOptions& download_options = {});

}  // namespace kv::http
