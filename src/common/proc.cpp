/*
 * Starts child processes with fork and exec, carries their standard streams, waits for them and
 * ends them, and reads /proc to tell which processes are alive. Child::start() turns a failed exec
 * into a StartError; a started child keeps its pid, pipes and exit code in one State. Output goes
 * from poll_pipes() through read_raw(), either on as raw bytes or through LineSplitter into a
 * queue of decoded lines. The waiting loops look at the interrupt, the child and the deadline in
 * turn. run() and capture() chain start, read and wait-or-kill under a single deadline.
 */
#include "common/proc.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <system_error>
#include <thread>
#include <tuple>

#include "common/fs.h"
#include "common/interrupt.h"

extern char** environ;

namespace kv::proc {
namespace {

// The most one read takes from a pipe. The buffer of this size lies on the stack of read_raw(), so
// threads that read need room for it.
constexpr std::size_t READ_CHUNK = 65536;
// Without a pidfd, a wait for the child's end looks again this often (milliseconds).
constexpr int FALLBACK_POLL_MS = 10;

// What the child reports through the exec-status pipe when it cannot become the program.
struct ExecFailure {
    int stage;  // 0: working folder, 1: exec, 2: standard streams, 3: session
    int error;
};

// Exit codes are 0 to 255, so a negative number can stand for a signal: exit(3) gives 3, an end by
// SIGKILL gives -9.
int exit_code_of(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return -WTERMSIG(status);
    return -1;
}

// The result is in poll()'s terms: -1 waits without limit, 0 means the deadline has passed.
int timeout_ms(Deadline deadline) {
    if (deadline == FOREVER) return -1;
    auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return 0;
    // Rounded up, so that 0.3 ms left becomes 1 and not 0, which callers take for a deadline
    // already passed.
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    // The cap keeps the value inside an int. Callers loop, so a deadline 1500 seconds away is
    // simply waited for in two turns.
    return ms > 1000000 ? 1000000 : static_cast<int>(ms);
}

bool passed(Deadline deadline) {
    return deadline != FOREVER && std::chrono::steady_clock::now() >= deadline;
}

// Sets the descriptor to -1, so closing twice does nothing and cannot hit a number that has been
// given out again.
void close_fd(int& fd) noexcept {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Answers -1 when the system call is not known at build time or fails at run time; callers then
// fall back to looking again at intervals.
int open_pidfd(pid_t pid) noexcept {
#ifdef SYS_pidfd_open
    long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
        return static_cast<int>(fd);
    }
#endif
    (void)pid;
    return -1;
}

// Child side, between fork and exec: only async-signal-safe calls.
[[noreturn]] void child_fail(int status_fd, int stage) noexcept {
    // errno is copied before write() can change it. The record is far smaller than PIPE_BUF, so it
    // goes into the pipe in one piece.
    ExecFailure failure{stage, errno};
    ssize_t ignored = ::write(status_fd, &failure, sizeof failure);
    (void)ignored;
    ::_exit(127);
}

// Moves a descriptor out of 0..2 so that placing the standard streams cannot overwrite it.
int lift(int fd) noexcept {
    // A process started with a standard stream closed can get 0, 1 or 2 for a new pipe. Left
    // there, a pipe end at 1 would be lost when standard output is placed.
    if (fd >= 0 && fd < 3) return ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    return fd;
}

// dup2() leaves the copy without close-on-exec, which is what lets it live through exec. That
// holds only when the two numbers differ; the standard streams are lifted to 3 or above first for
// this reason.
bool place(int fd, int target) noexcept {
    if (fd < 0) return true;  // inherit
    return ::dup2(fd, target) >= 0;
}

std::string stage_text(int stage) {
    switch (stage) {
        case 0:
            return "cannot enter the working folder";
        case 1:
            return "cannot run the program";
        case 2:
            return "cannot set up its standard streams";
        default:
            return "cannot start a new session";
    }
}

// options.env replaces the whole inherited environment; env_changes are applied on top of either
// one, a change without a value removing the variable.
std::vector<std::string> build_env(const Options& options) {
    std::map<std::string, std::string> env;
    if (options.env) {
        env = *options.env;
    } else {
        for (char** p = environ; p && *p; ++p) {
            std::string_view entry(*p);
            // Split at the first "=", so "A=b=c" is A with the value "b=c". Entries with no name
            // are dropped, and of duplicates emplace() keeps the first.
            auto eq = entry.find('=');
            if (eq == std::string_view::npos || eq == 0) continue;
            env.emplace(std::string(entry.substr(0, eq)), std::string(entry.substr(eq + 1)));
        }
    }
    for (const auto& [key, value] : options.env_changes) {
        if (value)
            env[key] = *value;
        else
            env.erase(key);
    }
    std::vector<std::string> out;
    out.reserve(env.size());
    for (const auto& [key, value] : env) out.push_back(key + "=" + value);
    return out;
}

// An empty "PATH=" gives an empty string, not nullopt. The difference matters to which(): an empty
// one searches the current folder, nullopt makes it use this process's own PATH.
std::optional<std::string> path_of(const std::vector<std::string>& env) {
    for (const auto& entry : env)
        if (entry.rfind("PATH=", 0) == 0) return entry.substr(5);
    return std::nullopt;
}

// A process of the group that is still running.
bool group_has_live_member(pid_t pgid) noexcept {
    bool live = false;
    // The walk cannot be stopped early; once a live member is found, testing `live` first spares
    // the remaining /proc reads.
    each_process([&](pid_t pid) {
        Stat st;
        if (!live && read_stat(pid, st) && st.pgrp == pgid && st.state != 'Z' && st.state != 'X') live = true;
    });
    return live;
}

}  // namespace

Deadline after(double seconds) {
    // Written as !(seconds >= 0) so that NaN counts as no deadline too, like a negative number.
    // The upper limit keeps the conversion to clock ticks from overflowing. Zero gives a deadline
    // that has passed by the time it is looked at.
    if (!(seconds >= 0) || seconds > 1e9) return FOREVER;
    return std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                  std::chrono::duration<double>(seconds));
}

