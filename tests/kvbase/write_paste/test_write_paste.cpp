// The paste writer: readers of pasted text, the stages and the pair, accepting replies, the narration file,
// finishing and its repair hints, and the run loop over the demo's canned replies.
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kvbase/errors.h"
#include "kvbase/genre_profile.h"
#include "kvbase/paste_test_util.h"
#include "kvbase/steps.h"
#include "support/capture.h"

using namespace kvbase::write_paste;
using kvbase::errors::KVError;
using paste_test::EpisodeFolder;
using paste_test::read_file;
using paste_test::sample;
using paste_test::write_file;
using testing::HasSubstr;
using testing::MatchesRegex;
using testing::Not;
namespace fs = std::filesystem;
namespace G = kvbase::write_gates;

namespace {

// Runs the writer once and says how it ended: the note of a pause, the closing note, or the KVError.
struct Outcome {
    // Only run_once below sets this. An exception of some other type is not caught there, so it
    // leaves the helper and fails the test instead of showing up as a fourth kind.
    std::string kind;  // "paused", "done", "error"
    std::string text;  // note, closing note or what
    std::string why, fix;
    std::vector<std::string> detail;
    std::string printed;
};

// A pause reaches the caller as an exception, since run() returns only when the package is
// finished. Turning the three endings into one value lets a test compare them without a try block
// of its own.
Outcome run_once(PasteWriter& w) {
    Outcome o;
    // Declared outside the try block so that what the writer printed before it threw is still
    // there to be taken below, whichever way the run ended.
    kv_test::CapturedStdout captured;
    try {
        o.text = w.run();
        o.kind = "done";
    } catch (const Paused& p) {
        o.kind = "paused";
        o.text = p.note;
    } catch (const KVError& e) {
        // For an error, text holds only the headline from what(). The reason, the remedy and the
        // further complaints go into their own fields, which stay empty for the other two endings.
        o.kind = "error";
        o.text = e.what();
        o.why = e.why();
        o.fix = e.fix();
        o.detail = e.detail();
    }
    o.printed = captured.take();
    return o;
}

// The demo replies pasted in order until the tables stage waits.
void paste_through(EpisodeFolder& ep, PasteWriter& w, const std::vector<std::string>& replies) {
    // The first run writes the prompt and the empty reply file and must pause before anything is
    // pasted. An ASSERT in a helper returns from the helper alone, so the calling test carries on
    // after a failure here.
    ASSERT_EQ(run_once(w).kind, "paused");
    for (const auto& r : replies) {
        ep.paste(sample(r));
        Outcome o = run_once(w);
        // Only an error counts as a failure, because each accepted reply normally ends in another
        // pause. With plan.txt and part1.txt, for instance, the loop leaves the writer waiting for
        // step 3, the second narration part.
        ASSERT_NE(o.kind, "error") << r << ": " << o.text << " / " << o.why;
    }
}

// Gives the twelve demo chunks as one text, the way somebody would paste a finished script into
// the narration file. The Narration tests and the repair hint test start from it.
std::string whole_demo_script() {
    // The two part replies without the chat's words around them.
    std::string p1 = sample("part1.txt"), p2 = sample("part2.txt");
    // The cut starts at the first header, so the greeting and the opening fence above it go. A
    // sample without that header would make substr throw, as find would then return a position
    // past the end.
    p1 = p1.substr(p1.find("CHUNK 1"));
    p2 = p2.substr(p2.find("CHUNK 7"));
    // This must come after the cut at CHUNK 7. By then the opening fence is gone and the first
    // fence left is the closing one; in the other order the opening fence would be found and the
    // chunks lost.
    p2 = p2.substr(0, p2.find("```"));
    // The added line end puts CHUNK 7 on a line of its own even if the first part does not end
    // with one. A header glued to the end of a sentence would not start a line.
    return p1 + "\n" + p2;
}

}  // namespace

// ---- readers ----

TEST(Readers, StripFences) {
    // With no usable pair of fences the reply comes back trimmed but otherwise whole. With several
    // blocks the longest wins, so "the longer one" beats "short", and of two equally long blocks
    // the first is taken. A json tag goes with its fence, while a c++ tag, text on the same line
    // as the fence, or a fence never closed leaves the reply as it is.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"  plain text \n", "plain text"},
        {"Sure!\n```json\n{\"a\": 1}\n```\nAnything else?", "{\"a\": 1}"},
        {"```\nshort\n```\n```\nthe longer one\n```", "the longer one"},
        {"```\nsame1\n```\n```\nsame2\n```", "same1"},
        {"```c++\nbad tag\n```", "```c++\nbad tag\n```"},
        {"```json {\"x\": 1}```", "```json {\"x\": 1}```"},
        {"```\nnever closed", "```\nnever closed"},
    };
    for (const auto& c : cases) EXPECT_EQ(strip_fences(c.in), c.out) << c.in;
}

// The reader has to find one JSON value among a chat's words and gives nothing when it cannot. A
// list holding a single object comes back as that object, without its brackets, so a caller that
// wants a list must allow for this; the test of spans as a bare list covers that case.
TEST(Readers, FirstJson) {
    EXPECT_EQ(*first_json("Here: {\"a\": 1} thanks"), Json::parse(R"({"a": 1})"));
    EXPECT_EQ(*first_json("[{\"a\": 1}, {\"b\": 2}]"), Json::parse(R"([{"a": 1}, {"b": 2}])"));
    EXPECT_EQ(*first_json("[{\"a\": 1}]"), Json::parse(R"({"a": 1})"));  // the object form comes first
    // Two separate objects are ambiguous, so neither is picked. A bare number is valid JSON but is
    // not taken either, since an answer has to be an object or a list.
    EXPECT_FALSE(first_json("{\"a\": 1} and then {\"b\": 2}").has_value());
    EXPECT_FALSE(first_json("42").has_value());
    EXPECT_FALSE(first_json("no json here").has_value());
    // A stray closing brace ahead of the list must not spoil the search for the list itself.
    EXPECT_EQ(*first_json("} oops [1, 2]"), Json::parse("[1, 2]"));
}

// Three answers are kept apart: no value when the file does not exist, an empty string when
// nothing was pasted, and otherwise the trimmed text below the last mark line.
TEST(Readers, ReplyFrom) {
    EpisodeFolder ep;
    fs::path p = ep.file("reply.txt");
    EXPECT_FALSE(reply_from(p).has_value());
    write_file(p, "");
    EXPECT_EQ(*reply_from(p), "");
    const std::string mark = PASTE_MARK;
    // This is a reply file as the writer leaves it, with a header between two marks and blank
    // lines below. It must read as empty, or the header itself would be taken for a reply.
    write_file(p, mark + "\n  HEADER\n" + mark + "\n\n");
    EXPECT_EQ(*reply_from(p), "");
    // Reading starts after the last mark, not the first, so "lost" between the two rows is not
    // part of the result.
    write_file(p, mark + "\nlost\n" + mark + "\n  the reply \n");
    EXPECT_EQ(*reply_from(p), "the reply");
    // A mark line is still recognised behind spaces and with Windows line ends, and twenty equals
    // signs are enough. The byte order mark vanishes with the text above the mark, and the line
    // ends inside the reply become plain ones.
    write_file(p, "\xEF\xBB\xBFhead\r\n   " + std::string(20, '=') + "  \r\nline one\r\nline two\r\n");
    EXPECT_EQ(*reply_from(p), "line one\nline two");
    // Nineteen signs are one too few, so the row counts as ordinary text and the whole file is the
    // reply.
    write_file(p, "head\n" + std::string(19, '=') + "\nkept\n");
    EXPECT_EQ(*reply_from(p), "head\n" + std::string(19, '=') + "\nkept");
    write_file(p,
               "above\xE2\x80\xA8" + std::string(30, '=') + "\xE2\x80\xA8" + "below");  // U+2028 ends a line
    EXPECT_EQ(*reply_from(p), "below");
    // Every line end of the file's lines: U+0085, U+2029, the separators 1C to 1E, vertical tab, form feed.
    write_file(p, "x\n" + std::string(20, '=') + "\xC2\x85" + "a\xE2\x80\xA9" + "b\x1C" + "c\x1D" + "d\x1E" +
                      "e\x0B" + "f\x0C" + "g \xC2\xA0h\xE2\x80\xAF");
    // Each separator in the text above turns into one plain line end. The no-break space between g
    // and h lies inside a line and survives, while the narrow one at the very end is trimmed as
    // white space. The string pieces are split because a hex escape swallows following hex digits
    // such as a, b or c.
    EXPECT_EQ(*reply_from(p), "a\nb\nc\nd\ne\nf\ng \xC2\xA0h");
    write_file(p, "bad \xFF byte");
    // The byte FF cannot occur in UTF-8. It is replaced by U+FFFD, so one damaged character does
    // not cost the reader the rest of the reply.
    EXPECT_EQ(*reply_from(p), "bad \xEF\xBF\xBD byte");
}

