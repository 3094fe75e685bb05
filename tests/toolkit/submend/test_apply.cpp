/*
 * Cuts spans out of a synthetic take and checks the audio, the backup and the JSON manifest that
 * the repair leaves, then checks how the best-scored take is kept and brought back. The repair
 * tests share a fixture that builds an episode folder, loads its settings and pins the clock, so
 * that stamps and file names can be compared exactly. Settings are process-wide and are put back
 * after each repair test. The best-take tests pass one score map to both calls, so a take has to
 * be remembered before it can be restored.
 */
#include "toolkit/submend/apply.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "common/clock.h"
#include "common/fs.h"
#include "support/temp_dir.h"
#include "synth.h"
#include "toolkit/submend/best.h"
#include "toolkit/submend/settings.h"

namespace {

namespace fs = std::filesystem;
using namespace submend_test;
using kv::json::Json;
using submend::Diagnosis;

// Builds a diagnosis with only its cuts filled in. A span is start, end, kind and a remark; the
// manifest stores the first three.
Diagnosis cuts(std::vector<submend::CutSpan> spans) {
    Diagnosis d;
    d.cuts = std::move(spans);
    return d;
}

// Its take is 3 s long: tone, silence from 1.0 to 2.0, tone. The numbers expected in the tests
// follow from that layout.
class ApplyRepair : public ::testing::Test {
  protected:
    kv_test::TempDir dir{"submend-apply"};
    // These paths are built from one another in order of declaration, so the order of the members
    // matters.
    fs::path ep = dir.path / "ep";
    fs::path out = ep / "output";
    fs::path wav = out / "07.wav";
    fs::path srt = out / "_srt" / "07.srt";
    fs::path backup = out / "_pre_submend";
    fs::path manifest = backup / "submend_manifest.json";
    // Copied before SetUp loads the episode's settings; TearDown puts it back.
    submend::Settings saved = submend::settings();
    std::optional<kv::clock::ScopedFixedClock> clock;

    // The time zone is pinned together with the clock, so the stamps in the manifest come out the
    // same on any machine.
    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        submend::set_settings(submend::load(ep.string()));
        fs::create_directories(out);
        write_take(wav, {tone(1.0), quiet(1.0), tone(1.0)});
        kv_test::spit(srt, "abc");
        clock.emplace(kv::clock::from_seconds(1772368496));  // 2026-03-01 12:34:56 UTC
    }
    void TearDown() override { submend::set_settings(saved); }
    std::optional<submend::RepairResult> apply(const Diagnosis& d) {
        return submend::apply_repair(wav, d, std::nullopt, std::nullopt, srt);
    }
};

TEST_F(ApplyRepair, NothingToCutTouchesNothing) {
    // No cut is reported as an empty optional, not as a result with zero cuts, and not even the
    // backup folder is made.
    EXPECT_FALSE(apply(Diagnosis{}));
    EXPECT_FALSE(fs::exists(backup));
}

TEST_F(ApplyRepair, TheManifestInItsStoredForm) {
    const auto r = apply(cuts({{1.2, 1.7, "GAP", "a pause"}}));
    ASSERT_TRUE(r);
    // The stored text is compared byte for byte. 2.5 s at 16000 frames of 2 bytes make 80000, plus
    // a 44-byte header: 80044. Speech stays at 2.0 because the cut lies wholly in the silence. The
    // hash is the start of the SHA-1 of "abc", the transcript's content.
    EXPECT_EQ(kv_test::slurp(manifest), R"({
 "07": {
  "repairs": [
   {
    "srt_sha": "a9993e364706816a",
    "cuts": [
     [
      1.2,
      1.7,
      "GAP"
     ]
    ],
    "removed_s": 0.5,
    "dur": [
     3.0,
     2.5
    ],
    "speech": [
     2.0,
     2.0
    ],
    "when": "2026-03-01T12:34:56"
   }
  ],
  "post_bytes": 80044,
  "srt_sha": "a9993e364706816a"
 }
})");
    EXPECT_DOUBLE_EQ(r->dur_after, 2.5);
    EXPECT_EQ(r->backup, (backup / "07.wav").string());
}

