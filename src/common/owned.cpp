#include "common/owned.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "common/fs.h"
#include "common/interrupt.h"
#include "common/json.h"

namespace kv::owned {
namespace {

namespace stdfs = std::filesystem;
using Json = kv::json::Json;

constexpr double POLL_S = 0.02;
// After SIGKILL: how long the processes are given to be gone.
constexpr double KILL_WAIT_S = 1.0;
// How long a watcher that saw the run's socket close waits for the run to be gone.
constexpr double RUN_END_WAIT_S = 10.0;

std::mutex g_mutex;
stdfs::path g_folder;
std::vector<Entry> g_entries;
std::vector<int> g_used;  // the ports of the shared servers this run uses
int g_next_id = 0;
bool g_written = false;

// The watcher code below reads /proc with plain system calls into buffers of its own (proc.h): it runs in a
// copy of a process that may have had other threads, where nothing may allocate.

using kv::proc::proc_path;
using kv::proc::runs;
using kv::proc::start_time;
using kv::proc::Stat;

// The mark `pid` started with: OWNER_ENV's "<pid>.<start time>" in the environment it was given, as two
// numbers. False when it has none (or not one of that form).
bool mark_of(pid_t pid, long long& owner, long long& owner_start) noexcept {
    char path[64];
    proc_path(path, pid, "environ");
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const std::size_t name = std::char_traits<char>::length(OWNER_ENV);
    enum { NAME, OWNER, START, OTHER } part = NAME;
    std::size_t at = 0;  // within the entry's name
    long long first = 0, second = 0;
    bool digits = false;  // of the number being read
    bool found = false;
    const auto entry_ends = [&] {
        if (part == START && digits) {
            owner = first;
            owner_start = second;
            found = true;
        }
        part = NAME;
        at = 0;
        first = second = 0;
        digits = false;
    };
    char buf[4096];
    while (!found) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t k = 0; k < n && !found; ++k) {
            const char c = buf[k];
            if (c == '\0') {
                entry_ends();
            } else if (part == NAME) {
                if (at < name ? c != OWNER_ENV[at] : c != '=') part = OTHER;
                if (at++ == name) part = part == OTHER ? OTHER : OWNER;
            } else if (part == OWNER || part == START) {
                long long& number = part == OWNER ? first : second;
                if (c >= '0' && c <= '9' && number < LLONG_MAX / 10) {
                    number = number * 10 + (c - '0');
                    digits = true;
                } else if (c == '.' && part == OWNER && digits) {
                    part = START;
                    digits = false;
                } else {
                    part = OTHER;
                }
            }
        }
    }
    ::close(fd);
    // The last entry may lack its end.
    if (!found) entry_ends();
    return found;
}

// ---- the watcher ------------------------------------------------------------------------------------
//
// A run killed outright (SIGKILL, the out-of-memory killer) cannot end what it started. So before its first
// child starts, a run starts a watcher: a process of its own, in a session of its own (a signal to the run's
// group or terminal never reaches it), holding one end of a socket whose other end only the run holds. The
// run tells it each child it records and forgets; when the run ends, however it ends, the socket closes. A
// run that closed what it started says so first and the watcher just leaves; otherwise the watcher ends what
// the run recorded and everything that carries its mark, as the run's own clean-up would. It is a forked
// copy of the run that never runs a program: it makes only system calls and allocates nothing, since the run
// may have had other threads.

struct Note {
    std::int32_t op;
    std::int32_t pid;
    std::int64_t start;
    std::int32_t pgid;
    std::int32_t spare;
};
enum : std::int32_t { NOTE_ADD = 1, NOTE_FORGET = 2, NOTE_QUIT = 3, NOTE_USE = 4, NOTE_LEAVE = 5 };

int g_watch_fd = -1;    // this process's end of the watcher's socket
pid_t g_watch_for = 0;  // the process that started it: a forked copy has none of its own yet
pid_t g_watcher = 0;
// The run the watcher watches, as its mark names it.
long long g_run_pid = 0;
long long g_run_start = -1;

// In the watcher only: what the run recorded, and what it is ending.
struct Watched {
    pid_t pid;
    long long start;
    pid_t pgid;
};
constexpr int WATCHED_MOST = 512;
Watched g_watched[WATCHED_MOST];
int g_watched_n = 0;
// In the watcher only: the ports of the shared servers the run uses.
int g_ports[64];
int g_ports_n = 0;
constexpr int ENDING_MOST = 2048;
Watched g_ending[ENDING_MOST];
int g_ending_n = 0;

