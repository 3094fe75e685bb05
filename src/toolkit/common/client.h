#pragma once
// The speech-engine client: is the model loaded (GET /health), wait until it is, and one take per request
// (POST /synthesize), plus the watchdog that bounds one take in time.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "common/json.h"

namespace toolkit {

inline constexpr double GEN_TIMEOUT_S = 300.0;  // one take, request and trim
inline constexpr std::size_t MIN_ENGINE_FILE = 1024;  // the smallest file the engine may call a take
inline constexpr std::size_t QUOTE_MAX = 300;  // code points of an answer quoted in a message

// What the client sends with every take besides the text.
struct Voice {
    std::string voice_ref;                              // VOICE_REF, as the lookup found it
    kv::json::Json voice_params = kv::json::Json::object();  // VOICE_PARAMS
    kv::json::Json chunk_params = kv::json::Json::object();  // CHUNK_PARAMS by take file name; the shard
                                                             // recorder leaves it empty
};

// Waits of the client, defaults as the engine is used; tests shorten them.
struct ClientTimes {
    double health_timeout_s = 5.0;
    double poll_s = 3.0;
};

// The options of one take.
struct TakeRequest {
    std::optional<std::int64_t> seed;
    bool use_random = false;
    double temperature = 0.8;
};

class TTS25Client {
  public:
    explicit TTS25Client(std::string server, Voice voice = {}, ClientTimes times = {});
    const std::string& server() const { return server_; }

    // (status, answer object); (0, {}) when no usable answer came. Never throws.
    std::pair<long, kv::json::Json> health() const;
    // True once the engine says the model is loaded; throws std::runtime_error when it failed to load or
    // was not ready within `minutes`.
    bool wait_loaded(double minutes = 15) const;
    // The request body for `text` into `out_path` (absolute); `take_name` keys the per-take fields.
    std::string request_body(const std::string& text, const std::filesystem::path& out_path,
                             const std::string& take_name, const TakeRequest& take) const;
    // Asks for one take written to `out_path` (the per-take fields keyed by `take_name`); returns out_path,
    // or throws std::runtime_error with the engine's reason. `cancel` tears the request down when it turns
    // true.
    std::filesystem::path generate(const std::string& text, const std::filesystem::path& out_path,
                                   const std::string& take_name, const TakeRequest& take = {},
                                   std::function<bool()> cancel = {}) const;

  private:
    std::string server_;
    Voice voice_;
    ClientTimes times_;
};

// One attempt of a take as the watchdog sees it: abandoned once the watchdog gave up on it. The take's lock
// is held by the attempt around each of its file steps and by the watchdog while it abandons, so a late
// attempt can never touch the take after its abandonment.
struct Attempt {
    std::atomic<bool> abandoned{false};
    std::mutex take_lock;
    // Throws Abandoned when the attempt was given up; call with take_lock held.
    void check() const;
};

class Abandoned : public std::runtime_error {
  public:
    Abandoned() : std::runtime_error("the attempt was abandoned") {}
};

// Runs fn(attempt) on a worker thread of its own (fn is copied and must own what it uses: an abandoned worker
// outlives the call) and waits up to timeout_s: its result, or the error it
// ended with, or "no answer after Ns - the TTS server looks HUNG; restart that server" once the limit has
// passed (the attempt is then abandoned and nothing waits for it). A Ctrl+C during the wait abandons the
// attempt too and goes on to the caller.
void call_with_timeout(const std::function<void(Attempt&)>& fn, double timeout_s);

}  // namespace toolkit
