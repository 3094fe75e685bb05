/*
 * Feeds rows to _write_credits through state().FILEINFO and checks the two files it leaves in the
 * clips folder, a JSON ledger and a readable text, together with its answer: the libraries in use
 * that ask for a credit. The expected text comes from fixture files or stands in the test and is
 * compared whole in most places, so order, spacing and line ends count. The sources table can be
 * passed in, so a test can make a library ask for a credit on its own copy and leave SOURCES
 * alone.
 */
#include "toolkit/stockreel/registry/credits.h"

#include <array>
#include <string>

#include <gtest/gtest.h>

#include "toolkit/stockreel/accounts_fixture.h"
#include "toolkit/stockreel/registry/registry.h"

using namespace stockreel;
using accounts_test::Accounts;
using accounts_test::Json;
using accounts_test::row;
using accounts_test::Texts;
namespace fs = std::filesystem;

namespace {

class Credits : public Accounts {
  protected:
    std::string json() const { return kv_test::slurp(clips / "_credits.json"); }
    std::string text() const { return kv_test::slurp(clips / "_CREDITS.txt"); }
    static std::string fixture(const std::string& name) {
        return kv_test::slurp(fs::path(KV_TEST_DIR) / "fixtures" / "accounts" / name);
    }
};

// The rows go in out of folder order, and one folder name holds UTF-8 bytes beyond ASCII.
TEST_F(Credits, ASmallRegistryGivesBothCommittedFiles) {
    auto& f = state().FILEINFO;
    f.set("c02_otter/01.mp4", row(15, 2, "pexels", "https://www.pexels.com/video/otter-1/"));
    f.set("Reeds/01.mp4", row(15, 1, "pixabay", "https://pixabay.com/videos/reeds-2/"));
    f.set("c02_otter/02.mp4", row(11, 1, "pixabay", "https://pixabay.com/videos/otter-3/"));
    f.set("c01_a_very_long_folder_name_indeed/01.mp4", row(11, 1, "pexels", "https://www.pexels.com/video/4/"));
    f.set("c03_h\xc3\xa9ron/01.mp4", row(6, "", "", ""));           // found on disk: no library recorded
    f.set("c03_h\xc3\xa9ron/02.mp4", row(11, 1, "vimeo", "https://v/5"));  // a library not among the sources
    EXPECT_EQ(_write_credits(), Texts{});
    EXPECT_EQ(json(), fixture("credits.json"));
    EXPECT_EQ(text(), fixture("CREDITS.txt"));
}

TEST_F(Credits, EdgeLedgers) {
    // An empty registry.
    EXPECT_EQ(_write_credits(), Texts{});
    EXPECT_EQ(json(), "{\n \"version\": 1,\n \"clips\": []\n}");
    EXPECT_EQ(text(), "FOOTAGE PROVENANCE - Episode7\nEvery clip in this episode, and the library it came from.\n\n"
                      "\nATTRIBUTION REQUIRED: none - no source used here asks for a credit\n\n");
    // Five and four fields.
    state().FILEINFO.set("a/01.mp4", row(5, "", "pexels"));
    // The library is the fifth field, so a row of four has none: the clip is listed as unknown,
    // with a fixed licence text in place of one from the table.
    state().FILEINFO.set("a/02.mp4", row(4));
    _write_credits();
    const Json doc = kv::json::parse(json());
    EXPECT_EQ(doc["clips"][0].dump(), R"({"clip":"a/01.mp4","source":"pexels","page":"","licence":")" +
                                          std::string(SOURCES[0].licence) + "\"}");
    EXPECT_EQ(doc["clips"][1].dump(),
              R"({"clip":"a/02.mp4","source":"unknown","page":"","licence":"recorded before provenance was kept"})");

    // A library that asks for a credit is named, only while one of its clips is in the pool.
    std::array<Licence, 3> sources = SOURCES;
    sources[1].attrib = true;  // pixabay
    EXPECT_EQ(_write_credits(sources), Texts{});
    state().FILEINFO.set("b/01.mp4", row(6, "", "pixabay", "p"));
    EXPECT_EQ(_write_credits(sources), Texts{"pixabay"});
    EXPECT_NE(text().find("\nATTRIBUTION REQUIRED: pixabay\n\n"), std::string::npos);
}

TEST_F(Credits, AnUnwritableTextFileKeepsTheNewLedgerAndSaysSo) {
    state().FILEINFO.set("a/01.mp4", row(6, "", "pexels", "p"));
    // A folder that holds something cannot be replaced by a file, so writing the text must fail.
    fs::create_directories(clips / "_CREDITS.txt" / "held");
    std::array<Licence, 3> sources = SOURCES;
    sources[0].attrib = true;
    std::vector<std::string> answer{"x"};
    const std::string out = printed_by([&] { answer = _write_credits(sources); });
    // The pexels clip is in the pool and its source now asks for a credit, so a full success would
    // answer pexels. Starting from "x" shows that the empty answer came from the call.
    EXPECT_EQ(answer, Texts{});
    EXPECT_EQ(out.rfind("   credits file not written: ", 0), 0u) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
    EXPECT_NE(json().find("\"a/01.mp4\""), std::string::npos);
}

}  // namespace
