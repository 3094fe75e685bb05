// Checks 5 and 6: the speech engine at its address (one connection and one GET; a stopped engine is no
// fault when its launcher and the engine it starts are installed, since the voice step starts it) and the
// narrator's clip (its size).
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "common/fs.h"
#include "common/http.h"
#include "common/proc.h"
#include "common/re.h"
#include "common/text.h"
#include "kvbase/config.h"
#include "kvbase/doctor.h"
#include "kvbase/errors.h"
#include "kvbase/steps_servers.h"

namespace kvbase::doctor {

namespace fs = std::filesystem;

Limits& _limits() {
    static Limits limits;
    return limits;
}

std::pair<std::string, int> _split_url(std::string_view url) {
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
        if (port.size() > 5) return none;
        for (char c : port) {
            if (c < '0' || c > '9') return none;
            value = value * 10 + (c - '0');
        }
        if (value > 65535) return none;
    }
    if (value == 0) value = scheme == "https" ? 443 : 80;
    return {kv::text::lower(host), static_cast<int>(value)};
}

namespace {

// Opens and closes one TCP connection, each address of the name tried within the limit; "" when it opened,
// else why not.
std::string probe(const std::string& host, int port, double seconds) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0)
        return fmt::format("the name {} does not resolve: {}", host, ::gai_strerror(rc));
    std::string why = "no address to connect to";
    for (addrinfo* a = found; a; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            why = std::strerror(errno);
            continue;
        }
        int err = 0;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            err = errno;
            if (err == EINPROGRESS) {
                pollfd p{fd, POLLOUT, 0};
                const int ready = ::poll(&p, 1, static_cast<int>(seconds * 1000));
                if (ready == 0) {
                    err = ETIMEDOUT;
                } else if (ready < 0) {
                    err = errno;
                } else {
                    socklen_t len = sizeof err;
                    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
                }
            }
        }
        ::close(fd);
        if (err == 0) {
            ::freeaddrinfo(found);
            return "";
        }
        why = err == ETIMEDOUT ? fmt::format("no connection in {:g} s", seconds) : std::strerror(err);
    }
    ::freeaddrinfo(found);
    return why;
}

}  // namespace

void check_voice_server(const config::Config& cfg, std::vector<Finding>& out) {
    const std::string title = "voice server";
    const std::string url = cfg.get_text("voice.server_url");
    const auto [host, port] = _split_url(url);
    if (host.empty()) {
        out.emplace_back(5, title, MISSING,
                         std::vector<std::string>{fmt::sprintf(
                             "the speech engine's address is %s, which is not a URL episode can probe",
                             kv::text::repr(url))},
                         std::vector<std::string>{
                             fmt::sprintf("Set %s in config.json to http://127.0.0.1:7860/",
                                          config::key_name(cfg, "voice.server_url")),
                             "(the address the speech engine serves on), then run  episode doctor  again."},
                         fmt::sprintf("set %s in config.json", config::key_name(cfg, "voice.server_url")));
        return;
    }
    const Limits& limits = _limits();
    if (const std::string why = probe(host, port, limits.engine_connect); !why.empty()) {
        // A stopped engine is no fault when it is installed: the voice step starts it with this launcher.
        // Installed means the launcher is there and so is the engine it starts, in its folder.
        static const kv::re::Pattern placeholder(R"(\s*\{port\}\s*$)");
        std::string launcher = placeholder.sub("", kv::text::strip(cfg.get_text("voice.engine_launcher")));
        std::size_t a = 0, b = launcher.size();
        while (a < b && launcher[a] == '"') ++a;
        while (b > a && launcher[b - 1] == '"') --b;
        launcher = launcher.substr(a, b - a);
        const std::string studio = kv::text::strip(cfg.get_text("voice.studio_dir"));
        const bool installed = !launcher.empty() && kv::fs::is_file(launcher) && !studio.empty() &&
                               kv::fs::is_file(fs::path(studio) / steps::SERVER_PROGRAM);
        if (installed) {
            out.emplace_back(
                5, title, PASS,
                std::vector<std::string>{"not running now - it starts by itself when an episode is recorded",
                                         fmt::sprintf("launcher: %s", launcher),
                                         fmt::sprintf("engine  : %s", studio)});
            return;
        }
        const std::string engine = studio.empty()
                                       ? fmt::sprintf("<the engine folder>/%s", steps::SERVER_PROGRAM)
                                       : (fs::path(studio) / steps::SERVER_PROGRAM).string();
        out.emplace_back(
            5, title, MISSING,
            std::vector<std::string>{fmt::sprintf("nothing is listening on %s:%d", host, port),
                                     fmt::sprintf("(%s)", why),
                                     "and the launcher or the speech engine it starts is not installed"},
            std::vector<std::string>{
                "Run  episode setup  once: it writes the speech engine's launcher beside your settings;",
                fmt::sprintf("then put the speech engine's program at %s, or set %s and %s", engine,
                             config::key_name(cfg, "voice.engine_launcher"),
                             config::key_name(cfg, "voice.studio_dir")),
                "to your own engine's launcher and the folder that holds it."},
            launcher.empty() || !kv::fs::is_file(launcher) ? "run episode setup once"
                                                           : "install the speech engine");
        return;
    }
    kv::http::Options options;
    const auto ms = std::chrono::milliseconds(static_cast<long long>(limits.engine_get * 1000));
    options.connect_timeout = ms;
    options.stall_timeout = ms;
    options.total_timeout = ms;
    const kv::http::Response answer = kv::http::get(url, options);
    if (answer.ok()) {
        out.emplace_back(5, title, PASS,
                         std::vector<std::string>{
                             fmt::sprintf("answering at %s (HTTP %s)", url, std::to_string(answer.status))});
        return;
    }
    out.emplace_back(
        5, title, MISSING,
        std::vector<std::string>{fmt::sprintf("port %d is open but nothing answered HTTP in 5 seconds", port),
                                 fmt::sprintf("(%s)", answer.describe()), "it is most likely still loading"},
        std::vector<std::string>{"Wait for it to finish loading, then run doctor again."},
        "wait for the voice server to finish loading");
}

void check_voice_reference(const config::Config& cfg, std::vector<Finding>& out) {
    const std::string title = "narrator voice reference";
    const std::string clip = kv::text::strip(cfg.get_text("voice.reference"));
    const std::vector<std::string> reasons{
        "This is YOUR OWN file and it is the one thing no installer can fetch for you.",
        "It is a clean recording of the voice the narrator should have. Every chunk of every",
        "episode is cloned from it. There is no default and no download."};
    std::vector<std::string> details;
    struct stat st {};
    if (!clip.empty() && ::stat(clip.c_str(), &st) == 0) {
        const long long size = static_cast<long long>(st.st_size);
        details = {fmt::sprintf("found: %s", clip),
                   fmt::sprintf("size: %.2f MB", static_cast<double>(size) / 1048576.0)};
        details.insert(details.end(), reasons.begin(), reasons.end());
        if (size < SHORT_CLIP_BYTES)
            details.push_back("WARNING: that is a very short clip. A thin reference clones badly.");
    } else {
        details = {fmt::sprintf("not attached yet (voice.reference is %s)", kv::text::repr(clip)),
                   "WARNING: attach it on the page - Episodes screen, 'Your voice' - before the",
                   "voice stage: 10-15 seconds of the narrator, any file name."};
        details.insert(details.end(), reasons.begin(), reasons.end());
    }
    out.emplace_back(6, title, PASS, std::move(details));
}

}  // namespace kvbase::doctor
