// The kept reading: plan/reading.json read and written.
#include "common/fs.h"
#include "kvbase/reading.h"
#include "kvbase/reading/text.h"

namespace kvbase::reading {

using detail::is_number;

std::optional<Json> load(const std::string& plan_dir, std::string_view topic, const Strings& bodies) {
    try {
        const auto loaded = kv::json::try_load(kv::fs::join(plan_dir, READING_FILE));
        if (!loaded.ok() || !loaded.value.is_object()) return std::nullopt;
        const Json& record = loaded.value;
        if (!is_number(kv::json::member(&record, "version"), READING_VERSION)) return std::nullopt;
        const Json* print = kv::json::member(&record, "fingerprint");
        if (!print || !print->is_string() || print->get<std::string>() != fingerprint(topic, bodies))
            return std::nullopt;
        if (!kv::json::truthy(kv::json::member(&record, "place"))) return std::nullopt;
        return record;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void save(const std::string& plan_dir, const Json& reading, unsigned mode) {
    kv::fs::ensure_dir(plan_dir);
    kv::json::DumpOptions options;
    options.indent = 1;
    options.ensure_ascii = true;
    // Through a file beside it and a rename: a reading costs many minutes of the judge, and a torn file
    // would throw it away.
    kv::fs::AtomicWriteOptions write;
    write.mode = mode;
    kv::fs::atomic_write(kv::fs::join(plan_dir, READING_FILE), kv::json::dumps(reading, options), write);
}

}  // namespace kvbase::reading
