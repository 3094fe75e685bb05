#pragma once
// What the load tests and the resident-size benchmark share: the process's resident size and its peak,
// client connections, `episode ui` itself serving a workspace with episode 1, and the page's whole pastes
// sent to it many at once.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/json.h"
#include "common/proc.h"
#include "support/ports.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace ui_test {

// A number of the process's status file ("VmRSS" in kB, "Threads"), 0 when not there.
inline long status_number(pid_t pid, const std::string& key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
    return 0;
}

inline long rss_kb(pid_t pid) {
    return status_number(pid, "VmRSS");
}

// The largest resident size seen while it lives.
class Peak {
  public:
    explicit Peak(pid_t pid)
        : watch_([this, pid] {
              while (!over_) {
                  most_ = std::max(most_.load(), rss_kb(pid));
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              }
          }) {}
    ~Peak() { stop(); }
    long stop() {
        over_ = true;
        if (watch_.joinable()) watch_.join();
        return most_;
    }

  private:
    std::atomic<bool> over_{false};
    std::atomic<long> most_{0};
    std::thread watch_;
};

// A non-blocking client connection, -1 when none could be made.
inline int connect_to(int port, int receive_buffer = 0) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receive_buffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

struct Sockets {
    std::vector<int> fds;
    ~Sockets() {
        for (int fd : fds) ::close(fd);
    }
};

// `episode ui` itself on a free port, for a workspace holding episode 1, with the genres of the source tree
// so that the live check runs as it does for the page; `port` is 0 when it never served.
struct PasteInterface {
    kv_test::TempDir dir{"kv-ui-bodies"};
    kv::proc::Child child;
    int port = kv_test::claim_ports(1);
    PasteInterface() {
        kv_test::spit(dir.path / "ws" / "Episode1" / "brief.json", "{}");
        const std::string settings = (dir.path / "episode.config.json").string();
        kv_test::spit(settings, kv::json::Json{{"workspace", (dir.path / "ws").string()},
                                               {"genre_dir", std::string(KV_SOURCE_DIR) + "/genres"}}
                                    .dump());
        kv::proc::Options o;
        o.output = kv::proc::Output::Null;
        o.new_process_group = true;
        o.env_changes["HOME"] = dir.path.string();
        o.env_changes["LOCALAPPDATA"] = (dir.path / "local").string();
        child = kv::proc::Child::start(
            {KV_EPISODE, "ui", "--no-browser", "--port", std::to_string(port), "--config", settings}, o);
        const auto log = dir.path / "local" / "Korvane" / "ui.log";
        if (!kv_test::eventually([&] { return kv_test::slurp(log).find("page at ") != std::string::npos; },
                                 kv_test::WAIT_CEILING, std::chrono::milliseconds(10)))
            port = 0;
    }
    ~PasteInterface() {
        if (child.valid()) child.terminate(5, true);
    }
};

// The page's live check of `script` for episode 1, whole, as the page sends it.
inline std::string page_check(int port, const std::string& script) {
    const std::string body = kv::json::Json{{"text", script}}.dump();
    return "POST /api/episode/1/check HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\nX-KV-Page: 1\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// A script of about `bytes`: numbered chunks of plain narration.
inline std::string long_script(std::size_t bytes) {
    std::string out;
    out.reserve(bytes + 512);
    for (int chunk = 1; out.size() < bytes; ++chunk) {
        out += "CHUNK " + std::to_string(chunk) + "\n";
        for (int line = 0; line < 4; ++line)
            out += "The beaver swims out from its lodge as the light goes, and the pond lies still. ";
        out += "\n\n";
    }
    return out;
}

// `request` sent whole on each connection at once, each answer read as it comes (a refused one comes while
// its body is still going), every one to its close: the statuses, 0 for one that got none within the wait
// ceiling.
inline std::vector<int> sent_whole(const Sockets& s, const std::string& request) {
    const std::size_t n = s.fds.size();
    std::vector<std::size_t> at(n, 0);
    std::vector<std::string> got(n);
    std::vector<bool> open(n, true);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(kv_test::WAIT_CEILING);
    while (std::count(open.begin(), open.end(), true) > 0 && std::chrono::steady_clock::now() < deadline) {
        std::vector<pollfd> p;
        std::vector<std::size_t> of;
        for (std::size_t i = 0; i < n; ++i) {
            if (!open[i]) continue;
            p.push_back({s.fds[i], static_cast<short>(POLLIN | (at[i] < request.size() ? POLLOUT : 0)), 0});
            of.push_back(i);
        }
        if (::poll(p.data(), p.size(), 1000) <= 0) continue;
        for (std::size_t k = 0; k < p.size(); ++k) {
            const std::size_t i = of[k];
            if ((p[k].revents & POLLOUT) && at[i] < request.size()) {
                const ssize_t w = ::send(s.fds[i], request.data() + at[i], request.size() - at[i],
                                         MSG_NOSIGNAL | MSG_DONTWAIT);
                if (w > 0)
                    at[i] += static_cast<std::size_t>(w);
                else if (errno != EAGAIN && errno != EWOULDBLOCK)
                    at[i] = request.size();  // the server has closed: only its answer is left to read
            }
            if (p[k].revents & (POLLIN | POLLHUP | POLLERR)) {
                char buf[65536];
                const ssize_t r = ::recv(s.fds[i], buf, sizeof buf, MSG_DONTWAIT);
                if (r > 0)
                    got[i].append(buf, static_cast<std::size_t>(r));
                else if (r == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                    open[i] = false;
            }
        }
    }
    std::vector<int> statuses;
    for (const auto& g : got) statuses.push_back(g.size() > 12 ? std::atoi(g.c_str() + 9) : 0);
    return statuses;
}

}  // namespace ui_test
