// How many clips each clips folder wants, and how far the pool has come. Nothing here keeps state: every
// answer is worked out from the card list, the plan maps, the registry in memory and the files at the moment
// of the question, so a zone's target shrinks during the run as the sentences of its stretch get clips of
// their own searches. Main thread only: the registry is read in place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/stockreel/plan/map_tool.h"
#include "toolkit/stockreel/core/settings.h"

namespace stockreel {

// Folder name to clips wanted, in order: the subject folders by each folder's first card, then the zones.
using TargetMap = std::vector<std::pair<std::string, std::int64_t>>;
// Zone folder name to the sentences of its stretch still without a clip of their own search, in zone order.
using ZoneGaps = std::vector<std::pair<std::string, std::int64_t>>;

// The screen-time target: one clip a shot of the chunks' seconds (the chunks cut to a whole number, at least
// one) plus a spare, held under `cap`, then lifted to `floor`, so the floor wins over the cap.
std::int64_t clip_target(double span_chunks, double secs_per_chunk, std::int64_t cap = CLIPS_PER_CREATURE,
                         std::int64_t floor = MIN_CLIPS_PER_CREATURE, double shot = SHOT_SECONDS);

// A subject folder's target from its card: one clip a sentence the card's plan entry serves (no floor, no
// cap), else the folder's screen-time target.
std::int64_t clips_for(const Card& card);

// A zone's target: CLIPS_PER_THEME without a sentence map, else its sentence gaps (0 for a zone the gaps do
// not name); a floor other than 0 caps it.
std::int64_t zone_target(const std::string& name, std::int64_t floor = 0);

// Every folder's target, each folder once; a floor other than 0 caps every entry (the coverage pass).
TargetMap _folder_targets(std::int64_t floor = 0);

// While one lives (a pass holds one), _folder_targets answers a floor it answered before from memory as long
// as the registry's stamp and the card and zone lists are still those it was worked out from: every fill
// grades the pool twice, and each grade would otherwise work out every zone's gaps over the whole script.
// Files read by the answer (the zone table, the script, the plan maps) are taken as fixed while it lives.
class TargetsKept {
  public:
    TargetsKept();
    ~TargetsKept();
    TargetsKept(const TargetsKept&) = delete;
    TargetsKept& operator=(const TargetsKept&) = delete;
};
std::int64_t _target_total(std::int64_t floor = 0);

// The clips the page counts toward: each folder's full target, or what its distinct searches are owed when
// that is more (one clip a search on the seeing route, two off it). Where the plan maps sentences, a
// sentence's clip counts with its card only, so every zone name is left out.
std::int64_t _shown_target();

// The ".mp4" files (in any letter case) directly in the folders directly under clips/; a folder that cannot
// be listed ends the count with what was counted.
std::int64_t _clips_on_disk();

// (sentences with their shot, sentences counted): the judge's picks for the script's sentences when the
// picks file holds any, else the sentence texts of the plan that clips of the registry serve; (0, 0) with
// neither.
std::pair<std::int64_t, std::int64_t> _sentence_shots();

// Each zone folder with the script sentences of its stretch that no clip of the registry serves by its own
// search; none without a sentence map.
std::optional<ZoneGaps> _zone_gaps();

}  // namespace stockreel
