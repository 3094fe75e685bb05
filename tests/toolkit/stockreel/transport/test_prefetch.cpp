// Downloading ahead and taking a candidate, against the stand-in stock library's files and faults, into a
// temporary episode's clips folder with the real registry.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <future>

#include <fmt/format.h>

#include "common/fs.h"
#include "common/proc.h"
#include "toolkit/common/cleanup.h"
#include "toolkit/stockreel/fill/prefetch.h"
#include "toolkit/stockreel/registry/registry.h"
#include "toolkit/stockreel/run/run.h"
#include "toolkit/stockreel/search/photos.h"
#include "toolkit/stockreel/search_fixture.h"
#include "toolkit/stockreel/transport/convert.h"
#include "toolkit/stockreel/transport/download.h"

namespace {

using namespace stockreel;
using namespace search_test;
using kv::json::Json;
namespace fs = std::filesystem;

const char* CATALOGUE = R"({"echo": 0, "entries": [
  {"id": 501, "kind": "photo", "words": ["alpine", "meadow"], "width": 1920}
]})";

class Prefetching : public Searching {
  public:
    static void SetUpTestSuite() { start_library(CATALOGUE); }
    static void TearDownTestSuite() { shared().reset(); }
    void SetUp() override {
        Searching::SetUp();
        folder = state().CLIPS_DIR / "c02_storks";
        fs::create_directories(folder);
        state().take_pause_fetched = 0;
        state().take_pause_prefetched = 0;
    }
    // A candidate of a film of `bytes` bytes of the library's own (the same length, the same bytes).
    static Candidate blob(long bytes, const std::string& vid = "") {
        auto r = std::make_shared<Json>(
            Json{{"src", "pexels"}, {"url", library().url("/film/" + std::to_string(bytes))}});
        (*r)["vid"] = vid.empty() ? "test:" + std::to_string(bytes) : vid;
        return r;
    }
    std::vector<std::string> files() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    // The film lengths the library was asked for (GET), in the order it finished them.
    static std::vector<long> fetched(std::size_t least = 0) {
        std::vector<long> out;
        stock_test::eventually(
            [&] {
                out.clear();
                for (const auto& r : library().requests()) {
                    const std::string t = r.value("target", "");
                    if (r.value("method", "") == "GET" && t.starts_with("/film/"))
                        out.push_back(std::stol(t.substr(6)));
                }
                return out.size() >= least;
            },
            least ? kv_test::WAIT_CEILING : 0.3);
        return out;
    }
    std::optional<std::string> take(const Candidate& r, const PrefetchAnswer& pre = std::nullopt) {
        return _take(r, folder, "c02_storks", taken, seq, pre);
    }
    fs::path folder;
    std::set<std::string> taken;
    int seq = 0;
};

TEST_F(Prefetching, AnEmptyBatchHandsOutNothing) {
    Prefetched seq_of = _prefetched({}, folder, 4);
    EXPECT_FALSE(seq_of.next());
    EXPECT_FALSE(seq_of.next());
    EXPECT_TRUE(files().empty());
}

TEST_F(Prefetching, OneCandidateOrOneWorkerHandsOutNoAnswers) {
    for (int workers : {4, 1}) {
        Candidates batch = {blob(20001)};
        if (workers == 1) batch.push_back(blob(20002));
        Prefetched p = _prefetched(batch, folder, workers);
        std::size_t n = 0;
        while (auto pulled = p.next()) {
            EXPECT_FALSE(pulled->pre);
            ++n;
        }
        EXPECT_EQ(n, batch.size());
    }
    EXPECT_TRUE(fetched().empty());
    EXPECT_EQ(state().DOWNLOADS.files, 0);
}

