#pragma once
// The settings' "format" block as the program ships it, which the build gate tests read the episode shape
// from.

#include "common/json.h"

namespace kv_test {

inline kv::json::Json default_settings() {
    return kv::json::Json::parse(
        R"({"format": {"chunks": 220, "words_min": 19000, "words_max": 21500, "words_target": 20400,
        "wpm": 171.0, "ascii_only": true, "digits_in_narration": false, "script_parts": 4,
        "part_targets": [5600, 5700, 5600, 3500], "spans_min": 85, "spans_max": 100, "zones_min": 16,
        "zones_max": 18, "chapters": 16, "max_span_chunks": 8}})");
}

}  // namespace kv_test
