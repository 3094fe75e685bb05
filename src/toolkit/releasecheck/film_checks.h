#pragma once
// Checks 1 to 4 of the QA gate: the verify report's count, dead air inside the chunk takes (with the silence
// map), the master and the film present and fresh, and the film's video stream with its picture timeline.

#include <filesystem>
#include <string>
#include <vector>

#include "toolkit/releasecheck/gate.h"

namespace releasecheck {

// A chunk whose longest pause is at least this long fails the film.
inline constexpr double DEAD_AIR_LIMIT = 0.9;
// A product more than this many seconds older than its source is stale.
inline constexpr double FRESH_SLACK = 2.0;
// The longest wait for the silence map, in seconds.
inline constexpr double HUSHSUBS_LIMIT = 900.0;

// The modification time in seconds since the epoch; -1 for a missing path. Throws std::system_error for a
// path that exists but whose time cannot be read.
double mt(const fs::path& path);

// The chunk takes of the output folder: "<digits>.wav", in ascending text order of their paths.
std::vector<fs::path> chunk_wavs(const fs::path& output);

// The command that runs the dead-air repair in the episode folder, ready to paste into a shell.
std::string repair_command(const fs::path& ep_dir);

// The film's picture packets in presentation order and its frame rate, as ffprobe reads them.
struct PictureTimeline {
    std::vector<double> times;
    double fps = 0;
};
// What the film holds, as ffprobe reads it: its first video stream's packets, the sound stream a player plays
// first (the first one marked default, else the first) and where its last packet ends, and how many streams
// of each kind there are. `why` says why ffprobe could not read the file as a film at all.
struct FilmStreams {
    std::string why;
    bool picture = false;
    PictureTimeline timeline;
    bool sound = false;
    double sound_ends = 0;
    int played = -1;  // the played sound among the film's sound streams, counted from 0
    int pictures = 0, sounds = 0;
};
FilmStreams film_streams(const std::string& ffprobe, const fs::path& film);
// The failures of a picture timeline: a hole (a gap past a frame and a half), and frame n more than half a
// frame from n / fps, where the narration's clock has it, among the frames shown while a narration of
// `narration` seconds plays (0: unknown, the whole picture); and a picture that stops more than the mux's
// last quarter second before the words end, or runs on past them by more than that. A timeline without
// packets or rate has none.
std::vector<std::string> timeline_faults(const PictureTimeline& t, double narration = 0);
// The failures of the film as a whole: a file that is no film, no picture or no sound, a second picture or
// sound stream, sound that stops before the words by more than the picture may, and the picture timeline's
// own.
std::vector<std::string> film_faults(const FilmStreams& f, double narration = 0);

// The identity of the file at `path` (device, inode, size, modification time); "" when there is none.
std::string file_identity(const fs::path& path);

void check_review(Gate& g);    // 1
void check_dead_air(Gate& g);  // 2
void check_files(Gate& g);     // 3
void check_video(Gate& g);     // 4

}  // namespace releasecheck
