// The write step's reading of the plan folder and the build step's staleness tests of an installed episode.
#include <gmock/gmock.h>

#include "common/clock.h"
#include "kvbase/autoplan.h"
#include "kvbase/errors.h"
#include "kvbase/steps/spans.h"
#include "kvbase/write_paste.h"
#include "kvbase/steps_fixture.h"

namespace {

using namespace steps_test;
using kvbase::errors::KVError;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;
namespace steps = kvbase::steps;

// The lookup uses at(), so a misspelled step name throws out_of_range instead of returning a null
// step. The result is a reference into the shared table and must not be kept as an owner.
const steps::Step& step(const std::string& name) {
    return *steps::BY_NAME().at(name);
}

// ---- the write step ------------------------------------------------------------------------------------

class WriteStepTest : public Workspace {
  protected:
    // Only a path is formed here. The folder does not exist until a test creates it or writes a
    // file below it, and several tests depend on that.
    fsys::path plan() { return ep / "plan"; }

    // Puts down every file the finished package is tested with; just the two texts vary, the rest
    // hold an empty object. The default script has 2 chunks of 5 words, which is where the "10
    // words" further down comes from.
    void write_package(const std::string& spans, const std::string& script = script_text(2)) {
        write_file(plan() / "script.txt", script);
        write_file(plan() / "spans.json", spans);
        for (const char* name : {"zones.json", "chapters.json", "kit.json", "build", "manifest.json"})
            write_file(plan() / name, "{}");
    }

    // A new context is built for each question, so two calls in one test share nothing but the
    // files on disk and cfg.
    steps::Evidence evidence() {
        auto c = ctx();
        return step("write").evidence(c);
    }
};

// Walks the folder from absent to empty to partly filled; each state builds on the files left by
// the one before, so the order of the writes matters.
TEST_F(WriteStepTest, NothingWrittenAndPartWritten) {
    EXPECT_EQ(evidence(), steps::Evidence(false, "nothing written yet"));
    fsys::create_directories(plan());
    EXPECT_EQ(evidence(), steps::Evidence(false, "nothing written yet"));
    // Neither name counts as a script part: the first is in capitals, the second has something
    // before the ep3 prefix. The answer therefore stays "nothing written yet" with two files
    // present.
    write_file(plan() / "EP3_P1.txt", "x");
    write_file(plan() / "notes_ep3_p1.txt", "x");
    EXPECT_EQ(evidence(), steps::Evidence(false, "nothing written yet"));
    write_file(plan() / "ep3_p1.txt", "x");
    write_file(plan() / "ep3_p2.txt", "x");
    EXPECT_EQ(evidence(),
              steps::Evidence(
                  false, "part-written: 2 script part(s), still missing script.txt, spans.json, zones.json"));
}

// The plan path is an ordinary file here. It gets its own message, because "nothing written yet"
// would send the user on to a write that cannot succeed.
TEST_F(WriteStepTest, APlanThatIsNoFolderIsNotNothingWritten) {
    write_file(plan(), "x");
    EXPECT_EQ(evidence(),
              steps::Evidence(false, plan().string() + " is not a folder, so nothing can be written there"));
}

TEST_F(WriteStepTest, WrittenPackageIsCounted) {
    // 2 chunks of 700 words each: the count is grouped by thousands.
    write_package(R"([{"queries": ["ice"], "sentences": {}}])", script_text(2, 700));
    // 2 x 700 gives 1,400, so the CHUNK heading lines are not counted as words. The card lists no
    // sentences, and the summary then leaves out the sentence and search clause altogether.
    EXPECT_EQ(evidence(), steps::Evidence(true, "1,400 words, 1 montage subject, ready to build"));

    // A sentence listed by two cards counts once; searches are summed per card; odd entries count as cards.
    write_package(R"([
        {"queries": ["glacier", "ice cave"], "sentences": {"glacier": ["The ice moves.", "It groans."]}},
        {"queries": ["meltwater"], "sentences": {"meltwater": ["The ice moves."]}},
        "not a card"
    ])");
    // Worked through: three entries make 3 subjects, the string included; "The ice moves." appears
    // twice but counts once, so with "It groans." there are 2 sentences; the searches are 2 + 1 =
    // 3.
    EXPECT_EQ(evidence(),
              steps::Evidence(true,
                              "10 words, 3 montage subjects, 2 sentences, each with its own search "
                              "(3 searches - sentences that continue a scene share one), ready to "
                              "build"));
}

