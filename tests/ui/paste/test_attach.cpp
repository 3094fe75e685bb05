// A whole script attached to an episode, and the summary of what is attached.
#include "ui/paste/attach.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kvbase/write_paste.h"
#include "support/run_program.h"
#include "ui/core_fixture.h"
#include "ui/paste/narration.h"
#include "ui/paste/save.h"
#include "ui/refusal.h"

namespace {

using namespace ui::paste;
using kv::json::Json;
namespace fs = std::filesystem;

// Joins n copies with single spaces and adds no full stop, so the callers decide where a sentence
// ends. Zero gives an empty string.
std::string words(int n, const std::string& w = "word") {
    std::string out;
    for (int i = 0; i < n; ++i) out += (i ? " " : "") + w;
    return out;
}

// The script below the written file's header.
std::string body_of(const fs::path& file) {
    const std::string all = kv_test::slurp(file);
    const std::string rule = kvbase::write_paste::PASTE_MARK;
    // The header has a rule above and below it, so the search runs from the end to find the
    // closing one. The file must have been written by attach_narration: the fixed offset below
    // counts on a rule line followed by an empty line.
    const std::size_t at = all.rfind(rule + "\n");
    return all.substr(at + rule.size() + 2);  // the closing rule, its line end, the empty line
}

// Every file under the folder with its bytes, to show a refusal touched nothing.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> out;
    // A folder that does not exist gives an empty map, so "absent before and after" compares as
    // unchanged. The map sorts by path, so the order in which the system lists files does not
    // matter.
    if (!fs::exists(dir)) return out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) out[e.path().string()] = kv_test::slurp(e.path());
    return out;
}

struct Attach : ::testing::Test {
    ui_test::Machine m;
    void SetUp() override { m.write_settings(); }
};

