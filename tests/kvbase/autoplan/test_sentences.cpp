// The pass that leaves every sentence of a plan with one search, and its two word tools.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "kvbase/autoplan.h"
#include "kvbase/searches.h"

namespace ap = kvbase::autoplan;
namespace sr = kvbase::searches;
using Json = nlohmann::ordered_json;
using L = std::vector<std::string>;

namespace {

ap::SentenceChunks chunks_of(const std::vector<std::pair<std::string, long>>& pairs) {
    ap::SentenceChunks out;
    for (const auto& [s, c] : pairs) out[sr::sentence_key(s)] = c;
    return out;
}

// The reading's shots as the table builder hands them on: each entry's "search".
sr::SentenceTexts shots_of(const std::vector<std::pair<std::string, std::string>>& pairs) {
    Json out = Json::object();
    for (const auto& [s, q] : pairs) out[sr::sentence_key(s)] = {{"shot", "x"}, {"search", q}};
    out["no search"] = {{"shot", "x"}};
    return sr::shot_searches(out);
}

}  // namespace

TEST(AutoplanSentences, NamesSaidAndOfficeWords) {
    const kvbase::visual_words::WordSet off = {"medina"};
    const std::vector<std::tuple<std::string, std::string, std::string, bool>> cases = {
        {"sun", "The sunset glows.", "", true},
        {"eiderdown quilt", "An eider sleeps.", "", true},
        {"puffins at sea", "They will do this until morning.", "The puffins gather.", true},
        {"seals", "The sea is calm.", "", true},          // the sentence's words are not filtered
        {"sea", "Seals sleep.", "", false},               // a search word of _SAID_OFF never counts
        {"ox", "An ox.", "", false},                      // two letters
        {"medina lanes", "The medina sleeps.", "", false},  // a word of the place
        {"otters", "Two ot.", "", false},
        {"", "Anything.", "", false},
    };
    for (const auto& [search, sentence, before, want] : cases)
        EXPECT_EQ(ap::_names_said(search, sentence, before, off), want) << search;

    EXPECT_EQ(ap::without_office_words("cockpit crew teamwork"), "cockpit crew");
    EXPECT_EQ(ap::without_office_words("team meeting"), "team meeting");
    EXPECT_EQ(ap::without_office_words("pilot  Team office"), "pilot Team");
    EXPECT_EQ(ap::without_office_words("Team office"), "Team office");
    EXPECT_EQ(ap::without_office_words("pilot Team crew office"), "pilot Team crew");
}

TEST(AutoplanSentences, UnmappedPlansComeBackUntouched) {
    Json spans = Json::parse(R"([{"start": 1, "queries": ["a"]}, {"start": 2, "queries": ["b"], "sentences": {}}])");
    const Json before = spans;
    ap::one_search_a_sentence(spans, {}, {"One."}, {}, chunks_of({{"One.", 1}}));
    EXPECT_EQ(spans, before);

    // An empty order: every mapped card keeps its first search and its old passages.
    spans = Json::parse(R"([{"start": 1, "queries": ["a", "b"], "passages": {"a": [3, 1, 1], "b": [2]},
                              "sentences": {"a": ["One."]}, "footage": "x"}])");
    ap::one_search_a_sentence(spans, {}, {}, {}, {});
    EXPECT_EQ(spans.dump(), R"([{"start":1,"queries":["a"],"passages":{"a":[1,3]},"sentences":{},"footage":"x"}])");
}

