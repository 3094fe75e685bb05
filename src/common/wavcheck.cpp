/*
 * Judges whether a WAV file is complete by comparing the length its header declares with the bytes
 * on disk. _wav_seconds walks the chunks with plain POSIX reads and returns a length plus a flag
 * for wholeness; wav_is_whole adds an optional comparison with an expected length. expected_length
 * derives such a length from a source file, and its empty result means to wav_is_whole that there
 * is nothing to compare.
 */
#include "common/wavcheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <system_error>

namespace kv::wavcheck {
namespace {

// Little-endian number of `width` bytes, at most 8, built from the highest byte down: 44 AC hex
// gives 0xAC44, which is 44100.
std::uint64_t le(const unsigned char* p, int width) {
    std::uint64_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// Reads up to `n` bytes at the current offset; fewer only at the end of the file. -1 on a read error.
long long read_up_to(int fd, unsigned char* buf, std::size_t n) {
    std::size_t got = 0;
    // One read may deliver less than asked, or be interrupted by a signal before it delivers
    // anything, so it is repeated until `n` bytes or the end.
    while (got < n) {
        const ssize_t r = ::read(fd, buf + got, n - got);
        if (r < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    return static_cast<long long>(got);
}

// Closes the descriptor on every return path. A copy would close it a second time, so it has to
// stay a single local object.
struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

WavLength _wav_seconds(const std::filesystem::path& path) {
    const WavLength unreadable{std::nullopt, false};
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return unreadable;
    const auto size_on_disk = static_cast<long long>(st.st_size);
    Fd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) return unreadable;

    unsigned char head[12];
    if (read_up_to(file.fd, head, 12) != 12) return unreadable;
    const std::string_view tag(reinterpret_cast<const char*>(head), 4);
    if ((tag != "RIFF" && tag != "RF64") || std::memcmp(head + 8, "WAVE", 4) != 0) return unreadable;

    std::uint64_t channels = 0, rate = 0, width = 0;
    std::optional<std::uint64_t> data_at, data_len, ds64_len;
    long long at = 12;
    for (;;) {
        unsigned char ch[8];
        const long long got = read_up_to(file.fd, ch, 8);
        if (got < 0) return unreadable;
        if (got < 8) break;
        at += 8;
        const std::string_view id(reinterpret_cast<const char*>(ch), 4);
        const std::uint64_t size = le(ch + 4, 4);
        // Includes the pad byte after an odd size, so that `at` lands on the next chunk header.
        const long long body = static_cast<long long>(size + (size & 1));
        if (id == "data") {
            data_at = static_cast<std::uint64_t>(at);
            data_len = size;
            break;
        }
        if (id == "fmt " || id == "ds64") {
            // Only the first 16 bytes are used; the rest of the body and its pad byte are passed over.
            unsigned char b[16];
            const long long n =
                read_up_to(file.fd, b, static_cast<std::size_t>(std::min<long long>(body, 16)));
            if (n < 0) return unreadable;
            if (id == "fmt ") {
                if (n < 16) return unreadable;
                channels = le(b + 2, 2);
                rate = le(b + 4, 4);
                // Whole bytes per sample; fewer than 8 bits gives 0, which is refused after the
                // loop.
                width = le(b + 14, 2) / 8;
            } else if (n >= 16) {
                // In an RF64 file the second 64-bit field of this chunk is the length of the data,
                // used when the data chunk's own 32-bit size is only the placeholder.
                ds64_len = le(b + 8, 8);
            }
        }
        at += body;
        // Seeking past the end succeeds; the next header read then comes up short and ends the
        // loop without a data chunk.
        if (::lseek(file.fd, static_cast<off_t>(at), SEEK_SET) < 0) return unreadable;
    }

    if (!rate || !channels || !width || !data_at) return unreadable;
    const double bytes_per_second = static_cast<double>(rate * channels * width);
    const long long on_disk = size_on_disk - static_cast<long long>(*data_at);
    std::uint64_t len = *data_len;
    if (len == PLACEHOLDER && ds64_len) len = *ds64_len;
    // With no usable length, or more declared than present, the length is what the disk holds and
    // the file is not whole. At 16000 bytes a second, 160000 declared and 80000 present give 5.0
    // s. Past this test `len` is at most `on_disk`, so the unsigned subtraction below cannot wrap.
    if (len == PLACEHOLDER || on_disk < 0 || len > static_cast<std::uint64_t>(on_disk))
        return {static_cast<double>(on_disk) / bytes_per_second, false};
    return {static_cast<double>(len) / bytes_per_second,
            static_cast<std::uint64_t>(on_disk) - len <= TRAILING_ALLOWANCE};
}

bool wav_is_whole(const std::filesystem::path& path, std::optional<double> expect_seconds) {
    std::error_code ec;
    // Tested before anything is opened: opening a FIFO for reading could block. A missing path
    // also ends here, without an exception.
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    const WavLength w = _wav_seconds(path);
    if (!w.whole || !w.seconds) return false;
    if (!expect_seconds) return true;
    // The larger of the two tolerances holds, so the fixed one covers short files and the
    // proportional one long files.
    return std::fabs(*w.seconds - *expect_seconds) <=
           std::max(LENGTH_TOLERANCE, LENGTH_SHARE * *expect_seconds);
}

// The result of unlink is ignored, so a file that is already gone is no error.
void _drop(const std::filesystem::path& path) noexcept {
    ::unlink(path.c_str());
}

std::optional<double> expected_length(const std::filesystem::path& src) {
    // Takes the length even where the source is not whole; it is then the length of the bytes
    // present.
    const std::optional<double> src_secs = _wav_seconds(src).seconds;
    if (src_secs && *src_secs != 0) return *src_secs / MASTER_SPEED;
    return std::nullopt;
}

}  // namespace kv::wavcheck
