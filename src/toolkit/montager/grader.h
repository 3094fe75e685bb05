#pragma once
// What the montager asks of the footage-fit grader. The grader's library lands beside this one; until it
// does, these are its readers with the grader's rules (its JSON read: plain UTF-8, a byte-order mark refused,
// any failure gives the default). The montager's callers name only this header.

#include <filesystem>
#include <optional>
#include <string>

#include "common/json.h"

namespace montager::grader {

using Json = kv::json::Json;

// A clip's fit grade: the tier (none when unmeasured) and its reason.
struct Grade {
    std::optional<long long> tier;
    std::string why;
    bool operator==(const Grade&) const = default;
};

Json read_json(const std::filesystem::path& path, const Json& fallback);
// The registry's "files" object, or an empty object.
Json read_registry(const std::filesystem::path& path);
// Field 9 as the tier and field 10 as the why of a registry row; unmeasured for no row, a short row, or a
// blank or unreadable tier. Never throws.
Grade row_fit(const Json* row);
// Field 11 trimmed and lower-cased when it is "yes" or "no"; "" otherwise. Never throws.
std::string row_belongs(const Json* row);

}  // namespace montager::grader
