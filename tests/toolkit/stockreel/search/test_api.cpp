// The API call against the stand-in stock library: answers, refusals and their waits, rests, spent months and
// stand-downs, error statuses and stalls.
#include <fmt/format.h>

#include "toolkit/stockreel/search/api.h"
#include "toolkit/stockreel/transport/download.h"
#include "toolkit/stockreel/search/pacing.h"
#include "toolkit/stockreel/run_fixture.h"
#include "toolkit/stockreel/stock_standin.h"

namespace {

using namespace stockreel;
using run_test::T0;

const std::string PEX = "pexAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA1";
const std::string PIX = "pixBBBBBBBBBBBBBBBBBBBBBBBBBBBBB2";

// One library serves the whole suite and exists only between SetUpTestSuite and TearDownTestSuite.
// Calling library() outside that span would dereference a null pointer.
std::unique_ptr<stock_test::Library> shared;
stock_test::Library& library() {
    return *shared;
}

// The base class supplies a frozen clock and records sleeps instead of making them, so waits of
// minutes or hours are checked as numbers. The library is shared by the tests, so its plan, trust
// and request log are put back before each one.
class Api : public run_test::Run {
  public:
    static void SetUpTestSuite() { shared = std::make_unique<stock_test::Library>(); }
    static void TearDownTestSuite() { shared.reset(); }
    void SetUp() override {
        // The base goes first because it resets the state; a key set before it would be lost.
        Run::SetUp();
        library().trusted(true);
        library().plan("{}");
        library().forget_requests();
        saved_ = timings();
        timings().connect_timeout = 1.0;
        // This counter is kept outside state(), so it is set back by hand. The stall message
        // quotes a count for the run.
        STALL_SAID = 0;
        // Only Pexels has a key at the start. Tests add PIXABAY_KEY when they need a second
        // library that can carry on, which changes whether a refusal is waited out or rested.
        state().PEXELS_KEY = PEX;
    }
    void TearDown() override {
        timings() = saved_;
        library().plan("{}");
        Run::TearDown();
    }
    // A refusal rule for `route`: its status, its headers and how often.
    // (The library counts a rule's uses by its text, so each rule is told apart by its own number.)
    static std::string refuse(const std::string& route, const std::string& headers, int times = 1) {
        // Static, so the numbers go on across tests just as the shared library does. Starting
        // again at 1 in each test could repeat the text of a rule already used up.
        static int rule = 0;
        // Doubled braces come out as single ones, and the triple pair wraps the headers in a JSON
        // object. Empty headers therefore still give a valid {}.
        return fmt::format(
            R"({{"rules": [{{"route": "{}", "fault": "status", "status": 429, "headers": {{{}}}, "times": {}, "n": {}}}]}})",
            route, headers, times, ++rule);
    }
    // The header names a moment in epoch seconds, not a delay, and is written without decimals.
    static std::string reset_at(double t) { return fmt::format(R"("X-Ratelimit-Reset": "{:.0f}")", t); }
    // The default argument is evaluated at each call, by which time the suite has created the
    // shared library.
    std::optional<kv::json::Json> pexels(const stock_test::Library& from = library()) {
        return _api(from.url("/videos/search?query=red+fox&per_page=80&page=1&orientation=landscape"),
                    {{"Authorization", PEX}}, "pexels");
    }
    std::optional<kv::json::Json> commons() {
        return _api(library().url("/w/api.php?action=query&format=json&generator=search&gsrsearch=fox"), {},
                    "commons");
    }
    // The searches of `route` the library logged, once it logged at least `least`.
    std::size_t asked(const std::string& route, std::size_t least = 0) const {
        // The library may log a request slightly after the caller has its answer, so the count is
        // polled for up to ten seconds until it reaches `least`. The count itself is returned, so
        // a test comparing for equality also notices extra requests. With `least` at 0 the first
        // count is already enough.
        std::size_t n = 0;
        stock_test::eventually(
            [&] {
                // Each poll counts the whole log again, so the total has to start from zero.
                n = 0;
                for (const auto& r : library().requests()) n += r.value("route", "") == route;
                return n >= least;
            },
            least ? 10.0 : 0.2);
        return n;
    }

