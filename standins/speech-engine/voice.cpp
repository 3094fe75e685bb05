/*
 * Turns text into one mono recording with the times of its words. tokens_of cuts the text into
 * words with pauses, and speak then asks sound for each word and joins the results with silence.
 * sound answers from a cache or has synthesize run espeak-ng, trim the result and give it an id
 * made from its samples; audible words are also filed in the registry under that id. The mutex
 * covers the cache and the serial number, not the espeak-ng run, so slow synthesis does not hold
 * up other threads.
 */
#include "voice.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "common/fs.h"
#include "common/hash.h"
#include "common/proc.h"
#include "said/said.h"

namespace speech {
namespace fs = std::filesystem;
namespace {

constexpr double FILL_AFTER_S = 0.002;
constexpr std::int16_t FILL_LEVEL = 240;  // about -43 dB

// Punctuation that may stand around a word; it is written, not spoken.
const std::vector<std::string> MARKS = {"\"",
                                        "'",
                                        "(",
                                        ")",
                                        "[",
                                        "]",
                                        "{",
                                        "}",
                                        ",",
                                        ".",
                                        "!",
                                        "?",
                                        ";",
                                        ":",
                                        "\xE2\x80\x9C",
                                        "\xE2\x80\x9D",
                                        "\xE2\x80\x98",
                                        "\xE2\x80\x99",
                                        "\xC2\xAB",
                                        "\xC2\xBB",
                                        "\xC2\xBF",
                                        "\xC2\xA1",
                                        "\xE2\x80\x94",
                                        "\xE2\x80\x93",
                                        "\xE2\x80\xA6",
                                        "\xE3\x80\x82",
                                        "\xE3\x80\x81",
                                        "\xEF\xBC\x81",
                                        "\xEF\xBC\x9F",
                                        "\xEF\xBC\x8C",
                                        "-"};

// Takes off one mark per call, as a whole byte sequence, so a multi-byte mark is never cut in
// half. MARKS must hold no empty string: it would match every time and spoken_form would loop
// forever.
bool strip_front(std::string& s) {
    for (const auto& m : MARKS)
        if (s.starts_with(m)) {
            s.erase(0, m.size());
            return true;
        }
    return false;
}
bool strip_back(std::string& s) {
    for (const auto& m : MARKS)
        if (s.ends_with(m)) {
            s.erase(s.size() - m.size());
            return true;
        }
    return false;
}

}  // namespace

// Marks inside the word stay: "(don't!)" becomes "don't". A word made only of marks comes back
// empty, which tokens_of relies on to tell it from a real word.
std::string spoken_form(const std::string& word) {
    std::string s = word;
    while (strip_front(s)) {
    }
    while (strip_back(s)) {
    }
    return s;
}

double pause_for(const std::string& word) {
    switch (standin::said::mark_after(word)) {
        case standin::said::Mark::Sentence:
            return SENTENCE_GAP_S;
        case standin::said::Mark::Clause:
            return CLAUSE_GAP_S;
        default:
            return WORD_GAP_S;
    }
}

std::vector<Token> tokens_of(const std::string& text) {
    std::vector<Token> out;
    std::size_t i = 0;
    // The casts matter for UTF-8 text: where char is signed, bytes above 0x7F are negative, and
    // isspace is undefined for them.
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        std::size_t j = i;
        while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j]))) ++j;
        // Reached when only white space was left at the end of the text.
        if (j == i) break;
        std::string word = text.substr(i, j - i);
        i = j;
        std::string spoken = spoken_form(word);
        if (spoken.empty()) {
            // The word before takes the longer of the two pauses: in "wait , then" the comma
            // raises the pause after "wait" from 0.08 to 0.25. Marks before the first word have no
            // token to lengthen, so their pause is dropped.
            if (!out.empty()) out.back().pause_after = std::max(out.back().pause_after, pause_for(word));
            continue;
        }
        out.push_back({word, spoken, pause_for(word)});
    }
    return out;
}

// Case does not matter, so "ZH" gives "cmn". A code not listed here, such as "fr", falls back to
// English instead of failing.
std::string voice_for(const std::string& lang) {
    std::string l;
    for (char c : lang) l += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (l == "es" || l == "ar" || l == "ja") return l;
    if (l == "zh") return "cmn";
    return "en";
}

