/*
 * Judges the downloaded pool against the plan as it stands now, deletes the clips that fail and
 * rewrites the grades of those that stay. The purge first turns cards and themes into per-folder
 * maps, then has the film check write its answers into the registry rows, and then walks a sorted
 * list of keys. A clip in a folder nobody owns is deleted at once; the others go through Clip,
 * which ends in a deletion, a grade or an untouched row. All steps share the run state's FILEINFO
 * and CAPTIONS and one Tally, whose counts decide what is saved and reported. The film check must
 * come before the walk, because Clip reads its answers.
 */
#include "toolkit/stockreel/run/purge.h"

#include <unistd.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "common/interrupt.h"
#include "common/text.h"
#include "toolkit/stockreel/fill/ladder.h"
#include "toolkit/stockreel/grades/fit.h"
#include "toolkit/stockreel/judging/captions.h"
#include "toolkit/stockreel/judging/judge.h"
#include "toolkit/stockreel/rules/vocab_judge.h"
#include "toolkit/stockreel/core/lines.h"
#include "toolkit/stockreel/plan/sentences.h"
#include "toolkit/stockreel/registry/credits.h"
#include "toolkit/stockreel/registry/marker.h"
#include "toolkit/stockreel/registry/registry.h"
#include "toolkit/stockreel/plan/apart.h"
#include "toolkit/stockreel/rules/banned.h"
#include "toolkit/stockreel/rules/creatures.h"
#include "toolkit/stockreel/rules/folders.h"
#include "toolkit/stockreel/rules/frame.h"
#include "toolkit/stockreel/rules/judge_words.h"
#include "toolkit/stockreel/rules/made_rules.h"
#include "toolkit/stockreel/rules/night.h"
#include "toolkit/stockreel/rules/picture.h"
#include "toolkit/stockreel/rules/query_words.h"
#include "toolkit/stockreel/rules/relevance.h"
#include "toolkit/stockreel/rules/vocab_rules.h"
#include "toolkit/stockreel/rules/world_rules.h"
#include "toolkit/stockreel/core/services.h"
#include "toolkit/stockreel/core/state.h"
#include "toolkit/stockreel/core/values.h"

