// The no-duplicate registry: loading and reconciling a pool on disk, writing only on change, the retried
// replace, filing a clip, spending links and stock ids, and the byte-size check against loopback servers.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <set>
#include <thread>

#include "common/hash.h"
#include "common/http_server.h"
#include "common/json.h"
#include "toolkit/stockreel/pool_fixture.h"
#include "tls.h"
#include "toolkit/stockreel/registry/registry.h"
#include "toolkit/stockreel/core/settings.h"
#include "toolkit/stockreel/stock_standin.h"
#include "toolkit/stockreel/transport/transport.h"

namespace {

using namespace stockreel;
using namespace pool_test;
using kv::json::Json;

constexpr double T = 1700000000.5;

// Repeats the content a pool clip is filled with, so the expected hash comes from size and fill
// alone. A clip made with no size or fill matches sha_of(20000, 'v').
std::string sha_of(std::size_t bytes, char fill) {
    return kv::hash::sha1_hex(std::string(bytes, fill));
}

// Gives the keys in the table's own iteration order, unsorted, so comparing the result with a list
// checks the order of the rows as well as their names.
std::vector<std::string> keys() {
    std::vector<std::string> out;
    for (const auto& [rel, row] : state().FILEINFO) out.push_back(rel);
    return out;
}

// A missing key gives a default Json instead of following a null pointer, so comparing it with an
// expected row fails as an ordinary check.
Json row(std::string_view rel) {
    const Row* r = state().FILEINFO.find(rel);
    return r ? *r : Json();
}

// Parses the committed file afresh, so a check made through it covers what was written and not
// just what the run state holds in memory.
Json files_on_disk(const Pool& p) {
    return kv::json::parse(p.text())["files"];
}

Candidate record(const Json& fields) {
    return std::make_shared<Json>(fields);
}

// ---- loading: one table over temporary pools -----------------------------------------------------------

TEST(RegistryLoad, EachCaseOfAPoolOnDisk) {
    struct Case {
        const char* name;
        std::function<void(Pool&)> before;
        // In order: rows kept, distinct hashes among them, and clips that had to be hashed in this
        // load. Two identical new clips give {2, 1, 2}; two clips whose rows are both still valid
        // give {2, 2, 0}.
        LoadCounts counts;
        // Runs after the load, with the text the load printed, while the pool and the run state
        // are still as the load left them.
        std::function<void(Pool&, const std::string& said)> after;
    };
    const Case cases[] = {
        {"a second load with no change writes nothing",
         [](Pool& p) {
             p.clip("a/01.mp4");
             p.clip("b/01.mp4", 20000, 'w');
             _load_registry();
             // The first load has just written the file. Setting its time far back makes any later
             // write visible, because a rewrite would replace the old time with the present one.
             set_time(p.clips / "_used_sources.json", 1e9);
         },
         {2, 2, 0},
         [](Pool& p, const std::string& out) {
             EXPECT_EQ(p.registry_time(), 1e9);
             EXPECT_EQ(out, "");
         }},
        {"rows out of order are written once in the loader's order",
         [](Pool& p) {
             p.clip("a/01.mp4", 20000, 'v', T);
             p.clip("b/01.mp4", 20001, 'w', T);
             // The rows stand in reverse order with made-up hashes. Size and time match the clips,
             // so the rows are taken as they are: the third count is 0, and h1 and h2 survive into
             // the rewritten text.
             p.registry(R"({"version": 2, "files": {"b/01.mp4": [20001, 1700000000.5, "h2", "", "", ""], )"
                        R"("a/01.mp4": [20000, 1700000000.5, "h1", "", "", ""]}})");
             set_time(p.clips / "_used_sources.json", 1e9);
         },
         {2, 2, 0},
         [](Pool& p, const std::string&) {
             EXPECT_EQ(p.text(), R"({"version": 2, "files": {"a/01.mp4": [20000, 1700000000.5, "h1", "", "", )"
                                 R"(""], "b/01.mp4": [20001, 1700000000.5, "h2", "", "", ""]}})");
             EXPECT_NE(p.registry_time(), 1e9);
             // Setting the time back once more shows that the reordering settles: the second load
             // finds its own order on disk and leaves the file untouched.
             set_time(p.clips / "_used_sources.json", 1e9);
             _load_registry();
             EXPECT_EQ(p.registry_time(), 1e9);
         }},
        {"no \"files\": every clip hashed, nothing said",
         [](Pool& p) {
             p.clip("a/01.mp4");
             p.registry(R"({"version": 2})");
         },
         {1, 1, 1},
         [](Pool& p, const std::string& out) {
             EXPECT_EQ(out, "");
             EXPECT_EQ(files_on_disk(p)["a/01.mp4"][2], sha_of(20000, 'v'));
         }},
        {"not JSON: the unreadable line, then a rebuild",
         [](Pool& p) {
             p.clip("a/01.mp4");
             // The text stops in the middle of the object, as a partly written file would, so
             // parsing fails and the table is rebuilt from the clips alone.
             p.registry(R"({"version": 2, "files": )");
         },
         {1, 1, 1},
         [](Pool& p, const std::string& out) {
             // rfind with position 0 is a starts-with test. Only the start and the end of the line
             // are fixed; the parser's message between the brackets is left open.
             EXPECT_EQ(out.rfind("   registry unreadable (", 0), 0u) << out;
             EXPECT_NE(out.find(") - rebuilding it from disk\n"), std::string::npos) << out;
             EXPECT_TRUE(files_on_disk(p).contains("a/01.mp4"));
         }},
        {"a top level or a \"files\" that is no object is unreadable too",
         [](Pool& p) {
             p.clip("a/01.mp4");
             p.registry(R"({"version": 2, "files": [1]})");
         },
         {1, 1, 1},
         [](Pool&, const std::string& out) {
             EXPECT_EQ(out, "   registry unreadable (its \"files\" is not a JSON object) - rebuilding it from disk\n");
         }},
        {"names: clips by a case-blind .mp4, strays deleted, the rest left alone",
         [](Pool& p) {
             p.clip("a/01.MP4");
             // Besides the strays, this list holds near misses: a .Part_ prefix with a capital, a
             // text file, a clip directly under the clips folder, and a folder whose own name ends
             // in .mp4 with a clip one level too deep.
             for (const char* name : {"a/x.PART", "a/x.Tmp", "a/y.src", "a/.part_12", "a/.Part_12", "a/notes.txt",
                                      "top.mp4", "a/folder.mp4/01.mp4"})
                 p.clip(name);
         },
         {1, 1, 1},
         [](Pool& p, const std::string&) {
             // The key keeps the spelling on disk: the ending is matched without regard to case,
             // but the name is not lowered.
             EXPECT_EQ(keys(), std::vector<std::string>{"a/01.MP4"});
             // The endings .part, .tmp and .src are matched in any case, while the .part_ prefix
             // is matched exactly. That is why .part_12 goes and .Part_12 stays.
             for (const char* gone : {"a/x.PART", "a/x.Tmp", "a/y.src", "a/.part_12"})
                 EXPECT_FALSE(fs::exists(p.clips / gone)) << gone;
             for (const char* kept : {"a/.Part_12", "a/notes.txt", "top.mp4", "a/folder.mp4/01.mp4"})
                 EXPECT_TRUE(fs::exists(p.clips / kept)) << kept;
         }},
        {"10,000 bytes is deleted, 10,001 stays",
         [](Pool& p) {
             // These two sizes sit on either side of the limit: a clip has to be larger than
             // 10,000 bytes to be kept, and the smaller one is removed from disk, not merely
             // skipped.
             p.clip("a/01.mp4", 10000);
             p.clip("a/02.mp4", 10001);
         },
         {1, 1, 1},
         [](Pool& p, const std::string&) {
             EXPECT_FALSE(fs::exists(p.clips / "a/01.mp4"));
             EXPECT_EQ(keys(), std::vector<std::string>{"a/02.mp4"});
         }},
        {"a touched file gets a fresh 6-field row and its link is no longer spent",
         [](Pool& p) {
             p.clip("a/01.mp4", 20000, 'v', T);
             p.clip("b/01.mp4", 20001, 'w', T);
             // Both rows have the right size, so only the times decide. The first is 2.0 seconds
             // from the file's time and is refused; the second is 1.9 seconds away and is trusted.
             // A difference has to stay under two seconds.
             p.registry(R"({"version": 2, "files": {)"
                        R"("a/01.mp4": [20000, 1700000002.5, "old", "https://videos.pexels.com/video-files/77/x.mp4", )"
                        R"("pexels", "", "", "", "z", 2, "ss", "yes", "q", "", ""], )"
                        R"("b/01.mp4": [20001, 1700000002.4, "kept", "https://videos.pexels.com/video-files/78/x.mp4"]}})");
         },
         {2, 2, 1},
         [](Pool&, const std::string&) {
             // The fresh row carries nothing over from the fifteen old fields: link, source and
             // grade are all gone, and the hash is computed from the file.
             EXPECT_EQ(row("a/01.mp4"), Json::array({20000, T, sha_of(20000, 'v'), "", "", ""}));
             EXPECT_EQ(row("b/01.mp4")[2], "kept");
             // Spent links and ids are rebuilt from the rows that were kept. Link 77 went with its
             // refused row, while 78 stays, and its stock id is derived from the link because that
             // row holds no id.
             EXPECT_EQ(state().USED_URLS, TextSet{"https://videos.pexels.com/video-files/78/x.mp4"});
             EXPECT_EQ(state().USED_IDS, TextSet{"pexels:78"});
         }},
        {"a 4-field row is kept and padded, a 2-field row is hashed",
         [](Pool& p) {
             p.clip("a/01.mp4", 20000, 'v', T);
             p.clip("b/01.mp4", 20001, 'w', T);
             // The first row has size, time, hash and link, so two empty fields bring it to six.
             // The second ends before the hash, which leaves nothing to trust, so the clip is
             // read.
             p.registry(R"({"version": 2, "files": {"a/01.mp4": [20000, 1700000000.5, "kept", "https://x.org/1"], )"
                        R"("b/01.mp4": [20001, 1700000000.5]}})");
         },
         {2, 2, 1},
         [](Pool&, const std::string&) {
             EXPECT_EQ(row("a/01.mp4"), Json::array({20000, T, "kept", "https://x.org/1", "", ""}));
             EXPECT_EQ(row("b/01.mp4"), Json::array({20001, T, sha_of(20001, 'w'), "", "", ""}));
             EXPECT_EQ(state().USED_URLS, TextSet{"https://x.org/1"});
         }},
        {"rows that are no array, empty or hold no numbers are not trusted; a fraction is dropped",
         [](Pool& p) {
             // The sizes run from 20001 to 20005, so each clip has its own hash and its size
             // agrees with the number meant by its row. Only the form of the row decides.
             for (int i = 1; i <= 5; ++i) p.clip("a/0" + std::to_string(i) + ".mp4", 20000 + i, 'v', T);
             // Numbers held as text do not count as numbers, so rows 3 and 4 are refused like the
             // text and the empty array. In row 5 the size 20005.9 is cut to 20005, which matches.
             // Four clips are therefore hashed out of five.
             p.registry(R"({"version": 2, "files": {"a/01.mp4": "x", "a/02.mp4": [], )"
                        R"("a/03.mp4": ["20003", 1700000000.5, "s"], "a/04.mp4": [20004, "1700000000.5", "s"], )"
                        R"("a/05.mp4": [20005.9, 1700000000.5, "trusted"]}})");
         },
         {5, 5, 4},
         [](Pool&, const std::string&) { EXPECT_EQ(row("a/05.mp4")[2], "trusted"); }},
        {"identical files: both rows kept, the first in key order named",
         [](Pool& p) {
             p.clip("a/01.mp4");
             p.clip("a b/01.mp4");
         },
         {2, 1, 2},
         [](Pool&, const std::string&) {
             // The folder "a" is walked first, but "a b/01.mp4" sorts before "a/01.mp4".
             EXPECT_EQ(keys(), (std::vector<std::string>{"a/01.mp4", "a b/01.mp4"}));
             // A space sorts before a slash, so "a b/01.mp4" is first in key order even though its
             // folder is walked second. The hash index keeps the first name it meets in that
             // order.
             EXPECT_EQ(state().USED_HASH.at(sha_of(20000, 'v')), "a b/01.mp4");
             // The size index goes the other way: with two clips of one size, the later key in
             // sorted order is the one named.
             EXPECT_EQ(state().SIZES.get(20000), "a/01.mp4");
         }},
        {"no clips folder: an empty registry is written",
         [](Pool&) {},
         {0, 0, 0},
         [](Pool& p, const std::string&) { EXPECT_EQ(p.text(), R"({"version": 2, "files": {}})"); }},
        {"a byte-order mark is read and not written again; a killed run's temporary goes",
         [&](Pool& p) {
             p.clip("a/01.mp4", 20000, 'v', T);
             // The row matches the clip, so nothing is hashed. The file is still rewritten,
             // because its text with the mark differs from the text the table gives.
             p.registry("\xEF\xBB\xBF" R"({"version": 2, "files": {"a/01.mp4": [20000, 1700000000.5, "h1", "", "", ""]}})");
             kv_test::spit(p.clips / "._used_sources.json.kvtmp-999999-3", "{");
         },
         {1, 1, 0},
         [](Pool& p, const std::string&) {
             EXPECT_EQ(p.text(), R"({"version": 2, "files": {"a/01.mp4": [20000, 1700000000.5, "h1", "", "", ""]}})");
             EXPECT_FALSE(fs::exists(p.clips / "._used_sources.json.kvtmp-999999-3"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a pool of its own: the checks compare whole key lists and whole sets of
        // spent links, so anything left from the case before would fail them.
        Pool p;
        c.before(p);
        LoadCounts counts;
        const std::string out = said([&] { counts = _load_registry(); });
        EXPECT_EQ(counts, c.counts);
        c.after(p, out);
    }
}

// A clip that cannot be read is left out of the registry and stays on disk; the load goes on. Root reads
// every file, so the load runs in a child that has given up root.
TEST(RegistryLoad, AnUnreadableClipIsLeftOut) {
    Pool p;
    p.clip("a/01.mp4");
    p.clip("a/02.mp4", 20001);
    // The child runs as an ordinary user, so the folders must be open to it: it has to walk them,
    // write the registry and create its output file.
    fs::permissions(p.tmp.path, fs::perms::all, fs::perm_options::replace);
    for (const auto& e : fs::recursive_directory_iterator(p.tmp.path))
        fs::permissions(e.path(), fs::perms::all, fs::perm_options::replace);
    // This has to follow the loop above, which would otherwise open the clip up again.
    fs::permissions(p.clips / "a/01.mp4", fs::perms::none, fs::perm_options::replace);
    const fs::path out = p.tmp.path / "out.txt";
    // Text still buffered at the fork would exist in both processes, and the child would flush its
    // copy into the output file ahead of the registry's own line.
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first, since a process that has already given up its root user may no
        // longer change its group. Exit code 3 keeps a failure here apart from a wrong result,
        // which is 1.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        ::dup2(fd, 1);
        // The child's tables are a copy that the parent cannot see, so the counts and keys are
        // judged in the child and reach the parent only as an exit code.
        const LoadCounts counts = _load_registry();
        // _exit does not flush stdio buffers, so without this the printed line would be lost.
        // Leaving through _exit also keeps the child from running the test program's own exit
        // handlers.
        std::fflush(stdout);
        ::_exit(counts == LoadCounts{1, 1, 1} && keys() == std::vector<std::string>{"a/02.mp4"} ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal has no exit code, so the test stops here before reading one.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string text = kv_test::slurp(out);
    EXPECT_EQ(text.rfind("   registry: a/01.mp4 cannot be read (", 0), 0u) << text;
    EXPECT_NE(text.find(") - left out\n"), std::string::npos) << text;
    EXPECT_TRUE(fs::exists(p.clips / "a/01.mp4"));
    EXPECT_FALSE(files_on_disk(p).contains("a/01.mp4"));
}

// ---- the committed text -----------------------------------------------------------------------------------

TEST(RegistryText, ThreeFoldersAndFiveClipsByteForByte) {
    Pool p;
    // The sizes lie just over the 10,000 byte limit and all differ, so each clip has its own hash
    // and size entry. The times mix whole numbers and exact fractions, because their written form
    // is part of the compared text.
    p.clip("c01_owls/01.mp4", 10001, 'a', 1700000000.5);
    p.clip("c01_owls/02.mp4", 10002, 'b', 1700000100.0);
    p.clip("c02_night_sky/01.mp4", 10003, 'c', 1700000200.25);
    p.clip("frog_lagoon/01.mp4", 10004, 'd', 1700000300.75);
    p.clip("frog_lagoon/02.mp4", 10005, 'e', 1700000400.125);
    // Loading first gives all five clips a plain row. Four are then replaced by full rows, and
    // frog_lagoon/02.mp4 stays as the loader made it, so the fixture holds both lengths.
    _load_registry();
    _register("c01_owls/01.mp4", p.clips / "c01_owls/01.mp4",
              record({{"url", "https://videos.pexels.com/video-files/123/owl-hd.mp4"},
                      {"src", "pexels"},
                      {"page", "https://www.pexels.com/video/owl-123/"},
                      {"tags", "owl, caf\u00e9"},
                      {"kind", ""},
                      {"vid", "pexels:123"},
                      {"q", "owl at night"},
                      {"rung", "z"},
                      {"for", ""},
                      {"fit", Json::array({2, "ss"})},
                      {"belongs", "yes"},
                      {"film", ""}}));
    // With no "vid" in the record, the id comes from the link: 456_large.mp4 gives pixabay:456.
    // The null tier in "fit" covers a clip whose grade has no number.
    _register("c01_owls/02.mp4", p.clips / "c01_owls/02.mp4",
              record({{"url", "https://cdn.pixabay.com/video/456_large.mp4"},
                      {"src", "pixabay"},
                      {"page", "https://pixabay.com/videos/owl-456/"},
                      {"tags", "owl"},
                      {"q", "owl"},
                      {"rung", "c"},
                      {"fit", Json::array({nullptr, "unmeasured"})}}));
    _register("c02_night_sky/01.mp4", p.clips / "c02_night_sky/01.mp4",
              record({{"url", "https://images.pexels.com/photos/789/sky-original.jpeg"},
                      {"src", "pexels"},
                      {"page", "https://www.pexels.com/photo/sky-789/"},
                      {"kind", "photo"},
                      {"vid", "pexels-photo:789"},
                      {"transcode", true},
                      {"rung", "p"},
                      {"fit", Json::array({1, "ps"})},
                      {"for", "the stars come out"}}));
    // The hash is handed in here, as a caller that already knows it would do. It equals the hash
    // of the file's content, so the row is the same as one hashed on the spot.
    _register("frog_lagoon/01.mp4", p.clips / "frog_lagoon/01.mp4",
              record({{"url", "https://videos.pexels.com/video-files/321/frog.mp4"},
                      {"src", "pexels"},
                      {"rung", "c"},
                      {"fit", Json::array({0, "rf:banned"})},
                      {"belongs", "no"}}),
              sha_of(10004, 'd'));
    // Filing changes the tables in memory only; this call is what brings the four new rows to
    // disk.
    _save_registry();
    const std::string fixture = kv_test::slurp(fs::path(KV_TEST_DIR) / "fixtures" / "registry_five_clips.json");
    // Stops on an empty fixture, so that the comparison below cannot be made against nothing.
    ASSERT_FALSE(fixture.empty());
    EXPECT_EQ(p.text(), fixture);
    EXPECT_EQ(state().USED_IDS, (TextSet{"pexels:123", "pixabay:456", "pexels-photo:789", "pexels:321"}));

    // Loading the committed file must change nothing. The full rows are trusted without hashing,
    // and both text and time stay, so a load and a save agree on the form of each row.
    set_time(p.clips / "_used_sources.json", 1e9);
    EXPECT_EQ(_load_registry(), (LoadCounts{5, 5, 0}));
    EXPECT_EQ(p.text(), fixture);
    EXPECT_EQ(p.registry_time(), 1e9);
}

// ---- saving ----------------------------------------------------------------------------------------------

TEST(RegistrySave, AFailedSaveSaysSoAndTheNextSaveTriesAgain) {
    Pool p;
    p.clip("a/01.mp4");
    _load_registry();
    const std::string before = p.text();
    // The new row exists only in memory, so the next save has a text that differs from the
    // committed one and must try to write.
    _register("a/02.mp4", p.clip("a/02.mp4", 20001), record({{"url", "https://x.org/2"}}));
    // A folder in the registry's place cannot be replaced, for root too.
    fs::remove(p.clips / "_used_sources.json");
    kv_test::spit(p.clips / "_used_sources.json" / "held", "x");
    const std::string out = said(_save_registry);
    EXPECT_EQ(out.rfind("   registry save failed: ", 0), 0u) << out;
    // The remembered text stands for what was last committed. If a failed save had moved it on,
    // the next one would see no difference and the new row would not reach the disk.
    EXPECT_EQ(state().REGISTRY_TEXT, before);
    // A save that fails has to take its temporary file away with it.
    for (const auto& name : kv::fs::list_dir(p.clips)) EXPECT_FALSE(kv::fs::is_temp_name(name)) << name;
    fs::remove_all(p.clips / "_used_sources.json");
    // Nothing was changed since the failure, so this write happens only because the remembered
    // text is still the old one.
    EXPECT_EQ(said(_save_registry), "");
    EXPECT_TRUE(files_on_disk(p).contains("a/02.mp4"));
}

TEST(RegistrySave, ReplaceRetryOnRefusalsOnly) {
    struct Case {
        const char* name;
        int tries;
        std::vector<int> answers;  // one errno per attempt, 0 for success
        int calls;
        int thrown;  // 0: none
    };
    // EACCES, EBUSY and EPERM are refusals worth another attempt. ENOENT is not: 40 tries are
    // allowed there, yet one call is made. When the tries run out, the error of the last attempt
    // is thrown, so EPERM, EACCES, EBUSY ends in EBUSY.
    const Case cases[] = {
        {"tries 0 still makes one attempt", 0, {EACCES}, 1, EACCES},
        {"refusals, then success", 4, {EACCES, EBUSY, 0}, 3, 0},
        {"every attempt refused: the last refusal", 3, {EPERM, EACCES, EBUSY}, 3, EBUSY},
        {"any other failure at once", 40, {ENOENT}, 1, ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        // The hook supplies the result of each attempt, so no file named a or b is needed. An
        // attempt beyond the listed answers makes at() throw out_of_range, which the handler below
        // does not catch, and so fails the test.
        set_rename_hook([&](const fs::path&, const fs::path&) { return c.answers.at(calls++); });
        int thrown = 0;
        try {
            _replace_retry("a", "b", c.tries, 0);
        } catch (const std::system_error& e) {
            thrown = e.code().value();
        }
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(thrown, c.thrown);
    }
    // The hook is shared by the whole program; left in place, it would answer for the renames of
    // later tests.
    set_rename_hook(nullptr);
}

// ---- filing and spending ---------------------------------------------------------------------------------

TEST(RegistryRegister, RowsOfFifteenFieldsKeepTheirPlace) {
    Pool p;
    p.clip("a/01.mp4", 20000, 'v', T);
    p.clip("b/01.mp4", 20001, 'w', T);
    _load_registry();
    // Filing under a key that already has a row replaces the row where it stands. If it were
    // removed and added again, a/01.mp4 would move behind b/01.mp4.
    _register("a/01.mp4", p.clips / "a/01.mp4", record({{"url", "https://x.org/1"}, {"q", "owls"}}));
    // Counting from 0, the link is field 3 and the query field 12. What the record does not give
    // becomes an empty text, the tier in field 9 included.
    EXPECT_EQ(row("a/01.mp4"), Json::array({20000, T, sha_of(20000, 'v'), "https://x.org/1", "", "", "", "", "",
                                            "", "", "", "owls", "", ""}));
    EXPECT_EQ(keys(), (std::vector<std::string>{"a/01.mp4", "b/01.mp4"}));
    // A record's fields 3 to 8 as it holds them; the grade's tier as a whole number; 11 to 14 as text.
    _register("c/01.mp4", p.clip("c/01.mp4", 20002),
              record({{"tags", 7}, {"fit", Json::array({"2", "ss"})}, {"belongs", true}, {"film", nullptr}}));
    const Json r = row("c/01.mp4");
    // The number 7 given as tags stays a number, while the tier "2" becomes the number 2, the flag
    // true becomes the text "True" and a null film becomes an empty text.
    EXPECT_EQ(r[6], 7);
    EXPECT_EQ(r[9], 2);
    EXPECT_EQ(r[11], "True");
    EXPECT_EQ(r[14], "");
    EXPECT_EQ(state().SIZES.get(20002), "c/01.mp4");

    // A file that is not there makes the call throw before any row is stored, so a failed filing
    // leaves no trace in the table.
    EXPECT_THROW(_register("d/01.mp4", p.clips / "d/missing.mp4", nullptr), std::system_error);
    EXPECT_FALSE(state().FILEINFO.contains("d/01.mp4"));
}

TEST(RegistrySpending, StockIdsAndSpentLinks) {
    struct IdCase {
        const char* url;
        const char* id;
    };
    // The shape of the path decides, not the host: example.org can give a pixabay id. The first
    // digits after /video-files/ count, so 123 wins over the later 456. In
    // 2024/01/01/98765-large.mp4 no accepted shape is found, and Arabic-Indic digits pass as
    // digits.
    const IdCase ids[] = {
        {"https://videos.pexels.com/video-files/123/456-hd_1920_1080_25fps.mp4", "pexels:123"},
        {"https://cdn.pixabay.com/video/2024/01/01/98765-large.mp4", ""},
        {"https://cdn.pixabay.com/video/98765_large.mp4", "pixabay:98765"},
        {"https://example.org/video-55-x/", "pixabay:55"},
        {"https://x.org/video-files/\u0661\u0662/a.mp4", "pexels:\u0661\u0662"},
        {"https://example.org/clip.mp4", ""},
        {"", ""},
    };
    for (const auto& c : ids) EXPECT_EQ(_vid_id(c.url), c.id) << c.url;

    struct SpendCase {
        const char* url;
        const char* vid;
        TextSet urls;
        TextSet used_ids;
    };
    // An empty link is not stored, but its id still is. With no id given, one is derived from the
    // link if its shape allows, and an id that is given is stored as it stands.
    const SpendCase spends[] = {
        {"", "pexels:9", {}, {"pexels:9"}},
        {"https://example.org/clip.mp4", "", {"https://example.org/clip.mp4"}, {}},
        {"https://videos.pexels.com/video-files/5/x.mp4", "", {"https://videos.pexels.com/video-files/5/x.mp4"},
         {"pexels:5"}},
        {"https://images.pexels.com/photos/7/a.jpeg", "pexels-photo:7", {"https://images.pexels.com/photos/7/a.jpeg"},
         {"pexels-photo:7"}},
    };
    for (const auto& c : spends) {
        Pool p;
        _note_spent(c.url, c.vid);
        EXPECT_EQ(state().USED_URLS, c.urls) << c.url;
        EXPECT_EQ(state().USED_IDS, c.used_ids) << c.url;
        // Freeing with the same pair must undo exactly what was noted, including an id that was
        // only derived from the link.
        _free_spent(c.url, c.vid);
        EXPECT_TRUE(state().USED_URLS.empty() && state().USED_IDS.empty()) << c.url;
    }
}

TEST(RegistryPurgeSide, IndexesDroppedOnlyWhileTheyNameTheClip) {
    Pool p;
    // Two identical clips share one hash and one size, so each index can name only one of them:
    // the hash names a/01.mp4, the size b/01.mp4.
    p.clip("a/01.mp4");
    p.clip("b/01.mp4");
    _load_registry();
    const std::string sha = sha_of(20000, 'v');
    // Each of these two calls names the clip the index does not point to, so both must leave the
    // entry alone. Otherwise, purging one twin would hide the other from the duplicate check.
    _drop_hash(sha, "b/01.mp4");
    _drop_size(20000, "a/01.mp4");
    EXPECT_EQ(state().USED_HASH.at(sha), "a/01.mp4");
    EXPECT_EQ(state().SIZES.get(20000), "b/01.mp4");
    _drop_hash(sha, "a/01.mp4");
    _drop_size(20000, "b/01.mp4");
    EXPECT_FALSE(state().USED_HASH.count(sha));
    EXPECT_FALSE(state().SIZES.contains(20000));
    // The result tells whether there was a row to remove, so a second removal of the same key is
    // harmless and answers false.
    EXPECT_TRUE(_remove_row("a/01.mp4"));
    EXPECT_FALSE(_remove_row("a/01.mp4"));
    EXPECT_EQ(keys(), std::vector<std::string>{"b/01.mp4"});
}

// ---- the byte-size check ---------------------------------------------------------------------------------

// A loopback HTTPS server of the test's own, its authority trusted through EPISODE_CA_FILE.
class HeadServer {
  public:
    HeadServer() : tmp_("stockreel-head"), certs_(stock::ensure_certificates(tmp_.path)) {
        server_ = std::make_unique<kv::http::LoopbackServer>(certs_.server, certs_.key);
        auto& s = server_->server();
        s.Get(R"(/len/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            const std::size_t n = std::stoul(req.matches[1]);
            // The length is announced in the header and the provider then gives no bytes. That is
            // enough for a HEAD request, which carries no body.
            res.set_content_provider(n, "video/mp4", [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
        });
        s.Get("/cycle", [this](const httplib::Request&, httplib::Response& res) {
            // Announces 10001 to 11000 in turn and starts over, so only some of the answers can
            // match a clip of the pool.
            const std::size_t n = 10001 + (counter_++ % 1000);
            res.set_content_provider(n, "video/mp4", [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
        });
        s.Get("/none", [](const httplib::Request&, httplib::Response& res) {
            // A chunked answer carries no Content-Length, so the client is left without a size to
            // compare.
            res.set_chunked_content_provider("video/mp4", [](std::size_t, httplib::DataSink& sink) {
                sink.done();
                return true;
            });
        });
        s.Get("/text", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Content-Length", "twenty");
        });
        s.Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        s.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            // Waits longer than the 0.3 seconds that ShortWaits allows. The size announced
            // afterwards is one the pool holds, so an answer of 0 can only come from the wait.
            std::this_thread::sleep_for(std::chrono::milliseconds(900));
            res.set_content_provider(20000, "video/mp4", [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
        });
        server_->start();
        ::setenv("EPISODE_CA_FILE", certs_.ca.c_str(), 1);
        // The variable has to be set before this call, which makes the transport take up the new
        // authority; the destructor does the same after unsetting it.
        cafile_reread();
    }
    ~HeadServer() {
        server_->stop();
        ::unsetenv("EPISODE_CA_FILE");
        cafile_reread();
    }
    std::string url(const std::string& path) const { return server_->url(path); }

  private:
    // Members are built in the order of declaration, and the certificates are made inside this
    // folder, so it has to stand before them.
    kv_test::TempDir tmp_;
    stock::Certificates certs_;
    std::unique_ptr<kv::http::LoopbackServer> server_;
    // Atomic because the server may answer several requests at once on different threads.
    std::atomic<int> counter_{0};
};

// The waits shortened for the test, and back after it.
struct ShortWaits {
    // Initialised before the constructor's body runs, so it holds the values from before the
    // change, and the destructor can put them all back.
    Timings saved = timings();
    ShortWaits() {
        timings().recv_timeout = 0.3;
        timings().connect_tries = 1;
    }
    ~ShortWaits() { timings() = saved; }
};

TEST(RegistryKnownSize, OnlyASizeThePoolHolds) {
    HeadServer server;
    ShortWaits waits;
    Pool p;
    p.clip("a/01.mp4", 20000);
    _load_registry();
    struct Case {
        std::string url;
        std::int64_t size;
    };
    // A size comes back only when the server states it and the pool has a clip of that size: 20000
    // is held, 30000 is not. A missing, unreadable or late length, a 404 and a failed connection
    // all give 0.
    const Case cases[] = {
        {server.url("/len/20000"), 20000},
        {server.url("/len/30000"), 0},
        {server.url("/none"), 0},
        {server.url("/text"), 0},
        {server.url("/missing"), 0},
        {server.url("/slow"), 0},
        {"http://127.0.0.1:1/len/20000", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(_known_size(c.url), c.size) << c.url;
}

TEST(RegistryKnownSize, AgainstTheStockLibrary) {
    stock_test::Library library;
    library.trusted(true);
    Pool p;
    p.clip("a/01.mp4", 20000);
    _load_registry();
    EXPECT_EQ(_known_size(library.url("/blob/20000")), 20000);
    library.plan(R"({"rules": [{"route": "head", "fault": "head_size", "bytes": 20000}]})");
    // The link says 12345 but the server announces 20000, and the announced size is the one that
    // counts.
    EXPECT_EQ(_known_size(library.url("/blob/12345")), 20000);
    library.plan(R"({"rules": [{"route": "head", "fault": "head_size", "bytes": 0}]})");
    EXPECT_EQ(_known_size(library.url("/blob/20000")), 0);
    // Goes over the requests of all three questions, so the size is asked for without fetching a
    // body and under the program's own user agent.
    for (const Json& r : library.requests()) {
        EXPECT_EQ(r["method"], "HEAD");
        EXPECT_EQ(r["User-Agent"], std::string(UA));
    }
    library.trusted(false);
}

TEST(RegistryKnownSize, WorkersAskWhileTheMainThreadRegisters) {
    HeadServer server;
    Pool p;
    _load_registry();
    // Each worker appends to its own vector, so the answers need no lock; they are read only after
    // the threads have been joined.
    std::vector<std::int64_t> answers[4];
    std::atomic<bool> done{false};
    std::vector<std::thread> workers;
    for (auto& mine : answers)
        workers.emplace_back([&] {
            while (!done) mine.push_back(_known_size(server.url("/cycle")));
        });
    for (int i = 0; i < 500; ++i) {
        const std::string rel = "a/" + std::to_string(i) + ".mp4";
        // The hash is handed in, so the loop spends its time on changing the tables the workers
        // read. Sizes run from 10001 to 10500.
        _register(rel, p.clip(rel, 10001 + i), nullptr, "sha");
    }
    done = true;
    for (auto& w : workers) w.join();
    // The server also announces 10501 to 11000, which the pool does not get, so a value outside 0
    // and the registered range would mean a worker read the size index wrongly.
    for (const auto& mine : answers)
        for (std::int64_t a : mine) EXPECT_TRUE(a == 0 || (a >= 10001 && a <= 10500)) << a;
}

}  // namespace
