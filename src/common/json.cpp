/*
 * Reads JSON text into Json values and writes them back with control over escaping, key order and
 * separators. Reading runs from load() or parse() through their try_ forms, which return an error
 * text where the plain forms throw ParseError; byte-order mark and nesting depth are checked
 * before the library's parser sees the text. Writing runs from dumps() or dump_to() into a Writer
 * that walks the value recursively and appends to one string. Both directions share the MAX_DEPTH
 * limit. Values that cannot be written, such as strings with invalid UTF-8, throw
 * std::invalid_argument.
 */
#include "common/json.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/text.h"

namespace kv::json {

namespace {

constexpr std::string_view BOM = "\xEF\xBB\xBF";
constexpr char HEX_DIGITS[] = "0123456789abcdef";

// nlohmann prefixes its messages with "[json.exception.parse_error.101] "; the reason reads
// better without it.
std::string clean_message(const char* what) {
    // Cuts up to and including the first "] "; a message without that prefix is returned
    // unchanged.
    std::string_view s(what);
    if (s.starts_with("[json.exception.")) {
        auto end = s.find("] ");
        if (end != std::string_view::npos) s.remove_prefix(end + 2);
    }
    return std::string(s);
}

// ---- writing ----------------------------------------------------------------------------

// Byte classes for string escaping.
enum : unsigned char {
    SAFE = 0,     // copied as is
    SHORT = 1,    // escaped with a backslash and a letter (\" \\ \b \f \n \r \t)
    CONTROL = 2,  // escaped as \u00XX
    MULTI = 3,    // first byte of a multi-byte sequence (or an invalid byte)
};

// Lookup tables built at compile time, so write_string() classifies a byte with one index.
// `letter` has a meaning only for bytes of class SHORT and is zero elsewhere.
struct ByteTable {
    unsigned char cls[256];
    char letter[256];
    constexpr ByteTable(bool escape_del) : cls(), letter() {
        for (int c = 0; c < 256; ++c) {
            cls[c] = c < 0x20 ? CONTROL : c < 0x80 ? SAFE : MULTI;
            letter[c] = 0;
        }
        if (escape_del) cls[0x7F] = CONTROL;
        const char pairs[][2] = {{'"', '"'},  {'\\', '\\'}, {'\b', 'b'}, {'\f', 'f'},
                                 {'\n', 'n'}, {'\r', 'r'},  {'\t', 't'}};
        // Runs after the general loop because it overrides it: a newline, for example, was classed
        // CONTROL there and becomes SHORT with the letter n.
        for (const auto& p : pairs) {
            cls[static_cast<unsigned char>(p[0])] = SHORT;
            letter[static_cast<unsigned char>(p[0])] = p[1];
        }
    }
};

constexpr ByteTable ASCII_TABLE(true);
constexpr ByteTable UTF8_TABLE(false);

[[noreturn]] void bad_utf8(std::size_t at) {
    throw std::invalid_argument("JSON string holds invalid UTF-8 at byte " + std::to_string(at));
}

// Decodes the multi-byte sequence starting at s[i]; returns its length and the code point.
// Rejects overlong forms, surrogates and values beyond U+10FFFF, as strict UTF-8 does.
inline std::size_t decode_utf8(const unsigned char* s, std::size_t i, std::size_t n, char32_t& cp) {
    unsigned char b0 = s[i];
    // Tests the bound before the byte, so a sequence cut off at the end of the string is rejected
    // without reading past it.
    auto cont = [&](std::size_t k) { return i + k < n && (s[i + k] & 0xC0) == 0x80; };
    // C0 and C1 are left out because they could only start overlong forms. They, stray
    // continuation bytes and F5 upwards match no branch and reach the throw at the end. Example:
    // C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        if (!cont(1)) bad_utf8(i);
        cp = (char32_t(b0 & 0x1F) << 6) | (s[i + 1] & 0x3F);
        return 2;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        if (!cont(1) || !cont(2)) bad_utf8(i);
        unsigned char b1 = s[i + 1];
        // After E0, a second byte below A0 would encode a value under 0x800, which fits in two
        // bytes; after ED, one above 9F would land in the surrogates from 0xD800.
        if ((b0 == 0xE0 && b1 < 0xA0) || (b0 == 0xED && b1 > 0x9F)) bad_utf8(i);
        cp = (char32_t(b0 & 0x0F) << 12) | (char32_t(b1 & 0x3F) << 6) | (s[i + 2] & 0x3F);
        return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3)) bad_utf8(i);
        unsigned char b1 = s[i + 1];
        // The same kind of edge: F0 with a second byte below 90 stays under 0x10000, and F4 with
        // one above 8F passes 0x10FFFF.
        if ((b0 == 0xF0 && b1 < 0x90) || (b0 == 0xF4 && b1 > 0x8F)) bad_utf8(i);
        cp = (char32_t(b0 & 0x07) << 18) | (char32_t(b1 & 0x3F) << 12) | (char32_t(s[i + 2] & 0x3F) << 6) |
             (s[i + 3] & 0x3F);
        return 4;
    }
    bad_utf8(i);
}