TEST_F(WriteStepTest, UnreadablePackage) {
    // The text stops in the middle of a member. The parser's own wording follows the file name, so
    // only the start of the summary is compared.
    write_package("[{\"queries\": ");
    auto [done, summary] = evidence();
    EXPECT_FALSE(done);
    EXPECT_THAT(summary, ::testing::StartsWith("the package is unreadable (spans.json: "));
    // 42 is a well-formed JSON value but neither a list nor an object, so it cannot hold cards and
    // the step is not done.
    write_package("42");
    EXPECT_FALSE(evidence().first);
    // The spans are valid this time, so the fault must come from the script. The bytes ff and fe
    // can occur nowhere in UTF-8.
    write_package("[]", "CHUNK 1\n\xff\xfe words\n");
    EXPECT_EQ(evidence(),
              steps::Evidence(false, "the package is unreadable (script.txt: not valid UTF-8 text)"));
}

TEST_F(WriteStepTest, FootageRulesAreNotPartOfThePackage) {
    // An empty list of cards is still a readable package. The first check makes sure the helper
    // has not quietly written the rules file, which would make the second one prove nothing.
    write_package("[]");
    EXPECT_FALSE(fsys::exists(plan() / "footage_rules.json"));
    EXPECT_TRUE(evidence().first);
}

// No plan folder exists here: the script, visual_map and montager lie in the episode folder
// itself. The chunk setting is lowered to 2 to agree with the script, since the summary speaks of
// "the 2 chunks".
TEST_F(WriteStepTest, HandBuiltFolderIsWritten) {
    cfg.set("format.chunks", 2);
    write_file(ep / "script.txt", script_text(2));
    write_file(ep / "visual_map", "m");
    write_file(ep / "montager", "m");
    EXPECT_EQ(evidence(), steps::Evidence(true, "written by hand - script.txt holds the 2 chunks"));
}

// The refusal carries three separate texts: what happened, why, and the command that mends it.
TEST_F(WriteStepTest, NoTopicRefusesBeforeTheWriterRuns) {
    auto c = ctx();
    try {
        step("write").execute(c);
        FAIL() << "no refusal";
    } catch (const KVError& e) {
        EXPECT_STREQ(e.what(), "episode 3 is not ready to write");
        EXPECT_EQ(e.why(), "it still needs: episode 3 has a topic");
        EXPECT_EQ(e.fix(), "episode new \"<topic>\" --number 3");
    }
    // A refused run must leave no trace, so the episode's state folder may not have been created
    // on the way to the error.
    EXPECT_FALSE(fsys::exists(ep / ".korvane"));
}

// Asking for the actions is a dry run: it has to give a full description even when the writer
// cannot be started.
TEST_F(WriteStepTest, ActionDescribesTheWriterWithoutRunningIt) {
    auto c = ctx();
    const auto actions = step("write").actions(c);
    // A fatal check, because the next line indexes the first element and would read past the end
    // of an empty list.
    ASSERT_EQ(actions.size(), 1u);
    const steps::Action& a = actions[0];
    EXPECT_EQ(a.title, "write the script by copy and paste - no key, nothing sent");
    // No command line, working folder or environment is given, as this step starts no outside
    // program.
    EXPECT_FALSE(a.argv.has_value());
    EXPECT_FALSE(a.cwd.has_value());
    EXPECT_TRUE(a.env.empty());
    // ElementsAre also fixes the order in which the products are listed, so reordering them in the
    // step breaks this test.
    EXPECT_THAT(a.produces,
                ElementsAre("plan/script.txt", "plan/spans.json", "plan/zones.json", "plan/chapters.json",
                            "plan/kit.json", "plan/build", "NARRATION SCRIPT.txt"));
    // No genre profile lies beside the tests, so the writer cannot start: the note says so instead of failing.
    EXPECT_THAT(a.note, ::testing::StartsWith("the writer cannot start: looked for "));
    EXPECT_THAT(a.note, ::testing::HasSubstr("sleep_documentary.json"));
    // Describing the work must not begin it: the plan folder is still absent afterwards.
    EXPECT_FALSE(fsys::exists(plan()));
}

