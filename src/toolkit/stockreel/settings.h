#pragma once
// The downloader's settings: every tunable number and text of its road to the stock libraries, each as it
// ships.
#include <array>

namespace stockreel {

// Connections.
inline constexpr double CONNECT_TIMEOUT = 3.0;  // seconds: one TCP connect and every step of its TLS handshake
inline constexpr int CONNECT_TRIES = 3;         // connect attempts of one connection (at least one is made)
inline constexpr double RECV_TIMEOUT = 10.0;    // seconds: the longest wait for the next bytes of an answer
inline constexpr const char* UA =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/125.0.0.0 "
    "Safari/537.36";
inline constexpr const char* UA_API = "Korvane/1.0 (sleep documentary montage builder; contact via channel)";

// Downloads.
inline constexpr int DOWNLOAD_TRIES = 3;  // attempts of one download, stalls and busy waits together
inline constexpr std::array<int, 2> BUSY_CODES = {429, 503};  // a file server saying wait
inline constexpr double BUSY_WAIT = 15.0;      // seconds per attempt number, when the server names no wait
inline constexpr double BUSY_WAIT_MAX = 60.0;  // seconds: the longest busy wait

}  // namespace stockreel
