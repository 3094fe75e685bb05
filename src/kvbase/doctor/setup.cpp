// Checks 7 to 9: the toolkit and factory folders, the genre profile in force and the writer's prompt. They
// read the settings, test folders for entries, load the profile and build the prompt in memory; nothing else.
#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "common/fs.h"
#include "common/interrupt.h"
#include "common/json.h"
#include "common/text.h"
#include "kvbase/config.h"
#include "kvbase/doctor.h"
#include "kvbase/doctor/common.h"
#include "kvbase/errors.h"
#include "kvbase/genre_profile.h"
#include "kvbase/genres.h"
#include "kvbase/steps.h"
#include "kvbase/write_gates.h"
#include "kvbase/write_prompts.h"

namespace kvbase::doctor {

namespace fs = std::filesystem;
using Json = kv::json::Json;

namespace {

// A folder setting: text (trimmed), "" when absent or null; anything else fails the check.
std::string folder_setting(const config::Config& cfg, const std::string& key) {
    // Null gives "", which is_folder then rejects, so an unset folder is reported as a fault of
    // that folder. A value of the wrong type throws instead, and run() reports the whole check as
    // failed.
    const Json v = cfg.get(key);
    if (v.is_null()) return "";
    if (!v.is_string()) throw std::invalid_argument(fmt::format("{} is not text", key));
    return kv::text::strip(v.get_ref<const std::string&>());
}

// A list of entry names: empty when absent, null or empty; an entry that is not text fails the check.
std::vector<std::string> names_setting(const config::Config& cfg, const std::string& key) {
    const Json v = cfg.get(key);
    std::vector<std::string> names;
    // Empty text is accepted as an empty list; any other text falls through to the error below.
    if (v.is_null() || (v.is_string() && v.get_ref<const std::string&>().empty())) return names;
    if (!v.is_array()) throw std::invalid_argument(fmt::format("{} is not a list", key));
    for (const Json& entry : v) {
        if (!entry.is_string()) throw std::invalid_argument(fmt::format("an entry of {} is not text", key));
        names.push_back(entry.get<std::string>());
    }
    return names;
}

// False for an empty path and for one that cannot be examined, so both come out as "not a folder"
// and not as an exception.
bool is_folder(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

// The entries of `names` that nothing in `folder` answers to (a file or a folder counts), in list order.
std::vector<std::string> missing_in(const std::string& folder, const std::vector<std::string>& names) {
    // A name may contain a subfolder, as in "a/b.txt", since it is simply joined to the folder. An
    // entry that cannot be examined counts as missing.
    std::vector<std::string> missing;
    for (const std::string& name : names) {
        std::error_code ec;
        if (!fs::exists(fs::path(folder) / name, ec)) missing.push_back(name);
    }
    return missing;
}

// Stops after `most` items and leaves no sign of the cut; the default sets no limit.
std::string joined(const std::vector<std::string>& items, std::size_t most = std::string::npos) {
    std::string out;
    for (std::size_t i = 0; i < items.size() && i < most; ++i) out += (i ? ", " : "") + items[i];
    return out;
}

// A profile's text value; "" when absent; anything else fails the check.
std::string profile_text(const Json& profile, const char* key) {
    const auto it = profile.find(key);
    // A null value is treated like an absent key, so only a value of another type makes the check
    // fail.
    if (it == profile.end() || it->is_null()) return "";
    if (!it->is_string()) throw std::invalid_argument(fmt::format("the genre profile's {} is not text", key));
    return it->get<std::string>();
}

}  // namespace

// check_genre and check_writer both ask here, so the two judge the same genre.
std::string _genre_in_force(const config::Config& cfg) {
    return config::effective_genre(&cfg, nullptr);
}

// Looks at both folders before adding its single finding, so one run shows everything that is
// wrong with either. A list of required files is read only when its folder exists, so an
// ill-formed list goes unreported until then.
void check_toolkit(const config::Config& cfg, std::vector<Finding>& out) {
    const std::string toolkit = folder_setting(cfg, "tools.template_dir");
    const std::string factory = folder_setting(cfg, "tools.factory_dir");
    std::vector<std::string> details, fix;
    // Set by either folder and never cleared, so one fault is enough to fail the check.
    bool fault = false;
    if (!is_folder(toolkit)) {
        details.push_back(fmt::sprintf("tools.template_dir is %s - not a folder", kv::text::repr(toolkit)));
        fix.push_back(
            "Set tools.template_dir in your settings to the program's toolkit folder (left empty, episode "
            "uses the one beside it).");
        fault = true;
    } else {
        const std::vector<std::string> names = names_setting(cfg, "tools.required_template_files");
        const std::vector<std::string> missing = missing_in(toolkit, names);
        details.push_back(fmt::sprintf("toolkit: %s", toolkit));
        // Missing names are drawn from names, so the subtraction cannot go below zero: 10 expected
        // with 3 missing gives "7 of 10".
        details.push_back(fmt::sprintf("%d of %d expected files present",
                                       static_cast<int>(names.size() - missing.size()),
                                       static_cast<int>(names.size())));
        if (!missing.empty()) {
            // Shows at most eight names; the count above still tells how many are absent.
            details.push_back(fmt::sprintf("missing: %s", joined(missing, 8)));
            fix.push_back("Point tools.template_dir at a complete episode folder, or remove the");
            fix.push_back("files you do not use from tools.required_template_files in the config.");
            fault = true;
        }
    }
    if (!is_folder(factory)) {
        details.push_back(fmt::sprintf("tools.factory_dir is %s - not a folder", kv::text::repr(factory)));
        fix.push_back(
            "Set tools.factory_dir in your settings to the program's factory folder (left empty, episode "
            "uses the one beside it).");
        fault = true;
    } else {
        const std::vector<std::string> names = names_setting(cfg, "tools.required_factory_files");
        const std::vector<std::string> missing = missing_in(factory, names);
        details.push_back(fmt::sprintf("installer: %s", factory));
        if (!missing.empty()) {
            details.push_back(fmt::sprintf("missing: %s", joined(missing)));
            // Lists all the required files, not just the missing ones, because the advice
            // describes the folder to look for.
            fix.push_back(fmt::sprintf("Point tools.factory_dir at the folder holding %s.", joined(names)));
            fault = true;
        }
    }
    out.emplace_back(7, "toolkit", fault ? MISSING : PASS, std::move(details), std::move(fix),
                     "point episode at a complete toolkit");
}

// Collects the names offered when the configured genre is not found. Each .json file is actually
// loaded, so only profiles that load are suggested.
std::vector<std::string> _genres_found(const config::Config& cfg) {
    std::vector<std::string> names;
    for (const std::string& dir : cfg.genre_search_dirs()) {
        for (const std::string& entry : kv::fs::list_dir(dir)) {
            if (!kv::text::endswith(entry, ".json")) continue;
            try {
                genres::load((fs::path(dir) / entry).string());
            } catch (const errors::KVError&) {
                continue;  // a settings file or a broken profile is no choice
            }
            // Drops the 5 characters of ".json", so "calm.json" is offered as "calm", the form in
            // which the setting takes a name.
            names.push_back(entry.substr(0, entry.size() - 5));
        }
    }
    // Sorting has to come first because unique removes only neighbouring duplicates. A name
    // present in several search folders is then offered once.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// Turns the genre into a file, looks for a misplaced "genre" setting, loads the profile and last
// checks that its style is filled in. Each step returns with its own finding on failure, so only
// the first problem is shown.
void check_genre(const config::Config& cfg, std::vector<Finding>& out) {
    const std::string title = "genre profile";
    // May be overwritten below with the full path of the file found, which is why the message
    // about the misplaced setting asks for the genre in force again.
    std::string genre = _genre_in_force(cfg);
    const std::string where = cfg.path.empty() ? std::string("your settings") : cfg.path;
    // A bare name is loaded from the folders every step searches, so the doctor and the writer agree on
    // which file the genre is.
    if (!kv::text::endswith(kv::text::lower(genre), ".json") && genre.find('/') == std::string::npos) {
        // Folders are tried in search order and the first match ends the loop, so a profile in an
        // earlier folder hides one of the same name in a later folder. A genre that has a slash or
        // ends in .json skips this search and goes to the loader as written.
        bool found = false;
        const std::vector<std::string> dirs = cfg.genre_search_dirs();
        for (const std::string& dir : dirs) {
            std::error_code ec;
            const fs::path candidate = fs::path(dir) / (genre + ".json");
            // Accepts only a regular file or a link to one, so a folder that happens to be called
            // <genre>.json is passed over.
            if (fs::is_regular_file(candidate, ec)) {
                genre = candidate.string();
                found = true;
                break;
            }
        }
        // Here genre still holds the bare name, so the message can add .json to it to show which
        // file was looked for.
        if (!found) {
            out.emplace_back(8, title, MISSING,
                             std::vector<std::string>{
                                 fmt::sprintf("there is no genre profile called %s", kv::text::repr(genre)),
                                 fmt::sprintf("looked for %s.json in: %s", genre, joined(dirs))},
                             std::vector<std::string>{fmt::sprintf(
                                 "set %s in %s to one of: %s   (kv_install --genre <name> does it)",
                                 config::key_name(cfg, "format.genre"), where, joined(_genres_found(cfg)))},
                             "fix the genre profile");
            return;
        }
    }
    // A top-level "genre" is read by nothing: the genre is format.genre.
    const Json* stray = cfg.from_installer ? nullptr : cfg.find("genre");
    // This fails the check even when format.genre names a good profile, because the user's choice
    // would otherwise be ignored without a word. A value that is not text is let through.
    if (stray != nullptr && stray->is_string()) {
        const std::string meant = kv::text::strip(stray->get<std::string>());
        out.emplace_back(
            8, title, MISSING,
            std::vector<std::string>{
                fmt::sprintf("the setting \"genre\" (%s) is ignored: nothing reads a top-level \"genre\"",
                             kv::text::repr(meant)),
                fmt::sprintf("the genre in force is %s, from format.genre", _genre_in_force(cfg))},
            std::vector<std::string>{fmt::sprintf("Move it to format.genre in %s:  \"format\": {\"genre\": "
                                                  "\"%s\"}  (or run  kv_install --genre %s)",
                                                  where, meant, meant)},
            "set format.genre in place of the ignored \"genre\"");
        return;
    }
    // Declared outside the try because the profile and its source are still needed after loading.
    // A refusal brings its own reason and fix, which are shown unchanged.
    genres::Loaded loaded;
    try {
        loaded = genres::load(genre);
    } catch (const errors::KVError& e) {
        out.emplace_back(8, title, MISSING, std::vector<std::string>{e.why()},
                         std::vector<std::string>{e.fix()}, "fix the genre profile");
        return;
    }
    // Built before the style is judged because a pass and an unfinished profile both show these
    // lines.
    std::vector<std::string> details{fmt::sprintf("profile: %s", genres::describe(loaded.profile)),
                                     fmt::sprintf("from: %s", loaded.source),
                                     fmt::sprintf("available: %s", joined(genres::available()))};
    // Joined so that one search covers both values: the marker in either of them fails the check.
    // A profile that lacks both gives "" and passes this test.
    const std::string style = profile_text(loaded.profile, "voice") + profile_text(loaded.profile, "cadence");
    if (style.find("NOT CONFIGURED") != std::string::npos) {
        details.push_back("the voice and cadence are not filled in, so the writer has");
        details.push_back("no house style and every episode would sound different");
        out.emplace_back(
            8, title, MISSING, std::move(details),
            std::vector<std::string>{
                "Copy genres/sleep_documentary.json to genres/<your name>.json,",
                fmt::sprintf("rewrite it for your series, then set %s in your settings to <your name>",
                             config::key_name(cfg, "format.genre"))},
            "write a genre profile for your series");
        return;
    }
    out.emplace_back(8, title, PASS, std::move(details));
}

// The finding is a pass however the prompt build ends; a failure there only adds a line to the
// details. The build is a trial in memory, and only its figures are reported.
void check_writer(const config::Config& cfg, std::vector<Finding>& out) {
    std::vector<std::string> details{
        "attach and Run: attach your script on the episode page; the footage plan, the",
        "chapters and the upload page are made from it, and one button runs the episode",
        "no account, no key and no package are involved - nothing is sent anywhere"};
    // The writer's modules are linked into this program, so there is nothing that could fail to load.
    const std::string genre = kv::text::strip(_genre_in_force(cfg));
    try {
        // Each step feeds the next: the profile gives the shape, the shape gives the rules, and
        // the prompt needs all three. A failure at any of them skips the line with the figures.
        const genre_profile::GenreProfile profile = genre_profile::load(genre, cfg.genre_search_dirs());
        const write_gates::Shape shape = write_gates::resolve_shape(&profile, &cfg);
        const std::vector<std::string> rules = write_gates::describe_rules(shape);
        const std::string prompt = write_prompts::system_brief(profile, shape, rules);
        // The length goes through grouped, so 12345 is shown as 12,345 characters.
        details.push_back(fmt::sprintf("prompt for %s builds: %s characters, %d chunks in %d parts",
                                       profile.id,
                                       detail::grouped(static_cast<long long>(kv::text::len(prompt))),
                                       shape.chunk_count, static_cast<long long>(shape.parts.size())));
    } catch (const kv::Interrupted&) {
        // Let through so that run() can end the whole run; the general handler below must not turn
        // an interrupt into a detail line.
        throw;
    } catch (const errors::KVError& e) {
        // Caught ahead of the general handler so that the message can point at the genre profile;
        // other exceptions are shown with their kind as well as their text.
        details.push_back(
            fmt::sprintf("the prompt cannot be built until the genre profile loads (%s)", e.what()));
    } catch (const std::exception& e) {
        details.push_back(
            fmt::sprintf("the prompt cannot be built yet: %s: %s", steps::error_kind(e), e.what()));
    }
    out.emplace_back(9, "writer", PASS, std::move(details));
}

}  // namespace kvbase::doctor
