#pragma once
// The engine's reading of a run of Japanese: katakana as hiragana, a few kanji words from a small table (with
// their other readings), and any other kanji left as it stands.
#include <string>

#include "common/json.h"

namespace speech {

// {"ok": true, "reading": ..., "tokens": [[surface, [readings...]], ...]}
kv::json::Json reading_of(const std::string& run);

}  // namespace speech
