/*
 * Finds the words that describe a picture, given as a path or inline as base64. Sources are tried
 * in a fixed order and the first that yields a list ends the search, even when that list is empty.
 * Inline pictures go through a temporary file, since the strip reader takes a path. Text from
 * comments, strips, side files and clip metadata gets the same two steps: a check for the mark,
 * then a split into words.
 */
#include "pictures.h"

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <filesystem>

#include "common/fs.h"
#include "common/proc.h"
#include "seen/strip.h"

namespace judge {
namespace fs = std::filesystem;
namespace {

// Must stay lower case, since it is compared with lowered text; its length, 6, is written out in
// marked().
constexpr const char* WORDS_MARK = "words:";

std::string lowered(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::optional<std::vector<std::string>> marked(const std::string& text) {
    std::string t = text;
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.erase(0, 1);
    // Shorter text fails the comparison, so substr(6) cannot throw. " Words: Fox, snow" gives Fox
    // and snow with their case kept, and the bare mark gives an empty list, not nothing.
    if (lowered(t.substr(0, 6)) != WORDS_MARK) return std::nullopt;
    return split_words(t.substr(6));
}

std::optional<std::vector<std::string>> file_words(const fs::path& p) {
    auto text = kv::fs::read_text(p);
    if (!text) return std::nullopt;
    // The mark is optional here: without it the whole text is split.
    auto w = marked(*text);
    return w ? w : std::optional(split_words(*text));
}

// The clip a frame or tile was cut from, by the frames' naming rule.
std::optional<fs::path> clip_of(const fs::path& frame) {
    std::string name = frame.filename().string();
    if (!name.ends_with(".jpg")) return std::nullopt;
    name.resize(name.size() - 4);
    // Only digits after the last "__t" make a tile mark, so "sea__tide.mp4" stays whole, while
    // "sea__storm.mp4__t2" loses its end and becomes "sea/storm.mp4" below.
    if (auto t = name.rfind("__t"); t != std::string::npos && t + 3 < name.size()) {
        bool digits = true;
        for (std::size_t i = t + 3; i < name.size(); ++i)
            digits = digits && std::isdigit(static_cast<unsigned char>(name[i]));
        if (digits) name.resize(t);
    }
    std::string rel;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name.compare(i, 2, "__") == 0) {
            rel += '/';
            ++i;
        } else {
            rel += name[i];
        }
    }
    fs::path clip = frame.parent_path().parent_path() / rel;
    std::error_code ec;
    if (!fs::is_regular_file(clip, ec)) return std::nullopt;
    return clip;
}

}  // namespace

