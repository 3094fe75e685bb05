#pragma once
// The montager's run: the narration measured, the pools probed and reported, the cut planned from the
// subtitles (or chunk by chunk without them), the shot list written and judged, then every shot encoded,
// joined and muxed into the film.

namespace montager {

// The whole run in the started episode folder; answers the program's exit status. Throws
// toolkit::cleanup::Stop for the ffmpeg check and a shot whose encoder cannot start.
int run();

}  // namespace montager