double monotonic_now() noexcept {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void pause_briefly() noexcept {
    timespec ts{0, static_cast<long>(POLL_S * 1e9)};
    ::nanosleep(&ts, nullptr);
}

bool still_there(const Watched& w) noexcept {
    return runs(w.pid, w.start);
}

void end_with(const Watched& w) noexcept {
    for (int i = 0; i < g_ending_n; ++i)
        if (g_ending[i].pid == w.pid) return;
    if (g_ending_n < ENDING_MOST) g_ending[g_ending_n++] = w;
}

// Every live process carrying the run's mark, and the mark of a process being ended (a program the run
// started that started its own), the watcher left out.
void take_marked() noexcept {
    const pid_t self = ::getpid();
    bool more = true;
    for (int pass = 0; more && pass < 8; ++pass) {
        more = false;
        kv::proc::each_process([&](pid_t pid) {
            if (pid == self) return;
            for (int i = 0; i < g_ending_n; ++i)
                if (g_ending[i].pid == pid) return;
            long long owner = 0, owner_start = 0;
            const long long start = start_time(pid);
            if (start < 0) return;
            if (!mark_of(pid, owner, owner_start)) return;
            bool ours = owner == g_run_pid && owner_start == g_run_start;
            for (int i = 0; i < g_ending_n && !ours; ++i)
                ours = owner == g_ending[i].pid && owner_start == g_ending[i].start;
            if (!ours) return;
            end_with({pid, start, 0});
            more = true;
        });
    }
}

void signal_ending(int sig) noexcept {
    for (int i = 0; i < g_ending_n; ++i) {
        const Watched& w = g_ending[i];
        if (!still_there(w)) continue;
        Stat st;
        // The group only while its leader is still the process recorded: the number is not reused then.
        if (w.pgid > 0 && kv::proc::read_stat(w.pid, st) && st.pgrp == w.pgid) ::kill(-w.pgid, sig);
        ::kill(w.pid, sig);
    }
}

bool ending_gone_within(double seconds) noexcept {
    const double until = monotonic_now() + seconds;
    for (;;) {
        bool any = false;
        for (int i = 0; i < g_ending_n && !any; ++i) any = still_there(g_ending[i]);
        if (!any) return true;
        if (monotonic_now() >= until) return false;
        pause_briefly();
    }
}

// The watcher's own start: nothing of the run's but its end of the socket (no terminal, no pipe a reader
// waits on, no folder held, none of the run's signal handlers or blocked signals).
void watcher_settles(int line) noexcept {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &dfl, nullptr);
    struct sigaction ign = dfl;
    ign.sa_handler = SIG_IGN;
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGPIPE}) ::sigaction(sig, &ign, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const int kept = ::fcntl(line, F_DUPFD, 10);
    if (kept < 0) ::_exit(1);
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd < 3; ++fd) {
        if (null >= 0)
            ::dup2(null, fd);
        else
            ::close(fd);
    }
    if (::dup2(kept, 3) < 0) ::_exit(1);
    ::close_range(4, ~0U, 0);
    if (::chdir("/") != 0) {
    }
}

// ---- servers runs share ---------------------------------------------------------------------------------
//
// <servers folder>/<port>/ holds "lock" (taken with flock by whoever reads or changes the rest), "server"
// (the server a run started there: "<mark owner> <mark start> <pid> <start> <pgid>", the mark its processes
// carry in place of a run's) and one empty file "u.<pid>.<start>" for each run that uses it. A kill at any
// moment leaves each file whole: a user is one name, the server one short write made before its user is.
// These are plain system calls into buffers of their own, allocating nothing: the watcher reads them too.

constexpr std::size_t SPATH = 512;
char g_servers_base[SPATH] = {};  // set before any watcher is forked
constexpr int USED_MOST = 64;

struct ServerRec {
    long long mark_owner = 0, mark_start = 0;
    pid_t pid = 0;
    long long start = -1;
    pid_t pgid = 0;
};

// Appends `text` to `out` at `at`; false when it does not fit.
bool put(char* out, std::size_t size, std::size_t& at, const char* text) noexcept {
    while (*text) {
        if (at + 1 >= size) return false;
        out[at++] = *text++;
    }
    out[at] = '\0';
    return true;
}

