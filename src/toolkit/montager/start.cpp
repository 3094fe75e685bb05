/*
 * Prepares the state the rest of the montager works from and answers which zone a chunk falls in.
 * start_up() fills a Module in order: language, card list, grader check, settings, paths, zones,
 * tool lookup and card gate. Only at the end does it hand the Module to holder(), and from then on
 * mod() gives it to the other montager code. Card lists, graders and zone lists that cannot be
 * used end the start with a Stop. start_up() must therefore finish before zone_for_chunk() or
 * anything else that goes through mod().
 */
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "common/episode_files.h"
#include "common/fs.h"
#include "common/text.h"
#include "kvbase/names.h"
#include "toolkit/common/card.h"
#include "toolkit/common/cleanup.h"
#include "toolkit/common/language.h"
#include "toolkit/common/settings.h"
#include "toolkit/common/visual_map.h"
#include "toolkit/montager/montager.h"
#include "toolkit/stampvars/stampvars.h"
#include "toolkit/submend/settings.h"

namespace montager {
namespace fs = std::filesystem;

namespace {

// The single Module lives in this function's static pointer, so start_up(), mod() and _reset() all
// work on the same one. The pointer is null before the first completed start_up() and again after
// _reset().
std::unique_ptr<Module>& holder() {
    static std::unique_ptr<Module> m;
    return m;
}

std::string join(const std::string& a, std::string_view b) {
    return a + "/" + std::string(b);
}

// An unset variable and one set to nothing both come back as "", because building a std::string
// from a null pointer is not allowed.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Why a zone list cannot be used, "" when it can; fills `out` when it can.
std::string zones_problem(const Json& v, std::vector<Zone>& out) {
    if (!v.is_array()) return "is not a list";
    if (v.empty()) return "is an empty list";
    // Zones are gathered in a local list and moved to `out` only after the last one passes, so a
    // refusal halfway leaves the caller's list as it was.
    std::vector<Zone> zones;
    for (std::size_t i = 0; i < v.size(); ++i) {
        // Counted from 1 for the reader of the message: index 0 is reported as "zone 1".
        const std::string at = "zone " + std::to_string(i + 1);
        const Json& z = v[i];
        if (!z.is_object()) return at + " is not an object";
        const Json* name = kv::json::member(&z, "name");
        if (!name || !name->is_string()) return at + " has no \"name\" text";
        if (std::string why = kvbase::names::folder_name_problem(name->get<std::string>()); !why.empty())
            return at + ": \"name\" " + kv::json::dumps(*name) + " cannot be a folder name: " + why;
        const Json* start = kv::json::member(&z, "start");
        // A missing "start" and one that is not a whole number both end as an empty optional, so
        // one message covers the two cases.
        const auto whole = start ? toolkit::visual_map::whole_number(*start) : std::nullopt;
        if (!whole) return at + ": \"start\" is not a whole number";
        zones.push_back({name->get<std::string>(), *whole});
    }
    out = std::move(zones);
    return "";
}

}  // namespace

// Parses the compiled-in zone text through the same checks as a stamped list. A failure here is a
// logic_error and not a Stop, since the text is part of the program and no episode file can cause
// it.
std::vector<Zone> builtin_themes() {
    std::string_view text = BUILTIN_THEMES;
    // Drops the "THEMES = " label, nine characters, so that the parser starts at the opening
    // bracket of the list. The table's text must keep a '[' for this to work.
    text.remove_prefix(text.find('['));
    std::vector<Zone> zones;
    if (std::string why = zones_problem(kv::json::parse(text), zones); !why.empty())
        throw std::logic_error("the built-in zones " + why);
    return zones;
}

// The reference stays good only until _reset() or a later completed start_up() destroys this
// Module, so it should not be kept across either.
Module& mod() {
    if (!holder()) throw std::logic_error("the montager has not started");
    return *holder();
}

// Destroying the Module also drops the answers cached in it, such as SUBJECTS, SHOWN and
// CUE_ABOUT, so they are worked out again after the next start_up().
void _reset() {
    holder().reset();
}

std::string creature_dir(const Json& row) {
    return toolkit::visual_map::creature_dir(row);
}

// The last zone whose start is not beyond the chunk wins. With the built-in list, chunk 40 passes
// starts 1, 24 and 36, stops at 55 and gives "open_flood_night". A chunk before the first start,
// such as 0, still gets the first zone's name. The early stop relies on starts in ascending order.
std::string zone_for_chunk(long long ch) {
    const auto& themes = mod().THEMES;
    // front() needs at least one zone, which holds because zones_problem() refuses an empty list.
    std::string answer = themes.front().name;
    for (const Zone& z : themes) {
        if (z.start > ch) break;
        answer = z.name;
    }
    return answer;
}

void start_up(const fs::path& ep_dir_in) {
    using toolkit::cleanup::Stop;
    // Filled aside and published on the last line, so a Stop on the way leaves holder() as it was.
    // Until then mod() must not be called from here, as it would throw or return the Module of an
    // earlier start.
    auto m = std::make_unique<Module>();

    // 1. The language record first, so the repair branch's noise limit follows the narration's language.
    const fs::path ep_dir = fs::absolute(ep_dir_in).lexically_normal();
    std::string ep = ep_dir.string();
    while (ep.size() > 1 && ep.back() == '/') ep.pop_back();
    toolkit::set_language(toolkit::language_at_start());

    // 2. The card list: nothing else is read when it cannot be used.
    std::optional<long long> episode;
    // Only a CardListError becomes a Stop naming the episode; other exceptions pass through
    // unchanged. `episode` is declared outside the block because the zone message further down
    // needs it too.
    try {
        m->CREATURES = toolkit::visual_map::read_cards(ep_dir / toolkit::visual_map::MAP_FILE, &episode);
    } catch (const toolkit::visual_map::CardListError& e) {
        const std::string n = toolkit::visual_map::episode_label(ep_dir, episode);
        throw Stop("the card list of episode " + n + " cannot be read",
                   std::string(toolkit::visual_map::MAP_FILE) + " " + e.what(),
                   "episode build " + n + "   - the build writes the card list again");
    }

    // 3. The grader.
    if (toolkit::left_out("matchgrade"))
        throw Stop("matchgrade is not beside this script, so the montage cannot grade its footage.",
                   "this folder was built before the footage-fit verify (1.3.70) and the tools were not "
                   "installed again.",
                   "press Run (the build step installs the tools again), or copy matchgrade from "
                   "program/toolkit into this folder.");

    // 4-7. Constants are the header's; the folder, the stamped values and the settings lookup.
    m->EP_DIR = ep;
    m->OUTPUT = join(ep, "output");
    // Remembers whether the stamped values can be read at all; when they cannot, the zone step
    // below keeps the built-in list.
    m->stampvars = !toolkit::left_out("stampvars");
    submend::set_settings(submend::load(ep));

    // 8. Paths; the narration is the master only when it is there now.
    m->CLIPS = join(ep, "clips");
    const std::string master = join(m->OUTPUT, kv::episode_files::MASTER_WAV);
    // Decided once, here: a master file that appears after the start does not change AUDIO for
    // this run.
    m->AUDIO = kv::fs::is_file(master) ? master : join(m->OUTPUT, kv::episode_files::FINAL_WAV);
    m->TMP = join(m->OUTPUT, "_segments");
    m->FINAL = join(m->OUTPUT, kv::episode_files::VIDEO);
    m->REGISTRY = join(m->CLIPS, kv::episode_files::REGISTRY);
    m->REPORT = join(m->OUTPUT, kv::episode_files::FOOTAGE_REPORT);

    // 9-10. The zones: the built-in list, or the stamped one whole.
    m->THEMES = builtin_themes();
    // THEMES already holds the built-in zones, so an absent or null "ASSEMBLE_THEMES" simply
    // leaves them. A usable stamped list replaces them whole, never merged zone by zone, and an
    // unusable one stops the start instead of falling back.
    if (m->stampvars) {
        const Json& vars = stampvars::episode_vars(ep_dir);
        if (const Json* stamped = kv::json::member(&vars, "ASSEMBLE_THEMES"); stamped && !stamped->is_null()) {
            if (std::string why = zones_problem(*stamped, m->THEMES); !why.empty()) {
                const std::string n = toolkit::visual_map::episode_label(ep_dir, episode);
                throw Stop("the zones stamped into episode " + n + " cannot be read",
                           std::string(stampvars::VARS_FILE) + " \"ASSEMBLE_THEMES\" " + why,
                           "episode build " + n + "   - the build stamps the zones again");
            }
        }
    }

    // 11. ffprobe is only looked for here, never run.
    m->FFPROBE = toolkit::settings::kv_setting(ep_dir, "EPISODE_FFPROBE", "@@EPISODE_FFPROBE@@", "ffprobe",
                                               "ffprobe", true, false);

    // 12. The encoder stays unset until the run sets it up.
    m->SRT_DIR = join(m->OUTPUT, "_srt");

    // 13-14. The card gate and the picture judge, read once.
    m->GPU_GATE = toolkit::card::gate_file();
    m->GPU_NAME = toolkit::card::gate_name();
    // A launcher variable holding only blanks counts as not set, so the picture judge stays off.
    m->FILM_JUDGE = !kv::text::strip(env("EPISODE_VISION_LAUNCHER")).empty();

    // Publishes the finished Module and destroys the one from an earlier start, if there was one.
    holder() = std::move(m);
}

}  // namespace montager
