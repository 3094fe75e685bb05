// The builder's own gate, the card rows it expands the spans into, the montage preflight and the
// upload-kit document.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/fs.h"
#include "common/zip.h"
#include "factory/build_kit.h"
#include "factory/epbuild.h"
#include "factory/preflight_montage.h"
#include "factory/script_text.h"
#include "factory/visual_map.h"
#include "support/temp_dir.h"

namespace stdfs = std::filesystem;
namespace eb = factory::epbuild;
using eb::Json;

namespace {
const stdfs::path FIXTURE = stdfs::path(KV_TEST_DIR) / "fixtures" / "demo_plan";

using kv_test::TempDir;

// The file is loaded anew on each call, so a test may change the value it gets without affecting
// another.
Json fixture_json(const char* name) {
    return kv::json::load(FIXTURE / name);
}

// A script of `chunks` chunks of `words` words each, numbered from 1; consecutive sentences differ.
std::string script(int chunks, int words, int first = 1) {
    std::string out;
    // The first and last word are fixed and the loop adds words - 2 between them. For 90 words it
    // runs from 1 to 88: "Slow", 88 times "wave", "ends." Headers are not part of the count.
    // "Slow" and "Soft" alternate, so the sentences of neighbouring chunks differ.
    for (int k = 0; k < chunks; ++k) {
        out += "CHUNK " + std::to_string(first + k) + "\n" + (k % 2 ? "Soft" : "Slow");
        for (int w = 1; w < words - 1; ++w) out += " wave";
        out += " ends.\n\n";
    }
    return out;
}

// Stages `text` as two part files of episode 7 and runs the gate on them.
std::string gate(const std::string& text) {
    TempDir tmp;
    // The newline in the search text ties the cut to the header of chunk 100. A text without that
    // header goes into the first part whole, and the second part is an empty file that still
    // exists.
    auto cut = text.find("CHUNK 100\n");
    std::string a = cut == std::string::npos ? text : text.substr(0, cut);
    std::string b = cut == std::string::npos ? "" : text.substr(cut);
    // The stream is a temporary that is closed at the end of the statement, so the text is on disk
    // before the gate reads it.
    std::ofstream(tmp.path / "ep7_p1.txt") << a;
    std::ofstream(tmp.path / "ep7_p2.txt") << b;
    try {
        // Acceptance gives an empty string and a refusal gives its text. Another kind of exception
        // is not caught, so it fails the test instead of passing for a refusal.
        eb::assemble_script(tmp.path, 7, {"ep7_p1.txt", "ep7_p2.txt"});
        return "";
    } catch (const eb::Refusal& r) {
        return r.what();
    }
}
}  // namespace

TEST(AssembleScript, AcceptsTheFixedFormatAndRefusesWithItsOwnWords) {
    // 220 chunks of 90 words make 19800 words, inside the band of 19000-21500.
    EXPECT_EQ(gate(script(220, 90)), "");
    struct Case {
        std::string text;
        std::string refusal;
    };
    std::string repeated = script(220, 90);
    // Nine characters are replaced: the header with its newline. The insertion adds six words, and
    // 19806 is still inside the band, so the repeated sentence is what gets refused.
    repeated.replace(repeated.find("CHUNK 10\n"), 9, "CHUNK 10\nThe owl calls. The owl calls.\n");
    std::string accented = script(220, 90);
    // The accented letter is two bytes in UTF-8, both outside ASCII. One extra word leaves the
    // length inside the band.
    accented.replace(accented.find("CHUNK 3\n"), 8, "CHUNK 3\nCaf\xc3\xa9 ");
    // Chunks 1-4 and then 6-221 are still 220 headers, so the count is right and the jump in the
    // numbering is what remains to be refused.
    std::string gap = script(4, 90) + script(216, 90, 6);
    // The numbers are chosen so that one rule breaks at a time: 200 x 100 = 20000 words lie inside
    // the band while the count is wrong; 220 x 50 = 11000 and 220 x 100 = 22000 miss the band with
    // the count right.
    const Case cases[] = {
        {script(200, 100), "need exactly 220 chunks, the script has 200"},
        {script(220, 50), "the script has 11000 words, but the band is 19000-21500"},
        {script(220, 100), "the script has 22000 words, but the band is 19000-21500"},
        {gap, "chunk numbering breaks at CHUNK 6: CHUNK 5 was expected there"},
        {accented, "CHUNK 3 holds a character outside plain ASCII"},
        {repeated, "CHUNK 10 repeats a sentence back to back: \"The owl calls.\""},
        {"no headers here", "episode 7 has no CHUNK headers at all"},
    };
    for (const auto& c : cases) EXPECT_EQ(gate(c.text), c.refusal);
}