// An omitted note and an empty one both fall back to the standard wording, and what() gives the
// same text, so a caller that only knows the exception still has something to show.
TEST(Readers, PausedNote) {
    EXPECT_EQ(Paused({"a"}).note, "waiting for you");
    EXPECT_STREQ(Paused({}, "").what(), "waiting for you");
    EXPECT_EQ(Paused({}, "step 2").note, "step 2");
}

// ---- stages and the pair ----

TEST(Stages, KeysTitlesAndAnswers) {
    // Nothing is run here: the package is filled by hand, so the stage order is tested apart from
    // files and replies.
    EpisodeFolder ep;
    PasteWriter w(ep.episode());
    EXPECT_EQ(w.stage_keys(), (std::vector<std::string>{"plan", "part1", "part2", "spans", "tables"}));
    EXPECT_EQ(w.stage_title("part2"), "the narration, part 2 of 2");
    // A key that matches no other stage gets the title of the last one; there is no error for an
    // unknown key.
    EXPECT_EQ(w.stage_title("anything"), "the chapters, the scenery zones and the publishing kit");
    Package pkg;
    // The answer is the zero-based index and the key of the first stage not yet satisfied, so
    // index 0 is what the user sees as step 1.
    EXPECT_EQ(w.next_stage(pkg), std::make_pair(0, std::string("plan")));
    pkg.plan = Json{{"working_title", "x"}};
    pkg.parts_text = {"CHUNK 1\nx\n", "  \n"};
    // The second part holds only white space and counts as unwritten. Plan and part 1 are
    // satisfied, which makes index 2 the first gap.
    EXPECT_EQ(w.next_stage(pkg), std::make_pair(2, std::string("part2")));
    pkg.parts_text[1] = "CHUNK 7\ny\n";
    pkg.zones = Json::array({1});
    pkg.chapters = Json::array({1});
    // Zones and chapters are already filled, yet the spans stage is reported because it comes
    // earlier in the order. Later work does not hide an earlier gap.
    EXPECT_EQ(w.next_stage(pkg), std::make_pair(3, std::string("spans")));
    pkg.spans = Json::array({1});
    EXPECT_FALSE(w.satisfied("tables", pkg));  // the kit is still empty
    pkg.kit = Json{{"a", 1}};
    // With nothing left to ask, the index equals the number of stages, 5, and the key is empty.
    // Using that index to look up a stage would run past the end.
    EXPECT_EQ(w.next_stage(pkg), std::make_pair(5, std::string("")));
}

TEST(Stages, FreshEpisodeWritesThePairAndPauses) {
    EpisodeFolder ep;
    PasteWriter w(ep.episode());
    Outcome o = run_once(w);
    ASSERT_EQ(o.kind, "paused");
    EXPECT_EQ(o.text, "waiting for step 1 of 5 - the running order - which subject appears when");

    const std::string prompt = read_file(w.prompt_path());
    const std::string mark = PASTE_MARK;
    // Everything before WHAT TO DO is compared exactly, so a change to the layout of the header
    // shows up here and not only in the looser substring checks below.
    EXPECT_EQ(prompt.substr(0, prompt.find("WHAT TO DO")),
              mark + "\n  EPISODE 3 - STEP 1 OF 5\n  the running order - which subject appears when\n" +
                  mark + "\n\n  ");
    EXPECT_THAT(prompt,
                HasSubstr("         " + w.reply_path().string() + "\n    5. Run:  episode write 3\n"));
    EXPECT_THAT(
        prompt,
        HasSubstr("\n---------------------- COPY EVERYTHING BELOW THIS LINE ----------------------\n\n"
                  "You write complete long-form narration scripts"));
    EXPECT_THAT(prompt, HasSubstr("\n\nTOPIC: The Beech Wood at Dusk\n\nPlan the episode"));
    EXPECT_THAT(prompt, HasSubstr("It must match this shape exactly:\n{\n \"type\": \"object\",\n"));
    // The schema is the last thing in the prompt: two closing braces and one line end, with
    // nothing after them that a chat could take for part of the shape.
    EXPECT_EQ(prompt.substr(prompt.size() - 4), "}\n}\n");

    EXPECT_EQ(read_file(w.reply_path()),
              mark +
                  "\n  EPISODE 3 - STEP 1 OF 5 - the running order - which subject appears "
                  "when\n\n  PASTE THE REPLY BELOW THIS BLOCK, SAVE THE FILE, THEN RUN:\n"
                  "      episode write 3\n\n  The prompt to copy is in the file beside "
                  "this one:\n      " +
                  w.prompt_path().string() + "\n" + mark + "\n\n");
    // The header just written must read back as an empty reply. Otherwise the next run would try
    // to accept the writer's own instructions as the plan.
    EXPECT_EQ(*reply_from(w.reply_path()), "");

    // White space pasted is no reply: the same step is asked again.
    ep.paste("   \n\n");
    EXPECT_EQ(run_once(w).text, o.text);

    // The index passed is zero-based while the text counts from one, so 0 gives STEP 1 OF 5.
    auto lines = w.waiting_lines(0, "plan");
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[0], "YOUR TURN - EPISODE 3, STEP 1 OF 5");
    EXPECT_EQ(lines[11],
              "       (or: episode run 3 - it goes straight on to the build once the script is done)");
    EXPECT_EQ(lines[14], "       " + w.narration_path().string());

    auto plan = w.plan_lines();
    EXPECT_EQ(plan[1], "5 step(s) in all:");
    EXPECT_EQ(plan[2], "   [NEXT] 1. the running order - which subject appears when");
    EXPECT_EQ(plan[3], "   [  - ] 2. the narration, part 1 of 2");
    EXPECT_EQ(plan[8], "paste into: " + w.reply_path().string());
}