inline void append_u(std::string& out, unsigned v) {
    char buf[6] = {'\\',
                   'u',
                   HEX_DIGITS[(v >> 12) & 0xF],
                   HEX_DIGITS[(v >> 8) & 0xF],
                   HEX_DIGITS[(v >> 4) & 0xF],
                   HEX_DIGITS[v & 0xF]};
    out.append(buf, 6);
}

// Appends the quoted string. Bytes that need no change are not copied one by one: `run` marks
// where they began, and the stretch is appended in one go when an escape interrupts it or the
// string ends.
void write_string(std::string& out, const std::string& str, bool ensure_ascii) {
    const ByteTable& table = ensure_ascii ? ASCII_TABLE : UTF8_TABLE;
    const auto* s = reinterpret_cast<const unsigned char*>(str.data());
    const std::size_t n = str.size();
    out.push_back('"');
    std::size_t run = 0;  // start of the pending run of bytes copied verbatim
    std::size_t i = 0;
    while (i < n) {
        unsigned char c = s[i];
        unsigned char cls = table.cls[c];
        if (cls == SAFE) {
            ++i;
            continue;
        }
        if (cls == MULTI) {
            char32_t cp;
            // Decoded even when the bytes are kept as they are, because this is also the validity
            // check. In that case `run` stays put and the sequence joins the verbatim stretch.
            std::size_t len = decode_utf8(s, i, n, cp);
            if (!ensure_ascii) {
                i += len;
                continue;
            }
            out.append(str, run, i - run);
            // Beyond 16 bits JSON needs a surrogate pair. U+1F600 leaves v = 0xF600; its upper
            // bits 0x3D give D83D and its lower ten bits 0x200 give DE00.
            if (cp >= 0x10000) {
                char32_t v = cp - 0x10000;
                append_u(out, 0xD800 + unsigned(v >> 10));
                append_u(out, 0xDC00 + unsigned(v & 0x3FF));
            } else {
                append_u(out, unsigned(cp));
            }
            i += len;
            run = i;
            continue;
        }
        out.append(str, run, i - run);
        if (cls == SHORT) {
            char buf[2] = {'\\', table.letter[c]};
            out.append(buf, 2);
        } else {
            append_u(out, c);
        }
        ++i;
        // The next stretch starts after the escaped byte; otherwise that byte would be copied raw
        // as well.
        run = i;
    }
    out.append(str, run, n - run);
    out.push_back('"');
}

// Python's repr of a float, with JavaScript's names for the values JSON has no number for.
void write_float(std::string& out, double d) {
    if (std::isnan(d)) {
        out += "NaN";
        return;
    }
    if (std::isinf(d)) {
        out += d < 0 ? "-Infinity" : "Infinity";
        return;
    }
    kv::text::append_float_str(out, d);
}

template <typename T>
inline void write_int(std::string& out, T v) {
    // A 64-bit integer takes at most 20 characters, sign included, so to_chars cannot run out of
    // room. It writes no terminator, hence the append up to res.ptr.
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}

// The state of one write. It owns neither the output string nor the separator texts, so both must
// outlive it. dump_to() fills it by position, so the order of the fields matters.
struct Writer {
    std::string& out;
    bool ensure_ascii;
    bool sort_keys;
    bool indented;
    int indent;
    std::string_view item_sep;
    std::string_view key_sep;
    int level = 0;

