// The daily version check at the start of the real front end, against the stand-in feed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "../../src/episode/update_notice.h"
#include "kvbase/config.h"
#include "kvbase/update.h"
#include "kvbase/update/update_key.h"
#include "kvbase/update_sign.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The real program runs three times against one feed, and the feed's request count tells what each
// run did. The first run has no record, so it asks. The second finds the record the first one left
// and does not ask again. The third has no record but carries the switch that turns the check off.
TEST(EpisodeUpdateCheck, AsksOnceAndOffersNothingThisBuildCannotVerify) {
    kv_test::TempDir tmp;
    const update_test::Feed feed(tmp.path / "feed");
    feed.release("9.0");
    fs::create_directories(tmp.path / "ws");
    const fs::path settings = tmp.path / "config.json";
    std::ofstream(settings) << kv::json::Json{{"workspace", (tmp.path / "ws").string()}}.dump();
    const fs::path record = tmp.path / "state" / "update_check.json";
    // The feed address and the record path are set last, so every run uses this test's own feed
    // and record whatever the caller passes in.
    auto status = [&](std::map<std::string, std::optional<std::string>> env) {
        kv::proc::Options o;
        o.env_changes = std::move(env);
        o.env_changes["EPISODE_UPDATE_URL"] = feed.url();
        o.env_changes["EPISODE_UPDATE_STAMP"] = record.string();
        return kv_test::run_program({KV_EPISODE, "status", "--config", settings.string()}, o);
    };
    const kv_test::Ran first = status({{"EPISODE_NO_UPDATE_CHECK", std::nullopt}});
    EXPECT_EQ(first.code, 0) << first.err;
    EXPECT_EQ(feed.requests(), 1);
    // The feed does offer 9.0 here, so the missing notice comes from the refusal recorded below
    // and not from an empty feed.
    EXPECT_EQ(first.out.find("A newer version"), std::string::npos);
    const kv::json::Json kept = kv::json::Json::parse(kv::fs::read_bytes(record).value_or("{}"));
    EXPECT_EQ(kept["error"],
              "Korvane 9.0 is not signed by Ostrivel, so it is not offered - nothing was changed");
    status({{"EPISODE_NO_UPDATE_CHECK", std::nullopt}});
    EXPECT_EQ(feed.requests(), 1);
    // With the record still in place the count would stay at 1 for the same reason as in the
    // second run, and the switch would prove nothing. Removing it also lets the last check show
    // that a switched-off run writes no record.
    fs::remove(record);
    status({{"EPISODE_NO_UPDATE_CHECK", "1"}});
    EXPECT_EQ(feed.requests(), 1);
    EXPECT_FALSE(fs::exists(record));
}

// The check is called inside the test process and not through the program, because the public key
// is replaced through a function that acts on this process alone.
TEST(EpisodeUpdateCheck, TheNoticeComesFirstWithTheMakersKey) {
    kv_test::TempDir tmp;
    const update_test::Feed feed(tmp.path / "feed");
    feed.release("9.0", "", "quieter footage");
    ::setenv("EPISODE_UPDATE_URL", feed.url().c_str(), 1);
    ::setenv("EPISODE_UPDATE_STAMP", (tmp.path / "update_check.json").string().c_str(), 1);
    ::unsetenv("EPISODE_NO_UPDATE_CHECK");
    kvbase::config::set_program_dir_for_tests(std::string(KV_BINARY_DIR) + "/src/episode");
    // The feed signs with the matching test key, so the release that was refused above can be
    // offered here.
    kvbase::update_sign::set_public_key_for_tests(update_test::key().n, 65537);
    const std::vector<std::string> lines = episode_update_notice::start_check("");
    ASSERT_EQ(lines.size(), 2U);
    // The words after the dash are the third argument given to the feed's release call.
    EXPECT_EQ(lines[0], "  A newer version is available: 9.0 (you have " + std::string(KV_PROJECT_VERSION) +
                            ") - quieter footage");
    // These settings belong to the whole process, so they are put back for the tests that run
    // after this one.
    kvbase::update_sign::set_public_key_for_tests("", 65537);
    kvbase::config::set_program_dir_for_tests("");
    ::unsetenv("EPISODE_UPDATE_URL");
    ::unsetenv("EPISODE_UPDATE_STAMP");
}

}  // namespace

namespace {

// A copy built without the maker's key says so wherever its version is shown, and its update ends
// non-zero: it asks no feed, installs nothing, and never calls itself the newest version.
TEST(EpisodeUpdate, ACopyWithoutTheMakersKeySaysSoAndInstallsNothing) {
    // A build that carries a key would not give the refusal tested here, so the test is skipped
    // there.
    if (kvbase::update::has_maker_key()) GTEST_SKIP() << "this build carries the maker's key";
    kv_test::TempDir tmp;
    const fs::path root = tmp.path / "root";
    for (const char* d : {"program", "install"}) fs::create_directories(root / d);
    // The program is a copy inside the temporary root, so an update that did replace it would show
    // in the byte comparison below and leave the built program alone.
    fs::copy_file(KV_EPISODE, root / "program" / "episode");
    std::ofstream(root / "INSTALL.sh") << "#!/bin/sh\n";
    // If this installer is ever run, it leaves a marker file in the folder named by its second
    // argument.
    std::ofstream(root / "install" / "install") << "#!/bin/sh\ntouch \"$2/installer-ran\"\n";
    fs::permissions(root / "install" / "install", fs::perms(0755));
    std::ofstream(root / "config.json") << kv::json::Json{{"install_root", root.string()}}.dump();
    const update_test::Feed feed(tmp.path / "feed");
    const fs::path record = tmp.path / "update_check.json";
    kv::proc::Options o;
    o.env_changes["EPISODE_UPDATE_URL"] = feed.url();
    o.env_changes["EPISODE_UPDATE_STAMP"] = record.string();
    const std::string config = (root / "config.json").string();
    // One very high and one very low version: the refusal has to be the same for both, so it
    // cannot depend on how the offered version compares.
    for (const char* version : {"9.9.9", "0.0.1"}) {
        SCOPED_TRACE(version);
        feed.release(version);
        const kv_test::Ran ran =
            kv_test::run_program({(root / "program" / "episode").string(), "update", "--yes", "--config", config}, o);
        EXPECT_NE(ran.code, 0);
        EXPECT_EQ(ran.out.find("newest version"), std::string::npos) << ran.out;
        EXPECT_NE(ran.err.find(kvbase::update::NO_MAKER_KEY), std::string::npos) << ran.err;
    }
    // The count is read after both updates, so neither of them reached the feed before it was
    // refused.
    EXPECT_EQ(feed.requests(), 0);
    EXPECT_FALSE(fs::exists(root / "installer-ran"));
    EXPECT_FALSE(fs::exists(root / "downloads"));
    EXPECT_EQ(kv_test::slurp(root / "program" / "episode"), kv_test::slurp(KV_EPISODE));
    // The doctor's update line says the same.
    const kv_test::Ran doctor =
        kv_test::run_program({(root / "program" / "episode").string(), "doctor", "--config", config}, o);
    EXPECT_NE(doctor.out.find(std::string("  Updates: ") + kvbase::update::NO_MAKER_KEY + "\n"), std::string::npos)
        << doctor.out;
}

}  // namespace
