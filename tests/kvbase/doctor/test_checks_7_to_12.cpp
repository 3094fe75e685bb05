// Checks 7 to 12 on real folders, profiles, keys and files: the toolkit and factory folders, the genre in
// force, the writer's prompt, the stock key, the free space (the query replaced for the exact cases) and the
// write probe.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "common/json.h"
#include "common/re.h"
#include "kvbase/config.h"
#include "kvbase/doctor.h"
#include "kvbase/doctor/doctor_test_util.h"
#include "kvbase/footage_keys.h"
#include "kvbase/genres.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace kvbase::doctor;
using kvbase::config::Config;
using Json = kv::json::Json;
using Lines = std::vector<std::string>;

using doctor_test::expect;
using doctor_test::one;
using doctor_test::with;

// Makes an empty file, creating its parent folders first. An output stream creates no folders and
// would fail without a word, so a listed name with a subfolder in it would otherwise stay missing.
void touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "";
}

// ---- check 7 ----

TEST(DoctorCheckToolkit, FoldersAndTheirEntries) {
    kv_test::TempDir tmp;
    const fs::path kit = tmp.path / "kit", factory = tmp.path / "factory";
    fs::create_directories(kit);
    fs::create_directories(factory);
    // The expected names come from the fresh settings, so the fixture follows that list. The
    // counts in the cases below still hold only while it has 28 entries.
    const Json all = kvbase::config::fresh().get("tools.required_template_files");
    // Ten of the 28 missing: every fourth, then the last three.
    Lines missing;
    // With 28 names, the indexes 0, 4, 8, 12, 16, 20 and 24 are left out, and then 25, 26 and 27,
    // which makes ten. The other 18, index 1 among them, are created and give "18 of 28".
    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::string name = all[i].get<std::string>();
        if (i % 4 == 0 || i >= 25) {
            missing.push_back(name);
        } else if (i == 1) {
            fs::create_directories(kit / name);  // a folder of the name counts
        } else {
            touch(kit / name);
        }
    }
    // Stops the test if the list has changed length, before the indexing of missing below and
    // before the fixed counts in the cases could mislead.
    ASSERT_EQ(missing.size(), 10U);
    // The factory gets one of its two expected files, so build_kit is the one reported. The same
    // path later serves as a toolkit setting that names a file and not a folder.
    touch(factory / "make_wrappers");
    const std::string set_kit =
        "Set tools.template_dir in your settings to the program's toolkit folder (left empty, episode uses "
        "the one beside it).";
    const std::string set_factory =
        "Set tools.factory_dir in your settings to the program's factory folder (left empty, episode uses "
        "the one beside it).";
    // The report names no more than the first eight missing files, though ten are missing. Here
    // those are the indexes 0, 4, 8, 12, 16, 20, 24 and 25; 26 and 27 show only in the count.
    const std::string first8 = missing[0] + ", " + missing[1] + ", " + missing[2] + ", " + missing[3] + ", " +
                               missing[4] + ", " + missing[5] + ", " + missing[6] + ", " + missing[7];
    struct Case {
        const char* name;
        Config cfg;
        std::string_view status;
        Lines details, fix;
    };
    // The toolkit and the factory are judged separately, and their lines are joined with the
    // toolkit first. One bad folder is enough for MISSING, as the last case shows with its
    // complete factory. Blanks around a configured path are expected to be gone from the report,
    // and an empty list of required files counts as satisfied.
    const std::vector<Case> cases = {
        {"both empty",
         with({}),
         MISSING,
         {"tools.template_dir is '' - not a folder", "tools.factory_dir is '' - not a folder"},
         {set_kit, set_factory}},
        {"ten of 28 missing, the factory lacking build_kit",
         with({{"tools.template_dir", "  " + kit.string() + " "}, {"tools.factory_dir", factory.string()}}),
         MISSING,
         {"toolkit: " + kit.string(), "18 of 28 expected files present", "missing: " + first8,
          "installer: " + factory.string(), "missing: build_kit"},
         {"Point tools.template_dir at a complete episode folder, or remove the",
          "files you do not use from tools.required_template_files in the config.",
          "Point tools.factory_dir at the folder holding make_wrappers, build_kit."}},
        {"empty lists",
         with({{"tools.template_dir", kit.string()},
               {"tools.factory_dir", factory.string()},
               {"tools.required_template_files", Json::array()},
               {"tools.required_factory_files", Json::array()}}),
         PASS,
         {"toolkit: " + kit.string(), "0 of 0 expected files present", "installer: " + factory.string()},
         {}},
        {"a file is no folder",
         with({{"tools.template_dir", " " + (factory / "make_wrappers").string()},
               {"tools.factory_dir", factory.string()},
               {"tools.required_factory_files", Json::array({"make_wrappers"})}}),
         MISSING,
         {"tools.template_dir is '" + (factory / "make_wrappers").string() + "' - not a folder",
          "installer: " + factory.string()},
         {set_kit}},
    };
    for (const Case& c : cases) {
        // The comparison happens inside a shared helper, so the trace is what ties a failure to
        // its row in the table.
        SCOPED_TRACE(c.name);
        expect(one(check_toolkit, c.cfg), 7, "toolkit", c.status, c.details, c.fix,
               "point episode at a complete toolkit");
    }
    // A setting of the wrong kind fails the check as a whole.
    std::vector<Finding> out;
    // A number where a path belongs must escape as an exception and not become an ordinary
    // finding. It is the run over the checks that turns an escaped exception into a finding, as
    // test_run.cpp shows.
    EXPECT_THROW(check_toolkit(with({{"tools.template_dir", 3}}), out), std::exception);
}

