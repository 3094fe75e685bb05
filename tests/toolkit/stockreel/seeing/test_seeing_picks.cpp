// The pieces the sentence picks stand on: the picks file read back, a pool clip's kept frame, a clip's
// nearness to a sentence and the still photographs.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include <fmt/format.h>

#include "common/text.h"
#include "toolkit/stockreel/seeing_fixture.h"
#include "toolkit/stockreel/judging/captions.h"
#include "toolkit/stockreel/seeing.h"

namespace {

using namespace judging_test;
using pool_test::said;

// Forty characters of hexadecimal, the shape of a SHA-1, which is what lets it name a frame file.
const std::string SHA(40, 'c');

// A frame is named after the clip's SHA-1 where its row holds one, so the name follows the content
// and not the place in the pool. An empty value, one that looks like a path, or no row at all
// falls back to the clip's own path with "__" for the slash, and the file stays inside _seen.
TEST(SeeingPicks, FrameFilesAndTheFramesKept) {
    pool_test::Pool pool;
    state().FILEINFO.set("a/01.mp4", Json::array({1, 1.0, SHA}));
    state().FILEINFO.set("a/02.mp4", Json::array({1, 1.0, ""}));
    state().FILEINFO.set("a/03.mp4", Json::array({1, 1.0, "../../etc/x"}));
    const fs::path seen = pool.clips / "_seen";
    EXPECT_EQ(frame_file("a/01.mp4"), seen / (SHA + ".jpg"));
    EXPECT_EQ(frame_file("a/02.mp4"), seen / "a__02.mp4.jpg");
    EXPECT_EQ(frame_file("a/03.mp4"), seen / "a__03.mp4.jpg");
    EXPECT_EQ(frame_file("b/09.mp4"), seen / "b__09.mp4.jpg");

    make_clip(pool.clips, "a/01.mp4", "barn owl");
    // The first call cuts the frame and files it under the SHA-1 from the row set above.
    const std::string first = frame("a/01.mp4");
    EXPECT_FALSE(first.empty());
    EXPECT_TRUE(fs::exists(seen / (SHA + ".jpg")));
    // On file: no cut at all the second time.
    state().FFMPEG = "";
    // With no ffmpeg to call, the same text can only come from the kept file.
    EXPECT_EQ(frame("a/01.mp4"), first);
    EXPECT_EQ(frame("a/04.mp4"), "");
    // A path that leads out of the clips folder gives no frame, although a clip of that name
    // exists inside it.
    EXPECT_EQ(frame("../a/01.mp4"), "");
}

// The smaller the number, the nearer the clip. A clip with sentences of its own is as far as the
// nearest of them. Without any, its passages count: 1.5 in the sentence's own chunk, else 20 plus
// the chunks between, so chunk 6 seen from 3 is 23. With neither it is 99.
TEST(SeeingPicks, DistancesOfAClipFromASentence) {
    struct Case {
        const char* name;
        PoolClip clip;
        std::int64_t i, chunk;
        double d;
    };
    // The last case fixes the order of the two rules: the clip's passage lies in the very chunk,
    // which would give 1.5, but its own sentence 40 is 30 away from 10, and that is what counts.
    const Case cases[] = {
        {"its own sentence", {"a", {10}, {}}, 10, 3, 0},
        {"the next", {"a", {11}, {}}, 10, 3, 1},
        {"three away", {"a", {7}, {}}, 10, 3, 3},
        {"its passage's chunk", {"a", {}, {3}}, 10, 3, 1.5},
        {"another chunk", {"a", {}, {6}}, 10, 3, 23},
        {"nothing", {"a", {}, {}}, 10, 3, 99},
        {"the nearest of two own", {"a", {3, 5}, {}}, 0, 1, 3},
        {"the nearest of two chunks", {"a", {}, {4, 9}}, 20, 6, 22},
        {"positions beat the chunk", {"a", {40}, {6}}, 10, 6, 30},
    };
    for (const auto& c : cases) EXPECT_EQ(distance(c.clip, c.i, c.chunk), c.d) << c.name;
}

// Whether a clip is a still is read from the eighth value of its row. A row too short to have one,
// or no row, means it is not.
TEST(SeeingPicks, StillsAndThePicksFile) {
    pool_test::Pool pool;
    state().FILEINFO.set("a/01.mp4", Json::array({1, 1.0, SHA, "u", "s", "p", "t", "photo"}));
    state().FILEINFO.set("a/02.mp4", Json::array({1, 1.0, SHA, "u", "s", "p", "t", "film"}));
    state().FILEINFO.set("a/03.mp4", Json::array({1, 1.0, SHA}));
    EXPECT_TRUE(_still("a/01.mp4"));
    EXPECT_FALSE(_still("a/02.mp4"));
    EXPECT_FALSE(_still("a/03.mp4"));
    EXPECT_FALSE(_still("a/04.mp4"));

    // No file gives an empty object, and so do a file that holds a list and one with a byte-order
    // mark, so callers can look up "sentences" without asking first whether the file was good.
    EXPECT_EQ(_read_picks(), Json::object());
    fs::create_directories(pool.clips);
    kv_test::spit(pool.clips / "_picks.json", R"({"version": 3, "sentences": {"owls hunt": ["a/01.mp4"]}})");
    EXPECT_EQ(_read_picks()["sentences"]["owls hunt"], Json::array({"a/01.mp4"}));
    kv_test::spit(pool.clips / "_picks.json", R"([1, 2])");
    EXPECT_EQ(_read_picks(), Json::object());
    kv_test::spit(pool.clips / "_picks.json", "\xEF\xBB\xBF{\"version\": 3}");
    EXPECT_EQ(_read_picks(), Json::object());
}

// At most eight clips for each sentence, by distance and then by path. The paths are added out of
// order so that a result in order proves the sorting.
TEST(SeeingPicks, TheNearestClipsOfEachSentence) {
    std::vector<PoolClip> clips;
    for (const char* rel : {"a/09", "a/01", "a/05", "a/03", "a/07", "a/02", "a/08", "a/04", "a/06"})
        clips.push_back({rel, {}, {}});
    clips.push_back({"z/own", {0}, {}});
    clips.push_back({"z/passage", {}, {2}});
    // The place in this list is the sentence's position: "s" is 0 in chunk 2, "t" is 1 in chunk 7.
    // For "s" the two z clips are 0 and 1.5 away, for "t" 1 and 25, and the nine others are 99
    // from both.
    const std::vector<SentenceInChunk> sents = {{"s", "S.", 2}, {"t", "T.", 7}};
    const auto near = nearest_clips(clips, sents);
    // Its own clip, its passage's, then the far ones by path; the ninth is not shown.
    EXPECT_EQ(near[0], (std::vector<std::string>{"z/own", "z/passage", "a/01", "a/02", "a/03", "a/04", "a/05", "a/06"}));
    // One sentence away beats another chunk's passage (20 + 5).
    EXPECT_EQ(near[1], (std::vector<std::string>{"z/own", "z/passage", "a/01", "a/02", "a/03", "a/04", "a/05", "a/06"}));
    // Leaves the first five as they were added, all 99 away; a pool smaller than eight is shown
    // whole, still by path.
    clips.resize(5);
    EXPECT_EQ(nearest_clips(clips, sents)[0], (std::vector<std::string>{"a/01", "a/03", "a/05", "a/07", "a/09"}));
}

// A pool for the picks against the larger stand-in judge: the script, the plan's cards, clips on disk with their
// registry rows, and their frames already kept in clips/_seen as pictures whose words the judge reads.
struct PickPool : SeeingRun {
    // The values are set in the body because they must come after the base has prepared the state.
    // Title and place are both part of what the judge is asked, so a test may change them to see
    // which answers still hold.
    explicit PickPool(Json faults = Json::object()) : SeeingRun(std::move(faults)) {
        state().TITLE = "Wetland Year";
        state().FILM_PLACE = "the Danube delta";
        state().FFMPEG = "";  // no frame is cut: a clip without a kept frame has none
    }
    void script(const std::string& text) const { kv_test::spit(pool.ep / "script.txt", text); }
    void spans(const Json& cards) const { kv_test::spit(pool.ep / "plan" / "spans.json", cards.dump()); }
    // A clip found by `q` whose frame shows `words` ("": no frame).
    void clip(const std::string& rel, const std::string& words, const std::string& q, const std::string& sha = "",
              const std::string& kind = "film") {
        // Each call takes the next number, starting at 901, so every clip has a link and a stock
        // id of its own. The third clip made is 903, the number the tests expect among the spent
        // links.
        const std::string url = fmt::format("https://videos.pexels.com/video-files/{}/clip.mp4", ++ids);
        // The search `q` ties the clip to a sentence through the plan's cards; with "" the clip
        // belongs to none.
        state().FILEINFO.set(rel, Json::array({20000, 1.0, sha, url, "pexels", "page", "tags", kind, "a", 1, "ok",
                                               "yes", q, ""}));
        // Something already at that path is left alone, which lets a test put a folder there
        // first, or call clip() again to change only the row and the frame.
        if (!fs::exists(pool.clips / rel)) kv_test::spit(pool.clips / rel, "clip");
        // Must come after the row is set: frame_file() takes the name from the row's SHA-1, and a
        // frame written earlier would lie under another name.
        if (!words.empty()) kv_test::spit(frame_file(rel), marked_jpeg("words: " + words));
    }
    fs::path file() const { return pool.clips / "_picks.json"; }
    Json picks() const { return kv::json::load(file()); }
    int ids = 900;
};

// The seconds of the progress and check lines, which depend on the machine, as "N".
std::string seconds_masked(const std::string& text) {
    // Only whole seconds in brackets are replaced; the counts in the same lines stay as they are
    // and are still compared.
    return std::regex_replace(text, std::regex(R"(\(\d+ s\))"), "(N s)");
}

const std::string SHA_A(40, 'a'), SHA_B(40, 'b'), SHA_C(40, 'c'), SHA_D(40, 'd');

// Three sentences; two clips of the owl's sentence (one a still photograph, fetched for the chunk's passage),
// two of the storks' (one a cartoon the place check refuses).
void small_pool(PickPool& p) {
    p.script("CHUNK 1\nThe barn owl hunts over the marsh. Storks nest on the old roofs. The river runs to the sea.\n");
    // The passage list mixes the usable chunk 1 with a text and a negative number, so the pool
    // also checks that such entries do no harm to the reading of the plan.
    p.spans(Json::array({{{"footage", "owls"},
                          {"sentences", {{"barn owl", {"The barn owl hunts over the marsh."}}}},
                          {"passages", {{"marsh birds", {1, "x", -2}}}}},
                         {{"footage", "storks"}, {"sentences", {{"white stork", {"Storks nest on the old roofs."}}}}}}));
    p.clip("c01_owls/01.mp4", "barn owl", "barn owl", SHA_A);
    p.clip("c01_owls/02.mp4", "marsh barn owl", "marsh birds", SHA_B, "photo");
    p.clip("c02_storks/01.mp4", "storks roofs cartoon", "white stork", SHA_C);
    p.clip("c02_storks/02.mp4", "storks nest", "white stork", SHA_D);
}

TEST(PickPool, ASmallPoolPickedDroppedAndKept) {
    PickPool p;
    small_pool(p);
    state().CAPTIONS = Json{{"c01_owls/01.mp4", {{"desc", "an owl"}}}, {"c02_storks/01.mp4", {{"desc", "a cartoon"}}}};
    std::int64_t gone = 0;
    const std::string out = seconds_masked(said([&] { gone = _pick_pool(true); }));
    // Both stork clips are picked by sight, then the place check refuses the cartoon, which leaves
    // it picked for no sentence. It is the one clip that goes.
    EXPECT_EQ(gone, 1);
    EXPECT_EQ(out,
              "  the picks: 3 sentence(s), each shown its nearest 8 clip(s) as pictures - 3 asked now, the rest as "
              "last time\n"
              "  the film's check: 4 picked clip(s) asked whether they belong to the film - 1 refused (N s)\n"
              "  the picks: 2 of 3 sentence(s) have shots the 9B picked by seeing; 1 clip(s) picked for no sentence "
              "left the pool, never to be fetched again - their folders refill below\n"
              "      no shot among its nearest clips fits yet: 'The river runs to the sea.'\n");
    EXPECT_EQ(kv_test::slurp(p.file()),
              kv_test::slurp(fs::path(KV_TEST_DIR) / "fixtures" / "picks" / "small_pool.json"));
    EXPECT_EQ(state().JUDGE.place_refused, 1);
    // The refused clip left: its file, its row, its caption; its link and stock id spent for good.
    EXPECT_FALSE(fs::exists(p.pool.clips / "c02_storks/01.mp4"));
    const Json registry = kv::json::load(state().REGISTRY);
    std::vector<std::string> rows;
    for (auto it = registry["files"].begin(); it != registry["files"].end(); ++it) rows.push_back(it.key());
    EXPECT_EQ(rows, (std::vector<std::string>{"c01_owls/01.mp4", "c01_owls/02.mp4", "c02_storks/02.mp4"}));
    EXPECT_EQ(kv::json::load(state().CAPTIONS_FILE)["captions"],
              (Json{{"c01_owls/01.mp4", {{"desc", "an owl"}}}}));
    // The clip is remembered under its link and under its stock id, so it stays known by either of
    // them.
    EXPECT_EQ(kv_test::slurp(p.pool.clips / "_seen_no.json"),
              "{\n \"version\": 2,\n \"links\": {\n  \"https://videos.pexels.com/video-files/903/clip.mp4\": "
              "\"c02_storks/01.mp4\",\n  \"pexels:903\": \"c02_storks/01.mp4\"\n }\n}");
    EXPECT_EQ(p.looks(3).size(), 3u);  // the picks, and the place check's two questions

    // The pool changed: every sentence is asked again, the place answers stand.
    const std::string again = said([&] { EXPECT_EQ(_pick_pool(false), 0); });
    EXPECT_NE(again.find("- 3 asked now"), std::string::npos);
    EXPECT_EQ(again.find("the film's check"), std::string::npos);
    EXPECT_EQ(p.picks()["sentences"],
              (Json{{"the barn owl hunts over the marsh", {"c01_owls/01.mp4", "c01_owls/02.mp4"}},
                    {"storks nest on the old roofs", {"c02_storks/02.mp4"}},
                    {"the river runs to the sea", Json::array()}}));
    // Unchanged: nothing is asked, even the empty answer stands, and the file is the same.
    const std::string before = kv_test::slurp(p.file());
    // The river's empty answer counts as an answer: it is not asked again while its list stays the
    // same, even with dropping allowed.
    const std::string third = said([&] { EXPECT_EQ(_pick_pool(true), 0); });
    EXPECT_NE(third.find("- 0 asked now"), std::string::npos);
    EXPECT_EQ(kv_test::slurp(p.file()), before);
    // Three looks from the first pass and one from the second; the third pass added none.
    EXPECT_EQ(p.looks(4).size(), 4u);
}

// An old answer is used again only if version, title and the list of clips shown, order included,
// are the same. The place answers follow another rule: they outlast a change of version but not
// one of the title.
TEST(PickPool, WhatLastTimesAnswersKeep) {
    struct Case {
        const char* name;
        std::function<void(Json&)> edit;  // of the last file
        const char* title;
        const char* asked;
        bool place_check;
    };
    const Case cases[] = {
        {"unchanged", [](Json&) {}, "Wetland Year", "- 0 asked now", false},
        {"the same clips in another order",
         [](Json& f) {
             // An answer is a number within the list shown, so the same clips in another order
             // make it point at other clips. Only this sentence is asked again; the other two keep
             // theirs.
             Json& shown = f["asked"]["the barn owl hunts over the marsh"]["shown"];
             std::reverse(shown.begin(), shown.end());
         },
         "Wetland Year", "- 1 asked now", false},
        {"another version", [](Json& f) { f["version"] = 2; }, "Wetland Year", "- 3 asked now", false},
        {"another title", [](Json&) {}, "Another Year", "- 3 asked now", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PickPool p;
        small_pool(p);
        // Dropping is off here, so the refused clip stays in the pool and the second pass sees the
        // same clips as the first.
        said([] { _pick_pool(false); });
        Json last = p.picks();
        c.edit(last);
        kv_test::spit(p.file(), last.dump());
        state().TITLE = c.title;
        const std::string out = said([] { _pick_pool(false); });
        EXPECT_NE(out.find(c.asked), std::string::npos) << out;
        EXPECT_EQ(out.find("the film's check") != std::string::npos, c.place_check) << out;
        EXPECT_EQ(p.picks()["sentences"].size(), 3u);
    }
}

TEST(PickPool, LooksAnsweredInPartOrNotAtAll) {
    {
        // The owl's nearest four are its own clip at 0, the two stork clips at 1 and the passage's
        // photograph at 1.5. Number 3 is therefore the second stork clip, and 9 lies beyond the
        // four. The storks' null is no answer, so the sentence is missing from the file, unlike
        // the river with its empty list.
        SCOPED_TRACE("\"9, 3\" names the third nearest; a sentence without an answer is left out");
        PickPool p(Json{{"look_turns", Json::array({Json{{"s0", "9, 3"}, {"s1", nullptr}}})}});
        small_pool(p);
        said([] { _pick_pool(false); });
        EXPECT_EQ(p.picks()["sentences"], (Json{{"the barn owl hunts over the marsh", {"c02_storks/02.mp4"}},
                                                {"the river runs to the sea", Json::array()}}));
    }
    {
        SCOPED_TRACE("the third look not answered: nothing written or dropped");
        PickPool p(Json{{"look_turns", Json::array({Json::object(), Json::object(), "empty"})}});
        // Twenty sentences at eight a look make three looks. The first two are answered, and still
        // nothing of them may be written, as a file with part of the sentences would pass for a
        // finished one.
        std::string text = "CHUNK 1\n";
        for (int i = 0; i < 20; ++i) text += fmt::format("The owl calls {}. ", i);
        p.script(text);
        p.clip("a/01.mp4", "grey rock", "");
        kv_test::spit(p.file(), "{}");
        std::int64_t gone = -1;
        // Dropping is allowed, yet the clip must stay: a clip that no one judged cannot count as
        // passed over.
        const std::string out = said([&] { gone = _pick_pool(true); });
        EXPECT_EQ(gone, 0);
        EXPECT_NE(out.find("  the picks: the judge did not answer - the montage plays by the plan's order this Run\n"),
                  std::string::npos);
        EXPECT_EQ(kv_test::slurp(p.file()), "{}");
        EXPECT_TRUE(fs::exists(p.pool.clips / "a/01.mp4"));
    }
}

// Eight sentences go into one look and a line comes with each tenth look. 79 sentences need ten
// looks, the last a short one, so the line says 79 and not 80; 72 need nine and print nothing; 100
// need thirteen and print once, at 80.
TEST(PickPool, ALongPassTellsItsProgressEveryTenthLook) {
    PickPool p;
    p.clip("a/01.mp4", "grey rock", "");
    const std::pair<int, std::vector<std::string>> cases[] = {
        {79, {"     79 of 79 sentences picked (N s)"}}, {72, {}}, {100, {"     80 of 100 sentences picked (N s)"}}};
    for (const auto& [n, want] : cases) {
        SCOPED_TRACE(n);
        std::string text = "CHUNK 1\n";
        for (int i = 0; i < n; ++i) text += fmt::format("The owl calls {}. ", i);
        p.script(text);
        // Without this the sentences of the case before would keep their answers, fewer looks
        // would be made and the line would not come.
        fs::remove(p.file());
        std::vector<std::string> lines;
        std::istringstream out(said([] { _pick_pool(false); }));
        for (std::string line; std::getline(out, line);)
            if (line.find("sentences picked") != std::string::npos) lines.push_back(seconds_masked(line));
        EXPECT_EQ(lines, want);
    }
}

// Being picked for no sentence is not enough to leave: the clip must also have been shown beside a
// sentence of its own, or have been refused by the place check.
TEST(PickPool, TheDropTakesOnlyWhatItsOwnSentencesPassedOverOrThePlaceRefused) {
    PickPool p;
    p.script("CHUNK 1\nThe barn owl hunts. Storks nest.\n");
    p.spans(Json::array({{{"footage", "owls"}, {"sentences", {{"barn owl", {"The barn owl hunts."}}}}}}));
    p.clip("a/01.mp4", "barn owl", "barn owl", SHA_A);     // picked for its own sentence: stays
    p.clip("a/02.mp4", "grey rock", "barn owl", SHA_B);    // shown beside its own, picked for none: leaves
    p.clip("a/03.mp4", "storks nest", "barn owl", SHA_C);  // picked for another sentence: stays
    p.clip("b/01.mp4", "barn cartoon", "", SHA_D);         // the place refuses it: leaves, though never "own"
    p.clip("b/02.mp4", "grey sky", "");                    // shown beside others only, picked for none: stays
    fs::create_directories(p.pool.clips / "c/01.mp4");     // would leave, but its deletion is refused
    p.clip("c/01.mp4", "grey hill", "barn owl");

    // Without leave to drop, the pass picks and checks but takes nothing out, and all six rows
    // remain.
    EXPECT_EQ(said([] { EXPECT_EQ(_pick_pool(false), 0); }).find("left the pool"), std::string::npos);
    EXPECT_EQ(state().FILEINFO.size(), 6u);
    // A refused clip has lost its picks, so only the pass that refused it drops it: that pass again.
    fs::remove(p.file());

    std::int64_t gone = 0;
    const std::string out = said([&] { gone = _pick_pool(true); });
    // Only a/02 and b/01 are counted. The clip whose deletion is refused is not, and it keeps its
    // row, so registry and disk still agree.
    EXPECT_EQ(gone, 2);
    EXPECT_NE(out.find("; 2 clip(s) picked for no sentence left the pool"), std::string::npos) << out;
    for (const char* rel : {"a/01.mp4", "a/03.mp4", "b/02.mp4", "c/01.mp4"}) EXPECT_TRUE(state().FILEINFO.contains(rel)) << rel;
    for (const char* rel : {"a/02.mp4", "b/01.mp4"}) {
        EXPECT_FALSE(state().FILEINFO.contains(rel)) << rel;
        EXPECT_FALSE(fs::exists(p.pool.clips / rel)) << rel;
    }
    EXPECT_EQ(seeing_memory().SEEN_NO.size(), 4u);  // two links, two stock ids
    // A place answer is filed under path and SHA-1 together, so another clip under the same path
    // would not inherit it. The no is kept although the clip itself is gone.
    EXPECT_EQ(p.picks()["belongs"]["b/01.mp4:" + SHA_D], "no");
}

// The first blocks end early and must leave no picks file behind; the later ones run a full pass
// at its limits.
TEST(PickPool, EarlyEndsAndTheEdges) {
    {
        SCOPED_TRACE("no script, the route off, no clip on disk: nothing at all");
        PickPool p;
        p.clip("a/01.mp4", "barn owl", "");
        EXPECT_EQ(said([] { EXPECT_EQ(_pick_pool(true), 0); }), "");
        p.script("CHUNK 1\nThe owl calls.\n");
        // Set by hand to what a server without the exchange would cause, then taken back, so that
        // the third ending is reached for its own reason and not for this one.
        seeing_memory().LOOK_OFF = true;
        EXPECT_EQ(said([] { EXPECT_EQ(_pick_pool(true), 0); }), "");
        seeing_memory().LOOK_OFF = false;
        // The row stays while the file goes: what counts is the clip on disk, not the registry.
        fs::remove(p.pool.clips / "a/01.mp4");
        EXPECT_EQ(said([] { EXPECT_EQ(_pick_pool(true), 0); }), "");
        EXPECT_FALSE(fs::exists(p.file()));
    }
    {
        SCOPED_TRACE("no clip gives a frame: nothing is asked or written");
        PickPool p;
        p.script("CHUNK 1\nThe owl calls.\n");
        // No frame is kept for this clip and the constructor has emptied FFMPEG, so none can be
        // cut either.
        p.clip("a/01.mp4", "", "");
        EXPECT_EQ(said([] { EXPECT_EQ(_pick_pool(true), 0); }),
                  "  the picks: no clip of the pool gave a frame - nothing was shown to the judge; the picks stay as "
                  "they were\n");
        EXPECT_FALSE(fs::exists(p.file()));
        EXPECT_TRUE(p.looks(0).empty());
        EXPECT_TRUE(state().FILEINFO.contains("a/01.mp4"));
    }
    {
        SCOPED_TRACE("no plan: the first eight clips by path; six sentences without a shot listed, cut and quoted");
        PickPool p;
        // The apostrophe makes the line print this sentence in double quotes while the others get
        // single ones, and its length shows the cut at 90 characters.
        const std::string longest = "It's a long way down to the river, and the heron " + std::string(60, 'x') + ".";
        p.script("CHUNK 1\n" + longest + " One. Two. Three. Four. Five. Six. The barn owl hunts.\n");
        // Made from 10 down to 1, so the list shown can be in order only by sorting. None has a
        // search, so all are equally far, and a/09 and a/10 fall outside the eight.
        for (int i = 10; i > 0; --i) p.clip(fmt::format("a/{:02}.mp4", i), "grey rock", "");
        // A second row and frame for the same path: a/01 is now the only clip the judge can pick.
        p.clip("a/01.mp4", "barn owl", "");  // the row holds no SHA-1
        const std::string out = said([] { _pick_pool(false); });
        const Json f = p.picks();
        Json first8 = Json::array();
        for (int i = 1; i <= 8; ++i) first8.push_back(fmt::format("a/{:02}.mp4", i));
        EXPECT_EQ(f["asked"]["one"]["shown"], first8);
        EXPECT_EQ(f["sentences"]["the barn owl hunts"], Json::array({"a/01.mp4"}));
        // The key ends in a bare colon because the row has no SHA-1. The other clips are missing
        // since only picked ones are asked about the place.
        EXPECT_EQ(f["belongs"], (Json{{"a/01.mp4:", "yes"}}));
        EXPECT_NE(out.find("      no shot among its nearest clips fits yet: \"" +
                           kv::text::slice(longest, 0, 90) + "\"\n"),
                  std::string::npos);
        // The long sentence and One to Five make six, where the list stops; Six has no shot either
        // but is not named.
        EXPECT_NE(out.find("fits yet: 'Five.'\n"), std::string::npos);
        EXPECT_EQ(out.find("fits yet: 'Six.'"), std::string::npos);
    }
    {
        SCOPED_TRACE("a real clip's frame is cut once, on the frame workers, and shown");
        PickPool p;
        // Undoes the empty path set by the constructor, as this block needs a real frame to be
        // cut.
        state().FFMPEG.reset();
        p.script("CHUNK 1\nThe owl calls.\n");
        make_clip(p.pool.clips, "a/01.mp4", "owl");
        state().FILEINFO.set("a/01.mp4", Json::array({1, 1.0, SHA_A}));
        said([] { _pick_pool(false); });
        EXPECT_TRUE(fs::exists(frame_file("a/01.mp4")));
        const auto looks = p.looks(1);
        ASSERT_EQ(looks.size(), 1u);
        EXPECT_EQ(looks[0]["images"], Json::array({1}));
    }
    {
        SCOPED_TRACE("a film without a place: no check, the picks stand");
        PickPool p;
        state().FILM_PLACE = "";
        p.script("CHUNK 1\nThe barn owl hunts.\n");
        p.clip("a/01.mp4", "barn cartoon", "");
        EXPECT_EQ(said([] { _pick_pool(true); }).find("the film's check"), std::string::npos);
        // The cartoon, refused in the tests above, stays picked here: without a place there is
        // nothing to check it against, and no answer is filed under "belongs".
        EXPECT_EQ(p.picks()["sentences"]["the barn owl hunts"], Json::array({"a/01.mp4"}));
        EXPECT_EQ(p.picks()["belongs"], Json::object());
    }
}

}  // namespace
