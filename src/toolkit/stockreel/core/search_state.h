// The searches' holders in the run state: the search cache's memory of its file, the run's memory of every
// search answered, the Pixabay last pages, the pacing, the spent months, the sources stood down, and the
// run-wide counts and flags that worker threads touch. Each holder's lock stands beside it in the state; the
// atomic ones need none.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/json.h"
#include "toolkit/stockreel/core/candidate.h"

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

// A family's learned limit; `v` only when it came from a cut or from the file.
struct Learned {
    int limit = 0;
    double at = 0.0;
    std::optional<int> v;
};
// A burst spell: calls `gap` seconds apart until `until`.
struct Gap {
    double gap = 0.0;
    double until = 0.0;
};
// The pacing state of the run, guarded by the run state's PACE_LOCK.
struct Pacing {
    std::map<std::string, std::vector<double>> PACE{{"pexels", {}}, {"pixabay", {}}};  // oldest first
    std::map<std::string, Learned> PACE_LEARNED;
    std::set<std::string> PACE_LOADED;
    std::map<std::string, Gap> PACE_GAP;
    std::map<std::string, double> PACE_LAST;
    std::map<std::string, double> PACE_SAID{{"pexels", 0.0}, {"pixabay", 0.0}};  // and "pexels-skip"
    std::map<std::string, double> PACE_LONG_SAID;
};

// Family to renewal time (seconds since the epoch), in the order the months were spent; under MONTH_LOCK.
using MonthOut = std::vector<std::pair<std::string, double>>;

// The sources stood down for the rest of the run (a family's name or a source's).
class SourcesOff {
  public:
    SourcesOff() = default;
    SourcesOff(const SourcesOff& o) : names_(o.sorted_set()) {}
    SourcesOff& operator=(const SourcesOff& o) {
        if (this != &o) {
            auto copy = o.sorted_set();
            std::lock_guard hold(lock_);
            names_ = std::move(copy);
        }
        return *this;
    }
    bool has(const std::string& name) const {
        std::lock_guard hold(lock_);
        return names_.count(name) > 0;
    }
    void set(const std::string& name) {
        std::lock_guard hold(lock_);
        names_.insert(name);
    }
    // The names in sorted order, for the run's summary.
    std::vector<std::string> sorted() const {
        const auto names = sorted_set();
        return {names.begin(), names.end()};
    }

  private:
    std::set<std::string> sorted_set() const {
        std::lock_guard hold(lock_);
        return names_;
    }
    mutable std::mutex lock_;
    std::set<std::string> names_;
};

}  // namespace stockreel
