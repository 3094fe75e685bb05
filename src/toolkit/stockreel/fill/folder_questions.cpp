/*
 * Answers questions about one folder from the shared state: its registry rows, its ended ladder,
 * its card and its walk times. Questions over rows go through one index, rebuilt when the
 * registry's stamp changes. The floor of subject clips follows from the card's class, which in
 * turn follows from the scenery folders and the creature words. Ladder ends from the report are
 * known only after they are loaded into the state, and reading a time note uses it up. The last
 * function hands most of these answers to the services as callbacks.
 */
#include "toolkit/stockreel/fill/folder_questions.h"

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <fmt/printf.h>

#include "common/hash.h"
#include "common/text.h"
#include "toolkit/stockreel/plan/map_tool.h"
#include "toolkit/stockreel/rules/relevance.h"
#include "toolkit/stockreel/core/services.h"
#include "toolkit/stockreel/search/clients.h"
#include "toolkit/stockreel/search/search_cache.h"

namespace stockreel {

using kv::json::Json;
using kv::json::member;
using kv::json::truthy;

namespace {

// The registry's list rows by the folder their key begins with, in registry order, as of one registry stamp:
// every fill asks about its folder, and a walk of every row for each question would cost the whole registry.
struct RowsByFolder {
    std::uint64_t stamp = 0;
    std::unordered_map<std::string, std::vector<const Json*>> rows;
};

// The caller shares ownership of the index, so a rebuild on another thread cannot free it in the
// middle of a walk. The row pointers reach into the registry itself and hold only while its rows
// stay in place.
std::shared_ptr<const RowsByFolder> rows_by_folder() {
    static std::mutex mu;
    static std::shared_ptr<const RowsByFolder> kept;
    std::lock_guard hold(mu);
    const FileInfo& registry = state().FILEINFO;
    if (kept && kept->stamp == registry.stamp()) return kept;
    auto fresh = std::make_shared<RowsByFolder>();
    fresh->stamp = registry.stamp();
    for (const auto& [rel, row] : registry) {
        const auto slash = rel.find('/');
        // A key without a slash belongs to no folder, and a row that is not a list has no slots to
        // read; both stay out of the index.
        if (slash != std::string::npos && row.is_array()) fresh->rows[rel.substr(0, slash)].push_back(&row);
    }
    kept = std::move(fresh);
    return kept;
}

// The rows of one folder: keys "<folder>/...".
template <class F>
void each_row_of(const std::string& folder, F&& f) {
    // The index knows only the part of a key before its first slash, so a nested folder such as
    // "a/b" would never be found there and is matched by prefix over the whole registry instead.
    if (folder.find('/') == std::string::npos) {
        const auto index = rows_by_folder();
        if (const auto it = index->rows.find(folder); it != index->rows.end())
            for (const Json* row : it->second) f(*row);
        return;
    }
    const std::string prefix = folder + "/";
    for (const auto& [rel, row] : state().FILEINFO)
        if (rel.starts_with(prefix) && row.is_array()) f(row);
}

}  // namespace

void runglog_add(RungLog& log, const std::string& folder, const std::string& tag) {
    // A log or folder entry of another type is replaced by an empty object, since the keyed access
    // below needs one; a tag's first count starts from 0.
    if (!log.is_object()) log = Json::object();
    Json& tags = log[folder];
    if (!tags.is_object()) tags = Json::object();
    tags[tag] = tags.value(tag, 0) + 1;
}

// Order and repeats matter, empty phrases do not: "a", "", "b" at version 3 hashes "a|b#L3". With
// the version inside the key, a ladder that ended under another version no longer matches and is
// walked again.
std::string _queries_key(const TextList& queries, int version) {
    TextList phrases;
    for (const auto& q : queries)
        if (!q.empty()) phrases.push_back(q);
    return kv::hash::sha1_hex(kv::text::join("|", phrases) + "#L" + std::to_string(version)).substr(0, 12);
}

bool _ladder_ended(const std::string& folder, const TextList& queries) {
    const auto& ended = state().LADDER_ENDED;
    auto it = ended.find(folder);
    return it != ended.end() && it->second == _queries_key(queries);
}

void _load_ladder_ends() {
    State& s = state();
    const auto parsed = kv::json::try_load(s.LADDER_REPORT, {kv::json::Bom::refuse});
    if (!parsed.ok()) return;
    const Json top = truthy(parsed.value) ? parsed.value : Json::object();
    if (!top.is_object()) return;
    const Json* folders = member(&top, "folders");
    if (!truthy(folders) || !folders->is_object()) return;
    for (const auto& [name, rec] : folders->items()) {
        if (!rec.is_object()) continue;
        const Json* ended = member(&rec, "ended");
        const Json* queries = member(&rec, "queries");
        // Both fields are needed: a folder that did not end, or whose searches are unknown, gets
        // no entry.
        if (!truthy(ended) || !truthy(queries)) continue;
        kv::json::DumpOptions compact;
        compact.separators = std::make_pair(std::string(","), std::string(":"));
        compact.ensure_ascii = false;
        // A string is kept as it stands, to be compared with a key from _queries_key; any other
        // value is kept as its compact JSON text.
        s.LADDER_ENDED[name] = queries->is_string() ? queries->get<std::string>() : kv::json::dumps(*queries, compact);
    }
}

std::set<std::string> _scenery_dirs() {
    const State& s = state();
    std::set<std::string> out(s.EXTRA_SCENERY.begin(), s.EXTRA_SCENERY.end());
    for (const Card& c : s.CREATURES)
        if (c.ambient) out.insert(creature_dir(c));
    return out;
}

std::string _card_class(const std::string& folder, const TextList& own,
                        const std::optional<std::set<std::string>>& scenery) {
    const std::set<std::string> dirs = scenery ? *scenery : _scenery_dirs();
    // Without own words, or in a scenery folder, the subject stays empty and the card is a scene
    // whatever its words say.
    const TextList subject = !own.empty() && !dirs.contains(folder) ? _card_subject(own) : TextList{};
    if (subject.empty()) return "scene";
    std::set<std::string> creatures;
    for (const auto& w : state().CREATURE_WORDS)
        if (!w.empty()) creatures.insert(kv::text::lower(w));
    // One creature word among the subject is enough; the creature words were lowered above because
    // this match is exact.
    for (const auto& w : subject)
        if (creatures.contains(w)) return "creature";
    return "built";
}

int _floor_strong(const std::string& folder, const TextList& own, double target,
                  const std::optional<std::set<std::string>>& scenery) {
    if (target == 0) return 0;
    if (_card_class(folder, own, scenery) == "scene") return 0;
    // The target is cut to a whole number before halving up: 5 gives 3, 8 gives 4, and 1 still
    // gives 2, so the floor can exceed a very small target.
    const long long t = static_cast<long long>(target);
    return static_cast<int>(std::max(2LL, (t + 1) / 2));
}

int _strong_count(const std::string& folder) {
    int n = 0;
    each_row_of(folder, [&](const Json& row) {
        if (row.size() < 10) return;
        const Json& tier = row[9];
        if (tier.is_string() && tier.get<std::string>().empty()) return;
        // A boolean is ruled out before the number is read, so true or false never passes for a
        // grade.
        const auto v = tier.is_boolean() ? std::nullopt : _int_value(&tier);
        if (v && *v >= 2) ++n;
    });
    return n;
}

CountMap _disk_by_search(const std::string& name_of) {
    CountMap out;
    each_row_of(name_of, [&](const Json& row) {
        if (row.size() < 13) return;
        // The second slot is optional: a row of 13 entries has only index 12. A row naming two
        // searches counts for both, so the sums can exceed the number of clips.
        for (std::size_t i : {std::size_t{12}, std::size_t{13}}) {
            if (i >= row.size()) continue;
            const std::string q = row[i].is_string() || row[i].is_number() ? _as_text(&row[i]) : "";
            if (!q.empty()) out.add(q);
        }
    });
    return out;
}

std::string _folder_time_note(const std::string& name_of) {
    auto& seconds = state().FOLDER_SECONDS;
    auto it = seconds.find(name_of);
    if (it == seconds.end()) return "";
    // Copied before the erase, which invalidates the iterator. The entry goes even when the walk
    // was too short to report.
    const WalkSeconds t = it->second;
    seconds.erase(it);
    if (t[0] < 1.0) return "";
    // The looks, t[4], are printed inside the judge's brackets, ahead of the download, t[3], so
    // the arguments do not follow index order.
    return fmt::sprintf(" (%.0f s: search %.0f, judge %.0f (looks %.0f), download %.0f)", t[0], t[1], t[2], t[4], t[3]);
}

void _offer_folder_services() {
    Services& sv = services();
    sv.queries_key = [](const TextList& queries) { return _queries_key(queries); };
    sv.scenery_dirs = [] { return _scenery_dirs(); };
    sv.card_class = [](const std::string& folder, const TextList& own, const std::set<std::string>& scenery) {
        return _card_class(folder, own, scenery);
    };
    sv.floor_strong = [](const std::string& folder, const TextList& own, std::int64_t target,
                         const std::set<std::string>& scenery) -> std::int64_t {
        return _floor_strong(folder, own, static_cast<double>(target), scenery);
    };
    // Hands out the stored key rather than a yes or no, so the caller has to compare it with the
    // key of its own searches; no value means no recorded end.
    sv.ladder_ended = [](const std::string& folder) -> std::optional<std::string> {
        const auto& ended = state().LADDER_ENDED;
        auto it = ended.find(folder);
        return it == ended.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    sv.walked = [](const std::string& folder) {
        const auto& walked = state().WALKED;
        auto it = walked.find(folder);
        return it == walked.end() ? TextList{} : it->second;
    };
    sv.runglog = [] { return state().RUNGLOG; };
}

}  // namespace stockreel
