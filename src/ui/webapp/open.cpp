// The system's open action: a sign-up page in the machine's browser, a folder in the file manager.
#include <cstdlib>

#include <fmt/format.h>

#include "common/proc.h"
#include "common/text.h"
#include "ui/webapp.h"

namespace ui::webapp {

namespace {

// "" when the program took the target (ended 0, or still running after OPEN_WAIT), else the fault.
std::string hand_over(const std::vector<std::string>& argv) {
    kv::proc::Options o;
    o.output = kv::proc::Output::Null;
    o.new_session = true;  // the page's terminal and its Ctrl+C never reach the opened program
    o.interruptible = false;
    kv::proc::Child child;
    try {
        child = kv::proc::Child::start(argv, o);
    } catch (const kv::proc::StartError& e) {
        if (argv[0] == "xdg-open") return "xdg-open is not on this machine (Debian's xdg-utils package)";
        return e.what();
    }
    const auto code = child.wait_for(kv::proc::after(OPEN_WAIT));
    if (!code) {
        child.release();  // a browser that stays open is handed over
        return "";
    }
    if (*code != 0) return fmt::format("{} ended with status {}", argv[0], *code);
    return "";
}

}  // namespace

std::vector<std::vector<std::string>> browser_commands(const std::string& target) {
    std::vector<std::vector<std::string>> out;
    const char* set = std::getenv("BROWSER");
    const std::string browsers = set ? set : "";
    if (browsers.empty()) return out;
    for (const std::string& command : kv::text::split(browsers, ":")) {
        std::string line = command;
        if (line.find("%s") != std::string::npos)
            line = kv::text::replace(line, "%s", target);
        else
            line += " " + target;
        std::vector<std::string> argv = kv::text::split(line);
        if (!argv.empty()) out.push_back(std::move(argv));
    }
    return out;
}

std::string system_open(const std::string& target, bool address) {
    if (address) {
        const auto commands = browser_commands(target);
        if (!commands.empty()) {
            std::string last = "no command in $BROWSER could be started";
            for (const std::vector<std::string>& argv : commands) {
                if (!kv::proc::which(argv[0])) continue;
                last = hand_over(argv);
                if (last.empty()) return "";
            }
            return last;
        }
    }
    if (!kv::proc::which("xdg-open")) return "xdg-open is not on this machine (Debian's xdg-utils package)";
    return hand_over({"xdg-open", target});
}

}  // namespace ui::webapp
