#pragma once
// The installation checks: what this machine has for making films, what is missing, and in which order to
// fix it. Each check looks at one thing and appends one finding; `run` calls them in the fix order and
// sorts what they found into a queue with a ready verdict. The checks only look: the one programs they start
// are ffmpeg's own listings, and the speech engine is connected to and asked once, never started. Nothing
// here prints: the command line and the Setup screen format the findings themselves.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kvbase::config {
class Config;
}

namespace kvbase::doctor {

inline constexpr std::string_view PASS = "PASS";
inline constexpr std::string_view MISSING = "MISSING";
// Set by no check; exported for the Setup screen.
inline constexpr std::string_view NOTE = "NOTE";
// The unit of every "GB" the doctor writes.
inline constexpr long long GB = 1073741824LL;
// The oldest compiler release (major, minor) this code builds with: the running program is the toolkit's
// interpreter here, so its "version" is the compiler that built it.
inline constexpr std::pair<int, int> MIN_PYTHON{12, 0};

// Time limits of the checks that wait for something.
inline constexpr double FFMPEG_RUN_SECONDS = 30.0;     // each of ffmpeg's two listings
inline constexpr double ENGINE_CONNECT_SECONDS = 3.0;  // the speech engine's port, per address
inline constexpr double ENGINE_GET_SECONDS = 5.0;      // its HTTP answer
// The probe file check 12 writes into the workspace and deletes again.
inline constexpr const char* WRITE_PROBE = "_kv_write_test.tmp";
// The narrator clip below this many bytes gets a warning.
inline constexpr long long SHORT_CLIP_BYTES = 100000;

// The result of one check. Every finding owns its own lists; `short_` (the key "short" in every JSON view)
// is the fix in one line, the title when none is given.
struct Finding {
    int order = 0;
    std::string title;
    std::string status;
    std::vector<std::string> details;
    std::vector<std::string> fix;
    std::string short_;

    Finding(int order, std::string title, std::string_view status, std::vector<std::string> details = {},
            std::vector<std::string> fix = {}, std::string short_text = "");
};

// The form of every check: the settings and the caller's list, to which it appends exactly one finding.
using CheckFn = void (*)(const config::Config& cfg, std::vector<Finding>& out);
struct Check {
    std::string_view name;  // "check_ffmpeg"
    CheckFn fn;
};

// The checks in the fix order (the Setup screen looks each one up by its name).
const std::vector<Check>& CHECKS();
// The check of that name, or null.
const Check* find_check(std::string_view name);

// Calls the checks in order; a check that fails itself becomes a finding of order 99 and the run goes on
// (Ctrl+C passes through). Gives the findings sorted by order (stable) and whether every one is PASS.
std::pair<std::vector<Finding>, bool> run(const config::Config& cfg);
std::pair<std::vector<Finding>, bool> run(const config::Config& cfg, const std::vector<Check>& checks);

// "54.98 GB (59,029,595,597 bytes)".
std::string human(double nbytes);

// --- the checks ---
void check_python(const config::Config& cfg, std::vector<Finding>& out);
void check_voice_client(const config::Config& cfg, std::vector<Finding>& out);
void check_ffmpeg(const config::Config& cfg, std::vector<Finding>& out);
void check_transcriber(const config::Config& cfg, std::vector<Finding>& out);
void check_voice_server(const config::Config& cfg, std::vector<Finding>& out);
void check_voice_reference(const config::Config& cfg, std::vector<Finding>& out);
void check_toolkit(const config::Config& cfg, std::vector<Finding>& out);
void check_genre(const config::Config& cfg, std::vector<Finding>& out);
void check_writer(const config::Config& cfg, std::vector<Finding>& out);
void check_stock_key(const config::Config& cfg, std::vector<Finding>& out);
void check_disk(const config::Config& cfg, std::vector<Finding>& out);
void check_write(const config::Config& cfg, std::vector<Finding>& out);

// The graphics card, said alike by `episode doctor`, `episode setup` and the Setup screen: order 0, title
// "GPU". It names the card the driver reports, what a card is needed for and, when the speech engine
// answers, whether it runs on one; MISSING only when the card is unreadable and the engine is known to need
// it, NOTE when that cannot be known yet. It asks the driver and the engine's health address, and puts
// nothing on the card.
Finding card_finding(const config::Config& cfg);
// Where the speech engine of these settings says it runs ("cpu", "cuda", ...): asked only when it answers
// on its address; "" when it does not answer or does not say.
std::string _engine_device(const config::Config& cfg);

// --- their parts ---

// The running program as check 1 sees it: the compiler release that built it and its own path.
struct Running {
    int major = 0, minor = 0, patch = 0;
    std::string path;
};
Running _running();
void _check_python(const config::Config& cfg, std::vector<Finding>& out, const Running& running);

// The genre profile in force: the settings' genre, else "sleep_documentary"; never "default".
std::string _genre_in_force(const config::Config& cfg);
// The genre profiles that load from the folders the steps search, by name, sorted, each once.
std::vector<std::string> _genres_found(const config::Config& cfg);

// The free bytes this account may fill on the volume holding `path`; throws std::system_error. Replaced by
// tests for the exact cases.
using FreeSpaceFn = unsigned long long (*)(const std::string& path);
FreeSpaceFn& _free_space();

// (host in lower case, port) of an engine address; ("", 0) when it cannot be probed.
std::pair<std::string, int> _split_url(std::string_view url);

// The waits of checks 3 and 5, shortened by tests.
struct Limits {
    double ffmpeg_run = FFMPEG_RUN_SECONDS;
    double engine_connect = ENGINE_CONNECT_SECONDS;
    double engine_get = ENGINE_GET_SECONDS;
};
Limits& _limits();

}  // namespace kvbase::doctor
