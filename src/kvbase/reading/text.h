#pragma once
// Small text helpers the reading's files share: not part of the module's interface.
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/json.h"
#include "common/re.h"
#include "common/text.h"

namespace kvbase::reading::detail {

// The text's words (Python's white space) joined by single spaces.
inline std::string collapse(std::string_view s) {
    return kv::text::join(" ", kv::text::split(s));
}

// Python's str.splitlines() for the line ends an answer can hold.
std::vector<std::string> lines_of(std::string_view s);

// The runs of [a-z] in `s` (already lowercased where that matters).
std::vector<std::string> words_of(std::string_view s);

// A prompt template with its {name} placeholders filled in one pass: braces inside the values stay as
// they are; an unknown placeholder stays too.
std::string fill(std::string_view templ,
                 std::initializer_list<std::pair<std::string_view, std::string_view>> values);

// The answer under `id` as text: "" when it is missing or null, any other value read as text.
std::string answer_of(const Json& answers, const std::string& id);

// The text of a record field when it is filled, else `fallback`.
std::string text_or(const Json& record, std::string_view key, const std::string& fallback);

// The texts as a JSON list.
Json as_list(const std::vector<std::string>& texts);

// A JSON number equal to `value` (a text, or true, is not).
bool is_number(const Json* v, int value);

const kv::re::Pattern& lead_re();
const kv::re::Pattern& category_re();

}  // namespace kvbase::reading::detail
