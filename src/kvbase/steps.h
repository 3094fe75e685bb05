#pragma once
// The step layer: the contract every step keeps (evidence read from disk, preconditions worded as
// statements that should be true, the actions it would run, execute behind one refusal), the table of the
// six steps, the episode context, the toolkit environment, the freshness rule, and the write and build
// steps' own readings of an episode folder.
//
// What lies on disk decides what is done; the state file only records when and how something ran.
// Everything that only looks (evidence, preconditions, actions, the readers of optional files) never
// throws for anything a buyer can cause.
#include <atomic>
#include <cstdint>
#include <functional>
#include <set>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/episode_files.h"
#include "common/json.h"
#include "kvbase/config.h"
#include "kvbase/errors.h"
#include "kvbase/runner.h"
#include "kvbase/state.h"
#include "kvbase/vram.h"

namespace kvbase::write_paste {
class PasteWriter;
}

namespace kvbase::steps {

using Json = kv::json::Json;

// An ordered environment: name and value, in the order they were made.
using EnvVars = std::vector<std::pair<std::string, std::string>>;

// (done, one-line summary of what the disk shows).
using Evidence = std::pair<bool, std::string>;

class Context;

// ---- the contract ---------------------------------------------------------------------------------------

// One precondition: a statement that should be true, and the single next command that makes it true.
struct Check {
    bool ok;
    std::string text;
    std::string fix;

    Check(bool ok, std::string text, std::string fix = "");
};

// One thing a step will do, described without doing it. No argv: the front end does it in its own process.
struct Action {
    std::string title;
    std::optional<std::vector<std::string>> argv;
    std::optional<std::string> cwd;
    EnvVars env;                        // each action has its own, empty unless given
    std::vector<std::string> produces;  // paths relative to the episode folder
    std::string note;

    explicit Action(std::string title, std::optional<std::vector<std::string>> argv = std::nullopt,
                    std::optional<std::string> cwd = std::nullopt, EnvVars env = {},
                    std::vector<std::string> produces = {}, std::string note = "");
};

class Step {
  public:
    Step(std::string name, std::string title, std::vector<std::string> needs = {});
    virtual ~Step() = default;
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;

    const std::string name;                // the key in BY_NAME and the front end's command word
    const std::string title;               // what the step does, in a short phrase
    const std::vector<std::string> needs;  // the steps whose output this one works from

    virtual Evidence evidence(Context& ctx) const = 0;
    virtual std::vector<Check> preconditions(Context& ctx) const;
    virtual std::vector<Action> actions(Context& ctx) const;
    // Calls `require` with its own preconditions before any work; returns the done summary.
    virtual std::string execute(Context& ctx) const = 0;

    // The one refusal: KVError "episode %d is not ready to %s" naming the first failing check, with up to
    // three more as "and: " lines. Returns when every check holds.
    void require(const Context& ctx, const std::vector<Check>& checks) const;
};

// Footage file endings (compared with the lower-cased name).
inline constexpr std::string_view VIDEO_EXTS[] = {".mp4", ".mkv", ".mov", ".webm"};
bool is_video_name(std::string_view name);

// The file's size in bytes; 0 when it cannot be read.
std::int64_t _size(const std::string& path);

// The step table, made once: the six steps in their fixed order, by name, and their names.
const std::vector<const Step*>& ALL();
const std::map<std::string, const Step*>& BY_NAME();
const std::vector<std::string>& ORDER();

// The steps of ORDER from `from_step` to `to_step`, both included ("" : the first / the last).
// A name that is not a step throws std::invalid_argument; `from_step` after `to_step` gives none.
std::vector<const Step*> chain(const std::string& from_step = "", const std::string& to_step = "");

// A step's state as the episode's stage rows read it: its evidence, where a finished film counts a step
// whose work is only stale ("stale", "update" in the summary) as done, with "finished - a Run would
// refresh this: " before the summary. Throws what the evidence throws.
Evidence stage_evidence(Context& ctx, const Step& step, bool finished);

// What a step that cannot run yet needs, first thing first, for both front ends: the step's failing
// preconditions, led by the first step that is really missing for this episode when the step refuses (no
// episode folder: `episode new` or the list of episodes; an earlier step the stage rows show as not done,
// with the command that does it - for the script, pasting it on the page or `episode write`). Only the
// failing checks are answered; none when the step may run.
std::vector<Check> missing_checks(Context& ctx, const Step& step);

// ---- the episode context -------------------------------------------------------------------------------

// A chunk WAV smaller than this counts as not recorded.
inline constexpr std::int64_t MIN_WAV_BYTES = 20000;

// The most of a kit document's text part that is read (a crafted archive cannot exhaust memory).
inline constexpr std::uint64_t KIT_DOCUMENT_MAX_BYTES = 32ull * 1024 * 1024;

// One episode's working context. It reads; apart from the state file service it writes nothing.
class Context {
  public:
    // Throws the settings object's KVError when no workspace is configured. Names the credentials file to
    // the tool runner for the whole process.
    Context(config::Config cfg, int number, Json profile, std::string profile_source, bool force = false,
            bool quiet = false);
    ~Context();
    Context(Context&&) noexcept;
    Context& operator=(Context&&) noexcept;

