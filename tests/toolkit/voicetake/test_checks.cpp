/*
 * Checks the comparisons between a script and what was heard, and the search for long quiet in a
 * recorded take. The text checks take the script first and the heard words second, and the
 * flagging ones return a flag with the offending phrase, empty when nothing is found. The silence
 * tests write small WAV files into a temporary folder and expect a flag with a length in seconds.
 * The toolkit's language is state shared by the whole process, so a test that changes it puts the
 * default back.
 */
#include "toolkit/voicetake/checks.h"

#include <gtest/gtest.h>

#include "common/wav.h"
#include "support/temp_dir.h"
#include "support/wav_bytes.h"
#include "toolkit/common/compare.h"
#include "toolkit/common/language.h"

namespace fs = std::filesystem;
using namespace voicetake;

TEST(Checks, WordDiffs) {
    // Case and the full stop are gone before the words are compared, so only the misspelt name is
    // reported, in lower case.
    EXPECT_EQ(word_diffs("The Minkes swim.", "The Minkus swim."), "[said 'minkus' instead of 'minkes']");
    EXPECT_EQ(word_diffs("the sea is deep", "the sea is deep"), "(matches)");
    EXPECT_EQ(word_diffs("the sea is very deep", "the sea is deep now"), "[dropped 'very']  [added 'now']");
    // Neighbouring dropped words are reported as one run, not word by word.
    EXPECT_EQ(word_diffs("the sea", ""), "[dropped 'the sea']");
    // Similarity forgives the spelling that the difference list still shows.
    const auto s = toolkit::compare::similarity("The Minkes swim.", "The Minkus swim.");
    EXPECT_EQ(s.score, 1.0);
    EXPECT_EQ(s.length_ratio, 1.0);
}

TEST(Checks, GibberishAndDoubledPhrases) {
    EXPECT_EQ(gibberish_insert("the sea is deep", "the sea ba ba ba is deep"), (std::pair<bool, std::string>{true, "ba ba ba"}));
    // Three extra words alone are no gibberish when they are ordinary ones; the next case shows
    // that two odd words are too few.
    EXPECT_EQ(gibberish_insert("the sea is deep", "the sea and then we is deep"), (std::pair<bool, std::string>{false, ""}));
    EXPECT_EQ(gibberish_insert("the sea is deep", "the sea xq zz is deep"), (std::pair<bool, std::string>{false, ""}));
    // Three odd but different words pass, here and in the next case. With "ab" said twice the run
    // is flagged, even though its third word is longer.
    EXPECT_EQ(gibberish_insert("the sea is deep", "the sea abc abd abe is deep"), (std::pair<bool, std::string>{false, ""}));
    EXPECT_EQ(gibberish_insert("the sea is deep", "the sea ab abc abd is deep"), (std::pair<bool, std::string>{false, ""}));
    EXPECT_EQ(gibberish_insert("the sea is deep", "the sea ab ab abcdefg is deep"), (std::pair<bool, std::string>{true, "ab ab abcdefg"}));
    // Under Chinese rules a repeated character inside a sentence must not be taken for babble.
    toolkit::set_language({"zh", true, true});
    EXPECT_EQ(gibberish_insert("大海", "大巴巴巴海"), (std::pair<bool, std::string>{false, ""}));
    // The checks above use EXPECT, which carries on after a failure, so this reset is still
    // reached and later tests get the default language.
    toolkit::set_language({});

    // Each row is script, heard, flag, phrase. A doubling that the script itself has, as in "rest
    // rest now", is no fault.
    const std::tuple<const char*, const char*, bool, const char*> dups[] = {
        {"the blue sky", "the blue blue sky", true, "blue"},
        {"rest rest now", "rest rest now", false, ""},
        // Number words are compared as digits, so the phrase comes back as digits.
        {"one two three", "one two three one two three", true, "1 2 3"},
        {"the whale sings", "the whale sings the whale sings", true, "the whale sings"},
        {"eat a banana a day", "eat a a banana a day", false, ""},
        {"the sea", "", false, ""},
    };
    for (const auto& [script, heard, flag, phrase] : dups)
        EXPECT_EQ(dup_phrase(script, heard), (std::pair<bool, std::string>{flag, phrase})) << heard;
}

