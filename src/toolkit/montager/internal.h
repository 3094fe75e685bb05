#pragma once
// Small helpers the montager's readers share.

#include <filesystem>
#include <string>

#include "common/json.h"

namespace montager::detail {

// A stored value as text, the way the planner's words are written out: a text as itself, null, true and
// false by their names, a number as it reads, a list or object as its JSON text.
std::string as_text(const kv::json::Json& v);

// plan/spans.json as a list: UTF-8 with the byte-order mark skipped; anything else is an empty list.
kv::json::Json spans_list();

}  // namespace montager::detail