// ---- line splitting

void LineSplitter::feed(std::string_view bytes, std::vector<std::string>& lines) {
    std::size_t i = 0;
    // "a\r" followed by "\nb\n" in the next read gives "a" and "b", with no empty line between
    // them. The line was already handed over at the "\r", so a lone "\r" does not hold it back
    // until more bytes come.
    if (after_cr_ && !bytes.empty()) {
        after_cr_ = false;
        if (bytes[0] == '\n') i = 1;  // the "\n" of a "\r\n" split across two reads
    }
    while (i < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", i);
        // The unfinished tail is kept as undecoded bytes. A UTF-8 character cut in two by a read
        // is thus whole again when its line is decoded.
        if (end == std::string_view::npos) {
            partial_.append(bytes.substr(i));
            return;
        }
        partial_.append(bytes.substr(i, end - i));
        lines.push_back(fs::decode_utf8(partial_));
        partial_.clear();
        if (bytes[end] == '\r') {
            if (end + 1 < bytes.size()) {
                if (bytes[end + 1] == '\n') ++end;
            } else {
                after_cr_ = true;
            }
        }
        i = end + 1;
    }
}

// Called at the end of the stream: the text after the last line end is a line of its own, and
// nullopt says there was none. "a\nb" gives "b" here, "a\n" gives nothing.
std::optional<std::string> LineSplitter::finish() {
    after_cr_ = false;
    if (partial_.empty()) return std::nullopt;
    std::string line = fs::decode_utf8(partial_);
    partial_.clear();
    return line;
}

// ---- the child

struct Child::State {
    pid_t pid = -1;
    // True when the child leads a process group whose number is its own pid, which is what makes
    // -pid a valid target for a signal.
    bool own_group = false;
    bool detached = false;
    bool released = false;
    bool interruptible = true;
    // Set once the child has been collected, or found to have been collected elsewhere. From then
    // on signal() refuses, and pidfd is closed.
    std::optional<int> code;
    int pidfd = -1;
    int out_fd = -1;
    int err_fd = -1;
    int in_fd = -1;
    LineSplitter split_out;
    LineSplitter split_err;
    // Decoded lines not yet handed out. One read can complete many lines while read_line() answers
    // one at a time.
    std::deque<std::pair<Stream, std::string>> pending;

    ~State() {
        close_fd(out_fd);
        close_fd(err_fd);
        close_fd(in_fd);
        close_fd(pidfd);
    }

    // Collects the exit status when the child has ended (or waits for it when `block`).
    bool reap(bool block) noexcept {
        // The answer is remembered, so later calls do not run waitpid() again on a number that may
        // have passed to another process.
        if (code) return true;
        if (pid <= 0) return false;
        int status = 0;
        for (;;) {
            pid_t r = ::waitpid(pid, &status, block ? 0 : WNOHANG);
            if (r == pid) {
                code = exit_code_of(status);
                close_fd(pidfd);
                return true;
            }
            // Zero comes only with WNOHANG and means the child is still running.
            if (r == 0) return false;
            if (errno == EINTR) continue;
            // Somebody else collected it (SIGCHLD ignored); nothing is known of its status.
            code = 0;
            close_fd(pidfd);
            return true;
        }
    }

    // Only the main thread watches for interrupts, and only when an interrupt descriptor exists;
    // other threads wait for the child or the deadline alone.
    bool interrupts_here() const noexcept {
        return interruptible && kv::is_main_thread() && kv::interrupt_fd() >= 0;
    }

