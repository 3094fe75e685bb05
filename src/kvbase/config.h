#pragma once
// The machine's settings: the complete defaults, the search for the one settings file in force, the
// installer's nested shape, the settings object read by dotted keys, and writing chosen values back.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "kvbase/errors.h"

namespace kvbase::config {

using Json = nlohmann::ordered_json;

inline constexpr int CONFIG_VERSION = 1;  // highest settings format this build reads
inline constexpr const char* CONFIG_NAME =
    "episode.config.json";  // flat file, and the overlay of an installer file
inline constexpr const char* INSTALLER_CONFIG_NAME = "config.json";  // the file the installer writes
// The installer's launcher in the install root, as every message names it.
inline constexpr const char* INSTALLER_SCRIPT = "INSTALL.sh";
inline constexpr const char* GENRE_DEFAULT = "sleep_documentary";    // genre in force when nothing names one

// The program folder: the folder of the running program (links resolved), which holds the front end and
// the "genres" folder. Fixed on first use.
std::string PROGRAM_DIR();
// The install root: the parent of PROGRAM_DIR, where the installer writes "config.json".
std::string INSTALL_ROOT();
// The complete flat default settings, in their fixed order. Never changed; copy it.
const Json& DEFAULTS();

// The folders this copy brings with it, each "" when it is not there: beside the program in an install
// ("genres", "toolkit", "factory" in PROGRAM_DIR), or, for a program where a build tree puts it
// (<build>/src/episode), the build's own toolkit and factory folders and the genres of the source tree the
// build was made from. A setting that names a folder always wins over these.
struct OwnFolders {
    std::string genres, toolkit, factory;
};
OwnFolders own_folders();
// The settings file `episode` reads without --config and `episode setup` writes: EPISODE_CONFIG, else the
// first existing file of the lookup, else "config.json" in the user's settings folder (~/.korvane).
std::string user_settings_path();

// An episode number as a buyer writes it, on a command line or in the page's address: plain digits with no
// sign and no leading zero, 1 up to the largest int; nullopt for anything else, never another number read
// loosely from it.
std::optional<int> episode_number_text(std::string_view text);
// A numbered folder is an episode once it holds its brief: one without (being made, or left by a maker that
// was ended) is never listed.
inline constexpr const char* BRIEF_FILE = "brief.json";
bool is_episode_folder(const std::string& dir);

// The settings object: `data` in the flat dotted shape, the file it belongs to, and whether that file had
// the installer's nested shape.
class Config {
  public:
    Json data;
    std::string path;
    bool from_installer = false;
    // The settings an installer-shaped file spells by their flat names (a flat file that took one entry in
    // the installer's shape): advice names them so.
    std::vector<std::string> flat_spelled;

    Config(Json data, std::string path, bool from_installer = false);

    // The value under a dotted key ("voice.server_url"), or `fallback` when a step is missing or passes
    // through a non-object. A key stored as null answers null.
    Json get(const std::string& dotted, const Json& fallback = nullptr) const;
    // Pointer to the stored value, or nullptr when absent (the same walk as `get`).
    const Json* find(const std::string& dotted) const;
    // A setting read as text: a string as stored, "" when absent or null, a number or true/false as its
    // JSON text, "" for a list or an object.
    std::string get_text(const std::string& dotted) const;
    // Stores `value` under a dotted key, creating missing objects on the way. Throws std::invalid_argument
    // (and changes nothing) when a value on the way exists but is not an object.
    void set(const std::string& dotted, Json value);

    // Absolute path of the workspace folder; KVError "no workspace is configured" when none is set.
    std::string workspace() const;
    // The workspace joined with the "episode_folder" pattern, every "{n}" replaced by `n`.
    std::string episode_dir(int n) const;
    // The number in a folder name that fits the pattern, or nullopt. Never touches the disk.
    std::optional<int> episode_number_from_dir(const std::string& name) const;
    // The "python" setting trimmed; when empty, the running program's own path.
    std::string python_exe() const;
    // Absolute path of a toolkit program in "tools.template_dir"; KVError when that is empty.
    std::string tool(const std::string& name) const;
    // The configured path under `configured_key` when something exists there, else the PATH hit, else the
    // first of "tools.search_dirs" holding `name`; "" when found nowhere.
    std::string find_binary(const std::string& name, const std::string& configured_key = "") const;
    // Folders searched for genre profiles, most specific first, repeats dropped.
    std::vector<std::string> genre_search_dirs() const;

