#pragma once
// What the tests replace: the one rename that puts a filled document in place (a held document never
// refuses it here, so a test refuses it instead).

#include <filesystem>
#include <functional>

namespace chaptermark::internal {

// Throws std::filesystem::filesystem_error (or any std::exception) when the rename is refused.
extern std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)> rename_over;

}  // namespace chaptermark::internal
