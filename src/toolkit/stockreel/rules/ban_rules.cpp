/*
 * Turns the reject list into one Rules object, keeps the last reading in a single shared slot, and
 * judges the list's conditional entries. A request first compares list stamps, then list contents,
 * and only then reads the list anew; the slot's mutex covers the comparison and the swap, not the
 * reading. To judge a clip, except_refuses and unless_refuses look up the records whose head is
 * among the seen words and ask _held or _unless_held about each. Both discount a creature sign
 * that only qualifies the head, through _qualifier_signs.
 */
#include "toolkit/stockreel/rules/ban_rules.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>

#include "common/text.h"
#include "toolkit/stockreel/rules/vocab_rules.h"

namespace stockreel {
namespace {

// The last reading and the lists it was read from: one entry, replaced whole.
struct Published {
    std::mutex mu;
    // Tells a slot that was never filled from one filled by two empty lists, which would otherwise
    // compare equal.
    bool read = false;
    TextList ban_words;
    TextList creature_words;
    // The stamps of the run state's lists the reading was last confirmed for; 0 when none.
    std::uint64_t ban_stamp = 0;
    std::uint64_t creature_stamp = 0;
    // Starts as an empty object rather than null, so published_rules can be dereferenced before
    // the first reading.
    std::shared_ptr<const Rules> rules = std::make_shared<const Rules>();
};

Published& published() {
    static Published p;
    return p;
}

bool is_place_word(std::string_view w) {
    return SETTING_WORDS.contains(w) || PLANT_WORDS.contains(w) || WATER_WORDS.contains(w);
}

bool is_person_word(std::string_view w) {
    if (HUMAN_FURNITURE.contains(w)) return true;
    for (const auto& p : state().PEOPLE_WORDS)
        if (p == w) return true;
    return false;
}

// The sign tokens of a tail with "@creatures" (an "unless" tail only) and "@past" replaced by their words.
std::vector<std::string> tail_signs(const std::vector<std::string>& tokens, bool creatures_too,
                                    const Words& creature_signs) {
    // Skips the head and the keyword; the caller passes at least three tokens, so the tail is
    // never empty.
    Words set(tokens.begin() + 2, tokens.end());
    // Erasing the token first keeps "@creatures" itself out of the expanded signs. In an "except"
    // tail it is not expanded and stays a literal token.
    if (creatures_too && set.erase(std::string("@creatures")) > 0)
        set.insert(creature_signs.begin(), creature_signs.end());
    if (set.erase(std::string("@past")) > 0)
        for (std::string_view w : PAST_RESCUE) set.emplace(w);
    return {set.begin(), set.end()};
}

std::shared_ptr<const Rules> read_rules(const TextList& ban_words, const TextList& creatures) {
    auto rules = std::make_shared<Rules>();
    Words creature_signs;
    for (const auto& c : creatures)
        if (!c.empty()) creature_signs.insert(kv::text::lower(c));
    for (const auto& entry : ban_words) {
        const std::vector<std::string> tokens = kv::text::split(kv::text::lower(entry));
        if (tokens.empty()) continue;
        if (tokens.size() == 1) {
            rules->plain.insert(tokens[0]);
            continue;
        }
        // A conditional entry needs one head word, the keyword second and at least one sign. "crab
        // unless" has two tokens, so it becomes a phrase that needs both words on the page; "old
        // crab unless reef" has its keyword third and becomes a phrase of four words.
        const bool unless = tokens.size() >= 3 && tokens[1] == "unless";
        const bool except = !unless && tokens.size() >= 3 && tokens[1] == "except";
        if (!unless && !except) {
            rules->phrases.emplace_back(tokens.begin(), tokens.end());
            continue;
        }
        Record record{tokens[0], _sign_forms(tail_signs(tokens, unless, creature_signs)),
                      _forms(tokens[0], false)};
        rules->governed.insert(record.forms.begin(), record.forms.end());
        auto& records = unless ? rules->unless : rules->except;
        auto& at = unless ? rules->unless_at : rules->except_at;
        // The index is taken before the push, so records.size() is the position this record is
        // about to get. Moving the push above this loop would shift every index by one.
        for (const auto& f : record.forms) at[f].push_back(records.size());
        if (unless) rules->unless_heads.insert(record.head);
        records.push_back(std::move(record));
    }
    // A second pass, because governed must be complete first: a plain entry may stand in the list
    // before the conditional record that governs one of its forms.
    for (const auto& entry : rules->plain) {
        rules->plain_index.insert(entry);
        // These entries count only as written and get no further forms.
        if (REJECT_LIST_WORDS.contains(entry)) continue;
        for (auto& f : _forms(entry, false))
            if (!rules->governed.contains(f)) rules->plain_index.insert(std::move(f));
    }
    return rules;
}

}  // namespace

Words creature_words() {
    return *creature_words_kept();
}

std::shared_ptr<const Words> creature_words_kept() {
    static std::mutex mu;
    static std::uint64_t stamp = 0;
    static std::shared_ptr<const Words> kept;
    const TrackedList& list = state().CREATURE_WORDS;
    const std::uint64_t now = list.stamp();
    {
        std::lock_guard lock(mu);
        if (kept && stamp == now) return kept;
    }
    // Built outside the lock, so two threads may both build a set and the later one stays. Callers
    // still holding the earlier set keep it alive through their pointer.
    auto out = std::make_shared<Words>();
    for (const auto& c : list)
        if (!c.empty()) out->insert(kv::text::lower(c));
    std::lock_guard lock(mu);
    stamp = now;
    kept = out;
    return kept;
}

std::shared_ptr<const Rules> _ban_rules() {
    const State& s = state();
    Published& p = published();
    const std::uint64_t ban = s.BAN_WORDS.stamp();
    const std::uint64_t creatures = s.CREATURE_WORDS.stamp();
    {
        std::lock_guard lock(p.mu);
        if (p.read && p.ban_stamp == ban && p.creature_stamp == creatures) return p.rules;
    }
    // The overload compares contents, so a stamp that moved while the words stayed equal gives
    // back the same object, with the plain forms it has already worked out.
    std::shared_ptr<const Rules> rules = _ban_rules(s.BAN_WORDS.list(), s.CREATURE_WORDS.list());
    std::lock_guard lock(p.mu);
    // Only while the reading in place is still the one for these lists: another thread may have published
    // a reading of other lists in between.
    if (p.rules == rules) {
        p.ban_stamp = ban;
        p.creature_stamp = creatures;
    }
    return rules;
}

std::shared_ptr<const Rules> _ban_rules(const TextList& ban_words, const TextList& creature_words) {
    Published& p = published();
    {
        std::lock_guard lock(p.mu);
        if (p.read && p.ban_words == ban_words && p.creature_words == creature_words) return p.rules;
    }
    // Read outside the lock; the reading is published in one step, with its own governed forms and an empty
    // memo, so no reader ever sees plain forms made against another reading.
    std::shared_ptr<const Rules> rules = read_rules(ban_words, creature_words);
    std::lock_guard lock(p.mu);
    p.read = true;
    // Zero means that no stamp of the run state has been confirmed for this reading; _ban_rules()
    // fills both in afterwards when the lists were its own.
    p.ban_stamp = p.creature_stamp = 0;
    p.ban_words = ban_words;
    p.creature_words = creature_words;
    p.rules = rules;
    return rules;
}

std::shared_ptr<const Rules> published_rules() {
    Published& p = published();
    std::lock_guard lock(p.mu);
    return p.rules;
}

Words _sign_forms(const std::vector<std::string>& signs) {
    Words out;
    for (const auto& raw : signs) {
        std::string sign = kv::text::lower(raw);
        if (sign.empty()) continue;
        if (sign.front() == '@' || is_person_word(sign)) {
            out.insert(std::move(sign));
            continue;
        }
        Words forms = _forms(sign, false);
        bool place = false;
        for (const auto& f : forms)
            if (is_place_word(f)) {
                place = true;
                break;
            }
        // One place form is enough to admit all the forms; with none, only the word as written
        // counts.
        if (place)
            out.insert(forms.begin(), forms.end());
        else
            out.insert(std::move(sign));
    }
    return out;
}

Words _qualifier_signs(std::string_view text, const Words& signs, const Words& forms) {
    Words qualifiers;
    const Words creatures = creature_words();
    if (creatures.empty()) return qualifiers;
    const std::vector<std::string> run = token_run(text);
    for (const auto& sign : signs) {
        if (!creatures.contains(sign)) continue;
        bool seen = false, only_before_head = true;
        for (std::size_t i = 0; i < run.size() && only_before_head; ++i) {
            if (run[i] != sign) continue;
            seen = true;
            // Every occurrence must stand before the head. With the head form "spider", "crab
            // spider" makes "crab" a qualifier, but in "crab spider on a crab" the last "crab" has
            // no word after it, so it remains a real sign.
            only_before_head = i + 1 < run.size() && forms.contains(run[i + 1]);
        }
        if (seen && only_before_head) qualifiers.insert(sign);
    }
    return qualifiers;
}

bool _rescued(std::string_view text, const Words& words, const Words& signs, const Words& forms) {
    const Words qualifiers = _qualifier_signs(text, signs, forms);
    Words present;
    for (const auto& sign : signs)
        if (words.contains(sign) && !qualifiers.contains(sign)) present.insert(sign);
    if (present.empty()) return false;
    // One sign that is not a still picture rescues at once, wherever it stands; the nearness test
    // below is for picture words alone.
    for (const auto& sign : present)
        if (!PAST_PICTURES.contains(sign)) return true;
    // Only still pictures: they rescue a head they show, a tying word after the picture and no "and" between.
    const std::vector<std::string> run = token_run(text);
    bool head_found = false;
    for (std::size_t j = 0; j < run.size(); ++j) {
        if (!forms.contains(run[j])) continue;
        head_found = true;
        // The comparison comes before the subtraction because the indices are unsigned and would
        // wrap near the start of the text.
        const std::size_t from = j > static_cast<std::size_t>(PICTURE_WINDOW) ? j - PICTURE_WINDOW : 0;
        for (std::size_t i = from; i < j; ++i) {
            // The tying word must come right after the picture and still before the head. If
            // "painting" is a picture sign and "of" a tying word, "painting of a knight" passes
            // with i = 0 and j = 3, provided the window reaches that far; in "painting of trees
            // and knight" the "and" parts them.
            if (!present.contains(run[i]) || i + 1 >= j || !PICTURE_OF.contains(run[i + 1])) continue;
            bool apart = false;
            for (std::size_t k = i + 1; k < j && !apart; ++k) apart = run[k] == "and";
            if (!apart) return true;
        }
    }
    // Reached when no picture was tied to a head. If the text shows no head form at all, the
    // picture word rescues; if it does, the head stays refused.
    return !head_found;
}

bool _held(const Record& record, const Judged& call) {
    // A head on the page itself is judged by the page alone, so a sign found only in the judge's
    // text cannot rescue it.
    if (meets(record.forms, call.words))
        return !_rescued(call.page_url, call.words, record.signs, record.forms);
    return !_rescued(call.text, call.seen, record.signs, record.forms);
}

namespace {

// The indices of the records whose head forms the words meet, in list order.
std::vector<std::size_t> records_met(
    const std::unordered_map<std::string, std::vector<std::size_t>, WordHash, std::equal_to<>>& at,
    const Words& words) {
    std::vector<std::size_t> met;
    for (const auto& w : words)
        if (auto it = at.find(w); it != at.end()) met.insert(met.end(), it->second.begin(), it->second.end());
    // Several words can lead to one record: indices 2, 0, 2 become 0, 2, so a record is judged
    // once and in list order.
    std::sort(met.begin(), met.end());
    met.erase(std::unique(met.begin(), met.end()), met.end());
    return met;
}

}  // namespace

bool except_refuses(const Rules& rules, const Judged& call) {
    for (std::size_t i : records_met(rules.except_at, call.seen))
        if (_held(rules.except[i], call)) return true;
    return false;
}

Words own_words(const TextList& subj, bool human, const Rules& rules) {
    Words own;
    for (const auto& s : subj) {
        if (s.empty()) continue;
        std::string w = kv::text::lower(s);
        // "crabs" has five letters and enters as both "crab" and "crabs", while "ants" with four
        // enters only as it is. The stripped copy has to be made before w is moved away below.
        if (kv::text::len(w) > 4) own.insert(kv::text::rstrip(w, "s"));
        own.insert(std::move(w));
    }
    const Words& heads = rules.unless_heads;
    // Without this, a card whose subject is itself the head of an "unless" record would rescue
    // that record on any page naming it.
    std::erase_if(own, [&](const std::string& w) { return heads.contains(w); });
    Words must;
    for (const auto& m : state().SCENERY_MUST)
        if (!m.empty()) must.insert(kv::text::lower(m));
    auto free_word = [&](const std::string& w) {
        return kv::text::len(w) >= 4 && !NO_SIGN.contains(w) && !must.contains(w) && !must.contains(w + "s");
    };
    const std::shared_ptr<const Words> creatures_kept = creature_words_kept();
    const Words& creatures = *creatures_kept;
    Words kept;
    // With creature words known, only those among the card's words may rescue; without them, any
    // word passing free_word may.
    for (const auto& w : own)
        if (creatures.empty() ? free_word(w) : creatures.contains(w)) kept.insert(w);
    // In the human world the card's first word may rescue even if it is no creature, unless it is
    // furniture, too weak to be a sign, or a record's head.
    if (human && !subj.empty()) {
        const std::string head = kv::text::lower(subj.front());
        bool furniture = false;
        for (const auto& f : _forms(head, false)) furniture = furniture || HUMAN_FURNITURE.contains(f);
        if (free_word(head) && !furniture && !heads.contains(head)) {
            if (kv::text::len(head) > 4) kept.insert(kv::text::rstrip(head, "s"));
            kept.insert(head);
        }
    }
    return kept;
}

bool _unless_held(const Record& record, const Words& own, const Judged& call) {
    const bool on_page = meets(record.forms, call.words);
    const Words& looked = on_page ? call.words : call.seen;
    const std::string_view text = on_page ? call.page_url : call.text;
    Words rescuers = record.signs;
    // The card's own words join before the qualifier test, so an own word standing only before the
    // head is discounted like a listed sign.
    rescuers.insert(own.begin(), own.end());
    const Words qualifiers = _qualifier_signs(text, rescuers, record.forms);
    for (const auto& w : rescuers)
        if (looked.contains(w) && !qualifiers.contains(w)) return false;
    return true;
}

bool unless_refuses(const Rules& rules, const Words& own, const Judged& call) {
    for (std::size_t i : records_met(rules.unless_at, call.seen))
        if (_unless_held(rules.unless[i], own, call)) return true;
    return false;
}

}  // namespace stockreel
