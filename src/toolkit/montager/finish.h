#pragma once
// The last stage of the run: the failed shots tried again alone, then the segments joined and muxed with
// the narration into the film.

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "toolkit/montager/encode.h"

namespace montager {

struct FinishInputs {
    CutList& segs;
    std::vector<std::size_t> fails;  // as they finished
    const std::vector<Cue>& cues;
    const std::optional<std::vector<MaybeCard>>& named;
    const std::map<CardIndex, Pool>& cpool;
    const ZonePools& tpool;
    const Pool& anyclips;
};

// The retry pass, the join and the mux; answers the run's exit status (0 with the film in place).
int finish(Render& r, FinishInputs& in);

// The concat list's line of one segment file, named by its file name with ffmpeg's quote rule.
std::string concat_line(const std::string& file_name);

// The concat list of the segments (their paths from `path_of`), each line followed by the segment's length
// on the film's frame grid, so the joined picture has frame n at n / fps whatever its segments' container
// says of their own lengths.
std::string concat_list(const CutList& segs, int fps, const std::function<std::string(std::size_t)>& path_of);

}  // namespace montager
