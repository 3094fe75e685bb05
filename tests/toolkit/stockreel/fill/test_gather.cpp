// Gathering: the Pexels budget, the page sweep, the merge, the spent-link check, the page rules and the
// stops, with clients of the test's own; and the whole road from a card's searches to its candidates
// against the stand-in stock library.
#include <gtest/gtest.h>

#include "toolkit/stockreel/counting_client.h"
#include "toolkit/stockreel/fill/gather.h"
#include "toolkit/stockreel/fill/ladder.h"
#include "toolkit/stockreel/search/photos.h"
#include "toolkit/stockreel/search_fixture.h"
#include "toolkit/stockreel/core/services.h"

namespace {

using namespace stockreel;
using namespace search_test;
using kv::json::Json;

std::vector<std::string> urls(const Candidates& c) {
    std::vector<std::string> out;
    for (const auto& r : c) out.push_back(text_of(r, "url"));
    return out;
}

class Gather : public run_test::Run {
  public:
    void SetUp() override {
        Run::SetUp();
        // Both keys are set because a library without its key is not asked at all, which some
        // tests below bring about by clearing one.
        state().PEXELS_KEY = PEX;
        state().PIXABAY_KEY = PIX;
    }
    void TearDown() override {
        services().seeing = nullptr;
        Run::TearDown();
    }
    // Two sources of the test's own: "pexels" (under the budget) and "other".
    Fetchers two() { return {{"pexels", a.client()}, {"other", b.client()}}; }
    GatherRequest request(TextList queries, int need = 10, int pages = 1) {
        GatherRequest g;
        g.queries = std::move(queries);
        g.need = need;
        g.pages = pages;
        // The requests of a test share the same two counting clients, so their calls add up over
        // several gathers.
        g.fetchers = two();
        return g;
    }
    // Each call as "source:query:page", in the order made (one worker: the calls run in order).
    std::vector<std::string> made() const {
        std::vector<std::string> out;
        // All calls of a are listed before those of b, so the order is that of the calls within a
        // source, not between the two.
        for (const auto* c : {&a, &b})
            for (const auto& call : c->calls)
                out.push_back(std::string(c == &a ? "pexels" : "other") + ":" + call.q + ":" + std::to_string(call.page));
        return out;
    }
    Counting a, b;
};

TEST_F(Gather, ThePexelsBudget) {
    struct Case {
        std::string src, q;
        int page;
        TextList queries;
        bool full;
        std::string rung;
        bool allowed;
    };
    const TextList s12 = {"s1", "s2"};
    // Without the full flag, a Pexels source gets first pages alone. Rungs "a", "sv" and "sp" may
    // ask page 1 of every search; "b", "p" and the empty rung may ask it for the first search
    // only, so s2 on "b" is refused. An empty list of searches allows nothing. Other sources are
    // outside the budget: pixabay-photo may ask page 5.
    const std::vector<Case> cases = {
        {"pexels", "s1", 1, s12, false, "b", true},        {"pexels", "s2", 1, s12, false, "b", false},
        {"pexels", "s1", 2, s12, false, "b", false},       {"pexels", "s2", 1, s12, false, "a", true},
        {"pexels", "s2", 1, s12, false, "sv", true},       {"pexels-photo", "s2", 1, s12, false, "sp", true},
        {"pexels", "s1", 2, s12, false, "a", false},       {"pexels", "s2", 3, s12, true, "b", true},
        {"pexels-photo", "s2", 1, s12, false, "p", false}, {"pixabay-photo", "s2", 5, s12, false, "p", true},
        {"commons", "s2", 2, s12, false, "", true},        {"pexels", "s1", 1, {}, false, "a", false},
        {"pexels", "s1", 1, {"s1", "s2", "s1"}, false, "", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(_pexels_allowed(c.src, c.q, c.page, c.queries, c.full, c.rung), c.allowed)
            << c.src << " " << c.q << " " << c.page << " " << c.rung;
}

TEST_F(Gather, EachPageAsksEverySearchOfEverySourceTheBudgetAllows) {
    // With one worker the calls run one after another, so the exact list can be compared.
    state().search_workers = 1;
    GatherRequest g = request({"s1", "s2"}, 10, 2);
    // On rung "b" Pexels gets one call, s1 on page 1, while the other source gets 2 searches on 2
    // pages: 1 + 4 = 5 calls.
    g.rung = "b";
    EXPECT_TRUE(gather(g).empty());
    EXPECT_EQ(made(), (std::vector<std::string>{"pexels:s1:1", "other:s1:1", "other:s2:1", "other:s1:2", "other:s2:2"}));
    EXPECT_TRUE(gather(request({"s1"}, 10, 0)).empty());
    EXPECT_TRUE(gather(request({}, 10, 3)).empty());
    EXPECT_EQ(made().size(), 5u);
    // The full flag opens all 2 x 2 Pexels calls. One was answered in the first gather, so 3 new
    // calls bring the count from 1 to 4.
    g.pexels_full = true;
    gather(g);
    EXPECT_EQ(a.calls.size(), 4u);  // every page of every search (s1's first page from the run's memory)
}

TEST_F(Gather, AnswersMergeRankByRankAndEachRecordKeepsItsSearch) {
    a.answer("x", 1, {rec("x1"), rec("x2"), rec("x3")});
    b.answer("x", 1, {rec("y1")});
    const Candidates got = gather(request({"x"}));
    // The merge takes the first record of each source, then the second of each, and so on; a
    // source that has run out is passed over, so x2 and x3 follow each other.
    EXPECT_EQ(urls(got), (std::vector<std::string>{"x1", "y1", "x2", "x3"}));
    EXPECT_EQ(text_of(got[1], "q"), "x");
    EXPECT_EQ(a.calls.front().thread.substr(0, 7), "search-");  // two calls: a pool
}

TEST_F(Gather, ALinkOrIdIsTakenOnceAndNeverWhenSpentOrTaken) {
    // One client's links and ids are checked against the other's. The second l1 repeats a link and
    // l4 repeats the id pexels:2. The blank link is dropped, l3 and the film 77 are spent, and l5
    // and l6 match the taken records by id and by link.
    a.answer("x", 1, {rec("l1", "pexels:1"), rec("l2", "pexels:2"), rec(""), rec("l3", "pexels:3")});
    b.answer("x", 1, {rec("l1", "other:9"), rec("l4", "pexels:2"), rec("https://h/video-files/77/a.mp4"),
                      rec("l5", "pexels:5"), rec("l6")});
    state().USED_URLS.insert("l3");
    state().USED_IDS.insert("pexels:77");  // matched on the id its link shows
    GatherRequest g = request({"x"});
    g.taken = {rec("l6"), rec("elsewhere", "pexels:5")};
    EXPECT_EQ(urls(gather(g)), (std::vector<std::string>{"l1", "l2"}));
}

TEST_F(Gather, ALaterPageThatAddsNothingEndsTheGatheringOnceSomethingIsGathered) {
    b.answer("x", 2, {rec("p2")});
    EXPECT_EQ(urls(gather(request({"x"}, 10, 3))), std::vector<std::string>{"p2"});  // page 1 empty: go on
    EXPECT_EQ(b.calls.size(), 3u);  // page 3 asked, then it added nothing
    Counting c;
    c.answer("y", 1, {rec("q1")});
    GatherRequest g = request({"y"}, 10, 5);
    // The client stands alone as "other" because the budget would refuse Pexels its later pages,
    // and the count of calls would no longer show the page rule.
    g.fetchers = {{"other", c.client()}};
    EXPECT_EQ(gather(g).size(), 1u);
    EXPECT_EQ(c.calls.size(), 2u);  // page 2 added nothing: pages 3 to 5 never asked
    Counting none;
    g.fetchers = {{"other", none.client()}};
    g.queries = {"z"};
    gather(g);
    EXPECT_EQ(none.calls.size(), 5u);  // nothing at all: every page asked
}

TEST_F(Gather, TheNeedStopsMidPage) {
    // Ten records answer a need of 3: the first three are kept, and page 2 is not asked.
    Candidates ten;
    for (int i = 0; i < 10; ++i) ten.push_back(rec("r" + std::to_string(i)));
    b.answer("x", 1, ten);
    EXPECT_EQ(urls(gather(request({"x"}, 3, 2))), (std::vector<std::string>{"r0", "r1", "r2"}));
    EXPECT_EQ(b.calls.size(), 1u);
}

TEST_F(Gather, ThePageRulesAndTheSeeingRoute) {
    // One page breaks the reject list and one lacks the subject: "t" shows tourist and "o" shows
    // an owl, so "f" alone passes.
    state().BAN_WORDS = {"tourist"};
    b.answer("badger", 1, {rec("t", "", "https://stock/video/tourist-with-badger/"),
                           rec("f", "", "https://stock/video/old-badger/"), rec("o", "", "https://stock/video/an-owl/")});
    GatherRequest g = request({"badger"});
    g.subj = {"badger"};
    g.place_enough = false;
    EXPECT_EQ(urls(gather(g)), std::vector<std::string>{"f"});
    // The same request now returns all three, the rejected word included, so the rules are applied
    // at each gather and not stored with the answers.
    services().seeing = [] { return true; };  // the judge looks at every clip: no page rule runs
    EXPECT_EQ(urls(gather(g)), (std::vector<std::string>{"t", "f", "o"}));
}

TEST_F(Gather, AnApartCardTakesThePagesOfItsFamilysSigns) {
    // Neither page names the hearth, so both fail the subject rule. Under "interior" the page may
    // show one of the family's signs instead: old-kitchen does, street does not.
    state().APART_SIGNS = {{"interior", {"room", "kitchen"}}};
    b.answer("hearth", 1, {rec("k", "", "https://stock/video/old-kitchen/"), rec("s", "", "https://stock/video/street/")});
    GatherRequest g = request({"hearth"});
    g.subj = {"hearth"};
    g.place_enough = false;
    EXPECT_TRUE(gather(g).empty());
    g.apart = "interior";
    EXPECT_EQ(urls(gather(g)), std::vector<std::string>{"k"});
}

TEST_F(Gather, AFailedCallAnswersNothingPooledOrAlone) {
    a.raising = {"x"};
    b.answer("x", 1, {rec("y1")});
    std::string out = printed([&] { EXPECT_EQ(urls(gather(request({"x"}))), std::vector<std::string>{"y1"}); });
    EXPECT_EQ(out, "   search error: the answer is not a JSON object\n");
    // One call with one worker is the other path of the calls, and it must print the same line.
    // The line coming again also shows that a failed call is not remembered as an answer.
    state().search_workers = 1;
    GatherRequest g = request({"x"});
    g.fetchers = {{"pexels", a.client()}};
    out = printed([&] { EXPECT_TRUE(gather(g).empty()); });
    EXPECT_EQ(out, "   search error: the answer is not a JSON object\n");
}

TEST_F(Gather, EverySourceDownStopsAtTheNextRecordAndAtTheNextSweep) {
    // The libraries stand down while the page is being asked: the next record taken is the last.
    b.answer("x", 1, {rec("y1"), rec("y2")});
    GatherRequest g = request({"x"}, 10, 2);
    // The client marks both libraries down from inside its own call, so the sweep begins with
    // sources to ask and ends with none. The gather then takes y1, leaves y2 and does not start
    // page 2.
    g.fetchers = {{"pexels", [&](const Ask& ask) {
                       state().SRC_OFF.set("pexels");
                       state().SRC_OFF.set("pixabay");
                       return b.client()(ask);
                   }},
                  {"pixabay", a.client()},
                  {"commons", a.client()}};  // Commons is off: it can never be asked
    EXPECT_EQ(urls(gather(g)), std::vector<std::string>{"y1"});
    EXPECT_TRUE(state().RATE_LIMITED.load());
    // A later gather asks nothing.
    a.calls.clear();
    EXPECT_TRUE(gather(g).empty());
    EXPECT_TRUE(a.calls.empty());
}

TEST_F(Gather, SourcesDownBeforeTheSweepAreNotAsked) {
    // The flag needs two things: no source left to ask, and at least one that stood down. Here
    // Pexels photos stood down and Pixabay has no key, so it is set; with both keys empty and no
    // stand-down, the last check below, it stays clear.
    state().SRC_OFF.set("pexels-photo");
    state().PIXABAY_KEY.clear();  // never asked in this run
    GatherRequest g = request({"x"});
    g.fetchers = PHOTO_FETCHERS();
    EXPECT_TRUE(gather(g).empty());
    EXPECT_TRUE(state().RATE_LIMITED.load());
    reset_state();
    state().PEXELS_KEY = PEX;
    state().PIXABAY_KEY.clear();  // no library stood down: the flag stays clear
    EXPECT_FALSE(_rate_limited(PHOTO_FETCHERS()));
    state().PEXELS_KEY.clear();
    EXPECT_FALSE(_rate_limited(PHOTO_FETCHERS()));
}

// ---- the whole road against the stand-in --------------------------------------------

const char* CATALOGUE = R"({"echo": 0, "entries": [
  {"id": 301, "kind": "film", "words": ["otter", "hunting", "river"], "widths": [1920]},
  {"id": 302, "kind": "film", "words": ["otter", "hunting", "river", "snow"], "widths": [1920]},
  {"id": 303, "kind": "film", "words": ["otter", "cub"], "widths": [1920]},
  {"id": 304, "kind": "film", "words": ["otter", "holt"], "widths": [1920]}
]})";

