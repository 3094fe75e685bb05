#pragma once
// The run's narration clock, pools and lookups: built once, before the cut is planned, then only read.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "toolkit/montager/montager.h"

namespace montager {

struct Timeline {
    // The clock: chunk -> start on the joined recordings, their total, the narration's length, the factor
    // between the two and the end of the film's timeline.
    std::map<int, double> starts;
    double raw_total = 0.0, audio_len = 0.0, scale = 1.0, total = 0.0;
    std::vector<int> chs;  // the measured chunks, ascending

    std::map<CardIndex, Pool> cpool;  // a later row of one index replaces the pool
    ZonePools tpool;                  // zone-list order
    Pool allclips;                    // first appearance, one entry per path
    std::map<CardIndex, std::string> cls_by_idx;
    std::set<std::string> scene_dirs;
    Pool anyclips;
    std::map<CardIndex, double> base_anchor;
    std::vector<std::size_t> order;  // card rows by base anchor, stable
    std::map<CardIndex, double> anchors;  // the chunk planner's, only without cues

    // Tallies of the report block.
    long long cards = 0, n_with = 0, n_clean = 0, n_unm = 0, refused = 0;

    // The card rows (the module's list; `cls` written into each by classify()).
    const Json& rows() const;

    // The build steps, in the run's order.
    void measure();        // starts, raw total, audio length, scale, total, chs
    void probe_pools();    // cpool, tpool, allclips, n_with
    void classify();       // classes into the rows, cls_by_idx, scene_dirs, anyclips, the grade tallies
    void anchor();         // base_anchor, order
    void legacy_anchors(); // anchors (no cues)

    double cstart(long long ch) const;
    MaybeCard baseline(double tt) const;
    long long chunk_at(double tt) const;
    std::string zone_at(double tt) const;
    std::string cls_of(CardIndex idx) const;
    double _cdur(int ch) const;
    double atime(const Json& row) const;
};

// The output folder's recording of chunk `ch`: "%02d.wav".
std::string chunk_take(int ch);
// A card row's index (std::invalid_argument when it has none) and anchor chunk (0 without one).
CardIndex row_index(const Json& row);
long long row_chunk(const Json& row);

// The cues named outright: how many, and the cues per card.
struct CueTally {
    long long n_named = 0;
    std::map<CardIndex, long long> hits;
};
CueTally tally_cues(const std::vector<MaybeCard>& named);

}  // namespace montager
