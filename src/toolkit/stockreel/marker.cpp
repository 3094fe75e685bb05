/*
 * Keeps the record of the rules last applied, in the file that the run state names as
 * RULES_APPLIED. _mark_rules_applied replaces that record with the current rules time, counts and
 * versions, and _applied_judge reads back the judge version alone.
 */
#include "toolkit/stockreel/marker.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>
#include <system_error>

#include <fmt/printf.h>

#include "common/clock.h"
#include "common/fs.h"
#include "common/json.h"
#include "common/text.h"
#include "toolkit/stockreel/settings.h"
#include "toolkit/stockreel/state.h"

namespace stockreel {

using kv::json::Json;

namespace {

// A value as Python's int() takes it; nothing where int() would refuse it.
std::optional<std::int64_t> python_int(const Json& v) {
    // A boolean is an integer in Python, so true counts as 1.
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    if (v.is_number_integer()) return v.get<std::int64_t>();
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // The cast below cuts toward zero, 2.7 to 2, but is undefined for NaN, infinity and values
        // outside int64, so those give nothing.
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) return std::nullopt;
        return static_cast<std::int64_t>(d);
    }
    if (v.is_string()) {
        const auto parsed = kv::text::parse_int(v.get<std::string>());
        return parsed ? std::optional<std::int64_t>(*parsed) : std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

// Nothing means the record is unreadable or its judge is no number; 0 means the record was read
// but names no judge.
std::optional<std::int64_t> _applied_judge() {
    // Read as the clips step reads it: a byte-order mark is no JSON.
    const auto parsed = kv::json::try_load(state().RULES_APPLIED, {kv::json::Bom::refuse});
    if (!parsed.ok()) return std::nullopt;
    const Json& marker = parsed.value;
    if (!kv::json::truthy(marker)) return 0;
    if (!marker.is_object()) return std::nullopt;
    const Json* judge = kv::json::member(&marker, "judge");
    if (!kv::json::truthy(judge)) return 0;
    return python_int(*judge);
}

// A failure ends as a printed line, so the caller goes on and gets no sign of it.
void _mark_rules_applied(std::int64_t purged) {
    const State& s = state();
    try {
        // Stays 0 when there is no rules file, which is recorded like any other time.
        double rules_mtime = 0.0;
        if (kv::fs::exists(s.RULES_FILE)) {
            struct stat st {};
            // The file can still go away between the exists check and this call; the throw then
            // lands in the catch below.
            if (::stat(s.RULES_FILE.c_str(), &st) != 0)
                throw std::system_error(errno, std::generic_category(), "cannot read " + s.RULES_FILE.string());
            rules_mtime = static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) * 1e-9;
        }
        Json record = Json::object();
        record["rules_mtime"] = rules_mtime;
        record["ban_words"] = static_cast<std::int64_t>(s.BAN_WORDS.size());
        record["purged"] = purged;
        record["judge"] = JUDGE_VERSION;
        record["fit"] = FIT_VERSION;
        record["at"] = kv::clock::now_seconds();
        // Replaced whole, so a failed write leaves the last record as it was.
        kv::fs::atomic_write(s.RULES_APPLIED, kv::json::dumps(record));
    } catch (const std::exception& e) {
        std::fputs(fmt::sprintf("   could not record the rules applied: %s\n", e.what()).c_str(), stdout);
        std::fflush(stdout);
    }
}

}  // namespace stockreel
