/*
 * Shares the graphics card with other pipelines through a scheduler plug-in loaded at run time.
 * card_turn is the centre: it gets the plug-in from gpu_gate, asks whether someone else wants the
 * card, gives the claim back and waits if so, and then takes a new claim. The claim and the times
 * of the last look and last failure live in one process-wide CardState, whose lock card_turn holds
 * while it works. Plug-in failures travel as GateError and end in card_turn as a printed line and
 * a rest period.
 */
#include "toolkit/common/card.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "common/clock.h"
#include "common/gpu_gate_plugin.h"
#include "common/interrupt.h"
#include "common/text.h"
#include "toolkit/common/cleanup.h"
#include "toolkit/common/log.h"

namespace toolkit::card {
namespace fs = std::filesystem;
using kv::json::Json;

// The loaded plug-in, reached by symbol name (the calls are few and far between).
struct Scheduler::Calls {
    // Stays open once load has succeeded, so the function pointers taken from it remain valid.
    void* handle = nullptr;

    template <class F>
    F fn(const char* name) const {
        // Gives null for a missing symbol. Callers use the result unchecked except for
        // kv_gate_init, because load has already made sure of the other names.
        return reinterpret_cast<F>(::dlsym(handle, name));
    }
    // The plug-in's answer as JSON; its failure as a GateError.
    Json answer(char* text, const kv_gate_error& error) const {
        if (!text) throw GateError(error.kind[0] ? error.kind : "RuntimeError", error.text);
        // The text belongs to the plug-in, so it is copied and handed back to the plug-in's own
        // free function before the parse, whose failure would otherwise leak it.
        const std::string s(text);
        fn<kv_gate_free_fn>("kv_gate_free")(text);
        auto parsed = kv::json::try_parse(s);
        if (!parsed) throw GateError("ValueError", "the scheduler answered no JSON: " + s);
        return parsed.value;
    }
};

namespace {

bool off_word(const std::string& v) {
    const std::string w = kv::text::lower(v);
    return w.empty() || w == "0" || w == "off" || w == "no" || w == "false";
}

void say_through(void*, const char* line) {
    if (line) card_say(line);
}

// Kept apart from CardState's own lock, so gpu_gate can be called without holding that one.
std::mutex& decide_lock() {
    static std::mutex m;
    return m;
}

// A missing key gives the fallback and a number written as text is accepted. Anything else throws,
// upon which _card_times drops the whole configuration: a good look_s next to a poll_s of "abc"
// still gives all three defaults.
double number(const Json& config, const char* key, double fallback) {
    const Json* v = kv::json::member(&config, key);
    if (!v) return fallback;
    if (v->is_number()) return v->get<double>();
    if (v->is_string()) {
        const auto p = kv::text::parse_float(v->get<std::string>());
        if (p) return *p;
    }
    throw GateError("ValueError", std::string("the scheduler's ") + key + " is not a number");
}

// A claim that is absent and one holding an empty JSON value both count as no claim.
bool truthy(const std::optional<Json>& v) { return v && kv::json::truthy(*v); }

std::string as_name(const Json& v) { return v.is_string() ? v.get<std::string>() : kv::json::dumps(v); }

}  // namespace

std::shared_ptr<Scheduler> Scheduler::load(const std::string& file) {
    std::error_code ec;
    // The error_code form keeps a file system fault from throwing a type that gpu_gate does not
    // catch; it ends as a GateError too.
    if (!fs::is_regular_file(file, ec)) throw GateError("OSError", "the file is not there");
    // RTLD_NOW makes unresolved symbols fail here, where the failure is handled as a failed load,
    // and not in the middle of a later call.
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        throw GateError("ImportError", why ? why : "it cannot be loaded");
    }
    auto calls = std::make_shared<Calls>();
    calls->handle = handle;
    try {
        for (const char* name : {"kv_gate_config", "kv_gate_status", "kv_gate_should_yield", "kv_gate_acquire",
                                 "kv_gate_release", "kv_gate_free"})
            if (!::dlsym(handle, name)) throw GateError("ImportError", std::string("it has no ") + name);
        // The initializer is optional: a plug-in without it is used as it stands. It runs only
        // after the required names were found.
        if (auto init = calls->fn<kv_gate_init_fn>("kv_gate_init")) {
            kv_gate_error error{};
            if (init(&error) != 0) throw GateError(error.kind[0] ? error.kind : "RuntimeError", error.text);
        }
    } catch (...) {
        ::dlclose(handle);
        throw;
    }
    auto s = std::make_shared<Scheduler>();
    s->calls_ = std::move(calls);
    return s;
}

