// The build factory's one program. Called by one of the factory's names it does that job; called as
// "kvfactory" (or "epbuild") it takes a subcommand:
//
//   functions                                   the builder's function names, one a line
//   assemble_script SCRIPT_DIR NUMBER PART...   the builder's fixed gate over the part files SCRIPT_DIR/PART
//   expand_spans TUPLES_FILE CHUNK_COUNT        the card rows of the spans in TUPLES_FILE (a JSON list of
//                                               span tuples or span records), printed on standard output
//   build [--plan DIR] [--root DIR] [--templates DIR] [--episode N] [--installer PROGRAM]
//                                               install an episode from its plan folder
//   install --episode-dir DIR [--plan DIR] [--templates DIR]
//                                               the installer alone: toolkit files and episode_vars.json
//   map [--episode-dir DIR]                     write the synced source map
//   kit [--episode-dir DIR] [--episode N]       write the upload-kit document
//   preflight [--episode-dir DIR]               the montage preflight of an installed episode
//
// Names: "build" (the package's build program, in a plan folder: build with --plan its own folder),
// "make_wrappers" (install), "visual_map" (map), "build_kit" (kit), "preflight_montage" (preflight);
// the last three default to the folder of their own program file, so the copies installed in an
// episode folder work there with no arguments.
//
// Defaults from the environment: --root from EPISODE_ROOT, --templates from EPISODE_TMPL; every
// EPISODE_* path the toolkit reads is stamped from the environment into episode_vars.json.
//
// Exit status of assemble_script and expand_spans (the contract the writer's gates rely on): 0 accepted;
// 1 refused, the refusal's text being the whole of standard error; 3 an error, the last line of standard
// error reading "<Kind>: <text>". Every other subcommand: 0 done; 1 not done, with the lines "ERROR: "
// what, "  why : " why and "  next: " the fix on standard error (for an unexpected fault the why is the
// fault's kind, ": " and its text).
#include <unistd.h>

#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "common/fs.h"
#include "common/json.h"
#include "factory/build_kit.h"
#include "factory/epbuild.h"
#include "factory/files.h"
#include "factory/kv_write.h"
#include "factory/make_wrappers.h"
#include "factory/preflight_montage.h"
#include "factory/visual_map.h"

extern char** environ;

