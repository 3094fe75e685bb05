// The planner's constants and word tools: sizes of its lists, figures of speech, plainness, plain ASCII,
// content terms, windows, slugs, chapter titles, library terms, ridden vehicles, pets and the tables as text.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "kvbase/autoplan.h"
#include "kvbase/write_gates.h"

namespace ap = kvbase::autoplan;
using Json = nlohmann::ordered_json;
using L = std::vector<std::string>;

// The sizes are pinned, so a word added to or lost from one of these lists fails here until the
// number is changed on purpose.
TEST(AutoplanWords, EveryListHasItsSize) {
    const ap::PlannerWords& w = ap::planner_words();
    const std::vector<std::pair<std::string, std::size_t>> sizes = {
        {"FIGURATIVE", w.FIGURATIVE.size()},   {"NEGATION", w.NEGATION.size()},
        {"BRIDGE", w.BRIDGE.size()},           {"LITERAL_OF", w.LITERAL_OF.size()},
        {"EXTRA_STOP", w.EXTRA_STOP.size()},   {"SAID_OFF", w.SAID_OFF.size()},
        {"OFFICE_WORDS", w.OFFICE_WORDS.size()}, {"SMALL_TITLE_WORDS", w.SMALL_TITLE_WORDS.size()},
        {"SLEEP_TAGS", w.SLEEP_TAGS.size()},
    };
    const std::map<std::string, std::size_t> want = {
        {"FIGURATIVE", 6}, {"NEGATION", 6},      {"BRIDGE", 50},           {"LITERAL_OF", 22}, {"EXTRA_STOP", 385},
        {"SAID_OFF", 29},  {"OFFICE_WORDS", 27}, {"SMALL_TITLE_WORDS", 14}, {"SLEEP_TAGS", 9}};
    // The lookup by name throws if a list has no expected size, so a list added to the first table
    // alone cannot slip through.
    for (const auto& [name, n] : sizes) EXPECT_EQ(n, want.at(name)) << name;
    EXPECT_EQ(w.SLEEP_TAGS.front(), "fall asleep fast");
    EXPECT_EQ(w.SLEEP_TAGS.back(), "no music");
    // Everyday scenery words count as stop words. That is why "water" is missing from the content
    // terms in a later test.
    for (const char* s : {"water", "light", "dark", "deep", "night", "morning", "evening"})
        EXPECT_TRUE(w.EXTRA_STOP.contains(s)) << s;
    EXPECT_TRUE(w.BRIDGE.contains("grey") && w.BRIDGE.contains("gray"));
    EXPECT_TRUE(w.NEGATION.contains("without"));
    // The lone "a" is no match while the two-letter "no" is, and an apostrophe stays inside its
    // word.
    EXPECT_EQ(ap::planner_word_matches("a no it's owl"), (L{"no", "it's", "owl"}));
}

TEST(AutoplanWords, FiguresOfSpeech) {
    // A word counts when it is likened or denied instead of shown. Small differences decide: "as
    // a" opens a figure and "as the" does not; "No trees" counts, but in "no tall trees" the
    // adjective breaks the link; "herds of elephants" counts, "herds of the plain" does not. In
    // the last case the first "sea" is literal, so the count is 1 and not 2.
    const std::vector<std::pair<std::string, std::map<std::string, long>>> cases = {
        {"like the edges of a slow sea", {{"edges", 1}, {"sea", 1}}},
        {"not a sea", {{"sea", 1}}},
        {"as a sponge", {{"sponge", 1}}},
        {"a sea without water", {{"sea", 1}, {"water", 1}}},
        {"a sea of sand", {{"sea", 1}}},
        {"the edge of the forest", {}},
        {"No trees", {{"trees", 1}}},
        {"no tall trees", {}},
        {"not a single great old tree", {}},
        {"as the whale", {}},
        {"as big as a whale", {{"whale", 1}}},
        {"birds like the sea", {{"sea", 1}}},
        {"the sea, like glass", {{"glass", 1}}},
        {"sea-like", {}},
        {"herds of elephants", {{"herds", 1}}},
        {"herds of the plain", {}},
        {"the sea's edge, no sea", {{"sea", 1}}},
    };
    for (const auto& [text, want] : cases) {
        std::map<std::string, long> got;
        for (const auto& [w, n] : ap::figurative_counts(text)) got[w] = n;
        // Only words the vocabulary calls visual can count; drop expectations it does not.
        std::map<std::string, long> visual;
        // Only the expectation is filtered. The counts themselves are compared as they come, so a
        // counted word that is not visual still fails the test.
        for (const auto& [w, n] : want)
            if (kvbase::visual_words::is_visual(w)) visual[w] = n;
        EXPECT_EQ(got, visual) << text;
    }
}

