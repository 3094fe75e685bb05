#pragma once
// A client of the test's own for the search and gathering tests: it answers each (query, page, category)
// with the records set for it (nothing otherwise), keeps every call it got with the thread that made it,
// and can fail a search or leave it unasked as the real clients do.
#include <pthread.h>

#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "toolkit/stockreel/search/api.h"
#include "toolkit/stockreel/search/clients.h"

namespace search_test {

using stockreel::Ask;
using stockreel::Candidate;
using stockreel::Candidates;

// A record with a link and an id, and its page text as page and tags.
inline Candidate rec(const std::string& url, const std::string& vid = "", const std::string& page = "",
                     const std::string& tags = "") {
    auto r = std::make_shared<kv::json::Json>(kv::json::Json::object());
    (*r)["src"] = "pexels";
    (*r)["url"] = url;
    (*r)["page"] = page.empty() ? "https://stock/video/" + url + "/" : page;
    if (!vid.empty()) (*r)["vid"] = vid;
    if (!tags.empty()) (*r)["tags"] = tags;
    return r;
}

struct Counting {
    struct Call {
        std::string q;
        int page;
        std::optional<std::string> category, kind;
        std::string thread;
    };
    using Key = std::tuple<std::string, int, std::string>;
    std::map<Key, Candidates> answers;  // by (query, page, category)
    std::set<std::string> failing;      // queries whose API call gets no answer
    std::set<std::string> raising;      // queries whose client raises
    bool unasked = false;
    mutable std::mutex lock;
    std::vector<Call> calls;

    void answer(const std::string& q, int page, Candidates c, const std::string& category = "") {
        answers[{q, page, category}] = std::move(c);
    }
    stockreel::Client client() {
        return [this](const Ask& a) {
            char name[32] = "";
            pthread_getname_np(pthread_self(), name, sizeof name);
            {
                std::lock_guard hold(lock);
                calls.push_back({a.q, a.page, a.category, a.kind, name});
            }
            if (raising.contains(a.q)) throw std::runtime_error("the answer is not a JSON object");
            if (unasked) return stockreel::_unasked();
            if (failing.contains(a.q)) {
                stockreel::_api_set_failed(true);
                return Candidates{};
            }
            auto it = answers.find({a.q, a.page, a.category.value_or("")});
            return it == answers.end() ? Candidates{} : it->second;
        };
    }
    std::size_t count() const {
        std::lock_guard hold(lock);
        return calls.size();
    }
};

}  // namespace search_test
