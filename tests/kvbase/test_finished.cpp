// The finished folder: its names, and bringing it up to date from an episode folder (film linked or copied,
// subtitles, the report, the upload text), rewriting only what changed and touching nothing of the episode.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <map>

#include "common/fs.h"
#include "kvbase/finished.h"
#include "kvbase/finished_internal.h"
#include "support/temp_dir.h"

namespace fin = kvbase::finished;
namespace fs = std::filesystem;
using kv_test::slurp;
using kv_test::spit;

namespace {

const fs::path FIXTURE = fs::path(KV_TEST_DIR) / "fixtures" / "finished";
const std::string UPLOAD = "YOUTUBE - COPY THIS INTO THE UPLOAD PAGE.txt";

// Two names with the same inode on one file system are the same file, which is how the tests tell
// a hard link from a copy. A path that cannot be read gives 0.
ino_t inode(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Every entry under a folder with its modification time (nanoseconds) and inode.
std::map<std::string, std::pair<long long, ino_t>> snapshot(const fs::path& root) {
    std::map<std::string, std::pair<long long, ino_t>> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        struct stat st {};
        ::lstat(e.path().c_str(), &st);
        // The time shows a rewrite in place and the inode shows a replacement. Making a hard link
        // changes neither for the film, so linking it leaves the episode's snapshot equal.
        out[e.path().lexically_relative(root).string()] = {
            st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec, st.st_ino};
    }
    return out;
}

// An episode folder with a rendered film, its subtitles, both reports and an upload text file, and a
// workspace beside it.
struct Episode {
    // Declared first because the paths below are built from it. The workspace is only named here,
    // not created, so a test can see whether make brought it into being.
    kv_test::TempDir tmp{"finished"};
    fs::path ep = tmp.path / "ep";
    fs::path out = ep / "output";
    fs::path ws = tmp.path / "ws";
    fs::path upload = ep / UPLOAD;
    Episode() {
        spit(out / "episode_video.mkv", "the film");
        // The CRLF line ends are deliberate input: the placed subtitles are expected with plain
        // LF.
        spit(out / "episode_final.srt", "1\r\n00:00:00,000 --> 00:00:02,000\r\nThe reeds lean.\r\n");
        // copy_file creates no parent folders, so it runs after the writes into the same output
        // folder.
        fs::copy_file(FIXTURE / "footage_report.txt", out / "footage_report.txt");
        fs::copy_file(FIXTURE / "verify_report.txt", out / "verify_report.txt");
        spit(upload, "Reeds at Dusk\n\nTHUMBNAIL PROMPT\nCinematic\n");
    }
    std::optional<fin::Finished> make(const fs::path& kit = {}) {
        // An empty kit stands for the episode's own upload text here, so a test of a truly empty
        // path has to call fin::make itself.
        return fin::make(ep, ws, 3, "Reeds at Dusk", kit.empty() ? upload : kit);
    }
    fs::path dir() const { return ws / "FINISHED FILMS" / "Episode 3 - Reeds at Dusk"; }
};

// Makes every hard link fail as one across file systems would.
int cross_device(const char*, const char*) {
    // Follows the contract of link(): -1 with the reason in errno, where EXDEV means the two paths
    // lie on different file systems.
    errno = EXDEV;
    return -1;
}
// The replaced call is shared state, so the destructor puts linking back even when a failed ASSERT
// leaves the scope early. Otherwise later tests would get copies too.
struct NoLinks {
    NoLinks() { fin::set_link_call(cross_device); }
    ~NoLinks() { fin::set_link_call(nullptr); }
};

}  // namespace

