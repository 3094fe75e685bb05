#include "toolkit/stockreel/registry/registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <system_error>
#include <vector>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "common/fs.h"
#include "common/interrupt.h"
#include "common/re.h"
#include "common/text.h"
#include "toolkit/stockreel/core/settings.h"
#include "toolkit/stockreel/core/state.h"
#include "toolkit/stockreel/transport/transport.h"
#include "toolkit/stockreel/core/values.h"
#include "toolkit/stockreel/rules/words.h"

namespace stockreel {

namespace fs = std::filesystem;
using kv::json::Json;

namespace {

constexpr int ROW_MIN = 6;                // size, time, hash and three empty fields
constexpr double TRUST_SECONDS = 2.0;     // a row stands while its file's time is this close
constexpr double SIZE_CHECK_TIMEOUT = 30.0;

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

bool ends_with_nocase(std::string_view name, std::string_view end) {
    if (name.size() < end.size()) return false;
    const std::string_view tail = name.substr(name.size() - end.size());
    return std::equal(tail.begin(), tail.end(), end.begin(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

// A leftover of an interrupted download or conversion.
bool is_stray(std::string_view name) {
    return ends_with_nocase(name, ".src") || ends_with_nocase(name, ".part") || ends_with_nocase(name, ".tmp") ||
           name.rfind(".part_", 0) == 0;
}

// Python's st_mtime: whole seconds plus nanoseconds times 1e-9.
double mtime_of(const struct stat& st) {
    return static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) * 1e-9;
}

// A JSON number as a whole number, its fraction dropped; nothing for anything else.
std::optional<std::int64_t> whole_number(const Json& v) {
    return v.is_number() ? python_int(v) : std::nullopt;
}

// An old row is trusted for a file of this size and time when it describes it.
bool trusted(const Json* row, std::int64_t size, double when) {
    if (row == nullptr || !row->is_array() || row->size() < 3) return false;
    const Json& f1 = (*row)[1];
    if (!f1.is_number()) return false;
    const auto f0 = whole_number((*row)[0]);
    return f0 && *f0 == size && std::fabs(f1.get<double>() - when) < TRUST_SECONDS;
}

// The text of a field the record may hold in any form: "" for an absent or empty value.
std::string text_form(const Json* v) {
    if (!kv::json::truthy(v)) return "";
    if (v->is_string()) return v->get<std::string>();
    if (v->is_boolean()) return "True";
    return kv::json::dumps(*v);
}

// A field of the record as it holds it, "" when absent.
Json field_as_held(const Json& rec, const char* key) {
    const Json* v = kv::json::member(&rec, key);
    return v ? *v : Json("");
}

RenameHook& rename_hook() {
    static RenameHook hook;
    return hook;
}

bool refused(int err) {
    return err == EACCES || err == EPERM || err == EBUSY;
}

// Registry temporaries a killed run left in the clips folder.
void remove_registry_temporaries(const fs::path& clips_dir, const fs::path& registry) {
    const std::string prefix = "." + registry.filename().string() + ".kvtmp-";
    for (const std::string& name : kv::fs::list_dir(clips_dir))
        if (name.rfind(prefix, 0) == 0 && kv::fs::is_temp_name(name)) ::unlink((clips_dir / name).c_str());
}

std::vector<std::string> sorted_names(const fs::path& dir) {
    std::vector<std::string> names = kv::fs::list_dir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// The old rows of the registry file; empty when it is missing, and after the unreadable line when it cannot
// be used.
Json old_rows(const fs::path& registry) {
    if (!kv::fs::exists(registry)) return Json::object();
    auto parsed = kv::json::try_load(registry);
    std::string why = parsed.error;
    if (parsed.ok()) {
        if (!parsed.value.is_object()) {
            why = "the registry is not a JSON object";
        } else if (!parsed.value.contains("files")) {
            return Json::object();
        } else if (!parsed.value["files"].is_object()) {
            why = "its \"files\" is not a JSON object";
        } else {
            return std::move(parsed.value["files"]);
        }
    }
    say(fmt::sprintf("   registry unreadable (%s) - rebuilding it from disk", why));
    return Json::object();
}

}  // namespace

// ---- loading and saving --------------------------------------------------------------------------------

LoadCounts _load_registry() {
    State& s = state();
    const Json old = old_rows(s.REGISTRY);
    remove_registry_temporaries(s.CLIPS_DIR, s.REGISTRY);

    FileInfo found;
    int hashed = 0;
    if (kv::fs::is_dir(s.CLIPS_DIR)) {
        for (const std::string& folder : sorted_names(s.CLIPS_DIR)) {
            const fs::path dir = s.CLIPS_DIR / folder;
            if (!kv::fs::is_dir(dir)) continue;
            for (const std::string& name : sorted_names(dir)) {
                const fs::path path = dir / name;
                if (is_stray(name)) {
                    ::unlink(path.c_str());
                    continue;
                }
                if (!ends_with_nocase(name, ".mp4")) continue;
                struct stat st {};
                if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
                const std::int64_t size = st.st_size;
                if (size <= TINY_CLIP_BYTES) {
                    ::unlink(path.c_str());
                    continue;
                }
                const std::string rel = folder + "/" + name;
                const double when = mtime_of(st);
                const auto it = old.find(rel);
                const Json* row = it == old.end() ? nullptr : &*it;
                if (trusted(row, size, when)) {
                    found.set(rel, *row);
                    continue;
                }
                // One clip that cannot be read must not keep the whole pool from loading.
                std::string sha;
                try {
                    sha = _sha1(path);
                } catch (const std::exception& e) {
                    say(fmt::sprintf("   registry: %s cannot be read (%s) - left out", rel, e.what()));
                    continue;
                }
                found.set(rel, Json::array({size, when, sha, "", "", ""}));
                ++hashed;
            }
        }
    }

    s.FILEINFO = std::move(found);
    s.USED_HASH.clear();
    s.USED_URLS.clear();
    s.USED_IDS.clear();
    s.SIZES.clear();
    s.REGISTRY_TEXT.reset();

    std::vector<std::pair<std::string, Row*>> by_path;
    by_path.reserve(s.FILEINFO.size());
    for (const auto& entry : s.FILEINFO) by_path.emplace_back(entry.first, s.FILEINFO.find(entry.first));
    std::sort(by_path.begin(), by_path.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [rel, row] : by_path) {
        while (row->size() < ROW_MIN) row->push_back("");
        if ((*row)[2].is_string()) s.USED_HASH.emplace((*row)[2].get<std::string>(), rel);
        if (const auto size = whole_number((*row)[0])) s.SIZES.set(*size, rel);
        const Json& url = (*row)[3];
        if (url.is_string() && !url.get_ref<const std::string&>().empty()) _note_spent(url.get<std::string>());
    }

    _save_registry();
    return {static_cast<int>(s.FILEINFO.size()), static_cast<int>(s.USED_HASH.size()), hashed};
}

std::string registry_text() {
    std::string out = "{\"version\": 2, \"files\": {";
    bool first = true;
    for (const auto& [rel, row] : state().FILEINFO) {
        if (!first) out += ", ";
        first = false;
        kv::json::dump_to(out, Json(rel));
        out += ": ";
        kv::json::dump_to(out, row);
    }
    out += "}}";
    return out;
}

void _write_replace(const fs::path& dest, std::string_view text) {
    const fs::path tmp = kv::fs::temp_name(dest);
    try {
        const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot write " + tmp.string());
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                const int err = errno;
                ::close(fd);
                throw std::system_error(err, std::generic_category(), "cannot write " + tmp.string());
            }
            done += static_cast<std::size_t>(n);
        }
        if (::close(fd) != 0)
            throw std::system_error(errno, std::generic_category(), "cannot write " + tmp.string());
        _replace_retry(tmp, dest);
    } catch (...) {
        ::unlink(tmp.c_str());
        throw;
    }
}

void _save_registry() {
    State& s = state();
    try {
        const std::string text = registry_text();
        if (!s.REGISTRY_TEXT && kv::fs::exists(s.REGISTRY))
            s.REGISTRY_TEXT = kv::fs::read_bytes(s.REGISTRY).value_or("");
        if (s.REGISTRY_TEXT && *s.REGISTRY_TEXT == text) return;
        kv::fs::ensure_dir(s.CLIPS_DIR);
        _write_replace(s.REGISTRY, text);
        s.REGISTRY_TEXT = text;
    } catch (const kv::Interrupted&) {
        throw;
    } catch (const std::exception& e) {
        say(fmt::sprintf("   registry save failed: %s", e.what()));
    }
}

void set_rename_hook(RenameHook hook) {
    rename_hook() = std::move(hook);
}

void _replace_retry(const fs::path& tmp, const fs::path& dest, int tries, double pause) {
    const int attempts = std::max(1, tries);
    int last = 0;
    for (int i = 0; i < attempts; ++i) {
        const int err = rename_hook() ? rename_hook()(tmp, dest)
                                      : (::rename(tmp.c_str(), dest.c_str()) == 0 ? 0 : errno);
        if (err == 0) return;
        if (!refused(err))
            throw std::system_error(err, std::generic_category(),
                                    "cannot replace " + dest.string() + " with " + tmp.string());
        last = err;
        if (pause > 0) kv::interruptible_sleep(pause);
    }
    throw std::system_error(last, std::generic_category(),
                            "cannot replace " + dest.string() + " with " + tmp.string());
}

// ---- filing and spending -------------------------------------------------------------------------------

void _register(const std::string& rel, const fs::path& path, const Candidate& res, const std::string& sha) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot read " + path.string());
    const std::string hash = sha.empty() ? _sha1(path) : sha;
    const Json rec = res && res->is_object() ? *res : Json::object();

