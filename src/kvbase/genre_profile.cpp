/*
 * Loads genre profiles from JSON, refuses unusable ones and gives typed access to the rest. load
 * finds the file through profile_path, answers from a cache shared by the process while the file
 * is unchanged, and otherwise reads, parses, validates and builds a GenreProfile. validate stops
 * at the first problem by throwing a KVError that says what is wrong, why and how to mend it; its
 * later steps build on values proved by earlier ones. The accessors read the JSON again at each
 * call and are lenient, giving 0 or an empty value where nothing usable stands. Both sides share
 * whole_number, so a number accepted by one is read alike by the other.
 */
#include "kvbase/genre_profile.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>
#include <optional>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "common/fs.h"
#include "common/text.h"
#include "kvbase/errors.h"

namespace kvbase::genre_profile {

namespace stdfs = std::filesystem;

namespace {

// Being noreturn, it lets callers use an optional or a pointer right after the test that calls it,
// with no else branch.
[[noreturn]] void _fail(const std::string& what, const std::string& why, const std::string& fix) {
    throw errors::KVError(what, why, fix);
}

using kv::json::member;
using kv::json::truthy;

// One static object, so that or_empty can hand out a reference that outlives the call.
const Json& empty_object() {
    static const Json e = Json::object();
    return e;
}

// The "or empty" reading: a false-ish value counts as an empty object.
const Json& or_empty(const Json* v) {
    // A truthy value of the wrong kind, such as a non-empty list, is passed on as it is, so a
    // caller that needs an object still has to test for one.
    return truthy(v) ? *v : empty_object();
}

// Python's str() of a value, as "%s" shows it.
std::string py_str(const Json& v) {
    // Text is given bare, without the quotes literal would add; other values go through literal,
    // so an id of 7 reads "7" and a null id reads "None".
    if (v.is_string()) return v.get<std::string>();
    return literal(v);
}

std::string join(const std::vector<std::string>& items, std::string_view sep) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += sep;
        out += items[i];
    }
    return out;
}

// Tests presence alone: a key whose value is null counts as there. A block that is not an object
// lacks each key, so a profile that is a list is reported as missing the whole set.
template <std::size_t N>
std::vector<std::string> missing_keys(const Json& block, const std::array<std::string_view, N>& keys) {
    std::vector<std::string> out;
    for (auto k : keys)
        if (!block.is_object() || !block.contains(std::string(k))) out.emplace_back(k);
    return out;
}

// A JSON integer written without a fraction (true/false are not integers here).
std::optional<long long> strict_integer(const Json* v) {
    // A null pointer is accepted, so the result of member can be passed straight in. 220 passes,
    // while 220.0 and "220" do not; whole_number is the lenient counterpart.
    if (v == nullptr || !v->is_number_integer()) return std::nullopt;
    if (v->is_number_unsigned()) {
        auto u = v->get<unsigned long long>();
        // The JSON library keeps non-negative integers as unsigned, so one above the signed
        // maximum is refused here instead of wrapping to a negative number.
        if (u > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) return std::nullopt;
        return static_cast<long long>(u);
    }
    return v->get<long long>();
}

// The real reading of a share of the episode: a number, or a text holding a decimal real. Finite only.
bool readable_real(const Json& v) {
    if (v.is_boolean()) return false;
    if (v.is_number()) return std::isfinite(v.get<double>());
    if (v.is_string()) {
        auto p = kv::text::parse_float(v.get_ref<const std::string&>());
        return p.value.has_value() && std::isfinite(*p.value);
    }
    return false;
}

std::string base_name(std::string_view path) {
    return stdfs::path(std::string(path)).filename().string();
}

// ---- the values readers take as numbers ----------------------------------------------------------------

void refuse_whole(const std::string& name, const Json& got, std::string_view example) {
    _fail(fmt::format("{} is not a number", name), "got " + literal(got),
          fmt::format("write it as a whole number without quotes, for example {}, or leave it out", example));
}

