/*
 * Turns one range of chunk numbers into finished takes, and records how the range went in a marker
 * file. Control runs through `run`: it clears old markers, checks the inputs, waits first for the
 * engine's address and then for its model, and walks the range one chunk at a time. For each chunk
 * `resume_check` compares what lies on disk with the softened text, and `make_clip_retry` is
 * called where that says to record. The state between runs is the output folder itself: wav files,
 * their sidecars and the markers. Expected failures go through `bail` and leave a marker, while
 * the others are thrown as `Stop`.
 */
#include "toolkit/splitvoice/shard.h"

#include <cmath>
#include <fstream>

#include <fmt/format.h>

#include "common/clock.h"
#include "common/fs.h"
#include "common/interrupt.h"
#include "common/text.h"
#include "toolkit/common/cleanup.h"
#include "toolkit/common/language.h"
#include "toolkit/common/log.h"
#include "toolkit/common/settings.h"
#include "toolkit/submend/diagnosis.h"
#include "toolkit/voicetake/engine.h"
#include "toolkit/voicetake/settings.h"

namespace splitvoice {
namespace fs = std::filesystem;
using kv::json::Json;
using toolkit::log;
using toolkit::cleanup::Stop;
namespace takes = toolkit::takes;

namespace {

// A number as the program's lines print it: 15, 0.5.
std::string number_text(double v) {
    const std::string s = kv::text::float_str(v);
    return s.ends_with(".0") ? s.substr(0, s.size() - 2) : s;
}

// Pads to three digits for log lines and the failure list, so chunk 7 prints as 007; the file
// names pad to two digits in `take_path`.
std::string chunk_no(long long k) { return fmt::format("{:03d}", k); }

// Markers are written in place; one that cannot be written is passed over.
void write_marker(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// The script's chunks; a script that cannot be read, or is no UTF-8 text, stops the run.
std::vector<std::string> read_chunks(const fs::path& script) {
    std::string why;
    auto bytes = kv::fs::read_bytes(script, &why);
    if (!bytes) throw Stop("cannot read " + script.string() + ": " + why, "the shard records the chunks of this script",
                           "check that the episode folder can be read, then re-run - finished chunks are skipped");
    // The order matters: the bytes become checked text, then control characters are ruled out, and
    // only then is the text split, so no chunk is made from a script that was refused.
    const std::string text = takes::script_text(script, *bytes);
    if (auto stop = takes::control_character_stop(script, text)) throw *stop;
    return submend::split_chunks(text);
}

}  // namespace

Settings load_settings(const fs::path& ep_dir) {
    using toolkit::settings::kv_setting;
    // A braced list runs in order: the first setting found nowhere is the one reported.
    Settings s{
        .EP_DIR = ep_dir,
        .VOICE_REF = kv_setting(ep_dir, "EPISODE_VOICE_REF", "@@EPISODE_VOICE_REF@@", "your narrator reference clip"),
        .TTS_SERVER = kv_setting(ep_dir, "EPISODE_TTS_SERVER", "@@EPISODE_TTS_SERVER@@", "the speech engine's address",
                                 "", false),
        .VOICE_PARAMS = _voice_params(ep_dir),
        .FFMPEG = kv_setting(ep_dir, "EPISODE_FFMPEG", "@@EPISODE_FFMPEG@@", "ffmpeg", "ffmpeg"),
        .SCRIPT_TXT = ep_dir / "script.txt",
        .OUTPUT_DIR = ep_dir / "output",
    };
    toolkit::set_language(toolkit::language_at_start());
    return s;
}

std::string server_for_port(std::string_view tts_server, long long port) {
    std::string url(tts_server);
    // Without this prefix a bare "localhost:8000" would have "localhost" read as its scheme by the
    // colon test below.
    if (url.find("://") == std::string::npos) url = "http://" + url;
    std::string scheme;
    std::string_view rest = url;
    // A scheme is letters first, then letters, digits, "+", "-" or ".", up to the first colon.
    if (const auto colon = rest.find(':'); colon != std::string_view::npos && colon > 0 &&
                                           std::isalpha(static_cast<unsigned char>(rest[0]))) {
        const std::string_view head = rest.substr(0, colon);
        if (head.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.") ==
            std::string_view::npos) {
            scheme = kv::text::lower(head);
            rest.remove_prefix(colon + 1);
        }
    }
    std::string_view netloc;
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const auto end = rest.find_first_of("/?#");
        netloc = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
    }
    std::string_view path = rest.substr(0, rest.find_first_of("?#"));
    // Cuts at the last "@", so a user part that holds an "@" itself is still dropped whole.
    if (const auto at = netloc.rfind('@'); at != std::string_view::npos) netloc.remove_prefix(at + 1);
    std::string host;
    // A bracketed IPv6 host has colons of its own, so it ends at "]" and not at the first colon:
    // "[::1]:8000" gives "::1". The length is close - 1 because the text starts after the "[".
    if (netloc.starts_with("[")) {
        const auto close = netloc.find(']');
        host = kv::text::lower(netloc.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    } else {
        host = kv::text::lower(netloc.substr(0, netloc.find(':')));
    }
    if (host.empty()) host = "127.0.0.1";
    // An IPv6 address keeps its brackets, or the port could not be told from it.
    if (host.find(':') != std::string::npos) host = "[" + host + "]";
    return (scheme.empty() ? "http" : scheme) + "://" + host + ":" + std::to_string(port) +
           (path.empty() ? "/" : std::string(path));
}

// The limit is the `minutes` argument; `waits` supplies only the length of a try and the pause.
// The deadline is tested before each try, so zero minutes returns false without asking the engine,
// and a try begun just before the deadline may run past it.
bool wait_for_server(const std::string& url, double minutes, const Waits& waits) {
    const double deadline = kv::clock::monotonic() + minutes * 60.0;
    bool said = false;
    while (kv::clock::monotonic() < deadline) {
        if (voicetake::server_answers(url, waits.server_try_s)) return true;
        if (!said) {
            log("Waiting for the speech engine at " + url +
                " - it is being started, or start it with launch_tts.sh PORT (up to " + number_text(minutes) +
                " min)...");
            said = true;
        }
        kv::interruptible_sleep(waits.server_pause_s);
    }
    return false;
}

Json _voice_params(const fs::path& ep_dir) { return voicetake::_voice_params(ep_dir); }

toolkit::TTS25Client client_for(const std::string& server, const Settings& s, const Waits& waits) {
    toolkit::Voice voice;
    voice.voice_ref = s.VOICE_REF;
    voice.voice_params = s.VOICE_PARAMS;
    toolkit::ClientTimes times;
    times.poll_s = waits.model_poll_s;
    return toolkit::TTS25Client(server, std::move(voice), times);
}

takes::TakeSetup take_setup(const Settings& s, const Waits& waits) {
    takes::TakeSetup setup;
    setup.ffmpeg = s.FFMPEG;
    setup.scratch = s.EP_DIR / ".korvane" / "scratch";
    setup.gen_timeout_s = waits.gen_timeout_s;
    setup.retry_pause_s = waits.retry_pause_s;
    setup.prefix = std::string(ATTEMPT_PREFIX);
    return setup;
}

bool make_clip_retry(const toolkit::TTS25Client& client, const std::string& text, const fs::path& dest,
                     const takes::TakeSetup& setup, int tries) {
    return takes::make_clip_retry(client, text, dest, tries, {}, setup);
}

// The number is the chunk's place in the whole script, not in the shard, so shards with separate
// ranges write separate files: 7 gives 07.wav and 123 gives 123.wav.
fs::path take_path(const fs::path& output_dir, long long k) { return output_dir / fmt::format("{:02d}.wav", k); }

// Named from the range as asked for, before `run` clamps it: 31 to 50 on a 40-chunk script still
// gives SHARD_31-50, the name a caller can work out without knowing the chunk count.
fs::path marker(const fs::path& output_dir, const Args& a, std::string_view suffix) {
    return output_dir / fmt::format("SHARD_{}-{}.{}", a.start, a.end, suffix);
}

// The size test comes first, so a missing or undersized wav is recorded again whatever its sidecar
// says. An adopted take is kept without its text being compared, since there is nothing to compare
// with; from then on its new sidecar ties it to `text`, and a later change of the script gets it
// recorded again.
Resume resume_check(const fs::path& dest, const std::string& text) {
    if (!takes::wav_ok(dest)) return Resume::record;
    const auto sc = takes::read_sidecar(dest);
    if (!sc) {
        // Should its sidecar not be written, the next run adopts the take again.
        try {
            takes::write_sidecar(dest, text);
        } catch (const std::exception&) {
        }
        return Resume::adopted;
    }
    return *sc == text ? Resume::current : Resume::record;
}

int run(const Args& a, const Settings& s, const Waits& waits) {
    const std::string server = server_for_port(s.TTS_SERVER, a.port);
    std::error_code ec;
    fs::create_directories(s.OUTPUT_DIR, ec);
    if (ec)
        throw Stop("cannot create " + s.OUTPUT_DIR.string() + ": " + ec.message(),
                   "the takes of the shard and its marker are written there",
                   "check that the episode folder can be written, then re-run");
    const fs::path done = marker(s.OUTPUT_DIR, a, "done"), fail = marker(s.OUTPUT_DIR, a, "fail");
    // Old markers go before the first check that can end the run, so that a stop thrown later does
    // not leave the previous run's result standing as this one's.
    fs::remove(done, ec);
    fs::remove(fail, ec);
    const auto bail = [&](const std::string& message) {
        log("ERROR: " + message);
        write_marker(fail, message);
        return 1;
    };

    if (!fs::exists(s.VOICE_REF, ec)) return bail("voice not found: " + s.VOICE_REF);
    if (!fs::exists(s.SCRIPT_TXT, ec)) return bail("script not found: " + s.SCRIPT_TXT.string());
    const std::vector<std::string> chunks = read_chunks(s.SCRIPT_TXT);
    const long long n = static_cast<long long>(chunks.size());
    // Clamps the range to the script: 31 to 50 of 40 chunks records 31 to 40, while 41 to 50
    // becomes 41 to 40 and is refused as empty. An empty script has n = 0 and is refused the same
    // way. The clamp also keeps the index k - 1 in the loop within `chunks`.
    const long long start = std::max(1LL, a.start), end = std::min(n, a.end);
    if (start > end) return bail(fmt::format("empty range {}..{} for a {}-chunk script", a.start, a.end, n));
    log(fmt::format("shard chunks {}..{} of {}   ->   {}", start, end, n, server));
    if (!wait_for_server(server, waits.server_minutes, waits))
        return bail("TTS server not responding at " + server +
                    "  (is the speech engine started on that port? launch_tts.sh PORT starts one)");
    log("Connecting to the speech engine...");
    const toolkit::TTS25Client client = client_for(server, s, waits);
    try {
        // An engine can answer at its address before its model is loaded, hence this second wait
        // with its own limit.
        client.wait_loaded(waits.model_minutes);
    } catch (const std::runtime_error& e) {
        throw Stop(e.what(), fmt::format("the engine on port {} cannot record this shard", a.port),
                   "check the server window on this port, then re-run - finished chunks are skipped");
    }

    const takes::TakeSetup setup = take_setup(s, waits);
    takes::remove_stale_attempts(setup.scratch);
    long long made = 0, skipped = 0;
    std::vector<long long> failed;
    for (long long k = start; k <= end; ++k) {
        // The softened text is both what is spoken and what the sidecar is compared with, so a
        // change in the softening also makes a take out of date.
        const std::string text = takes::soften_for_tts(chunks[static_cast<std::size_t>(k - 1)]);
        const fs::path dest = take_path(s.OUTPUT_DIR, k);
        // Adopted takes count as skipped along with the current ones.
        if (resume_check(dest, text) != Resume::record) {
            ++skipped;
            continue;
        }
        const double t0 = kv::clock::monotonic();
        // A failed chunk does not end the shard: the rest are still recorded, and a rerun then has
        // only the failed ones left to make.
        if (!make_clip_retry(client, text, dest, setup)) {
            failed.push_back(k);
            log(fmt::format("[{}/{}] FAILED after retries - continuing with the rest", chunk_no(k), n));
            continue;
        }
        ++made;
        // Rounds to whole seconds, with halves going to the even number in the default rounding
        // mode: 12.5 prints as 12.
        log(fmt::format("[{}/{}] generated ({}s)", chunk_no(k), n,
                        static_cast<long long>(std::nearbyint(kv::clock::monotonic() - t0))));
    }
    // One failed chunk is enough for the .fail marker and status 1, however many were made.
    if (!failed.empty()) {
        std::vector<std::string> names;
        for (long long k : failed) names.push_back(chunk_no(k));
        return bail(fmt::format("shard {}..{}: {} made, {} skipped, but chunk(s) {} FAILED after retries. Check the "
                                "server window on this port, then re-run - finished chunks are skipped.",
                                start, end, made, skipped, kv::text::join(", ", names)));
    }
    log(fmt::format("shard {}..{} DONE: {} made, {} already correct (skipped).", start, end, made, skipped));
    // Written last, once each chunk of the range has a take, so the marker does not appear while
    // work is still open.
    write_marker(done, fmt::format("{} made, {} skipped", made, skipped));
    return 0;
}

}  // namespace splitvoice
