#pragma once
// The voice test: the one test sentence spoken in every voice preset, on the local speech engine, into
// <workspace>/_voice_test/<name>.wav, with the manifest takes.json beside the takes. The readers here only
// look (the setup page calls them while a run may be writing); `run` is the body of `episode voice-test`.
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "common/json.h"
#include "kvbase/config.h"

namespace kvbase::voice_test {

using Json = kv::json::Json;
using Say = std::function<void(const std::string&)>;

inline constexpr const char* FOLDER = "_voice_test";
inline constexpr int SEED = 4242;
inline constexpr double TEMPERATURE = 0.8;
inline constexpr int TAKE_TIMEOUT_S = 300;

// ---- the files and whether a run can work here ----------------------------------------------------------

// The voice test folder under the workspace; "" when no workspace is set.
std::string out_dir(const config::Config& cfg);
// The take of one preset; "" for any name that is not exactly a preset's name, or without a workspace. Only
// the six preset names ever become a path, so no other text can reach a file through it.
std::string take_path(const config::Config& cfg, std::string_view name);
// takes.json in the voice test folder; "" without a workspace.
std::string manifest_path(const config::Config& cfg);
// The manifest as stored when it is a JSON object in UTF-8 without a byte-order mark; an empty object for
// anything else (none, unreadable, not JSON, not an object). Never throws.
Json read_manifest(const config::Config& cfg);

struct Readiness {
    bool ok = false;
    std::string reason;  // one sentence for the buyer on the Setup page when not ok; "" when ok
    // The same on the command line, and the command that puts it right.
    std::string command_reason;
    std::string fix;
};
// Whether the takes can be made here now: a narrator clip, a workspace, and an engine that answers or one
// that can be started on this machine, at an address that can be used. At most one connection attempt.
Readiness readiness(const config::Config& cfg);
// Where the speech engine is, from voice.server_url: (host, port), the defaults for what it does not say.
// KVError in the doctor's words for an address the doctor cannot probe: no other port is tried instead.
std::pair<std::string, int> _where(const config::Config& cfg);
// voice.wait_minutes as whole minutes (the fraction dropped); 15 when it is unset, empty, not a number, or
// less than one minute.
int _wait_minutes(const config::Config& cfg);
// A WAV file's length from its header, in seconds to two decimals; 0.0 when it cannot be read as WAV.
double wav_seconds(const std::string& path);

// ---- the engine client and the run ----------------------------------------------------------------------

class Engine {
  public:
    Engine(const std::string& host, int port);
    // "http://host:port", no trailing slash.
    std::string server;
    // Seconds between two looks while the model loads.
    double poll_s = 2.0;

    // GET /health: (status, body object). An HTTP error gives its status with its body ({} when not JSON);
    // no answer, or a success answer that is not JSON, gives (0, {}). Never throws.
    std::pair<long, Json> health() const;
    // Looks until the model is loaded and answers the health body; KVError when the engine reports a load
    // error or nothing loads within `minutes`.
    // `watch`, when set, is called between the looks; what it throws ends the wait.
    Json wait_loaded(int minutes, const Say& say, const std::function<void()>& watch = nullptr) const;
    // One take request; answers its "out_path" once the take file is there. KVError on every failure.
    std::string synthesize(const Json& body) const;
};

// Makes the six takes and the manifest; 0 when all are made. Every failure is a KVError (exit code 1); a
// Ctrl+C goes on to the caller as kv::Interrupted once an engine this run started is closed and the card
// given back. Lines go to `say`, or to the standard output when it is null.
int run(const config::Config& cfg, const Say& say = nullptr);

}  // namespace kvbase::voice_test
