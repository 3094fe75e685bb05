// kv_install: what this machine lacks for making films, and putting in what can be put in.
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "common/fs.h"
#include "common/proc.h"
#include "common/text.h"
#include "installer/installer.h"
#include "installer/installer_internal.h"
#include "kvbase/config.h"
#include "kvbase/doctor.h"
#include "kvbase/errors.h"
#include "kvbase/footage_keys.h"
#include "kvbase/steps_servers.h"
#include "kvbase/update.h"

namespace installer {

namespace fs = std::filesystem;
namespace config = kvbase::config;
using kvbase::errors::KVError;

namespace {

// Events share the sink `out` with the plain text lines.
void event(const Say& out, Json data) {
    kvbase::update::_event(out, data);
}

// One thing the check looks at.
struct Item {
    // `ok` decides whether the item lands on the to-do list. `text` is printed either way, while
    // `next` is shown for the first missing item.
    std::string label;
    bool ok = false;
    std::string text;  // "ok (...)" or what is missing
    std::string next;  // the one command that mends it
};

// Everything the check reads, gathered once per check.
struct Scene {
    // In workspace, clip and genre a value from the command line wins over the stored one, so the
    // check judges what the options ask for.
    std::string root;
    std::string settings_path;
    bool settings_exist = false;
    config::Config cfg = config::fresh();
    std::string workspace;
    std::string workspace_problem;  // why the stored workspace cannot be used, "" when it can
    std::string clip;
    std::string genre;
    std::vector<std::string> packages;
};

// The settings file: EPISODE_CONFIG, else the one of an install root named on the command line, else the one
// `episode` reads without --config (never one inside a build tree's program folder).
std::string settings_target(const std::string& named_root) {
    // An unset, empty or blank variable falls through to the next choice. A set one outranks the
    // install root, so with both given the settings come from the variable's file and the root
    // still supplies the package list.
    const char* env = std::getenv("EPISODE_CONFIG");
    if (env != nullptr && !kv::text::strip(env).empty()) return config::abspath(kv::text::strip(env));
    if (!named_root.empty())
        return (fs::path(config::abspath(named_root)) / config::INSTALLER_CONFIG_NAME).string();
    return config::user_settings_path();
}

// Reads the settings; a KVError for a file that is there but cannot be used.
Scene read_scene(const Options& o) {
    Scene s;
    s.root = config::abspath(o.install_root.empty() ? config::INSTALL_ROOT() : o.install_root);
    s.settings_path = settings_target(o.install_root);
    s.settings_exist = kv::fs::is_file(s.settings_path);
    // A missing file is no error here: the fresh settings stay in place and the "settings" item
    // reports the gap.
    if (s.settings_exist) s.cfg = config::load(s.settings_path, true);
    s.workspace = !o.output_root.empty() ? config::abspath(o.output_root)
                                         : kv::text::strip(s.cfg.get_text("workspace"));
    if (!s.workspace.empty()) s.workspace = config::abspath(s.workspace);
    // A stored workspace is read as the steps read it: one holding a character no folder's name holds, or
    // naming a file, is used nowhere.
    if (o.output_root.empty() && !s.workspace.empty()) {
        // The call is made for its exception alone. Its reason is kept as text, so the check can
        // show it as one item and `kv_install` knows not to create that folder. A folder from the
        // command line skips this, as `make_workspace` tests it before it is stored.
        try {
            (void)s.cfg.workspace();
        } catch (const KVError& e) {
            s.workspace_problem = e.why();
        }
    }
    s.clip = !o.voice_clip.empty() ? config::abspath(o.voice_clip) : kv::text::strip(s.cfg.get_text("voice.reference"));
    s.genre = !o.genre.empty() ? o.genre : kvbase::doctor::_genre_in_force(s.cfg);
    s.packages = package_list(s.root);
    return s;
}

// A doctor's advice as the one line the check's next line is: its lines joined, the doubled blanks
// around a command made single.
std::string one_line(const std::vector<std::string>& lines) {
    std::string text = kv::text::join(" ", lines);
    // The search resumes at the same place after each erase, so a run of three blanks shrinks to
    // two and then to one.
    for (auto at = text.find("  "); at != std::string::npos; at = text.find("  ", at)) text.erase(at, 1);
    return text;
}

// The picture judge is set up when it answers on its address, or when the clips step could start it: its
// launcher and the program that launcher starts can be run, and its model is there.
Item judge_item(const config::Config& cfg) {
    namespace steps = kvbase::steps;
    using Lack = steps::Installed::Lack;
    // "episode setup" is the advice unless a branch below knows a more exact one.
    Item item{"picture judge", false, "", "episode setup"};
    std::string url;
    steps::Installed in;
    try {
        url = steps::server_url(cfg, "vision.server_url");
        in = steps::judge_installed(cfg);
    } catch (const KVError& e) {
        item.text = e.why();  // a setting that cannot be read starts nothing
        item.next = e.fix();
        return item;
    }
    if (url.empty()) {
        item.text = fmt::format("no address is set for it ({})", config::key_name(cfg, "vision.server_url"));
        return item;
    }
    // A server that answers settles the matter: launcher and model are not judged then, since it
    // may have been started by other means.
    if (steps::answering(steps::_host_of(url), steps::_port_of(url, steps::JUDGE_PORT))) {
        item = {"picture judge", true, "ok (answering at " + url + ")", ""};
        return item;
    }
    const std::string model = kv::text::strip(cfg.get_text("vision.model_dir"));
    // An empty folder counts as no model, just as a missing one does.
    const bool model_there = !model.empty() && kv::fs::is_dir(model) && !kv::fs::list_dir(model).empty();
    // An item has room for one next step, so the order of these branches sets what is mended
    // first: the launcher, then the model, then whatever else `in` lacks. The plain "no launcher"
    // case comes before the others because it has no words to show.
    if (in.lack == Lack::launcher && in.argv.empty()) {
        item.text = "nothing answers at " + url + " and there is no launcher that could start it";
    } else if (in.lack == Lack::launcher || in.lack == Lack::launcher_words || in.lack == Lack::launcher_runs) {
        item.text = "nothing answers at " + url + " and " + in.lacking;
        item.next = in.mend;
    } else if (!model_there) {
        item.text =
            fmt::format("nothing answers at {} and its model is not there ({} is {})", url,
                        config::key_name(cfg, "vision.model_dir"),
                        model.empty() ? std::string("not set") : "an empty or missing folder: " + model);
        item.next = fmt::format("put the picture judge's model in {}",
                                model.empty() ? std::string("a folder") : model);
        // With no folder set, putting the model somewhere is not enough; the setting must point at
        // it too.
        if (model.empty())
            item.next += fmt::format(" and set {} to it", config::key_name(cfg, "vision.model_dir"));
    } else if (!in.installed()) {
        item.text = "nothing answers at " + url + " and " + in.lacking;
        item.next = in.mend;
    } else {
        item = {"picture judge", true,
                fmt::format("ok (not running now - the clips step starts it; launcher: {}; model: {})",
                            in.launcher, model),
                ""};
    }
    return item;
}

// The order of the items matters: the first one that is not ok supplies the next step in the
// closing message, so packages come ahead of the settings and servers.
std::vector<Item> check_items(const Scene& s) {
    std::vector<Item> items;
    std::string why;
    // dpkg-query is asked once for the whole list. When it cannot be asked, each name comes back
    // as missing and `why` holds the reason, which then stands in place of "not installed".
    const auto missing = missing_packages(s.packages, &why);
    for (const std::string& name : s.packages) {
        const bool lacking = std::find(missing.begin(), missing.end(), name) != missing.end();
        // Each package item carries the command for all the missing ones, so following the advice
        // of any one mends them together.
        items.push_back({"package " + name, !lacking, lacking ? (why.empty() ? "not installed" : why) : "ok",
                         apt_command(missing)});
    }
    for (const char* tool : {"ffmpeg", "ffprobe"}) {
        const std::string found = s.cfg.find_binary(tool, std::string("tools.") + tool);
        // Both tools come with the same package, hence one name in the advice for either.
        items.push_back({tool, !found.empty(), found.empty() ? "not found" : "ok (" + found + ")",
                         apt_command({"ffmpeg"})});
    }
    {
        // A non-empty answer means that something stands in the way at that path, which is told
        // apart from nothing being there at all.
        const std::string there = kv::fs::no_file_there(s.settings_path);
        items.push_back({"settings", s.settings_exist,
                         s.settings_exist ? "ok (" + s.settings_path + ")"
                         : there.empty()  ? "no settings file at " + s.settings_path
                                          : there + ", not a settings file",
                         "episode setup"});
    }
    {
        // Each test relies on the ones before it: a path must be chosen, usable and a folder
        // before asking whether it can be written makes sense. The first failure gives the text.
        Item w{"workspace", false, "", "episode setup --workspace <the folder for your films>"};
        if (s.workspace.empty())
            w.text = "no folder for the films is chosen";
        else if (!s.workspace_problem.empty())
            w.text = s.workspace_problem;
        else if (!kv::fs::is_dir(s.workspace))
            w.text = "there is no folder at " + s.workspace;
        else if (::access(s.workspace.c_str(), W_OK) != 0)
            w.text = "this account cannot write into " + s.workspace;
        else
            w = {"workspace", true, "ok (" + s.workspace + ")", ""};
        items.push_back(w);
    }
    {
        // This looks for a regular file and no more; what the file holds is not examined here.
        Item c{"narrator clip", false, "", "kv_install --voice-clip <a WAV of your voice>"};
        if (s.clip.empty())
            c.text = "no narrator clip is chosen";
        else if (!kv::fs::is_file(s.clip))
            c.text = "there is no file at " + s.clip;
        else
            c = {"narrator clip", true, "ok (" + s.clip + ")", ""};
        items.push_back(c);
    }
    {
        // The genre is set on a copy, so one named by --genre can be judged before it is stored
        // and the scene's own settings stay as read.
        config::Config cfg = s.cfg;
        cfg.set("format.genre", s.genre);
        std::vector<kvbase::doctor::Finding> found;
        kvbase::doctor::check_genre(cfg, found);
        // The last finding is the verdict, and here nothing short of PASS will do, unlike the
        // items below, where a mere note is still ok.
        const bool ok = !found.empty() && found.back().status == kvbase::doctor::PASS;
        std::string lacking = found.empty() ? "" : found.back().short_;
        if (!ok && !found.back().details.empty())
            lacking += " (" + kv::text::join("; ", found.back().details) + ")";
        items.push_back({"genre profile", ok, ok ? "ok (" + s.genre + ")" : lacking,
                         "kv_install --genre <one of: " +
                             kv::text::join(", ", kvbase::doctor::_genres_found(s.cfg)) + ">"});
    }
    // The transcriber, the toolkit, the speech engine and the card are said as the doctor and the Setup
    // screen say them.
    for (const auto& [label, check] :
         {std::pair<const char*, kvbase::doctor::CheckFn>{"transcriber", kvbase::doctor::check_transcriber},
          std::pair<const char*, kvbase::doctor::CheckFn>{"toolkit", kvbase::doctor::check_toolkit}}) {
        // A new list for each check makes back() the finding of this check and not of the one
        // before.
        std::vector<kvbase::doctor::Finding> found;
        try {
            check(s.cfg, found);
        } catch (const std::exception& e) {
            // A check that throws is turned into a missing item, so the remaining items are still
            // reported.
            found.emplace_back(0, label, kvbase::doctor::MISSING, std::vector<std::string>{e.what()});
        }
        const kvbase::doctor::Finding& f = found.back();
        const bool ok = f.status != kvbase::doctor::MISSING;
        // The first detail is the most telling line; a finding without details falls back to its
        // short text.
        const std::string first = f.details.empty() ? f.short_ : f.details.front();
        items.push_back({label, ok, ok ? "ok (" + first + ")" : first,
                         f.fix.empty() ? "episode doctor" : one_line(f.fix)});
    }
    {
        std::vector<kvbase::doctor::Finding> found;
        kvbase::doctor::check_voice_server(s.cfg, found);
        const kvbase::doctor::Finding& f = found.back();
        const bool ok = f.status != kvbase::doctor::MISSING;
        // Not installed: the one thing the doctor found missing, read as the voice step reads the launcher.
        std::string next = "episode setup";
        if (!ok) {
            const auto [host, port] = kvbase::doctor::_split_url(s.cfg.get_text("voice.server_url"));
            try {
                if (!host.empty()) {
                    // The launcher's own advice is used when the engine is not installed and
                    // nothing listens on the port. If something does listen, the launcher is not
                    // the trouble and the general advice stays.
                    const kvbase::steps::Installed in = kvbase::steps::engine_installed(s.cfg, port);
                    if (!in.installed() && !kvbase::steps::listening(host, port)) next = in.mend;
                }
            } catch (const KVError& e) {
                next = e.fix();
            }
        }
        items.push_back({"speech engine", ok,
                         (ok ? "ok (" : "") + kv::text::join("; ", f.details) + (ok ? ")" : ""), next});
    }
    items.push_back(judge_item(s.cfg));
    {
        const kvbase::doctor::Finding f = kvbase::doctor::card_finding(s.cfg);
        const bool ok = f.status != kvbase::doctor::MISSING;
        std::string text = kv::text::join("; ", f.details);
        // A note leaves the item ok but is printed as "note: ..." in place of "ok (...)", so the
        // reader sees the reservation without getting a task.
        if (f.status == kvbase::doctor::NOTE) text = "note: " + f.short_ + " - " + text;
        items.push_back({"graphics card", ok,
                         ok && f.status == kvbase::doctor::PASS ? "ok (" + text + ")" : text,
                         one_line(f.fix)});
    }
    {
        const std::string creds = kvbase::footage_keys::credentials_path(s.cfg.get_text("credentials_file"));
        // Without a workspace the install root serves as the folder to search from.
        const std::string folder = !s.workspace.empty() ? s.workspace : s.root;
        Item k{"stock key", false, "", "kv_install --set-key pexels"};
        // One library is enough. Pexels is asked first, so with both keys present the text names
        // Pexels.
        for (const char* vendor : {"pexels", "pixabay"}) {
            const auto found = kvbase::footage_keys::find_key(vendor, folder, s.cfg.get_text("credentials_file"));
            if (!found.first.empty()) {
                // `found.first` is tested but not printed; the text carries `found.second`, so the
                // key check adds no key to the output.
                k = {"stock key", true, fmt::format("ok ({}: {})", vendor, found.second), ""};
                break;
            }
        }
        if (!k.ok) {
            // A problem with the credentials file is more useful than "no key is found", so it is
            // shown first when there is one.
            k.text = kvbase::footage_keys::credentials_problem(creds);
            if (k.text.empty()) k.text = "no Pexels or Pixabay key is found";
        }
        items.push_back(k);
    }
    return items;
}

// Prints the items and the last line; answers the items that are missing.
std::vector<Item> report(const std::vector<Item>& items, const Say& out) {
    std::vector<Item> todo;
    int done = 0;
    for (const Item& item : items) {
        say_to(out, fmt::format("{}: {}", item.label, item.text));
        // `done` grows by one per item whether it is ok or not, so the last event has done equal
        // to total.
        event(out, Json{{"event", "step"}, {"label", item.label}, {"done", ++done}, {"total", items.size()}});
        if (!item.ok) todo.push_back(item);
    }
    if (todo.empty()) {
        say_to(out, "kv_install: ready");
    } else {
        std::vector<std::string> labels;
        for (const Item& item : todo) labels.push_back(item.label);
        // With two items missing this reads, for example, "kv_install: 2 to do: workspace; stock
        // key".
        say_to(out, fmt::sprintf("kv_install: %d to do: %s", static_cast<int>(todo.size()),
                                 kv::text::join("; ", labels)));
    }
    return todo;
}

// True when the settings name no launcher (one that cannot be read counts as named: it is the user's).
template <typename Argv>
bool no_launcher(Argv argv) {
    // `argv` is a callable because the speech engine and the picture judge get their launcher
    // words from different functions, and reading them may throw.
    try {
        return argv().empty();
    } catch (const KVError&) {
        return false;
    }
}

// The refusal of a genre name that no profile answers to, "" when one does: what was found, and where.
std::string genre_refusal(const config::Config& cfg, const std::string& name) {
    std::string found = kv::text::join(", ", kvbase::doctor::_genres_found(cfg));
    if (found.empty()) found = "none";
    const std::string where = kv::text::join(", ", cfg.genre_search_dirs());
    // A blank name is refused whatever the profiles are. `kv_install_main` relies on this and
    // passes "" to get the list of genres for a --genre without a value.
    if (kv::text::strip(name).empty())
        return three_lines("kv_install --genre needs the name of a genre",
                           fmt::format("the genres found are: {} (looked in {})", found, where),
                           std::string("kv_install --genre ") + config::GENRE_DEFAULT);
    // The name is tried on a copy, so asking leaves the caller's settings unchanged.
    config::Config probe = cfg;
    probe.set("format.genre", name);
    std::vector<kvbase::doctor::Finding> out;
    kvbase::doctor::check_genre(probe, out);
    if (out.empty() || out.back().status == kvbase::doctor::PASS) return "";
    const auto& f = out.back();
    // Just the finding about an unknown name refuses. A profile that exists but has other faults
    // passes here and is reported by the genre item. The match is on the wording of `check_genre`,
    // so the two texts must change together.
    if (f.details.empty() || !kv::text::startswith(f.details.front(), "there is no genre profile called"))
        return "";
    return three_lines(f.details.front(), fmt::format("looked in {}; the genres found are: {}", where, found),
                       "kv_install --genre <one of: " + found + ">");
}

// Anything but "y" or "yes", an empty line included, means no, as the [y/N] of the question
// promises.
bool yes(const std::string& answer) {
    const std::string a = kv::text::lower(kv::text::strip(answer));
    return a == "y" || a == "yes";
}

}  // namespace

// ---------------------------------------------------------------- packages

std::vector<std::string> package_list(const std::string& install_root) {
    std::vector<std::string> names;
    auto text = kv::fs::read_text(fs::path(install_root) / "install" / PACKAGES_FILE);
    // A root that holds no list needs what this copy needs.
    if (!text) text = kv::fs::read_text(fs::path(config::INSTALL_ROOT()) / "install" / PACKAGES_FILE);
    // With no list in either place the answer is empty, and the check then shows no package items.
    if (!text) return names;
    for (const std::string& raw : kv::text::splitlines(*text)) {
        const std::string line = kv::text::strip(raw);
        // A "#" marks a comment at the start of a line, leading blanks aside. Further along a line
        // it would become part of the package name.
        if (!line.empty() && line[0] != '#') names.push_back(line);
    }
    return names;
}

// Errs on the side of missing: when dpkg-query is absent or cannot be started, all the names are
// returned, and `why` tells this apart from a real gap.
std::vector<std::string> missing_packages(const std::vector<std::string>& names, std::string* why) {
    if (names.empty()) return {};
    const auto dpkg = kv::proc::which("dpkg-query");
    if (!dpkg) {
        if (why) *why = "dpkg-query is not on PATH, so this could not be checked";
        return names;
    }
    // The doubled backslashes let dpkg-query receive \t and \n as escapes, which it expands
    // itself. Each package then gives one line: the name, a tab, and a status such as "ii ".
    std::vector<std::string> argv{dpkg->string(), "-W", "-f=${Package}\\t${db:Status-Abbrev}\\n"};
    argv.insert(argv.end(), names.begin(), names.end());
    kv::proc::Captured ran;
    try {
        ran = kv::proc::capture(argv, {}, kv::proc::after(60));
    } catch (const std::exception& e) {
        if (why) *why = std::string("dpkg-query could not be started: ") + e.what();
        return names;
    }
    std::vector<std::string> installed;
    // The exit status is not consulted, because dpkg-query ends with an error as soon as one name
    // is unknown while still printing the others. A name without a line simply ends up as missing.
    for (const std::string& line : kv::text::splitlines(ran.out)) {
        const auto tab = line.find('\t');
        if (tab == std::string::npos) continue;
        std::string name = line.substr(0, tab);
        if (const auto colon = name.find(':'); colon != std::string::npos) name.resize(colon);  // name:arch
        // "ii" means wanted and fully installed. A removed package whose settings remain has "rc"
        // and does not count.
        if (kv::text::startswith(line.substr(tab + 1), "ii")) installed.push_back(name);
    }
    std::vector<std::string> missing;
    for (const std::string& n : names)
        if (std::find(installed.begin(), installed.end(), n) == installed.end()) missing.push_back(n);
    return missing;
}

// This is the text shown to the user. `apt_install` builds its own argument list, so the options
// must be kept the same in both.
std::string apt_command(const std::vector<std::string>& names) {
    return "sudo apt-get install -y --no-install-recommends " + kv::text::join(" ", names);
}

// Account, terminal and questions are reached through these callables, so `kv_install` and
// `set_key` can be run with a different Machine that touches none of them.
Machine real_machine() {
    Machine m;
    m.is_root = [] { return ::geteuid() == 0; };
    m.at_terminal = [] { return ::isatty(STDIN_FILENO) == 1; };
    m.ask = [](const std::string& question, bool secret) {
        // The question goes to standard error, and just at a terminal: an answer piped in leaves
        // no prompt behind, and standard output stays free for other use.
        if (::isatty(STDIN_FILENO)) std::cerr << question << std::flush;
        termios old{};
        // `hide` is true when the present terminal state was really read, so `old` is valid
        // whenever it is put back below.
        const bool hide = secret && ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &old) == 0;
        if (hide) {
            termios quiet = old;
            // Echo alone is switched off; line editing still works. TCSAFLUSH also throws away
            // what was typed before the question.
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        }
        std::string line;
        // At the end of the input the line stays empty, which a yes-or-no question takes as no.
        std::getline(std::cin, line);
        if (hide) {
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
            // The Enter key was not echoed either, so the line end is written here.
            std::cerr << "\n";
        }
        return line;
    };
    return m;
}

