// The build's refresh of an episode's footage rules, over real files in a scratch episode folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "common/fs.h"
#include "common/interrupt.h"
#include "kvbase/genre_test_util.h"
#include "kvbase/autoplan.h"
#include "kvbase/config.h"
#include "kvbase/write_gates.h"

namespace ap = kvbase::autoplan;
namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// The file is read in binary so that comparisons are byte for byte. A missing file gives an empty
// string, the same as an empty file, so absence has to be tested with fs::exists.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The script is put together from the sample parts by the same assemble function the program has,
// so its chunk headers take the form the planner expects.
std::string demo_script() {
    const std::string src = std::string(KV_SOURCE_DIR) + "/samples/demo/";
    return kvbase::write_gates::assemble({read_file(src + "part1.txt"), read_file(src + "part2.txt")});
}

// tmp has to stay the first member: dir, rules and cfg are initialised from its path, in the order
// they are declared.
struct Episode {
    genre_test::TempDir tmp;
    fs::path dir = tmp.path() / "ep";
    fs::path rules = dir / "plan" / "footage_rules.json";
    kvbase::config::Config cfg{kvbase::config::DEFAULTS(), (tmp.path() / "config.json").string()};
    Episode(const std::string& script, const Json& brief) {
        tmp.write("ep/plan/script.txt", script);
        // A null brief leaves brief.json out, so a test can write the file itself with bytes that
        // dump() would not produce.
        if (!brief.is_null()) tmp.write("ep/brief.json", brief.dump());
        cfg.set("genre_dir", std::string(KV_SOURCE_DIR) + "/genres");
    }
    // The pair holds whether the refresh succeeded and a note for the user. Success does not mean
    // the file was rewritten, as it may have been touched or left absent.
    std::pair<bool, std::string> refresh(int n = 0) const {
        return ap::refresh_footage_rules(dir.string(), cfg, n);
    }
};

const Json BRIEF = {{"topic", "a beech wood at dusk"}, {"number", 3}, {"genre", "demo_short"}};

// Sets the file's times an hour back, so a touch shows.
void age(const fs::path& p) {
    // A whole hour is far more than the clock's step on any file system, so a later time proves a
    // touch even when the test runs within one tick.
    fs::last_write_time(p, fs::last_write_time(p) - std::chrono::hours(1));
}

}  // namespace

// Three refreshes run over one episode in turn: no rules file yet, a file with equal rules, and a
// file that cannot be parsed. Each step starts from what the last one left on disk.
TEST(AutoplanRefresh, RemakesThenFindsTheRulesUnchangedAndTouchesThem) {
    Episode ep(demo_script(), BRIEF);
    auto [written, note] = ep.refresh();
    ASSERT_TRUE(written) << note;
    const std::string text = read_file(ep.rules);
    const Json rules = Json::parse(text);
    EXPECT_EQ(note, "the footage rules were remade by the newer planner (" +
                        std::to_string(rules["ban_words"].size()) + " entries)");
    // These 18 characters fix the layout, a two-blank indent with ban_words first, and the next
    // check fixes that no newline ends the file.
    EXPECT_EQ(text.substr(0, 18), "{\n  \"ban_words\": [");
    EXPECT_NE(text.back(), '\n');
    EXPECT_EQ(rules["hour"], "dusk");  // the brief's topic was read

    // The same rules in another key order keep their bytes and get a new time.
    Json reordered = Json::object();
    // This Json type keeps the order of insertion, so adding the keys backwards and dumping
    // without an indent gives other bytes with the same content.
    std::vector<std::string> keys;
    for (const auto& [k, v] : rules.items()) keys.push_back(k);
    for (auto k = keys.rbegin(); k != keys.rend(); ++k) reordered[*k] = rules[*k];
    const std::string other = reordered.dump();
    kv::fs::atomic_write(ep.rules, other);
    age(ep.rules);
    const auto before = fs::last_write_time(ep.rules);
    std::tie(written, note) = ep.refresh();
    EXPECT_TRUE(written);
    EXPECT_EQ(note, "the footage rules are unchanged by the newer planner");
    EXPECT_EQ(read_file(ep.rules), other);
    EXPECT_GT(fs::last_write_time(ep.rules), before);

    // An old file with a byte-order mark is not read, so it is rewritten.
    kv::fs::atomic_write(ep.rules, "\xEF\xBB\xBF" + text);
    std::tie(written, note) = ep.refresh();
    EXPECT_TRUE(written);
    // The remade file equals the first one byte for byte, so the planner gives the same result for
    // the same input and the mark is gone.
    EXPECT_EQ(read_file(ep.rules), text);
}

