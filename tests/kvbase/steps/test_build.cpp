// The build step: the plan's fingerprint, the seven answers of its evidence, its preconditions and a run
// through a stand-in factory program that installs the episode from its arguments.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "common/fs.h"
#include "common/interrupt.h"
#include "kvbase/errors.h"
#include "kvbase/runner.h"
#include "kvbase/step_fixture.h"
#include "kvbase/steps.h"
#include "kvbase/steps_servers.h"
#include "support/wait.h"

namespace {

using namespace kvtest;
using kvbase::errors::KVError;
using kvbase::steps::BuildStep;

// Two chunks on purpose: the same text serves as the plan's script, the narration script and the
// installed script, and the hand-built test sets format.chunks to 2 to agree with it.
const char* SCRIPT = "CHUNK 1\nThe deep sea is dark.\n\nCHUNK 2\nNothing moves there.\n";

// A workspace holding one written but not yet built episode. The folder must be called Episode7
// because context() defaults to episode 7. Members initialise in declaration order, so ws has to
// stay above ep, and ep above plan.
struct Episode {
    TempDir ws;
    fs::path ep = ws.path / "Episode7";
    fs::path plan = ep / "plan";

    Episode() {
        write_file(plan / "script.txt", SCRIPT);
        write_file(plan / "spans.json", R"([{"dir": "sea", "queries": ["deep sea"]}])");
        write_file(plan / "zones.json", "[]");
        write_file(plan / "chapters.json", "[]");
        write_file(plan / "kit.json", "{}");
        write_file(plan / "footage_rules.json", "{}");
        write_script(plan / "build", "exit 0\n");
        write_file(plan / "manifest.json", R"({"written": "today"})");
        write_file(ep / "NARRATION SCRIPT.txt", SCRIPT);
    }
    // Puts every installed file in place without running a builder. No marker or fingerprint is
    // written, so a test that needs those adds them itself.
    void install_all() {
        for (const std::string& name : BuildStep::INSTALLED())
            write_file(ep / name, name == "script.txt" ? SCRIPT : "x");
        // Dates the whole install ten seconds ahead, after all the writing is done, so it is newer
        // than the plan files the constructor wrote. Tests that want something newer still use 100
        // seconds.
        for (const std::string& name : BuildStep::INSTALLED()) set_mtime(ep / name, 10);
    }
    // Each call builds a new context over the same folder, so a test can change settings without
    // losing the files.
    kvbase::steps::Context ctx(const Json& s = Json::object()) { return context(ws.path, s); }
};

TEST(BuildFingerprint, NamesAndBytesOnly) {
    Episode e;
    auto ctx = e.ctx();
    const std::string first = BuildStep::plan_fingerprint(ctx);
    // An ASSERT, because the comparisons below mean nothing if the first fingerprint is empty or
    // malformed.
    ASSERT_EQ(first.size(), 24u);

    // The same bytes written again, and a new manifest: the same plan.
    write_file(e.plan / "zones.json", "[]");
    // The manifest's text differs here, yet the fingerprint must hold: a note of when the plan was
    // written is not part of the plan.
    write_file(e.plan / "manifest.json", R"({"written": "tomorrow"})");
    EXPECT_EQ(BuildStep::plan_fingerprint(ctx), first);

    // A name differing from a notes file only in case is hashed like any plan file.
    write_file(e.plan / "Manifest.json", "{}");
    const std::string with_upper = BuildStep::plan_fingerprint(ctx);
    EXPECT_NE(with_upper, first);
    // The extra file has to go before the next checks, or they would differ from the first
    // fingerprint for this reason and prove nothing about zones.json or kit.json.
    fs::remove(e.plan / "Manifest.json");

    write_file(e.plan / "zones.json", "[1]");
    EXPECT_NE(BuildStep::plan_fingerprint(ctx), first);
    // Restores the bytes so that the rename below is the only difference left.
    write_file(e.plan / "zones.json", "[]");
    // A rename keeps the bytes and changes only the name, so a hash over contents alone would miss
    // it.
    fs::rename(e.plan / "kit.json", e.plan / "kit2.json");
    EXPECT_NE(BuildStep::plan_fingerprint(ctx), first);
    fs::rename(e.plan / "kit2.json", e.plan / "kit.json");
    // With names and bytes back as they were, the first value returns, although zones.json has
    // been rewritten several times since and carries a later date.
    EXPECT_EQ(BuildStep::plan_fingerprint(ctx), first);

    // The folder the episode lies in is not part of it.
    TempDir other;
    // The copy keeps the folder name Episode7, since the second context looks for the same episode
    // number under another workspace.
    fs::copy(e.ep, other.path / "Episode7", fs::copy_options::recursive);
    auto moved = context(other.path);
    EXPECT_EQ(BuildStep::plan_fingerprint(moved), first);
}

TEST(BuildFingerprint, EmptyWithoutPlanFiles) {
    TempDir ws;
    auto ctx = context(ws.path);
    EXPECT_EQ(BuildStep::plan_fingerprint(ctx), "");
    // A plan folder that holds only notes files counts as no plan at all: the answer is the empty
    // string, not the hash of an empty list.
    write_file(ws.path / "Episode7" / "plan" / "manifest.json", "{}");
    write_file(ws.path / "Episode7" / "plan" / "attach_report.json", "{}");
    EXPECT_EQ(BuildStep::plan_fingerprint(ctx), "");
}

TEST(BuildFingerprint, StoredFingerprintMatchesWithBlanksAndNotEmpty) {
    Episode e;
    auto ctx = e.ctx();
    // No fingerprint has been stored yet, and that counts as changed.
    EXPECT_FALSE(BuildStep::plan_unchanged(ctx));
    // The newline and two blanks after the value must be ignored when the stored text is compared.
    write_file(BuildStep::fingerprint_file(ctx), BuildStep::plan_fingerprint(ctx) + "\n  ");
    EXPECT_TRUE(BuildStep::plan_unchanged(ctx));
    write_file(BuildStep::fingerprint_file(ctx), "");
    EXPECT_FALSE(BuildStep::plan_unchanged(ctx));
}

TEST(BuildEvidence, MissingFiles) {
    Episode e;
    e.install_all();
    auto ctx = e.ctx();
    BuildStep step;
    // With only matchgrade gone and script.txt and montager still there, the gap reads as a tool
    // added by an update, not as an episode that was never built.
    fs::remove(e.ep / "matchgrade");
    EXPECT_EQ(step.evidence(ctx),
              std::make_pair(
                  false, std::string("an update added matchgrade - the next run installs it and carries on "
                                     "from here")));
    fs::remove(e.ep / "script.txt");
    fs::remove(e.ep / "montager");
    // The names come in a fixed order, not in the order of removal: matchgrade was removed first
    // and is listed last.
    EXPECT_EQ(step.evidence(ctx),
              std::make_pair(false, std::string("not installed (no script.txt, montager, matchgrade)")));
}

TEST(BuildEvidence, WrittenPlanAgainstInstalledScript) {
    Episode e;
    e.install_all();
    auto ctx = e.ctx();
    BuildStep step;
    // Line one says when it was built, line two holds the summary, and the evidence quotes line
    // two.
    write_file(BuildStep::marker(ctx), "built 2026-12-21 10:00:00\nmontage preflight: coverage 100%\n");
    write_file(BuildStep::fingerprint_file(ctx), BuildStep::plan_fingerprint(ctx));
    EXPECT_EQ(step.evidence(ctx), std::make_pair(true, std::string("montage preflight: coverage 100%")));

    // Every plan file rewritten with the same bytes, dates newer than the install: still built.
    for (const auto& entry : fs::directory_iterator(e.plan)) set_mtime(entry.path(), 100);
    // By date the plan is now newer, 100 seconds ahead against 10 for the install. The matching
    // stored fingerprint outweighs the dates.
    EXPECT_TRUE(step.evidence(ctx).first);
    // The manifest alone changed: still built.
    write_file(e.plan / "manifest.json", R"({"written": "later"})");
    set_mtime(e.plan / "manifest.json", 100);
    EXPECT_TRUE(step.evidence(ctx).first);
    // One byte of the plan changed: stale.
    write_file(e.plan / "zones.json", "[ ]");
    // The write alone would date zones.json to now, behind the install. Moving it ahead makes this
    // file both different and newer, which is the stale case.
    set_mtime(e.plan / "zones.json", 100);
    EXPECT_EQ(
        step.evidence(ctx),
        std::make_pair(false, std::string("stale - the written plan is newer than the installed script")));
}

TEST(BuildEvidence, PlannerAndToolsNewer) {
    Episode e;
    e.install_all();
    TempDir prog;
    kvbase::config::set_program_dir_for_tests(prog.path.string());
    write_file(prog.path / "planner.version", "1");
    // The planner's version file is dated now and the footage rules 100 seconds back, so the
    // planner is the newer of the two. No marker exists in this test, yet staleness is what gets
    // reported, so that answer comes before the one about the missing marker.
    set_mtime(e.plan / "footage_rules.json", -100);
    set_mtime(prog.path / "planner.version", 0);
    auto ctx = e.ctx();
    BuildStep step;
    EXPECT_EQ(step.evidence(ctx).second,
              "stale - the product's footage planner is newer than this episode's footage rules; the next "
              "run remakes "
              "them and installs the tools again");
    // The program folder is set outside any context, so it must be put back by hand. It also takes
    // the newer planner out of play before the tool checks, as the footage rules still carry their
    // old date.
    kvbase::config::set_program_dir_for_tests("");

    TempDir tmpl;
    // The context is made while the template folder is still empty. The evidence looks at the
    // folder when asked, so files added afterwards count.
    auto with_tmpl = e.ctx(Json{{"tools.template_dir", tmpl.path.string()}});
    write_file(tmpl.path / "montager", "new");
    set_mtime(tmpl.path / "montager", 100);
    EXPECT_EQ(step.evidence(with_tmpl).second,
              "stale - the product's montager is newer than the installed copy; the next run installs the "
              "tools again");
    // Four more tools join montager, five in all. The message names the first three, ends the list
    // with dots and switches to the plural.
    for (const char* name : {"stockreel", "voicetake", "splitvoice", "submend"}) {
        write_file(tmpl.path / name, "new");
        set_mtime(tmpl.path / name, 100);
    }
    EXPECT_EQ(step.evidence(with_tmpl).second,
              "stale - the product's montager, stockreel, voicetake ... are newer than the installed copies; "
              "the next "
              "run installs the tools again");
}

TEST(BuildEvidence, Marker) {
    Episode e;
    e.install_all();
    auto ctx = e.ctx();
    write_file(BuildStep::fingerprint_file(ctx), BuildStep::plan_fingerprint(ctx));
    BuildStep step;
    // Every file is installed and the plan is unchanged, but without a marker nothing shows that
    // the preflight passed.
    EXPECT_EQ(
        step.evidence(ctx),
        std::make_pair(false, std::string("installed, but episode did not see the montage preflight pass")));
    // The summary is the second line if there is one, otherwise the first. A marker that is empty
    // or only white space still counts as built, with the plain word "installed".
    const std::pair<std::string, std::string> cases[] = {
        {"built 2026-12-21 10:00:00\nanchors 12 of 12\n", "anchors 12 of 12"},
        {"built 2026-12-21 10:00:00\n", "built 2026-12-21 10:00:00"},
        {"", "installed"},
        {" \n\n", "installed"},
    };
    for (const auto& [text, summary] : cases) {
        write_file(BuildStep::marker(ctx), text);
        EXPECT_EQ(step.evidence(ctx), std::make_pair(true, summary)) << text;
    }
}

TEST(BuildEvidence, HandBuiltFolder) {
    TempDir ws;
    const fs::path ep = ws.path / "Episode7";
    // Neither a plan folder nor a marker exists here, and names such as matchgrade are absent too.
    // The script, the map and the montager are enough for a folder built by hand.
    write_file(ep / "script.txt", SCRIPT);
    write_file(ep / "visual_map", "x");
    write_file(ep / "montager", "x");
    auto ctx = context(ws.path, Json{{"format.chunks", 2}});
    EXPECT_EQ(
        BuildStep().evidence(ctx),
        std::make_pair(true, std::string("built by hand - the montage map and the tools are in the folder")));
}

// A factory whose builder installs every file it is told to from its arguments and prints its summary.
struct Factory {
    TempDir dir;
    TempDir tmpl;
    fs::path args = dir.path / "args.txt";
    // leave_out names one file the builder skips, code is its exit status, and said is shell text
    // run after the files are made. The default prints two summary lines, the second padded with
    // blanks to show that they are trimmed.
    explicit Factory(
        const std::string& leave_out = "", int code = 0,
        const std::string& said = "echo 'montage preflight: anchors 3 of 3'\necho '  coverage 98%  '\n") {
        std::string names;
        for (const std::string& n : BuildStep::INSTALLED()) {
            if (n != leave_out) names += " " + n;
        }
        // The arguments are saved before anything else, so args.txt also shows that the builder
        // has started. $3 is the plan folder and $5 the workspace: for ws/Episode7/plan, the name
        // of the parent is Episode7, so files go to ws/Episode7. They are created before the exit,
        // so a failing run leaves them behind too.
        write_script(dir.path / "builder" / "epbuild", "printf '%s\\n' \"$@\" > '" + args.string() +
                                                           "'\n"
                                                           "[ \"$1\" = build ] || exit 9\n"
                                                           "ep=\"$5/$(basename \"$(dirname \"$3\")\")\"\n"
                                                           "for n in" +
                                                           names +
                                                           "; do : > \"$ep/$n\"; done\n"
                                                           "echo 'gate 1 passed'\n" +
                                                           said + "echo done\nexit " + std::to_string(code) +
                                                           "\n");
        write_script(dir.path / "make_wrappers", "exit 0\n");
        // Takes the required names from the defaults, so the toolkit stays complete when that list
        // changes.
        for (const auto& n : kvbase::config::DEFAULTS()["tools"]["required_template_files"]) {
            write_file(tmpl.path / n.get<std::string>(), "t");
        }
    }
    Json settings() const {
        return Json{{"tools.factory_dir", dir.path.string()}, {"tools.template_dir", tmpl.path.string()}};
    }
};

TEST(BuildRun, FactoryAndPreconditions) {
    Episode e;
    auto bare = e.ctx();
    BuildStep step;
    auto checks = step.preconditions(bare);
    // The count is asserted because the lines below index into the list. With a factory configured
    // there is a fifth check, the toolkit one at index 4.
    ASSERT_EQ(checks.size(), 4u);
    EXPECT_FALSE(checks[1].ok);
    EXPECT_FALSE(checks[2].ok);
    EXPECT_EQ(checks[2].fix, "set tools.factory_dir to the folder holding make_wrappers");
    EXPECT_EQ(step.actions(bare)[0].note, "factory: NOT CONFIGURED   installer: NOT CONFIGURED");

    Factory f;
    auto ctx = e.ctx(f.settings());
    const auto [builder, installer] = BuildStep::_factory(ctx);
    EXPECT_EQ(builder, (f.dir.path / "builder").string());
    EXPECT_EQ(installer, (f.dir.path / "make_wrappers").string());
    checks = step.preconditions(ctx);
    ASSERT_EQ(checks.size(), 5u);
    for (const auto& c : checks) EXPECT_TRUE(c.ok) << c.text;

    // An installer beside the builder's parent is the second place looked at.
    TempDir elsewhere;
    // The configured factory folder is empty, so the installer can only be found one level above
    // the folder that holds epbuild.
    write_script(elsewhere.path / "builder" / "epbuild", "exit 0\n");
    write_script(elsewhere.path / "make_wrappers", "exit 0\n");
    TempDir empty_factory;
    auto second = e.ctx(Json{{"tools.factory_dir", empty_factory.path.string()},
                             {"tools.epbuild", (elsewhere.path / "builder" / "epbuild").string()}});
    EXPECT_EQ(BuildStep::_factory(second).second,
              kvbase::config::abspath((elsewhere.path / "builder" / ".." / "make_wrappers").string()));

    // Six required files missing: the fix names the first four.
    for (const char* n : {"stockreel", "montager", "build_kit", "voicetake", "submend", "splitvoice"}) {
        fs::remove(f.tmpl.path / n);
    }
    // The same context is asked again and sees the removed files, so the checks read the folder on
    // each call.
    EXPECT_EQ(step.preconditions(ctx)[4].fix,
              "the toolkit has no stockreel, montager, build_kit, voicetake - point tools.template_dir at a "
              "complete "
              "episode folder");
}

TEST(BuildRun, InstallsMarksAndRecordsTheFingerprint) {
    Episode e;
    Factory f;
    auto ctx = e.ctx(f.settings());
    BuildStep step;
    // Building needs a finished write step. Asserting it here tells a faulty fixture apart from a
    // faulty build, and prints the reason.
    ASSERT_TRUE(kvbase::steps::WriteStep().evidence(ctx).first)
        << kvbase::steps::WriteStep().evidence(ctx).second;
    // The builder prints an anchors line and then a padded coverage line. The later one wins,
    // without its blanks.
    EXPECT_EQ(step.execute(ctx), "coverage 98%");
    // Everything the factory needs comes as arguments.
    EXPECT_EQ(*kv::fs::read_text(f.args), "build\n--plan\n" + e.plan.string() + "\n--root\n" +
                                              e.ws.path.string() + "\n--episode\n7\n--installer\n" +
                                              (f.dir.path / "make_wrappers").string() + "\n");
    const auto marker = kv::fs::read_text(BuildStep::marker(ctx));
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->substr(0, 6), "built ");
    // The first line carries the time of the build, so only its opening word and everything from
    // the first newline on are compared.
    EXPECT_EQ(marker->substr(marker->find('\n')), "\ncoverage 98%\n");
    EXPECT_EQ(*kv::fs::read_text(BuildStep::fingerprint_file(ctx)), BuildStep::plan_fingerprint(ctx));
    EXPECT_EQ(step.evidence(ctx), std::make_pair(true, std::string("coverage 98%")));
}

