// The speech engine and the transcriber together, over the audio steps the recorder applies to takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "common/wav.h"
#include "standin_helpers.h"
#include "support/wait.h"

namespace {

using namespace standin_test;

// The recorder's pause trim and pad of a fresh take.
const char* TRIM_FILTER =
    "silenceremove=stop_periods=-1:stop_duration=0.45:stop_threshold=-50dB:detection=peak,apad=pad_dur=0.4";
// Allowed error in seconds, either way. It is smaller than the shifts of 0.3 and more that the
// trim test demands, so times left over from before the trim would not pass for that test's last
// word.
constexpr double TOLERANCE_S = 0.15;

// One spoken word with its times in seconds. The same type holds what the engine recorded, what
// was found in the samples and what the transcriber heard, so the three can be compared directly.
struct Word {
    std::string text;
    double start = 0.0;
    double end = 0.0;
};

struct Cue {
    double start = 0.0;
    double end = 0.0;
    std::string text;
};

// Reads cues with a single line of text each; further lines of a cue would be skipped. A file that
// cannot be opened gives an empty list, which then fails the comparison of the joined text.
std::vector<Cue> read_srt(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream buf;
    buf << in.rdbuf();
    std::string text = buf.str();
    static const std::regex CUE(R"((\d+)\n(\d+):(\d+):(\d+),(\d+) --> (\d+):(\d+):(\d+),(\d+)\n([^\n]+)\n)");
    std::vector<Cue> cues;
    for (std::sregex_iterator it(text.begin(), text.end(), CUE), end; it != end; ++it) {
        // Turns four groups in a row, starting at g, into seconds: hours, minutes, seconds,
        // milliseconds. Group 1 is the cue number, so the start is at 2 and the end at 6;
        // "00:01:02,500" becomes 60 + 2 + 0.5 = 62.5.
        auto t = [&](int g) {
            return std::stoi((*it)[g]) * 3600.0 + std::stoi((*it)[g + 1]) * 60.0 + std::stoi((*it)[g + 2]) +
                   std::stoi((*it)[g + 3]) / 1000.0;
        };
        cues.push_back({t(2), t(6), (*it)[10]});
    }
    return cues;
}

// The transcriber's word list has the word under "word", while the engine's record has it under
// "text", so the two need separate readers.
std::vector<Word> read_words(const fs::path& path) {
    std::vector<Word> out;
    for (const auto& w : kv::json::load(path)) out.push_back({w["word"], w["start"], w["end"]});
    return out;
}

class SpeechPipeline : public ::testing::Test {
  protected:
    TempDir dir_{"pipeline"};
    fs::path registry_ = dir_.path / "registry";
    fs::path plan_ = dir_.path / "faults.json";
    fs::path out_ = dir_.path / "output";
    // Declared last and so destroyed first: the server object goes before the temporary directory
    // that its files are in.
    std::unique_ptr<Server> engine_;

    void SetUp() override {
        fs::create_directories(out_);
        // An empty plan means takes without faults; a test that wants one overwrites this file
        // before it calls speak().
        write_file(plan_, "{}");
        engine_ = Server::on_free_port("speech-engine/speech-engine",
                                       {"--faults", plan_.string(), "--registry", registry_.string()});
        ASSERT_TRUE(engine_->wait_up());
    }

    // Speaks a take into out_/name; returns the record's words (times in the take as written).
    std::vector<Word> speak(const std::string& name, const std::string& text) {
        Json ask = {{"text", text},
                    {"voice_reference", "narrator.wav"},
                    {"out_path", (out_ / name).string()},
                    {"lang", "EN"},
                    {"use_random", false},
                    {"temperature", 0.8}};
        auto r = kv::http::post_json(engine_->url("/synthesize"), ask.dump(), quick());
        EXPECT_EQ(r.status, 200) << r.body;
        std::vector<Word> words;
        auto rec = kv::json::load(body_of(r)["record"].get<std::string>());
        for (const auto& w : rec["words"]) words.push_back({w["text"], w["start"], w["end"]});
        return words;
    }

    void ffmpeg(const std::vector<std::string>& args) {
        std::vector<std::string> argv{"ffmpeg", "-hide_banner", "-loglevel", "error", "-y"};
        argv.insert(argv.end(), args.begin(), args.end());
        auto done = kv::proc::run(argv, {}, kv::proc::after(kv_test::WAIT_CEILING));
        ASSERT_EQ(done.code, 0) << done.output;
    }

