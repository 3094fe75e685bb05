/*
 * Exercises the file helpers against real files: atomic writes, lenient text reading, path
 * joining, temporaries and their sweeping, installed copies, the link guard and scratch folders.
 * The fixture gives each of its tests a new folder, and listing that folder afterwards shows
 * whether a helper left anything behind. The write guard and the scratch root are settings that
 * persist between calls, so the tests that set them clear them again with an empty path.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>

#include "common/clock.h"
#include "common/fs.h"

namespace fs = std::filesystem;

namespace {

class FsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so it needs a writable buffer, and dir is
        // taken from it only afterwards.
        std::string templ = (fs::temp_directory_path() / "kv_fs_XXXXXX").string();
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        dir = templ;
    }
    void TearDown() override { fs::remove_all(dir); }
    // The stream is a temporary that closes at the end of the statement, so the bytes can be read
    // back on return. It truncates an existing file in place and keeps its inode, which the hard
    // link test relies on.
    void put(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }
    fs::path dir;
};

TEST_F(FsTest, AtomicWriteCreatesAndReplacesWithoutLeavingTheTemporary) {
    fs::path target = dir / "state.json";
    kv::fs::atomic_write(target, "one");
    EXPECT_EQ(kv::fs::read_bytes(target), "one");
    // The length is passed because the literal would otherwise end at its NUL, after "two".
    kv::fs::atomic_write(target, std::string("two\0bytes", 9));
    EXPECT_EQ(kv::fs::read_bytes(target), std::string("two\0bytes", 9));
    EXPECT_EQ(kv::fs::list_dir(dir), std::vector<std::string>{"state.json"});

    kv::fs::AtomicWriteOptions named;
    named.temp_path = dir / "state.json.1234.part";
    named.fsync = true;
    kv::fs::atomic_write(target, "three", named);
    EXPECT_EQ(kv::fs::list_dir(dir), std::vector<std::string>{"state.json"});
    EXPECT_EQ(kv::fs::read_bytes(target), "three");
    EXPECT_FALSE(kv::fs::exists(named.temp_path));

    kv::fs::AtomicWriteOptions secret;
    secret.mode = 0600;
    kv::fs::atomic_write(dir / "key", "k", secret);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "key").c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    kv::fs::AtomicWriteOptions parents;
    parents.make_parents = true;
    kv::fs::atomic_write(dir / "a" / "b" / "c.txt", "deep", parents);
    EXPECT_EQ(kv::fs::read_bytes(dir / "a" / "b" / "c.txt"), "deep");
}

TEST_F(FsTest, AtomicWriteFailureThrowsAndRemovesTheTemporary) {
    // A non-empty folder in the target's place makes every rename fail.
    fs::create_directories(dir / "busy" / "inside");
    // Three tries 1 ms apart keep the test short, and the fixed suffix makes the temporary's name
    // predictable: "busy.new" must appear in the error and be gone afterwards.
    kv::fs::AtomicWriteOptions retry;
    retry.attempts = 3;
    retry.retry_delay = 0.001;
    retry.temp_suffix = ".new";
    try {
        kv::fs::atomic_write(dir / "busy", "x", retry);
        FAIL() << "no error";
    } catch (const std::system_error& e) {
        EXPECT_NE(std::string(e.what()).find("busy.new"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(kv::fs::exists(dir / "busy.new"));

    // Parent folders are created only on request through make_parents, so by default a missing one
    // is an error.
    EXPECT_THROW(kv::fs::atomic_write(dir / "missing" / "x.txt", "x"), std::system_error);
    kv::fs::AtomicWriteOptions same;
    // A temporary with the same path as the target leaves nothing to rename, so the call refuses
    // it.
    same.temp_path = dir / "t";
    EXPECT_THROW(kv::fs::atomic_write(dir / "t", "x", same), std::system_error);
}

TEST_F(FsTest, MtimeIsFractionalSecondsOrMinusOne) {
    EXPECT_EQ(kv::fs::mtime(dir / "missing"), -1.0);
    EXPECT_EQ(kv::fs::mtime(""), -1.0);
    fs::path file = dir / "f";
    put(file, "x");
    // The first entry is the access time and the second the modification time, in seconds and
    // nanoseconds: 500000000 ns is the .5 expected below, which a double holds exactly.
    struct timespec times[2] = {{1234567890, 500000000}, {1234567890, 500000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    EXPECT_DOUBLE_EQ(kv::fs::mtime(file), 1234567890.5);
    put(dir / "g", "y");
    EXPECT_NEAR(kv::fs::mtime(dir / "g"), kv::clock::now_seconds(), 60.0);
}

TEST(FsDecode, BadBytesBecomeOneReplacementPerMaximalSequence) {
    // Expected values from a lenient UTF-8 decode ("replace") of the same bytes.
    const std::string R = "\xEF\xBF\xBD";
    // A cut but so far valid sequence counts once: e2 82 gives one replacement. Where the second
    // byte can't follow the first, every byte counts alone: after ed only 80 to 9f may come, so ed
    // a0 80 gives three. Decoding then resumes at the offending byte, which is why "(" survives.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"ok", "ok"},
        {"\xff", R},
        {"a\xc3", "a" + R},
        {"\xc3(", R + "("},
        {"\xe2\x82", R},
        {"\xe2\x82(", R + "("},
        {"\xed\xa0\x80", R + R + R},
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
        {"\xf0\x9f\x98", R},
        {"\xf4\x90\x80\x80", R + R + R + R},
        {"\xc0\xaf", R + R},
        {"\xe0\x80\xaf", R + R + R},
        {"\x80\x80", R + R},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
    };
    for (const auto& [in, want] : cases)
        EXPECT_EQ(kv::fs::decode_utf8(in), want) << "input size " << in.size();
}

TEST_F(FsTest, ReadTextDecodesAndUnifiesLineEnds) {
    // The input mixes all line ends: "\r\n" and a lone "\r" each become one "\n", so "\r\r\n"
    // becomes two. By default the byte order mark is kept and ff is replaced.
    put(dir / "t.txt", "\xEF\xBB\xBFone\r\ntwo\rthree\r\r\nfour\xff\n");
    EXPECT_EQ(kv::fs::read_text(dir / "t.txt"), "\xEF\xBB\xBFone\ntwo\nthree\n\nfour\xEF\xBF\xBD\n");

    kv::fs::ReadTextOptions raw;
    raw.universal_newlines = false;
    raw.replace_invalid = false;
    raw.strip_bom = true;
    EXPECT_EQ(kv::fs::read_text(dir / "t.txt", raw), "one\r\ntwo\rthree\r\r\nfour\xff\n");

    std::string why;
    // Failure is a result without a value, which keeps it apart from an empty file, whose result
    // holds an empty string.
    EXPECT_FALSE(kv::fs::read_text(dir / "none.txt", {}, &why));
    EXPECT_NE(why.find("none.txt"), std::string::npos);
    EXPECT_FALSE(kv::fs::read_bytes(dir, &why));  // a folder is not a file

    // Whole files, whatever their stat says: one larger than a read buffer, one the kernel sizes as 0.
    std::string big(300001, 'x');
    // Varying letters among the x's make a lost or swapped chunk visible, which a uniform string
    // would hide.
    for (std::size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>('a' + i % 26);
    put(dir / "big.txt", big);
    EXPECT_EQ(kv::fs::read_bytes(dir / "big.txt"), big);
    put(dir / "empty.txt", "");
    EXPECT_EQ(kv::fs::read_bytes(dir / "empty.txt"), "");
    const auto status = kv::fs::read_bytes("/proc/self/status");
    ASSERT_TRUE(status);
    EXPECT_NE(status->find("Name:"), std::string::npos);
}

TEST(FsJoin, JoinsAsAFileSystemPathWould) {
    // The standard path operator is the reference. An absolute right side replaces the left, an
    // empty right side adds a slash ("/w/ep" gives "/w/ep/"), and dots stay as written ("a/.." and
    // "b" give "a/../b").
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"ep", "plan"}, {"/w/ep/", "plan"},  {"", "plan"},
        {"/w/ep", ""},  {"/w/ep", "/abs/x"}, {"/", "x"},
        {"a/..", "b"},  {"a/.", "b/c.txt"},  {"ep", "NARRATION SCRIPT.txt"},
        {"", ""}};
    for (const auto& [a, b] : cases)
        EXPECT_EQ(kv::fs::join(a, b), (fs::path(a) / b).string()) << a << " + " << b;
}

TEST_F(FsTest, LookingHelpers) {
    put(dir / "a", "12345");
    fs::create_directory(dir / "sub");
    std::vector<std::string> names = kv::fs::list_dir(dir);
    // Compared as sets, so the order of the listing does not matter.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), (std::set<std::string>{"a", "sub"}));
    std::string why;
    // An empty list is also what an empty folder gives; only the reason tells the two apart.
    EXPECT_TRUE(kv::fs::list_dir(dir / "none", &why).empty());
    EXPECT_FALSE(why.empty());

    EXPECT_EQ(kv::fs::file_size(dir / "a"), 5);
    EXPECT_EQ(kv::fs::file_size(dir / "none"), -1);
    EXPECT_TRUE(kv::fs::exists(dir / "sub"));
    EXPECT_TRUE(kv::fs::is_dir(dir / "sub"));
    EXPECT_FALSE(kv::fs::is_file(dir / "sub"));
    EXPECT_TRUE(kv::fs::is_file(dir / "a"));
    EXPECT_FALSE(kv::fs::exists(dir / "none"));

    kv::fs::ensure_dir(dir / "x" / "y");
    kv::fs::ensure_dir(dir / "x" / "y");  // already there
    EXPECT_TRUE(kv::fs::is_dir(dir / "x" / "y"));
    // A regular file already holds the name, so no folder can be made there, unlike the repeated
    // call above.
    EXPECT_THROW(kv::fs::ensure_dir(dir / "a"), std::system_error);
}

}  // namespace

namespace {

TEST_F(FsTest, TemporaryNamesAreUniqueAndAKilledWritersAreSweptAway) {
    const fs::path target = dir / "plan.json";
    const fs::path a = kv::fs::temp_name(target), b = kv::fs::temp_name(target);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.parent_path(), dir);
    EXPECT_TRUE(kv::fs::is_temp_name(a.filename().string())) << a;
    // The leading dot and the numbers are both optional, but a known marker must be there.
    for (const char* name : {".plan.json.kvtmp-99999999-3", ".montager.kvinstall", "spec.json.kvtmp",
                             "state.json.tmp-4242-4243"})
        EXPECT_TRUE(kv::fs::is_temp_name(name)) << name;
    // Near misses: "notes-1-2.txt" has the numbers without a marker, and "my.kvtmp-notes" has the
    // marker followed by something other than numbers.
    for (const char* name : {"plan.json", ".hidden", "notes-1-2.txt", "my.kvtmp-notes"})
        EXPECT_FALSE(kv::fs::is_temp_name(name)) << name;

    // Leftovers of another writer go, in sub-folders too; this process's own and other files stay.
    fs::create_directories(dir / "plan");
    // The first number is the writer's process id. 99999999 lies above the highest pid Linux can
    // give out (4194304), so that writer can't be running.
    put(dir / "plan" / ".spans.json.kvtmp-99999999-3", "half");
    put(dir / ".montager.kvinstall", "half");
    put(dir / "keep.txt", "mine");
    // The name came from temp_name, so it carries this process's id, and that is what spares it
    // from the sweep.
    put(a, "being written by this process");
    auto removed = kv::fs::remove_stale_temporaries(dir);
    EXPECT_EQ(removed.size(), 2u);
    EXPECT_FALSE(fs::exists(dir / "plan" / ".spans.json.kvtmp-99999999-3"));
    EXPECT_TRUE(fs::exists(dir / "keep.txt"));
    EXPECT_TRUE(fs::exists(a));

    // Beside writers that may still run, only the leftovers of those that have ended go: pid 1 runs.
    put(dir / ".07.wav.kvtmp-1-5", "a take on its way");
    put(dir / "plan" / ".spans.json.kvtmp-99999999-4", "half");
    // With true, a leftover goes only when its writer has ended, so the result lists the one file
    // with the impossible pid.
    removed = kv::fs::remove_stale_temporaries(dir, true);
    EXPECT_EQ(removed, std::vector<fs::path>{dir / "plan" / ".spans.json.kvtmp-99999999-4"});
    EXPECT_TRUE(fs::exists(dir / ".07.wav.kvtmp-1-5"));
}

TEST_F(FsTest, InstallCopyMakesAFileOfItsOwnAndRewritesOnlyWhatDiffers) {
    const fs::path source = dir / "tool", target = dir / "ep" / "tool";
    fs::create_directories(dir / "ep");
    put(source, "#!/bin/sh\necho one\n");
    ::chmod(source.c_str(), 0755);
    // An earlier install's hard link is replaced by a copy.
    ASSERT_EQ(::link(source.c_str(), target.c_str()), 0);
    // The link already has the right bytes, mode and date, so comparing contents alone would find
    // nothing to do; the shared inode must count as a difference.
    EXPECT_TRUE(kv::fs::install_copy(source, target));
    struct stat s {
    }, t{};
    ASSERT_EQ(::stat(source.c_str(), &s), 0);
    ASSERT_EQ(::stat(target.c_str(), &t), 0);
    EXPECT_NE(s.st_ino, t.st_ino);
    EXPECT_EQ(t.st_mode & 0777, 0755u);
    EXPECT_EQ(t.st_mtim.tv_sec, s.st_mtim.tv_sec);  // the copy carries the source's date
    EXPECT_FALSE(kv::fs::install_copy(source, target));
    struct stat again {};
    ASSERT_EQ(::stat(target.c_str(), &again), 0);
    // An unchanged inode shows that the second call left the file in place instead of swapping in
    // an equal copy.
    EXPECT_EQ(again.st_ino, t.st_ino);
    // This writes in place, so a target still linked to the source would change the source too.
    put(target, "edited");
    EXPECT_EQ(*kv::fs::read_bytes(source), "#!/bin/sh\necho one\n");
    EXPECT_TRUE(kv::fs::install_copy(source, target));
    EXPECT_EQ(*kv::fs::read_bytes(target), "#!/bin/sh\necho one\n");
    EXPECT_EQ(kv::fs::list_dir(dir / "ep"), std::vector<std::string>{"tool"});
}

TEST_F(FsTest, TheWriteGuardRefusesALinkOutOfTheFolder) {
    const fs::path ep = dir / "ep", outside = dir / "outside.txt";
    fs::create_directories(ep / "notes");
    put(outside, "theirs");
    // Three links: out.txt leads to a file outside ep, in.txt to one inside it, and up to the
    // folder above ep.
    fs::create_symlink(outside, ep / "out.txt");
    put(ep / "notes" / "real.txt", "old");
    fs::create_symlink(ep / "notes" / "real.txt", ep / "in.txt");
    fs::create_directory_symlink(dir, ep / "up");
    kv::fs::set_write_guard(ep);
    EXPECT_THROW(kv::fs::atomic_write(ep / "out.txt", "x"), kv::fs::LinkOutside);
    // new.txt is no link itself, but its parent is: the path resolves to dir/new.txt, so the
    // folders on the way are checked too.
    EXPECT_THROW(kv::fs::atomic_write(ep / "up" / "new.txt", "x"), kv::fs::LinkOutside);
    EXPECT_THROW(kv::fs::install_copy(outside, ep / "out.txt"), kv::fs::LinkOutside);
    EXPECT_EQ(*kv::fs::read_bytes(outside), "theirs");
    kv::fs::atomic_write(ep / "in.txt", "new");
    // A link that stays inside is followed: it remains a link and the file it points to receives
    // the bytes.
    EXPECT_TRUE(fs::is_symlink(ep / "in.txt"));
    EXPECT_EQ(*kv::fs::read_bytes(ep / "notes" / "real.txt"), "new");
    kv::fs::atomic_write(dir / "beside.txt", "not guarded");  // outside the folder: not its business
    // The result is the resolved destination, so the expected path is resolved too, in case the
    // temporary folder is itself reached through a link.
    EXPECT_EQ(kv::fs::link_outside(ep / "out.txt", ep), fs::weakly_canonical(outside));
    EXPECT_FALSE(kv::fs::link_outside(ep / "in.txt", ep));
    // An empty path switches the guard off, which later writes in this process depend on.
    kv::fs::set_write_guard({});
    kv::fs::atomic_write(ep / "out.txt", "x");  // without the guard the link itself is replaced
    EXPECT_EQ(*kv::fs::read_bytes(outside), "theirs");
}

TEST_F(FsTest, ScratchFoldersLiveUnderTheRootAndAreEmptiedThere) {
    kv::fs::set_scratch_root(dir / "scratch");
    const fs::path a = kv::fs::make_scratch_folder("kv_parity_");
    EXPECT_EQ(a.parent_path(), dir / "scratch");
    put(a / "ep1_p1.txt", "x");
    // The count is of entries directly under the root: the folder with its file counts as one.
    EXPECT_EQ(kv::fs::empty_scratch_root(), 1);
    EXPECT_TRUE(kv::fs::list_dir(dir / "scratch").empty());
    kv::fs::set_scratch_root({});
    const fs::path b = kv::fs::make_scratch_folder("kv_spans_");
    EXPECT_EQ(b.parent_path(), fs::temp_directory_path());
    // Without a root the folder lies outside dir, where TearDown would not reach it.
    fs::remove_all(b);
}

}  // namespace
