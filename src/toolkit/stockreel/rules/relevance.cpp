/*
 * A candidate's page is accepted or refused by comparing the words of its address with the card
 * and the episode's place. _relevant first seeks proof, from the place or from the card's own
 * words, and then, in strict mode, refuses a page that names only other creatures. _card_subject
 * separates a card's true subject from words that merely place it, and decides whether the place
 * alone may be enough. The placing words are cached behind a lock for the last vocabulary seen, so
 * alternating vocabularies rebuild them each time.
 */
#include "toolkit/stockreel/rules/relevance.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/text.h"
#include "toolkit/stockreel/rules/ban_rules.h"
#include "toolkit/stockreel/rules/folders.h"
#include "toolkit/stockreel/rules/vocab_rules.h"

namespace stockreel {
namespace {

// The words that place a card rather than give it a subject, for one place vocabulary.
Words placed_words(const TextList& vocab) {
    Words placed;
    for (const auto& entry : vocab) {
        std::string e = kv::text::lower(entry);
        for (auto& w : kv::text::split(e)) placed.insert(std::move(w));
        // The entry goes in whole as well as in pieces, so "salt marsh" also places "salt" and
        // "marsh". It is moved last because the split above still reads it.
        placed.insert(std::move(e));
    }
    for (const auto* table : {&GENERIC_SETTING, &NO_SIGN, &PICTURED_TAILS, &KIND_QUALIFIERS})
        for (std::string_view w : *table) placed.emplace(w);
    return placed;
}

// placed_words of the place vocabulary, kept while the vocabulary is the same.
std::shared_ptr<const Words> placed_kept(const TextList& vocab) {
    static std::mutex mu;
    static TextList last;
    static std::shared_ptr<const Words> kept;
    // The lock covers both the comparison and the rebuild. A caller's shared pointer keeps its set
    // alive when another thread replaces the kept one.
    std::lock_guard lock(mu);
    if (!kept || vocab != last) {
        kept = std::make_shared<const Words>(placed_words(vocab));
        last = vocab;
    }
    return kept;
}

template <class Table>
bool a_form_in(std::string_view w, const Table& table, bool adjectives = false) {
    for (const auto& f : _kept_forms(w, adjectives))
        if (table.contains(f)) return true;
    return false;
}

bool is_sign(std::string_view w) {
    return PICTURED_SIGNS.contains(w) || PICTURED_TAILS.contains(w);
}

bool is_kind(std::string_view w) {
    return BUILT_KIND_WORDS.contains(w) || CITY_KIND_WORDS.contains(w);
}

template <class Pred>
bool holds_any(const Words& words, Pred&& pred) {
    for (const auto& w : words)
        if (pred(w)) return true;
    return false;
}

// Whether the page's words carry a word or phrase in one of its forms, or a person of the past by one of
// the further forms a page names it with ("legionnaires" for a legion).
struct Carried {
    // Only a reference is held, so the word set must outlive this object.
    const Words& words;
    bool operator()(std::string_view w) const {
        if (_hit(words, w)) return true;
        for (std::string_view f : past_person_forms(w))
            if (_hit(words, f)) return true;
        return false;
    }
};

}  // namespace

TextList _card_subject(const TextList& subj, const Words& said) {
    TextList kept;
    if (subj.empty()) return kept;
    const std::shared_ptr<const Words> placed_set = placed_kept(_place_vocab());
    const Words& placed = *placed_set;
    for (const auto& w : subj) {
        bool furniture = false;
        for (const auto& f : _kept_forms(w, false))
            furniture = furniture || (HUMAN_FURNITURE.contains(f) && !said.contains(f));
        if (furniture) continue;
        const std::string bare = kv::text::rstrip(w, "s");
        // Both numbers are tried: a place entry "dunes" drops the card word "dune" through the
        // added "s", and an entry "dune" drops "dunes" through the bare form.
        if (placed.contains(w) || placed.contains(w + "s") || placed.contains(bare)) continue;
        kept.push_back(w);
    }
    return kept;
}

bool _place_named(std::string_view text) {
    if (text.empty()) return false;
    const Words words = _slug_words(text);
    for (const auto& entry : _place_vocab()) {
        // A generic setting word fits too many places to name this one.
        if (GENERIC_SETTING.contains(entry)) continue;
        if (_hit(words, entry)) return true;
    }
    return false;
}

}  // namespace stockreel

