// A folder's pool: its clips measured by Debian's ffmpeg, graded and tied to their searches, probed once per
// path text; and the clips a card may borrow.

#include "support/capture.h"
#include "toolkit/montager/episode.h"

namespace montager_test {
namespace {

using montager::mod;
using montager::PoolEntry;

// Names keep the pool's own order, so comparing them checks the sorting as well as the choice of
// clips.
std::vector<std::string> clips_of(const montager::Pool& pool) {
    std::vector<std::string> out;
    for (const PoolEntry& e : pool) out.push_back(fs::path(e.clip).filename().string());
    return out;
}

class PoolProbe : public Episode {
  protected:
    PoolProbe() {
        const fs::path c = ep / "clips/c01_card";
        // The 1.5 s and 2.0 s clips must both be dropped. The 2.0 s one pins the limit: exactly
        // two seconds is not long enough.
        make_clip(c / "01.mp4", 1.5);
        make_clip(c / "02.mp4", 2.0);
        make_clip(c / "03.mp4", 2.5);
        // All four are copies of the 2.5 s clip, so length cannot decide their fate. The names do:
        // the hidden one is dropped, and the capital extension still counts.
        for (const char* name : {"B.mp4", "a.mp4", "X.MP4", ".hidden.mp4"}) fs::copy_file(c / "03.mp4", c / name);
        fs::create_directories(c / "sub.mp4");
        kv_test::spit(c / "notes.txt", "not a clip");
        // A link is followed to its target: this one is listed under its own name, while the
        // dangling one below is left out.
        fs::create_symlink(c / "03.mp4", c / "link.mp4");
        fs::create_symlink(c / "none.mp4", c / "dead.mp4");
        Json row = Json::array();
        // Fourteen empty fields, 0 to 13. The lines below fill 8 to 12, and field 13 stays empty.
        for (int i = 0; i < 14; ++i) row.push_back("");
        row[8] = "a";
        row[9] = 2;
        row[10] = "subject";
        row[11] = "yes";
        row[12] = "eel";
        // 03.mp4 alone gets a row, which leaves B.mp4 to show what an unregistered clip looks
        // like.
        write("clips/_used_sources.json", kv::json::dumps(Json{{"files", {{"c01_card/03.mp4", row}}}}));
        // The entry is tied to the clip twice: "card" is the folder c01_card without its prefix,
        // and "eel" is the search in field 12.
        write("plan/spans.json", R"([{"footage": "card", "passages": {"eel": [4, 5]},
                                     "sentences": {"eel": ["An eel hunts."]}}])");
        start();
    }
};

TEST_F(PoolProbe, TheFoldersClipsLongerThanTwoSecondsInByteOrder) {
    const std::string folder = mod().CLIPS + "/c01_card";
    const auto& pool = montager::probe_pool(folder);
    // Byte order puts digits before capitals and capitals before small letters, so X.MP4 comes
    // ahead of a.mp4.
    EXPECT_EQ(clips_of(pool), (std::vector<std::string>{"03.mp4", "B.mp4", "X.MP4", "a.mp4", "link.mp4"}));
    ASSERT_FALSE(pool.empty());
    const PoolEntry& graded = pool[0];
    EXPECT_EQ(graded.clip, folder + "/03.mp4");
    EXPECT_NEAR(graded.duration, 2.5, 0.05);
    EXPECT_EQ(graded.tier, 2);
    EXPECT_EQ(graded.why, "subject");
    EXPECT_EQ(graded.belongs, "yes");
    EXPECT_EQ(graded.chunks, (std::vector<long long>{4, 5}));
    // The sentence comes back as a key: lower case and without its full stop.
    EXPECT_EQ(graded.sentences, (std::vector<std::string>{"an eel hunts"}));
    EXPECT_EQ(graded.fields, 7);
    // No registry row: unmeasured, nothing on record.
    EXPECT_EQ(pool[1], (PoolEntry{folder + "/B.mp4", pool[1].duration, std::nullopt, "", "", {}, {}, 7}));
}

TEST_F(PoolProbe, AFolderIsProbedOncePerSpelling) {
    const std::string folder = mod().CLIPS + "/c01_card";
    const auto& first = montager::probe_pool(folder);
    // From now on a logging stand-in measures: the same spelling measures nothing, another spelling does.
    const fs::path log = dir.path / "ran.log";
    FakeTool five;
    five.report = "  Duration: 00:00:05.00, start: 0.0\n";
    mod().FFMPEG = fake_tool(dir.path / "bin", "ffmpeg", five, log).string();
    // Comparing addresses shows that the stored pool itself is returned, not an equal one measured
    // again.
    EXPECT_EQ(&montager::probe_pool(folder), &first);
    EXPECT_FALSE(fs::exists(log));
    // The trailing slash names the same folder but is a different text, so it is measured afresh.
    const auto& again = montager::probe_pool(folder + "/");
    EXPECT_TRUE(fs::exists(log));
    // The fake reports 5 s for whatever it is given, so 01.mp4 and 02.mp4 now pass the length
    // limit: the earlier five plus two.
    EXPECT_EQ(again.size(), 7u);
    // The trailing slash of the folder is not doubled in the clip's path.
    EXPECT_EQ(again.at(0).clip, folder + "/01.mp4");
    EXPECT_EQ(again.at(0).duration, 5.0);
}

