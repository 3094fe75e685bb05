// The stand-in speech engine: an HTTP server on 127.0.0.1 that speaks with espeak-ng, keeps a record of what
// each file it wrote says (for the stand-in transcriber), and misbehaves as its fault plan says.
//
//   speech-engine --port N [--faults PLAN.json] [--registry DIR]
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include "common/fs.h"
#include "common/http_server.h"
#include "common/json.h"
#include "common/proc.h"
#include "faults.h"
#include "reading.h"
#include "said/said.h"
#include "serve/serve.h"
#include "voice.h"

namespace {

namespace fs = std::filesystem;
using kv::json::Json;
using standin::serve::answer;

constexpr const char* DEVICE = "cpu";
constexpr std::size_t TINY_FRAMES = 100;  // 44 + 200 bytes: under the client's 1024-byte floor

// The state the request handlers share. One latch serves for the shutdown, for held requests and
// as the clock for the pretended loading time.
struct Engine {
    fs::path registry;
    speech::Faults faults;
    speech::Voice voice;
    standin::serve::Stop stop;

    // The registry path is copied into both members because the engine files take records there
    // itself, while the voice gets it for its own use.
    Engine(fs::path reg, std::optional<fs::path> plan, fs::path scratch)
        : registry(reg), faults(std::move(plan)), voice(reg, std::move(scratch)) {}

