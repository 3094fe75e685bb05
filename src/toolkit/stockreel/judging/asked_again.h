// The plainer searches the picture judge writes for a search that found nothing: which prompt asks for one,
// whether an answer is a plainer search worth trying, and the cache that keeps them across runs
// (clips/_asked_again_2.json). An answer stands only when it names something new that the search, the
// narrator's sentence or the script knows: the judge is never let to wander off the film.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace stockreel {

inline constexpr std::string_view AGAIN_FILE = "_asked_again_2.json";

// The cache file in the clips folder.
std::filesystem::path _again_path();
// Reads the cache into the run state's AGAIN once a run; members with an empty key or value, and a file that
// is missing, torn or no JSON object, add nothing.
void _again_load();
// Writes the whole of AGAIN to the cache (indent 1, keys sorted, no final line end) through a temporary file,
// so a run stopped mid-write leaves the old cache whole; a failure is ignored.
void _again_save();

// The thing a search was for: its first word of three letters or more that is no place, small or hour word;
// "" when there is none.
std::string _again_head(std::string_view q);

// The plainer search an answer gives for the failed search `original`, which serves the narrator's sentence
// `said` ("" when it serves none): up to three words of its first line; "" when no rule accepts it.
std::string _again_parse(std::string_view answer, std::string_view original, std::string_view said = "");

}  // namespace stockreel
