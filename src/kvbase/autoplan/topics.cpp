// What each sentence is about, for the plan: the reading's search and thing of a sentence name what the
// sentence is about, and the words that name nothing where they stand count for no card.

#include <algorithm>
#include <map>

#include "common/text.h"
#include "kvbase/autoplan/planner.h"
#include "kvbase/reading.h"

namespace kvbase::autoplan {

namespace {

namespace vw = visual_words;
namespace sr = searches;

}  // namespace

Counts idle_counts(std::string_view text) {
    Counts out;
    for (const std::string& sentence : sr::split_sentences(text)) {
        const std::vector<sr::SaidWord> words = sr::sentence_words(sentence);
        const std::vector<bool> idle = sr::idle_words(words);
        for (std::size_t i = 0; i < words.size(); ++i)
            if (idle[i] && !words[i].owner &&
                (vw::is_visual(words[i].word) || sr::idiom_or_time_word(words[i].word)))
                out.add(words[i].word);
    }
    return out;
}

namespace detail {

void Planner::about_searches() {
    const std::vector<sr::ScriptSentence>& all = script_sentences().all();
    if (all.empty() || (sentence_shots.empty() && sentence_things.empty())) return;
    // The things a sentence can be about: the script's creatures, the vocabulary's people at work, vessels
    // and built things, and the creatures of the reader's kinds, each by its stem.
    const std::set<std::string> creatures(creatures_all.begin(), creatures_all.end());
    const std::set<std::string> things = sr::thing_words({}, creatures);
    // The things the reading saw each sentence about that the sentence says, and the vocabulary does not
    // hold ("scarecrow"): the first filmable word of the reading's thing.
    std::set<std::string> seen;
    const sr::SearchWords& sw = sr::search_words();
    for (const sr::ScriptSentence& s : all) {
        const auto t = sentence_things.find(s.key());
        if (t == sentence_things.end()) continue;
        for (const std::string& w : sr::split_words(kv::text::lower(t->second))) {
            if (sw.STOP.contains(w) || reading::FUNCTION_WORDS().count(w) || sw.NOT_THINGS.contains(w))
                continue;
            if (s.says(w) && w.size() > 3 && !w.ends_with("ing") && vw::visual_class(w) != "setting")
                seen.insert(w);
            break;
        }
    }
    auto key_of = [&](const std::string& w) -> std::string {
        if (w.size() < 3) return "";
        if (creatures.count(w) || vw::visual_class(w) == "creature" || things.count(w)) return vw::stem(w);
        // A creature the reader's table of kinds knows ("minnows": a fish), or a thing the reading saw.
        const std::string one = sr::singular(w);
        if (!sr::kinds_of(one).empty()) return one;
        if (seen.count(w) || seen.count(one)) return one;
        return "";
    };
    const sr::Namer name = [&](const std::vector<std::string>& words, std::size_t i) {
        sr::Naming n;
        n.key = key_of(words[i]);
        if (!n.key.empty()) n.number = sr::word_number(words[i], n.key);
        return n;
    };
    std::vector<std::string> texts;
    std::vector<bool> starts;
    for (std::size_t i = 0; i < all.size(); ++i) {
        texts.push_back(all[i].text());
        starts.push_back(i == 0 || all[i].chunk() != all[i - 1].chunk());
    }
    const std::vector<sr::Topic> topics = sr::sentences_topics(texts, name, starts);
    // The form each thing was last said in up to the sentence at hand, for a search of it.
    std::map<std::string, std::string> said_as;
    for (std::size_t i = 0; i < all.size(); ++i) {
        for (const sr::SaidWord& w : sr::sentence_words(texts[i]))
            if (const std::string k = key_of(w.word); !k.empty()) said_as[k] = w.word;
        const sr::Topic& t = topics[i];
        if (t.first.empty()) continue;
        const std::string& subject = t.first.front();
        const auto as = said_as.find(subject);
        const std::string word = as != said_as.end() ? as->second : subject;
        auto names_subject = [&](const std::vector<std::string>& ws) {
            return std::any_of(ws.begin(), ws.end(),
                               [&](const std::string& w) { return key_of(w) == subject; });
        };
        const std::string& key = all[i].key();
        if (auto it = sentence_shots.find(key); it != sentence_shots.end() && !it->second.empty()) {
            std::vector<std::string> ws = sr::split_words(it->second);
            if (!names_subject(ws)) {
                // The other thing the search names gives way to the subject; a search of the place alone
                // takes the subject before its last words.
                const auto other = std::find_if(ws.begin(), ws.end(),
                                                [&](const std::string& w) { return !key_of(w).empty(); });
                if (other != ws.end()) {
                    *other = word;
                } else {
                    ws.insert(ws.begin(), word);
                    if (ws.size() > reading::SHOT_SEARCH_WORDS)
                        ws.erase(ws.begin() + 1, ws.end() - (reading::SHOT_SEARCH_WORDS - 1));
                }
                std::vector<std::string> once;
                for (std::string& w : ws)
                    if (std::find(once.begin(), once.end(), w) == once.end()) once.push_back(std::move(w));
                it->second = kv::text::join(" ", once);
            }
        }
        if (auto it = sentence_things.find(key); it != sentence_things.end() && !it->second.empty())
            if (!names_subject(sr::split_words(it->second))) it->second = word;
    }
}

}  // namespace detail

}  // namespace kvbase::autoplan
