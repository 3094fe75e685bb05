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
    return steps::split_address(url);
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
        out.emplace_back(5, title, MISSING, std::vector<std::string>{steps::unprobeable_address(url)},
                         std::vector<std::string>{
                             steps::address_fix(cfg),
                             "(the address the speech engine serves on), then run  episode doctor  again."},
                         fmt::sprintf("set %s in config.json", config::key_name(cfg, "voice.server_url")));
        return;
    }
    const Limits& limits = _limits();
    if (const std::string why = probe(host, port, limits.engine_connect); !why.empty()) {
        // A stopped engine is no fault when it is installed: the voice step starts it with the launcher read
        // as the voice step reads it, and that launcher starts the engine's program in its folder.
        const std::vector<std::string> not_running{fmt::sprintf("nothing is listening on %s:%d", host, port),
                                                   fmt::sprintf("(%s)", why)};
        steps::Installed in;
        try {
            in = steps::engine_installed(cfg, port);
        } catch (const errors::KVError& e) {
            std::vector<std::string> details = not_running;
            details.push_back(e.why());
            out.emplace_back(5, title, MISSING, std::move(details), std::vector<std::string>{e.fix()},
                             "fix the speech engine's launcher setting");
            return;
        }
        if (in.installed()) {
            out.emplace_back(
                5, title, PASS,
                std::vector<std::string>{"not running now - it starts by itself when an episode is recorded",
                                         fmt::sprintf("launcher: %s", in.launcher),
                                         fmt::sprintf("engine  : %s", in.folder)});
            return;
        }
        std::vector<std::string> details = not_running;
        details.push_back("and the launcher or the speech engine it starts is not installed");
        details.push_back(in.lacking);
        using Lack = steps::Installed::Lack;
        const std::string launcher_key = config::key_name(cfg, "voice.engine_launcher");
        const std::string folder_key = config::key_name(cfg, "voice.studio_dir");
        std::vector<std::string> fix;
        std::string short_text = "install the speech engine";
        if (in.lack == Lack::launcher) {
            const std::string studio = kv::text::strip(cfg.get_text("voice.studio_dir"));
            const std::string engine = studio.empty()
                                           ? fmt::sprintf("<the engine folder>/%s", steps::SERVER_PROGRAM)
                                           : (fs::path(studio) / steps::SERVER_PROGRAM).string();
            fix = {"Run  episode setup  once: it writes the speech engine's launcher beside your settings;",
                   fmt::sprintf("then put the speech engine's program at %s, or set %s and %s", engine,
                                launcher_key, folder_key),
                   "to your own engine's launcher and the folder that holds it."};
            short_text = "run episode setup once";
        } else if (in.lack == Lack::launcher_words) {
            std::string first = in.mend;
            first[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(first[0])));
            fix = {first + ", then run  episode doctor  again."};
            short_text = "fix the speech engine's launcher setting";
        } else if (kv::text::startswith(in.mend, "chmod ")) {
            fix = {fmt::sprintf("Make it runnable:  %s  then run  episode doctor  again.", in.mend)};
            short_text = "make the speech engine runnable";
        } else {
            std::string first = in.mend;
            first[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(first[0])));
            fix = {first + ", then run  episode doctor  again.",
                   fmt::sprintf("(or set %s and %s to your own engine's launcher and its folder)",
                                launcher_key, folder_key)};
        }
        out.emplace_back(5, title, MISSING, std::move(details), std::move(fix), short_text);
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
