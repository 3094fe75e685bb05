#include "toolkit/montager/grader.h"

namespace montager::grader {

kv::json::Json read_json(const std::filesystem::path& path, const kv::json::Json& fallback) {
    const auto r = kv::json::try_load(path, {kv::json::Bom::refuse});
    return r ? r.value : fallback;
}

}  // namespace montager::grader
