/*
 * Tests a proposed folder name against a chain of rules and returns the reason for the first one
 * it breaks, or an empty string when it passes.
 */
#include "kvbase/names.h"

#include <fmt/format.h>

#include "common/text.h"

namespace kvbase::names {

std::string folder_name_problem(std::string_view name) {
    if (name.empty()) return "it is empty";
    if (name.size() > FOLDER_NAME_MAX_BYTES)
        return fmt::format("it is {} bytes long; a folder name holds at most {}", name.size(),
                           FOLDER_NAME_MAX_BYTES);
    if (name == "." || name == "..") return fmt::format("it is \"{}\"", name);
    if (name.find('/') != std::string_view::npos) return "it holds a \"/\"";
    if (name.find('\\') != std::string_view::npos) return "it holds a \"\\\"";
    if (name.front() == '.') return "it begins with \".\"";
    if (const std::string bad = kv::text::name_character(name); !bad.empty()) return "it holds " + bad;
    // Only an inner or trailing pair gets this far, as in "a..b", because a leading point was
    // refused above.
    if (name.find("..") != std::string_view::npos) return "it holds \"..\"";
    return "";
}

}  // namespace kvbase::names
