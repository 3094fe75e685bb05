// The stand-in stock library over HTTPS, its authority trusted the way a buyer behind a re-signing proxy
// trusts one: its searches as the clients read them, its files with Range and HEAD, the clips it makes, its
// fault plan and limits, its request log and its ways of stopping.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <ctime>
#include <functional>
#include <set>

#include <fmt/format.h>

#include "common/fs.h"
#include "seen/strip.h"
#include "standins/standin_helpers.h"
#include "support/wait.h"

namespace {

using namespace standin_test;
using Hdrs = std::vector<std::pair<std::string, std::string>>;

// Path of the server executable, which start_library and the ready-file test put first in the
// child's argument list.
const std::string PROGRAM = program("stock-library/stock-library");

// Writes spaces as '+', the way a form-encoded query carries them: "red squirrel" becomes
// "red+squirrel". Nothing else is escaped, so the text passed in must not hold '&', '#', '%' or a
// literal '+'.
std::string plus(std::string s) {
    for (char& c : s)
        if (c == ' ') c = '+';
    return s;
}

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char can hold for bytes above 127.
std::string lowered(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Whole seconds, so a value worked out by the server a moment later can differ by one or more. The
// tests that compare against it allow a few seconds either way.
long long unix_now() {
    return static_cast<long long>(::time(nullptr));
}

// The bytes that /blob/<size> must hold from offset `from` on. A byte depends on its absolute
// offset alone, so a partial answer can be checked without fetching the whole: offset 0 gives 7,
// offset 10 gives (310 + 7) % 251 = 66. With n = 0 the result is empty, which is what the refused
// ranges expect.
std::string expected_blob(std::size_t from, std::size_t n) {
    std::string out;
    for (std::size_t i = from; i < from + n; ++i) out += static_cast<char>((31 * i + 7) % 251);
    return out;
}

// A stand-in library run for the tests, its cache, plan and request log in `dir`.
std::unique_ptr<Server> start_library(const fs::path& dir,
                                      std::map<std::string, std::optional<std::string>> env = {}) {
    // The port is chosen here and handed both to the program and to Server, so that the URLs built
    // by the tests and the listening socket agree.
    const int port = free_port();
    // emplace leaves an existing key alone, so a caller that passes its own KV_STOCK_REQUESTS or
    // KV_STOCK_FAULTS in `env` keeps it, and other entries such as PATH go through untouched.
    env.emplace("KV_STOCK_REQUESTS", (dir / "requests.jsonl").string());
    env.emplace("KV_STOCK_FAULTS", (dir / "plan.json").string());
    auto server = std::make_unique<Server>(std::vector<std::string>{PROGRAM, "--port", std::to_string(port),
                                                                    "--cache", (dir / "cache").string()},
                                           port, env);
    // The authority's certificate lives under the cache directory. Two servers can therefore share
    // one authority if the tls folder is copied before the second starts, as the echo test does.
    server->use_tls(dir / "cache" / "tls" / "ca.pem");
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one. A failed start is recorded and the server object is still handed
    // back.
    EXPECT_TRUE(server->wait_up()) << "the stand-in library did not start";
    return server;
}

// One server and one directory serve all the tests of this fixture, so the file cache and the
// request log carry over from test to test, and a test cannot presume that either is empty. The
// fault plan is shared too, and is put back to an empty one after each test.
class StockLibrary : public ::testing::Test {
  protected:
    // Static because gtest builds a new fixture object for each test while these two must last for
    // the whole suite. The server works inside this directory, so the directory has to outlive it.
    static inline std::unique_ptr<TempDir> dir_;
    static inline std::unique_ptr<Server> server_;

    static void SetUpTestSuite() {
        dir_ = std::make_unique<TempDir>("stock_library");
        // Written before the start, so the server finds a plan without faults when it comes up.
        write_file(dir_->path / "plan.json", "{}");
        server_ = start_library(dir_->path);
    }
    static void TearDownTestSuite() {
        // The server goes first: its cache, plan and log are in the directory that the next line
        // removes.
        server_.reset();
        dir_.reset();
    }
    // Runs after a failed ASSERT as well, so a fault planned by one test cannot reach the next.
    void TearDown() override { plan("{}"); }

    // Replaces the whole plan while the server runs. The tests send their request straight after
    // this, so the server has to act on the new text by the next request, without a restart.
    static void plan(const std::string& text) { write_file(dir_->path / "plan.json", text); }

    // Request settings for the shared server. The CA file is read from server_ at call time, so a
    // server_ that has been replaced is followed. Redirects are not followed, which lets the
    // redirect fault be seen as a 302 instead of leading to a failed connection.
    static kv::http::Options options(Hdrs headers = {}) {
        auto o = quick();
        o.ca_file = server_->ca_file();
        o.max_redirects = 0;
        o.headers = std::move(headers);
        return o;
    }
    // `path` starts with a slash and is joined to the server's base URL. Links found in answers
    // are already absolute, so the tests cut off that base, by its length, before passing them
    // here.
    static kv::http::Response get(const std::string& path, Hdrs headers = {}) {
        return kv::http::get(server_->url(path), options(std::move(headers)));
    }
    static kv::http::Response head(const std::string& path) {
        return kv::http::head(server_->url(path), options());
    }
    // A Pexels search with a key in the Authorization header. The text of the key does not matter
    // to the server, but it may not be empty: that gives a 401.
    static Json pexels(const std::string& path) { return body_of(get(path, {{"Authorization", "any-key"}})); }

    // The ids in the order of the answer, so comparing the result with a list checks order, extras
    // and omissions at once. Commons pages carry "pageid" instead of "id"; an item with neither
    // gives -1, which matches no expected id.
    static std::vector<long long> ids(const Json& list) {
        std::vector<long long> out;
        for (const auto& item : list) out.push_back(item.value("id", item.value("pageid", -1LL)));
        return out;
    }
    // The request log as parsed lines, oldest first. A missing file gives an empty list, and a
    // line that does not parse, such as one still being written, is left out rather than failing
    // the test.
    static std::vector<Json> requests() {
        std::vector<Json> out;
        auto text = kv::fs::read_text(dir_->path / "requests.jsonl");
        std::istringstream lines(text.value_or(""));
        for (std::string line; std::getline(lines, line);)
            if (auto j = kv::json::try_parse(line); j.ok()) out.push_back(j.value);
        return out;
    }
};

// ---- searches ----------------------------------------------------------------------------

TEST_F(StockLibrary, PexelsVideoSearchAnswersTheFieldsTheClientReads) {
    Json got = pexels("/videos/search?query=tawny+owl&per_page=80&page=1&orientation=landscape");
    EXPECT_EQ(got["page"], 1);
    EXPECT_EQ(got["per_page"], 80);
    EXPECT_EQ(got["total_results"], 1);
    // ASSERT, since the lines below index the first film and would make no sense on an empty list.
    ASSERT_EQ(got["videos"].size(), 1u);
    const Json& v = got["videos"][0];
    EXPECT_EQ(v["id"], 1005);
    EXPECT_EQ(v["url"], server_->url("/video/tawny-owl-1005/"));
    EXPECT_EQ(v["image"], server_->url("/thumbs/pexels-1005.jpg"));
    EXPECT_EQ(v["duration"], 4);
    std::vector<int> widths;
    for (const auto& f : v["video_files"]) {
        widths.push_back(f["width"]);
        EXPECT_EQ(f["file_type"], "video/mp4");
        // Sizes are 16:9 in whole pixels: 3840 gives 2160 and 960 gives 540.
        EXPECT_EQ(f["height"], f["width"].get<int>() * 9 / 16);
        EXPECT_TRUE(f["quality"].is_string());
        EXPECT_EQ(f["link"], server_->url(fmt::format("/video-files/{}/tawny-owl-{}.mp4",
                                                      f["id"].get<long long>(), f["width"].get<int>())));
        // The link has to lead to a file that is really served, not just have the right shape.
        EXPECT_EQ(get(f["link"].get<std::string>().substr(server_->url().size())).status, 200);
    }
    // Order counts here: the files are listed from the widest down.
    EXPECT_EQ(widths, (std::vector<int>{3840, 1920, 1280, 960}));
}

// The complete id list is compared for each query, so a hit too many fails as well as one too few.
// "Squirrels in an OAK" also shows that case is ignored: without "in" and "an" it asks for
// squirrel and oak, which 1015 has and the red squirrel 1003 does not.
TEST_F(StockLibrary, SearchesMatchEveryWordWithPluralsAndWithoutTheSmallWords) {
    struct Case {
        std::string query;
        std::vector<long long> ids;
    } cases[] = {
        {"owl", {1005, 1011}},               // a film and an animation
        {"owls", {1005, 1011}},              // a final "s" taken off
        {"leave", {1002, 1016}},             // and one added
        {"the tawny owl at night", {1005}},  // a tag word; small words asked of nobody
        {"Squirrels in an OAK", {1015}},     // every word must be there
        {"red squirrel", {1003}},
        {"fungus", {1004}},
    };
    for (const auto& c : cases) {
        Json got = pexels("/videos/search?query=" + plus(c.query) + "&per_page=80");
        EXPECT_EQ(ids(got["videos"]), c.ids) << c.query;
    }
}

TEST_F(StockLibrary, PexelsPhotoSearchAnswersStillsWithTheirSizes) {
    Json got = pexels("/v1/search?query=beech+leaves&per_page=80&page=1&orientation=landscape");
    ASSERT_EQ(ids(got["photos"]), (std::vector<long long>{1012}));
    const Json& p = got["photos"][0];
    EXPECT_EQ(p["width"], 6000);
    EXPECT_EQ(p["alt"], "beech leaves");
    EXPECT_EQ(p["url"], server_->url("/photo/beech-leaves-1012/"));
    // Each named size must be present and lead to a JPEG. The ASSERT comes first because indexing
    // a const Json with a missing key is not allowed.
    for (const char* size : {"original", "large2x", "large", "medium", "small"}) {
        ASSERT_TRUE(p["src"].contains(size)) << size;
        auto r = get(p["src"][size].get<std::string>().substr(server_->url().size()));
        EXPECT_EQ(r.status, 200) << size;
        EXPECT_EQ(r.headers.get("Content-Type").value_or(""), "image/jpeg");
    }
    // Films are not among the photos, nor photos among the films.
    EXPECT_EQ(ids(pexels("/v1/search?query=tawny+owl")["photos"]).front() > 900000000, true);
    // Ids above 900000000 belong to echoed results, which the server makes up when nothing in the
    // catalogue matches. A first id in that range therefore shows that the photo was not taken for
    // a film. front() needs a non-empty list, which the echo supplies.
    EXPECT_EQ(ids(pexels("/videos/search?query=beech+leaves")["videos"]).front() > 900000000, true);
}

// Shows that the filters narrow a word match instead of replacing it. "squirrel" matches 1003 and
// 1015 and both are animals, so the animals category keeps them and the nature category leaves
// nothing.
TEST_F(StockLibrary, PixabayVideoSearchFiltersByTypeCategoryAndWidth) {
    struct Case {
        std::string params;
        std::vector<long long> ids;
    } cases[] = {
        {"q=owl&video_type=all", {1005, 1011}}, {"q=owl&video_type=film", {1005}},
        {"q=owl&video_type=animation", {1011}}, {"q=squirrel&category=animals", {1003, 1015}},
        {"q=beech&category=nature", {1001}},    {"q=owl&min_width=3840", {1005, 1011}},
    };
    for (const auto& c : cases) {
        Json got = body_of(get("/api/videos/?key=k&" + c.params + "&per_page=50&page=1&safesearch=true"));
        EXPECT_EQ(ids(got["hits"]), c.ids) << c.params;
        // The total counts what is left after filtering, not all the word matches: "owl" gives 2
        // for all types and 1 for films.
        EXPECT_EQ(got["total"], c.ids.size()) << c.params;
    }
    // Filtered away, a search is echoed as it would be with nothing found.
    for (const char* params : {"q=squirrel&category=nature", "q=owl&min_width=4000"}) {
        // min_width is inclusive. The largest file is 3840 wide, so 3840 kept both owls above,
        // while 4000 drops them and the search falls back to three echoed hits.
        Json got = body_of(get(std::string("/api/videos/?key=k&") + params));
        EXPECT_EQ(got["hits"].size(), 3u) << params;
        for (auto id : ids(got["hits"])) EXPECT_GT(id, 900000000) << params;
    }

    Json hit = body_of(get("/api/videos/?key=k&q=tawny+owl"))["hits"][0];
    EXPECT_EQ(hit["pageURL"], server_->url("/videos/tawny-owl-1005/"));
    EXPECT_EQ(hit["type"], "film");
    EXPECT_EQ(hit["tags"], "tawny owl, owl, bird, night");
    EXPECT_EQ(hit["duration"], 4);
    EXPECT_EQ(hit["picture_id"], "1005");
    // The four named sizes have the same widths as the Pexels files of the same entry, here under
    // fixed names instead of in a list.
    const std::vector<std::pair<std::string, int>> sizes = {
        {"large", 3840}, {"medium", 1920}, {"small", 1280}, {"tiny", 960}};
    for (const auto& [size, width] : sizes) {
        const Json& v = hit["videos"][size];
        // Pixabay files are addressed by entry id and size name, as in 1005_large.mp4, so a test
        // can build such a path without a search.
        EXPECT_EQ(v["url"], server_->url("/pixabay/video/1005_" + size + ".mp4"));
        EXPECT_EQ(v["width"], width);
        EXPECT_GT(v["size"].get<long long>(), 0);
        EXPECT_EQ(v["thumbnail"], server_->url("/thumbs/pixabay-1005.jpg"));
    }
    // The still host's preview by picture id.
    auto preview = get("/video/1005_640x360.jpg");
    EXPECT_EQ(preview.status, 200);
    EXPECT_EQ(preview.headers.get("Content-Type").value_or(""), "image/jpeg");
}

// The type asked for and the type answered are not the same word for vectors: image_type=vector
// comes back as "vector/svg". With image_type=all the entry's own type is still reported.
TEST_F(StockLibrary, PixabayImageSearchFiltersByTypeAndWidthAndOffersFullSizesWhenMarked) {
    struct Case {
        std::string params;
        std::vector<long long> ids;
        std::string type;
    } cases[] = {
        {"q=beech+leaves&image_type=photo", {1012}, "photo"},
        {"q=forest+map&image_type=illustration", {1013}, "illustration"},
        {"q=owl&image_type=vector", {1014}, "vector/svg"},
        {"q=owl&image_type=all", {1014}, "vector/svg"},
        {"q=forest+map&image_type=all&min_width=4000", {1013}, "illustration"},
    };
    for (const auto& c : cases) {
        Json got = body_of(get("/api/?key=k&" + c.params + "&orientation=horizontal&per_page=50&page=1"));
        EXPECT_EQ(ids(got["hits"]), c.ids) << c.params;
        EXPECT_EQ(got["hits"][0]["type"], c.type) << c.params;
    }
    // The map is 4000 wide. The case above with min_width=4000 still finds it, and one pixel more
    // leaves just echoed results.
    EXPECT_GT(ids(body_of(get("/api/?key=k&q=forest+map&min_width=4001"))["hits"]).front(), 900000000);

    // The map is an entry marked for full sizes and the leaves are not. The two answers are
    // compared field by field: the common fields must be in both, the full-size ones in the first
    // alone.
    Json full = body_of(get("/api/?key=k&q=forest+map"))["hits"][0];
    Json plain = body_of(get("/api/?key=k&q=beech+leaves"))["hits"][0];
    for (const char* field : {"id", "pageURL", "type", "tags", "webformatURL", "largeImageURL"}) {
        EXPECT_TRUE(full.contains(field)) << field;
        EXPECT_TRUE(plain.contains(field)) << field;
    }
    for (const char* field : {"fullHDURL", "imageURL"}) {
        ASSERT_TRUE(full.contains(field)) << field;
        EXPECT_FALSE(plain.contains(field)) << field;
        EXPECT_EQ(get(full[field].get<std::string>().substr(server_->url().size())).status, 200) << field;
    }
    EXPECT_EQ(get(plain["largeImageURL"].get<std::string>().substr(server_->url().size())).status, 200);
    EXPECT_EQ(get("/pixabay/photo/1012_1920.jpg").status, 404);  // not offered, not served
}

// The search text opens with an encoded "filetype:video" term, which must act as a filter: if it
// counted as a word to be matched, "heron" would find nothing. "sunsets" finds "sunset", so the
// plural rule holds for this family too.
TEST_F(StockLibrary, CommonsSearchAnswersPagesWithTheirLicences) {
    struct Case {
        std::string words;
        long long id;
        std::string title, licence, terms;
    } cases[] = {
        {"heron", 3001, "File:Grey heron reeds.webm", "CC0", ""},
        {"salt+marsh+sunsets", 3002, "File:Salt marsh sunset.webm", "CC BY-SA 4.0",
         "Creative Commons Attribution-Share Alike 4.0"},
    };
    for (const auto& c : cases) {
        Json got =
            body_of(get("/w/api.php?action=query&format=json&formatversion=2&generator=search&gsrsearch="
                        "filetype%3Avideo+" +
                        c.words + "&gsrnamespace=6&gsrlimit=50&gsroffset=0"));
        // The pages are an array, not an object keyed by page id, so they can be indexed by
        // position and walked by ids().
        const Json& pages = got["query"]["pages"];
        ASSERT_EQ(ids(pages), (std::vector<long long>{c.id})) << c.words;
        EXPECT_EQ(pages[0]["title"], c.title);
        const Json& info = pages[0]["imageinfo"][0];
        EXPECT_EQ(info["mime"], "video/webm");
        EXPECT_GT(info["size"].get<long long>(), 0);
        EXPECT_TRUE(info["descriptionurl"].get<std::string>().starts_with(server_->url("/wiki/File:")));
        EXPECT_EQ(info["extmetadata"]["LicenseShortName"]["value"], c.licence);
        // The terms are present but empty for the CC0 entry, so a reader of the answer finds the
        // field in both cases.
        EXPECT_EQ(info["extmetadata"]["UsageTerms"]["value"], c.terms);
        EXPECT_EQ(info["extmetadata"]["Restrictions"]["value"], "");
        auto file = get(info["url"].get<std::string>().substr(server_->url().size()));
        EXPECT_EQ(file.status, 200);
        EXPECT_EQ(file.headers.get("Content-Type").value_or(""), "video/webm");
    }
}

// Pexels refuses with 401 and a JSON error, Pixabay with 400 and a plain sentence. An empty `body`
// in the table means that a JSON error is expected. For both families an empty key counts the same
// as a missing one.
TEST_F(StockLibrary, EachFamilyRefusesASearchWithoutItsKey) {
    struct Case {
        std::string path;
        Hdrs headers;
        long status;
        std::string body;
    } cases[] = {
        {"/videos/search?query=owl", {}, 401, ""},
        {"/videos/search?query=owl", {{"Authorization", ""}}, 401, ""},
        {"/v1/search?query=owl", {}, 401, ""},
        {"/api/videos/?q=owl", {}, 400, "[ERROR 400] Invalid or missing API key"},
        {"/api/?key=&q=owl", {}, 400, "[ERROR 400] Invalid or missing API key"},
    };
    for (const auto& c : cases) {
        auto r = get(c.path, c.headers);
        EXPECT_EQ(r.status, c.status) << c.path;
        if (c.body.empty())
            EXPECT_TRUE(body_of(r)["error"].is_string()) << c.path;
        else
            EXPECT_EQ(r.body, c.body) << c.path;
    }
    EXPECT_EQ(get("/w/api.php?gsrsearch=heron").status, 200);  // Commons takes no key
}

// "meadow grass" matches 130 entries, enough to need several pages. At 50 a page that is 50, 50
// and 30, and page 4 would start past the end. The two families differ there: Pixabay answers 400,
// Pexels answers an empty list.
TEST_F(StockLibrary, PagesThroughTheCopies) {
    struct Case {
        std::string path;
        long status;
        std::size_t items;
    } cases[] = {
        {"/api/videos/?key=k&q=meadow+grass&per_page=50&page=1", 200, 50},
        {"/api/videos/?key=k&q=meadow+grass&per_page=50&page=3", 200, 30},
        {"/api/videos/?key=k&q=meadow+grass&per_page=50&page=4", 400, 0},
        {"/api/videos/?key=k&q=meadow+grass&per_page=200&page=1", 200, 130},
        {"/api/videos/?key=k&q=meadow+grass&per_page=200&page=2", 400, 0},
    };
    // Collects the Pexels ids over all pages. insert() reports false for an id already there, so
    // an entry repeated on two pages is caught, and the final size shows that none was skipped.
    std::set<long long> seen;
    for (const auto& c : cases) {
        auto r = get(c.path);
        EXPECT_EQ(r.status, c.status) << c.path;
        if (c.status != 200) {
            EXPECT_EQ(r.body, "[ERROR 400] \"page\" is out of valid range.") << c.path;
            continue;
        }
        Json got = body_of(r);
        EXPECT_EQ(got["total"], 130);
        EXPECT_EQ(got["totalHits"], 130);
        EXPECT_EQ(got["hits"].size(), c.items) << c.path;
    }
    for (int page = 1; page <= 3; ++page) {
        Json got = pexels("/videos/search?query=meadow+grass&per_page=80&page=" + std::to_string(page));
        EXPECT_EQ(got["total_results"], 130);
        // At 80 a page the 130 entries fall into 80 and 50, and page 3 is empty but still reports
        // the full total.
        EXPECT_EQ(got["videos"].size(), page == 1 ? 80u : page == 2 ? 50u : 0u) << page;
        for (auto id : ids(got["videos"])) EXPECT_TRUE(seen.insert(id).second) << id;
    }
    EXPECT_EQ(seen.size(), 130u);
    // A per_page above the Pexels maximum is cut down to 80 instead of being refused.
    EXPECT_EQ(pexels("/videos/search?query=meadow&per_page=500")["videos"].size(), 80u);
}

// An echoed result has no catalogue entry behind it, so its ids must come out the same from the
// same words on any server. Otherwise a client that kept an id could not fetch the file after a
// restart.
TEST_F(StockLibrary, AnEchoedSearchIsTheSameOnTheNextStartAndItsFilesAreServed) {
    const std::string path = "/api/videos/?key=k&q=glow+worms&per_page=50";
    Json first = body_of(get(path));
    ASSERT_EQ(first["hits"].size(), 3u);
    EXPECT_EQ(first["hits"][0]["tags"], "glow, worms");
    TempDir other("stock_echo");
    write_file(other.path / "plan.json", "{}");
    fs::create_directories(other.path / "cache");
    // The target's parent has to exist first, hence the line before. With the tls folder copied,
    // the new servers present certificates of the fixture's authority, so the single set of
    // options `o` verifies all of them. Nothing else of the cache is copied, so equal ids cannot
    // come from stored results.
    fs::copy(dir_->path / "cache" / "tls", other.path / "cache" / "tls");
    auto again = start_library(other.path);
    auto o = options();
    Json second = body_of(kv::http::get(again->url(path), o));
    EXPECT_EQ(ids(second["hits"]), ids(first["hits"]));
    // Asked for straight away on a third start, its file is still known.
    again.reset();
    // This server has answered no search when the file is asked for, so the echoed id must be
    // known to it without one. It shares its directory with the server just stopped.
    auto third = start_library(other.path);
    auto file =
        kv::http::get(third->url("/pixabay/video/" + std::to_string(ids(first["hits"])[0]) + "_tiny.mp4"), o);
    EXPECT_EQ(file.status, 200);
}

// ---- files -------------------------------------------------------------------------------

TEST_F(StockLibrary, FilesAnswerRangesAndHeads) {
    // `from` and `n` give the slice of the blob that the body must hold. An end past the last byte
    // is cut back: 990-5000 of 1000 bytes gives 990-999, 10 bytes. A start at 1000 or later has
    // nothing to give, so it is a 416 whose Content-Range names just the size.
    struct Case {
        std::string range;
        long status;
        std::size_t from, n;
        std::string content_range;
    } cases[] = {
        {"", 200, 0, 1000, ""},
        {"bytes=0-", 206, 0, 1000, "bytes 0-999/1000"},
        {"bytes=10-", 206, 10, 990, "bytes 10-999/1000"},
        {"bytes=10-19", 206, 10, 10, "bytes 10-19/1000"},
        {"bytes=990-5000", 206, 990, 10, "bytes 990-999/1000"},
        {"bytes=999-", 206, 999, 1, "bytes 999-999/1000"},
        {"bytes=1000-", 416, 0, 0, "bytes */1000"},
        {"bytes=4000-4100", 416, 0, 0, "bytes */1000"},
    };
    for (const auto& c : cases) {
        Hdrs h;
        // The first case sends no Range header at all, which is not the same as sending an empty
        // one.
        if (!c.range.empty()) h.push_back({"Range", c.range});
        auto r = get("/blob/1000", h);
        EXPECT_EQ(r.status, c.status) << c.range;
        EXPECT_EQ(r.body, expected_blob(c.from, c.n)) << c.range;
        EXPECT_EQ(r.headers.get("Content-Range").value_or(""), c.content_range) << c.range;
        EXPECT_EQ(r.headers.get("Accept-Ranges").value_or(""), "bytes") << c.range;
    }
    // A HEAD must announce exactly the length that a GET then delivers, for blobs, clips and
    // pictures alike.
    for (const char* path : {"/blob/1000", "/pixabay/video/1001_medium.mp4", "/thumbs/pixabay-1001.jpg"}) {
        auto h = head(path);
        auto g = get(path);
        EXPECT_EQ(h.status, 200) << path;
        EXPECT_EQ(h.headers.get("Content-Length").value_or(""), std::to_string(g.body.size())) << path;
        EXPECT_EQ(h.headers.get("Accept-Ranges").value_or(""), "bytes") << path;
    }
    // Mostly near misses: an unknown entry, a file number that the owl does not have, a photo
    // asked for as a video, a Pixabay illustration under the Pexels thumbnails, and a stock film
    // under Commons. A known id is not enough; kind and family have to fit as well.
    for (const char* path : {"/pixabay/video/4242_large.mp4", "/video-files/10059/tawny-owl-1.mp4",
                             "/pixabay/video/1012_large.mp4", "/thumbs/pexels-1013.jpg",
                             "/commons/1001/x.webm", "/nothing/here"})
        EXPECT_EQ(get(path).status, 404) << path;
}

// Entry 1015 is a copy of 1003 under another id and other words. Its bytes must be identical on
// both the Pixabay and the Pexels paths, so that a client comparing contents sees a true
// duplicate.
TEST_F(StockLibrary, ADuplicateServesItsOriginalsBytesAndTheTinyFileIsTiny) {
    auto original = get("/pixabay/video/1003_large.mp4");
    auto duplicate = get("/pixabay/video/1015_large.mp4");
    ASSERT_EQ(original.status, 200);
    // Rules out two short or empty bodies being equal for the wrong reason.
    EXPECT_GT(original.body.size(), 10000u);
    EXPECT_EQ(duplicate.body, original.body);
    EXPECT_EQ(get("/video-files/10151/squirrel-oak-1920.mp4").body, original.body);
    // The tiny entry is exactly 4000 bytes long, and the HEAD below has to report the same through
    // the other family's path.
    EXPECT_EQ(get("/pixabay/video/1016_large.mp4").body.size(), 4000u);
    EXPECT_EQ(head("/video-files/10160/leaves-puddle-3840.mp4").headers.get("Content-Length"), "4000");
}

TEST_F(StockLibrary, AThumbnailSaysItsWordsInItsCommentAndItsStrip) {
    auto r = get("/thumbs/pexels-1009.jpg");
    ASSERT_EQ(r.status, 200);
    // The JPEG comment marker, FF FE. The braces build a string of these two characters.
    const std::string comment = {static_cast<char>(0xFF), static_cast<char>(0xFE)};
    const auto at = r.body.find(comment);
    ASSERT_NE(at, std::string::npos);
    // The two bytes after the marker are a big-endian length that counts itself but not the
    // marker. For "words: waders mudflat", 21 characters, it is 23, so the text starts at at + 4
    // and runs for length - 2 bytes. Without the unsigned casts a byte above 127 would turn
    // negative and spoil the sum.
    const std::size_t length =
        (static_cast<unsigned char>(r.body[at + 2]) << 8) | static_cast<unsigned char>(r.body[at + 3]);
    EXPECT_EQ(r.body.substr(at + 4, length - 2), "words: waders mudflat");
    TempDir d("stock_thumb");
    // read_strip works on a file, so the body is saved first. It reads the words from the picture
    // itself, independently of the comment checked above.
    kv::fs::atomic_write(d.path / "thumb.jpg", r.body);
    EXPECT_EQ(standin::seen::read_strip((d.path / "thumb.jpg").string()), "waders mudflat");
}

// Fetches a clip from each family, checks it with ffprobe and the strip reader, then restarts the
// shared server on the same cache. The codec goes with the container: H.264 for the mp4 files, VP8
// for the Commons webm.
TEST_F(StockLibrary, AClipIsShortH264WithItsWordsAndASecondStartMakesItNoMore) {
    struct Case {
        std::string path;
        std::string codec;
        double seconds;
        std::string words;
    } cases[] = {
        {"/video-files/10071/night-forest-1920.mp4", "h264", 6.0, "night forest"},
        {"/pixabay/video/1008_small.mp4", "h264", 4.0, "salt marsh"},
        {"/commons/3001/Grey_heron_reeds.webm", "vp8", 4.0, "grey heron reeds"},
    };
    TempDir d("stock_clip");
    for (const auto& c : cases) {
        auto r = get(c.path);
        ASSERT_EQ(r.status, 200) << c.path;
        // The same name is overwritten for each case and has no extension, so the probe has to go
        // by the content.
        const fs::path file = d.path / "clip";
        kv::fs::atomic_write(file, r.body);
        auto probe = kv::proc::run({"ffprobe", "-v", "error", "-show_entries",
                                    "stream=codec_name,width,height:format=duration:format_tags=comment",
                                    "-of", "json", file.string()});
        Json info = kv::json::parse(probe.output);
        EXPECT_EQ(info["streams"].size(), 1u) << c.path;  // no sound
        EXPECT_EQ(info["streams"][0]["codec_name"], c.codec) << c.path;
        // The clip is 480 by 270 whatever width its path or search result names: the first case
        // asks for a file listed as 1920 wide.
        EXPECT_EQ(info["streams"][0]["width"], 480);
        EXPECT_EQ(info["streams"][0]["height"], 270);
        EXPECT_NEAR(std::stod(info["format"]["duration"].get<std::string>()), c.seconds, 0.1) << c.path;
        // Falls back to an empty object when the container has no tags, so a missing comment shows
        // up as a failed comparison below and not as an exception.
        Json tags = info["format"].value("tags", Json::object());
        std::string comment;
        // Tag names are compared without regard to case, because containers differ in how they
        // store them; WebM files commonly carry them in capitals.
        for (const auto& [k, v] : tags.items())
            if (lowered(k) == "comment") comment = v;
        EXPECT_EQ(comment, "words: " + c.words) << c.path;
        EXPECT_EQ(standin::seen::read_strip(file.string()), c.words) << c.path;
    }

    // The same cache on another start: the files are served as they are, none is made again.
    auto made = [&] {
        // File name to last write time. Remaking a file would change its time and making a new one
        // would add a key, so equal maps mean that neither happened.
        std::map<std::string, fs::file_time_type> out;
        for (const auto& e : fs::directory_iterator(dir_->path / "cache" / "files"))
            out[e.path().filename().string()] = e.last_write_time();
        return out;
    };
    // Taken after the loop above, when the clips asked for again below have already been made.
    const auto before = made();
    auto first = get(cases[0].path).body;
    // The old server is stopped before the new one starts on its cache. The new one goes back into
    // server_, since the later tests and the helpers use it; its port may differ, so no URL from
    // before may be kept.
    server_.reset();
    server_ = start_library(dir_->path);
    EXPECT_EQ(get(cases[0].path).body, first);
    EXPECT_EQ(get(cases[2].path).status, 200);
    EXPECT_EQ(made(), before);
}

// Runs a server whose PATH leads to a folder holding openssl and nothing else, so the tools that
// make clips cannot be found. The server must come up all the same and fail just the request that
// needs them.
TEST_F(StockLibrary, AFileThatCannotBeMadeAnswers500) {
    TempDir d("stock_noffmpeg");
    fs::create_directories(d.path / "bin");
    // which() must find openssl on the machine running the test, as its result is dereferenced
    // unchecked by this line.
    fs::create_symlink(*kv::proc::which("openssl"), d.path / "bin" / "openssl");
    write_file(d.path / "plan.json", "{}");
    auto lame = start_library(d.path, {{"PATH", (d.path / "bin").string()}});
    auto o = options();
    // This server has a fresh cache and so an authority of its own; the fixture's CA file from
    // options() would not verify it.
    o.ca_file = d.path / "cache" / "tls" / "ca.pem";
    auto r = kv::http::get(lame->url("/pixabay/video/1001_large.mp4"), o);
    EXPECT_EQ(r.status, 500);
    EXPECT_TRUE(body_of(r)["error"].is_string());
    // The failed file must not take the server down. A blob is computed, so it needs no outside
    // tool.
    EXPECT_EQ(kv::http::get(lame->url("/blob/10"), o).status, 200);
}

// ---- faults ------------------------------------------------------------------------------

TEST_F(StockLibrary, FaultsAnswerAsThePlanSays) {
    // `rule` is one JSON rule, spliced into an otherwise empty plan. `check` receives the response
    // and the seconds the whole request took, which the slow and stall cases need.
    struct Case {
        std::string name;
        std::string rule;
        std::string path;
        Hdrs headers;
        std::function<void(const kv::http::Response&, double)> check;
    };
    const auto pixabay_owl = "/api/videos/?key=k&q=owl";
    std::vector<Case> cases = {
        {"status with headers",
         R"({"route": "file", "id": 100, "fault": "status", "status": 503,
           "headers": {"Retry-After": "7"}, "body": "busy"})",
         "/blob/100",
         {},
         [](const kv::http::Response& r, double) {
             EXPECT_EQ(r.status, 503);
             EXPECT_EQ(r.headers.get("Retry-After"), "7");
             EXPECT_EQ(r.body, "busy");
         }},
        {"a reset time from now",
         R"({"route": "pexels", "fault": "status", "status": 429,
           "headers": {"X-Ratelimit-Reset": "+3600"}})",
         "/videos/search?query=owl",
         {{"Authorization", "k"}},
         [](const kv::http::Response& r, double) {
             // A header value starting with '+' is an offset in the plan and goes out as an
             // absolute Unix time: "+3600" becomes now plus 3600. The 5 seconds cover the time
             // between the answer and this check.
             EXPECT_EQ(r.status, 429);
             EXPECT_NEAR(std::stoll(r.headers.get("X-Ratelimit-Reset").value_or("0")), unix_now() + 3600, 5);
         }},
        {"json body",
         R"({"route": "search", "fault": "status", "status": 403, "body": {"error": "no"}})",
         pixabay_owl,
         {},
         [](const kv::http::Response& r, double) {
             EXPECT_EQ(r.status, 403);
             // A body given as an object goes out as JSON, while one given as a string, like
             // "busy" above, is sent as it stands.
             EXPECT_EQ(body_of(r)["error"], "no");
         }},
        {"slow",
         R"({"route": "pixabay", "fault": "slow", "seconds": 0.4})",
         pixabay_owl,
         {},
         [](const kv::http::Response& r, double took) {
             EXPECT_EQ(r.status, 200);
             // Just a lower bound is checked: the delay must really happen, but a busy machine may
             // add to it.
             EXPECT_GE(took, 0.4);
         }},
        {"stall, then the rest",
         R"({"route": "file", "fault": "stall", "after": 100, "seconds": 0.4})",
         "/blob/5000",
         {},
         [](const kv::http::Response& r, double took) {
             // The pause comes after the first 100 bytes, and nothing may be lost or repeated
             // around it: the body must still be all 5000 bytes.
             EXPECT_EQ(r.body, expected_blob(0, 5000));
             EXPECT_GE(took, 0.4);
         }},
        {"ignore_range",
         R"({"route": "file", "fault": "ignore_range"})",
         "/blob/300",
         {{"Range", "bytes=100-"}},
         [](const kv::http::Response& r, double) {
             // A plain 200 with all 300 bytes although the request asked to start at 100. A client
             // that appended this to a partial file would spoil it.
             EXPECT_EQ(r.status, 200);
             EXPECT_EQ(r.body, expected_blob(0, 300));
         }},
        {"redirect",
         R"({"route": "any", "fault": "redirect", "location": "https://localhost:1/blob/9"})",
         "/blob/10",
         {},
         [](const kv::http::Response& r, double) {
             // Visible as a 302 because options() allows no redirects; nothing is asked of the
             // address in Location.
             EXPECT_EQ(r.status, 302);
             EXPECT_EQ(r.headers.get("Location"), "https://localhost:1/blob/9");
         }},
        {"not_json",
         R"({"route": "search", "fault": "not_json"})",
         pixabay_owl,
         {},
         [](const kv::http::Response& r, double) {
             EXPECT_EQ(r.status, 200);
             EXPECT_FALSE(kv::json::try_parse(r.body).ok());
         }},
        {"bad_utf8",
         R"({"route": "pixabay", "fault": "bad_utf8"})",
         pixabay_owl,
         {},
         [](const kv::http::Response& r, double) {
             EXPECT_EQ(r.status, 200);
             // The byte FF never occurs in valid UTF-8, so a strict parser must reject the text.
             // The "hits" check below shows that the rest is still the ordinary answer and not
             // some other broken body.
             EXPECT_NE(r.body.find('\xff'), std::string::npos);
             EXPECT_FALSE(kv::json::try_parse(r.body).ok());
             EXPECT_NE(r.body.find("\"hits\""), std::string::npos);
         }},
        {"drop_link",
         R"({"route": "pexels", "fault": "drop_link"})",
         "/videos/search?query=owl",
         {{"Authorization", "k"}},
         [](const kv::http::Response& r, double) {
             const Json body = body_of(r);
             // Just the 3840 file loses its link; the narrower ones must keep theirs. The
             // comparison checks both directions at once.
             for (const auto& v : body["videos"])
                 for (const auto& f : v["video_files"]) EXPECT_EQ(f.contains("link"), f["width"] != 3840);
         }},
        {"a thumb rule leaves the files",
         R"({"route": "thumb", "fault": "status", "status": 500})",
         "/pixabay/video/1001_tiny.mp4",
         {},
         [](const kv::http::Response& r, double) { EXPECT_EQ(r.status, 200); }},
        {"a query rule leaves other searches",
         R"({"route": "search", "query": "badger", "fault": "not_json"})",
         pixabay_owl,
         {},
         [](const kv::http::Response& r, double) { EXPECT_TRUE(body_of(r).is_object()); }},
        {"an id rule leaves other files",
         R"({"route": "file", "id": 7, "fault": "status", "status": 404})",
         "/blob/8",
         {},
         [](const kv::http::Response& r, double) { EXPECT_EQ(r.status, 200); }},
    };
    // Each pass replaces the whole plan, so exactly one rule is in force at a time. The last three
    // cases are the reverse test: a rule for another route, query or id must leave the request
    // alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plan(R"({"rules": [)" + c.rule + "]}");
        // The steady clock cannot be set back during the request, as wall time could be, so the
        // measured duration is reliable.
        const auto t0 = std::chrono::steady_clock::now();
        auto r = get(c.path, c.headers);
        c.check(r, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
}

