/*
 * Pins down the JSON reader and writer by exact bytes: dumped text is compared with fixture files
 * or literals, and bad input must end in an error. The fixture tests take their option sets from
 * cases.json, turn each into DumpOptions and compare the result with a file read in binary. The
 * parse and load tests check both forms of a call: the try_ one returns an error with a null
 * value, the plain one throws ParseError.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "common/json.h"
#include "common/text.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using kv::json::Bom;
using kv::json::DumpOptions;
using kv::json::Json;
using kv_test::TempDir;

namespace {

const fs::path FIXTURES = fs::path(KV_TEST_DIR) / "fixtures" / "json";

// A file that can't be opened is reported but doesn't stop the test: the result is then an empty
// string, so the caller's comparison normally fails too. Binary mode keeps line ends as they are.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    EXPECT_TRUE(in) << p;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A key missing from the option set leaves that field at the DumpOptions default, so an empty
// object means plain defaults.
DumpOptions options_from(const Json& o) {
    DumpOptions d;
    if (o.contains("indent")) d.indent = o["indent"].get<int>();
    if (o.contains("ensure_ascii")) d.ensure_ascii = o["ensure_ascii"].get<bool>();
    if (o.contains("sort_keys")) d.sort_keys = o["sort_keys"].get<bool>();
    if (o.contains("separators"))
        d.separators =
            std::pair{o["separators"][0].get<std::string>(), o["separators"][1].get<std::string>()};
    return d;
}

}  // namespace

// Every committed input under every option set equals what Python wrote, byte for byte.
TEST(JsonDumps, MatchesPythonOnFixtures) {
    const Json cases = kv::json::load(FIXTURES / "cases.json");
    int compared = 0;
    for (const auto& name : cases["inputs"]) {
        const Json value = kv::json::load(FIXTURES / "input" / (name.get<std::string>() + ".json"));
        for (const auto& [opt_name, opts] : cases["options"].items()) {
            // Input "a" under option set "compact" is compared with expected/a.compact.json.
            const auto file = FIXTURES / "expected" / (name.get<std::string>() + "." + opt_name + ".json");
            EXPECT_EQ(kv::json::dumps(value, options_from(opts)), read_file(file)) << file;
            ++compared;
        }
    }
    // With an empty list of inputs or options the loops would compare nothing and still pass.
    EXPECT_GT(compared, 0);
}

TEST(JsonDumps, NonFiniteFloatsAsPythonWritesThem) {
    const double inf = std::numeric_limits<double>::infinity();
    const Json value = Json::array({std::nan(""), inf, -inf, Json::object({{"nan", std::nan("")}})});
    const Json cases = kv::json::load(FIXTURES / "cases.json");
    for (const char* opt_name : {"default", "indent2", "compact"}) {
        EXPECT_EQ(kv::json::dumps(value, options_from(cases["options"][opt_name])),
                  read_file(FIXTURES / "expected" / (std::string("nonfinite.") + opt_name + ".json")))
            << opt_name;
    }
}

// The rows sit on both sides of the switch to exponent form: 1e15 and 0.0001 are written out, 1e16
// and 1e-05 are not. Whole floats keep ".0" and negative zero its sign.
TEST(JsonDumps, FloatsAsPythonRepr) {
    const std::pair<double, const char*> table[] = {
        {171.0, "171.0"},
        {0.1, "0.1"},
        {1e-05, "1e-05"},
        {1e16, "1e+16"},
        {-0.0, "-0.0"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {1e15, "1000000000000000.0"},
        {0.0001, "0.0001"},
        {123e-7, "1.23e-05"},
        {-2.5, "-2.5"},
    };
    for (const auto& [d, text] : table) EXPECT_EQ(kv::json::dumps(Json(d)), text) << text;
}

TEST(JsonDumps, RefusesInvalidUtf8) {
    // In order: a byte that never occurs in UTF-8, a cut-off two-byte sequence, an overlong slash,
    // a surrogate, a code point above U+10FFFF and a cut-off three-byte sequence.
    for (const char* bad : {"\xff", "a\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe2\x82"}) {
        EXPECT_THROW(kv::json::dumps(Json(bad)), std::invalid_argument);
        // The same bytes as an object key, with non-ASCII text left unescaped, must be refused as
        // well.
        DumpOptions raw;
        raw.ensure_ascii = false;
        EXPECT_THROW(kv::json::dumps(Json::object({{bad, 1}}), raw), std::invalid_argument);
    }
}

// A value nested far deeper than anything written on purpose is refused, not a crash: one limit for
// reading and writing, so whatever was read can be copied and written again.
TEST(JsonDumps, RefusesValuesNestedTooDeeply) {
    auto text = [](int depth) {
        return std::string(std::size_t(depth), '[') + std::string(std::size_t(depth), ']');
    };
    auto nested = [&](int depth) { return kv::json::parse(text(depth)); };
    EXPECT_EQ(kv::json::dumps(nested(2000)).size(), 4000u);
    EXPECT_EQ(kv::json::dumps(Json(nested(kv::json::MAX_DEPTH))), text(kv::json::MAX_DEPTH));
    for (const int depth : {kv::json::MAX_DEPTH + 1, 6000, 300000}) {
        // Here the brackets start two objects down, so the error must also come when other values
        // surround them.
        const auto r = kv::json::try_parse(R"({"answers": {"a": "fine", "b": )" + text(depth) + "}}");
        EXPECT_FALSE(r.ok()) << depth;
        // rfind from position 0 tests for a prefix; the byte offset after it is left open.
        EXPECT_EQ(r.error.rfind("nested more than 5000 levels deep at byte ", 0), 0u) << r.error;
        EXPECT_THROW(kv::json::parse(text(depth)), kv::json::ParseError);
    }
    // Brackets in a string are text, and a closed array is no deeper than what it is in.
    EXPECT_TRUE(kv::json::try_parse("[\"" + std::string(9000, '[') + "\\\"\"]").ok());
    // Three arrays of 4000 levels side by side open 12001 brackets but reach only level 4001.
    EXPECT_TRUE(
        kv::json::try_parse("[" + kv::text::join(",", std::vector<std::string>(3, text(4000))) + "]").ok());
    // A value made deeper than the limit in memory is refused by the writer.
    Json built = Json::array();
    // Each array receives a single element, so no later insertion moves what this points to. The
    // outer array plus MAX_DEPTH inner ones makes one level too many.
    Json* last = &built;
    for (int i = 0; i < kv::json::MAX_DEPTH; ++i) last = &last->emplace_back(Json::array());
    last->push_back(1);
    EXPECT_THROW(kv::json::dumps(built), std::invalid_argument);
}

TEST(JsonDumps, AppendsToExistingText) {
    std::string out = "x=";
    kv::json::dump_to(out, Json::array({1, "a"}));
    EXPECT_EQ(out, "x=[1, \"a\"]");
}

TEST(JsonParse, KeepsKeyOrderAndNumberKinds) {
    // The two large integers are the ends of the unsigned and signed 64-bit ranges; going through
    // a double would change the first. The integer -0 comes back as 0, while 1.0 stays a float.
    const Json v = kv::json::parse(R"({"b": 1, "a": [1.0, -0, 18446744073709551615, -9223372036854775808]})");
    EXPECT_EQ(v.begin().key(), "b");
    EXPECT_TRUE(v["a"][0].is_number_float());
    EXPECT_EQ(kv::json::dumps(v), R"({"b": 1, "a": [1.0, 0, 18446744073709551615, -9223372036854775808]})");
}

TEST(JsonParse, ByteOrderMarkAllowedOrRefused) {
    const std::string text = "\xEF\xBB\xBF{\"a\": 1}";
    auto allowed = kv::json::try_parse(text);
    ASSERT_TRUE(allowed.ok()) << allowed.error;
    EXPECT_EQ(allowed.value["a"], 1);

    auto refused = kv::json::try_parse(text, {Bom::refuse});
    EXPECT_FALSE(refused.ok());
    EXPECT_TRUE(refused.value.is_null());
    EXPECT_NE(refused.error.find("byte-order mark"), std::string::npos) << refused.error;
    EXPECT_THROW(kv::json::parse(text, {Bom::refuse}), kv::json::ParseError);
    // Refusing the mark has no effect on text that lacks one.
    EXPECT_TRUE(kv::json::try_parse("{\"a\": 1}", {Bom::refuse}).ok());
}

TEST(JsonParse, ErrorsGiveValueNullAndReason) {
    // Among these are invalid UTF-8, a raw tab inside a string, and two byte-order marks, of which
    // only the first may be skipped.
    for (const char* bad : {"", "   ", "{\"a\": }", "[1, 2", "{} x", "\"\xff\"", "{'a': 1}", "[1,]",
                            "\"tab\there\"", "\xEF\xBB\xBF\xEF\xBB\xBF{}"}) {
        auto r = kv::json::try_parse(bad);
        EXPECT_FALSE(r.ok()) << bad;
        EXPECT_TRUE(r.value.is_null()) << bad;
        EXPECT_FALSE(r.error.empty()) << bad;
        // The JSON library's own exception prefix must not reach the reason given to the caller.
        EXPECT_EQ(r.error.find("[json.exception"), std::string::npos) << r.error;
        EXPECT_THROW(kv::json::parse(bad), kv::json::ParseError) << bad;
    }
}

TEST(JsonLoad, ReadsFilesAndReportsFailures) {
    TempDir dir;
    {
        // Each temporary stream closes at the end of its statement, so the bytes are on file
        // before the loads below.
        std::ofstream(dir.path / "ok.json", std::ios::binary) << "\xEF\xBB\xBF[\"\xc3\xa9\"]";
        std::ofstream(dir.path / "bad.json", std::ios::binary) << "[1";
    }
    EXPECT_EQ(kv::json::load(dir.path / "ok.json"), Json::array({"\xc3\xa9"}));
    EXPECT_FALSE(kv::json::try_load(dir.path / "ok.json", {Bom::refuse}).ok());

    auto bad = kv::json::try_load(dir.path / "bad.json");
    EXPECT_FALSE(bad.ok());
    // The reason has to name the file, which a parse error alone couldn't do.
    EXPECT_NE(bad.error.find("bad.json"), std::string::npos) << bad.error;

    // A directory is a separate case from a missing file: on Linux it can be opened for reading,
    // and the failure comes only with the read.
    for (const auto& p : {dir.path / "missing.json", dir.path}) {
        auto r = kv::json::try_load(p);
        EXPECT_FALSE(r.ok()) << p;
        EXPECT_TRUE(r.value.is_null());
        EXPECT_THROW(kv::json::load(p), kv::json::ParseError);
    }
}
