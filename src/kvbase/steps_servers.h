#pragma once
// The local servers the steps share with other processes (speech engines from port 7860 up, the picture
// judge on 7870, all on 127.0.0.1): their addresses, the probe, the detached start and the request to
// leave; how many engines run and the commands that start them; where the picture judge runs; and where
// the card gate's lines go.
//
// A server that already answers on its port is used unchanged and left alone; a run closes only the
// servers it started itself. Probes never throw: a silent server is false.
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/json.h"
#include "kvbase/config.h"
#include "kvbase/errors.h"
#include "kvbase/gpu_gate.h"
#include "kvbase/vram.h"

namespace kvbase::steps {

class Context;

inline constexpr const char* DEFAULT_HOST = "127.0.0.1";
inline constexpr int JUDGE_PORT = 7870;
// Seconds waited after a judge that left the card for a higher pipeline has freed its port.
inline constexpr double CARD_SETTLE_S = 2.0;
// The launchers the installer writes into the install root.
inline constexpr const char* ENGINE_LAUNCHER = "launch_tts.sh";
inline constexpr const char* JUDGE_LAUNCHER = "launch_vision.sh";
// Where the installer's launchers find their servers, beside themselves: a folder each, holding the
// server's program.
inline constexpr const char* ENGINE_FOLDER = "engines/speech";
inline constexpr const char* JUDGE_FOLDER = "engines/vision";
inline constexpr const char* SERVER_PROGRAM = "serve";

// ---- addresses, probe, start, shutdown -------------------------------------------------------------------

// The port of a server address ("http://127.0.0.1:7861/"); `dflt` when it names none, 0, or a bad one.
// A bare "host:port" without "//" names no server part and gives `dflt`.
int _port_of(const std::string& url, int dflt = vram::BASE_PORT);
// The host of a server address, lower-cased, without user part or IPv6 brackets; `dflt` when none.
std::string _host_of(const std::string& url, const std::string& dflt = DEFAULT_HOST);
// The server address under `key` for a step to use: "" when none is set (the default port then applies);
// refuses with a KVError one that is not an http address with a port from 1 to 65535, when it names one.
std::string server_url(const config::Config& cfg, const std::string& key);
// (host in lower case, port) of a server address read as the doctor probes it: no port, or port 0, is 443 for
// https and 80 otherwise; ("", 0) for an address without a host, or with a port that is not 0 to 65535.
std::pair<std::string, int> split_address(std::string_view url);
// The doctor's words for a speech engine address it cannot probe, and the setting to mend, named as the
// file in use spells it.
std::string unprobeable_address(const std::string& url);
std::string address_fix(const config::Config& cfg);
// voice.server_url for a step that starts or asks a speech engine: the address the doctor probes, trimmed, or
// "" when unset. One the doctor calls unusable is refused in its words, never replaced by the default port;
// one that is not http with a port from 1 to 65535 is refused as server_url refuses it.
std::string voice_url(const config::Config& cfg);
// Something accepts TCP connections there (closed at once, nothing sent).
bool listening(const std::string& host, int port, double timeout = 2.0);

// A configured command line with a quotation mark that is never closed.
struct UnclosedQuote : std::invalid_argument {
    UnclosedQuote() : std::invalid_argument("No closing quotation") {}
};
// Splits a command line into words as a shell would, except that a backslash is an ordinary character;
// words lose their outer double quotes. Throws UnclosedQuote.
std::vector<std::string> _split_command(const std::string& text);

// Starts a server that outlives this run: its own session, no input, its output in its own log under the
// working folder's log folder (when it has one). Answers its process id. Throws kv::proc::StartError when it
// cannot be started.
// `env_changes` sets (a value) or removes (nothing) variables for this server alone. A server on a `port` is
// shared (kv::owned::start_server): this run is one of its users, and the last user's end ends it; 0, and
// nothing started, when a server another run started there still runs. Without a port the run's owner
// records it as `kind`, so the run's clean-up (or the next run) ends it when nobody closed it.
int _spawn_detached(const std::vector<std::string>& argv, const std::string& cwd = "",
                    const std::map<std::string, std::optional<std::string>>& env_changes = {},
                    const std::string& kind = "server", int port = 0);
// Ends a server this process started with _spawn_detached (its whole process group) when it still runs:
// one that never came to answer its request to leave must not stay on the card. True when it was ended.
bool _end_detached(int pid, double grace = 2.0);
// A launcher _spawn_detached started that has ended: its exit status (a signal gives its negative number)
// and the last lines it wrote to its log.
struct LauncherEnd {
    int code = 0;
    std::vector<std::string> last_lines;
    std::string log;  // "" when its output went nowhere
};
// How many of a failed launcher's last lines its refusal shows.
inline constexpr std::size_t LAUNCHER_TAIL_LINES = 8;
// The end of the launcher `pid` once it has ended; nothing while it runs or when it is not one of ours.
std::optional<LauncherEnd> _launcher_ended(int pid);
// Waits (at most `timeout` seconds) until something listens on the port or the launcher `pid` has ended;
// answers the launcher's end only when it ended with a failure status and nothing listens there. A
// launcher that hands its server on and ends with 0 is no failure: the server may still be loading.
std::optional<LauncherEnd> launcher_failed(int pid, const std::string& host, int port, double timeout);
// The refusal of a launcher that failed: `what` and `next` as the caller words them, why it is known to
// have failed, and its own last lines.
errors::KVError launcher_refusal(const LauncherEnd& end, const std::vector<std::string>& argv, int port,
                                 const std::string& what, const std::string& next);
// POST /shutdown with "{}": true only for status 200.
bool shutdown_engine(const std::string& host, int port, double timeout = 5.0);
// How long an engine a run started, silent when the run ends, is given to open its port and be closed.
inline constexpr double ENGINE_BIND_WAIT_S = 5.0;
// How long an engine that was asked to leave is given to free its port: closed means gone, so the next run
// never finds it still there.
inline constexpr double ENGINE_CLOSE_WAIT_S = 5.0;
// Closes an engine this run started (`pid` from _spawn_detached, when known): its request to leave; when it
// does not answer, its own process is ended while it is still ours, and one its launcher handed on gets
// ENGINE_BIND_WAIT_S to open its port and a second request. True when the engine answered a request.
bool close_started_engine(const std::string& host, int port, std::optional<int> pid);
// Something listens there and gives an HTTP answer (any status) to GET / within `timeout`: a server that is
// closing, or a port held by something else, does not.
bool answering(const std::string& host, int port, double timeout = 2.0);
// Waits (at most `timeout` seconds) until nothing listens on the port any more; true when it is free.
bool wait_port_free(const std::string& host, int port, double timeout);

// ---- engine count and launch commands --------------------------------------------------------------------

// voice.engines as 1..4, or nothing (the card decides).
std::optional<int> config_engines(const config::Config& cfg);

struct Decision {
    vram::Probe probe;
    int engines = 1;
    std::string source;  // "forced", "detected" or "unknown"
    std::string why;     // who forced the count; "" unless forced
};
// EPISODE_ENGINES, then voice.engines, then the card. Reads the card every time.
Decision engine_decision(const Context& ctx);
// The count for a card reading already made.
int decide_for(const Context& ctx, const vram::Probe& probe);
// Where a launcher's command takes the port.
inline constexpr std::string_view PORT_WORD = "{port}";
// The command that starts a speech engine, with PORT_WORD where the port goes: voice.engine_launcher read as
// a command (the port after it when it names none), else the install root's launcher, there or not; empty
// without either. KVError naming the setting when voice.engine_launcher cannot be read as a command.
std::vector<std::string> launcher_words(const config::Config& cfg);
// The command that starts ONE speech engine on `port`; empty when there is no launcher. KVError naming the
// setting when voice.engine_launcher cannot be read as a command.
std::vector<std::string> launcher_argv(const config::Config& cfg, int port);
// The command that starts the picture judge ("cpu" puts it on the processor); empty when its launcher is
// not an existing file. KVError naming the setting when vision.launcher cannot be read as a command.
std::vector<std::string> judge_argv(const config::Config& cfg, const std::string& device = "auto");
// A picture judge answers on its port, or a launcher would start one.
bool judge_set_up(const config::Config& cfg);

// What a server's launcher setting would start, read as the step that starts it reads it: the command, the
// program it runs (found as the start finds it: on PATH for a bare name) and the server that program starts,
// `serve` in the server's folder. Installed only when both are there and this account may run them.
struct Installed {
    // launcher_words: the port is written onto the program's name, which is there without it.
    enum class Lack { nothing, launcher, launcher_words, launcher_runs, folder, program, program_runs };
    std::vector<std::string> argv;  // the start command; empty when no launcher is set or installed
    std::string launcher;           // the program the command runs; "" without a command
    std::string folder;   // the server's folder: its setting, else the one beside an installer's launcher
    std::string program;  // <folder>/serve; "" without a folder
    Lack lack = Lack::nothing;
    std::string lacking;  // what is not there or cannot be run, one sentence; "" when installed
    std::string mend;     // the one next step that mends it; "" when installed
    bool installed() const { return lack == Lack::nothing; }
};
// The speech engine's launcher for `port` (launcher_argv) and voice.studio_dir. KVError as launcher_argv.
Installed engine_installed(const config::Config& cfg, int port);
// The picture judge's launcher (judge_argv, the file test aside) and vision.model_dir. KVError as judge_argv.
Installed judge_installed(const config::Config& cfg);

// ---- where the picture judge runs ------------------------------------------------------------------------

struct JudgePlan {
    bool alongside = true;            // the footage stage runs beside the voice stage this run
    std::string device = "auto";      // "auto": on the card; "cpu": on the processor
    std::optional<double> voice_gib;  // the card's share the voice keeps, for a judge that spreads itself
    std::string why;                  // one line for the screen, "" when there is nothing to say
};
JudgePlan judge_plan(const Context& ctx, const std::optional<vram::Probe>& probe = std::nullopt);
std::pair<bool, std::string> judge_alongside(const Context& ctx,
                                             const std::optional<vram::Probe>& probe = std::nullopt);
// Waits for a judge just started until GET /health answers 200 (true); false at once when it reports its
// model failed to load, or when the time is up.
// `given_up`, when set, is asked between the looks and ends the wait (false) once it says so.
bool judge_ready(const std::string& host, int port, double timeout,
                 const std::function<bool()>& given_up = nullptr);

// ---- the card gate's lines -------------------------------------------------------------------------------

// Prints "  " + line and flushes; nothing (a null callable) for a quiet context.
gpu_gate::Say _card_say(const Context& ctx);

// ---- the judge asker -------------------------------------------------------------------------------------

// The question function of the picture judge's reading route: the judge's address, prompt id to prompt,
// and the answer's length, time-out and grammar; prompt id to answer, or nothing on any failure.
struct AskOptions {
    int max_new = 80;
    double timeout = 600.0;
    std::string grammar;
    // When set, the ids whose answer came back but could not be read (nested past what is read) are added
    // here; those ids are left out of the answers, as unanswered ones are.
    std::vector<std::string>* unreadable = nullptr;
};
using AskReadFn = std::optional<kv::json::Json> (*)(const std::string& url, const kv::json::Json& prompts,
                                                    const AskOptions& options);
using Asker = std::function<std::optional<kv::json::Json>(
    const std::string& url, const kv::json::Json& prompts, const AskOptions& options)>;

// What the asker needs of the step that keeps the judge: whether the judge it started holds the card by
// the gate's grant, how to close it (false: it cannot be closed here) and how to start it again.
struct JudgeKeeper {
    bool card_asked = false;
    std::function<bool(Context&)> judge_leaves;
    std::function<void(Context&, const gpu_gate::Say&)> judge_up;
};
// `ask_read` itself (the very same function) when the judge was not started on the card by the gate's
// grant; otherwise an asker that offers the card at a pause point before every question.
Asker judge_asker(const JudgeKeeper& keeper, Context& ctx, AskReadFn ask_read,
                  const gpu_gate::Say& say = nullptr);

}  // namespace kvbase::steps
