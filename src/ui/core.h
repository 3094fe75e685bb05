#pragma once
// The interface's read of the world: the settings, the genre and the shape, the workspace and its episodes,
// every stage of every episode with its status, count and sentence, the footage stage's live progress and
// the finished package of a film. Everything here only reads, and asks the same step objects the same
// questions `episode status` asks; it never decides for itself whether a stage is finished.
//
// Nothing is cached: every call reads the disk again, so the page always shows what lies there now. Request
// threads and the board thread call these at the same time; each builds its own World and its own step
// objects, and nothing here takes a lock. The one exception is KeptWorld, a world kept for as long as the
// files it was made from are unchanged, for the page's poll.
#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/fs.h"
#include "common/json.h"
#include "kvbase/config.h"
#include "kvbase/genre_profile.h"
#include "kvbase/steps.h"
#include "kvbase/write_gates.h"

namespace ui::core {

using Json = kv::json::Json;

// The most text the page may hand the interface at once, in one request's body or in a file it names.
inline constexpr long long MAX_BODY = 8388608;

// ---- the world ------------------------------------------------------------------------------------------

// The product folder: the folder of the running program (the front end), which holds `episode`.
std::string PRODUCT_DIR();

struct StageTitle {
    const char* name;
    const char* title;
    const char* blurb;
};
// The six stages in chain order: the order rows are built and shown.
extern const std::array<StageTitle, 6> STAGE_TITLES;

inline constexpr const char* WAITING = "waiting";
inline constexpr const char* READY = "ready";
inline constexpr const char* RUNNING = "running";
inline constexpr const char* DONE = "done";
inline constexpr const char* FAILED = "failed";
inline constexpr const char* STOPPED = "stopped";

// The settings, genre profile and shape, loaded once per piece of work. Never throws for a machine that is
// not set up: every failure of the loads is a sentence in `problems`. A plain copyable value.
class World {
  public:
    explicit World(std::string config_path = "");

    std::string config_path_arg;
    std::vector<std::string> problems;
    // Why the launched settings file could not be used (what, why, fix of the loader's refusal); empty
    // `what` when it loaded. The settings in force are then the defaults, which no write may be saved over.
    struct Failure {
        std::string what, why, fix;
    } config_failure;
    kvbase::config::Config cfg;
    std::optional<kvbase::genre_profile::GenreProfile> profile;
    std::optional<kvbase::write_gates::Shape> shape;
    Json genre_dict = Json::object();
    std::string genre_source;
    std::string config_path;
    bool config_exists = false;
    std::string genre_name;

    // The setting "workspace" trimmed, as stored; "" when missing or blank, and when it is no folder's name
    // (it holds a control character: `problems` says so).
    std::string workspace() const;
    // The workspace is set and names an existing folder.
    bool has_workspace() const;
    // <workspace>/.korvane-ui, else <home>/.korvane/ui. Only names the folder.
    std::string ui_dir() const;
    // Throw the settings' KVError "no workspace is configured" when none is set.
    std::string episode_dir(int number) const;
    kvbase::steps::Context context(int number) const;
    // The numbers of the episode folders in the workspace, ascending; a number twice when two folders
    // carry it. Empty when the workspace cannot be listed.
    std::vector<int> episode_numbers() const;
    int next_free_number() const;
};

// A world kept while the files and folders it was made from are as they were: the settings file and the
// installer's overlay beside it, the genre folders and the profile files in them. A caller that asks often
// (the page's state poll) reads those once per change, and learns from the pointer whether anything did.
class KeptWorld {
  public:
    explicit KeptWorld(std::string config_path) : config_path_(std::move(config_path)) {}
    KeptWorld(const KeptWorld&) = delete;
    KeptWorld& operator=(const KeptWorld&) = delete;
    // The same world as the last call's while none of its files has changed; else one made now.
    std::shared_ptr<const World> get();
    // The files and folders a world is made from: the settings file and its overlay, the genre folders and
    // the profile's file in each.
    static std::vector<std::string> made_from(const World& world);

