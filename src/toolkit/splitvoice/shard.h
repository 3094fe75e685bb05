#pragma once
// The shard recorder: one speech engine, on a port of its own, records one stretch of the script's chunks
// into the episode's output folder, side by side with the shards of the other engines. A chunk whose take is
// current is skipped, so a rerun records only what is missing or out of date; the run ends with a marker
// SHARD_A-B.done or SHARD_A-B.fail that says how it went.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "toolkit/common/client.h"
#include "toolkit/common/takes.h"

namespace splitvoice {

inline constexpr int TRIES = 3;
inline constexpr long long MAX_PORT = 65535;
// The attempt line of a take that failed.
inline constexpr std::string_view ATTEMPT_PREFIX = "    attempt ";

// Everything fixed while the program starts, in this order, before its command line is read. The trim's
// pause, silence and pad values, the least take size and the softening are the toolkit's own (takes.h).
struct Settings {
    std::filesystem::path EP_DIR;
    std::string VOICE_REF;
    std::string TTS_SERVER;
    kv::json::Json VOICE_PARAMS = kv::json::Json::object();
    std::string FFMPEG;
    std::filesystem::path SCRIPT_TXT, OUTPUT_DIR;
};

// Runs the block for a program in `ep_dir` and sets the toolkit's language record. A required setting
// found nowhere stops the program (three lines, status 1).
Settings load_settings(const std::filesystem::path& ep_dir);

// The waits of a run, as the engine is used; tests shorten them.
struct Waits {
    double server_minutes = 15;  // for anything to answer at the engine's address
    double server_try_s = 5;     // each try
    double server_pause_s = 3;   // between tries
    double model_minutes = 15;   // for the engine's model
    double model_poll_s = 3;
    double gen_timeout_s = toolkit::GEN_TIMEOUT_S;  // one whole take
    double retry_pause_s = toolkit::takes::RETRY_PAUSE_S;
};

// The first engine's address with this shard's port put in: scheme (http when none), host (127.0.0.1 when
// none), the port, path ("/" when none); user part, query and fragment dropped.
std::string server_for_port(std::string_view tts_server, long long port);

// True as soon as a plain GET of url answers 2xx; false once `minutes` have passed. Says once that it waits.
bool wait_for_server(const std::string& url, double minutes = 15, const Waits& waits = {});

// EPISODE_VOICE_PARAMS as a JSON object, else the configuration's voice.params, else empty.
kv::json::Json _voice_params(const std::filesystem::path& ep_dir);

// The engine client of this shard: the reference clip and the voice params, no per-take fields.
toolkit::TTS25Client client_for(const std::string& server, const Settings& s, const Waits& waits = {});

// How a take is made here: the settings' ffmpeg, the run's limits and the shard's attempt line.
toolkit::takes::TakeSetup take_setup(const Settings& s, const Waits& waits = {});

// One take of `text` at dest (no seed, default temperature), up to `tries` attempts; false when all failed.
bool make_clip_retry(const toolkit::TTS25Client& client, const std::string& text, const std::filesystem::path& dest,
                     const toolkit::takes::TakeSetup& setup, int tries = TRIES);

// The take of chunk k (counting from 1): NN.wav, NN at least two digits.
std::filesystem::path take_path(const std::filesystem::path& output_dir, long long k);

// Whether chunk's take at dest is to be recorded for `text`: a take of the least size whose sidecar holds
// exactly the text is current; one without a readable sidecar is adopted (its sidecar written now).
enum class Resume { record, current, adopted };
Resume resume_check(const std::filesystem::path& dest, const std::string& text);

// The command line.
struct Args {
    long long port = 0, start = 0, end = 0;
};
// Its outcome: the numbers, or the end of the program with `code` after `out` (stdout) and `err` (stderr).
struct Parsed {
    std::optional<Args> args;
    int code = 0;
    std::string out, err;
};
Parsed parse_args(const std::vector<std::string>& argv, std::string_view prog = "splitvoice");

// The markers of the stretch as given on the command line.
std::filesystem::path marker(const std::filesystem::path& output_dir, const Args& a, std::string_view suffix);

// The run; its exit status: 0 with the .done marker written, 1 with the .fail marker written. An error that
// ends the run outside these (the folder, the script, the engine's model) is thrown as a three-line stop
// (toolkit::cleanup::Stop) and leaves no marker.
int run(const Args& a, const Settings& s, const Waits& waits = {});

}  // namespace splitvoice
