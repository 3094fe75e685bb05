/*
 * Pins how a narrated take is judged against its script, using synthetic tones and silences with
 * hand-written cues in place of real speech. The path has two steps: classify compares script,
 * cues and loudness and records faults, cuts and notes; decide then turns that record into PASS,
 * CUT or REGENERATE with reasons. The Classify and Decide tests drive one step each, and the
 * Diagnose tests run the whole path from a wav and an srt on disk. Expected messages are compared
 * word for word, so rewording one in the tool breaks a test here.
 */
#include "toolkit/submend/verdict.h"

#include <gtest/gtest.h>

#include "common/text.h"
#include "support/temp_dir.h"
#include "synth.h"
#include "toolkit/submend/settings.h"

namespace {

namespace fs = std::filesystem;
using namespace submend_test;
using submend::Cue;
using submend::CutSpan;
using submend::Diagnosis;

// The word counts matter: A has 6 words and B has 5, so the script has 11. Length ratios and the
// 3-word floors in the tests below depend on them.
const std::string A = "The river runs cold in spring.";
const std::string B = "Herons wait at the edge.";
const std::string SCRIPT = A + " " + B;
const std::string X = "And so it goes on.";  // words the script does not have

// The expected part of an EXTRA record; its times are not compared. In the table why_not is empty
// exactly when cuttable is true.
struct Extra {
    bool cuttable;
    std::string text, why_not;
};
// An expected GAP record in seconds. The flag tells whether the pause got a cut of its own, not
// whether it was reported.
struct Gap {
    double start, end;
    bool cut;
};

struct ClassifyCase {
    const char* name;
    std::vector<Piece> take;
    std::vector<Cue> cues;
    // Empty leaves classify on its default limits, where a 0.66 s pause is a GAP and a 0.64 s one
    // is not, and the GAP is cut back to 0.45 s. A value replaces these: with 0.3 the 0.66 s pause
    // shrinks to 0.30 s, and the tail after the last cue, allowed 0.4 s more, to 0.70 s.
    std::optional<double> max_pause;
    // The text of fault_str(): fault names joined with '+', or "none" when there are none.
    std::string faults;
    // Start and end in seconds, the fault the cut repairs, and its description. An EXTRA cut
    // reaches 0.03 s into the silence on both sides, so a tone from 0.3 to 2.0 s gives 0.27 to
    // 2.03.
    std::vector<CutSpan> cuts;
    std::vector<std::string> notes;
    std::vector<Extra> extra;
    // Start and end are those of the whole silence, not of the part to be removed: a silence from
    // 2.04 to 2.70 s stands here while its cut is 2.265 to 2.475.
    std::vector<Gap> gaps;
};

// The take's words as the tones of the fixture: A from 0.3 to 2.0 s, B after a pause.
const std::vector<Piece> PLAIN = {quiet(0.3), tone(1.7), quiet(0.5), tone(1.7), quiet(0.6)};
// Times follow from adding up the pieces of PLAIN: the first tone ends at 0.3 + 1.7 = 2.0, the
// second runs from 2.5 to 4.2, and the take ends at 4.8 s. A case that changes a piece must move
// the later cues with it.
const std::vector<Cue> PLAIN_CUES = {{0.3, 2.0, A}, {2.5, 4.2, B}};

std::vector<ClassifyCase> classify_cases() {
    // A GAP cut is taken from the middle of the silence, so that half the allowed pause stays on
    // either side. For 2.04 to 2.70 s and a cap of 0.45 s, 0.21 s must go; the middle is 2.37,
    // which gives 2.265 to 2.475. With a cap of 0.3 s, 0.36 s goes, from 2.19 to 2.55. The tail
    // from 4.4 to 5.4 s loses 0.30 s around 4.9, from 4.75 to 5.05.
    return {
        {"a repeated sentence heard as a cue of its own is cut from silence to silence",
         {quiet(0.3), tone(1.7), quiet(0.5), tone(1.7), quiet(0.5), tone(1.7), quiet(0.6)},
         {{0.3, 2.0, A}, {2.5, 4.2, A}, {4.7, 6.4, B}},
         {},
         "EXTRA",
         {{0.27, 2.03, "EXTRA", "not in the script here: '" + A + "'"}},
         {},
         {{true, A, ""}},
         {}},
        {"a one-word cue is left alone with a note",
         {quiet(0.3), tone(1.7), quiet(0.1), tone(0.2), quiet(0.2), tone(1.7), quiet(0.6)},
         {{0.3, 2.0, A}, {2.1, 2.3, "um"}, {2.5, 4.2, B}},
         {},
         "none",
         {},
         {"single stray word 'um' at 2.10-2.30s left alone (under the 2-word EXTRA floor - almost always a "
          "breathed article)"},
         {},
         {}},
        {"cues over digital silence are a note",
         {quiet(0.3), tone(1.7), quiet(0.5), tone(1.7), quiet(1.0)},
         {{0.3, 2.0, A}, {2.5, 4.2, B}, {4.3, 4.7, "thank you for watching"}},
         {},
         "none",
         {},
         {"cue(s) 3 hold no audio at 4.30-4.70s - Whisper hallucinated over the pad, nothing to cut: 'thank "
          "you for "
          "watching'"},
         {},
         {}},
        {"two inserted words inside a cue of script words are never cut",
         PLAIN,
         {{0.3, 2.0, A}, {2.5, 4.2, "Herons wait at the edge quite still."}},
         {},
         "EXTRA",
         {},
         {},
         {{false, "quite still",
           "shares its cue with script words - cutting it would take narration with it"}},
         {}},
        {"one inserted word there is nothing at all",
         PLAIN,
         {{0.3, 2.0, A}, {2.5, 4.2, "Herons wait at the edge still."}},
         {},
         "none",
         {},
         {},
         {},
         {}},
        {"a cut end whose only silence begins after the next cue starts is no cut",
         {quiet(0.3), tone(1.7), quiet(0.5), tone(1.8), quiet(0.15), tone(1.45), quiet(0.6)},
         {{0.3, 2.0, A}, {2.5, 4.2, X}, {4.25, 5.9, B}},
         {},
         "EXTRA",
         {},
         {},
         {{false, X, "no clean silent boundary to cut on"}},
         {}},
        {"a silent run of 0.66 s between cues is cut back to the cap",
         {quiet(0.3), tone(1.74), quiet(0.66), tone(1.7), quiet(1.0)},
         {{0.3, 2.0, A}, {2.7, 4.4, B}},
         {},
         "GAP",
         {{2.265, 2.475, "GAP", "0.66s of nothing between cue 1 and 2, cut back to 0.45s"}},
         {},
         {},
         {{2.04, 2.70, true}}},
        {"a silent run of 0.64 s is no GAP",
         {quiet(0.3), tone(1.76), quiet(0.64), tone(1.7), quiet(1.0)},
         {{0.3, 2.0, A}, {2.7, 4.4, B}},
         {},
         "none",
         {},
         {},
         {},
         {}},
        {"a pause cap of 0.3 s cuts pauses to it and the tail to 0.7 s",
         {quiet(0.3), tone(1.74), quiet(0.66), tone(1.7), quiet(1.0)},
         {{0.3, 2.0, A}, {2.7, 4.4, B}},
         0.3,
         "GAP",
         {{2.19, 2.55, "GAP", "0.66s of nothing between cue 1 and 2, cut back to 0.30s"},
          {4.75, 5.05, "GAP",
           "1.00s of nothing after the last cue (holds the 0.4s inter-chunk pad), cut back to 0.70s"}},
         {},
         {},
         {{2.04, 2.70, true}, {4.4, 5.4, true}}},
        {"sound no cue covers inside a long pause is a note",
         {quiet(0.3), tone(1.7), quiet(0.4), tone(0.4), quiet(0.4), tone(1.7), quiet(0.6)},
         {{0.3, 2.0, A}, {3.2, 4.9, B}},
         {},
         "none",
         {},
         {"1.20s gap between cue 1 and 2 holds 0.40s of UNTRANSCRIBED audio - left in place, check this "
          "chunk by "
          "ear"},
         {},
         {}},
        {"a long pause inside an EXTRA cut is a GAP without a cut",
         {quiet(0.3), tone(1.7), quiet(0.5), tone(0.8), quiet(0.8), tone(0.9), quiet(0.5), tone(1.7),
          quiet(0.6)},
         {{0.3, 2.0, A}, {2.5, 3.3, "and so it"}, {4.1, 5.0, "goes on and on."}, {5.5, 7.2, B}},
         {},
         "EXTRA+GAP",
         {{2.47, 5.03, "EXTRA", "not in the script here: 'and so it goes on and on.'"}},
         {},
         {{true, "and so it goes on and on.", ""}},
         {{3.3, 4.1, false}}},
        {"no cues: the whole script is missing and no pause is looked at",
         PLAIN,
         {},
         {},
         "MISSING",
         {},
         {},
         {},
         {}},
        {"runs under their floors are notes",
         PLAIN,
         {{0.3, 2.0, "The river runs cold."}, {2.5, 4.2, "Herons wait at the shore."}},
         {},
         "none",
         {},
         {"2 script word(s) not transcribed ('in spring') - under the 3-word floor, left to the sim/len "
          "backstop",
          "'edge' heard as 'shore' - under the 3-word floor, left to the backstop"},
         {},
         {}},
    };
}

TEST(Classify, FixturesToFaultsCutsAndNotes) {
    kv_test::TempDir dir{"submend-classify"};
    for (const auto& c : classify_cases()) {
        SCOPED_TRACE(c.name);
        // The same wav is rewritten for every case, so the chunk has to be built anew from it each
        // time round.
        const submend::Chunk ch(write_take(dir.path / "07.wav", c.take));
        const auto p = ch.rms_profile();
        const Diagnosis d = submend::classify(SCRIPT, c.cues, p.levels, p.fl, ch.sr, ch.dur, c.max_pause);
        EXPECT_EQ(d.fault_str(), c.faults);
        // The counts are asserted because the loops below index both vectors. A mismatch ends the
        // whole test, so the cases after it in the table do not run, while a failed EXPECT lets
        // them go on.
        ASSERT_EQ(d.cuts.size(), c.cuts.size());
        for (std::size_t k = 0; k < c.cuts.size(); ++k) {
            EXPECT_NEAR(std::get<0>(d.cuts[k]), std::get<0>(c.cuts[k]), 1e-9);
            EXPECT_NEAR(std::get<1>(d.cuts[k]), std::get<1>(c.cuts[k]), 1e-9);
            EXPECT_EQ(std::get<2>(d.cuts[k]), std::get<2>(c.cuts[k]));
            EXPECT_EQ(std::get<3>(d.cuts[k]), std::get<3>(c.cuts[k]));
        }
        EXPECT_EQ(d.notes, c.notes);
        ASSERT_EQ(d.extra.size(), c.extra.size());
        for (std::size_t k = 0; k < c.extra.size(); ++k) {
            EXPECT_EQ(d.extra[k].cuttable, c.extra[k].cuttable);
            EXPECT_EQ(d.extra[k].text, c.extra[k].text);
            EXPECT_EQ(d.extra[k].why_not, c.extra[k].why_not);
        }
        ASSERT_EQ(d.gaps.size(), c.gaps.size());
        for (std::size_t k = 0; k < c.gaps.size(); ++k) {
            EXPECT_NEAR(d.gaps[k].start, c.gaps[k].start, 1e-9);
            EXPECT_NEAR(d.gaps[k].end, c.gaps[k].end, 1e-9);
            EXPECT_EQ(d.gaps[k].cut_start.has_value(), c.gaps[k].cut);
        }
        // Even with faults found, classify leaves the verdict at PASS with no reasons; only decide
        // changes them.
        EXPECT_EQ(d.verdict, "PASS");
        EXPECT_TRUE(d.reasons.empty());
        // Counts the cues handed in, including those that end up as a mere note, such as the one
        // over silence.
        EXPECT_EQ(d.n_cues, static_cast<int>(c.cues.size()));
    }
}

TEST(Classify, ScoresAfterTheExtraCutAreOfTheKeptCues) {
    kv_test::TempDir dir{"submend-classify"};
    const auto cases = classify_cases();
    // Relies on the repeated sentence being the first case of the table; a case put in front of it
    // would break the numbers below.
    const auto& c = cases[0];
    const submend::Chunk ch(write_take(dir.path / "07.wav", c.take));
    const auto p = ch.rms_profile();
    const Diagnosis d = submend::classify(SCRIPT, c.cues, p.levels, p.fl, ch.sr, ch.dur);
    // The raw score lies under the 0.93 that decide asks for, yet the same take ends as CUT in the
    // Diagnose tests, because the score after the cut is what counts there.
    EXPECT_LT(d.sim, 0.93);
    EXPECT_DOUBLE_EQ(d.sim_after, 1.0);
    EXPECT_DOUBLE_EQ(d.lenr_after, 1.0);
    // The cues hold A twice and B once, 6 + 6 + 5 = 17 words against 11 in the script. Without the
    // repeat it is 11 against 11, hence the 1.0 above.
    EXPECT_NEAR(d.lenr, 17.0 / 11.0, 1e-12);
    // Three tones of 1.7 s, measured before anything is cut.
    EXPECT_NEAR(d.speech_before, 5.1, 1e-9);
    EXPECT_NEAR(d.dur, 7.0, 1e-9);
}

// A record as classify leaves it, to be decided.
Diagnosis record(std::string faults = "", double sim_after = 1.0, double lenr_after = 1.0) {
    Diagnosis d;
    // Must not be zero, since a record without cues is judged as an empty transcript whatever its
    // scores.
    d.n_cues = 2;
    // A round length makes the share of a cut easy to read: 3.5 s removed is 35 %.
    d.dur = 10.0;
    d.sim = d.sim_after = sim_after;
    d.lenr = d.lenr_after = lenr_after;
    // "EXTRA+GAP" becomes two faults. Empty pieces are skipped so that the default argument leaves
    // the fault set empty instead of holding a nameless fault.
    for (const auto& f : kv::text::split(faults, "+"))
        if (!f.empty()) d.faults.insert(f);
    return d;
}

TEST(Decide, RecordsToVerdictAndReasons) {
    struct Case {
        const char* name;
        Diagnosis d;
        // How many times the take has been cut before; 2 reaches the cap, 1 still allows a cut.
        int repairs_done;
        std::string verdict;
        std::vector<std::string> reasons;
    };
    std::vector<Case> cases;
    {
        Diagnosis d = record();
        d.n_cues = 0;
        cases.push_back({"an empty transcript", d, 0, "REGENERATE", {"SRT has no usable cue"}});
    }
    // Both limits are inclusive: 0.93 for similarity and 0.92 for length still pass.
    cases.push_back({"scores exactly on the thresholds pass", record("", 0.93, 0.92), 0, "PASS", {}});
    cases.push_back({"a low score with no run is scattered loss",
                     record("", 0.90),
                     0,
                     "REGENERATE",
                     {"scattered word loss under the 3-word run floor"}});
    {
        // The EXTRA has a cut ready, but 0.90 is the score expected after that cut, so cutting
        // could not save the take.
        Diagnosis d = record("EXTRA", 0.90);
        d.cuts = {{1.0, 2.0, "EXTRA", "x"}};
        cases.push_back({"the backstop overrides a planned cut",
                         d,
                         0,
                         "REGENERATE",
                         {"scattered word loss under the 3-word run floor"}});
    }
    {
        Diagnosis d = record("WRONG");
        // The reason quotes at most 50 characters of each side, so 60 are given to see the crop.
        // In the record the script's words come before the heard ones, while the message names the
        // heard ones first.
        const std::string heard(60, 'h'), said(60, 's');
        d.wrong = {{3, said, heard}};
        d.missing = {{4, "one two three four"}};
        d.faults.insert("MISSING");
        cases.push_back(
            {"missing and wrong runs, cut to their lengths",
             d,
             0,
             "REGENERATE",
             {"never spoke 4 script words: 'one two three four'",
              "said '" + heard.substr(0, 50) + "' where the script says '" + said.substr(0, 50) + "'"}});
    }
    {
        // With no cut planned at all, each uncuttable EXTRA gives a reason of its own, in the
        // order recorded.
        Diagnosis d = record("EXTRA");
        d.extra = {{1.0, 1.5, "the river", false, "no clean silent boundary to cut on"},
                   {3.0, 3.4, "quite still", false, "shares its cue"}};
        cases.push_back(
            {"every EXTRA uncuttable",
             d,
             0,
             "REGENERATE",
             {"EXTRA 'the river' at 1.00-1.50s cannot be cut safely (no clean silent boundary to cut on)",
              "EXTRA 'quite still' at 3.00-3.40s cannot be cut safely (shares its cue)"}});
    }
    {
        Diagnosis d = record("GAP");
        d.gaps = {{1.0, 2.0, std::nullopt, std::nullopt, "between cue 1 and 2"}};
        cases.push_back({"a GAP with no cut",
                         d,
                         0,
                         "REGENERATE",
                         {"GAP 1.00s between cue 1 and 2 cannot be cut safely"}});
    }
    cases.push_back({"a fault with nothing recorded to cut",
                     record("GAP"),
                     0,
                     "REGENERATE",
                     {"a fault was found but no span could be cut safely"}});
    {
        Diagnosis d = record("GAP");
        d.cuts = {{1.0, 1.5, "GAP", "x"}};
        cases.push_back(
            {"the repair cap",
             d,
             2,
             "REGENERATE",
             {"already repaired 2 time(s) - repair cap 2 reached, regenerating instead of cutting again"}});
        // The list holds a copy of the record, so the same one can be queued again with another
        // repair count.
        cases.push_back({"one repair under the cap", d, 1, "CUT", {"0.50s of GAP"}});
    }
    {
        Diagnosis d = record("EXTRA");
        d.cuts = {{1.0, 4.6, "EXTRA", "x"}};
        cases.push_back(
            {"a cut over 35 % of the take",
             d,
             0,
             "REGENERATE",
             {"the cut would remove 3.6s of a 10.0s chunk (36% > 35% limit) - that is a broken take, not "
              "a hiccup"}});
        // Changing the cuts here does not touch the case queued above. The limit is exclusive: 4.6
        // - 1.0 = 3.6 s is 36 % of 10 s and is refused, 3.5 s is exactly 35 % and is cut.
        d.cuts = {{1.0, 4.5, "EXTRA", "x"}};
        cases.push_back({"exactly 35 % may be cut", d, 0, "CUT", {"3.50s of EXTRA speech"}});
    }
    {
        // One usable cut is enough for CUT, even beside an EXTRA that cannot be cut. Seconds are
        // summed per fault, so the EXTRA is listed with 0.00 s.
        Diagnosis d = record("EXTRA+GAP");
        d.extra = {{1.0, 1.5, "the river", false, "no clean silent boundary to cut on"}};
        d.cuts = {{5.0, 5.25, "GAP", "x"}};
        cases.push_back(
            {"an uncuttable EXTRA beside a GAP cut", d, 0, "CUT", {"0.00s of EXTRA speech", "0.25s of GAP"}});
    }
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before the call because decide works on the record in place and returns a
        // reference to that same record.
        const std::size_t cuts = c.d.cuts.size();
        Diagnosis& out = submend::decide(c.d, c.repairs_done);
        EXPECT_EQ(&out, &c.d);
        EXPECT_EQ(c.d.verdict, c.verdict);
        EXPECT_EQ(c.d.reasons, c.reasons);
        EXPECT_EQ(c.d.cuts.size(), cuts);  // a REGENERATE keeps its planned cuts
    }
}