// A reply pasted above the file's header instead of below it is never thrown away: it is read when it can
// be, else it stays where it is; text the stage did not take is kept beside the fresh file.
TEST(Stages, AReplyAboveTheHeaderIsTakenAndNothingPastedIsLost) {
    EpisodeFolder ep;
    PasteWriter w(ep.episode());
    ASSERT_EQ(run_once(w).kind, "paused");
    const std::string header = read_file(w.reply_path());
    // Nothing stands below the last mark now, so the run has to look above the header to find the
    // plan. That it moves on to step 2 shows the plan was really accepted from there.
    write_file(w.reply_path(), sample("plan.txt") + "\n" + header);
    Outcome o = run_once(w);
    ASSERT_EQ(o.kind, "paused") << o.text << o.why;
    EXPECT_THAT(o.text, HasSubstr("waiting for step 2 of 5"));
    EXPECT_THAT(o.printed, HasSubstr("[1/5] "));

    // A reply the stage cannot read stays in the file, above the header, as it was pasted.
    const std::string header2 = read_file(w.reply_path());
    write_file(w.reply_path(), "Sorry, I cannot help with that.\n" + header2);
    o = run_once(w);
    EXPECT_EQ(o.kind, "error");
    EXPECT_THAT(read_file(w.reply_path()), HasSubstr("Sorry, I cannot help with that."));

    // Words between the header's own rows are not read as the reply, and the fresh file does not lose them.
    write_file(w.reply_path(), header2 + "my notes\n" + std::string(PASTE_MARK) + "\n");
    // The header already ends with a mark, and the notes are followed by one more. They lie above
    // the last mark, so the file holds no reply and the same step is asked again.
    o = run_once(w);
    ASSERT_EQ(o.kind, "paused");
    EXPECT_THAT(o.printed, HasSubstr(" is kept in "));
    std::vector<fs::path> kept;
    for (const auto& e : fs::directory_iterator(ep.ep_dir))
        if (e.path().filename().string().find("(kept ") != std::string::npos) kept.push_back(e.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_THAT(read_file(kept[0]), HasSubstr("my notes"));
    // The writer is still at step 2, so the fresh file must equal the earlier header exactly. The
    // notes now live only in the kept copy.
    EXPECT_EQ(read_file(w.reply_path()), header2);
}

TEST(Stages, PartPromptHasNoSchemaAndCarriesThePreviousTail) {
    EpisodeFolder ep;
    PasteWriter w(ep.episode());
    // Two accepted replies leave the writer at part 2, the first prompt that has an earlier part
    // to continue from.
    paste_through(ep, w, {"plan.txt", "part1.txt"});
    const std::string prompt = read_file(w.prompt_path());
    EXPECT_THAT(prompt, HasSubstr("Write part 2 of 2: CHUNK 7 through CHUNK 12 inclusive."));
    EXPECT_THAT(
        prompt,
        HasSubstr("THE END OF THE PREVIOUS PART, so you continue rather than restart. Do not repeat any "
                  "of it:\n\nCHUNK 5\nAt the edge"));
    EXPECT_THAT(prompt, HasSubstr("This part carries the ending."));
    EXPECT_THAT(prompt, testing::Not(HasSubstr("ANSWER WITH JSON")));
    // The tail is 22 characters long with its line end. A narration part is plain text, so the
    // prompt ends on the chunk range and not on a schema.
    EXPECT_EQ(prompt.substr(prompt.size() - 22), "... through CHUNK 12.\n");
}

// ---- the whole loop ----

TEST(Loop, DemoRepliesWriteThePackage) {
    EpisodeFolder ep;
    PasteWriter w(ep.episode());
    ASSERT_EQ(run_once(w).kind, "paused");
    const char* files[] = {"plan.txt", "part1.txt", "part2.txt", "spans.txt", "tables.txt"};
    // The words of a part are counted with its headers, the total without them. Parts of 895 and
    // 440 make 1,335, and twelve headers of two words each take off 24, which leaves the 1,311 in
    // the closing note.
    const char* notes[] = {"[1/5] 6 subjects planned", "[2/5] part 1 accepted (895 words)",
                           "[3/5] part 2 accepted (440 words)", "[4/5] 7 montage subjects accepted",
                           "[5/5] 3 zones, 3 chapters and the publishing kit accepted, with footage rules"};
    Outcome o;
    for (int i = 0; i < 5; ++i) {
        ep.paste(sample(files[i]));
        o = run_once(w);
        // Only the first printed line is compared, since the acceptance note comes before whatever
        // else the run prints.
        EXPECT_EQ(o.printed.substr(0, o.printed.find('\n')), std::string("       ") + notes[i]) << files[i];
        // The first four replies each lead to the next question, so reply i, counted from 0,
        // leaves step i + 2 waiting. The fifth leaves nothing to ask, and the same run goes on to
        // finish.
        if (i < 4) {
            ASSERT_EQ(o.kind, "paused") << o.text << " " << o.why;
            EXPECT_THAT(o.text, HasSubstr("waiting for step " + std::to_string(i + 2) + " of 5"));
        }
    }
    ASSERT_EQ(o.kind, "done") << o.text << " / " << o.why << " / " << o.fix;
    EXPECT_EQ(o.text, "1,311 words, 7 montage subject(s), ready to build");
    // The prompt and reply files go once the script is done. Left in place, they would still ask
    // for a step that no longer exists.
    EXPECT_FALSE(fs::exists(w.prompt_path()));
    EXPECT_FALSE(fs::exists(w.reply_path()));
    EXPECT_TRUE(fs::exists(ep.plan("script.txt")));
    EXPECT_TRUE(fs::exists(ep.plan("footage_rules.json")));

    Json manifest = Json::parse(read_file(ep.plan("manifest.json")));
    std::vector<std::string> keys;
    // The keys are compared in the order they stand in the file, so the Json type has to keep
    // insertion order and must not sort its keys.
    for (const auto& [k, v] : manifest.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"topic", "episode_number", "genre", "genre_profile", "writer",
                                              "written", "words", "chunks", "spans", "zones", "chapters",
                                              "repair_passes", "gates"}));
    EXPECT_EQ(manifest["genre"], "demo_short");
    EXPECT_EQ(manifest["words"], 1311);
    EXPECT_EQ(manifest["chunks"], 12);
    EXPECT_EQ(manifest["gates"].size(), 13u);

    const std::string narration = read_file(w.narration_path());
    EXPECT_THAT(narration, HasSubstr("\n  2 of 2 parts written, 1,311 words so far.\n"));
    EXPECT_THAT(narration, HasSubstr("\n      episode run 3\n"));
    // The finished script in the narration file is no edit, and running again finishes again.
    EXPECT_FALSE(w.edited_script_pending());
    EXPECT_EQ(w.narration_problem(), "");
    // Nothing new was pasted, so this run works from the plan folder alone and must reach the same
    // closing note.
    EXPECT_EQ(run_once(w).text, o.text);
    for (const auto& line : w.plan_lines())
        if (line.rfind("   [", 0) == 0) {
            EXPECT_EQ(line.substr(0, 9), "   [done]");
        }
}

// ---- refusals ----

