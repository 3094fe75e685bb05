// The small questions the folder filling and the run ask about one folder: under which key its searches
// count as walked to the end of the ladder, whether that walk already ended (in this run or, through the
// ladder report, an earlier one), which folders are scenery, its card's class, how many clips of its own
// subject it needs and has, which searches filled it, and how long its last walk took.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "toolkit/stockreel/core/settings.h"
#include "toolkit/stockreel/core/state.h"

namespace stockreel {

// The first 12 hex digits of the SHA-1 of the non-empty phrases joined by "|", then "#L" and the ladder version.
std::string _queries_key(const TextList& queries, int version = LADDER_VERSION);
// True when the folder's ladder ended for exactly these searches on this ladder version.
bool _ladder_ended(const std::string& folder, const TextList& queries);
// Fills LADDER_ENDED from the ladder report's folders that ended; a missing or damaged report stops silently.
void _load_ladder_ends();
// EXTRA_SCENERY and the folders of the ambient cards.
std::set<std::string> _scenery_dirs();
// "creature", "built" or "scene" (no subject beyond the place, a scenery folder, a zone).
std::string _card_class(const std::string& folder, const TextList& own,
                        const std::optional<std::set<std::string>>& scenery = std::nullopt);
// The clips of the card's own subject a folder needs: max(2, ceil(target / 2)) of the whole target; 0 for a
// scene or no target.
int _floor_strong(const std::string& folder, const TextList& own, double target,
                  const std::optional<std::set<std::string>>& scenery = std::nullopt);
// The folder's registry rows whose fit tier is a whole number of 2 or more.
int _strong_count(const std::string& folder);
// How many of the folder's clips each search found or stands for.
CountMap _disk_by_search(const std::string& name_of);
// " (%.0f s: search ..., judge ... (looks ...), download ...)" of the folder's last walk, once; "" under a
// second or when there is none.
std::string _folder_time_note(const std::string& name_of);

// Puts these questions, the search failures and the plan fingerprint into services() for the run's
// accounts; the start-up calls it.
void _offer_folder_services();

}  // namespace stockreel
