/*
 * Fills an episode folder with its toolkit and records the settings that toolkit reads. The
 * settings document is built first, from the environment, the zones and the footage rules, and is
 * then handed to the installer as `vars`. The installer copies the templates, then the factory
 * program under several names, and writes the settings last, so a copy that throws leaves the
 * earlier settings file in place.
 */
#include "factory/make_wrappers.h"

#include "common/fs.h"
#include "factory/files.h"
#include "factory/script_text.h"

namespace factory::make_wrappers {
namespace stdfs = std::filesystem;

Json episode_vars(const std::map<std::string, std::string>& env, const Json& zones,
                  const Json& footage_rules) {
    Json doc = Json::object();
    Json stamp = Json::object();
    for (const auto& name : STAMP_NAMES) {
        auto it = env.find(name);
        // A variable that is unset or only blanks gets no key at all; any other value is stored
        // untrimmed.
        if (it != env.end() && !script_text::strip(it->second).empty()) stamp[name] = it->second;
    }
    doc["STAMP"] = stamp;
    Json assemble = Json::array();
    Json themes = Json::array();
    if (zones.is_array()) {
        for (const auto& z : zones) {
            if (!z.is_object()) continue;
            Json a = Json::object();
            a["name"] = z.value("name", Json(""));
            a["start"] = z.value("start", Json(1));
            assemble.push_back(a);
            Json t = Json::object();
            t["name"] = z.value("name", Json(""));
            // Queries that are absent or not a list become [], and the zone still gets its entry,
            // so both theme lists keep the same length and order.
            t["queries"] = z.contains("queries") && z["queries"].is_array() ? z["queries"] : Json::array();
            themes.push_back(t);
        }
    }
    doc["ASSEMBLE_THEMES"] = assemble;
    doc["THEMES"] = themes;
    if (footage_rules.is_object()) {
        for (const auto& key : FOOTAGE_RULE_KEYS) {
            if (!footage_rules.contains(key)) continue;
            std::string upper = key;
            // ASCII letters only: 'a' (97) becomes 'A' (65), while digits and "_" stay, so "ab_1"
            // gives "AB_1".
            for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
            doc[upper] = footage_rules[key];
        }
    }
    return doc;
}

InstallResult install(const stdfs::path& ep_dir, const stdfs::path& templates,
                      const stdfs::path& factory_program, const Json& vars) {
    InstallResult r;
    kv::fs::ensure_dir(ep_dir);
    // `counted` decides whether an absent template is reported as missing; LINKED_IN never is.
    // `installed` also lists files whose bytes already matched.
    auto put = [&](const std::string& name, bool counted) {
        stdfs::path t = templates.empty() ? stdfs::path() : templates / name;
        if (!t.empty() && kv::fs::is_file(t)) {
            files::install_file(t, ep_dir / name);
            r.installed.push_back(name);
        } else if (counted && name != LINKED_IN) {
            r.missing.push_back(name);
        }
    };
    for (const auto& name : TOOLS) put(name, true);
    for (const auto& name : MORE_TOOLS) put(name, false);
    // One program serves every name, since it picks its job from the file name it is called by.
    for (const auto& name : FACTORY_PROGRAMS) {
        files::install_file(factory_program, ep_dir / name);
        r.installed.push_back(name);
    }
    kv::json::DumpOptions opts;
    opts.indent = 1;
    opts.ensure_ascii = true;
    r.vars_written = files::write_if_changed(ep_dir / VARS_FILE, kv::json::dumps(vars, opts) + "\n");
    return r;
}

}  // namespace factory::make_wrappers