    // Writes the whole of `data` to `path`, else to the overlay beside an installer-shaped file, else to
    // this object's own path; sets `path` to the file written and answers it. Throws the platform's error.
    std::string save(const std::string& path = "");
};

// The genre profile in force: the brief's "genre", else the settings' "format.genre", else GENRE_DEFAULT;
// "default" counts as unset at both steps. `cfg` and `brief` may be null.
std::string effective_genre(const Config* cfg, const Json* brief = nullptr);

// The refusal of a setting the steps cannot use: names the key, the value found (as JSON) and what it
// must be, and where to mend it.
errors::KVError unusable_setting(const Config& cfg, const std::string& key, const Json& value,
                                 const std::string& must);

// --- the settings file ---

// The path of the settings file that would be used (explicit, EPISODE_CONFIG, then the fixed places).
std::string find_config_path(const std::string& explicit_path = "");
// PROGRAM_DIR joined with CONFIG_NAME.
std::string default_config_path();
// CONFIG_NAME beside `config_path` (made absolute); beside PROGRAM_DIR when `config_path` is empty.
std::string overlay_path_for(const std::string& config_path);
// `base` merged with `over`: objects merge key by key, anything else replaces whole.
Json _deep_merge(const Json& base, const Json* over);
// The settings in force. KVError when the file is missing (with `required`), not JSON, not an object, or
// written by a newer version. Other read failures (a folder at the path) are the platform's error.
Config load(const std::string& explicit_path = "", bool required = true);
// A copy of the defaults, with default_config_path(), not installer-shaped.
Config fresh();

// --- the installer's shape ---

// True when `raw` holds "providers", "install_root" or "tunables" at its top level.
bool _looks_like_installer_config(const Json& raw);
// The value reached through `keys`, or nullopt when a step is missing or not an object, or the value is
// null or "".
std::optional<Json> _dig(const Json& raw, const std::vector<std::string>& keys);
// A new flat-shape object mapped from an installer-shaped one. A file that also holds flat settings at its
// top level (one edited by hand to the other shape) keeps those the installer's names leave unset.
Json _from_installer(const Json& raw);
// Flat key, and the name an installer-shaped file gives it, for every setting it names otherwise.
extern const std::vector<std::pair<std::string, std::string>> INSTALLER_NAMES;
// The name to give the flat setting `key` in advice about the settings file in use: its installer name in
// an installer-shaped file, the flat key itself in a flat one, where the file spells it flat, or when it has
// no other name.
std::string key_name(const Config& cfg, const std::string& key);

// --- writing back ---

// Flat key, and the key written instead into an installer-shaped file.
extern const std::vector<std::pair<std::string, std::string>> INSTALLER_KEY_NAMES;

// Merges the chosen pairs into the settings file in use (or the install root's "config.json") and replaces
// it atomically through "<target>.tmp". A file that exists but cannot be read, is not JSON or is not an
// object is refused with a KVError and left as it was. Answers the path written; `cfg` is not changed.
std::string save_values(const Config& cfg, const std::vector<std::pair<std::string, Json>>& pairs);
// The same merge into `target` itself; the installer's names are used when `from_installer` is set or the
// file has the installer's shape. The one settings writer of every program: one write at a time on this
// machine (the file's folder is locked for the read, merge and replace). A caller that works for a while
// between reading the settings and writing them passes the record it read (`as_read`, from
// stored_settings): a key whose stored value changed since is left with that newer value.
std::string save_values_to(const std::string& target, bool from_installer,
                           const std::vector<std::pair<std::string, Json>>& pairs,
                           const Json* as_read = nullptr);
// The refusal of every settings writer, before it writes: a KVError naming what stands at `target`, itself
// or at the end of its links, when that is no plain file (a device, a pipe, a folder, a socket, a loop of
// links); nothing when a file is there or nothing is.
void refuse_no_settings_file(const std::string& target);
// The record stored in `target` as the writer reads it: {} when there is no file; KVError as the writer's
// when it cannot be read or holds no object.
Json stored_settings(const std::string& target);
// Gives every brief in the workspace that names no genre (or "default") the chosen genre; answers the
// episode numbers stamped, in listing order.
std::vector<int> stamp_brief_genres(const Config& cfg, const std::string& genre);

// The workspace's write test of every writer that stores one: makes `folder` (an absolute path) when it is
// missing and tries it as an episode's first step would, a folder made in it and a file written there, both
// removed again. "" when episodes can be kept there, else the sentence why not ("episodes cannot be kept in
// <folder>: it is not a folder"); a folder made only for a refused test is removed again. A place that only
// looks like a folder (/proc/self) takes neither.
std::string make_workspace(const std::string& folder);

// --- path helpers shared by this package ---

// `path` made absolute against the working folder and normalised ("." and ".." resolved, no trailing "/").
std::string abspath(const std::string& path);
// The user's home folder: HOME, else the password database's entry.
std::string home_dir();

// For tests: makes PROGRAM_DIR (and so INSTALL_ROOT) answer `dir` from now on; "" restores the real one.
void set_program_dir_for_tests(const std::string& dir);

}  // namespace kvbase::config
