#pragma once
// The fault plan of the stand-in speech engine: a JSON file (named by --faults or KV_SPEECH_FAULTS), read
// again at every request so a test can change it while the engine runs.
//
// {
//   "load_seconds": 2.0,            /health says "still loading" (503, "loaded": false) this long after start
//   "load_error": "CUDA error",     /health reports that the model failed to load (500 with "error")
//   "load_error_status": 200,       the status that report comes with (default 500)
//   "shutdown": "204",              POST /shutdown answers 204 and stops; "500" refuses and stays up; "stay"
//                                   answers ok and stays up
//   "reading": "not_ok",            POST /reading answers ok false; "error" a 500; "raw" a body that is not
//                                   JSON; "split" token surfaces that do not join into the run
//   "takes": [                      rules for POST /synthesize, tried in order
//     {"file": "07.wav",            only for this take file name (default: every take)
//      "contains": "fox",           only when the text holds this (default: any text)
//      "times": 1,                  only for the first n requests the rule matches (default: all)
//      "fault": "double",           what goes wrong, with its own options:
//        double     "phrase": words said twice in a row (default: the first three words)
//        drop       "word": the word left out, or "at": its index (default 1)
//        swap       "word" or "at" (default 1), "with": what is said instead (default "banana")
//        gibberish  "at" (default: the middle), "count" syllables of nonsense (default 4)
//        dead_air   "at": after which word (default: the middle), "seconds" of silence (default 2.5)
//        noise      "at" (default: the middle): a sound that is no word, "seconds" long (default 0.3), in a
//        pause hang       the request is never answered (until shutdown) error      "status" (default 500)
//        and "message"; "raw": a body that is not JSON tiny       a WAV under 1024 bytes is written and the
//        answer is ok slow       the answer comes "seconds" late (default 2); with "until": a path,
//        it comes once that file exists (at most "seconds", default 600), and the engine removes the file
//        when it is done with the request, so a test knows when a late take has finished
//     }, ...]
// }
// Several rules may match one take: their word faults all apply, in order; the first hang, error or tiny ends
// it.
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "voice.h"

namespace speech {

class Faults {
  public:
    explicit Faults(std::optional<std::filesystem::path> path) : path_(std::move(path)) {}
    // The plan as it stands now ({} when there is none or it is unreadable).
    Json plan() const;
    // The rules that apply to this request, each counted as used.
    std::vector<Json> rules_for(const std::string& file_name, const std::string& text);

  private:
    std::optional<std::filesystem::path> path_;
    std::mutex mutex_;
    std::map<std::size_t, long> used_;
};

// Applies one word fault to the tokens; returns a short description of what was done, or "" when the rule
// could not apply (a phrase or word the text does not hold).
std::string apply_word_fault(std::vector<Token>& tokens, const Json& rule);

}  // namespace speech
