/*
 * Feeds free-text answers to the parser that makes a plainer search of them, and checks the cache
 * in which such searches are kept between runs. The parser is handed the answer, the search that
 * failed and the sentence spoken, but it also depends on script.txt in EP_DIR and on HABITAT_VOCAB
 * in the shared state(), so the fixture fills that state before a test and resets it after. The
 * cache tests work through state().AGAIN: a load fills it from the file once, a save writes it
 * out, and a save that breaks off must leave the old file whole.
 */
#include "toolkit/stockreel/judging/asked_again.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "toolkit/stockreel/core/state.h"

using namespace stockreel;

namespace {

constexpr const char* SCRIPT =
    "CHUNK 1\nFishermen hang lanterns along the old quay at dusk. The harbour sleeps, nets lie on the "
    "stones.\n";
// SAID lacks "stones", a word that SCRIPT has; the two "stones quay" rows below differ only in
// whether SAID is given.
constexpr const char* FAILED = "lanterns harbour at dusk";
constexpr const char* SAID = "Fishermen hang lanterns along the old quay.";

class AskedAgainTest : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_state();
        state().EP_DIR = dir.path;
        state().CLIPS_DIR = dir.path / "clips";
        std::filesystem::create_directories(state().CLIPS_DIR);
        state().HABITAT_VOCAB = {"harbour", "quay"};
    }
    void TearDown() override { reset_state(); }

    void write(const std::filesystem::path& path, const std::string& bytes) {
        // The stream is a temporary that closes at the end of this statement, so the bytes are in
        // the file before a test's next line reads it. The parent folder must exist already.
        std::ofstream(path, std::ios::binary) << bytes;
    }

    kv_test::TempDir dir;
};

