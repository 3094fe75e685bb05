// The footage rules' first words: what the downloader takes as proof that a page shows this film's place (its
// name, demonym, named places and the settings said often; never the climate's vegetation, the far cosmos
// outside a cosmos film, or the hills around a city), and the broad searches of the place itself.
#include <algorithm>

#include "kvbase/autoplan_planner.h"
#include "kvbase/planner_text.h"
#include "kvbase/reading.h"

namespace kvbase::autoplan::detail {

namespace vw = visual_words;
using planner_text::lowered;
using planner_text::split_ws;
using planner_text::stripped;

namespace {

bool has(const Words& list, std::string_view w) {
    return std::find(list.begin(), list.end(), w) != list.end();
}

void add_once(Words& list, const std::string& w) {
    if (!has(list, w)) list.push_back(w);
}

// A word as the reject lists hold it: plain ASCII, trimmed, lowercase.
std::string cleaned(std::string_view w) {
    return lowered(stripped(ascii_only(w)));
}

// Takes the whole list when it is shorter than count.
Words first_of(const Words& list, std::size_t count) {
    return {list.begin(), list.begin() + static_cast<std::ptrdiff_t>(std::min(count, list.size()))};
}

}  // namespace

bool Planner::rules_apply() const {
    return !settings_all.empty() || !anchor.empty();
}

// True when the stem of each word is a creature's. Blank text is refused first, because all_of
// would accept an empty list. creature_stems must be filled before this is called, which
// habitat_rules does halfway through.
bool Planner::_creature_thing(std::string_view text) const {
    const Words words = split_ws(text);
    if (words.empty()) return false;
    return std::all_of(words.begin(), words.end(),
                       [&](const std::string& w) { return creature_stems.contains(vw::stem(w)); });
}

// Works in stages that feed each other: banned words, the words that prove the place, then the
// searches. It appends to the planner's lists without clearing most of them, so it is meant to run
// once per planner.
void Planner::habitat_rules() {
    const vw::Vocabulary& v = vw::vocabulary();

    // The script's words as the reject lists read them, then the anchor.
    for (const std::string& b : bodies)
        for (std::string& w : vw::fold_compounds(planner_word_matches(lowered(b)))) said_words.push_back(std::move(w));
    if (!anchor.empty()) said_words.push_back(anchor);

    for (const std::string& w : vw::climate_green(said_words)) never.insert(w);
    for (const std::string& w : vw::climate_bans(said_words)) never.insert(w);
    // Outside a space film, cosmos and whole-globe words cannot prove the place.
    if (!space) {
        never.insert_all(v.SPACE_WORDS);
        never.insert_all(v.COSMOS_FAR);
        never.insert_all(v.GLOBAL_WORDS);
    }
    // Tests the stem as well, so a plural is banned along with its singular.
    auto never_by_stem = [&](const std::string& w) { return never.contains(w) || never.contains(vw::stem(w)); };
    for (const std::string& w : settings_all)
        if (!vw::generic_for(w, space) && !never_by_stem(w)) placey.push_back(w);

    // At least two mentions are needed, however low min_mentions is set.
    const long floor = std::max(2L, min_mentions);
    Words places;
    if (human) {
        for (const std::string& w : human_places)
            if (!v.HUMAN_ZONE_ONLY.contains(w) && w != anchor) places.push_back(w);
        Words named_list;
        // Looks at the top three ranked places; the anchor is skipped but still uses up one of the
        // three.
        for (std::size_t i = 0; i < ranked_places.size() && i < 3; ++i) {
            const vw::RankedPlace& r = ranked_places[i];
            if (r.name == anchor) continue;
            named_list.push_back(r.name);
            // All names kept here become searches through at_named, but only those said often
            // enough or widely known become proof through inside.
            if (r.mentions >= floor || vw::known_name(r.name)) inside.push_back(r.name);
        }
        Words proper_places, kinds;
        for (const std::string& w : places) (proper_set.contains(w) ? proper_places : kinds).push_back(w);
        proper_places = first_of(proper_places, 4);
        if (!demonym.empty()) extra_must.push_back(demonym);
        extra_must.insert(extra_must.end(), inside.begin(), inside.end());
        extra_must.insert(extra_must.end(), proper_places.begin(), proper_places.end());
        if (!land.empty() && !has(extra_must, land)) extra_must.push_back(land);
        if (!demonym.empty()) at_named.push_back(demonym);
        at_named.insert(at_named.end(), named_list.begin(), named_list.end());
        at_named.insert(at_named.end(), proper_places.begin(), proper_places.end());
        built_kinds = first_of(kinds, 4);
    }

    propers_must = first_of(place_propers, 2);
    placey_must = first_of(placey, 10);
    // For a human place the two lists above are rebuilt with a mention floor, so a word said once
    // proves nothing.
    if (human) {
        for (const std::string& w : human_places) built_said += whole.get(w);
        for (const std::string& w : settings_all)
            if (anchorable(w)) land_said += whole.get(w);
        // A tie counts as land: 9 built mentions against 9 of landforms leave this false.
        built_place = built_said > land_said;
        propers_must.clear();
        for (const std::string& w : place_propers)
            if (whole.get(w) >= floor && propers_must.size() < 2) propers_must.push_back(w);
        // Leading names that missed the floor are still searched at the place, though they are no
        // proof.
        for (const std::string& w : first_of(place_propers, 2))
            if (!has(propers_must, w)) at_named.push_back(w);
        placey_must.clear();
        for (const std::string& w : placey)
            if (whole.get(w) >= floor && placey_must.size() < 10) placey_must.push_back(w);
    }
    if (orbiting) {
        placey_must.clear();
        for (const std::string& w : placey)
            if (v.COSMOS_SETTING.contains(w) && placey_must.size() < 10) placey_must.push_back(w);
        // Changes settings_all itself, so the searches built further down keep to cosmos settings
        // too.
        std::erase_if(settings_all, [&](const std::string& w) { return !v.COSMOS_SETTING.contains(w); });
    }

    Words sources;
    if (!anchor.empty()) sources.push_back(anchor);
    if (!phenomenon.empty()) sources.push_back(phenomenon);
    for (const Words* list : {&extra_must, &placey_must, &propers_must})
        sources.insert(sources.end(), list->begin(), list->end());
    for (const std::string& w : sources) {
        const std::string c = cleaned(w);
        if (!c.empty()) add_once(proved_words, c);
    }
    // Around a city the landforms stay in proved_words but are kept out of must. The anchor and
    // the phenomenon are taken off the list again, since they prove the place whatever their kind.
    if (human && built_place) {
        for (const Words* list : {&placey_must, &propers_must})
            for (const std::string& w : *list) landforms_own.insert(w);
        landforms_own.erase(anchor);
        landforms_own.erase(phenomenon);
    }
    for (const std::string& w : proved_words)
        if (!landforms_own.contains(w)) must.push_back(w);

    // With a reading of this very place, its things decide what proves it; no creature ever does.
    const bool read_anchor = reading != nullptr && !read_place.empty() && anchor == read_place;
    // Has to come before the calls to _creature_thing below, which read this set.
    for (const std::string& w : creatures_all) creature_stems.insert(vw::stem(w));
    for (const std::string& w : v.CREATURES) creature_stems.insert(vw::stem(w));
    if (read_anchor) {
        WordSet bare_set;
        bare_set.insert(anchor);
        for (const std::string& w : read_things) bare_set.insert(w);
        // First drops what the reading does not name; the loop after it adds the reading's own
        // things that were missing.
        std::erase_if(must, [&](const std::string& w) {
            return !bare_set.contains(w) && !bare_set.contains(vw::stem(w));
        });
        Words candidates{anchor};
        candidates.insert(candidates.end(), read_things.begin(), read_things.end());
        for (const std::string& w : candidates) {
            if (w.empty() || has(must, w) || never_by_stem(w) || vw::generic_for(w, space)) continue;
            if (w != anchor && _creature_thing(w)) continue;
            must.push_back(w);
        }
        // Rebuilt to put the anchor first, even if the filter above removed it, and to drop
        // creatures. The insert at begin() + 1 below relies on that first entry.
        Words ordered{anchor};
        for (const std::string& w : must)
            if (w != anchor && !_creature_thing(w)) ordered.push_back(w);
        must = std::move(ordered);
        // When the anchor is the title phrase, its last word also counts as proof: "pacific ocean"
        // adds "ocean" in second place.
        if (!title_phrase.empty() && anchor == title_phrase) {
            const Words parts = split_ws(anchor);
            head_ = parts.empty() ? std::string() : parts.back();
            if (!has(must, head_)) must.insert(must.begin() + 1, head_);
        }
    }
    // Added after the reading's filter, which would otherwise remove the words the reading does
    // not name.
    if (deep_sea) {
        for (const std::string& w : v.DEEP_LOOK) add_once(must, w);
        for (const std::string& w : v.SEA_LOOK) add_once(must, w);
    }

    // The habitat searches: the place, its named places and settings at the place, its plain settings.
    if (!human)
        for (const std::string& w : settings_all)
            if (!v.GENERIC_WORDS.contains(w) && !v.MATERIAL_WORDS.contains(w) && bare.size() < 6) bare.push_back(w);
    Words at_sources;
    if (!phenomenon.empty()) at_sources.push_back(phenomenon);
    for (const Words& list : {first_of(at_named, 4), built_kinds, first_of(settings_all, 6)})
        at_sources.insert(at_sources.end(), list.begin(), list.end());
    const Words anchor_words = split_ws(anchor);
    // Skips words already in the anchor, so a search does not say them twice.
    for (const std::string& w : at_sources)
        if (!w.empty() && w != anchor && !has(anchor_words, w)) at_place.push_back(anchored({w}, anchor));
    if (read_anchor) {
        Words read_first;
        for (const std::string& t : first_of(read_things, 4))
            if (t != anchor && !_creature_thing(t)) read_first.push_back(anchored({t}, anchor));
        // The reading's things go ahead of the settings found by counting.
        at_place.insert(at_place.begin(), read_first.begin(), read_first.end());
    }
    // This order is the order of the searches: anchor, deep look, settings at the place, bare
    // settings, sea look. When two clean to the same text, the earlier one keeps its place.
    Words search_sources;
    if (!anchor.empty()) search_sources.push_back(anchor);
    if (deep_sea) search_sources.insert(search_sources.end(), v.DEEP_LOOK.begin(), v.DEEP_LOOK.end());
    search_sources.insert(search_sources.end(), at_place.begin(), at_place.end());
    search_sources.insert(search_sources.end(), bare.begin(), bare.end());
    if (deep_sea) search_sources.insert(search_sources.end(), v.SEA_LOOK.begin(), v.SEA_LOOK.end());
    for (const std::string& w : search_sources) {
        const std::string c = cleaned(w);
        if (!c.empty()) add_once(habitat, c);
    }

    // The reading's library: its names that the title keeps, as searches at the place.
    if (reading != nullptr && !space && !deep_earth && !deep_sea) {
        const Json& library = field(reading, "library");
        std::string title = field_text(reading, "title");
        // A reading without a title falls back on the film's topic for choosing the library names.
        if (title.empty()) title = topic;
        lib_names = reading::library_for(library.is_array() ? library : Json::array(), title);
    }
    lib = library_terms(Json(lib_names), anchor);
    // Library terms move to the front, and a search that equals one of them is dropped from the
    // rest.
    if (!lib.empty()) {
        Words joined = lib;
        for (const std::string& h : habitat)
            if (!has(lib, h)) joined.push_back(h);
        habitat = std::move(joined);
    }
}

}  // namespace kvbase::autoplan::detail
