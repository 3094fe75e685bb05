/*
 * Runs _purge_rejected over small pools and checks what it refuses, deletes, grades, saves and
 * prints. The fixture fills the shared run state with one creature card, a theme, extra scenery
 * and word lists; a test then adds clips, each a file on disk with a row in FILEINFO, and captions
 * where the picture rules matter. After a run the tests compare the returned keys and printed
 * report with the state in memory and the files on disk. Since state and services are global, what
 * a test needs must be set before the run, and the fixture resets both afterwards.
 */
#include "toolkit/stockreel/run/purge.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/json.h"
#include "toolkit/stockreel/pool_fixture.h"
#include "toolkit/stockreel/registry/registry.h"
#include "toolkit/stockreel/core/services.h"
#include "toolkit/stockreel/core/state.h"

using namespace stockreel;
using kv::json::Json;
using Texts = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

// A registry row: size, page (5), search (12), rung (8), belongs (11); the rest empty; 15 fields.
Json row(const std::string& page, const std::string& q = "otters swimming", const std::string& rung = "a",
         const std::string& belongs = "", const std::string& url = "") {
    // All fifteen slots exist from the start, so a test that wants an older, shorter row erases
    // its tail. The purge writes the grade to slot 9 and a note on it, such as "seen", to slot 10.
    Json r = Json::array();
    for (int i = 0; i < 15; ++i) r.push_back("");
    r[0] = 20000;
    r[1] = 1.0;
    r[3] = url;
    r[4] = "pexels";
    r[5] = page;
    r[8] = rung;
    r[11] = belongs;
    r[12] = q;
    return r;
}
std::string page(const std::string& slug) {
    return "https://www.pexels.com/video/" + slug + "/";
}

// The pool member is built before SetUp runs; its constructor resets the state and sets the paths,
// so SetUp must only add to it. The pool's destructor resets the state again after TearDown has
// cleared the services.
class Purge : public ::testing::Test {
  protected:
    pool_test::Pool pool;
    void SetUp() override {
        auto& s = state();
        s.CREDITS = pool.clips / "_credits.json";
        s.CREDITS_TXT = pool.clips / "_CREDITS.txt";
        fs::create_directories(pool.clips);  // the run makes it before the purge
        s.JUDGE.on = false;                  // no judge answers
        s.BAN_WORDS = Texts{"dog", "car"};
        s.CREATURE_WORDS = Texts{"otter", "otters"};
        s.HABITAT_VOCAB = {"wetland"};
        s.THEMES = {{"reeds", {"reed bed"}}};
        s.EXTRA_SCENERY = {"c05_sky"};
        Card otters;
        otters.dir = "c01_otters";
        otters.queries = {"otters swimming"};
        s.CREATURES = {otters};
    }
    void TearDown() override { services() = {}; }
    // A registered clip with its file.
    void clip(const std::string& rel, Json r) const {
        pool.clip(rel);
        // Pool::clip writes 20000 bytes by default, and the row repeats that size so that registry
        // and disk agree.
        r[0] = 20000;
        state().FILEINFO.set(rel, std::move(r));
    }
    // The caption goes into memory only, and its tile list is empty, so just the description can
    // speak against the clip.
    void caption(const std::string& rel, const std::string& desc) const {
        state().CAPTIONS[rel] = {{"desc", desc}, {"things", ""}, {"sha", ""}, {"tiles", Json::array()}};
    }
    static std::string run(std::vector<std::string>* gone = nullptr) {
        return pool_test::said([&] {
            auto g = _purge_rejected();
            if (gone) *gone = g;
        });
    }
};