bool put_number(char* out, std::size_t size, std::size_t& at, long long n) noexcept {
    char digits[24];
    int k = 0;
    const bool negative = n < 0;
    unsigned long long v =
        negative ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    do {
        digits[k++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v > 0 && k < 23);
    if (negative) digits[k++] = '-';
    char text[25];
    int t = 0;
    while (k > 0) text[t++] = digits[--k];
    text[t] = '\0';
    return put(out, size, at, text);
}

// "u.<pid>.<start>".
bool user_name(char (&out)[64], long long pid, long long start) noexcept {
    std::size_t at = 0;
    out[0] = '\0';
    return put(out, sizeof out, at, "u.") && put_number(out, sizeof out, at, pid) &&
           put(out, sizeof out, at, ".") && put_number(out, sizeof out, at, start);
}

// Reads whole numbers separated by spaces or dots from `text`; answers how many.
int numbers_in(const char* text, std::size_t n, long long* into, int most) noexcept {
    int found = 0;
    std::size_t i = 0;
    while (i < n && found < most) {
        while (i < n && !(text[i] >= '0' && text[i] <= '9') && text[i] != '-') ++i;
        if (i >= n) break;
        const bool negative = text[i] == '-';
        if (negative) ++i;
        long long v = 0;
        bool digits = false;
        for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
            if (v < LLONG_MAX / 10) v = v * 10 + (text[i] - '0');
            digits = true;
        }
        if (digits) into[found++] = negative ? -v : v;
    }
    return found;
}

// The port's folder, made when missing, and its lock, taken; -1 when either cannot be had.
int lock_port(int port, int& dir) noexcept {
    dir = -1;
    if (!g_servers_base[0] || port <= 0 || port > 65535) return -1;
    char path[SPATH];
    std::size_t at = 0;
    if (!put(path, sizeof path, at, g_servers_base) || !put(path, sizeof path, at, "/") ||
        !put_number(path, sizeof path, at, port))
        return -1;
    ::mkdir(path, 0700);
    dir = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return -1;
    const int lock = ::openat(dir, "lock", O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lock < 0) {
        ::close(dir);
        dir = -1;
        return -1;
    }
    while (::flock(lock, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        ::close(lock);
        ::close(dir);
        dir = -1;
        return -1;
    }
    return lock;
}

void unlock_port(int lock, int dir) noexcept {
    if (lock >= 0) ::close(lock);  // closing lets the lock go
    if (dir >= 0) ::close(dir);
}

// The users that still run; those that do not are taken off.
int live_users(int dir) noexcept {
    const int list = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (list < 0) return 1;  // cannot tell: somebody may
    int live = 0;
    alignas(struct dirent64) char buf[4096];
    for (;;) {
        const long n = ::syscall(SYS_getdents64, list, buf, sizeof buf);
        if (n <= 0) break;
        for (long at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(buf + at);
            at += entry->d_reclen;
            const char* name = entry->d_name;
            if (name[0] != 'u' || name[1] != '.') continue;
            long long nums[2] = {0, -1};
            std::size_t len = 0;
            while (name[len]) ++len;
            if (numbers_in(name + 2, len - 2, nums, 2) == 2 && nums[0] > 0 && nums[0] <= INT32_MAX &&
                runs(static_cast<pid_t>(nums[0]), nums[1]))
                ++live;
            else
                ::unlinkat(dir, name, 0);
        }
    }
    ::close(list);
    return live;
}

bool read_server(int dir, ServerRec& rec) noexcept {
    const int fd = ::openat(dir, "server", O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[256];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) < 0 && errno == EINTR) {
    }
    ::close(fd);
    if (n <= 0) return false;
    long long nums[5] = {0, 0, 0, -1, 0};
    const int found = numbers_in(buf, static_cast<std::size_t>(n), nums, 5);
    if (found < 2) return false;
    rec.mark_owner = nums[0];
    rec.mark_start = nums[1];
    if (found == 5 && nums[2] > 0 && nums[2] <= INT32_MAX) {
        rec.pid = static_cast<pid_t>(nums[2]);
        rec.start = nums[3];
        rec.pgid = nums[4] > 0 && nums[4] <= INT32_MAX ? static_cast<pid_t>(nums[4]) : 0;
    }
    return true;
}