// A writer standing in for the paste writer, kept on the context as the real one is.
class FakeWriter : public kvbase::write_paste::PasteWriter {
  public:
    // An empty text means the narration file has no fault; anything else is passed on word for
    // word as the step's summary.
    std::string problem;
    bool edited = false;
    // Makes the two reporting calls below throw. edited_script_pending() and run() do not look at
    // it.
    bool fail = false;
    std::string narration_problem() override {
        if (fail) throw std::runtime_error("writer broke");
        return problem;
    }
    bool edited_script_pending() override { return edited; }
    std::vector<std::string> plan_lines() override {
        if (fail) throw std::runtime_error("writer broke");
        return {"[x] prompt 1", "[ ] reply 1", "NARRATION SCRIPT.txt"};
    }
    // Pausing is signalled by an exception, not by the return value, so this never returns a
    // string.
    std::string run() override { throw kvbase::write_paste::Paused({"paste the reply into the file"}); }
};

class WriteStepWithWriter : public WriteStepTest {
  protected:
    // A borrowed pointer for changing the fake's answers during a test. The context owns the
    // object, so this is valid only while the context from with_writer() is alive.
    FakeWriter* writer = nullptr;
    steps::Context with_writer() {
        auto c = ctx();
        auto w = std::make_unique<FakeWriter>();
        // The address has to be taken before the move below, which leaves w empty.
        writer = w.get();
        c._kv_paste_writer = std::move(w);
        return c;
    }
};

// One context is used throughout, so that the fake stays in place while its answers change between
// the calls.
TEST_F(WriteStepWithWriter, TheNarrationFileCanOverruleThePackage) {
    auto c = with_writer();
    // The complaint is checked first without a package and then with a complete one; both give the
    // same answer, so a finished package does not hide a broken narration file.
    writer->problem = "the narration file has CHUNK 3 twice";
    EXPECT_EQ(step("write").evidence(c), steps::Evidence(false, "the narration file has CHUNK 3 twice"));
    write_package("[]");
    EXPECT_EQ(step("write").evidence(c), steps::Evidence(false, "the narration file has CHUNK 3 twice"));
    writer->problem = "";
    // With no fault reported, a pending edit alone is enough to turn the complete package stale.
    writer->edited = true;
    EXPECT_EQ(
        step("write").evidence(c),
        steps::Evidence(false, "stale - NARRATION SCRIPT.txt has been edited since the script was written"));
    writer->edited = false;
    EXPECT_TRUE(step("write").evidence(c).first);
    // A writer that fails when asked leaves the package's answer standing.
    writer->fail = true;
    EXPECT_TRUE(step("write").evidence(c).first);
}

// The same three files as in the hand-built test above, now with a complaining writer. The step is
// still done, so the hand-built case has to be settled ahead of the writer's complaint.
TEST_F(WriteStepWithWriter, AHandBuiltFolderWinsOverABrokenNarration) {
    cfg.set("format.chunks", 2);
    write_file(ep / "script.txt", script_text(2));
    write_file(ep / "visual_map", "m");
    write_file(ep / "montager", "m");
    auto c = with_writer();
    writer->problem = "the narration file is broken";
    EXPECT_TRUE(step("write").evidence(c).first);
}

