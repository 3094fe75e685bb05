// The picture judge as the downloader sees it: where it answers, whether a loaded judge answers (asked once a
// run), and closing it for a higher pipeline at the card gate's pause points and starting it again before its
// next question. Only a judge the clips step started under the card gate and handed over (its launch command)
// is ever closed or started here; everything acts on the main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <future>
#include <optional>
#include <string>

#include "toolkit/common/card.h"
#include "toolkit/stockreel/core/judge_state.h"
#include "toolkit/stockreel/rules/vocab_judge.h"

namespace stockreel {

// JUDGE_BACK_TRIES: vocab_judge.h.
inline constexpr double JUDGE_WAIT_MINUTES = 5.0;

// Every wait of the judge's control; tests shorten them.
struct JudgeWaits {
    double up_timeout = 3.0;        // the up test on "/"
    double health_timeout = 5.0;    // one health request
    double shutdown_timeout = 10.0;
    double port_wait = 60.0;        // how long a closed judge may take to free its port
    double port_probe = 1.0;        // one up test while the port empties
    double port_step = 0.5;         // between those tests
    double settle = 2.0;            // after the port is free
    double health_step = 1.0;       // between health tests while the model loads
};
JudgeWaits& judge_waits();

// The judge's base address without trailing "/": EPISODE_VISION_SERVER, else the configuration's
// providers.vision.server; "" when neither names one.
std::string _judge_url();
// EPISODE_VISION_SERVER alone: the only judge the downloader closes and starts.
std::string _judge_address();
// True when GET url + path answers 200 within `timeout` (no redirect followed).
bool _judge_alive(const std::string& url, const std::string& path = "/", double timeout = 3.0);
// True when a loaded judge answers; asked once a run, with one line said.
bool _judge_on();
// True where the downloader may close the judge: a launch command was handed over, the caller is the main
// thread and the card gate is on.
bool _judge_steps();
// The stop of card_turn: closes the judge and waits for its port; false when it would not close.
bool judge_away();
// A run whose clips step is gone (its process ended, killed outright included) closes the judge that step
// started and handed over: nobody else is left to close it. Nothing for a judge the run did not start.
void _judge_leave_for_good();
// Starts the judge again when judge_away closed it and waits for its model; true when it answers.
bool judge_back();
// EPISODE_VISION_WAIT as minutes: a decimal number, 5 when unset, empty or no number.
double _judge_wait_minutes();

// The pause points.
void judge_pause(const std::string& stage);
void judge_question(const std::string& stage);
void judge_wait(double seconds, const std::string& stage);
// max(1, the scheduler's look_s): the step of a waiting pause point.
double _judge_step();

// The result of a background task, with the pause points while it runs; the task's error is raised.
template <class Future>
auto judge_result(Future& future, const std::string& stage) -> decltype(future.get()) {
    if (_judge_steps()) {
        const double step = _judge_step();
        while (future.wait_for(std::chrono::duration<double>(step)) != std::future_status::ready)
            toolkit::card::card_turn(stage, [] { return std::optional<bool>(judge_away()); });
    }
    return future.get();
}

}  // namespace stockreel
