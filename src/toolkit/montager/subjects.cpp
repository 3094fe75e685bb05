// What each sentence of the narration is about: the creatures, people, vessels and built things it names,
// read one way for the clip choice and for the shot list's count alike.

#include <algorithm>

#include "common/fs.h"
#include "kvbase/searches.h"
#include "kvbase/visual_words.h"
#include "toolkit/montager/montager.h"

namespace montager {

namespace {

namespace vw = kvbase::visual_words;

// Words that begin a sentence about what the sentence before was about.
const WordSet PRONOUNS = {"it", "its", "they", "their", "them", "he", "his", "she", "her"};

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

void add_once(std::vector<std::string>& list, const std::string& w) {
    if (std::find(list.begin(), list.end(), w) == list.end()) list.push_back(w);
}

std::vector<std::string> about_one(std::string_view sentence, const std::vector<std::string>& before,
                                   const SubjectWords& words) {
    const std::vector<std::string> ws = _norm_words(sentence);
    std::vector<std::string> out;
    if (!ws.empty() && PRONOUNS.count(ws.front())) out = before;
    for (const std::string& w : subjects_named(sentence, words)) add_once(out, w);
    return out;
}

}  // namespace

Words thing_words(const Words& place, const Words& creatures) {
    const vw::Vocabulary& v = vw::vocabulary();
    Words people, out;
    auto take = [](Words& into, const auto& table) {
        for (const auto& w : table) into.emplace(w);
    };
    take(people, v.HUMAN_PERSONS);
    for (const char* family : {"persons", "built_places", "vessels"})
        if (const auto* words = v.FAMILY_TABLES.find(family)) take(family[0] == 'p' ? people : out, *words);
    std::erase_if(people, [](const std::string& w) { return w.ends_with("ing"); });
    take(out, v.VESSEL_WORDS);
    take(out, v.VESSELS_MORE);
    take(out, v.BUILT_MORE);
    take(out, v.MADE_SUBJECTS);
    take(out, v.HUMAN_PLACES);
    take(out, v.MADE_THINGS);
    // The fabric of a settlement and the things of a home are the place a scenery clip shows, not a subject
    // of their own.
    Words fabric(FURNITURE.begin(), FURNITURE.end());
    if (const auto* words = v.FAMILY_TABLES.find("built_generic")) take(fabric, *words);
    take(fabric, v.SETTLEMENT_WORDS);
    std::erase_if(out, [&](const std::string& w) { return fabric.count(w) != 0; });
    out.merge(people);
    std::erase_if(out, [&](const std::string& w) {
        return w.find(' ') != std::string::npos || place.count(w) || creatures.count(w);
    });
    return out;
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
    }
    s.all = s.creatures;
    s.all.insert(s.things.begin(), s.things.end());
    m.SUBJECTS = std::move(s);
    return *m.SUBJECTS;
}

std::vector<std::string> subjects_named(std::string_view text, const SubjectWords& words) {
    std::vector<std::string> out;
    if (words.all.empty()) return out;
    const std::vector<std::string> ws = _norm_words(text);
    for (std::size_t i = 0; i < ws.size(); ++i) {
        const std::string w = listed(ws[i], words.all);
        if (w.empty()) continue;
        const bool creature = !listed(ws[i], words.creatures).empty();
        const std::string next = i + 1 < ws.size() && creature && listed(ws[i + 1], words.creatures).empty()
                                     ? ws[i + 1]
                                     : std::string();
        // "crab boat": the creature names the kind of thing, which is read as the next word.
        if (!next.empty() && !listed(next, words.things).empty()) continue;
        // "fish sheds": the kind of a noun of no subject table, which is then what is named.
        if (const std::string noun = next.empty() ? "" : listed(next, words.nouns);
            !noun.empty() && !(i + 2 < ws.size() && VERB_NEXT.count(ws[i + 2]))) {
            add_once(out, creature_key(noun, words.nouns));
            ++i;
            continue;
        }
        add_once(out, creature_key(w, words.all));
    }
    return out;
}

std::vector<std::vector<std::string>> subjects_along(const std::vector<std::string>& sentences,
                                                     const SubjectWords& words) {
    std::vector<std::vector<std::string>> out;
    std::vector<std::string> before;
    for (const std::string& s : sentences) {
        before = about_one(s, before, words);
        out.push_back(before);
    }
    return out;
}

std::vector<std::vector<std::string>> cue_subjects(const std::vector<Cue>& cues, const SubjectWords& words) {
    std::vector<std::vector<std::string>> out(cues.size());
    if (words.all.empty()) return out;
    std::string sentence;
    std::vector<std::size_t> holders;
    std::vector<std::string> before;
    auto close = [&] {
        if (sentence.empty()) return;
        before = about_one(sentence, before, words);
        for (const std::size_t k : holders)
            for (const std::string& w : before) add_once(out[k], w);
        sentence.clear();
        holders.clear();
    };
    for (std::size_t k = 0; k < cues.size(); ++k)
        for (const std::string& piece : _split_sentences(cues[k].text)) {
            sentence += (sentence.empty() ? "" : " ") + piece;
            if (holders.empty() || holders.back() != k) holders.push_back(k);
            if (ends_sentence(piece)) close();
        }
    close();
    return out;
}

}  // namespace montager
