#pragma once
// Long work of the interface runs as one child process per job: the command a person would type, with its
// record and log under <ui_dir>/jobs/. The child runs in a session of its own and writes its output into
// its log itself, so it outlives the interface that started it; a reader thread follows the log and turns
// every printed line into the record (progress read only from the fixed patterns below, never invented);
// requests only read records. A later interface finds a job still running by its record (pid and the
// process's start time) and follows it again. One exclusive job at a time: every long stage wants the
// whole graphics card.
//
// Locks: each Job guards its record and held lines with its own mutex; the Runner guards its table with
// its own. The two are never held together. Records are written under the kernel's lock on the jobs folder,
// which every interface that follows a job shares: the first ending written is the one they all read.
#include <sys/types.h>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/json.h"
#include "common/re.h"

namespace ui::jobs {

using Json = kv::json::Json;

// ---- progress patterns ------------------------------------------------------------------------------------

inline constexpr std::size_t MAX_LINES = 4000;   // output lines a job holds in memory
inline constexpr std::size_t TAIL_ON_FAIL = 12;  // the last lines a failure's tail is drawn from
inline constexpr double SAVE_EVERY = 0.6;        // seconds between record writes while lines flow
inline constexpr double STOP_GRACE = 10.0;       // after the interrupt, the time a job has to close up
inline constexpr double FOLLOW_POLL = 0.05;      // seconds between two looks at a quiet log
// Names the file the front end writes its exit status into, for an interface that is no longer its parent.
inline constexpr const char* STATUS_FILE_ENV = "KV_JOB_STATUS_FILE";
// A stop's mark beside the job's log ("<stem>.stop"), read by every interface that follows the job: the
// interrupt was sent, or the job had to be ended outright after it; then the job's pid and its start time,
// so that the mark counts for that process only.
inline constexpr const char* STOP_INTERRUPTED = "interrupted";
inline constexpr const char* STOP_KILLED = "killed";
// How a job's front end (and the programs it starts) words the interrupt it gets: only the page's Stop sends
// one, as the job runs in a session of its own with no terminal.
inline constexpr const char* STOP_WHY_PAGE = "stopped from the page";

// What a row reads from a line; an unset field keeps what the record held.
struct Reading {
    std::optional<std::string> phase;
    std::optional<long long> done;
    std::optional<long long> total;
    std::string text;
};
struct Row {
    kv::re::Pattern pattern;
    std::function<Reading(const kv::re::Match&)> read;
};
// The eighteen rows, in order; the first that fits a line wins.
const std::vector<Row>& PATTERNS();
// Updates `progress` (phase, done, total, text) from the first row that fits; false when none does.
bool read_progress(const std::string& line, Json& progress);

// The front end's step lines and failure block, matched at the line's start.
const kv::re::Pattern& STEP_LINE();
const kv::re::Pattern& FAIL_LINE();
const kv::re::Pattern& WHY_LINE();
const kv::re::Pattern& NEXT_LINE();

// {"phase": "", "done": 0, "total": 0, "text": "starting"}
Json starting_progress();

// ---- the job ----------------------------------------------------------------------------------------------

class Runner;

// One job: its record, its held lines and its child. Made only by the Runner, always held by shared
// pointer (the reader thread keeps its own).
class Job : public std::enable_shared_from_this<Job> {
  public:
    // Builds the record; starts nothing, opens nothing, writes nothing. `log` empty: the runner's log_path.
    Job(const std::shared_ptr<Runner>& runner, const std::string& job_id, const std::string& kind,
        const std::vector<std::string>& argv, const std::string& cwd, int episode = 0,
        const std::string& step = "", const std::string& title = "",
        const std::map<std::string, std::string>& env = {}, const std::string& log = "");
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    const std::string id;
    // Never changed after construction, so the runner reads them without the Job's lock.
    const std::string title;
    const int episode;
    const std::map<std::string, std::string> env;

    // Writes its record and log, then starts the child and its reader thread; false when it could not be
    // started (the record says why). A record or log that cannot be written starts nothing.
    bool start();
    // Interrupts the child (SIGINT to its process group, as Ctrl+C would), waits STOP_GRACE for its session
    // to empty, then kills what is left; ends what the stopped run recorded in the episode, and gives the
    // card back. False when there was nothing to end.
    bool stop();

