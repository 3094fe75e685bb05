// The film clients against the stand-in stock library (requests, answers, the Pixabay last page, Commons),
// their reading of answers the library never sends, the unasked mark and the ffmpeg finder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <thread>

#include "toolkit/stockreel/search/clients.h"
#include "toolkit/stockreel/search/search.h"
#include "toolkit/stockreel/search_fixture.h"
#include "toolkit/stockreel/core/state.h"

namespace {

using namespace stockreel;
using namespace search_test;
using kv::json::Json;
namespace fs = std::filesystem;

// The entries are shaped around the tests' borders. Widths test the choice of file, with 1280 and
// 1920 as the kept ones and 960, 2560 and 3840 as the refused. Copies test paging at 50 hits a
// page: 60 marsh frogs under "nature" make two pages, 120 under "animals" make three, and 730
// meadows go past the 500 that can be paged. Changing a number here changes the expected addresses
// and counts below.
const char* CATALOGUE = R"({"echo": 0, "entries": [
  {"id": 101, "kind": "film", "words": ["red", "deer"], "widths": [640, 1280, 1920, 3840]},
  {"id": 102, "kind": "film", "words": ["snow", "hare"], "widths": [960, 2560]},
  {"id": 103, "kind": "film", "words": ["tawny", "owl"], "widths": [1920, 1920]},
  {"id": 104, "kind": "film", "words": ["grey", "seal"], "widths": [3840, 1920, 1280, 960]},
  {"id": 105, "kind": "film", "words": ["otter", "holt"], "widths": [3840, 1280, 1280, 960]},
  {"id": 106, "kind": "film", "words": ["beech", "wood"], "widths": [1280, 1920]},
  {"id": 107, "kind": "film", "words": ["beech", "wood", "autumn"], "widths": [1280]},
  {"id": 2001, "kind": "film", "words": ["meadow", "grass"], "copies": 730},
  {"id": 4001, "kind": "film", "words": ["marsh", "frog"], "copies": 60, "category": "nature"},
  {"id": 5001, "kind": "film", "words": ["marsh", "frog"], "copies": 120, "category": "animals"},
  {"id": 3001, "kind": "film", "libraries": ["commons"], "words": ["grey", "heron"], "licence": "CC0"},
  {"id": 3002, "kind": "film", "libraries": ["commons"], "words": ["grey", "heron", "marsh"], "licence": "CC BY-SA 4.0"}
]})";

// Fixture of the client tests. One library serves the whole suite, while the tests read back
// through asked() and library().requests() what the clients sent. The expected counts of requests
// therefore hold for one test's own calls, and an added call to a client shifts the counts after
// it.
class Clients : public Searching {
  public:
    // Started once for the suite, since every test searches the same catalogue and none of them
    // changes its entries.
    static void SetUpTestSuite() { start_library(CATALOGUE); }
    static void TearDownTestSuite() { shared().reset(); }
};

// Keeps the order and number of the records, so comparing with a list of one address also proves
// that a single record came back.
std::vector<std::string> urls(const Candidates& c) {
    std::vector<std::string> out;
    for (const auto& r : c) out.push_back(text_of(r, "url"));
    return out;
}

