#pragma once
// The narration-language rules: what the recorder and its checks need to know about a narration language
// other than English. Which language is narrated and how fast it may be spoken; how a script and a transcript
// become comparable words (numbers as numbers, Chinese variants folded, Japanese compared by its reading);
// how a subtitle is rebuilt from tokens; which phrases the transcriber makes up; and how the text for the
// speech engine is softened. It also writes digits as Spanish, Arabic or Japanese words.
//
// The tools never ask these rules about English, except `first_sound_voiced`. Language codes are two
// lower-case letters; a code outside LANGS always gets the English answer.
//
// Process-wide state (the pair being judged, the readings the speech engine gave, the back-off while it is
// out of reach) sits behind one lock, so any thread may call anything here.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace linguist {

// ---- languages and their limits ----

inline constexpr std::array<std::string_view, 5> LANGS{"en", "es", "ar", "zh", "ja"};
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 5> NAMES{
    {{"en", "English"}, {"es", "Spanish"}, {"ar", "Arabic"}, {"zh", "Chinese"}, {"ja", "Japanese"}}};
// Written without spaces: one character or one number is one unit.
inline constexpr std::array<std::string_view, 2> CJK{"zh", "ja"};

// In the language's units (words; characters or numbers for zh and ja).
struct Limits {
    double max_wps = 7.0;  // fastest believable transcriber cue, units a second
    int miss_run = 3;      // fewest units left out in a row that make a MISSING fault
    int wrong_run = 3;     // fewest wrongly said in a row that make a WRONG fault
    int extra_run = 2;     // fewest units said beyond the script that make an EXTRA fault
    int script_gap = 3;    // a missed run up to this long joins the subtitle cue before it
    bool operator==(const Limits&) const = default;
};
inline constexpr std::array<std::pair<std::string_view, Limits>, 5> LIMITS{{
    {"en", {7.0, 3, 3, 2, 3}},
    {"es", {7.0, 3, 3, 2, 3}},
    {"ar", {7.0, 3, 3, 2, 3}},
    {"zh", {14.0, 5, 5, 3, 5}},
    {"ja", {18.0, 6, 6, 3, 6}},
}};

bool is_lang(std::string_view code);
bool is_cjk(std::string_view code);
// EPISODE_LANG trimmed, lower-cased, cut to two letters, when it is one of LANGS; else `fallback`, unchecked.
std::string current(std::string_view fallback = "en");
std::string engine_code(std::string_view lang);   // "ES"; "EN" for an unknown code
std::string whisper_code(std::string_view lang);  // "es"; "en" for an unknown code
Limits limits(std::string_view lang);             // a copy of the row; the "en" row for an unknown code
std::string sep(std::string_view lang);           // "" for CJK, " " otherwise

// ---- comparison text preparation ----

// NFKC, Eastern digits as 0-9, full case folding, then the Arabic letter rule or Spanish accents stripped.
std::string prep(std::string_view text, std::string_view lang);
std::string _arabic_letters(std::string_view t);
std::string _strip_accents(std::string_view t);
// Group separators out and the decimal mark as a point (Spanish: point groups, comma decimals).
std::string _digit_groups(std::string_view t, std::string_view lang);
// Every way of writing per cent as " % ".
std::string _percent(std::string_view t, std::string_view lang);

// ---- comparison words, tokens and keys ----

std::vector<std::string> norm(std::string_view text, std::string_view lang);
// The tokens a subtitle is rebuilt from, punctuation kept with the token before it.
std::vector<std::string> surface_tokens(std::string_view text, std::string_view lang);
// Letters and digits only; "" for punctuation alone.
std::string key(std::string_view token, std::string_view lang);
// The transcriber wrote one of its made-up phrases that the script does not say.
bool unheard(std::string_view heard, std::string_view script, std::string_view lang);
bool first_sound_voiced(std::string_view text, std::string_view lang);
std::string _cjk_ready(std::string_view text, std::string_view lang);
// The other text of the judged pair, in its reading form; nothing outside a judging.
std::optional<std::string> _toward(std::string_view text);
// The transcriber's made-up phrases by language (Arabic only).
const std::map<std::string, std::vector<std::string>, std::less<>>& MADE_UP();

// ---- number words to digits ----

std::vector<std::string> _es_numbers(const std::vector<std::string>& words);
enum class ArKind { Unit, Tens, Hund, Big };
struct ArValue {
    ArKind kind;
    std::uint64_t value = 0;  // for Unit, Tens, Hund
    std::string word;         // for Big: the word that matched
};
std::optional<ArValue> _ar_value(std::string_view w);
std::vector<std::string> _ar_numbers(const std::vector<std::string>& words);
// The decimal digits of one numeral run (characters of the three numeral tables only); nothing when its
// positional value does not fit 128 bits.
std::optional<std::string> cjk_numeral_value(std::string_view s);
std::string _cjk_numerals(std::string_view t);

// ---- Chinese and Japanese readings ----

std::vector<std::string> _zh_same(const std::vector<std::string>& tokens);
std::string _hira(std::string_view t);
// The hiragana reading of a run of Japanese, asked of the speech engine (POST /reading) and cached; the
// run's own hiragana form while the engine cannot be asked.
std::string ja_reading(std::string_view run);
// The pair of the take being judged now, script first.
void judging(std::string_view script, std::string_view heard);
std::string _ja_by_reading(std::string_view t, const std::optional<std::string>& toward = std::nullopt);

// The request's network limit and the back-off after a failed request, in seconds.
inline constexpr double READING_TIMEOUT_S = 20.0;
inline constexpr double READER_BACKOFF_S = 30.0;
inline constexpr std::string_view DEFAULT_READER = "http://127.0.0.1:7860";

// Tests only: forgets the caches, the back-off and the pair.
void _reset_state();

// ---- spoken numbers and softened text ----

// The writers take a whole number as decimal digits (leading zeros allowed); anything else comes back
// unchanged, and so does a number past the writer's last unit (10^12; Arabic 10^9).
std::string es_words(std::string_view n, bool apocope = false);
std::string ar_words(std::string_view n);
std::string _ar_below_1000(unsigned n);
std::string ja_numeral(std::string_view n);
// For es, ar and ja: the text with every number said in words ("" for a missing text); any other code: the
// text as it is.
std::optional<std::string> spoken_numbers(const std::optional<std::string>& text, std::string_view lang);
// Fewer forced stops for the engine, no word changed. Deterministic: takes' sidecars record its result.
std::string soften(std::string_view text, std::string_view lang);

}  // namespace linguist