TEST_F(Attach, PastedScriptsWritten) {
    // 19 words and "end." make 20, well inside the limits of 4 and 60 words, so this chunk is left
    // alone wherever it appears.
    const std::string s20 = words(19) + " end.";
    struct Case {
        std::string name, text, body;
        // in_file counts the chunks before any cutting or joining and chunks counts them after.
        // The long chunk gives 2 in the file, one cut, 3 written; a short one that joins its
        // neighbour gives 2, one merge, 1 written.
        long long chunks, in_file, split, merged;
        bool numbers;
    };
    // Sentences of 30, 35 and 10 words, 75 together. The first two make 65, over the limit of 60,
    // so the cut falls after the first; the other two make 45 and stay in one chunk.
    const std::string long_chunk = words(29) + " one. " + words(34) + " two. " + words(9) + " three.";
    // 75 words with one full stop at the very end, so there is no sentence end to cut at and the
    // chunk stays over the limit.
    const std::string one_sentence = words(75) + ".";
    // Bodies are compared byte for byte, and their endings differ. Rows in which numbers were
    // written out, a cue line was dropped, or a cut or join was counted end with an empty line;
    // the others end with a single line end. After the dropped cue, CHUNK 4 is written as CHUNK 2.
    // The lower-case headers become words of the narration, with their digits spelled out.
    const Case cases[] = {
        {"three paragraphs", "The first one is here.\n\nThe second one is here.\n\nThe third one is here.",
         "CHUNK 1\nThe first one is here.\n\nCHUNK 2\nThe second one is here.\n\nCHUNK 3\nThe third one is "
         "here.\n", 3, 3, 0, 0, false},
        {"one paragraph of lines", "Line one is here.\nLine two is here.",
         "CHUNK 1\nLine one is here.\n\nCHUNK 2\nLine two is here.\n", 2, 2, 0, 0, false},
        {"title and notes above", "My Reef\nnotes: none\n\nCHUNK 1\nThe reef wakes slowly.\nIt glows.\n",
         "CHUNK 1\nThe reef wakes slowly.\nIt glows.\n", 1, 1, 0, 0, false},
        {"kept as given, CR LF", "CHUNK 1\r\nThe reef wakes slowly.\r\nIt glows.\r\n\r\nCHUNK 2\r\nThe tide turns now.",
         "CHUNK 1\nThe reef wakes slowly.\nIt glows.\n\nCHUNK 2\nThe tide turns now.\n", 2, 2, 0, 0, false},
        {"a year in digits", "CHUNK 1\nIn 1914 the ship sailed.",
         "CHUNK 1\nIn nineteen fourteen the ship sailed.\n\n", 1, 1, 0, 0, true},
        {"a long chunk cut", "CHUNK 1\n" + long_chunk + "\n\nCHUNK 2\n" + s20,
         "CHUNK 1\n" + words(29) + " one.\n\nCHUNK 2\n" + words(34) + " two. " + words(9) +
             " three.\n\nCHUNK 3\n" + s20 + "\n\n", 3, 2, 1, 0, false},
        // rechunk counts the over-long body it was asked to cut, though one sentence stays whole.
        {"one long sentence stays", "CHUNK 1\n" + one_sentence, "CHUNK 1\n" + one_sentence + "\n\n", 1, 1, 1, 0, false},
        {"a short chunk joins the one before", "CHUNK 1\n" + s20 + "\n\nCHUNK 2\nThe end came.",
         "CHUNK 1\n" + s20 + " The end came.\n\n", 1, 2, 0, 1, false},
        {"a short first chunk joins the next", "CHUNK 1\nIt began.\n\nCHUNK 2\n" + s20,
         "CHUNK 1\nIt began. " + s20 + "\n\n", 1, 2, 0, 1, false},
        {"lower-case headers are narration", "Chunk 1\nThe reef wakes.\n\nChunk 2\nThe tide turns.",
         "CHUNK 1\nChunk one The reef wakes.\n\nCHUNK 2\nChunk two The tide turns.\n\n", 2, 2, 0, 0, true},
        {"a five-block answer", "Here it is.\n=== SCRIPT ===\nCHUNK 1\nThe reef wakes slowly.\n\n=== SPANS ===\n[]\n",
         "CHUNK 1\nThe reef wakes slowly.\n", 1, 1, 0, 0, false},
        {"a cue line alone under a chunk", "CHUNK 1\nThe reef wakes slowly.\n\nCHUNK 2\n[Music swells]\n\nCHUNK 4\nThe tide turns now.",
         "CHUNK 1\nThe reef wakes slowly.\n\nCHUNK 2\nThe tide turns now.\n\n", 2, 2, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows go to episode 3, so each attach also has to replace the script of the row
        // before.
        const Json r = attach_narration(m.world(), 3, "Coral", c.text);
        EXPECT_EQ(body_of(m.ep(3) / "NARRATION SCRIPT.txt"), c.body);
        EXPECT_EQ(r["chunks"], c.chunks);
        EXPECT_EQ(r["chunks_in_file"], c.in_file);
        EXPECT_EQ(r["split"], c.split);
        EXPECT_EQ(r["merged"], c.merged);
        EXPECT_EQ(r["numbers_written_out"], c.numbers);
        // What was written reads back as the attached script.
        EXPECT_EQ(narration_summary(m.world(), 3)["chunks"], c.chunks);
    }
}

TEST_F(Attach, TheResultAndTheHeader) {
    // A draft has to exist first, or its absence at the end of this part would prove nothing.
    ASSERT_TRUE(save_draft(m.world(), 5, "a draft", true).size() > 0);
    const Json r = attach_narration(m.world(), 5, "Coral Nights", "CHUNK 1\n" + words(1000));
    std::vector<std::string> keys;
    for (auto it = r.begin(); it != r.end(); ++it) keys.push_back(it.key());
    // The vector fixes the order of the keys as well.
    EXPECT_EQ(keys, (std::vector<std::string>{"chunks", "chunks_in_file", "split", "merged", "numbers_written_out",
                                              "max_words", "min_words", "words", "minutes", "path"}));
    // The count leaves out the header line: CHUNK and 1 would make it 1002.
    EXPECT_EQ(r["words"], 1000);
    EXPECT_EQ(r["minutes"], 5);
    // The two limits are those of the settings the fixture writes; the table of scripts above is
    // worked out from 60 and 4.
    EXPECT_EQ(r["max_words"], 60);
    EXPECT_EQ(r["min_words"], 4);
    const fs::path file = m.ep(5) / "NARRATION SCRIPT.txt";
    EXPECT_EQ(r["path"], file.string());
    const std::string all = kv_test::slurp(file);
    // The header text is followed by one empty line and then the first chunk, the layout that
    // body_of depends on.
    EXPECT_TRUE(all.starts_with(kvbase::write_paste::fill_narration_header(5, "Coral Nights") + "\nCHUNK 1\n"));
    EXPECT_EQ(all.find('\r'), std::string::npos);
    // A successful attach removes the episode's draft. The refusal test shows the opposite for a
    // failed one.
    EXPECT_FALSE(fs::exists(draft_path(m.world(), 5)));

    attach_narration(m.world(), 6, "", "CHUNK 1\nThe reef wakes slowly.");
    // An empty title is allowed, and the header is then filled in without one.
    EXPECT_TRUE(kv_test::slurp(m.ep(6) / "NARRATION SCRIPT.txt")
                    .starts_with(kvbase::write_paste::fill_narration_header(6, "")));
}

TEST_F(Attach, RefusalsWriteNothing) {
    const fs::path dir = m.root.path / "files";
    fs::create_directories(dir);
    // The content is a valid script, so the refusal can come only from the file's name.
    kv_test::spit(dir / "s.docx", "CHUNK 1\nThe reef wakes.");
    // One byte over the limit. A file of exactly the limit is accepted in the test of chosen
    // files.
    kv_test::spit(dir / "big.txt", std::string(ATTACH_MAX_BYTES + 1, 'a'));
    // Opening a pipe for reading normally waits until something writes to it, so a plain open
    // would hang the test here instead of failing it.
    ASSERT_EQ(::mkfifo((dir / "x.txt").c_str(), 0600), 0);
    // A link is taken for the file it leads to: its name and its kind.
    fs::create_symlink("/etc/shadow", dir / "shadow.txt");
    // Each link has an allowed ending. The first leads to a name that is not allowed and the
    // second to something that is not a file, so checking the link's own name would let both
    // through.
    fs::create_symlink(dir / "s.docx", dir / "doc.txt");
    fs::create_symlink(dir / "x.txt", dir / "fifo.md");
    struct Case {
        std::string text, path, sentence;
    };
    const std::string a = "that is not a plain text file - the script must be a .txt (or .md) file; save it as text "
                          "from your editor and choose that";
    const std::string e = "the CHUNK numbers must run 1, 2, 3 ... with none missing and none repeated; the first "
                          "wrong header is at position ";
    // The name is checked before the disk: the missing .rtf is told it is not a text file, while
    // the missing .txt gets the system's reason. Positions count headers from 1: in 1, 2, 2, 3 the
    // third and fourth are wrong, giving [3, 4]. In 2, 3, 4, 5 all four are wrong but the list
    // stops at three.
    const Case cases[] = {
        {"", (dir / "s.docx").string(), a},
        {"", (dir / "gone.rtf").string(), a},
        {"", (dir / "gone.txt").string(), "that file could not be read: No such file or directory"},
        {"", (dir / "big.txt").string(), "that file is over 8 MB, which is not a script"},
        {"", (dir / "x.txt").string(), "that file could not be read: it is not a regular file"},
        {"", "/etc/shadow", a},
        {"", (dir / "shadow.txt").string(), a},
        {"", (dir / "doc.txt").string(), a},
        {"", (dir / "fifo.md").string(), "that file could not be read: it is not a regular file"},
        {"\n\n   \n", "",
         "no words were found in it. Paste the narration itself - as paragraphs, or as CHUNK 1, "
         "CHUNK 2 ... blocks of a few sentences each"},
        {"CHUNK 1\nOne two three four.\nCHUNK 2\nOne two three four.\nCHUNK 4\nOne two three four.", "",
         e + "[3]"},
        {"CHUNK 1\nA b c d.\nCHUNK 2\nA b c d.\nCHUNK 2\nA b c d.\nCHUNK 3\nA b c d.", "", e + "[3, 4]"},
        {"CHUNK 2\nA b c d.\nCHUNK 3\nA b c d.\nCHUNK 4\nA b c d.\nCHUNK 5\nA b c d.", "", e + "[1, 2, 3]"},
        {"CHUNK 1\nThe reef wakes.\n\nCHUNK 2\n\nCHUNK 3\nThe tide turns.", "",
         "chunk(s) [2] have a header and no narration under it"},
    };
    // Gives the folder something to lose. An attach that deleted the draft before it had checked
    // the script would be caught by the comparison below.
    ASSERT_FALSE(save_draft(m.world(), 2, "kept draft", true).empty());
    const auto before = snapshot(m.ep(2));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence);
        try {
            // An empty path means the text is used; otherwise the file is read.
            attach_narration(m.world(), 2, "t", c.text, c.path);
            ADD_FAILURE() << "not refused";
        } catch (const ui::Refusal& r) {
            EXPECT_EQ(std::string(r.what()), c.sentence);
        }
        // Checked after each row, so a change is reported with the refusal that caused it.
        EXPECT_EQ(snapshot(m.ep(2)), before);
    }
}

