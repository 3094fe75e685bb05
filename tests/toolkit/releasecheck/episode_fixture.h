#pragma once
// A finished episode folder made by hand for the QA gate's tests: chunk takes of exact sample counts, the
// master, small films made with ffmpeg, and the gate run either in the test or as the built program.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "common/proc.h"
#include "common/wav.h"
#include "support/env_var.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "toolkit/releasecheck/gate.h"

namespace releasecheck_test {

namespace fs = std::filesystem;
using kv_test::slurp;
using kv_test::spit;

inline constexpr int RATE = 22050;
inline constexpr std::int16_t LOUD = 1000;

// A run of `count` samples of one value.
struct Run {
    std::int16_t value;
    std::size_t count;
};

inline kv::wav::Audio audio(const std::vector<Run>& runs, int rate = RATE) {
    kv::wav::Audio a;
    a.rate = rate;
    a.channels = 1;
    for (const Run& r : runs) a.samples.insert(a.samples.end(), r.count, r.value);
    return a;
}

inline void write_wav(const fs::path& path, const kv::wav::Audio& a) {
    fs::create_directories(path.parent_path());
    std::string why;
    if (!kv::wav::write(path, a, &why)) throw std::runtime_error(why);
}

inline void write_script(const fs::path& path, const std::string& body) {
    spit(path, "#!/bin/sh\n" + body);
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

// The file's time moved `seconds` from now.
inline void set_age(const fs::path& path, double seconds) {
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(path, now + std::chrono::duration_cast<fs::file_time_type::duration>(
                                        std::chrono::duration<double>(seconds)));
}

using kv_test::EnvVar;

// A small film of a codec, size and length, made once per test program under the system's temporary folder.
inline fs::path film(const std::string& codec, int width, int height, double seconds = 0.1) {
    static kv_test::TempDir films("kv-gate-films");
    const std::string length = fmt::format("{:.2f}", seconds);
    const fs::path path = films.path / (codec + "-" + std::to_string(width) + "x" + std::to_string(height) +
                                        "-" + length + "s.mkv");
    if (fs::exists(path)) return path;
    std::vector<std::string> argv{
        "ffmpeg",
        "-v",
        "error",
        "-y",
        "-f",
        "lavfi",
        "-i",
        "color=c=gray:s=" + std::to_string(width) + "x" + std::to_string(height) + ":r=30:d=" + length,
        "-f",
        "lavfi",
        "-i",
        "anullsrc=r=48000:cl=stereo",
        "-t",
        length};
    // (The encoder's own threads and look-ahead at full size take gigabytes, which a busy machine may not
    // have to spare: two threads and no look-ahead keep it near one.)
    if (codec == "av1")
        argv.insert(argv.end(), {"-c:v", "libsvtav1", "-preset", "12", "-svtav1-params", "lp=2:lookahead=0"});
    else
        argv.insert(argv.end(), {"-c:v", "libx264", "-preset", "ultrafast"});
    argv.insert(argv.end(), {"-c:a", "flac", path.string()});
    const auto r = kv::proc::run(argv);
    if (r.code != 0) throw std::runtime_error("ffmpeg could not make " + path.string() + ": " + r.output);
    return path;
}

// A finished episode folder: one folder per test.
struct Episode {
    kv_test::TempDir dir{"kv-gate"};
    fs::path ep = dir.path / "Episode1";
    fs::path out = ep / "output";
    // The picture of the films true_film makes.
    std::string codec = "h264";
    int width = 64, height = 64;

    Episode() { fs::create_directories(out); }

    fs::path take(int k) const {
        char name[16];
        std::snprintf(name, sizeof name, "%02d.wav", k);
        return out / name;
    }
    // `count` takes of `seconds` of sound each, the master as long as them together, a film whose picture
    // lasts as long and a clean verify report.
    void finished(int count = 3, double seconds = 1.0) {
        for (int k = 1; k <= count; ++k)
            write_wav(take(k), audio({{LOUD, static_cast<std::size_t>(seconds * RATE)}}));
        master(count * seconds);
        true_film();
        report(0);
    }
    // The film as the mux leaves it: a picture as long as the master, the master itself its one sound.
    void true_film() {
        const fs::path master = out / "episode_final_master.wav";
        const auto r = kv::proc::run(
            {"ffmpeg", "-v", "error", "-y", "-i", film(codec, width, height, releasecheck::wav_dur(master)).string(),
             "-i", master.string(), "-map", "0:v:0", "-map", "1:a:0", "-c:v", "copy", "-c:a", "flac",
             (out / "episode_video.mkv").string()});
        if (r.code != 0) throw std::runtime_error("ffmpeg could not lay the master under the film: " + r.output);
    }
    void master(double seconds) {
        kv::wav::Audio m;
        m.rate = 48000;
        m.channels = 2;
        m.samples.assign(static_cast<std::size_t>(seconds * 48000) * 2, LOUD);
        write_wav(out / "episode_final_master.wav", m);
    }
    // One card per chunk, each with a clip of its own in its folder and one stamped zone with one too; the
    // clips' lengths in a warm durations cache, so no ffprobe is asked.
    void cards(int count = 3, double clip_seconds = 5.0) {
        std::string rows, durations;
        for (int k = 1; k <= count; ++k) {
            const std::string dir_name = "card_" + std::to_string(k);
            rows += (k > 1 ? ", " : "") + std::string("{\"idx\": ") + std::to_string(k - 1) +
                    ", \"chunk\": " + std::to_string(k) + ", \"name\": \"card " + std::to_string(k) +
                    "\", \"dir\": \"" + dir_name + "\"}";
            fs::create_directories(ep / "clips" / dir_name);
            spit(ep / "clips" / dir_name / "01.mp4", std::string(10001, 'v'));
        }
        fs::create_directories(ep / "clips" / "scenery");
        spit(ep / "clips" / "scenery" / "01.mp4", std::string(10001, 'v'));
        spit(ep / "visual_map.json", "{\"CREATURES\": [" + rows + "]}");
        spit(ep / "episode_vars.json", "{\"ASSEMBLE_THEMES\": [{\"name\": \"scenery\", \"start\": 1}]}");
        spit(ep / "clips" / "_durations.json", "{\"01.mp4|10001\": " + std::to_string(clip_seconds) + "}");
    }
    void report(int review, const std::string& rows = "") {
        spit(out / "verify_report.txt", "Chunks: 3   Passed: 3   Needs review: " + std::to_string(review) +
                                            "   Accepted on their best take: 0\n" + rows);
    }

    releasecheck::Gate gate() const {
        releasecheck::Gate g = releasecheck::paths_for(ep);
        g.FFMPEG = "ffmpeg";
        g.FFPROBE = "ffprobe";
        return g;
    }
};

}  // namespace releasecheck_test
