#include "toolkit/stockreel/rules/world_rules.h"

#include <array>
#include <string>

#include "common/json.h"
#include "common/text.h"
#include "toolkit/stockreel/core/settings.h"
#include "toolkit/stockreel/core/state.h"
#include "toolkit/stockreel/rules/vocab_rules.h"

namespace stockreel {
namespace {

// What the homonym and surface rules need to know of a word, from the fixed tables: one lookup per word.
enum WordClass : unsigned char {
    TELLS = 1,    // a creature's act or part, or a kind word
    HOMONYM = 2,  // a creature homonym that is no kind word
    STRONG_ABOVE = 4,
    ABOVE = 8,
    UNDER_LOOK = 16,
};
// The classes of every table word in a small open-addressed table: a page's twenty-odd words are looked up
// for every candidate and pool clip of a run, and a power-of-two mask is cheaper than a general hash map.
class ClassTable {
  public:
    ClassTable() {
        for (std::string_view w : CREATURE_TELLS) add(w, TELLS);
        for (std::string_view w : CREATURE_KINDS) add(w, TELLS);
        for (std::string_view w : CREATURE_HOMONYMS)
            if (!CREATURE_KINDS.contains(w)) add(w, HOMONYM);
        for (std::string_view w : UNDER_STRONG_ABOVE) add(w, STRONG_ABOVE);
        for (std::string_view w : UNDER_ABOVE) add(w, ABOVE);
        for (std::string_view w : world_look("under")) add(w, UNDER_LOOK);
    }
    unsigned char of(std::string_view w) const {
        for (std::size_t at = WordHash{}(w)&MASK;; at = (at + 1) & MASK) {
            const Slot& slot = slots_[at];
            if (slot.word.data() == nullptr) return 0;
            if (slot.word == w) return slot.classes;
        }
    }

  private:
    // Well over twice the table words, so a probe ends after a slot or two.
    static constexpr std::size_t SIZE = 512;
    static constexpr std::size_t MASK = SIZE - 1;
    struct Slot {
        std::string_view word;  // a view of a fixed table's entry
        unsigned char classes = 0;
    };
    void add(std::string_view w, unsigned char c) {
        for (std::size_t at = WordHash{}(w)&MASK;; at = (at + 1) & MASK) {
            Slot& slot = slots_[at];
            if (slot.word.data() == nullptr) slot.word = w;
            if (slot.word == w) {
                slot.classes |= c;
                return;
            }
        }
    }
    std::array<Slot, SIZE> slots_{};
};

unsigned char class_of(std::string_view w) {
    static const ClassTable table;
    return table.of(w);
}

// The surface test over the classes its words gathered.
bool shows_above(unsigned seen) {
    return (seen & STRONG_ABOVE) != 0 || ((seen & ABOVE) != 0 && (seen & UNDER_LOOK) == 0);
}

constexpr std::string_view SKYLESS_WORLDS[] = {"cosmos", "deep earth", "deep sea", "under"};

}  // namespace

Words _told_homonyms(const Words& words) {
    Words told;
    bool tells = false;
    for (const auto& w : words) {
        const unsigned char c = class_of(w);
        tells = tells || (c & TELLS) != 0;
        // "cranes" is told as crane; "bass" stays bass, its shorter form being no homonym.
        const std::string_view shorter = std::string_view(w).substr(0, w.empty() ? 0 : w.size() - 1);
        if (!w.empty() && w.back() == 's' && (class_of(shorter) & HOMONYM))
            told.emplace(shorter);
        else if (c & HOMONYM)
            told.emplace(w);
    }
    if (!tells) told.clear();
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
            const std::string text = q.is_string() ? q.get<std::string>()
                                     : q.is_null() ? std::string()
                                                   : kv::json::dumps(q);
            for (auto& piece : kv::text::split(kv::text::lower(text))) out.insert(std::move(piece));
        }
    }
    return out;
}

bool _world_above(std::string_view text) {
    if (state().WORLD != "under") return false;
    // No word of the surface tables is "park" or "parks", so the page words as read give the set's answer.
    unsigned seen = 0;
    each_slug_word(text, [&](std::string_view w) { seen |= class_of(w); });
    return shows_above(seen);
}

bool _world_above(const Words& words) {
    if (state().WORLD != "under") return false;
    unsigned seen = 0;
    for (const auto& w : words) seen |= class_of(w);
    return shows_above(seen);
}

std::optional<std::vector<std::string>> _world_must() {
    const State& st = state();
    const std::span<const std::string_view> look = world_look(st.WORLD);
    if (look.empty()) return std::nullopt;
    std::vector<std::string> out;
    out.reserve(st.SCENERY_MUST.size() + look.size());
    for (const auto& w : st.SCENERY_MUST)
        if (!w.empty()) out.push_back(w);
    out.insert(out.end(), look.begin(), look.end());
    return out;
}

std::optional<std::vector<std::string>> _world_need() {
    return _world_must();
}

bool _earthly_world() {
    const std::string world = kv::text::lower(kv::text::strip(state().WORLD));
    for (std::string_view skyless : SKYLESS_WORLDS)
        if (world == skyless) return false;
    return true;
}

bool _phrase_banned(std::string_view phrase, std::span<const std::string> entries) {
    Words words;
    for (auto& w : token_run(phrase)) words.insert(std::move(w));
    if (words.empty()) return false;
    for (const auto& entry : entries) {
        if (entry.empty() || kv::text::strip(entry).find(' ') != std::string::npos) continue;
        if (meets(words, _forms(entry))) return true;
    }
    return false;
}

}  // namespace stockreel
