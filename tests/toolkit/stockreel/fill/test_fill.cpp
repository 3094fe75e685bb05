// The folder walk against the stand-in stock library, into a temporary episode's clips folder with the real
// registry; the judge is a test service that keeps the batch and grades a page naming the subject tier 2.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/fs.h"
#include "common/text.h"
#include "toolkit/stockreel/search/clients.h"
#include "toolkit/stockreel/fill/fill.h"
#include "toolkit/stockreel/fill/folder_questions.h"
#include "toolkit/stockreel/registry/registry.h"
#include "toolkit/stockreel/search_fixture.h"

namespace {

using namespace stockreel;
using namespace search_test;
using kv::json::Json;
namespace fs = std::filesystem;

// The tests count on these numbers: 701 and 702 are the two entries with otter, hunting and river
// together, lynx and storks have one film each, and no entry holds den or moroccan, so searches
// with those words find nothing until a plainer wording is asked.
const char* CATALOGUE = R"({"echo": 0, "entries": [
  {"id": 701, "kind": "film", "words": ["otter", "hunting", "river"], "widths": [1920]},
  {"id": 702, "kind": "film", "words": ["otter", "hunting", "river", "snow"], "widths": [1920]},
  {"id": 703, "kind": "film", "words": ["otter", "cub", "river"], "widths": [1920]},
  {"id": 704, "kind": "film", "words": ["otter", "holt", "river"], "widths": [1920]},
  {"id": 705, "kind": "film", "words": ["otter", "swimming", "river"], "widths": [1920]},
  {"id": 711, "kind": "film", "words": ["lynx", "stalking"], "widths": [1920]},
  {"id": 721, "kind": "film", "words": ["storks", "medina"], "widths": [1920]}
]})";

