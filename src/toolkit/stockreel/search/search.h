// One search and one page of results. A search (source, query, page, category, kind) is asked of its library
// at most once a run: it is answered from the run's memory, else from the search cache, else by the client;
// an answer that failed or was never asked is handed back and kept nowhere. A page of a Pixabay source is
// asked under the card's categories, the people category and the episode's, a few at a time, one more only
// when those found nothing.
#pragma once

#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "toolkit/stockreel/rules/banned.h"
#include "toolkit/stockreel/search/clients.h"
#include "toolkit/stockreel/core/search_state.h"
#include "toolkit/stockreel/core/state.h"

namespace stockreel {

inline constexpr double COMMONS_PAUSE = 1.0;  // seconds after a real Commons request

// The answer of one search; every asker of one search in a run gets the same records. A stood-down source
// answers nothing and its search counts as failed; a client's error passes out, nothing kept.
Candidates _search(const std::string& src, const Client& client, const std::string& q, int page,
                   const std::string& category = "", const std::string& kind = "");

// One page of one source: plain for every source but Pixabay's two, which ask their ranked categories.
Candidates _results(const std::string& src, const Client& client, const std::string& q, int page,
                    bool people = false, const TextList& categories = {}, Pictured pictured = Pictured::no);

// The Pixabay categories in asking order: the card's own, "people" for a people card, the episode's; each
// once, at its first place, no empty name.
TextList _ranked_categories(bool people, const TextList& categories);

// Threads that run a list of jobs, each answer a future in the jobs' order; the threads are named
// "<prefix>-N". Closing (or the end of the pool) waits for every thread.
class SearchPool {
  public:
    using Job = std::function<Candidates()>;
    SearchPool(int threads, const std::string& prefix, std::vector<Job> jobs);
    ~SearchPool();
    SearchPool(const SearchPool&) = delete;
    SearchPool& operator=(const SearchPool&) = delete;
    std::future<Candidates>& answer(std::size_t i) { return futures_[i]; }
    void close();

  private:
    std::vector<Job> jobs_;
    std::vector<std::promise<Candidates>> promises_;
    std::vector<std::future<Candidates>> futures_;
    std::vector<std::thread> threads_;
    std::atomic<std::size_t> next_{0};
};

// A run value read as a count of threads: at least 1.
int _at_least_one(int value);

}  // namespace stockreel
