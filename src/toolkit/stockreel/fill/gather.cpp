/*
 * Collects clip records for a folder's searches without storing the same link or id twice. The
 * ladder function walks the rungs and hands each one to the gatherer with the records held so far;
 * for each page the gatherer builds the calls, has the sweep answer them, then merges and filters
 * the answers. Call order ties these steps together, because the search written into a record
 * comes from the call at the same index. The spent links and ids in the state are only read here,
 * while the rate-limit flag is both read and raised and ends the work early.
 */
#include "toolkit/stockreel/fill/gather.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include <fmt/format.h>

#include "common/interrupt.h"
#include "toolkit/common/cleanup.h"
#include "toolkit/stockreel/plan/apart.h"
#include "toolkit/stockreel/judging/judge.h"
#include "toolkit/stockreel/fill/ladder.h"
#include "toolkit/stockreel/rules/night.h"
#include "toolkit/stockreel/rules/query_words.h"
#include "toolkit/stockreel/registry/registry.h"
#include "toolkit/stockreel/rules/relevance.h"
#include "toolkit/stockreel/search/search.h"
#include "toolkit/stockreel/plan/sentences.h"
#include "toolkit/stockreel/core/services.h"
#include "toolkit/stockreel/core/settings.h"
#include "toolkit/stockreel/rules/world_rules.h"

