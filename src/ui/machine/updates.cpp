// The Updates card: whether a look for a newer version may be made, and the daily look's switch.
#include <cstdlib>

#include "common/interrupt.h"
#include "common/text.h"
#include "kvbase/update.h"
#include "ui/machine.h"
#include "ui/refusal.h"

namespace ui::machine {

namespace config = kvbase::config;
namespace update = kvbase::update;

namespace {

// Missing or null gives an empty text, a string comes back without its quotes, and other values as
// JSON text: the number 3 gives 3.
std::string text_of(const Json& state, const char* key) {
    const Json* v = kv::json::member(&state, key);
    if (v == nullptr || v->is_null()) return "";
    return v->is_string() ? v->get<std::string>() : v->dump();
}

}  // namespace

Json update_state(const config::Config* cfg, bool force, const UpdateCheck& check) {
    try {
        const std::string current = update::current_version();
        const bool has_address = !update::feed_url(cfg).empty();
        const char* env = std::getenv("EPISODE_NO_UPDATE_CHECK");
        // A null pointer cannot make a std::string, hence the fallback. Once stripped, empty and 0
        // leave the check on; other text, even false, switches it off.
        const std::string switch_text = kv::text::strip(env != nullptr ? env : "");
        const bool switched_off = !switch_text.empty() && switch_text != "0";
        bool on = true;
        if (cfg != nullptr) {
            const Json* set = cfg->find("updates.check");
            // Only a stored boolean false turns this off; a missing setting, another type or a
            // null cfg leaves it on.
            on = !(set != nullptr && set->is_boolean() && !set->get<bool>());
        }
        const bool auto_on = on && !switched_off;
        Json answer{{"enabled", false}, {"newer", false},  {"current", current}, {"has_address", has_address},
                    {"auto", auto_on},  {"reason", ""},    {"latest", ""},       {"notes", ""},
                    {"date", ""},       {"checked_at", ""}, {"error", ""}};
        // The first test that fails gives the reason, and force can get past only the last of
        // them.
        if (!update::has_maker_key()) {
            answer["reason"] = update::NO_MAKER_KEY;
            return answer;
        }
        if (!has_address) {
            answer["reason"] = "this copy has no update address, so it cannot look for a newer version";
            return answer;
        }
        if (switched_off) {
            answer["reason"] = "the check is switched off for this session (EPISODE_NO_UPDATE_CHECK)";
            return answer;
        }
        // switched_off has already returned, so only the stored setting can make auto_on false
        // here.
        if (!auto_on && !force) {
            answer["reason"] = "the automatic check is switched off on this copy - it never looks by itself; Check now still asks";
            return answer;
        }
        const Json state = check ? check(cfg, force) : update::check(cfg, force);
        answer["enabled"] = true;
        answer["newer"] = kv::json::truthy(kv::json::member(&state, "newer"));
        // The check's own current wins; the one read above fills in when it gives none.
        const std::string told = text_of(state, "current");
        answer["current"] = told.empty() ? current : told;
        for (const char* key : {"latest", "notes", "date", "checked_at", "error"}) answer[key] = text_of(state, key);
        return answer;
    } catch (const kv::Interrupted&) {
        // Handlers are tried in order, so this one comes first to keep an interrupt from becoming
        // an error answer.
        throw;
    } catch (const std::exception& e) {
        return Json{{"enabled", true}, {"newer", false}, {"error", e.what()}, {"reason", ""},
                    {"auto", true},    {"has_address", true}, {"current", ""}};
    }
}

Json set_auto_update(const core::World& world, const Json& on) {
    // update_state takes only a boolean false as off, so a stored text such as "off" would still
    // read as on.
    if (!on.is_boolean()) throw Refusal("say on or off (true or false), nothing else");
    const std::string written = set_values(world, {{"updates.check", on}});
    return Json{{"auto", on}, {"config", written}};
}

}  // namespace ui::machine
