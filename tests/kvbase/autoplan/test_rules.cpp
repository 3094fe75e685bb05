// The footage rules' words: what proves the film's place, what never does, and the habitat searches.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <nlohmann/json.hpp>

#include "kvbase/autoplan.h"
#include "kvbase/autoplan/planner.h"
#include "kvbase/planner_text.h"
#include "kvbase/visual_words.h"
#include "kvbase/write_gates.h"

namespace ap = kvbase::autoplan;
using ap::detail::Planner;
using Json = nlohmann::ordered_json;
using L = std::vector<std::string>;

namespace {

// A planner run through every phase up to the footage rules' words.
struct Plan {
    // bodies, shape and reading must be declared before p, because p is constructed from them and
    // from the address of reading, and members are initialised in the order of declaration.
    L bodies;
    kvbase::write_gates::Shape shape;
    Json reading;
    Planner p;
    explicit Plan(L b, Json r = nullptr, std::string topic = "topic")
        : bodies(std::move(b)), reading(std::move(r)), p(bodies, shape, topic, 1, 171.0, &reading) {
        // The phases fill the planner's public fields one after another, so their order must stay
        // as it is. The tests go on from here with ban_lists, merge_bans, frees_and_hour and
        // rules_record, in that order.
        p.read_values();
        p.script_words();
        p.script_character();
        p.places();
        p.cards();
        p.zones_table();
        // With nothing to prove the place by, habitat_rules is skipped, and must and habitat stay
        // empty.
        if (p.rules_apply()) p.habitat_rules();
    }
};

// The brackets make empty entries and stray blanks visible in a failure message.
std::string dump(const L& l) {
    std::string out;
    for (const auto& w : l) out += "[" + w + "] ";
    return out;
}

}  // namespace

// must holds the words that prove a picture shows the film's place, habitat the searches and lib
// the searches taken from the library. The vectors are compared whole, so the order of the entries
// counts too.
TEST(AutoplanRules, ThePlaceItsProofAndItsHabitatSearches) {
    struct Case {
        std::string name;
        L bodies;
        Json reading;
        L must, habitat, lib;
    };
    // A setting can be searched without proving anything: "wind" gives the search "wind sahara"
    // but is not in must, and neither are the cliffs of Iceland. The puffin is one of the
    // reading's things and is still kept out, since a creature lives in more than one place. In
    // the library case the title holds "Marrakech" and not "Fez", so one of the two names
    // survives.
    const std::vector<Case> cases = {
        // Outside the cosmos "earth" and "world" never prove the place; the settings are searched at it.
        {"desert",
         {"The dunes of the Sahara stretch far. The desert sand shifts under the earth's wind. Camels cross "
          "the dunes.",
          "The desert sand glows at dusk. The dunes of the Sahara go on. The world is still."},
         nullptr,
         {"sahara", "dunes", "desert", "sand"},
         {"sahara", "dunes sahara", "desert sahara", "sand sahara", "wind sahara", "dunes", "desert"},
         {}},
        // A reading of this very place: only the anchor and its things prove it, and never a creature.
        {"reading",
         {"Iceland is a land of fire. A geyser rises near the glacier of Iceland. Puffins nest on the "
          "cliffs.",
          "The glacier of Iceland melts slowly. The geyser sleeps. Puffins fly."},
         Json{{"place", "iceland"}, {"things", {"iceland", "geyser", "puffin", "glacier"}}},
         {"iceland", "geyser", "glacier"},
         {"iceland", "geyser iceland", "glacier iceland", "cliffs iceland", "geyser", "glacier", "cliffs"},
         {}},
        // The deep sea's looks close the list, each once; the searches open with the anchor and its looks.
        {"deep sea",
         {"The deep sea is dark. Anglerfish glow in the abyss of the deep ocean. The trench is cold.",
          "On the seafloor of the ocean, the trench holds strange fish. The abyss is silent."},
         nullptr,
         {"abyss", "trench", "seafloor", "deep sea", "seabed", "underwater"},
         {"abyss", "deep sea", "seabed", "seafloor", "ocean abyss", "trench abyss", "sea abyss",
          "seafloor abyss", "trench", "underwater"},
         {}},
        // The library names the title keeps, at the anchor's head word, lead the searches.
        {"library",
         {"The medina of the old city hums. Lanterns hang in the medina. The souk is loud.",
          "In the medina the alleys twist. Spices fill the souk."},
         Json{{"place", "medina"}, {"library", {"Marrakech", "Fez medina"}}, {"title", "Marrakech nights"}},
         {"medina"},
         {"marrakech medina", "medina"},
         {"marrakech medina"}},
    };
    for (const Case& c : cases) {
        Plan run(c.bodies, c.reading);
        // The lists below are filled when the rules apply, so a script without rules ends the test
        // here instead of giving a row of confusing differences.
        ASSERT_TRUE(run.p.rules_apply()) << c.name;
        EXPECT_EQ(run.p.must, c.must) << c.name << ": " << dump(run.p.must);
        EXPECT_EQ(run.p.habitat, c.habitat) << c.name << ": " << dump(run.p.habitat);
        EXPECT_EQ(run.p.lib, c.lib) << c.name;
        // These three are refused as proof in each case, also in the first, whose script says both
        // "earth" and "world".
        for (const char* w : {"earth", "world", "globe"})
            EXPECT_TRUE(run.p.never.contains(w)) << c.name << " " << w;
        // Later phases and the tests below count on the anchor standing among the proved words;
        // here it must be the first of them.
        EXPECT_EQ(run.p.proved_words.front(), run.p.anchor) << c.name;
    }
}

