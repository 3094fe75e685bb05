/*
 * Loads a WAV take into memory, turns it into a loudness level per short frame, and answers
 * questions about speech and quiet from those levels. The free functions take the levels with the
 * frame length `fl` and the sample rate, which must come from the same profile, or frame numbers
 * and seconds no longer agree. Each compares levels with the one silence threshold in the
 * settings, directly or through another. The cut works apart from the profile, on stored sample
 * frames, and ends in write_pcm.
 */
#include "toolkit/submend/chunk.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "common/fs.h"
#include "common/wav.h"
#include "toolkit/submend/settings.h"

namespace submend {
namespace {

// The window of [lo, hi]: frames i0 .. i1 - 1.
std::pair<std::size_t, std::size_t> window(const Levels& prof, std::size_t fl, double sr, double lo, double hi) {
    // The start is rounded down and the end up, so a frame touched only in part still counts. With
    // 320-sample frames at 16000 Hz, 0.05 to 0.11 s gives 2.5 and 5.5, hence frames 2 to 5.
    // Clamping comes before the conversion because a negative double cannot be turned into an
    // unsigned index.
    const double f = static_cast<double>(fl);
    const double a = std::trunc(lo * sr / f);
    const double b = std::ceil(hi * sr / f);
    const double n = static_cast<double>(prof.size());
    const auto i0 = static_cast<std::size_t>(std::clamp(a, 0.0, n));
    const auto i1 = static_cast<std::size_t>(std::clamp(b, 0.0, n));
    return {i0, i1};
}

// A level exactly at the threshold counts as speech.
bool speech(double level) { return level >= settings().SIL_RMS_DB; }

// Bytes go out lowest first, as RIFF requires, whatever the byte order of the machine.
void put_u16(std::string& s, unsigned v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put_u32(std::string& s, std::uint64_t v) {
    for (int k = 0; k < 4; ++k) s.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
}

}  // namespace

Chunk::Chunk(const std::filesystem::path& p) {
    std::string why;
    auto r = kv::wav::read_raw(p, &why);
    if (!r) throw std::runtime_error(why.empty() ? "not a readable WAV file: " + p.string() : why);
    // The duration below and the time conversions elsewhere divide by the rate, so a zero must not
    // get through.
    if (r->rate == 0) throw std::runtime_error("the WAV header gives a frame rate of 0: " + p.string());
    nch = r->channels;
    sw = r->sample_width;
    sr = r->rate;
    nframes = r->frames;
    raw = std::move(r->data);
    path = p.string();
    dur = static_cast<double>(nframes) / static_cast<double>(sr);
}

std::vector<std::int16_t> Chunk::mono16() const {
    const std::size_t values = raw.size() / 2;
    const std::size_t step = nch > 1 ? static_cast<std::size_t>(nch) : 1;
    std::vector<std::int16_t> out;
    out.reserve(values / step + 1);
    // Stepping by the channel count picks the first sample of each interleaved frame: 8 bytes of
    // stereo hold 4 values, of which 0 and 2 are taken. An odd last byte is ignored.
    for (std::size_t k = 0; k < values; k += step) {
        const auto lo = static_cast<unsigned char>(raw[2 * k]);
        const auto hi = static_cast<unsigned char>(raw[2 * k + 1]);
        out.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8))));
    }
    return out;
}

Chunk::Profile Chunk::rms_profile() const {
    Profile p;
    const double fl = std::trunc(static_cast<double>(sr) * settings().FRAME_MS / 1000.0);
    // A length of at least 1 keeps the loop below moving even when the rate and frame time give
    // less than one sample.
    p.fl = static_cast<std::size_t>(std::max(1.0, fl));
    const auto s = mono16();
    for (std::size_t at = 0; at < s.size(); at += p.fl) {
        const std::size_t end = std::min(s.size(), at + p.fl);
        // The sum needs 64 bits: two squares of -32768 already exceed a signed 32-bit integer.
        std::int64_t sum = 0;
        for (std::size_t k = at; k < end; ++k) sum += static_cast<std::int64_t>(s[k]) * s[k];
        const double r = std::sqrt(static_cast<double>(sum) / static_cast<double>(end - at));
        // The tiny addend keeps the logarithm finite, so a frame of pure zeros gets about -240 dB.
        // The last frame may be short and is averaged over its own length.
        p.levels.push_back(20.0 * std::log10(r / 32767.0 + 1e-12));
    }
    return p;
}

double Chunk::write_cut(std::vector<std::pair<double, double>> cuts) const {
    // Sorting by start lets one forward pass handle overlaps. For 1.0-2.0 and 1.5-2.5 s at 16000
    // Hz, frames 0 to 15999 are kept, `pos` goes to 32000 and then 40000, and keeping resumes
    // there.
    std::sort(cuts.begin(), cuts.end());
    const double n = static_cast<double>(nframes);
    const auto frame_of = [&](double t) {
        return static_cast<std::uint64_t>(std::clamp(std::nearbyint(t * static_cast<double>(sr)), 0.0, n));
    };
    const std::size_t fs = frame_size();
    std::string kept;
    const auto keep = [&](std::uint64_t a, std::uint64_t b) {
        // The header may promise more frames than the file holds, so byte offsets are limited to
        // what was read.
        const std::size_t from = std::min<std::size_t>(raw.size(), a * fs);
        const std::size_t to = std::min<std::size_t>(raw.size(), b * fs);
        if (to > from) kept.append(raw, from, to - from);
    };
    std::uint64_t pos = 0;
    for (const auto& [start, end] : cuts) {
        const auto fa = frame_of(start), fb = frame_of(end);
        // Spans that are empty, reversed or shorter than the rounding to whole frames are skipped.
        if (fb <= fa) continue;
        if (fa > pos) keep(pos, fa);
        // Taking the larger value stops a span nested in an earlier one from moving the position
        // back and restoring removed sound.
        pos = std::max(pos, fb);
    }
    if (pos < nframes) keep(pos, nframes);
    write_pcm(path, nch, sw, sr, kept);
    // The length comes from the bytes kept, not from the requested times. This object itself still
    // holds the uncut frames afterwards.
    return static_cast<double>(fs ? kept.size() / fs : 0) / static_cast<double>(sr);
}