    config::Config cfg;
    int number;
    Json profile;  // the genre profile the episode is written for, or an empty object
    std::string profile_source;
    bool force;
    bool quiet;
    // Set by the front end when the clips stage runs beside the voice stage this run.
    bool beside_voice = false;
    std::string ep_dir;
    Json fmt;  // the settings' "format" block, or an empty object

    // The episode's state file, loaded on first use and kept.
    state::State& state();
    // brief.json's "topic", else the kit title rule. Read afresh at every use.
    std::string topic() const;
    std::string _topic_from_kit() const;
    // brief.json parsed; an empty object when missing, unreadable or not JSON.
    Json brief() const;
    std::string plan_dir() const;
    std::string out_dir() const;
    std::string clips_dir() const;
    // <episode>/.korvane/logs/<name>-%Y%m%d-%H%M%S.log (the folder is not made here).
    std::string log_path(const std::string& name) const;
    // CHUNK header lines of plan/script.txt, else of the narration file, else the chunk count of the genre
    // the episode's brief names, else format.chunks, else 220.
    int chunk_count() const;
    // spec.json parsed, read once and kept (an empty list when it cannot be read).
    const Json& spec();
    // output/NN.wav ("%02d").
    std::string chunk_wav(int i) const;
    // (the recorded chunk numbers in order, the chunk count).
    std::pair<std::vector<int>, int> recorded_chunks() const;
    std::string toolkit_python() const;
    // The episode folder joined with the setting `key`, or with `dflt` when that is missing or empty.
    std::string script(const std::string& key, const std::string& dflt) const;

    // The paste writer made for this context; set by the writer on first use, never read by the context.
    std::unique_ptr<write_paste::PasteWriter> _kv_paste_writer;

  private:
    std::optional<state::State> _state;
    std::optional<Json> _spec;
    // Header counts of the files chunk_count reads, kept while a file's size and modification time stay
    // the same: every step's evidence asks, and re-reading a whole script each time dominated `status`.
    struct _HeaderCount {
        std::string path;
        std::int64_t size = -1;
        std::int64_t mtime_ns = 0;
        int count = 0;
    };
    mutable std::vector<_HeaderCount> _header_counts;
    // The brief's genre and its profile's chunk count (0: none), kept while the brief names that genre.
    mutable std::optional<std::pair<std::string, int>> _genre_count;
};

// The paste writer of this context, made on first use and kept on it. Throws while it is made.
write_paste::PasteWriter& paste_writer(Context& ctx);

// Counts the lines that hold only the word CHUNK (any case) and a number.
int count_chunk_headers(std::string_view text);

// ---- the toolkit environment ---------------------------------------------------------------------------

// The variables every toolkit program runs with, in their fixed order; empty ones left out.
EnvVars toolkit_env(const Context& ctx);
// The variables as the runner's environment (a later name wins over an earlier one).
runner::Env as_env(const EnvVars& vars);
// The engine fields of the voice setting the buyer kept (an empty object: the engine as shipped).
Json voice_params(const config::Config& cfg);
// A file shipped beside the front end.
std::string program_file(const std::string& name);

// ---- freshness -----------------------------------------------------------------------------------------

// The slack by which a derived file may be older than its source and still count as fresh.
inline constexpr double MTIME_GRACE = 2.0;

// Modification time in seconds; -1.0 when it cannot be read.
double mtime(const std::string& path);
double newest(const std::vector<std::string>& paths);
// True when `derived` counts as made from the current source (a time stamp, or a path's mtime).
bool fresh_enough(const std::string& derived, double source);
bool fresh_enough(const std::string& derived, const std::string& source);
// The film exists, is fresh against its master and passed the QA gate. Never throws (an interrupt passes).
bool episode_finished(const Context& ctx);
// The folder was written and built outside this system: no plan folder, the installed script and the two
// map and montage programs, and as many CHUNK headers as the episode's chunk count.
bool hand_built(const Context& ctx);

// ---- the six steps -------------------------------------------------------------------------------------

class WriteStep : public Step {
  public:
    WriteStep();

