/*
 * Gathers one record from the pool's grades, the sentence shots, the judge's counters and the
 * months that are out, then writes it as text over the progress file. progress_record does the
 * gathering and leaves the file alone; _write_progress adds the write and the handling of errors.
 */
#include "toolkit/stockreel/grades/progress.h"

#include <exception>

#include "common/clock.h"
#include "common/interrupt.h"
#include "toolkit/stockreel/grades/grades.h"
#include "toolkit/stockreel/search/month.h"
#include "toolkit/stockreel/registry/registry.h"
#include "toolkit/stockreel/core/state.h"
#include "toolkit/stockreel/plan/targets.h"

namespace stockreel {

using kv::json::Json;

Json progress_record(const std::string& label, std::int64_t index, std::int64_t count,
                     const std::string& folder, std::int64_t target_total, bool done) {
    // The row counts behind clean and strong are reused while the registry is unchanged, but the
    // folder records and the thin list are rebuilt on each call.
    const PoolGrades g = _pool_grades();
    const auto [shot, sentences] = _sentence_shots();
    const Judge& j = state().JUDGE;
    // looked shows the asked count once t_looks is above 0 and is 0 until then; an unset on reads
    // as false.
    Json judge = {{"on", j.on.value_or(false)}, {"frames", j.frames},
                  {"refused", j.refused},       {"tiled", j.tiled},
                  {"by_tile", j.by_tile},       {"looked", j.t_looks.value_or(0.0) > 0 ? j.asked : 0}};
    Json month = Json::object();
    for (const auto& [fam, until] : month_out_now()) month[fam] = _month_day(until);
    return Json{{"pass", label},
                {"folder_index", index},
                {"folders", count},
                {"folder", folder},
                {"clips", _clips_on_disk()},
                {"target", target_total},
                {"done", done},
                {"judge", std::move(judge)},
                {"clean", g.clean},
                {"strong", g.strong},
                {"thin", static_cast<std::int64_t>(g.thin.size())},
                {"sentences", sentences},
                {"sentences_shot", shot},
                {"month_out", std::move(month)},
                {"at", kv::clock::now_seconds()}};
}

void _write_progress(const std::string& label, std::int64_t index, std::int64_t count,
                     const std::string& folder, std::int64_t target_total, bool done) {
    try {
        // The record is complete before the file is touched, so an error while gathering leaves
        // the old text in place.
        const Json record = progress_record(label, index, count, folder, target_total, done);
        _write_replace(state().PROGRESS, kv::json::dumps(record));
    } catch (const kv::Interrupted&) {
        throw;
    } catch (const std::exception&) {
        // The old record stays; the next write tries again.
    }
}

}  // namespace stockreel
