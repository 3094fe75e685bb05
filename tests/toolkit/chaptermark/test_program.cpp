// chaptermark as the render step runs it: the built program installed in a temporary episode folder whose
// takes and narrations common/wav wrote, with the build factory's own program as its kit builder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "common/wav.h"
#include "common/zip.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "toolkit/chaptermark/chapters.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(Ts, WholeSecondsHalfToEven) {
    const std::pair<double, const char*> rows[] = {
        {0.4, "0:00"},       {90.5, "1:30"},      {91.5, "1:32"},    {454.5, "7:34"},       {455.5, "7:36"},
        {3599.5, "1:00:00"}, {3725.4, "1:02:05"}, {3599.4, "59:59"}, {36000.0, "10:00:00"},
    };
    for (const auto& [sec, text] : rows) EXPECT_EQ(chaptermark::ts(sec), text) << sec;
}

// Lays out an episode folder with its own copy of the program, so a test can add takes, a plan or
// a kit builder and run the program as a separate process. State stays in the folder between runs
// of one test, and several tests build on that.
class Chaptermark : public ::testing::Test {
  protected:
    kv_test::TempDir dir{"kv-chaptermark"};
    fs::path ep = dir.path / "Episode7";
    fs::path out = ep / "output";
    fs::path text = ep / "chapters_timestamps.txt";
    fs::path kit = ep / "Episode7_YouTube_Kit.docx";

    void SetUp() override {
        fs::create_directories(out);
        fs::copy_file(KV_CHAPTERMARK, ep / "chaptermark");
    }
    // Writes silence of a chosen length at 8000 samples a second: 10 seconds are 80000 samples.
    // Just the length matters to the chapter times. A failed write is reported, but the ASSERT
    // leaves this helper and not the calling test.
    static void wav(const fs::path& p, double seconds) {
        kv::wav::Audio a;
        a.rate = 8000;
        a.channels = 1;
        a.samples.assign(static_cast<std::size_t>(seconds * 8000), 0);
        ASSERT_TRUE(kv::wav::write(p, a));
    }
    void takes(const std::vector<std::pair<int, double>>& list) {
        // Take numbers are padded to two digits, so take 1 becomes 01.wav, the name the program
        // looks for.
        for (const auto& [n, s] : list) wav(out / fmt::format("{:02d}.wav", n), s);
    }
    kv_test::Ran run(std::map<std::string, std::optional<std::string>> env = {}) {
        kv::proc::Options o;
        // The working directory is the parent of the episode folder, so the program has to find
        // its files beside itself and not in the current directory.
        o.cwd = dir.path;
        // Cleared first, so a value inherited from the shell that runs the tests cannot suppress
        // the rebuild. The loop below comes after it, so a test can still set the variable on
        // purpose.
        o.env_changes = {{"EPISODE_KIT_REBUILT", std::nullopt}};
        for (auto& [k, v] : env) o.env_changes[k] = v;
        return kv_test::run_program({(ep / "chaptermark").string()}, o);
    }
    // The factory's program installed as the episode's kit builder, with the episode's kit and map.
    void builder() {
        // `copy_file` throws when the target exists, so a test calls this once and later swaps the
        // builder by overwriting the file.
        fs::copy_file(KV_FACTORY, ep / "build_kit");
        kv_test::spit(ep / "kit.json", R"({"titleRecommended": "The Salt Marsh at Dusk"})");
        kv_test::spit(ep / "visual_map.json", R"({"episode": 7, "CREATURES": []})");
    }
    // The expected screen text. The program indents these lines by three spaces on screen; the
    // text file holds them without heading or indent.
    static std::string listing(const std::vector<std::string>& lines) {
        std::string s = "Chapters (also saved to chapters_timestamps.txt):\n";
        for (const auto& l : lines) s += "   " + l + "\n";
        return s;
    }
};

// Expected after the DONE line when no token was filled and no rebuild was tried. A run that did
// try one must not print it.
const std::string NO_TOKENS =
    "(No @@TSn@@ tokens found in a kit .docx - the .txt above is ready to paste.)\n";
const std::string DONE0 = "\nDONE. Updated 0 kit .docx + chapters_timestamps.txt.\n";

