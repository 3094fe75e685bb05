/*
 * Checks how searches, script sentences and found clips are tied together. plan/spans.json says
 * which sentences a search serves, script.txt gives the spoken text, plan/reading.json adds a
 * title and the model's own searches, and state() holds place words, cards, captions and
 * registered clips. From these the code picks the text shown beside a frame, the thing a clip must
 * show and the searches still to run. Several answers are read once and kept until reset_state(),
 * so a test writes its files before the first question and resets between cases.
 */
#include "toolkit/stockreel/plan/sentences.h"

#include <fstream>
#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "toolkit/stockreel/core/state.h"

using namespace stockreel;

namespace {

// Gives each test an empty episode folder and a cleared state. Tests that loop over cases call
// SetUp() again to drop kept answers, but the folder stays the same, so files of the case before
// are still there unless removed.
class SentencesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The reset comes before EP_DIR is set, so that it cannot undo it.
        reset_state();
        state().EP_DIR = dir.path;
        std::filesystem::create_directories(dir.path / "plan");
    }
    void TearDown() override { reset_state(); }

    // Binary mode keeps line ends, byte-order marks and invalid bytes exactly as the case gives
    // them. A name under plan/ needs the folder made in SetUp.
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir.path / name, std::ios::binary) << bytes;
    }

    kv_test::TempDir dir;
};

// Turns the words into a set, because the tests care which words are present; order and repeats go
// unchecked.
std::set<std::string> sorted(const Words& words) {
    return {words.begin(), words.end()};
}

// Chunk 1's text is the title when it is one sentence of at most ten words, less its closing
// marks: "Why Here?!" gives "Why Here". Otherwise the reading's title is used, trimmed of spaces
// and its final stop, and a null title or a reading that is not an object gives an empty one. A
// repeated chunk number keeps the later text, and text before the first header is dropped.
TEST_F(SentencesTest, ScriptChunksAndTheFilmsTitle) {
    struct Case {
        const char* name;
        std::optional<std::string> script;
        std::optional<std::string> reading;
        ScriptChunks chunks;
        const char* title;
    };
    // A case below keeps ten.c_str(), so the string needs a name and has to outlive the table.
    const std::string ten = "one two three four five six seven eight nine ten";
    const Case cases[] = {
        {"no script", std::nullopt, R"({"title": " The Cold Coast. "})", {}, "The Cold Coast"},
        {"a lower-case header and words after the number",
         "Chunk 1\nHello\nCHUNK 2 the words after\nText  two\n",
         R"({"title": "Read"})",
         {{2, "Text two"}},
         "Read"},
        {"two chunks of one number, text before the first header",
         "A preface.\n  CHUNK 1\nFirst\nCHUNK 1\nSecond  line\n\n here\n",
         std::nullopt,
         {{1, "Second line here"}},
         "Second line here"},
        {"three words with a stop",
         "CHUNK 1\nThe Cold Coast.\nCHUNK 2\nThe sea. It is cold.",
         std::nullopt,
         {{1, "The Cold Coast."}, {2, "The sea. It is cold."}},
         "The Cold Coast"},
        {"a question and an exclamation mark",
         "CHUNK 1\n Why Here?! \n",
         std::nullopt,
         {{1, "Why Here?!"}},
         "Why Here"},
        {"ten words", "CHUNK 1\n" + ten, R"({"title": "Read"})", {{1, ten}}, ten.c_str()},
        {"eleven words",
         "CHUNK 1\n" + ten + " eleven",
         R"({"title": "Read"})",
         {{1, ten + " eleven"}},
         "Read"},
        {"two sentences",
         "CHUNK 1\nA coast. A sea.",
         R"({"title": "Read"})",
         {{1, "A coast. A sea."}},
         "Read"},
        {"a list reading", "CHUNK 1\nA coast. A sea.", "[1]", {{1, "A coast. A sea."}}, ""},
        {"a title set to nothing",
         "CHUNK 1\nA coast. A sea.",
         R"({"title": null})",
         {{1, "A coast. A sea."}},
         ""},
        {"a numeric title", std::nullopt, "\xEF\xBB\xBF{\"title\": 1984}", {}, "1984"},
        {"a byte-order mark, Windows line ends and a bad byte",
         "\xEF\xBB\xBF"
         "CHUNK 1\r\nCaf\xFF Here\r\nCHUNK 2\r\nBody\r\n",
         std::nullopt,
         {{1, "Caf\xEF\xBF\xBD Here"}, {2, "Body"}},
         "Caf\xEF\xBF\xBD Here"},
        {"a header numbered 01",
         "CHUNK 01\nShort Title\n",
         std::nullopt,
         {{1, "Short Title"}},
         "Short Title"},
    };
    for (const auto& c : cases) {
        SetUp();
        // The end of each round writes "Changed" into both files, and a case without a script or a
        // reading would otherwise pick that up.
        std::filesystem::remove(dir.path / "script.txt");
        std::filesystem::remove(dir.path / "plan" / "reading.json");
        if (c.script) write("script.txt", *c.script);
        if (c.reading) write("plan/reading.json", *c.reading);
        EXPECT_EQ(_script_chunks(), c.chunks) << c.name;
        EXPECT_EQ(_film_title(), c.title) << c.name;
        // Both are read once a run: a later change is not seen.
        write("script.txt", "CHUNK 1\nChanged\n");
        write("plan/reading.json", R"({"title": "Changed"})");
        EXPECT_EQ(_script_chunks(), c.chunks) << c.name;
        EXPECT_EQ(_film_title(), c.title) << c.name;
    }
}