// Finding no place words is not an error: the refresh reports success and keeps what is there. A
// script without chunks, or no script, is a failure.
TEST(AutoplanRefresh, NoPlaceWordsNoScriptNoChunks) {
    Episode none("CHUNK 1\nHe thinks about numbers all day.\nCHUNK 2\nShe counts them slowly.\n", BRIEF);
    EXPECT_EQ(none.refresh(),
              std::make_pair(true, std::string("the planner found no place words in this script; "
                                               "the footage rules stay as they are")));
    // No rules file existed, and none may be created just to be touched.
    EXPECT_FALSE(fs::exists(none.rules));
    // An existing file does get a new time in this case, with its content unchanged.
    none.tmp.write("ep/plan/footage_rules.json", "{\"ban_words\": []}");
    age(none.rules);
    const auto before = fs::last_write_time(none.rules);
    EXPECT_TRUE(none.refresh().first);
    EXPECT_GT(fs::last_write_time(none.rules), before);
    EXPECT_EQ(read_file(none.rules), "{\"ban_words\": []}");

    Episode empty("no headers at all\n", BRIEF);
    EXPECT_EQ(empty.refresh(), std::make_pair(false, std::string("the plan script holds no chunks")));
    fs::remove(empty.dir / "plan" / "script.txt");
    EXPECT_EQ(empty.refresh(), std::make_pair(false, std::string("no plan script to read")));
}

TEST(AutoplanRefresh, TheBriefIsReadWithAMarkAndItsNumberAsPythonReadsIt) {
    // A brief saved with a byte-order mark keeps its topic.
    Episode marked(demo_script(), nullptr);
    marked.tmp.write("ep/brief.json", "\xEF\xBB\xBF" + BRIEF.dump());
    ASSERT_TRUE(marked.refresh().first);
    EXPECT_EQ(Json::parse(read_file(marked.rules))["hour"], "dusk");

    // These follow Python's int(): 2.9 is cut to 2, blanks and a sign are accepted, true is 1 and
    // "1_0" is 10. Null, which int() itself refuses, must pass as well, here with 5 handed in as
    // n.
    for (const Json& good : {Json(2.9), Json(" +4 "), Json(true), Json("1_0"), Json(0), Json(nullptr)}) {
        Json b = BRIEF;
        b["number"] = good;
        Episode ep(demo_script(), b);
        EXPECT_TRUE(ep.refresh(5).first) << good.dump();
    }
    // The text "4.0" is refused although the number 2.9 passes, and an underscore must stand
    // between digits.
    for (const Json& bad : {Json("three"), Json("4.0"), Json::array({1}), Json("_1")}) {
        Json b = BRIEF;
        b["number"] = bad;
        Episode ep(demo_script(), b);
        ep.tmp.write("ep/plan/footage_rules.json", "old");
        const auto [written, note] = ep.refresh();
        EXPECT_FALSE(written) << bad.dump();
        // rfind with position 0 tests for a prefix, so the wording after the error's name is free
        // to change.
        EXPECT_EQ(note.rfind("the footage rules could not be remade: ValueError: ", 0), 0U) << note;
        EXPECT_EQ(read_file(ep.rules), "old");
    }
}

TEST(AutoplanRefresh, FailuresLeaveTheOldFileAndCtrlCPassesThrough) {
    Json b = BRIEF;
    b["genre"] = "no_such_genre";
    Episode genre(demo_script(), b);
    genre.tmp.write("ep/plan/footage_rules.json", "old");
    auto [written, note] = genre.refresh();
    EXPECT_FALSE(written);
    EXPECT_EQ(note.rfind("the footage rules could not be remade: KVError: ", 0), 0U) << note;
    EXPECT_EQ(read_file(genre.rules), "old");

    // Root ignores permission bits, so the locked folder would not stop the write and the case is
    // skipped for that user.
    if (::geteuid() != 0) {
        Episode locked(demo_script(), BRIEF);
        locked.tmp.write("ep/plan/footage_rules.json", "old");
        // Without the write bit the script can still be read, but no new file can be put into the
        // folder.
        fs::permissions(locked.dir / "plan", fs::perms::owner_read | fs::perms::owner_exec);
        std::tie(written, note) = locked.refresh();
        // The permissions come back before the checks, so the scratch folder can be removed even
        // if one fails.
        fs::permissions(locked.dir / "plan", fs::perms::owner_all);
        EXPECT_FALSE(written);
        EXPECT_EQ(note.rfind("the footage rules could not be remade: OSError: ", 0), 0U) << note;
        EXPECT_EQ(read_file(locked.rules), "old");
    }

    // An interrupt must leave refresh as an exception and not become a "could not be remade" note
    // like the failures above, or the build would carry on after Ctrl-C.
    Episode ctrl_c(demo_script(), BRIEF);
    ctrl_c.tmp.write("ep/plan/footage_rules.json", "old");
    kv::install_sigint_handler();
    kv::simulate_interrupt();
    EXPECT_THROW(ctrl_c.refresh(), kv::Interrupted);
    EXPECT_EQ(read_file(ctrl_c.rules), "old");
}