    // Compares the latch's age with the plan as just read, so raising "load_seconds" during a run
    // can put the engine back into loading.
    bool loading(const Json& plan) const {
        return plan.contains("load_seconds") && plan["load_seconds"].is_number() &&
               stop.age() < plan["load_seconds"].get<double>();
    }
    // Sleeps `seconds`, or until shutdown; true when shutdown came first.
    bool rest(double seconds) { return stop.rest(seconds); }
};

// Appends one request body, exactly as it came, as a line of the request log (KV_SPEECH_REQUESTS), so tests
// can read the fields, their order and their escapes.
void log_request(const std::string& body) {
    // Shared by all calls, so the body and line end of one request are not mixed with those of
    // another in this process.
    static std::mutex lock;
    const char* path = std::getenv("KV_SPEECH_REQUESTS");
    if (!path || !*path) return;
    std::lock_guard guard(lock);
    // Opened for appending and closed again each time, so a reader finds complete lines between
    // requests. A log that cannot be opened is passed over and the request goes on.
    if (std::FILE* f = std::fopen(path, "ab")) {
        std::fwrite(body.data(), 1, body.size(), f);
        std::fputc('\n', f);
        std::fclose(f);
    }
}

std::string plan_text(const Json& plan, const char* key) {
    return plan.contains(key) && plan[key].is_string() ? plan[key].get<std::string>() : "";
}

// POST /reading as the plan's "reading" fault says: "not_ok" answers ok false, "error" a 500, "raw" a body
// that is not JSON, "split" a division of the run whose surfaces do not join into it.
void reading(const Engine& engine, const httplib::Request& req, httplib::Response& res) {
    auto parsed = kv::json::try_parse(req.body);
    // The order of the tests matters: the value must be known to be an object before it is indexed
    // by key. A missing "text" comes out as null, which is no string, and so gets the 400.
    if (!parsed.ok() || !parsed.value.is_object() || !parsed.value["text"].is_string()) {
        answer(res, 400, {{"ok", false}, {"error", "the request needs a JSON object with text"}});
        return;
    }
    // Looked up after the request has been checked, so a malformed request gets 400 whatever the
    // plan says.
    const std::string fault = plan_text(engine.faults.plan(), "reading");
    if (fault == "not_ok") return answer(res, 200, {{"ok", false}, {"error", "no reader"}});
    if (fault == "error") return answer(res, 500, {{"ok", false}, {"error", "the reader failed"}});
    if (fault == "raw") return res.set_content("reading unavailable", "text/plain");
    Json said = speech::reading_of(parsed.value["text"].get<std::string>());
    // The real reading is kept and one foreign token added at its end, so the surfaces join into
    // the run plus a stray "x".
    if (fault == "split") said["tokens"].push_back(Json::array({"x", Json::array({"x"})}));
    answer(res, 200, said);
}

// POST /shutdown as the plan's "shutdown" fault says: "204" answers 204 and stops, "500" refuses and stays,
// "stay" answers ok and stays up; otherwise 200 and stop.
void shutdown(Engine& engine, httplib::Response& res) {
    // The two kinds that keep the server up return before the latch is tripped; any other value
    // falls through to a stop.
    const std::string fault = plan_text(engine.faults.plan(), "shutdown");
    if (fault == "500") return answer(res, 500, {{"error", "cannot shut down now"}});
    if (fault == "stay") return answer(res, 200, {{"ok", true}});
    if (fault == "204")
        res.status = 204;
    else
        answer(res, 200, {{"ok", true}});
    // Tripped after the answer is filled in, because this wakes the main thread, which waits only
    // briefly before closing the server.
    engine.stop.trip();
}

// An empty "load_error" counts as no error, since callers test the result for emptiness.
std::string load_error(const Json& plan) {
    return plan.contains("load_error") && plan["load_error"].is_string()
               ? plan["load_error"].get<std::string>()
               : "";
}

// Handles one take from request to filed record: check, apply the fault rules to the tokens,
// speak, write the WAV, file what was said. A hang, error or tiny rule returns from inside the
// loop, so nothing is spoken or filed for it.
void synthesize(Engine& engine, const httplib::Request& req, httplib::Response& res) {
    // Logged before parsing, so malformed bodies are in the log as well.
    log_request(req.body);
    auto parsed = kv::json::try_parse(req.body);
    if (!parsed.ok() || !parsed.value.is_object() || !parsed.value["text"].is_string() ||
        !parsed.value["out_path"].is_string()) {
        answer(res, 400, {{"error", "the request needs a JSON object with text and out_path"}});
        return;
    }
    const Json& ask = parsed.value;
    Json plan = engine.faults.plan();
    // Refused before the rules are asked for, so requests sent during loading do not use up a
    // rule's "times".
    if (!load_error(plan).empty() || engine.loading(plan)) {
        answer(res, 503, {{"error", "the model is not loaded"}});
        return;
    }
    const std::string text = ask["text"];
    const fs::path out_path = ask["out_path"].get<std::string>();
    const std::string lang =
        ask.contains("lang") && ask["lang"].is_string() ? ask["lang"].get<std::string>() : "EN";

    auto tokens = speech::tokens_of(text);
    Json applied = Json::array();
    // A held answer's release file goes when the request is done, whichever way it ends.
    struct Released {
        fs::path path;
        ~Released() {
            std::error_code ec;
            if (!path.empty()) fs::remove(path, ec);
        }
    } released;
    // Rules see the bare file name, so "07.wav" matches in whatever folder the take is written.
    for (const Json& rule : engine.faults.rules_for(out_path.filename().string(), text)) {
        std::string kind = rule.value("fault", "");
        if (kind == "hang") {
            // A negative time rests until shutdown, so this handler is occupied until then and the
            // 503 goes out as the server stops.
            engine.rest(-1);
            answer(res, 503, {{"error", "shutting down"}});
            return;
        }
        if (kind == "error") {
            res.status = rule.contains("status") && rule["status"].is_number_integer()
                             ? rule["status"].get<int>()
                             : 500;
            if (rule.contains("raw") && rule["raw"].is_string())
                res.set_content(rule["raw"].get<std::string>(), "text/plain");
            else
                res.set_content(
                    kv::json::dumps({{"error", rule.value("message", "the model failed on this take")}}),
                    "application/json");
            return;
        }
        if (kind == "tiny") {
            // The answer below still says ok, so a client notices only by looking at the file.
            kv::wav::Audio audio{22050, 1, std::vector<std::int16_t>(TINY_FRAMES, 0)};
            std::string why;
            if (!kv::wav::write(out_path, audio, &why)) {
                answer(res, 500, {{"error", why}});
                return;
            }
            answer(res, 200, {{"ok", true}});
            return;
        }
        if (kind == "slow") {
            const bool held = rule.contains("until") && rule["until"].is_string();
            const double seconds = rule.contains("seconds") && rule["seconds"].is_number()
                                       ? rule["seconds"].get<double>()
                                   : held ? 600.0
                                          : 2.0;
            bool stopped = false;
            // Looks for the file every 0.05 seconds. When the time runs out first, the take goes
            // ahead just as if the file had appeared; only a shutdown turns it into a 503.
            if (held) {
                released.path = rule["until"].get<std::string>();
                const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
                std::error_code ec;
                while (!stopped && !fs::exists(released.path, ec) && std::chrono::steady_clock::now() < until)
                    stopped = engine.rest(0.05);
            } else {
                stopped = engine.rest(seconds);
            }
            if (stopped) {
                answer(res, 503, {{"error", "shutting down"}});
                return;
            }
            // Being late changes no words, so the remaining rules are still tried and the take is
            // then spoken.
            continue;
        }
        // An empty description means the rule found nothing to change, so the record lists just
        // the faults that took effect.
        std::string did = speech::apply_word_fault(tokens, rule);
        if (!did.empty()) applied.push_back(did);
    }

    speech::Take take;
    try {
        // Speaks the tokens as the faults left them, while the record below keeps the requested
        // text. The words list tells what the audio holds.
        take = engine.voice.speak(tokens, speech::voice_for(lang));
    } catch (const std::exception& e) {
        answer(res, 500, {{"error", e.what()}});
        return;
    }
    std::string why;
    // The WAV comes before its record, so no record is filed for a file that could not be written.
    // If filing fails instead, the client gets a 500 although the WAV is already there.
    if (!kv::wav::write(out_path, take.audio, &why)) {
        answer(res, 500, {{"error", "cannot write " + out_path.string() + ": " + why}});
        return;
    }
    std::error_code ec;
    // Made absolute so the record's path does not depend on this process's working directory.
    fs::path absolute = fs::absolute(out_path, ec);
    Json record = {{"out_path", absolute.string()},     {"text", text},        {"lang", lang},
                   {"voice", speech::voice_for(lang)},  {"faults", applied},   {"rate", take.audio.rate},
                   {"duration", take.audio.duration()}, {"words", take.words}, {"noises", take.noises}};
    fs::path filed;
    try {
        filed = standin::said::file_take(engine.registry, record);
    } catch (const std::exception& e) {
        answer(res, 500, {{"error", std::string("cannot file the record: ") + e.what()}});
        return;
    }
    answer(res, 200, {{"ok", true}, {"record", filed.string()}});
}

int usage() {
    std::fprintf(stderr, "usage: speech-engine --port N [--faults PLAN.json] [--registry DIR]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // A test that started this server, and ended without stopping it, takes it along.
    kv::proc::exit_with_owner("KV_STANDIN_OWNER");
    // Stays -1 when no --port is given, which the range check below refuses.
    int port = -1;
    std::optional<fs::path> plan;
    std::optional<fs::path> registry;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Each option takes a value, so a name in last place is a usage error, whatever the name.
        if (i + 1 >= argc) return usage();
        std::string v = argv[++i];
        if (a == "--port") {
            auto value = standin::serve::port_value(v);
            if (!value) return usage();
            port = *value;
        } else if (a == "--faults") {
            plan = v;
        } else if (a == "--registry") {
            registry = v;
        } else {
            return usage();
        }
    }
    if (port < 0 || port > 65535) return usage();
    // The command line outranks the environment, and an empty variable counts as unset.
    if (!plan) {
        const char* env = std::getenv("KV_SPEECH_FAULTS");
        if (env && *env) plan = env;
    }
    if (!registry) registry = standin::said::registry_dir();
    // espeak-ng's files of the moment live inside the registry, where whoever set it up cleans up.
    fs::path scratch = *registry / "scratch" / std::to_string(::getpid());
    // Built before the server, and so destroyed after it, because the handlers below hold
    // references to it.
    Engine engine(*registry, plan, scratch);

    kv::http::LoopbackServer server(port);
    // A port that cannot be bound exits with 1, a wrong command line with 2.
    if (!standin::serve::bound_or_said(server, "speech-engine")) return 1;
    auto& http = server.server();
    standin::serve::add_root(http, "speech engine stand-in\n");
    http.Get("/health", [&](const httplib::Request&, httplib::Response& res) {
        Json p = engine.faults.plan();
        // A load error outranks loading: with both in the plan, the error is reported from the
        // start and does not wait for "load_seconds".
        if (std::string err = load_error(p); !err.empty())
            answer(res, p.value("load_error_status", 500),
                   {{"loaded", false}, {"device", DEVICE}, {"error", err}});
        else if (engine.loading(p))
            answer(res, 503, {{"loaded", false}, {"device", DEVICE}});
        else
            answer(res, 200, {{"loaded", true}, {"device", DEVICE}, {"pid", ::getpid()}});
    });
    http.Post("/synthesize",
              [&](const httplib::Request& req, httplib::Response& res) { synthesize(engine, req, res); });
    http.Post("/reading", [&](const httplib::Request& req, httplib::Response& res) {
        log_request(req.body);
        reading(engine, req, res);
    });
    // Uses this program's own shutdown handler instead of the shared add_shutdown, since the plan
    // may refuse the stop.
    http.Post("/shutdown", [&](const httplib::Request&, httplib::Response& res) { shutdown(engine, res); });
    // Blocks until a handler trips the latch, so the scratch folder is removed only after serving
    // has ended.
    standin::serve::serve_until_stopped(server, engine.stop);
    std::error_code ec;
    fs::remove_all(scratch, ec);
    return 0;
}
