// Whole plans from the table builder: the demo's own script, judged by the gates that judge the tables.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "kvbase/autoplan.h"
#include "kvbase/genre_profile.h"
#include "kvbase/searches/sentences.h"
#include "kvbase/write_gates.h"
#include "planner/planner_reading.h"
#include "planner/planner_script.h"

namespace ap = kvbase::autoplan;
namespace G = kvbase::write_gates;
namespace gp = kvbase::genre_profile;
using Json = nlohmann::ordered_json;
using L = std::vector<std::string>;

namespace {

// A path that cannot be opened gives an empty string, not an error: the stream buffer yields no
// characters and ss stays empty. The fault then surfaces later, as an empty part or as a parse
// error from Json::parse.
std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The profile is read from the genres folder of the source tree, so a change to a genre's file
// reaches these tests directly. The chunk count must be that of the script under test, since
// rescale refits the shape to it before a gate uses it.
G::Shape shape_for(const std::string& genre, long long chunks) {
    const std::vector<std::string> dirs = {std::string(KV_SOURCE_DIR) + "/genres"};
    auto profile = gp::load(genre, dirs);
    G::Shape s = G::resolve_shape(&profile, nullptr);
    s.rescale(chunks);
    return s;
}

// The package of a script's parts with the builder's tables.
G::Package planned(const L& parts, const std::string& genre, Json* tables_out = nullptr) {
    G::Package pkg;
    pkg.parts_text = parts;
    // The bodies are parsed back from the assembled parts instead of being passed in, so the
    // builder plans over chunks cut by the gates' own parser.
    const G::Chunks c = G::parse_chunks(G::assemble(parts));
    G::Shape s = shape_for(genre, static_cast<long long>(c.bodies.size()));
    // A speaking rate of 0 in the shape means that none is set, and 171 words a minute is used in
    // its place.
    Json t = ap::build_tables(c.bodies, s, "a beech wood", 1, s.wpm == 0 ? 171.0 : s.wpm);
    pkg.spans = t["spans"];
    pkg.zones = t["zones"];
    pkg.chapters = t["chapters"];
    pkg.kit = t["kit"];
    // The guard matters because operator[] on a non-const Json would add a null entry for a
    // missing key, and that entry would then travel out through tables_out.
    if (t.contains("footage_rules")) pkg.footage_rules = t["footage_rules"];
    pkg.topic = "a beech wood";
    pkg.number = 1;
    pkg.genre = genre;
    if (tables_out != nullptr) *tables_out = t;
    return pkg;
}

// An empty result means that no gate failed. Comparing it with "" therefore makes one assertion
// print the name and message of each failing gate.
std::string failed(const std::vector<G::GateResult>& results) {
    std::string out;
    for (const auto& r : G::failures(results)) out += r.name + ": " + r.message + "\n";
    return out;
}

}  // namespace

TEST(AutoplanTables, TheDemoScriptPassesEveryGate) {
    const L parts = {read_file(std::string(KV_SOURCE_DIR) + "/samples/demo/part1.txt"),
                     read_file(std::string(KV_SOURCE_DIR) + "/samples/demo/part2.txt")};
    Json t;
    G::Package pkg = planned(parts, "demo_short", &t);
    // ordered_json iterates in insertion order, so this comparison checks the order of the tables
    // as well as their names.
    L keys;
    for (const auto& [k, v] : t.items()) keys.push_back(k);
    EXPECT_EQ(keys, (L{"spans", "zones", "chapters", "kit", "footage_rules"}));
    // The demo script gets the eight unconditional keys. The test over the three worlds below
    // lists fourteen, the other six being conditional: apart_signs, built_words, ridden, library,
    // hour and world.
    L rule_keys;
    for (const auto& [k, v] : t["footage_rules"].items()) rule_keys.push_back(k);
    EXPECT_EQ(rule_keys, (L{"ban_words", "scenery_must", "extra_scenery", "habitat_terms", "people_words",
                            "general_scene", "creature_words", "pixabay_categories"}));
    // Only the first card is looked at here; its keys must match in name and order.
    L span_keys;
    for (const auto& [k, v] : t["spans"][0].items()) span_keys.push_back(k);
    EXPECT_EQ(span_keys, (L{"start", "name", "footage", "queries", "ambient", "people", "categories",
                            "pictured", "apart", "passages", "sentences"}));
    // The 12 is written by hand, while planned() counts the chunks it parsed. The two must agree,
    // or the gates would judge the tables by another shape than the one they were built for.
    G::Shape s = shape_for("demo_short", 12);
    EXPECT_EQ(failed(G::run_all(pkg, s)), "");
    const G::GateResult rules = G::gate_footage_rules(t["footage_rules"], s);
    EXPECT_TRUE(rules.ok) << rules.message;
}

