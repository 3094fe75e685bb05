// The daily check against the stand-in feed over HTTP (and once over HTTPS): the once-a-day rule, the feed's
// refusals, the signature and platform tests, the record and its place, the notice.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/fs.h"
#include "common/http.h"
#include "common/proc.h"
#include "kvbase/config.h"
#include "kvbase/update.h"
#include "kvbase/update_sign.h"
#include "support/temp_dir.h"
#include "update_key.h"
#include "support/wait.h"

namespace {

namespace fs = std::filesystem;
using namespace kvbase::update;
using Json = kv::json::Json;

class UpdateCheck : public ::testing::Test {
  protected:
    // The `state` folder is not created here, so the check has to make it before it can write its
    // record.
    void SetUp() override {
        ::setenv("EPISODE_UPDATE_STAMP", (tmp.path / "state" / "update_check.json").string().c_str(), 1);
        ::unsetenv("EPISODE_UPDATE_URL");
        // The version this copy reports comes from the program folder, so the built tree makes
        // `current` equal KV_PROJECT_VERSION.
        kvbase::config::set_program_dir_for_tests(std::string(KV_BINARY_DIR) + "/src/episode");
        kvbase::update_sign::set_public_key_for_tests(update_test::key().n, 65537);
    }
    // The environment and both overrides are process-wide and would otherwise carry over into
    // later tests.
    void TearDown() override {
        ::unsetenv("EPISODE_UPDATE_STAMP");
        ::unsetenv("EPISODE_UPDATE_URL");
        kvbase::config::set_program_dir_for_tests("");
        kvbase::update_sign::set_public_key_for_tests("", 65537);
    }
    // `now` is in seconds since the epoch. Without `force` the record's age decides whether the
    // feed is asked.
    Json at(const update_test::Feed& feed, double now, bool force = false) {
        ::setenv("EPISODE_UPDATE_URL", feed.url().c_str(), 1);
        // The empty opener leaves the real HTTP transfer in place, so the feed can count what
        // reaches it.
        return check(nullptr, force, {}, now);
    }
    // googletest builds a new fixture object for each test, so no record is inherited from another
    // test.
    kv_test::TempDir tmp;
};

constexpr double T0 = 1800000000.0;

// The feed's request count is the evidence here: a check answered from the record leaves it
// unchanged. The steps cannot be reordered, because each age is measured from the last check that
// was recorded.
TEST_F(UpdateCheck, OnceADay) {
    const update_test::Feed feed(tmp.path / "feed");
    feed.publish({{"version", "0.0.9"}});
    const Json first = at(feed, T0);
    EXPECT_EQ(feed.requests(), 1);
    std::vector<std::string> keys;
    const Json record = read_stamp();
    for (const auto& [k, v] : record.items()) keys.push_back(k);
    // The names are compared as an ordered list, so an added, missing or moved field fails the
    // test.
    EXPECT_EQ(keys, (std::vector<std::string>{"checked_at", "checked_at_epoch", "current", "date", "error",
                                              "feed_url", "file", "latest", "newer", "notes", "sha256",
                                              "signature", "size", "url", "zip"}));
    EXPECT_EQ(first["current"], KV_PROJECT_VERSION);
    EXPECT_EQ(first["error"], "");
    struct Case {
        double age;
        bool asks;
    };
    // Without an error: a day; the future is never due.
    for (const Case& c : std::vector<Case>{{86400, false}, {-5000, false}}) {
        at(feed, T0 + c.age);
        EXPECT_EQ(feed.requests(), 1) << c.age;
    }
    // One second past the day is due. This check renews the record, so the age starts again from
    // T0 + 86401.
    at(feed, T0 + 86401);
    EXPECT_EQ(feed.requests(), 2);
    // With an error: six hours.
    feed.faults({{"rules", {{{"path", "/version.json"}, {"fault", "status"}, {"status", 404}}}}});
    // The failure is recorded too, with `latest` emptied, and the shorter wait is counted from T0
    // + 200000.
    const Json failed = at(feed, T0 + 200000, true);
    EXPECT_EQ(failed["error"], "the version file could not be fetched: " + feed.url() + " answered HTTP 404");
    EXPECT_EQ(failed["latest"], "");
    EXPECT_EQ(feed.requests(), 3);
    // The limit is exclusive here as well: 21600 seconds is not due, 21601 is.
    at(feed, T0 + 200000 + 21600);
    EXPECT_EQ(feed.requests(), 3);
    at(feed, T0 + 200000 + 21601);
    EXPECT_EQ(feed.requests(), 4);
    // Another address in force is asked at once.
    ::setenv("EPISODE_UPDATE_URL", feed.url("/other.json").c_str(), 1);
    // Only one second has passed since the last request, so age alone would not allow another. The
    // changed address accounts for the fifth.
    check(nullptr, false, {}, T0 + 200000 + 21602);
    EXPECT_EQ(feed.requests(), 5);
    // No address: nothing asked, the record left as it is.
    const std::string before = kv::fs::read_bytes(stamp_path()).value_or("");
    ::setenv("EPISODE_UPDATE_URL", "", 1);
    // A program folder that does not exist cannot supply a pinned address either.
    kvbase::config::set_program_dir_for_tests((tmp.path / "nowhere" / "program").string());
    // Even a forced check sends nothing when there is no address. The error is only returned, so
    // the last real result stays on disk.
    const Json none = check(nullptr, true, {}, T0 + 300000);
    EXPECT_EQ(none["error"],
              "no update address is pinned in install/pins.json, and neither updates.url nor "
              "EPISODE_UPDATE_URL names "
              "one");
    EXPECT_FALSE(none["newer"].get<bool>());
    EXPECT_EQ(kv::fs::read_bytes(stamp_path()).value_or(""), before);
    EXPECT_EQ(feed.requests(), 5);
    // The request's headers.
    const std::string log = kv::fs::read_bytes(feed.requests_log()).value_or("");
    // The log holds one JSON object per line, so the text up to the first newline is the first
    // request.
    const Json line = Json::parse(log.substr(0, log.find('\n')));
    // `rfind` with position 0 tests for a prefix, which leaves the libcurl version after the slash
    // open.
    EXPECT_EQ(line["User-Agent"].get<std::string>().rfind("Korvane-Update/1 (libcurl/", 0), 0U)
        << line.dump();
    EXPECT_EQ(line["Accept"], "application/json");
}

// Runs each announcement through a forced check, then follows one signed release from offer to
// notice to installed.
TEST_F(UpdateCheck, WhatTheFeedAnnounces) {
    const update_test::Feed feed(tmp.path / "feed");
    const std::string not_signed =
        "Korvane 9.0 is not signed by Ostrivel, so it is not offered - nothing was changed";
    struct Case {
        const char* name;
        Json feed;  // null: a signed release of 9.0 made for `python`
        // A comma-separated list of the platforms the release is made for: "4.1,4.2" appears in
        // the refusal as "4.1 or 4.2". The rows that leave it empty are not refused on platform.
        std::string python;
        Json faults;
        bool newer;
        std::string error;
    };
    const std::string url = feed.url();
    // A missing signature or sha256 is an error only when the version is newer, since an older one
    // would not be offered anyway. An overlong body and a leading byte-order mark both end as "not
    // JSON", while valid JSON without a usable version gets its own message.
    const std::vector<Case> cases = {
        {"signed and newer", nullptr, "", nullptr, true, ""},
        {"signed for this platform", nullptr, PLATFORM(), nullptr, true, ""},
        {"signed for others", nullptr, "4.1,4.2", nullptr, false,
         "Korvane 9.0 is made for 4.1 or 4.2, and this copy runs on " + PLATFORM() +
             " - run INSTALL.sh again (it sets up the right one), then update"},
        {"newer, unsigned",
         {{"version", "9.0"}, {"sha256", "ab"}, {"size", 5}},
         "",
         nullptr,
         false,
         not_signed},
        {"newer, no sha256", {{"version", "9.0"}, {"signature", "abc"}}, "", nullptr, false, not_signed},
        {"older, unsigned", {{"version", "0.0.1"}}, "", nullptr, false, ""},
        {"past the limit",
         {{"version", "0.0.1"}, {"notes", std::string(250000, 'a')}},
         "",
         nullptr,
         false,
         "the version file is not JSON: " + url},
        {"a byte-order mark",
         {{"version", "0.0.1"}},
         "",
         {{"rules", {{{"path", "/version.json"}, {"fault", "bom"}}}}},
         false,
         "the version file is not JSON: " + url},
        {"a list", Json::array({1}), "", nullptr, false, "the version file names no version: " + url},
        {"an empty version",
         {{"version", ""}},
         "",
         nullptr,
         false,
         "the version file names no version: " + url},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Faults stay in force until replaced, so a row without any must clear those of the row
        // before.
        feed.faults(c.faults.is_null() ? Json::object() : c.faults);
        if (c.feed.is_null()) {
            feed.release("9.0", c.python);
        } else {
            feed.publish(c.feed);
        }
        // All rows share T0, the address and the record. Without `force` every row after the first
        // would be answered from the record.
        const Json state = at(feed, T0, true);
        EXPECT_EQ(state["newer"], c.newer);
        EXPECT_EQ(state["error"], c.error);
    }
    // Bad bytes in a text value are read as U+FFFD; a size as text is a number.
    feed.faults({{"rules", {{{"path", "/version.json"}, {"fault", "bad_utf8"}}}}});
    feed.publish({{"version", "0.0.2"}, {"notes", "calm"}, {"size", "1234"}});
    const Json odd = at(feed, T0, true);
    // The damaged text costs neither the check nor the other fields.
    EXPECT_EQ(odd["error"], "");
    EXPECT_EQ(odd["size"], 1234);
    feed.faults(Json::object());
    feed.publish({{"version", "0.0.2"}});
    // A size that is not announced becomes 0, which `download` takes as unknown.
    EXPECT_EQ(at(feed, T0, true)["size"], 0);

    // A signed newer release: the notice, from the feed and then from the record.
    feed.release("9.0", "", "quieter footage");
    const Json offered = at(feed, T0, true);
    const std::vector<std::string> lines = {
        "  A newer version is available: 9.0 (you have " + std::string(KV_PROJECT_VERSION) +
            ") - quieter footage",
        "  To update, type:  episode update      (one press; nothing of yours is touched)"};
    EXPECT_EQ(notice_lines(offered), lines);
    // Sixty seconds later the check is not due, so these lines are built from the stored record
    // and must match those built from the feed.
    EXPECT_EQ(notice_lines(at(feed, T0 + 60)), lines);
    // Once this copy is that version, the record announces nothing.
    const fs::path program = tmp.path / "installed";
    fs::create_directories(program);
    // The version is found although its line is not the first in the file.
    std::ofstream(program / "episode") << "\nVERSION = \"9.0\"\n";
    kvbase::config::set_program_dir_for_tests(program.string());
    // The record still names 9.0 as latest, but `newer` is worked out again against the version
    // now installed: 9.0 against 9.0 is not newer.
    const Json caught_up = at(feed, T0 + 120);
    EXPECT_FALSE(caught_up["newer"].get<bool>());
    EXPECT_EQ(caught_up["current"], "9.0");
    EXPECT_TRUE(notice_lines(caught_up).empty());
    // A state with no fields at all is accepted and gives no notice.
    EXPECT_TRUE(notice_lines(Json::object()).empty());
    Json no_notes = offered;
    no_notes["notes"] = "";
    // With empty notes the " - " separator goes too, so the line ends at the bracket.
    EXPECT_EQ(notice_lines(no_notes)[0],
              "  A newer version is available: 9.0 (you have " + std::string(KV_PROJECT_VERSION) + ")");
}

// Pins the file format. The zone is fixed to UTC so that the local time zone cannot alter the
// bytes.
TEST_F(UpdateCheck, TheRecordByteForByte) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    ::setenv("EPISODE_UPDATE_URL", "https://updates.example/version.json", 1);
    // Replaces the network: an opener gets the request and hands the body to `piece` in as many
    // parts as it likes. The values are deliberately awkward: a fractional size, a padded capital
    // fingerprint and an escaped letter.
    const Opener opener = [](const Request& request, const Piece& piece) {
        EXPECT_EQ(request.url, "https://updates.example/version.json");
        piece(R"({"version": "0.0.9", "url": "https://updates.example/K.zip", "file": "K.zip", "size": 12.7,)"
              R"( "sha256": " AB12 ", "notes": "caf\u00e9", "date": "2026-12-01", "signature": "00ff"})");
    };
    const Json state = check(nullptr, false, opener, 1800000000.25);
    EXPECT_EQ(state["error"], "");
    // A missing fixture reads as "?", which has no marker, so `replace` below throws instead of
    // letting two empty texts compare equal.
    const std::string want =
        kv::fs::read_bytes(std::string(KV_TEST_DIR) + "/fixtures/update_check.json").value_or("?");
    std::string expected = want;
    const std::string marker = "@VERSION@";
    // The fixture carries a marker in place of the version, so a new project version does not
    // require a new fixture.
    expected.replace(expected.find(marker), marker.size(), KV_PROJECT_VERSION);
    EXPECT_EQ(kv::fs::read_bytes(stamp_path()).value_or(""), expected);
    ::unsetenv("TZ");
    ::tzset();
}

