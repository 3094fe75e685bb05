/*
 * Compares a script text (ref) with what was heard (hyp) as lists of words: a score, a readable
 * list of differences, and two searches for faults a score can hide. Both texts go through norm,
 * which follows program-wide rules, so set_rules has to run before the comparisons. The matcher
 * gets ref first and hyp second; that order makes Insert mean extra heard words and Delete mean
 * missing ones. parse_srt reads heard text out of a subtitle file.
 */
#include "toolkit/recheck/comparisons.h"

#include <stdexcept>

#include "common/re.h"
#include "common/text.h"
#include "toolkit/common/matcher.h"
#include "toolkit/submend/srt.h"

namespace recheck {
namespace {

using Words = std::vector<std::string>;
using toolkit::matcher::SequenceMatcher;
using toolkit::matcher::Tag;

constexpr std::size_t GIBBERISH_MIN_WORDS = 3;
constexpr std::size_t SHORT_WORD = 2;  // characters
constexpr double SHORT_SHARE = 0.5;
constexpr double MEAN_LETTERS = 2.6;
constexpr std::size_t LONGEST_DOUBLED = 20;  // words

// One copy for the whole program, made on first use and changed without a lock.
Rules& current() {
    static Rules r;
    return r;
}

std::string joined(const Words& w, std::size_t from, std::size_t to) {
    return kv::text::join(" ", Words(w.begin() + static_cast<std::ptrdiff_t>(from),
                                     w.begin() + static_cast<std::ptrdiff_t>(to)));
}

}  // namespace

const Rules& rules() { return current(); }
void set_rules(const Rules& r) { current() = r; }

// Lower-casing comes first because the pattern knows only small letters. "Don't stop-now!" gives
// "don't", "stop" and "now".
Words _ascii_norm(std::string_view t) {
    static const kv::re::Pattern NOT_WORD{"[^a-z0-9\\s']"};
    return kv::text::split(NOT_WORD.sub(" ", kv::text::lower(t)));
}

Words norm(std::string_view t) { return rules().with_submend ? toolkit::compare::norm(t) : _ascii_norm(t); }

toolkit::compare::Similarity similarity(std::string_view ref_text, std::string_view hyp_text) {
    if (rules().with_submend) return toolkit::compare::similarity(ref_text, hyp_text);
    const Words ref = norm(ref_text), hyp = norm(hyp_text);
    // An empty script text counts as a perfect match whatever was heard. Otherwise 8 heard words
    // for 10 scripted ones give a length ratio of 0.8.
    if (ref.empty()) return {1.0, 1.0};
    return {SequenceMatcher(ref, hyp).ratio(),
            static_cast<double>(hyp.size()) / static_cast<double>(std::max<std::size_t>(1, ref.size()))};
}

std::string word_diffs(std::string_view ref_text, std::string_view hyp_text) {
    // Tells the language rules which pair is compared (another narration language only).
    toolkit::compare::_judging(ref_text, hyp_text);
    const Words ref = norm(ref_text), hyp = norm(hyp_text);
    std::vector<std::string> items;
    for (const auto& op : SequenceMatcher(ref, hyp).opcodes()) {
        if (op.tag == Tag::Replace)
            items.push_back("[said '" + joined(hyp, op.j1, op.j2) + "' instead of '" + joined(ref, op.i1, op.i2) + "']");
        else if (op.tag == Tag::Delete)
            items.push_back("[dropped '" + joined(ref, op.i1, op.i2) + "']");
        else if (op.tag == Tag::Insert)
            items.push_back("[added '" + joined(hyp, op.j1, op.j2) + "']");
    }
    return items.empty() ? "(matches)" : kv::text::join("  ", items);
}

// Looks only at pure insertions; words heard in place of scripted ones are left to the score. An
// inserted "uh na the" has 2 short words of 3, a share of 0.67, and is reported; "the cat sat" has
// none, averages 3.0 characters and is not.
std::pair<bool, std::string> gibberish_insert(std::string_view ref_text, std::string_view hyp_text) {
    const Words ref = norm(ref_text), hyp = norm(hyp_text);
    for (const auto& op : SequenceMatcher(ref, hyp).opcodes()) {
        const std::size_t count = op.j2 - op.j1;
        if (op.tag != Tag::Insert || count < GIBBERISH_MIN_WORDS) continue;
        std::size_t short_words = 0, characters = 0;
        bool repeat = false;
        for (std::size_t j = op.j1; j < op.j2; ++j) {
            const std::size_t n = kv::text::len(hyp[j]);
            if (n <= SHORT_WORD) ++short_words;
            characters += n;
            // The bound keeps the look-ahead inside the inserted run, so a last word that equals
            // the heard word after the run is no repeat.
            repeat = repeat || (j + 1 < op.j2 && hyp[j] == hyp[j + 1]);
        }
        const double words = static_cast<double>(count);
        if (static_cast<double>(short_words) / words >= SHORT_SHARE ||
            static_cast<double>(characters) / words <= MEAN_LETTERS || repeat)
            return {true, joined(hyp, op.j1, op.j2)};
    }
    return {false, ""};
}

std::pair<bool, std::string> dup_phrase(std::string_view ref_text, std::string_view hyp_text) {
    const Words ref = norm(ref_text), hyp = norm(hyp_text);
    const std::string refs = kv::text::join(" ", ref);
    // Long phrases come first, so "he ran he ran home" reports "he ran" at n = 2. n is unsigned,
    // but the test n >= 1 ends the loop at 0 before it could wrap.
    for (std::size_t n = LONGEST_DOUBLED; n >= 1; --n) {
        for (std::size_t i = 0; i + 2 * n <= hyp.size(); ++i) {
            bool doubled = true;
            for (std::size_t k = 0; k < n && doubled; ++k) doubled = hyp[i + k] == hyp[i + n + k];
            if (!doubled) continue;
            const std::string ph = joined(hyp, i, i + n);
            if (refs.find(ph + " " + ph) == std::string::npos) return {true, ph};
        }
    }
    return {false, ""};
}

std::string parse_srt(const std::filesystem::path& path) {
    static const kv::re::Pattern BLOCKS{"\\n\\s*\\n"};
    std::error_code ec;
    // A path whose existence cannot be checked counts as a missing file; only one found to exist
    // can throw below.
    if (!std::filesystem::exists(path, ec)) return "";
    std::string why;
    const auto text = submend::_read_srt_text(path, &why);
    if (!text) throw std::runtime_error(why.empty() ? "cannot read " + path.string() : why);
    std::vector<std::string> kept;
    for (const auto& block : BLOCKS.split(*text))
        for (const auto& line : kv::text::split(block, "\n")) {
            const std::string s = kv::text::strip(line);
            if (s.empty() || kv::text::isdigit(s) || line.find("-->") != std::string::npos) continue;
            kept.push_back(s);
        }
    return kv::text::strip(kv::text::join(" ", kept));
}

}  // namespace recheck
