// The nature side of the reject list: said words and the climate, landforms and their kin, creature forms
// and sign tails, the rule for every land, unsaid climate words and creatures, made-thing conditionals, built
// words, the settled cosmos, other lands and the ridden way.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "common/text.h"
#include "kvbase/visual_words.h"
#include "planner/era_bans_shape.h"
#include "planner/planner_script.h"

namespace vw = kvbase::visual_words;

namespace {

using L = std::vector<std::string>;

// The words of a text, each "word*n" standing n times.
L said(const std::string& text) {
    L out;
    for (const auto& w : kv::text::split(text)) {
        // "snow*3 ice" becomes snow, snow, snow, ice. Without a star `find` gives npos, so the
        // count is 1 and substr keeps the whole word.
        auto star = w.find('*');
        int n = star == std::string::npos ? 1 : std::stoi(w.substr(star + 1));
        for (int i = 0; i < n; ++i) out.push_back(w.substr(0, star));
    }
    return out;
}

L split(const std::string& text) {
    return kv::text::split(text);
}

L list_less(const L& list, const vw::WordSet& less) {
    // Order and repeats are kept, because the tests compare whole lists and not sets.
    L out;
    for (const auto& w : list)
        if (!less.contains(w)) out.push_back(w);
    return out;
}

L sorted_less(const L& list, const vw::WordSet& less) {
    L out = list_less(list, less);
    std::sort(out.begin(), out.end());
    return out;
}

std::string words_of(const vw::WordSet& s) {
    // Sorted and joined by single spaces, the same shape as the tails the bans carry, so a set can
    // be compared with a tail as text.
    return kv::text::join(" ", s.sorted());
}

// The entry of a list for a word: the word itself or the word with its condition.
std::string entry_for(const L& entries, const std::string& word) {
    // The added space stops "sea" from matching an entry for "seabed". A missing word gives "", so
    // a test can join the lookups in two lists and compare with "" to show that the word is in
    // neither.
    for (const auto& e : entries)
        if (e == word || e.rfind(word + " ", 0) == 0) return e;
    return "";
}

const std::string DESERT = "sahara*3 desert*3";

}  // namespace

TEST(NatureBans, SaidSetAndSeasons) {
    // A word and its plural are counted together: one "Dune" and one "dunes" make 2, so both forms
    // pass a floor of 2 and neither passes 3. Case and outer spaces do not matter.
    EXPECT_EQ(vw::_said_set({"Dune", "dunes"}, 2), (vw::WordSet{"dune", "dunes"}));
    EXPECT_EQ(vw::_said_set({"Dune", "dunes"}, 3), vw::WordSet{});
    EXPECT_EQ(vw::_said_set({"Dune", " dunes ", "", "  "}), (vw::WordSet{"dune", "dunes"}));
    // The irregular plural joins in as well: wolves and wolf reach 2 together, while cats, said
    // once, falls short.
    EXPECT_EQ(vw::_said_set({"wolves", "wolf", "cats"}, 2), (vw::WordSet{"wolf", "wolves"}));
    EXPECT_EQ(vw::warm_season_mentions({"Summer", "summers", "winter"}), 2);
    // Trees, grasslands, mossy and lianas make the 4; sand and the blank entry add nothing.
    EXPECT_EQ(vw::green_mentions({"Trees", "grasslands", "mossy", "lianas", "sand", ""}), 4);
}