// Both bodies speak of people and numbers and name no place or landscape, so the constructor stops
// before habitat_rules and must is never filled.
TEST(AutoplanRules, AScriptWithNoSettingAndNoAnchorHasNoRules) {
    Plan run(
        {"He thinks about numbers all day. She counts them slowly.", "They add and subtract and argue."});
    EXPECT_FALSE(run.p.rules_apply());
    EXPECT_TRUE(run.p.must.empty());
}

// One word that is no creature is enough to make a thing usable as proof, as "cliffs" does in
// "puffin cliffs". Plurals count as creatures too. The empty thing passes because "every word"
// holds when there are no words, so a caller must not take true to mean that a creature was found.
TEST(AutoplanRules, ACreatureThingIsOneWhoseEveryWordIsACreature) {
    Plan run({"Iceland is a land of fire. Puffins nest on the cliffs of Iceland.", "Puffins fly."},
             Json{{"place", "iceland"}, {"things", {"iceland", "puffin"}}});
    EXPECT_TRUE(run.p._creature_thing("puffins"));
    EXPECT_TRUE(run.p._creature_thing("puffin puffins"));
    EXPECT_FALSE(run.p._creature_thing("puffin cliffs"));
    EXPECT_TRUE(run.p._creature_thing(""));
}

// Whole entries are compared, so "planet except sahara" does not count as "planet". The tests use
// this to tell a plain ban from a conditional one.
bool holds(const L& list, std::string_view w) {
    return std::find(list.begin(), list.end(), w) != list.end();
}

// Two films show the two sides: a cosmos film bans the bodies and things it does not name, and a
// film on the ground bans the cosmos but lets through what its own script says, when it stands
// beside the place.
TEST(AutoplanRules, TheCosmosBansWhatItNeverNamesAndElsewhereTheFarCosmos) {
    Plan cosmos(
        {"Mars is red. The rover crosses the crater of Mars. A rocket launches from the moon. The rocket "
         "glows.",
         "Stars burn in the galaxy. The nebula glows. A comet passes the orbit. Saturn and Jupiter shine in "
         "space. The planet turns, the planets turn, the orbit holds. A black hole waits."});
    // The constructor stops before the bans, so cosmos_rules and human_bans are filled by this
    // call.
    cosmos.p.ban_lists();
    ASSERT_TRUE(cosmos.p.space);
    const L& c = cosmos.p.cosmos_rules;
    // A body said twice is named; said once it is not (the body floor is 2), nor its adjective.
    EXPECT_FALSE(holds(c, "mars"));
    EXPECT_FALSE(holds(c, "martian"));
    EXPECT_TRUE(holds(c, "saturn"));
    EXPECT_TRUE(holds(c, "saturnian"));
    EXPECT_TRUE(holds(c, "earth"));
    // The moon is said once and the sun not at all, yet neither is banned, so the floor of two
    // does not decide for them.
    EXPECT_FALSE(holds(c, "moon"));
    EXPECT_FALSE(holds(c, "sun"));
    // The phrase said stays free, its plural is banned; the globe is no cosmos film's ban.
    EXPECT_FALSE(holds(c, "black hole"));
    EXPECT_TRUE(holds(c, "black holes"));
    EXPECT_FALSE(holds(c, "globe"));
    // One mention is enough for a comet, unlike for a planet's name; the wormhole is banned
    // because the script never says it.
    EXPECT_FALSE(holds(c, "comet"));
    EXPECT_TRUE(holds(c, "wormhole"));
    // A cosmos thing said often enough and the judge's cosmos words never stand among the people and things.
    for (const char* w : {"rocket", "cosmic", "celestial"}) EXPECT_FALSE(holds(cosmos.p.human_bans, w)) << w;

    Plan desert(
        {"The dunes of the Sahara stretch far. The desert sand shifts in the wind. Camels cross the dunes.",
         "The desert sand glows at dusk. The dunes of the Sahara go on. The planet is still."});
    desert.p.ban_lists();
    const L& d = desert.p.cosmos_rules;
    // back() on an empty vector is undefined, so the size is checked first.
    ASSERT_FALSE(d.empty());
    EXPECT_EQ(d.back(), "globe");
    // The script says "planet" once, so the ban is softened: it does not hold where one of the
    // four words that prove this place stands beside it. The plural gets the same signs, while
    // "jupiter", never said, is banned outright.
    EXPECT_TRUE(holds(d, "planet except sahara dunes desert sand"));
    EXPECT_TRUE(holds(d, "planets except sahara dunes desert sand"));
    EXPECT_TRUE(holds(d, "jupiter"));
    EXPECT_EQ(desert.p.creature_signs, L{"camels"});
    EXPECT_FALSE(desert.p.under);
}

