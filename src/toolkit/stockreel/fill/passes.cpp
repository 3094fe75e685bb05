/*
 * Walks the card rows and then the zones, turning each distinct row into one FillRequest for a
 * fill function that answers with a clip count. Captions are flushed and a progress record is
 * written after every fill, and a raised RATE_LIMITED flag ends the sweep before the next fill.
 * Targets come from the cards and zones, lowered to the cap when a positive floor is given. The
 * two surveys fetch nothing: one sets the clips on disk against those targets, the other looks for
 * folders without a clip of real size. Rows and paths are read from the shared state().
 */
#include "toolkit/stockreel/fill/passes.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <tuple>

#include <fmt/printf.h>

#include "common/text.h"
#include "toolkit/stockreel/judging/captions.h"
#include "toolkit/stockreel/fill/folder_questions.h"
#include "toolkit/stockreel/grades/grades.h"
#include "toolkit/stockreel/judging/judge.h"
#include "toolkit/stockreel/core/lines.h"
#include "toolkit/stockreel/grades/progress.h"
#include "toolkit/stockreel/core/state.h"
#include "toolkit/stockreel/plan/targets.h"

namespace stockreel {

namespace fs = std::filesystem;

namespace {

const std::string RULE(60, '=');

void say(const std::string& line) {
    std::cout << line << std::endl;
}

// The ending is compared in lower case, so "03.MP4" counts too. The length test must come first:
// on a shorter name the unsigned size() - 4 would wrap round and substr would throw.
bool is_mp4(const fs::path& p) {
    const std::string name = p.filename().string();
    return name.size() >= 4 && kv::text::lower(name.substr(name.size() - 4)) == ".mp4";
}

// The ".mp4" entries of a folder of clips/ (more than `over` bytes when given); 0 for a missing folder.
std::int64_t clips_in(const std::string& folder, std::optional<std::int64_t> over = std::nullopt) {
    std::int64_t n = 0;
    std::error_code ec;
    // The error_code forms keep a missing folder from throwing. An error halfway through the
    // listing ends the loop with the count reached so far.
    for (fs::directory_iterator it(state().CLIPS_DIR / folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!is_mp4(it->path())) continue;
        if (over) {
            std::error_code size_ec;
            const auto size = it->file_size(size_ec);
            // The limit is exclusive: a file of exactly `over` bytes is left out, as is one whose
            // size cannot be read.
            if (size_ec || static_cast<std::int64_t>(size) <= *over) continue;
        }
        ++n;
    }
    return n;
}

std::string time_note(const std::string& folder) {
    return _folder_time_note(folder);
}

bool rate_limited() {
    return state().RATE_LIMITED.load();
}

bool scenery_card(const Card& card) {
    return card.ambient || state().EXTRA_SCENERY.count(creature_dir(card)) > 0;
}

}  // namespace

// Without a service the folder is still created, and the answer is the number of clips already in
// it, whatever their size, so a pass can run with no downloader behind it.
std::int64_t fill_folder(const FillRequest& request) {
    if (const Services& s = services(); s.fill_folder) return s.fill_folder(request);
    fs::create_directories(request.d);
    return clips_in(request.d.filename().string());
}

void _pass(const std::string& label, std::optional<std::int64_t> floor_given, const FillFn& fill_given) {
    const FillFn fill = fill_given ? fill_given : FillFn(fill_folder);
    const TargetsKept keep;  // the grades between two fills ask the same targets
    const std::int64_t cap = floor_given.value_or(0);  // 0: no floor
    const bool floor = cap > 0;
    say(RULE);
    say("  " + label);
    say(RULE);
    State& s = state();
    const std::int64_t target = _shown_target();
    const std::int64_t count = static_cast<std::int64_t>(_folder_targets(cap).size());
    // Distinct folders, not fills: two rows that share a folder move the progress on by one.
    std::set<std::string> visited;
    const std::string progress_label = floor ? "coverage pass" : "depth pass";
    if (!floor) {
        // An ordered set, so its first and last elements are the smallest and largest target.
        std::set<std::int64_t> targets;
        for (const Card& card : s.CREATURES) targets.insert(clips_for(card));
        const std::string range =
            targets.empty() ? "-" : fmt::sprintf("%d to %d", *targets.begin(), *targets.rbegin());
        say(fmt::sprintf(
            "  clips per subject: %s - one per %.0f s of the subject's screen time plus one, chunks of "
            "about %.0f s; zones %d each",
            range, SHOT_SECONDS, s.SECONDS_PER_CHUNK, CLIPS_PER_THEME));
    }
    // FillRequest is ordered here by its fields. Rows of one folder with different queries are
    // both filled, while a row that repeats an earlier one in every listed field is skipped.
    std::set<FillRequest, bool (*)(const FillRequest&, const FillRequest&)> filled(
        [](const FillRequest& a, const FillRequest& b) {
            return std::tie(a.d, a.queries, a.target, a.people, a.categories, a.pictured, a.apart, a.must) <
                   std::tie(b.d, b.queries, b.target, b.people, b.categories, b.pictured, b.apart, b.must);
        });
    for (const Card& card : s.CREATURES) {
        if (rate_limited()) break;
        judge_pause("footage");
        const std::string& dir = creature_dir(card);
        FillRequest r;
        r.d = s.CLIPS_DIR / dir;
        r.queries = card.queries;
        if (!s.SCENERY_MUST.empty() && scenery_card(card)) r.must = s.SCENERY_MUST;
        // The cap only lowers a target: with a cap of 3, a card that wants 7 clips asks for 3 and
        // one that wants 2 still asks for 2.
        r.target = floor ? std::min(clips_for(card), cap) : clips_for(card);
        r.people = card.people;
        r.categories = card.categories;
        r.pictured = card.pictured;
        r.apart = card.apart.value_or("");
        // The key holds whether `must` is set, not its words: they are the same for every row.
        FillRequest key = r;
        if (key.must) key.must = std::vector<std::string>{};
        if (filled.count(key)) continue;
        const std::int64_t n = fill(r);
        filled.insert(key);
        _flush_captions();
        visited.insert(dir);
        say(fmt::sprintf("  [%s] %d%s%s", ljust(dir, 26), n, _folder_grade_note(dir), time_note(dir)));
        _write_progress(progress_label, static_cast<std::int64_t>(visited.size()), count, dir, target);
    }
    // The break above leaves only the card loop; this return keeps the zones from being started.
    if (rate_limited()) return;
    std::set<std::pair<std::string, std::vector<std::string>>> zones;
    for (const Theme& zone : s.THEMES) {
        if (rate_limited()) return;
        judge_pause("footage");
        // Name and queries are enough to know a repeated zone, since target and `must` follow from
        // the name and from settings shared by the whole pass.
        if (!zones.insert({zone.name, zone.queries}).second) continue;
        FillRequest r;
        r.d = s.CLIPS_DIR / zone.name;
        r.queries = zone.queries;
        r.target = zone_target(zone.name, cap);
        if (!s.SCENERY_MUST.empty()) r.must = s.SCENERY_MUST;
        const std::int64_t n = fill(r);
        _flush_captions();
        visited.insert(zone.name);
        say(fmt::sprintf("  [%s] %d%s", ljust(zone.name, 26), n, time_note(zone.name)));
        _write_progress(progress_label, static_cast<std::int64_t>(visited.size()), count, zone.name, target);
    }
}

std::vector<ShortFolder> _short_folders(std::optional<std::int64_t> floor_given) {
    const std::int64_t cap = floor_given.value_or(0);  // 0: no floor
    // Keyed by folder, which gives the answer its name order. When several rows share a folder,
    // the last one read sets its target.
    std::map<std::string, std::int64_t> own;
    for (const Card& card : state().CREATURES) own[creature_dir(card)] = clips_for(card);
    for (const Theme& zone : state().THEMES) own[zone.name] = zone_target(zone.name);
    std::vector<ShortFolder> out;
    for (const auto& [name, t] : own) {
        const std::int64_t target = cap > 0 ? std::min(t, cap) : t;
        // Every ".mp4" counts here whatever its size, so a folder of tiny files can reach its
        // target and still be listed by _empty_folders.
        const std::int64_t n = clips_in(name);
        if (n < target) out.emplace_back(name, n, target);
    }
    return out;
}

std::vector<std::string> _empty_folders() {
    std::vector<std::string> names, out;
    for (const Card& card : state().CREATURES) names.push_back(creature_dir(card));
    for (const Theme& zone : state().THEMES) names.push_back(zone.name);
    std::set<std::string> kept;
    // A file of exactly 10,000 bytes does not count as a clip. The insert into `kept` runs only
    // for an empty folder and drops its repeats, leaving the order of `names`.
    for (const auto& name : names)
        if (clips_in(name, 10000) == 0 && kept.insert(name).second) out.push_back(name);
    return out;
}

}  // namespace stockreel
