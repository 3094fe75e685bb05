// The reject list's people and made things by world and era, the landform conditionals, and the one form
// of a reject-list entry every entry is read back in.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "common/text.h"
#include "kvbase/visual_words.h"

namespace vw = kvbase::visual_words;
using L = std::vector<std::string>;

namespace {

enum class Form { PLAIN, PHRASE, UNLESS, EXCEPT };

// The entry as the downloader's reject rules read it: lower-case words, a keyword only as the second of
// three words or more.
Form form_of(const std::string& entry) {
    const L words = kv::text::split(entry);
    EXPECT_FALSE(words.empty()) << entry;
    EXPECT_EQ(kv::text::join(" ", words), entry) << "single spaces";
    EXPECT_EQ(kv::text::lower(entry), entry) << "lower case";
    if (words.size() == 1) return Form::PLAIN;
    if (words.size() >= 3 && words[1] == "unless") return Form::UNLESS;
    if (words.size() >= 3 && words[1] == "except") {
        EXPECT_EQ(std::count(words.begin(), words.end(), "@creatures"), 0) << entry;
        return Form::EXCEPT;
    }
    return Form::PHRASE;
}

// Every entry is plain, the phrase "green screen", or "<word> except @past ...".
void expect_world_forms(const L& entries) {
    for (const std::string& e : entries) {
        switch (form_of(e)) {
            case Form::PLAIN:
                break;
            case Form::PHRASE:
                EXPECT_EQ(e, "green screen");
                break;
            case Form::EXCEPT:
                EXPECT_EQ(kv::text::split(e)[2], "@past") << e;
                break;
            case Form::UNLESS:
                ADD_FAILURE() << "an unless entry: " << e;
        }
    }
}

L concat(std::initializer_list<const L*> lists) {
    L out;
    for (const L* l : lists) out.insert(out.end(), l->begin(), l->end());
    return out;
}

bool has(const L& l, const std::string& w) {
    return std::find(l.begin(), l.end(), w) != l.end();
}

vw::SaidSet said(std::initializer_list<std::string_view> words) {
    return vw::SaidSet(words);
}

}  // namespace

TEST(WorldBans, NatureAndTheCosmos) {
    const vw::Vocabulary& v = vw::vocabulary();
    const L nature = vw::world_ban_for();
    const L want = concat({&v.HUMAN_BAN, &v.BUILT_MORE, &v.FANTASY_WORDS, &v.NATURE_CITY_WORDS});
    EXPECT_EQ(nature, want);
    EXPECT_EQ(std::count(nature.begin(), nature.end(), "cgi"), 2);  // HUMAN_BAN lists it twice
    expect_world_forms(nature);
    EXPECT_EQ(vw::human_ban_for(), nature);
    // Every word said: HUMAN_BAN alone; a said built place leaves the nature list.
    EXPECT_EQ(vw::world_ban_for(false, false, "", vw::SaidSet{}, 0), v.HUMAN_BAN);
    EXPECT_FALSE(has(vw::world_ban_for(false, false, "", said({"castles"})), v.BUILT_MORE.front()) &&
                 v.BUILT_MORE.front() == "castle");

    const L cosmos = vw::world_ban_for(false, true, "");
    for (const L* keep_out : {&v.MEDIA_WORDS, &v.SPACE_MADE})
        for (const std::string& w : *keep_out) EXPECT_FALSE(has(cosmos, w)) << w;
    EXPECT_FALSE(has(cosmos, "green screen"));
    EXPECT_TRUE(has(cosmos, "mask") && has(cosmos, "city") && has(cosmos, "astronaut"));
    expect_world_forms(cosmos);

    // A colony: its rooms and its said people leave the list; a said city only with "orbit" said too.
    vw::SaidCounter colony;
    colony.add("colony", 3);
    colony.add("city");
    colony.add("astronauts");
    const L settled = vw::world_ban_for(false, true, "", colony);
    EXPECT_TRUE(has(settled, "green screen"));
    EXPECT_FALSE(has(settled, "astronauts") || has(settled, "room") || has(settled, "window"));
    EXPECT_TRUE(has(settled, "city"));
    colony.add("orbit");
    EXPECT_FALSE(has(vw::world_ban_for(false, true, "", colony), "city"));
    expect_world_forms(settled);
}

