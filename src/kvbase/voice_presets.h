#pragma once
// The voice settings a buyer chooses between by ear, and the one sentence they are heard on. A setting is
// known everywhere by its name alone; what a name means to the speech engine is resolved here, in
// params_for. Data only: built once, never changed, safe from any thread.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"

namespace kvbase::voice_presets {

using Json = kv::json::Json;

// The setting in force when none is kept.
inline constexpr const char* DEFAULT = "as_shipped";
// The one test sentence every setting is heard on.
inline constexpr const char* SENTENCE =
    "Far below the ridge, the last light leaves the water, and the colony settles into the long quiet of the "
    "polar night.";
// Duration factors: more time on every sentence, and less.
inline constexpr double SLOWER = 1.08;
inline constexpr double FASTER = 0.93;
// Emotion vectors, one value per emotion: happy, angry, sad, afraid, disgusted, melancholic, surprised, calm.
// Sent as they stand; the engine scales them itself.
inline constexpr std::array<double, 8> CALM = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.6};
inline constexpr std::array<double, 8> WARM = {0.2, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.3};

// One named voice setting: its name (the only thing stored or passed around), the label and the one-line
// description the setup page shows, and the engine's own request fields, in their order.
struct VoicePreset {
    std::string name;
    std::string title;
    std::string line;
    Json params;  // an object; empty for as shipped
};

// The six settings, in the order every list shows them and the voice test takes them.
const std::vector<VoicePreset>& PRESETS();

// Every preset's name, in order; a new list on every call.
std::vector<std::string> names();
// The stored preset whose name is exactly `name` (case matters, no trimming); nullptr when none is.
const VoicePreset* get(std::string_view name);
// The engine fields of a setting (the name trimmed) as a fresh mapping the caller owns; empty for
// "as_shipped", an empty name and a name that is no setting. Never throws.
Json params_for(std::string_view name);
// One row per preset, in order: "name", "title", "line" and "current", the one in use (`current` trimmed, or
// DEFAULT when that leaves nothing) marked true. A name that is no setting marks no row.
Json choices(std::string_view current);

}  // namespace kvbase::voice_presets