// A value the episode shape converts with the whole-number reading when it is given (truthy).
void check_whole_if_given(const Json& block, std::string_view key, const std::string& name,
                          std::string_view example) {
    // False-ish values pass: an aim_min of 0 or "" is let through, and word_aim then falls back to
    // the band's own min.
    const Json* v = member(&block, key);
    if (truthy(v) && !whole_number(*v)) refuse_whole(name, *v, example);
}

// A value read as a whole number whenever it is present and not null.
void check_whole_if_answers(const Json& block, std::string_view key, const std::string& name,
                            std::string_view example) {
    const Json* v = member(&block, key);
    // Stricter than the check above: just a missing or null value is let through, so "" or false
    // is refused here.
    if (v != nullptr && !v->is_null() && !whole_number(*v)) refuse_whole(name, *v, example);
}

void check_object_if_given(const Json* v, const std::string& name) {
    // Needed because or_empty would hand a truthy list or text on to the member checks as if it
    // were the block.
    if (truthy(v) && !v->is_object())
        _fail(fmt::format("{} is not an object", name), "got " + literal(*v),
              "see genres/PROFILE_FORMAT.md section 3");
}

void check_fractions(const Json* list, const std::string& name) {
    // A missing, null or empty list is accepted. Within a list each entry must be an object, but
    // either of its two ends may be missing or null.
    if (!truthy(list)) return;
    if (!list->is_array())
        _fail(fmt::format("{} is not a list", name), "got " + literal(*list),
              "see genres/PROFILE_FORMAT.md section 3");
    std::size_t i = 0;
    for (const auto& entry : *list) {
        // Counted up before the checks, so the messages number entries from 1.
        ++i;
        if (!entry.is_object())
            _fail(fmt::format("{} entry {} is not an object", name, i), "got " + literal(entry),
                  "see genres/PROFILE_FORMAT.md section 3");
        for (std::string_view key : {"from_pct", "to_pct"}) {
            const Json* v = member(&entry, key);
            if (v != nullptr && !v->is_null() && !readable_real(*v))
                _fail(fmt::format("{} of {} entry {} is not a fraction", key, name, i), "got " + literal(*v),
                      "write it as a share of the episode between 0 and 1, for example 0.03");
        }
    }
}

// Runs as validate's last step, when structure, its word band, its parts and its chapters are
// known to have the right kinds; the loop over the parts relies on that.
void check_reader_numbers(const Json& raw) {
    const Json& structure = or_empty(member(&raw, "structure"));
    const Json& band = or_empty(member(&structure, "word_band"));
    check_whole_if_given(band, "aim_min", "structure.word_band.aim_min", "20400");
    check_whole_if_given(band, "aim_max", "structure.word_band.aim_max", "21000");

    std::size_t i = 0;
    for (const auto& part : or_empty(member(&structure, "parts"))) {
        ++i;
        check_whole_if_given(part, "target_words", fmt::format("target_words of structure.parts entry {}", i),
                             "5600");
    }
    check_whole_if_given(or_empty(member(&structure, "chapters")), "first_chunk",
                         "structure.chapters.first_chunk", "1");

    const Json& footage = or_empty(member(&raw, "footage"));
    const Json* zones = member(&footage, "zones");
    check_object_if_given(zones, "footage.zones");
    check_whole_if_answers(or_empty(zones), "count_min", "footage.zones.count_min", "16");
    check_whole_if_answers(or_empty(zones), "count_max", "footage.zones.count_max", "18");
    check_whole_if_given(footage, "queries_per_subject", "footage.queries_per_subject", "2");

    // The repeated-sentence gate slices sentences by this count as it stands, unconverted.
    const Json* prefix = member(&or_empty(member(&raw, "gates")), "consecutive_prefix_chars");
    // Null or absence turns the comparison off and 0 is accepted. Because the count is used
    // unconverted, 40.0 and "40" are refused here, although whole_number takes a float.
    if (prefix != nullptr && !prefix->is_null()) {
        auto k = strict_integer(prefix);
        if (!k || *k < 0)
            _fail("gates.consecutive_prefix_chars is not a whole number", "got " + literal(*prefix),
                  "write it as a whole number of characters without quotes, for example 40, or null to turn "
                  "the comparison off");
    }

    const Json& arc = or_empty(member(&raw, "arc"));
    check_fractions(member(&arc, "phases"), "arc.phases");
    const Json& ending = or_empty(member(&raw, "ending"));
    check_fractions(member(&ending, "stages"), "ending.stages");
    const Json* starts = member(&ending, "starts_at_pct");
    if (truthy(starts) && !readable_real(*starts))
        _fail("ending.starts_at_pct is not a fraction", "got " + literal(*starts),
              "write it as a share of the episode between 0 and 1, for example 0.89");
}

}  // namespace

