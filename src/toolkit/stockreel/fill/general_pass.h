// The general pass, the third filling pass: the folders that found almost nothing by their own words.
#pragma once

#include <string>
#include <vector>

namespace stockreel {

// The folders of the cards (in the card list's order) then of the zones holding fewer than MIN_PER_FOLDER
// clips: ".mp4" files in any letter case of more than TINY_CLIP_BYTES bytes. Each folder once; a folder that
// does not exist holds none.
std::vector<std::string> _under_floor();

// The pass: every card or zone folder under the floor takes the place's own terms and then, in a world with
// a sky and while still short, the film's general scene judged by the plan's full reject list; a card of a
// family apart from the place takes its family's signs instead. Answers the folders that hold a clip after
// their turn. The reject list in force is the plan's again when the pass ends, however it ends. Folder fills
// go through services().fill_folder.
std::vector<std::string> _general_pass();

}  // namespace stockreel