TEST(AutoplanSentences, OneSearchEverySentence) {
    // Card 0 (chunks 1-2) and card 1 (chunks 3-4). "Shared." is listed by both cards: the first owns it and,
    // naming nothing in a new chunk without a model search, takes the card's first search. "Quiet now." names
    // nothing and continues the chunk of the sentence before the one with no chunk: it takes the last search.
    Json spans = Json::parse(R"([
        {"start": 1, "queries": ["heron river", "otter", "otter at night", "team meeting room"],
         "passages": {"heron river": [1], "otter": [2]},
         "sentences": {"heron river": ["A heron waits.", "Shared."]}},
        {"start": 3, "queries": ["stork nest", "stork nest at dusk"], "passages": {"stork nest": [3]},
         "sentences": {"stork nest": ["Shared.", "A stork lands."]}}
    ])");
    const L order = {"A heron waits.", "It stays.", "Shared.", "An otter swims.", "A heron waits.",
                     "Nothing here.", "A stork lands.", "They will sleep.", "No chunk.", "Quiet now."};
    const auto chunks = chunks_of({{"A heron waits.", 1}, {"It stays.", 1}, {"Shared.", 2},
                                   {"An otter swims.", 2}, {"Nothing here.", 3}, {"A stork lands.", 3},
                                   {"They will sleep.", 4}, {"Quiet now.", 4}});
    const Json shots = shots_of({{"They will sleep.", "sleeping storks"},   // the sentence before says storks
                                 {"Nothing here.", "grey sky office"}});   // names nothing; loses "office"
    ap::one_search_a_sentence(spans, shots, order, {}, chunks);
    EXPECT_EQ(spans[0]["sentences"].dump(),
              R"({"heron river":["A heron waits.","It stays.","Shared."],"otter at night":["An otter swims."]})");
    EXPECT_EQ(spans[0]["queries"].dump(), R"(["heron river","otter at night"])");
    EXPECT_EQ(spans[0]["passages"].dump(), R"({"heron river":[1,2],"otter at night":[2]})");
    EXPECT_EQ(spans[1]["sentences"].dump(),
              R"({"grey sky":["Nothing here."],"stork nest at dusk":["A stork lands."],)"
              R"("sleeping storks":["They will sleep.","Quiet now."]})");
    EXPECT_EQ(spans[1]["passages"].dump(),
              R"({"grey sky":[3],"stork nest at dusk":[3],"sleeping storks":[4]})");
}

TEST(AutoplanSentences, CardsByStartAndChunk) {
    // Sentences no map lists go to the card with the greatest start not after their chunk; two cards with one
    // start give it to the later; a chunk before every start goes to the first.
    Json spans = Json::parse(R"([
        {"start": 5, "queries": ["owl"], "sentences": {"owl": ["An owl."]}},
        {"start": 5, "queries": ["fox"], "sentences": {"fox": ["A fox."]}},
        {"start": "9", "queries": ["elk"], "sentences": {"elk": ["An elk."]}}
    ])");
    const L order = {"Early owl.", "An owl.", "A fox.", "Later fox.", "An elk.", "Last elk."};
    const auto chunks = chunks_of({{"Early owl.", 2}, {"Later fox.", 6}, {"Last elk.", 12}});
    ap::one_search_a_sentence(spans, {}, order, {}, chunks);
    EXPECT_EQ(spans[0]["sentences"].dump(), R"({"owl":["Early owl.","An owl."]})");
    EXPECT_EQ(spans[1]["sentences"].dump(), R"({"fox":["A fox.","Later fox."]})");
    EXPECT_EQ(spans[2]["sentences"].dump(), R"({"elk":["An elk.","Last elk."]})");
}

TEST(AutoplanSentences, SentencesReadOnceAnswerAsReadPerCard) {
    // The plan reads its sentences once and hands them to every card and to the last pass: the answers are
    // those of reading each card's bodies on its own, for sentences said again, capitals, stems, kin words,
    // the Kelvin sign and the dotted capital I, and a chunk of white space only.
    const L bodies = {"The Herons wait by the FOXES' den. Candles flicker.  The heron waits.",
                      "A fire's embers glow! Two herons fly over the reeds? \u0130stanbul sleeps at 5 \u212A.",
                      " \n ",
                      "The heron waits. Otters swim \u201cslowly\u201d past the reeds. The lamp burns low.",
                      "Foxes hunt. A candle, a lantern and the hearth."};
    const sr::ScriptSentences script(bodies);
    EXPECT_EQ(sr::said_set(script), sr::said_set(bodies));
    EXPECT_EQ(script.all().size(), 11u);

    const sr::PhraseMap ph = sr::phrase_map(Json::parse(
        R"({"1": ["grey heron", "fox den", "candle light"], "2": ["fire embers", "reeds"], "4": ["otters", "lamp"],
            "5": ["fox", "hearth fire"]})"));
    Json shots_json = Json::object();
    shots_json[sr::sentence_key("The heron waits.")] = {{"search", "heron river"}};
    shots_json[sr::sentence_key("Foxes hunt.")] = {{"search", " fox   hunting "}};
    const sr::SentenceTexts shots = sr::shot_searches(shots_json);
    const sr::SentenceTexts things = {{sr::sentence_key("Candles flicker."), "candles"},
                                      {sr::sentence_key("The lamp burns low."), "old lamp"}};
    auto listed = [](const sr::SentenceMap& m) { return std::vector<std::pair<std::string, L>>(m.begin(), m.end()); };
    Json shared = Json::array(), own = Json::array();
    for (const auto& [first, last] : std::vector<std::pair<long, long>>{{1, 2}, {3, 4}, {5, 5}}) {
        std::vector<long> chunks;
        for (long c = first; c <= last; ++c) chunks.push_back(c);
        sr::SentenceOptions o;
        o.taken = {"heron river", "fox den"};
        o.shots = &shots;
        o.things = &things;
        const auto [extra_own, map_own] = sr::sentence_searches(chunks, ph, bodies, "river valley", o);
        o.sentences = &script;
        const auto [extra_shared, map_shared] = sr::sentence_searches(chunks, ph, bodies, "river valley", o);
        EXPECT_EQ(extra_shared, extra_own) << first;
        EXPECT_FALSE(map_own.empty()) << first;
        EXPECT_EQ(listed(map_shared), listed(map_own)) << first;
        Json s = Json::object();
        for (const auto& [q, list] : map_own) s[q] = list;
        L queries = o.taken;
        queries.insert(queries.end(), extra_own.begin(), extra_own.end());
        own.push_back({{"start", first}, {"queries", queries}, {"passages", Json::object()}, {"sentences", s}});
    }
    shared = own;
    L order;
    ap::SentenceChunks chunks;
    for (std::size_t c = 0; c < bodies.size(); ++c)
        for (std::string& s : sr::split_sentences(bodies[c])) {
            chunks[sr::sentence_key(s)] = static_cast<long>(c + 1);
            order.push_back(std::move(s));
        }
    const kvbase::visual_words::WordSet off = {"river"};
    ap::one_search_a_sentence(own, shots, order, off, chunks);
    ap::one_search_a_sentence(shared, shots, script, off);
    EXPECT_EQ(shared.dump(), own.dump());
}

