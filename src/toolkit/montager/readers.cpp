#include <algorithm>
#include <stdexcept>

#include "common/text.h"
#include "kvbase/searches/sentences.h"
#include "toolkit/matchgrade/matchgrade.h"
#include "toolkit/montager/internal.h"
#include "toolkit/montager/montager.h"

namespace montager {
namespace fs = std::filesystem;
using kv::json::truthy;

namespace detail {

std::string as_text(const Json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null()) return "None";
    if (v.is_boolean()) return v.get<bool>() ? "True" : "False";
    if (v.is_number_float()) return kv::text::float_str(v.get<double>());
    return kv::json::dumps(v);
}

std::vector<std::string> walked(const Json& v) {
    std::vector<std::string> out;
    if (v.is_array()) {
        for (const Json& e : v) out.push_back(as_text(e));
    } else if (v.is_object()) {
        for (const auto& [key, _] : v.items()) out.push_back(key);
    } else if (v.is_string()) {
        for (char32_t c : kv::text::to_code_points(v.get<std::string>())) out.push_back(kv::text::from_code_point(c));
    } else {
        throw std::invalid_argument("not a collection");
    }
    return out;
}

Json spans_list() {
    const auto r = kv::json::try_load(mod().EP_DIR + "/plan/spans.json", {kv::json::Bom::allow});
    return r && r.value.is_array() ? r.value : Json::array();
}

}  // namespace detail