  private:
    using Stamps = std::vector<std::optional<kv::fs::FileStamp>>;
    static Stamps stamps_of(const std::vector<std::string>& paths);
    const std::string config_path_;
    std::mutex lock_;
    std::shared_ptr<const World> world_;
    std::vector<std::string> paths_;
    std::optional<Stamps> stamps_;  // none: the files changed while it was made, so it is made again
};

// A step object made fresh for one question: the shared table's objects carry fields for their runs.
std::unique_ptr<kvbase::steps::Step> make_step(const std::string& name);
// For tests: makes make_step answer through `maker` (nullptr restores the real steps). `maker` may answer
// nullptr to give the real step.
using StepMaker = std::function<std::unique_ptr<kvbase::steps::Step>(const std::string& name)>;
void set_step_maker_for_tests(StepMaker maker);

// ---- small readers ----------------------------------------------------------------------------------------

// The lenient integer reading of counts the downloader writes: missing (nullptr), null, false, 0, "" and an
// empty list or object give 0, true 1, a number cut toward zero, a text read as a whole number (blanks and
// a sign allowed). Anything else throws std::invalid_argument.
long long as_int(const Json* value);
inline long long as_int(const Json& value) {
    return as_int(&value);
}

// A byte count for a person: "%.0f bytes", else "%.2f KB" ... "TB", steps of 1024. Null counts as 0.
std::string human_bytes(const Json& n);

// ---- stage rows
// ---------------------------------------------------------------------------------------------

struct StageStatus {
    std::string status;
    bool beside = false;
};
StageStatus stage_status(const std::string& running_step, const std::string& name, bool done,
                         const std::string& recorded, bool previous_done);
// Six rows of twelve keys, one per stage of STAGE_TITLES. Throws "no workspace is configured".
Json stage_rows(const World& world, int number, const std::string& running_step = "");
Json stage_rows(kvbase::steps::Context& ctx, const std::string& running_step = "");
// The name of the first row that is not done; "" when every row is.
std::string first_unfinished(const Json& rows);

// ---- stage counts
// -------------------------------------------------------------------------------------------

inline constexpr int FOOTAGE_BAND = 8;

// The count record of one stage, or null. Never throws.
Json stage_counts(kvbase::steps::Context& ctx, const std::string& name);

struct VerifyCounts {
    std::optional<long long> passed;
    std::optional<long long> total;
    long long needs_review = 0;
};
std::optional<VerifyCounts> _verify_counts(const kvbase::steps::Context& ctx);
// The footage report's first-line record (eight keys), or nothing.
std::optional<Json> _footage_counts(const kvbase::steps::Context& ctx);
// {"shot", "total"} from the downloader's sentence count, or nothing.
std::optional<Json> sentence_shots(const kvbase::steps::Context& ctx);
std::string _footage_text(const std::optional<Json>& fit, int gate, bool armed);
Json _plan_counts(const kvbase::steps::Context& ctx);
std::optional<Json> _render_counts(kvbase::steps::Context& ctx);

// ---- episode summary
// ----------------------------------------------------------------------------------------

// Ten keys. Does not catch: a failure reaches the caller.
Json episode_summary(const World& world, int number, const std::string& running_step = "");
// The length a PCM WAV's header claims, in seconds; 0.0 when it cannot be read.
double wav_seconds(const std::string& path);
std::string hms(double seconds);
std::string plain_length(double seconds);

// ---- footage progress and live panel
// ------------------------------------------------------------------------

inline constexpr double PROGRESS_STALE_SECONDS = 3600.0;
inline constexpr int LIVE_LINES = 14;

// clips/_progress.json when it is current, else null. Never throws.
Json fetch_progress(const kvbase::steps::Context& ctx);
// The one progress line; "" for null or an empty record. A record of the wrong shape throws.
std::string fetch_progress_text(const Json& prog);
// {"lines", "text", "progress", "log"}.
Json footage_live(const kvbase::steps::Context& ctx, int lines = LIVE_LINES);

// ---- finished package
// ---------------------------------------------------------------------------------------

Json finished_package(const World& world, int number);
Json read_chapters(const std::string& ep_dir);
std::string chapters_block(const Json& chapters);
Json pending_chapters(const std::string& ep_dir);
Json read_kit(const std::string& ep_dir);

}  // namespace ui::core
