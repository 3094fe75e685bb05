#pragma once
// The one rule for a folder name under clips/: the writer, the build factory and the footage downloader judge
// every zone, card and scenery folder name by it, so a name one of them accepts is one the others can make.
// A library of its own, so that the toolkit programs link it without the rest of the pipeline package.
#include <cstddef>
#include <string>
#include <string_view>

namespace kvbase::write_gates {

// Why `name` cannot be a folder name under clips/ ("" when it can): one plain relative name of at most
// FOLDER_NAME_MAX_BYTES, no "/", "\", "..", leading ".", NUL or control characters.
inline constexpr std::size_t FOLDER_NAME_MAX_BYTES = 200;
std::string folder_name_problem(std::string_view name);

}  // namespace kvbase::write_gates
