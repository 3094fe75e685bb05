// The findings, the fix-order run over the checks and the size text.
#include <algorithm>
#include <exception>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "common/interrupt.h"
#include "kvbase/config.h"
#include "kvbase/doctor.h"
#include "kvbase/doctor/common.h"

namespace kvbase::doctor {

// Without a short text the title stands in for it. That reads the member title, because title_ has
// already been moved from, so title must be declared before short_ in the class.
Finding::Finding(int order_, std::string title_, std::string_view status_, std::vector<std::string> details_,
                 std::vector<std::string> fix_, std::string short_text)
    : order(order_),
      title(std::move(title_)),
      status(status_),
      details(std::move(details_)),
      fix(std::move(fix_)),
      short_(short_text.empty() ? title : std::move(short_text)) {}

// Built once and kept for the life of the program, which is what keeps the pointers from
// find_check valid. The names are also what run() uses to label a check that throws.
const std::vector<Check>& CHECKS() {
    static const std::vector<Check> checks = {
        {"check_python", check_python},
        {"check_voice_client", check_voice_client},
        {"check_ffmpeg", check_ffmpeg},
        {"check_transcriber", check_transcriber},
        {"check_voice_server", check_voice_server},
        {"check_voice_reference", check_voice_reference},
        {"check_toolkit", check_toolkit},
        {"check_genre", check_genre},
        {"check_writer", check_writer},
        {"check_stock_key", check_stock_key},
        {"check_disk", check_disk},
        {"check_write", check_write},
    };
    return checks;
}

// Matches the full name, prefix included, and gives null for an unknown one.
const Check* find_check(std::string_view name) {
    for (const Check& c : CHECKS())
        if (c.name == name) return &c;
    return nullptr;
}

std::pair<std::vector<Finding>, bool> run(const config::Config& cfg) {
    return run(cfg, CHECKS());
}

// A check that throws becomes a finding and the remaining checks still run; whatever it had added
// before that stays.
std::pair<std::vector<Finding>, bool> run(const config::Config& cfg, const std::vector<Check>& checks) {
    std::vector<Finding> out;
    for (const Check& check : checks) {
        try {
            check.fn(cfg, out);
        } catch (const kv::Interrupted&) {
            // An interrupt is passed on so that it ends the whole run and is not listed as a
            // failed check.
            throw;
        } catch (const std::exception& e) {
            std::string name(check.name);
            // "check_disk" becomes "disk"; the order 99 sorts it behind the numbered checks.
            const std::string item = name.rfind("check_", 0) == 0 ? name.substr(6) : name;
            out.emplace_back(99, item, MISSING,
                             std::vector<std::string>{fmt::format("the check itself failed: {}", e.what())},
                             std::vector<std::string>{}, "investigate " + name);
        }
    }
    // Stable, so findings with equal order stay in the order they were made.
    std::stable_sort(out.begin(), out.end(),
                     [](const Finding& a, const Finding& b) { return a.order < b.order; });
    // Worked out before out is moved away; with no findings at all it is true.
    const bool ready = std::all_of(out.begin(), out.end(), [](const Finding& f) { return f.status == PASS; });
    return {std::move(out), ready};
}

std::string detail::grouped(long long n) {
    const std::string digits = std::to_string(n < 0 ? -n : n);
    std::string out = n < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever a multiple of three digits remains: 1234567 gets one with 6
        // left and one with 3 left, giving 1,234,567.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// Gives a rounded size for reading and the byte count with any fraction cut off.
std::string human(double nbytes) {
    return fmt::sprintf("%.2f GB (%s bytes)", nbytes / static_cast<double>(GB),
                        detail::grouped(static_cast<long long>(nbytes)));
}

}  // namespace kvbase::doctor
