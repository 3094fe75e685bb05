// The nature side of the footage reject list: what a script says, its climate and the climate's word lists,
// landforms and their kin, creature forms and sign tails, the rule for the water, plants and landforms of
// every land, unsaid climate words and creatures, made-thing conditionals, built words, the settled cosmos
// and the other lands of a title.
#include <algorithm>
#include <array>
#include <optional>
#include <unordered_set>
#include <unordered_map>

#include "common/text.h"
#include "kvbase/visual_words.h"
#include "kvbase/visual_words/readers.h"
#include "kvbase/visual_words/text.h"

namespace kvbase::visual_words {

using namespace detail;

// Linear probing over a slot table that holds each key's position plus one, so 0 can mean an empty
// slot. The mask stands in for a modulo and needs a power-of-two slot count. The loop ends only at
// a match or an empty slot, so the table must keep some slot free; add() sees to that. The hash is
// compared before the text to spare most string comparisons.
std::size_t WordPlaces::find(std::string_view w, std::uint64_t h) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = static_cast<std::size_t>(h) & mask; slots_[i] != 0; i = (i + 1) & mask) {
        const std::size_t at = slots_[i] - 1;
        if (hashes_[at] == h && keys_[at] == w) return at;
    }
    return NONE;
}

// Gives the key the next position in order of adding, which callers use as an index into lists of
// their own. Duplicates are not looked for: call find() first, or the same key takes two
// positions.
void WordPlaces::add(std::string_view w, std::uint64_t h) {
    keys_.push_back(w);
    hashes_.push_back(h);
    // The table is kept at most half full. With 8 slots the fifth key gives 10 > 8 and the table
    // grows to 16. grow() places the new key too, as it is already in keys_, so the early return
    // keeps it from taking a second slot.
    if (keys_.size() * 2 > slots_.size()) {
        grow();
        return;
    }
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = static_cast<std::size_t>(h) & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    // The key was pushed above, so the size is now its position plus one, the form find() expects.
    slots_[i] = static_cast<std::uint32_t>(keys_.size());
}

// Doubling keeps the slot count a power of two. The stored hashes are reused, so no text is hashed
// again, and positions do not change: indices handed out earlier stay good.
void WordPlaces::grow() {
    slots_.assign(slots_.size() * 2, 0);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = 0; at < keys_.size(); ++at) {
        std::size_t i = static_cast<std::size_t>(hashes_[at]) & mask;
        while (slots_[i] != 0) i = (i + 1) & mask;
        slots_[i] = static_cast<std::uint32_t>(at + 1);
    }
}

// Counts each distinct cleaned word, in the order of first mention. An entry's text is a view,
// either of the caller's strings or of a copy in own_, so the list passed in must outlive the
// tally and stay unchanged.
Tally::Tally(const std::vector<std::string>& words) {
    const Vocabulary& v = vocabulary();
    WordPlaces places;
    for (const auto& entry : words) {
        // Most entries are already plain lower-case words: only the others are cleaned.
        const bool plain = std::all_of(entry.begin(), entry.end(), [](char c) { return ascii_lower(c) || c == '\''; });
        // Made only for entries that need cleaning, and gone at the end of the loop step. Any view
        // into it has to be copied before then.
        std::optional<Norm> n;
        if (!plain) n.emplace(entry, Trim::SPACE);
        std::string_view w = plain ? std::string_view(entry) : n->view();
        // An empty entry also lands here: all_of is true for no characters, so it counts as plain
        // and gives an empty view.
        if (w.empty()) continue;
        const std::uint64_t h = WordPlaces::hash(w);
        // places and entries_ are appended to together, so a position in one is the index in the
        // other. Adding to one without the other would credit mentions to the wrong word.
        if (const std::size_t at = places.find(w, h); at != WordPlaces::NONE) {
            ++entries_[at].n;
            continue;
        }
        // Tells whether the cleaned view still points into the caller's string. If it points
        // elsewhere, the text belongs to the short-lived cleaner and is copied into own_ before it
        // is stored.
        const bool viewed = w.data() >= entry.data() && w.data() + w.size() <= entry.data() + entry.size();
        if (!viewed) w = own_.emplace_back(w);
        places.add(w, h);
        // The stem is worked out here once per distinct word, so the readers of the tally need not
        // stem again for repeats.
        entries_.push_back({w, stem_view(v, w), 1});
    }
}

// Several readers ask for the tally of the same list in a row, so the last few are kept per thread
// and no lock is needed. Lists are matched by content, not by address: a list changed in place
// since the last call gets a new tally.
std::shared_ptr<const Tally> detail::tally_of(const std::vector<std::string>& words) {
    // The tally has to view the held copy of the words, not the caller's list, which may be gone
    // at the next call. Members are initialised in the order they are declared, so `words` must
    // stay above `tally`.
    struct Held {
        std::vector<std::string> words;
        Tally tally;  // views `words`
        explicit Held(const std::vector<std::string>& w) : words(w), tally(words) {}
    };
    // A few lists, as the readers ask of the script's words and of its creatures or names in turn.
    thread_local std::array<std::shared_ptr<const Held>, 4> kept;
    // The slot to overwrite next, in turn: 0, 1, 2, 3, then 0 again. A hit does not move it, so a
    // list in steady use is still replaced when its turn comes.
    thread_local std::size_t next = 0;
    for (const auto& held : kept)
        if (held != nullptr && held->words.size() == words.size() && held->words == words)
            return std::shared_ptr<const Tally>(held, &held->tally);
    auto& slot = kept[next];
    next = (next + 1) % kept.size();
    slot = std::make_shared<const Held>(words);
    // The returned pointer aims at the tally but shares ownership of the whole holder. A caller
    // can go on using it after the slot has been overwritten, words included.
    return std::shared_ptr<const Tally>(slot, &slot->tally);
}

namespace {

// Calls `f` with every entry of a word list lower-cased and trimmed, blank entries skipped.
template <class F>
void each_clean(const std::vector<std::string>& words, F f) {
    // The view handed to `f` belongs to a cleaner that lives for one step, so `f` must copy
    // whatever it wants to keep.
    for (const auto& entry : words) {
        Norm n(entry, Trim::SPACE);
        if (!n.view().empty()) f(n.view());
    }
}

// The entries of a list lower-cased and trimmed, blank ones dropped, order and repeats kept.
std::vector<std::string> cleaned(const std::vector<std::string>& words) {
    std::vector<std::string> out;
    each_clean(words, [&](std::string_view w) { out.emplace_back(w); });
    return out;
}

// The set is written in sorted order with single spaces, so equal sets give equal tails whatever
// order they were filled in.
std::string joined(const WordSet& words) {
    return kv::text::join(" ", words.sorted());
}

// The words of a tail, sorted, each once.
WordSet tail_words(std::string_view tail) {
    return WordSet(kv::text::split(tail));
}

// For names the caller expects to exist: an unknown name throws std::out_of_range, with the asking
// function in the message. Callers that allow "no climate" test for an empty name beforehand.
const Climate& climate_named(std::string_view name, const char* function) {
    const Climate* c = vocabulary().CLIMATES.find(name);
    if (c == nullptr) throw std::out_of_range(std::string(function) + ": no climate named '" + std::string(name) + "'");
    return *c;
}

// What the climate reader reads of the tables, made once: the climate each sign points to, and the stems
// of each climate's weak and lone signs.
struct ClimateSigns {
    // The value is the climate's index in CLIMATES, which also indexes the weak and lone lists.
    // emplace keeps the first climate should a sign turn up twice.
    std::unordered_map<std::string_view, std::size_t> climate_of_sign;
    std::vector<WordSet> weak, lone;
    WordSet green, green_stems;

