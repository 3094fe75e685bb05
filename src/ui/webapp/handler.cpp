// Request handling: the origin checks, the body, the one route lookup, the answers and the crash log.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "common/clock.h"
#include "common/fs.h"
#include "common/text.h"
#include "kvbase/config.h"
#include "kvbase/errors.h"
#include "kvbase/errors_report.h"
#include "kvbase/steps.h"
#include "ui/webapp.h"

namespace ui::webapp {

namespace fsys = std::filesystem;

// Turns one request into one Response. _before_body can refuse a POST from its head alone; _route
// then reads the body, applies the origin checks, finds the route and turns its Answer, or
// whatever it throws, into a reply. Both use _refusal and _find, so they judge a request by the
// same rules. Header lookup is exact and needs a lower-case name, and a missing header reads as
// empty text.
std::string Request::header(const std::string& lower_name) const {
    const auto it = headers.find(lower_name);
    return it == headers.end() ? std::string() : it->second;
}

namespace {

// Returns -1 for a character that is not a hex digit; unquote_plus relies on that to tell a real
// escape from a stray percent sign.
int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One pass, with the output never scanned again: "a%2Bb+c" gives "a+b c", and the decoded plus
// stays a plus. A broken or cut-off escape, such as "%zz" or a final "%4", is kept as written.
std::string unquote_plus(std::string_view s) {
    std::string bytes;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            bytes += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
            bytes += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
            i += 2;
        } else {
            bytes += s[i];
        }
    }
    // Decoded only once all the bytes are together, since one character may span several escapes:
    // "%C3%A9" is two bytes but one letter.
    return kv::text::decode_utf8(bytes);
}

// A value made valid UTF-8 throughout, so a stray byte in a file name never turns an answer into a crash.
void make_valid(Json& v) {
    if (v.is_string()) {
        const std::string& s = v.get_ref<const std::string&>();
        // s refers to the string inside v; the decoded copy is complete before the assignment
        // replaces it.
        if (!kv::text::is_valid_utf8(s)) v = kv::text::decode_utf8(s);
    } else if (v.is_array()) {
        for (Json& item : v) make_valid(item);
    } else if (v.is_object()) {
        // Keys cannot be changed in place, so the object is rebuilt. If two keys decode to the
        // same text, the one visited last stays.
        Json fixed = Json::object();
        for (auto it = v.begin(); it != v.end(); ++it) {
            Json item = it.value();
            make_valid(item);
            fixed[kv::text::decode_utf8(it.key())] = std::move(item);
        }
        v = std::move(fixed);
    }
}

// Python's int() of a header or query value: blanks, a sign, digits.
std::optional<long long> whole(const std::string& text) {
    const auto parsed = kv::text::parse_int(text);
    if (!parsed) return std::nullopt;
    return static_cast<long long>(*parsed);
}

std::string lower_trim(const std::string& s) {
    return kv::text::lower(kv::text::strip(s));
}

// gmtime_r fills a local struct, so threads answering at once do not share a buffer. The day and
// month names follow the process's time locale, and HTTP wants them in English.
std::string http_date() {
    const std::time_t now = std::chrono::system_clock::to_time_t(kv::clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char buf[64];
    std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", &utc);
    return buf;
}

}  // namespace

// The value is written as it stands first, and copied and repaired only if that throws, so
// ordinary answers do not pay for the walk. With ensure_ascii the body is plain ASCII.
std::string answer_text(const Json& value) {
    kv::json::DumpOptions opts;
    opts.ensure_ascii = true;
    opts.separators = std::make_pair(std::string(", "), std::string(": "));
    try {
        return kv::json::dumps(value, opts);
    } catch (const std::invalid_argument&) {
        Json copy = value;
        make_valid(copy);
        return kv::json::dumps(copy, opts);
    }
}

// An answer without a tag never matches, not even "*". The weak prefix is taken off the asker's
// tags only, so etag must be passed without one.
bool etag_matches(const std::string& if_none_match, const std::string& etag) {
    if (etag.empty()) return false;
    // A list of tags; a weak one ("W/...") names the same bytes for this purpose.
    for (const std::string& item : kv::text::split(if_none_match, ",")) {
        std::string tag = kv::text::strip(item);
        if (tag == "*") return true;
        if (tag.rfind("W/", 0) == 0) tag = tag.substr(2);
        if (tag == etag) return true;
    }
    return false;
}

