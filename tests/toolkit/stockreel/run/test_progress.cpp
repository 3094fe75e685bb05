/*
 * Checks the one-line JSON record that _write_progress leaves in clips/_progress.json. A test
 * fills the run state, and where needed the registry rows, clip folders and service calls the
 * record draws on, then writes and reads the file back. The write ends in a rename, so one that
 * fails leaves the earlier record whole, and it prints nothing either way.
 */
#include "toolkit/stockreel/grades/progress.h"

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "toolkit/stockreel/accounts_fixture.h"
#include "common/re.h"
#include "toolkit/stockreel/registry/registry.h"

using namespace stockreel;
using accounts_test::Accounts;
using accounts_test::graded;
using accounts_test::Json;
namespace fs = std::filesystem;

namespace {

class Progress : public Accounts {
  protected:
    std::string written() const { return kv_test::slurp(clips / "_progress.json"); }
    Json record() const { return kv::json::parse(written()); }
    // The record's text with its time of writing masked.
    std::string masked() const { return kv::re::sub(R"("at": [0-9.e+]+\}$)", "\"at\": AT}", written()); }
    void clip(const std::string& rel) const { kv_test::spit(clips / rel, "v"); }
};

TEST_F(Progress, AFixedStateGivesTheCommittedLine) {
    auto& s = state();
    kv::clock::set_fixed(kv::clock::from_seconds(1800000000.25));
    // The second name holds a UTF-8 letter outside ASCII, so the text comparison also pins how
    // such names are written.
    s.CREATURES = {card("c01_otter", {"otter"}), card("c02_h\xc3\xa9ron", {"heron"})};
    s.SPAN_CHUNKS = {{"c01_otter", 1}, {"c02_h\xc3\xa9ron", 1}};
    rows("c01_otter", 4, [](int i) { return graded(i == 1 ? 0 : i == 2 ? 1 : 2); });
    rows("c02_h\xc3\xa9ron", 3, [](int) { return graded(1); });  // floor 2, no clip of its own: thin
    clip("c01_otter/01.mp4");
    clip("c01_otter/02.MP4");
    clip("c01_otter/notes.txt");
    clip("c02_h\xc3\xa9ron/01.mp4");
    clip("stray.mp4");  // not in a folder: not counted
    s.JUDGE.on = true;
    s.JUDGE.frames = 40;
    s.JUDGE.refused = 3;
    s.JUDGE.tiled = 2;
    s.JUDGE.by_tile = 1;
    s.JUDGE.asked = 12;
    s.JUDGE.t_looks = 4.5;
    s.MONTH_OUT = {{"pexels", 1e300}};
    services().script_sentences_in_order = [] {
        return std::vector<SentenceInChunk>{{"k1", "One.", 1}, {"k2", "Two.", 1}, {"k3", "Three.", 2}};
    };
    // The three sentences cover three cases: k1 has a clip, k2 has an empty list and k3 has no
    // entry at all.
    services().read_picks = [] { return Json{{"sentences", {{"k1", {"c01_otter/01.mp4"}}, {"k2", Json::array()}}}}; };

    const std::string out = printed_by([&] { _write_progress("depth pass", 2, 5, "c02_h\xc3\xa9ron", 30); });
    EXPECT_EQ(out, "");
    // Compared byte for byte, so key order and number format count. The record has no line break,
    // so the fixture file must not end in one either. The time is masked here and checked by
    // itself on the next line.
    EXPECT_EQ(masked(), kv_test::slurp(fs::path(KV_TEST_DIR) / "fixtures" / "accounts" / "progress_line.txt"));
    EXPECT_NEAR(record()["at"].get<double>(), 1800000000.25, 1e-6);
    EXPECT_EQ(written().find('\n'), std::string::npos);
}

TEST_F(Progress, EdgeRecords) {
    auto& s = state();
    // No judge asked, no sentences, no month spent.
    _write_progress("coverage pass", 0, 3, "", 12);
    Json r = record();
    EXPECT_EQ(r["judge"].dump(), R"({"on":false,"frames":0,"refused":0,"tiled":0,"by_tile":0,"looked":0})");
    EXPECT_EQ(r["month_out"], Json::object());
    EXPECT_EQ(r["sentences"], 0);
    EXPECT_EQ(r["sentences_shot"], 0);
    EXPECT_EQ(r["done"], false);

    // Asked but never looked side by side: looked stays 0.
    s.JUDGE.on = false;
    s.JUDGE.asked = 9;
    // Nine were asked, but with the judge off and no seconds spent looking the record must still
    // say 0.
    s.JUDGE.t_looks = 0.0;
    _write_progress("depth pass", 1, 3, "c01_otter", 12);
    EXPECT_EQ(record()["judge"]["looked"], 0);

    // The last record.
    _write_progress("done", 0, 0, "", 12, true);
    r = record();
    EXPECT_EQ(r["pass"], "done");
    EXPECT_EQ(r["done"], true);

    // clips/ itself cannot be listed: no clip counted.
    s.CLIPS_DIR = ep / "nowhere";
    // The record is built without being written, since the folder it would be written to does not
    // exist.
    EXPECT_EQ(progress_record("depth pass", 0, 0, "", 0)["clips"], 0);
}

TEST_F(Progress, AWriteThatCannotBeMadeLeavesTheOldRecordAndSaysNothing) {
    _write_progress("coverage pass", 0, 3, "", 12);
    const std::string before = written();
    set_rename_hook([](const fs::path&, const fs::path&) { return EIO; });
    EXPECT_EQ(printed_by([] { _write_progress("depth pass", 1, 3, "x", 12); }), "");
    // The hook must be out again before the next part, which needs the real rename to meet a real
    // folder.
    set_rename_hook(nullptr);
    EXPECT_EQ(written(), before);

    // A folder in the file's place.
    fs::remove(clips / "_progress.json");
    // The folder is not empty, so a file cannot be renamed over it and it cannot be removed as an
    // empty one.
    fs::create_directories(clips / "_progress.json" / "inside");
    EXPECT_EQ(printed_by([] { _write_progress("depth pass", 1, 3, "x", 12); }), "");
    EXPECT_TRUE(fs::is_directory(clips / "_progress.json" / "inside"));
    // A failed write must also clear away its temporary file: nothing may stand beside the folder.
    for (const auto& e : fs::directory_iterator(clips)) EXPECT_EQ(e.path().filename(), "_progress.json");
}

}  // namespace
