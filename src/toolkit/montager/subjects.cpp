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

// ", it ...", ", they ...": a clause inside the sentence whose subject is a pronoun.
bool clause_led_by_pronoun(std::string_view sentence) {
    static const WordSet SUBJECT_PRONOUNS = {"it", "they", "he", "she"};
    for (std::size_t at = sentence.find(','); at != std::string_view::npos; at = sentence.find(',', at + 1)) {
        const std::vector<std::string> after = _norm_words(sentence.substr(at + 1));
        if (!after.empty() && SUBJECT_PRONOUNS.count(after.front())) return true;
    }
    return false;
}

void add_once(std::vector<std::string>& list, const std::string& w) {
    if (std::find(list.begin(), list.end(), w) == list.end()) list.push_back(w);
}

About about_one(std::string_view sentence, const About& before, const SubjectWords& words) {
    const std::vector<std::string> ws = _norm_words(sentence);
    const std::vector<std::string> own = subjects_named(sentence, words);
    // "One lands on a post": one of those the sentence before was about.
    bool goes_on = !ws.empty() && (PRONOUNS.count(ws.front()) || ws.front() == "one");
    // One that names nothing of its own goes on too when it speaks of "it" or "they" before any word of the
    // place ("Only its head shows above the water"), or begins a clause with one ("Now, as the light goes,
    // it will shift on its perch"); not "The water runs fast over the boulders beneath it".
    if (!goes_on && own.empty()) {
        for (const std::string& w : ws) {
            if (PRONOUNS.count(w)) {
                goes_on = true;
                break;
            }
            if (!listed(w, words.place).empty() || SCENE.count(w) || SCENE.count(_sing(w))) break;
        }
        goes_on = goes_on || clause_led_by_pronoun(sentence);
    }
    About out;
    // Going on, it is about what the one before was about first: what it names beside that is what they
    // do it to ("They watch the water for the flash of a fish").
    if (goes_on) out = before;
    for (const std::string& w : own) add_once(out.subjects, w);
    if (!goes_on || before.subjects.empty()) out.first = out.subjects;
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
        s.place = _plan_rules().scenery_must;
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
        // "gulls wheel", "gulls shed": a kind of thing is named by a word in the singular, so after a plural
        // the thing's word is what they do.
        if (!next.empty() && _sing(ws[i]) != ws[i] &&
            (!listed(next, words.things).empty() || !listed(next, words.nouns).empty())) {
            add_once(out, creature_key(w, words.all));
            ++i;
            continue;
        }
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
    About before;
    for (const std::string& s : sentences) {
        before = about_one(s, before, words);
        out.push_back(before);
    }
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
    std::string sentence;
    std::vector<std::size_t> holders;
    About before;
    auto close = [&] {
        if (sentence.empty()) return;
        before = about_one(sentence, before, words);
        for (const std::size_t k : holders) {
            for (const std::string& w : before.subjects) add_once(out[k].subjects, w);
            for (const std::string& w : before.first) add_once(out[k].first, w);
        }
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

std::vector<std::vector<std::string>> cue_subjects(const std::vector<Cue>& cues, const SubjectWords& words) {
    std::vector<std::vector<std::string>> out;
    for (About& a : cues_about(cues, words)) out.push_back(std::move(a.subjects));
    return out;
}

}  // namespace montager
