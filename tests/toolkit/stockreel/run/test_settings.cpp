/*
 * Pins the built-in lists and tables: the default zones, the general sentence, the libraries with
 * their licences and search limits, and the words of each world's look. Much of it is checked by
 * place as well as by content, so moving an entry fails as surely as changing it. The zones and
 * the general sentence are handed out as copies a caller may change.
 */
#include "toolkit/stockreel/core/settings.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "toolkit/stockreel/rules/vocab_rules.h"

using namespace stockreel;

namespace {

TEST(Settings, TheDefaultZonesAreAFreshCopyEachCall) {
    std::vector<Theme> themes = default_themes();
    // An ASSERT, because the checks below index into the list and would read past the end of a
    // shorter one.
    ASSERT_EQ(themes.size(), 16u);
    EXPECT_EQ(themes.front().name, "floodplain_dusk");
    EXPECT_EQ(themes.front().queries,
              (std::vector<std::string>{"okavango sunset", "flooded plain africa", "african sunset water",
                                        "wetland dusk", "delta sunset"}));
    EXPECT_EQ(themes[10].name, "milky_way");
    EXPECT_EQ(themes.back().name, "morning_delta");
    EXPECT_EQ(themes.back().queries.back(), "reeds wind morning");
    std::set<std::string> names;
    for (const auto& t : themes) {
        EXPECT_EQ(t.queries.size(), 5u) << t.name;
        names.insert(t.name);
    }
    EXPECT_EQ(names.size(), themes.size());
    // Spoils this copy inside and out; the next two calls must still give the full list.
    themes[0].queries.clear();
    themes.pop_back();
    EXPECT_EQ(default_themes().size(), 16u);
    EXPECT_EQ(default_themes()[0].queries.size(), 5u);

    std::vector<std::string> general = general_sentence();
    EXPECT_EQ(general,
              (std::vector<std::string>{"landscape at dusk", "night landscape", "night sky", "clouds at dusk",
                                        "misty landscape", "calm water at dusk", "horizon at sunset"}));
    general.clear();
    EXPECT_EQ(general_sentence().size(), 7u);
}

TEST(Settings, LibrariesLicencesAndPacing) {
    ASSERT_EQ(SOURCES.size(), 3u);
    for (const auto& s : SOURCES) {
        EXPECT_FALSE(s.attrib) << s.source;
        EXPECT_NE(s.licence.find(", read 2 Sep 2026)"), std::string_view::npos) << s.source;
    }
    EXPECT_TRUE(SOURCES[0].licence.starts_with(
        "Pexels License - free for commercial use, no attribution required ("));
    EXPECT_TRUE(SOURCES[2].licence.ends_with(
        "OFF by default: licence clean, corpus unfit - see the note above commons()"));
    // The two tables run in step: the same index must mean the same library in both.
    for (std::size_t i = 0; i < FETCHER_NAMES.size(); ++i) EXPECT_EQ(SOURCES[i].source, FETCHER_NAMES[i]);
    EXPECT_EQ(PACE_LIMIT[0].family, "pexels");
    EXPECT_EQ(PACE_LIMIT[0].limit, 200);
    EXPECT_EQ(PACE_LIMIT[0].window, 3600.0);
    // The table keeps the %d unfilled; the number that belongs there is the limit, 200 in this
    // row.
    EXPECT_EQ(PACE_LIMIT[0].name, "Pexels' hour of %d searches");
    EXPECT_EQ(PACE_LIMIT[1].family, "pixabay");
    EXPECT_EQ(PACE_LIMIT[1].limit, 100);
    EXPECT_EQ(PACE_LIMIT[1].window, 60.0);
    EXPECT_EQ(PACE_LIMIT[1].name, "Pixabay's minute of %d searches");
    for (const auto& [source, family] : PACE_FAMILY) EXPECT_TRUE(source.starts_with(family)) << source;

    struct Case {
        const char* licence;
        bool free;
    };
    // Letter case does not matter, and pd must stand as a word: "pd-old" and "pd old" are free,
    // "pdf-licence" is not. CC0 and cc-zero both pass, while CC BY-SA, which asks for attribution,
    // does not.
    const Case cases[] = {{"CC0", true},          {"Public domain", true}, {"pd-old", true},
                          {"PD", true},           {"pd old", true},        {"CC BY-SA 4.0", false},
                          {"pdf-licence", false}, {"cc-zero", true},       {"", false}};
    for (const auto& c : cases) EXPECT_EQ(COMMONS_FREE().search(c.licence).has_value(), c.free) << c.licence;
}

TEST(Settings, WorldLooksAreOrderedLists) {
    struct Case {
        const char* world;
        std::size_t size;
        const char* first;
        const char* last;
    };
    const Case cases[] = {{"cosmos", 22, "space", "rover"},
                          {"deep sea", 20, "underwater", "submersible"},
                          {"deep earth", 14, "lava", "geothermal"},
                          {"under", 35, "underground", "tube"}};
    // The loop runs over WORLD_LOOK but indexes cases, so a fifth world has to stop here before it
    // reads past the four rows.
    ASSERT_EQ(WORLD_LOOK.size(), 4u);
    for (std::size_t i = 0; i < WORLD_LOOK.size(); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(WORLD_LOOK[i].world, c.world);
        const auto look = world_look(c.world);
        ASSERT_EQ(look.size(), c.size) << c.world;
        EXPECT_EQ(look.front(), c.first);
        EXPECT_EQ(look.back(), c.last);
        // A set drops repeats, so equal sizes mean that no word is listed twice.
        EXPECT_EQ(std::set<std::string_view>(look.begin(), look.end()).size(), look.size()) << c.world;
    }
    // An unknown or empty world name gives an empty look, not an error.
    EXPECT_TRUE(world_look("nature").empty());
    EXPECT_TRUE(world_look("").empty());
    // The strong surface words are part of the full set, so a word added to the strong ones must
    // go into UNDER_ABOVE too.
    for (std::string_view w : UNDER_STRONG_ABOVE) EXPECT_TRUE(UNDER_ABOVE.contains(w)) << w;
}

}  // namespace
