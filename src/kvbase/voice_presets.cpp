/*
 * Builds the table of voice settings and answers look-ups over it. PRESETS makes the table on
 * first use, and the other functions read it from there in its own order. get matches a name
 * exactly, while params_for and choices trim first, so text from a settings file can go straight
 * to them.
 */
#include "kvbase/voice_presets.h"

#include "common/text.h"

namespace kvbase::voice_presets {

namespace {

Json vector_of(const std::array<double, 8>& values) {
    Json list = Json::array();
    for (double v : values) list.push_back(v);
    return list;
}

// An entry lists only the engine fields it changes, so a plain "slower" carries no emotion fields
// and "as_shipped" carries none at all.
std::vector<VoicePreset> make_presets() {
    const Json calm = vector_of(CALM);
    const Json warm = vector_of(WARM);
    return {
        {"as_shipped", "As shipped",
         "the voice exactly as the engine gives it - what every episode uses unless you keep another",
         Json::object()},
        {"slower", "Slightly slower", "the same voice with eight per cent more time on every sentence",
         Json{{"duration_factor", SLOWER}}},
        {"faster", "Slightly faster", "seven per cent less time on every sentence",
         Json{{"duration_factor", FASTER}}},
        {"calmer", "Calmer", "the delivery shaded towards calm",
         Json{{"emo_vector", calm}, {"emo_alpha", 1.0}}},
        {"warmer", "Warmer", "a little brightness in the voice, still calm",
         Json{{"emo_vector", warm}, {"emo_alpha", 1.0}}},
        {"slower_calmer", "Slower and calmer",
         "both: more time on every sentence, and the delivery shaded towards calm",
         Json{{"duration_factor", SLOWER}, {"emo_vector", calm}, {"emo_alpha", 1.0}}},
    };
}

}  // namespace

const std::vector<VoicePreset>& PRESETS() {
    // Built once, even with several threads calling, and never resized, so the pointers get hands
    // out stay valid.
    static const std::vector<VoicePreset> presets = make_presets();
    return presets;
}

std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const VoicePreset& p : PRESETS()) out.push_back(p.name);
    return out;
}

const VoicePreset* get(std::string_view name) {
    for (const VoicePreset& p : PRESETS()) {
        if (p.name == name) return &p;
    }
    return nullptr;
}

Json params_for(std::string_view name) {
    const VoicePreset* p = get(kv::text::strip(name));
    // A value copy: the caller may change or keep it without touching the table.
    return p ? p->params : Json::object();
}

Json choices(std::string_view current) {
    std::string in_use = current.empty() ? DEFAULT : kv::text::strip(current);
    // A second test is needed: a name of blanks passes the first one and is empty only after
    // trimming.
    if (in_use.empty()) in_use = DEFAULT;
    Json rows = Json::array();
    for (const VoicePreset& p : PRESETS()) {
        rows.push_back(
            Json{{"name", p.name}, {"title", p.title}, {"line", p.line}, {"current", p.name == in_use}});
    }
    return rows;
}

}  // namespace kvbase::voice_presets