// Both a file paired with its words and an empty list come back with no verdict.
TEST_F(SentencesTest, TheFilmCheckAsksNothing) {
    EXPECT_TRUE(_fits_film_many({{"a/01.mp4", "A harbour at dusk."}}).empty());
    EXPECT_TRUE(_fits_film_many({}).empty());
}

// script.txt wins when both files exist, and the narration file is read only in its absence. Words
// are lower-cased runs of a to z, so digits vanish, "it's" gives "it" and "s", and chunk headers
// add "chunk".
TEST_F(SentencesTest, ScriptWords) {
    struct Case {
        const char* name;
        std::optional<std::string> script;
        std::optional<std::string> narration;
        std::set<std::string> words;
    };
    const Case cases[] = {
        {"no script", std::nullopt, std::nullopt, {}},
        {"both files", "Herons wait.", "Storks fly.", {"herons", "wait"}},
        {"the narration file alone", std::nullopt, "Storks fly.", {"storks", "fly"}},
        {"chunk headers count", "CHUNK 1\nHello", std::nullopt, {"chunk", "hello"}},
        {"letters outside a to z split words",
         "Café: it's 3 O'Clock",
         std::nullopt,
         {"caf", "it", "s", "o", "clock"}},
    };
    for (const auto& c : cases) {
        SetUp();
        std::filesystem::remove(dir.path / "script.txt");
        std::filesystem::remove(dir.path / "NARRATION SCRIPT.txt");
        if (c.script) write("script.txt", *c.script);
        if (c.narration) write("NARRATION SCRIPT.txt", *c.narration);
        EXPECT_EQ(sorted(_script_words()), c.words) << c.name;
        // Also covers the case without a script: an empty answer is kept as well, and a script
        // that turns up later does not change it.
        write("script.txt", "Later words.");
        EXPECT_EQ(sorted(_script_words()), c.words) << c.name;
    }
}

TEST_F(SentencesTest, PlaceWordsOfThePlansPlaceValues) {
    EXPECT_TRUE(_place_words().empty());
    // Words are gathered from three lists and split at spaces and hyphens: "harbour-front" gives
    // two words, and the empty entry gives none.
    state().SCENERY_MUST = {"Old Town"};
    state().HABITAT_VOCAB = {"quay", ""};
    state().LIBRARY = {"harbour-front"};
    EXPECT_EQ(sorted(_place_words()), (std::set<std::string>{"old", "town", "quay", "harbour", "front"}));
    // Made afresh on every call.
    state().LIBRARY = {};
    EXPECT_EQ(sorted(_place_words()), (std::set<std::string>{"old", "town", "quay"}));
}

}  // namespace