    ClimateSigns() {
        const Vocabulary& v = vocabulary();
        for (std::size_t c = 0; c < v.CLIMATES.size(); ++c) {
            const auto& [name, climate] = v.CLIMATES[c];
            for (const auto& s : *climate.signs) climate_of_sign.emplace(s, c);
            WordSet weak_stems, lone_stems;
            if (const WordSet* w = v.CLIMATE_WEAK_SIGNS.find(name))
                for (const auto& s : *w) weak_stems.insert(stem_view(v, s));
            if (const WordSet* l = v.CLIMATE_LONE_SIGNS.find(name))
                for (const auto& s : *l) lone_stems.insert(stem_view(v, s));
            // Pushed even when the climate has no such signs, so that the index of a set stays the
            // index of its climate.
            weak.push_back(std::move(weak_stems));
            lone.push_back(std::move(lone_stems));
        }
        for (const WordList* family : {&v.VEGETATION, &v.GREEN_GRASS, &v.GREEN_FOREST})
            for (const auto& w : *family) {
                green.insert(w);
                green_stems.insert(stem_view(v, w));
            }
    }
};

const ClimateSigns& climate_signs() {
    static const ClimateSigns signs;
    return signs;
}

}  // namespace

// ---- Said words and the climate ---------------------------------------------------------------------------

namespace {

// Every distinct word whose stem is said at least `min_mentions` times in all, then that stem.
template <class F>
void each_said(const Tally& tally, long min_mentions, F f) {
    // The mentions of each stem, all its forms together.
    WordPlaces stems;
    // Indexed by the position of the stem in `stems`. The sum must be finished before any word is
    // reported, since a later form can lift an earlier one over the floor: with a floor of 2, two
    // forms of one stem said once each are both said.
    std::vector<long> mentions;
    // For each tally entry, in order, the position of its stem, so the second pass needs no
    // lookup.
    std::vector<std::size_t> stem_at;
    for (const auto& e : tally) {
        const std::uint64_t h = WordPlaces::hash(e.stem);
        std::size_t at = stems.find(e.stem, h);
        if (at == WordPlaces::NONE) {
            at = stems.size();
            stems.add(e.stem, h);
            mentions.push_back(0);
        }
        mentions[at] += e.n;
        stem_at.push_back(at);
    }
    // Walks stem_at in step with the tally. It is advanced inside the condition, so it moves on
    // for words below the floor as well.
    std::size_t k = 0;
    for (const auto& e : tally)
        if (mentions[stem_at[k++]] >= min_mentions) {
            // The same text can be reported more than once: a word may be its own stem, and
            // several forms share one. The receiver has to put up with repeats.
            f(e.word);
            f(e.stem);
        }
}

}  // namespace

// Copies the said words and their stems into a set of its own, so the result does not depend on
// the cached tally.
SaidSet _said_set(const std::vector<std::string>& words, long min_mentions) {
    SaidSet out;
    each_said(*tally_of(words), min_mentions, [&](std::string_view w) {
        if (!out.contains(w)) out.insert(w);
    });
    return out;
}

// The tally is kept as a member because the words handed over by each_said are views that it keeps
// valid. It is initialised before the body reads it.
Said::Said(const std::vector<std::string>& words, long min_mentions) : tally_(tally_of(words)) {
    each_said(*tally_, min_mentions, [&](std::string_view w) { words_.insert(w); });
}

namespace {

// Matches the word as said, not its stem, and adds up mentions rather than distinct words.
long warm_seasons(const Tally& tally) {
    const Vocabulary& v = vocabulary();
    long n = 0;
    for (const auto& e : tally)
        if (v.WARM_SEASONS.contains(e.word)) n += e.n;
    return n;
}

// An entry counts when its word or its stem is green, and its mentions are added once even when
// both match.
long green(const Tally& tally) {
    const ClimateSigns& signs = climate_signs();
    long n = 0;
    for (const auto& e : tally)
        if (signs.green.contains(e.word) || signs.green_stems.contains(e.stem)) n += e.n;
    return n;
}

}  // namespace

long warm_season_mentions(const std::vector<std::string>& words) {
    return warm_seasons(*tally_of(words));
}

long green_mentions(const std::vector<std::string>& words) {
    return green(*tally_of(words));
}

// Names the climate a script points to, or gives "" when the signs are too few, too weak or too
// evenly split. Mentions are counted per climate, the most mentioned climate that qualifies leads,
// and the lead must then pass the test against green words and the one against the strongest
// rival.
std::string climate_of(const std::vector<std::string>& words) {
    const Vocabulary& v = vocabulary();
    const ClimateSigns& signs = climate_signs();
    const std::size_t climates = v.CLIMATES.size();
    std::vector<long> count(climates, 0);
    std::vector<WordSet> distinct(climates);
    const auto held = tally_of(words);
    const Tally& tally = *held;
    for (const auto& e : tally) {
        // No word is a sign of two climates, so each form hits one climate at most.
        std::array<std::size_t, 2> hit{climates, climates};
        std::size_t k = 0;
        for (std::string_view form : {e.word, e.stem}) {
            // A word that is its own stem would be looked up twice for the same answer. The second
            // hit then keeps its "none" value.
            if (k == 1 && form == e.word) break;
            auto it = signs.climate_of_sign.find(form);
            if (it != signs.climate_of_sign.end()) {
                // Distinct signs are kept as stems, so two forms of one sign count as one and
                // cannot reach the two-sign mark by themselves.
                const std::string_view form_stem = stem_view(v, form);
                if (!distinct[it->second].contains(form_stem)) distinct[it->second].insert(form_stem);
                hit[k] = it->second;
            }
            ++k;
        }
        // One mention per entry, even when both its forms hit.
        if (hit[0] < climates) count[hit[0]] += e.n;
        // Reached with a hit when the word and its stem point to different climates: each of the
        // two then gets the mentions.
        if (hit[1] < climates && hit[1] != hit[0]) count[hit[1]] += e.n;
    }
    std::vector<std::size_t> ranked;
    for (std::size_t c = 0; c < climates; ++c)
        if (count[c] > 0) ranked.push_back(c);
    // Most mentions first. Equal counts go by name, so the order does not hang on the order of the
    // table.
    std::sort(ranked.begin(), ranked.end(), [&](std::size_t a, std::size_t b) {
        return count[a] != count[b] ? count[a] > count[b] : v.CLIMATES[a].first < v.CLIMATES[b].first;
    });
    // True when `of` has at least one member outside `but`. An empty `of` gives false.
    auto beyond = [](const WordSet& of, const WordSet& but) {
        return std::any_of(of.begin(), of.end(), [&](const std::string& s) { return !but.contains(s); });
    };
    std::size_t leader = climates;
    for (std::size_t c : ranked) {
        // Two ways to qualify: five mentions, or two distinct signs of which at least one is not
        // weak. One sign said four times fails. Said a fifth time it passes here, but the
        // lone-sign test below can still refuse it.
        const bool qualified = count[c] >= 5 || (distinct[c].size() >= 2 && beyond(distinct[c], signs.weak[c]));
        // A lone sign never makes the climate by itself.
        if (qualified && beyond(distinct[c], signs.lone[c])) {
            leader = c;
            break;
        }
    }
    if (leader == climates) return "";
    // The rival is the highest count among the other climates, whether or not they qualified. A
    // climate passed over above for want of good signs can therefore still deny the leader its
    // dominance.
    long rival = 0;
    for (std::size_t c = 0; c < climates; ++c)
        if (c != leader) rival = std::max(rival, count[c]);
    const std::string& name = v.CLIMATES[leader].first;
    const auto& banning = v.GREEN_BANNING_CLIMATES;
    // The stricter proof is asked only when green mentions outnumber the climate's own: 7 green
    // against 6 signs asks for it, 6 against 6 does not. The climate then needs a sign that is not
    // weak and fewer than two mentions of warm seasons.
    if (std::find(banning.begin(), banning.end(), name) != banning.end() && green(tally) > count[leader]) {
        // A greener script must prove a climate whose rules ban its plants.
        if (!beyond(distinct[leader], signs.weak[leader]) || warm_seasons(tally) >= 2) return "";
    }
    // With no rival the product is 0 and the leader stands. Otherwise its count must reach the
    // rival's times the dominance factor.
    return count[leader] >= CLIMATE_DOMINANCE * rival ? name : "";
}

