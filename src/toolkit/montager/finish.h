#pragma once
// The last stage of the run: the failed shots tried again alone, then the segments joined and muxed with
// the narration into the film.

#include <cstddef>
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

}  // namespace montager
