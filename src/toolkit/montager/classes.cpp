// What kind of thing each card shows (a creature, a made thing or scenery), and what the search that found a
// clip was looking for.

#include <algorithm>

#include "common/episode_files.h"
#include "common/text.h"
#include "toolkit/matchgrade/matchgrade.h"
#include "toolkit/montager/internal.h"
#include "toolkit/montager/montager.h"

namespace montager {
using kv::json::truthy;

namespace {

const std::string CLASSES[] = {"creature", "built", "scene"};

bool is_class(const std::string& s) {
    return std::find(std::begin(CLASSES), std::end(CLASSES), s) != std::end(CLASSES);
}

// A member as text, "" when it is missing or empty.
std::string text_of(const Json* v) {
    return truthy(v) ? detail::as_text(*v) : std::string();
}

bool contains(const std::vector<std::string>& list, const std::string& w) {
    return std::find(list.begin(), list.end(), w) != list.end();
}

}  // namespace

const Json& _ladder_report() {
    Module& m = mod();
    if (!m.LADDER) {
        Json report = matchgrade::read_json(m.CLIPS + "/" + kv::episode_files::LADDER_REPORT, Json::object());
        m.LADDER = report.is_object() ? std::move(report) : Json::object();
    }
    return *m.LADDER;
}

std::string _fetched_class(const std::string& folder) {
    const Json* entry = kv::json::member(kv::json::member(&_ladder_report(), "folders"), folder);
    // An entry of the wrong shape is a folder without a class, as a report of the wrong shape is.
    return text_of(kv::json::member(entry, "cls"));
}

std::vector<std::string> _own_words(const Json& c) {
    const Json* queries = kv::json::member(&c, "queries");
    const std::string joined = truthy(queries) ? kv::text::join(" ", detail::walked(*queries)) : "";
    const Words& place = _plan_rules().scenery_must;
    std::vector<std::string> out;
    for (const std::string& w : _norm_words(joined)) {
        std::string s = _sing(w);
        if (place.count(w) || place.count(s)) continue;
        if (SCENE.count(w) || SCENE.count(s) || STOP.count(w)) continue;
        if (FURNITURE.count(w) || FURNITURE.count(s)) continue;
        out.push_back(std::move(s));
    }
    return out;
}

std::string card_class_of(const Json& c) {
    if (std::string cls = text_of(kv::json::member(&c, "cls")); is_class(cls)) return cls;
    if (std::string cls = _fetched_class(creature_dir(c)); is_class(cls)) return cls;
    const bool scene = truthy(kv::json::member(&c, "ambient")) || _scene_card(c);
    if (scene) return "scene";
    const Words& creatures = _creature_words();
    return matchgrade::card_class(_own_words(c),
                                  std::vector<std::string>(creatures.begin(), creatures.end()));
}

const std::vector<std::string>& _search_subject(const std::string& path, bool scene_too) {
    Module& m = mod();
    const std::pair<std::string, bool> key{path, scene_too};
    if (auto it = m.SEARCH_SUBJECT.find(key); it != m.SEARCH_SUBJECT.end()) return it->second;

    const Words& place = _plan_rules().scenery_must;
    const Words& creatures = _creature_words();
    std::vector<std::string> subject;
    std::map<std::string, std::string> raw;  // a subject word -> the first form it was said in
    for (const std::string& w : _norm_words(_search_of(path))) {
        const std::string s = _sing(w);
        if (place.count(w) || place.count(s) || STOP.count(w) || STOP.count(s) || WEAK_SINGLE.count(w))
            continue;
        if (!scene_too && (SCENE.count(w) || SCENE.count(s))) continue;
        if (contains(subject, s)) continue;
        subject.push_back(s);
        raw.emplace(s, w);
    }
    // The judge saw the clip; the search only hoped for it: a creature it names overrules the search's.
    std::vector<std::string> seen;
    if (!creatures.empty())
        for (const std::string& w : _norm_words(_caption_of(path))) {
            const std::string s = _sing(w);
            if ((creatures.count(w) || creatures.count(s)) && !contains(seen, s)) seen.push_back(s);
        }
    auto raw_of = [&](const std::string& r) {
        const auto it = raw.find(r);
        return it == raw.end() ? r : it->second;
    };
    if (!seen.empty()) {
        std::vector<std::string> kept;
        for (const std::string& r : subject)
            if (!creatures.count(r) && !creatures.count(raw_of(r))) kept.push_back(r);
        kept.insert(kept.end(), seen.begin(), seen.end());
        subject = std::move(kept);
    }
    std::vector<std::string> out = subject;
    for (const std::string& r : subject) {
        const std::string form = raw_of(r);
        if (form != r && !contains(out, form)) out.push_back(form);
        if (r.size() > 4 && r.ends_with('s') && !contains(out, r.substr(0, r.size() - 1)))
            out.push_back(r.substr(0, r.size() - 1));
    }
    return m.SEARCH_SUBJECT.emplace(key, std::move(out)).first->second;
}

std::vector<std::string> _search_terms(const Json& c) {
    const Module& m = mod();
    std::vector<std::string> out;
    if (m.POOL_CACHE.empty()) return out;
    // The folder text the run probes the card's pool under.
    const auto it = m.POOL_CACHE.find(m.CLIPS + "/" + creature_dir(c));
    if (it == m.POOL_CACHE.end()) return out;
    for (const PoolEntry& e : it->second) {
        if (_rank(e) != 0) continue;
        for (const std::string& w : _search_subject(e.clip, false))
            if (!contains(out, w)) out.push_back(w);
    }
    return out;
}

}  // namespace montager
