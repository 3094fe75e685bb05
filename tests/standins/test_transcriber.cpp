/*
 * Runs the transcriber program as a child process on small wav files and judges it by its exit
 * code and the SRT files it leaves. A test either writes raw samples itself or starts the speech
 * engine and has it synthesize text. Engine and transcriber are given the same registry folder,
 * and through it the words spoken in a wav can be recovered. JSON plans switch on faults: one is
 * passed to the engine at its start, the other is read by the transcriber from a path in its
 * environment. So a plan has to be on disk before the program it steers is started.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include <fmt/format.h>

#include "common/wav.h"
#include "standin_helpers.h"
#include "support/wait.h"

namespace {

using namespace standin_test;

// Each test gets a fresh instance, so folder, registry and fault plan are never shared between
// tests.
class Transcriber : public ::testing::Test {
  protected:
    // Declared first because the two paths below are built from it, and members are initialised in
    // the order of declaration.
    TempDir dir_{"transcriber"};
    fs::path registry_ = dir_.path / "registry";

    // Only the path is fixed here. A test that writes no plan leaves it naming no file, and the
    // transcriber then runs without faults.
    fs::path faults_ = dir_.path / "transcriber_faults.json";

    // Runs the transcriber to its end, or until the ceiling passes. Takes the arguments by value
    // because the program's own path is put in front of them.
    kv::proc::Completed run(std::vector<std::string> args) {
        args.insert(args.begin(), program("transcriber/transcriber"));
        kv::proc::Options options;
        options.env_changes = {{"KV_STANDIN_REGISTRY", registry_.string()},
                               {"KV_TRANSCRIBER_FAULTS", faults_.string()}};
        return kv::proc::run(args, options, kv::proc::after(kv_test::WAIT_CEILING));
    }
    // Puts the wavs first and the options after them, so a caller can append a further flag such
    // as --sentence to the end of the result.
    std::vector<std::string> standard(const std::vector<fs::path>& wavs, const fs::path& out) {
        std::vector<std::string> a;
        for (const auto& w : wavs) a.push_back(w.string());
        for (const char* s : {"--model", "large-v3-turbo", "--language", "en", "--compute_type", "float16",
                              "--output_format", "srt", "--beep_off"})
            a.push_back(s);
        a.push_back("--output_dir");
        a.push_back(out.string());
        return a;
    }
    // Gives "" for a file that cannot be opened as well as for an empty one, so an empty result
    // alone does not show that the file was written.
    std::string read(const fs::path& p) {
        std::ifstream in(p);
        std::stringstream b;
        b << in.rdbuf();
        return b.str();
    }
};

TEST_F(Transcriber, HearsUnrecordedSoundAsSilenceAndWritesOneSrtPerWav) {
    // A tone and silence: sound that no engine record explains.
    kv::wav::Audio tone{22050, 1, {}};
    // One second of sound: 0.06 radians a sample at 22050 samples a second is about 210 Hz. The
    // peak of 8000 fits well within 16 bits.
    for (int i = 0; i < 22050; ++i)
        tone.samples.push_back(static_cast<std::int16_t>(8000 * std::sin(i * 0.06)));
    kv::wav::Audio hush{22050, 1, std::vector<std::int16_t>(22050, 0)};
    ASSERT_TRUE(kv::wav::write(dir_.path / "07.wav", tone));
    ASSERT_TRUE(kv::wav::write(dir_.path / "143.wav", hush));
    fs::path out = dir_.path / "out" / "_srt";  // missing parents are made
    auto done = run(standard({dir_.path / "07.wav", dir_.path / "143.wav"}, out));
    EXPECT_EQ(done.code, 0) << done.output;
    // Existence is checked first, since the comparisons with "" below would also pass for a file
    // that is not there.
    ASSERT_TRUE(fs::exists(out / "07.srt"));
    ASSERT_TRUE(fs::exists(out / "143.srt"));
    EXPECT_EQ(read(out / "07.srt"), "");
    EXPECT_EQ(read(out / "143.srt"), "");
}

TEST_F(Transcriber, WritesEachSrtAsSoonAsItsWavIsHeard) {
    // 2205 samples at 22050 a second make a tenth of a second of silence, so nearly all of the
    // run's time comes from the planned delay.
    for (const char* name : {"01.wav", "02.wav"})
        ASSERT_TRUE(kv::wav::write(dir_.path / name, {22050, 1, std::vector<std::int16_t>(2205, 0)}));
    write_file(faults_, R"({"wavs": [{"file": "02.wav", "fault": "slow", "seconds": 1.0}]})");
    std::vector<std::string> argv = standard({dir_.path / "01.wav", dir_.path / "02.wav"}, dir_.path / "srt");
    argv.insert(argv.begin(), program("transcriber/transcriber"));
    // Started directly and not through run(), which returns only once the program has ended: this
    // test has to look for the first SRT while the program may still be busy.
    kv::proc::Options options;
    options.env_changes = {{"KV_STANDIN_REGISTRY", registry_.string()},
                           {"KV_TRANSCRIBER_FAULTS", faults_.string()}};
    options.output = kv::proc::Output::Null;
    auto child = kv::proc::Child::start(argv, options);
    const fs::path first = dir_.path / "srt" / "01.srt", second = dir_.path / "srt" / "02.srt";
    EXPECT_TRUE(eventually([&] { return fs::exists(first); }));
    // The result is empty when the wait runs out, and an empty result does not equal 0, so a
    // time-out fails here as a bad exit code would.
    EXPECT_EQ(child.wait_for(kv::proc::after(kv_test::WAIT_CEILING)), 0);
    ASSERT_TRUE(fs::exists(first));
    ASSERT_TRUE(fs::exists(second));
    // 01.srt was written before 02.wav was heard, which took a second: their times show it however slowly
    // this test got to look (less a little for the file system's coarse clock).
    EXPECT_GE(fs::last_write_time(second) - fs::last_write_time(first), std::chrono::milliseconds(900));
}

TEST_F(Transcriber, RefusesWhatItCannotDoAndGoesOnPastABadFile) {
    // Code 2 stands for a command line it will not take: a format other than srt, an unknown
    // option, an option without its value. Code 1, further down, stands for a run in which a wav
    // failed.
    EXPECT_EQ(run({"a.wav", "--output_format", "txt"}).code, 2);
    EXPECT_EQ(run({"a.wav", "--bogus"}).code, 2);
    EXPECT_EQ(run({"a.wav", "--model"}).code, 2);

    // The broken file comes first, so ok.srt can exist only if the run went on after the failure.
    write_file(dir_.path / "broken.wav", "not a wav");
    ASSERT_TRUE(kv::wav::write(dir_.path / "ok.wav", {22050, 1, std::vector<std::int16_t>(2205, 0)}));
    auto done = run(standard({dir_.path / "broken.wav", dir_.path / "ok.wav"}, dir_.path / "srt"));
    EXPECT_EQ(done.code, 1);
    EXPECT_FALSE(fs::exists(dir_.path / "srt" / "broken.srt"));
    EXPECT_TRUE(fs::exists(dir_.path / "srt" / "ok.srt"));

    // A file its plan says it cannot read ends the run there: what came before it is heard, nothing after.
    ASSERT_TRUE(kv::wav::write(dir_.path / "bad.wav", {22050, 1, std::vector<std::int16_t>(2205, 0)}));
    ASSERT_TRUE(kv::wav::write(dir_.path / "late.wav", {22050, 1, std::vector<std::int16_t>(2205, 0)}));
    write_file(faults_, R"({"wavs": [{"file": "bad.wav", "fault": "refuse"}]})");
    // A new folder, because the ok.srt left by the run before would satisfy the check below by
    // itself.
    const fs::path out = dir_.path / "refused";
    done = run(standard({dir_.path / "ok.wav", dir_.path / "bad.wav", dir_.path / "late.wav"}, out));
    EXPECT_EQ(done.code, 1);
    EXPECT_TRUE(fs::exists(out / "ok.srt"));
    EXPECT_FALSE(fs::exists(out / "bad.srt"));
    EXPECT_FALSE(fs::exists(out / "late.srt"));
}

TEST_F(Transcriber, EndsCuesAtSentencesAndLongPausesOrOnlyAtSentences) {
    int port = free_port();
    fs::path plan = dir_.path / "plan.json";
    // Asks for 1.5 seconds of silence at "wait", in the middle of the first sentence, so that a
    // pause and a sentence end fall in different places.
    write_file(
        plan,
        Json({{"takes", Json::array({{{"fault", "dead_air"}, {"word", "wait"}, {"seconds", 1.5}}})}}).dump());
    Server engine({program("speech-engine/speech-engine"), "--port", std::to_string(port), "--registry",
                   registry_.string(), "--faults", plan.string()},
                  port);
    ASSERT_TRUE(engine.wait_up());
    Json ask = {{"text", "Herons wait at the edge of the water. They fly."},
                {"voice_reference", "v.wav"},
                {"out_path", (dir_.path / "05.wav").string()},
                {"lang", "EN"},
                {"use_random", false},
                {"temperature", 0.8}};
    ASSERT_EQ(kv::http::post_json(engine.url("/synthesize"), ask.dump(), quick()).status, 200);

    // Without --sentence the long pause ends a cue too, which gives three: "Herons wait", "at the
    // edge of the water." and "They fly."
    ASSERT_EQ(run(standard({dir_.path / "05.wav"}, dir_.path / "chunk")).code, 0);
    std::string chunk = read(dir_.path / "chunk" / "05.srt");
    EXPECT_NE(chunk.find("\nHerons wait\n"), std::string::npos) << chunk;
    EXPECT_NE(chunk.find("\nat the edge of the water.\n"), std::string::npos) << chunk;
    EXPECT_NE(chunk.find("3\n"), std::string::npos) << chunk;
    EXPECT_EQ(chunk.substr(0, 2), "1\n");

    // The same sound with --sentence gives two cues. The text looked for runs on through the blank
    // line to the number 2, so it matches only if the whole first sentence is one cue and the next
    // follows directly.
    auto args = standard({dir_.path / "05.wav"}, dir_.path / "final");
    args.push_back("--sentence");
    ASSERT_EQ(run(args).code, 0);
    std::string whole = read(dir_.path / "final" / "05.srt");
    EXPECT_NE(whole.find("\nHerons wait at the edge of the water.\n\n2\n"), std::string::npos) << whole;
    EXPECT_NE(whole.find("\nThey fly.\n"), std::string::npos) << whole;
}

// A word sound is written as in the take whose words around it match the heard ones: "below" ends a sentence
// in one take and not in another, and "The Rice Fields" is a title in one and lower case in another. Each
// take, and all of them joined into one narration, reads as it was written.
TEST_F(Transcriber, WritesEachWordAsInTheTakeItWasHeardFrom) {
    int port = free_port();
    Server engine({program("speech-engine/speech-engine"), "--port", std::to_string(port), "--registry",
                   registry_.string()},
                  port);
    ASSERT_TRUE(engine.wait_up());
    // The second and third texts share their first eight words, "ducks walk down to the field
    // below water", and part only at "runs" and "lilies". The full stop after "below" therefore
    // depends on words that come later.
    const std::vector<std::string> texts = {
        "The Rice Fields.", "Ducks walk down to the field below. Water runs on.",
        "Ducks walk down to the field below water lilies, by the rice fields."};
    std::vector<fs::path> wavs;
    kv::wav::Audio joined{0, 1, {}};
    for (const std::string& text : texts) {
        // The name is made before the push, so the count is still that of the earlier takes: the
        // first is 01.wav, which matches the i + 1 used when the SRTs are read.
        wavs.push_back(dir_.path / fmt::format("{:02d}.wav", wavs.size() + 1));
        Json ask = {{"text", text}, {"voice_reference", "v.wav"}, {"out_path", wavs.back().string()},
                    {"lang", "EN"}, {"use_random", false},        {"temperature", 0.8}};
        ASSERT_EQ(kv::http::post_json(engine.url("/synthesize"), ask.dump(), quick()).status, 200);
        const auto audio = kv::wav::read(wavs.back());
        ASSERT_TRUE(audio);
        // The joined audio has a single rate, so the takes must all share one; the 0 it started
        // with is replaced here.
        joined.rate = audio->rate;
        joined.samples.insert(joined.samples.end(), audio->samples.begin(), audio->samples.end());
        // As many zeros as the rate is one second of silence, which keeps neighbouring takes
        // apart.
        joined.samples.insert(joined.samples.end(), static_cast<std::size_t>(audio->rate), 0);
    }
    ASSERT_TRUE(kv::wav::write(dir_.path / "master.wav", joined));
    // An SRT's words, its cues joined by spaces.
    const auto words = [&](const fs::path& srt) {
        // Drops blank lines, timing lines and lines of digits alone, which are the cue numbers. A
        // spoken line of digits alone would be lost too, but these texts have none.
        std::istringstream in(read(srt));
        std::string line, out;
        while (std::getline(in, line))
            if (!line.empty() && line.find("-->") == std::string::npos &&
                line.find_first_not_of("0123456789") != std::string::npos)
                out += (out.empty() ? "" : " ") + line;
        return out;
    };
    wavs.push_back(dir_.path / "master.wav");
    auto args = standard(wavs, dir_.path / "srt");
    args.push_back("--sentence");
    ASSERT_EQ(run(args).code, 0);
    std::string all;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(words(dir_.path / "srt" / fmt::format("{:02d}.srt", i + 1)), texts[i]);
        all += (all.empty() ? "" : " ") + texts[i];
    }
    EXPECT_EQ(words(dir_.path / "srt" / "master.srt"), all);
}

TEST_F(Transcriber, MishearsAsItsPlanSaysAndHearsNoiseAsNothing) {
    int port = free_port();
    fs::path plan = dir_.path / "plan.json";
    // Names one file, so the other four takes stay clean. The noise falls at "wait" and counts as
    // a pause, which is why the noisy SRT is expected to have a cue ending there.
    write_file(plan,
               Json({{"takes", Json::array({{{"file", "noisy.wav"}, {"fault", "noise"}, {"word", "wait"}}})}})
                   .dump());
    Server engine({program("speech-engine/speech-engine"), "--port", std::to_string(port), "--registry",
                   registry_.string(), "--faults", plan.string()},
                  port);
    ASSERT_TRUE(engine.wait_up());
    const std::string text = "Herons wait at the edge of the water.";
    for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav", "noisy.wav"}) {
        Json ask = {{"text", text}, {"voice_reference", "v.wav"}, {"out_path", (dir_.path / name).string()},
                    {"lang", "EN"}, {"use_random", false},        {"temperature", 0.8}};
        auto r = kv::http::post_json(engine.url("/synthesize"), ask.dump(), quick());
        ASSERT_EQ(r.status, 200) << r.body;
        // Makes sure the noise really went into the take; without it the check on noisy.srt would
        // say nothing about noise.
        if (std::string(name) == "noisy.wav") {
            EXPECT_EQ(kv::json::load(body_of(r)["record"].get<std::string>())["noises"].size(), 1u);
        }
    }
    // One fault for each wav: an SRT with nothing in it, no SRT at all, an invented closing cue,
    // and an extra word. With "at" as 1, "um" lands after the second word, giving "Herons wait um
    // at". None of them changes the exit code, which stays 0.
    write_file(faults_, Json({{"wavs", Json::array({
                                           {{"file", "a.wav"}, {"fault", "empty"}},
                                           {{"file", "b.wav"}, {"fault", "missing"}},
                                           {{"file", "c.wav"}, {"fault", "hallucinate"}},
                                           {{"file", "d.wav"}, {"fault", "stray"}, {"at", 1}, {"word", "um"}},
                                       })}})
                            .dump());
    std::vector<fs::path> wavs;
    for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav", "noisy.wav"})
        wavs.push_back(dir_.path / name);
    ASSERT_EQ(run(standard(wavs, dir_.path / "srt")).code, 0);
    EXPECT_EQ(read(dir_.path / "srt" / "a.srt"), "");
    EXPECT_FALSE(fs::exists(dir_.path / "srt" / "b.srt"));
    std::string c = read(dir_.path / "srt" / "c.srt");
    // The sentence alone makes one cue, so a cue numbered 2 can only be the invented one.
    EXPECT_NE(c.find("\n2\n"), std::string::npos) << c;
    EXPECT_TRUE(c.ends_with("\nThank you for watching.\n\n")) << c;
    EXPECT_NE(read(dir_.path / "srt" / "d.srt").find("\nHerons wait um at the edge of the water.\n"),
              std::string::npos);
    // The noise is no word: the noisy take is heard as the text alone.
    EXPECT_NE(read(dir_.path / "srt" / "noisy.srt").find("\nHerons wait\n"), std::string::npos)
        << read(dir_.path / "srt" / "noisy.srt");

    // Replaces the plan for single wavs with a fault of the whole run. It has its own exit code,
    // 3, and a fresh output folder, so no earlier a.srt can be mistaken for its work.
    write_file(faults_, R"({"crash": true})");
    EXPECT_EQ(run(standard({dir_.path / "a.wav"}, dir_.path / "crashed")).code, 3);
    EXPECT_FALSE(fs::exists(dir_.path / "crashed" / "a.srt"));

    write_file(faults_, R"({"hang": true})");
    std::vector<std::string> argv = standard({dir_.path / "a.wav"}, dir_.path / "hung");
    argv.insert(argv.begin(), program("transcriber/transcriber"));
    kv::proc::Options options;
    options.env_changes = {{"KV_TRANSCRIBER_FAULTS", faults_.string()}};
    options.output = kv::proc::Output::Null;
    auto hung = kv::proc::Child::start(argv, options);
    // An empty result means the program was still running after half a second; an exit with any
    // code would give a value and fail here.
    EXPECT_FALSE(hung.wait_for(kv::proc::after(0.5)));
    hung.terminate(1.0);
    EXPECT_FALSE(fs::exists(dir_.path / "hung" / "a.srt"));
}

}  // namespace
