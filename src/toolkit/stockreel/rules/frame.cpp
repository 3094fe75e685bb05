/*
 * Searches the lower-cased caption with one shared pattern per refusal; an empty caption refuses
 * nothing, and the sky test also depends on the world of the run.
 */
#include "toolkit/stockreel/rules/frame.h"

#include "common/text.h"
#include "toolkit/stockreel/core/state.h"
#include "toolkit/stockreel/rules/vocab_rules.h"

namespace stockreel {

bool _black_and_white(std::string_view caption_text) {
    return !caption_text.empty() && BLACK_AND_WHITE().search(kv::text::lower(caption_text)).has_value();
}

bool _earth_sky(std::string_view caption_text) {
    if (state().WORLD != "cosmos" || caption_text.empty()) return false;
    return EARTH_SKY().search(kv::text::lower(caption_text)).has_value();
}

}  // namespace stockreel
