/*
 * Holds the run's one state; a reset assigns over it, so references to it stay valid.
 */
#include "toolkit/stockreel/state.h"

namespace stockreel {

State& state() {
    static State s;
    return s;
}

void reset_state() {
    state() = State{};
}

}  // namespace stockreel
