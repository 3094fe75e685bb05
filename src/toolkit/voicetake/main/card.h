#pragma once
// The card's pause point as the pass calls it.
#include <functional>
#include <string>

namespace voicetake {
bool card_turn(const std::string& stage, const std::function<bool()>& stop);
}
