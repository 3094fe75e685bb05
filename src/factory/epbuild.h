#pragma once
// The episode builder. Its own fixed gate over a script's parts (`assemble_script`), its expansion of
// the montage subjects into one card row per chunk (`expand_spans`), and `build`: the whole install of a
// written package from its plan folder into its episode folder, ending with the montage preflight.
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/json.h"
#include "factory/preflight_montage.h"

namespace factory::epbuild {

using Json = kv::json::Json;

// The format the builder's own gate is fixed at: exactly this many chunks, and a word band.
inline constexpr int FIXED_CHUNKS = 220;
inline constexpr int FIXED_WORDS_MIN = 19000;
inline constexpr int FIXED_WORDS_MAX = 21500;

// The names the builder answers to, for a caller that checks it is the expected one.
inline const std::vector<std::string> FUNCTIONS = {"assemble_script", "expand_spans", "append_to_chunks",
                                                   "build"};

// A refusal of the builder's gate: the builder has looked and says no, in its own words. A refusal that
// names the fixed chunk count holds "need exactly " and the number; one that names the word band holds
// "band is " and the two numbers joined by "-".
class Refusal : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A build that cannot go on: what did not happen, why, and the next step that fixes it.
class Stop : public std::runtime_error {
  public:
    Stop(const std::string& what, std::string why, std::string next)
        : std::runtime_error(what), why_(std::move(why)), next_(std::move(next)) {}
    const std::string& why() const noexcept { return why_; }
    const std::string& next() const noexcept { return next_; }

  private:
    std::string why_;
    std::string next_;
};

// Reads the named part files from `script_dir`, joins them, and applies the fixed gate: contiguous
// numbering from CHUNK 1, FIXED_CHUNKS chunks, plain ASCII, the fixed word band, no empty chunk and no
// sentence repeated back to back; it stops at the first fault. Returns the assembled script text.
// Throws Refusal. Reads nothing outside `script_dir` and writes nothing.
std::string assemble_script(const std::filesystem::path& script_dir, int number,
                            const std::vector<std::string>& names);

// The span tuple of eleven fields: start, name, footage, first query, second query, ambient, people,
// categories, pictured, apart, further queries. Span records (objects with "start", "name", ...) are
// turned into tuples the same way (`spans_to_tuples`).
Json spans_to_tuples(const Json& spans);

// Expands spans (tuples or records) into one card row per chunk, 1 to chunk_count, each row carrying its
// card: "chunk", "idx" (the card's number from 1), "name", "dir" (its clips folder), "footage",
// "queries", "ambient", "people", "pictured", "categories", "apart". Refuses (Refusal) spans that leave a
// chunk without a card: none at all, a first start other than 1, starts that do not ascend or repeat, a
// start past the end, or a span with no name.
Json expand_spans(const Json& spans, int chunk_count);

// Adds text to the end of chunk bodies: `additions` maps a chunk number to the text appended (after one
// blank). Chunks that are not in the script are left out. Returns the new script text.
std::string append_to_chunks(const std::string& script, const std::map<int, std::string>& additions);

struct BuildOptions {
    std::filesystem::path plan_dir;   // the written package
    std::filesystem::path root;       // the episode goes to root / the name of the plan folder's parent
    std::filesystem::path templates;  // the toolkit templates; empty: none installed
    std::optional<int> number;        // the episode number; else the manifest's "episode_number"
    std::filesystem::path installer;  // an installer program run in place of the built-in one; may be empty
    std::map<std::string, std::string> env;       // the environment the stamped values come from
    std::function<void(const std::string&)> say;  // progress lines; may be empty
};

struct BuildResult {
    std::filesystem::path ep_dir;
    int number = 0;
    std::vector<std::string> installed;  // the toolkit files put into the folder
    std::vector<std::string> missing;    // toolkit files with no template yet
    preflight_montage::Result preflight;
};

// Installs the package of `plan_dir` into its episode folder: checks it with the builder's gates (chunk
// structure, spans, zones, chapters, kit, footage rules; against the package's own chunk count, not the
// fixed format), writes "script.txt", "spec.json", "zones.json", "chapters.json", "kit.json" and the map
// data file, installs the toolkit and stamps "episode_vars.json" (the installer), writes the upload-kit
// document, and runs the montage preflight. Throws Stop when it cannot.
BuildResult build(const BuildOptions& options);

}  // namespace factory::epbuild