// Follows one search from the request to the finished record, then tries widths outside the
// bounds, equal widths and a query without hits.
TEST_F(Clients, PexelsAsksItsOnePathAndTakesTheWidestFileWithinTheBounds) {
    const Candidates deer = pexels("red deer", 1);
    ASSERT_EQ(deer.size(), 1u);
    // The space of the query travels as a plus sign, and the page size and orientation are sent
    // with every such search. Comparing the whole list also shows that one search costs one
    // request.
    EXPECT_EQ(asked("pexels", 1), std::vector<std::string>{
                                      "/videos/search?query=red+deer&per_page=80&page=1&orientation=landscape"});
    const std::string base = library().url();
    // Comparing the dumped texts covers all fields at once, so an extra or missing one fails as
    // well. The 1012 in the address is entry 101 followed by 2, the place of width 1920 in its
    // list counted from zero; 3840 is wider but out of bounds.
    EXPECT_EQ(kv::json::dumps(*deer[0]),
              kv::json::dumps(Json{{"src", "pexels"},
                                   {"url", base + "/video-files/1012/red-deer-1920.mp4"},
                                   {"page", base + "/video/red-deer-101/"},
                                   {"vid", "pexels:101"},
                                   {"thumb", base + "/thumbs/pexels-101.jpg"}}));
    EXPECT_TRUE(pexels("snow hare", 1).empty());  // 960 and 2560: nothing within the bounds
    // Both files of this video are 1920 wide. The address ends its number in 0, so of equal widths
    // the first listed is kept.
    EXPECT_EQ(urls(pexels("tawny owl", 1)), std::vector<std::string>{base + "/video-files/1030/tawny-owl-1920.mp4"});
    EXPECT_TRUE(pexels("nothing here", 1).empty());
}

// Feeds hand-written answers straight to pexels_records, without a request, because these shapes
// do not come from the library.
TEST_F(Clients, PexelsReadsWhatTheLibraryMayLeaveOut) {
    struct Case {
        const char* name;
        const char* answer;
        std::vector<std::string> want;  // url and thumb of each record
    };
    // A missing picture costs only the thumb field, while a missing or unusable file costs the
    // whole record. A list of videos that is absent or of the wrong type reads as no results, and
    // a bad item does not stop the good one after it. The width "1920" written as text is not read
    // as a number, so that file cannot be chosen.
    const std::vector<Case> cases = {
        {"no image", R"({"videos": [{"id": 1, "video_files": [{"width": 1280, "link": "L"}]}]})", {"L", ""}},
        {"no videos", R"({"page": 1})", {}},
        {"videos not a list", R"({"videos": {"id": 1}})", {}},
        {"an item that is no object", R"({"videos": [7, {"id": 2, "video_files": [{"width": 1920, "link": "M"}]}]})",
         {"M", ""}},
        // The widest kept file has no link: its video is passed over, the next video stands.
        {"no link", R"({"videos": [{"id": 1, "video_files": [{"width": 1280, "link": "A"}, {"width": 1920}]},
                                   {"id": 2, "video_files": [{"width": 1920, "link": "B"}]}]})",
         {"B", ""}},
        {"a width that is no number", R"({"videos": [{"id": 1, "video_files": [{"width": "1920", "link": "A"}]}]})",
         {}},
    };
    for (const auto& c : cases) {
        // Each record adds two texts, address then thumb. A record without a picture shows as an
        // empty second text, and a dropped record leaves nothing at all.
        std::vector<std::string> got;
        for (const auto& r : pexels_records(Json::parse(c.answer))) {
            got.push_back(text_of(r, "url"));
            got.push_back(text_of(r, "thumb"));
        }
        EXPECT_EQ(got, c.want) << c.name;
    }
    // A video without an id still gives a record; its vid is then the bare prefix.
    EXPECT_EQ(text_of(pexels_records(Json::parse(R"({"videos": [{"video_files": [{"width": 1280, "link": "L"}]}]})"))[0],
                      "vid"),
              "pexels:");
}

// An array is an answer of the wrong kind and throws, whereas an empty object or no answer at all
// comes back as null without an error.
TEST_F(Clients, AnAnswerThatIsNoObjectIsTheClientsError) {
    try {
        _answer_object(Json::array());
        // Reached when nothing was thrown; without it a silent return would let the test pass.
        FAIL();
    } catch (const ClientError& e) {
        EXPECT_STREQ(e.what(), "the answer is not a JSON object");
    }
    EXPECT_EQ(_answer_object(Json::object()), nullptr);
    EXPECT_EQ(_answer_object(std::nullopt), nullptr);
}