    // Filters into a second file and then renames it over the take, because ffmpeg cannot write to
    // the file it is reading. The untrimmed audio is gone afterwards, so a test that needs it has
    // to read it first.
    void trim(const std::string& name) {
        fs::path tmp = out_ / (fs::path(name).stem().string() + "_tmp.wav");
        ffmpeg({"-i", (out_ / name).string(), "-af", TRIM_FILTER, tmp.string()});
        fs::rename(tmp, out_ / name);
    }

    // Runs the transcriber over the given files. For each one the tests find two results in the
    // output directory, named after the audio: 01.wav gives 01.srt with the cues and 01.words.json
    // with the words.
    void hear(const std::vector<fs::path>& wavs, const fs::path& into, bool sentence) {
        std::vector<std::string> argv{program("transcriber/transcriber")};
        for (const auto& w : wavs) argv.push_back(w.string());
        for (const char* a : {"--model", "large-v3-turbo", "--language", "en", "--compute_type", "float16",
                              "--output_format", "srt", "--beep_off"})
            argv.push_back(a);
        if (sentence) argv.push_back("--sentence");
        argv.insert(argv.end(), {"--output_dir", into.string(), "--word_timestamps"});
        kv::proc::Options options;
        // The same registry directory that the engine was started with.
        options.env_changes = {{"KV_STANDIN_REGISTRY", registry_.string()}};
        auto done = kv::proc::run(argv, options, kv::proc::after(kv_test::WAIT_CEILING));
        ASSERT_EQ(done.code, 0) << done.output;
    }
};

// Where each recorded word now stands in `processed`: its samples, looked for in order. This measures the
// audio itself, independently of the transcriber.
std::vector<Word> locate(const kv::wav::Audio& original, const std::vector<Word>& said,
                         const kv::wav::Audio& processed, std::size_t& from) {
    std::vector<Word> out;
    for (const auto& w : said) {
        // Record times are seconds, so they are rounded to the nearest sample; at a rate of 24000,
        // 1.5 seconds is sample 36000. Using the result directly as an index relies on the take
        // being mono.
        auto a = static_cast<std::size_t>(std::llround(w.start * original.rate));
        auto b = static_cast<std::size_t>(std::llround(w.end * original.rate));
        // The first 256 samples of a word, or all of a shorter one, are enough to look for. They
        // must match exactly, so this works after cutting, padding and joining but not after a
        // change of level or rate.
        std::size_t probe = std::min<std::size_t>(256, b - a);
        auto first = original.samples.begin() + static_cast<std::ptrdiff_t>(a);
        // Searching from the end of the previous word keeps the order: a word that is said twice
        // is not matched to its first saying again.
        auto it = std::search(processed.samples.begin() + static_cast<std::ptrdiff_t>(from),
                              processed.samples.end(), first, first + static_cast<std::ptrdiff_t>(probe));
        EXPECT_NE(it, processed.samples.end()) << "the word '" << w.text << "' is not in the audio";
        // Returns the words found so far, so a short result tells the caller that one is missing.
        if (it == processed.samples.end()) return out;
        std::size_t at = static_cast<std::size_t>(it - processed.samples.begin());
        // Only the start is searched for; the end follows from the word's length in the original.
        out.push_back({w.text, static_cast<double>(at) / processed.rate,
                       static_cast<double>(at + (b - a)) / processed.rate});
        // The caller's position moves too, so a second call can go on behind the words of the
        // first.
        from = at + (b - a);
    }
    return out;
}

// Compares the transcriber's words and cues with the located words, which serve as the truth.
void expect_heard(const std::vector<Word>& truth, const std::vector<Word>& heard,
                  const std::vector<Cue>& cues) {
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(heard.size(), truth.size());
    std::string said;
    for (std::size_t i = 0; i < truth.size(); ++i) {
        EXPECT_EQ(heard[i].text, truth[i].text);
        EXPECT_NEAR(heard[i].start, truth[i].start, TOLERANCE_S) << truth[i].text;
        EXPECT_NEAR(heard[i].end, truth[i].end, TOLERANCE_S) << truth[i].text;
        said += (said.empty() ? "" : " ") + truth[i].text;
    }
    // The cues hold the same words, and each cue stands where its first and last words are.
    std::string cue_text;
    std::size_t w = 0;
    for (const auto& c : cues) {
        cue_text += (cue_text.empty() ? "" : " ") + c.text;
        // Words are counted by the single spaces between them. "Snow covers every path." has
        // three, so n is 4; as the second cue of TAKE_B it begins at w = 6 and is checked against
        // truth[6] and truth[9].
        std::size_t n = std::count(c.text.begin(), c.text.end(), ' ') + 1;
        // Keeps w + n - 1 inside the list before it is used as an index.
        ASSERT_LE(w + n, truth.size());
        EXPECT_NEAR(c.start, truth[w].start, TOLERANCE_S) << c.text;
        EXPECT_NEAR(c.end, truth[w + n - 1].end, TOLERANCE_S) << c.text;
        w += n;
    }
    // Catches cues that are missing at the end, which the loop above would not notice.
    EXPECT_EQ(cue_text, said);
}

// Three sentences, as in TAKE_B. The tests count on this: three cues for the first take and six
// for the joined file.
const char* TAKE_A =
    "The river runs cold in spring. Herons wait at the edge, quite still. Then the fish come back.";
const char* TAKE_B = "Winter comes early to the hills. Snow covers every path. Nobody travels until March.";

TEST_F(SpeechPipeline, WordsStayInPlaceThroughTrimPadAndJoin) {
    auto said_a = speak("01.wav", TAKE_A);
    auto said_b = speak("02.wav", TAKE_B);
    // Read before the trim overwrites the files, because the recorded times only fit the audio as
    // it was first written.
    auto original_a = *kv::wav::read(out_ / "01.wav");
    auto original_b = *kv::wav::read(out_ / "02.wav");
    trim("01.wav");
    trim("02.wav");
    auto take_a = *kv::wav::read(out_ / "01.wav");
    auto take_b = *kv::wav::read(out_ / "02.wav");
    // The sentence pauses were trimmed away, so every later word moved.
    EXPECT_LT(take_a.duration(), original_a.duration() - 0.5);

    write_file(out_ / "_concat.txt",
               "file '" + (out_ / "01.wav").string() + "'\nfile '" + (out_ / "02.wav").string() + "'\n");
    // Copying the stream leaves the samples as they are, which locate() needs to find them in the
    // joined file. "-safe 0" lets the list use absolute paths.
    ffmpeg({"-f", "concat", "-safe", "0", "-i", (out_ / "_concat.txt").string(), "-c", "copy",
            (out_ / "episode_final.wav").string()});
    auto master = *kv::wav::read(out_ / "episode_final.wav");

    hear({out_ / "01.wav", out_ / "02.wav"}, out_ / "_srt", false);
    hear({out_ / "episode_final.wav"}, out_, true);

    std::size_t from = 0;
    auto truth_a = locate(original_a, said_a, take_a, from);
    from = 0;
    auto truth_b = locate(original_b, said_b, take_b, from);
    // Reset once for the joined file and then left alone: the second take is searched for only
    // behind the last word of the first.
    from = 0;
    auto truth_master = locate(original_a, said_a, master, from);
    auto rest = locate(original_b, said_b, master, from);
    truth_master.insert(truth_master.end(), rest.begin(), rest.end());
    // Makes sure no word was lost before back() is compared with the matching recorded word.
    ASSERT_EQ(truth_a.size(), said_a.size());
    ASSERT_LT(truth_a.back().start, said_a.back().start - 0.3);  // words really moved

    {
        SCOPED_TRACE("take 01");
        auto cues = read_srt(out_ / "_srt" / "01.srt");
        EXPECT_EQ(cues.size(), 3u);
        expect_heard(truth_a, read_words(out_ / "_srt" / "01.words.json"), cues);
    }
    {
        SCOPED_TRACE("take 02");
        expect_heard(truth_b, read_words(out_ / "_srt" / "02.words.json"),
                     read_srt(out_ / "_srt" / "02.srt"));
    }
    {
        SCOPED_TRACE("master");
        auto cues = read_srt(out_ / "episode_final.srt");
        EXPECT_EQ(cues.size(), 6u);  // one a sentence
        expect_heard(truth_master, read_words(out_ / "episode_final.words.json"), cues);
    }
}

TEST_F(SpeechPipeline, WordsSurviveALevelChangeOrAnotherRate) {
    auto said = speak("04.wav", TAKE_A);
    auto original = *kv::wav::read(out_ / "04.wav");
    trim("04.wav");
    std::size_t from = 0;
    // The truth is taken from the trimmed take before any change, since new sample values could no
    // longer be matched. Neither level nor rate moves a word in time, so the same seconds hold for
    // all the variants.
    auto truth = locate(original, said, *kv::wav::read(out_ / "04.wav"), from);
    ASSERT_EQ(truth.size(), said.size());
    // Half as loud, louder, and resampled to 48000 Hz in stereo.
    const std::vector<std::vector<std::string>> changes = {
        {"-af", "volume=0.5"}, {"-af", "volume=1.8"}, {"-ar", "48000", "-ac", "2"}};
    for (std::size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(changes[i].back());
        fs::path changed = out_ / ("changed" + std::to_string(i) + ".wav");
        std::vector<std::string> args{"-i", (out_ / "04.wav").string()};
        args.insert(args.end(), changes[i].begin(), changes[i].end());
        args.push_back(changed.string());
        ffmpeg(args);
        hear({changed}, out_ / "_srt", false);
        fs::path base = out_ / "_srt" / changed.stem();
        expect_heard(truth, read_words(base.string() + ".words.json"), read_srt(base.string() + ".srt"));
    }
}

TEST_F(SpeechPipeline, ADoubledPhraseIsHeardDoubled) {
    // The engine is already running from SetUp, so the rule has to be in the file before the take
    // is asked for.
    write_file(plan_,
               Json({{"takes", Json::array({{{"fault", "double"}, {"phrase", "Snow covers"}}})}}).dump());
    auto said = speak("03.wav", TAKE_B);
    auto original = *kv::wav::read(out_ / "03.wav");
    trim("03.wav");
    hear({out_ / "03.wav"}, out_ / "_srt", false);
    std::string heard;
    // Cues are joined first, so the doubled phrase is found even if a cue ends between the two
    // sayings.
    for (const auto& c : read_srt(out_ / "_srt" / "03.srt")) heard += (heard.empty() ? "" : " ") + c.text;
    EXPECT_NE(heard.find("Snow covers Snow covers every path."), std::string::npos) << heard;
    auto take = *kv::wav::read(out_ / "03.wav");
    std::size_t from = 0;
    auto truth = locate(original, said, take, from);
    ASSERT_EQ(truth.size(), said.size());
    expect_heard(truth, read_words(out_ / "_srt" / "03.words.json"), read_srt(out_ / "_srt" / "03.srt"));

    // The repair cuts the first saying out, frame-exact, from its first word to the second saying's first
    // word.
    auto first = std::find_if(truth.begin(), truth.end(), [](const Word& w) { return w.text == "Snow"; });
    // Starts one past the first match, otherwise it would find the same "Snow" again.
    auto second = std::find_if(first + 1, truth.end(), [](const Word& w) { return w.text == "Snow"; });
    ASSERT_NE(second, truth.end());
    auto cut_from = static_cast<std::ptrdiff_t>(std::llround(first->start * take.rate));
    auto cut_to = static_cast<std::ptrdiff_t>(std::llround(second->start * take.rate));
    kv::wav::Audio cut = take;
    // The end is exclusive, so the second "Snow" keeps its first sample. What goes is the first
    // "Snow covers" with any silence up to the second.
    cut.samples.erase(cut.samples.begin() + cut_from, cut.samples.begin() + cut_to);
    ASSERT_TRUE(kv::wav::write(out_ / "03.wav", cut));
    hear({out_ / "03.wav"}, out_ / "_srt", false);
    // Words before the cut keep their times. From the second "Snow" on, each moves forward by the
    // length removed: with the sayings at 2.0 and 3.1, a word at 4.0 is expected at 2.9.
    std::vector<Word> kept(truth.begin(), first);
    for (auto it = second; it != truth.end(); ++it)
        kept.push_back(
            {it->text, it->start - (second->start - first->start), it->end - (second->start - first->start)});
    SCOPED_TRACE("after the cut");
    expect_heard(kept, read_words(out_ / "_srt" / "03.words.json"), read_srt(out_ / "_srt" / "03.srt"));
}

}  // namespace
