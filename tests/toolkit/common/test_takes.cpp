/*
 * Pins down how script text is cleaned for the speech engine and how a chunk's WAV is recorded,
 * trimmed and judged reusable. The plain tests call the helpers directly on strings and temporary
 * files. The Recording tests start an engine with a plan of faults, call make_clip_retry through a
 * client, and then look at the printed log, the take, its sidecar and the scratch folder. What
 * ties them together is the resume rule: a take counts as done when its sidecar holds the same
 * text, so a failed or late attempt must not disturb either file.
 */
#include "toolkit/common/takes.h"

#include <sys/stat.h>

#include <fmt/printf.h>

#include "common/text.h"
#include "common/wav.h"
#include "support/capture.h"
#include "support/temp_dir.h"
#include "toolkit/support/engine_fixture.h"

namespace takes = toolkit::takes;
using namespace toolkit_test;

// The order of the rules shows in "wait... and see": the comma before "and" is dropped first and
// three dots become a comma afterwards, otherwise the new comma would go too. Four dots give a
// comma and a leftover dot, while the single ellipsis character stays. "andes" shows that only the
// whole word counts.
TEST(Takes, EnglishSoftening) {
    const std::pair<const char*, const char*> cases[] = {
        {"Red, green, and blue", "Red, green and blue"},
        {"Yes, And then", "Yes And then"},
        {"one,\nand two", "one and two"},
        {"wait... and see", "wait, and see"},
        {"wait....see", "wait,.see"},
        {"wait\u2026see", "wait\u2026see"},
        {"a  \t b", "a b"},
        {"a  \nb", "a \nb"},
        {"   ", ""},
        {"sort, sort of, thence, andes", "sort, sort of, thence, andes"},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(takes::soften_for_tts(in), want) << in;
}

TEST(Takes, AControlCharacterInTheScriptIsNamedWithItsLine) {
    const fs::path script = "/ep/script.txt";
    const std::pair<std::string_view, const char*> rows[] = {
        {"CHUNK 1\r\nOne,\tand two.\n", nullptr},
        {"CHUNK 1\nOne\xc2\xa0two.\n", nullptr},  // a no-break space is text
        {std::string_view("CHUNK 1\nOne\0.\n", 14),
         "/ep/script.txt holds a control character (NUL) on line 2"},
        {"CHUNK 1\n\nTwo\x1b.", "/ep/script.txt holds a control character (0x1b) on line 3"},
        {"Del\x7f", "/ep/script.txt holds a control character (0x7f) on line 1"},
        {"CHUNK 1\nNext\xc2\x85line", "/ep/script.txt holds a control character (0x85) on line 2"},
    };
    for (const auto& [text, what] : rows) {
        const auto stop = takes::control_character_stop(script, text);
        ASSERT_EQ(stop.has_value(), what != nullptr) << kv::text::repr(std::string(text));
        if (stop) {
            EXPECT_EQ(std::string(stop->what()), what);
        }
    }
}

TEST(Takes, SidecarsAndTheResumeRule) {
    kv_test::TempDir dir("kv-takes");
    // The folder name contains ".wav" as well, so a helper that replaced the suffix anywhere in
    // the path, not just in the file name, would fail here.
    const fs::path wav = dir.path / "x.wav files" / "100.wav";
    EXPECT_EQ(takes::sidecar(wav), dir.path / "x.wav files" / "100.wav.txt");
    EXPECT_EQ(takes::trimmed_copy(dir.path / "x.wav files" / "07.wav"),
              dir.path / "x.wav files" / "07_tmp.wav");
    fs::create_directories(wav.parent_path());
    // A missing sidecar gives no value, which differs from the empty text read back further down:
    // an empty sidecar is still a sidecar.
    EXPECT_FALSE(takes::read_sidecar(wav));
    takes::write_sidecar(wav, "one\ntwo");
    EXPECT_EQ(kv_test::slurp(takes::sidecar(wav)), "one\ntwo");
    EXPECT_EQ(takes::read_sidecar(wav), "one\ntwo");
    kv_test::spit(takes::sidecar(wav), "one\r\ntwo\rthree");
    EXPECT_EQ(takes::read_sidecar(wav), "one\ntwo\nthree");
    // Bytes that are not UTF-8 read as no sidecar.
    kv_test::spit(takes::sidecar(wav), "caf\xe9");
    EXPECT_FALSE(takes::read_sidecar(wav));
    takes::write_sidecar(wav, "");
    EXPECT_EQ(takes::read_sidecar(wav), "");

    // The file is just filler, so wav_ok goes by size here: 19999 bytes are too few and 20000 are
    // enough.
    kv_test::spit(wav, std::string(19999, 'x'));
    EXPECT_FALSE(takes::wav_ok(wav));
    kv_test::spit(wav, std::string(20000, 'x'));
    EXPECT_TRUE(takes::wav_ok(wav));
    takes::write_sidecar(wav, "the sea");
    EXPECT_TRUE(takes::chunk_is_current(wav, "the sea"));
    // The comparison is exact: one trailing newline makes the chunk stale although the WAV itself
    // is still fine.
    takes::write_sidecar(wav, "the sea\n");
    EXPECT_FALSE(takes::chunk_is_current(wav, "the sea"));
    EXPECT_EQ(takes::trim_filter(),
              "silenceremove=stop_periods=-1:stop_duration=0.45:stop_threshold=-50dB:detection=peak,apad=pad_"
              "dur=0.4");
}

namespace {

class Recording : public EngineTest {
  protected:
    // These paths build on the base class's dir_, which is constructed before the members of this
    // class.
    fs::path out_ = dir_.path / "Episode1" / "output";
    fs::path take_ = out_ / "07.wav";
    takes::TakeSetup setup_;

    void SetUp() override {
        fs::create_directories(out_);
        setup_.ffmpeg = "ffmpeg";
        // Kept short so that tests with several failing attempts do not wait long between them.
        setup_.retry_pause_s = 0.05;
        setup_.gen_timeout_s = 60;
    }
    fs::path scratch() const { return dir_.path / "Episode1" / ".korvane" / "scratch"; }
    std::size_t attempt_folders() const {
        // With the error code, a scratch folder that does not exist yields an empty iteration
        // instead of an exception, so 0 means absent or empty.
        std::error_code ec;
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(scratch(), ec)) ++n;
        return n;
    }
};

}  // namespace

