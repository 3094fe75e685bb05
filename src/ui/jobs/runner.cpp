// The job runner: the table of this process's jobs, the one exclusive job, the records on disk, the
// orphans an earlier interface left, and the front end's command line.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include <fmt/printf.h>

#include "common/clock.h"
#include "common/fs.h"
#include "common/owned.h"
#include "common/text.h"
#include "kvbase/config.h"
#include "ui/core.h"
#include "ui/jobs.h"

namespace ui::jobs {

namespace fsys = std::filesystem;

// Ids become file names inside the jobs folder, so whatever could lead out of it or break a name
// is refused: separators, a colon, control bytes and the empty id. Dots among other characters are
// fine, so "a..b" passes.
bool plain_id(const std::string& id) {
    if (id.empty()) return false;
    // An id made of dots alone, such as "..", would name a folder rather than a file.
    if (id.find_first_not_of('.') == std::string::npos) return false;
    // Taken as unsigned, since with a signed char the bytes of a UTF-8 letter are negative and
    // would fail the test against 0x20.
    for (unsigned char c : id) {
        if (c == '/' || c == '\\' || c == ':' || c < 0x20 || c == 0x7f) return false;
    }
    return true;
}

Json closed_failure() {
    return Json{{"what", "the interface was closed while this was running"},
                {"why", "so this page cannot say how it ended"},
                {"next",
                 "the stage lights below are read from the files on disk and are still correct; start the "
                 "stage again if it is not finished"}};
}

// The byte length of this text matters as much as its words: _adopt_orphans and _follow_found
// rebuild it from the record and hand its size to _pump as the offset at which the output starts.
// Title "clips", argv "a" "b" and cwd "/w" give 8 + 6 + 5 + 1 = 20 bytes. A change of format
// shifts that offset for logs already on disk. Members that are absent or not strings count as
// empty text.
std::string log_header(const Json& record) {
    const auto text = [&](const char* key) {
        const Json* v = kv::json::member(&record, key);
        return v && v->is_string() ? v->get<std::string>() : std::string();
    };
    std::string argv_text;
    const Json* argv = kv::json::member(&record, "argv");
    if (argv && argv->is_array())
        for (const Json& a : *argv)
            if (a.is_string()) argv_text += (argv_text.empty() ? "" : " ") + a.get<std::string>();
    return fmt::sprintf("# %s\n# %s\n# %s\n\n", text("title"), argv_text, text("cwd"));
}

// shared_from_this() cannot work inside a constructor, so orphans that still run are only
// collected in found_ here; the first call that reaches _follow_found attaches them.
Runner::Runner(const std::string& ui_dir) : dir_(ui_dir), jobs_dir_((fsys::path(ui_dir) / "jobs").string()) {
    std::error_code ec;
    fsys::create_directories(jobs_dir_, ec);
    _adopt_orphans();
}

std::string Runner::dir() {
    const std::lock_guard<std::mutex> hold(lock_);
    return dir_;
}

std::string Runner::jobs_dir() {
    const std::lock_guard<std::mutex> hold(lock_);
    return jobs_dir_;
}

// Takes lock_ through jobs_dir(), and lock_ is not recursive: code that already holds it must
// build the path from jobs_dir_ itself, as _follow_found and start do.
std::string Runner::record_path(const std::string& id) {
    return (fsys::path(jobs_dir()) / fmt::sprintf("%s.json", id)).string();
}

std::string Runner::log_path(const std::string& id) {
    return (fsys::path(jobs_dir()) / fmt::sprintf("%s.log", id)).string();
}

// On failure `error`, when given, receives a nonzero errno value; on success it is left untouched.
bool write_record_file(const std::string& target, const Json& record, int* error) {
    const auto failed = [&](int e) {
        // An exception may carry code 0, which a caller would read as no error, so it becomes EIO.
        if (error) *error = e ? e : EIO;
        return false;
    };
    // A record that cannot be written leaves the previous file as it was, and no half of itself.
    try {
        std::error_code ec;
        // The folder is made again at each write, so one removed since the start comes back. A
        // failure here is not reported by itself; the write below meets the same obstacle.
        fsys::create_directories(fsys::path(target).parent_path(), ec);
        kv::json::DumpOptions opts;
        opts.indent = 1;
        opts.ensure_ascii = true;
        kv::fs::atomic_write(target, kv::json::dumps(record, opts));
        return true;
    } catch (const std::system_error& e) {
        // Filesystem errors derive from system_error, so this clause must stand before the general
        // one or their code, such as ENOSPC, would be lost as EIO.
        return failed(e.code().value());
    } catch (const std::exception&) {
        return failed(EIO);
    }
}

Json unwritable_failure(const std::string& path, int error) {
    const std::string dir = fsys::path(path).parent_path().string();
    // A spent quota is told like a full disk, because the remedy for the user is the same: make
    // room, not change permissions.
    const bool full = error == ENOSPC || error == EDQUOT;
    return Json{
        {"what", "that was not started: its record could not be written"},
        {"why", full ? fmt::sprintf("the jobs folder %s is full (%s)", dir, std::strerror(error))
                     : fmt::sprintf("the jobs folder %s cannot be written (%s: %s)", dir, path,
                                    std::strerror(error))},
        {"next", full ? fmt::sprintf("make room on the disk that holds %s, then press it again", dir)
                      : fmt::sprintf("make %s a folder this user can write in (or choose another workspace "
                                     "on the Setup screen), then press it again",
                                     dir)}};
}

void Runner::write_record(const std::string& id, const Json& record) {
    write_record_file(record_path(id), record);
}

// None stands for a bad id, an absent file, text that does not parse and JSON that is not an
// object. The empty file that start() creates to claim an id falls under this until the first
// record is written.
std::optional<Json> Runner::read_record(const std::string& id) {
    if (!plain_id(id)) return std::nullopt;
    const auto read = kv::json::try_load(record_path(id));
    if (!read || !read.value.is_object()) return std::nullopt;
    return read.value;
}

// Sorts the records marked "running" in two: those whose process lives go to found_, the others
// are closed on the spot. lock_ is taken only in short holds, since jobs_dir(), record_path() and
// log_path() take it themselves.
void Runner::_adopt_orphans() {
    std::string why;
    const fsys::path dir = jobs_dir();
    for (const std::string& name : kv::fs::list_dir(dir, &why)) {
        if (!kv::text::endswith(name, ".json")) continue;
        const std::string id = name.substr(0, name.size() - 5);
        {
            const std::lock_guard<std::mutex> hold(lock_);
            if (jobs_.count(id)) continue;
        }
        // Read under the records' lock: a job another interface is starting has its process by then.
        auto rec = plain_id(id) ? Job::read_held(record_path(id)) : std::nullopt;
        // Indexing a record without "state" yields null, so the string test passes over such a
        // record before the comparison.
        if (!rec || !(*rec)["state"].is_string() || (*rec)["state"] != "running") continue;
        (*rec)["id"] = id;
        if (!(*rec)["log"].is_string()) (*rec)["log"] = log_path(id);
        // A record without a pid reads as 0 and counts as ended. The recorded start goes into the
        // test as well, because the system may have given the same number to another process
        // since.
        const pid_t pid = static_cast<pid_t>(rec->value("pid", 0LL));
        if (pid > 0 && kv::proc::runs(pid, rec->value("pid_start", -1LL))) {
            // Still running: followed again as soon as this runner can hand itself to it.
            const std::lock_guard<std::mutex> hold(lock_);
            found_.push_back(std::move(*rec));
            continue;
        }
        // It ended while no interface watched: its final record from what it left.
        const std::shared_ptr<Job> gone(new Job(nullptr, *rec));
        // This job has no runner behind it, so its record path is set by hand before _pump runs.
        // The call stays on this thread: the scan goes on once it returns.
        gone->record_file_ = record_path(id);
        gone->_pump(nullptr, static_cast<long long>(log_header(*rec).size()));
    }
}

// Needs the runner to be owned by a shared_ptr, as each job receives shared_from_this(). It is
// called at the head of the public entry points, so found jobs are attached before the table is
// consulted.
void Runner::_follow_found() {
    std::vector<std::shared_ptr<Job>> follow;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        if (found_.empty()) return;
        for (Json& rec : found_) {
            const std::string id = rec["id"].get<std::string>();
            // Two scans may have found the same record; a second Job for it would mean a second
            // pump on one log.
            if (jobs_.count(id)) continue;
            std::shared_ptr<Job> job(new Job(shared_from_this(), rec));
            job->record_file_ = (fsys::path(jobs_dir_) / fmt::sprintf("%s.json", id)).string();
            jobs_[id] = job;
            // Creating an episode is the one job that runs beside others.
            const bool exclusive = !(rec.value("kind", std::string()) == "pipeline" &&
                                     rec.value("step", std::string()) == "new");
            // The first exclusive orphan in found_ takes the slot. A further one is still followed
            // and listed, but does not hold the slot.
            if (exclusive && active_id_.empty()) active_id_ = id;
            follow.push_back(job);
        }
        // Emptied in the same hold that filled the table, so two callers at once cannot both
        // attach the same records.
        found_.clear();
    }
    // The pumps start after lock_ is released. Each thread owns a shared_ptr to its job, which
    // keeps the job alive though the thread is detached.
    for (const auto& job : follow) {
        const auto offset = static_cast<long long>(log_header(job->record_copy()).size());
        std::thread([job, offset] { job->_pump(nullptr, offset); }).detach();
    }
}