// The score is 1 or 0 in these cases. "being" and "sing" end like "standing" and still score 0, so
// the ending alone does not decide.
TEST(AutoplanWords, PlainnessAsciiAndContentTerms) {
    EXPECT_EQ(ap::_plainness("standing"), 1);
    EXPECT_EQ(ap::_plainness("family"), 1);
    EXPECT_EQ(ap::_plainness("living"), 1);
    EXPECT_EQ(ap::_plainness("papyrus"), 0);
    EXPECT_EQ(ap::_plainness("being"), 0);
    EXPECT_EQ(ap::_plainness("sing"), 0);

    // Characters are first broken into their compatibility parts, and whatever is still not ASCII
    // is dropped. The accent goes and the e stays; the ligature becomes "fi" and the ellipsis
    // three dots. One half splits into 1, a fraction slash and 2, and loses the slash, which
    // leaves "12".
    EXPECT_EQ(ap::ascii_only("caf\u00e9"), "cafe");
    EXPECT_EQ(ap::ascii_only("\ufb01sh\u2026"), "fish...");
    EXPECT_EQ(ap::ascii_only("\u00bd"), "12");
    // Curly quotes, the dash and the Cyrillic letter have no ASCII parts and vanish, but the
    // spaces on both sides of the dash remain, hence the two at the end.
    EXPECT_EQ(ap::ascii_only("\u201cquoted\u201d \u2014 \u0416"), "quoted  ");
    EXPECT_EQ(ap::ascii_only(""), "");

    // No list: the gates' base list and EXTRA_STOP; an empty list: EXTRA_STOP alone.
    const std::string text = "The whales' song and a whale's fin, water, owl, fox, cat and the same seven old caf\u00e9";
    // "whale's" adds no second term beside "whales".
    EXPECT_EQ(ap::content_terms(text), (L{"whales", "song", "owl", "fox"}));
    const std::set<std::string, std::less<>> none;
    EXPECT_EQ(ap::content_terms(text, &none), (L{"whales", "song", "owl", "fox"}));
    const std::set<std::string, std::less<>> song = {"song"};
    // A list passed in works on top of EXTRA_STOP: "song" goes, and "water" stays out as before.
    EXPECT_EQ(ap::content_terms(text, &song), (L{"whales", "owl", "fox"}));
    const L words = {"heron's", "heron", "ox", "fox''"};
    // Ready-made words replace the text entirely. "heron's" and "heron" fall together into one
    // term, the two-letter "ox" is left out, and "fox''" loses its trailing apostrophes.
    EXPECT_EQ(ap::content_terms("ignored text", nullptr, &words), (L{"heron", "fox"}));
}

TEST(AutoplanWords, Windows) {
    // Window i ends at i * n / count, rounded with halves going to the even number, and the next
    // one starts right after it, so there is no gap or overlap. For 6 chunks in 4 windows the ends
    // are 1.5, 3, 4.5 and 6, rounded to 2, 3, 4 and 6. There are never more windows than chunks, a
    // count of zero or less gives one window, and zero chunks still give {1, 1}.
    const std::vector<std::tuple<long, long, std::vector<ap::Window>>> cases = {
        {220, 16, {{1, 14}, {15, 28}, {29, 41}, {42, 55}, {56, 69}, {70, 82}, {83, 96}, {97, 110}, {111, 124},
                   {125, 138}, {139, 151}, {152, 165}, {166, 179}, {180, 192}, {193, 206}, {207, 220}}},
        {5, 4, {{1, 1}, {2, 2}, {3, 4}, {5, 5}}},
        {6, 4, {{1, 2}, {3, 3}, {4, 4}, {5, 6}}},
        {3, 8, {{1, 1}, {2, 2}, {3, 3}}},
        {10, 0, {{1, 10}}},
        {10, -3, {{1, 10}}},
        {7, 2, {{1, 4}, {5, 7}}},
        {0, 5, {{1, 1}}},
        {0, 0, {{1, 1}}},
    };
    for (const auto& [n, count, want] : cases) EXPECT_EQ(ap::_windows(n, count), want) << n << "/" << count;
}