std::vector<std::string> split_words(const std::string& text) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c)) || c == ',') {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

std::string base64_decode(const std::string& text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+' || c == '-') return 62;
        if (c == '/' || c == '_') return 63;
        return -1;
    };
    std::string out;
    int bits = 0, acc = 0;
    for (char c : text) {
        int v = value(c);
        if (v < 0) continue;  // padding and line breaks
        acc = (acc << 6) | v;
        // Each character adds six bits and each full eight leave as a byte, so "TWE=" gives "Ma"
        // and its last two bits are dropped.
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    return out;
}

std::optional<std::vector<std::string>> comment_words(const std::string& jpeg) {
    if (jpeg.size() < 4 || static_cast<unsigned char>(jpeg[0]) != 0xFF ||
        static_cast<unsigned char>(jpeg[1]) != 0xD8)
        return std::nullopt;
    std::size_t i = 2;
    while (i + 4 <= jpeg.size()) {
        if (static_cast<unsigned char>(jpeg[i]) != 0xFF) return std::nullopt;
        unsigned char marker = static_cast<unsigned char>(jpeg[i + 1]);
        if (marker == 0xDA || marker == 0xD9) return std::nullopt;  // the picture data: no more headers
        // The big-endian length counts its own two bytes but not the marker's: 00 10 means 16, so
        // 14 bytes of content and the next segment at i + 18.
        std::size_t len =
            (static_cast<unsigned char>(jpeg[i + 2]) << 8) | static_cast<unsigned char>(jpeg[i + 3]);
        // A length under 2 would make len - 2 wrap below, and one past the end cannot be read in
        // full.
        if (len < 2 || i + 2 + len > jpeg.size()) return std::nullopt;
        // A comment without the mark does not end the walk; a later one may have it.
        if (marker == 0xFE)
            if (auto w = marked(jpeg.substr(i + 4, len - 2))) return w;
        i += 2 + len;
    }
    return std::nullopt;
}

std::optional<int> tile_of(const std::string& path) {
    std::string name = fs::path(path).filename().string();
    auto t = name.rfind("__t");
    if (t == std::string::npos || !name.ends_with(".jpg")) return std::nullopt;
    try {
        std::size_t used = 0;
        int k = std::stoi(name.substr(t + 3), &used);
        // The number must end exactly where ".jpg" starts: "fox__t12.jpg" gives 12, "fox__t2x.jpg"
        // nothing. A missing or too large number makes stoi throw, which also gives nothing.
        if (t + 3 + used != name.size() - 4) return std::nullopt;
        return k;
    } catch (...) {
        return std::nullopt;
    }
}

namespace {

std::optional<std::vector<std::string>> strip_words(const std::string& path) {
    auto text = standin::seen::read_strip(path);
    if (!text) return std::nullopt;
    auto w = marked(*text);
    return w ? w : std::optional(split_words(*text));
}

}  // namespace

std::vector<std::string> words_of_image(const std::string& base64) {
    std::string bytes = base64_decode(base64);
    if (bytes.empty()) return {};
    if (auto w = comment_words(bytes)) return *w;
    // The process id and this counter keep temporary names apart between processes and between
    // threads.
    static std::atomic<int> serial{0};
    fs::path tmp = fs::temp_directory_path() /
                   ("kv-judge-" + std::to_string(::getpid()) + "-" + std::to_string(serial++) + ".img");
    std::vector<std::string> out;
    try {
        kv::fs::atomic_write(tmp, bytes);
        if (auto w = strip_words(tmp.string())) out = *w;
    } catch (const std::exception&) {
    }
    // Reached after a failed write or read too, so removal is tried in either case.
    std::error_code ec;
    fs::remove(tmp, ec);
    return out;
}

std::vector<std::string> words_of_path(const std::string& path) {
    if (auto bytes = kv::fs::read_bytes(path))
        if (auto w = comment_words(*bytes)) return *w;
    if (auto w = strip_words(path)) return *w;
    if (auto w = file_words(path + ".words")) return *w;
    if (auto clip = clip_of(path)) {
        kv::proc::Options options;
        options.output = kv::proc::Output::Separate;
        options.interruptible = false;
        // These options print the bare tag value, without its key, because marked() needs the mark
        // to come first. An unmarked comment is passed over here, not split.
        auto probe = kv::proc::run({"ffprobe", "-v", "error", "-show_entries", "format_tags=comment", "-of",
                                    "default=nw=1:nk=1", "-i", clip->string()},
                                   options, kv::proc::after(20));
        if (probe.code == 0)
            if (auto w = marked(probe.output)) return *w;
        if (auto w = file_words(clip->string() + ".words")) return *w;
    }
    // The name itself: runs of letters, without extensions and tile marks.
    std::vector<std::string> out;
    std::string stem = fs::path(path).filename().string(), cur;
    // The added space closes the last run. Digits cut runs, so "mp4" leaves "mp" and "__t2" leaves
    // "t", which is why the filter names them.
    for (char c : stem + " ") {
        if (std::isalpha(static_cast<unsigned char>(c))) {
            cur += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            continue;
        }
        if (!cur.empty() && cur != "jpg" && cur != "jpeg" && cur != "png" && cur != "mp" && cur != "t" &&
            cur.size() > 1)
            out.push_back(cur);
        cur.clear();
    }
    return out;
}

}  // namespace judge
