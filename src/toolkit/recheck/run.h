#pragma once
// recheck's run: the chunks recorded again after the master was joined (or a range of chunks) heard by the
// transcriber, judged with the comparisons and the chunk diagnosis, one row printed for each and the report
// written. It records, cuts and joins nothing.

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "toolkit/recheck/settings.h"

namespace recheck {

// Touched in the subtitle folder just before each transcriber run and removed after the last: a subtitle
// file counts only when it is not older than the marker, so no file an earlier run left is ever judged.
inline constexpr const char* MARKER_NAME = ".recheck-started";
inline constexpr std::size_t REMARK_WHY_CHARS = 110;
inline constexpr const char* NOT_HEARD = "  NOT HEARD: the transcriber wrote no subtitle file for this take";

// What the transcriber heard: each take path (as given) to its transcript, and the takes it wrote no fresh
// subtitle file for.
struct Hearing {
    std::map<std::string, std::string> text;
    std::set<std::string> unheard;
};

// SRT_DIR/<the take's name without extension>.srt
std::filesystem::path srt_of(const Settings& s, const std::filesystem::path& wav);

// Hears the takes in groups of BATCH, one transcriber run each, waited for without a time limit (Ctrl+C ends
// the wait and the run). A group whose transcriber failed or left takes unheard is said in one line. A
// transcriber that cannot be started stops the program (three lines).
Hearing whisper_batch(const Settings& s, const std::filesystem::path& whisper_exe,
                      const std::vector<std::filesystem::path>& wavs);

struct Row {
    int index = 0;
    std::string status;  // "PASS" or "REVIEW"
    double score = 0.0, lenr = 0.0;
    std::string heard, remark;
};

// One chunk judged: the comparisons, then (with the diagnosis loaded and the take heard) `diagnose` on its
// fresh subtitle file. A take that was not heard never passes.
Row judge_chunk(const Settings& s, int index, const std::string& text, const std::filesystem::path& wav,
                const std::string& heard, bool was_heard);

// A number as the console and the report show it: rounded to three decimals, shortest form (0.93, 1.0).
std::string three(double x);
// "PASS  chunk 004  sim=0.987 len=1.0" and the remarks.
std::string row_line(const Row& r);

// The exit status of a run that judged every chunk it heard and found some still needing a redo (0: none
// does; 1: an error).
inline constexpr int NEEDS_REDO = 2;

// The whole run; the exit status.
int run(const Settings& s);

}  // namespace recheck
