// The prompt texts and the reply schemas, checked word for word.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/re.h"
#include "common/text.h"
#include "kvbase/genre_profile.h"
#include "kvbase/write_gates.h"
#include "kvbase/write_prompts.h"
#include "paste_test_util.h"

using namespace kvbase::write_prompts;
using kvbase::genre_profile::GenreProfile;
using kvbase::write_gates::Part;
using testing::HasSubstr;

namespace {

// Joins with no newline after the last item, so an expected text ends exactly where its last line
// does. An empty item makes a blank line: {"a", "", "b"} gives "a\n\nb".
std::string lines(std::initializer_list<std::string> ls) {
    return kv::text::join("\n", std::vector<std::string>(ls));
}

// Taken from the header, so the comparison below pins where the rule stands in the brief and
// leaves its own characters to BRIEF_RULE.
const std::string RULE = BRIEF_RULE;
// Spelled out here instead of borrowed from the code under test, so a changed word in the brief's
// first paragraph fails the exact comparison for the bare profile.
const std::string FIRST =
    "You write complete long-form narration scripts for a production pipeline. Your output is generated as "
    "speech and "
    "cut to footage by machine, so it must satisfy the build gates below exactly. A script that fails one "
    "gate is not "
    "partially useful; it does not build.";
// Expected in two places: as the very last line of the bare profile's brief, and between the gate
// rules and the traps in the demo profile's.
const std::string FACT =
    "- Everything you state as fact must be true. Use real, named things that belong in this subject. If you "
    "are not "
    "certain of a figure, write it soft (\"something like\", \"the better part of\") rather than inventing "
    "precision. "
    "Never invent a species, a person or a place.";

// Ten chunks in two adjoining parts, 1-5 and 6-10. The ending starts at 9, inside the second part,
// and the paddable range 2-8 stops right before it; several expected texts depend on those
// borders. It returns by value, so a test can change fields without touching another test's shape.
Shape small_shape() {
    Shape s;
    s.chunk_count = 10;
    s.parts = {{"a", 1, 5, 500}, {"b", 6, 10, 400}};
    s.spans_min = 3;
    s.spans_max = 8;
    s.zones_min = 2;
    s.zones_max = 3;
    s.chapters_count = 3;
    s.chapters_first = 1;
    s.queries_per_subject = 2;
    s.ending_start = 9;
    s.paddable = {2, 8};
    s.one_new_subject_per_chunk = false;
    return s;
}

// Reads the shipped genre file from the source tree, so its wording is part of what the demo tests
// expect. Editing demo_short.json can fail them with no change in the code.
GenreProfile demo_profile() {
    auto path = std::filesystem::path(KV_SOURCE_DIR) / "genres" / "demo_short.json";
    return GenreProfile(Json::parse(paste_test::read_file(path)), path.string());
}

}  // namespace

TEST(Brief, ChunkAtRoundsHalfEvenAndClamps) {
    struct Case {
        // A Json value because a profile may hold a number, a number written as text, or neither.
        // "0.5" counts the same as 0.5, while null and "soon" give no chunk at all.
        Json pct;
        long long n;
        std::optional<long long> want;
    } cases[] = {{0.0, 220, 1},
                 {0.03, 220, 7},
                 {1.2, 220, 220},
                 {0.5, 5, 2},
                 {0.5, 7, 4},
                 {"0.5", 7, 4},
                 {nullptr, 7, std::nullopt},
                 {"soon", 7, std::nullopt}};
    // The share times the chunk count is rounded, with halves going to the even number, then held
    // within 1 to n. 0.03 of 220 is 6.6, so 7; 0.5 of 5 is 2.5, so 2; 0.5 of 7 is 3.5, so 4. 0.0
    // is lifted to chunk 1, and 1.2 of 220, which is 264, comes down to 220.
    for (const auto& c : cases) EXPECT_EQ(_chunk_at(c.pct, c.n), c.want) << c.pct.dump() << " of " << c.n;
}

TEST(Brief, Bullets) {
    // Empty text, null and false are dropped without leaving a bare dash, and the indent goes
    // before both remaining bullets.
    EXPECT_EQ(_bullets(Json::array({"a", "", nullptr, false, "b"}), "    "), "    - a\n    - b");
    // With nothing left to list, the result is the empty string, not a lone newline. A null in
    // place of the list gives the same.
    EXPECT_EQ(_bullets(Json::array({"", ""})), "");
    EXPECT_EQ(_bullets(nullptr), "");
}