TEST(AssembleScript, AMissingPartIsARefusalAndNothingIsWritten) {
    TempDir tmp;
    // This part would pass the gate on its own, so the first refusal is due to the second part,
    // which does not exist. A name that leads out of the folder is refused as well.
    std::ofstream(tmp.path / "ep3_p1.txt") << script(220, 90);
    EXPECT_THROW(eb::assemble_script(tmp.path, 3, {"ep3_p1.txt", "ep3_p2.txt"}), eb::Refusal);
    EXPECT_THROW(eb::assemble_script(tmp.path, 3, {"../ep3_p1.txt"}), eb::Refusal);
    // The one file left is the part written above: neither refusal has left output behind.
    EXPECT_EQ(kv::fs::list_dir(tmp.path).size(), 1u);
}

TEST(ExpandSpans, OneRowPerChunkCarryingItsCard) {
    Json rows = eb::expand_spans(fixture_json("spans.json"), 12);
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows[0]["chunk"], 1);
    // A row stands at its chunk number minus 1, and idx counts the spans from 1. The first span
    // covers chunks 1-2, so rows[1] still belongs to card 1 and rows[2] begins card 2.
    EXPECT_EQ(rows[1]["idx"], 1);
    EXPECT_EQ(rows[1]["dir"], "c01_salt_marsh");
    EXPECT_EQ(rows[2]["idx"], 2);
    EXPECT_EQ(rows[3]["dir"], "c02_grey_heron");
    EXPECT_EQ(rows[3]["queries"], Json::parse(R"(["grey heron hunting", "heron in shallow water"])"));
    EXPECT_EQ(rows[8]["dir"], "c05_samphire");  // the footage words name the folder
    EXPECT_EQ(rows[11]["dir"], "c06_night_sky");
    EXPECT_EQ(rows[11]["ambient"], true);
    EXPECT_EQ(factory::visual_map::creature_dir(rows[0]), "c01_salt_marsh");
    // Tuples in the gate's form give the same rows.
    EXPECT_EQ(eb::expand_spans(eb::spans_to_tuples(fixture_json("spans.json")), 12), rows);
    // One search is padded to two in a tuple; the row keeps it once, and further searches follow.
    Json one = eb::expand_spans(Json::parse(R"([{"start": 1, "name": "Owl", "queries": ["owl"]}])"), 1);
    EXPECT_EQ(one[0]["queries"], Json::array({"owl"}));
    Json four =
        eb::expand_spans(Json::parse(R"([{"start": 1, "name": "Owl", "queries": ["a", "b", "c", "d"]}])"), 1);
    EXPECT_EQ(four[0]["queries"], Json::parse(R"(["a", "b", "c", "d"])"));
}

TEST(ExpandSpans, RefusesSpansThatLeaveAChunkWithoutACard) {
    auto refusal = [](const char* spans, int chunks) -> std::string {
        try {
            eb::expand_spans(Json::parse(spans), chunks);
            return "";
        } catch (const eb::Refusal& r) {
            return r.what();
        }
    };
    EXPECT_EQ(refusal("[]", 6), "there are no spans, so no chunk has a card");
    EXPECT_EQ(refusal(R"([{"start": 2, "name": "a"}])", 6),
              "the first span starts at chunk 2, not at chunk 1");
    // Two spans with the same start, and below that a start that goes backwards, must both be
    // refused. Their wording is left open; only an empty answer fails.
    EXPECT_NE(
        refusal(R"([{"start": 1, "name": "a"}, {"start": 3, "name": "b"}, {"start": 3, "name": "c"}])", 6),
        "");
    EXPECT_NE(
        refusal(R"([{"start": 1, "name": "a"}, {"start": 5, "name": "b"}, {"start": 3, "name": "c"}])", 6),
        "");
    EXPECT_EQ(refusal(R"([{"start": 1, "name": "a"}, {"start": 7, "name": "b"}])", 6),
              "span 2 starts at chunk 7, past the episode's last chunk 6");
    // A name made of blanks counts as no name.
    EXPECT_EQ(refusal(R"([{"start": 1, "name": " "}])", 6), "span 1 (chunk 1) has no name");
    // The boundary case: a span may start on the last chunk itself, whereas 7 of 6 above is
    // refused.
    EXPECT_EQ(refusal(R"([{"start": 1, "name": "a"}, {"start": 6, "name": "b"}])", 6), "");
}

TEST(CardDir, IsOnePlainFolderName) {
    namespace vm = factory::visual_map;
    // The number gets at least two digits, letters become lower case, and the run " & " shrinks to
    // a single underscore. The second argument is preferred; the third serves when it is empty, as
    // the next line shows.
    EXPECT_EQ(vm::card_dir(2, "Whales & seals", "x"), "c02_whales_seals");
    EXPECT_EQ(vm::card_dir(47, "", "The Octopus"), "c47_the_octopus");
    // Dots and slashes do not survive, so the result cannot lead out of its parent folder.
    EXPECT_EQ(vm::card_dir(3, "../../etc/passwd", ""), "c03_etc_passwd");
    // Three digits are kept whole. A text with no usable character adds nothing, not even the
    // underscore.
    EXPECT_EQ(vm::card_dir(120, "", "\xc3\xa9"), "c120");
}

