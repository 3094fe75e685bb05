/*
 * Runs HTTP requests through libcurl, each on a handle of its own, and reports the outcome as a
 * Response instead of a bare curl code. The public calls differ in where the body goes: into
 * memory, piece by piece to a caller's function, or into a file that may be resumed. Each sets up
 * a Transfer with its Sink and calls perform, which configures curl, runs it and then reads back
 * what the callbacks recorded. The callbacks note failures as flags and stop curl through their
 * return value, and perform turns those flags into errors afterwards. Transfers share the cached
 * certificate stores and the default CA path, both guarded by mutexes.
 */
#include "common/http.h"

#include "common/interrupt.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

namespace kv::http {
namespace {

constexpr const char* ALLOWED_PROTOCOLS = "http,https";
constexpr const char* HTTPS_ONLY = "https";
constexpr const char* LOOPBACK_HOSTS = "127.0.0.1,localhost,::1";

// Folds ASCII letters only and ignores the locale, which suits header names and URL schemes.
bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    // Line endings are stripped at this end too, because curl hands over header lines with their
    // CR LF still attached.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// call_once makes threads that arrive during the first call wait until curl is initialised, so no
// handle is created too early.
void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Guards ca_default(). Both live inside functions so that they are constructed on first use,
// whatever the order of static initialisation.
std::mutex& ca_mutex() {
    static std::mutex m;
    return m;
}
std::filesystem::path& ca_default() {
    static std::filesystem::path p;
    return p;
}

// One store of trusted roots per bundle, read once and shared by every connection: reading a bundle on every
// handle costs more than many a transfer. Kept for the life of the process.
std::atomic<int> store_loads{0};

X509_STORE* shared_store(const std::string& bundle, const std::string& system_dir) {
    static std::mutex lock;
    // Never destroyed, so the stores stay reachable to the end of the process, as a leak check expects.
    static auto& stores = *new std::map<std::string, X509_STORE*>;
    // The prefix keeps a directory and a file of the same name apart. With both arguments empty
    // the key is "dir:", which stands for OpenSSL's default paths.
    const std::string key = bundle.empty() ? "dir:" + system_dir : "file:" + bundle;
    // Held during the load as well, so threads asking for the same bundle at once read it a single
    // time and the later ones find it in the map.
    std::lock_guard hold(lock);
    // A hit never looks at the disk again: a bundle replaced under the same path takes effect in a
    // new process.
    if (auto it = stores.find(key); it != stores.end()) return it->second;
    X509_STORE* store = X509_STORE_new();
    if (!store) return nullptr;
    const bool loaded = bundle.empty()
                            ? (system_dir.empty() ? X509_STORE_set_default_paths(store) == 1
                                                  : X509_STORE_load_path(store, system_dir.c_str()) == 1)
                            : X509_STORE_load_file(store, bundle.c_str()) == 1;
    if (!loaded) {
        // Left to curl, which then says what is wrong with the bundle.
        X509_STORE_free(store);
        // The failure is not stored, so the next transfer tries the bundle again.
        return nullptr;
    }
    // Counts successful loads, not lookups; trust_store_loads() reports it.
    ++store_loads;
    stores.emplace(key, store);
    return store;
}

// Curl calls this for a new TLS context before the handshake. The set1 form takes a reference of
// its own, so freeing the context leaves the cached store alive for the next connection.
CURLcode use_shared_store(CURL*, void* ssl_ctx, void* store) {
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(ssl_ctx), static_cast<X509_STORE*>(store));
    return CURLE_OK;
}

// Where the body of a transfer goes.
struct Sink {
    // Pieces handed to a caller as they arrive (only for a success status); false from it ends the transfer.
    const std::function<bool(std::string_view)>* piece = nullptr;
    // Set when the caller's function returned false. Curl then reports a write error, which
    // perform must not pass on as a failure.
    bool piece_stopped = false;
    // Memory
    std::string* memory = nullptr;
    // Unlike max_file, 0 does not lift the cap here: the first body byte would already exceed it.
    std::size_t max_memory = 0;
    // File (download): opened on the first body byte, once the status is known.
    const std::filesystem::path* file_path = nullptr;
    std::FILE* file = nullptr;
    bool append = false;
    std::uint64_t file_base = 0;  // bytes already in the file when appending
    std::uint64_t max_file = 0;   // 0: no cap
    // Bytes written by this transfer, not counting file_base; the two together give the size the
    // cap is checked against.
    std::uint64_t written = 0;
    bool file_discard = false;  // status not a success: drop the body
    // Set on the first body chunk. Still false after the transfer, it tells download() that no
    // body byte arrived.
    bool file_decided = false;
    // Failures found inside callbacks, reported after the transfer.
    bool too_large = false;
    bool file_error = false;
    std::string file_reason;
};

// The state perform shares with the curl callbacks for one transfer. Curl holds a plain pointer to
// it, so it must stay in place until perform returns, and each attempt needs a new one because
// flags and counters are not reset.
struct Transfer {
    CURL* curl = nullptr;
    Sink sink;
    Headers headers;
    long status = 0;
    std::string status_text;
    const Options* options = nullptr;
    // An abort for cancelling and one for stalling come back from curl as the same code, so these
    // flags tell them apart.
    bool cancelled = false;
    bool stalled = false;
    bool main_thread = false;
    bool interrupted = false;
    // No real byte count is negative, so the first progress call always registers as movement and
    // starts the stall clock.
    curl_off_t last_moved = -1;
    std::chrono::steady_clock::time_point last_activity;
    // Called once the final status is known, before the first body byte goes anywhere.
    std::function<void(Transfer&)> on_body_start;
};

// Curl calls this once per complete header line. Returning anything but n would abort the
// transfer, so lines that cannot be parsed are skipped and still count as consumed.
size_t header_callback(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    std::string_view line(data, n);
    if (line.size() >= 5 && line.substr(0, 5) == "HTTP/") {
        // A new response starts (after a redirect or a 100 Continue): keep only the last one's headers.
        t->headers.clear();
        t->status = 0;
        t->status_text.clear();
        std::string_view rest = trim(line);
        const auto sp1 = rest.find(' ');
        if (sp1 != std::string_view::npos) {
            rest.remove_prefix(sp1 + 1);
            // "HTTP/1.1 404 Not Found" gives status 404 and text "Not Found". In "HTTP/2 200"
            // there is no second space, so the code runs to the end of the line and the text stays
            // empty.
            const auto sp2 = rest.find(' ');
            const std::string_view code = rest.substr(0, sp2);
            long value = 0;
            for (char c : code) {
                if (c < '0' || c > '9') break;
                value = value * 10 + (c - '0');
            }
            t->status = value;
            if (sp2 != std::string_view::npos) t->status_text = std::string(trim(rest.substr(sp2 + 1)));
        }
        return n;
    }
    // Splitting at the first colon keeps later ones in the value, as in a time like 12:30. The
    // blank line that ends the headers has no colon and is passed over.
    const auto colon = line.find(':');
    if (colon != std::string_view::npos && colon > 0)
        t->headers.add(std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1))));
    return n;
}