// The refusal concerns the number of chunks and not their content: an empty list throws
// invalid_argument, while one chunk of empty text still gets a plan.
TEST(AutoplanTables, NoChunksIsRefused) {
    G::Shape s;
    EXPECT_THROW(ap::build_tables({}, s, "t", 1), std::invalid_argument);
    EXPECT_NO_THROW(ap::build_tables({""}, s, "t", 1));
}

namespace {

// The gates that judge the tables, with the shape refitted to the script.
std::string table_failures(const L& bodies, const Json& t, const G::Shape& s) {
    std::string out;
    for (const G::GateResult& r :
         {G::gate_anchor_gap(t["spans"], s), G::gate_montage_data(t["spans"], t["zones"], t["chapters"], s),
          G::gate_montage_preflight(bodies, t["spans"], s), G::gate_kit(t["kit"], s)})
        if (!r.ok) out += r.name + ": " + r.message + " " + r.detail + "\n";
    return out;
}

// A reading shaped as plan/reading.json: the place, the things, a phrase and a scene for every chunk.
Json reading_for(const L& bodies, const std::string& place, const L& things, const std::string& world) {
    Json phrases = Json::object(), scenes = Json::object(), sentences = Json::object(),
         shots = Json::object();
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        // The things are dealt out in turn and wrap round. With four things, chunk 5 (i = 4) gets
        // the first as its thing and the second as its other phrase, while chunk 4 pairs the last
        // with the first. Keys count chunks from 1, hence i + 1.
        const std::string& thing = things[i % things.size()];
        phrases[std::to_string(i + 1)] = Json::array({thing, things[(i + 1) % things.size()]});
        scenes[std::to_string(i + 1)] = place;
        for (const std::string& sentence : kvbase::searches::split_sentences(bodies[i])) {
            // The keys come from kvbase's own splitting and key functions, not from strings typed
            // here, so they follow any change to those rules. Sentences that share a key share one
            // entry, and the later chunk's thing replaces the earlier one.
            const std::string key = kvbase::searches::sentence_key(sentence);
            sentences[key] = thing;
            // For the thing "forum" and the place "roman town" this gives the shot "the forum at
            // dusk" and the search "forum roman town".
            shots[key] = {{"shot", "the " + thing + " at dusk"}, {"search", thing + " " + place}};
        }
    }
    // The library holds Italy for each reading, even the one about Mars, so plans must also pass
    // the gates when the library has nothing to do with the script.
    return {{"place", place},     {"things", things},
            {"phrases", phrases}, {"scenes", scenes},
            {"world", world},     {"sentences", sentences},
            {"shots", shots},     {"library", Json::array({"Italy"})}};
}

// Twelve chunks of one sentence each. The thread test below builds its shape for exactly 12, so
// keep that count. Neighbouring literals without a comma between them join into one chunk, so a
// lost comma changes the count without a compile error.
const L PAST = {
    "The Roman town of Pompeii lies quiet under the evening sky, and the stones of its streets are warm.",
    "In the forum of Pompeii the temple columns stand in a long row, and the merchants have closed their "
    "stalls.",
    "Legionaries march along the road to the town gate, their shields on their backs and their swords at "
    "their sides.",
    "The soldiers rest by the gate of Pompeii, and the centurion walks between them, counting the "
    "legionaries.",
    "Near the baths the fountains still run, and the water falls into stone basins worn smooth by many "
    "hands.",
    "The amphitheatre of Pompeii is empty now, its rows of stone seats curving away into the dusk.",
    "In a bakery near the forum, the ovens are cooling, and the loaves of bread are stacked on the shelves.",
    "The merchants carry amphorae of wine and oil down to the harbour, where the ships wait at the quay.",
    "Lamps are lit in the villas of Pompeii, and the painted walls glow red and gold in the lamplight.",
    "The streets of the Roman town fall silent, and the last carts roll home over the worn stones.",
    "Above Pompeii the mountain stands dark against the stars, and the town sleeps at its feet.",
    "Goodnight, Pompeii."};

