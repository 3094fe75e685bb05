// Linked into every test program: the helper servers it starts, however detached, end with it (see
// kv::proc::exit_with_owner), so a test ended at its time-out leaves none behind.
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

const bool OWNER_SET = [] {
    return ::setenv("KV_STANDIN_OWNER", std::to_string(::getpid()).c_str(), 1) == 0;
}();

}  // namespace
