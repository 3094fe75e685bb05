// The full installer of an install root: settings, launchers, the workspace, the installer's checks and
// its record, then the interface started afresh.
#include <unistd.h>

#include <filesystem>

#include <fmt/format.h>

#include "common/clock.h"
#include "common/fs.h"
#include "common/json.h"
#include "common/proc.h"
#include "common/text.h"
#include "installer/installer.h"
#include "installer/installer_internal.h"
#include "kvbase/config.h"
#include "kvbase/errors.h"
#include "kvbase/footage_keys.h"
#include "kvbase/steps_servers.h"
#include "kvbase/update.h"

namespace installer {

namespace fs = std::filesystem;
namespace config = kvbase::config;

namespace {

// Two-space layout for the state record that install_main writes after the checks.
kv::json::DumpOptions indented() {
    kv::json::DumpOptions o;
    o.indent = 2;
    return o;
}

// The launchers find their folder (an install root, or the user's settings folder) from their own place, so
// no path is written into them.
const char* const TTS_LAUNCHER = R"SH(#!/bin/sh
# Starts the speech engine of this install on the port given, in a session of its own, and returns at once.
root=$(cd "$(dirname "$0")" && pwd)
engine="$root/engines/speech/serve"
case "$1" in
  ''|*[!0-9]*) echo "ERROR: launch_tts.sh needs the port number"; echo "  why : it was given \"$1\""; echo "  next: launch_tts.sh 7860"; exit 1 ;;
esac
if [ ! -x "$engine" ]; then
  echo "ERROR: the speech engine is not installed"
  echo "  why : there is no program at $engine"
  echo "  next: put the engine at $engine, or set voice.engine_launcher in your settings to your own engine's command"
  exit 1
fi
mkdir -p "$root/logs"
setsid -f "$engine" --port "$1" </dev/null >>"$root/logs/speech.log" 2>&1
)SH";

// Only a non-empty run of digits passes as the port: "7870" does, while "" and "78a" end with exit
// 1. The second argument counts only when it is exactly "cpu"; other values are ignored. setsid -f
// forks, so the script returns while the engine runs on, with its output appended to
// logs/vision.log under the root.
const char* const VISION_LAUNCHER = R"SH(#!/bin/sh
# Starts the picture judge of this install on the port given (on the processor when "cpu" follows), in a
# session of its own, and returns at once.
root=$(cd "$(dirname "$0")" && pwd)
engine="$root/engines/vision/serve"
case "$1" in
  ''|*[!0-9]*) echo "ERROR: launch_vision.sh needs the port number"; echo "  why : it was given \"$1\""; echo "  next: launch_vision.sh 7870"; exit 1 ;;
esac
if [ ! -x "$engine" ]; then
  echo "ERROR: the picture judge is not installed"
  echo "  why : there is no program at $engine"
  echo "  next: put the engine at $engine, or set vision.launcher in your settings to your own judge's command"
  exit 1
fi
mkdir -p "$root/logs"
if [ "$2" = "cpu" ]; then
  setsid -f "$engine" --port "$1" --device cpu </dev/null >>"$root/logs/vision.log" 2>&1
else
  setsid -f "$engine" --port "$1" </dev/null >>"$root/logs/vision.log" 2>&1
fi
)SH";

}  // namespace

// Returns the paths written by this call, not the launchers present: on a root that already has
// both, the result is empty and install_main reports nothing.
std::vector<std::string> write_launchers(const std::string& root) {
    std::vector<std::string> written;
    for (const auto& [name, text] : {std::pair{"launch_tts.sh", TTS_LAUNCHER}, std::pair{"launch_vision.sh", VISION_LAUNCHER}}) {
        const fs::path target = fs::path(root) / name;
        std::error_code ec;
        // symlink_status looks at the link itself, so even a link whose target is gone counts as
        // present and is not replaced.
        if (fs::exists(fs::symlink_status(target, ec))) continue;  // one already there is kept
        kv::fs::AtomicWriteOptions o;
        // The scripts are started as commands, so they need the execute bits.
        o.mode = 0755;
        o.make_parents = true;
        kv::fs::atomic_write(target, text, o);
        written.push_back(target.string());
    }
    return written;
}

