// Filling the chapter times into kit documents the build factory makes, and the documents of a folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <zip.h>

#include <fmt/format.h>

#include "common/json.h"
#include "common/proc.h"
#include "common/zip.h"
#include "factory/build_kit.h"
#include "support/capture.h"
#include "support/temp_dir.h"
#include "toolkit/chaptermark/kitfill.h"
#include "toolkit/chaptermark/kitfill_internal.h"

namespace {

namespace fs = std::filesystem;
using kv::json::Json;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Gives each test its own temporary folder. `kit` is just a path inside it: nothing exists there
// until a test writes a document, through `factory_kit` or `write_docx`.
class KitFill : public ::testing::Test {
  protected:
    kv_test::TempDir dir{"kv-kitfill"};
    fs::path kit = dir.path / "Episode7_YouTube_Kit.docx";

    // The factory's kit document for `n` chapters: one "@@TS%d@@  <title>" line each.
    fs::path factory_kit(int n, const fs::path& where) {
        // With `n` of 0 the array stays empty and the factory writes a kit without a token, which
        // the "Bare" document further down relies on.
        Json chapters = Json::array();
        for (int k = 0; k < n; ++k) chapters.push_back(Json{{"title", fmt::format("Part {}", k + 1)}});
        factory::build_kit::write_docx(where, factory::build_kit::document_xml(
                                                  Json{{"titleRecommended", "The Salt Marsh"}}, chapters, 7));
        return where;
    }
    // Entry k reads as k minutes and k seconds, so `times(16)` runs from 0:00 to 15:15. No two
    // entries are alike, so a token filled from the wrong index shows in the text.
    static std::vector<std::string> times(int n) {
        std::vector<std::string> t;
        for (int k = 0; k < n; ++k) t.push_back(fmt::format("{}:{:02d}", k, k));
        return t;
    }
    // An absent member comes back as the text "<missing>", so a comparison fails with something
    // readable in place of an empty optional.
    static std::string member(const fs::path& p, const std::string& name) {
        return kv::zip::read_member(p, name, 1 << 26).value_or("<missing>");
    }
    // What fill_docx printed, and what it answered.
    std::pair<std::string, bool> fill(const fs::path& p, const std::vector<std::string>& t) {
        kv_test::CapturedStdout captured;
        // The call has its own statement, so `take()` collects the text after `fill_docx` has
        // printed it.
        const bool done = chaptermark::fill_docx(p, t);
        return {captured.take(), done};
    }
};

TEST_F(KitFill, FillsEveryTokenOfTheFactorysKit) {
    // Sixteen chapters bring two-digit tokens: @@TS1@@ and @@TS10@@ share a beginning, and a fill
    // that matched less than the whole token would garble the later ones.
    factory_kit(16, kit);
    // Read before the fill, because the fill replaces the document under the same path.
    const auto before = *kv::zip::read_all(kit, 1 << 26);
    EXPECT_EQ(fill(kit, times(16)), std::make_pair(std::string("  filled 16 timestamps into "
                                                               "Episode7_YouTube_Kit.docx\n"),
                                                   true));
    const std::string doc = member(kit, "word/document.xml");
    // The angle brackets pin the whole text of the element, so leftovers of a token on either side
    // would fail the check.
    EXPECT_THAT(doc, HasSubstr(">0:00  Part 1<"));
    EXPECT_THAT(doc, HasSubstr(">15:15  Part 16<"));
    EXPECT_THAT(doc, ::testing::Not(HasSubstr("@@TS")));

    // Every member in its order with its bytes, the document part aside, each one DEFLATE-compressed.
    const auto after = *kv::zip::read_all(kit, 1 << 26);
    // An ASSERT, since the loop below indexes `before` with positions taken from `after`.
    ASSERT_EQ(after.size(), before.size());
    zip_t* z = zip_open(kit.c_str(), ZIP_RDONLY, nullptr);
    ASSERT_NE(z, nullptr);
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].name, before[i].name);
        // The document part is meant to differ and was checked above; for it, just the name and
        // the position are compared.
        if (after[i].name != "word/document.xml") {
            EXPECT_EQ(after[i].data, before[i].data) << after[i].name;
        }
        zip_stat_t st;
        ASSERT_EQ(zip_stat_index(z, i, 0, &st), 0);
        EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE) << after[i].name;
    }
    // Closes the archive without writing anything back to it.
    zip_discard(z);
    // The new archive is built under the kit's name plus ".tmp" and then renamed over the kit, so
    // a successful fill leaves no such file.
    EXPECT_FALSE(fs::exists(kit.string() + ".tmp"));
    // A reader of the format opens it whole.
    const auto check =
        kv::proc::run({"python3", "-c",
                       "import sys, zipfile\n"
                       "z = zipfile.ZipFile(sys.argv[1])\n"
                       "assert z.testzip() is None\n"
                       "for n in ('[Content_Types].xml', '_rels/.rels', 'word/document.xml'):\n"
                       "    z.read(n)\n"
                       "print('ok')\n",
                       kit.string()});
    // `testzip` checks the stored checksums. A failed assert or a missing member ends the script
    // before it prints, so "ok" alone means that all of it passed.
    EXPECT_EQ(check.output, "ok\n");
}

