// What `episode` refuses to write and what it keeps, through the front end on the demo episode: a file that
// a symbolic link leads out of the episode, a state file that cannot be read, and the installed toolkit,
// which is made of copies of its own.
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/text.h"
#include "kvbase/demo_fixture.h"
#include "support/wait.h"

namespace {

using namespace kvtest;
using ::testing::HasSubstr;

struct GuardDemo : Demo {
    GuardDemo() {
        Json settings = kv::json::load(config);
        settings["genre_dir"] = (fs::path(KV_SOURCE_DIR) / "genres").string();
        write_file(config, settings.dump(2));
        write_file(ep / "brief.json", R"({"topic": "The Salt Marsh at Dusk", "genre": "demo_short"})");
    }
};

// A second episode written by copy and paste: `paste(stage)` adds the demo's canned reply for it.
struct PastedEpisode {
    const GuardDemo& d;
    fs::path ep = d.ws / "Episode2";
    explicit PastedEpisode(const GuardDemo& demo) : d(demo) {
        auto made = kv::proc::run({EPISODE_PROGRAM.string(), "new", "The Beech Wood at Dusk", "--genre",
                                   "demo_short", "--number", "2", "--config", d.config.string()},
                                  {}, kv::proc::after(kv_test::WAIT_CEILING));
        EXPECT_EQ(made.code, 0) << made.output;
    }
    void paste(const std::string& stage) const {
        const fs::path reply = ep / "NEXT STEP - PASTE THE REPLY HERE.txt";
        write_file(reply,
                   *kv::fs::read_bytes(reply) +
                       *kv::fs::read_bytes(fs::path(KV_SOURCE_DIR) / "samples" / "demo" / (stage + ".txt")));
    }
};

TEST(Guarded, AFileLinkedOutOfTheEpisodeIsRefusedNamingIt) {
    GuardDemo d;
    PastedEpisode p(d);
    p.paste("plan");
    ASSERT_EQ(d.episode({"write", "2"}).code, 0);
    // The narration, which the next accepted part rewrites, made a link to a file outside the episode.
    const fs::path narration = p.ep / "NARRATION SCRIPT.txt";
    const fs::path outside = d.tmp.path / "elsewhere.txt";
    const std::string theirs = *kv::fs::read_bytes(narration);
    write_file(outside, theirs);
    fs::remove(narration);
    fs::create_symlink(outside, narration);
    p.paste("part1");
    auto r = d.episode({"write", "2"});
    // Refused before any work, naming the file and where it leads.
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_THAT(r.output, HasSubstr("FAILED  episode 2 is not ready to write"));
    EXPECT_THAT(r.output,
                HasSubstr("why  : it still needs: " + narration.string() +
                          " is a file of the episode, not a symbolic link that leads out of it (to " +
                          outside.string() + ")"));
    EXPECT_THAT(r.output, HasSubstr("next : put the file itself in place of the link " + narration.string()));
    EXPECT_EQ(*kv::fs::read_bytes(outside), theirs);
    EXPECT_FALSE(fs::exists(p.ep / "plan" / "ep2_p1.txt"));
    EXPECT_TRUE(fs::is_symlink(narration));

    // A link that stays inside the episode is written through, and stays a link.
    const fs::path inside = p.ep / "notes" / "narration.txt";
    write_file(inside, theirs);
    fs::remove(narration);
    fs::create_symlink(inside, narration);
    r = d.episode({"write", "2"});
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_TRUE(fs::is_symlink(narration));
    EXPECT_THAT(*kv::fs::read_bytes(inside), HasSubstr("CHUNK 1"));
}

TEST(Guarded, AWholeScriptPastedWithoutChunkLinesIsNamedAndKept) {
    GuardDemo d;
    PastedEpisode p(d);
    const fs::path narration = p.ep / "NARRATION SCRIPT.txt";
    std::string words;
    for (const std::string& line :
         kv::text::split(*kv::fs::read_text(fs::path(KV_SOURCE_DIR) / "samples" / "demo" / "script.txt"), "\n"))
        if (line.rfind("CHUNK", 0) != 0) words += line + "\n";
    write_file(narration, *kv::fs::read_bytes(narration) + words);
    const auto r = d.episode({"write", "2"});
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_THAT(r.output, ::testing::ContainsRegex(
                              "NARRATION SCRIPT\\.txt holds [0-9,]+ words below its header but no CHUNK line, so "
                              "they are not read as a whole script: a whole script is its chunks in order, each "
                              "starting on a line of its own that reads CHUNK 1, CHUNK 2, CHUNK 3 \\.\\.\\. - "
                              "the words are kept"));
    EXPECT_THAT(*kv::fs::read_bytes(narration), HasSubstr(words));
}

TEST(Guarded, AStateFileThatCannotBeReadIsAnErrorAndIsKept) {
    GuardDemo d;
    // A folder in the state file's place reads as an input/output failure, also for a root user.
    const fs::path state = d.ep / ".korvane" / "state.json";
    fs::create_directories(state);
    write_file(state / "inside", "x");
    auto r = d.episode({"build", "1"});
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_THAT(r.output, HasSubstr("FAILED  the state file of episode 1 cannot be read"));
    EXPECT_THAT(r.output, HasSubstr(state.string()));
    EXPECT_TRUE(fs::exists(state / "inside"));
    for (const auto& e : fs::directory_iterator(d.ep / ".korvane"))
        EXPECT_THAT(e.path().filename().string(), ::testing::Not(HasSubstr("damaged")));

    // A damaged one is set aside, and the run says where in one line.
    fs::remove_all(state);
    write_file(state, "{ not json");
    r = d.episode({"build", "1"});
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("could not be read as JSON and was set aside as state.json.damaged-"));
    EXPECT_TRUE(kv::json::try_load(state).ok());
}

TEST(Guarded, TheInstalledToolkitIsMadeOfCopiesOfItsOwn) {
    GuardDemo d;
    auto r = d.episode({"build", "1"});
    ASSERT_EQ(r.code, 0) << r.output;
    const fs::path mine = d.ep / "montager", toolkit = d.templates / "montager";
    struct stat a {
    }, b{};
    ASSERT_EQ(::stat(mine.c_str(), &a), 0);
    ASSERT_EQ(::stat(toolkit.c_str(), &b), 0);
    EXPECT_NE(a.st_ino, b.st_ino);
    EXPECT_EQ(a.st_nlink, 1u);
    EXPECT_EQ(a.st_mode & 0777, b.st_mode & 0777);
    const std::string original = *kv::fs::read_bytes(toolkit);
    write_file(mine, "#!/bin/sh\necho edited here\n");
    EXPECT_EQ(*kv::fs::read_bytes(toolkit), original);

    // A rebuild puts the toolkit's bytes back where they differ and leaves the others as they are.
    const fs::path other = d.ep / "stockreel";
    struct stat before {};
    ASSERT_EQ(::stat(other.c_str(), &before), 0);
    r = d.episode({"build", "1"});
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(*kv::fs::read_bytes(mine), original);
    struct stat after {};
    ASSERT_EQ(::stat(other.c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
}

}  // namespace