namespace {

// The counts matter to the tests below: storks are named in three sentences, storks with a chimney
// in two, and herons and berries in one each. Rewording a line can change which passage is picked.
constexpr const char* HERON_SCRIPT =
    "CHUNK 1\nThe marsh wakes. Two herons wait in the shallows.\n"
    "CHUNK 2\nA city sleeps. Its storks nest on the chimney. Berries ripen.\n"
    "CHUNK 3\nStorks circle the cities. Storks land on the chimney.\n";

// Adds a script and a plan whose searches overlap: "heron reeds" stands in two entries that share
// a sentence, "empty" holds nothing usable, and "long" exceeds the length limit.
class PassageTest : public SentencesTest {
  protected:
    void SetUp() override {
        SentencesTest::SetUp();
        write("script.txt", HERON_SCRIPT);
        write("plan/spans.json",
              "\xEF\xBB\xBF"
              R"([{"sentences": {"heron reeds": ["Herons stand in reeds.", "A heron fishes."]}},
                 {"sentences": {"heron reeds": ["A heron fishes.", "Reeds sway."], "empty": ["", false]}},
                 {"sentences": {"long": [")" +
                  std::string(590, 'a') + R"(", "bbbbbbbbbbbbbbbbbbbb"]}}])");
        // Place words do not count as things, so "heron reeds" asks for a heron alone. This is set
        // after the base SetUp, whose reset would clear it.
        state().HABITAT_VOCAB = {"reeds", "marsh"};
    }
};

// Wraps a record in the shared pointer the code takes; a null pointer stands for a clip without a
// record.
Candidate found(kv::json::Json record) {
    return std::make_shared<kv::json::Json>(std::move(record));
}

// The sources are tried in order: the plan's sentences for the search or for the one it stands in
// for, then a script sentence naming every thing in the search, then the card's own passage. A
// script sentence is used when one or two match, the first being taken; three are too many. The
// cut counts the joining space: 590 + 1 + 9 = 600.
TEST_F(PassageTest, TextBesideAFrame) {
    struct Case {
        const char* name;
        Candidate res;
        const char* passage;
        std::string text;
    };
    const Case cases[] = {
        {"tied to two sentences", found({{"q", "heron reeds"}}), "card",
         "Herons stand in reeds. A heron fishes. Reeds sway."},
        {"a plainer search stands in for a tied one", found({{"q", "grey bird"}, {"for", "heron reeds"}}),
         "card", "Herons stand in reeds. A heron fishes. Reeds sway."},
        {"cut to 600 characters inside a word", found({{"q", "long"}}), "card",
         std::string(590, 'a') + " " + std::string(9, 'b')},
        {"a script sentence names the thing", found({{"q", "heron reeds at dawn"}}), "card",
         "Two herons wait in the shallows."},
        {"entries left out make no key", found({{"q", "empty"}}), "card", "card"},
        {"named in two sentences: the first", found({{"q", "storks chimney"}}), "card",
         "Its storks nest on the chimney."},
        {"named in three sentences: the card's passage", found({{"q", "storks"}}), "card", "card"},
        {"every thing must be named", found({{"q", "storks berries"}}), "card", "card"},
        {"only place, hour and small words", found({{"q", "the marsh at dawn"}}), "card", "card"},
        {"nothing found and no passage", found({{"q", "zebra"}}), "", ""},
        {"no record", nullptr, "card", "card"},
    };
    for (const auto& c : cases) EXPECT_EQ(_passage_for(c.res, c.passage), c.text) << c.name;
}

