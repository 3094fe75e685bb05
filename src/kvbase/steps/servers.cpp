/*
 * Works out where the speech engine and the picture judge are served, starts and stops those
 * servers as detached processes, and decides how the two share the graphics card. Addresses and
 * launch commands come from the config, are checked and split into words, and get their port
 * filled in before anything is started. Spawned children, their logs and their exit statuses sit
 * in shared tables under one lock, which the spawning, launcher checking and ending functions all
 * go through. Readiness is judged from outside, first by a TCP connect and then by HTTP requests.
 * The last part weighs card memory and settings to place the judge, and wraps its questions so
 * that the card can be handed over first.
 */
#include "kvbase/steps_servers.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <mutex>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "common/clock.h"
#include "common/fs.h"
#include "common/http.h"
#include "common/interrupt.h"
#include "common/owned.h"
#include "common/proc.h"
#include "common/re.h"
#include "common/text.h"
#include "kvbase/errors.h"
#include "kvbase/state.h"
#include "kvbase/steps.h"

namespace kvbase::steps {

namespace {

using Json = kv::json::Json;

bool is_scheme_char(char c, bool first) {
    if (std::isalpha(static_cast<unsigned char>(c))) return true;
    return !first && (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.');
}

// The network-location part of an address, as a standard URL split finds it; nothing without "//".
std::optional<std::string> netloc_of(const std::string& url) {
    std::size_t i = 0;
    const std::size_t colon = url.find(':');
    if (colon != std::string::npos && colon > 0) {
        bool scheme = true;
        for (std::size_t k = 0; k < colon; ++k) scheme = scheme && is_scheme_char(url[k], k == 0);
        if (scheme) i = colon + 1;
    }
    if (url.compare(i, 2, "//") != 0) return std::nullopt;
    i += 2;
    const std::size_t end = url.find_first_of("/?#", i);
    return url.substr(i, end == std::string::npos ? std::string::npos : end - i);
}

// (host, port text) of a network location: user part dropped, IPv6 brackets removed.
std::pair<std::string, std::string> host_port(const std::string& netloc) {
    std::string hostinfo = netloc;
    // The last '@' ends the user part, so a password that itself holds an '@' does not leak into
    // the host.
    const std::size_t at = hostinfo.rfind('@');
    if (at != std::string::npos) hostinfo = hostinfo.substr(at + 1);
    // "[::1]:7860" gives ("::1", "7860"). The brackets have to be handled before the search for a
    // colon below, which would otherwise cut the address at its first one. A bracket that is never
    // closed gives an empty host, which server_url() refuses and _host_of() replaces with its
    // default.
    if (!hostinfo.empty() && hostinfo[0] == '[') {
        const std::size_t close = hostinfo.find(']');
        if (close == std::string::npos) return {"", ""};
        std::string host = hostinfo.substr(1, close - 1);
        std::string rest = hostinfo.substr(close + 1);
        std::string port = (!rest.empty() && rest[0] == ':') ? rest.substr(1) : "";
        return {host, port};
    }
    // The port is handed back as raw text, possibly empty or not a number, so the callers must
    // check it before converting it.
    const std::size_t c = hostinfo.find(':');
    if (c == std::string::npos) return {hostinfo, ""};
    return {hostinfo.substr(0, c), hostinfo.substr(c + 1)};
}

std::string base_url(const std::string& host, int port) {
    const bool v6 = host.find(':') != std::string::npos;
    return fmt::format("http://{}{}{}:{}", v6 ? "[" : "", host, v6 ? "]" : "", port);
}

// A command line from a setting, split into words; an unclosed quotation mark is worded for the buyer.
std::vector<std::string> split_setting(const std::string& text, const std::string& key) {
    try {
        return _split_command(text);
    } catch (const UnclosedQuote&) {
        throw errors::KVError(
            fmt::format("the setting {} cannot be read as a command", key),
            fmt::format("it has a quotation mark that is never closed: {}", text),
            fmt::format(
                "close the quotation mark in {} in the config, or clear the setting to use the installed "
                "launcher",
                key));
    }
}

// Replaces the placeholder inside words as well as where it is a whole word. It runs after
// splitting, so the number put in cannot change where the words divide.
std::vector<std::string> with_port(std::vector<std::string> words, int port) {
    for (std::string& w : words) w = kv::text::replace(w, PORT_WORD, std::to_string(port));
    return words;
}

// The install root's launcher of that name, or "".
std::string installed_launcher(const config::Config& cfg, const char* name) {
    const std::string root = kv::text::strip(cfg.get_text("install_root"));
    if (root.empty()) return "";
    const std::string path = (std::filesystem::path(root) / name).string();
    return kv::fs::is_file(path) ? path : "";
}

// Detached servers are reaped once they end, so a long-lived process collects no dead children.
std::mutex g_spawned_lock;
// This and the two maps below are touched only with g_spawned_lock held. The maps are keyed by
// process id, and an entry in g_spawned_logs is what marks a process id as one started here.
std::vector<kv::proc::Child> g_spawned;
// The log each of them writes to, and the exit status of those already reaped, so a launcher's end is
// still known after the next start has reaped it.
std::map<int, std::string> g_spawned_logs;
std::map<int, int> g_spawned_ends;

// Called at the start of each spawn. The exit status is stored before the child is dropped from
// the list, because _launcher_ended() can no longer poll a child that has gone from it.
void reap_finished() {
    std::lock_guard<std::mutex> lock(g_spawned_lock);
    std::erase_if(g_spawned, [](kv::proc::Child& c) {
        const std::optional<int> code = c.poll();
        if (code) g_spawned_ends[c.pid()] = *code;
        return code.has_value();
    });
}

// Blank lines are dropped before counting, so they do not use up the allowance: with most = 2, the
// lines "a", "", "b", "c" give "b" and "c". Indentation is kept and trailing space removed. No
// log, or one that cannot be read, gives an empty list.
std::vector<std::string> last_lines(const std::string& log, std::size_t most) {
    if (log.empty()) return {};
    const std::optional<std::string> text = kv::fs::read_text(log);
    if (!text) return {};
    std::vector<std::string> lines;
    for (const std::string& line : kv::text::splitlines(*text))
        if (!kv::text::strip(line).empty()) lines.push_back(kv::text::rstrip(line));
    if (lines.size() > most) lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(most));
    return lines;
}

// Names the log file and the owned process after the program: "/opt/x/launch_tts.sh" gives
// "launch_tts".
std::string stem_of(const std::string& program) {
    std::string s = std::filesystem::path(program).stem().string();
    return s.empty() ? "server" : s;
}

}  // namespace

// Never throws: an address without "//", a port that is missing or not a number, and one outside 1
// to 65535 all give dflt. server_url() is the strict counterpart that refuses such addresses.
int _port_of(const std::string& url, int dflt) {
    auto netloc = netloc_of(url);
    if (!netloc) return dflt;
    const std::string port = host_port(*netloc).second;
    if (port.empty()) return dflt;
    for (char c : port) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return dflt;
    }
    // Five digits at most keeps std::stoi within the range of int; 99999 gets through here and is
    // caught by the range check below.
    if (port.size() > 5) return dflt;
    const int n = std::stoi(port);
    if (n <= 0 || n > 65535) return dflt;
    return n;
}

