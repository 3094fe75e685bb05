// The attached script made into its gated package, with the verdict of every attempt.
#include "ui/paste/plan_make.h"

#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ui/paste_fixture.h"
#include "common/clock.h"
#include "common/text.h"
#include "kvbase/demo_fixture.h"
#include "kvbase/english.h"
#include "kvbase/reading.h"
#include "support/about_table.h"
#include "ui/paste/attach.h"
#include "ui/paste/check.h"
#include "ui/paste/plan_background.h"
#include "ui/paste/plan_summary.h"

namespace {

using namespace ui::paste;
using kv::json::Json;
namespace fs = std::filesystem;

// Names come out in the object's own order, so a comparison with a list checks the order of the
// keys as well as their presence.
std::vector<std::string> keys(const Json& j) {
    std::vector<std::string> out;
    for (auto it = j.begin(); it != j.end(); ++it) out.push_back(it.key());
    return out;
}

using Planning = ui_test::DemoPlanning;
using kvbase::write_gates::GateResult;
using kvbase::write_gates::Package;
using kvbase::write_gates::Shape;

TEST_F(Planning, NoScriptNoVerdict) {
    fs::create_directories(m.ep(1));
    const Json a = autoplan_and_save(m.world(), 1, "x");
    // The whole answer is compared as text, so an added key, a missing one or a changed order
    // fails here. `made_here` is absent because nothing was attempted.
    EXPECT_EQ(a.dump(), R"({"saved":false,"why":"no complete script is attached","failing":[]})");
    EXPECT_FALSE(fs::exists(verdict_file(1)));
    EXPECT_TRUE(planning_entries().empty());
}

// The first attempt makes the plan and writes its verdict; the second runs on the same folder and
// reads that verdict. What changes between them is `reading_asked_again`, which goes from empty to
// this program's version.
TEST_F(Planning, MadeFromTheScriptThenAskedAgainOnce) {
    attach_demo(2);
    const Json a = autoplan_and_save(m.world(), 2, "The Salt Marsh");
    EXPECT_EQ(a["saved"], true) << a.dump();
    EXPECT_EQ(a["made_here"], true);
    EXPECT_EQ(a["failing"], Json::array());
    EXPECT_GT(a["spans"].get<long long>(), 0);
    const Json v = verdict(2);
    // Nine keys in this order are the verdict's layout when no judge is set up. A judge that could
    // not be started adds a `judge` key, as a later test shows.
    EXPECT_EQ(keys(v), (std::vector<std::string>{"saved", "failing", "source", "version", "note", "reading",
                                                 "reading_complete", "reading_asked_again", "when"}));
    // No judge is set up here, so none was needed: nothing is said of one.
    EXPECT_FALSE(a.contains("judge"));
    EXPECT_TRUE(plan_judge_note(m.ep(2)).is_null());
    EXPECT_EQ(v["source"], "made from the script");
    EXPECT_EQ(v["version"], program_version());
    EXPECT_EQ(v["reading"], "");
    EXPECT_EQ(v["reading_complete"], false);
    EXPECT_EQ(v["reading_asked_again"], "");
    // The file ends with the last character of its JSON, with no line end after it.
    EXPECT_FALSE(kv_test::slurp(verdict_file(2)).ends_with("\n"));
    EXPECT_TRUE(planning_entries().empty());
    // The assertion ends the test when the lock is not obtained, so `unlock` is reached only by a
    // thread that holds it.
    ASSERT_TRUE(_PLAN_LOCK().try_lock());
    _PLAN_LOCK().unlock();

    // Without a reading the plan is made once more under this version, then left alone.
    EXPECT_TRUE(_plan_made_by_older_program(m.ep(2)));
    // The answer is ignored on purpose: what matters is the verdict on disk, which decides whether
    // a later visit plans again.
    autoplan_and_save(m.world(), 2, "The Salt Marsh");
    EXPECT_EQ(verdict(2)["reading_asked_again"], program_version());
    // `reading_complete` is still false at this point. The plan is left alone because
    // `reading_asked_again` now equals the running version, which is what stops an endless round
    // of new attempts.
    EXPECT_FALSE(_plan_made_by_older_program(m.ep(2)));
}

TEST_F(Planning, TheFolderOwnPassingTablesAreKept) {
    attach_demo(3);
    autoplan_and_save(m.world(), 3, "The Salt Marsh");
    fs::remove(verdict_file(3));  // tables the buyer put there: no verdict
    // Taken after the verdict is removed and before the second attempt, so the last check can show
    // that the kept table was not rewritten, not even with equal content in another layout.
    const std::string spans = kv_test::slurp(m.ep(3) / "plan" / "spans.json");
    const Json a = autoplan_and_save(m.world(), 3, "The Salt Marsh");
    // With no verdict beside them, passing tables count as the folder's own: they are checked and
    // given a verdict, but not replaced. Compare the first test, where the verdict says the plan
    // was made here and a second attempt is due.
    EXPECT_EQ(a["made_here"], false);
    EXPECT_EQ(a["saved"], true);
    EXPECT_EQ(verdict(3)["source"], "the plan files already in the episode");
    EXPECT_EQ(verdict(3)["reading_complete"], false);
    EXPECT_EQ(kv_test::slurp(m.ep(3) / "plan" / "spans.json"), spans);
}

// Plans made with the stand-in judge's reading: the verdict names the judge's place; a reading that fails is
// no reading; one that comes back incomplete is asked again once under this version.
TEST_F(Planning, WithThePictureJudge) {
    ui_test::Judge judge(m.root.path);
    m.write_settings(judge.settings());
    struct Case {
        const char* what;
        Json faults;
        // `place` says whether the judge's reading is kept in the plan folder and named in the
        // verdict; `complete` is the expected `reading_complete`. They differ in the last case:
        // empty shots leave a usable place, so `place` is true while `complete` is false.
        bool place, complete;
    };
    const std::vector<Case> cases = {
        {"a whole reading", Json::object(), true, true},
        {"a reading that is no JSON", {{"read_reply", "not_json"}}, false, false},
        {"a reading without its answers", {{"read_reply", "no_answers"}}, false, false},
        {"a reading whose shots come back empty", {{"read_answer", {{"shot", ""}}}}, true, false},
    };
    // Counts up to give each case its own episode, 1 to 4, so no case meets the plan or verdict of
    // the one before.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++n;
        // The faults have to be set before the attempt, since the judge is asked while the plan is
        // being made.
        judge.plan(c.faults);
        attach_demo(n);
        const Json a = autoplan_and_save(m.world(), n, "The Salt Marsh at Dusk");
        // A faulty reading never costs the buyer the plan: all four cases are saved and made here,
        // and only the fields about the reading differ.
        EXPECT_EQ(a["saved"], true) << a.dump();
        EXPECT_EQ(a["made_here"], true);
        EXPECT_TRUE(judge.closed());
        const Json v = verdict(n);
        const fs::path file = m.ep(n) / "plan" / std::string(kvbase::reading::READING_FILE);
        if (c.place) {
            // An assertion, because the next line parses the file and would have nothing to read
            // without it.
            ASSERT_TRUE(fs::exists(file));
            const Json reading = Json::parse(kv_test::slurp(file));
            EXPECT_FALSE(v["reading"].get<std::string>().empty());
            EXPECT_EQ(v["reading"], reading["place"]);
        } else {
            // A reply that is no JSON, or lacks its answers, leaves the same empty `reading` as
            // having no judge at all.
            EXPECT_EQ(v["reading"], "");
        }
        EXPECT_EQ(v["reading_complete"], c.complete);
        // Still empty after a first attempt, even an incomplete one: the stamp marks the repeat,
        // not the first asking.
        EXPECT_EQ(v["reading_asked_again"], "");
        // An incomplete reading alone makes the plan due again, although its version is the
        // current one. For the whole reading the expected value is false; for the other three it
        // is true.
        EXPECT_EQ(_plan_made_by_older_program(m.ep(n)), !c.complete);
        EXPECT_EQ(a["reading"], v["reading"]);
        if (!c.complete) {
            // Asked again once under this version, then left.
            autoplan_and_save(m.world(), n, "The Salt Marsh at Dusk");
            EXPECT_EQ(verdict(n)["reading_asked_again"], program_version());
            EXPECT_FALSE(_plan_made_by_older_program(m.ep(n)));
        }
    }
}