TEST(Finished, NamesOfTheFolderAndTheFilm) {
    // 100 characters: the cut at 80 leaves the 78 letters and " .", and that tail is then
    // stripped, so 78 remain. Stripping before the cut would leave the dot in place.
    const std::string hundred = std::string(78, 'a') + " ." + std::string(20, 'b');
    std::string e_acute;
    for (int i = 0; i < 100; ++i) e_acute += "\xC3\xA9";
    // White space is collapsed and trimmed before forbidden characters go, so "a : b" keeps two
    // spaces and ": a" keeps a leading one. The fallback is used when nothing is left. A control
    // character that counts as white space, such as \x1f, becomes a space, while \x01 vanishes.
    const std::vector<std::pair<std::string, std::string>> names = {
        {"  Reeds   at Dusk  ", "Reeds at Dusk"},
        {"What: the sea?", "What the sea"},
        {"a : b", "a  b"},
        {": a", " a"},
        {"Dusk...", "Dusk"},
        {"Dusk . .", "Dusk"},
        {"Reeds | Dusk", "Reeds  Dusk"},
        {"a\xC2\xA0"
         "b\tc\nd\x1f"
         "e",
         "a b c d e"},  // Python's white space, the no-break space included
        {"a\x01"
         "b",
         "ab"},
        {hundred, std::string(78, 'a')},
        {e_acute, e_acute.substr(0, 160)},  // 80 characters, not bytes
        {"", "FALLBACK"},
        {"<>:\"/\\|?*", "FALLBACK"},
        {" . ", "FALLBACK"},
    };
    for (const auto& [text, want] : names) EXPECT_EQ(fin::safe_name(text, "FALLBACK"), want) << text;

    const fs::path W = "/w";
    // The limit of 80 covers the whole folder name: "Episode 3 - " takes 12 characters, which
    // leaves 68 for the topic. A topic with nothing usable drops the dash as well.
    const std::vector<std::pair<std::string, std::string>> folders = {
        {"Reeds at Dusk", "Episode 3 - Reeds at Dusk"},
        {"", "Episode 3"},
        {"???", "Episode 3"},
        {"Reeds | Dusk", "Episode 3 - Reeds  Dusk"},
        {std::string(70, 'x') + " yyyyy", "Episode 3 - " + std::string(68, 'x')},  // the prefix counts
    };
    for (const auto& [topic, want] : folders)
        EXPECT_EQ(fin::folder_for(W, 3, topic), W / "FINISHED FILMS" / want) << topic;
}

TEST(Finished, NoFilmOrNoWorkspaceMakesNothing) {
    Episode e;
    fs::remove(e.out / "episode_video.mkv");
    fs::create_directories(e.out / "episode_video.mkv");  // a folder is no film
    EXPECT_EQ(e.make(), std::nullopt);
    EXPECT_FALSE(fs::exists(e.ws));
    fs::remove(e.out / "episode_video.mkv");
    // A proper film is back, so the empty workspace path is the one reason left for the next call
    // to make nothing.
    spit(e.out / "episode_video.mkv", "film");
    EXPECT_EQ(fin::make(e.ep, "", 3, "Reeds at Dusk", e.upload), std::nullopt);
}

TEST(Finished, TheFirstCallAndASecondThatChangesNothing) {
    Episode e;
    const auto before = snapshot(e.ep);
    const auto r = e.make();
    ASSERT_TRUE(r);
    const fs::path d = e.dir();
    EXPECT_EQ(r->dir, d);
    EXPECT_EQ(r->film, d / "Reeds at Dusk.mkv");
    EXPECT_EQ(r->how, "link");
    // The order is part of the result: film, subtitles, report, upload text.
    EXPECT_EQ(r->files, (std::vector<fs::path>{d / "Reeds at Dusk.mkv", d / "Reeds at Dusk.srt",
                                               d / "REPORT.txt", d / UPLOAD}));
    EXPECT_EQ(inode(r->film), inode(e.out / "episode_video.mkv"));
    EXPECT_EQ(slurp(d / "Reeds at Dusk.srt"), "1\n00:00:00,000 --> 00:00:02,000\nThe reeds lean.\n");
    EXPECT_EQ(slurp(d / "REPORT.txt"), slurp(FIXTURE / "REPORT.txt"));
    EXPECT_EQ(slurp(d / UPLOAD), slurp(e.upload));
    EXPECT_EQ(snapshot(e.ep), before);  // the episode folder is left as it was

    const auto placed = snapshot(e.ws);
    const auto again = e.make();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->how, "link");
    EXPECT_EQ(again->files, r->files);
    // Folders are in the snapshot too, so even a temporary file made and removed in the finished
    // folder would show through that folder's time.
    EXPECT_EQ(snapshot(e.ws), placed);  // nothing written, no time moved
}

