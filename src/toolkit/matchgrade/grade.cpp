// The grader's paths, strict mode and the grade primitives: a clip's grade from its registry row, the
// montager's orderings, a shot's tier and its word in the report, a card's class and its floor.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <stdexcept>

#include "common/episode_files.h"
#include "common/text.h"
#include "toolkit/common/settings.h"
#include "toolkit/matchgrade/internal.h"

namespace matchgrade {

namespace stdfs = std::filesystem;
using detail::text_of;
using detail::whole_of;

// Each path is worked out on first use and then stays fixed for the process. Since the paths reach
// each other through these functions, it does not matter which is asked for first.
const stdfs::path& EP_DIR() {
    static const stdfs::path dir = toolkit::settings::program_dir();
    return dir;
}
const stdfs::path& CLIPS_DIR() {
    static const stdfs::path dir = EP_DIR() / "clips";
    return dir;
}
const stdfs::path& OUTPUT() {
    static const stdfs::path dir = EP_DIR() / "output";
    return dir;
}
const stdfs::path& REPORT() {
    static const stdfs::path file = OUTPUT() / kv::episode_files::FOOTAGE_REPORT;
    return file;
}
const stdfs::path& SHOT_LIST() {
    static const stdfs::path file = OUTPUT() / kv::episode_files::SHOT_LIST;
    return file;
}
const stdfs::path& REGISTRY() {
    static const stdfs::path file = CLIPS_DIR() / kv::episode_files::REGISTRY;
    return file;
}
const stdfs::path& RULES_APPLIED() {
    static const stdfs::path file = CLIPS_DIR() / kv::episode_files::RULES_APPLIED;
    return file;
}
const stdfs::path& CAPTIONS() {
    static const stdfs::path file = CLIPS_DIR() / kv::episode_files::CAPTIONS;
    return file;
}

// Only a 1, with blanks around it allowed, turns strict mode on; words such as true or yes leave
// it off.
bool strict_from(std::string_view value) {
    return kv::text::strip(value) == "1";
}

namespace {
bool strict_at_start() {
    const char* v = std::getenv(std::string(STRICT_VAR).c_str());
    return strict_from(v ? v : "");
}
}  // namespace

// Set once during static initialisation, so a later change to the environment does not show in it.
const bool STRICT_FIT = strict_at_start();

// Null means unmeasured, but a value that cannot be read throws, so that bad data is not mistaken
// for a missing measurement. A fraction is cut: 2.7 is tier 2.
Tier tier_of(const Json& value) {
    if (value.is_null()) return std::nullopt;
    if (const auto t = whole_of(value)) return t;
    throw std::invalid_argument("a fit tier is no whole number: " + kv::json::dumps(value));
}

// The match is exact, and an unknown class takes the p of the table's second row, so reordering
// READERS_TABLE would change that default.
double p_class(std::string_view cls) {
    for (const auto& row : READERS_TABLE)
        if (row.cls == cls) return row.p;
    return READERS_TABLE[1].p;
}

// Unmeasured sits between accepted and refused: tiers 2, none and 0 rank 0, 1 and 2.
int fit_rank(Tier tier) {
    if (!tier) return 1;
    return *tier >= 1 ? 0 : 2;
}
int fit_rank(const Json& tier) {
    return fit_rank(tier_of(tier));
}

// Reads column 9 as the tier and column 10 as its reason. Unlike tier_of() it never throws over an
// unreadable tier; short rows, empty fields and bad values all give an empty grade.
Grade row_fit(const Json& row) {
    if (!row.is_array() || row.size() <= 9) return {};
    const Json& field = row[9];
    if (field.is_null() || (field.is_string() && field.get_ref<const std::string&>().empty())) return {};
    const auto tier = whole_of(field);
    if (!tier) return {};
    Grade g{tier, ""};
    if (row.size() > 10) {
        const Json& why = row[10];
        g.why = why.is_null() ? "" : text_of(why);
    }
    return g;
}

// Column 11 counts only as yes or no, in any letter case and with blanks around it; everything
// else becomes empty text, which belongs_rank() places in the middle.
std::string row_belongs(const Json& row) {
    if (!row.is_array() || row.size() <= 11) return "";
    const Json& field = row[11];
    const std::string word = kv::text::lower(kv::text::strip(field.is_null() ? "" : text_of(field)));
    return (word == "yes" || word == "no") ? word : "";
}

int belongs_rank(std::string_view word) {
    if (word == "yes") return 0;
    if (word == "no") return 2;
    return 1;
}

// An unmeasured tier is not clean, so callers that filter on this drop such clips together with
// the refused ones.
bool is_clean(Tier tier) {
    return tier && *tier >= 1;
}
bool is_clean(const Json& tier) {
    return is_clean(tier_of(tier));
}
bool is_strong(Tier tier) {
    return tier && *tier >= 2;
}
bool is_strong(const Json& tier) {
    return is_strong(tier_of(tier));
}

Tier shot_tier(Tier tier, const Json& stand_in) {
    if (!tier) return std::nullopt;
    if (kv::json::truthy(stand_in)) return std::min(*tier, 1LL);
    return tier;
}
Tier shot_tier(const Json& tier, const Json& stand_in) {
    return shot_tier(tier_of(tier), stand_in);
}

std::string fit_class(Tier tier, const Json& why, const Json& stand_in) {
    // This is tested before the tier, so an "extend" shot reports no footage whatever grade it
    // carries.
    if (stand_in.is_string() && stand_in.get_ref<const std::string&>() == "extend") return "no footage";
    const Tier t = shot_tier(tier, stand_in);
    if (!t) return "unmeasured";
    if (*t == 0) return "weak";
    if (*t >= 2) return "subject";
    // Tiers 0 and 2 upwards have returned by now, so the reason's first letter decides: a
    // lower-case p means place, anything else or no reason means accepted.
    const std::string w = why.is_null() ? "" : text_of(why);
    return (!w.empty() && w[0] == 'p') ? "place" : "accepted";
}
std::string fit_class(const Json& tier, const Json& why, const Json& stand_in) {
    return fit_class(tier_of(tier), why, stand_in);
}

// The scene flag, or a subject without any non-empty word, settles the class first. Otherwise one
// subject word found among the creature words is enough for "creature"; both sides are
// lower-cased, so Fox matches fox.
std::string card_class(const std::vector<std::string>& own_subject,
                       const std::vector<std::string>& creature_words, bool scene) {
    std::vector<std::string> words;
    for (const auto& w : own_subject)
        if (!w.empty()) words.push_back(kv::text::lower(w));
    if (scene || words.empty()) return "scene";
    std::set<std::string> creatures;
    for (const auto& w : creature_words)
        if (!w.empty()) creatures.insert(kv::text::lower(w));
    for (const auto& w : words)
        if (creatures.count(w)) return "creature";
    return "built";
}

// Half the target, rounded up, but at least 2: a target of 7 needs 4 strong clips, and targets of
// 3 or null need 2. A scene needs none, and its target is not even read.
long long floor_strong(const Json& target, std::string_view cls) {
    if (cls == "scene") return 0;
    double t = 0.0;
    if (kv::json::truthy(target)) {
        const auto r = detail::real_of(target);
        if (!r) throw std::invalid_argument("a clip target is no number: " + kv::json::dumps(target));
        t = *r;
    }
    const double half = std::ceil(t / 2.0);
    // Checked before the cast below, which is undefined for a double outside the integer's range.
    if (!std::isfinite(half) || std::fabs(half) >= 9.2e18)
        throw std::invalid_argument("a clip target is out of range: " + kv::json::dumps(target));
    return std::max(2LL, static_cast<long long>(half));
}

// Presence decides, not value: a "tier" member holding null still wins over "fit", and the shot is
// then unmeasured.
Json shot_fit(const Json& s) {
    if (const Json* t = detail::get(s, "tier")) return *t;
    if (const Json* f = detail::get(s, "fit")) return *f;
    return nullptr;
}

namespace {

Json stand_in_of(const Json& s) {
    const Json* v = detail::get(s, "stand_in");
    return v ? *v : Json(nullptr);
}

}  // namespace

Tier counted_tier(const Json& s) {
    const Tier t = shot_tier(shot_fit(s), stand_in_of(s));
    const Json* shown = detail::get(s, "shows_said");
    // Only an explicit false caps the tier at 1. When "shows_said" is missing or is no boolean,
    // the tier stands.
    if (t && shown && shown->is_boolean() && !shown->get<bool>()) return std::min(*t, 1LL);
    return t;
}

std::string shot_class(const Json& s) {
    return fit_class(counted_tier(s), shot_why(s), stand_in_of(s));
}

Json shot_why(const Json& s) {
    const Json* w = detail::get(s, "why");
    // Here null does fall through to "fit_why", unlike the tier lookup in shot_fit().
    if (w && !w->is_null()) return *w;
    if (const Json* f = detail::get(s, "fit_why")) return *f;
    return "";
}

}  // namespace matchgrade