// ---- checks 8 and 9 ----

// A complete flat profile with the given house style.
void flat_profile(const fs::path& p, const std::string& voice, const std::string& cadence) {
    fs::create_directories(p.parent_path());
    // The name inside is "calm" whatever the file is called, so a report on unset.json still says
    // "profile: calm". The blanks around the title are there to be trimmed in the report.
    Json j = {{"name", "calm"},       {"title", " Calm nights "}, {"premise", "p"},
              {"voice", voice},       {"cadence", cadence},       {"arc", "a"},
              {"subject_rules", "s"}, {"final_chunk_text", "f"}};
    std::ofstream(p) << j.dump();
}

TEST(DoctorCheckGenre, TheGenreInForceLoadsWithItsHouseStyle) {
    kv_test::TempDir tmp;
    const std::string in_tree = std::string(KV_SOURCE_DIR) + "/genres";
    const fs::path mine = tmp.path / "mine";
    // Three profiles that differ in their house style: calm is filled in, unset has the marker NOT
    // CONFIGURED in the middle of its cadence, and lower has the same words in small letters. Only
    // the capitals count as not filled in, and one marked field is enough.
    flat_profile(mine / "calm.json", "quiet and warm", "Long, slow sentences.");
    flat_profile(mine / "unset.json", "quiet", "Short lines, NOT CONFIGURED yet.");
    flat_profile(mine / "lower.json", "not configured", "not configured");
    // Built once and expected for both the in-tree folder and the temporary one. available() is
    // asked without a config, so the genres in the temporary folder are not part of the expected
    // line.
    const std::string available = "available: " + [] {
        std::string s;
        for (const std::string& n : kvbase::genres::available()) s += (s.empty() ? "" : ", ") + n;
        return s;
    }();
    // The element type is spelled out because a bare list mixing string literals with nullptr has
    // no single type to deduce.
    for (const char* unset : std::vector<const char*>{"default", "", nullptr}) {
        // The null pointer is turned into a JSON null by hand, since building a JSON string from a
        // null char pointer is undefined.
        const Config cfg = with({{"format.genre", unset ? Json(unset) : Json()}, {"genre_dir", in_tree}});
        EXPECT_EQ(_genre_in_force(cfg), "sleep_documentary");
        // Found only through genre_dir: check 8 loads the same file the writer does.
        const Finding f = one(check_genre, cfg);
        EXPECT_EQ(f.status, PASS) << (f.details.empty() ? "" : f.details[0]);
        // An assertion and not an expectation, so that a shorter list ends the test before it is
        // indexed.
        ASSERT_EQ(f.details.size(), 3U);
        EXPECT_EQ(f.details[1], "from: " + in_tree + "/sleep_documentary.json");
        EXPECT_EQ(f.details[2], available);
    }
    // The setting picks the profile by its file name, while the first line reports the name and
    // title held inside the file.
    expect(one(check_genre, with({{"format.genre", "calm"}, {"genre_dir", mine.string()}})), 8,
           "genre profile", PASS,
           {"profile: calm - Calm nights", "from: " + (mine / "calm.json").string(), available}, {},
           "genre profile");
    // A profile without a house style still loads, so its three usual lines come first and the
    // reason for MISSING follows them.
    expect(one(check_genre, with({{"format.genre", "unset"}, {"genre_dir", mine.string()}})), 8,
           "genre profile", MISSING,
           {"profile: calm - Calm nights", "from: " + (mine / "unset.json").string(), available,
            "the voice and cadence are not filled in, so the writer has",
            "no house style and every episode would sound different"},
           {"Copy genres/sleep_documentary.json to genres/<your name>.json,",
            "rewrite it for your series, then set format.genre in your settings to <your name>"},
           "write a genre profile for your series");
    // The counterpart of the case above: the marker in small letters is taken as ordinary text, so
    // the check passes.
    EXPECT_EQ(one(check_genre, with({{"format.genre", "lower"}, {"genre_dir", mine.string()}})).status, PASS);

    // Nowhere: every folder searched, the key that is read and the genres there are; the writer still
    // passes and says why it cannot build.
    const Config nowhere = with({{"genre_dir", (tmp.path / "empty").string()}});
    // The genre_dir named here is never created and format.genre is not set, so the genre looked
    // for is the default one, sleep_documentary.
    const Finding f = one(check_genre, nowhere);
    EXPECT_EQ(f.status, MISSING);
    // Joined from the config's own search list, so the message has to name each folder searched,
    // in the order of the search.
    std::string dirs;
    for (const std::string& d : nowhere.genre_search_dirs()) dirs += (dirs.empty() ? "" : ", ") + d;
    EXPECT_EQ(f.details, (Lines{"there is no genre profile called 'sleep_documentary'",
                                "looked for sleep_documentary.json in: " + dirs}));
    ASSERT_EQ(f.fix.size(), 1U);
    // rfind with position 0 matches only at the start of the text. This pins the sentence and the
    // settings path and leaves the list of genres after it open.
    EXPECT_EQ(f.fix[0].rfind("set format.genre in " + nowhere.path + " to one of: ", 0), 0U) << f.fix[0];
    EXPECT_EQ(f.short_, "fix the genre profile");
    // The config that fails check 8 must pass check 9. The missing profile costs one MISSING and
    // not two, and the writer's fourth line carries the reason.
    const Finding w = one(check_writer, nowhere);
    EXPECT_EQ(w.status, PASS);
    ASSERT_EQ(w.details.size(), 4U);
    EXPECT_EQ(w.details[3],
              "the prompt cannot be built until the genre profile loads (no genre profile called "
              "'sleep_documentary')");
}

