#pragma once
// Our own installers: the machine check and install of `kv_install` (and `episode setup`), storing a stock
// key, the full installer that lays down an install root's settings, launchers and record, and the
// uninstaller's plan and removal. Packages are only ever installed through `apt-get` found on PATH, and only
// as root; every file written lies under the install root, the settings file, the workspace or the
// credentials file.
#include <functional>
#include <istream>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

namespace installer {

using Json = nlohmann::ordered_json;
using Say = std::function<void(const std::string& line)>;

inline constexpr const char* PACKAGES_FILE = "packages.txt";    // in <install root>/install/
inline constexpr const char* STATE_FILE = "install_state.json";  // in the install root
inline constexpr const char* SPEECH_SERVER = "http://127.0.0.1:7860/";
inline constexpr const char* JUDGE_SERVER = "http://127.0.0.1:7870/";

// The run-time package list of an install root: one name a line, blanks and "#" lines left out.
std::vector<std::string> package_list(const std::string& install_root);
// The names of `names` that dpkg-query (on PATH) does not report installed; `why` is set when it could not
// be asked (then every name counts as missing).
std::vector<std::string> missing_packages(const std::vector<std::string>& names, std::string* why = nullptr);
// The install command as a buyer types it.
std::string apt_command(const std::vector<std::string>& names);

// What the check and install may ask of the machine; tests replace them.
struct Machine {
    std::function<bool()> is_root;      // default: the effective user is root
    std::function<bool()> at_terminal;  // default: standard input is a terminal
    // A question answered with one line ("" for no answer); `secret` reads it without echo.
    std::function<std::string(const std::string& question, bool secret)> ask;
};
Machine real_machine();

// `kv_install`'s options (`episode setup` uses the same with `may_install` false).
struct Options {
    bool non_interactive = false;
    bool check_only = false;
    std::string install_root;  // empty: this copy's own
    std::string output_root;
    std::string voice_clip;
    std::string genre;
    bool may_install = true;  // false: missing packages are only named
    // The command and option that gave `output_root`, as refusals name it.
    std::string output_root_option = "kv_install --output-root";
};

// The check, and without `check_only` the install and the check again. Lines go to `out`, the three-line
// refusals to `err`. Answers the exit status.
int kv_install(const Options& options, const Say& out, const Say& err, const Machine& machine = real_machine());
// Installs the missing packages through apt-get as the options and the machine allow, or names the
// command; answers what was tried when they stay missing, "" when they went in.
std::string install_packages(const std::vector<std::string>& missing, const Options& options, const Say& out,
                             const Machine& machine);
// The three-line refusal of a value given for `option` (a command and its option, as typed) that holds a
// character no name holds (the rule of every name a user gives); "" when it holds none. `thing` names what
// the value is ("folder", "file", "genre").
std::string name_refusal(const std::string& value, const std::string& option, const std::string& thing,
                         const std::string& placeholder);
// `kv_install --set-key VENDOR`: one line of `in` is the key.
int set_key(const std::string& vendor, const Say& out, const Say& err, const Machine& machine = real_machine());
// The command line of `kv_install` (argv without the program name).
int kv_install_main(const std::vector<std::string>& args, const Say& out, const Say& err);

// Writes `<root>/launch_tts.sh` and `<root>/launch_vision.sh` when missing; answers the names written.
std::vector<std::string> write_launchers(const std::string& root);

// `install/install`'s command line.
int install_main(const std::vector<std::string>& args, const Say& out, const Say& err,
                 const Machine& machine = real_machine());

// --- the uninstaller ---
struct Entry {
    std::string kind;  // "dir" or "file" (a link is a "file": it is removed as a link)
    std::string path;
    std::string note;
};
std::vector<Entry> plan(const std::string& root, bool films, bool program, bool engines, bool settings);
unsigned long long folder_bytes(const std::string& path);
std::string human(unsigned long long n);
// Why `root` is no install root the uninstaller may remove, "" when it is one.
std::string not_a_root(const std::string& root);
// Removes the plan of 0 1 1 0 once `wait_pid` has ended; lines go to `say`. Answers the exit status.
int remove_install(const std::string& root, long wait_pid, const Say& say);
int uninstall_main(const std::vector<std::string>& args, const std::string& self, const Say& out,
                   const Say& err);

}  // namespace installer
