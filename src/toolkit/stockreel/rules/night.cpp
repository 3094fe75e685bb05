/*
 * Folder words, a search and the judge's sentence are each tested for the night by table lookups.
 * Both sentence tests first go through without_backdrop, so a dark studio never counts as a sign
 * of the night.
 */
#include "toolkit/stockreel/rules/night.h"

#include <string>

#include "common/text.h"
#include "toolkit/stockreel/rules/vocab_rules.h"
#include "toolkit/stockreel/rules/words.h"

namespace stockreel {
namespace {

bool night_subject(std::string_view w) {
    for (const auto& f : _forms(w, false))
        if (NIGHT_SUBJECT_WORDS.contains(f)) return true;
    return false;
}

// The sentence lowered, with a studio's dark backdrop taken out.
std::string without_backdrop(std::string_view caption_text) {
    // The blank put in place of the backdrop keeps the words on either side from running together.
    return STUDIO_DARK().sub(" ", kv::text::lower(caption_text));
}

}  // namespace

bool _night_card(const TextList& subj, const TextList& name) {
    std::string head;
    for (const auto& s : subj)
        if (!s.empty()) {
            head = kv::text::lower(s);
            break;
        }
    if (head.empty() || NIGHT_SUBJECT_WORDS.empty()) return false;
    if (night_subject(head)) return true;
    bool later = false;
    // The first name word is skipped, and a later night word helps only a head of the human world:
    // "taxis neon" passes through "neon" once "taxis" proves a built or city kind.
    for (std::size_t i = 1; i < name.size() && !later; ++i)
        later = !name[i].empty() && night_subject(kv::text::lower(name[i]));
    if (!later) return false;
    for (const auto& f : _forms(head, false))
        if (BUILT_KIND_WORDS.contains(f) || CITY_KIND_WORDS.contains(f)) return true;
    return false;
}

bool _night_search(std::string_view q) {
    // A bare "at night" does not count, because trimming leaves no blank before it.
    return kv::text::endswith(kv::text::lower(kv::text::strip(q)), " at night");
}

bool _place_proves(bool place_enough, std::string_view q) {
    return place_enough || _night_search(q);
}

bool _no_night(std::string_view caption_text) {
    // With no signs to look for, every sentence would seem to lack the night, so an empty table
    // answers false.
    if (caption_text.empty() || NIGHT_SIGNS.empty()) return false;
    for (const auto& w : token_run(without_backdrop(caption_text)))
        if (NIGHT_SIGNS.contains(w)) return false;
    return true;
}

bool _noon_at_night(std::string_view caption_text) {
    const std::string& hour = state().HOUR;
    if ((hour != "night" && hour != "dusk") || caption_text.empty()) return false;
    const std::string text = without_backdrop(caption_text);
    if (!NOON().search(text)) return false;
    for (const auto& w : token_run(text))
        if (NIGHT_SIGNS.contains(w) || DAY_EDGE.contains(w)) return false;
    return true;
}

}  // namespace stockreel