TEST_F(KitFill, TokensTwiceOrBeyondTheChaptersAndNone) {
    // Two times cover the indexes 0 and 1. Both copies of @@TS0@@ are filled, @@TS16@@ has no time
    // and stays, and the printed number is 2 although three places in the text changed.
    factory::build_kit::write_docx(kit, "<w:t>@@TS0@@ and @@TS0@@, @@TS1@@, @@TS16@@</w:t>");
    EXPECT_EQ(fill(kit, times(2)).first, "  filled 2 timestamps into Episode7_YouTube_Kit.docx\n");
    EXPECT_EQ(member(kit, "word/document.xml"), "<w:t>0:00 and 0:00, 1:01, @@TS16@@</w:t>");

    // No token: not touched, nothing printed, not counted.
    const std::string bytes = kv_test::slurp(kit);
    // The document still holds @@TS16@@ here. A token without a time for it counts as no token, so
    // the answer is false and the file keeps its bytes.
    EXPECT_EQ(fill(kit, times(2)), std::make_pair(std::string(), false));
    EXPECT_EQ(kv_test::slurp(kit), bytes);
    EXPECT_EQ(fill(factory_kit(0, dir.path / "Bare_YouTube_Kit.docx"), times(3)),
              std::make_pair(std::string(), false));
}

TEST_F(KitFill, FaultsLeaveTheDocumentAsItWas) {
    const fs::path no_doc = dir.path / "NoDoc_YouTube_Kit.docx";
    {
        int error = 0;
        // A valid archive that lacks word/document.xml. Its token sits in another member, where it
        // must not be filled.
        zip_t* z = zip_open(no_doc.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        const std::string text = "@@TS0@@";
        // The 0 leaves `text` owned by this block, and libzip reads the buffer at `zip_close`, so
        // `text` has to live until then.
        zip_file_add(z, "word/other.xml", zip_source_buffer(z, text.data(), text.size(), 0), 0);
        ASSERT_EQ(zip_close(z), 0);
    }
    const fs::path latin = dir.path / "Latin_YouTube_Kit.docx";
    // The byte e9 is an accented e in Latin-1, but followed by "<" it is not valid UTF-8, so this
    // document part cannot be read as text.
    factory::build_kit::write_docx(latin, "<w:t>@@TS0@@ caf\xe9</w:t>");
    const fs::path not_zip = dir.path / "Plain_YouTube_Kit.docx";
    kv_test::spit(not_zip, "@@TS0@@ is not an archive");
    for (const fs::path& p : {no_doc, latin, not_zip}) {
        const std::string bytes = kv_test::slurp(p);
        const auto [printed, done] = fill(p, times(1));
        EXPECT_FALSE(done);
        // The reason after the colon differs between the three documents, so the fixed beginning
        // is what gets compared.
        EXPECT_THAT(printed, StartsWith("  could not update " + p.filename().string() + " : ")) << printed;
        EXPECT_EQ(kv_test::slurp(p), bytes);
    }

    // A refused rename: the line, the document unchanged, the new archive left beside it.
    factory_kit(2, kit);
    const std::string bytes = kv_test::slurp(kit);
    // `rename_over` is a replaceable hook that outlives this test. The real one is kept here and
    // put back before the checks, so later tests rename normally.
    const auto rename = chaptermark::internal::rename_over;
    chaptermark::internal::rename_over = [](const fs::path& from, const fs::path& to) {
        throw fs::filesystem_error("held by another program", from, to,
                                   std::make_error_code(std::errc::permission_denied));
    };
    const auto [printed, done] = fill(kit, times(2));
    chaptermark::internal::rename_over = rename;
    EXPECT_FALSE(done);
    EXPECT_THAT(printed, StartsWith("  could not update Episode7_YouTube_Kit.docx : "));
    EXPECT_THAT(printed, HasSubstr("held by another program"));
    EXPECT_EQ(kv_test::slurp(kit), bytes);
    // The archive left behind is complete and filled: the failure struck at the last step, after
    // all the writing was done.
    EXPECT_THAT(member(kit.string() + ".tmp", "word/document.xml"), HasSubstr("0:00  Part 1"));
}

TEST_F(KitFill, TheFoldersKitDocuments) {
    // Three of these count as kits. The match ignores case, and it passes over the "~$" lock file,
    // a leftover ".tmp" and a name without the "_YouTube_Kit" ending.
    for (const char* name : {"episode7_youtube_KIT.DOCX", "B_YouTube_Kit.docx", "A_YouTube_Kit.docx",
                             "~$Episode7_YouTube_Kit.docx", "Episode7_YouTube_Kit.docx.tmp", "Kit.docx"})
        kv_test::spit(dir.path / name, "x");
    // A folder with a fitting name must be passed over too.
    fs::create_directories(dir.path / "C_YouTube_Kit.docx");
    std::vector<std::string> names;
    for (const auto& p : chaptermark::kit_documents(dir.path)) names.push_back(p.filename().string());
    // B was written before A, so this order shows that the list is sorted and does not follow
    // creation.
    EXPECT_EQ(names, (std::vector<std::string>{"A_YouTube_Kit.docx", "B_YouTube_Kit.docx",
                                               "episode7_youtube_KIT.DOCX"}));
}

}  // namespace
