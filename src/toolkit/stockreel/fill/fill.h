// The folder walk: one clip folder filled to its target and its floor of clips of its own subject, rung by
// rung down its ladder, in batches searched, judged, trimmed to each search's share, downloaded ahead and
// taken. Success is counted in clips the folder did not have; every clip is counted the moment it is taken.
// A card's searches that found no film are asked again in plainer words, and a ladder walked to its end is
// remembered for these very searches.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "toolkit/stockreel/fill/ladder.h"
#include "toolkit/stockreel/core/services.h"
#include "toolkit/stockreel/core/state.h"

namespace stockreel {

// Fills `d` (created when missing) and answers its clip count: the ".mp4" files it held plus every clip
// taken. Returns at once, searching nothing, when the folder is complete, when it meets its target and its
// ladder already ended for these searches, or when it is at its file cap, each with no search owed film and
// no sentence photo pending. Errors of the search, the judge and the registry pass out.
std::int64_t fill_folder(const std::filesystem::path& d, const TextList& queries, std::int64_t target,
                         const std::optional<TextList>& must = std::nullopt, bool people = false,
                         const TextList& categories = {}, bool pictured = false, bool general = false,
                         const std::string& apart = "");

// The live counts of one folder's walk and the two questions every rung head, batch and candidate asks of
// them, always on the current values.
struct FolderCounts {
    std::int64_t target = 0, got = 0, floor = 0, strong = 0, cap = 0, photos_have = 0;
    TextList debt;                     // the searches owed film, in order, with repeats
    std::set<std::string> asked_debt;  // those no longer open

    // The owed searches not yet asked, in debt order.
    TextList open_debt() const;
    // Whether the rung `tag` has anything left to do.
    bool more(const std::string& tag) const;
    // How many clips a batch of the rung still aims at; at least 1.
    std::int64_t need(const std::string& tag) const;
};

// The ladder of one folder: "g" alone in the general pass; else the card's ladder, lean on the seeing route
// where the plan ties searches to sentences, or with the sentence rungs "sv" and "sp" right after "a" off it.
Ladder _fill_ladder(const std::string& name_of, const TextList& queries, const TextList& own, bool general,
                    bool pictured, bool creature_card, bool seeing_route, bool is_apart);

// The batch less the candidates past their search's share of the rung, `per_q` counting what each search
// already has; a candidate without a search is always kept.
Candidates _share_trim(const Candidates& batch, const std::map<std::string, std::int64_t>& per_q, std::int64_t share);

// Whether a fit grade shows the subject: its tier is set and reads as a whole number of 2 or more.
bool _fit_strong(const kv::json::Json* fit);

// The searches as the sentence lines name them: the first eight, each as a quoted literal, joined by ", ".
std::string _asked_list(const TextList& qs);

// The start-up hands this filler to the passes, which call it through the services (passes.h's fill_folder
// of a FillRequest).
void _offer_fill_services();

}  // namespace stockreel