// Each clip in c01_otters stands for one outcome: 01 has a banned word in its page, 03 came from a
// search the card does not list, 04 is marked as not belonging, 05 shows plain sky and 08 is
// refused by its caption, while 02 passes.
TEST_F(Purge, AWholePoolJudgedAgain) {
    clip("c01_otters/01.mp4", row(page("otters-and-a-dog-101")));
    clip("c01_otters/02.mp4", row(page("otters-swimming-102")));
    clip("c01_otters/03.mp4", row(page("otters-swimming-103"), "an old search"));
    clip("c01_otters/04.mp4", row(page("otters-swimming-104"), "otters swimming", "a", "no"));
    clip("c01_otters/05.mp4", row(page("blue-sky-105")));
    clip("c01_otters/07.mp4", row(""));  // nothing to read: left alone
    clip("c01_otters/08.mp4", row(page("otters-108")));
    caption("c01_otters/08.mp4", "a black and white photo of otters in a river.");
    fs::create_directories(pool.clips / "c01_otters" / "06.mp4");  // refused, but its "file" is a folder
    state().FILEINFO.set("c01_otters/06.mp4", row(page("a-dog-106")));
    // This folder belongs to a theme and not to a card, yet it counts as owned: the clip is not
    // among the purged ones.
    clip("reeds/01.mp4", row(page("reed-bed-wetland-201"), "reed bed", ""));
    clip("old_plan/01.mp4",
         row(page("otters-301"), "otters", "a", "", "https://videos.pexels.com/video-files/301/a.mp4"));
    pool.clip("old_plan/notes.txt");
    // What the downloader left there besides its registered clip: an unregistered clip and two temporaries.
    for (const char* made : {"old_plan/09.mp4", "old_plan/02.mp4.src", "old_plan/.part_03_4242.src"}) pool.clip(made);
    pool.clip("old_plan/my fox.mp4");  // the buyer's own clip
    // Nothing but the clip lies in this folder, so the folder itself must go too.
    clip("old_empty/01.mp4", row(page("otters-303")));
    clip("old_two/01.mp4", row(page("otters-302")));
    pool.clip("old_two/notes.txt");
    fs::create_directories(pool.clips / "old_two" / "keep");
    caption("old_plan/01.mp4", "otters.");
    // The link is marked as used by hand, so that its release by the purge can be seen.
    state().USED_URLS.insert("https://videos.pexels.com/video-files/301/a.mp4");

    std::vector<std::string> gone;
    const std::string out = run(&gone);
    // The answer is in key order, not in the order of registration: old_empty comes before
    // old_plan although it was added later.
    EXPECT_EQ(gone, (Texts{"c01_otters/01.mp4", "c01_otters/03.mp4", "c01_otters/04.mp4", "c01_otters/05.mp4",
                           "c01_otters/08.mp4", "old_empty/01.mp4", "old_plan/01.mp4", "old_two/01.mp4"}));
    // The reasons add up to the total: five single refusals in c01_otters and three unowned clips
    // make 8. The 4 folders are c01_otters and the three old ones.
    EXPECT_EQ(out,
              "  reject list: purged 8 clip(s) the rules now refuse (1 banned by their page words, 1 a plain "
              "sky or sea "
              "in a creature's folder, 1 refused by their picture, 1 not the talk, 1 by a search the card no "
              "longer "
              "asks, 3 in 3 folder(s) of an older plan that no card owns), in 4 folder(s) - refilled below\n"
              "  --- footage grade: 2 clip(s) against the judge's account and their pages ---\n");
    // The refused folder-file stays with its row; the untouched clip keeps its empty grade.
    EXPECT_TRUE(state().FILEINFO.contains("c01_otters/06.mp4"));
    EXPECT_EQ((*state().FILEINFO.find("c01_otters/07.mp4"))[9], "");
    const Json kept = *state().FILEINFO.find("c01_otters/02.mp4");
    EXPECT_TRUE(kept[9].is_number_integer());
    EXPECT_FALSE(state().CAPTIONS.contains("old_plan/01.mp4"));
    EXPECT_FALSE(state().CAPTIONS.contains("c01_otters/08.mp4"));
    // The unowned clip's link may be fetched again; a refused clip's stays spent.
    EXPECT_FALSE(state().USED_URLS.count("https://videos.pexels.com/video-files/301/a.mp4"));
    // An orphan folder loses only what the downloader made: the buyer's files stay, and so does the folder.
    EXPECT_FALSE(fs::exists(pool.clips / "old_empty"));
    for (const char* made : {"01.mp4", "09.mp4", "02.mp4.src", ".part_03_4242.src"})
        EXPECT_FALSE(fs::exists(pool.clips / "old_plan" / made)) << made;
    EXPECT_TRUE(fs::exists(pool.clips / "old_plan" / "notes.txt"));
    EXPECT_TRUE(fs::exists(pool.clips / "old_plan" / "my fox.mp4"));
    EXPECT_TRUE(fs::exists(pool.clips / "old_two" / "notes.txt"));
    EXPECT_TRUE(fs::exists(pool.clips / "old_two" / "keep"));
    // The registry on disk: the rows gone, the grades written.
    const Json saved = kv::json::parse(pool.text());
    EXPECT_FALSE(saved["files"].contains("c01_otters/01.mp4"));
    // The grade in memory and the one saved must be the same, or the next run would start from
    // another value.
    EXPECT_EQ(saved["files"]["c01_otters/02.mp4"][9], kept[9]);
    const Json marker = kv::json::load(pool.clips / "_rules_applied.json");
    EXPECT_EQ(marker["purged"], 8);
    // No test code writes the credits, so the file shows that the purge renews them after removing
    // rows.
    EXPECT_TRUE(fs::exists(pool.clips / "_credits.json"));
    EXPECT_TRUE(kv::json::load(pool.clips / "_captions.json")["captions"].is_object());
}