namespace {

// Mono 16-bit at 1000 Hz: `loud` samples of 5000 around quiet stretches, as (value, count) runs.
fs::path take(const kv_test::TempDir& dir, const std::string& name, std::vector<std::pair<int, int>> runs,
              int channels = 1) {
    // Samples are interleaved, and `count` is in frames: 950 stereo frames push 1900 values but
    // still last 0.95 s at 1000 Hz.
    kv::wav::Audio a{1000, channels, {}};
    for (const auto& [v, count] : runs)
        for (int i = 0; i < count; ++i)
            for (int c = 0; c < channels; ++c) a.samples.push_back(static_cast<std::int16_t>(c == 0 ? v : 9000));
    const fs::path p = dir.path / name;
    kv::wav::write(p, a);
    return p;
}

}  // namespace

TEST(Checks, LongSilence) {
    kv_test::TempDir dir("kv-silence");
    // A tail of quiet into the last 0.05 s never counts; quiet at the start does.
    EXPECT_EQ(long_silence(take(dir, "tail.wav", {{5000, 1000}, {0, 400}})), (std::pair<bool, double>{false, 0.0}));
    EXPECT_EQ(long_silence(take(dir, "head.wav", {{0, 1000}, {5000, 500}})), (std::pair<bool, double>{true, 1.0}));
    // Exactly the limit fails; a sample of 103 is not quiet, 102 is.
    EXPECT_EQ(long_silence(take(dir, "limit.wav", {{5000, 100}, {-102, 900}, {5000, 100}})),
              (std::pair<bool, double>{true, 0.9}));
    EXPECT_EQ(long_silence(take(dir, "loud.wav", {{5000, 100}, {103, 900}, {5000, 100}})),
              (std::pair<bool, double>{false, 0.0}));
    // The second argument replaces the default limit: 500 samples at 1000 Hz are 0.5 s, over 0.4
    // but under the usual 0.9.
    EXPECT_EQ(long_silence(take(dir, "limit.wav", {{5000, 100}, {0, 500}, {5000, 100}}), 0.4),
              (std::pair<bool, double>{true, 0.5}));
    // Stereo: the first channel alone (the second is loud throughout).
    EXPECT_EQ(long_silence(take(dir, "stereo.wav", {{5000, 100}, {0, 950}, {5000, 100}}, 2)),
              (std::pair<bool, double>{true, 0.95}));
    // A file that cannot be opened gives no finding instead of an exception.
    EXPECT_EQ(long_silence(dir.path / "missing.wav"), (std::pair<bool, double>{false, 0.0}));
    // Other sample widths and a rate of 0 are never read as 16-bit.
    const std::string silent(4000, '\0');
    // Unsigned 8-bit audio rests at 0x80, so that file is quiet too. The 8-, 24- and 32-bit files
    // last 4.0, about 1.33 and 1.0 s, all past the limit, so a false result can't come from their
    // being short.
    for (const auto& [name, bytes] : {std::pair{"8.wav", kv_test::wav_bytes::pcm_file(1, 1000, 8, std::string(4000, '\x80'))},
                                      std::pair{"24.wav", kv_test::wav_bytes::pcm_file(1, 1000, 24, silent)},
                                      std::pair{"32.wav", kv_test::wav_bytes::pcm_file(1, 1000, 32, silent)},
                                      std::pair{"rate0.wav", kv_test::wav_bytes::pcm_file(1, 0, 16, silent)}}) {
        kv_test::spit(dir.path / name, bytes);
        EXPECT_EQ(long_silence(dir.path / name), (std::pair<bool, double>{false, 0.0})) << name;
    }
    // The 4000 zero bytes are 2000 samples, or 2.0 s. The loud 1000 samples after them keep the
    // quiet from being a tail, which would not count.
    kv_test::spit(dir.path / "16.wav", kv_test::wav_bytes::pcm_file(1, 1000, 16, silent + std::string(2000, '\x7f')));
    EXPECT_EQ(long_silence(dir.path / "16.wav"), (std::pair<bool, double>{true, 2.0}));
}
