// The fix-order run over the checks, the findings and the size text.
#include <gtest/gtest.h>

#include <stdexcept>

#include "common/interrupt.h"
#include "kvbase/config.h"
#include "kvbase/doctor.h"

namespace {

using namespace kvbase::doctor;
using kvbase::config::Config;

// The number is a template argument, so each instance is a plain function with its own order and
// title and fits the table without capturing anything.
template <int N>
void passes(const Config&, std::vector<Finding>& out) {
    out.emplace_back(N, "item " + std::to_string(N), PASS);
}
template <int N>
void lacks(const Config&, std::vector<Finding>& out) {
    out.emplace_back(N, "item " + std::to_string(N), MISSING, std::vector<std::string>{"gone"},
                     std::vector<std::string>{"get it"}, "get item");
}
template <int N>
void notes(const Config&, std::vector<Finding>& out) {
    out.emplace_back(N, "item " + std::to_string(N), NOTE);
}
// Fails before adding a finding, so whatever shows up in the result for this check was made by the
// run itself.
void throws(const Config&, std::vector<Finding>&) {
    throw std::runtime_error("port table unreadable");
}
// Stands for Ctrl-C during a check. Unlike the error above, this exception must not be turned into
// a finding.
void interrupted(const Config&, std::vector<Finding>&) {
    throw kv::Interrupted();
}

// The run's order as "order:title:status" texts.
std::vector<std::string> queue(const std::vector<Finding>& fs) {
    // Flattens each finding to one text, so that a whole run compares in one step and a failure
    // prints readably.
    std::vector<std::string> q;
    for (const Finding& f : fs) q.push_back(std::to_string(f.order) + ":" + f.title + ":" + f.status);
    return q;
}

TEST(DoctorRun, SortsTheFindingsIntoTheFixQueue) {
    const Config cfg = kvbase::config::fresh();
    struct Case {
        const char* name;
        std::vector<Check> checks;
        std::vector<std::string> queue;
        bool ready;
    };
    // A check that throws gets order 99, behind the numbered ones, and its title is its name
    // without "check_": check_voice_server becomes "99:voice_server:MISSING". Two such failures
    // share 99 and keep the order in which they ran, which is why the sort must be stable. Ready
    // demands PASS throughout, so a NOTE is enough to refuse it.
    const std::vector<Case> cases = {
        {"all pass",
         {{"check_a", passes<1>}, {"check_b", passes<2>}, {"check_c", passes<3>}},
         {"1:item 1:PASS", "2:item 2:PASS", "3:item 3:PASS"},
         true},
        {"one missing keeps its place",
         {{"check_a", passes<1>}, {"check_b", lacks<2>}, {"check_c", passes<3>}},
         {"1:item 1:PASS", "2:item 2:MISSING", "3:item 3:PASS"},
         false},
        {"check 5 fails itself: the rest still run, its finding last",
         {{"check_a", passes<4>},
          {"check_voice_server", throws},
          {"check_b", passes<6>},
          {"check_c", passes<12>}},
         {"4:item 4:PASS", "6:item 6:PASS", "12:item 12:PASS", "99:voice_server:MISSING"},
         false},
        {"checks 3 and 10 fail: both last, 3 first",
         {{"check_ffmpeg", throws},
          {"check_b", passes<4>},
          {"check_stock_key", throws},
          {"check_c", passes<11>}},
         {"4:item 4:PASS", "11:item 11:PASS", "99:ffmpeg:MISSING", "99:stock_key:MISSING"},
         false},
        {"a note is not ready",
         {{"check_a", passes<1>}, {"check_b", notes<2>}},
         {"1:item 1:PASS", "2:item 2:NOTE"},
         false},
        // Appended out of order: the sort is by order, stable.
        {"sorted",
         {{"check_a", passes<3>}, {"check_b", passes<1>}},
         {"1:item 1:PASS", "3:item 3:PASS"},
         true},
    };
    for (const Case& c : cases) {
        const auto [found, ready] = run(cfg, c.checks);
        EXPECT_EQ(queue(found), c.queue) << c.name;
        EXPECT_EQ(ready, c.ready) << c.name;
    }
    // A run of its own for the texts the queue leaves out: the exception's message goes into the
    // details, no fix is offered, and the short text keeps the full name of the check.
    const auto [found, ready] = run(cfg, {{"check_voice_server", throws}});
    ASSERT_EQ(found.size(), 1U);
    EXPECT_EQ(found[0].details, std::vector<std::string>{"the check itself failed: port table unreadable"});
    EXPECT_TRUE(found[0].fix.empty());
    EXPECT_EQ(found[0].short_, "investigate check_voice_server");
}

TEST(DoctorRun, CtrlCEndsTheRunWithNothing) {
    // The first check has already added its finding by then, but the exception leaves run, so the
    // caller gets no partial result.
    EXPECT_THROW(run(kvbase::config::fresh(), {{"check_a", passes<1>}, {"check_b", interrupted}}),
                 kv::Interrupted);
}

TEST(DoctorRun, TheTableHoldsTheChecksByName) {
    std::vector<std::string> names;
    for (const Check& c : CHECKS()) names.emplace_back(c.name);
    // The order is compared as well as the names, so a new check has to be added here at its own
    // place in the table.
    EXPECT_EQ(names, (std::vector<std::string>{
                         "check_python", "check_voice_client", "check_ffmpeg", "check_transcriber",
                         "check_voice_server", "check_voice_reference", "check_toolkit", "check_genre",
                         "check_writer", "check_stock_key", "check_disk", "check_write"}));
    // Asserted first because the next line dereferences the pointer. An unknown name gives a null
    // pointer, so callers must test for it.
    ASSERT_NE(find_check("check_ffmpeg"), nullptr);
    EXPECT_EQ(find_check("check_ffmpeg")->fn, &check_ffmpeg);
    EXPECT_EQ(find_check("check_nothing"), nullptr);
}

TEST(DoctorFinding, OwnsItsListsAndShortDefaultsToTitle) {
    // One finding omits the short text and the other passes an empty one; both must fall back to
    // the title. Adding to the lists of a must leave those of b empty.
    Finding a(3, "ffmpeg", PASS), b(4, "transcriber", MISSING, {}, {}, "");
    EXPECT_TRUE(a.details.empty());
    EXPECT_TRUE(a.fix.empty());
    a.details.push_back("x");
    EXPECT_TRUE(b.details.empty());
    EXPECT_EQ(a.short_, "ffmpeg");
    EXPECT_EQ(b.short_, "transcriber");
    EXPECT_EQ(Finding(1, "t", MISSING, {}, {}, "do it").short_, "do it");
}

TEST(DoctorHuman, WritesGigabytesAndGroupedBytes) {
    EXPECT_EQ(human(0), "0.00 GB (0 bytes)");
    EXPECT_EQ(human(1073741824), "1.00 GB (1,073,741,824 bytes)");
    EXPECT_EQ(human(59029595597.0), "54.98 GB (59,029,595,597 bytes)");
    // A fraction of a byte is cut off and not rounded, so 999.9 gives 999 and not 1,000. A
    // gigabyte here is 1,073,741,824 bytes.
    EXPECT_EQ(human(999.9), "0.00 GB (999 bytes)");
}

}  // namespace
