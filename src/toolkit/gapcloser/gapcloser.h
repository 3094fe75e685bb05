#pragma once
// gapcloser: dead air inside the recorded chunk takes, found and shortened. A silence of at least REPORT_AT
// inside a take (the pad at its end aside) is dead air; every take holding some is rewritten through ffmpeg's
// silence remover with a cap of MAX_PAUSE on every pause, the old take first copied once into
// output/_pre_deadair/. The joined narration, its master and its subtitles were made from the old takes, so
// the run then deletes them for the next run of the pipeline to build again. "--dry-run" only reports.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/common/silence.h"

namespace gapcloser {

namespace fs = std::filesystem;

inline constexpr double MAX_PAUSE = 0.45;
inline constexpr int THRESH_DB = -50;
inline constexpr double REPORT_AT = 0.7;
// Lines of the worst list, and the characters of ffmpeg's error stream a failure line shows.
inline constexpr std::size_t WORST_SHOWN = 10;
inline constexpr std::size_t ERROR_TAIL = 200;

struct Paths {
    fs::path EP_DIR, OUTPUT, BACKUP;
};
Paths paths(const fs::path& ep_dir);

// The takes gapcloser works on: the regular files of the output folder named ASCII digits and ".wav", in
// ascending byte order of the full path.
std::vector<fs::path> takes(const fs::path& output);

// The take's holes of at least `minlen` seconds, and its length. A take that is not 16-bit integer PCM, or
// cannot be read at all, is a three-line stop (toolkit::cleanup::Stop).
std::pair<std::vector<toolkit::silence::Hole>, double> holes(const fs::path& path, double minlen);

struct Entry {
    fs::path take;
    double dur = 0.0;
    std::vector<toolkit::silence::Hole> hs;
    const toolkit::silence::Hole& worst() const;  // the longest hole, the earliest of equals
};

// The worst-list line of one entry.
std::string worst_line(const Entry& e);

// The filter and the argument list of one repair.
std::string filter();
std::vector<std::string> repair_args(const std::string& ffmpeg, const fs::path& take, const fs::path& tmp);
// The temporary output beside a take: its stem and "_da.wav" (07.wav gives 07_da.wav).
fs::path temp_of(const fs::path& take);

// One run with ffmpeg found: its exit status.
int main_run(const Paths& p, const std::string& ffmpeg, bool dry);
// The program: start-up, the command line, the run.
int gapcloser_main(const std::vector<std::string>& args);

}  // namespace gapcloser
