#include "kvbase/runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <system_error>

#include "common/clock.h"
#include "common/fs.h"
#include "common/interrupt.h"
#include "common/json.h"
#include "common/owned.h"
#include "common/proc.h"
#include "common/text.h"
#include "kvbase/config.h"
#include "kvbase/errors.h"
#include "kvbase/quiet.h"

extern char** environ;

namespace kvbase::runner {

namespace fs = std::filesystem;
using errors::KVError;

namespace {

std::mutex g_waits_mutex;
Waits g_waits;

std::mutex g_live_mutex;
std::map<std::thread::id, pid_t> g_live;  // _LIVE

std::mutex g_credentials_mutex;
std::string g_credentials_file;  // _credentials_file

constexpr double POLL_STEP = 0.02;  // how often an exit is looked for while waiting on the main thread

Env program_environment() {
    Env env;
    for (char** e = environ; e && *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (!eq) continue;
        env.emplace(std::string(*e, eq - *e), std::string(eq + 1));
    }
    return env;
}

std::string getenv_text(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// The last path component, whichever slash separates it.
std::string program_name(const std::vector<std::string>& argv) {
    if (argv.empty()) return "";
    const std::string& first = argv.front();
    size_t cut = first.find_last_of("/\\");
    return cut == std::string::npos ? first : first.substr(cut + 1);
}

std::string current_folder() {
    std::error_code ec;
    fs::path p = fs::current_path(ec);
    return ec ? std::string(".") : p.string();
}

void write_all(int fd, const char* data, size_t size, const char* what) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), what);
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

// A run log: an unbuffered file, every write goes straight to the file.
class RunLog {
  public:
    RunLog() = default;
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;
    ~RunLog() { close(); }

    void open(const std::string& path) {
        fs::path parent = fs::path(config::abspath(path)).parent_path();
        fs::create_directories(parent.empty() ? fs::path(".") : parent);
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0)
            throw std::system_error(errno, std::generic_category(), "cannot open the run log " + path);
    }
    bool is_open() const { return fd_ >= 0; }
    void write(const std::string& text) {
        if (fd_ >= 0) write_all(fd_, text.data(), text.size(), "cannot write the run log");
    }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_ = -1;
};

std::string log_header(const std::string& first, const std::vector<std::string>& argv,
                       const std::string& cwd) {
    return "# " + first + "\n# " + quote(argv) + "\n# cwd: " + (cwd.empty() ? current_folder() : cwd) +
           "\n\n";
}

// Where every output line goes: the tail, the log and the screen, each at once.
class LineSink {
  public:
    LineSink(RunLog& log, bool echo, std::string screen_prefix)
        : log_(log), echo_(echo), prefix_(std::move(screen_prefix)) {}

    void add(std::string line) {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (log_.is_open()) {
            buffer_.assign(line);
            buffer_ += '\n';
            log_.write(buffer_);
        }
        if (echo_) {
            // One write per line, so lines of parallel jobs never split inside a line.
            buffer_.assign(prefix_);
            buffer_ += line;
            buffer_ += '\n';
            if (std::fwrite(buffer_.data(), 1, buffer_.size(), stdout) != buffer_.size() ||
                std::fflush(stdout) != 0)
                throw std::system_error(errno ? errno : EIO, std::generic_category(),
                                        "cannot write to the screen");
        }
        if (tail_.size() == static_cast<size_t>(TAIL_LINES)) {
            std::string reuse = std::move(tail_.front());
            tail_.pop_front();
            reuse.assign(line);
            tail_.push_back(std::move(reuse));
        } else {
            tail_.push_back(std::move(line));
        }
    }

    std::vector<std::string> tail() const { return {tail_.begin(), tail_.end()}; }

  private:
    RunLog& log_;
    bool echo_;
    std::string prefix_;
    std::string buffer_;
    std::deque<std::string> tail_;
};

