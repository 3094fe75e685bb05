/*
 * Reads a clip pool's stored state back from files written into a temporary folder and compares
 * the results with fixed expectations. The tests go from plain JSON, through the registry and
 * captions documents and their fingerprints, to the check of one clip against its registry row and
 * the versions kept beside the clips. Unreadable JSON is expected to give a default, while
 * `_file_sha1` is expected to throw on a missing file.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "common/hash.h"
#include "support/temp_dir.h"
#include "toolkit/matchgrade/matchgrade.h"

using matchgrade::Json;
namespace mg = matchgrade;
namespace stdfs = std::filesystem;

namespace {

// Sets a file's modification time to `seconds` (a value a double holds exactly).
void set_mtime(const stdfs::path& p, double seconds) {
    // The whole seconds and the rest go into separate fields: 1700000000.25 becomes 1700000000 s
    // and 250000000 ns. Both entries are equal because `utimensat` takes the access time first and
    // the modification time second.
    const auto whole = static_cast<time_t>(seconds);
    const timespec t[2] = {{whole, static_cast<long>((seconds - static_cast<double>(whole)) * 1e9)},
                           {whole, static_cast<long>((seconds - static_cast<double>(whole)) * 1e9)}};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), t, 0), 0);
}

}  // namespace

TEST(Pool, JsonFilesThatCannotBeReadGiveTheDefault) {
    kv_test::TempDir dir("kv-mg");
    const Json fallback = Json::parse(R"({"default": true})");
    struct Case {
        const char* label;
        std::string bytes;
        Json want;
    } cases[] = {
        {"byte-order mark", "\xEF\xBB\xBF{\"a\": 1}", fallback},
        {"bad UTF-8", "{\"a\": \"caf\xE9\"}", fallback},
        {"empty file", "", fallback},
        {"malformed", "{\"a\": ", fallback},
        {"trailing text", "{\"a\": 1} x", fallback},
        {"only null", "null", nullptr},
        {"an empty list", "[]", Json::array()},
        {"a number", " 7\n", 7},
        {"an object", "{\"b\": 1, \"a\": 2}", Json::parse(R"({"b": 1, "a": 2})")},
    };
    int i = 0;
    for (const auto& c : cases) {
        const stdfs::path p = dir.path / ("f" + std::to_string(i++) + ".json");
        kv_test::spit(p, c.bytes);
        // Comparing the dumped text also checks key order: the object case must come back with `b`
        // before `a`.
        EXPECT_EQ(mg::read_json(p, fallback).dump(), c.want.dump()) << c.label;
    }
    EXPECT_EQ(mg::read_json(dir.path / "missing.json", fallback), fallback);
    EXPECT_EQ(mg::read_json(dir.path, fallback), fallback);
    EXPECT_EQ(mg::read_json(dir.path / "missing.json"), nullptr);
}

TEST(Pool, RegistryAndCaptionsAreTheirMemberObjectInTheFilesOrder) {
    kv_test::TempDir dir("kv-mg");
    struct Case {
        const char* label;
        std::string bytes;
        std::string want;
    } cases[] = {
        {"registry", R"({"version": 2, "files": {"c02/01.mp4": [1], "c01/01.mp4": [2, 3]}})",
         R"({"c02/01.mp4":[1],"c01/01.mp4":[2,3]})"},
        {"no version", R"({"files": {"a/01.mp4": []}})", R"({"a/01.mp4":[]})"},
        {"files a list", R"({"version": 2, "files": [["a/01.mp4"]]})", "{}"},
        {"the document a list", R"([{"files": {"a/01.mp4": []}}])", "{}"},
        {"files null", R"({"files": null})", "{}"},
        {"a byte-order mark", "\xEF\xBB\xBF{\"files\": {\"a/01.mp4\": []}}", "{}"},
    };
    for (const auto& c : cases) {
        kv_test::spit(dir.path / "_used_sources.json", c.bytes);
        // The result is the `files` object alone, or an empty object when that member is no object
        // or the text cannot be parsed. Text is compared because `c02` has to stay ahead of `c01`.
        EXPECT_EQ(mg::read_registry(dir.path / "_used_sources.json").dump(), c.want) << c.label;
    }
    EXPECT_EQ(mg::read_registry(dir.path / "none.json"), Json::object());
    kv_test::spit(dir.path / "_captions.json",
                  R"({"version": 2, "judge": 8, "captions": {"k": {"s": "a heron"}}})");
    EXPECT_EQ(mg::read_captions(dir.path / "_captions.json").dump(), R"({"k":{"s":"a heron"}})");
    kv_test::spit(dir.path / "_captions.json", R"({"files": {"k": 1}})");
    EXPECT_EQ(mg::read_captions(dir.path / "_captions.json"), Json::object());
}

TEST(Pool, RegistryFingerprintIsOfTheBytesAsStored) {
    kv_test::TempDir dir("kv-mg");
    EXPECT_EQ(mg::registry_sha(dir.path / "missing.json"), "");
    EXPECT_EQ(mg::registry_sha(dir.path), "");
    // An empty file gives the SHA-1 of zero bytes, whereas a missing file or a folder gives an
    // empty text, so the two states stay distinct.
    kv_test::spit(dir.path / "empty.json", "");
    EXPECT_EQ(mg::registry_sha(dir.path / "empty.json"), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    kv_test::spit(dir.path / "lf.json", "{\n \"files\": {}\n}");
    kv_test::spit(dir.path / "crlf.json", "{\r\n \"files\": {}\r\n}");
    EXPECT_EQ(mg::registry_sha(dir.path / "lf.json"), kv::hash::sha1_hex("{\n \"files\": {}\n}"));
    // Line endings count: the same JSON with CRLF has another fingerprint, so a read that
    // translates newlines would break this.
    EXPECT_NE(mg::registry_sha(dir.path / "lf.json"), mg::registry_sha(dir.path / "crlf.json"));
    EXPECT_EQ(mg::_file_sha1(dir.path / "lf.json"), kv::hash::sha1_hex("{\n \"files\": {}\n}"));
    EXPECT_THROW(mg::_file_sha1(dir.path / "missing.json"), std::system_error);
}

TEST(Pool, TrustRule) {
    kv_test::TempDir dir("kv-mg");
    const stdfs::path clips = dir.path / "clips";
    const std::string bytes = "not really a film";
    kv_test::spit(clips / "c01_heron" / "01.mp4", bytes);
    // The same bytes and time outside the clips folder: the cases that name this file are refused
    // for their path, not because nothing is there.
    kv_test::spit(dir.path / "x.mp4", bytes);
    // A quarter is exact in binary, so `when + 2.0` lies exactly 2 s away and tests the boundary
    // itself.
    const double when = 1700000000.25;
    set_mtime(clips / "c01_heron" / "01.mp4", when);
    set_mtime(dir.path / "x.mp4", when);
    const long long size = static_cast<long long>(bytes.size());
    const std::string sha = kv::hash::sha1_hex(bytes);
    // A row with this digest can pass only where the file's own hash is not compared.
    const std::string other = std::string(40, '0');
    std::string upper = sha;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));

    struct Case {
        const char* label;
        std::string rel;
        // Fields 0, 1 and 2 hold size, time and SHA-1. Equal sizes with times less than 2 s apart
        // pass unhashed: the text 1700000000.5 is 0.25 s off and passes with the wrong digest.
        // Otherwise the digest decides, with case: size + 1 passes with `sha` and fails with
        // `upper`. A null row or one of two fields holds no digest, so the file's presence is
        // enough, even at size + 9.
        Json row;
        bool want;
    } cases[] = {
        {"size equal, 1.9 s apart: trusted unhashed", "c01_heron/01.mp4", {size, when + 1.9, other}, true},
        {"size equal, 1.9 s before", "c01_heron/01.mp4", {size, when - 1.9, other}, true},
        {"exactly 2.0 s apart: hashed", "c01_heron/01.mp4", {size, when + 2.0, other}, false},
        {"exactly 2.0 s apart, hash equal", "c01_heron/01.mp4", {size, when + 2.0, sha}, true},
        {"size differs, hash equal", "c01_heron/01.mp4", {size + 1, when, sha}, true},
        {"size as text, time as text",
         "c01_heron/01.mp4",
         {std::to_string(size), " 1700000000.5 ", other},
         true},
        {"size no number: hashed", "c01_heron/01.mp4", {"big", when, sha}, true},
        {"time null: hashed", "c01_heron/01.mp4", {size, nullptr, other}, false},
        {"two fields", "c01_heron/01.mp4", {size + 9, 0}, true},
        {"no row", "c01_heron/01.mp4", nullptr, true},
        {"field 2 empty, size differs", "c01_heron/01.mp4", {size + 1, when, ""}, false},
        {"field 2 in upper case", "c01_heron/01.mp4", {size + 1, when, upper}, false},
        {"field 2 no text", "c01_heron/01.mp4", {size + 1, when, 7}, false},
        {"missing file", "c01_heron/02.mp4", {size, when, sha}, false},
        {"missing file, no row", "c01_heron/02.mp4", nullptr, false},
        {"a folder", "c01_heron", {size, when, sha}, false},
        {"out of the clips folder", "../x.mp4", nullptr, false},
        {"an absolute path", (dir.path / "x.mp4").string(), nullptr, false},
        {"an empty part", "c01_heron//01.mp4", nullptr, false},
        {"a dot part", "./c01_heron/01.mp4", nullptr, false},
        {"an empty path", "", nullptr, false},
    };
    // The malformed paths come with a null row, which a real clip passes, so only the path rule
    // can refuse them: no parent step, absolute path, empty part or dot part.
    for (const auto& c : cases) EXPECT_EQ(mg::clip_still_there(c.rel, c.row, clips), c.want) << c.label;
}

TEST(Pool, VersionsOnDisk) {
    kv_test::TempDir dir("kv-mg");
    const stdfs::path clips = dir.path / "clips";
    struct Case {
        const char* label;
        // The marker supplies `judge` and `fit`; `question` and `tiles` are the `judge` and
        // `tiles` of the captions file. The extra `x` is dropped.
        const char* marker;  // nullptr: no file
        const char* captions;
        // The four keys keep this order whatever the files hold. Missing values are null, except
        // `tiles`, which is 0 when missing or false but keeps a 2 or the text `v2`.
        const char* want;
    } cases[] = {
        {"neither file", nullptr, nullptr, R"({"judge":null,"fit":null,"question":null,"tiles":0})"},
        {"both", R"({"fit": 3, "judge": 8, "x": 1})",
         R"({"version": 2, "tiles": 1, "judge": 8, "captions": {}})",
         R"({"judge":8,"fit":3,"question":8,"tiles":1})"},
        {"tiles false", nullptr, R"({"judge": 7, "tiles": false})",
         R"({"judge":null,"fit":null,"question":7,"tiles":0})"},
        {"tiles 2", nullptr, R"({"tiles": 2})", R"({"judge":null,"fit":null,"question":null,"tiles":2})"},
        {"tiles text", nullptr, R"({"tiles": "v2"})",
         R"({"judge":null,"fit":null,"question":null,"tiles":"v2"})"},
        {"marker a list", "[8, 3]", R"([1])", R"({"judge":null,"fit":null,"question":null,"tiles":0})"},
        {"marker with a mark", "\xEF\xBB\xBF{\"judge\": 8}", "false",
         R"({"judge":null,"fit":null,"question":null,"tiles":0})"},
    };
    for (const auto& c : cases) {
        // Cases with a null pointer depend on the file being absent, so leftovers of the case
        // before must go first.
        stdfs::remove_all(clips);
        stdfs::create_directories(clips);
        if (c.marker) kv_test::spit(clips / "_rules_applied.json", c.marker);
        if (c.captions) kv_test::spit(clips / "_captions.json", c.captions);
        EXPECT_EQ(mg::versions_on_disk(clips).dump(), c.want) << c.label;
    }
}
