#pragma once
// One stock search result as it travels the downloader: an ordered JSON object that any stage reads and later
// stages add their fields to (every holder sees the same record). Any field may be absent.
#include <memory>
#include <string>
#include <vector>

#include "common/json.h"

namespace stockreel {

using Candidate = std::shared_ptr<kv::json::Json>;
using Candidates = std::vector<Candidate>;

// A text field of the record; a missing or non-text field (or no record) reads "".
inline std::string text_of(const Candidate& candidate, const char* field) {
    if (!candidate || !candidate->is_object()) return "";
    auto it = candidate->find(field);
    return it != candidate->end() && it->is_string() ? it->get<std::string>() : "";
}

}  // namespace stockreel
