/*
 * Loads the settings for the version check and for the update, and leaves the work itself to
 * kvbase::update. The check swallows a failed load and answers no lines, while the update lets
 * that error reach its caller and turns only an UpdateError into printed text and status 1.
 */
#include "update_notice.h"

#include <cstdio>
#include <iostream>

#include "common/interrupt.h"
#include "common/text.h"
#include "kvbase/errors.h"
#include "kvbase/config.h"
#include "kvbase/update.h"

namespace episode_update_notice {

std::vector<std::string> start_check(const std::string& config_path) {
    std::optional<kvbase::config::Config> cfg;
    try {
        cfg = kvbase::config::load(config_path, false);
    } catch (const kv::Interrupted&) {
        // An interrupt must not pass for settings that cannot be read.
        throw;
    } catch (const std::exception&) {
        return {};
    }
    if (!kvbase::update::check_enabled(&*cfg)) return {};
    return kvbase::update::notice_lines(kvbase::update::check(&*cfg));
}

int update(const std::string& config_path, bool yes) {
    const kvbase::config::Config cfg = kvbase::config::load(config_path, false);
    const kvbase::update::Say say = [](const std::string& line) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    };
    const kvbase::update::Ask ask = [](const std::string& question) {
        std::fputs((question + " [y/N] ").c_str(), stdout);
        std::fflush(stdout);
        std::string answer;
        // End of input counts as no. The answer is trimmed and lowered, so " Y " is a yes.
        if (!std::getline(std::cin, answer)) return false;
        answer = kv::text::lower(kv::text::strip(answer));
        return answer == "y" || answer == "yes";
    };
    try {
        return kvbase::update::run_update(&cfg, say, yes, ask);
    } catch (const kvbase::update::UpdateError& e) {
        const std::string text = kvbase::errors::KVError(e.what_text(), e.why(), e.next()).render() + "\n";
        // What was said so far goes out before the refusal, which keeps the order when both
        // streams share a terminal.
        std::fflush(stdout);
        std::fwrite(text.data(), 1, text.size(), stderr);
        return 1;
    }
}

}  // namespace episode_update_notice
