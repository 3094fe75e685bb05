// The setup inspection: the graphics card first, then the doctor's own checks called by name, one fix queue,
// and the facts the setup cards show.
#include <cmath>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "common/interrupt.h"
#include "common/text.h"
#include "kvbase/steps.h"
#include "kvbase/steps_servers.h"
#include "kvbase/vram.h"
#include "ui/machine.h"

namespace ui::machine {

namespace config = kvbase::config;
namespace doctor = kvbase::doctor;
namespace vram = kvbase::vram;

const std::vector<std::string> ROUTE_CHECK_NAMES{
    "check_python",   "check_voice_client", "check_ffmpeg", "check_transcriber", "check_voice_server", "check_voice_reference",
    "check_toolkit",  "check_genre",        "check_writer", "check_stock_key",   "check_disk",         "check_write"};

// The first text is the lookup key and must equal a finding's title exactly, case included; the
// second is the name shown and the third the explanation. A title with no entry still gets its
// row, under its own title and with an empty explanation, so a title changed in a check has to be
// changed here too.
const std::vector<Label> LABELS{
    {"C++", "C++", "Runs everything."},
    {"gradio_client", "Speech client", "How the recorders reach the speech engine. Nothing to install for IndexTTS-2.5."},
    {"ffmpeg", "ffmpeg", "Masters the audio, cuts the montage, reads the finished video."},
    {"transcriber", "Transcriber", "Listens back to every chunk. Without it there is no check, only hope."},
    {"voice server", "Speech engine", "Runs on this machine at 127.0.0.1. Records the narration in your narrator's voice."},
    {"narrator voice reference", "Your voice clip", "Your own recording. No installer can fetch this one."},
    {"toolkit", "Episode toolkit", "The per-episode tools a new episode inherits."},
    {"genre profile", "Format",
     "The kind of episode: the rules the footage plan, the chapters and the upload page follow. Sleep documentary unless "
     "you choose another on this page."},
    {"writer", "Script",
     "You attach it on the episode page - your own, or what any AI chat wrote from the generation bible. Nothing to "
     "install and no key."},
    {"stock footage key", "Footage key (Pexels)",
     "One free key from the Pexels web site (www.pexels.com) is needed. The footage itself costs nothing."},
    {"free disk space", "Disk space", "One finished episode is large."},
    {"write permission", "Workspace",
     "Where the episode folders are kept, and whether this program may write there."},
    {"GPU", "GPU",
     "Needed by a speech engine, transcriber or picture model that runs on the card; one that runs on the "
     "processor "
     "needs none."},
};

// The result follows ROUTE_CHECK_NAMES, whatever order the caller's table has. A name with no
// runnable entry in the table is left out without a word, so a misspelt name shows up only as a
// row that never appears.
std::vector<doctor::Check> route_checks(const std::vector<doctor::Check>& checks) {
    std::vector<doctor::Check> out;
    for (const std::string& name : ROUTE_CHECK_NAMES)
        for (const doctor::Check& c : checks)
            if (c.name == name && c.fn != nullptr) {
                out.push_back(c);
                // One entry per name: the first with a function wins, and a later duplicate would
                // otherwise run the check twice and give two rows.
                break;
            }
    return out;
}

// The override is asked first, then the config, and only if neither gives a number is resolve left
// to choose. cfg may be null, and then the config step is skipped.
Json gpu_state(const config::Config* cfg) {
    std::optional<int> forced = vram::override();
    std::string why = "the EPISODE_ENGINES environment variable";
    if (!forced && cfg != nullptr) {
        forced = kvbase::steps::config_engines(*cfg);
        why = "voice.engines in your config";
    }
    // By now why names the last place looked at, even when nothing was found there: with no
    // override and no config number it still says voice.engines. That is why chosen_why below is
    // filled only when source comes back as "forced".
    const auto [probe, engines, source] = vram::resolve(forced);
    Json cards = Json::array();
    for (const vram::Card& c : probe.cards) cards.push_back(Json{{"name", c.name}, {"gb", c.nominal_gb()}});
    const auto gib = probe.gib();
    const auto nominal = probe.nominal_gb();
    // An unread size is sent as null, not as 0, so the page can tell the two apart. The gib figure
    // keeps two decimals: 23.987 becomes 2398.7, then 2399, then 23.99.
    return Json{{"ok", probe.ok},
                {"name", probe.name()},
                {"nominal_gb", nominal ? Json(*nominal) : Json(nullptr)},
                {"gib", gib ? Json(std::nearbyint(*gib * 100.0) / 100.0) : Json(nullptr)},
                {"cards", cards},
                {"reason", probe.reason},
                {"engines", engines},
                {"chosen_by", source},
                {"chosen_why", source == "forced" ? why : ""},
                {"line", vram::line(probe, engines, source)},
                {"ladder", Json::array({Json::array({"12-24 GB", "1 speech engine, which runs the whole pipeline"}),
                                        Json::array({"32 GB and up", "2 speech engines at once"}),
                                        Json::array({"cannot be read", "1 speech engine - the safe answer, never a guess"})})}};
}

// The card as `episode doctor` and `episode setup` say it.
void check_gpu(const config::Config& cfg, std::vector<doctor::Finding>& out) {
    out.push_back(doctor::card_finding(cfg));
}

Json inspect(const core::World& world, const std::vector<doctor::Check>& checks) {
    const config::Config& cfg = world.cfg;
    std::vector<doctor::Finding> findings;
    // The card's finding goes in before any check runs, so the stable sort keeps it ahead of a
    // check's finding with the same order.
    check_gpu(cfg, findings);
    for (const doctor::Check& c : route_checks(checks)) {
        std::string name(c.name);
        // "check_" is six characters, so "check_ffmpeg" becomes "ffmpeg", which is also a title in
        // LABELS; "voice_client" is not one, and a failure there is shown under that bare name.
        if (kv::text::startswith(name, "check_")) name = name.substr(6);
        try {
            c.fn(cfg, findings);
        } catch (const kv::Interrupted&) {
            // This handler has to stand before the std::exception one: an interrupt must end the
            // whole inspection, not be written down as one failed check.
            throw;
        } catch (const std::exception& e) {
            findings.emplace_back(98, name, doctor::MISSING,
                                  std::vector<std::string>{fmt::sprintf("this check could not be run: %s: %s",
                                                                        kvbase::steps::error_kind(e), e.what())},
                                  std::vector<std::string>{}, fmt::sprintf("the %s check itself failed", name));
        }
    }
    // Stable, so findings with equal order stay in the order the checks ran and the page does not
    // reshuffle between two inspections.
    std::stable_sort(findings.begin(), findings.end(),
                     [](const doctor::Finding& a, const doctor::Finding& b) { return a.order < b.order; });
    Json rows = Json::array(), todo = Json::array();
    for (const doctor::Finding& f : findings) {
        std::string label = f.title, why;
        for (const Label& l : LABELS)
            if (l.title == f.title) {
                label = l.label;
                why = l.why;
            }
        rows.push_back(Json{{"key", f.title},
                            {"label", label},
                            {"why", why},
                            {"status", f.status},
                            {"details", f.details},
                            {"fix", f.fix},
                            {"short", f.short_}});
        // Only MISSING holds up ready; a finding with another status is shown in the rows but asks
        // for nothing here.
        if (f.status == doctor::MISSING) todo.push_back(Json{{"label", label}, {"short", f.short_}});
    }
    return Json{{"checks", rows},
                {"ready", todo.empty()},
                {"todo", todo},
                {"config_path", world.config_path},
                {"config_exists", world.config_exists},
                {"workspace", world.workspace()},
                {"voice_clip", kv::text::strip(cfg.get_text("voice.reference"))},
                {"gpu", gpu_state(&cfg)},
                {"genre", world.genre_name},
                {"key_file", key_file_path(world)},
                {"key_present", read_key_state(world)},
                {"key_problem", key_problem(world)},
                {"signup_url", PEXELS_SIGNUP},
                {"keys", key_states(world)},
                {"problems", world.problems},
                {"update", update_state(&cfg)}};
}

}  // namespace ui::machine
