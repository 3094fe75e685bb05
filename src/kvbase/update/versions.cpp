// The installed version, version comparison, and where the update address and the install root come from.
// Everything here only reads, afresh on every call; a program file's version line is searched again only
// once the file has changed.
#include <curl/curl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>

#include "common/fs.h"
#include "common/text.h"
#include "kvbase/config.h"
#include "kvbase/update.h"
#include "kvbase/update_sign.h"

namespace kvbase::update {

namespace fs = std::filesystem;

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? kv::text::strip(v) : std::string();
}

// A setting or record field that names an address or a folder: text only, trimmed.
std::string text_field(const Json& v) {
    return v.is_string() ? kv::text::strip(v.get<std::string>()) : std::string();
}

}  // namespace

std::vector<std::pair<std::string, std::string>> UA() {
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    return {{"User-Agent", std::string("Korvane-Update/1 (libcurl/") + (info ? info->version : "?") + ")"},
            {"Accept", "application/json"}};
}

std::string PROGRAM_DIR() {
    return config::PROGRAM_DIR();
}

std::string INSTALL_ROOT() {
    return config::INSTALL_ROOT();
}

std::string PINS_PATH() {
    return (fs::path(INSTALL_ROOT()) / "install" / "pins.json").string();
}

std::string current_version() {
    return current_version((fs::path(PROGRAM_DIR()) / "episode").string());
}

namespace {

// The version line searched for in the whole file.
std::string scan_version(const std::string& program) {
    std::ifstream in(program, std::ios::binary);
    if (!in) return "0";
    // Built here rather than written as one literal, so this reader's own text is never taken for the line.
    const std::string key = std::string("VERSION") + " = \"";
    constexpr std::size_t BLOCK = 1 << 20;
    std::string buffer;
    std::size_t from = 0;  // where a line start not yet judged may lie
    for (bool at_end = false; !at_end;) {
        const std::size_t old = buffer.size();
        buffer.resize(old + BLOCK);
        in.read(buffer.data() + old, static_cast<std::streamsize>(BLOCK));
        if (in.bad()) return "0";
        buffer.resize(old + static_cast<std::size_t>(in.gcount()));
        at_end = buffer.size() < old + BLOCK;
        std::size_t pending = std::string::npos;  // a line whose closing quote lies beyond what was read
        for (std::size_t hit = buffer.find(key, from); hit != std::string::npos;
             hit = buffer.find(key, hit + 1)) {
            if (hit > 0 && buffer[hit - 1] != '\n') continue;
            const std::size_t start = hit + key.size();
            const std::size_t close = buffer.find('"', start);
            if (close == std::string::npos) {
                pending = hit;
                break;
            }
            if (close > start)
                return kv::text::decode_utf8(std::string_view(buffer).substr(start, close - start));
        }
        // The next block is searched from that line, or from where a key cut by this block's end could begin.
        from = pending != std::string::npos ? pending
                                            : (buffer.size() > key.size() ? buffer.size() - key.size() : 0);
    }
    return "0";
}

}  // namespace

std::string current_version(const std::string& program) {
    // The page asks twice a second; the program file is megabytes. It is searched again only when it has
    // changed (an update replaces it) since the last search.
    static std::mutex lock;
    static std::map<std::string, std::pair<kv::fs::FileStamp, std::string>> known;
    const std::optional<kv::fs::FileStamp> before = kv::fs::stamp(program);
    if (!before) return scan_version(program);
    {
        const std::lock_guard<std::mutex> hold(lock);
        const auto it = known.find(program);
        if (it != known.end() && it->second.first == *before) return it->second.second;
    }
    std::string version = scan_version(program);
    // A file that changed while it was read is searched again at the next ask.
    const std::optional<kv::fs::FileStamp> after = kv::fs::stamp(program);
    const std::lock_guard<std::mutex> hold(lock);
    if (after && *after == *before)
        known[program] = {*before, version};
    else
        known.erase(program);
    return version;
}

std::vector<long long> version_tuple(const Json& v) {
    std::string text;
    if (v.is_string()) {
        text = v.get<std::string>();
    } else if (!v.is_null()) {
        text = update_sign::text_form(v);
        if (text.empty()) text = v.dump();
    }
    text = kv::text::strip(text);
    std::vector<long long> out;
    std::size_t i = 0;
    while (true) {
        const std::size_t end = text.find_first_of(".-", i);
        const std::string piece = text.substr(i, end == std::string::npos ? std::string::npos : end - i);
        if (piece.empty() || piece[0] < '0' || piece[0] > '9') break;
        long long n = 0;
        for (char c : piece) {
            if (c < '0' || c > '9') break;
            if (n < 100000000000000000LL) n = n * 10 + (c - '0');
        }
        out.push_back(n);
        if (end == std::string::npos) break;
        i = end + 1;
    }
    if (out.empty()) out.push_back(0);
    return out;
}

bool is_newer(const Json& latest, const Json& current) {
    return version_tuple(latest) > version_tuple(current);
}

Json pins(const std::string& path) {
    const std::optional<std::string> bytes = kv::fs::read_bytes(path);
    if (!bytes) return Json::object();
    const auto parsed = kv::json::try_parse(*bytes, {kv::json::Bom::refuse});
    if (!parsed.ok() || !parsed.value.is_object()) return Json::object();
    return parsed.value;
}

std::string feed_url(const config::Config* cfg) {
    if (std::string url = env("EPISODE_UPDATE_URL"); !url.empty()) return url;
    if (cfg) {
        if (std::string url = text_field(cfg->get("updates.url")); !url.empty()) return url;
    }
    const Json record = pins();
    const auto it = record.find("update_url");
    return it == record.end() ? std::string() : text_field(*it);
}

bool has_maker_key() {
    return !update_sign::PUBLIC_N().empty();
}

bool check_enabled(const config::Config* cfg) {
    if (const std::string off = env("EPISODE_NO_UPDATE_CHECK"); !off.empty() && off != "0") return false;
    if (cfg) {
        const Json on = cfg->get("updates.check", true);
        if (on.is_boolean() && !on.get<bool>()) return false;
    }
    return !feed_url(cfg).empty();
}

std::string install_root(const config::Config* cfg) {
    if (cfg) {
        const std::string root = text_field(cfg->get("install_root"));
        std::error_code ec;
        if (!root.empty() && fs::is_regular_file(fs::path(root) / config::INSTALLER_SCRIPT, ec)) return root;
    }
    return INSTALL_ROOT();
}

}  // namespace kvbase::update
