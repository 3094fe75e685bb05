// The script panel's text shaping and its reading of the attached narration.
#include "ui/paste/text.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ui/core_fixture.h"
#include "kvbase/write_paste.h"
#include "ui/paste/narration.h"

namespace {

using namespace ui::paste;
namespace fs = std::filesystem;

TEST(PasteText, Headings) {
    const std::string thirteen = "ONE TWO THREE FOUR FIVE SIX SEVEN EIGHT NINE TEN ELEVEN TWELVE THIRTEEN";
    // True needs at least one letter, no listed sentence end, twelve words at most and no
    // lower-case letter, unless the line has the chapter form, as "Part two:" does. "1914" fails
    // for want of a letter, "The reef" for its lower case.
    const std::pair<std::string, bool> cases[] = {
        {"WHAT ACTUALLY HAPPENED?", true},
        {"BANG.", false},
        {"BANG", true},
        {"THE END.", false},
        {thirteen, false},
        {thirteen.substr(0, thirteen.rfind(' ')), true},
        {"1914", false},
        {"CHAPTER 3", true},
        {"Part two:", true},
        {"act i", true},
        {"Act now.", true},  // spoken, but it matches the chapter line
        {"Act 2 - The Storm", false},
        {"\xE5\xA4\xA7\xE6\xB5\xB7", true},               // ideographs: letters without case
        {"\xE5\xA4\xA7\xE6\xB5\xB7\xE3\x80\x82", true},   // "。" is no listed sentence end
        {"\xE5\xA4\xA7\xE6\xB5\xB7\xE2\x80\xA6", false},  // "…" is
        {"  THE REEF  ", true},
        {"The reef", false},
        {"", false},
        {"   ", false},
        {"\"QUIET\"", false},  // the straight double quote ends a sentence
    };
    for (const auto& [line, heading] : cases) EXPECT_EQ(is_heading(line), heading) << line;
}

TEST(PasteText, StageLinesDropped) {
    // The count covers lines removed and lines that only lost a speaker label; kept is the whole
    // text afterwards.
    struct Case {
        std::string text, kept;
        int count;
    };
    // Chunk headers, markers and rules must pass untouched, as the text is later parsed by them.
    // The last case counts 2: "NARRATOR:" is cut from its line and "[beat]" goes with its line
    // end, while the blank lines around it fold into one. CRLF and lone CR become LF without being
    // counted.
    const Case cases[] = {
        {"CHUNK 12", "CHUNK 12", 0},
        {"=== SCRIPT ===", "=== SCRIPT ===", 0},
        {std::string(20, '='), std::string(20, '='), 0},
        {"Chunk 12", "Chunk 12", 0},
        {"  The tide turns.  ", "  The tide turns.  ", 0},
        {"[Music swells]", "", 1},
        {"(pause)", "", 1},
        {"SFX: thunder", "", 1},
        {"Sound effects: waves", "", 1},
        {"Cut to: the reef", "", 1},
        {"Music is everywhere: in the wind", "", 1},
        {"Scenery: mountains", "Scenery: mountains", 0},
        {"NARRATOR (V.O.): The ice is moving.", "The ice is moving.", 1},
        {"Narrator:", "", 1},
        {"NARRATOR:", "", 1},
        {"vo: Hello there.", "Hello there.", 1},
        {"First.\r\nSecond.\rThird.", "First.\nSecond.\nThird.", 0},
        {"", "", 0},
        {"CHUNK 1\nNARRATOR: The sea.\n\n[beat]\nIt waits.\n", "CHUNK 1\nThe sea.\n\nIt waits.\n", 2},
    };
    for (const auto& c : cases) {
        const auto [kept, count] = drop_stage_lines(c.text);
        EXPECT_EQ(kept, c.kept) << c.text;
        EXPECT_EQ(count, c.count) << c.text;
    }
}

TEST(PasteText, ChunkText) {
    // Runs of spaces shrink to one and the ends are trimmed; each chunk gets its number, counted
    // from 1, and a blank line after it, the last one included.
    EXPECT_EQ(chunks_text({"a  b", " c "}), "CHUNK 1\na b\n\nCHUNK 2\nc\n\n");
    EXPECT_EQ(chunks_text({}), "");
    // A blank line anywhere makes paragraphs the chunks, so "Two.\nThree." is joined by a space
    // into chunk 2. Without one, each line is a chunk, and the same three words give three. A
    // single line stays whole, however many sentences it has, and white space alone gives no
    // chunk.
    const std::pair<std::string, std::string> cases[] = {
        {"One.\n\nTwo.\nThree.", "CHUNK 1\nOne.\n\nCHUNK 2\nTwo. Three.\n\n"},
        {"One.\nTwo.\nThree.", "CHUNK 1\nOne.\n\nCHUNK 2\nTwo.\n\nCHUNK 3\nThree.\n\n"},
        {"One. Two. Three.", "CHUNK 1\nOne. Two. Three.\n\n"},
        {"  \n \r\n\t\n", ""},
        {"", ""},
        {"One.\r\n \r\nTwo  words.\r\n", "CHUNK 1\nOne.\n\nCHUNK 2\nTwo words.\n\n"},
    };
    for (const auto& [text, chunks] : cases) {
        EXPECT_EQ(as_chunks(text), chunks) << text;
        // What it makes reads back as the chunks numbered from 1.
        const auto read = kvbase::write_gates::parse_chunks(chunks);
        // Index 0 must hold 1, index 1 must hold 2 and so on; a gap or a repeat would make
        // narration_script() refuse the text.
        for (std::size_t i = 0; i < read.numbers.size(); ++i)
            EXPECT_EQ(read.numbers[i], static_cast<long long>(i + 1));
    }
}

TEST(PasteText, AudioInTheOutputFolder) {
    kv_test::TempDir ep;
    EXPECT_TRUE(no_audio_yet(ep.path));  // no output folder
    fs::create_directories(ep.path / "output");
    // A file that isn't audio doesn't count, so the folder's mere existence or content is no sign
    // of a recording.
    kv_test::spit(ep.path / "output" / "notes.txt", "x");
    EXPECT_TRUE(no_audio_yet(ep.path));
    // The extension matches in either case, and an empty file counts: the name decides, not the
    // content.
    kv_test::spit(ep.path / "output" / "07.WAV", "");
    EXPECT_FALSE(no_audio_yet(ep.path));
    kv_test::TempDir other;
    // Even a folder named like a recording counts, which errs towards treating the episode as
    // recorded.
    fs::create_directories(other.path / "output" / "take.wav");
    EXPECT_FALSE(no_audio_yet(other.path));
    kv_test::spit(other.path / "file", "");
    EXPECT_TRUE(no_audio_yet(other.path / "file"));  // not a folder
}

class Narration : public ::testing::Test {
  protected:
    void SetUp() override {
        m.write_settings();
        kv_test::spit(m.ep(3) / "brief.json", "{}");
    }
    // The path comes from the product's own function, so the tests write exactly where
    // narration_script() reads.
    fs::path file() const { return kvbase::write_paste::narration_path(m.ep(3)); }
    // The real header of the narration file, then the script.
    void attach(const std::string& script) {
        kv_test::spit(file(), kvbase::write_paste::fill_narration_header(3, "The Reed Marsh") + script);
    }
    ui_test::Machine m;
};

TEST_F(Narration, TheAttachedScript) {
    using Got = std::pair<std::string, std::vector<long long>>;
    const ui::core::World world = m.world();
    // Got{} is an empty text with no chunk numbers, the answer to anything that can't be read as
    // chunks at all.
    EXPECT_EQ(narration_script(world, 3), Got{});  // no file
    attach("");
    EXPECT_EQ(narration_script(world, 3), Got{});  // header and rule only
    struct Case {
        const char* name;
        std::string file;
        Got got;
    };
    // The numbers must run 1, 2, 3 without a break. With 1 and 3, or 1 twice, the text comes back
    // empty but the numbers found are still given; a byte that isn't UTF-8 empties both. Text
    // above the rule of equals signs is cut off, text between the rule and the first header stays,
    // and the final line end is trimmed.
    const Case cases[] = {
        {"no rule", "CHUNK 1\nOne.\nCHUNK 2\nTwo.\n", {"CHUNK 1\nOne.\nCHUNK 2\nTwo.", {1, 2}}},
        {"lower-case headers", "chunk 1\nOne.\nchunk 2\nTwo.", {"chunk 1\nOne.\nchunk 2\nTwo.", {1, 2}}},
        {"a title above the first header",
         std::string(78, '=') + "\nThe Reed Marsh\nCHUNK 1\nOne.\n",
         {"The Reed Marsh\nCHUNK 1\nOne.", {1}}},
        {"a gap", "CHUNK 1\nOne.\nCHUNK 3\nThree.\n", {"", {1, 3}}},
        {"a repeat", "CHUNK 1\nOne.\nCHUNK 1\nAgain.\n", {"", {1, 1}}},
        {"no headers", "Just words.\n", {"", {}}},
        {"a bad byte",
         "CHUNK 1\nOn\xFF"
         "e.\n",
         {"", {}}},
    };
    for (const auto& c : cases) {
        kv_test::spit(file(), c.file);
        EXPECT_EQ(narration_script(world, 3), c.got) << c.name;
    }
    ui_test::Machine bare;
    bare.write_settings(kv::json::Json::object(), true);
    EXPECT_EQ(narration_script(bare.world(), 3), Got{});  // no workspace
}

TEST_F(Narration, LongChunksCutWhileNothingIsRecorded) {
    const ui::core::World world = m.world();
    // Builds one chunk of 26 sentences of five words, 130 words in all, which is long enough to be
    // cut. Each sentence has its own colour, so a lost, doubled or moved one would show in the
    // comparison with the fixture.
    std::string birds;
    for (const char* n : {"amber",  "brown", "coral", "dusky",  "early", "fawn",   "grey",  "hazel", "ivory",
                          "jade",   "khaki", "lemon", "mauve",  "navy",  "olive",  "pearl", "quiet", "russet",
                          "silver", "tawny", "umber", "violet", "white", "yellow", "zinc",  "azure"})
        birds += std::string(birds.empty() ? "" : " ") + "The " + n + " bird sings softly.";
    const std::string fits = "CHUNK 1\nThe marsh wakes slowly at first light.\n\nCHUNK 2\n" +
                             std::string("Night falls over the quiet water now.\n");
    attach(fits);
    const std::string before = kv_test::slurp(file());
    // No chunk is too long, so the answer is 0 and the file must not be rewritten, not even with
    // equal words in another layout.
    EXPECT_EQ(split_long_chunks(world, 3, "The Reed Marsh"), 0);
    EXPECT_EQ(kv_test::slurp(file()), before);  // byte for byte

    attach("CHUNK 1\nThe marsh wakes slowly at first light.\n\nCHUNK 2\n" + birds +
           "\n\nCHUNK 3\nNight falls over the quiet water now.\n");
    fs::create_directories(m.ep(3) / "output");
    // An empty file is enough, as audio is recognised by name. Cutting chunk 2 now would turn
    // chunk 3 into a later number and part the recordings from their text.
    kv_test::spit(m.ep(3) / "output" / "02.wav", "");
    const std::string recorded = kv_test::slurp(file());
    EXPECT_EQ(split_long_chunks(world, 3, "The Reed Marsh"), 0);  // audio exists: numbering stays
    EXPECT_EQ(kv_test::slurp(file()), recorded);

    // With the recording gone, the same file and the same call must now cut, which shows that the
    // audio alone held it back.
    fs::remove(m.ep(3) / "output" / "02.wav");
    EXPECT_GE(split_long_chunks(world, 3, "The Reed Marsh"), 1);
    // Compares the whole file, so the header, the places of the cuts and the new numbers are all
    // fixed by the fixture.
    EXPECT_EQ(kv_test::slurp(file()),
              kv_test::slurp(fs::path(KV_TEST_DIR) / "fixtures/split_long_expected.txt"));

    ui_test::Machine bare;
    bare.write_settings(kv::json::Json::object(), true);
    // Unlike narration_script(), which answers an empty pair here, the call that changes the file
    // must throw, so that a 0 can't be mistaken for "nothing to cut".
    EXPECT_THROW(split_long_chunks(bare.world(), 3), std::exception);  // no workspace reaches the caller
}

}  // namespace
