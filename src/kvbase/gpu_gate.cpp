/*
 * Asks a scheduler plug-in, loaded at run time, for the GPU card on behalf of the calling thread,
 * and gives it back when the scheduler wants it for someone else. switch_on settles the plug-in's
 * path in the environment and has to run first if the path comes from the config file; every later
 * call reads it through path(). Stages call acquire, then step_aside at pause points, then hand_on
 * or release, and each gets the loaded scheduler from _gantrel; without one the work simply goes
 * on ungated. Hard claims are kept one per thread in g_holds under g_holds_lock, which is let go
 * before the plug-in is called. In acquire and step_aside a scheduler failure becomes a spoken
 * line and a result, while kv::Interrupted passes through.
 */
#include "kvbase/gpu_gate.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "common/clock.h"
#include "common/fs.h"
#include "common/interrupt.h"
#include "common/text.h"
#include "kvbase/config.h"

namespace kvbase::gpu_gate {

namespace {

// ---- process-wide state ---------------------------------------------------------------------------------

std::mutex g_load_lock;
// Keyed by the path text exactly as path() answered it; only loads that worked, never removed, never
// unloaded.
std::map<std::string, std::unique_ptr<Scheduler>> g_loaded;

// One thread's hold on the card. The weak token tells a live owner from an ended one, also when a new thread
// is given the ended thread's id.
struct Record {
    // The scheduler's answer to a hard acquire, sent back unchanged on release; an empty or null
    // claim is dropped without a call.
    Json claim;
    // Clock seconds of the last should_yield question; step_aside stays silent until look_s has
    // passed since then.
    double looked = 0.0;
    // Set after a wait that ended in "kept": step_aside then returns at once, until _hold writes a
    // new record.
    bool kept = false;
    double look_s = Times{}.look_s;  // from the settings read at the thread's last look
    std::weak_ptr<void> alive;
};

std::mutex g_holds_lock;  // every read and change of g_holds and g_orphans
std::map<std::thread::id, Record> g_holds;
// Records of ended threads pushed out of their slot by a new thread with the same id; their claims go back at
// the next _others_hold.
std::vector<Record> g_orphans;

// Lives as long as the thread does.
std::shared_ptr<void> my_token() {
    // Destroyed at thread exit, which drops the last lasting strong reference and so makes
    // Record::alive expire. The char is never read; only the pointer's identity counts.
    thread_local std::shared_ptr<void> token = std::make_shared<char>(0);
    return token;
}

// Thread ids are reused, so finding a record under this id does not prove ownership. An ended
// thread's record locks to null, which never equals a live token.
bool is_mine(const Record& r, const std::shared_ptr<void>& token) {
    return r.alive.lock() == token;
}

std::mutex g_sleep_lock;
std::function<void(double)> g_sleep;

void sleep_for(double seconds) {
    std::function<void(double)> sleep;
    {
        std::lock_guard<std::mutex> lock(g_sleep_lock);
        // Copied out so that the lock is free during the sleep; a swap made meanwhile takes effect
        // at the next sleep.
        sleep = g_sleep;
    }
    if (sleep)
        sleep(seconds);
    else
        kv::interruptible_sleep(seconds);
}

// ---- small helpers --------------------------------------------------------------------------------------

// Surrounding white space, then surrounding double quotes, go.
std::string cleaned(const std::string& value) {
    // White space goes first, then quotes, and the inside is not stripped again: a quoted path
    // with blanks around the quotes comes out bare, while blanks inside the quotes stay. A value
    // of quotes alone becomes empty.
    std::string v = kv::text::strip(value);
    std::size_t a = 0, b = v.size();
    while (a < b && v[a] == '"') ++a;
    while (b > a && v[b - 1] == '"') --b;
    return v.substr(a, b - a);
}

bool is_off_word(const std::string& value) {
    // Only the value is lowered, so the entries of OFF_WORDS have to be lower case to match. The
    // whole value must equal the word.
    const std::string lower = kv::text::lower(value);
    for (const char* w : OFF_WORDS)
        if (lower == w) return true;
    return false;
}

std::string env_text(const char* name) {
    // getenv gives null for an unset name; an unset and an empty variable look the same to the
    // callers.
    const char* v = ::getenv(name);
    return v ? v : "";
}

// A value as "%s" shows it in a line.
std::string shown(const Json& v) {
    // Taken out directly because dump would put quotes round the text.
    if (v.is_string()) return v.get<std::string>();
    if (v.is_boolean()) return v.get<bool>() ? "True" : "False";
    if (v.is_null()) return "None";
    return v.dump();
}

// The kind of a failure for the gate's lines: the scheduler's own, else a fixed label.
std::string kind_of(const std::exception& e) {
    // Tested first because it carries the kind the plug-in reported; the other exceptions have
    // only their type to go by.
    if (auto* s = dynamic_cast<const SchedulerError*>(&e)) return s->kind;
    if (dynamic_cast<const std::system_error*>(&e)) return "OSError";
    if (dynamic_cast<const Json::exception*>(&e) || dynamic_cast<const std::invalid_argument*>(&e))
        return "ValueError";
    return "RuntimeError";
}

SchedulerError failure(const kv_gate_error& error) {
    // The length is bounded by the array, so a text that fills it without a closing zero is still
    // read within its limits.
    const std::string kind(error.kind, strnlen(error.kind, sizeof error.kind));
    const std::string text(error.text, strnlen(error.text, sizeof error.text));
    return SchedulerError(kind.empty() ? "RuntimeError" : kind, text.empty() ? "no reason given" : text);
}

// The plug-in's JSON answer (given back to it), or its failure.
Json take(const Entry& entry, char* text, const kv_gate_error& error) {
    // A null answer is the plug-in's sign of failure; only then is the error record read.
    if (!text) throw failure(error);
    // The text is the plug-in's memory, so it is copied and handed to the plug-in's own free
    // before parsing. A parse failure below then leaves nothing to give back.
    const std::string copy(text);
    entry.free(text);
    kv::json::ParseResult parsed = kv::json::try_parse(copy);
    if (!parsed)
        throw SchedulerError("ValueError", "the scheduler's answer is not JSON (" + parsed.error + ")");
    return std::move(parsed.value);
}

// Python's float() of a setting: numbers and numeric texts; anything else, or no finite number, is refused.
std::optional<double> as_seconds(const Json& v) {
    // For example true gives 1.0 and the text "2.5" gives 2.5, while null, a list or an infinite
    // number gives nothing.
    std::optional<double> out;
    if (v.is_number())
        out = v.get<double>();
    else if (v.is_boolean())
        out = v.get<bool>() ? 1.0 : 0.0;
    else if (v.is_string())
        out = kv::text::parse_float(v.get<std::string>()).value;
    if (out && !std::isfinite(*out)) out.reset();
    return out;
}

// ---- one ask on a helper thread -------------------------------------------------------------------------

// What the asking thread and the helper share. The helper outlives an abandoned ask; it touches only this.
struct Ask {
    // A copy of the function table, so the helper does not depend on the Scheduler object.
    Entry entry;
    std::string name, stage;
    int hard = 0;
    double timeout_s = -1.0;