bool write_server(int dir, const ServerRec& rec) noexcept {
    char text[160];
    std::size_t at = 0;
    text[0] = '\0';
    if (!put_number(text, sizeof text, at, rec.mark_owner) || !put(text, sizeof text, at, " ") ||
        !put_number(text, sizeof text, at, rec.mark_start) || !put(text, sizeof text, at, " ") ||
        !put_number(text, sizeof text, at, rec.pid) || !put(text, sizeof text, at, " ") ||
        !put_number(text, sizeof text, at, rec.start) || !put(text, sizeof text, at, " ") ||
        !put_number(text, sizeof text, at, rec.pgid) || !put(text, sizeof text, at, "\n"))
        return false;
    // Under the port's lock, so no reader sees it half written; a new name then a rename, so a kill
    // meanwhile leaves the old one whole.
    const int fd = ::openat(dir, "server.new", O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool written = ::write(fd, text, at) == static_cast<ssize_t>(at);
    ::close(fd);
    if (!written || ::renameat(dir, "server.new", dir, "server") != 0) {
        ::unlinkat(dir, "server.new", 0);
        return false;
    }
    return true;
}

// The processes of the server: its own (while it is the process recorded), its group's and those carrying
// its mark. Answers how many are in `out`.
int server_processes(const ServerRec& rec, pid_t (&out)[256]) noexcept {
    int n = 0;
    const pid_t self = ::getpid();
    if (rec.pid > 0 && runs(rec.pid, rec.start)) out[n++] = rec.pid;
    kv::proc::each_process([&](pid_t pid) {
        if (pid == self || n >= 256 || (n > 0 && out[0] == pid)) return;
        Stat st;
        if (!kv::proc::read_stat(pid, st) || st.state == 'Z' || st.state == 'X') return;
        bool ours = rec.pgid > 0 && st.pgrp == rec.pgid && rec.pid > 0 && runs(rec.pid, rec.start);
        long long owner = 0, owner_start = 0;
        if (!ours && mark_of(pid, owner, owner_start))
            ours = owner == rec.mark_owner && owner_start == rec.mark_start;
        if (ours) out[n++] = pid;
    });
    return n;
}

// Ends the server: SIGTERM, `grace` seconds, SIGKILL. Answers how many of its processes ran.
int end_server_rec(const ServerRec& rec, double grace) noexcept {
    pid_t procs[256];
    int n = server_processes(rec, procs);
    const int ran = n;
    if (n == 0) return 0;
    if (rec.pgid > 0 && rec.pid > 0 && runs(rec.pid, rec.start)) ::kill(-rec.pgid, SIGTERM);
    for (int i = 0; i < n; ++i) ::kill(procs[i], SIGTERM);
    const double until = monotonic_now() + grace;
    while (monotonic_now() < until) {
        n = server_processes(rec, procs);
        if (n == 0) return ran;
        pause_briefly();
    }
    n = server_processes(rec, procs);
    for (int i = 0; i < n; ++i) ::kill(procs[i], SIGKILL);
    const double gone = monotonic_now() + KILL_WAIT_S;
    while (server_processes(rec, procs) > 0 && monotonic_now() < gone) pause_briefly();
    return ran;
}

// Under the port's lock: the run (pid, start) is no longer a user; when no user is left, the server a run
// started there is ended by `end` (or, when it answers false or is none, by signals) and its record goes.
// Answers 1 when it was ended here, 0 when it stays (users left, or none a run started), -1 on no record.
template <class End>
int release_port(int port, long long pid, long long start, End&& end, double grace) noexcept {
    int dir = -1;
    const int lock = lock_port(port, dir);
    if (lock < 0) return -1;
    char name[64];
    if (pid > 0 && user_name(name, pid, start)) ::unlinkat(dir, name, 0);
    int ended = 0;
    ServerRec rec;
    if (live_users(dir) == 0 && read_server(dir, rec)) {
        if (!end(rec)) end_server_rec(rec, grace);
        ::unlinkat(dir, "server", 0);
        ended = 1;
    }
    unlock_port(lock, dir);
    return ended;
}

[[noreturn]] void watch(int line) noexcept {
    watcher_settles(line);
    line = 3;
    for (;;) {
        Note note{};
        const ssize_t n = ::recv(line, &note, sizeof note, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the run has ended
        if (n != static_cast<ssize_t>(sizeof note)) continue;
        if (note.op == NOTE_QUIT) ::_exit(0);
        if (note.op == NOTE_ADD && g_watched_n < WATCHED_MOST) {
            g_watched[g_watched_n++] = {note.pid, note.start, note.pgid};
        } else if (note.op == NOTE_FORGET) {
            for (int i = 0; i < g_watched_n; ++i) {
                if (g_watched[i].pid != note.pid || g_watched[i].start != note.start) continue;
                g_watched[i] = g_watched[--g_watched_n];
                break;
            }
        } else if (note.op == NOTE_USE) {
            bool known = false;
            for (int i = 0; i < g_ports_n; ++i) known = known || g_ports[i] == note.pid;
            if (!known && g_ports_n < 64) g_ports[g_ports_n++] = note.pid;
        } else if (note.op == NOTE_LEAVE) {
            for (int i = 0; i < g_ports_n; ++i)
                if (g_ports[i] == note.pid) g_ports[i--] = g_ports[--g_ports_n];
        }
    }
    // The socket closes as the run ends, a moment before the run is gone from the process table. A run that
    // is still there after that moment has not ended (it ran another program in its place, or its end of the
    // socket was closed by mistake): what it started stays its own.
    const double until = monotonic_now() + RUN_END_WAIT_S;
    while (runs(static_cast<pid_t>(g_run_pid), g_run_start)) {
        if (monotonic_now() >= until) ::_exit(0);
        pause_briefly();
    }
    for (int i = 0; i < g_watched_n; ++i)
        if (still_there(g_watched[i])) end_with(g_watched[i]);
    take_marked();
    signal_ending(SIGTERM);
    if (!ending_gone_within(TERM_GRACE)) {
        // What they started while they were ending carries the mark too.
        take_marked();
        signal_ending(SIGKILL);
        ending_gone_within(KILL_WAIT_S);
    }
    // The run is no user of its shared servers any more; the last user's end ends the server.
    for (int i = 0; i < g_ports_n; ++i)
        release_port(
            g_ports[i], g_run_pid, g_run_start, [](const ServerRec&) { return false; }, TERM_GRACE);
    ::_exit(0);
}

void note_locked(std::int32_t op, pid_t pid, long long start, pid_t pgid) {
    if (g_watch_fd < 0 || g_watch_for != ::getpid()) return;
    const Note note{op, static_cast<std::int32_t>(pid), start, static_cast<std::int32_t>(pgid), 0};
    // A slow watcher never holds the run up: the record and the mark still find its processes. One that is
    // gone (ended by somebody) is started again by the next start().
    if (::send(g_watch_fd, &note, sizeof note, MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno != EAGAIN &&
        errno != EWOULDBLOCK && errno != EINTR) {
        ::close(g_watch_fd);
        g_watch_fd = -1;
        g_watcher = 0;
    }
}

// The servers folder, named once (before any watcher is forked): a folder of this account's own under the
// system's temporary folder, shared by every run on the machine as the ports are. Left unnamed (no record,
// each run keeps what it starts) when it is not a plain folder of this account's.
void name_servers_folder() {
    static std::once_flag once;
    std::call_once(once, [] {
        const std::string top = "/tmp/korvane-" + std::to_string(::getuid());
        const std::string dir = top + "/servers";
        for (const std::string& d : {top, dir}) {
            ::mkdir(d.c_str(), 0700);
            struct stat st {};
            if (::lstat(d.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
                (st.st_mode & 022) != 0)
                return;
        }
        if (dir.size() < SPATH) std::memcpy(g_servers_base, dir.c_str(), dir.size() + 1);
    });
}

// Starts this process's watcher when it has none. Without one (no socket, no fork) the run goes on: the next
// run's sweep of the record still ends what it leaves.
void watch_locked() {
    if (g_watch_fd >= 0 && g_watch_for == ::getpid()) {
        // Its end of the socket closed: the watcher was ended by somebody, and a new one takes over.
        pollfd p{g_watch_fd, POLLIN, 0};
        if (::poll(&p, 1, 0) == 0 || !(p.revents & (POLLHUP | POLLERR | POLLIN))) return;
    }
    if (g_watch_fd >= 0)
        ::close(g_watch_fd);  // a forked copy's line belongs to the process it was copied from
    g_watch_fd = -1;
    g_watcher = 0;
    g_run_pid = ::getpid();
    g_run_start = start_time(::getpid());
    name_servers_folder();
    int line[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, line) != 0) return;
    int told[2];
    if (::pipe2(told, O_CLOEXEC) != 0) {
        ::close(line[0]);
        ::close(line[1]);
        return;
    }
    const pid_t first = ::fork();
    if (first == 0) {
        // A session of its own, and a child of nobody once this copy has gone.
        ::setsid();
        const pid_t watcher = ::fork();
        if (watcher == 0) watch(line[1]);
        ssize_t ignored = ::write(told[1], &watcher, sizeof watcher);
        (void)ignored;
        ::_exit(0);
    }
    ::close(line[1]);
    ::close(told[1]);
    pid_t watcher = -1;
    if (first > 0) {
        ssize_t n;
        while ((n = ::read(told[0], &watcher, sizeof watcher)) < 0 && errno == EINTR) {
        }
        if (n != static_cast<ssize_t>(sizeof watcher)) watcher = -1;
        while (::waitpid(first, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    ::close(told[0]);
    if (watcher <= 0) {
        ::close(line[0]);
        return;
    }
    g_watch_fd = line[0];
    g_watch_for = ::getpid();
    g_watcher = watcher;
    for (const Entry& e : g_entries) note_locked(NOTE_ADD, e.pid, e.start, e.pgid);
    for (int port : g_used) note_locked(NOTE_USE, port, 0, 0);
}

// The run has closed what it started: its watcher leaves without ending anything.
void unwatch_locked() {
    if (g_watch_fd >= 0 && g_watch_for == ::getpid()) note_locked(NOTE_QUIT, 0, 0, 0);
    if (g_watch_fd >= 0) ::close(g_watch_fd);
    g_watch_fd = -1;
    g_watcher = 0;
}

stdfs::path record_path_locked() {
    if (g_folder.empty()) return {};
    return g_folder / (token() + ".json");
}

Json entry_json(const Entry& e) {
    Json j = Json::object();
    j["pid"] = e.pid;
    j["start"] = e.start;
    j["pgid"] = e.pgid;
    j["port"] = e.port;
    j["kind"] = e.kind;
    j["label"] = e.label;
    return j;
}

// Rewrites the run's record; a record that cannot be written must not stop the run (the mark still finds
// its processes).
void write_locked() {
    const stdfs::path path = record_path_locked();
    if (path.empty()) return;
    Json doc = Json::object();
    Json owner = Json::object();
    owner["pid"] = static_cast<long long>(::getpid());
    owner["start"] = start_time(::getpid());
    owner["token"] = token();
    doc["owner"] = owner;
    Json list = Json::array();
    for (const Entry& e : g_entries) list.push_back(entry_json(e));
    doc["processes"] = list;
    try {
        kv::fs::AtomicWriteOptions opts;
        opts.make_parents = true;
        kv::json::DumpOptions dump;
        dump.indent = 1;
        kv::fs::atomic_write(path, kv::json::dumps(doc, dump) + "\n", opts);
        g_written = true;
    } catch (const std::exception&) {
    }
}

struct Target {
    pid_t pid;
    long long start;
    pid_t pgid;  // a group of its own to signal too, 0: none
};

bool target_alive(const Target& t) {
    return runs(t.pid, t.start);
}

void signal_targets(const std::vector<Target>& targets, int sig) {
    for (const Target& t : targets) {
        if (!target_alive(t)) continue;
        // The group only while its leader is still the process recorded: the number is not reused then.
        if (t.pgid > 0 && group_of(t.pid) == t.pgid) ::kill(-t.pgid, sig);
        ::kill(t.pid, sig);
    }
}

bool wait_gone(const std::vector<Target>& targets, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        bool any = false;
        for (const Target& t : targets) any = any || target_alive(t);
        if (!any) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::duration<double>(POLL_S));
    }
}

// Ends every target: SIGTERM, the grace period, SIGKILL. Answers how many were alive.
int end_targets(const std::vector<Target>& targets, double settle, double grace) {
    int live = 0;
    for (const Target& t : targets) live += target_alive(t) ? 1 : 0;
    if (live == 0) return 0;
    if (settle > 0 && wait_gone(targets, settle)) return 0;
    signal_targets(targets, SIGTERM);
    if (wait_gone(targets, grace)) return live;
    signal_targets(targets, SIGKILL);
    wait_gone(targets, KILL_WAIT_S);
    return live;
}

std::vector<Target> targets_of(const std::vector<Entry>& list, const std::string& mark_token) {
    std::vector<Target> out;
    std::set<pid_t> seen;
    for (const Entry& e : list) {
        if (e.pid <= 0 || !runs(e.pid, e.start)) continue;
        out.push_back({e.pid, e.start, e.pgid});
        seen.insert(e.pid);
    }
    for (pid_t pid : marked(mark_token)) {
        if (seen.count(pid)) continue;
        const long long s = start_time(pid);
        if (s >= 0) out.push_back({pid, s, 0});
    }
    return out;
}

std::string describe(const Entry& e) {
    std::string what = e.label.empty() ? e.kind : e.label;
    if (what.empty()) what = "a process";
    if (e.port > 0) what += " on port " + std::to_string(e.port);
    return what + " (pid " + std::to_string(e.pid) + ")";
}

}  // namespace

pid_t group_of(pid_t pid) noexcept {
    Stat st;
    return kv::proc::read_stat(pid, st) ? st.pgrp : -1;
}

const std::string& token() {
    // Made again in a forked copy of the process, which is a process of its own.
    static std::mutex m;
    static pid_t for_pid = 0;
    static std::string t;
    std::lock_guard<std::mutex> lock(m);
    if (for_pid != ::getpid()) {
        for_pid = ::getpid();
        t = std::to_string(static_cast<long long>(for_pid)) + "." + std::to_string(start_time(for_pid));
    }
    return t;
}

void set_folder(const stdfs::path& f) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_folder = f;
    g_written = false;
}

stdfs::path folder() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_folder;
}

void prepare() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_written) write_locked();
}

