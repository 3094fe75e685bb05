#pragma once
// The questions in words the pipeline puts to /read, each kind known by its fixed last line, and their
// answers made from the script's own words inside the prompt (a quoted passage, a sentence, a title),
// never from the question's template. A prompt of no known kind is answered by the caller as before.
#include <optional>
#include <string>

namespace judge {

// The kind of a question ("meaning" for the card pass's passage question), or "other".
std::string read_kind(const std::string& prompt);
// The answer to a question of a known kind; nothing for "other".
std::optional<std::string> read_answer(const std::string& kind, const std::string& prompt, long max_new,
                                       const std::string& grammar);

}  // namespace judge
