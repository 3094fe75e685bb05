// The footage rules' first words: what the downloader takes as proof that a page shows this film's place (its
// name, demonym, named places and the settings said often; never the climate's vegetation, the far cosmos
// outside a cosmos film, or the hills around a city), and the broad searches of the place itself.
#include <algorithm>

#include "kvbase/autoplan/planner.h"
#include "kvbase/planner_text.h"
#include "kvbase/reading.h"
#include "kvbase/searches.h"

namespace kvbase::autoplan::detail {

namespace vw = visual_words;
using planner_text::az_runs;
using planner_text::join;
using planner_text::lowered;
using planner_text::split_ws;
using planner_text::stripped;

namespace {

// A word as the reject lists hold it: plain ASCII, trimmed, lowercase.
std::string cleaned(std::string_view w) {
    // The result can be empty, for instance for a blank word, so callers test it before adding it
    // to a list.
    return lowered(stripped(ascii_only(w)));
}

Words first_of(const Words& list, std::size_t count) {
    // The smaller of the two counts keeps the range inside the list: asking for 4 of 2 words
    // returns both.
    return {list.begin(), list.begin() + static_cast<std::ptrdiff_t>(std::min(count, list.size()))};
}

}  // namespace

bool Planner::rules_apply() const {
    // One setting or an anchor is enough; with neither there is nothing that could prove a place.
    return !settings_all.empty() || !anchor.empty();
}

bool Planner::_creature_thing(std::string_view text) const {
    // Each word must be a creature's, so "leopard seal" can pass while "bear cave" fails on "cave"
    // unless that is a creature stem too. An empty text passes, as all_of holds for an empty
    // range.
    const Words words = split_ws(text);
    return std::all_of(words.begin(), words.end(),
                       [&](const std::string& w) { return creature_stems.contains(vw::stem(w)); });
}

// This builds the lists in stages: the words said, the words never allowed, the proof in `must`,
// then the searches in `habitat`. It reads `phenomenon` and the rebuilt settings, so it has to
// follow `cards`, and `ban_lists` goes on from its results.
void Planner::habitat_rules() {
    const vw::Vocabulary& v = vw::vocabulary();

    // The script's words as the reject lists read them, then the anchor.
    for (const std::string& b : bodies)
        for (std::string& w : vw::fold_compounds(planner_word_matches(lowered(b))))
            said_words.push_back(std::move(w));
    if (!anchor.empty()) said_words.push_back(anchor);

    for (const std::string& w : vw::climate_green(said_words)) never.insert(w);
    for (const std::string& w : vw::climate_bans(said_words)) never.insert(w);
    if (!space) {
        never.insert_all(v.SPACE_WORDS);
        never.insert_all(v.COSMOS_FAR);
        never.insert_all(v.GLOBAL_WORDS);
    }
    // Both the word and its stem are tried, so a plural is held back when the list has the
    // singular.
    auto never_by_stem = [&](const std::string& w) {
        return never.contains(w) || never.contains(vw::stem(w));
    };
    for (const std::string& w : settings_all)
        if (!vw::generic_for(w, space) && !never_by_stem(w)) placey.push_back(w);

    // A place needs two mentions at the least: min_mentions of 1 gives a floor of 2, and 3 stays
    // 3.
    const long floor = std::max(2L, min_mentions);
    Words places;
    if (human) {
        for (const std::string& w : human_places)
            if (!v.HUMAN_ZONE_ONLY.contains(w) && w != anchor) places.push_back(w);
        Words named_list;
        // The anchor is skipped but still uses up one of the three ranks, so the list then gets
        // two names at most. A name said too seldom is still searched for, but becomes proof only
        // if it is a known one.
        for (std::size_t i = 0; i < ranked_places.size() && i < 3; ++i) {
            const vw::RankedPlace& r = ranked_places[i];
            if (r.name == anchor) continue;
            named_list.push_back(r.name);
            if (r.mentions >= floor || vw::known_name(r.name)) inside.push_back(r.name);
        }
        Words proper_places, kinds;
        // Proper names and kinds of place part ways here: up to four names can prove the place,
        // while the kinds serve as searches through `built_kinds`.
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
    // A human film asks more of its proof: a setting or name must be said `floor` times in the
    // whole script, where other films take the first ones listed.
    if (human) {
        for (const std::string& w : human_places) built_said += whole.get(w);
        for (const std::string& w : settings_all)
            if (anchorable(w)) land_said += whole.get(w);
        // The places people built must be said more often than the land around them; at equal
        // counts the film is not treated as a built place.
        built_place = built_said > land_said;
        propers_must.clear();
        for (const std::string& w : place_propers)
            if (whole.get(w) >= floor && propers_must.size() < 2) propers_must.push_back(w);
        // A name among the first two that was said too seldom to prove the place is moved to the
        // searches and so not lost.
        for (const std::string& w : first_of(place_propers, 2))
            if (!has(propers_must, w)) at_named.push_back(w);
        placey_must.clear();
        for (const std::string& w : placey)
            if (whole.get(w) >= floor && placey_must.size() < 10) placey_must.push_back(w);
    }
    if (orbiting) {
        // In orbit the landscape proves nothing, so the list is made anew from cosmos settings.
        // `settings_all` is thinned as well, which keeps the rest out of the habitat searches
        // below.
        placey_must.clear();
        for (const std::string& w : placey)
            if (v.COSMOS_SETTING.contains(w) && placey_must.size() < 10) placey_must.push_back(w);
        std::erase_if(settings_all, [&](const std::string& w) { return !v.COSMOS_SETTING.contains(w); });
    }

    // The order here becomes the order of the proof: anchor, phenomenon, then the extra names,
    // settings and proper names. Later steps take words from the front.
    Words sources;
    if (!anchor.empty()) sources.push_back(anchor);
    if (!phenomenon.empty()) sources.push_back(phenomenon);
    for (const Words* list : {&extra_must, &placey_must, &propers_must})
        sources.insert(sources.end(), list->begin(), list->end());
    for (const std::string& w : sources) {
        const std::string c = cleaned(w);
        if (!c.empty()) add_once(proved_words, c);
    }
    // In a film of a built place, the settings around it must not prove a page by themselves. The
    // anchor and the phenomenon are taken back out, so they still can.
    if (human && built_place) {
        for (const Words* list : {&placey_must, &propers_must})
            for (const std::string& w : *list) landforms_own.insert(w);
        landforms_own.erase(anchor);
        landforms_own.erase(phenomenon);
    }
    // `proved_words` keeps the landforms that `must` leaves out, so the ban lists still treat them
    // as belonging to this place.
    for (const std::string& w : proved_words)
        if (!landforms_own.contains(w)) must.push_back(w);

    // With a reading of this very place, its things decide what proves it; no creature ever does.
    const bool read_anchor = reading != nullptr && !read_place.empty() && anchor == read_place;
    if (read_anchor) {
        // The stems must be in place before the first call of `_creature_thing` below, which looks
        // nowhere else.
        for (const std::string& w : creatures_all) creature_stems.insert(vw::stem(w));
        for (const std::string& w : v.CREATURES) creature_stems.insert(vw::stem(w));
        WordSet bare_set;
        bare_set.insert(anchor);
        for (const std::string& w : read_things) bare_set.insert(w);
        // Proof that the reading did not see is removed, with a word kept if it or its stem is the
        // anchor or one of the things read.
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
        // Rebuilding puts the anchor in front and drops creatures that were in `must` before. The
        // insertion at begin() + 1 below relies on that first entry being there.
        Words ordered{anchor};
        for (const std::string& w : must)
            if (w != anchor && !_creature_thing(w)) ordered.push_back(w);
        must = std::move(ordered);
        // A title phrase used as anchor is rarely written out in full on a page, so its last word
        // counts as well: "hidden valley" also brings in "valley", right behind the anchor.
        if (!title_phrase.empty() && anchor == title_phrase) {
            const Words parts = split_ws(anchor);
            head_ = parts.empty() ? std::string() : parts.back();
            if (!has(must, head_)) must.insert(must.begin() + 1, head_);
        }
    }
    if (deep_sea) {
        for (const std::string& w : v.DEEP_LOOK) add_once(must, w);
        for (const std::string& w : v.SEA_LOOK) add_once(must, w);
    }

    // The habitat searches: the place, its named places and settings at the place, its plain settings.
    if (!human)
        for (const std::string& w : settings_all)
            if (!v.GENERIC_WORDS.contains(w) && !v.MATERIAL_WORDS.contains(w) && bare.size() < 6)
                bare.push_back(w);
    // What is joined to the anchor comes in order of worth: the phenomenon, up to four names, the
    // built kinds, up to six settings.
    Words at_sources;
    if (!phenomenon.empty()) at_sources.push_back(phenomenon);
    for (const Words& list : {first_of(at_named, 4), built_kinds, first_of(settings_all, 6)})
        at_sources.insert(at_sources.end(), list.begin(), list.end());
    // A word the anchor already holds is skipped, so "valley" is not searched for at "hidden
    // valley".
    const Words anchor_words = split_ws(anchor);
    for (const std::string& w : at_sources)
        if (!w.empty() && w != anchor && !has(anchor_words, w)) at_place.push_back(anchored({w}, anchor));
    if (read_anchor) {
        // The reading's things go before the other searches at the place. The limit of four is
        // applied first, so creatures among those four leave fewer searches.
        Words read_first;
        for (const std::string& t : first_of(read_things, 4))
            if (t != anchor && !_creature_thing(t)) read_first.push_back(anchored({t}, anchor));
        at_place.insert(at_place.begin(), read_first.begin(), read_first.end());
    }
    // The order is that of the final list, and add_once keeps the first of two equal searches, so
    // a repeat further back doesn't move one that stands earlier.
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
        // A reading without a title of its own is measured against the film's topic.
        std::string title = field_text(reading, "title");
        if (title.empty()) title = topic;
        lib_names = reading::library_for(library.is_array() ? library : Json::array(), title);
    }
    lib = library_terms(Json(lib_names), anchor);
    if (!lib.empty()) {
        // The library's terms move to the front, and a habitat search that repeats one of them is
        // dropped.
        Words joined = lib;
        for (const std::string& h : habitat)
            if (!has(lib, h)) joined.push_back(h);
        habitat = std::move(joined);
    }
}

long Planner::said_count(std::string_view w) const {
    // All forms of the word are counted together, so a plural in the script counts for the
    // singular asked about.
    return vw::_mentions(raw_counts, vw::_forms_of(w), min_mentions);
}

bool Planner::_unnamed(std::string_view w, long floor) const {
    // A word that proves the place counts as named however seldom it is said. Otherwise the
    // stricter limit holds: with min_mentions 2 and a floor of 1, two mentions are needed.
    // `must_forms` must be filled before this is called.
    if (has(proved_words, w) || must_forms.contains(vw::stem(w))) return false;
    return said_count(w) < std::max(min_mentions, floor);
}

void Planner::ban_lists() {
    const vw::Vocabulary& v = vw::vocabulary();

    // The library's words prove the place and its first searches lead every zone; so do the title's lands.
    if (!lib.empty()) {
        // Words of one or two letters are left out because they would match nearly any page.
        for (const std::string& term : lib)
            for (const std::string& w : split_ws(term))
                if (w.size() >= 3) add_once(must, w);
        for (Json& z : zones) {
            // The new list is built aside because `own` points into the zone's old one, which is
            // overwritten at the end. The zone's other searches follow the library's three, and
            // entries that are not strings are kept.
            Json queries = Json::array();
            for (const std::string& t : first_of(lib, 3)) queries.push_back(t);
            const Json* own = z.contains("queries") ? &z["queries"] : nullptr;
            if (own != nullptr && own->is_array())
                for (const Json& q : *own)
                    if (!q.is_string() || !has(lib, q.get<std::string>())) queries.push_back(q);
            z["queries"] = std::move(queries);
        }
    }
    if (!space && !deep_earth && !deep_sea)
        for (const std::string& w : vw::title_lands(topic))
            if (!has(must, w) && !never.contains(w)) must.push_back(w);

    // The creatures that sign a page as this film's; in the deep past the living ones, then the extinct.
    creature_signs = first_of(creatures_all, 40);
    // Each group has its own limit of 40, so a long list of living creatures cannot push out the
    // extinct ones.
    if (deep_past) {
        Words living, extinct;
        for (const std::string& w : creatures_all) (vw::is_extinct(w) ? extinct : living).push_back(w);
        creature_signs = first_of(living, 40);
        for (const std::string& w : first_of(extinct, 40)) creature_signs.push_back(w);
    }

    // The settings the reading's scenes say often enough, each as often as they say it.
    if (!read_scenes_raw.empty()) {
        const WordSet said_all = searches::said_set(bodies);
        Counts scene_count;
        for (const auto& [c, raw] : read_scenes_raw) {
            // A scene already worked out for a card is used again; one that gave nothing, or was
            // not worked out, is derived here from the raw text.
            const std::string* kept = read_scenes.find(c);
            const std::string usable =
                kept != nullptr && !kept->empty() ? *kept : searches::scene_of(raw, anchor, said_all, space);
            for (const std::string& w : split_ws(usable))
                if (vw::visual_class(w) == "setting") scene_count.add(w);
        }
        // Sorting by word fixes the order of the output. With min_mentions 2, cave three times and
        // lake once add "cave" three times and no "lake".
        std::vector<Counts::Entry> sorted(scene_count.begin(), scene_count.end());
        std::sort(sorted.begin(), sorted.end());
        for (const auto& [w, k] : sorted)
            if (k >= min_mentions)
                for (long i = 0; i < k; ++i) scene_said.push_back(w);
    }

    // Landforms, the climate's unsaid words and the place's exceptions.
    Words with_scenes = said_words;
    // The scenes' settings join both lists, so a landform that is seen in the pictures counts as
    // said and is not banned for being missing from the script.
    with_scenes.insert(with_scenes.end(), scene_said.begin(), scene_said.end());
    Words literal = literal_words;
    literal.insert(literal.end(), scene_said.begin(), scene_said.end());
    landform_bans = vw::landform_bans(with_scenes, min_mentions, &literal);
    std::tie(unsaid_plain, unsaid_cond) =
        vw::climate_unsaid(said_words, creature_signs, min_mentions, place_signs);
    std::tie(except_plain, excepts) =
        vw::place_except(said_words, landform_bans, &literal, min_mentions, proved_words,
                         human ? &placey : nullptr, place_signs, creature_signs);
    // The exceptions are made from the plain landform bans, so they are worked out first. Once
    // there are any, they take over and the plain bans are cleared.
    if (!except_plain.empty() || !excepts.empty()) landform_bans.clear();

    // The conditional entries, less those whose banned word is banned plainly or proves the place.
    for (const std::string& w : proved_words) {
        must_forms.insert(w);
        must_forms.insert(vw::stem(w));
    }
    Words candidates = vw::climate_unless(said_words, creature_signs, place_signs);
    for (const Words& list :
         {vw::landform_conditionals(said_words, creature_signs, place_signs, min_mentions, &literal),
          unsaid_cond, excepts})
        candidates.insert(candidates.end(), list.begin(), list.end());
    for (const std::string& e : candidates) {
        // An entry's first word is the banned one and the rest is its condition, so in "glacier
        // except alps" it is "glacier" that is tested.
        const Words parts = split_ws(e);
        const std::string head = parts.empty() ? std::string() : parts.front();
        if (has(landform_bans, head) || has(unsaid_plain, head) || must_forms.contains(head) ||
            must_forms.contains(vw::stem(head)))
            continue;
        conditionals.push_back(e);
    }
    Words named_words = said_words;
    // Words whose stem is in `gaskets` are taken out of a copy, so `said_words` stays whole for
    // the counts below.
    if (!gaskets.empty())
        std::erase_if(named_words, [&](const std::string& w) { return gaskets.contains(vw::stem(w)); });
    creature_rules = vw::creature_conditionals(named_words, creature_signs, min_mentions);

    // The cosmos: what a cosmos film never names stays off its pages; elsewhere the far cosmos and the globe.
    if (space) {
        // This is a copy, so the vocabulary is left alone. The earth joins the bodies that must be
        // named; the moon is judged apart below through its adjectives, and the sun is not banned
        // here.
        WordSet bodies_set = v.SPACE_BODIES;
        bodies_set.insert("earth");
        bodies_set.erase("moon");
        bodies_set.erase("sun");
        for (const std::string& b : bodies_set)
            if (_unnamed(b, vw::BODY_MENTIONS)) cosmos_rules.push_back(b);
        std::vector<std::pair<std::string, const Words*>> adjectives;
        for (const auto& [body, list] : v.BODY_ADJECTIVES) adjectives.emplace_back(body, &list);
        // The vocabulary's own order is not relied on; sorting by body name gives the same rules
        // on each run.
        std::sort(adjectives.begin(), adjectives.end());
        for (const auto& [body, list] : adjectives) {
            // The moon also counts as named when the script's moon is the earth's own, even if it
            // proves nothing. Other bodies need their mentions.
            const bool body_named =
                body == "moon" ? has(proved_words, "moon") || must_forms.contains(vw::stem("moon")) ||
                                     vw::moon_is_earths(vw::Bodies(bodies), raw_counts, min_mentions)
                               : !_unnamed(body, vw::BODY_MENTIONS);
            if (!body_named) cosmos_rules.insert(cosmos_rules.end(), list->begin(), list->end());
        }
        for (const std::string& w : v.COSMOS_THINGS) {
            // A settled cosmos film may show craft that its script doesn't mention.
            if (settled && v.COSMOS_CRAFT.contains(w)) continue;
            if (_unnamed(w, 1)) cosmos_rules.push_back(w);
        }
        // Spaces around text and phrase make whole words match: "star dust" is not found in "star
        // dusty", and a phrase at either end of the script still is.
        const std::string said_text = " " + join(az_runs(lowered(join(bodies)))) + " ";
        for (const std::string& ph : v.COSMOS_THING_PHRASES)
            if (said_text.find(" " + ph + " ") == std::string::npos) cosmos_rules.push_back(ph);
    } else {
        // Up to ten words of proof form the condition, without far cosmos words, which would
        // excuse the very pages meant to be barred. "landscape" fills in so that the condition is
        // not empty.
        Words signs;
        for (const std::string& w : proved_words)
            if (!vw::cosmos_far(w) && signs.size() < 10) signs.push_back(w);
        if (signs.empty()) signs.push_back("landscape");
        const std::string tail = join(signs);
        // A far word the script says often enough is banned with a way out, as "galaxy except
        // desert dune"; one said less is banned outright.
        for (const std::string& w : v.COSMOS_FAR)
            cosmos_rules.push_back(said_count(w) >= min_mentions ? w + " except " + tail : w);
        cosmos_rules.push_back("globe");
    }

    // The world under ground or under the sea never shows the open air.
    if (!space && !deep_earth && !deep_sea) {
        // One word for a world below, in the anchor, the read place, the scenes or the first four
        // words of proof, is enough to set the flag.
        Words scenes;
        for (const auto& [c, s] : read_scenes) scenes.push_back(s);
        const std::string text =
            anchor + " " + read_place + " " + join(scenes) + " " + join(first_of(must, 4));
        for (const std::string& w : split_ws(text))
            if (v.UNDER_WORDS.contains(w)) under = true;
    }
    // A surface word escapes the ban if it proves the place or the script says it min_mentions
    // times.
    auto surface = [&](const Words& first, const Words& second) {
        for (const Words* list : {&first, &second})
            for (const std::string& w : *list)
                if (!has(proved_words, w) && !must_forms.contains(vw::stem(w)) &&
                    said_count(w) < min_mentions)
                    cosmos_rules.push_back(w);
    };
    if (under) surface(v.SURFACE_WORDS, v.UNDER_NOT_SEA);
    if (deep_sea) surface(v.SURFACE_WORDS, v.SUNLIT_WORDS);

    // The said stems, and the people and made things this world must not show.
    for (const std::string& w : said_words) said_counts.add(vw::stem(w));
    // In a human film the mentions counted in `unsaid` are taken off first; a word with none left
    // is not passed on, so the ban list treats it as not said.
    for (const auto& [w, k] : said_counts) {
        const long left = human ? k - unsaid.get(w) : k;
        if (left > 0) literal_counts.add(w, left);
    }
    for (std::string& e : vw::world_ban_for(human, space, era, literal_counts, min_mentions, era_word,
                                            human ? human_by_lists : true)) {
        // A pet word is let through when the script says it PET_MENTIONS times or when
        // `pet_creature` accepts it.
        const bool pet =
            has(v.PET_WORDS, e) && (said_counts.get(vw::stem(e)) >= vw::PET_MENTIONS || pet_creature(e));
        if (pet) continue;
        // A cosmos film leaves out bans on its judge words, and on cosmos things the script says
        // often enough, since its own pages are bound to show them.
        if (space && (v.COSMOS_JUDGE_WORDS.contains(e) ||
                      (v.COSMOS_THINGS.contains(e) && said_count(e) >= min_mentions)))
            continue;
        human_bans.push_back(std::move(e));
    }
}

}  // namespace kvbase::autoplan::detail