// Two effects of ban_lists beyond the bans themselves are checked: what it does to must and the
// zones when there is a library, and the open-air words it adds for a place below ground.
TEST(AutoplanRules, TheLibraryLeadsTheZonesAndTheWorldUnderBansTheOpenAir) {
    Plan lib(
        {"The medina of the old city hums. Lanterns hang in the medina. The souk is loud.",
         "In the medina the alleys twist. Spices fill the souk."},
        Json{{"place", "medina"}, {"library", {"Marrakech", "Fez medina"}}, {"title", "Marrakech nights"}});
    lib.p.ban_lists();
    // The same bodies and reading give a must of "medina" alone in the library case above, before
    // ban_lists has run. So ban_lists adds this word, and reading must earlier gives a shorter
    // list.
    EXPECT_TRUE(holds(lib.p.must, "marrakech"));
    ASSERT_FALSE(lib.p.zones.empty());
    for (const Json& z : lib.p.zones) {
        ASSERT_TRUE(z["queries"].is_array());
        // The library search leads each zone and stands there once, so putting it in front must
        // not leave a second copy further down.
        EXPECT_EQ(z["queries"][0], "marrakech medina");
        EXPECT_EQ(std::count(z["queries"].begin(), z["queries"].end(), Json("marrakech medina")), 1);
    }

    // The last body says "sky" once and names neither a beach nor water, so the same list can show
    // a word freed by the script beside words that stay banned.
    const L metro = {"The metro hums at night. Trains rush through the tunnels. The station is bright.",
                     "In the metro, people wait. The tunnels echo. The sky is far above."};
    Plan under(metro, Json{{"place", "metro"}});
    under.p.ban_lists();
    EXPECT_TRUE(under.p.under);
    EXPECT_TRUE(holds(under.p.cosmos_rules, "underwater"));
    EXPECT_TRUE(holds(under.p.cosmos_rules, "beach"));
    EXPECT_FALSE(holds(under.p.cosmos_rules, "sky"));  // said
    // The comparison is exact: a capitalised word of the world under is no sign of it.
    Plan capital(metro, Json{{"place", "Catacombs"}});
    capital.p.ban_lists();
    EXPECT_EQ(capital.p.read_place.find("Catacombs"), std::string::npos);
}

// Three mentions free a pet and two do not. The sentences about the meadow are the same in both
// plans, so the one extra "dog" makes the difference.
TEST(AutoplanRules, APetTheScriptSaysOftenIsNoBan) {
    const std::string meadow = "The meadow is green. The hills roll on. ";
    Plan thrice({meadow + "A dog runs. The dog barks. A dog sleeps.", meadow});
    thrice.p.ban_lists();
    Plan twice({meadow + "A dog runs. The dog barks.", meadow});
    twice.p.ban_lists();
    EXPECT_FALSE(holds(thrice.p.human_bans, "dog"));
    // For two mentions the expectation is taken from the general ban list and not written down, so
    // the test holds whether or not that list has "dog" in it.
    EXPECT_EQ(holds(twice.p.human_bans, "dog"), holds(kvbase::visual_words::world_ban_for(), "dog"));
}