namespace stockreel {

bool _relevant(std::string_view page_url, const TextList& subj, bool strict, Pictured pictured,
               bool place_enough, const Words& said) {
    const Words words = _slug_words(page_url);
    const Carried hit{words};
    const bool own_rung = pictured == Pictured::own;
    const bool marked = pictured != Pictured::no;

    const TextList vocab = _place_vocab();
    bool by_place = false;
    for (const auto& entry : vocab) {
        // Strict mode takes no proof of place from generic setting words; otherwise they count
        // like any other entry.
        if (strict && GENERIC_SETTING.contains(entry)) continue;
        if (hit(entry)) {
            by_place = true;
            break;
        }
    }
    auto furniture = [&](std::string_view w) {
        for (const auto& f : _kept_forms(w, false))
            if (HUMAN_FURNITURE.contains(f) && !said.contains(f)) return true;
        return false;
    };
    TextList with_said = subj;
    // Sorting gives the added words one order, whatever order the set yields them in.
    std::vector<std::string> said_sorted(said.begin(), said.end());
    std::sort(said_sorted.begin(), said_sorted.end());
    for (const auto& w : said_sorted)
        if (std::find(subj.begin(), subj.end(), w) == subj.end()) with_said.push_back(w);
    const TextList subject = _card_subject(with_said, said);
    // A card made up only of placing words has nothing else to prove, so the place is enough for
    // it. This must be settled before the test of ok below.
    if (subject.empty()) place_enough = true;

    const std::string head = subj.empty() ? std::string() : kv::text::lower(subj.front());
    // An empty card passes at once, even when the page does not name the place. On the own rung
    // the place never suffices alone.
    bool ok = (by_place && !own_rung && place_enough) || subj.empty();
    if (!ok) {
        TextList own;
        if (!place_enough) {
            // When the place is not enough, placing words cannot stand as proof either, so only
            // the true subject is compared. Otherwise just the furniture is left out.
            own = subject;
        } else {
            for (const auto& w : subj)
                if (!furniture(w)) own.push_back(w);
        }
        auto drop = [&](auto&& pred) { std::erase_if(own, pred); };
        // On a marked rung, an extinct kind that is not the card's head does not count as proof.
        if (marked && !EXTINCT_KIND_WORDS.empty() && !head.empty() && !EXTINCT_KIND_WORDS.contains(head))
            drop([](const std::string& w) { return EXTINCT_KIND_WORDS.contains(w); });
        if (own_rung) {
            // The own rung rests on the card's first word alone, and on nothing if that word is
            // furniture, a place or a setting. The front is there to read, since an empty card has
            // already passed.
            own.clear();
            const std::string& first = subj.front();
            Words place;
            for (const auto& e : state().HABITAT_VOCAB) place.insert(kv::text::lower(e));
            for (std::string_view g : GENERIC_SETTING) place.emplace(g);
            if (!furniture(first) && !place.contains(first) && !place.contains(first + "s") &&
                !a_form_in(first, SETTING_WORDS))
                own.push_back(first);
        }
        // A word with a second meaning counts only when the page also carries a sign or tail word.
        if (!ARMS_HOMONYMS.empty() && !holds_any(words, is_sign))
            drop([](const std::string& w) { return ARMS_HOMONYMS.contains(w); });
        if (marked && !own_rung && !PAST_NAMESAKES.empty()) {
            // A sign that is itself a namesake or shared with other subjects cannot show that the
            // page is about the past, so it is not accepted here.
            const bool past_only = holds_any(words, [](const std::string& w) {
                return (is_sign(w) && !PAST_NAMESAKES.contains(w) && !PAST_SHARED.contains(w)) ||
                       PICTURED_WORDS.contains(w) || PAST_REENACTED.contains(w);
            });
            if (!past_only) drop([](const std::string& w) { return a_form_in(w, PAST_NAMESAKES); });
        }
        const Words creatures = creature_words();
        int entries_hit = 0;
        bool alone_hit = false;
        for (const auto& w : own) {
            if (!hit(w)) continue;
            ++entries_hit;
            bool kind = false;
            for (const auto& f : _kept_forms(w, false)) kind = kind || is_kind(f);
            // One word is enough alone if it is no built or city kind and has five letters or is a
            // creature: "falcon" passes by length, "owl" only as a listed creature. Weaker words
            // need a second hit.
            if (!kind && (kv::text::len(w) >= 5 || creatures.contains(w))) alone_hit = true;
        }
        ok = entries_hit >= 2 || alone_hit;
        // A card of the past may still pass without enough word hits, if the page speaks of
        // pictures and carries either an unshared sign or a tail word together with a shared one.
        if (!ok && marked && !own_rung) {
            bool past_card = false;
            for (const auto& w : own)
                for (const auto& f : _kept_forms(w, false))
                    past_card = past_card || ARMS_HOMONYMS.contains(f) || is_sign(f);
            const bool pictures = holds_any(words, [](const std::string& w) {
                return PICTURED_WORDS.contains(w) || PAST_PICTURES.contains(w);
            });
            const bool past_sign = holds_any(words, [](const std::string& w) {
                return PICTURED_SIGNS.contains(w) && !PAST_SHARED.contains(w);
            });
            const bool tail_and_shared =
                meets_table(words, PICTURED_TAILS) && meets_table(words, PAST_SHARED);
            ok = past_card && pictures && (past_sign || tail_and_shared);
        }
        // With the place named, the first word may be short or a kind and still prove the page.
        if (!ok && own_rung && by_place)
            for (const auto& w : own) ok = ok || hit(w);
        // A built or city kind is too common alone, but together with the named place it is
        // accepted.
        if (!ok && !place_enough && by_place)
            for (const auto& w : own)
                ok = ok || ((a_form_in(w, BUILT_KIND_WORDS) || a_form_in(w, CITY_KIND_WORDS)) && hit(w));
        if (!ok && !state().RIDDEN.empty() && !own_rung) {
            Words ridden;
            for (const auto& r : state().RIDDEN) ridden.insert(r);
            bool vehicle = false;
            for (const auto& w : own) {
                const Words& forms = _kept_forms(w, false);
                // One card word must meet all three conditions: it is ridden in this episode, it
                // is a kind, and the page names it. An inside word on the page is then needed as
                // well.
                vehicle = vehicle || (meets(forms, ridden) && holds_any(forms, is_kind) && hit(w));
            }
            bool inside = false;
            for (std::string_view r : RIDDEN_INSIDE) inside = inside || hit(r);
            ok = vehicle && inside;
        }
    }
    if (!ok) return false;
    const Words creatures = creature_words();
    // From here a proven page can only be refused. With "heron" on the card and "otter" also a
    // creature of the episode, a page naming just the otter fails; one naming both, or neither,
    // passes.
    if (!strict || subj.empty() || creatures.empty()) return true;
    Words card;
    for (const auto& w : subj)
        if (creatures.contains(w)) card.insert(w);
    if (marked && !EXTINCT_KIND_WORDS.empty() && !EXTINCT_KIND_WORDS.contains(head))
        std::erase_if(card, [](const std::string& w) { return EXTINCT_KIND_WORDS.contains(w); });
    // Without a creature left on the card there is nothing to contradict, so the page stands.
    if (card.empty()) return true;
    Words named;
    for (const auto& w : words)
        if (creatures.contains(w)) named.insert(w);
    if (named.empty()) return true;
    for (const auto& w : card)
        if (meets(_kept_forms(w), named)) return true;
    return false;
}

}  // namespace stockreel