// Also twelve chunks, because the thread test plans this script with the same shape as PAST.
const L COSMOS = {
    "The planet Mars turns slowly in the dark, a small red world in its long orbit around the sun.",
    "Seen from orbit, the planet is a rusty disc, and the stars shine steadily behind it.",
    "Two small moons circle Mars, and Phobos, the larger moon, rises and sets twice in a Martian day.",
    "A spacecraft glides in orbit above the planet, its solar panels turned toward the distant sun.",
    "Far below, a rover crawls across the dust of Mars, and its wheels leave thin tracks behind it.",
    "The rover lifts its camera to the sky, where the moons of Mars drift among the stars.",
    "Beyond the orbit of Mars the asteroids tumble in their belt, and a comet trails its long tail.",
    "The telescope on the spacecraft turns to the galaxy, a river of stars across the black sky.",
    "The sun sets blue over the dust of Mars, and the planet turns its face to the night.",
    "Night comes to Mars, cold and clear, and the stars are bright above the sleeping rover.",
    "Far above, the moons and the spacecraft keep their slow watch over the planet.",
    "Goodnight, Mars."};

// The closing chunk is a bare "Goodnight.", without the subject's name that ends the other two
// scripts, so the last chunk offers nothing to picture.
const L DEEP = {
    "Far beneath our feet the crust of the earth gives way to the mantle, hot and slow.",
    "The mantle moves like thick honey, rising and sinking over millions of years.",
    "Deeper still lies the outer core, a sea of molten iron and nickel that never rests.",
    "The molten iron of the outer core swirls and flows, and its currents make the magnetic field.",
    "At the centre of the earth the inner core is solid iron, hotter than the surface of the sun.",
    "Magma rises from the mantle through cracks in the crust, and in places it reaches the surface as lava.",
    "The crust floats on the mantle in great plates, moving no faster than a fingernail grows.",
    "Where two plates meet the crust folds into mountains, and the magma finds its way up.",
    "The inner core turns a little faster than the rest of the planet, slowly and silently.",
    "Heat flows out from the core through the mantle and the crust, as it has for four billion years.",
    "The mantle and the core keep their slow work, deep in the dark below us.",
    "Goodnight."};

}  // namespace

