#include "toolkit/stockreel/rules/picture.h"

#include <string>
#include <vector>

#include "common/re.h"
#include "common/text.h"
#include "toolkit/stockreel/rules/ban_rules.h"
#include "toolkit/stockreel/rules/folders.h"
#include "toolkit/stockreel/rules/vocab_rules.h"
#include "toolkit/stockreel/rules/words.h"
#include "toolkit/stockreel/rules/world_rules.h"

namespace stockreel {
namespace {

constexpr std::string_view GRASS_WORDS[] = {"grass", "grasses", "grassland", "grasslands"};
constexpr std::string_view GRASSLAND_SIGNS[] = {"grassland", "grasslands"};

// A strict entry of the given heads whose head the sentence names with none of its signs.
template <class Table>
bool strict_entry_holds(const Rules& rules, const Table& heads, const Words& words) {
    for (const auto& record : rules.except)
        if (heads.contains(record.head) && meets(words, record.forms) && !meets(words, record.signs))
            return true;
    return false;
}

// The words right after each whole word "made" ("made of wood" gives "of").
std::vector<std::string> made_nouns(std::string_view caption_text) {
    static const kv::re::Pattern MADE{R"(\bmade ([a-z]+))"};
    return MADE.findall(kv::text::join(" ", kv::text::split(kv::text::lower(caption_text))));
}

// A made structure with no word of the place beside it. The plants, stones and earth of every enclosure
// prove nothing, nor do generic sky and view words.
bool made_without_place(std::string_view caption_text, const Words& words) {
    bool structure = false;
    for (const auto& n : made_nouns(caption_text)) structure = structure || !MADE_SMALL.contains(n);
    if (!structure) return false;
    Words signs;
    std::vector<std::string> heads;
    for (const auto& item : _place_vocab()) {
        if (GENERIC_SETTING.contains(item)) continue;
        for (std::string_view g : GRASS_WORDS)
            if (item == g) signs.insert(std::begin(GRASSLAND_SIGNS), std::end(GRASSLAND_SIGNS));
        if (ENCLOSURE_GREEN.contains(item)) continue;
        signs.merge(_forms(item));
        if (kv::text::len(item) >= 4) heads.push_back(item);
    }
    if (meets(words, signs)) return false;
    for (const auto& w : words)
        for (const auto& h : heads)
            if (kv::text::startswith(w, h)) return false;
    return true;
}

}  // namespace

bool _banned_by_picture(std::string_view caption_text, const TextList& subj, Pictured pictured) {
    if (state().BAN_WORDS.empty() || caption_text.empty()) return false;
    const Words words = _slug_words(caption_text);
    const std::shared_ptr<const Rules> rules = _ban_rules();
    if (strict_entry_holds(*rules, WATER_WORDS, words)) return true;

    const std::shared_ptr<const Words> creatures_kept = creature_words_kept();
    const Words& creatures = *creatures_kept;
    Words own;
    for (const auto& s : subj)
        if (!s.empty()) own.insert(kv::text::lower(s));
    Words mine;
    for (const auto& w : own)
        if (creatures.contains(w)) mine.merge(_forms(w, false));
    const bool marked = pictured != Pictured::no;

    // Another of the episode's creatures in the frame, and not the card's own. A kind is no other creature,
    // nor is a creature whose name ends the card's own ("horse" on a seahorse card).
    if (!mine.empty() && !marked) {
        Words named;
        for (const auto& w : creatures) {
            if (CREATURE_KINDS.contains(w)) continue;
            bool inside = false;
            for (const auto& m : mine) inside = inside || (m != w && kv::text::endswith(m, w));
            if (!inside) named.merge(_forms(w, false));
        }
        if (meets(words, named) && !meets(words, mine)) return true;
    }

    // A creature homonym the sentence tells is a creature, which the plan neither lists nor searched for.
    if (!marked && _creature_rules_in_force()) {
        const Words told = _told_homonyms(words);
        if (!told.empty()) {
            Words said;
            for (const auto& w : creatures) said.merge(_forms(w, false));
            for (const auto& w : _asked_words()) said.merge(_forms(w, false));
            if (!meets(told, said)) return true;
        }
    }

    if (!mine.empty() && !marked && !meets_table(own, DOMESTIC_WORDS) && words.contains("made") &&
        made_without_place(caption_text, words))
        return true;

    if (meets(words, creatures)) return false;
    return strict_entry_holds(*rules, PLANT_WORDS, words);
}

}  // namespace stockreel