int add(pid_t pid, const std::string& kind, int port, const std::string& label, pid_t pgid) {
    std::lock_guard<std::mutex> lock(g_mutex);
    Entry e;
    e.id = ++g_next_id;
    e.pid = pid;
    e.start = start_time(pid);
    e.pgid = pgid;
    e.port = port;
    e.kind = kind;
    e.label = label;
    g_entries.push_back(e);
    write_locked();
    note_locked(NOTE_ADD, e.pid, e.start, e.pgid);
    return e.id;
}

void forget(int id) {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (const Entry& e : g_entries)
        if (e.id == id) note_locked(NOTE_FORGET, e.pid, e.start, e.pgid);
    const auto before = g_entries.size();
    std::erase_if(g_entries, [id](const Entry& e) { return e.id == id; });
    if (g_entries.size() != before) write_locked();
}

std::vector<Entry> entries() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_entries;
}

void mark(kv::proc::Options& options) {
    options.env_changes[OWNER_ENV] = token();
}

std::pair<kv::proc::Child, int> start(const std::vector<std::string>& argv, kv::proc::Options options,
                                      const std::string& kind, int port, const std::string& label) {
    // Nothing new starts once a stop was asked for.
    kv::check_interrupt();
    prepare();
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        watch_locked();
    }
    mark(options);
    const bool group = !options.detached;
    if (group) options.new_process_group = true;
    // The stopping signals wait on this thread until the new group is on the forwarding list, so none that
    // comes meanwhile misses the child.
    sigset_t stop, old;
    sigemptyset(&stop);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stop, sig);
    pthread_sigmask(SIG_BLOCK, &stop, &old);
    const int before = kv::interrupt_count();
    kv::proc::Child child;
    try {
        child = kv::proc::Child::start(argv, options);
    } catch (...) {
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        throw;
    }
    const pid_t pid = child.pid();
    if (group) kv::forward_to_group(pid);
    // One that another thread's handler took before the group was on the list.
    const bool missed = group && kv::interrupt_count() > before && kv::stop_signal() > 0;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (missed) ::kill(-pid, kv::stop_signal());
    const int id = add(pid, kind, port, label, group || options.detached ? pid : 0);
    return {std::move(child), id};
}

