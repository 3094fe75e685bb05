#pragma once
// What the interface's tests share: waiting for a condition, and listeners holding a run of ports.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "support/wait.h"
namespace ui_test {

template <class F>
bool eventually(F f, double seconds = kv_test::WAIT_CEILING) {
    return kv_test::eventually(f, seconds, std::chrono::milliseconds(5));
}

// A listener on 127.0.0.1:port, or -1.
inline int hold_port(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 1) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Listeners on `count` consecutive free high ports from somewhere at or above `from`; `base` their first.
inline std::vector<int> hold_ports(int from, int count, int& base) {
    std::vector<int> held;
    for (int candidate = from; candidate < 64000 && static_cast<int>(held.size()) < count; candidate += 13) {
        for (int fd : held) ::close(fd);
        held.clear();
        base = candidate;
        for (int p = base; p < base + count; ++p) {
            const int fd = hold_port(p);
            if (fd < 0) break;
            held.push_back(fd);
        }
    }
    return held;
}

}  // namespace ui_test