TEST_F(WriteStepWithWriter, ActionNoteAndThePause) {
    auto c = with_writer();
    // The writer's plan lines become one note, joined by a line break and ten spaces so that later
    // lines stay indented under the first.
    EXPECT_EQ(step("write").actions(c)[0].note,
              "[x] prompt 1\n          [ ] reply 1\n          NARRATION SCRIPT.txt");
    writer->fail = true;
    // A std::runtime_error is shown under the name RuntimeError, followed by its message. The
    // exception itself does not leave actions().
    EXPECT_EQ(step("write").actions(c)[0].note, "the writer cannot start: RuntimeError: writer broke");
    // The brief supplies the topic whose absence stopped the earlier refusal test, so execute()
    // now gets as far as the writer.
    write_file(ep / "brief.json", R"({"topic": "Rivers of Ice"})");
    try {
        // fail is still true, but run() ignores it. What arrives here is Paused, which the step
        // has to let through unchanged for its caller to show the lines.
        step("write").execute(c);
        FAIL() << "no pause";
    } catch (const kvbase::write_paste::Paused& p) {
        EXPECT_EQ(p.note, "waiting for you");
        EXPECT_EQ(p.lines, std::vector<std::string>{"paste the reply into the file"});
    }
}

// ---- the build step ------------------------------------------------------------------------------------

class BuildStepTest : public Workspace {
  protected:
    // A fixed date in seconds since the epoch, from which the tests below count their offsets. It
    // lies in the past, so a file written without set_mtime always looks newer than one dated
    // here.
    const double base = 1.7e9;
    fsys::path plan() { return ep / "plan"; }
    fsys::path templates() { return root / "templates"; }

    // Lays down a complete installation with one common date, each file holding its own name.
    // Calling it again restores deleted files and resets the dates.
    void install_all(double when) {
        for (const std::string& name : steps::BuildStep::INSTALLED()) {
            write_file(ep / name, name);
            set_mtime(ep / name, when);
        }
    }

    steps::Evidence evidence() {
        auto c = ctx();
        return step("build").evidence(c);
    }
};

TEST_F(BuildStepTest, ClassValues) {
    // The two sizes are pinned on purpose: adding or dropping an installed file or a tool means
    // changing these numbers as well.
    EXPECT_EQ(steps::BuildStep::INSTALLED().size(), 17u);
    EXPECT_EQ(steps::BuildStep::TOOLS().size(), 13u);
    EXPECT_EQ(steps::BuildStep::marker(ctx()), (ep / ".korvane" / "built.txt").string());
    EXPECT_THAT(step("build").needs, ElementsAre("write"));
}

TEST_F(BuildStepTest, PlanFiles) {
    // A missing plan folder gives an empty list, not an error.
    EXPECT_TRUE(steps::BuildStep::plan_files(ctx()).empty());
    write_file(plan() / "script.txt", "s");
    write_file(plan() / "spans.json", "[]");
    write_file(plan() / "NOTES.TXT", "n");
    write_file(plan() / "readme.md", "r");
    fsys::create_directories(plan() / "old.json");
    // NOTES.TXT shows that the ending is matched with its case, and old.json that a folder is
    // listed like a file. The order is left open because a directory listing promises none.
    EXPECT_THAT(steps::BuildStep::plan_files(ctx()),
                UnorderedElementsAre((plan() / "script.txt").string(), (plan() / "spans.json").string(),
                                     (plan() / "old.json").string()));
}