// Walks real folders on disk against one library started for the whole suite, while the judge and
// the other services are hooks in process-wide state. Whatever a test sets there must be undone
// before the next one starts.
class Filling : public Searching {
  public:
    static void SetUpTestSuite() { start_library(CATALOGUE); }
    static void TearDownTestSuite() { shared().reset(); }
    void SetUp() override {
        Searching::SetUp();
        state().take_pause_fetched = 0;
        state().take_pause_prefetched = 0;
        state().commons_enabled = false;
        // Grades in place: the candidates are shared pointers, so writing fit changes what the
        // walk holds, and the batch goes back whole. A page that names the first subject word gets
        // tier 2, which counts towards the floor; others, and clips for a zone without subject
        // words, get tier 1.
        services().judge_batch = [this](const Candidates& batch, const TextList&, const TextList& subj,
                                        const TextList&, bool, Pictured, bool, bool, int, const std::string&,
                                        const std::string&, bool) {
            ++judged;
            for (const auto& res : batch) {
                const std::string page = text_of(res, "tags") + " " + text_of(res, "page") + " " + text_of(res, "url");
                const bool names = !subj.empty() && page.find(subj.front()) != std::string::npos;
                (*res)["fit"] = names ? Json::array({2, "ss"}) : Json::array({1, "ok"});
            }
            return batch;
        };
    }
    // The hooks capture this fixture or a test's local variables by reference, so none of them may
    // stay installed for the next test.
    void TearDown() override {
        services().judge_batch = nullptr;
        services().without_hour = nullptr;
        services().asked_again = nullptr;
        services().seeing = nullptr;
        Searching::TearDown();
    }
    // Sorted, because directory_iterator gives no fixed order; a folder that does not exist gives
    // an empty list.
    static std::vector<std::string> files(const std::string& folder) {
        std::vector<std::string> out;
        const fs::path d = state().CLIPS_DIR / folder;
        if (fs::exists(d))
            for (const auto& e : fs::directory_iterator(d)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    // These files get no row in FILEINFO here, so the walk sees clips on disk that no judge has
    // graded. Their content is the same 20000 bytes.
    static void clips(const std::string& folder, const std::vector<std::string>& names) {
        for (const auto& n : names) put(state().CLIPS_DIR / folder / n, std::string(20000, 'c'));
    }
    static std::int64_t fill(const std::string& folder, const TextList& queries, std::int64_t target) {
        return fill_folder(state().CLIPS_DIR / folder, queries, target);
    }
    int judged = 0;
};

TEST_F(Filling, FoldersThatOweNothingReturnAtOnceWithoutASearch) {
    // A zone: no subject of its own, so it is complete at its target; its ended record goes.
    clips("ice scenery", {"01.mp4", "02.mp4", "03.MP4", "notes.txt"});
    state().LADDER_ENDED["ice scenery"] = "old";
    // Three clips, not four: the extension counts in either case and notes.txt is left out.
    EXPECT_EQ(fill("ice scenery", {"ice floe", "glacier"}, 3), 3);
    EXPECT_FALSE(state().LADDER_ENDED.contains("ice scenery"));
    // A trailing separator names the same folder.
    state().LADDER_ENDED["ice scenery"] = "old";
    EXPECT_EQ(fill_folder((state().CLIPS_DIR / "ice scenery").string() + "/", {"ice floe"}, 2), 3);
    EXPECT_FALSE(state().LADDER_ENDED.contains("ice scenery"));
    // An upper-case C is no card: nothing owed at target 0, and a folder never made is made.
    EXPECT_EQ(fill("C02_storks", {"storks nest"}, 0), 0);
    EXPECT_TRUE(fs::is_directory(state().CLIPS_DIR / "C02_storks"));
    // A card whose clips' rows name no search owes nothing: at its file cap (target 1 plus its floor of 2,
    // none graded) it is left alone.
    clips("c05_otter", {"01.mp4", "02.mp4", "03.mp4"});
    EXPECT_EQ(fill("c05_otter", {"otter hunting river"}, 1), 3);
    EXPECT_TRUE(asked().empty());
    EXPECT_EQ(judged, 0);
    EXPECT_TRUE(state().FOLDER_SECONDS.empty()) << "an early return writes no time record";
}

TEST_F(Filling, AnEndedLadderReturnsAtOnceForTheSameSearchesAndIsWalkedAgainForOthers) {
    // A card at its target with its floor short (no clip graded): only the ended ladder lets it go.
    clips("c06_lynx", {"01.mp4", "02.mp4"});
    const TextList queries = {"lynx stalking"};
    // The record holds a key made from the searches, so it lets the folder go only while the same
    // searches are asked.
    state().LADDER_ENDED["c06_lynx"] = _queries_key(queries);
    EXPECT_EQ(fill("c06_lynx", queries, 2), 2);
    EXPECT_TRUE(asked().empty());
    EXPECT_EQ(state().LADDER_ENDED.at("c06_lynx"), _queries_key(queries)) << "the ended record stays";
    // Other searches: walked again (the floor of 2 is still short), and the walk ends as ended for them.
    const TextList other = {"lynx stalking snow"};
    // The target of 2 is already met, so the extra clip comes from the open floor alone.
    EXPECT_EQ(fill("c06_lynx", other, 2), 2 + 1) << "the plainer rungs find the one lynx film";
    EXPECT_FALSE(asked().empty());
    EXPECT_EQ(state().LADDER_ENDED.at("c06_lynx"), _queries_key(other));
}

// Two films match the search and both grade tier 2, so rung a meets target and floor in one go and
// no further rung is walked.
TEST_F(Filling, AnEmptyCardFolderIsFilledToItsTargetAndFloorAndASecondCallReturnsAtOnce) {
    const TextList queries = {"otter hunting river"};
    const std::int64_t got = fill("c01_otter", queries, 2);
    EXPECT_EQ(got, 2);
    // Both libraries serve each film: the second copy's content is in the pool, so its number is passed.
    const std::vector<std::string> names = files("c01_otter");
    ASSERT_EQ(names.size(), 2u);
    for (const auto& name : names) {
        // Row places used in these tests: 8 is the rung that fetched the clip, 9 its tier, 12 the
        // search that was asked, and 13 the plan's search it stands for, empty when it was asked
        // in its own words.
        const Row* row = state().FILEINFO.find("c01_otter/" + name);
        ASSERT_TRUE(row) << name;
        EXPECT_EQ((*row)[8], "a");
        EXPECT_EQ((*row)[9], 2);
        EXPECT_EQ((*row)[12], "otter hunting river");
        EXPECT_EQ((*row)[13], "");
    }
    EXPECT_EQ(state().RUNGLOG, Json::parse(R"({"c01_otter": {"a": 2}})"));
    EXPECT_EQ(state().WALKED.at("c01_otter"), (TextList{"a"}));
    EXPECT_FALSE(state().LADDER_ENDED.contains("c01_otter"));
    ASSERT_EQ(state().FOLDER_SECONDS.count("c01_otter"), 1u);
    // A copy, because _folder_time_note below removes the record. Place 0 is the whole walk, 1 to
    // 3 are the clocks inside it, and 4 belongs to the looks.
    const WalkSeconds t = state().FOLDER_SECONDS.at("c01_otter");
    EXPECT_GT(t[1], 0.0);
    EXPECT_GT(t[3], 0.0);
    EXPECT_GE(t[0] + 1e-6, t[1] + t[2] + t[3]) << "the whole walk holds its three clocks";
    EXPECT_EQ(t[4], 0.0) << "no looks off the seeing route";
    const std::string note = _folder_time_note("c01_otter");
    EXPECT_TRUE(note.empty() == (t[0] < 1.0)) << note;
    EXPECT_FALSE(state().FOLDER_SECONDS.contains("c01_otter")) << "the note takes the record";

    const int judged_before = judged;
    // Nothing is owed any more, so this call ends early without an ended record; the lynx folders,
    // still short, need one for that.
    EXPECT_EQ(fill("c01_otter", queries, 2), 2);
    EXPECT_EQ(judged, judged_before) << "nothing searched, nothing judged";
    EXPECT_TRUE(state().FOLDER_SECONDS.empty());
}

// One lynx film against a target of 3: no rung can close the gap, so the walk runs out of rungs
// and stores the key that makes a later call with these searches return at once.
TEST_F(Filling, AShortSubjectWalksItsLadderToTheEndAndRecordsItAsEnded) {
    const TextList queries = {"lynx stalking"};
    EXPECT_EQ(fill("c02_lynx", queries, 3), 1);
    EXPECT_EQ(state().LADDER_ENDED.at("c02_lynx"), _queries_key(queries));
    const TextList& walked = state().WALKED.at("c02_lynx");
    EXPECT_EQ(walked.front(), "a");
    EXPECT_GT(walked.size(), 1u) << "the rungs beneath were walked";
    EXPECT_EQ(std::count(walked.begin(), walked.end(), "a"), 1);
}

// A rate limit says nothing about what the library holds. An ended record here would block the
// retry, so even the older one goes; the time record is still written, unlike for a folder that
// owes nothing.
TEST_F(Filling, ASpentRateBudgetStopsBeforeTheFirstRungAndRecordsNothing) {
    state().RATE_LIMITED.store(true);
    state().LADDER_ENDED["c01_otter"] = "older";
    EXPECT_EQ(fill("c01_otter", {"otter hunting river"}, 2), 0);
    EXPECT_TRUE(asked().empty());
    EXPECT_FALSE(state().WALKED.contains("c01_otter"));
    EXPECT_FALSE(state().LADDER_ENDED.contains("c01_otter")) << "a walk stopped early is no ended ladder";
    EXPECT_EQ(state().FOLDER_SECONDS.count("c01_otter"), 1u);
}

// Neither search finds film, since moroccan is in no entry. The walk asks the judge for other
// wordings, gets none, and goes on to plainer forms: the head words storks medina, the search
// without its hour, and the search with the names from LIBRARY.
TEST_F(Filling, ACardsSearchThatFoundNoFilmIsAskedAgainInPlainerWordsFiledForIt) {
    state().SCENERY_MUST = {"moroccan medina"};
    state().LIBRARY = {"", "Marrakech Medina", "fez", "rabat"};
    std::vector<TextList> asked_for;
    services().asked_again = [&](const std::string& folder, const TextList& empty, const std::string&) {
        EXPECT_EQ(folder, "c03_storks");
        asked_for.push_back(empty);
        return std::vector<std::pair<std::string, std::string>>{};
    };
    std::vector<std::pair<std::string, TextList>> hours;
    services().without_hour = [&](const std::string& q, const TextList& anchor) -> std::string {
        hours.emplace_back(q, anchor);
        // An empty string stands for a search that has no hour to drop.
        return q == "storks moroccan medina at dusk" ? "storks medina" : "";
    };
    const TextList queries = {"storks moroccan medina", "storks moroccan medina at dusk"};
    const std::int64_t got = fill("c03_storks", queries, 1);
    EXPECT_GE(got, 1);
    ASSERT_EQ(asked_for.size(), 1u) << "the judge is asked once";
    EXPECT_EQ(asked_for[0], queries);
    ASSERT_EQ(hours.size(), 2u);
    EXPECT_EQ(hours[0].second, (TextList{"moroccan", "medina"}));
    // The plainer rung asks the head-word form and the library forms of the first two non-empty names.
    bool library_form = false;
    for (const auto& t : asked()) {
        // The names go into the search in lower case, with plus signs for spaces. The empty name
        // is skipped, so Marrakech Medina and fez are the two used, and rabat, the third, must not
        // appear.
        library_form = library_form || t.find("storks+marrakech+medina") != std::string::npos;
        EXPECT_EQ(t.find("rabat"), std::string::npos) << t;
    }
    EXPECT_TRUE(library_form);
    const Row* row = state().FILEINFO.find("c03_storks/01.mp4");
    ASSERT_TRUE(row);
    EXPECT_EQ((*row)[8], "a");
    EXPECT_EQ((*row)[12], "storks medina") << "the head-word form is asked first";
    // The hour form of the second search equals the first one's head-word form and is dropped, so the
    // clip stands for the first.
    EXPECT_EQ((*row)[13], "storks moroccan medina") << "filed for the search it stands for";
    const TextList& walked = state().WALKED.at("c03_storks");
    EXPECT_EQ(std::count(walked.begin(), walked.end(), "a"), 1) << "the inserted rung is one more a";
}

TEST_F(Filling, ASentenceSearchWithoutFilmIsAskedOnItsSentencesOwnRungsRightAfterItsOwn) {
    // Ties the search to the sentence it was written for; without such a tie the ladder has no
    // sentence rungs.
    put(state().EP_DIR / "plan" / "spans.json",
        R"([{"sentences": {"otter den river": ["An otter waits at its den by the river."]}}])");
    const TextList queries = {"otter den river"};
    const std::string out = printed([&] { EXPECT_GE(fill("c04_otter", queries, 1), 1); });
    // Its thing is the whole search: the film rung asks it again, the photo shelves have nothing either.
    const auto film = out.find("      sentence film for c04_otter: asked 'otter den river' - 0 candidate(s) from the library\n");
    const auto photo = out.find("      sentence photo for c04_otter: asked 'otter den river' - 0 candidate(s) from the library\n");
    EXPECT_NE(film, std::string::npos) << out;
    EXPECT_NE(photo, std::string::npos) << out;
    EXPECT_LT(film, photo);
    EXPECT_EQ(out.find("every candidate refused"), std::string::npos) << "no judge is asked of an empty batch";
    const TextList& walked = state().WALKED.at("c04_otter");
    ASSERT_GE(walked.size(), 4u);
    // The sentence rungs come straight after a and before the subject alone, which is where the
    // film is found.
    EXPECT_EQ(TextList(walked.begin(), walked.begin() + 4), (TextList{"a", "sv", "sp", "s"}));
    EXPECT_EQ(state().PLAINER_FOR.at("otter den river"), "otter den river");
    const Row* row = state().FILEINFO.find("c04_otter/01.mp4");
    ASSERT_TRUE(row);
    EXPECT_EQ((*row)[8], "s") << "the subject alone found the film";
}

TEST_F(Filling, AnEmptyCardFolderOwesEachSearchItsShareEvenAtTargetZero) {
    // An empty card folder at target 0: its one search is owed 2 clips off the seeing route.
    EXPECT_EQ(fill("c08_otter", {"otter hunting river"}, 0), 2);
    EXPECT_EQ(state().WALKED.at("c08_otter"), (TextList{"a"}));
}

TEST_F(Filling, ACardAtItsFileCapStillAsksItsSearchOwedFilmAndOnlyIt) {
    // A card at its file cap (target 1 and floor 2) whose second search has no clip: rung "a" asks only it.
    clips("c09_otter", {"01.mp4", "02.mp4", "03.mp4"});
    // The three rows credit the first search and carry tier 2, so target and floor are met and the
    // second search's share of 2 is the one thing open. That share may pass the cap: 3 + 2 = 5.
    for (const char* n : {"01.mp4", "02.mp4", "03.mp4"})
        state().FILEINFO.set(std::string("c09_otter/") + n,
                             Json::array({20000, 1.0, std::string("sha-") + n, std::string("https://x/") + n, "pexels",
                                          "", "", "film", "a", 2, "ss", "", "otter cub river", "", ""}));
    EXPECT_EQ(fill("c09_otter", {"otter cub river", "otter hunting river"}, 1), 5);
    int taken = 0;
    for (const auto& name : files("c09_otter")) {
        if (name <= "03.mp4") continue;
        const Row* row = state().FILEINFO.find("c09_otter/" + name);
        ASSERT_TRUE(row) << name;
        EXPECT_EQ((*row)[12], "otter hunting river");
        ++taken;
    }
    EXPECT_EQ(taken, 2);
    EXPECT_EQ(state().WALKED.at("c09_otter"), (TextList{"a"})) << "no other rung has work past the cap";
}

TEST_F(Filling, TheWalkOfOneFolderFillsTheGeneralServiceToo) {
    _offer_fill_services();
    ASSERT_TRUE(services().fill_folder);
    FillRequest r{state().CLIPS_DIR / "c01_otter", {"otter hunting river"}, 1, std::nullopt, false, {}, true, ""};
    EXPECT_EQ(services().fill_folder(r), 1);
    // Rung g is the whole ladder of a general fill, in place of a and the rungs beneath it.
    EXPECT_EQ(state().WALKED.at("c01_otter"), (TextList{"g"}));
    EXPECT_FALSE(state().LADDER_ENDED.contains("c01_otter"));
    // TearDown does not clear this hook, so the test does it.
    services().fill_folder = nullptr;
}

TEST(FillWords, StrongFitsAndTheSearchesTheSentenceLinesName) {
    struct Case {
        const char* fit;
        bool strong;
    };
    // Tier 2 and above is strong, and a number written as text counts too. A null, an empty
    // string, true, an empty list or a bare value outside a list is not strong, and none of them
    // may raise an error.
    for (const Case& c : {Case{R"([2, "ss"])", true}, Case{R"([1, "ok"])", false}, Case{R"([3.7, ""])", true},
                          Case{R"(["2", ""])", true}, Case{R"([null, "x"])", false}, Case{R"(["", "x"])", false},
                          Case{R"([true, "x"])", false}, Case{R"([])", false}, Case{R"("2")", false}}) {
        const Json fit = Json::parse(c.fit);
        EXPECT_EQ(_fit_strong(&fit), c.strong) << c.fit;
    }
    EXPECT_FALSE(_fit_strong(nullptr));

    EXPECT_EQ(_asked_list({"storks nest", "storks"}), "'storks nest', 'storks'");
    EXPECT_EQ(_asked_list({"the stork's nest"}), "\"the stork's nest\"");
    TextList eleven;
    for (int i = 1; i <= 11; ++i) eleven.push_back("q" + std::to_string(i));
    // Eleven go in and eight come out; the rest is cut without a mark.
    EXPECT_EQ(_asked_list(eleven), "'q1', 'q2', 'q3', 'q4', 'q5', 'q6', 'q7', 'q8'");
}

}  // namespace

namespace {

// The fields are changed step by step on one object, and more and need work from their values at
// each call. In need, the larger of two gaps counts: target 12 less 5 is 7, floor 6 less 1 is 5.
TEST(FillCounts, MoreAndNeedReadTheCurrentCounts) {
    FolderCounts c;
    c.target = 12;
    c.got = 5;
    c.floor = 6;
    c.strong = 1;
    c.cap = 18;
    c.photos_have = 4;
    EXPECT_EQ(c.need("p"), 2) << "max(7, 5), then the photo share of 6 less 4";
    EXPECT_EQ(c.need("a"), 7);
    c.got = 11;
    EXPECT_EQ(c.need("c"), 1) << "the habitat rung never counts the floor, and never less than 1";
    // The target gap is 12 - 11 = 1 and the floor gap 6 - 1 = 5, so the floor decides.
    EXPECT_EQ(c.need("a"), 5);
    EXPECT_TRUE(c.more("c"));
    c.got = 12;
    EXPECT_FALSE(c.more("c"));
    EXPECT_TRUE(c.more("b")) << "the floor is still short";
    EXPECT_TRUE(c.more("z"));
    c.photos_have = 6;
    EXPECT_FALSE(c.more("p")) << "the photo cap";
    EXPECT_FALSE(c.more("zp"));
    c.strong = 6;
    EXPECT_FALSE(c.more("z"));
    EXPECT_FALSE(c.more("a"));
    // Target, floor and photo cap are all met by now, yet the sentence rungs stay open: these
    // three counts do not close them.
    EXPECT_TRUE(c.more("sv"));
    EXPECT_TRUE(c.more("sp"));
    // At the file cap with a search owed: only "a" and the sentence rungs still have work.
    c.got = 18;
    c.strong = 0;
    // One entry per clip owed, so q1 twice means two clips. Asking a search takes out its entries
    // together: with q2 asked, q1 and q1 remain; with q1 asked as well, nothing does and rung a
    // closes.
    c.debt = {"q1", "q2", "q1"};
    c.asked_debt = {"q2"};
    EXPECT_EQ(c.open_debt(), (TextList{"q1", "q1"}));
    EXPECT_TRUE(c.more("a"));
    EXPECT_FALSE(c.more("b"));
    EXPECT_FALSE(c.more("z"));
    c.asked_debt.insert("q1");
    EXPECT_FALSE(c.more("a"));
}

// The map says how many clips each search already has, and the last number is the share. q1 has 2
// of 2 and is dropped; q2 starts at 0, so its first two pass and the third does not. Order is
// kept, and the result holds the same pointers.
TEST(FillShares, TheTrimKeepsEachSearchToItsShare) {
    auto cand = [](const char* q) {
        auto r = std::make_shared<Json>(Json::object());
        if (*q) (*r)["q"] = q;
        return r;
    };
    const Candidates batch = {cand("q1"), cand("q2"), cand("q2"), cand(""), cand("q2")};
    const Candidates kept = _share_trim(batch, {{"q1", 2}, {"q2", 0}}, 2);
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0], batch[1]);
    EXPECT_EQ(kept[1], batch[2]);
    EXPECT_EQ(kept[2], batch[3]) << "a candidate without a search is kept";
    EXPECT_EQ(_share_trim(batch, {}, 1).size(), 3u) << "a search the rung never counted starts at 0";
}

