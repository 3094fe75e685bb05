// The pacing windows: waits and skips, what a refusal teaches, and the pace file shared with later runs.
#include <algorithm>
#include <numeric>
#include <thread>

#include <fmt/format.h>

#include "common/fs.h"
#include "common/json.h"
#include "toolkit/stockreel/search/pacing.h"
#include "toolkit/stockreel/run_fixture.h"

namespace {

using namespace stockreel;
namespace fs = std::filesystem;
using run_test::T0;

// T0 is 08:00 UTC, and 5 hours 55 minutes later is 13:55.
constexpr double AT_1355 = T0 + 5 * 3600 + 55 * 60;  // 13:55 UTC

// Fixture of the pacing tests. The clock is set and moved by hand, and waits are collected in
// `sleeps`, so an hour's window can be tested at once and to a fraction of a second.
class Pace : public run_test::Run {
  public:
    // A window of `n` calls of `fam`, the oldest `age` seconds old, the rest ten seconds old.
    void full(const std::string& fam, int n, double age) {
        // The oldest call comes first and decides how long a full window must wait.
        std::vector<double> times{now() - age};
        // The millisecond steps keep the times distinct and ascending.
        for (int i = 1; i < n; ++i) times.push_back(now() - 10 + i * 1e-3);
        state().PACING.PACE[fam] = times;
    }
    std::size_t window(const std::string& fam) {
        // The threads of the last test change the window while it is read, so the lock is needed
        // here. A caller must not already hold it.
        std::lock_guard hold(state().PACE_LOCK);
        return state().PACING.PACE[fam].size();
    }
    double slept() const { return std::accumulate(sleeps.begin(), sleeps.end(), 0.0); }
    std::string file() const { return kv::fs::read_text(_pace_file()).value_or("<none>"); }
};

// The pace file lies in a .korvane folder beside the settings file in use, or under home when
// there is none. Calls of a photo search count for its family, and Commons is let through without
// being counted.
TEST_F(Pace, TheFirstCallOfEachFamilyIsCountedAndFiledBesideTheSettings) {
    struct Case {
        std::string name;
        std::function<fs::path(Pace&)> where;  // makes the settings, answers the pace file expected
    } cases[] = {
        {"no settings: the home folder", [](Pace& t) { return t.home / ".korvane" / "pace.json"; }},
        {"the episode's settings",
         [](Pace& t) {
             t.put(t.episode / "episode.config.json", "{}");
             return t.episode / ".korvane" / "pace.json";
         }},
        {"settings two folders up",
         [](Pace& t) {
             t.put(t.home / "config.json", "{}");
             return t.home / ".korvane" / "pace.json";
         }},
        {"EPISODE_CONFIG first",
         [](Pace& t) {
             t.put(t.home / "config.json", "{}");
             t.put(t.home / "elsewhere" / "mine.json", "{}");
             env("EPISODE_CONFIG", (t.home / "elsewhere" / "mine.json").string());
             return t.home / "elsewhere" / ".korvane" / "pace.json";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Runs after the set-up, because it writes the settings that decide the place of the file.
        const fs::path expected = c.where(*this);
        at(T0 + 0.25);
        EXPECT_EQ(printed([] {
                      EXPECT_TRUE(_pace("pexels-photo"));
                      EXPECT_TRUE(_pace("pixabay"));
                      EXPECT_TRUE(_pace("commons"));
                  }),
                  "");
        EXPECT_EQ(_pace_file(), expected);
        // Times are filed with one decimal, so T0 plus 0.25 appears as .2.
        EXPECT_EQ(file(), R"({"pexels": [1800000000.2], "pixabay": [1800000000.2]})");
        EXPECT_TRUE(sleeps.empty());
    }
}

TEST_F(Pace, AFullHourIsWaitedOutInSlicesWithTheLongWaitLine) {
    at(AT_1355);
    // A call leaves the window after 3600 seconds, so the oldest has 725.1 seconds to go.
    full("pexels", 200, 3600 - 725.1);
    const std::string out = printed([] { EXPECT_TRUE(_pace("pexels")); });
    // The wait is 0.2 seconds longer than the remaining time, which puts the call clearly past the
    // border.
    EXPECT_NEAR(slept(), 725.3, 1e-6);
    // Slices of at most a minute allow the remaining time to be reported along the way.
    EXPECT_LE(*std::max_element(sleeps.begin(), sleeps.end()), 60.0);
    EXPECT_EQ(
        out.substr(0, out.find('\n') + 1),
        "   pacing: Pexels' hour of 200 searches is spent - 12 min 05 s to wait, until 14:07, for the oldest "
        "to fall out of the window (the library's rule, nothing is lost)\n");
    // About once a minute while it lasts; the short rest of the wait is said by no line of its own.
    EXPECT_NE(out.find("11 min 05 s to wait, until 14:07,"), std::string::npos);
    EXPECT_NE(out.find(" 1 min 05 s to wait"), std::string::npos);
    EXPECT_EQ(out.find("waiting 5 s"), std::string::npos);
    // One call fell out and the new one took its place.
    EXPECT_EQ(window("pexels"), 200u);
}

// Waiting for Pexels is pointless while Pixabay has a key and is not off, so _pace answers false
// and the caller goes on without it. Short waits are still waited out.
TEST_F(Pace, ALongPexelsWaitIsSkippedWhilePixabayCanCarryTheSearches) {
    state().PIXABAY_KEY = "pixabay-key";
    // The oldest call is 200 seconds old, which leaves 3400 seconds, or 57 minutes rounded.
    full("pexels", 200, 200);
    const std::string skip =
        "   pacing: Pexels' hour of 200 searches is spent - searching Pixabay alone for 57 min, then Pexels "
        "again "
        "(nothing is lost)\n";
    EXPECT_EQ(printed([] { EXPECT_FALSE(_pace("pexels")); }), skip);
    // The photo search shares the family's window and also its notice, so it is refused silently.
    EXPECT_EQ(printed([] { EXPECT_FALSE(_pace("pexels-photo")); }), "");
    // Just over five minutes later the notice may appear again, with 3099 seconds left, about 52
    // minutes.
    advance(301);
    EXPECT_NE(printed([] { EXPECT_FALSE(_pace("pexels")); }).find("alone for 52 min"), std::string::npos);
    EXPECT_TRUE(sleeps.empty());
    // Skipped calls are not added to the window; otherwise the wait would keep growing.
    EXPECT_EQ(window("pexels"), 200u);

    // Just under the skip's border it is waited; just over it, skipped.
    full("pexels", 200, 3600 - 19.75);
    printed([] { EXPECT_TRUE(_pace("pexels")); });
    EXPECT_EQ(sleeps, std::vector<double>{19.95});
    // With the extra 0.2 seconds this wait would be 20.2 seconds, against 19.95 in the case above.
    full("pexels", 200, 3600 - 20.0);
    printed([] { EXPECT_FALSE(_pace("pexels")); });

    // Pixabay stood down, or without its key: every wait is waited.
    for (bool keyless : {false, true}) {
        SCOPED_TRACE(keyless ? "no Pixabay key" : "Pixabay off");
        // Cleared so that slept() adds up the waits of this round alone.
        sleeps.clear();
        if (keyless)
            state().PIXABAY_KEY.clear();
        else
            state().SRC_OFF.set("pixabay");
        // Thirty seconds is over the skip's border, so the wait below is due to Pixabay being
        // unavailable.
        full("pexels", 200, 3600 - 30);
        printed([] { EXPECT_TRUE(_pace("pexels")); });
        EXPECT_NEAR(slept(), 30.2, 1e-6);
    }
}

TEST_F(Pace, PixabaysMinuteIsAlwaysWaitedWithAShortLineEveryFiveMinutes) {
    state().PIXABAY_KEY = "pixabay-key";
    // The window is 60 seconds, so 30.2 remain, and with the 0.2 on top the wait is 30.4 seconds.
    full("pixabay", 100, 29.8);
    const std::string line =
        "   pacing: Pixabay's minute of 100 searches is spent - waiting 30 s for the oldest to fall out of "
        "the "
        "window (the library's rule, nothing is lost)\n";
    EXPECT_EQ(printed([] { EXPECT_TRUE(_pace("pixabay-photo")); }), line);
    EXPECT_NEAR(slept(), 30.4, 1e-6);
    // Filled anew, because the finished wait let the oldest call fall out.
    full("pixabay", 100, 29.8);
    EXPECT_EQ(printed([] { EXPECT_TRUE(_pace("pixabay")); }), "");
    advance(301);
    full("pixabay", 100, 29.8);
    EXPECT_EQ(printed([] { EXPECT_TRUE(_pace("pixabay")); }), line);
}

// A refusal is read in one of two ways. If the window was nearly full, the real limit is taken to
// be lower and is cut and filed; otherwise the calls came too fast, and a spell of spacing starts
// that is not filed.
TEST_F(Pace, ARefusalCutsTheLimitOfAFullWindowOrStartsABurstSpell) {
    const std::string burst =
        " - a burst, not the hour: 1.5 s between searches for the next 30 min, the hour untouched";
    // Of 200 calls, 140 are enough for a cut and 139 are not. A cut goes one below the calls on
    // file, but not under 40: 30 calls of 41 give 40, not 29. A limit learnt 899 seconds ago is
    // too fresh to be cut again, while one of 901 seconds is not.
    struct Case {
        int calls;
        std::optional<Learned> learned;
        std::string line;
        int limit;  // the learned limit after it, 0 for none
    } cases[] = {
        {150,
         {},
         "pexels: the library's hour is smaller than its page says (150 calls on file of 200) - pacing 149 "
         "searches an hour from here (kept for the next run)",
         149},
        {140,
         {},
         "pexels: the library's hour is smaller than its page says (140 calls on file of 200) - pacing 139 "
         "searches an hour from here (kept for the next run)",
         139},
        {139, {}, "pexels: refused with 139 of 200 calls in the hour" + burst, 0},
        {149, Learned{149, T0 - 899, 4}, "pexels: refused with 149 of 149 calls in the hour" + burst, 149},
        {45, Learned{50, T0 - 901, 4},
         "pexels: the library's hour is smaller than its page says (45 calls on file of "
         "50) - pacing 44 searches an hour from here (kept for the next run)",
         44},
        {30, Learned{41, T0 - 901, 4},
         "pexels: the library's hour is smaller than its page says (30 calls on file of "
         "41) - pacing 40 searches an hour from here (kept for the next run)",
         40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        TearDown();
        SetUp();
        full("pexels", c.calls, 100);
        // This call is exactly an hour old and must not be counted: the first case still reports
        // 150 calls, not 151.
        state().PACING.PACE["pexels"].insert(state().PACING.PACE["pexels"].begin(), T0 - 3600);  // fell out
        if (c.learned) state().PACING.PACE_LEARNED["pexels"] = *c.learned;
        EXPECT_EQ(printed([] { _pace_learn("pexels"); }), "   " + c.line + "\n");
        const auto& learned = state().PACING.PACE_LEARNED;
        // The map is reached through a const reference, so it is searched before reading; a plain
        // index would add an entry.
        EXPECT_EQ(learned.count("pexels") ? learned.at("pexels").limit : 0, c.limit);
        const bool cut = c.line.find("smaller") != std::string::npos;
        // The gap between calls exists after a burst and not after a cut, so the two answers
        // exclude each other.
        EXPECT_EQ(state().PACING.PACE_GAP.count("pexels"), cut ? 0u : 1u);
        if (cut)
            EXPECT_NE(file().find(fmt::format(
                          R"("limits": {{"pexels": {{"limit": {}, "at": 1800000000.0, "v": 4}}}})", c.limit)),
                      std::string::npos);
        else
            EXPECT_EQ(file(), "<none>");
    }
    // Commons has no window to learn for, so its refusal changes nothing and prints nothing.
    EXPECT_EQ(printed([] { _pace_learn("commons"); }), "");
}

TEST_F(Pace, ACutLimitComesBackAStepAnHour) {
    state().PACING.PACE_LEARNED["pexels"] = Learned{149, T0, 4};
    // _pace_limit works on the shared pacing state and is called with the lock held.
    std::lock_guard hold(state().PACE_LOCK);
    advance(3600);
    // At exactly one hour the cut still stands; the step comes just after it.
    EXPECT_EQ(_pace_limit("pexels", 200), 149);
    advance(0.5);
    // The first step lifts 149 to 187; the next would go past 200 and stops at the published
    // limit.
    EXPECT_EQ(_pace_limit("pexels", 200), 187);
    EXPECT_FALSE(state().PACING.PACE_LEARNED["pexels"].v);
    // Asking again at the same moment adds no second step, since the hour counts from the last
    // one.
    EXPECT_EQ(_pace_limit("pexels", 200), 187);
    advance(3600.5);
    EXPECT_EQ(_pace_limit("pexels", 200), 200);
}

TEST_F(Pace, ABurstSpellSpacesTheCallsForHalfAnHour) {
    // With an empty window the refusal cannot mean a spent minute, so it starts a burst spell.
    printed([] { _pace_learn("pixabay"); });
    EXPECT_TRUE(_pace("pixabay"));
    EXPECT_TRUE(_pace("pixabay-photo"));
    // The first call goes at once and the second waits out the gap; the photo search shares it.
    EXPECT_EQ(sleeps, std::vector<double>{1.5});
    // Half an hour ends the spell, and the next two calls follow each other without a wait.
    advance(1800);
    sleeps.clear();
    EXPECT_TRUE(_pace("pixabay"));
    EXPECT_TRUE(_pace("pixabay"));
    EXPECT_TRUE(sleeps.empty());
}

// Loads a stored file, makes one call and compares the whole file afterwards, so entries that are
// not understood must come through unchanged.
TEST_F(Pace, TheFileCarriesWindowsAndLimitsToTheNextRun) {
    const std::string t = "1800000000.0";
    struct Case {
        std::string name, stored;
        std::size_t pexels_window;  // after loading, before the new call
        int learned;                // 0: the published limit
        std::string saved;          // after one Pexels call
    } cases[] = {
        {"times and a limit of this version",
         R"({"pexels": [1799996000.0, 1799999990.0, "1799999991.5"], "other": 1, "limits": {"pexels": {"limit": 149.9, "at": 1799999000.0, "v": 5}}})",
         2, 149,
         R"({"pexels": [1799999990.0, 1799999991.5, )" + t +
             R"(], "other": 1, "limits": {"pexels": {"limit": 149, "at": 1799999000.0, "v": 5}}})"},
        {"a limit of an older version is left",
         R"({"limits": {"pexels": {"limit": 149, "at": 1799999000.0, "v": 3}}})", 0, 0,
         R"({"limits": {"pexels": {"limit": 149, "at": 1799999000.0, "v": 3}}, "pexels": [)" + t + "]}"},
        {"a time that is no number: nothing of the family",
         R"({"pexels": [1799999990.0, "soon"], "limits": {"pexels": {"limit": 100, "at": 1.0, "v": 4}}})", 0,
         0, R"({"pexels": [)" + t + R"(], "limits": {"pexels": {"limit": 100, "at": 1.0, "v": 4}}})"},
        {"not JSON: the first save starts over", "{\"pixabay\": [1799999990.0]", 0, 0,
         R"({"pexels": [)" + t + "]}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        put(home / ".korvane" / "pace.json", c.stored);
        {
            // _pace_load expects the lock to be held. The block ends before window() is called,
            // which takes the same lock itself.
            std::lock_guard hold(state().PACE_LOCK);
            _pace_load("pexels", 3600);
        }
        EXPECT_EQ(window("pexels"), c.pexels_window);
        const auto& learned = state().PACING.PACE_LEARNED;
        EXPECT_EQ(learned.count("pexels") ? learned.at("pexels").limit : 0, c.learned);
        EXPECT_TRUE(_pace("pexels"));
        EXPECT_EQ(kv::fs::read_text(home / ".korvane" / "pace.json").value_or(""), c.saved);
    }
}

// Six threads make 240 calls against a window of 100. Checking for room and counting the call must
// happen as one step, or two threads could both take the last place.
TEST_F(Pace, SixThreadsTogetherNeverOverfillTheWindow) {
    // Guards the two totals below, which all threads update; the pacing state has its own lock.
    std::mutex m;
    std::size_t most = 0;
    int counted = 0;
    std::vector<std::thread> workers;
    for (int w = 0; w < 6; ++w)
        workers.emplace_back([&] {
            for (int i = 0; i < 40; ++i) {
                const bool ok = _pace("pixabay");
                // Read before taking `m`, so the two locks are not held together.
                const std::size_t n = window("pixabay");
                std::lock_guard hold(m);
                counted += ok;
                most = std::max(most, n);
            }
        });
    // The threads are joined inside the capture, so every pacing line is printed before it ends.
    printed([&] {
        for (auto& w : workers) w.join();
    });
    EXPECT_EQ(counted, 240);
    EXPECT_LE(most, 100u);
    // More calls than the window holds cannot pass without a wait, so an empty list would mean
    // that no pacing took place.
    EXPECT_FALSE(sleeps.empty());
}

}  // namespace