namespace stockreel {

namespace fs = std::filesystem;
using kv::json::Json;

namespace {

using TextSet = std::set<std::string, std::less<>>;

void say(const std::string& line) {
    std::cout << line << '\n';
}

// A field of a row as text; beyond the row's end, or null, the empty text.
std::string fld(const Json& row, std::size_t i) {
    if (!row.is_array() || i >= row.size() || row[i].is_null()) return {};
    return text_form(row[i]);
}

// Lengthens a short row with empty texts so that a late column can be assigned by index; a row
// already that long is unchanged.
void pad(Json& row, std::size_t n) {
    while (row.size() < n) row.push_back("");
}

// The first `n` characters.
std::string first(std::string_view text, std::int64_t n) {
    return kv::text::slice(text, 0, n);
}

// The part of a key before its first slash: "bears/03.mp4" gives "bears". A key without a slash
// comes back whole, so callers that need a real folder must look for the slash themselves.
std::string folder_of(std::string_view rel) {
    const auto slash = rel.find('/');
    return std::string(slash == std::string_view::npos ? rel : rel.substr(0, slash));
}

// The clip's file under clips/; unlink refuses a folder, as the deletion must.
bool remove_clip(const std::string& rel) {
    const fs::path path = state().CLIPS_DIR / fs::path(rel);
    // Any failure gives false, a file already missing included, and both callers then leave the
    // clip's registry row as it is.
    return ::unlink(path.c_str()) == 0;
}

// What the plan asks of each folder, built once per purge and only read afterwards. The *_by_dir
// maps are keyed by a card's folder, the zone maps by a theme's name, which is matched against
// folder names too; night_by_dir holds both kinds.
struct Maps {
    std::map<std::string, TextList, std::less<>> subj_by_dir;
    std::map<std::string, bool, std::less<>> people_by_dir, pictured_by_dir, night_by_dir;
    std::map<std::string, std::string, std::less<>> apart_by_dir;
    std::map<std::string, TextSet, std::less<>> searches_by_dir;
    // Folders whose clips are not held to their card's subject: the plan's extra scenery and the
    // cards marked ambient.
    TextSet ambient;
    std::map<std::string, TextList, std::less<>> zone_subj;
    std::map<std::string, TextSet, std::less<>> zone_searches;
};

Maps folder_maps() {
    const State& s = state();
    Maps m;
    m.ambient.insert(s.EXTRA_SCENERY.begin(), s.EXTRA_SCENERY.end());
    for (const Card& card : s.CREATURES) {
        const std::string& dir = creature_dir(card);
        m.subj_by_dir[dir] = subject_words(card.queries);
        m.people_by_dir[dir] = card.people;
        const std::string apart = card.apart.value_or("");
        m.apart_by_dir[dir] = apart;
        // Only the first card of a folder builds the ladder and fills the searches; a later card
        // with the same folder leaves them alone.
        if (!m.searches_by_dir.count(dir)) {
            TextSet searches;
            for (const auto& q : card.queries)
                if (!q.empty()) searches.insert(q);
            try {
                for (const Rung& rung : rungs_for(card.queries, true, false, true, card.apart))
                    for (const auto& q : rung.queries)
                        if (!q.empty()) searches.insert(q);
            } catch (const kv::Interrupted&) {
                // Rethrown ahead of the wider handler, so that a stop request is never mistaken
                // for a ladder that cannot be built.
                throw;
            } catch (const std::exception&) {
                // A ladder that cannot be built leaves the card's own searches.
            }
            m.searches_by_dir[dir] = std::move(searches);
        }
        m.pictured_by_dir[dir] = card.pictured;
        // Reads the subject words stored a few lines above, so that entry must be filled first.
        m.night_by_dir[dir] = _night_card(m.subj_by_dir[dir], _own_words_of(dir));
        if (card.ambient) m.ambient.insert(dir);
    }
    for (const Theme& zone : s.THEMES) {
        m.zone_subj[zone.name] = subject_words(zone.queries);
        m.night_by_dir[zone.name] = _night_card(m.zone_subj[zone.name]);
        TextSet searches;
        for (const auto& q : zone.queries)
            if (!q.empty()) searches.insert(q);
        // A theme accepts the habitat searches for all its clips. A card does not: Clip::judge
        // adds them only for clips of rung "c" or of no recorded rung.
        searches.insert(s.HABITAT_VOCAB.begin(), s.HABITAT_VOCAB.end());
        m.zone_searches[zone.name] = std::move(searches);
    }
    return m;
}

// Returns a copy, so the result stays valid whatever happens to the map. A folder without an entry
// gives the fallback, which is an empty list, empty text or false unless the caller names another.
template <class Map, class Value = typename Map::mapped_type>
Value get_or(const Map& map, std::string_view key, Value fallback = {}) {
    const auto it = map.find(key);
    return it == map.end() ? fallback : it->second;
}

// The running tallies of one purge.
struct Tally {
    // The deleted clips in the order they went; this list is what the purge returns.
    std::vector<std::string> gone;
    std::set<std::string> folders;
    CountMap why;
    struct TileRecord {
        std::string rel;
        int k = 0;
        std::string word, tile;
    };
    std::vector<TileRecord> by_tile;
    // `owned` holds the folders that a card, a theme or the scenery claims; `orphans` gathers the
    // unclaimed folders that lost a clip in this purge, for empty_orphan_folders.
    TextSet owned, orphans;
    // `graded` counts clips that have a tier after this purge, `regraded` counts changes written
    // to rows (film answers included), `forgotten` counts captions removed. The last two decide
    // whether the registry and the captions are saved.
    std::int64_t graded = 0, regraded = 0, forgotten = 0;

