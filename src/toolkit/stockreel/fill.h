// The folder walk: one clip folder filled to its target and its floor of clips of its own subject, rung by
// rung down its ladder, in batches searched, judged, trimmed to each search's share, downloaded ahead and
// taken. Success is counted in clips the folder did not have; every clip is counted the moment it is taken.
// A card's searches that found no film are asked again in plainer words, and a ladder walked to its end is
// remembered for these very searches.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "toolkit/stockreel/services.h"
#include "toolkit/stockreel/state.h"

namespace stockreel {

// Fills `d` (created when missing) and answers its clip count: the ".mp4" files it held plus every clip
// taken. Returns at once, searching nothing, when the folder is complete, when it meets its target and its
// ladder already ended for these searches, or when it is at its file cap, each with no search owed film and
// no sentence photo pending. Errors of the search, the judge and the registry pass out.
std::int64_t fill_folder(const std::filesystem::path& d, const TextList& queries, std::int64_t target,
                         const std::optional<TextList>& must = std::nullopt, bool people = false,
                         const TextList& categories = {}, bool pictured = false, bool general = false,
                         const std::string& apart = "");
std::int64_t fill_folder(const FillRequest& request);

// Whether a fit grade shows the subject: its tier is set and reads as a whole number of 2 or more.
bool _fit_strong(const kv::json::Json* fit);

// The searches as the sentence lines name them: the first eight, each as a quoted literal, joined by ", ".
std::string _asked_list(const TextList& qs);

// The start-up hands the real filler to the passes that call it through the services.
void _offer_fill_services();

}  // namespace stockreel
