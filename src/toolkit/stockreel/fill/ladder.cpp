/*
 * Builds the ordered search steps for one folder and sends no search itself. The folder's searches
 * are first cleared of refused ones, then cut down to subject words, and from these the narrower
 * and broader steps are stacked in walking order using the habitat, creature words and family
 * signs in the state. A second function narrows a finished ladder to chosen tags and the folder's
 * own searches. The photo limit at the end is separate arithmetic.
 */
#include "toolkit/stockreel/fill/ladder.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include <fmt/format.h>

#include "common/text.h"
#include "toolkit/stockreel/fill/broad.h"
#include "toolkit/stockreel/rules/query_words.h"
#include "toolkit/stockreel/core/services.h"
#include "toolkit/stockreel/core/settings.h"
#include "toolkit/stockreel/core/state.h"
#include "toolkit/stockreel/rules/vocab_rules.h"
#include "toolkit/stockreel/rules/words.h"

namespace stockreel {

namespace {

using Texts = std::vector<std::string>;

bool has(const Texts& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

Texts joined_lists(const Texts& a, const Texts& b) {
    Texts out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

// Drops the searches the plan bans outright; each is said once a run.
Texts not_refused(Texts own) {
    // On the seeing route nothing is dropped and nothing is printed.
    if (services().seeing && services().seeing()) return own;
    Texts kept;
    const PlainBans plain = plain_bans();
    for (auto& q : own) {
        // An empty answer means the search may be asked; otherwise it holds what the message names
        // as refused.
        const std::string w = _query_refused(q, plain);
        if (w.empty()) {
            kept.push_back(std::move(q));
            continue;
        }
        State& s = state();
        // The lock covers both the insertion and the printing, so two threads cannot announce the
        // same search. The search is dropped every time, and only the message is limited to the
        // first.
        std::lock_guard guard(s.REFUSED_QUERIES_LOCK);
        if (s.REFUSED_QUERIES_SAID.insert(q).second) {
            const std::string line =
                fmt::format("          search {} not asked: {} is refused for this land\n", kv::text::repr(q),
                            kv::text::repr(w));
            std::fputs(line.c_str(), stdout);
            std::fflush(stdout);
        }
    }
    return kept;
}

}  // namespace

Ladder rungs_for(const Texts& queries, bool photos, bool pictured, bool last_picture, const Apart& apart) {
    const State& s = state();
    Texts own;
    for (const auto& q : queries)
        if (!q.empty()) own.push_back(q);
    own = not_refused(std::move(own));

    // Words of the habitat describe the place, so they are kept out of the subject words below.
    Words anchor;
    for (const auto& phrase : s.HABITAT)
        for (auto& w : _letter_words(phrase)) anchor.insert(std::move(w));
    auto skip = [](const std::string& w) {
        return MODIFIERS.contains(w) || GENERIC_SETTING.contains(w) || NO_SIGN.contains(w);
    };
    // Length is in code points, so words of one or two letters fall away in any alphabet.
    auto kept_word = [&](const std::string& w) {
        return kv::text::len(w) > 2 && !anchor.contains(w) && !skip(w);
    };

    // Subject words from all searches together, each once, in the order first met.
    Texts words;
    for (const auto& q : own)
        for (auto& w : _letter_words(q))
            if (kept_word(w) && !has(words, w) && !_act_alone(w)) words.push_back(std::move(w));

    const std::string place_head = _bare_place();
    const Texts head_words = kv::text::split(place_head);
    Words creatures;
    for (const auto& c : s.CREATURE_WORDS)
        if (!c.empty())
            for (auto& f : _forms(kv::text::lower(c), false)) creatures.insert(f);
    // A creature, or a word of the place name itself, needs no place put after it.
    auto of_place = [&](const std::string& w) { return creatures.contains(w) || has(head_words, w); };
    auto placed = [&](const std::string& w) {
        return pictured || place_head.empty() || of_place(w) ? w : w + " " + place_head;
    };

    // Suppose the words are "fox" and "den", the place is "tundra" and fox is a known creature.
    // Den needs the place, so the joined search is "fox den tundra", and the single ones are "fox"
    // and "den tundra".
    std::string joined = kv::text::join(" ", words);
    if (words.size() >= 2 && !pictured && !place_head.empty() &&
        std::any_of(words.begin(), words.end(), [&](const std::string& w) { return !of_place(w); }))
        joined += " " + place_head;
    // With two or more creature words the joined search is left out and each word is asked by
    // itself, so one clip is not required to show them all.
    const bool two_creatures = std::count_if(words.begin(), words.end(), [&](const std::string& w) {
                                   return creatures.contains(w);
                               }) >= 2;

    Texts bare;
    if (words.size() >= 2 && !two_creatures) bare.push_back(joined);
    for (const auto& w : words) bare.push_back(placed(w));
    // Each search is also tried cut down to its own kept words without the place. It needs at
    // least two words, must not end in a room part and must be new.
    if (!pictured)
        for (const auto& q : own) {
            Texts kept;
            for (auto& w : _letter_words(q))
                if (kept_word(w)) kept.push_back(std::move(w));
            if (!kept.empty() && ROOM_PARTS.contains(kept.back())) continue;
            if (kept.size() < 2) continue;
            // The comparison with the joined text matters when that search was withheld because of
            // two creatures: it must not come back by this way.
            std::string alone = kv::text::join(" ", kept);
            if (!has(bare, alone) && !has(own, alone) && alone != joined) bare.push_back(std::move(alone));
        }
    // Whatever the own searches already ask is removed, so the subject rungs do not repeat them;
    // with nothing left those rungs are not added.
    Texts ws;
    for (const auto& b : bare)
        if (!has(own, b)) ws.push_back(b);

    Ladder rungs;
    auto rung = [](std::string_view tag, Texts q, int pages) {
        return Rung{std::string(tag), std::move(q), pages};
    };
    // The photo shelves come first here, with the own searches in reverse, so the last one written
    // is asked first.
    if (pictured) {
        rungs.push_back(rung(RUNG_PHOTOS, Texts(own.rbegin(), own.rend()), PAGES_SPECIFIC));
        if (!ws.empty()) rungs.push_back(rung(RUNG_SUBJECT_PHOTOS, ws, PAGES_SPECIFIC));
    }
    rungs.push_back(rung(RUNG_OWN, own, PAGES_SPECIFIC));
    if (!ws.empty()) rungs.push_back(rung(RUNG_SUBJECT, ws, PAGES_SPECIFIC));
    if (!pictured && photos) {
        rungs.push_back(rung(RUNG_PHOTOS, own, PAGES_SPECIFIC));
        if (!ws.empty()) rungs.push_back(rung(RUNG_SUBJECT_PHOTOS, ws, PAGES_SPECIFIC));
    }
    // Made from the incoming searches and not the cleared ones, so a refused search can still
    // contribute its broader forms.
    Texts broad;
    for (const auto& q : queries)
        for (auto& form : broaden(q)) {
            const Texts fw = kv::text::split(form);
            // A form that ends in a room part stays only when it also holds a habitat word. If
            // "floor" is such a part, "forest floor" stays in a forest habitat and "wooden floor"
            // goes.
            const bool room =
                !fw.empty() && ROOM_PARTS.contains(fw.back()) &&
                std::none_of(fw.begin(), fw.end(), [&](const std::string& w) { return anchor.contains(w); });
            if (!room) broad.push_back(std::move(form));
        }
    rungs.push_back(rung(RUNG_BROAD, std::move(broad), PAGES_BROAD));
    if (!apart) {
        rungs.push_back(rung(RUNG_HABITAT, s.HABITAT, PAGES_HABITAT));
    } else {
        // An unknown family, or one without signs, gets no rung here, and the habitat does not
        // step in for it.
        const auto family = std::find_if(s.APART_SIGNS.begin(), s.APART_SIGNS.end(),
                                         [&](const auto& f) { return f.first == *apart; });
        if (family != s.APART_SIGNS.end() && !family->second.empty()) {
            // The limit of eight applies before repeats of the own searches are skipped. If 2 of
            // the first 8 are repeats, 6 remain and the ninth is not drawn in.
            Texts signs;
            for (std::size_t i = 0; i < family->second.size() && i < 8; ++i)
                if (!has(own, family->second[i])) signs.push_back(family->second[i]);
            rungs.push_back(rung(RUNG_FAMILY, std::move(signs), PAGES_BROAD));
        }
    }
    // The own and subject searches are asked once more after the broad steps, under a tag of their
    // own.
    const Texts again = joined_lists(own, ws);
    rungs.push_back(rung(RUNG_KEPT_BACK, again, PAGES_SPECIFIC));
    if (last_picture && !pictured) {
        rungs.push_back(rung(RUNG_PICTURE, again, PAGES_SPECIFIC));
        rungs.push_back(rung(RUNG_PICTURE_PHOTOS, again, PAGES_SPECIFIC));
    }
    return rungs;
}

Ladder _lean_rungs(const Ladder& rungs, const Texts& queries, bool pictured) {
    Texts own;
    for (const auto& q : queries)
        if (!q.empty()) own.push_back(q);
    // The tag alone decides here; the pictured tags are added to the lean ones only for a pictured
    // card.
    auto allowed = [&](const std::string& tag) {
        return std::find(LEAN_RUNGS.begin(), LEAN_RUNGS.end(), tag) != LEAN_RUNGS.end() ||
               (pictured &&
                std::find(PICTURED_RUNGS.begin(), PICTURED_RUNGS.end(), tag) != PICTURED_RUNGS.end());
    };
    Ladder out;
    for (const Rung& r : rungs) {
        if (!allowed(r.tag)) continue;
        Texts kept;
        // Compared as exact text, so a reworded form of an own search does not count as one.
        for (const auto& q : r.queries)
            if (has(own, q)) kept.push_back(q);
        if (!kept.empty()) out.push_back({r.tag, std::move(kept), r.pages});
    }
    return out;
}

int photo_share(int target, std::optional<int> floor) {
    // Both an absent floor and a floor of 0 select the default.
    const int least = floor && *floor != 0 ? *floor : MIN_CLIPS_PER_CREATURE;
    // Halves are rounded down for negative targets too: -3 gives -2, where plain integer division
    // would give -1.
    const int half = target >= 0 ? target / 2 : -((-target + 1) / 2);
    // The floor wins over a small half: with a floor of 3, a target of 9 gives 4 and a target of 4
    // gives 3. The result can therefore exceed the target itself.
    return std::max(least, half);
}

}  // namespace stockreel