// Ladders are only built here, not walked, so these tests need no catalogue and no judge hook.
class FillLadders : public run_test::Run {};

std::string tags(const Ladder& ladder) {
    TextList out;
    for (const auto& r : ladder) out.push_back(r.tag);
    return kv::text::join(" ", out);
}

// The rules behind the cases: z and zp need subject words of the card's own; a creature card gets
// p and ps after s, while a pictured card gets them first and loses z and zp; an apart card has no
// c; the seeing route changes nothing while no sentence is tied.
TEST_F(FillLadders, TheLaddersFolderByFolder) {
    state().HABITAT = {"beech wood", "moss"};
    const TextList card = {"otter hunting river"};
    const TextList own = {"otter", "hunting", "river"};
    struct Case {
        const char* what;
        TextList own;
        bool general, pictured, creature, seeing, apart;
        const char* ladder;
    };
    for (const Case& c : {
             Case{"general", {}, true, false, false, false, false, "g"},
             Case{"zone", {}, false, false, false, false, false, "a s b c x"},
             Case{"subject card", own, false, false, false, false, false, "a s b c x z zp"},
             Case{"creature card", own, false, false, true, false, false, "a s p ps b c x z zp"},
             Case{"pictured card", own, false, true, false, false, false, "p ps a s b c x"},
             Case{"apart card", own, false, false, false, false, true, "a s b x z zp"},
             Case{"seeing route, no sentence ties", own, false, false, false, true, false, "a s b c x z zp"},
         }) {
        EXPECT_EQ(tags(_fill_ladder("c01_otter", card, c.own, c.general, c.pictured, c.creature, c.seeing, c.apart)),
                  c.ladder)
            << c.what;
    }
}

TEST_F(FillLadders, TheSentenceRungsAndTheLeanLadder) {
    state().HABITAT = {"beech wood", "moss"};
    const TextList card = {"otter hunting river"};
    const TextList own = {"otter", "hunting", "river"};
    // The plan ties the card's search to a sentence no clip answers yet (read once a run).
    put(state().EP_DIR / "plan" / "spans.json", R"([{"sentences": {"otter hunting river": ["An otter hunts."]}}])");
    EXPECT_EQ(tags(_fill_ladder("c01_otter", card, own, false, false, false, false, false)), "a sv sp s b c x z zp");
    // With a tie, the seeing route cuts the ladder to a and x; the same flags without one give the
    // full ladder in the test above.
    EXPECT_EQ(tags(_fill_ladder("c01_otter", card, own, false, false, false, true, false)), "a x") << "lean";
    EXPECT_EQ(tags(_fill_ladder("c01_otter", card, own, false, true, false, true, false)), "p a x")
        << "lean, pictured";
    EXPECT_EQ(tags(_fill_ladder("c01_otter", card, own, false, true, false, false, false)), "p ps a s b c x")
        << "a pictured card takes no sentence rungs";
}

}  // namespace