    void enter() {
        // Bounds the recursion through value(). Empty arrays and objects return before they get
        // here and add no level.
        if (++level > MAX_DEPTH) throw std::invalid_argument("JSON value nested too deeply to write");
    }

    void newline() {
        out.push_back('\n');
        // With an indent of 4 at level 2 this adds 8 spaces; an indent of 0 gives bare line
        // breaks.
        out.append(std::size_t(indent) * std::size_t(level), ' ');
    }

    void value(const Json& v) {
        switch (v.type()) {
            case Json::value_t::null:
                out += "null";
                break;
            case Json::value_t::boolean:
                out += v.get_ref<const Json::boolean_t&>() ? "true" : "false";
                break;
            case Json::value_t::number_integer:
                write_int(out, v.get_ref<const Json::number_integer_t&>());
                break;
            case Json::value_t::number_unsigned:
                write_int(out, v.get_ref<const Json::number_unsigned_t&>());
                break;
            case Json::value_t::number_float:
                write_float(out, v.get_ref<const Json::number_float_t&>());
                break;
            case Json::value_t::string:
                write_string(out, v.get_ref<const Json::string_t&>(), ensure_ascii);
                break;
            case Json::value_t::array:
                array(v.get_ref<const Json::array_t&>());
                break;
            case Json::value_t::object:
                object(v.get_ref<const Json::object_t&>());
                break;
            case Json::value_t::binary:
                throw std::invalid_argument("a binary value cannot be written as JSON");
            case Json::value_t::discarded:
                throw std::invalid_argument("a discarded value cannot be written as JSON");
        }
    }

    void separator(bool first) {
        // The separator goes before the line break, so it ends the previous item's line.
        if (!first) out.append(item_sep);
        if (indented) newline();
    }

    void array(const Json::array_t& a) {
        if (a.empty()) {
            out += "[]";
            return;
        }
        out.push_back('[');
        enter();
        bool first = true;
        for (const auto& item : a) {
            separator(first);
            first = false;
            value(item);
        }
        // Lowered before the line break, so the closing bracket lines up with the line that opened
        // it.
        --level;
        if (indented) newline();
        out.push_back(']');
    }

    void member(const std::string& key, const Json& v) {
        write_string(out, key, ensure_ascii);
        out.append(key_sep);
        value(v);
    }

    void object(const Json::object_t& o) {
        if (o.empty()) {
            out += "{}";
            return;
        }
        out.push_back('{');
        enter();
        bool first = true;
        if (sort_keys) {
            // Sorts pointers, leaving the value itself untouched and copying no members. Keys
            // compare byte by byte, which for UTF-8 is also code point order.
            std::vector<const Json::object_t::value_type*> items;
            items.reserve(o.size());
            for (const auto& kv : o) items.push_back(&kv);
            std::sort(items.begin(), items.end(), [](auto* a, auto* b) { return a->first < b->first; });
            for (const auto* kv : items) {
                separator(first);
                first = false;
                member(kv->first, kv->second);
            }
        } else {
            for (const auto& kv : o) {
                separator(first);
                first = false;
                member(kv.first, kv.second);
            }
        }
        --level;
        if (indented) newline();
        out.push_back('}');
    }
};

// Where the text's nesting of arrays and objects first goes deeper than MAX_DEPTH, or npos. Brackets
// inside strings are text; a text that is no JSON anyway is left to the parser.
std::size_t too_deep_at(std::string_view text) {
    int depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            // Skips the character after a backslash, so an escaped quote does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // Gives the offset of the first opening bracket that is one too many.
            if (++depth > MAX_DEPTH) return i;
        } else if (c == ']' || c == '}') {
            // May drop below zero on a stray closing bracket; the parser refuses such a text
            // anyway.
            --depth;
        }
    }
    return std::string_view::npos;
}

}  // namespace

// ---- reading ----------------------------------------------------------------------------

bool too_deep(std::string_view text) {
    return too_deep_at(text) != std::string_view::npos;
}