// Gives the trimmed address, or an empty string when the setting is empty, which callers read as
// "not set". Anything else that is not a usable http or https address throws, so a non-empty
// result can go to _host_of() and _port_of() without falling back on a malformed port.
std::string server_url(const config::Config& cfg, const std::string& key) {
    const std::string url = kv::text::strip(cfg.get_text(key));
    if (url.empty()) return url;
    const std::string scheme = kv::text::lower(url.substr(0, url.find(':')));
    auto netloc = netloc_of(url);
    bool ok = (scheme == "http" || scheme == "https") && netloc;
    if (ok) {
        const auto [host, port] = host_port(*netloc);
        // The order of these tests matters: std::stoi is reached only for one to five plain
        // digits, so it can neither throw nor overflow. A missing port is accepted and left for
        // the caller to default, while port 0 is refused.
        ok = !host.empty() && port.size() <= 5 &&
             std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
             (port.empty() || (std::stoi(port) >= 1 && std::stoi(port) <= 65535));
    }
    if (!ok)
        throw config::unusable_setting(cfg, key, Json(url),
                                       "an http address with a port from 1 to 65535, such as "
                                       "http://127.0.0.1:7860/");
    return url;
}

std::pair<std::string, int> split_address(std::string_view url) {
    const std::pair<std::string, int> none{"", 0};
    std::string scheme;
    std::string_view rest = url;
    const std::size_t colon = url.find(':');
    if (colon != std::string_view::npos && colon > 0) {
        const std::string_view s = url.substr(0, colon);
        bool ok = (s[0] >= 'a' && s[0] <= 'z') || (s[0] >= 'A' && s[0] <= 'Z');
        for (char c : s)
            ok = ok && (std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.');
        if (ok) {
            scheme = kv::text::lower(s);
            rest = url.substr(colon + 1);
        }
    }
    // An address without "//" is turned down here, so "localhost:7860" has no host even though it
    // looks complete. address_fix() is able to rescue the port from such a value.
    if (rest.substr(0, 2) != "//") return none;
    rest.remove_prefix(2);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    std::string_view host, port;
    bool has_port = false;
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return none;
        host = authority.substr(1, close - 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return none;
            has_port = true;
            port = after.substr(1);
        }
    } else {
        // Outside brackets the last colon splits host from port. With no colon c is npos, so the
        // host is the whole authority.
        const std::size_t c = authority.rfind(':');
        host = authority.substr(0, c);
        if (c != std::string_view::npos) {
            has_port = true;
            port = authority.substr(c + 1);
        }
    }
    if (host.empty()) return none;
    long value = 0;
    if (has_port && !port.empty()) {
        // Checked before the digits are added up, so value stays at or below 99999 and cannot
        // overflow.
        if (port.size() > 5) return none;
        for (char c : port) {
            if (c < '0' || c > '9') return none;
            value = value * 10 + (c - '0');
        }
        if (value > 65535) return none;
    }
    // Zero stands for no port, an empty one after the colon, or a literal 0; all three get the
    // scheme's default.
    if (value == 0) value = scheme == "https" ? 443 : 80;
    return {kv::text::lower(host), static_cast<int>(value)};
}

