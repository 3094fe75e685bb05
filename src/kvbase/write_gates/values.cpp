// Readings of JSON values shared by the build gates.
#include "kvbase/write_gates/values.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "common/text.h"
#include "kvbase/genre_profile.h"

namespace kvbase::write_gates::values {

// A null pointer gives false: an absent member is not an empty one, and gate_kit tests for absence
// on its own. JSON null and an empty map give false too.
bool empty_text_or_list(const Json* v) {
    if (!v) return false;
    if (v->is_string()) return v->get_ref<const std::string&>().empty();
    return v->is_array() && v->empty();
}

std::optional<long long> whole(const Json& v) {
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    if (v.is_number_integer()) return v.get<long long>();
    if (v.is_number_unsigned()) return static_cast<long long>(v.get<unsigned long long>());
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // Converting a double outside the range of long long is undefined, so infinities, NaN and
        // magnitudes above 9.2e18, just under 2^63, are turned away first. Otherwise 95.9 gives 95
        // and -2.7 gives -2.
        if (!std::isfinite(d) || std::fabs(d) > 9.2e18) return std::nullopt;
        return static_cast<long long>(std::trunc(d));
    }
    if (v.is_string()) {
        const auto p = kv::text::parse_int(v.get<std::string>());
        if (p) return static_cast<long long>(*p);
    }
    return std::nullopt;
}

std::optional<double> real(const Json& v) {
    if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
    if (v.is_number()) return v.get<double>();
    if (v.is_string()) {
        const auto p = kv::text::parse_float(v.get<std::string>());
        if (p) return *p;
    }
    return std::nullopt;
}

// Stricter than whole(): the text "70" gives nothing here, where whole() reads 70. It takes a
// pointer so that the result of member() can be passed on without a check.
std::optional<long long> integer(const Json* v) {
    if (!v) return std::nullopt;
    if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
    if (v->is_number_integer()) return v->get<long long>();
    if (v->is_number_unsigned()) return static_cast<long long>(v->get<unsigned long long>());
    return std::nullopt;
}

std::string literal(const Json& v) {
    return genre_profile::literal(v);
}

std::string text_of(const Json& v) {
    return v.is_string() ? v.get<std::string>() : literal(v);
}

// The pointer leads into `record` and is good only while that value lives unchanged. A key that
// holds null gives a pointer to that null, so callers can tell it from an absent key.
const Json* member(const Json& record, const std::string& key) {
    if (!record.is_object()) return nullptr;
    const auto it = record.find(key);
    return it == record.end() ? nullptr : &*it;
}

// For "format.chunks" the first round looks up "format" and sets start to 7; the second finds no
// further dot and returns the member "chunks". A missing step turns node null, which ends the
// walk. A key that itself contains a dot cannot be reached.
const Json* walk(const Json* node, const std::string& dotted) {
    std::size_t start = 0;
    while (node) {
        const std::size_t dot = dotted.find('.', start);
        node =
            member(*node, dotted.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) return node;
        start = dot + 1;
    }
    return nullptr;
}

namespace {

// Python's white space among the ASCII characters.
bool ascii_space(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r') || (c >= 0x1c && c <= 0x1f);
}

}  // namespace

bool is_ascii(std::string_view s) {
    // Eight bytes at a time: cheap on the long texts of a written package.
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t w;
        // Copied with memcpy because the text may start at an address not aligned for a 64-bit
        // read.
        std::memcpy(&w, s.data() + i, 8);
        // The mask picks the top bit of all eight bytes at once, so byte order does not matter.
        if (w & 0x8080808080808080ull) return false;
    }
    for (; i < s.size(); ++i)
        if (static_cast<unsigned char>(s[i]) & 0x80) return false;
    return true;
}

// The ASCII ends are trimmed first, and the general strip is called only when a byte above ASCII
// then stands at either end; such characters in the middle do not slow it down.
std::string strip(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && ascii_space(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && ascii_space(static_cast<unsigned char>(s[e - 1]))) --e;
    // A character above ASCII at either end may be white space too (a no-break space, say).
    if (b < e && (static_cast<unsigned char>(s[b]) >= 0x80 || static_cast<unsigned char>(s[e - 1]) >= 0x80))
        return kv::text::strip(s.substr(b, e - b));
    return std::string(s.substr(b, e - b));
}

std::string lower(std::string_view s) {
    if (!is_ascii(s)) return kv::text::lower(s);
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::size_t length(std::string_view s) {
    return is_ascii(s) ? s.size() : kv::text::len(s);
}

std::string head(std::string_view s, long long n) {
    if (!is_ascii(s)) return kv::text::slice(s, 0, n);
    const auto size = static_cast<long long>(s.size());
    // A negative n counts from the end: "chunk" with -2 gives "chu", and with -9 the floor of 0
    // gives an empty text. An n past the end gives the whole text.
    const long long end = n < 0 ? std::max(0LL, size + n) : std::min(size, n);
    return std::string(s.substr(0, static_cast<std::size_t>(end)));
}

}  // namespace kvbase::write_gates::values