// The name comes from the climate table itself, so once the empty name is ruled out the lookup is
// sure to find it.
WordList climate_bans(const std::vector<std::string>& words) {
    const std::string name = climate_of(words);
    if (name.empty()) return {};
    return *vocabulary().CLIMATES.at(name).bans;
}

WordList climate_green(const std::vector<std::string>& words) {
    const std::string name = climate_of(words);
    if (name.empty()) return {};
    const WordList* green = vocabulary().CLIMATES.at(name).green;
    return green == nullptr ? WordList{} : *green;
}

// An empty name means no climate and gives an empty look, while an unknown name throws. A climate
// without a look list also gives an empty set.
WordSet climate_look(std::string_view name) {
    if (name.empty()) return {};
    const Climate& c = climate_named(name, "climate_look");
    return c.look == nullptr ? WordSet{} : WordSet(*c.look);
}

// With `weak` true the weak signs are taken out; with it false the tail holds the climate's signs
// in full. place_except() uses both, as its strong and its wide tail.
std::string signs_only(std::string_view name, bool weak) {
    const Climate& c = climate_named(name, "signs_only");
    WordSet signs = *c.signs;
    if (weak && c.weak != nullptr)
        for (const auto& w : *c.weak) signs.erase(w);
    return joined(signs);
}

// ---- Landform kin and plain landform bans -----------------------------------------------------------------

namespace {

// The forms of every word of the kin tables, made once.
struct KinForms {
    std::vector<std::pair<Forms, Forms>> landform;  // LANDFORM_KIN, pair by pair
    // Entry p belongs to GREEN_KIN[p]; green_kin_said_in() relies on the two having the same
    // order.
    std::vector<Forms> green_judge;                 // the judge's word of each GREEN_KIN pair

    KinForms() {
        const Vocabulary& v = vocabulary();
        for (const auto& [a, b] : v.LANDFORM_KIN) landform.emplace_back(with_itself(a), with_itself(b));
        for (const auto& [g, j] : v.GREEN_KIN) green_judge.push_back(with_itself(j));
    }
    // The word itself is added so that a match on the plain word does not depend on what
    // _forms_of() returns.
    static Forms with_itself(const std::string& w) {
        Forms f = _forms_of(w);
        f.insert(w);
        return f;
    }
};

const KinForms& kin_forms() {
    static const KinForms forms;
    return forms;
}

}  // namespace

// Kinship runs both ways: a form on either side of a pair brings in the forms of the other side.
// The word is lower-cased and trimmed first, and one without a pair gives an empty set.
WordSet landform_kin(std::string_view word) {
    Norm n(word, Trim::SPACE);
    const std::string_view w = n.view();
    WordSet out;
    for (const auto& [a, b] : kin_forms().landform) {
        if (a.contains(w)) out.insert_all(b);
        if (b.contains(w)) out.insert_all(a);
    }
    return out;
}

namespace {

// Follows the same pairs as landform_kin(), but stops at the first kin that is said and builds no
// set. It tells about the kin only, so callers check separately whether the word itself is said.
template <class Set>
bool kin_said_in(std::string_view word, const Set& said) {
    const Vocabulary& v = vocabulary();
    Norm n(word, Trim::SPACE);
    const std::string_view w = n.view();
    auto any_said = [&](const Forms& kin) {
        return std::any_of(kin.begin(), kin.end(), [&](const std::string& k) { return said_in(v, said, k); });
    };
    for (const auto& [a, b] : kin_forms().landform)
        if ((a.contains(w) && any_said(b)) || (b.contains(w) && any_said(a))) return true;
    return false;
}

// Runs one way, unlike the landform kin: the word is looked for among the judge's words, and the
// first word of that pair must be said. Saying the judge's word does not excuse the first.
template <class Set>
bool green_kin_said_in(std::string_view word, const Set& said) {
    const Vocabulary& v = vocabulary();
    Norm n(word, Trim::SPACE);
    const auto& judge = kin_forms().green_judge;
    for (std::size_t p = 0; p < judge.size(); ++p)
        if (judge[p].contains(n.view()) && said_in(v, said, v.GREEN_KIN[p].first)) return true;
    return false;
}

// Tries the word's own forms, then its look kin. The word is used as given, without trimming or
// lower-casing, so it should come straight from the tables.
template <class Set>
bool look_said_in(std::string_view w, const Set& said) {
    const Vocabulary& v = vocabulary();
    for (const auto& k : _forms_of(w))
        if (said_in(v, said, k)) return true;
    if (const WordList* kin = v.LOOK_KIN.find(w))
        for (const auto& k : *kin)
            if (said_in(v, said, k)) return true;
    return false;
}

}  // namespace

bool kin_said(std::string_view word, const SaidSet& said) {
    return kin_said_in(word, said);
}

bool green_kin_said(std::string_view word, const SaidSet& said) {
    return green_kin_said_in(word, said);
}

bool _look_said(std::string_view w, const SaidSet& said) {
    return look_said_in(w, said);
}

// Lists the landforms a script gives no ground for. The word itself is excused by a single
// mention, while its kin must reach `min_mentions`. `literal`, when given, replaces the script for
// the kin test alone.
WordList landform_bans(const std::vector<std::string>& script_words, long min_mentions,
                       const std::vector<std::string>* literal) {
    const Vocabulary& v = vocabulary();
    // Every word said once or more, and its stem; then what those words imply (an implied word implies
    // nothing further).
    const auto held = tally_of(script_words);
    const Tally& tally = *held;
    // Holds views into the tally and the vocabulary, so `held` has to live until the end of the
    // function.
    std::unordered_set<std::string_view> said;
    for (const auto& e : tally) {
        said.insert(e.word);
        said.insert(e.stem);
    }
    // Collected in full before anything is inserted. Inserting during the walk would let an
    // implied word act as a key for a later row.
    std::vector<std::string_view> implied;
    for (const auto& [key, words] : v.IMPLIED_LANDFORMS)
        if (said.count(key) != 0) implied.insert(implied.end(), words.begin(), words.end());
    for (const auto w : implied) {
        said.insert(w);
        said.insert(stem_view(v, w));
    }
    const Said kin(literal != nullptr ? *literal : script_words, min_mentions);
    auto holds = [&](std::string_view w) { return said.count(w) != 0 || said.count(stem_view(v, w)) != 0; };
    WordList out;
    for (const auto& w : v.LANDFORMS)
        if (!holds(w) && !kin_said_in(w, kin)) out.push_back(w);
    return out;
}

// ---- Creature forms and conditional tails -----------------------------------------------------------------

