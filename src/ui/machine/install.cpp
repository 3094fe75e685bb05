// The setup window's facts and the installers' command lines as the setup window and the Setup page start
// them; nothing here starts a program.
#include <unistd.h>

#include <filesystem>

#include "common/fs.h"
#include "common/text.h"
#include "ui/machine.h"

namespace ui::machine {

namespace fs = std::filesystem;
namespace config = kvbase::config;

// Reads what an earlier install recorded and puts together two installer command lines, one for
// the setup window and one for the Setup page. installed_ready gives an empty string unless
// install_state.json parses to an object whose doctor_exit is the number 0; then it gives the
// last_run text, or READY when there is none. setup_wizard_state asks it only once the installer
// is in place and runnable, so a leftover record alone never counts as installed.
std::string installed_ready(const std::string& root) {
    const auto bytes = kv::fs::read_bytes(fs::path(root) / "install_state.json");
    if (!bytes) return "";
    std::string text = *bytes;
    if (kv::text::startswith(text, "\xEF\xBB\xBF")) text = text.substr(3);
    Json record = Json::object();  // an empty document is an empty record
    if (!kv::text::strip(text).empty()) {
        const auto parsed = kv::json::try_parse(text);
        if (!parsed.ok()) return "";
        record = parsed.value;
    }
    if (!record.is_object()) return "";
    const Json* exit = kv::json::member(&record, "doctor_exit");
    // The number is compared as a double, so 0 and 0.0 both pass, while the string "0", null or a
    // missing member means not installed.
    if (exit == nullptr || !exit->is_number() || exit->get<double>() != 0.0) return "";
    const Json* last = kv::json::member(&record, "last_run");
    if (last != nullptr && !last->is_null()) {
        // A last_run that is not a string is given as its JSON text, so 1700 becomes "1700". An
        // empty string falls through to READY, because an empty answer would mean not installed.
        const std::string text = last->is_string() ? last->get<std::string>() : kv::json::dumps(*last);
        if (!text.empty()) return text;
    }
    return "READY";
}

namespace {

std::string installer_of(const std::string& root) {
    return (fs::path(root) / "install" / "install").string();
}

// What INSTALL.sh's first stage leaves: the installer in place and runnable.
bool bootstrapped(const std::string& root) {
    const std::string installer = installer_of(root);
    return kv::fs::is_file(installer) && ::access(installer.c_str(), X_OK) == 0;
}

}  // namespace

Json setup_wizard_state(const core::World& world) {
    const std::string root = install_root_of(world);
    // Stricter than the installer field below: a file without execute permission gives installer
    // true but bootstrapped false, and installed stays empty.
    const bool ready_to_run = bootstrapped(root);
    return Json{{"root", root},
                {"keys", key_states(world)},
                {"workspace", world.workspace()},
                {"installer", kv::fs::is_file(installer_of(root))},
                {"bootstrapped", ready_to_run},
                {"installed", ready_to_run ? installed_ready(root) : ""}};
}

Command setup_wizard_command(const core::World& world, const std::string& workspace) {
    const std::string root = install_root_of(world);
    Command c;
    c.argv.push_back(installer_of(root));
    c.argv.emplace_back("--root");
    c.argv.push_back(root);
    c.argv.emplace_back("--non-interactive");
    if (!workspace.empty()) {
        c.argv.emplace_back("--output-root");
        c.argv.push_back(workspace);
    }
    c.env.emplace("KV_PROGRESS_JSON", std::string(1, '1'));
    return c;
}

Command install_command(const core::World& world, bool check_only) {
    const config::Config& cfg = world.cfg;
    // The setting is used as written, with no test that the folder exists, unlike install_root_of.
    // With no setting, a config file at /srv/ep/settings.json gives /srv/ep; with neither, root
    // stays empty and --install-root is left out.
    std::string root = kv::text::strip(cfg.get_text("install_root"));
    const bool file = !cfg.path.empty() && kv::fs::is_file(cfg.path);
    if (root.empty() && file) root = fs::path(config::abspath(cfg.path)).parent_path().string();
    Command c;
    c.argv = {(fs::path(core::PRODUCT_DIR()) / "kv_install").string(), "--non-interactive"};
    if (check_only) c.argv.push_back("--check");
    // Option and value are separate arguments, and an empty value drops both; an option left alone
    // would take the next option as its value.
    auto add = [&c](const char* option, const std::string& value) {
        if (value.empty()) return;
        c.argv.push_back(option);
        c.argv.push_back(value);
    };
    add("--install-root", root);
    add("--output-root", world.workspace());
    add("--voice-clip", kv::text::strip(cfg.get_text("voice.reference")));
    if (world.genre_name != "default") add("--genre", world.genre_name);
    if (file) c.env["EPISODE_CONFIG"] = config::abspath(cfg.path);
    // credentials_file gives a path from whatever the setting holds, so the setting itself is
    // tested: the variable is passed on only when the user has set one.
    if (!kv::text::strip(cfg.get_text("credentials_file")).empty()) c.env["EPISODE_CREDENTIALS"] = credentials_file(world);
    return c;
}

}  // namespace ui::machine