// With nothing but an id, the id stands in as the genre's name. Headings such as VOICE and THE ARC
// stay with empty values, while the tense, forbidden, phases, through lines, zones and traps
// entries seen in the demo brief are absent. The comparison is exact, so the spaces after the
// empty labels count too.
TEST(Brief, EmptyProfileKeepsTheUnconditionalLines) {
    GenreProfile bare(Json{{"id", "bare"}}, "bare.json");
    EXPECT_EQ(
        system_brief(bare, small_shape(), {"- rule one"}),
        lines({FIRST,
               "",
               RULE,
               "THE GENRE: bare",
               RULE,
               "",
               "",
               "VOICE",
               "  register        : ",
               "  person          : ",
               "  sentence shape  : ",
               "  signature cadence: ",
               "  spelling        : ",
               "",
               "THE ARC",
               "  shape     : ",
               "  direction : ",
               "",
               "THE OPENING",
               "  ",
               "",
               "THE ENDING (mode: )",
               "",
               "SUBJECTS AND FOOTAGE",
               "  a subject is: ",
               "  THE NAMING RULE: ",
               "  stock-footage queries: ",
               "  2 queries per subject: one specific, one broader, so a rare subject still fills a pool.",
               "",
               RULE,
               "THE BUILD GATES - your output is checked against every one of these",
               RULE,
               "- rule one",
               FACT}));
}

TEST(Brief, DemoProfileWorksOutChunkNumbers) {
    // Twelve chunks make the expected ranges easy to follow: the phases run in chunks 1-1 and 1-9,
    // the final ending stage in 9-12, and the last chunk is 12.
    Shape s = small_shape();
    s.chunk_count = 12;
    // Brings in the line "Introduce at most one new subject per chunk.", which the bare brief,
    // built with this set to false, does not have.
    s.one_new_subject_per_chunk = true;
    const std::string brief = system_brief(demo_profile(), s, {"- a", "- b"});
    // Entries that open with a newline also pin the words to the start of a line. The last one
    // pins an order as well: the gate rules as passed in, then the fact rule, a blank line, and
    // the traps.
    for (const std::string& line : {
             std::string("THE GENRE: Demo Short"),
             std::string(
                 "  tense           : Present tense for the place this evening; simple past for deep time."),
             std::string("  forbidden:\n    - questions to the listener\n"),
             std::string("  phases (chunk numbers worked out for this 12 chunk format):\n    chunks 1-1  "
                         "Arrival: Open"),
             std::string("\n    chunks 1-9  The body: One subject at a time"),
             std::string(
                 "  through lines: 1 to 2 quiet recurring threads (the light changing over the evening, one "
                 "animal met early and found again at the end). Never announced; it simply comes back once, "
                 "quieter."),
             std::string("\n  chunks 9-12  [30, 60] words each: Night has come."),
             std::string("  the last chunk (CHUNK 12): One or two words: a soft goodnight, with nothing "
                         "after it. At most "
                         "2 words. Example: Goodnight."),
             std::string("\n    creature   ambient=false an animal that can be filmed"),
             std::string("\n    landscape  ambient=true  scenery rather than a thing"),
             std::string("  Introduce at most one new subject per chunk.\n"),
             std::string("  zones: A zone is a stretch"),
             std::string("\n- a\n- b\n" + FACT + "\n\nTRAPS THIS GENRE HAS ACTUALLY HIT\n  - Twelve chunks"),
         })
        EXPECT_THAT(brief, HasSubstr(line));
    // Equal input must give the same text again. Doubling the chunk count alone must then change
    // it, since the chunk numbers in the brief are worked out from that count.
    EXPECT_EQ(brief, system_brief(demo_profile(), s, {"- a", "- b"}));
    s.chunk_count = 24;
    EXPECT_NE(brief, system_brief(demo_profile(), s, {"- a", "- b"}));
}