TEST_F(Clients, APexelsFileWithoutItsLinkLeavesThePageReadable) {
    // The plan makes the library leave the link out of its Pexels answers, a fault the catalogue
    // itself cannot express.
    library().plan(R"({"rules": [{"route": "pexels", "fault": "drop_link"}]})");
    EXPECT_TRUE(pexels("beech wood", 1).empty());  // both videos' chosen files lost their links
    // One request: an answer without usable links is taken as an empty page and is not asked for
    // again.
    EXPECT_EQ(asked("pexels", 1).size(), 1u);
}

TEST_F(Clients, PixabayTakesTheWidestRenditionWithinTheBoundsAndAsksInTheGivenOrder) {
    const std::string base = library().url();
    // Empty category and kind mean the defaults: the request below then carries video_type=film
    // and no category at all.
    const Candidates seal = pixabay("grey seal", 1, "", "");
    ASSERT_EQ(seal.size(), 1u);
    // The widths 3840, 1920, 1280 and 960 belong to the sizes from large down. Large is too wide,
    // so medium with its 1920 is the widest that fits.
    EXPECT_EQ(kv::json::dumps(*seal[0]),
              kv::json::dumps(Json{{"src", "pixabay"},
                                   {"url", base + "/pixabay/video/104_medium.mp4"},
                                   {"tags", "grey, seal"},
                                   {"page", base + "/videos/grey-seal-104/"},
                                   {"vid", "pixabay:104"},
                                   {"thumb", base + "/thumbs/pixabay-104.jpg"}}));
    EXPECT_EQ(urls(pixabay("otter holt", 1, "nature", "all")),
              std::vector<std::string>{base + "/pixabay/video/105_medium.mp4"});  // two 1280s: the first size
    // The requests are compared in the order they were made, with their parameters in a fixed
    // order too. A given kind replaces film, and a given category is added at the very end, which
    // the sweep test below relies on when it cuts the target apart.
    EXPECT_EQ(asked("pixabay", 2),
              (std::vector<std::string>{
                  "/api/videos/?key=" + PIX + "&q=grey+seal&per_page=50&page=1&safesearch=true&video_type=film",
                  "/api/videos/?key=" + PIX +
                      "&q=otter+holt&per_page=50&page=1&safesearch=true&video_type=all&category=nature"}));
}

// Three hits with gaps: the first lacks its page address and has a blank thumbnail, the second
// lacks tags and picture, and the third has no usable file.
TEST_F(Clients, PixabayReadsWhatTheLibraryMayLeaveOut) {
    const Json answer = Json::parse(R"({"hits": [
        {"id": 1, "tags": "red deer, stag, forest", "picture_id": "123",
         "videos": {"large": {"url": "U1", "width": 1920, "thumbnail": ""}}},
        {"id": 2, "videos": {"medium": {"url": "U2", "width": 1280}}},
        {"id": 3, "videos": {"large": {"url": "", "width": 1920}, "small": {"url": "U3", "width": 3840}}}
    ]})");
    const Candidates got = pixabay_records(answer);
    // The third hit is dropped: its large file has an empty address, and its small one is 3840
    // wide, over the upper bound.
    ASSERT_EQ(got.size(), 2u);
    // Without a page address the tags stand in for it, with their commas taken out; the tags field
    // itself keeps them.
    EXPECT_EQ(text_of(got[0], "page"), "red deer stag forest");
    EXPECT_EQ(text_of(got[0], "tags"), "red deer, stag, forest");
    // A blank thumbnail is replaced by an address built from the picture id, here 123.
    EXPECT_TRUE(text_of(got[0], "thumb").ends_with("/video/123_640x360.jpg"));
    // With neither a thumbnail nor a picture id there is nothing to build from, so the field is
    // empty.
    EXPECT_EQ(text_of(got[1], "thumb"), "");
    EXPECT_EQ(text_of(got[1], "page"), "");
}