// Passes a chunk to the one destination the sink names. Returning n tells curl to go on, even when
// the bytes were dropped; returning 0 for a chunk that holds bytes makes it stop with a write
// error, so a flag is set first to keep the reason.
size_t write_callback(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    Sink& s = t->sink;
    const std::size_t n = size * count;
    if (s.piece) {
        // The body of an error answer is swallowed, so the request still completes and the caller
        // can read its status.
        if (t->status < 200 || t->status >= 300) return n;
        if (!(*s.piece)(std::string_view(data, n))) {
            s.piece_stopped = true;
            return 0;
        }
        return n;
    }
    if (s.memory) {
        // Checked before appending, so the buffer never passes the cap: with 900 bytes held and a
        // cap of 1000, a chunk of 200 is refused whole.
        if (s.memory->size() + n > s.max_memory) {
            s.too_large = true;
            return 0;
        }
        s.memory->append(data, n);
        return n;
    }
    if (!s.file_path) return n;
    if (!s.file_decided) {
        // Set before the hook runs, so the choice between append, rewrite and discard is made once
        // per transfer.
        s.file_decided = true;
        if (t->on_body_start) t->on_body_start(*t);
        if (!s.file_discard) {
            // "wb" empties an existing file, so opening waits until the hook has had the chance to
            // discard the body; a discarded one leaves the file as it was.
            s.file = std::fopen(s.file_path->c_str(), s.append ? "ab" : "wb");
            if (!s.file) {
                s.file_error = true;
                s.file_reason = "cannot open " + s.file_path->string() + " for writing";
                return 0;
            }
        }
    }
    if (s.too_large) return 0;  // the announced length is already past the cap
    if (s.file_discard) return n;
    // All three parts count when resuming: 600 bytes on disk, 300 written and a chunk of 200 make
    // 1100, which a cap of 1000 refuses before writing any of the chunk.
    if (s.max_file > 0 && s.file_base + s.written + n > s.max_file) {
        s.too_large = true;
        return 0;
    }
    if (std::fwrite(data, 1, n, s.file) != n) {
        s.file_error = true;
        s.file_reason = "cannot write " + s.file_path->string();
        return 0;
    }
    s.written += n;
    return n;
}