TEST_F(UpdateCheck, ARecordThatCannotBeWrittenAndAStalledFeed) {
    const update_test::Feed feed(tmp.path / "feed");
    feed.publish({{"version", "0.0.9"}});
    ::setenv("EPISODE_UPDATE_STAMP", "/proc/self/no-such-folder/update_check.json", 1);
    // No folder can be created under /proc, even by root. The check must still return its full
    // result when the record is lost.
    const Json state = at(feed, T0);
    EXPECT_EQ(state["latest"], "0.0.9");
    EXPECT_EQ(state.size(), 15U);
    // A feed that stops sending: the per-read time-out ends the request.
    feed.faults(
        {{"rules", {{{"path", "/version.json"}, {"fault", "stall"}, {"after", 5}, {"seconds", kv_test::SLOW_SECONDS}}}}});
    const auto started = std::chrono::steady_clock::now();
    // The feed sends 5 bytes and goes quiet, so the 1.0 second limit has to end the read. The
    // callback returns true to keep the transfer going, so it is not what stops it.
    EXPECT_THROW(_open(feed.url(), {}, 1.0, [](std::string_view) { return true; }), OpenFailure);
    EXPECT_LT(std::chrono::steady_clock::now() - started, kv_test::SOON) << "the read time-out, not the stall's end";
}

TEST_F(UpdateCheck, OverHttps) {
    const update_test::Feed feed(tmp.path / "feed", true);
    // The feed's own certificate is made the trusted root. This has to follow the feed's
    // construction and precede the check, or the TLS handshake would be refused.
    kv::http::set_default_ca_file(tmp.path / "feed" / "tls" / "server.pem");
    feed.release("9.0");
    const Json state = at(feed, T0, true);
    EXPECT_EQ(state["error"], "");
    EXPECT_TRUE(state["newer"].get<bool>());
    // TearDown does not reset this process-wide setting, so it is done here.
    kv::http::set_default_ca_file("");
}

}  // namespace
