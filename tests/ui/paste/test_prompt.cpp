// The prompt the script panel offers to copy.
#include "ui/paste/prompt.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "ui/core_fixture.h"
#include "common/text.h"
#include "kvbase/write_prompts.h"
#include "ui/paste/attach.h"
#include "ui/refusal.h"

namespace {

using namespace ui::paste;
using kv::json::Json;
using kvbase::write_gates::Shape;
namespace fs = std::filesystem;

// Builds a well-formed script of n chunks, numbered from 1 without a gap, each with the same
// six-word sentence and a blank line after it. Zero gives an empty string.
std::string chunks(int n) {
    std::string out;
    for (int i = 1; i <= n; ++i) out += "CHUNK " + std::to_string(i) + "\nThe reef wakes slowly at night.\n\n";
    return out;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(Prompt, NoFormatAndNoShape) {
    ui_test::Machine m;
    m.write_settings();
    ui::core::World w = m.world();
    // Only this copy loses its profile. The second half of the test asks the machine for a new
    // world, so the missing profile here can't be what makes that half throw.
    w.profile.reset();
    try {
        build_prompt(w, 1, "t");
        // Reached only when build_prompt returns, so a prompt built without a format fails the
        // test instead of passing silently.
        ADD_FAILURE();
    } catch (const ui::Refusal& r) {
        EXPECT_STREQ(r.what(), "no format is chosen yet, so there is nothing to write against. Choose one on the "
                               "Setup screen.");
    }
    ui::core::World w2 = m.world();
    ASSERT_TRUE(w2.profile);
    // With the profile present and the shape gone, only the kind of exception is checked. The
    // exact wording is pinned for the missing format alone.
    w2.shape.reset();
    EXPECT_THROW(build_prompt(w2, 1, "t"), ui::Refusal);
}

TEST(Prompt, TheWholeEpisodeOrOnlyTheTables) {
    ui_test::Machine m;
    m.write_settings(Json{{"format", {{"genre", "sleep_documentary"}}}});
    const ui::core::World w = m.world();
    ASSERT_TRUE(w.shape);
    // The literal numbers expected below rest on this count, so the test stops here if the format
    // yields another.
    ASSERT_EQ(w.shape->chunk_count, 220);

    const std::string whole = build_prompt(w, 4, "");
    // An empty topic is not refused: its line stays, with a space after the colon.
    EXPECT_TRUE(has(whole, "\nTOPIC: \nEPISODE NUMBER: 4\n"));
    EXPECT_TRUE(has(whole, "If you cannot produce all 220 chunks in one answer, send the SCRIPT block in pieces - "
                           "CHUNK 1 to CHUNK 60, then CHUNK 61 onward"));
    EXPECT_TRUE(has(whole, "=== SCRIPT ===\nCHUNK 1\n<the first paragraph of narration>\n\nCHUNK 2\n"
                           "<the second paragraph>\n\n... through to CHUNK 220.\n\n=== SPANS ===\n"));
    EXPECT_TRUE(whole.ends_with("All of it in plain ASCII. Do not wrap the blocks in code fences."));
    EXPECT_FALSE(has(whole, "THE SCRIPT IS ALREADY WRITTEN"));

    // Broken numbering is no attached script.
    kv_test::spit(m.ep(4) / "brief.json", "{}");
    // Chunk 3 is skipped, so build_prompt must pass the file over. Comparing with the earlier
    // prompt in full shows that no word of the file gets in and that the instructions still ask
    // for a whole episode.
    kv_test::spit(m.ep(4) / "NARRATION SCRIPT.txt", "CHUNK 1\nA b c d.\nCHUNK 2\nA b c d.\nCHUNK 4\nA b c d.\n");
    EXPECT_EQ(build_prompt(w, 4, ""), whole);

    // The spaces and newlines added after chunk 47 must not reach the prompt, which is expected to
    // end exactly at the last sentence.
    attach_narration(w, 4, "Reef", chunks(47) + "  \n");
    const std::string tables = build_prompt(w, 4, "Reef");
    // The script's own count, 47, takes the place of the format's 220 wherever the prompt speaks
    // of chunks.
    EXPECT_TRUE(has(tables, "THE SCRIPT IS ALREADY WRITTEN. It is given in full at the end of this message: 47 "
                            "chunks, CHUNK 1 to CHUNK 47."));
    EXPECT_TRUE(has(tables, "must refer to chunk 1 to chunk 47 of this script."));
    EXPECT_TRUE(has(tables, "- Exactly 47 chunks, numbered CHUNK 1 to CHUNK 47, contiguous, one paragraph each."));
    EXPECT_FALSE(has(tables, "=== SCRIPT ==="));
    // A 47-chunk script holds no such header, so finding one would mean that the advice on sending
    // the script in pieces was still there.
    EXPECT_FALSE(has(tables, "CHUNK 60"));
    EXPECT_TRUE(tables.ends_with("CHUNK 47\nThe reef wakes slowly at night."));
    // Fitting the prompt to 47 chunks must work on a copy of the shape; the world's own still says
    // 220.
    EXPECT_EQ(w.shape->chunk_count, 220);

    // A 40-chunk format still names the fixed piece boundary.
    Shape forty = *w.shape;
    forty.rescale(40);
    ui::core::World w40 = m.world();
    w40.shape.reset();
    w40.shape.emplace(forty);
    EXPECT_TRUE(has(build_prompt(w40, 9, "x"), "all 40 chunks in one answer, send the SCRIPT block in pieces - "
                                                "CHUNK 1 to CHUNK 60, then CHUNK 61 onward"));
}

TEST(Prompt, KitLines) {
    Shape s;
    // The fields cover the optional keys one by one: "b" has no rule, "c" has no type and carries
    // zero and empty limits, "d" has a list as its example and "e" a plain string.
    s.kit_fields = Json::parse(R"({
        "a": {"type": "string", "max_chars": 95, "rule": "The place."},
        "b": {"type": "string[]", "count": 3, "max_chars": 40},
        "c": {"count": 0, "max_chars": 0, "must_end_with": "", "rule": "Plain."},
        "d": {"must_end_with": "it's", "example": ["one", "it's"]},
        "e": {"type": "paragraph[]", "rule": "", "example": "A quiet \"line\"."}
    })");
    // Zero counts, zero lengths and empty endings or rules add nothing to a line, and a missing
    // type reads as string. List examples are printed with quotes, double ones where the item
    // holds an apostrophe, while a string example is printed bare on its own line.
    EXPECT_EQ(_kit_instructions(s), (std::vector<std::string>{
                                        "  \"a\"  (string, at most 95 characters) - The place.",
                                        "  \"b\"  (string[], exactly 3, at most 40 characters)",
                                        "  \"c\"  (string) - Plain.",
                                        "  \"d\"  (string, must end with \"it's\")",
                                        "       for example: ['one', \"it's\"]",
                                        "  \"e\"  (paragraph[])",
                                        "       for example: A quiet \"line\".",
                                    }));
    s.kit_fields = Json::object();
    const std::vector<std::string> lines = _table_blocks(s);
    ASSERT_EQ(lines.size(), 20u);  // the twenty-one lines less the kit fields' own
    // With no kit fields the heading is followed directly by the blank line and the next block's
    // marker, so neither a stray line nor a gap is left.
    EXPECT_EQ(lines[13], "A JSON object with exactly these fields:");
    EXPECT_EQ(lines[14], "");
    EXPECT_EQ(lines[15], "=== FOOTAGE RULES ===");
}

// A whole prompt after its genre brief, for a profile of two kit fields and a three-chunk script.
TEST(Prompt, AWholePromptAfterItsBrief) {
    ui_test::Machine m;
    Json profile = Json::parse(kv_test::slurp(fs::path(KV_SOURCE_DIR) / "genres/demo_short.json"));
    profile["id"] = "prompt_test";
    profile["kit"]["fields"] = Json::parse(R"({
        "title": {"type": "string", "max_chars": 60, "rule": "The place, in Title Case.",
                  "example": ["Salt Marsh", "Night Heron"]},
        "closing": {"type": "string", "must_end_with": "the marsh's end"}
    })");
    // The file's name, the id inside it and the genre in the settings are all prompt_test. The
    // file is written before the world is made, since the world's profile comes from it.
    kv_test::spit(m.product / "genres/prompt_test.json", profile.dump(1));
    m.write_settings(Json{{"format", {{"genre", "prompt_test"}}}});
    const ui::core::World w = m.world();
    ASSERT_TRUE(w.profile && w.shape) << kv::text::join("; ", w.problems);
    attach_narration(w, 2, "Salt Marsh",
                     "CHUNK 1\nThe marsh lies still tonight.\n\nCHUNK 2\nA heron waits by the reeds.\n\n"
                     "CHUNK 3\nThe tide comes in slowly.\n");
    const std::string prompt = build_prompt(w, 2, "Salt Marsh");
    // The brief states chunk counts, so it is rebuilt here from a shape rescaled to the three
    // attached chunks. With the unscaled shape the prefix check below would not match.
    Shape fitted = *w.shape;
    fitted.rescale(3);
    const std::string brief =
        kvbase::write_prompts::system_brief(*w.profile, fitted, kvbase::write_gates::describe_rules(fitted));
    // This has to be an ASSERT: substr below skips the brief and its newline, and would throw if
    // the prompt were shorter than that.
    ASSERT_TRUE(prompt.starts_with(brief + "\n"));
    const std::string expected = kv_test::slurp(fs::path(KV_TEST_DIR) / "fixtures" / "prompt_after_brief.txt");
    EXPECT_EQ(prompt.substr(brief.size() + 1), expected);
}

}  // namespace
