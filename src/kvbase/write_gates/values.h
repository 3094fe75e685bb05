#pragma once
// Readings of JSON values shared by the build gates' files: truthiness, the whole-number reading and the
// literal form ("%r") that refusal texts show. Internal to the build gates.

#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"

namespace kvbase::write_gates::values {

using Json = kv::json::Json;

// Present and not null, false, zero, an empty text, an empty list or an empty map.
using kv::json::truthy;
// An integer counts as itself, a real is cut toward zero, a text holding a whole decimal number (sign and
// surrounding white space allowed) is read, true and false count 1 and 0; anything else: nothing.
std::optional<long long> whole(const Json& v);
// The same for reals; a text holding a decimal real is read.
std::optional<double> real(const Json& v);
// The empty text or the empty list (nlohmann counts no text as empty, so ask this).
bool empty_text_or_list(const Json* v);
// An integer as a value check sees it: integers, true and false; 95.0 is not one.
std::optional<long long> integer(const Json* v);
// Python's repr of the value: 'text' (or "text" when it holds ' and no "), 12, 1.5, None, True, [..], {..}.
std::string literal(const Json& v);
// Python's str of the value: a text as it stands, anything else as its literal.
std::string text_of(const Json& v);
// The member of an object, or nullptr (also when `record` is not an object).
const Json* member(const Json& record, const std::string& key);
// A dotted walk through nested objects ("format.chunks"), or nullptr.
const Json* walk(const Json* node, const std::string& dotted);

// Python's str operations with a fast path for plain ASCII text, which is what narration almost always is;
// any text with a character above ASCII takes the general route.
bool is_ascii(std::string_view s);
std::string strip(std::string_view s);
std::string lower(std::string_view s);
std::size_t length(std::string_view s);
// The first n code points (Python's s[:n], n may be negative).
std::string head(std::string_view s, long long n);

}  // namespace kvbase::write_gates::values