TEST(Prompts, PlanMessage) {
    Shape s = small_shape();
    // These three values appear in the first rule as "Between 85 and 100 subjects, covering chunks
    // 1 to 220". They replace the small shape's 3, 8 and 10, so a number fixed in the text would
    // show.
    s.chunk_count = 220;
    s.spans_min = 85;
    s.spans_max = 100;
    const std::string m = plan_message("Beech", s, demo_profile());
    EXPECT_EQ(
        m,
        lines({
            "TOPIC: Beech",
            "",
            "Plan the episode before writing a word of it. Return the running order of subjects: the thing "
            "on "
            "screen, and the chunk at which the narration first names it.",
            "",
            "Rules for the running order:",
            "- Between 85 and 100 subjects, covering chunks 1 to 220.",
            "- The first subject starts at chunk 1.",
            "- first_chunk values ascend and no two subjects share one.",
            "- A named subject (ambient false) is placed at the chunk where the narration will first say its "
            "name out loud.",
            "- Scenery, sky and mood are ambient true and may run longer.",
            "- Name each subject in the plain words the narration will actually use, because the montage "
            "matches on those words.",
            "",
            "Also give two to four quiet through-lines: threads you will return to across the whole piece so "
            "it "
            "is a journey and not a list.",
            "",
            "Everything you name must be real and must genuinely belong to this topic.",
        }));
}

// Part indexes count from 0 while the message counts from 1, so index 0 reads "part 1 of 2". The
// chunk count includes both ends: 1 through 5 is 5 chunks.
TEST(Prompts, PartMessages) {
    const Shape s = small_shape();
    GenreProfile body(
        Json::parse(R"({"id": "t", "structure": {"body_chunk_words": {"min": 125, "max": 150}}})"), "t");
    // The least a part can be given: no word band, an empty plan and no previous text. The title
    // stays blank, the through lines read "(none yet)", and the blocks for subjects, the previous
    // part and the ending are left out completely.
    EXPECT_EQ(
        part_message(0, s, GenreProfile(Json{{"id", "x"}}, "x"), Json::object(), "T", "", false),
        lines({"TOPIC: T", "WORKING TITLE: ", "",
               "Write part 1 of 2: CHUNK 1 through CHUNK 5 inclusive. That is 5 chunks and about 500 words.",
               "", "THROUGH LINES you are carrying: (none yet)", "",
               "OUTPUT FORMAT - nothing else at all, no preamble, no commentary:", "CHUNK 1",
               "<one paragraph>", "", "CHUNK 2", "<one paragraph>", "", "... through CHUNK 5."}));
    // Two subjects sit on the edges of part 2, at chunks 6 and 10, and both belong to it. "early"
    // at chunk 5 falls in part 1 and "none" has no first_chunk, so neither is listed. "x" has no
    // "why", so its row ends after the padded name and a space.
    Json plan = Json::parse(R"({"working_title": "Night", "through_lines": ["a", "b"], "subjects": [
        {"name": "owl", "first_chunk": 6, "why": "w"}, {"name": "none"}, {"name": "x", "first_chunk": 10},
        {"name": "early", "first_chunk": 5}]})");
    // The word band is said to hold for chunks 6 to 8, because the ending starts at 9. The
    // previous text goes in unchanged with its own final newline, which is why two blank lines
    // come before the ending paragraph. This is the call with true as its last argument, and its
    // text carries that paragraph.
    EXPECT_EQ(
        part_message(1, s, body, plan, "T", "CHUNK 5\nend\n", true),
        lines({"TOPIC: T",
               "WORKING TITLE: Night",
               "",
               "Write part 2 of 2: CHUNK 6 through CHUNK 10 inclusive. That is 5 chunks and about 400 words.",
               "Ordinary body chunks run 125 to 150 words each. Count as you go: under-running the word band "
               "is the "
               "single most common failure, and it is always caused by writing shorter chunks than this. "
               "That applies "
               "to chunks 6 to 8 only. From chunk 9 the ending takes over and the chunk lengths in the "
               "brief's ending "
               "stages are the ones that count.",
               "",
               "THROUGH LINES you are carrying: a; b",
               "",
               "SUBJECTS FIRST NAMED IN THIS PART - name each one in the chunk given, early in the chunk, in "
               "these "
               "exact plain words:",
               "  CHUNK 6    " + ljust("owl", 34) + " w",
               "  CHUNK 10   " + ljust("x", 34) + " ",
               "",
               "THE END OF THE PREVIOUS PART, so you continue rather than restart. Do not repeat any of it:",
               "CHUNK 5\nend\n",
               "",
               "This part carries the ending. Follow the ending stages in the brief exactly: the chunks "
               "shorten, the "
               "voice slows, and CHUNK 10 is the final chunk.",
               "",
               "OUTPUT FORMAT - nothing else at all, no preamble, no commentary:",
               "CHUNK 6",
               "<one paragraph>",
               "",
               "CHUNK 7",
               "<one paragraph>",
               "",
               "... through CHUNK 10."}));
    // A body "min" of 0 leaves the body-chunk line out.
    GenreProfile zero(
        Json::parse(R"({"id": "t", "structure": {"body_chunk_words": {"min": 0, "max": 150}}})"), "t");
    EXPECT_THAT(part_message(1, s, zero, plan, "T", "", false),
                testing::Not(HasSubstr("Ordinary body chunks")));
}

