// What each sentence of the narration is about, and which of those things each clip shows: the sentences by
// the one reading of the script kept beside the plan, the clips by the lexicon's kinds of the words they
// were searched and seen with. The clip choice and the shot list's count read the same answers.

#include <algorithm>
#include <mutex>

#include "common/fs.h"
#include "common/text.h"
#include "kvbase/english.h"
#include "kvbase/searches/sentences.h"
#include "toolkit/montager/internal.h"
#include "toolkit/montager/montager.h"

namespace montager {

namespace en = kvbase::english;

namespace {

// A kind this near the top of the lexicon's tree ("vertebrate", "animal") names too much to picture.
constexpr std::size_t NARROW_KIND = 4;

void add_once(std::vector<std::string>& list, const std::string& w) {
    if (std::find(list.begin(), list.end(), w) == list.end()) list.push_back(w);
}

// The words of a text lower-cased, in order, and each pair of neighbours as one phrase ("barn owl").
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

// The reading's name of a word or phrase, and what it is a kind of; asked once per word.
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

}  // namespace

namespace {

// The word names the thing itself or a kind of it ("barn owl" for the owls).
bool names_itself(const Named& w, const std::string& thing) {
    return w.noun && (w.base == thing || std::find(w.kinds.begin(), w.kinds.end(), thing) != w.kinds.end());
}

// The word names what the thing is a kind of, narrow enough to picture ("bird" for the myna).
bool names_its_kind(const Named& w, const std::string& thing) {
    if (!w.noun || w.kinds.size() < NARROW_KIND) return false;
    const Named& t = named_of(thing);
    return std::find(t.kinds.begin(), t.kinds.end(), w.base) != t.kinds.end() && en::filmable(w.base);
}

std::vector<std::string> named_by(const std::vector<std::string>& words, const std::set<std::string>& things,
                                  bool (*names)(const Named&, const std::string&)) {
    std::vector<std::string> found;
    for (const std::string& thing : things)
        if (std::any_of(words.begin(), words.end(), [&](const std::string& w) { return names(named_of(w), thing); }))
            found.push_back(thing);
    return found;
}

}  // namespace

bool names_thing(std::string_view word, const std::string& thing) {
    const Named& w = named_of(std::string(word));
    return names_itself(w, thing) || names_its_kind(w, thing);
}

std::vector<std::string> things_named(std::string_view text, const std::set<std::string>& things) {
    if (things.empty()) return {};
    const std::vector<std::string> words = words_and_pairs(text);
    // A word that names a thing itself says which of the things of its kind it is.
    std::vector<std::string> found = named_by(words, things, names_itself);
    return found.empty() ? named_by(words, things, names_its_kind) : found;
}

Subjects subjects_of(const en::Reading& reading) {
    Subjects s;
    for (const en::Sentence& sentence : reading.sentences) {
        if (sentence.about.empty()) continue;
        s.about.emplace(_sentence_key(sentence.text), sentence.about);
        s.all.insert(sentence.about.begin(), sentence.about.end());
    }
    return s;
}

const Subjects& _subjects() {
    Module& m = mod();
    if (m.SUBJECTS) return *m.SUBJECTS;
    const std::string plan = m.EP_DIR + "/plan";
    en::Reading reading;
    if (kv::fs::is_file(plan + "/" + std::string(en::SCRIPT_FILE))) {
        reading = en::load_or_make(plan);
    } else if (const auto script = kv::fs::read_bytes(m.EP_DIR + "/script.txt")) {
        // An episode made without a plan's copy of its script is read from the script the cut follows.
        std::string_view t = *script;
        if (t.starts_with("\xEF\xBB\xBF")) t.remove_prefix(3);
        if (kv::text::is_valid_utf8(t)) reading = en::load_or_make(plan, t);
    }
    m.SUBJECTS = subjects_of(reading);
    return *m.SUBJECTS;
}

const std::vector<std::string>& _clip_shows(const std::string& path) {
    Module& m = mod();
    if (const auto it = m.SHOWN.find(path); it != m.SHOWN.end()) return it->second;
    const std::set<std::string>& things = _subjects().all;
    std::string searched = _search_of(path);
    // A clip filed without its search is what its card's folder was filled with.
    if (searched.empty()) {
        const std::string folder = std::filesystem::path(path).parent_path().filename().string();
        for (const Json& row : m.CREATURES)
            if (creature_dir(row) == folder)
                if (const Json* name = kv::json::member(&row, "name"); name && name->is_string())
                    searched = name->get<std::string>();
    }
    // The judge saw the clip; the search only hoped for it. A thing the judge or the search names itself
    // goes before one only a kind word of theirs ("a bird") may be.
    const std::vector<std::string> seen = words_and_pairs(_caption_of(path)), sought = words_and_pairs(searched);
    std::vector<std::string> out = named_by(seen, things, names_itself);
    if (out.empty()) out = named_by(sought, things, names_itself);
    if (out.empty()) out = named_by(seen, things, names_its_kind);
    if (out.empty()) out = named_by(sought, things, names_its_kind);
    return m.SHOWN.emplace(path, std::move(out)).first->second;
}

CueAbout cues_about(const std::vector<Cue>& cues, const SentenceTiming& timing, const Subjects& subjects) {
    CueAbout out(cues.size());
    for (std::size_t k = 0; k < cues.size(); ++k)
        for (const std::string& key : timing.keys_in(cues[k].start, cues[k].end))
            if (const auto it = subjects.about.find(key); it != subjects.about.end())
                for (const std::string& w : it->second) add_once(out[k], w);
    return out;
}

const CueAbout& _cues_about(const std::vector<Cue>& cues) {
    Module& m = mod();
    if (m.CUE_ABOUT && m.CUE_ABOUT->first == cues) return m.CUE_ABOUT->second;
    CueAbout about(cues.size());
    if (const Subjects& s = _subjects(); !s.about.empty())
        if (const auto timing = _sentence_at_of(cues)) about = cues_about(cues, *timing, s);
    m.CUE_ABOUT.emplace(cues, std::move(about));
    return m.CUE_ABOUT->second;
}

}  // namespace montager