    // Waits for the end until the deadline; throws Interrupted on the main thread when `interruptible`.
    bool wait_until(Deadline deadline, bool may_interrupt) {
        const bool watch = may_interrupt && interrupts_here();
        for (;;) {
            if (watch) kv::check_interrupt();
            // The child is looked at before the deadline, so a deadline already passed still
            // collects a child that has ended. wait_for(after(0)) therefore works as a plain look.
            if (reap(false)) return true;
            int ms = timeout_ms(deadline);
            if (ms == 0) return false;
            pollfd fds[2];
            nfds_t n = 0;
            // A pidfd becomes readable when its process ends, so poll() wakes at once instead of
            // at the next look.
            if (pidfd >= 0) fds[n++] = {pidfd, POLLIN, 0};
            if (watch) fds[n++] = {kv::interrupt_fd(), POLLIN, 0};
            // Nothing wakes poll() at the child's end without a pidfd, so even an endless wait is
            // cut into steps of 10 ms.
            if (pidfd < 0 && (ms < 0 || ms > FALLBACK_POLL_MS)) ms = FALLBACK_POLL_MS;
            // Reached only without a pidfd, where ms is at most 10; the nanoseconds thus stay
            // below the one second that nanosleep() accepts.
            if (n == 0) {
                struct timespec ts {
                    0, static_cast<long>(ms) * 1000000L
                };
                ::nanosleep(&ts, nullptr);
            } else {
                ::poll(fds, n, ms);
            }
        }
    }

    bool signal(int sig, bool group) noexcept {
        if (code || pid <= 0) return false;  // once collected, the number may belong to another process
        // When the group cannot be signalled, the child itself still gets the signal through the
        // line below.
        if (group && own_group && ::kill(-pid, sig) == 0) return true;
        return ::kill(pid, sig) == 0;
    }

    // A member that has ended but is not yet collected (a zombie) does not count.
    bool group_alive() const noexcept {
        // kill() with signal 0 only asks whether the group exists, a cheap test that spares
        // walking /proc when it is gone. It also succeeds for a group of zombies, hence the second
        // test.
        return own_group && pid > 0 && ::kill(-pid, 0) == 0 && group_has_live_member(pid);
    }

    // One read from the pipe, added to `into`; at its end (or on an error) the pipe is closed. Nothing
    // happens when no byte was ready.
    void read_raw(int& fd, std::string& into) {
        char buf[READ_CHUNK];
        ssize_t n;
        do {
            n = ::read(fd, buf, sizeof buf);
        } while (n < 0 && errno == EINTR);
        if (n < 0 && errno == EAGAIN) return;
        if (n > 0)
            into.append(buf, static_cast<std::size_t>(n));
        else
            close_fd(fd);
    }

    void read_some(int& fd, LineSplitter& splitter, Stream stream) {
        std::string bytes;
        read_raw(fd, bytes);
        std::vector<std::string> lines;
        if (!bytes.empty()) {
            // Three outcomes are told apart: bytes came, the pipe ended (read_raw() set fd to -1),
            // or nothing was ready. Only the end may flush the splitter, or a line still being
            // written would be cut in two.
            splitter.feed(bytes, lines);
        } else if (fd < 0) {
            if (auto last = splitter.finish()) lines.push_back(std::move(*last));
        }
        for (auto& line : lines) pending.emplace_back(stream, std::move(line));
    }

    // Waits until an output pipe is readable (or a Ctrl+C is, when watched); false when the deadline passes
    // first.
    bool poll_pipes(Deadline deadline, bool watch, bool& out_ready, bool& err_ready) {
        // The caller makes sure that at least one pipe is open; with none and no deadline, poll()
        // would have nothing to wake it.
        for (;;) {
            pollfd fds[3];
            nfds_t n = 0;
            int out_at = -1, err_at = -1;
            if (out_fd >= 0) out_at = static_cast<int>(n), fds[n++] = {out_fd, POLLIN, 0};
            if (err_fd >= 0) err_at = static_cast<int>(n), fds[n++] = {err_fd, POLLIN, 0};
            if (watch) fds[n++] = {kv::interrupt_fd(), POLLIN, 0};
            int ms = timeout_ms(deadline);
            int ready = ::poll(fds, n, ms);
            if (ready < 0) {
                if (errno == EINTR) continue;
                throw std::system_error(errno, std::generic_category(), "cannot wait for the child's output");
            }
            // Time can run out before the deadline because timeout_ms() caps a single wait; then
            // the loop goes round again.
            if (ready == 0) {
                if (passed(deadline) || ms == 0) return false;
                continue;
            }
            // Any event counts, not just POLLIN: a hang-up or an error has to lead to a read too,
            // since it is the read that finds the end and closes the pipe. When only the interrupt
            // descriptor woke it, both flags are false and the caller's loop checks the interrupt.
            out_ready = out_at >= 0 && fds[out_at].revents;
            err_ready = err_at >= 0 && fds[err_at].revents;
            return true;
        }
    }
};