Voice::Voice(fs::path registry, fs::path scratch)
    : registry_(std::move(registry)), scratch_(std::move(scratch)) {}

Voice::Sound Voice::synthesize(const std::string& voice, const std::string& spoken) {
    int serial;
    {
        // Each call needs its own number, since calls on other threads write to the same scratch
        // directory. Numbers start at 0 in each Voice, so two of them working at once need
        // separate directories.
        std::lock_guard lock(mutex_);
        serial = serial_++;
    }
    fs::path text_file = scratch_ / ("w" + std::to_string(serial) + ".txt");
    fs::path wav_file = scratch_ / ("w" + std::to_string(serial) + ".wav");
    kv::fs::ensure_dir(scratch_);
    // The temporary stream closes at the end of this statement, so the text is on file before
    // espeak-ng opens it.
    std::ofstream(text_file) << spoken << "\n";
    kv::proc::Options options;
    options.output = kv::proc::Output::Merged;
    options.interruptible = false;
    auto done = kv::proc::run({"espeak-ng", "-v", voice, "-w", wav_file.string(), "-f", text_file.string()},
                              options, kv::proc::after(30));
    std::string why;
    // The result is read before the exit code is looked at, so that both files can be removed on
    // success and failure alike. Removal uses an error code so that it cannot throw in place of
    // the error below.
    auto audio = kv::wav::read(wav_file, &why);
    std::error_code ec;
    fs::remove(text_file, ec);
    fs::remove(wav_file, ec);
    if (done.code != 0 || !audio) {
        throw std::runtime_error(
            "espeak-ng could not speak '" + spoken + "' (" +
            (done.code != 0 ? "exit " + std::to_string(done.code) + ": " + done.output : why) + ")");
    }
    Sound s;
    s.rate = audio->rate;
    const std::size_t ch = static_cast<std::size_t>(audio->channels);
    std::vector<std::int16_t> mono;
    // Samples are interleaved by channel; only the first channel of each frame is kept. With two
    // channels, frame 3 is samples[6].
    for (std::size_t f = 0; f < audio->frames(); ++f) mono.push_back(audio->samples[f * ch]);
    // Only the loud part is the word, and it must stay one island however the take is trimmed later.
    auto loud = [](std::int16_t v) { return std::abs(static_cast<int>(v)) > standin::said::QUIET; };
    auto first = std::find_if(mono.begin(), mono.end(), loud);
    auto last = std::find_if(mono.rbegin(), mono.rend(), loud);
    // The empty sound is still cached by sound, but not filed, and speak lists no word for it.
    if (first == mono.end()) return s;  // nothing audible: no sound
    // last.base() points one past the last loud sample, the open end that assign needs. The kept
    // part therefore begins and ends with a loud sample.
    s.samples.assign(first, last.base());
    // A quiet run longer than FILL_AFTER_S inside the word is held at FILL_LEVEL (with the sign of the sound
    // before it): steady, so resampling keeps it, and loud enough that halving the level still keeps it.
    const auto min_run = static_cast<std::size_t>(FILL_AFTER_S * s.rate);
    for (std::size_t i = 0; i < s.samples.size();) {
        if (loud(s.samples[i])) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < s.samples.size() && !loud(s.samples[j])) ++j;
        if (j - i >= min_run) {
            // i - 1 is never below 0 here: the trimmed word starts with a loud sample, so a quiet
            // run cannot start at index 0.
            const std::int16_t level = s.samples[i - 1] < 0 ? -FILL_LEVEL : FILL_LEVEL;
            std::fill(s.samples.begin() + static_cast<std::ptrdiff_t>(i),
                      s.samples.begin() + static_cast<std::ptrdiff_t>(j), level);
        }
        i = j;
    }
    // The id depends on the samples after trimming and filling, so any change to those steps
    // changes the ids of words already filed.
    std::string bytes(reinterpret_cast<const char*>(s.samples.data()),
                      s.samples.size() * sizeof(std::int16_t));
    s.id = kv::hash::sha1_hex(bytes).substr(0, 20);
    return s;
}

