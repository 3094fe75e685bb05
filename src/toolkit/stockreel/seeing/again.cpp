// The search again of the seeing route: every sentence the last picks left without a shot gets one new search,
// written by the judge for all of them in one request, and the shots the judge then picks among what the
// libraries found are filed in the folder of the card that serves the sentence, under the sentence's own
// search, so the next pick counts them as the sentence's own clips.
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include <fmt/printf.h>

#include "common/re.h"
#include "common/text.h"
#include "kvbase/searches/sentences.h"
#include "toolkit/stockreel/search/clients.h"
#include "toolkit/stockreel/fill/gather.h"
#include "toolkit/stockreel/judging/judge.h"
#include "toolkit/stockreel/judging.h"
#include "toolkit/stockreel/search/photos.h"
#include "toolkit/stockreel/fill/prefetch.h"
#include "toolkit/stockreel/registry/registry.h"
#include "toolkit/stockreel/seeing.h"
#include "toolkit/stockreel/plan/sentences.h"
#include "toolkit/stockreel/core/state.h"
#include "toolkit/stockreel/rules/vocab_rules.h"

namespace stockreel {

namespace fs = std::filesystem;
using kv::json::Json;

namespace {

constexpr int AGAIN_SHOT_MAX_NEW = 16;
constexpr int AGAIN_SHOT_NEED = 16;
constexpr int FILM_PAGES = 2;
constexpr int PHOTO_PAGES = 1;
constexpr std::size_t WORDS_KEPT = 3;
constexpr std::size_t WORDS_NEEDED = 2;
constexpr std::int64_t SHOT_CHARS = 200;
constexpr std::int64_t LOG_CHARS = 60;

const kv::re::Pattern& ANSWER_WORD() {
    static const kv::re::Pattern p{"[a-z]+(?:-[a-z]+)*"};
    return p;
}

// The clip folders, by name: the spec's listing order is the file system's, which Linux does not fix.
std::vector<std::string> clip_folders() {
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it(state().CLIPS_DIR, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind('_', 0) != 0 && it->is_directory(ec)) out.push_back(name);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The first folder named as the card's slug, or ending in "_" and the slug. A card without a slug has none.
std::string folder_for(const std::string& slug, const std::vector<std::string>& folders) {
    if (slug.empty()) return "";
    for (const std::string& name : folders)
        if (name == slug || (name.size() > slug.size() && name.ends_with("_" + slug))) return name;
    return "";
}

// The judge's answer as a search: its words, less the small ones, at most three, hyphens as spaces; "" with
// fewer than two.
std::string search_of_answer(const Json* answer) {
    std::string text;
    if (answer && !answer->is_null()) text = answer->is_string() ? answer->get<std::string>() : kv::json::dumps(*answer);
    std::vector<std::string> words;
    for (const std::string& w : ANSWER_WORD().findall(kv::text::lower(text))) {
        if (AGAIN_SMALL.contains(w)) continue;
        if (words.size() < WORDS_KEPT) words.push_back(w);
    }
    if (words.size() < WORDS_NEEDED) return "";
    std::string q;
    for (const std::string& w : words) q += (q.empty() ? "" : " ") + w;
    std::replace(q.begin(), q.end(), '-', ' ');
    return q;
}

std::set<std::string> mp4_names(const fs::path& d) {
    std::set<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it(d, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (kv::text::lower(name).ends_with(".mp4")) out.insert(name);
    }
    return out;
}

void stamp(const Candidates& cs, const char* field, const std::string& value) {
    for (const Candidate& c : cs) (*c)[field] = value;
}

}  // namespace

std::int64_t _search_again() {
    State& s = state();
    if (!_seeing()) return 0;
    // 2. The sentences the judge saw and found no shot for; one the picks do not name is not searched.
    const Json picks = _read_picks();
    const Json* picked = kv::json::member(&picks, "sentences");
    std::vector<SentenceInChunk> missing;
    for (SentenceInChunk& sent : _script_sentences_in_order()) {
        const Json* p = kv::json::member(picked, sent.key);
        if (p && !kv::json::truthy(p)) missing.push_back(std::move(sent));
    }
    if (missing.empty()) return 0;

    const auto reading = kv::json::try_load(s.EP_DIR / "plan" / "reading.json");
    const auto spans = kv::json::try_load(s.EP_DIR / "plan" / "spans.json");
    if (!reading.ok() || !spans.ok()) return 0;
    const Json* shots = kv::json::member(&reading.value, "shots");
    std::string title = _film_title();
    if (title.empty()) title = UNTITLED_FILM;

    // 6. Each sentence's folder and own search: the first card with a folder that lists it.
    const std::vector<std::string> folders = clip_folders();
    std::map<std::string, std::string> folder_of, search_of;
    if (spans.value.is_array())
        for (const Json& card : spans.value) {
            if (!card.is_object()) continue;
            const std::string folder = folder_for(_as_text(kv::json::member(&card, "footage")), folders);
            const Json* sentences = kv::json::member(&card, "sentences");
            if (folder.empty() || !sentences || !sentences->is_object()) continue;
            for (auto it = sentences->begin(); it != sentences->end(); ++it) {
                if (!it.value().is_array()) continue;
                for (const Json& text : it.value()) {
                    const std::string key = kvbase::searches::sentence_key(_as_text(&text));
                    if (folder_of.emplace(key, folder).second) search_of.emplace(key, it.key());
                }
            }
        }
    std::vector<SentenceInChunk> ask;
    for (SentenceInChunk& sent : missing)
        if (folder_of.count(sent.key)) ask.push_back(std::move(sent));
    if (ask.empty()) return 0;

    // 8-9. One request for every sentence.
    std::vector<std::pair<std::string, std::string>> prompts;
    for (std::size_t i = 0; i < ask.size(); ++i) {
        std::string shot = _as_text(kv::json::member(kv::json::member(shots, ask[i].key), "shot"));
        if (shot.empty()) shot = search_of[ask[i].key];
        prompts.emplace_back(std::to_string(i),
                             fmt::sprintf(std::string(AGAIN_SHOT_PROMPT), title,
                                          kv::text::slice(ask[i].text, 0, PASSAGE_CHARS),
                                          kv::text::slice(shot, 0, SHOT_CHARS)));
    }
    judge_question("footage");
    const auto answers = _judge_read(prompts, AGAIN_SHOT_MAX_NEW, AGAIN_SHOT_GRAMMAR, read_waits().again);
    if (!answers) return 0;

    std::int64_t total = 0;
    for (std::size_t i = 0; i < ask.size(); ++i) {
        const std::string q = search_of_answer(kv::json::member(&*answers, std::to_string(i)));
        if (q.empty()) continue;
        const std::string& name = folder_of[ask[i].key];
        const std::string& own = search_of[ask[i].key];
        const fs::path target = s.CLIPS_DIR / name;

        GatherRequest film_request;
        film_request.queries = {q};
        film_request.need = AGAIN_SHOT_NEED;
        film_request.pages = FILM_PAGES;
        Candidates found = gather(film_request);
        stamp(found, "q", q);
        stamp(found, "for", own);
        Candidates kept = found.empty() ? Candidates{} : _seeing_batch(found, AGAIN_SHOT_WANT, ask[i].text);
        bool photographs = false;
        if (kept.empty()) {
            GatherRequest photo_request;
            photo_request.queries = {q, own};
            photo_request.need = AGAIN_SHOT_NEED;
            photo_request.pages = PHOTO_PAGES;
            photo_request.fetchers = PHOTO_FETCHERS();
            const Candidates photos = gather(photo_request);
            stamp(photos, "for", own);
            kept = photos.empty() ? Candidates{} : _seeing_batch(photos, AGAIN_SHOT_WANT, ask[i].text);
            found.insert(found.end(), photos.begin(), photos.end());
            photographs = true;
        }

        std::set<std::string> taken = mp4_names(target);
        int seq = 0;
        std::int64_t came = 0;
        {
            Prefetched ahead = _prefetched(kept, target);
            while (auto pulled = ahead.next()) {
                (*pulled->res)["rung"] = "again";
                (*pulled->res)["for"] = own;
                const auto nm = _take(pulled->res, target, name, taken, seq, pulled->pre);
                if (!nm) continue;
                taken.insert(*nm);
                ++came;
            }
            ahead.close();
        }
        total += came;
        std::fputs(fmt::sprintf("      searched again for %s: %s - %d candidate(s), %d kept%s\n",
                                kv::text::repr(kv::text::slice(ask[i].text, 0, LOG_CHARS)), kv::text::repr(q),
                                found.size(), came, came > 0 && photographs ? " (photographs)" : "")
                       .c_str(),
                   stdout);
        std::fflush(stdout);
    }
    if (total > 0) _save_registry();
    return total;
}

}  // namespace stockreel