// ---- readings --------------------------------------------------------------------------------------------

std::optional<long long> whole_number(const Json& value) {
    // Booleans are turned away before the number tests, so true is not read as 1.
    if (value.is_boolean()) return std::nullopt;
    if (value.is_number_integer()) return strict_integer(&value);
    if (value.is_number_float()) {
        // The fraction is cut towards zero: 219.9 gives 219 and -1.5 gives -1.
        double d = std::trunc(value.get<double>());
        // The bound lies just under the largest long long, about 9.22e18, because casting a double
        // outside that range is undefined. Infinity and NaN are refused here too.
        if (!std::isfinite(d) || std::fabs(d) > 9.0e18) return std::nullopt;
        return static_cast<long long>(d);
    }
    if (value.is_string()) {
        auto p = kv::text::parse_int(value.get_ref<const std::string&>());
        if (!p.value) return std::nullopt;
        return static_cast<long long>(*p.value);
    }
    return std::nullopt;
}

// Shows a value in Python's notation for the error messages, calling itself for nested values: the
// JSON [1, true, null] comes out as [1, True, None].
std::string literal(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "None";
        case Json::value_t::boolean:
            return value.get<bool>() ? "True" : "False";
        case Json::value_t::number_integer:
            return std::to_string(value.get<long long>());
        case Json::value_t::number_unsigned:
            return std::to_string(value.get<unsigned long long>());
        case Json::value_t::number_float:
            return kv::text::float_str(value.get<double>());
        case Json::value_t::string:
            return kv::text::repr(value.get_ref<const std::string&>());
        case Json::value_t::array: {
            std::string out = "[";
            bool first = true;
            for (const auto& item : value) {
                if (!first) out += ", ";
                first = false;
                out += literal(item);
            }
            return out + "]";
        }
        case Json::value_t::object: {
            std::string out = "{";
            bool first = true;
            for (const auto& [k, v] : value.items()) {
                if (!first) out += ", ";
                first = false;
                out += kv::text::repr(k) + ": " + literal(v);
            }
            return out + "}";
        }
        default:
            return "None";
    }
}

// ---- GenreProfile ----------------------------------------------------------------------------------------

GenreProfile::GenreProfile(Json data_in, std::string path_in)
    : data(std::move(data_in)), path(std::move(path_in)) {
    // id is set first because display_name falls back to it. A missing id gives "", whereas one
    // present as null gives the text "None".
    const Json* id_value = member(&data, "id");
    id = id_value != nullptr ? py_str(*id_value) : "";
    const Json* name = member(&data, "display_name");
    display_name = name != nullptr ? py_str(*name) : id;
}

// Follows one key per dotted segment: "structure.word_band.min" takes three steps, and the first
// missing key ends the walk with nullptr. A key present with a null value gives a pointer to that
// null, not nullptr. The pointer leads into this profile's own data, so it must not outlive the
// profile or a change to it.
const Json* GenreProfile::find(std::string_view dotted) const {
    const Json* node = &data;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = dotted.find('.', start);
        std::string_view seg =
            dotted.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        node = member(node, seg);
        if (node == nullptr) return nullptr;
        if (dot == std::string_view::npos) return node;
        start = dot + 1;
    }
}

// The default stands in for a missing key alone; an explicit null in the profile comes back as
// null. The result is a copy, so it may be kept after the profile is gone.
Json GenreProfile::get(std::string_view dotted, const Json& dflt) const {
    const Json* v = find(dotted);
    return v != nullptr ? *v : dflt;
}