WordList creature_forms(const std::vector<std::string>& creatures) {
    const Vocabulary& v = vocabulary();
    // For each creature the set gathers the word as given, its base, a regular plural and the
    // irregular forms. The sorted result serves as a run of signs in the tails.
    WordSet forms;
    each_clean(creatures, [&](std::string_view w) {
        // A name that also means something else is left out with all its forms, as it would let
        // the wrong pictures through a tail.
        if (v.CREATURE_HOMONYMS.contains(w)) return;
        std::string base(stem_view(v, w));
        // The lexicon does not know the cat: the stem of "cats" is itself.
        if (!v.CREATURES.contains(base) && ends_with(base, "s") &&
            std::find(v.PET_WORDS.begin(), v.PET_WORDS.end(), base.substr(0, base.size() - 1)) != v.PET_WORDS.end())
            base.pop_back();
        forms.insert(w);
        forms.insert(base);
        auto vowel = [](char c) { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u'; };
        // Regular English plurals: a base of "fox" gives "foxes", "pony" gives "ponies", and
        // "monkey", with a vowel before the y, gives "monkeys".
        if (ends_with(base, "s") || ends_with(base, "x") || ends_with(base, "z") || ends_with(base, "ch") ||
            ends_with(base, "sh"))
            forms.insert(base + "es");
        else if (base.size() >= 2 && base.back() == 'y' && !vowel(base[base.size() - 2]))
            forms.insert(base.substr(0, base.size() - 1) + "ies");
        else
            forms.insert(base + "s");
        // Added beside the regular plural, not in its place, so a base with an irregular plural
        // carries both.
        for (const auto& [form, singular] : v.IRREGULAR)
            if (singular == base) forms.insert(form);
    });
    forms.erase("");
    return forms.sorted();
}

// A named climate decides the look alone and the place words are ignored. Without one, a place
// word found in the forest or grass family brings in that whole family, and a place naming both
// gets both.
WordSet place_look(std::string_view name, const std::vector<std::string>& place_words) {
    if (!name.empty()) {
        // Called for its check: an unknown name is then reported under place_look and not under
        // climate_look.
        climate_named(name, "place_look");
        return climate_look(name);
    }
    const Vocabulary& v = vocabulary();
    auto names = [&](const WordList& family) {
        return std::any_of(place_words.begin(), place_words.end(), [&](const std::string& w) {
            return !w.empty() && std::find(family.begin(), family.end(), w) != family.end();
        });
    };
    WordSet look;
    if (names(v.GREEN_FOREST)) look.insert_all(v.GREEN_FOREST);
    if (names(v.GREEN_GRASS)) look.insert_all(v.GREEN_GRASS);
    return look;
}

// Builds the tail of a climate's conditional entries: its signs, weak ones included, its look, the
// creature forms and the extra names, each once and in sorted order. An unknown climate throws.
std::string _signs_tail(std::string_view name, const std::vector<std::string>& creatures,
                        const std::vector<std::string>& extra) {
    const Climate& c = climate_named(name, "_signs_tail");
    WordSet signs = *c.signs;
    if (c.look != nullptr) signs.insert_all(*c.look);
    signs.insert_all(creature_forms(creatures));
    // The place's own names keep their case: a capitalised name sorts before every lower-case sign.
    signs.insert_all(extra);
    signs.erase("");
    return joined(signs);
}

// Gives each word of the climate's unless list the same tail, as in "word unless sign sign". No
// climate, or a climate without such a list, gives an empty result.
WordList climate_unless(const std::vector<std::string>& words, const std::vector<std::string>& creatures,
                        const std::vector<std::string>& extra) {
    const std::string name = climate_of(words);
    if (name.empty()) return {};
    const Climate& c = vocabulary().CLIMATES.at(name);
    if (c.unless == nullptr || c.unless->empty()) return {};
    const std::string tail = _signs_tail(name, creatures, extra);
    WordList out;
    for (const auto& w : *c.unless) out.push_back(w + " unless " + tail);
    return out;
}

// ---- The rule for every land ------------------------------------------------------------------------------

std::pair<WordList, WordList> place_except(const std::vector<std::string>& words,
                                           const std::vector<std::string>& landforms,
                                           const std::vector<std::string>* literal, long min_mentions,
                                           const std::vector<std::string>& place,
                                           const std::vector<std::string>* settings,
                                           const std::vector<std::string>& extra,
                                           const std::vector<std::string>& creatures) {
    // The first list returned holds words banned outright, the second "word except tail" entries.
    // Water is settled first, then plants and landforms, then the looks of other lands; later
    // steps skip what earlier ones dealt with.
    const Vocabulary& v = vocabulary();
    // A polar script's beach and water words are its own "unless" entries.
    const std::string name = climate_of(words);
    if (name == "polar") return {};
    // The climate above is read from the script, but what counts as said is read from `literal`
    // when it is given.
    const Said said(literal != nullptr ? *literal : words, min_mentions);
    auto is_said = [&](std::string_view w) { return said_in(v, said, w); };

    // The place: its words, its look and its own names.
    const std::vector<std::string> place_words = cleaned(place);
    WordSet look = place_look(name, place_words);
    const std::vector<std::string> own_names = WordSet(cleaned(extra)).sorted();

    // The tails and the lists judged.
    std::string strong, every;
    WordSet water;
    const WordList* green = &v.VEGETATION;
    if (!name.empty()) {
        const Climate& c = v.CLIMATES.at(name);
        strong = signs_only(name, true);
        every = signs_only(name, false);
        // A climate with no water list, or an empty one, falls back on the common list. The green
        // list below falls back on the vegetation in the same way.
        water = WordSet(c.water != nullptr && !c.water->empty() ? *c.water : v.WATER_UNLESS);
        if (c.green != nullptr && !c.green->empty()) green = c.green;
    } else {
        // Generic and material words of the place are kept out of the tail. If nothing else is
        // left and there are no creatures or own names, the tail stays empty, and the checks for
        // an empty tail below come into play.
        WordSet own;
        for (const auto& w : place_words)
            if (!v.GENERIC_WORDS.contains(w) && !v.MATERIAL_WORDS.contains(w)) own.insert(w);
        every = joined(own);
        // The place run and the creature run are each sorted, not merged.
        if (!creatures.empty()) every = stripped(every + " " + kv::text::join(" ", creature_forms(creatures)));
        strong = every;
        water = WordSet(v.WATER_UNLESS);
    }
    // The tails are split, joined by the names and sorted again as a whole. Here the separate
    // place and creature runs do merge into one.
    if (!own_names.empty()) {
        WordSet s = tail_words(strong), e = tail_words(every);
        s.insert_all(own_names);
        e.insert_all(own_names);
        strong = joined(s);
        every = joined(e);
    }

    // Whether the place is water, and of which family.
    const std::vector<std::string> wet_words = settings != nullptr ? cleaned(*settings) : place_words;
    WordSet families = water;
    families.merge(v.SEA_WATER);
    families.merge(v.FRESH_WATER);
    std::vector<std::string> wet;
    // Only the first four words are weighed. A water word in first or second place makes the place
    // watery by itself; in third or fourth place it takes two water words among the four.
    for (std::size_t i = 0; i < std::min<std::size_t>(4, wet_words.size()); ++i)
        if (families.contains(wet_words[i]) || families.contains(stem_view(v, wet_words[i])))
            wet.push_back(wet_words[i]);
    auto in_wet = [&](const std::string& w) { return std::find(wet.begin(), wet.end(), w) != wet.end(); };
    const bool watery = (!wet_words.empty() && in_wet(wet_words[0])) ||
                        (wet_words.size() > 1 && in_wet(wet_words[1])) || wet.size() >= 2;
    std::string kind;
    if (watery) {
        // A word tells fresh from sea only when it or its stem is in that family and is not shared
        // by both.
        auto only = [&](const WordSet& family, const std::string& w) {
            auto own = [&](std::string_view x) { return family.contains(x) && !v.SHARED_WATER.contains(x); };
            return own(w) || own(stem_view(v, w));
        };
        // The first telling word decides, in the order the place gives them, so a later word of
        // the other family changes nothing.
        for (const auto& w : wet) {
            if (only(v.FRESH_WATER, w)) {
                kind = "fresh";
                break;
            }
            if (only(v.SEA_WATER, w)) {
                kind = "sea";
                break;
            }
        }
        // Only the shared words were found.
        if (kind.empty()) kind = "fresh";
    }
    // Stays empty when the place is not watery; each water word is then judged as foreign to it.
    WordSet own_water;
    if (kind == "sea") {
        own_water = v.SEA_WATER;
        own_water.merge(v.SHARED_WATER);
    } else if (kind == "fresh") {
        own_water = v.FRESH_WATER;
    }
    // This must come before every_look is built, or the sea look would be missing from the tails.
    // A named climate brings its own look instead.
    if (kind == "sea" && name.empty()) look.insert_all(v.SEA_LOOK);
    std::string every_look = every;
    if (!look.empty()) {
        WordSet e = tail_words(every);
        e.merge(look);
        every_look = joined(e);
    }

    WordList plain, out;
    auto except = [&](const std::string& w, const std::string& tail) { out.push_back(w + " except " + tail); };

    // The water words, in character order.
    for (const auto& w : water) {
        const bool w_said = is_said(w) || kin_said_in(w, said);
        if (own_water.contains(w)) {
            if (!w_said && !every_look.empty()) except(w, every_look);
        } else if (w_said) {
            if (!strong.empty()) except(w, strong);
        } else {
            plain.push_back(w);
        }
    }

    // The half-said landforms come back to be judged with the plain landform bans.
    const WordSet given(landforms);
    // Landforms not passed in by the caller, not said themselves, but with kin that is said.
    WordSet half;
    for (const auto& w : v.LANDFORMS)
        if (!given.contains(w) && !is_said(w) && kin_said_in(w, said)) half.insert(w);
    std::vector<std::string> judged = landforms;
    if (!half.empty()) {
        judged.clear();
        // The list is rebuilt in table order so the returning words take their usual places. Words
        // the caller passed that the table does not know follow at the end, in the caller's order.
        for (const auto& w : v.LANDFORMS)
            if (given.contains(w) || half.contains(w)) judged.push_back(w);
        const WordSet known(v.LANDFORMS);
        for (const auto& w : landforms)
            if (!known.contains(w)) judged.push_back(w);
    }

    WordSet generic = v.GREEN_GENERIC;
    if (name.empty()) generic.merge(v.JUDGE_GREEN_FILLERS);

    // The vegetation, then the landforms.
    const WordSet green_set(*green);
    const WordSet never(v.GREEN_NEVER);
    // The green list goes first, and a landform that is also green is not added again, so it is
    // judged by the green rule.
    std::vector<std::string> judged_words = *green;
    for (const auto& w : judged)
        if (!green_set.contains(w)) judged_words.push_back(w);
    for (const auto& w : judged_words) {
        // Water words were settled above, and words of the look belong to the picture wanted, so
        // neither may be banned here.
        if (water.contains(w) || look.contains(w)) continue;
        if (green_set.contains(w)) {
            // A green word is banned outright when it is unsaid, not generic and has no said kin.
            // Any other green word becomes conditional, with the strong tail if it is on the
            // GREEN_NEVER list and the wide one if not.
            if (!is_said(w) && !generic.contains(w) && !green_kin_said_in(w, said))
                plain.push_back(w);
            else if (!every.empty())
                except(w, never.contains(w) ? strong : every_look);
        } else if (!name.empty()) {
            // Under a climate each remaining landform is made conditional. Without one, that takes
            // said kin and a tail to hang on it; the rest are banned outright.
            except(w, every_look);
        } else if (kin_said_in(w, said) && !every_look.empty()) {
            except(w, every_look);
        } else {
            plain.push_back(w);
        }
    }

    // Without a climate, the looks of other lands.
    if (name.empty()) {
        WordSet entered(plain);
        // A conditional entry starts with its word, so the text before the first space is what
        // must not be entered again: "word except a b" gives "word".
        for (const auto& e : out) entered.insert(e.substr(0, e.find(' ')));
        for (const WordList* lands : {&v.POLAR_LOOK, &v.WET_TROPICS, &v.HOT_PLANTS})
            for (const auto& w : *lands) {
                if (water.contains(w) || look.contains(w) || entered.contains(w)) continue;
                if (look_said_in(w, said)) continue;
                if (kin_said_in(w, said)) {
                    if (!every_look.empty()) except(w, every_look);
                } else {
                    plain.push_back(w);
                }
                // The three lists may share words, so each is marked once it has been entered.
                entered.insert(w);
            }
    }
    return {std::move(plain), std::move(out)};
}

// The climate rule alone, without place, names or creatures; the parameters left out take their
// defaults.
std::pair<WordList, WordList> climate_except(const std::vector<std::string>& words,
                                             const std::vector<std::string>& landforms,
                                             const std::vector<std::string>* literal, long min_mentions) {
    return place_except(words, landforms, literal, min_mentions);
}

// ---- Unsaid climate words and creature conditionals -------------------------------------------------------

std::pair<WordList, WordList> climate_unsaid(const std::vector<std::string>& words,
                                             const std::vector<std::string>& creatures, long min_mentions,
                                             const std::vector<std::string>& extra) {
    // Splits the climate's unsaid list by the script: a word that is said becomes conditional on
    // the climate's signs, the others are banned outright. Without a climate or such a list both
    // results are empty.
    const Vocabulary& v = vocabulary();
    const std::string name = climate_of(words);
    if (name.empty()) return {};
    const Climate& c = v.CLIMATES.at(name);
    if (c.unsaid == nullptr || c.unsaid->empty()) return {};
    const Said said(words, min_mentions);
    const std::string tail = _signs_tail(name, creatures, extra);
    WordList plain, conditional;
    for (const auto& w : *c.unsaid) {
        if (said_in(v, said, w))
            conditional.push_back(w + " unless " + tail);
        else
            plain.push_back(w);
    }
    return {std::move(plain), std::move(conditional)};
}

// Each listed creature the script does not say becomes an entry, except homonyms. With creatures
// in the script the entry reads "wolf unless @creatures", the marker standing in for the forms;
// with none it is the bare word.
WordList creature_conditionals(const std::vector<std::string>& script_words,
                               const std::vector<std::string>& creatures, long min_mentions) {
    const Vocabulary& v = vocabulary();
    const Said said(script_words, min_mentions);
    // The forms are worked out just to learn whether any remain: a list made up of homonyms or
    // blanks counts as no creatures.
    const std::string tail = creature_forms(creatures).empty() ? "" : " @creatures";
    WordList out;
    for (const auto& c : v.CREATURES) {  // walked in character order
        if (v.CREATURE_HOMONYMS.contains(c) || said_in(v, said, c)) continue;
        out.push_back(tail.empty() ? c : c + " unless" + tail);
    }
    return out;
}

// ---- Made-thing conditionals ------------------------------------------------------------------------------

OrderedMap<std::string> made_conditionals(const std::vector<std::string>& bans,
                                          const std::vector<std::string>& script_words,
                                          const std::vector<std::string>& creatures,
                                          const std::vector<std::string>& extra, long min_mentions,
                                          const std::vector<std::string>* literal,
                                          const std::vector<std::string>& place, const Counts* unsaid,
                                          const std::vector<std::string>& heads) {
    const Vocabulary& v = vocabulary();
    // The result maps each banned made thing that the script does say to its conditional entry.
    // Banned things that are not said are absent from the map.
    const WordSet head_set(cleaned(heads));
    Counts counts;
    for (const auto& e : *tally_of(literal != nullptr ? *literal : script_words)) counts.add(e.stem, e.n);
    // The mentions that name no thing are taken off before the floor.
    auto said = [&](std::string_view entry) {
        WordSet stems;
        for (const auto& f : _forms_of(entry)) stems.insert(stem_view(v, f));
        long n = 0;
        for (const auto& s : stems) n += counts.get(s) - (unsaid != nullptr ? unsaid->get(s) : 0);
        return n >= min_mentions;
    };

    // Read from the script words even when `literal` supplies the counts. The climate chooses both
    // the signs of the tail and the joining word, "unless" with a climate and "except" without.
    const std::string name = climate_of(script_words);
    std::string tail, kind;
    if (!name.empty()) {
        tail = _signs_tail(name, creatures, extra);
        kind = "unless";
    } else {
        const std::vector<std::string> place_words = cleaned(place);
        WordSet signs;
        for (const auto& w : place_words)
            if (!v.GENERIC_WORDS.contains(w) && !v.MATERIAL_WORDS.contains(w)) signs.insert(w);
        signs.insert_all(cleaned(extra));
        signs.merge(place_look("", place_words));
        tail = joined(signs);
        kind = "except";
    }
    OrderedMap<std::string> out;
    if (tail.empty()) return out;
    for (const auto& entry : bans) {
        // The entry keeps its case; its family and forms are looked up lower-cased.
        const std::string w = stripped(entry);
        // Entries of several words are passed over, and a repeated entry keeps its first
        // conditional.
        if (w.empty() || w.find(' ') != std::string::npos || out.contains(w)) continue;
        const std::string_view family = family_of(w);
        auto listed = [&](const WordList& families) {
            return std::find(families.begin(), families.end(), family) != families.end();
        };
        // True when any form of the entry is among the heads, so a head matches in another number
        // or form.
        bool head = false;
        if (!head_set.empty())
            for (const auto& f : _forms_of(w)) head = head || head_set.contains(f);
        // A thing qualifies by a family on the nature list, or as a head whose family is not on
        // the list that heads cannot open.
        if (!listed(v.NATURE_MADE_FAMILIES) && !(head && !listed(v.HEAD_NEVER_FAMILIES))) continue;
        if (said(w)) out.add(w, w + " " + kind + " " + tail);
    }
    return out;
}

// ---- Made things, built words and the settled cosmos ------------------------------------------------------

WordList made_things_among(const std::vector<std::string>& things) {
    const Vocabulary& v = vocabulary();
    // Each thing is split into words and is taken when one of them, or its stem, is a made thing.
    // It is returned as it was written, and the break keeps a thing with two such words from being
    // listed twice.
    WordList out;
    for (const auto& thing : things)
        for (const auto& w : kv::text::split(lowered(thing)))
            if (v.MADE_THINGS.contains(w) || v.MADE_THINGS.contains(v.stem(w))) {
                out.push_back(thing);
                break;
            }
    return out;
}

// Picks the built words out of a ban list: single words, each once, in the order of the list.
// Modern families and machines are sorted out before the keep test, so the later lists cannot
// bring them back.
WordList built_words_of(const std::vector<std::string>& bans) {
    const Vocabulary& v = vocabulary();
    WordSet more(v.BUILT_MORE), machines(v.MODERN_MORE);
    more.insert_all(v.VESSELS_MORE);
    WordList out;
    for (const auto& entry : bans) {
        // Not lower-cased: the tables hold lower-case words, so a capitalised entry matches none of them.
        const std::string w = stripped(entry);
        if (w.empty() || w.find(' ') != std::string::npos) continue;
        const std::string* found = v.FAMILY_OF.find(w);
        const std::string family = found == nullptr ? "" : *found;
        if (family == "modern" || machines.contains(w)) continue;
        // Of the modern people only the persons who stand for a place go on to the keep test.
        if (family == "people_modern" &&
            std::find(v.PLACE_PERSONS.begin(), v.PLACE_PERSONS.end(), w) == v.PLACE_PERSONS.end())
            continue;
        // Kept by its family, or by the extra lists when it has no family or one without a
        // treatment. A word on the extra lists whose family does have a treatment is left to that
        // family.
        const bool keep = v.HUMAN_FABRIC.contains(family) ||
                          (more.contains(w) && (family.empty() || !v.FAMILY_TREATMENT.contains(family)));
        if (keep && std::find(out.begin(), out.end(), w) == out.end()) out.push_back(w);
    }
    return out;
}

namespace {

// The made places of a colony: its words less its persons and the words every space script says.
const std::vector<Forms>& settled_forms() {
    // Built on first use and kept. The forms are made once per place word, as the test below runs
    // through them on each call.
    static const std::vector<Forms> forms = [] {
        const Vocabulary& v = vocabulary();
        std::vector<Forms> out;
        for (const auto& w : v.COSMOS_SETTLED)
            if (!v.COSMOS_PERSONS.contains(w) && !v.SPACE_SAID.contains(w)) out.push_back(_forms_of(w));
        return out;
    }();
    return forms;
}

// One single place word must reach the mark by itself; mentions of different places are not added
// together. A template so that counted words and a plain set go through the same test.
template <class Said>
bool settled(const Said& said, long min_mentions) {
    if (said.empty()) return false;
    const auto& forms = settled_forms();
    return std::any_of(forms.begin(), forms.end(),
                       [&](const Forms& f) { return _mentions(said, f, min_mentions) >= SETTLED_MENTIONS; });
}

}  // namespace

bool settled_cosmos(const SaidCounter& said, long min_mentions) {
    return settled(said, min_mentions);
}

bool settled_cosmos(const SaidSet& said, long min_mentions) {
    return settled(said, min_mentions);
}

// ---- Other lands and the ridden way -----------------------------------------------------------------------

namespace {

// The lands of a title: the peoples' and the regions' adjectives with their lands, and the way back.
struct Lands {
    // Both tables are filled from the same pairs, so title_lands() can start from either the
    // adjective or the land and give the two together.
    OrderedMap<std::string> land_of, adjective_of;
    WordSet words;  // every adjective and land

    Lands() {
        const Vocabulary& v = vocabulary();
        for (const OrderedMap<std::string>* table : {&v.LAND_OF, &v.REGION_OF})
            for (const auto& [adjective, land] : *table) {
                land_of.add(adjective, land);
                adjective_of.add(land, adjective);
                words.insert(adjective);
                words.insert(land);
            }
    }
};

const Lands& lands() {
    static const Lands table;
    return table;
}

}  // namespace

// Scans the title for runs of ASCII letters, so digits, hyphens, apostrophes and bytes of other
// letters end a word. A known adjective or land yields both words, adjective first, each listed
// once.
WordList title_lands(std::string_view title) {
    const Lands& table = lands();
    WordList out;
    auto add = [&](const std::string& w) {
        if (std::find(out.begin(), out.end(), w) == out.end()) out.push_back(w);
    };
    std::size_t i = 0;
    while (i < title.size()) {
        auto letter = [&](std::size_t j) { return ascii_upper(title[j]) || ascii_lower(title[j]); };
        if (!letter(i)) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < title.size() && letter(end)) ++end;
        const std::string_view word = title.substr(i, end - i);
        i = end;
        // Lower-case words are passed over, since a land or people in a title is taken to be
        // written with a capital.
        if (!ascii_upper(word.front())) continue;
        const std::string w = lowered(word);
        if (const std::string* land = table.land_of.find(w)) {
            add(w);
            add(*land);
        } else if (const std::string* adjective = table.adjective_of.find(w)) {
            add(*adjective);
            add(w);
        }
    }
    return out;
}

