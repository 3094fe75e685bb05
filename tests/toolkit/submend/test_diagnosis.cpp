/*
 * Checks how a diagnosis turns its faults, cuts and reasons into text and totals, how script words
 * are aligned with heard cues, and how a script is split into chunks. The alignment cases run
 * through one loop: cues wraps the heard texts, align_faults compares words, and the result's
 * runs, notes and inserted indexes are checked together. Indexes in the extra runs count heard
 * words from 0 across all cues, not within one cue.
 */
#include "toolkit/submend/diagnosis.h"

#include <gtest/gtest.h>

#include "common/text.h"
#include "toolkit/submend/settings.h"

namespace {

using submend::Cue;
using submend::ExtraRun;
using submend::MissingRun;
using submend::WrongRun;

TEST(Diagnosis, DerivedValues) {
    submend::Diagnosis d;
    EXPECT_EQ(d.fault_str(), "none");
    EXPECT_EQ(d.why(), "clean");
    EXPECT_EQ(d.cut_seconds(), 0.0);
    EXPECT_EQ(d.verdict, "PASS");

    // EXTRA goes in before MISSING but is printed after it, so the text follows a fixed order,
    // neither that of insertion nor the alphabet.
    d.faults.insert(std::string(submend::EXTRA));
    d.faults.insert(std::string(submend::MISSING));
    EXPECT_EQ(d.fault_str(), "MISSING+EXTRA");
    d.faults.insert(std::string(submend::GAP));
    d.faults.insert(std::string(submend::WRONG));
    EXPECT_EQ(d.fault_str(), "MISSING+WRONG+EXTRA+GAP");

    // The tag decides which partial sum a cut enters: 0.25 s of GAP and 0.5 s of EXTRA, 0.75 s
    // together. The later cut stands first, so the sums may not rely on time order.
    d.cuts = {{3.0, 3.25, "GAP", "pause"}, {1.0, 1.5, "EXTRA", "stray"}};
    EXPECT_DOUBLE_EQ(d.cut_seconds(), 0.75);
    EXPECT_DOUBLE_EQ(d.extra_seconds(), 0.5);
    EXPECT_DOUBLE_EQ(d.gap_seconds(), 0.25);

    d.reasons = {"one"};
    EXPECT_EQ(d.why(), "one");
    d.reasons.push_back("two");
    EXPECT_EQ(d.why(), "one; two");
}

std::vector<Cue> cues(const std::vector<std::string>& texts) {
    std::vector<Cue> out;
    for (std::size_t k = 0; k < texts.size(); ++k) out.push_back({double(k), double(k) + 1, texts[k]});
    return out;
}

TEST(AlignFaults, Cases) {
    struct Case {
        const char* name;
        std::string script;
        std::vector<std::string> heard;
        std::vector<MissingRun> missing;
        std::vector<WrongRun> wrong;
        std::vector<ExtraRun> extra;
        std::vector<std::string> notes;
    };
    // Counts in missing and wrong runs are script words, while an extra run is a half-open range
    // of heard words: the doubled phrase {3, 6} covers words 3, 4 and 5. The spelling cases sit
    // around a likeness of 0.8, twice the shared letters over both lengths: moons/mooms gives 8/10
    // and passes, kelp/help gives 6/8 and is a wrong word.
    const Case cases[] = {
        {"heard as written", "The whale sings in the deep.", {"The whale sings", "in the deep."}, {}, {}, {}, {}},
        {"empty script", "", {"hello there", "friend"}, {}, {}, {{0, 3, "hello there friend"}}, {}},
        {"no cues", "The whale sings.", {}, {{3, "the whale sings"}}, {}, {}, {}},
        {"cues without words", "The whale sings.", {"...", "!"}, {{3, "the whale sings"}}, {}, {}, {}},
        {"exactly 0.8 is spelling", "the moons rise", {"the mooms rise"}, {}, {}, {},
         {"'moons' transcribed as 'mooms' - same sound, Whisper spelling, not a fault"}},
        {"minkes", "the minkes dive", {"the minkus dive"}, {}, {}, {},
         {"'minkes' transcribed as 'minkus' - same sound, Whisper spelling, not a fault"}},
        {"kelp and help", "the kelp grows", {"the help grows"}, {}, {{1, "kelp", "help"}}, {}, {}},
        {"a split compound", "say goodnight now", {"say good night now"}, {}, {}, {},
         {"'goodnight' transcribed as 'good night' - same sound, Whisper spelling, not a fault"}},
        {"two for one is wrong", "we saw red fish today", {"we saw boat today"}, {}, {{2, "red fish", "boat"}}, {},
         {}},
        {"three for one is missing and extra", "we saw big red fish today", {"we saw boat today"},
         {{3, "big red fish"}}, {}, {{2, 3, "boat"}}, {}},
        {"five for one is wrong", "we saw whales today", {"we saw a b c d e today"}, {},
         {{1, "whales", "a b c d e"}}, {}, {}},
        {"a doubled phrase at the end", "the whale sings", {"the whale sings", "the whale sings"}, {}, {},
         {{3, 6, "the whale sings"}}, {}},
        {"numbers on both sides agree", "It cost three thousand dollars.", {"It cost 3,000 dollars."}, {}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        const auto r = submend::align_faults(c.script, cues(c.heard));
        EXPECT_EQ(r.missing, c.missing) << c.name;
        EXPECT_EQ(r.wrong, c.wrong) << c.name;
        EXPECT_EQ(r.extra_runs, c.extra) << c.name;
        EXPECT_EQ(r.notes, c.notes) << c.name;
        // The expected set is the extra runs spelled out word by word, so {2, 3} adds only index
        // 2.
        std::set<std::size_t> inserted;
        for (const auto& e : c.extra)
            for (auto j = e.j1; j < e.j2; ++j) inserted.insert(j);
        EXPECT_EQ(r.inserted, inserted) << c.name;
    }
    // One owner entry per heard word, holding its cue's index: two words from cue 0, then four
    // from cue 1.
    const auto doubled = submend::align_faults("the whale sings", cues({"the whale", "sings the whale sings"}));
    EXPECT_EQ(doubled.owner, (std::vector<std::size_t>{0, 0, 1, 1, 1, 1}));
    EXPECT_TRUE(submend::align_faults("a b", {}).owner.empty());
}

TEST(AlignFaults, NotesAreCutAtFortyCharacters) {
    const std::string r = "supercalifragilisticexpialidociousness extraordinaire";
    const std::string h = "supercalifragilisticexpialidociousnesss extraordinair";
    // The long word has 38 letters in the script and 39 as heard, so the 40-character cut ends on
    // the "e" of the next word on one side and on the space on the other. That space has to stay
    // in the note.
    const auto got = submend::align_faults("we " + r + " go", cues({"we " + h + " go"}));
    ASSERT_EQ(got.notes.size(), 1u);
    EXPECT_EQ(got.notes[0], "'" + kv::text::slice(r, 0, 40) + "' transcribed as '" + kv::text::slice(h, 0, 40) +
                                "' - same sound, Whisper spelling, not a fault");
}

TEST(AlignFaults, PopularWordsOverTwoHundred) {
    // 210 heard words where "the" is popular: the alignment still finds the missing run in the middle.
    std::string script, heard;
    // The two letters make each middle word unique, while "the" comes twice per round. Leaving out
    // round 35 gives 69 * 3 + 3 = 210 heard words against 213 in the script.
    for (int k = 0; k < 70; ++k) {
        const std::string w = "the w" + std::string(1, char('a' + k % 26)) + std::string(1, char('a' + k / 26)) + " the";
        script += w + " ";
        if (k != 35) heard += w + " ";
    }
    const auto r = submend::align_faults(script + "one two three", cues({heard + "one two three"}));
    ASSERT_EQ(r.missing.size(), 1u);
    // Only the count is fixed: with "the" on both sides of the gap, the same three missing words
    // can be read from more than one starting point.
    EXPECT_EQ(r.missing[0].count, 3);
    EXPECT_TRUE(r.wrong.empty());
}

TEST(SplitChunks, Cases) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> chunks;
    };
    // A header is a line with CHUNK in either case, a blank and a number; the rest of that line is
    // dropped. Chunks come back trimmed and in file order, whatever their numbers. A title before
    // the first header becomes a chunk, and an empty chunk vanishes, so a position in the result
    // need not match the header's number.
    const Case cases[] = {
        {"title first", "My Film\nCHUNK 1\nOne.\nCHUNK 2\nTwo.", {"My Film", "One.", "Two."}},
        {"indented lower case with a title", "CHUNK 1\nOne.\n  chunk 2 - the sea\nTwo.\n", {"One.", "Two."}},
        {"no blank before the number", "CHUNK 1\nOne.\nCHUNK3\nStill one.", {"One.\nCHUNK3\nStill one."}},
        {"out of order", "CHUNK 1\nA\nCHUNK 5\nB\nCHUNK 2\nC", {"A", "B", "C"}},
        {"no empty chunk", "CHUNK 1\n\n\nCHUNK 2\nB", {"B"}},
        {"no header", "  just text \n", {"just text"}},
        {"blank", " \n\t", {}},
        {"empty", "", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(submend::split_chunks(c.text), c.chunks) << c.name;
}

}  // namespace
