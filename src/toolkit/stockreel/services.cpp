/*
 * Holds the run's one set of services, built on the first call.
 */
#include "toolkit/stockreel/services.h"

namespace stockreel {

Services& services() {
    static Services s;
    return s;
}

}  // namespace stockreel
