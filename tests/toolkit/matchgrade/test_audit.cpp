/*
 * Checks the audit figures that compare the rules' tier for a clip with the human readers'
 * majority. Small in-memory row sets go through class_table, agreement, base_rate,
 * readers_agreement and expected_by_class, and the rounded results are compared exactly. The tests
 * share no state. Rows come from audited(), so a new key that the audit functions require has to
 * be added there.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "toolkit/matchgrade/matchgrade.h"

using matchgrade::Agreement;
using matchgrade::ClassStats;
using matchgrade::Json;
using matchgrade::KindExpectation;
using matchgrade::ReadersAgreement;
namespace mg = matchgrade;

namespace {

// The verdicts default to three FIT even when fit is false, so a test about the readers themselves
// passes its own verdicts.
Json audited(const Json& tier, bool fit, const char* cls = "creature", const char* kind = "nature",
             Json verdicts = Json::array({"FIT", "FIT", "FIT"})) {
    return Json::object({{"cls", cls},
                         {"tier", tier},
                         {"majority_fit", fit},
                         {"verdicts", std::move(verdicts)},
                         {"kind", kind}});
}

// `n` rows of one class, the first `fit` of them called fit.
void add_rows(Json& rows, const char* cls, int fit, int n) {
    for (int i = 0; i < n; ++i) rows.push_back(audited(2, i < fit, cls));
}

}  // namespace

TEST(Audit, ClassTableOfTheShippedSetIsTheReadersTable) {
    Json rows = Json::array();
    add_rows(rows, "creature", 124, 137);
    add_rows(rows, "built", 63, 84);
    add_rows(rows, "scene", 16, 17);
    // A refused row and an unmeasured row are added on purpose: scene stays at 16 of 17 and built
    // at 63 of 84, because the table counts accepted, measured rows.
    rows.push_back(audited(0, true, "scene"));
    rows.push_back(audited(nullptr, false, "built"));
    const auto table = mg::class_table(rows);
    ASSERT_EQ(table.size(), mg::READERS_TABLE.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& want = mg::READERS_TABLE[i];
        EXPECT_EQ(table[i], (ClassStats{std::string(want.cls), want.p, want.fit, want.n}));
    }

    // Exact halves at the third decimal go to the even digit: 1/16 = 0.0625 gives 0.062, and 3/16
    // = 0.1875 gives 0.188.
    Json one = Json::array(), three = Json::array();
    add_rows(one, "built", 1, 16);
    add_rows(three, "built", 3, 16);
    EXPECT_EQ(mg::class_table(one)[0].p, 0.062);
    EXPECT_EQ(mg::class_table(three)[0].p, 0.188);
    EXPECT_EQ(mg::base_rate(three), 0.188);
}

TEST(Audit, AgreementOfTheRulesWithTheReaders) {
    Json rows = Json::array();
    for (int i = 0; i < 2; ++i) rows.push_back(audited(0, false));  // caught
    rows.push_back(audited(0, true));                               // refused, yet fit
    rows.push_back(audited(1, false));                              // accepted, yet unfit
    for (const Json& t : {Json(2), Json(1), Json(nullptr), Json(" 2 "), Json(2.5), Json(1)})
        rows.push_back(audited(t, true));
    // Rules and readers agree on 2 refused and 6 accepted rows, so 8 of 10. Chance agreement is
    // 0.3 * 0.3 + 0.7 * 0.7 = 0.58, which makes kappa (0.8 - 0.58) / 0.42 = 0.524. Both 0.667
    // figures are 2 caught out of 3.
    EXPECT_EQ(mg::agreement(rows), (Agreement{10, 0.8, 0.524, 2, 1, 1, 0.667, 0.667}));
    EXPECT_EQ(mg::base_rate(rows), 0.7);
    // The unmeasured row counts as accepted above, and is left out of the class table.
    EXPECT_EQ(mg::class_table(rows), (std::vector<ClassStats>{{"creature", 0.833, 5, 6}}));

    // With nothing refused and nothing unfit, chance agreement is 1 and the divisors are zero; the
    // figures must then be 0.0, not NaN.
    const Json all_fit = Json::array({audited(2, true), audited(1, true)});
    EXPECT_EQ(mg::agreement(all_fit), (Agreement{2, 1.0, 0.0, 0, 0, 0, 0.0, 0.0}));
    const Json refused = Json::array({audited(0, true), audited(nullptr, false)});
    EXPECT_TRUE(mg::class_table(refused).empty());
    EXPECT_TRUE(mg::expected_by_class(refused).empty());
    EXPECT_EQ(mg::base_rate(refused), 0.5);
}

TEST(Audit, ReadersAmongThemselvesAndTheTablesExpectation) {
    const Json rows = Json::array({
        audited(2, false, "creature", "nature", {"UNFIT", "FIT", "UNFIT"}),
        audited(2, true, "creature", "nature", {"FIT", "FIT", "FIT"}),
        audited(0, false, "creature", "city", {"UNFIT", "UNFIT", "UNFIT"}),
        audited(1, true, "fish", "city", {"ok", "fine", "unfit"}),
    });
    // Reader two alone breaks ranks, in the first row, so pairs with that reader score 3 of 4. The
    // words ok, fine and unfit count as one and the same verdict.
    EXPECT_EQ(mg::readers_agreement(rows), (ReadersAgreement{{0.75, 1.0, 0.75}, {1.0, 0.75, 1.0}, 0.75}));
    // The refused city row drops out. The class fish has no figure of its own and is expected at
    // 0.75.
    EXPECT_EQ(mg::expected_by_class(rows),
              (std::vector<KindExpectation>{{"nature", 2, 0.5, 0.905}, {"city", 1, 1.0, 0.75}}));
    EXPECT_EQ(mg::class_table(rows), (std::vector<ClassStats>{{"creature", 0.5, 1, 2}, {"fish", 1.0, 1, 1}}));
    const Json four = Json::array({audited(2, true, "built", "k", {"FIT", "FIT", "FIT", "UNFIT"})});
    EXPECT_EQ(mg::readers_agreement(four).unanimous, 0.0);
}

TEST(Audit, NoRows) {
    const Json none = Json::array();
    EXPECT_TRUE(mg::class_table(none).empty());
    EXPECT_TRUE(mg::expected_by_class(none).empty());
    EXPECT_EQ(mg::base_rate(none), 0.0);
    EXPECT_EQ(mg::agreement(none), Agreement{});
    EXPECT_EQ(mg::readers_agreement(none), ReadersAgreement{});
}

TEST(Audit, MissingKeysFailWholly) {
    Json rows = Json::array({audited(2, true)});
    rows.push_back(
        Json::object({{"cls", "built"}, {"tier", 0}, {"verdicts", {"FIT", "FIT", "FIT"}}, {"kind", "k"}}));
    // The row without majority_fit has tier 0, which the class table would leave out anyway; the
    // missing key must still throw.
    EXPECT_THROW(mg::class_table(rows), std::out_of_range);
    EXPECT_THROW(mg::base_rate(rows), std::out_of_range);
    EXPECT_THROW(mg::agreement(rows), std::out_of_range);
    EXPECT_THROW(mg::readers_agreement(rows), std::out_of_range);
    EXPECT_THROW(mg::expected_by_class(rows), std::out_of_range);
    try {
        mg::base_rate(rows);
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "majority_fit");
    }
    const Json no_cls = Json::array({Json::object({{"tier", 1}, {"majority_fit", true}, {"kind", "k"}})});
    EXPECT_THROW(mg::class_table(no_cls), std::out_of_range);
    EXPECT_THROW(mg::expected_by_class(no_cls), std::out_of_range);
    // base_rate reads majority_fit alone, so rows without cls or verdicts are fine here.
    EXPECT_EQ(mg::base_rate(no_cls), 1.0);
    const Json two_readers = Json::array({audited(2, true, "built", "k", {"FIT", "FIT"})});
    EXPECT_THROW(mg::readers_agreement(two_readers), std::out_of_range);
    // A tier that is no number throws instead of counting as unmeasured.
    const Json word_tier = Json::array({audited("two", true)});
    EXPECT_THROW(mg::agreement(word_tier), std::invalid_argument);
}