pid_t watcher() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_watch_for == ::getpid() ? g_watcher : 0;
}

void done(int id) {
    pid_t pid = 0;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        for (const Entry& e : g_entries)
            if (e.id == id) pid = e.pid;
    }
    if (pid > 0) kv::stop_forwarding(pid);
    forget(id);
}

std::vector<pid_t> marked(const std::string& mark_token) {
    std::vector<pid_t> out;
    // "<pid>.<start time>": two whole numbers.
    const std::size_t dot = mark_token.find('.');
    if (dot == std::string::npos || dot == 0 || dot > 18 || mark_token.size() - dot - 1 == 0 ||
        mark_token.size() - dot - 1 > 18 ||
        mark_token.find_first_not_of("0123456789.") != std::string::npos ||
        mark_token.find('.', dot + 1) != std::string::npos)
        return out;
    const long long want = std::stoll(mark_token.substr(0, dot));
    const long long want_start = std::stoll(mark_token.substr(dot + 1));
    const pid_t self = ::getpid();
    kv::proc::each_process([&](pid_t pid) {
        long long owner = 0, owner_start = 0;
        if (pid == self || start_time(pid) < 0 || !mark_of(pid, owner, owner_start)) return;
        if (owner == want && owner_start == want_start) out.push_back(pid);
    });
    return out;
}

