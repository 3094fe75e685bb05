// The tolerant reader of the script box, its shape fitting and its part cutting.
#include "ui/paste/read.h"

#include <cstdlib>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/text.h"
#include "kvbase/write_paste.h"
#include "ui/core_fixture.h"
#include "ui/paste/check.h"

namespace {

using namespace ui::paste;
namespace fs = std::filesystem;
using kv::json::Json;
namespace G = kvbase::write_gates;

// Each body names its own number, so a chunk that is lost, moved or joined to the wrong neighbour
// shows up in the text as well as in the header. The range includes both ends.
std::string script_of(int from, int to, const std::string& header = "CHUNK ") {
    std::string s;
    for (int n = from; n <= to; ++n)
        s += header + std::to_string(n) + "\nThe tide turns at chunk " + std::to_string(n) + ".\n\n";
    return s;
}

TEST(PasteRead, MarkerLines) {
    // Each pair is a line and the block it opens, with an empty name for a line that is no marker.
    // Case is ignored, the decoration on the two sides need not match, and a space or an
    // underscore gives the same FOOTAGE_RULES. Bold stars, a colon, closing hashes, spaces inside
    // brackets, further words, seven hashes, a doubled space or a trailing carriage return all
    // stop a line from being a marker.
    const std::pair<const char*, const char*> cases[] = {
        {"=== SCRIPT ===", "SCRIPT"},
        {"## SPANS", "SPANS"},
        {"[ZONES]", "ZONES"},
        {"--- KIT ---", "KIT"},
        {"=== footage rules ===", "FOOTAGE_RULES"},
        {"Footage_Rules", "FOOTAGE_RULES"},
        {"Chapters", "CHAPTERS"},
        {"[SCRIPT ===", "SCRIPT"},
        {"**SPANS**", ""},
        {"SPANS:", ""},
        {"### SPANS ###", ""},
        {"[ SPANS ]", ""},
        {"=== THE SCRIPT ===", ""},
        {"####### KIT", ""},
        {"=== KIT ===\r", ""},
        {"FOOTAGE  RULES", ""},
    };
    for (const auto& [line, block] : cases) {
        const Blocks b = split_blocks(std::string(line) + "\nbody\n");
        // The body holds no "CHUNK 1", so a line that is not a marker can't be rescued by the
        // fallback that reads unmarked text as the script, and the result has to be empty.
        if (*block == '\0') {
            EXPECT_TRUE(b.blocks.empty()) << line;
        } else {
            ASSERT_EQ(b.blocks.size(), 1u) << line;
            EXPECT_EQ(b.blocks[0].first, block) << line;
            EXPECT_EQ(b.blocks[0].second, "body") << line;
        }
    }
}

TEST(PasteRead, FencesAndBlocks) {
    // A fence line is emptied but its newline stays, so the line count holds. Plain and json
    // fences go, even with spaces around them; four backticks or a json5 tag are left alone.
    EXPECT_EQ(_strip_fences("```json\n[1]\n```\n````\n```json5\n  ``` \n"), "\n[1]\n\n````\n```json5\n\n");
    // Markers come back here with more text, as when an answer is sent in pieces. The greeting
    // before the first marker is dropped, and the last SCRIPT marker has nothing after it.
    const Blocks b = split_blocks("Here is your script!\n=== SCRIPT ===\n" + script_of(1, 2) +
                                  "=== SPANS ===\n[1]\n=== SCRIPT ===\n" + script_of(3, 3) +
                                  "=== SPANS ===\n[2]\n=== KIT ===\n=== KIT ===\n\n=== SCRIPT ===\n");
    ASSERT_EQ(b.blocks.size(), 3u);
    EXPECT_EQ(b.blocks[0].first, "SCRIPT");
    // The pieces of a repeated block are trimmed and joined by one newline, in the place where the
    // block first stood. The empty third SCRIPT adds nothing, not even a newline.
    EXPECT_EQ(b.blocks[0].second, kv::text::strip(script_of(1, 2)) + "\n" + kv::text::strip(script_of(3, 3)));
    EXPECT_EQ(b.blocks[1], (std::pair<std::string, std::string>{"SPANS", "[1]\n[2]"}));
    EXPECT_EQ(b.blocks[2], (std::pair<std::string, std::string>{"KIT", ""}));
    // The order list keeps a name for each marker met, repeats included: seven entries here for
    // three blocks.
    EXPECT_EQ(b.order,
              (std::vector<std::string>{"SCRIPT", "SPANS", "SCRIPT", "SPANS", "KIT", "KIT", "SCRIPT"}));
    // No marker: a text holding "CHUNK 1" (even inside "CHUNK 10") is the script, untrimmed.
    EXPECT_EQ(split_blocks("  chunk 10\nx\n").blocks,
              (std::vector<std::pair<std::string, std::string>>{{"SCRIPT", "  chunk 10\nx\n"}}));
    // "CHUNK 61" does not contain "CHUNK 1", so a later piece sent without a marker yields no
    // block here. read_paste deals with that case itself.
    EXPECT_TRUE(split_blocks("CHUNK 61\nx").blocks.empty());
    EXPECT_TRUE(split_blocks("").blocks.empty());
}

TEST(PasteRead, TableBlocks) {
    struct Case {
        std::string raw;
        Kind kind;
        std::optional<Json> value;
        std::string problem;  // a prefix of the problem
    };
    // Chatter around the JSON is tolerated, and so is a fence that _strip_fences leaves, such as
    // json5. The problems fall into groups: empty text, JSON of the wrong kind (named by its
    // type), text with no opening bracket ahead of a closing one ("not JSON"), and bracketed text
    // that won't parse ("not valid JSON"). Two lists in a row belong to the last group, as does a
    // list with a comment in it.
    const Case cases[] = {
        {"  ", Kind::list, std::nullopt, "it is empty"},
        {"[]", Kind::list, Json::array(), ""},
        {"{}", Kind::object, Json::object(), ""},
        {"Sure! Here are the spans:\n[{\"a\": 1}]\nHope it helps.", Kind::list, Json::parse(R"([{"a": 1}])"),
         ""},
        {"```json5\n{\"a\": 1}\n```", Kind::object, Json::parse(R"({"a": 1})"), ""},
        {"{\"a\": 1}", Kind::list, std::nullopt, "it is a dict, and it should be a list"},
        {"[1]", Kind::object, std::nullopt, "it is a list, and it should be an object"},
        {"\"text\"", Kind::object, std::nullopt, "it is a string, and it should be an object"},
        {"3", Kind::list, std::nullopt, "it is a number, and it should be a list"},
        {"The rules are simple: keep it calm.", Kind::object, std::nullopt, "it is not JSON"},
        {"] then [", Kind::list, std::nullopt, "it is not JSON"},
        {"[1]\n[2]", Kind::list, std::nullopt, "it is not valid JSON ("},
        {"[1, // a comment\n2]", Kind::list, std::nullopt, "it is not valid JSON ("},
    };
    for (const auto& c : cases) {
        const auto [value, problem] = _load_json(c.raw, c.kind);
        EXPECT_EQ(value, c.value) << c.raw;
        // Every string starts with the empty prefix, so the second condition is what makes a good
        // case demand an empty problem. Only a prefix is compared because the parser's own words
        // follow the open bracket.
        EXPECT_TRUE(problem.starts_with(c.problem) && (c.problem.empty() == problem.empty()))
            << c.raw << ": " << problem;
    }
}

// GoogleTest makes a new fixture object for each test, so every test starts with its own machine
// and an episode 2 whose plan folder holds no tables. Tests then add a narration file or plan
// files to choose where read_paste has to look.
class ReadPaste : public ::testing::Test {
  protected:
    void SetUp() override {
        m.write_settings();
        fs::create_directories(m.ep(2) / "plan");
    }
    // The world is made anew for each read, after whatever files the test has written up to that
    // point.
    Read read(const std::string& text) { return read_paste(text, m.world(), 2, "The Reed Marsh"); }
    // Writes the episode's narration file as its filled-in header followed by the given script, so
    // the reader has to get past the header to reach the chunks. A test may call it again to put
    // another script in its place.
    void narration(const std::string& script) {
        kv_test::spit(kvbase::write_paste::narration_path(m.ep(2)),
                      kvbase::write_paste::fill_narration_header(2, "The Reed Marsh") + script);
    }
    ui_test::Machine m;
};

// The smallest tables that count as given. Spans, zones and chapters are lists while the kit and
// the footage rules are objects, the kinds that read_paste asks for.
const std::string SPANS = R"([{"start": 1, "name": "heron"}])";
const std::string ZONES = R"([{"name": "reeds"}])";
const std::string CHAPTERS = R"([{"start": 1, "title": "Dawn"}])";
const std::string KIT = R"({"title": "The Reed Marsh"})";
const std::string RULES = R"({"ban_words": ["car"]})";

// Writes the six blocks in the order of the given indices, where 0 is the script and 5 the footage
// rules. Every block ends with a newline, so the next marker stands at the start of its own line.
std::string canonical(const std::vector<int>& order) {
    const std::pair<const char*, std::string> blocks[] = {
        {"=== SCRIPT ===", script_of(1, 3)}, {"=== SPANS ===", SPANS}, {"=== ZONES ===", ZONES},
        {"=== CHAPTERS ===", CHAPTERS},      {"=== KIT ===", KIT},     {"=== FOOTAGE RULES ===", RULES}};
    std::string out;
    for (int i : order) out += std::string(blocks[i].first) + "\n" + blocks[i].second + "\n";
    return out;
}

TEST_F(ReadPaste, ABlankBoxAndTheCanonicalAnswer) {
    // Neither a narration file nor a plan file exists yet, so there is nothing to fall back on.
    // Each table keeps its empty default, and no note is written about what is absent.
    const Read blank = read("  \n");
    EXPECT_TRUE(blank.package.parts_text.empty());
    EXPECT_EQ(blank.package.spans, Json::array());
    EXPECT_EQ(blank.package.kit, Json::object());
    EXPECT_FALSE(blank.tables_given);
    EXPECT_TRUE(blank.notes.empty());

    const Read r = read(canonical({0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(r.notes.empty());
    EXPECT_TRUE(r.tables_given);
    // The package holds the script cut into parts. Joining and parsing it again compares the
    // chunks themselves, whatever the places where the parts were cut.
    const G::Chunks read_back = G::parse_chunks(G::assemble(r.package.parts_text));
    EXPECT_EQ(read_back.numbers, (std::vector<long long>{1, 2, 3}));
    EXPECT_EQ(read_back.bodies, G::parse_chunks(script_of(1, 3)).bodies);
    EXPECT_EQ(r.package.spans, Json::parse(SPANS));
    EXPECT_EQ(r.package.zones, Json::parse(ZONES));
    EXPECT_EQ(r.package.chapters, Json::parse(CHAPTERS));
    EXPECT_EQ(r.package.kit, Json::parse(KIT));
    EXPECT_EQ(r.package.footage_rules, Json::parse(RULES));
    EXPECT_EQ(r.package.number, 2);
    EXPECT_EQ(r.package.topic, "The Reed Marsh");
    EXPECT_EQ(r.package.genre, "sleep_documentary");

    // The kit comes first and the zones last, so the greeting stands before any marker, while the
    // goodbye falls inside the zones block and has to be cut off there.
    const Read shuffled = read("Here you go!\n" + canonical({4, 1, 5, 0, 3, 2}) + "Enjoy the film.");
    EXPECT_EQ(shuffled.package.parts_text, r.package.parts_text);
    EXPECT_EQ(shuffled.package.spans, r.package.spans);
    EXPECT_EQ(shuffled.package.zones, r.package.zones);  // the closing sentence is cut from the last table
    EXPECT_TRUE(shuffled.notes.empty());
}

TEST_F(ReadPaste, NotesOfTheBox) {
    // With this file in place, a box with no table block gets its tables from plan/ and a note
    // saying so. A box that has a table block, even an unreadable one, must not get that note.
    kv_test::spit(m.ep(2) / "plan" / "spans.json", SPANS);
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> notes;
        bool tables_given;
    };
    // An empty block is a problem but an empty list is a valid table. A piece starting at chunk 61
    // has no marker and no "CHUNK 1", so the whole box is taken and a note says so. In the CR LF
    // case the carriage return spoils the marker, but "CHUNK 1" lets split_blocks return the text
    // as the script, so the missing-marker note does not appear.
    const Case cases[] = {
        {"kit then footage rules empty",
         "=== SCRIPT ===\n" + script_of(1, 2) + "=== KIT ===\n=== FOOTAGE RULES ===\n",
         {"the kit block could not be read: it is empty.",
          "the footage_rules block could not be read: it is empty."},
         true},
        {"the wrong kinds",
         "=== SCRIPT ===\n" + script_of(1, 2) +
             "=== SPANS ===\n{}\n=== KIT ===\n[]\n=== FOOTAGE RULES ===\nno json\n",
         {"the spans block could not be read: it is a dict, and it should be a list.",
          "the kit block could not be read: it is a list, and it should be an object.",
          "the footage_rules block could not be read: it is not JSON."},
         true},
        {"an empty list is read", "=== SCRIPT ===\n" + script_of(1, 2) + "=== SPANS ===\n[]\n", {}, true},
        {"a second piece without its marker",
         "```\n" + script_of(61, 62) + "```\n",
         {"no === SCRIPT === marker was found, so the whole box was read as the script.",
          "the montage tables came from the files in plan/."},
         true},
        {"a script above the table blocks",
         script_of(61, 62) + "=== SPANS ===\n" + SPANS + "\n",
         {"no === SCRIPT === marker was found, so the whole box was read as the script."},
         true},
        {"CR LF markers and CHUNK 1",
         "=== SCRIPT ===\r\nCHUNK 1\r\nOne.\r\n",
         {"the montage tables came from the files in plan/."},
         true},
    };
    for (const auto& c : cases) {
        const Read r = read(c.text);
        EXPECT_EQ(r.notes, c.notes) << c.name;
        EXPECT_EQ(r.tables_given, c.tables_given) << c.name;
    }
    // The whole box as pasted, fence lines and table blocks included, is the script.
    const Read above = read(script_of(61, 62) + "=== SPANS ===\n" + SPANS + "\n");
    // The same box is used twice: its text becomes the script, with the marker line left in the
    // narration, and its spans block is still read as a table.
    EXPECT_NE(G::assemble(above.package.parts_text).find("=== SPANS ==="), std::string::npos);
    EXPECT_EQ(above.package.spans, Json::parse(SPANS));
}

TEST_F(ReadPaste, ScriptAndTablesFromTheEpisode) {
    // Table blocks only, as the plan maker passes them.
    const std::string tables = "=== SPANS ===\n" + SPANS + "\n=== ZONES ===\n" + ZONES + "\n";
    // Chunk 2 is missing, so the file is passed over without a note and the package has no script,
    // though the tables in the box are read.
    narration("CHUNK 1\nOne.\nCHUNK 3\nThree.\n");  // incomplete
    Read r = read(tables);
    EXPECT_TRUE(r.package.parts_text.empty());
    EXPECT_TRUE(r.notes.empty());
    narration(script_of(1, 2));
    r = read(tables);
    EXPECT_EQ(r.notes, std::vector<std::string>{"the script came from NARRATION SCRIPT.txt."});
    EXPECT_EQ(G::parse_chunks(G::assemble(r.package.parts_text)).numbers, (std::vector<long long>{1, 2}));

    // No table block: the plan files, spans and zones only; "[]" and "{}" files and a bad one passed over.
    kv_test::spit(m.ep(2) / "plan" / "spans.json", "\xEF\xBB\xBF" + SPANS);
    kv_test::spit(m.ep(2) / "plan" / "zones.json", ZONES);
    kv_test::spit(m.ep(2) / "plan" / "chapters.json", "[]");
    kv_test::spit(m.ep(2) / "plan" / "kit.json", "{}");
    // The byte 0xFF can't occur in UTF-8. The file is skipped without a note and the footage rules
    // stay an empty object, while the good plan files beside it are still used.
    kv_test::spit(m.ep(2) / "plan" / "footage_rules.json", "{\"a\": \"\xFF\"}");
    r = read("");
    EXPECT_EQ(r.notes, (std::vector<std::string>{"the script came from NARRATION SCRIPT.txt.",
                                                 "the montage tables came from the files in plan/."}));
    // The flag is true although the box was empty: tables taken from plan/ count as given.
    EXPECT_TRUE(r.tables_given);
    EXPECT_EQ(r.package.spans, Json::parse(SPANS));
    EXPECT_EQ(r.package.zones, Json::parse(ZONES));
    EXPECT_EQ(r.package.chapters, Json::array());
    EXPECT_EQ(r.package.kit, Json::object());
    EXPECT_EQ(r.package.footage_rules, Json::object());

    // "Zones" alone on a narration line is a marker: the script ends there.
    r = read("=== SCRIPT ===\nCHUNK 1\nThe birds.\nZones\nCHUNK 2\nMore.\n");
    // Everything after the marker, chunk 2 included, goes to the zones block, which has no bracket
    // in it and so is "not JSON". The good zones.json in plan/ is not used in its place, because
    // the box does have a table block.
    EXPECT_EQ(G::parse_chunks(G::assemble(r.package.parts_text)).numbers, (std::vector<long long>{1}));
    EXPECT_EQ(r.notes, std::vector<std::string>{"the zones block could not be read: it is not JSON."});

    // A second machine keeps these settings away from the fixture's own. An empty box was read
    // without trouble above, so what makes the call throw here is the world and not the text.
    ui_test::Machine bare;
    bare.write_settings(Json::object(), true);
    EXPECT_THROW(read_paste("", bare.world(), 2, ""), std::exception);
}

TEST(PasteParts, ShapeForTheScript) {
    ui_test::Machine m;
    m.write_settings();
    const ui::core::World world = m.world();
    ASSERT_TRUE(world.shape);
    // A copy taken before any call, against which the end of the test checks that shape_for_script
    // left the world's shape as it was.
    const G::Shape before = *world.shape;
    // Without a chunk header there is nothing to fit to, so the format's shape comes back as it
    // is. The same holds for a script that already has the format's count.
    EXPECT_EQ(shape_for_script(world, 1, "")->chunk_count, before.chunk_count);
    EXPECT_EQ(shape_for_script(world, 1, "no headers")->parts, before.parts);
    EXPECT_EQ(shape_for_script(world, 1, script_of(1, static_cast<int>(before.chunk_count)))->parts,
              before.parts);
    // A script of another length gets a shape rescaled to it, and the last part must end on the
    // last chunk, here 300.
    const std::optional<G::Shape> long_one = shape_for_script(world, 1, script_of(1, 300));
    EXPECT_EQ(long_one->chunk_count, 300);
    EXPECT_EQ(long_one->parts.back().last, 300);
    // Cuts the same script by the fitted shape. There must be one text per part, each opening with
    // the header of that part's first chunk; a shape that did not match the script would break one
    // or the other.
    const std::vector<std::string> parts = kvbase::write_paste::parts_of(
        kvbase::write_paste::take_whole_script(script_of(1, 300)).chunks, *long_one);
    EXPECT_EQ(parts.size(), long_one->parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i)
        EXPECT_TRUE(parts[i].starts_with("CHUNK " + std::to_string(long_one->parts[i].first) + "\n")) << i;
    // A repeated number counts as a header of its own.
    EXPECT_EQ(shape_for_script(world, 1, "CHUNK 1\na\nCHUNK 1\nb\nCHUNK 2\nc")->chunk_count, 3);
    EXPECT_EQ(world.shape->chunk_count, before.chunk_count);
    EXPECT_EQ(world.shape->parts, before.parts);

    ui::core::World no_shape = world;
    no_shape.shape.reset();
    // With no shape to start from, the result is empty however good the script is.
    EXPECT_FALSE(shape_for_script(no_shape, 1, script_of(1, 3)));
}

// The box's script is taken in as the write step takes it: chunks that do not run 1, 2, 3 ... are not put in
// order but named in the step's words and kept as they stand; whitespace of every kind becomes a space.
TEST_F(ReadPaste, TheScriptIsTakenInAsTheWriteStepTakesIt) {
    // The middle of the message is shared by the three faulty cases. Before it stand the count and
    // the first and last headers as they occur in the text, so a swapped pair reads "CHUNK 2 to
    // CHUNK 1"; after it comes the fault itself.
    const std::string numbering =
        "; they must run CHUNK 1, CHUNK 2, CHUNK 3 ... with none missing and none repeated - "
        "any length, at least 1. Here ";
    struct Case {
        const char* name;
        std::string box;
        std::vector<long long> numbers;  // of the chunks read, in the order they stand
        std::vector<std::string> bodies;
        std::string problem;
    };
    // The box names NARRATION SCRIPT.txt in its problem even though no such file is written here,
    // because the words are the write step's. A title above the first chunk is dropped. In the
    // last case a next-line character and a line separator stand side by side and become one
    // space, not two.
    const Case cases[] = {
        {"in order, a title above",
         "The Reed Marsh\nCHUNK 1\nOne two three four.\nCHUNK 2\nTwo three four five.",
         {1, 2},
         {"One two three four.", "Two three four five."},
         ""},
        {"swapped",
         "CHUNK 2\nTwo three four five.\nCHUNK 1\nOne two three four.",
         {2, 1},
         {"Two three four five.", "One two three four."},
         "NARRATION SCRIPT.txt holds 2 chunks (CHUNK 2 to CHUNK 1)" + numbering +
             "CHUNK 2 comes before CHUNK 1"},
        {"one missing",
         "CHUNK 1\nOne two three four.\nCHUNK 3\nThree four five six.",
         {1, 3},
         {"One two three four.", "Three four five six."},
         "NARRATION SCRIPT.txt holds 2 chunks (CHUNK 1 to CHUNK 3)" + numbering + "CHUNK 2 is missing"},
        {"said twice",
         "CHUNK 1\nOne two three four.\nCHUNK 1\nOne again and more.",
         {1, 1},
         {"One two three four.", "One again and more."},
         "NARRATION SCRIPT.txt holds 2 chunks (CHUNK 1 to CHUNK 1)" + numbering + "CHUNK 1 comes twice"},
        {"spaces of every kind",
         "CHUNK 1\nOne\u00a0two\u2009three\u3000four.\nCHUNK 2\nTwo\vthree\fmore\u0085\u2028five.",
         {1, 2},
         {"One two three four.", "Two three more five."},
         ""},
    };
    for (const Case& c : cases) {
        const Read r = read(c.box);
        EXPECT_EQ(r.problem, c.problem) << c.name;
        // Read back even when a problem is expected, since a faulty script must still be in the
        // package, in the order it was pasted.
        const G::Chunks read_in = G::parse_chunks(G::assemble(r.package.parts_text));
        EXPECT_EQ(read_in.numbers, c.numbers) << c.name;
        std::vector<std::string> bodies;
        for (const std::string& b : read_in.bodies) bodies.push_back(kv::text::strip(b));
        EXPECT_EQ(bodies, c.bodies) << c.name;
    }
}

TEST_F(ReadPaste, ARepeatedNumberKeepsEveryNarrationAndFailsTheStructure) {
    const Read r = read(
        "=== SCRIPT ===\nCHUNK 1\nOne two three four five.\nCHUNK 2\nTwo first words here now.\n"
        "CHUNK 2\nTwo again words here now.\nCHUNK 3\nThree words here now again.\n");
    const std::string all = G::assemble(r.package.parts_text);
    // Both texts under the repeated number must survive. Keeping just one of them would lose
    // narration and could leave a sequence that looks complete.
    for (const char* said : {"One two", "Two first", "Two again", "Three words"})
        EXPECT_NE(all.find(said), std::string::npos) << said;
    // The shape is copied because the world it comes from is a temporary, gone at the end of this
    // statement.
    G::Shape shape = *m.world().shape;
    const std::vector<G::GateResult> verdicts = G::run_all(r.package, shape, nullptr, 2);
    ASSERT_FALSE(verdicts.empty());
    // Nothing is mended on the way in, so the repeated number has to be caught here, by the first
    // gate in the list.
    EXPECT_EQ(verdicts[0].name, "chunk_structure");
    EXPECT_FALSE(verdicts[0].ok);
}

// A whole script is read as the episode takes it in, its long chunks split and its tiny ones joined, unless
// tables pasted beside it number its chunks as they stand.
TEST_F(ReadPaste, AWholeScriptIsReadAsTheEpisodeTakesItIn) {
    const std::string sentence =
        "The heron waits in the shallows where the tall reeds lean over the slow brown water "
        "and the light goes soft and low at the quiet end of the day.";  // 30 words
    // The word counts expected below are sums of this sentence, so its length is checked before it
    // is used.
    ASSERT_EQ(G::count_words(sentence), 30);
    // The chunks have 90, 10 and 2 words. The 90 are over 60 and split at a sentence end into 60
    // and 30, and the 2 are under 4 and join the 10 to make 12. There are three chunks before and
    // after, yet the old chunk 2 is now chunk 3, which is why tables written against the old
    // numbers forbid the recut.
    const std::string whole =
        "CHUNK 1\n" + sentence + " " + sentence + " " + sentence +
        "\n\nCHUNK 2\nA beaver swims out from its lodge in the middle.\n\nCHUNK 3\nNight falls.\n";
    const std::string recut =
        "1 chunk(s) over 60 words are split at sentence ends and 1 chunk(s) under 4 words join the chunk "
        "beside "
        "them, as the episode takes the script in: it has 3 chunks, numbered afresh.";
    // When the script comes from the narration file it is recut even with spans in the box; only a
    // script pasted together with tables stays as it stands. A script numbered 1, 2, 4 is left
    // uncut too, with no recut note.
    const std::string from_file = "the script came from NARRATION SCRIPT.txt.";
    const struct {
        const char* name;
        std::string box, narration;
        std::vector<std::size_t> words;  // of each chunk read
        std::vector<std::string> notes;
    } cases[] = {
        {"a bare script",
         whole,
         "",
         {60, 30, 12},
         {recut, "the montage tables came from the files in plan/."}},
        {"tables pasted beside it",
         "=== SCRIPT ===\n" + whole + "=== SPANS ===\n" + SPANS + "\n",
         "",
         {90, 10, 2},
         {}},
        {"the narration file's, tables in the box",
         "=== SPANS ===\n" + SPANS + "\n",
         whole,
         {60, 30, 12},
         {from_file, recut}},
        {"numbered wrong",
         kv::text::replace(whole, "CHUNK 3", "CHUNK 4"),
         "",
         {90, 10, 2},
         {"the montage tables came from the files in plan/."}},
    };
    // Gives the cases without a table block something to find in plan/. Tables that come from
    // there do not hold back the recut, as the first case shows.
    kv_test::spit(m.ep(2) / "plan" / "spans.json", SPANS);
    for (const auto& c : cases) {
        // The file written for the third case is still there for the fourth, which has a script in
        // its box and so does not read it.
        if (!c.narration.empty()) narration(c.narration);
        const Read r = read(c.box);
        std::vector<std::size_t> words;
        for (const std::string& body : r.package.chunk_bodies()) words.push_back(G::count_words(body));
        EXPECT_EQ(words, c.words) << c.name;
        EXPECT_EQ(r.notes, c.notes) << c.name;
    }
}

// The format an episode is judged by is the one its brief names, as its build resolves it.
TEST(EpisodeFormat, TheGenreTheBriefNames) {
    ui_test::Machine m;
    // Points the genre folder at the source tree, where demo_short.json is found, while the
    // settings' own genre stays sleep_documentary.
    m.write_settings(Json{{"genre_dir", (fs::path(KV_SOURCE_DIR) / "genres").string()}});
    const ui::core::World world = m.world();
    ASSERT_EQ(world.genre_name, "sleep_documentary");
    // Three episodes cover the three outcomes: episode 1 names a genre that exists, episode 2 one
    // that doesn't, and episode 3 has no brief at all.
    kv_test::spit(m.ep(1) / "brief.json", R"({"topic": "The Marsh", "genre": "demo_short"})");
    kv_test::spit(m.ep(2) / "brief.json", R"({"topic": "The Marsh", "genre": "no_such_genre"})");

    const EpisodeFormat own = episode_format(world, 1);
    EXPECT_EQ(own.genre, "demo_short");
    EXPECT_TRUE(own.profile_path.ends_with("demo_short.json")) << own.profile_path;
    ASSERT_TRUE(own.shape);
    EXPECT_EQ(own.shape->chunk_count, 12);
    EXPECT_EQ(own.shape->kit_fields["titleAlts"]["count"], 2);
    // The fitting starts from the episode's own shape of 12 chunks, not from the world's, and
    // rescales it to the 3 in the script.
    EXPECT_EQ(shape_for_script(world, 1, script_of(1, 3))->chunk_count, 3);
    // The panel shows the rules the check judges by: the brief's genre, not the settings'.
    EXPECT_EQ(rules_for_display(world, 1), G::describe_rules(*own.shape));
    // Episode 3 falls back to the settings' genre, so equal texts would mean that the brief of
    // episode 1 had been ignored.
    EXPECT_NE(rules_for_display(world, 1), rules_for_display(world, 3));

    const EpisodeFormat missing = episode_format(world, 2);
    // A genre that can't be read leaves no shape and a reason. The settings' genre does not step
    // in, as it would judge the episode by rules its brief did not name.
    EXPECT_FALSE(missing.shape);
    EXPECT_TRUE(
        missing.why.starts_with("the episode shape could not be worked out (the genre profile "
                                "'no_such_genre' of episode 2 could not be read: "))
        << missing.why;

    // No folder yet: the settings' genre it will be made with.
    const EpisodeFormat fresh = episode_format(world, 3);
    EXPECT_EQ(fresh.genre, "sleep_documentary");
    EXPECT_EQ(fresh.shape->chunk_count, world.shape->chunk_count);
}

}  // namespace

namespace {

// A decorated assistant's answer read whole: the package's parts and tables, the flag and the notes.
TEST_F(ReadPaste, ADecoratedAnswer) {
    const fs::path fixtures = fs::path(KV_TEST_DIR) / "fixtures";
    const Read r = read(kv_test::slurp(fixtures / "paste_decorated.txt"));
    // Gathers the result under eight keys so that one comparison covers it all, and a key too many
    // or too few in the expected file fails as well.
    Json got = Json::object();
    got["parts_text"] = r.package.parts_text;
    got["spans"] = r.package.spans;
    got["zones"] = r.package.zones;
    got["chapters"] = r.package.chapters;
    got["kit"] = r.package.kit;
    got["footage_rules"] = r.package.footage_rules;
    got["tables_given"] = r.tables_given;
    got["notes"] = r.notes;
    // Setting this variable, to whatever value, prints the result in the same form as the expected
    // file, which helps when the two differ.
    if (std::getenv("KV_SHOW_DECORATED")) std::cout << got.dump(2) << "\n";
    EXPECT_EQ(got, kv::json::load(fixtures / "paste_decorated.expected.json"));
}

}  // namespace
