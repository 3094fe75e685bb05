// The verify report: the run's account of every chunk. Its first line is read by the verify step, the
// interface and the final check, so its labels and spacing never change.

#include <fmt/format.h>
#include <fmt/printf.h>

#include "common/episode_files.h"
#include "common/fs.h"
#include "common/text.h"
#include "toolkit/common/cleanup.h"
#include "toolkit/voicetake/checks.h"
#include "toolkit/voicetake/main/pass.h"

namespace voicetake {
namespace {

namespace text = kv::text;

std::string dec2(double v) { return fmt::sprintf("%.2f", v); }
// The plus flag keeps the sign on gains too: 0.4 gives +0.40 and -0.4 gives -0.40.
std::string signed2(double v) { return fmt::sprintf("%+.2f", v); }

}  // namespace

// Works from the run's tables alone and changes none of them. Being const, it looks chunks up with
// find, since operator[] would insert missing entries. The maps iterate in ascending index, so the
// chunk lists come out in script order.
std::string Pass::report_text() const {
    std::vector<int> cut_chunks, regen_chunks;
    // An entry may hold zero, so its presence alone does not make a chunk a cut one.
    for (const auto& [i, r] : repairs)
        if (r) cut_chunks.push_back(i);
    for (const auto& [i, r] : regens)
        if (r) regen_chunks.push_back(i);
    double total_extra = 0, total_gap = 0, before = 0, after = 0;
    for (const auto& [i, v] : cut_extra) total_extra += v;
    for (const auto& [i, v] : cut_gap) total_gap += v;
    // Speech time is summed over the cut chunks only, and a chunk without a measurement adds
    // nothing to that sum.
    for (int i : cut_chunks) {
        if (const auto it = speech_pre.find(i); it != speech_pre.end()) before += it->second;
        if (const auto it = speech_post.find(i); it != speech_post.end()) after += it->second;
    }
    // Counts regenerations, not chunks: two chunks regenerated once and three times print as 2
    // chunk(s), 4 regeneration(s).
    int regen_total = 0;
    for (const auto& [i, r] : regens) regen_total += r;

    std::vector<std::string> L;
    // Converted to int so the subtraction below stays signed. Passed is what remains of n, not a
    // count of the passed table: 40 chunks with 3 in review and 2 accepted print 35. The figure
    // agrees with the rows only while review and accepted share no chunk and together hold every
    // chunk that did not pass.
    const auto R_count = static_cast<int>(review.size());
    const auto A_count = static_cast<int>(accepted.size());
    L.push_back(fmt::format("Chunks: {}   Passed: {}   Needs review: {}   Accepted on their best take: {}", n,
                            n - R_count - A_count, R_count, A_count));
    L.push_back(fmt::format("(this run: generated {}, skipped {} already-correct)", made, skipped));
    L.push_back("");
    L.push_back("THE REPAIR BRANCH");
    if (!R) {
        L.push_back("  *** OFF - submend could not be imported. Every fault was");
        L.push_back("  *** regenerated instead of cut. Restore the file and run again.");
    } else {
        if (!cut_chunks.empty()) {
            std::vector<std::string> nums;
            for (int i : cut_chunks) nums.push_back(num3(i));
            L.push_back(fmt::format("  repaired by CUTTING   : {} chunk(s)  -> {}", cut_chunks.size(),
                                    text::join(", ", nums)));
            if (total_extra > 0) L.push_back("     a sound or word not in the text, cut : " + dec2(total_extra) + "s");
            if (total_gap > 0) L.push_back("     an empty pause, cut                  : " + dec2(total_gap) + "s");
            // The difference is after minus before, so a cut shows as negative: 12.50s -> 12.10s
            // (-0.40s).
            L.push_back("     speech in those chunks: " + dec2(before) + "s -> " + dec2(after) + "s (" +
                        signed2(after - before) + "s)");
            L.push_back("     only a sound or word not in the text may be cut from the speech; a pause");
            L.push_back("     is cut inside confirmed silence, so a difference of a few hundredths here");
            L.push_back("     is the 20 ms measuring frame re-phasing at the join, not lost narration.");
        } else {
            L.push_back("  nothing was cut - no take had a sound, a word or a pause that is not in the text");
        }
        L.push_back(fmt::format("  regenerated           : {} chunk(s), {} regeneration(s) in total",
                                regen_chunks.size(), regen_total));
        L.push_back("  a cut is deterministic and instant; a regeneration is a dice roll,");
        L.push_back("  so cutting is always tried first where the fault allows it.");
        // Each entry pairs the best score with the last one. The last is optional and prints as
        // None when absent.
        if (!restored.empty()) {
            L.push_back(fmt::format("  best take kept       : {} chunk(s) - the loop gave up on them, and",
                                    restored.size()));
            L.push_back("  the take in place is the highest-scoring one they had, not the last roll:");
            for (const auto& [i, r] : restored)
                L.push_back("     chunk " + num3(i) + "  best sim=" + text::float_str(r.first) + "  last sim=" +
                            (r.second ? text::float_str(*r.second) : std::string("None")));
        }
    }
    L.push_back("");
    for (int i = 0; i < n; ++i) {
        const auto p = passed.find(i);
        // A chunk with no entry counts as not passed, so one that was never judged shows as REVIEW
        // unless it was accepted.
        const bool ok = p != passed.end() && p->second;
        const bool acc = accepted.count(i) > 0;
        // A pass outranks an acceptance. The labels are padded to six characters so the chunk
        // column lines up.
        std::string row = ok ? "PASS  " : acc ? "ACCEPT" : "REVIEW";
        row += "  chunk " + num3(i);
        if (const auto s = scores.find(i); s != scores.end())
            row += "  sim=" + text::float_str(s->second.first) + " len=" + text::float_str(s->second.second);
        else
            row += "  sim=- len=-";
        // An empty text and the word none both mean there is no fault to show.
        if (const auto f = faults_of.find(i); f != faults_of.end() && !f->second.empty() && f->second != "none")
            row += "  faults=" + f->second;
        std::vector<std::string> note;
        // A missing entry and a stored zero are treated alike: neither adds a note. A cut of 0.35
        // seconds of EXTRA with 2 repairs gives [cut 0.35s of EXTRA, 2 repair(s)].
        const auto ce = cut_extra.find(i), cg = cut_gap.find(i);
        const auto rp = repairs.find(i), rg = regens.find(i);
        if (ce != cut_extra.end() && ce->second != 0) note.push_back("cut " + dec2(ce->second) + "s of EXTRA");
        if (cg != cut_gap.end() && cg->second != 0) note.push_back("cut " + dec2(cg->second) + "s of GAP");
        if (rp != repairs.end() && rp->second != 0) note.push_back(std::to_string(rp->second) + " repair(s)");
        if (rg != regens.end() && rg->second != 0) note.push_back("regenerated " + std::to_string(rg->second) + "x");
        // Only a passed chunk without any note is called clean; a chunk in review without notes
        // gets no bracket.
        if (!note.empty()) row += "   [" + text::join(", ", note) + "]";
        else if (ok) row += "   [passed clean]";
        L.push_back(row);
        // The number comes from the round limit, not from this chunk's own regens entry: a limit
        // of 5 prints 4.
        if (acc)
            L.push_back(fmt::format("    kept : its best take after {} regenerations ({}) - listen to it once; the "
                                    "words in doubt are below",
                                    S.MAX_ROUNDS - 1, accepted.at(i)));
        // Accepted chunks come through here as well, which is where the words in doubt promised by
        // the line above are listed.
        if (!ok) {
            const auto w = fail_why.find(i);
            L.push_back("    why  : " + (w == fail_why.end() ? std::string("(no reason recorded)") : w->second));
            const auto h = heard.find(i);
            // With no transcript the script is compared with an empty text, and the heard line
            // stays blank. chunks must hold at least n entries, as the index is not checked.
            const std::string said = h == heard.end() ? std::string() : h->second;
            L.push_back("    diff : " + word_diffs(chunks[i], said));
            L.push_back("    src  : " + chunks[i]);
            L.push_back("    heard: " + said);
        }
    }
    std::string out;
    for (const auto& line : L) out += line + "\n";
    return out;
}

void Pass::write_report() {
    // The text is built before the try block, so an exception from building it is not reported as
    // a failed write.
    const fs::path report = S.OUTPUT_DIR / kv::episode_files::VERIFY_REPORT;
    const std::string content = report_text();
    try {
        kv::fs::atomic_write(report, content);
    } catch (const std::exception& e) {
        // An older report must not stand for this run: the master was just joined afresh.
        std::error_code ec;
        // The error_code form does not throw on a file system error, so a failed removal cannot
        // replace the write error reported next.
        fs::remove(report, ec);
        // This is the cleanup Stop, not the one declared in pass.h: it takes what failed, the
        // cause and what to do next, rather than lines and an exit status.
        throw toolkit::cleanup::Stop(
            std::string(kv::episode_files::VERIFY_REPORT) + " could not be written.", e.what(),
            "free the output folder (space, permissions), then run this again - the takes "
            "and the master are in place.");
    }
}

}  // namespace voicetake
