#pragma once
// Readings of JSON files that other programs leave behind, for readers that must not fail on them:
// none of them throws for a missing, damaged or oddly shaped file.
#include <climits>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>

#include "common/json.h"
#include "common/text.h"

namespace kv::jsonread {

using Json = kv::json::Json;

// null, false, 0, 0.0, "", [] and {}.
inline bool falsy(const Json& v) {
    if (v.is_null()) return true;
    if (v.is_boolean()) return !v.get<bool>();
    if (v.is_number_integer() || v.is_number_unsigned()) return v.get<long long>() == 0;
    if (v.is_number_float()) return v.get<double>() == 0.0;
    if (v.is_string()) return v.get_ref<const std::string&>().empty();
    if (v.is_array() || v.is_object()) return v.empty();
    return false;
}

// The whole number of a value: an integer unchanged, a fraction cut toward zero, a text of decimal digits
// converted, true and false as 1 and 0; a false value gives `when_falsy`. Nothing for anything else.
inline std::optional<long long> int_of(const Json& v, long long when_falsy = 0) {
    if (falsy(v)) return when_falsy;
    if (v.is_boolean()) return 1;
    if (v.is_number_integer()) return v.get<long long>();
    if (v.is_number_unsigned()) {
        const auto u = v.get<unsigned long long>();
        if (u > static_cast<unsigned long long>(LLONG_MAX)) return std::nullopt;
        return static_cast<long long>(u);
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > 9.2e18) return std::nullopt;
        return static_cast<long long>(std::trunc(d));
    }
    if (v.is_string()) {
        auto p = kv::text::parse_int(v.get<std::string>());
        if (p) return static_cast<long long>(*p);
    }
    return std::nullopt;
}

// The member `key` of an object, or null.
inline const Json& member(const Json& obj, const char* key) {
    static const Json none;
    if (!obj.is_object()) return none;
    auto it = obj.find(key);
    return it == obj.end() ? none : *it;
}

// A file parsed as JSON (a byte-order mark allowed); nothing when it cannot be read or parsed.
inline std::optional<Json> load(const std::filesystem::path& path) {
    auto r = kv::json::try_load(path);
    if (!r.ok()) return std::nullopt;
    return std::move(r.value);
}

// A file that must hold an object: a false value counts as an empty object; anything else that is not an
// object, or a file that cannot be read, gives nothing.
inline std::optional<Json> load_object(const std::filesystem::path& path) {
    auto v = load(path);
    if (!v) return std::nullopt;
    if (falsy(*v)) return Json::object();
    if (!v->is_object()) return std::nullopt;
    return v;
}

}  // namespace kv::jsonread
