// The sentence picks of the seeing route: every sentence of the script shown beside the frames of the pool clips
// fetched nearest to it, the shots the judge names written to clips/_picks.json, the picks asked whether they
// belong to the film's place, and the clips picked for no sentence dropped from the pool for good. Frames are
// kept in clips/_seen, one per clip content.
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <thread>
#include <utility>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "common/clock.h"
#include "common/fs.h"
#include "common/interrupt.h"
#include "common/text.h"
#include "kvbase/searches/sentences.h"
#include "toolkit/stockreel/judging/captions.h"
#include "toolkit/stockreel/search/clients.h"
#include "toolkit/stockreel/judging/describe.h"
#include "toolkit/stockreel/rules/judge_words.h"
#include "toolkit/stockreel/judging.h"
#include "toolkit/stockreel/registry/registry.h"
#include "toolkit/stockreel/seeing.h"
#include "toolkit/stockreel/plan/sentences.h"
#include "toolkit/stockreel/core/settings.h"
#include "toolkit/stockreel/core/state.h"

namespace stockreel {

namespace fs = std::filesystem;
using kv::json::Json;

namespace {

constexpr std::string_view SEEN_DIR = "_seen";
constexpr std::size_t SHA1_HEX = 40;
constexpr double SAME_CHUNK = 1.5;
constexpr double OTHER_CHUNK = 20.0;
constexpr double FAR = 99.0;
constexpr std::size_t KIND_FIELD = 7;
constexpr std::size_t LOOK_SENTENCES = 8;  // sentences in one look
constexpr std::size_t PROGRESS_EVERY = 10;  // looks between progress lines
constexpr std::size_t PLACE_GROUP = 16;     // picked clips in one place check
constexpr std::size_t UNSHOT_LISTED = 6;
constexpr std::int64_t UNSHOT_CHARS = 90;

// The registry, read without restamping it: frames are made on workers while nothing changes it.
const FileInfo& rows() { return state().FILEINFO; }

void tell(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

std::int64_t apart(std::int64_t a, std::int64_t b) { return a > b ? a - b : b - a; }

bool sha1_hex(std::string_view s) {
    return s.size() == SHA1_HEX && s.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

}  // namespace

Json _read_picks() {
    // Read strictly: a byte-order mark makes the file unreadable.
    auto parsed = kv::json::try_load(state().CLIPS_DIR / PICKS_NAME, {.bom = kv::json::Bom::refuse});
    return parsed.ok() && parsed.value.is_object() ? parsed.value : Json::object();
}

fs::path frame_file(const std::string& rel) {
    // A "SHA-1" that is not 40 hexadecimal digits never names a file: the frame is named from the path.
    const std::string sha = row_field(rows().find(rel), 2);
    return state().CLIPS_DIR / SEEN_DIR / ((sha1_hex(sha) ? sha : flat(rel)) + ".jpg");
}

std::string frame(const std::string& rel) {
    const auto clip = pool_clip_path(rel);
    if (!clip) return "";
    const fs::path file = frame_file(rel);
    if (!fs::exists(file)) {
        std::error_code ec;
        fs::create_directories(file.parent_path(), ec);
        if (!_frame_of(*clip, file)) return "";
    }
    const auto bytes = kv::fs::read_bytes(file);
    return bytes ? base64(*bytes) : "";
}

double distance(const PoolClip& c, std::int64_t i, std::int64_t chunk) {
    if (!c.own.empty()) {
        std::int64_t best = apart(c.own.front(), i);
        for (std::int64_t j : c.own) best = std::min(best, apart(j, i));
        return static_cast<double>(best);
    }
    if (!c.chunks.empty()) {
        std::int64_t gap = apart(c.chunks.front(), chunk);
        for (std::int64_t x : c.chunks) {
            if (x == chunk) return SAME_CHUNK;
            gap = std::min(gap, apart(x, chunk));
        }
        return OTHER_CHUNK + static_cast<double>(gap);
    }
    return FAR;
}

bool _still(const std::string& rel) {
    const Json* row = rows().find(rel);
    return row && row->is_array() && row->size() > KIND_FIELD && row_field(row, KIND_FIELD) == "photo";
}

std::vector<std::vector<std::string>> nearest_clips(const std::vector<PoolClip>& clips,
                                                    const std::vector<SentenceInChunk>& sents) {
    std::vector<std::vector<std::string>> out(sents.size());
    // The best PICK_NEAR so far, kept in order: most clips lose to the worst of them on distance alone.
    using Key = std::pair<double, const std::string*>;
    const auto nearer = [](const Key& a, const Key& b) {
        return a.first != b.first ? a.first < b.first : *a.second < *b.second;
    };
    std::vector<Key> best;
    best.reserve(PICK_NEAR + 1);
    for (std::size_t i = 0; i < sents.size(); ++i) {
        best.clear();
        for (const PoolClip& c : clips) {
            const Key key{distance(c, static_cast<std::int64_t>(i), sents[i].chunk), &c.rel};
            if (best.size() == std::size_t(PICK_NEAR) && !nearer(key, best.back())) continue;
            best.insert(std::upper_bound(best.begin(), best.end(), key, nearer), key);
            if (best.size() > std::size_t(PICK_NEAR)) best.pop_back();
        }
        for (const Key& k : best) out[i].push_back(*k.second);
    }
    return out;
}

namespace {

// What the plan's cards say of each search: the sentence keys and the passage chunks it was asked for.
struct SearchMaps {
    std::map<std::string, std::set<std::string>> s_of;
    std::map<std::string, std::set<std::int64_t>> c_of;
};

bool all_digits(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// A plan file of another shape than a list of cards, or a member of another shape, adds nothing.
SearchMaps search_maps() {
    SearchMaps m;
    auto parsed = kv::json::try_load(state().EP_DIR / "plan" / "spans.json");
    if (!parsed.ok() || !parsed.value.is_array()) return m;
    for (const Json& card : parsed.value) {
        if (!card.is_object()) continue;
        const Json* sentences = kv::json::member(&card, "sentences");
        if (sentences && sentences->is_object())
            for (auto it = sentences->begin(); it != sentences->end(); ++it) {
                if (!it.value().is_array()) continue;
                auto& keys = m.s_of[it.key()];
                for (const Json& text : it.value()) keys.insert(kvbase::searches::sentence_key(_as_text(&text)));
            }
        const Json* passages = kv::json::member(&card, "passages");
        if (passages && passages->is_object())
            for (auto it = passages->begin(); it != passages->end(); ++it) {
                if (!it.value().is_array()) continue;
                auto& chunks = m.c_of[it.key()];
                for (const Json& entry : it.value()) {
                    const std::string text = _as_text(&entry);
                    if (!all_digits(text)) continue;
                    if (const auto n = kv::text::parse_int(text)) chunks.insert(*n.value);
                }
            }
    }
    return m;
}

// One record per registry clip on disk, in path order, placed by the searches that fetched it.
std::vector<PoolClip> pool_clips(const SearchMaps& m, const std::map<std::string, std::int64_t>& idx) {
    std::vector<std::string> rels;
    for (const auto& entry : rows()) rels.push_back(entry.first);
    std::sort(rels.begin(), rels.end());
    std::vector<PoolClip> out;
    for (const std::string& rel : rels) {
        const auto path = pool_clip_path(rel);
        std::error_code ec;
        if (!path || !fs::exists(*path, ec)) continue;
        const Json* row = rows().find(rel);
        std::set<std::int64_t> own, chunks;
        for (const std::size_t at : {std::size_t{12}, std::size_t{13}}) {
            const std::string q = row && row->is_array() && row->size() > at ? _as_text(&(*row)[at]) : "";
            if (q.empty()) continue;
            if (auto s = m.s_of.find(q); s != m.s_of.end())
                for (const std::string& key : s->second)
                    if (auto i = idx.find(key); i != idx.end()) own.insert(i->second);
            if (auto c = m.c_of.find(q); c != m.c_of.end()) chunks.insert(c->second.begin(), c->second.end());
        }
        out.push_back({rel, {own.begin(), own.end()}, {chunks.begin(), chunks.end()}});
    }
    return out;
}

// Every clip's frame, made on THUMB_WORKERS threads named "frame" and a number; "" for a clip without one.
std::map<std::string, std::string> frames_of(const std::vector<PoolClip>& clips) {
    std::error_code ec;
    fs::create_directories(state().CLIPS_DIR / SEEN_DIR, ec);
    _ffmpeg();  // looked for once, here, before the workers cut
    std::vector<std::string> pics(clips.size());
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    const std::size_t n = std::min(clips.size(), static_cast<std::size_t>(THUMB_WORKERS));
    for (std::size_t w = 0; w < n; ++w)
        workers.emplace_back([&, name = "frame" + std::to_string(w)] {
            pthread_setname_np(pthread_self(), name.c_str());
            for (std::size_t k; (k = next++) < clips.size();) {
                if (kv::interrupt_pending()) break;  // the main thread ends the pass once all are back
                try {
                    pics[k] = frame(clips[k].rel);
                } catch (...) {
                }
            }
        });
    for (auto& t : workers) t.join();
    kv::check_interrupt();
    std::map<std::string, std::string> out;
    for (std::size_t k = 0; k < clips.size(); ++k) out[clips[k].rel] = std::move(pics[k]);
    return out;
}

bool same_number(const Json* value, int n) {
    return value && value->is_number() && value->get<double>() == static_cast<double>(n);
}

// The clip's place mark: its path, ":" and its SHA-1 as the row holds it.
std::string place_mark(const std::string& rel) { return rel + ":" + row_field(rows().find(rel), 2); }

// Per sentence in script order: the clips it was shown, nearest first.
using Near = std::vector<std::vector<std::string>>;
// Per sentence in script order: the clips picked for it; none when it has no answer yet.
using SentencePicks = std::vector<std::optional<std::vector<std::string>>>;
// The place answers by mark: kept ones first, then those asked now.
using Belongs = std::vector<std::pair<std::string, Json>>;

// 8. The sentences shown their nearest clips, and what last time's answers already settle.
struct Shown {
    Near near;
    std::map<std::string, std::int64_t> shown;  // clip -> sentences of its own it is shown beside
    SentencePicks picks;
    std::vector<Json> records;
    std::vector<bool> kept;          // the sentence keeps last time's answer
    std::vector<std::size_t> queue;  // the sentences to ask now
};

Shown nearest_shown(const std::vector<PoolClip>& clips, const std::vector<SentenceInChunk>& sents,
                    const Json* last_asked) {
    auto near = nearest_clips(clips, sents);
    std::map<std::string, const PoolClip*> clip_of;
    for (const PoolClip& c : clips) clip_of[c.rel] = &c;
    std::map<std::string, std::int64_t> shown;
    std::vector<std::optional<std::vector<std::string>>> picks(sents.size());
    std::vector<Json> records(sents.size());
    std::vector<bool> kept(sents.size(), false);
    std::vector<std::size_t> queue;
    for (std::size_t i = 0; i < sents.size(); ++i) {
        for (const std::string& rel : near[i]) {
            const auto& own = clip_of[rel]->own;
            if (std::binary_search(own.begin(), own.end(), static_cast<std::int64_t>(i))) ++shown[rel];
        }
        const Json* rec = kv::json::member(last_asked, sents[i].key);
        const Json* was_shown = kv::json::member(rec, "shown");
        const Json* was_picked = kv::json::member(rec, "picked");
        if (was_shown && *was_shown == Json(near[i]) && was_picked && was_picked->is_array()) {
            std::vector<std::string> p;
            for (const Json& x : *was_picked)
                if (x.is_string() && std::find(near[i].begin(), near[i].end(), x.get<std::string>()) != near[i].end())
                    p.push_back(x.get<std::string>());
            picks[i] = std::move(p);
            records[i] = *rec;
            kept[i] = true;
        } else {
            queue.push_back(i);
        }
    }
    tell(fmt::sprintf("  the picks: %d sentence(s), each shown its nearest %d clip(s) as pictures - %d asked now, "
                      "the rest as last time",
                      sents.size(), PICK_NEAR, queue.size()));
    return {std::move(near),    std::move(shown), std::move(picks),
            std::move(records), std::move(kept),  std::move(queue)};
}

// 10. The queued sentences asked, eight a look; false when a look has no answer at all.
bool ask_looks(const std::vector<std::size_t>& queue, const Near& near,
               std::map<std::string, std::string>& pic, const std::vector<SentenceInChunk>& sents,
               const std::string& title, SentencePicks& picks, std::vector<Json>& records) {
    const double looks_from = kv::clock::monotonic();
    std::size_t looks = 0;
    for (std::size_t at = 0; at < queue.size(); at += LOOK_SENTENCES) {
        const std::size_t end = std::min(queue.size(), at + LOOK_SENTENCES);
        std::vector<LookItem> items;
        for (std::size_t k = at; k < end; ++k) {
            const std::size_t i = queue[k];
            std::vector<std::string> images;
            for (const std::string& rel : near[i]) images.push_back(pic[rel]);
            items.push_back({fmt::format("s{}", k - at),
                             fmt::sprintf(std::string(PICK_PROMPT), title,
                                          kv::text::slice(sents[i].text, 0, PASSAGE_CHARS), near[i].size()),
                             std::move(images)});
        }
        const Json answers = _look(items);
        ++looks;
        if (answers.empty()) {
            tell("  the picks: the judge did not answer - the montage plays by the plan's order this Run");
            return false;
        }
        for (std::size_t k = at; k < end; ++k) {
            const std::size_t i = queue[k];
            const Json* answer = kv::json::member(&answers, fmt::format("s{}", k - at));
            if (!answer) continue;
            std::vector<std::string> p;
            for (const std::int64_t n : _picked(answer, static_cast<std::int64_t>(near[i].size())))
                p.push_back(near[i][static_cast<std::size_t>(n - 1)]);
            records[i] = Json{{"shown", near[i]}, {"picked", p}};
            picks[i] = std::move(p);
        }
        if (looks % PROGRESS_EVERY == 0)
            tell(fmt::sprintf("     %d of %d sentences picked (%.0f s)", std::min(LOOK_SENTENCES * looks, queue.size()),
                              queue.size(), kv::clock::monotonic() - looks_from));
    }
    return true;
}

// 12-13. The place answers kept from last time, and the picked clips still to ask.
struct Places {
    Belongs belongs;
    std::vector<std::pair<std::string, std::string>> ask;  // (path, mark)
};

Places kept_places(const Json& last, bool same_title, const SentencePicks& picks) {
    const Json* last_belongs = kv::json::member(&last, "belongs");
    if (!(last_belongs && last_belongs->is_object() && same_title)) last_belongs = nullptr;
    std::set<std::string> picked_paths;
    for (const auto& p : picks)
        if (p) picked_paths.insert(p->begin(), p->end());
    std::vector<std::pair<std::string, Json>> belongs;  // kept ones first, then those asked now
    std::vector<std::pair<std::string, std::string>> ask;  // (path, mark)
    for (const std::string& rel : picked_paths) {
        const std::string mark = place_mark(rel);
        if (const Json* answer = kv::json::member(last_belongs, mark))
            belongs.emplace_back(mark, *answer);
        else
            ask.emplace_back(rel, mark);
    }
    return {std::move(belongs), std::move(ask)};
}

// 14-15. The place check of the clips to ask, its answers added to `belongs`.
void check_places(const std::vector<std::pair<std::string, std::string>>& ask,
                  std::map<std::string, std::string>& pic, const std::string& title, Belongs& belongs) {
    if (!ask.empty() && !_film_place().empty()) {
        const double checked_from = kv::clock::monotonic();
        std::int64_t said_no = 0;
        for (std::size_t at = 0; at < ask.size(); at += PLACE_GROUP) {
            const std::size_t end = std::min(ask.size(), at + PLACE_GROUP);
            std::vector<std::pair<std::int64_t, std::string>> shots;
            for (std::size_t k = at; k < end; ++k) shots.emplace_back(static_cast<std::int64_t>(k - at), pic[ask[k].first]);
            std::vector<std::int64_t> answered;
            const std::set<std::int64_t> refused = _place_refused(title, shots, &answered);
            for (std::size_t k = at; k < end; ++k) {
                const auto j = static_cast<std::int64_t>(k - at);
                if (std::find(answered.begin(), answered.end(), j) == answered.end()) continue;
                const bool no = refused.count(j) > 0;
                said_no += no;
                belongs.emplace_back(ask[k].second, no ? "no" : "yes");
            }
        }
        tell(fmt::sprintf("  the film's check: %d picked clip(s) asked whether they belong to the film - %d refused "
                          "(%.0f s)",
                          ask.size(), said_no, kv::clock::monotonic() - checked_from));
    }
}

// 16. The clips the place check refused, their picks taken away, and how many sentences each clip fits.
struct Fitting {
    std::set<std::string> not_film;
    std::map<std::string, std::int64_t> fits;
};

Fitting drop_refused_picks(const Belongs& belongs, SentencePicks& picks) {
    State& s = state();
    std::set<std::string> not_film;
    for (const auto& [mark, answer] : belongs)
        if (answer == "no") not_film.insert(mark.substr(0, mark.find(':')));
    if (!not_film.empty()) {
        s.JUDGE.place_refused += static_cast<std::int64_t>(not_film.size());
        for (auto& p : picks)
            if (p) std::erase_if(*p, [&](const std::string& rel) { return not_film.count(rel) > 0; });
    }
    std::map<std::string, std::int64_t> fits;
    for (const auto& p : picks)
        if (p)
            for (const std::string& rel : *p) ++fits[rel];
    return {std::move(not_film), std::move(fits)};
}

// 18-19. The clips dropped from the pool for good; none unless `drop`.
std::vector<std::string> drop_unpicked(bool drop, const std::vector<PoolClip>& clips,
                                       const std::set<std::string>& not_film,
                                       std::map<std::string, std::int64_t>& shown,
                                       std::map<std::string, std::int64_t>& fits) {
    State& s = state();
    std::vector<std::string> gone;
    if (drop) {
        for (const PoolClip& c : clips) {
            if (!not_film.count(c.rel) && !(shown[c.rel] > 0 && fits[c.rel] == 0)) continue;
            const auto path = pool_clip_path(c.rel);
            if (!path || ::unlink(path->c_str()) != 0) continue;
            gone.push_back(c.rel);
            const std::string link = row_field(rows().find(c.rel), 3);
            Json& seen_no = seeing_memory().SEEN_NO;
            if (!link.empty()) {
                seen_no[link] = c.rel;
                if (const std::string vid = _vid_id(link); !vid.empty()) seen_no[vid] = c.rel;
            }
            _remove_row(c.rel);
            if (s.CAPTIONS.is_object()) s.CAPTIONS.erase(c.rel);
            s.CAPTIONS_DIRTY = true;
        }
        if (!gone.empty()) {
            _save_registry();
            _save_captions();
            _save_seen_no();
        }
    }
    return gone;
}

// 20. The picks file.
void write_picks(const std::string& title, const std::vector<SentenceInChunk>& sents,
                 const SentencePicks& picks, const std::vector<bool>& kept, const std::vector<Json>& records,
                 const Belongs& belongs) {
    Json doc = Json::object();
    doc["version"] = SEEING_VERSION;
    doc["question"] = QUESTION_VERSION;
    doc["title"] = title;
    doc["sentences"] = Json::object();
    doc["asked"] = Json::object();
    for (const bool from_last : {true, false})
        for (std::size_t i = 0; i < sents.size(); ++i) {
            if (!picks[i] || kept[i] != from_last) continue;
            doc["sentences"][sents[i].key] = *picks[i];
            Json rec = records[i];
            rec["picked"] = *picks[i];
            doc["asked"][sents[i].key] = std::move(rec);
        }
    doc["belongs"] = Json::object();
    for (const auto& [mark, answer] : belongs) doc["belongs"][mark] = answer;
    write_route_file(PICKS_NAME, doc);
}

// 21. The summary.
void tell_summary(const std::vector<SentenceInChunk>& sents, const SentencePicks& picks,
                  const std::vector<std::string>& gone) {
    std::size_t with_shots = 0;
    for (const auto& p : picks) with_shots += p && !p->empty();
    tell(fmt::sprintf("  the picks: %d of %d sentence(s) have shots the 9B picked by seeing%s", with_shots, sents.size(),
                      gone.empty() ? std::string()
                                   : fmt::sprintf("; %d clip(s) picked for no sentence left the pool, never to be "
                                                  "fetched again - their folders refill below",
                                                  gone.size())));
    std::size_t listed = 0;
    for (std::size_t i = 0; i < sents.size() && listed < UNSHOT_LISTED; ++i) {
        if (picks[i] && !picks[i]->empty()) continue;
        tell("      no shot among its nearest clips fits yet: " +
             kv::text::repr(kv::text::slice(sents[i].text, 0, UNSHOT_CHARS)));
        ++listed;
    }
}

}  // namespace

std::int64_t _pick_pool(bool drop) {
    const std::vector<SentenceInChunk> sents = _script_sentences_in_order();
    if (sents.empty() || !_seeing()) return 0;
    std::string title = _film_title();
    if (title.empty()) title = UNTITLED_FILM;
    std::map<std::string, std::int64_t> idx;
    for (std::size_t i = 0; i < sents.size(); ++i) idx.emplace(sents[i].key, static_cast<std::int64_t>(i));
    std::vector<PoolClip> clips = pool_clips(search_maps(), idx);
    if (clips.empty()) return 0;

    // 6. Frames first; a clip without one takes no part. Without any frame nothing is asked, dropped or
    // written: the picks of a run whose frames failed must not replace good ones.
    std::map<std::string, std::string> pic = frames_of(clips);
    std::erase_if(clips, [&](const PoolClip& c) { return pic[c.rel].empty(); });
    if (clips.empty()) {
        tell("  the picks: no clip of the pool gave a frame - nothing was shown to the judge; the picks stay as "
             "they were");
        return 0;
    }

    // 7. Last time's answers, under the same title and version.
    const Json last = _read_picks();
    const Json* last_title = kv::json::member(&last, "title");
    const bool same_title = last_title && last_title->is_string() && last_title->get<std::string>() == title;
    const Json* last_asked = kv::json::member(&last, "asked");
    if (!(last_asked && last_asked->is_object() && same_title &&
          same_number(kv::json::member(&last, "version"), SEEING_VERSION)))
        last_asked = nullptr;

    // 8. Each sentence's nearest clips; the same clips in the same order keep last time's answer.
    auto [near, shown, picks, records, kept, queue] = nearest_shown(clips, sents, last_asked);

    // 10. Eight sentences a look; a look with no answer at all ends the pass with nothing written.
    if (!ask_looks(queue, near, pic, sents, title, picks, records)) return 0;

    // 11. Moving clips before still photographs, the judge's order kept within each.
    for (auto& p : picks)
        if (p) std::stable_partition(p->begin(), p->end(), [](const std::string& rel) { return !_still(rel); });

    // 12-13. Place answers kept by mark under the same title; the other picked clips are asked.
    auto [belongs, ask] = kept_places(last, same_title, picks);

    // 14-15. The place check, sixteen clips a check; a clip not answered is asked on the next pass.
    check_places(ask, pic, title, belongs);

    // 16. What the place check refused, kept or new, loses its picks.
    auto [not_film, fits] = drop_refused_picks(belongs, picks);

    // 18-19. The drop: a clip refused by the place check, or shown beside a sentence of its own and picked for
    // none, leaves the pool and its link stays spent for good. A file the system will not delete stays.
    const std::vector<std::string> gone = drop_unpicked(drop, clips, not_film, shown, fits);

    // 20. The picks file: the sentences that kept last time's answer, then those answered now, in script order.
    write_picks(title, sents, picks, kept, records, belongs);

    // 21. The summary, with the first sentences still without a shot.
    tell_summary(sents, picks, gone);
    return static_cast<std::int64_t>(gone.size());
}

}  // namespace stockreel
