// The shot list: one row per shot of the cut list with its grade and the words said under it, the grader's
// header over those rows, the file the render step, the re-score and the QA gate read, and the footage
// verdict taken before anything is encoded.

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include <fmt/printf.h>

#include "common/episode_files.h"
#include "common/fs.h"
#include "common/text.h"
#include "toolkit/common/visual_map.h"
#include "toolkit/montager/internal.h"
#include "toolkit/montager/montager.h"

namespace montager {
namespace fs = std::filesystem;
namespace text = kv::text;
using kv::json::member;
using kv::json::truthy;

namespace {

CardIndex card_index(const std::string& part) {
    const auto n = text::parse_int(part);
    if (!n) throw std::invalid_argument("shot tag card index: " + n.error);
    return *n;
}

// Part `i` of a tag form that needs it.
const std::string& needed(const std::vector<std::string>& parts, std::size_t i, const std::string& tag) {
    if (parts.size() <= i) throw std::invalid_argument("shot tag \"" + tag + "\" lacks a part");
    return parts[i];
}

// A card row's "chunk" as a whole number: 0 for missing, null, false, zero or "", the whole part of a real.
long long chunk_of(const Json& row) {
    const Json* c = member(&row, "chunk");
    if (!truthy(c)) return 0;
    if (c->is_number_integer()) return c->get<long long>();
    if (c->is_number_float() && std::isfinite(c->get<double>()))
        return static_cast<long long>(c->get<double>());
    if (c->is_boolean()) return 1;
    throw std::invalid_argument("card row: \"chunk\" is not a number");
}

std::string text_member(const Json& row, std::string_view key) {
    const Json* v = member(&row, key);
    return truthy(v) ? detail::as_text(*v) : std::string();
}

// The folder a card row's clips lie in when the caller names no rule.
std::string default_dir(const Json& row) {
    const std::string dir = text_member(row, "dir");
    return dir.empty() ? text_member(row, "name") : dir;
}

double round2(double x) {
    return text::round_half_even(x, 2);
}

std::string first_part(const std::string& path) {
    return path.substr(0, path.find('/'));
}

// An object's members by key: the ordered object's own lookup walks every member.
std::unordered_map<std::string_view, const Json*> index_of(const Json& object) {
    std::unordered_map<std::string_view, const Json*> out;
    if (!object.is_object()) return out;
    out.reserve(object.size());
    for (const auto& [key, value] : object.items()) out.emplace(key, &value);
    return out;
}

const Json* lookup(const std::unordered_map<std::string_view, const Json*>& index, std::string_view key) {
    const auto it = index.find(key);
    return it == index.end() ? nullptr : it->second;
}

void remove_quietly(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

}  // namespace

TagParts _tag_parts(const std::optional<std::string>& tag_in) {
    const std::string tag = tag_in.value_or("");
    const std::vector<std::string> parts = text::split(tag, ":");
    const std::string& kind = parts.front();
    if (kind == "creature") return {card_index(needed(parts, 1, tag)), "", std::nullopt};
    if (kind == "zone") {
        if (parts.size() >= 4 && parts[2] == "for") return {card_index(parts[3]), parts[1], "zone"};
        return {std::nullopt, needed(parts, 1, tag), std::nullopt};
    }
    if (kind == "any" || kind == "none") {
        const std::string mark = kind == "any" ? "any" : "extend";
        if (parts.size() >= 4 && parts[2] == "zone") return {std::nullopt, parts[3], mark};
        return {card_index(needed(parts, 2, tag)), "", mark};
    }
    return {std::nullopt, tag, std::nullopt};
}

Json _judge_sentences() {
    const Json ledger = matchgrade::read_captions(mod().CLIPS + "/" + kv::episode_files::CAPTIONS);
    const auto registry = index_of(_registry());
    Json out = Json::object();
    // The ledger's keys are unique already, so the sentences are appended without a search.
    auto& members = out.get_ref<Json::object_t&>();
    for (const auto& [key, entry] : ledger.items()) {
        if (!entry.is_object()) continue;
        const Json* row = lookup(registry, key);
        const std::string sha = text_member(entry, "sha");
        if (!sha.empty() && row && row->is_array() && row->size() > 2 && sha != detail::as_text((*row)[2]))
            continue;
        const Json* desc = member(&entry, "desc");
        if (truthy(desc)) members.emplace_back(key, detail::as_text(*desc));
    }
    return out;
}

Json shot_list_rows(const CutList& segs, const std::vector<Cue>& cues, const Json& creatures,
                    const std::string& clips_dir, const std::optional<std::vector<MaybeCard>>& named,
                    const Json& captions, const DirOf& dir_of, const SubjectWords* subject_words,
                    const ShownOf& shown_of, const Pool* pool) {
    std::map<CardIndex, const Json*> row_of;
    std::map<CardIndex, std::string> dir_at;
    for (const Json& c : creatures) {
        const Json* idx = member(&c, "idx");
        const auto n = idx ? toolkit::visual_map::whole_number(*idx) : std::nullopt;
        if (!n) throw std::invalid_argument("card row without a whole \"idx\"");
        row_of[*n] = &c;
        dir_at[*n] = dir_of ? dir_of(c) : default_dir(c);
    }
    const Json no_captions = Json::object();
    const Json& caps = truthy(captions) && captions.is_object() ? captions : no_captions;
    const Json registry_rows = matchgrade::read_registry(fs::path(clips_dir) / kv::episode_files::REGISTRY);
    const auto registry = index_of(registry_rows);
    const auto judged = index_of(caps);
    const Json empty_row = Json::object();
    // What each cue is about, the cues read as one narration.
    const bool checked = subject_words && shown_of;
    const std::vector<About> about = checked ? cues_about(cues, *subject_words) : std::vector<About>{};
    // The plays of each clip in the shots before the one at hand.
    std::map<std::string, int> plays;
    // Whether the pool holds a clean clip of one of `first` that can still play.
    auto pool_shows = [&](const std::set<std::string>& first) {
        if (!pool) return false;
        return std::any_of(pool->begin(), pool->end(), [&](const PoolEntry& e) {
            const auto n = plays.find(e.clip);
            return _rank(e) == 0 && (n == plays.end() || n->second < REPEAT_CAP) &&
                   shows_named(shown_of(e.clip), first, *subject_words) == 1;
        });
    };

    Json rows = Json::array();
    double t = 0.0;
    std::size_t cur = 0;
    for (std::size_t i = 0; i < segs.size(); ++i) {
        const Segment& g = segs[i];
        if (g.fields < 4) throw std::invalid_argument("a shot segment of fewer than four fields");
        const Json tier = g.fields > 4 && g.tier ? Json(*g.tier) : Json();
        const std::string why = g.fields > 5 ? g.why : "";
        const std::string seg_cls = g.fields > 6 ? g.cls : "";

        std::string clip = detail::rel_to(g.clip, clips_dir);
        if (clip.empty()) clip = fs::path(g.clip).filename().string();
        const TagParts tp = _tag_parts(g.tag);

        std::string subject, card, cls;
        long long chunk = 0;
        if (tp.card) {
            const auto r = row_of.find(*tp.card);
            const Json& row = r != row_of.end() ? *r->second : empty_row;
            subject = text_member(row, "name");
            chunk = chunk_of(row);
            const auto d = dir_at.find(*tp.card);
            card = d != dir_at.end() && !d->second.empty() ? d->second : subject;
            cls = !seg_cls.empty() ? seg_cls : text_member(row, "cls");
            if (cls.empty()) cls = "built";
        } else {
            subject = card = tp.zone;
            cls = !seg_cls.empty() ? seg_cls : "scene";
        }

        // The cues said under the shot: those still running when it starts come back, then every cue that
        // starts before it ends and runs more than the subtitle lead into it.
        const double end = t + g.length;
        while (cur > 0 && cues[cur - 1].end >= t) --cur;
        Json names_card = named ? Json(false) : Json();
        std::vector<std::string> said;
        std::set<std::string> says, says_first;
        for (; cur < cues.size() && cues[cur].start <= end; ++cur) {
            if (cues[cur].end <= t + SRT_LEAD) continue;
            said.push_back(text::strip(cues[cur].text));
            // A cue that starts in the shot's last moment is heard under the next one.
            if (checked && cues[cur].start < end - SRT_LEAD) {
                says.insert(about[cur].subjects.begin(), about[cur].subjects.end());
                says_first.insert(about[cur].first.begin(), about[cur].first.end());
            }
            if (tp.card && named && cur < named->size() && (*named)[cur]) {
                const auto d = dir_at.find(*(*named)[cur]);
                if (d != dir_at.end() && d->second == card) names_card = true;
            }
        }

        const Json stand_in = tp.stand_in ? Json(*tp.stand_in) : Json();
        // Whether the clip shows what the words said under it are about: a shot of something else under
        // them, or of the place where the pool has no clip of it, never counts as showing its subject; nor
        // does one of what the words name beside what they are about first, while the pool holds a clip of
        // that under the repeat cap. Null when they are about nothing named.
        Json shows_said;
        if (!says.empty()) {
            const std::vector<std::string> shown = shown_of(g.clip);
            shows_said = shows_named(shown, says, *subject_words) == 1 &&
                         (says_first.size() == says.size() ||
                          shows_named(shown, says_first, *subject_words) == 1 || !pool_shows(says_first));
        }
        ++plays[g.clip];
        const Json* reg = lookup(registry, clip);
        const Json* judge = lookup(judged, clip);
        // The row's members in their order; appended, as no key repeats.
        Json row = Json::object();
        auto& m = row.get_ref<Json::object_t&>();
        m.reserve(22);
        m.emplace_back("shot", static_cast<long long>(i));
        m.emplace_back("start", round2(t));
        m.emplace_back("length", round2(g.length));
        m.emplace_back("clip", clip);
        m.emplace_back("offset", round2(g.offset));
        m.emplace_back("subject", subject);
        m.emplace_back("chunk", chunk);
        m.emplace_back("zone", !tp.card.has_value());
        m.emplace_back("said", text::join(" ", said));
        m.emplace_back("card", card);
        m.emplace_back("cls", cls);
        m.emplace_back("fit", tier);
        m.emplace_back("fit_why", why);
        m.emplace_back("fit_class", "");  // below, once the row says what the clip shows
        m.emplace_back("stand_in", stand_in);
        m.emplace_back("filler", g.tag.ends_with(":filler"));
        m.emplace_back("folder", first_part(clip));
        m.emplace_back("said_names_card", names_card);
        m.emplace_back("judge", judge && judge->is_string() ? judge->get<std::string>() : "");
        m.emplace_back("belongs", g.fields > 7 && !g.word.empty()
                                      ? g.word
                                      : matchgrade::row_belongs(reg ? *reg : Json()));
        m.emplace_back("passage", g.fields > 8 && g.pas ? Json(*g.pas) : Json());
        // Only where the words are about a subject: a row of a film that names none keeps its 21 members.
        if (!shows_said.is_null()) m.emplace_back("shows_said", shows_said);
        row["fit_class"] = matchgrade::shot_class(row);
        rows.push_back(std::move(row));
        t += g.length;
    }
    return rows;
}

Json _ladder_cards(const Json& rows) {
    const Json& report = _ladder_report();
    const Json* rungs = member(&report, "rungs");
    const Json* folders = member(&report, "folders");
    std::map<std::string, long long> strong;
    for (const auto& [rel, row] : _registry().items()) {
        const matchgrade::Tier tier = matchgrade::row_fit(row).tier;
        if (tier && *tier == 2) ++strong[first_part(rel)];
    }
    Json out = Json::object();
    auto& words = out.get_ref<Json::object_t&>();
    std::set<std::string> seen;
    for (const Json& r : rows) {
        const std::string card = text_member(r, "card");
        if (card.empty() || !seen.insert(card).second) continue;
        const Json* rec = folders && folders->is_object() ? member(folders, card) : nullptr;
        const Json* walked = member(rungs, card);
        std::vector<std::string> tags;
        for (const char* tag : {"a", "p", "b", "c", "z", "zp"}) {
            if (walked && walked->is_object() && walked->contains(tag)) tags.emplace_back(tag);
        }
        const Json* floor = member(rec, "floor");
        const Json* ended = member(rec, "ended");
        const Json* target = member(rec, "target");
        const auto s = strong.find(card);
        words.emplace_back(card, Json{{"strong", s != strong.end() ? s->second : 0},
                                      {"floor", floor ? *floor : Json()},
                                      {"ended", ended && ended->is_boolean() && ended->get<bool>()},
                                      {"rungs", text::join(" ", tags)},
                                      {"target", target ? *target : Json()}});
    }
    return out;
}

Json shot_list_header(const Json& rows, const Json& ladder, const Json& versions,
                      const std::optional<std::string>& registry_path) {
    const Json cards = truthy(ladder) ? ladder : Json::object();
    Json h = matchgrade::shot_report(rows, cards, std::nullopt, std::nullopt,
                                     truthy(versions) ? versions : Json::object());
    h["registry_sha"] = registry_path ? matchgrade::registry_sha(*registry_path) : "";
    const double when = registry_path ? kv::fs::mtime(*registry_path) : -1.0;
    h["registry_mtime"] = when < 0.0 ? 0.0 : when;
    h["ladder"] = cards;
    return h;
}

std::pair<Json, Json> write_shot_list(const CutList& segs, const std::vector<Cue>& cues,
                                      const std::optional<std::vector<MaybeCard>>& named, const Pool* pool) {
    const Module& m = mod();
    const std::string path = m.OUTPUT + "/" + kv::episode_files::SHOT_LIST;
    Json rows = shot_list_rows(
        segs, cues, m.CREATURES, m.CLIPS, named, _judge_sentences(), creature_dir, &_subject_words(),
        [](const std::string& clip) { return _search_subject(clip, false); }, pool);
    Json header =
        shot_list_header(rows, _ladder_cards(rows), matchgrade::versions_on_disk(m.CLIPS), m.REGISTRY);
    try {
        // The list is written whole: a temporary file beside it, then one rename.
        Json doc = Json::object();
        auto& members = doc.get_ref<Json::object_t&>();
        members.emplace_back("version", 2);
        members.emplace_back("matchgrade", std::move(header));
        members.emplace_back("shots", std::move(rows));
        const std::string bytes = matchgrade::shot_list_text(doc);
        header = std::move(members.begin()[1].second);
        rows = std::move(members.begin()[2].second);
        kv::fs::atomic_write(path, bytes);
        detail::say(
            fmt::sprintf("  shot list : %s  (%d shots - which clip plays when, under which sentence, graded)",
                         path, segs.size()));
    } catch (const std::exception& e) {
        detail::say(std::string("  shot list not written: ") + e.what());
        // An earlier film's list would be graded as this one's.
        remove_quietly(path);
        return {Json(), std::move(rows)};
    }
    return {std::move(header), std::move(rows)};
}

std::pair<int, matchgrade::Lines> footage_verdict(const Json& header, const Json& rows,
                                                  const std::string& report_path) {
    const std::string path = report_path.empty() ? mod().REPORT : report_path;
    if (header.is_null()) {
        // An earlier film's report would be read as this one's.
        remove_quietly(path);
        return {0, {"    footage fit: the shot list was not written, so nothing was graded"}};
    }
    try {
        matchgrade::write_report(path, header, rows);
    } catch (const std::exception& e) {
        detail::say(std::string("  footage report not written: ") + e.what());
    }
    return matchgrade::verdict(header);
}

}  // namespace montager
