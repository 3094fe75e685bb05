// The stand-in transcriber. It does not listen: it finds the islands of sound in each WAV and looks them up
// in the speech engine's registry (see said/said.h), so the words it writes stand where they are in the audio
// it was given, after whatever trims, cuts, pads and joins the pipeline made.
//
//   transcriber WAV... --model M --language L [--compute_type T] --output_format srt [--beep_off]
//   [--sentence]
//               [--output_dir DIR] [--word_timestamps]
// One DIR/<stem>.srt per WAV, each written (whole) as soon as that WAV is heard; with --word_timestamps also
// DIR/<stem>.words.json ([{"word", "start", "end"}]). --sentence gives one cue per sentence (the finished
// narration's subtitles); otherwise cues also end at a long pause and after CUE_WORDS words.
//
// Fault plan (KV_TRANSCRIBER_FAULTS, a JSON file), all keys optional:
//   "crash": true      exit with status 3 at once, writing nothing
//   "hang": true       never end (until killed), writing nothing
//   "exit_status": n   exit with status n after writing every SRT
//   "crash_after": k   write the SRTs of the first k WAVs, then exit with status 3
//   "wavs": [rules]    per WAV, the first rule whose "file" is its file name (or that has no "file"):
//     {"fault": "empty"}                         an empty SRT
//     {"fault": "missing"}                       no SRT for it
//     {"fault": "hallucinate", "text", "seconds"} one more cue, of "text" (default "Thank you for
//     watching."),
//                                                in the last "seconds" (default 0.3) of the audio, on the pad
//     {"fault": "stray", "word", "at"}           a word that was not said (default "um") heard after word
//     "at"
//     {"fault": "slow", "seconds"}               that WAV takes "seconds" (default 1) to hear
//     {"fault": "refuse"}                        it cannot read that WAV: exit with status 1 when it comes to
//                                                it, leaving it and the WAVs after it unheard
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "common/fs.h"
#include "common/json.h"
#include "common/wav.h"
#include "said/said.h"

namespace {

namespace fs = std::filesystem;
using standin::said::Heard;
using standin::said::Json;

constexpr double LONG_PAUSE_S = 0.7;      // a pause this long ends a cue
constexpr double SENTENCE_PAUSE_S = 2.0;  // with --sentence, only a pause this long ends a cue mid-sentence
constexpr std::size_t CUE_WORDS = 20;

struct Cue {
    double start = 0.0;
    double end = 0.0;
    std::string text;
};

std::vector<Cue> cues_of(const std::vector<Heard>& words, bool sentence) {
    std::vector<Cue> cues;
    std::size_t count = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const Heard& w = words[i];
        if (count == 0)
            cues.push_back({w.start, w.end, w.text});
        else {
            cues.back().text += " " + w.text;
            cues.back().end = w.end;
        }
        ++count;
        bool last = i + 1 == words.size();
        double pause = last ? 0.0 : words[i + 1].start - w.end;
        bool ends = standin::said::mark_after(w.text) == standin::said::Mark::Sentence;
        if (!sentence)
            ends = ends || pause >= LONG_PAUSE_S || count >= CUE_WORDS;
        else
            ends = ends || pause >= SENTENCE_PAUSE_S;
        if (ends) count = 0;
    }
    return cues;
}

std::string stamp(double seconds) {
    long ms = std::lround(seconds * 1000.0);
    return fmt::format("{:02d}:{:02d}:{:02d},{:03d}", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                       ms % 1000);
}

std::string srt_of(const std::vector<Cue>& cues) {
    std::string out;
    for (std::size_t i = 0; i < cues.size(); ++i)
        out += fmt::format("{}\n{} --> {}\n{}\n\n", i + 1, stamp(cues[i].start), stamp(cues[i].end),
                           cues[i].text);
    return out;
}

Json fault_plan() {
    const char* path = std::getenv("KV_TRANSCRIBER_FAULTS");
    if (!path || !*path) return Json::object();
    auto loaded = kv::json::try_load(path);
    return loaded.ok() && loaded.value.is_object() ? loaded.value : Json::object();
}

Json rule_for(const Json& plan, const fs::path& wav) {
    if (!plan.contains("wavs") || !plan["wavs"].is_array()) return Json::object();
    for (const auto& rule : plan["wavs"])
        if (rule.is_object() && (!rule.contains("file") || rule["file"] == wav.filename().string()))
            return rule;
    return Json::object();
}

