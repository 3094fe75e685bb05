#pragma once
// Running toolkit programs for the pipeline steps: live output on the screen and in a run log, the last
// lines kept for the error message, the stock keys in the child's environment, and a Ctrl+C that waits for
// the child and hands the interrupt (kv::Interrupted) back to the caller.
//
// Children are argv vectors, never a shell. Standard output and error come through one pipe, read as UTF-8
// (bad bytes become U+FFFD) and split at "\n", "\r\n" and a lone "\r" (a redrawn counter gives one line per
// redraw). Each line reaches the run log and the screen as soon as it is read: nothing is buffered here.
//
// Ctrl+C is seen only on the program's main thread (kv::install_sigint_handler() must have been called
// there); on other threads `run` simply runs to the end.
#include <sys/types.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kvbase::runner {

using Env = std::map<std::string, std::string>;

// A caller's value that removes the variable from the child's environment, inherited copies included. No
// real value can hold a NUL byte, so it cannot be mistaken for one.
inline const std::string UNSET{"\0unset", 6};

inline constexpr int TAIL_LINES = 25;       // output lines kept in a Result
inline constexpr int ERROR_TAIL_LINES = 8;  // of those, shown in run_or_raise's error

// The outcome of one finished child.
struct Result {
    int code = 0;                   // exit status (a signal that ended the child gives its negative number)
    double seconds = 0.0;           // wall-clock seconds of the run
    std::string log_path;           // as the caller gave it; "" when no log was kept
    std::vector<std::string> tail;  // the last TAIL_LINES output lines, oldest first, without line ends
    std::string label;              // the caller's name for the command

    Result() = default;
    Result(int code, double seconds, std::string log_path, std::vector<std::string> tail,
           std::string label = "");
    bool ok() const { return code == 0; }
};

// One command of a parallel batch.
// Told each line of a child's output (line end dropped) after it is logged and shown; what it throws is
// dropped, and the reading goes on.
using LineHook = std::function<void(const std::string&)>;

struct Job {
    std::vector<std::string> argv;
    std::string label;
    std::string cwd;       // "" : the program's current folder
    Env env;               // the caller's own variables for the child
    std::string log_path;  // "" : no log
    LineHook on_line;  // none: nothing is told; called on the job's reader thread

    Job(std::vector<std::string> argv, std::string label, std::string cwd = "", Env env = {},
        std::string log_path = "");
};

// How long the Ctrl+C handling waits (seconds). Tests shorten them; the defaults are the product's.
struct Waits {
    double after_interrupt = 10.0;  // for the child to stop by itself
    double after_terminate = 10.0;  // for a terminated child to go (run only)
    double slice = 0.5;             // run_parallel's waiting slice on the main thread
};
Waits waits();
void set_waits(const Waits& w);

// A copy-pasteable rendering of a command line, for display only: the shell's own quoting
// (kv::proc::shell_line), so the line pasted runs the very words shown.
std::string quote(const std::vector<std::string>& argv);

// The environment a child starts with: the program's own, the stock keys it leaves unset or blank, the
// caller's `env` over both (a value of UNSET removes that variable), and PYTHONUNBUFFERED=1 /
// PYTHONIOENCODING=utf-8 where still absent.
Env child_environment(const Env& env = {});

// The pid of the child that the thread `ident` is running through `run`, or nullopt.
std::optional<pid_t> live_process(std::thread::id ident);

// Runs `argv` to completion (see the top of this file). Never throws for a non-zero exit. Throws KVError
// when the command cannot be started; lets kv::Interrupted through after waiting for the child (and
// terminating it when it did not stop). A failure to write the log or the screen throws after the child
// has been terminated and waited for.
Result run(const std::vector<std::string>& argv, const std::string& cwd = "", const Env& env = {},
           const std::string& log_path = "", bool echo = true, const std::string& label = "",
           const LineHook& on_line = nullptr);

// `run`, with a non-zero exit turned into KVError(what, "<label> exited with code N", fix, the last lines
// and the log's path) and Ctrl+C into KVInterrupted(what, fix).
Result run_or_raise(const std::vector<std::string>& argv, const std::string& what, const std::string& fix,
                    const std::string& cwd = "", const Env& env = {}, const std::string& log_path = "",
                    bool echo = true, const std::string& label = "");

// Runs every job at once, each line echoed as "    [label] line"; answers one Result per job, in job order.
// A job that cannot be started throws KVError after the jobs already started have been terminated and
// waited for. Ctrl+C (main thread only): each started child is given `after_interrupt` seconds, then
// terminated, and kv::Interrupted goes on to the caller.
std::vector<Result> run_parallel(const std::vector<Job>& jobs, bool echo = true);

// --- stock keys ---

// Logical key name in the credentials file, and the variable that carries it to a child.
extern const std::vector<std::pair<std::string, std::string>> KEY_ENV;

// Names the credentials file for the whole process (trimmed; "" : the default search).
void set_credentials_file(const std::string& path);
// The credentials file in force: the one set, else EPISODE_CREDENTIALS, else
// LOCALAPPDATA / APPDATA / the home folder joined with "Korvane/credentials.json". Not checked.
std::string credentials_path();
// The "keys" object of the credentials file (UTF-8 without a byte-order mark): name to trimmed key, in the
// file's order, non-blank strings only. Empty on any problem; never throws.
std::vector<std::pair<std::string, std::string>> read_keys(const std::string& path = "");
// The key variables to add to `base` (the program's environment when null): those `base` leaves unset or
// blank and the credentials file gives.
Env key_environment(const Env* base = nullptr);

// %NAME%, $NAME and ${NAME} replaced (unset ones stay), a leading "~" made the home folder, then made
// absolute and normalised.
std::string expand_path(const std::string& path);

}  // namespace kvbase::runner