// Returns 1 when the arguments, the root, the workspace or the settings are refused. Trouble with
// packages, the checks or the interface is only reported, and the result is still 0, so a caller
// who needs to know whether the install is usable must read the install_done event or the state
// file. The order matters: packages come before the tool lookup, and the settings are saved before
// the key questions and the checks that read them.
int install_main(const std::vector<std::string>& args, const Say& out, const Say& err, const Machine& m) {
    std::string root;
    Options o;
    o.may_install = true;
    // An option with a value takes the next argument by moving i on. When "--root" comes last
    // there is nothing to take, so it falls through to the refusal, whose text therefore covers
    // both an unknown option and a missing value. An option given twice keeps its last value.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--non-interactive") {
            o.non_interactive = true;
        } else if ((a == "--root" || a == "--output-root") && i + 1 < args.size()) {
            (a == "--root" ? root : o.output_root) = args[++i];
        } else {
            say_to(err, three_lines("install cannot use the option " + a, "it is unknown here, or its value is missing",
                                    "install --root <the install root> [--non-interactive] [--output-root DIR]"));
            return 1;
        }
    }
    if (root.empty()) {
        say_to(err, three_lines("install needs the install root", "--root was not given",
                                "install --root <the folder that holds INSTALL.sh>"));
        return 1;
    }
    // The name is judged as typed, before abspath turns it into another text.
    if (const std::string refusal = name_refusal(root, "install --root", "folder", "<the install root>");
        !refusal.empty()) {
        say_to(err, refusal);
        return 1;
    }
    // Everything below is built from this path, and the child processes run with the root as their
    // working folder, where a relative path would point somewhere else.
    root = config::abspath(root);
    const fs::path R(root);
    const fs::path episode = R / "program" / "episode";
    // A program that exists but may not be executed is refused too, because both the checks and
    // the interface are started from it.
    if (::access(episode.c_str(), X_OK) != 0 || !kv::fs::is_file(R / "install" / "install")) {
        say_to(err, three_lines("that folder is not a Korvane install root",
                                fmt::format("{} or {} is missing", episode.string(), (R / "install" / "install").string()),
                                "unpack the whole Korvane folder again and run its INSTALL.sh"));
        return 1;
    }
    auto event = [&out](Json data) { kvbase::update::_event(out, data); };
    // Questions need both a terminal and no --non-interactive; otherwise the defaults stand and
    // the keys are not asked for.
    const bool ask = !o.non_interactive && m.at_terminal();
    const fs::path cfg_path = R / config::INSTALLER_CONFIG_NAME;
    // Stays an empty object on a first install, so the lookups below find no stored workspace and
    // no stored launchers.
    Json existing = Json::object();
    // The settings as this run found them: what is chosen meanwhile elsewhere is kept.
    Json as_read = Json::object();
    try {
        config::refuse_no_settings_file(cfg_path.string());
        if (kv::fs::is_file(cfg_path)) {
            existing = config::load(cfg_path.string(), true).data;
            as_read = config::stored_settings(cfg_path.string());
        }
    } catch (const kvbase::errors::KVError& e) {
        // The run ends before any setting is written, so a settings file that cannot be loaded is
        // left as it was.
        say_to(err, three_lines(e.what(), e.why(), e.fix()));
        return 1;
    }
    // The folder is stored only when it holds no character a folder's name cannot hold (checked as given)
    // and an episode could be kept in it.
    const std::string next_folder = "install --root " + root + " --output-root <another folder>";
    // Returns true once it has printed the refusal, so the caller has only to return 1. It serves
    // both the option's value and the typed answer.
    const auto refuse_name = [&](const std::string& given) {
        const std::string bad = kv::text::name_character(given);
        if (!bad.empty())
            say_to(err, three_lines(
                            "that folder cannot hold the episodes",
                            fmt::format("the folder's name holds {}, which no folder's name can hold", bad),
                            next_folder));
        return !bad.empty();
    };
    if (refuse_name(o.output_root)) return 1;
    if (o.output_root.empty()) {
        // The folder is chosen in this order: --output-root, the typed answer, the stored
        // workspace, then "episodes" under the root. A stored workspace equal to the root itself
        // is passed over: with root /opt/k, a stored /opt/k becomes /opt/k/episodes.
        std::string ws = existing.contains("workspace") && existing["workspace"].is_string()
                             ? existing["workspace"].get<std::string>()
                             : "";
        if (ws.empty() || ws == root) ws = (R / "episodes").string();
        if (ask) {
            // Enter, or an answer of blanks only, keeps the folder shown in the brackets.
            const std::string answer = m.ask(fmt::format("Folder for your films [{}]: ", ws), false);
            if (refuse_name(answer)) return 1;
            if (!kv::text::strip(answer).empty()) ws = kv::text::strip(answer);
        }
        o.output_root = ws;
    }
    o.output_root = config::abspath(o.output_root);
    // An empty text means the folder was accepted. This comes before the packages and the
    // settings, so an unusable folder stops the run while both are still untouched.
    if (const std::string problem = config::make_workspace(o.output_root); !problem.empty()) {
        say_to(err, three_lines("that folder cannot hold the episodes", problem, next_folder));
        return 1;
    }

    event(Json{{"event", "rule"}, {"title", "installing what this machine needs"}});
    std::string why;
    const auto missing = missing_packages(package_list(root), &why);
    if (!missing.empty()) say_to(out, "install: missing packages: " + kv::text::join(" ", missing));
    const std::string tried = install_packages(missing, o, out, m);
    if (!tried.empty()) say_to(out, "install: " + tried);
    // Step events count from 1 to 5, so adding a step means changing each total. They say that a
    // step was passed, not that it succeeded.
    event(Json{{"event", "step"}, {"label", "packages"}, {"done", 1}, {"total", 5}});

    std::vector<std::pair<std::string, Json>> pairs{{"install_root", root}, {"output_root", o.output_root}};
    // The lookup comes after install_packages so that tools installed a moment ago can be found. A
    // tool that is not found adds no pair, which avoids sending an empty path to the settings.
    const config::Config probe = config::fresh();
    for (const char* tool : {"ffmpeg", "ffprobe"}) {
        const std::string found = probe.find_binary(tool);
        if (!found.empty()) pairs.emplace_back(std::string("tools.") + tool, found);
    }
    pairs.emplace_back("tools.template_dir", (R / "program" / "toolkit").string());
    pairs.emplace_back("tools.factory_dir", (R / "program" / "factory").string());
    pairs.emplace_back("genre.profiles_dir", (R / "program" / "genres").string());
    // The server values are offered only while there is no settings file; a later run does not
    // send them again.
    if (!kv::fs::is_file(cfg_path)) {
        pairs.emplace_back("providers.tts.server", SPEECH_SERVER);
        pairs.emplace_back("providers.vision.server", JUDGE_SERVER);
    }
    // The root's launchers start their servers from the engine folders beside them: the settings name the
    // speech launcher and both folders, so the checks judge them by whether the servers are there.
    {
        const config::Config had(existing, cfg_path.string(), true);
        // A value of blanks only counts as unset.
        const auto unset = [&had](const char* key) { return kv::text::strip(had.get_text(key)).empty(); };
        // The launcher and its folder belong together, so both are written or neither is. Someone
        // who set only a launcher command of their own does not get this root's folder paired with
        // it.
        if (unset("voice.engine_launcher") && unset("voice.studio_dir")) {
            // The quotes keep a root with spaces in one piece, and {port} is stored literally, as
            // a placeholder for later.
            pairs.emplace_back("providers.tts.engine_launcher",
                               "\"" + (R / kvbase::steps::ENGINE_LAUNCHER).string() + "\" {port}");
            pairs.emplace_back("providers.tts.studio_dir", (R / kvbase::steps::ENGINE_FOLDER).string());
        }
        if (unset("vision.launcher") && unset("vision.model_dir"))
            pairs.emplace_back("providers.vision.model_dir", (R / kvbase::steps::JUDGE_FOLDER).string());
    }
    try {
        // A file already there keeps every member it has; only the values known here are merged in.
        config::save_values_to(cfg_path.string(), false, pairs, &as_read);
    } catch (const kvbase::errors::KVError& e) {
        say_to(err, three_lines(e.what(), e.why(), e.fix()));
        return 1;
    }
    say_to(out, "install: the settings are in " + cfg_path.string());
    event(Json{{"event", "step"}, {"label", "settings"}, {"done", 2}, {"total", 5}});

    // Only launchers written now are announced; those kept from before pass silently.
    for (const std::string& name : write_launchers(root)) say_to(out, "install: wrote " + name);
    std::error_code ec;
    fs::create_directories(o.output_root, ec);
    if (ec) say_to(out, fmt::format("install: the folder {} could not be made ({})", o.output_root, ec.message()));
    event(Json{{"event", "step"}, {"label", "launchers and workspace"}, {"done", 3}, {"total", 5}});

    if (ask) {
        // Read again from the file, because the save above may have changed it since the first
        // load.
        const config::Config cfg = config::load(cfg_path.string(), true);
        const std::string creds = kvbase::footage_keys::credentials_path(cfg.get_text("credentials_file"));
        for (const char* vendor : {"pexels", "pixabay"}) {
            // Turning one side into std::string compares the letters; two bare char pointers would
            // be compared by address.
            const std::string key =
                m.ask(fmt::format("Your {} key (Enter to skip): ", vendor == std::string("pexels") ? "Pexels" : "Pixabay"), true);
            if (kv::text::strip(key).empty()) continue;
            const auto saved = kvbase::footage_keys::save_key(creds, vendor, key);
            // A refused key is reported and the loop goes on, so the other vendor is still asked
            // about.
            say_to(out, "install: " + (saved.refusal.empty() ? saved.note + " " + saved.check : saved.refusal));
        }
    }

    // This value stays when the checks cannot be started at all, so the record and the final event
    // then say "not ready" instead of passing for a clean run.
    int doctor = 127;
    try {
        kv::proc::Options po;
        po.cwd = R;
        // The settings file is named outright, so the checks judge the one this run has just
        // saved. Their output is passed on line by line after they end.
        const auto ran = kv::proc::run({episode.string(), "--config", cfg_path.string(), "doctor"}, po);
        for (const std::string& line : kv::text::splitlines(ran.output)) say_to(out, line);
        doctor = ran.code;
    } catch (const std::exception& e) {
        say_to(out, std::string("install: the checks could not be run: ") + e.what());
    }
    Json state{{"doctor_exit", doctor}, {"last_run", kv::clock::stamp("%Y-%m-%d %H:%M:%S")}};
    kv::fs::atomic_write(R / STATE_FILE, kv::json::dumps(state, indented()) + "\n");
    event(Json{{"event", "step"}, {"label", "checks"}, {"done", 4}, {"total", 5}});

    try {
        // After an update this brings up the new version's interface; with none running it ends at once.
        fs::create_directories(R / "logs", ec);
        // The interface has to outlive the installer, so it is started detached, with its output
        // going to logs/ui.log and not to this run's.
        kv::proc::Options po;
        po.cwd = R;
        po.detached = true;
        po.output = kv::proc::Output::File;
        po.log_file = R / "logs" / "ui.log";
        kv::proc::Child::start({episode.string(), "ui", "--replace"}, po);
    } catch (const std::exception& e) {
        say_to(out, std::string("install: the interface could not be started: ") + e.what());
    }
    event(Json{{"event", "step"}, {"label", "interface"}, {"done", 5}, {"total", 5}});
    // Readiness rests on the checks alone: exit code 0 gives true, any other gives false, even if
    // the interface started.
    event(Json{{"event", "install_done"}, {"ready", doctor == 0}});
    say_to(out, fmt::format("install: done - start Korvane with {}", (R / "program" / "episode").string() + " ui"));
    return 0;
}

}  // namespace installer
