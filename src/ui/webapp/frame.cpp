// The server's frame: the route table and the product version read in one place.
#include <algorithm>

#include "kvbase/update.h"
#include "ui/webapp.h"

namespace ui::webapp {

// Fixes which method and key pairs may have a handler, and keeps the handlers that add_route files
// under them for Handler::_find to look up. The array's length is part of its type: a new row
// needs the count raised, and a count above the rows would leave null pointers that add_route must
// not compare.
const std::array<std::pair<const char*, const char*>, 33> ROUTE_TABLE = {{
    {"GET", "state"},
    {"GET", "setup"},
    {"GET", "browse"},
    {"GET", "job"},
    {"GET", "setup/wizard"},
    {"GET", "setup/uninstall"},
    {"GET", "episode/"},
    {"GET", "episode/script"},
    {"GET", "voice/test"},
    {"GET", "voice/take"},
    {"POST", "setup/recheck"},
    {"POST", "setup/voice"},
    {"POST", "setup/key"},
    {"POST", "setup/key/check"},
    {"POST", "setup/open"},
    {"POST", "setup/workspace"},
    {"POST", "setup/install"},
    {"POST", "setup/wizard"},
    {"POST", "setup/update"},
    {"POST", "setup/uninstall"},
    {"POST", "setup/quit"},
    {"POST", "setup/restart"},
    {"POST", "setup/update/check"},
    {"POST", "setup/update/auto"},
    {"POST", "episodes/new"},
    {"POST", "job/stop"},
    {"POST", "reveal"},
    {"POST", "episode/check"},
    {"POST", "episode/narration"},
    {"POST", "episode/save"},
    {"POST", "episode/run"},
    {"POST", "voice/test"},
    {"POST", "voice/keep"},
}};

// Built on the first call, so it is ready however early a route is added. It has no lock: finish
// adding before threads look routes up.
std::map<std::string, std::map<std::string, Route>>& ROUTES() {
    static std::map<std::string, std::map<std::string, Route>> routes = {{"GET", {}}, {"POST", {}}};
    return routes;
}

// Keys leave out "/api/" and the episode's number. Adding the same pair again replaces the earlier
// handler.
void add_route(const std::string& method, const std::string& key, Route route) {
    const bool known = std::any_of(ROUTE_TABLE.begin(), ROUTE_TABLE.end(), [&](const auto& pair) {
        return method == pair.first && key == pair.second;
    });
    if (!known) throw std::invalid_argument("no route " + method + " " + key + " in the route table");
    ROUTES()[method][key] = std::move(route);
}

std::string product_version() {
    try {
        return kvbase::update::current_version();
    } catch (...) {
        return "";
    }
}

// Read once and then kept, so it stays the same for the life of the process.
const std::string& CODE_VERSION() {
    static const std::string version = product_version();
    return version;
}

}  // namespace ui::webapp
