#pragma once
// The film's content against what it must hold (after check 4): its sound is the narration master, second by
// second, and its picture changes where the montage's shot list cuts. Streams may claim any rate or length;
// these read what a viewer would see and hear.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/releasecheck/gate.h"

namespace releasecheck {

// Both sounds are decoded to one channel at this rate for the comparison.
inline constexpr int COMPARE_RATE = 8000;
// A second at least this loud (dBFS) holds sound; two quieter ones agree whatever they hold.
inline constexpr double SILENT_DB = -50.0;
// The film's level may stray this far from the master's in any second.
inline constexpr double LEVEL_TOLERANCE_DB = 3.0;
// Inside a second whose loudness moves, the film's loudness follows the master's at least this closely
// (a correlation of their 10 ms levels), so a steady tone or other words of the same loudness part.
inline constexpr double SHAPE_MIN = 0.8;
inline constexpr double MOVING_MIN = 0.25;  // the master's 10 ms levels vary at least this much (their CV)

// The picture is read as small grey frames around each planned cut; at most this many cuts, spread over the
// film. Reading the frame before a cut decodes the shot before it, so the cost is the shots read, not the
// film's length.
inline constexpr int CUT_WIDTH = 64, CUT_HEIGHT = 36;
inline constexpr int MAX_CUTS = 12;
// A pixel changed by more than this many grey levels counts as changed; a cut shows change when at least
// CUT_SHARE of the picture changes there and at least CUT_RATIO times what changes between its neighbours.
inline constexpr int PIXEL_STEP = 20;
inline constexpr double CUT_SHARE = 0.05;
inline constexpr double CUT_RATIO = 2.0;

// Where the film's sound first parts from the master's, as a failure line; nothing when it follows it to the
// end of the shorter one. Both are samples at `rate`, one channel.
std::optional<std::string> sound_parts(const std::vector<std::int16_t>& film,
                                       const std::vector<std::int16_t>& master, int rate = COMPARE_RATE);

// A planned cut: where a shot of the shot list begins after another.
struct Cut {
    int shot = 0;
    double at = 0;
    double after = 0;  // the length of the shot before it
};
// The cuts of the shot list's rows where the picture must change: each shot's start after the first, except
// where a shot goes on in the same clip from where the one before it stopped.
std::vector<Cut> planned_cuts(const Json& shot_list);
// Up to `most` of them, spread over the film: the cuts in `most` runs of about equal count, from each run the
// one after the shortest shot (the cheapest to read), the first of equals.
std::vector<Cut> spread_cuts(const std::vector<Cut>& cuts, int most = MAX_CUTS);

// Whether consecutive small grey frames (CUT_WIDTH x CUT_HEIGHT bytes each) change at the cut that falls
// between frames `at - 1` and `at` (give or take a frame), more than they change around it.
bool changes_at(const std::string& frames, int at);

void check_film_match(Gate& g);

}  // namespace releasecheck