TEST(BuildRun, SummaryIsTheLastCoverageOrAnchorsLine) {
    {
        Episode e;
        // Both lines qualify, and the last is taken whole, with the words before "anchors".
        Factory f("", 0, "echo 'coverage 50%'\necho 'preflight: anchors 3 of 3'\n");
        auto ctx = e.ctx(f.settings());
        EXPECT_EQ(BuildStep().execute(ctx), "preflight: anchors 3 of 3");
    }
    {
        Episode e;
        // The match is case-sensitive, so "Coverage" does not count and the fallback text is used.
        // That text goes into the marker as well, which is why the evidence repeats it.
        Factory f("", 0, "echo 'Coverage is a capital matter'\n");
        auto ctx = e.ctx(f.settings());
        EXPECT_EQ(BuildStep().execute(ctx), "installed, preflight passed");
        EXPECT_EQ(BuildStep().evidence(ctx).second, "installed, preflight passed");
    }
}

TEST(BuildRun, FailuresLeaveNoMarker) {
    {
        Episode e;
        // This builder creates every file and then exits with 3, so the missing marker is what
        // keeps the folder from passing as built.
        Factory f("", 3);
        auto ctx = e.ctx(f.settings());
        try {
            BuildStep().execute(ctx);
            FAIL();
        } catch (const KVError& err) {
            EXPECT_STREQ(err.what(), "episode 7 did not build");
            EXPECT_EQ(err.why(), "build exited with code 3");
            EXPECT_EQ(err.fix(),
                      "read what the gate above says is wrong, fix it in plan/, then: episode build 7");
        }
        EXPECT_FALSE(fs::exists(BuildStep::marker(ctx)));
    }
    {
        Episode e;
        // The builder exits with 0 but skips spec.json. The step looks in the folder itself and
        // does not rely on the exit code alone.
        Factory f("spec.json");
        auto ctx = e.ctx(f.settings());
        try {
            BuildStep().execute(ctx);
            FAIL();
        } catch (const KVError& err) {
            EXPECT_STREQ(err.what(), "the build reported success but episode 7 is not installed");
            EXPECT_EQ(err.why(), ctx.ep_dir + " has no spec.json");
        }
        EXPECT_FALSE(fs::exists(BuildStep::marker(ctx)));
    }
}

