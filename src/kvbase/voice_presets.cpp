#include "kvbase/voice_presets.h"

#include <string>

#include <fmt/format.h>

#include "common/text.h"
#include "kvbase/errors.h"

namespace kvbase::voice_presets {

kv::json::Json params_for(std::string_view name) {
    const std::string key = kv::text::strip(name);
    if (key.empty() || key == "as_shipped") return kv::json::Json::object();
    for (std::string_view known : PRESET_NAMES) {
        if (known == key) {
            throw errors::KVError(
                fmt::format("the voice setting \"{}\" cannot be handed to the engines", key),
                "the voice preset table is not part of this build yet",
                "choose the voice as shipped on the Setup page (voice.preset \"as_shipped\")");
        }
    }
    return kv::json::Json::object();
}

}  // namespace kvbase::voice_presets
