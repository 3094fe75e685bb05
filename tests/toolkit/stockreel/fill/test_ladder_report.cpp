/*
 * Checks the JSON report that sums up a fill, as text and so down to key order, indents and
 * escapes. The tests fill the shared state with folders, registry rows and rung counts, call
 * write_ladder_report with the names of the empty folders, and read the file back from the clips
 * folder. The last test makes the writing fail and expects the earlier report unchanged and
 * nothing printed.
 */
#include "toolkit/stockreel/fill/ladder_report.h"

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "toolkit/stockreel/accounts_fixture.h"
#include "toolkit/stockreel/registry/registry.h"

using namespace stockreel;
using accounts_test::Accounts;
using accounts_test::graded;
using accounts_test::Json;
namespace fs = std::filesystem;

namespace {

class Report : public Accounts {
  protected:
    std::string written() const { return kv_test::slurp(clips / "_ladder_report.json"); }
};

TEST_F(Report, ASmallPoolGivesTheCommittedReport) {
    auto& s = state();
    s.CREATURES = {card("c01_otter", {"river otter"}), card("c02_heron", {"grey heron"})};
    s.SPAN_CHUNKS = {{"c01_otter", 2}, {"c02_heron", 1}};  // targets 7 and 4
    zone("reeds", {"tall reeds"});
    s.HABITAT = {"wetland", "papyrus swamp"};
    ended = {{"c01_otter", "river otter#L9"}, {"c02_heron", "heron#L8"}};  // the heron's under older searches
    walked = {{"c02_heron", {"a", "p"}}};
    rows("c01_otter", 3, [](int i) { return graded(i == 1 ? 1 : 2); });
    rows("c02_heron", 2, [](int) { return graded(1); });
    rows("reeds", 1, [](int) { return graded(1); });
    // The log names the heron before the otter and p before a, while the committed text has one
    // fixed order.
    services().runglog = [] { return Json{{"c02_heron", {{"p", 1}, {"a", 1}}}, {"c01_otter", {{"a", 3}}}}; };
    kv_test::spit(ep / "spec.json", R"([{"dir": "c01_otter"}])");
    state().EP_DIR = ep;
    write_ladder_report({"zz_empty", "c03_toad"});
    EXPECT_EQ(written(),
              kv_test::slurp(fs::path(KV_TEST_DIR) / "fixtures" / "accounts" / "ladder_report.json"));
}

TEST_F(Report, EdgeReports) {
    auto& s = state();
    // Nothing taken, no habitat, no spec.json, a non-ASCII empty folder.
    write_ladder_report({"c02_\xc3\xa9lan", "c01_b"});
    // The folders are listed in sorted order though they were passed the other way round, and the
    // accented letter is written as an escape.
    EXPECT_EQ(written(),
              "{\n \"habitat\": [],\n \"rungs\": {},\n \"folders\": {},\n \"ladder\": 9,\n"
              " \"empty_ended\": [\n  \"c01_b\",\n  \"c02_\\u00e9lan\"\n ],\n \"spec\": \"\"\n}");
    // One failed search: no folder is known to be empty for good.
    ++state().SEARCH_FAILED;
    s.HABITAT = {"r\xc3\xa9serve"};
    write_ladder_report({"c01_b"});
    const Json r = kv::json::parse(written());
    EXPECT_EQ(r["empty_ended"], Json::array());
    EXPECT_EQ(r["habitat"], Json::array({"r\xc3\xa9serve"}));
    // Parsing turns the escape back into the letter, so the raw text is looked at as well.
    EXPECT_NE(written().find("\"r\\u00e9serve\""), std::string::npos);
}

TEST_F(Report, AReportThatCannotBeWrittenLeavesTheOldOneWithoutAWord) {
    write_ladder_report({});
    const std::string before = written();
    // The habitat changes after the first report, so a second one that did get written would
    // differ from it.
    state().HABITAT = {"wetland"};
    set_rename_hook([](const fs::path&, const fs::path&) { return EIO; });
    EXPECT_EQ(printed_by([] { write_ladder_report({"c01_a"}); }), "");
    // The hook has to go before the next part; otherwise the failing rename, not the throwing log,
    // could be what keeps the old report.
    set_rename_hook(nullptr);
    EXPECT_EQ(written(), before);
    // A value that cannot be worked out: nothing is written either.
    services().runglog = []() -> Json { throw std::runtime_error("no log"); };
    EXPECT_EQ(printed_by([] { write_ladder_report({"c01_a"}); }), "");
    EXPECT_EQ(written(), before);
}

}  // namespace
