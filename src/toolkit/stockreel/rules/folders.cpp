/*
 * Parses a card's words out of its folder name, checks them against the episode's creatures, and
 * reads the place words and the human-world sign from the run state and the parsed reject list.
 */
#include "toolkit/stockreel/rules/folders.h"

#include "common/text.h"
#include "toolkit/stockreel/rules/ban_rules.h"
#include "toolkit/stockreel/rules/vocab_rules.h"

namespace stockreel {

TextList _own_words_of(std::string_view folder) {
    // "c", ASCII digits, "_" and at least one more character, the whole name; a line break ends a match.
    if (folder.find('\n') != std::string_view::npos || folder.size() < 3 || folder[0] != 'c') return {};
    std::size_t i = 1;
    while (i < folder.size() && folder[i] >= '0' && folder[i] <= '9') ++i;
    // For "c02_whales", i stops at 3, on the underscore. "c_whales" leaves i at 1 and "c02_" has
    // nothing behind the underscore, so both give an empty list.
    if (i == 1 || i + 1 >= folder.size() || folder[i] != '_') return {};
    TextList out;
    for (auto& piece : kv::text::split(folder.substr(i + 1), "_"))
        if (!piece.empty()) out.push_back(std::move(piece));
    return out;
}

bool _card_named_creature(std::string_view folder) {
    const Words creatures = creature_words();
    if (creatures.empty()) return false;
    for (const auto& w : _own_words_of(folder))
        if (creatures.contains(kv::text::lower(w))) return true;
    return false;
}

TextList _place_vocab() {
    return state().HABITAT_VOCAB;
}

bool _human_world() {
    if (state().BAN_WORDS.empty()) return false;
    return meets_table(_ban_rules()->plain, HUMAN_LIST_TELLS);
}

}  // namespace stockreel
