// The clips step: the pool read from disk, its grades and lines, the evidence and its staleness rules, the
// keys, what the render asks of the pool, the run against a small test downloader, and the picture judge's
// lifetime against the stand-in judge.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "common/fs.h"
#include "common/interrupt.h"
#include "common/json.h"
#include "common/text.h"
#include "kvbase/errors.h"
#include "kvbase/footage_keys.h"
#include "kvbase/gpu_gate.h"
#include "kvbase/meaning.h"
#include "kvbase/runner.h"
#include "kvbase/steps.h"
#include "kvbase/steps_clips.h"
#include "kvbase/steps_servers.h"
#include "kvbase/voice_fixture.h"
#include "support/capture.h"

namespace {

using namespace kvtest;
using namespace kvbase::steps;
using kvbase::errors::KVError;
using kvbase::errors::KVInterrupted;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Long enough to be taken for a key: the key-file test sets it beside the 11-character
// short-token, which must be passed over. Shorten this value and those two cases can no longer be
// told apart.
const std::string KEY = "abcdefghij0123456789ABCDEFGHIJ-key";

// A built episode whose plan names subject folders, with helpers for the pool's files.
struct Pool : VoiceEpisode {
    // The base class sets up ep before this member is initialised, so the path can be built here.
    fs::path clips = ep / "clips";
    // These four variables are members, so they last as long as the episode. A key, credentials
    // file or strict setting on the machine that runs the tests would otherwise decide results
    // such as "no key present".
    EnvVar no_pexels{"PEXELS_API_KEY", std::nullopt};
    EnvVar no_pixabay{"PIXABAY_API_KEY", std::nullopt};
    EnvVar no_creds{"EPISODE_CREDENTIALS", (ws.path / "no-credentials.json").string()};
    EnvVar no_strict{"EPISODE_STRICT_FIT", std::nullopt};