// An answer counts by its first line that is not blank, lower-cased and without punctuation, small
// words or repeats: "Old lanterns on the quay." gives "old lanterns quay". An empty result means
// the answer is refused, for instance when it only reorders the failed search ("harbour lanterns
// at dusk") or drops its head ("nets harbour" for "lanterns nets harbour"). A singular may stand
// for the script's plural, as "lantern" does.
TEST_F(AskedAgainTest, AnswersReadIntoPlainerSearches) {
    write(dir.path / "script.txt", SCRIPT);
    struct Case {
        const char* answer;
        const char* original;
        const char* said;
        const char* plainer;
    };
    // The last row passes though the script has none of its words; its original, "harbour at
    // dusk", is a search for which _again_head finds no head.
    const Case cases[] = {
        {"Old lanterns on the quay.", FAILED, SAID, "old lanterns quay"},
        {"\n  \n  Lantern glow  \nmore", FAILED, SAID, ""},  // the script never says "glow"
        {"harbour lanterns", FAILED, SAID, "harbour lanterns"},
        {"Lanterns, harbour at DUSK!", FAILED, SAID, ""},
        {"harbour lanterns at dusk", FAILED, SAID, ""},
        {"lanterns lanterns harbour", FAILED, SAID, "lanterns harbour"},
        {"dusk harbour quay", FAILED, SAID, ""},
        {"stones quay", FAILED, SAID, ""},
        {"stones quay", FAILED, "", "stones quay"},
        {"paper lanterns festival", FAILED, SAID, ""},
        {"lantern", FAILED, SAID, "lantern"},
        {"glowing lanterns old quay stones", FAILED, SAID, ""},
        {"a b c", FAILED, SAID, ""},
        {"", FAILED, SAID, ""},
        {"nets harbour", "lanterns nets harbour", SAID, ""},
        {"lanterns harbour", "lanterns nets harbour", SAID, "lanterns harbour"},
        {"lantern harbour", "lanterns nets harbour", "", "lantern harbour"},
        {"quiet fishing town", "harbour at dusk", SAID, "quiet fishing town"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(_again_parse(c.answer, c.original, c.said), c.plainer)
            << c.answer << " | " << c.original << " | " << c.said;
}

// No script.txt is written here, so "glow", "paper" and "festival" pass, which the test above sees
// refused.
TEST_F(AskedAgainTest, WithoutAScriptNoWordIsUnheardOf) {
    EXPECT_EQ(_again_parse("\n\n  Lantern glow  ", FAILED, SAID), "lantern glow");
    EXPECT_EQ(_again_parse("paper lanterns festival", FAILED, SAID), "paper lanterns festival");
}

// A word of HABITAT_VOCAB is no head, so "harbour at dusk" has none, and "dusk" does not serve
// either. In "ox carts harbour" the head is "carts", not the first word.
TEST_F(AskedAgainTest, HeadOfASearch) {
    struct Case {
        const char* q;
        const char* head;
    };
    const Case cases[] = {
        {"lanterns harbour at dusk", "lanterns"},
        {"harbour at dusk", ""},
        {"ox carts harbour", "carts"},
        {"The Stock footage of night", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(_again_head(c.q), c.head) << c.q;
}

TEST_F(AskedAgainTest, CacheLoadedOnceAndSavedSorted) {
    struct Case {
        const char* name;
        const char* file;  // nullptr: no file
        std::map<std::string, std::string> loaded;
    };
    const Case cases[] = {
        {"kept searches", R"({"b": "x y", "": "z", "a": "", "c": 3, "d": "w"})", {{"b", "x y"}, {"d", "w"}}},
        {"only empty values", R"({"a": "", "b": ""})", {}},
        {"a list", R"(["a", "b"])", {}},
        {"torn", R"({"a": "x)", {}},
        {"no file", nullptr, {}},
    };
    for (const auto& c : cases) {
        // The load happens once per state, so each row needs a reset state or it would still see
        // the row before. The folder stays the same, which is why the file left by that row is
        // removed next.
        SetUp();
        std::filesystem::remove(_again_path());
        if (c.file != nullptr) write(_again_path(), c.file);
        _again_load();
        EXPECT_EQ(state().AGAIN, c.loaded) << c.name;
        // A second load must not pick up this new file: what is in memory wins for the rest of the
        // run.
        write(_again_path(), R"({"later": "x"})");
        _again_load();
        EXPECT_EQ(state().AGAIN, c.loaded) << c.name;
    }

    // Keys are given out of order and must be saved sorted, with é escaped to plain ASCII. The
    // empty value is written too, although a load would drop it.
    state().AGAIN = {
        {"zebra herd", ""}, {"quay at dusk", "old quay"}, {"caf\xC3\xA9 lanterns", "caf\xC3\xA9"}};
    _again_save();
    EXPECT_EQ(kv_test::slurp(_again_path()),
              "{\n \"caf\\u00e9 lanterns\": \"caf\\u00e9\",\n \"quay at dusk\": \"old quay\",\n \"zebra "
              "herd\": \"\"\n}");
}

// A save cut off while it writes (here by a file-size limit in a child process) leaves the cache as it was.
TEST_F(AskedAgainTest, AnInterruptedSaveLeavesTheOldCacheWhole) {
    const std::string old = R"({"quay at dusk": "old quay"})";
    write(_again_path(), old);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With the signal ignored, a write past the limit fails with an error instead of killing
        // the child, so the save's own handling of a failed write is what runs.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{16, 16};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // A hundred entries are far more than the 16 bytes allowed, so the save cannot finish. The
        // child ends with _exit, which skips destructors and exit handlers, so it does not tear
        // down the fixture it shares with the parent.
        for (int i = 0; i < 100; ++i) state().AGAIN["search " + std::to_string(i)] = "plainer search";
        _again_save();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A save that fails must return quietly: an uncaught exception or a signal would show up here.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(kv_test::slurp(_again_path()), old);
    // The folder may hold nothing but the cache, so a half-written helper file would be caught.
    for (const auto& entry : std::filesystem::directory_iterator(state().CLIPS_DIR))
        EXPECT_EQ(entry.path().filename(), AGAIN_FILE) << "left behind: " << entry.path();
}

}  // namespace