// Holds SIGPIPE back on this thread while it echoes, so a screen that went away (a closed pipe) is a
// failed write the runner handles, not the end of the program. Children start with no signal held.
class PipeSignalHold {
  public:
    PipeSignalHold() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
    }
    ~PipeSignalHold() {
        sigset_t pending;
        sigpending(&pending);
        if (sigismember(&pending, SIGPIPE) && !sigismember(&old_, SIGPIPE)) {
            struct timespec zero {
                0, 0
            };
            sigtimedwait(&pipe_, nullptr, &zero);
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    PipeSignalHold(const PipeSignalHold&) = delete;
    PipeSignalHold& operator=(const PipeSignalHold&) = delete;

  private:
    sigset_t pipe_, old_;
};

// The _LIVE entry of one run, removed whatever the ending.
class LiveEntry {
  public:
    LiveEntry(std::thread::id id, pid_t pid) : id_(id) {
        std::lock_guard<std::mutex> lock(g_live_mutex);
        g_live[id_] = pid;
    }
    ~LiveEntry() {
        std::lock_guard<std::mutex> lock(g_live_mutex);
        g_live.erase(id_);
    }

  private:
    std::thread::id id_;
};

KVError start_failure(const std::string& name, const std::vector<std::string>& argv, const std::string& why) {
    return KVError(
        "could not start " + name, why,
        "check that this exists and is runnable:  " + (argv.empty() ? std::string() : argv.front()),
        {"command: " + quote(argv)});
}

// After the first Ctrl+C: give the child its time, then end it. A second Ctrl+C ends the waiting at once
// and leaves the child alone (it has the break too).
void settle_after_interrupt(kv::proc::Child& child) {
    Waits w = waits();
    try {
        if (child.wait_for(kv::proc::after(w.after_interrupt))) return;
        child.send_signal(SIGTERM, true);
        if (child.wait_for(kv::proc::after(w.after_terminate))) return;
        child.kill(true);
    } catch (const kv::Interrupted&) {
        child.release();
        throw;
    } catch (...) {
        // A failed wait or termination is passed over: the interrupt still goes on.
    }
}

// ---- run_parallel ----

// One started job. Only its reader reads the pipe and reaps the child; the main thread may signal the child,
// under `m`, while `exited` is false, and the child is not reaped before `exited` is set, so its pid can
// never belong to another process at that moment.
struct JobRun {
    explicit JobRun(const Job& j) : job(j) {}
    Job job;  // a copy: readers outlive the call after Ctrl+C
    kv::proc::Child child;
    pid_t pid = -1;
    int owned_id = 0;
    RunLog log;
    std::mutex m;
    bool exited = false;
    std::optional<Result> result;
    std::promise<void> finished;
    std::shared_future<void> done;
};

// True when the child has exited (reaped or not), without reaping it. Call with run.m held.
bool has_exited_locked(JobRun& run) {
    if (run.exited) return true;
    siginfo_t info{};
    int rc;
    do {
        rc = ::waitid(P_PID, static_cast<id_t>(run.pid), &info, WEXITED | WNOHANG | WNOWAIT);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) return true;  // no such child any more
    return info.si_pid == run.pid;
}

// The child leads a group of its own: the signal reaches what it started too. Its number stays reserved
// while the child is not reaped.
void signal_group(pid_t pid, int sig) {
    if (::kill(-pid, sig) != 0) ::kill(pid, sig);
}

void signal_if_running(JobRun& run, int sig) {
    std::lock_guard<std::mutex> lock(run.m);
    if (!has_exited_locked(run)) signal_group(run.pid, sig);
}

// Blocks until the child has exited, leaving it unreaped, or until the deadline.
bool wait_exit_unreaped(pid_t pid, kv::proc::Deadline deadline) {
    while (true) {
        siginfo_t info{};
        int rc = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
        if (rc < 0 && errno == EINTR) continue;
        if (rc < 0 || info.si_pid == pid) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::duration<double>(POLL_STEP));
    }
}

// A line to the sink, then to the hook when there is one.
void take_line(LineSink& sink, std::string text, const LineHook& on_line) {
    if (!on_line) {
        sink.add(std::move(text));
        return;
    }
    std::string line = text;
    sink.add(std::move(text));
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    try {
        on_line(line);
    } catch (...) {
    }
}

