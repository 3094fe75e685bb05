#include "toolkit/stampvars/stampvars.h"

#include <map>
#include <memory>
#include <mutex>
#include <system_error>

#include "common/fs.h"
#include "common/text.h"

namespace stampvars {

namespace stdfs = std::filesystem;
using kv::json::Json;

namespace {

// One entry per folder for the life of the process, never changed or dropped, so the references handed
// out stay valid. The lock makes a first read from two threads at once harmless.
std::mutex& cache_lock() {
    static std::mutex m;
    return m;
}

std::map<std::string, std::unique_ptr<const Json>>& _VARS() {
    static std::map<std::string, std::unique_ptr<const Json>> cache;
    return cache;
}

// Every spelling of one folder gives one key: the absolute path with links resolved and no trailing
// separator. (Paths on this system are case-sensitive, so no case folding.)
std::string folder_key(const stdfs::path& ep_dir) {
    std::error_code ec;
    stdfs::path abs = stdfs::absolute(ep_dir, ec);
    if (ec) abs = ep_dir;
    stdfs::path real = stdfs::weakly_canonical(abs, ec);
    if (ec) real = abs.lexically_normal();
    std::string key = real.string();
    while (key.size() > 1 && key.back() == '/') key.pop_back();
    return key;
}

Json read_vars(const stdfs::path& ep_dir) {
    auto bytes = kv::fs::read_bytes(ep_dir / VARS_FILE);
    if (!bytes) return Json::object();
    // Plain UTF-8: a byte-order mark makes the whole file read as empty, like any other fault.
    auto parsed = kv::json::try_parse(*bytes, {.bom = kv::json::Bom::refuse});
    if (!parsed || !parsed.value.is_object()) return Json::object();
    return std::move(parsed.value);
}

}  // namespace

const Json& episode_vars(const stdfs::path& ep_dir) {
    const std::string key = folder_key(ep_dir);
    {
        std::lock_guard<std::mutex> hold(cache_lock());
        auto it = _VARS().find(key);
        if (it != _VARS().end()) return *it->second;
    }
    // Read outside the lock; when two threads read at once, the first result stored wins.
    auto value = std::make_unique<const Json>(read_vars(ep_dir));
    std::lock_guard<std::mutex> hold(cache_lock());
    return *_VARS().emplace(key, std::move(value)).first->second;
}

std::string stamp(const stdfs::path& ep_dir, std::string_view name) {
    const Json& vars = episode_vars(ep_dir);
    auto stamps = vars.find("STAMP");
    // "STAMP" absent, empty or not an object: no stamped values.
    if (stamps == vars.end() || !stamps->is_object()) return "";
    auto entry = stamps->find(std::string(name));
    if (entry == stamps->end() || !entry->is_string()) return "";
    return kv::text::strip(entry->get_ref<const std::string&>());
}

}  // namespace stampvars
