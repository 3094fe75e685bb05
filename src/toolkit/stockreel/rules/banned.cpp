/*
 * Decides whether a result is refused for a card, from the page text, the card's subject and the
 * judge's optional guesses. It keeps two word sets, the page's own and the page with the guesses,
 * and a working copy of the plain entries from which words are lifted as the card and page allow.
 * Fixed word tables may refuse along the way, while the lifts only take effect when the plain
 * entries are finally tested. All lifting must therefore come before that test; phrases and
 * conditional entries follow it and ignore the lifts.
 */
#include "toolkit/stockreel/rules/banned.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/text.h"
#include "toolkit/stockreel/rules/ban_rules.h"
#include "toolkit/stockreel/rules/folders.h"
#include "toolkit/stockreel/rules/made.h"
#include "toolkit/stockreel/rules/vocab_rules.h"
#include "toolkit/stockreel/rules/words.h"

namespace stockreel {
namespace {

// A decision's working copy of the plain entries: the reader's set less the words lifted for this result.
struct Plain {
    // Refers into the shared Rules object, so the decision must hold that object for as long as it
    // uses this. Lifts go into a set of their own because other threads may be reading the same
    // entries.
    const Words& entries;
    Words lifted;
    bool contains(std::string_view w) const { return entries.contains(w) && !lifted.contains(w); }
    void lift_one(std::string_view w) {
        if (entries.contains(w)) lifted.emplace(w);
    }
    template <class Range>
    void lift(const Range& words) {
        for (const auto& w : words)
            if (entries.contains(w)) lifted.emplace(w);
    }
};

template <class Range>
Words lowered(const Range& items) {
    Words out;
    for (const auto& s : items)
        if (!std::string_view(s).empty()) out.insert(kv::text::lower(s));
    return out;
}

// A word of the never-list with its forms without adjectives.
struct NeverWord {
    std::string_view word;
    Words forms;
};

const std::vector<NeverWord>& never_forms() {
    static const std::vector<NeverWord> never = [] {
        std::vector<NeverWord> out;
        for (std::string_view w : PICTURED_NEVER) out.push_back({w, _forms(w, false)});
        return out;
    }();
    return never;
}

const Words& boat_forms() {
    static const Words forms = [] {
        Words out = _forms("ship", false);
        out.merge(_forms("boat", false));
        return out;
    }();
    return forms;
}

// Photo junk as the decision reads it: the whole table, or without the things a human world really holds.
const HitTable& photo_junk(bool human_world) {
    static const HitTable all(PHOTO_JUNK);
    static const HitTable human = [] {
        std::vector<std::string_view> kept;
        for (std::string_view w : PHOTO_JUNK)
            if (!PHOTO_JUNK_THINGS.contains(w)) kept.push_back(w);
        return HitTable(kept);
    }();
    return human_world ? human : all;
}

// A phrase table made flat once.
template <class Table>
std::vector<std::string> flat_phrases(const Table& table) {
    std::vector<std::string> out;
    for (std::string_view p : table) out.push_back(flat_phrase(p));
    return out;
}

bool says_any(std::string_view flat, const std::vector<std::string>& phrases) {
    for (const auto& p : phrases)
        if (flat_says(flat, p)) return true;
    return false;
}

// The plan's built words, lower-cased, kept while the plan value stays the same.
std::shared_ptr<const Words> built_words(const TextList& built) {
    static std::mutex mu;
    static TextList last;
    static std::shared_ptr<const Words> kept = std::make_shared<const Words>();
    std::lock_guard lock(mu);
    // Compared by content under the lock. A caller holds the set through its own pointer, so
    // replacing it here does not disturb a decision under way.
    if (built != last) {
        kept = std::make_shared<const Words>(lowered(built));
        last = built;
    }
    return kept;
}

template <class Range>
bool any_hit(const Words& seen, const Range& phrases) {
    for (std::string_view p : phrases)
        if (_hit(seen, p)) return true;
    return false;
}

// What the pictured card's rules read of one decision.
struct PictureCall {
    const Words& words;
    const Words& seen;
    std::string_view text;
    std::string_view page_url;
    const TextList& subj;
    Pictured pictured;
    const Words& creatures;
    bool creature_card;
};

// A card whose subject only pictures show: the pictures it never takes refuse the result; a page that names
// the subject (or the past, on a past card) has the picture words lifted from `plain`. True refuses.
bool pictured_refuses(const PictureCall& c, Plain& plain) {
    const bool own_rung = c.pictured == Pictured::own;
    Words dropped;  // the never-list's words taken off it for this page
    bool vessel = meets_table(c.words, PAST_VESSELS);
    // A boat word alone does not make a vessel of the past; the page must also carry one of the
    // picture signs. Only then are "replica" and "replicas" taken off the never-list.
    if (!vessel && meets(c.words, boat_forms())) vessel = meets_table(c.words, PICTURED_SIGNS);
    if (vessel) dropped.insert({"replica", "replicas"});
    bool still_page = false;
    // Exemptions from the never-list are drawn from the page's own words, while the list itself is
    // tested against the seen words: a guess can refuse a result but cannot excuse one.
    for (const auto& w : c.words)
        if ((PICTURED_WORDS.contains(w) || PAST_PICTURES.contains(w)) && !PICTURED_MOTION.contains(w)) {
            still_page = true;
            break;
        }
    if (still_page)
        for (std::string_view w : PICTURED_UNLESS_PICTURE) dropped.emplace(w);

    for (const auto& n : never_forms())
        if (!dropped.contains(n.word) && meets(n.forms, c.seen)) return true;
    if (any_hit(c.seen, PICTURED_NEVER_PHRASES) || any_hit(c.seen, PICTURED_BACKDROPS)) return true;
    if (_says_2d(c.text)) return true;
    if (own_rung && any_hit(c.seen, LAST_RUNG_NEVER)) return true;
    if (meets_table(c.seen, PICTURED_SPORT)) return true;
    if (!ARCHERY_WORDS.empty() && meets_table(c.seen, ARCHERY_WORDS) && meets(c.seen, _forms("target")))
        return true;

    const std::string head = c.subj.empty() ? std::string() : kv::text::lower(c.subj.front());
    Words subject;
    // On the own rung only the card's first word can name the subject, and not if it is a place,
    // since a place would match pages that merely show the setting.
    if (!own_rung) {
        subject = lowered(c.subj);
    } else if (!head.empty()) {
        bool place = false;
        for (const auto& f : _forms(head, false)) place = place || SETTING_WORDS.contains(f);
        if (!place) subject.insert(head);
    }
    // Scenery, weak words, kind qualifiers and tails are removed because a page carrying only
    // those does not show the subject.
    for (const auto& m : lowered(state().SCENERY_MUST)) subject.erase(m);
    std::erase_if(subject, [](const std::string& w) {
        return NO_SIGN.contains(w) || KIND_QUALIFIERS.contains(w) || PICTURED_TAILS.contains(w);
    });
    // A card whose first word is not an extinct kind must not count as named through such a word,
    // so these are dropped here and kept out again when creature words are added below.
    const bool drop_kinds =
        !EXTINCT_KIND_WORDS.empty() && !head.empty() && !EXTINCT_KIND_WORDS.contains(head);
    if (drop_kinds)
        std::erase_if(subject, [](const std::string& w) { return EXTINCT_KIND_WORDS.contains(w); });
    // Worked out before the episode's creature words join the subject, so that those cannot turn
    // the card into a past card.
    const bool past_card =
        !own_rung && (meets_table(subject, PICTURED_SIGNS) || meets_table(subject, ARMS_HOMONYMS));
    if (!own_rung)
        for (const auto& w : c.creatures)
            if (!(drop_kinds && EXTINCT_KIND_WORDS.contains(w))) subject.insert(w);
    const bool second = meets_table(c.words, PICTURED_SIGNS) || meets_table(c.words, PICTURED_TAILS);
    bool named = false;
    for (const auto& w : subject) {
        // A word with a second meaning names the subject only if the page also carries a picture
        // sign or tail word.
        if (ARMS_HOMONYMS.contains(w) && !second) continue;
        if (meets(_forms(w), c.words)) {
            named = true;
            break;
        }
    }
    // Leaves without lifting anything, so the picture words on the reject list still refuse this
    // page later on.
    if (!named && !(past_card && meets_table(c.words, PICTURED_SIGNS))) return false;

    // The picture lift.
    Words lift;
    for (std::string_view w : PICTURED_WORDS) {
        std::string l = kv::text::lower(w);
        // Words kept banned: on the own rung the moving pictures, otherwise the museum words, and
        // those only for a creature card that is not a past card.
        if (own_rung ? PICTURED_MOTION.contains(l)
                     : c.creature_card && !past_card && MUSEUM_WORDS.contains(l))
            continue;
        lift.insert(std::move(l));
    }
    Words judge = lowered(PICTURED_JUDGE_WORDS);
    bool picture_word = false;
    for (const auto& w : c.words)
        picture_word =
            picture_word || lift.contains(w) || (judge.contains(w) && w != "model" && w != "models");
    // "model" does not count as a picture word by itself. Its ban is lifted only when another
    // picture word stands on the page or the page text says 3D.
    if (!picture_word && !_says_3d(c.page_url)) {
        judge.erase("model");
        judge.erase("models");
    }
    plain.lift(lift);
    plain.lift(judge);
    bool still = false;
    for (const auto& w : c.words) still = still || (lift.contains(w) && !PICTURED_MOTION.contains(w));
    // A still picture that names the subject may show persons, so the furniture words among the
    // people words are lifted, save those never accepted in pictures.
    if (named && !own_rung && still)
        for (const auto& p : lowered(state().PEOPLE_WORDS))
            if (HUMAN_FURNITURE.contains(p) && !PICTURED_PERSONS_NEVER.contains(p)) plain.lift_one(p);
    // False only means that no picture rule refused; the lifts left in plain go on to shape the
    // caller's decision.
    return false;
}

}  // namespace

bool _banned(std::string_view page_url, const TextList& subj, bool people, Pictured pictured,
             std::string_view guesses) {
    const State& st = state();
    // An empty reject list switches off the whole decision, the fixed tables included.
    if (st.BAN_WORDS.empty()) return false;

    const Words words = _slug_words(page_url);
    // The page's words with the guesses' words: the page's own set itself when there are no guesses.
    Words with_guesses;
    std::string text(page_url);
    if (!guesses.empty()) {
        with_guesses = words;
        with_guesses.merge(_slug_words(guesses));
        // The blank keeps the page's last word and the first guess from running together into one
        // word.
        text += ' ';
        text.append(guesses);
    }
    const Words& seen = guesses.empty() ? words : with_guesses;
    // Taken once and held to the end, so a list changed meanwhile cannot mix two readings in one
    // decision.
    const std::shared_ptr<const Rules> rules = _ban_rules();
    Plain plain{rules->plain, {}};

    const bool human_world = meets_table(rules->plain, HUMAN_LIST_TELLS);

    // The built place of the human world: a page that shows the place is not refused for its built things;
    // a landmark among them stays refused unless the page names the place itself.
    const std::shared_ptr<const Words> built_kept = built_words(st.BUILT_WORDS);
    const Words& built = *built_kept;
    if (human_world && !built.empty() && meets(rules->plain, built)) {
        Words proof;
        for (const auto& item : _place_vocab())
            for (auto& w : kv::text::split(kv::text::lower(item))) proof.insert(std::move(w));
        if (meets(words, proof)) {
            Words strong;
            // Only the first non-empty entry counts, and of it only the last word: "old harbour"
            // gives "harbour".
            for (const auto& m : st.SCENERY_MUST)
                if (!m.empty()) {
                    const auto parts = kv::text::split(kv::text::lower(m));
                    if (!parts.empty()) strong.insert(parts.back());
                    break;
                }
            for (const auto& item : st.LIBRARY)
                for (auto& w : kv::text::split(kv::text::lower(item)))
                    if (kv::text::len(w) >= 3) strong.insert(std::move(w));
            // If the page shows none of the strong words, landmarks keep their ban while the other
            // built words are lifted.
            const bool keep_landmarks = !meets(words, strong);
            for (const auto& b : built)
                if (!(keep_landmarks && LANDMARK_WORDS.contains(b))) plain.lift_one(b);
        }
    }

    const std::shared_ptr<const Words> creatures_kept = creature_words_kept();
    const Words& creatures = *creatures_kept;
    const Words card_words = lowered(subj);
    const bool creature_card = meets(card_words, creatures);
    if (meets_table(card_words, MADE_SUBJECTS)) plain.lift(MADE_KIN);
    const bool wild_card = creature_card && !meets_table(card_words, DOMESTIC_WORDS);

    static const std::vector<std::string> captive_phrases = flat_phrases(CAPTIVE_PHRASES);
    static const std::vector<std::string> junk_phrases = flat_phrases(PHOTO_JUNK_PHRASES);
    const std::string flat = flat_text(text);

    if (meets_table(seen, CAPTIVE_WORDS)) return true;
    if (says_any(flat, captive_phrases)) return true;
    // The human world really holds made things, so there the test applies only to a card for a
    // creature that is not domestic.
    if ((!human_world || wild_card) && _made_things(text, seen, creatures)) return true;

    // A furniture word that begins a name ("box jellyfish") is no plain ban on that page.
    for (std::string_view w : NAMED_BEFORE_WORDS) {
        if (!plain.contains(w) || !meets(seen, _plain_forms(*rules, w))) continue;
        // Each word is judged by itself, so a page that excuses one furniture word may still be
        // refused for another.
        if (_named_before(text, w, _name_places(creatures))) plain.lift_one(w);
    }

    if (!human_world && meets_table(seen, NATURE_MACHINES)) return true;
    if (photo_junk(human_world).hit(seen)) return true;
    if (says_any(flat, junk_phrases)) return true;

    // A card that asks for bones is spared this test, as its own subject would refuse it.
    if (creature_card && !BONES_WORDS.empty() && !meets_table(card_words, BONES_WORDS) &&
        _bones_of_the_dead(text, seen, creatures))
        return true;

    // For pictured cards these two tests are left out, since a made or drawn creature may be the
    // very thing wanted.
    if (pictured == Pictured::no) {
        Words mine;
        for (const auto& w : card_words)
            if (creatures.contains(w)) mine.insert(w);
        if (!text.empty() && _made_creature_flat(flat, mine)) return true;
        if (meets_table(seen, CREATURE_DECORATION_WORDS)) return true;
    }

    if (people) plain.lift(lowered(st.PEOPLE_WORDS));
    if (!subj.empty() && (pictured != Pictured::no || creature_card) && meets_table(seen, GAME_WORDS))
        return true;

    if (pictured != Pictured::no) {
        const PictureCall call{words, seen, text, page_url, subj, pictured, creatures, creature_card};
        if (pictured_refuses(call, plain)) return true;
    }

    // The last point at which lifts matter for the general plain test, which sees all the words,
    // guesses included, less what was lifted.
    if (_plain_hit_less(*rules, seen, plain.lifted)) return true;
    // The entry "statue" stands for the whole table, so lifting that one word switches off the
    // table as well.
    if (plain.contains("statue") && meets_table(seen, STATUE_WORDS)) return true;
    for (const auto& phrase : rules->phrases) {
        // An empty phrase must start as false, or it would refuse everything. The words may stand
        // anywhere and in any order, but each must be seen exactly as listed.
        bool all = !phrase.empty();
        for (const auto& w : phrase) all = all && seen.contains(w);
        if (all) return true;
    }

    const Judged judged{page_url, words, seen, text};
    if (except_refuses(*rules, judged)) return true;
    // The card's own words are worked out only here, once nothing earlier has refused, and they
    // can rescue "unless" records but not "except" ones.
    return unless_refuses(*rules, own_words(subj, human_world, *rules), judged);
}

}  // namespace stockreel