// The lock is released during synthesis, so two threads asking for the same new word may both make
// it, and the later one replaces the cache entry. If synthesis throws, nothing is cached and the
// next call tries again.
Voice::Sound Voice::sound(const std::string& voice, const std::string& spoken) {
    {
        std::lock_guard lock(mutex_);
        if (auto it = cache_.find({voice, spoken}); it != cache_.end()) return it->second;
    }
    Sound s = synthesize(voice, spoken);
    if (!s.samples.empty()) {
        kv::wav::Audio one{s.rate, 1, s.samples};
        // Filing comes before caching, so if it throws, the word is not cached as if it were done.
        standin::said::file_word(registry_, s.id, spoken,
                                 standin::said::print_of(one, {0, s.samples.size()}));
    }
    std::lock_guard lock(mutex_);
    cache_[{voice, spoken}] = s;
    return s;
}

Take Voice::speak(const std::vector<Token>& tokens, const std::string& voice) {
    // All sounds are fetched before any audio is laid down, because the lead silence already needs
    // the rate. Samples are joined without resampling, so the sounds of one take must share a
    // rate.
    std::vector<Sound> sounds;
    int rate = 0;
    for (const auto& t : tokens) {
        sounds.push_back(sound(voice, t.spoken));
        if (!sounds.back().samples.empty()) rate = sounds.back().rate;
    }
    Take take;
    take.audio.rate = rate > 0 ? rate : 22050;
    take.audio.channels = 1;
    auto& out = take.audio.samples;
    auto pad = [&](double seconds) { out.insert(out.end(), frames_for(seconds, take.audio.rate), 0); };
    pad(LEAD_S);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Sound& s = sounds[i];
        if (!s.samples.empty()) {
            // Times are taken from the frames really written, so the fractions that pad cuts off
            // do not add up over a long take. They count from the start of the take: the first
            // word starts at 0.2, after the lead.
            double start = static_cast<double>(out.size()) / take.audio.rate;
            out.insert(out.end(), s.samples.begin(), s.samples.end());
            double end = static_cast<double>(out.size()) / take.audio.rate;
            take.words.push_back({{"text", tokens[i].text},
                                  {"id", s.id},
                                  {"start", std::round(start * 10000) / 10000},
                                  {"end", std::round(end * 10000) / 10000}});
        }
        // The last token's own pause is replaced by the tail. A token without sound still gets its
        // pause, so take.words can be shorter than tokens.
        double pause = i + 1 < tokens.size() ? tokens[i].pause_after : TAIL_S;
        if (tokens[i].noise_after > 0) {
            // The sound stands in the middle of a pause long enough to keep it apart from the words.
            pad(std::max(pause, CLAUSE_GAP_S));
            double start = static_cast<double>(out.size()) / take.audio.rate;
            // The seed depends only on the token's position, so the same tokens give the same
            // noise each time.
            std::uint32_t seed = 12345u + static_cast<std::uint32_t>(i);
            for (std::size_t k = 0; k < frames_for(tokens[i].noise_after, take.audio.rate); ++k) {
                seed = seed * 1664525u + 1013904223u;
                // The shift leaves 12 bits, 0 to 4095; the remainder and the subtraction bring
                // that to -1500 to 1499.
                out.push_back(static_cast<std::int16_t>(static_cast<int>(seed >> 20) % 3000 - 1500));
            }
            double end = static_cast<double>(out.size()) / take.audio.rate;
            take.noises.push_back(
                {{"start", std::round(start * 10000) / 10000}, {"end", std::round(end * 10000) / 10000}});
            // The pause is laid a second time after the noise. With a pause of 0.08 and a noise of
            // 0.5 the gap lasts 0.25 + 0.5 + 0.25 = 1 second.
            pad(std::max(pause, CLAUSE_GAP_S));
        } else {
            pad(pause);
        }
    }
    // The loop lays the tail with the last token, so an empty take needs it here: 0.5 seconds of
    // silence in all.
    if (tokens.empty()) pad(TAIL_S);
    return take;
}

}  // namespace speech