    Tally() {
        for (const char* v : {"banned", "not this place", "not this subject", "by picture", "by tile",
                              "not the talk", "not this search", "no card owns it", "not this world"})
            why.add(v, 0);
    }
    // Takes the clip out of the registry and the ledger after its file went.
    void forget(const std::string& rel) {
        _remove_row(rel);
        if (state().CAPTIONS.is_object() && state().CAPTIONS.erase(rel)) ++forgotten;
    }
};

// The film check of the pool's sentence clips.
void film_check(Tally& t, bool seeing) {
    State& s = state();
    if (seeing || !_judge_on()) return;
    // An answer is stored with the version of the question behind it. If FILM_VERSION were 3, a
    // row holding "no:3" would be skipped below, while "no:2" or an empty field would be asked
    // again.
    const std::string mark_tail = ":" + std::to_string(FILM_VERSION);
    FilmKeyed ask;
    for (const auto& [rel, row] : s.FILEINFO) {
        const std::string film = fld(row, 14);
        if (film.size() >= mark_tail.size() &&
            film.compare(film.size() - mark_tail.size(), mark_tail.size(), mark_tail) == 0)
            continue;
        const Json* cap = kv::json::member(&s.CAPTIONS, rel);
        if (!cap) continue;
        const Json* cap_sha = kv::json::member(cap, "sha");
        const std::string csha =
            cap_sha && cap_sha->is_string() ? cap_sha->get<std::string>() : std::string();
        const std::string rsha = fld(row, 2);
        // A caption whose hash differs from the row's describes other bytes than the present file,
        // so it is not used. When either hash is absent there is nothing to compare and the
        // caption counts.
        if (!csha.empty() && !rsha.empty() && csha != rsha) continue;
        if (_sentence_clip_thing(fld(row, 12), fld(row, 13)).empty()) continue;
        ask[rel] = _caption_text(*cap);
    }
    if (ask.empty()) return;
    // All questions go out in one batch. The rows are looked up again by key afterwards, and an
    // answer whose row is gone is dropped.
    const FilmKeyed fit = _fits_film_many(ask);
    std::vector<std::string> no;
    for (const auto& [rel, answer] : fit) {
        Row* row = s.FILEINFO.find(rel);
        if (!row) continue;
        pad(*row, 15);
        (*row)[14] = answer + mark_tail;
        ++t.regraded;
        // Nothing is deleted here: the "no" waits in column 14 until Clip::judge turns it into the
        // verdict "not this film".
        if (answer == "no") no.push_back(rel);
    }
    say(fmt::sprintf("  the film (%s) asked of %d sentence clip(s) of the pool: %d do not fit it",
                     kv::text::repr(first(_film_title(), 60)), fit.size(), no.size()));
    // At most twelve refusals are listed by name; the line above gives the full count.
    for (std::size_t i = 0; i < no.size() && i < 12; ++i)
        say(fmt::sprintf("      does not fit the film: %s - %s", no[i],
                         kv::text::repr(first(ask[no[i]], 90))));
    std::cout.flush();
}

// One clip's turn after the orphan step: its verdict, its deletion or its grade.
class Clip {
  public:
    // Keeps references to the maps and the tally, which must outlive it. Each object serves one
    // clip and one call of judge(), which fills the fields that the private methods read.
    Clip(const Maps& m, Tally& t, bool seeing, const std::string& rel)
        : m_(m), t_(t), seeing_(seeing), rel_(rel) {}

