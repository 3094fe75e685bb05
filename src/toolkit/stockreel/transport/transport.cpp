/*
 * Sends HTTPS requests through the common client and sorts whatever goes wrong into the exception
 * kinds that callers branch on. _open is the centre: it fixes the waits, repeats attempts that
 * never connected, prints a one-time hint where one fits, and then returns a reply or throws. Once
 * a connection stood, trying again is the caller's decision. The sleep hook is guarded by a lock
 * and the first read of the root file's path by a once flag, but timings() hands out a plain
 * shared reference, so values in it must not be changed while other threads send requests.
 */
#include "toolkit/stockreel/transport/transport.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "common/interrupt.h"
#include "common/text.h"
#include "toolkit/stockreel/core/settings.h"

namespace stockreel {
namespace {

constexpr double CONNECT_PAUSE = 0.2;
constexpr long MAX_REDIRECTS = 10;
constexpr std::size_t ERROR_BODY_MAX = 64 * 1024;
constexpr double JSON_TIMEOUT = 30.0;
constexpr std::size_t TLS_HINT_CHARS = 160;
constexpr std::size_t STALL_HINT_CHARS = 80;

// A static inside the function is built at first use, so the hook and its lock are ready even for
// a call made while other globals are still being initialised.
std::mutex& hook_lock() {
    static std::mutex m;
    return m;
}
std::function<void(double)>& hook() {
    static std::function<void(double)> h;
    return h;
}

std::string& cafile_value() {
    static std::string value;
    return value;
}
std::once_flag& cafile_once() {
    static std::once_flag once;
    return once;
}
// Writes the shared string without a lock and relies on call_once for the first read. CAFILE()
// hands out a reference to this same string, so a second read changes what earlier callers see.
void read_cafile() {
    const char* set = std::getenv("EPISODE_CA_FILE");
    cafile_value() = set && *set ? set : "";
}

bool is_https(const std::string& url) {
    return url.size() >= 8 && kv::text::lower(url.substr(0, 8)) == "https://";
}

bool said_timed_out(const std::string& text) {
    return kv::text::upper(text).find("TIMED OUT") != std::string::npos;
}

void say(const std::string& lines) {
    std::fputs(lines.c_str(), stdout);
    std::fflush(stdout);
}

void hint_certificate(const std::string& text) {
    say(fmt::sprintf("   TLS certificate check FAILED: %s\n", kv::text::slice(text, 0, TLS_HINT_CHARS)) +
        "   why : this network is intercepting or re-signing HTTPS (a corporate proxy or a filter), or the "
        "machine's clock is wrong.\n"
        "   next: fix the network, or set EPISODE_CA_FILE to the root certificate (PEM) of the proxy or "
        "filter "
        "that re-signs HTTPS, then run the clips step again\n");
}

void hint_stall(const std::string& text) {
    say(fmt::sprintf(
        "   network stall: a connection timed out (%s) - this candidate is skipped and the next is "
        "tried; nothing is wrong with the certificates\n",
        kv::text::slice(text, 0, STALL_HINT_CHARS)));
}

// The failure of a request that got no answer, with what it met in its text. Only a wait that ran out says
// it timed out: a refused connection is no stall, and is never told as one.
UrlError unanswered(const kv::http::Response& r) {
    // The certificate case comes first and sets the flag that _is_cert_failure looks at before any
    // text, so wording about time in the reason cannot turn it into a stall.
    if (r.cert_failure) return UrlError("certificate verify failed (" + r.reason + ")", true);
    const std::string upper = kv::text::upper(r.reason);
    // The time-out may show in the error kind or only in the wording of a failed connect, so both
    // are looked at.
    const bool ran_out = r.error == kv::http::Error::Timeout || upper.find("TIMEOUT") != std::string::npos ||
                         upper.find("TIMED OUT") != std::string::npos;
    // The words are added only when the reason lacks them, because _open picks the stall hint by
    // searching for "timed out": "Connection timeout" becomes "timed out (Connection timeout)".
    if ((r.error == kv::http::Error::Connect || r.error == kv::http::Error::Timeout) && ran_out &&
        !said_timed_out(r.reason))
        return UrlError("timed out (" + r.reason + ")");
    if (r.error == kv::http::Error::Connect && !ran_out)
        return UrlError("connection refused or unreachable (" + r.reason + ")");
    return UrlError(r.reason.empty() ? "no answer" : r.reason);
}

// The failure of a request that was connected and then went wrong.
[[noreturn]] void broke(const kv::http::Response& r, double wait) {
    using kv::http::Error;
    switch (r.error) {
        case Error::Timeout:
            throw ReadTimeout(fmt::format("the read timed out (no byte for {:g} s)", wait));
        case Error::Incomplete: {
            // An answer sent in chunks announces no length, and the text then shows a question
            // mark.
            const std::string announced = r.headers.get("Content-Length").value_or("?");
            throw IncompleteRead(fmt::sprintf("incomplete read (%d of %s bytes)", r.received, announced));
        }
        case Error::Tls:
            throw TlsError(r.reason);
        case Error::File:
            throw FileError(r.reason);
        case Error::TooLarge:
            throw TooLargeError("the answer is longer than it may be (" + r.reason + ")");
        default:
            throw ReadError(r.reason.empty() ? "the connection broke" : r.reason);
    }
}

}  // namespace

Timings& timings() {
    static Timings t{CONNECT_TIMEOUT, CONNECT_TRIES, CONNECT_PAUSE, RECV_TIMEOUT};
    return t;
}

void set_sleep_hook(std::function<void(double)> h) {
    std::lock_guard hold(hook_lock());
    hook() = std::move(h);
}

void net_sleep(double seconds) {
    std::function<void(double)> h;
    {
        // The hook is copied under the lock and called after its release, so a long sleep holds up
        // no other thread and a hook may itself call set_sleep_hook without a deadlock.
        std::lock_guard hold(hook_lock());
        h = hook();
    }
    if (h)
        h(seconds);
    else
        kv::interruptible_sleep(seconds);
}

const std::string& CAFILE() {
    std::call_once(cafile_once(), read_cafile);
    return cafile_value();
}

void cafile_reread() {
    // Uses up the once flag first; otherwise the next CAFILE() would run the first read again and
    // write the string while others may be reading it.
    CAFILE();
    read_cafile();
}

// _busy() searches failure texts for "Error" followed by the code, so this wording must stay in
// step with it.
HttpError::HttpError(int code, const std::string& reason, kv::http::Headers headers, std::string body)
    : TransportError(FailureKind::Http, fmt::sprintf("HTTP Error %d: %s", code, reason)),
      code_(code),
      headers_(std::move(headers)),
      body_(std::move(body)) {
    if (body_.size() > ERROR_BODY_MAX) body_.resize(ERROR_BODY_MAX);
}

const std::string& _tls_context() {
    // The client reads the bundle into its one shared store at the first request that needs it, once however
    // many threads ask together, and keeps it for the run.
    return CAFILE();
}

kv::http::Options _opener() {
    kv::http::Options o;
    o.https_only = true;
    o.ca_file = _tls_context();
    o.max_redirects = MAX_REDIRECTS;
    // Seconds become whole milliseconds, 2.5 giving 2500; anything finer is cut off. The wait
    // between bytes differs from call to call, so _open adds it.
    o.connect_timeout = std::chrono::milliseconds(static_cast<long>(timings().connect_timeout * 1000));
    o.total_timeout = std::chrono::milliseconds(0);
    return o;
}

Reply _open(Request target, double timeout, std::optional<double> recv) {
    if (recv && *recv != 0) target.recv_timeout = recv;
    // A non-zero recv wins, then the request's own wait, then timeout. With a timeout of 300 and a
    // recv of 60 the wait is 60 s; with both others absent or zero it is 300 s.
    const double wait = target.recv_timeout && *target.recv_timeout != 0 ? *target.recv_timeout : timeout;
    kv::http::Options o = _opener();
    o.stall_timeout = std::chrono::milliseconds(static_cast<long>(wait * 1000));
    o.headers = target.headers;
    o.max_body = target.max_body;
    kv::http::DownloadOptions into;
    into.keep_416 = true;
    into.max_bytes = target.max_file;

    // Refused before anything is sent, and outside the try below, so no hint is printed for it.
    if (!is_https(target.url)) throw UrlError("only https addresses are fetched", false, true);
    kv::http::Response r;
    // A setting of zero or less still makes one attempt; without that r would be judged although
    // no request was made.
    const int tries = std::max(1, timings().connect_tries);
    for (int attempt = 0; attempt < tries; ++attempt) {
        if (!target.into.empty())
            r = kv::http::download(target.url, target.into, o, into).response;
        else if (target.method == "HEAD")
            r = kv::http::head(target.url, o);
        else
            r = kv::http::get(target.url, o);
        // Once connected nothing is tried again here; a malformed address has nothing to try again.
        if (r.completed() || r.connected || r.error == kv::http::Error::BadUrl) break;
        // No pause follows the last attempt, so three tries sleep at most twice, and the last
        // response is the one judged below.
        if (attempt + 1 < tries) net_sleep(timings().pause);
    }
    // The throws in this block are caught right below so that a hint can come out before the
    // caller sees the failure; those from broke() and the error status lie outside it and print
    // none.
    try {
        // A redirect to another kind of address is refused the same way.
        if (!r.completed() && r.error == kv::http::Error::BadUrl)
            throw UrlError(r.connected ? "only https addresses are fetched" : r.reason, false, r.connected);
        if (!r.completed() && !r.connected) throw unanswered(r);
        if (!r.completed() && r.error == kv::http::Error::Tls) throw TlsError(r.reason);
    } catch (const TransportError& e) {
        if (_is_cert_failure(e)) {
            // exchange returns the old value, so of several threads failing together only the
            // first prints. A certificate failure leaves the stall flag alone, and that hint stays
            // available.
            if (!TLS_HINTED.exchange(true)) hint_certificate(e.what());
        } else if (said_timed_out(e.what()) && !STALL_HINTED.exchange(true)) {
            hint_stall(e.what());
        }
        // A bare throw keeps the exception's own type; throwing e would cut it down to
        // TransportError and lose UrlError's not_https.
        throw;
    }
    // Tested before the status, so an error answer that was cut short is reported as a broken
    // transfer and not as an HttpError.
    if (!r.completed()) broke(r, wait);
    if (r.status >= 400) throw HttpError(static_cast<int>(r.status), r.status_text, r.headers, r.body);
    return Reply{r.status, std::move(r.headers), std::move(r.body)};
}

Reply _open(const std::string& url, double timeout, std::optional<double> recv) {
    Request request;
    request.url = url;
    return _open(std::move(request), timeout, recv);
}

kv::json::Json get_json(const std::string& url, const HeaderList& headers) {
    Request request;
    request.url = url;
    request.headers = {{"User-Agent", std::string(UA)}};
    for (const auto& [name, value] : headers) {
        bool replaced = false;
        for (auto& [have, old] : request.headers)
            if (kv::text::lower(have) == kv::text::lower(name)) {
                have = name;
                old = value;
                replaced = true;
            }
        if (!replaced) request.headers.emplace_back(name, value);
    }
    Reply reply = _open(std::move(request), JSON_TIMEOUT, timings().recv_timeout);
    // Checked before parsing, so bad bytes get a message of their own; a leading byte order mark
    // is refused by the parser.
    if (!kv::text::is_valid_utf8(reply.body)) throw ParseError("the answer is not UTF-8");
    auto parsed = kv::json::try_parse(reply.body, {kv::json::Bom::refuse});
    if (!parsed.ok()) throw ParseError("the answer is not JSON: " + parsed.error);
    return std::move(parsed.value);
}

bool _is_cert_failure(const std::exception& failure) {
    if (const auto* t = dynamic_cast<const TransportError*>(&failure)) {
        if ((t->kind() == FailureKind::Url || t->kind() == FailureKind::Tls) && t->cert_failure())
            return true;
    }
    const std::string text = kv::text::upper(failure.what());
    // Time-out wording rules a certificate failure out before the certificate words are searched
    // for, so a text that holds both, without the flag, gives false.
    if (text.find("TIMED OUT") != std::string::npos || text.find("TIMEOUT") != std::string::npos)
        return false;
    return text.find("CERTIFICATE_VERIFY_FAILED") != std::string::npos ||
           text.find("CERTIFICATE VERIFY FAILED") != std::string::npos;
}

}  // namespace stockreel