// The last page is learnt from the total of an answer and kept per query, category and kind. Later
// pages of the same search are then answered without a request, while a search that differs in any
// of the three starts with no knowledge.
TEST_F(Clients, PixabayRemembersTheLastPageOfEachSearchApart) {
    EXPECT_TRUE(pixabay("lone wolf", 1).empty());  // totalHits 0: one page
    EXPECT_TRUE(pixabay("lone wolf", 2).empty());
    // Still one request after two calls: page 2 lies past the remembered last page and is answered
    // locally.
    EXPECT_EQ(asked("pixabay", 1).size(), 1u);
    pixabay("lone wolf", 2, "animals", "");  // another category, another search
    pixabay("lone wolf", 2, "", "all");      // and another kind
    EXPECT_EQ(asked("pixabay", 3).size(), 3u);
    // 730 hits: the library pages through 500 of them, ten pages.
    EXPECT_EQ(pixabay("meadow grass", 1).size(), 50u);
    // Page 11 is one past the last, so the count of requests grows by the first page alone.
    EXPECT_TRUE(pixabay("meadow grass", 11).empty());
    EXPECT_EQ(asked("pixabay", 4).size(), 4u);
    // Ten is 500 divided by 50, not 730 divided by 50, which would give 15. The key holds query,
    // category and kind in that order.
    EXPECT_EQ((state().PIXABAY_LAST[{"meadow grass", "", ""}]), 10);
}

// Runs _results over six pages in a row, with the real client below it, and checks both what was
// found and which pages were requested.
TEST_F(Clients, APixabaySweepAsksNoPageItsSearchCannotHave) {
    // "nature" holds two pages of the search, "animals" three: once the first category's pages are past, the
    // next goes on from its own first page and ends at its last.
    state().PIXABAY_CATEGORIES = {"nature", "animals"};
    // Turns the search layer's Ask into the client's plain arguments; a category or kind that is
    // not set becomes the empty text, the client's sign for its default.
    const Client client = [](const Ask& a) {
        return pixabay(a.q, a.page, a.category.value_or(""), a.kind.value_or(""));
    };
    std::vector<std::size_t> found;
    for (int page = 1; page <= 6; ++page) found.push_back(_results("pixabay", client, "marsh frog", page).size());
    // The 60 hits of "nature" come as 50 and 10, the 120 of "animals" as 50, 50 and 20. The
    // sweep's page 3 is thus page 1 of "animals", and page 6 has nothing left.
    EXPECT_EQ(found, (std::vector<std::size_t>{50, 10, 50, 50, 20, 0}));
    std::vector<std::string> pages;
    for (const auto& r : library().requests()) {
        // The library keeps the requests of all routes in one list, so other routes are skipped.
        if (r.value("route", "") != "pixabay") continue;
        // A status other than 200 would mean that a page beyond the end had been requested.
        EXPECT_EQ(r.value("status", 0), 200) << r.dump();
        const std::string t = r.value("target", "");
        const auto at = t.find("&page=");
        const auto cat = t.find("&category=");
        // The 10 and 6 are the lengths of "&category=" and "&page=". The category is the last
        // parameter and runs to the end of the target, while the page number stops at the next
        // ampersand.
        pages.push_back(t.substr(cat + 10) + " " + t.substr(at + 6, t.find('&', at + 1) - at - 6));
    }
    // Five requests for six pages of the sweep: the sixth was settled from the remembered last
    // pages.
    EXPECT_EQ(pages, (std::vector<std::string>{"nature 1", "nature 2", "animals 1", "animals 2", "animals 3"}));
}