    // One output line into the held lines and the record.
    void _absorb(const std::string& line);
    // The end of the job, with the child's exit code (negative: the signal that ended it; -1: lost contact).
    void record_outcome(int code);
    // The record as it stands, unless it is running and the disk already holds the job's ending.
    void save();

    // The record plus "new_lines" (the held lines from `since` on) and "cursor" (every line absorbed).
    Json snapshot(long long since = 0);
    // A copy of the record, or one field of it.
    Json record_copy();
    Json field(const std::string& key);

    bool running() const noexcept { return running_.load(); }
    // Its processes still hold the card: a job whose session is gone while its ending is being written lets
    // the next stage start, so a page that read that ending on disk is never refused for it.
    bool holds_card() const noexcept { return running_.load() && !winding_up_.load(); }
    pid_t pid() const noexcept { return pid_.load(); }
    // The job was started by an earlier interface and is followed again by this one.
    bool adopted() const noexcept { return adopted_; }
    // The child could not be started at all, or its record or log could not be written so none was; a
    // child that ran and ended at once is a job like any other.
    bool start_failed() const noexcept { return start_failed_.load(); }
    // The final record is saved (or the job never started).
    bool ended() const noexcept { return ended_.load(); }

  private:
    friend class Runner;
    // A job of an earlier interface, from its record on disk; `runner` may be null (nothing is saved then).
    Job(const std::shared_ptr<Runner>& runner, const Json& record);
    // Follows the log from `offset` until the child has ended; `child` is null for an adopted job.
    void _pump(std::shared_ptr<void> child, long long offset);
    // The job's process is gone and nobody can collect its status: its status file's code, else none (the
    // episode's record of the step is read for the ending then).
    std::optional<int> _unwatched_code();
    // The interrupt, the grace, the kill of what is left; false when the child could not be signalled.
    bool end_session(pid_t pid);
    // The outcome: the exit status when one is known, else what the log and the episode's state say.
    void settle(std::optional<int> code);
    // The record as that outcome leaves it, made from a copy; publish makes it the job's (ended).
    Json ending_of(std::optional<int> code);
    void publish(Json ending);
    // The ending, agreed with every other interface that follows the job: the first ending written for its
    // process stands (one without the exit code gives way to one with it), and `ending` takes it. Called
    // with the records' lock held. False when it could not be written: it is owed.
    bool save_ending(Json& ending);
    // The ending this job could not write when it ended, written now under the records' lock; true once it
    // is on disk (its own, or the one another interface wrote for the same process).
    bool write_owed_ending();
    // The record file read under the records' lock: never while an interface is starting a job.
    static std::optional<Json> read_held(const std::string& record);
    // Nothing is started: the record or log at `path` could not be written (errno `error`).
    void refuse(const std::string& path, int error);
    std::string status_file();
    std::string stop_mark();
    // Beside the log, a symbolic link whose text is "<code> <pid> <start>": the exit code of an ending the
    // disk could not take, kept where a full disk still has room (a short link needs no block of data), for
    // the next interface that follows the job.
    std::string code_mark();
    void keep_code(std::optional<int> code);
    std::optional<int> kept_code();
    // The kind of stop ("interrupted", "killed") a mark beside the log holds for this very process.
    std::optional<std::string> own_stop_mark();
    // Takes the job's name out of its episode's lock when the front end could not (it was ended outright).
    void clear_episode_lock();

