// The plan tables kvbase's table builder makes for the demo's script, as the downloader finds them.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/json.h"
#include "kvbase/autoplan.h"
#include "kvbase/genre_profile.h"
#include "kvbase/write_gates.h"

namespace demo_plan {

// `reading`: the picture model's reading of the script, or none (as the write step plans today).
inline std::vector<std::string> demo_bodies() {
    std::ifstream in(std::string(KV_SOURCE_DIR) + "/samples/demo/script.txt");
    std::stringstream ss;
    ss << in.rdbuf();
    return kvbase::write_gates::parse_chunks(ss.str()).bodies;
}

inline kv::json::Json demo_tables(const kv::json::Json* reading = nullptr) {
    namespace G = kvbase::write_gates;
    const std::vector<std::string> bodies = demo_bodies();
    auto profile = kvbase::genre_profile::load("demo_short", {std::string(KV_SOURCE_DIR) + "/genres"});
    G::Shape s = G::resolve_shape(&profile, nullptr);
    s.rescale(static_cast<long long>(bodies.size()));
    return kvbase::autoplan::build_tables(bodies, s, "The Salt Marsh at Dusk", 2,
                                          kvbase::autoplan::DEFAULT_WPM, reading);
}

}  // namespace demo_plan