// Pairs are split before decoding, so an escaped "&" or "=" stays inside its value. "a=1&a=2&b=&c"
// gives a the list 1, 2 and leaves out b, which is empty, and c, which has no equals sign.
Query parse_query(std::string_view query) {
    Query q;
    std::size_t start = 0;
    // start may equal the size after a trailing "&"; substr still accepts that and gives an empty
    // pair.
    while (start <= query.size()) {
        const std::size_t amp = query.find('&', start);
        const std::string_view pair =
            query.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
        if (!pair.empty()) {
            // Only the first equals sign splits, so "x=a=b" gives x the value "a=b".
            const std::size_t eq = pair.find('=');
            if (eq != std::string_view::npos) {
                const std::string value = unquote_plus(pair.substr(eq + 1));
                if (!value.empty()) q[unquote_plus(pair.substr(0, eq))].push_back(value);
            }
        }
        if (amp == std::string_view::npos) break;
        start = amp + 1;
    }
    return q;
}

// The first value wins: "n=5&n=9" gives 5. Text that is not a whole number gives the default, and
// the range is left to the caller.
long long _int(const Query& q, const std::string& name, long long dflt) {
    const auto it = q.find(name);
    if (it == q.end() || it->second.empty()) return dflt;
    return whole(it->second.front()).value_or(dflt);
}

// The default stands in for a missing name only; a value made of blanks comes back as empty text.
std::string _str(const Query& q, const std::string& name, const std::string& dflt) {
    const auto it = q.find(name);
    if (it == q.end() || it->second.empty()) return dflt;
    return kv::text::strip(it->second.front());
}

// A tagged answer may be kept by the browser but must be checked again before use, which is what
// brings If-None-Match back to _route. An untagged one must not be stored at all.
std::vector<std::pair<std::string, std::string>> answer_headers(const std::string& etag) {
    std::vector<std::pair<std::string, std::string>> headers = {
        {"Cache-Control", etag.empty() ? "no-store" : "no-cache"},
        {"X-Content-Type-Options", "nosniff"},
        {"Server", "Korvane"},
        {"Date", http_date()}};
    if (!etag.empty()) headers.emplace_back("ETag", etag);
    return headers;
}

Handler::Handler(std::shared_ptr<App> app_, int port_) : app(std::move(app_)), port(port_) {}

// A web page whose own name points at this machine still sends that name as Host, so the name is
// compared and not just the connection. Colons inside brackets do not end the name: "[::1]:8080"
// is cut at 5 and gives "[::1]".
bool Handler::_host_is_local(const Request& req) const {
    const std::string host = req.header("host");
    std::size_t cut = std::string::npos;
    bool bracket = false;
    for (std::size_t i = 0; i < host.size(); ++i) {
        if (host[i] == '[') bracket = true;
        if (host[i] == ']') bracket = false;
        if (host[i] == ':' && !bracket) {
            cut = i;
            break;
        }
    }
    // With no port, cut is still npos and the whole text is taken.
    const std::string name = lower_trim(host.substr(0, cut));
    if (name != "127.0.0.1" && name != "localhost" && name != "[::1]" && name != "::1" && !name.empty())
        return false;
    return lower_trim(req.header("sec-fetch-site")) != "cross-site";
}

// Returns the reason for refusing, or empty text when the request may go on.
std::string Handler::_refusal(const Request& req) const {
    if (!_host_is_local(req)) return "the request named a host that is not 127.0.0.1";
    // Only this server's own page may call it: another local program's page is "same-site" too.
    const std::string origin = lower_trim(req.header("origin"));
    if (!origin.empty()) {
        // The port is compared too, as a page served by another program on this machine may differ
        // in nothing else.
        const std::string p = std::to_string(port);
        if (origin != "http://127.0.0.1:" + p && origin != "http://localhost:" + p &&
            origin != "http://[::1]:" + p)
            return "the request did not come from the page this program serves";
    }
    // A plain form cannot set this header, and a script from another origin needs the browser's
    // preflight before it can. GET goes without it, so the address can be opened directly.
    if (req.method == "POST" && kv::text::strip(req.header("x-kv-page")).empty())
        return "the request did not come from the page this program serves";
    return "";
}

long long Handler::_length(const Request& req) {
    // The head's reader has read the length once (a length that is not a plain number never gets here).
    if (req.length > static_cast<unsigned long long>(MAX_BODY))
        throw Problem("that is too much text to send at once",
                      fmt::sprintf("%s arrived and the limit is %s",
                                   ui::core::human_bytes(static_cast<double>(req.length)),
                                   ui::core::human_bytes(MAX_BODY)),
                      "paste the script in two halves");
    return static_cast<long long>(req.length);
}

