/*
 * Joins the compiler's predefined version, date and time macros into one line.
 */
#include "common/build_info.h"

namespace kv {

std::string runtime_line() {
    return std::string("C++ (g++ ") + __VERSION__ + "), built " + __DATE__ + " " + __TIME__;
}

}  // namespace kv
