// The voice test card: the sentence, the settings, whether takes can be made, the takes made, keeping one
// setting, and the one file a take's name may select.
#include <algorithm>

#include <fmt/format.h>

#include "common/fs.h"
#include "common/text.h"
#include "kvbase/voice_presets.h"
#include "kvbase/voice_test.h"
#include "ui/machine.h"
#include "ui/refusal.h"

namespace ui::machine {

namespace presets = kvbase::voice_presets;
namespace voice_test = kvbase::voice_test;

namespace {

// The exact match, case included, by which a stored preset is accepted and a name sent to
// keep_voice or take_file is let through.
bool is_setting(const std::string& name) {
    const auto names = presets::names();
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string text_or(const Json& record, const char* key) {
    const Json* v = kv::json::member(&record, key);
    return v != nullptr && v->is_string() ? v->get<std::string>() : "";
}

}  // namespace

// Joins three sources: the stored preset, the readiness answer and the manifest of takes. A take
// is listed only when its file is there, so the manifest alone does not decide what the card
// offers.
Json voice_test_state(const core::World& world) {
    const auto& cfg = world.cfg;
    std::string current = kv::text::strip(cfg.get_text("voice.preset"));
    // A blank or unknown stored name is shown as the default; the stored setting itself is not
    // changed.
    if (current.empty() || !is_setting(current)) current = presets::DEFAULT;
    const voice_test::Readiness ready = voice_test::readiness(cfg);
    const Json record = voice_test::read_manifest(cfg);
    Json takes = Json::array();
    if (const Json* list = kv::json::member(&record, "takes"); list != nullptr && list->is_array()) {
        for (const Json& take : *list) {
            const std::string name = text_or(take, "name");
            const std::string path = voice_test::take_path(cfg, name);
            // An entry whose name leads to no path, or whose file is gone, is left out while the
            // rest are still listed.
            if (path.empty() || !kv::fs::is_file(path)) continue;
            // A missing or non-numeric length is answered as 0.
            const Json* seconds = kv::json::member(&take, "seconds");
            takes.push_back(Json{{"name", name},
                                 {"title", text_or(take, "title")},
                                 {"line", text_or(take, "line")},
                                 {"seconds", seconds != nullptr && seconds->is_number() ? *seconds : Json(0)},
                                 {"url", "/api/voice/take?name=" + name},
                                 {"current", name == current}});
        }
    }
    return Json{{"sentence", presets::SENTENCE},
                {"presets", presets::choices(current)},
                {"current", current},
                {"ready", ready.ok},
                {"reason", ready.reason},
                {"takes", takes},
                {"made_at", text_or(record, "made_at")},
                {"folder", voice_test::out_dir(cfg)}};
}

// Refuses an unknown name before anything is written; the refusal lists the names that would be
// taken.
Json keep_voice(const core::World& world, const std::string& name) {
    const std::string chosen = kv::text::strip(name);
    if (!is_setting(chosen))
        throw Refusal(fmt::format("there is no voice setting called {} - the settings are: {}", kv::text::repr(chosen),
                                  kv::text::join(", ", presets::names())));
    const Json params = presets::params_for(chosen);
    // The name and its params go in one set_values call, so that the stored params belong to the
    // stored preset.
    const std::string written = set_values(world, {{"voice.preset", chosen}, {"voice.params", params}});
    return Json{{"name", chosen}, {"config", written}, {"params", params}};
}

// Two refusals are kept apart: a name that is no setting, and a known setting with no file yet.
// The path is returned only after both tests.
std::string take_file(const core::World& world, const std::string& name) {
    const std::string chosen = kv::text::strip(name);
    // Only a setting's name selects a file: nothing the page sends becomes part of a path.
    if (!is_setting(chosen)) throw Refusal(fmt::format("there is no take called {}", kv::text::repr(chosen)));
    const std::string path = voice_test::take_path(world.cfg, chosen);
    if (path.empty() || !kv::fs::is_file(path))
        throw Refusal(fmt::format("the take for {} has not been made yet", chosen));
    return path;
}

}  // namespace ui::machine