namespace {
namespace stdfs = std::filesystem;
using factory::epbuild::Json;

struct Failure {
    std::string what, why, next;
};

struct Args {
    std::map<std::string, std::string> options;
    std::vector<std::string> positional;
};

Args parse(const std::vector<std::string>& argv, const std::vector<std::string>& known) {
    Args a;
    for (std::size_t i = 0; i < argv.size(); ++i) {
        const std::string& s = argv[i];
        if (s.rfind("--", 0) == 0) {
            std::string key = s.substr(2), value;
            auto eq = key.find('=');
            if (eq != std::string::npos) {
                value = key.substr(eq + 1);
                key = key.substr(0, eq);
            } else if (i + 1 < argv.size()) {
                value = argv[++i];
            } else {
                throw Failure{"the factory was called wrongly", "--" + key + " needs a value",
                              "see the usage above"};
            }
            bool ok = false;
            for (const auto& k : known) ok = ok || k == key;
            if (!ok)
                throw Failure{"the factory was called wrongly", "it has no option --" + key,
                              "see the usage above"};
            a.options[key] = value;
        } else {
            a.positional.push_back(s);
        }
    }
    return a;
}

std::string opt(const Args& a, const std::string& key, const std::string& fallback = "") {
    auto it = a.options.find(key);
    return it == a.options.end() ? fallback : it->second;
}

std::map<std::string, std::string> environment() {
    std::map<std::string, std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string kv = *e;
        auto eq = kv.find('=');
        if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    return env;
}

std::string env_or(const char* name, const std::string& fallback = "") {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : fallback;
}

int whole_number(const std::string& text, const char* what) {
    try {
        std::size_t used = 0;
        int n = std::stoi(text, &used);
        if (used == text.size()) return n;
    } catch (const std::exception&) {
    }
    throw Failure{"the factory was called wrongly",
                  fmt::format("{} must be a whole number, not \"{}\"", what, text), "see the usage above"};
}

void say(const std::string& line) {
    std::cout << line << std::endl;
}

stdfs::path own_folder() {
    return factory::files::self_exe().parent_path();
}

stdfs::path folder_option(const Args& a, const char* key) {
    std::string v = opt(a, key);
    return v.empty() ? own_folder() : stdfs::absolute(v);
}

// The builder's functions answer by exit status: 0 accepted, 1 refused (the text on standard error), 3 an
// error ("<Kind>: <text>" as the last line of standard error).
struct FunctionError {
    std::string kind, text;
};

int refused(const std::string& text) {
    std::cout.flush();
    std::cerr << text << std::endl;
    return 1;
}

int function_error(const FunctionError& e) {
    std::cout.flush();
    std::cerr << e.kind << ": " << e.text << std::endl;
    return 3;
}

int function_number(const std::string& text, const char* what) {
    try {
        std::size_t used = 0;
        int n = std::stoi(text, &used);
        if (used == text.size()) return n;
    } catch (const std::exception&) {
    }
    throw FunctionError{"ValueError", fmt::format("{} must be a whole number, not \"{}\"", what, text)};
}

int cmd_functions() {
    for (const auto& f : factory::epbuild::FUNCTIONS) say(f);
    return 0;
}

int cmd_assemble(const std::vector<std::string>& argv) {
    if (argv.size() < 2) throw FunctionError{"TypeError", "assemble_script needs SCRIPT_DIR NUMBER PART..."};
    int number = function_number(argv[1], "the episode number");
    std::vector<std::string> names(argv.begin() + 2, argv.end());
    try {
        factory::epbuild::assemble_script(argv[0], number, names);
    } catch (const factory::epbuild::Refusal& r) {
        return refused(r.what());
    }
    return 0;
}

int cmd_expand(const std::vector<std::string>& argv) {
    if (argv.size() != 2) throw FunctionError{"TypeError", "expand_spans needs TUPLES_FILE CHUNK_COUNT"};
    int chunks = function_number(argv[1], "the chunk count");
    std::string why;
    auto bytes = kv::fs::read_bytes(argv[0], &why);
    if (!bytes) throw FunctionError{"OSError", why};
    auto parsed = kv::json::try_parse(*bytes);
    if (!parsed) throw FunctionError{"ValueError", argv[0] + " is not JSON: " + parsed.error};
    try {
        say(kv::json::dumps(factory::epbuild::expand_spans(parsed.value, chunks)));
    } catch (const factory::epbuild::Refusal& r) {
        return refused(r.what());
    }
    return 0;
}

// Runs one of the builder's functions, turning every fault into its error answer.
template <typename F>
int builder_function(F&& f) {
    try {
        return f();
    } catch (const FunctionError& e) {
        return function_error(e);
    } catch (const std::filesystem::filesystem_error& e) {
        return function_error({"OSError", e.what()});
    } catch (const std::system_error& e) {
        return function_error({"OSError", e.what()});
    } catch (const std::exception& e) {
        return function_error({"RuntimeError", e.what()});
    }
}

int cmd_build(const std::vector<std::string>& argv, bool as_package_program) {
    Args a = parse(argv, {"plan", "root", "templates", "episode", "installer"});
    factory::epbuild::BuildOptions o;
    std::string plan = opt(a, "plan");
    o.plan_dir = !plan.empty()        ? stdfs::path(plan)
                 : as_package_program ? own_folder()
                                      : stdfs::current_path();
    o.root = opt(a, "root", env_or("EPISODE_ROOT"));
    o.templates = opt(a, "templates", env_or("EPISODE_TMPL"));
    if (a.options.count("episode")) o.number = whole_number(opt(a, "episode"), "--episode");
    o.installer = opt(a, "installer");
    o.env = environment();
    o.say = say;
    try {
        factory::epbuild::build(o);
    } catch (const factory::epbuild::Stop& s) {
        throw Failure{s.what(), s.why(), s.next()};
    }
    return 0;
}

int cmd_install(const std::vector<std::string>& argv) {
    Args a = parse(argv, {"episode-dir", "plan", "templates"});
    std::string ep = opt(a, "episode-dir");
    if (ep.empty())
        throw Failure{"the installer was called wrongly", "it needs --episode-dir",
                      "make_wrappers --episode-dir DIR"};
    stdfs::path plan = opt(a, "plan", (stdfs::path(ep) / "plan").string());
    auto pkg = factory::kv_write::read_package(plan, 0, std::size_t{0});
    Json vars = factory::make_wrappers::episode_vars(environment(), pkg.zones, pkg.footage_rules);
    auto r = factory::make_wrappers::install(stdfs::absolute(ep), opt(a, "templates", env_or("EPISODE_TMPL")),
                                             factory::files::self_exe(), vars);
    say(fmt::format("  installed {} toolkit file(s) and stamped {}", r.installed.size(),
                    factory::make_wrappers::VARS_FILE));
    return 0;
}

int cmd_map(const std::vector<std::string>& argv) {
    Args a = parse(argv, {"episode-dir"});
    stdfs::path ep = folder_option(a, "episode-dir");
    try {
        stdfs::path out = factory::visual_map::write_synced_map(ep);
        say("  synced source map: " + out.filename().string());
    } catch (const std::runtime_error& e) {
        throw Failure{"the synced source map was not written", e.what(), "episode render N"};
    }
    return 0;
}

int cmd_kit(const std::vector<std::string>& argv) {
    Args a = parse(argv, {"episode-dir", "episode"});
    stdfs::path ep = folder_option(a, "episode-dir");
    int number = a.options.count("episode") ? whole_number(opt(a, "episode"), "--episode") : 0;
    try {
        stdfs::path out = factory::build_kit::build(ep, number);
        say("  kit document: " + out.filename().string());
    } catch (const std::runtime_error& e) {
        throw Failure{"the upload-kit document was not written", e.what(), "episode build N"};
    }
    return 0;
}

int cmd_preflight(const std::vector<std::string>& argv) {
    Args a = parse(argv, {"episode-dir"});
    auto r = factory::preflight_montage::run(folder_option(a, "episode-dir"));
    for (const auto& p : r.problems) say("    " + p);
    say(r.line);
    return r.ok ? 0 : 1;
}

void usage() {
    std::cerr << "usage: epbuild functions | assemble_script | expand_spans | build | install | map | kit | "
                 "preflight"
              << std::endl;
}

int dispatch(const std::string& name, std::vector<std::string> args) {
    if (name == "build") return cmd_build(args, true);
    if (name == "make_wrappers") return cmd_install(args);
    if (name == "visual_map") return cmd_map(args);
    if (name == "build_kit") return cmd_kit(args);
    if (name == "preflight_montage") return cmd_preflight(args);
    if (args.empty()) {
        usage();
        throw Failure{"the factory was called without a subcommand", "it needs one",
                      "kvfactory build --plan DIR"};
    }
    std::string sub = args.front();
    args.erase(args.begin());
    if (sub == "functions") return cmd_functions();
    if (sub == "assemble_script") return builder_function([&] { return cmd_assemble(args); });
    if (sub == "expand_spans") return builder_function([&] { return cmd_expand(args); });
    if (sub == "build") return cmd_build(args, false);
    if (sub == "install") return cmd_install(args);
    if (sub == "map") return cmd_map(args);
    if (sub == "kit") return cmd_kit(args);
    if (sub == "preflight") return cmd_preflight(args);
    usage();
    throw Failure{"the factory was called wrongly", "it has no subcommand " + sub, "see the usage above"};
}

int stop(const Failure& f) {
    std::cout.flush();
    std::cerr << "ERROR: " << f.what << "\n  why : " << f.why << "\n  next: " << f.next << std::endl;
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string name = argc > 0 ? stdfs::path(argv[0]).filename().string() : "kvfactory";
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    try {
        return dispatch(name, args);
    } catch (const Failure& f) {
        return stop(f);
    } catch (const std::filesystem::filesystem_error& e) {
        return stop({"the factory could not go on", std::string("OSError: ") + e.what(),
                     "check the folders named above"});
    } catch (const std::system_error& e) {
        return stop({"the factory could not go on", std::string("OSError: ") + e.what(),
                     "check the folders named above"});
    } catch (const std::exception& e) {
        return stop(
            {"the factory could not go on", std::string("ValueError: ") + e.what(), "check the plan folder"});
    }
}