ParseResult try_parse(std::string_view text, const ParseOptions& options) {
    // Takes off one mark at most, so a doubled one is still refused below. Byte positions in later
    // errors count from after the removed mark.
    if (options.bom == Bom::allow && text.starts_with(BOM)) text.remove_prefix(BOM.size());
    // The parser would skip a mark by itself; only the one allowed above may be passed over.
    if (text.starts_with(BOM)) return {Json(), "unexpected UTF-8 byte-order mark"};
    // Scanned before parsing, so an over-nested text never builds a value. The offset is
    // zero-based and the message counts from 1.
    if (const std::size_t at = too_deep_at(text); at != std::string_view::npos)
        return {Json(), "nested more than " + std::to_string(MAX_DEPTH) + " levels deep at byte " +
                            std::to_string(at + 1)};
    try {
        // Library errors become a result; other exceptions, such as running out of memory, still
        // reach the caller.
        return {Json::parse(text.begin(), text.end()), {}};
    } catch (const Json::exception& e) {
        return {Json(), clean_message(e.what())};
    }
}

Json parse(std::string_view text, const ParseOptions& options) {
    auto r = try_parse(text, options);
    if (!r) throw ParseError(r.error);
    return std::move(r.value);
}

ParseResult try_load(const std::filesystem::path& path, const ParseOptions& options) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return {Json(), "cannot open " + path.string() + ": " + std::strerror(errno)};
    std::string bytes;
    char buf[65536];
    std::size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, got);
    // fread() returns 0 both at the end and on an error, and ferror() tells them apart. errno is
    // saved because fclose() may change it.
    bool failed = std::ferror(f);
    int err = errno;
    std::fclose(f);
    if (failed) return {Json(), "cannot read " + path.string() + ": " + std::strerror(err)};
    auto r = try_parse(bytes, options);
    // Parse errors know nothing of the file, so its path is put in front here; the open and read
    // errors above already carry it.
    if (!r) r.error = path.string() + ": " + r.error;
    return r;
}

Json load(const std::filesystem::path& path, const ParseOptions& options) {
    auto r = try_load(path, options);
    if (!r) throw ParseError(r.error);
    return std::move(r.value);
}

// Null, false, zero and empty strings, arrays or objects count as false. A null pointer does too,
// so the result of member() can be passed straight in. NaN differs from 0.0 and therefore counts
// as true.
bool truthy(const Json* value) {
    if (value == nullptr || value->is_null()) return false;
    if (value->is_boolean()) return value->get<bool>();
    if (value->is_number()) return value->get<double>() != 0.0;
    if (value->is_string()) return !value->get_ref<const std::string&>().empty();
    if (value->is_array() || value->is_object()) return !value->empty();
    return true;
}

// Yields null for a missing key as well as for a null or non-object input, so lookups can be
// chained without checks in between. The pointer refers into `object` and is good only while that
// lives unchanged. The search is linear.
const Json* member(const Json* object, std::string_view key) {
    if (object == nullptr || !object->is_object()) return nullptr;
    // An ordered object is a list of members: walked in place, with no key made to look one up.
    for (const auto& [k, v] : object->get_ref<const Json::object_t&>())
        if (k == key) return &v;
    return nullptr;
}

void dump_to(std::string& out, const Json& value, const DumpOptions& options) {
    // Having an indent at all turns on line breaks, even when it is 0; a negative one is treated
    // as 0 below. The default item separator then drops its space, which would otherwise trail at
    // the end of each line.
    bool indented = options.indent.has_value();
    std::string_view item_sep = indented ? "," : ", ";
    std::string_view key_sep = ": ";
    if (options.separators) {
        item_sep = options.separators->first;
        key_sep = options.separators->second;
    }
    Writer w{out,
             options.ensure_ascii,
             options.sort_keys,
             indented,
             std::max(0, options.indent.value_or(0)),
             item_sep,
             key_sep};
    // Appends to whatever `out` already holds. If it throws part-way, the text written so far
    // stays in `out`.
    w.value(value);
}

std::string dumps(const Json& value, const DumpOptions& options) {
    std::string out;
    dump_to(out, value, options);
    return out;
}

std::string canonical_text(const Json& value) {
    DumpOptions options;
    options.sort_keys = true;
    options.ensure_ascii = true;
    return dumps(value, options);
}

}  // namespace kv::json
