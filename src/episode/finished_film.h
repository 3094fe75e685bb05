#pragma once
// The end of a run or a render of a finished episode: the upload page's text file in the episode folder,
// then the episode's finished folder under the workspace brought up to date from it.
#include <string>
#include <string_view>

#include "kvbase/steps.h"

namespace episode_finished {

inline constexpr std::string_view UPLOAD_FILE = "YOUTUBE - COPY THIS INTO THE UPLOAD PAGE.txt";

// The upload text file's text: the description, then "THUMBNAIL PROMPT" and the prompt; "" when the episode
// has no kit (or an empty one).
std::string upload_text(const kvbase::steps::Context& ctx);

// For a finished episode: writes the upload text file (when there is a kit), brings the finished folder up
// to date and answers the line that says where it is; "" for an episode that is not finished. Throws
// KVError when a file cannot be written.
std::string after_steps(const kvbase::steps::Context& ctx);

}  // namespace episode_finished
