/*
 * Gathers what a recheck run needs from the episode folder, the transcriber setting, the narration
 * language and two environment variables. load_settings also makes the language it finds the
 * program's current one. A malformed range is kept as a message in range_error instead of being
 * thrown, so that it stops only a run in range mode.
 */
#include "toolkit/recheck/settings.h"

#include <cstdlib>

#include "common/episode_files.h"
#include "common/re.h"
#include "common/text.h"
#include "toolkit/common/language.h"
#include "toolkit/common/settings.h"
#include "toolkit/linguist/linguist.h"

namespace recheck {
namespace fs = std::filesystem;

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

}  // namespace

// At most nine digits a side keep std::stoll from overflowing. The order of the two is not tested:
// "9-4" gives 9 and 4.
std::optional<std::pair<long long, long long>> parse_range(const std::string& text) {
    static const kv::re::Pattern RANGE{"[ \\t]*([0-9]{1,9})[ \\t]*-[ \\t]*([0-9]{1,9})[ \\t]*"};
    const auto m = RANGE.fullmatch(text);
    if (!m) return std::nullopt;
    return std::pair{std::stoll(m->group(1)), std::stoll(m->group(2))};
}

Settings load_settings(const fs::path& ep_dir) {
    Settings s;
    s.EP_DIR = ep_dir;
    s.submend = !toolkit::left_out("submend");
    s.SCRIPT_TXT = ep_dir / "script.txt";
    s.OUTPUT_DIR = ep_dir / "output";
    s.MASTER = s.OUTPUT_DIR / kv::episode_files::FINAL_WAV;
    s.SRT_DIR = s.OUTPUT_DIR / "_srt";
    s.WHISPER_XXL_PATH = toolkit::settings::kv_setting(ep_dir, "EPISODE_WHISPER", "@@EPISODE_WHISPER@@",
                                                       "faster-whisper-xxl", "faster-whisper-xxl");
    const toolkit::Language language = toolkit::language_at_start();
    toolkit::set_language(language);
    s.LANG = language.lang;
    s.OTHER_LANG = language.other;
    // Overwrites the second transcriber argument in place, so the default list must keep its
    // language code at that position.
    if (s.OTHER_LANG) s.WHISPER_ARGS[1] = linguist::whisper_code(s.LANG);
    s.MODE = env(MODE_VAR);
    if (s.MODE.empty()) s.MODE = "auto";
    const std::string range = env(RANGE_VAR);
    if (!range.empty()) {
        if (const auto r = parse_range(range))
            s.MANUAL_RANGE = *r;
        else
            s.range_error = std::string(RANGE_VAR) + " is " + kv::text::repr(range) +
                            ", not FIRST-LAST (two whole numbers such as 4-9)";
    }
    return s;
}

}  // namespace recheck
