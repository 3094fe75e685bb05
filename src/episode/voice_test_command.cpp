/*
 * Loads the settings, runs the voice test with each line flushed to standard output, and turns an
 * interrupt during the test into a KVInterrupted that says the takes are kept.
 */
#include "voice_test_command.h"

#include <cstdio>

#include "common/interrupt.h"
#include "common/text.h"
#include "kvbase/config.h"
#include "kvbase/errors.h"
#include "kvbase/voice_test.h"

namespace episode_voice_test {

int run(const std::string& config_path, std::string& workspace) {
    const kvbase::config::Config cfg = kvbase::config::load(config_path);
    // Set before the test starts, so the caller has it even when the run throws; a failed load
    // leaves it unchanged.
    workspace = kv::text::strip(cfg.get_text("workspace"));
    try {
        return kvbase::voice_test::run(cfg, [](const std::string& line) {
            const std::string text = line + "\n";
            std::fwrite(text.data(), 1, text.size(), stdout);
            std::fflush(stdout);
        });
    } catch (const kv::Interrupted&) {
        throw kvbase::errors::KVInterrupted("the voice test was interrupted",
                                            "episode voice-test   - the takes made so far are kept");
    }
}

}  // namespace episode_voice_test
