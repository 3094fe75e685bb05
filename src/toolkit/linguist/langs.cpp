/*
 * Answers questions about a language code from the tables in linguist.h. A code outside LANGS gets
 * the English answer, and only current() also reads the environment.
 */
#include <algorithm>
#include <cstdlib>

#include "common/text.h"
#include "toolkit/linguist/linguist.h"

namespace linguist {

bool is_lang(std::string_view code) { return std::find(LANGS.begin(), LANGS.end(), code) != LANGS.end(); }

bool is_cjk(std::string_view code) { return std::find(CJK.begin(), CJK.end(), code) != CJK.end(); }

std::string current(std::string_view fallback) {
    const char* raw = std::getenv("EPISODE_LANG");
    // Cutting to two letters lets a longer value such as "es-MX" pass as "es"; an unset variable
    // becomes "" and ends in the fallback.
    const std::string code = kv::text::slice(kv::text::lower(kv::text::strip(raw ? raw : "")), 0, 2);
    return is_lang(code) ? code : std::string(fallback);
}

std::string engine_code(std::string_view lang) { return kv::text::upper(is_lang(lang) ? lang : "en"); }

std::string whisper_code(std::string_view lang) { return std::string(is_lang(lang) ? lang : "en"); }

Limits limits(std::string_view lang) {
    for (const auto& [code, row] : LIMITS)
        if (code == lang) return row;
    return LIMITS[0].second;
}

std::string sep(std::string_view lang) { return is_cjk(lang) ? "" : " "; }

}  // namespace linguist
