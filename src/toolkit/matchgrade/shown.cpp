// What a clip shows of the things a film's sentences are about: the lexicon's reading of the words it was
// searched with and seen as. The montager's clip choice, its shot list and the pool's projection read it so.

#include <algorithm>
#include <map>
#include <mutex>

#include "common/text.h"
#include "kvbase/english.h"
#include "kvbase/searches/sentences.h"
#include "toolkit/matchgrade/matchgrade.h"

namespace matchgrade {

namespace {

namespace en = kvbase::english;

// The words of a text lower-cased, in order, each pair of neighbours as one phrase before them ("barn owl").
std::vector<std::string> words_and_pairs(std::string_view text) {
    std::vector<std::string> words;
    for (const std::string& tok : kvbase::searches::split_words(text)) {
        std::string w;
        for (const char c : kv::text::lower(tok))
            if ((c >= 'a' && c <= 'z') || c == '-' || c == '\'') w += c;
        while (!w.empty() && (w.back() == '\'' || w.back() == '-')) w.pop_back();
        if (w.ends_with("'s")) w.resize(w.size() - 2);
        if (w.size() >= 2) words.push_back(std::move(w));
    }
    std::vector<std::string> out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i + 1 < words.size()) out.push_back(words[i] + " " + words[i + 1]);
        out.push_back(words[i]);
    }
    return out;
}

// The lexicon's base form of a word or phrase and what it is a kind of; asked once per word.
struct Named {
    std::string base;
    std::vector<std::string> kinds;
    bool noun = false;
};
const Named& named_of(const std::string& word) {
    static std::mutex lock;
    static std::map<std::string, Named> memo;
    const std::lock_guard<std::mutex> hold(lock);
    if (const auto it = memo.find(word); it != memo.end()) return it->second;
    Named n;
    n.base = en::base_form(word);
    // A phrase counts only when the lexicon lists it whole.
    n.noun = word.find(' ') == std::string::npos || en::known_noun(n.base);
    if (n.noun) n.kinds = en::kinds(n.base);
    return memo.emplace(word, std::move(n)).first->second;
}

// The word names the thing itself or a kind of it ("barn owl" for the owls). A word of what the thing is a
// kind of names more than it: beetles are not the fireflies, a bird is not the myna.
bool names_itself(const Named& w, const std::string& thing) {
    return w.noun && (w.base == thing || std::find(w.kinds.begin(), w.kinds.end(), thing) != w.kinds.end());
}

std::vector<std::string> named_by(const std::vector<std::string>& words, const std::set<std::string>& things) {
    std::vector<std::string> found;
    for (const std::string& thing : things)
        if (std::any_of(words.begin(), words.end(),
                        [&](const std::string& w) { return names_itself(named_of(w), thing); }))
            found.push_back(thing);
    return found;
}

}  // namespace

bool names_thing(std::string_view word, const std::string& thing) {
    return names_itself(named_of(std::string(word)), thing);
}

std::vector<std::string> things_named(std::string_view text, const std::set<std::string>& things) {
    return things.empty() ? std::vector<std::string>{} : named_by(words_and_pairs(text), things);
}

std::vector<std::string> things_shown(std::string_view seen, std::string_view sought,
                                      const std::set<std::string>& things) {
    // The judge saw the clip; the search only hoped for it.
    std::vector<std::string> found = things_named(seen, things);
    return found.empty() ? things_named(sought, things) : found;
}

void count_by_reading(Json& proj, double about, double shown, double seconds) {
    Json* subject = proj.is_object() && proj.contains("subject") ? &proj["subject"] : nullptr;
    if (!subject || !subject->is_number() || seconds <= 0.0) return;
    const double rest = std::max(seconds - about, 0.0);
    *subject = (shown + rest * subject->get<double>()) / seconds;
}

}  // namespace matchgrade