// A refusal teaches the client where a search ends, even when no total was ever read. The refused
// page and those after it are then answered locally for the rest of the run.
TEST_F(Clients, APixabayPageTheLibraryRefusedIsNeverAskedAgainInTheRun) {
    // No last page known yet: the library refuses page 3 of a search it has one page of.
    const std::string out = printed([] { EXPECT_TRUE(pixabay("lone bittern", 3).empty()); });
    EXPECT_NE(out.find("   pixabay error: HTTP 400  [ERROR 400] \"page\" is out of valid range."), std::string::npos)
        << out;
    // This page really was requested, so the mark for an unasked call must not be set, although
    // the result is just as empty.
    EXPECT_FALSE(_unasked_flag());
    EXPECT_EQ(asked("pixabay", 1).size(), 1u);
    // Tries the refused page, a later one, and the refused one again, to show that the later page
    // does not overwrite what was learnt.
    for (int page : {3, 4, 3}) {
        // The mark stays set until cleared, so without this the second and third rounds would pass
        // on the first round's mark.
        _clear_unasked();
        EXPECT_TRUE(pixabay("lone bittern", page).empty());
        EXPECT_TRUE(_unasked_flag()) << page;  // neither kept nor counted as failed
    }
    EXPECT_EQ(asked("pixabay").size(), 1u);
    printed([] { pixabay("lone bittern", 2, "animals", ""); });  // the same query under another category
    pixabay("lone bittern", 1);  // and a page before the refused one are still asked
    // Two more than before: a refusal binds its own query and category, and within them it leaves
    // the earlier pages open.
    EXPECT_EQ(asked("pixabay", 3).size(), 3u);
    for (const auto& r : library().requests()) {
        if (r.value("route", "") == "pixabay") {
            EXPECT_NE(r.value("target", "").find("&page="), std::string::npos);
        }
    }
}

// Fractions are cut off rather than rounded (120.9 gives 120), true counts as 1, and text may have
// spaces around a whole number. Text with a fraction and values of other types give no number
// instead of an error.
TEST_F(Clients, PixabayTotalHitsReadAsPythonsInt) {
    struct Case {
        Json total;
        std::optional<long long> want;
    };
    const std::vector<Case> cases = {{120, 120}, {120.9, 120}, {true, 1}, {" 42 ", 42}, {"4.5", std::nullopt},
                                     {Json::array(), std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(_int_value(&c.total), c.want) << c.total.dump();
}

// With Commons switched off the client returns before it does anything else, and marks the call as
// unasked.
TEST_F(Clients, CommonsIsOffAndNeverLooksForFfmpeg) {
    // Checks the default that the rest of the test depends on; were Commons on, the lines below
    // would prove nothing.
    ASSERT_FALSE(state().commons_enabled);
    _clear_unasked();
    EXPECT_TRUE(commons("grey heron marsh", 1).empty());
    EXPECT_TRUE(_unasked_flag());
    // The optional is still empty, which shows that the switch is looked at before the search for
    // the program.
    EXPECT_FALSE(state().FFMPEG.has_value());
    EXPECT_TRUE(asked("commons").empty());
}

TEST_F(Clients, CommonsAsksOnlyWithFfmpegAndKeepsFreeFilesOfEveryWord) {
    state().commons_enabled = true;
    // Setting the finding by hand keeps the test independent of what is installed on the machine.
    state().FFMPEG = "ffmpeg";
    const Candidates heron = commons("grey heron", 1);  // the CC BY-SA file is not free
    ASSERT_EQ(heron.size(), 1u);
    const std::string base = library().url();
    // This record has no thumb field, and it carries a transcode mark that the other two
    // libraries' records lack.
    EXPECT_EQ(kv::json::dumps(*heron[0]), kv::json::dumps(Json{{"src", "commons"},
                                                               {"url", base + "/commons/3001/Grey_heron.webm"},
                                                               {"page", base + "/wiki/File:Grey_heron.webm"},
                                                               {"vid", "commons:3001"},
                                                               {"transcode", true}}));
    EXPECT_TRUE(commons("a heron", 1).empty());  // one content word of more than two letters, asked all the same
    commons("grey heron", 3);
    const auto targets = asked("commons", 3);
    // Stops the test here if a request is missing, since the lines below index into the list.
    ASSERT_EQ(targets.size(), 3u);
    EXPECT_EQ(targets[0],
              "/w/api.php?action=query&format=json&formatversion=2&generator=search&gsrsearch=filetype%3Avideo+grey+"
              "heron&gsrnamespace=6&gsrlimit=50&gsroffset=0&prop=imageinfo&iiprop=url%7Cmime%7Csize%7Cextmetadata&"
              "iiextmetadatafilter=LicenseShortName%7CUsageTerms%7CRestrictions");
    // Commons counts hits instead of pages: page 3 at 50 hits a page starts at offset 100.
    EXPECT_NE(targets[2].find("&gsroffset=100&"), std::string::npos);
    const auto agent = library().requests().front().value("User-Agent", "");
    EXPECT_EQ(agent, std::string(UA_API));
}

// Each row changes one property of a file that would otherwise be kept, so a failure names the
// rule that broke.
TEST_F(Clients, CommonsLicencesSizesAndKinds) {
    struct Case {
        std::string licence, terms, mime;
        double size;
        bool kept;
    };
    // Licences are read without regard to case or outer spaces. PD must stand as a word of its
    // own, so "PD-USGov" is kept and "PDF" is not. Usage terms that ask for attribution or
    // share-alike overrule a free licence name. The size limit is 180 times 1024 times 1024, or
    // 188743680 bytes, and is itself still allowed.
    const std::vector<Case> cases = {
        {"Public domain", "", "video/webm", 1, true},
        {"PD-USGov", "", "video/webm", 1, true},
        {"pd", "", "video/webm", 1, true},
        {" CC0 ", "", "video/webm", 1, true},
        {"CC BY-SA 4.0", "", "video/webm", 1, false},
        {"PDF", "", "video/webm", 1, false},
        {"Attribution", "", "video/webm", 1, false},
        {"Public domain", "Attribution required", "video/webm", 1, false},
        {"CC0", "share-alike", "video/webm", 1, false},
        {"CC0", "", "video/webm", 188743680, true},
        {"CC0", "", "video/webm", 188743681, false},
        {"CC0", "", "application/ogg", 1, false},
    };
    for (const auto& c : cases) {
        // The title suits both query words, "lion" by the start of "Lions", so the licence, terms,
        // size and type alone decide.
        const Json answer = {{"query",
                              {{"pages",
                                {{{"pageid", 9},
                                  {"title", "File:Lions at dusk in the grass.webm"},
                                  {"imageinfo",
                                   {{{"mime", c.mime},
                                     {"size", c.size},
                                     {"url", "U"},
                                     {"extmetadata",
                                      {{"LicenseShortName", {{"value", c.licence}}},
                                       {"UsageTerms", {{"value", c.terms}}}}}}}}}}}}}};
        EXPECT_EQ(commons_records(answer, "lion dusk").size(), c.kept ? 1u : 0u) << c.licence << " " << c.size;
    }
    // A word counts at the start of a word of the title only.
    const Json scallion = Json::parse(R"({"query": {"pages": [{"pageid": 1, "title": "File:Scallion dusk.webm",
        "imageinfo": [{"mime": "video/webm", "url": "U", "extmetadata": {"LicenseShortName": {"value": "CC0"}}}]}]}})");
    EXPECT_TRUE(commons_records(scallion, "lion dusk").empty());
}

