#pragma once
// The one owner of what a run starts: every server and working program a run starts goes through start()
// (or is recorded with add()), so that nothing it started outlives it, whichever way it ends.
//
//   - Every child carries this run's mark in its environment (OWNER_ENV = token(): "<pid>.<start time>"),
//     inherited by whatever it starts in turn, so even a process whose pid was never written down (a server
//     its launcher handed on to a session of its own) is found again by its mark.
//   - The run's record, <folder>/<token>.json, is on disk before its first child starts; each child is added
//     (pid, the start time /proc gives it, so a reused pid is never taken for it, its process group, port
//     and kind) and dropped again with forget() once it has ended. The record goes when close_all() is done.
//   - close_all(): on every way out of a run. Under HoldInterrupts, so a second signal cannot cut it short;
//     every live process of the run (recorded or marked) gets SIGTERM (its group too), then SIGKILL after
//     the grace period. Servers are asked to leave by their own protocol before it, by the caller.
//   - The watcher: start() first starts one for the run, a process of its own in a session of its own that
//     holds the other end of a socket only the run holds. A run ended outright (kill -9, the out-of-memory
//     killer) closes it by ending; the watcher then ends, as close_all() would, what the run recorded and
//     every process carrying its mark, within seconds. close_all() tells it to leave without ending anything.
//   - end_orphans(): a later run's first act, for what neither the run nor its watcher could end. The records
//     of runs that are no longer alive are read; their processes still alive with the recorded start time,
//     and every process carrying their mark, are ended; the records removed. It answers one description per
//     process ended.
//   - Working children (not servers) get a process group of their own, and every stopping signal this process
//     receives is forwarded to it at once (interrupt.h), so a signal to this process alone reaches them.
//
// Folders: set_folder() names where records go (an episode's ".korvane/owned"); without one, records are
// kept in memory only and close_all() still ends what is left.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/proc.h"

namespace kv::owned {

inline constexpr const char* OWNER_ENV = "KV_RUN_OWNER";
// Seconds a process is given between SIGTERM and SIGKILL.
inline constexpr double TERM_GRACE = 2.0;
// Seconds close_all() first lets processes that were asked to leave end on their own.
inline constexpr double SETTLE_GRACE = 1.0;

// Clock ticks since boot at which `pid` started (field 22 of /proc/<pid>/stat); -1 when there is no such
// process or it has ended (a zombie).
long long start_time(pid_t pid) noexcept;
// The process group of `pid`; -1 when unknown.
pid_t group_of(pid_t pid) noexcept;
// True when `pid` runs and started at `start`.
bool alive(pid_t pid, long long start) noexcept;

// This process's mark: "<pid>.<start time>".
const std::string& token();

struct Entry {
    int id = 0;
    pid_t pid = 0;
    long long start = -1;
    pid_t pgid = 0;  // 0: not a group of its own
    int port = 0;    // 0: none
    std::string kind;
    std::string label;
};

// Where this run's record is kept ("" : in memory only). Creates nothing yet.
void set_folder(const std::filesystem::path& folder);
std::filesystem::path folder();

// Writes the run's record (with no process yet) when it is not on disk: call it before starting a child.
void prepare();
// Records a process this run started; answers its id.
int add(pid_t pid, const std::string& kind, int port = 0, const std::string& label = "", pid_t pgid = 0);
// The process has ended (or was handed on): its entry goes.
void forget(int id);
std::vector<Entry> entries();

// Starts a child the owner records. `kind` says what it is ("engine", "judge", "toolkit"...). A detached
// child (a server) keeps its own session; any other gets a process group of its own that stopping signals
// are forwarded to. The child's environment carries the mark. Answers the child and its entry id.
std::pair<kv::proc::Child, int> start(const std::vector<std::string>& argv, kv::proc::Options options,
                                      const std::string& kind, int port = 0, const std::string& label = "");
// The watcher of this run (see the top of this file); 0 while it has none.
pid_t watcher();
// Ends the forwarding of a child started by start() and drops its entry (call once it has ended).
void done(int id);
// Adds the mark to an environment that is being built for a child.
void mark(kv::proc::Options& options);

// The live processes carrying the mark `token` (this process left out).
std::vector<pid_t> marked(const std::string& token);

// See the top of this file. Answers how many processes had to be ended.
int close_all(double grace = TERM_GRACE);

// See the top of this file.
std::vector<std::string> end_orphans(const std::filesystem::path& folder, double grace = TERM_GRACE);

// The first act of every program that starts servers or working programs where it works: its own record is
// to be kept in `folder`, and what dead runs recorded there is ended (end_orphans), before it starts
// anything.
std::vector<std::string> take_over(const std::filesystem::path& folder, double grace = TERM_GRACE);

}  // namespace kv::owned