// The server promises 100000 bytes and closes after 1234. The client can tell the loss by the
// announced length alone, so the download must report failure.
TEST_F(StockLibrary, ACutAnnouncesTheWholeLengthAndCloses) {
    plan(R"({"rules": [{"route": "file", "fault": "cut", "after": 1234}]})");
    TempDir d("stock_cut");
    kv::http::DownloadOptions once;
    // With resuming on, the client could ask for the missing part and hide the cut. With it off,
    // the partial file must hold exactly the bytes sent before the close.
    once.resume = false;
    auto got = kv::http::download(server_->url("/blob/100000"), d.path / "part", options(), once);
    EXPECT_FALSE(got.ok());
    EXPECT_EQ(kv::fs::read_bytes(d.path / "part"), expected_blob(0, 1234));
    EXPECT_EQ(head("/blob/100000").headers.get("Content-Length"), "100000");
}

TEST_F(StockLibrary, HeadSizeAndTheHeadRoute) {
    // The same blob is asked for twice: HEAD claims 123 bytes while GET, which the "head" route
    // does not cover, still delivers all 1000.
    plan(R"({"rules": [{"route": "head", "fault": "head_size", "bytes": 123}]})");
    EXPECT_EQ(head("/blob/1000").headers.get("Content-Length"), "123");
    EXPECT_EQ(get("/blob/1000").body.size(), 1000u);
}