// The mark tells a search that was not sent from one that found nothing, as both return an empty
// list. It belongs to one thread, so parallel searches cannot read each other's marks.
TEST_F(Clients, UnaskedIsAFreshEmptyListAndAMarkOfTheCallingThreadAlone) {
    _clear_unasked();
    // Without a key the client has nothing to ask with, which is the easiest way to an unasked
    // call.
    state().PEXELS_KEY.clear();
    EXPECT_TRUE(pexels("red deer", 1).empty());
    EXPECT_TRUE(_unasked_flag());
    EXPECT_TRUE(_unasked_flag());  // it stays set until the search layer clears it
    // Starts as true, so the check passes only if the other thread really wrote false.
    bool other = true;
    // Joined at once, so the value is written before it is read below.
    std::thread([&] { other = _unasked_flag(); }).join();
    EXPECT_FALSE(other);
    _clear_unasked();
    EXPECT_FALSE(_unasked_flag());
    EXPECT_TRUE(asked("pexels").empty());
}

TEST_F(Clients, UrlencodeAsPythonWritesIt) {
    // The two UTF-8 bytes of the accented letter are escaped one by one. A space becomes a plus
    // sign, so a real plus must become %2B to stay distinct. Pairs keep their given order.
    EXPECT_EQ(_urlencode({{"q", "caf\xc3\xa9 a+b/c~d_e.f-g"}, {"n", "1"}}), "q=caf%C3%A9+a%2Bb%2Fc~d_e.f-g&n=1");
    const Json values = Json::parse(R"([1, 2.5, true, null, [1], "t"])");
    std::vector<std::string> texts;
    for (const auto& v : values) texts.push_back(_as_text(&v));
    // True is spelt as Python spells it, null and lists become empty, and text comes back without
    // quotes.
    EXPECT_EQ(texts, (std::vector<std::string>{"1", "2.5", "True", "", "", "t"}));
}

