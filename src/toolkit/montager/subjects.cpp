// What each sentence of the narration is about: the creatures, people, vessels and built things it names,
// read one way for the clip choice and for the shot list's count alike.

#include <algorithm>

#include "common/fs.h"
#include "kvbase/searches.h"
#include "kvbase/visual_words.h"
#include "toolkit/montager/montager.h"

namespace montager {

namespace {

namespace sr = kvbase::searches;

// Words right after a noun that show it is a verb: "sheds its skin", "beds down", "corners a hare".
const WordSet VERB_NEXT = {"its", "their", "his", "her", "a", "an", "the", "down", "up", "off", "away"};

bool ends_sentence(std::string_view piece) {
    while (!piece.empty() && std::string_view("\"')] ").find(piece.back()) != std::string_view::npos)
        piece.remove_suffix(1);
    return !piece.empty() && std::string_view(".!?").find(piece.back()) != std::string_view::npos;
}

// A word of the set as it is listed, or its crude singular; "" when neither is listed.
std::string listed(const std::string& w, const Words& set) {
    if (set.count(w)) return w;
    if (std::string s = _sing(w); set.count(s)) return s;
    return "";
}

// What the word at `i` names in the episode's words. A creature word right before a thing word is part of
// that thing's name ("crab boat" is a boat); right before one of `nouns` it names that noun's kind ("fish
// sheds" are sheds), unless the noun reads as the creature's verb ("a snake sheds its skin"); a plural before
// either is the creature, and the word after it what they do ("gulls wheel").
sr::Naming name_at(const std::vector<std::string>& ws, std::size_t i, const SubjectWords& words) {
    sr::Naming out;
    const std::string w = listed(ws[i], words.all);
    if (w.empty()) {
        out.place = !listed(ws[i], words.place).empty() || SCENE.count(ws[i]) || SCENE.count(_sing(ws[i]));
        return out;
    }
    auto named = [&](const std::string& key, const std::string& said, std::size_t span) {
        out.key = key;
        out.span = span;
        out.number = sr::word_number(said, key);
        return out;
    };
    const bool creature = !listed(ws[i], words.creatures).empty();
    const std::string next = i + 1 < ws.size() && creature && listed(ws[i + 1], words.creatures).empty()
                                 ? ws[i + 1]
                                 : std::string();
    if (!next.empty() && _sing(ws[i]) != ws[i] &&
        (!listed(next, words.things).empty() || !listed(next, words.nouns).empty()))
        return named(creature_key(w, words.all), ws[i], 2);
    // The thing is named by the next word.
    if (!next.empty() && !listed(next, words.things).empty()) return out;
    if (const std::string noun = next.empty() ? "" : listed(next, words.nouns);
        !noun.empty() && !(i + 2 < ws.size() && VERB_NEXT.count(ws[i + 2])))
        return named(creature_key(noun, words.nouns), next, 2);
    return named(creature_key(w, words.all), ws[i], 1);
}

sr::Namer namer(const SubjectWords& words) {
    return [&words](const std::vector<std::string>& ws, std::size_t i) { return name_at(ws, i, words); };
}

void add_once(std::vector<std::string>& list, const std::string& w) {
    if (std::find(list.begin(), list.end(), w) == list.end()) list.push_back(w);
}

About about_of(sr::Topic t) {
    return {std::move(t.subjects), std::move(t.first)};
}

}  // namespace

Words thing_words(const Words& place, const Words& creatures) {
    return sr::thing_words(place, creatures, Words(FURNITURE.begin(), FURNITURE.end()));
}

Words compound_nouns(const Words& creatures) {
    const kvbase::searches::SearchWords& sw = kvbase::searches::search_words();
    Words out;
    for (const auto* table : {&sw.NOUN_ED, &sw.ROOM_HEADS})
        for (const auto& w : *table) out.emplace(w);
    std::erase_if(out, [&](const std::string& w) { return w.ends_with("ing") || creatures.count(w); });
    return out;
}

const SubjectWords& _subject_words() {
    Module& m = mod();
    if (m.SUBJECTS) return *m.SUBJECTS;
    SubjectWords s;
    s.creatures = _creature_words();
    // Without footage rules the plan knows nothing of its place or creatures: no sentence is read for its
    // subject, and the film is cut as it always was.
    if (kv::fs::is_file(m.EP_DIR + "/plan/footage_rules.json")) {
        s.things = thing_words(_plan_rules().scenery_must, s.creatures);
        s.nouns = compound_nouns(s.creatures);
        s.place = _plan_rules().scenery_must;
    }
    s.all = s.creatures;
    s.all.insert(s.things.begin(), s.things.end());
    m.SUBJECTS = std::move(s);
    return *m.SUBJECTS;
}

std::vector<std::string> subjects_named(std::string_view text, const SubjectWords& words) {
    if (words.all.empty()) return {};
    return sr::sentences_topics({std::string(text)}, namer(words)).front().subjects;
}

int shows_named(const std::vector<std::string>& shown, const std::set<std::string>& named,
                const SubjectWords& words) {
    int out = -1;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const std::string& w = shown[i];
        if (!words.all.count(w)) {
            // A noun of no subject table is shown when a sentence names it ("the fish sheds"), and is no
            // other subject when it does not.
            if (const std::string noun = listed(w, words.nouns);
                !noun.empty() && named.count(creature_key(noun, words.nouns)))
                return 1;
            continue;
        }
        // A clip searched as "fish sheds" shows the sheds, as the sentence saying it is about them. A later
        // form of a word already listed is no compound of it.
        if (i + 1 < shown.size() && words.creatures.count(w)) {
            const std::string noun = listed(shown[i + 1], words.nouns);
            const std::string one = noun.empty() ? "" : _sing(shown[i + 1]);
            if (!noun.empty() && std::none_of(shown.begin(), shown.begin() + i,
                                              [&](const std::string& x) { return _sing(x) == one; })) {
                if (named.count(creature_key(noun, words.nouns))) return 1;
                out = 0;
                ++i;
                continue;
            }
        }
        if (named.count(creature_key(w, words.all))) return 1;
        out = 0;
    }
    return out;
}