// 0 means there is no usable count; a validated profile has at least 2.
long long GenreProfile::chunk_count() const {
    const Json* v = find("structure.chunk_count");
    return v != nullptr ? whole_number(*v).value_or(0) : 0;
}

std::vector<Part> GenreProfile::parts() const {
    std::vector<Part> out;
    const Json* list = find("structure.parts");
    if (list == nullptr || !list->is_array()) return out;
    for (const auto& entry : *list) {
        // Entries that are not objects are dropped, so on unvalidated data the result may be
        // shorter than the list and its positions may differ.
        if (!entry.is_object()) continue;
        Part p;
        const Json* name = member(&entry, "name");
        p.name = truthy(name) ? py_str(*name) : "";
        if (const Json* f = member(&entry, "from_chunk")) p.from_chunk = whole_number(*f).value_or(0);
        if (const Json* t = member(&entry, "to_chunk")) p.to_chunk = whole_number(*t).value_or(0);
        const Json* target = member(&entry, "target_words");
        if (truthy(target)) p.target_words = whole_number(*target).value_or(0);
        out.push_back(std::move(p));
    }
    return out;
}

std::pair<long long, long long> GenreProfile::word_band() const {
    const Json* band = find("structure.word_band");
    long long lo = 0, hi = 0;
    if (const Json* v = member(band, "min")) lo = whole_number(*v).value_or(0);
    if (const Json* v = member(band, "max")) hi = whole_number(*v).value_or(0);
    return {lo, hi};
}

// Each end falls back by itself: with min 19000, max 21500, aim_min 20400 and no aim_max the aim
// is 20400 to 21500. A value that cuts down to 0, such as 0.5, also falls back.
std::pair<long long, long long> GenreProfile::word_aim() const {
    auto [lo, hi] = word_band();
    const Json* band = find("structure.word_band");
    auto aim = [&](std::string_view key, long long fallback) {
        const Json* v = member(band, key);
        if (!truthy(v)) return fallback;
        long long n = whole_number(*v).value_or(0);
        return n != 0 ? n : fallback;
    };
    return {aim("aim_min", lo), aim("aim_max", hi)};
}

std::string GenreProfile::summary_line() const {
    auto [lo, hi] = word_band();
    return fmt::format("{} ({}) - {} chunks, {}-{} words, {} parts", display_name, id, chunk_count(), lo, hi,
                       parts().size());
}

// ---- finding and loading ---------------------------------------------------------------------------------

std::string profile_path(std::string_view name_or_path, const std::vector<std::string>& search_dirs) {
    std::string name(name_or_path);
    // A name ending in .json, in upper or lower case, is taken as a path from the current folder
    // and the search folders are not used.
    if (kv::text::endswith(kv::text::lower(name), ".json"))
        return stdfs::absolute(stdfs::path(name)).lexically_normal().string();
    const std::string file = name + ".json";
    std::string first;
    bool have_first = false;
    for (const auto& dir : search_dirs) {
        // Empty entries are skipped, as they would otherwise turn into a path relative to the
        // current folder.
        if (dir.empty()) continue;
        stdfs::path candidate = stdfs::path(dir) / file;
        if (!have_first) {
            first = candidate.string();
            have_first = true;
        }
        if (kv::fs::exists(candidate)) return candidate.string();
    }
    // When no folder holds the file, the first candidate is still returned, so load can name a
    // concrete path in its message. The result is therefore no proof that the file exists.
    return have_first ? first : (stdfs::path(".") / file).string();
}