// Lists the lands, with their adjectives, that a title's own land rules out. A title that names no
// land gives an empty list, so nothing is ruled out by default.
WordList other_lands(std::string_view title, const std::vector<std::string>& said) {
    const Vocabulary& v = vocabulary();
    const Lands& table = lands();
    const WordList own = title_lands(title);
    if (own.empty()) return {};
    WordSet title_lands_set, near;
    // Adjectives are turned into their lands, so the set holds lands alone and can be compared
    // with the land side of the tables.
    for (const auto& w : own) {
        const std::string* land = table.land_of.find(w);
        title_lands_set.insert(land != nullptr ? *land : w);
    }
    for (const auto& land : title_lands_set) {
        near.insert(land);
        // The larger lands around the title's land count as near: a title set in Venice does not
        // rule out Italy. The opposite case, a land inside the title's land, is handled in the
        // loop below.
        if (const WordList* within = v.LAND_WITHIN.find(land)) near.insert_all(*within);
    }
    // Only the words of the land table can matter.
    WordSet said_words;
    for (const auto& w : said) {
        Norm n(w, Trim::NONE);
        if (table.words.contains(n.view()) && !said_words.contains(n.view())) said_words.insert(n.view());
    }
    WordList out;
    auto add = [&](const std::string& w) {
        if (std::find(out.begin(), out.end(), w) == out.end()) out.push_back(w);
    };
    // Regions can place a title but are not themselves ruled out here, as this walk covers the
    // peoples' table alone.
    for (const auto& [adjective, land] : v.LAND_OF) {
        if (near.contains(land)) continue;
        // A land that lies in the title's land (Venice in Italy).
        if (const WordList* within = v.LAND_WITHIN.find(land))
            if (std::any_of(within->begin(), within->end(),
                            [&](const std::string& l) { return title_lands_set.contains(l); }))
                continue;
        // Saying either the adjective or the land spares both.
        if (said_words.contains(adjective) || said_words.contains(land)) continue;
        add(adjective);
        add(land);
    }
    return out;
}