class Road : public Searching {
  public:
    // One library serves the whole suite, and it is released after the last test.
    static void SetUpTestSuite() { start_library(CATALOGUE); }
    static void TearDownTestSuite() { shared().reset(); }
};

TEST_F(Road, ACardsSearchesBecomeCandidatesOfItsRungs) {
    const TextList queries = {"otter hunting river"};
    const Ladder ladder = rungs_for(queries);
    // The check for finds beyond rung "a" needs a second rung, so the test stops here without one.
    ASSERT_GE(ladder.size(), 2u);
    const Candidates got = gather_ladder(queries, 20);
    std::set<std::string> links;
    std::map<std::string, int> by_rung;
    for (const auto& r : got) {
        // The insert fails on a link seen before, so a clip offered twice by different rungs is
        // caught here.
        EXPECT_TRUE(links.insert(text_of(r, "url")).second) << text_of(r, "url");
        EXPECT_FALSE(text_of(r, "q").empty());
        ++by_rung[text_of(r, "rung")];
    }
    EXPECT_EQ(by_rung["a"], 4);  // each of the two hunting films on both libraries
    EXPECT_GT(got.size(), 4u) << "a later rung finds the other otters";
    EXPECT_EQ(text_of(got.front(), "q"), "otter hunting river");
    EXPECT_FALSE(asked("", 1).empty());
    // The need holds across the rungs together: with 2 wanted, the walk returns 2 although rung
    // "a" alone has 4.
    EXPECT_EQ(gather_ladder(queries, 2).size(), 2u);
}

}  // namespace