TEST(Accept, RefusalsNameTheStepAndChangeNothing) {
    EpisodeFolder ep;
    PasteWriter w(ep.episode());
    ASSERT_EQ(run_once(w).kind, "paused");
    // The remedy is the same for each refusal in the table, as all of them are cured by a new
    // reply in the same file.
    const std::string fix =
        "fix it in " + w.reply_path().string() +
        " - or ask the chat to fix it and paste the new reply over the old one - then run: episode "
        "write 3";
    // The replies go straight to accept, which does not insist on the order of the stages: part2
    // is judged here with no part1 written. The numbering complaint names the first header at
    // fault, so a reply with chunks 7 and 8 is told about 9 although 10 to 12 are absent too. The
    // list [1, 2] is valid JSON, but the tables need an object, so it gets the same message as
    // prose.
    struct Case {
        std::string key, reply, why;
    } cases[] = {
        {"plan", "I would suggest a calm evening.",
         "that reply is not JSON. Ask the chat again and tell it to answer with JSON only, no words around "
         "it."},
        {"plan", R"({"working_title": "x", "subjects": []})",
         "the JSON has no \"subjects\" list. It needs one entry per subject, each with name, first_chunk, "
         "ambient and "
         "why."},
        {"part1", "No headers at all.",
         "there are no CHUNK headers in what you pasted. Every chunk starts on its own line reading  CHUNK "
         "1, then CHUNK "
         "2, and so on."},
        {"part2", "CHUNK 7\na\n\nCHUNK 8\nb\n",
         "the reply holds CHUNK 7 to CHUNK 8 (2 chunks). This part must hold CHUNK 7 to CHUNK 12 (6 chunks), "
         "numbered in "
         "order with none missing and none repeated. Here CHUNK 9 is missing."},
        {"part2", "CHUNK 1\na\nCHUNK 2\nb\nCHUNK 3\nc\nCHUNK 4\nd\nCHUNK 5\ne\nCHUNK 6\nf\n",
         "the reply holds CHUNK 1 to CHUNK 6 (6 chunks). This part must hold CHUNK 7 to CHUNK 12 (6 chunks), "
         "numbered in "
         "order with none missing and none repeated. Here CHUNK 7 is missing."},
        // Headers swapped or doubled inside the right range: the header at fault is named.
        {"part2", "CHUNK 7\na\nCHUNK 9\nb\nCHUNK 8\nc\nCHUNK 10\nd\nCHUNK 11\ne\nCHUNK 12\nf\n",
         "the reply holds CHUNK 7 to CHUNK 12 (6 chunks). This part must hold CHUNK 7 to CHUNK 12 (6 "
         "chunks), "
         "numbered in order with none missing and none repeated. Here CHUNK 9 comes before CHUNK 8."},
        {"part2", "CHUNK 7\na\nCHUNK 8\nb\nCHUNK 8\nc\nCHUNK 10\nd\nCHUNK 11\ne\nCHUNK 12\nf\n",
         "the reply holds CHUNK 7 to CHUNK 12 (6 chunks). This part must hold CHUNK 7 to CHUNK 12 (6 "
         "chunks), "
         "numbered in order with none missing and none repeated. Here CHUNK 8 comes twice."},
        {"part2", "CHUNK 7\na\nCHUNK 8\n\nCHUNK 9\nc\nCHUNK 10\n \nCHUNK 11\ne\nCHUNK 12\nf\n",
         "chunk(s) [8, 10] have a header and no narration under it"},
        {"spans", "no spans",
         "the JSON has no \"spans\" list. It needs one entry per subject, each with start, name, "
         "footage, queries and ambient."},
        {"spans", R"({"spans": [{"start": 1, "name": "a", "queries": ["x", "y"]}]})",
         "the montage tables do not fit the format: there are 1 spans; this genre wants 3 to 8"},
        {"tables", R"({"zones": [{"name": "z", "start": 1, "queries": ["a", "b"]}]})",
         "the JSON is missing chapters and kit. One reply has to carry all three."},
        {"tables", "[1, 2]",
         "that reply is not JSON. Ask the chat again and tell it to answer with JSON only, no words around "
         "it."},
    };
    const auto keys = w.stage_keys();
    for (const auto& c : cases) {
        // Read anew from the plan folder for each case, so a change one refused reply might make
        // in memory cannot affect the next.
        Package pkg = w.package();
        try {
            w.accept(c.key, c.reply, pkg);
            ADD_FAILURE() << c.key << " accepted: " << c.reply;
        } catch (const KVError& e) {
            // The position in the key list plus one is the step the user knows: part2 stands at
            // index 2 and is step 3.
            const auto step = std::find(keys.begin(), keys.end(), c.key) - keys.begin() + 1;
            EXPECT_EQ(std::string(e.what()),
                      "the reply pasted for step " + std::to_string(step) + " cannot be used yet");
            EXPECT_EQ(e.why(), c.why) << c.reply;
            EXPECT_EQ(e.fix(), fix);
        }
        // A refused reply must leave no file behind, or the next run would count the stage as
        // satisfied and skip it.
        EXPECT_FALSE(fs::exists(ep.plan("plan.json")));
        EXPECT_FALSE(fs::exists(ep.plan("spans.json")));
    }
}

TEST(Accept, PartGatesAddUpAndTheCutIgnoresLetterCase) {
    EpisodeFolder ep;
    PasteWriter w(ep.episode());
    Package pkg = w.package();
    std::string part =
        "CHUNK 1\nThe wood is \xE2\x80\x9C"
        "quiet\xE2\x80\x9D now.\n";
    for (int k = 2; k <= 6; ++k)
        part += "CHUNK " + std::to_string(k) + "\nA calm line number " + std::to_string(k) + ".\n";
    std::string doubled = part;
    // The six characters "A calm" in chunk 2 become "A calm calm", which adds a doubled word to
    // the curly quotes of chunk 1. Two gates now fail on one reply.
    doubled.replace(doubled.find("A calm line"), 6, "A calm calm");
    try {
        w.accept("part1", doubled, pkg);
        ADD_FAILURE() << "accepted";
    } catch (const KVError& e) {
        // The first failing gate supplies the reason and the second is added to the detail, so
        // both can be cured with one new reply.
        EXPECT_THAT(e.why(), HasSubstr("the script contains characters that are not plain ASCII: "));
        ASSERT_EQ(e.detail().size(), 1u);
        EXPECT_THAT(e.detail()[0], testing::StartsWith("also: chunk(s) "));
    }
    // A greeting above lower-case headers is cut away like one above capitalised ones.
    std::string lower = "Sure! Here is the first part.\n\n";
    for (int k = 1; k <= 6; ++k)
        lower += "chunk " + std::to_string(k) + "\nA calm line number " + std::to_string(k) + ".\n";
    // Six lines of five words make 30, and six headers of two words add 12, hence 42 here. The
    // narration file checked below leaves the headers out and says 30.
    EXPECT_EQ(w.accept("part1", lower, pkg), "part 1 accepted (42 words)");
    // The greeting is gone, but the headers keep the letter case they were pasted in. The package
    // in memory and the part file on disk must hold the same text.
    EXPECT_EQ(pkg.parts_text[0].substr(0, 8), "chunk 1\n");
    EXPECT_EQ(read_file(ep.plan("ep3_p1.txt")), pkg.parts_text[0]);
    EXPECT_THAT(read_file(w.narration_path()), HasSubstr("  1 of 2 parts written, 30 words so far."));
}

