#pragma once
// A reader of the small literals a program text may hold: lists, maps, quoted texts and whole numbers, as a
// Python literal writes them. Nothing in the text is run; anything beyond those forms is refused.

#include <stdexcept>
#include <string_view>

#include "common/json.h"

namespace toolkit::literal {

// What the text holds, with map keys as texts. Lists are "[...]", maps "{key: value, ...}" (a trailing comma
// allowed in both), texts single- or double-quoted with Python's escapes, whole numbers with an optional
// sign; blanks, tabs and line ends between them. Throws std::runtime_error naming the character position
// (counted from 0) of anything else: a name, a call, a real, a key that is not a text, a text left open.
kv::json::Json parse(std::string_view text);

}  // namespace toolkit::literal