TEST_F(BuildStepTest, PlanFingerprintFollowsTheContentsNotTheDates) {
    // With no plan there is nothing to hash, and the answer is an empty text.
    EXPECT_EQ(steps::BuildStep::plan_fingerprint(ctx()), "");
    write_file(plan() / "script.txt", "CHUNK 1\nice\n");
    write_file(plan() / "spans.json", "[]");
    const std::string first = steps::BuildStep::plan_fingerprint(ctx());
    EXPECT_EQ(first.size(), 24u);
    // Notes and a sub-folder named like a plan file take no part (the folder has no bytes to read).
    write_file(plan() / "manifest.json", "{\"written\": 1}");
    fsys::create_directories(plan() / "old.json");
    EXPECT_EQ(steps::BuildStep::plan_fingerprint(ctx()), first);
    // The same contents written again: unchanged.
    write_file(plan() / "script.txt", "CHUNK 1\nice\n");
    // Moves the date on its own, to show that the fingerprint does not depend on it.
    set_mtime(plan() / "script.txt", base + 100);
    EXPECT_EQ(steps::BuildStep::plan_fingerprint(ctx()), first);
    write_file(plan() / "script.txt", "CHUNK 1\nsnow\n");
    EXPECT_NE(steps::BuildStep::plan_fingerprint(ctx()), first);

    // No record has been saved yet, so there is nothing the plan could be equal to.
    EXPECT_FALSE(steps::BuildStep::plan_unchanged(ctx()));
    // The spaces and the line break around the saved value are deliberate: the record is trimmed
    // before it is compared.
    write_file(ep / ".korvane" / "built_plan.txt", "  " + steps::BuildStep::plan_fingerprint(ctx()) + "\n");
    EXPECT_TRUE(steps::BuildStep::plan_unchanged(ctx()));
    // A blank record counts as no record, even though the file exists.
    write_file(ep / ".korvane" / "built_plan.txt", "\n");
    EXPECT_FALSE(steps::BuildStep::plan_unchanged(ctx()));
}

TEST_F(BuildStepTest, RulesStaleAgainstThePlannerStamp) {
    const fsys::path programs = root / "programs";
    // This setting is global to the process, not part of cfg. The fixture's TearDown clears it
    // again, so it cannot leak into the next test.
    kvbase::config::set_program_dir_for_tests(programs.string());
    const fsys::path stamp = programs / std::string(kvbase::autoplan::PLANNER_STAMP);
    const fsys::path rules = plan() / "footage_rules.json";
    EXPECT_FALSE(steps::BuildStep::rules_stale(ctx()));  // no plan folder

    write_file(rules, "{}");
    set_mtime(rules, base);
    write_file(stamp, "planner 1\n");
    // The stamp is 3 seconds later than the rules. That alone is not enough: the answer turns to
    // stale only once a script exists two lines down.
    set_mtime(stamp, base + 3);
    EXPECT_FALSE(steps::BuildStep::rules_stale(ctx()));  // no script: never stale
    write_file(plan() / "script.txt", script_text(1));
    EXPECT_TRUE(steps::BuildStep::rules_stale(ctx()));
    // One second ahead is tolerated while three are not, so small differences in file dates do not
    // force the rules to be remade.
    set_mtime(stamp, base + 1);
    EXPECT_FALSE(steps::BuildStep::rules_stale(ctx()));
    fsys::remove(stamp);
    EXPECT_FALSE(steps::BuildStep::rules_stale(ctx()));  // no planner: never stale
}