std::string unprobeable_address(const std::string& url) {
    return fmt::sprintf("the speech engine's address is %s, which is not a URL episode can probe",
                        kv::text::repr(url));
}

std::string address_fix(const config::Config& cfg) {
    // The port the address was meant to have, when one can be read off its end: the engine serves there.
    std::string port = "7860";
    // Matches one to five digits after a colon at the very end, with an optional slash.
    // "localhost:7861/" therefore suggests port 7861, although split_address() rejects that text.
    // A number such as 99999 matches but is out of range, so the suggestion stays at 7860.
    static const kv::re::Pattern TAIL(R"(:(\d{1,5})/?\s*$)");
    if (const auto m = TAIL.search(cfg.get_text("voice.server_url"))) {
        const auto n = kv::text::parse_int(m->group(1));
        if (n && *n.value >= 1 && *n.value <= 65535) port = std::to_string(*n.value);
    }
    return fmt::sprintf("Set %s in config.json to http://127.0.0.1:%s/", config::key_name(cfg, "voice.server_url"),
                        port);
}

std::string voice_url(const config::Config& cfg) {
    const std::string raw = cfg.get_text("voice.server_url");
    if (split_address(raw).first.empty()) {
        std::string fix = address_fix(cfg);
        // address_fix() begins with "Set"; the capital is lowered because the text goes into the
        // middle of a longer message here.
        fix[0] = 's';
        throw errors::KVError("the speech engine's address cannot be used", unprobeable_address(raw),
                              fix + " (the address the speech engine serves on), then try again");
    }
    return server_url(cfg, "voice.server_url");
}

std::string _host_of(const std::string& url, const std::string& dflt) {
    auto netloc = netloc_of(url);
    if (!netloc) return dflt;
    const std::string host = kv::text::lower(host_port(*netloc).first);
    return host.empty() ? dflt : host;
}

// True once a TCP connection to any of the host's addresses succeeds. It shows only that something
// accepts connections on the port, not that it speaks HTTP; answering() goes that step further. An
// invalid port or a name that does not resolve gives false.
bool listening(const std::string& host, int port, double timeout) {
    if (port <= 0 || port > 65535) return false;
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
    bool open = false;
    // One deadline is shared by all the addresses, so a host with both an IPv6 and an IPv4 address
    // does not double the wait. It is set after the name lookup, whose time is not counted.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(std::max(0.0, timeout));
    for (addrinfo* a = found; a && !open; a = a->ai_next) {
        // Non-blocking, so that connect() returns at once and the waiting is done by poll() under
        // our own deadline. Close-on-exec keeps the socket out of any server spawned meanwhile.
        int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
        if (rc == 0) {
            open = true;
        } else if (errno == EINPROGRESS) {
            for (;;) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                if (left.count() <= 0) break;
                pollfd p{fd, POLLOUT, 0};
                // Waits in slices of at most 100 ms and then works out the remaining time again. A
                // slice that ends with nothing, or one broken by a signal, goes round once more.
                int n = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 100)));
                if (n < 0 && errno != EINTR) break;
                if (n > 0) {
                    int err = 0;
                    socklen_t len = sizeof err;
                    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
                    // A writable socket means only that the attempt is over; a refused connection
                    // becomes writable too. The pending socket error tells success from failure.
                    open = err == 0;
                    break;
                }
            }
        }
        ::close(fd);
    }
    ::freeaddrinfo(found);
    return open;
}

// A quotation mark groups words only where a word begins, and the word ends at its closing mark
// even if no space follows. Double quotes are then trimmed from both ends while single quotes
// stay. For example, "/my apps/run.sh" in double quotes followed by 7860 gives two words, the
// first without its quotes. Backslashes have no special meaning, and an unclosed mark throws
// UnclosedQuote.
std::vector<std::string> _split_command(const std::string& text) {
    std::vector<std::string> words;
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        while (i < n && space(text[i])) ++i;
        if (i >= n) break;
        std::string word;
        if (text[i] == '"' || text[i] == '\'') {
            const char q = text[i];
            const std::size_t close = text.find(q, i + 1);
            if (close == std::string::npos) throw UnclosedQuote();
            word = text.substr(i, close - i + 1);
            i = close + 1;
        } else {
            while (i < n && !space(text[i])) word += text[i++];
        }
        std::size_t a = 0, b = word.size();
        while (a < b && word[a] == '"') ++a;
        while (b > a && word[b - 1] == '"') --b;
        words.push_back(word.substr(a, b - a));
    }
    return words;
}