TEST_F(Purge, AnEmptyCardListDeletesNothingAsUnowned) {
    // With no cards, every card folder would look like a leftover of an older plan. The unowned
    // rule must then stay off, or an empty plan would cost the whole pool.
    state().CREATURES.clear();
    clip("c01_otters/02.mp4", row(page("otters-swimming-102")));
    clip("old_plan/01.mp4", row(page("otters-301")));
    std::vector<std::string> gone;
    run(&gone);
    EXPECT_TRUE(std::find(gone.begin(), gone.end(), "old_plan/01.mp4") == gone.end());
    EXPECT_TRUE(fs::exists(pool.clips / "old_plan" / "01.mp4"));
}

TEST_F(Purge, KeysWithoutAFolderOrUnderAnUnderscoreAreNeverUnowned) {
    // The first key has no folder part and the second folder starts with an underscore. No card
    // owns either, yet neither may be taken for an older plan.
    clip("loose.mp4", row(page("otters-1")));
    clip("_held/01.mp4", row(page("otters-2")));
    std::vector<std::string> gone;
    run(&gone);
    EXPECT_TRUE(gone.empty());
}

TEST_F(Purge, NoChangeWritesNoRegistryAndOneRegradeSays_NothingRefused) {
    // An empty pool still gets its marker, with 0 purged, but no registry file, because no row
    // changed.
    const std::string out = run();
    EXPECT_EQ(out, "  reject list: nothing in the pool is refused by the rules in force\n");
    EXPECT_FALSE(fs::exists(pool.clips / "_used_sources.json"));
    EXPECT_EQ(kv::json::load(pool.clips / "_rules_applied.json")["purged"], 0);

    Json r = row(page("blue-sky-clouds-102"));
    r.erase(r.begin() + 9, r.end());  // nine fields: padded before the grade is written
    clip("c05_sky/02.mp4", r);        // extra scenery: no search of its own to keep to
    EXPECT_EQ(run(),
              "  reject list: nothing in the pool is refused by the rules in force\n"
              "  --- footage grade: 1 clip(s) against the judge's account and their pages ---\n");
    // The nine fields end at slot 8, so writing slots 9 and 10 brings the row to 11 and not to the
    // full 15.
    EXPECT_EQ(state().FILEINFO.find("c05_sky/02.mp4")->size(), 11u);
    // The old time is a telltale: any rewrite of the registry would replace 1000 with the present
    // time.
    pool_test::set_time(pool.clips / "_used_sources.json", 1000.0);
    run();  // graded as before: nothing changed, nothing written
    EXPECT_EQ(pool.registry_time(), 1000.0);
}

