/*
 * Keeps search answers on disk between runs. The first load reads the whole file into the run
 * state, dropping entries that are too old, of an outdated version or unreadable; later lookups
 * and stores work on that copy. Stores count up until a batch is due, and a save then writes the
 * whole copy back. The load expects its caller to hold DISK_SEARCH_LOCK, while the put and the
 * save take it themselves and so must be called without it.
 */
#include "toolkit/stockreel/search/search_cache.h"

#include <stdexcept>

#include "common/clock.h"
#include "common/fs.h"
#include "common/hash.h"
#include "common/text.h"
#include "toolkit/stockreel/search/clients.h"
#include "toolkit/stockreel/core/settings.h"
#include "toolkit/stockreel/core/state.h"

namespace stockreel {

using kv::json::Json;
using kv::json::member;

namespace {

std::filesystem::path cache_file() {
    return state().CLIPS_DIR / SEARCH_CACHE_FILE;
}

// Python's int(x or 1) of a version.
long long version_of(const Json* v) {
    // An entry without a version, or with 0, counts as version 1, the oldest.
    if (!kv::json::truthy(v)) return 1;
    if (auto n = _int_value(v)) return *n;
    throw std::invalid_argument("the cache version is no whole number");
}

// Python's float(x or 0) of a stored time.
double time_of(const Json* t) {
    if (!kv::json::truthy(t)) return 0.0;
    if (t->is_boolean()) return 1.0;
    if (t->is_number()) return t->get<double>();
    if (t->is_string())
        if (auto d = kv::text::parse_float(t->get<std::string>())) return *d;
    throw std::invalid_argument("the cache time is no number");
}

// The kept entries of the file that are within the week and fresh, each record kept to its client fields.
Json kept_entries(const Json& parsed, double limit) {
    Json rows = Json::object();
    if (!parsed.is_object()) return rows;
    for (const auto& [key, entry] : parsed.items()) {
        if (!entry.is_object()) continue;
        const Json* list = member(&entry, "rows");
        if (!list || !list->is_array()) continue;
        // An entry whose time or version cannot be read is dropped alone: the rest of the file still serves.
        try {
            // A missing time reads as 0, which lies far before the limit, so such an entry is
            // dropped as too old.
            if (time_of(member(&entry, "t")) < limit) continue;
            if (!_disk_search_fresh(key, entry)) continue;
        } catch (const std::invalid_argument&) {
            continue;
        }
        Json kept = entry;
        Json& records = kept["rows"];
        // Trims on reading as well as on storing, so extra fields found in the file do not come
        // back into the run.
        for (Json& r : records)
            if (r.is_object()) r = _client_fields(r);
        rows[key] = std::move(kept);
    }
    return rows;
}

}  // namespace

// The source stands first because _disk_search_fresh tests the key's beginning:
// "pixabay|sea|2|nature|" is a film search, while a key starting with "pixabay-photo|" does not
// match "pixabay|".
std::string _disk_key(const SearchKey& key) {
    return key.src + "|" + key.q + "|" + std::to_string(key.page) + "|" + key.category + "|" + key.kind;
}

bool _disk_search_fresh(std::string_view disk_key, const Json& entry) {
    const long long v = version_of(member(&entry, "v"));
    const Json* rows = member(&entry, "rows");
    // Empty answers count only from version 3 on, and Pixabay film answers only from version 2. A
    // version 2 film entry with rows is used; the same entry without rows is asked again.
    if (!kv::json::truthy(rows) && v < 3) return false;
    return !(disk_key.starts_with("pixabay|") && v < 2);
}

Json _client_fields(const Json& record) {
    Json out = Json::object();
    for (std::string_view f : CLIENT_FIELDS)
        if (auto it = record.find(f); it != record.end()) out[std::string(f)] = *it;
    return out;
}

Json& _disk_search_load() {
    DiskSearch& d = state().DISK_SEARCH;
    if (d.loaded) return d.rows;
    // Set before the read, so a missing or broken file gives an empty set of entries and is not
    // tried again during the run.
    d.loaded = true;
    const double limit = kv::clock::now_seconds() - SEARCH_CACHE_DAYS * 86400.0;
    const auto parsed = kv::json::try_load(cache_file(), {kv::json::Bom::refuse});
    d.rows = parsed.ok() ? kept_entries(parsed.value, limit) : Json::object();
    return d.rows;
}

void _disk_search_put(const SearchKey& key, const Candidates& rows) {
    State& s = state();
    bool write = false;
    {
        std::lock_guard hold(s.DISK_SEARCH_LOCK);
        Json& kept = _disk_search_load();
        Json list = Json::array();
        // Null candidates are skipped, and the fields are copied, so later changes to the shared
        // records do not reach the cache.
        for (const Candidate& r : rows)
            if (r) list.push_back(_client_fields(*r));
        kept[_disk_key(key)] = Json{{"t", kv::clock::now_seconds()}, {"rows", std::move(list)}, {"v", SEARCH_CACHE_V}};
        // At or above the batch size rather than equal to it: when the write at 25 fails the count
        // stays, and the 26th store tries again.
        write = ++s.DISK_SEARCH.fresh >= SEARCH_CACHE_BATCH;
    }
    // The save takes the same lock, so it is called only after the block above has released it.
    if (write) _disk_search_save();
}

void _disk_search_save() {
    State& s = state();
    std::lock_guard hold(s.DISK_SEARCH_LOCK);
    DiskSearch& d = s.DISK_SEARCH;
    // With nothing loaded or nothing new the file is left untouched.
    if (!d.loaded || d.fresh == 0) return;
    try {
        const std::string text = kv::json::dumps(d.rows);
        kv::fs::AtomicWriteOptions options;
        options.temp_path = cache_file().string() + ".tmp";
        options.make_parents = true;
        kv::fs::atomic_write(cache_file(), text, options);
        // Reset only once the write has returned without an error, so a failed one leaves the
        // answers counted as unsaved.
        d.fresh = 0;
    } catch (const std::exception&) {
        // The count stays: the next store and the end of the run try again.
    }
}

std::string _spec_print() {
    const auto parsed = kv::json::try_load(state().EP_DIR / "spec.json");
    if (!parsed.ok()) return "";
    try {
        // Hashes the parsed content rather than the file's bytes, so a change of spacing alone
        // leaves the fingerprint as it was.
        return kv::hash::sha256_hex(kv::json::canonical_text(parsed.value)).substr(0, 16);
    } catch (const std::exception&) {
        return "";
    }
}

}  // namespace stockreel