    // Guards done, abandoned, answer and error. The fields above are filled before the helper
    // starts and are not changed afterwards.
    std::mutex lock;
    std::condition_variable done_cv;
    bool done = false;
    // Decides who owns the answer: once set, the helper frees it and returns the claim itself.
    bool abandoned = false;
    // Plug-in memory, given back by take in the asking thread.
    char* answer = nullptr;
    kv_gate_error error{};

    // Held while a line is said, so that once the ask is abandoned no line reaches the caller's say.
    std::mutex say_lock;
    Say say;
};

extern "C" void forward_line(void* context, const char* line) {
    // The raw pointer stays valid because run_ask holds its shared_ptr for the whole plug-in call
    // that speaks these lines.
    auto* ask = static_cast<Ask*>(context);
    if (!ask || !line) return;
    try {
        std::lock_guard<std::mutex> lock(ask->say_lock);
        _tell(ask->say, line);
    } catch (...) {
        // Nothing may leave into the plug-in.
    }
}

void run_ask(const std::shared_ptr<Ask>& ask) {
    kv_gate_error error{};
    // Called without ask->lock, so the asking thread can wake, look for an interrupt and abandon
    // the ask while this blocks.
    char* answer = ask->entry.acquire(ask->name.c_str(), ask->stage.c_str(), ask->hard, ask->timeout_s,
                                      &forward_line, ask.get(), &error);
    bool give_back = false;
    {
        // Checking abandoned and storing the answer under one lock leaves exactly one owner:
        // either the asker sees done and takes the answer, or it has already left and the answer
        // is given back here.
        std::lock_guard<std::mutex> lock(ask->lock);
        if (ask->abandoned) {
            give_back = answer != nullptr;
        } else {
            ask->answer = answer;
            ask->error = error;
        }
        ask->done = true;
    }
    ask->done_cv.notify_all();
    if (!give_back) return;
    // Nobody waits for this claim any more: it goes straight back.
    try {
        // Copied before the free, since the same text is needed for both the parse and the
        // release.
        const std::string claim(answer);
        ask->entry.free(answer);
        kv::json::ParseResult parsed = kv::json::try_parse(claim);
        // A claim that is empty or null stands for nothing to return, as in _drop_mine.
        if (parsed && kv::json::truthy(parsed.value)) {
            kv_gate_error ignored{};
            ask->entry.release(ask->name.c_str(), claim.c_str(), &ignored);
        }
    } catch (...) {
    }
}

}  // namespace

// ---- the scheduler --------------------------------------------------------------------------------------

Json Scheduler::config() const {
    kv_gate_error error{};
    // The error is passed by reference, so take reads it after the plug-in has filled it,
    // whichever argument is evaluated first.
    return take(entry_, entry_.config(&error), error);
}

Json Scheduler::status() const {
    kv_gate_error error{};
    return take(entry_, entry_.status(&error), error);
}

Json Scheduler::should_yield(const std::string& name) const {
    kv_gate_error error{};
    return take(entry_, entry_.should_yield(name.c_str(), &error), error);
}

Json Scheduler::acquire(const std::string& name, const std::string& stage, bool hard, double timeout_s,
                        const Say& say) const {
    // Shared with the detached helper, so the state lives until the later of the two is finished
    // with it.
    auto ask = std::make_shared<Ask>();
    ask->entry = entry_;
    ask->name = name;
    ask->stage = stage;
    ask->hard = hard ? 1 : 0;
    ask->timeout_s = timeout_s;
    ask->say = say;
    // The scheduler's ask may wait for hours; it runs beside this thread so that a Ctrl+C here ends the wait.
    std::thread(run_ask, ask).detach();
    std::unique_lock<std::mutex> lock(ask->lock);
    while (!ask->done) {
        // The 100 ms limit is there to look for an interrupt, not to time out the ask. Threads
        // other than the main one skip that look and wait until the answer comes.
        ask->done_cv.wait_for(lock, std::chrono::milliseconds(100));
        if (ask->done || !kv::is_main_thread() || !kv::interrupt_pending()) continue;
        ask->abandoned = true;
        // Let go before say_lock is taken, so this thread never holds both locks together.
        lock.unlock();
        {
            // Waits out a line being said, then no more lines reach the caller.
            std::lock_guard<std::mutex> quiet(ask->say_lock);
            ask->say = nullptr;
        }
        kv::check_interrupt();
        // Reached only if check_interrupt returns; an abandoned ask must not fall through to
        // reading the answer.
        throw kv::Interrupted();
    }
    // done is set, so the helper no longer touches answer or error, and take becomes the one to
    // free the text.
    return take(entry_, ask->answer, ask->error);
}

void Scheduler::release(const std::string& name, const Json* claim) const {
    kv_gate_error error{};
    // Kept in a local so that c_str stays valid through the call. A missing claim goes out as a
    // null pointer, not as an empty text.
    const std::string text = claim ? claim->dump() : "";
    if (entry_.release(name.c_str(), claim ? text.c_str() : nullptr, &error) != 0) throw failure(error);
}

// ---- the switch and the questions -----------------------------------------------------------------------

std::string switch_on(const std::string& config_path, const std::string& app_name) {
    try {
        // The environment wins over the config file, which is read only when the variable is
        // blank. An off word is not blank, so it also keeps the file's setting from being used.
        std::string value = cleaned(env_text(ENV_GATE));
        if (value.empty() && !config_path.empty() && kv::fs::is_file(config_path)) {
            kv::json::ParseResult read = kv::json::try_load(config_path);
            const Json* member = read ? kv::json::member(&read.value, CONFIG_KEY) : nullptr;
            if (member && member->is_string()) value = cleaned(member->get<std::string>());
        }
        // Returns before anything is set, so path() stays empty too. Past this point the cleaned
        // path and the app name go into the environment, where path() and name() find them. setenv
        // must not run beside getenv in other threads, so call this before they start.
        if (value.empty() || is_off_word(value)) return "";
        ::setenv(ENV_GATE, value.c_str(), 1);
        ::setenv(ENV_NAME, app_name.c_str(), 1);
        return value;
    } catch (...) {
        return "";
    }
}

std::string path() {
    // Read afresh at each call, so a changed variable counts from the next question on.
    const std::string value = cleaned(env_text(ENV_GATE));
    return is_off_word(value) ? "" : value;
}

bool on() {
    return !path().empty();
}

std::string name() {
    // The scheduler knows this app by this text; _away compares it with the "pipeline" entries, so
    // it has to stay the same from acquire to release.
    const std::string value = kv::text::strip(env_text(ENV_NAME));
    return value.empty() ? DEFAULT_NAME : value;
}

bool holding() {
    // Only hard claims are recorded, so a thread that acquired with hold false is not holding
    // here.
    const auto token = my_token();
    std::lock_guard<std::mutex> lock(g_holds_lock);
    auto it = g_holds.find(std::this_thread::get_id());
    return it != g_holds.end() && is_mine(it->second, token);
}

// ---- the inner workings ---------------------------------------------------------------------------------

void _tell(const Say& say, const std::string& line) {
    if (!say) return;
    // A failing say costs its line and nothing more; the gate's own steps go on.
    try {
        say(line);
    } catch (...) {
    }
}

const Scheduler* _gantrel(const Say& say) {
    const std::string file = path();
    if (file.empty()) return nullptr;
    std::string reason;
    {
        // Held through dlopen and init, so threads asking at the same moment load and initialise
        // the file once.
        std::lock_guard<std::mutex> lock(g_load_lock);
        auto it = g_loaded.find(file);
        // The pointer stays good for the life of the process: the map owns the object and its
        // entries are never removed.
        if (it != g_loaded.end()) return it->second.get();
        if (!kv::fs::is_file(file)) {
            reason = "the file is not there";
        } else if (void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            Entry e;
            // Every function in this table is required; the first one missing is named in the
            // reason.
            const std::pair<void**, const char*> wanted[] = {
                {reinterpret_cast<void**>(&e.config), "kv_gate_config"},
                {reinterpret_cast<void**>(&e.status), "kv_gate_status"},
                {reinterpret_cast<void**>(&e.should_yield), "kv_gate_should_yield"},
                {reinterpret_cast<void**>(&e.acquire), "kv_gate_acquire"},
                {reinterpret_cast<void**>(&e.release), "kv_gate_release"},
                {reinterpret_cast<void**>(&e.free), "kv_gate_free"},
            };
            for (const auto& [slot, symbol] : wanted) {
                *slot = ::dlsym(handle, symbol);
                if (!*slot && reason.empty()) reason = fmt::format("ImportError: {} is missing", symbol);
            }
            if (reason.empty()) {
                // The init function is optional, and is looked for only once all the required ones
                // are found. A result other than 0 refuses the plug-in.
                if (auto init = reinterpret_cast<kv_gate_init_fn>(::dlsym(handle, "kv_gate_init"))) {
                    kv_gate_error error{};
                    if (init(&error) != 0) {
                        const SchedulerError f = failure(error);
                        reason = fmt::format("{}: {}", f.kind, f.what());
                    }
                }
            }
            if (reason.empty())
                return g_loaded.emplace(file, std::make_unique<Scheduler>(e)).first->second.get();
            // Not remembered: a mended file is loaded afresh at the next ask.
            ::dlclose(handle);
        } else {
            // Read once into a variable, because dlerror clears its message when read.
            const char* why = ::dlerror();
            reason = fmt::format("OSError: {}", why ? why : "the file cannot be loaded");
        }
    }
    // Said after g_load_lock is free, so a say that itself calls the gate cannot block on it.
    _tell(say, fmt::format("gpu gate: {} cannot be used ({}) - starting without asking for the card", file,
                           reason));
    return nullptr;
}

Times _times(const Scheduler& s) {
    try {
        const Json cfg = s.config();
        // The settings are taken whole or not at all: a config that is no object, or one value
        // that is not a finite number, gives the defaults for all three. A key that is absent
        // keeps just its own default.
        if (!cfg.is_object()) return Times{};
        Times t;
        const std::pair<const char*, double*> fields[] = {
            {"look_s", &t.look_s}, {"poll_s", &t.poll_s}, {"app_wait_s", &t.app_wait_s}};
        for (const auto& [key, slot] : fields) {
            auto it = cfg.find(key);
            if (it == cfg.end()) continue;
            const std::optional<double> v = as_seconds(*it);
            if (!v) return Times{};
            *slot = *v;
        }
        // Negative times become 0, but poll_s stops at 0.05 so that _wait_out never spins without
        // a pause. For example look_s -3 and poll_s 0 become 0 and 0.05.
        t.look_s = std::max(t.look_s, 0.0);
        t.poll_s = std::max(t.poll_s, 0.05);
        t.app_wait_s = std::max(t.app_wait_s, 0.0);
        return t;
    } catch (const kv::Interrupted&) {
        // Caught ahead of the catch-all, which would otherwise turn a Ctrl+C into default
        // settings.
        throw;
    } catch (...) {
        return Times{};
    }
}

bool _away(const Scheduler& s) {
    // The app counts as away when no listed engine and no hard holding carries its name. A soft
    // holding does not keep it there, and a list that is absent counts as empty.
    const Json st = s.status();
    const std::string me = name();
    auto ours = [&me](const Json& entry) {
        const Json* p = kv::json::member(&entry, "pipeline");
        return p && p->is_string() && p->get<std::string>() == me;
    };
    if (const Json* engines = kv::json::member(&st, "engines"); engines && engines->is_array()) {
        for (const Json& e : *engines)
            if (ours(e)) return false;
    }
    if (const Json* holding = kv::json::member(&st, "holding"); holding && holding->is_array()) {
        for (const Json& h : *holding)
            if (ours(h) && kv::json::truthy(kv::json::member(&h, "hard"))) return false;
    }
    return true;
}

void _hold(const Json& claim, double look_s) {
    Record r;
    r.claim = claim;
    // The look interval starts with the claim, so step_aside first asks the scheduler look_s
    // seconds from now.
    r.looked = kv::clock::now_seconds();
    r.look_s = look_s;
    r.alive = my_token();
    std::lock_guard<std::mutex> lock(g_holds_lock);
    // try_emplace leaves an existing record untouched, which gives the chance to save an ended
    // thread's claim before the slot is overwritten.
    auto [it, fresh] = g_holds.try_emplace(std::this_thread::get_id());
    // An ended thread's record in this slot keeps its claim to be given back.
    if (!fresh && it->second.alive.expired()) g_orphans.push_back(std::move(it->second));
    // The new record has kept false, so a fresh claim can be asked to yield again.
    it->second = std::move(r);
}

bool _drop_mine(const Scheduler& s) {
    const auto token = my_token();
    Record mine;
    {
        std::lock_guard<std::mutex> lock(g_holds_lock);
        auto it = g_holds.find(std::this_thread::get_id());
        if (it == g_holds.end() || !is_mine(it->second, token)) return false;
        // Taken out before the release call: if that throws, the thread already counts as not
        // holding and the claim is not sent twice.
        mine = std::move(it->second);
        g_holds.erase(it);
    }
    if (kv::json::truthy(mine.claim)) s.release(name(), &mine.claim);
    return true;
}

bool _others_hold(const Scheduler& s) {
    const auto me = std::this_thread::get_id();
    std::vector<Record> ended;
    bool others = false;
    {
        std::lock_guard<std::mutex> lock(g_holds_lock);
        // Besides answering whether another live thread has a record, this collects the claims of
        // ended threads, both those pushed aside by _hold and those still in their slot.
        ended.swap(g_orphans);
        for (auto it = g_holds.begin(); it != g_holds.end();) {
            if (it->second.alive.expired()) {
                ended.push_back(std::move(it->second));
                it = g_holds.erase(it);
            } else {
                // The calling thread's own record does not count.
                others = others || it->first != me;
                ++it;
            }
        }
    }
    const std::string app = name();
    // Sent after the lock is free, so a slow scheduler does not hold up other threads' records.
    for (const Record& r : ended)
        if (kv::json::truthy(r.claim)) s.release(app, &r.claim);
    return others;
}

std::string _wait_out(const Scheduler& s, const Say& say) {
    // Runs while this thread has no claim of its own. The answer is "nobody" when no one wants the
    // card, "left" when the app is off it, and "kept" when app_wait_s ran out.
    const double start = kv::clock::now_seconds();
    bool told = false;
    const Times t = _times(s);
    for (;;) {
        if (!kv::json::truthy(s.should_yield(name()))) return "nobody";
        if (_away(s)) {
            // A release without a claim speaks for the app as a whole, so it is sent only when no
            // other live thread has a record.
            if (!_others_hold(s)) s.release(name(), nullptr);
            return "left";
        }
        // Tested after the two questions above, so even an app_wait_s of 0 gives them one try. The
        // line shows whole minutes, cut off: 90 seconds reads as 1 min.
        if (kv::clock::now_seconds() - start >= t.app_wait_s) {
            _tell(say,
                  fmt::format("gpu gate: the rest of this app did not leave the card in {} min - this work "
                              "goes on and keeps the card until it ends",
                              static_cast<long long>(t.app_wait_s / 60.0)));
            return "kept";
        }
        if (!told) {
            _tell(say,
                  "gpu gate: the rest of this app is still on the card - it lets go at its own next pause "
                  "point");
            told = true;
        }
        sleep_for(t.poll_s);
    }
}

void set_sleep_for_tests(std::function<void(double)> sleep) {
    std::lock_guard<std::mutex> lock(g_sleep_lock);
    // An empty function brings the real sleep back.
    g_sleep = std::move(sleep);
}

// ---- what the stages call -------------------------------------------------------------------------------

bool acquire(const std::string& stage, const Say& say, bool hold) {
    // False means the work starts without a claim, not that it must stop.
    const Scheduler* s = _gantrel(say);
    if (!s) return false;
    // Between two engines of its own: the next starts under the hold the thread has, unless it steps aside.
    if (holding()) {
        // Nothing is running between two engines, so the stop question is simply answered yes.
        step_aside(
            stage, [] { return true; }, say);
        // Still holding covers both a hold that was never given up and one taken anew. If the card
        // was given up but could not be claimed again, the thread goes on to a fresh ask below.
        if (holding()) return true;
    }
    try {
        if (kv::json::truthy(s->should_yield(name()))) _wait_out(*s, say);
        const Json claim = s->acquire(name(), stage, hold, -1.0, say);
        // Only a hard claim is recorded; with hold false there is nothing for step_aside or
        // _drop_mine to act on later.
        if (hold) _hold(claim, _times(*s).look_s);
        return true;
    } catch (const kv::Interrupted&) {
        throw;
    } catch (const std::exception& e) {
        _tell(say, fmt::format("gpu gate: the card could not be asked for ({}: {}) - starting without asking",
                               kind_of(e), e.what()));
        return false;
    }
}

bool step_aside(const std::string& stage, const Stop& stop, const Say& say) {
    const Scheduler* s = _gantrel();
    if (!s) return false;
    const auto token = my_token();
    const auto me = std::this_thread::get_id();
    // Copied under the lock so that the scheduler can be asked without it. A thread with no record
    // has nothing to give up and leaves here.
    bool kept = false;
    double looked = 0.0, look_s = 0.0;
    {
        std::lock_guard<std::mutex> lock(g_holds_lock);
        auto it = g_holds.find(me);
        if (it == g_holds.end() || !is_mine(it->second, token)) return false;
        kept = it->second.kept;
        looked = it->second.looked;
        look_s = it->second.look_s;
    }
    // Becomes true once stop has agreed. From then on the caller has to start its engine again,
    // whatever happens to the new claim.
    bool closed = false;
    try {
        // Within look_s of the last look, or kept: the scheduler is not called at all.
        if (kept || kv::clock::now_seconds() - looked < look_s) return false;
        const Json wants = s->should_yield(name());
        look_s = _times(*s).look_s;
        {
            std::lock_guard<std::mutex> lock(g_holds_lock);
            auto it = g_holds.find(me);
            // Looked up again because the lock was free during the scheduler calls.
            if (it != g_holds.end() && is_mine(it->second, token)) {
                // Updated even when nobody wants the card, so the next question waits a full
                // look_s.
                it->second.looked = kv::clock::now_seconds();
                it->second.look_s = look_s;
            }
        }
        if (!kv::json::truthy(wants)) return false;
        // A refusal leaves the claim in place; as the look time has just been renewed, stop is not
        // asked again until look_s has passed.
        if (stop && !stop()) return false;
        closed = true;
        _tell(say, fmt::format("gpu gate: stepping aside - {} wants the card", shown(wants)));
        // Comes after stop, so the claim is not given back while the caller still declines to
        // close.
        _drop_mine(*s);
        const std::string waited = _wait_out(*s, say);
        const Json claim = s->acquire(name(), stage, true, -1.0, say);
        _hold(claim, _times(*s).look_s);
        // The rest of the app did not leave in time, so pausing again would free nothing; the new
        // record is marked to skip further looks.
        if (waited == "kept") {
            std::lock_guard<std::mutex> lock(g_holds_lock);
            auto it = g_holds.find(me);
            if (it != g_holds.end() && is_mine(it->second, token)) it->second.kept = true;
        }
        return true;
    } catch (const kv::Interrupted&) {
        throw;
    } catch (const std::exception& e) {
        _tell(say,
              fmt::format("gpu gate: could not step aside ({}: {}) - carrying on", kind_of(e), e.what()));
        // True when the failure came after stop agreed, so the caller still learns that it must
        // start again.
        return closed;
    }
}

bool hand_on(const std::string& stage) {
    const Scheduler* s = _gantrel();
    if (!s || !holding()) return false;
    bool covered = false;
    auto drop = [s] {
        // A failed release is ignored here, since _drop_mine has already removed the record.
        try {
            _drop_mine(*s);
        } catch (...) {
        }
    };
    try {
        // The start cover before the hard claim goes, so this app is answered for at every moment.
        s->acquire(name(), stage, false, 0.0, nullptr);
        covered = true;
    } catch (const kv::Interrupted&) {
        // The hard claim goes back even when the cover is interrupted; otherwise the record would
        // stay behind.
        drop();
        throw;
    } catch (...) {
    }
    // Runs whether or not the cover worked; the result tells the caller which it was.
    drop();
    return covered;
}

bool release() {
    const Scheduler* s = _gantrel();
    if (!s) {
        // With no scheduler to tell, just the record is forgotten, so holding() does not stay true
        // after the gate is switched off.
        const auto token = my_token();
        std::lock_guard<std::mutex> lock(g_holds_lock);
        auto it = g_holds.find(std::this_thread::get_id());
        if (it != g_holds.end() && is_mine(it->second, token)) g_holds.erase(it);
        return false;
    }
    try {
        // This thread's claim goes first by itself; the app-wide release follows only if no other
        // live thread has a record.
        _drop_mine(*s);
        if (!_others_hold(*s)) s->release(name(), nullptr);
        return true;
    } catch (...) {
        // Every failure ends here, an interrupt included, so nothing is thrown at a caller that is
        // finishing up.
        return false;
    }
}

}  // namespace kvbase::gpu_gate