namespace {

// apt-get update, then the install; answers what was tried for the refusal, "" when it went through.
std::string apt_install(const std::vector<std::string>& names, const Say& out) {
    const auto apt = kv::proc::which("apt-get");
    if (!apt) return "apt-get is not on PATH";
    kv::proc::Options o;
    // Keeps package scripts from stopping to ask questions nobody could answer here.
    o.env_changes["DEBIAN_FRONTEND"] = "noninteractive";
    std::vector<std::string> install{apt->string(), "install", "-y", "--no-install-recommends"};
    install.insert(install.end(), names.begin(), names.end());
    // The package lists are refreshed first, so that the install does not ask for versions the
    // servers have dropped. A failed update ends the loop before the install is tried.
    for (const auto& argv : {std::vector<std::string>{apt->string(), "update"}, install}) {
        say_to(out, "kv_install: running " + kv::text::join(" ", argv));
        kv::proc::Completed ran;
        try {
            ran = kv::proc::run(argv, o);
        } catch (const std::exception& e) {
            return std::string("apt-get could not be started: ") + e.what();
        }
        // The output is relayed after the command has ended, not while it runs.
        for (const std::string& line : kv::text::splitlines(ran.output)) say_to(out, "  " + line);
        if (ran.code != 0) return fmt::format("{} ended with status {}", kv::text::join(" ", argv), ran.code);
    }
    return "";
}

}  // namespace