// "skip" lets that many matching requests pass before the fault begins, and "times" ends it after
// that many. With skip 1 and times 2, request 1 passes, 2 and 3 fail, and 4 passes again. Without
// "times" the fault goes on.
TEST_F(StockLibrary, SkipAndTimesChooseWhichRequestsAFaultMeets) {
    struct Case {
        std::string counts;
        std::vector<long> statuses;
    } cases[] = {
        {"", {503, 503, 503, 503}},
        {R"(, "times": 1)", {503, 200, 200, 200}},
        {R"(, "skip": 1, "times": 2)", {200, 503, 503, 200}},
        {R"(, "skip": 2)", {200, 200, 503, 503}},
    };
    // Gives each case its own blob, 600 to 603, and with it a rule text unlike the others.
    int n = 0;
    for (const auto& c : cases) {
        // A rule of its own text each time, so its count starts afresh.
        plan(R"({"rules": [{"route": "file", "id": )" + std::to_string(600 + n) +
             R"(, "fault": "status", "status": 503)" + c.counts + "}]}");
        std::vector<long> got;
        for (int i = 0; i < 4; ++i) got.push_back(get("/blob/" + std::to_string(600 + n)).status);
        EXPECT_EQ(got, c.statuses) << c.counts;
        ++n;
    }
}

