// The build step's run: finding the build factory and its installer, the preconditions, the plan view and
// the run itself, which hands the factory the plan folder, the workspace and the installer as arguments
// and judges it by its exit status and the files it installed.
#include <filesystem>
#include <fstream>
#include <iostream>

#include <fmt/format.h>

#include "common/fs.h"
#include "common/text.h"
#include "kvbase/autoplan.h"
#include "kvbase/errors.h"
#include "kvbase/runner.h"
#include "kvbase/steps.h"

namespace kvbase::steps {

namespace {

namespace fs = std::filesystem;

constexpr const char* BUILDER_PROGRAM = "epbuild";
constexpr const char* DEFAULT_INSTALLER = "make_wrappers";

using kv::fs::join;

// Stripping makes a value of nothing but spaces count as not set.
std::string setting(const Context& ctx, const std::string& key) {
    return kv::text::strip(ctx.cfg.get_text(key));
}

std::string parent_of(const std::string& path) {
    return fs::path(path).parent_path().string();
}

// Looks for the same names as evidence does, but execute calls it straight after the factory
// returns, when dates and the marker do not matter yet.
std::vector<std::string> missing_installed(const Context& ctx) {
    std::vector<std::string> missing;
    for (const std::string& name : BuildStep::INSTALLED()) {
        if (!kv::fs::exists(join(ctx.ep_dir, name))) missing.push_back(name);
    }
    return missing;
}

std::string first_n(const std::vector<std::string>& names, std::size_t n) {
    std::vector<std::string> shown(names.begin(), names.begin() + std::min(names.size(), n));
    return kv::text::join(", ", shown);
}

}  // namespace

// Written at the end of execute and read by plan_unchanged, so both must get the path from here.
std::string BuildStep::fingerprint_file(const Context& ctx) {
    return join(state::state_dir(ctx.ep_dir), "built_plan.txt");
}

// An explicit tools.epbuild wins and is returned without a look at the disk. Otherwise the factory
// folder is searched, its builder subfolder first, and the result stays empty when neither place
// has the program.
std::string BuildStep::_builder(const Context& ctx) {
    std::string builder = setting(ctx, "tools.epbuild");
    const std::string factory = setting(ctx, "tools.factory_dir");
    if (builder.empty() && !factory.empty()) {
        for (const std::string& candidate :
             {join(join(factory, "builder"), BUILDER_PROGRAM), join(factory, BUILDER_PROGRAM)}) {
            if (kv::fs::exists(candidate)) {
                builder = candidate;
                break;
            }
        }
    }
    return builder;
}

// Returns the builder's folder and the installer's absolute path, each empty when not found;
// preconditions and actions both read empty as not configured. A builder given as a bare name has
// no parent folder, so it too yields an empty first part.
std::pair<std::string, std::string> BuildStep::_factory(const Context& ctx) {
    const std::string builder = _builder(ctx);
    const std::string factory = setting(ctx, "tools.factory_dir");
    std::string installer;
    if (!factory.empty()) {
        std::string name = ctx.cfg.get_text("tools.installer_script");
        if (name.empty()) name = DEFAULT_INSTALLER;
        // An absolute name replaces the folder before it, so it is tried as it stands.
        for (const std::string& candidate :
             {join(factory, name), join(join(parent_of(builder), ".."), name)}) {
            if (!candidate.empty() && kv::fs::exists(candidate)) {
                installer = config::abspath(candidate);
                break;
            }
        }
    }
    return {builder.empty() ? "" : parent_of(builder), installer};
}

// Both the plan view and the run take their command from here, so what is shown is what gets
// started. It can throw when the workspace is not configured.
std::vector<std::string> BuildStep::_build_argv(const Context& ctx) {
    return {_builder(ctx), "build",
            "--plan",      ctx.plan_dir(),
            "--root",      ctx.cfg.workspace(),
            "--episode",   std::to_string(ctx.number),
            "--installer", _factory(ctx).second};
}

std::vector<Check> BuildStep::preconditions(Context& ctx) const {
    const Evidence written = WriteStep().evidence(ctx);
    const auto [builder_dir, installer] = _factory(ctx);
    std::vector<Check> checks = {
        Check(written.first, fmt::format("the written package exists ({})", written.second),
              fmt::format("episode write {}", ctx.number)),
        Check(!builder_dir.empty(), "the build factory is configured (epbuild)",
              "set tools.factory_dir in the config to the folder holding the Korvane"),
        Check(!installer.empty(), "the installer make_wrappers was found",
              "set tools.factory_dir to the folder holding make_wrappers"),
    };
    const std::string tdir = setting(ctx, "tools.template_dir");
    const bool have_dir = !tdir.empty() && kv::fs::is_dir(tdir);
    checks.emplace_back(have_dir, "the toolkit folder exists (the tools a new episode inherits)",
                        "set tools.template_dir in the config to a complete episode folder");
    // Completeness is checked only for a folder that exists, so a wrong tools.template_dir gives
    // one failed check and not a second about missing files.
    if (have_dir) {
        std::vector<std::string> missing;
        const Json required = ctx.cfg.get("tools.required_template_files", Json::array());
        if (required.is_array()) {
            for (const Json& n : required) {
                // Entries that are not strings are ignored, and with no list configured the
                // toolkit counts as complete.
                if (!n.is_string()) continue;
                if (!kv::fs::exists(join(tdir, n.get<std::string>())))
                    missing.push_back(n.get<std::string>());
            }
        }
        checks.emplace_back(
            missing.empty(), "the toolkit folder is complete",
            fmt::format("the toolkit has no {} - point tools.template_dir at a complete episode folder",
                        first_n(missing, 4)));
    }
    return checks;
}

// Describes the run without starting it, so an incomplete setup must still give a result: missing
// paths show as NOT CONFIGURED and a missing command stays empty.
std::vector<Action> BuildStep::actions(Context& ctx) const {
    const auto [builder_dir, installer] = _factory(ctx);
    std::vector<Action> out;
    out.emplace_back(
        "hand the factory this workspace and this installer, as the build's own arguments", std::nullopt,
        std::nullopt, EnvVars{}, std::vector<std::string>{},
        fmt::format("factory: {}   installer: {}", builder_dir.empty() ? "NOT CONFIGURED" : builder_dir,
                    installer.empty() ? "NOT CONFIGURED" : installer));
    std::vector<std::string> produces;
    for (std::size_t i = 0; i < 5 && i < INSTALLED().size(); ++i)
        produces.push_back(join(ctx.ep_dir, INSTALLED()[i]));
    std::optional<std::vector<std::string>> argv;
    try {
        argv = _build_argv(ctx);
    } catch (const errors::KVError&) {
        argv = std::nullopt;  // no workspace: the run says so
    }
    out.emplace_back(
        "run the package's build through the factory: the six gates, the installer, and the montage "
        "preflight - the installer stamps the real paths from the environment into every copied tool",
        argv, ctx.plan_dir(), toolkit_env(ctx), std::move(produces));
    return out;
}

std::string BuildStep::execute(Context& ctx) const {
    // Comes before the first write, so the rules are not remade before the setup has been checked.
    require(ctx, preconditions(ctx));

    const std::string rules = join(ctx.plan_dir(), "footage_rules.json");
    const std::string script = join(ctx.plan_dir(), "script.txt");
    // Rules are remade when they are older than the planner or absent beside a script; with no
    // script, neither holds. This has to happen before the factory is started on the plan folder.
    if (rules_stale(ctx) || (!kv::fs::is_file(rules) && kv::fs::is_file(script))) {
        const auto [written, note] = autoplan::refresh_footage_rules(ctx.ep_dir, ctx.cfg, ctx.number);
        (void)written;
        // A refresh that wrote nothing does not stop the build; its note is only shown, and not in
        // quiet mode.
        if (!ctx.quiet) std::cout << "    footage rules: " << note << "\n" << std::flush;
    }

    // The build runs in the plan folder: without it the factory could not even be started.
    if (!kv::fs::is_dir(ctx.plan_dir()))
        throw errors::KVError(
            fmt::format("episode {} has no plan folder to build from", ctx.number),
            fmt::format("{} is missing", ctx.plan_dir()),
            fmt::format("episode write {}   - that writes the package into plan/ again", ctx.number));

    // Declared outside the try block because the output's tail is read after it for the summary.
    runner::Result res;
    try {
        // Only an interruption is caught and reworded below; a failed gate's error passes through
        // with the advice given here.
        res = runner::run_or_raise(
            _build_argv(ctx), fmt::format("episode {} did not build", ctx.number),
            fmt::format("read what the gate above says is wrong, fix it in plan/, then: episode build {}",
                        ctx.number),
            ctx.plan_dir(), as_env(toolkit_env(ctx)), ctx.log_path("build"), !ctx.quiet, "build");
    } catch (const errors::KVInterrupted&) {
        // Stopped by the buyer, not by a gate: nothing in plan/ needs fixing.
        throw errors::KVInterrupted(
            fmt::format("episode {} stopped during build", ctx.number),
            fmt::format("episode build {}   - the build starts again from the top", ctx.number));
    }

    // A successful exit does not prove that the files landed in this episode's folder, for
    // instance when the workspace points elsewhere, so each expected name is looked up.
    const std::vector<std::string> missing = missing_installed(ctx);
    if (!missing.empty()) {
        throw errors::KVError(
            fmt::format("the build reported success but episode {} is not installed", ctx.number),
            fmt::format("{} has no {}", ctx.ep_dir, first_n(missing, 4)),
            fmt::format(
                "check that the workspace in the config is where you expect episodes to go, then: episode "
                "build {}",
                ctx.number));
    }

    std::string summary;
    // Each match overwrites the one before, so the last wins: a line with "anchors" followed by
    // one with "coverage" leaves the coverage line as the summary.
    for (const std::string& line : res.tail) {
        if (line.find("coverage") != std::string::npos || line.find("anchors") != std::string::npos) {
            summary = kv::text::strip(line);
        }
    }
    if (summary.empty()) summary = "installed, preflight passed";

    kv::fs::ensure_dir(state::state_dir(ctx.ep_dir));
    // Written only after the factory succeeded and the entries were found, since evidence takes
    // this file as proof of a finished build. The summary must stay on the last line, because
    // evidence shows that line as its result.
    kv::fs::atomic_write(marker(ctx), fmt::format("built {}\n{}\n", state::now(), summary));

    // The fingerprint is a convenience: without it the next look falls back on the dates.
    try {
        // Taken after the rules were remade, so the hash covers the plan as it stands after the
        // build and not as it was before.
        kv::fs::atomic_write(fingerprint_file(ctx), plan_fingerprint(ctx));
    } catch (const kv::fs::LinkOutside&) {
        // This failure is passed on to the caller, while the handler below swallows other standard
        // exceptions; the marker has already been written by then.
        throw;
    } catch (const std::exception&) {
    }
    return summary;
}

}  // namespace kvbase::steps
