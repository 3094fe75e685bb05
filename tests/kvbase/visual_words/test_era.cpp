// The era readers: the age of a human script and a filmed past, the age word and the place demonym, the deep
// past, qualified and dead creatures, vessel words and fastenings.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/text.h"
#include "kvbase/visual_words.h"

namespace vw = kvbase::visual_words;

namespace {

using L = std::vector<std::string>;

// The word said n times, as one text.
std::string times(const std::string& word, int n) {
    // The separator goes before each word but the first, so the text has no leading or trailing
    // space, and n of 0 gives an empty string. Cases below can therefore join pieces with their
    // own " " and keep exact word counts.
    std::string out;
    for (int i = 0; i < n; ++i) out += (i ? " " : "") + word;
    return out;
}

// Reads the year from group 1 when that group took part in the match, and otherwise from group 2,
// so a pattern passed here needs two capturing groups. Years come back in text order with repeats
// kept.
std::vector<std::string> years_in(const kv::re::Pattern& p, const std::string& text) {
    std::vector<std::string> out;
    for (const auto& m : p.finditer(text)) out.push_back(m.participated(1) ? m.group(1) : m.group(2));
    return out;
}

// Flattens a map to "key=value" strings in its iteration order. Comparing the result therefore
// checks the order of the entries as well as their contents.
L keys(const vw::OrderedMap<std::string>& m) {
    L out;
    for (const auto& [k, q] : m) out.push_back(k + "=" + q);
    return out;
}

}  // namespace

// The sizes are pinned, so adding or dropping a word in one of these tables must go with a new
// number here.
TEST(EraReaders, SignTables) {
    const auto& v = vw::vocabulary();
    EXPECT_EQ(v.PAST_SIGNS.size(), 196u);
    EXPECT_EQ(v.MODERN_SIGNS.size(), 214u);
    EXPECT_EQ(v.STEAM_AGE.size(), 22u);
    EXPECT_EQ(v.MODERN_PAST_WORDS.size(), 26u);
    L steam, shared;
    // The walk follows MODERN_SIGNS, and the vector comparison below depends on that order.
    // Sixteen of the 22 steam words are expected here, so the other six are not modern signs.
    for (const auto& w : v.MODERN_SIGNS) {
        if (v.STEAM_AGE.contains(w)) steam.push_back(w);
        if (v.PAST_SIGNS.contains(w)) shared.push_back(w);
    }
    EXPECT_EQ(steam, (L{"bicycle", "cable", "construction", "factory", "industrial", "locomotive", "locomotives",
                        "machine", "machinery", "railway", "traffic", "train", "tram", "trams", "wheel", "wheels"}));
    // No word may be a sign of both the past and the modern world, or one mention would speak for
    // both sides in era_of.
    EXPECT_TRUE(shared.empty());
    EXPECT_EQ(v.FILMED_AGES, (vw::WordSet{"", "victorian"}));
    EXPECT_EQ(v.OLD_MEDIEVAL.size(), 20u);
    EXPECT_EQ(v.NAME_BREAK_AFTER.size(), 10u);
    EXPECT_EQ(v.NAME_BREAK_BEFORE.size(), 19u);
    EXPECT_EQ(v.VESSEL_WORDS.size(), 18u);
    EXPECT_EQ(v.VERB_CUES.size(), 25u);
}

