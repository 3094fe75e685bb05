// Reading a value of the downloader's own files as the system's readers always have: a whole number as
// Python's int() takes it, and any value in its text form.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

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

// A value in its text form: a text as it stands, any other value as the written value (True, False and
// None for the literals, as the plan's texts spell them).
inline std::string text_form(const kv::json::Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "True" : "False";
    if (value.is_null()) return "None";
    kv::json::DumpOptions o;
    o.ensure_ascii = false;
    return kv::json::dumps(value, o);
}

}  // namespace stockreel
