/*
 * Turns the picture judge's sentence into the joined words the reject tables hold, and builds the
 * patterns and the word family that the checks read. read_compounds walks JUDGE_COMPOUNDS in table
 * order, asks may_match whether a pair can apply, and hands each rewritten text on to the next
 * pair. build_tile_family gathers its words through table_by_name. The patterns, the compounds and
 * the tile family are function-local statics, built on the first call and shared for the rest of
 * the run.
 */
#include "toolkit/stockreel/rules/vocab_judge.h"

#include <cstring>
#include <utility>

#include "toolkit/stockreel/rules/vocab_rules.h"

namespace stockreel {
namespace {

// (pattern, word, a text every match holds): the judge's two-word spellings in the order they are read.
struct CompoundPair {
    std::string_view pattern, word, needle;
};
// The optional space lets a spelling already joined match too and be written back as itself.
// Whole-word matching keeps the "sky ?line" pair off "sky lines", so a plural needs its own pair.
// Pairs with one needle stand together, which the skip in read_compounds relies on.
constexpr CompoundPair COMPOUND_PAIRS[] = {
    {"(?:sunset|sunrise|dusk|dawn|twilight|view|views|panorama) over (?:the )?(?:city|town)", "cityscape",
     "over"},
    {"(?:aerial|panoramic|drone|bird's eye|birds eye) (?:view|shot|perspective) of (?:the )?(?:city|town)",
     "cityscape", " of "},
    {"power ?lines", "powerlines", "power"},
    {"power ?line", "powerline", "power"},
    {"power (?:poles?|pylons?)", "powerline", "power"},
    {"utility poles?", "powerline", "utility"},
    {"electricity (?:poles?|pylons?)", "powerline", "electricity"},
    {"street ?lights", "streetlights", "street"},
    {"street ?light", "streetlight", "street"},
    {"street ?lamps", "streetlights", "street"},
    {"street ?lamp", "streetlight", "street"},
    {"sky ?lines", "skylines", "sky"},
    {"sky ?line", "skyline", "sky"},
    {"sky ?scrapers", "skyscrapers", "sky"},
    {"sky ?scraper", "skyscraper", "sky"},
    {"side ?walks", "sidewalks", "side"},
    {"side ?walk", "sidewalk", "side"},
    {"foot ?paths", "footpaths", "foot"},
    {"foot ?path", "footpath", "foot"},
    {"high ?ways", "highways", "high"},
    {"high ?way", "highway", "high"},
    {"rail ?ways", "railways", "rail"},
    {"rail ?way", "railway", "rail"},
    {"motor ?bikes", "motorbikes", "motor"},
    {"motor ?bike", "motorbike", "motor"},
    {"motor ?cycles", "motorcycles", "motor"},
    {"motor ?cycle", "motorcycle", "motor"},
    {"sail ?boats", "sailboats", "sail"},
    {"sail ?boat", "sailboat", "sail"},
    {"wind ?mills", "windmills", "wind"},
    {"wind ?mill", "windmill", "wind"},
    {"air ?planes", "airplanes", "air"},
    {"air ?plane", "airplane", "air"},
    {"lamp ?posts", "lampposts", "lamp"},
    {"lamp ?post", "lamppost", "lamp"},
    {"bill ?boards", "billboards", "bill"},
    {"bill ?board", "billboard", "bill"},
    {"head ?lights", "headlights", "head"},
    {"head ?light", "headlight", "head"},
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

const kv::re::Pattern& GRASSY_FIELD() {
    // Up to three words may stand before the grass: "fields of tall, green grass" matches with
    // two.
    static const kv::re::Pattern p{R"(\bgrassy fields?\b|\bfields? of (?:\w+[ ,]+){0,3}grass(?:es)?\b)"};
    return p;
}

const kv::re::Pattern& MOON_PHASE() {
    static const kv::re::Pattern p{
        R"(\b(?:full|half|crescent|new|gibbous|waxing|waning)[ -]moon\b|\bmoon(?:rise|set|light|lit)\b)"};
    return p;
}

const std::vector<Compound>& JUDGE_COMPOUNDS() {
    // Each pattern is bounded on both sides. The last field compares the pattern's start with the
    // needle: true for "utility poles?", false for the city views, whose patterns start with a
    // group.
    static const std::vector<Compound> compounds = [] {
        std::vector<Compound> out;
        for (const auto& [pattern, word, needle] : COMPOUND_PAIRS)
            out.push_back({kv::re::Pattern(R"(\b)" + std::string(pattern) + R"(\b)"), std::string(word),
                           std::string(needle), pattern.starts_with(needle)});
        return out;
    }();
    return compounds;
}

namespace {

bool ascii_word_byte(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u == '_' || (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

// Whether the text may hold a match of the pair: its needle somewhere, and, for a needle the pattern opens
// with, somewhere a word may begin (a byte outside ASCII before it may be no word character, so it counts).
bool may_match(std::string_view text, const Compound& c) {
    // In "a chair and air plane" the needle "air" is first met inside "chair" and passed over; the
    // search resumes one byte later and accepts the second.
    for (std::size_t at = text.find(c.needle); at != std::string_view::npos; at = text.find(c.needle, at + 1))
        if (!c.opens || at == 0 || !ascii_word_byte(text[at - 1])) return true;
    return false;
}

}  // namespace

std::string read_compounds(std::string_view text) {
    std::string out(text);
    // Neighbouring pairs share their needle; a needle found missing stays missing until a pair rewrites the
    // text.
    const std::string* missing = nullptr;
    for (const auto& c : JUDGE_COMPOUNDS()) {
        if (missing != nullptr && *missing == c.needle) continue;
        if (!may_match(out, c)) {
            missing = &c.needle;
            continue;
        }
        missing = nullptr;
        auto [read, n] = c.pattern.subn([&](const kv::re::Match&) { return c.word; }, out);
        if (n > 0) out = std::move(read);
    }
    return out;
}

// TILE_FAMILY_MORE goes in whatever the names are, so an empty list still gives a family.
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

const kv::re::Pattern& DENIED_MADE() {
    // The gap may not cross a full stop, semicolon or comma: "no sign of anything man-made"
    // matches, "no people, a man-made lake" does not.
    static const kv::re::Pattern p{R"(\b(?:no|none|without|not any|nor)\b[^.;,]{0,30}\bmade\b)"};
    return p;
}

const kv::re::Pattern& AT_HOUR() {
    // "harbour at night" gives "harbour"; a bare "at night" fails, because group 1 needs a
    // character before the hour.
    static const kv::re::Pattern p{R"(^(.*\S)\s+at\s+(?:night|dusk|dawn|midnight|evening)$)"};
    return p;
}

const kv::re::Pattern& DURATION() {
    // "Duration: 00:01:23.45" gives 0, 1 and 23.45, that is 83.45 seconds; "Duration: N/A" gives
    // no match.
    static const kv::re::Pattern p{R"(Duration:\s*(\d+):(\d+):(\d+(?:\.\d+)?))"};
    return p;
}

}  // namespace stockreel