TEST(AutoplanTables, EveryWorldPlansTablesTheGatesAccept) {
    struct World {
        std::string name;
        const L* bodies;
        std::string place, world;
        L things;
        std::string sign;  // what the plan without a reading shows of its world
    };
    // Each sign is searched for in the compact dump of the cards. The escaped quotes are part of
    // it: "rover mars" is found only as a whole string value, not inside a longer query.
    const std::vector<World> worlds = {
        {"past",
         &PAST,
         "roman town",
         "built",
         {"forum", "temple", "legionaries", "amphitheatre"},
         "\"roman legionaries pompeii\""},
        {"cosmos", &COSMOS, "mars", "nature", {"mars", "orbit", "rover", "stars"}, "\"rover mars\""},
        {"deep earth",
         &DEEP,
         "earth interior",
         "nature",
         {"mantle", "core", "magma", "crust"},
         "\"apart\":\"interior\""},
    };
    for (const World& w : worlds) {
        G::Shape s = shape_for("demo_short", static_cast<long long>(w.bodies->size()));
        const Json reading = reading_for(*w.bodies, w.place, w.things, w.world);
        // Each world is planned twice, first without a reading and then with one. The cast is
        // needed because a bare nullptr and &reading have different types, and the braced list
        // must deduce a single one.
        for (const Json* r : {static_cast<const Json*>(nullptr), &reading}) {
            const Json t = ap::build_tables(*w.bodies, s, w.place, 2, 171.0, r);
            EXPECT_EQ(table_failures(*w.bodies, t, s), "")
                << w.name << (r ? " with" : " without") << " a reading\n"
                << t["spans"].dump(1);
            ASSERT_EQ(t.size(), 5U);
            const G::GateResult rules = G::gate_footage_rules(t["footage_rules"], s);
            EXPECT_TRUE(rules.ok) << w.name << ": " << rules.message;
            // The record's keys stand in their fixed order, the conditional ones only when they apply.
            const L order = {
                "ban_words",   "scenery_must",  "extra_scenery",  "habitat_terms",     "people_words",
                "apart_signs", "built_words",   "ridden",         "library",           "hour",
                "world",       "general_scene", "creature_words", "pixabay_categories"};
            // The index only moves forward, so a key is found only at or after the place of the
            // key before it. If "ridden" (7) came after "hour" (9), the search would run from 9 to
            // the end at 14 and fail, and so would the keys that follow. A key absent from the
            // list fails in the same way, while skipped conditional keys do no harm.
            std::size_t at = 0;
            for (const auto& [k, v] : t["footage_rules"].items()) {
                while (at < order.size() && order[at] != k) ++at;
                EXPECT_LT(at, order.size()) << w.name << ": " << k << " out of order";
            }
            const Json& rec = t["footage_rules"];
            // The record names a world only for these two scripts. For the Roman town the fallback
            // "" is expected, although its reading says "built"; the value in the record is not a
            // copy of the reading's world.
            EXPECT_EQ(rec.value("world", ""), w.name == "cosmos"       ? "cosmos"
                                              : w.name == "deep earth" ? "deep earth"
                                                                       : "")
                << w.name;
            // This holds in both directions: the signs stand in the record exactly when at least
            // one card is set apart as interior. The searched text has no space after the colon
            // because dump() without an argument writes compact JSON.
            EXPECT_EQ(rec.contains("apart_signs"),
                      t["spans"].dump().find("\"apart\":\"interior\"") != std::string::npos)
                << w.name;
            const auto& bans = rec["ban_words"];
            // A word that is both required and banned would set the two rules against each other,
            // so the lists may not overlap.
            for (const std::string& m : rec["scenery_must"].get<L>())
                EXPECT_EQ(std::find(bans.begin(), bans.end(), Json(m)), bans.end()) << w.name << ": " << m;
            // The sign is checked only for the plan without a reading, since a reading supplies
            // its own phrases and searches.
            if (r == nullptr) {
                EXPECT_NE(t["spans"].dump().find(w.sign), std::string::npos) << t["spans"].dump(1);
            }
        }
    }
}

TEST(AutoplanTables, CardZoneAndChapterCounts) {
    // The chunks are identical, so the counts below can depend only on how many there are.
    auto bodies = [](long n) {
        L out;
        for (long i = 0; i < n; ++i)
            out.push_back("The river runs past the willow and the heron waits in the reeds.");
        return out;
    };
    G::Shape s;  // bounds that leave the counts alone
    s.spans_min = s.zones_min = 1;
    s.spans_max = s.zones_max = 1000;
    // Each row holds chunks, expected cards and expected zones: 25 chunks give 10 cards in 2
    // zones. A single chunk still gets one of each.
    const std::vector<std::tuple<long, std::size_t, std::size_t>> counts = {
        {1, 1, 1}, {12, 5, 1}, {25, 10, 2}, {75, 32, 6}, {110, 46, 8}};
    for (const auto& [n, cards, zones] : counts) {
        const Json t = ap::build_tables(bodies(n), s, "river", 1);
        EXPECT_EQ(t["spans"].size(), cards) << n;
        EXPECT_EQ(t["zones"].size(), zones) << n;
    }
    // Traced for 25 chunks: the free count is 10 (see the row above), the upper bound pulls it
    // down to 3, and the lower bound then lifts it to 9. With 5 chunks the 9 is cut to 5, as there
    // are never more cards than chunks here.
    G::Shape bounded;
    bounded.spans_min = 9;
    bounded.spans_max = 3;  // the lower bound wins, then the chunk count
    EXPECT_EQ(ap::build_tables(bodies(25), bounded, "river", 1)["spans"].size(), 9U);
    EXPECT_EQ(ap::build_tables(bodies(5), bounded, "river", 1)["spans"].size(), 5U);

    auto starts = [&](long n, long long count, long long first) {
        G::Shape c;
        c.chapters_count = count;
        c.chapters_first = first;
        std::vector<long long> out;
        // The tables need a name of their own: looping over a member of a temporary would leave
        // the loop reading a destroyed object.
        const Json t = ap::build_tables(bodies(n), c, "river", 1);
        for (const Json& ch : t["chapters"]) out.push_back(ch["chunk"].get<long long>());
        return out;
    };
    // A chapter starts at its index times chunks / count, rounded with halves going to the even
    // number, plus 1. Here the step is 27.5: 27.5 rounds to 28 and gives 29, while 82.5 rounds to
    // 82 and gives 83. Rounding halves up would give 84 there.
    EXPECT_EQ(starts(220, 8, 0), (std::vector<long long>{1, 29, 56, 83, 111, 139, 166, 193}));
    EXPECT_EQ(starts(10, 4, 0), (std::vector<long long>{1, 3, 6, 9}));
    EXPECT_EQ(starts(7, 2, 0), (std::vector<long long>{1, 5}));
    // Nine chapters asked of three chunks are cut to three, starting at 1, 2 and 3. The first
    // start of 2 then replaces the 1, so two chapters share chunk 2.
    EXPECT_EQ(starts(3, 9, 2), (std::vector<long long>{2, 2, 3}));
    // A count of 0 still yields one chapter.
    EXPECT_EQ(starts(1, 0, 0), (std::vector<long long>{1}));
}

