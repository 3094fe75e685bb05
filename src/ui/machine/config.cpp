// The launched settings file and the writes the Setup screen makes into it.
#include <filesystem>

#include <fmt/format.h>

#include "common/fs.h"
#include "common/text.h"
#include "ui/machine.h"
#include "ui/refusal.h"

namespace ui::machine {

namespace fs = std::filesystem;
namespace config = kvbase::config;

namespace {

std::string unquoted(const std::string& text) {
    return kv::text::strip(kv::text::strip(text), "\"");
}

}  // namespace

std::string config_target(const core::World& world) {
    const config::Config& cfg = world.cfg;
    if (!cfg.path.empty() && kv::fs::is_file(cfg.path)) return config::abspath(cfg.path);
    // A settings path given at the start that names no file yet is the file the next request loads: a write
    // anywhere else would be reported saved and never read.
    if (!cfg.path.empty() && config::abspath(cfg.path) != config::abspath(config::default_config_path()))
        return config::abspath(cfg.path);
    return (fs::path(config::INSTALL_ROOT()) / config::INSTALLER_CONFIG_NAME).string();
}

void refuse_unreadable_settings(const core::World& world) {
    // The settings in force are then the defaults: a write anywhere would be answered as saved and never
    // read, and a write over the launched file would replace every setting it holds.
    const core::World::Failure& f = world.config_failure;
    if (!f.what.empty()) throw kvbase::errors::KVError("the settings were not saved", f.why, f.fix);
    // Nor is anything made or copied for a settings path that holds no file to write.
    config::refuse_no_settings_file(config_target(world));
}

std::string set_values(const core::World& world, const std::vector<std::pair<std::string, Json>>& pairs) {
    refuse_unreadable_settings(world);
    const config::Config& cfg = world.cfg;
    return config::save_values_to(config_target(world), cfg.from_installer, pairs);
}

std::string install_root_of(const core::World& world) {
    const config::Config& cfg = world.cfg;
    const std::string set = kv::text::strip(cfg.get_text("install_root"));
    if (!set.empty() && kv::fs::is_dir(set)) return set;
    if (!cfg.path.empty() && kv::fs::is_file(cfg.path)) return fs::path(config::abspath(cfg.path)).parent_path().string();
    return config::INSTALL_ROOT();
}

Json set_workspace(const core::World& world, const std::string& path) {
    const std::string given = unquoted(path);
    if (given.empty()) throw Refusal("no folder was chosen");
    // The system would cut such a name short, or show it as another, and make another folder than the one
    // stored: checked as given, so nothing is stripped away unseen.
    if (const std::string bad = name_character(path); !bad.empty())
        throw Refusal(fmt::format("the folder's name holds {}, which no folder's name can hold", bad));
    // The interface's own working folder is nothing the buyer chose: a relative name would be stored as a
    // folder somewhere else than meant.
    if (!fs::path(given).is_absolute())
        throw Refusal(
            fmt::format("{} is not a whole path; give the folder's whole path, starting with /", given));
    refuse_unreadable_settings(world);
    const std::string folder = config::abspath(given);
    // Saved only where the episodes can go: a place that takes no folder or no file would be stored, and
    // every episode made there would fail.
    if (const std::string problem = config::make_workspace(folder); !problem.empty()) throw Refusal(problem);
    const std::string written = set_values(world, {{"workspace", folder}});
    return Json{{"path", folder}, {"config", written}};
}

}  // namespace ui::machine
