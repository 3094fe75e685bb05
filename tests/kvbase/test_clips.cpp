/*
 * Checks the conversion of a voice clip to a mono WAV through an outside ffmpeg, with the real
 * program where it is installed and with shell scripts in its place elsewhere. The converter
 * answers with an empty string on success and a sentence on failure, so most checks compare that
 * text. Real runs are then probed for channels, rate and length, while the scripts control exit
 * status, error output and delay.
 */
#include "kvbase/clips.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/proc.h"
#include "common/wav.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using kv_test::slurp;
using kv_test::TempDir;
using kvbase::clips::convert_to_wav;

namespace {

// A stand-in ffmpeg: a shell script that does what `body` says.
fs::path fake_ffmpeg(const fs::path& dir, const std::string& body) {
    // The path is the same for each script made in one folder, so a new one replaces the last. Use
    // each before making the next.
    fs::path p = dir / "ffmpeg";
    // The unnamed stream closes at the end of this statement, so the script is complete and no
    // longer open for writing when it is run.
    std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
    ::chmod(p.c_str(), 0755);
    return p;
}

// An empty result means ffmpeg is not on PATH, which the tests needing the real program use to
// skip.
std::string ffmpeg() {
    auto found = kv::proc::which("ffmpeg");
    return found ? found->string() : "";
}

}  // namespace

TEST(Clips, ConvertsARealStereoMp3) {
    if (ffmpeg().empty()) GTEST_SKIP() << "ffmpeg is not installed";
    TempDir tmp;
    fs::path mp3 = tmp.path / "narrator clip.mp3";
    auto made = kv::proc::run({ffmpeg(), "-loglevel", "error", "-f", "lavfi", "-i",
                               "sine=frequency=440:duration=20", "-ac", "2", "-ar", "44100", mp3.string()});
    ASSERT_EQ(made.code, 0) << made.output;
    fs::path wav = tmp.path / "voice.wav";
    EXPECT_EQ(convert_to_wav(ffmpeg(), mp3.string(), wav.string()), "");
    auto info = kv::wav::probe(wav);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->channels, 1);
    EXPECT_EQ(info->rate, 44100);
    // The 20 second tone is cut to 15 when no keep time is given.
    EXPECT_NEAR(info->duration(), 15.0, 0.05);
    // Shorter than the keep time: converted whole; overwritten in place.
    EXPECT_EQ(convert_to_wav(ffmpeg(), mp3.string(), wav.string(), "30"), "");
    EXPECT_NEAR(kv::wav::duration_seconds(wav), 20.0, 0.1);
}

TEST(Clips, RefusesAFileThatIsNotAudio) {
    if (ffmpeg().empty()) GTEST_SKIP() << "ffmpeg is not installed";
    TempDir tmp;
    fs::path text = tmp.path / "notes.txt";
    std::ofstream(text) << "this is not audio at all\n";
    std::string why = convert_to_wav(ffmpeg(), text.string(), (tmp.path / "v.wav").string());
    EXPECT_EQ(why.rfind("ffmpeg could not read that file: ", 0), 0u) << why;
    EXPECT_GT(why.size(), std::string("ffmpeg could not read that file: ").size());
    // ffmpeg's own words must reach the message; "no output" is the wording for a run that said
    // nothing.
    EXPECT_NE(why, "ffmpeg could not read that file: no output");
}

TEST(Clips, ReportsWhatFfmpegSaid) {
    TempDir tmp;
    std::string dst = (tmp.path / "v.wav").string();
    EXPECT_EQ(convert_to_wav((tmp.path / "missing-ffmpeg").string(), "a.mp3", dst),
              "ffmpeg could not be run: No such file or directory");
    // Exit status 0 is not enough: no file was made at dst, so this still counts as a failure.
    auto silent = fake_ffmpeg(tmp.path, "exit 0");
    EXPECT_EQ(convert_to_wav(silent.string(), "a.mp3", dst), "ffmpeg could not read that file: no output");
    // Prints 100 lines of 50 bytes, 5000 in all, then the padded marker. The report keeps the last
    // 200 characters, and trims before it cuts: cutting first would lose the two spaces and
    // newline afterwards and leave 197.
    auto loud = fake_ffmpeg(tmp.path,
                            "i=0; while [ $i -lt 100 ]; do printf '%049d\\n' $i >&2; i=$((i+1)); done; "
                            "printf '  TAIL-END  \\n' >&2; exit 1");
    std::string why = convert_to_wav(loud.string(), "a.mp3", dst);
    std::string said = why.substr(std::string("ffmpeg could not read that file: ").size());
    EXPECT_EQ(said.size(), 200u);
    EXPECT_EQ(said.substr(said.size() - 8), "TAIL-END");
    // The twelfth argument is the destination, counting -y as the first. The script creates it
    // empty, which together with exit status 0 is taken as success.
    auto args =
        fake_ffmpeg(tmp.path, "echo \"$@\" > \"" + (tmp.path / "args").string() + "\"; : > \"${12}\"");
    EXPECT_EQ(convert_to_wav(args.string(), "in.mp3", dst, "12"), "");
    EXPECT_EQ(slurp(tmp.path / "args"),
              "-y -loglevel error -i in.mp3 -t 12.0 -ac 1 -c:a pcm_s16le " + dst + "\n");
    EXPECT_THROW(convert_to_wav(args.string(), "in.mp3", dst, "twelve"), std::invalid_argument);
    // With exec the sleep takes the shell's place, so stopping it at the time limit leaves no
    // child running.
    auto slow = fake_ffmpeg(tmp.path, "exec sleep 5");
    why = convert_to_wav(slow.string(), "in.mp3", dst, 15.0, 0.3);
    EXPECT_EQ(why.rfind("ffmpeg could not be run: ", 0), 0u);
    EXPECT_NE(why.find("timed out after 0.3 seconds"), std::string::npos) << why;
}
