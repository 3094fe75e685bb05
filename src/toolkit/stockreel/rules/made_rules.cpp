/*
 * Two independent answers come from here: whether a caption denies made things, and whether a
 * folder requires them. The caption's "man-made" spellings are folded to plain "made" before the
 * denial pattern runs, so that pattern has one spelling to match. The folder is judged by its card
 * words first; the zone's subject and must words count only when no card word is left.
 */
#include "toolkit/stockreel/rules/made_rules.h"

#include "common/re.h"
#include "common/text.h"
#include "toolkit/stockreel/rules/ban_rules.h"
#include "toolkit/stockreel/rules/folders.h"
#include "toolkit/stockreel/rules/vocab_judge.h"
#include "toolkit/stockreel/rules/vocab_rules.h"
#include "toolkit/stockreel/rules/words.h"

namespace stockreel {
namespace {

template <class Table>
bool a_form_in(std::string_view word, const Table& table) {
    for (const auto& f : _forms(word, false))
        if (table.contains(f)) return true;
    return false;
}

}  // namespace

std::string _made_as_made(std::string_view text) {
    static const kv::re::Pattern MAN_MADE{R"(\b(man|human)[- ]?made\b)"};
    return MAN_MADE.sub("made", kv::text::lower(text));
}

bool _denies_made(const kv::json::Json& cap) {
    if (!cap.is_object()) return false;
    const kv::json::Json* desc = kv::json::member(&cap, "desc");
    const std::string text = desc != nullptr && desc->is_string() ? desc->get<std::string>() : std::string();
    return DENIED_MADE().search(_made_as_made(text)).has_value();
}

bool _wants_made(const TextList& own, const TextList& must, const TextList& subj) {
    if (!_human_world()) return false;
    TextList card;
    for (const auto& w : own)
        if (!w.empty()) card.push_back(kv::text::lower(w));
    if (!card.empty()) {
        const Words creatures = creature_words();
        for (const auto& w : card)
            if (creatures.contains(w)) return false;
        // The open kinds are asked before the built ones, so a head found in both tables wants no
        // made thing. Only the first word that is not empty decides here, while a creature
        // anywhere on the card has already ended the matter.
        if (a_form_in(card.front(), OPEN_KINDS)) return false;
        return a_form_in(card.front(), BUILT_KIND_WORDS);
    }
    std::string head;
    for (const auto& s : subj)
        if (!s.empty()) {
            head = kv::text::lower(s);
            break;
        }
    if (!head.empty() &&
        (a_form_in(head, SETTING_WORDS) || a_form_in(head, GENERIC_SETTING) || a_form_in(head, OPEN_KINDS)))
        return false;
    return !must.empty();
}

}  // namespace stockreel
