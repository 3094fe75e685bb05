// The montage's pause points at the card gate: before each shot, the start of the run and its end. The
// turn itself is the toolkit's card_turn; here are the stage, the stop action and the order between threads.
//
// This file is built a second time, with KV_PUBLISHED_BUILD, for the published build's test: keep in it
// only the pause points.

#include <string>

#include "common/clock.h"
#include "common/http.h"
#include "common/interrupt.h"
#include "common/text.h"
#include "toolkit/common/card.h"
#include "toolkit/montager/montager.h"
#include "toolkit/voicetake/engine.h"

namespace montager {
namespace card = toolkit::card;

namespace {

constexpr const char* STAGE = "film";

// The scheduler, or none: the published build has no card gate, whatever the environment says.
std::shared_ptr<card::Scheduler> gate() {
#ifdef KV_PUBLISHED_BUILD
    return nullptr;
#else
    return card::gpu_gate();
#endif
}

std::optional<bool> leaves_for_turn() { return _film_leaves(); }

kv::http::Options within(double seconds) {
    kv::http::Options o;
    const auto ms = std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
    o.connect_timeout = ms;
    o.total_timeout = ms;
    return o;
}

bool answers(const std::string& base) {
    const auto r = kv::http::get(base + "/", within(judge_close_times().probe_s));
    return r.completed() && r.status == 200;
}

std::string judge_base() {
    const char* raw = std::getenv("EPISODE_VISION_SERVER");
    return kv::text::rstrip(kv::text::strip(raw ? raw : ""), "/");
}

}  // namespace

JudgeCloseTimes& judge_close_times() {
    static JudgeCloseTimes t;
    return t;
}

bool film_turn() {
    if (!gate()) return false;
    std::lock_guard turn(mod().SHOTS.turn);
    return card::card_turn(STAGE, leaves_for_turn);
}

void shot_begins() {
    if (!gate()) return;
    Shots& s = mod().SHOTS;
    std::lock_guard turn(s.turn);
    card::card_turn(STAGE, leaves_for_turn);
    std::lock_guard count(s.count);
    ++s.running;
}

void shot_ends() {
    if (!gate()) return;
    Shots& s = mod().SHOTS;
    std::lock_guard count(s.count);
    --s.running;
}

bool _film_leaves() {
    Shots& s = mod().SHOTS;
    for (;;) {
        {
            std::lock_guard count(s.count);
            if (s.running == 0) break;
        }
        kv::interruptible_sleep(judge_close_times().leaves_step_s);
    }
    return _film_judge_closes();
}

bool _film_judge_closes() {
    const std::string base = judge_base();
    if (!mod().FILM_JUDGE || base.empty()) return true;
    // Only a judge this run started on this machine is closed; one elsewhere is somebody else's.
    if (!voicetake::is_loopback(base)) return true;
    const JudgeCloseTimes& t = judge_close_times();
    if (!answers(base)) return true;
    kv::http::Options o = within(t.close_s);
    const auto r = kv::http::post_json(base + "/shutdown", "{}", o);
    if (!r.completed() || r.status != 200) return false;
    const double deadline = kv::clock::monotonic() + t.wait_s;
    while (kv::clock::monotonic() < deadline && answers(base)) kv::interruptible_sleep(t.step_s);
    kv::interruptible_sleep(t.after_s);
    card::card_say("the picture judge closed - the card is given up");
    return true;
}

bool film_done() {
    const auto g = gate();
    if (!g) return false;
    card::CardState& c = card::_CARD();
    if (c.done) return false;
    std::lock_guard turn(mod().SHOTS.turn);
    std::lock_guard card_lock(c.lock);
    c.done = true;
    try {
        if (!_film_leaves()) return false;
        const std::optional<kv::json::Json> claim = c.claim;
        c.claim.reset();
        if (claim && kv::json::truthy(*claim)) g->release(card::gate_name(), claim);
        if (card::_card_away(*g)) g->release(card::gate_name(), std::nullopt);
        return true;
    } catch (const kv::Interrupted&) {
        throw;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace montager