Child Child::start(const std::vector<std::string>& argv, const Options& options) {
    // Both conditions are needed below: argv[0] is looked up as the program, and an empty name
    // cannot be one.
    if (argv.empty() || argv[0].empty()) throw std::invalid_argument("a child needs a program name");

    const std::vector<std::string> env = build_env(options);
    std::string program = argv[0];
    if (program.find('/') == std::string::npos) {
        // The search uses the PATH the child will have, not this process's, so a changed PATH in
        // the options also decides which program is found. The child still sees argv[0] as it was
        // given.
        auto found = which(program, path_of(env));
        if (!found)
            throw StartError(
                "cannot start '" + program + "': " + std::strerror(ENOENT) + " (not found on PATH)", ENOENT);
        program = found->string();
    }

    // All strings and pointer arrays are made before fork(). Another thread may hold the
    // allocator's lock at that moment, and in the child nobody would ever release it. The pointers
    // borrow from argv and env, which outlive the exec.
    std::vector<char*> argv_c;
    argv_c.reserve(argv.size() + 1);
    for (const auto& a : argv) argv_c.push_back(const_cast<char*>(a.c_str()));
    argv_c.push_back(nullptr);
    std::vector<char*> env_c;
    env_c.reserve(env.size() + 1);
    for (const auto& e : env) env_c.push_back(const_cast<char*>(e.c_str()));
    env_c.push_back(nullptr);
    const std::string cwd = options.cwd.string();

    // Every descriptor made here is close-on-exec, so children that other threads start meanwhile get none.
    struct Fds {
        int v[10];
        Fds() {
            for (int& fd : v) fd = -1;
        }
        // Whatever is still in the table is closed on every way out, a thrown StartError included.
        // Ends handed to the Child are swapped for -1 first.
        ~Fds() {
            for (int& fd : v) close_fd(fd);
        }
    } fds;
    enum { STATUS_R, STATUS_W, OUT_R, OUT_W, ERR_R, ERR_W, IN_R, IN_W, NUL, LOG };
    auto make_pipe = [&](int r, int w) {
        int p[2];
        if (::pipe2(p, O_CLOEXEC) != 0)
            throw StartError(std::string("cannot make a pipe: ") + std::strerror(errno), errno);
        fds.v[r] = p[0];
        fds.v[w] = p[1];
    };
    make_pipe(STATUS_R, STATUS_W);
    const bool need_null = options.input == Input::Null || options.output == Output::Null;
    if (need_null) {
        fds.v[NUL] = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (fds.v[NUL] < 0)
            throw StartError(std::string("cannot open /dev/null: ") + std::strerror(errno), errno);
    }
    if (options.output == Output::File) {
        // Opened here and not in the child, so a relative log path counts from this process's
        // folder, not from options.cwd. O_APPEND puts each write at the current end of the file,
        // also when several processes share the log.
        fds.v[LOG] = ::open(options.log_file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
        if (fds.v[LOG] < 0)
            throw StartError("cannot open the log " + options.log_file.string() + ": " + std::strerror(errno),
                             errno);
    }
    if (options.output == Output::Merged || options.output == Output::Separate) make_pipe(OUT_R, OUT_W);
    if (options.output == Output::Separate) make_pipe(ERR_R, ERR_W);
    if (options.input == Input::Pipe) make_pipe(IN_R, IN_W);

    // -1 leaves the stream as inherited; place() skips it.
    int child_in = -1, child_out = -1, child_err = -1;
    switch (options.input) {
        case Input::Null:
            child_in = fds.v[NUL];
            break;
        case Input::Pipe:
            child_in = fds.v[IN_R];
            break;
        case Input::Inherit:
            break;
    }
    switch (options.output) {
        case Output::Merged:
            child_out = child_err = fds.v[OUT_W];
            break;
        case Output::Separate:
            child_out = fds.v[OUT_W];
            child_err = fds.v[ERR_W];
            break;
        case Output::Null:
            child_out = child_err = fds.v[NUL];
            break;
        case Output::File:
            child_out = child_err = fds.v[LOG];
            break;
        case Output::Inherit:
            break;
    }
    // setsid() makes the child a group leader as well, so all three options lead to a group
    // numbered like its pid.
    const bool own_group = options.detached || options.new_session || options.new_process_group;
    const int status_w = fds.v[STATUS_W];

    pid_t pid = ::fork();
    if (pid < 0) throw StartError(std::string("cannot start a process: ") + std::strerror(errno), errno);
    if (pid == 0) {
        const bool extra = options.fds_3_4[0] >= 0 && options.fds_3_4[1] >= 0;
        // With 3 and 4 to fill, everything else moves above them first.
        int status_fd = extra ? ::fcntl(status_w, F_DUPFD_CLOEXEC, 5) : lift(status_w);
        // The copies start at 5, so filling 3 and 4 below cannot overwrite one of them, whichever
        // numbers the originals had.
        int extra_a = extra ? ::fcntl(options.fds_3_4[0], F_DUPFD_CLOEXEC, 5) : -1;
        int extra_b = extra ? ::fcntl(options.fds_3_4[1], F_DUPFD_CLOEXEC, 5) : -1;
        if (status_fd < 0) status_fd = status_w;
        if (options.detached || options.new_session) {
            // setsid() fails for a group leader. A freshly forked child is never one, so it can be
            // called directly.
            if (::setsid() < 0) child_fail(status_fd, 3);
        } else if (options.new_process_group) {
            if (::setpgid(0, 0) < 0) child_fail(status_fd, 3);
        }
        // Exec resets handlers but keeps ignored signals ignored, and it keeps the signal mask.
        // Without this step and the one that empties the mask, the program would start with
        // whatever this process ignores or blocks.
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        ::sigaction(SIGPIPE, &dfl, nullptr);
        ::sigaction(SIGXFSZ, &dfl, nullptr);
        // A child of its own group hears an interrupt only from this program, which means it: the SIGINT and
        // SIGQUIT a shell ignores for a program it started in the background are not handed on to it.
        if (options.detached || options.new_session || options.new_process_group) {
            ::sigaction(SIGINT, &dfl, nullptr);
            ::sigaction(SIGQUIT, &dfl, nullptr);
        }
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);

        // Merged output uses one descriptor for both streams and is lifted once. All lifts come
        // before the first place(), since placing one stream could overwrite the source of the
        // next.
        int in = lift(child_in), out = lift(child_out), err = child_err == child_out ? out : lift(child_err);
        if (!place(in, 0) || !place(out, 1) || !place(err, 2)) child_fail(status_fd, 2);
        if (extra && (extra_a < 0 || extra_b < 0 || ::dup2(extra_a, 3) < 0 || ::dup2(extra_b, 4) < 0))
            child_fail(status_fd, 2);
        // The two ranges leave out status_fd, which is still needed to report a failed chdir or
        // exec and closes by itself on success. With status_fd at 5 the lower range is empty and
        // is skipped.
        if (extra) {
            // Nothing beyond 0..4 is handed on, not even descriptors opened without close-on-exec.
            if (status_fd > 5) ::close_range(5, static_cast<unsigned>(status_fd) - 1, 0);
            ::close_range(static_cast<unsigned>(status_fd) + 1, ~0U, 0);
        }
        // The folder is changed before the exec, so a program given as a relative path with a "/"
        // is looked for from the new folder.
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) child_fail(status_fd, 0);
        ::execve(program.c_str(), argv_c.data(), env_c.data());
        child_fail(status_fd, 1);
    }

    // The parent sets the group too, so a signal sent to the group right after the start cannot miss it.
    if (options.new_process_group && !options.detached && !options.new_session) ::setpgid(pid, pid);

    // The parent keeps only its own ends.
    for (int i : {int(STATUS_W), int(OUT_W), int(ERR_W), int(IN_R), int(NUL), int(LOG)}) close_fd(fds.v[i]);
    // A successful exec closes the child's end of the status pipe, and the read finds the end with
    // 0 bytes; any bytes mean failure. This needs the parent's own write end closed beforehand, or
    // the read would wait forever.
    ExecFailure failure{};
    std::size_t got = 0;
    while (got < sizeof failure) {
        ssize_t n = ::read(fds.v[STATUS_R], reinterpret_cast<char*>(&failure) + got, sizeof failure - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got > 0) {
        // The failed child has exited with 127 by itself; collecting it here leaves no zombie, as
        // no Child object will exist to do so.
        int status;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        std::string what = stage_text(failure.stage);
        std::string subject = failure.stage == 0 ? cwd : argv[0];
        throw StartError(what + " '" + subject + "': " + std::strerror(failure.error), failure.error);
    }

    Child child;
    auto& s = *child.state_;
    s.pid = pid;
    s.own_group = own_group;
    s.detached = options.detached;
    s.interruptible = options.interruptible;
    // The child has not been collected yet, so its pid cannot have gone to another process and the
    // pidfd refers to the right one.
    s.pidfd = open_pidfd(pid);
    std::swap(s.out_fd, fds.v[OUT_R]);
    std::swap(s.err_fd, fds.v[ERR_R]);
    std::swap(s.in_fd, fds.v[IN_W]);
    return child;
}