TEST(Accept, SpansAsABareListAndTheSpanCount) {
    EpisodeFolder ep;
    PasteWriter w(ep.episode());
    Package pkg = w.package();
    const std::string span =
        R"({"start": 1, "name": "beech wood", "footage": "f", "queries": ["a", "b"], "ambient": true})";
    // One span is below this genre's three; a bare list of one is read as the list, so the count refuses it.
    try {
        w.accept("spans", "[" + span + "]", pkg);
        ADD_FAILURE();
    } catch (const KVError& e) {
        EXPECT_EQ(e.why(),
                  "the montage tables do not fit the format: there are 1 spans; this genre wants 3 to 8");
    }
    // The middle span goes through parse and dump, which writes it without spaces after the
    // colons. It is the same data in a different spelling, so the replacements below can tell it
    // from its neighbours.
    const std::string three =
        "[" + span + ", " + kvbase::write_gates::Json::parse(span).dump() + ", " + span + "]";
    std::string list = three;
    // The spelling without a space occurs only in the middle span, and the search from the back
    // finds the last of the spaced ones. The starts become 1, 4 and 9, which ascend.
    list.replace(list.find("\"start\":1"), 9, "\"start\":4");
    list.replace(list.rfind("\"start\": 1"), 10, "\"start\": 9");
    EXPECT_EQ(w.accept("spans", "Here you go:\n" + list + "\nEnjoy!", pkg), "3 montage subjects accepted");
    EXPECT_EQ(Json::parse(read_file(ep.plan("spans.json"))).size(), 3u);
    // The anchor gate refuses starts that do not ascend.
    try {
        // Here the unchanged text is used, in which all three spans start at 1. The count of three
        // is fine, so it is the order of the starts that is refused.
        w.accept("spans", "{\"spans\": " + three + "}", pkg);
        ADD_FAILURE();
    } catch (const KVError& e) {
        EXPECT_FALSE(e.why().empty());
    }
}

TEST(Accept, TablesKeepOrRemoveFootageRules) {
    EpisodeFolder ep;
    PasteWriter w(ep.episode());
    // The tables are checked against the script and the spans, so the four earlier stages have to
    // be in place before accept can pass them.
    paste_through(ep, w, {"plan.txt", "part1.txt", "part2.txt", "spans.txt"});
    Package pkg = w.package();
    Json tables = Json::parse(sample("tables.txt"));
    EXPECT_EQ(w.accept("tables", tables.dump(), pkg),
              "3 zones, 3 chapters and the publishing kit accepted, with footage rules");
    ASSERT_TRUE(fs::exists(ep.plan("footage_rules.json")));
    Json emptied = tables;
    // Every list emptied: the film's hour alone (a text) is no footage rule to keep.
    for (auto& [k, v] : emptied["footage_rules"].items())
        if (!v.is_string()) v = v.is_object() ? Json::object() : Json::array();
    // Makes sure the loop left the hour alone. Without it the next check would pass for a block
    // that is empty altogether and prove nothing about a lone text.
    ASSERT_EQ(emptied["footage_rules"].value("hour", ""), "dusk");
    EXPECT_EQ(w.accept("tables", emptied.dump(), pkg), "3 zones, 3 chapters and the publishing kit accepted");
    // The file saved by the first reply has to be removed, not just left unwritten, or rules the
    // latest reply no longer contains would still apply.
    EXPECT_FALSE(fs::exists(ep.plan("footage_rules.json")));
    EXPECT_TRUE(w.package().footage_rules.empty());

    // The zones fail first, so only their complaint is given, though the kit fails too.
    Json bad = tables;
    // Both tables are broken on purpose: the first zone no longer starts at chunk 1, and the kit
    // loses an entry. The empty detail shows that the kit complaint was held back.
    bad["zones"][0]["start"] = 2;
    bad["kit"].erase("hook");
    try {
        w.accept("tables", bad.dump(), pkg);
        ADD_FAILURE();
    } catch (const KVError& e) {
        EXPECT_THAT(e.why(), testing::StartsWith("the montage tables do not fit the format: "));
        EXPECT_TRUE(e.detail().empty());
    }
    // Spans that no longer fit cannot be cured by another tables reply: the fix names spans.json.
    pkg.spans = Json::array({pkg.spans[0]});
    // The tables are the ones accepted above; only the package in memory was cut to one span,
    // below the genre's minimum of three. Advice to paste the tables again would lead round in a
    // circle.
    try {
        w.accept("tables", tables.dump(), pkg);
        ADD_FAILURE();
    } catch (const KVError& e) {
        EXPECT_EQ(e.fix(), "delete " + ep.plan("spans.json").string() +
                               " and run: episode write 3   - that asks for the montage subjects again");
    }
}

// ---- the narration file ----

TEST(Narration, PlaceholderAndHalfWay) {
    EpisodeFolder ep;
    fs::path p = write_narration_placeholder(ep.ep_dir, 3, "Beech", 12);
    EXPECT_EQ(p, ep.file(NARRATION_FILE));
    const std::string text = read_file(p);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 22);
    EXPECT_THAT(text, HasSubstr("\n  EPISODE 3 - THE NARRATION SCRIPT\n  Beech\n"));
    EXPECT_THAT(text,
                HasSubstr("  yourself - below this block - and run  episode write 3  again. It can be\n"));
    write_file(p, text + "CHUNK 1\nmine\n");
    // The path is returned whether or not the file was written, so a caller cannot tell from the
    // result that an existing script was kept.
    EXPECT_EQ(write_narration_placeholder(ep.ep_dir, 3, "other"), p);
    EXPECT_THAT(read_file(p), HasSubstr("mine"));  // never overwritten
    // Puts the bare placeholder back. With the line "mine" still in it, the writer below would
    // find a script of one chunk and adopt it instead of asking for the plan.
    write_file(p, text);

    PasteWriter w(ep.episode());
    EXPECT_EQ(w.narration_problem(), "");
    paste_through(ep, w, {"plan.txt", "part1.txt"});
    // Half-way: the file holds exactly the chunks pasted so far.
    EXPECT_EQ(w.narration_problem(), "");
    EXPECT_FALSE(w.edited_script_pending());
    // The acceptance note for the same part says 895 words; six headers of two words each are left
    // out here.
    EXPECT_THAT(read_file(p), HasSubstr("  1 of 2 parts written, 883 words so far."));
}

TEST(Narration, BrokenNumberingStopsTheRun) {
    EpisodeFolder ep;
    PasteWriter w(ep.episode());
    // A script may have any length, but its numbers must run from 1 without a gap. Three headers
    // ending at 4 cannot do that, and the run has to stop before it takes anything from the file.
    write_file(w.narration_path(), std::string(PASTE_MARK) + "\nCHUNK 1\na\nCHUNK 2\nb\nCHUNK 4\nc\n");
    Outcome o = run_once(w);
    ASSERT_EQ(o.kind, "error");
    EXPECT_EQ(o.text, "the script in NARRATION SCRIPT.txt cannot be used yet");
    EXPECT_EQ(
        o.why,
        "NARRATION SCRIPT.txt holds 3 chunks (CHUNK 1 to CHUNK 4); they must run CHUNK 1, CHUNK 2, CHUNK "
        "3 ... with none missing and none repeated - any length, at least 1. Here CHUNK 3 is missing");
    EXPECT_EQ(
        o.fix,
        "fix the CHUNK numbering, or split the narration into more chunks (at least 1), and run: episode "
        "write 3   - or clear everything below its header to write the script step by step");
    write_file(w.narration_path(), "CHUNK 2\nb\nCHUNK 1\na\n");
    // The range names the first and the last header as they stand in the file, not the lowest and
    // the highest, so swapped chunks read as 2 to 1.
    EXPECT_THAT(w.narration_problem(), HasSubstr("holds 2 chunks (CHUNK 2 to CHUNK 1)"));
    EXPECT_THAT(w.narration_problem(), testing::EndsWith(". Here CHUNK 2 comes before CHUNK 1"));
    // Four headers end at 3, so one number must be repeated. The complaint names that number and
    // not a missing one.
    write_file(w.narration_path(), "CHUNK 1\na\nCHUNK 2\nb\nCHUNK 2\nc\nCHUNK 3\nd\n");
    EXPECT_THAT(w.narration_problem(), testing::EndsWith(". Here CHUNK 2 comes twice"));
}

