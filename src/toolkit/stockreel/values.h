// Reading a value of the downloader's own files as the system's readers always have: a whole number as
// Python's int() takes it.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

#include "common/json.h"
#include "common/text.h"

namespace stockreel {

// true and false as 1 and 0, a number less its fraction, a text as int() reads it (blanks and a sign
// allowed); nothing for any other value, or a text that is no whole number.
inline std::optional<std::int64_t> python_int(const kv::json::Json& v) {
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    if (v.is_number_integer()) return v.get<std::int64_t>();
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) return std::nullopt;
        return static_cast<std::int64_t>(d);
    }
    if (v.is_string()) {
        const auto parsed = kv::text::parse_int(v.get<std::string>());
        return parsed ? std::optional<std::int64_t>(*parsed) : std::nullopt;
    }
    return std::nullopt;
}

}  // namespace stockreel
