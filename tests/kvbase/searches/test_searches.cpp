// The card searches: list sizes, the said set and word tests, phrase cleaning, anchoring, card searches,
// the sentence rule against Python's own vectors, the words a sentence says and a card's sentence searches.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "common/text.h"
#include "kvbase/planner_text.h"
#include "kvbase/searches.h"

namespace sr = kvbase::searches;
using Json = nlohmann::ordered_json;
using L = std::vector<std::string>;

namespace {

// Uses the shared text splitter and not sr::split_words, so the tables below do not lean on a
// function this suite tests.
L split(const std::string& s) {
    return kv::text::split(s);
}

// Goes through phrase_map, so the keys written as text in a test become the passage numbers that
// the searches look up.
sr::PhraseMap phrases(const std::string& json) {
    return sr::phrase_map(Json::parse(json));
}

// Turns the map into a list so that a check covers the order of its entries too. That order is not
// alphabetical: "stork medina" is expected ahead of "heron medina".
std::vector<std::pair<std::string, std::vector<long>>> entries(const sr::PassageMap& m) {
    return {m.begin(), m.end()};
}
std::vector<std::pair<std::string, L>> entries(const sr::SentenceMap& m) {
    return {m.begin(), m.end()};
}

}  // namespace

TEST(Searches, EveryListHasItsSize) {
    const sr::SearchWords& w = sr::search_words();
    // The sizes are pinned, so adding or dropping a word in one of these lists means changing its
    // number here as well. SAID_KIN is reached by position: 0 is fire, 1 lamp and 2 candle.
    const std::vector<std::tuple<const char*, std::size_t, std::size_t>> sizes = {
        {"STOP", w.STOP.size(), 118},
        {"NOT_THINGS", w.NOT_THINGS.size(), 398},
        {"NOUN_ING", w.NOUN_ING.size(), 82},
        {"NOUN_ED", w.NOUN_ED.size(), 23},
        {"QUALIFIERS", w.QUALIFIERS.size(), 36},
        {"ROOM_HEADS", w.ROOM_HEADS.size(), 41},
        {"WEAK_PLACE_HEADS", w.WEAK_PLACE_HEADS.size(), 17},
        {"fire", w.SAID_KIN[0].size(), 17},
        {"lamp", w.SAID_KIN[1].size(), 5},
        {"candle", w.SAID_KIN[2].size(), 5},
    };
    for (const auto& [name, got, want] : sizes) EXPECT_EQ(got, want) << name;
    // The lists may overlap, and these words must stay in both of theirs; taking one out of a list
    // as a duplicate fails here.
    EXPECT_TRUE(w.STOP.contains("up") && w.QUALIFIERS.contains("up"));
    EXPECT_TRUE(w.NOUN_ING.contains("spring") && w.QUALIFIERS.contains("spring"));
}

TEST(Searches, SaidSetActsAndThings) {
    EXPECT_TRUE(sr::said_set({}).empty());
    EXPECT_TRUE(sr::said_set({""}).empty());
    // A word goes in lower-cased and beside its stem, so "forests" also gives "forest". The
    // apostrophe parts "Earth's" into "earth" and "s".
    EXPECT_EQ(sr::said_set({"The Earth's surface", "forests"}).sorted(),
              (L{"earth", "forest", "forests", "s", "surface", "the"}));

    // The ending alone does not make an act: "wedding", "building", "sing" and "thing" all end in
    // "ing" and are refused. Case does not matter, as "Holding" shows.
    for (const auto& [w, act] : std::vector<std::pair<std::string, bool>>{
             {"waiting", true}, {"Holding", true}, {"wedding", false}, {"sing", false}, {"thing", false},
             {"building", false}, {"", false}})
        EXPECT_EQ(sr::is_act(w), act) << w;

    const kvbase::visual_words::WordSet said = sr::said_set(
        {"up texture light ox earth earthquakes finally cupped thatched covered leather"});
    // Being said is neither enough nor needed: "texture" is in the said set and is no thing, while
    // "butterfly" is not in it and is one. "earth" changes its answer with the space flag alone.
    for (const auto& [w, space, thing] : std::vector<std::tuple<std::string, bool, bool>>{
             {"up", false, false},          {"texture", false, false},    {"light", false, false},
             {"ox", false, false},          {"earth", false, false},      {"earth", true, true},
             {"earthquakes", false, true},  {"butterfly", false, true},   {"finally", false, false},
             {"cupped", false, false},      {"thatched", false, true},    {"covered", false, false},
             {"Stork", false, true},        {"singing", false, false},    {"logbook", false, false},
             {"leather", false, true},      {"", false, false}})
        EXPECT_EQ(sr::is_thing(w, said, space), thing) << w << " space " << space;
}

