/*
 * Turns stored JSON into grades without letting a bad file or field stop the caller. A file that
 * can't be loaded gives the fallback, and the registry read builds on that, answering an object
 * whatever the file holds. The row readers share two lenient converters, one to text and one to
 * whole numbers, and answer an empty grade or text when a row falls short.
 */
#include "toolkit/montager/grader.h"

#include <cmath>

#include "common/text.h"

namespace montager::grader {

Json read_json(const std::filesystem::path& path, const Json& fallback) {
    const auto r = kv::json::try_load(path, {kv::json::Bom::refuse});
    return r ? r.value : fallback;
}

Json read_registry(const std::filesystem::path& path) {
    const Json doc = read_json(path, Json::object());
    const Json* files = kv::json::member(&doc, "files");
    return files && files->is_object() ? *files : Json::object();
}

namespace {

std::string text_of(const Json& v) {
    if (v.is_null()) return "";
    if (v.is_string()) return v.get<std::string>();
    return kv::json::dumps(v);
}

// A whole number as int() reads it: an integer, a real cut toward zero, true and false, text of one.
std::optional<long long> whole(const Json& v) {
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    if (v.is_number_integer()) return v.get<long long>();
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // The bound sits just under 2^63 (about 9.22e18), so the cast below can't overflow; NaN
        // and the infinities are turned away with it.
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) return std::nullopt;
        return static_cast<long long>(std::trunc(d));
    }
    if (v.is_string())
        if (const auto n = kv::text::parse_int(v.get<std::string>())) return *n;
    return std::nullopt;
}

}  // namespace

Grade row_fit(const Json* row) {
    if (!row || !row->is_array() || row->size() <= 9) return {};
    const Json& t = (*row)[9];
    if (t.is_null() || (t.is_string() && t.get<std::string>().empty())) return {};
    const auto tier = whole(t);
    if (!tier) return {};
    return {tier, row->size() > 10 ? text_of((*row)[10]) : ""};
}

std::string row_belongs(const Json* row) {
    if (!row || !row->is_array() || row->size() <= 11) return "";
    const std::string w = kv::text::lower(kv::text::strip(text_of((*row)[11])));
    // A JSON true arrives here as the text "true", not "yes", so it answers "".
    return w == "yes" || w == "no" ? w : "";
}

}  // namespace montager::grader
