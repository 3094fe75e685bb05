/*
 * Tests words against two sources of creature names: the episode's own creature words and the
 * heads of the reject list's conditional creature entries. Sentences and clip words are compared
 * with every form that _forms(w, false) gives, while a card is compared by exact lower-case
 * spelling. The heads come through entry_heads(), which parses the list again only when its stamp
 * has moved.
 */
#include "toolkit/stockreel/rules/creatures.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "common/text.h"
#include "toolkit/stockreel/rules/ban_rules.h"
#include "toolkit/stockreel/rules/vocab_rules.h"
#include "toolkit/stockreel/rules/world_rules.h"

namespace stockreel {
namespace {

// The heads of the creature entries of a reject list, in list order, and all their forms, kept while the
// list is unchanged.
struct EntryHeads {
    std::vector<std::string> heads;
    Words forms;
};

// Callers get a shared pointer to a finished, constant snapshot, so a rebuild on another thread
// replaces `kept` without disturbing anyone still reading the old one.
std::shared_ptr<const EntryHeads> entry_heads(const TrackedList& ban_words) {
    static std::mutex mu;
    static std::uint64_t stamp = 0;
    static std::shared_ptr<const EntryHeads> kept;
    std::lock_guard lock(mu);
    if (!kept || ban_words.stamp() != stamp) {
        auto made = std::make_shared<EntryHeads>();
        for (const auto& entry : ban_words)
            if (auto head = creature_entry_head(entry)) {
                // The forms must be taken before the next line moves the head's text away.
                made->forms.merge(_forms(*head, false));
                made->heads.push_back(std::move(*head));
            }
        kept = made;
        stamp = ban_words.stamp();
    }
    return kept;
}

Words creature_forms(const Words& words) {
    Words out;
    for (const auto& w : words) out.merge(_forms(w, false));
    return out;
}

}  // namespace

std::optional<std::string> creature_entry_head(std::string_view entry) {
    const std::vector<std::string> tokens = kv::text::split(kv::text::lower(entry));
    // The size test comes first, so reading tokens[1] stays in range.
    if (tokens.size() < 3 || (tokens[1] != "unless" && tokens[1] != "except")) return std::nullopt;
    for (std::size_t i = 2; i < tokens.size(); ++i)
        if (tokens[i] == "@creatures") return tokens[0];
    return std::nullopt;
}

bool _creature_card(const TextList& subj) {
    const Words creatures = creature_words();
    for (const auto& s : subj)
        if (!s.empty() && creatures.contains(kv::text::lower(s))) return true;
    return false;
}

bool _names_a_creature(std::string_view text) {
    std::u32string cps = kv::text::to_code_points(kv::text::lower(text));
    // Whatever is not a letter becomes a blank, so "shark's" is read as "shark" and "s".
    for (auto& c : cps)
        if (!kv::text::is_alpha_char(c)) c = U' ';
    Words words;
    for (auto& w : kv::text::split(kv::text::from_code_points(cps))) words.insert(std::move(w));
    if (words.empty()) return false;
    if (!_told_homonyms(words).empty()) return true;
    if (meets_table(words, CREATURE_KINDS)) return true;
    if (meets(words, creature_forms(creature_words()))) return true;
    return meets(words, entry_heads(state().BAN_WORDS)->forms);
}

std::string _stand_in_creature(const Words& words) {
    if (words.empty()) return {};
    // One of the script's own creatures clears the whole set: with whale in the script, "whale
    // shark" gives nothing even when shark heads an entry.
    if (meets(words, creature_forms(creature_words()))) return {};
    for (const auto& head : entry_heads(state().BAN_WORDS)->heads)
        if (_hit(words, head)) return head;
    return {};
}

}  // namespace stockreel
