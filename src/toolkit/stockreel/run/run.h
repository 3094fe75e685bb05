// The downloader's run: the pause point, the key check, the loads and the purge, the coverage, depth and
// general passes, the seeing route's picks, the accounts and the closing summary, in that order. The clips
// step starts it in the episode folder with no options; a run that reaches its end ends with status 0, also
// with folders still empty, and whoever started it reads the outcome from the console and the disk.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/json.h"
#include "toolkit/stockreel/grades/grades.h"
#include "toolkit/stockreel/judging/judge.h"
#include "toolkit/stockreel/fill/passes.h"

namespace stockreel {

// The key check's three lines, printed when neither library has a key.
std::vector<std::string> no_key_lines();
// "  sources: pexels ... | pixabay ... | commons ...".
std::string sources_line(bool pexels_key, bool pixabay_key, bool commons_enabled, bool have_ffmpeg);

// What the closing summary reads, gathered at its moment.
struct RunValues {
    std::int64_t tot = 0;       // .mp4 files on disk under the clips folders
    std::int64_t distinct = 0;  // distinct contents
    std::map<std::string, std::int64_t> rung_tot;
    kv::json::Json downloads = kv::json::Json::object();
    int workers = 0;
    std::vector<std::string> stood_in;
    PoolGrades grades;
    std::string fit_line;
    std::vector<std::string> empt;
    std::vector<ShortFolder> shorts;
    std::vector<std::string> need_credit;
    std::vector<std::string> src_off;  // sorted
    kv::json::Json discard = kv::json::Json::object();
    Judge judge;
    std::int64_t on_file = 0;  // clips whose tiles are on file
    std::int64_t registry = 0;
    double waited = 0.0;
    bool rate_limited = false;
    bool budget_spent = false;  // a wait was refused for the run's wait budget
    // The libraries stood down because they could not be asked: "name (cause)", in name order.
    std::vector<std::string> unreachable;
    // The libraries stood down because their files are no clips, the same way.
    std::vector<std::string> files_refused;
    std::string episode = "N";  // the episode's number as its card list names it, for the next command
};
// The summary gathered from the run state now.
// The episode's number as its card list names it; "N" when that cannot be read.
std::string _episode_number();
RunValues run_values(const std::vector<std::string>& stood_in, const std::vector<std::string>& empt,
                     const std::vector<ShortFolder>& shorts, const std::vector<std::string>& need_credit);
// The summary's lines, from its empty first line to its closing rule.
std::vector<std::string> summary_lines(const RunValues& v);

// The most bytes one run may fetch: each clip it wants at the ceiling of one clip, within the disk's free
// space less what stays free for the film (FETCH_RESERVE_BYTES); at least 1 (a full disk is spent at once).
inline constexpr std::uint64_t FETCH_RESERVE_BYTES = std::uint64_t{2} << 30;
std::uint64_t _fetch_budget(std::int64_t wanted, std::uint64_t free_bytes, std::uint64_t clip_ceiling);

// When every library the run can ask is stood down because it cannot be reached, the run ends here with
// the three lines and status 1 (toolkit::cleanup::Stop); otherwise nothing happens.
void _stop_if_unreachable();

// The whole run. Errors pass through to the program, which stops with the three lines.
void main();

}  // namespace stockreel
