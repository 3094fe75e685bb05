// The narrator clip: which files are taken, copied or converted, and what a failure leaves.
#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "common/proc.h"
#include "common/wav.h"
#include "support/env_var.h"
#include "support/temp_dir.h"
#include "support/wav_bytes.h"
#include "ui/machine.h"
#include "ui/refusal.h"

namespace {

namespace fs = std::filesystem;
namespace config = kvbase::config;
namespace machine = ui::machine;
using kv::json::Json;
using kv_test::slurp;
using kv_test::spit;

// A mono 16-bit WAV of `frames` frames at `rate`.
std::string wav(unsigned rate, std::size_t frames, unsigned channels = 1) {
    // Two bytes per sample and channel: 40000 mono frames at 8000 Hz make 80000 data bytes, a clip
    // of 5.0 s.
    return kv_test::wav_bytes::pcm_file(channels, rate, 16, std::string(frames * 2 * channels, '\x01'));
}

// Makes a real sound file by having ffmpeg synthesise a tone, so it needs ffmpeg on the PATH of
// the moment. A failed ASSERT leaves just this helper: the failure is recorded, but the calling
// test runs on.
void sine(const fs::path& out, double seconds, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> argv{"ffmpeg", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                                  "sine=frequency=440:duration=" + std::to_string(seconds)};
    // ffmpeg applies options to the next file named, so the extras must stand between the input
    // and the output. With "-f mp3" there, a file named mp3.wav holds MP3 data.
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.push_back(out.string());
    ASSERT_EQ(kv::proc::run(argv).code, 0) << out;
}

// The settings name an install root inside a temporary folder, so the clip and the settings the
// product writes stay in there. gtest builds a new fixture for each test, so no clip carries over
// from one to the next.
class MachineClip : public ::testing::Test {
  protected:
    kv_test::TempDir tmp{"kv-machine-clip"};
    fs::path root() const { return tmp.path / "root"; }
    fs::path clip() const { return root() / machine::CANONICAL_CLIP; }
    fs::path settings() const { return tmp.path / "settings.json"; }
    void SetUp() override {
        fs::create_directories(root());
        spit(settings(), Json{{"install_root", root().string()}, {"tools", Json::object()}}.dump());
    }
    // Loads the settings file anew at each call, so a call made after a write sees what that write
    // stored.
    ui::core::World cfg() const { return ui::core::World(settings().string()); }
};

TEST_F(MachineClip, the_clips_table) {
    // 39680 / 8000 = 4.96, which is under the limit of 5 but reads 5.0 with one decimal. The limit
    // has to be tested on the unrounded length, or this clip would be taken.
    spit(tmp.path / "short.wav", wav(8000, 39680));      // 4.96 s
    spit(tmp.path / "five.WAV", wav(8000, 40000));       // 5.0 s, capitals
    spit(tmp.path / "sixty.wav", wav(8000, 480000));     // 60.0 s
    // 483200 / 8000 = 60.4, just over the upper limit. The refusal for a long clip gives whole
    // seconds, so it says 60, where the one for a short clip keeps a decimal.
    spit(tmp.path / "long.wav", wav(8000, 483200));      // 60.4 s
    spit(tmp.path / "rate0.wav", wav(0, 1000));
    // The header still promises 160000 data bytes (80000 frames of two bytes), but the file ends
    // after 1000 bytes in all.
    spit(tmp.path / "cut.wav", wav(8000, 80000).substr(0, 1000));
    sine(tmp.path / "mp3.wav", 10, {"-f", "mp3"});
    sine(tmp.path / "thirty.wav", 30);
    sine(tmp.path / "stereo.wav", 12, {"-ac", "2", "-ar", "48000"});
    sine(tmp.path / "ten.mp3", 10);
    sine(tmp.path / "three.mp3", 3);
    sine(tmp.path / "twelve.wave", 12, {"-f", "wav"});
    // Opening a FIFO for reading normally waits for a writer, and none comes here. The kind of
    // file must be found out before it is opened, or this case would hang instead of failing.
    ASSERT_EQ(::mkfifo((tmp.path / "pipe.wav").c_str(), 0600), 0);
    // The expected refusal speaks of a device, so the check has to look at what the link points
    // to, not at the link.
    fs::create_symlink("/dev/null", tmp.path / "null.wav");
    // A PATH of one empty folder is how a case runs without ffmpeg. The settings written before
    // each case name no ffmpeg either.
    const fs::path empty_path = tmp.path / "no-programs";
    fs::create_directories(empty_path);

    // The length and the three flags count for an accepted case only. `copied` is no field of the
    // answer: it asks that the stored clip equal the chosen file byte for byte.
    struct Case {
        std::string name;
        std::string file;
        bool ffmpeg;
        std::string refusal;  // "" : accepted
        double seconds = 0;
        bool trimmed = false, converted = false, copied = false;
    };
    const std::string too_short = "it is %s seconds long; the clip must be 5 to 60 seconds of one voice, and ten to thirty is best";
    // Cuts out the two characters "%s" at offset 6 and puts the number there: short_of("3.0")
    // begins "it is 3.0 seconds long". The text never goes through a printf call.
    auto short_of = [&](const std::string& s) { return too_short.substr(0, 6) + s + too_short.substr(8); };
    // With ffmpeg a 30 s WAV is cut to 15.0 s, while a 12 s one is copied as it is, stereo
    // included. A file not named .wav goes through ffmpeg and is reported as trimmed and converted
    // even when its length stays the same, as the 10 s MP3 shows. The name with a NUL needs its
    // length given (11 + 1 + 4 = 16), since a plain literal would end at the NUL.
    const std::vector<Case> cases{
        {"4.96 s", "short.wav", true, short_of("5.0")},
        {"5.0 s in capitals", "five.WAV", true, "", 5.0, false, false, true},
        {"60.0 s without ffmpeg, copied whole", "sixty.wav", false, "", 60.0, false, false, true},
        {"60.4 s", "long.wav", true,
         "it is 60 seconds long; the clip must be 5 to 60 seconds - cut it to the clearest ten to thirty "
         "seconds of one voice"},
        {"rate 0", "rate0.wav", true, short_of("0.0")},
        {"cut data", "cut.wav", true,
         "it is a WAV this program cannot read (its data ends before the length its header gives)"},
        {"an MP3 named .wav", "mp3.wav", true,
         "it is not a WAV file - the speech engine clones from WAV only, so convert it (any free audio "
         "converter can) and choose the .wav"},
        {"30 s with ffmpeg", "thirty.wav", true, "", 15.0, true, false, false},
        {"30 s without ffmpeg", "thirty.wav", false, "", 30.0, false, false, true},
        {"12 s stereo copied unchanged", "stereo.wav", true, "", 12.0, false, false, true},
        {"a 10 s MP3", "ten.mp3", true, "", 10.0, true, true, false},
        {".wave is no WAV by name", "twelve.wave", true, "", 12.0, true, true, false},
        {"an MP3 without ffmpeg", "ten.mp3", false,
         "that is not a WAV file and ffmpeg is not installed yet to convert it - run episode setup once (it "
         "names the packages), or save the clip as WAV and choose that"},
        {"a 3 s MP3", "three.mp3", true, short_of("3.0")},
        {"nothing", "", true, "no file was chosen"},
        // A name the system would cut at its NUL names another file (here the good 12 s clip).
        {"a name holding a NUL", std::string("twelve.wave\0.mp3", 16), true,
         "the file's name holds a control character (U+0000), which no file's name can hold"},
        {"a folder", "..", true,
         (tmp.path / "..").string() + " is not a plain file but a folder; choose the clip's own file"},
        {"a FIFO", "pipe.wav", true,
         (tmp.path / "pipe.wav").string() +
             " is not a plain file but a named pipe (FIFO); choose the clip's own file"},
        {"a device behind a link", "null.wav", true,
         (tmp.path / "null.wav").string() + " is not a plain file but a device; choose the clip's own file"},
        {"nothing there", "gone.wav", true, "there is no file at " + (tmp.path / "gone.wav").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A good clip and its setting before each case.
        spit(clip(), wav(8000, 80000));
        spit(settings(), Json{{"install_root", root().string()}, {"voice", {{"reference_clip", "/before.wav"}}}}.dump());
        // Taken after the reset above, so a refusal can be held against the exact bytes this case
        // started with.
        const std::string clip_before = slurp(clip()), settings_before = slurp(settings());
        // Declared inside the loop, so the setting belongs to one case.
        kv_test::EnvVar path("PATH", c.ffmpeg ? std::string("/usr/bin:/bin") : empty_path.string());
        const std::string chosen = c.file.empty() ? "" : (tmp.path / c.file).string();
        try {
            // The path comes in quotes with blanks around them, as a pasted path may. `source` in
            // the answer must be the bare path, and blanks alone must count as no choice.
            const Json rec = machine::set_voice_clip(cfg(), c.file.empty() ? "  " : "  \"" + chosen + "\" ");
            // Reached when the call did not throw. A case that should have been refused stops the
            // whole test here, with the answer printed.
            ASSERT_TRUE(c.refusal.empty()) << rec.dump();
            std::vector<std::string> keys;
            // Json keeps the order in which keys were added, so this compares the order of the
            // fields as well as their names.
            for (auto it = rec.begin(); it != rec.end(); ++it) keys.push_back(it.key());
            EXPECT_EQ(keys, (std::vector<std::string>{"path", "source", "bytes", "seconds", "trimmed", "converted", "config"}));
            EXPECT_EQ(rec["path"], clip().string());
            EXPECT_EQ(rec["source"], chosen);
            EXPECT_EQ(rec["bytes"], static_cast<long long>(fs::file_size(clip())));
            EXPECT_DOUBLE_EQ(rec["seconds"].get<double>(), c.seconds);
            EXPECT_EQ(rec["trimmed"], c.trimmed);
            EXPECT_EQ(rec["converted"], c.converted);
            EXPECT_EQ(rec["config"], settings().string());
            if (c.copied) {
                EXPECT_EQ(slurp(clip()), slurp(chosen));
            }
            // Whatever ffmpeg has cut must come out mono; a clip that is merely copied keeps its
            // channels.
            if (c.trimmed) {
                const auto info = kv::wav::probe(clip());
                ASSERT_TRUE(info);
                EXPECT_EQ(info->channels, 1);
            }
            EXPECT_EQ(Json::parse(slurp(settings()))["voice"]["reference_clip"], clip().string());
        } catch (const ui::Refusal& r) {
            // An accepted case has an empty refusal text, so a refusal it did not expect fails on
            // this line.
            EXPECT_EQ(std::string(r.what()), c.refusal);
            EXPECT_EQ(slurp(clip()), clip_before);
            EXPECT_EQ(slurp(settings()), settings_before);
        }
        // Holds for accepted and refused cases alike: the temporary file beside the clip must be
        // gone either way.
        EXPECT_FALSE(fs::exists(clip().string() + ".part.wav"));
    }
}

TEST_F(MachineClip, the_clip_itself_and_a_copy_that_fails_half_way) {
    spit(clip(), wav(8000, 80000));
    const std::string good = slurp(clip());
    // Source and destination are the same file here. Opening the destination for writing before
    // the source is read would empty the clip.
    const Json rec = machine::set_voice_clip(cfg(), clip().string());
    EXPECT_EQ(slurp(clip()), good);
    EXPECT_DOUBLE_EQ(rec["seconds"].get<double>(), 10.0);
    // Read by the name voice.reference, although a file with install_root stores it as
    // voice.reference_clip; the loader maps one to the other.
    EXPECT_EQ(cfg().cfg.get_text("voice.reference"), clip().string());

    // The copy cannot be finished (its temporary place is taken by a folder): the old clip stays whole.
    spit(tmp.path / "other.wav", wav(8000, 64000));
    // The child folder x keeps this one from being empty, so a plain remove cannot clear it out of
    // the way.
    fs::create_directories(clip().string() + ".part.wav/x");
    // At 64000 / 8000 = 8.0 s the clip itself would be accepted, so the exception comes from the
    // copy. Its type is left open.
    EXPECT_THROW(machine::set_voice_clip(cfg(), (tmp.path / "other.wav").string()), std::exception);
    EXPECT_EQ(slurp(clip()), good);
}

// The path names no file, so nothing is loaded from disk and the given config is the whole of the
// settings.
ui::core::World with(const config::Config& cfg) {
    ui::core::World w("/nonexistent/settings.json");
    w.cfg = cfg;
    return w;
}

TEST(MachineClipParts, ffmpeg_of_and_wav_seconds) {
    kv_test::TempDir tmp("kv-machine-clip-parts");
    spit(tmp.path / "ff", "#!/bin/sh\n");
    EXPECT_EQ(machine::ffmpeg_of(with(config::Config(Json{{"tools", {{"ffmpeg", " " + (tmp.path / "ff").string() + " "}}}}, ""))),
              (tmp.path / "ff").string());
    kv_test::EnvVar path("PATH", "/usr/bin:/bin");
    // A setting that names a missing file does not end the search: the PATH is tried next. The
    // check above shows a setting that does name a file being used, with the blanks around it
    // removed.
    EXPECT_EQ(machine::ffmpeg_of(with(config::Config(Json{{"tools", {{"ffmpeg", "/nowhere/ffmpeg"}}}}, ""))), "/usr/bin/ffmpeg");
    spit(tmp.path / "r0.wav", wav(0, 3000));
    // With a rate of 0 the frame count itself is the answer, so nothing is divided by zero.
    // set_voice_clip words the same kind of file as 0.0 seconds, so the two must not be assumed to
    // agree.
    EXPECT_DOUBLE_EQ(machine::wav_seconds((tmp.path / "r0.wav").string()), 3000.0);
    // The RIFF and WAVE marks are right but no usable chunk follows, so looking at the marks alone
    // is not enough.
    spit(tmp.path / "junk.wav", "RIFFxxxxWAVEjunk");
    EXPECT_THROW(machine::wav_seconds((tmp.path / "junk.wav").string()), std::runtime_error);
    EXPECT_EQ(machine::clip_problem((tmp.path / "missing.wav").string()), "it could not be read (No such file or directory)");
}

}  // namespace
