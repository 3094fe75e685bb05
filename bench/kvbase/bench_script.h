#pragma once
// The planner's benchmark script: 220 chunks, 21,500 words in all, made by a fixed-seed generator from
// nature, place, people and age words, with capitalised place names, possessives, years and figures of
// speech, so that every reader of a script's words does real work. Deterministic on every platform (the raw
// mt19937 sequence, no library distribution).
#include <cctype>
#include <random>
#include <string>
#include <vector>

namespace kvbench {

inline constexpr int SCRIPT_CHUNKS = 220;
inline constexpr int SCRIPT_WORDS = 21500;

inline const std::vector<std::string>& script_words() {
    static const std::vector<std::string> words = {
        "heron",     "otter",  "beech",     "moss",     "river",      "ridge",    "glacier",  "penguins",
        "walrus",    "reeds",  "fern",      "canyon",   "lava",       "embers",   "harbour",  "village",
        "fishermen", "monks",  "cathedral", "market",   "lighthouse", "ancient",  "medieval", "roman",
        "frost",     "tide",   "dunes",     "oak",      "wolves",     "deer",     "salmon",   "delta",
        "mist",      "storm",  "meadow",    "boulders", "pines",      "bark",     "nest",     "feathers",
        "tracks",    "ice",    "cliffs",    "lagoon",   "coral",      "kelp",     "sand",     "stone",
        "ruins",     "temple", "farmers",   "boats",    "sails",      "lanterns", "the",      "a",
        "of",        "and",    "in",        "over",     "through",    "beneath",  "where",    "slowly",
        "waits",     "drifts", "rises",     "falls",    "gathers",    "turns",    "grey",     "silver",
        "golden",    "quiet",  "cold",      "deep",     "old",        "wild",     "hidden",   "frozen"};
    return words;
}

inline const std::vector<std::string>& script_places() {
    static const std::vector<std::string> places = {"Patagonia", "Svalbard", "Kyoto", "Venice",  "Iceland",
                                                    "Borneo",    "Sahara",   "Rome",  "Lapland", "Okavango"};
    return places;
}

// The chunk bodies, chunk 1 first: 160 chunks of 98 words, then 60 of 97.
inline std::vector<std::string> script_chunks() {
    std::mt19937 rng(20260101u);
    const auto& words = script_words();
    const auto& places = script_places();
    std::vector<std::string> chunks;
    for (int c = 0; c < SCRIPT_CHUNKS; ++c) {
        int left = c < 160 ? 98 : 97;
        std::string out;
        auto say = [&](const std::string& w) {
            out += (out.empty() || out.back() == '\n' ? "" : " ") + w;
            --left;
        };
        while (left > 0) {
            int n = std::min(left, 7 + static_cast<int>(rng() % 9));
            for (int i = 0; i < n && left > 0; ++i) {
                const unsigned pick = rng() % 100;
                std::string w;
                if (pick < 4) {
                    w = places[rng() % places.size()];
                } else if (pick < 6) {
                    w = std::to_string(1200 + rng() % 800);
                } else if (pick < 8 && left >= 3) {
                    say("like");
                    say("a");
                    w = words[rng() % 54];
                } else if (pick < 10) {
                    w = words[rng() % 54] + "'s";
                } else {
                    w = words[rng() % words.size()];
                }
                if (i == 0) w[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(w[0])));
                say(w);
            }
            out += ".";
        }
        chunks.push_back(out);
    }
    return chunks;
}

// The narration file's text: CHUNK headers over the bodies.
inline std::string script_text() {
    std::string text;
    int n = 0;
    for (const auto& body : script_chunks()) text += "CHUNK " + std::to_string(++n) + "\n" + body + "\n\n";
    return text;
}

}  // namespace kvbench
