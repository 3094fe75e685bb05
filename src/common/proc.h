#pragma once
// Child processes started from an argv vector (never through a shell), read line by line.
//
// Exit codes: wait(), wait_for() and poll() give the exit status for a normal exit and the negative signal
// number when a signal ended the child (-9 after SIGKILL, -15 after SIGTERM).
//
// On the main thread, the waits and read_line() also wake on Ctrl+C and throw kv::Interrupted (see
// interrupt.h) unless the Child was started with interruptible = false. The child itself is left running
// then; the caller decides whether to terminate() it.
//
// A Child is used from one thread; starting children from several threads at once is safe.
#include <sys/types.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace kv::proc {

using Deadline = std::chrono::steady_clock::time_point;
// No deadline: wait as long as it takes.
inline constexpr Deadline FOREVER = Deadline::max();
// A deadline `seconds` from now (negative or infinite: FOREVER).
Deadline after(double seconds);

enum class Output {
    Merged,    // stdout and stderr into one pipe (read as Stream::Out)
    Separate,  // two pipes
    Inherit,   // the parent's
    Null,      // /dev/null
    File,      // both appended to Options::log_file
};

enum class Input {
    Null,     // /dev/null (the default)
    Inherit,  // the parent's
    Pipe,     // write_stdin() / close_stdin()
};

// A program name without "/" is looked up on the child's PATH (the parent's when the child's environment has
// none), before the child changes its working folder.
struct Options {
    std::filesystem::path cwd;  // empty: the parent's
    // The whole environment; when absent, the parent's current environment.
    std::optional<std::map<std::string, std::string>> env;
    // Applied over that environment: a value sets the variable, nullopt removes it.
    std::map<std::string, std::optional<std::string>> env_changes;
    Output output = Output::Merged;
    Input input = Input::Null;
    std::filesystem::path log_file;  // for Output::File (opened for append, created when missing)
    // Its own session (setsid): no terminal, so the terminal's Ctrl+C does not reach it; it outlives the
    // parent. A detached Child is not ended when the Child object goes away. Give it Output::File (or Null)
    // so that it does not write into a pipe nobody reads once the parent is gone.
    bool detached = false;
    // Its own process group (implied by detached), so terminate(…, group = true) reaches its descendants.
    bool new_process_group = false;
    // Its own session (setsid) like a detached child, but with its pipes and ended with the Child object:
    // the terminal's Ctrl+C does not reach it, and its session id finds every process it starts.
    bool new_session = false;
    // Waits and reads on the main thread wake on Ctrl+C and throw kv::Interrupted.
    bool interruptible = true;
    // Two descriptors of the parent's that the child gets as its descriptors 3 and 4 (both or neither),
    // the only ones beyond 0..2 it inherits; the parent still owns and closes its copies.
    std::array<int, 2> fds_3_4{-1, -1};
};

// The child could not be started (program not found or not executable, bad working folder, …).
class StartError : public std::runtime_error {
  public:
    StartError(const std::string& message, int error_number)
        : std::runtime_error(message), errno_(error_number) {}
    int error_number() const noexcept { return errno_; }

  private:
    int errno_;
};

enum class Stream { Out, Err };

enum class ReadStatus {
    Line,     // `text` holds one line, without its line end
    Eof,      // every output pipe is closed and every line was delivered
    Timeout,  // the deadline passed first
};

struct ReadResult {
    ReadStatus status = ReadStatus::Eof;
    Stream stream = Stream::Out;
    std::string text;
};

// Splits bytes into lines at "\n", "\r\n" and a lone "\r" (a "\r" that ends one chunk and a "\n" that starts
// the next make one line end), and decodes each line as UTF-8 with U+FFFD for bad bytes.
class LineSplitter {
  public:
    // Appends the complete lines found in `bytes` to `lines`.
    void feed(std::string_view bytes, std::vector<std::string>& lines);
    // At end of input: the last line without a line end, if any.
    std::optional<std::string> finish();

  private:
    std::string partial_;
    bool after_cr_ = false;
};

class Child {
  public:
    // Throws StartError when the program cannot be started; std::invalid_argument for an empty argv.
    static Child start(const std::vector<std::string>& argv, const Options& options = {});

    Child();
    Child(Child&&) noexcept;
    Child& operator=(Child&&) noexcept;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    // A child still running is killed (SIGKILL; its whole group when it has its own) and reaped, unless it is
    // detached or was released.
    ~Child();

    bool valid() const noexcept;
    pid_t pid() const noexcept;

    // The next line from whichever output pipe has one first.
    ReadResult read_line(Deadline deadline = FOREVER);
    // The lines of `stream` that are left (each followed by "\n"), read up to EOF or the deadline; lines of
    // the other stream are dropped.
    std::string read_rest(Deadline deadline = FOREVER, Stream stream = Stream::Out);

