// The pool projection: the footage fit a film would get from its pool's grades alone, each planned folder's
// seconds split over its graded clips and read by the readers' expectation of its card's class.

#include <algorithm>
#include <map>

#include <fmt/printf.h>

#include "common/text.h"
#include "toolkit/matchgrade/internal.h"

namespace matchgrade {

namespace {

// How many names of cards without a clip of their subject the line prints.
constexpr std::size_t NAMES_SHOWN = 8;

constexpr std::string_view NOT_MEASURED =
    "footage fit (projected): not measured - the pool is not fetched yet, or holds no graded clip (footage "
    "placed "
    "by hand); the clips stage grades every clip it keeps";

// The three counts nest: a clip of tier 0 raises graded alone, tier 1 graded and clean, tier 2 all
// three. So subject never passes clean, and clean never passes graded.
struct Tally {
    long long graded = 0, clean = 0, subject = 0;
};

}  // namespace

// Weighs each folder by its planned seconds, not by its number of clips. A folder of 10 s with 4
// graded clips, 3 of them clean and 1 of the subject, adds 10 to M, 7.5 * p_class to N and 2.5 to
// S.
Json pool_projection(const Json& files, const FolderSeconds& seconds,
                     const std::map<std::string, std::string>& classes) {
    std::map<std::string, Tally> tally;
    if (files.is_object()) {
        for (const auto& [rel, row] : files.items()) {
            // The key is the text before the first slash, or the whole name when it has none. The
            // entry is made before the tier is read, so a folder of ungraded rows is present with
            // graded 0.
            Tally& t = tally[rel.substr(0, rel.find('/'))];
            const Tier tier = row_fit(row).tier;
            if (!tier) continue;
            t.graded += 1;
            if (*tier >= 1) t.clean += 1;
            if (*tier >= 2) t.subject += 1;
        }
    }

    double T = 0.0;
    for (const auto& entry : seconds) T += entry.second;

    std::vector<const std::pair<std::string, double>*> by_name;
    for (const auto& entry : seconds) by_name.push_back(&entry);
    // Both name lists below come out in name order, whatever order the caller gave. The pointers
    // reach into seconds, which must not change meanwhile.
    std::stable_sort(by_name.begin(), by_name.end(), [](auto* a, auto* b) { return a->first < b->first; });

    double M = 0.0, N = 0.0, S = 0.0;
    long long graded_folders = 0;
    Json no_subject = Json::array();
    Json unmeasured_folders = Json::array();
    for (const auto* entry : by_name) {
        const std::string& folder = entry->first;
        const double sec = entry->second;
        const auto c = classes.find(folder);
        // A folder with no class, or an empty one, counts as a scene and so is never listed as
        // lacking its subject.
        const std::string cls = (c == classes.end() || c->second.empty()) ? "scene" : c->second;
        const auto t = tally.find(folder);
        // Leaving here keeps the divisions below from a zero count and the folder's seconds out of
        // M.
        if (t == tally.end() || t->second.graded == 0) {
            unmeasured_folders.push_back(folder);
            continue;
        }
        const Tally& k = t->second;
        graded_folders += 1;
        const double graded = static_cast<double>(k.graded);
        M += sec;
        N += sec * (static_cast<double>(k.clean) / graded) * p_class(cls);
        S += sec * (static_cast<double>(k.subject) / graded);
        if (cls != "scene" && k.subject == 0) no_subject.push_back(folder);
    }

    Json proj = Json::object();
    // Null rather than 0 when nothing was measured: projection_line reads a fit that is no number
    // as not measured, while 0 would print as a real 0%.
    proj["matchgrade"] = M > 0.0 ? Json(N / M) : Json(nullptr);
    proj["subject"] = M > 0.0 ? Json(S / M) : Json(nullptr);
    proj["seconds"] = T;
    proj["measured"] = M;
    // The share of all planned seconds that has no grade behind it: T 100 and M 80 give 0.2.
    proj["unmeasured"] = T > 0.0 ? Json((T - M) / T) : Json(nullptr);
    proj["no_subject"] = std::move(no_subject);
    proj["unmeasured_folders"] = std::move(unmeasured_folders);
    proj["folders"] = static_cast<long long>(seconds.size());
    proj["graded_folders"] = graded_folders;
    return proj;
}

std::string projection_line(const Json& proj) {
    const Json* fit = detail::get(proj, "matchgrade");
    if (!fit || !fit->is_number()) return std::string(NOT_MEASURED);
    const Json* subject = detail::get(proj, "subject");
    const long long subject_pct =
        subject && subject->is_number() ? pct(subject->get<double>()).value_or(0) : 0;
    std::string line = fmt::sprintf(
        "footage fit (projected from the pool and the plan's screen time): %d%% expected by readers - "
        "subject shown "
        "%d%%",
        pct(fit->get<double>()).value_or(0), subject_pct);
    // The count is of the whole list while the names stop at NAMES_SHOWN: ten cards print as 10,
    // eight names and an ellipsis.
    const Json* thin = detail::get(proj, "no_subject");
    if (thin && thin->is_array() && !thin->empty()) {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < thin->size() && i < NAMES_SHOWN; ++i)
            names.push_back(detail::text_of((*thin)[i]));
        line += fmt::sprintf("; %d card(s) hold no clip of their subject: %s%s", thin->size(),
                             kv::text::join(", ", names), thin->size() > NAMES_SHOWN ? " ..." : "");
    }
    const Json* bare = detail::get(proj, "unmeasured_folders");
    if (bare && bare->is_array() && !bare->empty())
        line += fmt::sprintf("; %d folder(s) not graded", bare->size());
    return line;
}

}  // namespace matchgrade
