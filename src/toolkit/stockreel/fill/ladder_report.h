// The ladder report clips/_ladder_report.json: the ladder's memory between runs (which folders' ladders
// ended for their present searches), what each rung took this run, every folder's grades and the folders
// left empty with every search answered. The next run, the clips step and the montager read it.
#pragma once

#include <string>
#include <vector>

#include "common/json.h"

namespace stockreel {

// The report as it would be written now, `empty_now` being the folders still empty.
kv::json::Json ladder_report(const std::vector<std::string>& empty_now);
// Writes the report whole; any failure leaves the old one in place without a word. Ctrl+C passes through.
void write_ladder_report(const std::vector<std::string>& empty_now);

}  // namespace stockreel
