#pragma once
// `episode voice-test`: the test sentence in every voice preset, for choosing the narration by ear.
#include <string>

namespace episode_voice_test {

// Runs the voice test with the settings file `config_path` ("" for the one in force); `workspace` is set as
// soon as it is known, for the crash log. 0 when every take is made; a KVError otherwise (a Ctrl+C as
// KVInterrupted).
int run(const std::string& config_path, std::string& workspace);

}  // namespace episode_voice_test