// A new Child has a State with pid -1, while one that was moved from has none at all. valid() is
// false for both.
Child::Child() : state_(std::make_unique<State>()) {}
Child::Child(Child&&) noexcept = default;
// The child held until now is moved into `dying`, whose destructor ends it by the usual rules:
// killed and collected unless it is detached, released or already collected. The check for
// self-assignment keeps a child from killing itself this way.
Child& Child::operator=(Child&& other) noexcept {
    if (this != &other) {
        Child dying(std::move(*this));
        state_ = std::move(other.state_);
    }
    return *this;
}

// A child still owned does not outlive its object: its group is killed and the exit status
// collected. Blocking is acceptable there because SIGKILL cannot be ignored. A detached or
// released child is merely collected if it has already ended.
Child::~Child() {
    if (!state_ || state_->pid <= 0) return;
    auto& s = *state_;
    if (s.code) return;
    if (s.detached || s.released) {
        s.reap(false);
        return;
    }
    s.signal(SIGKILL, true);
    s.reap(true);
}

bool Child::valid() const noexcept {
    return state_ && state_->pid > 0;
}
pid_t Child::pid() const noexcept {
    return state_ ? state_->pid : -1;
}

// Queued lines are handed out before the pipes are looked at, so Eof comes after the last line.
// Eof means that both pipes are closed, not that the child has ended: a process that inherited a
// pipe can hold it open longer, and a child without output pipes gives Eof at once.
ReadResult Child::read_line(Deadline deadline) {
    auto& s = *state_;
    const bool watch = s.interrupts_here();
    for (;;) {
        if (watch) kv::check_interrupt();
        if (!s.pending.empty()) {
            ReadResult r{ReadStatus::Line, s.pending.front().first, std::move(s.pending.front().second)};
            s.pending.pop_front();
            return r;
        }
        if (s.out_fd < 0 && s.err_fd < 0) return {ReadStatus::Eof, Stream::Out, {}};
        bool out_ready = false, err_ready = false;
        if (!s.poll_pipes(deadline, watch, out_ready, err_ready))
            return {ReadStatus::Timeout, Stream::Out, {}};
        // When both pipes are ready, the lines of standard output are queued first, so the order
        // between the two streams is not the order of writing.
        if (out_ready) s.read_some(s.out_fd, s.split_out, Stream::Out);
        if (err_ready) s.read_some(s.err_fd, s.split_err, Stream::Err);
    }
}

