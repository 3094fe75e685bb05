// The table builder's place phase: the anchor every search carries, the second place, and the human world's
// past (its age word, its proving word, its demonym, whether cameras saw it) and the words that sign its
// pages.
#include <algorithm>
#include <tuple>

#include "kvbase/autoplan/planner.h"
#include "kvbase/planner_text.h"

namespace kvbase::autoplan::detail {

namespace vw = visual_words;
using planner_text::join;
using planner_text::lowered;
using planner_text::split_ws;

// Settles the words that place a film, working on the values the earlier phases left. A first pass
// takes an anchor from proper nouns classed as settings, or else from the script's settings; the
// space, human or remaining branch may then replace it, and the second place follows the anchor
// each time. The past's words are read only once the human anchor is final, because they are
// looked up by it. The human world's signs come last, gathered from the anchor, the ranked names,
// the demonym, the land and the age word. A word can anchor when it is not empty, not generic for
// this world and not a material.
bool Planner::anchorable(std::string_view w) const {
    return !w.empty() && !vw::generic_for(w, space) && !vw::vocabulary().MATERIAL_WORDS.contains(w);
}

std::string Planner::second_place() const {
    // Reads the anchor as it stands, so it has to be called again after the anchor changes. A
    // result equal to the anchor means that the settings offer no other word.
    for (const std::string& w : settings_all)
        if (w != anchor && anchorable(w)) return w;
    for (const std::string& w : settings_all)
        if (w != anchor) return w;
    return anchor;
}

void Planner::places() {
    const vw::Vocabulary& v = vw::vocabulary();
    const std::string joined = join(bodies);
    const Words proper = vw::proper_nouns(joined, 1);
    // Tries the strongest source first: a setting's proper name, then an anchorable setting, then
    // the first setting even if it is generic. With no settings at all the anchor is empty. The
    // lists are read at the call, so place_propers must be filled before it.
    auto first_anchor = [&]() -> std::string {
        if (!place_propers.empty()) return place_propers.front();
        for (const std::string& w : settings_all)
            if (anchorable(w)) return w;
        return settings_all.empty() ? std::string() : settings_all.front();
    };
    auto keep_anchorable = [&](Words& list) {
        std::erase_if(list, [&](const std::string& w) { return !anchorable(w); });
    };
    for (const std::string& w : proper)
        if (vw::visual_class(w) == "setting" && !stop.count(w)) place_propers.push_back(w);
    anchor = first_anchor();
    anchor2 = second_place();

    // Counts by stem over the lowered bodies, so the forms of one word add up before the cosmos
    // test reads them.
    for (const std::string& b : bodies)
        for (const std::string& w : planner_word_matches(lowered(b))) raw_counts.add(vw::stem(w));
    settled = space && vw::settled_cosmos(raw_counts, min_mentions);

    if (space) {
        auto no_lands = [&](Words& list) {
            std::erase_if(list, [&](const std::string& w) { return v.NAMED_LANDS.contains(w); });
        };
        // The first pass may have settled on an earthly land, so the named lands leave both lists
        // before the anchor is chosen again.
        no_lands(place_propers);
        no_lands(settings_all);
        Words worlds;
        for (const std::string& w : proper)
            if (v.SPACE_BODIES.contains(w) && !stop.count(w)) worlds.push_back(w);
        // A named body of space outranks everything else here, and among several the first in the
        // order of the proper nouns wins.
        if (!worlds.empty()) {
            anchor = worlds.front();
            keep_anchorable(place_propers);
            anchor2 = second_place();
        } else if (settled) {
            std::vector<std::pair<std::string, long>> things;
            for (const auto& [w, k] : whole) {
                if (!said_enough(w) || v.COSMOS_PERSONS.contains(w)) continue;
                // A word qualifies by itself or by its stem. The threshold is measured on the
                // stem's total, while the ranking below uses the word's own count.
                const std::string s = vw::stem(w);
                if (!v.COSMOS_SETTLED.contains(w) && !v.COSMOS_SETTLED.contains(s)) continue;
                if (stem_total.get(s) >= vw::SETTLED_MENTIONS) things.emplace_back(w, k);
            }
            // Equal counts fall back to the alphabet, which keeps the choice the same on every
            // run: counts of b 5, a 5 and c 7 give c, a, b.
            std::sort(things.begin(), things.end(), [](const auto& a, const auto& b) {
                return a.second != b.second ? a.second > b.second : a.first < b.first;
            });
            if (!things.empty()) {
                anchor = things.front().first;
                keep_anchorable(place_propers);
                if (said_enough("orbit")) {
                    anchor2 = "orbit";
                } else if (said_enough("space")) {
                    anchor2 = "space";
                } else {
                    // Unlike second_place, this never falls back on a setting that cannot anchor;
                    // the anchor itself stands in instead.
                    anchor2 = anchor;
                    for (const std::string& w : settings_all)
                        if (w != anchor && anchorable(w)) {
                            anchor2 = w;
                            break;
                        }
                }
                orbiting = true;
            }
        } else {
            // Neither a named body nor a settled cosmos: the first pass is repeated on the lists
            // now free of named lands.
            if (!place_propers.empty()) {
                anchor = place_propers.front();
            } else {
                anchor.clear();
                for (const std::string& w : settings_all)
                    if (anchorable(w)) {
                        anchor = w;
                        break;
                    }
                if (anchor.empty() && !settings_all.empty()) anchor = settings_all.front();
            }
            anchor2 = second_place();
        }
    }

    if (human) {
        keep_anchorable(place_propers);
        const Words stop_list(stop.begin(), stop.end());
        const vw::PlaceAnchor found = vw::place_anchor(joined, min_mentions, topic, stop_list);
        ranked_places = found.ranked;
        // One mention never makes a place: a mention floor of 1 is raised to 2, while a floor of 5
        // stays 5.
        const long floor = std::max(2L, min_mentions);
        Words places;
        for (const std::string& w : human_places)
            if (!v.HUMAN_ZONE_ONLY.contains(w)) places.push_back(w);
        // The sources are tried from strongest to weakest, and if all of them fail the anchor of
        // the first pass stays.
        if (!found.name.empty()) {
            anchor = found.name;
        } else if (!place_propers.empty() && whole.get(place_propers.front()) >= floor) {
            anchor = place_propers.front();
        } else {
            std::vector<std::tuple<long, int, std::string>> cands;
            for (const std::string& w : places)
                if (whole.get(w) >= floor) cands.emplace_back(whole.get(w), 1, w);
            for (const std::string& w : settings_all)
                if (anchorable(w) && whole.get(w) >= floor) cands.emplace_back(whole.get(w), 0, w);
            if (!cands.empty()) {
                const auto* best = &cands.front();
                for (const auto& c : cands) {
                    // Orders by count, then a human place over a setting, then the shorter word.
                    // With castle and fort both human places said 6 times, fort wins as -4 is
                    // above -6; a setting said 7 times would beat both. The strict comparison
                    // keeps the first of full equals.
                    const auto key = [](const auto& t) {
                        return std::make_tuple(std::get<0>(t), std::get<1>(t),
                                               -static_cast<long>(std::get<2>(t).size()));
                    };
                    if (key(c) > key(*best)) best = &c;
                }
                anchor = std::get<2>(*best);
            } else {
                // Nothing reaches the floor, so a human place said less often is taken, and only
                // without one the commonest mark that the script says literally.
                const vw::HumanMarks marks = vw::human_marks(bodies, min_mentions);
                std::string top_mark;
                for (const auto& [w, k] : marks.marks.most_common())
                    if (said_literally(w)) {
                        top_mark = w;
                        break;
                    }
                if (!places.empty()) {
                    anchor = places.front();
                } else if (!top_mark.empty()) {
                    anchor = top_mark;
                }
            }
        }
        if (era == "past") {
            // Both lookups take the anchor, so they must stay below the last change to it in this
            // branch.
            era_word = vw::era_tail(bodies, anchor);
            proved = vw::place_demonym(bodies, anchor);
        }
        // The proved word becomes the demonym only if the table lists it as one; otherwise it
        // stays in proved alone.
        bool known = false;
        for (const auto& [land, dem] : v.DEMONYMS)
            if (dem == proved) known = true;
        if (known && !proved.empty()) demonym = proved;
        // The order of filling is the priority: ranked names, then human places, then settings. A
        // rarer ranked name therefore comes before a more frequent setting, as long as both reach
        // the floor.
        Words second;
        for (const vw::RankedPlace& r : ranked_places)
            if (r.name != anchor && r.mentions >= floor) second.push_back(r.name);
        for (const std::string& w : places)
            if (whole.get(w) >= floor) second.push_back(w);
        for (const std::string& w : settings_all)
            if (whole.get(w) >= floor) second.push_back(w);
        anchor2 = anchor;
        for (const std::string& w : second)
            if (w != anchor && anchorable(w)) {
                anchor2 = w;
                break;
            }
    }

    if (!human && !space) {
        const long floor = std::max(2L, min_mentions);
        Words stop_list(stop.begin(), stop.end());
        // The extinct names join the stopwords handed to the place search. The list is sorted
        // first because unique only removes equal neighbours.
        for (const auto& [s, k] : extinct_said)
            if (!stop.count(s)) stop_list.push_back(s);
        std::sort(stop_list.begin(), stop_list.end());
        stop_list.erase(std::unique(stop_list.begin(), stop_list.end()), stop_list.end());
        const vw::PlaceAnchor found = vw::place_anchor(joined, floor, topic, stop_list);
        // This local hides the member of the same name, which is set only for the human world
        // further down.
        const std::string land = place_propers.empty() ? std::string() : place_propers.front();
        long said_name = 0;
        for (const vw::RankedPlace& r : found.ranked)
            if (r.name == found.name) said_name = r.mentions;
        // A found name must be said more often than the setting's proper name it replaces: against
        // 3 mentions, 4 win and 3 do not. Without such a proper name, reaching the floor is
        // enough. A name absent from the ranking counts 0 and fails.
        if (!found.name.empty() && found.name != land && said_name >= floor &&
            (land.empty() || said_name > whole.get(land))) {
            anchor = found.name;
            anchor2 = second_place();
        }
    }

    // Runs after the human branch because it reads the age word, which only that branch fills.
    modern_past = era == "past" && vw::modern_past(bodies, min_mentions, std::string_view(era_word));

    if (human) {
        const Words first = split_ws(anchor);
        // Only the first word of an anchor of several words is looked up.
        if (!first.empty())
            if (const std::string* d = v.DEMONYMS.find(first.front())) land = *d;
        Words names{anchor};
        // Looks at the first three ranked names only, so an anchor among them leaves two others.
        for (std::size_t i = 0; i < ranked_places.size() && i < 3; ++i)
            if (ranked_places[i].name != anchor) names.push_back(ranked_places[i].name);
        if (!demonym.empty()) names.push_back(demonym);
        if (!land.empty()) names.push_back(land);
        if (v.AGE_SIGNS.contains(era_word)) names.push_back(era_word);
        for (const std::string& nm : names)
            for (const std::string& w : split_ws(lowered(nm))) {
                const bool plain = v.GENERIC_WORDS.contains(w) || v.MATERIAL_WORDS.contains(w) ||
                                   v.HUMAN_ZONE_ONLY.contains(w);
                // Names are judged word by word: from "new york", "new" is too short at 3 bytes,
                // while "york" passes the length test and still has to pass the others. The search
                // in place_signs keeps each sign once.
                if (w.size() >= 4 && !stop.count(w) &&
                    std::find(place_signs.begin(), place_signs.end(), w) == place_signs.end() && !plain &&
                    !vw::is_furniture(w))
                    place_signs.push_back(w);
            }
    }
}

}  // namespace kvbase::autoplan::detail