// Curl calls this regularly during a transfer, also while no data flows, which is what makes
// stalls and cancel requests noticeable. A non-zero return aborts the transfer with
// CURLE_ABORTED_BY_CALLBACK.
int progress_callback(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
    auto* t = static_cast<Transfer*>(user);
    // A Ctrl+C ends a wait of the main thread; the exception is raised once curl has returned.
    if (t->main_thread && !kv::interrupts_held() && kv::interrupt_pending()) {
        t->interrupted = true;
        return 1;
    }
    // curl's own low-speed check averages over several seconds, so a body that sent a little and then
    // stopped would hang on well past the limit; watch for bytes moving instead.
    const auto now = std::chrono::steady_clock::now();
    // Bytes in either direction restart the clock. While connecting or waiting for an answer the
    // sum stands still, so the stall limit covers those phases too.
    if (dlnow + ulnow != t->last_moved) {
        t->last_moved = dlnow + ulnow;
        t->last_activity = now;
    } else if (t->options->stall_timeout.count() > 0 && now - t->last_activity > t->options->stall_timeout) {
        t->stalled = true;
        return 1;
    }
    // The hook runs on the thread doing the transfer and is asked on each progress call, so a slow
    // one holds up the data.
    if (t->options->cancel) {
        bool stop = false;
        try {
            stop = t->options->cancel();
        } catch (...) {
            // Nothing may leave a curl callback by exception; a throwing hook counts as a request to stop.
            stop = true;
        }
        if (stop) {
            t->cancelled = true;
            return 1;
        }
    }
    return 0;
}

// Codes not listed become Protocol. perform refines the result afterwards for timeouts during
// connecting and for bodies cut short.
Error classify(CURLcode code) {
    switch (code) {
        case CURLE_OK:
            return Error::None;
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
            return Error::BadUrl;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return Error::Resolve;
        case CURLE_COULDNT_CONNECT:
            return Error::Connect;
        case CURLE_OPERATION_TIMEDOUT:
            return Error::Timeout;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_USE_SSL_FAILED:
            return Error::Tls;
        case CURLE_TOO_MANY_REDIRECTS:
            return Error::Redirects;
        case CURLE_FILESIZE_EXCEEDED:
            return Error::TooLarge;
        case CURLE_ABORTED_BY_CALLBACK:
            return Error::Cancelled;
        default:
            return Error::Protocol;
    }
}

struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct EasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

enum class Method { Get, Head, Post };

// The body and content type are views, so the caller's text must stay alive until perform returns.
struct Request {
    Method method = Method::Get;
    std::string_view body;
    std::string_view content_type;
    std::string range;  // "N-" or empty
};

