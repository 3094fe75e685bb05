#pragma once
// The flat genre profile: one record of a few texts, three word lists and the arc rows with their chunk
// numbers, read by the doctor's genre check and the interface's world view. A nested profile file is
// projected to this shape; a flat file is read as it stands; both are laid over the built-in default.
//
// The built-in default holds no subject matter: its voice and cadence begin "NOT CONFIGURED", so an
// unconfigured run tells the buyer what to write instead of inventing a house style. A profile that is
// present but incomplete is refused, never used.
//
// The genres folder is GENRE_DIR (the genres this copy brings, config::own_folders); every operation that
// reads it also takes the folder as a parameter, for callers and tests that name another. Nothing is cached:
// every `load` reads the file again. Refusals are kvbase KVErrors (what, why, fix).

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/json.h"

namespace kvbase::genres {

using Json = kv::json::Json;

// The seven keys a flat profile must carry with a non-empty value, in message order. A key counts as
// missing when it is absent or its value is "", [], {}, null, false or 0.
inline constexpr std::array<std::string_view, 7> REQUIRED = {
    "name", "premise", "voice", "cadence", "arc", "subject_rules", "final_chunk_text"};

// The built-in default flat profile (name "default", six arc rows for a 220-chunk episode).
// Built once, never changed; `load` hands out copies.
const Json& BUILTIN_DEFAULT();

// The genres folder: the one this copy brings (config::own_folders), else the program folder joined with
// "genres".
std::filesystem::path GENRE_DIR();

// The source text `load` gives with the built-in default.
inline constexpr std::string_view BUILTIN_SOURCE = "built-in default";

// What `load` gives: the flat profile (the built-in default with the file's keys laid over it) and where
// it came from ("built-in default", or the path of the file read).
struct Loaded {
    Json profile;
    std::string source;
};

// Loads the genre in force: a bare name looked up as "<genre_dir>/<name>.json", or a path (a name ending in
// ".json" in any case, or holding "/"), resolved against the working folder. An empty name is "default";
// "default" without a default.json gives the built-in default. Throws KVError on every refusal.
Loaded load(std::string_view name_or_path, const std::filesystem::path& genre_dir);
Loaded load(std::string_view name_or_path = "");  // in GENRE_DIR

// The genre names this installation offers: "default" plus every "<name>.json" in `genre_dir`, each once,
// sorted by character code. Never fails (an unlistable folder adds nothing).
std::vector<std::string> available(const std::filesystem::path& genre_dir);
std::vector<std::string> available();  // in GENRE_DIR

// "%s - %s": the name ("?" when absent) and the stripped title ("no title" when absent or empty).
std::string describe(const Json& profile);

// True when `data` is an object holding both "schema_version" and "structure".
bool is_nested(const Json& data);

// The flat profile made from a nested profile object (keys: name, title, premise, voice, cadence, arc,
// subject_rules, final_chunk_text, forbidden_words, style_notes, stopwords_extra, tunables, profile).
// Validates nothing. A nested value of a kind the projection cannot read (a block that is not an object,
// a fraction that is not a number) throws KVError "the genre profile is not in the documented format".
Json project(const Json& data);

// The inclusive chunk range of a share of the episode: start = trunc(from_pct * chunks) + 1, end =
// trunc(to_pct * chunks), start at least 1, end at most chunks and never below start.
std::pair<long long, long long> _chunk_span(double from_pct, double to_pct, long long chunks);

// The parts as one text, single spaces between them; absent, empty, zero and blank parts left out; a
// number as its digits; every text stripped of white space at both ends.
std::string _join(const std::vector<Json>& parts);

// `genre_dir` joined with "<name>.json".
std::filesystem::path _profile_path(const std::filesystem::path& genre_dir, std::string_view name);

}  // namespace kvbase::genres
