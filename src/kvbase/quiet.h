#pragma once
// How working children are started so that none opens a console window of its own. Here every process
// shares its terminal, so there is always a console: no creation flag is ever added, and the starts below
// pass every setting through unchanged but for the run's mark in the environment (common/owned.h).
#include <string>
#include <vector>

#include "common/proc.h"

namespace kvbase::quiet {

// The creation flag of a child whose console must have no window (a Windows value, never used here).
inline constexpr unsigned CREATE_NO_WINDOW = 0x08000000;

// True: this platform has no windowless-console question to ask, so the answer is "has a console".
bool has_console();
// The creation flags for a working child: 0 here.
unsigned flags();
// A copy of `argv`: there is no windowless interpreter to swap for a console one here.
std::vector<std::string> console_python(const std::vector<std::string>& argv);

// Starts a child and waits for it (kv::proc::run with the caller's settings unchanged).
kv::proc::Completed run(const std::vector<std::string>& argv, const kv::proc::Options& options = {},
                        kv::proc::Deadline deadline = kv::proc::FOREVER);
// Starts a child and returns it, not waited for. Throws kv::proc::StartError when it cannot start.
kv::proc::Child popen(const std::vector<std::string>& argv, const kv::proc::Options& options = {});

}  // namespace kvbase::quiet