TEST_F(Purge, TheJudgeNoteAndTheSeeingRoute) {
    // The marker names an older judge, so the first run must say so. That run records judge 8,
    // which is why the second one is silent.
    kv_test::spit(pool.clips / "_rules_applied.json", R"({"judge": 7})");
    clip("c01_otters/02.mp4", row(page("otters-swimming-102")));
    EXPECT_EQ(
        run().rfind("  reject list: this pool was last judged by judge 7; judge 8 - the judge now takes", 0),
        0u);
    EXPECT_EQ(run().find("last judged"), std::string::npos);  // judged by 8 now

    // The seeing route: no word rule, every clip stamped as seen; an unowned clip still goes.
    kv_test::spit(pool.clips / "_rules_applied.json", R"({"judge": 7})");
    services().seeing = [] { return true; };
    bool described = false, tiled = false;
    services().caption_clips = [&](const Texts&) { described = true; };
    services().tile_clips = [&](const Texts&) { tiled = true; };
    // The page says dog, a banned word, but on this route the clip must stay.
    clip("c01_otters/01.mp4", row(page("otters-and-a-dog-101")));
    Json nine = row(page("x"));
    nine.erase(nine.begin() + 9, nine.end());
    clip("c01_otters/03.mp4", nine);
    clip("old_plan/01.mp4", row(page("otters-301")));
    std::vector<std::string> gone;
    const std::string out = run(&gone);
    EXPECT_EQ(gone, Texts{"old_plan/01.mp4"});
    EXPECT_FALSE(described);
    EXPECT_TRUE(tiled);
    EXPECT_EQ(out.find("last judged"), std::string::npos);
    // The three are the two clips added here and 02, still registered from the first half of the
    // test.
    EXPECT_NE(out.find("  --- footage grade: 3 clip(s)"), std::string::npos);
    for (const char* rel : {"c01_otters/01.mp4", "c01_otters/02.mp4", "c01_otters/03.mp4"}) {
        const Json& r = *state().FILEINFO.find(rel);
        EXPECT_EQ(r[9], 2) << rel;
        EXPECT_EQ(r[10], "seen") << rel;
    }
}

}  // namespace