TEST_F(Attach, ChosenFiles) {
    const fs::path dir = m.root.path / "files";
    fs::create_directories(dir);
    // Starts with a byte order mark and has an upper-case ending; both must be accepted. The
    // literal is split because C would otherwise be read as another hex digit of the escape before
    // it.
    kv_test::spit(dir / "A.TXT", "\xEF\xBB\xBF" "CHUNK 1\nThe reef wakes slowly.\n");
    kv_test::spit(dir / "b.Md", "CHUNK 1\nThe reef \xFF wakes slowly.\n");
    std::string exact = "CHUNK 1\nThe reef wakes slowly.\n";
    // Padded with spaces to the limit itself, so that a comparison wrong by one byte would show.
    exact += std::string(ATTACH_MAX_BYTES - exact.size(), ' ');
    kv_test::spit(dir / "exact.txt", exact);
    // The file wins over the text when both are given. The expected body has no byte order mark in
    // it.
    attach_narration(m.world(), 1, "", "ignored text", (dir / "A.TXT").string());
    EXPECT_EQ(body_of(m.ep(1) / "NARRATION SCRIPT.txt"), "CHUNK 1\nThe reef wakes slowly.\n");
    // A byte that is not UTF-8 is named where it is, and the script attached before stays.
    try {
        // Blanks around the path are trimmed, or this file would not be found and the refusal
        // would be a different one.
        attach_narration(m.world(), 1, "", "", "  " + (dir / "b.Md").string() + " ");
        ADD_FAILURE() << "a file that is not UTF-8 was attached";
    } catch (const ui::Refusal& e) {
        // Line and column count from 1: "The reef " takes nine columns, so the bad byte stands in
        // column 10. Just the first 43 characters are compared, up to where the explanation
        // starts.
        EXPECT_EQ(std::string(e.what()).substr(0, 43), "it is not UTF-8 text: line 2, column 10 - s");
    }
    EXPECT_EQ(body_of(m.ep(1) / "NARRATION SCRIPT.txt"), "CHUNK 1\nThe reef wakes slowly.\n");
    EXPECT_EQ(attach_narration(m.world(), 1, "", "", (dir / "exact.txt").string())["chunks"], 1);

    // A link to a script is that script. The episode's copy of a file not everyone may read is the owner's
    // alone; of one everyone may read, an ordinary file.
    const fs::path narration = m.ep(1) / "NARRATION SCRIPT.txt";
    auto others = [&] {
        // Keeps the bits for the group and for others, which decide who besides the owner can open
        // the copy.
        return fs::status(narration).permissions() & (fs::perms::group_all | fs::perms::others_all);
    };
    fs::create_symlink(dir / "A.TXT", dir / "via.txt");
    // The permissions are set on the file behind the link, and the attach is made through the
    // link, so the copy must follow the target.
    fs::permissions(dir / "A.TXT", fs::perms::owner_read | fs::perms::owner_write);
    attach_narration(m.world(), 1, "", "", (dir / "via.txt").string());
    EXPECT_EQ(body_of(narration), "CHUNK 1\nThe reef wakes slowly.\n");
    EXPECT_EQ(others(), fs::perms::none);
    fs::permissions(dir / "A.TXT", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                       fs::perms::others_read);
    // The mask can be read only by setting it, so it is set to 0 and put back at once. It belongs
    // to the whole process, and no other thread of this test is running at this point.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    attach_narration(m.world(), 1, "", "", (dir / "via.txt").string());
    // An ordinary file asks for read and write for all and loses the masked bits. With a mask of
    // 022, 0066 becomes 0044: readable by group and others, writable by neither.
    EXPECT_EQ(static_cast<unsigned>(others()), 0066u & ~mask);
}

