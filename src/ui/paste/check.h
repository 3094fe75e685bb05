// The live gate check of the script box: the build gates run on whatever stands in the box, one titled row a
// gate, early verdicts for a script still arriving in pieces, and the totals the format wants. Nothing here
// judges a script on its own; the gates do.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/json.h"
#include "kvbase/write_gates.h"
#include "ui/core.h"

namespace ui::paste {

using kvbase::write_gates::GateResult;
using kvbase::write_gates::Package;
using kvbase::write_gates::Shape;

// The thirteen gates in the gates' own order, each with the title the panel shows.
inline constexpr std::pair<const char*, const char*> GATE_TITLES[] = {
    {"chunk_structure", "The chunks are numbered right"},
    {"charset", "Plain characters only"},
    {"numbers_as_words", "Numbers are written as words"},
    {"banned_words", "None of the words this format refuses"},
    {"doubled_words", "No word written twice in a row"},
    {"repeated_sentence", "No sentence repeated back to back"},
    {"word_band", "The right length"},
    {"factory_parity", "The factory's own gate agrees"},
    {"anchor_gap", "Every chunk has footage mapped to it"},
    {"montage_data", "The montage tables fit the format"},
    {"montage_preflight", "Every subject is named where it is shown"},
    {"kit", "The upload package is complete"},
    {"footage_rules", "The footage rules are four lists of words"},
};
// The gates that judge the tables, the kit and the footage rules: they wait until the tables are given.
inline constexpr const char* TABLE_GATES[] = {"anchor_gap", "montage_data", "montage_preflight", "kit",
                                              "footage_rules"};

// How much of what a gate measures the paste holds against what the format asks for:
// {"done", "total", "unit"[, "floor"]}; null for a gate that measures nothing.
kv::json::Json _count_for(std::string_view name, const Package& pkg, const Shape& shape, long long chunks,
                          long long words);

// One content gate as the full run calls it.
using ContentGate = std::function<GateResult(std::string_view whole, const std::vector<std::string>& bodies,
                                             const Shape& shape)>;
const std::vector<std::pair<std::string, ContentGate>>& content_gates();
// The five content gates' verdicts over the chunks pasted so far, in their order; a gate that fails with an
// error has no entry. Empty when the paste holds no chunk.
std::vector<std::pair<std::string, GateResult>> _partial_results(
    const Package& pkg, const Shape& shape,
    const std::vector<std::pair<std::string, ContentGate>>& gates = content_gates());

// The full gate run, as the check calls it (tests put a failing one in its place).
using GateRunner = std::function<std::vector<GateResult>(const Package&, Shape&,
                                                         const kvbase::write_gates::Factory*, long long)>;
std::vector<GateResult> run_all_gates(const Package& pkg, Shape& shape,
                                      const kvbase::write_gates::Factory* epb, long long number);

// The gate check report of the box's text (field order as the page reads it). With `use_factory` the build
// factory's own gate judges too, when one is configured and loads. A failing gate run is answered in the
// report's short form with its `error`, never thrown; failures of the world (no workspace) reach the caller.
kv::json::Json check(const core::World& world, int number, std::string_view topic, std::string_view text,
                     bool use_factory = false, const GateRunner& run = run_all_gates);
// The same report, and for each row whether its gate passed: a "pass" or "skipped" row, or a "warn" row whose
// verdict passed with its warning (no entries for a report in the short form).
kv::json::Json check_rows(const core::World& world, int number, std::string_view topic, std::string_view text,
                          std::vector<bool>& passing, bool use_factory = false,
                          const GateRunner& run = run_all_gates);

// The format's rules as the panel shows them beside the box: the lines of the shape the episode's check
// judges by (the genre its brief names); none without a shape; one line saying so when they cannot be made.
std::vector<std::string> rules_for_display(const core::World& world, int number);

}  // namespace ui::paste