TEST(Prompts, TailOf) {
    // The tail starts at the second header from the end, so chunk 1 goes and chunks 2 and 3 stay.
    // The lower-case "chunk 3" still counts as a header; if it did not, chunk 1 would be kept as
    // well.
    const std::string three = "CHUNK 1\na\n\nCHUNK 2\nb\n\nchunk 3\nc\n";
    EXPECT_EQ(tail_of(three),
              "\nCHUNK 2\nb\n\nchunk 3\nc\n");  // the blank line belongs to the header's match
    // With a single header the tail starts there, and the words before it are dropped.
    EXPECT_EQ(tail_of("intro\nCHUNK 4\nd\n"), "CHUNK 4\nd\n");
    // Text without a header is cut by length instead: 1500 characters come back as 1200, and
    // anything shorter, like "short", comes back whole.
    const std::string none(1500, 'x');
    EXPECT_EQ(tail_of(none).size(), 1200u);
    EXPECT_EQ(tail_of("short"), "short");
}

TEST(Schemas, KeyOrderAndKit) {
    // Pins the layout of the printed schema: one space of indent per level, and keys in the order
    // they were put in rather than sorted.
    EXPECT_THAT(json_text(PLAN_SCHEMA()),
                testing::StartsWith("{\n \"type\": \"object\",\n \"additionalProperties\": false,\n "
                                    "\"required\": [\n  \"working_title\""));
    // Compares addresses, not contents: both names give a reference to one and the same schema, so
    // a change meant for one of them reaches the other.
    EXPECT_EQ(&ADDITIONS_SCHEMA(), &REPLACEMENTS_SCHEMA());
    EXPECT_EQ(
        REPLACEMENTS_SCHEMA().dump(),
        R"({"type":"object","additionalProperties":false,"required":["chunks"],"properties":{"chunks":{"type":"array","items":{"type":"object","additionalProperties":false,"required":["number","text"],"properties":{"number":{"type":"integer"},"text":{"type":"string"}}}}}})");
    // Changing the caller's copy must not show in the next call's schema.
    Json a = spans_schema();
    a["type"] = "changed";
    EXPECT_EQ(spans_schema()["type"], "object");
    EXPECT_EQ(spans_schema()["properties"]["spans"]["items"]["required"],
              Json::array({"start", "name", "footage", "queries", "ambient"}));

    Shape s = small_shape();
    // Four kinds of field: plain text, a list marked as not required, a list of paragraphs, and
    // one with no type at all.
    s.kit_fields =
        Json::parse(R"({"title": {"type": "string"}, "alts": {"type": "string[]", "required": false},
        "body": {"type": "paragraph[]"}, "loose": {}})");
    Json t = tables_schema(s);
    EXPECT_EQ(t["required"], Json::array({"zones", "chapters", "kit", "footage_rules"}));
    // The properties follow a different order from the "required" list just checked: footage_rules
    // comes first here and last there. Both orders are pinned separately, so sorting or aligning
    // them fails the test.
    std::vector<std::string> order;
    for (const auto& [k, v] : t["properties"].items()) order.push_back(k);
    EXPECT_EQ(order, (std::vector<std::string>{"footage_rules", "zones", "chapters", "kit"}));
    EXPECT_EQ(t["properties"]["footage_rules"]["required"],
              Json::array({"ban_words", "scenery_must", "extra_scenery", "habitat_terms"}));
    const Json& kit = t["properties"]["kit"];
    // "alts" is listed although its field says "required": false, so the reply must hold each kit
    // field whatever that flag says.
    EXPECT_EQ(kit["required"], Json::array({"title", "alts", "body", "loose"}));
    EXPECT_EQ(kit["properties"]["title"], Json::parse(R"({"type": "string"})"));
    // A field without a type is treated as a list, not as plain text.
    EXPECT_EQ(kit["properties"]["loose"]["type"], "array");
    // With no kit fields the "required" list is still present, as an empty array.
    s.kit_fields = Json::object();
    EXPECT_EQ(tables_schema(s)["properties"]["kit"]["required"], Json::array());
}

