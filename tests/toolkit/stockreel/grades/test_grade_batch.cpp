/*
 * Runs _grade_batch over candidate records and reads back the pair of tier and reason it stores
 * under each record's fit key. The fixture points the state at a temporary episode folder whose
 * plan file ties a search to a sentence, so that a clip found for that sentence can be told from
 * others. One test grades single records case by case, the other checks what a batch must leave as
 * it was.
 */
#include "toolkit/stockreel/grades/grade_batch.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "toolkit/stockreel/core/state.h"

using namespace stockreel;
using kv::json::Json;

namespace {

// A heron card of a marsh whose plan ties "heron reeds" to a sentence; the reject list refuses zoos.
class GradeBatchTest : public ::testing::Test {
  protected:
    // The folder and its plan file must exist before a test grades, and EP_DIR is set after the
    // reset so that it is not lost again.
    void SetUp() override {
        reset_state();
        state().EP_DIR = dir.path;
        std::filesystem::create_directories(dir.path / "plan");
        kv_test::spit(dir.path / "plan" / "spans.json",
                      R"([{"sentences": {"heron reeds": ["Two herons wait in the reeds."]}}])");
        state().BAN_WORDS = {"zoo"};
        state().HABITAT_VOCAB = {"marsh", "reeds"};
    }
    void TearDown() override { reset_state(); }

    kv_test::TempDir dir;
};

// A candidate is a shared pointer, so the grader's writes are seen through every copy of it.
Candidate record(Json fields) {
    return std::make_shared<Json>(std::move(fields));
}

// A missing tier becomes a JSON null, not a zero: unmeasured is [null, "unmeasured"], while a
// refusal is [0, "rf:place"].
Json fit(std::optional<int> tier, const char* why) {
    return Json::array({tier ? Json(*tier) : Json(nullptr), why});
}

const TextList HERON = {"heron"};

TEST_F(GradeBatchTest, EachRecordGetsItsGrade) {
    // A sentence the judge wrote in an earlier run: it counts though no judge answers now.
    state().CAPTIONS =
        Json{{"pexels:7", {{"desc", "a grey heron standing in a marsh"}, {"things", Json::array()}}}};
    struct Case {
        const char* name;
        Json fields;
        TextList own, must;
        bool enough;
        Json fit;
    };
    // The words in this address are the page text. They name the marsh but no heron, so by
    // themselves they can prove only the place.
    const std::string marsh = "https://www.pexels.com/video/marsh-at-sunrise-11/";
    // Four cases use this page with enough set to false. The search "heron marsh" is refused for
    // the place, but adding "at night" gives 1, and a card with no own words or with "marsh" as a
    // must word gets 2. The last three cases show that a clip found for a planned sentence, by its
    // q or its for field, gets 2 despite the banned zoo.
    const Case cases[] = {
        {"nothing to read", {{"vid", "pexels:1"}}, HERON, {}, true, fit(std::nullopt, "unmeasured")},
        {"the page names the subject",
         {{"page", marsh}, {"tags", "heron, water"}},
         HERON,
         {},
         true,
         fit(2, "sp")},
        {"tags only, read after one blank", {{"tags", "grey heron"}}, HERON, {}, true, fit(2, "sp")},
        {"empty tags: the page alone", {{"page", marsh}, {"tags", ""}}, HERON, {}, true, fit(1, "pp")},
        {"a subject folder: the place alone does not prove",
         {{"page", marsh}, {"q", "heron marsh"}},
         HERON,
         {},
         false,
         fit(0, "rf:place")},
        {"a night search lets the place prove",
         {{"page", marsh}, {"q", "heron marsh at night"}},
         HERON,
         {},
         false,
         fit(1, "pp")},
        {"a zone is not strict", {{"page", marsh}, {"q", "marsh"}}, {}, {}, false, fit(2, "pp")},
        {"own and must words: not strict",
         {{"page", marsh}, {"q", "heron marsh"}},
         HERON,
         {"marsh"},
         false,
         fit(2, "pp")},
        {"an earlier run's sentence", {{"vid", "pexels:7"}, {"page", marsh}}, HERON, {}, true, fit(2, "ss")},
        {"refused by the reject list",
         {{"page", marsh}, {"tags", "heron, zoo"}},
         HERON,
         {},
         true,
         fit(0, "rf:banned")},
        {"a sentence's own clip proved over a refusal",
         {{"page", marsh}, {"tags", "herons, zoo"}, {"q", "heron reeds"}},
         HERON,
         {},
         true,
         fit(2, "ss")},
        {"a plainer search asked for a sentence search",
         {{"tags", "zoo, heron"}, {"q", "heron grey"}, {"for", "heron reeds"}},
         HERON,
         {},
         true,
         fit(2, "ss")},
        {"a search that is no sentence's keeps its grade",
         {{"tags", "zoo, heron"}, {"q", "heron grey"}},
         HERON,
         {},
         true,
         fit(0, "rf:banned")},
    };
    for (const auto& c : cases) {
        // The fields are copied into a new record, so grading leaves the case itself unchanged.
        Candidates batch = {record(c.fields)};
        _grade_batch(batch, c.own, HERON, c.must, false, Pictured::no, c.enough, false);
        EXPECT_EQ((*batch[0])["fit"], c.fit) << c.name;
    }
}

TEST_F(GradeBatchTest, TheBatchKeepsEveryRecordInOrder) {
    Candidates none;
    _grade_batch(none, HERON, HERON, {}, false, Pictured::no, true, false);
    EXPECT_TRUE(none.empty());

    Candidates batch = {record({{"vid", "a"}, {"fit", fit(1, "ok")}}),
                        record({{"vid", "b"}, {"tags", "heron"}}), record({{"vid", "c"}})};
    // Copies the pointers, not the records, so the comparison after grading proves that the same
    // objects stand in the same order.
    const std::vector<Candidate> before = batch;
    _grade_batch(batch, HERON, HERON, {}, false, Pictured::no, true, false, "");
    ASSERT_EQ(batch, before);
    EXPECT_EQ((*batch[0])["fit"], fit(std::nullopt, "unmeasured"));  // an earlier grade is replaced
    EXPECT_EQ((*batch[1])["fit"], fit(2, "sp"));
    EXPECT_EQ((*batch[2])["fit"], fit(std::nullopt, "unmeasured"));
    // A grade added to the record must not move its first key. Sorted keys would put fit before
    // vid and fail here.
    EXPECT_EQ(batch[0]->begin().key(), "vid");
}

}  // namespace
