/*
 * Answers one page of one source by looking in the run's memory, then in the disk cache, and only
 * then calling the client. _results sits on top: for Pixabay sources it ranks the categories, asks
 * the first few through ask_batch, and tries one further category when all of those came back
 * empty. SearchPool runs such a batch on threads while keeping the answers in job order. The
 * memory and the disk rows are each touched under their own lock, and _search holds neither while
 * the client runs.
 */
#include "toolkit/stockreel/search/search.h"

#include <pthread.h>

#include <algorithm>

#include "toolkit/stockreel/search/api.h"
#include "toolkit/stockreel/search/clients.h"
#include "toolkit/stockreel/search/search_cache.h"
#include "toolkit/stockreel/transport/transport.h"

namespace stockreel {

using kv::json::Json;

// promises_ is sized from jobs_, not from the moved-from parameter, so jobs_ must stay declared
// before promises_. The futures are all taken before the first thread starts. The thread count is
// at least 1 but never above the number of jobs, so an empty list starts no thread.
SearchPool::SearchPool(int threads, const std::string& prefix, std::vector<Job> jobs)
    : jobs_(std::move(jobs)), promises_(jobs_.size()) {
    for (auto& p : promises_) futures_.push_back(p.get_future());
    const int n = std::min<int>(std::max(1, threads), static_cast<int>(jobs_.size()));
    for (int t = 0; t < n; ++t)
        threads_.emplace_back([this, name = prefix + "-" + std::to_string(t + 1)] {
            // Linux takes a thread name of at most 15 characters plus the ending zero and refuses
            // a longer one, hence the cut.
            pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
            // Each thread claims the next index atomically, so no job runs twice. With 3 jobs and
            // 2 threads the claims 0, 1 and 2 run, and the claims 3 and 4 end the loops.
            for (std::size_t i; (i = next_++) < jobs_.size();) {
                try {
                    promises_[i].set_value(jobs_[i]());
                } catch (...) {
                    // The error goes to whoever calls get() on this job's future; let out of the
                    // thread function it would end the whole program.
                    promises_[i].set_exception(std::current_exception());
                }
            }
        });
}

SearchPool::~SearchPool() {
    close();
}

// Can be called again: a joined thread is no longer joinable, so the destructor's own call does
// nothing after an earlier close.
void SearchPool::close() {
    for (auto& t : threads_)
        if (t.joinable()) t.join();
}

int _at_least_one(int value) {
    return std::max(1, value);
}

Candidates _search(const std::string& src, const Client& client, const std::string& q, int page,
                   const std::string& category, const std::string& kind) {
    State& s = state();
    // A stood-down source's searches go unanswered: they count as failed, so no folder is recorded as
    // having been searched to its end.
    if (s.SRC_OFF.has(src)) {
        ++s.SEARCH_FAILED;
        return {};
    }
    const SearchKey key{src, q, page, category, kind};
    {
        std::lock_guard hold(s.SEARCH_CACHE_LOCK);
        if (auto it = s.SEARCH_CACHE.find(key); it != s.SEARCH_CACHE.end()) return it->second;
    }
    std::optional<Candidates> kept;
    {
        std::lock_guard hold(s.DISK_SEARCH_LOCK);
        const Json& rows = _disk_search_load();
        if (auto it = rows.find(_disk_key(key)); it != rows.end()) {
            // Set before the rows are read, so a kept entry with no rows still counts as an answer
            // and the client is not asked.
            kept.emplace();
            if (auto r = it->find("rows"); r != it->end() && r->is_array())
                for (const Json& row : *r) kept->push_back(std::make_shared<Json>(row));
        }
    }
    // The disk lock has been released by now, so the two locks are never held together here.
    if (kept) {
        std::lock_guard hold(s.SEARCH_CACHE_LOCK);
        return s.SEARCH_CACHE[key] = std::move(*kept);
    }
    // Both flags are read after the client returns, so marks left by an earlier search must be
    // cleared first.
    _api_set_failed(false);
    _clear_unasked();
    Ask ask{q, page, std::nullopt, std::nullopt};
    // With a kind given the category is passed on even when empty; without one an empty category
    // stays unset.
    if (!kind.empty()) {
        ask.category = category;
        ask.kind = kind;
    } else if (!category.empty()) {
        ask.category = category;
    }
    Candidates answer = client(ask);
    // Only searches that got past both caches reach this pause, so cached Commons answers cost no
    // wait.
    if (src == "commons" && s.commons_enabled) net_sleep(COMMONS_PAUSE);
    // Checked before the failure flag: a search that was never asked is neither counted as failed
    // nor kept, so a later call can still ask it.
    if (_unasked_flag()) return answer;
    if (_api_failed()) {
        ++s.SEARCH_FAILED;
        return answer;
    }
    {
        std::lock_guard hold(s.SEARCH_CACHE_LOCK);
        s.SEARCH_CACHE[key] = answer;
    }
    _disk_search_put(key, answer);
    return answer;
}

// With the card's "nature", a people card, and the episode's "travel" and "nature", the order is
// nature, people, travel.
TextList _ranked_categories(bool people, const TextList& categories) {
    TextList ranked;
    auto rank = [&](const std::string& c) {
        if (!c.empty() && std::find(ranked.begin(), ranked.end(), c) == ranked.end()) ranked.push_back(c);
    };
    for (const auto& c : categories) rank(c);
    if (people) rank("people");
    for (const auto& c : state().PIXABAY_CATEGORIES) rank(c);
    return ranked;
}

namespace {

// The answers of one batch of categories, in ranked order.
std::vector<Candidates> ask_batch(const std::string& src, const Client& client, const std::string& q, int page,
                                  const TextList& batch, const std::string& kind) {
    std::vector<Candidates> out;
    const int workers = _at_least_one(state().search_workers);
    if (batch.size() > 1 && workers > 1) {
        std::vector<SearchPool::Job> jobs;
        // The jobs hold references to this call's arguments, which stay valid because the pool is
        // closed before the function returns; the loop's category is copied.
        for (const auto& c : batch) jobs.push_back([&, c] { return _search(src, client, q, page, c, kind); });
        SearchPool pool(std::min<int>(workers, static_cast<int>(batch.size())), "category", std::move(jobs));
        pool.close();
        // Reading by index keeps the ranked order whichever thread finished first; get() also
        // rethrows a client's error.
        for (std::size_t i = 0; i < batch.size(); ++i) out.push_back(pool.answer(i).get());
        return out;
    }
    for (const auto& c : batch) out.push_back(_search(src, client, q, page, c, kind));
    return out;
}

}  // namespace

Candidates _results(const std::string& src, const Client& client, const std::string& q, int page, bool people,
                    const TextList& categories, Pictured pictured) {
    if (!src.starts_with("pixabay")) return _search(src, client, q, page);
    const TextList ranked = _ranked_categories(people, categories);
    const std::size_t at_once =
        std::min<std::size_t>(static_cast<std::size_t>(_at_least_one(state().pixabay_at_once)), ranked.size());
    const std::string kind = pictured != Pictured::no ? "all" : "";
    const TextList first(ranked.begin(), ranked.begin() + static_cast<long>(at_once));
    std::vector<Candidates> answers = ask_batch(src, client, q, page, first, kind);
    // A single record from any category of the batch is enough to leave the next category unasked.
    const bool all_empty = std::all_of(answers.begin(), answers.end(), [](const auto& a) { return a.empty(); });
    if (at_once < ranked.size() && all_empty) {
        // The next category goes on from its own first page: the sweep's page p is its page p - L once the
        // first category's L known pages are past, and a category not yet asked starts at page 1, so no
        // page it cannot have is asked.
        int at = page;
        if (src == "pixabay") {
            const auto before = at_once == 1 ? _pixabay_last(q, first.front(), kind) : std::nullopt;
            // With page 5 and a first category known to end at page 3, the next category is asked
            // for page 2. If its own last page is not yet known, the following line sets that back
            // to 1.
            if (before && page > *before) at = page - static_cast<int>(*before);
            if (at > 1 && !_pixabay_last(q, ranked[at_once], kind)) at = 1;
        }
        answers.push_back(_search(src, client, q, at, ranked[at_once], kind));
    }
    Candidates joined;
    // Joined in ranked order with no check for repeats, so a clip found under two categories
    // appears twice.
    for (auto& a : answers) joined.insert(joined.end(), a.begin(), a.end());
    return joined;
}

}  // namespace stockreel
