/*
 * Counts the registry's rows by folder and tier, then turns each folder's tally into a record by
 * joining it with the run's targets, the folder plan and the answers of the services table. The
 * counts are cached under the registry's stamp, while the plan and the records are made anew on
 * every _pool_grades call. The folder note and the fit line both build on those records; the fit
 * line adds screen seconds and the script reading. Failures are caught around the step that can be
 * left out, and kv::Interrupted is rethrown at each such place.
 */
#include "toolkit/stockreel/grades/grades.h"

#include <algorithm>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>
#include <unordered_map>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "common/interrupt.h"
#include "kvbase/english.h"
#include "toolkit/common/language.h"
#include "toolkit/matchgrade/matchgrade.h"
#include "toolkit/stockreel/rules/folders.h"
#include "toolkit/stockreel/rules/query_words.h"
#include "toolkit/stockreel/core/services.h"
#include "toolkit/stockreel/core/state.h"
#include "toolkit/stockreel/core/values.h"

namespace stockreel {

namespace {

// The folder filler's answers, each with the plain answer of a run that has no filler.
std::string queries_key(const std::vector<std::string>& queries) {
    const Services& s = services();
    return s.queries_key ? s.queries_key(queries) : std::string();
}
std::set<std::string> scenery_dirs() {
    const Services& s = services();
    return s.scenery_dirs ? s.scenery_dirs() : std::set<std::string>{};
}
std::string card_class(const std::string& folder, const TextList& own, const std::set<std::string>& scenery) {
    const Services& s = services();
    return s.card_class ? s.card_class(folder, own, scenery) : std::string("scene");
}
std::int64_t floor_strong(const std::string& folder, const TextList& own, std::int64_t target,
                          const std::set<std::string>& scenery) {
    const Services& s = services();
    // A floor of 0 keeps the folder off the thin list and its note empty.
    return s.floor_strong ? s.floor_strong(folder, own, target, scenery) : 0;
}
std::string ended_key(const std::string& folder) {
    const Services& s = services();
    if (!s.ladder_ended) return {};
    // A missing service and a folder with no stored key both answer "", which _pool_grades reads
    // as not ended.
    return s.ladder_ended(folder).value_or("");
}
std::string walked_text(const std::string& folder) {
    const Services& s = services();
    if (!s.walked) return {};
    std::string out;
    for (const auto& tag : s.walked(folder)) {
        if (!out.empty()) out += ' ';
        out += tag;
    }
    return out;
}

std::string_view folder_of(std::string_view rel) {
    const auto slash = rel.find('/');
    // "lion/a.mp4" counts under "lion"; a path with no slash is its own folder. The view points
    // into rel's text and lives no longer than it.
    return slash == std::string_view::npos ? rel : rel.substr(0, slash);
}

struct Tally {
    std::int64_t clips = 0, strong = 0, graded = 0;
};

// The registry's rows counted by folder and by tier: the pool's totals and each folder's tally.
struct RowCounts {
    std::int64_t clips = 0, graded = 0, clean = 0, strong = 0;
    std::map<std::string, Tally, std::less<>> tally;
};

RowCounts count_rows(const FileInfo& rows) {
    RowCounts c;
    for (const auto& [rel, row] : rows) {
        const std::string_view folder = folder_of(rel);
        // The map's transparent comparison takes the view as it is, so a string is made just for a
        // folder's first row.
        auto at = c.tally.find(folder);
        if (at == c.tally.end()) at = c.tally.emplace(std::string(folder), Tally{}).first;
        Tally& t = at->second;
        ++c.clips;
        ++t.clips;
        const auto tier = _row_tier(row);
        // An ungraded row counts as a clip and nothing more. The tiers nest: rows with no tier, 0,
        // 1 and 2 give 4 clips, 3 graded, 2 clean and 1 strong.
        if (!tier) continue;
        ++c.graded;
        ++t.graded;
        if (*tier >= 1) ++c.clean;
        if (*tier >= 2) {
            ++c.strong;
            ++t.strong;
        }
    }
    return c;
}

// Every fill grades the pool twice and the progress record once more, each over every registry row; the
// counts stand as long as the registry keeps its stamp, which moves on every change to it.
std::shared_ptr<const RowCounts> row_counts() {
    static std::mutex mu;
    static std::uint64_t counted = 0;
    static std::shared_ptr<const RowCounts> kept;
    std::lock_guard hold(mu);
    const FileInfo& rows = state().FILEINFO;
    // The null test covers the first call, when counted, still 0, could equal the stamp. A recount
    // makes a new object, so a caller still holding the previous counts keeps them unchanged.
    if (!kept || counted != rows.stamp()) {
        kept = std::make_shared<const RowCounts>(count_rows(rows));
        counted = rows.stamp();
    }
    return kept;
}

struct Plan {
    std::unordered_map<std::string, TextList> own;  // by the folder's first card
    std::unordered_map<std::string, std::string> key;
};

Plan plan_of_folders() {
    Plan plan;
    for (const Card& card : state().CREATURES) {
        try {
            const std::string& dir = creature_dir(card);
            // The first card of a folder to get a key decides both maps. own is filled before the
            // key, and the right side of the key's assignment runs first, so a throw there leaves
            // the own words but no empty key, and a later card of the same folder is tried.
            if (plan.key.count(dir)) continue;
            plan.own[dir] = subject_words(card.queries);
            plan.key[dir] = queries_key(card.queries);
        } catch (const kv::Interrupted&) {
            // Rethrown ahead of the general handler so that Ctrl+C leaves the call instead of
            // passing for an unreadable card.
            throw;
        } catch (const std::exception&) {
            // A card whose words cannot be read gives its folder no present key.
        }
    }
    for (const Theme& zone : state().THEMES) {
        try {
            // A zone sharing its name with a card's folder does not replace the card's key.
            if (!plan.key.count(zone.name)) plan.key[zone.name] = queries_key(zone.queries);
        } catch (const kv::Interrupted&) {
            throw;
        } catch (const std::exception&) {
        }
    }
    return plan;
}

TargetMap run_targets() {
    try {
        return _folder_targets();
    } catch (const kv::Interrupted&) {
        throw;
    } catch (const std::exception&) {
        return {};  // every folder then reads as one the plan no longer wants
    }
}

}  // namespace

// A binary search, so folders must stay ascending by name, as _pool_grades leaves it by walking an
// ordered map. The pointer is into this object and dies with it or when folders changes.
const FolderGrade* PoolGrades::find(const std::string& folder) const {
    const auto it =
        std::lower_bound(folders.begin(), folders.end(), folder,
                         [](const auto& entry, const std::string& name) { return entry.first < name; });
    return it != folders.end() && it->first == folder ? &it->second : nullptr;
}

std::optional<std::int64_t> _row_tier(const Json& row) {
    if (!row.is_array() || row.size() < 10) return std::nullopt;
    const Json& v = row[9];
    if (v.is_string() && v.get_ref<const std::string&>().empty()) return std::nullopt;
    return python_int(v);
}

PoolGrades _pool_grades(const std::optional<TargetMap>& given) {
    PoolGrades g;
    const TargetMap targets = given ? *given : run_targets();
    // The keys are views into targets, which has to outlive this map.
    std::unordered_map<std::string_view, std::int64_t> target_of;
    for (const auto& [name, n] : targets) target_of.emplace(name, n);
    // If the scenery lookup fails, the set stays empty and the grading goes on.
    std::set<std::string> scenery;
    try {
        scenery = scenery_dirs();
    } catch (const kv::Interrupted&) {
        throw;
    } catch (const std::exception&) {
    }
    const Plan plan = plan_of_folders();

    const std::shared_ptr<const RowCounts> counted = row_counts();
    g.clips = counted->clips;
    g.graded = counted->graded;
    g.clean = counted->clean;
    g.strong = counted->strong;

    for (const auto& [folder, t] : counted->tally) {
        try {
            FolderGrade f;
            f.clips = t.clips;
            f.strong = t.strong;
            f.graded = t.graded;
            TextList own;
            if (const auto it = plan.own.find(folder); it != plan.own.end()) own = it->second;
            // Zones have no entry of their own in plan.own, and a card may have yielded no words;
            // both ask _own_words_of.
            if (own.empty()) own = _own_words_of(folder);
            f.cls = card_class(folder, own, scenery);
            if (const auto it = target_of.find(folder); it != target_of.end()) f.target = it->second;
            f.floor = floor_strong(folder, own, f.target, scenery);
            f.queries = ended_key(folder);
            const auto key = plan.key.find(folder);
            // A stored key counts just while it equals the key of the folder's present searches:
            // once the searches change, queries still shows the old key but ended turns false. A
            // folder outside the plan is not ended either.
            f.ended = !f.queries.empty() && key != plan.key.end() && f.queries == key->second;
            f.walked = walked_text(folder);
            // Worked out before f is moved into folders on the next line. With floor 5, strong 3
            // and graded 9 the folder is thin; with graded 0 it is not, since nothing in it has
            // been measured.
            const bool thin = f.floor > 0 && f.graded > 0 && f.strong < f.floor;
            g.folders.emplace_back(folder, std::move(f));
            if (thin) g.thin.push_back(folder);
        } catch (const kv::Interrupted&) {
            throw;
        } catch (const std::exception&) {
            // This folder has no record; every other folder still has its own.
        }
    }
    return g;
}

Json folder_grade_json(const FolderGrade& f) {
    return Json{{"clips", f.clips}, {"strong", f.strong},   {"graded", f.graded},
                {"floor", f.floor}, {"cls", f.cls},         {"target", f.target},
                {"ended", f.ended}, {"queries", f.queries}, {"walked", f.walked}};
}

Json folders_json(const PoolGrades& g) {
    Json out = Json::object();
    for (const auto& [name, f] : g.folders) out[name] = folder_grade_json(f);
    return out;
}

std::string _folder_grade_note(const std::string& folder) {
    try {
        const PoolGrades g = _pool_grades();
        const FolderGrade* f = g.find(folder);
        if (!f || f->floor == 0 || f->graded == 0) return {};
        // Strong 3, floor 5 and graded 9 read " (3 of its subject, 5 wanted; 6 the place's film)";
        // clips without a tier are in none of the numbers.
        std::string note = fmt::sprintf(" (%d of its subject, %d wanted; %d the place's film)", f->strong,
                                        f->floor, f->graded - f->strong);
        if (f->strong < f->floor && !f->walked.empty()) note += fmt::sprintf(" - rungs %s walked", f->walked);
        return note;
    } catch (const kv::Interrupted&) {
        throw;
    } catch (const std::exception&) {
        return {};
    }
}

std::vector<std::pair<std::string, double>> _pool_seconds() {
    const State& s = state();
    std::unordered_map<std::string_view, std::int64_t> chunks;
    for (const auto& [dir, n] : s.SPAN_CHUNKS) chunks.emplace(dir, n);
    std::vector<std::pair<std::string, double>> seconds;
    std::set<std::string, std::less<>> seen;
    for (const Card& card : s.CREATURES) {
        const std::string& dir = creature_dir(card);
        if (!seen.insert(dir).second) continue;
        const auto it = chunks.find(dir);
        // At 4 seconds a chunk, a folder on 3 chunks gets 12 and one the map lacks gets 4.
        const double n = it == chunks.end() ? 1.0 : static_cast<double>(it->second);
        seconds.emplace_back(dir, n * s.SECONDS_PER_CHUNK);
    }
    return seconds;
}

namespace {

// The screen seconds of the script's sentences by the one reading of the script: all of them, those about a
// thing, and those about a thing some clean clip of `files` shows (a chunk's seconds shared by its
// sentences). None without the plan's script.
struct ReadSeconds {
    double all = 0.0, about = 0.0, shown = 0.0;
};
ReadSeconds read_seconds(const Json& files) {
    const State& s = state();
    const kvbase::english::Reading reading = kvbase::english::load_or_make(s.EP_DIR / "plan");
    ReadSeconds out;
    std::set<std::string> things;
    std::map<long, int> per_chunk;
    for (const auto& sentence : reading.sentences) {
        things.insert(sentence.about.begin(), sentence.about.end());
        ++per_chunk[sentence.chunk];
    }
    std::set<std::string> pooled;
    for (const auto& [rel, row] : files.items()) {
        const matchgrade::Tier tier = matchgrade::row_fit(row).tier;
        // Just clean clips count, and field 12 must hold text, so a row shorter than 13 fields is
        // passed over.
        if (!tier || *tier < 1 || !row.is_array() || row.size() <= 12 || !row[12].is_string()) continue;
        const Json* caption = kv::json::member(kv::json::member(&s.CAPTIONS, rel), "desc");
        for (const std::string& t :
             matchgrade::things_shown(caption && caption->is_string() ? caption->get<std::string>() : "",
                                      row[12].get<std::string>(), things))
            pooled.insert(t);
    }
    for (const auto& sentence : reading.sentences) {
        // A chunk's seconds are split evenly: 6 seconds over 3 sentences give 2 each. The first
        // loop counted every sentence, so the divisor is at least 1.
        const double sec = s.SECONDS_PER_CHUNK / per_chunk[sentence.chunk];
        out.all += sec;
        if (sentence.about.empty()) continue;
        out.about += sec;
        // One pooled thing is enough for the sentence's whole share to count as shown.
        if (std::any_of(sentence.about.begin(), sentence.about.end(),
                        [&](const std::string& t) { return pooled.count(t) != 0; }))
            out.shown += sec;
    }
    return out;
}

}  // namespace

// Projects the fit from a copy of the registry, the folders' seconds and their classes, then
// brings in the script's seconds before the percentages are read.
std::string _pool_fit_line(const std::optional<PoolGrades>& given) {
    try {
        if (toolkit::left_out("matchgrade")) return {};
        const PoolGrades g = given ? *given : _pool_grades();
        const matchgrade::FolderSeconds seconds = _pool_seconds();
        const State& s = state();
        std::map<std::string, std::string> classes;
        for (const auto& [name, f] : g.folders) classes[name] = f.cls.empty() ? "scene" : f.cls;
        Json files = Json::object();
        for (const auto& [rel, row] : s.FILEINFO) files[rel] = row;
        Json proj = matchgrade::pool_projection(files, seconds, classes);
        // The subject shown is counted as the film's shot list counts it: by what the sentences are about.
        const ReadSeconds read = read_seconds(files);
        // Done before any pointer into proj is taken, since changing the object could leave such
        // pointers dangling.
        matchgrade::count_by_reading(proj, read.about, read.shown, read.all);
        const Json* fit = kv::json::member(&proj, "matchgrade");
        if (!fit || !fit->is_number()) return {};
        const Json* subject = kv::json::member(&proj, "subject");
        const auto share = [](const Json* v) {
            // A value that is missing or no number prints as 0%.
            return v && v->is_number() ? matchgrade::pct(v->get<double>()).value_or(0) : 0LL;
        };
        std::string line = fmt::sprintf(
            "footage fit of the pool (projected from the plan's screen time): %d%% expected by readers - "
            "subject "
            "shown %d%%",
            share(fit), share(subject));
        const Json* none = kv::json::member(&proj, "no_subject");
        if (none && none->is_array() && !none->empty()) {
            std::string names;
            // At most eight names are listed while the count stays whole: ten folders print 10,
            // eight names and " ...".
            for (std::size_t i = 0; i < none->size() && i < 8; ++i) {
                if (i) names += ", ";
                names += (*none)[i].is_string() ? (*none)[i].get<std::string>() : (*none)[i].dump();
            }
            line += fmt::sprintf("; %d card(s) hold no clip of their subject: %s%s", none->size(), names,
                                 none->size() > 8 ? " ..." : "");
        }
        const Json* unmeasured = kv::json::member(&proj, "unmeasured_folders");
        if (unmeasured && unmeasured->is_array() && !unmeasured->empty())
            line += fmt::sprintf("; %d folder(s) not graded", unmeasured->size());
        return line;
    } catch (const kv::Interrupted&) {
        throw;
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace stockreel