// No value means the request may go on. It spares reading a body that would be refused anyway;
// _route repeats the checks for what passes.
std::optional<Response> Handler::_before_body(const Request& req) {
    if (req.method != "POST") return std::nullopt;
    Response r;
    try {
        // With no body there is nothing to spare, so _route gives the refusal itself.
        if (_length(req) == 0) return std::nullopt;
        const std::string refusal = _refusal(req);
        // Tested before the lookup, so a foreign page gets the same 403 whether or not the route
        // exists.
        if (!refusal.empty())
            r = _problem("this program answers on this machine only", refusal,
                         "open it at the address printed in the console", 403);
        else if (const std::string path = req.target.substr(0, req.target.find('?'));
                 !_find(req.method, path))
            r = _problem(fmt::sprintf("there is nothing at %s", path), "", "reload the page", 404);
        else
            return std::nullopt;
    } catch (const Problem& p) {
        r = _problem(p.what(), p.why, p.fix, p.status);
    }
    return r;
}

// close is set only where body bytes may be left on the connection, since the next request would
// otherwise be read from the middle of this body. Malformed JSON leaves it alone: those bytes have
// all been read.
Json Handler::_body(const Request& req, bool& close) {
    long long length = 0;
    try {
        length = _length(req);
    } catch (const Problem&) {
        close = true;  // the body stays unread
        throw;
    }
    if (length == 0) return Json::object();
    const auto bytes = req.read_body ? req.read_body(static_cast<std::size_t>(length)) : std::nullopt;
    if (!bytes) {
        close = true;
        throw Problem("the interface sent something this program could not read", "the body ended early",
                      "reload the page");
    }
    auto parsed = kv::json::try_parse(*bytes, kv::json::ParseOptions{kv::json::Bom::refuse});
    if (!parsed)
        throw Problem("the interface sent something this program could not read", parsed.error,
                      "reload the page");
    // An array, number or other non-object becomes an empty object, so routes can look fields up
    // by name without testing the type first.
    return parsed.value.is_object() ? std::move(parsed.value) : Json::object();
}

// Returns a callable instead of running the route, so _before_body can ask whether one exists. The
// callable holds this and must not outlive the Handler. "/api/episode/12/script" gives the key
// "episode/script" with number 12, and "/api/episode/12" gives "episode/". Empty parts are
// dropped, so doubled or trailing slashes make no difference.
std::function<Answer(const Query&, const Json&)> Handler::_find(const std::string& method,
                                                                const std::string& path) {
    std::vector<std::string> parts;
    for (const std::string& p : kv::text::split(path, "/"))
        if (!p.empty()) parts.push_back(p);
    if (parts.empty() || parts[0] != "api") return nullptr;
    const auto table = ROUTES().find(method);
    if (table == ROUTES().end()) return nullptr;
    const std::vector<std::string> rest(parts.begin() + 1, parts.end());
    if (rest.size() >= 2 && rest[0] == "episode") {
        const std::string& text = rest[1];
        std::size_t i = (text[0] == '+' || text[0] == '-') ? 1 : 0;
        // text has at least one character, as empty parts were dropped above. A lone sign or a
        // non-digit means no such route; digits that name no episode get the episode's own 404
        // further down.
        if (i == text.size() || text.find_first_not_of("0123456789", i) != std::string::npos) return nullptr;
        std::string key = "episode/";
        for (std::size_t k = 2; k < rest.size(); ++k) key += (k > 2 ? "/" : "") + rest[k];
        const auto it = table->second.find(key);
        if (it == table->second.end() || !it->second.episode) return nullptr;
        auto fn = it->second.episode;
        // An episode is named by its folder's number as the page writes it: a sign, a leading zero, 0 or a
        // number past any folder's names none, never another episode by reading it loosely.
        const std::optional<int> n = kvbase::config::episode_number_text(text);
        if (!n)
            return [this, text](const Query&, const Json&) -> Answer {
                throw App::no_episode(app->world(), text);
            };
        // Every route names only an episode that has its folder: a new one is made by the new-episode route
        // alone, and a read of a number with no folder is the view's own 404, not an empty panel. A write
        // with no workspace set says what to set.
        const bool writes = method == "POST";
        // The folder is checked when the route is called, not when it is looked up, so
        // _before_body's lookup does not list the workspace.
        return [this, fn, n, writes](const Query& q, const Json& b) {
            if (writes) {
                app->existing_episode(*n);
            } else {
                const ui::core::World w = app->world();
                const std::vector<int> numbers = w.episode_numbers();
                if (std::find(numbers.begin(), numbers.end(), *n) == numbers.end())
                    throw App::no_episode(w, std::to_string(*n));
            }
            return fn(*this, *n, q, b);
        };
    }
    std::string key;
    for (std::size_t k = 0; k < rest.size(); ++k) key += (k ? "/" : "") + rest[k];
    const auto it = table->second.find(key);
    // A route that has only its episode form is not reachable here, without a number.
    if (it == table->second.end() || !it->second.plain) return nullptr;
    auto fn = it->second.plain;
    return [this, fn](const Query& q, const Json& b) { return fn(*this, q, b); };
}