// Forms are built from the search's word and looked up in the script, so the match runs one way.
// "berries" also yields "berry", but "berry" yields "berrys" and "berryes" and never finds
// "berries"; "storks city" misses the sentence with "cities" for the same reason.
TEST_F(PassageTest, ThingsAndTheirForms) {
    struct Case {
        const char* q;
        const char* named;
    };
    const Case cases[] = {
        {"storks city", ""},           {"storks cities", "Storks circle the cities."}, {"berry", ""},
        {"berries", "Berries ripen."}, {"herons", "Two herons wait in the shallows."},
    };
    for (const auto& c : cases) EXPECT_EQ(_sentence_naming(c.q), c.named) << c.q;
    const auto sorted_forms = [](const char* w) { return sorted(_word_forms_of(w)); };
    // No plan script here: the downloader's own script is read, and no form of "goose" is "geese".
    EXPECT_EQ(_sentence_naming("goose"), "");
    // The word itself, with s and es added, then with ies turned to y and with es and s cut off.
    // Several are not real words, which does no harm in a lookup.
    EXPECT_EQ(sorted_forms("berries"),
              (std::set<std::string>{"berries", "berriess", "berrieses", "berry", "berri", "berrie"}));
    EXPECT_EQ(sorted_forms("boxes"), (std::set<std::string>{"boxes", "boxess", "boxeses", "box", "boxe"}));
    EXPECT_EQ(sorted_forms("berry"), (std::set<std::string>{"berry", "berrys", "berryes"}));
    // Things come back in lower case and in the order asked, with singular and plural kept apart.
    // The place word, the small words, the hour, the number and the two-letter "ox" drop out.
    EXPECT_EQ(_search_things("Heron reeds at DAWN, an ox 2 herons"), (TextList{"heron", "herons"}));
}

// With the plan's script beside it, the sentences are those of the episode's kept reading of the script
// (made here, as a stage makes it for an episode without one), and a sentence names a thing in the base form
// the reading gives it.
TEST_F(SentencesTest, SentencesOfTheKeptReading) {
    write("script.txt", HERON_SCRIPT);
    write("plan/script.txt", "CHUNK 1\nThe marsh wakes.\nCHUNK 2\nThe geese fly over the mice at dusk.\n");
    EXPECT_EQ(_sentence_naming("goose"), "The geese fly over the mice at dusk.");
    // Every word must be named, here by base form: the reading links "mice" to "mouse" and "geese"
    // to "goose", which the suffix rules cannot do. The order of the words does not matter.
    EXPECT_EQ(_sentence_naming("mouse goose"), "The geese fly over the mice at dusk.");
    // The plan's script is the one read, not the downloader's copy beside the episode.
    EXPECT_EQ(_sentence_naming("herons"), "");
    // Nothing in the test writes this file: the questions above made the reading and left it on
    // disk.
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.path / "plan" / "about.json"));
}

}  // namespace

namespace {

// Supplies searches that differ in what remains once place, hour and small words are taken out.
// With "old" and "harbour" as place words, "an old harbour at dusk" has no thing left.
class ThingTest : public SentencesTest {
  protected:
    void SetUp() override {
        SentencesTest::SetUp();
        write("plan/spans.json", R"([{"sentences": {
            "storks old town rooftops at dusk": ["Storks nest on the rooftops."],
            "an old harbour at dusk": ["The harbour sleeps."],
            "heron heron reeds": ["Herons wait."],
            "no sentence": []}}])");
        state().HABITAT_VOCAB = {"harbour", "old"};
    }
};

