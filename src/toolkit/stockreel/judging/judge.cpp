/*
 * Finds out once a run whether a picture judge answers, and closes and restarts a judge server
 * that was handed over by its launch command. The pause points give card_turn a stop callback; it
 * runs judge_away, which shuts the server down and sets JUDGE_LEAVE.away, and judge_back reads
 * that flag before the next question. The verdict and the URL are kept in state().JUDGE. Asking
 * goes by _judge_url, which may come from the configuration, while closing and starting go by
 * _judge_address, which reads the environment variable alone.
 */
#include "toolkit/stockreel/judging/judge.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "common/clock.h"
#include "common/fs.h"
#include "common/http.h"
#include "common/json.h"
#include "common/proc.h"
#include "common/text.h"
#include "toolkit/common/settings.h"
#include "toolkit/stockreel/core/state.h"
#include "toolkit/stockreel/transport/transport.h"

namespace stockreel {

using kv::json::Json;
namespace card = toolkit::card;

namespace {

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

std::string env_text(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string without_trailing_slashes(std::string s) {
    while (!s.empty() && s.back() == '/') s.pop_back();
    return s;
}

// One limit covers both connecting and the whole exchange: 3.0 gives 3000 ms for each. With no
// redirects allowed, a 3xx answer is not followed to another server.
kv::http::Options quick(double seconds) {
    kv::http::Options o;
    const auto ms = std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    o.connect_timeout = ms;
    o.total_timeout = ms;
    o.stall_timeout = std::chrono::milliseconds(0);
    o.max_redirects = 0;
    return o;
}

// Fits judge_away to the callback type card_turn takes; the optional always holds a value here,
// true or false.
std::optional<bool> stop_judge() {
    return judge_away();
}

// Starts the handed-over command as a server of its own, its output in the episode's log folder.
void start_judge() {
    const State& s = state();
    // front() needs a launcher with at least one word; judge_question reaches this only after
    // _judge_steps has checked that.
    const std::string stem = std::filesystem::path(s.JUDGE_LAUNCHER.front()).stem().string();
    kv::proc::Options o;
    o.detached = true;
    o.output = kv::proc::Output::File;
    o.log_file = s.EP_DIR / ".korvane" / "logs" / (stem + "-" + kv::clock::stamp("%Y%m%d-%H%M%S") + ".log");
    kv::fs::ensure_dir(o.log_file.parent_path());
    o.interruptible = false;
    auto child = kv::proc::Child::start(s.JUDGE_LAUNCHER, o);
    // The server has to outlive this function, so the handle is let go instead of being waited
    // for.
    child.release();
}

}  // namespace

JudgeWaits& judge_waits() {
    static JudgeWaits w;
    return w;
}

std::string _judge_url() {
    std::string url = kv::text::strip(env_text("EPISODE_VISION_SERVER"));
    if (url.empty()) {
        // The configuration is read only when the environment variable is unset or blank. Each
        // level is checked to be an object before the next is looked up, so a malformed section
        // counts as no judge.
        const Json cfg = toolkit::settings::_kv_config(state().EP_DIR);
        const Json* providers = kv::json::member(&cfg, "providers");
        const Json* vision = providers && providers->is_object() ? kv::json::member(providers, "vision") : nullptr;
        const Json* server = vision && vision->is_object() ? kv::json::member(vision, "server") : nullptr;
        if (server && kv::json::truthy(server))
            url = kv::text::strip(server->is_string() ? server->get<std::string>() : kv::json::dumps(*server));
    }
    return without_trailing_slashes(url);
}

std::string _judge_address() {
    return without_trailing_slashes(kv::text::strip(env_text("EPISODE_VISION_SERVER")));
}

bool _judge_alive(const std::string& url, const std::string& path, double timeout) {
    const auto r = kv::http::get(url + path, quick(timeout));
    return r.completed() && r.status == 200;
}

bool _judge_on() {
    Judge& j = state().JUDGE;
    // Yes and no are both kept, so a judge that was absent at the first call is not asked for
    // again while the verdict stands.
    if (j.on) return *j.on;
    // A pause point may have closed the judge; this brings it back before the health request,
    // which would otherwise record it as absent.
    judge_question("footage");
    const std::string url = _judge_url();
    bool on = false;
    if (!url.empty()) {
        const auto r = kv::http::get(url + "/health", quick(judge_waits().health_timeout));
        // An error status is a failed request, like no answer at all; another status reads as an empty answer.
        if (r.completed() && r.status < 400) {
            Json health = Json::object();
            if (r.status == 200) {
                auto parsed = kv::json::try_parse(r.body);
                // A body that does not parse becomes null, which is no object, so the verdict
                // stays off.
                health = parsed.ok() ? parsed.value : Json();
            }
            if (health.is_object()) {
                const Json* loaded = kv::json::member(&health, "loaded");
                // Only a JSON true counts: a judge whose model is still loading, or a "loaded" of
                // 1 or "true", reads as off.
                on = loaded && loaded->is_boolean() && loaded->get<bool>();
                const Json* device = kv::json::member(&health, "device");
                j.llama = device && device->is_string() && device->get<std::string>() == "llama.cpp";
            }
        }
    }
    j.on = on;
    j.url = url;
    if (on)
        say(fmt::sprintf("  picture judge: ON (%s) - one frame of every candidate is described before it is "
                         "downloaded, and the reject rules judge the words",
                         url));
    else if (!url.empty())
        say(fmt::sprintf("  picture judge: nothing answers at %s - footage is judged by its page words only", url));
    else
        say("  picture judge: not set up on this machine - footage is judged by its page words only");
    return on;
}

bool _judge_steps() {
    const State& s = state();
    return !s.JUDGE_LAUNCHER.empty() && std::this_thread::get_id() == s.MAIN_THREAD && card::gpu_gate() != nullptr;
}

bool judge_away() {
    const JudgeWaits& w = judge_waits();
    const std::string address = _judge_address();
    // With no address, or nothing answering on "/", there is nothing to close. The answer is true,
    // but away stays as it was, so judge_back does not start a server that was not running.
    if (address.empty() || !_judge_alive(address, "/", w.up_timeout)) return true;
    kv::http::Options o = quick(w.shutdown_timeout);
    const auto r = kv::http::post_json(address + "/shutdown", "{}", o);
    if (!r.completed() || r.status != 200) return false;
    JudgeLeave& leave = state().JUDGE_LEAVE;
    // Set once the shutdown is accepted and before the port wait, so the restart is owed even if
    // that wait runs out. Resetting the tries gives each closing its own count.
    leave.away = true;
    leave.tries = 0;
    const double until = kv::clock::monotonic() + w.port_wait;
    while (kv::clock::monotonic() < until && _judge_alive(address, "/", w.port_probe)) net_sleep(w.port_step);
    net_sleep(w.settle);
    card::card_say("the picture judge closed - the card is given up");
    return true;
}

void _judge_leave_for_good() {
    const std::string address = _judge_address();
    if (state().JUDGE_LAUNCHER.empty() || address.empty()) return;
    // The reply is not looked at, and neither JUDGE_LEAVE nor the port is attended to, since no
    // restart follows.
    kv::http::post_json(address + "/shutdown", "{}", quick(judge_waits().shutdown_timeout));
}

double _judge_wait_minutes() {
    const std::string text = kv::text::strip(env_text("EPISODE_VISION_WAIT"));
    // A decimal number only: a hexadecimal float is no number here.
    if (text.empty() || text.find_first_of("xX") != std::string::npos) return JUDGE_WAIT_MINUTES;
    try {
        std::size_t used = 0;
        const double minutes = std::stod(text, &used);
        // The whole text must be the number: "7.5" gives 7.5, while "5 min" stops after one
        // character and falls back to the default.
        return used == text.size() ? minutes : JUDGE_WAIT_MINUTES;
    } catch (const std::exception&) {
        return JUDGE_WAIT_MINUTES;
    }
}

bool judge_back() {
    State& s = state();
    JudgeLeave& leave = s.JUDGE_LEAVE;
    if (!leave.away) return true;
    const JudgeWaits& w = judge_waits();
    const std::string address = _judge_address();
    const double minutes = _judge_wait_minutes();
    // The count lives in the state, not in this call, so later calls go on from the tries already
    // used since the closing.
    while (leave.tries < JUDGE_BACK_TRIES) {
        ++leave.tries;
        // A server that already answers on "/" may still be loading its model, so it is waited for
        // and no second one is started beside it.
        if (!_judge_alive(address, "/", w.up_timeout)) {
            try {
                start_judge();
                card::card_say("starting the picture judge again - it loads in a few seconds");
            } catch (const std::exception& e) {
                card::card_say(fmt::sprintf("the picture judge's launcher could not be run (%s)", e.what()));
                // A launch that fails uses up a try at once, without the wait for a model.
                continue;
            }
        }
        const double until = kv::clock::monotonic() + minutes * 60.0;
        while (kv::clock::monotonic() < until) {
            if (_judge_alive(address, "/health", w.health_timeout)) {
                leave.away = false;
                return true;
            }
            net_sleep(w.health_step);
        }
        card::card_say(fmt::sprintf("the picture judge did not load in %.0f min after the card came back", minutes));
    }
    if (leave.tries == JUDGE_BACK_TRIES) {
        // Going one past the limit makes the final message appear once; later calls skip both the
        // loop and this block and just answer false.
        leave.tries = JUDGE_BACK_TRIES + 1;
        card::card_say(
            "*** the picture judge is not back - the script goes on by its own rule for a judge that does not answer");
    }
    return false;
}

double _judge_step() {
    const auto gate = card::gpu_gate();
    // Never under one second: a look_s of 0.2 gives 1.0, and 4.0 stays 4.0.
    return std::max(1.0, gate ? card::_card_times(*gate).look_s : card::LOOK_S);
}

void judge_pause(const std::string& stage) {
    if (_judge_steps()) card::card_turn(stage, stop_judge);
}

// Unlike judge_pause, this also restarts a closed judge, so it belongs right before a request to
// it.
void judge_question(const std::string& stage) {
    if (!_judge_steps()) return;
    card::card_turn(stage, stop_judge);
    judge_back();
}

void judge_wait(double seconds, const std::string& stage) {
    if (!_judge_steps()) {
        net_sleep(seconds);
        return;
    }
    // The end is fixed before the first turn, so time spent inside card_turn counts towards the
    // wait. With quick turns, 10 s at a step of 4 sleeps 4, 4 and 2. Even a wait of zero gives the
    // card one turn.
    const double end = kv::clock::monotonic() + seconds;
    const double step = _judge_step();
    for (;;) {
        card::card_turn(stage, stop_judge);
        const double left = end - kv::clock::monotonic();
        if (left <= 0) return;
        net_sleep(std::min(left, step));
    }
}

}  // namespace stockreel