// Runs one transfer on its own handle. `t` carries the sink; the result carries status, headers and errors.
Response perform(const std::string& url, const Options& options, const Request& request, Transfer& t) {
    // Done before a handle exists, so an interrupt raised here leaves nothing half started.
    kv::check_interrupt();
    global_init();
    // curl_easy_perform runs its callbacks on the calling thread, so the answer taken here holds
    // for progress_callback as well.
    t.main_thread = kv::is_main_thread();
    Response r;
    std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl) {
        r.error = Error::Protocol;
        r.reason = "cannot start a transfer";
        return r;
    }
    CURL* c = curl.get();
    t.curl = c;
    t.options = &options;
    // Starts out empty so that, when curl writes no details, the reason falls back to
    // curl_easy_strerror.
    char error_buffer[CURL_ERROR_SIZE] = {0};

    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_buffer);
    // Keeps curl from using signals for its timeouts, which would not be safe in a program with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    const char* protocols = options.https_only ? HTTPS_ONLY : ALLOWED_PROTOCOLS;
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, protocols);
    // Redirects get the same list, so with https_only a server cannot send the transfer on to
    // plain http.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    // Local services on the loopback address are never reached through a proxy the environment names;
    // setting this list replaces the environment's own, so that one is carried over.
    std::string no_proxy = LOOPBACK_HOSTS;
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        if (const char* value = std::getenv(name); value && *value) {
            no_proxy += ",";
            no_proxy += value;
            break;
        }
    }
    curl_easy_setopt(c, CURLOPT_NOPROXY, no_proxy.c_str());
    // Certificate checks are never switched off.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 makes curl demand that the certificate names the host being contacted, not just
    // that it is signed by a known root.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // The request's own CA file comes first, then the process-wide default, and curl's built-in
    // choice when both are empty.
    std::filesystem::path ca = options.ca_file.empty() ? default_ca_file() : options.ca_file;
    std::string bundle = ca.string(), system_dir;
    if (bundle.empty()) {
        // curl's own choice of the system's roots.
        char* found = nullptr;
        if (curl_easy_getinfo(c, CURLINFO_CAINFO, &found) == CURLE_OK && found) bundle = found;
        if (bundle.empty() && curl_easy_getinfo(c, CURLINFO_CAPATH, &found) == CURLE_OK && found)
            system_dir = found;
    }
    if (X509_STORE* store = shared_store(bundle, system_dir)) {
        // Curl's own paths are cleared so that it does not read the bundle again for this handle;
        // use_shared_store supplies the roots instead.
        curl_easy_setopt(c, CURLOPT_CAINFO, nullptr);
        curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
        curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, use_shared_store);
        curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, store);
    } else if (!ca.empty()) {
        curl_easy_setopt(c, CURLOPT_CAINFO, ca.c_str());
    }

    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count()));
    t.last_activity = std::chrono::steady_clock::now();
    // Without this option curl sets no limit on the whole transfer, so a total_timeout of 0 means
    // unlimited.
    if (options.total_timeout.count() > 0)
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(options.total_timeout.count()));
    // With 0 redirects allowed, curl does not follow any and the 3xx answer itself goes back to
    // the caller.
    if (options.max_redirects > 0) {
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(c, CURLOPT_MAXREDIRS, options.max_redirects);
    }

    std::unique_ptr<curl_slist, SlistDeleter> headers;
    auto add_header = [&headers](const std::string& line) {
        curl_slist* next = curl_slist_append(headers.get(), line.c_str());
        // An append to a non-empty list returns the same head, so ownership is released first; a
        // plain reset would free the list just extended. On failure the old list is kept and that
        // one header is missing.
        if (next) {
            (void)headers.release();
            headers.reset(next);
        }
    };
    for (const auto& [name, value] : options.headers) {
        // A line break would smuggle a second header into the request.
        if (name.find_first_of("\r\n") != std::string::npos ||
            value.find_first_of("\r\n") != std::string::npos)
            continue;
        // Curl takes "Name:" with nothing after it as an order to remove the header; "Name;" is
        // its way to send one with an empty value.
        add_header(value.empty() ? name + ";" : name + ": " + value);
    }

    switch (request.method) {
        case Method::Get:
            curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
            break;
        case Method::Head:
            curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
            break;
        case Method::Post:
            curl_easy_setopt(c, CURLOPT_POST, 1L);
            // Curl keeps this pointer and does not copy the body. The explicit size on the next
            // line lets the body contain NUL bytes and go without a terminator.
            curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
            add_header("Content-Type: " + std::string(request.content_type));
            add_header("Expect:");  // no 100-continue round trip
            break;
    }
    if (!request.range.empty()) curl_easy_setopt(c, CURLOPT_RANGE, request.range.c_str());
    // Curl does not copy the list either, so `headers` has to live until curl_easy_perform has
    // returned.
    if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, header_callback);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, write_callback);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, progress_callback);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    // Despite its name this switches progress_callback on; without it stalls, cancel requests and
    // Ctrl+C would go unnoticed.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

    const CURLcode code = curl_easy_perform(c);
    if (t.sink.file) {
        // Buffered data may reach the disk only now, so a full disk can first show up here. It is
        // reported only if the transfer itself succeeded, so that an earlier cause is not hidden.
        if (std::fclose(t.sink.file) != 0 && code == CURLE_OK) {
            t.sink.file_error = true;
            t.sink.file_reason = "cannot write " + t.sink.file_path->string();
        }
        t.sink.file = nullptr;
    }

    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    r.status = status != 0 ? status : t.status;
    r.status_text = t.status_text;
    r.headers = std::move(t.headers);
    char* effective = nullptr;
    if (curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
        r.effective_url = effective;
    curl_off_t tcp_done = 0, tls_done = 0;
    curl_easy_getinfo(c, CURLINFO_CONNECT_TIME_T, &tcp_done);
    curl_easy_getinfo(c, CURLINFO_APPCONNECT_TIME_T, &tls_done);
    char* scheme = nullptr;
    const bool tls =
        curl_easy_getinfo(c, CURLINFO_SCHEME, &scheme) == CURLE_OK && scheme && iequals(scheme, "https");
    // Any status line proves a connection. Without one, https needs a finished TLS handshake, so a
    // server that accepts TCP but fails the handshake counts as not connected. Both times stay 0
    // until their phase is done.
    r.connected = t.status > 0 || (tls ? tls_done > 0 : tcp_done > 0);
    r.cert_failure = code == CURLE_PEER_FAILED_VERIFICATION;
    curl_off_t received = 0;
    if (curl_easy_getinfo(c, CURLINFO_SIZE_DOWNLOAD_T, &received) == CURLE_OK && received > 0)
        r.received = static_cast<std::uint64_t>(received);

    // The flags are tested before the curl code, because a stop made by a callback reaches curl as
    // a general write or abort error that says nothing of the reason.
    if (t.sink.piece_stopped) {
        // The caller had what it wanted: a completed request.
    } else if (t.interrupted) {
        // The handle is closed first, since the next call normally leaves by exception; the result
        // set below it covers the case where it returns.
        curl.reset();
        kv::check_interrupt();  // throws kv::Interrupted
        r.error = Error::Cancelled;
        r.reason = "interrupted";
    } else if (t.sink.too_large) {
        r.error = Error::TooLarge;
        r.reason = "body larger than the allowed " +
                   std::to_string(t.sink.memory ? t.sink.max_memory : t.sink.max_file) + " bytes";
    } else if (t.sink.file_error) {
        r.error = Error::File;
        r.reason = t.sink.file_reason;
    } else if (code == CURLE_ABORTED_BY_CALLBACK && t.stalled) {
        r.error = Error::Timeout;
        r.reason = "no data for " + std::to_string(options.stall_timeout.count()) + " ms";
    } else if (code == CURLE_ABORTED_BY_CALLBACK && t.cancelled) {
        r.error = Error::Cancelled;
        r.reason = "cancelled";
    } else if (code != CURLE_OK) {
        r.error = classify(code);
        if (code == CURLE_OPERATION_TIMEDOUT) {
            // curl reports a connect that timed out the same way as a slow body; tell them apart.
            curl_off_t connected = 0;
            // The connect time is 0 until the TCP connection stands, so a timeout while resolving
            // or connecting becomes Connect and one during a slow answer stays Timeout.
            if (curl_easy_getinfo(c, CURLINFO_CONNECT_TIME_T, &connected) == CURLE_OK && connected == 0)
                r.error = Error::Connect;
        }
        r.reason = error_buffer[0] ? std::string(error_buffer) : std::string(curl_easy_strerror(code));
        while (!r.reason.empty() && (r.reason.back() == '\n' || r.reason.back() == '\r')) r.reason.pop_back();
        // Over TLS a peer that closes without its closing message, once the head came, cut the body short.
        if (code == CURLE_PARTIAL_FILE || (code == CURLE_RECV_ERROR && t.status > 0 &&
                                           r.reason.find("unexpected eof") != std::string::npos))
            r.error = Error::Incomplete;
    }
    return r;
}

