#pragma once
// Ports for the servers a test starts. Test programs run side by side, so a port that is merely free when it
// is picked can be taken by another program before its server binds it. Each pick claims a block of ten
// ports, below the range the system hands out for outgoing connections (from 32768), with an abstract unix
// socket named after the block: the claim is exclusive across processes and ends by itself with the process.
#include <sys/socket.h>
#include <sys/un.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>

namespace kv_test {

inline bool tcp_port_free(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// The first of `count` (at most ten) consecutive ports claimed for this process until it ends.
inline int claim_ports(int count) {
    constexpr int FIRST = 20000, BLOCK = 10, BLOCKS = 1200;
    if (count < 1 || count > BLOCK) throw std::invalid_argument("claim_ports takes 1 to 10 ports");
    static std::mutex lock;
    static int next = static_cast<int>((static_cast<unsigned>(::getpid()) * 7919u) % BLOCKS);
    std::lock_guard<std::mutex> hold(lock);
    for (int tries = 0; tries < BLOCKS; ++tries) {
        const int base = FIRST + BLOCK * (next++ % BLOCKS);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) break;
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const int n = std::snprintf(a.sun_path + 1, sizeof a.sun_path - 1, "kv-test-ports-%d", base);
        const auto len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0) {
            ::close(fd);
            continue;
        }
        bool all = true;
        for (int i = 0; i < count && all; ++i) all = tcp_port_free(base + i);
        if (all) return base;  // the claim (fd) stays open for the life of the process
        ::close(fd);
    }
    throw std::runtime_error("no block of free test ports below 32768");
}

}  // namespace kv_test