// Starts argv in the background and returns its process id, or 0 when kv::owned::start_server()
// gives back no child. The child is entered in the shared tables, which is what lets
// _launcher_ended() and _end_detached() find it by that id later.
int _spawn_detached(const std::vector<std::string>& argv, const std::string& cwd,
                    const std::map<std::string, std::optional<std::string>>& env_changes,
                    const std::string& kind, int port) {
    reap_finished();
    kv::proc::Options opts;
    opts.env_changes = env_changes;
    opts.detached = true;
    opts.input = kv::proc::Input::Null;
    opts.interruptible = false;
    if (!cwd.empty()) opts.cwd = cwd;
    // A server with nobody to answer it: the launcher must not wait for a key.
    opts.env_changes["EPISODE_NO_PAUSE"] = "1";
    // Output is discarded unless a log folder can be made under cwd. Failing to make it does not
    // stop the server from starting; it only leaves later messages without any last lines to show.
    opts.output = kv::proc::Output::Null;
    if (!cwd.empty() && !argv.empty()) {
        const std::string logs = state::log_dir(cwd);
        std::error_code ec;
        std::filesystem::create_directories(logs, ec);
        if (!ec) {
            opts.output = kv::proc::Output::File;
            opts.log_file = std::filesystem::path(logs) /
                            fmt::format("{}-{}.log", stem_of(argv[0]), kv::clock::stamp("%Y%m%d-%H%M%S"));
        }
    }
    // A server on a port is shared with the other runs that use it; without a port it is this run's own.
    kv::proc::Child child;
    if (port > 0) {
        std::optional<kv::proc::Child> started =
            kv::owned::start_server(argv, opts, port, kind, stem_of(argv[0]));
        if (!started) return 0;
        child = std::move(*started);
    } else {
        child = kv::owned::start(argv, opts, kind, port, stem_of(argv[0])).first;
    }
    const int pid = child.pid();
    std::lock_guard<std::mutex> lock(g_spawned_lock);
    g_spawned.push_back(std::move(child));
    // The system may give a new process the id of one that ended earlier. Without this, the old
    // exit status would be reported as the end of the process just started.
    g_spawned_ends.erase(pid);
    g_spawned_logs[pid] = opts.output == kv::proc::Output::File ? opts.log_file.string() : "";
    return pid;
}

// Nothing is returned both for a process still running and for an id that was not started here, so
// an empty result does not prove the process is alive. Polling through this also records the
// status for later calls.
std::optional<LauncherEnd> _launcher_ended(int pid) {
    std::optional<int> code;
    std::string log;
    {
        std::lock_guard<std::mutex> lock(g_spawned_lock);
        const auto logged = g_spawned_logs.find(pid);
        if (logged == g_spawned_logs.end()) return std::nullopt;
        log = logged->second;
        for (kv::proc::Child& c : g_spawned)
            if (c.pid() == pid) {
                code = c.poll();
                if (code) g_spawned_ends[pid] = *code;
            }
        // Used when the child has already left the list because a later spawn reaped it; its
        // status then lives only in this map.
        if (const auto ended = g_spawned_ends.find(pid); !code && ended != g_spawned_ends.end())
            code = ended->second;
    }
    if (!code) return std::nullopt;
    // The log is read after the lock has been released, so a large file does not hold up other
    // spawns.
    return LauncherEnd{*code, last_lines(log, LAUNCHER_TAIL_LINES), log};
}

// Watches a fresh launcher until its port opens, it ends, or the time is up. A value is returned
// only for a launcher that ended with a non-zero status while the port stayed closed. An empty
// result therefore does not mean the server is up: it also covers a timeout and a launcher that
// ended with 0 after handing on to a server.
std::optional<LauncherEnd> launcher_failed(int pid, const std::string& host, int port, double timeout) {
    const double until = kv::clock::monotonic() + timeout;
    for (;;) {
        if (listening(host, port, 0.2)) return std::nullopt;
        if (std::optional<LauncherEnd> end = _launcher_ended(pid)) {
            // A server it handed on may have opened the port meanwhile.
            if (end->code == 0 || listening(host, port, 0.2)) return std::nullopt;
            return end;
        }
        if (kv::clock::monotonic() >= until) return std::nullopt;
        kv::interruptible_sleep(0.1);
    }
}

errors::KVError launcher_refusal(const LauncherEnd& end, const std::vector<std::string>& argv, int port,
                                 const std::string& what, const std::string& next) {
    const std::string launcher = argv.empty() ? std::string("the launcher") : argv.front();
    // A negative code stands for the signal that ended the process: -9 reads "was ended by signal
    // 9", while 1 reads "ended with status 1".
    const std::string how = end.code < 0 ? fmt::format("was ended by signal {}", -end.code)
                                         : fmt::format("ended with status {}", end.code);
    std::vector<std::string> detail;
    if (end.last_lines.empty()) {
        detail.push_back("it wrote nothing");
    } else {
        detail.push_back("its last lines:");
        for (const std::string& line : end.last_lines) detail.push_back("  " + line);
    }
    if (!end.log.empty()) detail.push_back(fmt::format("full log: {}", end.log));
    return errors::KVError(
        what, fmt::format("{} {} before anything answered on port {}", launcher, how, port), next, detail);
}

// True only if the process was still running and was told to end here. One that had already ended
// is just dropped from the list, and an unknown id gives false. The lock is held throughout, so
// spawns and launcher checks wait until terminate() returns.
bool _end_detached(int pid, double grace) {
    std::lock_guard<std::mutex> lock(g_spawned_lock);
    for (auto it = g_spawned.begin(); it != g_spawned.end(); ++it) {
        if (it->pid() != pid) continue;
        const bool running = !it->poll().has_value();
        if (running) it->terminate(grace, true);
        g_spawned.erase(it);
        return running;
    }
    return false;
}