// Answers by value, so a caller may change its profile without touching the cached one. The cache
// goes by the path text, so one file reached by two spellings has two entries.
GenreProfile load(std::string_view name_or_path, const std::vector<std::string>& search_dirs) {
    const std::string path = profile_path(name_or_path, search_dirs);
    if (!kv::fs::exists(path)) {
        std::string first = ".";
        for (const auto& dir : search_dirs)
            if (!dir.empty()) {
                first = dir;
                break;
            }
        _fail(fmt::format("no genre profile called {}", kv::text::repr(name_or_path)), "looked for " + path,
              "list the profiles you have with: ls " + first);
    }
    // Read again only once the file has changed: a reader of every episode (the page's status board) asks
    // for the same profile once for each.
    static std::mutex known_lock;
    static std::map<std::string, std::pair<kv::fs::FileStamp, GenreProfile>> known;
    // Taken before the file is read, so that it can be compared with a second stamp afterwards.
    // Without a stamp the cache is neither asked nor filled.
    const std::optional<kv::fs::FileStamp> before = kv::fs::stamp(path);
    if (before) {
        // The lock covers the lookup and is let go before the file is read, so a slow read does
        // not hold up other threads. Two threads may then load the same profile at once, and the
        // later one replaces the entry.
        const std::lock_guard<std::mutex> hold(known_lock);
        const auto it = known.find(path);
        if (it != known.end() && it->second.first == *before) return it->second.second;
    }
    std::string why;
    auto bytes = kv::fs::read_bytes(path, &why);
    if (!bytes)
        _fail("the genre profile cannot be read", fmt::format("{}: {}", path, why),
              "make it a file you can read, or name another profile");
    auto parsed = kv::json::try_parse(*bytes, {.bom = kv::json::Bom::allow});
    if (!parsed)
        _fail("the genre profile is not valid JSON", fmt::format("{}: {}", path, parsed.error),
              "open that file and fix the JSON");
    const Json& raw = parsed.value;
    // validate would call a list or a number incomplete; testing the kind first gives a message
    // that names what the file really holds.
    if (!raw.is_object()) {
        static const char* names[] = {"NoneType", "dict", "list", "str", "bool", "int", "int", "float"};
        std::string type = "object";
        switch (raw.type()) {
            case Json::value_t::null:
                type = names[0];
                break;
            case Json::value_t::array:
                type = names[2];
                break;
            case Json::value_t::string:
                type = names[3];
                break;
            case Json::value_t::boolean:
                type = names[4];
                break;
            case Json::value_t::number_integer:
            case Json::value_t::number_unsigned:
                type = names[5];
                break;
            case Json::value_t::number_float:
                type = names[7];
                break;
            default:
                break;
        }
        _fail("the genre profile is not a JSON object", fmt::format("{} holds a {}", path, type),
              "start from genres/PROFILE_FORMAT.md section 2");
    }
    // Comes before the cache is filled, so a refused profile is not stored; it throws again at the
    // next load.
    validate(raw, path);
    GenreProfile made(raw, path);
    const std::lock_guard<std::mutex> hold(known_lock);
    // Stored just when the stamp is the same before and after the read. If the file changed
    // meanwhile, the old text would be filed under a stamp that may not belong to it, so the entry
    // is dropped and the next call reads again.
    if (before && kv::fs::stamp(path) == before)
        known.insert_or_assign(path, std::make_pair(*before, made));
    else
        known.erase(path);
    return made;
}

// ---- validation ------------------------------------------------------------------------------------------