TEST(EraReaders, YearShapes) {
    const auto& v = vw::vocabulary();
    // old_years is what DATED_YEAR must find and filmed_years what MODERN_YEAR must find in the
    // same text.
    struct Case {
        std::string text;
        L old_years, filmed_years;
    };
    // The two patterns overlap without either containing the other: 1666 and 1838 are dated only,
    // 1839 and 1888 are both, and 1950 is filmed only. The digits must stand alone, so "1840s",
    // "18880" and "21888" give nothing, and "within 1888" shows that "in" has to be a whole word.
    // In a range such as 1850-1860 just the first year is taken.
    const std::vector<Case> cases = {
        {"the winter of 1888", {"1888"}, {"1888"}},
        {"in 1666 the city burned", {"1666"}, {}},
        {"1066 AD and 1500ce", {"1066", "1500"}, {}},
        {"IN THE EARLY 1850 rains", {"1850"}, {"1850"}},
        {"the 1840s", {}, {}},
        {"in 18880", {}, {}},
        {"in 950 and in 1950", {}, {"1950"}},
        {"from 1850-1860", {"1850"}, {"1850"}},
        {"found in 1839, lost in 1838", {"1839", "1838"}, {"1839"}},
        {"within 1888", {}, {}},
        {"21888 AD", {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(years_in(v.DATED_YEAR, c.text), c.old_years) << c.text;
        EXPECT_EQ(years_in(v.MODERN_YEAR, c.text), c.filmed_years) << c.text;
    }
}

TEST(EraReaders, EraOf) {
    struct Case {
        L bodies;
        int min;
        std::string era;
    };
    // Where both sides are present the past needs a clear lead: five legions to one car is the
    // past, while four to one, or five to five, settles nothing. Mentions add up over the bodies,
    // as the two legion sentences show, though the look at a following word stops at the end of a
    // body.
    const std::vector<Case> cases = {
        {{}, 1, ""},
        {{"The river runs past the hills."}, 1, ""},
        // Two distinct signs qualify the past against no modern mention.
        {{"A legion came.", "Then more legions."}, 1, "past"},
        {{times("legion", 5) + " car"}, 1, "past"},
        {{times("legion", 4) + " car"}, 1, ""},
        {{times("legion", 5) + " " + times("car", 5)}, 1, ""},
        // A sign said once counts for nothing under a floor of two.
        {{"a legion, then legions and a car"}, 2, ""},
        {{"the ancient medieval century empire"}, 1, ""},
        // The lexicon knows the emperor; samurai is a sign, not an age word.
        {{times("emperor", 5)}, 1, ""},
        {{times("samurai", 5)}, 1, "past"},
        {{"Viking longships rowed on."}, 1, "past"},
        {{"Egyptian geese flew over the Egyptian geese."}, 1, ""},
        // The Victorians count under the age word whatever follows; once is one mention only.
        {{"The Victorians ate."}, 1, ""},
        {{"The Victorians ate. The Vikings came."}, 1, "past"},
        // A named century takes the steam age out of the modern count.
        {{"Victorian streets in the winter of 1888, with train, traffic and wheels."}, 1, "past"},
        {{"With train, traffic and wheels."}, 1, "modern"},
        {{"The Roman ruins stand among scooters, scooters, taxis, taxis, neon and neon."}, 1, "modern"},
        // The last token of a body is never before a noun.
        {{"We met a Roman", "A ruin"}, 1, ""},
        // Figures of speech, titles in names and names of creatures are no signs.
        {{"like a legion, not legions"}, 1, ""},
        {{"Prince William Sound and Prince William Sound"}, 1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vw::era_of(c.bodies, c.min), c.era) << kv::text::join(" | ", c.bodies) << " min " << c.min;
}

TEST(EraReaders, ModernPast) {
    const L found = {"The tomb was found in 1922."};
    const L dug = {"The Forum was dug out in 1898."};
    // Both scripts hold a single dated year and no other evidence, so these checks show what a
    // year alone can do under different ages and floors.
    for (const L& script : {found, dug}) {
        EXPECT_TRUE(vw::modern_past(script, 1, "victorian"));
        EXPECT_TRUE(vw::modern_past(script, 1, ""));
        // Leaving the age out must give the same answer as the empty age in the check above.
        EXPECT_TRUE(vw::modern_past(script, 1));
        // Under an age outside FILMED_AGES a year is not enough, since it may date the digging up
        // of something far older.
        EXPECT_FALSE(vw::modern_past(script, 1, "roman"));
        EXPECT_FALSE(vw::modern_past(script, 1, "egyptian"));
        EXPECT_FALSE(vw::modern_past(script, 1, "Victorian"));  // compared exactly
        EXPECT_FALSE(vw::modern_past(script, 2));
    }
    // Unlike a year, a word such as "rifle" or "tank" counts even under an age that was never
    // filmed, and the possessive "tank's" still matches.
    EXPECT_TRUE(vw::modern_past({"a rifle"}, 1, "roman"));
    EXPECT_TRUE(vw::modern_past({"the tank's tracks"}, 1, "roman"));
    // Two different words said once each reach the floor of two together. In era_of the floor
    // applies to each sign by itself, so the two minimums must not be treated alike.
    EXPECT_TRUE(vw::modern_past({"a rifle and a trench"}, 2));
    // 1839 is accepted and 1838 refused, the same limit that the MODERN_YEAR cases check.
    EXPECT_TRUE(vw::modern_past({"since 1839"}));
    EXPECT_FALSE(vw::modern_past({"since 1838"}));
    EXPECT_FALSE(vw::modern_past(L{}));
}

TEST(EraReaders, AgeWordAndDemonym) {
    // Both mentions stand in mid-sentence, where the capital means something, and both have a
    // plural noun after them. One such mention is not enough, as the fourth case shows.
    const std::string twice = "We saw, at dawn, Roman soldiers march, and later the Roman soldiers rested.";
    // tail is the expected result of era_tail and demonym that of place_demonym, both for the same
    // bodies and anchor. They may differ: "the Roman market and the Romans" gives an age word but
    // no demonym.
    struct Case {
        L bodies;
        std::string anchor, tail, demonym;
    };
    // The anchor can decide alone, as "Rome at night" does over a body that says nothing, but "the
    // Nile" does not displace a body's Roman. Plurals count with their singular, so viking and
    // saxon tie at three and viking is expected. More evidence can also remove an answer: seven
    // words of knights, castle and sword give "medieval", and two spears on top give nothing.
    const std::vector<Case> cases = {
        {{"Nothing here."}, "Rome at night", "roman", "roman"},
        {{twice}, "", "roman", "roman"},
        {{twice}, "the Nile", "roman", "roman"},
        {{"We saw, at dawn, Roman soldiers march."}, "", "", ""},
        // A capital at the start of a body, a sentence, a quotation or after a CHUNK line says nothing.
        // (said twice, the age word itself still names the age)
        {{"Roman soldiers march. Roman soldiers rest."}, "", "roman", ""},
        {{"They said \"Roman soldiers rest\" and \"Roman soldiers march\""}, "", "roman", ""},
        {{"CHUNK\nRoman soldiers march", "CHUNK\nRoman soldiers rest"}, "", "roman", ""},
        // The anchor's own word is no demonym of its place.
        {{"by the Venetian soldiers, by the Venetian soldiers"}, "Venetian Lagoon", "", ""},
        {{"by the Venetian soldiers, by the Venetian soldiers"}, "", "venetian", "venetian"},
        // A name after a title is a person's.
        {{"with Father Sebastian priests, with Father Sebastian priests"}, "", "", ""},
        {{"with Emperor Julian soldiers, with Emperor Julian soldiers"}, "", "", ""},
        {{"with Sebastian priests, with Sebastian priests"}, "", "sebastian", "sebastian"},
        // A verb after the adjective makes no demonym.
        {{"and the Roman sleeps, and the Roman sleeps"}, "", "roman", ""},
        {{"and the Vikings came"}, "", "viking", ""},
        {{"on a Persian rug"}, "", "", ""},
        {{"the ancient walls"}, "", "ancient", ""},
        {{"viking, viking and vikings, saxon saxon saxon"}, "", "viking", ""},
        {{"knights knights knights castle sword sword sword"}, "", "medieval", ""},
        {{"knights knights knights castle sword sword sword spear spear"}, "", "", ""},
        {{"the Roman market and the Romans"}, "", "roman", ""},
    };
    // The failure message reads bodies[0], so a case in this table needs at least one body; an
    // empty list would be read out of bounds.
    for (const auto& c : cases) {
        EXPECT_EQ(vw::era_tail(c.bodies, c.anchor), c.tail) << c.bodies[0] << " / " << c.anchor;
        EXPECT_EQ(vw::place_demonym(c.bodies, c.anchor), c.demonym) << c.bodies[0] << " / " << c.anchor;
    }
    const std::string three = "in the Roman soldiers, in the Egyptian priests; ";
    // Three copies give Roman and Egyptian three mentions each. Egyptian must win although Roman
    // is met first, so order of mention does not break the tie.
    EXPECT_EQ(vw::_grammar_demonym({three + three + three}), "egyptian");
    // The second Roman opens a sentence and does not count, which leaves one mention, too few for
    // an answer.
    EXPECT_EQ(vw::_grammar_demonym({"A text, the Roman soldiers. Roman soldiers"}), "");
    EXPECT_EQ(vw::_grammar_demonym({}), "");
}

TEST(EraReaders, ExtinctNamesAndMentions) {
    struct Case {
        std::string body;
        L extinct, creatures;
    };
    // Does for number-valued counts what keys does for string maps, again in iteration order.
    auto counted = [](const vw::Counts& c) {
        L out;
        for (const auto& [k, n] : c) out.push_back(k + "=" + std::to_string(n));
        return out;
    };
    // Place names such as Mammoth Cave must add nothing, while "Tyrannosaurus Rex" counts once
    // under its first word. The last case checks that curly quotes and a curly apostrophe do not
    // hide a word: "lions" counts as lion and the plural possessive as mammoth.
    const std::vector<Case> cases = {
        {"We saw Mammoth Cave, Mammoth Hot Springs, Mammoth Lakes and Dinosaur National Monument.", {}, {}},
        {"The Woolly Mammoth roamed.", {"mammoth=1"}, {}},
        {"A Tyrannosaurus Rex hunted.", {"tyrannosaurus=1"}, {}},
        {"It was a Triceratops. A herd came.", {"triceratops=1"}, {}},
        {"Once Placodus has gone.", {"placodus=1"}, {}},
        {"the NASA Mammoth", {"mammoth=1"}, {}},
        {"the Big Mammoth", {}, {}},
        {"cranes and calves, lions \u201cand\u201d mammoths\u2019 tusks", {"mammoth=1"}, {"lion=1"}},
    };
    for (const auto& c : cases) {
        const auto [extinct, creatures] = vw::_extinct_mentions(L{c.body});
        EXPECT_EQ(counted(extinct), c.extinct) << c.body;
        EXPECT_EQ(counted(creatures), c.creatures) << c.body;
    }
    // The second argument is the index of the word being asked about; at index 0 there is no word
    // before it.
    EXPECT_FALSE(vw::_extinct_name(L{"mammoth"}, 0));
    EXPECT_FALSE(vw::_extinct_name(L{"The", "Mammoth"}, 1));  // the sentence's first word is never read
}

TEST(EraReaders, DeepPast) {
    // Three mammoths and two trilobites make five mentions of two names. Two of each, four
    // mentions, fall short in the table below, and so do seven mentions of one name.
    const std::string two_names = "mammoth mammoth mammoth trilobite trilobite";
    struct Case {
        std::string text;
        bool deep;
    };
    // The share is extinct mentions over all creature mentions, and 0.08 itself passes. 5 of 62 is
    // about 0.0806 and passes, 5 of 63 is about 0.0794 and fails, and 8 of 100 sits on the limit.
    // A cave lion supplies the second extinct name that six mammoths lack; a plain lion does not.
    const std::vector<Case> cases = {
        {times("mammoth", 7), false},
        {"mammoth mammoth trilobite trilobite", false},
        {two_names + " " + times("lion", 57), true},  // 5 of 62
        {two_names + " " + times("lion", 58), false},  // 5 of 63
        {two_names + " mammoth mammoth mammoth " + times("lion", 92), true},  // exactly 0.08
        {times("mammoth", 6) + " and a cave lion", true},
        {times("mammoth", 6) + " and a lion", false},
    };
    for (const auto& c : cases) EXPECT_EQ(vw::extinct_topic(L{c.text}), c.deep) << c.text;
    EXPECT_FALSE(vw::extinct_topic(L{}));

    // At three mentions each the later word, cretaceous, is expected, so the first one met does
    // not win a tie.
    EXPECT_EQ(vw::past_tail(L{"jurassic jurassic jurassic cretaceous cretaceous cretaceous"}), "cretaceous");
    EXPECT_EQ(vw::past_tail(L{"prehistoric prehistoric prehistoric prehistoric jurassic jurassic"}), "prehistoric");
    EXPECT_EQ(vw::past_tail(L{"the Jurassic's seas"}), "jurassic");
    // With no age named the answer falls back to "prehistoric" and not to an empty string.
    EXPECT_EQ(vw::past_tail(L{"no age"}), "prehistoric");
    // Capitals and plurals are accepted. The names in the next loop, and the empty string, take
    // the general kind instead.
    for (auto w : {"Velociraptors", "titanosaurs", "plesiosaur", "dinosaur"}) EXPECT_EQ(vw::extinct_kind(w), "dinosaur") << w;
    for (auto w : {"mammoth", "ammonite", "trilobite", ""}) EXPECT_EQ(vw::extinct_kind(w), "prehistoric") << w;
}

TEST(EraReaders, QualifiedAndDeadCreatures) {
    struct Case {
        L bodies;
        int min;
        L qualified;
    };
    // A qualifier must cover at least half of the creature's mentions: giant holds for 3 of 5 and
    // 3 of 6 tortoises, but not for 3 of 7 or 1 of 21. Cave and steppe at two each go to cave, the
    // first met. A full stop between qualifier and creature does not part them, but the end of a
    // body does.
    const std::vector<Case> cases = {
        {{"a giant tortoise " + times("tortoise", 20)}, 1, {}},
        {{times("giant tortoises", 3) + " " + times("tortoise", 2)}, 1, {"tortoise=giant"}},
        {{times("giant tortoises", 3) + " " + times("tortoise", 3)}, 1, {"tortoise=giant"}},
        {{times("giant tortoises", 3) + " " + times("tortoise", 4)}, 1, {}},
        {{"a cave lion"}, 2, {}},
        {{"a cave lion and a cave lion"}, 2, {"lion=cave"}},
        {{"cave lion cave lion steppe lion steppe lion"}, 1, {"lion=cave"}},
        {{"steppe lions steppe lions steppe lions cave lion"}, 1, {"lion=steppe"}},
        {{"cave lion giant lion giant lion giant lion"}, 1, {"lion=giant"}},
        {{"deep in the cave. Lions rest."}, 1, {"lion=cave"}},
        {{"deep in the cave.", "Lions rest."}, 1, {}},
        {{"a woolly mammoth"}, 1, {}},
        {{"a dire wolf, then a cave lion"}, 1, {"wolf=dire", "lion=cave"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(keys(vw::qualified_creatures(c.bodies, c.min)), c.qualified) << c.bodies[0];

    // Two mentions of death are needed by default, so the same sentence given once yields nothing
    // in the next check but one.
    const L died = {"the cave lions died out", "the cave lions died out"};
    EXPECT_EQ(keys(vw::dead_creatures(died)), L{"lion=cave"});
    EXPECT_EQ(keys(vw::dead_creatures(L{"the cave lions died out"})), L{});
    // Three of six lions are cave lions, enough for a qualifier, but a single "died" is too little
    // evidence of death.
    EXPECT_EQ(keys(vw::dead_creatures(L{"cave lion cave lion cave lion died lion lion lion"})), L{});
    EXPECT_EQ(keys(vw::dead_creatures(L{"the cave lions lived", "the cave lions lived"})), L{});
    // Deaths do not help here: "giant" may only mean large, so it does not mark a lost creature as
    // "cave" does.
    EXPECT_EQ(keys(vw::dead_creatures(L{"giant lions died", "giant lions died"})), L{});
    EXPECT_EQ(keys(vw::dead_creatures(L{"cave lions and fossils", "cave lions, a fossil"})), L{"lion=cave"});
    EXPECT_EQ(keys(vw::dead_creatures(L{"cave lions and a skeleton's skull", "cave lions and bones"})),
              L{"lion=cave"});
    // Two bodies that look like evidence still fall short, although "bones" counted in the pair
    // above.
    EXPECT_EQ(keys(vw::dead_creatures(L{"cave lions and a bone", "cave lions: it dies"})), L{});
    EXPECT_EQ(keys(vw::dead_creatures(died, 3)), L{});
}

TEST(EraReaders, VesselsAndFastenings) {
    // The full set of ship parts that vessel_words must return; the loop below expects all four
    // words or none.
    const vw::WordSet parts{"bridge", "bridges", "cabin", "cabins"};
    struct Case {
        std::string text;
        int min;
        bool on_ship;
    };
    // Vessel words must outnumber the river and bridge words against them: six to five passes, six
    // to seven and five to five fail. Four ships with nothing against them are still too few, and
    // the last case has seven under a floor of eight.
    const std::vector<Case> cases = {
        {"ship ship ship ship liner liner river bridge bridge bridge bridges", 1, true},
        {"ship ship ship ship liner liner river bridge bridge bridge bridges bridges bridges", 1, false},
        {"ship ships vessel vessels warship steamship", 1, true},
        {"ship ship ship ship", 1, false},
        {"ship ship ship ship ship river canal canals rivers river", 1, false},
        {"ship ship ship ship ship ship ship", 8, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vw::vessel_words(L{c.text}, c.min), c.on_ship ? parts : vw::WordSet{}) << c.text;

    // stems holds the singular words that the bodies use as something other than an animal, such
    // as a seal on a hatch.
    struct Gasket {
        L bodies;
        int min;
        vw::WordSet stems;
    };
    // The clue may lie across a full stop but not in another body. With two fastenings against two
    // animals the stem is still returned, so a tie goes to the fastening. The bear cases do the
    // same for a verb, known by words before it such as "they", "to" and "cannot".
    const std::vector<Gasket> gaskets = {
        {{"the seals on the domes"}, 1, {"seal"}},
        {{"the seal of the hatch"}, 1, {"seal"}},
        {{"it seals the airlock"}, 1, {"seal"}},
        {{"the seals hauled out"}, 1, {}},
        {{"the seals that bask"}, 1, {"seal"}},
        {{"a seal. The hatch"}, 1, {"seal"}},
        {{"the seal's whiskers"}, 1, {}},
        {{"a seal", "the hatch"}, 1, {}},
        {{"seals the door, seals the hatch, seals hauled out, the seal basks"}, 1, {"seal"}},
        {{"seals the door"}, 2, {}},
        {{"still they bear, to bear fruit, they cannot bear it"}, 1, {"bear"}},
        {{"the bear walks"}, 1, {}},
    };
    for (const auto& g : gaskets)
        EXPECT_EQ(vw::gasket_creatures(g.bodies, g.min), g.stems) << g.bodies[0];
}
