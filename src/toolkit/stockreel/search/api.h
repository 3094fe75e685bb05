#pragma once
// One API call to a stock library: a resting family is left out, the pacing holds the call back or turns it
// away, and every failure is dealt with here. A stall is asked again at once, another failure after a pause,
// an error status ends the call, and a refusal goes to the rate wait: a spent month, a rest while another
// keyed library carries on, a wait for a reset the library names, or a short backoff and, after a few, a
// stand-down. Every wait of the run shares one budget.
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/json.h"
#include "toolkit/stockreel/core/search_state.h"
#include "toolkit/stockreel/transport/transport.h"

namespace stockreel {

// The calling thread's failed mark: the last call of this thread ended without an answer.
bool _api_failed();
void _api_set_failed(bool value);
// The error status the calling thread's last call ended with (0: none, or no answer at all).
int _api_last_status();

// The parsed answer, or none when the call got no answer (the failed mark then set). Prints its own lines.
std::optional<kv::json::Json> _api(const std::string& url, const HeaderList& headers, const std::string& src);
// After a refusal: true to make the same request again.
bool _rate_wait(const std::string& src, const std::optional<std::string>& reset_hdr);
// Seconds until the limit lifts, 0.0 for no usable hint.
double _reset_secs(const std::optional<std::string>& hdr);
bool _resting(const std::string& src);

// The library (family) of a source: "pexels-photo" is "pexels".
std::string _family_of(const std::string& src);
// One more of `src`'s library's events in a row in `counts` (a map of the state's, under its API_LOCK),
// answering the count; or, with `broken`, the row ends and the count starts again (answers 0).
int _in_a_row(std::map<std::string, int>& counts, const std::string& src, bool broken = false);

// A library that answers no search of this run's (an address that is not https, a certificate that does not
// verify, or a connection refused or dropped on this many searches in a row) is stood down for the run.
inline constexpr int NO_CONNECTION_SEARCHES = 3;
// Stands the library of `src` down for the run, with its photo shelf, and says so once: the library, its
// address and `cause`.
void _stand_down(const std::string& src, const std::string& cause);
// Stands the library of `src` down for the run because its files are no clips: as _stand_down, with the
// library kept among those (FILES_REFUSED), not among the unreachable ones.
void _stand_down_for_files(const std::string& src, const std::string& cause);
// The base address of a source's library (never a request's own address: the Pixabay key rides in those).
std::string _library_address(const std::string& src);
// True when every library this run can ask (a keyed one, Commons when on) is stood down because it cannot be
// reached; the stood-down libraries' lines then fill `why`.
bool _every_library_unreachable(std::string* why = nullptr);

}  // namespace stockreel