TEST_F(ApplyRepair, TwoCutsKeepTheFirstBackupAndBothRecords) {
    const std::string uncut = kv_test::slurp(wav);
    ASSERT_TRUE(apply(cuts({{1.2, 1.5, "GAP", "x"}})));
    const auto second = apply(cuts({{0.2, 0.4, "EXTRA", "y"}}));
    ASSERT_TRUE(second);
    // The second repair must not overwrite the backup with a take that has already been cut, or
    // the original audio would be lost.
    EXPECT_EQ(kv_test::slurp(backup / "07.wav"), uncut);
    const Json m = kv::json::load(manifest);
    ASSERT_EQ(m["07"]["repairs"].size(), 2u);
    EXPECT_EQ(m["07"]["repairs"][0]["cuts"][0][2], "GAP");
    EXPECT_EQ(m["07"]["repairs"][1]["cuts"][0][2], "EXTRA");
    // The second record starts from the shortened take: 3.0 - 0.3 = 2.7, then 2.7 - 0.2 = 2.5.
    EXPECT_EQ(m["07"]["repairs"][1]["dur"], Json::array({2.7, 2.5}));
    EXPECT_EQ(m["07"]["post_bytes"], kv::fs::file_size(wav));
    // The span from 0.2 to 0.4 lies in the first tone, so all of it counts as lost speech.
    EXPECT_NEAR(second->speech_before - second->speech_after, 0.2, 1e-9);
    EXPECT_EQ(kv_test::slurp(manifest).back(), '}');
    EXPECT_FALSE(fs::exists(backup / "07.wav.submend.tmp"));
}

// The union removes 0.1 to 0.2, 0.5 to 2.0 and 2.8 to the end at 3.0, together 1.8 s of 3.0. The
// totals by kind add the stated lengths instead, so they may exceed what the take really lost.
TEST_F(ApplyRepair, AccountingOfOverlapsOverrunsAndOtherKinds) {
    const auto r = apply(cuts({{0.5, 1.5, "EXTRA", "a"},
                               {1.0, 2.0, "EXTRA", "b"},
                               {2.8, 3.5, "GAP", "c"},
                               {0.1, 0.2, "BREATH", "d"}}));
    ASSERT_TRUE(r);
    EXPECT_DOUBLE_EQ(r->extra_s, 2.0);  // each span at its stated length
    EXPECT_NEAR(r->gap_s, 0.7, 1e-12);
    EXPECT_NEAR(r->dur_after, 1.2, 1e-12);  // the take loses only the union, up to its end
    // Of the two EXTRA spans only 0.5 to 1.0 holds tone; of the GAP span it is 2.8 to 3.0.
    EXPECT_NEAR(r->extra_speech_removed, 0.5, 1e-12);
    EXPECT_NEAR(r->gap_speech_removed, 0.2, 1e-12);
    // The BREATH span is cut and counted, but enters neither total: removed_s is 2.0 + 0.7 = 2.7.
    EXPECT_EQ(r->n_cuts, 4);
    const Json rec = kv::json::load(manifest)["07"]["repairs"][0];
    EXPECT_EQ(rec["cuts"].size(), 4u);
    EXPECT_EQ(rec["removed_s"], 2.7);
}

