/*
 * These tests follow a judge's caption entry from its raw description to the words that can refuse
 * a clip. The first ones pin how a description is split into asserted clauses, guesses and listed
 * machines; later ones pin how those parts, the run's world and the kind of judge combine into
 * refusals, for the whole frame and for its tiles. Ban words, place words, creature words and the
 * judge flag all travel through the shared run state, so a test sets them before it calls a rule,
 * and the fixture clears them between tests.
 */
#include "toolkit/stockreel/rules/judge_words.h"

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "common/json.h"
#include "support/temp_dir.h"
#include "toolkit/stockreel/core/state.h"

using namespace stockreel;
using kv::json::Json;

namespace {

class JudgeWordsTest : public ::testing::Test {
  protected:
    void SetUp() override { reset_state(); }
    void TearDown() override { reset_state(); }
};

Json cap(const std::string& desc) {
    return Json{{"desc", desc}};
}

// The description is neutral, so a machine found in such an entry can only have come from its
// "things" list.
Json listed(const std::string& things) {
    return Json{{"desc", "A street."}, {"things", things}};
}

TEST_F(JudgeWordsTest, SentenceReadIntoClausesAndCaptionText) {
    // Lets the tram row below read "tram car" and "tram-cars" as carriages; the capital letter
    // shows that the list is matched without regard to case.
    state().RIDDEN = {"Tram"};
    struct Case {
        const char* desc;
        const char* clauses;
        const char* text;
    };
    // Both readings start from the same description. The clauses keep a guess such as "possibly a
    // savanna", while the text drops it along with commas and digits: ", 2 tram-cars behind" ends
    // as "tram carriages behind". The text alone gains a closing "text" when the first sentence is
    // a sign frame. That check reads the raw description, so "A beach with no signs visible." has
    // no clauses left and still yields "text".
    const Case cases[] = {
        {"A lion resting in a grassy field, possibly a savanna.",
         "a lion resting in a grassland, possibly a savanna", "a lion resting in a grassland"},
        {"A frozen body of water, possibly a lake.", "a frozen body of water, possibly a lake",
         "a frozen body of water"},
        // "cars" is short and verbless, "or buildings visible" opens with "or": both go on denying
        {"There are no people, cars, or buildings visible. A lion is resting.", "a lion is resting",
         "a lion is resting"},
        // four words end the denial even without a verb; three do not
        {"There are no people, cars on the road.", "cars on the road", "cars on the road"},
        {"There are no people, cars on roads.", "", ""},
        {"There are no people, cars or buildings in the scene.", "cars or buildings in the scene", "cars"},
        {"No trees; a desert with dunes.", "a desert with dunes", "a desert with dunes"},
        {"The image hints at a zoo, possibly a wildlife park. A tiger walks.", "a tiger walks",
         "a tiger walks"},
        {"The image hints at a zoo. Possibly a wildlife park, a tiger walks.", "a tiger walks",
         "a tiger walks"},
        {"There is a man-made structure, possibly a part of a coral reef exhibit.",
         "there is a made structure, possibly a part of a coral reef exhibit", "there is a made structure"},
        {"There is a man-made structure, possibly a part of a coral reef.", "there is a made structure",
         "there is a made structure"},
        {"A sunset over the city with street lights.", "a cityscape with streetlights",
         "a cityscape with streetlights"},
        {"A historical reenactment or festival, with a crowd of onlookers.",
         "a historical reenactment or festival, with a crowd of onlookers",
         "a historical reenactment with a crowd of onlookers"},
        {"A fox, probably a red fox, maybe hunting.", "a fox, probably a red fox, maybe hunting", "a fox"},
        {"A cat, also known as a house cat, sleeping.", "a cat, also known as a house cat, sleeping",
         "a cat sleeping"},
        {"A red fox set against a backdrop of a clear blue sky.",
         "a red fox set against a   of a clear blue sky", "a red fox set against a of a clear blue sky"},
        {"A tram car on a bridge, 2 tram-cars behind.", "a tram car on a bridge, 2 tram-cars behind",
         "a tram carriage on a bridge tram carriages behind"},
        // sign frames: the first sentence's subject, read before any clause is cut
        {"The image shows a sign directing visitors to the telescope.",
         "the image shows a sign directing visitors to the telescope",
         "the image shows a sign directing visitors to the telescope text"},
        {"A brick wall with a sign that reads hello.", "a brick wall with a sign that reads hello",
         "a brick wall with a sign that reads hello text"},
        {"A busy street. The image shows people walking past a billboard.",
         "a busy street, the image shows people walking past a billboard",
         "a busy street the image shows people walking past a billboard"},
        {"A beach with no signs visible.", "", "text"},
        {"Billboards line the street.", "billboards line the street", "billboards line the street"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(_caption_clauses(cap(c.desc)), c.clauses) << c.desc;
        EXPECT_EQ(_caption_text(cap(c.desc)), c.text) << c.desc;
    }
    // A null entry, an empty one, a null description and a missing description must all read as an
    // empty string rather than throw. The last entry also shows that a "things" list does not
    // stand in for the description.
    for (const Json& nothing : {Json(), Json::object(), Json{{"desc", nullptr}}, Json{{"things", "a car"}}}) {
        EXPECT_EQ(_caption_clauses(nothing), "") << nothing.dump();
        EXPECT_EQ(_caption_text(nothing), "") << nothing.dump();
    }
    // A bare sentence in place of an entry has no clauses; the sign check still reads it.
    EXPECT_EQ(_caption_clauses(Json("A sign on a wall.")), "");
    EXPECT_EQ(_caption_text(Json("A sign on a wall.")), "text");
}

TEST_F(JudgeWordsTest, SignFrameReadsTheFirstSentencesFirstEightWords) {
    struct Case {
        const char* desc;
        bool sign;
    };
    // The eight words are counted from the start of the sentence, or from after "shows" or
    // "depicts" where one occurs. "signage" is the eleventh word of its row but the fourth after
    // "depicts", so it counts; "placard" is the ninth after "shows", so it doesn't.
    const Case cases[] = {
        {"  THE IMAGE SHOWS A PLAQUE.  ", true},
        {"One two three four five six seven sign.", true},
        {"One two three four five six seven eight sign.", false},
        {"A long story about a park depicts one two three signage", true},
        {"It shows one two three four five six seven eight placard", false},
        {"A crowd!The image shows a sign.", true},  // no white space after "!": one sentence
        {"A crowd! The image shows a sign.", false},
        {"A signpost-like tree.", true},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(_sign_is_frame(c.desc), c.sign) << c.desc;
}

TEST_F(JudgeWordsTest, GuessesStandUnlessTheyNameThePlace) {
    struct Case {
        TextList place;
        TextList creatures;
        const char* desc;
        const char* guesses;
    };
    // A guess is dropped whole once it names a place word, in the plural too: with "beach" in the
    // vocabulary, "a snowy beach or a zoo" leaves nothing, not even the zoo. Creature words don't
    // drop a guess, so "in a penguin tank" stands, and neither does the two-word place entry "sea
    // lion". Several guesses of one caption are joined by a space, as in "a red fox hunting".
    const Case cases[] = {
        {{},
         {},
         "A lion in an enclosure, possibly a zoo or wildlife sanctuary.",
         "a zoo or wildlife sanctuary"},
        {{"savanna"}, {}, "A lion in tall grass, possibly a savanna or forest.", ""},
        {{"savanna"}, {}, "A lion in tall grass, possibly savannas.", ""},
        {{"beach"}, {"Penguin"}, "Penguins on the ice, possibly a snowy beach or a zoo.", ""},
        {{}, {"penguin"}, "A penguin swimming, possibly in a penguin tank.", "in a penguin tank"},
        {{"sea lion"}, {}, "A seal resting, possibly a sea lion.", "a sea lion"},
        {{}, {}, "A fox, probably a red fox, maybe hunting.", "a red fox hunting"},
        {{}, {}, "A historical reenactment or festival, with a crowd of onlookers.", "festival"},
        {{}, {}, "The image hints at a zoo, possibly a wildlife park.", ""},
        {{}, {}, "A lion resting.", ""},
    };
    for (const auto& c : cases) {
        // Both lists are overwritten for each row, so an empty list in the table really means
        // empty and not what the previous row left behind.
        state().HABITAT_VOCAB = c.place;
        state().CREATURE_WORDS = c.creatures;
        EXPECT_EQ(_caption_guesses(cap(c.desc)), c.guesses) << c.desc;
    }
    EXPECT_EQ(_caption_guesses(Json("A lion, possibly a zoo.")), "");
}

TEST_F(JudgeWordsTest, ListedMachinesOfTheThingsList) {
    struct Case {
        Json cap;
        const char* things;
    };
    // Machines keep the order of the list, and a repeat is given once: "cars" stands twice in the
    // first row and comes out once. Two-word names are joined, so "street lights" becomes
    // "streetlights", while people, trees and power lines are passed over. Commas, semicolons and
    // "and" all separate items. An entry without a "things" list gives nothing, even if its
    // description names a bus.
    const Case cases[] = {
        {listed("People, street lights, cars, a bus, trees, power lines, cars"), "streetlights cars bus"},
        {listed("TAXI; Motor bikes and a lamp post"), "taxi motorbikes lamppost"},
        {listed("none"), ""},
        {listed(""), ""},
        {listed("  \n "), ""},
        {cap("A bus and a car."), ""},
        {Json("a bus"), ""},
        {Json(), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(_caption_things(c.cap), c.things) << c.cap.dump();
}

TEST_F(JudgeWordsTest, MoonPhases) {
    struct Case {
        const char* text;
        bool phase;
    };
    // A bare "moon" is no phase; it takes a word such as "half", "new", "moonlit" or "moonrise".
    // Hyphens and capitals make no difference, but the match must begin at a word: "honeymoon" and
    // "a newmoon" both fail.
    const Case cases[] = {
        {"A half-moon over the sea", true},
        {"Moonlit water", true},
        {"A New Moon", true},
        {"the moonrise", true},
        {"the moon", false},
        {"honeymoon", false},
        {"a newmoon", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(_moon_phase(c.text), c.phase) << c.text;
}

TEST_F(JudgeWordsTest, JudgesKindFromItsHealth) {
    // Straight after a reset, with no health known, the answer is the same as for a judge known
    // not to be llama.
    EXPECT_FALSE(_judge_is_llama());
    state().JUDGE.llama = false;
    EXPECT_FALSE(_judge_is_llama());
    state().JUDGE.llama = true;
    EXPECT_TRUE(_judge_is_llama());
}

TEST_F(JudgeWordsTest, FilmPlaceReadOnceARun) {
    struct Case {
        const char* file;  // nullptr: no reading record
        const char* place;
    };
    // White space is trimmed and collapsed to single spaces, a leading UTF-8 byte order mark is
    // skipped, and the number 5 is read as "5". A false value, a missing key, an array in place of
    // an object, broken JSON and a missing file all give an empty place instead of an error.
    const Case cases[] = {
        {R"({"place": " a  cold \t  coast "})", "a cold coast"},
        {"\xEF\xBB\xBF{\"place\": \"Arctic\"}", "Arctic"},
        {R"({"place": 5, "title": "x"})", "5"},
        {R"({"place": false})", ""},
        {R"({"title": "x"})", ""},
        {R"(["place"])", ""},
        {"not json", ""},
        {nullptr, ""},
    };
    for (const auto& c : cases) {
        // The place is kept for the whole run, so without this reset the second row would still
        // see the first row's answer.
        reset_state();
        kv_test::TempDir dir;
        // An output stream creates a file but not its folder, so the folder must exist before
        // either write below.
        std::filesystem::create_directories(dir.path / "plan");
        // The stream is a temporary that closes at the end of the statement, so the bytes are on
        // file before the rule reads them.
        if (c.file != nullptr) std::ofstream(dir.path / "plan" / "reading.json", std::ios::binary) << c.file;
        state().EP_DIR = dir.path;
        EXPECT_EQ(_film_place(), c.place) << (c.file ? c.file : "no file");
        // The record is read once: a file written or changed later in the run is not read.
        std::ofstream(dir.path / "plan" / "reading.json", std::ios::binary) << R"({"place": "later"})";
        // An empty result is kept as well: in the row without a file, the place stays empty
        // although a valid record now exists.
        EXPECT_EQ(_film_place(), c.place);
    }
}

TEST_F(JudgeWordsTest, RefusingTextOfGuessesMachinesAndTheMoon) {
    // One entry carries all three sources of refusal: a guess, a listed machine and the Moon.
    const Json rover{{"desc", "A crater, possibly a volcano, below the Moon."}, {"things", "rocks, a car"}};
    struct Case {
        std::string world;
        bool llama;
        Json cap;
        const char* refusals;
    };
    // Refusals come in a fixed order: guesses, machines, then "lunar". A llama judge drops the
    // first two and keeps the third. "lunar" needs the world to be exactly "cosmos" and either a
    // moon phase or a capitalised "Moon" inside a sentence; in "Moon over hills." the capital only
    // opens the sentence, so it proves nothing.
    const Case cases[] = {
        {"", false, rover, "a volcano car"},
        {"cosmos", false, rover, "a volcano car lunar"},
        {"cosmos", true, rover, "lunar"},
        {"cosmos", true, listed("a car"), ""},
        {"cosmos", false, cap("a panoramic view of the Moon"), "lunar"},
        {"cosmos", false, cap("A crescent moon at dusk"), "lunar"},
        {"cosmos", false, cap("a moon over hills"), ""},
        {"cosmos", false, cap("Moon over hills. Stars."), ""},
        {"Cosmos", false, cap("a panoramic view of the Moon"), ""},
        {"cosmos ", false, cap("a panoramic view of the Moon"), ""},
        {"deep sea", false, cap("a panoramic view of the Moon"), ""},
        {"cosmos", false, Json("a view of the Moon"), ""},
        {"cosmos", false, Json(), ""},
    };
    for (const auto& c : cases) {
        state().WORLD = c.world;
        state().JUDGE.llama = c.llama;
        EXPECT_EQ(_caption_refusals(c.cap), c.refusals) << c.world << " " << c.llama << " " << c.cap.dump();
    }
}

TEST_F(JudgeWordsTest, TileScopeFromPlainEntriesAndConditionalHeads) {
    struct Case {
        TextList ban;
        TextList scope;
    };
    // The scope holds one-word entries and the heads of "unless" and "except" entries, lowercased,
    // in the singular, without repeats and in alphabetical order. "fence" and "fences" therefore
    // give one "fence", and "Car unless farm" gives "car". Phrases such as "modern art" and
    // landforms such as "dune" or "reef" stay out.
    const Case cases[] = {
        {{"fence", "Car unless farm", "fences", "wire except farm", "modern art"}, {"car", "fence", "wire"}},
        {{"old car", "sand"}, {}},
        {{"dune", "reef unless coral"}, {}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        state().BAN_WORDS = c.ban;
        EXPECT_EQ(_tile_scope(), c.scope);
    }
}

TEST_F(JudgeWordsTest, TileSentencesRefuseByFamilyWordsAlone) {
    struct Case {
        TextList ban;
        TextList place;
        const char* sentence;
        const char* words;
        TextList refusing;
    };
    // A banned word repeated in the sentence is reported once. The first row also shows that being
    // banned is not enough: "wire" is in the ban list and in the sentence, yet is not among the
    // refusing words.
    const Case cases[] = {
        {{"fence", "car", "tourist", "wire"},
         {},
         "A fence, a car, a tourist and wire.",
         "",
         {"fence", "car", "tourist"}},
        {{"fence", "car"}, {}, "A fence beside another fence and a car.", "", {"fence", "car"}},
        // a sign of an "unless" entry rescues its head from the page words or the tile's own place words only
        {{"fence unless farm"}, {}, "A fence on a farm.", "", {"fence"}},
        {{"fence unless farm"}, {}, "A fence on a farm.", "farm cattle", {}},
        {{"fence unless farm"}, {"farm"}, "A fence on a farm.", "", {}},
        // landforms are no family words, whatever the rules ban
        {{"rocks", "sand", "sky", "fence"}, {}, "Rocks, sand and sky.", "", {}},
        // what the tile denies or guesses is no word of it
        {{"fence", "car"}, {}, "A meadow with no fence, possibly a car park.", "", {}},
        {{"fence"}, {}, "", "", {}},
        {{}, {}, "A fence.", "", {}},
    };
    for (const auto& c : cases) {
        state().BAN_WORDS = c.ban;
        state().HABITAT_VOCAB = c.place;
        EXPECT_EQ(_tile_words_refusing(c.sentence, c.words), c.refusing) << c.sentence << " | " << c.words;
    }
    // The card's own words and flags reach the reject list unchanged.
    state().BAN_WORDS = {"fence unless farm", "tourist"};
    state().HABITAT_VOCAB = {};
    state().PEOPLE_WORDS = {"tourist"};
    EXPECT_EQ(_tile_words_refusing("A fence and a tourist.", "pasture"), (TextList{"fence", "tourist"}));
    // The third argument holds the card's own words: with "pasture" among them the fence is
    // excused, though the same word among the page words did not excuse it in the call above. The
    // flag in the next call works the other way round, excusing the tourist and leaving the fence.
    EXPECT_EQ(_tile_words_refusing("A fence and a tourist.", "pasture", {"pasture"}), TextList{"tourist"});
    EXPECT_EQ(_tile_words_refusing("A fence and a tourist.", "pasture", {}, true), TextList{"fence"});
}

TEST_F(JudgeWordsTest, TilesRefuseAClipByItsFirstRefusingTile) {
    state().BAN_WORDS = {"fence", "car"};
    // Empty, blank and non-string tiles are passed over, and so is the harmless hill. Two tiles
    // would refuse; the order of the list decides which one is returned.
    const Json tiled{{"desc", "A meadow."}, {"tiles", {"", "   ", 5, "A hill.", "A fence here. ", "A car."}}};
    // The tile comes back exactly as stored, trailing space included, so a caller can match it
    // against the entry.
    EXPECT_EQ(_tiles_refuse(tiled), "A fence here. ");
    EXPECT_EQ(_tile_refusing_word("A fence here. "), "fence");
    EXPECT_EQ(_tile_refusing_word("A fence and a car."), "fence, car");
    // With no single word to blame, the answer is a phrase rather than an empty string, so a
    // message built from it still reads.
    EXPECT_EQ(_tile_refusing_word("A hill."), "its words together");
    EXPECT_EQ(_tiles_refuse(Json{{"desc", "A meadow."}, {"tiles", {"A hill.", "Sky."}}}), "");
    // Only a list under "tiles" is searched. A banned word in the description, a plain string
    // under "tiles" or a bare sentence refuses nothing here.
    EXPECT_EQ(_tiles_refuse(Json{{"desc", "A fence."}}), "");
    EXPECT_EQ(_tiles_refuse(Json{{"tiles", "A fence."}}), "");
    EXPECT_EQ(_tiles_refuse(Json("A fence.")), "");
    // The llama.cpp judge sees the frame whole: its tiles on file are not read.
    state().JUDGE.llama = true;
    EXPECT_EQ(_tiles_refuse(tiled), "");
}

}  // namespace
