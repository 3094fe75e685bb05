// The pool readers: a tolerant JSON reader, the registry's rows, the captions, the registry's fingerprint,
// the fit versions record and the trust rule that says whether a clip on disk is still the registry's file.

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <system_error>

#include "common/episode_files.h"
#include "common/fs.h"
#include "common/hash.h"
#include "common/text.h"
#include "toolkit/matchgrade/internal.h"

namespace matchgrade {

namespace stdfs = std::filesystem;

namespace {

// Clips are hashed a mebibyte at a time, so memory stays flat however large the clip.
constexpr std::size_t HASH_BLOCK = 1 << 20;
// Size equal and times closer than this: the clip is trusted without hashing it.
constexpr double QUICK_SECONDS = 2.0;

Json member_object(const stdfs::path& path, std::string_view key) {
    const Json doc = _load_json(path, Json::object());
    const Json* m = detail::get(doc, key);
    if (m && m->is_object()) return *m;
    return Json::object();
}

Json object_or_empty(const stdfs::path& path) {
    Json doc = _load_json(path, Json::object());
    if (!kv::json::truthy(doc)) return Json::object();
    return doc;
}

}  // namespace

Json _load_json(const stdfs::path& path, const Json& default_) {
    kv::json::ParseOptions options;
    options.bom = kv::json::Bom::refuse;
    kv::json::ParseResult r = kv::json::try_load(path, options);
    if (!r.ok()) return default_;
    return std::move(r.value);
}

Json read_json(const stdfs::path& path, const Json& default_) {
    return _load_json(path, default_);
}

Json read_registry(const stdfs::path& path) {
    return member_object(path, "files");
}

Json read_captions(const stdfs::path& path) {
    return member_object(path, "captions");
}

std::string registry_sha(const stdfs::path& path) {
    const auto bytes = kv::fs::read_bytes(path);
    if (!bytes) return "";
    return kv::hash::sha1_hex(*bytes);
}

std::string _file_sha1(const stdfs::path& path) {
    std::string why;
    std::string hex = kv::hash::sha1_file_hex(path, &why, HASH_BLOCK);
    if (hex.empty()) throw std::system_error(std::make_error_code(std::errc::io_error), why);
    return hex;
}

std::optional<stdfs::path> clip_path(std::string_view rel, const stdfs::path& clips_dir) {
    // The registry is our own file, but a damaged or edited one must never lead a reader out of the clips
    // folder.
    stdfs::path p = clips_dir;
    for (const std::string& part : kv::text::split(rel, "/")) {
        if (part.empty() || part == "." || part == "..") return std::nullopt;
        p /= part;
    }
    return p;
}

bool clip_still_there(std::string_view rel, const Json& row, const stdfs::path& clips_dir) {
    const auto path = clip_path(rel, clips_dir);
    if (!path) return false;
    struct stat st {};
    if (::stat(path->c_str(), &st) != 0) return false;
    if (!row.is_array() || row.size() < 3) return true;
    const auto size = detail::whole_of(row[0]);
    if (size && *size == static_cast<long long>(st.st_size)) {
        const auto when = detail::real_of(row[1]);
        const double on_disk = kv::fs::mtime(*path);
        if (when && on_disk >= 0.0 && std::fabs(*when - on_disk) < QUICK_SECONDS) return true;
    }
    if (!row[2].is_string()) return false;
    try {
        return _file_sha1(*path) == row[2].get_ref<const std::string&>();
    } catch (const std::exception&) {
        return false;
    }
}

Json versions_on_disk(const stdfs::path& clips_dir) {
    const Json marker = object_or_empty(clips_dir / kv::episode_files::RULES_APPLIED);
    const Json ledger = object_or_empty(clips_dir / kv::episode_files::CAPTIONS);
    auto value = [](const Json& doc, std::string_view key) -> Json {
        const Json* v = detail::get(doc, key);
        return v ? *v : Json(nullptr);
    };
    Json rec = Json::object();
    rec["judge"] = value(marker, "judge");
    rec["fit"] = value(marker, "fit");
    rec["question"] = value(ledger, "judge");
    const Json tiles = value(ledger, "tiles");
    rec["tiles"] = kv::json::truthy(tiles) ? tiles : Json(0);
    return rec;
}

}  // namespace matchgrade