    void judge() {
        State& s = state();
        Row* found = s.FILEINFO.find(rel_);
        if (!found) return;
        Json& info = *found;
        // In seeing mode no rule is applied: the row gets tier 2 with the reason "seen". It counts
        // as regraded only if it held something else, so an unchanged pool causes no save.
        if (seeing_) {
            pad(info, 11);
            if (!(info[9] == Json(2) && info[10] == Json("seen"))) {
                info[9] = 2;
                info[10] = "seen";
                ++t_.regraded;
            }
            ++t_.graded;
            return;
        }
        const std::string page = fld(info, 5);
        const Json* entry = kv::json::member(&s.CAPTIONS, rel_);
        if (entry) {
            const Json* cap_sha = entry->is_object() ? kv::json::member(entry, "sha") : nullptr;
            const std::string csha =
                cap_sha && cap_sha->is_string() ? cap_sha->get<std::string>() : std::string();
            const std::string rsha = fld(info, 2);
            // The same rule as in film_check: a caption of other bytes is ignored, and the clip is
            // then judged by its page alone.
            if (!csha.empty() && !rsha.empty() && csha != rsha) entry = nullptr;
        }
        if (entry) cap_ = *entry;
        // With neither a page nor a caption there is nothing to judge by, so the clip stays with
        // the grade it had.
        if (page.empty() && !kv::json::truthy(cap_)) return;
        const std::string tags = fld(info, 6);
        folder_ = folder_of(rel_);
        own_ = get_or(m_.subj_by_dir, folder_);
        if (own_.empty()) own_ = _own_words_of(folder_);
        people_ = get_or(m_.people_by_dir, folder_, false);
        pictured_ = get_or(m_.pictured_by_dir, folder_, false) ? Pictured::yes : Pictured::no;
        const auto night = m_.night_by_dir.find(folder_);
        // A folder that is in neither the cards nor the themes has no entry, so its night answer
        // is worked out here from its own words.
        night_ = night != m_.night_by_dir.end() ? night->second : _night_card(own_, _own_words_of(folder_));
        rung_ = fld(info, 8);
        f12_ = fld(info, 12);
        f13_ = fld(info, 13);
        bool general_banned = false, general_gone = false;

        // A clip of the general rung is a stopgap: while its folder has fewer than MIN_PER_FOLDER
        // clips from other rungs, it faces only the short test below instead of the full set of
        // rules.
        if (rung_ == RUNG_GENERAL) {
            const std::string prefix = folder_ + "/";
            std::int64_t proper = 0;
            for (const auto& [key, row] : s.FILEINFO)
                if (key.compare(0, prefix.size(), prefix) == 0 && fld(row, 8) != RUNG_GENERAL) ++proper;
            if (s.GENERAL_SCENE) {
                TextSet allowed;
                for (const auto& p : *s.GENERAL_SCENE)
                    if (!p.empty()) allowed.insert(p);
                for (const auto& p : s.HABITAT)
                    if (!p.empty()) allowed.insert(p);
                for (const auto& q : get_or(m_.searches_by_dir, folder_)) allowed.insert(q);
                for (const auto& q : get_or(m_.zone_searches, folder_)) allowed.insert(q);
                // Gone when a first search is recorded and neither recorded search is still
                // allowed. A clip with an empty column 12 is never dropped on this ground.
                general_gone = !f12_.empty() && !allowed.count(f12_) && !allowed.count(f13_);
            }
            if (proper < MIN_PER_FOLDER && _earthly_world() && !general_gone) {
                const Json* stored = kv::json::member(&s.CAPTIONS, rel_);
                std::string tag_text = info.is_array() && info.size() > 6 ? fld(info, 6) : std::string();
                if (kv::text::strip(tag_text).empty()) tag_text.clear();
                const std::string said =
                    stored && stored->is_object() ? _caption_text(*stored) : std::string();
                const Words words = _slug_words(fld(info, 5) + " " + tag_text + " " + said);
                for (const auto& ban : s.BAN_WORDS)
                    if (ban.find(' ') == std::string::npos && REJECT_LIST_WORDS.contains(ban) &&
                        _hit(words, ban)) {
                        general_banned = true;
                        break;
                    }
                if (!general_banned && !_stand_in_creature(words).empty()) general_banned = true;
                // This return comes before the grading too, so the row keeps its tier and reason.
                if (!general_banned) return;  // the general sentence's own rule keeps it as it is
            }
        }

        // A clip found by a picture rung, in a card that is not itself pictured, is set to
        // Pictured::own. The tests below that ask for Pictured::no, such as the black-and-white
        // one, then pass it over.
        if (pictured_ == Pictured::no && (rung_ == RUNG_PICTURE || rung_ == RUNG_PICTURE_PHOTOS))
            pictured_ = Pictured::own;
        apart_ = get_or(m_.apart_by_dir, folder_);
        // Clips of rung "c" or of no recorded rung need no further proof of place; for other rungs
        // one of the two recorded searches must prove it. A card with apart text never gets this
        // relief.
        place_enough_ = (rung_ == "c" || rung_.empty()) && apart_.empty();
        if (apart_.empty() && !place_enough_)
            place_enough_ = _place_proves(false, f12_) || _place_proves(false, f13_);
        // Strict means the text must show the card's subject. It holds only for a card's folder
        // that is not ambient and has words of its own, and for a general clip only in a world
        // with a sky.
        strict_ = m_.subj_by_dir.count(folder_) && !m_.ambient.count(folder_) && !own_.empty() &&
                  (rung_ != RUNG_GENERAL || _earthly_world());
        // This clip goes in any case. Without this line the subject test in refuse() could answer
        // first, and the clip would be counted as "not this place" instead of "banned".
        if (general_banned) strict_ = false;

        words_ = tags.empty() ? page : page + " " + tags;
        // The first reason found stands, since each later test runs only while this is empty. The
        // order of the tests therefore decides under which verdict the report counts a clip that
        // fails several.
        std::string reason;
        if (!page.empty()) reason = refuse(words_);
        if (reason.empty() && general_banned) reason = "banned";
        if (reason.empty() && kv::text::strip(fld(info, 11)) == "no") reason = "not the talk";
        if (reason.empty() && FILM_ASKED) {
            const std::string film = fld(info, 14);
            // Only the part before the colon counts, so "no:3" reads as "no" whatever the version;
            // a value without a colon is read whole.
            if (film.substr(0, film.find(':')) == "no") reason = "not this film";
        }
        if (reason.empty() && info.size() > 8 && fld(info, 7) == "photo" && (rung_ == "p" || rung_ == "ps") &&
            m_.subj_by_dir.count(folder_) && pictured_ == Pictured::no && !_card_named_creature(folder_))
            reason = "a photo of no creature the card is named for";
        if (reason.empty() && rung_ == RUNG_GENERAL && general_gone) reason = "not this search";
        if (reason.empty() && rung_ != RUNG_GENERAL) {
            // Stays unset when the folder has neither card searches nor a theme; the search test
            // is then skipped rather than failed.
            std::optional<TextSet> asks;
            const auto card = m_.searches_by_dir.find(folder_);
            if (card != m_.searches_by_dir.end() && !card->second.empty()) {
                asks = card->second;
                if (rung_ == "c" || rung_.empty())
                    asks->insert(s.HABITAT_VOCAB.begin(), s.HABITAT_VOCAB.end());
            } else if (const auto zone = m_.zone_searches.find(folder_); zone != m_.zone_searches.end()) {
                asks = zone->second;
            }
            // One of the two recorded searches is enough. A clip in a card's folder with no first
            // search on record gets a second chance: it stays if its caption shows the card's
            // subject.
            if (asks && !asks->count(f12_) && !asks->count(f13_)) {
                const bool shown = f12_.empty() && has_cap() && m_.searches_by_dir.count(folder_) &&
                                   _relevant(_caption_text(cap_), own_, true, pictured_, false);
                if (!shown) reason = "not this search";
            }
        }
        if (reason.empty() && has_cap() && _world_above(words_ + " " + _caption_text(cap_)))
            reason = "not this world";

        // The picture is consulted last, once the page and the recorded answers have found nothing
        // against the clip.
        if (reason.empty() && has_cap()) reason = picture_verdict();
        if (!reason.empty()) {
            if (!remove_clip(rel_)) return;  // it stays as it was; the next purge judges it again
            t_.gone.push_back(rel_);
            t_.folders.insert(folder_);
            t_.why.add(reason);
            t_.forget(rel_);
            return;
        }
        grade(info);
    }

