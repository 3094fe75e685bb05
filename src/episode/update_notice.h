#pragma once
// The daily version check at the start of an `episode` command.
#include <string>
#include <vector>

namespace episode_update_notice {

// Loads the settings (`config_path`, "" for the ones in force; none needed), and when the check is switched
// on asks the feed (at most once within its interval) and answers the notice lines to print first. A settings
// file that cannot be read skips the check: the command itself reports it.
std::vector<std::string> start_check(const std::string& config_path);

// `episode update`: the one-press update with the settings file `config_path`; `yes` installs without asking.
// A refusal is printed in the three lines on standard error, status 1.
int update(const std::string& config_path, bool yes);

}  // namespace episode_update_notice
