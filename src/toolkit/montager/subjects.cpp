// What each sentence of the narration is about, and which of those things each clip shows: the sentences by
// the one reading of the script kept beside the plan, the clips by the grader's reading of the words they
// were searched and seen with. The clip choice and the shot list's count read the same answers.

#include <algorithm>

#include "common/fs.h"
#include "common/text.h"
#include "kvbase/english.h"
#include "toolkit/matchgrade/matchgrade.h"
#include "toolkit/montager/internal.h"
#include "toolkit/montager/montager.h"

namespace montager {

namespace en = kvbase::english;

namespace {

void add_once(std::vector<std::string>& list, const std::string& w) {
    if (std::find(list.begin(), list.end(), w) == list.end()) list.push_back(w);
}

}  // namespace

Subjects subjects_of(const en::Reading& reading) {
    Subjects s;
    for (const en::Sentence& sentence : reading.sentences) {
        if (sentence.about.empty()) {
            std::vector<std::string> names;
            for (const en::Thing& t : sentence.things) add_once(names, t.name);
            if (!names.empty()) s.named.emplace(_sentence_key(sentence.text), std::move(names));
            continue;
        }
        s.about.emplace(_sentence_key(sentence.text), sentence.about);
        s.all.insert(sentence.about.begin(), sentence.about.end());
    }
    s.seen = s.all;
    for (const auto& [_, names] : s.named) s.seen.insert(names.begin(), names.end());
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
    const std::set<std::string>& things = _subjects().seen;
    std::string searched = _search_of(path);
    // A clip filed without its search is what its card's folder was filled with.
    if (searched.empty()) {
        const std::string folder = std::filesystem::path(path).parent_path().filename().string();
        for (const Json& row : m.CREATURES)
            if (creature_dir(row) == folder)
                if (const Json* name = kv::json::member(&row, "name"); name && name->is_string())
                    searched = name->get<std::string>();
    }
    std::vector<std::string> out = matchgrade::things_shown(_caption_of(path), searched, things);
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
