#pragma once
// The interface's start-up (`episode ui`): its options, the console and the page log, the server on
// 127.0.0.1 and the page shown in the default browser or only announced.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace kv_ui {

inline constexpr int DEFAULT_PORT = 8733;
inline const std::string RULE(66, '-');
inline constexpr int MAX_PORT = 65524;  // so that all twelve ports tried stay valid
inline constexpr double BROWSER_DELAY = 0.4;

struct Args {
    int port = DEFAULT_PORT;
    std::string config;
    bool no_browser = false;
    bool browser = false;
    bool window = false;
    bool setup = false;
    bool uninstall = false;
    bool replace = false;
};

// The option parser "episode ui", filling `args`.
std::unique_ptr<CLI::App> build_parser(Args& args);

// The whole start-up; `argv` none reads the process's own words after "ui" (none here: the front end
// passes them). Answers the exit status: 0, 1, 2, or 143/129 when SIGTERM/SIGHUP ended the serving.
int main(std::optional<std::vector<std::string>> argv);

// Printed lines can be seen: standard output is a terminal.
bool has_console();
// <LOCALAPPDATA or APPDATA or HOME>/Korvane/ui.log, its folder made.
std::string log_path();
// Printed when `console`, always appended to the page log as "%Y-%m-%d %H:%M:%S  text".
void note(const std::string& text, bool console = true);
// A standard output or error that is not open gets the page log (else /dev/null); true when one was given.
bool windowless_streams();
// Opens `target` from a detached thread after BROWSER_DELAY: $BROWSER's commands in turn, else xdg-open.
void open_in_browser(const std::string& target);

}  // namespace kv_ui
