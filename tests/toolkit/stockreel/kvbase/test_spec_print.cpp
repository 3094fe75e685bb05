// The downloader's plan fingerprint and the clips step's agree to the character, whatever the file's order,
// spacing, byte-order mark or letters.
#include <gtest/gtest.h>

#include "common/fs.h"
#include "kvbase/steps_clips.h"
#include "standins/standin_helpers.h"
#include "toolkit/stockreel/search/search_cache.h"
#include "toolkit/stockreel/core/state.h"

namespace {

using kv::json::Json;

TEST(SpecPrint, TheDownloaderAndTheClipsStepAgree) {
    standin_test::TempDir dir("spec_print");
    stockreel::reset_state();
    stockreel::state().EP_DIR = dir.path;
    // No spec.json exists yet, and a missing plan gives an empty print.
    EXPECT_EQ(stockreel::_spec_print(), "");
    // One spec in three spellings: the accented letter escaped or as raw UTF-8, 2.50 or 2.5, 1e16
    // or 10000000000000000.0, the keys reordered, and a byte-order mark on the last.
    const std::vector<std::string> texts = {
        R"({"title": "Nuit d'\u00e9t\u00e9", "cards": [{"n": 1, "w": 2.50}], "big": 1e16, "date": "x"})",
        "{\n  \"date\": \"x\",\n  \"big\": 1e16,\n  \"cards\": [ {\"w\": 2.5, \"n\": 1} ],\n  \"title\": \"Nuit "
        "d'\xc3\xa9t\xc3\xa9\"\n}",
        "\xef\xbb\xbf{\"big\": 10000000000000000.0, \"title\": \"Nuit d'\xc3\xa9t\xc3\xa9\", \"date\": \"x\", "
        "\"cards\": [{\"w\": 2.5, \"n\": 1}]}",
    };
    std::string first;
    for (const auto& t : texts) {
        standin_test::write_file(dir.path / "spec.json", t);
        const std::string print = stockreel::_spec_print();
        const Json spec = kv::json::load(dir.path / "spec.json");
        EXPECT_EQ(print, kvbase::steps::spec_fingerprint_of(spec)) << t;
        EXPECT_EQ(print.size(), 16u);
        // The first text's print becomes the reference, so the three must match each other and not
        // just the clips step.
        if (first.empty()) first = print;
        EXPECT_EQ(print, first) << t;
    }
    // The print follows the file on each call: after three good answers, text that does not parse
    // gives the same empty print as a missing file.
    standin_test::write_file(dir.path / "spec.json", "{not json");
    EXPECT_EQ(stockreel::_spec_print(), "");
    stockreel::reset_state();
}

}  // namespace