    Row row = Json::array({static_cast<std::int64_t>(st.st_size), mtime_of(st), hash});
    for (const char* key : {"url", "src", "page", "tags", "kind", "rung"}) row.push_back(field_as_held(rec, key));
    const Json* fit = kv::json::member(&rec, "fit");
    // A tier of none leaves the row unmeasured.
    const auto tier = fit && fit->is_array() && !fit->empty() && !(*fit)[0].is_null() ? python_int((*fit)[0])
                                                                                   : std::nullopt;
    if (tier) {
        row.push_back(*tier);
        row.push_back(fit->size() > 1 ? text_form(&(*fit)[1]) : "");
    } else {
        row.push_back("");
        row.push_back("");
    }
    for (const char* key : {"belongs", "q", "for", "film"}) row.push_back(text_form(kv::json::member(&rec, key)));

    State& s = state();
    s.FILEINFO.set(rel, std::move(row));
    s.USED_HASH.emplace(hash, rel);
    s.SIZES.set(static_cast<std::int64_t>(st.st_size), rel);
    _note_spent(text_of(res, "url"), text_of(res, "vid"));
}

void _note_spent(const std::string& url, const std::string& vid) {
    State& s = state();
    if (!url.empty()) {
        s.USED_URLS.insert(url);
        const std::string id = vid.empty() ? _vid_id(url) : vid;
        if (!id.empty()) s.USED_IDS.insert(id);
    } else if (!vid.empty()) {
        s.USED_IDS.insert(vid);
    }
}

std::string _vid_id(std::string_view url) {
    static const kv::re::Pattern pexels{R"(/video-files/(\d+)/)"};
    static const kv::re::Pattern pixabay{R"(/video[-/](\d+)[-_])"};
    if (url.empty()) return "";
    if (auto m = pexels.search(url)) return "pexels:" + m->group(1);
    if (auto m = pixabay.search(url)) return "pixabay:" + m->group(1);
    return "";
}

std::string _candidate_key(const Candidate& res) {
    if (std::string vid = text_of(res, "vid"); !vid.empty()) return vid;
    const std::string url = text_of(res, "url");
    if (std::string id = _vid_id(url); !id.empty()) return id;
    return url;
}

std::int64_t _known_size(const std::string& url) {
    try {
        Request head;
        head.url = url;
        head.method = "HEAD";
        head.headers = {{"User-Agent", std::string(UA)}};
        const Reply reply = _open(std::move(head), SIZE_CHECK_TIMEOUT, timings().recv_timeout);
        const std::string length = reply.headers.get("Content-Length").value_or("");
        if (length.empty()) return 0;
        const auto size = kv::text::parse_int(length);
        if (!size || *size == 0) return 0;
        return state().SIZES.contains(*size) ? *size : 0;
    } catch (const kv::Interrupted&) {
        throw;
    } catch (const std::exception&) {
        return 0;
    }
}

// ---- what the purge takes out --------------------------------------------------------------------------

bool _remove_row(std::string_view rel) {
    return state().FILEINFO.erase(rel);
}

void _free_spent(const std::string& url, const std::string& vid) {
    State& s = state();
    if (!url.empty()) s.USED_URLS.erase(url);
    const std::string id = vid.empty() ? _vid_id(url) : vid;
    if (!id.empty()) s.USED_IDS.erase(id);
}

void _drop_hash(const std::string& sha, std::string_view rel) {
    auto& index = state().USED_HASH;
    auto it = index.find(sha);
    if (it != index.end() && it->second == rel) index.erase(it);
}

void _drop_size(std::int64_t size, std::string_view rel) {
    state().SIZES.erase_if_names(size, rel);
}

}  // namespace stockreel