TEST_F(ApplyRepair, ADamagedManifestIsSetAsideAndTheCutStands) {
    struct Case {
        const char* name;
        std::string stored;
        bool aside;
    };
    // A file that is no JSON object is moved aside whole. A single malformed entry is replaced in
    // place, and the entries of other takes survive.
    const Case cases[] = {
        {"not JSON", "{\"05\": {\"repairs\": [", true},
        {"not an object", "[1, 2]", true},
        {"a take whose repairs are no list",
         R"({"05": {"repairs": [], "post_bytes": 1, "srt_sha": ""}, "07": {"repairs": "x"}})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The manifest lives inside the backup folder, so the folder is cleared before the damaged
        // text is written. The take is rewritten too, because the last case shortened it.
        fs::remove_all(backup);
        write_take(wav, {tone(1.0), quiet(1.0), tone(1.0)});
        kv_test::spit(manifest, c.stored);
        const auto r = apply(cuts({{1.2, 1.5, "GAP", "x"}}));
        ASSERT_TRUE(r);
        EXPECT_NEAR(submend::Chunk(wav).dur, 2.7, 1e-12);
        const Json m = kv::json::load(manifest);
        EXPECT_EQ(m["07"]["repairs"].size(), 1u);
        EXPECT_EQ(m.contains("05"), !c.aside);
        const fs::path aside = manifest.string() + ".damaged-20260301-123456";
        EXPECT_EQ(fs::exists(aside), c.aside);
        if (c.aside) {
            // The damaged file keeps its bytes, so it can still be recovered by hand.
            EXPECT_EQ(kv_test::slurp(aside), c.stored);
        }
    }
}

TEST_F(ApplyRepair, OwnBackupFolderManifestStaysAtItsPlace) {
    const fs::path elsewhere = dir.path / "kept";
    // The third argument moves only the audio backup; the manifest stays in the default folder.
    ASSERT_TRUE(submend::apply_repair(wav, cuts({{1.2, 1.5, "GAP", "x"}}), elsewhere));
    EXPECT_TRUE(fs::exists(elsewhere / "07.wav"));
    const Json m = kv::json::load(manifest);
    EXPECT_EQ(m["07"]["srt_sha"], "");  // no transcript named
}

TEST_F(ApplyRepair, AnUnreadableTakeFailsBeforeAnythingIsMade) {
    // The take does not exist, so reading it must fail before the backup folder is created.
    EXPECT_THROW(submend::apply_repair(out / "09.wav", cuts({{0.1, 0.5, "GAP", "x"}})), std::exception);
    EXPECT_FALSE(fs::exists(backup));
}

TEST(Sha, FirstSixteenHexDigits) {
    kv_test::TempDir dir{"submend-sha"};
    kv_test::spit(dir.path / "a", "abc");
    EXPECT_EQ(submend::sha(dir.path / "a"), "a9993e364706816a");
    EXPECT_EQ(submend::sha(dir.path / "none"), "");
    // A missing file and a folder both give an empty string instead of an exception.
    EXPECT_EQ(submend::sha(dir.path), "");
}

// Shares its name with the map type, which is why the member below is written with its namespace.
class BestTakes : public ::testing::Test {
  protected:
    kv_test::TempDir dir{"submend-best"};
    fs::path best_dir = dir.path / "_best";
    fs::path wav = dir.path / "07.wav";
    fs::path srt = dir.path / "_srt" / "07.srt";
    submend::BestTakes best;
    // Puts a new take in place. Without a transcript the old file is removed, so that the text of
    // an earlier take is not left beside the new audio.
    void take(const std::string& audio, const std::optional<std::string>& heard) {
        kv_test::spit(wav, audio);
        if (heard)
            kv_test::spit(srt, *heard);
        else
            fs::remove(srt);
    }
    bool remember(std::optional<double> score) {
        return submend::remember_best(best_dir, 7, score, wav, srt, best);
    }
    std::optional<double> restore(std::optional<double> now) {
        return submend::restore_best(best_dir, 7, now, wav, srt, best);
    }
};

TEST_F(BestTakes, BetterScoresReplaceTheKeptCopyTiesDoNot) {
    take("take one", "heard one");
    // A take without a score is not kept, even when nothing has been kept yet.
    EXPECT_FALSE(remember(std::nullopt));
    EXPECT_TRUE(remember(0.5));
    EXPECT_EQ(best[7], std::pair(0.5, (best_dir / "07.wav").string()));
    take("take two", "heard two");
    EXPECT_FALSE(remember(0.5));
    EXPECT_EQ(kv_test::slurp(best_dir / "07.wav"), "take one");
    take("take three", "heard three");
    EXPECT_TRUE(remember(0.6));
    EXPECT_EQ(kv_test::slurp(best_dir / "07.srt"), "heard three");

    take("take four", "heard four");
    EXPECT_FALSE(restore(0.6));  // a tie keeps the take in place
    EXPECT_EQ(kv_test::slurp(wav), "take four");
    // The kept score of 0.6 beats 0.4, so audio and transcript both come back and the kept score
    // is returned.
    EXPECT_EQ(restore(0.4), 0.6);
    EXPECT_EQ(kv_test::slurp(wav), "take three");
    EXPECT_EQ(kv_test::slurp(srt), "heard three");
    take("take five", "heard five");
    // A current take without a score loses to any kept one.
    EXPECT_EQ(restore(std::nullopt), 0.6);
    EXPECT_EQ(kv_test::slurp(wav), "take three");
    EXPECT_FALSE(submend::restore_best(best_dir, 8, std::nullopt, wav, srt, best));  // never kept
}

TEST_F(BestTakes, AMissingKeptCopyLeavesTheTake) {
    take("take one", "heard one");
    ASSERT_TRUE(remember(0.5));
    fs::remove(best_dir / "07.wav");
    take("take two", "heard two");
    // The map still lists the take at 0.5, but its file is gone, so nothing is restored and the
    // current take is not touched.
    EXPECT_FALSE(restore(0.1));
    EXPECT_EQ(kv_test::slurp(wav), "take two");
    fs::remove(wav);
    EXPECT_FALSE(submend::remember_best(best_dir, 9, 1.0, wav, srt, best));  // no take
}

TEST_F(BestTakes, NoTranscriptOfAnotherTakeComesBack) {
    take("take one", "heard one");
    ASSERT_TRUE(remember(0.5));
    take("take two", std::nullopt);  // better, but never heard
    ASSERT_TRUE(remember(0.7));
    // Keeping the second take has to delete the first one's transcript, or a restore would pair
    // the new audio with the wrong text.
    EXPECT_FALSE(fs::exists(best_dir / "07.srt"));
    take("take three", "heard three");
    EXPECT_EQ(restore(0.2), 0.7);
    EXPECT_EQ(kv_test::slurp(wav), "take two");
    EXPECT_EQ(kv_test::slurp(srt), "heard three");  // left as it was, never the first take's
}

}  // namespace
