#pragma once
#include <string>

namespace kv {

// The line that names what this program was built with, fixed when it was compiled.
std::string runtime_line();

}  // namespace kv
