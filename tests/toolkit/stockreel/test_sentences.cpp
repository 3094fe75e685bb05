/*
 * Checks how the script, the reading file and the plan's place values become chunks, a film title
 * and sets of words. Each case writes files into a temporary episode folder that the shared run
 * state points to, calls the functions and compares the results. What is read from the script
 * files is remembered for the run, so the state has to be reset before each new case. Place words
 * are the exception: they follow the current state on each call.
 */
#include "toolkit/stockreel/sentences.h"

#include <fstream>
#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "toolkit/stockreel/state.h"

using namespace stockreel;

namespace {

class SentencesTest : public ::testing::Test {
  protected:
    // The loops below also call this between cases, to drop what the last case left remembered.
    // EP_DIR is set after the reset so that the reset cannot undo it, and creating a folder that
    // already exists does no harm.
    void SetUp() override {
        reset_state();
        state().EP_DIR = dir.path;
        std::filesystem::create_directories(dir.path / "plan");
    }
    void TearDown() override { reset_state(); }

    // Binary mode keeps byte-order marks and Windows line ends exactly as the case gives them. The
    // temporary stream closes at the end of the statement, so the bytes are on disk before
    // anything reads them.
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir.path / name, std::ios::binary) << bytes;
    }

    kv_test::TempDir dir;
};

// Makes comparison independent of the order of the words; a repeated word would not show up here.
std::set<std::string> sorted(const Words& words) {
    return {words.begin(), words.end()};
}

// Chunk 1 is the title if it is one sentence of at most ten words, less its closing marks;
// otherwise the title comes from reading.json. Headers must be in capitals, so "Chunk 1" opens
// nothing and its "Hello" is dropped. When a number repeats, the later chunk replaces the earlier
// one, and runs of white space become one space.
TEST_F(SentencesTest, ScriptChunksAndTheFilmsTitle) {
    struct Case {
        const char* name;
        std::optional<std::string> script;
        std::optional<std::string> reading;
        ScriptChunks chunks;
        const char* title;
    };
    // One row's title points into this string, so it must outlive the table and stay unchanged.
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
        // The folder is shared by all the cases, so files left by the previous one must go; a row
        // without a script or reading relies on their absence.
        std::filesystem::remove(dir.path / "script.txt");
        std::filesystem::remove(dir.path / "plan" / "reading.json");
        if (c.script) write("script.txt", *c.script);
        if (c.reading) write("plan/reading.json", *c.reading);
        EXPECT_EQ(_script_chunks(), c.chunks) << c.name;
        EXPECT_EQ(_film_title(), c.title) << c.name;
        // Both are read once a run: a later change is not seen.
        write("script.txt", "CHUNK 1\nChanged\n");
        // This also covers rows that began without files: an empty answer is remembered just like
        // a full one.
        write("plan/reading.json", R"({"title": "Changed"})");
        EXPECT_EQ(_script_chunks(), c.chunks) << c.name;
        EXPECT_EQ(_film_title(), c.title) << c.name;
    }
}

// A described clip gets no entry in the result, the same as empty input.
TEST_F(SentencesTest, TheFilmCheckAsksNothing) {
    EXPECT_TRUE(_fits_film_many({{"a/01.mp4", "A harbour at dusk."}}).empty());
    EXPECT_TRUE(_fits_film_many({}).empty());
}

TEST_F(SentencesTest, ScriptWords) {
    struct Case {
        const char* name;
        std::optional<std::string> script;
        std::optional<std::string> narration;
        std::set<std::string> words;
    };
    // script.txt wins outright when both files exist; their words are not merged. Words are
    // lower-cased runs of a to z, so digits vanish, "it's" becomes "it" and "s", and the accented
    // letter cuts "Café" to "caf". Header lines count as words here, although they only divide the
    // text when chunks are read.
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
        write("script.txt", "Later words.");
        EXPECT_EQ(sorted(_script_words()), c.words) << c.name;
    }
}

TEST_F(SentencesTest, PlaceWordsOfThePlansPlaceValues) {
    EXPECT_TRUE(_place_words().empty());
    state().SCENERY_MUST = {"Old Town"};
    state().HABITAT_VOCAB = {"quay", ""};
    state().LIBRARY = {"harbour-front"};
    // Entries are lower-cased and split at spaces and hyphens, and the empty one adds nothing.
    EXPECT_EQ(sorted(_place_words()), (std::set<std::string>{"old", "town", "quay", "harbour", "front"}));
    // Made afresh on every call.
    state().LIBRARY = {};
    EXPECT_EQ(sorted(_place_words()), (std::set<std::string>{"old", "town", "quay"}));
}

}  // namespace