TEST(Decide, EmptyTranscriptAndBackstopRecords) {
    Diagnosis empty = record();
    empty.n_cues = 0;
    // A score of zero would also trip the coarse backstop; the empty notes checked below show that
    // the empty transcript is handled without it.
    empty.sim_after = 0.0;
    submend::decide(empty);
    EXPECT_EQ(empty.fault_str(), "MISSING");
    ASSERT_EQ(empty.missing.size(), 1u);
    EXPECT_EQ(empty.missing[0].text, "(empty transcript - the chunk says nothing at all)");
    EXPECT_TRUE(empty.notes.empty());

    Diagnosis low = record("", 0.9, 0.95);
    submend::decide(low);
    EXPECT_EQ(low.fault_str(), "MISSING");
    EXPECT_EQ(low.notes,
              std::vector<std::string>{"coarse backstop fired: sim=0.900 len=0.950 with no single long "
                                       "run - the losses are spread out, which is still lost narration"});
    // Similarity is perfect here, so the length ratio alone, just under 0.92, rejects the take.
    Diagnosis short_take = record("", 1.0, 0.91);
    EXPECT_EQ(submend::decide(short_take).verdict, "REGENERATE");
}

class Diagnose : public ::testing::Test {
  protected:
    // Must stay above the two paths, which are built from it in order of declaration. Each test
    // gets a new fixture and so a folder of its own.
    kv_test::TempDir dir{"submend-diagnose"};
    fs::path wav = dir.path / "07.wav";
    fs::path srt = dir.path / "_srt" / "07.srt";
    const std::vector<Piece> repeat = {quiet(0.3), tone(1.7), quiet(0.5), tone(1.7),
                                       quiet(0.5), tone(1.7), quiet(0.6)};
    const std::vector<Cue> repeat_cues = {{0.3, 2.0, A}, {2.5, 4.2, A}, {4.7, 6.4, B}};
};

