// Downloading ahead and taking a candidate. A batch of candidates chosen for one clip folder is handed out
// one at a time, in its order, while download workers already fetch the next few into part files inside the
// folder; each candidate then becomes the folder's next numbered clip "NN.mp4", filed in the registry, or a
// counted refusal (its size is in the pool, its download failed, it is tiny, its content is in the pool).
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "toolkit/stockreel/core/candidate.h"

namespace stockreel {

// A worker's answer for one candidate: "size" (the pool holds a file of its byte size; nothing fetched),
// "ok" (the bytes are in the part file `value`), "error" (`value` is the failure's text) or "off" (its
// library was stood down for its files; nothing fetched).
struct Prefetch {
    Prefetch(std::string t = "", std::string v = "") : tag(std::move(t)), value(std::move(v)) {}
    std::string tag;
    std::string value;
    // "ok" of a plain candidate: the worker checked the part file as a film beside the other downloads;
    // `not_film` says why it is none ("" for a film).
    bool checked = false;
    std::string not_film;
    // "error": the file failed what a clip must be (it ran past the ceiling), not the line.
    bool refused = false;
};
using PrefetchAnswer = std::optional<Prefetch>;

// One pulled candidate with its worker's answer (none: the take fetches it itself).
struct Pulled {
    Candidate res;
    PrefetchAnswer pre;
};

// Adds one fetch to the download tally; safe on any thread.
void _note_download(long long nbytes, double seconds, double t0, double t1);

// One worker's job: the size check (not for a converted candidate), then the download into `part`, then (for
// a plain candidate) the film check of what came. Never raises: a failure deletes the part file and answers
// ("error", its text); a Ctrl+C on the main thread passes. Nothing is fetched once the run's budget is spent
// or the candidate's library is stood down for its files.
Prefetch _prefetch_one(const Candidate& res, const std::filesystem::path& part);

// A library whose files fail what a clip must be (no film, more bytes than their picture holds, past the
// ceiling) this many times in a row is stood down for the run.
inline constexpr int BAD_FILES_IN_A_ROW = 3;
// Counts one file of `src`'s library that failed (`why`), standing the library down at BAD_FILES_IN_A_ROW,
// or one that passed (the count starts again).
void _file_failed(const std::string& src, const std::string& why);
void _file_passed(const std::string& src);
// True when `src`'s library was stood down for its files.
bool _files_refused(const std::string& src);

// When the run's file fetches brought its budget, the run ends here with the three lines (the registry and
// the captions saved first); otherwise nothing happens.
void _stop_if_over_budget();
// The batch's candidates in order with their answers. Nothing starts before the first next(); with one
// worker or one candidate no thread is used. Closing (close(), the end of the batch, or the end of the
// object) takes back the fetches not started, waits for the running ones and deletes every part file left.
class Prefetched {
  public:
    Prefetched(Candidates batch, std::filesystem::path d, int workers = 0);
    ~Prefetched();
    Prefetched(Prefetched&&) noexcept;
    Prefetched& operator=(Prefetched&&) noexcept;
    std::optional<Pulled> next();
    void close();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

Prefetched _prefetched(Candidates batch, const std::filesystem::path& d, int workers = 0);

// The part file of the candidate at `index`: ".part_%02d_<pid>.src" in `d`.
std::filesystem::path _part_file(const std::filesystem::path& d, std::size_t index);

// A link whose file server said wait on this many of its offers in one run is spent for the rest of the run
// (not for good: the next run offers it again).
inline constexpr int BUSY_SPENT_AFTER = 3;

// Makes the candidate the folder's next free numbered clip and answers its file name, or none when it is
// refused (the reason counted in DISCARD, its link spent unless the file server was busy, on fewer than
// BUSY_SPENT_AFTER of its offers in the run). A download that is no film (convert.h) is refused with one line. `taken` is the
// folder's ".mp4" names as listed (compared without regard to case); `seq` the fill's last number tried.
std::optional<std::string> _take(const Candidate& res, const std::filesystem::path& d, const std::string& name_of,
                                 const std::set<std::string>& taken, int& seq, const PrefetchAnswer& pre = std::nullopt);

// Renames `from` to `to` unless `to` exists (false then, nothing moved). Other failures throw
// std::system_error.
bool _move_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace stockreel
