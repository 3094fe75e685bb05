// The tile pass: a real frame of each pool clip cut into quarters and read one quarter at a time, in a world
// whose rules ban what only a real frame shows; and the cutting and bookkeeping it rests on.
#include <cstdio>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "common/clock.h"
#include "common/fs.h"
#include "common/interrupt.h"
#include "common/proc.h"
#include "common/re.h"
#include "common/text.h"
#include "toolkit/stockreel/judging/captions.h"
#include "toolkit/stockreel/search/clients.h"
#include "toolkit/stockreel/grades/progress.h"
#include "toolkit/stockreel/judging/describe.h"
#include "toolkit/stockreel/judging/judge.h"
#include "toolkit/stockreel/rules/judge_words.h"
#include "toolkit/stockreel/judging.h"
#include "toolkit/stockreel/core/services.h"
#include "toolkit/stockreel/core/state.h"
#include "toolkit/stockreel/plan/targets.h"

namespace stockreel {

namespace fs = std::filesystem;
using kv::json::Json;

namespace {

constexpr std::string_view FRAMES_DIR = "_frames";
constexpr int PROGRESS_EVERY = 5;     // batches between count lines
constexpr std::size_t SCOPE_SHOWN = 6;  // scope words the reading line names
// A length that could not be read comes as 0.0 and so falls under this limit too.
constexpr double SHORT_CLIP = 0.5;    // a clip this short or shorter is cut at the fixed point
constexpr double FIXED_CUT = 2.0;
constexpr double FIRST_FRAME_CUT = 0.2;

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// ffmpeg's own account of an input: "Duration:" opening a line after its blanks. A clip's metadata is printed
// before that line and may hold the same words anywhere in it.
const kv::re::Pattern& OWN_DURATION() {
    // The (?m) lets ^ match at each line start. The pattern put behind it brings the three groups,
    // hours, minutes and seconds, that _clip_seconds reads.
    static const kv::re::Pattern p{std::string("(?m)^[ \\t]*") + DURATION().pattern()};
    return p;
}

// All or nothing: one missing or too small file makes the whole cut count as failed.
bool written(const std::vector<fs::path>& outs) {
    for (const fs::path& out : outs) {
        std::error_code ec;
        const auto size = fs::file_size(out, ec);
        if (ec || size <= static_cast<std::uintmax_t>(FRAME_MIN_BYTES)) return false;
    }
    return true;
}

bool has_tiles(const Json& entry) {
    if (!entry.is_object()) return false;
    const Json* t = kv::json::member(&entry, "tiles");
    return kv::json::truthy(t);
}

void write_progress(std::int64_t index, std::int64_t count) {
    _write_progress("judging the pool", index, count, "", _target_total());
}

}  // namespace

TileSettings& tile_settings() {
    // One shared object handed out by reference, so a change made through it holds for later
    // calls.
    static TileSettings t;
    return t;
}

// Reads the length from what ffmpeg prints about its input. 0.0 stands for unknown, whether ffmpeg
// is missing, times out or prints no duration line.
double _clip_seconds(const fs::path& path) {
    const std::string ff = _ffmpeg();
    if (ff.empty()) return 0.0;
    try {
        // With no output file named, ffmpeg prints the input's details to stderr and ends with an
        // error code, so the code is not checked here.
        const auto r = kv::proc::capture({ff, "-hide_banner", "-i", path.string()}, {}, kv::proc::after(PROBE_SECONDS));
        if (r.timed_out) return 0.0;
        const auto m = OWN_DURATION().search(kv::fs::decode_utf8(r.err));
        if (!m) return 0.0;
        // "00:01:30.50" gives 0 + 60 + 30.5 = 90.5 seconds.
        return std::stod(m->group(1)) * 3600 + std::stod(m->group(2)) * 60 + std::stod(m->group(3));
    } catch (const kv::Interrupted&) {
        throw;
    } catch (const std::exception&) {
        return 0.0;
    }
}

// Builds the command for one frame at `at` seconds. A single path gets the whole frame; otherwise
// the frame is scaled once and split into quarters, the path's index choosing the quarter. Having
// -ss before -i makes ffmpeg seek in the input instead of decoding up to that point.
std::vector<std::string> _tile_argv(const std::string& ff, const fs::path& path, double at,
                                    const std::vector<fs::path>& outs) {
    const int width = TILE_WIDTH;
    std::vector<std::string> argv = {ff, "-hide_banner", "-loglevel", "error", "-y", "-ss", fmt::sprintf("%.2f", at),
                                     "-i", path.string()};
    if (outs.size() == 1) {
        for (std::string a : {std::string("-frames:v"), std::string("1"), std::string("-vf"),
                              fmt::format("scale={}:-2", width), std::string("-q:v"), std::string("4"),
                              outs[0].string()})
            argv.push_back(std::move(a));
        return argv;
    }
    argv.push_back("-filter_complex");
    // t0 is top left, t1 top right, t2 bottom left and t3 bottom right. The scale's -2 derives the
    // height from the aspect ratio and keeps it even.
    argv.push_back(fmt::format("[0:v]scale={}:-2,split=4[a][b][c][d];[a]crop=iw/2:ih/2:0:0[t0];"
                               "[b]crop=iw/2:ih/2:iw/2:0[t1];[c]crop=iw/2:ih/2:0:ih/2[t2];"
                               "[d]crop=iw/2:ih/2:iw/2:ih/2[t3]",
                               width));
    for (std::size_t k = 0; k < outs.size() && k < 4; ++k)
        for (std::string a : {std::string("-map"), fmt::format("[t{}]", k), std::string("-frames:v"),
                              std::string("1"), std::string("-q:v"), std::string("4"), outs[k].string()})
            argv.push_back(std::move(a));
    return argv;
}

bool _tile_frames_of(const fs::path& path, const std::vector<fs::path>& outs) {
    const std::string ff = _ffmpeg();
    if (ff.empty()) return false;
    const double length = _clip_seconds(path);
    // frame_at is a share of the length, not a time: 0.4 would cut a 10 s clip at 4.00. Short or
    // unreadable clips use the fixed point.
    const double first = length > SHORT_CLIP ? length * tile_settings().frame_at : FIXED_CUT;
    // The cut near the start is the fallback when the first point gives no complete set of files.
    for (double at : {first, FIRST_FRAME_CUT}) {
        try {
            const auto r = kv::proc::capture(_tile_argv(ff, path, at, outs), {}, kv::proc::after(FRAME_CUT_SECONDS));
            if (r.code == 0 && !r.timed_out && written(outs)) return true;
        } catch (const kv::Interrupted&) {
            throw;
        } catch (const std::exception&) {
        }
    }
    return false;
}

// True for a clip that has a sentence, whose sentence is not known to belong to another file, and
// that has no tiles yet. A clip without a sentence waits until it is described.
bool _needs_tiles(const std::string& rel) {
    const Json& caps = state().CAPTIONS;
    auto it = caps.find(rel);
    if (it == caps.end() || !it->is_object()) return false;
    if (!kv::json::truthy(kv::json::member(&*it, "desc"))) return false;
    const Json* sha = kv::json::member(&*it, "sha");
    const std::string have = sha && sha->is_string() ? sha->get<std::string>() : "";
    const std::string file = row_field(state().FILEINFO.find(rel), 2);
    // A mismatch means the sentence is out of date, so no tiles are added to that entry. An
    // unknown hash on either side does not hold the clip back.
    if (!have.empty() && !file.empty() && have != file) return false;
    return !has_tiles(*it);
}

std::int64_t _forget_old_tiles() {
    State& s = state();
    const std::int64_t version = TILES_VERSION;
    const std::int64_t header = s.CAPTIONS_TILES;
    // Tiles read under the current version stay; any other version, older or newer, clears them.
    if (header == version) return 0;
    std::int64_t count = 0;
    for (auto& [key, entry] : s.CAPTIONS.items()) {
        if (!entry.is_object() || !entry.contains("tiles")) continue;
        entry.erase("tiles");
        // The frame position describes the tiles just erased, so it goes with them, while the
        // sentence and its hash stay.
        entry.erase("frame");
        ++count;
    }
    // Set even when no entry held tiles, so the next call returns at the version check.
    s.CAPTIONS_TILES = version;
    if (count > 0)
        say(fmt::sprintf("  picture judge: the tile reading moved with this update (tiles %d -> %d) - the tiles of "
                         "%d clip(s) are forgotten and read again; every sentence is kept",
                         header, version, count));
    if (!s.CAPTIONS.empty()) _save_captions();
    return count;
}

// Reads the tiles of clips that are described but not tiled, and answers how many clips were
// completed. The checks before the loop end the pass before any frame is cut. Results are written
// to CAPTIONS and saved batch by batch, so an interrupted pass resumes with what is still owed.
int _tile_clips(const TextList& rels) {
    const TileSettings& ts = tile_settings();
    if (!ts.armed) return 0;
    if (_judge_is_llama()) {
        say("  picture judge: no tiles read - the 9B sees the frame whole (2.9.9)");
        return 0;
    }
    const TextList scope = _tile_scope();
    if (scope.empty()) {
        say("  picture judge: no tiles read - this world's rules ban none of the words a tile can show (a fence, a "
            "tourist, a car); a thumbnail's sentence is the whole judgement here");
        return 0;
    }
    State& s = state();
    TextList owed;
    for (const std::string& rel : rels)
        if (pool_clip_path(rel) && _needs_tiles(rel)) owed.push_back(rel);
    if (owed.empty()) {
        // Counts only the given clips that do have tiles; those without a sentence are neither
        // owed nor counted.
        int on_file = 0;
        for (const std::string& rel : rels)
            if (auto it = s.CAPTIONS.find(rel); it != s.CAPTIONS.end() && has_tiles(*it)) ++on_file;
        say(fmt::sprintf("  picture judge: the tiles of every described clip are on file (%d clip(s)); nothing to "
                         "read",
                         on_file));
        return 0;
    }
    if (!_judge_on()) {
        say(fmt::sprintf("  picture judge: %d clip(s) owed their tiles, no judge answers - read on the next Run one "
                         "does",
                         owed.size()));
        return 0;
    }
    const int n_tiles = std::max(1, ts.tiles);
    // Read once, so every entry of this pass records the same value.
    const double frame_at = ts.frame_at;
    const fs::path frames = s.CLIPS_DIR / FRAMES_DIR;
    std::error_code ec;
    fs::create_directories(frames, ec);
    std::string shown;
    for (std::size_t i = 0; i < scope.size() && i < SCOPE_SHOWN; ++i) shown += (i ? ", " : "") + scope[i];
    say(fmt::sprintf("  picture judge: reading %d tile(s) of a real frame of %d clip(s) - this world bans %s, which "
                     "a thumbnail does not show",
                     n_tiles, owed.size(), shown));
    // Batches hold whole clips, so the tiles of one clip travel in one request. A limit of 10
    // pictures with 4 tiles would give 2 clips, 8 pictures; a clip with more tiles than the limit
    // still goes, alone.
    const std::size_t per = std::max(1, JUDGE_BATCH / n_tiles);
    int done = 0;
    const double t0 = kv::clock::monotonic();
    write_progress(0, static_cast<std::int64_t>(owed.size()));
    for (std::size_t i = 0; i < owed.size(); i += per) {
        std::vector<PictureItem> items;
        std::vector<std::pair<std::string, std::vector<fs::path>>> outs_of;
        for (std::size_t j = i; j < std::min(owed.size(), i + per); ++j) {
            const std::string& rel = owed[j];
            const fs::path source = *pool_clip_path(rel);
            std::vector<fs::path> outs;
            // "a/b.mp4" gives "a__b.mp4__t0.jpg", "a__b.mp4__t1.jpg" and so on.
            for (int k = 0; k < n_tiles; ++k) outs.push_back(frames / fmt::format("{}__t{}.jpg", flat(rel), k));
            // A skipped clip enters neither items nor outs_of, so its entry is untouched and it
            // stays owed.
            if (!fs::exists(source, ec) || !_tile_frames_of(source, outs)) continue;
            // The key "name#k" ties each answer to its clip and quarter; the loop over the answers
            // builds the same key, so the two must change together.
            for (int k = 0; k < n_tiles; ++k)
                items.push_back({fmt::format("{}#{}", rel, k), "path", outs[static_cast<std::size_t>(k)].string()});
            outs_of.emplace_back(rel, std::move(outs));
        }
        // No request is made for an empty batch, and a judge that does not answer gives an empty
        // object, under which no clip is completed.
        const Json answers = items.empty() ? Json::object() : _ask_judge(items, {"tile"}).value_or(Json::object());
        int got = 0;
        for (const auto& [rel, outs] : outs_of) {
            Json tiles = Json::array();
            for (int k = 0; k < n_tiles; ++k) {
                const Json* a = kv::json::member(&answers, fmt::format("{}#{}", rel, k));
                const Json* t = a && a->is_object() ? kv::json::member(a, "tile") : nullptr;
                // The first missing or blank answer ends the clip, since it can no longer reach
                // the full count.
                if (!t || !t->is_string() || kv::text::strip(t->get<std::string>()).empty()) break;
                tiles.push_back(*t);
            }
            // Three answers out of four store nothing. A partial list would make _needs_tiles take
            // the clip as done, and the missing quarter would never be read.
            if (tiles.size() == static_cast<std::size_t>(n_tiles)) {
                // Starts from a copy of the entry, so the sentence and hash already there are
                // kept.
                Json entry = s.CAPTIONS[rel];
                entry["tiles"] = std::move(tiles);
                entry["frame"] = frame_at;
                s.CAPTIONS[rel] = std::move(entry);
                ++got;
            }
            // Runs for answered and unanswered clips alike, and only after the request, because
            // the judge was given paths to these files.
            for (const fs::path& out : outs) fs::remove(out, ec);
        }
        if (got > 0) {
            done += got;
            // tiles counts pictures and tiled counts clips: 3 clips of 4 tiles add 12 and 3.
            s.JUDGE.tiles += static_cast<std::int64_t>(got) * n_tiles;
            s.JUDGE.tiled += got;
            // Saving after each batch keeps finished readings if a later batch is interrupted.
            _save_captions();
        }
        // When the judge drops out during the pass, the remaining clips are left for a later run.
        if (s.JUDGE.on != true) break;
        // i counts clips, so i / per is the batch number from 0. With per = 2 the first line comes
        // at i = 8, batch 4, and reports 10 clips, or the total if that is less.
        if ((i / per) % PROGRESS_EVERY == PROGRESS_EVERY - 1) {
            const std::size_t so_far = std::min(i + per, owed.size());
            say(fmt::sprintf("     %d of %d tiled (%.0f s)", so_far, owed.size(), kv::clock::monotonic() - t0));
            write_progress(static_cast<std::int64_t>(so_far), static_cast<std::int64_t>(owed.size()));
        }
    }
    // Files still lying in the folder keep it in place; it is removed only once empty.
    if (fs::is_empty(frames, ec)) fs::remove(frames, ec);
    if (done > 0) {
        const double took = kv::clock::monotonic() - t0;
        say(fmt::sprintf("  picture judge: %d clip(s) tiled in %.0f s (%.1f s a clip on this machine)", done, took,
                         took / done));
    }
    return done;
}

}  // namespace stockreel