TEST(Narration, WholeScriptIsAdoptedAndRecut) {
    EpisodeFolder ep;
    PasteWriter w(ep.episode());
    write_file(w.narration_path(), fill_narration_header(3, ep.topic) + whole_demo_script());
    // Tables and footage rules of the buyer's that the new script does not fit.
    fs::create_directories(ep.plan("."));
    // A single span without queries cannot fit the demo script, so the writer must replace this
    // file and keep the old content.
    write_file(ep.plan("spans.json"), "[{\"start\": 1, \"name\": \"mine\"}]\n");
    write_file(
        ep.plan("footage_rules.json"),
        "{\"ban_words\": [\"mine\"], \"scenery_must\": [], \"extra_scenery\": [], \"habitat_terms\": []}\n");
    Outcome o = run_once(w);
    ASSERT_EQ(o.kind, "done") << o.text << o.why;
    EXPECT_THAT(o.printed,
                HasSubstr("       your own script was found in NARRATION SCRIPT.txt and adopted whole (1,311 "
                          "words)\n"));
    // The demo's twelve chunks are long, so they are recut by size. The recut moves the chunk
    // borders only: the adopted total is still the 1,311 words of the pasted demo.
    EXPECT_THAT(o.printed,
                HasSubstr("       8 chunk(s) over 60 words were split at sentence ends and 1 under 4 words "
                          "joined a neighbour: 27 chunks now"));
    // The tables were made from the script: no chat is asked for them.
    EXPECT_THAT(
        o.printed,
        HasSubstr("       the plan files it replaces are kept as .bak: spans.json, footage_rules.json\n"));
    EXPECT_THAT(o.printed,
                testing::ContainsRegex("       the montage plan, the chapters and the upload kit were "
                                       "made from the script: [0-9]+ subjects, [0-9]+ scenery zones, "
                                       "[0-9]+ chapters\n"));
    EXPECT_THAT(o.text, HasSubstr("ready to build"));
    // The backup is compared byte for byte, as it is the only copy of the owner's tables once the
    // new ones are saved.
    EXPECT_EQ(read_file(ep.plan("spans.json.bak")), "[{\"start\": 1, \"name\": \"mine\"}]\n");
    EXPECT_EQ(
        read_file(ep.plan("footage_rules.json.bak")),
        "{\"ban_words\": [\"mine\"], \"scenery_must\": [], \"extra_scenery\": [], \"habitat_terms\": []}\n");
    // The planner's own rules, as the writer saves every plan file.
    const std::string rules_text = read_file(ep.plan("footage_rules.json"));
    // The first sixteen characters pin the layout: an opening brace, a line end, an indent of one
    // space and the first key.
    EXPECT_EQ(rules_text.substr(0, 16), "{\n \"ban_words\": ");
    EXPECT_EQ(rules_text.back(), '\n');
    EXPECT_FALSE(Json::parse(rules_text)["ban_words"].empty());
    const Json spans = Json::parse(read_file(ep.plan("spans.json")));
    ASSERT_TRUE(spans.is_array());
    EXPECT_EQ(spans[0]["start"], 1);
    for (const char* f : {"zones.json", "chapters.json", "kit.json"})
        EXPECT_TRUE(fs::exists(ep.plan(f))) << f;
    // The files were saved in the order spans, zones, chapters, kit.
    EXPECT_LE(fs::last_write_time(ep.plan("spans.json")), fs::last_write_time(ep.plan("zones.json")));
    // The comparison allows equal times, since two files saved within one tick of the file
    // system's clock carry the same stamp.
    EXPECT_LE(fs::last_write_time(ep.plan("chapters.json")), fs::last_write_time(ep.plan("kit.json")));
    EXPECT_EQ(Json::parse(read_file(ep.plan("plan.json")))["working_title"], ep.topic);
    // The shape follows the adopted script and no longer the twelve chunks of the genre, so code
    // that reads it after a run must not assume the profile's count.
    EXPECT_GT(w.shape.chunk_count, 12);
    EXPECT_FALSE(w.edited_script_pending());

    // An edit the tables still fit keeps them; nothing is made or kept aside again.
    fs::remove(ep.plan("spans.json.bak"));
    // The old backup is removed above so that its absence at the end proves no second one was
    // made. The kit is read now to show later that it was not written again.
    const std::string kit = read_file(ep.plan("kit.json"));
    std::string text = read_file(w.narration_path());
    ASSERT_NE(text.find("Goodnight."), std::string::npos);
    // The change alters the words and so counts as an edit, but it touches neither the chunk
    // numbers nor the subjects, so the existing tables still fit.
    text.replace(text.find("Goodnight."), 10, "Goodnight, then.");
    write_file(w.narration_path(), text);
    // A new writer has only the files to go by, so nothing the first one held in memory can help
    // it recognise the edit.
    PasteWriter again(ep.episode());
    Outcome o2 = run_once(again);
    ASSERT_EQ(o2.kind, "done") << o2.text << o2.why;
    EXPECT_THAT(o2.printed, HasSubstr("the plan files already in the episode fit this script and are kept"));
    EXPECT_THAT(o2.printed, Not(HasSubstr("were made from the script")));
    EXPECT_FALSE(fs::exists(ep.plan("spans.json.bak")));
    EXPECT_EQ(read_file(ep.plan("kit.json")), kit);
}