TEST(Finished, ARenderOrNewReportsRewriteOnlyWhatChanged) {
    Episode e;
    const auto first = e.make();
    ASSERT_TRUE(first);
    const fs::path d = e.dir();
    const auto placed = snapshot(e.ws);

    // A re-render writes a new film file: it is linked anew, the unchanged subtitles stay as they are.
    fs::remove(e.out / "episode_video.mkv");
    // The old name has to be removed first. Writing in place would change the inode that both
    // folders share, and the finished film would change without being linked anew.
    spit(e.out / "episode_video.mkv", "the new film");
    spit(e.out / "footage_report.txt", "Shots: 4\n");
    const auto r = e.make();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->how, "link");
    EXPECT_EQ(inode(r->film), inode(e.out / "episode_video.mkv"));
    EXPECT_EQ(slurp(r->film), "the new film");
    const auto now = snapshot(e.ws);
    // c_str() keeps the braced list all const char*, as deducing its type requires; each item then
    // converts to a string.
    for (const std::string name : {"Reeds at Dusk.srt", UPLOAD.c_str()}) {
        const std::string key = (d / name).lexically_relative(e.ws).string();
        EXPECT_EQ(now.at(key), placed.at(key)) << name;
    }
    // Only the start is compared, because the voice section follows; the closing "====" is the top
    // of its heading.
    EXPECT_TRUE(slurp(d / "REPORT.txt")
                    .starts_with(std::string(78, '=') +
                                 "\n  THE FOOTAGE - every shot, what plays and what is said\n" +
                                 std::string(78, '=') + "\n\nShots: 4\n\n===="));

    // Only the voice report: only its section.
    fs::remove(e.out / "footage_report.txt");
    ASSERT_TRUE(e.make());
    // The whole file is compared here, so a leftover of the footage section would fail.
    EXPECT_EQ(slurp(d / "REPORT.txt"),
              std::string(78, '=') + "\n  THE VOICE - every line checked against its own transcript\n" +
                  std::string(78, '=') + "\n\n" +
                  "Chunks: 2   Passed: 2   Needs review: 0   Accepted on their best take: "
                  "0\n\n01  ok  The reeds lean.\n02  ok  The heron waits.\n");

    // No report left (one empty, one gone): the older REPORT.txt stays and is not named.
    const std::string older = slurp(d / "REPORT.txt");
    // A report of nothing but white space counts as empty.
    spit(e.out / "verify_report.txt", "  \n\n");
    const auto none = e.make();
    ASSERT_TRUE(none);
    EXPECT_EQ(slurp(d / "REPORT.txt"), older);
    EXPECT_EQ(std::count(none->files.begin(), none->files.end(), d / "REPORT.txt"), 0);
}

TEST(Finished, NoUploadTextFileAndNoSubtitles) {
    for (const fs::path& kit : {fs::path(""), fs::path("/no/such/file.txt")}) {
        Episode e;
        fs::remove(e.out / "episode_final.srt");
        const auto r = fin::make(e.ep, e.ws, 3, "Reeds at Dusk", kit);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->files, (std::vector<fs::path>{e.dir() / "Reeds at Dusk.mkv", e.dir() / "REPORT.txt"}))
            << kit;
        // The episode folder still holds its upload text, so this shows that make takes the path
        // it is given and does not look for the file itself.
        EXPECT_FALSE(fs::exists(e.dir() / UPLOAD));
        EXPECT_FALSE(fs::exists(e.dir() / "Reeds at Dusk.srt"));
    }
}

