// The services a layer of the downloader calls before the unit that provides them is part of the program:
// one member per service, named as its function without the leading underscore. An empty member means the
// service is not there, and its caller takes the fallback it states. The start-up sets a member once the
// unit that provides the service is built.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/json.h"

namespace stockreel {

// One sentence of the script: its sentence key, its text and the chunk whose heading stands above it (0
// before the first heading).
struct SentenceInChunk {
    std::string key;
    std::string text;
    std::int64_t chunk = 0;
};

struct Services {
    // Whether the seeing route is on for this run; absent: off.
    std::function<bool()> seeing;
    // The script's sentences in script order, each key once, read afresh on every call: empty when the
    // script cannot be read; a script that cannot be decoded throws. Absent: no sentences.
    std::function<std::vector<SentenceInChunk>()> script_sentences_in_order;
    // The picks file as a map, read afresh on every call; an empty map when there is none. Absent: no picks.
    std::function<kv::json::Json()> read_picks;
};

// The one set of services of the run.
Services& services();

}  // namespace stockreel
