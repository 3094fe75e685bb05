/*
 * Recognises made copies of creatures, made things and the bones of the dead by matching text
 * against patterns built from word tables and the caller's creature set. Sets are widened to their
 * forms and joined into alternations; patterns and derived sets are then kept in process-wide maps
 * for later calls. Each map has its own mutex, the building is done outside the lock, and a full
 * map is emptied before the next insert. _made_things uses the name tests to excuse a word that
 * belongs to a name.
 */
#include "toolkit/stockreel/rules/made.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/re.h"
#include "common/text.h"
#include "toolkit/stockreel/rules/vocab_rules.h"

namespace stockreel {
namespace {

// An alternative that never matches, for a set with no word left.
constexpr std::string_view NOTHING = "(?!)";
// Patterns are kept by their text; a run meets only a few distinct creature sets, so the cap is generous.
constexpr std::size_t PATTERN_CAP = 512;

template <class Range>
std::string alternation(const Range& words) {
    std::vector<std::string> parts;
    // An empty word would add an alternative that matches at every position, so it is left out.
    for (const auto& w : words)
        if (!std::string_view(w).empty()) parts.push_back(kv::re::escape(w));
    if (parts.empty()) return std::string(NOTHING);
    // Sorting and removing repeats gives equal sets the same text whatever order they are walked
    // in, and pattern_of keeps patterns by that text.
    std::sort(parts.begin(), parts.end());
    parts.erase(std::unique(parts.begin(), parts.end()), parts.end());
    return kv::text::join("|", parts);
}

std::shared_ptr<const kv::re::Pattern> pattern_of(const std::string& text) {
    static std::mutex mu;
    static std::map<std::string, std::shared_ptr<const kv::re::Pattern>, std::less<>> kept;
    {
        std::lock_guard lock(mu);
        if (auto it = kept.find(text); it != kept.end()) return it->second;
    }
    // Compiling happens with the lock released. Two threads may both compile the same text;
    // try_emplace keeps the first result and both get that one.
    auto pattern = std::make_shared<const kv::re::Pattern>(text);
    std::lock_guard lock(mu);
    // Clearing is harmless to callers at work, because their shared pointers keep the patterns
    // alive.
    if (kept.size() >= PATTERN_CAP) kept.clear();
    return kept.try_emplace(text, pattern).first->second;
}

bool found(const std::string& pattern, std::string_view flat) {
    return pattern_of(pattern)->search(flat).has_value();
}

// The forms without adjectives of every word of a set.
template <class Range>
Words forms_of(const Range& words) {
    Words out;
    for (const auto& w : words) {
        Words f = _forms(w, false);
        out.insert(f.begin(), f.end());
    }
    return out;
}

// A set's words as one sorted key, for keeping what is made from the set.
std::string key_of(const Words& words) {
    std::vector<std::string_view> sorted(words.begin(), words.end());
    std::sort(sorted.begin(), sorted.end());
    std::string key;
    for (auto w : sorted) {
        key.append(w);
        // The line break after each word keeps different sets apart: {"ab", "c"} and {"a", "bc"}
        // would otherwise both give "abc".
        key += '\n';
    }
    return key;
}

// A names set's forms as an alternation, kept by the set's value.
std::string names_alternation(const Words& names) {
    static std::mutex mu;
    static std::map<std::string, std::string, std::less<>> kept;
    const std::string key = key_of(names);
    {
        std::lock_guard lock(mu);
        if (auto it = kept.find(key); it != kept.end()) return it->second;
    }
    std::string alt = alternation(forms_of(names));
    std::lock_guard lock(mu);
    if (kept.size() >= PATTERN_CAP) kept.clear();
    return kept.try_emplace(key, std::move(alt)).first->second;
}

// _name_places of a creature set, kept by the set's value.
std::shared_ptr<const Words> name_places_kept(const Words& creatures) {
    static std::mutex mu;
    static std::map<std::string, std::shared_ptr<const Words>, std::less<>> kept;
    const std::string key = key_of(creatures);
    {
        std::lock_guard lock(mu);
        if (auto it = kept.find(key); it != kept.end()) return it->second;
    }
    auto names = std::make_shared<const Words>(_name_places(creatures));
    std::lock_guard lock(mu);
    if (kept.size() >= PATTERN_CAP) kept.clear();
    return kept.try_emplace(key, names).first->second;
}

const Words& always_forms() {
    // An empty BONES_ALWAYS falls back to the whole BONES_WORDS table, so every bone word then
    // refuses by itself.
    static const Words forms = forms_of(BONES_ALWAYS.empty() ? BONES_WORDS : BONES_ALWAYS);
    return forms;
}

const Words& beside_forms() {
    static const Words forms = forms_of(BONES_BESIDE);
    return forms;
}

bool named_before_alt(std::string_view text, std::string_view word, const std::string& names_alt) {
    if (text.empty()) return false;
    // The word may be followed by up to two other words before the name, none of them a stop word.
    // With "wooden" and the name "oak", "wooden old grey oak" matches, and a third word between
    // them would not.
    const std::string p = "\\b" + kv::re::escape(word) + "\\s+(?:(?!(?:" + std::string(NAME_BRIDGE_STOP) +
                          ")\\b)[a-z]+\\s+){0,2}(?:" + names_alt + ")\\b";
    return found(p, flat_text(text));
}

}  // namespace

namespace {

// The two made-copy patterns of a creature set (a maker before the creature; a shape after it, none when
// there are no shape words), kept by the set's value: a run asks them of every clip for a few sets.
struct MadePatterns {
    std::shared_ptr<const kv::re::Pattern> maker, shape;
};

MadePatterns made_patterns(const Words& creatures) {
    static std::mutex mu;
    static std::map<std::string, MadePatterns, std::less<>> kept;
    const std::string key = key_of(creatures);
    {
        std::lock_guard lock(mu);
        if (auto it = kept.find(key); it != kept.end()) return it->second;
    }
    // The makers' table does not change, so its alternation is built once; the creature forms
    // differ by call and are built for each new set.
    static const std::string makers = alternation(MADE_CREATURE_WORDS);
    const std::string forms = alternation(forms_of(creatures));
    // One free word may stand between maker and creature: if "toy" is a maker, both "toy whale"
    // and "toy blue whale" match.
    MadePatterns made{pattern_of("\\b(?:" + makers + ")\\s+(?:[a-z]+\\s+)?(?:" + forms + ")\\b"), nullptr};
    if (!MADE_CREATURE_SHAPES.empty()) {
        static const std::string shapes = alternation(MADE_CREATURE_SHAPES);
        // The order is reversed here, with the shape directly behind the creature. If the table is
        // empty the pointer stays null, which _made_creature_flat tests before searching.
        made.shape = pattern_of("\\b(?:" + forms + ")\\s+(?:" + shapes + ")\\b");
    }
    std::lock_guard lock(mu);
    if (kept.size() >= PATTERN_CAP) kept.clear();
    return kept.try_emplace(key, made).first->second;
}

}  // namespace

bool _made_creature(std::string_view text, const Words& creatures) {
    if (MADE_CREATURE_WORDS.empty() || creatures.empty() || text.empty()) return false;
    return _made_creature_flat(flat_text(text), creatures);
}

// The text must already have been through flat_text; this entry spares a caller who holds the flat
// form from making it again.
bool _made_creature_flat(std::string_view flat, const Words& creatures) {
    if (MADE_CREATURE_WORDS.empty() || creatures.empty() || flat.empty()) return false;
    const MadePatterns made = made_patterns(creatures);
    if (made.maker->search(flat)) return true;
    return made.shape && made.shape->search(flat);
}

Words _name_places(const Words& creatures) {
    Words names = creatures;
    for (std::string_view w : SETTING_WORDS) names.emplace(w);
    // Removal comes after the settings are added, so a word in one of these three tables is
    // dropped even when it is itself one of the creatures.
    for (const auto* table : {&NAME_NOT_PLACE, &GENERIC_SETTING, &NO_SIGN})
        for (std::string_view w : *table) names.erase(std::string(w));
    return names;
}

bool _named_before(std::string_view text, std::string_view word, const Words& names) {
    if (names.empty() || text.empty()) return false;
    return named_before_alt(text, word, names_alternation(names));
}

bool _made_things(std::string_view text, const Words& seen, const Words& creatures) {
    std::vector<std::string_view> hit;
    for (const auto& w : seen)
        if (NATURE_MADE.contains(w)) hit.push_back(w);
    if (hit.empty()) return false;
    std::sort(hit.begin(), hit.end());
    std::shared_ptr<const Words> names;
    // A single word without an excuse is enough for true; an excused one only moves the search on
    // to the next.
    for (std::string_view w : hit) {
        if (NAMED_BEFORE_WORDS.contains(w)) {
            // The names are fetched at the first word that needs them and reused for the rest of
            // the loop.
            if (!names) names = name_places_kept(creatures);
            if (_named_before(text, w, *names)) continue;
        }
        // "wooden" has a second excuse, tried after the name test: a form of a natural wood word
        // following it within the same two-word reach.
        if (w == "wooden" && !NATURAL_WOOD.empty()) {
            static const std::string wood = alternation(forms_of(NATURAL_WOOD));
            if (named_before_alt(text, w, wood)) continue;
        }
        return true;
    }
    return false;
}

bool _bones_of_the_dead(std::string_view text, const Words& seen, const Words& creatures) {
    // The tests go from strongest to weakest: a bone word that always refuses, then a weaker one
    // beside a display word, then one with no creature in view, and last one named as a creature's
    // own.
    if (meets(seen, always_forms())) return true;
    std::vector<std::string> hit;
    for (const auto& w : seen)
        if (beside_forms().contains(w)) hit.push_back(w);
    if (hit.empty()) return false;
    if (meets_table(seen, BONES_DISPLAY)) return true;
    Words before = forms_of(creatures);
    // This test must run before the extinct kinds are added, so that an extinct kind alone does
    // not count as a creature in view.
    if (!meets(seen, before)) return true;
    for (std::string_view k : EXTINCT_KIND_WORDS) before.emplace(k);
    // The creature or extinct kind must stand directly before the bone word. With whale as
    // creature and "skeleton" a weaker word, "whale skeleton" gives true, while "whale near a
    // skeleton" gives false.
    return found("\\b(?:" + alternation(before) + ")\\s+(?:" + alternation(hit) + ")\\b", flat_text(text));
}

}  // namespace stockreel
