#pragma once
// chaptermark: the chapter times of an episode, measured from its recorded chunks. Each chapter begins with a
// chunk; the chunk takes laid end to end give each chunk's start, scaled onto the finished narration (the
// master, else the joined narration). The times with their titles go to chapters_timestamps.txt in the
// episode folder and into the upload kit documents, with one rebuild of the kit when no token is left.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"

namespace chaptermark {

struct Places {
    std::filesystem::path EP_DIR, OUTPUT, CHAPTERS;
};
Places places(const std::filesystem::path& ep_dir);

// The name of chunk n's take: "%02d.wav".
std::string take_name(int n);

// The chunk clock: where each chunk of the series 01, 02, ... (up to the first missing number) begins when
// the takes are laid end to end, and their summed length. Throws as wav_dur does for a take it refuses.
struct Clock {
    std::map<std::int64_t, double> starts;
    double t = 0.0;
};
Clock chunk_clock(const std::filesystem::path& output);

// The finished narration's length over the chunks' (1.0 with no narration, no chunk length, or one that
// cannot be measured).
double scale_of(const std::filesystem::path& output, double t);

// A time text: whole seconds (half to even), "%d:%02d" below an hour, "%d:%02d:%02d" from one on.
std::string ts(double sec);

// The time of every chapter, in order; the first at 0:00. Throws std::runtime_error for a plan that is not a
// list of records or a later chapter without a whole `chunk`.
std::vector<std::string> chapter_times(const kv::json::Json& plan, const Clock& clock, double scale);
// "%s  %s" of time and title per chapter. Throws std::runtime_error for a chapter without `title`.
std::vector<std::string> chapter_lines(const kv::json::Json& plan, const std::vector<std::string>& times);

// The run: its exit status. Faults it does not handle are thrown as std::runtime_error.
int main_run(const Places& p);

}  // namespace chaptermark
