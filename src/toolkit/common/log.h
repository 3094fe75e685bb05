#pragma once
// The toolkit's console lines: two spaces, the text, a line end, flushed at once. The interface reads some
// of them as progress, so every line goes out whole.
#include <string_view>

namespace toolkit {

void log(std::string_view line);

}  // namespace toolkit
