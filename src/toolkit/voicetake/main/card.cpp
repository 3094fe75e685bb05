#include "toolkit/voicetake/main/card.h"

namespace voicetake {

// Until the card's pause points are in the toolkit, a pause point finds no scheduler.
bool card_turn(const std::string&, const std::function<bool()>&) { return false; }

}  // namespace voicetake