void validate(const Json& raw, std::string_view path) {
    // 1. top-level keys
    auto missing = missing_keys(raw, REQUIRED_TOP);
    // raw.at further down throws the JSON library's own exception for an absent key. REQUIRED_TOP
    // must therefore keep schema_version, structure and subject, so that a profile lacking them is
    // answered here.
    if (!missing.empty())
        _fail("the genre profile is incomplete",
              fmt::format("{} has no {}", base_name(path), join(missing, ", ")),
              "see genres/PROFILE_FORMAT.md section 2 for the required blocks");

    // 2. schema version, compared as a number
    const Json& version = raw.at("schema_version");
    // Compared as doubles, so a version written with a zero fraction equals the whole one; a
    // version written as text is refused.
    bool version_ok = version.is_number() && version.get<double>() == static_cast<double>(SCHEMA_VERSION);
    if (!version_ok)
        _fail("the genre profile is a version this build does not understand",
              fmt::format("schema_version {}, this build reads {}", literal(version), SCHEMA_VERSION),
              fmt::format("use a profile written for schema_version {}", SCHEMA_VERSION));

    // 3. required keys of the blocks
    auto block_check = [&](std::string_view name, const auto& keys) {
        const Json* block = member(&raw, name);
        if (truthy(block) && !block->is_object())
            _fail(fmt::format("the genre profile's {} block is not an object", name),
                  "got " + literal(*block), "see genres/PROFILE_FORMAT.md section 3");
        // A null or empty block goes through as the empty object, so it is reported with its
        // missing keys and not as the wrong kind.
        auto gaps = missing_keys(or_empty(block), keys);
        if (!gaps.empty())
            _fail(fmt::format("the genre profile's {} block is incomplete", name),
                  "missing " + join(gaps, ", "), "see genres/PROFILE_FORMAT.md section 3");
    };
    block_check("voice", REQUIRED_VOICE);
    block_check("structure", REQUIRED_STRUCTURE);
    block_check("subject", REQUIRED_SUBJECT);
    block_check("kit", REQUIRED_KIT);

    const Json& structure = raw.at("structure");

    // 4. chunk count
    const Json& chunk_value = structure.at("chunk_count");
    // Read strictly, so 220.0 and "220" are refused. The value n then bounds the parts and the
    // number of subjects.
    auto n_opt = strict_integer(&chunk_value);
    if (!n_opt || *n_opt < 2)
        _fail("structure.chunk_count is not a usable number", "got " + literal(chunk_value),
              "set it to the number of speech units in one episode, for example 220");
    const long long n = *n_opt;

    // 5. word band present
    const Json& band = or_empty(member(&structure, "word_band"));
    // Read leniently, so 19000.0 counts as 19000. Either end missing or unreadable leaves its
    // optional empty and is refused below.
    std::optional<long long> band_min, band_max;
    if (band.is_object()) {
        if (const Json* v = member(&band, "min")) band_min = whole_number(*v);
        if (const Json* v = member(&band, "max")) band_max = whole_number(*v);
    }
    if (!band_min || !band_max)
        _fail("structure.word_band needs a min and a max", "got " + literal(band),
              R"(write it as {"min": 19000, "max": 21500, "aim_min": ..., "aim_max": ...})");

    // 6. word band order
    if (*band_min >= *band_max)
        _fail("structure.word_band is inverted",
              fmt::format("min {} is not below max {}", *band_min, *band_max), "swap the two values");

    // 7. parts present
    const Json* parts_value = member(&structure, "parts");
    const std::string parts_fix = fmt::format("add one entry per part, covering chunk 1 to {}", n);
    if (!truthy(parts_value))
        _fail("structure.parts is empty",
              "a long script is written in parts so the word count can be measured before the whole thing is "
              "finished",
              parts_fix);
    if (!parts_value->is_array())
        _fail("structure.parts is not a list", "got " + literal(*parts_value), parts_fix);

    // 8. each part contiguous
    long long expected = 1;
    // Holds the end of the latest part, which must equal n once the loop is done.
    long long last_to = 0;
    std::size_t index = 0;
    for (const auto& entry : *parts_value) {
        ++index;
        std::optional<long long> from, to;
        if (entry.is_object()) {
            if (const Json* v = member(&entry, "from_chunk")) from = whole_number(*v);
            if (const Json* v = member(&entry, "to_chunk")) to = whole_number(*v);
        }
        if (!from || !to)
            _fail(fmt::format("structure.parts entry {} has no from_chunk/to_chunk", index),
                  "got " + literal(entry), "give every part a from_chunk and a to_chunk");
        // Parts must stand in ascending order, each starting right after the one before. With n
        // 220 and parts 1-60, 61-150 and 151-220 the expected start goes 1, 61, 151; a second part
        // starting at 62 is refused as a gap, one starting at 60 as an overlap.
        if (*from != expected || *to < *from)
            _fail("structure.parts is not contiguous",
                  fmt::format("part {} runs {}-{}, expected it to start at {}", index, *from, *to, expected),
                  fmt::format("make the parts cover 1..{} with no gap and no overlap", n));
        expected = *to + 1;
        last_to = *to;
    }

    // 9. parts cover the episode
    if (last_to != n)
        _fail("structure.parts does not cover the whole episode",
              fmt::format("the parts end at chunk {}, chunk_count is {}", last_to, n),
              fmt::format("extend the last part to chunk {}", n));

    // 10. chapter count
    const Json* chapters = member(&structure, "chapters");
    if (truthy(chapters) && !chapters->is_object())
        _fail("structure.chapters is not an object", "got " + literal(*chapters),
              "write it as an object whose count is the number of chapter marks the player should show");
    // Missing chapters lead to a null pointer here, which strict_integer accepts, so the message
    // below says "got None".
    const Json* count_value = member(&or_empty(chapters), "count");
    auto c_opt = strict_integer(count_value);
    if (!c_opt || *c_opt < 1)
        _fail("structure.chapters.count is not a usable number",
              "got " + (count_value != nullptr ? literal(*count_value) : std::string("None")),
              "set it to the number of chapter marks the player should show");
    const long long c = *c_opt;

    // 11. kit fields present
    const Json& kit = or_empty(member(&raw, "kit"));
    const Json* fields = member(&kit, "fields");
    // The kind is tested before emptiness, and both before the loop over the fields, which takes
    // each key as a field name.
    if (truthy(fields) && !fields->is_object())
        _fail("kit.fields is not an object", "got " + literal(*fields),
              "see genres/PROFILE_FORMAT.md section 3.12");
    if (!truthy(fields))
        _fail("the genre profile has no kit fields",
              "kit.fields is empty, so there is nothing to publish the episode with",
              "see genres/PROFILE_FORMAT.md section 3.12");

    // 12. each kit field's type
    std::vector<std::string> types(KIT_TYPES.begin(), KIT_TYPES.end());
    for (const auto& [name, rule] : fields->items()) {
        const Json* type = member(&rule, "type");
        // The type has to match an entry of KIT_TYPES exactly, including its case.
        bool ok = type != nullptr && type->is_string() &&
                  std::find(types.begin(), types.end(), type->get<std::string>()) != types.end();
        if (!ok)
            _fail(fmt::format("kit field {} has an unusable type", kv::text::repr(name)),
                  fmt::format("type is {}, this build understands {}",
                              type != nullptr ? literal(*type) : std::string("None"), join(types, ", ")),
                  "change the type, or extend KIT_TYPES in kvbase/genre_profile");
    }

    // 13. chapter time tokens
    const Json* tokens = member(&kit, "timestamp_tokens");
    // The setting is optional, and absent or null skips the comparison. A given 0 is refused,
    // since the chapter count is at least 1.
    if (tokens != nullptr && !tokens->is_null()) {
        auto t = whole_number(*tokens);
        if (!t)
            _fail("kit.timestamp_tokens is not a usable number", "got " + literal(*tokens),
                  "make kit.timestamp_tokens equal structure.chapters.count");
        if (*t != c)
            _fail("kit.timestamp_tokens does not match the chapter count",
                  fmt::format("{} timestamp tokens against {} chapters", py_str(*tokens), c),
                  "make kit.timestamp_tokens equal structure.chapters.count");
    }

    // 14. subject count present
    const Json& subject = raw.at("subject");
    const Json& count = or_empty(member(&subject, "count"));
    // Unlike the word band, min may equal max here, which asks for an exact number of subjects.
    // The max is also held against the chunk count: with 220 chunks a max of 220 passes and 221 is
    // refused.
    std::optional<long long> s_min, s_max;
    if (count.is_object()) {
        if (const Json* v = member(&count, "min")) s_min = whole_number(*v);
        if (const Json* v = member(&count, "max")) s_max = whole_number(*v);
    }
    if (!s_min || !s_max)
        _fail("subject.count needs a min and a max", "got " + literal(count),
              R"(write it as {"min": 85, "max": 100})");

    // 15. subject count order
    if (*s_min > *s_max)
        _fail("subject.count is inverted", fmt::format("min {} is above max {}", *s_min, *s_max),
              "swap the two values");

    // 16. subjects fit the episode
    if (*s_max > n)
        _fail("subject.count.max is larger than the episode",
              fmt::format("{} subjects across {} chunks", *s_max, n),
              "a subject needs at least one chunk; lower subject.count.max");

    // Then every value a reader takes as a number must be one.
    check_reader_numbers(raw);
}

}  // namespace kvbase::genre_profile
