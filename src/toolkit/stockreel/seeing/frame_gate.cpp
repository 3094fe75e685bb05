// The frame gate of a gathered batch: the seeing route when the larger judge looks, else the judged route
// (each slice described, the frame rules, the belongs and film checks) and the grades.
#include <cstdio>
#include <future>
#include <memory>
#include <set>
#include <thread>

#include <fmt/printf.h>

#include "common/text.h"
#include "toolkit/stockreel/grades/grade_batch.h"
#include "toolkit/stockreel/judging.h"
#include "toolkit/stockreel/judging/describe.h"
#include "toolkit/stockreel/judging/judge.h"
#include "toolkit/stockreel/plan/sentences.h"
#include "toolkit/stockreel/registry/registry.h"
#include "toolkit/stockreel/plan/apart.h"
#include "toolkit/stockreel/rules/frame.h"
#include "toolkit/stockreel/rules/judge_words.h"
#include "toolkit/stockreel/rules/made_rules.h"
#include "toolkit/stockreel/rules/night.h"
#include "toolkit/stockreel/rules/picture.h"
#include "toolkit/stockreel/rules/relevance.h"
#include "toolkit/stockreel/rules/world_rules.h"
#include "toolkit/stockreel/core/services.h"
#include "toolkit/stockreel/seeing.h"

