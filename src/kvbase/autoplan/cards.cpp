// The table builder's card phase: the reading's place may take the anchor, the script is cut into card
// windows, and each window gets its subject terms, its name, its searches, its flags and its span record.
#include <algorithm>
#include <cmath>

#include "kvbase/autoplan/planner.h"
#include "kvbase/planner_text.h"
#include "kvbase/reading.h"

namespace kvbase::autoplan::detail {

namespace vw = visual_words;
using planner_text::join;
using planner_text::lowered;
using planner_text::split_ws;

namespace {

// The head is the last word, so "red deer" gives "deer"; an empty or blank term gives "", which
// the class tests below then look up like any other word.
std::string head_of(std::string_view term) {
    const Words parts = split_ws(term);
    return parts.empty() ? std::string() : parts.back();
}

// Python's round(): the nearest whole number, an exact half to the even neighbour.
long round_even(double x) {
    // nearbyint follows the current rounding mode; under the default one 2.5 gives 2 and 3.5 gives
    // 4, where std::round would give 3 and 4.
    return static_cast<long>(std::nearbyint(x));
}

// The compound form of a term, "" when it has none.
std::string compound_of_term(const visual_words::OrderedMap<std::string>& forms, const std::string& t) {
    // A copy is returned, so callers can test it with empty() and need not handle the null that
    // find gives for a term without a form.
    const std::string* f = forms.find(t);
    return f != nullptr ? *f : std::string();
}

}  // namespace

// The anchor is settled first because every card builds its searches on it. Then the number of
// cards is worked out, the reading's maps are filled, and the windows are handed one by one to
// `card`, which appends to `spans`.
void Planner::cards() {
    const vw::Vocabulary& v = vw::vocabulary();
    // The reading's place takes the anchor.
    if (!read_place.empty() && (!space || read_place == named_place) && !stop.count(read_place) &&
        !vw::generic_for(read_place, space) && !v.MATERIAL_WORDS.contains(read_place) &&
        read_place.size() >= 3) {
        // The old anchor becomes the second one before it is overwritten. The loop below may
        // replace it in turn with the first thing read that is no stop word, generic word or
        // material; if none qualifies, the old anchor stays second.
        if (anchor != read_place) {
            if (!anchor.empty()) anchor2 = anchor;
            anchor = read_place;
        }
        for (const std::string& w : read_things)
            if (w != anchor && !stop.count(w) && !vw::generic_for(w) && !v.MATERIAL_WORDS.contains(w)) {
                anchor2 = w;
                break;
            }
        // Stems are compared so that a plural or other form of a creature is caught too. An animal
        // the reading saw must not end up among the settings, which later serve as places to
        // search at.
        WordSet creature_stems;
        for (const std::string& w : creatures_all) creature_stems.insert(vw::stem(w));
        for (const std::string& w : v.CREATURES) creature_stems.insert(vw::stem(w));
        // The new order is the anchor, then the reading's things, then the older settings. The
        // last loop tests against all of `read_things`, so a setting that was left out above as a
        // creature or stop word does not come back through the old list.
        Words rebuilt{anchor};
        for (const std::string& w : read_things)
            if (w != anchor && !stop.count(w) && !creature_stems.contains(vw::stem(w))) rebuilt.push_back(w);
        for (const std::string& w : settings_all)
            if (w != anchor && !has(read_things, w)) rebuilt.push_back(w);
        settings_all = std::move(rebuilt);
    }

    // About 0.42 cards per chunk: 10 chunks give 4.2 and so 4 cards, while 1 chunk gives 0.42,
    // which rounds to 0 and is lifted to 1.
    long count = round_even(0.42 * static_cast<double>(n));
    if (count == 0) count = 1;
    const long lo = static_cast<long>(shape.spans_min);
    // Taking the larger of the two keeps the range from turning inside out when spans_max is below
    // spans_min; the minimum then wins.
    const long hi = std::max(lo, static_cast<long>(shape.spans_max));
    count = std::max(lo, std::min(count, hi));
    // The number of chunks has the last word over the shape's minimum: with 4 chunks and a minimum
    // of 6, `want` is 4. It stays at least 1 even when `n` is 0.
    want = std::max(1L, std::min(count, n));
    // The list is emptied before the loop because each card with a reading looks through the
    // records already in it, to avoid giving two cards the same name.
    spans = Json::array();
    // The reading's per-sentence maps, indexed once for every card.
    if (reading != nullptr) {
        // These maps must be filled before the first card, since `card_sentence_searches` passes
        // their addresses on instead of building them again for each window.
        sentence_things = searches::sentence_things(field(reading, "sentences"));
        sentence_shots = searches::shot_searches(field(reading, "shots"));
        about_searches();
    }
    // Without a reading the windows are first passed through `about_windows`; with one they are
    // used as cut. Both ends belong to the window, and chunks count from 1.
    for (const auto& [start, end] : reading == nullptr ? about_windows(_windows(n, want)) : _windows(n, want))
        card(start, end);
    phenomenon = vw::topic_phenomenon(topic);
}

// One card in the making: what each step of `card` hands on to the next.
struct Planner::CardDraft {
    // Chunk numbers count from 1 and `end` is included, so a chunk's text is bodies[c - 1].
    long start = 0, end = 0;
    Words terms;
    // An empty head means that the card has no such subject, and the later steps branch on that.
    // `extinct_head` and `past_head` hold the whole term, while `interior_head` holds its last
    // word.
    std::string extinct_head, past_head, interior_head, name;
    Words queries;
    searches::PassageMap passages;
    searches::SentenceMap sentences;
    // These two are set together in `card`: an interior card gets "interior" and no anchor, any
    // other card gets "" and the film's anchor.
    std::string apart, card_anchor;
    bool people = false, pictured = false;
    Words cats;
};

// The order of the steps matters. `card_heads` may rewrite the terms, so the name and searches
// come after it; `reading_searches` may replace the searches and the name, and sets `named`, which
// `card_sentence_searches` reads; the record is written when nothing more will change.
void Planner::card(long start, long end) {
    CardDraft d;
    d.start = start;
    d.end = end;
    d.terms = card_terms(start, end);
    card_heads(d);
    card_name(d);
    card_queries(d);
    // Every thing the window's sentences are about, a pronoun's among them, is searched for, each at the
    // place: a card is named by two, and the pool still holds clips of every subject its words speak of.
    if (reading == nullptr && !anchor.empty()) {
        // A sentence about nothing one can film still shows what it names: "The snow falls over the
        // bridge and the silent mill" is searched for the bridge and the mill.
        Words wanted = about_terms(start, end, false);
        // Sentences that are about something have already given their words through `about_terms`,
        // so here the ones with an empty `about` add the things they name, each name once.
        for (long c = start; c <= end; ++c)
            for (const english::Sentence& s : english_of(c))
                if (s.about.empty())
                    for (const english::Thing& t : s.things)
                        if (!has(wanted, t.name)) wanted.push_back(t.name);
        for (const std::string& t : wanted) {
            // A thing counts as searched when a word of a query begins with it, so "mill" is
            // covered by a query holding "mills" and gets no second search.
            const bool searched = std::any_of(d.queries.begin(), d.queries.end(), [&](const std::string& q) {
                const Words qw = split_ws(q);
                return std::any_of(qw.begin(), qw.end(), [&](const std::string& w) { return w.starts_with(t); });
            });
            if (!searched) d.queries.push_back(anchored({t}, anchor));
        }
    }
    // A card on the earth's interior is searched without the place name, because a query tied to
    // the surface place would bring its scenery and not what lies below it.
    d.apart = d.interior_head.empty() ? "" : "interior";
    d.card_anchor = d.interior_head.empty() ? anchor : std::string();
    // Without phrases from the reading, the searches made by `card_queries` stand as they are and
    // `passages` and `sentences` stay empty.
    if (reading != nullptr && !read_phrases.empty()) reading_searches(d);
    card_flags(d);
    if (reading != nullptr && !read_phrases.empty()) card_sentence_searches(d);
    add_record(d);
}

// The card's subject terms: without the picture model's reading, the things the window's sentences are
// about (most sentences first); else the window's top visual terms, the reading's first, else the longest
// classed word said, each with its qualifier.
Words Planner::card_terms(long start, long end) const {
    // At most two terms are kept, the first two in the order given. A window whose sentences are
    // about nothing falls through to the word counts below.
    if (reading == nullptr) {
        Words about = about_terms(start, end);
        if (about.size() > 2) about.resize(2);
        if (!about.empty()) return about;
    }
    const WordSet& extra = planner_words().EXTRA_STOP;
    Words terms = top_visual(start, end, 2);
    if (terms.empty()) terms = top_terms(start, end, 2);

    if (reading != nullptr) {
        const Words read = read_terms(start, end);
        Words rest, special;
        // A counted term stays beside the reading's own if it has a class, is a proper name or was
        // seen by the picture model. `special` is filled separately, so a term that the reading
        // also gave can still take the lead.
        for (const std::string& t : terms) {
            const std::string h = head_of(t);
            if (!has(read, t) && (!vclass(h).empty() || proper_set.contains(t) || seen_by_model(h)))
                rest.push_back(t);
            const std::string cls = vclass(h);
            if (cls == "creature" || cls == "interior" ||
                (deep_past && (vw::is_extinct(h) || vw::is_deep_past_person(h, hunt))) ||
                (era == "past" && _past_sign(h)))
                special.push_back(t);
        }
        Words next;
        // The first special term leads, then the reading's terms, then the rest, cut to two. With
        // read {forest, river} and counted {wolf, forest}, where wolf is the creature, the list is
        // wolf, forest, river and the card keeps wolf and forest.
        if (!special.empty()) {
            next.push_back(special.front());
            for (const Words* list : std::initializer_list<const Words*>{&read, &rest})
                for (const std::string& t : *list)
                    if (t != special.front()) next.push_back(t);
        } else {
            next = read;
            next.insert(next.end(), rest.begin(), rest.end());
        }
        if (next.size() > 2) next.resize(2);
        terms = std::move(next);
    }

    // This is the last resort when neither counts nor reading left a term. The set removes
    // repeats, and words that differ by a closing apostrophe fall together.
    if (terms.empty()) {
        WordSet seen;
        for (long c = start; c <= end; ++c)
            for (std::string w : planner_word_matches(lowered(bodies[static_cast<std::size_t>(c - 1)]))) {
                while (!w.empty() && w.back() == '\'') w.pop_back();
                seen.insert(w);
            }
        Words words(seen.begin(), seen.end());
        // Longest first, on the view that a longer word tells more; the stable sort leaves words
        // of equal length in the order the set gave them.
        std::stable_sort(words.begin(), words.end(),
                         [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
        for (const std::string& w : words)
            if (w.size() >= 3 && !stop.count(w) && !searches::is_act(w) && !cosmos_far(w) &&
                !extra.contains(w) && !vclass(w).empty()) {
                terms = {w};
                break;
            }
        // "scene" guarantees at least one term. `card_name` and `card_queries` call terms.front()
        // without a test, so this function must not return an empty list.
        if (terms.empty()) terms = {"scene"};
    }

    auto compound_of = [&](const std::string& t) { return compound_of_term(compound_form, t); };
    if (compounds && !terms.empty()) {
        // A qualifier is put before its term, so "bear" may become "cave bear". If the second term
        // is then a word of the first, as "cave" would be, it is dropped so that the name doesn't
        // say it twice.
        for (std::string& t : terms)
            if (const std::string* q = qualified.find(vw::stem(t))) t = *q + " " + t;
        if (terms.size() == 2 && has(split_ws(terms[0]), terms[1])) terms.resize(1);
    }
    // The same check for the compound form, which `card_name` will put in the term's place: if the
    // first term's form already holds the second term, one term is enough.
    if (terms.size() == 2 && has(split_ws(compound_of(terms[0])), terms[1])) terms.resize(1);
    return terms;
}

// The head the card is pictured by: the extinct creature or the past's sign, the icon of the past given
// to the window's person.
void Planner::card_heads(CardDraft& d) const {
    // `terms` is a reference into the draft, so the replacements and the new order made below are
    // what the name, the searches and the flags see.
    const vw::Vocabulary& v = vw::vocabulary();
    const long start = d.start, end = d.end;
    Words& terms = d.terms;
    std::string& extinct_head = d.extinct_head;
    std::string& past_head = d.past_head;
    for (const std::string& t : terms) {
        const std::string h = head_of(t);
        // Outside the deep past a qualifier is the one thing that makes a term the extinct head;
        // in the deep past an extinct creature or a person of that time will do as well. The first
        // match wins.
        const bool q = qualified.contains(vw::stem(h));
        if (deep_past ? (vw::is_extinct(h) || q || vw::is_deep_past_person(h, hunt)) : q) {
            extinct_head = t;
            break;
        }
    }
    // Words in ARMS_HOMONYMS are passed over here because they can mean something other than the
    // past's arms. They get their turn below, when no clearer sign was found.
    if (era == "past")
        for (const std::string& t : terms)
            if (_past_sign(head_of(t)) && !v.ARMS_HOMONYMS.contains(t)) {
                past_head = t;
                break;
            }
    // The sole signs left are ambiguous ones, and the first of them becomes `icon`. A search for
    // such a word alone may show the wrong thing, so a person from the window is preferred to it.
    if (era == "past" && past_head.empty()) {
        std::string icon;
        for (const std::string& t : terms)
            if (v.ARMS_HOMONYMS.contains(t) && _past_sign(t)) {
                icon = t;
                break;
            }
        if (!icon.empty()) {
            const std::string person = window_person(start, end);
            std::string living;
            for (const std::string& t : terms)
                if (t != icon && vclass(t) == "human" &&
                    (v.HUMAN_PERSONS.contains(t) || v.HUMAN_PERSONS.contains(vw::stem(t)))) {
                    living = t;
                    break;
                }
            if (living.empty()) living = window_living_person(start, end);
            // A person not yet among the terms takes the icon's place: with icon "bow" and person
            // "archer", {bow, river} becomes {archer, river} and "archer" is the past head.
            if (!person.empty() && !has(terms, person)) {
                std::replace(terms.begin(), terms.end(), icon, person);
                past_head = person;
            } else if (!living.empty()) {
                // A living person leads the card, and `past_head` stays empty, so the card isn't
                // searched as the past. If that person was a term already, the icon stays behind
                // it: {icon, woman} becomes {woman, icon}.
                if (!has(terms, living)) std::replace(terms.begin(), terms.end(), icon, living);
                Words front{living};
                for (const std::string& t : terms)
                    if (t != living) front.push_back(t);
                terms = std::move(front);
            } else {
                // With no person to carry it, the icon itself has to stand for the past.
                past_head = icon;
            }
        }
    }
}

// The card's name, of its first two terms' compound forms, and the deep earth's interior its lead term names.
void Planner::card_name(CardDraft& d) const {
    const Words& terms = d.terms;
    auto compound_of = [&](const std::string& t) { return compound_of_term(compound_form, t); };
    Words named_terms;
    for (std::size_t i = 0; i < terms.size() && i < 2; ++i) {
        // A term without a compound form goes into the name as it is, so the name has a part for
        // each of the first two terms.
        const std::string f = compound_of(terms[i]);
        named_terms.push_back(f.empty() ? terms[i] : f);
    }
    d.name = join(named_terms);
    const std::string lead_term = terms.front();
    // The lead term alone decides this. An interior word in second place doesn't cut the card off
    // from its anchor, though `card_queries` can still use it once the lead is interior too.
    if (deep_earth && vclass(head_of(lead_term)) == "interior") d.interior_head = head_of(lead_term);
}

// The card's own searches: the deep earth's kinds, the anchored searches, or the name's.
void Planner::card_queries(CardDraft& d) const {
    const vw::Vocabulary& v = vw::vocabulary();
    const long start = d.start, end = d.end;
    const Words& terms = d.terms;
    const std::string& extinct_head = d.extinct_head;
    const std::string& past_head = d.past_head;
    const std::string& interior_head = d.interior_head;
    const std::string& name = d.name;
    const std::string lead_term = terms.front();
    Words& queries = d.queries;
    // A term counts as classed by its head or, when it has several words, by its whole text.
    // Without any classed term there is no subject to film, and the card falls back to views of
    // the place.
    bool classed = false;
    for (const std::string& t : terms)
        if (!vclass(head_of(t)).empty() || (t.find(' ') != std::string::npos && !vclass(t).empty()))
            classed = true;
    if (!interior_head.empty()) {
        queries.push_back(vw::deep_earth_kind(interior_head));
        // A phrase from the window is taken when it holds the head and each of its words belongs
        // to the deep earth, so a phrase that also names something on the surface is left out.
        for (const std::string& q : window_phrases(start, end)) {
            const Words qw = split_ws(q);
            if (has(queries, q) || !has(qw, interior_head)) continue;
            if (std::all_of(qw.begin(), qw.end(), [](const std::string& w) { return vw::is_deep_earth(w); }))
                queries.push_back(q);
        }
        if (terms.size() == 2 && vclass(head_of(terms[1])) == "interior") {
            const std::string kind2 = vw::deep_earth_kind(head_of(terms[1]));
            if (!kind2.empty() && !has(queries, kind2)) queries.push_back(kind2);
        }
        // The card needs a second search. If the vocabulary has no fresh one for the first, the
        // first is repeated with " close up"; four is the upper limit.
        if (queries.size() < 2) {
            const std::string second = vw::deep_earth_second(queries.front());
            queries.push_back(!second.empty() && !has(queries, second) ? second
                                                                       : queries.front() + " close up");
        }
        if (queries.size() > 4) queries.resize(4);
    } else if (!anchor.empty() && !classed) {
        // The place is searched twice in different ways. With anchor "fjord" and no other second
        // anchor, both would be "fjord landscape", so the second becomes "fjord at night".
        std::string first = anchor2 != anchor ? anchored({anchor2}, anchor) : anchor + " landscape";
        std::string second = anchor + " landscape";
        if (first == second) second = anchor + " at night";
        queries = {first, second};
    } else if (!anchor.empty()) {
        // The lead term is searched at both anchors. The steps below then overwrite one or both of
        // the two in a fixed order, each later one winning, so moving a step changes which search
        // survives.
        queries = {anchored({lead_term}, anchor), anchored({lead_term}, anchor2)};
        if (!human && !space && terms.size() == 2 && vclass(lead_term) == "creature" &&
            vw::visual_class(terms[1]) == "setting" && !vw::generic_for(terms[1])) {
            Counts wpool;
            for (long c = start; c <= end; ++c)
                for (const auto& [w, k] : per_chunk[static_cast<std::size_t>(c - 1)]) wpool.add(w, k);
            // A creature that the window hardly says gives its second search to the setting said
            // far more often. As `lead_count` is 0 or 1 here, the factor is 1 and the setting
            // needs WINDOW_PLACE mentions.
            const long lead_count = wpool.get(lead_term);
            if (lead_count < 2 && wpool.get(terms[1]) >= WINDOW_PLACE * std::max(1L, lead_count))
                queries[1] = anchored({terms[1]}, anchor);
        }
        // In a human film the second anchor may be the lead term itself in another form, and the
        // second search would then pair the word with itself.
        const bool same_kind = human && vw::stem(anchor2) == vw::stem(head_of(lead_term));
        if (queries[0] == queries[1] || same_kind)
            queries[1] = terms.size() == 2 ? anchored(terms, anchor) : anchored({lead_term}, "landscape");
        // The replacement may again equal the first search, so this plain form makes the two
        // differ.
        if (queries[0] == queries[1]) queries[1] = lead_term + " nature";
        // The anchored arm, continued.
        if ((human || orbiting) && lead_term == anchor && terms.size() == 2)
            queries[0] = anchored(terms, anchor);
        if (!era_word.empty()) {
            // The era word takes the second search over from the choices above. When the lead is
            // the anchor itself, the word is put before the first search, which in a human or
            // orbiting film already joins both terms.
            queries[1] = anchored({era_word, lead_term}, anchor);
            if (lead_term == anchor && terms.size() == 2) queries[1] = era_word + " " + queries[0];
        }
        if (human && v.GAME_CREATURES.contains(vw::stem(head_of(lead_term)))) {
            // An animal in this list is searched at the first anchorable setting other than the
            // anchor, because in a film on human life the anchor may be no place where it lives.
            std::string scene;
            for (const std::string& w : settings_all)
                if (w != anchor && anchorable(w)) {
                    scene = w;
                    break;
                }
            if (!scene.empty()) queries[1] = anchored({lead_term}, scene);
        }
        if (!past_head.empty()) {
            // The past's sign replaces both searches made so far, once at the anchor and once with
            // the era word or at the second anchor.
            queries = {anchored({past_head}, anchor), !era_word.empty()
                                                          ? anchored({era_word, past_head}, anchor)
                                                          : anchored({past_head}, anchor2)};
            if (queries[0] == queries[1]) {
                // When both come out the same, the card's other term makes the difference. With no
                // other term the second is left empty, and the line below turns it into the head
                // with " landscape".
                std::string other;
                for (const std::string& t : terms)
                    if (t != past_head) {
                        other = t;
                        break;
                    }
                queries[1] = other.empty() ? std::string() : anchored({past_head, other}, anchor);
            }
            // This covers the empty search and the repeated one together, so the pair always ends
            // as two different searches.
            if (queries[1].empty() || queries[1] == queries[0]) queries[1] = past_head + " landscape";
        }
        if (!extinct_head.empty())
            queries = {anchored({extinct_head}, anchor), anchored({extinct_head}, kind_word(extinct_head))};
        // A card named by two creatures searches for both: searched for the first alone, its folder would
        // hold nothing of the second, which its name and the sentences that say it still call for.
        if (!human && !space && past_head.empty() && extinct_head.empty() && terms.size() == 2 &&
            vclass(lead_term) == "creature" && vclass(terms[1]) == "creature" &&
            vw::stem(lead_term) != vw::stem(terms[1])) {
            // The tests above leave this to cards without an extinct or past head and with two
            // creatures of different stems, so "wolf" and "wolves" would not count as two. It adds
            // a third search and replaces none.
            const std::string second = anchored({terms[1]}, anchor);
            if (!has(queries, second)) queries.push_back(second);
        }
    } else {
        // Without an anchor there is no place to tie the searches to, so the name and the lead
        // term in nature are all the card has.
        queries = {name, lead_term + " nature"};
    }
}

// The creature the picture model has seen that each chunk of the window without a reading phrase says most.
searches::CreatureMap Planner::window_creatures(long start, long end) const {
    const vw::Vocabulary& v = vw::vocabulary();
    searches::CreatureMap own_creatures;
    for (long c = start; c <= end; ++c) {
        const Words* ph = read_phrases.find(c);
        // A chunk with phrases already has its pictures described. The second test keeps the index
        // inside `per_chunk`, which may be shorter than the script.
        if ((ph != nullptr && !ph->empty()) || c > static_cast<long>(per_chunk.size())) continue;
        std::string best;
        long top = 0;
        // Equal counts go to the word first in the alphabet, so wolf 2 and bear 2 give bear. That
        // makes the result independent of the order in which the counts are stored.
        for (const auto& [w, k] : per_chunk[static_cast<std::size_t>(c - 1)])
            if (vclass(w) == "creature" && !v.CREATURE_HOMONYMS.contains(vw::stem(w)) && seen_by_model(w) &&
                (best.empty() || k > top || (k == top && w < best))) {
                best = w;
                top = k;
            }
        if (!best.empty()) own_creatures.set(c, {best});
    }
    return own_creatures;
}

// The searches the reading's phrases make for the card, which may rename it.
void Planner::reading_searches(CardDraft& d) {
    const long start = d.start, end = d.end;
    const Words& terms = d.terms;
    const std::string& extinct_head = d.extinct_head;
    const std::string& past_head = d.past_head;
    const std::string& interior_head = d.interior_head;
    std::string& name = d.name;
    Words& queries = d.queries;
    searches::PassageMap& passages = d.passages;
    const std::string& apart = d.apart;
    const std::string& card_anchor = d.card_anchor;
    // A card is known when its subject is certain: it has one of the three heads, or a creature
    // among its terms that the picture model has seen. Its own first search may then lead the
    // reading's.
    bool known = !interior_head.empty() || !extinct_head.empty() || !past_head.empty();
    for (const std::string& t : terms) {
        const std::string h = head_of(t);
        if (vclass(h) == "creature" && seen_by_model(h)) known = true;
    }
    Words own_q;
    for (const std::string& q : queries)
        if (!q.empty()) own_q.push_back(q);
    Words lead;
    // An interior card leads with up to two of its own searches, another known card with one, and
    // the rest with none, so that the reading's phrases come first.
    if (!interior_head.empty()) {
        lead.assign(own_q.begin(),
                    own_q.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(2, own_q.size())));
    } else if (known && !own_q.empty()) {
        lead = {own_q.front()};
    }
    // The script's first 12 words, lowered and cut to runs of letters, stand in for the title when
    // the anchor is looked for there.
    const Words title_all = planner_text::az_runs(lowered(join([&] {
        Words t = split_ws(bodies.front());
        if (t.size() > 12) t.resize(12);
        return t;
    }())));
    named = false;
    // An anchor of several words passes when each of its words is among those opening ones, in
    // whatever order. `named` is a member because `card_sentence_searches` reads it later for the
    // same card.
    if (!anchor.empty()) {
        const Words aw = split_ws(anchor);
        named = title_words.contains(anchor) || anchor == named_place ||
                std::all_of(aw.begin(), aw.end(), [&](const std::string& w) { return has(title_all, w); });
    }
    // The scenes are worked out at the first card that needs them and kept for the later ones. A
    // raw scene that gives nothing usable is not stored, and `ban_lists` goes by that too.
    if (!read_scenes_raw.empty() && read_scenes.empty()) {
        const WordSet said = searches::said_set(script_sentences());
        for (const auto& [chunk, text] : read_scenes_raw) {
            std::string s = searches::scene_of(text, anchor, said, space);
            if (!s.empty()) read_scenes.set(chunk, std::move(s));
        }
    }
    const searches::CreatureMap own_creatures = window_creatures(start, end);
    std::vector<long> chunks;
    for (long c = start; c <= end; ++c) chunks.push_back(c);
    searches::CardOptions opt;
    opt.lead = lead;
    opt.fallback = own_q;
    opt.named = named;
    opt.apart = apart;
    // The options hold pointers to the scenes and to the local `own_creatures`, so both must
    // outlive the call.
    opt.scenes = &read_scenes;
    opt.creatures = &own_creatures;
    auto [merged, first_passages] = searches::searches_for(chunks, read_phrases, card_anchor, opt);
    passages = std::move(first_passages);
    // With fewer than two merged searches, the card keeps its own searches and its name.
    if (merged.size() >= 2) {
        queries = merged;
        WordSet window_words;
        for (long c = start; c <= end; ++c)
            for (const std::string& w :
                 planner_word_matches(lowered(bodies[static_cast<std::size_t>(c - 1)])))
                window_words.insert(w);
        const Words off = split_ws(anchor);
        // Names given to earlier cards are collected so that this card takes a different one.
        WordSet taken_names;
        for (const Json& s : spans) taken_names.insert(s["name"].get<std::string>());
        const auto& filler = reading::FILLER();
        const bool headed = !interior_head.empty() || !extinct_head.empty() || !past_head.empty();
        for (const std::string& q : merged) {
            // A search may name the card if it has a passage behind it. Up to two of its words are
            // used, each said in this window and not part of the anchor: "grey wolf valley" at
            // anchor "valley", with "grey" unsaid, gives "wolf".
            if (!passages.contains(q)) continue;
            Words named_by;
            for (const std::string& w : split_ws(q))
                if (named_by.size() < 2 && !has(off, w) && window_words.contains(w) && !stop.count(w) &&
                    !planner_words().EXTRA_STOP.contains(w) && !filler.count(w))
                    named_by.push_back(w);
            const std::string cand = join(named_by);
            // A card with a head keeps its name, since the head is what its pictures must show.
            // Otherwise the first unused candidate wins; if all are taken, the old name stays.
            if (!named_by.empty() && !taken_names.contains(cand) && !headed) {
                name = cand;
                break;
            }
        }
        std::string lead_creature;
        if (!lead.empty())
            for (const std::string& w : split_ws(lead.front()))
                if (vclass(w) == "creature") {
                    lead_creature = w;
                    break;
                }
        WordSet name_stems;
        for (const std::string& w : split_ws(name)) name_stems.insert(vw::stem(w));
        // The new name may have dropped the creature that led the searches. A card now named
        // "eagle" but led by "wolf forest" would gather wolves, so the searches are made again
        // without a lead.
        if (!lead_creature.empty() && !name_stems.contains(vw::stem(lead_creature)) && !headed) {
            Words kept;
            for (const std::string& q : own_q) {
                // Own searches that hold a creature outside the new name are left out of the
                // fallback, while those without a creature stay.
                bool other = false;
                for (const std::string& w : split_ws(q))
                    if (vclass(w) == "creature" && !name_stems.contains(vw::stem(w))) other = true;
                if (!other) kept.push_back(q);
            }
            searches::CardOptions opt2;
            opt2.fallback = kept;
            opt2.named = named;
            opt2.scenes = &read_scenes;
            opt2.creatures = &own_creatures;
            auto [merged2, passages2] = searches::searches_for(chunks, read_phrases, anchor, opt2);
            // The second result replaces the first only when it has at least two searches, and the
            // passages move with it because they are keyed by search.
            if (merged2.size() >= 2) {
                queries = std::move(merged2);
                passages = std::move(passages2);
            }
        }
    }
}

// Whether the card shows people or a pictured past, and its stock library categories.
void Planner::card_flags(CardDraft& d) const {
    const vw::Vocabulary& v = vw::vocabulary();
    const Words& terms = d.terms;
    const std::string& extinct_head = d.extinct_head;
    const std::string& past_head = d.past_head;
    Words heads;
    for (const std::string& t : terms) heads.push_back(head_of(t));
    auto any_head = [&](auto test) { return std::any_of(heads.begin(), heads.end(), test); };
    // A person of the deep past sets both flags below: the card shows people, and it shows a past
    // that has to be pictured.
    const bool deep_person =
        deep_past && any_head([&](const std::string& h) { return vw::is_deep_past_person(h, hunt); });
    const bool people =
        human_by_lists || any_head([](const std::string& h) { return vw::is_person_word(h); }) ||
        deep_person ||
        (space && any_head([&](const std::string& h) { return v.COSMOS_PERSONS.contains(h); }));
    // The recent past is excepted through `modern_past`, but an extinct head or a deep past person
    // makes the card pictured even then.
    const bool pictured = !extinct_head.empty() || deep_person || (!past_head.empty() && !modern_past);
    Words term_words;
    for (const std::string& t : terms)
        for (const std::string& w : split_ws(t)) term_words.push_back(w);
    Words cats = vw::card_categories(term_words);
    // A pictured past has no use for the sports shelf; "backgrounds" is added once if it is not
    // there already.
    if (pictured) {
        std::erase(cats, "sports");
        if (!has(cats, "backgrounds")) cats.push_back("backgrounds");
    }
    d.people = people;
    d.pictured = pictured;
    d.cats = std::move(cats);
}

// The searches of the card's sentences, after its own.
void Planner::card_sentence_searches(CardDraft& d) {
    const long start = d.start, end = d.end;
    Words& queries = d.queries;
    std::vector<long> chunks;
    for (long c = start; c <= end; ++c) chunks.push_back(c);
    searches::SentenceOptions so;
    so.taken = queries;
    // This is the value `reading_searches` worked out for this same card, which is why that step
    // has to run first and under the same condition.
    so.named = named;
    so.apart = d.apart;
    so.scenes = &read_scenes;
    so.things = &sentence_things;
    so.shots = &sentence_shots;
    so.sentences = &script_sentences();
    auto [extra_q, sent] = searches::sentence_searches(chunks, read_phrases, bodies, d.card_anchor, so);
    d.sentences = std::move(sent);
    // The sentences' searches go behind the card's own, so the order of the first ones is kept,
    // and a search both lists hold stays where it was.
    for (const std::string& q : extra_q)
        if (!has(queries, q)) queries.push_back(q);
}

// The card's span record.
void Planner::add_record(CardDraft& d) {
    const std::string& name = d.name;
    Json rec = Json::object();
    rec["start"] = d.start;
    rec["name"] = name;
    rec["footage"] = _slug(name);
    rec["queries"] = d.queries;
    rec["ambient"] = false;
    rec["people"] = d.people;
    rec["categories"] = d.cats;
    rec["pictured"] = d.pictured;
    rec["apart"] = d.apart;
    // Starting from an object makes a card without passages or sentences write {} and not null,
    // which a plain Json value would be.
    Json pj = Json::object();
    for (const auto& [q, list] : d.passages) pj[q] = list;
    Json sj = Json::object();
    for (const auto& [q, list] : d.sentences) sj[q] = list;
    rec["passages"] = std::move(pj);
    rec["sentences"] = std::move(sj);
    // Records stand in window order, and the next card reads the names in them, so this must come
    // after the last change of the name.
    spans.push_back(std::move(rec));
}

}  // namespace kvbase::autoplan::detail
