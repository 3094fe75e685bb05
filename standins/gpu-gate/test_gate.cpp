// A card scheduler for tests. It answers from a plan file (a JSON object, read again at every call, so a test
// can change its mind mid-run) named by KV_TEST_GATE_PLAN, and appends one JSON line per call to the file
// named by KV_TEST_GATE_LOG. Plan keys, all optional:
//   "init_error": "Kind: text"     the plug-in refuses to start
//   "config": {...}                the answer of config (default {})
//   "status": {...}                the answer of status (default: the claims this plug-in holds now)
//   "yield": "pipeline"            should_yield names it (a holder is asked to step aside) ...
//   "yield_times": n               ... for the first n calls of the process only
//   "fail": {"call": "Kind: text"} that call fails (config, status, should_yield, acquire, release)
//   "acquire_say": "line"          acquire says this line through the caller's callback
//   "status_sequence": [{...}, ...] the answers of status in turn, the last one repeated (over "status")
//   "yield_sequence": [v, ...]     the answers of should_yield in turn, the last one repeated (over "yield")
//   "acquire_wait_s": s            acquire answers after that many seconds (a start cover at once)
// A sequence starts again from its first answer whenever the plan file (its path or its text) changes.
// Built a second time without kv_gate_status (KV_TEST_GATE_NO_STATUS), as a plug-in a loader must refuse.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "common/gpu_gate_plugin.h"

#define KV_GATE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using Json = nlohmann::ordered_json;

struct Claim {
    std::string name;
    bool hard = false;
};

std::mutex g_mutex;
std::map<long, Claim> g_claims;
long g_next_claim = 1;
long g_yield_calls = 0;

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Where each sequence stands, for the plan last read.
std::string g_plan_seen;
std::map<std::string, std::size_t> g_turns;

// Called under g_mutex.
Json plan() {
    std::string path = env("KV_TEST_GATE_PLAN");
    std::string text;
    if (!path.empty()) {
        std::ifstream in(path);
        std::stringstream buf;
        if (in) buf << in.rdbuf();
        text = buf.str();
    }
    if (path + '\n' + text != g_plan_seen) {
        g_plan_seen = path + '\n' + text;
        g_turns.clear();
    }
    Json value = Json::parse(text, nullptr, false);
    return value.is_object() ? value : Json::object();
}

// The next answer of a sequence in the plan (the last one repeated), or nothing when it has none. Called
// under g_mutex.
const Json* next_in(const Json& p, const char* key) {
    if (!p.contains(key) || !p[key].is_array() || p[key].empty()) return nullptr;
    std::size_t& turn = g_turns[key];
    const Json& answer = p[key][std::min(turn, p[key].size() - 1)];
    ++turn;
    return &answer;
}

void record(const Json& line) {
    std::string path = env("KV_TEST_GATE_LOG");
    if (path.empty()) return;
    std::ofstream out(path, std::ios::app);
    out << line.dump() << "\n";
}

void fill(kv_gate_error* error, const std::string& failure) {
    if (!error) return;
    std::string kind = "RuntimeError", text = failure;
    auto colon = failure.find(": ");
    if (colon != std::string::npos) {
        kind = failure.substr(0, colon);
        text = failure.substr(colon + 2);
    }
    std::snprintf(error->kind, sizeof error->kind, "%s", kind.c_str());
    std::snprintf(error->text, sizeof error->text, "%s", text.c_str());
}

// True (and `error` filled) when the plan makes `call` fail.
bool fails(const Json& p, const char* call, kv_gate_error* error) {
    if (!p.contains("fail") || !p["fail"].is_object() || !p["fail"].contains(call)) return false;
    fill(error, p["fail"][call].is_string() ? p["fail"][call].get<std::string>() : std::string("failed"));
    return true;
}

char* answer(const Json& value) {
    return strdup(value.dump().c_str());
}

}  // namespace

KV_GATE_EXPORT int kv_gate_init(kv_gate_error* error) {
    std::lock_guard lock(g_mutex);
    Json p = plan();
    record({{"call", "init"}});
    if (p.contains("init_error")) {
        fill(error, p["init_error"].is_string() ? p["init_error"].get<std::string>() : "RuntimeError: init");
        return 1;
    }
    return 0;
}

