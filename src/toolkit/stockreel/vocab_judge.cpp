/*
 * Builds the regular expressions and word sets behind the vocabulary checks, and rewrites two-word
 * spellings as one word. Each pattern or set sits in a function-local static, made on the first
 * call and shared by later ones, so callers hold references that stay good until the program
 * exits. Data flows one way: the pair table becomes compiled compounds, and read_compounds runs
 * these over a text in table order. The patterns are spelled in lower case and pass no flags of
 * their own.
 */
#include "toolkit/stockreel/vocab_judge.h"

#include <utility>

#include "toolkit/stockreel/vocab_rules.h"

namespace stockreel {
namespace {

// (pattern, word): the judge's two-word spellings in the order they are read.
constexpr std::pair<std::string_view, std::string_view> COMPOUND_PAIRS[] = {
    {"(?:sunset|sunrise|dusk|dawn|twilight|view|views|panorama) over (?:the )?(?:city|town)", "cityscape"},
    {"(?:aerial|panoramic|drone|bird's eye|birds eye) (?:view|shot|perspective) of (?:the )?(?:city|town)",
     "cityscape"},
    {"power ?lines", "powerlines"},
    {"power ?line", "powerline"},
    {"power (?:poles?|pylons?)", "powerline"},
    {"utility poles?", "powerline"},
    {"electricity (?:poles?|pylons?)", "powerline"},
    {"street ?lights", "streetlights"},
    {"street ?light", "streetlight"},
    {"street ?lamps", "streetlights"},
    {"street ?lamp", "streetlight"},
    {"sky ?lines", "skylines"},
    {"sky ?line", "skyline"},
    {"sky ?scrapers", "skyscrapers"},
    {"sky ?scraper", "skyscraper"},
    {"side ?walks", "sidewalks"},
    {"side ?walk", "sidewalk"},
    {"foot ?paths", "footpaths"},
    {"foot ?path", "footpath"},
    {"high ?ways", "highways"},
    {"high ?way", "highway"},
    {"rail ?ways", "railways"},
    {"rail ?way", "railway"},
    {"motor ?bikes", "motorbikes"},
    {"motor ?bike", "motorbike"},
    {"motor ?cycles", "motorcycles"},
    {"motor ?cycle", "motorcycle"},
    {"sail ?boats", "sailboats"},
    {"sail ?boat", "sailboat"},
    {"wind ?mills", "windmills"},
    {"wind ?mill", "windmill"},
    {"air ?planes", "airplanes"},
    {"air ?plane", "airplane"},
    {"lamp ?posts", "lampposts"},
    {"lamp ?post", "lamppost"},
    {"bill ?boards", "billboards"},
    {"bill ?board", "billboard"},
    {"head ?lights", "headlights"},
    {"head ?light", "headlight"},
};

}  // namespace

const kv::re::Pattern& DENIAL() {
    static const kv::re::Pattern p{R"(\b(no|not|none|nothing|without|nor)\b)"};
    return p;
}

const kv::re::Pattern& HINT() {
    static const kv::re::Pattern p{R"(\b(hint|hints|hinting)\b)"};
    return p;
}

// Up to three words may stand between "of" and "grass": "field of tall green grass" matches,
// "field of very tall dry green grass" has four and does not.
const kv::re::Pattern& GRASSY_FIELD() {
    static const kv::re::Pattern p{R"(\bgrassy fields?\b|\bfields? of (?:\w+[ ,]+){0,3}grass(?:es)?\b)"};
    return p;
}

// The moon counts only with a phase or as a compound: "half-moon" and "moonlit" match, a plain
// "moon" does not.
const kv::re::Pattern& MOON_PHASE() {
    static const kv::re::Pattern p{
        R"(\b(?:full|half|crescent|new|gibbous|waxing|waning)[ -]moon\b|\bmoon(?:rise|set|light|lit)\b)"};
    return p;
}

const std::vector<Compound>& JUDGE_COMPOUNDS() {
    static const std::vector<Compound> compounds = [] {
        std::vector<Compound> out;
        // The word boundaries keep "sky ?line" from matching inside "sky lines", which its own
        // plural entry handles. They bind only to the two ends of a pattern, so alternatives in
        // the table must stay inside a group.
        for (const auto& [pattern, word] : COMPOUND_PAIRS)
            out.push_back({kv::re::Pattern(R"(\b)" + std::string(pattern) + R"(\b)"), std::string(word)});
        return out;
    }();
    return compounds;
}

// Each rule reads the result of the one before it: "street lamps" becomes "streetlights" and
// "power poles" becomes "powerline". The blank is optional in many patterns, so a word already
// joined is matched and put back unchanged.
std::string read_compounds(std::string_view text) {
    std::string out(text);
    for (const auto& c : JUDGE_COMPOUNDS())
        out = c.pattern.sub([&](const kv::re::Match&) { return c.word; }, out);
    return out;
}

Words build_tile_family(std::span<const std::string_view> names) {
    Words family;
    for (std::string_view w : TILE_FAMILY_MORE) family.emplace(w);
    for (std::string_view name : names)
        for (std::string_view w : table_by_name(name)) family.emplace(w);
    return family;
}

const Words& _tile_family() {
    static const Words family = build_tile_family(TILE_FAMILY_TABLES);
    return family;
}

// At most 30 characters may lie between the denial and "made", and none may be a full stop,
// semicolon or comma. So "no man-made" matches, while "without trees, man-made" does not.
const kv::re::Pattern& DENIED_MADE() {
    static const kv::re::Pattern p{R"(\b(?:no|none|without|not any|nor)\b[^.;,]{0,30}\bmade\b)"};
    return p;
}

// Group 1 is the text before the closing hour, without trailing blanks: "city street at night"
// gives "city street". It needs at least one visible character, so "at night" alone does not
// match.
const kv::re::Pattern& AT_HOUR() {
    static const kv::re::Pattern p{R"(^(.*\S)\s+at\s+(?:night|dusk|dawn|midnight|evening)$)"};
    return p;
}

// The groups are hours, minutes and seconds, the last with its fraction if there is one:
// "Duration: 00:01:23.45" gives 00, 01 and 23.45.
const kv::re::Pattern& DURATION() {
    static const kv::re::Pattern p{R"(Duration:\s*(\d+):(\d+):(\d+(?:\.\d+)?))"};
    return p;
}

}  // namespace stockreel
