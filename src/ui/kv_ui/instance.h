#pragma once
// One interface per port, and after an update the older page of this copy ended so that the fresh one
// can take its port.
#include <sys/types.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "common/json.h"

namespace kv_ui {

inline constexpr double REPLACE_WAIT = 1200.0;  // a running job of the old page is waited for this long
inline constexpr double REPLACE_GRACE = 8.0;    // before the second look at the old page
inline constexpr double PORT_WAIT = 20.0;       // the port may stay taken this long after the ending
inline constexpr double JOB_LOOK_EVERY = 3.0;
inline constexpr double PORT_LOOK_EVERY = 0.5;
inline constexpr double OPEN_PROBE_TIMEOUT = 2.0;
inline constexpr double STATE_PROBE_TIMEOUT = 3.0;
inline constexpr std::size_t OPEN_PROBE_BYTES = 4000;
inline constexpr std::size_t STATE_PROBE_BYTES = 200000;
// The first word of a page process's command line after the program.
inline const char* const LAUNCH_MARK = "ui";

// A page of this product answers GET /api/state on the port with "version" in its first bytes.
bool already_open(int port);
// The state answer as a JSON object holding "version", else none.
std::optional<kv::json::Json> page_state(int port);
// This copy's front end program, links resolved.
std::string this_copy(const std::string& product_dir);
// Ends (SIGKILL) every page process of this copy but `keep`, this process and its parent; answers how many
// were asked to end.
int end_pages_of_copy(const std::string& product_dir, const std::set<pid_t>& keep = {});
// 127.0.0.1:port can be bound now.
bool port_free(int port);

struct ReplaceTools {
    std::function<std::optional<kv::json::Json>(int)> state = page_state;
    std::function<int(const std::string&)> end = [](const std::string& dir) { return end_pages_of_copy(dir); };
    std::function<bool(int)> free = port_free;
    std::function<void(double)> sleep;  // default: the thread sleeps
    std::function<double()> clock;      // default: the wall clock in seconds
};
// ("none" | "itself" | "held" | "replaced", processes asked to end).
std::pair<std::string, int> replace_stale_page(int port, const std::string& product_dir,
                                               ReplaceTools tools = {});

}  // namespace kv_ui
