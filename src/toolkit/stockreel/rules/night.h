// The hour's rules: a folder whose subject is only itself at night, a search asked at night, and the judge's
// sentence read for the night or for broad daylight in a film set at night or at dusk.
#pragma once

#include <string_view>

#include "toolkit/stockreel/core/state.h"

namespace stockreel {

// True when the folder is a night card: its head is a night subject, or a later word of its folder name is
// one and the head is a kind of the human world ("taxis neon").
bool _night_card(const TextList& subj = {}, const TextList& name = {});

// True when the search, trimmed and lower-cased, ends in " at night".
bool _night_search(std::string_view q);

// True when the place alone may prove the candidate's page: the rung says so, or its search is a night one.
bool _place_proves(bool place_enough, std::string_view q);

// True when the judge's sentence (as the rules read it) carries no sign of the night; false for no sentence.
bool _no_night(std::string_view caption_text);

// True when the film's hour is night or dusk and the sentence calls the frame daytime, with no sign of the
// night nor an edge of the day beside it.
bool _noon_at_night(std::string_view caption_text);

}  // namespace stockreel