TEST(NatureBans, ClimateOf) {
    struct Case {
        std::string words, climate;
    };
    // The pairs on each side of a limit belong together. Four mentions of weak signs are too few
    // (snow*3 ice) and five are enough (snow*5), but a telling word settles it sooner (snow
    // arctic). A rival climate spoils the answer once it is strong enough: 6 to 2 is still desert,
    // 6 to 3 is nothing. For green words it is summer that matters: seven trees leave the script
    // polar with one summer, but not with two.
    const std::vector<Case> cases = {
        {"desert*160 frost*2", "desert"},
        {"desert*6 frost*2", "desert"},
        {"desert*6 frost*3", ""},
        {"desert*5 tundra*5", ""},
        {"snow*3 ice", ""},
        {"snow arctic", "polar"},
        {"snow*5", "polar"},
        {"winter*6 forest*20", ""},
        {"snow*5 tundra trees*7", "polar"},
        {"snow*5 tundra trees*7 summer*2", ""},
        {"snow*5 tundra trees*7 summer", "polar"},
        {"dune*2 dunes*2", ""},
        {"sahara arid", "desert"},
        {"sahara saharan", "desert"},
        {"cactus cacti", ""},
        {"reef*20", ""},
        {"reef*20 jungle", "tropical"},
        {"reef palm", "tropical"},
        {"snow*2 ice*2 sahara dune", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(vw::climate_of(said(c.words)), c.climate) << c.words;
    // Every case and white space is one sign; blank entries count nothing.
    EXPECT_EQ(vw::climate_of({"SAHARA", "Sahara", " sahara ", "sahara", "SaHaRa"}), "desert");
    // One word in several spellings has to reach five mentions. Here four are left once the blanks
    // are dropped, so no climate is found, while the two different signs of the next line are
    // enough with three mentions.
    EXPECT_EQ(vw::climate_of({"SAHARA", "Sahara", " sahara ", "sahara", "", "  "}), "");
    EXPECT_EQ(vw::climate_of({"SAHARA", "Sahara", " arid "}), "desert");
}

TEST(NatureBans, ClimateLists) {
    const auto& v = vw::vocabulary();
    const L desert_bans = vw::climate_bans(said(DESERT));
    // Has to stop the test on a mismatch, because the lines below step through the list by fixed
    // distances. The sizes in this test pin the vocabulary, so adding or removing a word there
    // means changing them too.
    ASSERT_EQ(desert_bans.size(), 88u);
    // Order is part of the result, not just membership, so the first and last entries are checked
    // by position.
    EXPECT_EQ(L(desert_bans.begin(), desert_bans.begin() + 3), (L{"snow", "snowy", "ice"}));
    EXPECT_EQ(L(desert_bans.end() - 2, desert_bans.end()), (L{"brittany", "normandy"}));
    EXPECT_TRUE(vw::climate_bans(said("hills")).empty());
    EXPECT_EQ(vw::climate_bans(said("snow*5")).size(), 134u);

    // A desert script gets the whole vegetation list in its own order; a tropical script, or one
    // without a climate, gets none.
    EXPECT_EQ(vw::climate_green(said(DESERT)), v.VEGETATION);
    EXPECT_EQ(vw::climate_green(said(DESERT)).size(), 75u);
    EXPECT_TRUE(vw::climate_green(said("jungle*5")).empty());
    EXPECT_TRUE(vw::climate_green(said("hills")).empty());

    // Polar and desert are known climates without a look of their own, so they give an empty list.
    // The empty name is accepted here too, although signs_only refuses it.
    EXPECT_TRUE(vw::climate_look("polar").empty());
    EXPECT_TRUE(vw::climate_look("desert").empty());
    EXPECT_TRUE(vw::climate_look("").empty());
    EXPECT_EQ(vw::climate_look("savanna").size(), 24u);
    EXPECT_EQ(vw::climate_look("tropical").size(), 60u);

    // With `true` the weaker signs are left out: 26 words remain of the desert's 29, and arid is
    // among those dropped. For the savanna the flag changes nothing.
    const std::string strong = vw::signs_only("desert", true);
    EXPECT_EQ(split(strong).size(), 26u);
    EXPECT_EQ(split(strong).front(), "arabian");
    EXPECT_EQ(split(strong).back(), "wadis");
    EXPECT_EQ(strong.find("arid"), std::string::npos);
    EXPECT_EQ(split(vw::signs_only("desert")).size(), 29u);
    EXPECT_EQ(vw::signs_only("savanna", true), vw::signs_only("savanna"));
    EXPECT_EQ(split(vw::signs_only("polar", true)).size(), 30u);
}

TEST(NatureBans, NotAClimateIsAMissingKey) {
    auto message = [](auto call) {
        try {
            // A call that throws nothing yields "no error", so the comparison fails with a
            // readable text. Any other exception type is not caught and fails the test.
            call();
        } catch (const std::out_of_range& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    // Each message begins with the function that was called, so the caller's mistake can be found
    // from the text alone. Names are matched exactly, which is why "Polar" is refused.
    EXPECT_EQ(message([] { vw::climate_look("arctic"); }), "climate_look: no climate named 'arctic'");
    EXPECT_EQ(message([] { vw::signs_only(""); }), "signs_only: no climate named ''");
    EXPECT_EQ(message([] { vw::_signs_tail("Polar"); }), "_signs_tail: no climate named 'Polar'");
    EXPECT_EQ(message([] { vw::place_look("tundra", {"forest"}); }), "place_look: no climate named 'tundra'");
}

TEST(NatureBans, LandformKin) {
    // Kin does not include the word itself and does not run both ways: hillside has hill as kin
    // but not mountain, while hills has both hillside and mountain.
    EXPECT_EQ(vw::landform_kin("hillside"), (vw::WordSet{"hill", "hills"}));
    EXPECT_EQ(words_of(vw::landform_kin("Hills ")),
              "highland highlands hillside hillsides mountain mountains peak peaks upland uplands");
    EXPECT_TRUE(vw::landform_kin("").empty());
    EXPECT_TRUE(vw::landform_kin("dune").empty());
    // Kin have to stand in the said set already; hillside counts as half said through hill, but
    // not through mountain.
    EXPECT_TRUE(vw::kin_said("hillside", {"hills", "hill"}));
    EXPECT_FALSE(vw::kin_said("hillside", {"mountain"}));
    EXPECT_TRUE(vw::green_kin_said("pastures", {"meadow", "meadows"}));
    EXPECT_FALSE(vw::green_kin_said("meadow", {"field"}));
    EXPECT_TRUE(vw::_look_said("snowy", {"snow"}));
    EXPECT_TRUE(vw::_look_said("frozen", {"freezing"}));
    EXPECT_FALSE(vw::_look_said("ice", {"glacier"}));

    const auto& v = vw::vocabulary();
    EXPECT_EQ(v.LANDFORMS.size(), 110u);
    EXPECT_EQ(v.LANDFORM_KIN.size(), 30u);
    EXPECT_EQ(vw::landform_bans({}), v.LANDFORMS);
    // Builds the expected list from the full one, so a comparison also shows that the remaining
    // bans keep their order.
    auto without = [&](const std::string& words) { return list_less(v.LANDFORMS, vw::WordSet(split(words))); };
    // A said landform frees its own forms and those of its kin, so mountains also frees valley,
    // hill, ridge, peak and slope.
    EXPECT_EQ(vw::landform_bans({"mountains"}),
              without("mountain mountains valley valleys hill hills ridge ridges peak peaks slope slopes"));
    EXPECT_EQ(vw::landform_bans({"hills"}), without("hill hills mountain mountains peak peaks hillside hillsides"));
    EXPECT_EQ(vw::landform_bans({"cliff"}), without("cliff cliffs ridge ridges crag crags"));
    // The sea is not in the landform list, so saying it frees nothing.
    EXPECT_EQ(vw::landform_bans({"sea"}), v.LANDFORMS);
    // With a floor of 2, a single "hills" still frees hill and hills, but is too little to free
    // any kin.
    EXPECT_EQ(vw::landform_bans({"hills"}, 2), without("hill hills"));
    const L none;
    // A pointer to an empty list differs from no pointer: no kin are freed, though the floor is 1
    // and hills was said.
    EXPECT_EQ(vw::landform_bans({"hills"}, 1, &none), without("hill hills"));
    EXPECT_EQ(vw::landform_bans({"", " ", "Valley", "valleys "}), without("valley valleys glen"));
}

TEST(NatureBans, CreatureFormsAndTails) {
    struct Case {
        L creatures;
        L forms;
    };
    // The regular plural is given next to the irregular one, so mouse yields mice and also mouses.
    // Crane is the exception: the singular alone gives no forms, while the plural gives both.
    const std::vector<Case> cases = {
        {{"Wolves"}, {"wolf", "wolfs", "wolves"}},
        {{"mouse"}, {"mice", "mouse", "mouses"}},
        {{"deer"}, {"deer", "deers"}},
        {{"cats"}, {"cat", "cats"}},
        {{"horses"}, {"horse", "horses"}},
        {{"butterfly", "monkey", "fox", "fish"},
         {"butterflies", "butterfly", "fish", "fishes", "fox", "foxes", "monkey", "monkeys"}},
        {{"Crane", "", "  "}, {}},
        {{"cranes"}, {"crane", "cranes"}},
    };
    // The first creature labels the case, so each row needs at least one, even where no forms are
    // expected.
    for (const auto& c : cases) EXPECT_EQ(vw::creature_forms(c.creatures), c.forms) << c.creatures[0];

    const auto& v = vw::vocabulary();
    // Without a climate the look comes from the settings: forest and moss together give the forest
    // list once, 35 words, while prairie and woods draw on more and give 50. Settings are matched
    // in lower case, and a named climate sets them aside.
    EXPECT_EQ(vw::place_look("", {"forest", "moss"}), vw::WordSet(v.GREEN_FOREST));
    EXPECT_EQ(vw::place_look("", {"forest", "moss"}).size(), 35u);
    EXPECT_EQ(vw::place_look("", {"prairie", "woods"}).size(), 50u);
    EXPECT_TRUE(vw::place_look("", {"Forest"}).empty());
    EXPECT_TRUE(vw::place_look("desert", {"forest"}).empty());
    EXPECT_EQ(vw::place_look("savanna"), vw::climate_look("savanna"));

    const std::string tail = vw::_signs_tail("polar", {"Penguin"});
    const L words = split(tail);
    // The 30 polar signs and the two forms penguin and penguins make 32; the positions read below
    // rely on that size.
    ASSERT_EQ(words.size(), 32u);
    EXPECT_EQ(L(words.begin(), words.begin() + 3), (L{"alaska", "antarctic", "antarctica"}));
    EXPECT_EQ(L(words.end() - 2, words.end()), (L{"tundra", "winter"}));
    EXPECT_TRUE(std::is_sorted(words.begin(), words.end()));
    // The spaces at both ends make this a match on whole words inside the tail.
    EXPECT_NE(tail.find(" penguin penguins "), std::string::npos);
    // The place's own names keep their case and sort before every lower-case sign.
    EXPECT_EQ(split(vw::_signs_tail("polar", {}, {"Oslo", ""})).front(), "Oslo");

    const L unless = vw::climate_unless(said("snow*5 glacier"), {"penguin"});
    // Each of the 17 entries carries the very same tail, so the first and last stand for the list.
    // A desert script, or one without a climate, yields none.
    ASSERT_EQ(unless.size(), 17u);
    EXPECT_EQ(unless.front(), "beach unless " + tail);
    EXPECT_EQ(unless.back(), "river unless " + tail);
    EXPECT_TRUE(vw::climate_unless(said(DESERT), {"penguin"}).empty());
    EXPECT_TRUE(vw::climate_unless(said("hills"), {"penguin"}).empty());
}

TEST(NatureBans, PlaceExceptWithAClimate) {
    const auto& v = vw::vocabulary();
    // A polar script gets nothing here.
    EXPECT_EQ(vw::place_except(said("snow*5"), {"valley"}, nullptr, 1, {"lake"}, nullptr, {"Oslo"}, {"seal"}),
              (std::pair<L, L>{}));

    const std::string strong = vw::signs_only("desert", true), every = vw::signs_only("desert");
    // Six desert mentions settle the climate, and the one "water" makes that word a said one, so
    // it moves from the plain bans to the conditional ones.
    const L words = said(DESERT + " water");
    const auto [plain, out] = vw::place_except(words, {"valley", "cave"});
    // The expected plain list is in two parts: the 28 water words other than water itself, sorted,
    // then the 65 plants left when the 10 generic ones are taken from 75, in vocabulary order.
    L want_plain = sorted_less(v.WATER_UNLESS, {"water"});
    ASSERT_EQ(want_plain.size(), 28u);
    const L green = list_less(v.VEGETATION, v.GREEN_GENERIC);
    ASSERT_EQ(green.size(), 65u);
    want_plain.insert(want_plain.end(), green.begin(), green.end());
    EXPECT_EQ(plain, want_plain);
    // Water takes the strong tail because it was said. The ten generic plants were not, and follow
    // with the full tail, and so do the two landforms passed in.
    L want_out = {"water except " + strong};
    for (const auto& w : split("grass grasses grassy bush bushes shrub shrubs plant plants vegetation valley cave"))
        want_out.push_back(w + " except " + every);
    EXPECT_EQ(out, want_out);

    // A said plant of the strict list takes the strong tail; any other the full one.
    const auto [plain2, out2] = vw::place_except(said(DESERT + " forest flower"), {});
    EXPECT_EQ(entry_for(out2, "forest"), "forest except " + strong);
    EXPECT_EQ(entry_for(out2, "flower"), "flower except " + every);
    // In a desert script an unsaid foliage is plain.
    EXPECT_EQ(entry_for(plain2, "foliage"), "foliage");

    // The place's own names join both tails in their sorted places.
    const auto [plain3, out3] = vw::place_except(words, {}, nullptr, 1, {}, nullptr, {" Norway", "Lighthouse", ""});
    // The names are trimmed and lower-cased here, unlike in _signs_tail, so " Norway" is sorted in
    // among the signs as norway. Going through a set puts both names in the right position for the
    // comparison.
    vw::WordSet strong_named(split(strong)), every_named(split(every));
    strong_named.insert_all(L{"lighthouse", "norway"});
    every_named.insert_all(L{"lighthouse", "norway"});
    EXPECT_EQ(entry_for(out3, "water"), "water except " + words_of(strong_named));
    EXPECT_EQ(entry_for(out3, "grass"), "grass except " + words_of(every_named));
}

TEST(NatureBans, PlaceExceptWithoutAClimate) {
    const auto& v = vw::vocabulary();
    {
        const L place = {"river", "forest"};
        const auto [plain, out] = vw::place_except({"river", "forest", "otter"}, {}, nullptr, 1, place, nullptr, {},
                                                   {"otter"});
        // With no climate the tail is made from the place: the 35 forest words, then river, otter
        // and otters, 38 in all. Forest adds nothing, being part of its own look.
        vw::WordSet look(v.GREEN_FOREST);
        look.insert_all(L{"river", "otter", "otters"});
        const std::string every_look = words_of(look);
        EXPECT_EQ(look.size(), 38u);
        // The place has fresh water, so an unsaid lake is banned with the tail and the sea
        // plainly. River and stream are in neither list, and nor is fern, which belongs to the
        // forest look; daisy does not and is banned outright.
        EXPECT_EQ(entry_for(out, "lake"), "lake except " + every_look);
        EXPECT_EQ(entry_for(out, "river") + entry_for(plain, "river"), "");
        EXPECT_EQ(entry_for(out, "stream") + entry_for(plain, "stream"), "");
        EXPECT_EQ(entry_for(plain, "sea"), "sea");
        EXPECT_EQ(entry_for(out, "fern") + entry_for(plain, "fern"), "");
        EXPECT_EQ(entry_for(plain, "daisy"), "daisy");
        EXPECT_EQ(entry_for(out, "grass"), "grass except " + every_look);
        for (auto w : {"snow", "coral", "palm"}) EXPECT_EQ(entry_for(plain, w), w);
        const auto [plain2, out2] = vw::place_except({"river", "forest", "otter", "sea"}, {}, nullptr, 1, place,
                                                     nullptr, {}, {"otter"});
        // A sea the script does say is no longer a plain ban, but its tail is the short one: the
        // place's own words and its creature, without the forest look.
        EXPECT_EQ(entry_for(out2, "sea"), "sea except forest river otter otters");
    }
    {
        const L place = {"sea", "kelp"};
        const auto [plain, out] = vw::place_except({"sea", "kelp"}, {}, nullptr, 1, place);
        EXPECT_EQ(entry_for(out, "sea") + entry_for(plain, "sea"), "");
        // For a sea place the tail leaves out the word sea itself and takes in the underwater
        // words, which are then free of any ban of their own.
        EXPECT_EQ(entry_for(out, "coast"), "coast except kelp seabed seafloor underwater");
        EXPECT_EQ(entry_for(plain, "lake"), "lake");
        for (auto w : {"underwater", "seabed", "seafloor"}) EXPECT_EQ(entry_for(out, w) + entry_for(plain, w), "");
        const auto [plain2, out2] = vw::place_except({"sea", "kelp", "lake"}, {}, nullptr, 1, place);
        // Said fresh water gets a tail of kelp alone: neither sea nor the underwater words excuse
        // a lake here.
        EXPECT_EQ(entry_for(out2, "lake"), "lake except kelp");
    }
    {
        // The judge's green fillers are generic plants without a climate.
        const auto [plain, out] = vw::place_except({}, {}, nullptr, 1, {"prairie"});
        // The prefix is enough here, since the tail itself is not under test. In a desert script
        // the same word is a plain ban.
        EXPECT_EQ(entry_for(out, "foliage").rfind("foliage except ", 0), 0u);
        EXPECT_EQ(entry_for(out, "prairie") + entry_for(plain, "prairie"), "");  // the look is never banned
    }
    {
        // A landform whose kin is said comes back through the half-said ones.
        const L landforms = vw::landform_bans({"hill"});
        // Saying hill takes hillside out of the landform bans, so the entry found below must have
        // been added by place_except itself.
        EXPECT_EQ(std::count(landforms.begin(), landforms.end(), "hillside"), 0);
        const auto [plain, out] = vw::place_except({"hill"}, landforms, nullptr, 1, {"valley"});
        EXPECT_EQ(entry_for(out, "hillside"), "hillside except valley");
        EXPECT_EQ(entry_for(plain, "valleys"), "valleys");
        // The same call without place words has no tail to attach, so hillside falls back to a
        // plain ban.
        const auto [plain2, out2] = vw::place_except({"hill"}, landforms);
        EXPECT_EQ(entry_for(plain2, "hillside"), "hillside");
    }
    {
        // A half-said landform of the wet tropics gets one entry.
        const auto [plain, out] = vw::place_except({"marsh"}, vw::landform_bans({"marsh"}), nullptr, 1, {"heron"});
        for (auto w : {"swamp", "wetland", "wetlands"}) {
            EXPECT_EQ(entry_for(out, w), std::string(w) + " except heron");
            // The words can come in both as landforms and as tropical signs, so the count shows
            // they are not entered twice.
            EXPECT_EQ(std::count_if(out.begin(), out.end(), [&](const std::string& e) {
                          return e.rfind(std::string(w) + " ", 0) == 0;
                      }),
                      1);
            EXPECT_EQ(entry_for(plain, w), "");
        }
    }
    {
        // Nothing known of the place: no tail, so every ban is plain.
        const auto [plain, out] = vw::place_except({"lake", "grass"}, {"valley"});
        EXPECT_TRUE(out.empty());
        EXPECT_EQ(entry_for(plain, "sea"), "sea");
        // With no tail to attach, a said word is dropped from both lists: it is neither banned
        // outright nor given an entry with an empty condition.
        EXPECT_EQ(entry_for(plain, "lake") + entry_for(plain, "grass"), "");
        EXPECT_EQ(entry_for(plain, "valley"), "valley");
        EXPECT_EQ(entry_for(plain, "snow"), "snow");
    }
    EXPECT_EQ(vw::climate_except(said(DESERT), {"cave"}, nullptr, 2), vw::place_except(said(DESERT), {"cave"}, nullptr, 2));
}

TEST(NatureBans, PlaceExceptTellsWaterPlaces) {
    // Each case: the settings, whether the place's own water is free of plain bans, and of which family.
    struct Case {
        L settings;
        std::string beach, lake;
    };
    // The place words are the same in each row, so the settings alone decide. With sea among them
    // the beach gets the tail and the lake is plain; with shore and water but no sea it is the
    // other way round; with no water word both are plain.
    const std::vector<Case> cases = {
        {{"lighthouse", "sea", "cliff", "rock"}, "beach except harbour seabed seafloor underwater", "lake"},
        {{"cliff", "rock", "shore", "water"}, "beach", "lake except harbour"},
        {{"cliff", "rock", "moor", "island"}, "beach", "lake"},
        {{}, "beach", "lake"},
    };
    for (const auto& c : cases) {
        // The settings go in by pointer, so the empty row still counts as given and both bans stay
        // plain. The call after the loop passes none, and there the place words decide instead.
        const auto [plain, out] = vw::place_except({}, {}, nullptr, 1, {"harbour", "sea"}, &c.settings);
        EXPECT_EQ(entry_for(plain, "beach") + entry_for(out, "beach"), c.beach) << c.settings.size();
        EXPECT_EQ(entry_for(plain, "lake") + entry_for(out, "lake"), c.lake) << c.settings.size();
    }
    // The sea owns the shared water too: with the place words alone, an unsaid water is the place's.
    const auto [plain, out] = vw::place_except({}, {}, nullptr, 1, {"harbour", "sea"});
    EXPECT_EQ(entry_for(out, "water"), "water except harbour seabed seafloor underwater");
}

TEST(NatureBans, TropicalLookIsNeverBanned) {
    const auto [plain, out] = vw::place_except(said("jungle*5"), {});
    // Joining both lookups proves that no word of the look is in either list; daisy, below, shows
    // that the lists are not simply empty.
    for (const auto& w : vw::climate_look("tropical")) EXPECT_EQ(entry_for(plain, w) + entry_for(out, w), "") << w;
    EXPECT_EQ(entry_for(plain, "daisy"), "daisy");
}

TEST(NatureBans, UnsaidClimateWordsAndCreatures) {
    const auto& v = vw::vocabulary();
    // No answer comes without a climate, nor for a polar or tropical script, even when a sea
    // creature is said.
    EXPECT_EQ(vw::climate_unsaid(said("hills")), (std::pair<L, L>{}));
    EXPECT_EQ(vw::climate_unsaid(said("snow*5 seal")), (std::pair<L, L>{}));
    EXPECT_EQ(vw::climate_unsaid(said("jungle*5 seal")), (std::pair<L, L>{}));
    auto [plain, conditional] = vw::climate_unsaid(said(DESERT));
    EXPECT_EQ(plain, v.SEA_CREATURES);
    EXPECT_TRUE(conditional.empty());
    const std::string tail = vw::_signs_tail("desert", {"camel"}, {"Giza"});
    // One "sharks" moves both forms from the plain list to the conditional one, and the tail is
    // the desert's signs with the camel's forms and the place name.
    std::tie(plain, conditional) = vw::climate_unsaid(said(DESERT + " sharks"), {"camel"}, 1, {"Giza"});
    EXPECT_EQ(conditional, (L{"shark unless " + tail, "sharks unless " + tail}));
    EXPECT_EQ(plain, list_less(v.SEA_CREATURES, {"shark", "sharks"}));
    // One mention is below the floor of 2, so seal gets no conditional entry.
    std::tie(plain, conditional) = vw::climate_unsaid(said(DESERT + " seal"), {}, 2);
    EXPECT_TRUE(conditional.empty());
    std::tie(plain, conditional) = vw::climate_unsaid(said("serengeti*5 seal"));
    // Both forms of seal get an entry from a single mention.
    EXPECT_EQ(conditional.size(), 2u);
    EXPECT_NE(conditional[0].find(" termite "), std::string::npos);  // the savanna's look is in its tail

    const L all = vw::creature_conditionals({});
    EXPECT_EQ(all.size(), 374u);
    EXPECT_EQ(L(all.begin(), all.begin() + 3), (L{"addax", "adder", "adelie"}));
    EXPECT_EQ(std::count(all.begin(), all.end(), "crane"), 0);
    // Fox is given in both lists, and its one entry goes, 374 to 373. The others gain the
    // @creatures condition because the second list has forms to offer; crane, in the last line of
    // this test, has none and so adds no condition.
    const L with = vw::creature_conditionals({"foxes", "", " "}, {"fox"});
    EXPECT_EQ(with.front(), "addax unless @creatures");
    EXPECT_EQ(with.size(), 373u);
    EXPECT_EQ(std::count(with.begin(), with.end(), "fox unless @creatures"), 0);
    EXPECT_EQ(vw::creature_conditionals({"fox"}, {}, 2).size(), 374u);
    EXPECT_EQ(vw::creature_conditionals({"fox"}, {"crane"}).front(), "addax");  // no forms, no tail
}

TEST(NatureBans, MadeConditionals) {
    using Map = vw::OrderedMap<std::string>;
    // Shows key and entry together, so the comparisons cover the keys, the texts and the order in
    // which they were added.
    auto entries = [](const Map& m) {
        L out;
        for (const auto& [k, e] : m) out.push_back(k + " => " + e);
        return out;
    };
    // A said thing needs a tail as well: with no climate and no place word there is nothing to
    // attach. Sand and rock make no tail either, while canyon does.
    EXPECT_TRUE(vw::made_conditionals({"wall"}, {"wall", "wall"}).empty());
    EXPECT_TRUE(vw::made_conditionals({"wall"}, {"wall"}, {}, {}, 1, nullptr, {"sand", "rock"}).empty());
    const std::string tail = vw::_signs_tail("desert");
    // Two "walls" reach the floor for wall, and bridge, never said, gets no entry. The tail is
    // joined by "unless" where it comes from the climate and by "except" where it comes from the
    // place.
    EXPECT_EQ(entries(vw::made_conditionals({"wall", "bridge"}, said(DESERT + " walls*2"), {}, {}, 2)),
              L{"wall => wall unless " + tail});
    EXPECT_EQ(entries(vw::made_conditionals({"wall"}, {"wall"}, {}, {}, 1, nullptr, {"Canyon"})),
              L{"wall => wall except canyon"});
    // Trimming makes " Bridge " and "Bridge" one key, but case is kept, so "bridge" stays a second
    // one. The other two entries add nothing.
    EXPECT_EQ(entries(vw::made_conditionals({"prayer flags", "wall unless canyon", " Bridge ", "Bridge", "bridge"},
                                            {"bridge"}, {}, {}, 1, nullptr, {"canyon"})),
              (L{"Bridge => Bridge except canyon", "bridge => bridge except canyon"}));
    // A card's head lifts its own entry, except for the families never lifted.
    EXPECT_EQ(entries(vw::made_conditionals({"flag"}, {"flag"}, {}, {}, 1, nullptr, {"canyon"}, nullptr, {"Flags"})),
              L{"flag => flag except canyon"});
    EXPECT_TRUE(vw::made_conditionals({"flag"}, {"flag"}, {}, {}, 1, nullptr, {"canyon"}).empty());
    EXPECT_TRUE(
        vw::made_conditionals({"person"}, {"person"}, {}, {}, 1, nullptr, {"canyon"}, nullptr, {"person"}).empty());
    // The mentions that name no thing come off before the floor.
    vw::Counts figures;
    // Two mentions of pool less this one leave 1, which meets a floor of 1 and misses a floor of
    // 2.
    figures.add("pool");
    const L pools = {"pool", "pool"};
    EXPECT_EQ(vw::made_conditionals({"pool"}, pools, {}, {}, 1, nullptr, {"canyon"}, &figures).size(), 1u);
    EXPECT_TRUE(vw::made_conditionals({"pool"}, pools, {}, {}, 2, nullptr, {"canyon"}, &figures).empty());
    // Given the literal words, a figure of speech alone does not count; the climate still reads the script.
    const L literal = said("sahara");
    EXPECT_TRUE(vw::made_conditionals({"pool"}, said(DESERT + " pool"), {}, {}, 1, &literal).empty());
    const L literal_pool = {"pool"};
    // The two lists do separate work: pool counts because the literal words hold it, though the
    // script does not, and the desert tail comes from the script, though the literal words name no
    // climate.
    EXPECT_EQ(entries(vw::made_conditionals({"pool"}, said(DESERT), {}, {}, 1, &literal_pool)),
              L{"pool => pool unless " + tail});
}

TEST(NatureBans, MadeThingsBuiltWordsSettledCosmos) {
    // Phrases come back as written, in order and with repeats. "boat," is not matched, because the
    // comma is taken as part of the word.
    EXPECT_EQ(vw::made_things_among({"gondola ride", "canal water", "Stone Bridges", "boat,", "gondola ride"}),
              (L{"gondola ride", "Stone Bridges", "gondola ride"}));
    EXPECT_TRUE(vw::made_things_among({}).empty());
    // Here repeats do go: church comes back once, in its first position, and harbour without its
    // spaces. An entry that already carries a condition is left out, and a capital letter is
    // enough to miss a match.
    EXPECT_EQ(vw::built_words_of({"church", "tourists", "hiker", "car", "skyscraper", "cathedral", "statue", "people",
                                  "church", "yacht unless canal", " harbour ", "painting", "zoo", "freighter"}),
              (L{"church", "tourists", "cathedral", "statue", "harbour", "freighter"}));
    EXPECT_TRUE(vw::built_words_of({}).empty());
    EXPECT_TRUE(vw::built_words_of({"church unless canal", "tomb except @past"}).empty());
    EXPECT_TRUE(vw::built_words_of({"Church"}).empty());

    auto counter = [](const std::string& words) {
        vw::Counts c;
        for (const auto& w : said(words)) c.add(w);
        return c;
    };
    // Three mentions are enough and the plural counts with the singular. Two stations and two
    // rovers are not, though they make four together, and no number of astronauts settles
    // anything: 40 still fail.
    EXPECT_TRUE(vw::settled_cosmos(counter("dome*3")));
    EXPECT_TRUE(vw::settled_cosmos(counter("dome domes*2")));
    EXPECT_FALSE(vw::settled_cosmos(counter("station*2 rover*2")));
    EXPECT_FALSE(vw::settled_cosmos(counter("astronaut*40")));
    EXPECT_FALSE(vw::settled_cosmos(counter("spacesuit*5")));
    EXPECT_FALSE(vw::settled_cosmos(vw::Counts{}, 5));
    // A set holds no counts, and for it a larger number helps instead of holding back: dome alone
    // fails by default and passes with 3. An empty set fails with 3 as well.
    EXPECT_FALSE(vw::settled_cosmos(vw::SaidSet{"dome"}));
    EXPECT_TRUE(vw::settled_cosmos(vw::SaidSet{"dome"}, 3));
    EXPECT_TRUE(vw::settled_cosmos(vw::SaidSet{"dome", "domes"}, 2));
    EXPECT_FALSE(vw::settled_cosmos(vw::SaidSet{}, 3));
}

TEST(NatureBans, OtherLandsAndTheRiddenWay) {
    struct Case {
        std::string title;
        L lands;
    };
    // Either form in the title gives the pair, adjective first, and pairs follow the order of the
    // title without repeats. A lower-case "norway" is not taken for a land, while full capitals
    // and a possessive are.
    const std::vector<Case> cases = {
        {"A Moroccan medina at dusk", {"moroccan", "morocco"}},
        {"A Norwegian fjord in autumn", {"norwegian", "norway"}},
        {"Venice at night", {"venetian", "venice"}},
        {"From Norway to Sweden", {"norwegian", "norway", "swedish", "sweden"}},
        {"A lighthouse keeper's night", {}},
        {"The Caribbean reef", {}},
        {"a walk through norway", {}},
        {"ITALY", {"italian", "italy"}},
        {"Norway's fjords", {"norwegian", "norway"}},
        {"Venetian Venice", {"venetian", "venice"}},
        {"The Alpine Lakes", {"alpine", "alps"}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(vw::title_lands(c.title), c.lands) << c.title;

    const auto& v = vw::vocabulary();
    EXPECT_EQ(v.LAND_OF.size(), 46u);
    const L venice = vw::other_lands("Venice at night");
    // 46 lands give 92 words; Venice takes out its own pair and Italy's, leaving 88. The size is
    // asserted because the next line reads the first six.
    ASSERT_EQ(venice.size(), 88u);
    EXPECT_EQ(L(venice.begin(), venice.begin() + 6),
              (L{"moroccan", "morocco", "norwegian", "norway", "mongolian", "mongolia"}));
    for (auto w : {"venetian", "venice", "italian", "italy"}) EXPECT_EQ(std::count(venice.begin(), venice.end(), w), 0);
    const L said_too = vw::other_lands("Venice at night", {"Russia", "dutch"});
    // One form is enough to free both, so "dutch" also removes netherlands: two more pairs gone,
    // 88 to 84.
    EXPECT_EQ(said_too.size(), 84u);
    for (auto w : {"russian", "russia", "dutch", "netherlands"})
        EXPECT_EQ(std::count(said_too.begin(), said_too.end(), w), 0) << w;
    auto leaves_out = [](const std::string& title, const L& words) {
        const L lands = vw::other_lands(title);
        for (const auto& w : words)
            if (std::count(lands.begin(), lands.end(), w) != 0) return false;
        // An empty list would leave out any word, so it counts as a failure here.
        return !lands.empty();
    };
    auto returns = [](const std::string& title, const L& words) {
        const L lands = vw::other_lands(title);
        // Exactly one occurrence is asked for, so a land listed twice fails just like a missing
        // one.
        return std::all_of(words.begin(), words.end(),
                           [&](const std::string& w) { return std::count(lands.begin(), lands.end(), w) == 1; });
    };
    EXPECT_TRUE(leaves_out("The Alpine Lakes", split("italian italy swiss switzerland austrian austria french france "
                                                     "german germany alpine alps")));
    EXPECT_TRUE(leaves_out("Rural Italy", split("venetian venice italian italy")));
    EXPECT_TRUE(leaves_out("Old China", split("tibetan tibet chinese china")));
    // Neighbours are freed too, but not in both directions alike: Wales frees England and keeps
    // Scotland banned, while England frees Wales and Scotland.
    EXPECT_TRUE(leaves_out("Wild Wales", split("english england welsh wales")));
    EXPECT_TRUE(returns("Wild Wales", split("scottish scotland")));
    EXPECT_TRUE(leaves_out("Old England", split("welsh wales scottish scotland")));
    // When the title names no land the list is empty, whatever lands the script says.
    EXPECT_TRUE(vw::other_lands("A lighthouse keeper's night", {"Russia"}).empty());

    const vw::WordSet way{"rail", "railroad", "railroads", "rails", "railway", "railways"};
    // Any form or case of train gives the whole rail family, and the ridden word itself is not in
    // it.
    EXPECT_EQ(vw::ridden_way({"train"}), way);
    EXPECT_EQ(vw::ridden_way({"Trains"}), way);
    EXPECT_TRUE(vw::ridden_way({"bus"}).empty());
    EXPECT_TRUE(vw::ridden_way({}).empty());
}

// Every era and nature reader over the planner's whole script from eight threads at once, as on one thread.
TEST(NatureBans, EightThreadsAnswerAsOne) {
    const kvbench::EraBansInput in = kvbench::era_bans_input(kvbench::planner_script(), "Venice at night");
    const std::vector<std::string> one = kvbench::era_bans_answers(in);
    // Guards the comparison below: nine empty answers would agree with each other and prove
    // nothing.
    ASSERT_GT(one.size(), 20u);
    // Sized before the first thread starts and never resized, so each thread writes to its own
    // slot without a lock.
    std::vector<std::vector<std::string>> seen(8);
    std::vector<std::thread> threads;
    // The index is captured by value because the loop changes it while threads are starting. The
    // input is shared by reference and const, and outlives the threads because they are joined in
    // this scope.
    for (std::size_t t = 0; t < seen.size(); ++t) threads.emplace_back([&, t] { seen[t] = kvbench::era_bans_answers(in); });
    for (auto& th : threads) th.join();
    for (const auto& s : seen) EXPECT_EQ(s, one);
    // The script is a real test of the readers: it has creatures, landforms and other lands to judge.
    EXPECT_FALSE(in.creatures.empty());
    EXPECT_FALSE(in.place.empty());
}
