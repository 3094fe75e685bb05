/*
 * Compares the words of a text, a page address or a search with the lists of the run state and the
 * rule tables. The first two questions are settled by _hit on the split words; the furniture
 * question also goes through the search's tied sentences and the forms of each word.
 */
#include "toolkit/stockreel/plan/apart.h"

#include <string>

#include "common/text.h"
#include "toolkit/stockreel/plan/sentences.h"
#include "toolkit/stockreel/rules/vocab_rules.h"

namespace stockreel {

bool _apart_ok(std::string_view text, std::string_view apart) {
    const TextList* entries = nullptr;
    // The list is walked in order, so the first entry under a family's name is the one used.
    for (const auto& [family, list] : state().APART_SIGNS)
        if (family == apart) {
            entries = &list;
            break;
        }
    if (entries == nullptr) return true;
    TextList signs, refusing;
    for (const auto& e : *entries) {
        // front() on an empty string is undefined, so blank entries are dropped first.
        if (e.empty()) continue;
        // A leading minus marks a refusing word: "-x" refuses a text that carries x.
        if (e.front() == '-')
            refusing.push_back(e.substr(1));
        else
            signs.push_back(e);
    }
    // A family of refusing words alone demands nothing more: with no sign to ask for, only a refusing word
    // refuses (refusing every text would leave the card's folder empty for good).
    if (signs.empty() && refusing.empty()) return true;
    const Words words = _slug_words(text);
    // Refusing words are tried before signs, so a text that carries both is refused.
    for (const auto& r : refusing)
        if (_hit(words, r)) return false;
    if (signs.empty()) return true;
    for (const auto& s : signs)
        if (_hit(words, s)) return true;
    return false;
}

bool _wanted(std::string_view page_url, const TextList& must) {
    if (must.empty()) return true;
    const Words words = _slug_words(page_url);
    for (const auto& m : must)
        if (_hit(words, m)) return true;
    return false;
}

Words _said_furniture(std::string_view q) {
    Words out;
    const SentenceMap& map = _search_sentences();
    const auto it = map.find(q);
    if (it == map.end() || it->second.empty()) return out;
    const Words said = _slug_words(kv::text::join(" ", it->second));
    for (const auto& w : _slug_words(q)) {
        const Words forms = _forms(w, false);
        // The sentences may use another form of the word than the search does, so the forms are
        // compared and all of them are returned.
        if (meets_table(forms, HUMAN_FURNITURE) && meets(forms, said)) out.insert(forms.begin(), forms.end());
        // The search and the sentences may name different members of one family; the forms of
        // every member then go in.
        for (const auto& family : FURNITURE_KIN)
            if (meets_table(forms, family) && meets_table(said, family))
                for (std::string_view f : family) out.merge(_forms(f, false));
    }
    return out;
}

}  // namespace stockreel