// Asks for the root page and does not look at the status, so an error page counts as an answer
// too. The connect test comes first, so a closed port costs no HTTP request; the two steps each
// get the full timeout and can together take about twice as long.
bool answering(const std::string& host, int port, double timeout) {
    if (!listening(host, port, timeout)) return false;
    kv::http::Options opts;
    // At least one millisecond, so that a zero or negative timeout does not reach the HTTP options
    // as zero.
    const auto ms = std::chrono::milliseconds(static_cast<long long>(std::max(0.001, timeout) * 1000));
    opts.connect_timeout = ms;
    opts.total_timeout = ms;
    opts.max_redirects = 0;
    return kv::http::get(base_url(host, port) + "/", opts).completed();
}

// Tests the port before looking at the clock, so even a zero timeout gets one real check. False
// means the port was still taken when the time ran out.
bool wait_port_free(const std::string& host, int port, double timeout) {
    const double until = kv::clock::monotonic() + timeout;
    for (;;) {
        if (!listening(host, port, 0.2)) return true;
        if (kv::clock::monotonic() >= until) return false;
        kv::interruptible_sleep(0.05);
    }
}

bool shutdown_engine(const std::string& host, int port, double timeout) {
    if (port <= 0 || port > 65535) return false;
    kv::http::Options opts;
    const auto ms = std::chrono::milliseconds(static_cast<long long>(std::max(0.001, timeout) * 1000));
    opts.connect_timeout = ms;
    opts.total_timeout = ms;
    opts.max_redirects = 0;
    kv::http::Response r = kv::http::post_json(base_url(host, port) + "/shutdown", "{}", opts);
    return r.completed() && r.status == 200;
}

// True means the engine accepted the shutdown request, not that its port is free, since the result
// of the wait is not passed on. False covers both an engine ended by its process id and one that
// could not be reached.
bool close_started_engine(const std::string& host, int port, std::optional<int> pid) {
    if (shutdown_engine(host, port)) {
        wait_port_free(host, port, ENGINE_CLOSE_WAIT_S);
        return true;
    }
    // An engine that does not answer yet must not stay on the card.
    if (pid && _end_detached(*pid)) return false;
    const double until = kv::clock::monotonic() + ENGINE_BIND_WAIT_S;
    while (!listening(host, port, 0.5) && kv::clock::monotonic() < until) kv::interruptible_sleep(0.1);
    if (!shutdown_engine(host, port)) return false;
    wait_port_free(host, port, ENGINE_CLOSE_WAIT_S);
    return true;
}

// ---- engine count and launch commands --------------------------------------------------------------------

std::optional<int> config_engines(const config::Config& cfg) {
    const Json v = cfg.get("voice.engines");
    std::string text;
    if (v.is_null()) return std::nullopt;
    if (v.is_string()) {
        text = v.get<std::string>();
    } else if (v.is_boolean()) {
        text = v.get<bool>() ? "True" : "False";
    } else if (v.is_number_integer() || v.is_number_unsigned()) {
        text = v.dump();
    } else if (v.is_number_float()) {
        text = kv::text::float_str(v.get<double>());
    } else {
        return std::nullopt;
    }
    Json env = Json::object();
    std::map<std::string, std::string> as_env = {{"EPISODE_ENGINES", text}};
    // The same reading as the environment's: a whole number from 1 to 4, anything else ignored.
    return vram::override(&as_env);
}

// The environment variable wins over the config, and either wins over the measurement. The reason
// is passed on only when the count really was forced; otherwise it stays empty.
Decision engine_decision(const Context& ctx) {
    std::optional<int> forced = vram::override();
    std::string why = "the EPISODE_ENGINES environment variable";
    if (!forced) {
        forced = config_engines(ctx.cfg);
        why = "voice.engines in the config";
    }
    auto [probe, engines, source] = vram::resolve(forced);
    Decision d{std::move(probe), engines, source, source == "forced" ? why : ""};
    return d;
}

// Gives the engine count for a probe already taken, with the same precedence as engine_decision()
// but without measuring the card again. A forced count is held within 1 to 4.
int decide_for(const Context& ctx, const vram::Probe& probe) {
    std::optional<int> forced = vram::override();
    if (!forced) forced = config_engines(ctx.cfg);
    if (forced) return std::max(1, std::min(4, *forced));
    return vram::decide(probe.gib());
}

// Returns the command with the placeholder still in it; launcher_argv() fills in the port. The
// installed path is returned as one word without going through the splitter, so spaces in it do no
// harm, and it is not checked for existence here.
std::vector<std::string> launcher_words(const config::Config& cfg) {
    const std::string text = kv::text::strip(cfg.get_text("voice.engine_launcher"));
    if (text.empty()) {
        // The installed launcher is one path, spaces and all, followed by the port.
        const std::string root = kv::text::strip(cfg.get_text("install_root"));
        if (root.empty()) return {};
        return {(std::filesystem::path(root) / ENGINE_LAUNCHER).string(), std::string(PORT_WORD)};
    }
    std::string line = text;
    // A setting that does not mention the port gets it as its last word, so "launch_tts.sh" ends
    // up being run as "launch_tts.sh 7860".
    if (line.find(PORT_WORD) == std::string::npos) line += " " + std::string(PORT_WORD);
    return split_setting(line, "voice.engine_launcher");
}

