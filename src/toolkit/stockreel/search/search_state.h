// The searches' holders in the run state: the search cache's memory of its file, the run's memory of every
// search answered, the Pixabay last pages, the ffmpeg finding, and the run-wide counts and flags that worker
// threads touch. Each holder's lock stands beside it in the state; the atomic ones need none.
#pragma once

#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "common/json.h"
#include "toolkit/stockreel/candidate.h"

namespace stockreel {

// An atomic value that a copy of its holder takes over as it stands.
template <class T>
struct RunAtomic {
    std::atomic<T> value{};
    RunAtomic() = default;
    RunAtomic(T v) : value(v) {}
    RunAtomic(const RunAtomic& o) : value(o.value.load()) {}
    RunAtomic& operator=(const RunAtomic& o) {
        value.store(o.value.load());
        return *this;
    }
    T load() const { return value.load(); }
    void store(T v) { value.store(v); }
    T operator++() { return ++value; }
};

// The search cache file as the run holds it (search_cache.h).
struct DiskSearch {
    bool loaded = false;                          // read once a run, whether or not the file could be read
    kv::json::Json rows = kv::json::Json::object();  // disk key -> {"t", "rows", "v"}, in file order then new
    int fresh = 0;                                // answers stored since the last good write
};

// One search: source, query, page, category and kind (empty when not given).
struct SearchKey {
    std::string src;
    std::string q;
    int page = 1;
    std::string category;
    std::string kind;
    auto tie() const { return std::tie(src, q, page, category, kind); }
    bool operator<(const SearchKey& o) const { return tie() < o.tie(); }
    bool operator==(const SearchKey& o) const { return tie() == o.tie(); }
};

// The run's answers by search: every asker gets the same records.
using SearchMemory = std::map<SearchKey, Candidates>;

// The last page of each Pixabay film search, by (query, category, kind).
using PixabayLast = std::map<std::tuple<std::string, std::string, std::string>, long long>;

}  // namespace stockreel