    void write_stdin(std::string_view bytes);
    void close_stdin() noexcept;

    // The exit code (see the top of this file).
    int wait();
    std::optional<int> wait_for(Deadline deadline);
    std::optional<int> poll();
    std::optional<int> returncode() const noexcept;

    // SIGTERM, then SIGKILL when it has not ended after `grace` seconds; to the child or its whole process
    // group (when it has its own; the other members get the same grace period). Waits for the child and
    // returns its exit code; a child already collected gets no signal. Never throws Interrupted.
    int terminate(double grace, bool group = false);
    // SIGKILL to the child or its group, then waits for it.
    int kill(bool group = false);
    // Sends a signal without waiting; false when the child is already gone.
    bool send_signal(int signal, bool group = false) noexcept;

    // Lets the child run on: the Child no longer ends it when it goes away.
    void release() noexcept;

    // The raw bytes of both output pipes, appended to `out` and `err` as they come, read together so that
    // neither fills, up to the end of both (true) or the deadline (false). For a Child that no line has been
    // read from.
    bool read_bytes(std::string& out, std::string& err, Deadline deadline = FOREVER);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// Starts, collects every output line and waits; handy for short commands. When the deadline passes first, the
// child is killed (with its group when it has one) and timed_out is set.
struct Completed {
    int code = 0;
    std::string output;  // each line followed by "\n" (stdout, or both when merged)
    bool timed_out = false;
};
Completed run(const std::vector<std::string>& argv, const Options& options = {}, Deadline deadline = FOREVER);

// Starts with separate pipes (whatever options.output says), keeps standard output and standard error whole
// as raw bytes and waits. `started` (when given) learns the child's pid before anything is read. When the
// deadline passes first, the child is killed (with its group when it has one) and timed_out is set. Throws
// StartError as Child::start does.
struct Captured {
    int code = 0;
    std::string out;
    std::string err;
    bool timed_out = false;
};
Captured capture(const std::vector<std::string>& argv, const Options& options = {},
                 Deadline deadline = FOREVER, const std::function<void(pid_t)>& started = {});

// A word as a POSIX shell reads it back unchanged when pasted: as it stands when it holds only letters,
// digits and _ . / , : @ % + - (none of which a shell reads specially), else in single quotes, each single
// quote in it written '\''. An empty word is ''.
std::string shell_word(std::string_view word);
// A command shown for pasting into a shell: its words so quoted, one blank between them.
std::string shell_line(const std::vector<std::string>& argv);

// The program's full path: a name with a "/" is checked as it stands, other names are looked up on `path_var`
// (the PATH value; the current PATH when absent). Nothing when not found or not executable.
std::optional<std::filesystem::path> which(const std::string& name,
                                           const std::optional<std::string>& path_var = std::nullopt);

// ---- what /proc says of a process --------------------------------------------------------------------
// The one reading of whether a process runs, for every part of the program. Plain system calls into buffers
// of its own, allocating nothing: the runs' watcher reads it in a forked copy of a process that may have had
// other threads.

// The fields of /proc/<pid>/stat the program reads.
struct Stat {
    char state = 0;  // 'R', 'S', ... 'Z' (ended, not yet collected), 'X' (dead)
    pid_t ppid = 0;
    pid_t pgrp = 0;
    pid_t session = 0;
    long long start = -1;     // clock ticks since boot at which it started
    long long rss_pages = 0;  // resident pages
};
// False when there is no such process (or its line cannot be read).
bool read_stat(pid_t pid, Stat& out) noexcept;
// "/proc/<pid>/<leaf>" into `out`.
void proc_path(char (&out)[64], pid_t pid, const char* leaf) noexcept;
// The process runs: it is there and has not ended (one that ended and waits to be collected has ended).
// Where /proc does not show it, a process that signals reach (or refuse) runs.
bool runs(pid_t pid) noexcept;
// The clock ticks since boot at which `pid` started; -1 when it does not run.
long long start_time(pid_t pid) noexcept;
// `pid` runs and is the process that started at `start` (a reused number is another process).
bool runs(pid_t pid, long long start) noexcept;
// Calls `f(pid, data)` for every process /proc lists.
void for_each_process(void (*f)(pid_t, void*), void* data) noexcept;
template <class F>
void each_process(F&& f) {
    for_each_process([](pid_t pid, void* data) { (*static_cast<std::remove_reference_t<F>*>(data))(pid); },
                     &f);
}

// The owner a helper server ends with: when the environment variable `variable` holds the id of a live
// process, a watcher thread ends this process (exit status 0, no clean-up) as soon as that process has ended,
// even when this one was started detached through a launcher and is no child of it. True when watching.
// Unset or empty: nothing is watched; an id that names no live process ends this process at once.
bool exit_with_owner(const char* variable);

}  // namespace kv::proc
