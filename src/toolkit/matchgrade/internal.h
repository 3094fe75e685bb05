#pragma once
// Readers of the values a shot row, a registry row or a header holds, as the grader's rules read them.

#include <optional>
#include <string>
#include <string_view>

#include "toolkit/matchgrade/matchgrade.h"

namespace matchgrade::detail {

// A whole number read as int() reads one: an integer, a real cut toward zero, text with white space around a
// whole number, true and false as 1 and 0. Nothing for anything else (null, lists, objects, other text, a
// real that is not finite or lies outside 64 bits).
std::optional<long long> whole_of(const Json& v);
// A real read as float() reads one: numbers, true and false, text holding a number. Nothing otherwise.
std::optional<double> real_of(const Json& v);
// A number as a double (true and false excluded); nothing for anything else.
std::optional<double> number_of(const Json& v);
// Text as it stands; any other value as its JSON text.
std::string text_of(const Json& v);
// A text member, "" when absent or null; any other value as its JSON text.
std::string text_member(const Json& object, std::string_view key);
// The member a caller must give; throws std::out_of_range naming the key.
const Json& need(const Json& object, std::string_view key);
// The member of an object, or nullptr.
const Json* get(const Json& object, std::string_view key);
// A count as "%d" prints it; absent, null or anything but a number reads 0.
long long count_of(const Json& object, std::string_view key);
// A share as a whole per cent; absent, null or anything but a number reads 0.
long long pct_of(const Json& object, std::string_view key);
// The member's truth (absent is false).
bool truthy_member(const Json& object, std::string_view key);

}  // namespace matchgrade::detail
