/*
 * Splits a run of text into tokens from left to right: a word from the table if one starts here,
 * else the whole stretch of kana, else a single code point. Each token adds its first reading to
 * the overall reading, so both are built in the same pass. Positions count code points, not bytes,
 * which is why the text is decoded on entry and encoded only for output.
 */
#include "reading.h"

#include <utility>

#include <vector>
#include "common/text.h"

namespace speech {
namespace {

using kv::json::Json;

// Kanji words the stand-in can read, the usual reading first.
const std::vector<std::pair<std::u32string, std::vector<std::u32string>>> WORDS = {
    {U"日本", {U"にほん", U"にっぽん"}},
    {U"今日", {U"きょう", U"こんにち"}},
    {U"東京", {U"とうきょう"}},
    {U"私", {U"わたし", U"わたくし"}},
    {U"人", {U"ひと", U"じん", U"にん"}},
    {U"山", {U"やま", U"さん"}},
    {U"川", {U"かわ"}},
    {U"森", {U"もり"}},
    {U"猫", {U"ねこ"}},
};

std::u32string decode(const std::string& s) {
    return kv::text::to_code_points(s);
}
std::string encode(const std::u32string& s) {
    return kv::text::from_code_points(s);
}

bool is_kana(char32_t c) {
    return (c >= 0x3041 && c <= 0x3096) || (c >= 0x30A1 && c <= 0x30FA) || c == 0x30FC;
}

// The two kana blocks lie 0x60 apart, so ア (0x30A2) becomes あ (0x3042). The long mark 0x30FC lies
// outside the shifted range and stays.
std::u32string hira(std::u32string s) {
    for (char32_t& c : s)
        if (c >= 0x30A1 && c <= 0x30F6) c -= 0x60;
    return s;
}

}  // namespace

Json reading_of(const std::string& run) {
    std::u32string text = decode(run);
    Json tokens = Json::array();
    std::u32string reading;
    for (std::size_t i = 0; i < text.size();) {
        bool found = false;
        for (const auto& [surface, readings] : WORDS) {
            // Near the end compare() sees only what is left, so a longer surface just fails to
            // match. The first match in table order wins: a word that begins another must stand
            // after it.
            if (text.compare(i, surface.size(), surface) != 0) continue;
            Json r = Json::array();
            for (const auto& each : readings) r.push_back(encode(each));
            tokens.push_back(Json::array({encode(surface), r}));
            reading += readings.front();
            i += surface.size();
            found = true;
            break;
        }
        if (found) continue;
        std::size_t j = i + 1;
        if (is_kana(text[i]))
            while (j < text.size() && is_kana(text[j])) ++j;
        std::u32string surface = text.substr(i, j - i);
        std::u32string said = hira(surface);
        tokens.push_back(Json::array({encode(surface), Json::array({encode(said)})}));
        reading += said;
        i = j;
    }
    return {{"ok", true}, {"reading", encode(reading)}, {"tokens", tokens}};
}

}  // namespace speech
