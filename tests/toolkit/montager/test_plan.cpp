// The cut list: which pool serves a span, which clip of it plays under the sentence, and where the film cuts.

#include "kvbase/english.h"
#include "toolkit/montager/episode.h"

namespace montager_test {
namespace {

using montager::CutList;
using montager::Plan;
using montager::Pool;
using montager::PoolEntry;
using montager::Take;
using montager::TrackPoint;
using Strings = std::vector<std::string>;
using Opt = std::optional<std::string>;

// The sentences and chunks are those the clip was fetched for, and the choice of clips ranks by
// them. An unmeasured clip gets no reason text, which lets a row be checked for an empty one.
PoolEntry clip(const std::string& path, double dur, std::optional<long long> tier = 2, Strings sentences = {},
               std::vector<long long> chunks = {}) {
    PoolEntry e;
    e.clip = path;
    e.duration = dur;
    e.tier = tier;
    e.why = tier ? "why" : "";
    e.chunks = std::move(chunks);
    e.sentences = std::move(sentences);
    return e;
}

// Keeps the pool's order and its repeats, so comparing the result also checks which clip comes
// first.
Strings paths(const Pool& pool) {
    Strings out;
    for (const PoolEntry& e : pool) out.push_back(e.clip);
    return out;
}

// The sentences in script order, each spoken from its time on.
montager::SentenceTiming timing(const std::vector<std::pair<double, std::string>>& spoken) {
    // Times and keys run in parallel, one pair per spoken entry, while order holds a key once, at
    // its first appearance. A sentence spoken twice therefore has two times but one place in the
    // script, and distances between sentences are counted on those places.
    std::vector<double> times;
    Strings keys, order;
    for (const auto& [t, k] : spoken) {
        times.push_back(t);
        keys.push_back(k);
        if (std::find(order.begin(), order.end(), k) == order.end()) order.push_back(k);
    }
    return montager::SentenceTiming(times, keys, order, {});
}

// The episode's script is these sentences, each its own key: what they are about is its reading's.
const montager::Subjects& read_as_script(const Strings& sentences) {
    std::string text;
    // A sentence without a full stop gets one, otherwise the reader would run it together with the
    // next and find subjects across both.
    for (const std::string& t : sentences) text += t + (t.ends_with(".") ? " " : ". ");
    montager::Subjects s = montager::subjects_of(kvbase::english::read_script(text));
    for (const std::string& t : sentences) {
        // The reading files its results under the normalised key, while the tests pass the
        // sentence itself as its key. The entry is copied under the raw text so that both lookups
        // succeed; a sentence with no entry stays absent, which one test relies on.
        if (const auto it = s.about.find(montager::_sentence_key(t)); it != s.about.end()) s.about[t] = it->second;
        if (const auto it = s.named.find(montager::_sentence_key(t)); it != s.named.end()) s.named[t] = it->second;
    }
    // What was held in SHOWN under an earlier reading goes before the new subjects take their
    // place.
    montager::mod().SHOWN.clear();
    // The reference points into the module's state. A second call in the same test would change
    // what the first caller's reference shows, so read all sentences of a test in one call.
    return *(montager::mod().SUBJECTS = std::move(s));
}

// Every clip of the card and zone pools.
Pool concat_all(const std::map<montager::CardIndex, Pool>& cpool, const montager::ZonePools& tpool) {
    // Card pools come first, in card order, then the zones. A clip that sits in two pools is
    // listed twice.
    Pool all;
    for (const auto& [_, pool] : cpool) all.insert(all.end(), pool.begin(), pool.end());
    for (const auto& [_, pool] : tpool) all.insert(all.end(), pool.begin(), pool.end());
    return all;
}

// The plan options hold addresses of such tables, so the empty ones are named constants that
// outlive the plans built on them.
const std::map<montager::CardIndex, Pool> NO_CARDS;
const montager::ZonePools NO_ZONES;
const Pool NO_CLIPS;
const montager::Picks NO_PICKS;

// For a card the order is its own clean clips, its own unmeasured, the zone's clean, its own
// refused, the rest of the zone, then borrowed clips. For a zone it is clean, unmeasured,
// borrowed, refused. The tag records the step taken: "zone:reef:for:3" is a zone clip serving card
// 3, and ":weak" marks a pool of refused clips used for its own card or zone.
TEST(Cascade, ThePoolThatServesASpan) {
    const PoolEntry oc = clip("own/clean", 9), ou = clip("own/unmeasured", 9, std::nullopt),
                    orf = clip("own/refused", 9, 0), zc = clip("zone/clean", 9),
                    zu = clip("zone/unmeasured", 9, std::nullopt), zr = clip("zone/refused", 9, 0),
                    any = clip("any/1", 9);
    struct Row {
        const char* what;
        // Without a value the span belongs to the zone, not to a card, and the own pool must then
        // be ignored: the row "a zone's clean" puts a clean clip there to prove it.
        montager::MaybeCard s;
        Pool own, zone, anyclips;
        Strings pool;
        std::string tag;
    };
    const Row rows[] = {
        {"own clean before own refused", 3, {orf, oc}, {zc}, {any}, {"own/clean"}, "creature:3"},
        {"own unmeasured", 3, {ou, orf}, {zc}, {any}, {"own/unmeasured"}, "creature:3"},
        {"the zone's clean before own refused", 3, {orf}, {zu, zc}, {any}, {"zone/clean"}, "zone:reef:for:3"},
        {"own refused before the zone's unmeasured",
         3,
         {orf},
         {zu},
         {any},
         {"own/refused"},
         "creature:3:weak"},
        {"the zone's rest, unmeasured first",
         3,
         {},
         {zr, zu},
         {any},
         {"zone/unmeasured", "zone/refused"},
         "zone:reef:for:3"},
        {"borrowed", 3, {}, {}, {any}, {"any/1"}, "any:for:3"},
        {"nothing", 7, {}, {}, {}, {}, "none:for:7"},
        {"a zone's clean", std::nullopt, {oc}, {zr, zu, zc}, {any}, {"zone/clean"}, "zone:reef"},
        {"a zone's unmeasured", std::nullopt, {}, {zr, zu}, {any}, {"zone/unmeasured"}, "zone:reef"},
        {"borrowed before a zone's refused", std::nullopt, {}, {zr}, {any}, {"any/1"}, "any:for:zone:reef"},
        {"a zone's refused", std::nullopt, {}, {zr}, {}, {"zone/refused"}, "zone:reef:weak"},
        {"nothing for a zone", std::nullopt, {}, {}, {}, {}, "none:for:zone:reef"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The map knows card 3 alone. The row for card 7 thus also covers a card that has no
        // entry, which must end in "none:for:7" and not in an exception.
        const std::map<montager::CardIndex, Pool> cpool = {{3, r.own}};
        // The zone "deep" holds a clean clip in each row. It must not turn up in a span of "reef",
        // even where reef has nothing.
        const montager::ZonePools tpool = {{"deep", {zc}}, {"reef", r.zone}};
        // The list of all clips is empty here, so "any/1" can come from anyclips alone.
        const Plan plan(cpool, tpool, NO_CLIPS, [](double) { return "reef"; },
                        {.anyclips = &r.anyclips, .picks = &NO_PICKS});
        const auto [pool, tag] = plan.span_pool(r.s, "reef");
        EXPECT_EQ(paths(pool), r.pool);
        EXPECT_EQ(tag, r.tag);
    }
}

TEST(Cascade, ARowCarriesTheClipsGradeAndTheSpansClass) {
    PoolEntry old = clip("old", 9, 2);
    // With two fields the entry is of the older shape, which carries no grade. The record still
    // holds 2, and the row made from it must say unmeasured.
    old.fields = 2;
    const std::map<montager::CardIndex, Pool> cpool = {
        {3, {clip("graded", 9, 1), clip("new", 9, std::nullopt), old}}};
    const Plan plan(cpool, NO_ZONES, NO_CLIPS, [](double) { return "reef"; },
                    {.cls_of = [](montager::CardIndex) { return "creature"; }, .picks = &NO_PICKS});
    // The last two arguments, the choice word and the passage, are copied into the row as given.
    // Grade and reason are looked up by the clip's path in the pools.
    const auto graded = plan.row("graded", 1.0, 2.0, "creature:3", 3, "pick", "passage");
    EXPECT_EQ(graded,
              (montager::Segment{"graded", 1.0, 2.0, "creature:3", 1, "why", "creature", "pick", "passage"}));
    // No card means class "scene", although the callback would answer "creature" for any card. The
    // omitted arguments leave an empty choice word and no passage.
    const auto zone = plan.row("new", 0.0, 5.0, "zone:reef", std::nullopt);
    EXPECT_EQ(zone,
              (montager::Segment{"new", 0.0, 5.0, "zone:reef", std::nullopt, "", "scene", "", std::nullopt}));
    EXPECT_EQ(plan.row("old", 0, 1, "t", 3).tier, std::nullopt);
    // A path found in no pool still gives a row, with an empty reason.
    EXPECT_EQ(plan.row("elsewhere", 0, 1, "t", 3).why, "");
    // Without a class callback the class stays empty, even for a card's clip.
    const Plan classless(cpool, NO_ZONES, NO_CLIPS, [](double) { return "reef"; }, {.picks = &NO_PICKS});
    EXPECT_EQ(classless.row("graded", 0, 1, "creature:3", 3).cls, "");
}

TEST(ClipChoice, WhichClipPlaysUnderTheSentence) {
    // The number in a name is the clip's length in seconds; those without one last 10. The pu and
    // qu clips are unmeasured, so that between them no clean clip wins by its grade.
    const PoolEntry clean = clip("clean", 10), refused = clip("refused", 10, 0), a = clip("a", 10),
                    b = clip("b", 10), short3 = clip("short3", 3), long12 = clip("long12", 12),
                    c15 = clip("c15", 1.5), c18 = clip("c18", 1.8), c7 = clip("c7", 7),
                    pu = clip("pu", 10, std::nullopt), qu = clip("qu", 10, std::nullopt);
    struct Row {
        const char* what;
        Pool pool;
        double want;
        montager::Picks picks = {};
        // Plays so far by clip. Two is the repeat cap: a clip that has reached it goes behind the
        // others, and even a pick loses its rank.
        std::map<std::string, int> used = {};
        Opt last = std::nullopt;
        // True when another span follows and can take over a short rest. A clip may then play to
        // its end even if what remains is too short for a shot.
        bool carry_ok = false;
        // No value means that take finds nothing to play, which is the right answer when the pool
        // holds just the clip that has been shown, listed twice.
        std::optional<Take> got = std::nullopt;
        std::string word = "";
        // The passage tells three cases apart: no value when nothing was taken, an empty text for
        // a clip taken without a pick, and "passage" for a pick. Only a pick sets the own
        // sentence.
        Opt pas = std::nullopt, own = std::nullopt;
    };
    // A 10 s clip played once before starts at (1 x 7) mod (10 - 7) = 1 for a 7 s shot. The 7 s
    // clip asked for 10 s gives 6, because 7 would leave 3 s and 6 leaves a whole shot of 4. With
    // carry_ok it gives its full 7. The 1.8 s clip cannot leave a better rest whatever is cut from
    // it, so it plays whole.
    const Row rows[] = {
        {.what = "a picked refused clip first",
         .pool = {clean, refused},
         .want = 7,
         .picks = {{"s1", {"refused"}}},
         .got = Take{"refused", 0, 7},
         .word = "pick",
         .pas = "passage",
         .own = "s1"},
        {.what = "no picks: the clean clip",
         .pool = {refused, clean},
         .want = 7,
         .got = Take{"clean", 0, 7},
         .pas = ""},
        {.what = "the last shot's clip is skipped",
         .pool = {a, b},
         .want = 7,
         .last = "a",
         .got = Take{"b", 0, 7},
         .pas = ""},
        {.what = "alone it is taken again",
         .pool = {a},
         .want = 7,
         .used = {{"a", 1}},
         .last = "a",
         .got = Take{"a", 1, 7},
         .pas = ""},
        {.what = "one played twice goes behind",
         .pool = {a, b},
         .want = 7,
         .picks = {{"s1", {"a", "b"}}},
         .used = {{"a", 2}},
         .got = Take{"b", 0, 7},
         .word = "pick",
         .pas = "passage",
         .own = "s1"},
        {.what = "a picked short clip plays to its end",
         .pool = {long12, short3},
         .want = 7,
         .picks = {{"s1", {"short3"}}},
         .got = Take{"short3", 0, 3},
         .word = "pick",
         .pas = "passage",
         .own = "s1"},
        {.what = "an unrelated short clip gives way",
         .pool = {short3, long12},
         .want = 7,
         .got = Take{"long12", 0, 7},
         .pas = ""},
        {.what = "the longest of too short clips",
         .pool = {c15, c18},
         .want = 10,
         .got = Take{"c18", 0, 1.8},
         .pas = ""},
        {.what = "... with a successor",
         .pool = {c15, c18},
         .want = 10,
         .carry_ok = true,
         .got = Take{"c18", 0, 1.8},
         .pas = ""},
        {.what = "... for 7 s", .pool = {c15, c18}, .want = 7, .got = Take{"c18", 0, 1.8}, .pas = ""},
        {.what = "the rest left one whole shot",
         .pool = {c7},
         .want = 10,
         .got = Take{"c7", 0, 6},
         .pas = ""},
        {.what = "... unless it can be carried",
         .pool = {c7},
         .want = 10,
         .carry_ok = true,
         .got = Take{"c7", 0, 7},
         .pas = ""},
        {.what = "exactly the wanted length", .pool = {c7}, .want = 7, .got = Take{"c7", 0, 7}, .pas = ""},
        {.what = "one clip listed twice, just played", .pool = {a, a}, .want = 7, .last = "a"},
        {.what = "a pick past the repeat cap ranks by its own grade",
         .pool = {pu, qu},
         .want = 7,
         .picks = {{"s1", {"pu"}}},
         .used = {{"pu", 2}},
         .got = Take{"qu", 0, 7},
         .pas = ""},
        {.what = "... and under it before the others",
         .pool = {qu, pu},
         .want = 7,
         .picks = {{"s1", {"pu"}}},
         .used = {{"pu", 1}},
         .got = Take{"pu", 1, 7},
         .word = "pick",
         .pas = "passage",
         .own = "s1"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const auto spoken = timing({{0, "s0"}, {1, "s1"}, {2, "s2"}});
        const Pool all = {clean, refused, a, b, short3, long12, c15, c18, c7, pu, qu};
        Plan plan(NO_CARDS, NO_ZONES, all, [](double) { return "reef"; },
                  {.sentence_at = &spoken, .picks = &r.picks});
        // These three members are what the planner itself builds up from shot to shot. Setting
        // them by hand puts one choice in the middle of a film without planning the shots before
        // it.
        plan.used = r.used;
        plan.last = r.last;
        plan.carry_ok = r.carry_ok;
        EXPECT_EQ(plan.take(r.pool, r.want, 0, "s1", "s0"), r.got);
        // The word, passage and sentence of the choice are left on the plan beside the returned
        // take, so they describe the latest call and have to be read before another one.
        EXPECT_EQ(plan.chosen_word, r.word);
        EXPECT_EQ(plan.chosen_pas, r.pas);
        EXPECT_EQ(plan.chosen_own, r.own);
    }
}

// A folder of two creatures: each sentence gets the clips searched for the creature it names.
TEST_F(Episode, UnderASentenceTheCreatureItNamesPlaysFirst) {
    const auto row = searched_row;
    // The search text stored for a clip is what tells its subject. The folder name mentions both
    // owl and frogs, so a choice that went by folder could not tell these four clips apart.
    write("clips/_used_sources.json",
          kv::json::dumps(Json{{"files",
                                {{"c07_owl_frogs/01.mp4", row("owl pond")},
                                 {"c07_owl_frogs/02.mp4", row("frogs pond")},
                                 {"c07_owl_frogs/03.mp4", row("pond at dusk")},
                                 {"c07_owl_frogs/04.mp4", row("rowing boat pond")}}}}));
    // The boat is deliberately not in the list: the rows below expect it to count as a subject all
    // the same.
    write("plan/footage_rules.json", R"({"creature_words": ["owl", "owls", "frog", "frogs"]})");
    start();
    const std::string folder = montager::mod().CLIPS + "/c07_owl_frogs/";
    const PoolEntry owl = clip(folder + "01.mp4", 20), frogs = clip(folder + "02.mp4", 20),
                    pond = clip(folder + "03.mp4", 20), boat = clip(folder + "04.mp4", 20);
    const std::string frog_says = "frogs sit half hidden in the water weed", owl_says = "an owl calls once",
                      none_says = "the mist lies thick over the water",
                      boat_says = "an old boat lies at the edge of the pond",
                      snow_says = "the snow falls quietly over the old boat";
    // The owl's clip was fetched for the chunk under the shot.
    const PoolEntry owl_here = clip(folder + "01.mp4", 20, 2, {}, {0});
    // The judge refused this copy of the owl's clip: no clean clip shows the owl.
    const PoolEntry owl_refused = clip(folder + "01.mp4", 20, 0);
    // Stock clips of 4 s under a longer shot: the place's clip of the chunk would cover the whole of it.
    const PoolEntry pond_here = clip(folder + "03.mp4", 20, 2, {}, {0}),
                    frogs_4s = clip(folder + "02.mp4", 4);
    // The entry is stored under the normalised key, the form in which the fetch records a
    // sentence, not under the raw text used elsewhere in this test.
    PoolEntry pond_for_snow = clip(folder + "03.mp4", 20, 2, {montager::_sentence_key(snow_says)});
    pond_for_snow.fields = 13;
    const auto spoken = timing({{0, frog_says}, {5, owl_says}, {10, none_says}});
    const montager::Subjects& about = read_as_script({frog_says, owl_says, none_says, boat_says, snow_says});
    // The snow rows depend on this reading: the sentence is about nothing that can be filmed but
    // names a boat. If the reader ever judged it otherwise, those rows would pass or fail for
    // another reason, so the test stops here.
    ASSERT_FALSE(about.about.count(snow_says));
    ASSERT_EQ(about.named.at(snow_says), Strings{"boat"});
    // Sentence, pool, expected clip, plays so far. The wanted clip mostly stands last in its pool,
    // so that keeping the pool's order would give a wrong answer. In the rows for the sentence
    // that names nothing, the first clip is expected until two plays push it behind.
    const std::tuple<std::string, Pool, std::string, std::map<std::string, int>> rows[] = {
        {frog_says, {owl, pond, frogs}, frogs.clip, {}},
        {owl_says, {frogs, pond, owl}, owl.clip, {}},
        // A clip of no creature is no other creature; a sentence naming none keeps the pool's order.
        {frog_says, {owl, pond}, pond.clip, {}},
        {none_says, {owl, frogs}, owl.clip, {}},
        // The creature named comes before the clips of the chunk, and past the repeat cap.
        {frog_says, {owl_here, frogs}, frogs.clip, {}},
        {frog_says, {owl, frogs}, frogs.clip, {{frogs.clip, 2}}},
        // A clip of a subject said later that no clean clip shows has no plays to keep back.
        {frog_says, {owl_refused, frogs}, frogs.clip, {}},
        // Past the cap with nothing named, the cap still acts.
        {none_says, {owl, frogs}, frogs.clip, {{owl.clip, 2}}},
        // A built thing is a subject as a creature is: its clip first, then the place, another subject last.
        {boat_says, {owl, pond, boat}, boat.clip, {}},
        {boat_says, {owl, pond}, pond.clip, {}},
        {frog_says, {boat, frogs}, frogs.clip, {}},
        // Under a sentence about nothing one can film, a clip of what it names comes before another thing's,
        // within the repeat cap.
        {snow_says, {owl, boat}, boat.clip, {}},
        {snow_says, {owl, boat}, owl.clip, {{boat.clip, 2}}},
        // ... before a clip of the place fetched for the sentence itself.
        {snow_says, {pond_for_snow, boat}, boat.clip, {}},
        // A clip of what is said shorter than the shot plays to its end before the place's clip covers it.
        {frog_says, {pond_here, frogs_4s}, frogs_4s.clip, {}},
        {none_says, {pond_here, frogs_4s}, pond_here.clip, {}},
    };
    for (const auto& [says, pool, want, used] : rows) {
        // The pool is both the card's own and the list of all clips, so a better clip cannot
        // arrive from elsewhere and the row tests the order within the pool.
        Plan plan({{7, pool}}, NO_ZONES, pool, [](double) { return "pond"; },
                  {.sentence_at = &spoken,
                   .picks = &NO_PICKS,
                   .subjects = &about,
                   .shown_of = [](const std::string& c) { return montager::_clip_shows(c); }});
        plan.used = used;
        // The shot asks for 5 s in chunk 0. That is more than the 4 s frogs clip has and less than
        // the 20 s of the others, which is what the last two rows turn on.
        const auto got = plan.take(pool, 5, 0, says, std::nullopt);
        ASSERT_TRUE(got) << says;
        EXPECT_EQ(got->clip, want) << says;
    }
}

// Through the whole plan: each shot reads the sentence heard while it plays, and shows the creature it names.
TEST_F(Episode, TheCreatureSaidIsShownUnderItsWords) {
    const auto row = searched_row;
    write("clips/_used_sources.json", kv::json::dumps(Json{{"files",
                                                            {{"c07_owl_frogs/01.mp4", row("owl pond")},
                                                             {"c07_owl_frogs/02.mp4", row("frogs pond")},
                                                             {"c07_owl_frogs/03.mp4", row("owl nightfall")},
                                                             {"c08_frogs/01.mp4", row("frogs reeds")},
                                                             {"c09_pond/01.mp4", row("pond at dusk")}}}}));
    write("plan/footage_rules.json", R"({"creature_words": ["owl", "owls", "frog", "frogs"]})");
    start();
    const std::string clips = montager::mod().CLIPS + "/";
    // Stock clips of 4 s: a shot can be no longer.
    const PoolEntry owl = clip(clips + "c07_owl_frogs/01.mp4", 4),
                    frog = clip(clips + "c07_owl_frogs/02.mp4", 4),
                    owl2 = clip(clips + "c07_owl_frogs/03.mp4", 4),
                    other_frog = clip(clips + "c08_frogs/01.mp4", 4),
                    pond = clip(clips + "c09_pond/01.mp4", 4);
    const std::string owl_says = "an owl calls once", frog_says = "frogs sit half hidden in the weed",
                      pond_says = "the pond lies still";
    const montager::Subjects& about = read_as_script({owl_says, frog_says, pond_says});
    struct Row {
        const char* what;
        std::vector<TrackPoint> track;
        double total;
        std::map<montager::CardIndex, Pool> cpool;
        std::vector<std::pair<double, std::string>> spoken;
        Strings want;
    };
    // In the last row the pond clip ends at 4 while its span lasts until 5.5. The rest of 1.5 s is
    // too short for a shot and passes on, so the next shot runs from 4 to 8 under the owl's
    // sentence and the last from 8 under the frogs'. Starting at 5.5 would miss the owl's
    // beginning.
    const Row rows[] = {
        {"the sentence is read within the shot a short clip gives",
         {{0, 7, 0.0}},
         8,
         {{7, {owl, frog}}},
         {{0, owl_says}, {4, frog_says}},
         {owl.clip, frog.clip}},
        {"a creature the card's folder lacks comes from the folder that has it",
         {{0, 7, 0.0}},
         8,
         {{7, {owl, owl2}}, {8, {other_frog}}},
         {{0, owl_says}, {4, frog_says}},
         {owl.clip, other_frog.clip}},
        {"the clip just played is passed over for another folder's clip of the same creature",
         {{0, 7, 0.0}},
         8,
         {{7, {frog, pond}}, {8, {other_frog}}},
         {{0, frog_says}},
         {frog.clip, other_frog.clip}},
        {"a rest carried from the span before starts the next span's shot earlier",
         {{0, 9, 0.0}, {5.5, 7, 0.0}},
         12,
         {{9, {pond}}, {7, {frog, owl}}},
         {{0, pond_says}, {4, owl_says}, {6.5, frog_says}},
         {pond.clip, owl.clip, frog.clip}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const auto spoken = timing(r.spoken);
        // Zones and borrowed clips are both empty, so a clip of another card's folder can reach
        // the film through its subject and not through the fallback pools.
        const CutList got = montager::plan_from_cues(
            r.track, r.total, r.cpool, NO_ZONES, concat_all(r.cpool, NO_ZONES), [](double) { return "pond"; },
            {.anyclips = &NO_CLIPS,
             .sentence_at = &spoken,
             .picks = &NO_PICKS,
             .subjects = &about,
             .shown_of = [](const std::string& c) { return montager::_clip_shows(c); }});
        Strings played;
        for (const auto& seg : got) played.push_back(seg.clip);
        EXPECT_EQ(played, r.want);
    }
}

// A sentence that goes on about the one before shows that subject before what it names beside it, from
// another folder when the span's own has none; the one clip of a subject left under the cap plays again,
// from another point, when it has just played; the place comes only past the cap.
TEST_F(Episode, WhatASentenceGoesOnAboutPlaysFirst) {
    const auto row = searched_row;
    write("clips/_used_sources.json",
          kv::json::dumps(Json{{"files",
                                {{"c01_cormorants/01.mp4", row("cormorants breakwater")},
                                 {"c01_cormorants/02.mp4", row("cormorant wings")},
                                 {"c01_cormorants/03.mp4", row("cormorants rocks")},
                                 {"c02_fish/01.mp4", row("fish harbour")},
                                 {"c02_fish/02.mp4", row("fish cliffs")},
                                 {"c03_frogs/01.mp4", row("frogs reeds")},
                                 {"c03_frogs/02.mp4", row("pond at dusk")},
                                 {"c03_frogs/03.mp4", row("frogs pond")},
                                 {"c04_beaver_frogs/01.mp4", row("frogs pond")}}}}));
    // The beaver in a folder name below is not among the creature words, and that folder's clip is
    // to be found by its search text, "frogs pond".
    write("plan/footage_rules.json",
          R"({"creature_words": ["cormorant", "cormorants", "fish", "frog", "frogs"]})");
    start();
    const std::string clips = montager::mod().CLIPS + "/";
    // The second sentence opens with "They", so its subject is carried over from the cormorants,
    // while the fish is what it names itself. Both sentences must be read together, in this order,
    // for that link to exist.
    const std::string
        sit = "The cormorants sit on the end of the breakwater with their wings held open to dry.",
        watch =
            "They are black and still, like old iron, and they watch the water for the flash "
            "of a fish.",
        frogs_say = "The frogs have begun to call from the reeds.";
    // The lengths shape the rows: 6 s cormorants need three clips for 16 s of film, the 10 s frog
    // has room to start elsewhere on its second play, and the 4 s frog has none.
    const PoolEntry c1 = clip(clips + "c01_cormorants/01.mp4", 6),
                    c2 = clip(clips + "c01_cormorants/02.mp4", 6),
                    c3 = clip(clips + "c01_cormorants/03.mp4", 6), f1 = clip(clips + "c02_fish/01.mp4", 6),
                    f2 = clip(clips + "c02_fish/02.mp4", 6), frog = clip(clips + "c03_frogs/01.mp4", 10),
                    pond = clip(clips + "c03_frogs/02.mp4", 10),
                    // A frog clip no longer than a shot, and one of another card's folder.
        short_frog = clip(clips + "c03_frogs/03.mp4", 4),
                    other_frog = clip(clips + "c04_beaver_frogs/01.mp4", 6),
                    // A fish clip fetched for the very sentence.
        f_for = clip(clips + "c02_fish/01.mp4", 6, 2, {watch});
    const montager::Subjects& about = read_as_script({sit, watch, frogs_say});
    // Shared by the plans and the single takes below. The sentence timing is missing on purpose,
    // as it differs from case to case and is set on a copy.
    const montager::PlanOptions base = {
        .anyclips = &NO_CLIPS,
        .picks = &NO_PICKS,
        .subjects = &about,
        .shown_of = [](const std::string& c) { return montager::_clip_shows(c); }};

    // Through the whole plan: the next card's fish come up under the cormorants' second sentence.
    const auto spoken = timing({{0, sit}, {6, watch}});
    const auto frog_spoken = timing({{0, frogs_say}});
    struct Row {
        const char* what;
        std::vector<TrackPoint> track;
        double total;
        std::map<montager::CardIndex, Pool> cpool;
        const montager::SentenceTiming* spoken;
        // Clip and start are compared together, since in the second row the same clip is right
        // twice and only the start shows that it was moved.
        std::vector<std::pair<std::string, double>> want;
    };
    // In the first row the fish card's span opens at 6, at the same moment as the second cormorant
    // sentence. The span's own clips are clean and unplayed, yet c2 and then c3 must play, because
    // what the sentence is about outranks what the span is for.
    const Row rows[] = {
        {"the cormorants from their own folder under the next card's span",
         {{0, 1, 0.0}, {6, 2, 0.0}},
         16,
         {{1, {c1, c2, c3}}, {2, {f1, f2}}},
         &spoken,
         {{c1.clip, 0}, {c2.clip, 0}, {c3.clip, 0}}},
        {"the frogs' one clip again from another point, not the place",
         {{0, 3, 0.0}},
         16,
         {{3, {frog, pond}}},
         &frog_spoken,
         {{frog.clip, 0}, {frog.clip, 2}}},
        {"a frog clip of another folder once the span's own has played to its end",
         {{0, 3, 0.0}},
         8,
         {{3, {short_frog, pond}}, {4, {other_frog}}},
         &frog_spoken,
         {{short_frog.clip, 0}, {other_frog.clip, 0}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The options are copied, so the timing set for this row does not stay in the base for the
        // next.
        montager::PlanOptions o = base;
        o.sentence_at = r.spoken;
        const CutList got = montager::plan_from_cues(
            r.track, r.total, r.cpool, NO_ZONES, concat_all(r.cpool, NO_ZONES), [](double) { return "pond"; },
            o);
        std::vector<std::pair<std::string, double>> played;
        for (const auto& seg : got) played.emplace_back(seg.clip, seg.offset);
        EXPECT_EQ(played, r.want);
    }

    // One choice: the cormorant before a fish fetched for the sentence; the clip just played when it is the
    // one left under the cap, the place once it is past it.
    const struct {
        const char* what;
        Pool pool;
        std::string says;
        Opt last;
        std::map<std::string, int> used;
        std::string want;
    } takes[] = {
        {"the subject before the sentence's own fish", {f_for, c2}, watch, {}, {}, c2.clip},
        {"the fish once the cormorant is past the cap", {f_for, c2}, watch, {}, {{c2.clip, 2}}, f_for.clip},
        {"the subject's clip just played", {pond, frog}, frogs_say, frog.clip, {{frog.clip, 1}}, frog.clip},
        {"the place past the cap", {pond, frog}, frogs_say, frog.clip, {{frog.clip, 2}}, pond.clip},
    };
    for (const auto& t : takes) {
        montager::PlanOptions o = base;
        // The timing must contain the sentence asked for, otherwise the plan could not place it in
        // the script.
        o.sentence_at = t.says == watch ? &spoken : &frog_spoken;
        Plan plan(
            {{1, t.pool}}, NO_ZONES, t.pool, [](double) { return "pond"; }, o);
        // As in a running film, the last clip and the plays are set before the choice is made.
        plan.last = t.last;
        plan.used = t.used;
        const auto got = plan.take(t.pool, 5, 0, t.says, std::nullopt);
        ASSERT_TRUE(got) << t.what;
        EXPECT_EQ(got->clip, t.want) << t.what;
    }
}

// The start walks through the room left in the clip, here 20 - 7 = 13 s: plays times 7, modulo 13,
// gives 0, 7, 14 - 13 = 1, 21 - 13 = 8 and 28 - 26 = 2. Repeats thus begin at different points
// without running past the clip's end.
TEST(ClipChoice, AClipPlayedAgainStartsFurtherIn) {
    const Pool pool = {clip("twenty", 20)};
    Plan plan(NO_CARDS, NO_ZONES, pool, [](double) { return "reef"; }, {.picks = &NO_PICKS});
    std::vector<double> offsets;
    for (int n = 0; n < 5; ++n) {
        // The count is written anew for each round, so the result does not depend on what take
        // itself does to it.
        plan.used["twenty"] = n;
        offsets.push_back(plan.take(pool, 7, 0, std::nullopt, std::nullopt)->offset);
    }
    EXPECT_EQ(offsets, (std::vector<double>{0, 7, 1, 8, 2}));
}

// A clip played in two shots in a row never starts both at the same point: the walk's (1 x 5) mod (10 - 5)
// is 0 again.
TEST(ClipChoice, TheSameClipTwiceInARowStartsElsewhere) {
    const Pool pool = {clip("ten", 10)};
    // Two cards share the one clip, and the span of the second begins at 5. As the pool holds a
    // single entry, the clip may follow itself.
    const CutList got =
        montager::plan_from_cues({{0, 1, 0.0}, {5, 2, 0.0}}, 10, {{1, pool}, {2, pool}}, NO_ZONES, pool,
                                 [](double) { return "reef"; }, {.anyclips = &NO_CLIPS, .picks = &NO_PICKS});
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].offset, 0.0);
    // The shot moves to 10 - 5 = 5, the last start from which 5 s still fit.
    EXPECT_EQ(got[1].offset, 5.0);
    EXPECT_EQ(got[1].length, 5.0);
}

// The group is the rank of a clip for a sentence, lower being better. The nearest picks let a
// sentence without its own borrow those of sentences a little way off, and they rank behind a
// neighbour's picks but ahead of clips fetched for the sentence.
TEST(ClipChoice, TheGroupsAndTheNearestPicks) {
    Strings order;
    for (int i = 0; i <= 12; ++i) order.push_back("s" + std::to_string(i));
    std::vector<std::pair<double, std::string>> spoken;
    for (int i = 0; i <= 12; ++i) spoken.emplace_back(i, order[i]);
    const auto sentences = timing(spoken);
    const Pool all = {clip("p2", 9),
                      clip("p8", 9),
                      clip("shared", 9),
                      clip("p10", 9),
                      clip("fetched", 9, 2, {"s5", "s4"}, {7}),
                      clip("loose", 9)};
    // Seen from s5, s2 and s8 are both three sentences away and s10 is five. "shared" is picked on
    // both sides, which shows whether it is listed twice.
    const montager::Picks picks = {{"s2", {"p2", "shared"}}, {"s8", {"shared", "p8"}}, {"s10", {"p10"}}};
    Plan plan(NO_CARDS, NO_ZONES, all, [](double) { return "reef"; },
              {.sentence_at = &sentences, .picks = &picks});
    // Three before and three after: both sides, the earlier first, each clip once.
    EXPECT_EQ(paths(plan.reach_of("s5")), (Strings{"p2", "shared", "p8"}));
    // One away is a neighbour's group; seven away is out of reach.
    const montager::Picks apart = {{"s2", {"p2"}}, {"s10", {"p10"}}};
    Plan far(NO_CARDS, NO_ZONES, all, [](double) { return "reef"; },
             {.sentence_at = &sentences, .picks = &apart});
    EXPECT_EQ(paths(far.reach_of("s3")), Strings{});
    // A sentence with picks of its own gets nothing from this search, and neither does a missing
    // or an unknown one.
    EXPECT_EQ(paths(plan.reach_of("s2")), Strings{});
    EXPECT_EQ(paths(plan.reach_of(std::nullopt)), Strings{});
    EXPECT_EQ(paths(plan.reach_of("unknown")), Strings{});

    // Clip, sentence, the sentence before, expected rank: 0 for its own pick, 1 for a neighbour's
    // on either side, 1.5 for the nearest picks. With picks present, a clip picked for some other
    // sentence gets 4, and one that has no claim at all falls to 5.
    const std::tuple<const char*, Opt, Opt, double> groups[] = {
        {"p2", "s2", std::nullopt, 0},
        {"p2", "s3", "s2", 1},
        {"p2", "s1", std::nullopt, 1},
        {"p8", "s5", "s4", 1.5},
        {"loose", "s5", "s4", 5},
        // Picked for another sentence: ahead of every clip no pick names.
        {"p10", "s5", "s4", 4},
    };
    for (const auto& [path, sent, prev, want] : groups) {
        const auto it =
            std::find_if(all.begin(), all.end(), [&](const PoolEntry& e) { return e.clip == path; });
        EXPECT_EQ(plan.group(*it, sent, prev, 7), want) << path << " " << sent.value_or("-");
    }
    // Without any picks the fetched-for tests order the clips.
    Plan plain(NO_CARDS, NO_ZONES, all, [](double) { return "reef"; },
               {.sentence_at = &sentences, .picks = &NO_PICKS});
    // The clip was fetched for s5 and s4 and for chunk 7. That gives 2 for the sentence itself,
    // 2.5 when it belongs to the sentence before, 3 when just the chunk matches and 4 for none of
    // these. The chunk still counts when there is no sentence.
    const std::tuple<Opt, Opt, long long, double> fetched[] = {
        {"s5", "s1", 0, 2},
        {"s6", "s5", 0, 2.5},
        {"s6", "s1", 7, 3},
        {"s6", "s1", 8, 4},
        {std::nullopt, std::nullopt, 7, 3},
    };
    for (const auto& [sent, prev, here, want] : fetched)
        EXPECT_EQ(plain.group(all[4], sent, prev, here), want) << sent.value_or("-") << here;
}

// What a cut list shows of each shot.
struct Shot {
    std::string clip;
    double offset, length;
    // Left empty where a row does not care which pool served the shot.
    std::string tag;
};
void expect_shots(const CutList& got, const std::vector<Shot>& want) {
    // A fatal assertion inside a helper leaves the helper alone. The caller carries on, so code
    // after the call must not rely on the sizes being equal.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].clip, want[i].clip) << i;
        EXPECT_NEAR(got[i].offset, want[i].offset, 1e-9) << i;
        EXPECT_NEAR(got[i].length, want[i].length, 1e-9) << i;
        if (!want[i].tag.empty()) {
            EXPECT_EQ(got[i].tag, want[i].tag) << i;
        }
    }
}

// Each track point gives a time, the card it is about and a lead. The cut falls the lead before
// the time, but a new subject waits until 2 s after the last cut and a continuing one until 7 s.
// The rows then follow what happens to time that a clip cannot fill: carry it on, join shots, or
// replay the last clip.
TEST(ShotPlan, WhereTheFilmCutsAndWhatFillsIt) {
    // Long clips leave the cut times to the track, while the short D7, P, Q, X and B8 run out and
    // force a decision. S1 and S2 were both fetched for the sentence "a", which lets their shots
    // be joined.
    const PoolEntry A = clip("A", 40), B = clip("B", 60), C = clip("C", 60), D7 = clip("D", 7, 2, {}, {0}),
                    F = clip("F", 30), P = clip("P", 4), Q = clip("Q", 1.5), R = clip("R", 20),
                    X = clip("X", 4), B8 = clip("B8", 8), S1 = clip("S1", 20, 2, {"a"}),
                    S2 = clip("S2", 20, 2, {"a"});
    const auto one_sentence = timing({{0, "a"}});
    struct Row {
        const char* what;
        // Cue starts are given a lead of 0.35 s. A name spoken inside a cue has 0, so the picture
        // does not change before the word.
        std::vector<TrackPoint> track;
        double total;
        std::map<montager::CardIndex, Pool> cpool;
        montager::ZonePools tpool = {};
        // Null for the rows in which no sentence is involved, and the plan is then cut by the
        // track alone.
        const montager::SentenceTiming* sentences = nullptr;
        // Stays empty where the film must have no shots at all: a length of 0.05 s, or no clip
        // anywhere.
        std::vector<Shot> shots = {};
    };
    // For the continuing subject, the point at 5 is too early and the one at 8 cuts at 7.65; the
    // remaining 12.35 s are halved into 6.175 each. In the absorbed row, Q ends at 10.5 and its
    // span at 11, so R takes over at 10.5 for 6 s, from 6 in the clip. Q's 1.5 s are too short to
    // stay and go to R as well, which now starts at 6 - 1.5 = 4.5 and lasts 7.5.
    const Row rows[] = {
        {.what = "no track: zone spans of at most 12 s; plays count across spans",
         .track = {},
         .total = 30,
         .cpool = {},
         .tpool = {{"reef", {A}}},
         .shots = {{"A", 0, 10, "zone:reef"}, {"A", 10, 10, ""}, {"A", 20, 10, ""}}},
        {.what = "a film of nothing", .track = {}, .total = 0.05, .cpool = {}, .tpool = {{"reef", {A}}}},
        {.what = "a continuing subject cuts again 7 s on",
         .track = {{0, 3, 0.35}, {5, 3, 0.35}, {8, 3, 0.35}},
         .total = 20,
         .cpool = {{3, {B}}},
         .shots = {{"B", 0, 7.65, "creature:3"}, {"B", 6.175, 6.175, ""}, {"B", 12.35, 6.175, ""}}},
        {.what = "a change comes no sooner than 2 s after the last cut",
         .track = {{0, 3, 0.35}, {0.85, 4, 0.35}},
         .total = 10,
         .cpool = {{3, {B}}, {4, {C}}},
         .shots = {{"B", 0, 2, "creature:3"}, {"C", 0, 8, "creature:4"}}},
        {.what = "a name inside a cue cuts at the name",
         .track = {{0, 3, 0.35}, {9.2, 4, 0.0}},
         .total = 20,
         .cpool = {{3, {B}}, {4, {C}}},
         .shots = {{"B", 0, 9.2, ""}, {"C", 0, 10.8, ""}}},
        {.what = "a cue start cuts its lead earlier",
         .track = {{0, 3, 0.35}, {9.2, 4, 0.35}},
         .total = 20,
         .cpool = {{3, {B}}, {4, {C}}},
         .shots = {{"B", 0, 8.85, ""}, {"C", 0, 11.15, ""}}},
        {.what = "a short rest is carried into the next span",
         .track = {{0, 3, 0.35}, {10.35, 4, 0.35}},
         .total = 20,
         .cpool = {{3, {D7}}, {4, {F}}},
         .shots = {{"D", 0, 7, ""}, {"F", 0, 13, ""}}},
        {.what = "a rest too short for any shot is carried too: the next shot starts on time",
         .track = {{0, 3, 0.0}, {4.03, 4, 0.0}},
         .total = 10,
         .cpool = {{3, {P}}, {4, {F}}},
         .shots = {{"P", 0, 4, ""}, {"F", 0, 6, ""}}},
        {.what = "the last span asks a take of the rest",
         .track = {{0, 3, 0.35}},
         .total = 10,
         .cpool = {{3, {D7, F}}},
         .shots = {{"D", 0, 7, ""}, {"F", 0, 3, ""}}},
        {.what = "nothing serves: the last clip goes on",
         .track = {{0, 3, 0.35}, {6.35, 4, 0.35}},
         .total = 12,
         .cpool = {{3, {B}}},
         .shots = {{"B", 0, 6, "creature:3"}, {"B", 6, 6, "none:for:4"}}},
        {.what = "nothing serves: the last clip starts again",
         .track = {{0, 3, 0.35}, {6.35, 4, 0.35}},
         .total = 12,
         .cpool = {{3, {B8}}},
         .shots = {{"B8", 0, 6, "creature:3"}, {"B8", 0, 6, "none:for:4"}}},
        {.what = "all pools empty", .track = {{0, 3, 0.35}}, .total = 12, .cpool = {}},
        {.what = "one sentence's shots joined",
         .track = {{0, 3, 0.0}, {3, 4, 0.0}},
         .total = 8,
         .cpool = {{3, {S1}}, {4, {S2}}},
         .sentences = &one_sentence,
         .shots = {{"S1", 0, 8, "creature:3"}}},
        {.what = "a sentence's short shot lengthened by the next shot",
         .track = {{0, 3, 0.0}, {3, 4, 0.0}},
         .total = 13,
         .cpool = {{3, {S1}}, {4, {C}}},
         .sentences = &one_sentence,
         .shots = {{"S1", 0, 4, "creature:3"}, {"C", 1, 9, "creature:4"}}},
        {.what = "a short shot absorbed by the next",
         .track = {{0, 5, 0.0}, {5, 3, 0.0}, {9, 4, 0.0}, {11, 5, 0.0}},
         .total = 16.5,
         .cpool = {{5, {R}}, {3, {X}}, {4, {Q}}},
         .shots = {{"R", 0, 5, ""}, {"X", 0, 4, ""}, {"R", 4.5, 7.5, ""}}},
        {.what = "a last short shot kept",
         .track = {{0, 3, 0.0}, {4, 4, 0.0}},
         .total = 5.5,
         .cpool = {{3, {P}}, {4, {clip("Q10", 10)}}},
         .shots = {{"P", 0, 4, ""}, {"Q10", 0, 1.5, ""}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The list of borrowed clips is empty, so a card without a pool really ends with nothing
        // and the rows for the replayed clip are reached.
        const CutList got = montager::plan_from_cues(
            r.track, r.total, r.cpool, r.tpool, concat_all(r.cpool, r.tpool), [](double) { return "reef"; },
            {.anyclips = &NO_CLIPS, .sentence_at = r.sentences, .picks = &NO_PICKS});
        expect_shots(got, r.shots);
    }
}

TEST(ShotPlan, TheShotEndsWhereASentenceWithClipsBegins) {
    const Pool own = {clip("G", 60)};
    // H lies in the zone's pool although card 3 has a clean clip. It can win the shot only through
    // the sentence "b" it was fetched for.
    const montager::ZonePools zone = {{"reef", {clip("H", 60, 2, {"b"})}}};
    // When the sentence changes, where the first shot ends and its clip: a sentence with clips of its own
    // read early in the shot takes the shot for its clip.
    const std::tuple<double, double, const char*> rows[] = {
        {6.1, 6.25, "G"}, {3.0, 4.0, "H"}, {10.0, 12.0, "G"}};
    for (const auto& [change, first, clip_of] : rows) {
        const auto spoken = timing({{0, "a"}, {change, "b"}});
        const std::map<montager::CardIndex, Pool> cpool = {{3, own}};
        const CutList got = montager::plan_from_cues(
            {{0, 3, 0.35}}, 12, cpool, zone, concat_all(cpool, zone), [](double) { return "reef"; },
            {.anyclips = &NO_CLIPS, .sentence_at = &spoken, .picks = &NO_PICKS});
        ASSERT_FALSE(got.empty());
        EXPECT_NEAR(got[0].length, first, 1e-9) << change;
        EXPECT_EQ(got[0].clip, clip_of) << change;
    }
}

TEST(ShotPlan, OnePickPlaysUnderItsOwnSubjectNotTheWholeFilm) {
    // Six sentences of 5 s: the crocodile's two, the hippo's two, the heron's two. The judge picked one
    // hippo clip for the hippo's first sentence; the nearest-pick rule reaches every other sentence.
    const auto spoken = timing({{0, "s0"}, {5, "s1"}, {10, "s2"}, {15, "s3"}, {20, "s4"}, {25, "s5"}});
    // Run once with grade 2 and once with none, because the pick must not spread in either case:
    // among unmeasured clips no clean one is there to hold it back.
    for (const std::optional<long long> tier : {std::optional<long long>(2), std::optional<long long>()}) {
        SCOPED_TRACE(tier ? "graded pool" : "unmeasured pool");
        const std::map<montager::CardIndex, Pool> cpool = {
            {1, {clip("c01_croc/a.mp4", 30, tier), clip("c01_croc/b.mp4", 30, tier)}},
            {2, {clip("c02_hippo/a.mp4", 30, tier), clip("c02_hippo/b.mp4", 30, tier)}},
            {3, {clip("c03_heron/a.mp4", 30, tier), clip("c03_heron/b.mp4", 30, tier)}}};
        // The picked clip is the second in its pool, so its appearance is due to the pick and not
        // to the order. The heron's s5 is three sentences away from s2, near enough for the
        // nearest-pick rule to offer it the hippo.
        const montager::Picks picks = {{"s2", {"c02_hippo/b.mp4"}}};
        const CutList got = montager::plan_from_cues(
            {{0, 1, 0.35}, {10, 2, 0.35}, {20, 3, 0.35}}, 30, cpool, NO_ZONES, concat_all(cpool, NO_ZONES),
            [](double) { return "pond"; }, {.anyclips = &NO_CLIPS, .sentence_at = &spoken, .picks = &picks});
        ASSERT_FALSE(got.empty());
        int picked = 0;
        double t = 0;
        for (const auto& seg : got) {
            // Every shot shows the card its span is about.
            const long long card = t < 9.65 ? 1 : t < 19.65 ? 2 : 3;
            // The card is worked out from the running time, with the changes at 10 and 20 moved
            // 0.35 earlier, to 9.65 and 19.65, as the cuts are.
            EXPECT_TRUE(std::any_of(cpool.at(card).begin(), cpool.at(card).end(),
                                    [&](const PoolEntry& e) { return e.clip == seg.clip; }))
                << seg.clip << " at " << t;
            picked += seg.clip == "c02_hippo/b.mp4";
            t += seg.length;
        }
        // Keeping the other cards free of the pick must not go so far that its own sentence loses
        // it.
        EXPECT_GE(picked, 1);
        EXPECT_NEAR(t, 30, 1e-6);
    }
}

// When no pool gives a take, the plan fills the span by itself, from the last clip if there is one
// and otherwise from the list of all clips. The shots must still add up to the film's length, or
// the picture would end before the narration.
TEST(ShotPlan, TimeNothingServesIsStillCovered) {
    const PoolEntry B = clip("B", 5), K = clip("K", 10), RF = clip("RF", 10, 0);
    struct Row {
        const char* what;
        std::vector<TrackPoint> track;
        double total;
        std::map<montager::CardIndex, Pool> cpool;
        // Passed separately from the card pools here, since the last row has clips in the film but
        // none in a card or a zone.
        Pool allclips;
        std::vector<Shot> shots;
    };
    // In the first row B is listed twice for card 4, so it does not count as the lone clip that
    // may follow itself, and at 5 s it has no room left: it starts again. In the second, 12 s over
    // a 5 s clip become 5, 5 and 2. In the third there is no earlier clip, and the clean K is
    // taken although the refused RF stands first.
    const Row rows[] = {
        // The pool's one clip is the one just played: no take, and it cannot run on.
        {"no take and no room",
         {{0, 3, 0.0}, {5, 4, 0.0}},
         10,
         {{3, {B}}, {4, {B, B}}},
         {B},
         {{"B", 0, 5, "creature:3"}, {"B", 0, 5, "creature:4"}}},
        {"a span longer than the clip",
         {{0, 3, 0.0}, {5, 4, 0.0}},
         17,
         {{3, {B}}},
         {B},
         {{"B", 0, 5, "creature:3"},
          {"B", 0, 5, "none:for:4"},
          {"B", 0, 5, "none:for:4"},
          {"B", 0, 2, "none:for:4"}}},
        {"nothing at the start", {}, 6, {}, {RF, K}, {{"K", 0, 6, "none:for:zone:reef"}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const CutList got = montager::plan_from_cues(r.track, r.total, r.cpool, NO_ZONES, r.allclips,
                                                     [](double) { return "reef"; },
                                                     {.anyclips = &NO_CLIPS, .picks = &NO_PICKS});
        expect_shots(got, r.shots);
        double sum = 0;
        for (const auto& seg : got) sum += seg.length;
        EXPECT_NEAR(sum, r.total, 1e-9);
        for (const auto& seg : got) {
            // An empty passage marks a shot that came from an ordinary take without a pick; filled
            // time has no passage at all. The tag alone would not show this, as the fill in the
            // first row is tagged "creature:4" like a real choice.
            EXPECT_EQ(seg.pas, seg.tag == "creature:3" ? std::optional<std::string>("") : std::nullopt);
        }
    }
}

}  // namespace
}  // namespace montager_test