TEST_F(Prefetching, FourWorkersFetchSixAheadAndOneMorePerPull) {
    // The first is held until the five behind it are in, so it ends sixth however busy the machine is.
    const stock_test::TempDir dir{"stockreel_prefetch"};
    const fs::path release = dir.path / "release";
    library().plan(R"({"rules": [{"route": "file", "id": "20000", "fault": "slow", "until": )" +
                   Json(release.string()).dump() + "}]}");
    Candidates batch;
    for (long i = 0; i < 8; ++i) batch.push_back(blob(20000 + i));
    Prefetched p = _prefetched(batch, folder, 4);
    // The first pull starts the fetches and waits for the held one, which is let go once the five are in.
    auto five_in = std::async(std::launch::async, [&] {
        const bool in = fetched(5).size() == 5;
        stock_test::write_file(release, "");
        return in;
    });
    auto first = p.next();
    EXPECT_TRUE(five_in.get());
    ASSERT_TRUE(first && first->pre);
    EXPECT_EQ(first->pre->tag, "ok");
    std::vector<long> got = fetched(7);
    // Six ahead: the seventh only starts once the first is pulled.
    ASSERT_EQ(got.size(), 7u);
    EXPECT_EQ(std::find(got.begin(), got.end(), 20000) - got.begin(), 5);
    EXPECT_EQ(got.back(), 20006);
    auto second = p.next();
    ASSERT_TRUE(second);
    got = fetched(8);
    EXPECT_EQ(got.back(), 20007);
    std::size_t rest = 0;
    while (p.next()) ++rest;
    EXPECT_EQ(rest, 6u);
    EXPECT_EQ(fetched(8).size(), 8u);
    EXPECT_EQ(state().DOWNLOADS.files, 8);
    EXPECT_TRUE(files().empty());  // nobody took them: every part file went with the close
}

TEST_F(Prefetching, StoppingEarlyLeavesNoPartFileAndTheQueuedFetchesNeverRun) {
    // 2 and 3 are slow enough that the close always comes while they run, however busy the machine.
    library().plan(R"({"rules": [{"route": "file", "id": "30002", "fault": "slow", "seconds": 5},
                                  {"route": "file", "id": "30003", "fault": "slow", "seconds": 5},
                                  {"route": "file", "fault": "slow", "seconds": 0.5}]})");
    Candidates batch;
    for (long i = 0; i < 8; ++i) batch.push_back(blob(30000 + i));
    {
        Prefetched p = _prefetched(batch, folder, 2);
        ASSERT_TRUE(p.next());
        auto second = p.next();
        ASSERT_TRUE(second && second->pre);
        EXPECT_EQ(take(second->res, second->pre), "01.mp4");
    }  // closed here
    EXPECT_EQ(files(), std::vector<std::string>{"01.mp4"});
    // 0 and 1 were in hand; 2 and 3 start as those end unless the close came first on a busy machine; the
    // queued 4 and 5 were taken back, 6 and 7 never submitted.
    const auto got = fetched(2);
    EXPECT_GE(got.size(), 2u);
    EXPECT_LE(got.size(), 4u);
    for (long never : {30004L, 30005L, 30006L, 30007L})
        EXPECT_EQ(std::count(got.begin(), got.end(), never), 0);
}

TEST_F(Prefetching, TinyClipsAndNumbers) {
    EXPECT_FALSE(take(blob(10000)));  // tiny: its number is used
    EXPECT_EQ(state().DISCARD.tiny, 1);
    EXPECT_EQ(take(blob(10001)), "02.mp4");
    taken = {"01.mp4", "02.mp4", "notes.txt"};
    seq = 0;
    EXPECT_EQ(take(blob(10002)), "03.mp4");
    taken = {"01.mp4", "02.mp4", "03.MP4"};
    seq = 0;
    EXPECT_EQ(take(blob(10003)), "04.mp4");
    EXPECT_TRUE(state().USED_URLS.contains(text_of(blob(10000), "url")));
    const Row* r = state().FILEINFO.find("c02_storks/02.mp4");
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)[0], 10001);
    EXPECT_TRUE(fs::exists(state().REGISTRY));
}

