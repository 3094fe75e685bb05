// The single-instance probe and the stale-page replacement, over the state route of the page on the port.
#include "ui/kv_ui/instance.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <httplib.h>

#include "common/clock.h"
#include "common/text.h"

namespace kv_ui {

namespace fsys = std::filesystem;
using kv::json::Json;

namespace {

// At most `limit` bytes of the state route's body; none on any failure. `ok_only` counts status 200 only.
std::optional<std::string> probe(int port, double timeout, std::size_t limit, bool ok_only) {
    try {
        httplib::Client client("127.0.0.1", port);
        // Converted from fractional seconds, so 2.0 becomes 2000000 microseconds. The limit holds
        // for connecting, reading and writing separately, so a whole probe may last longer than
        // `timeout`.
        const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::duration<double>(timeout));
        client.set_connection_timeout(whole);
        client.set_read_timeout(whole);
        client.set_write_timeout(whole);
        std::string body;
        int status = 0;
        auto answer = client.Get(
            "/api/state",
            [&](const httplib::Response& r) {
                status = r.status;
                // Answering false cancels the request before its body is read.
                return !ok_only || r.status == 200;
            },
            [&](const char* data, std::size_t size) {
                // With a limit of 4000 and 3900 bytes held, a chunk of 500 adds 100 and ends the
                // transfer. As reaching the limit stops the receiver, the subtraction cannot go
                // below zero.
                body.append(data, std::min(size, limit - body.size()));
                return body.size() < limit;
            });
        // A receiver that stopped at the limit reads as a cancelled request; what it read still counts.
        if (status == 0 || (ok_only && status != 200) || status >= 400) return std::nullopt;
        // A failed request is accepted only when the body is full, which means this side stopped
        // it; a shorter body is a broken transfer.
        if (!answer && body.size() < limit) return std::nullopt;
        return kv::text::decode_utf8(body);
    } catch (...) {
        return std::nullopt;
    }
}

std::string read_file(const fsys::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// Searches the plain text, since a body cut at OPEN_PROBE_BYTES may end in the middle of the JSON
// and would not parse.
bool already_open(int port) {
    const auto body = probe(port, OPEN_PROBE_TIMEOUT, OPEN_PROBE_BYTES, true);
    return body && body->find("version") != std::string::npos;
}

// Here the body must parse, so an answer cut at STATE_PROBE_BYTES reads as no page at all.
std::optional<Json> page_state(int port) {
    const auto body = probe(port, STATE_PROBE_TIMEOUT, STATE_PROBE_BYTES, false);
    if (!body) return std::nullopt;
    auto parsed = kv::json::try_parse(*body);
    if (!parsed || !parsed.value.is_object() || !parsed.value.contains("version")) return std::nullopt;
    return parsed.value;
}

// Links are resolved because the result is compared with /proc's exe entries, which name the real
// file. If resolving fails, the absolute path serves.
std::string this_copy(const std::string& product_dir) {
    std::error_code ec;
    const fsys::path program = fsys::absolute(fsys::path(product_dir) / "episode", ec);
    const fsys::path resolved = fsys::weakly_canonical(program, ec);
    return (ec ? program : resolved).string();
}

int end_pages_of_copy(const std::string& product_dir, const std::set<pid_t>& keep) {
    const std::string mark = this_copy(product_dir);
    std::set<pid_t> spared = keep;
    spared.insert(::getpid());
    spared.insert(::getppid());
    int ended = 0;
    std::error_code ec;
    // If /proc cannot be opened, the loop has no entries and the answer is 0.
    for (const auto& entry : fsys::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        // Only all-digit names in /proc are processes, and the test keeps std::stol from throwing
        // on the others.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        if (spared.count(pid)) continue;
        std::error_code link_ec;
        std::string exe = fsys::read_symlink(entry.path() / "exe", link_ec).string();
        if (link_ec) continue;  // not ours to read
        // A program file that an update replaced shows so.
        const std::string deleted = " (deleted)";
        // Without this cut, a page started before an update would no longer match `mark`, and it
        // is the very one to be ended.
        if (exe.size() > deleted.size() && exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0)
            exe.resize(exe.size() - deleted.size());
        if (exe != mark) continue;
        const std::string cmdline = read_file(entry.path() / "cmdline");
        // Arguments are separated by NUL bytes. For "episode", "ui", "--port" the first NUL is at
        // 7 and the second at 10, so the 2 characters from 8 are compared with LAUNCH_MARK. This
        // spares jobs and other commands run from the same program file.
        const auto first_end = cmdline.find('\0');
        if (first_end == std::string::npos) continue;
        const auto second_end = cmdline.find('\0', first_end + 1);
        if (cmdline.substr(first_end + 1, second_end - first_end - 1) != LAUNCH_MARK) continue;
        ::kill(pid, SIGKILL);
        ++ended;  // asked to end, whether or not the signal landed
    }
    return ended;
}

// Tries a real bind and releases it at once, so the answer holds for that moment only and reserves
// nothing.
bool port_free(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // As the server binds: the option never lets two listeners share a port here, and without it the
    // ended page's connections in TIME_WAIT would read as held.
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return bound;
}

// Waits while the old page has a job, looks again after a grace period, ends the page's processes,
// then waits for the port. The tools replace the probes, the ending and the time.
std::pair<std::string, int> replace_stale_page(int port, const std::string& product_dir, ReplaceTools tools) {
    if (!tools.sleep)
        tools.sleep = [](double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); };
    if (!tools.clock) tools.clock = [] { return kv::clock::now_seconds(); };
    const double deadline = tools.clock() + REPLACE_WAIT;
    for (;;) {
        const auto st = tools.state(port);
        if (!st) return {"none", 0};
        if (kv::json::truthy(kv::json::member(&*st, "can_restart"))) return {"itself", 0};
        // Once REPLACE_WAIT has passed, a running job no longer delays the replacement and the
        // loop falls through to the ending.
        if (kv::json::truthy(kv::json::member(&*st, "active_job")) && tools.clock() < deadline) {
            tools.sleep(JOB_LOOK_EVERY);
            continue;
        }
        break;
    }
    tools.sleep(REPLACE_GRACE);
    const auto again = tools.state(port);
    // A page that vanished during the grace period, or can now restart itself, is left to do so.
    if (!again || kv::json::truthy(kv::json::member(&*again, "can_restart"))) return {"itself", 0};
    const int ended = tools.end(product_dir);
    // With no process ended, nothing will release the port, so it is not waited for.
    if (ended == 0) return {"held", 0};
    const double waited = tools.clock();
    for (;;) {
        // The port is looked at before the time, so it gets at least one look however late it is.
        if (tools.free(port)) return {"replaced", ended};
        if (tools.clock() - waited > PORT_WAIT) return {"held", ended};
        tools.sleep(PORT_LOOK_EVERY);
    }
}

}  // namespace kv_ui