TEST(DoctorCheckWriter, ThePromptBuildsFromTheProfile) {
    kv_test::TempDir tmp;
    const Lines head{"attach and Run: attach your script on the episode page; the footage plan, the",
                     "chapters and the upload page are made from it, and one button runs the episode",
                     "no account, no key and no package are involved - nothing is sent anywhere"};
    const Finding f = one(check_writer, with({{"genre_dir", std::string(KV_SOURCE_DIR) + "/genres"}}));
    EXPECT_EQ(f.status, PASS);
    ASSERT_EQ(f.details.size(), 4U);
    // The first three lines do not depend on the genre, so they are compared whole; the fourth
    // holds counts and is matched by pattern.
    EXPECT_EQ(Lines(f.details.begin(), f.details.begin() + 3), head);
    // The pattern wants at least one comma group, so the prompt must have 1,000 characters or
    // more: "12,345 characters" matches and "999 characters" does not. The numbers themselves may
    // change with the profile's text.
    EXPECT_TRUE(kv::re::search(
        R"(^prompt for sleep_documentary builds: \d{1,3}(,\d{3})+ characters, \d+ chunks in \d+ parts$)",
        f.details[3]))
        << f.details[3];
    EXPECT_EQ(f.short_, "writer");
    // A profile with an empty id: two spaces where the id would stand.
    Json profile = kv::json::load(std::string(KV_SOURCE_DIR) + "/genres/demo_short.json");
    profile["id"] = "";
    fs::create_directories(tmp.path / "g");
    std::ofstream(tmp.path / "g" / "noid.json") << profile.dump();
    // Here format.genre is the full path of a profile file and not a genre name, so no genre_dir
    // is needed to find it.
    const Finding noid = one(check_writer, with({{"format.genre", (tmp.path / "g" / "noid.json").string()}}));
    ASSERT_EQ(noid.details.size(), 4U);
    EXPECT_EQ(noid.details[3].rfind("prompt for  builds: ", 0), 0U) << noid.details[3];
}

