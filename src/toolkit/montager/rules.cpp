/*
 * Turns two plan files of the episode folder into word sets and an hour name, and keeps both in
 * the shared module state, so the files are read on the first call and later calls answer from
 * memory. The result is stored even when it is empty or cut short by a member of the wrong shape,
 * so such a file is not read again.
 */
#include <stdexcept>

#include "common/re.h"
#include "common/text.h"
#include "toolkit/matchgrade/matchgrade.h"
#include "toolkit/montager/internal.h"
#include "toolkit/montager/montager.h"

namespace montager {

namespace {

using detail::as_text;
using detail::walked;
using kv::json::truthy;

// Lowers the text first because the pattern knows a to z alone; anything else splits a word, so
// "Dawn-lit 2nd" gives dawn, lit and nd.
std::set<std::string> letter_runs(const std::string& s) {
    static const kv::re::Pattern RUN{"[a-z]+"};
    std::set<std::string> out;
    for (const auto& m : RUN.finditer(kv::text::lower(s))) out.insert(m.group());
    return out;
}

}  // namespace

const PlanRules& _plan_rules() {
    Module& m = mod();
    if (m.RULES) return *m.RULES;
    PlanRules rules;
    const std::pair<const char*, Words*> keys[] = {
        {"creature_words", &rules.creature_words},
        {"scenery_must", &rules.scenery_must},
        {"ridden", &rules.ridden},
    };
    Json data = matchgrade::read_json(m.EP_DIR + "/plan/footage_rules.json", Json::object());
    if (!truthy(data)) data = Json::object();
    // A file of the wrong shape fills what it filled before the fault, and no more.
    if (data.is_object()) {
        try {
            for (const auto& [key, set] : keys) {
                const Json* v = kv::json::member(&data, key);
                if (!truthy(v)) continue;
                for (const std::string& element : walked(*v))
                    for (const std::string& w : _norm_words(element)) {
                        // The normalised word and what _sing makes of it both go in, so a lookup
                        // can meet either form.
                        set->insert(w);
                        set->insert(_sing(w));
                    }
            }
        } catch (const std::invalid_argument&) {
        }
    }
    m.RULES = std::move(rules);
    return *m.RULES;
}

const Words& _creature_words() {
    return _plan_rules().creature_words;
}

const std::string& _title_hour() {
    Module& m = mod();
    // An empty hour is a stored answer too: the test is whether HOUR is set, not whether it holds
    // text.
    if (m.HOUR) return *m.HOUR;
    std::string title;
    bool underwater = false;
    const auto r = kv::json::try_load(m.EP_DIR + "/plan/reading.json");
    Json data = r ? r.value : Json();
    if (r && !truthy(data)) data = Json::object();
    if (data.is_object()) {
        try {
            auto text_of = [&](const char* key) {
                const Json* v = kv::json::member(&data, key);
                return truthy(v) ? as_text(*v) : std::string();
            };
            std::string place = text_of("place");
            if (const Json* things = kv::json::member(&data, "things"); truthy(things))
                for (const std::string& t : walked(*things)) place += " " + t;
            for (const std::string& w : letter_runs(place)) underwater = underwater || UNDERWATER.count(w);
            title = text_of("title");
        } catch (const std::invalid_argument&) {
            // A fault in a later member also drops what the place had already decided, so no
            // half-read file counts.
            title.clear();
            underwater = false;
        }
    }
    std::string hour;
    if (!underwater) {
        const auto words = letter_runs(title);
        // The first entry that shares a word with the title wins, so the order of TITLE_HOURS is
        // its priority.
        for (const auto& [name, signs] : TITLE_HOURS) {
            bool meets = false;
            for (const std::string& w : words) meets = meets || signs.count(w);
            if (meets) {
                hour = name;
                break;
            }
        }
    }
    m.HOUR = hour;
    return *m.HOUR;
}

}  // namespace montager
