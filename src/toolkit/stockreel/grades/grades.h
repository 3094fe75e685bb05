// The pool's grades: the registry counted by fit tier, one ladder record per folder that holds clips, the
// folders too thin in clips of their own subject, each folder's note behind its pass line, and the film's
// footage fit projected from the grades alone. Everything is counted afresh on each call from the registry
// and the run state as they stand; nothing here changes either, and only Ctrl+C gets out of these calls.
// Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/json.h"
#include "toolkit/stockreel/plan/targets.h"

namespace stockreel {

// One folder's record, as the ladder report keeps it.
struct FolderGrade {
    std::int64_t clips = 0;
    std::int64_t strong = 0;
    std::int64_t graded = 0;
    std::int64_t floor = 0;
    std::string cls;
    std::int64_t target = 0;
    bool ended = false;
    std::string queries;  // the stored key, even when it no longer matches the folder's searches
    std::string walked;   // the rungs walked for it this run, joined by single spaces
    bool operator==(const FolderGrade&) const = default;
};

struct PoolGrades {
    std::int64_t clean = 0;
    std::int64_t strong = 0;
    std::int64_t graded = 0;
    std::int64_t clips = 0;
    std::vector<std::string> thin;                             // ascending
    std::vector<std::pair<std::string, FolderGrade>> folders;  // ascending by name
    const FolderGrade* find(const std::string& folder) const;
};

// The fit tier of a registry row: field 9 as a whole number, as the system's readers take one; none for a
// row of fewer than ten fields, "" there or anything that is no whole number, so the row is ungraded.
std::optional<std::int64_t> _row_tier(const Json& row);

// The pool counted against `targets`, the run's full folder targets when none are given. A folder whose
// record cannot be made is left out; the others are all counted.
PoolGrades _pool_grades(const std::optional<TargetMap>& targets = std::nullopt);
// A folder's record in the ladder report's form.
Json folder_grade_json(const FolderGrade& g);
Json folders_json(const PoolGrades& g);

// " (%d of its subject, %d wanted; %d the place's film)" with the rungs walked while it is still short, or
// "" (no record, floor 0, nothing graded, any error).
std::string _folder_grade_note(const std::string& folder);

// The planned screen seconds of each card folder, in card order, each folder once: its chunks on screen (1
// when the chunk map lacks it) times the average chunk's seconds. Zones get none.
std::vector<std::pair<std::string, double>> _pool_seconds();

// The projected footage-fit line without its leading blanks, or "" (the grader left out, nothing measured,
// any error).
std::string _pool_fit_line(const std::optional<PoolGrades>& grades = std::nullopt);

}  // namespace stockreel
