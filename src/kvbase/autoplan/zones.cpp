// The table builder's scenery zones and chapters.
#include <algorithm>
#include <cmath>

#include "kvbase/autoplan/planner.h"
#include "kvbase/planner_text.h"

namespace kvbase::autoplan::detail {

namespace vw = visual_words;
using planner_text::split_ws;

// Cuts the film into windows and gives each one a name, a start chunk and two search phrases,
// drawn from the setting words counted in its chunks.
void Planner::zones_table() {
    const vw::Vocabulary& v = vw::vocabulary();
    // This empties the member itself, so code that runs later, such as habitat_rules, sees no
    // phenomenon either.
    if (phenomenon.empty() || !said_enough(phenomenon) || phenomenon == anchor) phenomenon.clear();
    // The count grows with length: 220 chunks give 17, 100 give 7.7 and so 8, and 5 give 0.4,
    // which rounds to 0 and is raised to 1.
    long count = static_cast<long>(std::nearbyint(17.0 * static_cast<double>(n) / 220.0));
    if (count == 0) count = 1;
    const long lo = static_cast<long>(shape.zones_min);
    const long hi = std::max(lo, static_cast<long>(shape.zones_max));
    // The minimum wins over a smaller maximum, and the number of chunks caps both.
    count = std::max(1L, std::min(std::max(lo, std::min(count, hi)), n));
    const bool read_anchor = reading != nullptr && !anchor.empty() && read_place == anchor;
    const Words anchor_words = split_ws(anchor);
    zones = Json::array();
    for (const auto& [start, end] : _windows(n, count)) {
        Counts pool;
        for (long c = start; c <= end; ++c)
            for (const auto& [w, k] : per_chunk[static_cast<std::size_t>(c - 1)]) {
                const bool built =
                    human && (vw::is_human_place(w) || v.HUMAN_ZONE_ONLY.contains(w)) && said_enough(w);
                if (space && v.NAMED_LANDS.contains(w)) continue;
                // When orbiting, only cosmos settings and generic words may name a zone.
                if (space && orbiting && !v.COSMOS_SETTING.contains(w) && !v.GENERIC_WORDS.contains(w))
                    continue;
                if (cosmos_far(w)) continue;
                if (vw::visual_class(w) == "setting" || built) pool.add(w, k);
            }
        Words terms;
        std::vector<std::pair<std::string, long>> ranked(pool.begin(), pool.end());
        // Equal counts are ordered by the word itself, so the same script gives the same zones.
        std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
            return a.second != b.second ? a.second > b.second : a.first < b.first;
        });
        for (std::size_t i = 0; i < ranked.size() && i < 2; ++i) terms.push_back(ranked[i].first);
        // The fallbacks run from the anchors to the window's top terms to "landscape", so
        // terms.front() below has something to return.
        if (terms.empty())
            for (const std::string* w : {&anchor2, &anchor})
                if (!w->empty()) terms.push_back(*w);
        if (terms.empty()) terms = top_terms(start, end, 2);
        if (terms.empty()) terms = {"landscape"};
        if (read_anchor) {
            Words kept;
            // With a reading of this very place, words it does not name are dropped, and the
            // anchor stands in if none is left.
            for (const std::string& t : terms)
                if (t == anchor || has(read_things, t)) kept.push_back(t);
            terms = kept.empty() ? Words{anchor} : kept;
        }
        const std::string head = terms.front();
        std::string second =
            terms.size() > 1 ? terms[1] : (!anchor2.empty() && anchor2 != head ? anchor2 : head);
        if (!phenomenon.empty() && phenomenon != head) second = phenomenon;
        const Words head_words = split_ws(head);
        // Avoids saying a word twice: with the anchor "pacific ocean" and the head "ocean", the
        // search uses "pacific ocean" alone.
        const std::string zhead =
            !anchor.empty() && (has(anchor_words, head) || has(head_words, anchor)) ? anchor : head;
        std::string q1 =
            (!anchor.empty() && anchor != zhead ? anchored({zhead}, anchor) : zhead) + " landscape";
        std::string q2 =
            anchored({second}, anchor != second ? std::string_view(anchor) : std::string_view()) + " at dusk";
        if (read_anchor) {
            // The reading's own things, less the anchor's words and generic ones, supply the
            // second search when the window's head will not do.
            Words things_said;
            for (const std::string& w : read_things)
                if (!has(anchor_words, w) && w != anchor && !vw::generic_for(w, space))
                    things_said.push_back(w);
            std::string thing;
            if (has(things_said, head)) {
                thing = head;
            } else if (head != anchor && !has(anchor_words, head) && !vw::generic_for(head, space) &&
                       !vw::visual_class(head).empty()) {
                thing = head;
            } else if (!things_said.empty()) {
                thing = things_said.front();
            }
            // A phenomenon that survived the test at the top outranks the thing chosen above.
            if (!phenomenon.empty() && phenomenon != head) thing = phenomenon;
            q1 = space ? anchor : anchor + " landscape";
            q2 = !thing.empty() ? anchored({thing}, anchor) : (space ? anchor : anchor + " at dusk");
        }
        // Arises only with a reading of the anchor: in a space film without a thing, both searches
        // are the bare anchor.
        if (q2 == q1) q2 = space ? anchor + " " + head : anchor + " at dusk";
        Json z = Json::object();
        z["name"] = head + " scenery";
        z["start"] = start;
        z["queries"] = Json::array({q1, q2});
        zones.push_back(std::move(z));
    }
}

void Planner::chapters_table() {
    long long count = shape.chapters_count == 0 ? 1 : shape.chapters_count;
    count = std::max<long long>(1, std::min<long long>(count, n));
    const Json none;
    const Json& r = reading != nullptr ? *reading : none;
    chapters = Json::array();
    std::vector<long> seen;
    Words taken;
    for (const auto& [start, end] : _windows(n, static_cast<long>(count))) {
        // A start that was already used would give two chapters on one chunk.
        if (std::find(seen.begin(), seen.end(), start) != seen.end()) continue;
        seen.push_back(start);
        // The titles so far go in, so that candidates do not repeat; the copy into taken must come
        // before the move below.
        std::string title = chapter_title(r, start, bodies[static_cast<std::size_t>(start - 1)], taken);
        taken.push_back(title);
        Json c = Json::object();
        c["title"] = std::move(title);
        c["chunk"] = start;
        chapters.push_back(std::move(c));
    }
    // Replaces the chunk of the first chapter only; its title still comes from the first window.
    // Zero means chunk 1.
    if (!chapters.empty()) chapters[0]["chunk"] = shape.chapters_first == 0 ? 1 : shape.chapters_first;
}

}  // namespace kvbase::autoplan::detail