void reader_main(std::shared_ptr<JobRun> run, bool echo) {
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGINT);
    sigaddset(&block, SIGTERM);
    sigaddset(&block, SIGHUP);
    sigaddset(&block, SIGPIPE);  // a closed screen is a failed write here, handled below
    pthread_sigmask(SIG_BLOCK, &block, nullptr);

    double start = kv::clock::monotonic();
    LineSink sink(run->log, echo, "    [" + run->job.label + "] ");
    int code = 1;
    try {
        while (true) {
            kv::proc::ReadResult r = run->child.read_line();
            if (r.status != kv::proc::ReadStatus::Line) break;
            take_line(sink, std::move(r.text), run->job.on_line);
        }
        wait_exit_unreaped(run->pid, kv::proc::FOREVER);
        {
            std::lock_guard<std::mutex> lock(run->m);
            run->exited = true;
        }
        code = run->child.wait();
    } catch (...) {
        // A write or read failed: stop reading, but never leave the child behind.
        bool was_running;
        {
            std::lock_guard<std::mutex> lock(run->m);
            was_running = !has_exited_locked(*run);
            if (was_running) signal_group(run->pid, SIGTERM);
        }
        if (!wait_exit_unreaped(run->pid, kv::proc::after(waits().after_terminate))) {
            std::lock_guard<std::mutex> lock(run->m);
            signal_group(run->pid, SIGKILL);
        }
        wait_exit_unreaped(run->pid, kv::proc::FOREVER);
        {
            std::lock_guard<std::mutex> lock(run->m);
            run->exited = true;
        }
        try {
            int status = run->child.wait();
            code = was_running ? 1 : status;
        } catch (...) {
            code = 1;
        }
    }
    kv::owned::done(run->owned_id);
    run->log.close();
    run->result =
        Result(code, kv::clock::monotonic() - start, run->job.log_path, sink.tail(), run->job.label);
    run->finished.set_value();
}

// Ends every started job and waits for its reader: used when a later job cannot be started.
void stop_started(std::vector<std::shared_ptr<JobRun>>& started) {
    double grace = waits().after_terminate;
    for (auto& run : started) signal_if_running(*run, SIGTERM);
    for (auto& run : started) {
        if (run->done.wait_for(std::chrono::duration<double>(grace)) == std::future_status::ready) continue;
        signal_if_running(*run, SIGKILL);
        run->done.wait_for(std::chrono::duration<double>(grace));
    }
}

// Ctrl+C: each started child in turn gets its time, then is terminated without a further wait. A second
// Ctrl+C (thrown by the sleep) ends the handling at once.
void settle_parallel_after_interrupt(std::vector<std::shared_ptr<JobRun>>& started) {
    double wait = waits().after_interrupt;
    for (auto& run : started) {
        kv::proc::Deadline deadline = kv::proc::after(wait);
        while (true) {
            {
                std::lock_guard<std::mutex> lock(run->m);
                if (has_exited_locked(*run)) break;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                signal_if_running(*run, SIGTERM);
                break;
            }
            kv::interruptible_sleep(POLL_STEP);
        }
    }
}

}  // namespace

Result::Result(int code_, double seconds_, std::string log_path_, std::vector<std::string> tail_,
               std::string label_)
    : code(code_),
      seconds(seconds_),
      log_path(std::move(log_path_)),
      tail(std::move(tail_)),
      label(std::move(label_)) {}

Job::Job(std::vector<std::string> argv_, std::string label_, std::string cwd_, Env env_,
         std::string log_path_)
    : argv(std::move(argv_)),
      label(std::move(label_)),
      cwd(std::move(cwd_)),
      env(std::move(env_)),
      log_path(std::move(log_path_)) {}

Waits waits() {
    std::lock_guard<std::mutex> lock(g_waits_mutex);
    return g_waits;
}

void set_waits(const Waits& w) {
    std::lock_guard<std::mutex> lock(g_waits_mutex);
    g_waits = w;
}

std::string quote(const std::vector<std::string>& argv) {
    return kv::proc::shell_line(argv);
}

Env child_environment(const Env& env) {
    Env out = program_environment();
    for (auto& [k, v] : key_environment(&out)) out[k] = v;
    for (const auto& [k, v] : env) {
        if (v == UNSET)
            out.erase(k);
        else
            out[k] = v;
    }
    out.emplace("PYTHONUNBUFFERED", "1");
    out.emplace("PYTHONIOENCODING", "utf-8");
    return out;
}

std::optional<pid_t> live_process(std::thread::id ident) {
    std::lock_guard<std::mutex> lock(g_live_mutex);
    auto it = g_live.find(ident);
    if (it == g_live.end()) return std::nullopt;
    return it->second;
}

