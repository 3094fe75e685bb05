/*
 * Makes narration takes and decides which existing ones can be kept. make_clip_retry runs
 * make_clip under a watchdog; each attempt lets the engine write into its own scratch folder,
 * trims that audio with ffmpeg into a temporary file beside the take, then moves it into place and
 * writes the sidecar. An attempt may be abandoned while still running, so the steps that touch the
 * take folder look at its flag, and the final move and sidecar happen under its lock.
 * chunk_is_current later compares that sidecar with the text wanted now. Failures travel as
 * exceptions, with a full disk told apart because it ends the retries.
 */
#include "toolkit/common/takes.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>

#include <fmt/format.h>

#include "common/fs.h"
#include "common/interrupt.h"
#include "common/owned.h"
#include "common/proc.h"
#include "common/re.h"
#include "common/text.h"
#include "common/wav.h"
#include "toolkit/common/cleanup.h"
#include "toolkit/common/compare.h"
#include "toolkit/common/language.h"
#include "toolkit/common/log.h"
#include "toolkit/linguist/linguist.h"

namespace toolkit::takes {
namespace fs = std::filesystem;

namespace {

// Numbers the attempt folders within this process. It is atomic because an abandoned worker can
// overlap the next attempt.
std::atomic<unsigned> attempts_made{0};

// How the system and the programs it runs word a full disk.
constexpr std::string_view NO_SPACE = "No space left on device";

std::string last_line(const std::string& output) {
    // Stripping first keeps a trailing line end from making the last line empty.
    auto lines = kv::text::split(kv::text::strip(output), "\n");
    return lines.empty() ? "" : kv::text::strip(lines.back());
}

// Removes a folder and what it holds when it goes out of scope.
struct FolderGone {
    fs::path path;
    ~FolderGone() {
        // The error code keeps a failed removal from throwing out of a destructor, which would end
        // the program.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

}  // namespace

// Languages flagged as other go to the linguist module; the patterns below hold English
// conjunctions.
std::string soften_for_tts(std::string_view t) {
    if (!SOFTEN_PUNCTUATION) return std::string(t);
    const Language& l = language();
    if (l.other) return linguist::soften(t, l.lang);
    static const kv::re::Pattern SOFT_CONJ{",\\s+(and|or|but|so|nor|yet|then)\\b", kv::re::IGNORECASE};
    static const kv::re::Pattern ELLIPSIS{"\\.\\.\\."};
    static const kv::re::Pattern SPACES{"[ \\t]{2,}"};
    // The order matters. "It rained, and we left" loses its comma here, but "Wait... and go"
    // becomes "Wait, and go", because the ellipsis turns into a comma only after this pass. Runs
    // of blanks are collapsed last.
    std::string s = SOFT_CONJ.sub(" \\1", t);
    s = ELLIPSIS.sub(",", s);
    s = SPACES.sub(" ", s);
    return kv::text::strip(s);
}

fs::path sidecar(const fs::path& wav) {
    return fs::path(wav.string() + ".txt");
}

std::string script_text(const fs::path& script, std::string_view bytes) {
    // The mark is 3 bytes long and is added back in the message, so the offset counts from the
    // start of the file: a bad byte at 10 in the text is reported as 13.
    const std::size_t bom = bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    const std::string_view text = bytes.substr(bom);
    if (const std::size_t good = kv::text::valid_utf8_prefix(text); good < text.size())
        throw cleanup::Stop(
            script.string() + " is not UTF-8 text",
            "the script is read as UTF-8, and the byte at offset " + std::to_string(bom + good) + " is not",
            "save the script as UTF-8 (or rebuild the episode), then run this again");
    return kv::fs::universal_newlines(text);
}

std::optional<std::string> read_sidecar(const fs::path& wav) {
    std::ifstream in(sidecar(wav), std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return std::nullopt;
    const std::string bytes = ss.str();
    if (!kv::text::is_valid_utf8(bytes)) return std::nullopt;
    std::string out;
    out.reserve(bytes.size());
    // "a\r\nb\rc" becomes "a\nb\nc": a CR yields one line end, and an LF right after it is skipped
    // so the pair is not counted twice.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            out.push_back('\n');
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else {
            out.push_back(bytes[i]);
        }
    }
    return out;
}

void write_sidecar(const fs::path& wav, std::string_view text) {
    // Cleared first, since a leftover ENOSPC from an earlier call would make another failure look
    // like a full disk.
    errno = 0;
    std::ofstream out(sidecar(wav), std::ios::binary | std::ios::trunc);
    // The flush brings out errors of buffered bytes here, where they can still be reported; the
    // destructor would swallow them.
    if (!out || !out.write(text.data(), static_cast<std::streamsize>(text.size())) || !out.flush()) {
        if (errno == ENOSPC)
            throw std::system_error(ENOSPC, std::generic_category(), "cannot write " + sidecar(wav).string());
        throw std::runtime_error("cannot write " + sidecar(wav).string());
    }
}

bool wav_ok(const fs::path& wav) {
    std::error_code ec;
    const auto size = fs::file_size(wav, ec);
    // A missing file sets the error code and so is not acceptable. Only the size is judged here,
    // not the content.
    return !ec && size >= MIN_WAV_BYTES;
}

std::optional<std::string> unreadable_take(const fs::path& wav) {
    std::string why;
    const auto info = kv::wav::probe(wav, &why);
    // A readable header with no frames is refused as well, with a reason of its own.
    if (info && info->frames > 0) return std::nullopt;
    if (info) why = "it holds no audio";
    const std::string name = wav.filename().string();
    // The reader names the file first; the line names it once.
    if (kv::text::startswith(why, wav.string() + ": ")) why = why.substr(wav.string().size() + 2);
    return name + " cannot be read as 16-bit PCM audio (" + why + ")";
}

bool chunk_is_current(const fs::path& wav, std::string_view text) {
    if (!wav_ok(wav)) return false;
    const auto s = read_sidecar(wav);
    // The match is exact. read_sidecar returns only "\n" line ends, so a text holding a CR never
    // counts as current.
    return s && *s == text;
}

std::string trim_filter() {
    // A negative stop_periods makes ffmpeg cut silences in the middle too, not just at the end.
    // apad comes second, so the padding it adds is not trimmed away again.
    return "silenceremove=stop_periods=-1:stop_duration=" + kv::text::float_str(compare::MAX_PAUSE) +
           ":stop_threshold=" + std::to_string(SIL_DB) +
           "dB:detection=peak,apad=pad_dur=" + kv::text::float_str(compare::PAD_SECONDS);
}

fs::path trimmed_copy(const fs::path& dest) {
    std::string name = dest.filename().string();
    if (kv::text::endswith(name, ".wav")) name.resize(name.size() - 4);
    // Staying in the take's folder lets the later rename work within one file system. "07.wav"
    // gives "07_tmp.wav", which chunk_takes does not list because its name is not all digits.
    return dest.parent_path() / (name + "_tmp.wav");
}

void remove_stale_attempts(const fs::path& scratch, const std::map<long, long long>& started) {
    static const kv::re::Pattern NAME{"take-(\\d+)-\\d+"};
    std::error_code ec;
    // With the error code, a scratch folder that does not exist simply gives an empty loop.
    for (const auto& e : fs::directory_iterator(scratch, ec)) {
        const auto m = NAME.fullmatch(e.path().filename().string());
        if (!m) continue;
        const auto pid = kv::text::parse_int(m->group(1));
        // The range is checked before the casts below, which could otherwise turn a huge number
        // into some other process's id. This process's own folders are left alone, as its attempts
        // may still be using them.
        if (!pid || *pid <= 0 || *pid > std::numeric_limits<pid_t>::max() || *pid == ::getpid()) continue;
        const auto known = started.find(static_cast<long>(*pid));
        // With a recorded start time the process must match both id and time; without one, a
        // running process of that id is enough to keep the folder.
        const bool runs = known != started.end() ? kv::proc::runs(static_cast<pid_t>(*pid), known->second)
                                                 : kv::proc::runs(static_cast<pid_t>(*pid));
        if (!runs) fs::remove_all(e.path(), ec);
    }
}

void make_clip(const TTS25Client& client, const std::string& text, const fs::path& dest,
               const TakeRequest& take, const TakeSetup& setup, Attempt& attempt) {
    const fs::path tmp = trimmed_copy(dest);
    std::error_code ec;
    {
        // A killed run may have left its trimmed copy.
        std::lock_guard guard(attempt.take_lock);
        attempt.check();
        fs::remove(tmp, ec);
    }
    const fs::path scratch =
        setup.scratch.empty() ? dest.parent_path().parent_path() / ".korvane" / "scratch" : setup.scratch;
    // Declared before the folder is created, so every way out, exceptions included, removes it.
    // remove_stale_attempts parses this name, so the two patterns must change together.
    const FolderGone folder{scratch /
                            ("take-" + std::to_string(::getpid()) + "-" + std::to_string(++attempts_made))};
    fs::create_directories(folder.path);
    // The engine writes here, so the existing take stays untouched until the trimmed audio is
    // ready.
    const fs::path spoken = folder.path / dest.filename();
    client.generate(text, spoken, dest.filename().string(), take,
                    [&attempt] { return attempt.abandoned.load(); });

    {
        std::lock_guard guard(attempt.take_lock);
        attempt.check();
    }
    kv::proc::Options options;
    // ffmpeg's error output is needed for the failure message below.
    options.output = kv::proc::Output::Merged;
    options.new_process_group = true;
    options.interruptible = false;
    auto ffmpeg = kv::proc::Child::start(
        {setup.ffmpeg, "-y", "-i", spoken.string(), "-af", trim_filter(), tmp.string()}, options);
    std::string output;
    // Output is read continuously, since a full pipe would block ffmpeg. The 0.2 second limit on
    // each read lets the loop notice abandonment even while ffmpeg prints nothing.
    for (;;) {
        if (attempt.abandoned) {
            ffmpeg.kill(true);
            fs::remove(tmp, ec);
            throw Abandoned();
        }
        const auto line = ffmpeg.read_line(kv::proc::after(0.2));
        if (line.status == kv::proc::ReadStatus::Eof) break;
        if (line.status == kv::proc::ReadStatus::Line) output += line.text + "\n";
    }
    const int status = ffmpeg.wait();
    const auto size = fs::file_size(tmp, ec);
    // A zero status is not enough: a missing or empty output file also fails the attempt.
    if (status != 0 || ec || size == 0) {
        fs::remove(tmp, ec);
        // ffmpeg says a full disk once, often above its last line.
        const std::string said =
            output.find(NO_SPACE) != std::string::npos ? std::string(NO_SPACE) : last_line(output);
        throw std::runtime_error("ffmpeg failed (status " + std::to_string(status) + "): " + said);
    }
    // The lock is held through the last check, the move and the sidecar, so nobody else taking it
    // can act between them.
    std::lock_guard guard(attempt.take_lock);
    if (attempt.abandoned) {
        fs::remove(tmp, ec);
        throw Abandoned();
    }
    // The rename replaces an older take in one step. If the program stops before the sidecar is
    // written, the sidecar is absent or still holds the earlier text.
    fs::rename(tmp, dest);
    write_sidecar(dest, text);
}

std::optional<toolkit::cleanup::Stop> control_character_stop(const fs::path& script, std::string_view text) {
    long long line = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') ++line;
        // U+0080 to U+009F are C2 80 to C2 9F in UTF-8 (the script was read as UTF-8).
        if (c == 0xC2 && i + 1 < text.size())
            c = static_cast<unsigned char>(text[i + 1]);
        else if (c >= 0x80)
            continue;
        if (!kv::text::is_control(c, true)) continue;
        return toolkit::cleanup::Stop(
            fmt::format("{} holds a control character ({}) on line {}", script.string(),
                        c == 0 ? std::string("NUL") : fmt::format("0x{:02x}", c), line),
            "the script is the text the speech engine speaks, and a control character is no text it can "
            "speak",
            "remove it from the script (or rebuild the episode from its narration), then run this again - "
            "the "
            "takes already made are kept");
    }
    return std::nullopt;
}

bool is_disk_full(const std::exception& e) {
    // File errors of this process carry the code; ffmpeg's arrive as plain text, which make_clip
    // reduces to the same phrase, hence the second test.
    if (const auto* sys = dynamic_cast<const std::system_error*>(&e); sys && sys->code().value() == ENOSPC)
        return true;
    return std::string_view(e.what()).find(NO_SPACE) != std::string_view::npos;
}

toolkit::cleanup::Stop disk_full(const fs::path& folder, const std::string& detail) {
    std::error_code ec;
    // A failed query only changes the wording and does not hide the stop itself. The figure uses
    // decimal megabytes: 2500000 bytes read as "2.5 MB".
    const auto room = fs::space(folder, ec);
    const std::string free = ec ? std::string("an unknown amount of space")
                                : fmt::format("{:.1f} MB", static_cast<double>(room.available) / 1e6);
    return toolkit::cleanup::Stop(
        "the disk is full: a take could not be written in " + folder.string(),
        folder.string() + " has " + free + " free (" + detail + ")",
        "free some space on that disk (or move the episode to a disk with room), then "
        "run this again - the takes already made are kept");
}

bool make_clip_retry(const TTS25Client& client, const std::string& text, const fs::path& dest, int tries,
                     const TakeRequest& take, const TakeSetup& setup) {
    for (int t = 1; t <= tries; ++t) {
        try {
            // The worker gets its own copies: an abandoned attempt may outlive this call.
            call_with_timeout([client, text, dest, take,
                               setup](Attempt& a) { make_clip(client, text, dest, take, setup, a); },
                              setup.gen_timeout_s);
            return true;
        } catch (const kv::Interrupted&) {
            // An interrupt is passed on before the general handler can count it as a failed
            // attempt and try again.
            throw;
        } catch (const std::exception& e) {
            if (is_disk_full(e)) throw disk_full(dest.parent_path(), e.what());
            // An engine closed by the clean-up fails the take in hand: that is no failed attempt.
            if (cleanup::stopping()) cleanup::wait_for_end();
            log(setup.prefix + std::to_string(t) + "/" + std::to_string(tries) + " failed: " + e.what());
            // No wait follows the last failure: three tries at the default 5 seconds wait 10
            // seconds in total.
            if (t < tries) kv::interruptible_sleep(setup.retry_pause_s);
        }
    }
    // Reached when every attempt failed, and also when tries is below 1 and none was made.
    return false;
}

}  // namespace toolkit::takes
