/*
 * Makes one spoken take of the same sentence for each voice preset through the speech engine's
 * HTTP interface, then writes a manifest of them into the same folder. run checks that it can work
 * here, uses an engine that already listens or starts one on this machine, waits for its model to
 * load and asks for the takes one after another. The engine writes each file itself, at the path
 * it is sent. Two scope objects, RunRecord and StartedEngine, undo what a run began, so an
 * exception halfway still closes an engine it started and gives the card back.
 */
#include "kvbase/voice_test.h"

#include <arpa/inet.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <system_error>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "common/clock.h"
#include "common/episode_files.h"
#include "common/fs.h"
#include "common/http.h"
#include "common/interrupt.h"
#include "common/owned.h"
#include "common/proc.h"
#include "common/text.h"
#include "common/wav.h"
#include "kvbase/errors.h"
#include "kvbase/gpu_gate.h"
#include "kvbase/ownership.h"
#include "kvbase/state.h"
#include "kvbase/steps_servers.h"
#include "kvbase/voice_presets.h"

namespace kvbase::voice_test {

namespace {

namespace fs = std::filesystem;
using errors::KVError;

// Bounds a single health request, not the loading of the model: wait_loaded repeats the request
// until its own deadline.
constexpr double HEALTH_TIMEOUT_S = 5.0;
constexpr int DEFAULT_WAIT_MINUTES = 15;
// Take files shorter than this hold no speech.
constexpr std::int64_t MIN_TAKE_BYTES = 1024;
// How much of an engine's text a why line shows.
constexpr std::size_t WHY_CHARS = 300;
constexpr const char* GATE_STAGE = "voice test";

constexpr const char* NOT_MADE = "the test takes could not be made";
// Said on the command line, where `episode voice-test` runs.
constexpr const char* SETUP_FIX =
    "episode doctor   - it says what to put right; then run episode voice-test again";
constexpr const char* CLIP_FIX = "kv_install --voice-clip FILE   - with a WAV of your narrator's voice";
// Said by the engine client, which knows no settings file: the flat name.
constexpr const char* INSTALL_FIX =
    "set voice.engine_launcher in config.json to the speech engine's launch_tts.sh, then try again";
constexpr const char* WINDOW_REASON_FIX = "look at the engine's own window for the reason, then try again";

// Trimmed, so a value of blanks counts as not set wherever a caller tests for the empty string.
std::string setting(const config::Config& cfg, const char* key) {
    return kv::text::strip(cfg.get_text(key));
}

// The limit is counted in code points, so 300 accented letters pass whole although they take more
// than 300 bytes.
std::string cut(const std::string& text) {
    return kv::text::len(text) > WHY_CHARS ? kv::text::slice(text, 0, WHY_CHARS) : text;
}

// An answer's body as JSON: bad UTF-8 replaced, an empty body counted as {}; nothing when it is not JSON.
std::optional<Json> parse_body(const std::string& body) {
    const std::string text = kv::fs::decode_utf8(body);
    if (text.empty()) return Json::object();
    // The text "null" parses, so it gives a filled optional holding JSON null; callers must still
    // check what kind of value they got.
    kv::json::ParseResult parsed = kv::json::try_parse(text);
    if (!parsed) return std::nullopt;
    return std::move(parsed.value);
}

// A string comes out without its quotes; other values become compact JSON, such as {"code":3},
// with letters outside ASCII left readable.
std::string as_text(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    kv::json::DumpOptions compact;
    compact.separators = std::make_pair(std::string(","), std::string(":"));
    compact.ensure_ascii = false;
    return kv::json::dumps(value, compact);
}

// Only an engine on this machine is ever started or closed by the run.
bool on_this_machine(const std::string& host) {
    // The one name accepted. Other names are not resolved, so this machine's own host name counts
    // as another machine.
    if (host == "localhost") return true;
    unsigned char addr[16];
    if (::inet_pton(AF_INET, host.c_str(), addr) == 1) return addr[0] == 127;
    if (::inet_pton(AF_INET6, host.c_str(), addr) == 1) {
        // The IPv6 loopback is fifteen zero bytes and then a one; any other IPv6 address is taken
        // as another machine.
        for (int i = 0; i < 15; ++i) {
            if (addr[i] != 0) return false;
        }
        return addr[15] == 1;
    }
    return false;
}

// The launcher's setting, named as the settings file in use spells it.
std::string install_fix(const config::Config& cfg) {
    return fmt::format("set {} in config.json to the speech engine's launch_tts.sh, then try again",
                       config::key_name(cfg, "voice.engine_launcher"));
}

std::string no_engine(const config::Config& cfg, int port) {
    return fmt::format("no speech engine is answering on port {} and nothing here can start one - {}", port,
                       install_fix(cfg));
}

// The launcher that would start an engine, or nothing for one that cannot be read as a command.
bool can_start(const config::Config& cfg, const std::string& host, int port) {
    if (!on_this_machine(host)) return false;
    try {
        return !steps::launcher_argv(cfg, port).empty();
    } catch (const KVError&) {
        // readiness reports with a value, so a launcher setting that cannot be read becomes a
        // plain no here instead of an exception.
        return false;
    }
}

}  // namespace

// Takes a number, or a string that is a number from end to end; anything else gives the default.
// The range is checked before the fraction is dropped, so 2.9 gives 2, while 0.5 gives 15 and not
// 0.
int _wait_minutes(const config::Config& cfg) {
    const Json v = cfg.get("voice.wait_minutes");
    double minutes = 0.0;
    if (v.is_number()) {
        minutes = v.get<double>();
    } else if (v.is_string()) {
        const std::string text = kv::text::strip(v.get<std::string>());
        char* end = nullptr;
        errno = 0;
        const double parsed = text.empty() ? 0.0 : std::strtod(text.c_str(), &end);
        // The whole text must be used up: "20 min" stops at the blank, leaves minutes at 0 and so
        // ends as the default. errno catches a number too large for a double.
        if (!text.empty() && errno == 0 && end && *end == '\0') minutes = parsed;
    }
    // strtod also reads "nan" and "inf". NaN would slip past both comparisons, and converting it
    // or a huge value to int is undefined, hence the finite test and the upper bound.
    if (!std::isfinite(minutes) || minutes < 1.0 || minutes > 1e6) return DEFAULT_WAIT_MINUTES;
    return static_cast<int>(minutes);
}

namespace {

// The short name of an operating-system error, as the buyer's lines name it.
std::string os_error_kind(int error_number) {
    switch (error_number) {
        case ENOENT:
            return "FileNotFoundError";
        case EACCES:
        case EPERM:
            return "PermissionError";
        default:
            return "OSError";
    }
}

// The take request for one preset: the fixed fields, then the preset's own, which win on a shared key.
Json take_request(const voice_presets::VoicePreset& preset, const std::string& ref, const std::string& dest) {
    // Sentence, seed and temperature are the same for every preset, so the request differs only in
    // its output path and the preset's own fields. synthesize reads out_path back from this body
    // to find the take.
    Json body{{"text", voice_presets::SENTENCE},
              {"voice_reference", ref},
              {"out_path", dest},
              {"lang", "EN"},
              {"use_random", false},
              {"temperature", TEMPERATURE},
              {"seed", SEED}};
    const Json params = voice_presets::params_for(preset.name);
    // For "as_shipped" this adds nothing; for "slower" it adds duration_factor 1.08.
    for (auto it = params.begin(); it != params.end(); ++it) body[it.key()] = it.value();
    return body;
}

// run calls this only after the last take has succeeded, so until then read_manifest still gives
// the earlier run's list.
void write_manifest(const std::string& path, const std::string& server, const Json& takes) {
    const Json manifest{{"sentence", voice_presets::SENTENCE},
                        {"made_at", kv::clock::stamp("%Y-%m-%d %H:%M")},
                        {"engine", server},
                        {"seed", SEED},
                        {"takes", takes}};
    kv::json::DumpOptions pretty;
    pretty.indent = 2;
    // Replaced whole, so a reader never meets it half-written and a failed write keeps the last one.
    try {
        kv::fs::atomic_write(path, kv::json::dumps(manifest, pretty));
    } catch (const std::system_error& e) {
        throw KVError(NOT_MADE, fmt::format("{}: {}", os_error_kind(e.code().value()), e.what()),
                      "check that the workspace folder can be written, then try again");
    }
}

// The card gate, asked only by a run that starts its own engine: held from before the start until the engine
// is closed. Its answer is not used: the run goes on whether the gate is off, answered or unusable.
void ask_for_card(const Say& say) {
    try {
        gpu_gate::acquire(
            GATE_STAGE, [&say](const std::string& line) { say("  " + line); }, true);
    } catch (...) {
        // No StartedEngine exists yet at this point, so no destructor would release the gate if
        // the wait for it is broken off.
        gpu_gate::release();
        throw;
    }
}

void give_card_back() {
    gpu_gate::release();
}

// A run's record of what it starts, kept beside its takes: what a test killed outright left running is ended
// first, and the record goes on every way out (after the engine's own close).
class RunRecord {
  public:
    // Must be built before run tests whether an engine is listening. Otherwise an engine left by a
    // killed test could be taken for one that belongs to somebody else and be left running.
    RunRecord(const std::string& folder, const Say& say) {
        const std::vector<std::string> ended =
            kv::owned::take_over(fs::path(state::state_dir(folder)) / kv::episode_files::OWNED_DIR);
        if (!ended.empty())
            say("  ended what an earlier voice test left running: " + kv::text::join(", ", ended));
    }
    // Not copyable, since a copy's destructor would close everything and clear the folder while
    // the run still needs them.
    RunRecord(const RunRecord&) = delete;
    RunRecord& operator=(const RunRecord&) = delete;
    // An exception that escaped a destructor would end the program, so it is swallowed, and the
    // folder is cleared whether or not the closing worked.
    ~RunRecord() {
        try {
            kv::owned::close_all();
        } catch (...) {
        }
        kv::owned::set_folder({});
    }
};

// The engine a run started, closed on every way out of the run, and the card given back.
class StartedEngine {
  public:
    // Build it only once the card has been asked for and the process has been started: from then
    // on this object alone closes the engine and releases the gate.
    StartedEngine(const std::string& host, int port, int pid, const Say& say)
        : host_(host), port_(port), pid_(pid), say_(say) {}
    StartedEngine(const StartedEngine&) = delete;
    StartedEngine& operator=(const StartedEngine&) = delete;
    // Changes only the wording of the closing line; the engine is closed either way.
    void finished() { finished_ = true; }
    int pid() const { return pid_; }
    ~StartedEngine() {
        try {
            if (steps::close_started_engine(host_, port_, pid_)) {
                say_(fmt::format("  the speech engine on port {} closed{}", port_,
                                 finished_ ? " - the takes are made" : ""));
            }
        } catch (...) {
        }
        // Outside the try block, so the card goes back even when closing the engine or reporting
        // it throws, and only after the close was attempted.
        give_card_back();
    }

