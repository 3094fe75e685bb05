#pragma once
// Every word of the prompt a buyer pastes into an AI chat, and the shapes the replies must come back in.
//
// Two kinds of text are kept apart: the system brief, one stable block built from the genre profile and the
// gates' own rule lines (no topic, no episode number, nothing that belongs to one episode, so two episodes
// of one genre are written to the same instruction), and the step messages, which carry what varies.
// Every function here is pure: no files, no clock, no state. Texts are lines joined with "\n", no final one.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/json.h"

namespace kvbase::genre_profile {
class GenreProfile;
}

namespace kvbase::write_gates {
struct Shape;
struct GateResult;
}  // namespace kvbase::write_gates

namespace kvbase::write_prompts {

using Json = kv::json::Json;
using genre_profile::GenreProfile;
using write_gates::GateResult;
using write_gates::Shape;

// The rule row of the brief: 70 "=".
inline constexpr const char* BRIEF_RULE =
    "======================================================================";

// ---- the system brief ----

// The chunk (1..n) at which the fraction `pct` of an episode of n chunks falls, halves to the even
// neighbour; none when `pct` cannot be read as a number.
std::optional<long long> _chunk_at(const Json& pct, long long n);
// "%s- %s" per truthy item, joined with "\n"; "" for a missing or empty list.
std::string _bullets(const Json& items, const std::string& indent = "  ");
std::string system_brief(const GenreProfile& profile, const Shape& shape,
                         const std::vector<std::string>& gate_rules);

// ---- plan and part prompts ----

std::string plan_message(const std::string& topic, const Shape& shape, const GenreProfile& profile);
std::string part_message(long long index, const Shape& shape, const GenreProfile& profile, const Json& plan,
                         const std::string& topic, const std::string& previous_tail, bool is_last);
// The last `chunks` chunks of a part's text, verbatim with their headers; the last 1200 characters when
// it has no header.
std::string tail_of(const std::string& text, int chunks = 2);

// ---- reply schemas and the table prompts ----

const Json& PLAN_SCHEMA();
const Json& REPLACEMENTS_SCHEMA();
// The same value as REPLACEMENTS_SCHEMA: both chunk repairs expect one reply shape.
const Json& ADDITIONS_SCHEMA();
Json spans_schema();
Json tables_schema(const Shape& shape);
std::string spans_message(const std::string& script_text, const Shape& shape, const GenreProfile& profile,
                          const std::string& topic);
std::string tables_message(const std::string& script_text, const Shape& shape, const GenreProfile& profile,
                           const std::string& topic, const std::string& chapter_style);

// ---- repair prompts (offered to a caller that sends repair requests) ----

using ChunkList = std::vector<std::pair<long long, std::string>>;
std::string repair_replacements_message(const GateResult& gate, const ChunkList& chunks, const Shape& shape,
                                        const std::string& topic);
std::string repair_additions_message(const GateResult& gate, const ChunkList& chunks, const Shape& shape,
                                     const std::string& topic, long long per_chunk_words);
std::string repair_table_message(const GateResult& gate, const Json& current, const Shape& shape,
                                 const std::string& topic, const std::string& script_text = "");

// ---- small helpers shared with the writer ----

// A value as Python's str() prints it: texts as they are, integers in digits, floats in their shortest
// form (171.0), null as None, true/false as True/False, lists and records in literal form.
std::string py_str(const Json& value);
// A value of a peer's answer or a plan file taken as text: texts as they are, null as "", numbers and
// true/false as py_str prints them, lists and records as their one-line JSON (", " and ": ", ASCII).
std::string text_of(const Json& value);
// Whether a value counts as set: not null, false, 0, "", [] or {}.
bool truthy(const Json& value);
// `s` padded on the right with spaces to at least `width` characters (never cut).
std::string ljust(const std::string& s, std::size_t width);
// 1234567 -> "1,234,567".
std::string thousands(long long n);
// The JSON text of a plan file or a schema: indent 1, every character outside ASCII escaped, key order kept.
std::string json_text(const Json& value);

}  // namespace kvbase::write_prompts
