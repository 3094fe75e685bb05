/*
 * Turns one search into a request to Pexels, Pixabay or Wikimedia Commons and the answer into
 * records of one shape, with src, url, page and vid in each. A fetcher first checks that it may
 * ask, sends the request through _api, and hands the parsed object to its records function, which
 * filters without touching the network. A search that is held back returns an empty list and marks
 * the calling thread, so a caller can tell it from a search without hits. Pixabay also keeps,
 * under one lock in the state, the last page and the first refused page of each search.
 */
#include "toolkit/stockreel/search/clients.h"

#include <cmath>
#include <mutex>

#include <fmt/format.h>

#include "common/proc.h"
#include "common/re.h"
#include "common/text.h"
#include "toolkit/common/ffmpeg.h"
#include "toolkit/common/settings.h"
#include "toolkit/stockreel/search/api.h"
#include "toolkit/stockreel/rules/query_words.h"
#include "toolkit/stockreel/core/settings.h"
#include "toolkit/stockreel/core/state.h"
#include "toolkit/stockreel/search/stock_hosts.h"

namespace stockreel {

using kv::json::Json;
using kv::json::member;

namespace {

constexpr int PEXELS_PER_PAGE = 80;
// Both the page size sent and the divisor of the last-page sum in pixabay(), so the two cannot
// drift apart.
constexpr int PIXABAY_PER_PAGE = 50;
constexpr long long PIXABAY_HITS_MAX = 500;  // the most hits Pixabay pages through
constexpr int COMMONS_PER_PAGE = 50;

// Per thread, so searches running side by side do not see each other's mark. No fetcher resets it:
// it stays set until _clear_unasked runs on the same thread.
thread_local bool UNASKED = false;

Candidate record() {
    return std::make_shared<Json>(Json::object());
}

// Both limits are inclusive. A missing width arrives here as 0 and is turned down whatever the
// minimum is.
bool width_ok(double w) {
    return w != 0 && w >= MIN_CLIP_WIDTH && w <= MAX_CLIP_WIDTH;
}

}  // namespace

std::string url_of(const std::string& base, const std::string& path,
                   const std::vector<std::pair<std::string, std::string>>& params) {
    return base + path + "?" + _urlencode(params);
}

// Form encoding with the order of the parameters kept: "red fox|4" becomes "red+fox%7C4". Bytes
// are taken as unsigned because isalnum is undefined for negative values; a UTF-8 letter is
// escaped byte by byte, so é gives %C3%A9.
std::string _urlencode(const std::vector<std::pair<std::string, std::string>>& params) {
    auto quote = [](const std::string& s) {
        std::string out;
        for (unsigned char c : s) {
            if (std::isalnum(c) || c == '_' || c == '.' || c == '-' || c == '~')
                out += static_cast<char>(c);
            else if (c == ' ')
                out += '+';
            else
                out += fmt::format("%{:02X}", c);
        }
        return out;
    };
    std::string out;
    for (const auto& [k, v] : params) {
        if (!out.empty()) out += '&';
        out += quote(k) + "=" + quote(v);
    }
    return out;
}

// No answer and an empty object both give null, while an answer of another kind throws. The
// pointer leads into the caller's optional, which must outlive it.
const Json* _answer_object(const std::optional<Json>& answer) {
    if (!answer) return nullptr;
    if (!answer->is_object()) throw ClientError("the answer is not a JSON object");
    return answer->empty() ? nullptr : &*answer;
}

// A missing key or a value that is not a list gives the shared empty list, so callers can loop
// without a check. Otherwise the reference leads into the given object.
const Json& _list_of(const Json* object, std::string_view key) {
    static const Json none = Json::array();
    const Json* v = member(object, key);
    return v && v->is_array() ? *v : none;
}

// Ids may come as numbers or texts: 123 and "123" both give "123", so a vid is the same either
// way. Null, lists and objects give an empty text.
std::string _as_text(const Json* value) {
    if (!value) return "";
    if (value->is_string()) return value->get<std::string>();
    if (value->is_boolean()) return value->get<bool>() ? "True" : "False";
    if (value->is_number()) return kv::json::dumps(*value);
    return "";
}

// None means unreadable, which pixabay() treats differently from 0. Fractions are cut toward zero,
// 7.9 to 7, and a text is parsed as a whole number.
std::optional<long long> _int_value(const Json* value) {
    if (!value || value->is_null()) return std::nullopt;
    if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
    if (value->is_number_integer()) return value->get<long long>();
    if (value->is_number_float()) {
        const double d = value->get<double>();
        if (!std::isfinite(d)) return std::nullopt;
        return static_cast<long long>(std::trunc(d));
    }
    if (value->is_string())
        if (auto n = kv::text::parse_int(value->get<std::string>())) return *n;
    return std::nullopt;
}

// Unlike _int_value this does not parse texts: a width of "1920" counts as 0.
double _number_or_zero(const Json* value) {
    return value && value->is_number() ? value->get<double>() : 0.0;
}

Candidates _unasked() {
    UNASKED = true;
    return {};
}

bool _unasked_flag() {
    return UNASKED;
}

void _clear_unasked() {
    UNASKED = false;
}

// ---- Pexels -----------------------------------------------------------------------------

Candidates pexels_records(const Json& answer) {
    Candidates out;
    for (const Json& video : _list_of(&answer, "videos")) {
        if (!video.is_object()) continue;
        const Json* chosen = nullptr;
        double chosen_w = 0;
        for (const Json& f : _list_of(&video, "video_files")) {
            if (!f.is_object()) continue;
            const double w = _number_or_zero(member(&f, "width"));
            if (!width_ok(w)) continue;
            // Strictly wider, so of two files of equal width the first listed stays.
            if (!chosen || w > chosen_w) chosen = &f, chosen_w = w;
        }
        // A chosen file without a link is passed over with its video: the answer's other videos stand.
        const std::string link = chosen ? _as_text(member(chosen, "link")) : "";
        if (link.empty()) continue;
        Candidate r = record();
        (*r)["src"] = "pexels";
        (*r)["url"] = link;
        (*r)["page"] = _as_text(member(&video, "url"));
        (*r)["vid"] = "pexels:" + _as_text(member(&video, "id"));
        (*r)["thumb"] = _as_text(member(&video, "image"));
        out.push_back(std::move(r));
    }
    return out;
}

Candidates pexels(const std::string& q, int page) {
    const std::string& key = state().PEXELS_KEY;
    if (key.empty()) return _unasked();
    // The key travels in a header here, so the address itself holds no secret.
    const auto answer = _api(url_of(stock_hosts().pexels, "/videos/search",
                                    {{"query", q},
                                     {"per_page", std::to_string(PEXELS_PER_PAGE)},
                                     {"page", std::to_string(page)},
                                     {"orientation", "landscape"}}),
                             {{"Authorization", key}}, "pexels");
    const Json* obj = _answer_object(answer);
    // A failed call and an answer without videos both end as an empty list without the unasked
    // mark; only the failed mark set by _api tells them apart.
    return obj ? pexels_records(*obj) : Candidates{};
}

// ---- Pixabay ----------------------------------------------------------------------------

Candidates pixabay_records(const Json& answer) {
    Candidates out;
    for (const Json& hit : _list_of(&answer, "hits")) {
        if (!hit.is_object()) continue;
        const Json* videos = member(&hit, "videos");
        const Json* taken = nullptr;
        double taken_w = 0;
        for (const char* size : {"large", "medium", "small", "tiny"}) {
            const Json* r = member(videos, size);
            // A size without an address is skipped before widths are compared, so a narrower one
            // that has an address can still be taken.
            if (!r || !r->is_object() || _as_text(member(r, "url")).empty()) continue;
            const double w = _number_or_zero(member(r, "width"));
            if (w < MIN_CLIP_WIDTH || w > MAX_CLIP_WIDTH) continue;
            if (!taken || w > taken_w) taken = r, taken_w = w;
        }
        if (!taken) continue;
        std::string thumb = _as_text(member(taken, "thumbnail"));
        // Without a thumbnail the still's address is built from picture_id; with neither, thumb
        // stays empty and the record is kept.
        if (thumb.empty()) {
            const std::string picture = _as_text(member(&hit, "picture_id"));
            if (!picture.empty()) thumb = stock_hosts().pixabay_stills + fmt::format("/video/{}_640x360.jpg", picture);
        }
        const std::string tags = _as_text(member(&hit, "tags"));
        std::string page = _as_text(member(&hit, "pageURL"));
        // The page field is then no address but the tags as plain words: "fox, snow" becomes "fox
        // snow".
        if (page.empty()) page = kv::text::replace(tags, ", ", " ");
        Candidate r = record();
        (*r)["src"] = "pixabay";
        (*r)["url"] = _as_text(member(taken, "url"));
        (*r)["tags"] = tags;
        (*r)["page"] = page;
        (*r)["vid"] = "pixabay:" + _as_text(member(&hit, "id"));
        (*r)["thumb"] = thumb;
        out.push_back(std::move(r));
    }
    return out;
}

Candidates pixabay(const std::string& q, int page, const std::string& category, const std::string& kind) {
    const std::string& key = state().PIXABAY_KEY;
    if (key.empty()) return _unasked();
    // The key is part of the address here, so the finished URL must not be printed. Any kind other
    // than "all", the empty one included, is asked for as "film".
    std::vector<std::pair<std::string, std::string>> params = {{"key", key},
                                                                {"q", q},
                                                                {"per_page", std::to_string(PIXABAY_PER_PAGE)},
                                                                {"page", std::to_string(page)},
                                                                {"safesearch", "true"},
                                                                {"video_type", kind == "all" ? "all" : "film"}};
    if (!category.empty()) params.emplace_back("category", category);
    State& s = state();
    // Keyed by kind as the caller gave it, not by the video_type sent: _pixabay_last finds the
    // entry only with the same text.
    const auto triple = std::make_tuple(q, category, kind);
    {
        // Held for the lookups only and released before _api, which can sleep through a rate wait
        // and would block the other Pixabay searches.
        std::lock_guard hold(s.PIXABAY_LAST_LOCK);
        // A page the library refused (or one after it) is never asked again in the run: the same request
        // would only be refused again.
        if (auto r = s.PIXABAY_REFUSED.find(triple); r != s.PIXABAY_REFUSED.end() && page >= r->second)
            return _unasked();
        auto it = s.PIXABAY_LAST.find(triple);
        // Past the known end the empty list is a real result, so the unasked mark is not set.
        if (it != s.PIXABAY_LAST.end() && page > it->second) return {};
    }
    const auto answer = _api(url_of(stock_hosts().pixabay, "/api/videos/", params), {}, "pixabay");
    // The status belongs to this thread's latest call, so it must be read before another _api
    // call. Only a 400 is remembered; after other failures the page may be asked again.
    if (!answer && _api_last_status() == 400) {
        std::lock_guard hold(s.PIXABAY_LAST_LOCK);
        auto [r, fresh] = s.PIXABAY_REFUSED.emplace(triple, page);
        // The lowest refused page counts: a refusal of page 7 and then of page 4 leaves 4, and
        // pages from 4 on are held back.
        if (!fresh) r->second = std::min<long long>(r->second, page);
    }
    const Json* obj = _answer_object(answer);
    if (!obj) return {};
    const Json* total_hits = member(obj, "totalHits");
    // A count that cannot be read leaves the last page known before.
    const std::optional<long long> total =
        !total_hits || total_hits->is_null() ? std::optional<long long>(0) : _int_value(total_hits);
    if (total) {
        // Rounded up, capped and never below 1: 120 hits give (120 + 49) / 50 = 3 pages, 9000 are
        // cut to 500 and give 10, and 0 hits give 1.
        const long long shown = std::min(*total, PIXABAY_HITS_MAX);
        const long long last = std::max(1LL, (shown + PIXABAY_PER_PAGE - 1) / PIXABAY_PER_PAGE);
        std::lock_guard hold(s.PIXABAY_LAST_LOCK);
        s.PIXABAY_LAST[triple] = last;
    }
    return pixabay_records(*obj);
}

// None until an answer with a readable count, or with no count at all, has been filed for this
// search.
std::optional<long long> _pixabay_last(const std::string& q, const std::string& category, const std::string& kind) {
    State& s = state();
    std::lock_guard hold(s.PIXABAY_LAST_LOCK);
    const auto it = s.PIXABAY_LAST.find(std::make_tuple(q, category, kind));
    if (it == s.PIXABAY_LAST.end()) return std::nullopt;
    return it->second;
}

// ---- Wikimedia Commons ------------------------------------------------------------------

Candidates commons_records(const Json& answer, const std::string& q) {
    std::vector<std::string> words;
    for (auto& w : _content(q))
        if (w.size() > 2) words.push_back(std::move(w));
    Candidates out;
    // With fewer than two words longer than two bytes the title test would be too loose, so the
    // whole answer is dropped.
    if (words.size() < 2) return out;
    static const kv::re::Pattern NOT_FREE{"attribution|share.?alike", kv::re::I};
    auto meta_value = [](const Json* meta, const char* name) { return _as_text(member(member(meta, name), "value")); };
    for (const Json& page : _list_of(member(&answer, "query"), "pages")) {
        if (!page.is_object()) continue;
        const Json& infos = _list_of(&page, "imageinfo");
        // A copy, since the fallback is a temporary. An empty object has no mime and falls at the
        // next test.
        const Json info = !infos.empty() && infos[0].is_object() ? infos[0] : Json::object();
        if (!_as_text(member(&info, "mime")).starts_with("video/")) continue;
        // A missing size reads as 0 and passes.
        if (_number_or_zero(member(&info, "size")) > static_cast<double>(COMMONS_MAX_BYTES)) continue;
        const Json* meta = member(&info, "extmetadata");
        const std::string licence = kv::text::strip(meta_value(meta, "LicenseShortName"));
        if (!COMMONS_FREE().search(licence)) continue;
        // The short name alone is not enough: usage terms such as "Attribution-Share Alike" also
        // drop the clip.
        if (NOT_FREE.search(licence + " " + meta_value(meta, "UsageTerms"))) continue;
        if (!meta_value(meta, "Restrictions").empty()) continue;
        const std::string url = _as_text(member(&info, "url"));
        if (url.empty()) continue;
        const std::string title = kv::text::lower(_as_text(member(&page, "title")));
        bool all = true;
        // Every word must begin a word of the title, in any order: "fox" matches "foxes" but not
        // "outfox". Escaping keeps punctuation in a word literal.
        for (const auto& w : words)
            if (!kv::re::search("\\b" + kv::re::escape(w), title)) {
                all = false;
                break;
            }
        if (!all) continue;
        // No thumb is set on these records, unlike those of the other two libraries.
        Candidate r = record();
        (*r)["src"] = "commons";
        (*r)["url"] = url;
        (*r)["page"] = _as_text(member(&info, "descriptionurl"));
        (*r)["vid"] = "commons:" + _as_text(member(&page, "pageid"));
        (*r)["transcode"] = true;
        out.push_back(std::move(r));
    }
    return out;
}

Candidates commons(const std::string& q, int page) {
    // These records are marked for transcoding, so without ffmpeg the library is not asked at all.
    if (!state().commons_enabled || _ffmpeg().empty()) return _unasked();
    // Pages count from 1: page 1 starts at offset 0, page 3 at 100. formatversion 2 delivers the
    // pages as a list, which commons_records needs. The metadata filter must name each field read
    // there: a Restrictions field left out would read as empty and let restricted clips through.
    const auto answer =
        _api(url_of(stock_hosts().commons, "/w/api.php",
                    {{"action", "query"},
                     {"format", "json"},
                     {"formatversion", "2"},
                     {"generator", "search"},
                     {"gsrsearch", "filetype:video " + q},
                     {"gsrnamespace", "6"},
                     {"gsrlimit", std::to_string(COMMONS_PER_PAGE)},
                     {"gsroffset", std::to_string(static_cast<long long>(page - 1) * COMMONS_PER_PAGE)},
                     {"prop", "imageinfo"},
                     {"iiprop", "url|mime|size|extmetadata"},
                     {"iiextmetadatafilter", "LicenseShortName|UsageTerms|Restrictions"}}),
             {{"User-Agent", std::string(UA_API)}}, "commons");
    const Json* obj = _answer_object(answer);
    return obj ? commons_records(*obj, q) : Candidates{};
}

const Fetchers& FETCHERS() {
    // Pexels and Commons ignore category and kind. For Pixabay an absent kind becomes empty and so
    // asks for "film".
    static const Fetchers f = {
        {"pexels", [](const Ask& a) { return pexels(a.q, a.page); }},
        {"pixabay",
         [](const Ask& a) { return pixabay(a.q, a.page, a.category.value_or(""), a.kind.value_or("")); }},
        {"commons", [](const Ask& a) { return commons(a.q, a.page); }},
    };
    return f;
}

}  // namespace stockreel
