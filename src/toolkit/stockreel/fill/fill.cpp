/*
 * Fills one clip folder by walking a ladder of search rungs until its counts are met or the ladder
 * ends. fill_folder drives a FolderWalk through setup, early_return, build_ladder, walk and close,
 * in that order, since each step reads what the earlier ones set. Inside walk, batches sends
 * candidates through gathering, judging, share trimming, prefetching and taking, while
 * FolderCounts::more decides whether a rung still has work. search_again can slip one extra rung
 * of plainer searches into the ladder. The registry rows, rate-limit flag and ended-ladder marks
 * are shared through state().
 */
#include "toolkit/stockreel/fill/fill.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "common/re.h"
#include "common/text.h"
#include "toolkit/stockreel/rules/banned.h"
#include "toolkit/stockreel/search/clients.h"
#include "toolkit/stockreel/fill/folder_questions.h"
#include "toolkit/stockreel/rules/folders.h"
#include "toolkit/stockreel/fill/gather.h"
#include "toolkit/stockreel/fill/ladder.h"
#include "toolkit/stockreel/rules/night.h"
#include "toolkit/stockreel/search/photos.h"
#include "toolkit/stockreel/fill/prefetch.h"
#include "toolkit/stockreel/rules/query_words.h"
#include "toolkit/stockreel/plan/sentences.h"
#include "toolkit/stockreel/core/settings.h"
#include "toolkit/stockreel/rules/vocab_judge.h"
#include "toolkit/stockreel/rules/vocab_rules.h"

