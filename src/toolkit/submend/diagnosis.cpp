/*
 * Compares the script with the words heard in the cues and sorts the differences into missing,
 * wrong and extra words, and it also reports on a finished diagnosis. align_faults normalises both
 * sides, joins the cues into one word list and walks the matcher's edit steps; _spelling_variant
 * filters out replacements that differ only in spelling. In those steps the i positions index the
 * script and the j positions the heard words.
 */
#include "toolkit/submend/diagnosis.h"

#include <array>

#include "common/re.h"
#include "common/text.h"
#include "toolkit/common/compare.h"
#include "toolkit/common/matcher.h"
#include "toolkit/submend/settings.h"

namespace submend {
namespace {

namespace text = kv::text;

// An empty `kind` adds up the spans of all kinds, which is how cut_seconds gets its total.
double seconds_of(const std::vector<CutSpan>& cuts, std::string_view kind) {
    double total = 0.0;
    for (const auto& [a, b, k, why] : cuts)
        if (kind.empty() || k == kind) total += b - a;
    return total;
}

std::string joined(const std::vector<std::string>& w, std::size_t from, std::size_t to) {
    return text::join(" ", std::vector<std::string>(w.begin() + static_cast<std::ptrdiff_t>(from),
                                                    w.begin() + static_cast<std::ptrdiff_t>(to)));
}

}  // namespace

double Diagnosis::cut_seconds() const { return seconds_of(cuts, ""); }
double Diagnosis::extra_seconds() const { return seconds_of(cuts, EXTRA); }
double Diagnosis::gap_seconds() const { return seconds_of(cuts, GAP); }

std::string Diagnosis::fault_str() const {
    std::vector<std::string> present;
    // The kinds are tested in this fixed order, so the same set of faults gives the same text
    // however it was gathered.
    for (const auto kind : std::array{MISSING, WRONG, EXTRA, GAP})
        if (faults.count(kind)) present.emplace_back(kind);
    return present.empty() ? "none" : text::join("+", present);
}

std::string Diagnosis::why() const { return reasons.empty() ? "clean" : text::join("; ", reasons); }

bool _spelling_variant(const std::vector<std::string>& rwords, const std::vector<std::string>& hwords) {
    // Joining without blanks makes word breaks irrelevant: "side walk" and "sidewalk" compare as
    // equal. An empty side is never a variant.
    const std::string a = text::join("", rwords), b = text::join("", hwords);
    if (a.empty() || b.empty()) return false;
    return toolkit::matcher::text_ratio(a, b) >= settings().SPELL_SIM;
}

AlignFaults align_faults(std::string_view script_text, const std::vector<Cue>& cues) {
    AlignFaults out;
    const auto ref = toolkit::compare::norm(script_text);
    std::vector<std::string> words;
    // `owner` grows in step with `words`, so owner[j] is the cue that word j came from. Cues of
    // two and three words give 0, 0, 1, 1, 1.
    for (std::size_t c = 0; c < cues.size(); ++c)
        for (auto& w : toolkit::compare::norm(cues[c].text)) {
            words.push_back(std::move(w));
            out.owner.push_back(c);
        }
    const double balance = settings().WRONG_BALANCE;
    // Records heard words j1 up to but not including j2 twice: as one run with its text, and
    // singly in `inserted`.
    const auto extra = [&](std::size_t j1, std::size_t j2) {
        out.extra_runs.push_back({j1, j2, joined(words, j1, j2)});
        for (auto j = j1; j < j2; ++j) out.inserted.insert(j);
    };
    const toolkit::matcher::SequenceMatcher sm(ref, words);
    for (const auto& op : sm.opcodes()) {
        using toolkit::matcher::Tag;
        const int nr = static_cast<int>(op.i2 - op.i1);
        const auto nh = static_cast<double>(op.j2 - op.j1);
        switch (op.tag) {
            case Tag::Equal: break;
            case Tag::Delete: out.missing.push_back({nr, joined(ref, op.i1, op.i2)}); break;
            case Tag::Insert: extra(op.j1, op.j2); break;
            case Tag::Replace: {
                const std::vector<std::string> r(ref.begin() + static_cast<std::ptrdiff_t>(op.i1),
                                                 ref.begin() + static_cast<std::ptrdiff_t>(op.i2));
                const std::vector<std::string> h(words.begin() + static_cast<std::ptrdiff_t>(op.j1),
                                                 words.begin() + static_cast<std::ptrdiff_t>(op.j2));
                // This test comes first, so a mere spelling difference ends as a note and not as a
                // fault.
                if (_spelling_variant(r, h)) {
                    out.notes.push_back("'" + text::slice(text::join(" ", r), 0, 40) + "' transcribed as '" +
                                        text::slice(text::join(" ", h), 0, 40) +
                                        "' - same sound, Whisper spelling, not a fault");
                } else if (nh >= balance * nr) {
                    // Enough words were heard to stand for the script's own. With a balance of
                    // 0.5, four script words against two heard are wrong; against one, they are
                    // four missing words and one extra.
                    out.wrong.push_back({nr, text::join(" ", r), text::join(" ", h)});
                } else {
                    out.missing.push_back({nr, text::join(" ", r)});
                    extra(op.j1, op.j2);
                }
                break;
            }
        }
    }
    return out;
}

// Header lines such as "CHUNK 3 - intro", in any letter case, are dropped whole and separate the
// pieces. Text before the first header is a piece too. Blank pieces vanish, so a position in the
// result need not agree with the number in a header.
std::vector<std::string> split_chunks(std::string_view t) {
    static const kv::re::Pattern header{R"(^\s*CHUNK\s+\d+.*$)", kv::re::I | kv::re::M};
    std::vector<std::string> out;
    for (const auto& piece : header.split(t)) {
        std::string s = text::strip(piece);
        if (!s.empty()) out.push_back(std::move(s));
    }
    return out;
}

}  // namespace submend