  private:
    std::string host_;
    int port_;
    int pid_;
    Say say_;
    bool finished_ = false;
};

}  // namespace

// ---- the files and whether a run can work here ----------------------------------------------------------

std::string out_dir(const config::Config& cfg) {
    const std::string ws = setting(cfg, "workspace");
    // An empty result means no workspace. Joining anyway would give a relative folder under
    // whatever directory the process runs in, so callers test for it first.
    if (ws.empty()) return "";
    return (fs::path(ws) / FOLDER).string();
}

std::string take_path(const config::Config& cfg, std::string_view name) {
    // The name becomes part of a path only after it has matched a preset exactly, so "Warmer" or
    // "../x" gives an empty string.
    if (!voice_presets::get(name)) return "";
    const std::string folder = out_dir(cfg);
    if (folder.empty()) return "";
    return kv::fs::join(folder, std::string(name) + ".wav");
}

std::string manifest_path(const config::Config& cfg) {
    const std::string folder = out_dir(cfg);
    return folder.empty() ? "" : kv::fs::join(folder, "takes.json");
}

// No workspace, no file, a byte order mark, broken JSON and a top level that is no object all give
// the same empty object, so a caller cannot tell them apart.
Json read_manifest(const config::Config& cfg) {
    const std::string path = manifest_path(cfg);
    if (path.empty() || !kv::fs::is_file(path)) return Json::object();
    kv::json::ParseOptions strict;
    strict.bom = kv::json::Bom::refuse;
    kv::json::ParseResult parsed = kv::json::try_load(path, strict);
    if (!parsed || !parsed.value.is_object()) return Json::object();
    return std::move(parsed.value);
}

// Checks in the order clip, workspace, address, engine and reports the first that fails; nothing
// is started here. The first text of a refusal can stand alone on a page, while the second and the
// fix are what run throws.
Readiness readiness(const config::Config& cfg) {
    const std::string ref = setting(cfg, "voice.reference");
    if (ref.empty())
        return {false, "no narrator clip is chosen yet - choose it in the card above first",
                "no narrator clip is chosen yet", CLIP_FIX};
    if (!kv::fs::is_file(ref)) {
        const std::string reason = "the narrator clip is not where the config says: " + ref;
        return {false, reason, reason, CLIP_FIX};
    }
    if (setting(cfg, "workspace").empty()) {
        const std::string reason = "no workspace folder is set, so there is nowhere to put the takes";
        return {false, reason, reason, "episode setup --workspace <the folder for your films>"};
    }
    std::pair<std::string, int> where;
    try {
        where = _where(cfg);
    } catch (const KVError& e) {
        return {false, e.why() + " - " + e.fix(), e.why(), e.fix()};
    }
    const auto [host, port] = where;
    // An engine that already answers is enough; no launcher is needed for it.
    if (steps::listening(host, port)) return {true, ""};
    if (!can_start(cfg, host, port)) return {false, no_engine(cfg, port), no_engine(cfg, port), SETUP_FIX};
    return {true, ""};
}

// Throws KVError when the configured address cannot be used; readiness turns that into a refusal
// and run rewords it.
std::pair<std::string, int> _where(const config::Config& cfg) {
    const std::string url = steps::voice_url(cfg);
    return {steps::_host_of(url), steps::_port_of(url)};
}

// A header that cannot be read gives 0.0, and a rate of zero is replaced by 1 to avoid dividing by
// it. For example, 50000 frames at 24000 per second are 2.0833 s, returned as 2.08.
double wav_seconds(const std::string& path) {
    const auto info = kv::wav::probe_header(path);
    if (!info) return 0.0;
    const double rate = info->rate == 0 ? 1.0 : static_cast<double>(info->rate);
    return kv::text::round_half_even(static_cast<double>(info->frames) / rate, 2);
}

// ---- the engine client ----------------------------------------------------------------------------------

// An IPv6 host ("::1") is bracketed, or the port would read as part of it.
Engine::Engine(const std::string& host, int port)
    : server(host.find(':') == std::string::npos ? fmt::format("http://{}:{}", host, port)
                                                 : fmt::format("http://[{}]:{}", host, port)) {}

// Status 0 stands for no usable answer: the request did not complete, or a success status came
// with a body that is not JSON. An error status keeps its number, so a 503 with an HTML page gives
// 503 and an empty object, while a 200 with the same page gives 0.
std::pair<long, Json> Engine::health() const {
    kv::http::Options opts;
    const auto limit = std::chrono::milliseconds(static_cast<long long>(HEALTH_TIMEOUT_S * 1000));
    opts.connect_timeout = limit;
    opts.total_timeout = limit;
    const kv::http::Response r = kv::http::get(server + "/health", opts);
    if (!r.completed()) return {0, Json::object()};
    std::optional<Json> body = parse_body(r.body);
    const bool error_status = r.status >= 400;
    if (!body)
        return error_status ? std::pair<long, Json>{r.status, Json::object()}
                            : std::pair<long, Json>{0, Json::object()};
    // Only an object says anything about the model.
    if (!body->is_object()) body = Json::object();
    return {r.status, std::move(*body)};
}

// Returns the health body once the status is 200 and "loaded" is true. An engine that does not
// answer yet counts as still loading, so a refused connection only leads to another round, whereas
// an error named in the body ends the wait at once.
Json Engine::wait_loaded(int minutes, const Say& say, const std::function<void()>& watch) const {
    // With 15 minutes this lies 900 seconds ahead. It is tested between rounds, so the wait can
    // overrun by one health request and one sleep.
    const double deadline = kv::clock::now_seconds() + minutes * 60.0;
    bool said = false;
    while (kv::clock::now_seconds() < deadline) {
        auto [status, body] = health();
        if (status == 200 && kv::json::truthy(kv::json::member(&body, "loaded"))) return body;
        const Json* error = kv::json::member(&body, "error");
        if (kv::json::truthy(error)) {
            throw KVError("the speech engine could not load its model", cut(as_text(*error)), INSTALL_FIX);
        }
        if (!said) {
            say(fmt::format("  waiting for the speech engine at {} to finish loading (up to {} min)", server,
                            minutes));
            said = true;
        }
        // Comes after the health answer, so a loaded engine wins over a launcher that has ended,
        // and the engine's own error is reported before the launcher's. The callback stops the
        // wait by throwing.
        if (watch) watch();
        kv::interruptible_sleep(poll_s);
    }
    throw KVError("the speech engine did not become ready",
                  fmt::format("nothing loaded at {} within {} minutes", server, minutes),
                  "look at the engine's own window for the reason, then try again");
}

// Blocks until the engine has answered for one take, and returns the path from the request, not
// one from the answer. Each way of failing has its own KVError: no answer, a refusal by status, or
// an answer without a usable file.
std::string Engine::synthesize(const Json& body) const {
    kv::http::Options opts;
    opts.total_timeout = std::chrono::seconds(TAKE_TIMEOUT_S);
    opts.stall_timeout = std::chrono::milliseconds(0);  // the engine answers only once the take is written
    const kv::http::Response r = kv::http::post_json(server + "/synthesize", kv::json::dumps(body), opts);
    const auto no_answer = [](const std::string& kind, const std::string& message) {
        return KVError("the speech engine did not answer", fmt::format("{}: {}", kind, message),
                       "look at the engine's own window, then try again");
    };
    if (!r.completed()) {
        throw no_answer(r.error == kv::http::Error::Timeout ? "TimeoutError" : "ConnectionError", r.reason);
    }
    const std::optional<Json> parsed = parse_body(r.body);
    if (r.status < 200 || r.status >= 300) {
        // The engine's own error is preferred, as text or as compact JSON when it is an object; a
        // missing or empty one leaves the HTTP status text.
        const Json* error = parsed ? kv::json::member(&*parsed, "error") : nullptr;
        std::string detail = error && error->is_string() ? error->get<std::string>() : "";
        if (error && !error->is_string() && !error->is_null()) detail = as_text(*error);
        throw KVError("the speech engine refused a take",
                      fmt::format("it answered {}: {}", r.status, detail.empty() ? r.status_text : detail),
                      WINDOW_REASON_FIX);
    }
    if (!parsed) {
        // Parsed a second time because parse_body drops the parser's message, which is wanted here
        // as the reason.
        const kv::json::ParseResult why = kv::json::try_parse(kv::fs::decode_utf8(r.body));
        throw no_answer("ValueError", why.error);
    }
    const Json* out = kv::json::member(&body, "out_path");
    const std::string dest = out && out->is_string() ? out->get<std::string>() : "";
    const bool ok = kv::json::truthy(kv::json::member(&*parsed, "ok"));
    // An "ok" alone is not enough: the file must be there and hold at least 1024 bytes, so 1023
    // bytes are refused.
    if (!ok || dest.empty() || !kv::fs::is_file(dest) || kv::fs::file_size(dest) < MIN_TAKE_BYTES) {
        throw KVError("the speech engine returned no audio", cut(as_text(*parsed)), WINDOW_REASON_FIX);
    }
    return dest;
}

// ---- the run --------------------------------------------------------------------------------------------

int run(const config::Config& cfg, const Say& given_say) {
    // Without a callback the lines go to standard output, flushed one by one so that progress
    // shows during the long wait even through a pipe.
    const Say say =
        given_say ? given_say : Say([](const std::string& line) { std::cout << line << "\n"
                                                                            << std::flush; });
    // An address that cannot be used is refused in the doctor's words, before anything else is looked at.
    try {
        // Called for its exception only; the host and port are read again further down.
        _where(cfg);
    } catch (const KVError& e) {
        throw KVError(NOT_MADE, e.why(), e.fix());
    }
    const Readiness ready = readiness(cfg);
    if (!ready.ok) throw KVError(NOT_MADE, ready.command_reason, ready.fix);

    const std::string folder = out_dir(cfg);
    try {
        // The folder has to exist before the record and the launcher, as both are given it.
        kv::fs::ensure_dir(folder);
    } catch (const std::system_error& e) {
        throw KVError(NOT_MADE, fmt::format("{}: {}", os_error_kind(e.code().value()), e.what()),
                      "check that the workspace folder can be written, then try again");
    }
    const std::string ref = setting(cfg, "voice.reference");
    const auto [host, port] = _where(cfg);
    const Engine engine(host, port);

    // Declared before the engine's holder on purpose: locals are destroyed in reverse order, so
    // the engine gets its own close first and the record then clears what is left.
    const RunRecord record(folder, say);
    // Whether this run owns the engine is decided once, here.
    std::optional<StartedEngine> started;
    if (!steps::listening(host, port)) {
        // Asked again although readiness has passed: it may have passed because an engine was
        // answering then, and that one can be gone by now, for instance ended by the record above.
        if (!on_this_machine(host)) throw KVError(NOT_MADE, no_engine(cfg, port), SETUP_FIX);
        const std::vector<std::string> argv = steps::launcher_argv(cfg, port);
        if (argv.empty()) throw KVError(NOT_MADE, no_engine(cfg, port), SETUP_FIX);
        ask_for_card(say);
        say(fmt::format("  starting the speech engine on port {} - it takes a few minutes to load", port));
        int pid = 0;
        // The card is already asked for but nothing owns it yet, so both handlers must give it
        // back by hand before they throw.
        try {
            pid = steps::_spawn_detached(argv, folder);
        } catch (const kv::proc::StartError& e) {
            give_card_back();
            throw KVError("the speech engine could not be started",
                          fmt::format("{}: {}", os_error_kind(e.error_number()), e.what()), install_fix(cfg));
        } catch (...) {
            give_card_back();
            throw;
        }
        // From here the holder's destructor closes the engine and returns the card, so later steps
        // can simply throw.
        started.emplace(host, port, pid, say);
    } else {
        say(fmt::format(
            "  a speech engine is already answering on port {} - using it, and leaving it running", port));
    }

    Json takes = Json::array();
    const auto& presets = voice_presets::PRESETS();
    // A launcher that gave up before its engine answered ends the wait with its own lines.
    const std::function<void()> watch = [&started, &cfg, host = host, port = port] {
        // An engine that was already answering has no launcher of this run to watch.
        if (!started) return;
        if (const auto failed = steps::launcher_failed(started->pid(), host, port, 0.0))
            throw steps::launcher_refusal(
                *failed, steps::launcher_argv(cfg, port), port, "the speech engine could not be started",
                fmt::format(
                    "mend what its lines name (or set {} to your own engine's command), then try again",
                    config::key_name(cfg, "voice.engine_launcher")));
    };
    const Json health = engine.wait_loaded(_wait_minutes(cfg), say, watch);
    const Json* device = kv::json::member(&health, "device");
    say(fmt::format("  the engine is loaded ({}). One sentence, {} settings, the same seed for every take:",
                    device ? as_text(*device) : "gpu", presets.size()));
    say(fmt::format("  \"{}\"", voice_presets::SENTENCE));
    for (std::size_t i = 0; i < presets.size(); ++i) {
        const voice_presets::VoicePreset& p = presets[i];
        // Made absolute because the engine, a separate process that may have another working
        // directory, opens this path itself.
        const std::string dest = config::abspath(kv::fs::join(folder, p.name + ".wav"));
        const double t0 = kv::clock::monotonic();
        // The first take that fails ends the run by exception, so no manifest is written for an
        // incomplete set.
        engine.synthesize(take_request(p, ref, dest));
        const double seconds = wav_seconds(dest);
        say(fmt::sprintf("  take %d/%d  %-18s %5.1f s of speech, made in %4.1f s", static_cast<int>(i + 1),
                         static_cast<int>(presets.size()), p.title, seconds, kv::clock::monotonic() - t0));
        // The bare file name is recorded, not the full path, so the entry still fits after the
        // workspace has been moved.
        takes.push_back(Json{{"name", p.name},
                             {"title", p.title},
                             {"line", p.line},
                             {"file", p.name + ".wav"},
                             {"seconds", seconds}});
    }
    write_manifest(manifest_path(cfg), engine.server, takes);
    // Set only after the manifest is written; on any earlier exit the closing line leaves out that
    // the takes are made.
    if (started) started->finished();
    // Closes the engine now and not at the end of the scope, so its closing line comes before the
    // summary.
    started.reset();

    say("");
    say(fmt::format("  {} takes are in {}", takes.size(), folder));
    say("  On the Setup page, under How it sounds: play each one and keep the one you like.");
    say("  As shipped stays in force unless you keep another.");
    // Zero is the only value returned; failures leave as exceptions.
    return 0;
}

}  // namespace kvbase::voice_test