// Installs what is missing, as the options and the machine allow; answers what was tried.
std::string install_packages(const std::vector<std::string>& missing, const Options& o, const Say& out,
                             const Machine& m) {
    if (missing.empty()) return "";
    const std::string command = apt_command(missing);
    // Three gates stand before apt: the caller's permission, the root account and a yes. Each one
    // that stops the work prints the command to run by hand and answers with the reason, which
    // ends up in the closing message.
    if (!o.may_install) {
        say_to(out, "kv_install: to install the missing packages, run as root: " + command);
        return "the packages are only named here; installing them needs root";
    }
    if (!m.is_root()) {
        say_to(out, "kv_install: to install the missing packages, run: " + command);
        return "this account is not root, so nothing could be installed";
    }
    // --non-interactive counts as the yes. Without it and without a terminal nobody can be asked,
    // so nothing is installed.
    bool go = o.non_interactive;
    if (!go && m.at_terminal()) go = yes(m.ask("Install them now with apt-get? [y/N] ", false));
    if (!go) {
        say_to(out, "kv_install: to install the missing packages, run: " + command);
        return "the packages were not installed: nobody said yes";
    }
    return apt_install(missing, out);
}

std::string name_refusal(const std::string& value, const std::string& option, const std::string& thing,
                         const std::string& placeholder) {
    // `bad` describes the offending character, and an empty answer means that the name can be
    // used. The result is the whole three-line refusal, ready to print.
    const std::string bad = kv::text::name_character(value);
    if (bad.empty()) return "";
    return three_lines(fmt::format("{} cannot use that {}", option, thing),
                       fmt::format("the {}'s name holds {}, which no {}'s name can hold", thing, bad, thing),
                       fmt::format("{} {}", option, placeholder));
}

