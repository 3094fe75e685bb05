#pragma once
// The nested genre profile (schema 1): finding one by id or path, reading it, refusing it early with a
// reason when it cannot be used, and reading it afterwards with dotted paths.
//
// A profile holds everything that is true about a kind of programme (chunks, word band, parts, chapters,
// voice, arc, opening, ending, subjects, footage, gate switches, kit fields) and nothing about one episode.
// A profile that lacks, say, its ending would cost a whole pasted script to discover, so `load` refuses it
// in a second instead. Profiles are only read, never written. The format for people who write profiles is
// genres/PROFILE_FORMAT.md.
//
// Every refusal is a kvbase KVError (what, why, fix; exit code 1). Nothing here keeps state or caches.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/json.h"

namespace kvbase::genre_profile {

using Json = kv::json::Json;

// The only schema version this build reads.
inline constexpr long long SCHEMA_VERSION = 1;

// Keys each level must hold; a missing key is reported in the order of its list. Only presence counts:
// a key present with the value null is present.
inline constexpr std::array<std::string_view, 17> REQUIRED_TOP = {
    "schema_version", "id",     "display_name", "summary", "status", "evidence", "voice", "arc",  "structure",
    "opening",        "ending", "subject",      "footage", "pacing", "gates",    "kit",   "notes"};
inline constexpr std::array<std::string_view, 7> REQUIRED_VOICE = {
    "register", "person", "sentence_shape", "signature_cadence", "forbidden", "spelling", "numbers"};
inline constexpr std::array<std::string_view, 4> REQUIRED_STRUCTURE = {"chunk_count", "word_band", "parts",
                                                                       "chapters"};
inline constexpr std::array<std::string_view, 3> REQUIRED_SUBJECT = {"definition", "naming_rule", "count"};
inline constexpr std::array<std::string_view, 1> REQUIRED_KIT = {"fields"};

// The kit field types this build understands, in this order (matched exactly, letter case counts).
inline constexpr std::array<std::string_view, 3> KIT_TYPES = {"string", "string[]", "paragraph[]"};

// One entry of structure.parts: name "" when absent or empty, target_words 0 when absent, null or 0.
struct Part {
    std::string name;
    long long from_chunk = 0;
    long long to_chunk = 0;
    long long target_words = 0;

    bool operator==(const Part&) const = default;
};

// One loaded, validated profile. Only `load` makes one in the program; tests may build one directly.
class GenreProfile {
  public:
    GenreProfile(Json data, std::string path);

    Json data;                 // the parsed top-level object, whole and unchanged
    std::string path;          // the file it came from, as `load` resolved it
    std::string id;            // `id`, or "" when the key is absent
    std::string display_name;  // `display_name`, or `id` when the key is absent (a present "" stays "")

    // The value at a dotted path such as "structure.word_band.min", or `dflt` when a segment is missing
    // or meets something that is not an object. A key present with the value null gives null, not `dflt`.
    Json get(std::string_view dotted, const Json& dflt = nullptr) const;
    // The same walk without a copy: nullptr when the path does not lead to a value.
    const Json* find(std::string_view dotted) const;

    // Derived values, computed from `data` on each use (the whole-number reading throughout).
    long long chunk_count() const;                      // structure.chunk_count
    std::vector<Part> parts() const;                    // structure.parts in file order; [] when absent
    std::pair<long long, long long> word_band() const;  // (min, max) of structure.word_band
    // (aim_min, aim_max), each falling back to the band's min / max when absent, null or 0.
    std::pair<long long, long long> word_aim() const;

    // "%s (%s) - %d chunks, %d-%d words, %d parts": display name, id, chunk count, band, part count.
    std::string summary_line() const;
};

// The path to read: a name ending in ".json" (any letter case) is a path made absolute against the working
// folder; otherwise the first "<dir>/<id>.json" that exists among `search_dirs` (empty entries skipped),
// else the candidate in the first entry ("." when the list is empty). Never fails.
// `search_dirs` is the caller's ordered folder list (the settings' genre search folders).
std::string profile_path(std::string_view name_or_path, const std::vector<std::string>& search_dirs);

// Resolves, reads (UTF-8, a leading byte-order mark dropped), parses and validates one profile.
// Throws KVError on every fault; a profile that fails any check is never returned.
GenreProfile load(std::string_view name_or_path, const std::vector<std::string>& search_dirs);

// The ordered checks on a parsed top-level object; throws KVError at the first fault, returns normally
// when every check passes. `path` is named (without its folders) only by the first check.
// Besides the sixteen structural checks, a value that a reader of the profile takes as a number but that
// is not one (for example a text gates.consecutive_prefix_chars) is refused here, so no gate meets it.
void validate(const Json& raw, std::string_view path);

// The whole-number reading used by the checks and the derived values: a JSON integer counts as itself,
// a number with a fraction is cut toward zero, a text holding a decimal integer (blanks around it and a
// sign allowed) counts as that integer; null, true/false, other texts, arrays and objects give nullopt.
std::optional<long long> whole_number(const Json& value);

// A value in literal form, as refusal texts show it ("%r"): a text in single quotes (double quotes when it
// holds a single quote and no double quote) with backslash escapes, integers in digits, a number with a
// fraction with its point (220.0), null as None, true/false as True/False, arrays in [...] and objects in
// {...} with ", " between items and ": " after a key.
std::string literal(const Json& value);

}  // namespace kvbase::genre_profile