TEST(Searches, CleaningPhrases) {
    const auto said = sr::said_set({"earth leather worker lighthouse bridge water king ring shed bed"});
    // The first two rows differ by the space flag: without it "earth" is no thing and the whole
    // phrase goes, with it all three words stay. Repeats are dropped, as in "stork stork nest",
    // and no row keeps more than three words.
    const std::vector<std::tuple<std::string, bool, L>> cases = {
        {"earth s surface texture", false, {}},
        {"Earth's surface texture", true, {"earth", "surface", "texture"}},
        {"leather worker exchanging words", false, {"leather", "worker"}},
        {"snow covered tundra", false, {"snow", "tundra"}},
        {"hour passing", false, {}},
        {"asking to be filled", false, {}},
        {"close up", false, {}},
        {"lighthouse interior", false, {"lighthouse", "interior"}},
        {"stork stork nest", false, {"stork", "nest"}},
        {"misty dawn night stork", false, {}},
        {"king ring sing shed bed", false, {"king", "ring", "shed"}},
        {"ox up", false, {}},
        {"", false, {}},
    };
    for (const auto& [phrase, space, want] : cases) EXPECT_EQ(sr::clean(phrase, said, space), want) << phrase;

    // This is a different question from is_thing: "logbook" was no thing above when nothing said
    // it, yet it is concrete, while "water" is not.
    EXPECT_TRUE(sr::concrete({"bridge"}));
    EXPECT_FALSE(sr::concrete({"water"}));
    EXPECT_FALSE(sr::concrete({"starry", "sky"}));
    EXPECT_TRUE(sr::concrete({"logbook"}));

    // In passage 1 "bridge" moves ahead of "water", which is not concrete, "the bridge" cleans to
    // a repeat and is dropped, and "hour passing" cleans to nothing. Passage 2 keeps its key with
    // an empty list, and the key "x", not being a number, is gone.
    const sr::PhraseMap cleaned = sr::clean_phrases(
        phrases(R"({"1": ["water", "bridge", "the bridge", "hour passing"], "2": ["close up"], "x": ["stork"],
                    "3": ["stork", "lighthouse"]})"),
        said);
    // Comparing the written JSON checks the order of the keys and of the phrases together.
    EXPECT_EQ(sr::to_json(cleaned).dump(), R"({"1":["bridge","water"],"2":[],"3":["stork","lighthouse"]})");
    EXPECT_TRUE(sr::clean_phrases({}, said).empty());
}

