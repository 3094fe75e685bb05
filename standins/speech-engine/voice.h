#pragma once
// The stand-in engine's voice: espeak-ng speaking each word on its own, the words joined with gaps of
// silence.
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/json.h"
#include "common/wav.h"

namespace speech {

using kv::json::Json;

inline constexpr double LEAD_S = 0.2;          // silence before the first word
inline constexpr double TAIL_S = 0.3;          // after the last
inline constexpr double WORD_GAP_S = 0.08;     // between two words
inline constexpr double CLAUSE_GAP_S = 0.25;   // after , ; :
inline constexpr double SENTENCE_GAP_S = 0.6;  // after . ! ?

// One word of the text to speak, as written and as spoken, with the pause that follows it.
struct Token {
    std::string text;
    std::string spoken;
    double pause_after = WORD_GAP_S;
    double noise_after = 0.0;  // seconds of a sound that is no word (a breath, a knock) in the pause after it
};

// The words of a text (split at white space; marks-only words dropped, their pause kept).
std::vector<Token> tokens_of(const std::string& text);
// The spoken form of a written word: without the punctuation around it.
std::string spoken_form(const std::string& word);
// The pause a written word calls for.
double pause_for(const std::string& word);
// espeak-ng's voice for an engine language code ("EN", "ES", ...).
std::string voice_for(const std::string& lang);

struct Take {
    kv::wav::Audio audio;
    Json words = Json::array();   // [{"text", "id", "start", "end"}]
    Json noises = Json::array();  // [{"start", "end"}]: sound that is no word
};

class Voice {
  public:
    Voice(std::filesystem::path registry, std::filesystem::path scratch);
    // Throws std::runtime_error when espeak-ng cannot speak.
    Take speak(const std::vector<Token>& tokens, const std::string& voice);
    // Silence of `seconds` at the voice's rate.
    static std::size_t frames_for(double seconds, int rate) {
        return static_cast<std::size_t>(seconds * rate);
    }

  private:
    struct Sound {
        std::vector<std::int16_t> samples;
        std::string id;
        int rate = 0;
    };
    Sound sound(const std::string& voice, const std::string& spoken);
    Sound synthesize(const std::string& voice, const std::string& spoken);

    std::filesystem::path registry_;
    std::filesystem::path scratch_;
    std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, Sound> cache_;
    int serial_ = 0;
};

}  // namespace speech