TEST(Prompts, SpansAndTablesMessages) {
    Shape s = small_shape();
    s.spans_min = 60;
    s.spans_max = 90;
    // The script ends in a newline here, and the word-for-word test further down passes one
    // without. In both, the message ends exactly as the script does.
    const std::string spans = spans_message("CHUNK 1\nx\n", s, demo_profile(), "T");
    EXPECT_THAT(
        spans,
        HasSubstr("\nReturn 60 to 90 spans. Each span is (start chunk, subject name, one sentence "
                  "describing the footage, 2 search queries, ambient true or false).\n- A span runs from "
                  "its start chunk to the next span's start minus one; the last runs to chunk 10."));
    // The 23 characters are 13 for the heading line with its two newlines, 8 for "CHUNK 1\n" and 2
    // for "x\n". The script is therefore the last thing in the message, with nothing after it.
    EXPECT_EQ(spans.substr(spans.size() - 23), "\nTHE SCRIPT:\nCHUNK 1\nx\n");

    // An empty chapter rule still leaves the space that would stand before it, and an empty kit
    // leaves its blank lines in place. Both are part of the expected text.
    const std::string bare = tables_message("S", s, demo_profile(), "T", "");
    EXPECT_THAT(bare, HasSubstr("\n2. CHAPTERS - exactly 3, ascending, the first at chunk 1. \n"));
    EXPECT_THAT(bare,
                HasSubstr("3. THE PUBLISHING KIT - every field below:\n\n\n4. FOOTAGE RULES - four lists"));
    EXPECT_THAT(bare, HasSubstr("\n  ban_words      words that must never appear"));
    EXPECT_THAT(bare, HasSubstr("\n  extra_scenery  extra scenery search words beyond the zones' own "
                                "queries\n  habitat_terms  the "));

    // Covers the optional parts of a kit row. The example and the entry count get a line of their
    // own when given, and a count of 0 adds none. Without a type or rule the columns stay as
    // blanks. The last name is longer than its 20-character column, so it is printed whole with
    // one space after it.
    s.kit_fields = Json::parse(R"({"titleRecommended": {"type": "string", "rule": "R", "example": "E"},
        "tags": {"type": "string[]", "rule": "T", "count": 3}, "x": {"count": 0},
        "a_field_name_of_25_chars": {"type": "string", "rule": "L"}})");
    const std::string kit = tables_message("S", s, demo_profile(), "T", "Title Case.");
    EXPECT_THAT(kit, HasSubstr("the first at chunk 1. Title Case.\n"));
    EXPECT_THAT(kit, HasSubstr("every field below:\n"
                               "  titleRecommended     string       R\n      example: E\n"
                               "  tags                 string[]     T\n      exactly 3 entries\n"
                               "  x                                 \n"
                               "  a_field_name_of_25_chars string       L\n\n4."));
}

TEST(Prompts, RepairMessages) {
    kvbase::write_gates::GateResult g;
    g.name = "word_band";
    g.message = "too short";
    const Shape s = small_shape();
    // Words are counted by splitting on whitespace, so the double space and the line break still
    // give 3. The text itself is printed as it is, double space included.
    const ChunkList chunks = {{4, "two  words\nthree"}};
    const std::string r = repair_replacements_message(g, chunks, s, "T");
    EXPECT_THAT(r, testing::StartsWith(
                       "TOPIC: T\n\nThe build gate 'word_band' rejected the script. This is the gate's "
                       "own message:\n\n    too short\n\nRewrite ONLY"));
    EXPECT_THAT(r, testing::EndsWith("nothing else.\n\nCHUNK 4 (3 words)\ntwo  words\nthree\n"));
    // Three lines of detail are each set in by four spaces. The final newline does not produce a
    // fourth, empty line.
    g.detail = "one\ntwo\nthree\n";
    EXPECT_THAT(repair_replacements_message(g, {}, s, "T"),
                HasSubstr("    too short\n\n    one\n    two\n    three\n\nRewrite ONLY"));
    // The detail is still set from above, and this message must leave it out.
    const std::string add = repair_additions_message(g, {}, s, "T", 40);
    EXPECT_THAT(add, testing::Not(HasSubstr("    one")));
    EXPECT_THAT(add, HasSubstr("Add about 40 words to EACH"));
    // The range 2 to 8 is the shape's paddable pair, which ends right before the ending at chunk
    // 9.
    EXPECT_THAT(add, testing::EndsWith("\n\nOnly chunks 2 to 8 may be lengthened. The ending shortens on "
                                       "purpose and is never padded.\n"));
    // The target is named in the sentence: "rejected the kit" where the messages about chunks say
    // "the script".
    g.target = "kit";
    g.detail = "";
    const std::string table = repair_table_message(g, Json::array({Json{{"name", "Caf\xC3\xA9"}}}), s, "T");
    EXPECT_THAT(table,
                HasSubstr("The build gate 'word_band' rejected the kit. This is the gate's own message:"));
    EXPECT_THAT(table, testing::EndsWith("LAST TIME:\n[\n {\n  \"name\": \"Caf\\u00e9\"\n }\n]"));
    EXPECT_THAT(repair_table_message(g, Json::array(), s, "T", "CHUNK 1\nx"),
                HasSubstr("[]\n\nTHE SCRIPT:\nCHUNK 1\nx"));
}

