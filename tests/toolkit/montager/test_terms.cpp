// The words and phrases by which the narration names a card, whether a card is scenery, the matcher of a
// card's terms and the script's title line.

#include "toolkit/montager/episode.h"

namespace montager_test {
namespace {

using montager::DocFreq;
using montager::mod;
using Strings = std::vector<std::string>;

Json with(Json row, const Json& extra) {
    for (const auto& [k, v] : extra.items()) row[k] = v;
    return row;
}

// What the card's matcher finds first in `text` ("" for nothing, or for no matcher).
std::string first_hit(const std::vector<std::string>& terms, const std::string& text) {
    const auto m = montager::_matcher(terms);
    const auto hit = m ? m->search(text) : std::nullopt;
    return hit ? hit->group() : "";
}

TEST_F(Episode, TheNamingTermsOfACard) {
    start();
    struct Row {
        Json card;
        DocFreq df;
        long long ncues;
        bool scenery;
        Strings scene_terms, terms;
        std::vector<std::pair<std::string, std::string>> hits;  // text -> what the matcher finds first
    };
    const Row rows[] = {
        {card(1, "Coral sea at dusk", 1),
         {},
         10,
         true,
         {"coral sea", "coral", "sea", "dusk"},
         {"coral sea", "coral", "sea", "dusk"},
         {{"Over the Coral  Sea tonight", "Coral  Sea"}}},
        {card(1, "Birds", 1), {}, 10, true, {}, {}, {{"birds", ""}}},
        // A common word of a scenery card goes from the name terms and comes back as a scene word.
        {card(1, "The quiet river", 1),
         {{"river", 100}},
         1000,
         true,
         {"river"},
         {"river"},
         {{"rivers", "rivers"}}},
        {with(card(1, "Green calm", 1), {{"footage", "misty reeds at dawn"}}),
         {},
         10,
         true,
         {"mist", "reeds", "reed", "dawn"},
         {"mist", "reeds", "reed", "dawn"},
         {{"the reed bed", "reed"}}},
        {card(1, "Deep water", 1),
         {},
         10,
         true,
         {"deep water", "deep", "water"},
         {"deep water", "deep", "water"},
         {{"deep, water", "deep, water"}}},
        // On a creature card a scene word never names it alone.
        {card(1, "A dragonfly over the water", 1),
         {},
         10,
         false,
         {"water"},
         {"dragonfly water", "dragonfly"},
         {{"Dragonflies dart", "Dragonflies"}, {"the water", ""}, {"a DRAGONFLY water", "DRAGONFLY water"}}},
        // The terms read the name before its parenthesis; the scenery test reads it whole.
        {card(1, "Night (heron)", 1), {}, 10, false, {"night"}, {"night"}, {{"a heron", ""}}},
        {card(1, "Turtles hatching", 1),
         {},
         10,
         false,
         {},
         {"turtle hatching", "turtle", "turtles"},
         {{"hatching", ""}, {"two turtles", "turtles"}}},
        {card(1, "Herring", 1), {}, 10, false, {}, {"herring"}, {{"herrings", "herrings"}}},
        {card(1, "Parrotfish", 1),
         {},
         10,
         false,
         {},
         {"parrotfish", "parrot fish"},
         {{"parrot fish", "parrot fish"}}},
        {card(1, "sea-horse", 1),
         {},
         10,
         false,
         {"sea"},
         {"sea horse", "horse"},
         {{"sea, horses", "sea, horses"}}},
        {card(1, "Seahorse", 1), {}, 10, false, {}, {"seahorse"}, {{"horse", ""}}},
        // 0.6 % of 7,000 cues is 42; with no cues every word said once is common.
        {with(card(1, "Reed frog", 1), {{"ambient", true}}),
         {{"frog", 43}},
         7000,
         true,
         {"reed"},
         {"reed frog", "reed"},
         {}},
        {with(card(1, "Reed frog", 1), {{"ambient", true}}),
         {{"frog", 42}},
         7000,
         true,
         {"reed"},
         {"reed frog", "reed", "frog"},
         {}},
        {with(card(1, "Reed frog", 1), {{"ambient", true}}),
         {{"frog", 1}},
         0,
         true,
         {"reed"},
         {"reed frog", "reed"},
         {}},
        {card(1, "Night", 1), {}, 10, true, {"night"}, {"night"}, {}},
        // A scene adjective is read as its noun only for the scene terms.
        {card(1, "Misty morning", 1),
         {},
         10,
         false,
         {"mist", "morning"},
         {"misty morning", "misty"},
         {{"a misty morning", "misty morning"}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.card.dump());
        EXPECT_EQ(montager::_scene_card(r.card), r.scenery);
        EXPECT_EQ(montager::_scene_terms(r.card), r.scene_terms);
        const Strings terms = montager::_terms_for(r.card, r.df, r.ncues);
        EXPECT_EQ(terms, r.terms);
        for (const auto& [text, found] : r.hits) EXPECT_EQ(first_hit(terms, text), found) << text;
    }
    // A row the card list could not have held is the caller's fault.
    EXPECT_THROW(montager::_terms_for(Json{{"idx", 1}}, {}, 10), std::invalid_argument);
    EXPECT_THROW(montager::_scene_terms(Json{{"name", "Birds"}, {"footage", 5}}), std::invalid_argument);
}

class SearchWords : public Episode {
  protected:
    SearchWords() {
        const auto row = searched_row;
        write("clips/_used_sources.json", kv::json::dumps(Json{{"files",
                                                                {{"c01_card/01.mp4", row("fish eagle")},
                                                                 {"c02_card/01.mp4", row("vorn otters")}}}}));
    }
    Strings terms_of(const Json& c, const DocFreq& df) {
        for (const char* rel : {"c01_card", "c02_card"}) {
            montager::PoolEntry e;
            e.clip = mod().CLIPS + "/" + rel + "/01.mp4";
            e.duration = 9.0;
            e.tier = 2;
            mod().POOL_CACHE[mod().CLIPS + "/" + rel] = {e};
        }
        return montager::_terms_for(c, df, 1000);
    }
};

TEST_F(SearchWords, TheSearchesOfCleanClipsAddTheirSubjects) {
    start();
    // Covered by the name already: not added again.
    EXPECT_EQ(terms_of(card(1, "African fish eagle", 1), {}),
              (Strings{"african fish eagle", "fish", "eagle"}));
    EXPECT_EQ(terms_of(card(2, "Vorn", 1), {}), (Strings{"vorn", "otter", "otters"}));
    // A common search word only when the plan counts it a creature (the plan's words as written).
    EXPECT_EQ(terms_of(card(2, "Vorn", 1), {{"otter", 7}, {"otters", 7}}), (Strings{"vorn"}));
    montager::_reset();
    write("plan/footage_rules.json", R"({"creature_words": ["otter"]})");
    start();
    EXPECT_EQ(terms_of(card(2, "Vorn", 1), {{"otter", 7}, {"otters", 7}}), (Strings{"vorn", "otter"}));
}

TEST(CardTerms, CueCountsCommonnessPluralsAndTheMatcher) {
    using montager::Cue;
    EXPECT_EQ(montager::_doc_freq({}), DocFreq{});
    EXPECT_EQ(montager::_doc_freq({{0, 1, "Turtles, turtles everywhere"}, {1, 2, "a turtle"}, {2, 3, ""}}),
              (DocFreq{{"turtle", 2}, {"everywhere", 1}}));

    const DocFreq df = {{"fish", 5}, {"eagle", 2}};
    const std::pair<const char*, long long> common[] = {{"fish eagle", 2},  {"fish", 5}, {"fish eagles", 2},
                                                        {"fish, eagle", 0}, {"", 0},     {"  ", 0},
                                                        {"owl", 0}};
    for (const auto& [t, n] : common) EXPECT_EQ(montager::_term_df(t, df), n) << t;

    const std::pair<const char*, const char*> plurals[] = {
        {"fox", "fox(?:es)?"},        {"dragonfly", "dragonfl(?:y|ies)"}, {"monkey", "monkey(?:e?s)?"},
        {"sky", "sky(?:e?s)?"},       {"finch", "finch(?:es)?"},          {"owl", "owl(?:e?s)?"},
        {"o'hare", "o'hare(?:e?s)?"},
    };
    for (const auto& [w, p] : plurals) EXPECT_EQ(montager::_plural(w), p) << w;

    EXPECT_FALSE(montager::_matcher({}));
    const auto m = montager::_matcher({"fish", "fish eagle"});
    ASSERT_TRUE(m);
    EXPECT_EQ(m->pattern(), "\\b(?:fish[\\s,]+eagle(?:e?s)?|fish(?:es)?)\\b");
    const std::pair<const char*, const char*> finds[] = {
        {"a fish, eagle", "fish, eagle"},
        {"Fish Eagles", "Fish Eagles"},
        {"fishes", "fishes"},
        {"fishé", ""},
        {"catfish", ""},
        {"fish\u00a0eagle", "fish\u00a0eagle"},
    };
    for (const auto& [text, want] : finds) {
        const auto hit = m->search(text);
        EXPECT_EQ(hit ? hit->group() : "", want) << text;
    }
}

TEST_F(Episode, ThePlansPlaceWordsNameNoCreatureCard) {
    write("plan/footage_rules.json",
          R"({"scenery_must": ["pond", "bats"], "creature_words": ["beaver", "moose", "bats"]})");
    start();
    // The place goes, a creature the plan also calls scenery stays; a scenery card keeps its words.
    EXPECT_EQ(montager::_terms_for(card(1, "Beaver pond", 1), {}, 10), (Strings{"beaver pond", "beaver"}));
    EXPECT_EQ(montager::_terms_for(card(1, "Moose bats", 1), {}, 10),
              (Strings{"moose bats", "moose", "bats"}));
    EXPECT_EQ(montager::_terms_for(with(card(1, "Pond", 1), {{"ambient", true}}), {}, 10), Strings{"pond"});
}

TEST_F(Episode, TheTitleLineOfTheScript) {
    const std::pair<std::optional<std::string>, std::string> scripts[] = {
        {"CHUNK 1\n  To the core\n of the earth \n\nCHUNK 2\nThe core is hot.\n", "To the core of the earth"},
        {"CHUNK 1\nOne two three four five six seven eight nine\n", ""},
        {"CHUNK 1\nOne two three four five six seven eight\n", "One two three four five six seven eight"},
        {"CHUNK 1\nThe deep. It waits\n", ""},
        {"CHUNK 1\nThe deep.\n", "The deep"},
        {"CHUNK 1\nThe deep?!\n", "The deep"},
        {"CHUNK 1\n...\n", ""},
        {std::nullopt, ""},
    };
    for (const auto& [script, want] : scripts) {
        montager::_reset();
        fs::remove(ep / "script.txt");
        if (script) write("script.txt", *script);
        start();
        EXPECT_EQ(montager::_title_line(), want) << script.value_or("(none)");
    }
}

}  // namespace
}  // namespace montager_test