namespace stockreel {

using kv::json::Json;

namespace {

void say_search_error(const std::string& why) {
    std::fputs(fmt::format("   search error: {}\n", why).c_str(), stdout);
    std::fflush(stdout);
}

// One call's answer, a failure said and answered with nothing; a Ctrl+C or a stop passes out.
template <class F>
Candidates answer_or_nothing(F&& f) {
    try {
        return f();
    } catch (const kv::Interrupted&) {
        // Rethrown ahead of the general handler, so a stop ends the whole sweep and is not turned
        // into one empty answer.
        throw;
    } catch (const toolkit::cleanup::Stop&) {
        throw;
    } catch (const std::exception& e) {
        say_search_error(e.what());
        return {};
    }
}

// A source that cannot be asked in this run whatever happens.
bool never_asked(const std::string& src) {
    // The prefixes cover every source name that begins with them, while Commons must match exactly
    // and also needs an ffmpeg path. A name that fits none of these counts as askable.
    const State& s = state();
    if (src.starts_with("pexels")) return s.PEXELS_KEY.empty();
    if (src.starts_with("pixabay")) return s.PIXABAY_KEY.empty();
    if (src == "commons") return !s.commons_enabled || _ffmpeg().empty();
    return false;
}

std::string page_text(const Candidate& r) {
    std::string text = text_of(r, "page");
    // The space keeps the last page word and the first tag from running together into one word.
    if (const std::string tags = text_of(r, "tags"); !tags.empty()) text += " " + tags;
    return text;
}

// The page rules of one record (the seeing route runs none).
bool passes(const GatherRequest& g, const TextList& own, const Candidate& r) {
    // The checks that reject come first. The demanded words and the world's words count only when
    // the search names no thing of its own, because a thing is a narrower proof and is tested
    // further down.
    const std::string text = page_text(r);
    const std::string q = text_of(r, "q");
    if (_banned(text, own, g.people, g.pictured)) return false;
    if (_holiday_unsaid(text)) return false;
    const TextList thing = _sentence_subject(q);
    if (!g.must.empty() && thing.empty() && !_wanted(text, g.must)) return false;
    if (thing.empty())
        if (const auto world = _world_need(); world && !_wanted(text, *world)) return false;
    // The family's signs settle an apart card here, so neither the thing nor the subject rule is
    // reached.
    if (!g.apart.empty()) return _apart_ok(text, g.apart);
    const bool strict = !own.empty();
    const Words said = _said_furniture(q);
    // A thing is proved either by its own test or by the subject rule run on the thing's words.
    // The place is never enough in this branch, whatever the request says.
    if (!thing.empty()) return _thing_proves(text, thing) || _relevant(text, thing, strict, g.pictured, false, said);
    return _relevant(text, g.subj, strict, g.pictured, _place_proves(g.place_enough, q), said);
}

}  // namespace

bool _pexels_allowed(const std::string& src, const std::string& q, int page, const TextList& queries, bool full,
                     const std::string& rung) {
    // With searches "red fox" and "fox" on rung "b", page 1 goes out for "red fox" only; on rung
    // "a" it goes out for both. Page 2 goes out for neither unless full is set.
    if (full) return true;
    if (std::find(PEXELS_FAMILY.begin(), PEXELS_FAMILY.end(), src) == PEXELS_FAMILY.end()) return true;
    if (page != 1 || queries.empty()) return false;
    if (std::find(PEXELS_OPEN_RUNGS.begin(), PEXELS_OPEN_RUNGS.end(), rung) != PEXELS_OPEN_RUNGS.end()) return true;
    return q == queries.front();
}

std::vector<Candidates> _sweep(const std::vector<SearchCall>& calls, int page, bool people, const TextList& categories,
                               Pictured pictured) {
    const int workers = _at_least_one(state().search_workers);
    auto one = [&](const SearchCall& c) { return _results(c.src, c.client, c.q, page, people, categories, pictured); };
    std::vector<Candidates> answers;
    if (calls.size() <= 1 || workers <= 1) {
        for (const auto& c : calls) answers.push_back(answer_or_nothing([&] { return one(c); }));
        return answers;
    }
    // The jobs hold references to the calls and to the local function, so both must outlive the
    // pool. The pool is declared last and is therefore destroyed first.
    std::vector<SearchPool::Job> jobs;
    for (const auto& c : calls) jobs.push_back([&one, &c] { return one(c); });
    // No more workers than calls: 8 workers and 3 calls give a pool of 3.
    SearchPool pool(std::min<int>(workers, static_cast<int>(calls.size())), "search", std::move(jobs));
    // Collected by index and not by finishing order, so answer i always belongs to call i.
    for (std::size_t i = 0; i < calls.size(); ++i)
        answers.push_back(answer_or_nothing([&] { return judge_result(pool.answer(i), "footage"); }));
    pool.close();
    return answers;
}

bool _rate_limited(const Fetchers& fetchers) {
    State& s = state();
    // Once up, the flag answers for any list of sources, without looking at them again.
    if (s.RATE_LIMITED.load()) return true;
    bool any_off = false;
    for (const auto& f : fetchers) {
        const bool off = s.SRC_OFF.has(f.name);
        // One source that is neither stood down nor barred from this run is enough to carry on.
        if (!off && !never_asked(f.name)) return false;
        any_off = any_off || off;
    }
    // Sources that merely lack a key do not raise the flag. Pixabay stood down beside a keyless
    // Pexels gives true; two keyless sources, or an empty list, give false.
    if (any_off) s.RATE_LIMITED.store(true);
    return any_off;
}

Candidates gather(const GatherRequest& g) {
    // A list that is present but empty is kept as given and makes the page rules less strict; only
    // an absent one falls back to the subject words.
    const TextList& own = g.own ? *g.own : g.subj;
    const Fetchers& fetchers = g.fetchers.empty() ? FETCHERS() : g.fetchers;
    std::set<std::string> links, ids;
    for (const auto& t : g.taken) {
        links.insert(text_of(t, "url"));
        if (t && t->contains("vid")) ids.insert(text_of(t, "vid"));
    }
    ids.erase("");
    const bool seeing = services().seeing ? services().seeing() : false;
    const State& s = state();
    Candidates result;
    for (int page = 1; page <= g.pages; ++page) {
        if (_rate_limited(fetchers)) return result;
        const std::size_t before = result.size();
        std::vector<SearchCall> calls;
        for (const auto& q : g.queries)
            for (const auto& f : fetchers)
                if (_pexels_allowed(f.name, q, page, g.queries, g.pexels_full, g.rung)) calls.push_back({q, f.name, f.client});
        const std::vector<Candidates> answers = _sweep(calls, page, g.people, g.categories, g.pictured);
        std::size_t longest = 0;
        for (std::size_t i = 0; i < answers.size(); ++i) {
            // Written before the filtering below, since the page rules read the search back from
            // the record.
            for (const auto& r : answers[i])
                if (r) (*r)["q"] = calls[i].q;
            longest = std::max(longest, answers[i].size());
        }
        // Answers {a1, a2} and {b1} are taken as a1, b1, a2, so one long answer cannot use up the
        // need before the others are heard.
        for (std::size_t rank = 0; rank < longest; ++rank)
            for (const auto& answer : answers) {
                if (rank >= answer.size() || !answer[rank]) continue;
                const Candidate& r = answer[rank];
                const std::string link = text_of(r, "url");
                std::string id = text_of(r, "vid");
                if (id.empty()) id = _vid_id(link);
                if (link.empty() || s.USED_URLS.contains(link) || links.contains(link)) continue;
                if (!id.empty() && (s.USED_IDS.contains(id) || ids.contains(id))) continue;
                if (!seeing && !passes(g, own, r)) continue;
                // Noted only after the record has passed, so a clip refused under one search can
                // still be accepted under another.
                links.insert(link);
                if (!id.empty()) ids.insert(id);
                result.push_back(r);
                if (static_cast<int>(result.size()) >= g.need) return result;
                if (!seeing && _rate_limited(fetchers)) return result;
            }
        // A barren first page does not end the search, and while nothing at all has been found
        // every page is tried. From page 2 on, a page that adds nothing to a non-empty result does
        // end it.
        if (page >= 2 && result.size() == before && !result.empty()) break;
    }
    return result;
}

Candidates gather_ladder(const TextList& queries, int need, const TextList& must) {
    Candidates list;
    // Taken from the whole card once, so broader rungs are still judged against the card's own
    // subject.
    const TextList subj = subject_words(queries);
    for (const Rung& rung : rungs_for(queries)) {
        if (static_cast<int>(list.size()) >= need || state().RATE_LIMITED.load()) break;
        // Repeats are dropped with the order kept, because the first search has a special place in
        // the Pexels budget.
        TextList searches;
        for (const auto& q : rung.queries)
            if (std::find(searches.begin(), searches.end(), q) == searches.end()) searches.push_back(q);
        if (searches.empty()) continue;
        GatherRequest g;
        g.queries = searches;
        // Only the shortfall is asked for: with a need of 10 and 7 held, this rung may bring 3.
        g.need = need - static_cast<int>(list.size());
        g.must = must;
        g.pages = rung.pages;
        g.taken = list;
        g.subj = subj;
        // The gatherer skips null records, so each one can be dereferenced here to take its tag.
        for (auto& r : gather(g)) {
            (*r)["rung"] = rung.tag;
            list.push_back(std::move(r));
        }
    }
    return list;
}

}  // namespace stockreel
