#pragma once
// The questions of the reading of a whole script before its plan: the place, the things, built or nature,
// past or present, the library names and shelves, every passage's things and scene, every sentence's thing,
// search and shot, and the upload kit. Each is known by its fixed last line and answered, in the shape its
// grammar or its question asks for, from the script's own words inside the prompt.
#include <string>
#include <vector>

namespace judge {

struct ReadKind {
    const char* name;
    bool (*knows)(const std::string& last_line);
    std::string (*answer)(const std::string& prompt, long max_new, const std::string& grammar);
};

// The reading's kinds, in the order they are tried.
const std::vector<ReadKind>& script_kinds();

// A word that never starts or ends a thing the judge names.
bool function_word(const std::string& word);

}  // namespace judge
