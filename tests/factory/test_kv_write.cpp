// The package module: part names, a package written and read back, and what finishing it leaves.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "common/fs.h"
#include "factory/kv_write.h"
#include "support/temp_dir.h"

namespace stdfs = std::filesystem;
using factory::kv_write::Json;
namespace kw = factory::kv_write;

namespace {
using kv_test::TempDir;

// Parent folders are made on the way, so a test can write into a folder that does not exist yet,
// as the builder case does with factory/builder.
void write(const stdfs::path& p, const std::string& text) {
    kv::fs::AtomicWriteOptions o;
    o.make_parents = true;
    kv::fs::atomic_write(p, text, o);
}
}  // namespace

// The part index counts from zero and the number in the name from one, without padding: index 9 of
// episode 12 gives ep12_p10.txt.
TEST(KvWrite, PartFilenameCountsPartsFromOne) {
    EXPECT_EQ(kw::part_filename(7, 0), "ep7_p1.txt");
    EXPECT_EQ(kw::part_filename(7, 2), "ep7_p3.txt");
    EXPECT_EQ(kw::part_filename(12, 9), "ep12_p10.txt");
}

// The test lays down the part files and tables itself, then calls write_package in the same
// folder, so the read back also shows that write_package leaves those files as they were.
TEST(KvWrite, PackageWrittenAndReadBackIsEqual) {
    TempDir tmp;
    stdfs::path plan = tmp.path / "Episode4" / "plan";
    kw::Package pkg;
    pkg.number = 4;
    // The two parts differ on purpose: the first has a two-byte UTF-8 character and no final
    // newline, the second a CRLF and a final newline. The script check below depends on both.
    pkg.parts_text = {"CHUNK 1\nOne caf\xc3\xa9 body.\n\nCHUNK 2\nTwo.",
                      "CHUNK 3\r\nThree, kept byte for byte.\n"};
    pkg.spans = Json::parse(R"([{"start": 1, "name": "Owl", "queries": ["owl", "owl night"]}])");
    pkg.zones = Json::parse(R"([{"name": "forest", "start": 1, "queries": ["forest"]}])");
    pkg.chapters = Json::parse(R"([{"title": "Start", "chunk": 1}])");
    pkg.kit = Json::parse(R"({"epLabel": "Episode 4 - Owls", "hook": "h\u00e9"})");
    pkg.footage_rules = Json::parse(R"({"ban_words": ["city"]})");
    kv::fs::ensure_dir(plan);
    for (std::size_t i = 0; i < pkg.parts_text.size(); ++i)
        write(plan / kw::part_filename(4, static_cast<int>(i)), pkg.parts_text[i]);
    auto dump1 = [](const Json& v) { return kv::json::dumps(v, {1, true, std::nullopt, false}) + "\n"; };
    write(plan / kw::SPANS_FILE, dump1(pkg.spans));
    write(plan / kw::ZONES_FILE, dump1(pkg.zones));
    write(plan / kw::CHAPTERS_FILE, dump1(pkg.chapters));
    write(plan / kw::KIT_FILE, dump1(pkg.kit));
    write(plan / kw::FOOTAGE_RULES_FILE, dump1(pkg.footage_rules));

    Json manifest = Json::parse(R"({"topic": "Owls", "episode_number": 4, "writer": "paste"})");
    // The empty last argument means no builder folder, which is why the build program compared
    // below is the fixed launcher.
    kw::write_package(plan, pkg, kw::Shape{}, Json::object(), manifest, "");

    // Here read_package is given the number of parts directly; the other tests give it a Shape,
    // whose parts list supplies the count.
    kw::Package back = kw::read_package(plan, 4, std::size_t{2});
    EXPECT_EQ(back.parts_text, pkg.parts_text);
    EXPECT_EQ(back.spans, pkg.spans);
    EXPECT_EQ(back.zones, pkg.zones);
    EXPECT_EQ(back.chapters, pkg.chapters);
    EXPECT_EQ(back.kit, pkg.kit);
    EXPECT_EQ(back.footage_rules, pkg.footage_rules);

    // Joining adds a newline only where a part lacks one: "Two." gains one before CHUNK 3, while
    // the second part keeps its single final newline. The CRLF passes through unchanged.
    EXPECT_EQ(*kv::fs::read_bytes(plan / kw::SCRIPT_FILE),
              "CHUNK 1\nOne caf\xc3\xa9 body.\n\nCHUNK 2\nTwo.\nCHUNK 3\r\nThree, kept byte for byte.\n");
    // The members stay in the order they were given (topic, episode_number, writer), not in
    // alphabetical order, and the text ends with a newline.
    EXPECT_EQ(*kv::fs::read_bytes(plan / kw::MANIFEST_FILE),
              "{\n \"topic\": \"Owls\",\n \"episode_number\": 4,\n \"writer\": \"paste\"\n}\n");
    // Without a builder the build program is the fixed launcher, executable and free of paths.
    EXPECT_EQ(*kv::fs::read_bytes(plan / kw::BUILD_FILE), kw::BUILD_LAUNCHER);
    struct stat st {};
    ASSERT_EQ(::stat((plan / kw::BUILD_FILE).c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);
}

TEST(KvWrite, ReadsExactlyTheShapesPartsAndNoneLeftFromALongerSplit) {
    TempDir tmp;
    // Four part files lie in the folder while the shape below has three parts, as after an episode
    // was split again into fewer parts.
    for (int i = 0; i < 4; ++i)
        write(tmp.path / kw::part_filename(2, i), "CHUNK " + std::to_string(i + 1) + "\nx\n");
    kw::Shape shape;
    shape.parts.resize(3);
    kw::Package three = kw::read_package(tmp.path, 2, shape);
    ASSERT_EQ(three.parts_text.size(), 3u);  // ep2_p4.txt stays unread
    EXPECT_EQ(three.parts_text[2], "CHUNK 3\nx\n");
    // A missing part reads as an empty string in its own place, so part 3 stays at index 2 and
    // does not move up to index 1.
    stdfs::remove(tmp.path / kw::part_filename(2, 1));
    EXPECT_EQ(kw::read_package(tmp.path, 2, shape).parts_text,
              (std::vector<std::string>{"CHUNK 1\nx\n", "", "CHUNK 3\nx\n"}));
    // Tables that are missing or cannot be parsed read as empty.
    write(tmp.path / kw::ZONES_FILE, "[{");
    EXPECT_EQ(kw::read_package(tmp.path, 2, shape).zones, Json::array());
    // Even with no folder at all the result has the shape's three parts, all empty. The spans fall
    // back to an empty array and the kit to an empty object, so callers get the right JSON type
    // either way.
    kw::Package empty = kw::read_package(tmp.path / "none", 2, shape);
    EXPECT_EQ(empty.parts_text, (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(empty.spans, Json::array());
    EXPECT_EQ(empty.kit, Json::object());
}

TEST(KvWrite, PackageModuleBindsTheThreeOperations) {
    TempDir tmp;
    auto m = kw::package_module();
    EXPECT_EQ(m.part_filename(3, 1), "ep3_p2.txt");
    kw::Package pkg;
    pkg.parts_text = {"CHUNK 1\nOne.\n"};
    // write_package puts together the script from the package in memory. The part file that
    // read_package looks for is written separately on the next line, under the name the module
    // gives for episode 3.
    m.write_package(tmp.path, pkg, kw::Shape{}, Json::object(), Json::object(), "");
    write(tmp.path / m.part_filename(3, 0), "CHUNK 1\nOne.\n");
    kw::Shape shape;
    shape.parts.resize(1);
    EXPECT_EQ(m.read_package(tmp.path, 3, shape).parts_text, pkg.parts_text);
    EXPECT_EQ(*kv::fs::read_bytes(tmp.path / kw::SCRIPT_FILE), "CHUNK 1\nOne.\n");
}

TEST(KvWrite, BuildProgramIsTheBuilderWhenTheBuilderFolderHoldsOne) {
    TempDir tmp;
    stdfs::path builder = tmp.path / "factory" / "builder";
    write(builder / kw::BUILDER_PROGRAM, "#!/bin/sh\necho builder\n");
    ::chmod((builder / kw::BUILDER_PROGRAM).c_str(), 0755);
    kw::Package pkg;
    pkg.parts_text = {"CHUNK 1\nx"};
    // The plan folder has not been made at this point, so write_package has to make it before it
    // puts the build program there.
    kw::write_package(tmp.path / "plan", pkg, kw::Shape{}, Json::object(), Json::object(), builder.string());
    struct stat a {
    }, b{};
    ASSERT_EQ(::stat((builder / kw::BUILDER_PROGRAM).c_str(), &a), 0);
    // stat follows links, so a symbolic or hard link to the builder would show the same inode as
    // the builder itself. Different inodes mean a file of its own.
    ASSERT_EQ(::stat((tmp.path / "plan" / kw::BUILD_FILE).c_str(), &b), 0);
    // A copy of its own, runnable, with the builder's bytes: editing it leaves the builder as it is.
    EXPECT_NE(a.st_ino, b.st_ino);
    // The mask drops the file type bits and leaves the permissions, which must equal the builder's
    // 0755 exactly, not merely include an execute bit.
    EXPECT_EQ(b.st_mode & 0777, 0755u);
    EXPECT_EQ(*kv::fs::read_bytes(tmp.path / "plan" / kw::BUILD_FILE), "#!/bin/sh\necho builder\n");
}