std::vector<std::string> launcher_argv(const config::Config& cfg, int port) {
    std::vector<std::string> words = launcher_words(cfg);
    // Only a launcher the installer wrote that is there is started without being set.
    if (!words.empty() && kv::text::strip(cfg.get_text("voice.engine_launcher")).empty() &&
        !kv::fs::is_file(words.front()))
        return {};
    return with_port(std::move(words), port);
}

namespace {

// The picture judge's start command on its port, whether or not its program is there.
std::vector<std::string> judge_command(const config::Config& cfg) {
    // An unset address gives JUDGE_PORT, while a malformed one throws from server_url().
    const int port = _port_of(server_url(cfg, "vision.server_url"), JUDGE_PORT);
    const std::string text = kv::text::strip(cfg.get_text("vision.launcher"));
    if (text.empty()) {
        const std::string path = installed_launcher(cfg, JUDGE_LAUNCHER);
        if (path.empty()) return {};
        return {path, std::to_string(port)};
    }
    std::string line = text;
    if (line.find(PORT_WORD) == std::string::npos) line += " " + std::string(PORT_WORD);
    return with_port(split_setting(line, "vision.launcher"), port);
}

// Why a path that is there cannot be run, and the step that mends it; nothing when it can be run.
std::optional<std::pair<std::string, std::string>> unrunnable(const std::string& path,
                                                              const std::string& what) {
    // Whether a path can be run is decided by which(); the file type looked up afterwards only
    // picks the wording. Callers must already know that the path exists, since a missing one would
    // be described as not a plain file.
    if (kv::proc::which(path)) return std::nullopt;
    std::error_code ec;
    const std::filesystem::file_status st = std::filesystem::status(path, ec);
    if (st.type() == std::filesystem::file_type::regular)
        return std::pair{fmt::format("{} cannot be run: it lacks the execute permission", path),
                         fmt::format("chmod +x {}", kv::proc::shell_word(path))};
    const char* kind = st.type() == std::filesystem::file_type::directory ? "a folder" : "not a plain file";
    return std::pair{fmt::format("{} cannot be run: it is {}", path, kind),
                     fmt::format("put {}'s program at {}", what, path)};
}

// What `argv` would start: its launcher, and `serve` in the folder the setting `folder_key` names, else in
// the folder an installer's launcher (named `installer_launcher`) starts its server from.
Installed installed_from(const config::Config& cfg, std::vector<std::string> argv, const char* launcher_key,
                         const char* folder_key, const char* installer_launcher, const char* installer_folder,
                         const std::string& what) {
    namespace fs = std::filesystem;
    Installed in;
    in.argv = std::move(argv);
    // Records the first thing found missing and returns a copy of what is known so far. Fields
    // that later checks would fill, such as the folder and the program, are still empty then.
    const auto lacks = [&in](Installed::Lack lack, std::string lacking, std::string mend) {
        in.lack = lack;
        in.lacking = std::move(lacking);
        in.mend = std::move(mend);
        return in;
    };
    if (in.argv.empty() || in.argv.front().empty())
        return lacks(Installed::Lack::launcher,
                     fmt::format("no launcher is set for {} ({}) and none is installed", what,
                                 config::key_name(cfg, launcher_key)),
                     "episode setup");
    in.launcher = in.argv.front();
    if (const auto found = kv::proc::which(in.launcher)) {
        in.launcher = found->string();
    } else {
        std::error_code ec;
        // "launch_tts.sh{port}": the port ran into the program's name, which is there without it.
        const std::string setting = kv::text::strip(cfg.get_text(launcher_key));
        const std::vector<std::string> words = setting.empty() ? std::vector<std::string>{}
                                                               : split_setting(setting, launcher_key);
        // With "launch_tts.sh{port}" the port lands inside the name and the command becomes
        // "launch_tts.sh7860", which does not exist. The setting is split again here because argv
        // no longer holds the placeholder. The size test rules out a first word that is the
        // placeholder alone, which would leave no program name.
        if (!words.empty() && words.front().size() > PORT_WORD.size() && words.front().ends_with(PORT_WORD)) {
            const std::string program = words.front().substr(0, words.front().size() - PORT_WORD.size());
            if (kv::proc::which(program) || fs::exists(program, ec))
                return lacks(Installed::Lack::launcher_words,
                             fmt::format("the launcher {} is not there: {} has no space before {}", in.launcher,
                                         config::key_name(cfg, launcher_key), PORT_WORD),
                             fmt::format("put a space before {} in {}", PORT_WORD, config::key_name(cfg, launcher_key)));
        }
        // Without a slash the name was looked up on PATH and not found, so a file of that name in
        // the current folder does not count.
        if (in.launcher.find('/') == std::string::npos || !fs::exists(in.launcher, ec))
            return lacks(Installed::Lack::launcher,
                         fmt::format("the launcher {} is not there{}", in.launcher,
                                     in.launcher.find('/') == std::string::npos ? " (not on PATH)" : ""),
                         "episode setup");
        // The dereference relies on which() having just failed for this same path, the test that
        // unrunnable() itself begins with.
        auto [why, mend] = *unrunnable(in.launcher, "the launcher");
        return lacks(Installed::Lack::launcher_runs, "the launcher " + why, mend);
    }
    in.folder = kv::text::strip(cfg.get_text(folder_key));
    // The folder is worked out only for a launcher with the installer's own file name. A launcher
    // of another name may start its server from anywhere, so it needs the folder setting.
    if (in.folder.empty() && fs::path(in.launcher).filename() == installer_launcher)
        in.folder = (fs::path(in.launcher).parent_path() / installer_folder).string();
    if (in.folder.empty())
        return lacks(Installed::Lack::folder,
                     fmt::format("no folder is set for {} ({})", what, config::key_name(cfg, folder_key)),
                     fmt::format("set {} to {}'s folder", config::key_name(cfg, folder_key), what));
    in.program = (fs::path(in.folder) / SERVER_PROGRAM).string();
    std::error_code ec;
    if (!fs::exists(in.program, ec))
        return lacks(Installed::Lack::program, fmt::format("there is no program at {}", in.program),
                     fmt::format("put {}'s program at {}", what, in.program));
    if (auto cannot = unrunnable(in.program, what))
        return lacks(Installed::Lack::program_runs, cannot->first, cannot->second);
    return in;
}

}  // namespace

