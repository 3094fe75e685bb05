#pragma once
// Stand-in for the build gates' one word counter until the gates land in this branch.
#include <string_view>

namespace kvbase::write_gates {

// Narration words of a script in the chunk format: CHUNK header lines left out, text before the first
// header belonging to no chunk, words counted as runs of letters, digits and apostrophes.
long long script_word_count(std::string_view text);

}  // namespace kvbase::write_gates
