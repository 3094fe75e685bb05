/*
 * Fetches one address into a file and decides after each failure whether to carry on from the
 * bytes on disk, start over after a wait, or pass the error up. The file is itself the resume
 * state: its length is where the next attempt continues, so nothing else may write to it
 * meanwhile. Stalls and waits feed one count for the whole run that rations the console lines, and
 * the bytes gained are added to the run's shared total even when an attempt fails.
 */
#include "toolkit/stockreel/transport/download.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <fmt/printf.h>

#include "common/fs.h"
#include "common/text.h"
#include "toolkit/stockreel/core/state.h"
#include "toolkit/stockreel/transport/transport.h"

namespace stockreel {
namespace {

constexpr double DOWNLOAD_TIMEOUT = 300.0;
constexpr long SAY_EVERY = 50;

// Retry-After as seconds: a date, other text, a negative value or none count as 0.
double retry_after(const kv::http::Headers& headers) {
    const std::string text = kv::text::strip(headers.get("Retry-After").value_or(""));
    if (text.empty()) return 0;
    try {
        std::size_t used = 0;
        const double v = std::stod(text, &used);
        // stod stops at the first character that fits no number, so "120" is taken but "120abc" is
        // not; text that starts with no number throws and ends as 0 below.
        return used == text.size() && v > 0 ? v : 0;
    } catch (...) {
        return 0;
    }
}

double mib(std::uint64_t bytes) {
    return static_cast<double>(bytes) / (1 << 20);
}

void empty_file(const std::filesystem::path& dest) {
    std::ofstream out(dest, std::ios::binary | std::ios::trunc);
    if (!out) throw FileError("cannot write the download's file");
}

}  // namespace

std::uint64_t _clip_max_bytes() {
    const char* raw = std::getenv("EPISODE_CLIP_MAX_MB");
    if (!raw) return CLIP_MAX_BYTES_DEFAULT;
    const auto n = kv::text::parse_int(raw);
    if (!n) return CLIP_MAX_BYTES_DEFAULT;
    // Clamping in MiB before the shift keeps a huge setting from overflowing: 5000 becomes 1024,
    // then 1073741824 bytes, while 0 or a negative number becomes 1 MiB.
    return static_cast<std::uint64_t>(std::clamp<std::int64_t>(*n, 1, CLIP_MAX_BYTES_CAP >> 20)) << 20;
}

bool _busy(const std::string& text) {
    for (int code : BUSY_CODES)
        if (text.find(fmt::sprintf("Error %d", code)) != std::string::npos) return true;
    return false;
}

bool _busy(const std::exception& failure) {
    if (const auto* h = dynamic_cast<const HttpError*>(&failure))
        for (int code : BUSY_CODES)
            if (h->code() == code) return true;
    return _busy(std::string(failure.what()));
}

void _say_stall(const std::string& what, const std::string& why) {
    // The atomic increment hands each caller a number of its own, so lines come at 1, 50, 100 and
    // no number is said twice.
    const long n = ++STALL_SAID;
    if (n == 1 || n % SAY_EVERY == 0) {
        std::fputs(fmt::sprintf("   network: %s (%d so far this run; %s)\n", what, n, why).c_str(), stdout);
        std::fflush(stdout);
    }
}

void download(const std::string& url, const std::filesystem::path& dest, int tries) {
    tries = std::max(1, tries);
    bool over = true;  // the next attempt starts the file over
    for (int attempt = 0; attempt < tries; ++attempt) {
        const bool last = attempt + 1 >= tries;
        // The file is emptied before the first attempt and after a busy answer; after a stall it
        // is kept, so that the request asks only for the rest.
        if (over) empty_file(dest);
        over = false;
        Request request;
        request.url = url;
        request.headers = {{"User-Agent", std::string(UA)}};
        request.into = dest;
        // Read once per attempt, so the limit applied and the one named in the error agree even if
        // the shared value changes meanwhile.
        const std::uint64_t ceiling = CLIP_MAX_BYTES.load();
        request.max_file = ceiling;
        // Every byte a fetch brings counts against the run's budget, kept or dropped.
        struct Counted {
            const std::filesystem::path& dest;
            // The destructor compares against this length on success and on a throw alike. A
            // resume from 10 MB to 25 MB adds 15 MB; a file that ends no longer than it began adds
            // nothing.
            std::int64_t before = std::max<std::int64_t>(0, kv::fs::file_size(dest));
            ~Counted() {
                const std::int64_t now = std::max<std::int64_t>(0, kv::fs::file_size(dest));
                if (now > before) state().FETCHED.value += static_cast<std::uint64_t>(now - before);
            }
        } counted{dest};
        try {
            _open(std::move(request), DOWNLOAD_TIMEOUT, timings().recv_timeout);
            return;
        } catch (const ReadTimeout&) {
            if (last) throw;
            _say_stall(fmt::sprintf("a download stalled at %d bytes (%s) - resumed",
                                    std::max<std::int64_t>(0, kv::fs::file_size(dest)), "read time-out"));
        } catch (const IncompleteRead&) {
            if (last) throw;
            _say_stall(fmt::sprintf("a download stalled at %d bytes (%s) - resumed",
                                    std::max<std::int64_t>(0, kv::fs::file_size(dest)), "incomplete read"));
        } catch (const TooLargeError&) {
            throw TooLargeError(
                fmt::sprintf("the file runs past the %.0f MiB ceiling of one clip - dropped", mib(ceiling)));
        } catch (const HttpError& e) {
            if (!_busy(e) || last) throw;
            double wait = retry_after(e.headers());
            // Without a usable Retry-After the wait grows by BUSY_WAIT with each attempt; the cap
            // on the next line also holds for a time the server named.
            if (wait == 0) wait = BUSY_WAIT * (attempt + 1);
            wait = std::min(wait, BUSY_WAIT_MAX);
            _say_stall(
                fmt::sprintf("the file server said wait (%d) - tried again after %.0f s", e.code(), wait),
                BUSY_WHY);
            net_sleep(wait);
            over = true;
        }
    }
}

}  // namespace stockreel