Result run(const std::vector<std::string>& argv, const std::string& cwd, const Env& env,
           const std::string& log_path, bool echo, const std::string& label, const LineHook& on_line) {
    std::thread::id ident = std::this_thread::get_id();
    Env environment = child_environment(env);
    double start = kv::clock::monotonic();
    RunLog log;
    if (!log_path.empty()) {
        log.open(log_path);
        log.write(log_header(label.empty() ? "command" : label, argv, cwd));
    }
    kv::proc::Options opts;
    if (!cwd.empty()) opts.cwd = cwd;
    opts.env = std::move(environment);
    opts.output = kv::proc::Output::Merged;
    opts.input = kv::proc::Input::Inherit;
    kv::proc::Child child;
    int owned_id = 0;
    try {
        auto started = kv::owned::start(argv, opts, "toolkit", 0, label.empty() ? program_name(argv) : label);
        child = std::move(started.first);
        owned_id = started.second;
    } catch (const kv::proc::StartError& e) {
        log.close();
        throw start_failure(label.empty() ? program_name(argv) : label, argv,
                            std::strerror(e.error_number()));
    }
    // Once the child has ended its record goes; one left running stays recorded for the run's clean-up.
    struct Owned {
        kv::proc::Child& child;
        int id;
        ~Owned() {
            if (!child.valid() || child.returncode()) kv::owned::done(id);
        }
    } owned{child, owned_id};
    LiveEntry live(ident, child.pid());
    PipeSignalHold hold_pipe_signal;
    LineSink sink(log, echo, "    ");
    int code = 0;
    try {
        while (true) {
            kv::proc::ReadResult r = child.read_line();
            if (r.status != kv::proc::ReadStatus::Line) break;
            take_line(sink, std::move(r.text), on_line);
        }
        code = child.wait();
    } catch (const kv::Interrupted&) {
        settle_after_interrupt(child);
        throw;
    } catch (...) {
        // The log or the screen could not be written: the child is ended and reaped before the error goes on.
        try {
            child.terminate(waits().after_terminate, true);
        } catch (...) {
        }
        throw;
    }
    log.close();
    return Result(code, kv::clock::monotonic() - start, log_path, sink.tail(), label);
}

Result run_or_raise(const std::vector<std::string>& argv, const std::string& what, const std::string& fix,
                    const std::string& cwd, const Env& env, const std::string& log_path, bool echo,
                    const std::string& label) {
    Result result;
    try {
        result = run(argv, cwd, env, log_path, echo, label);
    } catch (const kv::Interrupted&) {
        throw errors::KVInterrupted(what, fix);
    }
    if (result.ok()) return result;
    std::vector<std::string> detail;
    if (!result.tail.empty()) {
        detail.push_back("last lines of its output:");
        size_t from = result.tail.size() > static_cast<size_t>(ERROR_TAIL_LINES)
                          ? result.tail.size() - ERROR_TAIL_LINES
                          : 0;
        for (size_t i = from; i < result.tail.size(); ++i) detail.push_back("  " + result.tail[i]);
    }
    if (!result.log_path.empty()) detail.push_back("full log: " + result.log_path);
    std::string name = label.empty() ? program_name(argv) : label;
    throw KVError(what, name + " exited with code " + std::to_string(result.code), fix, detail);
}

std::vector<Result> run_parallel(const std::vector<Job>& jobs, bool echo) {
    std::vector<std::shared_ptr<JobRun>> started;
    try {
        for (const Job& job : jobs) {
            kv::check_interrupt();
            auto run = std::make_shared<JobRun>(job);
            Env environment = child_environment(job.env);
            try {
                if (!job.log_path.empty()) {
                    run->log.open(job.log_path);
                    run->log.write(log_header(job.label, job.argv, job.cwd));
                }
            } catch (...) {
                stop_started(started);
                throw;
            }
            kv::proc::Options opts;
            if (!job.cwd.empty()) opts.cwd = job.cwd;
            opts.env = std::move(environment);
            opts.output = kv::proc::Output::Merged;
            opts.input = kv::proc::Input::Inherit;
            opts.interruptible = false;  // read on a reader thread; only the main thread handles Ctrl+C
            try {
                auto started = kv::owned::start(job.argv, opts, "toolkit", 0, job.label);
                run->child = std::move(started.first);
                run->owned_id = started.second;
            } catch (const kv::proc::StartError& e) {
                run->log.close();
                stop_started(started);
                throw start_failure(job.label, job.argv, std::strerror(e.error_number()));
            }
            run->pid = run->child.pid();
            run->done = run->finished.get_future().share();
            started.push_back(run);
            std::thread(reader_main, run, echo).detach();
        }
        double slice = waits().slice;
        bool running = true;
        while (running) {
            running = false;
            for (auto& run : started) {
                if (run->done.wait_for(std::chrono::duration<double>(slice)) != std::future_status::ready)
                    running = true;
                kv::check_interrupt();
            }
        }
    } catch (const kv::Interrupted&) {
        settle_parallel_after_interrupt(started);
        throw;
    }
    std::vector<Result> results;
    for (size_t i = 0; i < jobs.size(); ++i) {
        if (i < started.size() && started[i]->result)
            results.push_back(*started[i]->result);
        else
            results.emplace_back(1, 0.0, jobs[i].log_path, std::vector<std::string>{}, jobs[i].label);
    }
    return results;
}