TEST_F(Attach, TwoAttachesAtOnceLeaveOneWhole) {
    // 40 words lie between the limits and contain no digits, so each script is written unchanged
    // and the body can be compared with the input itself.
    const std::string a = "CHUNK 1\n" + words(40, "alpha") + ".\n", b = "CHUNK 1\n" + words(40, "beta") + ".\n";
    // A clash between the threads depends on timing and may not show in one round, so the pair is
    // run twenty times.
    for (int round = 0; round < 20; ++round) {
        std::thread t1([&] { attach_narration(m.world(), 4, "", a); });
        std::thread t2([&] { attach_narration(m.world(), 4, "", b); });
        t1.join();
        t2.join();
        // Read after both threads have ended. Either script may win, but a mixture, a cut-off file
        // or a doubled header fails.
        const std::string got = body_of(m.ep(4) / "NARRATION SCRIPT.txt");
        EXPECT_TRUE(got == a || got == b) << got;
    }
}

// The front end's write step takes an attached script as a whole pasted script and plans its tables.
TEST_F(Attach, TheWriteStepTakesIt) {
    // Replaces the fixture's settings with ones that name a genre and its folder, since this test
    // runs the real program through its write step.
    m.write_settings(Json{{"format", {{"genre", "demo_short"}}}, {"genre_dir", (m.product / "genres").string()}});
    const std::string demo = kv_test::slurp(fs::path(KV_SOURCE_DIR) / "samples/demo/script.txt");
    const auto made = kv_test::run_program(
        {KV_EPISODE, "new", "The Salt Marsh", "--number", "1", "--config", m.settings.string()}, {}, 60);
    // The later steps need the episode this command creates, so the test stops here with the
    // program's output if it failed.
    ASSERT_EQ(made.code, 0) << made.out << made.err;
    attach_narration(m.world(), 1, "The Salt Marsh", demo);
    const auto ran = kv_test::run_program({KV_EPISODE, "write", "1", "--config", m.settings.string()}, {}, 120);
    EXPECT_EQ(ran.code, 0) << ran.out << ran.err;
    // Shows that the step took the script from the file as it stood, while the next two checks
    // show that it went on to plan from it.
    EXPECT_NE(ran.out.find("your own script was found in NARRATION SCRIPT.txt and adopted whole"), std::string::npos)
        << ran.out;
    EXPECT_NE(ran.out.find("ready to build"), std::string::npos) << ran.out;
    EXPECT_TRUE(fs::exists(m.ep(1) / "plan" / "spans.json"));
}