TEST(AutoplanSentences, MovedSentencesKeepTheirWords) {
    // A short sentence keeps its lower-cased text inside the object: moved about (a vector growing), its
    // words still read as they were read.
    std::vector<sr::ScriptSentence> sents;
    for (const char* t : {"Foxes HUNT.", "Owls sleep.", "A long sentence that lives outside the object."})
        sents.emplace_back(t, 1);
    const std::vector<std::vector<std::string>> words = {{"foxes", "hunt"}, {"owls", "sleep"}, {"a", "long"}};
    for (std::size_t i = 0; i < words.size(); ++i) {
        ASSERT_GE(sents[i].runs().size(), 2u) << i;
        EXPECT_EQ(sents[i].runs()[0].first, words[i][0]) << i;
        EXPECT_EQ(sents[i].runs()[1].first, words[i][1]) << i;
        EXPECT_TRUE(sents[i].says(words[i][1])) << i;
    }
    EXPECT_EQ(std::vector<std::string_view>(sents[0].long_words().begin(), sents[0].long_words().end()),
              (std::vector<std::string_view>{"foxes", "hunt"}));
    EXPECT_TRUE(sents[0].says("fox"));  // a stem
}

TEST(AutoplanSentences, ListedTextsFarFromTheirCardOrWrittenOtherwise) {
    // Sixty sentences, chunks 1 and 2. Card A lists one sentence far ahead of its own and one written with
    // other capitals and marks (the same key); both are A's, and A keeps the script's own text.
    L order;
    for (int i = 0; i < 60; ++i) order.push_back("Fox number " + std::to_string(i) + " runs.");
    ap::SentenceChunks chunks;
    for (int i = 0; i < 60; ++i) chunks[sr::sentence_key(order[i])] = i < 30 ? 1 : 2;
    Json spans = Json::array();
    spans.push_back({{"start", 1}, {"queries", {"otter"}},
                     {"sentences", {{"otter", {order[55], "FOX NUMBER 40 RUNS!"}}}}});
    spans.push_back({{"start", 2}, {"queries", {"fox den"}}, {"sentences", {{"fox den", {order[30]}}}}});
    ap::one_search_a_sentence(spans, {}, order, {}, chunks);

    Json a_otter = Json::array(), b_fox = Json::array();
    for (int i = 0; i < 30; ++i) a_otter.push_back(order[i]);
    for (int i = 30; i < 60; ++i)
        if (i != 40 && i != 55) b_fox.push_back(order[i]);
    EXPECT_EQ(spans[0]["sentences"], (Json{{"otter", a_otter}, {"fox den", {order[40], order[55]}}}));
    EXPECT_EQ(spans[0]["queries"], (Json{"otter", "fox den"}));
    EXPECT_EQ(spans[1]["sentences"], (Json{{"fox den", b_fox}}));
}
