// The vocabulary's word tests of people, peoples, ages, places and furniture, and of an entry's forms,
// its mentions and the names a script gives its places: each a few probes of the word index.
#include "common/text.h"
#include "kvbase/visual_words.h"
#include "kvbase/visual_words/text.h"

namespace kvbase::visual_words {

namespace {

using namespace detail;

// A word whose stem is in one of these tables counts as classed by the lexicon.
constexpr std::uint64_t CLASSED = in::CREATURES | in::COMPOUND_CREATURES | in::SETTING | in::DETAIL;

// The tables that hold a lower-cased word, and those that hold its stem: the stem is made once for the
// lookups of the word and its visual class.
struct Looked {
    std::uint64_t word = 0, stem = 0;

    // Takes a word already lower-cased. The stem may view the local n, so only the table bits are
    // kept, never the view.
    Looked(const Vocabulary& v, std::string_view w) {
        const WordIndex& index = v.index();
        Norm n(w, Trim::SPACE_AND_APOSTROPHES);
        std::string_view s = v.stem_of(n.view());
        word = index.tables(w);
        // A word that is its own stem reuses the first answer and saves a probe.
        stem = s == w ? word : index.tables(s);
    }
    std::uint64_t either() const { return word | stem; }
    // Only the stem is asked: a word that is itself in a CLASSED table, but whose stem is not, is
    // not classed.
    bool classed() const { return (stem & CLASSED) != 0; }
};

}  // namespace

// ---- People and their things ------------------------------------------------------------------------------

bool is_human_word(std::string_view word) {
    const Vocabulary& v = vocabulary();
    Norm n(word, Trim::SPACE);
    std::string_view w = n.view();
    if (w.empty()) return false;
    const Looked t(v, w);
    // HUMANS is asked first and wins even over a lexicon class; only the wider HUMANS_ALL gives
    // way to one.
    if (t.either() & in::HUMANS) return true;
    // Of the grown part, a word the lexicon classes stays the lexicon's.
    return (t.either() & in::HUMANS_ALL) && !t.classed();
}

// ---- Demonyms, peoples and ages ---------------------------------------------------------------------------

bool _is_demonym_noun(std::string_view word) {
    const Vocabulary& v = vocabulary();
    Norm n(word, Trim::NONE);
    std::string_view w = n.view();
    if (w.empty()) return false;
    const Looked t(v, w);
    // Here a lexicon class admits the word, where in is_human_word it can rule the word out.
    return (t.either() & in::HUMANS_ALL) || t.classed();
}

bool _known_noun(std::string_view word) {
    const Vocabulary& v = vocabulary();
    Norm n(word, Trim::NONE);
    std::string_view w = n.view();
    if (_is_demonym_noun(w)) return true;
    return (Looked(v, w).either() & (in::HUMAN_TRACES | in::FAMILY)) != 0;
}

bool _names_an_age(std::string_view word) {
    const Vocabulary& v = vocabulary();
    Norm n(word, Trim::NONE);
    std::string_view w = n.view();
    if (w.empty()) return false;
    constexpr std::uint64_t AGE = in::ERA_TAILS | in::DEMONYM | in::PAST_PERSONS;
    if (v.index().holds(w, AGE)) return true;
    // One final "s" is dropped for plurals, so "romans" is also looked up as "roman". back()
    // relies on the empty test above.
    if (w.back() == 's' && v.index().holds(w.substr(0, w.size() - 1), AGE)) return true;
    // The ending alone is enough here; no root is looked up, unlike in _land_demonym.
    return ends_with(w, "ian") || ends_with(w, "ese") || ends_with(w, "ish");
}

bool _land_demonym(std::string_view word) {
    const Vocabulary& v = vocabulary();
    Norm n(word, Trim::NONE);
    std::string_view w = n.view();
    if (w.empty()) return false;
    if (v.index().holds(w, in::DEMONYM)) return true;
    const std::size_t length = letters(w);
    for (const auto& [ending, roots] : v.DEMONYM_ROOTS) {
        // At least three letters must stand before the ending, so "ian" needs a word of six or
        // more.
        if (!ends_with(w, ending) || length < ending.size() + 3) continue;
        std::string_view base = w.substr(0, w.size() - ending.size());
        for (const auto& tail : roots) {
            // Rebuilds the land's name from the demonym: with ending "ian" and tail "ia",
            // "persian" is cut to "pers" and becomes "persia". A root that fails leaves the other
            // tails and endings to be tried.
            std::string root = std::string(base) + tail;
            if (v.index().holds(root, in::NEVER_A_PLACE | in::NAMED_LANDS)) return true;
            if (v.visual_class(root) == "setting") return true;
        }
    }
    return false;
}

bool _a_people(std::string_view after) {
    const Vocabulary& v = vocabulary();
    Norm n(after, Trim::NONE);
    // An empty word must leave here, because _forms_of would make the form "s" from it.
    if (n.view().empty()) return false;
    // Trying every form lets a plural match a singular in the table, and the other way round.
    for (const auto& form : _forms_of(n.view()))
        if (v.index().holds(form, in::PEOPLE)) return true;
    return false;
}

// ---- People, places and furniture -------------------------------------------------------------------------

std::string_view family_of(std::string_view word) {
    const Vocabulary& v = vocabulary();
    Norm n(word, Trim::SPACE);
    const WordIndex::Entry* e = v.index().find(n.view());
    // A negative family marks a word that is indexed but belongs to no family. The word is looked
    // up as it stands, without its stem.
    if (e == nullptr || e->family < 0) return {};
    return v.FAMILY_TABLES[static_cast<std::size_t>(e->family)].first;
}

bool is_person_word(std::string_view word) {
    const Vocabulary& v = vocabulary();
    Norm n(word, Trim::SPACE);
    std::string_view w = n.view();
    if (w.empty()) return false;
    const Looked t(v, w);
    // Both bits are needed, but either() joins the two lookups, so one may come from the word and
    // the other from its stem.
    return !t.classed() && (t.either() & in::HUMAN_PERSONS) && (t.either() & in::HUMANS);
}

bool is_deep_past_person(std::string_view word, bool hunt) {
    const Vocabulary& v = vocabulary();
    Norm n(word, Trim::SPACE);
    std::string_view w = n.view();
    if (w.empty()) return false;
    const Looked t(v, w);
    // A lexicon class rules the word out before the hunt flag is looked at; the flag only adds the
    // hunters' table to the persons'.
    if (t.classed()) return false;
    if (hunt && (t.either() & in::DEEP_PAST_HUNTERS)) return true;
    return (t.either() & in::DEEP_PAST_PERSONS) != 0;
}

bool is_human_place(std::string_view word) {
    const Vocabulary& v = vocabulary();
    Norm n(word, Trim::SPACE);
    std::string_view w = n.view();
    // Unlike the person tests, this one takes a place word even when the lexicon classes it.
    return !w.empty() && (Looked(v, w).either() & in::HUMAN_PLACES);
}

bool is_furniture(std::string_view word) {
    const Vocabulary& v = vocabulary();
    Norm n(word, Trim::SPACE);
    std::string_view w = n.view();
    if (w.empty()) return false;
    // Word and stem are joined, so a place bit on one outweighs a furniture bit on the other.
    const std::uint64_t t = Looked(v, w).either();
    // A distinctive place is never furniture, whatever the furniture table says.
    return !(t & in::HUMAN_PLACES) && (t & in::HUMAN_FURNITURE);
}

// ---- Entry forms and mentions -----------------------------------------------------------------------------

Forms _forms_of(std::string_view entry) {
    Norm n(entry, Trim::SPACE);
    std::string_view e = n.view();
    const Vocabulary& v = vocabulary();
    Norm for_stem(e, Trim::SPACE_AND_APOSTROPHES);
    Forms forms;
    // Seven is enough: an entry in "ies" makes the most inserts, six.
    forms.reserve(7);
    forms.insert(e);
    forms.insert(v.stem_of(for_stem.view()));
    // The entry with its last `cut` characters replaced by `tail`.
    std::string form;
    auto add = [&](std::size_t cut, std::string_view tail) {
        form.assign(e.substr(0, e.size() - cut));
        form += tail;
        forms.insert(form);
    };
    const std::size_t length = letters(e);
    // The three cuts are not exclusive: "berries" gives "berry", "berri" and "berrie". Odd forms
    // do no harm when they match nothing. The length limits protect short words: "bus" is not cut,
    // and "ties" gives "tie" but not "ty".
    if (length > 4 && ends_with(e, "ies")) add(3, "y");
    if (length > 3 && ends_with(e, "es")) add(2, "");
    if (length > 3 && ends_with(e, "s")) add(1, "");
    auto vowel = [](char c) { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u'; };
    // Now the plural of the entry itself: "box" gives "boxes", "city" gives "cities", and "day",
    // with a vowel before its "y", gives "days".
    if (ends_with(e, "s") || ends_with(e, "x") || ends_with(e, "z") || ends_with(e, "ch") ||
        ends_with(e, "sh"))
        add(0, "es");
    else if (ends_with(e, "y") && e.size() >= 2 && !vowel(e[e.size() - 2]))
        add(1, "ies");
    else
        add(0, "s");
    // An entry in "o" gets both plurals, as the branch above has already added the plain "s":
    // "heros" and "heroes".
    if (ends_with(e, "o")) add(0, "es");
    return forms;
}

long _mentions(const SaidCounter& said, const Forms& forms, long /*min_mentions*/) {
    long sum = 0;
    // Forms are distinct, so no said word is counted twice.
    for (const auto& f : forms) sum += said.get(f);
    return sum;
}

// A set knows no counts, so each form found stands for min_mentions: a single one is enough to
// reach that threshold, and two with a minimum of 2 give 4.
long _mentions(const SaidSet& said, const Forms& forms, long min_mentions) {
    long sum = 0;
    for (const auto& f : forms)
        if (said.contains(f)) sum += min_mentions;
    return sum;
}

// ---- Names ------------------------------------------------------------------------------------------------

bool known_name(std::string_view name) {
    const Vocabulary& v = vocabulary();
    // Every word must pass, so one unknown word fails the name, while a name that splits into no
    // words passes.
    for (const auto& w : kv::text::split(name))
        if (!v.index().holds(w, in::HUMANS_ALL) && v.visual_class(w) != "setting") return false;
    return true;
}

bool kind_name(std::string_view name) {
    // The whole name is looked up among the lands, not its separate words.
    return known_name(name) && !vocabulary().index().holds(name, in::NAMED_LANDS);
}

const WordSet& reject_list_vocabulary() {
    return vocabulary().reject_list();
}

}  // namespace kvbase::visual_words