// Runs in phases: refuse unusable options, read the settings, check, and with --check stop there.
// Otherwise it installs packages, lays down launchers, makes the workspace, stores settings, then
// reads and checks again. A failure in the working phases is collected in `tried` and the run goes
// on; the second check alone decides between 0 and 1.
int kv_install(const Options& o, const Say& out, const Say& err, const Machine& m) {
    // What would be stored holding a character no name holds is refused before anything is read or
    // written, as the page refuses it.
    const std::vector<std::tuple<const std::string*, std::string, const char*, const char*>> given{
        {&o.output_root, o.output_root_option, "folder", "<the folder for your films>"},
        {&o.install_root, "kv_install --install-root", "folder", "<the install root>"},
        {&o.voice_clip, "kv_install --voice-clip", "file", "<a WAV of your voice>"},
        {&o.genre, "kv_install --genre", "genre", "<the genre's name>"}};
    for (const auto& [value, option, thing, placeholder] : given) {
        if (const std::string refusal = name_refusal(*value, option, thing, placeholder); !refusal.empty()) {
            say_to(err, refusal);
            return 1;
        }
    }
    Scene s;
    // The settings as this run found them: what is chosen meanwhile elsewhere is kept.
    Json as_read = Json::object();
    try {
        s = read_scene(o);
        // Taken before anything is changed, because `save_values_to` gets it below as the state
        // this run started from.
        as_read = config::stored_settings(s.settings_path);
        // Nothing is laid down for settings that could not be written.
        if (!o.check_only) config::refuse_no_settings_file(s.settings_path);
    } catch (const KVError& e) {
        say_to(err, three_lines(e.what(), e.why(), e.fix()));
        return 1;
    } catch (const std::exception& e) {
        say_to(err, three_lines("the settings could not be read", e.what(), "check that this file can be read: " +
                                                                                settings_target(o.install_root)));
        return 1;
    }
    // A genre to be written must be one there is; the genre already in force, or one only checked, is
    // reported by the genre row instead.
    if (!o.genre.empty() && !o.check_only && kv::text::strip(o.genre) != kvbase::doctor::_genre_in_force(s.cfg)) {
        if (const std::string refusal = genre_refusal(s.cfg, o.genre); !refusal.empty()) {
            say_to(err, refusal);
            return 1;
        }
    }
    // The folder given is stored only where an episode could be kept; the page tests it the same way.
    if (!o.check_only && !o.output_root.empty()) {
        // This comes before the packages are touched, so a folder that cannot be used stops the
        // run while nothing has been installed.
        if (const std::string problem = config::make_workspace(s.workspace); !problem.empty()) {
            say_to(err, three_lines("that folder cannot hold the episodes", problem,
                                    o.output_root_option + " <another folder>"));
            return 1;
        }
    }
    event(out, Json{{"event", "rule"}, {"title", "checking this machine"}});
    std::vector<Item> todo = report(check_items(s), out);
    if (o.check_only) {
        event(out, Json{{"event", "install_done"}, {"ready", todo.empty()}});
        if (todo.empty()) return 0;
        // A script or a person asking "is this machine ready?" reads the answer from the status too, and a
        // job that ran the check says what to do first.
        std::vector<std::string> labels;
        for (const Item& item : todo) labels.push_back(item.label);
        say_to(err, three_lines(fmt::sprintf("this machine still lacks %s", kv::text::join("; ", labels)),
                                todo.front().text, todo.front().next));
        return 1;
    }
    event(out, Json{{"event", "rule"}, {"title", "installing what is missing"}});
    std::vector<std::string> tried;
    // Must equal the number of `progress` calls below: packages, launchers, workspace, settings. A
    // stage added without raising it would report more done than the total.
    const int steps = 4;
    int step = 0;
    auto progress = [&](const std::string& label) {
        event(out, Json{{"event", "step"}, {"label", label}, {"done", ++step}, {"total", steps}});
    };
    std::string why;
    const std::string apt = install_packages(missing_packages(s.packages, &why), o, out, m);
    if (!apt.empty()) tried.push_back(apt);
    progress("packages");
    // The launchers lie in the install root named on the command line, else beside the settings (the user's
    // own folder), never in a build tree's program folder.
    const std::string settings_dir =
        !o.install_root.empty() ? s.root : fs::path(s.settings_path).parent_path().string();
    std::vector<std::string> launchers;
    // A failure here leaves `launchers` empty and is kept for the closing message; packages,
    // workspace and settings do not depend on it.
    try {
        launchers = write_launchers(settings_dir);
    } catch (const std::exception& e) {
        tried.push_back(
            fmt::format("the launchers could not be written into {}: {}", settings_dir, e.what()));
    }
    for (const std::string& name : launchers) say_to(out, "kv_install: wrote " + name);
    progress("launchers");
    if (!s.workspace.empty() && s.workspace_problem.empty()) {
        std::error_code ec;
        // The form with an error code does not throw for a folder that cannot be made, and a
        // folder already there is no error.
        fs::create_directories(s.workspace, ec);
        if (ec) tried.push_back(fmt::format("the folder {} could not be made ({})", s.workspace, ec.message()));
    }
    progress("workspace");
    // Of workspace, clip and genre, just those given on the command line are stored, so a run
    // without options does not rewrite the user's choices with values it merely read.
    std::vector<std::pair<std::string, Json>> pairs;
    if (!o.output_root.empty()) pairs.emplace_back("workspace", s.workspace);
    if (!o.voice_clip.empty()) pairs.emplace_back("voice.reference", s.clip);
    if (!o.genre.empty()) pairs.emplace_back("format.genre", o.genre);
    // Settings that start nothing yet name the launchers just laid down.
    const auto quoted_launcher = [&](const char* name) {
        // The quotes keep a path with blanks as one word: in a folder "my films" the setting still
        // starts with the whole path. {port} is stored as it stands, not filled in here.
        return "\"" + (fs::path(settings_dir) / name).string() + "\" {port}";
    };
    // Each launcher starts its server from a folder beside it: the settings name that folder too, so the
    // checks judge the launcher by whether its server is there.
    const auto lay_down = [&](const char* key, const char* launcher, const char* folder_key,
                              const char* folder, auto argv) {
        const std::string own = (fs::path(settings_dir) / launcher).string();
        // A launcher that is not on disk, say because writing it failed, must not be named in the
        // settings.
        if (!kv::fs::is_file(own)) return;
        // True in two cases: the setting was empty and now gets our launcher, or it already names
        // this very file. The folder beside it is filled in for those alone, so a launcher of the
        // user's own is not paired with a folder it does not use.
        bool ours = false;
        if (no_launcher(argv)) {
            pairs.emplace_back(key, quoted_launcher(launcher));
            ours = true;
        } else {
            try {
                const std::vector<std::string> words = argv();
                // The paths are compared as text, so another spelling of the same path counts as
                // the user's own. A setting that cannot be read leaves `ours` false as well.
                ours = !words.empty() && words.front() == own;
            } catch (const KVError&) {
            }
        }
        // A folder the user has already set is kept.
        if (ours && kv::text::strip(s.cfg.get_text(folder_key)).empty())
            pairs.emplace_back(folder_key, (fs::path(settings_dir) / folder).string());
    };
    // From these words just the first, or their absence, is used, so the port passed here does not
    // reach the settings.
    lay_down("voice.engine_launcher", kvbase::steps::ENGINE_LAUNCHER, "voice.studio_dir",
             kvbase::steps::ENGINE_FOLDER, [&] { return kvbase::steps::launcher_argv(s.cfg, 7860); });
    lay_down("vision.launcher", kvbase::steps::JUDGE_LAUNCHER, "vision.model_dir",
             kvbase::steps::JUDGE_FOLDER, [&] { return kvbase::steps::judge_argv(s.cfg); });
    for (const char* tool : {"ffmpeg", "ffprobe"}) {
        const std::string found = s.cfg.find_binary(tool, std::string("tools.") + tool);
        // A tool that was not found adds no pair, so no empty path is written.
        if (!found.empty()) pairs.emplace_back(std::string("tools.") + tool, found);
    }
    try {
        const std::string written =
            config::save_values_to(s.settings_path, s.cfg.from_installer, pairs, &as_read);
        say_to(out, "kv_install: the settings are in " + written);
    } catch (const KVError& e) {
        tried.push_back(e.why());
    } catch (const std::exception& e) {
        tried.push_back(std::string("the settings could not be written: ") + e.what());
    }
    progress("settings");
    event(out, Json{{"event", "rule"}, {"title", "checking again"}});
    Options again = o;
    try {
        // The settings are read back from the file, so the second check judges what was really
        // stored. If the reading throws, `s` keeps the earlier scene and the check runs on that.
        s = read_scene(again);
    } catch (const std::exception& e) {
        tried.push_back(e.what());
    }
    todo = report(check_items(s), out);
    event(out, Json{{"event", "install_done"}, {"ready", todo.empty()}});
    if (todo.empty()) return 0;
    std::vector<std::string> labels;
    for (const Item& item : todo) labels.push_back(item.label);
    // When each step went through and something is still missing, the first item's own text serves
    // as the reason.
    if (tried.empty()) tried.push_back(todo.front().text);
    say_to(err, three_lines(fmt::sprintf("this machine still lacks %s", kv::text::join("; ", labels)),
                            kv::text::join("; ", tried), todo.front().next));
    return 1;
}

