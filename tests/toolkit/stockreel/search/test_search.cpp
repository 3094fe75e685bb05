// One search and one page of results: the run's memory, the cache, the client's calls, the Pixabay categories.
#include <gtest/gtest.h>

#include "common/fs.h"
#include "toolkit/stockreel/counting_client.h"
#include "toolkit/stockreel/run_fixture.h"
#include "toolkit/stockreel/search/search.h"
#include "toolkit/stockreel/search/search_cache.h"

namespace {

using namespace stockreel;
using namespace search_test;
using kv::json::Json;

class Search : public run_test::Run {};

TEST_F(Search, TheSameSearchIsAskedOnceAndGivesTheSameRecords) {
    Counting c;
    c.answer("fox", 1, {rec("u1")});
    const Candidates a = _search("pexels", c.client(), "fox", 1);
    const Candidates b = _search("pexels", c.client(), "fox", 1);
    ASSERT_EQ(a.size(), 1u);
    // The same pointer, not just equal content: both answers share one record, so a field written
    // through one is seen through the other.
    EXPECT_EQ(a[0].get(), b[0].get());
    EXPECT_EQ(c.count(), 1u);
    // Kept on disk too, once the file is written.
    _disk_search_save();
    // The key is source, query, page, category and kind; the last two are empty here, hence the
    // two closing bars.
    EXPECT_TRUE(Json::parse(*kv::fs::read_text(episode / "clips" / "_search_cache.json")).contains("pexels|fox|1||"));
}

TEST_F(Search, AStoodDownSourceAnswersNothingAndItsSearchCountsAsUnanswered) {
    Counting c;
    c.answer("fox", 1, {rec("u1")});
    _search("pexels", c.client(), "fox", 1);
    // Standing down has to be checked before the run's memory, or the answer remembered above
    // would still be returned.
    state().SRC_OFF.set("pexels");
    EXPECT_TRUE(_search("pexels", c.client(), "fox", 1).empty());  // even an answer of the run's memory
    EXPECT_EQ(c.count(), 1u);
    // Only the second search counts; the first was answered.
    EXPECT_EQ(state().SEARCH_FAILED.load(), 1);
}

TEST_F(Search, TheClientIsHandedOnlyWhatTheSearchHas) {
    Counting c;
    _search("pixabay", c.client(), "q", 1);
    _search("pixabay", c.client(), "q", 1, "animals");
    _search("pixabay", c.client(), "q", 1, "", "all");
    ASSERT_EQ(c.calls.size(), 3u);
    // Neither argument was given, so both must be absent, not empty.
    EXPECT_FALSE(c.calls[0].category || c.calls[0].kind);
    EXPECT_EQ(c.calls[1].category, "animals");
    EXPECT_FALSE(c.calls[1].kind);
    // A kind cannot be handed over without a category before it, so the category arrives as an
    // empty string rather than absent.
    EXPECT_EQ(c.calls[2].category, "");
    EXPECT_EQ(c.calls[2].kind, "all");
    _results("pexels", c.client(), "q", 2, true, {"animals"}, Pictured::yes);  // a non-Pixabay source asks plainly
    EXPECT_FALSE(c.calls[3].category || c.calls[3].kind);
}

TEST_F(Search, AFailedSearchIsCountedAndAskedAgainAnUnaskedOneNeither) {
    Counting c;
    c.failing = {"fox"};
    _search("pexels", c.client(), "fox", 1);
    _search("pexels", c.client(), "fox", 1);
    // A failure is not remembered, so the same search reaches the client a second time and each
    // attempt adds to the counter.
    EXPECT_EQ(c.count(), 2u);
    EXPECT_EQ(state().SEARCH_FAILED.load(), 2);
    Counting none;
    // The client reports that it sent no request. That is not remembered either, but the counter
    // stays at 2.
    none.unasked = true;
    _search("pexels", none.client(), "fox", 1);
    _search("pexels", none.client(), "fox", 1);
    EXPECT_EQ(none.count(), 2u);
    EXPECT_EQ(state().SEARCH_FAILED.load(), 2);
    // _disk_search_load is called with this lock held by the caller.
    std::lock_guard hold(state().DISK_SEARCH_LOCK);
    EXPECT_TRUE(_disk_search_load().empty());
}

TEST_F(Search, AnEmptyAnswerIsKeptAsAnEmptyAnswer) {
    Counting c;
    EXPECT_TRUE(_search("pexels", c.client(), "fox", 1).empty());
    _search("pexels", c.client(), "fox", 1);
    // Finding nothing is a valid answer, unlike a failure, so the second search is served from
    // memory.
    EXPECT_EQ(c.count(), 1u);
    std::lock_guard hold(state().DISK_SEARCH_LOCK);
    EXPECT_EQ(_disk_search_load()["pexels|fox|1||"]["rows"], Json::array());
    // The version matters for empty rows: the load drops an empty answer kept with version 2 or
    // with none.
    EXPECT_EQ(_disk_search_load()["pexels|fox|1||"]["v"], 3);
}

TEST_F(Search, AKeptAnswerIsUsedAndNotStoredAgain) {
    put(episode / "clips" / "_search_cache.json",
        R"({"commons|fox|1||": {"t": 1800000000.0, "rows": [{"src": "commons", "url": "k"}], "v": 3}})");
    state().commons_enabled = true;
    Counting c;
    EXPECT_EQ(text_of(_search("commons", c.client(), "fox", 1)[0], "url"), "k");
    EXPECT_EQ(c.count(), 0u);
    // fresh counts the stores not yet written; using a kept answer must not add to it, or the file
    // would be rewritten for nothing.
    EXPECT_EQ(state().DISK_SEARCH.fresh, 0);
    EXPECT_TRUE(sleeps.empty());  // no pause without a real request
    _search("commons", c.client(), "owl", 1);
    _search("commons", c.client(), "owl", 1);
    // Two searches for owl give one pause, because the second is answered from memory.
    EXPECT_EQ(sleeps, std::vector<double>{1.0});
}

TEST_F(Search, TheCategoriesAreRankedOnceEach) {
    // The wanted category comes first, the blank one is dropped, and the configured list follows
    // without repeating animals.
    EXPECT_EQ(_ranked_categories(false, {"animals", ""}), (TextList{"animals", "nature"}));
    EXPECT_EQ(_ranked_categories(true, {}), (TextList{"people", "nature", "animals"}));
    state().PIXABAY_CATEGORIES.clear();
    Counting c;
    // With no categories left there is nothing to ask, so Pixabay gets no request, not even a
    // plain one.
    EXPECT_TRUE(_results("pixabay", c.client(), "q", 1).empty());
    EXPECT_EQ(c.count(), 0u);
}

TEST_F(Search, ANextCategoryIsAskedOnlyWhenTheFirstFoundNothing) {
    Counting c;
    // The last argument ties this answer to one category; the other categories find nothing for
    // the query.
    c.answer("fox", 1, {rec("n1")}, "nature");
    c.answer("owl", 1, {rec("a1")}, "animals");
    EXPECT_EQ(_results("pixabay", c.client(), "fox", 1).size(), 1u);
    EXPECT_EQ(c.count(), 1u);
    state().PIXABAY_CATEGORIES = {"nature", "animals", "places"};
    const Candidates owl = _results("pixabay", c.client(), "owl", 1);
    ASSERT_EQ(owl.size(), 1u);
    EXPECT_EQ(text_of(owl[0], "url"), "a1");
    // One call for fox, which nature answered, and two for owl, where nature came back empty and
    // animals did not.
    ASSERT_EQ(c.count(), 3u);
    EXPECT_EQ(c.calls[1].category, "nature");
    EXPECT_EQ(c.calls[2].category, "animals");  // "places" is never asked
}

TEST_F(Search, APicturedCardAsksPixabayForEveryKind) {
    Counting c;
    _results("pixabay-photo", c.client(), "mammoth", 1, false, {}, Pictured::yes);
    EXPECT_EQ(c.calls[0].kind, "all");
    EXPECT_EQ(c.calls[0].category, "nature");
    std::lock_guard hold(state().DISK_SEARCH_LOCK);
    // Category and kind are both in the key, so an answer for every kind is never taken for one of
    // photos alone.
    EXPECT_TRUE(_disk_search_load().contains("pixabay-photo|mammoth|1|nature|all"));
}

TEST_F(Search, SeveralCategoriesAtOnceRunOnThreadsOfTheirOwnInRankedOrder) {
    // Asked together, both categories are searched although the first has results, and the rows
    // are joined by rank, not by which thread ends first.
    state().pixabay_at_once = 2;
    Counting c;
    c.answer("fox", 1, {rec("n1")}, "nature");
    c.answer("fox", 1, {rec("a1")}, "animals");
    const Candidates got = _results("pixabay", c.client(), "fox", 1);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(text_of(got[0], "url"), "n1");
    EXPECT_EQ(text_of(got[1], "url"), "a1");
    for (const auto& call : c.calls) EXPECT_TRUE(call.thread.starts_with("category-")) << call.thread;
    // One worker outweighs the two at once still set above. The new query makes sure the client is
    // really called.
    state().search_workers = 1;  // one worker: one after another on the caller's thread
    _results("pixabay", c.client(), "owl", 1);
    EXPECT_FALSE(c.calls.back().thread.starts_with("category-"));
}

}  // namespace