Response request_to_memory(const std::string& url, const Options& options, const Request& request) {
    Transfer t;
    std::string body;
    t.sink.memory = &body;
    t.sink.max_memory = options.max_body;
    Response r = perform(url, options, request, t);
    // What arrived before a failure is dropped, so a caller never mistakes part of a body for the
    // whole.
    if (r.completed()) r.body = std::move(body);
    return r;
}

// "bytes 100-199/1000" -> first byte 100, total 1000; "bytes */1000" -> total 1000. -1 where absent.
void parse_content_range(const std::string& value, long long& first, long long& total) {
    // Set before any check, so each early return leaves both values marked as absent.
    first = -1;
    total = -1;
    std::string_view v = trim(value);
    if (v.size() < 6 || !iequals(v.substr(0, 6), "bytes ")) return;
    v.remove_prefix(6);
    v = trim(v);
    // Writes `out` only when the whole text is digits, so something like "12a" leaves the -1 in
    // place.
    auto number = [](std::string_view s, long long& out) {
        if (s.empty()) return false;
        long long x = 0;
        for (char ch : s) {
            if (ch < '0' || ch > '9') return false;
            x = x * 10 + (ch - '0');
        }
        out = x;
        return true;
    };
    const auto slash = v.find('/');
    if (slash == std::string_view::npos) return;
    std::string_view range = v.substr(0, slash);
    std::string_view tot = v.substr(slash + 1);
    if (tot != "*") number(tot, total);
    if (range != "*") {
        const auto dash = range.find('-');
        if (dash != std::string_view::npos) number(range.substr(0, dash), first);
    }
}

}  // namespace

