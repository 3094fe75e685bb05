#pragma once
// `episode new`: the next episode folder with its brief and the narration file's placeholder.
#include <filesystem>
#include <optional>
#include <string>

namespace kvbase::config {
class Config;
}

namespace episode_new {

struct Made {
    int number = 0;
    std::string ep_dir;
};

// Seconds a numbered folder without a brief is left to whoever is making it before its number is taken back.
inline constexpr double NUMBER_GRACE_S = 30.0;

// The number after the highest episode folder in the workspace (1 when there is none).
int next_number(const kvbase::config::Config& cfg);

// Makes the episode folder with "brief.json" (topic and genre) and the narration file's placeholder, whole
// in a hidden folder first, then moved to its number. Folders of makers that were ended halfway go, and so
// do numbered folders that hold nothing but a killed write's leftovers after NUMBER_GRACE_S. The
// genre is checked first, so a name that is no genre profile makes nothing. Refuses a blank topic and a
// folder that already holds a brief. `genre` "" means the genre in force in the settings.
Made make_episode(const kvbase::config::Config& cfg, const std::string& topic, const std::string& genre,
                  std::optional<int> number);

}  // namespace episode_new
