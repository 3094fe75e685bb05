#pragma once
// The record of one take's diagnosis, and the alignment of the words heard in it against its script text.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "toolkit/submend/srt.h"

namespace submend {

// One stretch to cut: (start seconds, end seconds, kind "EXTRA" or "GAP", why).
using CutSpan = std::tuple<double, double, std::string, std::string>;

struct MissingRun {
    int count = 0;  // 0: a loss of the whole take, stated by `text`
    std::string text;
    bool operator==(const MissingRun&) const = default;
};
struct WrongRun {
    int count = 0;
    std::string script, heard;
    bool operator==(const WrongRun&) const = default;
};
struct ExtraFinding {
    double start = 0.0, end = 0.0;
    std::string text;
    bool cuttable = false;
    std::string why_not;
};
struct GapFinding {
    double start = 0.0, end = 0.0;
    std::optional<double> cut_start, cut_end;  // none when the pause is only reported
    std::string where;
};

struct Diagnosis {
    std::set<std::string, std::less<>> faults;
    std::vector<MissingRun> missing;
    std::vector<WrongRun> wrong;
    std::vector<ExtraFinding> extra;
    std::vector<GapFinding> gaps;
    std::vector<CutSpan> cuts;
    std::vector<std::string> notes;
    double sim = 0.0, lenr = 0.0, sim_after = 0.0, lenr_after = 0.0;
    double dur = 0.0, speech_before = 0.0;
    int n_cues = 0;
    std::string verdict = "PASS";
    std::vector<std::string> reasons;

    double cut_seconds() const;
    double extra_seconds() const;
    double gap_seconds() const;
    // MISSING+WRONG+EXTRA+GAP order, "none" without faults.
    std::string fault_str() const;
    // The reasons joined by "; ", "clean" without any.
    std::string why() const;
};

struct ExtraRun {
    std::size_t j1 = 0, j2 = 0;
    std::string text;
    bool operator==(const ExtraRun&) const = default;
};
struct AlignFaults {
    std::vector<MissingRun> missing;
    std::vector<WrongRun> wrong;
    std::vector<ExtraRun> extra_runs;
    std::set<std::size_t> inserted;  // every heard-word index in an extra run
    std::vector<std::size_t> owner;  // the cue each heard word came from
    std::vector<std::string> notes;  // spelling forgiven
};
// Every difference between the script's comparison words and the words heard in the cues.
AlignFaults align_faults(std::string_view script_text, const std::vector<Cue>& cues);
// The letters of the two runs, joined without spaces, are at least SPELL_SIM alike.
bool _spelling_variant(const std::vector<std::string>& rwords, const std::vector<std::string>& hwords);

// The chunk texts of a script headed "CHUNK n" before every chunk, in order, trimmed, none empty.
std::vector<std::string> split_chunks(std::string_view text);

}  // namespace submend