TEST_F(Prefetching, AFileThatAppearsAtTheChosenNameIsKept) {
    put(folder / "01.mp4", "someone else's clip");
    EXPECT_EQ(take(blob(10004)), "02.mp4");  // the listing (taken) did not name 01.mp4
    EXPECT_EQ(kv::fs::read_text(folder / "01.mp4"), "someone else's clip");
    const Candidate c = blob(10005);
    put(folder / "03.mp4", "another");
    const fs::path part = folder / ".part_00_1.src";
    download(text_of(blob(10006), "url"), part);
    EXPECT_EQ(take(c, Prefetch{"ok", part.string()}), "04.mp4");
    EXPECT_EQ(kv::fs::read_text(folder / "03.mp4"), "another");
}

TEST_F(Prefetching, RefusalsForSizeErrorsAndDuplicates) {
    // A pool clip of 40000 bytes: a link the library says is as long is not fetched, and uses no number.
    put(state().CLIPS_DIR / "z_pool" / "01.mp4", std::string(40000, 'z'));
    _register("z_pool/01.mp4", state().CLIPS_DIR / "z_pool" / "01.mp4", blob(1, "pool:1"));
    library().plan(R"({"rules": [{"route": "head", "id": "50000", "fault": "head_size", "bytes": 40000}]})");
    EXPECT_FALSE(take(blob(50000)));
    EXPECT_EQ(state().DISCARD.size, 1);
    EXPECT_FALSE(take(blob(50001), Prefetch{"size", ""}));
    EXPECT_EQ(state().DISCARD.size, 2);
    EXPECT_EQ(seq, 0);
    EXPECT_EQ(run_test::Run::printed([&] {
                  EXPECT_FALSE(take(blob(50002), Prefetch{"error", ""}));
              }),
              "   dl error: download failed\n");
    EXPECT_EQ(state().DISCARD.failed, 1);
    EXPECT_EQ(take(blob(50003)), "02.mp4");
    // The same bytes under another link, fetched ahead (so no size check): a duplicate.
    const fs::path part = folder / ".part_01_1.src";
    fs::copy_file(folder / "02.mp4", part);
    EXPECT_FALSE(take(blob(50004, "other:9"), Prefetch{"ok", part.string()}));
    EXPECT_EQ(state().DISCARD.hash, 1);
    EXPECT_EQ(files(), std::vector<std::string>{"02.mp4"});
}

TEST_F(Prefetching, ABusyServerLeavesTheLinkFreeAnotherStatusSpendsIt) {
    library().plan(R"({"rules": [{"route": "file", "id": "60000", "fault": "status", "status": 429},
                                  {"route": "file", "id": "60001", "fault": "status", "status": 404}]})");
    const std::string busy = run_test::Run::printed([&] { EXPECT_FALSE(take(blob(60000))); });
    EXPECT_NE(busy.find("   dl error: HTTP Error 429"), std::string::npos) << busy;
    EXPECT_FALSE(state().USED_URLS.contains(text_of(blob(60000), "url")));
    run_test::Run::printed([&] { EXPECT_FALSE(take(blob(60001))); });
    EXPECT_TRUE(state().USED_URLS.contains(text_of(blob(60001), "url")));
    EXPECT_TRUE(files().empty());
    // The same through a worker: the failure travels as its text.
    const Prefetch answer = _prefetch_one(blob(60000), folder / ".part_00_9.src");
    EXPECT_EQ(answer.tag, "error");
    EXPECT_FALSE(fs::exists(folder / ".part_00_9.src"));
    run_test::Run::printed([&] { EXPECT_FALSE(take(blob(60000), answer)); });
    EXPECT_FALSE(state().USED_URLS.contains(text_of(blob(60000), "url")));
}

TEST_F(Prefetching, ABusyLinkIsSpentForTheRunAfterItsThirdBusyOffer) {
    library().plan(R"({"rules": [{"route": "file", "id": "61000", "fault": "status", "status": 503}]})");
    const Candidate c = blob(61000);
    const std::string url = text_of(c, "url");
    std::string said;
    for (int offer = 1; offer <= 3; ++offer) {
        said = run_test::Run::printed([&] { EXPECT_FALSE(take(c)); });
        EXPECT_EQ(state().USED_URLS.contains(url), offer == 3) << offer;
    }
    EXPECT_NE(said.find("   test:61000: its file server said wait 3 times - not offered again in this run\n"),
              std::string::npos)
        << said;
    EXPECT_TRUE(files().empty());
}

