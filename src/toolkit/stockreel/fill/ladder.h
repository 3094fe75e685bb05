// The rung ladder of a folder: its searches made into rungs of ever broader searches in walking order, from
// the card's own words down to the episode's habitat phrases, and the picture as the last step.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/stockreel/plan/map_tool.h"

namespace stockreel {

// The rung tags. A clip keeps the tag of the rung that found it, in its registry row and its ladder report.
inline constexpr std::string_view RUNG_OWN = "a";              // the card's own searches
inline constexpr std::string_view RUNG_SUBJECT = "s";          // the subject alone
inline constexpr std::string_view RUNG_PHOTOS = "p";           // the own searches on the photo shelves
inline constexpr std::string_view RUNG_SUBJECT_PHOTOS = "ps";  // the subject alone on the photo shelves
inline constexpr std::string_view RUNG_BROAD = "b";            // the broad forms
inline constexpr std::string_view RUNG_FAMILY = "f";           // the signs of an apart card's family
inline constexpr std::string_view RUNG_HABITAT = "c";          // the episode's habitat phrases
inline constexpr std::string_view RUNG_KEPT_BACK = "x";        // the Pexels pages kept back above
inline constexpr std::string_view RUNG_PICTURE = "z";          // the picture as the last step, film shelves
inline constexpr std::string_view RUNG_PICTURE_PHOTOS = "zp";  // the same on the photo shelves
inline constexpr std::string_view RUNG_SENTENCE = "sv";        // the folder filling's sentence film
inline constexpr std::string_view RUNG_SENTENCE_PHOTO = "sp";  // and its sentence photo
inline constexpr std::string_view RUNG_GENERAL = "g";          // the general scene
inline constexpr std::string_view RUNG_AGAIN = "again";        // a clip the seeing route searched again for

// One step of a ladder: its tag, the searches it asks in order, and the result pages of each.
struct Rung {
    std::string tag;
    std::vector<std::string> queries;
    int pages = 0;
    bool operator==(const Rung&) const = default;
};
using Ladder = std::vector<Rung>;

// The folder's ladder (see the tag list above): `photos` adds the photo rungs after the film's, `pictured`
// puts them first and joins no place, `last_picture` closes with the picture rungs (never for a pictured
// card), and an `apart` card takes its family's signs in place of the habitat. Off the seeing route a
// search the plan bans outright leaves the own rungs, and the run says so once.
Ladder rungs_for(const std::vector<std::string>& queries, bool photos = false, bool pictured = false,
                 bool last_picture = false, const Apart& apart = std::nullopt);

// The ladder of a sentence-mapped subject on the seeing route: the lean rungs (with the picture rungs for a
// pictured card), each over the folder's own searches alone; a rung left with none is dropped.
Ladder _lean_rungs(const Ladder& rungs, const std::vector<std::string>& queries, bool pictured = false);

// How many of a creature folder's clips may be photos: half the target, at least the floor (no floor, or 0:
// MIN_CLIPS_PER_CREATURE).
int photo_share(int target, std::optional<int> floor = std::nullopt);

}  // namespace stockreel
