// The tolerant reader of the script box: whatever a chat assistant answered (markdown headings, fences, a
// friendly sentence before and after, blocks in any order, a script in pieces), a bare script or a plan's
// tables, read into one episode package with plain-sentence notes. It never fails on the text: an
// unreadable block becomes a note, and the gates report what follows from it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/json.h"
#include "kvbase/write_gates.h"
#include "ui/core.h"

namespace ui::paste {

using kvbase::write_gates::Package;
using kvbase::write_gates::Shape;

// The six blocks of a pasted answer, in their canonical order.
inline constexpr const char* BLOCKS[] = {"SCRIPT", "SPANS", "ZONES", "CHAPTERS", "KIT", "FOOTAGE_RULES"};

enum class Kind { list, object };
// One table block: its name, the package field it fills, the kind it must hold and its plan file.
struct TableRow {
    const char* block;
    const char* field;
    Kind kind;
    const char* plan_file;
};
inline constexpr TableRow TABLE_ROWS[] = {
    {"SPANS", "spans", Kind::list, "spans.json"},
    {"ZONES", "zones", Kind::list, "zones.json"},
    {"CHAPTERS", "chapters", Kind::list, "chapters.json"},
    {"KIT", "kit", Kind::object, "kit.json"},
    {"FOOTAGE_RULES", "footage_rules", Kind::object, "footage_rules.json"}};

// The text with every code-fence line ("```" and an optional tag of letters) emptied, its line end kept.
std::string _strip_fences(std::string_view text);

struct Blocks {
    std::vector<std::pair<std::string, std::string>> blocks;  // name -> trimmed body, in first-seen order
    std::vector<std::string> order;                           // every marker line's name, repeats kept
    const std::string* find(std::string_view name) const;
};
// The blocks of a pasted answer; a repeated name appends its non-empty body on a new line. With no marker at
// all, a text holding "CHUNK 1" is one SCRIPT block (the fence-stripped text, untrimmed).
Blocks split_blocks(std::string_view text);

// A table block read as JSON of the expected kind: the value, or none and the problem in words.
std::pair<std::optional<kv::json::Json>, std::string> _load_json(std::string_view raw, Kind expect);

struct Read {
    Package package;
    bool tables_given = false;
    std::vector<std::string> notes;
    // The write step's words when it would not take the script in (its chunks out of order, one missing).
    std::string problem;
};
// The box read into the episode's package. The script comes from its SCRIPT block, else the whole box when a
// line of it is a chunk header, else the episode's narration file; the tables from the box's blocks, else
// (when the box holds none) from the episode's plan files, never some of each. The script is read as the
// episode's write step takes it in (its order rule, its whitespace, long chunks split), the cut and join
// left out when the box pastes tables beside it.
// Failures that are not the text's (no workspace) reach the caller.
Read read_paste(std::string_view text, const core::World& world, int number, std::string_view topic);

// The episode's own format, as the build resolves it: the genre its brief names (else the settings'), that
// profile's file and its shape; `why` says why there is no shape.
struct EpisodeFormat {
    std::string genre;
    std::string profile_path;
    std::optional<Shape> shape;
    std::string why;
};
EpisodeFormat episode_format(const core::World& world, int number);

// A copy of the episode's shape fitted to the script's chunk header count; none when it has no shape.
std::optional<Shape> shape_for_script(const core::World& world, int number, std::string_view script);

}  // namespace ui::paste