// The union of the ways of the ridden things. One without an entry in the table adds nothing.
WordSet ridden_way(const std::vector<std::string>& ridden) {
    const Vocabulary& v = vocabulary();
    WordSet out;
    for (const auto& r : ridden)
        if (const WordSet* way = v.RIDDEN_WAY.find(lowered(r))) out.merge(*way);
    return out;
}

// ---- People and made things in the reject list ---------------------------------------------------------

namespace {

// Builds the ban list for one of three worlds over either kind of said words. It keeps a reference
// to `said`, so an object must not outlive the words it was made from; world_bans() uses it within
// a single call.
template <class Said>
class WorldBans {
  public:
    WorldBans(const Said& said, long min_mentions) : v_(vocabulary()), said_(said), min_(min_mentions) {
        for (const std::string& w : v_.HUMAN_BAN) in_ban_.insert(w);
    }

    // The entry is said when its forms together reach the floor.
    bool said(std::string_view entry) const { return _mentions(said_, _forms_of(entry), min_) >= min_; }
    template <class Range>
    bool any_said(const Range& words) const {
        return std::any_of(words.begin(), words.end(), [&](const auto& w) { return said(w); });
    }

    // The human ban list goes in whole, even for words the script says. The extra lists are
    // filtered by what is said, and the fantasy and city words also by what the ban list already
    // holds.
    WordList nature() const {
        WordList out = v_.HUMAN_BAN;
        for (const std::string& w : v_.BUILT_MORE)
            if (!said(w)) out.push_back(w);
        for (const WordList* list : {&v_.FANTASY_WORDS, &v_.NATURE_CITY_WORDS})
            for (const std::string& w : *list)
                if (!said(w) && !in_ban_.contains(w)) out.push_back(w);
        return out;
    }