    // The written package in the plan folder; "build" is the package's own build program.
    static const std::vector<std::string>& PACKAGE();

    static std::vector<std::string> package_paths(const Context& ctx);
    Evidence evidence(Context& ctx) const override;
    std::vector<Check> preconditions(Context& ctx) const override;
    std::vector<Action> actions(Context& ctx) const override;
    std::string execute(Context& ctx) const override;

    static Evidence _package_evidence(const Context& ctx);
};

class BuildStep : public Step {
  public:
    BuildStep();

    // The files a built episode holds in its folder, in order.
    static const std::vector<std::string>& INSTALLED();
    // The toolkit files installed from the toolkit templates, in order.
    static const std::vector<std::string>& TOOLS();
    // The plan folder's notes, left out of the plan's fingerprint.
    static const std::vector<std::string>& PLAN_NOTES();

    Evidence evidence(Context& ctx) const override;
    std::vector<Check> preconditions(Context& ctx) const override;
    std::vector<Action> actions(Context& ctx) const override;
    std::string execute(Context& ctx) const override;

    // <episode>/.korvane/built.txt
    static std::string marker(const Context& ctx);
    // The plan folder's entries ending in ".txt" or ".json", in the file system's order.
    static std::vector<std::string> plan_files(const Context& ctx);
    // The footage planner is newer than this episode's footage rules.
    static bool rules_stale(const Context& ctx);
    // TOOLS entries whose template is newer than the installed copy, in TOOLS order.
    static std::vector<std::string> newer_tools(const Context& ctx);
    // First 24 hex digits of one SHA-256 over the plan's files (name, 0, bytes, 0 each); "" with none.
    static std::string plan_fingerprint(const Context& ctx);
    // built_plan.txt holds the plan's current fingerprint.
    static bool plan_unchanged(const Context& ctx);
    // <episode>/.korvane/built_plan.txt
    static std::string fingerprint_file(const Context& ctx);
    // (the builder's folder, the installer's path); each "" when not found.
    static std::pair<std::string, std::string> _factory(const Context& ctx);
    // The builder program the build runs; "" when none is configured.
    static std::string _builder(const Context& ctx);
    // The build's command line: the builder, "build", then the plan folder, the workspace, the episode number
    // and the installer as options.
    static std::vector<std::string> _build_argv(const Context& ctx);
};

// The steps whose work comes with later versions: each keeps the contract and answers from the disk what
// it can, and its execute refuses plainly, naming what is not in this build yet.
// The voice step: the narration recorded on as many local speech engines as the card holds.
class VoiceStep : public Step {
  public:
    VoiceStep();
    Evidence evidence(Context& ctx) const override;
    std::vector<Check> preconditions(Context& ctx) const override;
    std::vector<Action> actions(Context& ctx) const override;
    std::string execute(Context& ctx) const override;

    // What the card and the settings decide: the card reading, the engines wanted, who decided, and the
    // stretch each engine records on which port.
    struct Plan {
        vram::Probe probe;
        int wanted = 1;
        std::string source;
        std::string why;
        vram::ShardPlan plan;
    };
    // Engines left out of a run (or a note about the first), with the reason.
    using Dropped = std::vector<std::pair<int, std::string>>;

    std::string _script(const Context& ctx) const;
    std::string _shard_script(const Context& ctx) const;
    Plan plan(const Context& ctx) const;
    std::string announce(const Context& ctx, const vram::Probe& probe, int engines, const std::string& source,
                         const std::string& why) const;
    // Brings up the plan's engines; answers the usable entries and the dropped ones. Sets started_ports.
    std::pair<vram::ShardPlan, Dropped> engines_up(const Context& ctx, const vram::ShardPlan& plan,
                                                   bool quiet = false) const;
    // Takes this run off the engines it uses; those it was the last user of (of a run's starting) are asked
    // to close. Answers the ports that answered. Empties started_ports and used_ports.
    std::vector<int> engines_down(const Context& ctx, bool quiet = false) const;
    // The file the build stamps the episode's values into.
    static constexpr const char* STAMP_FILE = kv::episode_files::VARS;
    // Throws KVError when the build stamped another engine address than the settings name now.
    static void _refuse_stamped_elsewhere(const Context& ctx);
    std::vector<std::string> _shard_argv(const Context& ctx, int port, int first, int last) const;
    void _record_in_parallel(Context& ctx, const vram::ShardPlan& plan) const;
    void _record_and_check(Context& ctx, const std::string& script) const;

