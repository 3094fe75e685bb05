#include "subject.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string_view>

#include "kvbase/visual_words.h"
#include "reading_script.h"

namespace judge {
namespace {

namespace vw = kvbase::visual_words;
using Words = std::vector<std::string>;

// The words that stand for a subject already named.
const std::set<std::string, std::less<>> PRONOUNS = {"it", "its", "they", "their", "them",
                                                     "he", "his", "she",  "her"};
const std::set<std::string, std::less<>> POSSESSIVES = {"its", "their", "his", "her"};

using WordSet = std::set<std::string, std::less<>>;

// The words a stock clip shows as plainly as a creature (people and vessels), and the built things, less
// the fabric of a settlement, which is the place itself.
struct Made {
    WordSet movers, built;
};

const Made& made_words() {
    static const Made made = [] {
        const vw::Vocabulary& v = vw::vocabulary();
        Made out;
        auto take = [](WordSet& into, const auto& table) {
            for (const auto& w : table) into.emplace(w);
        };
        take(out.movers, v.HUMAN_PERSONS);
        for (const char* family : {"persons", "vessels"})
            if (const auto* list = v.FAMILY_TABLES.find(family)) take(out.movers, *list);
        std::erase_if(out.movers, [](const std::string& w) { return w.ends_with("ing"); });
        take(out.movers, v.VESSEL_WORDS);
        take(out.movers, v.VESSELS_MORE);
        take(out.movers, v.PET_WORDS);
        take(out.movers, v.LIVESTOCK);
        if (const auto* list = v.FAMILY_TABLES.find("built_places")) take(out.built, *list);
        take(out.built, v.BUILT_MORE);
        take(out.built, v.MADE_SUBJECTS);
        take(out.built, v.HUMANS);
        WordSet fabric;
        if (const auto* list = v.FAMILY_TABLES.find("built_generic")) take(fabric, *list);
        take(fabric, v.SETTLEMENT_WORDS);
        std::erase_if(out.built,
                      [&](const std::string& w) { return fabric.count(w) || out.movers.count(w); });
        return out;
    }();
    return made;
}

bool creature(const std::string& w) {
    if (vw::visual_class(w) == "creature") return true;
    // "shellfish", "starfish": a kind of a creature named by its last part.
    for (std::size_t cut = 3; cut + 4 <= w.size(); ++cut)
        if (vw::visual_class(w.substr(cut)) == "creature") return true;
    return false;
}

bool vessel(const std::string& w) {
    for (std::string_view end : {"boat", "boats", "ship", "ships"})
        if (w.ends_with(end)) return true;
    return false;
}

// 2: a creature, a person or a vessel; 1: another built thing; 0: not a subject.
int rank_of(const std::string& w) {
    if (w.size() < 3) return 0;
    if (creature(w) || vessel(w)) return 2;
    const Made& made = made_words();
    const std::string stem = vw::stem(w);
    if (made.movers.count(w) || made.movers.count(stem)) return 2;
    if (made.built.count(w) || made.built.count(stem)) return 1;
    return 0;
}

bool content(const std::string& w) {
    return w.size() > 2 && !function_word(w);
}

// What a subject does is a verb or a place, never how or when it does it.
bool manner(const std::string& w) {
    return w.ends_with("ly") || w == "still" || w == "again" || w == "away";
}

struct Found {
    Words phrase;           // the qualifier and the thing
    std::size_t after = 0;  // where what it does is looked for
};

Found find(const std::string& sentence, const std::string& before) {
    const Words ws = words_in(sentence);
    std::vector<int> ranks(ws.size());
    for (std::size_t i = 0; i < ws.size(); ++i) ranks[i] = rank_of(ws[i]);
    // "crab boat", "fish sheds": a creature that names the kind of the thing after it is not the subject.
    for (std::size_t i = 0; i + 1 < ws.size(); ++i)
        if (creature(ws[i]) && ranks[i + 1] && !creature(ws[i + 1])) ranks[i] = 0;
    std::size_t at = ws.size();
    for (int want : {2, 1}) {
        for (std::size_t i = 0; i < ws.size() && at == ws.size(); ++i)
            if (ranks[i] == want) at = i;
        if (at != ws.size()) break;
    }
    const auto pronoun_at =
        std::find_if(ws.begin(), ws.end(), [](const std::string& w) { return PRONOUNS.count(w) > 0; }) -
        ws.begin();
    const Words said_before = words_in(before);
    // Only a pronoun near the start stands for the sentence's subject ("Now and then it rolls over"); one
    // later on is an object ("the boulders beneath it").
    if (!said_before.empty() && static_cast<std::size_t>(pronoun_at) < at && pronoun_at <= 3) {
        // "Its white tower": the thing of the subject named before.
        const std::size_t p = static_cast<std::size_t>(pronoun_at);
        if (at < ws.size() && POSSESSIVES.count(ws[p]) && at - p <= 2 && said_before.back() != ws[at]) {
            Words phrase(ws.begin() + static_cast<long>(p) + 1, ws.begin() + static_cast<long>(at));
            phrase.push_back(said_before.back());
            phrase.push_back(ws[at]);
            return {phrase, at + 1};
        }
        return {said_before, p + 1};
    }
    if (at == ws.size()) return {};
    Words phrase;
    if (at > 0 && content(ws[at - 1]) && !ranks[at - 1]) phrase.push_back(ws[at - 1]);
    phrase.push_back(ws[at]);
    return {phrase, at + 1};
}

}  // namespace

std::vector<std::string> words_in(const std::string& text) {
    Words out;
    std::string cur;
    for (char c : text + " ") {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalpha(u)) {
            cur += static_cast<char>(std::tolower(u));
        } else if (u < 0x80) {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        }
    }
    return out;
}

std::vector<std::string> subject_words(const std::string& sentence, const std::string& before,
                                       std::size_t limit) {
    Found f = find(sentence, before);
    if (f.phrase.empty()) return {};
    const Words ws = words_in(sentence);
    for (std::size_t i = f.after; i < ws.size(); ++i)
        if (content(ws[i]) && !manner(ws[i]) &&
            std::find(f.phrase.begin(), f.phrase.end(), ws[i]) == f.phrase.end()) {
            f.phrase.push_back(ws[i]);
            break;
        }
    if (f.phrase.size() > limit) f.phrase.resize(limit);
    return f.phrase;
}

std::string subject_of(const std::string& sentence, const std::string& before) {
    std::string out;
    for (const auto& w : find(sentence, before).phrase) out += (out.empty() ? "" : " ") + w;
    return out;
}

}  // namespace judge
