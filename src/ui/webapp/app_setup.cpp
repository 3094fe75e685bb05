// The application object's update, quit and restart, the uninstall card and the Setup card's installer: the
// update and the installer are exclusive jobs the page follows; quit and restart only raise the flags the
// start-up's watcher acts on; the uninstall asks the install root's own uninstaller.
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include <fmt/format.h>

#include "common/fs.h"
#include "common/proc.h"
#include "common/text.h"
#include "kvbase/config.h"
#include "kvbase/finished.h"
#include "kvbase/update.h"
#include "ui/machine.h"
#include "ui/webapp.h"

namespace ui::webapp {

namespace fs = std::filesystem;

namespace {

// Answers "" for a value that is no object, a missing key or a value that is no string, so callers
// may hand in a null failure or a partial state without testing it first.
std::string text_at(const Json& j, const char* key) {
    return j.is_object() && j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : std::string();
}

// The next step shown whenever the runner hands back no job, whichever of the jobs here was asked
// for.
const char* const WAIT_FOR_IT = "wait for the running job to finish, or stop it";

// The uninstaller refused to start the removal; its one line says why.
struct LaunchError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One run of the uninstaller: its standard output. A failure of any other kind than the removal's refusal
// is a fault of the request (the crash answer), and the interface stays open.
std::string run_uninstaller(const App::Uninstaller& u, const std::vector<std::string>& args) {
    // The args must not be empty: args[0] is the uninstaller's action, and the failure messages
    // and the refusal test below both read it.
    std::vector<std::string> argv{u.program};
    argv.insert(argv.end(), args.begin(), args.end());
    kv::proc::Options o;
    o.output = kv::proc::Output::Separate;
    o.interruptible = false;
    kv::proc::Completed ran;
    try {
        // The limit is counted afresh for each run, so a request that runs the uninstaller several
        // times can last longer than UNINSTALLER_WAIT in all.
        ran = kv::proc::run(argv, o, kv::proc::after(App::UNINSTALLER_WAIT));
    } catch (const kv::proc::StartError& e) {
        throw std::runtime_error(fmt::format("the uninstaller could not be started: {}", e.what()));
    }
    if (ran.timed_out)
        throw std::runtime_error(fmt::format("the uninstaller's {} took longer than {} seconds", args[0],
                                             App::UNINSTALLER_WAIT));
    // Status 3 is a refusal only for "launch"; from "plan" it falls through to the general failure
    // below. This test has to come before that one, or uninstall() would never see the LaunchError
    // it turns into a Problem.
    if (ran.code == 3 && args[0] == "launch") throw LaunchError(kv::text::strip(ran.output));
    if (ran.code != 0)
        throw std::runtime_error(fmt::format("the uninstaller's {} ended with status {}: {}", args[0], ran.code,
                                             kv::text::strip(ran.output)));
    return ran.output;
}

unsigned long long whole_number_of(const std::string& output, const std::string& what) {
    const std::string text = kv::text::strip(output);
    // Nineteen digits are at most 9999999999999999999, below the 18446744073709551615 that 64 bits
    // hold, so stoull cannot overflow. The digits-only test also turns away "-5", which stoull
    // would accept and wrap round.
    if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos)
        throw std::runtime_error(fmt::format("the uninstaller's {} gave no byte count: {}", what, text));
    return std::stoull(text);
}

}  // namespace

std::shared_ptr<ui::jobs::Job> started_or_problem(std::pair<std::shared_ptr<ui::jobs::Job>, std::string> started,
                                                  const std::string& what) {
    // The pair has three outcomes: no job means the runner refused, a job whose start failed
    // carries its own explanation, and any other job is handed on, even if it has already ended.
    auto& [job, refusal] = started;
    if (!job) throw Problem(what, refusal, WAIT_FOR_IT);
    // Only a child that could not be started is a failed start: one that ran and ended is a job.
    if (job->start_failed()) {
        // The failure's "next" becomes the Problem's fix. The caller's sentence stands in only
        // when the failure has no "what" of its own.
        const Json failure = job->field("failure");
        const std::string own = text_at(failure, "what");
        throw Problem(own.empty() ? what : own, text_at(failure, "why"), text_at(failure, "next"));
    }
    return job;
}

Json App::update() {
    const ui::core::World w = world();
    const Json state = machine::update_state(&w.cfg, true);
    // A missing "enabled" or "newer" counts as false, so an incomplete state ends in a Problem and
    // starts no job.
    if (!state.value("enabled", false))
        throw Problem(
            "this copy cannot check for updates", text_at(state, "reason"),
            fmt::format("download the newest zip from your receipt link and copy it over the folder ({})",
                        kvbase::update::BY_HAND_SECTION));
    if (!state.value("newer", false))
        throw Problem("you have the newest version",
                      fmt::format("this is version {}", state.contains("current") ? text_at(state, "current") : "?"),
                      "nothing to do");
    // Stays "" when the state names no latest version; the page still gets the key, and the title
    // below then speaks of the newest version.
    const std::string latest = text_at(state, "latest");
    const auto argv = ui::jobs::episode_command("update", 0, {"--yes"}, w.config_path);
    const std::string title =
        state.contains("latest") ? fmt::format("updating to {}", latest) : "updating to the newest version";
    const auto job = started_or_problem(
        runner->start("update", argv, ui::core::PRODUCT_DIR(), 0, "", title, {{"KV_PROGRESS_JSON", "1"}}, true),
        "the update could not be started");
    return Json{{"job", job->id}, {"latest", latest}};
}