namespace stockreel {
namespace {

using Json = kv::json::Json;
// Text pairs in the order first entered.
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Steady clock seconds, fit only for differences: a change of the system time cannot distort the
// folder's timings.
double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool has(const TextList& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

// The pointer leads into the list itself, so it must not be kept across a later enter(), which may
// move the entries.
const std::string* lookup(const Pairs& pairs, const std::string& key) {
    for (const auto& [k, v] : pairs)
        if (k == key) return &v;
    return nullptr;
}

bool holds_value(const Pairs& pairs, const std::string& value) {
    return std::any_of(pairs.begin(), pairs.end(), [&](const auto& p) { return p.second == value; });
}

// Enters the pair unless the key is already there: the first entry stands.
void enter(Pairs& pairs, const std::string& key, const std::string& value) {
    if (!lookup(pairs, key)) pairs.emplace_back(key, value);
}

// Trailing separators are cut first, as they would otherwise give an empty name: "clips/c03_owl/"
// gives "c03_owl".
std::string folder_name(const std::filesystem::path& d) {
    std::string s = d.string();
    while (!s.empty() && (s.back() == '/' || s.back() == '\\')) s.pop_back();
    const auto cut = s.find_last_of("/\\");
    return cut == std::string::npos ? s : s.substr(cut + 1);
}

bool ends_mp4(const std::string& name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    return tail == ".mp4";
}

bool sentence_rung(const std::string& tag) {
    return tag == RUNG_SENTENCE || tag == RUNG_SENTENCE_PHOTO;
}

bool photo_shelf_rung(const std::string& tag) {
    return tag == RUNG_PHOTOS || tag == RUNG_PICTURE_PHOTOS || tag == RUNG_SUBJECT_PHOTOS;
}

// One call of fill_folder: the folder's state, shared by every phase of its walk.
struct FolderWalk : FolderCounts {
    std::filesystem::path d;
    TextList queries;
    TextList must;
    bool people = false;
    TextList categories;
    bool pictured = false;
    bool general = false;
    std::string apart;

    // The subject words of the searches, for every kind of folder; `own` holds the same words only
    // for a card folder.
    TextList subj;
    std::string name_of;
    // Empty for the general pass and for folders not named like a card, so own.empty() serves
    // throughout as the test for "not a card".
    TextList own;
    std::set<std::string> taken;
    bool seeing_route = false;
    CountMap disk_q;
    TextList own_qs;
    // The clips each of the folder's own searches should bring before its debt counts as paid.
    std::int64_t share_all = 0;
    // Clips taken during this walk, by search; added to disk_q they show whether a search has
    // reached share_all.
    std::map<std::string, std::int64_t> paid_n;
    // Set once in setup and left alone afterwards. While true it keeps settled() false, so a full
    // folder still gets its sentence rungs.
    bool sent_pending = false;
    int seq = 0;
    bool creature_card = false;
    bool night = false;
    // False when walk() returned before the ladder's end, which stops close() from marking the
    // ladder as ended.
    bool walked = true;
    double t_start = 0, t_search = 0, t_judge = 0, t_take = 0, looks_at_start = 0;
    bool is_apart = false;

    Ladder rungs;
    // The next rung to walk, already advanced while a rung runs, so a rung inserted here is the
    // very next one.
    std::size_t ri = 0;
    // From the plainer form actually asked to the search it stands in for. The first entry for a
    // form stands.
    Pairs again_of;

    bool settled() const { return open_debt().empty() && !sent_pending; }

    void setup();
    std::optional<std::int64_t> early_return();
    void build_ladder();
    void walk();
    void batches(const std::string& tag, const TextList& qs, int pages, Pictured picture_rung, bool place_enough,
                 std::optional<std::int64_t> share, std::map<std::string, std::int64_t>& per_q);
    void search_again(const TextList& qs, int pages);
    std::int64_t close();
};

void FolderWalk::setup() {
    // Comes before the listing below, which would throw on a folder that does not exist.
    std::filesystem::create_directories(d);
    subj = subject_words(queries);
    name_of = folder_name(d);
    if (!general && kv::re::match(R"(c\d+_)", name_of)) own = subj;
    for (const auto& entry : std::filesystem::directory_iterator(d)) {
        std::string name = entry.path().filename().string();
        if (ends_mp4(name)) taken.insert(std::move(name));
    }
    got = static_cast<std::int64_t>(taken.size());
    floor = general ? 0 : _floor_strong(name_of, own, static_cast<double>(target));
    strong = _strong_count(name_of);
    // The cap leaves room for strong clips after the target is met: a target of 10 with a floor of
    // 4 allows 14.
    cap = target + floor;
    seeing_route = services().seeing ? services().seeing() : false;
    if (!own.empty()) disk_q = _disk_by_search(name_of);
    for (const auto& q : queries)
        if (!q.empty()) own_qs.push_back(q);
    const std::int64_t per = std::max<std::int64_t>(1, static_cast<std::int64_t>(own_qs.size()));
    // Division rounded up, so the shares together reach the target: 10 clips over 4 searches is
    // (10 + 3) / 4 = 3 each. `per` is at least 1, which keeps an empty search list from dividing
    // by zero.
    share_all = std::max<std::int64_t>(seeing_route ? 1 : 2, (target + per - 1) / per);
    // A folder that holds clips but has no counts by search is left without debt, as nothing tells
    // which search fell short. In an empty folder each search owes its share.
    if (!own.empty() && !general && (!disk_q.items.empty() || got == 0))
        for (const auto& q : own_qs)
            if (disk_q.get(q) < share_all) debt.push_back(q);
    sent_pending =
        !own.empty() && !general && !pictured && !seeing_route && !_sentence_photo_searches(name_of, queries).empty();
}

std::optional<std::int64_t> FolderWalk::early_return() {
    if (got >= target && strong >= floor && settled()) {
        // The folder is complete, so an older mark of an ended ladder no longer applies.
        state().LADDER_ENDED.erase(name_of);
        return got;
    }
    // The target is met but the strong floor is not. Walking the same searches down the same
    // ladder again is skipped.
    if (got >= target && _ladder_ended(name_of, queries) && settled()) return got;
    if (got >= cap && settled()) return got;
    return std::nullopt;
}

void FolderWalk::build_ladder() {
    rungs = _fill_ladder(name_of, queries, own, general, pictured, creature_card, seeing_route, is_apart);
}

void FolderWalk::walk() {
    again_of.clear();
    ri = 0;
    while (ri < rungs.size()) {
        // A copy, not a reference: search_again inserts into `rungs` while this rung is in use,
        // and that can move every element. The loop condition reads the size afresh, so the
        // inserted rung is walked too.
        const Rung rung = rungs[ri++];
        const std::string& tag = rung.tag;
        // Leaving with `walked` false keeps a cut-short ladder from being remembered as ended.
        if (state().RATE_LIMITED.load()) {
            walked = false;
            return;
        }
        // The counts are met and nothing is owed. Sentence rungs are exempt from this stop, and
        // while sentence photos are pending the other rungs are passed over one by one so that the
        // walk still reaches them.
        if (got >= target && strong >= floor && open_debt().empty() && !sentence_rung(tag)) {
            if (sent_pending) continue;
            walked = false;
            return;
        }
        if (!more(tag)) continue;
        TextList qs;
        for (const auto& q : rung.queries)
            if (!has(qs, q)) qs.push_back(q);
        if (tag == RUNG_SENTENCE_PHOTO) qs = _sentence_photo_searches(name_of, qs);
        if (tag == RUNG_SENTENCE) {
            const FilmSearches film_for = _sentence_film_searches(name_of, qs);
            qs.clear();
            // The plain form is what gets asked, while again_of remembers the search it serves, so
            // each clip can be credited to both.
            for (const auto& [plain, q_for] : film_for) {
                enter(again_of, plain, q_for);
                _note_plainer(plain, q_for);
                qs.push_back(plain);
            }
        }
        if (qs.empty()) continue;
        // Read before the batches run, because the searches are marked as asked afterwards and the
        // debt would then look paid.
        const bool had_debt = tag == RUNG_OWN && !open_debt().empty();
        // With the target already met, only the searches still in debt are worth asking. A folder
        // short of its target asks them all.
        if (tag == RUNG_OWN && got >= target && had_debt) {
            const TextList open = open_debt();
            TextList owed;
            for (const auto& q : qs)
                if (has(open, q)) owed.push_back(q);
            if (!owed.empty()) qs = std::move(owed);
        }
        auto& walked_tags = state().WALKED[name_of];
        if (!has(walked_tags, tag)) walked_tags.push_back(tag);

        const Pictured picture_rung = pictured ? Pictured::yes
                                      : (tag == RUNG_PICTURE || tag == RUNG_PICTURE_PHOTOS) ? Pictured::own
                                                                                             : Pictured::no;
        const bool place_enough = (tag == RUNG_HABITAT || own.empty()) && !is_apart;
        std::optional<std::int64_t> share;
        // The share is worked out from the searches this rung asks, after the narrowing above: a
        // target of 8 over 3 searches gives (8 + 2) / 3 = 3 each. Sentence rungs take one clip per
        // search, and the remaining cases have no share.
        if (tag == RUNG_OWN && !own.empty() && !general && qs.size() > 1) {
            const auto n = static_cast<std::int64_t>(qs.size());
            share = std::max<std::int64_t>(seeing_route ? 1 : 2, (target + n - 1) / n);
        } else if (sentence_rung(tag)) {
            share = 1;
        }
        // Starts from the clips already on disk, so a search that was served in an earlier run has
        // less of its share left.
        std::map<std::string, std::int64_t> per_q;
        if (share)
            for (const auto& q : qs) per_q[q] = disk_q.get(q);

        batches(tag, qs, rung.pages, picture_rung, place_enough, share, per_q);

        // Marks every search as asked even when it brought nothing. Otherwise a fruitless search
        // would stay in debt and the folder could never settle.
        if (tag == RUNG_OWN)
            for (const auto& q : qs) asked_debt.insert(q);
        // The inserted rung carries the own-rung tag as well, so the empty again_of is what keeps
        // plainer forms from being made plainer in turn.
        if (tag == RUNG_OWN && !own.empty() && !general && again_of.empty() && (more(tag) || had_debt))
            search_again(qs, rung.pages);
    }
}

void FolderWalk::batches(const std::string& tag, const TextList& qs, int pages, Pictured picture_rung,
                         bool place_enough, std::optional<std::int64_t> share,
                         std::map<std::string, std::int64_t>& per_q) {
    const std::string kind = tag == RUNG_SENTENCE ? "film" : "photo";
    const std::string apart_given = is_apart ? apart : "";
    auto for_of = [&](const Candidate& res) {
        const std::string* q_for = lookup(again_of, text_of(res, "q"));
        return q_for ? *q_for : std::string();
    };
    // The batch limit is what ends a rung whose more() stays true, as it does for sentence rungs.
    for (int b = 0; b < BATCHES_PER_RUNG; ++b) {
        if (!more(tag) || state().RATE_LIMITED.load()) break;
        double t0 = now();
        GatherRequest ask;
        ask.queries = qs;
        // Asks for at least 12 candidates even when one clip is needed, since judging, trimming
        // and failed takes all thin the batch.
        ask.need = static_cast<int>(std::max<std::int64_t>(12, need(tag) * BATCH_WIDTH));
        ask.must = must;
        ask.pages = pages;
        ask.subj = subj;
        ask.own = own;
        ask.people = people;
        ask.categories = categories;
        // Only the photo rungs name their fetchers; other rungs leave the request's default in
        // place.
        if (photo_shelf_rung(tag) || tag == RUNG_SENTENCE_PHOTO) ask.fetchers = PHOTO_FETCHERS();
        ask.pictured = picture_rung;
        ask.place_enough = place_enough;
        ask.pexels_full = tag == RUNG_KEPT_BACK || tag == RUNG_GENERAL;
        ask.apart = apart_given;
        ask.rung = tag;
        Candidates batch = gather(ask);
        t_search += now() - t0;

        // Set before the judging below, and only where absent, so a value the candidate already
        // carries stands at this stage.
        if (tag == RUNG_SENTENCE)
            for (const auto& res : batch)
                if (res && res->is_object() && !res->contains("for")) (*res)["for"] = for_of(res);
        if (sentence_rung(tag)) {
            fmt::print("      sentence {} for {}: asked {} - {} candidate(s) from the library\n", kind, name_of,
                       _asked_list(qs), batch.size());
            std::fflush(stdout);
        }
        // Nothing gathered ends the rung, whereas a batch emptied by the judge or the share
        // further down only moves on to the next gathering.
        if (batch.empty()) break;

        t0 = now();
        if (services().judge_batch)
            batch = services().judge_batch(batch, own, subj, must, people, picture_rung, place_enough, night,
                                           static_cast<int>(need(tag) + JUDGE_SPARE), apart_given,
                                           own.empty() ? std::string() : _passage_of(name_of), general);
        t_judge += now() - t0;
        if (sentence_rung(tag) && batch.empty()) {
            fmt::print("      sentence {} for {}: every candidate refused by its picture or the check\n", kind,
                       name_of);
            std::fflush(stdout);
        }
        if (batch.empty()) continue;

        t0 = now();
        if (share) {
            // Trimmed before the prefetch, so no download is spent on clips beyond a search's
            // share.
            batch = _share_trim(batch, per_q, *share);
            if (batch.empty()) continue;
        }
        {
            // Closed however the loop ends, so no fetch outlives the batch and no part file stays.
            Prefetched ahead = _prefetched(batch, d);
            while (auto pulled = ahead.next()) {
                // Checked for each pulled clip, because every take changes the counts: the rung
                // can be satisfied halfway through a batch.
                if (!more(tag) || state().RATE_LIMITED.load()) break;
                const Candidate& res = pulled->res;
                const std::string q_of = text_of(res, "q");
                if (share && !q_of.empty() && per_q[q_of] >= *share) continue;
                (*res)["rung"] = tag;
                (*res)["for"] = for_of(res);
                const auto nm = _take(res, d, name_of, taken, seq, pulled->pre);
                // A failed take changes no count, so its search keeps that part of its share for
                // the next batch.
                if (!nm) continue;
                taken.insert(*nm);
                ++got;
                if (!q_of.empty()) ++per_q[q_of];
                // A clip pays for the search that found it and for the one that search stands in
                // for. With share_all at 3 and one clip on disk, the second clip taken here closes
                // the debt, even in the middle of a batch.
                for (const std::string& paid : {q_of, text_of(res, "for")}) {
                    if (paid.empty()) continue;
                    if (disk_q.get(paid) + ++paid_n[paid] >= share_all) asked_debt.insert(paid);
                }
                if (text_of(res, "kind") == "photo") ++photos_have;
                if (_fit_strong(kv::json::member(res.get(), "fit"))) ++strong;
                runglog_add(state().RUNGLOG, name_of, tag);
            }
            ahead.close();
        }
        t_take += now() - t0;
    }
}

// Makes plainer forms for the searches that left no clip in this folder and queues them as one
// more own rung. Each kind of form skips those already asked or already made by the kinds before
// it, so the order of the blocks decides which kind owns a shared form.
void FolderWalk::search_again(const TextList& qs, int pages) {
    const State& s = state();
    const std::string prefix = name_of + "/";
    std::set<std::string> served;
    // Rows of 12 fields or fewer carry no search text and are passed over; field 12 is compared
    // with the searches just asked.
    for (const auto& [rel, row] : s.FILEINFO) {
        if (!rel.starts_with(prefix) || !row.is_array() || row.size() <= 12) continue;
        std::string q = _as_text(&row[12]);
        if (!q.empty()) served.insert(std::move(q));
    }
    TextList empty;
    for (const auto& q : qs)
        if (!served.contains(q)) empty.push_back(q);

    Pairs again;
    if (!empty.empty() && services().asked_again)
        for (const auto& [q, plain] : services().asked_again(name_of, empty, _passage_of(name_of)))
            if (!plain.empty()) enter(again, q, plain);

    TextList anchor;
    // The first must phrase, lower-cased and split, is the place wording that the forms below
    // shorten or replace.
    if (!s.SCENERY_MUST.empty()) anchor = kv::text::split(kv::text::lower(s.SCENERY_MUST.front()));
    const std::string full = kv::text::join(" ", anchor);
    const std::string tail = " " + full;
    auto ends_full = [&](const std::string& q) { return !anchor.empty() && q.ends_with(tail); };
    // Meant only for a search that passed ends_full; it leaves the blank before the place, which
    // the callers strip.
    auto before_full = [&](const std::string& q) { return q.substr(0, q.size() - full.size()); };

    Pairs bare;
    // Shortens the place to its last word: with "coral reef" as the anchor, "turtle coral reef"
    // becomes "turtle reef". A one-word anchor has nothing to shorten.
    if (anchor.size() >= 2)
        for (const auto& q : empty) {
            if (!ends_full(q)) continue;
            const std::string form = kv::text::strip(kv::text::rstrip(before_full(q)) + " " + anchor.back());
            if (!form.empty() && !has(qs, form) && !holds_value(again, form)) enter(bare, q, form);
        }

    TextList libs;
    // At most the first two non-empty library names are used, which bounds the extra searches at
    // two for each empty one.
    for (const auto& name : s.LIBRARY) {
        if (libs.size() == 2) break;
        if (!name.empty()) libs.push_back(kv::text::lower(name));
    }
    std::vector<std::pair<std::string, TextList>> lib_alt;
    auto in_lib_alt = [&](const std::string& form) {
        return std::any_of(lib_alt.begin(), lib_alt.end(), [&](const auto& e) { return has(e.second, form); });
    };
    if (!libs.empty() && !anchor.empty())
        for (const auto& q : empty) {
            if (!ends_full(q)) continue;
            // The whole place phrase is cut off and a library name put in its stead: "turtle coral
            // reef" with the name "great barrier reef" gives "turtle great barrier reef".
            const std::string thing = kv::text::strip(before_full(q));
            if (thing.empty()) continue;
            TextList forms;
            for (const auto& lib : libs) {
                const std::string form = kv::text::strip(thing + " " + lib);
                if (has(qs, form) || holds_value(again, form) || holds_value(bare, form) || in_lib_alt(form) ||
                    has(forms, form))
                    continue;
                forms.push_back(form);
            }
            if (!forms.empty()) lib_alt.emplace_back(q, std::move(forms));
        }

    Pairs hour_bare;
    if (services().without_hour)
        for (const auto& q : empty) {
            const std::string form = services().without_hour(q, anchor);
            if (form.empty() || has(qs, form) || holds_value(again, form) || holds_value(bare, form) ||
                holds_value(hour_bare, form))
                continue;
            enter(hour_bare, q, form);
        }
    for (const auto& [q, form] : hour_bare) enter(again_of, form, q);

    const SentenceMap& sentences = _search_sentences();
    auto tied = [&](const std::string& q) {
        const auto it = sentences.find(q);
        return it != sentences.end() && !it->second.empty();
    };
    Pairs thing_alone;
    // Only for searches tied to a sentence, and only without the seeing route. The form is at most
    // three subject words, and a subject made up solely of room parts is dropped.
    if (!seeing_route)
        for (const auto& q : empty) {
            if (!tied(q)) continue;
            TextList words = _sentence_subject(q);
            if (words.size() > 3) words.resize(3);
            if (words.empty() ||
                std::all_of(words.begin(), words.end(), [](const std::string& w) { return ROOM_PARTS.contains(w); }))
                continue;
            const std::string form = kv::text::join(" ", words);
            if (form == q || has(qs, form) || holds_value(again, form) || holds_value(bare, form) ||
                holds_value(hour_bare, form) || holds_value(thing_alone, form))
                continue;
            enter(thing_alone, q, form);
        }
    for (const auto& [q, form] : thing_alone) enter(again_of, form, q);

    // Only these three kinds are noted, and only for searches tied to a sentence; the bare and
    // library forms are recorded in again_of alone.
    for (const Pairs* pairs : {&hour_bare, &thing_alone, &again})
        for (const auto& [q, form] : *pairs)
            if (tied(q)) _note_plainer(form, q);

    if (again.empty() && bare.empty() && lib_alt.empty() && hour_bare.empty() && thing_alone.empty()) return;
    for (const auto& [q, form] : again) enter(again_of, form, q);
    for (const auto& [q, form] : bare) enter(again_of, form, q);
    for (const auto& [q, forms] : lib_alt)
        for (const auto& form : forms) enter(again_of, form, q);

    // This is the asking order, with each form once: without the hour, the thing alone, the
    // asked-again words, the shortened place, then the library names.
    TextList plainer;
    auto add = [&](const std::string& form) {
        if (!has(plainer, form)) plainer.push_back(form);
    };
    for (const Pairs* pairs : {&hour_bare, &thing_alone, &again, &bare})
        for (const auto& [q, form] : *pairs) add(form);
    for (const auto& [q, forms] : lib_alt)
        for (const auto& form : forms) add(form);

    // Goes in at `ri`, ahead of all the rungs still to come. Adding the forms to the debt below
    // makes more() accept the rung even when the counts are already met.
    rungs.insert(rungs.begin() + static_cast<std::ptrdiff_t>(ri), Rung{std::string(RUNG_OWN), plainer, pages});
    for (const auto& form : plainer)
        if (!has(debt, form)) debt.push_back(form);
}

std::int64_t FolderWalk::close() {
    State& s = state();
    const double looks = s.JUDGE.t_looks.value_or(0.0);
    s.FOLDER_SECONDS[name_of] = {now() - t_start, t_search, t_judge, t_take, looks - looks_at_start};
    // The general pass leaves the ended-ladder marks as they are; only its timings are recorded.
    if (general) return got;
    // Only a ladder walked to its end with the folder still short is remembered. The key comes
    // from the searches, so early_return can tell whether the mark belongs to the ones it is
    // given.
    if (!walked || (got >= target && strong >= floor))
        s.LADDER_ENDED.erase(name_of);
    else
        s.LADDER_ENDED[name_of] = _queries_key(queries);
    return got;
}

}  // namespace

TextList FolderCounts::open_debt() const {
    TextList open;
    for (const auto& q : debt)
        if (!asked_debt.contains(q)) open.push_back(q);
    return open;
}

// The order of the tests matters: an owed search and the sentence rungs come before the cap, so
// they may go past it. With target 10, got 10, floor 4 and strong 2, an own rung goes on, while
// the habitat rung stops because it looks only at the target.
bool FolderCounts::more(const std::string& tag) const {
    if (tag == RUNG_OWN && !open_debt().empty()) return true;
    if (sentence_rung(tag)) return true;
    if (got >= cap) return false;
    if (photo_shelf_rung(tag) && photos_have >= photo_share(static_cast<int>(target))) return false;
    if (tag == RUNG_HABITAT) return got < target;
    if (tag == RUNG_PICTURE || tag == RUNG_PICTURE_PHOTOS) return strong < floor;
    return got < target || strong < floor;
}

// The larger of the two shortfalls: target 10 with got 9 and floor 4 with strong 1 needs 3, but
// only 1 on the habitat rung. Photo rungs are held to the photos still allowed. The result is at
// least 1, since an owed search runs even when nothing is lacking.
std::int64_t FolderCounts::need(const std::string& tag) const {
    std::int64_t n = target - got;
    if (tag != RUNG_HABITAT) n = std::max(n, floor - strong);
    if (photo_shelf_rung(tag)) n = std::min(n, photo_share(static_cast<int>(target)) - photos_have);
    return std::max<std::int64_t>(1, n);
}

// Counts on a copy, so the caller's tally moves only on real takes. With a share of 2 and one clip
// counted, the first of three candidates from that search is kept and the other two dropped.
// Candidates without a search text pass freely.
Candidates _share_trim(const Candidates& batch, const std::map<std::string, std::int64_t>& per_q, std::int64_t share) {
    std::map<std::string, std::int64_t> planned = per_q;
    Candidates kept;
    for (const auto& res : batch) {
        const std::string q_of = text_of(res, "q");
        if (!q_of.empty() && planned[q_of] >= share) continue;
        if (!q_of.empty()) ++planned[q_of];
        kept.push_back(res);
    }
    return kept;
}

bool _fit_strong(const kv::json::Json* fit) {
    if (!fit || !fit->is_array() || fit->empty()) return false;
    const Json& tier = (*fit)[0];
    if (tier.is_null() || tier.is_boolean() || (tier.is_string() && tier.get<std::string>().empty())) return false;
    const auto v = _int_value(&tier);
    return v && *v >= 2;
}

std::string _asked_list(const TextList& qs) {
    TextList quoted;
    for (std::size_t i = 0; i < qs.size() && i < 8; ++i) quoted.push_back(kv::text::repr(qs[i]));
    return kv::text::join(", ", quoted);
}

Ladder _fill_ladder(const std::string& name_of, const TextList& queries, const TextList& own, bool general,
                    bool pictured, bool creature_card, bool seeing_route, bool is_apart) {
    if (general) return {Rung{std::string(RUNG_GENERAL), queries, PAGES_BROAD}};
    // The apart flag is a yes/no here: no family is named, so the card walks neither "f" nor "c".
    Ladder rungs = rungs_for(queries, creature_card || pictured, pictured, !own.empty(),
                             is_apart ? Apart(std::string()) : std::nullopt);
    if (own.empty()) return rungs;
    if (seeing_route && !_search_sentences().empty()) return _lean_rungs(rungs, queries, pictured);
    if (!pictured && !seeing_route && !_sentence_photo_searches(name_of, queries).empty()) {
        const auto first_a =
            std::find_if(rungs.begin(), rungs.end(), [](const Rung& r) { return r.tag == RUNG_OWN; });
        // Kept as an index because the first insertion invalidates the iterator. Both rungs go in
        // at the same place, the photo rung first, so the film rung ends up ahead of it, straight
        // after the own rung.
        const auto at = first_a == rungs.end() ? 0 : (first_a - rungs.begin()) + 1;
        rungs.insert(rungs.begin() + at, Rung{std::string(RUNG_SENTENCE_PHOTO), queries, PAGES_SPECIFIC});
        rungs.insert(rungs.begin() + at, Rung{std::string(RUNG_SENTENCE), queries, PAGES_SPECIFIC});
    }
    return rungs;
}

std::int64_t fill_folder(const std::filesystem::path& d, const TextList& queries, std::int64_t target,
                         const std::optional<TextList>& must, bool people, const TextList& categories, bool pictured,
                         bool general, const std::string& apart) {
    FolderWalk w;
    w.d = d;
    w.queries = queries;
    w.target = target;
    w.must = must.value_or(TextList{});
    w.people = people;
    w.categories = categories;
    w.pictured = pictured;
    w.general = general;
    w.apart = apart;

    w.setup();
    // setup has already filled the counts and debts this decision rests on, and no search has been
    // made yet.
    if (const auto early = w.early_return()) return *early;
    w.seq = 0;
    w.creature_card = !w.own.empty() && PHOTOS_FOR_CREATURES && _card_named_creature(w.name_of);
    const std::string prefix = w.name_of + "/";
    // Photos already in the folder are counted from the registry rows, so the photo share covers
    // earlier runs as well as this one.
    for (const auto& [rel, row] : state().FILEINFO)
        if (rel.starts_with(prefix) && row.is_array() && row.size() > 7 && row[7].is_string() &&
            row[7].get<std::string>() == "photo")
            ++w.photos_have;
    w.night = _night_card(w.subj, _own_words_of(w.name_of));
    w.walked = true;
    w.t_start = now();
    w.looks_at_start = state().JUDGE.t_looks.value_or(0.0);
    // Settled before build_ladder, which picks the rungs by it. Outside a card folder the apart
    // name has no effect.
    w.is_apart = !apart.empty() && !w.own.empty();

    w.build_ladder();
    w.walk();
    return w.close();
}

void _offer_fill_services() {
    services().fill_folder = [](const FillRequest& r) {
        return fill_folder(r.d, r.queries, r.target, r.must, r.people, r.categories, r.pictured, r.general, r.apart);
    };
}

}  // namespace stockreel