// Moves the runner to another folder. Nothing changes for an empty path, for another spelling of
// the present folder, or while active() answers a job. Jobs already in the table stay there.
void Runner::retarget(const std::string& ui_dir) {
    if (ui_dir.empty()) return;
    if (kvbase::config::abspath(ui_dir) == kvbase::config::abspath(dir())) return;
    if (active()) return;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        dir_ = ui_dir;
        jobs_dir_ = (fsys::path(ui_dir) / "jobs").string();
    }
    std::error_code ec;
    fsys::create_directories(jobs_dir(), ec);
    _adopt_orphans();
    _follow_found();
}

// Tries again to write final records that could not be written when their job ended. The list is
// copied and the writing done without lock_, so a slow disk does not block the table.
void Runner::_write_owed() {
    std::vector<std::shared_ptr<Job>> owed;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        const double now = kv::clock::monotonic();
        // At most one attempt a second: after one at 10.0, a call at 10.6 returns and one at 11.0
        // tries. The time is noted before the writing, so a second caller meanwhile turns back
        // too.
        if (owed_.empty() || now - owed_tried_ < 1.0) return;
        owed_tried_ = now;
        owed = owed_;
    }
    std::vector<std::shared_ptr<Job>> written;
    for (const auto& job : owed)
        if (job->write_owed_ending()) written.push_back(job);
    const std::lock_guard<std::mutex> hold(lock_);
    // Only the jobs written in this pass are removed; one that finished() added in the meantime
    // stays owed.
    std::erase_if(owed_, [&](const auto& job) {
        return std::find(written.begin(), written.end(), job) != written.end();
    });
}