TEST(Finished, AFilmThatCannotBeLinkedIsCopied) {
    Episode e;
    fs::permissions(e.out / "episode_video.mkv", fs::perms(0640));
    // The first entry is the access time and the second the modification time. The old date and
    // odd nanoseconds let the checks below tell a preserved time from a fresh or rounded one.
    struct timespec old_times[2] = {{1000000000, 5}, {1200000000, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (e.out / "episode_video.mkv").c_str(), old_times, 0), 0);
    {
        const NoLinks no_links;
        const auto r = e.make();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->how, "copy");
        EXPECT_NE(inode(r->film), inode(e.out / "episode_video.mkv"));
        EXPECT_EQ(slurp(r->film), "the film");
        struct stat st {};
        ASSERT_EQ(::stat(r->film.c_str(), &st), 0);
        // The mask drops the file type bits, leaving the permissions set above.
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(st.st_mtim.tv_sec, 1200000000);
        EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
        EXPECT_EQ(e.make()->how, "copy");  // a copy is never the episode's own film: copied again
    }
    // Once links work again, the copy is replaced by a second name.
    const auto r = e.make();
    // The copy has the same content but another inode, and that alone is enough to have it
    // replaced.
    EXPECT_EQ(r->how, "link");
    EXPECT_EQ(inode(r->film), inode(e.out / "episode_video.mkv"));
}

TEST(Finished, AFilmOnAnotherFileSystemIsCopied) {
    struct stat a {
    }, b{};
    if (::stat("/dev/shm", &b) != 0) GTEST_SKIP() << "no /dev/shm";
    Episode e;
    ASSERT_EQ(::stat(e.ep.c_str(), &a), 0);
    // On a single file system the link would succeed and the copy path would not run.
    if (a.st_dev == b.st_dev) GTEST_SKIP() << "/dev/shm is on the episode's own file system";
    const kv_test::TempDir shm_root{"finished"};  // only for a unique name under /dev/shm
    const fs::path ws = fs::path("/dev/shm") / shm_root.path.filename();
    struct Gone {
        fs::path p;
        // Runs on a failed ASSERT as well, since the workspace lies outside any TempDir. The
        // error_code overload reports failure without throwing from the destructor.
        ~Gone() {
            std::error_code ec;
            fs::remove_all(p, ec);
        }
    } gone{ws};
    const auto r = fin::make(e.ep, ws, 3, "Reeds at Dusk", e.upload);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->how, "copy");
    EXPECT_EQ(slurp(r->film), "the film");
}

TEST(Finished, AFailedLinkAndCopyKeepTheOldFilm) {
    kv_test::TempDir t{"finished"};
    spit(t.path / "old.mkv", "the old film");
    // With no source file both the link and the copy fail; the error reaches the caller and the
    // film already in place must survive.
    EXPECT_THROW(fin::_place_film(t.path / "missing.mkv", t.path / "old.mkv"), std::system_error);
    EXPECT_EQ(slurp(t.path / "old.mkv"), "the old film");
    EXPECT_EQ(kv::fs::list_dir(t.path), std::vector<std::string>{"old.mkv"});  // no temporary left behind
    EXPECT_FALSE(fin::_same(t.path / "missing.mkv", t.path / "old.mkv"));
}