// Scripts of users' own planned on the page with the stand-in judge's reading: the sentences the hand-made
// table says are about a thing are searched for it, and the reading of the script's English the plan was
// made with is kept beside it.
TEST_F(Planning, EachSentenceIsSearchedForWhatItIsAbout) {
    ui_test::Judge judge(m.root.path);
    m.write_settings(judge.settings());
    // The first name of each pair picks both the script's text file and its hand-made table of
    // rows, so the two have to share that name. The second is the topic, given alike to the attach
    // and to the planning.
    const std::vector<std::pair<std::string, std::string>> scripts = {
        {"paddy-fields", "The Paddy Fields in the Rains"}, {"pine-loggers", "The Pine Loggers"}};
    int n = 0;
    for (const auto& [script, topic] : scripts) {
        SCOPED_TRACE(script);
        ++n;
        ui::paste::attach_narration(m.world(), n, topic,
                                    kv_test::slurp(kv_test::scripts_dir() / (script + ".txt")));
        const Json a = autoplan_and_save(m.world(), n, topic);
        ASSERT_EQ(a["saved"], true) << a.dump();
        EXPECT_TRUE(judge.closed());
        EXPECT_FALSE(verdict(n)["reading"].get<std::string>().empty()) << "the judge read no place";
        const fs::path plan = m.ep(n) / "plan";
        const Json spans = Json::parse(kv_test::slurp(plan / "spans.json"));
        const kv_test::Searched got = kv_test::searched(spans, kv_test::about_rows(script));
        std::printf("%s: %zu of %zu sentences about a thing are searched for it\n", script.c_str(), got.naming,
                    got.about);
        // A share of 0.9 is enough, so a few sentences may miss. On failure the missed ones are
        // printed one to a line, which shows what to look at.
        EXPECT_GE(got.share(), 0.9) << kv::text::join("\n", got.misses);
        // `load` has to come before `load_or_make`: it proves that planning itself kept the
        // reading, which a call able to make one could not show.
        const auto kept = kvbase::english::load(plan);
        ASSERT_TRUE(kept.has_value());
        EXPECT_EQ(*kept, kvbase::english::load_or_make(plan));  // kept for the plan's own script
    }
}

