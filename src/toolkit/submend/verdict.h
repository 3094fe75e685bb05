#pragma once
// Judging one chunk: every fault of its take named with its time span and the spans that can be cut without
// taking narration with them (`classify`), the verdict PASS, CUT or REGENERATE with its reasons (`decide`),
// and both from the take's files (`diagnose`).

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "toolkit/submend/chunk.h"
#include "toolkit/submend/diagnosis.h"
#include "toolkit/submend/srt.h"

namespace submend {

// The faults of a take against its script text. `prof` and `fl` are its loudness profile, `sr` its rate and
// `dur` its length; `max_pause` is the pause cap, MAX_PAUSE as it stands when absent. The verdict is left
// as made ("PASS", no reasons).
Diagnosis classify(std::string_view script_text, const std::vector<Cue>& cues, const Levels& prof,
                   std::size_t fl, double sr, double dur, std::optional<double> max_pause = std::nullopt);

// Sets `verdict` and `reasons` of a classified record and returns it. `max_repairs` absent is
// MAX_REPAIRS_PER_CHUNK.
Diagnosis& decide(Diagnosis& d, int repairs_done = 0, std::optional<int> max_repairs = std::nullopt);

// The decided diagnosis of a take and its subtitles; none when either file is missing or the take is not a
// readable 16-bit PCM WAV. An SRT that exists but cannot be read throws.
std::optional<Diagnosis> diagnose(std::string_view script_text, const std::filesystem::path& srt_path,
                                  const std::filesystem::path& wav_path, int repairs_done = 0,
                                  std::optional<double> max_pause = std::nullopt);

}  // namespace submend