    // The ports of the speech engines the current run started, in the order they were started.
    mutable std::vector<int> started_ports;
    // The process of each engine this run started, by port.
    mutable std::map<int, int> started_pids;
    // The ports of the engines the current run uses, started by it or found answering.
    mutable std::vector<int> used_ports;
};

// The verify step: every chunk heard against the script and repaired by the episode's own recorder.
class VerifyStep : public Step {
  public:
    VerifyStep();
    Evidence evidence(Context& ctx) const override;
    std::vector<Check> preconditions(Context& ctx) const override;
    std::vector<Action> actions(Context& ctx) const override;
    std::string execute(Context& ctx) const override;

    std::string _script(const Context& ctx) const;
    static std::string report_path(const Context& ctx);
    // The first "Needs review:" count of the report; nothing without a readable report or a count.
    static std::optional<int> review_count(const Context& ctx);
};

// The clips step: the episode's footage pool fetched by its own downloader, and everything the disk says
// about that pool (which subject folders hold a usable clip, the grades, whether it is fresh for this plan).
class ClipsStep : public Step {
  public:
    ClipsStep();
    ClipsStep(const ClipsStep&) = delete;
    ClipsStep& operator=(const ClipsStep&) = delete;

    static constexpr int FIT_VERSION = 3;
    static constexpr int FOOTAGE_QUESTION = 8;
    static constexpr int FOOTAGE_JUDGE = 8;
    static constexpr int LADDER_VERSION = 8;
    static const char* const GRADE_NOTE;
    static const char* const FOOTAGE_JUDGE_WHY;
    static const char* const LADDER_WHY;

    // One registry row by relative clip path ("folder/NN.mp4").
    using Rows = std::map<std::string, Json>;

    Evidence evidence(Context& ctx) const override;
    std::vector<Check> preconditions(Context& ctx) const override;
    std::vector<Action> actions(Context& ctx) const override;
    std::string execute(Context& ctx) const override;

    std::string _script(const Context& ctx) const;
    static Rows registry_rows(const Context& ctx);
    static std::optional<long long> row_tier(const Json* row);
    // (subject folders with a usable clip, subject folders).
    static std::pair<int, int> coverage(Context& ctx);
    static std::vector<std::string> empty_folders(Context& ctx);
    static std::set<std::string> empty_ended(Context& ctx);
    static Json grades(Context& ctx);
    static bool grade_stale(const Context& ctx);
    static std::string thin_text(Context& ctx);
    static double fraction(Context& ctx);
    static std::string coverage_text(Context& ctx);
    static std::string _spec_fingerprint(Context& ctx);
    static bool ladder_moved(const Context& ctx);
    static bool judge_moved(const Context& ctx);
    static bool rules_stale(const Context& ctx);
    static std::vector<std::string> keys_present(const Context& ctx);
    static std::string credentials_path(const Context& ctx);

    // The picture judge for one run (see steps/clips.cpp): started when set up and idle, closed only when
    // this object started it.
    std::string judge_up(Context& ctx, const std::function<void(const std::string&)>& say = nullptr) const;
    bool judge_down(Context& ctx, bool quiet = false, double wait = 0.0) const;
    void _card_back() const;
    bool judge_leaves(Context& ctx) const;
    EnvVars judge_handed(const Context& ctx) const;

    std::vector<Check> render_checks(Context& ctx) const;
    std::vector<std::string> render_warnings(Context& ctx) const;