TEST_F(Diagnose, NothingForWhatCannotBeJudged) {
    // Written first, so that in the next check the take is the only thing absent.
    write_srt(srt, PLAIN_CUES);
    EXPECT_FALSE(submend::diagnose(SCRIPT, srt, wav));  // no take
    write_take(wav, PLAIN);
    EXPECT_FALSE(submend::diagnose(SCRIPT, dir.path / "none.srt", wav));  // no subtitles
    EXPECT_FALSE(submend::diagnose(SCRIPT, dir.path / "none.srt", dir.path / "none.wav"));
    for (const auto& [bits, format] : {std::pair{8, 1}, {24, 1}, {32, 3}}) {
        write_header_take(wav, bits, format);
        EXPECT_FALSE(submend::diagnose(SCRIPT, srt, wav)) << bits << "-bit";
    }
    // The file has to go before a folder can be made under its name; the folder is then removed
    // again, which works because it is empty.
    fs::remove(wav);
    fs::create_directories(wav);
    EXPECT_FALSE(submend::diagnose(SCRIPT, srt, wav));  // a folder in its place
    fs::remove(wav);
    // A good take is put back so that the subtitles alone cause the throw. Absent subtitles give
    // an empty result, but a path that exists and cannot be read is an error.
    write_take(wav, PLAIN);
    fs::remove(srt);
    fs::create_directories(srt);
    EXPECT_THROW(submend::diagnose(SCRIPT, srt, wav), std::exception);  // subtitles that cannot be read
}

