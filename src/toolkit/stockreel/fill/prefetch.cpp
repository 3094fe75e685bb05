/*
 * Fetches a batch of candidates on worker threads and turns them, one by one and in order, into
 * numbered clips. Prefetched keeps a sliding window of jobs in a DownloadPool; next() waits for
 * the oldest answer, submits one more job and hands out the pair. _take then judges that answer,
 * moves or converts the file into the folder, checks it and registers it, or counts a refusal.
 * Workers and the calling thread share the budget, the download tally and the stood-down libraries
 * through state(). A part file should be taken before the sequence is closed, because closing
 * deletes those left.
 */
#include "toolkit/stockreel/fill/prefetch.h"

#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include <fmt/printf.h>

#include "common/clock.h"
#include "common/interrupt.h"
#include "common/text.h"
#include "toolkit/common/cleanup.h"
#include "toolkit/stockreel/judging/captions.h"
#include "toolkit/stockreel/judging/judge.h"
#include "toolkit/stockreel/plan/map_tool.h"
#include "toolkit/stockreel/registry/registry.h"
#include "toolkit/stockreel/core/settings.h"
#include "toolkit/stockreel/core/state.h"
#include "toolkit/stockreel/rules/words.h"
#include "toolkit/stockreel/search/api.h"
#include "toolkit/stockreel/transport/convert.h"
#include "toolkit/stockreel/transport/download.h"
#include "toolkit/stockreel/transport/transport.h"

namespace stockreel {

namespace fs = std::filesystem;
using kv::json::Json;

namespace {

// A steady clock for durations: a change of the system time during a download cannot distort them.
double monotonic() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

constexpr const char* BUDGET_SPENT_WHY = "the run's download budget is spent";

// A FETCH_BUDGET of 0 or less means no limit. The test comes before a fetch, so downloads already
// running can carry the total past the budget.
bool over_budget() {
    const State& s = state();
    return s.FETCH_BUDGET > 0 && s.FETCHED.load() >= s.FETCH_BUDGET;
}

// A worker's job on its own copies of the record's link, conversion mark and library. The film check of a
// plain download runs here, beside the other downloads, not one file after another in the take.
Prefetch fetch_ahead(const std::string& url, const Json& transcode, const std::string& src,
                     const fs::path& part) {
    try {
        if (_files_refused(src)) return {"off", ""};
        if (over_budget()) return {"error", BUDGET_SPENT_WHY};
        const bool plain = !kv::json::truthy(transcode);
        // A converted candidate skips this test, as the size of its source says nothing about the
        // size of the clip made from it.
        if (plain && _known_size(url) != 0) return {"size", ""};
        const double t0 = kv::clock::now_seconds();
        const double m0 = monotonic();
        download(url, part);
        const double m1 = monotonic();
        const double t1 = kv::clock::now_seconds();
        std::error_code ec;
        const auto size = fs::file_size(part, ec);
        // A size that cannot be read only leaves this fetch out of the tally; the answer is still
        // "ok".
        if (!ec) _note_download(static_cast<long long>(size), m1 - m0, t0, t1);
        Prefetch answer{"ok", part.string()};
        if (plain) {
            answer.checked = true;
            answer.not_film = _not_a_film(part).value_or("");
        }
        return answer;
    } catch (const kv::Interrupted&) {
        std::error_code ec;
        fs::remove(part, ec);
        throw;
    } catch (const std::exception& e) {
        std::error_code ec;
        fs::remove(part, ec);
        Prefetch answer{"error", e.what()};
        // Only the text of the exception travels in the answer, so its type is kept as this flag
        // for _take, which counts such a file against its library.
        answer.refused = dynamic_cast<const TooLargeError*>(&e) != nullptr;
        return answer;
    }
}

// An absent record, one that is no object and one without the field all give null, which is not
// truthy and so means a plain download.
Json transcode_of(const Candidate& res) {
    if (!res || !res->is_object()) return nullptr;
    auto it = res->find("transcode");
    return it == res->end() ? Json(nullptr) : *it;
}

// Download workers whose queued jobs can be taken back before they start.
class DownloadPool {
  public:
    struct Job {
        std::string url;
        Json transcode;
        std::string src;
        fs::path part;
        std::promise<Prefetch> answer;
    };