// Every file the write step makes from a script only its owner may read is readable by its owner alone; a
// script others may read gives files they may read.
TEST(Narration, FilesMadeFromTheScriptKeepItsPermissions) {
    // With a mask of 022 a file made with mode 0644 keeps all its bits. A stricter mask inherited
    // from the shell would remove some and make the second round fail for reasons outside the
    // writer. The old mask is put back at the end, as it belongs to the whole process.
    const mode_t mask = ::umask(022);
    for (const mode_t mode : {mode_t{0600}, mode_t{0644}}) {
        EpisodeFolder ep;
        PasteWriter w(ep.episode());
        write_file(w.narration_path(), fill_narration_header(3, ep.topic) + whole_demo_script());
        ASSERT_EQ(::chmod(w.narration_path().c_str(), mode), 0);
        fs::create_directories(ep.plan("."));
        // Spans that do not fit the script are needed so that a .bak copy is made, which puts the
        // backup under the same check. The file is given the mode of the script, since it stands
        // for one the owner already had.
        write_file(ep.plan("spans.json"), "[{\"start\": 1, \"name\": \"mine\"}]\n");
        ::chmod(ep.plan("spans.json").c_str(), mode);
        ASSERT_EQ(run_once(w).kind, "done");
        std::size_t seen = 0;
        for (const auto& e : fs::recursive_directory_iterator(ep.plan("."))) {
            // Folders are passed over because their modes follow other rules, and an entry named
            // build is left out of the check.
            if (!e.is_regular_file() || e.path().filename() == "build") continue;
            struct stat st {};
            ASSERT_EQ(::stat(e.path().c_str(), &st), 0);
            // The mask 0777 leaves the permission bits and drops the file type, which st_mode
            // holds in the same number.
            EXPECT_EQ(st.st_mode & 0777, mode) << e.path() << " " << std::oct << mode;
            ++seen;
        }
        // Guards against a loop that saw next to nothing: without it an empty plan folder would
        // pass every check above.
        EXPECT_GT(seen, 6u);  // the parts, the tables, the kept copy, the script and the manifest
        struct stat st {};
        ASSERT_EQ(::stat(w.narration_path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, mode) << "the narration file written again";
    }
    ::umask(mask);
}

// The single chunk has nine words, inside the limits of 4 and 60, so it is neither split nor
// joined. The genre's chunk count is no minimum for an adopted script.
TEST(Narration, ShortScriptIsAdoptedAsItStands) {
    EpisodeFolder ep;
    PasteWriter w(ep.episode());
    const std::string header = fill_narration_header(3, ep.topic);
    write_file(w.narration_path(), header + "CHUNK 1\nThe wood is quiet and the light is low.\n");
    Outcome o = run_once(w);
    ASSERT_EQ(o.kind, "done") << o.text << o.why;
    EXPECT_EQ(w.shape.chunk_count, 1);
    EXPECT_EQ(w.last_split + w.last_merged, 0);
    // All three counts are 1, so the nouns must stand in the singular.
    EXPECT_THAT(o.printed, HasSubstr("made from the script: 1 subject, 1 scenery zone, 1 chapter"));
    EXPECT_THAT(read_file(w.narration_path()),
                HasSubstr("CHUNK 1\nThe wood is quiet and the light is low.\n"));
}

TEST(Narration, AnEditIsTakenAndRunsTheGatesAgain) {
    EpisodeFolder ep;
    PasteWriter w(ep.episode());
    paste_through(ep, w, {"plan.txt", "part1.txt", "part2.txt"});
    std::string text = read_file(w.narration_path());
    // Re-wrapped white space is no edit; changed words are.
    std::string rewrapped = text;
    // The 23 characters are replaced by the same words with extra spaces and a line break. An
    // editor that wraps lines does just this, and it must not set off a new adoption.
    rewrapped.replace(rewrapped.find("The light is going gold"), 23, "The light   is\ngoing gold");
    write_file(w.narration_path(), rewrapped);
    EXPECT_FALSE(w.edited_script_pending());
    std::string edited = text;
    edited.replace(edited.find("The evening has begun."), 22, "The evening has begun at last.");
    write_file(w.narration_path(), edited);
    EXPECT_TRUE(w.edited_script_pending());
    Outcome o = run_once(w);
    EXPECT_THAT(
        o.printed,
        HasSubstr("       NARRATION SCRIPT.txt has been edited, so the script is taken from it and put "
                  "through every gate again\n"));
    // The edit travels from the narration file back into the part file. If it did not, the two
    // would differ on the next run and the same edit would be found again.
    EXPECT_THAT(read_file(ep.plan("ep3_p1.txt")), HasSubstr("The evening has begun at last."));
}

TEST(Narration, TextWithoutChunkLinesIsKeptAside) {
    EpisodeFolder ep;
    PasteWriter w(ep.episode());
    ASSERT_EQ(run_once(w).kind, "paused");
    write_file(w.narration_path(),
               fill_narration_header(3, ep.topic) + "My own notes for the script, no headers yet.\n");
    ep.paste(sample("plan.txt"));
    ASSERT_EQ(run_once(w).kind, "paused");
    ep.paste(sample("part1.txt"));
    // Accepting part 1 writes the chunks into the narration file. The notes have no headers and so
    // cannot be a script, and they have to be moved out before that write.
    Outcome o = run_once(w);
    ASSERT_EQ(o.kind, "paused");
    // The copy carries a time stamp ("NARRATION SCRIPT.txt.<stamp>.bak"), so a later one never overwrites it.
    std::vector<fs::path> backups;
    for (const auto& e : fs::directory_iterator(ep.ep_dir))
        if (e.path().extension() == ".bak") backups.push_back(e.path());
    ASSERT_EQ(backups.size(), 1u);
    // The stamp has eight digits, a dash and six digits. The extension stays .bak, which is what
    // the search above relies on.
    EXPECT_THAT(backups[0].filename().string(),
                MatchesRegex(R"(NARRATION SCRIPT\.txt\.[0-9]{8}-[0-9]{6}\.bak)"));
    EXPECT_THAT(read_file(backups[0]), HasSubstr("My own notes for the script"));
    EXPECT_THAT(o.printed, HasSubstr("kept aside in " + backups[0].string()));
    EXPECT_THAT(read_file(w.narration_path()), HasSubstr("CHUNK 1\n"));

    // A second text without CHUNK lines is kept beside the first, which stays as it was.
    write_file(w.narration_path(), fill_narration_header(3, ep.topic) + "Second thoughts, no headers.\n");
    ep.paste(sample("part2.txt"));
    run_once(w);
    backups.clear();
    for (const auto& e : fs::directory_iterator(ep.ep_dir))
        if (e.path().extension() == ".bak") backups.push_back(e.path());
    ASSERT_EQ(backups.size(), 2u);
    // A directory is listed in no set order, so the two backups are joined before the search
    // instead of expecting the older one first.
    std::string both = read_file(backups[0]) + read_file(backups[1]);
    EXPECT_THAT(both, HasSubstr("My own notes for the script"));
    EXPECT_THAT(both, HasSubstr("Second thoughts"));
}

// ---- finishing ----

TEST(Finish, RepairHintsPointAtTheFileThatCures) {
    EpisodeFolder ep;
    PasteWriter w(ep.episode());
    // Builds a failed gate result with only the fields the hint looks at. By default it names no
    // chunks and points at the narration parts.
    auto gate = [](std::string name, std::vector<long long> chunks = {}, std::string target = "parts") {
        G::GateResult r;
        r.name = std::move(name);
        r.ok = false;
        r.chunks = std::move(chunks);
        r.target = std::move(target);
        return r;
    };
    const std::string part2 =
        "edit " + ep.plan("ep3_p2.txt").string() +
        " and fix it there, then run: episode write 3. To have the chat rewrite that part "
        "instead, delete that file and run the same command.";
    const std::string part1 =
        "edit " + ep.plan("ep3_p1.txt").string() +
        " and fix it there, then run: episode write 3. To have the chat rewrite that part "
        "instead, delete that file and run the same command.";
    const std::string spans = "delete " + ep.plan("spans.json").string() +
                              " and run: episode write 3   - that asks for the montage subjects again";
    const std::string kit = "delete " + ep.plan("kit.json").string() +
                            " and run: episode write 3   - that asks for the chapters, zones and kit again";
    // Chunk 8 lies in the second part, which holds 7 to 12, so that file is named. With no chunk
    // at all, or with 40, which is in neither part, the hint falls back to the first part.
    EXPECT_EQ(w._repair_hint(gate("charset", {8})), part2);
    EXPECT_EQ(w._repair_hint(gate("chunk_structure")), part1);
    EXPECT_EQ(w._repair_hint(gate("doubled_words", {40})), part1);
    // The target here is still "parts", so it is the gate's name that sends the user to the spans.
    // For montage_data the target decides instead: the same name leads to spans.json or to
    // kit.json.
    EXPECT_EQ(w._repair_hint(gate("anchor_gap")), spans);
    EXPECT_EQ(w._repair_hint(gate("montage_data", {}, "spans")), spans);
    EXPECT_EQ(w._repair_hint(gate("montage_data", {}, "zones")), kit);
    EXPECT_EQ(w._repair_hint(gate("footage_rules")), kit);
    // While the narration file holds the complete script, it wins over the part files: edit it there.
    write_file(w.narration_path(), whole_demo_script());
    // A part file edited now would lose to the narration file on the next run, so the hint must
    // name the narration file although the failing gate is the same as above.
    EXPECT_EQ(w._repair_hint(gate("charset", {8})),
              "edit " + w.narration_path().string() + " and fix it there, then run: episode write 3");
}

TEST(Finish, AFailingGateWritesNothing) {
    EpisodeFolder ep;
    PasteWriter w(ep.episode());
    paste_through(ep, w, {"plan.txt", "part1.txt", "part2.txt", "spans.txt"});
    // Tables whose kit breaks a length rule pass the reply check only when the gate agrees; break the
    // preflight instead: a span named for something its chunks never say.
    Json spans = Json::parse(read_file(ep.plan("spans.json")));
    // The file is changed between two runs, and the next run reads it from the disk. The spans
    // stage stays satisfied, so the bad name is not met until the final gates.
    spans[2]["name"] = "red deer";
    write_file(ep.plan("spans.json"), kvbase::write_prompts::json_text(spans) + "\n");
    ep.paste(sample("tables.txt"));
    Outcome o = run_once(w);
    ASSERT_EQ(o.kind, "error") << o.text;
    EXPECT_EQ(o.text, "episode 3 is complete but does not pass the gates yet");
    EXPECT_THAT(o.why, HasSubstr("never mentioned"));
    // The tables were pasted last, but the fault is in the spans, and the remedy has to name the
    // file that cures it and not the latest reply.
    EXPECT_EQ(o.fix, "delete " + ep.plan("spans.json").string() +
                         " and run: episode write 3   - that asks for the montage subjects again");
    // The gates run before the script and the manifest are written, so a failed episode has
    // neither file and cannot look finished.
    EXPECT_FALSE(fs::exists(ep.plan("manifest.json")));
    EXPECT_FALSE(fs::exists(ep.plan("script.txt")));
}

// ---- the writer kept on the context ----

TEST(Writer, OnePerContextAndProfileErrors) {
    EpisodeFolder ep;
    kvbase::steps::Context ctx(ep.cfg, 3, Json::object(), "");
    PasteWriter& a = paste_writer(ctx);
    // The addresses are compared because the same object must come back, not an equal one. A
    // second context for the same episode still gets a writer of its own.
    EXPECT_EQ(&a, &paste_writer(ctx));
    kvbase::steps::Context other(ep.cfg, 3, Json::object(), "");
    EXPECT_NE(&a, &paste_writer(other));
    EXPECT_EQ(a.narration_path(), narration_path(ctx.ep_dir));

    EpisodeFolder missing("no_such_genre");
    // The genre is looked up when the writer is made, so an unknown one fails at once and not
    // halfway through an episode.
    EXPECT_THROW(PasteWriter w(missing.episode()), KVError);
}

TEST(Loop, AdoptedScriptKeepsTablesThatFit) {
    EpisodeFolder ep;
    PasteWriter w(ep.episode());
    // Tables made earlier (here: the demo's) and a short script of twelve chunks that names every subject.
    const Json spans = Json::parse(strip_fences(sample("spans.txt")))["spans"];
    const Json tables = Json::parse(sample("tables.txt"));
    write_file(ep.plan("spans.json"), kvbase::write_prompts::json_text(spans) + "\n");
    for (const char* t : {"zones", "chapters", "kit"})
        write_file(ep.plan(std::string(t) + ".json"), kvbase::write_prompts::json_text(tables[t]) + "\n");
    // Each line has between 4 and 60 words, and the shortest, "Goodnight and sleep well.", has
    // exactly four. Nothing is split or joined, the twelve numbers stay as they are, and the
    // starts in the saved tables still point at the right chunks.
    const char* bodies[] = {
        "The light is going gold in the beech wood, and the grey trunks stand in long lines.",
        "The beech trees grow on chalk here, and very little grows beneath them.",
        "The fallen leaves lie deep and copper coloured in every hollow of the wood.",
        "A grey squirrel buries beech nuts one by one and pats the soil down.",
        "On a mossy log a cluster of porcelain fungus shines white in the last light.",
        "From a hollow trunk a tawny owl calls, and another answers it from far away.",
        "A badger comes out of its sett in the chalk bank and lifts its nose.",
        "The badger forages through the leaves for earthworms as the stars come out.",
        "Night has come, and the wood is dark and still under the stars.",
        "Far off the tawny owl calls once more, quieter now, and then is silent.",
        "The leaves rest, the branches rest, and the whole wood is asleep.",
        "Goodnight and sleep well."};
    std::string script;
    for (int i = 0; i < 12; ++i) script += "CHUNK " + std::to_string(i + 1) + "\n" + bodies[i] + "\n\n";
    write_file(w.narration_path(), fill_narration_header(3, ep.topic) + script);
    Outcome o = run_once(w);
    ASSERT_EQ(o.kind, "done") << o.text << " / " << o.why << " / " << o.fix;
    EXPECT_THAT(o.printed,
                HasSubstr("       the plan files already in the episode fit this script and are kept\n"));
    EXPECT_THAT(o.text, testing::EndsWith(" words, 7 montage subject(s), ready to build"));
    // The file is compared as parsed data, so this check is about the content of the spans and not
    // their layout.
    EXPECT_EQ(Json::parse(read_file(ep.plan("spans.json"))), spans);
    EXPECT_FALSE(fs::exists(w.prompt_path()));
}

TEST(PackageOnDisk, ReadsAndWritesThePlanFolder) {
    EpisodeFolder ep;
    PasteWriter w(ep.episode());
    Package pkg = w.package();
    // Reading a package also creates the plan folder, so later code may write into it without
    // making it first.
    EXPECT_TRUE(fs::is_directory(ep.plan("")));
    // There is one entry for each part of the shape, empty when its file does not exist. Callers
    // can therefore index parts_text by part number without checking its size.
    EXPECT_EQ(pkg.parts_text, std::vector<std::string>(w.shape.parts.size()));  // no part written yet
    EXPECT_EQ(pkg.topic, ep.topic);
    EXPECT_EQ(pkg.number, 3);
    EXPECT_EQ(pkg.genre, "demo_short");
    EXPECT_EQ(pkg.plan, Json::object());

    // Unreadable JSON and JSON with a broken byte both count as no plan, so the stage is asked
    // again instead of stopping the run. The file is not touched by the read, and its owner can
    // still mend it.
    for (const std::string bad : {"not json", "{\"a\": \"\xFF\"}"}) {
        write_file(ep.plan("plan.json"), bad);
        EXPECT_EQ(w.package().plan, Json::object()) << bad;
        EXPECT_EQ(read_file(ep.plan("plan.json")), bad);  // left as it was
    }
    // Some editors put a byte order mark at the start of a file. It must not turn a good plan into
    // an unreadable one.
    write_file(ep.plan("plan.json"), "\xEF\xBB\xBF{\"working_title\": \"x\"}");
    EXPECT_EQ(w.package().plan["working_title"], "x");

    w._save_json("zones.json", Json::array());
    EXPECT_EQ(read_file(ep.plan("zones.json")), "[]\n");
    // The saved text is plain ASCII: the accented letter becomes one escape, and the character
    // beyond U+FFFF becomes a pair. The key b stays ahead of a, as the order of the input is kept.
    w._save_json("kit.json", Json::parse(R"({"b": "Caf\u00e9 \ud83e\udd89", "a": [1]})"));
    EXPECT_EQ(read_file(ep.plan("kit.json")),
              "{\n \"b\": \"Caf\\u00e9 \\ud83e\\udd89\",\n \"a\": [\n  1\n ]\n}\n");

    pkg.parts_text = {"CHUNK 1\na", "CHUNK 7\nb\n"};
    write_file(ep.plan("ep3_p3.txt"), "old");
    w._save_parts(pkg);
    EXPECT_EQ(read_file(ep.plan("ep3_p1.txt")), "CHUNK 1\na");  // byte for byte, no line end added
    EXPECT_EQ(read_file(ep.plan("ep3_p3.txt")), "old");         // a later part file is left alone
}
