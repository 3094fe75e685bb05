#pragma once
// The interface's HTTP server: its frame (the one failure shape, the raw answer, the route table, the
// product version), the two background readers whose answers a request takes at once (the machine
// inspection and the status board), and the application object's shell.
//
// Standing rules, kept by every unit of the interface:
//  1. Bound to 127.0.0.1 only; every request's Host, Origin and Sec-Fetch-Site headers are checked, POSTs
//     carry the page's own header, and bodies are limited to MAX_BODY. A request that fails gets a 403
//     problem answer. Every route is reached through the handler's one route lookup, never round it.
//  2. No request blocks on work: stages run as child jobs; the inspection and the board run on their own
//     threads, and requests read their last complete answer.
//  3. No traceback reaches the page: every failure is answered as what, why and the next thing to do.
//  4. The page keeps nothing: everything it shows is read back from the server, which reads the disk.
//  5. The interface is not a second pipeline: every stage is the front end's own command, and every "is
//     this done" comes from the files the front end reads.
//  6. Nothing beyond the general facilities: an HTTP server, JSON, threads and child processes.
#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "common/json.h"
#include "ui/core.h"
#include "ui/jobs.h"

namespace ui::webapp {

using Json = kv::json::Json;

// ---- the frame
// ------------------------------------------------------------------------------------------------

using core::MAX_BODY;  // the largest request body accepted
inline constexpr unsigned long long LENGTH_CAP = 1000000000000000000ULL;

// Something a person can act on; never a traceback. Its message is `what`.
class Problem : public std::runtime_error {
  public:
    explicit Problem(const std::string& what, std::string why = "", std::string fix = "", int status = 400)
        : std::runtime_error(what), why(std::move(why)), fix(std::move(fix)), status(status) {}
    std::string why;
    std::string fix;
    int status;
};

// A route's answer that is a file's bytes, not JSON (a voice take the page plays), or an answer made ahead
// that carries a tag of its bytes (`etag`): the page's poll may then be told it is unchanged (304).
struct Raw {
    std::string body;
    std::string content_type;
    std::string etag;
    // Bytes held elsewhere and sent as they are, in place of `body`: one text sent to many askers is not
    // copied for each.
    std::shared_ptr<const std::string> shared = nullptr;
};

class Handler;  // the request handler: the routes reach the application through it

// The query as names to their values; the body is the request's JSON object ({} for none).
using Query = std::map<std::string, std::vector<std::string>>;
// What a route answers: nothing ({"ok": true}), a JSON value, or raw bytes.
using Answer = std::variant<std::monostate, Json, Raw>;
using RouteFn = std::function<Answer(Handler& h, const Query& q, const Json& b)>;
using EpisodeRouteFn = std::function<Answer(Handler& h, long n, const Query& q, const Json& b)>;
// One entry: a plain route, or one under episode/<n>.
struct Route {
    RouteFn plain;
    EpisodeRouteFn episode;
};

// Every (method, key) of the interface, in the table's order: the only keys ROUTES may hold.
extern const std::array<std::pair<const char*, const char*>, 33> ROUTE_TABLE;

// {"GET", "POST"} to key to route. Each route's unit enters its function with add_route.
std::map<std::string, std::map<std::string, Route>>& ROUTES();
// Enters one route; std::invalid_argument for a pair that is not in ROUTE_TABLE.
void add_route(const std::string& method, const std::string& key, Route route);

// The product's version from the front end's version line; "" when it cannot be read. Never throws.
std::string product_version();
// The first product_version() of this process, never refreshed (an update on disk changes only the other).
const std::string& CODE_VERSION();

// ---- the machine inspection
// --------------------------------------------------------------------------------------

using Clock = std::function<double()>;  // seconds since the epoch
using WorldFn = std::function<ui::core::World()>;

// Runs the machine inspection on a thread of its own and keeps the last complete answer. Always held by
// shared pointer: its threads keep their own reference.
class Inspector : public std::enable_shared_from_this<Inspector> {
  public:
    using InspectFn = std::function<Json(const ui::core::World&)>;
    Inspector(WorldFn world, InspectFn inspect, Clock clock = {});
    // Waits for a running check: no check outlives its inspector, nor the folders it reads.
    ~Inspector();
    Inspector(const Inspector&) = delete;
    Inspector& operator=(const Inspector&) = delete;
    // Asks for a check: one more follows a running one; else a thread starts. Never waits.
    void start();
    // Waits for a running check (and the one asked after it) to end; later asks start none.
    void stop();
    // {"checking", "checked_at", "error", "setup"}; starts a check when the answer is not fresh
    // (max_age 0 accepts any age) and none runs. Never waits.
    Json read(double max_age = 0);
    int runs();