    // Words in keep_out are those the result must not ban. They filter the human ban list alone;
    // the masks and fantasy words gathered in `out` are added after it unfiltered.
    WordList cosmos() const {
        WordSet keep_out(v_.MEDIA_WORDS);
        keep_out.insert_all(v_.SPACE_MADE);
        WordList out;
        if (settled_cosmos(said_, min_)) {
            const bool orbit = said("orbit");
            // In a settled cosmos the space words that are said are freed, but those that also
            // belong to a city need the script to say "orbit" as well.
            for (const std::string& w : v_.SPACE_SAID)
                if ((orbit || !v_.SPACE_CITY.contains(w)) && said(w)) keep_out.insert(w);
            keep_out.merge(v_.SPACE_INTERIOR);
            out.push_back("green screen");
        }
        // The mask words go in as a block: saying one of them spares the whole list.
        if (!any_said(v_.MASK_WORDS)) out.insert(out.end(), v_.MASK_WORDS.begin(), v_.MASK_WORDS.end());
        for (const std::string& w : v_.FANTASY_WORDS)
            if (!said(w) && std::find(out.begin(), out.end(), w) == out.end()) out.push_back(w);
        WordList result;
        for (const std::string& w : v_.HUMAN_BAN)
            if (!keep_out.contains(w)) result.push_back(w);
        result.insert(result.end(), out.begin(), out.end());
        return result;
    }