TEST_F(Recording, ATakeIsTrimmedAndPaddedAndItsSidecarWrittenLast) {
    auto s = engine({{"takes", {{{"fault", "dead_air"}, {"seconds", 2.5}}}}});
    const toolkit::TTS25Client client(s->url());
    kv_test::CapturedStdout captured;
    ASSERT_TRUE(takes::make_clip_retry(client, "The red fox runs across the field.", take_, 3, {}, setup_));
    EXPECT_EQ(captured.take(), "");
    EXPECT_EQ(takes::read_sidecar(take_), "The red fox runs across the field.");
    EXPECT_TRUE(takes::wav_ok(take_));
    EXPECT_FALSE(fs::exists(takes::trimmed_copy(take_)));
    EXPECT_EQ(attempt_folders(), 0u);
    // The engine's 2.5 s hole is trimmed; the end is 0.4 s of padding.
    const auto audio = kv::wav::read(take_);
    ASSERT_TRUE(audio);
    // Finds the longest run of quiet samples. For 16-bit audio -50 dB is 32768 x 10^(-50/20),
    // about 103.6, so "quiet" here matches the threshold in trim_filter().
    int longest = 0, run = 0;
    for (auto v : audio->samples) longest = std::max(longest, run = (std::abs(v) < 103 ? run + 1 : 0));
    EXPECT_LT(longest, static_cast<int>(audio->rate * 1.0));
    // Checks 0.35 s of the 0.4 s padding, leaving a little room at its start. The cast comes
    // before the channel count so that whole frames are taken: 22050 Hz gives 7717 frames.
    const std::size_t tail = static_cast<std::size_t>(audio->rate * 0.35) * audio->channels;
    for (std::size_t i = audio->samples.size() - tail; i < audio->samples.size(); ++i)
        ASSERT_EQ(audio->samples[i], 0) << "padding at sample " << i;
    // Written where the attempt's own folder was, under the take's own file name.
    const auto lines = requests();
    ASSERT_EQ(lines.size(), 1u);
    const Json body = Json::parse(lines[0]);
    EXPECT_EQ(fs::path(body["out_path"].get<std::string>()).filename(), "07.wav");
    EXPECT_EQ(fs::path(body["out_path"].get<std::string>()).parent_path().parent_path(), scratch());
}