  private:
    void _run();
    WorldFn world_;
    InspectFn inspect_;
    Clock clock_;
    std::mutex thread_lock_;  // held while the worker is started or joined
    std::thread worker_;
    std::mutex lock_;
    Json data_ = nullptr;
    double at_ = 0.0;
    bool busy_ = false;
    bool again_ = false;
    bool stopped_ = false;
    std::string error_;
    int runs_ = 0;
};

// ---- the status board
// --------------------------------------------------------------------------------------------

// Every episode's summary, built on a thread of its own and held for MAX_AGE seconds.
class Board : public std::enable_shared_from_this<Board> {
  public:
    static constexpr double MAX_AGE = 6.0;
    // The rows a read hands out: a new list of the held rows, which are shared and never changed.
    using Rows = std::vector<std::shared_ptr<const Json>>;
    using RunningFn = std::function<std::string(int number)>;
    using SummaryFn =
        std::function<Json(const ui::core::World&, int number, const std::string& running_step)>;
    Board(WorldFn world, RunningFn running, SummaryFn summary = {}, Clock clock = {});
    // Waits for a running build: no build outlives its board, nor the folders it reads.
    ~Board();
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;
    // Starts a build unless one runs (a request during a build asks for nothing more).
    void start();
    // Waits for a running build to end; later asks start none.
    void stop();
    // Marks the held rows stale and starts a build.
    void invalidate();
    // (a new list of the held rows, still loading: no build has finished yet).
    std::pair<Rows, bool> read();

  private:
    void _run();
    WorldFn world_;
    RunningFn running_;
    SummaryFn summary_;
    Clock clock_;
    std::mutex thread_lock_;  // held while the worker is started or joined
    std::thread worker_;
    std::mutex lock_;
    std::optional<Rows> rows_;
    double at_ = 0.0;
    bool busy_ = false;
    bool stopped_ = false;
    // The board builds its rows with its own summary, whose inputs it can see.
    bool own_summary_ = false;
    // Each episode folder's row of the last build with what its files were then; only the build's thread
    // uses it.
    struct Looked {
        std::string look;
        std::shared_ptr<const Json> row;
    };
    std::map<std::string, Looked> looks_;
};

// The unreadable row of an episode whose summary failed.
Json unreadable_row(int number, const std::string& message);

// ---- the application object
// ----------------------------------------------------------------------------------------

// Set once and never cleared; waitable with a time-out.
class Event {
  public:
    void set();
    bool is_set();
    // True when set within `seconds`.
    bool wait(double seconds);