// A judge that is set up and cannot be started: the answer and the episode's row say so, with the
// launcher's own lines and the next step, and the plan is made from the script alone.
TEST_F(Planning, AJudgeThatCannotBeStartedIsSaidWithItsNextStep) {
    // The port is claimed so that its number can be put in the settings and then looked for in the
    // message; the launcher below starts nothing that would answer on it.
    const int port = kv_test::claim_ports(1);
    const fs::path launcher = m.root.path / "launch_vision.sh";
    // One line of output and status 1 are the two facts the message must carry, so a change to
    // this text has to be made in the expected message too.
    kv_test::spit(launcher, "#!/bin/sh\necho 'ERROR: the picture judge is not installed'\nexit 1\n");
    // A newly written file is normally not executable, and without this the failure would be about
    // permission rather than the launcher's own exit.
    fs::permissions(launcher, fs::perms::owner_all);
    m.write_settings(Json{
        {"format", {{"genre", "demo_short"}}},
        {"vision",
         {{"server_url", "http://127.0.0.1:" + std::to_string(port)}, {"launcher", launcher.string()}}}});
    attach_demo(1);
    const Json a = autoplan_and_save(m.world(), 1, "The Salt Marsh");
    EXPECT_EQ(a["saved"], true) << a.dump();
    EXPECT_EQ(a["source"], "made from the script");
    // The expected text is put together from the launcher's path, its exit status, the port and
    // its last output, so each part is proved to come from this run and not from a fixed sentence.
    EXPECT_EQ(a["judge"], std::string(JUDGE_NOT_STARTED) + ": " + launcher.string() +
                              " ended with status 1 before anything answered on port " +
                              std::to_string(port) +
                              "; its last lines: ERROR: the picture judge is not installed")
        << a.dump();
    EXPECT_EQ(
        a["judge_next"],
        "mend what its lines name (or set vision.launcher to your own judge's command), then attach the "
        "script again");
    // The same sentence has to be found in three places: the answer to the attach, the verdict
    // file and the note read back from the episode folder. The next step is checked in the answer
    // and the note.
    EXPECT_EQ(verdict(1)["judge"], a["judge"]);
    const Json row = plan_judge_note(m.ep(1));
    EXPECT_EQ(row["judge"], a["judge"]);
    EXPECT_EQ(row["judge_next"], a["judge_next"]);
}

