#pragma once
// One take of one chunk on disk and the text it was made from: the softened text the engine is given, the
// take NN.wav (the engine's audio with long pauses trimmed and its end padded by ffmpeg), and its sidecar
// NN.wav.txt holding exactly that text. A take whose file is large enough and whose sidecar equals the text
// that would be sent now is current: that is the resume rule.
//
// Each attempt has the engine write into a folder of its own under the episode's .korvane/scratch, keeping
// the take's file name, so attempts never overwrite one another; only an attempt that was not abandoned
// moves its trimmed audio over the take and then writes the sidecar.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "toolkit/common/cleanup.h"
#include "toolkit/common/client.h"

namespace toolkit::takes {

inline constexpr std::uintmax_t MIN_WAV_BYTES = 20000;
inline constexpr int SIL_DB = -50;
inline constexpr bool SOFTEN_PUNCTUATION = true;
inline constexpr int TRIES = 3;
inline constexpr double RETRY_PAUSE_S = 5.0;
// The failure line of the recorder's attempts; the shard recorder's says "    attempt ".
inline constexpr std::string_view GENERATION_PREFIX = "    generation attempt ";

std::string soften_for_tts(std::string_view t);

// The script's text from the bytes of its file: a leading byte-order mark left out, line ends read as "\n".
// A script that is not UTF-8 is refused (cleanup::Stop naming the file and the offset of its first bad byte),
// so no program ever records, or checks takes against, a text the script does not hold.
std::string script_text(const std::filesystem::path& script, std::string_view bytes);

std::filesystem::path sidecar(const std::filesystem::path& wav);
// The sidecar's text with CR LF and lone CR read as LF; nothing when it is missing, unreadable or not UTF-8.
std::optional<std::string> read_sidecar(const std::filesystem::path& wav);
// Throws std::runtime_error when it cannot be written.
void write_sidecar(const std::filesystem::path& wav, std::string_view text);
bool wav_ok(const std::filesystem::path& wav);
// Why a take large enough to count cannot stand as a take: the WAV reader cannot read it as 16-bit PCM with
// a rate and a channel (its header lies, or the bytes behind it are no audio). Nothing when it reads.
std::optional<std::string> unreadable_take(const std::filesystem::path& wav);
bool chunk_is_current(const std::filesystem::path& wav, std::string_view text);

// Where a take is made and how long its attempts may take; defaults as the recorder runs.
struct TakeSetup {
    std::string ffmpeg = "ffmpeg";
    // Attempt folders go here; empty: the take folder's parent's .korvane/scratch.
    std::filesystem::path scratch;
    double gen_timeout_s = GEN_TIMEOUT_S;
    double retry_pause_s = RETRY_PAUSE_S;
    std::string prefix = std::string(GENERATION_PREFIX);
};

// The trim: ffmpeg's silenceremove and apad with the pause, silence and pad settings.
std::string trim_filter();
// dest with the ".wav" of its file name replaced by "_tmp.wav".
std::filesystem::path trimmed_copy(const std::filesystem::path& dest);
// The attempt folders ("take-<pid>-<n>") of processes that are gone, removed; shards run side by side, so
// live ones stay. A pid found in `started` (with the start time the episode's lock recorded for it) counts as
// running only while that same process runs, so a pid used again by another program frees its folders.
void remove_stale_attempts(const std::filesystem::path& scratch,
                           const std::map<long, long long>& started = {});

// One finished take at dest and its sidecar, or the first error. `attempt` is checked before ffmpeg, before
// the move and before the sidecar.
void make_clip(const TTS25Client& client, const std::string& text, const std::filesystem::path& dest,
               const TakeRequest& take, const TakeSetup& setup, Attempt& attempt);
// The stop of a recorder given a script that holds a NUL or another control character (tab and line ends
// aside): no engine can speak it. Nothing for a script that holds none.
std::optional<toolkit::cleanup::Stop> control_character_stop(const std::filesystem::path& script,
                                                             std::string_view text);

// The stop of a run whose take could not be written for want of space: naming the folder and its free
// space. Another attempt would only fail the same way, so none is made.
toolkit::cleanup::Stop disk_full(const std::filesystem::path& folder, const std::string& detail);
// True when an error says the disk is full (ENOSPC, or a program's "No space left on device").
bool is_disk_full(const std::exception& e);

// Up to `tries` attempts under the watchdog, `retry_pause_s` apart; true at the first that finished. A disk
// that is full ends them at once with disk_full().
bool make_clip_retry(const TTS25Client& client, const std::string& text, const std::filesystem::path& dest,
                     int tries = TRIES, const TakeRequest& take = {}, const TakeSetup& setup = {});

}  // namespace toolkit::takes
