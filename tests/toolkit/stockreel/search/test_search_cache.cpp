// The search cache on disk: which kept answers a run uses, when the file is written and what it holds.
#include <gtest/gtest.h>

#include "common/fs.h"
#include "toolkit/stockreel/run_fixture.h"
#include "toolkit/stockreel/search/search_cache.h"
#include "toolkit/stockreel/core/state.h"

namespace {

using namespace stockreel;
using kv::json::Json;
using run_test::T0;
namespace fs = std::filesystem;

constexpr double DAY = 86400.0;

class SearchCache : public run_test::Run {
  public:
    fs::path file() const { return episode / "clips" / "_search_cache.json"; }
    void write_cache(const Json& j) const { put(file(), kv::json::dumps(j)); }
    std::string text() const { return kv::fs::read_text(file()).value_or("<none>"); }
    static Candidates one(const std::string& url) {
        return {std::make_shared<Json>(Json{{"src", "pexels"}, {"url", url}})};
    }
    // Takes the lock itself, so a test must not hold it when calling. The keys come back in the
    // map's order, which the tests compare.
    std::vector<std::string> kept_keys() {
        std::lock_guard hold(state().DISK_SEARCH_LOCK);
        std::vector<std::string> out;
        for (const auto& [k, v] : _disk_search_load().items()) out.push_back(k);
        return out;
    }
};

TEST_F(SearchCache, DiskKeysJoinTheFivePartsAsAsked) {
    EXPECT_EQ(_disk_key({"pexels", "red deer stag", 2, "", ""}), "pexels|red deer stag|2||");
    EXPECT_EQ(_disk_key({"pixabay-photo", "woolly mammoth", 1, "animals", "all"}),
              "pixabay-photo|woolly mammoth|1|animals|all");
}

TEST_F(SearchCache, TheLoadKeepsAnswersOfTheWeekThatAreStillFresh) {
    const Json row = {{"src", "pexels"}, {"url", "u"}};
    // An answer exactly seven days old is kept and one a second older is dropped, as is one
    // without a time. Empty rows need version 3. Rows without a version are dropped for pixabay
    // but kept for pixabay-photo. A version written as the text "3" is read as a number, and
    // entries of the wrong shape are skipped.
    write_cache({
        {"pexels|week|1||", {{"t", T0 - 7 * DAY}, {"rows", {row}}, {"v", 3}}},
        {"pexels|older|1||", {{"t", T0 - 7 * DAY - 1}, {"rows", {row}}, {"v", 3}}},
        {"pexels|no t|1||", {{"rows", {row}}, {"v", 3}}},
        {"pexels|empty v2|1||", {{"t", T0}, {"rows", Json::array()}, {"v", 2}}},
        {"pexels|empty none|1||", {{"t", T0}, {"rows", Json::array()}}},
        {"pexels|empty v3|1||", {{"t", T0}, {"rows", Json::array()}, {"v", 3}}},
        {"pixabay|film none|1||", {{"t", T0}, {"rows", {row}}}},
        {"pixabay-photo|photo none|1||", {{"t", T0}, {"rows", {row}}}},
        {"pexels|v text|1||", {{"t", T0}, {"rows", {row}}, {"v", "3"}}},
        {"pexels|not an object|1||", 7},
        {"pexels|rows no list|1||", {{"t", T0}, {"rows", "x"}, {"v", 3}}},
    });
    EXPECT_EQ(kept_keys(), (std::vector<std::string>{"pexels|week|1||", "pexels|empty v3|1||",
                                                     "pixabay-photo|photo none|1||", "pexels|v text|1||"}));
}

TEST_F(SearchCache, AnUnreadableVersionOrTimeDropsItsEntryAlone) {
    // One entry has a version that is no number, the other a time that is none; the good neighbour
    // must survive each.
    for (const Json& bad : {Json{{"t", T0}, {"rows", Json::array({1})}, {"v", "three"}},
                            Json{{"t", "soon"}, {"rows", Json::array({1})}, {"v", 3}}}) {
        // The load keeps its map in the state, so only a reset makes the next lookup read the new
        // file. CLIPS_DIR has to be set again after it.
        reset_state();
        state().CLIPS_DIR = episode / "clips";
        write_cache({{"pexels|good|1||", {{"t", T0}, {"rows", Json::array()}, {"v", 3}}}, {"pexels|bad|1||", bad}});
        EXPECT_EQ(kept_keys(), std::vector<std::string>{"pexels|good|1||"}) << bad.dump();
    }
    put(file(), "\xef\xbb\xbf{}");  // strictly without a byte-order mark: nothing
    reset_state();
    state().CLIPS_DIR = episode / "clips";
    EXPECT_TRUE(kept_keys().empty());
}

TEST_F(SearchCache, TheTwentyFifthStoreWritesAndTheRestWaitForTheEnd) {
    // 24 stores stay in memory, one short of the number that triggers a write.
    for (int i = 1; i <= 24; ++i) _disk_search_put({"pexels", "q" + std::to_string(i), 1, "", ""}, one("u"));
    EXPECT_EQ(text(), "<none>");
    _disk_search_put({"pexels", "q25", 1, "", ""}, one("u"));
    EXPECT_NE(text().find("pexels|q25|1||"), std::string::npos);
    // The write sets the count back to 0, so q26 waits for the explicit save.
    EXPECT_EQ(state().DISK_SEARCH.fresh, 0);
    _disk_search_put({"pexels", "q26", 1, "", ""}, {});
    EXPECT_EQ(text().find("q26"), std::string::npos);
    _disk_search_save();
    EXPECT_NE(text().find("\"pexels|q26|1||\": {\"t\": 1800000000.0, \"rows\": [], \"v\": 3}"), std::string::npos);
    // No temporary file may be left beside the cache after a save.
    EXPECT_FALSE(fs::exists(file().string() + ".tmp"));
}

TEST_F(SearchCache, AStoreBeforeAnyLookupMergesWithTheFile) {
    write_cache({{"pexels|old|1||", {{"t", T0}, {"rows", Json::array()}, {"v", 3}}}});
    // The store has to read the file first; otherwise the save would replace it with the new entry
    // alone and lose the old one.
    _disk_search_put({"pexels", "new", 1, "", ""}, {});
    _disk_search_save();
    const Json j = Json::parse(text());
    EXPECT_TRUE(j.contains("pexels|old|1||"));
    EXPECT_TRUE(j.contains("pexels|new|1||"));
}

TEST_F(SearchCache, ARunThatStoresNothingLeavesTheFile) {
    // A time of 1.0 is far beyond the week, so the load drops this entry.
    const std::string before = R"({"pexels|stale|1||": {"t": 1.0, "rows": [], "v": 3}})";
    put(file(), before);
    EXPECT_TRUE(kept_keys().empty());  // read, the stale entry dropped
    _disk_search_save();
    // Dropping a stale entry in memory does not count as a store, so the save must leave the file
    // byte for byte as it was.
    EXPECT_EQ(text(), before);
}

TEST_F(SearchCache, TheFileIsCompactAsciiInTheMapsOrderWithTheClientsFieldsAlone) {
    Candidates rows = one("https://x/caf\xc3\xa9.mp4");
    (*rows[0])["transcode"] = true;
    (*rows[0])["rung"] = "a";  // a later stage's field, already there when the answer is stored
    _disk_search_put({"pixabay", "b", 2, "animals", "all"}, rows);
    (*rows[0])["for"] = "s3";  // and one written after: neither reaches the file
    _disk_search_put({"pexels", "a", 1, "", ""}, {});
    _disk_search_save();
    // The pixabay entry stands first because it was stored first; the keys are not sorted.
    // transcode is one of the client's own fields and stays, while rung and for are gone.
    EXPECT_EQ(text(),
              "{\"pixabay|b|2|animals|all\": {\"t\": 1800000000.0, \"rows\": [{\"src\": \"pexels\", \"url\": "
              "\"https://x/caf\\u00e9.mp4\", \"transcode\": true}], \"v\": 3}, \"pexels|a|1||\": {\"t\": "
              "1800000000.0, \"rows\": [], \"v\": 3}}");
}

TEST_F(SearchCache, KeptRecordsComeBackWithTheClientsFieldsAlone) {
    // The file itself holds the extra fields for and q here, so they have to be removed on loading
    // too; otherwise marks of an earlier run would come back with the record.
    write_cache({{"pexels|a|1||",
                  {{"t", T0}, {"rows", {{{"src", "pexels"}, {"url", "u"}, {"for", "s9"}, {"q", "old"}}}}, {"v", 3}}}});
    std::lock_guard hold(state().DISK_SEARCH_LOCK);
    EXPECT_EQ(_disk_search_load()["pexels|a|1||"]["rows"][0], (Json{{"src", "pexels"}, {"url", "u"}}));
}

}  // namespace
