#pragma once
// The one refusal of the interface's setup and script modules: a value that cannot be used, carrying one
// sentence for the buyer (lower case, no final full stop). The routes catch exactly this and answer it as a
// problem whose why is the sentence; every other failure is the route's crash path.
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/text.h"

namespace ui {

class Refusal : public std::invalid_argument {
  public:
    explicit Refusal(const std::string& sentence) : std::invalid_argument(sentence) {}
};

using kv::text::control_character;
using kv::text::name_character;

}  // namespace ui
