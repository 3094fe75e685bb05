// The reject lists the planner writes, read and judged by the downloader's rules.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/json.h"
#include "common/text.h"
#include "toolkit/stockreel/rules/ban_rules.h"
#include "toolkit/stockreel/rules/banned.h"
#include "toolkit/stockreel/rules/picture.h"
#include "toolkit/stockreel/core/settings.h"
#include "toolkit/stockreel/core/state.h"
#include "toolkit/stockreel/rules/world_rules.h"

#include "demo_plan.h"

namespace {

using kv::json::Json;
using stockreel::Pictured;
using stockreel::TextList;

// When the plan has no footage rules this gives an empty object, from which texts() makes empty
// lists. The test then stops at its check that the ban words are not empty, instead of passing
// with nothing to judge.
Json demo_rules() {
    const Json t = demo_plan::demo_tables();
    return t.contains("footage_rules") ? t["footage_rules"] : Json::object();
}

Json fixture_rules(const std::string& name) {
    return kv::json::load(std::string(KV_FIXTURES_DIR) + "/autoplan/" + name)["footage_rules"];
}

// A missing key gives an empty list, so a plan that leaves out, say, people_words simply sets no
// such words.
TextList texts(const Json& rules, const char* key) {
    TextList out;
    if (rules.contains(key))
        for (const auto& v : rules[key]) out.push_back(v.get<std::string>());
    return out;
}

// A search's worth of pages: slugs with tags, bare tags, guesses and the odd empty text.
struct Page {
    const char* text;
    const char* guesses;
};
// Some rows carry pattern signs such as "(", "[" and ".+", or the planner's own "@creatures" mark,
// as plain page text. The last "e" of the accented row is a literal of its own because a hex
// escape takes in every hex digit that follows: written together, it would be read as part of the
// escape before it.
const Page PAGES[] = {
    {"https://www.pexels.com/video/camel-walking-on-sand-dunes-857134/ camel, desert, sahara", ""},
    {"https://www.pexels.com/video/camels-in-a-zoo-enclosure-42/ zoo, fence", ""},
    {"https://pixabay.com/videos/salt-marsh-dusk-reeds-1234/ marsh, reeds, heron", "a bird"},
    {"https://www.pexels.com/video/city-traffic-at-night-99/ car, street, neon", ""},
    {"https://www.pexels.com/video/temple-garden-kyoto-5521/ temple, kyoto, garden", "tourists"},
    {"https://www.pexels.com/video/people-walking-on-a-bridge-77/", "people walking"},
    {" box jellyfish swimming", ""},
    {" camel skull on the sand", ""},
    {" plastic camel toy on a table", "toy figurine"},
    {" painting of a caravan of camels", ""},
    {" white tiger in a cage", "aviary"},
    {" fossil of a dinosaur in a museum", ""},
    {" 3d render of a pagoda, 2d icon", ""},
    {" bird unless @creatures", ""},
    {" (bat owl.+ [fox] \\d", "*"},
    {"", "zookeeper"},
    {"", ""},
    {" caf\xc3\xa9 cr\xc3\xa8me br\xc3\xbbl\xc3\xa9"
     "e",
     ""},
    {" oasis palm trees reflection in water at dusk", "a man-made structure"},
    {" chess set, dice and cards on a desk with a laptop", ""},
};

TEST(FootageRules, ThePlannersListsReadIntoOneKindEachAndJudgeEveryPage) {
    struct List {
        const char* name;
        Json rules;
        TextList cards;
    };
    const List lists[] = {
        {"demo", demo_rules(), {"heron"}},
        {"desert", fixture_rules("footage_rules_desert.json"), {"camel"}},
        {"kyoto", fixture_rules("footage_rules_kyoto.json"), {"temple"}},
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(list.name);
        // The rules are read from the shared state, so it is cleared first to keep one list's
        // words out of the next, and _ban_rules() is called only after the lists are in place.
        stockreel::reset_state();
        auto& st = stockreel::state();
        st.BAN_WORDS = texts(list.rules, "ban_words");
        st.CREATURE_WORDS = texts(list.rules, "creature_words");
        st.PEOPLE_WORDS = texts(list.rules, "people_words");
        st.SCENERY_MUST = texts(list.rules, "scenery_must");
        st.HABITAT_VOCAB = st.SCENERY_MUST;
        ASSERT_FALSE(st.BAN_WORDS.empty());
        const auto rules = stockreel::_ban_rules();

        for (const auto& entry : st.BAN_WORDS) {
            const std::vector<std::string> tokens = kv::text::split(kv::text::lower(entry));
            if (tokens.empty()) continue;
            // Counts where the entry was filed. A single word must be among the plain words, three
            // or more words with "unless" or "except" in second place must have a record headed by
            // the first word, and other entries must be among the phrases. So "box jellyfish" is
            // looked up as a phrase and "camel unless toy" as a record under "camel". A count of 0
            // means the entry isn't where its form says it belongs.
            int kinds = 0;
            if (tokens.size() == 1) kinds += rules->plain.contains(tokens[0]);
            // Gives 1 however many records share the head, so two entries starting with the same
            // word don't raise the count.
            auto headed = [&](const std::vector<stockreel::Record>& records) {
                for (const auto& r : records)
                    if (r.head == tokens[0]) return 1;
                return 0;
            };
            const bool conditional = tokens.size() >= 3 && (tokens[1] == "unless" || tokens[1] == "except");
            if (conditional) {
                kinds += tokens[1] == "unless" ? headed(rules->unless) : headed(rules->except);
                for (std::size_t i = 2; i < tokens.size(); ++i) {
                    // Words after the condition that start with "@" stand for a group, and only
                    // these two names are accepted; a misspelt one in a planner's list fails here.
                    if (tokens[i].front() == '@') {
                        EXPECT_TRUE(tokens[i] == "@creatures" || tokens[i] == "@past") << entry;
                    }
                }
            } else if (tokens.size() > 1) {
                // Phrases are held as collections of words, not as text, so the entry is turned
                // into the same type before it is looked up.
                const stockreel::Words words(tokens.begin(), tokens.end());
                kinds +=
                    std::find(rules->phrases.begin(), rules->phrases.end(), words) != rules->phrases.end();
            }
            EXPECT_EQ(kinds, 1) << entry;
        }

        // Only the absence of exceptions is checked, not the verdicts. Each page is judged without
        // a subject and with the list's own card, five calls each time: 20 pages, 2 subjects and 5
        // calls make 200 per list.
        for (const auto& page : PAGES)
            for (const TextList& subj : {TextList{}, list.cards}) {
                for (Pictured p : {Pictured::no, Pictured::yes, Pictured::own})
                    EXPECT_NO_THROW(stockreel::_banned(page.text, subj, false, p, page.guesses)) << page.text;
                EXPECT_NO_THROW(stockreel::_banned(page.text, subj, true)) << page.text;
                EXPECT_NO_THROW(stockreel::_banned_by_picture(page.guesses, subj)) << page.text;
            }
    }
}

// The built-in general scene under the planner's own lists: the desert's list bans water outright, so its
// calm water is never asked; the Kyoto list bans none of the scene's words.
TEST(FootageRules, TheGeneralSceneLosesThePhrasesAPlannersListBans) {
    struct List {
        const char* file;
        std::vector<std::string> banned;
    };
    const List lists[] = {
        {"footage_rules_desert.json", {"calm water at dusk"}},
        {"footage_rules_kyoto.json", {}},
    };
    for (const auto& list : lists) {
        // The ban list is handed straight to _phrase_banned below, so this test fills no shared
        // state.
        const TextList ban = texts(fixture_rules(list.file), "ban_words");
        // Without this check an empty Kyoto list would meet its expectation of no banned phrases
        // and prove nothing.
        ASSERT_FALSE(ban.empty()) << list.file;
        std::vector<std::string> banned;
        for (const auto& phrase : stockreel::general_sentence())
            if (stockreel::_phrase_banned(phrase, ban)) banned.push_back(phrase);
        // Compares the whole list, in the order of the scene's phrases, so one phrase too many
        // fails as surely as a missing one.
        EXPECT_EQ(banned, list.banned) << list.file;
    }
}

}  // namespace
