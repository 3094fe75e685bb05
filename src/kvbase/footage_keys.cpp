#include "kvbase/footage_keys.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "common/fs.h"
#include "common/json.h"
#include "common/re.h"
#include "common/text.h"
#include "kvbase/runner.h"

namespace kvbase::footage_keys {

namespace {

struct Vendor {
    const char* name;
    const char* env;
    const char* file;
};

const Vendor* vendor_of(const std::string& name) {
    static const Vendor table[] = {{"pexels", "PEXELS_API_KEY", "pexels_key.txt"},
                                   {"pixabay", "PIXABAY_API_KEY", "pixabay_key.txt"}};
    for (const Vendor& v : table)
        if (name == v.name) return &v;
    return nullptr;
}

// The first key-shaped token of a key file; "" when no line holds one.
std::string key_in_file(const std::filesystem::path& path) {
    static const kv::re::Pattern token("[A-Za-z0-9][A-Za-z0-9-]{29,}", kv::re::ASCII);
    auto text = kv::fs::read_text(path);
    if (!text) return "";
    for (const std::string& raw : kv::text::split(*text, "\n")) {
        std::string line = kv::text::strip(raw);
        line = kv::text::strip(line, "\"");
        line = kv::text::strip(line, "'");
        if (line.empty() || kv::text::startswith(line, "#") || kv::text::startswith(line, "//")) continue;
        if (auto m = token.search(line)) return m->group(0);
    }
    return "";
}

}  // namespace

std::string credentials_path(const std::string& configured) {
    const std::string given = kv::text::strip(configured);
    if (!given.empty()) return runner::expand_path(given);
    return runner::credentials_path();
}

std::pair<std::string, std::string> find_key(const std::string& vendor, const std::string& start_dir,
                                             const std::string& credentials_file) {
    const Vendor* v = vendor_of(vendor);
    if (v == nullptr) return {"", ""};
    if (const char* env = std::getenv(v->env)) {
        const std::string key = kv::text::strip(env);
        if (!key.empty()) return {key, std::string("environment ") + v->env};
    }
    const std::string creds = credentials_path(credentials_file);
    for (const auto& [name, key] : runner::read_keys(creds)) {
        if (name == vendor && !key.empty()) return {key, creds};
    }
    if (!start_dir.empty()) {
        std::error_code ec;
        std::filesystem::path dir = std::filesystem::absolute(start_dir, ec);
        for (int i = 0; i < 5 && !ec; ++i) {
            const std::filesystem::path candidate = dir / v->file;
            if (kv::fs::is_file(candidate)) {
                const std::string key = key_in_file(candidate);
                if (!key.empty()) return {key, candidate.string()};
            }
            if (dir.parent_path() == dir) break;
            dir = dir.parent_path();
        }
    }
    return {"", ""};
}

std::string credentials_problem(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return fmt::format(
            "there is no credentials file at {} yet - set PEXELS_API_KEY to your key instead",
            path);
    if (std::filesystem::is_directory(path, ec))
        return fmt::format("could not open the file {} ({})", path, std::strerror(EISDIR));
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return fmt::format("could not open the file {} ({})", path, std::strerror(errno ? errno : EACCES));
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // Strictly without a byte-order mark, as every reader of this file takes it.
    const auto parsed = kv::json::try_parse(bytes.str(), {kv::json::Bom::refuse});
    if (!parsed.ok() || !parsed.value.is_object())
        return fmt::format("the credentials file {} is not valid JSON", path);
    for (const auto& [name, key] : runner::read_keys(path))
        if (name == "pexels" && !key.empty()) return "";
    return fmt::format("the credentials file {} holds no Pexels key", path);
}

}  // namespace kvbase::footage_keys
