// The judge's memory of the run and the describing of a batch's thumbnails.
#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

#include "toolkit/stockreel/judging.h"
#include "toolkit/stockreel/judging/describe.h"
#include "toolkit/stockreel/registry/registry.h"
#include "toolkit/stockreel/core/state.h"

namespace stockreel {

JudgingMemory& judging_memory() {
    static JudgingMemory m;
    return m;
}

// Assigns into the same object, so a reference from judging_memory() stays valid, though iterators
// into its old contents do not.
void reset_judging() { judging_memory() = JudgingMemory{}; }

void describe(const Candidates& slice_) {
    State& s = state();
    std::vector<std::pair<std::string, std::string>> pending;
    for (const Candidate& c : slice_) {
        const std::string key = _candidate_key(c);
        const std::string thumb = text_of(c, "thumb");
        // A candidate that already has a caption costs no fetch and no question.
        if (key.empty() || s.CAPTIONS.contains(key) || thumb.empty()) continue;
        pending.emplace_back(key, thumb);
    }
    // Sized up front: slot i belongs to pending[i], and each worker writes just the slots it drew,
    // so no lock is needed.
    std::vector<std::string> pictures(pending.size());
    if (pending.size() == 1) {
        pictures[0] = _thumb_b64(pending[0].second);
    } else if (pending.size() > 1) {
        // A pool of THUMB_WORKERS threads for this call, every fetch finished before the judge is asked.
        std::atomic<std::size_t> next{0};
        std::vector<std::thread> pool;
        std::exception_ptr error;
        std::mutex error_lock;
        const std::size_t n = std::min<std::size_t>(THUMB_WORKERS, pending.size());
        for (std::size_t w = 0; w < n; ++w) {
            // The worker number is copied because the loop changes it; the rest is shared by
            // reference, so the threads must be joined before this block ends.
            pool.emplace_back([&, w] {
                pthread_setname_np(pthread_self(), ("thumb" + std::to_string(w)).c_str());
                // The atomic count hands each index to one worker.
                for (std::size_t i; (i = next++) < pending.size();) {
                    try {
                        pictures[i] = _thumb_b64(pending[i].second);
                    } catch (...) {
                        // An exception leaving a thread would end the process, so the first is
                        // held and thrown again after the join. Moving the count to the end stops
                        // the others after their current fetch.
                        std::lock_guard hold(error_lock);
                        if (!error) error = std::current_exception();
                        next = pending.size();
                    }
                }
            });
        }
        for (auto& t : pool) t.join();
        if (error) std::rethrow_exception(error);
    }
    std::vector<PictureItem> offered;
    // A picture that could not be fetched is left out; its key stays without a caption and may be
    // tried by a later call.
    for (std::size_t i = 0; i < pending.size(); ++i)
        if (!pictures[i].empty()) offered.push_back({pending[i].first, "image", std::move(pictures[i])});
    // With 10 pictures and a batch of 4, the requests would hold 4, 4 and 2.
    for (std::size_t at = 0; at < offered.size(); at += JUDGE_BATCH) {
        const auto end = std::min(offered.size(), at + JUDGE_BATCH);
        _describe(std::vector<PictureItem>(offered.begin() + static_cast<std::ptrdiff_t>(at),
                                           offered.begin() + static_cast<std::ptrdiff_t>(end)));
    }
    // Counts pictures offered, answered or not; _describe counts the sentences that came back.
    s.JUDGE.asked += static_cast<std::int64_t>(offered.size());
}

}  // namespace stockreel
