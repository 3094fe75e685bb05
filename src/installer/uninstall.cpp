// The uninstaller: what an install root holds by kind, how big it is, and its removal from a copy of this
// program outside the root once the interface has ended.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "common/fs.h"
#include "common/json.h"
#include "common/proc.h"
#include "common/text.h"
#include "installer/installer.h"
#include "installer/installer_internal.h"
#include "kvbase/config.h"

namespace installer {

namespace fs = std::filesystem;

namespace {

// `path` lies inside `root` (both by their real paths; the entry itself is not followed).
bool inside(const fs::path& root, const fs::path& path) {
    // Any path that cannot be resolved answers false, so a doubtful entry counts as outside and is
    // left alone.
    std::error_code ec;
    const fs::path real_root = fs::canonical(root, ec);
    if (ec) return false;
    // Only the parent is resolved. A link /opt/k/engines that points to /data/e is therefore
    // judged as /opt/k/engines, by where it stands and not by its target.
    const fs::path parent = fs::canonical(path.parent_path(), ec);
    if (ec) return false;
    const fs::path where = parent / path.filename();
    auto r = real_root.begin();
    auto w = where.begin();
    // Compares whole path components, so /opt/k2 is not taken to lie inside /opt/k as a plain text
    // prefix test would have it.
    for (; r != real_root.end(); ++r, ++w)
        if (w == where.end() || *r != *w) return false;
    // At least one component must remain, so the root itself does not count as inside.
    return w != where.end();
}

}  // namespace

// Lists only what exists now and removes nothing. The entries keep the order of the names below,
// which is also the order remove_install works in.
std::vector<Entry> plan(const std::string& root, bool films, bool program, bool engines, bool settings) {
    const fs::path R(root);
    std::vector<std::pair<std::string, std::string>> names;  // name, note
    if (films) names.emplace_back("episodes", "your films");
    if (program)
        for (const char* n : {"program", "install", "INSTALL.sh", "UNINSTALL.sh", "launch_tts.sh", "launch_vision.sh",
                              "install_state.json", "logs"})
            names.emplace_back(n, "the program");
    if (engines) names.emplace_back("engines", "the engines");
    if (settings)
        for (const char* n : {"config.json", "episode.config.json", "narrator reference.wav"})
            names.emplace_back(n, "your settings");
    std::vector<Entry> out;
    for (const auto& [name, note] : names) {
        const fs::path p = R / name;
        std::error_code ec;
        // The status of the entry itself is read, so a link whose target is gone is still listed,
        // and a link to a folder comes out as "file".
        const auto st = fs::symlink_status(p, ec);
        if (ec || !fs::exists(st)) continue;
        out.push_back({fs::is_directory(st) ? "dir" : "file", p.string(), note});
    }
    return out;
}

// Adds up file lengths, not disk blocks. A path that is missing or is no folder gives 0, and an
// error during the walk ends it with the total so far.
unsigned long long folder_bytes(const std::string& path) {
    unsigned long long total = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        // is_regular_file follows links, so the second test is what keeps the size of a link's
        // target out of the total.
        if (it->is_regular_file(e2) && !it->is_symlink(e2)) {
            const auto n = it->file_size(e2);
            if (!e2) total += n;
        }
    }
    return total;
}

std::string human(unsigned long long n) {
    if (n < 1024) return fmt::format("{} bytes", n);
    double v = static_cast<double>(n);
    const char* units[] = {"KB", "MB", "GB", "TB"};
    // Starts before the first unit. Since n is at least 1024 here, the loop runs at least once and
    // u is a valid index afterwards: 1536 becomes 1.5 with u 0, "1.5 KB".
    int u = -1;
    // Stops at TB, so larger amounts stay in TB with a number above 1024.
    while (v >= 1024.0 && u < 3) {
        v /= 1024.0;
        ++u;
    }
    return fmt::sprintf("%.1f %s", v, units[u]);
}

// Both files must be there, which keeps a mistyped folder from being emptied.
std::string not_a_root(const std::string& root) {
    const fs::path R(root);
    if (!kv::fs::is_file(R / "install" / "uninstall") || !kv::fs::is_file(R / "program" / "episode"))
        return "that folder is not a Korvane install root";
    return "";
}

// Answers 3 when the root is refused, before any waiting, 1 when at least one entry could not be
// removed, and 0 otherwise. One failure does not stop the rest.
int remove_install(const std::string& root, long wait_pid, const Say& say) {
    if (const std::string why = not_a_root(root); !why.empty()) {
        say_to(say, "uninstall: " + why + ": " + root);
        return 3;
    }
    // Polls ten times a second with no time limit. A pid of 0 means no waiting, and the upper
    // bound keeps the cast to pid_t from changing the number.
    while (wait_pid > 0 && wait_pid <= INT32_MAX && kv::proc::runs(static_cast<pid_t>(wait_pid)))
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    int failures = 0;
    // Films and settings are passed as false, so episodes and the settings files stay in the root.
    for (const Entry& e : plan(root, false, true, true, false)) {
        const fs::path p(e.path);
        if (!inside(root, p)) {
            say_to(say, "uninstall: left alone, it is not inside the install root: " + e.path);
            continue;
        }
        std::error_code ec;
        // remove_all takes a link away as a link and never goes through one.
        fs::remove_all(p, ec);
        if (ec) {
            ++failures;
            say_to(say, fmt::format("uninstall: could not remove {} ({})", e.path, ec.message()));
        } else {
            say_to(say, "uninstall: removed " + e.path);
        }
    }
    return failures == 0 ? 0 : 1;
}

