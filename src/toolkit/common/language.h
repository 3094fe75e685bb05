#pragma once
// The narration language of a toolkit program, set once at its start: `LANG`, `OTHER_LANG` and whether the
// language rules (linguist) are loaded. Every language-dependent rule of the toolkit reads this one record;
// English always runs the tools' own rules.
//
// The sibling libraries are linked in. KV_TOOLKIT_WITHOUT (a comma-separated list of linguist, submend,
// stampvars and matchgrade), read once at start, makes the toolkit treat the libraries it names as not
// loaded, so the paths for a missing library stay reachable.

#include <string>
#include <string_view>

namespace toolkit {

inline constexpr std::string_view WITHOUT_VAR = "KV_TOOLKIT_WITHOUT";

// True when KV_TOOLKIT_WITHOUT names the library. Read once; `_reread_without` reads it again (tests).
bool left_out(std::string_view library);
void _reread_without();
// The load error of a library the switch left out.
std::string left_out_error(std::string_view library);

struct Language {
    std::string lang = "en";  // LANG: the language rules' `current`, else "en"
    bool other = false;       // OTHER_LANG: lang is not "en" and the language rules are loaded
    bool linguist = false;    // the language rules are loaded
};

// The record as the program set it (English until then).
const Language& language();
void set_language(const Language& language);
// The record a program starts with: linguist loaded unless left out, LANG from EPISODE_LANG through it.
Language language_at_start();

}  // namespace toolkit