namespace {

// The four entry forms: a plain word, a phrase, "<word> unless <signs>", "<word> except <signs>".
bool entry_form(const std::string& e) {
    // Splitting and joining again gives the entry back only if it has single blanks and none at
    // the ends; "stone  wall" with two blanks fails here. An empty entry survives the round trip,
    // so the next line has to refuse it.
    const L parts = kvbase::planner_text::split_ws(e);
    if (kvbase::planner_text::join(parts) != e) return false;
    if (parts.empty()) return false;
    // Capitals, commas and other signs would keep an entry from matching, so only lower-case
    // letters, digits, @, the apostrophe and the hyphen pass.
    for (const std::string& w : parts)
        for (char ch : w)
            if (!((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '@' || ch == '\'' ||
                  ch == '-'))
                return false;
    // A conditional entry needs one word, the keyword and at least one sign. "wall unless desert"
    // passes; "wall unless" has two parts, falls through to the last check and fails there.
    if (parts.size() >= 3 && (parts[1] == "unless" || parts[1] == "except")) return true;
    // In a plain word or phrase neither keyword may stand anywhere, and an @ may not open a word,
    // since that form belongs to the signs. Taking w[0] is sound because splitting on blanks gives
    // no empty words.
    return std::none_of(parts.begin(), parts.end(),
                        [](const std::string& w) { return w == "unless" || w == "except" || w[0] == '@'; });
}

// merge_bans puts together what ban_lists has left, so the two run in this order. The reference
// returned points into run, which has to outlive it.
Planner& merged(Plan& run) {
    run.p.ban_lists();
    run.p.merge_bans();
    return run.p;
}

}  // namespace

// Four different worlds run through one set of checks: a desert, the cosmos, an ancient city with
// a pet, and the deep sea. They check the form of the merged list, not its words, so the
// vocabulary can grow without touching the test.
TEST(AutoplanRules, TheMergedRejectListHoldsEachEntryOnceInItsFormAndNeverAProvedWord) {
    const std::vector<std::pair<L, Json>> runs = {
        {{"The dunes of the Sahara stretch far. The desert sand shifts in the wind. Camels cross the dunes.",
          "The desert sand glows at dusk. The dunes of the Sahara go on. The planet is still."},
         nullptr},
        {{"Mars is red. The rover crosses the crater of Mars. A rocket launches. The rocket glows.",
          "Stars burn in the galaxy. The nebula glows. A comet passes the orbit. The planet turns."},
         nullptr},
        {{"Rome was built in a day. The Forum of Rome was busy. Romans walked the Forum.",
          "The emperor ruled Rome from the palace. Temples stood in Rome. A cat slept on the steps."},
         Json{{"place", "rome"}, {"pets", {"cat"}}}},
        {{"The deep sea is dark. Anglerfish glow in the abyss of the deep ocean. The trench is cold water.",
          "On the seafloor of the ocean, the trench holds strange fish. The abyss is silent."},
         nullptr},
    };
    for (const auto& [b, r] : runs) {
        Plan run(b, r);
        const Planner& p = merged(run);
        // The loop below would pass without checking anything if the list were empty.
        ASSERT_FALSE(p.bans.empty());
        for (std::size_t i = 0; i < p.bans.size(); ++i) {
            EXPECT_TRUE(entry_form(p.bans[i])) << p.anchor << ": [" << p.bans[i] << "]";
            // An entry counts as repeated when its whole text is the same, so "wall" and "wall
            // unless desert" may both stand as far as this check goes.
            EXPECT_EQ(std::count(p.bans.begin(), p.bans.end(), p.bans[i]), 1) << p.bans[i];
        }
        // A proved word among the plain bans would reject the very pictures that prove the place.
        for (const std::string& w : p.proved_words) EXPECT_FALSE(holds(p.bans, w)) << p.anchor << ": " << w;
        if (p.deep_sea) {
            // The first word of each entry is compared, so a conditional ban on water is refused
            // too. For an entry without a blank, find gives npos and substr takes the whole entry.
            for (const std::string& e : p.bans) EXPECT_NE(e.substr(0, e.find(' ')), "water") << e;
        }
    }
}

// A card's search brings pictures of the thing it is named after, so a plain ban on a word of that
// name would reject the card's own results. Conditional entries are still allowed, since holds
// compares whole entries.
TEST(AutoplanRules, AHumanFilmNeverBansItsCardsWordsPlainlyNorItsPets) {
    Plan run(
        {"Rome was built in a day. The Forum of Rome was busy. Romans walked the Forum. A cat slept there.",
         "The emperor ruled Rome from the palace. Temples stood in Rome. The cat and the cat and cats."},
        Json{{"place", "rome"}});
    const Planner& p = merged(run);
    ASSERT_TRUE(p.human);
    for (const Json& span : p.spans)
        for (const std::string& w : kvbase::planner_text::split_ws(span.value("name", "")))
            EXPECT_FALSE(holds(p.bans, w)) << w;
}

// The hour comes from the topic "Kyoto at night". Zones must end with the anchor at that hour, and
// ordinary cards gain hour versions of their first two searches.
TEST(AutoplanRules, AFilmAtAnHourSearchesItsZonesAndCardsAtThatHour) {
    const L kyoto = {
        "Kyoto glows after dark. Lanterns light the temples of Kyoto. The river runs past the shrine.",
        "The old streets of Kyoto are quiet. A temple bell rings over Kyoto. Lanterns sway.",
        "Kyoto sleeps under the moon. The shrine gates stand red. The river shines."};
    Plan night(kyoto, nullptr, "Kyoto at night");
    merged(night).frees_and_hour();
    const Planner& p = night.p;
    ASSERT_EQ(p.hour, "night");
    ASSERT_FALSE(p.anchor.empty());
    const std::string at_hour = p.anchor + " at night";
    for (const Json& z : p.zones) EXPECT_EQ(z["queries"].back(), at_hour) << z.dump();
    for (const Json& sp : p.spans) {
        // Cards marked as pictured or apart do not take part in this, so the loop passes over
        // them.
        if (sp["pictured"] == true || !sp["apart"].get<std::string>().empty()) continue;
        const Json& q = sp["queries"];
        // The inner loop reads q[0] and q[1], so a card with fewer searches has to stop the test
        // here.
        ASSERT_GE(q.size(), 2U) << sp.dump();
        // The first two searches gain their twins at the end, in order, unless they are at the hour already.
        for (std::size_t i = 0; i < 2; ++i) {
            const std::string s = q[i];
            if (s.find(" at night") != std::string::npos) continue;
            EXPECT_NE(std::find(q.begin(), q.end(), Json(s + " at night")), q.end()) << sp.dump();
        }
    }

    // The script is the same and says "after dark" and "under the moon", yet the hour stays empty,
    // so those words alone do not set one.
    Plan plain(kyoto, nullptr, "Kyoto");
    // The copies are taken before the bans are made, so the comparison covers ban_lists and
    // merge_bans as well as frees_and_hour: without an hour or a library none of them changes the
    // zones or cards.
    const Json zones_before = plain.p.zones;
    const Json spans_before = plain.p.spans;
    merged(plain).frees_and_hour();
    EXPECT_EQ(plain.p.hour, "");
    EXPECT_EQ(plain.p.zones, zones_before);
    EXPECT_EQ(plain.p.spans, spans_before);
}

// If the capitals of a reading were kept, "Kyoto" and the script's "kyoto" would count as two
// words, and the place could be joined to itself in a search.
TEST(AutoplanRules, AReadingWithCapitalsPlansAsTheSameReadingInLowerCase) {
    const L kyoto = {
        "Kyoto glows after dark. Lanterns light the temples of Kyoto. The river runs past the shrine.",
        "The old streets of Kyoto are quiet. A temple bell rings over Kyoto. Lanterns sway.",
        "Kyoto sleeps under the moon. The shrine gates stand red. The river shines."};
    // As a judge may write it, and as the reading step writes it.
    const Json written = Json::parse(R"({"place": "Kyoto", "things": ["Kyoto", "Temple Bell", "Shrine Gates"],
        "world": "built", "shelves": ["Travel", "Religion", "Places"]})");
    const Json lower = Json::parse(R"({"place": "kyoto", "things": ["kyoto", "temple bell", "shrine gates"],
        "world": "built", "shelves": ["travel", "religion", "places"]})");
    const kvbase::write_gates::Shape shape;
    // This goes through build_tables, the whole planner behind one call, so the cards, zones and
    // rules are all part of the comparison.
    const Json as_written = ap::build_tables(kyoto, shape, "Kyoto", 1, 171.0, &written);
    const Json as_lower = ap::build_tables(kyoto, shape, "Kyoto", 1, 171.0, &lower);
    // Two results that both lacked the rules would be equal as well, so their presence is checked
    // first.
    ASSERT_TRUE(as_lower.contains("footage_rules"));
    EXPECT_EQ(as_written, as_lower);
    // The doubled place is looked for by itself, as the sign of capitals that were not folded.
    EXPECT_EQ(as_written.dump().find("Kyoto kyoto"), std::string::npos);
    // The finished rules also have to pass the gate that checks them, so the planner and the gate
    // agree on the format.
    const auto gate = kvbase::write_gates::gate_footage_rules(as_written["footage_rules"], shape);
    EXPECT_TRUE(gate.ok) << gate.message;
}