TEST(Prompts, SpansMessageWordForWord) {
    // The 3 to 8 spans, the 2 search queries and the last chunk 10 in the text below come from
    // this shape.
    Shape s = small_shape();
    EXPECT_EQ(
        spans_message("CHUNK 1\nx", s, demo_profile(), "T"),
        lines(
            {"TOPIC: T", "",
             "Below is the finished script. Build the montage plan from it - from what the script actually "
             "says, not from what was planned.",
             "",
             "Return 3 to 8 spans. Each span is (start chunk, subject name, one sentence describing the "
             "footage, 2 search queries, ambient true or false).",
             "- A span runs from its start chunk to the next span's start minus one; the last runs to chunk "
             "10. The first must start at chunk 1.",
             "- Start a named subject at the chunk where the script FIRST says its name.",
             "- THE RULE THAT FAILS BUILDS: at least one content word of the span's name must appear in the "
             "chunks that span covers. Read those chunks and name the span in the words they use.",
             "- Identify a subject by what it is, never only by colour, size or pose.", "",
             "THE SCRIPT:", "CHUNK 1\nx"}));
}

// Every prompt the writer makes from a shipped profile reads cleanly: the profile's words and the
// prompt's own never stand twice in a row, and no sentence ends on two full stops.
TEST(Prompts, ShippedProfilesMakeCleanPrompts) {
    // A whole word, then whitespace, then the same word in either case. The whitespace may be a
    // line break, so "The\nthe" is caught across two lines, while "the then" is not, because of
    // the closing \b.
    static const kv::re::Pattern doubled{R"(\b(\w+)\s+\1\b)", kv::re::I};
    static const kv::re::Pattern doubled_stop{R"((?<!\.)\.\.(?!\.))"};  // an ellipsis is meant
    // Counts the profiles really read. Without the check at the end, an empty folder would pass
    // with nothing tested.
    int profiles = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(KV_SOURCE_DIR) / "genres")) {
        if (entry.path().extension() != ".json") continue;
        ++profiles;
        const std::string genre = entry.path().stem().string();
        paste_test::EpisodeFolder ep(genre);
        kvbase::write_paste::PasteWriter w(ep.episode());
        const kvbase::write_gates::Package pkg = w.package();
        const auto keys = w.stage_keys();
        for (std::size_t i = 0; i < keys.size(); ++i) {
            // Writes the prompt file for this stage, which is read straight back below. The index
            // and the key must belong together, so both come from the same place in the list.
            w.write_pair(static_cast<int>(i), keys[i], pkg);
            // What is copied into the chat: the brief and the stage's message below the copy line.
            std::string prompt = paste_test::read_file(w.prompt_path());
            // The text above the copy line is left out of the search. If the marker were missing,
            // find would return npos and substr would throw, so the test fails instead of
            // searching the wrong text.
            prompt = prompt.substr(prompt.find("COPY EVERYTHING BELOW THIS LINE -"));
            // ADD_FAILURE does not stop the loop, so one run reports the hits of all genres and
            // stages together.
            for (const auto& m : doubled.finditer(prompt))
                ADD_FAILURE() << genre << " " << keys[i] << ": " << m.group(0);
            // Shows up to 80 characters, starting 40 before the hit. A hit nearer the beginning
            // starts at 0, because a start below zero is not a valid position for substr.
            for (const auto& m : doubled_stop.finditer(prompt))
                ADD_FAILURE() << genre << " " << keys[i] << ": "
                              << prompt.substr(m.start(0) < 40 ? 0 : m.start(0) - 40, 80);
        }
    }
    EXPECT_GE(profiles, 2);
}
