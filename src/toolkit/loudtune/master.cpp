/*
 * Masters an episode's narration by running ffmpeg in three stages: it denoises into a temporary
 * file, measures that file's loudness, then renders the master from it. main_run holds the order
 * and skips the work when the master is current and whole. run_ffmpeg judges an attempt by what it
 * made and not by its exit code, and otherwise tries again. Without a usable measurement the
 * render falls back to single-pass normalization, while a failure in either other stage ends the
 * run with 1.
 */
#include "toolkit/loudtune/master.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "common/episode_files.h"
#include "common/fs.h"
#include "common/proc.h"
#include "common/text.h"
#include "common/wavcheck.h"
#include "toolkit/common/cleanup.h"
#include "toolkit/common/ffmpeg.h"
#include "toolkit/common/settings.h"

namespace loudtune {
namespace fs = std::filesystem;
using kv::json::Json;
using kv::wavcheck::_drop;
using kv::wavcheck::_wav_seconds;
using kv::wavcheck::expected_length;
using kv::wavcheck::wav_is_whole;

namespace {

// Each line goes out at once: the render step shows them as they come.
void say(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

struct StatusName {
    std::uint32_t status;
    const char* name;
};
constexpr StatusName STATUS_NAMES[] = {
    {0xC0000005, "access violation"},     {0xC0000374, "heap corruption"},
    {0xC0000409, "stack buffer overrun"}, {0xC000001D, "illegal instruction"},
    {0xC00000FD, "stack overflow"},
};

// ffmpeg's running progress lines begin like this. _tail leaves them out, as they would push real
// messages out of its last lines.
bool is_progress(std::string_view piece) {
    const std::string s = kv::text::lstrip(piece);
    return s.rfind("size=", 0) == 0 || s.rfind("frame=", 0) == 0;
}

}  // namespace

Paths paths(const fs::path& ep_dir) {
    Paths p;
    p.EP_DIR = ep_dir;
    p.OUTPUT = ep_dir / "output";
    p.SRC = p.OUTPUT / kv::episode_files::FINAL_WAV;
    p.OUT = p.OUTPUT / kv::episode_files::MASTER_WAV;
    p.TMP = p.OUTPUT / "_master_denoised.wav";
    return p;
}

// The trailing comma is part of the result so that CLEAN can set it straight before the next
// filter. At speed 1 the string is empty; at 1.25 it is "atempo=1.2500,".
std::string _tempo() {
    if (std::fabs(SPEED - 1.0) > 0.000001) return fmt::sprintf("atempo=%.4f,", SPEED);
    return "";
}

std::string CLEAN() {
    return _tempo() + "highpass=f=50,anlmdn=s=0.005";
}

// measure_args and render_args both use this, because the measured figures fit the render only if
// the same filters come before loudnorm in both stages.
std::string SHAPE() {
    return "bass=g=1.5:f=180,equalizer=f=6800:width_type=q:w=2.5:g=-2,treble=g=-2.5:f=9000,"
           "acompressor=threshold=-21dB:ratio=2:attack=25:release=300";
}

std::string ln() {
    return "loudnorm=I=" + kv::text::float_str(TARGET_LUFS) + ":TP=" + kv::text::float_str(TRUE_PEAK) +
           ":LRA=" + kv::text::float_str(LRA);
}

// Adds the measured figures to ln() so that loudnorm can aim for one linear gain. The order of
// MEASURED_KEYS matters, since position decides the option: 0 fills measured_I and 4 fills offset.
// One missing or non-finite figure gives nothing, and main_run then uses ln() alone.
std::optional<std::string> ln2(const Json& meas) {
    std::string measured[5];
    for (std::size_t i = 0; i < 5; ++i) {
        const Json* v = kv::json::member(&meas, MEASURED_KEYS[i]);
        if (v && v->is_string())
            measured[i] = v->get<std::string>();
        else if (v && v->is_number())
            measured[i] = kv::json::dumps(*v);
        else
            return std::nullopt;
        // A silent narration measures "-inf", which the measured pass refuses; the single pass copes.
        const auto number = kv::text::parse_float(measured[i]);
        if (!number || !std::isfinite(*number)) return std::nullopt;
    }
    return fmt::format(
        "{}:measured_I={}:measured_TP={}:measured_LRA={}:measured_thresh={}:offset={}:linear=true", ln(),
        measured[0], measured[1], measured[2], measured[3], measured[4]);
}

// Returns the first brace pair that holds "input_i" and no inner brace. A further { restarts the
// search there, and a pair without the key is passed over: in {a} {"input_i": "-20"} the second is
// returned. The view points into err, which must outlive it.
std::optional<std::string_view> measure_span(std::string_view err) {
    std::size_t open = err.find('{');
    while (open != std::string_view::npos) {
        const std::size_t next = err.find_first_of("{}", open + 1);
        if (next == std::string_view::npos) return std::nullopt;
        if (err[next] == '}') {
            const std::string_view span = err.substr(open, next - open + 1);
            if (span.find("input_i") != std::string_view::npos) return span;
            open = err.find('{', next + 1);
        } else {
            open = next;
        }
    }
    return std::nullopt;
}

// A block that measure_span finds may still not parse, so a measuring stage that passed can end up
// without figures, and main_run has to allow for that.
std::optional<Json> measurement(std::string_view err) {
    const auto span = measure_span(err);
    if (!span) return std::nullopt;
    auto parsed = kv::json::try_parse(kv::text::drop_invalid_utf8(*span));
    if (!parsed.ok() || !parsed.value.is_object()) return std::nullopt;
    return std::move(parsed.value);
}

// The code is cut to its low 32 bits, so a status that arrives as a negative number is recognised:
// -1073741819 is 0xC0000005, an access violation. A status missing from the table is shown in hex
// without a name.
std::string _status(long long code) {
    const auto u = static_cast<std::uint32_t>(static_cast<unsigned long long>(code) & 0xFFFFFFFFULL);
    if (u >= 0xC0000000u) {
        std::string name;
        for (const auto& s : STATUS_NAMES)
            if (s.status == u) name = fmt::format(" ({})", s.name);
        return fmt::sprintf("Windows status 0x%08X%s", u, name);
    }
    return fmt::format("exit code {}", code);
}

std::string status_text(int code) {
    if (code < 0) return fmt::format("killed by signal {} ({})", -code, ::strsignal(-code));
    return _status(code);
}

// Splits at \r as well as \n, because ffmpeg redraws its progress with a bare \r. Blank and
// progress lines are dropped before the last ones are counted off. The pieces in kept point into
// text, so text has to live until out is built.
std::string _tail(std::string_view stderr_bytes, std::size_t lines) {
    const std::string text = kv::text::drop_invalid_utf8(stderr_bytes);
    std::vector<std::string_view> kept;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t end = std::min(text.find_first_of("\r\n", i), text.size());
        const std::string_view piece = std::string_view(text).substr(i, end - i);
        if (!kv::text::strip(piece).empty() && !is_progress(piece)) kept.push_back(piece);
        i = text.find_first_not_of("\r\n", end);
        if (i == std::string::npos) break;
    }
    std::string out;
    const std::size_t from = kept.size() > lines ? kept.size() - lines : 0;
    for (std::size_t k = from; k < kept.size(); ++k) {
        if (k > from) out += '\n';
        out += "    ";
        out += kept[k];
    }
    return out;
}

// Gives nothing once TRIES attempts have failed the usable check. A StartError passes straight
// through without another try, and main_run turns it into a Stop.
std::optional<Finished> run_ffmpeg(const std::vector<std::string>& args, std::string_view label,
                                   const Usable& usable) {
    for (int attempt = 1; attempt <= TRIES; ++attempt) {
        kv::proc::Captured run = toolkit::ffmpeg::run(args);
        Finished f{run.code, std::move(run.out), std::move(run.err)};
        if (usable(f)) {
            if (f.code != 0)
                say(fmt::format(
                    "  ffmpeg died on its way out of {} ({}); what it made is complete - carrying on.", label,
                    status_text(f.code)));
            return f;
        }
        const std::string why =
            f.code != 0 ? status_text(f.code) : "finished, but what it made is not usable";
        const std::string again =
            attempt < TRIES ? fmt::sprintf(" - trying again (%d of %d)", attempt + 1, TRIES) : "";
        say(fmt::format("  ffmpeg {}: {}{}", label, why, again));
        say(_tail(f.err));
    }
    return std::nullopt;
}

// Floating-point samples spare the intermediate file a rounding to 16 bits before the render. -y
// lets a repeat overwrite what the last attempt left.
std::vector<std::string> denoise_args(const std::string& ffmpeg, const Paths& p) {
    return {ffmpeg, "-y",    "-hide_banner", "-i",        p.SRC.string(),
            "-af",  CLEAN(), "-c:a",         "pcm_f32le", p.TMP.string()};
}

// The null muxer writes no audio file; the result is the JSON that loudnorm prints to stderr,
// where measure_span looks for it.
std::vector<std::string> measure_args(const std::string& ffmpeg, const Paths& p) {
    return {ffmpeg, "-hide_banner", "-i", p.TMP.string(), "-af", SHAPE() + "," + ln() + ":print_format=json",
            "-f",   "null",         "-"};
}

// The output rate is set outright because loudnorm works at 192 kHz in its dynamic mode and would
// otherwise pass that rate on.
std::vector<std::string> render_args(const std::string& ffmpeg, const Paths& p, const std::string& af) {
    return {ffmpeg,      "-y",          "-hide_banner",           "-i",  p.TMP.string(),         "-af",
            af,          "-ar",         std::to_string(OUT_RATE), "-ac", std::to_string(OUT_CH), "-c:a",
            "pcm_s16le", p.OUT.string()};
}

// Equal times count as current. A newer time alone is not enough, since a render that was cut
// short is newer too; the length has to fit as well.
bool master_current(const fs::path& src, const fs::path& out) {
    std::error_code ec;
    return fs::exists(out, ec) && kv::fs::mtime(out) >= kv::fs::mtime(src) &&
           wav_is_whole(out, expected_length(src));
}

int main_run(const Paths& p, const std::string& ffmpeg) {
    std::error_code ec;
    if (!fs::exists(p.SRC, ec)) {
        say("Missing " + p.SRC.string() + " - generate the audio first.");
        return 1;
    }
    const std::optional<double> expect = expected_length(p.SRC);

    if (fs::exists(p.OUT, ec) && kv::fs::mtime(p.OUT) >= kv::fs::mtime(p.SRC)) {
        if (wav_is_whole(p.OUT, expect)) {
            say("Already mastered (" + std::string(kv::episode_files::MASTER_WAV) +
                " is up to date). Skipping.");
            return 0;
        }
        say(std::string(kv::episode_files::MASTER_WAV) +
            " is newer than the narration but not a whole file - mastering again.");
    }

    // The denoised file goes on every way out, a stop, Ctrl+C and SIGTERM included.
    const fs::path tmp = p.TMP;
    // The path is copied into the handler because it runs at exit, when the object behind p may be
    // gone.
    toolkit::cleanup::at_exit("remove " + tmp.filename().string(), [tmp] { _drop(tmp); });
    auto run = [&](const std::vector<std::string>& args, std::string_view label, const Usable& usable) {
        try {
            return run_ffmpeg(args, label, usable);
        } catch (const kv::proc::StartError& e) {
            _drop(p.TMP);
            throw toolkit::cleanup::Stop(
                "ffmpeg could not be started, so the narration cannot be mastered.",
                ffmpeg + ": " + std::strerror(e.error_number()),
                "install ffmpeg, or point EPISODE_FFMPEG (or tools.ffmpeg in config.json) at it, then run "
                "loudtune again.");
        }
    };

    say("Denoising (stage 1 of 3) ...");
    if (!run(denoise_args(ffmpeg, p), "denoising",
             [&](const Finished&) { return wav_is_whole(p.TMP, expect); })) {
        _drop(p.TMP);
        say(fmt::sprintf(
            "ffmpeg could not denoise the narration in %d tries - the lines above say how it stopped.",
            TRIES));
        return 1;
    }
    // Read before the render, which is then checked against the length of the file it is made from
    // and not of the narration.
    const std::optional<double> tmp_secs = _wav_seconds(p.TMP).seconds;

    say("Measuring loudness (stage 2 of 3) ...");
    const auto p1 = run(measure_args(ffmpeg, p), "measuring the loudness",
                        [](const Finished& f) { return measure_span(f.err).has_value(); });
    const std::optional<Json> meas = p1 ? measurement(p1->err) : std::nullopt;

    say("Rendering the master (stage 3 of 3) ...");
    std::optional<std::string> measured;
    if (meas && !meas->empty()) measured = ln2(*meas);
    if (!measured) say("  (measurement unavailable - using single-pass normalization)");
    const std::string af = SHAPE() + "," + (measured ? *measured : ln());
    const auto rendered = run(render_args(ffmpeg, p, af), "rendering the master",
                              [&](const Finished&) { return wav_is_whole(p.OUT, tmp_secs); });
    _drop(p.TMP);
    if (!rendered) {
        // A partial master must not stay behind, where its name would let it pass for a finished
        // one.
        _drop(p.OUT);
        say(fmt::sprintf(
            "ffmpeg could not render a whole master in %d tries - the lines above say how it stopped.",
            TRIES));
        return 1;
    }
    say("");
    say("DONE ->  " + p.OUT.string());
    say("The video step now uses this mastered audio automatically.");
    return 0;
}

int loudtune_main() {
    const Paths p = paths(toolkit::settings::program_dir());
    const std::string ffmpeg = toolkit::settings::kv_setting(p.EP_DIR, "EPISODE_FFMPEG", "@@EPISODE_FFMPEG@@",
                                                             "ffmpeg", "ffmpeg", true, true);
    return main_run(p, ffmpeg);
}

}  // namespace loudtune