TEST(NarrationSummary, WhatCountsAsAttached) {
    ui_test::Machine m;
    m.write_settings();
    const std::string rule = kvbase::write_paste::PASTE_MARK;
    struct Case {
        std::string name;
        std::optional<std::string> file;
        Json want;  // null or {chunks, words}
    };
    // Word counts leave out the headers and what stands above the first one: three and two words
    // give 5, and the title row gives 3, not 6. A lower-case header counts as one here, although
    // attaching treats it as narration. Broken numbering gives null, as does a byte that is not
    // UTF-8; neither throws.
    const Case cases[] = {
        {"no file", std::nullopt, nullptr},
        {"header only", rule + "\nEPISODE 1\n" + rule + "\n", nullptr},
        {"no rule", "CHUNK 1\nOne two three.\nCHUNK 2\nFour five.", Json{{"chunks", 2}, {"words", 5}}},
        {"lower case", "chunk 1\nOne two three.", Json{{"chunks", 1}, {"words", 3}}},
        {"1, 2, 4", "CHUNK 1\na\nCHUNK 2\nb\nCHUNK 4\nc", nullptr},
        {"1, 1, 2", "CHUNK 1\na\nCHUNK 1\nb\nCHUNK 2\nc", nullptr},
        {"2, 3, 4", "CHUNK 2\na\nCHUNK 3\nb\nCHUNK 4\nc", nullptr},
        {"no header", "Just words here.", nullptr},
        {"a title above", rule + "\n" + rule + "\nMy Title Words\nCHUNK 1\nOne two three.", Json{{"chunks", 1}, {"words", 3}}},
        {"a bad byte", "CHUNK 1\nOne \xFF two.", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the row before left behind, so the row without a file really has none.
        fs::remove_all(m.ep(1));
        if (c.file) {
            fs::create_directories(m.ep(1));
            kv_test::spit(m.ep(1) / "NARRATION SCRIPT.txt", *c.file);
        }
        const Json got = narration_summary(m.world(), 1);
        if (c.want.is_null()) {
            EXPECT_TRUE(got.is_null()) << got.dump();
            // A null answer has no fields to compare, so the row ends here.
            continue;
        }
        EXPECT_EQ(got["chunks"], c.want["chunks"]);
        EXPECT_EQ(got["words"], c.want["words"]);
        EXPECT_EQ(got["path"], (m.ep(1) / "NARRATION SCRIPT.txt").string());
    }
}

}  // namespace