  private:
    std::mutex lock_;
    std::condition_variable cv_;
    bool set_ = false;
};

// The script panel's services the App calls (the planning table, the plan request, the prompt, the saved
// text, the rules, the narration and plan summaries). Each is filled by its own unit's function when that
// unit is linked in; the tests put their own in.
struct PasteServices {
    std::function<int()> planning_lowest;  // the lowest episode whose plan is being made now, else 0
    std::function<void(const ui::core::World&, int, const std::string&)> ensure_plan_soon;
    std::function<std::string(const ui::core::World&, int, const std::string&)> build_prompt;
    std::function<std::pair<std::string, std::string>(const ui::core::World&, int)> load_saved;
    std::function<std::vector<std::string>(const ui::core::World&, int)> rules_for_display;
    std::function<Json(const ui::core::World&, int)> narration_summary;
    std::function<Json(const ui::core::World&, int)> plan_summary;
    // The making of an episode from a script: the episode already holding it (0: none), a topic read from
    // it, its attach (ui::Refusal carries the one sentence of a script that cannot be used), its plan.
    std::function<int(const ui::core::World&, const std::string& text, const std::string& path)> same_script_as;
    std::function<std::string(const std::string& text, const std::string& path)> topic_from_script;
    // Every refusal the attach would give the script, with nothing read into an episode and nothing written.
    std::function<void(const std::string& text, const std::string& path)> check_script;
    std::function<Json(const ui::core::World&, int, const std::string& topic, const std::string& text,
                       const std::string& path)>
        attach_narration;
    std::function<Json(const ui::core::World&, int, const std::string& topic)> autoplan_and_save;
};
PasteServices default_paste_services();

// The creation time of a folder in seconds since the epoch; nothing when the file system keeps none or
// cannot be asked.
std::optional<double> folder_birth_time(const std::string& path);

// A job the runner was asked to start, as the routes answer it: the job; else Problem `what` with the
// runner's refusal, or with the failed start's own what, why and next.
std::shared_ptr<ui::jobs::Job> started_or_problem(std::pair<std::shared_ptr<ui::jobs::Job>, std::string> started,
                                                  const std::string& what);

// The one application object of an interface process: every route calls one of its operations.
class App {
  public:
    // `inspect` is the machine inspection (machine::inspect when empty).
    explicit App(std::string config_path = "", Inspector::InspectFn inspect = {});
    // Waits for the inspection and the board's build it started.
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    const std::string config_path;
    std::atomic<double> page_asked{0.0};  // when a request last carried the page's header
    std::atomic<bool> uninstall_only{false};
    // The quit is the uninstall's: the jobs are stopped before the interface ends (any other end leaves
    // them running).
    std::atomic<bool> stop_jobs_on_quit{false};
    std::shared_ptr<ui::jobs::Runner> runner;
    std::shared_ptr<Inspector> inspector;
    std::shared_ptr<Board> board;
    std::mutex _creating;  // one episode creation at a time

    // Set before the first request; never changed while serving.
    PasteServices paste = default_paste_services();
    std::function<std::optional<double>(const std::string& path)> birth_time = folder_birth_time;
    std::function<Json(const ui::core::World&, int)> finished = ui::core::finished_package;

    // A fresh World of the settings at every call.
    ui::core::World world() const;

    // The shape in eight numbers; {} without a shape.
    static Json shape_summary(const ui::core::World& world);
    // brief.json's "topic" of the episode's folder, else "". Never throws.
    static std::string _topic(const ui::core::World& world, int number);
    // The whole program as the page paints it (23 keys).
    Json state();
    // The state answer as the page's poll gets it: its JSON text and a tag of the text ("ETag"). Made again
    // only when something it shows changed (the world, an episode's row, the running job, the inspection);
    // otherwise the text made for the last poll. A poll that comes while an answer is being made waits for
    // that one and shares it.
    struct StateText {
        std::shared_ptr<const std::string> text;  // shared by every poll that gets it
        std::string etag;
    };
    StateText state_text();
    // The open episode read afresh; Problem 404 when the workspace holds no such episode.
    Json episode(int number);
    // The 404 problem of an episode number (as it was written) that names no episode folder of the world.
    static Problem no_episode(const ui::core::World& world, const std::string& number);
    // The number of an episode that has its folder now: a write into an episode makes none. The settings'
    // KVError when no workspace is set; else no_episode.
    int existing_episode(int number) const;
    // The script panel of an episode (twelve keys).
    Json script_panel(int number);
    // One episode from a typed topic, a pasted script or a chosen file; a second press while one is being
    // made is refused at once.
    Json new_episode(const std::string& topic, const std::string& text, const std::string& path);
    Json _new_episode(const std::string& topic, const std::string& text, const std::string& path);
    // One stage of an episode, or "run" for the whole chain, as the one exclusive job: {"job": id}.
    Json run_stage(int number, const std::string& step);