  private:
    bool has_cap() const { return kv::json::truthy(cap_); }

    // The habitat words stand in as the demand only where the folder has no words of its own.
    TextList zone_must() const { return own_.empty() ? state().HABITAT_VOCAB : TextList{}; }

    // Gives the verdict on a text, or empty text when nothing speaks against it. It is used twice:
    // on the page words alone, then in picture_verdict on the page words with the judge's
    // sentence. `guesses` reaches only the ban test.
    std::string refuse(const std::string& text, const std::string& guesses = "") const {
        if (_banned(text, own_, people_, pictured_, guesses)) return "banned";
        const auto must = _world_must();
        const TextList thing = _sentence_clip_thing(f12_, f13_);
        // A sentence clip whose text proves its thing passes here, before the world, apart and
        // subject tests, but after the ban, which it cannot escape.
        if (!thing.empty() && _thing_proves(text, thing)) return {};
        if (must && !_wanted(text, *must)) return "not this world";
        // Where the card has apart text, this test settles the matter either way and the subject
        // test below is not reached.
        if (!apart_.empty()) return _apart_ok(text, apart_) ? "" : "not this subject";
        if (!strict_) return {};
        return _relevant(text, get_or(m_.subj_by_dir, folder_), true, pictured_, place_enough_,
                         _said_furniture(f12_))
                   ? ""
                   : "not this place";
    }