namespace stockreel {

using kv::json::Json;

namespace {

constexpr int TOLD_MAX = 3;  // "said no" lines per sentence, and film lines in the run
constexpr int TOLD_KEY_CHARS = 80;

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

std::string cut(std::string_view s, std::int64_t n) {
    return kv::text::slice(s, 0, n);
}

// The candidate's caption entry, or null when the judge never saw its frame (no entry, or an empty one).
const Json* caption_of(const Candidate& c) {
    // The pointer handed back points into CAPTIONS itself, so it must not be held across anything
    // that may change that entry.
    const Json& caps = state().CAPTIONS;
    auto it = caps.find(_candidate_key(c));
    if (it == caps.end() || it->is_null() || (it->is_object() && it->empty())) return nullptr;
    return &*it;
}

// The page link immediately followed by the tags, as the reject rules read a page.
std::string page_text(const Candidate& c) {
    // No space goes between link and tags: page "clip-12" with tags "sea" and "wind" gives
    // "clip-12sea wind". Values that are not text go in as their JSON, and a null candidate gives
    // "".
    std::string out;
    if (c && c->is_object()) {
        if (auto p = c->find("page"); p != c->end() && !p->is_null())
            out = p->is_string() ? p->get<std::string>() : kv::json::dumps(*p);
        if (auto t = c->find("tags"); t != c->end() && t->is_array()) {
            std::string tags;
            for (const Json& tag : *t) {
                if (!tags.empty()) tags += ' ';
                tags += tag.is_string() ? tag.get<std::string>() : kv::json::dumps(tag);
            }
            out += tags;
        }
    }
    return out;
}

// The one way out for a frame refused by the rules, the belongs check or the film check: it counts
// the refusal and notes the link as spent. It does not remove the candidate; the caller must leave
// it out of its kept list, which also keeps it from being counted twice.
void refuse(const Candidate& c) {
    State& s = state();
    ++s.JUDGE.refused;
    ++s.DISCARD.picture;
    _note_spent(text_of(c, "url"), text_of(c, "vid"));
}

// True when one of the frame rules refuses the candidate, tried in their fixed order.
bool frame_refused(const Candidate& c, const Json& cap, const TextList& own, const TextList& subj,
                   const TextList& must, bool people, Pictured pictured, bool place_enough, bool night,
                   const std::string& apart) {
    // Two texts feed the rules: `judge` holds page words and caption, while T holds the caption
    // alone, so that rules about what the picture shows are not swayed by what its page claims.
    const std::string judge = page_text(c) + " " + _caption_text(cap);
    const std::string T = _caption_text(cap);
    const std::string guesses = _caption_refusals(cap);
    const std::string q = text_of(c, "q");
    const TextList S = _sentence_subject(q);
    if (_banned(judge, own, people, pictured, guesses)) return true;
    if (_banned_by_picture(T, own, pictured)) return true;
    // Either the caller's flag or the candidate's own search can ask for night, so one batch may
    // hold both kinds.
    if ((night || _night_search(q)) && _no_night(T)) return true;
    if (_noon_at_night(T)) return true;
    if (_earth_sky(T)) return true;
    if (pictured == Pictured::no && _black_and_white(T)) return true;
    if (_holiday_unsaid(judge + " " + T)) return true;
    if (_wants_made(own, must, subj) && _denies_made(cap)) return true;
    // Must words and the world's need bind only a candidate whose search yields no sentence
    // subject; with a subject in S, the text has to prove that subject instead.
    if (!must.empty() && S.empty() && !_wanted(judge, must)) return true;
    if (const auto need = _world_need(); need && !_wanted(judge, *need) && S.empty()) return true;
    if (!S.empty() && !_thing_proves(judge + " " + T, S)) return true;
    if (_world_above(judge)) return true;
    if (!apart.empty() && !_apart_ok(judge, apart)) return true;
    // Relevance is the last resort: it is tested only when own words exist and neither must words
    // nor an apart rule has already set what the frame has to show.
    if (must.empty() && !own.empty() && apart.empty()) {
        const Words said = _said_furniture(q);
        if (!S.empty()) {
            if (!_thing_proves(judge, S) && !_relevant(judge, S, true, pictured, false, said)) return true;
        } else if (!_relevant(judge, subj, true, pictured, _place_proves(place_enough, q), said)) {
            return true;
        }
    }
    return false;
}

void grade(const Candidates& batch, const TextList& own, const TextList& subj, const TextList& must,
           bool people, Pictured pictured, bool place_enough, bool night, const std::string& apart) {
    _grade_batch(batch, own, subj, must, people, pictured, place_enough, night, apart);
}

}  // namespace

// Narrows the batch in stages: frame rules slice by slice, then the belongs check, then the film
// check, then grades for what is left. Verdicts are written into the candidates themselves through
// their handles, so the caller's batch carries them too, refused candidates included.
Candidates _judge_batch(const Candidates& batch, const TextList& own, const TextList& subj,
                        const TextList& must, bool people, Pictured pictured, bool place_enough, bool night,
                        int want, const std::string& apart, const std::string& passage, bool general) {
    // 1. The routes that leave early.
    if (batch.empty() || !_judge_on()) {
        // Without a judge nothing is refused and `want` is not applied: the batch goes back whole,
        // only graded.
        grade(batch, own, subj, must, people, pictured, place_enough, night, apart);
        return batch;
    }
    // This route takes neither the word lists nor the night and apart rules, and it returns before
    // the grading below.
    if (_seeing()) return _seeing_batch(batch, want, passage);

    // 2. Slices, each described before it is judged, until `want` are kept.
    State& s = state();
    JudgingMemory& memory = judging_memory();
    // With `want` at 0 the whole batch is one slice. Otherwise small slices save describing frames
    // nobody needs: if JUDGE_SLICE were 4, ten candidates would go as 4, 4 and 2, and the last two
    // would stay undescribed once enough were kept.
    const std::size_t slice_n = want ? std::size_t(JUDGE_SLICE) : std::max<std::size_t>(1, batch.size());
    // Counts what passed the frame rules only. The later checks may still drop some of these and
    // no further slice is then read, so fewer than `want` can come back.
    const auto wanted = [&](const Candidates& keep) { return want > 0 && keep.size() >= std::size_t(want); };
    Candidates keep;
    for (std::size_t start = 0; start < batch.size(); start += slice_n) {
        if (wanted(keep)) break;
        const Candidates slice(
            batch.begin() + static_cast<std::ptrdiff_t>(start),
            batch.begin() + static_cast<std::ptrdiff_t>(std::min(batch.size(), start + slice_n)));
        // Has to come before caption_of, which looks only at what CAPTIONS holds by then.
        describe(slice);
        for (const Candidate& c : slice) {
            if (wanted(keep)) break;
            const Json* cap = caption_of(c);
            if (!cap) {
                // Unseen: its page words already passed; the general pass takes only what the judge saw.
                if (!general) keep.push_back(c);
                continue;
            }
            if (frame_refused(c, *cap, own, subj, must, people, pictured, place_enough, night, apart))
                refuse(c);
            else
                keep.push_back(c);
        }
    }

    // 4. The belongs check, asked once per sentence the kept frames stand beside.
    if (!passage.empty() && !keep.empty()) {
        // A list rather than a map keeps the sentences in order of first appearance. Frames beside
        // sentences A, B, A make two groups, of two and one, and so two calls of _belongs_many.
        // Frames without a caption join no group.
        std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> groups;
        for (const Candidate& c : keep) {
            const Json* cap = caption_of(c);
            if (!cap) continue;
            const std::string p = _passage_for(c, passage);
            auto g = std::find_if(groups.begin(), groups.end(), [&](const auto& e) { return e.first == p; });
            if (g == groups.end()) g = groups.insert(groups.end(), {p, {}});
            g->second.emplace_back(_candidate_key(c), _caption_text(*cap));
        }
        std::map<std::string, std::string> words, said_of;
        for (const auto& [p, keyed] : groups) {
            for (const auto& [k, w] : _belongs_many(p, keyed)) words[k] = w;
            // Remembers which sentence each frame was checked against, for the log line below.
            // Inside this loop `kv` is the pair, not the namespace.
            for (const auto& kv : keyed) said_of[kv.first] = p;
        }
        Candidates stayed;
        for (const Candidate& c : keep) {
            const std::string key = _candidate_key(c);
            auto w = words.find(key);
            std::string word = w == words.end() ? "" : w->second;
            // The check cannot refuse a frame that names the sentence's own thing.
            if (word == "no" && _frame_names_thing(c)) word = "yes";
            (*c)["belongs"] = word;
            // Only a plain "no" refuses. A frame that was not asked about or got no answer has ""
            // here and stays.
            if (word != "no") {
                stayed.push_back(c);
                continue;
            }
            auto at = said_of.find(key);
            const std::string p = at == said_of.end() ? passage : at->second;
            // A reference into the memory's map, so the count carries over between batches.
            // Sentences alike in their first 80 characters share it; from the fourth refusal on,
            // the line is left out but the frame is refused all the same.
            int& told = memory.CHECK_TOLD[cut(p, TOLD_KEY_CHARS)];
            if (told < TOLD_MAX) {
                ++told;
                const Json* cap = caption_of(c);
                const std::string desc = cap ? json_text(kv::json::member(cap, "desc")) : "";
                say(fmt::sprintf("          the check said no: %s for %s (search %s)",
                                 kv::text::repr(cut(desc, 90)), kv::text::repr(cut(p, 70)),
                                 kv::text::repr(cut(text_of(c, "q"), 40))));
            }
            refuse(c);
            // Comes on top of the general count made in refuse(), so not_talk is a part of
            // JUDGE.refused, as not_film is further down.
            ++s.JUDGE.not_talk;
        }
        keep = std::move(stayed);
    }

    // 5. The film check, for the frames of a sentence's own search.
    FilmKeyed ss;
    for (const Candidate& c : keep) {
        const Json* cap = caption_of(c);
        // Frames without a caption, or whose search and sentence yield no thing of their own, are
        // not put to the film check and pass it unasked.
        if (cap && !_sentence_clip_thing(text_of(c, "q"), text_of(c, "for")).empty())
            ss[_candidate_key(c)] = _caption_text(*cap);
    }
    if (!ss.empty()) {
        // A function set in the judging memory takes the place of the built-in check; both take
        // and return words by candidate key.
        const FilmKeyed fits = memory.fits_film ? memory.fits_film(ss) : _fits_film_many(ss);
        Candidates stayed;
        for (const Candidate& c : keep) {
            auto f = fits.find(_candidate_key(c));
            const std::string word = f == fits.end() ? "" : f->second;
            // The version is stored with the word, as "yes:" and FILM_VERSION, so a verdict shows
            // which version gave it. No answer writes nothing, unlike the belongs field, which is
            // then set to "".
            if (!word.empty()) (*c)["film"] = fmt::format("{}:{}", word, FILM_VERSION);
            if (word != "no") {
                stayed.push_back(c);
                continue;
            }
            // One counter for all sentences together, unlike the belongs lines, which are counted
            // for each sentence.
            if (memory.FILM_TOLD < TOLD_MAX) {
                ++memory.FILM_TOLD;
                const auto k = ss.find(_candidate_key(c));
                say(fmt::sprintf("          the film said no: %s for %s (search %s)",
                                 kv::text::repr(cut(k == ss.end() ? "" : k->second, 90)),
                                 kv::text::repr(cut(_film_title(), 60)),
                                 kv::text::repr(cut(text_of(c, "q"), 40))));
            }
            refuse(c);
            ++s.JUDGE.not_film;
        }
        keep = std::move(stayed);
    }

    // 6. The grades.
    grade(keep, own, subj, must, people, pictured, place_enough, night, apart);
    return keep;
}

}  // namespace stockreel