// The demo's script attached and planned here gives a package that the real `episode build N` installs
// through the build tree's factory.
TEST(PlannedPackage, TheRealBuildInstallsIt) {
    kvtest::Demo d;
    // Set before anything is planned or built, so that whatever looks up the home folder finds the
    // temporary one.
    kv_test::EnvVar home("HOME", d.tmp.path.string());
    // Starts from the demo's own settings and replaces only the genre folder, the format and the
    // vision server; the rest of the file stays as the demo wrote it.
    Json settings = Json::parse(kv_test::slurp(d.config));
    settings["genre_dir"] = std::string(KV_SOURCE_DIR) + "/genres";
    settings["format"] = {{"genre", "demo_short"}};
    settings["vision"] = {{"server_url", "http://127.0.0.1:" + std::to_string(kv_test::claim_ports(1))}};
    // The file has to be written before `World` is built from its path below, and the build run
    // later is the demo's own, working from the same settings file.
    kv_test::spit(d.config, settings.dump(2));
    const ui::core::World world(d.config.string());
    attach_narration(world, 2, "The Salt Marsh at Dusk",
                     kv_test::slurp(fs::path(KV_SOURCE_DIR) / "samples/demo/script.txt"));
    const Json a = autoplan_and_save(world, 2, "The Salt Marsh at Dusk");
    // Building from a refused plan would only give a second, less clear failure, so the test stops
    // here with the whole answer printed.
    ASSERT_EQ(a["saved"], true) << a.dump();
    const fs::path ep = d.ws / "Episode2";
    ASSERT_TRUE(fs::exists(ep / "plan" / "build"));

    // The number is that of the episode planned above, whose folder is `Episode2`. The exit status
    // is checked first; the line looked for in the output then shows that the run got past the
    // montage preflight.
    const kv::proc::Completed built = d.episode({"build", "2"});
    ASSERT_EQ(built.code, 0) << built.output;
    EXPECT_NE(built.output.find("done: montage preflight passed"), std::string::npos) << built.output;
    for (const char* name : {"script.txt", "spec.json", "zones.json", "chapters.json", "visual_map"})
        EXPECT_TRUE(fs::exists(ep / name)) << name;
    // The installed script must equal the planned one byte for byte, which ties the files in the
    // episode to this package.
    EXPECT_EQ(kv_test::slurp(ep / "script.txt"), kv_test::slurp(ep / "plan" / "script.txt"));
}

TEST(PlanningSay, HarmlessWithoutAnEntry) {
    // The callback can outlive the entry it writes to. A line said for episode 99, which is not
    // being planned, has to vanish without creating an entry.
    _planning_say(99)("a line");
    EXPECT_FALSE(planning_entry(99));
}

