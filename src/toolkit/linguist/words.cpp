/*
 * Cuts text into tokens for comparing what was heard with a script, and answers two questions
 * about such texts. norm settles numbers and percentages and folds forms that sound alike;
 * surface_tokens keeps the text as written, and key reduces one token to its letters and digits.
 * unheard rests on norm, while first_sound_voiced looks just at the opening. Japanese goes through
 * the reading engine, and its tokens from norm depend on the pair last given to judging.
 */
#include <algorithm>

#include "common/re.h"
#include "common/text.h"
#include "toolkit/linguist/internal.h"
#include "toolkit/linguist/linguist.h"

namespace linguist {
namespace {

// The characters that are each their own unit in Chinese and Japanese.
constexpr std::string_view CJK_CHAR =
    "\\x{3400}-\\x{4DBF}\\x{4E00}-\\x{9FFF}\\x{F900}-\\x{FAFF}\\x{3040}-\\x{309F}\\x{30A0}-\\x{30FF}"
    "\\x{31F0}-\\x{31FF}\\x{3005}\\x{30FC}";

std::string with_cjk(std::string_view pattern) {
    return kv::text::replace(pattern, "%s", CJK_CHAR);
}

const kv::re::Pattern& WORD_TOKEN() {
    static const kv::re::Pattern p{"\\d+(?:\\.\\d+)?|%|[^\\W\\d_]+(?:'[^\\W\\d_]+)?"};
    return p;
}
const kv::re::Pattern& CJK_TOKEN() {
    // The single-character branch stands first because CJK characters are letters too, and the
    // last branch would take a whole run of them as one token.
    static const kv::re::Pattern p{with_cjk("[%s]|\\d+(?:\\.\\d+)?|%|[^\\W\\d_]+")};
    return p;
}
const kv::re::Pattern& SURFACE_CJK() {
    // Punctuation stays with the unit before it, and \S picks up what has no unit before it: 「今日。」
    // gives 「, 今 and 日。」.
    static const kv::re::Pattern p{
        with_cjk("[%s][^\\s%s\\w]*|\\d+(?:[.,]\\d+)*[^\\s%s\\w]*|[^\\W\\d_]+[^\\s%s\\w]*|\\S")};
    return p;
}

// Letters of like sound that the transcriber writes either way.
constexpr std::pair<char32_t, char32_t> AR_FOLD[] = {
    {U'ص', U'س'}, {U'ط', U'ت'}, {U'ض', U'د'}, {U'ظ', U'ز'}, {U'ذ', U'ز'}, {U'ث', U'س'},
    {U'ق', U'ك'}, {U'ع', U'ا'}, {U'ح', U'ا'}, {U'ء', U'ا'}, {U'ه', U'ا'},
};

std::string ar_fold(std::string_view w) {
    std::string out;
    for (char32_t c : kv::text::to_code_points(w)) {
        for (const auto& [from, to] : AR_FOLD)
            if (c == from) {
                c = to;
                break;
            }
        kv::text::append_utf8(out, c);
    }
    return out;
}

// The pattern has to see across tokens, so they are joined and split again: "3", "coma", "5"
// becomes "3.5".
std::vector<std::string> joined_sub(const std::vector<std::string>& words, const kv::re::Pattern& p) {
    return kv::text::split(p.sub("\\1.\\2", kv::text::join(" ", words)));
}

bool in_set(char32_t c, std::u32string_view set) { return set.find(c) != std::u32string_view::npos; }

// The sets hold vowels, nasals, liquids and glides. Stops such as b, d and g are left out, so a
// text that opens with one gives false.
constexpr std::u32string_view V_EN = U"aeiouywlmnr";
constexpr std::u32string_view V_ES = U"aeiouáéíóúywlmnñr";
constexpr std::u32string_view V_AR = U"اأإآىيولمنر";
constexpr std::u32string_view V_JA = U"あいうえおぁぃぅぇぉなにぬねのまみむめもやゆよゃゅょらりるれろわゎをん";

}  // namespace

const std::map<std::string, std::vector<std::string>, std::less<>>& MADE_UP() {
    // A subtitle credit naming a person is left out: which names the transcriber makes up is not known here.
    static const std::map<std::string, std::vector<std::string>, std::less<>> table{
        {"ar", {"وقفة بسيطة", "وقد عدنا", "اشتركوا في القناة", "شكرا للمشاهدة", "لا تنسوا الاشتراك"}},
    };
    return table;
}

// The order matters. 百分之 is handled while its number may still be in characters, so 百分之五 becomes
// 五%; the decimal 点 has to wait for _cjk_numerals, because its pattern wants digits on both sides,
// as in 3点5.
std::string _cjk_ready(std::string_view text, std::string_view lang) {
    static const kv::re::Pattern ZH_PERCENT{"百分之([零〇一二两兩三四五六七八九十百千万萬亿億0-9.点]+)"};
    static const kv::re::Pattern CJK_POINT{"(\\d+)点(\\d+)"};
    std::string s = kv::text::replace(_digit_groups(prep(text, lang), lang), "...", " ");
    if (lang == "zh") s = ZH_PERCENT.sub("\\1%", s);
    s = _cjk_numerals(s);
    s = CJK_POINT.sub("\\1.\\2", s);
    return _percent(s, lang);
}

std::vector<std::string> norm(std::string_view text, std::string_view lang) {
    if (is_cjk(lang)) {
        std::string s = _cjk_ready(text, lang);
        // _toward compares its argument with the script given to judging, so it gets text as
        // received and not the prepared s.
        if (lang == "ja") s = _ja_by_reading(s, _toward(text));
        const auto tokens = CJK_TOKEN().findall(s);
        return lang == "zh" ? _zh_same(tokens) : tokens;
    }
    static const kv::re::Pattern ES_POINT{"\\b(\\d+) coma (\\d+)\\b"};
    static const kv::re::Pattern AR_POINT{"\\b(\\d+) فاصله (\\d+)\\b"};
    std::string s = kv::text::replace(_digit_groups(prep(text, lang), lang), "...", " ");
    s = _percent(s, lang);
    auto words = WORD_TOKEN().findall(s);
    if (lang == "es") return joined_sub(_es_numbers(words), ES_POINT);
    if (lang == "ar") {
        auto out = joined_sub(_ar_numbers(words), AR_POINT);
        // Folding comes last because it turns ه into ا, after which AR_POINT could no longer find
        // its word.
        for (auto& w : out) w = ar_fold(w);
        return out;
    }
    return words;
}

std::vector<std::string> surface_tokens(std::string_view text, std::string_view lang) {
    if (is_cjk(lang)) return SURFACE_CJK().findall(text);
    return kv::text::split(text);
}

std::string key(std::string_view token, std::string_view lang) {
    static const kv::re::Pattern LETTER_OR_DIGIT{"[^\\W_]"};
    std::string s = _digit_groups(prep(token, lang), lang);
    if (is_cjk(lang)) s = _cjk_numerals(s);
    return kv::text::join("", LETTER_OR_DIGIT.findall(s));
}

// True when a MADE_UP phrase turns up in heard and not in script. The phrase goes through norm
// like both texts, or its spelling could differ from theirs. A language without an entry gives
// false at once.
bool unheard(std::string_view heard, std::string_view script, std::string_view lang) {
    const auto it = MADE_UP().find(lang);
    if (it == MADE_UP().end()) return false;
    const std::string h = kv::text::join(" ", norm(heard, lang));
    const std::string s = kv::text::join(" ", norm(script, lang));
    for (const auto& phrase : it->second) {
        const std::string p = kv::text::join(" ", norm(phrase, lang));
        if (!p.empty() && h.find(p) != std::string::npos && s.find(p) == std::string::npos) return true;
    }
    return false;
}

bool first_sound_voiced(std::string_view text, std::string_view lang) {
    static const kv::re::Pattern LEAD{
        "[\\s\"'\\x{201c}\\x{201d}\\x{2018}\\x{2019}\\x{bf}\\x{a1}\\x{ab}\\x{bb}()\\[\\]\\-\\x{2013}\\x{2014}"
        "\\x{2026},.!?\\x{3001}\\x{3002}\\x{300c}\\x{300d}\\x{300e}\\x{300f}\\x{ff08}\\x{ff09}\\x{ff01}\\x{ff1f}]+"};
    static const kv::re::Pattern JA_RUN{"[" + std::string(detail::JA_RUN_CLASS) + "]+"};
    std::string rest(text);
    if (const auto m = LEAD.match(rest)) rest = rest.substr(static_cast<std::size_t>(m->end()));
    if (rest.empty()) return false;
    const std::string lowered = kv::text::lower(rest);
    const std::u32string low = kv::text::to_code_points(lowered);
    if (lang == "en") {
        if (kv::text::startswith(lowered, "th") || kv::text::startswith(lowered, "wh") || low[0] == U'h') return false;
        return in_set(low[0], V_EN);
    }
    if (lang == "es") {
        std::u32string_view v = low;
        // The Spanish h is silent, so "hola" is judged by its o. A lone "h" leaves nothing and
        // gives false.
        if (v.front() == U'h') v.remove_prefix(1);
        return !v.empty() && in_set(v.front(), V_ES);
    }
    if (lang == "ar") return in_set(kv::text::to_code_points(rest)[0], V_AR);
    if (lang == "ja") {
        const auto m = JA_RUN.match(rest);
        if (!m) return false;
        std::u32string r = kv::text::to_code_points(_hira(m->group()));
        // A run that opens in kana already shows its first sound, so the engine is asked just for
        // the others. Its reading may be empty, hence the check before r[0] is used.
        if (!(r[0] >= 0x3040 && r[0] <= 0x309F)) r = kv::text::to_code_points(ja_reading(m->group()));
        return !r.empty() && in_set(r[0], V_JA);
    }
    return false;
}

}  // namespace linguist