TEST_F(StockLibrary, TheRequestLogHasALinePerRequest) {
    get("/blob/50", {{"Range", "bytes=5-"}, {"User-Agent", "agent/1"}});
    get("/videos/search?query=owl+moon&per_page=3", {{"Authorization", "secret-key"}});
    // Set after the first two requests, so just the third meets the fault and the log can be
    // checked for both a null and a named fault.
    plan(R"({"rules": [{"route": "pixabay", "fault": "not_json"}]})");
    get("/api/videos/?key=abc&q=owl");
    ASSERT_TRUE(eventually([] { return requests().size() >= 3; }));
    const auto all = requests();
    // The log also holds the requests of earlier tests in this suite, so the last three lines are
    // taken.
    std::vector<Json> last(all.end() - 3, all.end());
    // Headers are held as Json so that null can stand for one that was not sent. For Authorization
    // and Range null is compared as such; for the agent it means that the value is not checked.
    struct Case {
        std::string method, target, route;
        Json authorization, agent, range;
        long status;
        Json fault;
    } cases[] = {
        {"GET", "/blob/50", "file", nullptr, "agent/1", "bytes=5-", 206, nullptr},
        {"GET", "/videos/search?query=owl+moon&per_page=3", "pexels", "secret-key", nullptr, nullptr, 200,
         nullptr},
        {"GET", "/api/videos/?key=abc&q=owl", "pixabay", nullptr, nullptr, nullptr, 200, "not_json"},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        const Json& line = last[i];
        const auto& c = cases[i];
        EXPECT_EQ(line["method"], c.method);
        EXPECT_EQ(line["target"], c.target);
        EXPECT_EQ(line["route"], c.route);
        EXPECT_EQ(line["Authorization"], c.authorization) << c.target;
        if (!c.agent.is_null()) {
            EXPECT_EQ(line["User-Agent"], c.agent);
        }
        EXPECT_EQ(line["Range"], c.range) << c.target;
        EXPECT_EQ(line["status"], c.status) << c.target;
        EXPECT_EQ(line["fault"], c.fault) << c.target;
        EXPECT_GT(line["bytes"].get<long long>(), 0) << c.target;
    }
    // The count is of bytes sent, not of the file's size: from offset 5 of 50 bytes, 45 are left.
    EXPECT_EQ(last[0]["bytes"], 45);
}