// Repeated names are kept as separate entries in the order they came: get returns the first of
// them, get_all the whole series.
void Headers::add(std::string name, std::string value) {
    items_.emplace_back(std::move(name), std::move(value));
}

std::optional<std::string> Headers::get(std::string_view name) const {
    for (const auto& [n, v] : items_)
        if (iequals(n, name)) return v;
    return std::nullopt;
}

std::vector<std::string> Headers::get_all(std::string_view name) const {
    std::vector<std::string> out;
    for (const auto& [n, v] : items_)
        if (iequals(n, name)) out.push_back(v);
    return out;
}

// Gives the transport error when the request did not complete, an empty text on success, and
// otherwise a line such as "HTTP 404 Not Found".
std::string Response::describe() const {
    if (!completed()) return reason;
    if (ok()) return {};
    std::string line = "HTTP " + std::to_string(status);
    if (!status_text.empty()) line += " " + status_text;
    return line;
}

int trust_store_loads() {
    return store_loads.load();
}

// Applies to transfers started afterwards; one already under way has taken its own copy of the
// path.
void set_default_ca_file(const std::filesystem::path& ca_file) {
    std::lock_guard lock(ca_mutex());
    ca_default() = ca_file;
}

std::filesystem::path default_ca_file() {
    std::lock_guard lock(ca_mutex());
    return ca_default();
}

Response get(const std::string& url, const Options& options) {
    return request_to_memory(url, options, Request{Method::Get, {}, {}, {}});
}

// The function is called on this thread while the transfer runs, and for 2xx answers only.
// Returning false ends the transfer early without an error in the Response, whose body stays empty
// either way.
Response get_stream(const std::string& url, const Options& options,
                    const std::function<bool(std::string_view)>& on_piece) {
    Transfer t;
    t.sink.piece = &on_piece;
    return perform(url, options, Request{Method::Get, {}, {}, {}}, t);
}

Response head(const std::string& url, const Options& options) {
    return request_to_memory(url, options, Request{Method::Head, {}, {}, {}});
}

Response post(const std::string& url, std::string_view body, std::string_view content_type,
              const Options& options) {
    return request_to_memory(url, options, Request{Method::Post, body, content_type, {}});
}

Response post_json(const std::string& url, std::string_view json_text, const Options& options) {
    return post(url, json_text, "application/json", options);
}

