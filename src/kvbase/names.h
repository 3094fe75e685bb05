#pragma once
// The one rule for a folder name that a stored file hands to the system: zone names, card folders. Such a
// name becomes a folder that is created, filled and purged under clips/, so it must be one plain name.
// A library of its own, so the build, the writer and the toolkit programs that read those files judge names
// alike.

#include <cstddef>
#include <string>
#include <string_view>

namespace kvbase::names {

inline constexpr std::size_t FOLDER_NAME_MAX_BYTES = 200;

// Why `name` cannot be a folder name under clips/ ("" when it can): one plain relative name of at most
// FOLDER_NAME_MAX_BYTES, no "/", "\", "..", leading ".", NUL or control characters.
std::string folder_name_problem(std::string_view name);

}  // namespace kvbase::names