// A card written by hand makes each step visible, which the cards planned from a real script could
// not promise.
TEST(AutoplanRules, TheTwinPassRekeysASentenceMapAndLeavesApartAndPicturedCards) {
    Plan night(
        {"Kyoto glows after dark. Lanterns light the temples of Kyoto.", "The river of Kyoto runs on."},
        nullptr, "Kyoto at night");
    Planner& p = night.p;
    merged(night);
    // The empty search is there to be dropped. "temples kyoto" has no passage, so its twin must
    // not gain one, and the third search, after the first two real ones, is changed in place
    // instead of being doubled.
    Json card = {{"name", "lanterns"},
                 {"queries", {"lanterns kyoto", "", "temples kyoto", "river kyoto"}},
                 {"pictured", false},
                 {"apart", ""},
                 {"passages", {{"lanterns kyoto", {1}}, {"river kyoto", {2}}}},
                 {"sentences", {{"river kyoto", {"The river of Kyoto runs on."}}}}};
    Json apart = card;
    apart["apart"] = "interior";
    Json pictured = card;
    pictured["pictured"] = true;
    // The cards are swapped in after the bans are merged and just before the hour pass, so that
    // pass alone can have changed them.
    p.spans = Json::array({card, apart, pictured});
    p.frees_and_hour();
    ASSERT_FALSE(p.anchor.empty());
    const Json& got = p.spans[0];
    // Without the empty one there are three searches. The first two stay as they are and get twins
    // at the end, in order; the third becomes its own hour version, which makes five.
    EXPECT_EQ(got["queries"], Json({"lanterns kyoto", "temples kyoto", "river kyoto at night",
                                    "lanterns kyoto at night", "temples kyoto at night"}));
    // The re-keyed search goes last in its maps.
    EXPECT_EQ(got["passages"].dump(),
              R"({"lanterns kyoto":[1],"lanterns kyoto at night":[1],"river kyoto at night":[2]})");
    EXPECT_EQ(got["sentences"].dump(), R"({"river kyoto at night":["The river of Kyoto runs on."]})");
    // The whole card is compared: even the empty search stays in a card the pass leaves alone.
    EXPECT_EQ(p.spans[1], apart);
    EXPECT_EQ(p.spans[2], pictured);
}