std::vector<About> sentences_about(const std::vector<std::string>& sentences, const SubjectWords& words) {
    std::vector<About> out;
    if (words.all.empty()) return std::vector<About>(sentences.size());
    for (sr::Topic& t : sr::sentences_topics(sentences, namer(words))) out.push_back(about_of(std::move(t)));
    return out;
}

std::vector<std::vector<std::string>> subjects_along(const std::vector<std::string>& sentences,
                                                     const SubjectWords& words) {
    std::vector<std::vector<std::string>> out;
    for (About& a : sentences_about(sentences, words)) out.push_back(std::move(a.subjects));
    return out;
}

std::vector<About> cues_about(const std::vector<Cue>& cues, const SubjectWords& words) {
    std::vector<About> out(cues.size());
    if (words.all.empty()) return out;
    // The narration's sentences, each with the cues that hold a part of it.
    std::vector<std::string> sentences;
    std::vector<std::vector<std::size_t>> holders;
    std::string sentence;
    std::vector<std::size_t> held;
    auto close = [&] {
        if (sentence.empty()) return;
        sentences.push_back(std::move(sentence));
        holders.push_back(std::move(held));
        sentence.clear();
        held.clear();
    };
    for (std::size_t k = 0; k < cues.size(); ++k)
        for (const std::string& piece : _split_sentences(cues[k].text)) {
            sentence += (sentence.empty() ? "" : " ") + piece;
            if (held.empty() || held.back() != k) held.push_back(k);
            if (ends_sentence(piece)) close();
        }
    close();
    const std::vector<sr::Topic> topics = sr::sentences_topics(sentences, namer(words));
    for (std::size_t s = 0; s < topics.size(); ++s)
        for (const std::size_t k : holders[s]) {
            for (const std::string& w : topics[s].subjects) add_once(out[k].subjects, w);
            for (const std::string& w : topics[s].first) add_once(out[k].first, w);
        }
    return out;
}

std::vector<std::vector<std::string>> cue_subjects(const std::vector<Cue>& cues, const SubjectWords& words) {
    std::vector<std::vector<std::string>> out;
    for (About& a : cues_about(cues, words)) out.push_back(std::move(a.subjects));
    return out;
}

}  // namespace montager