// ---------------------------------------------------------------- the key

int set_key(const std::string& vendor, const Say& out, const Say& err, const Machine& m) {
    std::string refusal;
    const std::string name = kvbase::footage_keys::normalise_vendor(vendor, refusal);
    const std::string title = name == "pixabay" ? "Pixabay" : "Pexels";
    // Answers 1 in each case, so a caller can print the refusal and leave in one statement. The
    // advice falls back to pexels when the vendor's name was not understood.
    auto refuse = [&](const std::string& why) {
        say_to(err, three_lines("that key was not saved", why,
                                fmt::format("copy the key from your {} account page and run kv_install --set-key {} again",
                                            title, name.empty() ? "pexels" : name)));
        return 1;
    };
    if (!refusal.empty()) return refuse(refusal);
    config::Config cfg = config::fresh();
    try {
        // The settings are read before the question, since they say where the key goes; a file
        // that cannot be used ends the run before the user pastes anything.
        cfg = config::load("", false);
    } catch (const KVError& e) {
        say_to(err, three_lines(e.what(), e.why(), e.fix()));
        return 1;
    }
    // The second argument asks for a hidden answer, so the key does not appear on the terminal.
    std::string key = m.ask(fmt::format("Paste the {} key and press Enter: ", title), true);
    if (!key.empty() && key.back() == '\r') key.pop_back();  // the end of a line from a file kept on Windows
    const std::string creds = kvbase::footage_keys::credentials_path(cfg.get_text("credentials_file"));
    kvbase::footage_keys::Saved saved;
    try {
        saved = kvbase::footage_keys::save_key(creds, name, key);
    } catch (const std::exception& e) {
        return refuse(e.what());
    }
    // Saving can fail in two ways, by an exception or by a refusal in the result, and both end in
    // the same message.
    if (!saved.refusal.empty()) return refuse(saved.refusal);
    say_to(out, fmt::format("kv_install: the {} key is saved in {} ({})", title, saved.file,
                            saved.locked ? "readable by this account only" : "other accounts may be able to read it"));
    say_to(out, "kv_install: " + saved.check);
    return 0;
}

