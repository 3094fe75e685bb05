#pragma once
// The record of what the stand-in speech engine said, shared with the stand-in transcriber.
//
// How a transcriber that cannot listen still hears the right words at the right times: the engine speaks
// every word on its own and joins the words with short gaps of digital silence, so each word is one "island"
// of sound (runs of quiet inside a word are held at a low steady level, so a word never splits). For every
// distinct word sound it files a print in the registry: the island's length and its loudness envelope, which
// survive what the pipeline does to takes (pause trimming, padding, cuts at silences, joins, gain). The
// transcriber finds the islands in whatever WAV it is given, looks each one up by its print, and so places
// each word on the audio it actually finds. A WAV whose islands match no print is heard as silence. Word
// sounds that are the same for two texts (homophones) are told apart by the neighbours they had in the takes.
//
// The registry folder (KV_STANDIN_REGISTRY, else ~/.cache/korvane-standins) holds
//   words/<id>.json   one print per distinct word sound: {"id", "texts": [...], "rate", "duration",
//   "envelope"} takes/<n>.json    one record per file written: {"out_path", "text", "lang", "faults", "rate",
//   "duration",
//                     "words": [{"text", "id", "start", "end"}], "noises": [{"start", "end"}]}
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "common/wav.h"

namespace standin::said {

using kv::json::Json;

// 16-bit samples at or below this magnitude are silence (-50 dB of full scale, the pipeline's own threshold).
inline constexpr int QUIET = 103;
// A run of silence at least this long separates two islands. The pipeline's pause trimming leaves about 20 ms
// of a long pause, and a word of the engine holds no silent sample at all, so a short run is enough.
inline constexpr double MIN_GAP_S = 0.008;
// Where an island that matches no word is split to look for words run together (the engine holds every
// quiet run of 2 ms or more inside a word at a steady level).
inline constexpr double SPLIT_GAP_S = 0.0025;
// Shorter bursts of sound (clicks) are no island.
inline constexpr double MIN_ISLAND_S = 0.015;
inline constexpr int ENVELOPE_BINS = 16;

// What a written word's last mark asks of the voice: nothing, a clause pause (, ; :) or a sentence end (. !
// ?).
enum class Mark { None, Clause, Sentence };
Mark mark_after(const std::string& word);

struct Island {
    std::size_t start = 0;  // first loud frame
    std::size_t end = 0;    // one past the last loud frame
};

// The islands of the first channel, in order; `min_gap_frames` overrides MIN_GAP_S.
std::vector<Island> islands(const kv::wav::Audio& audio,
                            std::optional<std::size_t> min_gap_frames = std::nullopt);
std::vector<Island> islands(const kv::wav::Audio& audio, const Island& within, std::size_t min_gap_frames);

struct Print {
    double duration = 0.0;
    std::array<double, ENVELOPE_BINS> envelope{};  // RMS of equal parts, the loudest part 1.0
};

Print print_of(const kv::wav::Audio& audio, const Island& island);
// How far apart two prints are (0 is the same sound); nothing when their lengths differ too much to compare.
std::optional<double> distance(const Print& a, const Print& b);

// The registry folder both programs use.
std::filesystem::path registry_dir();

struct WordEntry {
    std::string id;
    std::vector<std::string> texts;
    Print print;
};

// Files the print of one word sound, adding `text` to the texts it is known to say. Safe against other
// engines writing the same registry (each file is replaced whole).
void file_word(const std::filesystem::path& registry, const std::string& id, const std::string& text,
               const Print& print);
// Files a take record; returns its path.
std::filesystem::path file_take(const std::filesystem::path& registry, const Json& record);

struct Heard {
    std::string text;
    double start = 0.0;
    double end = 0.0;
};

// Every filed word sound, ready to be looked up.
class Library {
  public:
    explicit Library(const std::filesystem::path& registry);
    std::size_t size() const { return entries_.size(); }
    // The words heard in `audio`: each island that matches a filed print, in order.
    std::vector<Heard> hear(const kv::wav::Audio& audio) const;

  private:
    const WordEntry* match(const Print& print, double limit) const;
    // An island that matches nothing may be several words run together (a changed level can close the gaps):
    // it is split at its short silences and its pieces are joined again, longest first, into known words.
    void split_match(const kv::wav::Audio& audio, const Island& island, std::vector<Island>& found,
                     std::vector<const WordEntry*>& seq) const;
    std::string text_for(const std::vector<const WordEntry*>& seq, std::size_t i) const;

    std::vector<WordEntry> entries_;  // sorted by duration, then id
    // The takes' words in the order they were filed, each as (id, written text with its punctuation and
    // case), and where each id was said in them.
    std::vector<std::vector<std::pair<std::string, std::string>>> takes_;
    std::map<std::string, std::vector<std::pair<std::size_t, std::size_t>>> said_at_;
};

}  // namespace standin::said
