// The two stock-library keys as the Setup screen sees them: where each comes from, masked, checked with its
// library and saved into the per-user credentials file. No row, answer or refusal ever holds a key.
#include <chrono>
#include <cmath>

#include <fmt/format.h>

#include "common/text.h"
#include "ui/machine.h"
#include "ui/refusal.h"

namespace ui::machine {

namespace config = kvbase::config;
namespace keys = kvbase::footage_keys;

// Looks up, describes, checks and saves the stock-library keys for the Setup screen. Reading goes
// through in_force, which returns the key together with the place it was found; callers hand on
// only the place, a masked form or the result of a check. Checking and saving share this opener
// and KEY_CHECK_TIMEOUT, so replacing the opener changes both.
keys::Opener KEY_OPENER;

namespace {

// An unknown vendor gets the first row, so KEY_VENDORS must not be empty. The result refers into
// that list, which therefore has to outlive the call.
const keys::Vendor& row_of(const std::string& vendor) {
    for (const keys::Vendor& v : KEY_VENDORS())
        if (v.vendor == vendor) return v;
    return KEY_VENDORS().front();
}

// The helper reports a vendor it does not accept through refusal; here that becomes a thrown
// Refusal, so a caller that gets a name back can use it as it is.
std::string normalised(const std::string& vendor) {
    std::string refusal;
    std::string name = keys::normalise_vendor(vendor, refusal);
    if (!refusal.empty()) throw Refusal(refusal);
    return name;
}

// The key in force and where it was found, as the downloader would find it.
std::pair<std::string, std::string> in_force(const config::Config& cfg, const std::string& workspace,
                                             const std::string& vendor) {
    // With no workspace the search uses the program's own folder, so find_key is not handed an
    // empty one.
    const std::string folder = !workspace.empty() ? workspace : config::PROGRAM_DIR();
    return keys::find_key(vendor, folder, cfg.get_text("credentials_file"));
}

// Works from the wording of the place find_key returns, so the two must change together: text that
// matches neither test is labelled a key file. A place starting "the credentials file" is cut to
// those words, and one ending "environment variable" is kept whole.
std::string source_of(const std::pair<std::string, std::string>& found) {
    const auto& [key, where] = found;
    if (key.empty()) return "";
    if (kv::text::startswith(where, "the credentials file")) return "the credentials file";
    if (kv::text::endswith(where, "environment variable")) return where;
    return "a key file: " + where;
}

}  // namespace

std::string credentials_file(const core::World& world) {
    const config::Config& cfg = world.cfg;
    return keys::credentials_path(cfg.get_text("credentials_file"));
}

std::string key_file_path(const core::World& world) {
    return credentials_file(world);
}

// True means a key was found, not that its library accepts it; check_saved_key asks that.
bool read_key_state(const core::World& world, const std::string& vendor) {
    const config::Config& cfg = world.cfg;
    const std::string workspace = world.workspace();
    return !in_force(cfg, workspace, vendor).first.empty();
}

std::pair<std::string, std::string> verify_key(const std::string& vendor, const std::string& key) {
    return keys::check_key(vendor, key, KEY_CHECK_TIMEOUT, KEY_OPENER);
}

std::string key_source(const core::World& world, const std::string& vendor) {
    const config::Config& cfg = world.cfg;
    const std::string workspace = world.workspace();
    return source_of(in_force(cfg, workspace, vendor));
}

Json key_states(const core::World& world) {
    const config::Config& cfg = world.cfg;
    const std::string workspace = world.workspace();
    Json rows = Json::array();
    for (const keys::Vendor& v : KEY_VENDORS()) {
        const auto found = in_force(cfg, workspace, v.vendor);
        // An absent key still gets its row, with where and masked empty, so the page can offer the
        // field for it.
        const bool present = !found.first.empty();
        rows.push_back(Json{{"vendor", v.vendor},
                            {"title", v.title},
                            {"url", v.url},
                            {"required", v.required},
                            {"present", present},
                            {"shape", v.shape},
                            {"where", present ? key_source(world, v.vendor) : ""},
                            {"masked", present ? keys::mask_key(found.first) : ""}});
    }
    return rows;
}

Json check_saved_key(const core::World& world, const std::string& vendor) {
    const config::Config& cfg = world.cfg;
    const std::string workspace = world.workspace();
    // Done before the lookup, so a vendor that is not accepted is refused before any key is
    // searched for.
    const std::string name = normalised(vendor);
    const auto found = in_force(cfg, workspace, name);
    // A key that is not there is an ordinary answer with state "missing", not a refusal, and
    // verify_key is not called.
    if (found.first.empty())
        return Json{{"vendor", name},
                    {"state", "missing"},
                    {"message", fmt::format("no {} key is saved", row_of(name).title)},
                    {"where", ""},
                    {"seconds", 0.0}};
    // The steady clock is used because a change of the system time during the check would
    // otherwise give a wrong or negative duration.
    const auto began = std::chrono::steady_clock::now();
    const auto [state, message] = verify_key(name, found.first);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return Json{{"vendor", name},
                {"state", state},
                {"message", message},
                {"where", key_source(world, name)},
                {"seconds", std::nearbyint(seconds * 100.0) / 100.0}};
}

std::string key_problem(const core::World& world) {
    const std::string workspace = world.workspace();
    // A Pexels key found in any place ends the question: trouble with the credentials file is
    // reported only while that key is missing.
    if (read_key_state(world, "pexels")) return "";
    return keys::credentials_problem(credentials_file(world));
}

Json save_key(const core::World& world, const std::string& key, const std::string& vendor) {
    // The helper takes the vendor before the key, the reverse of this function; both are strings,
    // so a swap would compile. Only a refusal throws: the outcome of the library check comes back
    // in checked and check, and the answer gives the key's length, not the key.
    const keys::Saved s = keys::save_key(credentials_file(world), vendor, key, KEY_CHECK_TIMEOUT, KEY_OPENER);
    if (!s.refusal.empty()) throw Refusal(s.refusal);
    return Json{{"file", s.file},     {"vendor", s.vendor},   {"length", s.length}, {"locked", s.locked},
                {"note", s.note},     {"checked", s.checked}, {"check", s.check}};
}

}  // namespace ui::machine