// The first three cases have no usable template folder: the default setting, a blank one, and a
// path that is a file. Each gives an empty list instead of an error.
TEST_F(BuildStepTest, NewerTools) {
    EXPECT_TRUE(steps::BuildStep::newer_tools(ctx()).empty());
    cfg.set("tools.template_dir", "   ");
    EXPECT_TRUE(steps::BuildStep::newer_tools(ctx()).empty());
    write_file(root / "a_file", "x");
    cfg.set("tools.template_dir", (root / "a_file").string());
    EXPECT_TRUE(steps::BuildStep::newer_tools(ctx()).empty());

    // The padding around the path checks that the setting is trimmed before use.
    cfg.set("tools.template_dir", " " + templates().string() + " ");
    for (const char* name : {"montager", "vram", "stampvars", "loudtune"}) {
        write_file(templates() / name, "new");
        write_file(ep / name, "old");
        // All installed copies get the same date, so the offsets given to the templates below
        // decide the outcome alone.
        set_mtime(ep / name, base);
    }
    set_mtime(templates() / "montager", base + 2.0);  // within the slack
    // Exactly 2.0 seconds is still within the allowance, and 2.5 is the smallest step beyond it
    // tried here.
    set_mtime(templates() / "vram", base + 2.5);
    set_mtime(templates() / "stampvars", base + 60);
    set_mtime(templates() / "loudtune", base + 3);
    write_file(templates() / "stockreel", "new");  // no installed copy
    // The expected order follows neither the dates (3, 2.5 and 60 seconds) nor the order of the
    // writes above, so the list must come out in a fixed order of its own.
    EXPECT_THAT(steps::BuildStep::newer_tools(ctx()), ElementsAre("loudtune", "vram", "stampvars"));
}

// One long walk through the summaries. Each stage repairs what the previous one reported, so that
// the next cause is the only one left; moving a stage changes what the later ones see.
TEST_F(BuildStepTest, EvidenceWording) {
    const fsys::path programs = root / "programs";
    kvbase::config::set_program_dir_for_tests(programs.string());

    // Everything is missing, yet the message names only the first three files.
    EXPECT_EQ(evidence(), steps::Evidence(false, "not installed (no script.txt, spec.json, zones.json)"));

    install_all(base);
    // With only these two gone, the episode is taken as installed before an update brought them.
    // Once spec.json is missing too, the same gap is reported as "not installed".
    fsys::remove(ep / "vram");
    fsys::remove(ep / "test_vram");
    EXPECT_EQ(
        evidence(),
        steps::Evidence(
            false, "an update added vram, test_vram - the next run installs it and carries on from here"));
    fsys::remove(ep / "spec.json");
    EXPECT_EQ(evidence(), steps::Evidence(false, "not installed (no spec.json, vram, test_vram)"));

    install_all(base);
    EXPECT_EQ(evidence(),
              steps::Evidence(false, "installed, but episode did not see the montage preflight pass"));
    // The first line is a date and does not appear in the summary; the second line is used as the
    // summary.
    write_file(ep / ".korvane" / "built.txt", "built 2026-12-21 10:00:00\ninstalled, preflight passed\n");
    EXPECT_EQ(evidence(), steps::Evidence(true, "installed, preflight passed"));
    // The marker's presence is what counts. An empty one still proves the pass and falls back to
    // the plain "installed".
    write_file(ep / ".korvane" / "built.txt", "");
    EXPECT_EQ(evidence(), steps::Evidence(true, "installed"));

    // A plan written after the install is stale, unless its contents are those that were installed.
    write_file(plan() / "script.txt", "CHUNK 1\nice\n");
    // Ten seconds after the common install date, so the plan looks newer than the script that was
    // installed.
    set_mtime(plan() / "script.txt", base + 10);
    EXPECT_EQ(evidence(),
              steps::Evidence(false, "stale - the written plan is newer than the installed script"));
    // Saving the current fingerprint shows that the contents are those installed, which outweighs
    // the later date.
    write_file(ep / ".korvane" / "built_plan.txt", steps::BuildStep::plan_fingerprint(ctx()) + "\n");
    EXPECT_EQ(evidence(), steps::Evidence(true, "installed"));

    // The planner moved past the footage rules.
    write_file(plan() / "footage_rules.json", "{}");
    set_mtime(plan() / "footage_rules.json", base);
    // The rules file was just added to the plan folder, so the record is taken afresh. Otherwise a
    // changed plan could be reported in place of the planner.
    write_file(ep / ".korvane" / "built_plan.txt", steps::BuildStep::plan_fingerprint(ctx()) + "\n");
    // Written with the current time, far beyond the rules' date of base, so the tolerance plays no
    // part.
    write_file(programs / std::string(kvbase::autoplan::PLANNER_STAMP), "planner 2\n");
    EXPECT_EQ(evidence(),
              steps::Evidence(false,
                              "stale - the product's footage planner is newer than this episode's "
                              "footage rules; the next run remakes them and installs the tools "
                              "again"));
    // Takes the planner's complaint away again, leaving the templates as the only possible cause.
    fsys::remove(programs / std::string(kvbase::autoplan::PLANNER_STAMP));

    // Newer toolkit templates, one and several.
    cfg.set("tools.template_dir", templates().string());
    write_file(templates() / "montager", "new");
    EXPECT_EQ(evidence(),
              steps::Evidence(false,
                              "stale - the product's montager is newer than the installed copy; the "
                              "next run installs the tools again"));
    // Four templates are now newer. The message names three, marks the rest with dots and changes
    // to the plural.
    for (const char* name : {"stockreel", "voicetake", "submend"}) write_file(templates() / name, "new");
    EXPECT_EQ(
        evidence(),
        steps::Evidence(false,
                        "stale - the product's montager, stockreel, voicetake ... are newer than the installed "
                        "copies; the next run installs the tools again"));
}