TEST_F(Episode, AFileWithNoPictureIsLeftOutOfThePoolAndNamed) {
    const fs::path c = ep / "clips/c01_card";
    make_clip(c / "01.mp4", 3.0);
    fs::create_directories(c);
    // Four seconds of sound alone: long enough for the pool, so the lack of a picture is what must
    // keep it out.
    const auto sound = kv::proc::run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=4", "-c:a",
                                      "aac", (c / "02.mp4").string()});
    ASSERT_EQ(sound.code, 0) << sound.output;
    start();
    ASSERT_FALSE(mod().FFPROBE.empty()) << "ffprobe is part of Debian's ffmpeg";
    // Capturing starts after the set-up, so the text compared below is what probing the pool
    // printed.
    kv_test::CapturedStdout captured;
    const auto& pool = montager::probe_pool(mod().CLIPS + "/c01_card");
    const std::string said = captured.take();
    EXPECT_EQ(clips_of(pool), std::vector<std::string>{"01.mp4"});
    EXPECT_EQ(said, "  pool: c01_card/02.mp4 left out - ffprobe finds no picture in it\n");
}

TEST_F(Episode, AMissingFolderHasAnEmptyPool) {
    start();
    EXPECT_TRUE(montager::probe_pool(mod().CLIPS + "/c09_none").empty());
    // The second call covers the repeated question, where an empty result may already be stored.
    EXPECT_TRUE(montager::probe_pool(mod().CLIPS + "/c09_none").empty());
}

TEST_F(Episode, WhatACardMayBorrow) {
    // Nine fields make the shortest row that reaches field 8, which holds the rung.
    auto row = [](const char* rung) {
        Json r = Json::array();
        for (int i = 0; i < 9; ++i) r.push_back("");
        r[8] = rung;
        return r;
    };
    const Json files = {{"c01_eel/1.mp4", row("a")}, {"c01_eel/2.mp4", row("s")}, {"c01_eel/3.mp4", row("b")},
                        {"c01_eel/4.mp4", row("c")}, {"c01_eel/5.mp4", row("")},  {"c03_reef/1.mp4", row("a")},
                        {"kelp/1.mp4", row("s")}};
    write("clips/_used_sources.json", kv::json::dumps(Json{{"files", files}}));
    start();
    montager::Pool all;
    // c01_eel/6.mp4 has no row above: a clip placed without a record. None of these files exist,
    // as the pool is built by hand and not probed.
    for (const char* rel : {"c01_eel/1.mp4", "c01_eel/2.mp4", "c01_eel/3.mp4", "c01_eel/4.mp4", "c01_eel/5.mp4",
                            "c01_eel/6.mp4", "c03_reef/1.mp4", "kelp/1.mp4"}) {
        PoolEntry e;
        e.clip = mod().CLIPS + "/" + rel;
        e.duration = 5.0;
        all.push_back(e);
    }
    auto rels = [](const montager::Pool& pool) {
        std::vector<std::string> out;
        for (const PoolEntry& e : pool) out.push_back(montager::_rel_of(e.clip));
        return out;
    };
    // From c01_eel, which is not in the list, rungs a, s and b are withheld, while c, an empty
    // rung and no row may be borrowed. The folders in the list lend their clips whatever the rung:
    // c03_reef has an a and kelp an s.
    EXPECT_EQ(rels(montager::borrowable(all, {"kelp", "c03_reef"})),
              (std::vector<std::string>{"c01_eel/4.mp4", "c01_eel/5.mp4", "c01_eel/6.mp4", "c03_reef/1.mp4",
                                        "kelp/1.mp4"}));
    // With no folders listed, the rung decides alone, so the reef and kelp clips drop out too.
    EXPECT_EQ(rels(montager::borrowable(all, {})),
              (std::vector<std::string>{"c01_eel/4.mp4", "c01_eel/5.mp4", "c01_eel/6.mp4"}));
    EXPECT_TRUE(montager::borrowable({}, {"kelp"}).empty());
}

}  // namespace
}  // namespace montager_test
