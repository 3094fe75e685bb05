#include "kvbase/gpu_gate.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <map>
#include <mutex>
#include <optional>

#include <fmt/format.h>

#include "common/json.h"
#include "common/text.h"
#include "kvbase/config.h"
#include "common/gpu_gate_plugin.h"

namespace kvbase::gpu_gate {

namespace {

struct Plugin {
    kv_gate_should_yield_fn should_yield = nullptr;
    kv_gate_acquire_fn acquire = nullptr;
    kv_gate_release_fn release = nullptr;
    kv_gate_free_fn free = nullptr;
};

std::mutex g_load_lock;
std::map<std::string, Plugin> g_loaded;

// The calling thread's claims: a hold for work of its own, and a cover for the start of a program.
struct Claims {
    std::optional<std::string> hold;
    std::optional<std::string> cover;
    bool kept = false;
};
thread_local Claims t_claims;

void say_line(const Say& say, const std::string& line) {
    if (say) say(line);
}

void say_trampoline(void* context, const char* line) {
    const Say* say = static_cast<const Say*>(context);
    if (say && *say && line) (*say)(line);
}

bool is_off_word(const std::string& v) {
    const std::string w = kv::text::lower(kv::text::strip(v));
    return w.empty() || w == "0" || w == "off" || w == "no" || w == "false";
}

// The scheduler loaded from the gate's file; nothing (with the reason said) when it cannot be used.
const Plugin* plugin(const Say& say) {
    const std::string file = path();
    if (file.empty()) return nullptr;
    std::lock_guard<std::mutex> lock(g_load_lock);
    auto it = g_loaded.find(file);
    if (it != g_loaded.end()) return &it->second;
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* err = ::dlerror();
        say_line(say, fmt::format("card gate: the scheduler {} could not be loaded ({}); going on without it",
                                  file, err ? err : "no reason given"));
        return nullptr;
    }
    Plugin p;
    p.should_yield = reinterpret_cast<kv_gate_should_yield_fn>(::dlsym(handle, "kv_gate_should_yield"));
    p.acquire = reinterpret_cast<kv_gate_acquire_fn>(::dlsym(handle, "kv_gate_acquire"));
    p.release = reinterpret_cast<kv_gate_release_fn>(::dlsym(handle, "kv_gate_release"));
    p.free = reinterpret_cast<kv_gate_free_fn>(::dlsym(handle, "kv_gate_free"));
    auto init = reinterpret_cast<kv_gate_init_fn>(::dlsym(handle, "kv_gate_init"));
    kv_gate_error error{};
    if (!p.should_yield || !p.acquire || !p.release || !p.free || (init && init(&error) != 0)) {
        ::dlclose(handle);
        say_line(say, fmt::format("card gate: the scheduler {} cannot be used ({}); going on without it",
                                  file, error.text[0] ? error.text : "a required call is missing"));
        return nullptr;
    }
    return &g_loaded.emplace(file, p).first->second;
}

// The scheduler's answer as JSON text, or nothing on failure (said).
std::optional<std::string> take(const Plugin& p, char* text, const kv_gate_error& error, const Say& say) {
    if (!text) {
        say_line(say, fmt::format("card gate: the scheduler failed ({}: {}); going on without it", error.kind,
                                  error.text));
        return std::nullopt;
    }
    std::string out(text);
    p.free(text);
    return out;
}

bool truthy(const std::string& json_text) {
    kv::json::Json v = kv::json::Json::parse(json_text, nullptr, false);
    if (v.is_discarded() || v.is_null()) return false;
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_string() || v.is_array() || v.is_object()) return !v.empty();
    if (v.is_number()) return v.get<double>() != 0.0;
    return true;
}

std::optional<std::string> ask(const Plugin& p, const std::string& stage, bool hard, double timeout,
                               const Say& say) {
    kv_gate_error error{};
    char* answer = p.acquire(name().c_str(), stage.c_str(), hard ? 1 : 0, timeout,
                             say ? &say_trampoline : nullptr, const_cast<Say*>(&say), &error);
    return take(p, answer, error, say);
}

void give_back(const Plugin& p, const std::string& claim) {
    if (!truthy(claim)) return;
    kv_gate_error error{};
    p.release(name().c_str(), claim.c_str(), &error);
}

}  // namespace

void switch_on(const config::Config& cfg) {
    const char* env = ::getenv(ENV_GATE);
    if (env && *env) return;
    const std::string file = kv::text::strip(cfg.get_text(CONFIG_KEY));
    if (!file.empty()) ::setenv(ENV_GATE, file.c_str(), 1);
}

std::string path() {
    const char* env = ::getenv(ENV_GATE);
    if (!env) return "";
    const std::string value = kv::text::strip(env);
    return is_off_word(value) ? "" : value;
}

std::string name() {
    const char* env = ::getenv(ENV_NAME);
    const std::string value = env ? kv::text::strip(env) : "";
    return value.empty() ? DEFAULT_NAME : value;
}

bool acquire(const std::string& stage, const Say& say, bool hold) {
    const Plugin* p = plugin(say);
    if (!p) return false;
    auto claim = ask(*p, stage, hold, -1.0, say);
    if (!claim) return false;
    std::optional<std::string>& slot = hold ? t_claims.hold : t_claims.cover;
    if (slot) give_back(*p, *slot);
    slot = *claim;
    if (hold) t_claims.kept = false;
    return true;
}

void hand_on(const std::string& stage) {
    if (!t_claims.hold) return;
    const Plugin* p = plugin(nullptr);
    if (!p) {
        t_claims.hold.reset();
        return;
    }
    // The start cover first, so the card is never free between the hold and the program's own claim.
    if (auto cover = ask(*p, stage, false, 0.0, nullptr)) {
        if (t_claims.cover) give_back(*p, *t_claims.cover);
        t_claims.cover = *cover;
    }
    give_back(*p, *t_claims.hold);
    t_claims.hold.reset();
}

void release() {
    if (!t_claims.hold && !t_claims.cover) return;
    if (const Plugin* p = plugin(nullptr)) {
        if (t_claims.hold) give_back(*p, *t_claims.hold);
        if (t_claims.cover) give_back(*p, *t_claims.cover);
    }
    t_claims = Claims{};
}

bool holding() {
    return t_claims.hold.has_value();
}

bool step_aside(const std::string& stage, const std::function<bool()>& stop, const Say& say) {
    if (!t_claims.hold || t_claims.kept) return false;
    const Plugin* p = plugin(say);
    if (!p) return false;
    kv_gate_error error{};
    char* wants = p->should_yield(name().c_str(), &error);
    if (!wants) return false;
    const std::string who(wants);
    p->free(wants);
    if (!truthy(who)) return false;
    say_line(say, fmt::format("card gate: a higher pipeline wants the card - {} steps aside", stage));
    if (!stop || !stop()) {
        t_claims.kept = true;
        return false;
    }
    give_back(*p, *t_claims.hold);
    t_claims.hold.reset();
    if (auto claim = ask(*p, stage, true, -1.0, say)) t_claims.hold = *claim;
    return true;
}

}  // namespace kvbase::gpu_gate