Json Scheduler::config() const {
    kv_gate_error e{};
    // answer takes e by reference, so it reads the fields after the plug-in has filled them,
    // whichever argument is evaluated first.
    return calls_->answer(calls_->fn<kv_gate_config_fn>("kv_gate_config")(&e), e);
}

Json Scheduler::status() const {
    kv_gate_error e{};
    return calls_->answer(calls_->fn<kv_gate_status_fn>("kv_gate_status")(&e), e);
}

Json Scheduler::should_yield(const std::string& name) const {
    kv_gate_error e{};
    return calls_->answer(calls_->fn<kv_gate_should_yield_fn>("kv_gate_should_yield")(name.c_str(), &e), e);
}

Json Scheduler::acquire(const std::string& name, const std::string& stage, bool hard, double timeout_s,
                        bool with_say) const {
    kv_gate_error e{};
    return calls_->answer(calls_->fn<kv_gate_acquire_fn>("kv_gate_acquire")(name.c_str(), stage.c_str(), hard ? 1 : 0, timeout_s,
                                          with_say ? &say_through : nullptr, nullptr, &e),
                          e);
}

void Scheduler::release(const std::string& name, const std::optional<Json>& claim) const {
    kv_gate_error e{};
    const std::string text = claim ? kv::json::dumps(*claim) : "";
    // A null pointer, not an empty text, tells the plug-in that no single claim is meant.
    if (calls_->fn<kv_gate_release_fn>("kv_gate_release")(name.c_str(), claim ? text.c_str() : nullptr, &e) != 0)
        throw GateError(e.kind[0] ? e.kind : "RuntimeError", e.text);
}

CardState& _CARD() {
    static CardState state;
    return state;
}

void card_say(std::string_view line) { log(line); }

std::string gate_file() {
    const char* raw = std::getenv("EPISODE_GPU_GATE");
    // White space goes first and then the quotes, so a path pasted with quotes around it works,
    // and a quoted "off" still switches the gate off.
    const std::string v = kv::text::strip(kv::text::strip(raw ? raw : ""), "\"");
    return off_word(v) ? "" : v;
}

std::string gate_name() {
    const char* raw = std::getenv("EPISODE_GPU_NAME");
    const std::string v = kv::text::strip(raw ? raw : "");
    return v.empty() ? DEFAULT_NAME : v;
}

std::shared_ptr<Scheduler> gpu_gate() {
    CardState& card = _CARD();
    std::lock_guard guard(decide_lock());
    if (card.decided) return card.gantrel;
    // Set before the load, so a plug-in that failed once is neither tried nor reported again;
    // later calls return the empty pointer.
    card.decided = true;
    const std::string file = gate_file();
    if (file.empty()) return nullptr;
    try {
        card.gantrel = Scheduler::load(file);
    } catch (const GateError& e) {
        card_say(fmt::format("gpu gate: {} cannot be used ({}: {}) - working without asking for the card", file,
                             e.kind, e.what()));
    }
    return card.gantrel;
}

Times _card_times(const Scheduler& s) {
    try {
        const Json config = s.config();
        if (!config.is_object()) return {};
        // The floor of 0.05 s keeps the waiting loop in card_turn from spinning on a zero or
        // negative poll_s. A look_s of 0 is allowed and means asking at every pause point.
        return {std::max(0.0, number(config, "look_s", LOOK_S)), std::max(0.05, number(config, "poll_s", POLL_S)),
                std::max(0.0, number(config, "app_wait_s", APP_WAIT_S))};
    } catch (const GateError&) {
        return {};
    }
}

bool _card_away(const Scheduler& s) {
    const Json st = s.status();
    const std::string name = gate_name();
    // Looks in one list of the status for an entry under this program's pipeline name, on request
    // only a hard one. A missing list counts as no entry.
    const auto mine = [&](const char* list, bool need_hard) {
        const Json* items = kv::json::member(&st, list);
        if (!items || !items->is_array()) return false;
        for (const Json& item : *items) {
            const Json* p = kv::json::member(&item, "pipeline");
            if (!p || !p->is_string() || p->get<std::string>() != name) continue;
            if (!need_hard || kv::json::truthy(kv::json::member(&item, "hard"))) return true;
        }
        return false;
    };
    // A plain claim does not keep the app on the card: with no engine listed and one holding whose
    // hard is false, the answer is true.
    return !mine("engines", false) && !mine("holding", true);
}

void _card_exit() {
    const auto gate = gpu_gate();
    CardState& card = _CARD();
    // The claim can be gone by now, when the last turn gave it back and could not get a new one.
    if (!gate || !truthy(card.claim)) return;
    try {
        gate->acquire(gate_name(), card.stage, false, 0, false);
    } catch (...) {
        // The exit claim is a courtesy; nothing to do when it fails.
    }
}

