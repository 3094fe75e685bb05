#pragma once
// Downloads over a line that drops packets: a stalled or cut answer is asked again at once for the rest of
// the file (Range from the byte it reached), a file server that says wait is waited out and asked again from
// the start, anything else is the caller's. Network events of the run are said on the console: the first,
// then every fiftieth.
#include <atomic>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>

#include "toolkit/stockreel/core/settings.h"

namespace stockreel {

inline constexpr const char* STALL_WHY = "a dropped packet, tried again at once";
inline constexpr const char* BUSY_WHY = "the library is busy, the run carries on";

// The most one fetched file may bring. A stock clip of the libraries' widest accepted size runs well inside
// it; a body past it, announced or not (an answer with no length that never ends), is dropped, so one bad
// link can never fill the disk. EPISODE_CLIP_MAX_MB sets it, from 1 MiB up to CLIP_MAX_BYTES_CAP.
inline constexpr std::uint64_t CLIP_MAX_BYTES_DEFAULT = std::uint64_t{512} << 20;
inline constexpr std::uint64_t CLIP_MAX_BYTES_CAP = std::uint64_t{1} << 30;
inline std::atomic<std::uint64_t> CLIP_MAX_BYTES{CLIP_MAX_BYTES_DEFAULT};
// EPISODE_CLIP_MAX_MB read as a whole number of MiB clamped to 1..1024; anything else keeps the default.
std::uint64_t _clip_max_bytes();

// Network events said so far in the run (every thread's).
inline std::atomic<long> STALL_SAID{0};

// Fetches `url` into `dest`, creating or replacing it; returns once the whole body is there. Raises the
// failure that ended it (the transport's kinds); `dest` then keeps what arrived, for the caller to remove.
// A body past CLIP_MAX_BYTES raises TooLargeError at once, never tried again.
void download(const std::string& url, const std::filesystem::path& dest, int tries = DOWNLOAD_TRIES);

// True when the failure (or a failure's text) is a file server saying wait.
bool _busy(const std::exception& failure);
bool _busy(const std::string& text);

// Counts one network event and says it when it is the first or a fiftieth.
void _say_stall(const std::string& what, const std::string& why = STALL_WHY);

}  // namespace stockreel