// ---------------------------------------------------------------- stock keys

const std::vector<std::pair<std::string, std::string>> KEY_ENV = {
    {"pexels", "PEXELS_API_KEY"},
    {"pixabay", "PIXABAY_API_KEY"},
};

void set_credentials_file(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_credentials_mutex);
    g_credentials_file = kv::text::strip(path);
}

std::string expand_path(const std::string& path) {
    auto is_name_char = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-';
    };
    std::string out;
    size_t i = 0;
    // Puts the variable's value in place of its reference, which ends just before `next`; a variable that
    // is not set leaves the reference as it stands (false).
    auto put_var = [&](const std::string& name, size_t next) {
        const char* v = std::getenv(name.c_str());
        if (!v) return false;
        out += v;
        i = next;
        return true;
    };
    while (i < path.size()) {
        char c = path[i];
        if (c == '%') {
            size_t end = path.find('%', i + 1);
            if (end != std::string::npos && end > i + 1 && put_var(path.substr(i + 1, end - i - 1), end + 1))
                continue;
        } else if (c == '$' && i + 1 < path.size() && path[i + 1] == '{') {
            size_t end = path.find('}', i + 2);
            if (end != std::string::npos && put_var(path.substr(i + 2, end - i - 2), end + 1)) continue;
        } else if (c == '$') {
            size_t end = i + 1;
            while (end < path.size() && is_name_char(path[end])) ++end;
            if (end > i + 1 && put_var(path.substr(i + 1, end - i - 1), end)) continue;
        }
        out += c;
        ++i;
    }
    if (!out.empty() && out[0] == '~' && (out.size() == 1 || out[1] == '/'))
        out = config::home_dir() + out.substr(1);
    return config::abspath(out);
}

std::string credentials_path() {
    std::string set;
    {
        std::lock_guard<std::mutex> lock(g_credentials_mutex);
        set = g_credentials_file;
    }
    if (!set.empty()) return expand_path(set);
    std::string env = kv::text::strip(getenv_text("EPISODE_CREDENTIALS"));
    if (!env.empty()) return expand_path(env);
    std::string base = getenv_text("LOCALAPPDATA");
    if (base.empty()) base = getenv_text("APPDATA");
    if (base.empty()) base = config::home_dir();
    return (fs::path(base) / "Korvane" / "credentials.json").string();
}

std::vector<std::pair<std::string, std::string>> read_keys(const std::string& path) {
    std::vector<std::pair<std::string, std::string>> keys;
    try {
        std::string file = path.empty() ? credentials_path() : path;
        if (!kv::fs::not_a_plain_file(file).empty()) return keys;  // a pipe would hold the read up for ever
        auto bytes = kv::fs::read_bytes(file);
        if (!bytes) return keys;
        // Strictly without a byte-order mark, as the other readers of this file expect.
        auto parsed = kv::json::try_parse(*bytes, {kv::json::Bom::refuse});
        if (!parsed.ok() || !parsed.value.is_object()) return keys;
        auto it = parsed.value.find("keys");
        if (it == parsed.value.end() || !it->is_object()) return keys;
        for (auto k = it->begin(); k != it->end(); ++k) {
            if (!k->is_string()) continue;
            std::string value = kv::text::strip(k->get<std::string>());
            if (!value.empty()) keys.emplace_back(k.key(), value);
        }
    } catch (...) {
        keys.clear();
    }
    return keys;
}

Env key_environment(const Env* base) {
    Env own;
    if (!base) {
        own = program_environment();
        base = &own;
    }
    Env out;
    auto keys = read_keys();
    for (const auto& [name, var] : KEY_ENV) {
        const std::string* key = nullptr;
        for (const auto& [n, v] : keys)
            if (n == name) key = &v;
        if (!key) continue;
        auto it = base->find(var);
        if (it == base->end() || kv::text::strip(it->second).empty()) out[var] = *key;
    }
    return out;
}

}  // namespace kvbase::runner