TEST(AutoplanWords, SlugsAndFirstWords) {
    // Runs of other characters become one underscore, and accented letters are not folded here as
    // ascii_only does: "café" keeps only "caf". The cut to 24 characters comes after the ends are
    // trimmed, so a slug may end in an underscore, as the 23-letter word shows. Text with nothing
    // usable becomes "subject".
    const std::vector<std::pair<std::string, std::string>> slugs = {
        {"Grey Heron", "grey_heron"},      {"  --!!  ", "subject"},   {"\u0416\u0443\u043a", "subject"},
        {"caf\u00e9 cr\u00e8me", "caf_cr_me"}, {"The Owl's nest", "the_owl_s_nest"},
        {"abcdefghij klmnopqrstu vwxyz", "abcdefghij_klmnopqrstu_v"},
        {"abcdefghijklmnopqrstuvw xyz", "abcdefghijklmnopqrstuvw_"}, {"\u212Aelvin", "kelvin"},
    };
    for (const auto& [text, want] : slugs) EXPECT_EQ(ap::_slug(text), want) << text;

    // The title stops at the first sentence end or after seven words, whichever comes first. Marks
    // inside stay, while trailing commas and dashes and a dash standing alone are removed. Text
    // without words gives "Chapter".
    const std::vector<std::pair<std::string, std::string>> titles = {
        {"one two three four five six seven eight nine", "One two three four five six seven"},
        {"the river, cold and slow. Then more.", "The river, cold and slow"},
        {"herons, otters,", "Herons, otters"},
        {"sea-bed and -- more", "Sea-bed and more"},
        {"  ...!!!  ", "Chapter"},
        {"", "Chapter"},
        {"caf\u00e9 at dusk", "Cafe at dusk"},
        {"first one. second", "First one"},
        {"a b c d e f g-", "A b c d e f g"},
    };
    for (const auto& [text, want] : titles) EXPECT_EQ(ap::_first_words(text), want) << text;
    // The second argument is the word limit, in place of seven.
    EXPECT_EQ(ap::_first_words("one two three", 2), "One two");
}

TEST(AutoplanWords, ChapterTitles) {
    const Json reading = Json::parse(R"({
        "title": "  The  Long River ",
        "scenes": {"2": "Earth Crust", "3": "inside the cave", "4": "cave", "5": "Outer Core"},
        "phrases": {"3": ["a heron of the north", "one two three four five six", "otter"],
                    "4": ["the heron"], "5": ["42 otters"]}
    })");
    // The reading's title is taken only because the chunk opens with it; case and runs of spaces
    // are ignored in that comparison. In the next check the chunk opens differently, and its own
    // first words are used.
    EXPECT_EQ(ap::chapter_title(reading, 1, "the long   river runs on. More."), "The Long River");
    EXPECT_EQ(ap::chapter_title(reading, 1, "A river runs on."), "A river runs on");
    EXPECT_EQ(ap::chapter_title(Json::object(), 1, "A river runs on."), "A river runs on");
    EXPECT_EQ(ap::chapter_title(reading, 2, "Body text."), "Earth Crust");
    // A scene that starts with one of the seven words is dropped; phrases: small words stay lower.
    EXPECT_EQ(ap::chapter_title(reading, 3, "Body text."), "A Heron of the North");
    // Titles already used are compared without regard to case. The first phrase is taken, the
    // second with its six words is too long, and so "otter" is reached.
    EXPECT_EQ(ap::chapter_title(reading, 3, "Body text.", {"a heron OF the north"}), "Otter");
    // With both usable phrases taken, the chunk's own first words are the last resort, and they
    // are not checked against the used titles here.
    EXPECT_EQ(ap::chapter_title(reading, 3, "Body text.", {"a heron of the north", "otter"}), "Body text");
    // The one-word scene "cave" is passed over in favour of the phrase.
    EXPECT_EQ(ap::chapter_title(reading, 4, "Body text."), "The Heron");
    // The scene "Outer Core" is already used, and the phrase "42 otters" loses its number.
    EXPECT_EQ(ap::chapter_title(reading, 5, "Body text.", {"outer core"}), "Otters");
    EXPECT_EQ(ap::chapter_title(reading, 6, "No entry here"), "No entry here");
    EXPECT_EQ(ap::chapter_title(Json("text"), 6, "No entry here"), "No entry here");
}