int kv_install_main(const std::vector<std::string>& args, const Say& out, const Say& err) {
    Options o;
    const std::string usage =
        "kv_install [--non-interactive] [--check] [--install-root DIR] [--output-root DIR] [--voice-clip FILE] "
        "[--genre NAME]   or   kv_install --set-key pexels|pixabay";
    // Options are handled in one pass from left to right. --help and --set-key act at once and
    // return, so options before them have no effect; the others are gathered and used after the
    // loop.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& into) {
            // A following word that starts with "--" is taken as the next option, not as the
            // value: "--genre --check" reports a genre without a name instead of looking for one
            // called "--check".
            if (i + 1 >= args.size() || kv::text::startswith(args[i + 1], "--")) return false;
            into = args[++i];
            return true;
        };
        bool fine = true;
        if (a == "--non-interactive")
            o.non_interactive = true;
        else if (a == "--check")
            o.check_only = true;
        else if (a == "--install-root")
            fine = value(o.install_root);
        else if (a == "--output-root")
            fine = value(o.output_root);
        else if (a == "--voice-clip")
            fine = value(o.voice_clip);
        else if (a == "--help" || a == "-h") {
            say_to(out, "usage: " + usage);
            say_to(out,
                   "  --check             only look: say what this machine lacks, exit 1 while anything is");
            say_to(out, "  --output-root DIR   the folder for your films (the workspace)");
            say_to(out, "  --voice-clip FILE   your narrator's voice clip");
            say_to(
                out,
                "  --genre NAME        the genre profile (format.genre); an unknown name lists the genres");
            say_to(
                out,
                "  --install-root DIR  the install root whose settings are checked (default: the settings");
            say_to(out, "                      episode reads without --config)");
            say_to(out, "  --non-interactive   ask nothing");
            say_to(out, "  --set-key VENDOR    store a stock key read from standard input");
            return 0;
        } else if (a == "--genre") {
            fine = value(o.genre);
            if (!fine) {
                Scene s;
                try {
                    // The options read so far choose the settings whose genres are listed, so
                    // --install-root counts here when it stands before --genre. If the settings
                    // cannot be read, the fresh ones in `s` are used.
                    s = read_scene(o);
                } catch (const std::exception&) {
                }
                say_to(err, genre_refusal(s.cfg, ""));
                return 1;
            }
        } else if (a == "--set-key") {
            std::string vendor;
            // After `value` the index stands on the vendor, which must be the last word. A key
            // typed behind it is therefore refused, not ignored.
            if (!value(vendor) || i + 1 != args.size()) {
                say_to(err, three_lines("kv_install --set-key takes the library's name and nothing else",
                                        "the key itself is read from standard input, never from the command line",
                                        "kv_install --set-key pexels"));
                return 1;
            }
            return set_key(vendor, out, err);
        } else
            fine = false;
        // An unknown option and one without its value both end here; a word that does not begin
        // with "--" gets the other explanation.
        if (!fine) {
            say_to(err, three_lines("kv_install cannot use the option " + a,
                                    a.rfind("--", 0) == 0 ? "it is unknown here, or its value is missing"
                                                          : "kv_install takes options only",
                                    usage));
            return 1;
        }
    }
    return kv_install(o, out, err);
}

}  // namespace installer