// ---- servers of their own ----------------------------------------------------------------

TEST(StockLibraryAlone, LimitsRefuseEachFamilyBeyondItsCalls) {
    TempDir d("stock_limits");
    write_file(
        d.path / "plan.json",
        R"({"limits": {"pexels": {"calls": 2, "window": 60}, "pixabay": {"calls": 3, "window": 30}}})");
    auto lib = start_library(d.path);
    auto o = quick();
    o.ca_file = lib->ca_file();
    // Copies the shared options on each call and adds the key, so the header does not end up in
    // the Pixabay requests, which use `o` directly.
    auto pexels = [&] {
        auto p = o;
        p.headers = {{"Authorization", "k"}};
        return kv::http::get(lib->url("/videos/search?query=owl"), p);
    };
    auto pixabay = [&] { return kv::http::get(lib->url("/api/?key=k&q=owl"), o); };
    // Taken before the first call, which opens the window. The reset time in a refusal must be the
    // end of that window, about 60 seconds from here, and not 60 seconds from the refusal.
    const long long asked = unix_now();
    std::vector<long> statuses;
    for (int i = 0; i < 3; ++i) statuses.push_back(pexels().status);
    // The fourth call is kept whole, since its header is needed as well as its status. With two
    // calls allowed, the third and fourth are refused.
    auto refused = pexels();
    statuses.push_back(refused.status);
    EXPECT_EQ(statuses, (std::vector<long>{200, 200, 429, 429}));
    EXPECT_NEAR(std::stoll(refused.headers.get("X-Ratelimit-Reset").value_or("0")), asked + 60, 2);
    // The photo search counts against the same family; Pixabay has its own.
    auto p = o;
    // The options are copied again for the photo search, which is sent when the family's two calls
    // are already spent and so must be refused at once.
    p.headers = {{"Authorization", "k"}};
    EXPECT_EQ(kv::http::get(lib->url("/v1/search?query=owl"), p).status, 429);
    statuses.clear();
    for (int i = 0; i < 4; ++i) statuses.push_back(pixabay().status);
    EXPECT_EQ(statuses, (std::vector<long>{200, 200, 200, 429}));
    // Pixabay states the seconds left instead of a clock time. The window is 30 seconds long and
    // this is the fifth call in it, so up to 2 seconds may have passed already.
    const auto wait = std::stoll(pixabay().headers.get("Retry-After").value_or("0"));
    EXPECT_GE(wait, 28);
    EXPECT_LE(wait, 30);
    EXPECT_EQ(kv::http::get(lib->url("/w/api.php?gsrsearch=heron"), o).status,
              200);  // Commons is not limited
}