Json App::quit() {
    set_quit();
    return Json{{"closing", true}};
}

Json App::restart() {
    set_restart();
    // The version is read anew here, unlike CODE_VERSION(), so after an update on disk the page is
    // told the new one while this process still runs the old.
    return Json{{"restarting", true}, {"version", product_version()}};
}

// Looks the program up at every call and returns the root with it, because the "plan" and "launch"
// runs take that root as an argument.
App::Uninstaller App::_uninstaller() {
    const std::string root = machine::install_root_of(world());
    const fs::path program = fs::path(root) / "install" / "uninstall";
    if (!kv::fs::is_file(program)) {
        // The folder to delete by hand is only the program's: the films are the buyer's and are named, so
        // that nobody following this deletes them with it.
        const ui::core::World w = world();
        const fs::path films = w.workspace().empty() ? fs::path(root) / "episodes" : fs::path(w.workspace());
        const fs::path finished = films / kvbase::finished::FOLDER;
        // Both paths are made absolute first, since lexically_relative compares text only and
        // gives an empty path when just one of them is absolute. With the root /opt/kv, films in
        // /opt/kv/episodes give "episodes" and count as inside; films in /home/films give
        // "../../home/films" and count as outside.
        const std::string rel = fs::path(kvbase::config::abspath(films.string()))
                                    .lexically_relative(kvbase::config::abspath(root))
                                    .string();
        const bool inside = !rel.empty() && rel != "." && !rel.starts_with("..");
        throw Problem(
            "this copy cannot uninstall itself", "install/uninstall is missing",
            inside ? fmt::format(
                         "your films are in {} and {}, inside the program's folder - they are yours, not "
                         "part of the program: move them out first, then delete the folder {} by hand",
                         films.string(), finished.string(), root)
                   : fmt::format(
                         "delete the folder {} by hand - it holds only the program; your films are in {} "
                         "and {}, which are not part of the program: keep those",
                         root, films.string(), finished.string()));
    }
    return {root, program.string()};
}

Json App::uninstall_info() {
    const Uninstaller u = _uninstaller();
    const ui::core::World w = world();
    const std::string films = w.workspace().empty() ? (fs::path(u.root) / "episodes").string() : w.workspace();
    // The plan is a JSON array whose entries start with a kind and a path; it is the source of
    // both the folders and the files summed below.
    const auto listed = kv::json::try_parse(run_uninstaller(u, {"plan", u.root, "0", "1", "1", "0"}));
    if (!listed.ok() || !listed.value.is_array())
        throw std::runtime_error("the uninstaller's plan is not a list");
    unsigned long long total = 0;
    for (const Json& entry : listed.value) {
        // One malformed entry fails the whole answer, so a total is never shown that silently left
        // something out.
        if (!entry.is_array() || entry.size() < 2 || !entry[0].is_string() || !entry[1].is_string())
            throw std::runtime_error("the uninstaller's plan holds an entry that is no (kind, path, note)");
        const std::string kind = entry[0].get<std::string>();
        const std::string path = entry[1].get<std::string>();
        std::error_code ec;
        // Entries that are gone from the disk, or of another kind, add nothing. The error_code
        // overloads report a path that cannot be examined as false instead of throwing.
        if (kind == "dir" && fs::is_directory(path, ec)) {
            // Each folder costs one more run of the uninstaller, which does the measuring.
            total += whole_number_of(run_uninstaller(u, {"folder-bytes", path}), "folder-bytes");
        } else if (kind == "file" && fs::is_regular_file(path, ec)) {
            const auto size = fs::file_size(path, ec);
            // The file may vanish between the two calls. file_size then returns the largest
            // uintmax_t, and adding that would wrap the sum: 500 would become 499.
            if (!ec) total += size;
        }
    }
    std::error_code ec;
    return Json{{"root", u.root},
                {"films", films},
                {"films_here", fs::is_directory(films, ec)},
                {"bytes", total},
                {"size", kv::text::strip(run_uninstaller(u, {"human", std::to_string(total)}))},
                {"only", uninstall_only.load()}};
}

Json App::uninstall() {
    const Uninstaller u = _uninstaller();
    try {
        // The removal is given this process's id to wait for, so the run can return while the
        // interface is still open to answer the page. Any failure leaves this function here,
        // before the jobs flag or the quit event is touched.
        run_uninstaller(u, {"launch", u.root, "--wait-pid", std::to_string(::getpid())});
    } catch (const LaunchError& e) {
        throw Problem("the uninstall could not be started", e.what(),
                      fmt::format("double-click UNINSTALL.sh in {}", u.root));
    }
    // The program is about to go: nothing it started may run on without it.
    stop_jobs_on_quit = true;
    // Comes after the flag is stored, because raising the quit event may wake the watcher at once,
    // and it must find the flag already set.
    quit();
    return Json{{"started", true}};
}

// A check and a real installation share the job kind "install"; check_only changes the command
// asked for and the title the page shows.
Json App::install(bool check_only) {
    const machine::Command c = machine::install_command(world(), check_only);
    const auto job = started_or_problem(
        runner->start("install", c.argv, ui::core::PRODUCT_DIR(), 0, "",
                      check_only ? "checking what is installed" : "installing what is missing", c.env, true),
        "the installer could not be started");
    return Json{{"job", job->id}};
}

}  // namespace ui::webapp