TEST_F(Diagnose, ARepeatIsCutUnlessTheCapIsReached) {
    write_take(wav, repeat);
    write_srt(srt, repeat_cues);
    const auto d = submend::diagnose(SCRIPT, srt, wav);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->verdict, "CUT");
    EXPECT_EQ(d->why(), "1.76s of EXTRA speech");
    // The last argument is the number of repairs already done. At the cap the verdict changes, but
    // the planned cuts stay in the record.
    const auto capped = submend::diagnose(SCRIPT, srt, wav, 2);
    ASSERT_TRUE(capped);
    EXPECT_EQ(capped->verdict, "REGENERATE");
    EXPECT_EQ(capped->cuts, d->cuts);
}

TEST_F(Diagnose, StereoTakesAreJudgedOnTheFirstChannel) {
    // Left: the plain take; right: loud noise everywhere, which would hide every pause.
    const std::string left = pcm16(PLAIN, 16000), right = pcm16({tone(4.8, 9000, 1000)}, 16000);
    std::string frames;
    // Builds stereo frames by taking one 2-byte sample from each side in turn. Both sides last 4.8
    // s, so the right one has a sample for every step.
    for (std::size_t k = 0; k + 1 < left.size(); k += 2) frames += left.substr(k, 2) + right.substr(k, 2);
    submend::write_pcm(wav, 2, 2, 16000, frames);
    write_srt(srt, PLAIN_CUES);
    const auto d = submend::diagnose(SCRIPT, srt, wav);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->verdict, "PASS");
    // Two tones of 1.7 s on the left; the right channel would have counted as 4.8 s of sound.
    EXPECT_NEAR(d->speech_before, 3.4, 1e-9);
}

