// The package download against the stand-in feed: the blocks and their progress events, the size and
// fingerprint checks, the transfer's failures, and what is left on disk after each.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "common/fs.h"
#include "common/hash.h"
#include "kvbase/update.h"
#include "support/temp_dir.h"
#include "update_key.h"

namespace {

namespace fs = std::filesystem;
using namespace kvbase::update;
using Json = kv::json::Json;

// Repeatable filler: byte i is (31 * i + 7) % 251, so it starts 7, 38, 69. The pattern repeats
// every 251 bytes, which does not divide the 524288-byte block, so swapped or repeated blocks
// change the fingerprint.
std::string bytes_of(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((31 * i + 7) % 251);
    return s;
}

// Each row downloads over an existing file and checks four things: the result or error, the
// progress lines, the destination and the partial file. A scripted stall and a destination without
// a folder follow.
TEST(UpdateDownload, ChecksWhatArrivesAgainstTheAnnouncement) {
    kv_test::TempDir tmp;
    const update_test::Feed feed(tmp.path / "feed");
    ::setenv("KV_PROGRESS_JSON", "1", 1);
    const std::string million = bytes_of(1000000), mib = bytes_of(1048576);
    // Each temporary stream closes at the end of its statement, so the file is complete before the
    // feed serves it.
    std::ofstream(feed.root() / "million.zip", std::ios::binary) << million;
    // One byte under two full blocks of 524288, to catch a size check that is off by one.
    std::ofstream(feed.root() / "short.zip", std::ios::binary) << mib.substr(0, 1048575);
    std::ofstream(feed.root() / "half.zip", std::ios::binary) << million.substr(0, 500000);
    const std::string sha = kv::hash::sha256_hex(million);
    // An announced fingerprint in capitals must match as well.
    std::string upper = sha;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Differs from the real fingerprint in its first 16 digits, so the 12 digits shown in the
    // error are known: ABCDEF012345.
    const std::string wrong = "ABCDEF0123456789" + sha.substr(16);
    struct Case {
        const char* name;
        std::string path;
        long long size;
        std::string sha;
        Json faults;
        std::string what, why;  // "" when accepted
        // The lines passed to `say`, without the closing "downloaded" line.
        std::vector<std::string> events;
        // True only where the connection breaks mid-transfer. A file that arrives but fails its
        // check is removed.
        bool part_left;
    };
    const std::string url = feed.url("/million.zip");
    // An event needs a full block and an announced size. 1000000 bytes hold one block plus 475712,
    // so one event is sent; 500000 bytes hold none; with size 0 there is no total to report. The
    // endless body is stopped at 1001 bytes, since one byte over the announced 1000 already proves
    // the mismatch.
    const std::vector<Case> cases = {
        {"in full",
         "/million.zip",
         1000000,
         sha,
         nullptr,
         "",
         "",
         {R"(@@KV {"event": "download", "label": "pkg.zip", "done": 524288, "total": 1000000})"},
         false},
        {"no size announced", "/million.zip", 0, upper, nullptr, "", "", {}, false},
        {"one byte short",
         "/short.zip",
         1048576,
         "",
         nullptr,
         "the downloaded file is not the one announced",
         "size 1048575, expected 1048576",
         {R"(@@KV {"event": "download", "label": "pkg.zip", "done": 524288, "total": 1048576})"},
         false},
        {"another fingerprint",
         "/million.zip",
         0,
         wrong,
         nullptr,
         "the downloaded file is not the one announced",
         "sha256 " + sha.substr(0, 12) + "..., expected ABCDEF012345...",
         {},
         false},
        {"404",
         "/nothing.zip",
         0,
         "",
         nullptr,
         "the update could not be downloaded",
         feed.url("/nothing.zip") + " answered HTTP 404",
         {},
         false},
        {"a clean close half-way",
         "/half.zip",
         1000000,
         "",
         nullptr,
         "the downloaded file is not the one announced",
         "size 500000, expected 1000000",
         {},
         false},
        {"cut half-way",
         "/million.zip",
         1000000,
         sha,
         {{"rules", {{{"path", "/million.zip"}, {"fault", "cut"}, {"after", 300000}}}}},
         "the update could not be downloaded",
         "",
         {},
         true},
        {"an endless body",
         "/million.zip",
         1000,
         "",
         {{"rules", {{{"path", "/million.zip"}, {"fault", "endless"}}}}},
         "the downloaded file is not the one announced",
         "size 1001, expected 1000",
         {},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        feed.faults(c.faults.is_null() ? Json::object() : c.faults);
        const fs::path dest = tmp.path / "downloads" / "pkg.zip";
        fs::create_directories(dest.parent_path());
        // An older package is put in place for each row: success must replace it, failure must
        // leave it intact.
        std::ofstream(dest) << "the old package";
        std::vector<std::string> lines;
        const Say say = [&lines](const std::string& line) { lines.push_back(line); };
        try {
            EXPECT_EQ(download(feed.url(c.path), dest.string(), c.size, c.sha, {}, say), dest.string());
            // Reached only when the download was accepted, so a row that expected an error fails
            // here.
            EXPECT_TRUE(c.what.empty());
            EXPECT_EQ(kv_test::slurp(dest), million);
            EXPECT_EQ(lines.back(), "  downloaded pkg.zip (1000000 bytes, sha256 verified)");
            // Taken off so that only progress events remain for the comparison below the try
            // block.
            lines.pop_back();
        } catch (const UpdateError& e) {
            EXPECT_EQ(e.what_text(), c.what);
            // The cut transfer leaves `why` empty in its row, so only the main message is checked
            // there.
            if (!c.why.empty()) {
                EXPECT_EQ(e.why(), c.why);
            }
            // The bytes are collected in the ".part" file, so the old package survives until the
            // new one has passed its checks.
            EXPECT_EQ(kv_test::slurp(dest), "the old package");
        }
        EXPECT_EQ(lines, c.events);
        EXPECT_EQ(fs::exists(dest.string() + ".part"), c.part_left);
        // A leftover partial file would falsify the next row's check.
        fs::remove(dest.string() + ".part");
    }
    // A read that stalls ends the transfer; the bytes that came stay in the partial file.
    const Opener stalls = [](const Request& request, const Piece& piece) {
        // The package transfer must pass its own time limit to the opener.
        EXPECT_EQ(request.timeout, DOWNLOAD_TIMEOUT);
        piece(std::string(1000, 'x'));
        throw OpenFailure(0, "no data for 60000 ms");
    };
    const fs::path dest = tmp.path / "stall.zip";
    try {
        download("https://x/p.zip", dest.string(), 5000, "", stalls);
        ADD_FAILURE() << "accepted";
    } catch (const UpdateError& e) {
        // The address is put in front of the opener's own text.
        EXPECT_EQ(e.why(), "https://x/p.zip: no data for 60000 ms");
        EXPECT_EQ(e.next(), "check the internet connection and run  episode update  again");
    }
    // The partial file must hold all 1000 bytes, so nothing may be lost in a write buffer when the
    // exception passes through.
    EXPECT_EQ(fs::file_size(dest.string() + ".part"), 1000U);
    // No folder part: the file lands in the working folder.
    const fs::path was = fs::current_path();
    // The working folder is process-wide and is restored below, before the temporary folder is
    // removed.
    fs::current_path(tmp.path);
    // The last row's endless fault is still set for /million.zip and would spoil this download.
    feed.faults(Json::object());
    // A bare name has an empty parent path, which must not be treated as a folder to create.
    EXPECT_EQ(download(url, "here.zip", 1000000, sha), "here.zip");
    EXPECT_TRUE(fs::exists(tmp.path / "here.zip"));
    fs::current_path(was);
    ::unsetenv("KV_PROGRESS_JSON");
}

}  // namespace