// A gate run that refuses montage_data (the gates after it then wait) on the calls `refuse` picks, counting
// every call; one that cannot finish at all.
struct Gates {
    // Raised before anything can throw or refuse, so a run that breaks is counted as well. Tests
    // set it to zero just before the attempt they measure.
    int calls = 0;
    // Gets the number of the run, counted from 1 since the last reset. The default refuses
    // nothing, so the real gates decide.
    std::function<bool(int call)> refuse = [](int) { return false; };
    bool broken = false;
    // The returned function holds a pointer to this object, so the object must outlive every use
    // of it; `Attempts` takes the runner away again in `TearDown`.
    ui::paste::GateRunner runner() {
        return [this](const Package& pkg, Shape& shape, const kvbase::write_gates::Factory* f, long long n) {
            const int call = ++calls;
            if (broken) throw std::runtime_error("the gates could not be run");
            // The real gates run first and the refusal is laid over their results, so rows before
            // `montage_data` are genuine.
            std::vector<GateResult> results = run_all_gates(pkg, shape, f, n);
            if (!refuse(call)) return results;
            // Copies rows up to and including `montage_data`, marks that copy as refused and
            // stops. The later gates have no row at all, and the code under test has to report
            // them as waiting. Should no row bear that name, the list comes back whole and
            // unchanged.
            std::vector<GateResult> cut;
            for (GateResult& r : results) {
                cut.push_back(r);
                if (r.name != "montage_data") continue;
                cut.back().ok = false;
                cut.back().message = "refused by the test";
                break;
            }
            return cut;
        };
    }
};

const char* const WAITING = "not checked yet - an earlier gate has to pass first";

// The expected `failing` list after such a refusal: the refused gate with its message, then the
// three gates after it with the waiting text, in the order the gates run.
Json refused_rows() {
    return Json::array({{{"name", "montage_data"}, {"title", "The montage tables fit the format"},
                         {"message", "refused by the test"}},
                        {{"name", "montage_preflight"}, {"title", "Every subject is named where it is shown"},
                         {"message", WAITING}},
                        {{"name", "kit"}, {"title", "The upload package is complete"}, {"message", WAITING}},
                        {{"name", "footage_rules"}, {"title", "The footage rules are four lists of words"},
                         {"message", WAITING}}});
}

// The plan lock is free for another thread (a re-entrant lock is always free for its own holder).
bool lock_free() {
    bool taken = false;
    // Taken and given back inside the one thread, since a mutex must be unlocked by the thread
    // that locked it. The join makes it sound to read `taken` afterwards.
    std::thread([&] {
        taken = _PLAN_LOCK().try_lock();
        if (taken) _PLAN_LOCK().unlock();
    }).join();
    return taken;
}