    explicit DownloadPool(int n) {
        for (int t = 0; t < n; ++t)
            threads_.emplace_back([this, name = "download-" + std::to_string(t + 1)] {
                // Linux allows a thread name 15 characters and the closing null; a longer one
                // would be rejected and not set.
                pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
                work();
            });
    }
    ~DownloadPool() { shut_down(); }

    std::future<Prefetch> submit(std::string url, Json transcode, std::string src, fs::path part) {
        auto job = std::make_shared<Job>(
            Job{std::move(url), std::move(transcode), std::move(src), std::move(part), {}});
        // The future is taken before the job is moved into the queue, after which `job` is empty
        // here.
        auto f = job->answer.get_future();
        {
            std::lock_guard hold(lock_);
            queue_.push_back(std::move(job));
        }
        wake_.notify_one();
        return f;
    }
    // Takes back every job not started, then waits for the running ones.
    void shut_down() {
        {
            std::lock_guard hold(lock_);
            // Dropping a queued job destroys its promise, so a future still held for it would
            // throw broken_promise. Running jobs are not cut short: the joins below wait for them.
            queue_.clear();
            stop_ = true;
        }
        wake_.notify_all();
        for (auto& t : threads_)
            if (t.joinable()) t.join();
    }

  private:
    void work() {
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock hold(lock_);
                wake_.wait(hold, [&] { return stop_ || !queue_.empty(); });
                // An empty queue after the wait means stop_ is set, so this is the worker's way
                // out.
                if (queue_.empty()) return;
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            try {
                job->answer.set_value(fetch_ahead(job->url, job->transcode, job->src, job->part));
            } catch (...) {
                // Whatever the job throws, an interrupt included, goes to the thread that reads
                // the future; an exception leaving a thread function would end the process.
                job->answer.set_exception(std::current_exception());
            }
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Job>> queue_;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

// A future's answer, with Ctrl+C heard on the main thread while it waits.
Prefetch wait_for(std::future<Prefetch>& f) {
    while (f.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) kv::check_interrupt();
    // get() rethrows what the worker stored and empties the future, so each one is read once.
    return f.get();
}

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

void remove_quietly(const fs::path& p) {
    std::error_code ec;
    fs::remove(p, ec);
}

}  // namespace

// `seconds` adds up the time of every download, while `first` and `last` mark the wall-clock span.
// Two downloads running from 10 to 14 and from 12 to 16 give 8 seconds within a span of 6. A
// `first` of 0.0 means that nothing has been noted yet.
void _note_download(long long nbytes, double seconds, double t0, double t1) {
    State& s = state();
    std::lock_guard hold(s.DOWNLOADS_LOCK);
    Downloads& d = s.DOWNLOADS;
    d.bytes += nbytes;
    d.seconds += seconds;
    d.files += 1;
    if (d.first == 0.0 || t0 < d.first) d.first = t0;
    if (t1 > d.last) d.last = t1;
}

Prefetch _prefetch_one(const Candidate& res, const fs::path& part) {
    return fetch_ahead(text_of(res, "url"), transcode_of(res), text_of(res, "src"), part);
}

void _file_failed(const std::string& src, const std::string& why) {
    if (src.empty()) return;  // a record of no library
    // The test below is for equality, so failures of files already on their way when the limit is
    // reached do not stand the library down again.
    const int n = _in_a_row(state().BAD_FILES, src);
    // (Only by the file that reached the limit, as with searches.)
    if (n == BAD_FILES_IN_A_ROW)
        _stand_down_for_files(src,
                              fmt::sprintf("%d of its files in a row were no clips (the last: %s)", n, why));
}

void _file_passed(const std::string& src) {
    if (!src.empty()) _in_a_row(state().BAD_FILES, src, true);
}

// Asked from worker threads as well as from the take, hence the lock. Libraries are compared by
// family, so sources of one family are refused together.
bool _files_refused(const std::string& src) {
    State& s = state();
    std::lock_guard hold(s.API_LOCK);
    return s.FILES_REFUSED.contains(_family_of(src));
}

void _stop_if_over_budget() {
    if (!over_budget()) return;
    const State& s = state();
    // Stands in the advice line when the card list cannot be read; that failure must not hide the
    // real reason for the stop.
    std::string number = "N";
    try {
        number = load_card_list(s.EP_DIR).episode;
    } catch (...) {
    }
    // Both saves come before the throw, so the clips taken so far are on record when the run ends.
    _flush_captions();
    _save_registry();
    const double gb = 1e9;
    throw toolkit::cleanup::Stop(
        fmt::sprintf("the clips step fetched %.1f GB, all it may fetch in one run",
                     static_cast<double>(s.FETCHED.load()) / gb),
        fmt::sprintf(
            "its budget of %.1f GB comes from the clips it wants and the disk's free space; files that "
            "are dropped count too",
            static_cast<double>(s.FETCH_BUDGET) / gb),
        fmt::sprintf(
            "look at the lines above for a library whose files keep being dropped, free disk space if it "
            "is short, then episode clips %s   - everything already downloaded is kept",
            number));
}

// Index 3 in process 4711 gives ".part_03_4711.src". The process id keeps two runs in one folder
// apart, and the ending keeps the file out of counts of ".mp4" names.
fs::path _part_file(const fs::path& d, std::size_t index) {
    return d / fmt::sprintf(".part_%02d_%d.src", index, static_cast<int>(::getpid()));
}

// ---- the sequence -----------------------------------------------------------------------

struct Prefetched::Impl {
    Candidates batch;
    fs::path d;
    int workers = 0;
    bool started = false;
    bool closed = false;
    std::size_t i = 0;    // the next candidate handed out
    std::size_t nxt = 0;  // the next candidate submitted
    std::vector<fs::path> parts;
    // Answers not yet handed out, by batch index. An entry is added on submission and taken out by
    // next().
    std::map<std::size_t, std::future<Prefetch>> futures;
    std::unique_ptr<DownloadPool> pool;