// Three files are enough here: neither the full installation nor the preflight marker is asked for
// when the folder was made by hand.
TEST_F(BuildStepTest, HandBuiltFolderIsBuilt) {
    cfg.set("format.chunks", 2);
    write_file(ep / "script.txt", script_text(2));
    write_file(ep / "visual_map", "m");
    write_file(ep / "montager", "m");
    EXPECT_EQ(evidence(),
              steps::Evidence(true, "built by hand - the montage map and the tools are in the folder"));
}

// ---- the steps that come later -------------------------------------------------------------------------

TEST_F(BuildStepTest, LaterStepsRefuseAnEmptyEpisode) {
    for (const char* name : {"build", "voice", "verify", "clips", "render"}) {
        auto c = ctx();
        EXPECT_FALSE(step(name).evidence(c).first) << name;
        try {
            step(name).execute(c);
            // A non-fatal failure, so the loop goes on and reports every step that wrongly runs,
            // not just the first.
            ADD_FAILURE() << name << " ran";
        } catch (const KVError& e) {
            // The clips step has its own wording in the refusal; the others use their plain name,
            // as in "is not ready to voice".
            const std::string doing = std::string(name) == "clips" ? "fetch its clips" : name;
            EXPECT_THAT(std::string(e.what()), ::testing::HasSubstr("is not ready to " + doing)) << name;
            EXPECT_FALSE(e.fix().empty()) << name;
        }
    }
    // Checked after all five refusals: none of them may have created the state folder.
    EXPECT_FALSE(fsys::exists(ep / ".korvane"));
}

TEST_F(BuildStepTest, RenderPaths) {
    const auto paths = steps::RenderStep::_paths(ctx());
    EXPECT_EQ(paths.size(), 12u);
    EXPECT_EQ(paths.at("video"), (ep / "output" / "episode_video.mkv").string());
    EXPECT_EQ(paths.at("master"), (ep / "output" / "episode_final_master.wav").string());
    // The map lies in the episode folder itself, while the video and the master go under output.
    EXPECT_EQ(paths.at("map"), (ep / "Episode3_VISUAL_SOURCE_MAP_SYNCED.txt").string());
}

}  // namespace

// ---- the one-pass count of the montage cards -----------------------------------------------------------