    std::weak_ptr<Runner> runner_;
    std::string record_file_;  // where its record is written ("" for none)
    std::mutex lock_;
    Json record_;
    std::deque<std::string> lines_;
    long long absorbed_ = 0;
    std::atomic<bool> running_{true};
    std::atomic<bool> stop_asked_{false};
    std::atomic<bool> exited_{false};
    std::atomic<bool> killed_{false};    // the stop had to end it outright after the grace
    std::atomic<bool> stopping_{false};  // a stop is ending the session now
    std::atomic<bool> winding_up_{false};  // nothing of it runs any more; its ending is being written
    std::atomic<bool> start_failed_{false};
    std::atomic<bool> refused_{false};      // nothing was started: its record or log could not be written
    std::atomic<bool> ending_owed_{false};  // ended, but its ending is not on disk yet
    std::atomic<bool> ended_{false};
    std::atomic<pid_t> pid_{0};
    long long pid_start_ = -1;  // the child's start time, so a reused pid is never taken for it
    bool adopted_ = false;
    double ended_at_ = 0;     // an unwatched job's end: when its log last grew
    std::string step_state_;  // an unwatched job's step as the episode's state records it
    std::string step_note_;
    // Files the job made for its run, removed after the final save (none for any job started today).
    std::vector<std::string> cleanup_;
};

// ---- the runner -------------------------------------------------------------------------------------------

// The one runner of an interface process. Always made with std::make_shared (jobs keep a weak reference).
class Runner : public std::enable_shared_from_this<Runner> {
  public:
    // Works in <ui_dir>/jobs (made when missing; a failure is left to the next write). Records an earlier
    // interface left "running" are followed again while their process lives, else closed from what the
    // job left.
    explicit Runner(const std::string& ui_dir);
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    std::string dir();
    std::string jobs_dir();
    std::string record_path(const std::string& id);
    std::string log_path(const std::string& id);
    // Indent 1, ASCII escapes, through "<id>.json.tmp" and one rename; failures passed over (the job
    // writes its ending again later).
    void write_record(const std::string& id, const Json& record);
    std::optional<Json> read_record(const std::string& id);
    void retarget(const std::string& ui_dir);
    std::shared_ptr<Job> active();
    std::string running_step_for(int number);
    // (job, "") or (nullptr, the refusal sentence). A job that could not start comes back "failed".
    std::pair<std::shared_ptr<Job>, std::string> start(
        const std::string& kind, const std::vector<std::string>& argv, const std::string& cwd,
        int episode = 0, const std::string& step = "", const std::string& title = "",
        const std::map<std::string, std::string>& env = {}, bool exclusive = true);
    void finished(const std::shared_ptr<Job>& job);
    // Stops every running job (the uninstall) and waits for their final records.
    void stop_all();
    // The snapshot of a job of this process, else its record from disk with the log's end; nothing when
    // there is no readable record. Ids that are not a plain file name name no job.
    std::optional<Json> get(const std::string& id, long long since = 0);
    std::vector<std::string> _log_tail(const std::string& id, std::size_t limit = 400);
    // Up to `limit` records from disk, newest first, without "argv".
    Json recent(std::size_t limit = 12);
    void _adopt_orphans();
    // Starts following the live jobs the constructor found (it cannot hand itself to them yet).
    void _follow_found();
    // Writes the endings of this runner's jobs that the disk could not take when they ended (tried at most
    // once a second).
    void _write_owed();

    std::function<void(const std::shared_ptr<Job>&)> on_finished;

  private:
    std::mutex lock_;
    std::string dir_;
    std::string jobs_dir_;
    std::map<std::string, std::shared_ptr<Job>> jobs_;
    std::string active_id_;
    std::vector<Json> found_;  // live records of an earlier interface, not yet followed
    std::vector<std::shared_ptr<Job>> owed_;  // ended jobs whose ending is not on disk yet
    double owed_tried_ = 0;
};

// Writes `record` as Runner::write_record does, to `target`; false when it could not be written (then
// `error`, when given, holds the system's reason and no temporary file is left).
bool write_record_file(const std::string& target, const Json& record, int* error = nullptr);

// The failure of a job that was not started because its record or log at `path` could not be written.
Json unwritable_failure(const std::string& path, int error);

// The log's first four lines: "# " and the title, the command's words, the working folder, an empty line.
std::string log_header(const Json& record);

// The failure of a record whose job was running when the interface closed.
Json closed_failure();

// A job id read from a page names a file only when it is a plain name: not empty, no "/", "\" or ":", not
// only dots, no control character.
bool plain_id(const std::string& id);

// [<PRODUCT_DIR>/episode, ("--config", config), step, (number), extra...]
std::vector<std::string> episode_command(const std::string& step, int number,
                                         const std::vector<std::string>& extra = {},
                                         const std::string& config = "");

}  // namespace ui::jobs
