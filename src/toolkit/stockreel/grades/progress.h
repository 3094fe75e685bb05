// The progress file clips/_progress.json: where the run stands, one record on one line, replaced whole on
// every write so the page, the clips and render steps and the grader that read it every second or two see
// the old record or the new one. Only the run writes it, on its main thread.
#pragma once

#include <cstdint>
#include <string>

#include "common/json.h"

namespace stockreel {

// The record as it would be written now: the caller's values, and the rest gathered at this moment.
kv::json::Json progress_record(const std::string& label, std::int64_t index, std::int64_t count,
                               const std::string& folder, std::int64_t target_total, bool done = false);
// Writes the record; any failure leaves the old record and prints nothing. Ctrl+C passes through.
void _write_progress(const std::string& label, std::int64_t index, std::int64_t count,
                     const std::string& folder, std::int64_t target_total, bool done = false);

}  // namespace stockreel