struct Attempts : ui_test::DemoPlanning {
    Gates gates;
    void SetUp() override {
        ui_test::DemoPlanning::SetUp();
        // Planning in these tests goes through `gates` from here on, including the plans made only
        // to prepare a case; these count as calls until the counter is reset.
        set_plan_gates_for_tests(gates.runner());
    }
    // The runner points into this fixture, which is destroyed after each test, so it must not stay
    // installed.
    void TearDown() override { set_plan_gates_for_tests(nullptr); }
    // Edits the verdict on disk to pose as another history: a null removes the key, any other
    // value replaces or adds it. A verdict must already be there, so an attempt has to come first.
    void restamp(int n, const Json& changes) {
        Json v = verdict(n);
        for (auto it = changes.begin(); it != changes.end(); ++it) {
            if (it.value().is_null()) {
                v.erase(it.key());
            } else {
                v[it.key()] = it.value();
            }
        }
        kv_test::spit(verdict_file(n), v.dump(1));
    }
    // The verdict's nine keys in order, each as expected (`when` only in its form).
    void expect_verdict(int n, const Json& want) {
        const Json v = verdict(n);
        ASSERT_EQ(keys(v), (std::vector<std::string>{"saved", "failing", "source", "version", "note", "reading",
                                                     "reading_complete", "reading_asked_again", "when"}));
        // Walks the wanted keys only, so `when`, which changes from run to run, can be left out of
        // `want` and is matched by its form below.
        for (const std::string& k : keys(want)) EXPECT_EQ(v[k], want[k]) << k;
        EXPECT_TRUE(std::regex_match(v["when"].get<std::string>(),
                                     std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
    }
};

TEST_F(Attempts, Outcomes) {
    const std::string made = "made from the script", kept = "the plan files already in the episode";
    const std::string now = program_version();
    struct Case {
        const char* what;
        bool planned_before;   // a plan made (with every gate passing) before the attempt
        Json verdict_changes;  // then its verdict changed so (null removes a key)
        std::function<bool(int)> refuse;
        bool broken;
        // One run when only the newly made plan is checked. Two when it is refused and the earlier
        // version's plan is then tried: run 1 is the new plan, run 2 the old one. The last case
        // also takes two, with the folder's tables kept.
        int calls;  // the gate runs of the attempt
        Json answer;  // saved, made_here
        Json verdict;
    };
    const std::string kept_note = "the plan this version makes was refused by a gate (refused by the test), so "
                                  "the plan made by version 0.0.1-earlier stays; the next update tries again";
    // `reading_asked_again` follows the earlier verdict. Plans here are made without a judge, so
    // their `reading_complete` is false and a new attempt stamps the version, as in the second
    // case. The first and third cases set it to true beforehand, so the stamp stays empty; the
    // last removes the key, with the same effect.
    const std::vector<Case> cases = {
        {"an earlier version's plan is made anew, its tables not tried",
         true, {{"version", "0.0.1-earlier"}, {"reading_complete", true}}, nullptr, false, 1,
         {{"saved", true}, {"made_here", true}},
         {{"saved", true}, {"failing", Json::array()}, {"source", made}, {"version", now}, {"note", ""},
          {"reading", ""}, {"reading_complete", false}, {"reading_asked_again", ""}}},
        {"a made plan refused while the earlier version's plan passes",
         true, {{"version", "0.0.1-earlier"}}, [](int call) { return call == 1; }, false, 2,
         {{"saved", true}, {"made_here", true}},
         {{"saved", true}, {"failing", Json::array()}, {"source", made}, {"version", now}, {"note", kept_note},
          {"reading", ""}, {"reading_complete", false}, {"reading_asked_again", now}}},
        {"a made plan refused, the earlier version's plan refused too",
         true, {{"version", "0.0.1-earlier"}, {"reading_complete", true}}, [](int) { return true; }, false, 2,
         {{"saved", false}, {"made_here", true}},
         {{"saved", false}, {"failing", refused_rows()}, {"source", made}, {"version", now}, {"note", ""},
          {"reading", ""}, {"reading_complete", false}, {"reading_asked_again", ""}}},
        {"a made plan refused with no plan before it",
         false, nullptr, [](int) { return true; }, false, 1,
         {{"saved", false}, {"made_here", true}},
         {{"saved", false}, {"failing", refused_rows()}, {"source", made}, {"version", now}, {"note", ""},
          {"reading", ""}, {"reading_complete", false}, {"reading_asked_again", ""}}},
        {"a check that cannot finish: the package entry",
         false, nullptr, nullptr, true, 1,
         {{"saved", false}, {"made_here", true}},
         {{"saved", false},
          {"failing", Json::array({{{"name", "package"}, {"title", "the package"},
                                    {"message", "the package was not written"}}})},
          {"source", made}, {"version", now}, {"note", ""}, {"reading", ""}, {"reading_complete", false},
          {"reading_asked_again", ""}}},
        {"a previous verdict without reading_complete: the folder's tables kept, nothing asked again",
         true, {{"reading_complete", nullptr}}, nullptr, false, 2,
         {{"saved", true}, {"made_here", false}},
         {{"saved", true}, {"failing", Json::array()}, {"source", kept}, {"version", now}, {"note", ""},
          {"reading", ""}, {"reading_complete", false}, {"reading_asked_again", ""}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++n;
        attach_demo(n);
        // The preparing plan runs with nothing refused, then its verdict is altered. Cases without
        // one begin with a script and no verdict, so there is no earlier plan to fall back on.
        if (c.planned_before) {
            ASSERT_EQ(autoplan_and_save(m.world(), n, "The Salt Marsh")["saved"], true);
            restamp(n, c.verdict_changes);
        }
        const std::string before = kv_test::slurp(m.ep(n) / "plan" / "spans.json");
        // Reset after the preparing plan, so that `call == 1` in a case means the first run of the
        // measured attempt.
        gates.calls = 0;
        // A case's null stands for an empty function, which would throw when called, so it is
        // replaced by one that refuses nothing.
        gates.refuse = c.refuse ? c.refuse : [](int) { return false; };
        gates.broken = c.broken;
        const Json a = autoplan_and_save(m.world(), n, "The Salt Marsh");
        // Put back at once, or the preparing plan of the next case would be refused too.
        gates.refuse = [](int) { return false; };
        gates.broken = false;
        EXPECT_EQ(gates.calls, c.calls);
        EXPECT_EQ(a["saved"], c.answer["saved"]) << a.dump();
        EXPECT_EQ(a["made_here"], c.answer["made_here"]);
        EXPECT_EQ(a["failing"], c.verdict["failing"]);
        expect_verdict(n, c.verdict);
        // A refused plan leaves the folder's tables as they were.
        if (c.verdict["saved"] == false) {
            EXPECT_EQ(kv_test::slurp(m.ep(n) / "plan" / "spans.json"), before);
        }
        EXPECT_TRUE(planning_entries().empty());
        EXPECT_TRUE(lock_free());
    }
}

// The earlier version's plan kept: this version has given its verdict and leaves it alone.
TEST_F(Attempts, AKeptEarlierPlanIsLeftAlone) {
    attach_demo(1);
    autoplan_and_save(m.world(), 1, "The Salt Marsh");
    restamp(1, {{"version", "0.0.1-earlier"}});
    gates.calls = 0;
    // Refuses only the new plan, run 1; the earlier version's plan passes in run 2 and is kept
    // with a note.
    gates.refuse = [](int call) { return call == 1; };
    autoplan_and_save(m.world(), 1, "The Salt Marsh");
    // A note shows that the earlier plan really was kept. Without it the checks below would hold
    // for an ordinary saved plan as well and prove nothing.
    ASSERT_FALSE(verdict(1)["note"].get<std::string>().empty());
    EXPECT_FALSE(_plan_made_by_older_program(m.ep(1)));
    const std::string kept = kv_test::slurp(verdict_file(1));
    // Counts from zero again, so the check below speaks of `ensure_plan` alone: it must neither
    // run a gate nor touch the verdict.
    gates.calls = 0;
    ensure_plan(m.world(), 1, "The Salt Marsh");
    EXPECT_EQ(gates.calls, 0);
    EXPECT_EQ(kv_test::slurp(verdict_file(1)), kept);
}

// The progress lines while the plan runs: the fixed ones in order, the callback trimming, ignoring blanks and
// keeping `at` for a line said again.
TEST_F(Attempts, TheProgressLines) {
    attach_demo(1);
    std::vector<std::string> seen;
    std::optional<PlanningEntry> first, same, blank;
    // The gate run serves as a window into the middle of the attempt: the entry exists only while
    // planning goes on, so it has to be read from in here.
    gates.refuse = [&](int) {
        seen.push_back(planning_entry(1)->text);
        const auto say = _planning_say(1);
        say("  the reading says hello  ");
        first = planning_entry(1);
        // Long enough for the clock to move on, so a time taken anew for the repeated line would
        // differ from the first.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        say("the reading says hello");
        same = planning_entry(1);
        say("   ");
        say("");
        blank = planning_entry(1);
        // Refuses nothing, so the attempt goes on to its normal end.
        return false;
    };
    const double before = kv::clock::now_seconds();
    autoplan_and_save(m.world(), 1, "The Salt Marsh");
    // One element shows both that the gates ran once and that the fixed checking line was already
    // up when they began.
    ASSERT_EQ(seen, std::vector<std::string>{std::string(SAY_CHECKING)});
    // Guards the dereferences below, as the three stay empty if the callback never ran.
    ASSERT_TRUE(first && same && blank);
    EXPECT_EQ(first->text, "the reading says hello");
    EXPECT_GE(first->at, before);
    EXPECT_GE(first->at, first->t0);
    // Exact equality is right here: the stored time has to be the very same value, not a close
    // one.
    EXPECT_EQ(same->at, first->at);
    EXPECT_EQ(blank->text, first->text);
    EXPECT_EQ(blank->at, first->at);
    EXPECT_EQ(blank->t0, first->t0);
    EXPECT_TRUE(std::regex_match(first->started, std::regex(R"(\d\d:\d\d)")));
}

// A failure while the tables are made passes on, leaving no entry, the lock free and no verdict.
TEST_F(Attempts, AFailureLeavesNoEntryAndTheLockFree) {
    attach_demo(1);
    // Words a minute that cannot be read: no shape to fit the tables to.
    m.write_settings(Json{{"format", {{"genre", "demo_short"}, {"wpm", "fast"}}}});
    // Makes sure the settings really leave no shape; otherwise the attempt could succeed for a
    // reason unrelated to this test.
    ASSERT_FALSE(m.world().shape) << (m.world().problems.empty() ? "" : m.world().problems.front());
    // Caught by hand so that the message can be checked as well: it has to name the missing shape.
    try {
        autoplan_and_save(m.world(), 1, "The Salt Marsh");
        ADD_FAILURE() << "the attempt without a shape answered";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("shape"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(planning_entries().empty());
    EXPECT_TRUE(lock_free());
    EXPECT_FALSE(fs::exists(verdict_file(1)));
}

// Two attaches at once: the second waits for the first, and PLANNING holds one entry at a time.
TEST_F(Attempts, TwoAttachesAtOnceTakeTurns) {
    attach_demo(1);
    attach_demo(2);
    // Guards `first_in`, `release` and `inside`, which the planning threads and the main thread
    // share.
    std::mutex mu;
    std::condition_variable cv;
    bool first_in = false, release = false;
    std::vector<std::map<int, PlanningEntry>> inside;
    gates.refuse = [&](int) {
        std::unique_lock l(mu);
        inside.push_back(planning_entries());
        // Holds only the first gate run of episode 1; later runs record their snapshot and pass
        // straight through.
        if (inside.back().count(1) && !first_in) {
            first_in = true;
            cv.notify_all();
            // The wait gives up `mu` while it sleeps, so the main thread can go on, but the plan
            // lock stays with this attempt. That is the state the test needs.
            cv.wait(l, [&] { return release; });
        }
        return false;
    };
    std::thread a([&] { autoplan_and_save(m.world(), 1, "The Salt Marsh"); });
    {
        std::unique_lock l(mu);
        cv.wait(l, [&] { return first_in; });
    }
    // Started only once the first attempt is known to be inside its gates, which settles who is
    // first without relying on timing.
    std::thread b([&] { autoplan_and_save(m.world(), 2, "The Salt Marsh"); });
    // While the first plan is made, the second has no entry and has not started.
    for (int i = 0; i < 20; ++i) {
        const auto all = planning_entries();
        EXPECT_EQ(all.size(), 1u);
        EXPECT_EQ(all.count(1), 1u);
        EXPECT_TRUE(planning_view(2).is_null());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(fs::exists(verdict_file(2)));
    {
        std::lock_guard l(mu);
        // Changed under `mu`, so the waiting thread cannot test the flag and fall asleep between
        // the change and the notice.
        release = true;
    }
    cv.notify_all();
    a.join();
    b.join();
    // Both threads are joined, so `inside` can be read without the mutex. It must not be empty
    // before `back()` is called.
    ASSERT_FALSE(inside.empty());
    for (const auto& entries : inside) EXPECT_EQ(entries.size(), 1u);
    // The last snapshot belongs to episode 2, which shows that its gates ran after those of
    // episode 1.
    EXPECT_EQ(inside.back().count(2), 1u);
    EXPECT_EQ(verdict(1)["saved"], true);
    EXPECT_EQ(verdict(2)["saved"], true);
}

}  // namespace