// Returns what it has at the end and at the deadline alike, without saying which. Lines of the
// other stream are dropped, and the last line gets a "\n" even if the child wrote none.
std::string Child::read_rest(Deadline deadline, Stream stream) {
    std::string out;
    for (;;) {
        ReadResult r = read_line(deadline);
        if (r.status != ReadStatus::Line) return out;
        if (r.stream == stream) {
            out += r.text;
            out += '\n';
        }
    }
}

// Blocks while the pipe is full and reads no output meanwhile. Calling it after close_stdin()
// throws logic_error.
void Child::write_stdin(std::string_view bytes) {
    auto& s = *state_;
    if (s.in_fd < 0) throw std::logic_error("the child's standard input is not a pipe");
    // A child that stopped reading must not end this process with SIGPIPE: hold the signal back here.
    sigset_t pipe_set, old_set;
    sigemptyset(&pipe_set);
    sigaddset(&pipe_set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_set, &old_set);
    int err = 0;
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(s.in_fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // The failed write left a SIGPIPE pending for this thread. It is taken off here, because
    // restoring the old mask would otherwise deliver it.
    if (err == EPIPE) {
        struct timespec zero {
            0, 0
        };
        sigset_t pending;
        sigpending(&pending);
        if (sigismember(&pending, SIGPIPE)) sigtimedwait(&pipe_set, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &old_set, nullptr);
    // Thrown only after the signal mask is back, so a caller that catches it goes on with its own
    // mask.
    if (err)
        throw std::system_error(err, std::generic_category(), "cannot write to the child's standard input");
}

// Gives the child the end of its input; programs that read until then would otherwise go on
// waiting.
void Child::close_stdin() noexcept {
    if (state_) close_fd(state_->in_fd);
}

int Child::wait() {
    state_->wait_until(FOREVER, true);
    return *state_->code;
}

std::optional<int> Child::wait_for(Deadline deadline) {
    if (state_->wait_until(deadline, true)) return state_->code;
    return std::nullopt;
}

std::optional<int> Child::poll() {
    state_->reap(false);
    return state_->code;
}

std::optional<int> Child::returncode() const noexcept {
    return state_ ? state_->code : std::nullopt;
}

// SIGTERM first, SIGKILL after the grace period. Interrupts are not watched here, so a Ctrl+C
// cannot break off the ending halfway.
int Child::terminate(double grace, bool group) {
    auto& s = *state_;
    if (s.pid <= 0) return -1;
    // Already collected: its number may be in use again, so no signal goes out (not to its group either).
    if (s.code || s.reap(false)) return *s.code;
    const bool whole = group && s.own_group;
    s.signal(SIGTERM, whole);
    // A negative grace is made 0, since after() would read it as no deadline at all.
    const Deadline end = after(grace < 0 ? 0 : grace);
    bool ended = s.wait_until(end, false);
    if (whole) {
        // The group's other members get the same grace period as the child itself.
        while (s.group_alive() && !passed(end)) {
            struct timespec ts {
                0, FALLBACK_POLL_MS * 1000000L
            };
            ::nanosleep(&ts, nullptr);
        }
        // Sent directly and not through signal(), which refuses once the child's own code has been
        // collected, as it often has by now while other members still run.
        if (s.group_alive()) ::kill(-s.pid, SIGKILL);
    }
    if (!ended) {
        s.signal(SIGKILL, whole);
        s.wait_until(FOREVER, false);
    }
    return *s.code;
}

int Child::kill(bool group) {
    auto& s = *state_;
    if (s.pid <= 0) return -1;
    if (s.code || s.reap(false)) return *s.code;
    const bool whole = group && s.own_group;
    s.signal(SIGKILL, whole);
    s.wait_until(FOREVER, false);
    // Looks once more after the child is collected, for members of the group that are still alive;
    // signal() would refuse at this point.
    if (whole && s.group_alive()) ::kill(-s.pid, SIGKILL);
    return *s.code;
}

bool Child::send_signal(int signal, bool group) noexcept {
    return state_ && state_->signal(signal, group);
}

void Child::release() noexcept {
    if (state_) state_->released = true;
}

// Appends undecoded bytes, and true means both pipes have ended. Bytes that read_line() has
// already taken into its queue or splitters do not show up here, so one child should be read in
// one way.
bool Child::read_bytes(std::string& out, std::string& err, Deadline deadline) {
    auto& s = *state_;
    const bool watch = s.interrupts_here();
    for (;;) {
        if (watch) kv::check_interrupt();
        if (s.out_fd < 0 && s.err_fd < 0) return true;
        bool out_ready = false, err_ready = false;
        if (!s.poll_pipes(deadline, watch, out_ready, err_ready)) return false;
        if (out_ready) s.read_raw(s.out_fd, out);
        if (err_ready) s.read_raw(s.err_fd, err);
    }
}

namespace {
// After the output was read (or the deadline came first): the exit code and whether the deadline passed, the
// child killed (with its group) when it did.
std::pair<int, bool> ending(Child& child, bool read_all, Deadline deadline, bool group) {
    // A child may close its output and run on, so its end is waited for under the same deadline.
    // One that exits with 3 in time gives {3, false}; one that had to be killed gives {-9, true}.
    if (read_all)
        if (auto code = child.wait_for(deadline)) return {*code, false};
    return {child.kill(group), true};
}
}  // namespace

Completed run(const std::vector<std::string>& argv, const Options& options, Deadline deadline) {
    Child child = Child::start(argv, options);
    Completed done;
    const bool group = options.detached || options.new_session || options.new_process_group;
    for (;;) {
        ReadResult r = child.read_line(deadline);
        if (r.status == ReadStatus::Timeout) {
            done.timed_out = true;
            break;
        }
        if (r.status == ReadStatus::Eof) break;
        if (r.stream == Stream::Out) {
            // Lines of standard error arrive here only with Output::Separate, and are then left
            // out of the result. With Merged they come as part of standard output.
            done.output += r.text;
            done.output += '\n';
        }
    }
    std::tie(done.code, done.timed_out) = ending(child, !done.timed_out, deadline, group);
    return done;
}

Captured capture(const std::vector<std::string>& argv, const Options& options, Deadline deadline,
                 const std::function<void(pid_t)>& started) {
    // Whatever output the caller chose is overridden, as both streams are needed apart. `started`
    // runs before anything is read or collected, so the pid it gets still belongs to this child.
    Options separate = options;
    separate.output = Output::Separate;
    Child child = Child::start(argv, separate);
    if (started) started(child.pid());
    Captured done;
    const bool group = options.detached || options.new_session || options.new_process_group;
    const bool read_all = child.read_bytes(done.out, done.err, deadline);
    std::tie(done.code, done.timed_out) = ending(child, read_all, deadline, group);
    return done;
}

std::string shell_word(std::string_view word) {
    // An empty word is not plain: it has to appear as '' or the shell would drop the argument.
    const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("_./,:@%+-").find(c) != std::string_view::npos;
    });
    if (plain) return std::string(word);
    std::string out = "'";
    for (char c : word) {
        // A single quote cannot stand inside single quotes, so the quoting is closed, an escaped
        // quote added, and the quoting opened again: it's becomes 'it'\''s'.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string shell_line(const std::vector<std::string>& argv) {
    std::string out;
    for (const std::string& word : argv) {
        // Testing for an empty `out` is enough to place the spaces, because shell_word() never
        // answers an empty string.
        if (!out.empty()) out += ' ';
        out += shell_word(word);
    }
    return out;
}

std::optional<std::filesystem::path> which(const std::string& name,
                                           const std::optional<std::string>& path_var) {
    auto runnable = [](const std::string& candidate) {
        struct stat st {};
        // Folders often have the execute bit as well, so access() alone would accept them; the
        // test for a regular file rules them out.
        return ::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
               ::access(candidate.c_str(), X_OK) == 0;
    };
    if (name.empty()) return std::nullopt;
    // As in a shell, a name with a "/" is taken as a path and PATH is not searched.
    if (name.find('/') != std::string::npos) {
        if (runnable(name)) return std::filesystem::path(name);
        return std::nullopt;
    }
    std::string path;
    if (path_var) {
        path = *path_var;
    } else if (const char* p = std::getenv("PATH")) {
        path = p;
    } else {
        path = "/bin:/usr/bin";
    }
    std::size_t start = 0;
    for (;;) {
        std::size_t colon = path.find(':', start);
        std::string dir = path.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        // An empty part of PATH means the current folder: ":/bin" tries "./name" first, then
        // "/bin/name".
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
        if (runnable(candidate)) return std::filesystem::path(candidate);
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return std::nullopt;
}

// Builds the path by hand in the caller's buffer, without allocating. Digits come out last first,
// so 42 is stored as '2', '4' and copied backwards into "/proc/42/". A leaf too long for the
// buffer is cut off.
void proc_path(char (&out)[64], pid_t pid, const char* leaf) noexcept {
    char digits[24];
    int k = 0;
    long long n = pid;
    do {
        digits[k++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0 && k < 24);
    std::size_t at = 0;
    for (const char* s = "/proc/"; *s;) out[at++] = *s++;
    while (k > 0) out[at++] = digits[--k];
    out[at++] = '/';
    while (*leaf && at + 1 < sizeof out) out[at++] = *leaf++;
    out[at] = '\0';
}

// `out` is written only after all fields have been read, so on false it is as the caller left it.
bool read_stat(pid_t pid, Stat& out) noexcept {
    if (pid <= 0) return false;
    char path[64];
    proc_path(path, pid, "stat");
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[1024];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf - 1)) < 0 && errno == EINTR) {
    }
    ::close(fd);
    if (n <= 0) return false;
    // "pid (comm) state ppid pgrp ...": comm may hold spaces and parentheses, so the fields start after the
    // last ')'.
    ssize_t i = n - 1;
    while (i >= 0 && buf[i] != ')') --i;
    if (i < 0) return false;
    ++i;
    // Fields 3..24: state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt utime stime cutime
    // cstime priority nice threads itrealvalue starttime vsize rss.
    constexpr int FIELDS = 22;
    // numbers[k] holds field k + 3 of the line: the parent is field 4 at index 1, the start time
    // field 22 at index 19, the resident pages field 24 at index 21. Index 0 stays unused, because
    // the state is a letter.
    long long numbers[FIELDS] = {};
    char state = 0;
    for (int field = 0; field < FIELDS; ++field) {
        while (i < n && buf[i] == ' ') ++i;
        if (i >= n) return false;
        if (field == 0) {
            state = buf[i];
        } else {
            const bool negative = buf[i] == '-';
            if (negative) ++i;
            long long v = 0;
            if (i >= n || buf[i] < '0' || buf[i] > '9') return false;
            // Digits that would overflow are skipped rather than added, while the loop still moves
            // past them to the next field.
            for (; i < n && buf[i] >= '0' && buf[i] <= '9'; ++i)
                if (v < LLONG_MAX / 10) v = v * 10 + (buf[i] - '0');
            numbers[field] = negative ? -v : v;
        }
        while (i < n && buf[i] != ' ' && buf[i] != '\n') ++i;
    }
    out.state = state;
    out.ppid = static_cast<pid_t>(numbers[1]);
    out.pgrp = static_cast<pid_t>(numbers[2]);
    out.session = static_cast<pid_t>(numbers[3]);
    out.start = numbers[19];
    out.rss_pages = numbers[21];
    return true;
}