TEST(Finished, TextFilesReadAndRewrittenAsText) {
    kv_test::TempDir t{"finished"};
    const fs::path p = t.path / "a.txt";
    // One input for several rules: the byte order mark stays, CRLF and a lone CR both become LF,
    // and the invalid byte \xFF becomes U+FFFD, written EF BF BD.
    spit(p, "\xEF\xBB\xBFone\r\ntwo\rthree\xFF\n");
    EXPECT_EQ(fin::_read(p), "\xEF\xBB\xBFone\ntwo\nthree\xEF\xBF\xBD\n");
    EXPECT_EQ(fin::_read(t.path / "missing.txt"), "");

    spit(p, "one\r\ntwo\n");
    // False means nothing was written, so the CRLF is still on disk afterwards. Once the text
    // really differs, the file is written with LF throughout.
    EXPECT_FALSE(fin::_write_if_changed(p, "one\ntwo\n"));  // the same text in other line ends
    EXPECT_EQ(slurp(p), "one\r\ntwo\n");
    EXPECT_TRUE(fin::_write_if_changed(p, "one\ntwo\nthree\n"));
    EXPECT_EQ(slurp(p), "one\ntwo\nthree\n");
    // \xE9 alone is invalid UTF-8 and would read as U+FFFD, the very text wanted next. The file
    // must still be rewritten, so comparing the decoded texts is not enough.
    spit(p, "caf\xE9\n");  // saved by hand in another encoding
    EXPECT_TRUE(fin::_write_if_changed(p, "caf\xEF\xBF\xBD\n"));
    EXPECT_EQ(slurp(p), "caf\xEF\xBF\xBD\n");
    EXPECT_TRUE(fin::_write_if_changed(t.path / "new.txt", "x\n"));
    EXPECT_EQ(slurp(t.path / "new.txt"), "x\n");
}

TEST(Finished, AFilmMadeAgainOnPurposeBringsEveryTextAnew) {
    Episode e;
    ASSERT_TRUE(e.make());
    const fs::path d = e.dir();
    // Moving the times back an hour makes a rewrite show as a strictly later time, however quickly
    // the test runs.
    for (const auto& f : fs::directory_iterator(d))
        fs::last_write_time(f.path(), fs::last_write_time(f.path()) - std::chrono::hours(1));
    const auto before = snapshot(e.ws);
    // A forced render: a new film, the same subtitles and upload text. Every text goes in again beside it.
    fs::remove(e.out / "episode_video.mkv");
    spit(e.out / "episode_video.mkv", "the forced film");
    // The last argument forces the rewrite; without it, unchanged subtitles and upload text keep
    // their times and inodes.
    const auto r = fin::make(e.ep, e.ws, 3, "Reeds at Dusk", e.upload, true);
    ASSERT_TRUE(r);
    const auto now = snapshot(e.ws);
    for (const std::string name : {"Reeds at Dusk.srt", "REPORT.txt", UPLOAD.c_str()}) {
        const std::string key = (d / name).lexically_relative(e.ws).string();
        EXPECT_GT(now.at(key).first, before.at(key).first) << name;
    }
    EXPECT_EQ(slurp(d / "Reeds at Dusk.srt"), "1\n00:00:00,000 --> 00:00:02,000\nThe reeds lean.\n");
}

TEST(Finished, ThePlacedSubtitlesHoldNoControlCharacter) {
    // The explicit length 17 carries the text past its NUL, where a plain literal would end. A tab
    // becomes a space, while the other control characters are dropped without one; CRLF becomes
    // LF.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {std::string("The reeds\0 lean.\n", 17), "The reeds lean.\n"},
        {"A\x01\x1b\x7f heron\r\nwaits.\n", "A heron\nwaits.\n"},
        {"Tab\there.\n", "Tab here.\n"},
        {"Next\xc2\x85line \xc3\xa9t\xc3\xa9.\n", "Nextline \xc3\xa9t\xc3\xa9.\n"},  // U+0085 goes, é stays
    };
    for (const auto& [cue, want] : cases) {
        Episode e;
        // The number and timing lines are already in their final form, so a difference can come
        // from the cue text alone.
        spit(e.out / "episode_final.srt", "1\n00:00:00,000 --> 00:00:02,000\n" + cue);
        ASSERT_TRUE(e.make());
        EXPECT_EQ(slurp(e.dir() / "Reeds at Dusk.srt"), "1\n00:00:00,000 --> 00:00:02,000\n" + want) << want;
    }
}