    void submit_next() {
        const Candidate& r = batch[nxt];
        futures.emplace(nxt, pool->submit(text_of(r, "url"), transcode_of(r), text_of(r, "src"), parts[nxt]));
        ++nxt;
    }

    void start() {
        started = true;
        // A `workers` of 0 or less takes the number from the state, and the result is never below
        // 1.
        const int n = std::max(1, workers > 0 ? workers : state().DOWNLOAD_WORKERS);
        // With no pool, next() hands out candidates without an answer and _take does the fetching.
        if (n == 1 || batch.size() <= 1) return;
        const std::size_t window = static_cast<std::size_t>(n + PREFETCH_AHEAD);
        // All part paths are set before the first submission, since submit_next() reads
        // parts[nxt].
        for (std::size_t k = 0; k < batch.size(); ++k) parts.push_back(_part_file(d, k));
        pool = std::make_unique<DownloadPool>(n);
        while (nxt < batch.size() && nxt < window) submit_next();
    }

    void close() {
        if (closed) return;
        closed = true;
        if (!pool) return;
        // The workers must be finished before the part files are deleted, or a running download
        // could leave its file behind. Files already moved away are simply not found.
        pool->shut_down();
        futures.clear();
        for (const auto& p : parts) remove_quietly(p);
    }
};

Prefetched::Prefetched(Candidates batch, fs::path d, int workers) : impl_(std::make_unique<Impl>()) {
    impl_->batch = std::move(batch);
    impl_->d = std::move(d);
    impl_->workers = workers;
}

Prefetched::~Prefetched() {
    close();
}
Prefetched::Prefetched(Prefetched&&) noexcept = default;
// The sequence being replaced is closed first: destroying its Impl would join the threads but
// leave the part files on disk.
Prefetched& Prefetched::operator=(Prefetched&& o) noexcept {
    if (this != &o) {
        close();
        impl_ = std::move(o.impl_);
    }
    return *this;
}

void Prefetched::close() {
    // A moved-from object has no impl_, so closing or destroying it does nothing.
    if (impl_) impl_->close();
}

std::optional<Pulled> Prefetched::next() {
    Impl& m = *impl_;
    if (m.closed) return std::nullopt;
    try {
        if (!m.started) m.start();
        if (m.i >= m.batch.size()) {
            m.close();
            return std::nullopt;
        }
        judge_pause("footage");
        const std::size_t i = m.i++;
        if (!m.pool) return Pulled{m.batch[i], std::nullopt};
        Prefetch answer;
        // Extracting the node removes the entry as it is read. A candidate that was never
        // submitted is fetched on the calling thread instead.
        if (auto node = m.futures.extract(i); !node.empty())
            answer = wait_for(node.mapped());
        else
            answer = _prefetch_one(m.batch[i], m.parts[i]);
        // One answer out, one job in: the window keeps its size until the batch runs out, which
        // also limits how many part files wait on disk.
        if (m.nxt < m.batch.size()) m.submit_next();
        return Pulled{m.batch[i], answer};
    } catch (...) {
        // An interrupt while waiting lands here too, so threads and part files are gone before the
        // caller sees the exception.
        m.close();
        throw;
    }
}

Prefetched _prefetched(Candidates batch, const fs::path& d, int workers) {
    return Prefetched(std::move(batch), d, workers);
}

// ---- taking -----------------------------------------------------------------------------

bool _move_no_replace(const fs::path& from, const fs::path& to) {
    // The kernel tests for the target and moves in one step. A separate exists() check would leave
    // a gap in which another process could create the file.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // errno is saved at once, before another call can change it.
    int err = errno;
    if (err == EINVAL || err == ENOSYS) {
        // A file system without the flag: a link never replaces either.
        if (::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());
            return true;
        }
        err = errno;
    }
    // Both ways report a taken name as EEXIST; it is the one failure a caller can answer by trying
    // another name.
    if (err == EEXIST) return false;
    throw std::system_error(err, std::generic_category(),
                            "cannot move " + from.string() + " to " + to.string());
}

std::optional<std::string> _take(const Candidate& res, const fs::path& d, const std::string& name_of,
                                 const std::set<std::string>& taken, int& seq, const PrefetchAnswer& pre) {
    State& s = state();
    const std::string url = text_of(res, "url");
    const std::string vid = text_of(res, "vid");
    const std::string src = text_of(res, "src");
    // A library stood down for its files is fetched from no more; its links stay free for the next run.
    if ((pre && pre->tag == "off") || (!pre && _files_refused(src))) return std::nullopt;
    // Comes before the worker's answer is looked at, so a worker that found the budget spent ends
    // the run here and is not counted as a failed download.
    _stop_if_over_budget();
    const Json mark = transcode_of(res);
    const bool converted = kv::json::truthy(mark);
    // Counts the refusal under its reason and marks the link spent, so that it is not offered
    // again.
    auto refuse = [&](long& counter) {
        ++counter;
        _note_spent(url, vid);
        return std::nullopt;
    };
    if (pre && pre->tag == "size") return refuse(s.DISCARD.size);
    if (!pre && !converted && _known_size(url) != 0) return refuse(s.DISCARD.size);

    std::set<std::string> held;  // the names as listed, in lower case: "03.MP4" holds number 3
    for (const auto& t : taken) held.insert(kv::text::lower(t));
    std::string name;
    fs::path dest, tmp;
    // With `seq` at 2 and "03.mp4" held, this tries 03, skips it and settles on "04.mp4" with
    // `seq` at 4. `seq` belongs to the caller, so a number used up by a refused candidate is not
    // tried again in the same fill.
    auto next_number = [&] {
        do name = fmt::sprintf("%02d.mp4", ++seq);
        while (held.contains(name));
        dest = d / name;
        tmp = fs::path(dest.string() + ".src");
    };
    next_number();
    // Moves into the clip's name; a file that appeared there since the listing keeps it, and the next free
    // number is taken instead.
    auto move_into_dest = [&](fs::path from) {
        while (!_move_no_replace(from, dest)) next_number();
    };
    // Tells the handler below whether the file at `dest` came from this call; until then it may be
    // someone else's and must not be deleted.
    bool dest_ours = false;
    try {
        // Thrown so that a worker's failure takes the same path as a failed download made here.
        if (pre && pre->tag == "error")
            throw std::runtime_error(pre->value.empty() ? "download failed" : pre->value);
        if (converted) {
            if (pre && pre->tag == "ok")
                fs::rename(pre->value, tmp);
            else
                download(url, tmp);
            while (fs::exists(dest)) next_number();
            // Set before the conversion starts, so that half-written output is removed if it
            // throws.
            dest_ours = true;
            // The mark "photo" makes a clip from a still picture; any other truthy mark means a
            // transcode.
            const bool made = mark.is_string() && mark.get<std::string>() == "photo" ? _photo_clip(tmp, dest)
                                                                                     : _transcode(tmp, dest);
            remove_quietly(tmp);
            // A failed conversion spends the link but does not count against the library's files.
            if (!made) {
                remove_quietly(dest);
                return refuse(s.DISCARD.failed);
            }
        } else if (pre && pre->tag == "ok") {
            move_into_dest(pre->value);
            dest_ours = true;
        } else {
            download(url, tmp);
            // The helper takes its path by value, which matters here because next_number() assigns
            // a new `tmp` while the move is being retried.
            move_into_dest(tmp);
            dest_ours = true;
        }
        // Measured on the finished clip, after any conversion; a file of exactly TINY_CLIP_BYTES
        // is refused as well.
        if (static_cast<std::int64_t>(fs::file_size(dest)) <= TINY_CLIP_BYTES) {
            remove_quietly(dest);
            return refuse(s.DISCARD.tiny);
        }
        // The worker's film check when it made one, else one here (a converted clip, or a file fetched here).
        const std::optional<std::string> why =
            pre && pre->checked && !converted
                ? (pre->not_film.empty() ? std::nullopt : std::optional(pre->not_film))
                : _not_a_film(dest);
        if (why) {
            say(fmt::sprintf("   not a film, dropped: %s (%s)", vid.empty() ? url : vid, *why));
            remove_quietly(dest);
            refuse(s.DISCARD.failed);
            _file_failed(src, *why);
            return std::nullopt;
        }
        // The library's row of bad files ends here, ahead of the duplicate check: a film the pool
        // already holds is still a good file.
        _file_passed(src);
        const std::string h = _sha1(dest);
        // The same content can arrive under another link, or with a size the earlier check could
        // not compare, so the finished file is compared by its hash.
        if (s.USED_HASH.contains(h)) {
            remove_quietly(dest);
            return refuse(s.DISCARD.hash);
        }
        const std::string rel = name_of + "/" + name;
        _register(rel, dest, res, h);
        copy_caption(res, rel, h);
        // Saved after each clip and not once per batch, so a run that ends later keeps this one on
        // record.
        _save_registry();
        const double pause = pre ? s.take_pause_prefetched : s.take_pause_fetched;
        if (pause > 0) net_sleep(pause);
        return name;
    } catch (const kv::Interrupted&) {
        // An interrupt says nothing about the file, so nothing is counted and the link is not
        // spent.
        throw;
    } catch (const toolkit::cleanup::Stop&) {
        throw;
    } catch (const std::exception& e) {
        const std::string why = e.what();
        say(fmt::sprintf("   dl error: %s", why.empty() ? "download failed" : why));
        ++s.DISCARD.failed;
        // The refuse helper is not used here because it would spend the link at once. A busy file
        // server gets more chances: with BUSY_SPENT_AFTER at 3, the first two such answers leave
        // the link free and the third spends it.
        if (!_busy(e)) {
            _note_spent(url, vid);
        } else if (const int said = ++s.BUSY_OFFERS[url]; said >= BUSY_SPENT_AFTER) {
            // A file server that always says wait would be offered again in every batch, for nothing.
            say(fmt::sprintf("   %s: its file server said wait %d times - not offered again in this run",
                             vid.empty() ? url : vid, said));
            _note_spent(url, vid);
        }
        if (dest_ours) remove_quietly(dest);
        remove_quietly(tmp);
        // Only a file past the size ceiling counts against the library; an ordinary download error
        // does not. A worker's failure was rethrown above as a plain runtime_error, so for it the
        // `refused` flag stands in for the type.
        if ((pre && pre->refused) || dynamic_cast<const TooLargeError*>(&e)) _file_failed(src, why);
        // The failed fetch may have used up the budget. The Stop thrown here leaves the function,
        // as the handlers beside this one do not catch it.
        _stop_if_over_budget();
        return std::nullopt;
    }
}

}  // namespace stockreel