Response Handler::_json(const Json& value, int status) const {
    Response r;
    r.status = status;
    r.body = answer_text(value);
    return r;
}

Response Handler::_problem(const std::string& what, const std::string& why, const std::string& fix,
                           int status) const {
    return _json(Json{{"error", {{"what", what}, {"why", why}, {"fix", fix}}}}, status);
}

// Returns the log's path, or empty text if it could not be written. It runs inside _route's catch
// clauses, where a second exception would escape the function, so all of its own are swallowed.
std::string Handler::_crash(const std::string& target, std::exception_ptr fault) const {
    try {
        const fsys::path dir = fsys::path(app->world().ui_dir()) / "logs";
        fsys::create_directories(dir);
        const fsys::path file = dir / ("crash-" + kv::clock::stamp("%Y%m%d-%H%M%S") + ".log");
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        if (!out) return "";
        out << "path: " << target << "\n\n" << kvbase::errors::exception_report(fault);
        // Closed before the stream is tested, so a failure to write out the last bytes counts as
        // well.
        out.close();
        return out ? file.string() : std::string();
    } catch (...) {
        return "";
    }
}

Response Handler::_route(const Request& req) {
    const std::size_t mark = req.target.find('?');
    const std::string path = req.target.substr(0, mark);
    const Query query = parse_query(
        mark == std::string::npos ? std::string_view() : std::string_view(req.target).substr(mark + 1));
    bool close = false;
    Response r;
    try {
        // Read before the refusal is worked out, so a refused POST does not leave its body on the
        // connection. An exception from here is answered by the catch clauses below.
        const Json body = req.method == "POST" ? _body(req, close) : Json::object();
        if (!kv::text::strip(req.header("x-kv-page")).empty())
            app->page_asked.store(kv::clock::now_seconds());
        const std::string refusal = _refusal(req);
        if (!refusal.empty()) {
            r = _problem("this program answers on this machine only", refusal,
                         "open it at the address printed in the console", 403);
        } else if (req.method == "GET" && path.rfind("/api/", 0) != 0) {
            // Any GET outside "/api/" is taken as a page file; a POST there falls through to the
            // lookup and gets the 404.
            r = _static(path);
        } else if (const auto route = _find(req.method, path)) {
            const Answer answer = route(query, body);
            // A route with nothing to return still gives the page JSON to read.
            if (std::holds_alternative<std::monostate>(answer)) {
                r = _json(Json{{"ok", true}});
            } else if (const Raw* raw = std::get_if<Raw>(&answer)) {
                // The type and tag are set before the choice of body, so a 304 carries them too.
                // Shared bytes are handed over by pointer, not copied.
                r.status = 200;
                r.content_type = raw->content_type;
                r.etag = raw->etag;
                // The asker holds these very bytes: it is told so, and sent none.
                if (req.method == "GET" && etag_matches(req.header("if-none-match"), raw->etag))
                    r.status = 304;
                else if (raw->shared)
                    r.shared_body = raw->shared;
                else
                    r.body = raw->body;
            } else {
                r = _json(std::get<Json>(answer));
            }
        } else {
            r = _problem(fmt::sprintf("there is nothing at %s", path), "", "reload the page", 404);
        }
    } catch (const Problem& p) {
        // Catch clauses are tried in order, so the two kinds that carry their own why and fix must
        // stay ahead of the general one.
        r = _problem(p.what(), p.why, p.fix, p.status);
    } catch (const kvbase::errors::KVError& e) {
        r = _problem(e.what(), e.why(), e.fix(), 400);
    } catch (const std::exception& e) {
        // The exception is captured here because current_exception gives it only while it is being
        // handled.
        const std::string log = _crash(req.target, std::current_exception());
        r = _problem("the interface hit a fault it has no message for",
                     fmt::format("{}: {}", kvbase::steps::error_kind(e), e.what()),
                     log.empty() ? "reload the page; if it happens again, restart the interface"
                                 : fmt::sprintf("the full detail is in %s", log),
                     500);
    } catch (...) {
        const std::string log = _crash(req.target, std::current_exception());
        r = _problem("the interface hit a fault it has no message for", "RuntimeError: an unknown failure",
                     log.empty() ? "reload the page; if it happens again, restart the interface"
                                 : fmt::sprintf("the full detail is in %s", log),
                     500);
    }
    // Kept apart from r until now, because the catch clauses replace r with a new Response and
    // would lose it.
    r.close = r.close || close;
    return r;
}

}  // namespace ui::webapp