// Empty when the judge cannot be started because its launcher is not a file. The device goes last,
// after the port, and is left out for "auto" so that the launcher makes its own choice.
std::vector<std::string> judge_argv(const config::Config& cfg, const std::string& device) {
    std::vector<std::string> argv = judge_command(cfg);
    if (argv.empty() || !kv::fs::is_file(argv[0])) return {};
    if (!device.empty() && device != "auto") argv.push_back(device);
    return argv;
}

Installed engine_installed(const config::Config& cfg, int port) {
    return installed_from(cfg, launcher_argv(cfg, port), "voice.engine_launcher", "voice.studio_dir",
                          ENGINE_LAUNCHER, ENGINE_FOLDER, "the speech engine");
}

Installed judge_installed(const config::Config& cfg) {
    return installed_from(cfg, judge_command(cfg), "vision.launcher", "vision.model_dir", JUDGE_LAUNCHER,
                          JUDGE_FOLDER, "the picture judge");
}

// A judge already listening counts as set up even when no launcher is known here, for instance one
// started by hand. With no address set it is off, whatever launcher is installed.
bool judge_set_up(const config::Config& cfg) {
    const std::string url = server_url(cfg, "vision.server_url");
    if (url.empty()) return false;
    if (listening(_host_of(url), _port_of(url, JUDGE_PORT))) return true;
    return !judge_argv(cfg).empty();
}

// ---- where the picture judge runs ------------------------------------------------------------------------

JudgePlan judge_plan(const Context& ctx, const std::optional<vram::Probe>& given) {
    const config::Config& cfg = ctx.cfg;
    if (!judge_set_up(cfg)) return JudgePlan{};
    const Json raw = cfg.get("vision.beside_voice");
    std::string choice = "auto";
    // An empty value means "auto", and that includes a plain false or 0. The same words written as
    // text are choices of their own: the string "false" makes the judge wait, while the boolean
    // false leaves the decision to the measurement.
    const bool falsy = raw.is_null() || (raw.is_boolean() && !raw.get<bool>()) ||
                       (raw.is_number() && raw.get<double>() == 0.0) ||
                       (raw.is_string() && raw.get<std::string>().empty());
    if (!falsy) {
        std::string text = raw.is_string()         ? raw.get<std::string>()
                           : raw.is_boolean()      ? std::string("True")
                           : raw.is_number_float() ? kv::text::float_str(raw.get<double>())
                                                   : raw.dump();
        choice = kv::text::lower(kv::text::strip(text));
    }
    if (choice == "always" || choice == "yes" || choice == "true" || choice == "1") return JudgePlan{};
    if (choice == "wait" || choice == "never" || choice == "no" || choice == "false" || choice == "0") {
        return JudgePlan{false, "auto", std::nullopt,
                         fmt::format("waits for the voice this run: vision.beside_voice is \"{}\"", choice)};
    }
    if (choice == "cpu") {
        return JudgePlan{true, "cpu", std::nullopt,
                         "runs beside the voice with the picture judge on the processor this run: "
                         "vision.beside_voice is \"cpu\" (about 3 s a frame there instead of half a second)"};
    }
    vram::Probe probe;
    int engines = 1;
    if (given) {
        probe = *given;
        engines = decide_for(ctx, probe);
    } else {
        Decision d = engine_decision(ctx);
        probe = std::move(d.probe);
        engines = d.engines;
    }
    const auto [fits, needed] = vram::judge_room(probe.ok ? probe.gib() : std::nullopt, engines);
    // The part of the card kept for the voice: the peak of each engine, the transcriber and the
    // spare margin. It goes into the plan when the judge is to fit itself into what is left.
    const double share = engines * vram::ENGINE_PEAK_GIB + vram::TRANSCRIBER_GIB + vram::ROOM_MARGIN_GIB;
    const std::string model_dir = cfg.get_text("vision.model_dir");
    const std::string marker = model_dir.empty() ? std::string("judge.json")
                                                 : (std::filesystem::path(model_dir) / "judge.json").string();
    // This has to come before the test for a full fit: with the marker present the judge stays on
    // "auto" even on a small card and receives the voice's share. The reason is left empty when
    // everything fits, since there is nothing to explain.
    if (kv::fs::exists(marker)) {
        return JudgePlan{
            true, "auto", share,
            fits ? ""
                 : fmt::sprintf("runs beside the voice with the picture judge on the card's free memory "
                                "and the rest in RAM this run: the voice keeps %.0f GiB of the card",
                                share)};
    }
    if (fits) return JudgePlan{};
    std::string reason;
    if (!probe.ok) {
        reason = fmt::format("the card's memory could not be read ({})",
                             probe.reason.empty() ? "no reason given" : probe.reason);
    } else {
        reason = fmt::sprintf(
            "a %d GB card (%.1f GiB) has no room for the picture judge beside %d speech engine%s "
            "(about %.0f GiB needed: %.0f an engine, %.0f the transcriber, %.0f the judge, %.0f "
            "spare)",
            probe.nominal_gb().value_or(0), probe.gib().value_or(0.0), engines, engines == 1 ? "" : "s",
            needed, vram::ENGINE_PEAK_GIB, vram::TRANSCRIBER_GIB, vram::JUDGE_GIB, vram::ROOM_MARGIN_GIB);
    }
    // Too little room, or a card that could not be read, does not make the footage wait; it moves
    // the judge to the processor.
    return JudgePlan{
        true, "cpu", std::nullopt,
        fmt::format("runs beside the voice with the picture judge on the processor this run: {}; the "
                    "speech engine keeps the card (about 3 s a frame on the processor instead of half a "
                    "second; vision.beside_voice = wait makes the footage wait for the voice instead)",
                    reason)};
}