namespace {

TEST(SpansCount, CountsAsAReaderOfTheWholeDocumentWould) {
    // An escaped and a plain form of one sentence are one sentence; a member named twice counts by its last
    // value; only direct entries of a card's sentence lists are sentences.
    const auto r = steps::count_spans(R"([
        {"sentences": {"a": ["Caf\u00e9 at dusk.", "x"]}, "queries": ["a", "b", "c"], "queries": ["a"]},
        {"sentences": {"b": ["Café at dusk.", 7, [ "nested" ], {"no": 1}], "c": "not a list"}, "queries": {"k": 1}},
        {"sentences": ["not", "a", "mapping"], "queries": "not a list"},
        {"sentences": {"d": ["gone"]}, "sentences": {}},
        3, null
    ])");
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.count.cards, 6);
    // The first card's second queries list replaces its first and gives 1; the object in the
    // second card counts its one member, giving 2. The text in the third card adds nothing.
    EXPECT_EQ(r.count.searches, 2);
    EXPECT_EQ(r.count.sentences, 3);  // "Café at dusk.", "x" and 7
    // An object at the top level is accepted too, and each of its members counts as a card.
    EXPECT_EQ(steps::count_spans(R"({"a": 1, "b": [2]})").count.cards, 2);
    EXPECT_EQ(steps::count_spans("[]").count.cards, 0);

    // Which texts are one sentence: equal once their escapes are read, and only then.
    const std::pair<const char*, long long> cases[] = {
        {R"(["a", "a"])", 1},
        {R"(["Caf\u00e9", "Café", "Caf\u00c9"])", 2},
        {R"(["line\nbreak", "line\u000abreak", "line\\nbreak"])", 2},
        {R"(["\ud83d\ude00", "😀", "\ud83d"])", 2},
        {R"(["q\"uote", "q\u0022uote", "q'uote"])", 2},
        {R"(["7", 7, 7.0, true, "true", null])", 4},
        {R"(["a sentence that runs well past eight bytes\u0021", "a sentence that runs well past eight bytes!"])",
         1},
        {R"(["same", "same "])", 2},
    };
    for (const auto& [list, n] : cases) {
        const std::string doc = std::string(R"([{"sentences": {"k": )") + list + "}}]";
        const auto counted = steps::count_spans(doc);
        EXPECT_EQ(counted.error, "") << list;
        EXPECT_EQ(counted.count.sentences, n) << list;
    }
    // Sentences are counted over every card, not per card.
    EXPECT_EQ(steps::count_spans(R"([{"sentences": {"k": ["a", "b"]}}, {"sentences": {"j": ["b", "c"]}}])")
                  .count.sentences,
              3);
}

TEST(SpansCount, RefusesWhatIsNotJson) {
    for (const std::string& text : std::vector<std::string>{
             "", "[", "[1,]", "[1 2]", "{\"a\" 1}", "{'a': 1}", "[\"open]", "[\"tab\there\"]", "[\"\\x\"]",
             "[01]", "[1.]", "[-]", "[tru]", "[] []", "\"a\"", "42",
             // the same faults past the first eight bytes of a string
             "[\"sixteen plain bytes, then a\ttab\"]", "[\"a long string that never ends]",
             "[\"a long string with a bad \\x escape\"]",
             std::string("[\"a long string with a ") + '\0' + " in it\"]"}) {
        // The list mixes broken syntax with two sound values, "a" and 42, that are refused because
        // the top level must be a list or an object. The zero byte is joined on as a character,
        // since a plain literal would end there.
        EXPECT_NE(steps::count_spans(text).error, "") << text;
    }
    // Deep nesting is refused, not followed down the stack.
    EXPECT_NE(steps::count_spans(std::string(100000, '[') + std::string(100000, ']')).error, "");
    // NaN and -Infinity are not part of the JSON standard but are accepted here, so a stricter
    // parser would fail this line.
    EXPECT_EQ(steps::count_spans("[1e5, -0.5, NaN, -Infinity, true, \"\\ud83d\\ude00\"]").error, "");
    EXPECT_EQ(
        steps::count_spans("[\"caf\xC3\xA9 and a long run of text \\\" with escapes \\n past eight bytes\"]")
            .error,
        "");
    // The comma before the closing bracket is on the second line, and the message has to count
    // lines to say so.
    EXPECT_THAT(steps::count_spans("[1,\n 2,]").error, ::testing::HasSubstr("line 2"));
}

}  // namespace
