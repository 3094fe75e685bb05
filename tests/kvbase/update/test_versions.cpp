// Versions and their order, the version line, the two switches, the feed address and the install root.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "kvbase/config.h"
#include "kvbase/update.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace kvbase::update;
using Json = kv::json::Json;
using kvbase::config::Config;

// Starts from a fresh configuration, so a test sees its own settings and nothing left by another
// test.
Config with(std::initializer_list<std::pair<const char*, Json>> settings) {
    Config cfg = kvbase::config::fresh();
    for (const auto& [key, value] : settings) cfg.set(key, value);
    return cfg;
}

// Holds an environment variable for one scope. The destructor unsets it and does not bring back an
// earlier value, so an inner Env leaves the variable unset for the rest of the outer scope. The
// name is kept as a bare pointer and must outlive the object; the callers pass literals.
class Env {
  public:
    Env(const char* name, const char* value) : name_(name) {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~Env() { ::unsetenv(name_); }

  private:
    const char* name_;
};

TEST(UpdateVersions, TuplesAndOrder) {
    // Reading stops at the first part that does not begin with a digit: "1. 4" gives {1}, while
    // "1.4rc2" keeps the 4 and drops the rest. A number after a dash counts as one more part, so
    // "1.4.1-2" is {1, 4, 1, 2} but "1.4.1-rc" is {1, 4, 1}. Nothing readable gives {0}, never an
    // empty tuple.
    const std::vector<std::pair<Json, std::vector<long long>>> tuples = {{"1.4.1-rc", {1, 4, 1}},
                                                                         {"1.4.1-2", {1, 4, 1, 2}},
                                                                         {"1.01", {1, 1}},
                                                                         {"beta2", {0}},
                                                                         {"x1.4", {0}},
                                                                         {"", {0}},
                                                                         {"   ", {0}},
                                                                         {nullptr, {0}},
                                                                         {" 1.4 ", {1, 4}},
                                                                         {"1. 4", {1}},
                                                                         {"1..4", {1}},
                                                                         {"1.4-", {1, 4}},
                                                                         {"1.4rc2", {1, 4}},
                                                                         {2, {2}},
                                                                         {"0", {0}}};
    for (const auto& [v, want] : tuples) EXPECT_EQ(version_tuple(v), want) << v.dump();
    // Parts compare as numbers, so 1.10 is above 1.9, and when one tuple begins the other the
    // longer is newer: {1, 4, 0} beats {1, 4}. A release and its -rc give equal tuples, so neither
    // is newer than the other.
    const std::vector<std::tuple<const char*, const char*, bool>> newer = {
        {"1.4.0", "1.4", true},       {"1.4", "1.4.0", false},     {"1.4.1-rc", "1.4.1", false},
        {"1.4.1", "1.4.1-rc", false}, {"1.4.1-rc", "1.4.0", true}, {"1.4.1-2", "1.4.1", true},
        {"1.10", "1.9", true},        {"1.01", "1.1", false},      {"0.0.1", "0", true},
        {"beta", "0", false}};
    for (const auto& [a, b, want] : newer) EXPECT_EQ(is_newer(a, b), want) << a << " vs " << b;
}

TEST(UpdateVersions, TheVersionLine) {
    kv_test::TempDir tmp;
    // Each call overwrites the same file, and the temporary stream closes it before
    // current_version reads it.
    auto version_of = [&](const std::string& bytes) {
        const fs::path p = tmp.path / "episode";
        std::ofstream(p, std::ios::binary) << bytes;
        return current_version(p.string());
    };
    EXPECT_EQ(version_of("VERSION = \"1.4.1\"\n"), "1.4.1");
    // The explicit length of 6 (one byte, three letters, two NULs) keeps the NULs, at which a
    // plain C string would end. The literal is split after \x7f because the E that follows is also
    // a hex digit and would join the escape.
    EXPECT_EQ(version_of(std::string("\x7f"
                                     "ELF\0\0",
                                     6) +
                         "\nVERSION = \"2.0-rc\" # x\n"),
              "2.0-rc");
    EXPECT_EQ(version_of("a\nVERSION = \"1\"\nVERSION = \"2\"\n"), "1");
    // The form is strict: the line starts in the first column, has one space on each side of the
    // sign, and holds a non-empty value in double quotes.
    for (const char* none : {"x", "  VERSION = \"1\"\n", "VERSION=\"1\"\n", "VERSION = '1'\n",
                             "VERSION = \"\"\n", "xVERSION = \"1\"\n"})
        EXPECT_EQ(version_of(none), "0") << none;
    // A line past the first block, and one cut by the block's end.
    EXPECT_EQ(version_of(std::string(3 << 20, 'a') + "\nVERSION = \"3.1\"\n"), "3.1");
    // Five bytes remain before the 1 MiB mark, which the newline and "VERS" fill, so the rest of
    // the line falls into the next block.
    EXPECT_EQ(version_of(std::string((1 << 20) - 5, 'a') + "\nVERSION = \"3.2\"\n"), "3.2");
    EXPECT_EQ(current_version((tmp.path / "missing").string()), "0");
    // The built front end carries this project's version.
    EXPECT_EQ(current_version(std::string(KV_BINARY_DIR) + "/src/episode/episode"), KV_PROJECT_VERSION);
}

TEST(UpdateVersions, SwitchesAndAddresses) {
    kv_test::TempDir tmp;
    kvbase::config::set_program_dir_for_tests((tmp.path / "program").string());
    fs::create_directories(tmp.path / "install");
    const fs::path pins = tmp.path / "install" / "pins.json";
    EXPECT_EQ(PINS_PATH(), pins.string());
    // Both variables are cleared first, so the environment the tests are started from cannot
    // decide the results.
    Env no_url("EPISODE_UPDATE_URL", nullptr), no_off("EPISODE_NO_UPDATE_CHECK", nullptr);

    EXPECT_EQ(feed_url(), "");
    // With no feed address there is nothing to ask, so the check is off although no switch says
    // so.
    EXPECT_FALSE(check_enabled());
    const std::vector<std::string> damaged = {"{bad", "[1]", "\xEF\xBB\xBF{\"update_url\": \"x\"}",
                                              "{\"update_url\": 3}"};
    // The same file is rewritten between calls, and the good address below must then be found, so
    // feed_url cannot keep its first answer.
    for (const std::string& bad : damaged) {
        std::ofstream(pins) << bad;
        EXPECT_EQ(feed_url(), "") << bad;
    }
    std::ofstream(pins) << R"({"update_url": " https://pinned/version.json "})";
    EXPECT_EQ(feed_url(), "https://pinned/version.json");
    // From here on the order of sources is built up: the environment variable beats the setting,
    // and the setting beats the pins file. A blank value counts as not given and falls through to
    // the next source.
    const Config blank = with({{"updates.url", "   "}});
    EXPECT_EQ(feed_url(&blank), "https://pinned/version.json");
    const Config set = with({{"updates.url", " https://set/v.json "}});
    EXPECT_EQ(feed_url(&set), "https://set/v.json");
    {
        Env e("EPISODE_UPDATE_URL", "   ");
        EXPECT_EQ(feed_url(&set), "https://set/v.json");
    }
    {
        Env e("EPISODE_UPDATE_URL", " http://env/v.json ");
        EXPECT_EQ(feed_url(&set), "http://env/v.json");
    }
    EXPECT_TRUE(check_enabled(&set));
    // The variable is not read as a yes or no word: "false" and "off" switch the check off just as
    // "1" does. Blank and "0", after trimming, leave it on, while "00" does not count as 0.
    for (const char* off : {"1", "yes", "false", "off", "00"}) {
        Env e("EPISODE_NO_UPDATE_CHECK", off);
        EXPECT_FALSE(check_enabled(&set)) << off;
    }
    for (const char* on : {"", "  ", "0", " 0 "}) {
        Env e("EPISODE_NO_UPDATE_CHECK", on);
        EXPECT_TRUE(check_enabled(&set)) << on;
    }
    EXPECT_FALSE(check_enabled(&*std::make_unique<Config>(with({{"updates.check", false}}))));
    // The setting has to be the boolean false to switch the check off; 0, null and the text
    // "false" leave it on.
    for (Json on : {Json(0), Json("false"), Json(nullptr)}) {
        const Config c = with({{"updates.check", on}});
        EXPECT_TRUE(check_enabled(&c)) << on.dump();
    }

    // The install root: a configured folder only when it holds the installer.
    const fs::path other = tmp.path / "other";
    fs::create_directories(other);
    const Config root = with({{"install_root", "  " + other.string() + " "}});
    EXPECT_EQ(install_root(&root), tmp.path.string());
    std::ofstream(other / "INSTALL.sh") << "";
    EXPECT_EQ(install_root(&root), other.string());
    fs::remove(other / "INSTALL.sh");
    // A directory called INSTALL.sh does not count as the installer, so the root falls back to the
    // parent of the program folder.
    fs::create_directories(other / "INSTALL.sh");
    EXPECT_EQ(install_root(&root), tmp.path.string());
    EXPECT_EQ(install_root(), tmp.path.string());
    kvbase::config::set_program_dir_for_tests("");
}

}  // namespace
