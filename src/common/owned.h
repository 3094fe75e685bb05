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
//   - Servers runs share (a speech engine, a picture judge on its port): a server a run starts is no run's
//     own. It carries a mark of its own, not the run's, and is kept in a record of its port that every run
//     using it, started by itself or found answering, has its name on (servers_folder()/<port>, changed
//     under a file lock, so a kill at any moment leaves it readable). A run's end, by any means, takes its
//     name off: leave_server() at its own end, its watcher when it was killed, the next run's sweep when
//     both were. Whoever takes off the last name ends the server. A server started by hand has no record
//     and is never ended.
//
// Folders: set_folder() names where records go (an episode's ".korvane/owned"); without one, records are
// kept in memory only and close_all() still ends what is left.
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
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

// The process group of `pid`; -1 when unknown.
pid_t group_of(pid_t pid) noexcept;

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
// to be kept in `folder`, and what dead runs recorded there is ended (end_orphans), and so is every shared
// server that no run still running uses (sweep_servers), before it starts anything.
std::vector<std::string> take_over(const std::filesystem::path& folder, double grace = TERM_GRACE);

// ---- servers runs share (see the top of this file) -------------------------------------------------------

// Where the records of shared servers are kept: one folder of this account's for the machine; empty when
// it cannot be had (each run then keeps the servers it starts as its own).
std::filesystem::path servers_folder();
// This run uses the server on `port`: its name goes on the port's record, and its watcher learns of it.
void use_server(int port);
// Starts a server on `port` that this run uses (use_server) and does not own: detached, carrying the
// server's mark, recorded as the port's server. Nothing, and nothing started, when a server another run
// started there still runs: that one is used. Throws kv::proc::StartError.
std::optional<kv::proc::Child> start_server(const std::vector<std::string>& argv, kv::proc::Options options,
                                            int port, const std::string& kind, const std::string& label = "");
// The ports of the shared servers this run uses.
std::vector<int> servers_used();
// This run is done with the server on `port`: its name goes off the record. When it was the last name and a
// run started the server, `close` is asked to close it (its request to leave), and a server that does not
// answer it is ended outright; other runs' later looks wait meanwhile. True when `close` answered true.
bool leave_server(int port, const std::function<bool()>& close);
// Every record's names of runs no longer running go; a server a run started that nobody uses any more is
// ended. Answers one description per server ended.
std::vector<std::string> sweep_servers(double grace = TERM_GRACE);

}  // namespace kv::owned
