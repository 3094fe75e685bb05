// Two refusals only a frame can give: a black-and-white frame in a colour film, and an Earth sky over a film
// set in the cosmos. Both read the judge's sentence as the reject rules read it.
#pragma once

#include <string_view>

namespace stockreel {

// True when the sentence calls the frame black and white (or monochrome, grayscale, sepia).
bool _black_and_white(std::string_view caption_text);

// True when the world is exactly "cosmos" and the sentence puts a sky of the Earth's weather over the frame.
bool _earth_sky(std::string_view caption_text);

}  // namespace stockreel
