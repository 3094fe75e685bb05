// The footage rules' words: what proves the film's place, what never does, and the habitat searches.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "kvbase/autoplan_planner.h"

namespace ap = kvbase::autoplan;
using ap::detail::Planner;
using Json = nlohmann::ordered_json;
using L = std::vector<std::string>;

namespace {

// A planner run through every phase up to the footage rules' words.
struct Plan {
    L bodies;
    kvbase::write_gates::Shape shape;
    Json reading;
    Planner p;
    explicit Plan(L b, Json r = nullptr, std::string topic = "topic")
        : bodies(std::move(b)), reading(std::move(r)), p(bodies, shape, topic, 1, 171.0, &reading) {
        p.read_values();
        p.script_words();
        p.script_character();
        p.places();
        p.cards();
        p.zones_table();
        if (p.rules_apply()) p.habitat_rules();
    }
};

std::string dump(const L& l) {
    std::string out;
    for (const auto& w : l) out += "[" + w + "] ";
    return out;
}

}  // namespace

TEST(AutoplanRules, ThePlaceItsProofAndItsHabitatSearches) {
    struct Case {
        std::string name;
        L bodies;
        Json reading;
        L must, habitat, lib;
    };
    const std::vector<Case> cases = {
        // Outside the cosmos "earth" and "world" never prove the place; the settings are searched at it.
        {"desert",
         {"The dunes of the Sahara stretch far. The desert sand shifts under the earth's wind. Camels cross the dunes.",
          "The desert sand glows at dusk. The dunes of the Sahara go on. The world is still."},
         nullptr,
         {"sahara", "dunes", "desert", "sand"},
         {"sahara", "dunes sahara", "desert sahara", "sand sahara", "wind sahara", "dunes", "desert"},
         {}},
        // A reading of this very place: only the anchor and its things prove it, and never a creature.
        {"reading",
         {"Iceland is a land of fire. A geyser rises near the glacier of Iceland. Puffins nest on the cliffs.",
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
         {"abyss", "deep sea", "seabed", "seafloor", "ocean abyss", "trench abyss", "sea abyss", "seafloor abyss",
          "trench", "underwater"},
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
        ASSERT_TRUE(run.p.rules_apply()) << c.name;
        EXPECT_EQ(run.p.must, c.must) << c.name << ": " << dump(run.p.must);
        EXPECT_EQ(run.p.habitat, c.habitat) << c.name << ": " << dump(run.p.habitat);
        EXPECT_EQ(run.p.lib, c.lib) << c.name;
        for (const char* w : {"earth", "world", "globe"}) EXPECT_TRUE(run.p.never.contains(w)) << c.name << " " << w;
        EXPECT_EQ(run.p.proved_words.front(), run.p.anchor) << c.name;
    }
}

TEST(AutoplanRules, AScriptWithNoSettingAndNoAnchorHasNoRules) {
    Plan run({"He thinks about numbers all day. She counts them slowly.", "They add and subtract and argue."});
    EXPECT_FALSE(run.p.rules_apply());
    EXPECT_TRUE(run.p.must.empty());
}

TEST(AutoplanRules, ACreatureThingIsOneWhoseEveryWordIsACreature) {
    Plan run({"The dunes of the Sahara stretch far. Camels cross the dunes.", "The dunes go on."});
    EXPECT_TRUE(run.p._creature_thing("camels"));
    EXPECT_FALSE(run.p._creature_thing("camel dunes"));
    EXPECT_FALSE(run.p._creature_thing(""));
}
