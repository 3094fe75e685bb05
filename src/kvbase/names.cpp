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
    // A tab, which a text may hold, has no place in a folder's name either.
    for (char32_t cp : kv::text::to_code_points(name))
        if (cp == U'\t' || kv::text::is_control(cp, false)) return "it holds a control character";
    if (name.find("..") != std::string_view::npos) return "it holds \"..\"";
    return "";
}

}  // namespace kvbase::names
