// The captions ledger: its file read and written across runs, sentences of another judge question forgotten
// once a judge answers, saving only what changed, and a candidate's answer carried to the pool clip it became.
#include <gtest/gtest.h>

#include "common/json.h"
#include "toolkit/stockreel/pool_fixture.h"
#include "toolkit/stockreel/judging/captions.h"
#include "toolkit/stockreel/judging/describe.h"
#include "toolkit/stockreel/registry/registry.h"

namespace {

using namespace stockreel;
using namespace pool_test;
using kv::json::Json;

const std::string SHA = std::string(40, 'a');

// A Candidate is a shared pointer, so each call hands out an object of its own, which a test can
// change without touching another's.
Candidate record(const Json& fields) {
    return std::make_shared<Json>(fields);
}

// A missing ledger has to read as an empty text; the row without a file relies on it.
std::string ledger(const Pool& p) {
    return kv_test::slurp(p.clips / "_captions.json");
}

// Each row loads a ledger and then runs the forget step. Sentences go only when the file's
// question differs from this build's 8 and a judge answers: question 5 with two sentences gives
// forgotten = 2 and a rewritten file, while question 9 with no judge keeps both its sentence and
// its number. A file that cannot be read leaves an empty ledger set to question 8, but its bytes
// stay on disk.
TEST(CaptionsLedger, EachCaseOfALedgerOnDisk) {
    struct Case {
        const char* name;
        const char* file;  // nullptr: no file
        // What the callback tells the forget step, standing for a judge that does or does not
        // answer.
        bool judge_answers;
        std::vector<std::string> keys;  // after load and forget
        // Header numbers as they stand in memory after both steps. Numbers are read leniently: "8"
        // counts as 8 and 1.9 tiles as 1, and a missing number is 0, but "eight" spoils the whole
        // file, so its entry "k" is lost as well.
        std::int64_t judge, tiles, forgotten;
        const char* said;    // the start of what is printed, "" for nothing
        const char* after;   // the file after the forget step; nullptr: as it was (or still missing)
    };
    const Case cases[] = {
        {"no file: the question is set, nothing written", nullptr, true, {}, 8, 0, 0, "", nullptr},
        {"a version-1 file of question 8", R"({"version": 1, "judge": 8, "captions": {"a/01.mp4": {"desc": "owl"}}})",
         true, {"a/01.mp4"}, 8, 0, 0, "", nullptr},
        {"question 5 with a judge answering: every sentence forgotten",
         R"({"version": 2, "judge": 5, "tiles": 1, "captions": {"a/01.mp4": {"desc": "owl"}, "pexels:1": {"desc": "sky"}}})",
         true, {}, 8, 1, 2,
         "  picture judge: its question changed with this update (question 5 -> 8) - the 2 sentence(s) it wrote "
         "before are forgotten; every clip of the pool is described again and judged by the rules now in force "
         "(judge 8: the judge now takes",
         R"({"version": 2, "judge": 8, "tiles": 1, "captions": {}})"},
        {"no question and a judge answering", R"({"captions": {"a/01.mp4": {"desc": "owl"}}})", true, {}, 8, 0, 1,
         "  picture judge: its question changed with this update (question 0 -> 8)",
         R"({"version": 2, "judge": 8, "tiles": 0, "captions": {}})"},
        {"question 9 with no judge: kept as it is", R"({"judge": 9, "captions": {"a/01.mp4": {"desc": "owl"}}})",
         false, {"a/01.mp4"}, 9, 0, 0, "", nullptr},
        {"an entry that is no object is dropped",
         R"({"judge": 8, "captions": {"a/01.mp4": "owl", "a/02.mp4": {"desc": "sky"}, "a/03.mp4": [1]}})", true,
         {"a/02.mp4"}, 8, 0, 0, "", nullptr},
        {"header numbers: a text of digits and a fraction", R"({"judge": "8", "tiles": 1.9, "captions": {"k": {}}})",
         true, {"k"}, 8, 1, 0, "", nullptr},
        {"a byte-order mark is read past", "\xEF\xBB\xBF{\"judge\": 8, \"captions\": {\"k\": {\"desc\": \"owl\"}}}",
         true, {"k"}, 8, 0, 0, "", nullptr},
        {"not JSON", R"({"judge": 8, "captions": {)", true, {}, 8, 0, 0, "   captions file not read (starting afresh): ",
         nullptr},
        {"a header that is no number", R"({"judge": "eight", "captions": {"k": {}}})", true, {}, 8, 0, 0,
         "   captions file not read (starting afresh): its \"judge\" is no whole number: \"eight\"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pool p;
        fs::create_directories(p.clips);
        if (c.file) kv_test::spit(p.clips / "_captions.json", c.file);
        int asked = 0;
        // No row expects -1, so a forget step that never ran cannot pass for one that forgot
        // nothing.
        std::int64_t forgotten = -1;
        const std::string out = said([&] {
            _load_captions();
            // The callback counts its calls because asking a judge can cost a request; the step
            // may ask once at most, and a row whose question already matches is free not to ask.
            forgotten = _forget_old_captions([&] {
                ++asked;
                return c.judge_answers;
            });
        });
        std::vector<std::string> keys;
        for (auto it = state().CAPTIONS.begin(); it != state().CAPTIONS.end(); ++it) keys.push_back(it.key());
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(state().CAPTIONS_JUDGE, c.judge);
        EXPECT_EQ(state().CAPTIONS_TILES, c.tiles);
        EXPECT_EQ(forgotten, c.forgotten);
        EXPECT_LE(asked, 1);
        // rfind with position 0 is a test for a prefix. An empty prefix fits any text, so the rows
        // that must stay silent need the exact comparison that follows.
        EXPECT_EQ(out.rfind(c.said, 0), 0u) << out;
        if (*c.said == '\0') {
            EXPECT_EQ(out, "");
        }
        // The file must hold the rewritten text if the row gives one, else the very bytes it began
        // with, else nothing at all. An entry dropped in memory therefore does not cause a write
        // by itself.
        EXPECT_EQ(ledger(p), c.after ? c.after : c.file ? c.file : "");
    }
}

TEST(CaptionsLedger, SavedByteForByteAndOnlyWhenChanged) {
    Pool p;
    fs::create_directories(p.clips);
    _load_captions();
    // With no file on disk this only sets the question to 8, which the saved header carries; the
    // failed-save test below skips the step and gets "judge": 0.
    _forget_old_captions([] { return true; });
    state().CAPTIONS_TILES = 1;
    // Fields are saved in the order they are put in, not sorted, so the order here is part of the
    // bytes compared with the fixture.
    state().CAPTIONS["c01_owls/01.mp4"] = Json{{"desc", "An owl on a branch at night."},
                                              {"things", "owl, branch, moon"},
                                              {"sha", SHA},
                                              {"tiles", {"a branch", "the moon", "dark leaves", "an owl's face"}},
                                              {"frame", 0.4}};
    // An é and a character beyond U+FFFF check how text outside ASCII is written. "things" is kept
    // even when empty.
    state().CAPTIONS["pexels:123"] = Json{{"desc", "A caf\u00e9 terrace \U0001F319"}, {"things", ""}};
    // Writing into CAPTIONS directly does not raise the flag, and a flush without it writes
    // nothing.
    state().CAPTIONS_DIRTY = true;
    _flush_captions();
    const std::string fixture = kv_test::slurp(fs::path(KV_TEST_DIR) / "fixtures" / "captions_ledger.json");
    // Stops here when the fixture is not found, rather than reporting a difference in the ledger.
    ASSERT_FALSE(fixture.empty());
    EXPECT_EQ(ledger(p), fixture);
    EXPECT_FALSE(state().CAPTIONS_DIRTY);

    // A flush with nothing changed writes nothing; the file read again is the same ledger.
    set_time(p.clips / "_captions.json", 1e9);
    _flush_captions();
    // The file's time was set far into the past, so any write, even one of the same bytes, would
    // show as a newer time.
    EXPECT_EQ(kv::fs::mtime(p.clips / "_captions.json"), 1e9);
    _load_captions();
    // captions_text() gives the text a save would write, so the round trip is checked without
    // touching the file.
    EXPECT_EQ(captions_text(), fixture);
}

TEST(CaptionsLedger, AFailedSaveIsWrittenAtTheNextFlush) {
    Pool p;
    // A folder holding a file in the ledger's place cannot be replaced, for root too.
    kv_test::spit(p.clips / "_captions.json" / "held", "x");
    state().CAPTIONS["k"] = Json{{"desc", "owl"}, {"things", ""}};
    state().CAPTIONS_DIRTY = true;
    const std::string out = said(_flush_captions);
    EXPECT_EQ(out.rfind("   captions file not written: ", 0), 0u) << out;
    // The flag must outlive the failure. If it were cleared, the next flush would see nothing to
    // do and the sentence would be lost when the run ends.
    EXPECT_TRUE(state().CAPTIONS_DIRTY);
    fs::remove_all(p.clips / "_captions.json");
    // With the folder out of the way the same flush succeeds, and says nothing about it.
    EXPECT_EQ(said(_flush_captions), "");
    EXPECT_EQ(ledger(p), R"({"version": 2, "judge": 0, "tiles": 0, "captions": {"k": {"desc": "owl", "things": ""}}})");
    EXPECT_FALSE(state().CAPTIONS_DIRTY);
}

// The answer is copied under the clip's path with the file's SHA added, and the candidate's own
// entry stays.
TEST(CaptionsLedger, ACandidatesAnswerFollowsItIntoThePool) {
    Pool p;
    state().CAPTIONS["pexels:5"] = Json{{"desc", "owl"}, {"things", "owl"}, {"tiles", {"a", "b", "c", "d"}}, {"frame", 0.4}};
    copy_caption(record({{"vid", "pexels:5"}, {"url", "https://x.org/a.mp4"}}), "c01_owls/01.mp4", SHA);
    // The texts are compared so that the place of "sha", between "things" and "tiles", counts too.
    EXPECT_EQ(state().CAPTIONS["c01_owls/01.mp4"].dump(),
              Json({{"desc", "owl"}, {"things", "owl"}, {"sha", SHA}, {"tiles", {"a", "b", "c", "d"}}, {"frame", 0.4}})
                  .dump());
    EXPECT_TRUE(state().CAPTIONS.contains("pexels:5"));
    EXPECT_TRUE(state().CAPTIONS_DIRTY);

    // Lowered by hand, so that the check below sees only what the second copy does. A candidate
    // with no sentence must neither create an empty entry nor cause a save.
    state().CAPTIONS_DIRTY = false;
    copy_caption(record({{"vid", "pexels:6"}}), "c01_owls/02.mp4", SHA);
    EXPECT_FALSE(state().CAPTIONS.contains("c01_owls/02.mp4"));
    EXPECT_FALSE(state().CAPTIONS_DIRTY);
}

// The key is the record's "vid" when that is not empty, even if the address points to another
// library. Otherwise a Pexels address gives its number, so ".../video-files/5/a.mp4" becomes
// "pexels:5"; any other address is the key itself, and a record with neither gives an empty key.
TEST(CaptionsLedger, TheCandidateKey) {
    struct Case {
        Json record;
        const char* key;
    };
    const Case cases[] = {
        {{{"vid", "pixabay:9"}, {"url", "https://videos.pexels.com/video-files/5/a.mp4"}}, "pixabay:9"},
        {{{"vid", ""}, {"url", "https://videos.pexels.com/video-files/5/a.mp4"}}, "pexels:5"},
        {{{"url", "https://example.org/a.mp4"}}, "https://example.org/a.mp4"},
        {Json::object(), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(_candidate_key(record(c.record)), c.key) << c.record.dump();
    // A null candidate is allowed and has no key.
    EXPECT_EQ(_candidate_key(nullptr), "");
}

}  // namespace
