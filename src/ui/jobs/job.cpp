// One job: its record and held lines, its child in a session of its own, the reader thread and the stop.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "common/clock.h"
#include "common/episode_files.h"
#include "common/fs.h"
#include "common/http.h"
#include "common/lock.h"
#include "common/owned.h"
#include "common/proc.h"
#include "common/text.h"
#include "kvbase/errors.h"
#include "kvbase/gpu_gate.h"
#include "kvbase/ownership.h"
#include "kvbase/state.h"
#include "ui/jobs.h"

namespace ui::jobs {

namespace {

std::string now_text() {
    return kv::clock::stamp("%Y-%m-%d %H:%M:%S");
}

// The processes of a session that still run.
std::optional<std::vector<pid_t>> session_members(pid_t sid) {
    std::vector<pid_t> out;
    kv::proc::each_process([&](pid_t pid) {
        kv::proc::Stat st;
        if (kv::proc::read_stat(pid, st) && st.session == sid && kv::proc::runs(pid)) out.push_back(pid);
    });
    return out;
}

// Kills every process of the session at once and waits for them to go, at most `seconds`; false when the
// session could not be looked at or processes remain.
bool kill_session(pid_t sid, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        const auto members = session_members(sid);
        if (!members) return false;
        if (members->empty()) return true;
        for (pid_t p : *members) ::kill(p, SIGKILL);
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Waits until the session has no live process, at most `seconds`.
bool session_empties(pid_t sid, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        const auto members = session_members(sid);
        if (members && members->empty()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// What a run killed outright could not close itself: every live process carrying its mark (its engines,
// judge and recorders, also those in sessions of their own) is asked to end, then killed.
void end_marked(pid_t pid, long long start) {
    if (pid <= 0 || start < 0) return;
    const std::string token = std::to_string(pid) + "." + std::to_string(start);
    std::vector<std::pair<pid_t, long long>> left;
    for (pid_t p : kv::owned::marked(token)) {
        left.emplace_back(p, kv::proc::start_time(p));
        ::kill(p, SIGTERM);
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(kv::owned::TERM_GRACE);
    for (const auto& [p, s] : left) {
        while (kv::proc::runs(p, s) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (kv::proc::runs(p, s)) ::kill(p, SIGKILL);
    }
}

// The jobs folder's one lock for records (the kernel's lock on the folder itself): every interface that
// follows a job writes its record under it, and settles the job's end under it, so the ending one of them
// wrote is never replaced by another's running record or other ending.
class RecordsHold {
  public:
    explicit RecordsHold(const std::string& record) {
        const std::string dir = std::filesystem::path(record).parent_path().string();
        fd_ = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ >= 0)
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~RecordsHold() {
        if (fd_ >= 0) ::close(fd_);
    }
    RecordsHold(const RecordsHold&) = delete;
    RecordsHold& operator=(const RecordsHold&) = delete;

  private:
    int fd_ = -1;
};

// The record on disk when it holds a job's ending (any state but "running").
std::optional<Json> ending_on_disk(const std::string& record) {
    const auto read = kv::json::try_load(record);
    if (!read || !read.value.is_object()) return std::nullopt;
    const Json* state = kv::json::member(&read.value, "state");
    if (!state || !state->is_string() || *state == "running") return std::nullopt;
    return read.value;
}

// A small file's text, written in place; a failure is passed over (the mark only words the ending).
void put_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// A file beside the job's log, named by the log's stem and `suffix`.
std::string beside_log(std::string log, const char* suffix) {
    if (kv::text::endswith(log, ".log")) log.resize(log.size() - 4);
    return log + suffix;
}

// The kind under which the clips step records the picture judge it starts.
constexpr const char* JUDGE_KIND = "picture judge";

// The picture judge a stopped run started lives in a session of its own, out of the stop's reach, and the run
// had no time to close it: each judge that the episode's record of a run no longer alive names is asked to
// leave by its port. Servers of other kinds stay, as before, for the next run to end.
void close_stopped_judges(const std::string& ep_dir) {
    if (ep_dir.empty()) return;
    const std::filesystem::path owned =
        std::filesystem::path(kvbase::state::state_dir(ep_dir)) / kv::episode_files::OWNED_DIR;
    for (const std::string& name : kv::fs::list_dir(owned)) {
        if (!name.ends_with(".json")) continue;
        const auto parsed = kv::json::try_load(owned / name);
        if (!parsed.ok() || !parsed.value.is_object()) continue;
        const Json owner = parsed.value.value("owner", Json::object());
        if (owner.is_object() &&
            kv::proc::runs(static_cast<pid_t>(owner.value("pid", 0LL)), owner.value("start", -1LL)))
            continue;
        const Json procs = parsed.value.value("processes", Json::array());
        if (!procs.is_array()) continue;
        for (const Json& p : procs) {
            if (!p.is_object() || p.value("kind", std::string()) != JUDGE_KIND) continue;
            const long long port = p.value("port", 0LL);
            if (port <= 0 || port > 65535) continue;
            kv::http::Options o;
            o.connect_timeout = std::chrono::milliseconds(2000);
            o.total_timeout = std::chrono::milliseconds(5000);
            o.max_redirects = 0;
            kv::http::post_json(fmt::format("http://127.0.0.1:{}/shutdown", port), "{}", o);
        }
    }
}

}  // namespace

Job::Job(const std::shared_ptr<Runner>& runner, const std::string& job_id, const std::string& kind,
         const std::vector<std::string>& argv, const std::string& cwd, int episode_, const std::string& step,
         const std::string& title_, const std::map<std::string, std::string>& env_, const std::string& log)
    : id(job_id), title(title_), episode(episode_), env(env_), runner_(runner) {
    record_ = Json::object();
    record_["id"] = id;
    record_["kind"] = kind;
    record_["episode"] = episode;
    record_["step"] = step;
    record_["running_step"] = step;
    record_["title"] = title;
    record_["argv"] = argv;
    record_["cwd"] = cwd;
    record_["state"] = "running";
    record_["started"] = now_text();
    record_["started_at"] = kv::clock::now_seconds();
    record_["finished"] = "";
    record_["seconds"] = 0.0;
    record_["code"] = nullptr;
    record_["progress"] = starting_progress();
    record_["steps_done"] = Json::array();
    record_["failure"] = nullptr;
    record_["log"] = !log.empty() ? log : (runner ? runner->log_path(id) : std::string());
    record_["lines"] = 0;
    // The record lies beside the log the runner names (never asked of the runner: it may be making this job
    // under its own lock).
    record_file_ =
        !log.empty() ? beside_log(log, ".json") : (runner ? runner->record_path(id) : std::string());
}

void Job::_absorb(const std::string& line) {
    const std::lock_guard<std::mutex> hold(lock_);
    lines_.push_back(line);
    ++absorbed_;
    while (lines_.size() > MAX_LINES) lines_.pop_front();
    record_["lines"] = static_cast<long long>(lines_.size());
    read_progress(line, record_["progress"]);
    if (const auto m = STEP_LINE().match(line)) {
        const std::string kind = kv::text::strip(m->group(1));
        const std::string name = m->group(2);
        if (kind == "run" || kind == "wait") {
            const std::string rest = kv::text::strip(m->group(3));
            record_["running_step"] = name;
            record_["progress"] =
                Json{{"phase", name}, {"done", 0}, {"total", 0}, {"text", rest.empty() ? name : rest}};
        } else {
            Json& done = record_["steps_done"];
            if (std::find(done.begin(), done.end(), Json(name)) == done.end()) done.push_back(name);
        }
    }
    if (const auto m = FAIL_LINE().match(line))
        record_["failure"] = Json{{"what", kv::text::strip(m->group(1))}, {"why", ""}, {"next", ""}};
    Json& failure = record_["failure"];
    if (failure.is_object()) {
        if (failure["why"] == "") {
            if (const auto m = WHY_LINE().match(line)) failure["why"] = kv::text::strip(m->group(1));
        }
        if (failure["next"] == "") {
            if (const auto m = NEXT_LINE().match(line)) failure["next"] = kv::text::strip(m->group(1));
        }
    }
    const std::string stripped = kv::text::strip(line);
    if (!stripped.empty()) record_["last_line"] = stripped;
}

void Job::record_outcome(int code) {
    settle(code);
}

void Job::settle(std::optional<int> code) {
    publish(ending_of(code));
}

void Job::publish(Json ending) {
    const std::lock_guard<std::mutex> hold(lock_);
    record_ = std::move(ending);
    running_.store(false);
}

Json Job::ending_of(std::optional<int> code) {
    // A stop pressed in any interface that follows the job leaves its mark beside the log.
    const auto mark = own_stop_mark();
    const bool stopped = stop_asked_.load() || mark.has_value();
    const bool killed = killed_.load() || mark == STOP_KILLED;
    const std::lock_guard<std::mutex> hold(lock_);
    Json r = record_;
    r["code"] = code ? Json(*code) : Json(nullptr);
    // A job that ended unwatched ended when its log last grew, not when this look found it gone.
    const double end = ended_at_ > 0 ? ended_at_ : kv::clock::now_seconds();
    const double began = r["started_at"].is_number() ? r["started_at"].get<double>() : end;
    r["seconds"] = kv::text::round_half_even(std::max(0.0, end - began), 1);
    r["finished"] = kv::clock::stamp("%Y-%m-%d %H:%M:%S", kv::clock::from_seconds(end));
    r["running_step"] = "";
    // A job that ended by itself in the moment of a stop ended as it says: only one that had not is
    // stopped.
    if (stopped && !(code && *code == 0)) {
        r["state"] = "stopped";
        r["failure"] =
            Json{{"what", "you stopped this"},
                 {"why", killed ? fmt::sprintf("it was still running %d s after the interrupt, so it "
                                               "was ended outright",
                                               static_cast<int>(STOP_GRACE))
                                : std::string("nothing was left half written")},
                 {"next", "start it again - finished work is skipped and only what is missing is done"}};
    } else if (code && *code == 0) {
        r["state"] = "done";
        r["progress"]["text"] = "finished";
    } else if (code || r["failure"].is_object() || step_state_ == kvbase::state::FAILED) {
        r["state"] = "failed";
        if (r["failure"].is_null()) {
            Json tail = Json::array();
            const std::size_t from = lines_.size() > TAIL_ON_FAIL ? lines_.size() - TAIL_ON_FAIL : 0;
            for (std::size_t i = from; i < lines_.size(); ++i)
                if (!kv::text::strip(lines_[i]).empty()) tail.push_back(lines_[i]);
            const std::string who = title.empty() ? "that" : title;
            r["failure"] =
                Json{{"what", fmt::sprintf("%s did not finish", who)},
                     {"why", code ? fmt::sprintf("it stopped with code %s", std::to_string(*code))
                             : !step_note_.empty() ? step_note_
                                                   : std::string("it ended while no interface watched it")},
                     {"next", fmt::sprintf("the last thing it said is below; the full log is at %s",
                                           r["log"].get<std::string>())},
                     {"tail", std::move(tail)}};
        }
    } else if (step_state_ == kvbase::state::DONE) {
        r["state"] = "done";
        r["progress"]["text"] = "finished";
    } else {
        // Nothing it left says how it ended: the stage lights, read from the disk, still do.
        r["state"] = "unknown";
        r["failure"] = closed_failure();
    }
    return r;
}

void Job::save() {
    Json copy = record_copy();
    if (record_file_.empty()) return;
    const RecordsHold hold(record_file_);
    // An ending another interface wrote stands: a late look of this one never makes it running again.
    if (copy.value("state", std::string()) == "running" && ending_on_disk(record_file_)) return;
    write_record_file(record_file_, copy);
}

bool Job::save_ending(Json& ending) {
    if (record_file_.empty()) return true;
    if (auto disk = ending_on_disk(record_file_)) {
        // Another interface that follows this very job (its process, by pid and start) recorded its end
        // first: this one reads it as written, so both say the same. Only an ending without the exit code
        // gives way to one with it.
        const Json* pid = kv::json::member(&*disk, "pid");
        const Json* start = kv::json::member(&*disk, "pid_start");
        const bool same = pid && start && *pid == ending.value("pid", Json()) &&
                          *start == ending.value("pid_start", Json());
        if (same && !((*disk)["code"].is_null() && !ending["code"].is_null())) {
            for (const char* key :
                 {"state", "code", "seconds", "finished", "running_step", "progress", "failure"})
                if (const Json* v = kv::json::member(&*disk, key)) ending[key] = *v;
            return true;
        }
    }
    // Not written (the folder is full or cannot be written): the status file and the stop mark stay for
    // every other follower, and this job writes it again later.
    if (!write_record_file(record_file_, ending)) return false;
    // The ending is on disk with its code: every later follower reads it there.
    std::error_code ec;
    std::filesystem::remove(status_file(), ec);
    std::filesystem::remove(stop_mark(), ec);
    std::filesystem::remove(code_mark(), ec);
    return true;
}

bool Job::write_owed_ending() {
    if (!ending_owed_.load()) return true;
    const RecordsHold hold(record_file_);
    Json ending = record_copy();
    if (!save_ending(ending)) return false;
    ending_owed_.store(false);
    publish(std::move(ending));
    return true;
}

void Job::refuse(const std::string& path, int error) {
    {
        const std::lock_guard<std::mutex> hold(lock_);
        record_["state"] = "failed";
        record_["failure"] = unwritable_failure(path, error);
        record_["finished"] = now_text();
        running_.store(false);
        start_failed_.store(true);
        refused_.store(true);
    }
    ended_.store(true);
}

std::optional<Json> Job::read_held(const std::string& record) {
    const RecordsHold hold(record);
    const auto read = kv::json::try_load(record);
    if (!read || !read.value.is_object()) return std::nullopt;
    return read.value;
}

Json Job::record_copy() {
    const std::lock_guard<std::mutex> hold(lock_);
    return record_;
}

Json Job::field(const std::string& key) {
    const std::lock_guard<std::mutex> hold(lock_);
    const auto it = record_.find(key);
    return it == record_.end() ? Json(nullptr) : *it;
}

Json Job::snapshot(long long since) {
    const std::lock_guard<std::mutex> hold(lock_);
    Json copy = record_;
    const long long dropped = absorbed_ - static_cast<long long>(lines_.size());
    long long from = std::max(since, dropped);
    from = std::min(from, absorbed_);
    Json fresh = Json::array();
    for (long long i = from - dropped; i < static_cast<long long>(lines_.size()); ++i)
        fresh.push_back(lines_[static_cast<std::size_t>(i)]);
    copy["new_lines"] = std::move(fresh);
    copy["cursor"] = absorbed_;
    return copy;
}

std::string Job::status_file() {
    const std::lock_guard<std::mutex> hold(lock_);
    return beside_log(record_.value("log", std::string()), ".status");
}

std::string Job::stop_mark() {
    const std::lock_guard<std::mutex> hold(lock_);
    return beside_log(record_.value("log", std::string()), ".stop");
}

std::string Job::code_mark() {
    const std::lock_guard<std::mutex> hold(lock_);
    return beside_log(record_.value("log", std::string()), ".code");
}

void Job::keep_code(std::optional<int> code) {
    if (!code) return;
    const std::string mark = code_mark();
    const std::string text = fmt::format("{} {} {}", *code, pid_.load(), pid_start_);
    ::unlink(mark.c_str());
    // Nothing more can be done for it when even this cannot be made.
    (void)::symlink(text.c_str(), mark.c_str());
}

std::optional<int> Job::kept_code() {
    std::error_code ec;
    const std::string text = std::filesystem::read_symlink(code_mark(), ec).string();
    if (ec) return std::nullopt;
    // Only this very process's code counts.
    const std::vector<std::string> words = kv::text::split(text);
    if (words.size() != 3 || words[1] != std::to_string(pid_.load()) ||
        words[2] != std::to_string(pid_start_))
        return std::nullopt;
    const auto n = kv::text::parse_int(words[0]);
    if (!n) return std::nullopt;
    return static_cast<int>(*n);
}

std::optional<std::string> Job::own_stop_mark() {
    const auto text = kv::fs::read_bytes(stop_mark());
    if (!text) return std::nullopt;
    // "<kind> <pid> <start>": a mark left by a stop of another process under this name is not this job's.
    const std::vector<std::string> words = kv::text::split(kv::text::strip(*text));
    if (words.size() != 3 || words[1] != std::to_string(pid_.load()) ||
        words[2] != std::to_string(pid_start_))
        return std::nullopt;
    if (words[0] != STOP_INTERRUPTED && words[0] != STOP_KILLED) return std::nullopt;
    return words[0];
}

bool Job::start() {
    kv::proc::Options opts;
    std::vector<std::string> argv;
    std::string log, header;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        argv = record_["argv"].get<std::vector<std::string>>();
        opts.cwd = record_["cwd"].get<std::string>();
        log = record_["log"].get<std::string>();
        header = log_header(record_);
    }
    for (const auto& [name, value] : env) opts.env_changes[name] = value;
    opts.env_changes["PYTHONUNBUFFERED"] = "1";
    opts.env_changes["PYTHONIOENCODING"] = "utf-8";
    opts.env_changes[STATUS_FILE_ENV] = status_file();
    opts.env_changes[kvbase::errors::INTERRUPT_WHY_ENV] = STOP_WHY_PAGE;
    // Its own session, its output straight into its log: nothing ties it to this interface, which it may
    // outlive; Ctrl+C of the interface's terminal does not reach it either.
    opts.output = kv::proc::Output::File;
    opts.log_file = log;
    opts.input = kv::proc::Input::Null;
    opts.detached = true;
    opts.interruptible = false;
    // A status or stop mark an earlier job of this name left says nothing of this one.
    std::error_code ec;
    std::filesystem::remove(status_file(), ec);
    std::filesystem::remove(stop_mark(), ec);
    std::filesystem::remove(code_mark(), ec);
    // The record, the log and the child's start under the records' lock: another interface that looks at
    // the folder meanwhile never finds the record without its process.
    std::optional<RecordsHold> held;
    if (!record_file_.empty()) held.emplace(record_file_);
    // Nothing half made stays behind a start that is refused.
    const auto refused_at = [&](const std::string& path, int error) {
        std::filesystem::remove(log, ec);
        if (!record_file_.empty()) std::filesystem::remove(record_file_, ec);
        refuse(path, error ? error : EIO);
        return false;
    };
    int error = 0;
    if (!record_file_.empty() && !write_record_file(record_file_, record_copy(), &error))
        return refused_at(record_file_, error);
    if (!argv.empty()) {
        // With no log there is nothing to follow: nothing is started without one.
        errno = 0;
        std::FILE* f = std::fopen(log.c_str(), "w");
        error = f ? 0 : errno;
        if (f && std::fputs(header.c_str(), f) < 0) error = errno ? errno : EIO;
        if (f && std::fclose(f) != 0 && !error) error = errno ? errno : EIO;
        if (!f || error) return refused_at(log, error);
    }
    std::shared_ptr<kv::proc::Child> child;
    try {
        if (argv.empty()) throw kv::proc::StartError("no command", EINVAL);
        child = std::make_shared<kv::proc::Child>(kv::proc::Child::start(argv, opts));
    } catch (const kv::proc::StartError& e) {
        std::filesystem::remove(log, ec);
        {
            const std::lock_guard<std::mutex> hold(lock_);
            record_["state"] = "failed";
            record_["failure"] = Json{{"what", "that could not be started"},
                                      {"why", std::strerror(e.error_number())},
                                      {"next", fmt::sprintf("check that this exists and can be run: %s",
                                                            argv.empty() ? std::string() : argv[0])}};
            record_["finished"] = now_text();
            running_.store(false);
            start_failed_.store(true);
        }
        if (!record_file_.empty()) write_record_file(record_file_, record_copy());
        ended_.store(true);
        return false;
    }
    // The start time first: a stop that finds the pid reads the start time with it.
    pid_start_ = kv::proc::start_time(child->pid());
    pid_.store(child->pid());
    {
        const std::lock_guard<std::mutex> hold(lock_);
        record_["pid"] = child->pid();
        record_["pid_start"] = pid_start_;
    }
    // Not written now (the disk filled meanwhile): the next save, or the ending, writes it.
    if (!record_file_.empty()) write_record_file(record_file_, record_copy());
    held.reset();
    const auto offset = static_cast<long long>(header.size());
    std::thread([self = shared_from_this(), child, offset]() mutable {
        self->_pump(std::move(child), offset);
    }).detach();
    return true;
}

void Job::_pump(std::shared_ptr<void> child_ptr, long long offset) {
    auto child = std::static_pointer_cast<kv::proc::Child>(child_ptr);
    std::optional<int> code;
    std::string lost;
    std::FILE* log = nullptr;
    try {
        const std::string path = record_copy()["log"].get<std::string>();
        log = std::fopen(path.c_str(), "rb");
        // A job of an earlier interface whose log is gone has no lines to give; it is still watched to its end.
        if (!log && (child || errno != ENOENT))
            throw std::runtime_error(fmt::format("{}: {}", path, std::strerror(errno)));
        if (log && std::fseek(log, static_cast<long>(offset), SEEK_SET) != 0)
            throw std::runtime_error(fmt::format("{}: {}", path, std::strerror(errno)));
        kv::proc::LineSplitter splitter;
        std::vector<std::string> lines;
        double last_save = 0.0;
        bool over = false;
        char buf[65536];
        for (;;) {
            const std::size_t n = log ? std::fread(buf, 1, sizeof buf, log) : 0;
            if (n > 0) {
                lines.clear();
                splitter.feed(std::string_view(buf, n), lines);
                for (const std::string& line : lines) _absorb(line);
                const double now = kv::clock::monotonic();
                if (!lines.empty() && now - last_save > SAVE_EVERY) {
                    last_save = now;
                    save();
                }
                continue;
            }
            if (log && std::ferror(log)) throw std::runtime_error(fmt::format("{}: {}", path, std::strerror(errno)));
            if (log) std::clearerr(log);
            // The end is taken only after one more read has found the log still: the last lines are in.
            if (over) break;
            if (child) {
                code = child->poll();
                over = code.has_value();
            } else {
                over = !kv::proc::runs(pid_.load(), pid_start_);
            }
            if (!over) std::this_thread::sleep_for(std::chrono::duration<double>(FOLLOW_POLL));
        }
        if (const auto last = splitter.finish()) _absorb(*last);
        exited_.store(true);
    } catch (const std::exception& e) {
        lost = e.what();
    }
    if (log) std::fclose(log);
    // A stop under way decides how the record words the end: the session may outlive the child itself.
    for (int i = 0; i < 2000 && stopping_.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The end is settled and written under the records' lock, and on disk before this job reads ended:
    // another interface that follows the job reads its status file, or finds this ending, never a moment
    // between.
    if (lost.empty()) winding_up_.store(true);
    std::optional<RecordsHold> hold;
    if (!record_file_.empty()) hold.emplace(record_file_);
    if (!lost.empty()) {
        // The job runs on, writing its log; only this interface no longer follows it.
        code = -1;
        exited_.store(true);
        _absorb(fmt::format("the interface lost contact with the job: {}", lost));
    } else if (!child) {
        code = _unwatched_code();
    }
    // The status file the front end wrote stays until the ending with its code is on disk: an interface
    // that follows the job after this one reads it there.
    Json ending = ending_of(code);
    ending_owed_.store(!save_ending(ending));
    // This interface may end before the disk has room again: the code stays where the next one reads it.
    if (ending_owed_.load()) keep_code(code);
    publish(std::move(ending));
    hold.reset();
    clear_episode_lock();
    for (const std::string& path : cleanup_) {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
    ended_.store(true);
    if (const auto runner = runner_.lock()) runner->finished(shared_from_this());
}

std::optional<int> Job::_unwatched_code() {
    std::string log, cwd, step;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        log = record_.value("log", std::string());
        cwd = record_.value("cwd", std::string());
        step = record_.value("step", std::string());
    }
    struct stat st {};
    if (::stat(log.c_str(), &st) == 0) ended_at_ = static_cast<double>(st.st_mtime);
    // The front end writes its exit status where the job told it to; it stays there for every other
    // interface that follows the job.
    const auto text = kv::fs::read_bytes(status_file());
    if (text) {
        if (const auto n = kv::text::parse_int(kv::text::strip(*text))) return static_cast<int>(*n);
    }
    // An interface that followed it to its end, when the disk had no room for the ending, kept its code.
    if (const auto kept = kept_code()) return kept;
    // Else the episode's own record of the step says what the log does not.
    if (episode > 0 && !step.empty() && !cwd.empty() && kvbase::state::exists(cwd)) {
        try {
            kvbase::state::State st_ = kvbase::state::load(cwd);
            const Json& rec = st_.step(step);
            step_state_ = rec.value("status", std::string());
            step_note_ = rec.value("note", std::string());
        } catch (const std::exception&) {
        }
    }
    return std::nullopt;
}

Job::Job(const std::shared_ptr<Runner>& runner, const Json& record)
    : id(record.value("id", std::string())),
      title(record.value("title", std::string())),
      episode(static_cast<int>(record.value("episode", 0LL))),
      runner_(runner) {
    record_ = record;
    adopted_ = true;
    pid_.store(static_cast<pid_t>(record.value("pid", 0LL)));
    pid_start_ = record.value("pid_start", -1LL);
    // What the job said is read again from its log, from the first line on.
    record_["running_step"] = record.value("step", std::string());
    record_["progress"] = starting_progress();
    record_["steps_done"] = Json::array();
    record_["failure"] = nullptr;
    record_["lines"] = 0;
    record_.erase("last_line");
}

bool Job::stop() {
    const pid_t p = pid_.load();
    if (p <= 0 || exited_.load() || !running_.load()) return false;
    if (!(adopted_ ? kv::proc::runs(p, pid_start_) : kv::proc::runs(p))) return false;
    // The stop is asked only of a job still running: one that ended meanwhile keeps its own ending.
    stop_asked_.store(true);
    if (!end_session(p)) return false;
    close_stopped_judges(record_copy().value("cwd", std::string()));
    kvbase::gpu_gate::release();
    // The reader records the end at its next look: the caller reads the record as it will stay.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (running_.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return true;
}

void Job::clear_episode_lock() {
    std::string cwd;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        if (episode <= 0) return;
        cwd = record_.value("cwd", std::string());
    }
    const pid_t p = pid_.load();
    if (cwd.empty() || p <= 0) return;
    // A front end ended outright could not take its name out of the episode's lock.
    kv::lock::clear_gone(
        std::filesystem::path(kvbase::state::state_dir(cwd)) / kvbase::ownership::LOCK_FILENAME,
        static_cast<long>(p));
}

bool Job::end_session(pid_t p) {
    stopping_.store(true);
    struct Done {
        std::atomic<bool>& flag;
        ~Done() { flag.store(false); }
    } done{stopping_};
    // Marked first, so that every interface that follows the job reads its end as a stop; the mark names
    // the process, so it counts for no other job.
    const std::string mark = stop_mark();
    const std::string whose = fmt::format(" {} {}", p, pid_start_);
    put_text(mark, STOP_INTERRUPTED + whose);
    // As Ctrl+C in a console: the step closes its engines, judge and recorders and writes its state.
    ::kill(-p, SIGINT);
    if (session_empties(p, STOP_GRACE)) return true;
    killed_.store(true);
    put_text(mark, STOP_KILLED + whose);
    if (!kill_session(p, 5.0) && ::kill(p, SIGKILL) != 0 && errno != ESRCH) return false;
    end_marked(p, pid_start_);
    return true;
}

}  // namespace ui::jobs
