#include "toolkit/stockreel/registry/marker.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include <fmt/printf.h>

#include "common/clock.h"
#include "common/fs.h"
#include "common/json.h"
#include "toolkit/stockreel/core/settings.h"
#include "toolkit/stockreel/core/state.h"
#include "toolkit/stockreel/core/values.h"

namespace stockreel {

using kv::json::Json;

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

void _mark_rules_applied(std::int64_t purged) {
    const State& s = state();
    try {
        double rules_mtime = 0.0;
        if (kv::fs::exists(s.RULES_FILE)) {
            struct stat st {};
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
