/*
 * Checks listing and reading of zip members against a small archive that the fixture builds with
 * libzip itself. SetUp writes four entries in a known order: a short file, a folder, a long
 * document and an empty file. The tests then compare names, sizes, contents and the byte cap, and
 * look for a reason whenever a call gives nothing.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <zip.h>

#include <deque>
#include <fstream>

#include "common/zip.h"

namespace fs = std::filesystem;

namespace {

struct ZipTest : ::testing::Test {
    fs::path dir, archive;
    // 3014 bytes: 3000 filler letters and a 14-character tail. The tests use this size as the cap
    // that just fits and one less as the cap that fails.
    const std::string document = std::string(3000, 'd') + "<w:t>end</w:t>";

    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kv_zip_XXXXXX").string();
        dir = mkdtemp(pattern.data());
        archive = dir / "kit.docx";
        int error = 0;
        zip_t* z = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        ASSERT_NE(z, nullptr);
        add(z, "[Content_Types].xml", "<Types/>");
        // The folder is an entry of its own and is listed as "word/", which is why four members
        // are expected.
        zip_dir_add(z, "word", 0);
        add(z, "word/document.xml", document);
        add(z, "empty.txt", "");
        // The archive is written to disk here, so the test bodies must not run before this has
        // succeeded.
        ASSERT_EQ(zip_close(z), 0);
    }
    void TearDown() override { fs::remove_all(dir); }

    // libzip reads the buffers only when the archive is closed, so they stay here until then.
    std::deque<std::string> buffers;
    void add(zip_t* z, const char* name, const std::string& data) {
        // A deque leaves its existing elements where they are when it grows, so the pointers given
        // to libzip stay valid. A vector could move the strings, and short ones keep their
        // characters inside the object.
        const std::string& kept = buffers.emplace_back(data);
        zip_source_t* src = zip_source_buffer(z, kept.data(), kept.size(), 0);
        ASSERT_GE(zip_file_add(z, name, src, ZIP_FL_OVERWRITE), 0);
    }
};

TEST_F(ZipTest, ListsMembersInArchiveOrder) {
    const auto members = kv::zip::list(archive);
    ASSERT_TRUE(members);
    ASSERT_EQ(members->size(), 4u);
    EXPECT_EQ((*members)[0].name, "[Content_Types].xml");
    EXPECT_EQ((*members)[1].name, "word/");
    EXPECT_EQ((*members)[2].name, "word/document.xml");
    EXPECT_EQ((*members)[2].size, document.size());
    EXPECT_EQ((*members)[3].size, 0u);
}

TEST_F(ZipTest, ReadsAMemberWithinTheCap) {
    std::string why;
    // The cap is inclusive: a member of exactly 3014 bytes is read in full.
    const auto exact = kv::zip::read_member(archive, "word/document.xml", document.size(), &why);
    ASSERT_TRUE(exact) << why;
    EXPECT_EQ(*exact, document);

    // An empty member fits a cap of 0 and gives an engaged optional holding "", which is distinct
    // from a failure.
    const auto empty = kv::zip::read_member(archive, "empty.txt", 0);
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, "");
}

TEST_F(ZipTest, FailuresGiveNothingAndAReason) {
    fs::path garbage = dir / "garbage.zip";
    std::ofstream(garbage) << "this is not a zip archive";
    struct Case {
        const char* label;
        fs::path path;
        std::string member;
        std::uint64_t cap;
        const char* reason_part;
    };
    // The two archives that cannot be opened are asked for "x", a name that plays no part because
    // opening fails first.
    const Case cases[] = {
        {"over the cap", archive, "word/document.xml", document.size() - 1, "more than the allowed"},
        {"missing member", archive, "word/missing.xml", 1000, "no member"},
        {"names are exact", archive, "Word/document.xml", 1000, "no member"},
        {"missing archive", dir / "absent.zip", "x", 1000, "cannot open"},
        {"not a zip", garbage, "x", 1000, "cannot open"},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_FALSE(kv::zip::read_member(c.path, c.member, c.cap, &why)) << c.label;
        EXPECT_NE(why.find(c.reason_part), std::string::npos) << c.label << ": " << why;
    }
    std::string why;
    EXPECT_FALSE(kv::zip::list(garbage, &why));
    EXPECT_FALSE(why.empty());
}

TEST_F(ZipTest, ReadsEveryMemberInDirectoryOrder) {
    std::string why;
    // The cap applies to each member and not to their sum: the contents total 8 + 3014 = 3022
    // bytes, and a cap of 3014 still passes.
    const auto all = kv::zip::read_all(archive, document.size(), &why);
    ASSERT_TRUE(all) << why;
    // The size is asserted before the loop indexes the result, since a shorter list would be read
    // past its end.
    ASSERT_EQ(all->size(), 4u);
    const std::pair<const char*, std::string> want[] = {{"[Content_Types].xml", "<Types/>"},
                                                        {"word/", ""},
                                                        {"word/document.xml", document},
                                                        {"empty.txt", ""}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ((*all)[i].name, want[i].first);
        EXPECT_EQ((*all)[i].data, want[i].second);
    }
    // One member over the cap fails the whole archive.
    EXPECT_FALSE(kv::zip::read_all(archive, document.size() - 1, &why));
    EXPECT_NE(why.find("word/document.xml holds"), std::string::npos) << why;
    EXPECT_FALSE(kv::zip::read_all(dir / "absent.zip", 1000));
}

}  // namespace
