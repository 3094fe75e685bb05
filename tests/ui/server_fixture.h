/*
 * Starts the interface's test server as a child process and talks to it over plain sockets, so
 * tests see the exact bytes of an answer. The constructor writes a settings file into a temporary
 * folder, starts the server on port 0 and learns the real port from the line it prints. ask() then
 * builds a request, raw_request() sends it and reads until the server closes, and parse_answer()
 * splits the result. Failures don't throw on the way: a server that didn't start leaves port at 0,
 * and a failed connection gives status 0.
 */
#pragma once
// The interface's test server started on a free port, and plain requests to it over a raw socket.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "common/proc.h"
#include "common/text.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace ui_test {

struct Answer {
    int status = 0;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    std::string raw;
};

inline Answer parse_answer(const std::string& raw) {
    Answer a;
    a.raw = raw;
    // With no blank line found, end is npos: the whole input is taken as the head and the body
    // stays empty.
    const auto end = raw.find("\r\n\r\n");
    const std::string head = raw.substr(0, end);
    a.body = end == std::string::npos ? "" : raw.substr(end + 4);
    const auto lines = kv::text::split(head, "\r\n");
    // In "HTTP/1.1 200 OK" the code stands at positions 9 to 11. A shorter line leaves status at
    // 0, which no real answer has.
    if (!lines.empty() && lines[0].size() > 12) a.status = std::stoi(lines[0].substr(9, 3));
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto colon = lines[i].find(':');
        if (colon == std::string::npos) continue;
        a.headers[kv::text::lower(lines[i].substr(0, colon))] = kv::text::strip(lines[i].substr(colon + 1));
    }
    return a;
}

// Sends the bytes as they are and reads until the server closes.
inline Answer raw_request(int port, const std::string& bytes) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string out;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            // A server may answer and close before taking the whole body, so a failed send ends
            // only the sending, and the answer is still read.
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        char buf[65536];
        for (;;) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            out.append(buf, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return parse_answer(out);
}

struct TestServer {
    kv_test::TempDir dir{"kv-ui-server"};
    kv::proc::Child child;
    int port = 0;
    // `env` is laid over the test's environment (nullopt removes a variable).
    explicit TestServer(std::vector<std::string> extra = {}, const std::string& settings_text = "",
                        const std::map<std::string, std::optional<std::string>>& env = {}) {
        const std::string settings = (dir.path / "episode.config.json").string();
        kv_test::spit(settings, settings_text.empty()
                                    ? "{\"workspace\": \"" + (dir.path / "ws").string() + "\"}"
                                    : settings_text);
        // The port given is 0, so the system picks a free one and servers running side by side
        // don't collide.
        std::vector<std::string> argv = {KV_TEST_SERVER, "--port", "0", "--config", settings};
        argv.insert(argv.end(), extra.begin(), extra.end());
        kv::proc::Options o;
        o.output = kv::proc::Output::Merged;
        o.new_process_group = true;  // whatever it starts goes with it
        o.env_changes["HOME"] = dir.path.string();
        // Comes after HOME is set, so a test can replace that one too.
        for (const auto& [k, v] : env) o.env_changes[k] = v;
        child = kv::proc::Child::start(argv, o);
        const auto line = child.read_line(kv::proc::after(kv_test::WAIT_CEILING));
        const std::string prefix = "serving http://127.0.0.1:";
        // Merged output means that any other first line, an error message for instance, leaves
        // port at 0.
        if (line.status == kv::proc::ReadStatus::Line && line.text.rfind(prefix, 0) == 0)
            port = std::stoi(line.text.substr(prefix.size()));
    }
    ~TestServer() {
        if (child.valid()) child.terminate(5, true);
    }
    // A request of `method` for `target` with the given header lines; Host names the server unless given.
    Answer ask(const std::string& method, const std::string& target, const std::string& headers = "",
               const std::string& body = "", bool host = true) const {
        std::string req = method + " " + target + " HTTP/1.1\r\n";
        if (host) req += "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
        // Added as given, so each header line must bring its own CRLF.
        req += headers;
        if (!body.empty() || method == "POST")
            req += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        // Asking for the close matters: raw_request() reads until the connection ends and would
        // otherwise wait on one kept open.
        req += "Connection: close\r\n\r\n" + body;
        return raw_request(port, req);
    }
};

}  // namespace ui_test