// ---- check 10 ----

class DoctorCheckStockKey : public ::testing::Test {
  protected:
    // Clears both variables, so that a key set on the developer's machine cannot satisfy the
    // check. Each test then sets what it needs.
    void SetUp() override {
        ::unsetenv("PEXELS_API_KEY");
        ::unsetenv("PIXABAY_API_KEY");
    }
    // The same clearing after each test, because setenv changes the whole process and a made-up
    // key would otherwise be seen by later tests.
    void TearDown() override { SetUp(); }
    kv_test::TempDir tmp;
};

TEST_F(DoctorCheckStockKey, FoundSomewhereOrNowhereAndNeverShown) {
    const std::string pexels = "pexels-test-key-0123456789abcdefghijklmnop";
    const std::string pixabay = "pixabay-test-key-0123456789abcdefghijklmno";
    const fs::path broken = tmp.path / "broken.json";
    // The configs in this test name this unreadable file as their credentials file. A key from the
    // environment or from the workspace must pass in spite of it; only when no key is found does
    // its fault appear in the report.
    std::ofstream(broken) << "{ not json";
    const Lines fixed{"one key serves every episode; the tools receive it through the",
                      "environment and it is never written into an episode folder"};
    // Takes the first list by value, so the joined copy leaves the caller's list alone. The calls
    // nest to put the fixed lines between the Pexels and the Pixabay line.
    auto lines = [](Lines a, const Lines& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    ::setenv("PEXELS_API_KEY", pexels.c_str(), 1);
    // One key is enough for PASS. The absent second pool is mentioned after the fixed lines as
    // optional, and no fix is offered for it.
    expect(one(check_stock_key, with({{"credentials_file", broken.string()}})), 10, "stock footage key", PASS,
           lines(lines({"pexels: the PEXELS_API_KEY environment variable"}, fixed),
                 {"pixabay: none - optional, a second free pool of clips"}),
           {}, "stock footage key");
    ::setenv("PIXABAY_API_KEY", pixabay.c_str(), 1);
    expect(one(check_stock_key, with({{"credentials_file", broken.string()}})), 10, "stock footage key", PASS,
           lines({"pexels: the PEXELS_API_KEY environment variable", "pixabay: the PIXABAY_API_KEY environment variable"}, fixed), {},
           "stock footage key");
    ::unsetenv("PEXELS_API_KEY");
    // The reverse case, with Pixabay alone. The optional line now speaks of Pexels and again
    // stands last.
    const Finding only = one(check_stock_key, with({{"credentials_file", broken.string()}}));
    EXPECT_EQ(only.details.back(),
              "pexels: none - optional while you have Pixabay (Pexels has paused new keys)");
    ::unsetenv("PIXABAY_API_KEY");

    // A key file in the workspace: where is its path, never the key.
    const fs::path ws = tmp.path / "ws";
    fs::create_directories(ws);
    // Both variables are unset by now, so this file is the only source of a key. It ends in a
    // newline, as a file saved from an editor would.
    std::ofstream(ws / "pexels_key.txt") << pexels << "\n";
    const Finding file =
        one(check_stock_key, with({{"workspace", ws.string()}, {"credentials_file", broken.string()}}));
    EXPECT_EQ(file.status, PASS);
    EXPECT_EQ(file.details[0], "pexels: " + (ws / "pexels_key.txt").string());
    // The loop below uses the same workspace again and expects no key anywhere, so the file has to
    // go first.
    fs::remove(ws / "pexels_key.txt");

    const Lines fix_tail{
        "From a terminal instead:  kv_install --set-key pexels  (or pixabay), which asks for the key"};
    // The text "ws" is only a flag: a non-empty entry stands for the real workspace path, and the
    // empty one for a workspace that is not set. The two runs differ only in the place named at
    // the end of the first line.
    for (const char* workspace : {"", "ws"}) {
        const std::string w = *workspace ? ws.string() : "";
        const Finding none =
            one(check_stock_key, with({{"workspace", w}, {"credentials_file", broken.string()}}));
        expect(
            none, 10, "stock footage key", MISSING,
            {"no Pexels or Pixabay key in the environment, in " + broken.string() + ", or in a key file in " +
                 (w.empty() ? std::string("<workspace not set>") : w),
             "the credentials file: the credentials file " + broken.string() + " is not valid JSON",
             "only the footage step needs it - the narration half runs without it"},
            {"Paste a free Pexels or Pixabay key in the Footage keys box on the Setup page - one of the two "
             "is "
             "enough.",
             "Get a Pexels key at https://www.pexels.com/api/ (Pexels has paused new keys; one you already "
             "have "
             "works)",
             "or a Pixabay key at https://pixabay.com/api/docs/ - a free account, the key is at the top of "
             "the page.",
             fix_tail[0], "(either way it is kept in " + broken.string() + ", outside the product folder)"},
            "add a free Pexels or Pixabay key (Setup page, or kv_install --set-key pexels)");
    }
    // Every finding above: no key text anywhere.
    for (const Finding& f : {file, only}) {
        // Both findings were made while a key could be read, the Pexels one from its file and the
        // Pixabay one from the environment, so a leak would have had something to show.
        for (const std::string& line : f.details) {
            EXPECT_EQ(line.find(pexels), std::string::npos);
            EXPECT_EQ(line.find(pixabay), std::string::npos);
        }
    }
}

TEST_F(DoctorCheckStockKey, CredentialsProblemSentences) {
    // The file called none is deliberately never written; it stands for a first run before any key
    // has been saved.
    const fs::path none = tmp.path / "none.json", folder = tmp.path / "folder", bad = tmp.path / "bad.json",
                   list = tmp.path / "list.json", nokey = tmp.path / "nokey.json",
                   good = tmp.path / "good.json", bom = tmp.path / "bom.json";
    fs::create_directories(folder);
    std::ofstream(bad) << "{";
    // An array is well-formed JSON but not the object the reader needs, and it gets the same
    // sentence as broken text.
    std::ofstream(list) << "[1]";
    std::ofstream(nokey) << R"({"keys": {"pixabay": "x"}})";
    std::ofstream(good) << R"({"keys": {"pexels": "pexels-test-key-0123456789abcdefghijklmnop"}})";
    // The object after the byte order mark is well formed and holds a Pexels key, so the mark
    // alone is what makes this file count as invalid.
    std::ofstream(bom) << "\xEF\xBB\xBF"
                       << R"({"keys": {"pexels": "k"}})";
    using kvbase::footage_keys::credentials_problem;
    EXPECT_EQ(credentials_problem(none.string()), "there is no credentials file at " + none.string() +
                                                      " yet - save a key on the Setup screen, or run: kv_install --set-key pexels");
    EXPECT_EQ(credentials_problem(folder.string()),
              "could not open the file " + folder.string() + " (Is a directory)");
    for (const fs::path& p : {bad, list, bom})
        EXPECT_EQ(credentials_problem(p.string()),
                  "the credentials file " + p.string() + " is not valid JSON")
            << p;
    // This file does hold a Pixabay key. The sentence speaks of Pexels alone, so another service's
    // key does not silence it.
    EXPECT_EQ(credentials_problem(nokey.string()),
              "the credentials file " + nokey.string() + " holds no Pexels key");
    EXPECT_EQ(credentials_problem(good.string()), "");
}

// ---- check 11 ----

unsigned long long g_free = 0;
// Ignores the path and reads the global on each call, so a test can change the amount between
// checks without installing the function again.
unsigned long long fixed_free(const std::string&) {
    return g_free;
}
// Stands in for a volume that cannot be queried. The check must catch this and report it as a
// finding.
unsigned long long failing_free(const std::string&) {
    throw std::system_error(EIO, std::generic_category());
}

class DoctorCheckDisk : public ::testing::Test {
  protected:
    // Puts the real query back even when a test stops early. The replacement is process-wide and
    // TheRealVolume depends on the true one.
    void TearDown() override { _free_space() = saved; }
    // Initialised when the fixture is built, which is before a test body can replace the function.
    FreeSpaceFn saved = _free_space();
    kv_test::TempDir tmp;
};

TEST_F(DoctorCheckDisk, RoomForOneMoreEpisode) {
    const std::string ws = tmp.path.string();
    const Lines tail{"nearly all of it is the finished video and the footage pool;",
                     "delete an episode's clips folder once its video is uploaded"};
    _free_space() = fixed_free;
    // Exactly the default need of one episode, so the boundary counts as room: 59,029,595,597 /
    // 59,029,595,597 = 1. Divided by 1,073,741,824 it shows as 54.98 GB.
    g_free = 59029595597ULL;
    expect(one(check_disk, with({{"workspace", ws}})), 11, "free disk space", PASS,
           {"free on " + ws + ": 54.98 GB (59,029,595,597 bytes)", "room for 1 more episode(s)",
            "one finished episode needs about 54.98 GB (59,029,595,597 bytes)", tail[0], tail[1]},
           {}, "free disk space");
    g_free = 1000;
    // Each of these needs comes down to zero whole bytes, 0.7 by losing its fraction. The count
    // must not divide by zero: it comes out as 1,000, as if an episode needed one byte, while the
    // report still says 0 bytes.
    for (Json need : {Json(0), Json(""), Json(nullptr), Json(0.7)}) {
        const Finding f = one(check_disk, with({{"workspace", ws}, {"disk.bytes_per_episode", need}}));
        EXPECT_EQ(f.status, PASS);
        EXPECT_EQ(f.details[1], "room for 1000 more episode(s)") << need.dump();
        EXPECT_EQ(f.details[2], "one finished episode needs about 0.00 GB (0 bytes)");
    }
    // A number written as text with blanks around it is accepted: 1,000 / 250 = 4.
    EXPECT_EQ(one(check_disk, with({{"workspace", ws}, {"disk.bytes_per_episode", " 250 "}})).details[1],
              "room for 4 more episode(s)");
    // The shortfall is 59,029,595,597 - 1,000 = 59,029,594,597 bytes. To two decimals both sizes
    // read 54.98 GB, so only the byte counts tell them apart, and the short text rounds to 55 GB.
    expect(one(check_disk, with({{"workspace", ws}})), 11, "free disk space", MISSING,
           {"free on " + ws + ": 0.00 GB (1,000 bytes)",
            "that is 54.98 GB (59,029,594,597 bytes) short of one episode",
            "one finished episode needs about 54.98 GB (59,029,595,597 bytes)", tail[0], tail[1]},
           {"Free at least 54.98 GB (59,029,595,597 bytes) on this drive before starting a render,",
            "or move the workspace to a bigger drive: set \"workspace\" in config.json to a folder there.",
            "A render that fills the disk leaves a truncated video and the whole",
            "video step has to be repeated."},
           "free 55 GB of disk");
    // A workspace not made yet, and a file, are probed on their nearest folder.
    EXPECT_EQ(one(check_disk, with({{"workspace", ws + "/not/yet"}})).details[0],
              "free on " + ws + ": 0.00 GB (1,000 bytes)");
    std::ofstream(tmp.path / "file") << "";
    // For a file the nearest folder is the one that holds it, so the report names the temporary
    // folder and not the file.
    EXPECT_EQ(one(check_disk, with({{"workspace", (tmp.path / "file").string()}})).details[0],
              "free on " + ws + ": 0.00 GB (1,000 bytes)");
    _free_space() = failing_free;
    const Finding failed = one(check_disk, with({{"workspace", ws}}));
    // The expected reason is taken from an identical system_error, so the test does not depend on
    // how the platform words the error.
    expect(failed, 11, "free disk space", MISSING,
           {"could not read the free space on " + ws + ": " +
            std::system_error(EIO, std::generic_category()).what()},
           {"Check it by hand."}, "check free disk space");
    std::vector<Finding> out;
    // Text that is not a number throws, unlike the zero-like values above, which are accepted.
    EXPECT_THROW(check_disk(with({{"workspace", ws}, {"disk.bytes_per_episode", "lots"}}), out),
                 std::exception);
}

TEST_F(DoctorCheckDisk, TheRealVolume) {
    // With a need of one byte, a volume with any space left passes. The amount varies from machine
    // to machine, so only the start of the line is compared.
    const Finding f =
        one(check_disk, with({{"workspace", tmp.path.string()}, {"disk.bytes_per_episode", 1}}));
    EXPECT_EQ(f.status, PASS);
    EXPECT_EQ(f.details[0].rfind("free on " + tmp.path.string() + ": ", 0), 0U);
}

// ---- check 12 ----

TEST(DoctorCheckWrite, AProbeWrittenAndDeleted) {
    kv_test::TempDir tmp;
    const std::string ws = tmp.path.string();
    const fs::path probe = tmp.path / "_kv_write_test.tmp";
    const Finding ok{
        12, "write permission", PASS, {"writable: " + ws, "(one small file was written and deleted again)"}};
    // A probe left behind by an earlier check.
    std::ofstream(probe) << "old";
    expect(one(check_write, with({{"workspace", " " + ws + " "}})), 12, "write permission", PASS, ok.details,
           {}, "write permission");
    EXPECT_FALSE(fs::exists(probe));
    // A link at the probe's name: what it points at stays as it was.
    kv_test::TempDir outside;
    const fs::path target = outside.path / "precious.txt";
    std::ofstream(target) << "keep me";
    // Opening the probe's path for writing through this link would empty precious.txt. The check
    // has to replace the link itself, so the target must still read "keep me".
    fs::create_symlink(target, probe);
    EXPECT_EQ(one(check_write, with({{"workspace", ws}})).status, PASS);
    EXPECT_EQ(kv_test::slurp(target), "keep me");
    // symlink_status looks at the link and not at what it points to, so a link left behind would
    // be seen even if its target were gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(probe)));

    expect(one(check_write, with({})), 12, "write permission", MISSING, {"no workspace configured"},
           {"set \"workspace\" in config.json to the folder for your episodes"}, "set a workspace");
    // A path that does not exist and a path that is a plain file get the same answer: neither is a
    // folder.
    for (const std::string& missing : {ws + "/nope", (outside.path / "precious.txt").string()})
        expect(one(check_write, with({{"workspace", missing}})), 12, "write permission", MISSING,
               {"the workspace folder does not exist: " + missing},
               {"Create it, or point episode elsewhere: set \"workspace\" in config.json to another folder"},
               "create " + missing);
    // A folder whose name the steps refuse is no workspace, though it is there and takes a file.
    const std::string mirrored = ws + "/films\u202e";
    fs::create_directories(mirrored);
    // Kept in a variable because the expected message quotes the path of these settings.
    const auto settings = with({{"workspace", mirrored}});
    const Finding named = one(check_write, settings);
    EXPECT_EQ(named.status, MISSING);
    EXPECT_EQ(named.details,
              (Lines{"the workspace set in " + settings.path +
                     " holds an invisible format character (U+202E), which no folder's name holds"}));
    // Root may write anywhere but where no file can be made at all.
    const Finding ro = one(check_write, with({{"workspace", "/proc/self"}}));
    EXPECT_EQ(ro.status, MISSING);
    EXPECT_EQ(ro.details[0].rfind("NOT writable: /proc/self (", 0), 0U) << ro.details[0];
    EXPECT_EQ(ro.fix, (Lines{"Give your account write permission on that folder, or move the",
                             "workspace somewhere you own. Do not run from a read-only location",
                             "or a synced cloud folder."}));
    EXPECT_EQ(ro.short_, "get write permission on /proc/self");
}

}  // namespace
