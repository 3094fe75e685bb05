// The Setup screen's routes: the machine check, the narrator clip, the stock keys, the file picker, the
// opener, and the voice test card with its job. Each is thin: the machine setup module does the work.
#include <filesystem>
#include <mutex>

#include <fmt/format.h>

#include "common/fs.h"
#include "common/text.h"
#include "ui/machine.h"
#include "ui/refusal.h"
#include "ui/webapp.h"

namespace ui::webapp {

namespace {

namespace fs = std::filesystem;

// The body's member as text, "" when it is missing or not a text.
std::string text_of(const Json& b, const char* key) {
    const auto it = b.find(key);
    return it != b.end() && it->is_string() ? it->get<std::string>() : std::string();
}

Answer r_setup(Handler& h, const Query& q, const Json&) {
    return h.app->inspector->read(static_cast<double>(_int(q, "max_age", 120)));
}

Answer r_setup_recheck(Handler& h, const Query&, const Json&) {
    h.app->inspector->start();
    return Json{{"checking", true}};
}

Answer r_setup_voice(Handler& h, const Query&, const Json& b) {
    const auto consent = b.find("consent");
    if (consent == b.end() || !consent->is_boolean() || !consent->get<bool>())
        throw Problem("the voice was not attached",
                      "confirm that it is your own voice, or that you have the speaker's written permission to "
                      "clone it",
                      "tick the box above the button, then choose the clip again");
    try {
        return machine::set_voice_clip(h.app->world(), text_of(b, "path"));
    } catch (const Refusal& e) {
        throw Problem("that clip was not accepted", e.what(),
                      "choose a WAV of one voice, ten to thirty seconds, no music and no room echo");
    }
}

Answer r_setup_open(Handler&, const Query&, const Json& b) {
    const std::string url = kv::text::strip(text_of(b, "url"));
    // Only the two sign-up pages: no text from the page reaches the opener.
    if (url != machine::PEXELS_SIGNUP && url != machine::PIXABAY_SIGNUP)
        throw Problem("that is not one of the libraries' pages", url.empty() ? "no address was given" : url,
                      "use the Get a free key button");
    const std::string fault = system_open(url, true);
    if (!fault.empty()) throw Problem("the browser could not be opened", fault, "open " + url + " yourself");
    return Json{{"opened", url}};
}

Answer r_setup_key_check(Handler& h, const Query&, const Json& b) {
    try {
        return machine::check_saved_key(h.app->world(), text_of(b, "vendor"));
    } catch (const Refusal& e) {
        throw Problem("that key could not be checked", e.what(), "choose one of the libraries shown");
    }
}

}  // namespace

// Also the setup window's key saving: the body's vendor and key, then a new machine check.
Json save_key_route(App& app, const Json& b) {
    std::string vendor = kv::text::lower(kv::text::strip(text_of(b, "vendor")));
    if (vendor.empty()) vendor = "pexels";
    Json saved;
    try {
        saved = machine::save_key(app.world(), text_of(b, "key"), vendor);
    } catch (const Refusal& e) {
        throw Problem("that key was not saved", e.what(),
                      fmt::format("copy the key from your {} account page and paste it again",
                                  vendor == "pixabay" ? "Pixabay" : "Pexels"));
    }
    app.inspector->start();
    return saved;
}

namespace {

Answer r_setup_key(Handler& h, const Query&, const Json& b) {
    return save_key_route(*h.app, b);
}

Answer r_browse(Handler&, const Query& q, const Json&) {
    try {
        // The path as sent: the picker strips nothing it would then refuse.
        const auto path = q.find("path");
        return machine::browse(path == q.end() || path->second.empty() ? "" : path->second.front(),
                               _str(q, "kind", "audio"));
    } catch (const Refusal& e) {
        throw Problem("that folder could not be opened", e.what(), "go back up a level");
    }
}

Answer r_reveal(Handler&, const Query&, const Json& b) {
    // The opener would be handed another path than the one asked, cut short at the character: checked as
    // sent, so nothing is stripped away unseen.
    const std::string path = kv::text::strip(text_of(b, "path"));
    if (const std::string bad = path.empty() ? "" : ui::name_character(text_of(b, "path")); !bad.empty())
        throw Problem("that is not on this machine",
                      fmt::format("the path holds {}, which no file's name can hold", bad),
                      "reload the page");
    std::error_code ec;
    // stat follows links: a link to nothing is not on this machine.
    const fs::file_status st = path.empty() ? fs::file_status{} : fs::status(path, ec);
    if (path.empty() || ec || !fs::exists(st))
        throw Problem("that is not on this machine", path.empty() ? "no path was given" : path,
                      "run the stage that makes it");
    // Absolute, so it is never read as an option; a file's folder, so no document is ever opened or run.
    fs::path folder = fs::absolute(path, ec);
    if (!fs::is_directory(st)) folder = folder.parent_path();
    const std::string fault = system_open(folder.string(), false);
    if (!fault.empty()) throw Problem("that folder could not be opened", fault, "open it yourself: " + path);
    return Json{{"opened", path}};
}

Answer r_voice_test(Handler& h, const Query&, const Json&) {
    Json state = machine::voice_test_state(h.app->world());
    // Read after the state, not under one lock with it.
    const auto job = h.app->runner->active();
    const bool running = job && job->field("step") == "voice-test";
    state["running"] = running;
    state["job"] = running ? job->id : std::string();
    return state;
}

Answer r_voice_test_start(Handler& h, const Query&, const Json&) {
    const Json state = machine::voice_test_state(h.app->world());
    if (!state.value("ready", false))
        throw Problem("the test takes cannot be made yet", state.value("reason", std::string()),
                      "put that right on this page, then press Run again");
    return h.app->voice_test();
}

Answer r_voice_take(Handler& h, const Query& q, const Json&) {
    std::string path;
    try {
        path = machine::take_file(h.app->world(), _str(q, "name"));
    } catch (const Refusal& e) {
        throw Problem("that take is not here", e.what(), "press Run under How it sounds first");
    }
    // A take gone since the check is a fault of the request (the crash answer).
    std::string why;
    auto bytes = kv::fs::read_bytes(path, &why);
    if (!bytes) throw std::runtime_error("the take could not be read: " + why);
    return Raw{std::move(*bytes), "audio/wav", ""};
}

Answer r_voice_keep(Handler& h, const Query&, const Json& b) {
    try {
        return machine::keep_voice(h.app->world(), text_of(b, "name"));
    } catch (const Refusal& e) {
        throw Problem("that setting was not kept", e.what(), "choose one of the settings shown");
    }
}

}  // namespace

Json App::voice_test() {
    const ui::core::World w = world();
    const auto argv = ui::jobs::episode_command("voice-test", 0, {}, w.config_path);
    const auto job = started_or_problem(
        runner->start("pipeline", argv, ui::core::PRODUCT_DIR(), 0, "voice-test",
                      "speaking the test sentence in every voice setting", {}, true),
        "the voice test could not be started");
    return Json{{"job", job->id}};
}

void add_setup_routes() {
    static std::once_flag once;
    std::call_once(once, [] {
        add_route("GET", "setup", {r_setup, {}});
        add_route("POST", "setup/recheck", {r_setup_recheck, {}});
        add_route("POST", "setup/voice", {r_setup_voice, {}});
        add_route("POST", "setup/open", {r_setup_open, {}});
        add_route("POST", "setup/key/check", {r_setup_key_check, {}});
        add_route("POST", "setup/key", {r_setup_key, {}});
        add_route("GET", "browse", {r_browse, {}});
        add_route("POST", "reveal", {r_reveal, {}});
        add_route("GET", "voice/test", {r_voice_test, {}});
        add_route("POST", "voice/test", {r_voice_test_start, {}});
        add_route("GET", "voice/take", {r_voice_take, {}});
        add_route("POST", "voice/keep", {r_voice_keep, {}});
    });
}

}  // namespace ui::webapp
