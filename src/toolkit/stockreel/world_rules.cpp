/*
 * Tests words against the creature tables, and draws the reject-list and search-word answers from
 * the run state. The homonym set is built once from fixed tables, whereas nothing taken from the
 * state is cached here.
 */
#include "toolkit/stockreel/world_rules.h"

#include <string>

#include "common/json.h"
#include "common/text.h"
#include "toolkit/stockreel/state.h"
#include "toolkit/stockreel/vocab_rules.h"

namespace stockreel {
namespace {

const Words& homonyms() {
    static const Words hom = [] {
        Words out;
        for (std::string_view w : CREATURE_HOMONYMS)
            if (!CREATURE_KINDS.contains(w)) out.emplace(w);
        return out;
    }();
    return hom;
}

}  // namespace

Words _told_homonyms(const Words& words) {
    const Words& hom = homonyms();
    Words told;
    if (hom.empty() || words.empty()) return told;
    // A homonym proves nothing by itself: "crane" without a telling word beside it gives an empty
    // set.
    if (!meets_table(words, CREATURE_TELLS) && !meets_table(words, CREATURE_KINDS)) return told;
    for (const auto& w : words) {
        std::string_view base = w;
        // The "s" goes only when what remains is a homonym, so a homonym that itself ends in "s"
        // is still looked up whole.
        if (!base.empty() && base.back() == 's' && hom.contains(base.substr(0, base.size() - 1)))
            base.remove_suffix(1);
        if (hom.contains(base)) told.emplace(base);
    }
    return told;
}

bool _creature_rules_in_force() {
    for (const auto& entry : state().BAN_WORDS)
        if (entry.find("@creatures") != std::string::npos) return true;
    return false;
}

Words _asked_words() {
    Words out;
    for (const auto& card : state().CREATURES) {
        if (!card.row.is_object()) continue;
        const kv::json::Json* queries = kv::json::member(&card.row, "queries");
        if (queries == nullptr || !queries->is_array()) continue;
        for (const auto& q : *queries) {
            // A null query adds no words, and a value that is neither text nor null is read as its
            // JSON form, so the number 12 gives "12".
            const std::string text = q.is_string() ? q.get<std::string>()
                                     : q.is_null() ? std::string()
                                                   : kv::json::dumps(q);
            for (auto& piece : kv::text::split(kv::text::lower(text))) out.insert(std::move(piece));
        }
    }
    return out;
}

}  // namespace stockreel