namespace {

// A registry row: only a list is one.
const Json* row_of(const std::string& path) {
    const Json& rows = _registry();
    const auto it = rows.find(_rel_of(path));
    return it != rows.end() && it->is_array() ? &*it : nullptr;
}

// Field `n` of the clip's row as text; "" when the row is shorter or holds null there.
std::string field(const std::string& path, std::size_t n) {
    const Json* row = row_of(path);
    if (!row || row->size() <= n) return "";
    const Json& v = (*row)[n];
    return v.is_null() ? "" : v.is_string() ? v.get<std::string>() : kv::json::dumps(v);
}

// A card's slug in the plan: its "footage" as text, "" when it is missing or false.
std::string footage_slug(const Json& span) {
    const Json* f = kv::json::member(&span, "footage");
    return truthy(f) ? detail::as_text(*f) : "";
}

// The slug -> search -> list map of one member of every card, each card's list made by `list_of`. A later
// card of the same slug adds to the first one's entry, and its list of a search replaces the earlier one.
template <class ListOf>
Json plan_map(const char* member, ListOf list_of) {
    Json out = Json::object();
    for (const Json& span : detail::spans_list()) {
        if (!span.is_object()) continue;
        const std::string slug = footage_slug(span);
        const Json* lists = kv::json::member(&span, member);
        if (slug.empty() || !lists || !lists->is_object()) continue;
        Json& entry = out[slug];
        if (!entry.is_object()) entry = Json::object();
        for (const auto& [search, value] : lists->items()) entry[search] = value.is_array() ? list_of(value) : Json::array();
    }
    return out;
}

// The slug's list of `search`, or null when it has none.
const Json* list_in(const Json& map, const std::string& slug, const std::string& search) {
    const Json* entry = kv::json::member(&map, slug);
    const Json* list = kv::json::member(entry, search);
    return list && list->is_array() ? list : nullptr;
}

// The clip's own list: its search's, else its asked-again search's, when not empty.
const Json* own_list(const Json& map, const std::string& path, const std::string& search) {
    const std::string slug = _folder_slug(fs::path(path).parent_path().filename().string());
    if (const Json* l = list_in(map, slug, search); l && !l->empty()) return l;
    const std::string again = _for_of(path);
    if (const Json* l = list_in(map, slug, again); l && !l->empty()) return l;
    return nullptr;
}

bool digits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

const Json& _registry() {
    Module& m = mod();
    if (!m.REGISTRY_ROWS) m.REGISTRY_ROWS = matchgrade::read_registry(m.REGISTRY);
    return *m.REGISTRY_ROWS;
}

std::string detail::rel_to(const std::string& path, const fs::path& clips_dir) {
    const fs::path clips = clips_dir.lexically_normal();
    fs::path p(path);
    if (p.is_relative()) p = clips / p;
    std::string key = p.lexically_normal().lexically_relative(clips).generic_string();
    std::replace(key.begin(), key.end(), '\\', '/');
    return key;
}

std::string _rel_of(const std::string& path) {
    const std::string key = detail::rel_to(path, mod().CLIPS);
    return key.empty() ? "." : key;
}

matchgrade::Grade _fit_of(const std::string& path) {
    const Json* row = row_of(path);
    return matchgrade::row_fit(row ? *row : Json());
}

std::string _belongs_of(const std::string& path) {
    const Json* row = row_of(path);
    return matchgrade::row_belongs(row ? *row : Json());
}

std::string _rung_of(const std::string& path) {
    return field(path, 8);
}

std::string _search_of(const std::string& path) {
    return field(path, 12);
}

std::string _for_of(const std::string& path) {
    return field(path, 13);
}

std::string _folder_slug(std::string_view folder) {
    const std::size_t cut = folder.find('_');
    if (folder.starts_with('c') && cut != std::string_view::npos && cut > 1 &&
        digits(std::string(folder.substr(1, cut - 1))))
        return std::string(folder.substr(cut + 1));
    return std::string(folder);
}

const Json& _passages() {
    Module& m = mod();
    if (!m.PASSAGES)
        m.PASSAGES = plan_map("passages", [](const Json& list) {
            // Chunk numbers: whole numbers of 0 or more, or texts of digits.
            Json out = Json::array();
            for (const Json& e : list) {
                if (e.is_number_integer() && e.get<long long>() >= 0) out.push_back(e.get<long long>());
                else if (e.is_string() && digits(e.get<std::string>())) {
                    if (const auto n = kv::text::parse_int(e.get<std::string>())) out.push_back(*n);
                }
            }
            return out;
        });
    return *m.PASSAGES;
}

std::vector<long long> _chunks_of(const std::string& path) {
    const std::string search = _search_of(path);
    std::vector<long long> out;
    if (search.empty()) return out;
    if (const Json* l = own_list(_passages(), path, search))
        for (const Json& n : *l) out.push_back(n.get<long long>());
    return out;
}

std::vector<std::string> _split_sentences(std::string_view text) {
    return kvbase::searches::split_sentences(text);
}

std::string _sentence_key(std::string_view text) {
    return kvbase::searches::sentence_key(text);
}

const Json& _sentences() {
    Module& m = mod();
    if (!m.SENTENCES)
        m.SENTENCES = plan_map("sentences", [](const Json& list) {
            // The planner writes sentence texts; anything else is skipped.
            Json out = Json::array();
            for (const Json& e : list)
                if (e.is_string() && !e.get<std::string>().empty()) out.push_back(_sentence_key(e.get<std::string>()));
            return out;
        });
    return *m.SENTENCES;
}

std::vector<std::string> _sentences_of(const std::string& path) {
    const std::string search = _search_of(path);
    std::vector<std::string> out;
    if (search.empty()) return out;
    const Json& map = _sentences();
    if (const Json* l = own_list(map, path, search))
        for (const Json& k : *l) out.push_back(k.get<std::string>());
    // Then what the other cards' searches of the same words serve, each key once.
    const std::string slug = _folder_slug(fs::path(path).parent_path().filename().string());
    for (const auto& [other, entry] : map.items()) {
        if (other == slug) continue;
        const Json* l = kv::json::member(&entry, search);
        if (!l || !l->is_array()) continue;
        for (const Json& k : *l)
            if (std::find(out.begin(), out.end(), k.get<std::string>()) == out.end()) out.push_back(k.get<std::string>());
    }
    return out;
}

}  // namespace montager