// Fetches into `target`, continuing from the bytes already there when resuming is allowed. Whether
// to append, rewrite or leave the file alone is decided once the status is known, and the result
// gives the file's size on disk afterwards.
DownloadResult download(const std::string& url, const std::filesystem::path& target, const Options& options,
                        const DownloadOptions& download_options) {
    DownloadResult result;
    // A second round happens only through the `continue` in the 416 branch; every other outcome
    // returns from the first.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::error_code ec;
        std::uint64_t have = 0;
        if (download_options.resume && std::filesystem::is_regular_file(target, ec)) {
            const auto size = std::filesystem::file_size(target, ec);
            // A size that cannot be read counts as 0, which leads to a full download.
            if (!ec) have = size;
        }
        Request request{Method::Get, {}, {}, {}};
        // With 100 bytes on disk this asks for "100-", everything from offset 100 on, as offsets
        // start at 0.
        if (have > 0) request.range = std::to_string(have) + "-";

        Transfer t;
        t.sink.file_path = &target;
        t.sink.max_file = download_options.max_bytes;
        // write_callback calls this on the first body chunk, when the headers of the final answer
        // are complete. It only sets fields of the sink; the file is opened after it returns.
        t.on_body_start = [have](Transfer& tr) {
            long status = 0;
            curl_easy_getinfo(tr.curl, CURLINFO_RESPONSE_CODE, &status);
            Sink& s = tr.sink;
            if (status == 206 && have > 0) {
                long long first = -1, total = -1;
                parse_content_range(tr.headers.get("Content-Range").value_or(""), first, total);
                // With 100 bytes on disk, "bytes 100-199/1000" starts at 100 and fits. Any other
                // start would leave a gap or repeat bytes.
                if (first == static_cast<long long>(have)) {
                    s.append = true;
                    s.file_base = have;
                } else {
                    // A range other than the one asked for cannot be appended safely.
                    s.file_discard = true;
                }
            } else if (status >= 200 && status < 300) {
                s.append = false;  // the whole body from the first byte: rewrite the file
            } else {
                s.file_discard = true;  // an error page never lands in the file
            }
            // A body announced past the cap is refused before a byte of it is written.
            if (s.max_file > 0 && !s.file_discard) {
                // Stays -1 when the server names no length; the running check in write_callback
                // then enforces the cap. A 206 announces just the remaining part, so 600 bytes on
                // disk and 500 announced exceed a cap of 1000.
                curl_off_t announced = -1;
                if (curl_easy_getinfo(tr.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
                    announced > 0 && (s.append ? s.file_base : 0) + static_cast<std::uint64_t>(announced) > s.max_file)
                    s.too_large = true;
            }
        };
        Response r = perform(url, options, request, t);

        // A 416 says the range starts past the end, which is also the answer when the file is
        // already whole. With keep_416 the caller gets it as it is.
        if (r.completed() && r.status == 416 && have > 0 && !download_options.keep_416) {
            long long first = -1, total = -1;
            parse_content_range(r.headers.get("Content-Range").value_or(""), first, total);
            if (total == static_cast<long long>(have)) {
                result.response = std::move(r);
                result.already_complete = true;
                result.file_size = have;
                return result;
            }
            // Once the file is gone the second attempt finds no bytes and sends no range. If it
            // still gets a 416, that answer is returned instead of looping.
            if (attempt == 0) {
                // The partial file does not fit what the server holds: start over once.
                std::filesystem::remove(target, ec);
                continue;
            }
        }
        // The body was discarded and the file left alone, but the 206 status would still look like
        // a success, so it is turned into an error.
        if (r.completed() && r.status == 206 && have > 0 && !t.sink.append) {
            r.error = Error::Protocol;
            r.reason = "server answered a different range than asked";
        }
        if (r.ok() && !t.sink.file_decided) {
            // An empty body: the file still has to reflect it.
            const bool append = r.status == 206 && have > 0;
            if (!append) {
                // write_callback never ran, so no file was opened. Opening with "wb" creates an
                // empty one or clears old content.
                std::FILE* f = std::fopen(target.c_str(), "wb");
                if (!f) {
                    r.error = Error::File;
                    r.reason = "cannot open " + target.string() + " for writing";
                } else {
                    std::fclose(f);
                }
            }
        }
        result.resumed = r.ok() && t.sink.append;
        std::error_code size_ec;
        // Measured whatever the outcome, so after a broken transfer it shows how much a later
        // resume can build on; a missing file gives 0.
        const auto size = std::filesystem::file_size(target, size_ec);
        result.file_size = size_ec ? 0 : size;
        result.response = std::move(r);
        return result;
    }
    return result;
}

}  // namespace kv::http