TEST(WorldBans, TheHumanWorldOfThePresent) {
    const vw::Vocabulary& v = vw::vocabulary();
    const L present = vw::world_ban_for(true, false, "");
    EXPECT_EQ(vw::world_ban_for(true, true, ""), present);  // the human walk wins over the cosmos
    expect_world_forms(present);
    for (const std::string& w : v.HUMAN_BAN) {
        const std::string& t = v.FAMILY_TREATMENT.at(v.FAMILY_OF.at(w));
        // A lifted word comes back only as a child, flag or mask word of the later steps.
        const bool back = has(v.CHILD_WORDS, w) || has(v.FLAG_WORDS, w) || has(v.MASK_WORDS, w);
        EXPECT_EQ(has(present, w), t != "lifted" || back) << w;
    }
    for (const L* list : {&v.FLAG_WORDS, &v.CHILD_WORDS, &v.MASK_WORDS, &v.FANTASY_WORDS})
        for (const std::string& w : *list) EXPECT_EQ(std::count(present.begin(), present.end(), w), 1) << w;
    // The city views close the list, in character order (no settlement word is said).
    const L views = v.CITY_VIEW_WORDS.sorted();
    EXPECT_TRUE(std::equal(views.rbegin(), views.rend(), present.rbegin()));

    // The persons kept: plain, in HUMAN_BAN order; the children are not appended again.
    const L kept = vw::world_ban_for(true, false, "", vw::SaidSet{}, 1, "", false);
    L persons;
    for (const std::string& e : kept)
        if (v.FAMILY_OF.find(e) != nullptr && *v.FAMILY_OF.find(e) == "persons") persons.push_back(e);
    EXPECT_EQ(persons, v.FAMILY_TABLES.at("persons"));
    for (const std::string& w : v.CHILD_WORDS) EXPECT_EQ(std::count(kept.begin(), kept.end(), w), 1) << w;

    // One sign of a "signs" family drops the whole family; a said castle frees its kind's names.
    const L kitchen = vw::world_ban_for(true, false, "", said({"teapot"}));
    for (const std::string& w : v.FAMILY_TABLES.at("kitchen")) EXPECT_FALSE(has(kitchen, w)) << w;
    const L castle = vw::world_ban_for(true, false, "", said({"castle"}));
    for (const std::string& w : v.BUILT_KINDS[0].second) {
        const std::string* family = v.FAMILY_OF.find(w);
        const bool said_family = family != nullptr && v.FAMILY_TREATMENT.at(*family) == "said";
        const bool more = has(v.MODERN_MORE, w) || has(v.BUILT_MORE, w) || has(v.VESSELS_MORE, w);
        if (said_family || (family == nullptr && more)) {
            EXPECT_FALSE(has(castle, w)) << w;
        } else if (family != nullptr) {
            EXPECT_EQ(has(castle, w), has(present, w)) << w;
        }
    }

    // The modern adjectives: freed by era "modern" or a said mark of the modern age.
    const L modern = vw::world_ban_for(true, false, "modern");
    const L marked = vw::world_ban_for(true, false, "", said({"cars"}));
    for (const std::string& w : v.MODERN_ERA_WORDS) {
        const std::string* family = v.FAMILY_OF.find(w);
        if (family != nullptr && v.FAMILY_TREATMENT.at(*family) != "said") continue;
        EXPECT_FALSE(has(modern, w)) << w;
        if (v.MODERN_MARKS.contains("cars") || v.MODERN_MARKS.contains("car")) {
            EXPECT_FALSE(has(marked, w)) << w;
        }
    }
    // Settlement words said twice keep the city views off; once is too seldom, as is twice under floor 3.
    vw::SaidCounter towns;
    towns.add("town", 2);
    EXPECT_FALSE(has(vw::world_ban_for(true, false, "", towns), "skyline"));
    EXPECT_FALSE(has(vw::world_ban_for(true, false, "", towns, 2), "skyline"));
    EXPECT_TRUE(has(vw::world_ban_for(true, false, "", towns, 3), "skyline"));
    vw::SaidCounter once;
    once.add("town");
    EXPECT_TRUE(has(vw::world_ban_for(true, false, "", once), "skyline"));
    // min_mentions 2 with the counter: a word said once counts as unsaid.
    vw::SaidCounter mask;
    mask.add("mask");
    EXPECT_FALSE(has(vw::world_ban_for(true, false, "", mask), "mask"));
    EXPECT_TRUE(has(vw::world_ban_for(true, false, "", mask, 2), "mask"));
}