TEST(AutoplanTables, SameArgumentsSameTablesOnAnyThreadAndDamagedReadingsPlan) {
    G::Shape s = shape_for("demo_short", 12);
    const Json reading = reading_for(PAST, "roman town", {"forum", "temple", "legionaries"}, "built");
    const std::string alone = ap::build_tables(PAST, s, "pompeii", 1, 171.0, &reading).dump();
    EXPECT_EQ(ap::build_tables(PAST, s, "pompeii", 1, 171.0, &reading).dump(), alone);
    const std::string cosmos = ap::build_tables(COSMOS, s, "mars", 1).dump();
    std::string a, b;
    // The two threads plan different scripts at the same moment, so state leaking between calls
    // could show up as a difference from the single-threaded text. Each thread writes only its own
    // string, and both are joined before the strings are read.
    std::thread t1([&] { a = ap::build_tables(PAST, s, "pompeii", 1, 171.0, &reading).dump(); });
    std::thread t2([&] { b = ap::build_tables(COSMOS, s, "mars", 1).dump(); });
    t1.join();
    t2.join();
    EXPECT_EQ(a, alone);
    EXPECT_EQ(b, cosmos);

    // Each reading is broken in its own ways: a number as place, text where a list belongs, the
    // chunk key "x" that is no number, null among the things. The last is a list and has no keys
    // at all.
    const std::vector<Json> damaged = {
        {{"place", 7}, {"things", "forum"}, {"phrases", L{"a", "b"}}},
        {{"place", "town"},
         {"phrases", {{"x", {"forum"}}, {"2", "not a list"}}},
         {"scenes", {{"1", {{"a", 1}}}}}},
        {{"place", "town"}, {"shots", {{"k", "not an object"}}}, {"sentences", L{"a"}}, {"kit", "a text"}},
        {{"place", "town"}, {"things", {1, nullptr, {{"a", 1}}}}, {"library", {{"a", 1}}}, {"world", {1, 2}}},
        Json::array({1, 2}),
    };
    for (const Json& r : damaged) {
        // The value starts as null, whose size is 0, so a call that throws fails the size check
        // below too. Damage may cost detail, but all five tables must still be there.
        Json t;
        EXPECT_NO_THROW(t = ap::build_tables(PAST, s, "pompeii", 1, 171.0, &r)) << r.dump();
        EXPECT_EQ(t.size(), 5U);
    }
    // A reading without a place is no reading at all.
    const Json placeless = {{"place", ""}, {"things", {"forum"}}, {"world", "built"}};
    // The right-hand call leaves out the speaking rate as well, so the equality also needs the
    // default rate to plan like 171.0.
    EXPECT_EQ(ap::build_tables(PAST, s, "pompeii", 1, 171.0, &placeless).dump(),
              ap::build_tables(PAST, s, "pompeii", 1).dump());
}

