// The monthly budget of a key: spent months read at the start, recorded from a refusal, kept across runs.
#include <signal.h>
#include <sys/resource.h>

#include <cmath>
#include <limits>

#include "common/fs.h"
#include "toolkit/stockreel/search/month.h"
#include "toolkit/stockreel/run_fixture.h"

namespace {

using namespace stockreel;
namespace fs = std::filesystem;
using run_test::T0;

// The mark below is derived from this key, so the two must be changed together.
const std::string KEY = "pexAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA1";
const std::string MARK = "752dac26bb21";  // the first twelve digits of the key's SHA-256
// The day in the text is T0 plus 86400 seconds. T0 is a Friday at 08:00 UTC, which makes it
// Saturday at the same hour.
const std::string NOTICE =
    "   pexels: this month's searches are used up - the library says until Sat 16 Jan 08:00; it is not asked "
    "again until then (this run and the next), the other library carries on\n";
// The same when no other library has a key to carry on with.
const std::string NOTICE_ALONE =
    "   pexels: this month's searches are used up - the library says until Sat 16 Jan 08:00; it is not asked "
    "again until then (this run and the next), and no other library with a key carries on\n";

// Fixture of the monthly budget. A refusal is kept in three places, which the tests check against
// each other: the file, the set of sources that are off, and the times returned by
// month_out_now().
class Month : public run_test::Run {
  public:
    fs::path path() const { return home / ".korvane" / "library_month.json"; }
    // A missing file reads as a text that no stored file has, so it differs from an empty one.
    std::string file() const { return kv::fs::read_text(path()).value_or("<none>"); }
    bool off(const std::string& name) const { return state().SRC_OFF.has(name); }
};

TEST_F(Month, TheKeysMarkIsTwelveDigitsOfItsDigest) {
    // Without a key there is nothing to digest and the mark is empty.
    EXPECT_EQ(_key_mark("pexels"), "");
    state().PEXELS_KEY = KEY;
    // The photo search uses the key of its family, so it has the same mark.
    EXPECT_EQ(_key_mark("pexels-photo"), MARK);
    EXPECT_EQ(_key_mark("pixabay"), "");
    state().PIXABAY_KEY = "abc";
    EXPECT_EQ(_key_mark("pixabay"), "ba7816bf8f01");
}

// The stored time must still lie ahead, and a stored mark must match the key in use; a changed key
// therefore starts with a fresh month. Unreadable files and entries are passed over without a
// word.
TEST_F(Month, StoredMonthsThatStillRunForTheKeyInUseSetTheFamilyOff) {
    const std::string day = "1800086400.0";  // a day ahead
    struct Case {
        std::string name, stored;
        bool pexels_off, pixabay_off;
        std::string printed;
    } cases[] = {
        {"running, the same key", R"({"pexels": {"until": )" + day + R"(, "key": ")" + MARK + "\"}}", true,
         false, NOTICE_ALONE},
        {"running, another key", R"({"pexels": {"until": )" + day + R"(, "key": "0123456789ab"}})", false,
         false, ""},
        {"renewed", R"({"pexels": {"until": 1799999999.0, "key": ")" + MARK + "\"}}", false, false, ""},
        {"a bare time for a family without a key", R"({"pixabay": )" + day + ", \"pexels\": \"soon\"}", false,
         true, "   pixabay: this month's searches are used up"},
        {"a time given as text", R"({"pexels": {"until": "1800086400", "key": ")" + MARK + "\"}}", true,
         false, NOTICE_ALONE},
        {"a list", "[1, 2]", false, false, ""},
        {"a text", "\"pexels\"", false, false, ""},
        {"not JSON", "{\"pexels\": ", false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Set before loading, as the stored mark is compared with this key.
        state().PEXELS_KEY = KEY;
        put(path(), c.stored);
        const std::string out = printed([] { _month_load(); });
        EXPECT_EQ(out.substr(0, c.printed.size()), c.printed);
        // The line above compares just the beginning, and an empty expectation would match any
        // output. This check makes it mean that nothing was printed.
        EXPECT_EQ(out.empty(), c.printed.empty());
        EXPECT_EQ(off("pexels"), c.pexels_off);
        EXPECT_EQ(off("pexels-photo"), c.pexels_off);
        EXPECT_EQ(off("pixabay-photo"), c.pixabay_off);
        EXPECT_EQ(file(), c.stored);  // read, never rewritten
    }
}

