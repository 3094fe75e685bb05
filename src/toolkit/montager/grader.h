#pragma once
// What the montager asks of the footage-fit grader. The grader's library lands beside this one; until it
// does, its JSON reader is this one function, with the grader's rule (plain UTF-8, a byte-order mark
// refused, any failure gives the default). The montager's callers name only this header.

#include <filesystem>

#include "common/json.h"

namespace montager::grader {

kv::json::Json read_json(const std::filesystem::path& path, const kv::json::Json& fallback);

}  // namespace montager::grader