TEST_F(Chaptermark, ChapterTimesOnTheFinishedNarration) {
    // The first chapter is put at 0:00 whatever its chunk says. For the others, " 3 " counts as 3,
    // 2.7 is cut to 2, true is 1, and 9 and "4" lie beyond the takes and get the end time. Titles
    // that are not text are printed as well: null as None, a list as compact JSON.
    const std::string plan = R"([{"title": "Opening", "chunk": 3}, {"title": "Reeds", "chunk": 2},
        {"title": "Herons", "chunk": " 3 "}, {"title": "Night", "chunk": 9}, {"title": 12.5, "chunk": 2.7},
        {"title": null, "chunk": true}, {"title": ["a", 1], "chunk": "4"}])";
    // With takes of 10, 20 and 30 seconds, chunks 2 and 3 start at 10 and 30 of 60. A master of 66
    // seconds stretches that by 1.1 to 11 and 33; a joined narration of 120 doubles it to 20 and
    // 60. The master wins over the joined narration, and an unreadable master means no scaling at
    // all, even with a good joined narration beside it.
    const struct {
        const char* name;
        std::vector<std::pair<int, double>> takes;
        const char* master;  // "": none; "bad": unreadable; else seconds
        const char* raw;
        std::vector<std::string> lines;
    } cases[] = {
        {"scaled onto the master",
         {{1, 10}, {2, 20}, {3, 30}},
         "66",
         "1",
         {"0:00  Opening", "0:11  Reeds", "0:33  Herons", "1:06  Night", "0:11  12.5", "0:00  None",
          "1:06  [\"a\",1]"}},
        {"the joined narration without a master",
         {{1, 10}, {2, 20}, {3, 30}},
         "",
         "120",
         {"0:00  Opening", "0:20  Reeds", "1:00  Herons", "2:00  Night", "0:20  12.5", "0:00  None",
          "2:00  [\"a\",1]"}},
        {"an unreadable master: the plain starts",
         {{1, 10}, {2, 20}, {3, 30}},
         "bad",
         "120",
         {"0:00  Opening", "0:10  Reeds", "0:30  Herons", "1:00  Night", "0:10  12.5", "0:00  None",
          "1:00  [\"a\",1]"}},
        {"no narration; a gap ends the takes",
         {{1, 10}, {2, 20}, {4, 30}},
         "",
         "",
         {"0:00  Opening", "0:10  Reeds", "0:30  Herons", "0:30  Night", "0:10  12.5", "0:00  None",
          "0:30  [\"a\",1]"}},
    };
    for (const auto& c : cases) {
        // Starts each case from an empty folder. Otherwise 03.wav from the case before would close
        // the gap that the last case is about.
        fs::remove_all(out);
        fs::create_directories(out);
        kv_test::spit(ep / "chapters.json", plan);
        takes(c.takes);
        for (const auto& [name, what] :
             {std::pair{"episode_final_master.wav", c.master}, std::pair{"episode_final.wav", c.raw}}) {
            // Turned into a string because `what` is a plain pointer, and comparing it with a
            // literal would compare addresses. An empty `what` falls through both branches and no
            // file is written.
            if (std::string(what) == "bad")
                kv_test::spit(out / name, "RIFF but not a wave");
            else if (*what)
                wav(out / name, std::stod(what));
        }
        const auto r = run();
        EXPECT_EQ(r.code, 0) << c.name << r.err;
        EXPECT_EQ(r.out, listing(c.lines) + DONE0 + NO_TOKENS) << c.name;
        std::string file;
        for (const auto& l : c.lines) file += l + "\n";
        EXPECT_EQ(kv_test::slurp(text), file) << c.name;
    }

    // An empty plan: one empty line.
    kv_test::spit(ep / "chapters.json", "[]");
    // The takes of the last case are still in place, so the empty plan is the one thing that
    // changed.
    auto r = run();
    EXPECT_EQ(r.out, listing({}) + DONE0 + NO_TOKENS);
    EXPECT_EQ(kv_test::slurp(text), "\n");
}

// Follows the order of the program's own checks: first the plan, then the takes, then the content
// of both. Each step supplies what the step before lacked, so the run gets as far as the next
// stop.
TEST_F(Chaptermark, StopsOnMissingInputsAndFaults) {
    auto r = run();
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "Missing chapters.json next to this script.\n");

    kv_test::spit(ep / "chapters.json", R"([{"title": "Opening"}])");
    // The takes have to start at 01. With 02.wav alone the run of takes is empty, which counts as
    // no audio.
    takes({{2, 5}});
    r = run();
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "No output/NN.wav found - generate the audio first.\n");
    EXPECT_FALSE(fs::exists(text));

    takes({{1, 5}});
    const std::string why =
        "  why : chaptermark met an error it does not handle\n"
        "  next: fix what the line above names, then run the render step again\n";
    // In the first two plans record 1 has no chunk either, yet the message names chapter 2: the
    // first chapter needs none. The text "12.5" is refused although the number 2.7 is accepted in
    // the test above. The last plan would be a valid empty list without the three bytes in front.
    const struct {
        const char* name;
        std::string plan;
        const char* what;
    } faults[] = {
        {"a chunk with a fraction in text", R"([{"title": "A"}, {"title": "B", "chunk": "12.5"}])",
         "chapter 2 of chapters.json has no whole chunk number (\"12.5\")"},
        {"no chunk", R"([{"title": "A"}, {"title": "B"}])",
         "chapter 2 of chapters.json has no whole chunk number"},
        {"no title", R"([{"title": "A"}, {"chunk": 1}])", "chapter 2 of chapters.json has no title"},
        {"not a list of records", R"({"title": "A"})", "chapters.json is not a list of chapter records"},
        {"a byte-order mark", "\xEF\xBB\xBF[]", "chapters.json cannot be read as JSON"},
    };
    for (const auto& f : faults) {
        kv_test::spit(ep / "chapters.json", f.plan);
        r = run();
        EXPECT_EQ(r.code, 1) << f.name;
        // Nothing may reach standard output: the plan is checked in full before the listing is
        // printed or the text file is written.
        EXPECT_EQ(r.out, "") << f.name;
        EXPECT_THAT(r.err, HasSubstr(std::string("ERROR: ") + f.what)) << f.name;
        EXPECT_THAT(r.err, HasSubstr(why)) << f.name;
        EXPECT_FALSE(fs::exists(text)) << f.name;
    }
    // A take the length reader refuses.
    kv_test::spit(ep / "chapters.json", "[]");
    // The plan is valid by now, so the stop can come from nothing but the take.
    kv_test::spit(out / "01.wav", "joined");
    r = run();
    EXPECT_EQ(r.code, 1);
    EXPECT_THAT(r.err, HasSubstr("ERROR: " + (out / "01.wav").string() + " is not a WAV file")) << r.err;
    EXPECT_THAT(r.err, HasSubstr(why));
}