TEST_F(Recording, ThreeFailingAttemptsAreLoggedAndPaused) {
    auto s = engine({{"takes", {{{"fault", "error"}, {"message", "out of memory"}}}}});
    const toolkit::TTS25Client client(s->url());
    kv_test::CapturedStdout captured;
    EXPECT_FALSE(takes::make_clip_retry(client, "the sea", take_, 3, {}, setup_));
    const std::string line =
        "      generation attempt %d/3 failed: the speech engine answered 500: out of memory\n";
    std::string want;
    for (int t = 1; t <= 3; ++t) want += fmt::sprintf(line, t);
    EXPECT_EQ(captured.take(), want);
    EXPECT_FALSE(fs::exists(take_));
    EXPECT_FALSE(fs::exists(takes::sidecar(take_)));
    // Success at the second attempt: one line.
    // (The engine counts a rule's uses by its place in the plan, so this one takes a fresh place.)
    set_plan({{"takes", {{{"file", "none.wav"}}, {{"fault", "error"}, {"times", 1}}}}});
    kv_test::CapturedStdout again;
    EXPECT_TRUE(takes::make_clip_retry(client, "the sea", take_, 3, {}, setup_));
    const std::string once = again.take();
    // One newline means one failed attempt was logged and the second one succeeded silently.
    EXPECT_EQ(std::count(once.begin(), once.end(), '\n'), 1) << once;
}

TEST_F(Recording, AFailingFfmpegLeavesTheTakeAndItsSidecarAlone) {
    auto s = engine();
    const toolkit::TTS25Client client(s->url());
    // Large enough to pass wav_ok, so this stands for a finished take that a failed re-recording
    // must leave in place.
    kv_test::spit(take_, std::string(30000, 'o'));
    takes::write_sidecar(take_, "the old text");
    // Writes part of its output, then fails.
    const fs::path fake = dir_.path / "ffmpeg";
    // The loop leaves the last argument, the output path, in $last; the script writes there before
    // it exits with 1, so a partial trimmed copy really exists to be cleaned up.
    kv_test::spit(fake,
                  "#!/bin/sh\nfor last; do :; done\nprintf partial > \"$last\"\necho 'Conversion failed!' "
                  ">&2\nexit 1\n");
    ::chmod(fake.c_str(), 0755);
    setup_.ffmpeg = fake.string();
    kv_test::CapturedStdout captured;
    EXPECT_FALSE(takes::make_clip_retry(client, "the new text", take_, 1, {}, setup_));
    EXPECT_EQ(captured.take(),
              "      generation attempt 1/1 failed: ffmpeg failed (status 1): Conversion failed!\n");
    EXPECT_EQ(kv_test::slurp(take_), std::string(30000, 'o'));
    EXPECT_EQ(takes::read_sidecar(take_), "the old text");
    EXPECT_FALSE(fs::exists(takes::trimmed_copy(take_)));
}

TEST_F(Recording, AnAbandonedAttemptFinishingLateTouchesNothing) {
    // The first answer (and its write) is held until the test lets it go, after the watchdog gave up on it
    // and the second attempt made the take; the watchdog leaves a healthy take room on a busy machine.
    const fs::path release = dir_.path / "release-the-late-take";
    auto s = engine({{"takes", {{{"fault", "slow"}, {"until", release.string()}, {"times", 1}}}}});
    const toolkit::TTS25Client client(s->url());
    setup_.gen_timeout_s = 20;
    // A trimmed copy a killed run left is cleared first.
    kv_test::spit(takes::trimmed_copy(take_), "stale");
    {
        kv_test::CapturedStdout out;
        ASSERT_TRUE(takes::make_clip_retry(client, "the late take", take_, 2, {}, setup_));
        EXPECT_EQ(
            out.take(),
            "      generation attempt 1/2 failed: no answer after 20s - the TTS server looks HUNG; restart "
            "that server\n");
    }
    // Taken while the first request is still held, so these are the second attempt's results.
    const std::string take = kv_test::slurp(take_);
    const auto side = takes::read_sidecar(take_);
    // The engine takes the release file away once it is done with the late request.
    kv_test::spit(release, "");
    ASSERT_TRUE(kv_test::eventually([&] { return !fs::exists(release); })) << "the late take never ended";
    // The late answer still reaches the abandoned worker after that; its folder goes last, as it ends.
    ASSERT_TRUE(kv_test::eventually([&] { return attempt_folders() == 0; }))
        << "the late attempt's folder stayed";
    // Compared only once the attempt folder is gone, because until then the abandoned worker could
    // still be running and a check would prove nothing.
    EXPECT_EQ(kv_test::slurp(take_), take);
    EXPECT_EQ(takes::read_sidecar(take_), side);
    EXPECT_FALSE(fs::exists(takes::trimmed_copy(take_)));
}