int close_all(double grace) {
    kv::HoldInterrupts hold;
    std::vector<Entry> list = entries();
    const int ended = end_targets(targets_of(list, token()), SETTLE_GRACE, grace);
    for (const Entry& e : list)
        if (e.pgid > 0) kv::stop_forwarding(e.pgid);
    // The shared servers it still uses: the last user's end ends the server.
    for (int port : servers_used()) leave_server(port, nullptr);
    std::lock_guard<std::mutex> lock(g_mutex);
    g_entries.clear();
    unwatch_locked();
    const stdfs::path path = record_path_locked();
    if (!path.empty()) {
        std::error_code ec;
        stdfs::remove(path, ec);
    }
    g_written = false;
    return ended;
}

std::vector<std::string> end_orphans(const stdfs::path& dir, double grace) {
    kv::HoldInterrupts hold;
    std::vector<std::string> said;
    for (const std::string& name : kv::fs::list_dir(dir)) {
        if (name.size() < 6 || name.substr(name.size() - 5) != ".json") continue;
        const std::string mark_token = name.substr(0, name.size() - 5);
        if (mark_token == token()) continue;
        const stdfs::path path = dir / name;
        auto parsed = kv::json::try_load(path);
        Json doc = parsed.ok() && parsed.value.is_object() ? parsed.value : Json::object();
        const Json owner = doc.value("owner", Json::object());
        const long long owner_pid = owner.is_object() ? owner.value("pid", 0LL) : 0;
        const long long owner_start = owner.is_object() ? owner.value("start", -1LL) : -1;
        // A run that is still alive keeps its own.
        if (owner_pid > 0 && runs(static_cast<pid_t>(owner_pid), owner_start)) continue;
        std::vector<Entry> list;
        const Json procs = doc.value("processes", Json::array());
        if (procs.is_array()) {
            for (const Json& p : procs) {
                if (!p.is_object()) continue;
                Entry e;
                e.pid = static_cast<pid_t>(p.value("pid", 0LL));
                e.start = p.value("start", -1LL);
                e.pgid = static_cast<pid_t>(p.value("pgid", 0LL));
                e.port = static_cast<int>(p.value("port", 0LL));
                e.kind = p.value("kind", std::string());
                e.label = p.value("label", std::string());
                list.push_back(e);
            }
        }
        const std::vector<Target> targets = targets_of(list, mark_token);
        for (const Target& t : targets) {
            Entry known;
            known.pid = t.pid;
            known.kind = "a process";
            for (const Entry& e : list)
                if (e.pid == t.pid) known = e;
            said.push_back(describe(known));
        }
        end_targets(targets, 0.0, grace);
        std::error_code ec;
        stdfs::remove(path, ec);
    }
    return said;
}