TEST_F(Prefetching, ADownloadThatIsNoFilmNeverBecomesAClip) {
    stock_test::TempDir made("stockreel_not_film");
    const fs::path audio = made.path / "sound.mp4";
    const auto done = kv::proc::run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=4",
                                     "-c:a", "aac", audio.string()});
    ASSERT_EQ(done.code, 0) << done.output;
    // The same film with its head gone: what a damaged download leaves.
    const std::string film = [&] {
        download(text_of(blob(30000), "url"), made.path / "whole.mp4");
        return *kv::fs::read_bytes(made.path / "whole.mp4");
    }();
    put(made.path / "headless.mp4", film.substr(64));
    library().plan(fmt::format(
        R"({{"rules": [{{"route": "file", "id": "62001", "fault": "serve_file", "path": "{}"}},
                       {{"route": "file", "id": "62002", "fault": "serve_file", "path": "{}"}}]}})",
        audio.string(), (made.path / "headless.mp4").string()));
    // From two libraries, so that neither serves three such files in a row.
    struct Case {
        const char* name;
        std::string url;
        const char* why;
        const char* src;
    } cases[] = {
        {"noise", library().url("/blob/62000"), "ffprobe cannot read it", "pexels"},
        {"sound alone", library().url("/film/62001"), "no video stream", "pixabay"},
        {"a damaged head", library().url("/film/62002"), "ffprobe cannot read it", "pexels"},
    };
    for (const auto& k : cases) {
        auto c =
            std::make_shared<Json>(Json{{"src", k.src}, {"url", k.url}, {"vid", std::string("t:") + k.name}});
        const long failed = state().DISCARD.failed;
        const std::string said = run_test::Run::printed([&] { EXPECT_FALSE(take(c)) << k.name; });
        EXPECT_TRUE(said.starts_with(std::string("   not a film, dropped: t:") + k.name + " (" + k.why))
            << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_EQ(state().DISCARD.failed, failed + 1) << k.name;
        EXPECT_TRUE(state().USED_URLS.contains(k.url)) << k.name;
    }
    EXPECT_EQ(state().FILEINFO.size(), 0u);
    EXPECT_TRUE(files().empty());
    // A real film of the same library is taken.
    EXPECT_EQ(take(blob(62003)), "04.mp4");
}

TEST_F(Prefetching, TheWorkerChecksWhatItFetchedAndTheTakeGoesByItsAnswer) {
    auto noise = std::make_shared<Json>(
        Json{{"src", "pexels"}, {"url", library().url("/blob/20002")}, {"vid", "t:noise"}});
    Prefetched p = _prefetched({blob(20001), noise}, folder, 2);
    auto film = p.next();
    auto other = p.next();
    ASSERT_TRUE(film && film->pre && other && other->pre);
    EXPECT_TRUE(film->pre->checked);
    EXPECT_EQ(film->pre->not_film, "");
    EXPECT_TRUE(other->pre->checked);
    EXPECT_TRUE(other->pre->not_film.starts_with("ffprobe cannot read it")) << other->pre->not_film;
    std::string said = run_test::Run::printed([&] { EXPECT_FALSE(take(other->res, other->pre)); });
    EXPECT_TRUE(said.starts_with("   not a film, dropped: t:noise (ffprobe cannot read it")) << said;
    EXPECT_EQ(take(film->res, film->pre), "02.mp4");
    // The worker's word stands: the take looks at the file no more.
    Prefetch answer = _prefetch_one(blob(20003), folder / ".part_09_1.src");
    ASSERT_EQ(answer.tag, "ok");
    answer.not_film = "as the worker saw it";
    said = run_test::Run::printed([&] { EXPECT_FALSE(take(blob(20003), answer)); });
    EXPECT_EQ(said, "   not a film, dropped: test:20003 (as the worker saw it)\n");
}