namespace {

TEST_F(Purge, TileRefusalsAreNumberedAmongTheTextTilesAndListed) {
    // The text is 157 characters long, 17 before the run of x, so the report's cut at 110 shows:
    // 93 of the 140 x remain.
    const std::string long_tile = "a red car parked " + std::string(140, 'x');
    struct Case {
        Json tiles;
        // The number expected in the report counts from 1 and passes over tiles that are not text:
        // the car is second after a text tile, but first after a null one.
        int k;
    } cases[] = {
        {Json::array({"otters in a river", long_tile, "water", "reeds"}), 2},
        {Json::array({nullptr, long_tile, "water", "reeds"}), 1},
    };
    for (const auto& c : cases) {
        // Both cases share one fixture, so the registry and the tile count must start afresh, or
        // the second case would see the first one's clip and total.
        state().FILEINFO.clear();
        state().JUDGE.by_tile = 0;
        const std::string rel = "c01_otters/a_rather_long_clip_name_of_40_chars.mp4";
        clip(rel, row(page("otters-swimming-1")));
        // Neither this caption nor the page has a banned word, so only the tile can refuse the
        // clip.
        caption(rel, "otters swimming in a river.");
        state().CAPTIONS[rel]["tiles"] = c.tiles;
        const std::string out = run();
        EXPECT_NE(
            out.find(
                "  by tile: 1 clip(s) refused by a tile of a real frame - the tile, the word, the judge's "
                "sentence of it:\n     " +
                rel + " tile " + std::to_string(c.k) + "  \"car\"  - \"" + long_tile.substr(0, 110) + "\"\n"),
            std::string::npos)
            << out;
        EXPECT_EQ(state().JUDGE.by_tile, 1);
    }
}

// Four digits are the fewest that need a comma. The clips share one page and one search, and such
// repeats do not get them refused.
TEST_F(Purge, TheGradeCountIsGroupedByThousands) {
    for (int i = 0; i < 1234; ++i)
        clip("reeds/" + std::to_string(i) + ".mp4", row(page("reed-bed-wetland"), "reed bed", ""));
    EXPECT_NE(run().find("  --- footage grade: 1,234 clip(s) against"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(Purge, AFamilyCardRefusesWhatShowsNoSignOfIt) {
    Card room;
    room.dir = "c02_kitchen";
    room.queries = {"old kitchen"};
    room.apart = "interior";
    state().CREATURES.push_back(room);
    // The card's family is "interior", and a clip has to show one of these words to stay.
    state().APART_SIGNS = {{"interior", {"room", "kitchen"}}};
    clip("c02_kitchen/01.mp4", row(page("green-field-1"), "old kitchen"));
    clip("c02_kitchen/02.mp4", row(page("open-meadow-2"), "old kitchen"));
    clip("c02_kitchen/03.mp4", row(page("old-kitchen-room-3"), "old kitchen"));
    std::vector<std::string> gone;
    const std::string out = run(&gone);
    // The first two clips came from the search "old kitchen" and lie in c02_kitchen, yet both are
    // refused: neither the search nor the folder name counts as a sign. The third has both words
    // in its page.
    EXPECT_EQ(gone, (Texts{"c02_kitchen/01.mp4", "c02_kitchen/02.mp4"}));
    // The three leading counts are printed even at zero, and a family refusal adds to none of
    // them, so they need not add up to the 2 purged.
    EXPECT_EQ(out.substr(0, out.find('\n') + 1),
              "  reject list: purged 2 clip(s) the rules now refuse (0 banned by their page words, 0 a plain "
              "sky or "
              "sea in a creature's folder, 0 refused by their picture), in 1 folder(s) - refilled below\n");
}

TEST_F(Purge, AStillPhotoOnAPhotoRungOfACardNamedForNoCreature) {
    // "storks" is listed as a creature word so that c04_storks_rooftop counts as named for a
    // creature, while c03_lanes does not.
    state().CREATURE_WORDS = Texts{"otter", "otters", "storks"};
    for (const char* dir : {"c03_lanes", "c04_storks_rooftop"}) {
        Card c;
        c.dir = dir;
        // Dropping the four characters of "c03_" leaves "lanes", the same search the row carries,
        // so the rule on old searches stays quiet and only the photo rule can decide.
        c.queries = {std::string(dir).substr(4)};
        state().CREATURES.push_back(c);
    }
    Json lanes = row(page("lanes-1"), "lanes", "ps");
    lanes[7] = "photo";
    Json storks = row(page("storks-rooftop-2"), "storks_rooftop", "ps");
    storks[7] = "photo";
    clip("c03_lanes/01.jpg.mp4", lanes);
    clip("c04_storks_rooftop/01.mp4", storks);
    std::vector<std::string> gone;
    run(&gone);
    // Both rows are photos on the same rung; only the folder named for no creature loses its clip.
    EXPECT_EQ(gone, Texts{"c03_lanes/01.jpg.mp4"});
}

TEST_F(Purge, AnUnownedClipFreesOnlyTheIndexEntriesThatNameIt) {
    clip("c01_otters/02.mp4", row(page("otters-swimming-102")));
    Json old = row(page("otters-301"));
    old[2] = "same-sha";
    clip("old_plan/01.mp4", old);
    // Both clips have the same hash and the same size of 20000, but each index holds one name per
    // key, here that of the clip that stays. Removing the entries by key alone would make the pool
    // forget content it still holds.
    state().USED_HASH["same-sha"] = "c01_otters/02.mp4";  // the other clip of the same content
    state().SIZES.set(20000, "c01_otters/02.mp4");
    run();
    EXPECT_EQ(state().USED_HASH["same-sha"], "c01_otters/02.mp4");
    EXPECT_EQ(state().SIZES.get(20000), std::optional<std::string>("c01_otters/02.mp4"));
}

}  // namespace
