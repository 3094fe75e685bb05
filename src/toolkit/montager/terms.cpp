// The words and phrases by which the narration names a card, and whether a card is scenery. A card's name
// decides what it is; its searches add words only through the clean clips they brought in.

#include <algorithm>
#include <set>
#include <stdexcept>

#include "common/re.h"
#include "common/text.h"
#include "toolkit/montager/montager.h"

namespace montager {
using kv::json::truthy;

namespace {

// A card row's name; a row without one is the caller's fault.
const std::string& name_of(const Json& c) {
    const Json* name = kv::json::member(&c, "name");
    if (!name || !name->is_string()) throw std::invalid_argument("a card row has no \"name\" text");
    return name->get_ref<const std::string&>();
}

// An optional text member: absent, null or empty is "", a text is itself, anything else the caller's fault.
std::string optional_text(const Json& c, const char* key) {
    const Json* v = kv::json::member(&c, key);
    if (!truthy(v)) return "";
    if (!v->is_string())
        throw std::invalid_argument(std::string("a card row's \"") + key + "\" is not a text");
    return v->get<std::string>();
}

// The card's searches joined by single spaces.
std::string queries_of(const Json& c) {
    const Json* q = kv::json::member(&c, "queries");
    if (!truthy(q)) return "";
    if (!q->is_array()) throw std::invalid_argument("a card row's \"queries\" is not a list");
    std::vector<std::string> parts;
    for (const Json& e : *q) {
        if (!e.is_string())
            throw std::invalid_argument("a card row's \"queries\" holds something not a text");
        parts.push_back(e.get<std::string>());
    }
    return kv::text::join(" ", parts);
}

bool scene_word(const std::string& w) {
    return SCENE.count(w) != 0;
}

// A place word of this episode's plan that is no creature of it.
bool plan_scenery(const std::string& w) {
    const PlanRules& rules = _plan_rules();
    return rules.scenery_must.count(w) != 0 && rules.creature_words.count(w) == 0;
}

long long count_in(const DocFreq& df, const std::string& w) {
    const auto it = df.find(w);
    return it == df.end() ? 0 : it->second;
}

bool has(const std::vector<std::string>& list, const std::string& w) {
    return std::find(list.begin(), list.end(), w) != list.end();
}

// The scene phrases, then the scene words, of one text.
std::vector<std::string> scene_picks(const std::string& txt) {
    const std::vector<std::string> words = _norm_words(txt);
    std::vector<std::string> out;
    std::set<std::string> done;
    auto emit = [&](const std::string& t) {
        if (done.insert(t).second) out.push_back(t);
    };
    auto in_scene = [](const std::string& w) { return scene_word(w) || scene_word(_sing(w)); };
    for (std::size_t i = 0; i + 1 < words.size(); ++i)
        if (in_scene(words[i]) && in_scene(words[i + 1])) emit(words[i] + " " + words[i + 1]);
    for (const std::string& w : words) {
        const std::string candidates[] = {w, _sing(w)};
        for (const std::string& t : candidates)
            if (scene_word(t)) emit(t);
        if (const auto adj = SCENE_ADJ.find(w);
            adj != SCENE_ADJ.end() && scene_word(std::string(adj->second)))
            emit(std::string(adj->second));
    }
    return out;
}

}  // namespace

DocFreq _doc_freq(const std::vector<Cue>& cues) {
    DocFreq df;
    for (const Cue& cue : cues) {
        std::set<std::string> once;
        for (const std::string& w : _norm_words(cue.text)) once.insert(_sing(w));
        for (const std::string& w : once) ++df[w];
    }
    return df;
}

bool _scene_card(const Json& c) {
    if (truthy(kv::json::member(&c, "ambient"))) return true;
    for (const std::string& w : _norm_words(name_of(c))) {
        const std::string s = _sing(w);
        if (STOP.count(w) || WEAK_SINGLE.count(w)) continue;
        const bool tail = std::find(TAIL.begin(), TAIL.end(), s) != TAIL.end() ||
                          std::find(TAIL.begin(), TAIL.end(), w) != TAIL.end();
        if ((scene_word(w) || scene_word(s)) && !tail) continue;
        if (kv::text::len(s) >= 3) return false;
    }
    return true;
}

std::vector<std::string> _scene_terms(const Json& c) {
    std::vector<std::string> out = scene_picks(name_of(c));
    if (out.empty()) out = scene_picks(optional_text(c, "footage"));
    if (out.empty()) out = scene_picks(queries_of(c));
    return out;
}

std::vector<std::string> _terms_for(const Json& c, const DocFreq& df, long long ncues) {
    static const kv::re::Pattern OTHER{"[^a-z0-9\\s'-]"};
    std::string nm = kv::text::lower(name_of(c));
    nm = OTHER.sub(" ", nm.substr(0, nm.find('(')));

    std::vector<std::string> raw, words;
    for (const std::string& w : kv::text::split(kv::text::replace(nm, "-", " ")))
        if (!STOP.count(w)) raw.push_back(w);
    for (const std::string& w : raw) words.push_back(_sing(w));
    const bool scene = _scene_card(c);

    std::vector<std::string> terms;
    if (words.size() >= 2) terms.push_back(kv::text::join(" ", words));
    const double cap = GENERIC_DF * static_cast<double>(std::max(1LL, ncues));
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string &w = words[i], &orig = raw[i];
        if (kv::text::len(w) < 3 || WEAK_SINGLE.count(w)) continue;
        // An activity, not a thing.
        if (orig.ends_with("ing") && kv::text::len(orig) >= 6 && !ING_THINGS.count(orig)) continue;
        // On a creature card a scene word never names it; on a scenery card a common word does not. The
        // plan's own scenery words count as scene words here: "the pond" a moose wades into names the
        // place, not the card "beaver pond".
        if (!scene && (scene_word(w) || scene_word(orig) || plan_scenery(w) || plan_scenery(orig))) continue;
        if (scene && static_cast<double>(count_in(df, _sing(w))) > cap) continue;
        terms.push_back(w);
        if (orig != w) terms.push_back(orig);
        for (std::string_view tail : TAIL) {
            if (w.size() > tail.size() + 3 && w.ends_with(tail)) {
                terms.push_back(w.substr(0, w.size() - tail.size()) + " " + std::string(tail));
                break;
            }
        }
    }