    // The step reports coverage as folders filled out of folders named here, so adding or dropping
    // a default folder changes the expected texts, such as "3/3 subjects" and "2/3 subjects
    // (67%)".
    explicit Pool(const std::vector<std::string>& dirs = {"c01_whales", "c02_ice", "c03_seals"}) {
        plan(dirs);
    }
    // Beside one entry per folder, the plan gets an entry with no folder and a second entry for
    // the first folder. Three folders thus give five entries, yet coverage must still count 3. An
    // empty list leaves just the blank entry, which counts as 0 subjects.
    void plan(const std::vector<std::string>& dirs) {
        Json spec = Json::array();
        for (const auto& d : dirs) spec.push_back(Json{{"dir", d}, {"phrases", Json::array({d + " close"})}});
        spec.push_back(Json{{"dir", ""}});
        if (!dirs.empty()) spec.push_back(Json{{"dir", dirs[0]}});
        write_file(ep / "spec.json", spec.dump(2));
    }
    // The bytes are filler, so no test relies on a playable video. The run tests write 100 bytes
    // per clip and those count as footage too.
    void clip(const std::string& rel, std::size_t bytes = 20000) {
        write_file(clips / rel, std::string(bytes, 'v'));
    }
    // Rows are keyed by the clip's path relative to the clips folder, such as c01_whales/01.mp4;
    // the folder part is what ties a grade to a subject.
    void registry(const Json& files) {
        write_file(clips / "_used_sources.json", Json{{"version", 2}, {"files", files}}.dump());
    }
    // A row is an array read by position: the kind (video or photo) is at index 7 and the tier at
    // index 9 of 11 values. Tests use a six-element array for a row too short to hold a tier.
    static Json row(const Json& tier, const std::string& kind = "video") {
        return Json::array({"pexels", "1", "sha", 0, 0, 0, 0, kind, "q", tier, "why"});
    }
    void ladder(const Json& report) { write_file(clips / "_ladder_report.json", report.dump()); }
    void rules_marker(const Json& m) { write_file(clips / "_rules_applied.json", m.dump()); }
    // Makes the context look as if a download had run to the end: the fingerprint of the plan as
    // it is now, and the number of folders filled then. Call it once the plan is written, since a
    // later change to spec.json makes the recorded fingerprint differ and the evidence says the
    // run is not finished.
    void finish(Context& c, int coverage) {
        Json& rec = c.state().step("clips");
        rec["spec_fingerprint"] = ClipsStep::_spec_fingerprint(c);
        rec["coverage"] = coverage;
    }
};

TEST(ClipsPool, RegistryRowsAndTheirCache) {
    Pool p;
    auto c = p.ctx();
    EXPECT_TRUE(ClipsStep::registry_rows(c).empty());
    p.registry(Json::object());
    EXPECT_TRUE(ClipsStep::registry_rows(c).empty());
    p.registry(Json{{"c01_whales/01.mp4", Pool::row(2)}});
    // Kept so that the next registry can be given the same time. The two registries differ in one
    // digit of a file name, so their sizes match as well and nothing about the file shows the
    // change.
    const auto when = fs::last_write_time(p.clips / "_used_sources.json");
    EXPECT_EQ(ClipsStep::registry_rows(c).size(), 1u);
    // Same size, same time: the cached rows stand; a new time is read again.
    p.registry(Json{{"c01_whales/02.mp4", Pool::row(2)}});
    fs::last_write_time(p.clips / "_used_sources.json", when);
    EXPECT_EQ(ClipsStep::registry_rows(c).count("c01_whales/01.mp4"), 1u);
    // The contents stay the same as in the check above; moving the time is enough to drop the
    // cached rows, and 02.mp4 appears in place of 01.mp4.
    set_mtime(p.clips / "_used_sources.json", -3);
    EXPECT_EQ(ClipsStep::registry_rows(c).count("c01_whales/02.mp4"), 1u);
    // Damaged: nothing, and nothing cached.
    write_file(p.clips / "_used_sources.json", "{not json");
    // One good row was cached a moment ago, so an empty answer shows that a damaged registry does
    // not fall back on the earlier rows.
    EXPECT_TRUE(ClipsStep::registry_rows(c).empty());
    write_file(p.clips / "_used_sources.json", "[1, 2]");
    // This text is valid JSON but an array rather than an object, and is treated like a file that
    // does not parse.
    EXPECT_TRUE(ClipsStep::registry_rows(c).empty());
}

// No tier and tier 0 are different answers: 0 is a grade that refuses the clip, while no value
// means the clip has not been graded. Numbers may arrive as text ("2" gives 2) and fractions are
// cut (1.7 gives 1); an empty string, null, a word or an array gives no value.
TEST(ClipsPool, RowTier) {
    const Json six = Json::array({1, 2, 3, 4, 5, 6});
    struct Case {
        Json tier;
        std::optional<long long> want;
    } cases[] = {{"", std::nullopt},    {nullptr, std::nullopt},      {0, 0}, {2, 2}, {"2", 2}, {1.7, 1},
                 {"abc", std::nullopt}, {Json::array(), std::nullopt}};
    for (const Case& k : cases) {
        const Json r = Pool::row(k.tier);
        EXPECT_EQ(ClipsStep::row_tier(&r), k.want) << k.tier.dump();
    }
    // Six values end before index 9, so there is no tier to read and the lookup must not run past
    // the end of the row.
    EXPECT_EQ(ClipsStep::row_tier(&six), std::nullopt);
    // A null pointer is a valid argument and stands for a clip with no registry row.
    EXPECT_EQ(ClipsStep::row_tier(nullptr), std::nullopt);
}

TEST(ClipsPool, UsableClipsAndCoverage) {
    // Each folder is one case: an upper-case extension, a single refused clip, a refused clip
    // beside another one, a file that is not video, and a folder that does not exist.
    Pool p({"a_upper", "b_refused", "c_mixed", "d_notes", "e_missing"});
    auto c = p.ctx();
    p.clip("a_upper/A.MP4");
    p.clip("b_refused/01.mp4");
    p.clip("c_mixed/01.mp4");
    p.clip("c_mixed/b.mov");
    p.clip("d_notes/notes.txt");
    // A.MP4 and b.mov get no row, and a clip without a row still counts as usable. So c_mixed
    // stays covered by b.mov although its 01.mp4 has tier 0, while b_refused has nothing left.
    p.registry(Json{{"b_refused/01.mp4", Pool::row(0)}, {"c_mixed/01.mp4", Pool::row(0)}});
    EXPECT_EQ(ClipsStep::empty_folders(c), (std::vector<std::string>{"b_refused", "d_notes", "e_missing"}));
    // Covered are a_upper and c_mixed, so 2 of 5, which makes the fraction 0.4.
    EXPECT_EQ(ClipsStep::coverage(c), std::make_pair(2, 5));
    EXPECT_DOUBLE_EQ(ClipsStep::fraction(c), 0.4);

    Pool none(std::vector<std::string>{});
    auto n = none.ctx();
    EXPECT_EQ(ClipsStep::coverage(n), std::make_pair(0, 0));
    // With no subjects the fraction is 1.0, not 0 divided by 0: a plan that asks for nothing lacks
    // nothing.
    EXPECT_DOUBLE_EQ(ClipsStep::fraction(n), 1.0);
    EXPECT_EQ(ClipsStep::coverage_text(n), "no subjects in the montage plan");
}

// The ladder's list of folders that ended empty holds for one plan, so it is used when the
// report's spec equals the current fingerprint and ignored when it names another plan. Otherwise,
// folders of an edited plan would be given up without being searched for.
TEST(ClipsPool, EmptyEndedFollowsThePlanTheReportWasFor) {
    Pool p;
    auto c = p.ctx();
    EXPECT_TRUE(ClipsStep::empty_ended(c).empty());
    const std::string fp = ClipsStep::_spec_fingerprint(c);
    p.ladder(Json{{"spec", fp}, {"empty_ended", {"c02_ice"}}});
    EXPECT_EQ(ClipsStep::empty_ended(c), (std::set<std::string>{"c02_ice"}));
    p.ladder(Json{{"spec", "0123456789abcdef"}, {"empty_ended", {"c02_ice"}}});
    EXPECT_TRUE(ClipsStep::empty_ended(c).empty());
    p.ladder(Json{{"spec", ""}});
    // A report with a blank spec and no empty_ended list answers with the empty folders instead.
    // This pool holds no clips, so that is all three.
    EXPECT_EQ(ClipsStep::empty_ended(c), (std::set<std::string>{"c01_whales", "c02_ice", "c03_seals"}));
    write_file(p.clips / "_ladder_report.json", "[1]");
    EXPECT_TRUE(ClipsStep::empty_ended(c).empty());
}

TEST(ClipsPool, SpecFingerprint) {
    // The canonical text: sorted keys, ", " and ": ", ASCII escapes, Python's float forms.
    const Json v = kv::json::parse(
        R"([{"z": null, "q": ["blue whale", "é"], "n": 1.0, "x": 1e-05, "dir": "c01_whales", "b": true}])");
    // The expected value pins the exact text that is hashed. If spacing, key order, escapes or
    // number forms such as 1.0 and 1e-05 changed, fingerprints stored by earlier runs would stop
    // matching and their episodes would be reported as not finished.
    EXPECT_EQ(spec_fingerprint_of(v), "07282338921e2441");

    Pool p;
    auto c = p.ctx();
    // Makes the context read the plan now. The last check deletes spec.json and relies on this
    // copy.
    c.spec();
    const std::string fp = ClipsStep::_spec_fingerprint(c);
    EXPECT_EQ(fp.size(), 16u);
    const Json spec = kv::json::load(p.ep / "spec.json");
    // A byte order mark and an indent of 7 change the bytes of the file but not its JSON, so the
    // fingerprint must stay as it was.
    write_file(p.ep / "spec.json", "\xEF\xBB\xBF" + spec.dump(7));
    EXPECT_EQ(ClipsStep::_spec_fingerprint(c), fp);
    Json changed = spec;
    changed[0]["phrases"][0] = "orca";
    write_file(p.ep / "spec.json", changed.dump());
    // The context still holds the old plan, so a different value shows that the file on disk is
    // read first and the copy is used when the file is gone.
    EXPECT_NE(ClipsStep::_spec_fingerprint(c), fp);
    // Deleted after the context read it: the context's copy.
    fs::remove(p.ep / "spec.json");
    EXPECT_EQ(ClipsStep::_spec_fingerprint(c), fp);
}

TEST(ClipsGrades, CountsThinFoldersAndLines) {
    Pool p;
    auto c = p.ctx();
    // Five rows, of which the six-element one has no tier: 5 clips, 4 graded. One of the four has
    // tier 0, which leaves 3 clean and 3 strong.
    p.registry(Json{{"c01_whales/01.mp4", Pool::row(2)},
                    {"c01_whales/02.mp4", Pool::row(2)},
                    {"c01_whales/03.mp4", Pool::row(2)},
                    {"c02_ice/01.mp4", Pool::row(0)},
                    {"c03_seals/01.mp4", Json::array({1, 2, 3, 4, 5, 6})}});
    // The ladder's own count and the registry's can differ. For c01_whales the ladder says 0 and
    // the registry 3, and 3 is set against the floor of 4, so the folder is thin. For c02_ice the
    // reported 5 is above the floor, though its one registry row is refused. The other entries
    // have a count or floor that is missing or unreadable, and are not called thin.
    p.ladder(Json{{"folders",
                   {{"c01_whales", {{"floor", 4}, {"strong", 0}, {"ended", true}}},
                    {"c02_ice", {{"floor", 4}, {"strong", 5}}},
                    {"c03_seals", {{"floor", 2}, {"strong", "many"}}},
                    {"c09_gone", {{"floor", 4}}},
                    {"c10_zero", {{"floor", nullptr}}}}}});
    const Json g = ClipsStep::grades(c);
    EXPECT_EQ(g["clips"], 5);
    EXPECT_EQ(g["graded"], 4);
    EXPECT_EQ(g["clean"], 3);
    EXPECT_EQ(g["strong"], 3);
    ASSERT_EQ(g["thin"].size(), 1u);
    EXPECT_EQ(g["thin"][0], (Json{{"folder", "c01_whales"}, {"strong", 3}, {"floor", 4}, {"ended", true}}));
    // The 4 is the number of graded clips, not the 5 in the pool: an ungraded clip says nothing
    // about whether it shows its subject.
    EXPECT_EQ(ClipsStep::thin_text(c), "3 of 4 clips show their subject - 1 folder thin");

    // The picked route counts the pool and its stills.
    write_file(p.clips / "_picks.json", R"({"sentences": {"s1": ["c01_whales/01.mp4"]}})");
    // The kind column tells the photo from the video, which gives 1 still out of 2 clips. Both
    // rows have tier 2, yet the line no longer speaks of strong clips or floors while _picks.json
    // is there.
    p.registry(Json{{"a/1.mp4", Pool::row(2, "photo")}, {"a/2.mp4", Pool::row(2)}});
    EXPECT_EQ(ClipsStep::thin_text(c), "2 clips in the pool - 1 of them still photos");
    p.registry(Json::object());
    EXPECT_EQ(ClipsStep::thin_text(c), "");
    // The picks file has to go before the last check, because with it the pool would be counted
    // whatever its grades. Without it, a single ungraded row gives no line at all.
    fs::remove(p.clips / "_picks.json");
    p.registry(Json{{"a/1.mp4", Json::array({1, 2, 3, 4, 5, 6})}});
    EXPECT_EQ(ClipsStep::thin_text(c), "");
}

TEST(ClipsGrades, GradeStaleAndCoverageText) {
    Pool p;
    auto c = p.ctx();
    // With no marker file the pool is not called stale. The cases below add that fit 2 or a marker
    // without a fit is stale, "3" is read as the number 3, and a value or file that cannot be read
    // does not ask for a new grading.
    EXPECT_FALSE(ClipsStep::grade_stale(c));
    for (const auto& [marker, stale] :
         std::vector<std::pair<std::string, bool>>{{R"({"fit": 3})", false},
                                                   {R"({"fit": "3"})", false},
                                                   {R"({"fit": 2})", true},
                                                   {R"({"judge": 8})", true},
                                                   {R"({"fit": "three"})", false},
                                                   {"not json", false}}) {
        write_file(p.clips / "_rules_applied.json", marker);
        EXPECT_EQ(ClipsStep::grade_stale(c), stale) << marker;
    }
    p.clip("c01_whales/01.mp4");
    p.clip("c02_ice/01.mp4");
    EXPECT_EQ(ClipsStep::coverage_text(c), "2/3 subjects have footage (67%)");
    // The sentence count goes in front of the folder count when the progress file has usable
    // numbers. Zero sentences, or a word in place of a number, leaves the folder count alone on
    // the line.
    write_file(p.clips / "_progress.json", R"({"sentences": 597, "sentences_shot": 320})");
    EXPECT_EQ(ClipsStep::coverage_text(c),
              "320 of 597 sentences have their shot - 2/3 subjects have footage (67%)");
    write_file(p.clips / "_progress.json", R"({"sentences": 0, "sentences_shot": 320})");
    EXPECT_EQ(ClipsStep::coverage_text(c), "2/3 subjects have footage (67%)");
    write_file(p.clips / "_progress.json", R"({"sentences": "lots"})");
    EXPECT_EQ(ClipsStep::coverage_text(c), "2/3 subjects have footage (67%)");
    Pool eight({"a", "b", "c", "d", "e", "f", "g", "h"});
    auto e = eight.ctx();
    eight.clip("a/1.mp4");
    // 1 of 8 is 12.5% and prints as 12, while 2 of 3 is 66.7% and prints as 67. An exact half is
    // therefore not rounded up here, so another rounding call could change the text.
    EXPECT_EQ(ClipsStep::coverage_text(e), "1/8 subjects have footage (12%)");
}

TEST(ClipsStaleness, RulesJudgeAndLadder) {
    Pool p;
    auto c = p.ctx();
    // There is no rules file yet, so nothing can be newer than the pool. Once one exists and no
    // marker says it was applied, the pool is stale.
    EXPECT_FALSE(ClipsStep::rules_stale(c));
    write_file(p.ep / "plan" / "footage_rules.json", "{}");
    EXPECT_TRUE(ClipsStep::rules_stale(c));
    // The markers below are set relative to the time the file really got, so the checks do not
    // depend on the clock or on how finely the file system stores times.
    const double rules = mtime((p.ep / "plan" / "footage_rules.json").string());
    // A recorded time 1.5 seconds behind the file still counts as the same rules, and 2.5 seconds
    // does not. The slack keeps small differences in stored times from purging a pool.
    p.rules_marker(Json{{"judge", 8}, {"rules_mtime", rules - 1.5}});
    EXPECT_FALSE(ClipsStep::rules_stale(c));
    p.rules_marker(Json{{"judge", 8}, {"rules_mtime", rules - 2.5}});
    EXPECT_TRUE(ClipsStep::rules_stale(c));
    // The rules time matches exactly here, so the older judge number alone makes the pool stale.
    // judge_moved tells this cause apart from changed rules.
    p.rules_marker(Json{{"judge", 7}, {"rules_mtime", rules}});
    EXPECT_TRUE(ClipsStep::rules_stale(c));
    EXPECT_TRUE(ClipsStep::judge_moved(c));
    // When the time cannot be read, nothing shows that the rules were applied, so the pool is
    // stale. The judge number is still readable and current, so the judge has not moved.
    p.rules_marker(Json{{"judge", 8}, {"rules_mtime", "yesterday"}});
    EXPECT_TRUE(ClipsStep::rules_stale(c));
    EXPECT_FALSE(ClipsStep::judge_moved(c));
    write_file(p.clips / "_rules_applied.json", "{broken");
    EXPECT_TRUE(ClipsStep::rules_stale(c));
    EXPECT_FALSE(ClipsStep::judge_moved(c));

    // Without a report there is no earlier dig to repeat.
    EXPECT_FALSE(ClipsStep::ladder_moved(c));
    // The report has no ladder number, and its folder ended with 1 of the 3 clips it needs, so the
    // dig is worth repeating. Folder a is not in this pool's plan; the answer comes from the
    // report.
    p.ladder(Json{{"folders", {{"a", {{"floor", 3}, {"strong", 1}, {"ended", true}}}}}});
    EXPECT_TRUE(ClipsStep::ladder_moved(c));
    // The same thin folder under ladder 9 was already dug with the current ladder, so going again
    // would not find more.
    p.ladder(Json{{"ladder", 9}, {"folders", {{"a", {{"floor", 3}, {"strong", 1}, {"ended", true}}}}}});
    EXPECT_FALSE(ClipsStep::ladder_moved(c));
    // An old ladder alone is not enough: a has a floor of 0 and lacks nothing, and b has not
    // ended, so neither folder gives a reason to dig again.
    p.ladder(
        Json{{"folders", {{"a", {{"floor", 0}, {"strong", 0}, {"ended", true}}}, {"b", {{"floor", 3}}}}}});
    EXPECT_FALSE(ClipsStep::ladder_moved(c));
    p.ladder(Json{{"ladder", "seven"}, {"folders", {{"a", {{"floor", 3}, {"strong", 1}, {"ended", true}}}}}});
    EXPECT_FALSE(ClipsStep::ladder_moved(c));
}

// evidence returns whether the step is done and the sentence that says why. The cases run in order
// on one pool, and each clears the previous reason so that the next rule gets to speak; moving a
// block changes which sentence is expected.
TEST(ClipsEvidence, EachRuleInTurn) {
    Pool p;
    ClipsStep step;
    {
        auto c = p.ctx();
        EXPECT_EQ(step.evidence(c), Evidence(false, "no footage downloaded"));
    }
    p.clip("c01_whales/01.mp4");
    p.clip("c02_ice/01.mp4");
    p.clip("c03_seals/01.mp4");
    auto c = p.ctx();
    const std::string line = "3/3 subjects have footage (100%)";
    // Full folders do not prove a finished run. Until the fingerprint of this plan is recorded,
    // the step stays undone even at 3 of 3.
    EXPECT_EQ(step.evidence(c),
              Evidence(false, line + " (the downloader has not run to the end for this plan)"));
    p.finish(c, 3);
    EXPECT_EQ(step.evidence(c), Evidence(true, line));

    // Deleted footage, then folders left empty (named by the ladder, or not).
    c.state().step("clips")["coverage"] = 4;
    // 4 folders were filled at the last run and 3 are now, so 1 has been deleted.
    EXPECT_EQ(step.evidence(c),
              Evidence(false, line + " - 1 folder(s) of footage have been deleted since the last run"));
    // A recorded coverage that is not a number cannot be compared, so the deletion rule is skipped
    // and the step counts as done.
    c.state().step("clips")["coverage"] = "four";
    EXPECT_TRUE(step.evidence(c).first);
    fs::remove(p.clips / "c02_ice" / "01.mp4");
    // The recorded coverage drops together with the file. Left higher than 2, it would bring up
    // the deletion message and hide the rule for empty folders tested next.
    c.state().step("clips")["coverage"] = 2;
    const std::string two = "2/3 subjects have footage (67%)";
    EXPECT_EQ(
        step.evidence(c),
        Evidence(false, two +
                            " - 1 folder(s) have no usable clip; the next run fetches them again (the ladder "
                            "ends with the general scene of the sentence)"));
    // The pool is unchanged, but the report now says c02_ice was searched to the last rung. The
    // same gap turns from "fetch again" into done, as another run would find nothing.
    p.ladder(Json{{"spec", ClipsStep::_spec_fingerprint(c)}, {"empty_ended", {"c02_ice"}}});
    EXPECT_EQ(
        step.evidence(c),
        Evidence(true,
                 two + " - 1 folder(s) hold nothing after every rung - no library has them: c02_ice (edit "
                       "their search phrases in spec.json to try other words)"));

    // Rules, judge, ladder and grade, in that order of precedence.
    write_file(p.ep / "plan" / "footage_rules.json", "{}");
    // This report carries no ladder number and has a thin folder that ended, so the rules and the
    // ladder are both stale. The expected sentence names the rules, which come first.
    p.ladder(Json{{"spec", ClipsStep::_spec_fingerprint(c)},
                  {"empty_ended", {"c02_ice"}},
                  {"folders", {{"c01_whales", {{"floor", 3}, {"strong", 1}, {"ended", true}}}}}});
    const std::string ended =
        two +
        " - 1 folder(s) hold nothing after every rung - no library has them: c02_ice (edit "
        "their search phrases in spec.json to try other words)";
    EXPECT_EQ(step.evidence(c),
              Evidence(false, ended + " - stale: the footage rules are newer than the pool; the next "
                                      "run purges what they now refuse and refills"));
    // This marker lacks a rules time, so the rules are stale as well; the message about the judge
    // is the one given.
    p.rules_marker(Json{{"judge", 7}, {"fit", 2}});
    EXPECT_THAT(step.evidence(c).second,
                HasSubstr(" - stale: this update judges footage anew (judge 8: the judge now"));
    // Judge and rules are now current, which leaves the ladder. The fit is still 2, so the
    // sentence also shows that the ladder is named ahead of the grade.
    p.rules_marker(Json{
        {"judge", 8}, {"fit", 2}, {"rules_mtime", mtime((p.ep / "plan" / "footage_rules.json").string())}});
    EXPECT_EQ(step.evidence(c),
              Evidence(false, ended + " - stale: " + ClipsStep::LADDER_WHY +
                                  "; the next run digs again for the folders that hold too little of "
                                  "their subject"));
    // Ladder 9 clears the previous reason. The folder is thin with 1 of 3, but the old fit is
    // reported first, since counts of strong clips mean little before the pool is graded again.
    p.ladder(Json{{"spec", ClipsStep::_spec_fingerprint(c)},
                  {"ladder", 9},
                  {"empty_ended", {"c02_ice"}},
                  {"folders", {{"c01_whales", {{"floor", 3}, {"strong", 1}, {"ended", false}}}}}});
    EXPECT_EQ(step.evidence(c), Evidence(false, ended + " - not graded yet: " + ClipsStep::GRADE_NOTE));
    // With fit 3 nothing is stale any more, and the thin folder speaks. Its digging has not ended,
    // so a further run can still help and the step is not done.
    p.rules_marker(Json{
        {"judge", 8}, {"fit", 3}, {"rules_mtime", mtime((p.ep / "plan" / "footage_rules.json").string())}});
    EXPECT_EQ(step.evidence(c),
              Evidence(false, ended + " - 1 folder(s) hold fewer clips of their subject than their "
                                      "floor - press Run to fetch more"));
    // Now the folder has ended with 0 of 3. There is nothing left to try with these phrases, so
    // the step is done and the shortage is only mentioned.
    p.ladder(Json{{"spec", ClipsStep::_spec_fingerprint(c)},
                  {"ladder", 9},
                  {"empty_ended", {"c02_ice"}},
                  {"folders", {{"c01_whales", {{"floor", 3}, {"strong", 0}, {"ended", true}}}}}});
    EXPECT_EQ(step.evidence(c),
              Evidence(true, ended + " - finished; 1 folder(s) hold nothing of their subject after "
                                     "every rung: c01_whales 0/3 (edit their search phrases in "
                                     "spec.json to try other shelves)"));

    // A changed plan is not finished.
    Json spec = kv::json::load(p.ep / "spec.json");
    spec[0]["phrases"][0] = "orca";
    write_file(p.ep / "spec.json", spec.dump());
    // The markers for judge, fit and ladder are still current, so the edited phrase alone undoes
    // the finished verdict.
    EXPECT_THAT(step.evidence(c).second, HasSubstr("(the downloader has not run to the end for this plan)"));

    Pool unbuilt(std::vector<std::string>{});
    auto u = unbuilt.ctx();
    // The plan is removed after the context is made but before it is asked, and the evidence then
    // speaks of an episode that is not built rather than of missing footage.
    fs::remove(unbuilt.ep / "spec.json");
    EXPECT_EQ(step.evidence(u), Evidence(false, "no montage plan - episode 7 is not built"));
}

TEST(ClipsEvidence, HandBuiltFolder) {
    TempDir ws;
    const fs::path ep = ws.path / "Episode7";
    std::string script;
    for (int i = 1; i <= 3; ++i) script += "CHUNK " + std::to_string(i) + "\nText.\n";
    write_file(ep / "script.txt", script);
    write_file(ep / "visual_map", "m");
    write_file(ep / "montager", "m");
    write_file(ep / "clips" / "c01" / "A.MP4", "v");
    fs::create_directories(ep / "clips" / "c02");
    // The script has three chunks, matching format.chunks, and no spec.json is written. Without a
    // plan, the step counts folders that hold video: c01 counts through its A.MP4 and the empty
    // c02 does not, hence 1.
    auto c = context(ws.path, Json{{"format.chunks", 3}});
    EXPECT_EQ(ClipsStep().evidence(c), Evidence(true, "1 footage folders, fetched by hand"));
}

TEST(ClipsKeys, WhereAKeyIsFound) {
    Pool p;
    auto c = p.ctx();
    EXPECT_TRUE(ClipsStep::keys_present(c).empty());
    auto checks = ClipsStep().preconditions(c);
    ASSERT_EQ(checks.size(), 3u);
    EXPECT_TRUE(checks[0].ok);
    EXPECT_TRUE(checks[1].ok);
    // The second check asks for the downloader script in the episode folder. It is put there by
    // building the episode, so that is the fix offered.
    auto elsewhere = p.ctx(Json{{"stock.fetch_script", "not_here"}});
    EXPECT_FALSE(ClipsStep().preconditions(elsewhere)[1].ok);
    EXPECT_EQ(ClipsStep().preconditions(elsewhere)[1].fix, "episode build 7");
    EXPECT_FALSE(checks[2].ok);
    // The path shown comes from EPISODE_CREDENTIALS, so the advice names the place that will
    // really be read.
    EXPECT_THAT(checks[2].fix,
                HasSubstr("then set PEXELS_API_KEY to it   (or keep it in " +
                          (p.ws.path / "no-credentials.json").string() + ", outside the product folder)"));
    {
        EnvVar pixabay("PIXABAY_API_KEY", "  " + KEY + "  ");
        // Blanks around the value do not stop it from counting as a key.
        EXPECT_EQ(ClipsStep::keys_present(c), std::vector<std::string>{"pixabay"});
    }
    // The credentials file named by the settings.
    const fs::path creds = p.ws.path / "creds.json";
    // A value of blanks is no key, so only pexels is found in this file.
    write_file(creds, Json{{"keys", {{"pexels", KEY}, {"pixabay", "  "}}}}.dump());
    auto withcreds = p.ctx(Json{{"credentials_file", creds.string()}});
    EXPECT_EQ(ClipsStep::keys_present(withcreds), std::vector<std::string>{"pexels"});
    // EPISODE_CREDENTIALS is still set to another path by the fixture, so this also shows that the
    // setting wins over the variable.
    EXPECT_EQ(ClipsStep::credentials_path(withcreds), creds.string());
    // A key file in a folder above the episode; a comment line and a short token are not keys.
    write_file(p.ws.path / "pixabay_key.txt",
               "# " + KEY + "\nshort-token\nPIXABAY_API_KEY = \"" + KEY + "\"\n");
    EXPECT_EQ(ClipsStep::keys_present(withcreds), (std::vector<std::string>{"pexels", "pixabay"}));
    // The key is returned bare, without the variable name, the equals sign or the quotes around it
    // in the file.
    EXPECT_EQ(kvbase::footage_keys::find_key("pixabay", p.ep.string()).first, KEY);
    // Five folders up is too far.
    const fs::path deep = p.ws.path / "a" / "b" / "c" / "d" / "e";
    fs::create_directories(deep);
    EXPECT_EQ(kvbase::footage_keys::find_key("pixabay", deep.string()).first, "");
    // From folder d the key file is four levels up and is found; from e it is five and is not. The
    // two checks fix the limit from both sides.
    EXPECT_EQ(kvbase::footage_keys::find_key("pixabay", deep.parent_path().string()).first, KEY);
}

TEST(ClipsRender, ChecksAndWarnings) {
    Pool p({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"});
    auto c = p.ctx();
    ClipsStep step;
    // The render has a looser rule than the evidence: it needs a finished run for this plan and
    // some footage, not a complete pool.
    auto check = step.render_checks(c);
    ASSERT_EQ(check.size(), 1u);
    EXPECT_FALSE(check[0].ok);
    EXPECT_EQ(check[0].text, "footage has been downloaded (no footage downloaded)");
    EXPECT_EQ(check[0].fix, "episode clips 7");
    for (const char* d : {"a", "b", "c", "d", "e", "f", "g", "h"}) p.clip(std::string(d) + "/1.mp4");
    // Not done, but the downloader ran to the end for this plan and some footage came.
    p.finish(c, 8);
    // The step itself is not done, because i and j are empty and no report says they were searched
    // to the end. The next line shows that the render may go on all the same.
    EXPECT_FALSE(step.evidence(c).first);
    EXPECT_TRUE(step.render_checks(c)[0].ok);
    auto warn = step.render_warnings(c);
    // The warning is a block of eight lines that begins and ends with a blank one, which is why
    // the cases below compare line counts of 8 and 0.
    ASSERT_EQ(warn.size(), 8u);
    EXPECT_EQ(warn[1], "  WARNING: only 8/10 subjects have footage (80%).");
    EXPECT_EQ(warn[2], "  The 2 subject(s) without their own footage fall back to the scenery of");
    EXPECT_EQ(warn[5], "  Editing their search phrases in spec.json and running episode clips 7 again is");
    EXPECT_EQ(warn[0], "");
    EXPECT_EQ(warn[7], "");
    // Coverage is 0.8. A limit of 0.5 is met, and "0.85" is read as a number and is not. The
    // number 0 and the word lots act like no setting and still warn, while the text "0" is a real
    // limit of zero and silences the warning.
    for (const auto& [setting, lines] : std::vector<std::pair<Json, std::size_t>>{
             {0, 8u}, {0.5, 0u}, {"0.85", 8u}, {"0", 0u}, {"lots", 8u}}) {
        auto s = p.ctx(Json{{"stock.warn_coverage", setting}});
        EXPECT_EQ(step.render_warnings(s).size(), lines) << setting.dump();
    }
    p.clip("i/1.mp4");
    // 9 of 10 is enough without a setting and 8 of 10 was not, so the built-in limit lies above
    // 0.8 and no higher than 0.9.
    EXPECT_TRUE(step.render_warnings(c).empty());
    // The plan changed since that run: not ready.
    p.plan({"a", "b", "z"});
    auto changed = p.ctx();
    EXPECT_FALSE(step.render_checks(changed)[0].ok);
}

// ---- the run ----------------------------------------------------------------------------------------

struct Fetch : Pool {
    // Initialised after the base class has dealt with the same variable, so this value is the one
    // in force during the run tests.
    EnvVar key{"PEXELS_API_KEY", KEY};
    // No picture judge unless a test names one (nothing on this machine is asked at the default port).
    Context ctx(const Json& more = Json::object(), bool quiet = true) {
        // The blank judge address goes in first and the caller's settings are laid over it, so a
        // test can bring its own judge.
        Json s{{"vision.server_url", ""}};
        for (auto it = more.begin(); it != more.end(); ++it) s[it.key()] = it.value();
        return Pool::ctx(s, quiet);
    }
    Fetch() : Pool({"c01", "c02", "c03"}) {
        // A downloader that fetches KV_FETCH folders and prints what it is told to.
        write_script(
            ep / "stockreel",
            "echo \"server=${EPISODE_VISION_SERVER:-none}\"\n"
            "for d in $KV_FETCH; do mkdir -p clips/$d; head -c 100 /dev/zero > clips/$d/01.mp4; done\n"
            "[ -n \"$KV_EARLY\" ] && echo \"$KV_EARLY\"\n"
            "i=1; while [ $i -le ${KV_LINES:-0} ]; do echo \"line $i\"; i=$((i+1)); done\n"
            "[ -n \"$KV_LATE\" ] && echo \"$KV_LATE\"\n"
            "exit ${KV_CODE:-0}\n");
    }
};

TEST(ClipsRun, VerdictsAndTheRecord) {
    // One episode serves the whole test, so clips and recorded state carry over from block to
    // block. The variables end with their block.
    Fetch f;
    ClipsStep step;
    {
        // Stopped early, the marker far above the end of the output: never recorded as finished.
        EnvVar fetch("KV_FETCH", "c01 c02");
        EnvVar early("KV_EARLY", "  STOPPED EARLY - the wait budget for rate limits was spent.");
        // Forty lines after the marker push it out of the last words that are shown, so it has to
        // be found in the whole output and not just in its tail.
        EnvVar lines("KV_LINES", "40");
        auto c = f.ctx();
        try {
            step.execute(c);
            FAIL();
        } catch (const KVError& e) {
            EXPECT_STREQ(e.what(), "episode 7 does not have all its footage yet");
            EXPECT_EQ(e.why(),
                      "2/3 subjects have footage (67%); the downloader stopped early because the free rate "
                      "limits were used up");
            ASSERT_EQ(e.detail().size(), 8u);
            EXPECT_EQ(e.detail()[0], "the downloader's last words:");
            EXPECT_EQ(e.detail()[6], "  line 40");
        }
        // A new context reads the state as it was saved, which is what the next command would see.
        auto again = f.ctx();
        EXPECT_FALSE(again.state().step("clips").contains("spec_fingerprint"));
    }
    // With the two folders gone, the next blocks start from no footage, where the step must pick a
    // reason for having nothing.
    fs::remove_all(f.clips);
    {
        // The script exits with 0 and fetches nothing. The reason comes from this printed line,
        // whose site names reappear in the error, and it takes the place of the general "not one
        // of the 3 subject folders".
        EnvVar early("KV_EARLY", "  source(s) stood down mid-run by their own rate limit: pexels, pixabay");
        EnvVar lines("KV_LINES", "30");
        auto c = f.ctx();
        try {
            step.execute(c);
            FAIL();
        } catch (const KVError& e) {
            EXPECT_EQ(e.why(),
                      "the stock-footage site's own request limit is used up (pexels, pixabay) - the key and "
                      "the network are fine");
        }
    }
    {
        // Nothing is fetched and nothing is printed that explains it, so the step can only state
        // the count.
        auto c = f.ctx();
        try {
            step.execute(c);
            FAIL();
        } catch (const KVError& e) {
            EXPECT_EQ(e.why(), "not one of the 3 subject folders has a clip in it");
        }
        EXPECT_FALSE(fs::exists(f.clips / "_progress.json"));
    }
    {
        // A failing exit code with no known message in the output is reported by its number.
        EnvVar code("KV_CODE", "1");
        auto c = f.ctx();
        try {
            step.execute(c);
            FAIL();
        } catch (const KVError& e) {
            EXPECT_STREQ(e.what(), "the footage download for episode 7 did not finish");
            EXPECT_EQ(e.why(), "stockreel exited with code 1");
        }
    }
    {
        // Every library stood down for want of a connection: the step says so, not that a key is missing.
        EnvVar code("KV_CODE", "1");
        EnvVar early("KV_EARLY",
                     "ERROR: no stock library could be reached, so no footage was fetched\n"
                     "  why : pexels at http://127.0.0.1:9: its address is not https, and only https addresses "
                     "are fetched\n"
                     "  next: check the network and the library addresses");
        auto c = f.ctx();
        try {
            step.execute(c);
            FAIL();
        } catch (const KVError& e) {
            EXPECT_STREQ(e.what(), "no stock library could be reached for episode 7");
            // The text after "why :" is taken from the downloader's output and becomes the reason,
            // and its "next:" line becomes the fix. This comes ahead of the bare exit code, which
            // is also 1 here.
            EXPECT_EQ(e.why(),
                      "pexels at http://127.0.0.1:9: its address is not https, and only https addresses are "
                      "fetched");
            EXPECT_THAT(e.fix(), HasSubstr("check the network"));
        }
    }
    {
        EnvVar fetch("KV_FETCH", "c01 c02");
        EnvVar late("KV_LATE", "  *** 1 FOLDER(S) STILL HAVE NO FOOTAGE: c03");
        // A judge address this process inherited must not reach the downloader either.
        EnvVar inherited("EPISODE_VISION_SERVER", "http://127.0.0.1:9/");
        // A progress file left by an earlier run. It must be gone afterwards, because its sentence
        // counts would otherwise lead the coverage line of a run they do not belong to.
        write_file(f.clips / "_progress.json", "{}");
        auto c = f.ctx();
        // Two of three folders is a success here: the downloader ran to its end and named c03
        // itself, so the summary repeats that instead of raising an error.
        EXPECT_EQ(step.execute(c),
                  "2/3 subjects have footage (67%) - the downloader names the folders free stock has "
                  "nothing for; they fall back to the scenery of their zone");
        EXPECT_FALSE(fs::exists(f.clips / "_progress.json"));
        auto after = f.ctx();
        EXPECT_EQ(after.state().step("clips")["coverage"], 2);
        EXPECT_EQ(after.state().step("clips")["spec_fingerprint"], ClipsStep::_spec_fingerprint(after));
        // No judge answers: the downloader ran without a judge address.
        std::string log;
        for (const auto& name : kv::fs::list_dir(f.ep / ".korvane" / "logs"))
            log += *kv::fs::read_text(f.ep / ".korvane" / "logs" / name);
        EXPECT_THAT(log, HasSubstr("server=none"));
    }
    {
        // The log's header names the command; a program whose name holds the marker is not a run that
        // stopped early.
        const fs::path odd = f.ep / "STOPPED EARLY stockreel";
        fs::copy_file(f.ep / "stockreel", odd);
        EnvVar fetch("KV_FETCH", "c01 c02");
        auto c = f.ctx(Json{{"stock.fetch_script", odd.filename().string()}});
        // The marker is in the file name, not in the output, so the run counts as complete. With
        // no closing line about empty folders, the summary uses its plainer ending.
        EXPECT_EQ(step.execute(c),
                  "2/3 subjects have footage (67%) - the rest fall back to the scenery pool for their stretch");
        fs::remove(odd);
    }
    {
        EnvVar fetch("KV_FETCH", "c01 c02 c03");
        auto c = f.ctx();
        EXPECT_EQ(step.execute(c), "3/3 subjects have footage (100%)");
        // Asked of the same context straight after the run, so the fingerprint and coverage
        // recorded by execute are enough for the evidence.
        EXPECT_TRUE(step.evidence(c).first);
    }
    {
        // Abandoned before the download: the downloader never runs.
        fs::remove_all(f.clips / "c03");
        auto c = f.ctx();
        ClipsStep stopped;
        // The flag is raised before execute starts, and the step must end as an interruption
        // rather than as a failed download.
        stopped.abandoned = true;
        EXPECT_THROW(stopped.execute(c), KVInterrupted);
        EXPECT_FALSE(fs::exists(f.clips / "c03"));
    }
}

// ---- the picture judge ------------------------------------------------------------------------------

struct JudgeHost : Fetch {
    int port = free_ports(1);
    // Tests steer the judge through this file: load_seconds delays its readiness and read_log
    // names a file where it notes readings.
    fs::path faults = ws.path / "judge-faults.json";
    // Built from faults, so it has to be declared after it; members are initialised in the order
    // of declaration.
    EnvVar plan_var{"KV_JUDGE_FAULTS", faults.string()};
    JudgeHost() { write_file(faults, "{}"); }
    ~JudgeHost() {
        // Runs before the members are destroyed, so a judge left over from a failed test is shut
        // down while its workspace still exists. The wait for the port keeps it from outliving the
        // test.
        if (listening("127.0.0.1", port, 0.2)) shutdown_engine("127.0.0.1", port);
        eventually([&] { return !listening("127.0.0.1", port, 0.2); });
    }
    // Later entries replace earlier ones, so a test can swap the launcher or blank the address and
    // keep the rest.
    Json judge_settings(const Json& more = Json::object()) const {
        Json s{{"vision.server_url", "http://127.0.0.1:" + std::to_string(port)},
               {"vision.launcher", std::string(KV_JUDGE_LAUNCHER)}};
        for (auto it = more.begin(); it != more.end(); ++it) s[it.key()] = it.value();
        return s;
    }
};

TEST(ClipsJudge, StartedClosedAndLeftAlone) {
    JudgeHost h;
    auto c = h.ctx(h.judge_settings());
    ClipsStep step;
    const std::string url = "http://127.0.0.1:" + std::to_string(h.port);
    EXPECT_EQ(step.judge_up(c), url);
    EXPECT_TRUE(step.started_judge);
    ASSERT_TRUE(step.judge_cmd.has_value());
    // The port is the last argument of the launch command, taken from the address in the settings.
    EXPECT_EQ(step.judge_cmd->back(), std::to_string(h.port));
    EXPECT_TRUE(step.judge_handed(c).empty());  // the gate is off
    // judge_down returns whether it closed a judge, and clears started_judge so that a later call
    // does not act on one that is gone.
    EXPECT_TRUE(step.judge_down(c, true));
    EXPECT_FALSE(step.started_judge);
    EXPECT_TRUE(eventually([&] { return !listening("127.0.0.1", h.port, 0.2); }));

    // Somebody else's judge is used and never closed.
    const int pid = _spawn_detached({KV_JUDGE_LAUNCHER, std::to_string(h.port)});
    (void)pid;
    // Wait for the port before asking. If judge_up found nobody listening it would start its own
    // judge, and the test would no longer cover one started elsewhere.
    ASSERT_TRUE(eventually([&] { return listening("127.0.0.1", h.port, 0.2); }));
    ClipsStep other;
    EXPECT_EQ(other.judge_up(c), url);
    EXPECT_FALSE(other.started_judge);
    EXPECT_FALSE(other.judge_down(c));
    EXPECT_TRUE(listening("127.0.0.1", h.port, 0.5));

    // Blank address: nothing at all.
    auto blank = h.ctx(h.judge_settings(Json{{"vision.server_url", "   "}}));
    ClipsStep none;
    // An address of blanks turns the judge off before the card is asked for or a command is put
    // together.
    EXPECT_EQ(none.judge_up(blank), "");
    EXPECT_FALSE(none.card_asked);
    EXPECT_FALSE(none.judge_cmd.has_value());
}

TEST(ClipsJudge, AJudgeThatDoesNotLoadIsClosedBeforeTheCardGoesBack) {
    JudgeHost h;
    const fs::path gate_log = h.ws.path / "gate.log";
    EnvVar gate("EPISODE_GPU_GATE", KV_TEST_GATE_SO);
    EnvVar glog("KV_TEST_GATE_LOG", gate_log.string());
    write_file(h.faults, R"({"load_seconds": 60})");
    // 0.03 minutes is 1.8 seconds, far less than the 60 seconds the judge takes to load, so the
    // wait must run out.
    auto c = h.ctx(h.judge_settings(Json{{"vision.wait_minutes", 0.03}}));
    ClipsStep step;
    EXPECT_EQ(step.judge_up(c), "");
    // Closed (its port free) and the card given back once.
    EXPECT_FALSE(step.started_judge);
    // A card kept after the failed start would stay held for the rest of the run with no judge
    // using it.
    EXPECT_FALSE(step.card_asked);
    EXPECT_FALSE(kvbase::gpu_gate::holding());
    EXPECT_TRUE(eventually([&] { return !listening("127.0.0.1", h.port, 0.2); }));
    const std::string calls = *kv::fs::read_text(gate_log);
    EXPECT_THAT(calls, HasSubstr(R"("stage":"the picture judge")"));
    EXPECT_THAT(calls, HasSubstr(R"("call":"release")"));
}

TEST(ClipsJudge, ALauncherThatFailsEndsTheWaitAtOnceWithItsOwnLines) {
    JudgeHost h;
    const fs::path launcher = h.ws.path / "launch_vision.sh";
    // The launcher prints one line and fails without opening the port, so its exit is the one sign
    // that waiting is pointless.
    write_script(launcher, "echo 'ERROR: the picture judge is not installed'\nexit 1\n");
    // Minutes of loading time allowed: only the launcher's end can make the wait short.
    auto c = h.ctx(
        h.judge_settings(Json{{"vision.launcher", launcher.string()}, {"vision.wait_minutes", 30}}), false);
    ClipsStep step;
    kv_test::CapturedStdout captured;
    EXPECT_EQ(step.judge_up(c), "");
    const std::string said = captured.take();
    EXPECT_THAT(said,
                HasSubstr("  FAILED  the picture judge could not be started - the footage is judged by its "
                          "page words this run\n"
                          "    why  : " +
                          launcher.string() + " ended with status 1 before anything answered on port " +
                          std::to_string(h.port) +
                          "\n"
                          "           its last lines:\n"
                          "             ERROR: the picture judge is not installed\n"));
    EXPECT_THAT(said,
                HasSubstr("    next : mend what its lines name (or set vision.launcher to your own judge's "
                          "command), then: episode clips "));
    // That would be the message for a wait that ran out; its absence shows that the launcher's
    // exit ended the wait.
    EXPECT_THAT(said, testing::Not(HasSubstr("not loaded after")));
    EXPECT_FALSE(step.started_judge);
    EXPECT_FALSE(kvbase::gpu_gate::holding());
}

TEST(ClipsJudge, HandedToTheDownloaderUnderTheGateAndStillOursWhenAskedUpAgain) {
    JudgeHost h;
    const fs::path gate_log = h.ws.path / "gate.log";
    EnvVar gate("EPISODE_GPU_GATE", KV_TEST_GATE_SO);
    EnvVar glog("KV_TEST_GATE_LOG", gate_log.string());
    // The minutes are given as text and must reach the downloader unchanged, as "2.5".
    auto c = h.ctx(h.judge_settings(Json{{"vision.wait_minutes", "2.5"}}));
    ClipsStep step;
    ASSERT_FALSE(step.judge_up(c).empty());
    EXPECT_TRUE(step.card_asked);
    const EnvVars handed = step.judge_handed(c);
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(handed[0].first, "EPISODE_VISION_LAUNCHER");
    // The command travels as a JSON array in one variable, so a launcher path with spaces keeps
    // its bounds.
    EXPECT_EQ(handed[0].second,
              "[\"" + std::string(KV_JUDGE_LAUNCHER) + "\", \"" + std::to_string(h.port) + "\"]");
    EXPECT_EQ(handed[1], (std::pair<std::string, std::string>{"EPISODE_VISION_WAIT", "2.5"}));
    // Asked up again while its judge still answers: still this object's to close.
    ASSERT_FALSE(step.judge_up(c).empty());
    // An answering judge is normally taken for somebody else's. The step must remember that it
    // started this one, or the second call would leave it running.
    EXPECT_TRUE(step.started_judge);
    EXPECT_TRUE(step.judge_down(c, true));
    EXPECT_FALSE(kvbase::gpu_gate::holding());
    EXPECT_TRUE(eventually([&] { return !listening("127.0.0.1", h.port, 0.2); }));
    // _card_back twice after one grant releases once.
    EXPECT_TRUE(step.judge_leaves(c));
}

TEST(ClipsJudge, CtrlCDuringTheDownloadClosesTheJudge) {
    kv::install_sigint_handler();
    // The waits are shared by the whole process, so they are saved here, shortened for this test
    // and put back at the end.
    auto saved = kvbase::runner::waits();
    kvbase::runner::set_waits({0.2, 1.0, 0.1});
    JudgeHost h;
    // The Ctrl+C comes once the download runs, not while the judge is still starting; the download runs until
    // the step ends it, however long the machine takes to press.
    const fs::path downloading = h.ep / "downloading";
    // The script creates the file first and then replaces itself with sleep, so the process the
    // step has to end is the sleep itself, with no shell in between.
    write_script(h.ep / "stockreel", ": > \"" + downloading.string() + "\"\nexec sleep 600\n");
    // With a reading present the meaning pass is skipped, and the interrupt lands in the download.
    write_file(h.ep / "plan" / "reading.json", "{}");
    auto c = h.ctx(h.judge_settings());
    std::thread press([&] {
        eventually([&] { return fs::exists(downloading); });
        kv::simulate_interrupt();
    });
    ClipsStep step;
    try {
        step.execute(c);
        // FAIL would return here and skip the join below; destroying a thread that has not been
        // joined ends the whole program.
        ADD_FAILURE();
    } catch (const KVInterrupted& e) {
        EXPECT_STREQ(e.what(), "the footage download for episode 7 was interrupted");
        EXPECT_EQ(e.fix(), "episode clips 7   - everything already downloaded is kept");
    }
    press.join();
    kvbase::runner::set_waits(saved);
    EXPECT_FALSE(step.started_judge);
    EXPECT_TRUE(eventually([&] { return !listening("127.0.0.1", h.port, 0.2); }));
}

TEST(ClipsJudge, OnlyTheLauncherIsToldTheVoicesShareOfTheCard) {
    JudgeHost h;
    const fs::path seen = h.ws.path / "voice_gib.txt";
    const fs::path launcher = h.ws.path / "launch_vision.sh";
    // Each start appends one line with the value it saw, then becomes the real launcher, so the
    // file lists the starts in order.
    write_script(launcher, "echo \"${EPISODE_VOICE_GIB:-unset}\" >> \"" + seen.string() + "\"\nexec \"" +
                               std::string(KV_JUDGE_LAUNCHER) + "\" \"$@\"\n");
    const fs::path models = h.ws.path / "judge-model";
    write_file(models / "judge.json", "{}");
    EnvVar engines("EPISODE_ENGINES", "1");
    // A value already in this process, which must not leak to the launcher: the second start has
    // to see none at all.
    EnvVar inherited("EPISODE_VOICE_GIB", "9.0");
    auto c = h.ctx(h.judge_settings(
        Json{{"vision.launcher", launcher.string()}, {"vision.model_dir", models.string()}}));
    c.beside_voice = true;
    ClipsStep step;
    ASSERT_FALSE(step.judge_up(c).empty());
    EXPECT_TRUE(step.judge_down(c, true));
    // The port must be free before the second start. If the first judge still answered, judge_up
    // would use it, the launcher would not run and the second line would be missing.
    ASSERT_TRUE(eventually([&] { return !listening("127.0.0.1", h.port, 0.2); }));
    c.beside_voice = false;
    ASSERT_FALSE(step.judge_up(c).empty());
    EXPECT_TRUE(step.judge_down(c, true));
    // Beside the voice the launcher is told 15.0, not the inherited 9.0; without the voice the
    // variable is removed.
    EXPECT_EQ(*kv::fs::read_text(seen), "15.0\nunset\n");
    // This process's own environment is left as it was.
    EXPECT_STREQ(std::getenv("EPISODE_VOICE_GIB"), "9.0");
}

// The card pass and the judge's reading route the clips step starts out with.
void restore_meaning() {
    // The replacements set by a test hold references to its local variables, so they must be taken
    // out before that test ends.
    set_meaning(&kvbase::steps::card_pass, &kvbase::meaning::ask_read);
}

TEST(ClipsJudge, TheCardPassRewritesTheSearchesBeforeTheDownloaderReadsThem) {
    JudgeHost h;
    EnvVar fetch("KV_FETCH", "c01 c02 c03");
    const fs::path log = h.ws.path / "read.log";
    write_file(h.faults, Json{{"read_log", log.string()}}.dump());
    // The text covers chunks 1 and 2. The entry for c03 points to chunk 3, which has no text, so
    // two passages are read and not three.
    write_file(h.ep / "NARRATION SCRIPT.txt",
               "CHUNK 1\nGrey herons wait by frozen reeds.\n\nCHUNK 2\nPack ice drifts past black cliffs.\n");
    write_file(h.ep / "spec.json", R"([{"dir": "c01", "chunk": 1, "queries": ["grey heron"]},
        {"dir": "c02", "chunk": 2, "queries": ["pack ice"]}, {"dir": "c03", "chunk": 3}])");
    // Copies the plan the moment the downloader starts, which proves that the rewrite was on disk
    // by then and not added later.
    write_script(h.ep / "stockreel",
                 "cp spec.json spec_seen.json\n"
                 "for d in $KV_FETCH; do mkdir -p clips/$d; head -c 100 /dev/zero > clips/$d/01.mp4; done\n");
    auto c = h.ctx(h.judge_settings(), false);
    kv_test::CapturedStdout captured;
    EXPECT_EQ(ClipsStep().execute(c), "3/3 subjects have footage (100%)");
    const std::string printed = captured.take();
    EXPECT_THAT(printed, HasSubstr("  reading the meaning of 2 passages through the picture judge ...\n"
                                   "    c01                        grey herons wait | frozen reeds\n"
                                   "    c02                        pack ice | drifts past | black cliffs\n"));
    const Json seen = kv::json::load(h.ep / "spec_seen.json");
    // The plan's own search stays first and the phrases read by the judge follow. The original
    // list is also kept under lexicon_queries, so it can still be told from what was added.
    EXPECT_EQ(seen[0]["queries"], Json::parse(R"(["grey heron", "grey herons wait", "frozen reeds"])"));
    EXPECT_EQ(seen[0]["lexicon_queries"], Json::parse(R"(["grey heron"])"));
    EXPECT_EQ(kv::text::split(*kv::fs::read_text(log), "\n").size(), 2u);  // one request, one line end

    // Read before: nothing is asked. A plan made from the judge's reading of the script: the pass is skipped.
    fs::remove(log);
    // The log was deleted just before, so its absence afterwards shows that the second run used
    // the stored reading.
    EXPECT_EQ(ClipsStep().execute(c), "3/3 subjects have footage (100%)");
    EXPECT_FALSE(fs::exists(log));
    // The changed script would call for a new reading, so it is reading.json, written next, that
    // keeps the judge from being asked.
    write_file(h.ep / "NARRATION SCRIPT.txt", "CHUNK 1\nSomething else.\n");
    write_file(h.ep / "plan" / "reading.json", "{}");
    EXPECT_EQ(ClipsStep().execute(c), "3/3 subjects have footage (100%)");
    EXPECT_FALSE(fs::exists(log));
}

TEST(ClipsJudge, AMeaningPassThatFailsLeavesThePlansOwnSearches) {
    JudgeHost h;
    EnvVar fetch("KV_FETCH", "c01 c02 c03");
    int asked = 0;
    set_meaning(
        [&](const std::string& ep_dir, const std::string&, const std::string& url,
            const kvbase::gpu_gate::Say&, const Asker& ask) {
            ++asked;
            EXPECT_EQ(ep_dir, h.ep.string());
            EXPECT_EQ(url, "http://127.0.0.1:" + std::to_string(h.port));
            EXPECT_TRUE(static_cast<bool>(ask));
            // An exception from the pass must not end the step: the judge only improves the
            // searches, and the plan can be fetched without it.
            throw std::runtime_error("boom");
        },
        [](const std::string&, const Json&, const AskOptions&) -> std::optional<Json> {
            return std::nullopt;
        });
    auto c = h.ctx(h.judge_settings(), false);
    kv_test::CapturedStdout captured;
    const std::string summary = ClipsStep().execute(c);
    const std::string printed = captured.take();
    // Restored straight after the run, while asked and h, which the lambda refers to, still exist.
    restore_meaning();
    EXPECT_EQ(summary, "3/3 subjects have footage (100%)");
    // A failed pass is tried once and not repeated.
    EXPECT_EQ(asked, 1);
    EXPECT_THAT(
        printed,
        HasSubstr(
            "  the meaning of the passages could not be read (boom) - the plan's own searches stand\n"));
    EXPECT_THAT(printed, HasSubstr("  the picture judge closed - the footage stage is done with it\n"));
}

TEST(ClipsJudge, TheRunClosesTheJudgeItStarted) {
    JudgeHost h;
    EnvVar fetch("KV_FETCH", "c01 c02 c03");
    // Skips the meaning pass, so this test covers just the judge's start, its handing over and its
    // closing.
    write_file(h.ep / "plan" / "reading.json", "{}");
    auto c = h.ctx(h.judge_settings());
    ClipsStep step;
    EXPECT_EQ(step.execute(c), "3/3 subjects have footage (100%)");
    EXPECT_FALSE(step.started_judge);
    EXPECT_TRUE(eventually([&] { return !listening("127.0.0.1", h.port, 0.2); }));
    const auto logs = kv::fs::list_dir(h.ep / ".korvane" / "logs");
    bool saw = false;
    for (const auto& name : logs) {
        // Other logs share the folder; the downloader's output is in the ones whose names begin
        // with clips-.
        if (name.rfind("clips-", 0) != 0) continue;
        saw = kv::fs::read_text(h.ep / ".korvane" / "logs" / name)
                  ->find("server=http://127.0.0.1:" + std::to_string(h.port)) != std::string::npos;
    }
    // The script prints the address it was given, so finding the judge's address in the log shows
    // that the downloader received it.
    EXPECT_TRUE(saw);
}

}  // namespace