void write_pcm(const std::filesystem::path& path, int nch, int sw, std::uint32_t sr, std::string_view frames) {
    std::string out;
    out.reserve(44 + frames.size());
    const auto block = static_cast<unsigned>(nch * sw);
    out += "RIFF";
    // The RIFF size covers the 36 header bytes after this field, the data and its pad byte, while
    // the data size further down leaves the pad out. Five data bytes give 42 and 5 in a file of 50
    // bytes.
    put_u32(out, 36 + frames.size() + (frames.size() & 1));
    out += "WAVEfmt ";
    put_u32(out, 16);
    put_u16(out, 1);
    put_u16(out, static_cast<unsigned>(nch));
    put_u32(out, sr);
    put_u32(out, static_cast<std::uint64_t>(sr) * block);
    put_u16(out, block);
    put_u16(out, static_cast<unsigned>(sw * 8));
    out += "data";
    put_u32(out, frames.size());
    out.append(frames);
    if (frames.size() & 1) out.push_back('\0');
    kv::fs::AtomicWriteOptions o;
    o.temp_path = path.string() + ".submend.tmp";
    kv::fs::atomic_write(path, out, o);
}

double speech_seconds(const Levels& prof, std::size_t fl, double sr) {
    const auto n = std::count_if(prof.begin(), prof.end(), speech);
    return static_cast<double>(n) * static_cast<double>(fl) / sr;
}

// Runs are made of whole frames and stop at the window's edge, even when the quiet goes on beyond
// it.
std::vector<Span> quiet_runs(const Levels& prof, std::size_t fl, double sr, double lo, double hi) {
    const auto [i0, i1] = window(prof, fl, sr, lo, hi);
    const double f = static_cast<double>(fl);
    std::vector<Span> out;
    std::size_t k = i0;
    while (k < i1) {
        if (!speech(prof[k])) {
            std::size_t j = k;
            while (j < i1 && !speech(prof[j])) ++j;
            out.emplace_back(static_cast<double>(k) * f / sr, static_cast<double>(j) * f / sr);
            k = j;
        } else {
            ++k;
        }
    }
    return out;
}

bool has_speech(const Levels& prof, std::size_t fl, double sr, double lo, double hi) {
    const auto [i0, i1] = window(prof, fl, sr, lo, hi);
    for (std::size_t k = i0; k < i1; ++k)
        if (speech(prof[k])) return true;
    return false;
}

double speech_in(const Levels& prof, std::size_t fl, double sr, double lo, double hi) {
    const auto [i0, i1] = window(prof, fl, sr, lo, hi);
    std::size_t n = 0;
    for (std::size_t k = i0; k < i1; ++k) n += speech(prof[k]) ? 1 : 0;
    return static_cast<double>(n) * static_cast<double>(fl) / sr;
}

double longest_speech_run(const Levels& prof, std::size_t fl, double sr, double lo, double hi) {
    const auto [i0, i1] = window(prof, fl, sr, lo, hi);
    std::size_t run = 0, longest = 0;
    for (std::size_t k = i0; k < i1; ++k) {
        // One quiet frame resets the count, so speech on both sides of a pause is not added
        // together.
        run = speech(prof[k]) ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return static_cast<double>(longest) * static_cast<double>(fl) / sr;
}

std::optional<double> snap(const Levels& prof, std::size_t fl, double sr, double t, double dur, double neighbour,
                           bool is_end) {
    const Settings& s = settings();
    const double lo = std::max(0.0, t - s.SNAP_WIN);
    const double hi = std::min(dur, t + s.SNAP_WIN);
    std::vector<Span> seps;
    // A usable run must be long enough and still have room after GUARD is taken off both ends;
    // otherwise the limits used below would cross.
    for (const auto& r : quiet_runs(prof, fl, sr, lo, hi))
        if (r.second - r.first >= s.SNAP_MIN && r.second - s.GUARD >= r.first + s.GUARD) seps.push_back(r);
    // An edge already in quiet stays there, moved only as far as GUARD demands. With a GUARD of
    // 0.05 and a run of 1.00-1.40 s, 1.02 becomes 1.05 and 1.20 stays.
    for (const auto& [r0, r1] : seps)
        if (r0 <= t && t <= r1) return std::min(std::max(t, r0 + s.GUARD), r1 - s.GUARD);
    std::optional<double> best;
    for (const auto& [r0, r1] : seps) {
        std::optional<double> c;
        // Moving an end later or a start earlier makes the cut grow, so that run must begin (or,
        // for a start, finish) no further out than `neighbour`. Shrinking the cut has no such
        // limit. In both cases the edge lands GUARD inside the near side of the run.
        if (is_end) {
            if (r0 > t && r0 <= neighbour) c = r0 + s.GUARD;
            else if (r1 < t) c = r1 - s.GUARD;
        } else {
            if (r1 < t && r1 >= neighbour) c = r1 - s.GUARD;
            else if (r0 > t) c = r0 + s.GUARD;
        }
        // The strict comparison lets the earlier run win when two places are equally far from `t`.
        if (c && (!best || std::abs(*c - t) < std::abs(*best - t))) best = c;
    }
    return best;
}

}  // namespace submend