TEST(BuildRun, WithoutAPlanFolderOrStoppedItSaysSo) {
    {
        // Built once by hand, then the plan folder deleted: the step says what is missing.
        Episode e;
        e.install_all();
        Factory f;
        auto ctx = e.ctx(f.settings());
        fs::remove_all(e.plan);
        try {
            BuildStep().execute(ctx);
            FAIL();
        } catch (const KVError& err) {
            EXPECT_STREQ(err.what(), "episode 7 has no plan folder to build from");
            EXPECT_EQ(err.why(), e.plan.string() + " is missing");
            EXPECT_EQ(err.fix(), "episode write 7   - that writes the package into plan/ again");
        }
    }
    {
        // Ctrl+C while the factory runs: nothing in plan/ is to blame.
        kv::install_sigint_handler();
        // Clears interrupts left from before, and the same call after the run keeps this one from
        // reaching later tests.
        kv::acknowledge_interrupts();
        Episode e;
        // exec replaces the shell with sleep, so the process the runner started is the one that
        // has to be stopped. The lines after it in the script never run, and twenty seconds is far
        // longer than the shortened waits.
        Factory f("", 0, "exec sleep 20\n");
        auto ctx = e.ctx(f.settings());
        // The waits are shared by the whole program, so the old ones are kept and put back below.
        const kvbase::runner::Waits was = kvbase::runner::waits();
        kvbase::runner::set_waits({0.2, 1.0, 0.1});
        // Sends the signal only once args.txt shows that the builder is running. An earlier one
        // would not test a stop in the middle of a build.
        std::thread presser([&] {
            kv_test::eventually([&] { return fs::exists(f.args); });
            ::kill(::getpid(), SIGINT);
        });
        try {
            BuildStep().execute(ctx);
            // ADD_FAILURE and not FAIL, which would return from the test at once. The thread would
            // then be destroyed without a join, and that ends the whole program.
            ADD_FAILURE() << "the build went on";
        } catch (const kvbase::errors::KVInterrupted& err) {
            EXPECT_STREQ(err.what(), "episode 7 stopped during build");
            EXPECT_EQ(err.fix(), "episode build 7   - the build starts again from the top");
        }
        // The thread holds references to locals of this block, so it must end before they do.
        presser.join();
        kvbase::runner::set_waits(was);
        kv::acknowledge_interrupts();
        // The files were already created when the sleep began, so a stopped build, like a failed
        // one, is told from a finished one by its missing marker.
        EXPECT_FALSE(fs::exists(BuildStep::marker(ctx)));
    }
}

}  // namespace
