// The reject list merged from its pieces in a fixed order, each entry once, then cleaned: a human film never
// bans the words of its own cards, a word said in another form takes that form's condition, the film's pets
// and the words of its own world (deep earth, deep sea, under ground) go free.
#include <algorithm>

#include "kvbase/autoplan/planner.h"
#include "kvbase/planner_text.h"

namespace kvbase::autoplan::detail {

namespace vw = visual_words;
using planner_text::az_runs;
using planner_text::join;
using planner_text::lowered;
using planner_text::split_ws;
using planner_text::stripped;

namespace {

std::string first_word(std::string_view entry) {
    const Words parts = split_ws(entry);
    return parts.empty() ? std::string() : parts.front();
}

// An entry with a space is handled below as a head word plus its condition, one without as a plain
// ban.
bool spaced(std::string_view entry) {
    return entry.find(' ') != std::string_view::npos;
}

// Gives "" for a non-object, an absent key or a non-string value, so callers need test only for
// empty.
std::string text_at(const Json& record, const char* key) {
    if (!record.is_object() || !record.contains(key) || !record[key].is_string()) return {};
    return record[key].get<std::string>();
}

}  // namespace

// Builds bans in stages whose order matters: the source lists are conditioned first, merged next,
// then plain entries are checked against the conditional ones, and last the film's own words are
// taken out. The final removals work on the finished list, so a ban added after them would escape
// them.
void Planner::merge_bans() {
    const vw::Vocabulary& v = vw::vocabulary();

    // A nature film's made things are conditioned on its cards' words; a human film's unreal words on its
    // emblems.
    if (!human && !space && !deep_past) {
        Words card_heads;
        for (const Json& span : spans) {
            for (std::string& w : az_runs(lowered(text_at(span, "name")))) card_heads.push_back(std::move(w));
            if (span.is_object() && span.contains("queries") && span["queries"].is_array())
                for (const Json& q : span["queries"]) {
                    // Each query gives at most one head, its first word that does not already
                    // prove the place. If "savanna" is proved, "savanna lion hunting" gives
                    // "lion"; a query made of proved words alone gives nothing.
                    if (!q.is_string()) continue;
                    for (const std::string& w : split_ws(lowered(q.get<std::string>())))
                        if (!has(proved_words, w)) {
                            card_heads.push_back(w);
                            break;
                        }
                }
        }
        // unique drops only neighbouring duplicates, so the sort has to come first.
        std::sort(card_heads.begin(), card_heads.end());
        card_heads.erase(std::unique(card_heads.begin(), card_heads.end()), card_heads.end());
        // A copy, because literal_words is counted again further down and must not pick up the
        // scene words there.
        Words literal = literal_words;
        literal.insert(literal.end(), scene_said.begin(), scene_said.end());
        const Counts unsaid_made = vw::unsaid_human(vw::Bodies(bodies));
        const vw::OrderedMap<std::string> made =
            vw::made_conditionals(human_bans, said_words, creature_signs, place_signs, min_mentions, &literal,
                                  proved_words, &unsaid_made, card_heads);
        // A conditioned word is replaced where it stands, which keeps the list's order for the
        // merge.
        for (std::string& e : human_bans)
            if (const std::string* m = made.find(e)) e = *m;
    }
    if (human)
        for (const auto& [word, cues] : vw::emblem_unreal(vw::Bodies(bodies), min_mentions)) {
            // Only a word already in human_bans gets the condition; an emblem that is not banned
            // adds no entry.
            auto it = std::find(human_bans.begin(), human_bans.end(), word);
            if (it != human_bans.end()) *it = word + " unless " + join(cues);
        }

    space_bans = v.SPACE_BANS;
    junk_things.clear();
    if (human) {
        // A space word goes free in a human film only if it is in SPACE_BANS_SAID and the script
        // says it as a thing at least min_mentions times.
        std::erase_if(space_bans, [&](const std::string& w) {
            return v.SPACE_BANS_SAID.contains(w) && vw::said_as_thing(vw::Bodies(bodies), w) >= min_mentions;
        });
        auto said_form = [&](std::string_view w) {
            return vw::_mentions(literal_counts, vw::_forms_of(w), min_mentions) >= min_mentions;
        };
        // A junk thing stays out of the bans when its forms together are said often enough, since
        // the film may need to show it.
        for (const std::string& w : v.PHOTO_JUNK_THINGS)
            if (!said_form(w)) junk_things.push_back(w);
    }

    // The merge: each entry in plain lowercase ASCII, once, and never a word that proves the place.
    const Words climate = vw::climate_bans(said_words);
    // The order here is the order of the result: a repeated entry keeps the place of the first
    // list that holds it.
    const Words* const pieces[] = {&human_bans,   &space_bans,    &junk_things,
                                   &climate,      &landform_bans, &unsaid_plain,
                                   &except_plain, &conditionals,  &creature_rules};
    for (const Words* list : pieces)
        for (const std::string& e : *list) {
            // Duplicates are judged on the cleaned whole text, so "x" and "x unless y" can both
            // pass here. The loop over bans further down settles such pairs.
            const std::string c = lowered(stripped(ascii_only(e)));
            if (!c.empty() && !has(bans, c) && !has(proved_words, c)) bans.push_back(c);
        }
    // A cosmos rule is also skipped when its head is already a plain ban, as the plain ban covers
    // more than the conditional rule.
    for (const std::string& e : cosmos_rules)
        if (!has(bans, e) && !has(bans, first_word(e))) bans.push_back(e);

    if (human) {
        WordSet own_kinds;
        for (const Json& span : spans)
            for (const std::string& w : split_ws(text_at(span, "name"))) own_kinds.insert(w);
        // Only plain bans go; a conditional entry headed by a card's word stays, because its
        // condition already leaves room for the card.
        std::erase_if(bans, [&](const std::string& e) { return !spaced(e) && own_kinds.contains(e); });
    }

    // A plain ban the script says only in another form takes the condition that form heads, or goes.
    Counts said_literal;
    // The two kinds of film count differently: a human film uses literal_counts as it is, any
    // other counts the stems of literal_words. The lookup by stem below works with both, while the
    // lookup by form is made for human films alone.
    if (human) {
        said_literal = literal_counts;
    } else {
        for (const std::string& w : literal_words) said_literal.add(vw::stem(w));
    }
    // Splits each conditional ban into head and tail, so "bell unless church tower" is held as
    // "bell" and "unless church tower". It is filled before the loop below, so entries rewritten
    // there do not serve as sources for others.
    std::vector<std::pair<std::string, std::string>> tail_list;
    for (const std::string& e : bans)
        if (spaced(e)) {
            const Words parts = split_ws(e);
            tail_list.emplace_back(parts.front(), join(Words(parts.begin() + 1, parts.end())));
        }
    auto tail_of = [&](std::string_view head) -> const std::string* {
        const std::string* found = nullptr;
        for (const auto& [h, t] : tail_list)
            if (h == head) found = &t;  // the last entry with that head gives the tail
        return found;
    };
    // Entries from these three lists are exempt from both the rewriting and the dropping below,
    // including the ones the merge also found in another list.
    WordSet listed;
    const Words* const kept[] = {&human_bans, &space_bans, &junk_things};
    for (const Words* list : kept)
        for (const std::string& e : *list) listed.insert(e);
    Words fixed;
    for (std::string b : bans) {
        // Looks at a plain, unlisted ban whose own stem is said too seldom. Outside a human film
        // it is kept unchanged.
        if (!spaced(b) && !listed.contains(b) && said_literal.get(vw::stem(b)) < min_mentions) {
            if (human) {
                Words other;
                for (const std::string& f : vw::_forms_of(b))  // the forms walked in byte order
                    if (f != b && said_literal.get(f) >= min_mentions) other.push_back(f);
                // With no other form said often enough, the plain ban stands as it was.
                if (!other.empty()) {
                    std::string tail;
                    for (const std::string& f : other)
                        if (const std::string* t = tail_of(f)) {
                            tail = *t;
                            break;
                        }
                    // If the said form f heads "f unless x", the ban b becomes "b unless x". If no
                    // said form has a tail, b is emptied and falls out at the push below.
                    b = tail.empty() ? std::string() : b + " " + tail;
                }
            }
        } else if (!spaced(b) && !listed.contains(b) && tail_of(b) != nullptr) {
            // The word itself is said often enough and a conditional entry with the same head
            // exists, so the plain ban would defeat that condition and is dropped.
            b.clear();
        }
        // Checked for duplicates again, because a rewritten entry can now equal one already kept.
        if (!b.empty() && !has(fixed, b)) fixed.push_back(std::move(b));
    }
    bans = std::move(fixed);

    // The pets the script says and the reading names.
    const WordSet& pets = this->pets();
    // A plural is tried with one "s" taken off, so "dogs" goes when "dog" is a pet. Conditional
    // entries stay.
    if (!pets.empty())
        std::erase_if(bans, [&](const std::string& e) {
            if (spaced(e)) return false;
            return pets.contains(e) ||
                   (e.size() > 1 && e.back() == 's' && pets.contains(e.substr(0, e.size() - 1)));
        });

    // The words of the film's own world go free.
    if (deep_earth) {
        // Matching by first word frees conditional entries as well as plain ones. The branches
        // exclude each other, and deep earth is tested first.
        std::erase_if(bans, [&](const std::string& e) { return v.DEEP_EARTH_FREE.contains(first_word(e)); });
    } else if (deep_sea) {
        std::erase_if(bans, [&](const std::string& e) { return v.DEEP_SEA_FREE.contains(first_word(e)); });
    } else if (under) {
        const WordSet free_under = vw::under_free(said_words);
        std::erase_if(bans, [&](const std::string& e) { return free_under.contains(first_word(e)); });
    }
}

// Works on the bans merge_bans left behind, so it must run after it. The first half frees and adds
// bans and derives word lists from the result; the second half adds the title's hour to searches
// and is skipped by the early return.
void Planner::frees_and_hour() {
    const vw::Vocabulary& v = vw::vocabulary();
    // True for a plain ban and for a conditional one, so a word with a condition is not also
    // banned outright.
    auto headed = [&](std::string_view w) {
        return std::any_of(bans.begin(), bans.end(),
                           [&](const std::string& e) { return first_word(e) == w; });
    };

    // The film's own land, its demonym and the way it rides are never banned.
    Json scenes = Json::object();
    // JSON object keys are strings, so the chunk numbers are written out as text.
    for (const auto& [c, s] : read_scenes_raw) scenes[std::to_string(c)] = s;
    ridden = ridden_of(scenes, bodies);
    WordSet own_names;
    for (const std::string& w : vw::title_lands(topic)) own_names.insert(w);
    own_names.merge(vw::ridden_way(ridden));
    if (!own_names.empty())
        std::erase_if(bans, [&](const std::string& e) { return own_names.contains(first_word(e)); });

    const bool past_title = vw::title_past(topic);
    if (past_title) {
        WordSet said_now;
        for (const std::string& w : said_words) said_now.insert(lowered(w));
        // A past word the script itself says, compared in lowercase, is not banned.
        for (const std::string& w : v.PAST_UNFREED)
            if (!said_now.contains(w) && !headed(w)) bans.push_back(w);
    }
    if (!space && !deep_earth && !deep_sea)
        for (const std::string& w : vw::other_lands(topic, said_words))
            if (!headed(w)) bans.push_back(w);

    // Holds the people words that are banned outright, since the match is on the whole entry. It
    // is read after the additions above, so those count too.
    if (!(human && human_by_lists))
        for (const std::string& w : v.PEOPLE_WORDS)
            if (has(bans, w)) people_words.push_back(w);
    Words families;
    for (const Json& span : spans) {
        const std::string a = text_at(span, "apart");
        if (!a.empty()) families.push_back(a);
    }
    apart_signs = vw::apart_signs(families);
    if (human && !past_title) built_words = vw::built_words_of(bans);
    hour = vw::title_hour(topic);

    // A film set at an hour searches its zones and cards at that hour.
    if (hour.empty() || anchor.empty() || space || deep_earth || deep_sea || under ||
        vw::underwater_place(read_place, read_things))
        return;
    const std::string at_hour = anchor + " at " + hour;
    for (Json& z : zones) {
        Json queries = z.contains("queries") && z["queries"].is_array() ? z["queries"] : Json::array();
        // A zone that already has the query is left alone, so the hour is not added twice.
        if (std::find(queries.begin(), queries.end(), Json(at_hour)) != queries.end()) continue;
        queries.push_back(at_hour);
        z["queries"] = std::move(queries);
    }
    // Card queries equal to a shot's search are neither doubled nor renamed below.
    WordSet shot_qs;
    const Json& shots = field(reading, "shots");
    if (shots.is_object())
        for (const auto& [k, shot] : shots.items()) {
            (void)k;
            const std::string s = text_at(shot, "search");
            if (!s.empty()) shot_qs.insert(s);
        }
    const std::string at_hour_ = " at " + hour;
    for (Json& sp : spans) {
        if (!text_at(sp, "apart").empty() || (sp.contains("pictured") && sp["pictured"] == true) || deep_past)
            continue;
        Words qs;
        if (sp.contains("queries") && sp["queries"].is_array())
            for (const Json& q : sp["queries"])
                if (q.is_string() && !q.get<std::string>().empty()) qs.push_back(q.get<std::string>());
        // This is a copy that is written back only when twins are made, whereas sen_map points
        // into the card and changes it directly.
        Json pas = sp.contains("passages") && sp["passages"].is_object() ? sp["passages"] : Json::object();
        Json* sen_map = sp.contains("sentences") && sp["sentences"].is_object() ? &sp["sentences"] : nullptr;
        Words twins;
        // The first two queries keep their text and gain a twin at the end. For the hour "night",
        // a, b, c becomes a, b, c, "a at night", "b at night"; c is then renamed to "c at night"
        // by the later loop if it has sentences.
        for (std::size_t i = 0; i < qs.size() && i < 2; ++i) {
            const std::string& q = qs[i];
            const std::string t = q + at_hour_;
            if (q.find(at_hour_) != std::string::npos || has(qs, t) || has(twins, t) || shot_qs.contains(q))
                continue;
            twins.push_back(t);
            if (pas.contains(q)) pas[t] = pas[q];
            if (sen_map != nullptr && sen_map->contains(q)) (*sen_map)[t] = (*sen_map)[q];
        }
        if (!twins.empty()) {
            Words all = qs;
            all.insert(all.end(), twins.begin(), twins.end());
            sp["queries"] = all;
            if (sp.contains("passages") && !sp["passages"].is_null()) sp["passages"] = pas;
        }
        // Looked up again because the card has been written to since the first lookup.
        sen_map = sp.contains("sentences") && sp["sentences"].is_object() ? &sp["sentences"] : nullptr;
        if (sen_map == nullptr || sen_map->empty()) continue;
        const Words first_two(qs.begin(),
                              qs.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(2, qs.size())));
        Words now;
        for (const Json& q : sp["queries"])
            now.push_back(q.is_string() ? q.get<std::string>() : std::string());
        Words new_q;
        for (const std::string& q : now) {
            if (!sen_map->contains(q) || has(first_two, q) || q.find(at_hour_) != std::string::npos ||
                shot_qs.contains(q)) {
                new_q.push_back(q);
                continue;
            }
            const std::string t = q + at_hour_;
            // The hour form is already present, so renaming would give the same query twice.
            if (has(now, t) || has(new_q, t)) {
                new_q.push_back(q);
                continue;
            }
            // The value is taken out before the erase, which would destroy it. Passages are moved
            // the same way below, so both maps stay keyed by the query's current text.
            Json list = (*sen_map)[q];
            sen_map->erase(q);
            (*sen_map)[t] = std::move(list);
            if (sp.contains("passages") && sp["passages"].is_object() && sp["passages"].contains(q)) {
                Json plist = sp["passages"][q];
                sp["passages"].erase(q);
                sp["passages"][t] = std::move(plist);
            }
            new_q.push_back(t);
        }
        sp["queries"] = new_q;
    }
}

}  // namespace kvbase::autoplan::detail
