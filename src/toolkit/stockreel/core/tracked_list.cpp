#include "toolkit/stockreel/core/tracked_list.h"

#include <atomic>

namespace stockreel {

std::uint64_t fresh_stamp() {
    // Zero is never handed out, so a holder can use it for "no list yet".
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace stockreel