TEST(AutoplanWords, LibraryTermsRiddenAndPets) {
    const Json library = Json::parse(R"(["Marrakech", "marrakech!", "Fes Medina", "123 --", 7, "Old-Town"])");
    // Entries are lowered and stripped of marks, so the two spellings of Marrakech become one;
    // "123 --" leaves no letters and 7 is not text, so both are skipped. The last word of the
    // place is then added unless the entry already has it.
    EXPECT_EQ(ap::library_terms(library, "old medina"), (L{"marrakech medina", "fes medina", "old town medina"}));
    EXPECT_EQ(ap::library_terms(library, ""), (L{"marrakech", "fes medina", "old town"}));
    // The place word keeps its capital and is compared as it stands, so "medina" does not count as
    // "Medina" and the word is added again.
    EXPECT_EQ(ap::library_terms(library, "the Medina"), (L{"marrakech Medina", "fes medina Medina", "old town Medina"}));
    EXPECT_EQ(ap::library_terms(Json(), "medina"), L{});

    const L bodies = {"We ride the train and the boats.", "The train sways.", "A canoe waits."};
    const Json scenes = Json::parse(R"({"1": "train carriage", "2": "the train", "3": "canoe canoes",
                                         "4": "boat", "5": "a canoe"})");
    // train: two scenes and said; canoe: said, its two forms in one scene count twice; boat: one scene.
    EXPECT_EQ(ap::ridden_of(scenes, bodies), (L{"canoe", "canoes", "train", "trains"}));
    // The scenes are unchanged, so this shows that scenes alone are not enough: the script must
    // name the vehicle too.
    EXPECT_EQ(ap::ridden_of(scenes, {"Nothing is said."}), L{});
    EXPECT_EQ(ap::ridden_of(Json(), bodies), L{});

    // The 7 and the bare text "horse" have the wrong type for their place and must be passed over
    // without an error.
    const Json reading = Json::parse(R"({"sentences": {"a": "the cats", "b": 7},
                                         "phrases": {"1": ["old dog", ""], "2": "horse"}})");
    auto pets = [&](const Json& r, const std::string& script) { return ap::read_pets(r, script).sorted(); };
    // A pet is reported when both the reading and the script name it, whatever the case or number:
    // "the cats" meets "Cat", and "old dog" meets "dogs". Only whole words count, so the next
    // check finds no cat in "catalogue" and no dog in "doghouses".
    EXPECT_EQ(pets(reading, "The Cat sat. Two dogs barked. A horse ran."), (L{"cat", "dog"}));
    EXPECT_EQ(pets(reading, "A catalogue of doghouses."), L{});
    EXPECT_EQ(pets(Json::parse(R"({"sentences": {"a": "cat"}})"), "many cats"), L{"cat"});
    EXPECT_EQ(pets(Json::array(), "cat"), L{});
}

TEST(AutoplanWords, TablesAsText) {
    Json tables = Json::parse(R"({"spans": [{"start": 1, "queries": ["caf\u00e9"]}], "zones": [],
                                  "chapters": [{"title": "A"}], "kit": {"tags": ["x"]}, "footage_rules": {}})");
    // Empty footage rules are treated as absent and get no heading. The accented letter is written
    // as an escape, which keeps the text plain ASCII, and the tables stand on one line each with a
    // space after commas and colons.
    const std::string four = ap::tables_text(tables);
    EXPECT_EQ(four,
              "=== SPANS ===\n[{\"start\": 1, \"queries\": [\"caf\\u00e9\"]}]\n\n=== ZONES ===\n[]\n\n"
              "=== CHAPTERS ===\n[{\"title\": \"A\"}]\n\n=== KIT ===\n{\"tags\": [\"x\"]}\n");
    tables["footage_rules"] = Json::parse(R"({"ban_words": ["car"]})");
    // The rules are appended after the other four, whose text stays exactly the same.
    EXPECT_EQ(ap::tables_text(tables), four + "\n=== FOOTAGE RULES ===\n{\"ban_words\": [\"car\"]}\n");
    tables.erase("footage_rules");
    EXPECT_EQ(ap::tables_text(tables), four);
    tables.erase("kit");
    // The try block is used instead of EXPECT_THROW because the message is checked too: it must
    // quote the key that is missing. FAIL ends the test if nothing is thrown.
    try {
        ap::tables_text(tables);
        FAIL() << "no kit";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("\"kit\""), std::string::npos);
    }
}
