#include "toolkit/stockreel/fill/ladder_report.h"

#include <algorithm>
#include <exception>

#include "common/interrupt.h"
#include "toolkit/stockreel/grades/grades.h"
#include "toolkit/stockreel/registry/registry.h"
#include "toolkit/stockreel/search/search_cache.h"
#include "toolkit/stockreel/core/services.h"
#include "toolkit/stockreel/core/settings.h"
#include "toolkit/stockreel/core/state.h"

namespace stockreel {

using kv::json::Json;

namespace {
kv::json::DumpOptions indented() {
    kv::json::DumpOptions o;
    o.indent = 1;
    return o;
}
}  // namespace

Json ladder_report(const std::vector<std::string>& empty_now) {
    const Services& sv = services();
    Json report = Json::object();
    report["habitat"] = Json(state().HABITAT);
    Json rungs = sv.runglog ? sv.runglog() : Json::object();
    report["rungs"] = rungs.is_object() ? std::move(rungs) : Json::object();
    report["folders"] = folders_json(_pool_grades());
    report["ladder"] = LADDER_VERSION;
    std::vector<std::string> empty = empty_now;
    if (state().SEARCH_FAILED.load() > 0)
        empty.clear();  // a folder a failed search may have answered is not known to be empty for good
    else
        std::sort(empty.begin(), empty.end());
    report["empty_ended"] = Json(empty);
    report["spec"] = _spec_print();
    return report;
}

void write_ladder_report(const std::vector<std::string>& empty_now) {
    try {
        const Json report = ladder_report(empty_now);
        _write_replace(state().LADDER_REPORT, kv::json::dumps(report, indented()));
    } catch (const kv::Interrupted&) {
        throw;
    } catch (const std::exception&) {
        // The old report stays; the next run reads it, or walks every ladder again when it cannot.
    }
}

}  // namespace stockreel
