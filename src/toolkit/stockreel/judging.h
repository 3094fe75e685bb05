// The judged route of the smaller picture judge: every batch of stock candidates described by its thumbnails
// and judged again by the reject rules on its page words and the judge's sentence, asked whether it belongs
// beside its sentence and graded; plainer searches asked for searches that found nothing; and the pool's own
// clips described from one frame each and, where the world bans what only a real frame shows, read as four
// tiles. Everything here runs on the calling thread (the main thread); only thumbnail fetches use workers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/http.h"
#include "common/json.h"
#include "toolkit/stockreel/rules/banned.h"
#include "toolkit/stockreel/core/candidate.h"
#include "toolkit/stockreel/plan/sentences.h"
#include "toolkit/stockreel/core/state.h"
#include "toolkit/stockreel/rules/vocab_judge.h"

namespace stockreel {

// The waits of the judge's text route: connect and stall limits, no total limit. Tests lower them.
struct ReadWaits {
    double again = 600.0;    // a plainer search
    double belongs = 600.0;  // the belongs check
};
ReadWaits& read_waits();

// The tile pass's switches as the pass reads them at each run (tests change them).
struct TileSettings {
    bool armed = TILES_ARMED;
    int tiles = TILES;
    double frame_at = TILE_FRAME_AT;
};
TileSettings& tile_settings();

// The waits of ffmpeg here (seconds).
inline constexpr double FRAME_CUT_SECONDS = 120.0;
inline constexpr double PROBE_SECONDS = 60.0;
inline constexpr std::int64_t FRAME_MIN_BYTES = 1000;

// The options of one exchange with the judge: `seconds` as its connect and stall limits, no total limit, no
// redirect followed.
kv::http::Options judge_wait(double seconds);

// One POST /read: {"items": [{"id", "prompt"}], "max_new"[, "grammar"]}; the reply's "answers" object, or
// nothing when the request failed or the reply holds no answers object (null counts as an empty reply).
// Ctrl+C passes through.
std::optional<kv::json::Json> _judge_read(const std::vector<std::pair<std::string, std::string>>& items,
                                          int max_new, std::string_view grammar, double timeout);

// The frame gate's run memory: "the check said no" lines told per sentence (by its first 80 characters), "the
// film said no" lines told in the run, and the belongs answers by (passage, key).
struct JudgingMemory {
    std::map<std::string, int> CHECK_TOLD;
    int FILM_TOLD = 0;
    std::map<std::pair<std::string, std::string>, std::string> BELONGS;
    // The film check's answers in place of _fits_film_many, which asks nothing in this build; none: that one.
    std::function<FilmKeyed(const FilmKeyed&)> fits_film;
};
JudgingMemory& judging_memory();
void reset_judging();

// The thumbnails of the slice's unseen candidates described by the judge, sixteen a request.
void describe(const Candidates& slice_);

// The search without its hour phrase (a place of several words cut to its head word); "" when it has none.
std::string _without_hour(std::string_view q, const TextList& anchor = {});
// Plainer searches for at most AGAIN_PER_FOLDER searches that found nothing, cached across runs; the searches
// with a plainer search, cached ones first.
std::vector<std::pair<std::string, std::string>> _asked_again(const std::string& folder, const TextList& searches,
                                                              const std::string& passage);

// Whether each frame belongs beside `passage`: key -> "yes" or "no", unanswered keys left out.
std::vector<std::pair<std::string, std::string>> _belongs_many(
    const std::string& passage, const std::vector<std::pair<std::string, std::string>>& keyed);

// The file of the pool clip `rel` under CLIPS_DIR; nothing for a path that is absolute or holds an empty, "."
// or ".." part, so a damaged registry never makes the downloader cut, read or delete outside clips/.
std::optional<std::filesystem::path> pool_clip_path(std::string_view rel);
// The rel with every "/" as "__": one flat name per clip in the frames folders.
std::string flat(std::string_view rel);
// A registry row's field as text ("" when the row is shorter or the field is no text).
std::string row_field(const kv::json::Json* row, std::size_t at);

// One frame of the clip at `path` written to `out` as a JPEG 480 pixels wide; true when more than
// FRAME_MIN_BYTES were written. Safe on any thread for distinct `out` files.
bool _frame_of(const std::filesystem::path& path, const std::filesystem::path& out);
// The pool's clips the judge has not described (or whose file changed) described from one frame each;
// answers the sentences written.
int _caption_clips(const TextList& rels);

// The tile pass: the clips owed their tiles read a quarter of a real frame at a time; answers the clips tiled.
int _tile_clips(const TextList& rels);
// The clip's length from ffmpeg's own "Duration:" line; 0.0 when it cannot be read.
double _clip_seconds(const std::filesystem::path& path);
// The one ffmpeg command cutting the frame at `at` whole (one output) or into its four quarters.
std::vector<std::string> _tile_argv(const std::string& ff, const std::filesystem::path& path, double at,
                                    const std::vector<std::filesystem::path>& outs);
// True when every file of `outs` was written larger than FRAME_MIN_BYTES.
bool _tile_frames_of(const std::filesystem::path& path, const std::vector<std::filesystem::path>& outs);
// True when the clip has a sentence of its own file and no tiles.
bool _needs_tiles(const std::string& rel);
// Forgets every tile read under another TILES_VERSION (the sentences stay); answers the clips that lost them.
std::int64_t _forget_old_tiles();

}  // namespace stockreel
