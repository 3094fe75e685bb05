#pragma once
// The reading of a script's English as the plan takes the script in: made once from the chunks the plan is
// made from, and kept beside the plan once the plan's own script (plan/script.txt) is written, so that every
// later stage loads it instead of reading the script again.
#include <filesystem>
#include <string>
#include <vector>

#include "kvbase/english.h"

namespace kvbase::script_reading {

// The reading of the chunks as the plan numbers them: chunk i + 1 says bodies[i].
english::Reading of_bodies(const std::vector<std::string>& bodies);

// Keeps `reading` as the reading of <plan_dir>/script.txt when that script says the same sentences in the
// same chunks; otherwise the kept reading of that script, made and kept when there is none. Answers the
// reading kept; `reading` itself when the folder has no script. A folder that cannot be written keeps
// nothing, and the next stage makes the reading again.
english::Reading keep(const std::filesystem::path& plan_dir, english::Reading reading);

}  // namespace kvbase::script_reading
