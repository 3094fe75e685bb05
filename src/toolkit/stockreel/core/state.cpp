/*
 * Keeps counts in first-counted order through an index into a list, and holds the run's single
 * state record.
 */
#include "toolkit/stockreel/core/state.h"

#include <cstdlib>
#include <string>

namespace stockreel {

void CountMap::add(const std::string& key, int n) {
    auto [it, fresh] = at.try_emplace(key, items.size());
    // The index was taken before the append, so it points at the new entry.
    if (fresh)
        items.emplace_back(key, n);
    else
        items[it->second].second += n;
}

int CountMap::get(const std::string& key) const {
    const auto it = at.find(key);
    return it == at.end() ? 0 : items[it->second].second;
}

State& state() {
    static State s;
    return s;
}

void reset_state() {
    state() = State{};
}

}  // namespace stockreel
