/*
 * Talks to the speech engine over HTTP: it polls the engine's health until the model is loaded,
 * builds the JSON for one take, posts it and checks that an audio file came of it. The client
 * changes none of its own fields after construction. health() reports a failed request as status
 * 0, while the waiting and generating methods throw. call_with_timeout() stands apart from the
 * client: it runs a function on a detached worker and, once the limit has passed, marks the shared
 * attempt as abandoned, so that the worker's next check() throws.
 */
#include "toolkit/common/client.h"

#include <condition_variable>
#include <exception>
#include <thread>

#include <fmt/format.h>

#include "common/clock.h"
#include "common/http.h"
#include "common/interrupt.h"
#include "common/text.h"
#include "toolkit/common/language.h"
#include "toolkit/common/log.h"
#include "toolkit/linguist/linguist.h"

namespace toolkit {
namespace fs = std::filesystem;
using kv::json::Json;

namespace {

std::chrono::milliseconds ms(double seconds) { return std::chrono::milliseconds(static_cast<long>(seconds * 1000)); }

// The answer as JSON; nothing for a body that is not JSON. Bad bytes read as U+FFFD.
std::optional<Json> parse_body(const std::string& body) {
    // An empty body counts as an empty object, so only a body with unreadable content is reported
    // as not JSON.
    if (body.empty()) return Json::object();
    auto parsed = kv::json::try_parse(kv::text::decode_utf8(body));
    if (!parsed) return std::nullopt;
    return parsed.value;
}

std::string cut(const std::string& s) { return kv::text::slice(s, 0, static_cast<std::int64_t>(QUOTE_MAX)); }

std::string as_text(const Json& v) { return v.is_string() ? v.get<std::string>() : kv::json::dumps(v); }

// Whole values lose their ".0" in messages: 15.0 prints as 15, while 2.5 stays 2.5.
std::string number(double v) { return kv::text::float_str(v).ends_with(".0") ? fmt::format("{}", static_cast<long long>(v)) : kv::text::float_str(v); }

}  // namespace

TTS25Client::TTS25Client(std::string server, Voice voice, ClientTimes times)
    : server_(std::move(server)), voice_(std::move(voice)), times_(times) {
    while (!server_.empty() && server_.back() == '/') server_.pop_back();
}

std::pair<long, Json> TTS25Client::health() const {
    kv::http::Options o;
    o.connect_timeout = ms(times_.health_timeout_s);
    o.total_timeout = ms(times_.health_timeout_s);
    const auto r = kv::http::get(server_ + "/health", o);
    if (!r.completed() || r.status == 0) return {0, Json::object()};
    auto body = parse_body(r.body);
    // An error status is kept even when its body is unreadable: a 503 with plain text gives {503,
    // {}}.
    if (r.status >= 400) return {r.status, body && body->is_object() ? *body : Json::object()};
    // A success whose body is not a JSON object is no usable answer.
    if (!body || !body->is_object()) return {0, Json::object()};
    return {r.status, *body};
}

// Asks again every poll_s seconds until the engine says it is loaded, names an error or the time
// is up. An engine that cannot be reached yet (status 0) simply counts as not ready. The deadline
// is tested only before each question, so the last question and pause may run past it, and with
// zero minutes it throws without asking.
bool TTS25Client::wait_loaded(double minutes) const {
    const double deadline = kv::clock::now_seconds() + minutes * 60.0;
    bool said = false;
    while (kv::clock::now_seconds() < deadline) {
        const auto [status, body] = health();
        if (status == 200 && body.value("loaded", false) == true) {
            const Json* device = kv::json::member(&body, "device");
            log("IndexTTS-2.5 on " + server_ + ": loaded (" + (device ? as_text(*device) : "gpu") + ")");
            return true;
        }
        // Looked at whatever the status was, so a failed load ends the wait at once instead of
        // using up the minutes.
        if (const Json* error = kv::json::member(&body, "error"); kv::json::truthy(error))
            throw std::runtime_error("the speech engine could not load IndexTTS-2.5: " + cut(as_text(*error)));
        if (!said) {
            log("Waiting for the speech engine at " + server_ + " to finish loading the model (up to " +
                number(minutes) + " min)...");
            said = true;
        }
        kv::interruptible_sleep(times_.poll_s);
    }
    throw std::runtime_error("the speech engine at " + server_ + " did not report ready within " + number(minutes) +
                             " min");
}

std::string TTS25Client::request_body(const std::string& text, const fs::path& out_path, const std::string& take_name,
                                      const TakeRequest& take) const {
    const Language& l = language();
    Json body = Json::object();
    body["text"] = text;
    body["voice_reference"] = voice_.voice_ref;
    // The engine would resolve a relative path against its own working directory, not this
    // program's.
    body["out_path"] = fs::absolute(out_path).string();
    body["lang"] = l.other ? linguist::engine_code(l.lang) : "EN";
    body["use_random"] = take.use_random;
    body["temperature"] = take.temperature;
    if (take.seed) body["seed"] = *take.seed;
    // The voice-wide fields go in first and the take's own entry overwrites them: a
    // duration_factor of 1.0 here and 1.2 in the entry sends 1.2. A null leaves the field as it
    // was. emo_vector is read only from the voice-wide fields, emo_audio_prompt only from the
    // take's entry.
    for (const char* key : {"duration_factor", "emo_vector", "emo_alpha"})
        if (const Json* v = kv::json::member(&voice_.voice_params, key); v && !v->is_null()) body[key] = *v;
    if (const Json* entry = kv::json::member(&voice_.chunk_params, take_name); entry && entry->is_object())
        for (const auto& [key, v] : entry->items())
            if ((key == "duration_factor" || key == "emo_audio_prompt" || key == "emo_alpha") && !v.is_null())
                body[key] = v;
    return kv::json::dumps(body);
}

fs::path TTS25Client::generate(const std::string& text, const fs::path& out_path, const std::string& take_name,
                               const TakeRequest& take, std::function<bool()> cancel) const {
    // These limits bound the connection and the silences, not the length of the whole request; a
    // caller that needs such a bound uses the watchdog or `cancel`.
    kv::http::Options o;
    o.connect_timeout = ms(GEN_TIMEOUT_S);
    o.stall_timeout = ms(GEN_TIMEOUT_S);
    o.cancel = std::move(cancel);
    const auto r = kv::http::post_json(server_ + "/synthesize", request_body(text, out_path, take_name, take), o);
    if (!r.completed()) throw std::runtime_error(r.describe());
    if (r.status >= 400) {
        const auto body = parse_body(r.body);
        const Json* error = body ? kv::json::member(&*body, "error") : nullptr;
        std::string detail = error && kv::json::truthy(error) ? as_text(*error) : "";
        throw std::runtime_error(fmt::format("the speech engine answered {}: {}", r.status,
                                             detail.empty() ? r.status_text : detail));
    }
    const auto body = parse_body(r.body);
    if (!body) throw std::runtime_error("the speech engine's answer is not JSON: " + cut(r.body));
    std::error_code ec;
    const auto size = fs::file_size(out_path, ec);
    // A success status is not enough: the answer must be an object with a truthy "ok", and the
    // file must exist with at least MIN_ENGINE_FILE bytes, so 1023 bytes are refused. A missing
    // file shows up in `ec` instead of throwing from file_size().
    if (!body->is_object() || !kv::json::truthy(kv::json::member(&*body, "ok")) || ec || size < MIN_ENGINE_FILE)
        throw std::runtime_error("the speech engine returned no audio. Raw answer: " +
                                 cut(kv::json::dumps(*body, {std::nullopt, false, std::pair<std::string, std::string>{",", ":"}})));
    return out_path;
}

void Attempt::check() const {
    if (abandoned.load()) throw Abandoned();
}

void call_with_timeout(const std::function<void(Attempt&)>& fn, double timeout_s) {
    // Shared by the caller and the worker, so an abandoned worker still has everything it touches.
    struct Slot {
        Attempt attempt;
        std::mutex lock;
        std::condition_variable done_cv;
        bool done = false;
        std::exception_ptr error;
    };
    auto slot = std::make_shared<Slot>();
    // The worker holds its own copies of the slot pointer and of fn, so both stay alive after the
    // caller has left.
    std::thread([slot, fn] {
        std::exception_ptr error;
        try {
            fn(slot->attempt);
        } catch (...) {
            error = std::current_exception();
        }
        // The error is stored under the same lock as `done`, so a caller that sees `done` also
        // sees how the worker ended.
        std::lock_guard guard(slot->lock);
        slot->error = error;
        slot->done = true;
        slot->done_cv.notify_all();
    }).detach();
    const auto abandon = [&] {
        // Waits for a file step in progress to finish; after that, a worker that takes the lock
        // and calls check() gets Abandoned before its next step.
        std::lock_guard take(slot->attempt.take_lock);
        slot->attempt.abandoned = true;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
    std::unique_lock guard(slot->lock);
    while (!slot->done) {
        if (std::chrono::steady_clock::now() >= deadline) {
            // Released first, so that waiting for take_lock does not keep the worker from
            // reporting its end.
            guard.unlock();
            abandon();
            throw std::runtime_error("no answer after " + number(timeout_s) +
                                     "s - the TTS server looks HUNG; restart that server");
        }
        // Waits in slices of 100 ms, since a Ctrl+C does not notify this condition variable; the
        // limit can be overrun by about one slice.
        slot->done_cv.wait_for(guard, std::chrono::milliseconds(100));
        if (kv::interrupt_pending() && kv::is_main_thread()) {
            guard.unlock();
            abandon();
            kv::check_interrupt();
            guard.lock();
        }
    }
    if (slot->error) std::rethrow_exception(slot->error);
}

}  // namespace toolkit