    // Null until first set.
    std::shared_ptr<Event> quit_event();
    std::shared_ptr<Event> restart_event();
    // Make the event when missing and set it.
    void set_quit();
    void set_restart();

    // The Setup screen's voice test as an exclusive job: {"job": id}; Problem when refused.
    Json voice_test();
    // The Updates card's update as an exclusive job ({"job", "latest"}; Problem when refused), and the two
    // ends of the process (they only set the events the start-up's watcher acts on).
    Json update();
    Json quit();
    Json restart();

    // The uninstall card. The install root's uninstaller is a program run anew at every call, each run at
    // most UNINSTALLER_WAIT seconds; Problem when the root holds none.
    static constexpr double UNINSTALLER_WAIT = 30.0;
    struct Uninstaller {
        std::string root;
        std::string program;
    };
    Uninstaller _uninstaller();
    // {root, films, films_here, bytes, size, only}; removes and writes nothing.
    Json uninstall_info();
    // Starts the removal, which waits for this process, then quits: {"started": true}.
    Json uninstall();
    // The Setup card's installer as an exclusive job: {"job": id}; Problem when refused.
    Json install(bool check_only);

  private:
    std::mutex events_lock_;
    std::shared_ptr<Event> quit_;
    std::shared_ptr<Event> restart_;

    // What the state answer is made from, read cheaply; the world it takes is kept while its files are
    // unchanged.
    struct StateKey;
    StateKey _state_key();
    std::unique_ptr<ui::core::KeptWorld> kept_world_;
    // The state answer in its parts: the keys before "episodes", its rows, the keys after it.
    struct StateParts;
    StateParts _state_parts(const StateKey& key);
    // The text of the last state answer made, with what it was made of and from.
    struct StateMade;
    std::mutex state_lock_;
    std::shared_ptr<const StateMade> state_made_;
    std::shared_ptr<const StateKey> state_key_;
    // One state answer is made at a time; the polls that come while it is made take it too.
    StateText _make_state_text(StateKey key);
    std::condition_variable state_built_;
    bool state_building_ = false;
    bool state_last_ok_ = false;  // the last making ended with an answer
    unsigned long long state_round_ = 0;
};

// ---- request handling
// -----------------------------------------------------------------------------------------

// One request as the HTTP layer hands it over: method, target as received, headers (names in lower case),
// and a reader of exactly n body bytes (nothing when the body ended early).
struct Request {
    std::string method;
    std::string target;
    std::map<std::string, std::string> headers;
    // The body's declared length, read once with the head (0 for none; a longer number reads LENGTH_CAP).
    unsigned long long length = 0;
    std::function<std::optional<std::string>(std::size_t n)> read_body;
    std::string header(const std::string& lower_name) const;
};

// One answer: status, body bytes, content type; `close` ends the connection after it (a body left unread).
struct Response {
    int status = 200;
    std::string body;
    std::string content_type = "application/json; charset=utf-8";
    bool close = false;
    std::string etag;  // the answer's tag, sent as "ETag" with "Cache-Control: no-cache" ("" for none)
    std::shared_ptr<const std::string> shared_body;  // when set, the body in place of `body`
};

// An answer's JSON text: ASCII only, separators ", " and ": ", bad UTF-8 made good.
std::string answer_text(const Json& value);
// True when an "If-None-Match" value names `etag` (or is "*"): the asker holds these bytes already.
bool etag_matches(const std::string& if_none_match, const std::string& etag);

// The query decoded as forms are: pairs at "&", "+" a blank, percent escapes as UTF-8 (U+FFFD for bad
// bytes), pairs with an empty value dropped.
Query parse_query(std::string_view query);
// The first value read as a whole number (blanks allowed), else `dflt`.
long long _int(const Query& q, const std::string& name, long long dflt = 0);
// The first value trimmed, else `dflt`.
std::string _str(const Query& q, const std::string& name, const std::string& dflt = "");

// The request handler: one per connection, handling its requests in turn.
class Handler {
  public:
    Handler(std::shared_ptr<App> app, int port);
    std::shared_ptr<App> app;
    const int port;  // the bound port: the page's own origins name it