bool runs(pid_t pid) noexcept {
    if (pid <= 0) return false;
    Stat st;
    // A zombie keeps its /proc entry until its parent collects it, but it no longer runs.
    if (read_stat(pid, st)) return st.state != 'Z' && st.state != 'X';
    const int saved = errno;
    // Used when /proc gives no answer. EPERM means the process exists but belongs to someone else,
    // so it counts as running; errno is put back for the caller.
    const bool there = ::kill(pid, 0) == 0 || errno == EPERM;
    errno = saved;
    return there;
}

long long start_time(pid_t pid) noexcept {
    Stat st;
    if (!read_stat(pid, st) || st.state == 'Z' || st.state == 'X') return -1;
    return st.start;
}

bool runs(pid_t pid, long long start) noexcept {
    // start_time() answers -1 for a process that is gone. Without the test start >= 0, an unknown
    // recorded start of -1 would match it and a dead process would count as running.
    return pid > 0 && start >= 0 && start_time(pid) == start;
}

void for_each_process(void (*f)(pid_t, void*), void* data) noexcept {
    const int dir = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    // Entries are read by the raw system call into this stack buffer, with no allocation as
    // opendir() would need. The alignment lets the records be read in place.
    alignas(struct dirent64) char buf[8192];
    for (;;) {
        const long n = ::syscall(SYS_getdents64, dir, buf, sizeof buf);
        if (n <= 0) break;
        for (long at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(buf + at);
            at += entry->d_reclen;
            long long pid = 0;
            // Names that are not all digits, such as "self", turn to -1 and end the loop; "42"
            // becomes 42.
            for (const char* c = entry->d_name; *c && pid >= 0; ++c)
                pid = (*c >= '0' && *c <= '9' && pid < INT32_MAX) ? pid * 10 + (*c - '0') : -1;
            if (pid > 0) f(static_cast<pid_t>(pid), data);
        }
    }
    ::close(dir);
}

