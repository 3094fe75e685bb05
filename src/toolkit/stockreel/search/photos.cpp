/*
 * Turns one page of a Pexels or Pixabay photo search into candidate records that share one set of
 * fields. Each client builds the query, sends it through _api and hands the answer's object to its
 * records function, which skips unusable entries and fills the rest through one shared builder. An
 * answer that yields no object becomes an empty list. The table at the end wraps both clients in
 * the common Ask form, through which _search can call them.
 */
#include "toolkit/stockreel/search/photos.h"

#include "common/text.h"
#include "toolkit/stockreel/search/api.h"
#include "toolkit/stockreel/core/settings.h"
#include "toolkit/stockreel/core/state.h"
#include "toolkit/stockreel/search/stock_hosts.h"

namespace stockreel {

using kv::json::Json;
using kv::json::member;

namespace {

constexpr int PEXELS_PER_PAGE = 80;
constexpr int PIXABAY_PER_PAGE = 50;

// The first of `names` that `object` holds as a non-empty text.
std::string first_text(const Json* object, std::initializer_list<const char*> names) {
    // The order of the names is the order of preference: a later name counts only when the earlier
    // ones are missing or empty.
    for (const char* n : names)
        if (std::string t = _as_text(member(object, n)); !t.empty()) return t;
    return "";
}

// The src stored here is the bare library name, while the shelf name, such as pexels-photo,
// appears only as the prefix of vid.
Candidate photo(const char* src, const std::string& url, const std::string& page, const std::string& vid,
                const std::string& thumb, const std::string& tags) {
    auto r = std::make_shared<Json>(Json::object());
    (*r)["src"] = src;
    (*r)["kind"] = "photo";
    (*r)["url"] = url;
    (*r)["page"] = page;
    (*r)["vid"] = vid;
    (*r)["thumb"] = thumb;
    (*r)["tags"] = tags;
    (*r)["transcode"] = "photo";
    return r;
}

}  // namespace

Candidates pexels_photo_records(const Json& answer) {
    Candidates out;
    for (const Json& p : _list_of(&answer, "photos")) {
        if (!p.is_object()) continue;
        // The Pexels request carries no minimum width, so small photos are dropped here. A page
        // can therefore give fewer records than PEXELS_PER_PAGE, or none, though the library did
        // answer.
        if (_number_or_zero(member(&p, "width")) < PHOTO_MIN_WIDTH) continue;
        const Json* src = member(&p, "src");
        const std::string link = first_text(src, {"original", "large2x"});
        // Without a link there is nothing to download, so the entry is left out.
        if (link.empty()) continue;
        out.push_back(photo("pexels", link, _as_text(member(&p, "url")), "pexels-photo:" + _as_text(member(&p, "id")),
                            first_text(src, {"medium", "small"}), _as_text(member(&p, "alt"))));
    }
    return out;
}

Candidates pexels_photos(const std::string& q, int page) {
    const std::string& key = state().PEXELS_KEY;
    // Without a key the search is marked as not asked, so _search hands the empty list back
    // without caching it or counting a failure.
    if (key.empty()) return _unasked();
    const auto answer = _api(url_of(stock_hosts().pexels, "/v1/search",
                                    {{"query", q},
                                     {"per_page", std::to_string(PEXELS_PER_PAGE)},
                                     {"page", std::to_string(page)},
                                     {"orientation", "landscape"}}),
                             {{"Authorization", key}}, "pexels-photo");
    const Json* obj = _answer_object(answer);
    return obj ? pexels_photo_records(*obj) : Candidates{};
}

Candidates pixabay_photo_records(const Json& answer) {
    Candidates out;
    for (const Json& hit : _list_of(&answer, "hits")) {
        if (!hit.is_object()) continue;
        // Takes the first of the three sizes that the hit offers, in this order; the small
        // webformatURL serves only as the thumb.
        const std::string link = first_text(&hit, {"fullHDURL", "imageURL", "largeImageURL"});
        if (link.empty()) continue;
        std::string kind = kv::text::lower(_as_text(member(&hit, "type")));
        // Only the part before a slash counts: "Vector/svg" is lowered and cut to "vector", and a
        // type without a slash is kept whole.
        kind = kv::text::strip(kind.substr(0, kind.find('/')));
        // Vectors are junk to the reject rules, and a pictured card's every-kind shelf holds many.
        if (kind.starts_with("vector")) continue;
        std::string tags = _as_text(member(&hit, "tags"));
        // Appends a type other than photo to the tags, so later readers of the tags can see it:
        // "sea, boat" of type illustration becomes "sea, boat, illustration".
        if (!kind.empty() && kind != "photo") tags = tags.empty() ? kind : tags + ", " + kind;
        out.push_back(photo("pixabay", link, _as_text(member(&hit, "pageURL")),
                            "pixabay-photo:" + _as_text(member(&hit, "id")), _as_text(member(&hit, "webformatURL")),
                            tags));
    }
    return out;
}

Candidates pixabay_photos(const std::string& q, int page, const std::string& category, const std::string& kind) {
    const std::string& key = state().PIXABAY_KEY;
    if (key.empty()) return _unasked();
    // Here min_width has the library do the width filtering, which is why pixabay_photo_records
    // has no width check of its own.
    std::vector<std::pair<std::string, std::string>> params = {{"key", key},
                                                                {"q", q},
                                                                {"image_type", kind.empty() ? "photo" : kind},
                                                                {"orientation", "horizontal"},
                                                                {"per_page", std::to_string(PIXABAY_PER_PAGE)},
                                                                {"page", std::to_string(page)},
                                                                {"safesearch", "true"},
                                                                {"min_width", std::to_string(PHOTO_MIN_WIDTH)}};
    // An empty category is left out of the query altogether rather than sent as an empty value.
    if (!category.empty()) params.emplace_back("category", category);
    const auto answer = _api(url_of(stock_hosts().pixabay, "/api/", params), {}, "pixabay-photo");
    const Json* obj = _answer_object(answer);
    return obj ? pixabay_photo_records(*obj) : Candidates{};
}

const Fetchers& PHOTO_FETCHERS() {
    // Built once, at the first call. The Pexels entry ignores category and kind; the Pixabay entry
    // turns absent ones into empty strings, which pixabay_photos reads as no category and as
    // photo.
    static const Fetchers f = {
        {"pexels-photo", [](const Ask& a) { return pexels_photos(a.q, a.page); }},
        {"pixabay-photo",
         [](const Ask& a) { return pixabay_photos(a.q, a.page, a.category.value_or(""), a.kind.value_or("")); }},
    };
    return f;
}

}  // namespace stockreel