    // The subjects of the searches that brought clean clips into the card's folder.
    const Words& creatures = _creature_words();
    std::set<std::string> have;
    for (const std::string& t : terms)
        for (const std::string& w : kv::text::split(t)) have.insert(_sing(w));
    for (const std::string& s : _search_terms(c)) {
        if (have.count(s)) continue;
        if (!creatures.count(s) && static_cast<double>(count_in(df, s)) > cap) continue;
        terms.push_back(s);
        have.insert(s);
    }

    const bool single = std::any_of(terms.begin(), terms.end(),
                                    [](const std::string& t) { return t.find(' ') == std::string::npos; });
    if (scene || !single)
        for (const std::string& t : _scene_terms(c))
            if (!has(terms, t)) terms.push_back(t);
    return terms;
}

long long _term_df(std::string_view t, const DocFreq& df) {
    const std::vector<std::string> words = kv::text::split(t);
    if (words.empty()) return 0;
    long long least = -1;
    for (const std::string& w : words) {
        const long long n = count_in(df, _sing(w));
        if (least < 0 || n < least) least = n;
    }
    return least;
}

std::string _plural(std::string_view w) {
    const std::string s(w);
    if (kv::text::len(w) > 3 && w.ends_with('y') &&
        std::string_view("aeiou").find(w[w.size() - 2]) == std::string_view::npos)
        return kv::re::escape(s.substr(0, s.size() - 1)) + "(?:y|ies)";
    for (std::string_view end : {"s", "x", "z", "ch", "sh"})
        if (w.ends_with(end)) return kv::re::escape(s) + "(?:es)?";
    return kv::re::escape(s) + "(?:e?s)?";
}

std::optional<kv::re::Pattern> _matcher(const std::vector<std::string>& terms) {
    if (terms.empty()) return std::nullopt;
    std::vector<std::string> sorted = terms;
    std::stable_sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
        return kv::text::len(a) > kv::text::len(b);
    });
    std::vector<std::string> alternatives;
    for (const std::string& t : sorted) {
        const std::vector<std::string> words = kv::text::split(t);
        if (words.empty()) continue;  // a blank term names nothing
        std::string p;
        for (std::size_t i = 0; i + 1 < words.size(); ++i) p += kv::re::escape(words[i]) + "[\\s,]+";
        alternatives.push_back(p + _plural(words.back()));
    }
    if (alternatives.empty()) return std::nullopt;
    return kv::re::Pattern("\\b(?:" + kv::text::join("|", alternatives) + ")\\b", kv::re::IGNORECASE);
}

std::string _title_line() {
    static const kv::re::Pattern INNER_END{"[.!?]\\s+\\S"};
    const std::vector<std::string>& texts = _chunk_texts();
    if (texts.empty()) return "";
    const std::vector<std::string> words = kv::text::split(texts.front());
    const std::string first = kv::text::join(" ", words);
    if (words.empty() || words.size() > 8 || INNER_END.search(first)) return "";
    return kv::text::strip(kv::text::rstrip(first, ".!?"));
}

}  // namespace montager
