// Whose footage is on screen through the narration: the cards a cue names, the hold after a name, scenery
// giving way, the plan's order where nothing holds, and the folders no point would ever show.

#include "toolkit/montager/episode.h"

namespace montager_test {
namespace {

using montager::CardIndex;
using montager::Cue;
using montager::MaybeCard;
using montager::TrackPoint;
using Cards = std::vector<MaybeCard>;
constexpr MaybeCard NONE = std::nullopt;

// A text of `length` characters of filler with pieces placed at their positions.
std::string placed(std::size_t length, const std::vector<std::pair<std::size_t, std::string>>& pieces) {
    // Each piece overwrites filler, so the text keeps its length as long as the piece ends within
    // it. Names are placed with their blanks: " heron " at 59 puts the h at character 60. A
    // position beyond the end makes replace throw.
    std::string s(length, 'x');
    for (const auto& [at, piece] : pieces) s.replace(at, piece.size(), piece);
    return s;
}

// The plan's order as steps: the card of the last step at or before t, else the first step's.
using Steps = std::vector<std::pair<double, MaybeCard>>;
// The steps are captured by value, because the returned function is called after this argument is
// gone. They must be in ascending time, since the last one in the list that qualifies wins.
montager::Baseline steps(Steps s) {
    return [s](double t) {
        // Starting from the first card covers times before the first step; with no steps every
        // time answers NONE. For {{0, 7}, {4, 8}}, time 5 passes both tests and ends at 8, while
        // time 3 stays at 7.
        MaybeCard c = s.empty() ? NONE : s.front().second;
        for (const auto& [from, card] : s)
            if (from <= t) c = card;
        return c;
    };
}

// The first argument is the card's index, the number the rows expect back. MOOSE and BEAVER_POND
// reuse 1 and 2, so they cannot share a row with VORN or HERON: indexes key the slots and the
// terms.
const Json VORN = card(1, "Vorn", 1), HERON = card(2, "Heron", 1), RIVER = card(3, "Quiet river", 1),
           LAGOON = card(4, "Lagoon", 1), PARROT = card(5, "Parrotfish", 1), KRAIT = card(6, "Sea krait", 1),
           CORAL = card(7, "Coral sea at dusk", 1), CORE = card(8, "Core", 1),
           MOOSE = card(1, "Moose bats", 1), BEAVER_POND = card(2, "Beaver pond", 1);
// 51 characters, with "pond" at character 46: in a cue of 4 s a cut at that word falls at 4.0 * 46
// / 51, about 3.61 s.
const std::string WADES = "The moose wades in and lowers its head to the pond.";

// Every field has a default, so a row names just what it needs, in the order of declaration, as
// designated initializers demand. The fields down to rules are fed in, the last three are expected
// back.
struct Row {
    const char* what = "";
    Json cards = Json::array();
    std::vector<Cue> cues = {};
    Steps baseline = {};
    std::map<CardIndex, double> slot = {};
    // Without a value the count is left to the cues. It can lengthen named but not shorten it: 3
    // for one cue gives three entries, 1 for two cues still gives two, and subj keeps one per cue.
    std::optional<long long> ncues = std::nullopt;
    std::optional<std::string> script = std::nullopt;
    std::optional<std::string> rules = std::nullopt;  // the plan's footage rules
    std::vector<TrackPoint> track = {};
    Cards subj = {}, named = {};
};

class Track : public Episode {
  protected:
    // The reset comes first and start() last, with the files written between: plan rules are read
    // once and kept until a reset, so another order could run a row on the rules of the row
    // before.
    montager::SubjectTrack run(const Row& r) {
        montager::_reset();
        write_map(r.cards);
        // The rows share one episode folder, so a script left by an earlier row would give the
        // next one a title.
        fs::remove(ep / "script.txt");
        if (r.script) write("script.txt", *r.script);
        fs::remove(ep / "plan" / "footage_rules.json");
        if (r.rules) write("plan/footage_rules.json", *r.rules);
        start();
        return montager::subject_track(r.cues, steps(r.baseline), r.slot, r.ncues);
    }
};

TEST_F(Track, TheCardOnScreenThroughTheNarration) {
    // In a cue from 20 to 30 s each character is worth 0.1 s. The sentence after ". " begins at
    // character 42, hence a point at 24.2 s, and the h of heron at 60 gives 26 s.
    const std::string long_late = placed(100, {{40, ". "}, {59, " heron "}});
    const std::string long_early = placed(100, {{19, " heron "}, {40, ". "}});
    const Cue quiet{0, 0, "nothing named here"};
    auto at = [&](double t) { return Cue{t, t + 3.0, quiet.text}; };
    // A point's time is the cue's start plus its duration times position over text length: "vorn
    // and vorn then a heron" has heron at 21 of 26, so 4.0 * 21 / 26, about 3.23 s. The expected
    // lead is 0.0 where a second name cuts in within a cue and 0.35 elsewhere. The 40 s hold is
    // tested on both sides: a name at 10 s still holds at 50 s and has let go at 51 s.
    const Row rows[] = {
        {.what = "no cues", .cards = {VORN}},
        {.what = "no cards: the plan's order",
         .cards = Json::array(),
         .cues = {at(0), at(5)},
         .baseline = {{0, 7}, {4, 8}},
         .track = {{0, 7, 0.35}, {5, 8, 0.35}},
         .subj = {7, 8},
         .named = {NONE, NONE}},
        {.what = "a short cue names its card at character 4",
         .cards = {HERON},
         .cues = {{0, 4, "The heron waits in reeds"}},
         .track = {{0, 2, 0.35}},
         .subj = {2},
         .named = {2}},
        {.what = "a long cue: a sentence start, then a late name",
         .cards = {HERON},
         .cues = {{20, 30, long_late}},
         .track = {{20, NONE, 0.35}, {24.2, NONE, 0.35}, {26, 2, 0.35}},
         .subj = {NONE},
         .named = {2}},
        {.what = "a long cue with an early name claims its start",
         .cards = {HERON},
         .cues = {{20, 30, long_early}},
         .track = {{20, 2, 0.35}, {24.2, 2, 0.35}},
         .subj = {2},
         .named = {2}},
        {.what = "a second name in a cue cuts at the name; the rarer name is the cue's",
         .cards = {VORN, PARROT},
         .cues = {{0, 5, placed(100, {{9, " vorn "}, {49, " parrotfish "}})}, {100, 102, "vorn, vorn"}},
         .track = {{0, 1, 0.35}, {2.5, 5, 0.0}, {100, 1, 0.35}},
         .subj = {1, 1},
         .named = {5, 1}},
        {.what = "A, A, B",
         .cards = {VORN, HERON},
         .cues = {{0, 4, "vorn and vorn then a heron"}},
         .track = {{0, 1, 0.35}, {4.0 * 21 / 26, 2, 0.0}},
         .subj = {1},
         .named = {2}},
        {.what = "A, B, A",
         .cards = {VORN, HERON},
         .cues = {{0, 4, "vorn then heron then vorn"}},
         .track = {{0, 1, 0.35}, {4.0 * 10 / 25, 2, 0.0}, {4.0 * 21 / 25, 1, 0.0}},
         .subj = {1},
         .named = {2}},
        {.what = "an overlapping scenery name gives way",
         .cards = {CORAL, KRAIT},
         .cues = {{0, 4, "Sea kraits are extremely venomous"}},
         .track = {{0, 6, 0.35}},
         .subj = {6},
         .named = {6}},
        {.what = "scenery named beside a creature",
         .cards = {RIVER, HERON},
         .cues = {{0, 4, "by the river a heron waits"}},
         .track = {{0, 2, 0.35}},
         .subj = {2},
         .named = {2}},
        {.what = "the title names no card",
         .cards = {CORE, VORN},
         .cues = {{0, 4, "  To the core of the earth, where the vorn lives"}},
         .script = "CHUNK 1\nTo the core of the earth\n\nCHUNK 2\nThe core is hot.\n",
         .track = {{0, 1, 0.35}},
         .subj = {1},
         .named = {1}},
        {.what = "without a title the same words name the core",
         .cards = {CORE, VORN},
         .cues = {{0, 4, "  To the core of the earth, where the vorn lives"}},
         .track = {{0, 8, 0.35}, {4.0 * 38 / 48, 1, 0.0}},
         .subj = {8},
         .named = {8}},
        {.what = "a name holds for 40 s",
         .cards = {VORN, HERON},
         .cues = {{10, 12, "the vorn"}, at(30), at(50), at(51)},
         .baseline = {{0, 2}},
         .slot = {{1, 10}, {2, 0}},
         .track = {{10, 1, 0.35}, {30, 1, 0.35}, {50, 1, 0.35}, {51, 2, 0.35}},
         .subj = {1, 1, 1, 2},
         .named = {1, NONE, NONE, NONE}},
        {.what = "commoner scenery waits 12 s after the creature",
         .cards = {VORN, RIVER},
         .cues = {{10, 12, "the vorn"}, {15, 17, "the river"}, {23, 25, "the river"}},
         .track = {{10, 1, 0.35}, {15, 1, 0.35}, {23, 3, 0.35}},
         .subj = {1, 1, 3},
         .named = {1, 3, 3}},
        {.what = "held scenery gives way to scenery after 14 s",
         .cards = {RIVER, LAGOON},
         .cues = {{100, 102, "the river"}, {110, 112, "the lagoon"}, {115, 117, "the lagoon"}},
         .track = {{100, 3, 0.35}, {110, 3, 0.35}, {115, 4, 0.35}},
         .subj = {3, 3, 4},
         .named = {3, 4, 4}},
        {.what = "the plan turning to scenery waits for the hold",
         .cards = {VORN, HERON, LAGOON},
         .cues = {{10, 12, "the vorn"}, at(15), at(30), at(50), at(51)},
         .baseline = {{0, 2}, {15, 4}},
         .slot = {{1, 10}, {2, 0}, {4, 15}},
         .track = {{10, 1, 0.35}, {15, 1, 0.35}, {30, 1, 0.35}, {50, 1, 0.35}, {51, 4, 0.35}},
         .subj = {1, 1, 1, 1, 4},
         .named = {1, NONE, NONE, NONE, NONE}},
        {.what = "a folder never shown takes the unnamed stretch of its slot",
         .cards = {VORN, LAGOON, HERON},
         .cues = {at(100), at(300), {350, 352, "a heron"}, at(419), at(420), at(500)},
         .baseline = {{0, 2}},
         .slot = {{1, 300}, {4, 420}, {2, 0}},
         .track =
             {{100, 2, 0.35}, {300, 1, 0.35}, {350, 2, 0.35}, {419, 1, 0.35}, {420, 4, 0.35}, {500, 4, 0.35}},
         .subj = {2, 1, 2, 1, 4, 4},
         .named = {NONE, NONE, 2, NONE, NONE, NONE}},
        {.what = "a card without a slot is looked for everywhere",
         .cards = {VORN, HERON},
         .cues = {{2000, 2003, "vorn and heron"}},
         .slot = {{2, 0}},
         .track = {{2000, 1, 0.35}},
         .subj = {1},
         .named = {1}},
        {.what = "an unseen card without a slot shows from 0.0 to the first slot",
         .cards = {VORN, HERON},
         .cues = {at(10), at(60)},
         .baseline = {{0, 2}},
         .slot = {{2, 50}},
         .track = {{10, 1, 0.35}, {60, 2, 0.35}},
         .subj = {1, 2},
         .named = {NONE, NONE}},
        {.what = "two points at a cue's start: the later one",
         .cards = {VORN, HERON},
         .cues = {{5, 6, "vorn"}, {5, 7, "heron"}},
         .track = {{5, 1, 0.35}, {5, 2, 0.35}},
         .subj = {2, 2},
         .named = {1, 2}},
        {.what = "more expected cues than cues",
         .cards = {VORN},
         .cues = {{0, 2, "vorn"}},
         .ncues = 3,
         .track = {{0, 1, 0.35}},
         .subj = {1},
         .named = {1, NONE, NONE}},
        {.what = "fewer expected cues than cues",
         .cards = {VORN},
         .cues = {at(0), {5, 7, "vorn"}},
         .ncues = 1,
         .track = {{0, NONE, 0.35}, {5, 1, 0.35}},
         .subj = {NONE, 1},
         .named = {NONE, 1}},
        {.what = "the plan's place word names no creature card: the moose keeps the picture",
         .cards = {MOOSE, BEAVER_POND},
         .cues = {{0, 4, WADES}, at(10)},
         .baseline = {{0, 2}},
         .slot = {{1, 0}, {2, 20}},
         .rules = R"({"scenery_must": ["pond"], "creature_words": ["moose", "beaver", "bats"]})",
         .track = {{0, 1, 0.35}, {10, 1, 0.35}},
         .subj = {1, 1},
         .named = {1, NONE}},
        {.what = "... which a word of no plan list still does",
         .cards = {MOOSE, BEAVER_POND},
         .cues = {{0, 4, WADES}, at(10)},
         .baseline = {{0, 2}},
         .slot = {{1, 0}, {2, 20}},
         .track = {{0, 1, 0.35}, {4.0 * 46 / 51, 2, 0.0}, {10, 2, 0.35}},
         .subj = {1, 2},
         .named = {1, NONE}},
        {.what = "positions count characters",
         .cards = {VORN},
         .cues = {{0, 10,
                   "\u00e9\u00e9\u00e9\u00e9 \u00e9\u00e9\u00e9\u00e9 \u00e9\u00e9\u00e9\u00e9 "
                   "\u00e9\u00e9\u00e9\u00e9 \u00e9\u00e9\u00e9\u00e9 \u00e9\u00e9\u00e9\u00e9 vorn "
                   "\u00e9\u00e9\u00e9\u00e9"}},
         .track = {{0, NONE, 0.35}, {10.0 * 30 / 39, 1, 0.35}},
         .subj = {NONE},
         .named = {1}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const auto got = run(r);
        // The loop below indexes the result by the expected size, so a different size must stop
        // the test here; the remaining rows are then not run.
        ASSERT_EQ(got.track.size(), r.track.size());
        for (std::size_t i = 0; i < r.track.size(); ++i) {
            // Times come out of divisions such as 10.0 * 30 / 39, so they are compared with a
            // tolerance, while card and lead must match exactly.
            EXPECT_NEAR(got.track[i].time, r.track[i].time, 1e-9) << i;
            EXPECT_EQ(got.track[i].card, r.track[i].card) << i;
            EXPECT_EQ(got.track[i].lead, r.track[i].lead) << i;
        }
        // One card per cue, the one showing at its start. When two cues both begin at 5 s, the
        // later point wins and both entries are the heron.
        EXPECT_EQ(got.subj, r.subj);
        // What the words name, whether or not it is shown: the lagoon named at 110 s is recorded
        // as 4 while the river keeps the picture.
        EXPECT_EQ(got.named, r.named);
        EXPECT_EQ(got.terms_of.size(), r.cards.size());
    }
}

TEST_F(Track, EveryCardsTermsAndAnErrorOfThePlanReachTheCaller) {
    write_map(Json::array({VORN, card(9, "Birds", 2), KRAIT}));
    start();
    const auto got = montager::subject_track({}, steps({}), {});
    // A two-word name is looked for whole and by its last word, in that order. Birds yields no
    // term but keeps its entry, so card 9 can still be looked up.
    EXPECT_EQ(got.terms_of, (std::map<CardIndex, std::vector<std::string>>{
                                {1, {"vorn"}}, {6, {"sea krait", "krait"}}, {9, {}}}));
    // The return type has to be written out: a body that just throws would be deduced as void,
    // which does not fit a function returning a card.
    const montager::Baseline broken = [](double) -> MaybeCard { throw std::runtime_error("no plan"); };
    // The cue names Vorn, yet the plan's order is asked as well, and its exception passes through
    // instead of being taken for no card.
    EXPECT_THROW(montager::subject_track({{0, 1, "vorn"}}, broken, {}), std::runtime_error);
}

}  // namespace
}  // namespace montager_test
