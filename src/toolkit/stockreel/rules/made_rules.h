// Made things in the human world: the judge's sentence saying a frame holds nothing made, and whether a
// folder wants a made thing in every frame. A frame is refused only when both hold.
#pragma once

#include <string>
#include <string_view>

#include "common/json.h"
#include "toolkit/stockreel/core/state.h"

namespace stockreel {

// The lowered text with "man" or "human" joined to "made" (by a hyphen, a space or nothing) read as "made".
std::string _made_as_made(std::string_view text);

// True when the caption entry's sentence denies a made thing ("no visible man-made structures"); false for
// anything but an entry object.
bool _denies_made(const kv::json::Json& cap);

// True when the folder wants a made thing in every frame: in the human world, a card headed by a built kind
// that is no open kind and names no creature, or a zone not headed by a landform that has must words.
bool _wants_made(const TextList& own, const TextList& must, const TextList& subj = {});

}  // namespace stockreel
