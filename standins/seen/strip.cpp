/*
 * Hides a short text in a picture as black and white cells and gets it back. strip_filter turns
 * the bits from bits_of into a chain of ffmpeg drawbox steps; read_strip has ffmpeg scale a
 * picture to a fixed width in grey and samples the cells. Both sides must agree on the layout of
 * length, text and check byte, so a change to one needs the same change in the other.
 */
#include "seen/strip.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <vector>

#include <fmt/format.h>

#include "common/fs.h"
#include "common/proc.h"

namespace standin::seen {
namespace {

namespace fs = std::filesystem;
constexpr int READ_WIDTH = STRIP_COLUMNS * 8;  // the picture is read back at 8 pixels a cell

// Characters outside printable ASCII are dropped, not replaced, and the length byte counts what is
// left. "Hi" gives the bytes 2, 72, 105 and 177 (72 + 105), which is 32 bits.
std::vector<bool> bits_of(const std::string& text) {
    std::string t;
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F &&
            t.size() < STRIP_TEXT_MAX)
            t += c;
    std::string bytes(1, static_cast<char>(t.size()));
    unsigned sum = 0;
    for (char c : t) sum += static_cast<unsigned char>(c);
    bytes += t;
    bytes += static_cast<char>(sum & 0xFF);
    std::vector<bool> bits;
    for (char b : bytes)
        for (int k = 7; k >= 0; --k) bits.push_back((static_cast<unsigned char>(b) >> k) & 1);
    return bits;
}

}  // namespace

std::string strip_filter(const std::string& text) {
    // The black band goes down first, since 0 bits are skipped below and show only as this
    // background.
    std::string f =
        fmt::format("drawbox=x=0:y=0:w=iw:h=iw*{}/{}:color=black:t=fill", STRIP_ROWS, STRIP_COLUMNS);
    auto bits = bits_of(text);
    for (std::size_t i = 0; i < bits.size(); ++i) {
        if (!bits[i]) continue;
        // Bit 50 lands in row 1, column 2.
        int r = static_cast<int>(i) / STRIP_COLUMNS, c = static_cast<int>(i) % STRIP_COLUMNS;
        f += fmt::format(",drawbox=x=iw*{}/{}:y=iw*{}/{}:w=iw/{}+1:h=iw/{}+1:color=white:t=fill", c,
                         STRIP_COLUMNS, r, STRIP_COLUMNS, STRIP_COLUMNS, STRIP_COLUMNS);
    }
    return f;
}

std::optional<std::string> read_strip(const std::string& picture_path) {
    static std::atomic<int> serial{0};
    // Process id and serial number keep simultaneous reads from sharing a file.
    fs::path raw = fs::temp_directory_path() /
                   ("kv-strip-" + std::to_string(::getpid()) + "-" + std::to_string(serial++) + ".gray");
    kv::proc::Options options;
    options.output = kv::proc::Output::Null;
    options.interruptible = false;
    auto done =
        kv::proc::run({"ffmpeg", "-v", "error", "-y", "-i", picture_path, "-frames:v", "1", "-vf",
                       fmt::format("scale={}:-2,format=gray", READ_WIDTH), "-f", "rawvideo", raw.string()},
                      options, kv::proc::after(30));
    auto pixels = kv::fs::read_bytes(raw);
    std::error_code ec;
    fs::remove(raw, ec);
    const std::size_t cell = READ_WIDTH / STRIP_COLUMNS;
    // At least 384 * 8 * 8 = 24576 bytes are needed, or the sampling below would run past the
    // buffer.
    if (done.code != 0 || !pixels || pixels->size() < READ_WIDTH * cell * STRIP_ROWS) return std::nullopt;
    auto bit = [&](std::size_t i) {
        std::size_t r = i / STRIP_COLUMNS, c = i % STRIP_COLUMNS;
        // Sampling the middle of a cell keeps clear of edges blurred by scaling.
        std::size_t y = r * cell + cell / 2, x = c * cell + cell / 2;
        return static_cast<unsigned char>((*pixels)[y * READ_WIDTH + x]) >= 128;
    };
    auto byte = [&](std::size_t k) {
        unsigned v = 0;
        for (std::size_t b = 0; b < 8; ++b) v = (v << 1) | (bit(k * 8 + b) ? 1u : 0u);
        return v;
    };
    std::size_t n = byte(0);
    // The upper bound also keeps the check byte, at index n + 1, inside the grid.
    if (n == 0 || n > STRIP_TEXT_MAX) return std::nullopt;
    std::string text;
    unsigned sum = 0;
    for (std::size_t k = 1; k <= n; ++k) {
        unsigned v = byte(k);
        if (v < 0x20 || v >= 0x7F) return std::nullopt;
        text += static_cast<char>(v);
        sum += v;
    }
    if ((sum & 0xFF) != byte(n + 1)) return std::nullopt;
    return text;
}

}  // namespace standin::seen