// `self` is the path of the running program: "launch" copies it and "remove" deletes it. A command
// line that fits no form answers 2.
int uninstall_main(const std::vector<std::string>& args, const std::string& self, const Say& out, const Say& err) {
    auto bad = [&](const std::string& why) {
        say_to(err, "uninstall: " + why +
                        " - use: plan ROOT FILMS PROGRAM ENGINES SETTINGS | folder-bytes PATH | human N | "
                        "launch ROOT --wait-pid PID | remove ROOT --wait-pid PID");
        return 2;
    };
    if (args.empty()) return bad("no command was given");
    const std::string& cmd = args[0];
    auto flag = [](const std::string& f, bool& into) {
        if (f != "0" && f != "1") return false;
        into = f == "1";
        return true;
    };
    auto number = [](const std::string& text, long long& into) {
        // Digits only, so a sign is refused, and at most 18 of them, which fits a long long and
        // keeps stoll from throwing.
        if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 18) return false;
        into = std::stoll(text);
        return true;
    };
    if (cmd == "plan" && args.size() == 6) {
        bool f[4];
        for (int i = 0; i < 4; ++i)
            if (!flag(args[2 + i], f[i])) return bad("each flag is 0 or 1");
        Json list = Json::array();
        for (const Entry& e : plan(args[1], f[0], f[1], f[2], f[3])) list.push_back(Json::array({e.kind, e.path, e.note}));
        say_to(out, kv::json::dumps(list));
        return 0;
    }
    if (cmd == "folder-bytes" && args.size() == 2) {
        say_to(out, std::to_string(folder_bytes(args[1])));
        return 0;
    }
    if (cmd == "human" && args.size() == 2) {
        long long n = 0;
        if (!number(args[1], n)) return bad("human takes a whole number of bytes");
        say_to(out, human(static_cast<unsigned long long>(n)));
        return 0;
    }
    if ((cmd == "launch" || cmd == "remove") && args.size() == 4 && args[2] == "--wait-pid") {
        long long pid = 0;
        if (!number(args[3], pid)) return bad("--wait-pid takes a process number");
        // Made absolute because the copy runs with another working directory, where a relative
        // root would name a different folder.
        const std::string root = kvbase::config::abspath(args[1]);
        if (cmd == "remove") {
            const int code = remove_install(root, static_cast<long>(pid), out);
            // Its own copy goes last; the log beside it stays to be read.
            std::error_code ec;
            fs::remove(self, ec);
            return code;
        }
        // Checked here as well as in remove_install, so the caller hears of a refusal at once and
        // not only through the log.
        if (const std::string why = not_a_root(root); !why.empty()) {
            say_to(out, "uninstall: " + why);
            return 3;
        }
        try {
            // mkdtemp writes the chosen name over the six X's in place, so the string must be
            // writable and holds the real folder afterwards.
            std::string tmpl = (fs::temp_directory_path() / "korvane-uninstall-XXXXXX").string();
            if (::mkdtemp(tmpl.data()) == nullptr)
                throw std::system_error(errno, std::generic_category(), "no temporary folder");
            const fs::path folder(tmpl);
            // "x" need not exist, as inside() resolves only the parent. It makes the test cover
            // the temporary folder itself, even when that is the root.
            if (inside(root, folder / "x")) throw std::runtime_error("the temporary folder lies inside the root");
            const fs::path copy = folder / "uninstall";
            fs::copy_file(self, copy);
            fs::permissions(copy, fs::perms::owner_all);
            kv::proc::Options po;
            // The copy has to outlive this process, which returns as soon as the copy is started.
            po.detached = true;
            po.output = kv::proc::Output::File;
            po.log_file = folder / "uninstall.log";
            po.cwd = folder;
            kv::proc::Child::start({copy.string(), "remove", root, "--wait-pid", std::to_string(pid)}, po);
            say_to(out, fmt::format("uninstall: {} is removed once process {} ends; the log is {}", root, pid,
                                    po.log_file.string()));
            // 0 means only that the removal was started; its outcome is in the log.
            return 0;
        } catch (const std::exception& e) {
            say_to(out, std::string("uninstall: the removal could not be started: ") + e.what());
            return 3;
        }
    }
    return bad("that command line is not one of the uninstaller's");
}

}  // namespace installer
