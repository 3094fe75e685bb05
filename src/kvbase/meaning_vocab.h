#pragma once
// The word tests of the visual vocabulary that the card pass asks of the judge's words, in one place: the
// singular a word is looked up under, generic and far-cosmos words, the world's own names, material words,
// the words that name people and the forms a word may be said in.
//
// Until the vocabulary module is part of this build these answer from the few tables the pass needs; the
// stem knows only the irregular forms (no lexicon here, so nothing else is cut to a singular).
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kvbase::meaning::vocab {

// The form a word is looked up under: lowercased, white space and straight apostrophes trimmed.
std::string stem(std::string_view word);
// A word of the far cosmos for a script that is not set there (the world's own names included).
bool cosmos_far(std::string_view word);
// A word that names no place and no subject (light, weather, sea and sky, times of day, views), or a far one.
bool generic_for(std::string_view word);
// earth, world, globe, worlds.
bool is_global(std::string_view word);
// sand, dust, gravel, rock(s), mud, stone(s), soil: never the anchor of a search.
bool is_material(std::string_view word);
// The words that name people or what only people do, wear or are shown as, in the vocabulary's order.
const std::vector<std::string>& people_words();
// The forms in which a text may say `entry`: itself, its stem, its singulars and one plural.
std::set<std::string> forms_of(std::string_view entry);

}  // namespace kvbase::meaning::vocab