namespace {

// The whole footage rules record of a planner run.
const Json& record(Plan& run) {
    // This completes the order of phases: bans, merge, hour, then the record, which is built from
    // their results. The reference belongs to run and ends with it.
    merged(run).frees_and_hour();
    run.p.rules_record();
    return run.p.footage_rules;
}

// The keys come back in the order they were written, so a test can check their places and not just
// their presence.
L keys_of(const Json& rec) {
    L keys;
    for (const auto& [k, v] : rec.items()) keys.push_back(k);
    return keys;
}

// Other entries may stand between the words, but the search goes on from the last hit and never
// back, so a word found only before that point fails.
bool ordered_within(const L& part, const Json& whole) {
    auto at = whole.begin();
    for (const std::string& w : part) {
        at = std::find(at, whole.end(), Json(w));
        if (at == whole.end()) return false;
    }
    return true;
}

}  // namespace

TEST(AutoplanRules, ANatureScriptThatSaysAMadeThingBansItOnlyAwayFromItsPlace) {
    // A desert: the made things it says are allowed beside a sign of the desert, its signs sorted.
    const std::string desert_signs =
        "arabian arid atacama cacti cactus desert deserts dromedary dune dunes erg gobi hamada kalahari mesa "
        "mojave namib negev oases oasis outback saguaro sahara saharan sandstorm sinai sonoran wadi wadis";
    // This plan and the next tell of the same desert; one says "walls" and the other does not. The
    // bans on walls can then differ for that reason and no other.
    Plan walls({"The dunes of the Sahara stretch far under the sun. The canyon walls glow red. The desert sand "
                "shifts in the wind.",
                "The walls of the canyon rise above the dunes. The desert is quiet. The Sahara sleeps under the "
                "walls of rock."});
    Plan bare({"The dunes of the Sahara stretch far under the sun. The canyon glows red. The desert sand shifts "
               "in the wind.",
               "The dunes rise above the desert. The desert is quiet. The Sahara sleeps under the rock."});
    for (Plan* run : {&walls, &bare}) {
        const Json& bans = record(*run)["ban_words"];
        // The softened form belongs to a film that is not about people, and the expected signs
        // name no creature, so both conditions are made sure of before the entries are compared.
        ASSERT_FALSE(run->p.human);
        ASSERT_TRUE(run->p.creature_signs.empty());
        const bool said = run == &walls;
        // In place: the people-and-things list runs "... cannon, wall, walls, fence ...".
        const auto cannon = std::find(bans.begin(), bans.end(), Json("cannon"));
        // If "cannon" is missing the distance is 0 and the test stops before reading past the end;
        // 4 covers the word itself and the three entries after it.
        ASSERT_GE(std::distance(cannon, bans.end()), 4) << bans.dump();
        // The script says just the plural, yet "wall" and "walls" are both softened, with the same
        // signs.
        EXPECT_EQ(*(cannon + 1), said ? "wall unless " + desert_signs : "wall");
        EXPECT_EQ(*(cannon + 2), said ? "walls unless " + desert_signs : "walls");
        EXPECT_EQ(*(cannon + 3), "fence");
        // The softened entry replaces the plain one and does not join it; a plain "wall" left in
        // the list would reject the desert's own canyon walls.
        EXPECT_EQ(std::count(bans.begin(), bans.end(), Json("wall")), said ? 0 : 1);
    }
}