KV_GATE_EXPORT char* kv_gate_config(kv_gate_error* error) {
    std::lock_guard lock(g_mutex);
    Json p = plan();
    record({{"call", "config"}});
    if (fails(p, "config", error)) return nullptr;
    return answer(p.contains("config") ? p["config"] : Json::object());
}

#ifndef KV_TEST_GATE_NO_STATUS
KV_GATE_EXPORT char* kv_gate_status(kv_gate_error* error) {
    std::lock_guard lock(g_mutex);
    Json p = plan();
    record({{"call", "status"}});
    if (fails(p, "status", error)) return nullptr;
    if (const Json* turn = next_in(p, "status_sequence")) return answer(*turn);
    if (p.contains("status")) return answer(p["status"]);
    Json holding = Json::array();
    for (const auto& [id, claim] : g_claims)
        holding.push_back({{"pipeline", claim.name}, {"hard", claim.hard}});
    return answer({{"engines", Json::array()}, {"holding", holding}});
}
#endif

KV_GATE_EXPORT char* kv_gate_should_yield(const char* name, kv_gate_error* error) {
    std::lock_guard lock(g_mutex);
    Json p = plan();
    if (fails(p, "should_yield", error)) {
        record({{"call", "should_yield"}, {"name", name ? name : ""}, {"error", error ? error->text : ""}});
        return nullptr;
    }
    Json wants = false;
    if (const Json* turn = next_in(p, "yield_sequence")) {
        wants = *turn;
    } else if (p.contains("yield")) {
        ++g_yield_calls;
        bool within = !p.contains("yield_times") || !p["yield_times"].is_number() ||
                      g_yield_calls <= p["yield_times"].get<long>();
        if (within) wants = p["yield"];
    }
    record({{"call", "should_yield"}, {"name", name ? name : ""}, {"answer", wants}});
    return answer(wants);
}

KV_GATE_EXPORT char* kv_gate_acquire(const char* name, const char* stage, int hard, double timeout_s,
                                     kv_gate_say_fn say, void* say_context, kv_gate_error* error) {
    std::string said;
    Json claim;
    double wait_s = 0.0;
    {
        std::lock_guard lock(g_mutex);
        Json p = plan();
        if (p.contains("acquire_wait_s") && p["acquire_wait_s"].is_number())
            wait_s = p["acquire_wait_s"].get<double>();
    }
    // The long wait of a busy card, outside the lock: other calls go on meanwhile.
    if (wait_s > 0 && timeout_s != 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait_s));
    {
        std::lock_guard lock(g_mutex);
        Json p = plan();
        record({{"call", "acquire"},
                {"name", name ? name : ""},
                {"stage", stage ? stage : ""},
                {"hard", hard != 0},
                {"timeout", timeout_s < 0 ? Json(nullptr) : Json(timeout_s)}});
        if (fails(p, "acquire", error)) return nullptr;
        if (p.contains("acquire_say") && p["acquire_say"].is_string())
            said = p["acquire_say"].get<std::string>();
        long id = g_next_claim++;
        g_claims[id] = {name ? name : "", hard != 0};
        claim = {{"claim", id}, {"stage", stage ? stage : ""}, {"hard", hard != 0}};
    }
    // Said outside the lock: the callback may call back into the plug-in.
    if (say && !said.empty()) say(say_context, said.c_str());
    return answer(claim);
}

KV_GATE_EXPORT int kv_gate_release(const char* name, const char* claim_json, kv_gate_error* error) {
    std::lock_guard lock(g_mutex);
    Json p = plan();
    Json claim = claim_json ? Json::parse(claim_json, nullptr, false) : Json(nullptr);
    record({{"call", "release"}, {"name", name ? name : ""}, {"claim", claim}});
    if (fails(p, "release", error)) return 1;
    std::string who = name ? name : "";
    if (claim.is_object() && claim.contains("claim") && claim["claim"].is_number_integer()) {
        g_claims.erase(claim["claim"].get<long>());
    } else {
        for (auto it = g_claims.begin(); it != g_claims.end();)
            it = it->second.name == who ? g_claims.erase(it) : ++it;
    }
    return 0;
}

KV_GATE_EXPORT void kv_gate_free(char* text) {
    std::free(text);
}