std::vector<std::string> take_over(const stdfs::path& dir, double grace) {
    set_folder(dir);
    std::vector<std::string> said = end_orphans(dir, grace);
    for (std::string& s : sweep_servers(grace)) said.push_back(std::move(s));
    return said;
}

// ---- servers runs share ---------------------------------------------------------------------------------

stdfs::path servers_folder() {
    name_servers_folder();
    return g_servers_base;
}

void use_server(int port) {
    name_servers_folder();
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        watch_locked();
        if (std::find(g_used.begin(), g_used.end(), port) == g_used.end()) {
            g_used.push_back(port);
            note_locked(NOTE_USE, port, 0, 0);
        }
    }
    int dir = -1;
    const int lock = lock_port(port, dir);
    if (lock < 0) return;
    char name[64];
    if (user_name(name, ::getpid(), start_time(::getpid()))) {
        const int fd = ::openat(dir, name, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) ::close(fd);
    }
    unlock_port(lock, dir);
}

std::optional<kv::proc::Child> start_server(const std::vector<std::string>& argv, kv::proc::Options options,
                                            int port, const std::string& kind, const std::string& label) {
    kv::check_interrupt();
    use_server(port);
    int dir = -1;
    const int lock = lock_port(port, dir);
    // No shared record here: the run keeps the server as its own.
    if (lock < 0) return start(argv, std::move(options), kind, port, label).first;
    struct Unlock {
        int lock, dir;
        ~Unlock() { unlock_port(lock, dir); }
    } unlock{lock, dir};
    ServerRec rec;
    pid_t procs[256];
    // Another run started one there meanwhile: this run uses that one.
    if (read_server(dir, rec) && server_processes(rec, procs) > 0) return std::nullopt;
    rec = ServerRec{};
    rec.mark_start = static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(
                                                std::chrono::system_clock::now().time_since_epoch())
                                                .count());
    // The mark first, so whatever the server starts is found even when this run is killed in between.
    write_server(dir, rec);
    options.env_changes[OWNER_ENV] = std::to_string(rec.mark_owner) + "." + std::to_string(rec.mark_start);
    options.detached = true;
    kv::proc::Child child;
    try {
        child = kv::proc::Child::start(argv, options);
    } catch (...) {
        ::unlinkat(dir, "server", 0);
        throw;
    }
    rec.pid = child.pid();
    rec.start = start_time(rec.pid);
    rec.pgid = rec.pid;
    write_server(dir, rec);
    return child;
}

std::vector<int> servers_used() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_used;
}

bool leave_server(int port, const std::function<bool()>& close) {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        const auto at = std::find(g_used.begin(), g_used.end(), port);
        if (at == g_used.end()) return false;
        g_used.erase(at);
        note_locked(NOTE_LEAVE, port, 0, 0);
    }
    kv::HoldInterrupts hold;
    bool answered = false;
    release_port(
        port, ::getpid(), start_time(::getpid()),
        [&](const ServerRec&) {
            try {
                answered = close && close();
            } catch (const std::exception&) {
            }
            return answered;
        },
        TERM_GRACE);
    return answered;
}

std::vector<std::string> sweep_servers(double grace) {
    kv::HoldInterrupts hold;
    std::vector<std::string> said;
    const stdfs::path base = servers_folder();
    if (base.empty()) return said;
    for (const std::string& name : kv::fs::list_dir(base)) {
        if (name.empty() || name.size() > 5 || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const int port = std::stoi(name);
        int ran = 0;
        release_port(
            port, 0, -1,
            [&](const ServerRec& rec) {
                ran = end_server_rec(rec, grace);
                return true;
            },
            grace);
        if (ran > 0) said.push_back("a server on port " + std::to_string(port) + " no run uses any more");
    }
    return said;
}

}  // namespace kv::owned