TEST_F(Prefetching, FilesOfMoreBytesThanTheirPictureHoldsAreDroppedAndStandTheLibraryDown) {
    // A stock film's bytes a second by its frame: a few tens of MB at 4K, a floor for the smallest.
    EXPECT_EQ(_film_bytes_per_second(3840, 2160), FILM_BYTES_PER_SECOND_4K);
    EXPECT_EQ(_film_bytes_per_second(1920, 1080), FILM_BYTES_PER_SECOND_4K / 4);
    EXPECT_EQ(_film_bytes_per_second(64, 36), FILM_BYTES_PER_SECOND_FLOOR);
    EXPECT_EQ(_film_bytes_per_second(0, 0), FILM_BYTES_PER_SECOND_4K);
    // The library's 3-second 64x36 films, padded to 20 MB with their own first bytes and no length.
    library().plan(R"({"rules": [{"route": "file", "id": "65000", "fault": "pad", "bytes": 20000000},
                                  {"route": "file", "id": "65001", "fault": "pad", "bytes": 20000000},
                                  {"route": "file", "id": "65003", "fault": "pad", "bytes": 20000000},
                                  {"route": "file", "id": "65004", "fault": "endless"}]})");
    const auto saved = CLIP_MAX_BYTES.load();
    CLIP_MAX_BYTES = 30 << 20;
    std::string said;
    for (long id : {65000L, 65001L}) {
        said = run_test::Run::printed([&] { EXPECT_FALSE(take(blob(id))) << id; });
        EXPECT_EQ(
            said,
            fmt::format("   not a film, dropped: test:{} (20 MB for 3.0 s of 64x36 picture, 6.7 MB a second "
                        "where a stock film holds at most 4.0)\n",
                        id));
    }
    // A clip that passes starts the count again; then two more padded files and one past the ceiling.
    EXPECT_EQ(take(blob(65002)), "03.mp4");
    for (long id : {65003L, 65004L})
        said += run_test::Run::printed([&] { EXPECT_FALSE(take(blob(id))) << id; });
    EXPECT_TRUE(state().FILES_REFUSED.empty()) << said;
    auto pixabay = blob(65006);
    (*pixabay)["src"] = "pixabay";
    EXPECT_EQ(take(pixabay), "06.mp4");  // another library's files count on their own
    said = run_test::Run::printed([&] { EXPECT_FALSE(take(blob(65000, "t:again"))); });
    EXPECT_TRUE(said.ends_with(
        "   pexels at " + library().url("") +
        " stood down for this run: 3 of its files in a row were no clips (the last: 20 MB for "
        "3.0 s of 64x36 picture, 6.7 MB a second where a stock film holds at most 4.0) - it is "
        "not asked again until the next run\n"))
        << said;
    EXPECT_TRUE(state().SRC_OFF.has("pexels-photo"));
    // From here its files are fetched no more, by the take or a worker, and their links stay free.
    library().forget_requests();
    EXPECT_FALSE(take(blob(65007)));
    EXPECT_EQ(_prefetch_one(blob(65008), folder / ".part_00_1.src").tag, "off");
    EXPECT_TRUE(fetched().empty());
    EXPECT_FALSE(state().USED_URLS.contains(text_of(blob(65007), "url")));
    CLIP_MAX_BYTES = saved;
}