TEST(WorldBans, ThePast) {
    const vw::Vocabulary& v = vw::vocabulary();
    const L present = vw::world_ban_for(true, false, "");
    const L past = vw::world_ban_for(true, false, "past");
    expect_world_forms(past);
    for (const std::string& w : v.VISIBLE_PERSONS) {
        const std::string* family = v.FAMILY_OF.find(w);
        if (family != nullptr && v.FAMILY_TREATMENT.at(*family) == "lifted") {
            EXPECT_TRUE(has(past, w + " except @past")) << w;
        }
    }
    EXPECT_TRUE(has(past, "fence except @past wooden timber"));
    EXPECT_TRUE(has(past, "fenced except @past wooden timber"));  // outside HUMAN_BAN: at the very end
    EXPECT_TRUE(past.back().ends_with(" except @past wooden timber")) << past.back();
    EXPECT_TRUE(has(past, "flag except @past"));
    EXPECT_FALSE(has(past, "flag") || has(past, "flags"));
    for (const std::string& w : v.CITY_VIEW_WORDS) EXPECT_TRUE(has(past, w)) << w;
    const L past_marked = vw::world_ban_for(true, false, "past", said({"cars"}));
    for (const std::string& w : v.MODERN_ERA_WORDS) {
        if (has(present, w)) {
            EXPECT_TRUE(has(past_marked, w)) << w;
        }
    }

    // Own persons and places follow "@past" in character order; a said visible person keeps its entry; a
    // said site word comes out nowhere.
    const vw::SaidSet s = said({"weaver", "monk", "woman", "fence", "market", "harbour"});
    const L own = vw::world_ban_for(true, false, "past", s, 1, "Roman");
    // A person is said in any of its forms: the said monk says the monks.
    EXPECT_TRUE(has(own, "woman except @past monk monks weaver weavers"));
    EXPECT_FALSE(std::any_of(own.begin(), own.end(), [](const std::string& e) { return e.rfind("fence ", 0) == 0; }));
    // An ancient age frees no church through a said basilica; the machine age's fittings stay refused.
    const L rome = vw::world_ban_for(true, false, "past", said({"castle", "basilica"}), 1, "roman");
    for (const std::string& w : v.MACHINE_AGE_CALLED) {
        if (has(present, w)) {
            EXPECT_TRUE(has(rome, w)) << w;
        }
    }
}

TEST(LandformConditionals, ByClimate) {
    const L polar = {"ice", "snow", "glacier", "hills", "cliff", "rivers", "tundra", "hills"};
    const L entries = vw::landform_conditionals(polar, {"penguin"}, {"Svalbard"});
    ASSERT_FALSE(entries.empty());
    const std::string tail = vw::_signs_tail("polar", {"penguin"}, {"Svalbard"});
    L heads;
    for (const std::string& e : entries) {
        EXPECT_EQ(form_of(kv::text::lower(e)), Form::UNLESS) << e;
        EXPECT_EQ(e.substr(e.find(" unless ") + 8), tail);
        heads.push_back(e.substr(0, e.find(' ')));
    }
    // The vocabulary's order; rivers says river through its stem; hills half-say the hillside.
    L order;
    for (const std::string& w : vw::vocabulary().LANDFORMS)
        if (has(heads, w)) order.push_back(w);
    EXPECT_EQ(heads, order);
    for (const char* w : {"river", "rivers", "hill", "hills", "cliff", "hillside"}) EXPECT_TRUE(has(heads, w)) << w;
    // min_mentions 2 over the literal words: hills said twice still half-say the hillside; once, not.
    EXPECT_TRUE(has(vw::landform_conditionals(polar, {}, {}, 2), "hillside unless " + vw::_signs_tail("polar")));
    const L literal = {"hills"};
    const L once = vw::landform_conditionals(polar, {}, {}, 2, &literal);
    EXPECT_FALSE(std::any_of(once.begin(), once.end(), [](const std::string& e) { return e.rfind("hillside ", 0) == 0; }));
    EXPECT_TRUE(std::any_of(once.begin(), once.end(), [](const std::string& e) { return e.rfind("cliff ", 0) == 0; }));
    // No tail words beyond the climate's own with no creatures and names.
    EXPECT_EQ(vw::landform_conditionals(polar).front().substr(vw::landform_conditionals(polar).front().find(" unless ") + 8),
              vw::_signs_tail("polar"));

    // Another climate: no half-said landform; its look words never get an entry.
    const L savanna = {"savanna", "acacia", "serengeti", "hills", "grass", "plains", "river"};
    const L warm = vw::landform_conditionals(savanna);
    EXPECT_FALSE(std::any_of(warm.begin(), warm.end(), [](const std::string& e) { return e.rfind("hillside ", 0) == 0; }));
    for (const std::string& w : vw::climate_look("savanna"))
        EXPECT_FALSE(std::any_of(warm.begin(), warm.end(), [&](const std::string& e) { return e.rfind(w + " ", 0) == 0; })) << w;
    // No single climate: no entries.
    EXPECT_TRUE(vw::landform_conditionals({"hills", "river"}).empty());
    EXPECT_TRUE(vw::landform_conditionals({"ice", "snow", "glacier", "desert", "dunes", "sahara", "hills"}).empty());
}