// Puts 24 requests on hold at once and checks that the server still answers others, then that a
// stop lets go of all of them and still ends in an orderly exit.
TEST(StockLibraryAlone, HeldAnswersStarveNoneAndAHangEndsAtShutdown) {
    TempDir d("stock_hang");
    write_file(d.path / "plan.json", R"({"rules": [{"route": "file", "fault": "hang"}]})");
    auto lib = start_library(d.path);
    auto o = quick();
    o.ca_file = lib->ca_file();
    // Raised by the request threads and read by the test thread, hence atomic.
    std::atomic<int> ended{0};
    std::vector<std::thread> held;
    for (int i = 0; i < 24; ++i)
        held.emplace_back([&] {
            // The result is ignored: what counts is that the call returns. The lambda refers to
            // `lib` and `o`, so the threads have to be joined before either goes out of scope.
            kv::http::get(lib->url("/blob/10"), o);
            ++ended;
        });
    // While they hang, the library answers everything else.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The hang rule covers the "file" route, so /health should answer at once. If held requests
    // used up the server's capacity, these calls would not come back with 200.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(kv::http::get(lib->url("/health"), o).status, 200);
    EXPECT_EQ(body_of(kv::http::get(lib->url("/health"), o))["entries"], 148);
    // Proves that the requests were really being held during the checks above, and had not simply
    // failed early.
    EXPECT_EQ(ended.load(), 0);
    lib->stop();
    for (auto& t : held) t.join();
    // Counted after the joins, so all the threads have finished: the stop must have ended every
    // held request.
    EXPECT_EQ(ended.load(), 24);
    EXPECT_EQ(lib->child().returncode(), 0);
}

