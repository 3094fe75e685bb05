// Staging a package: the names it may hold, the product and its version, the base it applies from, and the
// stand-in feed's hostile packages.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/fs.h"
#include "kvbase/config.h"
#include "kvbase/update.h"
#include "support/temp_dir.h"
#include "update_key.h"

namespace {

namespace fs = std::filesystem;
using namespace kvbase::update;
using Json = kv::json::Json;

// A mode of 0 writes no Unix attributes for the entry. Any other value is a full st_mode with its
// file type bits, so 0100755 is an ordinary executable and 0120777 a symbolic link whose target is
// `bytes`.
struct Entry {
    std::string name, bytes;
    unsigned mode = 0;
};

// Starts a fresh archive each time: ZIP_TRUNCATE drops what an earlier case left at `path`, so one
// path can serve a whole table. A failed ASSERT returns from this helper alone, and the calling
// test goes on.
void make_zip(const fs::path& path, const std::vector<Entry>& entries) {
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    for (const Entry& e : entries) {
        // libzip reads the buffer as late as zip_close, so each entry gets its own heap copy, and
        // the final 1 given to zip_source_buffer makes libzip free it. The extra byte avoids a
        // malloc of 0 for an empty entry.
        void* copy = std::malloc(e.bytes.size() + 1);
        std::memcpy(copy, e.bytes.data(), e.bytes.size());
        const zip_int64_t at = zip_file_add(z, e.name.c_str(), zip_source_buffer(z, copy, e.bytes.size(), 1),
                                            ZIP_FL_OVERWRITE | ZIP_FL_ENC_RAW);
        ASSERT_GE(at, 0);
        // For Unix entries the mode sits in the upper 16 bits of the external attributes, hence
        // the shift.
        if (e.mode) zip_file_set_external_attributes(z, at, 0, ZIP_OPSYS_UNIX, e.mode << 16);
    }
    ASSERT_EQ(zip_close(z), 0);
}

std::string line(const std::string& v) {
    return "#!/bin/sh\nVERSION = \"" + v + "\"\n";
}

class UpdateStage : public ::testing::Test {
  protected:
    void SetUp() override {
        // The installed copy this package is staged for.
        fs::create_directories(tmp.path / "installed");
        installed("1.4.2");
        // The program folder is set outside the fixture object and would outlast this test, so
        // TearDown has to clear it again.
        kvbase::config::set_program_dir_for_tests((tmp.path / "installed").string());
    }
    void TearDown() override { kvbase::config::set_program_dir_for_tests(""); }
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before stage() reads it.
    void installed(const std::string& v) { std::ofstream(tmp.path / "installed" / "episode") << line(v); }
    kv_test::TempDir tmp;
};

TEST_F(UpdateStage, WhatAPackageMayHoldAndBe) {
    const fs::path root = tmp.path / "root", zip = tmp.path / "p.zip";
    const Entry product{"Korvane/program/episode", line("1.5"), 0100755};
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        std::string version;
        std::string what, why;  // "" when staged
    };
    const std::string safe = "the update zip is not safe to unpack";
    const std::string no_product = "the update package does not hold the product";
    // The near misses mark the edges of each rule. `a..b.txt` has two dots but no dot-dot segment,
    // so it passes, and so does an entry outside Korvane once the product is there. Versions are
    // compared as text: 1.5 is not 1.5.0. A list, or a manifest with a byte order mark, names no
    // base, for a base of 9 would otherwise be refused on a 1.4.2 copy. The last case is refused
    // for its folder name, not for differing from 1.5.
    const std::vector<Case> cases = {
        {"the product", {product, {"Korvane/a..b.txt", "ok"}, {"Outside/x.txt", "x"}}, "1.5", "", ""},
        {"dot dot",
         {product, {"Korvane/../../x", "x"}},
         "1.5",
         safe,
         "it names paths outside its folder: Korvane/../../x"},
        {"backslashes", {product, {"..\\x", "x"}}, "1.5", safe, "it names paths outside its folder: ..\\x"},
        {"absolute",
         {product, {"/kv-escape", "x"}},
         "1.5",
         safe,
         "it names paths outside its folder: /kv-escape"},
        {"a link",
         {product, {"Korvane/program/link", "/etc/passwd", 0120777}},
         "1.5",
         safe,
         "it holds a symbolic link: Korvane/program/link"},
        {"no program",
         {{"Korvane/readme.txt", "x"}},
         "1.5",
         no_product,
         "no Korvane/program/episode inside it"},
        {"another top",
         {{"Other/program/episode", line("1.5")}},
         "1.5",
         no_product,
         "no Korvane/program/episode inside it"},
        {"no version line",
         {{"Korvane/program/episode", "echo\n"}},
         "1.5",
         "the update package carries a different version than announced",
         "the package says ?, the version file says 1.5"},
        {"another form",
         {product},
         "1.5.0",
         "the update package carries a different version than announced",
         "the package says 1.5, the version file says 1.5.0"},
        {"applies from a newer base",
         {product, {"Korvane/UPDATE.json", R"({"applies_from": "1.4.3"})"}},
         "1.5",
         "this update needs a newer full install than this one",
         "it applies from version 1.4.3 and this copy is 1.4.2"},
        {"applies from this base",
         {product, {"Korvane/UPDATE.json", R"({"applies_from": " 1.4.2 "})"}},
         "1.5",
         "",
         ""},
        {"applies from an empty base",
         {product, {"Korvane/UPDATE.json", R"({"applies_from": 0})"}},
         "1.5",
         "",
         ""},
        {"a manifest that is a list",
         {product, {"Korvane/UPDATE.json", R"([{"applies_from": "9"}])"}},
         "1.5",
         "",
         ""},
        {"a manifest with a mark",
         {product, {"Korvane/UPDATE.json", "\xEF\xBB\xBF{\"applies_from\": \"9\"}"}},
         "1.5",
         "",
         ""},
        {"a version that names no folder",
         {product},
         "../x",
         safe,
         "its version '../x' cannot name a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Something already staged for this version goes; other versions stay.
        fs::create_directories(root / "tools" / "_update" / "1.5" / "old");
        fs::create_directories(root / "tools" / "_update" / "1.4" / "kept");
        make_zip(zip, c.entries);
        try {
            // Both outcomes are checked against `what`: a package staged against expectation fails
            // on the next line, and one refused against expectation fails in the handler, where
            // the error text is compared with "".
            const std::string top = stage(zip.string(), c.version, root.string());
            EXPECT_TRUE(c.what.empty());
            EXPECT_EQ(top, (root / "tools" / "_update" / c.version / "Korvane").string());
            EXPECT_FALSE(fs::exists(root / "tools" / "_update" / "1.5" / "old"));
            // The mask leaves the permission bits alone, so the 0755 stored in the zip must come
            // out exactly, with no bit lost to the umask.
            EXPECT_EQ(fs::status(fs::path(top) / "program" / "episode").permissions() & fs::perms::all,
                      fs::perms(0755));
        } catch (const UpdateError& e) {
            EXPECT_EQ(e.what_text(), c.what);
            EXPECT_EQ(e.why(), c.why);
        }
        EXPECT_TRUE(fs::exists(root / "tools" / "_update" / "1.4" / "kept"));
        // A version that cannot name a folder is refused before any clearing, so even the old 1.5
        // staging is still there.
        if (c.version == "../x") {
            EXPECT_TRUE(fs::exists(root / "tools" / "_update" / "1.5" / "old"));
        }
    }
    EXPECT_FALSE(fs::exists(tmp.path / "x"));
    // Joining an absolute path with std::filesystem drops the left side, so an unchecked
    // `/kv-escape` would land here and not under the root.
    EXPECT_FALSE(fs::exists("/kv-escape"));
    // An installed copy whose version cannot be read counts as 0.
    fs::remove(tmp.path / "installed" / "episode");
    // Any base above 0 shows the fallback: 0.1 would suit the 1.4.2 copy but is too new once the
    // installed file is gone.
    make_zip(zip, {product, {"Korvane/UPDATE.json", R"({"applies_from": "0.1"})"}});
    try {
        stage(zip.string(), "1.5", root.string());
        ADD_FAILURE() << "staged";
    } catch (const UpdateError& e) {
        EXPECT_EQ(e.why(), "it applies from version 0.1 and this copy is 0");
    }
}

TEST_F(UpdateStage, TheFeedsHostilePackages) {
    const fs::path root = tmp.path / "root";
    struct Case {
        const char* kind;
        std::string what;
    };
    for (const Case& c : std::vector<Case>{{"damaged", "the update is not a zip file"},
                                           {"not_zip", "the update is not a zip file"},
                                           {"symlink", "the update zip is not safe to unpack"},
                                           {"dotdot", "the update zip is not safe to unpack"},
                                           {"no_product", "the update package does not hold the product"}}) {
        const fs::path zip = tmp.path / (std::string(c.kind) + ".zip");
        // Stops the test if the tool made no package, since stage() would then be judged on a file
        // that is not there.
        ASSERT_EQ(
            kv::proc::run({update_test::FEED, "hostile", "--kind", c.kind, "--out", zip.string()}, {}).code,
            0);
        try {
            stage(zip.string(), "9.9.9", root.string());
            ADD_FAILURE() << c.kind;
        } catch (const UpdateError& e) {
            // The short text alone is compared; the detail is printed on a mismatch to show which
            // check refused the package.
            EXPECT_EQ(e.what_text(), c.what) << c.kind << ": " << e.why();
        }
    }
}

TEST(UpdateStageParts, SafeRelativePathsAndVersions) {
    // Two dots inside a name, an inner backslash and outer spaces are all accepted; it is a whole
    // `..` segment that is refused.
    for (const char* ok : {"program/episode", "a..b", "  program\\x  "}) EXPECT_TRUE(_safe_rel(ok)) << ok;
    // Covers blank names, `..` with either separator, rooted paths, a server share, and drive
    // letters, including `D:x`, which has no slash at all.
    for (const char* bad :
         {"", "   ", "..\\x", "a/../b", "\\x", "/x", "\\\\server\\share\\x", "C:\\x", "D:x"})
        EXPECT_FALSE(_safe_rel(bad)) << bad;
    kv_test::TempDir tmp;
    // A package without a readable product gives "?", unlike an installed copy, which counts as 0.
    EXPECT_EQ(_version_at(tmp.path.string()), "?");
    fs::create_directories(tmp.path / "program");
    std::ofstream(tmp.path / "program" / "episode") << line("2.1");
    EXPECT_EQ(_version_at(tmp.path.string()), "2.1");
    // A tree with no UPDATE.json gives an empty object and no error, so a package without a
    // manifest needs no special case.
    EXPECT_EQ(read_update_info(tmp.path.string()), Json::object());
}

}  // namespace