TEST(Searches, AnchoringTable) {
    struct Row {
        std::string words, place;
        bool named;
        std::string scene, want;
    };
    // When room is short the phrase loses words from its end: "storks nest" gives up "nest" to
    // "bronze age harbour". A full phrase such as "oil lamp wick" takes the place only when named
    // is true, and then "wick" gives way to "lighthouse". Words that repeat the place are not said
    // twice, so "bath mosaic floor" becomes "mosaic floor roman baths".
    const std::vector<Row> rows = {
        {"storks", "medina", false, "", "storks medina"},
        {"storks nest", "bronze age harbour", false, "", "storks bronze age harbour"},
        {"oil lamp wick", "lighthouse", false, "", "oil lamp wick"},
        {"oil lamp wick", "lighthouse", true, "", "oil lamp lighthouse"},
        {"lighthouse lamp", "lighthouse", false, "", "lighthouse lamp"},
        {"mosaic roman", "roman baths", false, "", "mosaic roman baths"},
        {"roman bath", "roman baths", false, "", "roman baths"},
        {"bath mosaic floor", "roman baths", false, "", "mosaic floor roman baths"},
        {"blanket", "alps", false, "train carriage", "blanket train carriage"},
        {"keeper kettle", "lighthouse", false, "kitchen", "keeper kettle kitchen"},
        {"lantern", "medina", true, "lane", "lantern lane medina"},
        {"barrels", "abbey", false, "wine cellar", "barrels cellar abbey"},
        {"kitchen kettle", "lighthouse", false, "kitchen", "kitchen kettle lighthouse"},
        {"train carriage", "alps", false, "train carriage", "train carriage"},
        {"blanket", "lighthouse", false, "lighthouse", "blanket lighthouse"},
        {"storks", "medina", false, "lane", "storks medina"},
        // More edges: apart, a named place of three words, an empty search, a scene of three words.
        {"storks", "", false, "lane", "storks"},
        {"oil lamp wick", "bronze age harbour", true, "", "oil bronze age harbour"},
        {"", "medina", false, "", "medina"},
        {"", "medina", false, "lane", ""},
        {"blanket", "alps", false, "old train carriage", "blanket old train"},
        {"wool blanket rug", "alps", false, "old train carriage", "wool blanket carriage"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(sr::anchored(split(r.words), r.place, r.named, "", r.scene), r.want)
            << r.words << " / " << r.place << " / " << r.scene;
    // Here the fourth argument is "interior", and it keeps both the place and the scene out, even
    // with named true.
    EXPECT_EQ(sr::anchored({"blanket"}, "alps", true, "interior", "train carriage"), "blanket");

    const auto said = sr::said_set({"the keeper kettle in the kitchen by the lighthouse"});
    // Small words are dropped and describing ones kept, so "keeper in the old kitchen" becomes
    // "keeper old kitchen".
    const std::vector<std::pair<std::string, std::string>> scenes = {
        {"", ""},           {"the of in", ""},        {"Lighthouses", ""},       {"lighthouse interior", ""},
        {"logbook", ""},    {"the old kitchen", "old kitchen"}, {"keeper in the old kitchen", "keeper old kitchen"},
        {"open sky", ""},   {"kettle earth", ""},
    };
    for (const auto& [scene, want] : scenes) EXPECT_EQ(sr::scene_of(scene, "lighthouse", said), want) << scene;

    // The search need not carry the whole name: "baths" alone already counts as "roman baths", and
    // an added "interior" does not make it a search for something else.
    EXPECT_TRUE(sr::place_alone("lighthouse", "lighthouse"));
    EXPECT_TRUE(sr::place_alone("lighthouse interior", "lighthouse"));
    EXPECT_TRUE(sr::place_alone("baths", "roman baths"));
    EXPECT_FALSE(sr::place_alone("logbook", "lighthouse"));
    EXPECT_FALSE(sr::place_alone("", "lighthouse"));
    EXPECT_FALSE(sr::place_alone("lighthouse", ""));
    // The match looks past a closing "s" on either side, so "bath" meets "baths".
    EXPECT_TRUE(sr::_of_anchor("bath", {"roman", "baths"}));
    EXPECT_FALSE(sr::_of_anchor("glasses", {"glass"}));  // "glasse" against "gla"
}

TEST(Searches, CardSearchOrders) {
    const sr::PhraseMap two = phrases(R"({"1": ["stork", "nest"], "2": ["heron", "reed"]})");
    auto [q, p] = sr::searches_for({1, 2}, two, "");
    // Passages take turns: the first phrase of each, then the second of each, so that every
    // passage is served before one gets a second search.
    EXPECT_EQ(q, (L{"stork", "heron", "nest", "reed"}));
    EXPECT_EQ(entries(p), (decltype(entries(p)){{"stork", {1}}, {"heron", {2}}, {"nest", {1}}, {"reed", {2}}}));

    sr::CardOptions lead;
    lead.lead = {"grey heron"};
    std::tie(q, p) = sr::searches_for({1, 2}, two, "", lead);
    // The lead search uses one of the four places, so the last in turn, "reed", is left out of the
    // list and of the map as well.
    EXPECT_EQ(q, (L{"grey heron", "stork", "heron", "nest"}));
    EXPECT_EQ(p.find("reed"), nullptr);

    // Two passages anchored to one search; a passage equal to a lead search; place-alone last.
    const sr::PhraseMap same = phrases(R"({"1": ["stork"], "2": ["stork"], "3": ["heron"]})");
    lead.lead = {"heron medina"};
    // Passages 1 and 2 both come to "stork medina", which is listed once and tied to both. Passage
    // 3 comes to "heron medina", already there as the lead, so it adds no search but is still tied
    // to it.
    std::tie(q, p) = sr::searches_for({1, 2, 3}, same, "medina", lead);
    EXPECT_EQ(q, (L{"heron medina", "stork medina"}));
    EXPECT_EQ(entries(p), (decltype(entries(p)){{"stork medina", {1, 2}}, {"heron medina", {3}}}));

    const sr::PhraseMap alone = phrases(R"({"4": ["lighthouse interior", "logbook"]})");
    std::tie(q, p) = sr::searches_for({4}, alone, "lighthouse");
    // "lighthouse interior" is written first in the passage but shows the place alone, so it goes
    // behind "logbook", which gains the place's name.
    EXPECT_EQ(q, (L{"logbook lighthouse", "lighthouse interior"}));

    // Creatures stand in for a passage with no phrases; a number key wins over its text key.
    sr::CreatureMap creatures;
    creatures.set(5, {"otter"});
    creatures.set(4, {"seal"});
    sr::CardOptions c;
    // The options hold a pointer, so the creature map has to live until the call is done.
    c.creatures = &creatures;
    // Passage 4 has a phrase, so its creature "seal" is not used; passage 5 has none and falls
    // back on "otter".
    std::tie(q, p) = sr::searches_for({4, 5}, phrases(R"({"4": ["logbook"], "5": []})"), "", c);
    EXPECT_EQ(q, (L{"logbook", "otter"}));
    // "7" and "07" both read as passage 7, and the lookup gives the phrase of the second; "x7" is
    // not a number and does not count.
    EXPECT_EQ(sr::phrase_map(Json::parse(R"({"7": ["a"], "07": ["b"], "x7": ["c"]})")).find(7)->front(), "b");

    // Fallback tops up to two; a lead longer than the limit; limit 0; apart.
    sr::CardOptions fb;
    fb.fallback = {"a", "b", "c"};
    EXPECT_EQ(sr::searches_for({9}, {}, "x", fb).first, (L{"a", "b"}));
    fb.lead = {"l1", "l2", "l3", "l4", "l5"};
    std::tie(q, p) = sr::searches_for({1, 2}, two, "", fb);
    // Five leads are cut to four. That leaves no room for the passages' own searches, so the map
    // stays empty, and the fallback adds nothing.
    EXPECT_EQ(q, (L{"l1", "l2", "l3", "l4"}));
    EXPECT_TRUE(p.empty());
    sr::CardOptions none;
    none.limit = 0;
    std::tie(q, p) = sr::searches_for({1, 2}, two, "", none);
    EXPECT_TRUE(q.empty() && p.empty());
    sr::CardOptions apart;
    apart.apart = "interior";
    // With apart set, the phrases go out without "medina", though the place is given.
    EXPECT_EQ(sr::searches_for({1}, two, "medina", apart).first, (L{"stork", "nest"}));
}

TEST(Searches, SentenceRuleMatchesPythonByteForByte) {
    std::ifstream in(std::string(KV_TEST_DIR) + "/fixtures/sentence_vectors.json");
    const Json vectors = Json::parse(in);
    // A fixture cut down to a few vectors, or to none, would let the loop pass with little or
    // nothing checked.
    ASSERT_GE(vectors.size(), 50u);
    for (const Json& v : vectors) {
        const std::string text = v["text"];
        EXPECT_EQ(sr::split_sentences(text), v["sentences"].get<L>()) << text;
        EXPECT_EQ(sr::sentence_key(text), v["key"].get<std::string>()) << text;
        // A sentence read alone, and the sentences of a script, carry the same texts and keys.
        EXPECT_EQ(sr::ScriptSentence(text, 0).key(), v["key"].get<std::string>()) << text;
        // The same text goes in as a script of one body, so its split sentences can be held
        // against the fixture's list, each with a key equal to the one worked out from its text.
        const sr::ScriptSentences script({text});
        L texts;
        for (const sr::ScriptSentence& s : script.all()) {
            texts.push_back(s.text());
            EXPECT_EQ(s.key(), sr::sentence_key(s.text())) << text;
        }
        EXPECT_EQ(texts, v["sentences"].get<L>()) << text;
    }
}

TEST(Searches, ScriptSentenceWordsAreTheTextsRuns) {
    // Each sentence's words, stems, long words and key, read off a script (where a word seen before is found
    // in the script's table), are those of the lower-cased text's runs: runs at the very end of a text, runs
    // longer than eight and sixteen bytes, many words of one length and one long head (which meet in the
    // table), digits inside runs, texts shorter than eight bytes, and a key cut inside a run.
    std::string alike;
    // Makes 600 different words, 300 of 11 letters and 300 of 21, all opening with the same eight
    // letters, "photosyn". Words of one length can be told apart only by what follows that head.
    // The first two letters of the tail count in 26s, so none repeats in 300 rounds.
    for (int i = 0; i < 300; ++i) {
        const std::string tail = {static_cast<char>('a' + i % 26), static_cast<char>('a' + i / 26 % 26), 'q'};
        alike += "photosyn" + tail + " photosyn" + tail + "thesisxyzw ";
    }
    L bodies = {
        "Internationally, internationalists met internationalist international teams. Ok.",
        "Abc123def x9 9x a1b2c3 AND 12345678901234567890abcdefghij. Hi",
        "Seaweed seaweeds SEAWEED. Photosynthesising photosynthesisers photosynthesised!",
        "A",
        "Counterrevolutionaries counterrevolutionary counterrevolution, the same three words "
        "counterrevolutionaries counterrevolutionary counterrevolution again and again and again",
        "caf\u00e9 \u00c9t\u00e9 na\u00efve \u212Aelvin \u0130zmir ox", alike + alike};
    const sr::ScriptSentences script(bodies);
    // The bodies give 2, 2, 2, 1, 1, 1 and 1 sentences, numbered straight through. The checks by
    // index at the end depend on this: 2 opens the second body and 7 is the
    // "Counterrevolutionaries" one.
    ASSERT_EQ(script.all().size(), 10u);
    for (const sr::ScriptSentence& s : script.all()) {
        const std::string& text = s.text();
        // Read without the rest of the script, this sentence has no earlier sentences' words to
        // find, so agreement shows that the shared table changes no result.
        const sr::ScriptSentence alone(text, 0);
        EXPECT_EQ(s.key(), sr::sentence_key(text)) << text;
        EXPECT_EQ(alone.key(), s.key()) << text;
        // The expected runs are worked out by separate functions, lower-casing first and cutting
        // after, and not taken from either ScriptSentence.
        const L want = kvbase::planner_text::az_runs(sr::scan_lower(text));
        ASSERT_EQ(s.runs().size(), want.size()) << text;
        ASSERT_EQ(alone.runs().size(), want.size()) << text;
        L longs;
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(s.runs()[i].first, want[i]) << text;
            EXPECT_EQ(s.runs()[i].second, kvbase::visual_words::stem(want[i])) << want[i];
            EXPECT_EQ(alone.runs()[i], s.runs()[i]) << want[i];
            EXPECT_TRUE(s.says(want[i]) && s.says(s.runs()[i].second)) << want[i];
            // Long means three bytes or more. Order and repeats are kept, since the lists are
            // compared entry by entry.
            if (want[i].size() >= 3) longs.push_back(want[i]);
        }
        EXPECT_EQ(L(s.long_words().begin(), s.long_words().end()), longs) << text;
        EXPECT_EQ(L(alone.long_words().begin(), alone.long_words().end()), longs) << text;
    }
    EXPECT_EQ(script.all()[0].key(),
              "internationally internationalists met internationalist international teams");
    EXPECT_EQ(script.all()[2].key(), "abc123def x9 9x a1b2c3 and 12345678901234567890abcdefghij");
    // This sentence is longer than a key may be, so its key stops exactly at the limit, even in
    // the middle of a word.
    EXPECT_EQ(script.all()[7].key().size(), sr::SENTENCE_KEY_CHARS);
}

TEST(Searches, WhiteSpaceIsPythons) {
    // One literal is written in two parts because "\x1fb" would read the "b" as another hex digit.
    // Broken UTF-8 is included, as is U+200B, which is not white space in Python.
    const L texts = {"", "  a  b ", "\u00a0x\u2003y\u3000", "\x1c a\x1f" "b\u0085", "caf\u00e9 \u2028cr\u00e8me\u2029",
                     "bad \xff\xfe bytes \xc3", "\xe2\x80", "\u00e9\u00a0", "\u200b no space", "\t\n\r\v\f"};
    for (const std::string& t : texts) {
        EXPECT_EQ(sr::split_words(t), kv::text::split(t)) << t;
        EXPECT_EQ(sr::strip_text(t), kv::text::strip(t)) << t;
        // True of these texts, but not a rule for every text: the Kelvin sign below takes three
        // bytes and becomes a one-byte "k".
        EXPECT_EQ(sr::scan_lower(t).size() >= t.size(), true);
    }
    EXPECT_EQ(sr::scan_lower("\u0130stanbul \u212Aelvin \u00c9A"), "i\u0307stanbul kelvin \u00c9a");
}

TEST(Searches, SentenceWords) {
    EXPECT_EQ(sr::split_sentences("One. Two! Three? "), (L{"One.", "Two!", "Three?"}));
    // Each stretch of marks and spaces becomes one space, with none left at the end, so "1.5"
    // gives "1 5". An accented letter is not kept either and parts its word, as the next check
    // shows.
    EXPECT_EQ(sr::sentence_key("The Owl's  nest, 1.5 m!"), "the owl s nest 1 5 m");
    EXPECT_EQ(sr::sentence_key("Caf\u00e9 cr\u00e8me"), "caf cr me");

    // Words under three letters and numbers are left out: "an", "ox" and "42" go, while "the" and
    // "and" stay, as no stop list is applied.
    EXPECT_EQ(sr::_stems("The owls, an ox and 42 foxes").sorted(), (L{"and", "fox", "owl", "the"}));
    const L sents = {"An owl sat.", "The owl and the fox.", "Nothing."};
    // "foxes" meets "fox" through its stem and "ox" is too short to count, so the second sentence
    // answers both words left. In the next check two sentences say "owl" and the earlier one wins.
    EXPECT_EQ(sr::_sentence_for({"owl", "foxes", "ox"}, sents), "The owl and the fox.");
    EXPECT_EQ(sr::_sentence_for({"owl"}, sents), "An owl sat.");
    EXPECT_EQ(sr::_sentence_for({"owl"}, sents, "owl rock"), "");
    EXPECT_EQ(sr::_sentence_for({"owl"}, {}), "");

    const sr::Forms boxes = sr::_word_forms("boxes");
    // Looks only for the forms listed, so further ones may be there. Both guesses at a singular
    // are kept, "box" and "boxe", as the ending alone does not tell which is right.
    for (const char* f : {"boxes", "boxess", "boxeses", "box", "boxe"}) EXPECT_TRUE(boxes.contains(f)) << f;
    const sr::Forms city = sr::_word_forms("city");
    for (const char* f : {"city", "citys", "cityes", "cities"}) EXPECT_TRUE(city.contains(f)) << f;

    // "lantern" is kept though the sentence says only "lamplight". "harbour" is not said at all
    // and stays only because it is passed as the place; the next check leaves it out and loses the
    // word.
    EXPECT_EQ(sr::said_words({"lantern", "harbour", "gull"}, "The lamplight shook on the water.", "harbour"),
              (L{"lantern", "harbour"}));
    EXPECT_EQ(sr::said_words({"lantern", "harbour", "gull"}, "The lamplight shook on the water."), (L{"lantern"}));
    // Words come back as asked, in order and with repeats, so "ox" is there twice. Two letters are
    // enough here, unlike in _stems.
    EXPECT_EQ(sr::said_words({"foxes", "fox", "jars", "ox", "ox"}, "A fox by the jar, an ox."),
              (L{"foxes", "fox", "jars", "ox", "ox"}));
    EXPECT_EQ(sr::said_words({"fox"}, "Two foxes."), (L{"fox"}));
    EXPECT_EQ(sr::said_words({"cafe"}, "A caf\u00e9."), L{});

    EXPECT_EQ(sr::_says_most({"owl", "fox", "ox"}, sents), "The owl and the fox.");
    EXPECT_EQ(sr::_says_most({"ox"}, {"An ox."}), "");
    EXPECT_EQ(sr::_says_most({"owl"}, {}), "");

    const std::vector<std::tuple<std::string, std::string, std::string>> shorts = {
        {"clay bronze age harbour", "bronze age harbour", "clay harbour"},
        {"old stone quay bronze age harbour", "bronze age harbour", "stone quay harbour"},
        {"river rain forest trail", "rain forest", "trail rain forest"},
        {"harbour old clay pots", "harbour", "clay pots harbour"},
        {"bronze age harbour town", "bronze age harbour town", "town"},
        {"deep green river valley", "deep green river valley", "green river valley"},
        {"old stone bridge river bank", "harbour", "bridge river bank"},
        {"one  two   three", "x", "one  two   three"},
        {"a b c d e", "", "a b c d e"},
    };
    // A place of three words shrinks to its last, so "clay bronze age harbour" becomes "clay
    // harbour", while "rain forest" stays whole and moves to the end. Of the other words the later
    // ones are kept, and a search of three words comes back untouched, spaces included.
    for (const auto& [q, place, want] : shorts) EXPECT_EQ(sr::short_search(q, place), want) << q;

    EXPECT_EQ(sr::_head("bronze age harbour"), "harbour");
    EXPECT_EQ(sr::_head("misty pine forest"), "forest");
    EXPECT_EQ(sr::_head(" roman baths"), " roman baths");
    // The run of place words is replaced by its head and the words around it stay. "roman baths"
    // has only two words and is left whole.
    EXPECT_EQ(sr::_head_words({"clay", "bronze", "age", "harbour"}, "bronze age harbour"), (L{"clay", "harbour"}));
    EXPECT_EQ(sr::_head_words({"clay", "roman", "baths"}, "roman baths"), (L{"clay", "roman", "baths"}));
}

TEST(Searches, SentenceSearchesOfACard) {
    const L bodies = {"The heron waits. A stork flies over the reeds.", "An otter swims. The otter dives."};
    const sr::PhraseMap ph = phrases(R"({"1": ["stork", "reeds"], "2": ["otter"]})");

    // Nothing taken: each sentence gets at most one new search in the first pass, then the second pass fills.
    sr::SentenceOptions o;
    auto [extra, smap] = sr::sentence_searches({1, 2}, ph, bodies, "", o);
    // Passage 1 is bodies[0]. "stork" and "reeds" come from the same sentence, so "reeds" waits
    // for the second pass while "otter" gets its turn.
    EXPECT_EQ(extra, (L{"stork", "otter", "reeds"}));
    EXPECT_EQ(entries(smap), (decltype(entries(smap)){{"stork", {"A stork flies over the reeds."}},
                                                        {"otter", {"An otter swims."}},
                                                        {"reeds", {"A stork flies over the reeds."}}}));

    // Own searches are tied to the sentence that says most of them; a candidate equal to one only ties.
    o.taken = {"otter river", "stork"};
    std::tie(extra, smap) = sr::sentence_searches({1, 2}, ph, bodies, "", o);
    // "otter river" has no fit (no sentence says "river"), so the phrase "otter" is a search of its own.
    EXPECT_EQ(extra, (L{"otter", "reeds"}));
    EXPECT_EQ(*smap.find("stork"), (L{"A stork flies over the reeds."}));
    EXPECT_EQ(smap.find("otter river"), nullptr);

    // Shot searches first and never refused for the limit; things next; spaces collapsed.
    const sr::SentenceTexts shots = {{sr::sentence_key("The heron waits."), "  grey   heron  "},
                                     {sr::sentence_key("An otter swims."), "otter swim"}};
    const sr::SentenceTexts things = {{sr::sentence_key("The otter dives."), "otter"},
                                      {sr::sentence_key("A stork flies over the reeds."), "the stork"}};
    sr::SentenceOptions s;
    // Both maps are passed by pointer and must outlive the calls. They are keyed by sentence_key,
    // so an entry with any other spelling of the key would not be found.
    s.shots = &shots;
    s.things = &things;
    s.limit = 1;
    std::tie(extra, smap) = sr::sentence_searches({1, 2}, ph, bodies, "", s);
    // With a limit of 1 both shots still go in, and that leaves no room for a thing or a phrase.
    EXPECT_EQ(extra, (L{"grey heron", "otter swim"}));
    EXPECT_EQ(smap.size(), 2u);
    s.limit = 6;
    std::tie(extra, smap) = sr::sentence_searches({1, 2}, ph, bodies, "", s);
    EXPECT_EQ(extra, (L{"grey heron", "otter swim", "stork", "otter", "reeds"}));
    // The thing ties "otter" to "The otter dives." first; the passage's phrase "otter" then adds
    // the earliest sentence saying it. The search is listed once and carries both.
    EXPECT_EQ(*smap.find("otter"), (L{"The otter dives.", "An otter swims."}));

    // A phrase no sentence of its own passage says makes no candidate; out-of-range chunks have none.
    std::tie(extra, smap) = sr::sentence_searches({2, 9}, phrases(R"({"2": ["stork"]})"), bodies, "", {});
    EXPECT_TRUE(extra.empty() && smap.empty());
}

TEST(Searches, SentenceSearchesOfWordsTheVocabularyDoesNotClass) {
    // A thing the vocabulary does not class counts only where its own sentence says it; a phrase parted by
    // white space outside ASCII is split as Python splits it.
    ASSERT_FALSE(sr::is_thing("lantern", {}));
    // These two checks hold up the rest of the test: if "lantern" came to be classed as a thing by
    // itself, the sentences below would no longer decide the outcome.
    ASSERT_TRUE(sr::is_thing("lantern", {"lantern"}));
    const L bodies = {"The lantern glows. A stork flies over the reeds.", "The lantern swings."};
    // The second sentence says "lantern" but not "lanterns", so its thing makes no search, and
    // "lantern" stays tied to the first sentence alone.
    const sr::SentenceTexts things = {{sr::sentence_key("The lantern glows."), "lantern"},
                                      {sr::sentence_key("The lantern swings."), "the lanterns"}};
    sr::SentenceOptions o;
    o.things = &things;
    const auto [extra, smap] =
        sr::sentence_searches({1, 2}, phrases("{\"1\": [\"stork\u00a0reeds\"]}"), bodies, "", o);
    // The phrase holds a no-break space; it is split there and joined again with a plain one, so
    // the search reads "stork reeds".
    EXPECT_EQ(extra, (L{"lantern", "stork reeds"}));
    EXPECT_EQ(entries(smap), (decltype(entries(smap)){{"lantern", {"The lantern glows."}},
                                                        {"stork reeds", {"A stork flies over the reeds."}}}));
}