// ---- the ffmpeg finder -------------------------------------------------------------------

class Ffmpeg : public run_test::Run {
  public:
    // The base set-up comes first because it prepares the folder used below. PATH is saved since
    // the tests point it at `bin` alone, which hides any ffmpeg installed on the machine.
    void SetUp() override {
        Run::SetUp();
        const char* p = std::getenv("PATH");
        // getenv gives null for an unset variable, and a string must not be built from null.
        path_ = p ? p : "";
        bin = dir_.path / ("bin" + std::to_string(++n_));
        fs::create_directories(bin);
        ::unsetenv("EPISODE_FFMPEG");
    }
    // The environment belongs to the whole process, so it is put back before later tests run.
    void TearDown() override {
        ::setenv("PATH", path_.c_str(), 1);
        ::unsetenv("EPISODE_FFMPEG");
        Run::TearDown();
    }
    // A fake ffmpeg in `bin` that notes each start and exits with `code`.
    void fake(int code) const {
        const fs::path f = bin / "ffmpeg";
        // Each start appends one line to a file beside the script. The shell is named by its full
        // path, so the script still runs when PATH holds nothing but `bin`.
        put(f, "#!/bin/sh\necho started >> '" + (bin / "starts").string() + "'\nexit " + std::to_string(code) + "\n");
        ::chmod(f.c_str(), 0755);
    }
    int starts() const {
        // No file means that the program was not started, which counts as zero.
        const auto t = kv::fs::read_text(bin / "starts").value_or("");
        return static_cast<int>(std::count(t.begin(), t.end(), '\n'));
    }
    fs::path bin;

  private:
    std::string path_;
    int n_ = 0;
};

TEST_F(Ffmpeg, NothingFoundIsTheEmptyTextForTheWholeRun) {
    ::setenv("PATH", bin.c_str(), 1);
    // The empty text is itself a finding and is kept, unlike an optional without a value, which
    // means not looked for yet.
    EXPECT_EQ(_ffmpeg(), "");
    fake(0);  // installed meanwhile: the run keeps its finding
    EXPECT_EQ(_ffmpeg(), "");
    // The script now exists but was not run, so the second call did not look again.
    EXPECT_EQ(starts(), 0);
}

TEST_F(Ffmpeg, ABadConfiguredPathFallsBackOnTheProgramOnThePath) {
    fake(0);
    ::setenv("PATH", bin.c_str(), 1);
    ::setenv("EPISODE_FFMPEG", (dir_.path / "no-such-ffmpeg").c_str(), 1);
    // The configured path does not exist, and the fallback gives the bare program name. With
    // nothing configured, as in the next test, the full path comes back instead.
    EXPECT_EQ(_ffmpeg(), "ffmpeg");
    EXPECT_EQ(_ffmpeg(), "ffmpeg");
    EXPECT_EQ(starts(), 1);  // probed once a run
}

TEST_F(Ffmpeg, AnAnswerWithAnyExitStatusIsTaken) {
    // Status 3 stands for a program that starts but reports failure; that it could be started at
    // all is enough.
    fake(3);
    ::setenv("PATH", bin.c_str(), 1);
    EXPECT_EQ(_ffmpeg(), (bin / "ffmpeg").string());
}

}  // namespace
