/*
 * Reads the card list out of the map file and refuses it at the first row that cannot be used,
 * naming the row and the reason. read_cards parses the file, hands out the episode number, passes
 * the rows through row_problem, and only then fills in the chunk count and the figurative terms.
 * The helpers for whole numbers, clip folders and episode labels also serve callers directly, and
 * nothing is kept between calls.
 */
#include "toolkit/common/visual_map.h"

#include <cmath>

#include <fmt/format.h>

#include "common/fs.h"
#include "kvbase/names.h"

namespace toolkit::visual_map {

using kv::json::Json;

std::optional<long long> whole_number(const Json& v) {
    if (v.is_number_integer()) return v.get<long long>();
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // The bound keeps the cast defined, as a long long ends near 9.22e18: 3.0 gives 3, while
        // 3.5, 1e19 and NaN give nothing.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.2e18) return static_cast<long long>(d);
    }
    return std::nullopt;
}

std::string creature_dir(const Json& row) {
    const Json* d = kv::json::member(&row, "dir");
    return d && d->is_string() ? d->get<std::string>() : std::string();
}

namespace {

bool texts(const Json& v) {
    if (!v.is_array()) return false;
    for (const Json& e : v)
        if (!e.is_string()) return false;
    return true;
}

// Why row `n` (1-based) cannot be used, "" when it can.
std::string row_problem(const Json& row, std::size_t n) {
    const std::string at = fmt::format("card row {}", n);
    if (!row.is_object()) return at + " is not an object";
    const Json* idx = kv::json::member(&row, "idx");
    if (!idx) return at + " has no \"idx\"";
    if (!whole_number(*idx)) return at + ": \"idx\" is not a whole number";
    const Json* name = kv::json::member(&row, "name");
    if (!name) return at + " has no \"name\"";
    if (!name->is_string()) return at + ": \"name\" is not a text";
    // Gives a null pointer for a missing key and for a null value alike, so the checks below look
    // only at real values.
    auto present = [&](const char* key) {
        const Json* v = kv::json::member(&row, key);
        return v && !v->is_null() ? v : nullptr;
    };
    if (const Json* v = present("chunk"); v && !whole_number(*v))
        return at + ": \"chunk\" is not a whole number";
    if (const Json* v = present("footage"); v && !v->is_string()) return at + ": \"footage\" is not a text";
    if (const Json* v = present("queries"); v && !texts(*v))
        return at + ": \"queries\" is not a list of texts";
    if (const Json* v = present("dir")) {
        if (!v->is_string()) return at + ": \"dir\" is not a text";
        const std::string dir = v->get<std::string>();
        // An empty text passes, since creature_dir answers the same empty string for a row without
        // the key.
        if (!dir.empty())
            if (std::string why = kvbase::names::folder_name_problem(dir); !why.empty())
                return fmt::format("{}: \"dir\" {} cannot be a folder name: {}", at, kv::json::dumps(*v),
                                   why);
    }
    return "";
}

}  // namespace

Json read_cards(const std::filesystem::path& path, std::optional<long long>* episode,
                std::optional<long long>* n_chunks, Json* figurative) {
    if (!kv::fs::exists(path)) throw CardListError("is missing");
    std::string why;
    const auto bytes = kv::fs::read_bytes(path, &why);
    if (!bytes) throw CardListError("cannot be read (" + why + ")");
    const auto doc = kv::json::try_parse(*bytes);
    if (!doc) throw CardListError("is not JSON (" + doc.error + ")");
    if (!doc.value.is_object()) throw CardListError("is not an object");
    // A value that is not a whole number empties the caller's optional, while a missing key leaves
    // it as it was. Neither refuses the list.
    if (episode)
        if (const Json* e = kv::json::member(&doc.value, "episode")) *episode = whole_number(*e);
    const Json* rows = kv::json::member(&doc.value, "CREATURES");
    if (!rows || !rows->is_array()) throw CardListError("has no \"CREATURES\" list");
    for (std::size_t i = 0; i < rows->size(); ++i)
        if (std::string p = row_problem((*rows)[i], i + 1); !p.empty()) throw CardListError(p);
    if (n_chunks)
        if (const Json* n = kv::json::member(&doc.value, "N_CHUNKS"); n && !n->is_null()) {
            *n_chunks = whole_number(*n);
            if (!*n_chunks) throw CardListError("has an \"N_CHUNKS\" that is not a whole number");
        }
    if (figurative) {
        const Json* f = kv::json::member(&doc.value, "FIGURATIVE");
        *figurative = f && f->is_array() ? *f : Json::array();
    }
    return *rows;
}

std::string episode_label(const std::filesystem::path& ep_dir, const std::optional<long long>& episode) {
    if (episode) return std::to_string(*episode);
    std::string name = ep_dir.filename().string();
    // A path that ends in a slash has an empty last part, so "ep07/" is named through its parent,
    // "ep07".
    if (name.empty()) name = ep_dir.parent_path().filename().string();
    const std::size_t end = name.find_last_of("0123456789");
    if (end == std::string::npos) return "?";
    // Walks back from the last digit to the start of its run, then drops leading zeros:
    // "s01_ep007" gives "007" and then "7". A run of zeros alone gives "0".
    std::size_t start = end;
    while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') --start;
    std::string digits = name.substr(start, end - start + 1);
    const std::size_t nz = digits.find_first_not_of('0');
    return nz == std::string::npos ? "0" : digits.substr(nz);
}

}  // namespace toolkit::visual_map
