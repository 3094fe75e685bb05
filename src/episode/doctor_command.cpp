#include "doctor_command.h"

#include <cstdio>

#include <fmt/printf.h>

#include "kvbase/config.h"
#include "kvbase/update.h"

namespace episode_doctor {

namespace {
// Details and fixes stand under the title, past the status column.
constexpr const char* INDENT = "           ";
constexpr const char* FIX = "           fix: ";
constexpr const char* FIX_MORE = "                ";
}  // namespace

std::string render(const std::vector<kvbase::doctor::Finding>& findings, bool ready) {
    std::string text;
    std::string todo;
    for (const kvbase::doctor::Finding& f : findings) {
        text += fmt::sprintf("  %-8s %s\n", f.status, f.title);
        for (const std::string& line : f.details) text += INDENT + line + "\n";
        for (std::size_t i = 0; i < f.fix.size(); ++i) text += (i == 0 ? FIX : FIX_MORE) + f.fix[i] + "\n";
        if (f.status == kvbase::doctor::MISSING) todo += (todo.empty() ? "" : "; ") + f.short_;
    }
    text += "\n";
    text += ready ? std::string("READY - every check passed\n")
                  : "NOT READY - fix, in this order: " + todo + "\n";
    return text;
}

int run(const std::string& config_path) {
    // An explicitly named settings file must be there; without one the defaults alone are checked.
    const kvbase::config::Config cfg = kvbase::config::load(config_path, !config_path.empty());
    auto [findings, ready] = kvbase::doctor::run(cfg);
    // The card first, said as the Setup screen says it.
    kvbase::doctor::Finding card = kvbase::doctor::card_finding(cfg);
    ready = ready && card.status != kvbase::doctor::MISSING;
    findings.insert(findings.begin(), std::move(card));
    std::string text = render(findings, ready);
    // Where this copy's state is shown, a copy that can never update says so.
    if (!kvbase::update::has_maker_key()) text = fmt::sprintf("  Updates: %s\n\n", kvbase::update::NO_MAKER_KEY) + text;
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    return ready ? 0 : 1;
}

}  // namespace episode_doctor