TEST_F(Prefetching, TheRunStopsWhenItsFetchesBroughtTheBudget) {
    state().FETCH_BUDGET = 100000;
    EXPECT_EQ(take(blob(60000)), "01.mp4");
    EXPECT_EQ(state().FETCHED.load(), 60000u);
    // The second brings the run past its budget; the third is never fetched.
    EXPECT_EQ(take(blob(60001)), "02.mp4");
    library().forget_requests();
    EXPECT_EQ(_prefetch_one(blob(60002), folder / ".part_00_1.src").value,
              "the run's download budget is spent");
    try {
        take(blob(60002));
        FAIL() << "no stop";
    } catch (const toolkit::cleanup::Stop& stop) {
        EXPECT_EQ(stop.lines,
                  "ERROR: the clips step fetched 0.0 GB, all it may fetch in one run\n"
                  "  why : its budget of 0.0 GB comes from the clips it wants and the disk's free space; "
                  "files that "
                  "are dropped count too\n"
                  "  next: look at the lines above for a library whose files keep being dropped, free disk "
                  "space if it "
                  "is short, then episode clips N   - everything already downloaded is kept\n");
    }
    EXPECT_TRUE(fetched().empty());
    // The budget: each clip wanted at the ceiling, within the free space less what stays for the film.
    const std::uint64_t gib = std::uint64_t{1} << 30;
    EXPECT_EQ(_fetch_budget(10, 100 * gib, gib / 2), 5 * gib);
    EXPECT_EQ(_fetch_budget(10, 4 * gib, gib / 2), 2 * gib);
    EXPECT_EQ(_fetch_budget(0, 100 * gib, gib / 2), gib / 2);
    EXPECT_EQ(_fetch_budget(10, gib, gib / 2), 1u);
}

TEST_F(Prefetching, AFileOverTheCeilingIsDroppedWithOneLineAndItsLinkSpent) {
    const auto saved = CLIP_MAX_BYTES.load();
    CLIP_MAX_BYTES = 1 << 20;
    library().plan(R"({"rules": [{"route": "file", "id": "63000", "fault": "endless"}]})");
    struct Case {
        const char* name;
        long id;
    } cases[] = {{"no length, no end", 63000}, {"announced past it", (1 << 20) + 1}};
    for (const auto& k : cases) {
        const Candidate c = blob(k.id);
        const std::string said = run_test::Run::printed([&] { EXPECT_FALSE(take(c)) << k.name; });
        EXPECT_EQ(said, "   dl error: the file runs past the 1 MiB ceiling of one clip - dropped\n")
            << k.name;
        EXPECT_TRUE(state().USED_URLS.contains(text_of(c, "url"))) << k.name;
        EXPECT_TRUE(files().empty()) << k.name;
    }
    // Through a worker the same: the part file goes.
    const Prefetch answer = _prefetch_one(blob(63000), folder / ".part_00_7.src");
    EXPECT_EQ(answer.tag, "error");
    EXPECT_FALSE(fs::exists(folder / ".part_00_7.src"));
    // A film just inside it is taken.
    EXPECT_EQ(take(blob(1 << 20)), "03.mp4");
    CLIP_MAX_BYTES = saved;
}

TEST_F(Prefetching, ATakenClipCarriesItsCaption) {
    const Candidate c = blob(70000);
    state().CAPTIONS["test:70000"] = {{"desc", "a stork on a roof"}, {"things", Json::array({"stork"})}};
    EXPECT_EQ(take(c), "01.mp4");
    const Json& copy = state().CAPTIONS["c02_storks/01.mp4"];
    EXPECT_EQ(copy["desc"], "a stork on a roof");
    EXPECT_EQ(copy["sha"], state().FILEINFO.find("c02_storks/01.mp4")->at(2));
    EXPECT_TRUE(state().CAPTIONS.contains("test:70000"));
    EXPECT_TRUE(state().CAPTIONS_DIRTY);
}

TEST_F(Prefetching, AConvertedCandidateIsNeverSizeCheckedAndBecomesAClip) {
    const Candidates photos = pexels_photos("alpine meadow", 1);
    ASSERT_EQ(photos.size(), 1u);
    // Fetched ahead beside a plain candidate: the still is asked for with no HEAD before it.
    Prefetched p = _prefetched({photos[0], blob(20001)}, folder, 2);
    auto first = p.next();
    ASSERT_TRUE(first && first->pre);
    EXPECT_EQ(first->pre->tag, "ok");
    EXPECT_EQ(take(first->res, first->pre), "01.mp4");
    for (const auto& r : library().requests())
        EXPECT_FALSE(r.value("method", "") == "HEAD" && r.value("target", "").starts_with("/photos/"))
            << r.dump();
    EXPECT_GT(fs::file_size(folder / "01.mp4"), 10000u);
    EXPECT_FALSE(fs::exists(folder / "01.mp4.src"));
}

}  // namespace