    std::string picture_verdict() {
        const std::string sentence = _caption_text(cap_);
        const TextList must = zone_must();
        // Night is demanded by the folder, by the first recorded search, or by the second one
        // unless _plain_of holds for the pair.
        const bool must_night =
            night_ || _night_search(f12_) || (!_plain_of(f12_, f13_) && _night_search(f13_));
        // Whatever reason refuse() finds in the combined text is reported as "by picture". If the
        // page alone passed and the sentence brings in a banned word, the clip counts here and not
        // under "banned".
        if (!refuse(words_ + " " + sentence, _caption_refusals(cap_)).empty() ||
            _banned_by_picture(sentence, strict_ ? own_ : TextList{}, pictured_) ||
            (must_night && _no_night(sentence)) || _noon_at_night(sentence) || _earth_sky(sentence) ||
            (pictured_ == Pictured::no && _black_and_white(sentence)) ||
            _holiday_unsaid(words_ + " " + sentence) ||
            (_wants_made(own_, must, get_or(m_.zone_subj, folder_)) && _denies_made(cap_)))
            return "by picture";
        const std::string tile = _tiles_refuse(cap_, words_, own_, people_, pictured_);
        if (tile.empty()) return {};
        // `at` numbers the text entries from 1 and skips the others: in [null, "a", "b"] a refusal
        // by "b" gives k = 2. Of equal sentences the first is taken, and k stays 0 if none
        // matches.
        int k = 0, at = 0;
        if (const Json* tiles = kv::json::member(&cap_, "tiles"); tiles && tiles->is_array())
            for (const Json& e : *tiles) {
                if (!e.is_string()) continue;
                ++at;
                if (e.get<std::string>() == tile) {
                    k = at;
                    break;
                }
            }
        t_.by_tile.push_back({rel_, k, _tile_refusing_word(tile, words_, own_, people_, pictured_), tile});
        return "by tile";
    }

    void grade(Json& info) {
        const TextList must = zone_must();
        TextList subj = get_or(m_.subj_by_dir, folder_);
        if (subj.empty()) subj = own_;
        // A theme's subject words count only when no card has this folder.
        const TextList zone_subj = m_.subj_by_dir.count(folder_) ? TextList{} : get_or(m_.zone_subj, folder_);
        const bool cap = has_cap();
        FitCard card = fit_card(subj, own_, people_, pictured_, night_, strict_, must, zone_subj,
                                cap && _denies_made(cap_),
                                place_enough_ ? std::optional<bool>(true) : std::nullopt, apart_);
        card.said = _said_furniture(f12_);
        const std::string sentence = cap ? _caption_text(cap_) : std::string();
        FitGrade g = fit_tier(words_, sentence, cap ? _caption_guesses(cap_) : "",
                              cap ? _caption_things(cap_) : "", card, rung_);
        const TextList thing = _sentence_clip_thing(f12_, f13_);
        // A sentence clip whose page or caption proves its thing gets tier 2 with the reason "ss",
        // whatever fit_tier answered.
        if (!thing.empty() && _thing_proves(words_ + " " + sentence, thing)) g = {2, "ss"};
        // Without a tier the row keeps its old grade and the clip is not counted as graded.
        if (!g.tier) return;
        pad(info, 11);
        const Json tier = *g.tier;
        // Writes only on a difference, so that `regraded`, and with it the saving of the registry,
        // reflects real changes.
        if (info[9] != tier || info[10] != Json(g.why)) {
            info[9] = tier;
            info[10] = g.why;
            ++t_.regraded;
        }
        ++t_.graded;
    }

