// The narration as subtitle cues: the SRT reading, one chunk's transcript, the speech guard, the stretch to
// the master, the per-chunk fallback, and the whole-episode transcript mended by the real repair branch.

#include "support/capture.h"
#include "toolkit/montager/episode.h"

namespace montager_test {
namespace {

using montager::Cue;

// Builds one cue block without a number line. The blank line at its end is what closes the cue, so
// blocks can be strung together; Mend puts its own numbers in front.
std::string srt(double a, double b, const std::string& text) {
    auto ts = [](double t) {
        // The added half makes the cast round to the nearest millisecond instead of cutting, so a
        // product that lands just under 800 still gives 800. This holds for times that are not
        // negative.
        const int ms = static_cast<int>(t * 1000 + 0.5);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d,%03d", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                      ms % 1000);
        return std::string(buf);
    };
    return ts(a) + " --> " + ts(b) + "\n" + text + "\n\n";
}

void expect_cues(const std::vector<Cue>& got, const std::vector<Cue>& want) {
    // On unequal sizes the assertion leaves this helper, so the loop never indexes past the
    // shorter list; the calling test itself goes on.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].start, want[i].start, 1e-9) << i;
        EXPECT_NEAR(got[i].end, want[i].end, 1e-9) << i;
        EXPECT_EQ(got[i].text, want[i].text) << i;
    }
}

TEST(SrtTime, ReadsHoursMinutesAndSeconds) {
    // Seconds take a comma or a point, hours and minutes must be whole, and spaces around a part
    // are let through. "00:01:23,456" is 60 + 23.456 = 83.456. Two parts, text after the time, inf
    // and nan give no value.
    const std::pair<const char*, std::optional<double>> rows[] = {
        {"00:01:23,456", 83.456}, {" 00:00:05.5 ", 5.5},   {"1:2:3", 3723.0},      {" 1 : 2 : 3 ", 3723.0},
        {"01:23,456", std::nullopt}, {"aa:00:01", std::nullopt}, {"00:00:02,000 X1:100", std::nullopt},
        {"", std::nullopt},          {"00:00:inf", std::nullopt}, {"00:00:nan", std::nullopt},
        {"00:00:1,5,0", std::nullopt}, {"1.5:00:00", std::nullopt},
    };
    for (const auto& [tok, want] : rows) {
        const auto got = montager::_srt_time(tok);
        ASSERT_EQ(got.has_value(), want.has_value()) << tok;
        if (want) {
            EXPECT_DOUBLE_EQ(*got, *want) << tok;
        }
    }
}

class Cues : public Episode {
  protected:
    Cues() { start(); }
    // Overwrites the same t.srt for each row. That works because _parse_srt reads the file at
    // every call, unlike _srt_cues, which keeps its first answer.
    std::vector<Cue> parse(const std::string& text) {
        write("t.srt", text);
        return montager::_parse_srt(ep / "t.srt");
    }
};

TEST_F(Cues, AnSrtTextReadsAsItsCues) {
    struct Row {
        std::string text;
        std::vector<Cue> cues;
    };
    // A start that cannot be read loses the cue, while an end that cannot be read becomes the
    // start plus 3 seconds (1.0 gives 4.0). A blank or whitespace line closes a cue; without one,
    // the next number and timing line become text. A second arrow is ignored. The byte \xff is
    // dropped, U+2028 counts as a line break, and cues stay in file order. The literal is split
    // after \xff because the f that follows would otherwise be read as part of the escape.
    const Row rows[] = {
        {"1\n00:00:01,000 --> 00:00:02,500\nHello\nworld\n\n", {{1.0, 2.5, "Hello world"}}},
        {"00:00:01,000 --> 00:00:02,000 X1:100\nA\n", {{1.0, 4.0, "A"}}},
        {"00:00:01,000 -->\nA\n", {{1.0, 4.0, "A"}}},
        {"00:00:01,000 --> 00:00:inf\nA\n", {{1.0, 4.0, "A"}}},
        {"xx --> 00:00:02,000\nLost\n\n00:00:05,000 --> 00:00:06,000\nKept\n", {{5.0, 6.0, "Kept"}}},
        {"00:00:inf --> 00:00:02,000\nLost\n", {}},
        {"00:00:01,000 --> 00:00:02,000\nA\n2\n00:00:03,000 --> 00:00:04,000\nB\n",
         {{1.0, 2.0, "A 2 00:00:03,000 --> 00:00:04,000 B"}}},
        {"00:00:01,000 --> 00:00:02,000\n\nText\n", {{1.0, 2.0, ""}}},
        {"00:00:01,000 --> 00:00:02,000 --> 00:00:09,000\n  A  \n \t \nB\n", {{1.0, 2.0, "A"}}},
        {"00:00:01,000 --> 00:00:02,000\r\nca\xff" "f\xc3\xa9\xe2\x80\xa8next\r\rNot\n", {{1.0, 2.0, "café next"}}},
        {"00:00:03,000 --> 00:00:04,000\nLate\n\n00:00:01,000 --> 00:00:02,000\nEarly\n",
         {{3.0, 4.0, "Late"}, {1.0, 2.0, "Early"}}},
        {"", {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        expect_cues(parse(r.text), r.cues);
    }
    EXPECT_TRUE(montager::_parse_srt(ep / "none.srt").empty());
}

TEST_F(Cues, OneChunksTranscriptIsReadOnce) {
    // Names are padded to two digits and grow beyond that: chunk 7 reads 07.srt, chunk 100 reads
    // 100.srt.
    write("output/_srt/07.srt", srt(1, 2, "seven"));
    write("output/_srt/100.srt", srt(3, 4, "hundred"));
    EXPECT_EQ(montager::_srt_cues(7).at(0).text, "seven");
    EXPECT_EQ(montager::_srt_cues(100).at(0).text, "hundred");
    EXPECT_TRUE(montager::_srt_cues(8).empty());
    write("output/_srt/08.srt", srt(1, 2, "late"));
    write("output/_srt/07.srt", srt(1, 2, "changed"));
    // The earlier miss is remembered too, so a transcript written after the first look at chunk 8
    // is not seen.
    EXPECT_TRUE(montager::_srt_cues(8).empty());
    EXPECT_EQ(montager::_srt_cues(7).at(0).text, "seven");
}

TEST_F(Cues, WordsAreRunsOfWordCharactersAndApostrophes) {
    // "it's a 3-metre eel" gives it's, a, 3, metre and eel: the hyphen splits, the apostrophe does
    // not. An underscore joins, ü is a letter, and a bare run of apostrophes counts as one word.
    const std::pair<const char*, int> rows[] = {
        {"it's a 3-metre eel", 5}, {"", 0}, {"...", 0}, {"snake_bird über", 2}, {"'' -", 1},
    };
    for (const auto& [t, n] : rows) EXPECT_EQ(montager::_cue_words(t), n) << t;
}

TEST_F(Cues, TheScriptsChunkTextsAreReadOnce) {
    // The byte order mark is dropped and the text before the first heading becomes entry 0. A
    // heading may be indented, in lower case and followed by a title. Chunk 3 has no text and adds
    // no entry.
    write("script.txt", "\xEF\xBB\xBF" "The Night River\n\nCHUNK 1\nFirst words.\n  chunk 2 - the river\nSecond.\n"
                        "CHUNK 3\n\n");
    const std::vector<std::string> want = {"The Night River", "First words.", "Second."};
    EXPECT_EQ(montager::_chunk_texts(), want);
    write("script.txt", "CHUNK 1\nOther.\n");
    EXPECT_EQ(montager::_chunk_texts(), want);
}

TEST_F(Cues, AScriptThatIsNotUtf8IsAnErrorAndAMissingOneIsEmpty) {
    EXPECT_TRUE(montager::_chunk_texts().empty());
    // Chunk texts are kept after a read, so the state is reset before the bad script is tried. The
    // lone \xe9 before a newline is not valid UTF-8.
    montager::_reset();
    start();
    write("script.txt", "CHUNK 1\ncaf\xe9\n");
    EXPECT_THROW(montager::_chunk_texts(), std::runtime_error);
}

TEST_F(Cues, TheSpeechGuardDropsCuesTooFastToBeSpeech) {
    Env without{"KV_TOOLKIT_WITHOUT", "submend"};
    // Six words in half a second are 12 a second and go; seven in one second stay. Cues with words
    // but a zero or negative length go as well, while those with no words stay whatever their
    // length. The survivors keep file order, and the factor 2.0 passed below does not touch
    // whole-episode times.
    write("output/episode_final.srt", srt(10.0, 10.5, "one two three four five six") +
                                          srt(11.0, 12.0, "one two three four five six seven") +
                                          srt(13.0, 13.0, "two words") + srt(5.0, 5.0, "...") +
                                          srt(14.0, 13.0, "backwards") + srt(15.0, 15.0, ""));
    expect_cues(montager::all_cues({{1, 0.0}}, 2.0),
                {{11.0, 12.0, "one two three four five six seven"}, {5.0, 5.0, "..."}, {15.0, 15.0, ""}});
}

TEST_F(Cues, TheWholeEpisodeTranscriptIsStretchedToTheMaster) {
    Env without{"KV_TOOLKIT_WITHOUT", "submend"};
    write("output/episode_final.srt", srt(50.0, 52.0, "the river rises"));
    write_wav(ep / "output/episode_final.wav", 100.0);
    EXPECT_EQ(montager::all_cues({}, 1.0).at(0).start, 50.0);  // no master at start: its own times
    write_wav(ep / "output/episode_final_master.wav", 101.0);
    // The master has to be there when the episode starts, so the state is set up again. The
    // stretch is then 101 / 100: 50 becomes 50.5 and 52 becomes 52.52.
    montager::_reset();
    start();
    expect_cues(montager::all_cues({}, 1.0), {{50.5, 52.52, "the river rises"}});
    // A joined narration that cannot be measured leaves the times as they are.
    write("output/episode_final.wav", "not a wav");
    // No reset is needed here, since the joined narration is measured again at each call.
    expect_cues(montager::all_cues({}, 1.0), {{50.0, 52.0, "the river rises"}});
}

TEST_F(Cues, ThePerChunkTranscriptsAreTheFallback) {
    Env without{"KV_TOOLKIT_WITHOUT", "submend"};
    // Each time is (chunk start + cue time) * factor: (10 + 0.5) * 1.02 = 10.71. The cues are
    // written out of order here and come back in time order. Chunk 3 has no transcript and adds
    // nothing.
    write("output/_srt/02.srt", srt(1.0, 3.0, "second") + srt(0.5, 0.8, "first of two"));
    write("output/_srt/01.srt", srt(9.0, 9.5, "one"));
    const std::vector<Cue> want = {
        {9.18, 9.69, "one"}, {10.71, 11.016, "first of two"}, {11.22, 13.26, "second"}};
    expect_cues(montager::all_cues({{1, 0.0}, {2, 10.0}, {3, 20.0}}, 1.02), want);
    // An empty whole-episode transcript, or one whose every cue fails the guard, gives way to them.
    for (const std::string& whole : {std::string(), srt(1.0, 1.1, "far too many words in here")}) {
        write("output/episode_final.srt", whole);
        expect_cues(montager::all_cues({{1, 0.0}, {2, 10.0}}, 1.02), want);
    }
    // The whole-episode file still holds the cue that fails the guard, so neither source has
    // anything to give.
    EXPECT_TRUE(montager::all_cues({{4, 0.0}}, 1.0).empty());
    EXPECT_TRUE(montager::all_cues({}, 1.0).empty());
}

class Mend : public Cues {
  protected:
    Mend() {
        write("script.txt", "CHUNK 1\nThe crocodile waits in the shallow river for the zebra herd.\n"
                            "CHUNK 2\nThe herd crosses at dusk and the water closes behind them.\n");
        // Cue 1 has "liver" where the script has "river". Cue 3 has no match in the script and
        // puts five words into 0.2 s, so both the repair branch and the speech guard can remove
        // it.
        write("output/episode_final.srt",
              "1\n" + srt(0.0, 4.0, "The crocodile waits in the shallow liver") + "2\n" +
                  srt(4.0, 6.5, "for the zebra herd.") + "3\n" + srt(6.5, 6.7, "thank you for watching subscribe") +
                  "4\n" + srt(7.0, 12.0, "The herd crosses at dusk and the water closes behind them."));
    }
};

TEST_F(Mend, TheRepairBranchMendsTheTranscriptInPlaceFirst) {
    kv_test::CapturedStdout captured;
    const auto cues = montager::all_cues({{1, 0.0}}, 1.0);
    const std::string out = captured.take();
    EXPECT_NE(out.find("  subtitles: 1 cue(s) of transcriber noise removed from episode_final.srt\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("  subtitles: 1 cue(s) now say the script's words\n"), std::string::npos) << out;
    ASSERT_EQ(cues.size(), 3u);
    EXPECT_EQ(cues[0].text, "The crocodile waits in the shallow river");
    // What was read is the file as it now stands.
    expect_cues(cues, montager::_parse_srt(ep / "output/episode_final.srt"));
}

TEST_F(Mend, ALeftOutRepairBranchLeavesTheFileAlone) {
    Env without{"KV_TOOLKIT_WITHOUT", "submend"};
    const std::string before = kv_test::slurp(ep / "output/episode_final.srt");
    kv_test::CapturedStdout captured;
    const auto cues = montager::all_cues({{1, 0.0}}, 1.0);
    // No output and an unchanged file together show that the branch did not run; the guard drops
    // cues from the result without writing anything back.
    EXPECT_EQ(captured.take(), "");
    EXPECT_EQ(kv_test::slurp(ep / "output/episode_final.srt"), before);
    ASSERT_EQ(cues.size(), 3u);  // the noise cue still fails the guard
    EXPECT_EQ(cues[0].text, "The crocodile waits in the shallow liver");
}

TEST_F(Mend, AScriptThatIsNotUtf8EndsTheMendAfterTheNoise) {
    write("script.txt", "CHUNK 1\nThe crocodile waits in the shallow river\xff\n");
    kv_test::CapturedStdout captured;
    // The bad script does not throw here, although _chunk_texts does when called directly. Noise
    // removal is done and reported, and the wording step is skipped, so "liver" stays.
    const auto cues = montager::all_cues({{1, 0.0}}, 1.0);
    const std::string out = captured.take();
    EXPECT_NE(out.find("transcriber noise removed"), std::string::npos);
    EXPECT_EQ(out.find("script's words"), std::string::npos);
    EXPECT_EQ(cues.at(0).text, "The crocodile waits in the shallow liver");
}

}  // namespace
}  // namespace montager_test
