#pragma once
// The voice preset table's face towards the toolkit environment: a kept voice setting's engine fields.
#include <string_view>

#include "common/json.h"

namespace kvbase::voice_presets {

// The names of the kept voice settings the interface offers.
inline constexpr std::string_view PRESET_NAMES[] = {"as_shipped", "slower", "faster",
                                                    "calmer",     "warmer", "slower_calmer"};

// A new mapping of the named setting's engine fields (surrounding white space ignored); empty for
// "as_shipped", an empty name and a name the table does not hold.
// The engine fields of the presets come with the voice preset table: until then a known preset other than
// "as_shipped" is refused with a KVError, so a chosen voice is never silently dropped.
kv::json::Json params_for(std::string_view name);

}  // namespace kvbase::voice_presets