// The first refusal prints the notice and files the time; a later one for the same family updates
// the time without printing again.
TEST_F(Month, ASpentMonthIsSaidOnceAndKeptWithTheKeysMark) {
    state().PEXELS_KEY = KEY;
    // A file that holds no object is replaced by the first record instead of blocking it.
    put(path(), R"(["old"])");
    EXPECT_EQ(printed([] { _month_out("pexels-photo", T0 + 86400); }), NOTICE_ALONE);
    EXPECT_TRUE(off("pexels") && off("pexels-photo"));
    // Filed under the family's name although the photo search was refused.
    EXPECT_EQ(file(), R"({"pexels": {"until": 1800086400.0, "key": ")" + MARK + "\"}}");

    state().PIXABAY_KEY = "abc";
    printed([] { _month_out("pixabay", T0 + 7200.5); });
    // The later time is taken over even though nothing is printed, as the file below shows.
    EXPECT_EQ(printed([] { _month_out("pexels", T0 + 172800); }), "");
    // Updating Pexels leaves the Pixabay entry as it was, half second included.
    EXPECT_EQ(file(), R"({"pexels": {"until": 1800172800.0, "key": ")" + MARK +
                          R"("}, "pixabay": {"until": 1800007200.5, "key": "ba7816bf8f01"}})");
    EXPECT_EQ(month_out_now(), (MonthOut{{"pexels", T0 + 172800}, {"pixabay", T0 + 7200.5}}));
}

TEST_F(Month, TheOtherLibraryIsNamedOnlyWhenItCanCarryOn) {
    struct Case {
        const char* name;
        bool pixabay_key, pixabay_off;
        // A reference to one of the constants above, which outlive the table.
        const std::string& printed;
    } cases[] = {
        {"Pixabay keyed", true, false, NOTICE},
        {"no Pixabay key", false, false, NOTICE_ALONE},
        {"Pixabay keyed but stood down", true, true, NOTICE_ALONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        state().PEXELS_KEY = KEY;
        if (c.pixabay_key) state().PIXABAY_KEY = "abc";
        // A key alone is not enough: a library that has been stood down cannot carry on either.
        if (c.pixabay_off) state().SRC_OFF.set("pixabay");
        EXPECT_EQ(printed([] { _month_out("pexels", T0 + 86400); }), c.printed);
    }
}

// Makes a real write fail halfway by limiting how large a file this process may write, then checks
// that disk and memory each keep what they should.
TEST_F(Month, AWriteCutShortLeavesTheOldFileWhole) {
    state().PEXELS_KEY = KEY;
    printed([] { _month_out("pexels", T0 + 86400); });
    const std::string before = file();
    // The next write fails past its first bytes, as a full disk or a killed run would leave it.
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // Exceeding the limit raises this signal, which by default ends the process. When it is
    // ignored, the write returns an error instead.
    auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Sixteen bytes are fewer than the record needs. Lowering just the soft limit allows the old
    // value to be restored afterwards.
    small.rlim_cur = 16;
    ::setrlimit(RLIMIT_FSIZE, &small);
    _month_out("pexels", T0 + 172800);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(file(), before);
    // The failed attempt leaves no half-written companion file in the folder.
    EXPECT_EQ(kv::fs::list_dir(path().parent_path()), std::vector<std::string>{"library_month.json"});
    // Memory holds the new time although the file could not take it, so the current run still
    // obeys the refusal.
    EXPECT_EQ(month_out_now(), (MonthOut{{"pexels", T0 + 172800}}));
}

TEST_F(Month, TheRenewalDayInEnglishOrALaterDate) {
    EXPECT_EQ(_month_day(T0 + 86400), "Sat 16 Jan 08:00");
    // Seconds are cut off, not rounded: the moment is 01:46:40.9.
    EXPECT_EQ(_month_day(1.0e9 + 0.9), "Sun 09 Sep 01:46");
    // Not a number, infinity and times beyond the calendar get a general wording, so the notice
    // can still be printed.
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -1e300, 1e20})
        EXPECT_EQ(_month_day(bad), "a later date") << bad;
}

}  // namespace
