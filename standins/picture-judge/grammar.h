#pragma once
// A small answer writer for the GBNF grammars the pipeline sends: it writes one text the grammar accepts,
// filling word classes with the prompt's own words. Rules, literals ("..." with \n), character classes
// ([a-z], [0-9], [^\n]), groups, alternatives and the ? * + marks are understood; an alternative of literals
// takes the first literal the prompt holds.
#include <optional>
#include <string>
#include <vector>

namespace judge {

// Nothing when the grammar cannot be read.
std::optional<std::string> write_for(const std::string& grammar, const std::vector<std::string>& words,
                                     const std::string& prompt);

}  // namespace judge
