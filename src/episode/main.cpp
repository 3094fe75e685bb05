// The command line front end: runs one step of an episode, a stretch of the six steps, or shows every
// episode's steps as the disk shows them.
//
// Ways out: a KVError prints its rendering and nothing else and exits with its code (130 for Ctrl+C); the
// writer's pause prints its lines and exits 0; any other failure goes to a crash log in the episode's log
// folder and is reported in the same three lines; a bad command line exits 2.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include "common/build_info.h"
#include "common/clock.h"
#include "common/fs.h"
#include "common/interrupt.h"
#include "finished_film.h"
#include "installer/installer.h"
#include "kvbase/config.h"
#include "kvbase/errors.h"
#include "kvbase/gpu_gate.h"
#include "kvbase/ownership.h"
#include "kvbase/runner.h"
#include "kvbase/state.h"
#include "kvbase/steps.h"
#include "kvbase/write_paste.h"
#include "doctor_command.h"
#include "new_episode.h"
#include "update_notice.h"
#include "paste_package.h"
#include "voice_test_command.h"
#include "ui/jobs.h"
#include "ui/kv_ui.h"

#ifndef KV_VERSION
#define KV_VERSION "0.0.0"
#endif

namespace {

namespace steps = kvbase::steps;
namespace config = kvbase::config;
namespace state = kvbase::state;
using kvbase::errors::KVError;
using kvbase::errors::KVInterrupted;

struct Options {
    std::string command;  // a step's name, "run" or "status"
    std::optional<int> number;
    std::string config_path;
    bool dry_run = false;
    bool force = false;
    bool quiet = false;
    bool yes = false;  // update: install without asking
    std::string from_step;
    std::string to_step;
    std::string topic;  // episode new
    std::string genre;  // episode new
    std::string workspace;  // setup
};

// What the crash handler needs to know about where the command got to.
struct Where {
    std::string command_line;
    std::string ep_dir;
    std::string workspace;
};

void out(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void err(const std::string& text) {
    std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

// The machine's check and set-up for this user, into the settings `episode` reads without --config (an
// install's own, else the user's settings folder); packages are only named.
int setup(const std::string& workspace) {
    installer::Options options;
    options.output_root = workspace;
    options.output_root_option = "episode setup --workspace";
    options.may_install = false;
    return installer::kv_install(options, [](const std::string& line) { out(line + "\n"); },
                                 [](const std::string& line) { err(line + "\n"); });
}

// Marks a step in the state file once the work has begun or ended. A failure to record the end of a run
// must not hide how the run ended.
void mark_quietly(steps::Context& ctx, const std::string& name, const std::string& status,
                  const std::string& note, double seconds) {
    try {
        ctx.state().mark(name, status, note, seconds);
    } catch (const kv::Interrupted&) {
        throw;
    } catch (const std::exception&) {
    }
}

double elapsed(double start) {
    return kv::clock::monotonic() - start;
}

// Runs one step's work behind its refusal, recording the outcome in the episode's state file.
std::string run_step(steps::Context& ctx, const steps::Step& step) {
    // The refusal comes before anything is written, the state file included.
    step.require(ctx, steps::missing_checks(ctx, step));
    ctx.state().mark(step.name, state::RUNNING, "", 0, state::running_mark());
    const double start = kv::clock::monotonic();
    // The step lines the interface's jobs read, beside the lines a person reads.
    out(fmt::format("[run ] {:<8} {}\n", step.name, step.title));
    try {
        std::string summary = step.execute(ctx);
        ctx.state().mark(step.name, state::DONE, summary, elapsed(start));
        out(fmt::format("[done] {:<8} {}   ({} s)\n", step.name, summary, static_cast<long long>(elapsed(start))));
        return summary;
    } catch (const kvbase::write_paste::Paused& p) {
        mark_quietly(ctx, step.name, state::PENDING, p.note, elapsed(start));
        out(fmt::format("[wait] {:<8} {}\n", step.name, p.note));
        throw;
    } catch (const KVInterrupted& e) {
        mark_quietly(ctx, step.name, state::INTERRUPTED, e.what(), elapsed(start));
        throw;
    } catch (const KVError& e) {
        mark_quietly(ctx, step.name, state::FAILED, e.what(), elapsed(start));
        throw;
    } catch (const kv::Interrupted&) {
        const KVInterrupted e(fmt::format("episode {} stopped during {}", ctx.number, step.name),
                              fmt::format("episode run {} --from {}", ctx.number, step.name));
        mark_quietly(ctx, step.name, state::INTERRUPTED, e.why(), elapsed(start));
        throw e;
    } catch (const std::exception& e) {
        mark_quietly(ctx, step.name, state::FAILED, fmt::format("crashed: {}", e.what()), elapsed(start));
        throw;
    }
}

void print_plan(steps::Context& ctx, const steps::Step& step) {
    const auto [done, summary] = step.evidence(ctx);
    out(fmt::format("episode {}: {} - {}\n", ctx.number, step.name, step.title));
    out(fmt::format("  now    : {} - {}\n", done ? "done" : "not done", summary));
    for (const steps::Check& c : steps::missing_checks(ctx, step)) {
        out(fmt::format("  needs  : {}{}\n", c.text, c.fix.empty() ? "" : fmt::format("  ({})", c.fix)));
    }
    const auto actions = step.actions(ctx);
    if (actions.empty()) out("  would run: nothing this build can describe yet\n");
    int i = 0;
    for (const steps::Action& a : actions) {
        out(fmt::format("  {}. {}\n", ++i, a.title));
        if (a.argv) out(fmt::format("     run    : {}\n", kvbase::runner::quote(*a.argv)));
        if (a.cwd) out(fmt::format("     in     : {}\n", *a.cwd));
        for (const auto& [name, value] : a.env) out(fmt::format("     env    : {}={}\n", name, value));
        if (!a.produces.empty()) {
            std::string list;
            for (const std::string& p : a.produces) list += (list.empty() ? "" : ", ") + p;
            out(fmt::format("     writes : {}\n", list));
        }
        if (!a.note.empty()) out(fmt::format("     note   : {}\n", a.note));
    }
}

int cmd_step(const Options& o, Where& where) {
    config::Config cfg = config::load(o.config_path);
    steps::Context ctx(std::move(cfg), *o.number, steps::Json::object(), "", o.force, o.quiet);
    where.ep_dir = ctx.ep_dir;
    where.workspace = ctx.cfg.workspace();
    const steps::Step& step = *steps::BY_NAME().at(o.command);
    if (o.dry_run) {
        print_plan(ctx, step);
        return 0;
    }
    const kvbase::ownership::EpisodeRun hold(ctx.ep_dir, ctx.number,
                                             fmt::format("episode {} {}", o.command, ctx.number), o.quiet);
    out(fmt::format("episode {}: {} - {}\n", ctx.number, step.name, step.title));
    const std::string summary = run_step(ctx, step);
    out(fmt::format("  done: {}\n", summary));
    if (o.command == "render") out(episode_finished::after_steps(ctx));
    return 0;
}

// Makes the next episode folder and runs its write step once, which lays the first prompt to copy.
int cmd_new(const Options& o, Where& where) {
    config::Config cfg = config::load(o.config_path);
    where.workspace = cfg.workspace();
    const episode_new::Made made = episode_new::make_episode(cfg, o.topic, o.genre, o.number);
    where.ep_dir = made.ep_dir;
    out(fmt::format("episode {}: made {}\n", made.number, made.ep_dir));
    const kvbase::ownership::EpisodeRun hold(made.ep_dir, made.number,
                                             fmt::format("episode new --number {}", made.number), o.quiet);
    steps::Context ctx(std::move(cfg), made.number, steps::Json::object(), "", o.force, o.quiet);
    const steps::Step& step = *steps::BY_NAME().at("write");
    out(fmt::format("episode {}: {} - {}\n", ctx.number, step.name, step.title));
    out(fmt::format("  done: {}\n", run_step(ctx, step)));
    return 0;
}

int cmd_run(const Options& o, Where& where) {
    config::Config cfg = config::load(o.config_path);
    steps::Context ctx(std::move(cfg), *o.number, steps::Json::object(), "", o.force, o.quiet);
    where.ep_dir = ctx.ep_dir;
    where.workspace = ctx.cfg.workspace();
    const auto stretch = steps::chain(o.from_step, o.to_step);
    if (stretch.empty()) {
        throw KVError(fmt::format("there are no steps from {} to {}", o.from_step, o.to_step),
                      fmt::format("{} comes after {} in the order of the steps", o.from_step, o.to_step),
                      fmt::format("episode run {} --from {} --to {}", ctx.number, o.to_step, o.from_step));
    }
    const kvbase::ownership::EpisodeRun hold(ctx.ep_dir, ctx.number,
                                             fmt::format("episode {} {}", o.command, ctx.number), o.quiet);
    for (const steps::Step* step : stretch) {
        const auto [done, summary] = step->evidence(ctx);
        if (done) {
            out(fmt::format("episode {}: {} - already done: {}\n", ctx.number, step->name, summary));
            out(fmt::format("[skip] {:<8} already done: {}\n", step->name, summary));
            // A run killed inside this step left it "running"; this run holds the episode, and the disk
            // says the step is done, so its record says so too.
            const state::Json& was = ctx.state().step(step->name);
            if (was.value("status", "") == state::RUNNING || was.value("note", "") == state::NOT_FINISHED)
                mark_quietly(ctx, step->name, state::DONE, summary, 0);
            continue;
        }
        out(fmt::format("episode {}: {} - {}\n", ctx.number, step->name, step->title));
        out(fmt::format("  done: {}\n", run_step(ctx, *step)));
    }
    // Also when every step was already done: the finished folder follows what the episode holds now.
    out(episode_finished::after_steps(ctx));
    return 0;
}

void print_episode(steps::Context& ctx) {
    std::string topic = ctx.topic();
    out(fmt::format("Episode {} - {}\n", ctx.number, topic.empty() ? "no topic yet" : topic));
    for (const steps::Step* step : steps::ALL()) {
        const auto [done, summary] = step->evidence(ctx);
        out(fmt::format("  {:<7}{:<6}{}\n", step->name, done ? "done" : "-", summary));
        if (done) continue;
        // What the state file says of a step that is not done: running now, or begun and not finished.
        std::string status, note;
        try {
            const state::Json& rec = ctx.state().step(step->name);
            status = rec.value("status", "");
            note = rec.value("note", "");
        } catch (const std::exception&) {
        }
        if (status == state::RUNNING) out("               running now\n");
        if (status == state::INTERRUPTED)
            out(fmt::format("               {}\n",
                            note == state::NOT_FINISHED ? note : "did not finish - it was stopped"));
    }
}

// The numbers of the episodes in the workspace, in order; a workspace that cannot be read holds none.
std::vector<int> episode_numbers(const config::Config& cfg, const std::string& workspace) {
    std::vector<int> numbers;
    for (const std::string& name : kv::fs::list_dir(workspace)) {
        if (!kv::fs::is_dir(std::filesystem::path(workspace) / name)) continue;
        const auto n = cfg.episode_number_from_dir(name);
        if (n && config::is_episode_folder(kv::fs::join(workspace, name))) numbers.push_back(*n);
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

int cmd_status(const Options& o, Where& where) {
    const config::Config cfg = config::load(o.config_path);
    const std::string workspace = cfg.workspace();
    where.workspace = workspace;
    if (o.number) {
        steps::Context ctx(cfg, *o.number, steps::Json::object(), "");
        // A number with no folder is no episode to show: "no topic yet" would read as one that is there.
        if (!kv::fs::is_dir(ctx.ep_dir))
            throw KVError(fmt::format("there is no episode {}", *o.number),
                          fmt::format("there is no folder {}", ctx.ep_dir),
                          "episode status   - it lists the episodes there are; or make this one: episode new "
                          "\"<topic>\" --number " +
                              std::to_string(*o.number));
        where.ep_dir = ctx.ep_dir;
        print_episode(ctx);
        return 0;
    }
    const std::vector<int> numbers = episode_numbers(cfg, workspace);
    if (numbers.empty()) {
        out(fmt::format("no episodes in {} yet\n", workspace));
        return 0;
    }
    bool first = true;
    for (int n : numbers) {
        if (!first) out("\n");
        first = false;
        steps::Context ctx(cfg, n, steps::Json::object(), "");
        where.ep_dir = ctx.ep_dir;
        print_episode(ctx);
    }
    return 0;
}

// The crash log goes to the episode's log folder, else to the workspace's; "" when neither can be written.
std::string crash_log(const Where& where) {
    std::vector<std::string> dirs;
    if (!where.ep_dir.empty()) dirs.push_back(state::log_dir(where.ep_dir));
    if (!where.workspace.empty()) dirs.push_back(state::log_dir(where.workspace));
    for (const std::string& dir : dirs) {
        const std::string path =
            kvbase::errors::write_crash_log(dir, where.command_line, std::current_exception());
        if (!path.empty()) return path;
    }
    return "";
}

// The next line of a refused episode number: for `new`, a number no episode has (the one written, read
// loosely, when it is free); for the others an episode there is (that one when it is there, else the last),
// or the command that makes the first.
std::string number_fix(const Options& o, const std::string& written) {
    std::vector<int> numbers;
    try {
        const config::Config cfg = config::load(o.config_path);
        numbers = episode_numbers(cfg, cfg.workspace());
    } catch (const std::exception&) {
    }
    std::string digits = written;
    if (!digits.empty() && digits.front() == '+') digits.erase(0, 1);
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    const std::optional<int> meant = config::episode_number_text(digits);
    const auto has = [&numbers](int n) {
        return std::find(numbers.begin(), numbers.end(), n) != numbers.end();
    };
    if (o.command == "new") {
        const int free = meant && !has(*meant) ? *meant : (numbers.empty() ? 1 : numbers.back() + 1);
        return fmt::format("episode new \"<topic>\" --number {}   - or leave --number out for the next one",
                           free);
    }
    if (numbers.empty()) return "episode new \"<topic>\"   - there is no episode yet; this makes the first";
    const int shown = meant && has(*meant) ? *meant : numbers.back();
    return fmt::format("episode {} {}   - with the number of the episode (episode status lists them)",
                       o.command, shown);
}

// A bad command line in the three lines, with the command line's own exit status.
int refuse_command_line(const std::string& what, const std::string& why, const std::string& fix) {
    err(KVError(what, why, fix, {}, 2).render() + "\n");
    return 2;
}

std::string help_footer() {
    return "\nSteps, in the order of a full run: write, build, voice, verify, clips, render.\n"
           "Run one with: episode STEP N (for example: episode write 3).";
}

}  // namespace

// The one place this copy's version is written: the update reads it from this program's own file.
[[gnu::used]] static const char VERSION_LINE[] = "\nVERSION = \"" KV_VERSION "\"\n";

static int episode_main(int argc, char** argv) {
    // A reader that has gone (an interface closed while its job runs) must not end the run: the later lines
    // are lost, the work goes on.
    std::signal(SIGPIPE, SIG_IGN);
    kv::install_stop_handlers();
    episode_paste::use_factory_package_module();
    // The cut record names the version that cut the film.
    steps::set_running_version(KV_VERSION);
    Options o;
    Where where;
    for (int i = 0; i < argc; ++i) where.command_line += (i ? " " : "") + std::string(argv[i]);

    CLI::App app{"episode - turns a narration script into a narrated documentary film, one step at a time.",
                 "episode"};
    app.set_version_flag("--version", std::string("episode ") + KV_VERSION + "\n" + kv::runtime_line());
    app.require_subcommand(1);
    app.footer(help_footer());
    // Also before the command word, the order the interface's jobs use: episode --config F clips 3.
    app.add_option("--config", o.config_path, "the settings file to use");

    std::string number;  // the episode number as written; checked once the command is known
    for (const steps::Step* step : steps::ALL()) {
        CLI::App* sub = app.add_subcommand(step->name, step->title);
        sub->add_option("N", number, "the episode number")->required();
        sub->add_option("--config", o.config_path, "the settings file to use");
        sub->add_flag("--dry-run", o.dry_run, "show what the step would do, and do nothing");
        sub->add_flag("--force", o.force, "redo work that is already done where the step allows it");
        sub->add_flag("--quiet", o.quiet, "do not echo the toolkit programs' output");
        sub->callback([&o, step] { o.command = step->name; });
    }
    {
        CLI::App* sub = app.add_subcommand("run", "run the steps in order, skipping those that are done");
        sub->add_option("N", number, "the episode number")->required();
        sub->add_option("--from", o.from_step, "the first step to run")->check(CLI::IsMember(steps::ORDER()));
        sub->add_option("--to", o.to_step, "the last step to run")->check(CLI::IsMember(steps::ORDER()));
        sub->add_option("--config", o.config_path, "the settings file to use");
        sub->add_flag("--force", o.force, "redo work that is already done where a step allows it");
        sub->add_flag("--quiet", o.quiet, "do not echo the toolkit programs' output");
        sub->callback([&o] { o.command = "run"; });
    }
    {
        CLI::App* sub = app.add_subcommand("new", "make the next episode folder and print its first prompt to copy");
        sub->add_option("TOPIC", o.topic, "what the episode is about")->required();
        sub->add_option("--number", number, "the episode number (default: the next one)");
        sub->add_option("--genre", o.genre, "the genre profile (default: the one in the settings)");
        sub->add_option("--config", o.config_path, "the settings file to use");
        sub->callback([&o] { o.command = "new"; });
    }
    {
        CLI::App* sub = app.add_subcommand("status", "show each episode's steps as the disk shows them");
        sub->add_option("N", number, "only this episode");
        sub->add_option("--config", o.config_path, "the settings file to use");
        sub->callback([&o] { o.command = "status"; });
    }
    {
        CLI::App* sub = app.add_subcommand("doctor", "say what this machine has for making films, and what to fix first");
        sub->add_option("--config", o.config_path, "the settings file to use");
        sub->callback([&o] { o.command = "doctor"; });
    }
    {
        CLI::App* sub = app.add_subcommand("update", "install a newer signed version of Korvane, with one press");
        sub->add_flag("--yes", o.yes, "install it without asking");
        sub->add_option("--config", o.config_path, "the settings file to use");
        sub->callback([&o] { o.command = "update"; });
    }
    {
        CLI::App* sub = app.add_subcommand("setup", "check this machine and set it up for making films");
        sub->add_option("--workspace", o.workspace, "the folder for your films");
        sub->callback([&o] { o.command = "setup"; });
    }
    // `episode ui` is taken before this parser sees the command line; it is here for the help, and for a
    // --config given before the word.
    CLI::App* ui_sub = app.add_subcommand(
        "ui", "open the web interface, served on this machine only (episode ui --help for its options)");
    ui_sub->allow_extras();
    ui_sub->set_help_flag();  // its own --help is the interface's
    ui_sub->callback([&o] { o.command = "ui"; });
    {
        CLI::App* sub = app.add_subcommand("voice-test", "speak the test sentence in every voice setting");
        sub->add_option("--config", o.config_path, "the settings file to use");
        sub->callback([&o] { o.command = "voice-test"; });
    }

    // A word that names no command is named back, with the commands there are. The command word comes
    // after the options given before it (only --config takes a value there).
    int word = 1;
    while (word + 1 < argc && std::string(argv[word]) == "--config") word += 2;
    if (argc > word && argv[word][0] != '-') {
        std::vector<std::string> names;
        for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
            names.push_back(sub->get_name());
        if (std::find(names.begin(), names.end(), argv[word]) == names.end()) {
            std::string list;
            for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
            return refuse_command_line(fmt::format("episode has no command \"{}\"", argv[word]),
                                       "the commands are: " + list, "episode --help");
        }
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return refuse_command_line("the command line cannot be used", e.what(),
                                   "episode --help   - it shows every command and what it takes");
    }
    if (!number.empty()) {
        o.number = config::episode_number_text(number);
        if (!o.number)
            return refuse_command_line(
                "the episode number cannot be used",
                fmt::format("\"{}\" is no episode number: it must be a whole number of 1 or more, in plain "
                            "digits with no leading zero",
                            number),
                number_fix(o, number));
    }

    if (o.command == "ui") {
        std::vector<std::string> args;
        if (!o.config_path.empty()) args = {"--config", o.config_path};
        for (const std::string& extra : ui_sub->remaining()) args.push_back(extra);
        const int code = kv_ui::main(args);
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(code);  // as for `episode ui`: detached threads never touch destroyed statics
    }
    try {
        if (o.command == "update") return episode_update_notice::update(o.config_path, o.yes);
        if (o.command == "setup") return setup(o.workspace);
        // Once a day: is a newer version announced and signed? Its notice comes first.
        for (const std::string& line : episode_update_notice::start_check(o.config_path)) out(line + "\n");
        // The checks only look: they come before anything that could reach the card.
        if (o.command == "doctor") return episode_doctor::run(o.config_path);
        // The card gate is read once for the whole process tree, before anything starts: every child learns
        // it from the environment.
        kvbase::gpu_gate::switch_on(config::find_config_path(o.config_path), kvbase::gpu_gate::name());
        if (o.command == "status") return cmd_status(o, where);
        if (o.command == "new") return cmd_new(o, where);
        if (o.command == "voice-test") return episode_voice_test::run(o.config_path, where.workspace);
        if (o.command == "run") return cmd_run(o, where);
        return cmd_step(o, where);
    } catch (const kvbase::write_paste::Paused& p) {
        for (const std::string& line : p.lines) out(line + "\n");
        return 0;
    } catch (const KVError& e) {
        err(e.render() + "\n");
        return e.exit_code();
    } catch (const kv::fs::LinkOutside& link) {
        const KVError e(fmt::format("episode will not write {}", link.path().string()),
                        fmt::format("it is a symbolic link that leads out of the episode folder, to {}",
                                    link.leads_to().string()),
                        "put the file itself in its place in the episode folder, then run the command again");
        err(e.render() + "\n");
        return e.exit_code();
    } catch (const kv::Interrupted&) {
        const KVInterrupted e("episode stopped", o.number ? fmt::format("episode status {}", *o.number)
                                                          : std::string("episode status"));
        err(e.render() + "\n");
        return e.exit_code();
    } catch (...) {
        // A file or folder the system refused is the machine's state, not a fault to report.
        try {
            throw;
        } catch (const std::exception& e) {
            if (const std::optional<KVError> refused = kvbase::errors::os_failure(e)) {
                err(refused->render() + "\n");
                return refused->exit_code();
            }
        } catch (...) {
        }
        const std::string path = crash_log(where);
        std::string why = "an unknown failure";
        try {
            throw;
        } catch (const std::exception& e) {
            why = fmt::format("{}: {}", steps::error_kind(e), e.what());
        } catch (...) {
        }
        const KVError e("episode stopped on an unexpected error", why,
                        path.empty() ? "report this with the command that was run"
                                     : fmt::format("report this with the crash log {}", path));
        err(e.render() + "\n");
        return 1;
    }
}

// A run stopped by a signal ends with the status the signal asks for (130, 143, 129), whatever it got to.
int main(int argc, char** argv) {
    // `episode ui`: the interface. A desktop start has no standard streams: they get the page log before
    // anything can open a file (a closed 1 or 2 would be taken by it), and no daily update check runs.
    if (argc > 1 && std::string(argv[1]) == "ui") {
        kv_ui::windowless_streams();
        const int code = kv_ui::main(std::vector<std::string>(argv + 2, argv + argc));
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(code);  // detached threads never keep the process alive nor touch destroyed statics
    }
    // An interface that started this as a job, and may have ended since, reads how it ended here. It is
    // this process's alone: nothing it starts inherits it.
    const char* named = std::getenv(ui::jobs::STATUS_FILE_ENV);
    const std::string status_file = named ? named : "";
    ::unsetenv(ui::jobs::STATUS_FILE_ENV);
    const int code = kv::stop_exit_status(episode_main(argc, argv));
    if (!status_file.empty()) {
        try {
            kv::fs::atomic_write(status_file, std::to_string(code));
        } catch (const std::exception&) {
        }
    }
    return code;
}
