// The render step: the report readers, the sub-steps deciding from disk, the evidence, the re-score or the
// cut, the cut record, and the run against small test toolkit programs; and the step chain.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "common/fs.h"
#include "common/hash.h"
#include "common/interrupt.h"
#include "common/json.h"
#include "common/text.h"
#include "kvbase/errors.h"
#include "kvbase/film_fixture.h"
#include "kvbase/gpu_gate.h"
#include "kvbase/runner.h"
#include "kvbase/steps.h"
#include "kvbase/steps_clips.h"
#include "kvbase/steps_servers.h"
#include "support/capture.h"

namespace {

using namespace kvtest;
using namespace kvbase::steps;
using kvbase::errors::KVError;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Feeds a series of report files to fit_counts and fit_text, then a series of progress files to
// sentences_text. Files that are absent or unusable come back as an empty optional or an empty
// string, so callers need no error handling of their own.
TEST(RenderReaders, FootageReportFirstLine) {
    Film f;
    auto c = f.rctx();
    // With no report there is no value at all, and fit_text still takes the empty optional. "no
    // report" and "not measured" are different answers: the second needs a first line that could
    // be read.
    EXPECT_FALSE(RenderStep::fit_counts(c).has_value());
    EXPECT_EQ(RenderStep::fit_text(RenderStep::fit_counts(c)), "footage fit: no report");
    write_file(f.out / "footage_report.txt", FIRST + "c01 ...\n");
    const auto counts = RenderStep::fit_counts(c);
    ASSERT_TRUE(counts.has_value());
    // Comparing the dumped text pins the order of the keys as well as their values.
    EXPECT_EQ(
        counts->dump(),
        R"({"shots":852,"review":0,"matchgrade":91,"subject":96,"unmeasured":0,"seconds":9871,"gate":"review","measured":true})");
    EXPECT_EQ(RenderStep::fit_text(counts), "footage fit 91%");
    // Only the first 400 characters count.
    write_file(f.out / "footage_report.txt",
               std::string(370, ' ') + "Shots: 3   Needs review: 1   footage fit: 55% gate armed");
    // After 370 spaces, 30 characters of the window are left. "Shots: 3   Needs review: 1   "
    // takes 29 of them, so just the "f" of "footage fit" gets in: the counts are found, the
    // percentage is not, and matchgrade is null.
    EXPECT_EQ((*RenderStep::fit_counts(c))["matchgrade"], nullptr);
    EXPECT_EQ(RenderStep::fit_text(RenderStep::fit_counts(c)), "footage fit: not measured");
    // 400 spaces fill the whole window, so a good first line behind them counts as no report.
    write_file(f.out / "footage_report.txt", std::string(400, ' ') + FIRST);
    EXPECT_FALSE(RenderStep::fit_counts(c).has_value());
    write_file(f.out / "footage_report.txt",
               "Shots: 3   Needs review: 1   footage fit: not measured   gate armed");
    // The gate is read even when the fit is in words instead of a percentage. A line without a
    // running time gives 0 seconds, not null.
    EXPECT_EQ((*RenderStep::fit_counts(c))["gate"], "armed");
    EXPECT_EQ((*RenderStep::fit_counts(c))["seconds"], 0);

    EXPECT_EQ(RenderStep::sentences_text(c), "");
    write_file(f.clips / "_progress.json", R"({"sentences": 597, "sentences_shot": 320})");
    EXPECT_EQ(RenderStep::sentences_text(c), "320 of 597 sentences have a clip picked for their own words");
    // A total of zero, a document that is not an object, text that is not JSON and a count of the
    // wrong type all give an empty sentence instead of an exception.
    for (const char* bad : {R"({"sentences": 0})", "[1]", "nope", R"({"sentences": "many"})"}) {
        write_file(f.clips / "_progress.json", bad);
        EXPECT_EQ(RenderStep::sentences_text(c), "") << bad;
    }
}

// Checks two questions asked of the same file: whether the matchgrade header can be used, and
// whether the versions in it are current.
TEST(RenderReaders, ShotHeaderAndVersions) {
    Film f;
    auto c = f.rctx();
    auto shots = [&](const std::string& text) { write_file(f.out / "episode_shots.json", text); };
    EXPECT_TRUE(RenderStep::shot_header(c).empty());
    EXPECT_TRUE(RenderStep::report_versions_stale(c));
    // In each row an empty header is also stale, but the reverse does not hold: question 7 leaves
    // a readable header that is out of date, where question 8 passes. Version 1, a missing
    // version, a version in words or a matchgrade that is not an object empties the header; a
    // wrong type inside matchgrade makes it stale.
    struct Case {
        std::string text;
        bool empty_header;
        bool stale;
    } cases[] = {
        {R"({"version": 1, "matchgrade": {"fit_version": 3}})", true, true},
        {R"({"matchgrade": {"fit_version": 3}})", true, true},
        {R"({"version": 2, "matchgrade": [1]})", true, true},
        {R"({"version": 2, "matchgrade": {"fit_version": 3, "judge": null, "question": 8}})", false, false},
        {R"({"version": 2, "matchgrade": {"fit_version": 3, "judge": null, "question": 7}})", false, true},
        {R"({"version": 2, "matchgrade": {"fit_version": 2}})", false, true},
        {R"({"version": 2, "matchgrade": {"fit_version": "three"}})", false, true},
        {R"({"version": 2, "matchgrade": {"fit_version": 3, "judge": "eight"}})", false, true},
        {R"({"version": "two", "matchgrade": {"fit_version": 3}})", true, true},
    };
    for (const Case& k : cases) {
        shots(k.text);
        EXPECT_EQ(RenderStep::shot_header(c).empty(), k.empty_header) << k.text;
        EXPECT_EQ(RenderStep::report_versions_stale(c), k.stale) << k.text;
    }
}

// The film counts as scored against the present pool when the header carries the SHA-1 of the
// registry file, the registry is not too much newer than the outputs, and strict mode has no card
// left to review. The cases break these conditions one at a time.
TEST(RenderReaders, RescoredAgainstThePool) {
    Film f;
    auto c = f.rctx();
    // Taken once, because the set_mtime calls below change the file's time and not its bytes, so
    // this digest stays right until the registry is removed.
    const std::string sha = kv::hash::sha1_file_hex(f.clips / "_used_sources.json");
    auto header = [&](const Json& h) {
        write_file(f.out / "episode_shots.json", Json{{"version", 2}, {"matchgrade", h}}.dump());
    };
    write_file(f.out / "footage_report.txt", FIRST);
    EXPECT_FALSE(RenderStep::rescored_against_pool(c));
    header(Json{{"fit_version", 3}, {"needs_review", 0}, {"registry_sha", sha}});
    EXPECT_TRUE(RenderStep::rescored_against_pool(c));
    // The time check has some slack: an offset of 1 is accepted and an offset of 3 refused,
    // although the digest matches in both cases.
    set_mtime(f.clips / "_used_sources.json", 1);
    EXPECT_TRUE(RenderStep::rescored_against_pool(c));
    set_mtime(f.clips / "_used_sources.json", 3);
    EXPECT_FALSE(RenderStep::rescored_against_pool(c));
    // Puts the time back so that the cases below turn on the header alone.
    set_mtime(f.clips / "_used_sources.json", 0);
    header(Json{{"fit_version", 3}, {"needs_review", 2}, {"registry_sha", sha}});
    EXPECT_TRUE(RenderStep::rescored_against_pool(c));
    {
        // Two cards needing review are tolerated until strict mode is on. The spaces around the 1
        // show that the variable is trimmed before it is compared.
        EnvVar strict("EPISODE_STRICT_FIT", " 1 ");
        EXPECT_FALSE(RenderStep::rescored_against_pool(c));
    }
    // A count that is not a number refuses the proof; it is neither read as zero nor thrown as an
    // error.
    header(Json{{"fit_version", 3}, {"needs_review", "two"}, {"registry_sha", sha}});
    EXPECT_FALSE(RenderStep::rescored_against_pool(c));
    header(Json{{"fit_version", 3}, {"registry_sha", ""}});
    EXPECT_FALSE(RenderStep::rescored_against_pool(c));
    header(Json{{"fit_version", 3}, {"registry_sha", sha}});
    // The header still holds the digest of the registry that was there, but with the file gone
    // there is nothing for it to match.
    fs::remove(f.clips / "_used_sources.json");
    EXPECT_FALSE(RenderStep::rescored_against_pool(c));
}

// The verdict is the first line alone, trimmed and put in capitals, and it must be the whole word:
// "pass  " gives PASS, while "Passed", or a PASS on the second line, gives nothing.
TEST(RenderReaders, Verdict) {
    Film f;
    auto c = f.rctx();
    EXPECT_EQ(RenderStep::qa_verdict(c), std::nullopt);
    for (const auto& [text, want] :
         std::vector<std::pair<std::string, std::optional<std::string>>>{{"pass  \nmore", "PASS"},
                                                                         {"FAIL\n", "FAIL"},
                                                                         {"Passed\n", std::nullopt},
                                                                         {"\nPASS", std::nullopt}}) {
        write_file(f.out / "qa_verdict.txt", text);
        EXPECT_EQ(RenderStep::qa_verdict(c), want) << text;
    }
}

TEST(RenderCut, StoodInCardsPoolFingerprintAndTheRecord) {
    Film f;
    auto c = f.rctx();
    auto shots = [&](const Json& list) {
        write_file(f.out / "episode_shots.json", Json{{"version", 2}, {"shots", list}}.dump());
    };
    // Only c05_lanes can be reported: c06 is marked as filler and c07 has a null stand_in.
    // c05_lanes stands twice in the list and must come back once.
    const Json stood = Json::array({Json{{"card", "c05_lanes"}, {"stand_in", "zone"}},
                                    Json{{"card", "c05_lanes"}, {"stand_in", "any"}},
                                    Json{{"card", "c06"}, {"stand_in", "zone"}, {"filler", true}},
                                    Json{{"card", "c07"}, {"stand_in", nullptr}}});
    shots(stood);
    EXPECT_TRUE(RenderStep::stood_in_now_filled(c).empty());
    // The capital extension is deliberate test data: .MP4 has to count as a clip just as .mp4
    // does.
    write_file(f.clips / "c05_lanes" / "01.MP4", std::string(20000, 'v'));
    for (const char* n : {"c06", "c07"}) write_file(f.clips / n / "01.mp4", std::string(20000, 'v'));
    EXPECT_EQ(RenderStep::stood_in_now_filled(c), std::vector<std::string>{"c05_lanes"});
    // Exactly 10000 bytes, or a refused clip (registered with backslashes), does not fill a card.
    write_file(f.clips / "c05_lanes" / "01.MP4", std::string(10000, 'v'));
    EXPECT_TRUE(RenderStep::stood_in_now_filled(c).empty());
    // 01.MP4 stays at 10000 bytes, so the answer hangs on 02.mp4. It is large enough, which leaves
    // its registry entry as the one thing that can keep it out.
    write_file(f.clips / "c05_lanes" / "02.mp4", std::string(20000, 'v'));
    write_file(f.clips / "_used_sources.json",
               R"({"files": {"c05_lanes\\02.mp4": ["p", 1, "x", 0, 0, 0, 0, "video", "q", 0, "refused"]}})");
    EXPECT_TRUE(RenderStep::stood_in_now_filled(c).empty());
    // A shot list that cannot be parsed reports no cards rather than stopping the render.
    write_file(f.out / "episode_shots.json", "{broken");
    EXPECT_TRUE(RenderStep::stood_in_now_filled(c).empty());

    // The pool fingerprint: paths and digests only.
    f.registry(1);
    const std::string pool = RenderStep::pool_fingerprint(c);
    // registry(2) changes the registry without touching what the fingerprint covers, which is how
    // the run test below stands for a regrade. A different second argument changes the digests,
    // and with them the fingerprint.
    f.registry(2);
    EXPECT_EQ(RenderStep::pool_fingerprint(c), pool);
    f.registry(1, "other");
    EXPECT_NE(RenderStep::pool_fingerprint(c), pool);
    fs::remove(f.clips / "_used_sources.json");
    // A missing registry still has a defined fingerprint: the SHA-256 of no input, cut to its
    // first 16 hex digits.
    EXPECT_EQ(RenderStep::pool_fingerprint(c), kv::hash::sha256_hex("").substr(0, 16));
    // Brings back the pool that the saved fingerprint was taken from, since the record written
    // below is compared with it.
    f.registry(1);

    // Without a record the cut is not known to match, so the answer is no.
    EXPECT_FALSE(RenderStep::cut_for_current(c));
    set_running_version("1.2.3");
    RenderStep::note_cut(c);
    const std::string rec = *kv::fs::read_text(f.out / "_cut_for.json");
    // The record is pinned to the byte: one space of indent, this key order and no newline at the
    // end.
    EXPECT_EQ(rec, "{\n \"plan\": \"" + ClipsStep::_spec_fingerprint(c) + "\",\n \"pool\": \"" + pool +
                       "\",\n \"version\": \"1.2.3\"\n}");
    EXPECT_TRUE(RenderStep::cut_for_current(c));
    set_running_version("2.0");
    // The version is written down but not compared, so a newer program does not force a new cut. A
    // changed pool does, as the next case shows.
    EXPECT_TRUE(RenderStep::cut_for_current(c));
    f.registry(1, "refilled");
    EXPECT_FALSE(RenderStep::cut_for_current(c));
    // Valid JSON that is not an object counts as no record.
    write_file(f.out / "_cut_for.json", "[1]");
    EXPECT_FALSE(RenderStep::cut_for_current(c));
    // The version is set outside the Film and would carry over into later tests, so it is blanked
    // here.
    set_running_version("");
}

TEST(RenderCut, NeedsReviewError) {
    Film f;
    auto c = f.rctx();
    // Without a shot list the error still has to be usable: it counts 0 cards, points to the
    // report, and has no detail because this result has no output lines and no log path.
    kvbase::runner::Result none(2, 0.0, "", {});
    KVError e = RenderStep::needs_review_error(c, none);
    EXPECT_STREQ(e.what(), "episode 7: the footage does not fit its narration yet");
    EXPECT_EQ(e.why(),
              "0 card(s) need review before the video is encoded - see the report (output/footage_report.txt "
              "names every shot)");
    EXPECT_TRUE(e.detail().empty());
    Json review = Json::array();
    // Eight cards, c01 to c08: the message gives the full count but names the first six, then
    // "...".
    for (int i = 1; i <= 8; ++i) review.push_back("c0" + std::to_string(i));
    write_file(f.out / "episode_shots.json",
               Json{{"version", 2}, {"matchgrade", {{"review", review}}}}.dump());
    kvbase::runner::Result some(2, 0.0, "/tmp/x.log", {"a", "b"});
    e = RenderStep::needs_review_error(c, some);
    EXPECT_EQ(e.why(),
              "8 card(s) need review before the video is encoded - c01, c02, c03, c04, c05, c06 ... "
              "(output/footage_report.txt names every shot)");
    EXPECT_EQ(e.detail(),
              (std::vector<std::string>{"last lines of its output:", "  a", "  b", "full log: /tmp/x.log"}));
}

// Walks the evidence through the states of the output folder, with no program run. Each change
// moves the answer on to the next reason.
TEST(RenderEvidence, FromTheDisk) {
    Film f;
    RenderStep step;
    auto c = f.rctx();
    // The narration is there and nothing is built from it, so all five sub-steps are listed in the
    // order they run.
    EXPECT_EQ(step.evidence(c),
              Evidence(false,
                       "still to do: master the audio, write the visual timecodes, assemble "
                       "the video, fill in the chapter timestamps, run the final QA gate"));
    // Missing narration replaces the whole list, since no sub-step can start without it.
    fs::remove(f.out / "episode_final.wav");
    EXPECT_EQ(step.evidence(c), Evidence(false, "no episode audio yet"));
    write_file(f.out / "episode_final.wav", "joined");
    write_file(f.p("master"), kv_test::wav_bytes::short_pcm());
    // The master may be slightly older than the narration: at -1.5 it is still fresh and the list
    // starts with the timecodes, at -2.5 it has to be made again.
    set_mtime(f.p("master"), -1.5);
    EXPECT_THAT(step.evidence(c).second, StartsWith("still to do: write the visual timecodes"));
    set_mtime(f.p("master"), -2.5);
    EXPECT_THAT(step.evidence(c).second, StartsWith("still to do: master the audio"));
    set_mtime(f.p("master"), 0);
    // The map must be fresh against the plan too, when there is one.
    write_file(f.p("map"), "m");
    // The plan is now dated after the map, so the map is stale although it was written a moment
    // ago. Dating the plan back to -10 below makes it fresh again.
    set_mtime(f.ep / "spec.json", 3);
    EXPECT_THAT(step.evidence(c).second, StartsWith("still to do: write the visual timecodes"));
    set_mtime(f.ep / "spec.json", -10);
    // A film without a footage report: the montage of this build has not run.
    write_file(f.p("video"), "film");
    // The chapter stamps and the QA gate have not been done either, yet the answer names the
    // montage alone.
    EXPECT_EQ(step.evidence(c),
              Evidence(false, "still to do: footage fit - the montage of this build has not run"));
}

// ---- the run ----------------------------------------------------------------------------------------

TEST(RenderRun, FromNothingThenEverythingSkipped) {
    // One film goes through the whole test, so each block starts from the files the one before it
    // left behind. The blocks cannot be reordered freely.
    Film f;
    RenderStep step;
    EnvVar report("KV_REPORT", FIRST);
    // Turns an error into a test failure that prints its reason, and returns an empty summary so
    // that the remaining checks still run.
    auto run = [&](Context& c) {
        try {
            return step.execute(c);
        } catch (const KVError& e) {
            ADD_FAILURE() << e.what() << ": " << e.why();
            return std::string();
        }
    };
    auto c = f.rctx();
    const std::string summary = run(c);
    EXPECT_EQ(summary, "video built and the QA gate passed (0.0 MB) - footage fit 91%");
    // ran() gives the programs started since it was last called, in order. The context has no
    // picture judge, hence judge=none.
    EXPECT_EQ(f.ran(), "loudtune \nvisual_map \nmontager \njudge=none\nchaptermark \nreleasecheck \n");
    EXPECT_TRUE(RenderStep::cut_for_current(c));
    EXPECT_FALSE(kvbase::gpu_gate::holding());
    {
        // The size in units of 2^30 bytes; the cards that need review count only in strict mode. Each film
        // is the one its verdict names.
        const auto when = fs::last_write_time(f.p("video"));
        // The verdict is written last because it has to describe the film at its new size.
        const auto judged = [&](std::uintmax_t size) {
            fs::resize_file(f.p("video"), size);
            fs::last_write_time(f.p("video"), when);
            write_file(f.p("verdict"), kv_test::verdict_for(f.p("video")));
        };
        // 1610612736 / 2^30 = 1.5, so the size is shown in GB.
        judged(1610612736);
        EXPECT_EQ(step.evidence(c).second, "video built and the QA gate passed (1.5 GB) - footage fit 91%");
        // Under a gigabyte the size is in megabytes (2^20 bytes).
        judged(39426457);
        EXPECT_EQ(step.evidence(c).second, "video built and the QA gate passed (37.6 MB) - footage fit 91%");
        // A film other than the one the verdict names is not passed, whatever its time says.
        fs::resize_file(f.p("video"), 5);
        fs::last_write_time(f.p("video"), when);
        EXPECT_EQ(step.evidence(c), Evidence(false, "the film changed after the QA gate: run the render again"));
        judged(5);
        // The report is edited and later restored together with its time, so the runs below find
        // it as the first run left it.
        const auto rwhen = fs::last_write_time(f.p("report"));
        write_file(f.p("report"), kv::text::replace(FIRST, "Needs review: 0", "Needs review: 3"));
        EXPECT_TRUE(step.evidence(c).first);
        EnvVar strict("EPISODE_STRICT_FIT", " 1 ");
        EXPECT_EQ(step.evidence(c), Evidence(false, "footage fit 91% - 3 card(s) need review"));
        write_file(f.p("report"), FIRST);
        fs::last_write_time(f.p("report"), rwhen);
    }

    // A second run runs nothing and answers the same.
    kv_test::CapturedStdout captured;
    auto again = f.rctx(Json::object());
    again.quiet = false;
    // The film was left at 5 bytes, which also rounds to 0.0 MB, so the two summaries can be
    // equal.
    EXPECT_EQ(run(again), summary);
    const std::string printed = captured.take();
    EXPECT_EQ(f.ran(), "");
    EXPECT_THAT(printed, HasSubstr("    master the audio                 up to date, skipped\n"));
    EXPECT_THAT(printed, HasSubstr("    run the final QA gate            up to date, skipped\n"));

    // A regrade of the pool: the film is re-scored, not cut.
    auto age = [&] {
        for (const char* k : {"raw", "master", "map", "video", "chapters", "report", "shots", "verdict"})
            set_mtime(f.p(k), -10);
    };
    age();
    // The registry is newer and its bytes differ, but its pool fingerprint is the same. The cut
    // therefore still matches its record, and a new score is enough.
    f.registry(2);
    EXPECT_FALSE(RenderStep::assemble_fresh(again));
    EXPECT_TRUE(RenderStep::rescore_possible(again));
    {
        auto q = f.rctx();
        EXPECT_EQ(run(q), summary);
        // The montager, the chapter stamps and the QA gate are all left alone.
        EXPECT_EQ(f.ran(), "matchgrade --rescore\n");
    }
    // A re-score that cannot prove the film falls through to a cut in the same run.
    age();
    f.registry(1);
    {
        // Exit 3 is not an error for the user: the render goes on to the montager. Exit 2, below,
        // stops the run.
        EnvVar code("KV_RESCORE_CODE", "3");
        auto q = f.rctx();
        run(q);
        EXPECT_THAT(f.ran(), StartsWith("matchgrade --rescore\nmontager \n"));
    }
    // Exit 2 from the re-score: the cards that need review.
    age();
    f.registry(2);
    {
        EnvVar code("KV_RESCORE_CODE", "2");
        auto q = f.rctx();
        try {
            step.execute(q);
            FAIL();
        } catch (const KVError& e) {
            EXPECT_STREQ(e.what(), "episode 7: the footage does not fit its narration yet");
            EXPECT_THAT(e.why(), HasSubstr("c01"));
        }
    }
}

TEST(RenderRun, TheFinishedFilmsLengthGoesIntoTheKit) {
    Film f;
    EnvVar report("KV_REPORT", FIRST);
    // A narration of 2:09 (the test master is a copy of it); the plan guessed a minute from the words.
    write_file(f.out / "episode_final.wav", kv_test::wav_bytes::pcm_file(1, 1000, 16, std::string(129 * 2000, '\0')));
    set_mtime(f.out / "episode_final.wav", -10);
    const fs::path kit = f.ep / "plan" / "kit.json";
    write_file(kit, R"({"runtime": "about one minute", "hook": "One minute by the pond.",)"
                    R"( "body": ["A film of about one minute."], "count": 3})");
    auto c = f.rctx();
    RenderStep().execute(c);
    const auto got = kv::json::load(kit);
    // The old length is replaced in every string that holds it, also inside a list, and a capital
    // at the start of a sentence is kept. 2:09 becomes "two minutes", and the number is untouched.
    EXPECT_EQ(got["runtime"], "about two minutes");
    EXPECT_EQ(got["hook"], "Two minutes by the pond.");
    EXPECT_EQ(got["body"], Json::array({"A film of about two minutes."}));
    EXPECT_EQ(got["count"], 3);
}

TEST(RenderRun, FailuresAndTheFinalCheck) {
    Film f;
    RenderStep step;
    EnvVar report("KV_REPORT", FIRST);
    {
        // The map program leaves its output stale: caught by the final check.
        EnvVar stale("KV_MAP_STALE", "1");
        auto c = f.rctx();
        try {
            step.execute(c);
            FAIL();
        } catch (const KVError& e) {
            EXPECT_STREQ(e.what(), "episode 7 did not finish rendering");
            EXPECT_THAT(e.why(),
                        StartsWith("still to do: write the visual timecodes - every tool reported success"));
            EXPECT_EQ(
                e.fix(),
                "episode render 7 --force   re-runs the whole render rather than trusting the timestamps");
        }
        // Empties the list of programs run before the next block.
        f.ran();
    }
    {
        EnvVar qa("KV_QA_CODE", "1");
        EnvVar verdict("KV_VERDICT", "FAIL");
        // A verdict left by the block above could let the gate be skipped, so it is removed to
        // make the gate run.
        fs::remove(f.p("verdict"));
        auto c = f.rctx();
        try {
            step.execute(c);
            FAIL();
        } catch (const KVError& e) {
            EXPECT_EQ(e.fix(), "the gate above names what is wrong. Fix that, then: episode render 7");
        }
        EXPECT_EQ(step.evidence(c), Evidence(false, "the QA gate failed - see the gate's lines"));
        f.ran();
    }
    {
        // A stale film and no montager: the earlier sub-steps ran or were skipped first.
        fs::remove(f.ep / "montager");
        write_file(f.p("master"), kv_test::wav_bytes::short_pcm());
        // Dates the master after the film, which makes the film stale and sends the run to the
        // assembly, where the montager is looked for.
        set_mtime(f.p("master"), 5);
        auto c = f.rctx();
        try {
            step.execute(c);
            FAIL();
        } catch (const KVError& e) {
            EXPECT_STREQ(e.what(), "episode 7 cannot assemble the video");
            EXPECT_EQ(e.why(), (f.ep / "montager").string() + " is missing");
            EXPECT_EQ(e.fix(), "episode build 7");
        }
    }
    {
        f.program("montager", "", "ASSEMBLE");
        // Exit 1 is a plain failure with the code in the message, unlike exit 2, which is reported
        // as cards needing review.
        EnvVar code("KV_ASSEMBLE_CODE", "1");
        auto c = f.rctx();
        try {
            step.execute(c);
            FAIL();
        } catch (const KVError& e) {
            EXPECT_STREQ(e.what(), "episode 7 could not assemble the video");
            EXPECT_EQ(e.why(), "montager exited with code 1");
            // Has to be an ASSERT: back() on an empty vector is undefined, and this leaves the
            // test first.
            ASSERT_FALSE(e.detail().empty());
            EXPECT_EQ(e.detail().back().rfind("full log: ", 0), 0u);
        }
        // The GPU gate must be given up on the failing path too.
        EXPECT_FALSE(kvbase::gpu_gate::holding());
    }
}

TEST(RenderRun, RefusedWhileTheFootageIsMissing) {
    Film f;
    auto c = f.rctx();
    c.state().step("clips").erase("spec_fingerprint");
    fs::remove_all(f.clips / "c01");
    fs::remove_all(f.clips / "c02");
    try {
        RenderStep().execute(c);
        FAIL();
    } catch (const KVError& e) {
        EXPECT_STREQ(e.what(), "episode 7 is not ready to render");
        EXPECT_EQ(e.why(), "it still needs: footage has been downloaded (no footage downloaded)");
        EXPECT_EQ(e.fix(), "episode clips 7");
    }
    // The refusal comes before the first sub-step, so not even the audio is mastered.
    EXPECT_EQ(f.ran(), "");
}

TEST(RenderRun, TheCutBringsThePictureJudgeAndClosesIt) {
    Film f;
    EnvVar report("KV_REPORT", FIRST);
    const int port = free_ports(1);
    const std::string url = "http://127.0.0.1:" + std::to_string(port);
    auto c = f.rctx(Json{{"vision.server_url", url}, {"vision.launcher", std::string(KV_JUDGE_LAUNCHER)}});
    RenderStep().execute(c);
    // The montager is told the judge's address, where the runs without a judge record judge=none.
    EXPECT_THAT(f.ran(), HasSubstr("judge=" + url + "\n"));
    // Polled, because the port may close a little after execute returns.
    EXPECT_TRUE(eventually([&] { return !listening("127.0.0.1", port, 0.2); }));
}

TEST(RenderRun, CtrlCWhileTheJudgeLoadsGivesTheCardAndTheJudgeBack) {
    kv::install_sigint_handler();
    Film f;
    EnvVar report("KV_REPORT", FIRST);
    const fs::path gate_log = f.ws.path / "gate.log";
    EnvVar gate("EPISODE_GPU_GATE", KV_TEST_GATE_SO);
    EnvVar glog("KV_TEST_GATE_LOG", gate_log.string());
    const fs::path faults = f.ws.path / "faults.json";
    // A minute of loading keeps the render waiting on the judge long enough for the interrupt to
    // land there.
    write_file(faults, R"({"load_seconds": 60})");
    EnvVar plan("KV_JUDGE_FAULTS", faults.string());
    const int port = free_ports(1);
    auto c = f.rctx(Json{{"vision.server_url", "http://127.0.0.1:" + std::to_string(port)},
                         {"vision.launcher", std::string(KV_JUDGE_LAUNCHER)}});
    // Pressed once the judge this run launched is up and still loading, so the render is waiting for it.
    std::thread press([port] {
        // The result is not checked: if the judge never comes up, the interrupt is still sent and
        // the render does not wait for nothing.
        eventually([&] { return listening("127.0.0.1", port, 0.2); });
        kv::simulate_interrupt();
    });
    try {
        RenderStep().execute(c);
        // Not FAIL(), which would return from the test with the thread still joinable, and
        // destroying such a thread ends the whole program.
        ADD_FAILURE();
    } catch (const kvbase::errors::KVInterrupted& e) {
        EXPECT_STREQ(e.what(), "episode 7 could not assemble the video - interrupted");
        EXPECT_EQ(e.fix(), "episode render 7   - finished work is skipped");
    }
    press.join();
    EXPECT_FALSE(kvbase::gpu_gate::holding());
    // holding() tells what this process believes; the log shows that the gate library really
    // received the release call.
    EXPECT_THAT(*kv::fs::read_text(gate_log), HasSubstr(R"("call":"release")"));
    EXPECT_TRUE(eventually([&] { return !listening("127.0.0.1", port, 0.2); }));
    // The interrupt came before the cut, so the montager must not have been started.
    EXPECT_THAT(f.ran(), ::testing::Not(HasSubstr("montager")));
}

// chain(first, last) includes both ends, and an empty first name means from the beginning. If the
// first step comes after the last, the result is empty rather than an error.
TEST(StepChain, Stretches) {
    auto names = [](const std::vector<const Step*>& steps) {
        std::vector<std::string> out;
        for (const Step* s : steps) out.push_back(s->name);
        return out;
    };
    EXPECT_EQ(names(chain()),
              (std::vector<std::string>{"write", "build", "voice", "verify", "clips", "render"}));
    EXPECT_EQ(names(chain("voice")), (std::vector<std::string>{"voice", "verify", "clips", "render"}));
    EXPECT_EQ(names(chain("", "build")), (std::vector<std::string>{"write", "build"}));
    EXPECT_EQ(names(chain("clips", "clips")), (std::vector<std::string>{"clips"}));
    EXPECT_TRUE(chain("render", "write").empty());
    // Compares pointers: the lookup by name and the ordered list must hold the same step object,
    // and render must be the last in the list.
    EXPECT_EQ(BY_NAME().at("render"), ALL().back());
}

}  // namespace