    // This object launched the judge now expected on its port (and has not closed it).
    mutable bool started_judge = false;
    // The card gate granted this object the card for the judge; given back once by _card_back.
    mutable bool card_asked = false;
    mutable std::optional<std::vector<std::string>> judge_cmd;
    mutable double judge_started_at = 0.0;
    // Why the judge the last judge_up set out to start is not there (what failed first, then the launcher's
    // own lines); empty when it came up, or when no judge is set up to be started.
    mutable std::vector<std::string> judge_trouble;
    // The pid of the judge process this object launched (0: none), so a judge that never answers the
    // request to leave can still be ended.
    mutable int judge_pid = 0;
    // The port of the judge this object uses, started by it or found answering (0: none): it is one of the
    // judge's users until judge_down.
    mutable int judge_used_port = 0;
    // Set from another thread to stop the stage before its download.
    mutable std::atomic<bool> abandoned{false};
};

// The render step: master, synced source map, the film cut (or only re-scored), chapter times, QA gate.
class RenderStep : public Step {
  public:
    RenderStep();
    Evidence evidence(Context& ctx) const override;
    std::vector<Check> preconditions(Context& ctx) const override;
    std::vector<Action> actions(Context& ctx) const override;
    std::string execute(Context& ctx) const override;

    static constexpr int FIT_GATE = 90;
    static constexpr bool FIT_ARMED = false;
    static constexpr int FIT_VERSION = ClipsStep::FIT_VERSION;
    static constexpr const char* CUT_FOR = "_cut_for.json";

    struct SubStep {
        std::string key;
        std::string name;
        std::string config_key;
        std::function<bool()> fresh;
    };

    // The render step's input and output paths (only computed).
    static std::map<std::string, std::string> _paths(const Context& ctx);
    // The footage report's first-line fields, or nothing without a readable report.
    static std::optional<Json> fit_counts(const Context& ctx);
    static std::string sentences_text(const Context& ctx);
    static std::string fit_text(const std::optional<Json>& counts);
    // The shot list's grading header, or an empty object.
    static Json shot_header(const Context& ctx);
    static bool report_versions_stale(const Context& ctx);
    static bool rescored_against_pool(const Context& ctx);
    // "PASS" or "FAIL" from the first line of output/qa_verdict.txt; nothing for anything else.
    static std::optional<std::string> qa_verdict(const Context& ctx);
    // What the verdict says of the film in the episode now: a PASS holds only for the film it names (its
    // size and hash); for any other it is `changed`.
    enum class QaFilm { none, failed, passed, changed };
    static QaFilm qa_film(const Context& ctx);
    std::vector<SubStep> sub_steps(Context& ctx) const;
    static bool assemble_fresh(Context& ctx);
    static std::vector<std::string> stood_in_now_filled(const Context& ctx);
    static std::string pool_fingerprint(const Context& ctx);
    static bool cut_for_current(Context& ctx);
    static void note_cut(Context& ctx);
    static bool rescore_possible(Context& ctx);
    static errors::KVError needs_review_error(const Context& ctx, const runner::Result& res);
    runner::Result _run_tool(Context& ctx, const std::vector<std::string>& argv, const std::string& key,
                             const std::string& name, const std::string& label, const EnvVars& extra = {}) const;
};

// The running program's version, written into the cut record; the front end sets it.
void set_running_version(const std::string& version);
const std::string& RUNNING_VERSION();

// ---- small shared helpers ------------------------------------------------------------------------------

// 19873 -> "19,873".
std::string group_thousands(long long n);
// A label for the kind of a failure (errors.h).
using errors::error_kind;

}  // namespace kvbase::steps

// The reading for a plan (steps/reading.cpp) belongs above the steps, as it starts the clips step's judge.
namespace kvbase::reading {

// The reading for a plan: the kept one when current, else its stale parts asked again, else a fresh reading,
// the judge started through the clips step when needed and closed again when this call started it. Nothing
// when no reading could be had. A Ctrl+C closes the judge, saves nothing and reaches the caller.
// `judge_trouble`, when given, gets why a picture judge that is set up could not be started for it (the
// clips step's judge_trouble); it is left empty otherwise.
std::optional<kv::json::Json> read_for_plan(steps::Context& ctx, const std::string& topic,
                                            const std::vector<std::string>& bodies,
                                            const std::function<void(const std::string&)>& say = nullptr,
                                            std::vector<std::string>* judge_trouble = nullptr);
std::optional<kv::json::Json> _read_for_plan(steps::Context& ctx, const std::string& topic,
                                             const std::vector<std::string>& bodies,
                                             const std::function<void(const std::string&)>& say = nullptr,
                                             std::vector<std::string>* judge_trouble = nullptr);

}  // namespace kvbase::reading