    // Holds the network timings. It hides a private member of the same name in Run, which keeps
    // the environment variables, and the two are restored separately.
    Timings saved_{};
};

// Printed when the first Pexels call of a test is refused, ahead of the line saying what is done
// about it. A reset that means a spent month comes without it.
const std::string BURST_1 =
    "   pexels: refused with 1 of 200 calls in the hour - a burst, not the hour: 1.5 s between searches for "
    "the "
    "next 30 min, the hour untouched\n";

TEST_F(Api, AnAnswerIsReturnedWithTheMarkClear) {
    // The mark is set beforehand, so finding it clear afterwards proves that the successful call
    // cleared it.
    _api_set_failed(true);
    const auto answer = pexels();
    ASSERT_TRUE(answer);
    EXPECT_TRUE((*answer)["videos"].is_array());
    EXPECT_FALSE(_api_failed());
    EXPECT_EQ(asked("pexels", 1), 1u);
}

// With a second library keyed, a reset half an hour away is not slept through: the call returns
// nothing at once and Pexels is left alone until the time has passed.
TEST_F(Api, ARefusalThirtyMinutesAheadRestsPexelsWhilePixabayCarriesOn) {
    state().PIXABAY_KEY = PIX;
    library().plan(refuse("pexels", reset_at(T0 + 1800)));
    EXPECT_EQ(
        printed([&] { EXPECT_FALSE(pexels()); }),
        BURST_1 +
            "   pexels: refused (HTTP 429) - it rests 30 min while pixabay carries on, then it is asked "
            "again (nothing is lost)\n");
    EXPECT_TRUE(_api_failed());
    // One second short of the 1800: the call fails without sending anything, so the request count
    // below is still 1. The rest also covers the photo searches, though a video search was
    // refused.
    advance(1799);
    EXPECT_FALSE(pexels());
    EXPECT_TRUE(_api_failed());
    EXPECT_TRUE(_resting("pexels-photo"));
    EXPECT_EQ(asked("pexels", 1), 1u);
    // Now 1801 seconds have passed. The refusal rule applied once only, so this request is
    // answered.
    advance(2);
    EXPECT_TRUE(pexels());
    EXPECT_EQ(asked("pexels", 2), 2u);
    EXPECT_TRUE(sleeps.empty());
}

TEST_F(Api, AResetTheLibraryNamesIsWaitedOutAndAskedAgain) {
    state().PIXABAY_KEY = PIX;  // ten seconds are waited even while another library could carry on
    library().plan(refuse("pexels", reset_at(T0 + 10)));
    const std::string out = printed([&] { EXPECT_TRUE(pexels()); });
    EXPECT_EQ(out, BURST_1 +
                       "   pexels: HTTP 429 rate limit. WAITING 10 s, then continuing (nothing is lost).\n"
                       "   pexels: resuming after 10 s.\n");
    // The hook records the sleep and moves the clock on by the same amount, so the second request
    // is made after the reset has passed.
    EXPECT_EQ(sleeps, std::vector<double>{10.0});
    EXPECT_EQ(asked("pexels", 2), 2u);
    // Time waited adds up over the run and counts against its wait budget, which a later test runs
    // out.
    EXPECT_EQ(state().WAITED, 10.0);
    // The pool's registry is on disk before the wait, so a run stopped in it loses nothing.
    EXPECT_TRUE(std::filesystem::exists(state().REGISTRY));
}

TEST_F(Api, AResetTwoHoursAheadIsASpentMonth) {
    // A reset 7200 seconds ahead is too far for an hourly limit, so the source is switched off
    // rather than rested. No strike is counted and no burst is reported.
    state().PIXABAY_KEY = PIX;
    library().plan(refuse("pexels", reset_at(T0 + 7200)));
    EXPECT_EQ(
        printed([&] { EXPECT_FALSE(pexels()); }),
        "   pexels: this month's searches are used up - the library says until Fri 15 Jan 10:00; it is not "
        "asked again until then (this run and the next), the other library carries on\n");
    EXPECT_TRUE(state().SRC_OFF.has("pexels-photo"));
    EXPECT_FALSE(_resting("pexels"));
    EXPECT_TRUE(state().STRIKES.empty());
    EXPECT_TRUE(sleeps.empty());
    // The end of the pause, 1800000000 + 7200, is written under the home folder, so the next run
    // can keep to it as well.
    EXPECT_NE(kv::fs::read_text(home / ".korvane" / "library_month.json").value_or("").find("1800007200.0"),
              std::string::npos);
}

// No other library has a key here, so two minutes are waited on the spot. Retry-After gives a
// delay in seconds, unlike the reset header, which names a moment.
TEST_F(Api, RetryAfterAloneIsWaitedWithItsLines) {
    library().plan(refuse("pexels", R"("Retry-After": "120")"));
    const std::string out = printed([&] { EXPECT_TRUE(pexels()); });
    EXPECT_EQ(out, BURST_1 +
                       "   pexels: HTTP 429 rate limit. WAITING 120 s, then continuing (nothing is lost).\n"
                       "   pexels: resuming after 120 s.\n");
    EXPECT_EQ(sleeps, std::vector<double>{120.0});
    EXPECT_EQ(asked("pexels", 2), 2u);
}

// Alone, Pexels waits 60 seconds longer each time and the call ends after five waits, with the
// source still on. With another library keyed the steps are 30 seconds, and the fourth refusal
// stands the source down. A Retry-After of 4000 is over the accepted range and is treated like no
// header.
TEST_F(Api, RefusalsWithoutAResetBackOffThenStandTheSourceDown) {
    struct Case {
        std::string name, headers;
        bool pixabay;  // keyed and resting
        std::vector<double> waits;
        bool off;
    } cases[] = {
        {"alone: never stood down", "", false, {60, 120, 180, 240, 300}, false},
        {"a Retry-After of 4000 is no reset",
         R"("Retry-After": "4000")",
         false,
         {60, 120, 180, 240, 300},
         false},
        {"another library keyed, though resting", "", true, {30, 60, 90}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Calling these by hand gives each case a fresh state and a new home folder, so no pacing
        // or strikes carry over. The order keeps the pairs matched with the calls the test
        // framework makes itself.
        TearDown();
        SetUp();
        library().plan(refuse("pexels", c.headers, 99));
        if (c.pixabay) {
            state().PIXABAY_KEY = PIX;
            // Far beyond all the waits of this case, so Pixabay never becomes free to carry on. It
            // still counts as another library when the choice is made to stand Pexels down.
            state().SRC_REST["pixabay"] = T0 + 100000;
        }
        const std::string out = printed([&] { EXPECT_FALSE(pexels()); });
        EXPECT_EQ(sleeps, c.waits);
        EXPECT_EQ(state().SRC_OFF.has("pexels"), c.off);
        const std::string down =
            "   pexels: rate limited 4 times with no reset time - source stood down for this run; the others "
            "carry "
            "on.\n";
        // Tests whether the output ends with the line. The size is compared first because the
        // subtraction would wrap round on shorter output.
        EXPECT_EQ(out.size() >= down.size() && out.substr(out.size() - down.size()) == down, c.off);
        EXPECT_TRUE(_api_failed());
    }
    // The strikes go on where they were.
    sleeps.clear();
    // Everything that would keep Pexels from being asked alone is cleared, but the four strikes of
    // the last case stay. The next refusal is the fifth, so the wait is 5 x 60 = 300 seconds; a
    // fresh count would have given 60.
    state().SRC_REST.clear();
    state().PIXABAY_KEY.clear();
    state().SRC_OFF = SourcesOff{};
    printed([&] { pexels(); });
    EXPECT_EQ(sleeps.front(), 300.0);
}

// Commons sent no reset time, but Pexels has a key and can carry on, so the refusal leads to a
// rest and not to a wait.
TEST_F(Api, CommonsRestsTenMinutesWhilePexelsCarriesOn) {
    library().plan(refuse("commons", ""));
    EXPECT_EQ(
        printed([&] { EXPECT_FALSE(commons()); }),
        "   commons: refused (HTTP 429) - it rests 10 min while pexels carries on, then it is asked again "
        "(nothing is lost)\n");
    EXPECT_TRUE(_resting("commons"));
    // Checked before the Pexels search below, so the missing file speaks for the Commons refusal
    // alone.
    EXPECT_FALSE(kv::fs::exists(home / ".korvane" / "pace.json"));
    EXPECT_TRUE(pexels());
    EXPECT_TRUE(sleeps.empty());
}

TEST_F(Api, AWaitPastTheRunsBudgetIsNotMade) {
    // The budget is 120 minutes, or 7200 seconds. 7100 are already used and 120 more would make
    // 7220, so the wait is refused as a whole, not shortened, and the source is switched off.
    state().WAITED = 7100;
    library().plan(refuse("pexels", R"("Retry-After": "120")"));
    EXPECT_EQ(printed([&] { EXPECT_FALSE(pexels()); }),
              BURST_1 + "   pexels: rate limited again and the 120-minute wait budget is spent.\n");
    EXPECT_TRUE(state().SRC_OFF.has("pexels"));
    EXPECT_EQ(state().SRC_OFF.sorted(), std::vector<std::string>{"pexels"});
    EXPECT_TRUE(sleeps.empty());
}

// The reply text is flattened to one line, each control character becoming one space, so "\r\n"
// leaves two. It is then cut to 150 characters. In the third case a two-byte character begins at
// byte 200, where a cut by bytes would split it.
TEST_F(Api, AnErrorStatusIsOneLineAndNoFurtherAttempt) {
    struct Case {
        int status;
        std::string body, line;
    } cases[] = {
        {403, "forbidden\r\nfor\tthis key", "   pexels error: HTTP 403  forbidden  for this key\n"},
        {500, std::string(300, 'x'), "   pexels error: HTTP 500  " + std::string(150, 'x') + "\n"},
        {500, std::string(199, 'y') + "\xc3\xa9z",
         "   pexels error: HTTP 500  " + std::string(150, 'y') + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // The log is emptied for each case, so the count of 1 below means that this error was not
        // followed by a second try.
        library().forget_requests();
        // The body goes through the JSON writer because its line breaks and tab would otherwise
        // make the plan invalid.
        library().plan(fmt::format(
            R"({{"rules": [{{"route": "pexels", "fault": "status", "status": {}, "body": {}}}]}})", c.status,
            kv::json::dumps(c.body)));
        EXPECT_EQ(printed([&] { EXPECT_FALSE(pexels()); }), c.line);
        EXPECT_TRUE(_api_failed());
        EXPECT_EQ(asked("pexels", 1), 1u);
    }
    EXPECT_TRUE(sleeps.empty());
}

TEST_F(Api, StallsAreAskedAgainAtOnceThenEndTheCall) {
    // Shorter than the 1.5 seconds the library holds back its answer, so each attempt times out.
    // The rule sets no limit on its uses.
    timings().recv_timeout = 0.3;
    library().plan(R"({"rules": [{"route": "pexels", "fault": "slow", "seconds": 1.5}]})");
    const std::string out = printed([&] { EXPECT_FALSE(pexels()); });
    EXPECT_EQ(out,
              "   network: pexels search stalled (the read timed out (no byte for 0.3 s)) - asked again (1 "
              "so far this "
              "run; a dropped packet, tried again at once)\n"
              "   pexels error: the read timed out (no byte for 0.3 s)\n");
    // Four requests are the first try and three repeats. All three stalls are counted, but the
    // notice is printed only for the first.
    EXPECT_EQ(STALL_SAID.load(), 3);
    EXPECT_TRUE(sleeps.empty());
    EXPECT_EQ(asked("pexels", 4), 4u);
}

// Each refusal names a short wait, so none counts towards standing the source down. The call gives
// up after its fifth wait without a sixth request.
TEST_F(Api, FiveRefusalsWaitedOutEndTheCallSilently) {
    library().plan(refuse("pexels", R"("Retry-After": "5")", 99));
    const std::string out = printed([&] { EXPECT_FALSE(pexels()); });
    EXPECT_EQ(sleeps, std::vector<double>(5, 5.0));
    // The closing line is 31 characters long. Finding it at the very end shows that nothing is
    // printed about giving up.
    EXPECT_EQ(out.substr(out.size() - 31), "   pexels: resuming after 5 s.\n");
    EXPECT_TRUE(_api_failed());
    EXPECT_EQ(asked("pexels", 5), 5u);
}

// Zero means no usable hint. Numbers below 3900 are taken as seconds to wait, and a moment in
// epoch seconds gives the time left until it: T0 + 60 gives 60, while one already past gives 0.
// The clock stands still, so exact comparison works.
TEST_F(Api, TheResetHint) {
    const std::optional<std::string> none;
    struct Case {
        std::optional<std::string> hdr;
        double secs;
    } cases[] = {
        {none, 0.0},
        {"", 0.0},
        {"soon", 0.0},
        {"-5", 0.0},
        {"0", 0.0},
        {"12.5", 12.5},
        {" 12 ", 12.0},
        {"3899.5", 3899.5},
        {"3900", 0.0},
        {"inf", 0.0},
        {"nan", 0.0},
        {fmt::format("{:.0f}", T0 + 60), 60.0},
        {fmt::format("{:.0f}", T0 - 60), 0.0},
    };
    for (const Case& c : cases) EXPECT_EQ(_reset_secs(c.hdr), c.secs) << c.hdr.value_or("<none>");
    // Read as written, an endless reset would spend the month for good.
    library().plan(refuse("pexels", R"("X-Ratelimit-Reset": "inf")"));
    printed([&] { pexels(); });
    EXPECT_FALSE(state().SRC_OFF.has("pexels"));
    // With the header ignored, the refusal gets the first back-off step of 60 seconds, and the
    // repeat is answered.
    EXPECT_EQ(sleeps, std::vector<double>{60.0});
}

TEST_F(Api, ALibraryThatCannotBeAskedIsStoodDownWithOneLineAndNothingCounted) {
    const std::string search = "/videos/search?query=red+fox&per_page=80&page=1&orientation=landscape";
    // Nothing listens on a free local port, so a connection to it is refused straight away.
    const std::string dead = fmt::format("https://127.0.0.1:{}", standin_test::free_port());
    const std::string at = _library_address("pexels");
    struct Case {
        const char* name;
        // For the first case the five letters of "https" are cut from the library's address and
        // "http" is put in front, leaving the rest the same.
        std::string url;
        bool trusted;
        // A wrong scheme or a bad certificate will not mend itself, so one search is enough. A
        // refused connection may pass, so it takes NO_CONNECTION_SEARCHES in a row.
        int searches;  // asked before the stand-down
        std::string cause;
    } cases[] = {
        {"a plain http address", "http" + library().url(search).substr(5), true, 1,
         "its address is not https, and only https addresses are fetched"},
        {"a certificate that does not verify", library().url(search), false, 1, "its certificate does not verify"},
        {"a refused connection", dead + search, true, NO_CONNECTION_SEARCHES, "no connection on 3 searches in a row ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Has to follow SetUp, which makes the library trusted again.
        library().trusted(c.trusted);
        const std::string line = "   pexels at " + at + " stood down for this run: " + c.cause;
        std::string out;
        for (int i = 0; i < c.searches; ++i) {
            // Checked before each search, so standing the source down too early fails here with
            // the number of searches made.
            EXPECT_FALSE(state().SRC_OFF.has("pexels")) << i;
            out += printed([&] { EXPECT_FALSE(_api(c.url, {{"Authorization", PEX}}, "pexels")); });
            EXPECT_TRUE(_api_failed());
        }
        const auto said = out.find(line);
        ASSERT_NE(said, std::string::npos) << out;
        EXPECT_NE(out.find(" - it is not asked again until the next run\n", said), std::string::npos) << out;
        EXPECT_EQ(out.find(line, said + 1), std::string::npos) << "said once";
        EXPECT_TRUE(state().SRC_OFF.has("pexels") && state().SRC_OFF.has("pexels-photo"));
        // No request reached a library: the pacing holds none of them against the hour.
        EXPECT_TRUE(state().PACING.PACE["pexels"].empty());
        std::string why;
        // Pexels is the only library with a key and Commons is off, so losing it leaves nothing to
        // ask. The reason handed back names the address and the cause.
        EXPECT_TRUE(_every_library_unreachable(&why));
        EXPECT_EQ(why.rfind("pexels at " + at + ": " + c.cause, 0), 0u) << why;
        // Commons, when on, is a library still to be asked.
        state().commons_enabled = true;
        EXPECT_FALSE(_every_library_unreachable());
    }
    EXPECT_EQ(asked("pexels"), 0u);
    library().trusted(true);
}

// Each round stops one short of the limit. With a limit of 3 that makes four refused connections
// in all, so without a fresh start after the answer the source would be stood down in the second
// round.
TEST_F(Api, AnAnswerBetweenTwoRefusedConnectionsStartsTheCountAgain) {
    const std::string search = "/videos/search?query=red+fox&per_page=80&page=1&orientation=landscape";
    const std::string dead = fmt::format("https://127.0.0.1:{}", standin_test::free_port()) + search;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i + 1 < NO_CONNECTION_SEARCHES; ++i)
            printed([&] { EXPECT_FALSE(_api(dead, {{"Authorization", PEX}}, "pexels")); });
        // The empty output also shows that a successful search prints nothing after the failures
        // before it.
        EXPECT_TRUE(printed([&] { EXPECT_TRUE(pexels()); }).empty());
    }
    EXPECT_FALSE(state().SRC_OFF.has("pexels"));
    EXPECT_FALSE(_every_library_unreachable());
}

TEST_F(Api, TheLibrarysOwnLimitCutsTheLearnedOne) {
    // A library of its own, whose window holds only these calls, on its own clock.
    const stock_test::Library own;
    own.trusted(true);
    own.plan(R"({"limits": {"pexels": {"calls": 149, "window": 3600}}})");
    // This library counts its window in real time and names resets by it, so the run's clock is
    // moved from T0 to the present. Otherwise the two would disagree about how far away a reset
    // is.
    at(kv::clock::to_seconds(std::chrono::system_clock::now()));
    state().PIXABAY_KEY = PIX;
    std::string out;
    // The library answers 149 calls and refuses the 150th. That is below the 200 the run had
    // assumed, so the learned limit becomes the 149 that went through.
    for (int i = 0; i < 150; ++i) out += printed([&] { pexels(own); });
    EXPECT_NE(
        out.find("   pexels: the library's hour is smaller than its page says (150 calls on file of 200) - "
                 "pacing 149 searches an hour from here (kept for the next run)\n"),
        std::string::npos);
    // Pixabay has a key, so the last refusal ends in a rest. The length is left out of the
    // comparison because it depends on real time.
    EXPECT_NE(out.find("   pexels: refused (HTTP 429) - it rests "), std::string::npos);
    EXPECT_EQ(state().PACING.PACE_LEARNED["pexels"].limit, 149);
    EXPECT_TRUE(_api_failed());
}

}  // namespace