// Three ways to end the server, each of which must give exit code 0 and leave the port free. The
// same directory is used in each round, so the later starts also run on a cache that is already
// there.
TEST(StockLibraryAlone, ShutdownAndStopSignalsFreeThePort) {
    TempDir d("stock_stop");
    write_file(d.path / "plan.json", "{}");
    for (const char* how : {"shutdown", "SIGTERM", "SIGINT"}) {
        auto lib = start_library(d.path);
        auto o = quick();
        o.ca_file = lib->ca_file();
        ASSERT_EQ(kv::http::get(lib->url("/"), o).status, 200) << how;
        if (std::string(how) == "shutdown")
            EXPECT_EQ(body_of(kv::http::post_json(lib->url("/shutdown"), "{}", o))["ok"], true);
        else
            lib->child().send_signal(std::string(how) == "SIGTERM" ? SIGTERM : SIGINT);
        // The port is checked after the process has ended. Asking earlier could find the socket
        // still open in a shutdown that is going well.
        EXPECT_EQ(lib->child().wait_for(kv::proc::after(kv_test::WAIT_CEILING)), 0) << how;
        EXPECT_FALSE(listening(lib->port())) << how;
    }
}

// Starts the program directly instead of through start_library, because with --port 0 the system
// picks the port and the test must learn it from the program itself.
TEST(StockLibraryAlone, PortZeroAndTheReadyFile) {
    TempDir d("stock_ready");
    kv::proc::Options options;
    // Keeps standard output apart from the error output, so the first line read is the
    // announcement and not a stray message.
    options.output = kv::proc::Output::Separate;
    // Names the cache through the environment instead of the --cache option that start_library
    // uses, so both ways are covered.
    options.env_changes = {{"KV_STOCK_CACHE", (d.path / "cache").string()}};
    auto child = kv::proc::Child::start(
        {PROGRAM, "--port", "0", "--ready", (d.path / "standins" / "stock.url").string()}, options);
    auto line = child.read_line(kv::proc::after(kv_test::WAIT_CEILING));
    ASSERT_EQ(line.status, kv::proc::ReadStatus::Line);
    // The folder "standins" does not exist beforehand, so the program has to create it. Waiting is
    // needed because the printed line does not promise that the file is already there.
    ASSERT_TRUE(eventually([&] { return kv::fs::is_file(d.path / "standins" / "stock.url"); }));
    const std::string url = *kv::fs::read_text(d.path / "standins" / "stock.url");
    // The file must hold the bare URL without a newline, as it is compared inside the line and
    // used below as a prefix for paths.
    EXPECT_EQ(line.text, "stock-library: " + url + " - 148 catalogue entries");
    auto o = quick();
    o.ca_file = d.path / "cache" / "tls" / "ca.pem";
    EXPECT_EQ(body_of(kv::http::get(url + "/health", o))["ok"], true);
    // The certificate names localhost too.
    const std::string port = url.substr(url.rfind(':') + 1);
    EXPECT_EQ(kv::http::get("https://localhost:" + port + "/health", o).status, 200);
    // Without the authority, nothing verifies.
    auto untrusted = quick();
    // The system's usual bundle does not contain the test authority, so the handshake must fail
    // with a TLS error and not go through unverified.
    untrusted.ca_file = "/etc/ssl/certs/ca-certificates.crt";
    EXPECT_EQ(kv::http::get(url + "/health", untrusted).error, kv::http::Error::Tls);
    // No Server object looks after this child, so the test ends it here and waits for its exit.
    kv::http::post_json(url + "/shutdown", "{}", o);
    EXPECT_EQ(child.wait_for(kv::proc::after(kv_test::WAIT_CEILING)), 0);
}

}  // namespace