bool card_turn(const std::string& stage, const std::function<std::optional<bool>()>& stop) {
    const auto gate = gpu_gate();
    if (!gate) return false;
    CardState& card = _CARD();
    if (card.done) return false;
    // stop runs under this lock; being recursive, it lets a pause point reached from inside stop
    // on the same thread go through without a deadlock.
    std::lock_guard guard(card.lock);
    const double now = kv::clock::now_seconds();
    if (now < card.rest) return false;
    const Times t = _card_times(*gate);
    // Holding a claim, the scheduler is asked at most once per look_s: with 10 s and a last look
    // at 100, a turn at 105 returns at once and one at 110 asks. Without a claim this shortcut
    // does not apply.
    if (truthy(card.claim) && (card.kept || now - card.looked < t.look_s)) return false;
    const std::string name = gate_name();
    bool stepped = false;
    try {
        Json requester = gate->should_yield(name);
        card.looked = kv::clock::now_seconds();
        if (kv::json::truthy(requester)) {
            const std::optional<bool> closed = stop ? stop() : std::nullopt;
            if (closed.has_value() && !*closed) {
                const std::string who = as_name(requester);
                // The line is printed once per requester, not at each pause point; a different
                // requester gets its own.
                if (card.stuck != who) {
                    card.stuck = who;
                    card_say(fmt::format("gpu gate: {} wants the card - the engine cannot be closed here, so the card "
                                         "is kept until this work ends",
                                         who));
                }
                // Clearing the answer skips the stepping aside but still lets the claim block
                // below run.
                requester = nullptr;
            }
        }
        stepped = kv::json::truthy(requester);
        if (stepped) {
            card_say("gpu gate: stepping aside - " + as_name(requester) + " wants the card");
            if (truthy(card.claim)) {
                // The claim is forgotten before the release call, so if that call throws, a later
                // turn asks for a new claim instead of relying on this one.
                const Json claim = *card.claim;
                card.claim.reset();
                gate->release(name, claim);
            }
            const double since = kv::clock::now_seconds();
            bool said = false;
            // Ends in three ways: nobody wants the card any more, the rest of the app has left it,
            // or wait_s has run out.
            while (kv::json::truthy(gate->should_yield(name))) {
                if (_card_away(*gate)) {
                    gate->release(name, std::nullopt);
                    break;
                }
                if (kv::clock::now_seconds() - since >= t.wait_s) {
                    // From here on a turn that holds a claim returns early, so the card is not
                    // offered again. With the default 1200 s the line says 20 min.
                    card.kept = true;
                    card_say(fmt::format("gpu gate: the rest of this app did not leave the card in {} min - this work "
                                         "goes on and keeps the card until it ends",
                                         static_cast<long long>(t.wait_s / 60)));
                    break;
                }
                if (!said) {
                    said = true;
                    card_say("gpu gate: the rest of this app is still on the card - it lets go at its own next pause "
                             "point");
                }
                kv::interruptible_sleep(t.poll_s);
            }
        }
        // Reached on the first turn, after stepping aside, and after an earlier failure that left
        // no claim.
        if (!truthy(card.claim)) {
            const bool first = card.stage.empty();
            card.stage = stage;
            card.claim = gate->acquire(name, stage, true, -1, true);
            // Taken again because the acquire may have waited long; with the older time the next
            // pause point would ask at once.
            card.looked = kv::clock::now_seconds();
            if (first) cleanup::at_exit("card claim", [] { _card_exit(); });
        }
    } catch (const kv::Interrupted&) {
        // Handled first so that an interrupt ends the work instead of being reported as a gate
        // failure.
        throw;
    } catch (const GateError& e) {
        // Until this time card_turn returns false without asking, so a broken scheduler costs one
        // attempt per rest period.
        card.rest = kv::clock::now_seconds() + GATE_REST_S;
        card_say(fmt::format("gpu gate: the card could not be asked for ({}: {}) - carrying on without asking", e.kind,
                             e.what()));
    } catch (const std::exception& e) {
        card.rest = kv::clock::now_seconds() + GATE_REST_S;
        card_say(fmt::format("gpu gate: the card could not be asked for (RuntimeError: {}) - carrying on without asking",
                             e.what()));
    }
    // Stays true even if a call failed after the stepping aside began, because stop, where given,
    // has already run by then.
    return stepped;
}

void _reset() {
    CardState& card = _CARD();
    std::lock_guard decide(decide_lock());
    std::lock_guard guard(card.lock);
    card.decided = false;
    card.gantrel.reset();
    card.claim.reset();
    card.stage.clear();
    card.looked = card.rest = 0.0;
    card.stuck.clear();
    card.kept = card.done = false;
}

}  // namespace toolkit::card