    const Maps& m_;
    Tally& t_;
    bool seeing_;
    std::string rel_;
    Json cap_;
    std::string folder_, rung_, f12_, f13_, apart_, words_;
    TextList own_;
    bool people_ = false, night_ = false, place_enough_ = false, strict_ = false;
    Pictured pictured_ = Pictured::no;
};

// A file of the downloader's own making: a numbered clip "NN.mp4" (in any letter case), the clip's
// temporary "NN.mp4.src", or a download worker's part file ".part_NN_PID.src".
bool downloader_made(const std::string& name) {
    // Tests the half-open range [from, to) and refuses an empty one, so ".mp4" with no number
    // before it does not match.
    const auto digits = [&](std::size_t from, std::size_t to) {
        if (from >= to || to > name.size()) return false;
        for (std::size_t i = from; i < to; ++i)
            if (name[i] < '0' || name[i] > '9') return false;
        return true;
    };
    const std::string low = kv::text::lower(name);
    for (const char* tail : {".mp4", ".mp4.src"}) {
        const std::string t = tail;
        // For "07.mp4" the range is 0 to 2 and both characters are digits; "my07.mp4" fails at the
        // "m".
        if (low.size() > t.size() && low.ends_with(t) && digits(0, low.size() - t.size())) return true;
    }
    if (low.starts_with(".part_") && low.ends_with(".src")) {
        // The search starts at 6, the length of ".part_". In ".part_03_4121.src" the second
        // underscore is at 8, so the digits tested are 6 to 8 and 9 to 13.
        const std::size_t under = low.find('_', 6);
        return under != std::string::npos && digits(6, under) && digits(under + 1, low.size() - 4);
    }
    return false;
}

// Looks only at folders that lost an unowned clip in this purge. The closing rmdir removes a
// folder only if it is empty, so anything left inside keeps it in place.
void empty_orphan_folders(const TextSet& orphans) {
    for (const auto& folder : orphans) {
        const fs::path dir = state().CLIPS_DIR / folder;
        std::error_code ec;
        fs::directory_iterator it(dir, ec), end;
        if (ec) continue;
        // The names are collected before anything is unlinked, because a directory changed while
        // it is being read may or may not show those changes to the iterator.
        std::vector<fs::path> entries;
        for (; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
        // Only what the downloader made goes: a file the buyer put there (notes, a clip of their own) stays,
        // and with it the folder. A sub-folder stays too.
        for (const auto& e : entries)
            if (downloader_made(e.filename().string())) ::unlink(e.c_str());
        ::rmdir(dir.c_str());
    }
}

void report(const Tally& t) {
    if (!t.gone.empty()) {
        std::string parts;
        const auto part = [&](const char* fmt_text, const char* verdict) {
            // A verdict with a count of zero adds no phrase to the line.
            if (const int n = t.why.get(verdict)) parts += fmt::sprintf(fmt_text, n);
        };
        part(", %d by a tile of a real frame", "by tile");
        part(", %d not the talk", "not the talk");
        part(", %d by a search the card no longer asks", "not this search");
        part(", %d not of this world", "not this world");
        part(", %d not this film", "not this film");
        if (const int n = t.why.get("no card owns it"))
            parts +=
                fmt::sprintf(", %d in %d folder(s) of an older plan that no card owns", n, t.orphans.size());
        say(fmt::sprintf(
            "  reject list: purged %d clip(s) the rules now refuse (%d banned by their page words, %d a "
            "plain sky or sea in a creature's folder, %d refused by their picture%s), in %d folder(s) - "
            "refilled below",
            t.gone.size(), t.why.get("banned"), t.why.get("not this place"), t.why.get("by picture"), parts,
            t.folders.size()));
    } else {
        say("  reject list: nothing in the pool is refused by the rules in force");
    }
    if (!t.by_tile.empty()) {
        say(fmt::sprintf(
            "  by tile: %d clip(s) refused by a tile of a real frame - the tile, the word, the judge's "
            "sentence of it:",
            t.by_tile.size()));
        for (const auto& r : t.by_tile)
            say(fmt::sprintf("     %s tile %d  \"%s\"  - \"%s\"", ljust(r.rel, 30), r.k, r.word,
                             first(r.tile, 110)));
        state().JUDGE.by_tile += static_cast<std::int64_t>(t.by_tile.size());
    }
    if (t.graded > 0)
        say("  --- footage grade: " + grouped(t.graded) +
            " clip(s) against the judge's account and their pages ---");
}

}  // namespace

// Runs the whole purge and returns the keys of the deleted clips. The registry, the captions and
// the folders are settled before the rules are marked as applied and the credits written.
std::vector<std::string> _purge_rejected() {
    State& s = state();
    const Maps m = folder_maps();
    const Services& sv = services();
    const bool seeing = sv.seeing && sv.seeing();

    const auto was = _applied_judge();
    if (was && *was != JUDGE_VERSION && !seeing)
        say(fmt::sprintf(
            "  reject list: this pool was last judged by judge %d; judge %d - %s - so every clip is "
            "judged again by the rules now in force",
            *was, JUDGE_VERSION, JUDGE_WHY));

    // A sorted copy of the keys: the walk below removes rows from FILEINFO as it goes, which would
    // disturb a loop over the registry itself. The sorting also gives a repeatable order of
    // deletions and report lines.
    const auto keys = [&s] {
        std::vector<std::string> out;
        for (const auto& [rel, row] : s.FILEINFO) out.push_back(rel);
        std::sort(out.begin(), out.end());
        return out;
    };
    if (!seeing && sv.caption_clips) sv.caption_clips(keys());
    if (sv.tile_clips) sv.tile_clips(keys());

    Tally t;
    for (const auto& [dir, _] : m.subj_by_dir) t.owned.insert(dir);
    for (const auto& [zone, _] : m.zone_subj) t.owned.insert(zone);
    t.owned.insert(m.ambient.begin(), m.ambient.end());
    // With no card list, every card folder would read as unowned: nothing is deleted as such then.
    const bool orphans_known = !t.owned.empty() && !s.CREATURES.empty();

    // Must run before the walk, since Clip::judge reads column 14, where the film answers are
    // written.
    film_check(t, seeing);

    for (const std::string& rel : keys()) {
        // Asked before a clip is begun, not between the deletion of a file and the removal of its
        // row.
        kv::check_interrupt();
        const Row* row = s.FILEINFO.find(rel);
        if (!row) continue;
        const std::string folder0 = folder_of(rel);
        // Folders whose name starts with "_" and keys without a folder are never treated as
        // unowned; they go on to the ordinary rules.
        if (orphans_known && !t.owned.count(folder0) && folder0.rfind('_', 0) != 0 &&
            rel.find('/') != std::string::npos) {
            if (!remove_clip(rel)) continue;
            // Copied because forget() takes out the row that `row` points to, and the link, hash
            // and size are still needed after it.
            const Json info = *row;
            t.gone.push_back(rel);
            t.folders.insert(folder0);
            t.orphans.insert(folder0);
            t.why.add("no card owns it");
            t.forget(rel);
            const std::string url = fld(info, 3);
            // Only an unowned clip has its link, hash and size released here; a clip that the
            // rules refuse goes through forget() alone.
            if (!url.empty()) _free_spent(url, _vid_id(url));
            _drop_hash(fld(info, 2), rel);
            if (info.is_array() && !info.empty()) {
                if (const auto size = python_int(info[0])) _drop_size(*size, rel);
            }
            continue;
        }
        Clip(m, t, seeing, rel).judge();
    }

    if (t.forgotten > 0) _save_captions();
    // Comes after the walk, when the unowned clips of a folder have all had their turn, so the
    // folder can be removed if nothing else is in it.
    empty_orphan_folders(t.orphans);
    // Deletions and changed rows both need saving; a purge that altered nothing leaves the stored
    // registry alone.
    if (!t.gone.empty() || t.regraded > 0) _save_registry();
    report(t);
    std::cout.flush();
    _mark_rules_applied(static_cast<std::int64_t>(t.gone.size()));
    _write_credits();
    std::cout.flush();
    return t.gone;
}

}  // namespace stockreel
