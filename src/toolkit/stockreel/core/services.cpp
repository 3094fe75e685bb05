/*
 * Hands every caller the same Services object, built on first use.
 */
#include "toolkit/stockreel/core/services.h"

namespace stockreel {

Services& services() {
    static Services s;
    return s;
}

}  // namespace stockreel
