/*
 * Reads the episode folder's card list from MAP_FILE and turns each row into a Card, in the file's
 * order. load_card_list checks the document first and then row by row; a failed check goes to
 * refuse, which throws a Stop, so a caller gets the complete list or none. whole_number and
 * text_form convert the loosely typed values on the way, and n_chunks_of later works from the
 * finished list.
 */
#include "toolkit/stockreel/map_tool.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "common/fs.h"
#include "common/text.h"
#include "kvbase/write_gates/folder_name.h"
#include "toolkit/common/cleanup.h"

namespace stockreel {
namespace fs = std::filesystem;
using kv::json::member;

namespace {

std::string shown(const Json& value) {
    kv::json::DumpOptions o;
    // Letters outside ASCII stay as they are, so a refused value appears in the message as it was
    // written.
    o.ensure_ascii = false;
    return kv::json::dumps(value, o);
}

// The episode's number for the stop's lines: the map's "episode", else the number of the folder's name.
std::string episode_label(const fs::path& ep_dir, const Json* doc) {
    // An "episode" that is no whole number falls through to the folder's name.
    if (const Json* e = member(doc, "episode"))
        if (auto n = whole_number(*e)) return std::to_string(*n);
    std::string name = ep_dir.filename().string();
    // A path ending in a slash has an empty filename, so the name comes from its parent.
    if (name.empty()) name = ep_dir.parent_path().filename().string();
    // The cut is held to the name's length because substr throws past the end; Episode12 leaves
    // 12, a shorter name leaves nothing.
    const std::string_view digits = std::string_view(name).substr(std::min<std::size_t>(7, name.size()));
    if (name.starts_with("Episode") && !digits.empty() &&
        std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        if (auto n = kv::text::parse_int(digits)) return std::to_string(*n);
    return name;
}

// Never returns, and the checks in load_card_list rely on that. `reason` continues a sentence that
// starts with the file's name.
[[noreturn]] void refuse(const fs::path& ep_dir, const Json* doc, const std::string& reason) {
    const std::string n = episode_label(ep_dir, doc);
    throw toolkit::cleanup::Stop(fmt::format("the card list of episode {} cannot be read", n),
                                 fmt::format("{} {}", MAP_FILE, reason),
                                 fmt::format("episode build {}   - the build writes the card list again", n));
}

// A missing value or one that is no list gives an empty list; entries that are not texts are kept
// in their text form.
std::vector<std::string> texts_of(const Json* value) {
    std::vector<std::string> out;
    if (value && value->is_array())
        for (const Json& v : *value) out.push_back(text_form(v));
    return out;
}

}  // namespace

// Fractions are cut toward zero, 3.9 to 3 and -3.9 to -3. Booleans, null, lists and objects give
// nothing.
std::optional<std::int64_t> whole_number(const Json& value) {
    if (value.is_number_integer()) {
        // An unsigned value above the int64 maximum would come out of the conversion below as a
        // different number.
        if (value.is_number_unsigned() &&
            value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        const double d = std::trunc(value.get<double>());
        // trunc passes NaN and infinity through, so they are caught here. The limit lies just
        // under 2^63, about 9.22e18, beyond which the cast is undefined.
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) return std::nullopt;
        return static_cast<std::int64_t>(d);
    }
    if (value.is_string())
        if (auto n = kv::text::parse_int(value.get_ref<const std::string&>())) return *n;
    return std::nullopt;
}

// True, False and None are Python's spellings; numbers, lists and objects come out as their JSON
// text.
std::string text_form(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "True" : "False";
    if (value.is_null()) return "None";
    return shown(value);
}

const std::string& creature_dir(const Card& card) {
    return card.dir;
}

CardList load_card_list(const fs::path& ep_dir) {
    const fs::path file = ep_dir / MAP_FILE;
    // Until the document is parsed there is no "episode" to read, so these refusals pass nullptr
    // and go by the folder's name.
    if (!kv::fs::exists(file)) refuse(ep_dir, nullptr, "is missing");
    std::string why;
    const auto bytes = kv::fs::read_bytes(file, &why);
    if (!bytes) refuse(ep_dir, nullptr, fmt::format("cannot be read ({})", why));
    auto parsed = kv::json::try_parse(*bytes);
    if (!parsed) refuse(ep_dir, nullptr, fmt::format("is not JSON ({})", parsed.error));
    const Json& doc = parsed.value;
    if (!doc.is_object()) refuse(ep_dir, nullptr, "is not a JSON object");
    const Json* rows = member(&doc, "CREATURES");
    if (!rows || !rows->is_array()) refuse(ep_dir, &doc, "has no \"CREATURES\" list");

    CardList list;
    list.episode = episode_label(ep_dir, &doc);
    if (const Json* n = member(&doc, "N_CHUNKS"); n && !n->is_null()) {
        list.N_CHUNKS = whole_number(*n);
        if (!list.N_CHUNKS)
            refuse(ep_dir, &doc,
                   fmt::format("has an \"N_CHUNKS\" that is not a whole number ({})", shown(*n)));
    }
    list.CREATURES.reserve(rows->size());
    // Counts from 1, so that a message names the row as a person counts it.
    std::size_t at = 0;
    for (const Json& row : *rows) {
        ++at;
        if (!row.is_object())
            refuse(ep_dir, &doc, fmt::format("has a card row that is not an object (row {})", at));
        Card card;
        for (const char* key : {"chunk", "idx"}) {
            const Json* v = member(&row, key);
            // A missing or null number leaves the field unset; one that is there but unreadable
            // stops the load.
            if (!v || v->is_null()) continue;
            auto n = whole_number(*v);
            if (!n)
                refuse(ep_dir, &doc,
                       fmt::format("has a card row whose \"{}\" is not a whole number (row {}: {})", key, at,
                                   shown(*v)));
            (key[0] == 'c' ? card.chunk : card.idx) = n;
        }
        const Json* dir = member(&row, "dir");
        // Stays empty while nothing is wrong. The folder name check below runs only on a text,
        // since get_ref throws on another type.
        std::string problem = !dir                ? "it has none"
                              : !dir->is_string() ? shown(*dir) + ": it is not a text"
                                                  : "";
        if (dir && problem.empty())
            if (auto p = kvbase::write_gates::folder_name_problem(dir->get_ref<const std::string&>());
                !p.empty())
                problem = shown(*dir) + ": " + p;
        if (!problem.empty())
            refuse(ep_dir, &doc,
                   fmt::format("has a card row whose \"dir\" is not one plain folder name (row {}: {})", at,
                               problem));
        // refuse does not return, so `dir` is known here to be a text.
        card.dir = dir->get<std::string>();
        card.queries = texts_of(member(&row, "queries"));
        card.categories = texts_of(member(&row, "categories"));
        card.people = kv::json::truthy(member(&row, "people"));
        card.pictured = kv::json::truthy(member(&row, "pictured"));
        card.ambient = kv::json::truthy(member(&row, "ambient"));
        // A truthy "apart" that is not a text is stored as an empty one.
        if (const Json* apart = member(&row, "apart"); kv::json::truthy(apart))
            card.apart = apart->is_string() ? apart->get<std::string>() : std::string();
        if (const Json* foot = member(&row, "footage"); kv::json::truthy(foot))
            card.footage = text_form(*foot);
        card.row = row;
        list.CREATURES.push_back(std::move(card));
    }
    return list;
}

std::int64_t n_chunks_of(const CardList& list) {
    if (list.N_CHUNKS) return *list.N_CHUNKS;
    if (list.CREATURES.empty()) return 1;
    // Starting from the lowest value lets the first card set the maximum even with a negative
    // chunk; chunks 2, none and 5 give 5.
    std::int64_t top = std::numeric_limits<std::int64_t>::min();
    for (const Card& c : list.CREATURES) top = std::max(top, c.chunk.value_or(1));
    return top;
}

}  // namespace stockreel
