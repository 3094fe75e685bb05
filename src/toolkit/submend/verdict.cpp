/*
 * Compares what was heard in a take with its script and its sound levels, and settles on PASS, CUT
 * or REGENERATE. diagnose loads the files and calls classify, which collects faults, possible cuts
 * and notes in a Diagnosis; decide then turns these into a verdict with reasons. The order
 * matters, as decide reads the scores, faults and cuts that classify leaves behind. Both take
 * their thresholds from settings(), so a change there shifts the verdicts.
 */
#include "toolkit/submend/verdict.h"

#include <algorithm>
#include <set>

#include <fmt/printf.h>

#include "common/text.h"
#include "toolkit/common/compare.h"
#include "toolkit/submend/settings.h"

namespace submend {
namespace {

namespace text = kv::text;
using fmt::sprintf;

std::string first(std::string_view s, std::int64_t n) {
    return text::slice(s, 0, n);
}

// Both ends are included and the numbers shown start at 1: indexes 2 to 4 give "3,4,5".
std::string cue_numbers(std::size_t from, std::size_t to) {
    std::vector<std::string> n;
    for (auto c = from; c <= to; ++c) n.push_back(std::to_string(c + 1));
    return text::join(",", n);
}

// A stretch of the take that no cue covers: a silent run inside it must last longer than `fail` to be a
// GAP, and a GAP cut leaves `cap` of it.
struct Pause {
    double a, b;
    std::string where;
    double fail, cap;
};

}  // namespace

Diagnosis classify(std::string_view script_text, const std::vector<Cue>& cues, const Levels& prof,
                   std::size_t fl, double sr, double dur, std::optional<double> max_pause) {
    const Settings& s = settings();
    const double cap_mid = max_pause ? *max_pause : s.MAX_PAUSE;
    Diagnosis d;

    const std::string heard = cue_text(cues);
    toolkit::compare::_judging(script_text, heard);
    d.dur = dur;
    d.n_cues = static_cast<int>(cues.size());
    const auto whole = toolkit::compare::similarity(script_text, heard);
    d.sim = whole.score;
    d.lenr = whole.length_ratio;
    d.speech_before = speech_seconds(prof, fl, sr);

    AlignFaults af = align_faults(script_text, cues);
    d.notes.insert(d.notes.end(), af.notes.begin(), af.notes.end());

    // A cue all of whose words the script does not have there.
    std::vector<std::size_t> owned(cues.size(), 0), inserted(cues.size(), 0);
    for (std::size_t j = 0; j < af.owner.size(); ++j) {
        ++owned[af.owner[j]];
        if (af.inserted.count(j)) ++inserted[af.owner[j]];
    }
    std::vector<std::vector<std::size_t>> runs;
    for (std::size_t c = 0; c < cues.size(); ++c) {
        // A cue that owns no words has zero inserted and zero owned; without the first test it
        // would pass as wholly extra.
        if (owned[c] == 0 || inserted[c] != owned[c]) continue;
        // Neighbouring extra cues grow into one run, so cues 4 and 5 are judged and cut as a
        // single span, while cues 4 and 6 make two runs.
        if (!runs.empty() && runs.back().back() + 1 == c)
            runs.back().push_back(c);
        else
            runs.push_back({c});
    }

    std::set<std::size_t> covered, cut_cues;
    for (const auto& run : runs) {
        const double a = cues[run.front()].start_s, b = cues[run.back()].end_s;
        std::vector<std::string> texts;
        std::size_t words = 0;
        for (const auto c : run) {
            texts.push_back(cues[c].text);
            words += owned[c];
            // Marked before the checks below, so a run that is left alone or holds no audio is not
            // raised again by the loop over extra_runs.
            covered.insert(c);
        }
        const std::string run_text = text::join(" ", texts);
        // The max with 0 comes before the cast because a negative setting would turn into a huge
        // unsigned floor.
        if (words < static_cast<std::size_t>(std::max(0, s.MIN_EXTRA_RUN))) {
            d.notes.push_back(
                sprintf("single stray word '%s' at %.2f-%.2fs left alone (under the %d-word EXTRA "
                        "floor - almost always a breathed article)",
                        first(run_text, 40), a, b, s.MIN_EXTRA_RUN));
            continue;
        }
        if (!has_speech(prof, fl, sr, a, b)) {
            d.notes.push_back(
                sprintf("cue(s) %s hold no audio at %.2f-%.2fs - Whisper hallucinated over the pad, "
                        "nothing to cut: '%s'",
                        cue_numbers(run.front(), run.back()), a, b, first(run_text, 70)));
            continue;
        }
        d.faults.insert(std::string(EXTRA));
        // The neighbouring cues' edges go to snap along with the run's own ends; at either end of
        // the take, 0 or dur stands in for the missing neighbour.
        const double prev_end = run.front() == 0 ? 0.0 : cues[run.front() - 1].end_s;
        const double next_start = run.back() + 1 == cues.size() ? dur : cues[run.back() + 1].start_s;
        const auto sa = snap(prof, fl, sr, a, dur, prev_end, false);
        const auto sb = snap(prof, fl, sr, b, dur, next_start, true);
        // A span that cannot be snapped or is too short is recorded as not cuttable. The EXTRA
        // fault set above stays, so decide cannot pass the chunk.
        if (!sa || !sb || *sb - *sa < s.MIN_CUT) {
            d.extra.push_back({a, b, run_text, false, "no clean silent boundary to cut on"});
            continue;
        }
        d.extra.push_back({*sa, *sb, run_text, true, ""});
        d.cuts.emplace_back(*sa, *sb, std::string(EXTRA),
                            "not in the script here: '" + first(run_text, 70) + "'");
        cut_cues.insert(run.begin(), run.end());
    }

    for (const auto& run : af.extra_runs) {
        if (run.j2 - run.j1 < static_cast<std::size_t>(std::max(0, s.MIN_EXTRA_RUN))) continue;
        std::set<std::size_t> own;
        for (auto j = run.j1; j < run.j2; ++j) own.insert(af.owner[j]);
        // Handles extra words in cues that also hold script words. An empty set counts as covered
        // and is skipped, so *own.begin() below always has a cue to read.
        if (std::all_of(own.begin(), own.end(), [&](std::size_t c) { return covered.count(c) > 0; }))
            continue;
        d.faults.insert(std::string(EXTRA));
        d.extra.push_back({cues[*own.begin()].start_s, cues[*own.rbegin()].end_s, run.text, false,
                           "shares its cue with script words - cutting it would take narration with it"});
    }

    // MISSING and WRONG are judged on what the take will say once its EXTRA cuts are made.
    if (!cut_cues.empty()) {
        std::vector<Cue> kept;
        for (std::size_t c = 0; c < cues.size(); ++c)
            if (!cut_cues.count(c)) kept.push_back(cues[c]);
        // Aligning again without the cut cues keeps words that will be gone from hiding or causing
        // a MISSING or WRONG fault. Only cues really being cut are left out; the uncuttable ones
        // will still be heard.
        AlignFaults again = align_faults(script_text, kept);
        af.missing = std::move(again.missing);
        af.wrong = std::move(again.wrong);
        d.notes.insert(d.notes.end(), again.notes.begin(), again.notes.end());
        const auto after = toolkit::compare::similarity(script_text, cue_text(kept));
        d.sim_after = after.score;
        d.lenr_after = after.length_ratio;
    } else {
        d.sim_after = d.sim;
        d.lenr_after = d.lenr;
    }

    // A run at the floor is a fault, one below it only a note: with a floor of 3, three missing
    // words count and two do not. decide's score check can still catch many short losses together.
    for (const auto& m : af.missing)
        if (m.count >= s.MIN_MISS_RUN) d.missing.push_back(m);
    for (const auto& w : af.wrong)
        if (w.count >= s.MIN_WRONG_RUN) d.wrong.push_back(w);
    for (const auto& m : af.missing)
        if (m.count < s.MIN_MISS_RUN)
            d.notes.push_back(
                sprintf("%d script word(s) not transcribed ('%s') - under the %d-word floor, left "
                        "to the sim/len backstop",
                        m.count, first(m.text, 50), s.MIN_MISS_RUN));
    for (const auto& w : af.wrong)
        if (w.count < s.MIN_WRONG_RUN)
            d.notes.push_back(sprintf("'%s' heard as '%s' - under the %d-word floor, left to the backstop",
                                      first(w.script, 40), first(w.heard, 40), s.MIN_WRONG_RUN));
    if (!d.missing.empty()) d.faults.insert(std::string(MISSING));
    if (!d.wrong.empty()) d.faults.insert(std::string(WRONG));

    // front() and back() need at least one cue; a take without cues is dealt with at the top of
    // decide.
    if (!cues.empty()) {
        const double cap_tail = cap_mid + s.PAD_SECONDS;
        std::vector<Pause> pauses;
        // The limit is the cap plus MIN_CUT, so a silence that goes over it leaves at least about
        // MIN_CUT to remove once the cap is kept.
        pauses.push_back({0.0, cues.front().start_s, "before the first cue", cap_mid + s.MIN_CUT, cap_mid});
        for (std::size_t k = 0; k + 1 < cues.size(); ++k)
            pauses.push_back({cues[k].end_s, cues[k + 1].start_s,
                              sprintf("between cue %d and %d", k + 1, k + 2), cap_mid + s.MIN_CUT, cap_mid});
        pauses.push_back({cues.back().end_s, dur,
                          sprintf("after the last cue (holds the %.1fs inter-chunk pad)", s.PAD_SECONDS),
                          cap_tail + s.MIN_CUT, cap_tail});
        for (const auto& p : pauses) {
            if (!(p.b - p.a > p.fail)) continue;
            // Worked out once, before this pause adds its own cuts, so two silent runs in the same
            // pause do not block each other.
            const bool overlaps_extra = std::any_of(d.cuts.begin(), d.cuts.end(), [&](const CutSpan& c) {
                return std::get<0>(c) < p.b && std::get<1>(c) > p.a;
            });
            for (const auto& [r0, r1] : quiet_runs(prof, fl, sr, p.a, p.b)) {
                if (!(r1 - r0 > p.fail)) continue;
                d.faults.insert(std::string(GAP));
                // Half the cap is left on each side of the cut. For a silence from 10.0 to 12.0
                // and a cap of 1.0, the cut runs from 10.5 to 11.5 and 1.0s of silence remains.
                const double ca = r0 + p.cap / 2, cb = r1 - p.cap / 2;
                if (cb - ca < s.MIN_CUT || overlaps_extra) {
                    d.gaps.push_back({r0, r1, std::nullopt, std::nullopt, p.where});
                } else {
                    d.gaps.push_back({r0, r1, ca, cb, p.where});
                    d.cuts.emplace_back(
                        ca, cb, std::string(GAP),
                        sprintf("%.2fs of nothing %s, cut back to %.2fs", r1 - r0, p.where, p.cap));
                }
            }
            // EDGE is taken off both ends so that sound right beside the cues does not count. The
            // result is only a note and sets no fault.
            const double sound = longest_speech_run(prof, fl, sr, p.a + s.EDGE, p.b - s.EDGE);
            if (sound >= s.UNTRANS_MIN)
                d.notes.push_back(
                    sprintf("%.2fs gap %s holds %.2fs of UNTRANSCRIBED audio - left in place, check "
                            "this chunk by ear",
                            p.b - p.a, p.where, sound));
        }
    }
    // EXTRA cuts were added before GAP cuts, so this puts the spans back in order of time.
    std::sort(d.cuts.begin(), d.cuts.end());
    return d;
}

Diagnosis& decide(Diagnosis& d, int repairs_done, std::optional<int> max_repairs) {
    const Settings& s = settings();
    const int cap = max_repairs ? *max_repairs : s.MAX_REPAIRS_PER_CHUNK;
    d.reasons.clear();
    if (d.n_cues == 0) {
        d.faults.insert(std::string(MISSING));
        // A count of 0 marks a plain sentence instead of a number of script words; the reasons
        // below print such an entry as it stands.
        d.missing.push_back({0, "(empty transcript - the chunk says nothing at all)"});
        d.verdict = "REGENERATE";
        d.reasons.push_back("SRT has no usable cue");
        return d;
    }
    // Runs only when no long run was found, and adds a MISSING entry so that the next block asks
    // for a new take. The scores used are those after the EXTRA cuts.
    if ((d.sim_after < s.SIM_THRESHOLD || d.lenr_after < s.MINLEN_RATIO) && d.missing.empty() &&
        d.wrong.empty()) {
        d.faults.insert(std::string(MISSING));
        d.missing.push_back({0, sprintf("scattered word loss under the %d-word run floor", s.MIN_MISS_RUN)});
        d.notes.push_back(
            sprintf("coarse backstop fired: sim=%.3f len=%.3f with no single long run - the losses "
                    "are spread out, which is still lost narration",
                    d.sim_after, d.lenr_after));
    }
    // Checked before any cut is considered, because cutting cannot bring back words that were
    // never spoken.
    if (d.faults.count(MISSING) || d.faults.count(WRONG)) {
        for (const auto& m : d.missing)
            d.reasons.push_back(m.count != 0
                                    ? sprintf("never spoke %d script words: '%s'", m.count, first(m.text, 70))
                                    : first(m.text, 90));
        for (const auto& w : d.wrong)
            d.reasons.push_back(
                sprintf("said '%s' where the script says '%s'", first(w.heard, 50), first(w.script, 50)));
        d.verdict = "REGENERATE";
        return d;
    }
    if (d.faults.empty()) {
        d.verdict = "PASS";
        return d;
    }
    if (d.cuts.empty()) {
        d.verdict = "REGENERATE";
        for (const auto& e : d.extra)
            if (!e.cuttable)
                d.reasons.push_back(sprintf("EXTRA '%s' at %.2f-%.2fs cannot be cut safely (%s)",
                                            first(e.text, 50), e.start, e.end, e.why_not));
        for (const auto& g : d.gaps)
            if (!g.cut_start)
                d.reasons.push_back(sprintf("GAP %.2fs %s cannot be cut safely", g.end - g.start, g.where));
        if (d.reasons.empty()) d.reasons.push_back("a fault was found but no span could be cut safely");
        return d;
    }
    // Reaching the cap is enough: with a cap of 2, a chunk repaired twice is recorded again, while
    // one repaired once may still be cut.
    if (repairs_done >= cap) {
        d.verdict = "REGENERATE";
        d.reasons.push_back(sprintf(
            "already repaired %d time(s) - repair cap %d reached, regenerating instead of cutting again",
            repairs_done, cap));
        return d;
    }
    // The lower bound keeps the percentage below from dividing by zero. With a fraction of 0.3, a
    // 20s chunk may lose up to 6.0s, the limit itself included.
    const double base = std::max(d.dur, 0.001);
    const double cut = d.cut_seconds();
    if (cut > s.REPAIR_MAX_FRACTION * base) {
        d.verdict = "REGENERATE";
        d.reasons.push_back(
            sprintf("the cut would remove %.1fs of a %.1fs chunk (%.0f%% > %.0f%% limit) - that is "
                    "a broken take, not a hiccup",
                    cut, d.dur, 100.0 * cut / base, 100.0 * s.REPAIR_MAX_FRACTION));
        return d;
    }
    d.verdict = "CUT";
    if (d.faults.count(EXTRA)) d.reasons.push_back(sprintf("%.2fs of EXTRA speech", d.extra_seconds()));
    if (d.faults.count(GAP)) d.reasons.push_back(sprintf("%.2fs of GAP", d.gap_seconds()));
    return d;
}

std::optional<Diagnosis> diagnose(std::string_view script_text, const std::filesystem::path& srt_path,
                                  const std::filesystem::path& wav_path, int repairs_done,
                                  std::optional<double> max_pause) {
    std::error_code ec;
    if (!std::filesystem::exists(wav_path, ec) || !std::filesystem::exists(srt_path, ec)) return std::nullopt;
    // Stands outside the try, so a subtitle file that cannot be read throws to the caller, whereas
    // a wav that fails to load gives none.
    const ReadCues rc = read_cues(srt_path);
    std::optional<Chunk> ch;
    try {
        ch.emplace(wav_path);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (ch->sw != 2) return std::nullopt;
    const Chunk::Profile p = ch->rms_profile();
    Diagnosis d =
        classify(script_text, rc.cues, p.levels, p.fl, static_cast<double>(ch->sr), ch->dur, max_pause);
    for (const auto& c : rc.dropped) {
        // The 0.001 floor covers cues of no length: 12 words in 0.5s give 24 words/s, and 3 words
        // in no time give 3000.
        const double rate =
            static_cast<double>(toolkit::compare::norm(c.text).size()) / std::max(c.end_s - c.start_s, 0.001);
        d.notes.push_back(
            sprintf("Whisper cue dropped as physically impossible (%.0f words/s at %.2f-%.2fs): '%s' "
                    "- transcriber noise, not audio",
                    rate, c.start_s, c.end_s, first(c.text, 60)));
    }
    return decide(d, repairs_done);
}

}  // namespace submend
