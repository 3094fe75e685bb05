#pragma once
// JSON reading into insertion-ordered values, and a writer whose output is byte for byte what
// Python 3's json.dumps gives, so files stay stable against ones stored earlier.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

namespace kv::json {

using Json = nlohmann::ordered_json;

// The deepest nesting of arrays and objects read or written (Python itself gives up near 1000). A deeper
// text is no JSON here, so no value read ever overflows the stack of a copy, which recurses, or is refused
// by the writer.
inline constexpr int MAX_DEPTH = 5000;

// ---- reading ----------------------------------------------------------------------------

enum class Bom {
    allow,   // a leading UTF-8 byte-order mark is skipped
    refuse,  // a leading byte-order mark makes the text invalid
};

struct ParseOptions {
    Bom bom = Bom::allow;
};

// Outcome of a reading function that never throws: `value` is null and `error` says why when
// reading or parsing failed.
struct ParseResult {
    Json value;
    std::string error;
    bool ok() const { return error.empty(); }
    explicit operator bool() const { return ok(); }
};

// Thrown by the throwing forms; what() is the same reason the looking forms give.
class ParseError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Parses UTF-8 text. Invalid UTF-8, trailing garbage, an empty text and nesting deeper than MAX_DEPTH are
// errors.
ParseResult try_parse(std::string_view text, const ParseOptions& options = {});
// True when the text's arrays and objects nest deeper than MAX_DEPTH (brackets inside strings aside).
bool too_deep(std::string_view text);
Json parse(std::string_view text, const ParseOptions& options = {});

// Reads the whole file as bytes and parses it; a file that cannot be opened or read is an error.
ParseResult try_load(const std::filesystem::path& path, const ParseOptions& options = {});
Json load(const std::filesystem::path& path, const ParseOptions& options = {});

// ---- reading values ---------------------------------------------------------------------

// Python's truth of a value: null, false, 0, 0.0, "", [] and {} are false, and so is no value (nullptr).
bool truthy(const Json* value);
inline bool truthy(const Json& value) {
    return truthy(&value);
}
// The member `key` of an object, or nullptr (also when `object` is nullptr or not an object).
const Json* member(const Json* object, std::string_view key);

// ---- writing ----------------------------------------------------------------------------

struct DumpOptions {
    // nullopt: everything on one line. n >= 0: one member per line, n spaces per level
    // (0, or a negative n, gives line breaks without indentation, as in Python).
    std::optional<int> indent;
    // Escape every character outside ASCII as \uXXXX (surrogate pairs beyond the BMP).
    bool ensure_ascii = true;
    // nullopt: (", ", ": ") without indent, (",", ": ") with it. {",", ":"} is the compact form.
    std::optional<std::pair<std::string, std::string>> separators;
    bool sort_keys = false;
};

// Writes `value` exactly as Python's json.dumps(value, indent=..., ensure_ascii=...,
// separators=..., sort_keys=...) would: floats as Python's repr (171.0, 1e-05, 1e+16),
// NaN/Infinity/-Infinity for non-finite floats. No final newline.
// Throws std::invalid_argument for a string that is not valid UTF-8, a binary value, or a value
// nested more than MAX_DEPTH levels deep.
std::string dumps(const Json& value, const DumpOptions& options = {});

// The canonical text of a value, for fingerprints that two programs must agree on to the character: keys
// sorted at every level, ", " and ": ", every character outside ASCII escaped, floats as Python writes them.
std::string canonical_text(const Json& value);

// Appends the same text to `out` (saves a copy when building a larger text).
void dump_to(std::string& out, const Json& value, const DumpOptions& options = {});

}  // namespace kv::json
