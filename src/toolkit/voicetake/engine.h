#pragma once
// The recorder's operations around its speech engine: wait until one answers, start one through the
// launcher when none does, close the one this run started, close one on request and wait until it has
// gone, and decide from the card whether the engine steps aside while the transcriber listens. None of them
// throws to its caller.
//
// Starting and closing apply to this machine only: for an address whose host is not loopback no engine is
// started and no shutdown is sent.

#include <filesystem>
#include <string>
#include <vector>

namespace voicetake {

inline constexpr int DEFAULT_PORT = 7860;

// The waits, as the recorder runs them; tests shorten them.
struct EngineTimes {
    double look_timeout_s = 5.0;      // each look while waiting for an engine
    double pause_s = 3.0;             // between two looks
    double quiet_wait_s = 30.0;       // longest wait for a closed engine's port to go quiet
    double quiet_look_s = 0.5;        // between two looks at it
    double quiet_look_timeout_s = 1.0;
    double settle_s = 2.0;            // after that wait
    double shutdown_timeout_s = 5.0;
    double card_timeout_s = 15.0;
};
EngineTimes& engine_times();

// Always true here: a program on Linux has its terminal or none, and either way runs on.
bool has_console();
bool server_answers(const std::string& url, double timeout_s = 3.0);
bool wait_for_server(const std::string& url, double minutes = 15);
int engine_port(const std::string& url);
// The address names localhost, 127.0.0.0/8 or ::1.
bool is_loopback(const std::string& url);

// The ports of the engines this process started and has not closed, in the order started.
std::vector<int>& _STARTED();
// Runs the launcher with the port of `url`, in its own session, its output appended to
// <EP_DIR>/.korvane/logs/launch_tts-<stamp>.log; enters the port in _STARTED and registers one close at
// exit. False when there is no launcher, the address is not this machine's, or it could not be run.
bool start_engine_for_repairs(const std::string& url);
bool close_engine_for_repairs();
bool shutdown_engine_at(const std::string& url);
double card_gib();
bool step_aside_wanted();

}  // namespace voicetake
