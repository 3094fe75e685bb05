// The picture judge's holders in the run state: whether it answers and the run's judge counts, and whether
// the downloader closed it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace stockreel {

// The judge's state and the run's judge counts.
struct Judge {
    std::optional<bool> on;  // none: not asked yet
    std::string url;         // the address _judge_on asked
    std::optional<bool> llama;
    std::int64_t asked = 0, refused = 0, failed = 0;
    double seconds = 0.0;
    std::int64_t frames = 0, tiles = 0;
    bool older = false;
    std::int64_t tiled = 0, by_tile = 0;
    std::int64_t not_talk = 0, not_film = 0,
                 place_refused = 0;  // refusals of the belongs, film and place checks
    std::optional<double> t_looks, t_thumbs;
};

// Whether the downloader closed the judge, and the starts tried since.
struct JudgeLeave {
    bool away = false;
    int tries = 0;
};

}  // namespace stockreel