TEST_F(Diagnose, DroppedCuesAreNotedAfterwards) {
    write_take(wav, PLAIN);
    // An empty subtitle file is still judged, as a take that says nothing, unlike an absent one,
    // which gives no result.
    kv_test::spit(srt, "");
    auto d = submend::diagnose(SCRIPT, srt, wav);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->verdict, "REGENERATE");
    EXPECT_EQ(d->reasons, std::vector<std::string>{"SRT has no usable cue"});

    // Six words in 0.08 s is 75 words a second and three in 0.02 s is 150, both too fast for
    // speech. With both cues dropped none is left, so the take counts as an empty transcript.
    write_srt(srt, {{0.30, 0.38, "one two three four five six"}, {0.5, 0.52, "alpha beta gamma"}});
    d = submend::diagnose(SCRIPT, srt, wav);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->n_cues, 0);
    EXPECT_EQ(d->verdict, "REGENERATE");
    ASSERT_GE(d->notes.size(), 2u);
    // Notes on dropped cues are appended last, in cue order, so they are looked up from the end
    // whatever notes come before them.
    EXPECT_EQ(d->notes[d->notes.size() - 2],
              "Whisper cue dropped as physically impossible (75 words/s at 0.30-0.38s): 'one two three four "
              "five six' "
              "- transcriber noise, not audio");
    EXPECT_EQ(
        d->notes.back(),
        "Whisper cue dropped as physically impossible (150 words/s at 0.50-0.52s): 'alpha beta gamma' - "
        "transcriber noise, not audio");
}

TEST_F(Diagnose, TheModuleCapIsReadAtCallTime) {
    write_take(wav, {quiet(0.3), tone(1.7), quiet(0.56), tone(1.7), quiet(0.6)});
    write_srt(srt, {{0.3, 2.0, A}, {2.56, 4.26, B}});
    EXPECT_EQ(submend::diagnose(SCRIPT, srt, wav)->verdict, "PASS");
    submend::Settings s = submend::settings();
    const submend::Settings saved = s;
    s.MAX_PAUSE = 0.3;
    submend::set_settings(s);
    const auto d = submend::diagnose(SCRIPT, srt, wav);
    // Restored before any assertion, because a failed ASSERT leaves the test at once and the
    // changed limit would carry over into later tests.
    submend::set_settings(saved);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->fault_str(), "GAP");
    // Only the 0.56 s pause is cut: the 0.6 s tail stays under the 0.3 + 0.4 = 0.7 s allowed after
    // the last cue.
    ASSERT_EQ(d->cuts.size(), 1u);
    EXPECT_EQ(std::get<3>(d->cuts[0]), "0.56s of nothing between cue 1 and 2, cut back to 0.30s");
}

}  // namespace
