/*
 * Judges one take against its script text from two sides: three functions compare normalised word
 * lists, and one reads the samples of the WAV itself. word_diffs and gibberish_insert walk the
 * same kind of word alignment, while dup_phrase searches the heard words for a phrase said twice
 * in a row. Each call stands alone and keeps no state, so they can run in any order.
 */
#include "toolkit/voicetake/checks.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "common/text.h"
#include "common/wav.h"
#include "toolkit/common/compare.h"
#include "toolkit/common/language.h"
#include "toolkit/common/matcher.h"
#include "toolkit/linguist/linguist.h"

namespace voicetake {
namespace {

using Words = std::vector<std::string>;

// Joins the half-open range [from, to), so an empty range gives an empty string and no separator
// is left at either end.
std::string joined(const Words& w, std::size_t from, std::size_t to, std::string_view sep) {
    std::string out;
    for (std::size_t k = from; k < to; ++k) {
        if (k > from) out += sep;
        out += w[k];
    }
    return out;
}

}  // namespace

// Turns each step of the alignment that is not Equal into one entry. Script "the red fox" heard as
// "the fox" gives "[dropped 'red']".
std::string word_diffs(std::string_view ref_text, std::string_view hyp_text) {
    toolkit::compare::_judging(ref_text, hyp_text);
    const Words ref = toolkit::compare::norm(ref_text), hyp = toolkit::compare::norm(hyp_text);
    std::vector<std::string> entries;
    for (const auto& op : toolkit::matcher::SequenceMatcher(ref, hyp).opcodes()) {
        const std::string r = joined(ref, op.i1, op.i2, " "), h = joined(hyp, op.j1, op.j2, " ");
        switch (op.tag) {
            case toolkit::matcher::Tag::Replace: entries.push_back("[said '" + h + "' instead of '" + r + "']"); break;
            case toolkit::matcher::Tag::Delete: entries.push_back("[dropped '" + r + "']"); break;
            case toolkit::matcher::Tag::Insert: entries.push_back("[added '" + h + "']"); break;
            case toolkit::matcher::Tag::Equal: break;
        }
    }
    return entries.empty() ? "(matches)" : kv::text::join("  ", entries);
}

std::pair<bool, std::string> gibberish_insert(std::string_view ref_text, std::string_view hyp_text) {
    const toolkit::Language& l = toolkit::language();
    // A CJK language gets no verdict here, since tokens of one or two characters would meet the
    // short-token test below.
    if (l.other && linguist::is_cjk(l.lang)) return {false, ""};
    const Words ref = toolkit::compare::norm(ref_text), hyp = toolkit::compare::norm(hyp_text);
    for (const auto& op : toolkit::matcher::SequenceMatcher(ref, hyp).opcodes()) {
        // Only pure inserts count; extra words inside a Replace step are not looked at.
        if (op.tag != toolkit::matcher::Tag::Insert) continue;
        const Words ins(hyp.begin() + static_cast<std::ptrdiff_t>(op.j1), hyp.begin() + static_cast<std::ptrdiff_t>(op.j2));
        if (ins.size() < 3) continue;
        std::size_t short_ones = 0, letters = 0;
        bool repeats = false;
        for (std::size_t k = 0; k < ins.size(); ++k) {
            const std::size_t n = kv::text::len(ins[k]);
            short_ones += n <= 2;
            letters += n;
            if (k + 1 < ins.size() && ins[k] == ins[k + 1]) repeats = true;
        }
        const double count = static_cast<double>(ins.size());
        // One sign is enough: half the tokens have at most two characters, the mean length is at
        // most 2.6, or a token follows itself. "ba lo mi" has 3 short ones of 3 and is caught;
        // "the old stone wall" averages 3.75 with no repeat and is not.
        if (static_cast<double>(short_ones) / count >= 0.5 || static_cast<double>(letters) / count <= 2.6 || repeats)
            return {true, kv::text::join(" ", ins)};
    }
    return {false, ""};
}

std::pair<bool, std::string> dup_phrase(std::string_view ref_text, std::string_view hyp_text) {
    const toolkit::Language& l = toolkit::language();
    const Words ref = toolkit::compare::norm(ref_text), hyp = toolkit::compare::norm(hyp_text);
    const std::string sep = l.other ? linguist::sep(l.lang) : " ";
    const std::string script = kv::text::join(sep, ref);
    // Runs from long to short, so the first hit is the longest phrase. Heard "we go we go home"
    // against "we go home" is found at n = 2 as "we go".
    for (std::size_t n = 20; n >= 1; --n) {
        if (hyp.size() < 2 * n) continue;
        for (std::size_t i = 0; i + 2 * n <= hyp.size(); ++i) {
            if (!std::equal(hyp.begin() + static_cast<std::ptrdiff_t>(i), hyp.begin() + static_cast<std::ptrdiff_t>(i + n),
                            hyp.begin() + static_cast<std::ptrdiff_t>(i + n)))
                continue;
            const std::string phrase = joined(hyp, i, i + n, sep);
            // A doubling that the script itself contains is no fault, and the search goes on.
            if (script.find(phrase + sep + phrase) == std::string::npos) return {true, phrase};
        }
    }
    return {false, ""};
}

std::pair<bool, double> long_silence(const std::filesystem::path& wav_path, std::optional<double> limit) {
    const double lim = limit.value_or(MAX_SILENCE_FAIL);
    const auto raw = kv::wav::read_raw(wav_path);
    // Only 16-bit samples are read as such; a rate of 0 has no seconds.
    if (!raw || raw->sample_width != 2 || raw->rate == 0 || raw->data.size() % 2 != 0) return {false, 0.0};
    const auto* bytes = reinterpret_cast<const unsigned char*>(raw->data.data());
    const std::size_t total = raw->data.size() / 2, step = static_cast<std::size_t>(raw->channels);
    std::vector<int> samples;
    samples.reserve(total / step + 1);
    // Steps one frame at a time, so a stereo take is judged by its first channel only. The low
    // byte comes first, as WAV stores it.
    for (std::size_t k = 0; k < total; k += step)
        samples.push_back(static_cast<std::int16_t>(bytes[2 * k] | (bytes[2 * k + 1] << 8)));
    const std::size_t n = samples.size();
    if (n == 0) return {false, 0.0};
    const double rate = static_cast<double>(raw->rate);
    const double dur = static_cast<double>(n) / rate;
    // At -50 dB this is 32767 * 0.00316, cut to 103: a sample of 102 is quiet, one of 103 is not.
    const int threshold = static_cast<int>(32767 * std::pow(10.0, SIL_DB / 20.0));
    const auto quiet = [&](std::size_t k) { return std::abs(samples[k]) < threshold; };
    double longest = 0.0;
    std::size_t k = 0;
    while (k < n) {
        if (!quiet(k)) {
            ++k;
            continue;
        }
        std::size_t j = k;
        while (j < n && quiet(j)) ++j;
        // A stretch that reaches the last 0.05 s is the tail and is left out. In a 10 s take one
        // ending at 9.90 s counts, one ending at 9.97 s does not.
        if (static_cast<double>(j) / rate < dur - 0.05) longest = std::max(longest, static_cast<double>(j - k) / rate);
        k = j;
    }
    return {longest >= lim, longest};
}

}  // namespace voicetake
