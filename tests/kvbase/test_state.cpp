/*
 * Exercises the saved state of one directory against real files in a temporary one. load builds a
 * State whose data is a JSON tree held in memory, and mark changes that tree before it writes
 * .korvane/state.json. The tests therefore look at two sides, the tree and the bytes on disk, and
 * at the cases where the two part: a state not yet marked, a damaged file and a save that fails.
 */
#include "kvbase/state.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/json.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using kv_test::slurp;
using kv_test::spit;
using kv_test::TempDir;
using namespace kvbase::state;

namespace {

// directory_iterator gives entries in no fixed order, so the names are sorted before a test
// compares them with a list. A missing directory throws.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST(State, Paths) {
    EXPECT_EQ(state_dir("/e"), "/e/.korvane");
    EXPECT_EQ(state_path("/e"), "/e/.korvane/state.json");
    EXPECT_EQ(log_dir("/e"), "/e/.korvane/logs");
    EXPECT_EQ(plan_dir("/e"), "/e/plan");
    // The time changes from run to run, so only its length is compared: 19 characters.
    EXPECT_EQ(now().size(), std::string("2026-01-01 00:00:00").size());
}

TEST(State, FreshStateWritesNothingUntilMarked) {
    TempDir ep;
    State s = load(ep.path.string(), 7, "Deep sea");
    EXPECT_EQ(s.data["number"], 7);
    EXPECT_EQ(s.data["topic"], "Deep sea");
    // Has to be looked at before note_for, which puts a record under steps.
    EXPECT_EQ(s.data["steps"], Json::object());
    EXPECT_EQ(s.data["history"], Json::array());
    EXPECT_FALSE(fs::exists(ep.path / ".korvane"));
    // Asking for the note of a step nobody marked answers "" and leaves a pending record in
    // memory; the next lines show that no file came of it.
    EXPECT_EQ(s.note_for("voice"), "");
    EXPECT_EQ(s.data["steps"]["voice"]["status"], "pending");
    EXPECT_FALSE(exists(ep.path.string()));
    s.mark("write", RUNNING);
    EXPECT_TRUE(exists(ep.path.string()));
}

TEST(State, DamagedFilesAreMovedAside) {
    // Two are valid JSON but no object, one is no JSON, and the last is an object holding a byte
    // that is not valid UTF-8. All four have to end the same way.
    for (const char* bad : {"[]", "null", "not json", "{\"a\": \"\xff\"}"}) {
        TempDir ep;
        spit(ep.path / ".korvane" / "state.json", bad);
        State s = load(ep.path.string(), 3);
        EXPECT_EQ(s.data["number"], 3) << bad;
        auto names = names_in(ep.path / ".korvane");
        ASSERT_EQ(names.size(), 1u) << bad;
        EXPECT_EQ(names[0].rfind("state.json.damaged-", 0), 0u);
        EXPECT_EQ(names[0].size(), std::string("state.json.damaged-20260101-120000").size());
        // The moved file keeps the damaged bytes exactly, so nothing the user had is lost.
        EXPECT_EQ(slurp(ep.path / ".korvane" / names[0]), bad);
        s.mark("build", DONE);
        // The first mark writes a new state.json beside the one moved aside, which makes two
        // names.
        EXPECT_EQ(names_in(ep.path / ".korvane").size(), 2u);
    }
}

TEST(State, LoadKeepsWhatTheFileHolds) {
    TempDir ep;
    // A byte order mark in front is accepted. A null number and an empty topic count as not set,
    // so the arguments 7 and "T" fill them, while a key the program does not know stays.
    spit(ep.path / ".korvane" / "state.json",
         "\xEF\xBB\xBF{\"number\": null, \"topic\": \"\", \"mine\": 1, \"steps\": {}}");
    State s = load(ep.path.string(), 7, "T");
    EXPECT_EQ(s.data["number"], 7);
    EXPECT_EQ(s.data["topic"], "T");
    EXPECT_EQ(s.data["mine"], 1);
    spit(ep.path / ".korvane" / "state.json", R"({"number": 5, "topic": "kept"})");
    State t = load(ep.path.string(), 7, "other");
    EXPECT_EQ(t.data["number"], 5);
    EXPECT_EQ(t.data["topic"], "kept");
    // With no number and an empty topic passed in, the file's own values stand as well.
    EXPECT_EQ(load(ep.path.string(), std::nullopt, "").data["topic"], "kept");
}