double number_in(const Json& rule, const char* key, double fallback) {
    return rule.contains(key) && rule[key].is_number() ? rule[key].get<double>() : fallback;
}

std::string text_in(const Json& rule, const char* key, const char* fallback) {
    return rule.contains(key) && rule[key].is_string() ? rule[key].get<std::string>() : fallback;
}

int usage(const std::string& why) {
    std::fprintf(stderr,
                 "transcriber: %s\nusage: transcriber WAV... --model M --language L --output_format srt "
                 "[--output_dir DIR] [--sentence] [--word_timestamps]\n",
                 why.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<fs::path> wavs;
    std::string format = "srt";
    fs::path out_dir;
    bool sentence = false, word_times = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        if (a == "--model" || a == "--language" || a == "--compute_type") {
            if (!value()) return usage(a + " needs a value");
        } else if (a == "--output_format") {
            auto v = value();
            if (!v) return usage(a + " needs a value");
            format = *v;
        } else if (a == "--output_dir") {
            auto v = value();
            if (!v) return usage(a + " needs a value");
            out_dir = *v;
        } else if (a == "--beep_off") {
        } else if (a == "--sentence") {
            sentence = true;
        } else if (a == "--word_timestamps") {
            word_times = true;
        } else if (a.starts_with("--")) {
            return usage("unknown option " + a);
        } else {
            wavs.emplace_back(a);
        }
    }
    if (format != "srt") return usage("only srt output is made, not " + format);

    Json plan = fault_plan();
    if (plan.contains("crash") && plan["crash"] == true) return 3;
    if (plan.contains("hang") && plan["hang"] == true)
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(60));

    standin::said::Library library(standin::said::registry_dir());
    int failed = 0;
    const long crash_after =
        plan.contains("crash_after") && plan["crash_after"].is_number_integer() ? plan["crash_after"].get<long>() : -1;
    long written = 0;
    for (const auto& wav : wavs) {
        if (crash_after >= 0 && written >= crash_after) return 3;
        ++written;
        if (text_in(rule_for(plan, wav), "fault", "") == "refuse") {
            std::fprintf(stderr, "transcriber: cannot read %s\n", wav.c_str());
            return 1;
        }
        fs::path dir = out_dir.empty() ? wav.parent_path() : out_dir;
        std::string why;
        auto audio = kv::wav::read(wav, &why);
        if (!audio) {
            std::fprintf(stderr, "transcriber: cannot hear %s: %s\n", wav.c_str(), why.c_str());
            ++failed;
            continue;
        }
        std::vector<Heard> words = library.hear(*audio);
        Json rule = rule_for(plan, wav);
        std::string fault = text_in(rule, "fault", "");
        if (fault == "missing") continue;
        if (fault == "empty") words.clear();
        if (fault == "slow")
            std::this_thread::sleep_for(std::chrono::duration<double>(number_in(rule, "seconds", 1.0)));
        if (fault == "stray" && !words.empty()) {
            auto at = static_cast<std::size_t>(std::clamp(number_in(rule, "at", 0), 0.0, words.size() - 1.0));
            Heard extra{text_in(rule, "word", "um"), words[at].end, words[at].end};
            words.insert(words.begin() + static_cast<std::ptrdiff_t>(at) + 1, extra);
        }
        std::vector<Cue> cues = cues_of(words, sentence);
        if (fault == "hallucinate") {
            double end = audio->duration();
            cues.push_back({std::max(0.0, end - number_in(rule, "seconds", 0.3)), end,
                            text_in(rule, "text", "Thank you for watching.")});
        }
        try {
            kv::fs::ensure_dir(dir.empty() ? fs::path(".") : dir);
            fs::path base = dir / wav.stem();
            if (word_times) {
                Json list = Json::array();
                for (const auto& w : words)
                    list.push_back({{"word", w.text}, {"start", w.start}, {"end", w.end}});
                kv::fs::atomic_write(fs::path(base.string() + ".words.json"), kv::json::dumps(list));
            }
            kv::fs::atomic_write(fs::path(base.string() + ".srt"), srt_of(cues));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "transcriber: %s\n", e.what());
            ++failed;
            continue;
        }
        std::printf("heard %s: %zu word(s)\n", wav.c_str(), words.size());
        std::fflush(stdout);
    }
    if (plan.contains("exit_status") && plan["exit_status"].is_number_integer()) return plan["exit_status"].get<int>();
    return failed ? 1 : 0;
}