    Response _route(const Request& req);
    // "" when the request may be answered, else the why of the 403.
    std::string _refusal(const Request& req) const;
    bool _host_is_local(const Request& req) const;
    Json _body(const Request& req, bool& close);
    // The body's declared length (0 for none); a Problem when it is over MAX_BODY.
    static long long _length(const Request& req);
    // The answer of a request refused before its body is read (a length over the limit, a request that
    // is not the page's, a route that is not there); nothing when its body is to be taken in.
    std::optional<Response> _before_body(const Request& req);
    // The route bound for a request, or nothing.
    std::function<Answer(const Query&, const Json&)> _find(const std::string& method,
                                                           const std::string& path);
    Response _json(const Json& value, int status = 200) const;
    Response _problem(const std::string& what, const std::string& why = "", const std::string& fix = "",
                      int status = 400) const;
    std::string _crash(const std::string& target, std::exception_ptr fault) const;
    Response _static(const std::string& path) const;
};

// The answer headers every response carries beside Content-Type and Content-Length. With a tag, the
// answer may be kept and asked again with it ("no-cache" in place of "no-store").
std::vector<std::pair<std::string, std::string>> answer_headers(const std::string& etag = "");

// ---- static page and server
// --------------------------------------------------------------------------------

// <PRODUCT_DIR>/static: the page's files.
std::string STATIC_DIR();
// Extension (lower case) to Content-Type, in order.
extern const std::array<std::pair<const char*, const char*>, 6> TYPES;
// The first "<body>" made "<body class=\"solo\">" when `solo`.
std::string index_page(const std::string& data, bool solo);

inline constexpr int DEFAULT_PORT = 8733;
inline constexpr int PORTS_TRIED = 12;

// The HTTP server on 127.0.0.1: one loop holds the connections, a bounded pool of threads (each holding the
// App) makes the answers.
class Server {
  public:
    // Binds 127.0.0.1:port (0: a free one); throws std::system_error with the bind's error.
    Server(int port, std::shared_ptr<App> app);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;
    int port() const { return port_; }
    std::shared_ptr<App> app() const { return app_; }
    // Serves until shutdown(); returns then.
    void serve_forever();
    // From another thread: ends serve_forever.
    void shutdown();
    // Closes the listening socket (shutdown first when serving) and waits a moment for the answers being
    // made to be sent; idle connections are closed, not waited for.
    void close();

  private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
    std::shared_ptr<App> app_;
    int port_ = 0;
};

// One App for `config`, and a Server on the first free port of port .. port + 11. KVError when none is.
std::pair<std::unique_ptr<Server>, int> make_server(int port = DEFAULT_PORT, const std::string& config = "");

// ---- the Setup screen's routes and the system opener
// ------------------------------------------------------------------------------

// Hands `target` to the system's open action (xdg-open; for an address $BROWSER's commands first), never
// through a shell, in a session of its own, waiting at most OPEN_WAIT seconds: "" when handed over (ended
// 0 or still running), else the fault's text.
inline constexpr double OPEN_WAIT = 5.0;
std::string system_open(const std::string& target, bool address);
// $BROWSER's colon-separated commands for `target` ("%s" replaced by it, else it is appended), each split at
// white space (no shell); empty when $BROWSER is unset or blank.
std::vector<std::vector<std::string>> browser_commands(const std::string& target);
// The key route's saving (vendor trimmed and lowered, "pexels" when empty; then a new machine check), which
// the setup window's button calls too. Problem when refused.
Json save_key_route(App& app, const Json& b);
// Enters the machine setup and voice test routes (once per process).
void add_setup_routes();
// Enters the update, quit and restart routes (once per process).
void add_app_routes();

// ---- the episode and job routes
// ------------------------------------------------------------------------------

// Enters the state, new-episode, job and episode routes (once per process).
void add_episode_routes();

}  // namespace ui::webapp
