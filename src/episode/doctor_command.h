#pragma once
// `episode doctor`: what this machine has for making films, and what to fix in which order.
#include <string>
#include <vector>

#include "kvbase/doctor.h"

namespace episode_doctor {

// The findings as the command prints them, closing line included ("READY - ..." or "NOT READY - ...").
std::string render(const std::vector<kvbase::doctor::Finding>& findings, bool ready);

// Runs the checks with the settings file `config_path` ("" for the one in force; the built-in defaults when
// there is none) and prints them. 0 when ready, 1 otherwise; a settings file that cannot be read is a
// KVError.
int run(const std::string& config_path);

}  // namespace episode_doctor