// A reader of the record can take a missing key to mean that its case does not apply, so the exact
// list of keys is compared for each kind of film.
TEST(AutoplanRules, TheRecordHoldsTheConditionalKeysOnlyWhenTheyApply) {
    const L always_head = {"ban_words", "scenery_must", "extra_scenery", "habitat_terms", "people_words"};
    const L always_tail = {"general_scene", "creature_words", "pixabay_categories"};
    const L lisbon = {
        "The streets of Lisbon climb the hills. Trams rattle past the cathedral of Lisbon. The church bells ring "
        "over the old town.",
        "In the market of Lisbon the merchants sell fish. The tram stops by the church. People walk the streets "
        "of the city.",
        "The harbour of Lisbon is busy with boats. The houses of the town glow. The cathedral stands above the "
        "streets."};
    const L train = {
        "The train leaves the station at dawn and the mountains rise ahead. The valley is green below the train.",
        "From the train the lakes shine in the valley. The mountains are white with snow. The train climbs "
        "slowly.",
        "The train crosses a high bridge over the gorge. The forest covers the mountains. The train runs on into "
        "the hills."};
    // The scene of the second passage is the one thing that changes: with "a train window" two
    // passages are seen from the train, with "the valley" just one.
    const auto scenes = [](const char* second) {
        return Json{{"place", "mountains"},
                    {"scenes", {{"1", "the train"}, {"2", second}, {"3", "the mountains"}}}};
    };
    const L rail_way = {"rail", "railroad", "railroads", "rails", "railway", "railways"};
    // This looks at the first word of an entry, so "railway unless station" counts as well, while
    // holds would see the plain "railway" alone.
    const auto heads = [](const Json& bans, const std::string& w) {
        return std::any_of(bans.begin(), bans.end(), [&](const Json& e) {
            const std::string s = e;
            return s.substr(0, s.find(' ')) == w;
        });
    };
    struct Case {
        std::string name;
        L bodies;
        Json reading;
        std::string topic;
        L optional;  // the conditional keys, in their place between the fixed ones
        // Some of these checks capture rail_way and heads by reference, which works because they
        // run inside this function while both are alive.
        std::function<void(const Planner&, const Json&)> check;
    };
    const std::vector<Case> cases = {
        // The earth's interior: its cards stand apart and carry the interior's signs, then its refusals.
        {"deep earth",
         {"Far beneath our feet the crust of the earth gives way to the mantle, hot and slow.",
          "The mantle moves like thick honey, rising and sinking over millions of years.",
          "Deeper still lies the outer core, a sea of molten iron and nickel that never rests.",
          "Magma rises from the mantle through cracks in the crust, and in places it reaches the surface as "
          "lava.",
          "The mantle and the core keep their slow work, deep in the dark below us."},
         nullptr,
         "topic",
         {"apart_signs", "world"},
         [](const Planner& p, const Json& rec) {
             EXPECT_NE(p.spans.dump().find(R"("apart":"interior")"), std::string::npos);
             ASSERT_EQ(keys_of(rec["apart_signs"]), L{"interior"});
             const Json& signs = rec["apart_signs"]["interior"];
             // The 126 signs are 51 plain ones, from 0 to 50, and 75 with a minus, from 51 to 125.
             // The first and last entry of each group are checked to pin the border.
             ASSERT_EQ(signs.size(), 126U);
             EXPECT_EQ(signs[0], "lava");
             EXPECT_EQ(signs[50], "cutaway");
             EXPECT_EQ(signs[51], "-blacksmith");
             EXPECT_EQ(signs[125], "-coins");
             EXPECT_EQ(rec["world"], "deep earth");
         }},
        // A city by both readings names no people words; its built things are its plain bans of the built
        // fabric and the place's tourists, in the list's order, never another person or a machine.
        {"human world",
         lisbon,
         nullptr,
         "Lisbon",
         {"built_words"},
         [](const Planner& p, const Json& rec) {
             ASSERT_TRUE(p.human && p.human_by_lists);
             EXPECT_EQ(rec["people_words"], Json::array());
             const L built = rec["built_words"];
             const Json& bans = rec["ban_words"];
             // built_words is drawn from the bans, so each of its words must be found there, in
             // the same order.
             EXPECT_TRUE(ordered_within(built, bans)) << rec["built_words"].dump();
             for (const char* w : {"tourist", "tourists"}) EXPECT_TRUE(holds(built, w)) << w;
             // These three are banned as well, which shows that built_words is a choice from the
             // bans and not a copy of them.
             for (const char* w : {"hiker", "car", "train"}) {
                 EXPECT_TRUE(holds(bans.get<L>(), w)) << w;
                 EXPECT_FALSE(holds(built, w)) << w;
             }
         }},
        // The same city in a past era: no built words, and the marina is banned last.
        {"human past",
         lisbon,
         nullptr,
         "Medieval Lisbon",
         {},
         [](const Planner& p, const Json& rec) {
             ASSERT_TRUE(p.human && p.human_by_lists);
             EXPECT_EQ(rec["people_words"], Json::array());
             const Json& bans = rec["ban_words"];
             // The next check reads the entry before the last, and size() - 2 would wrap around on
             // a shorter list.
             ASSERT_GE(bans.size(), 2U);
             EXPECT_EQ(bans[bans.size() - 2], "marina");
             EXPECT_EQ(bans.back(), "marinas");
         }},
        // Nature outside the human world lists every people word that stands plainly among its bans.
        {"ridden",
         train,
         scenes("a train window"),
         "topic",
         {"ridden"},
         [&](const Planner& p, const Json& rec) {
             ASSERT_FALSE(p.human);
             EXPECT_EQ(rec["ridden"], Json({"train", "trains"}));
             // Once the train is ridden, no entry may start with a railway word, not even a
             // conditional one, or the film's own views of the line would be refused.
             for (const std::string& w : rail_way) EXPECT_FALSE(heads(rec["ban_words"], w)) << w;
             // The expected list is built in the vocabulary's order and with plain entries alone,
             // so the record has to keep that order and leave out conditional bans.
             L people;
             for (const std::string& w : kvbase::visual_words::vocabulary().PEOPLE_WORDS)
                 if (holds(rec["ban_words"].get<L>(), w)) people.push_back(w);
             // Two empty lists would be equal too, so at least one people word has to be there.
             EXPECT_FALSE(people.empty());
             EXPECT_EQ(rec["people_words"].get<L>(), people);
         }},
        // A train seen from one passage only is not ridden, and its railway stays banned.
        {"not ridden",
         train,
         scenes("the valley"),
         "topic",
         {},
         [&](const Planner&, const Json& rec) {
             // The script is the same as in the case above, so it is the reading's scenes that
             // decide whether the railway is let through.
             EXPECT_TRUE(heads(rec["ban_words"], "railway"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plan run(c.bodies, c.reading, c.topic);
        // record goes through the later phases whether the rules apply or not, so a case without a
        // place has to stop here.
        ASSERT_TRUE(run.p.rules_apply());
        const Json& rec = record(run);
        // The optional keys go between the fixed head and tail, and the vectors are compared in
        // order, so a conditional key written in the wrong place fails as surely as a missing one.
        L want = always_head;
        want.insert(want.end(), c.optional.begin(), c.optional.end());
        want.insert(want.end(), always_tail.begin(), always_tail.end());
        EXPECT_EQ(keys_of(rec), want);
        c.check(run.p, rec);
    }
}