// A set active_id_ is not enough, since it stays until finished() clears it; the job must also
// still be running.
std::shared_ptr<Job> Runner::active() {
    _follow_found();
    _write_owed();
    const std::lock_guard<std::mutex> hold(lock_);
    const auto it = jobs_.find(active_id_);
    if (active_id_.empty() || it == jobs_.end() || !it->second->running()) return nullptr;
    return it->second;
}

// The finer "running_step" wins over the "step" the job was started with. Empty text means that no
// exclusive job runs for this episode.
std::string Runner::running_step_for(int number) {
    const auto job = active();
    if (!job || job->episode != number) return "";
    const Json running = job->field("running_step");
    if (running.is_string() && !running.get<std::string>().empty()) return running.get<std::string>();
    const Json step = job->field("step");
    return step.is_string() ? step.get<std::string>() : std::string();
}

// A null job comes with the reason why another one blocks it. In the other cases the text is empty
// and the job is returned even when it did not start, so an empty text is no proof of a running
// process.
std::pair<std::shared_ptr<Job>, std::string> Runner::start(const std::string& kind,
                                                           const std::vector<std::string>& argv,
                                                           const std::string& cwd, int episode,
                                                           const std::string& step, const std::string& title,
                                                           const std::map<std::string, std::string>& env,
                                                           bool exclusive) {
    _follow_found();
    std::shared_ptr<Job> job;
    {
        // One hold for the test and the claim: two presses at once start one job.
        const std::lock_guard<std::mutex> hold(lock_);
        if (exclusive && !active_id_.empty()) {
            const auto it = jobs_.find(active_id_);
            // This asks holds_card() where active() asks running(), so a null from active() does
            // not promise that an exclusive start is accepted.
            if (it != jobs_.end() && it->second->holds_card()) {
                const Job& running = *it->second;
                return {
                    nullptr,
                    fmt::sprintf("%s%s is still running. This machine runs one stage at a time on purpose - "
                                 "each one wants the whole GPU.",
                                 running.title.empty() ? "another job" : running.title,
                                 // A title such as "clips, episode 1" names its episode already.
                                 running.episode && running.title.find(fmt::sprintf(
                                                        "episode %d", running.episode)) == std::string::npos
                                     ? fmt::sprintf(" for episode %d", running.episode)
                                     : "")};
            }
        }
        // With step "clips" the id is the time stamp followed by "-clips"; if that is taken,
        // "-clipsx", then "-clipsxx". The stamp in front makes names sort by time, which recent()
        // relies on.
        std::string id = kv::clock::stamp("%Y%m%d-%H%M%S") + "-" + (step.empty() ? kind : step);
        // The id is taken on disk, by making its record file where none was: every interface on the
        // workspace shares the folder, so a job of the same second in another one takes the next id.
        const fsys::path dir = jobs_dir_;
        std::error_code made;
        fsys::create_directories(dir, made);
        int claim_error = 0;
        for (;;) {
            // A log left without its record also blocks the id, so a new job does not get an old
            // job's log.
            if (!jobs_.count(id) && !kv::fs::exists(dir / fmt::sprintf("%s.log", id))) {
                const std::string record = (dir / fmt::sprintf("%s.json", id)).string();
                // O_EXCL makes the test and the creation one step on disk, which lock_ cannot do
                // across processes.
                const int fd = ::open(record.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                if (fd >= 0) {
                    ::close(fd);
                    break;
                }
                // Only a name already taken leads to another try. Any other error would meet each
                // longer name as well and the loop would not end.
                if (errno != EEXIST) {
                    claim_error = errno;
                    break;
                }
            }
            id += "x";
        }
        // Built even when the claim failed, so that refuse() has a job to carry the reason to the
        // caller. That job never enters jobs_.
        job = std::make_shared<Job>(shared_from_this(), id, kind, argv, cwd, episode, step, title, env,
                                    (dir / fmt::sprintf("%s.log", id)).string());
        if (claim_error) {
            // Nothing is started that no interface could find again.
            job->refuse((dir / fmt::sprintf("%s.json", id)).string(), claim_error);
            return {job, ""};
        }
        jobs_[id] = job;
        if (exclusive) active_id_ = id;
    }
    // Called without lock_, because finished() takes it and could not proceed while it is held
    // here.
    if (!job->start()) {
        const std::lock_guard<std::mutex> hold(lock_);
        // Compared first, as another start may have claimed the slot since lock_ was released.
        if (active_id_ == job->id) active_id_.clear();
        // A start refused for its record is known nowhere: this table forgets it as well.
        if (job->refused_.load()) jobs_.erase(job->id);
    }
    return {job, ""};
}

void Runner::finished(const std::shared_ptr<Job>& job) {
    {
        const std::lock_guard<std::mutex> hold(lock_);
        if (active_id_ == job->id) active_id_.clear();
        if (job->ending_owed_.load()) owed_.push_back(job);
    }
    // The hook runs after lock_ is released, so it may call back into the runner. What it throws
    // is dropped, since the job has ended either way.
    if (on_finished) {
        try {
            on_finished(job);
        } catch (...) {
        }
    }
}

// The jobs are collected under lock_ and stopped outside it, as their endings pass through
// finished(), which needs the same lock.
void Runner::stop_all() {
    std::vector<std::shared_ptr<Job>> running;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        for (const auto& [id, job] : jobs_)
            if (job->running()) running.push_back(job);
    }
    for (const auto& job : running) job->stop();
    // Each stop waited for its processes; the final records follow at once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The five seconds are shared by all jobs, not granted to each; one that has not ended by then
    // is left as it is.
    for (const auto& job : running) {
        while (!job->ended() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// A job in the table answers for itself; any other is rebuilt from its record and log, with
// "new_lines" and "cursor" added.
std::optional<Json> Runner::get(const std::string& id, long long since) {
    if (!plain_id(id)) return std::nullopt;
    _follow_found();
    _write_owed();
    std::shared_ptr<Job> job;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        const auto it = jobs_.find(id);
        if (it != jobs_.end()) job = it->second;
    }
    if (job) return job->snapshot(since);
    auto rec = read_record(id);
    if (!rec) return std::nullopt;
    Json lines = Json::array();
    // A first request gets the tail of the log. A later one gets no lines.
    if (since == 0)
        for (const std::string& l : _log_tail(id)) lines.push_back(l);
    // Read before the record grows: a member added moves the others.
    const Json* held = kv::json::member(&*rec, "lines");
    Json cursor = held && held->is_number() ? *held : Json(0);
    (*rec)["new_lines"] = std::move(lines);
    (*rec)["cursor"] = std::move(cursor);
    return rec;
}

std::vector<std::string> Runner::_log_tail(const std::string& id, std::size_t limit) {
    if (!plain_id(id)) return {};
    const auto bytes = kv::fs::read_bytes(log_path(id));
    if (!bytes) return {};
    std::vector<std::string> lines = kv::text::splitlines(kv::text::decode_utf8(*bytes));
    // Drops from the front to keep the newest: 500 lines with a limit of 200 lose the first 300.
    if (lines.size() > limit) lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(limit));
    return lines;
}

Json Runner::recent(std::size_t limit) {
    _write_owed();
    std::string why;
    std::vector<std::string> names;
    for (const std::string& name : kv::fs::list_dir(jobs_dir(), &why))
        if (kv::text::endswith(name, ".json")) names.push_back(name);
    // Names begin with the time stamp, so descending order puts the newest first.
    std::sort(names.begin(), names.end(), std::greater<>());
    // Cut before reading, so old records cost nothing. Unreadable ones among those kept are
    // skipped, and the answer may hold fewer than `limit`.
    if (names.size() > limit) names.resize(limit);
    Json out = Json::array();
    for (const std::string& name : names) {
        auto rec = read_record(name.substr(0, name.size() - 5));
        if (!rec) continue;
        rec->erase("argv");
        out.push_back(std::move(*rec));
    }
    return out;
}

// Step "clips", number 3, extra "--force" and config "c" give: episode --config c clips 3 --force.
// The config option stands before the step, and number 0 means that no number is passed.
std::vector<std::string> episode_command(const std::string& step, int number,
                                         const std::vector<std::string>& extra, const std::string& config) {
    std::vector<std::string> argv = {(fsys::path(ui::core::PRODUCT_DIR()) / "episode").string()};
    if (!config.empty()) {
        argv.push_back("--config");
        argv.push_back(config);
    }
    argv.push_back(step);
    if (number != 0) argv.push_back(std::to_string(number));
    argv.insert(argv.end(), extra.begin(), extra.end());
    return argv;
}

}  // namespace ui::jobs