// One long sequence in which each run starts from the kit that the run before left behind, so the
// steps cannot be reordered.
TEST_F(Chaptermark, FillsTheKitThenHasItMadeAgainOnce) {
    takes({{1, 10}, {2, 20}});
    kv_test::spit(ep / "chapters.json", R"([{"title": "Opening"}, {"title": "Reeds", "chunk": 2}])");
    builder();
    // The builder needs chapters.json in place, and it has to run first so that the kit carries
    // tokens for the first fill.
    ASSERT_EQ(kv_test::run_program({(ep / "build_kit").string()}, {}).code, 0);
    const std::string filled = "  filled 2 timestamps into Episode7_YouTube_Kit.docx\n";
    const std::string shown = listing({"0:00  Opening", "0:10  Reeds"});

    auto r = run();
    EXPECT_EQ(r.out, shown + filled + "\nDONE. Updated 1 kit .docx + chapters_timestamps.txt.\n");
    EXPECT_THAT(*kv::zip::read_member(kit, "word/document.xml", 1 << 20), HasSubstr("0:10  Reeds"));

    // No token left: the builder makes the kit again, once, and the new one is filled.
    r = run();
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, shown + DONE0 +
                         "   no tokens left in the kit - regenerating it so the new times can be filled\n"
                         "  kit document: Episode7_YouTube_Kit.docx\n" +
                         filled + "DONE (after rebuild). Updated 1 kit .docx.\n");

    // A rebuild already happened in this process tree, or there is no builder: the text file is the answer.
    r = run({{"EPISODE_KIT_REBUILT", "1"}});
    EXPECT_EQ(r.out, shown + DONE0 + NO_TOKENS);
    // Kept so that the real builder can be put back after the shell script below has taken its
    // place.
    const std::string builder_bytes = kv_test::slurp(ep / "build_kit");
    fs::remove(ep / "build_kit");
    r = run();
    EXPECT_EQ(r.out, shown + DONE0 + NO_TOKENS);

    // A builder that fails and makes nothing: counted 0, still status 0, and no "(No @@TSn@@" line.
    kv_test::spit(ep / "build_kit", "#!/bin/sh\necho \"rebuilt=$EPISODE_KIT_REBUILT in $(pwd)\"\nexit 3\n");
    // The script is a newly made file, since the builder was removed above, and needs the execute
    // permission before it can be started.
    fs::permissions(ep / "build_kit", fs::perms::owner_all);
    r = run();
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, shown + DONE0 +
                         "   no tokens left in the kit - regenerating it so the new times can be filled\n"
                         "rebuilt=1 in " +
                         ep.string() + "\nDONE (after rebuild). Updated 0 kit .docx.\n");
    EXPECT_THAT(r.out, Not(HasSubstr("(No @@TSn@@")));

    // The real builder on a plan whose kit carries no token.
    kv_test::spit(ep / "build_kit", builder_bytes);
    // An empty plan yields a kit without tokens even after the rebuild. The program reports 0 and
    // ends; it does not try a second time.
    kv_test::spit(ep / "chapters.json", "[]");
    r = run();
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out,
              listing({}) + DONE0 +
                  "   no tokens left in the kit - regenerating it so the new times can be filled\n"
                  "  kit document: Episode7_YouTube_Kit.docx\nDONE (after rebuild). Updated 0 kit .docx.\n");

    // A builder that cannot be started: the stop, after the text file and the first pass.
    fs::permissions(ep / "build_kit", fs::perms::owner_read | fs::perms::owner_write);
    r = run();
    EXPECT_EQ(r.code, 1);
    EXPECT_THAT(r.out, HasSubstr("   no tokens left in the kit"));
    EXPECT_THAT(r.err,
                HasSubstr("ERROR: the kit builder " + (ep / "build_kit").string() + " could not be started"));
}

}  // namespace