std::pair<bool, std::string> judge_alongside(const Context& ctx, const std::optional<vram::Probe>& probe) {
    JudgePlan p = judge_plan(ctx, probe);
    return {p.alongside, p.why};
}

// Asks /health about once a second until it gets 200. Refused connections and errors that give no
// cause are taken as still loading, so waiting goes on. A timeout of zero or less returns false
// without asking at all.
bool judge_ready(const std::string& host, int port, double timeout, const std::function<bool()>& given_up) {
    const double deadline = kv::clock::monotonic() + timeout;
    kv::http::Options opts;
    opts.connect_timeout = std::chrono::milliseconds(5000);
    opts.total_timeout = std::chrono::milliseconds(5000);
    opts.max_redirects = 0;
    while (kv::clock::monotonic() < deadline) {
        kv::http::Response r = kv::http::get(base_url(host, port) + "/health", opts);
        if (r.completed()) {
            if (r.status == 200) return true;
            if (r.status >= 400) {
                Json body = r.body.empty() ? Json::object() : kv::json::try_parse(r.body).value;
                if (body.is_object() && body.contains("error")) {
                    const Json& e = body["error"];
                    // Only an error with content is final: a 500 with {"error": "no memory"} ends
                    // the wait at once, while a 503 with {"error": null} is asked again. Null,
                    // false and zero count as no error.
                    const bool set = !(e.is_null() || (e.is_boolean() && !e.get<bool>()) ||
                                       (e.is_number() && e.get<double>() == 0.0) ||
                                       ((e.is_string() || e.is_array() || e.is_object()) && e.empty()));
                    if (set) return false;
                }
            }
        }
        // Tested after each request, so a caller that sees the server's process end can stop the
        // wait early.
        if (given_up && given_up()) return false;
        kv::interruptible_sleep(1.0);
    }
    return false;
}

// ---- the card gate's lines -------------------------------------------------------------------------------

gpu_gate::Say _card_say(const Context& ctx) {
    // An empty Say stands for silence, so users of the result must test it before calling.
    if (ctx.quiet) return nullptr;
    return [](const std::string& line) { std::cout << "  " << line << "\n" << std::flush; };
}

// ---- the judge asker -------------------------------------------------------------------------------------

Asker judge_asker(const JudgeKeeper& keeper, Context& ctx, AskReadFn ask_read, const gpu_gate::Say& say) {
    if (!keeper.card_asked) return Asker(ask_read);
    Context* c = &ctx;
    return
        [keeper, c, ask_read, say](const std::string& url, const Json& prompts, const AskOptions& options) {
            const gpu_gate::Say gate_say = say ? say : _card_say(*c);
            const bool away = gpu_gate::step_aside(
                "the picture judge",
                [&keeper, c]() { return keeper.judge_leaves ? keeper.judge_leaves(*c) : false; }, gate_say);
            // If the judge left the card it has to be brought up again before the question goes
            // out, or there would be no server to answer it.
            if (away && keeper.judge_up) keeper.judge_up(*c, say);
            return ask_read(url, prompts, options);
        };
}

}  // namespace kvbase::steps