TEST(AutoplanTables, TheBenchmarkScriptPlansForTheSleepDocumentary) {
    const L& bodies = kvbench::planner_script();
    G::Shape s = shape_for("sleep_documentary", static_cast<long long>(bodies.size()));
    const Json reading = kvbench::planner_reading(bodies);
    // The card and zone counts below must be the same with and without the reading: it may change
    // what the cards say, but not how many there are. They are fixed figures for this script and
    // genre, so a change to either can move them.
    for (const Json* r : {static_cast<const Json*>(nullptr), &reading}) {
        const Json t = ap::build_tables(bodies, s, kvbench::READING_TOPIC, 4, 171.0, r);
        EXPECT_EQ(table_failures(bodies, t, s), "") << (r ? "with" : "without") << " the reading";
        EXPECT_EQ(t["spans"].size(), 92U);
        EXPECT_EQ(t["zones"].size(), 17U);
    }
}

// A ten-chunk nature script whose whole answer was worked out from the rules, each value noted with the
// step that gives it (fixtures/autoplan_worked_10.json, "notes").
TEST(AutoplanTables, TheWorkedTenChunkAnswer) {
    const Json worked =
        Json::parse(read_file(std::string(KV_TEST_DIR) + "/fixtures/autoplan_worked_10.json"));
    const L bodies = worked["script"].get<L>();
    // The shape below is built for 10 chunks, so the test stops here if the fixture holds another
    // number.
    ASSERT_EQ(bodies.size(), 10U);
    G::Shape s = shape_for("demo_short", 10);
    Json t = ap::build_tables(bodies, s, "the river", 1, 171.0);
    // The worked answer holds the four tables; the footage rules are judged by their own gate here.
    ASSERT_TRUE(t.contains("footage_rules"));
    EXPECT_TRUE(G::gate_footage_rules(t["footage_rules"], s).ok);
    // This must come after the gate has judged the rules and before the comparison, which covers
    // the whole object.
    t.erase("footage_rules");
    // Comparing text is stricter than comparing values: key order counts, and so does 1 against
    // 1.0. The indented form puts each value on its own line, so a mismatch points at the value
    // that differs.
    EXPECT_EQ(t.dump(1), worked["answer"].dump(1));
}

// A card named by two creatures is searched for both: the folder its name promises holds the second too.
TEST(AutoplanTables, ACardNamedByTwoCreaturesSearchesForBoth) {
    const L bodies = {
        "The Beaver Pond at Nightfall.",
        "A great blue heron stands in the reeds at the far end of the pond. It watches the shallows where the "
        "trout come in to feed, and the heron strikes.",
        "Bats have come out from the hollow trees over the pond. A moose walks down to the shore, and the moose "
        "lowers its great head to drink.",
        "The beaver swims home to its lodge in the pond, and the beaver slips under the water.",
        "Goodnight."};
    G::Shape s = shape_for("sleep_documentary", 5);
    // Five cards for five chunks leave each chunk room for a card of its own, so the bats and the
    // moose, told of in one chunk, share a card that the heron and the beaver stay out of.
    s.spans_min = s.spans_max = 5;
    const Json t = ap::build_tables(bodies, s, "The Beaver Pond at Nightfall", 1, 171.0);
    std::map<std::string, L> searches;
    // Cards are looked up by name from here on. If two had the same name, the later one's searches
    // would replace the earlier one's.
    for (const Json& span : t["spans"]) searches[span["name"].get<std::string>()] = span["queries"].get<L>();
    // The trout only come in where the heron watches: the heron's card is the heron's alone.
    const std::vector<std::pair<std::string, std::string>> pairs = {{"bat moose", "moose"}};
    for (const auto& [name, second] : pairs) {
        ASSERT_TRUE(searches.count(name)) << t["spans"].dump();
        const L& q = searches[name];
        // One search that opens with the second creature is enough here; the others may be for the
        // bat.
        EXPECT_TRUE(std::any_of(q.begin(), q.end(), [&](const std::string& x) { return x.starts_with(second); }))
            << name;
    }
    // A creature's card searches for it wherever it is searched.
    for (const char* one : {"heron", "beaver"}) {
        // The check must come first: operator[] would create an empty list for a missing card, and
        // the loop below would then pass without testing anything.
        ASSERT_TRUE(searches.count(one)) << t["spans"].dump();
        for (const std::string& q : searches[one]) EXPECT_TRUE(q.starts_with(one)) << q;
    }
}