// A search has a thing only if the plan ties it to a sentence, or if it was noted as the plainer
// form of one that is tied. The lookup is exact, so another case or a doubled space finds nothing.
// Repeated words stay, as in "heron heron reeds".
TEST_F(ThingTest, ASentencesOwnThing) {
    _note_plainer("storks", "an old harbour at dusk");
    _note_plainer("storks", "storks old town rooftops at dusk");  // the later record stands
    // The noted search must itself be tied to a sentence; this one is not, so "herons grey" gets
    // no thing.
    _note_plainer("herons grey", "not a sentence search");
    struct Case {
        const char* q;
        TextList thing;
    };
    const Case cases[] = {
        {"storks old town rooftops at dusk", {"storks", "town", "rooftops"}},
        {"storks", {"storks"}},
        {"Storks old town rooftops at dusk", {}},
        {"storks old town rooftops at  dusk", {}},
        {"no sentence", {}},
        {"an old harbour at dusk", {}},
        {"heron heron reeds", {"heron", "heron", "reeds"}},
        {"herons grey", {}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(_sentence_subject(c.q), c.thing) << c.q;
}

// One word of the thing is enough: "kiln" proves the text although storks are absent. Words in a
// page address count, so "an-owl-on-a-post" proves an owl. A plural thing finds its singular but
// "berry" does not find "berries", and an empty thing proves nothing.
TEST_F(ThingTest, ThingProvesAText) {
    struct Case {
        const char* text;
        TextList thing;
        bool proves;
    };
    const Case cases[] = {
        {" a pair of herons", {"heron"}, true},
        {" one berry", {"berries"}, true},
        {" three berries", {"berry"}, false},
        {" an ox", {"ox"}, false},
        {"https://www.pexels.com/video/an-owl-on-a-post-4431/ bird night", {"owl"}, true},
        {" national park at dawn", {"park"}, false},
        {" a gull and a kiln", {"storks", "kiln"}, true},
        {" a gull", {}, false},
        {"", {"owl"}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(_thing_proves(c.text, c.thing), c.proves) << c.text;
}

// A text is flagged when it has a holiday word that the script lacks. A plural in the text is
// covered by the singular in the script, but not the reverse: "pumpkins" in the script leaves
// "pumpkin" unsaid. Xmas does not cover Christmas, and whole words are compared, so "pumpkinseed"
// is no pumpkin.
TEST_F(ThingTest, HolidaysTheScriptNeverSays) {
    struct Case {
        std::optional<std::string> script;
        const char* text;
        bool unsaid;
    };
    const Case cases[] = {
        {"CHUNK 1\nA quiet park.", " halloween party in a park", true},
        {"CHUNK 1\nOn Halloween the park is quiet.", " halloween party in a park", false},
        {"CHUNK 1\nA pumpkin.", " two carved pumpkins", false},
        {"CHUNK 1\nThe pumpkins.", " a carved pumpkin", true},
        {"CHUNK 1\nXmas lights.", " christmas market", true},
        {"CHUNK 1\nA jack-o'-lantern glows.", " jack-o'-lanterns on a porch", false},
        {"CHUNK 1\nA porch.", " jack-o-lantern", true},
        {"CHUNK 1\nA porch.", " jack o\xE2\x80\x99 lantern", false},
        {"CHUNK 1\nA porch.", "https://pixabay.com/videos/santa-parade-123/ snow", true},
        {"CHUNK 1\nA porch.", " eider ducks and pumpkinseed fish", false},
        {std::nullopt, " easter eggs", true},
        {std::nullopt, " a quiet park", false},
    };
    for (const auto& c : cases) {
        // Clears whatever was kept of the last case's script, and puts the plan and place words
        // back as well.
        SetUp();
        std::filesystem::remove(dir.path / "script.txt");
        if (c.script) write("script.txt", *c.script);
        EXPECT_EQ(_holiday_unsaid(c.text), c.unsaid) << c.text << " | " << c.script.value_or("no script");
    }
}

TEST_F(ThingTest, ASentenceClipsThingAndPlainForms) {
    EXPECT_EQ(_sentence_clip_thing("storks", "storks old town rooftops at dusk"), TextList{"storks"});
    // Alone, "storks" is not yet known as a form of any sentence search. This has to be asked
    // before the note below, after which the same call finds the thing.
    EXPECT_EQ(_sentence_clip_thing("storks"), TextList{});
    EXPECT_EQ(_sentence_clip_thing("storks", "no sentence"), TextList{});
    EXPECT_EQ(_sentence_clip_thing("heron heron reeds"), (TextList{"heron", "heron", "reeds"}));
    _note_plainer("storks", "storks old town rooftops at dusk");
    EXPECT_EQ(_sentence_clip_thing("storks"), TextList{"storks"});

    struct Case {
        const char* a;
        const char* b;
        bool plain;
    };
    // Named because the cases hold pointers into it.
    const std::string b = "storks old town rooftops at dusk";
    // The words may stand in another order, as "old storks" does against "storks old town", but
    // one that b lacks, such as "nest", rules a out. "storks at dusk" is refused although b holds
    // all its words. Equal texts are refused too, yet "Storks" passes against "storks", as that
    // equality heeds case.
    const Case cases[] = {
        {"storks", b.c_str(), true},
        {"storks at dusk", b.c_str(), false},
        {"storks nest", b.c_str(), false},
        {"the", b.c_str(), false},
        {b.c_str(), b.c_str(), false},
        {"Storks", "storks", true},
        {"old storks", "storks old town", true},
        {"", "storks", false},
        {"storks", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(_plain_of(c.a, c.b), c.plain) << c.a << " | " << c.b;
}

}  // namespace

namespace {

// A key is the text in lower case, with each run of other characters turned into one space,
// trimmed, then cut to 80 characters. The cut comes last, so 79 letters and a second word leave a
// trailing space. Unlike the script's words, a key keeps its digits.
TEST_F(SentencesTest, SentenceKeys) {
    const std::string long_text = "Herons " + std::string(80, 'x');
    struct Case {
        std::string text;
        std::string key;
    };
    const Case cases[] = {
        {"Two herons wait in the shallows.", "two herons wait in the shallows"},
        {"?! ... --", ""},
        {long_text, "herons " + std::string(73, 'x')},
        {std::string(79, 'a') + " b", std::string(79, 'a') + " "},
        {"It's 3 o'clock, Café", "it s 3 o clock caf"},
    };
    for (const auto& c : cases) EXPECT_EQ(_sentence_key_of(c.text), c.key) << c.text;
}

// A search is kept if one to four words remain once digits and marks are gone: "3 herons" becomes
// "herons", "1984" leaves nothing, and the six-word one is dropped. Lists and null are skipped,
// but true is taken as the word "true".
TEST_F(SentencesTest, ModelSentenceSearches) {
    struct Case {
        const char* name;
        const char* reading;  // nullptr: no reading
        ModelSearches searches;
    };
    const Case cases[] = {
        {"plain words of one to four",
         R"({"sentence_searches": {"two herons": "Herons, shallows!", "three": "3 herons", "digits": "1984",
             "five": "grey heron standing in shallow water", "four": "grey heron shallow water",
             "a list": ["herons"], "none": null, "true": true}})",
         {{"two herons", "herons shallows"},
          {"three", "herons"},
          {"four", "grey heron shallow water"},
          {"true", "true"}}},
        {"a list member", R"({"sentence_searches": ["herons"]})", {}},
        {"a list reading", R"([{"sentence_searches": {"a": "b"}}])", {}},
        {"no member", R"({"place": "x"})", {}},
        {"not JSON", "{", {}},
        {"no reading", nullptr, {}},
    };
    for (const auto& c : cases) {
        SetUp();
        std::filesystem::remove(dir.path / "plan" / "reading.json");
        if (c.reading != nullptr) write("plan/reading.json", c.reading);
        EXPECT_EQ(_model_sentence_searches(), c.searches) << c.name;
        // The first answer is kept even when it was empty, so a reading written later in the run
        // adds no searches.
        write("plan/reading.json", R"({"sentence_searches": {"later": "herons"}})");
        EXPECT_EQ(_model_sentence_searches(), c.searches) << c.name;
    }
}

}  // namespace

namespace {

Card card_in(const std::string& dir, std::optional<std::int64_t> chunk) {
    Card card;
    card.dir = dir;
    card.chunk = chunk;
    return card;
}

// A folder's passage joins the script text of its two lowest chunks, whatever the order of the
// cards: 14, 12 and 13 give chunks 12 and 13. Chunks the script lacks add nothing, the text is cut
// to 600 characters, and a folder without cards has no passage.
TEST_F(SentencesTest, ACardsPassage) {
    std::string script;
    for (int n = 10; n <= 14; ++n)
        script += "CHUNK " + std::to_string(n) + "\nChunk " + std::to_string(n) + " says.\n";
    script += "CHUNK 20\n" + std::string(700, 'w') + "\n";
    write("script.txt", script);
    state().CREATURES = {
        card_in("c01_gulls", 14), card_in("c01_gulls", 12),          card_in("c01_gulls", 13),
        card_in("c02_seals", 99), card_in("c03_owls", std::nullopt), card_in("c03_owls", 10),
        card_in("c04_long", 20)};
    struct Case {
        const char* folder;
        std::string passage;
    };
    const Case cases[] = {
        {"c01_gulls", "Chunk 12 says. Chunk 13 says."},
        {"c02_seals", ""},               // chunks the script lacks
        {"c03_owls", "Chunk 10 says."},  // no chunk reads as 0, which the script lacks
        {"c04_long", std::string(600, 'w')},
        {"zone_sea", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(_passage_of(c.folder), c.passage) << c.folder;
    // Made once per folder: a later card list is not read for it.
    state().CREATURES.clear();
    EXPECT_EQ(_passage_of("c01_gulls"), "Chunk 12 says. Chunk 13 says.");
}

}  // namespace

namespace {

// A registry row of the full width with the search that found the clip and the one it was asked again for.
Row row_with(const std::string& q, const std::string& q_for) {
    // The search stands at index 12 and the one it was asked again for at index 13. Moving either
    // would leave the clip serving no sentence.
    Row row =
        kv::json::Json::array({1, 1.0, std::string(40, 'a'), "", "", "", "", "", "", "", "", "", q, q_for});
    return row;
}

// Adds a plan in which each search is tied to one sentence, so a registered clip either serves
// that sentence or leaves it open. The place words decide which words of a search are left as its
// thing.
class ServedTest : public SentencesTest {
  protected:
    void SetUp() override {
        SentencesTest::SetUp();
        write("plan/spans.json", R"([{"sentences": {
            "heron reeds": ["Two herons wait in the shallows."],
            "heron reeds at dawn": ["A heron at dawn."],
            "fox den": ["A fox sleeps."],
            "otter holt": ["An otter dives."],
            "lamp corridor lighthouse at dusk": ["The lamp burns in the lighthouse."],
            "castle hall corridors": ["The castle hall stands empty."],
            "oil lamp glow": ["An oil lamp glows."],
            "lamp lighthouse": ["The lamp turns."],
            "kiln potter wheel clay glaze": ["The potter fires the kiln."]}}])");
        state().HABITAT_VOCAB = {"lighthouse", "castle", "reeds"};
    }
};

// A sentence search is served once a clip in the same folder was found by it or by a plainer form
// asked on its behalf: the row found by "heron" serves "heron reeds at dawn".
TEST_F(ServedTest, SentenceSearchesStillToServe) {
    auto& info = state().FILEINFO;
    info.set("herons/01.mp4", row_with("heron reeds", ""));
    info.set("herons/02.mp4", row_with("heron", "heron reeds at dawn"));
    info.set("fox/01.mp4", row_with("fox den", ""));       // another folder with the same first letters
    info.set("foxes/01.mp4", row_with("otter holt", ""));  // the same, the other way round
    info.set("herons/03.mp4",
             Row::array({1, 1.0, std::string(40, 'b'), "", "", ""}));  // a loader's short row
    info.set("herons/04.mp4", Row::array({1, 1.0, std::string(40, 'c'), "", "", "", "", "", "", "", "", "",
                                          "Fox den"}));  // differs in case: serves nothing
    struct Case {
        const char* folder;
        TextList queries;
        TextList kept;
    };
    // For herons just "fox den" is left, and once although asked twice: the first two searches are
    // served, and the others are not tied to any sentence. The fox and foxes folders each count
    // their own clips alone.
    const Case cases[] = {
        {"herons",
         {"heron reeds", "heron reeds at dawn", "fox den", "no sentence", "fox den", "", "heron"},
         {"fox den"}},
        {"fox", {"fox den", "otter holt"}, {"otter holt"}},
        {"foxes", {"fox den", "otter holt"}, {"fox den"}},
        {"empty", {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(_sentence_photo_searches(c.folder, c.queries), c.kept) << c.folder;

    // A clip registered during the run takes its search off the next answer at once.
    info.set("herons/05.mp4", row_with("fox den", ""));
    EXPECT_EQ(_sentence_photo_searches("herons", {"fox den", "otter holt"}), TextList{"otter holt"});
}

TEST_F(ServedTest, NoPlanSentencesServeNothing) {
    write("plan/spans.json", "[]");
    // Drops anything kept of the plan SetUp wrote, so the empty list is what gets read; the folder
    // then has to be set again.
    reset_state();
    state().EP_DIR = dir.path;
    EXPECT_TRUE(_sentence_photo_searches("herons", {"heron reeds"}).empty());
}

// Each unserved search gives up to two film searches: up to three of its thing words, then the
// model's search for its sentence if that shares a thing word. Repeats are left out, and each
// entry keeps the sentence search it came from.
TEST_F(ServedTest, FilmSearchesOfASentence) {
    // The reading files its searches by sentence key, not by the sentence as written, so the test
    // builds the keys with the same function.
    const auto key = [](const char* s) { return _sentence_key_of(s); };
    write("plan/reading.json", kv::json::Json{{"sentence_searches",
                                               {{key("The lamp burns in the lighthouse."), "oil lamp"},
                                                {key("The castle hall stands empty."), "castle hall"},
                                                {key("An oil lamp glows."), "oil lamp glow"},
                                                {key("The lamp turns."), "lighthouse beam"},
                                                {key("Two herons wait in the shallows."), "grey heron"}}}}
                                   .dump());
    state().FILEINFO.set("lamps/01.mp4", row_with("heron reeds", ""));
    const FilmSearches got = _sentence_film_searches(
        "lamps", {"lamp corridor lighthouse at dusk", "castle hall corridors", "oil lamp glow",
                  "lamp lighthouse", "kiln potter wheel clay glaze", "heron reeds"});
    const FilmSearches want = {
        {"lamp", "lamp corridor lighthouse at dusk"},      // corridor a room part, at small, dusk an hour
        {"oil lamp", "lamp corridor lighthouse at dusk"},  // the model's search right after its thing
        {"oil lamp glow", "oil lamp glow"},                // its thing; the model's search equals the search
        {"kiln potter wheel", "kiln potter wheel clay glaze"},  // four thing words and more: the first three
    };
    // "castle hall corridors" has no thing word, so not even its model search counts; "lamp lighthouse" has
    // the thing "lamp" already entered and a model search sharing no thing word; "heron reeds" is served.
    EXPECT_EQ(got, want);
    // With clips registered for both searches asked about below, neither has anything left to look
    // for.
    state().FILEINFO.set("lamps/02.mp4", row_with("lamp corridor lighthouse at dusk", ""));
    state().FILEINFO.set("lamps/03.mp4", row_with("oil lamp glow", ""));
    state().FILEINFO.set("lamps/04.mp4", row_with("kiln potter wheel clay glaze", ""));
    state().FILEINFO.set("lamps/05.mp4", row_with("lamp lighthouse", ""));
    EXPECT_EQ(_sentence_film_searches("lamps", {"lamp corridor lighthouse at dusk", "lamp lighthouse"}),
              (FilmSearches{}));
}

// Unlike the check of a text, where one word is enough, the caption must name every word of the
// thing, in any of its forms: "a stork" and "chimneys" both count. A caption is found by the
// record's vid, or by its url when it has no vid.
TEST_F(ThingTest, AFrameNamesTheWholeThing) {
    write("plan/spans.json", R"([{"sentences": {"storks chimney": ["Storks nest on the chimney."]}}])");
    // The plan and the captions are specific to this test, so the state is cleared after the new
    // plan is written and before the captions are set.
    reset_state();
    state().EP_DIR = dir.path;
    state().CAPTIONS = kv::json::Json{{"pexels:1", {{"desc", "Two storks standing on a chimney"}}},
                                      {"pexels:2", {{"desc", "a stork on a roof"}}},
                                      {"pexels:3", {{"desc", "a bird, possibly a stork, near a chimney"}}},
                                      {"pexels:4", {{"desc", ""}}},
                                      {"https://x.org/v.mp4", {{"desc", "storks on chimneys"}}}};
    struct Case {
        kv::json::Json res;
        bool named;
    };
    const Case cases[] = {
        {{{"vid", "pexels:1"}, {"q", "storks chimney"}}, true},
        {{{"vid", "pexels:2"}, {"q", "storks chimney"}}, false},  // no chimney named
        {{{"vid", "pexels:3"}, {"q", "storks chimney"}}, true},   // the guess counts
        {{{"vid", "pexels:4"}, {"q", "storks chimney"}}, false},  // no words
        {{{"vid", "pexels:9"}, {"q", "storks chimney"}}, false},  // no caption entry
        {{{"vid", "pexels:1"}, {"q", "storks"}}, false},          // a search with no thing
        {{{"url", "https://x.org/v.mp4"}, {"q", "storks chimney"}}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(_frame_names_thing(found(c.res)), c.named) << c.res.dump();
}

}  // namespace
