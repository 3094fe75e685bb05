#include "reading.h"

#include <utility>
#include <vector>

namespace speech {
namespace {

using kv::json::Json;

// Kanji words the stand-in can read, the usual reading first.
const std::vector<std::pair<std::u32string, std::vector<std::u32string>>> WORDS = {
    {U"日本", {U"にほん", U"にっぽん"}}, {U"今日", {U"きょう", U"こんにち"}}, {U"東京", {U"とうきょう"}},
    {U"私", {U"わたし", U"わたくし"}},   {U"人", {U"ひと", U"じん", U"にん"}}, {U"山", {U"やま", U"さん"}},
    {U"川", {U"かわ"}},                  {U"森", {U"もり"}},                  {U"猫", {U"ねこ"}},
};

// Small private UTF-8 helpers (valid input is guaranteed by the JSON parser).
std::u32string decode(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
        for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

std::string encode(const std::u32string& s) {
    std::string out;
    for (char32_t cp : s) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

bool is_kana(char32_t c) { return (c >= 0x3041 && c <= 0x3096) || (c >= 0x30A1 && c <= 0x30FA) || c == 0x30FC; }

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
