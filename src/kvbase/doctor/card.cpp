// The graphics card as every machine check says it: what the driver reports, what a card is needed for, and
// whether this machine's speech engine uses one. The driver is asked and the engine's health address is read;
// nothing is put on the card, so it is safe while a render runs.
#include <chrono>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "common/http.h"
#include "common/json.h"
#include "common/text.h"
#include "kvbase/config.h"
#include "kvbase/doctor.h"
#include "kvbase/steps_servers.h"
#include "kvbase/vram.h"

namespace kvbase::doctor {

namespace {

// Goes into the details only when no card could be read; a machine whose card answers is not told
// what a card is for.
constexpr const char* NEEDED_FOR =
    "a card is needed by a speech engine, transcriber or picture model that runs on it; narration needs none "
    "where the engine runs on the processor";
constexpr const char* READS_ONLY = "this check reads the driver only; it puts nothing on the card";

// Case and surrounding blanks do not matter, so " CPU " counts as the processor. An empty name
// gives false, the same as "cuda", so a caller must deal with the empty case itself.
bool on_processor(const std::string& device) {
    const std::string d = kv::text::lower(kv::text::strip(device));
    return d == "cpu" || d == "processor";
}

}  // namespace

// Tries the port first and sends the HTTP request only when something listens there. Every failure
// on the way ends in the same empty answer, so the caller cannot tell a stopped engine from one
// that names no device.
std::string _engine_device(const config::Config& cfg) {
    const std::string url = cfg.get_text("voice.server_url");
    const auto [host, port] = _split_url(url);
    // The host test comes first so that an address that cannot be probed never reaches the
    // connection attempt.
    if (host.empty() || !steps::listening(host, port, _limits().engine_connect)) return "";
    kv::http::Options options;
    // Multiplying before the cast keeps fractions of a second: 5.0 becomes 5000 ms and 0.25
    // becomes 250 ms.
    const auto ms = std::chrono::milliseconds(static_cast<long long>(_limits().engine_get * 1000));
    options.connect_timeout = ms;
    options.stall_timeout = ms;
    options.total_timeout = ms;
    std::string base = kv::text::strip(url);
    while (!base.empty() && base.back() == '/') base.pop_back();
    try {
        // A loading engine answers 503 with its device already named.
        const kv::http::Response answer = kv::http::get(base + "/health", options);
        const auto parsed = kv::json::try_parse(answer.body);
        if (!parsed || !parsed.value.is_object()) return "";
        const auto it = parsed.value.find("device");
        // The type is tested before the read because get<std::string> throws on a number or null.
        return it != parsed.value.end() && it->is_string() ? kv::text::strip(it->get<std::string>()) : "";
    } catch (const std::exception&) {
        return "";
    }
}

Finding card_finding(const config::Config& cfg) {
    // The environment wins; the settings are consulted only when it forces nothing. `why` follows
    // the source chosen and is shown only if the count turns out to be forced.
    std::optional<int> forced = vram::override();
    std::string why = "the EPISODE_ENGINES environment variable";
    if (!forced) {
        forced = steps::config_engines(cfg);
        why = "voice.engines in your config";
    }
    const auto [probe, engines, source] = vram::resolve(forced);
    const std::string device = _engine_device(cfg);
    // The empty device must be tested first: on_processor is false for it, and the last branch
    // would then claim a card.
    const std::string engine_line =
        device.empty() ? std::string(
                             "this machine's speech engine is not answering now, so where it runs is not "
                             "known; episode voice-test starts it and says")
        : on_processor(device)
            ? fmt::format("this machine's speech engine runs on the processor ({}): it needs no card", device)
            : fmt::format("this machine's speech engine runs on the card ({})", device);
    // A readable card passes whatever the engine said; the engine's state appears only as a detail
    // line.
    if (probe.ok) {
        std::vector<std::string> details;
        for (const vram::Card& c : probe.cards)
            details.push_back(fmt::format("{} - {} GB", c.name, c.nominal_gb()));
        details.push_back(vram::line(probe, engines, source));
        if (source == "forced")
            details.push_back(fmt::sprintf("that count was set by hand (%s), not read from the card", why));
        details.push_back(engine_line);
        details.push_back(READS_ONLY);
        return Finding(0, "GPU", PASS, std::move(details));
    }
    std::string reason = probe.reason.empty() ? std::string("the GPU could not be identified") : probe.reason;
    // The case is recognised by this exact wording inside the probe's reason, so a change to that
    // text changes the advice below.
    const bool no_driver = reason.find("nvidia-smi is not on this machine") != std::string::npos;
    std::vector<std::string> details{reason, NEEDED_FOR, engine_line};
    if (!no_driver)
        details.push_back(
            fmt::sprintf("a render would still go ahead on %d speech engine, which is the safe answer when "
                         "the card is unreadable",
                         engines));
    details.push_back(READS_ONLY);
    // Without a readable card the device decides: the processor passes, another named device is
    // MISSING, and an unknown one falls through to NOTE.
    if (on_processor(device)) return Finding(0, "GPU", PASS, std::move(details));
    if (!device.empty()) {
        // The engine says it runs on a card the driver does not show.
        return Finding(0, "GPU", MISSING, std::move(details),
                       {no_driver ? "Install the NVIDIA driver (it brings nvidia-smi), then check again."
                                  : "Update or reinstall the graphics driver, then check again."},
                       no_driver ? "install the graphics driver" : "the GPU driver did not answer");
    }
    return Finding(
        0, "GPU", NOTE, std::move(details),
        {"A speech engine that runs on the card needs one here; one that runs on the processor does not.",
         "Run  episode voice-test  once: it starts the engine and says where it runs."},
        "see where the speech engine runs (episode voice-test)");
}

}  // namespace kvbase::doctor