TEST(State, MarkRecordsDurationsHistoryAndExtras) {
    TempDir ep;
    State s = load(ep.path.string(), 1, "caf\xC3\xA9");
    s.mark("voice", DONE, "ok", 812.34);
    // No seconds are given here, so the step's record keeps the 812.3 of the earlier mark, rounded
    // from 812.34, while the new history entry says 0.
    Json& rec = s.mark("voice", RUNNING);
    EXPECT_EQ(rec["seconds"], 812.3);
    EXPECT_EQ(s.data["history"][1]["seconds"], 0);
    s.mark("verify", DONE, "", 12.36);
    EXPECT_EQ(s.data["steps"]["verify"]["seconds"], 12.4);
    EXPECT_EQ(s.data["history"][2]["seconds"], 12.4);
    // A whole number is written as 5, not 5.0, which only the dumped text can show.
    s.mark("clips", DONE, "", 5);
    EXPECT_EQ(kv::json::dumps(s.data["steps"]["clips"]["seconds"]), "5");
    // The extras are laid over the record last: "at" replaces the time but keeps its place, and
    // "extra" goes to the end. The history entry takes the changed time and leaves "extra" out.
    s.mark("render", DONE, "n", 0, {{"extra", 1}, {"at", "then"}});
    const Json& r = s.data["steps"]["render"];
    std::vector<std::string> keys;
    for (auto it = r.begin(); it != r.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"status", "at", "seconds", "note", "extra"}));
    EXPECT_EQ(r["at"], "then");
    const Json& h = s.data["history"].back();
    EXPECT_EQ(h["at"], "then");
    EXPECT_FALSE(h.contains("extra"));
    std::vector<std::string> hkeys;
    for (auto it = h.begin(); it != h.end(); ++it) hkeys.push_back(it.key());
    EXPECT_EQ(hkeys, (std::vector<std::string>{"at", "step", "status", "note", "seconds"}));

    std::string text = slurp(ep.path / ".korvane" / "state.json");
    EXPECT_NE(text.find("caf\\u00e9"), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
    // The top of the file is compared as text, because its indent and key order are part of what
    // is kept.
    EXPECT_EQ(text.rfind("{\n  \"state_version\": 1,\n  \"number\": 1,", 0), 0u);
    EXPECT_EQ(kv::json::parse(text), s.data);
}

TEST(State, HistoryIsTrimmed) {
    TempDir ep;
    State s = load(ep.path.string());
    // Notes run from "0" to "200", one more than the 200 entries kept, so the oldest is dropped
    // and "1" becomes the first.
    for (int i = 0; i < 201; ++i) s.mark("build", RUNNING, std::to_string(i));
    EXPECT_EQ(s.data["history"].size(), 200u);
    EXPECT_EQ(s.data["history"][0]["note"], "1");
}

TEST(State, ConcurrentSavesAlwaysLeaveAWholeFile) {
    TempDir ep;
    std::string ep_dir = ep.path.string();
    State shared = load(ep_dir, 1, "t");
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::thread reader([&] {
        while (!stop) {
            auto text = slurp(ep.path / ".korvane" / "state.json");
            // An empty read is passed over rather than counted as damage, since the reader may
            // look before the first save.
            if (text.empty()) continue;
            if (!kv::json::try_parse(text).ok()) ++bad;
        }
    });
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w) {
        writers.emplace_back([&, w] {
            // Two threads share one State; two stand for other processes with their own copy.
            if (w < 2) {
                for (int i = 0; i < 50; ++i) shared.mark("voice", RUNNING, std::to_string(i));
            } else {
                State own = load(ep_dir);
                for (int i = 0; i < 50; ++i) own.mark("clips", RUNNING, std::to_string(i));
            }
        });
    }
    // The writers are joined before stop is set, so the reader keeps looking through all of the
    // saves.
    for (auto& t : writers) t.join();
    stop = true;
    reader.join();
    EXPECT_EQ(bad, 0);
    // Two threads with 50 marks each make 100, below the limit of 200, so a mark lost between them
    // would show. The marks of the other two threads go into their own copies.
    EXPECT_EQ(shared.data["history"].size(), 100u);
    auto names = names_in(ep.path / ".korvane");
    EXPECT_EQ(names, (std::vector<std::string>{"state.json"}));  // no temporary file left behind
}

TEST(State, FailedSaveKeepsTheEarlierFileAndTheChangeInMemory) {
    TempDir ep;
    State s = load(ep.path.string());
    s.mark("write", DONE);
    std::string before = slurp(ep.path / ".korvane" / "state.json");
    // A lone 0xFF byte can sit in the tree but fails when the tree is turned into text. mark has
    // already changed memory by then, so the step reads as running while the file keeps its
    // earlier bytes.
    s.data["bad"] = std::string("\xff");  // cannot be written as JSON
    EXPECT_ANY_THROW(s.mark("build", RUNNING));
    EXPECT_EQ(slurp(ep.path / ".korvane" / "state.json"), before);
    EXPECT_EQ(s.data["steps"]["build"]["status"], "running");
}