// False means that the variable is unset, empty or not a plain positive number ("12x" is refused),
// and nothing is watched then.
bool exit_with_owner(const char* variable) {
    const char* text = std::getenv(variable);
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    const long id = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || id <= 0 || id > INT32_MAX) return false;
    const pid_t owner = static_cast<pid_t>(id);
    const int fd = open_pidfd(owner);
    // A failed pidfd can mean that the owner is gone or that the kernel has none to give, so
    // runs() decides. If the owner has already ended, this process ends here and the call does not
    // return.
    if (fd < 0 && !runs(owner)) ::_exit(0);
    // The watcher takes no signal: each stays with the threads of the program that wait for it. Blocked
    // while it is made, so it starts with every signal blocked.
    sigset_t all, before;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &before);
    // The thread is detached and keeps fd for the life of the process. It ends the program with
    // _exit(), so neither destructors nor exit handlers run, and the other threads are not waited
    // for.
    std::thread([fd, owner] {
        if (fd >= 0) {
            pollfd p{fd, POLLIN, 0};
            while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
            }
        } else {
            // No pidfd on this kernel: look now and then (an id used again by then goes unnoticed).
            while (runs(owner)) ::usleep(200 * 1000);
        }
        ::_exit(0);
    }).detach();
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return true;
}

}  // namespace kv::proc