TEST(AppendToChunks, AddsToTheNamedChunksOnly) {
    // The addition joins the end of the chunk's text after one blank. There is no chunk 9 here,
    // and that entry is passed over without an error.
    std::string out = eb::append_to_chunks("CHUNK 1\nOne.\n\nCHUNK 2\nTwo.\n", {{2, "More."}, {9, "Never."}});
    EXPECT_EQ(out, "CHUNK 1\nOne.\n\nCHUNK 2\nTwo. More.\n");
}

TEST(Preflight, EveryCardNamedInItsChunksAndEveryChunkAnchored) {
    namespace st = factory::script_text;
    std::string text = st::assemble(
        {*kv::fs::read_bytes(FIXTURE / "ep1_p1.txt"), *kv::fs::read_bytes(FIXTURE / "ep1_p2.txt")});
    auto bodies = st::parse_chunks(text).bodies;
    auto ok = factory::preflight_montage::check(bodies, eb::expand_spans(fixture_json("spans.json"), 12));
    EXPECT_TRUE(ok.ok);
    EXPECT_EQ(
        ok.line,
        "montage preflight passed: coverage 6/6 subjects named in their own chunks, anchors 12/12 chunks");

    Json spans = fixture_json("spans.json");
    // The second span covers chunks 3-4, and the fixture's text does not mention the new name
    // there. One problem and a coverage of 5/6 follow; the report lists the words it looked for in
    // lower case.
    spans[1]["name"] = "Golden eagles";
    auto bad = factory::preflight_montage::check(bodies, eb::expand_spans(spans, 12));
    EXPECT_FALSE(bad.ok);
    ASSERT_EQ(bad.problems.size(), 1u);
    EXPECT_EQ(bad.problems[0], "Golden eagles is never named in chunks 3-4 (looked for: golden, eagles)");
    EXPECT_NE(bad.line.find("coverage 5/6"), std::string::npos);
    // A row missing for a chunk is an anchor gap.
    Json rows = eb::expand_spans(fixture_json("spans.json"), 12);
    // Index 5 is the row of chunk 6. Without it, 11 of the 12 chunks have an anchor, and that
    // alone makes the check fail.
    rows.erase(rows.begin() + 5);
    auto gap = factory::preflight_montage::check(bodies, rows);
    EXPECT_FALSE(gap.ok);
    EXPECT_NE(gap.line.find("anchors 11/12 chunks"), std::string::npos);
}

TEST(BuildKit, DocumentCarriesTheTitleAndOneTokenPerChapter) {
    TempDir tmp;
    std::string xml =
        factory::build_kit::document_xml(fixture_json("kit.json"), fixture_json("chapters.json"), 1);
    stdfs::path doc = tmp.path / factory::build_kit::kit_file_name(1);
    factory::build_kit::write_docx(doc, xml);
    EXPECT_EQ(doc.filename(), "Episode1_YouTube_Kit.docx");
    auto back = kv::zip::read_member(doc, "word/document.xml", 1 << 20);
    ASSERT_TRUE(back);
    // The text has to come back from the archive unchanged, byte for byte.
    EXPECT_EQ(*back, xml);
    EXPECT_TRUE(kv::zip::read_member(doc, "[Content_Types].xml", 1 << 20));
    // The topic reader replaces tags by blanks: the heading must read as "Episode N - title | YouTube".
    std::string text;
    bool in_tag = false;
    for (char c : xml) {
        if (c == '<') in_tag = true;
        if (!in_tag) text.push_back(c);
        // A blank is added after each tag, so "<w:t>Hook</w:t>" reads " Hook ". A heading split by
        // tags in the middle would get extra blanks and no longer match the text expected below.
        if (c == '>') {
            in_tag = false;
            text.push_back(' ');
        }
    }
    EXPECT_NE(text.find("Episode 1 - The Salt Marsh at Dusk | YouTube Upload Kit"), std::string::npos);
    EXPECT_NE(text.find("@@TS0@@  The Salt Marsh"), std::string::npos);
    EXPECT_NE(text.find("@@TS1@@  The Rising Tide"), std::string::npos);
    EXPECT_NE(text.find("@@TS2@@  Samphire and Stars"), std::string::npos);
    // The fixture has three chapters and the tokens count from 0, so a token with the number 3
    // would be one too many.
    EXPECT_EQ(text.find("@@TS3@@"), std::string::npos);
    // A label without the episode words gets them.
    EXPECT_NE(
        factory::build_kit::document_xml(Json::parse(R"({"epLabel": "Owls & <Bats>"})"), Json::array(), 9)
            .find("Episode 9 - Owls &amp; &lt;Bats&gt; | YouTube Upload Kit"),
        std::string::npos);
}