    // Each word of the ban list is first judged by the treatment of its family, then the smaller
    // lists are added for what the script does not say. The past differs throughout: it frees
    // fewer words and turns some bans into conditionals with an "@past" tail.
    WordList human(std::string_view era, std::string_view age, bool persons) const {
        const bool past = era == "past";
        // Families with at least one of their signs said. They are dropped from the ban list as a
        // whole when their treatment is "signs".
        WordSet signed_families;
        for (const auto& [family, signs] : v_.FAMILY_SIGNS)
            if (any_said(signs)) signed_families.insert(family);
        // Words excused without being said themselves: saying one head of a built kind frees the
        // words called up by it. The modern words follow for a modern era or a modern mark, but
        // not in the past.
        WordSet freed;
        for (const auto& [heads, called] : v_.BUILT_KINDS)
            if (any_said(heads)) freed.merge(called);
        if (!past && (era == "modern" || any_said(v_.MODERN_MARKS))) freed.merge(v_.MODERN_ERA_WORDS);
        if (past) {
            // Has to come after the merges above, as it takes back words that a said head may have
            // freed. For an ancient age the Christian words are taken back too, apart from those
            // the script says.
            for (const std::string& w : v_.MACHINE_AGE_CALLED) freed.erase(w);
            if (v_.ANCIENT_AGES.contains(lowered(age)))
                for (const std::string& w : v_.CHRISTIAN_KIND)
                    if (!said(w)) freed.erase(w);
        }
        // Outside the past these stay empty, and the tests for an empty tail below then switch the
        // conditional branches off.
        std::string past_tail, flag_tail, site_tail;
        if (past) {
            past_tail = "except @past";
            // Adds the said persons that are neither on the visible list nor given a visual class.
            // With none, the tail is just "except @past".
            for (const std::string& w : v_.HUMAN_PERSONS)
                if (!v_.VISIBLE_PERSONS.contains(w) && visual_class(w).empty() && said(w)) past_tail += " " + w;
            flag_tail = "except @past";
            for (const std::string& w : v_.HUMAN_PLACES)
                if (said(w)) flag_tail += " " + w;
            site_tail = "except @past";
            for (const std::string& w : v_.PAST_SITE_SIGNS) site_tail += " " + w;
        }
        auto contains = [](const WordList& l, std::string_view w) { return std::find(l.begin(), l.end(), w) != l.end(); };
        WordList out;
        for (const std::string& w : v_.HUMAN_BAN) {
            const std::string* family = v_.FAMILY_OF.find(w);
            const std::string* treatment = family != nullptr ? v_.FAMILY_TREATMENT.find(*family) : nullptr;
            // A word without a family, or whose family has no treatment, falls to "never": neither
            // saying it nor freeing it lifts the ban.
            const std::string_view t = treatment != nullptr ? std::string_view(*treatment) : "never";
            // A lifted word normally leaves the list. In the past a visible person, or an unsaid
            // site or flag word, returns with a tail; the first branch that fits wins. Persons are
            // banned outright when the caller wants none and no earlier branch took them.
            if (t == "lifted") {
                if (!past_tail.empty() && v_.VISIBLE_PERSONS.contains(w))
                    out.push_back(w + " " + past_tail);
                else if (!site_tail.empty() && contains(v_.PAST_SITE_WORDS, w) && !said(w))
                    out.push_back(w + " " + site_tail);
                else if (!flag_tail.empty() && contains(v_.PAST_FLAG_WORDS, w) && !said(w))
                    out.push_back(w + " " + flag_tail);
                else if (!persons && family != nullptr && *family == "persons")
                    out.push_back(w);
                continue;
            }
            if (t == "signs" && family != nullptr && signed_families.contains(*family)) continue;
            if (t == "said" && (said(w) || freed.contains(w))) continue;
            out.push_back(w);
        }
        // Compares the word with an entry's text up to the first space, so "banner except @past"
        // is found as "banner". An entry without a space is compared whole.
        auto first_word_is = [&](std::string_view w) {
            return std::any_of(out.begin(), out.end(), [&](const std::string& e) {
                return e.compare(0, e.find(' '), w) == 0;
            });
        };
        auto first_word_in = [&](const WordList& words) {
            return std::any_of(words.begin(), words.end(), [&](const std::string& w) { return first_word_is(w); });
        };
        // Flags are added as a block, and only if none is said and none already heads an entry. A
        // conditional flag from the loop above would otherwise be joined by its outright ban.
        if (!any_said(v_.FLAG_WORDS) && !first_word_in(v_.FLAG_WORDS))
            out.insert(out.end(), v_.FLAG_WORDS.begin(), v_.FLAG_WORDS.end());
        // Unlike the flags, child words are checked one by one: one already present does not keep
        // the others out, but one that is said does.
        if (!any_said(v_.CHILD_WORDS))
            for (const std::string& w : v_.CHILD_WORDS)
                if (!first_word_is(w)) out.push_back(w);
        if (!any_said(v_.MASK_WORDS) && !first_word_in(v_.MASK_WORDS))
            out.insert(out.end(), v_.MASK_WORDS.begin(), v_.MASK_WORDS.end());
        for (const std::string& w : v_.FANTASY_WORDS)
            if (!said(w) && !contains(out, w)) out.push_back(w);
        WordSet seen(out);
        auto append = [&](const std::string& entry, const std::string& word) {
            out.push_back(entry);
            seen.insert(word);
        };
        // City view words are held back here, because the steps below judge them by a rule of
        // their own.
        for (const WordList* list : {&v_.MODERN_MORE, &v_.BUILT_MORE, &v_.VESSELS_MORE})
            for (const std::string& w : *list)
                if (!seen.contains(w) && !said(w) && !freed.contains(w) && !v_.CITY_VIEW_WORDS.contains(w))
                    append(w, w);
        if (!past) {
            Forms settle;
            for (const std::string& w : v_.SETTLEMENT_WORDS)
                for (const std::string& f : _forms_of(w)) settle.insert(f);
            // City views are banned while the script speaks little of settlements. The mentions of
            // all settlement words are summed, and the mark is the larger of the constant and the
            // floor, so a high floor cannot be undercut.
            if (_mentions(said_, settle, min_) < std::max<long>(SETTLEMENT_MENTIONS, min_))
                for (const std::string& w : v_.CITY_VIEW_WORDS)
                    if (!seen.contains(w) && !said(w)) append(w, w);
        } else {
            for (const WordList* list : {&v_.PAST_EVENT_WORDS, &v_.PAST_LIVING_WORDS})
                for (const std::string& w : *list)
                    if (!seen.contains(w) && !said(w) && !freed.contains(w)) append(w, w);
            // In the past the amount of settlement talk plays no part: a city view is banned
            // unless it is said, freed or already seen.
            for (const std::string& w : v_.CITY_VIEW_WORDS)
                if (!seen.contains(w) && !said(w) && !freed.contains(w)) append(w, w);
            // Site words in the ban list were judged in the main loop. They may stand in `seen`
            // with their tail attached, where the bare word would not match, so in_ban_ is what
            // keeps them from being entered twice.
            for (const std::string& w : v_.PAST_SITE_WORDS)
                if (!seen.contains(w) && !in_ban_.contains(w) && !said(w)) append(w + " " + site_tail, w);
        }
        return out;
    }

  private:
    const Vocabulary& v_;
    const Said& said_;
    long min_;
    WordSet in_ban_;
};

// `human` outranks `space`, and with neither set the nature list is used. Era, age and persons
// matter to the human list alone.
template <class Said>
WordList world_bans(bool human, bool space, std::string_view era, const Said& said, long min_mentions,
                    std::string_view age, bool persons) {
    const WorldBans<Said> bans(said, min_mentions);
    if (human) return bans.human(era, age, persons);
    if (space) return bans.cosmos();
    return bans.nature();
}

}  // namespace

WordList world_ban_for(bool human, bool space, std::string_view era, const SaidCounter& said, long min_mentions,
                       std::string_view age, bool persons) {
    return world_bans(human, space, era, said, min_mentions, age, persons);
}

WordList world_ban_for(bool human, bool space, std::string_view era, const SaidSet& said, long min_mentions,
                       std::string_view age, bool persons) {
    return world_bans(human, space, era, said, min_mentions, age, persons);
}

// For callers without a script: an empty said set and a floor of 1. The temporary set lives until
// the call returns, which is as long as the ban builder refers to it.
WordList world_ban_for(bool human, bool space, std::string_view era) {
    return world_bans(human, space, era, SaidSet{}, 1, {}, true);
}

// The same list with no age given and persons allowed.
WordList human_ban_for(bool human, bool space, std::string_view era, const SaidCounter& said, long min_mentions) {
    return world_ban_for(human, space, era, said, min_mentions, {}, true);
}

WordList human_ban_for(bool human, bool space, std::string_view era, const SaidSet& said, long min_mentions) {
    return world_ban_for(human, space, era, said, min_mentions, {}, true);
}

WordList human_ban_for(bool human, bool space, std::string_view era) {
    return world_ban_for(human, space, era);
}

// The counterpart of landform_bans(): landforms that the script does name are made conditional on
// the climate's signs, so they pass only in a picture of that climate. Without a climate the
// result is empty.
WordList landform_conditionals(const std::vector<std::string>& script_words, const std::vector<std::string>& creatures,
                               const std::vector<std::string>& extra, long min_mentions,
                               const std::vector<std::string>* literal) {
    const std::string climate = climate_of(script_words);
    WordList out;
    if (climate.empty()) return out;
    // Owns its strings, as each cleaned word lives for one loop step. One mention is enough to
    // enter here, while the kin set below follows `min_mentions`.
    std::unordered_set<std::string> said;
    for (const std::string& raw : script_words) {
        const std::string w = stripped(lowered(raw));
        if (w.empty()) continue;
        said.insert(stem(w));
        said.insert(w);
    }
    const SaidSet kin_words = _said_set(literal != nullptr ? *literal : script_words, min_mentions);
    const std::string tail = _signs_tail(climate, creatures, extra);
    const WordSet look = climate_look(climate);
    for (const std::string& w : vocabulary().LANDFORMS) {
        // Named by the word or its stem. Said kin counts as naming only in a polar climate.
        const bool named = said.count(w) != 0 || said.count(stem(w)) != 0 ||
                           (climate == "polar" && kin_said(w, kin_words));
        // Landforms that belong to the climate's own look are left free of conditions.
        if (named && !look.contains(w)) out.push_back(w + " unless " + tail);
    }
    return out;
}

}  // namespace kvbase::visual_words
