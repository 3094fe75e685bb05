// The pieces of the sentence picks that stand on their own: the picks file read back, a pool clip's frame kept
// in clips/_seen, a clip's nearness to a sentence, and whether a clip was made from a still photograph.
#include <openssl/evp.h>


#include "common/fs.h"
#include "toolkit/stockreel/judging.h"
#include "toolkit/stockreel/seeing.h"
#include "toolkit/stockreel/state.h"

namespace stockreel {

namespace fs = std::filesystem;
using kv::json::Json;

namespace {

constexpr std::string_view SEEN_DIR = "_seen";
constexpr std::size_t SHA1_HEX = 40;
constexpr double SAME_CHUNK = 1.5;
constexpr double OTHER_CHUNK = 20.0;
constexpr double FAR = 99.0;
constexpr std::size_t KIND_FIELD = 7;

std::int64_t apart(std::int64_t a, std::int64_t b) { return a > b ? a - b : b - a; }

bool sha1_hex(std::string_view s) {
    return s.size() == SHA1_HEX && s.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

std::string base64(std::string_view bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

}  // namespace

Json _read_picks() {
    // Read strictly: a byte-order mark makes the file unreadable.
    auto parsed = kv::json::try_load(state().CLIPS_DIR / PICKS_NAME, {.bom = kv::json::Bom::refuse});
    return parsed.ok() && parsed.value.is_object() ? parsed.value : Json::object();
}

fs::path frame_file(const std::string& rel) {
    // A "SHA-1" that is not 40 hexadecimal digits never names a file: the frame is named from the path.
    const std::string sha = row_field(state().FILEINFO.find(rel), 2);
    return state().CLIPS_DIR / SEEN_DIR / ((sha1_hex(sha) ? sha : flat(rel)) + ".jpg");
}

std::string frame(const std::string& rel) {
    const auto clip = pool_clip_path(rel);
    if (!clip) return "";
    const fs::path file = frame_file(rel);
    if (!fs::exists(file)) {
        std::error_code ec;
        fs::create_directories(file.parent_path(), ec);
        if (!_frame_of(*clip, file)) return "";
    }
    const auto bytes = kv::fs::read_bytes(file);
    return bytes ? base64(*bytes) : "";
}

double distance(const PoolClip& c, std::int64_t i, std::int64_t chunk) {
    if (!c.own.empty()) {
        std::int64_t best = apart(c.own.front(), i);
        for (std::int64_t j : c.own) best = std::min(best, apart(j, i));
        return static_cast<double>(best);
    }
    if (!c.chunks.empty()) {
        std::int64_t gap = apart(c.chunks.front(), chunk);
        for (std::int64_t x : c.chunks) {
            if (x == chunk) return SAME_CHUNK;
            gap = std::min(gap, apart(x, chunk));
        }
        return OTHER_CHUNK + static_cast<double>(gap);
    }
    return FAR;
}

bool _still(const std::string& rel) {
    const Json* row = state().FILEINFO.find(rel);
    return row && row->is_array() && row->size() > KIND_FIELD && row_field(row, KIND_FIELD) == "photo";
}

}  // namespace stockreel
