// The number and text forms of every line the grader writes, and the readers of the values it grades.

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include <fmt/printf.h>

#include "common/text.h"
#include "toolkit/matchgrade/internal.h"

namespace matchgrade {

// Groups the digits in threes behind an optional minus sign: 1234567 becomes 1,234,567 and -1234
// becomes -1,234.
std::string whole_seconds(double x) {
    // glibc rounds the exact binary value half to even, as the report's readers expect.
    const std::string plain = fmt::sprintf("%.0f", x);
    const std::size_t begin = (!plain.empty() && plain[0] == '-') ? 1 : 0;
    const std::size_t digits = plain.size() - begin;
    // Up to three digits need no comma, and text with anything but digits after the sign, as for
    // an infinity or a NaN, goes back unchanged.
    if (digits <= 3 || plain.find_first_not_of("0123456789", begin) != std::string::npos) return plain;
    std::string out = plain.substr(0, begin);
    for (std::size_t i = 0; i < digits; ++i) {
        // A comma goes in front of a digit when the digits still to come, itself included, are a
        // multiple of three. For 1234567 that is at i = 1 and i = 4; the i > 0 test keeps 123456
        // from starting with a comma.
        if (i > 0 && (digits - i) % 3 == 0) out += ',';
        out += plain[begin + i];
    }
    return out;
}

double round_places(double x, int places) {
    return kv::text::round_half_even(x, places);
}

// The width is measured with kv::text::len, not the string's size in bytes. Text already wide
// enough is returned whole, never cut.
std::string pad_right(std::string_view text, std::size_t width) {
    std::string out(text);
    const std::size_t n = kv::text::len(text);
    if (n < width) out.append(width - n, ' ');
    return out;
}

std::string cut(std::string_view text, std::size_t n) {
    return std::string(text.substr(0, kv::text::byte_offset(text, n)));
}

// Null and booleans are spelled as Python prints them, unlike text_of(), which gives their JSON
// form.
std::string plain_text(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "None";
        case Json::value_t::boolean:
            return value.get<bool>() ? "True" : "False";
        case Json::value_t::string:
            return value.get<std::string>();
        case Json::value_t::number_float:
            return kv::text::float_str(value.get<double>());
        default:
            return kv::json::dumps(value);
    }
}

namespace detail {

// Reads a value leniently: true is 1, text goes through parse_int, and null, lists and objects
// give nothing.
std::optional<long long> whole_of(const Json& v) {
    switch (v.type()) {
        case Json::value_t::boolean:
            return v.get<bool>() ? 1 : 0;
        case Json::value_t::number_integer:
            return v.get<long long>();
        case Json::value_t::number_unsigned: {
            const auto u = v.get<unsigned long long>();
            // A larger value has no signed 64-bit form, and the cast would change it.
            if (u > static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
                return std::nullopt;
            return static_cast<long long>(u);
        }
        case Json::value_t::number_float: {
            // The fraction is dropped towards zero, so 2.9 gives 2 and -0.5 gives 0. The range is
            // tested before the cast because converting a double that does not fit is undefined.
            const double t = std::trunc(v.get<double>());
            // 2^63 is the first real outside 64 bits.
            if (!std::isfinite(t) || t >= 9223372036854775808.0 || t < -9223372036854775808.0)
                return std::nullopt;
            return static_cast<long long>(t);
        }
        case Json::value_t::string: {
            const auto parsed = kv::text::parse_int(v.get_ref<const std::string&>());
            if (!parsed) return std::nullopt;
            return *parsed.value;
        }
        default:
            return std::nullopt;
    }
}

// Takes JSON numbers only; real_of() also accepts booleans and numeric text.
std::optional<double> number_of(const Json& v) {
    if (!v.is_number()) return std::nullopt;
    return v.get<double>();
}

std::optional<double> real_of(const Json& v) {
    if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
    if (v.is_number()) return v.get<double>();
    if (v.is_string()) {
        const auto parsed = kv::text::parse_float(v.get_ref<const std::string&>());
        if (parsed) return *parsed.value;
    }
    return std::nullopt;
}

std::string text_of(const Json& v) {
    if (v.is_string()) return v.get<std::string>();
    return kv::json::dumps(v);
}

const Json* get(const Json& object, std::string_view key) {
    return kv::json::member(&object, key);
}

// Null is treated like a missing member, since text_of() would turn it into the word null.
std::string text_member(const Json& object, std::string_view key) {
    const Json* v = get(object, key);
    if (!v || v->is_null()) return "";
    return text_of(*v);
}

// Demands presence only: a member holding null passes. The exception's message is the bare key,
// and the reference points into the caller's object.
const Json& need(const Json& object, std::string_view key) {
    const Json* v = get(object, key);
    if (!v) throw std::out_of_range(std::string(key));
    return *v;
}

// The number test comes first because whole_of() would also accept booleans and text, which are
// not counts here.
long long count_of(const Json& object, std::string_view key) {
    const Json* v = get(object, key);
    if (!v || !v->is_number()) return 0;
    return whole_of(*v).value_or(0);
}

// A missing share and a true zero both give 0, so a caller that must tell them apart has to look
// at the member itself, as film_fit() does.
long long pct_of(const Json& object, std::string_view key) {
    const Json* v = get(object, key);
    if (!v || !v->is_number()) return 0;
    return pct(v->get<double>()).value_or(0);
}

bool truthy_member(const Json& object, std::string_view key) {
    return kv::json::truthy(get(object, key));
}

}  // namespace detail
}  // namespace matchgrade
