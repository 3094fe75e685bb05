/*
 * Judges the selected takes of an episode one by one, prints a report and, with --apply, cuts the
 * takes. tool_main checks the options first, then passes one Report and one Tally to judge_chunk
 * for each selected number; judge_chunk hands a CUT verdict on to cut_chunk. report_totals and
 * report_ending read the finished Tally, so they must come after the last chunk. The report file
 * is written at the very end: a Stop on the way leaves the printed lines but no new report. The
 * --max-pause value travels through the shared settings, not through arguments.
 */
#include "toolkit/submend/tool.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <stdexcept>
#include <system_error>

#include <fmt/printf.h>

#include "common/episode_files.h"
#include "common/fs.h"
#include "common/text.h"
#include "toolkit/common/cleanup.h"
#include "toolkit/common/hold.h"
#include "toolkit/submend/apply.h"
#include "toolkit/submend/settings.h"
#include "toolkit/submend/verdict.h"

namespace submend {
namespace {

namespace fs = std::filesystem;
namespace text = kv::text;
using fmt::sprintf;

const std::string RULE(78, '=');
const std::string THIN_RULE(78, '-');
constexpr double QUANTISATION_S = 0.25;  // what the 20 ms frames at the cut edges may account for
constexpr int MAX_DIGITS = 9;            // more is beyond any episode's chunk count

// What the cut's temporary copies carry in their names.
constexpr const char* CUT_TEMP_TAG = ".submend.tmp";

// Built from the chunk takes, so a single cut take makes them out of date; report_ending deletes
// those that exist.
const char* const MASTER_FILES[] = {kv::episode_files::FINAL_WAV, kv::episode_files::MASTER_WAV,
                                    kv::episode_files::FINAL_SRT};

// Empty text is refused, so a range with one side missing, such as "7-", becomes an error and
// std::stoll in whole_number gets at least one digit.
bool ascii_digits(std::string_view s) {
    if (s.empty()) return false;
    for (const char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// A whole number of ASCII digits with blanks around it; none otherwise. Too many digits read as a number
// beyond every chunk.
std::optional<long long> whole_number(std::string_view raw) {
    const std::string s = text::strip(raw);
    if (!ascii_digits(s)) return std::nullopt;
    const std::string_view v = std::string_view(s).substr(0, std::min<std::size_t>(s.size(), MAX_DIGITS + 1));
    // The length test keeps std::stoll within its range. 10000000000 is above any int, so as the
    // end of a range it is clamped to n, and as the start it makes the range empty.
    return s.size() > MAX_DIGITS ? 10000000000LL : std::stoll(std::string(v));
}

void error_line(const std::string& m) {
    std::fprintf(stderr, "ERROR: %s\n", m.c_str());
    std::fflush(stderr);
}

// The value after the first occurrence of an option: none when the option is absent; throws when the
// option is the last argument.
std::optional<std::string> value_of(const std::vector<std::string>& args, std::string_view option) {
    for (std::size_t k = 0; k < args.size(); ++k) {
        if (args[k] != option) continue;
        // Without this check args[k + 1] would read past the end when the option comes last.
        if (k + 1 >= args.size()) throw std::invalid_argument(std::string(option) + " needs a value");
        return args[k + 1];
    }
    return std::nullopt;
}

std::string read_whole(const fs::path& p, bool strip_bom) {
    kv::fs::ReadTextOptions o;
    o.strip_bom = strip_bom;
    std::string why;
    // A failure becomes an exception that carries the reader's reason, or names the path when no
    // reason was given, so the message is never blank.
    auto t = kv::fs::read_text(p, o, &why);
    if (!t) throw std::runtime_error(why.empty() ? "cannot read " + p.string() : why);
    return *t;
}

// The temporary copies a cut writes beside the takes, the uncut takes and the subtitles.
void remove_cut_temporaries(const Settings& S) {
    for (const std::string& dir : {S.OUTPUT, S.BACKUP, S.SRT_DIR}) {
        for (const std::string& name : kv::fs::list_dir(dir)) {
            if (name.find(CUT_TEMP_TAG) == std::string::npos) continue;
            std::error_code ec;
            // The error_code form keeps fs::remove from throwing: a copy that cannot be deleted is
            // passed over and the others are still tried, which matters as this also runs during
            // the clean-up at exit.
            fs::remove(fs::path(dir) / name, ec);
        }
    }
}

}  // namespace

// Each comma-separated item becomes a range, a single number being a range of one, and the set
// sorts the numbers and removes duplicates. Blank items are passed over, so "3,,5" reads as "3,5".
std::vector<int> parse_chunk_arg(std::string_view s, int n) {
    std::set<int> picked;
    for (const auto& raw : text::split(s, ",")) {
        const std::string item = text::strip(raw);
        if (item.empty()) continue;
        const auto bad = [&] {
            return std::invalid_argument("--chunks: '" + item +
                                         "' is not a chunk number or a range of two (such as 3,7-9)");
        };
        long long a = 0, b = 0;
        // The split is at the first dash only, so "1-2-3" leaves "2-3" as the upper side, which is
        // not all digits and throws.
        if (const auto dash = item.find('-'); dash != std::string::npos) {
            const auto lo = whole_number(std::string_view(item).substr(0, dash));
            const auto hi = whole_number(std::string_view(item).substr(dash + 1));
            if (!lo || !hi) throw bad();
            a = *lo;
            b = *hi;
        } else {
            const auto one = whole_number(item);
            if (!one) throw bad();
            a = b = *one;
        }
        // Both ends are clamped in long long before the cast, so the int cannot overflow. With n =
        // 8, "3,7-9" gives 3, 7 and 8; a reversed range such as "9-7" gives nothing and is no
        // error.
        for (long long k = std::max(1LL, a); k <= std::min<long long>(b, n); ++k)
            picked.insert(static_cast<int>(k));
    }
    return {picked.begin(), picked.end()};
}

double speech_in_cuts(const Levels& prof, std::size_t fl, double sr, const std::vector<CutSpan>& cuts) {
    double total = 0.0;
    // Spans are summed one by one, so overlapping spans would count their common part twice.
    // classify gives no GAP cut to a pause that already overlaps an earlier cut.
    for (const auto& [a, b, kind, why] : cuts) total += speech_in(prof, fl, sr, a, b);
    return total;
}

namespace {

// The run's options: --apply, --max-pause and --chunks.
struct Options {
    bool apply = false;
    std::optional<double> max_pause;
    std::optional<std::string> only;
};

// The options read and checked; a bad one is said and gives nothing.
std::optional<Options> read_options(const std::vector<std::string>& args) {
    Options o;
    for (const auto& a : args) o.apply = o.apply || a == "--apply";
    try {
        if (const auto v = value_of(args, "--max-pause")) {
            const auto parsed = text::parse_float(*v);
            // The isfinite test is needed beside the comparison: a NaN is not <= 0 and would pass
            // it, and an infinite cap would mean that no pause is ever too long.
            if (!parsed || !std::isfinite(*parsed) || *parsed <= 0.0)
                throw std::invalid_argument("--max-pause takes seconds above 0, not '" + *v + "'");
            o.max_pause = *parsed;
        }
        o.only = value_of(args, "--chunks");
        // Checks the syntax only: with n = 0 nothing can be picked, but a malformed item still
        // throws. The real selection has to wait in tool_main until the takes are counted.
        if (o.only && !o.only->empty()) parse_chunk_arg(*o.only, 0);
    } catch (const std::invalid_argument& e) {
        error_line(e.what());
        return std::nullopt;
    }
    return o;
}

// The chunk takes in the output folder: the files named by digits alone with ".wav".
int count_takes(const Settings& S) {
    int n = 0;
    for (const auto& name : kv::fs::list_dir(S.OUTPUT)) {
        // Names of four characters or fewer go first, which drops a bare ".wav" and keeps size() -
        // 4 from wrapping below zero.
        if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".wav") != 0) continue;
        std::error_code ec;
        if (ascii_digits(std::string_view(name).substr(0, name.size() - 4)) &&
            fs::is_regular_file(fs::path(S.OUTPUT) / name, ec))
            ++n;
    }
    return n;
}

// The report's lines, said as they are added.
struct Report {
    std::vector<std::string> lines;
    void out(const std::string& m) {
        log(m);
        lines.push_back(m);
    }
};

// What the chunks added up to.
struct Tally {
    int n_pass = 0, n_cut = 0, n_regen = 0, n_skip = 0;
    // The tot_ fields count seconds of speech, while cut_seconds counts the whole length of the
    // cut spans, silence included, so the two are not expected to agree.
    double tot_before = 0.0, tot_after = 0.0, tot_extra_speech = 0.0, tot_gap_speech = 0.0, cut_seconds = 0.0;
    std::vector<int> cut_list;
    std::vector<std::pair<int, std::string>> regen_list;
};

// The stop for an error the tool does not handle, naming what it was doing.
toolkit::cleanup::Stop unhandled(const Settings& S, const std::string& what, const std::exception& e) {
    return toolkit::cleanup::Stop(what + ": " + e.what(),
                                  "the repair tool met an error it does not handle and stopped before "
                                  "writing its report.",
                                  "fix what the line above names, then run it again - chunks already cut "
                                  "stay cut, their uncut takes are in " +
                                      S.BACKUP + ".");
}

void report_header(Report& r, const Settings& S, std::size_t chunks, bool apply) {
    r.out(RULE);
    r.out(sprintf("  THE REPAIR BRANCH - report   %d chunks   pause cap %.2fs   floor %.0f dB RMS", chunks,
                  S.MAX_PAUSE, S.SIL_RMS_DB));
    r.out(sprintf("  MODE: %s", apply ? "APPLY - chunk wavs will be rewritten"
                                      : "REPORT ONLY - nothing will be written (add --apply to repair)"));
    r.out("  This is the same engine voicetake runs automatically inside its");
    r.out("  verify loop. Running it here only shows you what that loop would decide.");
    r.out(RULE);
}

// A chunk whose verdict is a cut: its spans said, and cut when applying.
void cut_chunk(Report& r, Tally& t, const Settings& S, int i, const std::string& label, const fs::path& take,
               const fs::path& srt, const Diagnosis& d, bool apply) {
    try {
        // The take is loaded again here because the Diagnosis carries the spans but not the levels
        // that the speech figures are measured on.
        const Chunk ch(take);
        const Chunk::Profile p = ch.rms_profile();
        const double sr = static_cast<double>(ch.sr);
        for (const auto& [a, b, kind, why] : d.cuts) {
            // The conditional picks which of the two totals to add to. Measuring GAP spans as well
            // lets report_totals show whether a cut meant for silence took speech with it.
            const double sp = speech_in(p.levels, p.fl, sr, a, b);
            (kind == EXTRA ? t.tot_extra_speech : t.tot_gap_speech) += sp;
            r.out(sprintf("            cut %6.2f-%6.2fs  %5.2fs  %-5s  removes %.2fs of speech  |  %s", a, b,
                          b - a, kind, sp, why));
        }
        for (const auto& note : d.notes) r.out("         note: " + note);
        t.cut_seconds += d.cut_seconds();
        t.cut_list.push_back(i);
        ++t.n_cut;
        if (!apply) {
            // Nothing has been cut, so the speech left is projected: a chunk with 20.0s of speech
            // and 1.5s of it inside the cut spans adds 18.5s. When applying, the figure comes from
            // the repair's own result instead.
            t.tot_after += d.speech_before - speech_in_cuts(p.levels, p.fl, sr, d.cuts);
        } else {
            const auto rep = apply_repair(take, d, std::nullopt, std::nullopt, srt);
            // decide gives CUT only when the diagnosis holds at least one span, so an empty result
            // here is an error and not a chunk to skip.
            if (!rep) throw std::runtime_error("the cut spans were gone by the time of the cut");
            t.tot_after += rep->speech_after;
            r.out(sprintf("         %.2fs -> %.2fs   speech %.2fs -> %.2fs (%+.2fs)", rep->dur_before,
                          rep->dur_after, rep->speech_before, rep->speech_after,
                          rep->speech_after - rep->speech_before));
        }
    } catch (const toolkit::cleanup::Stop&) {
        // A Stop already says what went wrong and what to do next, so it goes on unchanged rather
        // than being wrapped by the handler below.
        throw;
    } catch (const std::exception& e) {
        throw unhandled(S, "chunk " + label + " could not be cut", e);
    }
}

// One chunk judged (and cut when applying), or skipped with its reason.
void judge_chunk(Report& r, Tally& t, const Settings& S, int i, const std::map<int, std::string>& script_by_i,
                 bool apply) {
    const fs::path take = fs::path(S.OUTPUT) / sprintf("%02d.wav", i);
    // A number without a take is passed over silently: no report line, and not counted as skipped.
    if (!kv::fs::exists(take)) return;
    const std::string label = sprintf("%03d", i);
    const fs::path srt = fs::path(S.SRT_DIR) / sprintf("%02d.srt", i);
    if (!kv::fs::exists(srt)) {
        r.out(sprintf("  %s  NO SRT - run voicetake first (skipped)", label));
        ++t.n_skip;
        return;
    }
    // After a cut the subtitles describe the uncut take until it is heard again: judging on them would
    // cut on stale times.
    if (kv::fs::mtime(srt) < kv::fs::mtime(take)) {
        r.out(sprintf("  %s  SRT older than the take - run voicetake first (skipped)", label));
        ++t.n_skip;
        return;
    }
    std::string chunk_text;
    try {
        const fs::path sidecar = take.string() + ".txt";
        // The text file beside the take wins over the piece of the script with the same number.
        // With neither, chunk_text stays empty and the chunk is skipped below.
        if (kv::fs::exists(sidecar))
            chunk_text = read_whole(sidecar, false);
        else if (const auto it = script_by_i.find(i); it != script_by_i.end())
            chunk_text = it->second;
    } catch (const std::exception& e) {
        throw unhandled(S, "chunk " + label + " could not be judged", e);
    }
    if (text::strip(chunk_text).empty()) {
        r.out(sprintf("  %s  no script text for this chunk (skipped)", label));
        ++t.n_skip;
        return;
    }
    std::optional<Diagnosis> d;
    try {
        d = diagnose(chunk_text, srt, take);
    } catch (const std::exception& e) {
        throw unhandled(S, "chunk " + label + " could not be judged", e);
    }
    // Both files were found above, so none here means that they have vanished since, that the wav
    // could not be loaded, or that its sw is not 2.
    if (!d) {
        r.out(sprintf("  %s  cannot be judged (missing/odd wav) - skipped", label));
        ++t.n_skip;
        return;
    }
    // Counted only once a diagnosis exists. Each verdict below must add its share to tot_after
    // too, or the speech of that chunk would show up as removed in the totals.
    t.tot_before += d->speech_before;
    const std::string line = sprintf("  %s  sim=%.3f len=%.3f  %5.1fs  cues=%d  faults=%s", label, d->sim,
                                     d->lenr, d->dur, d->n_cues, d->fault_str());
    const auto notes = [&] {
        for (const auto& note : d->notes) r.out("         note: " + note);
    };
    if (d->verdict == "PASS") {
        ++t.n_pass;
        // Nothing is taken from a passing chunk, so the same seconds go to both sides. A pass gets
        // a report line only when it has notes.
        t.tot_after += d->speech_before;
        if (!d->notes.empty()) {
            r.out(line);
            notes();
        }
    } else if (d->verdict == "REGENERATE") {
        r.out(line + "   >>> REGENERATE");
        r.out("         " + d->why());
        if (!d->cuts.empty())
            r.out(
                sprintf("         (cutting could remove %.2fs here, but the missing words would still be "
                        "missing)",
                        d->cut_seconds()));
        notes();
        ++t.n_regen;
        t.regen_list.emplace_back(i, d->why());
        // The take stays as it is even when the diagnosis lists cuts, so its speech counts as
        // unchanged.
        t.tot_after += d->speech_before;
    } else {
        r.out(line + sprintf("   >>> CUT %.2fs in %d span(s)", d->cut_seconds(), d->cuts.size()));
        cut_chunk(r, t, S, i, label, take, srt, *d, apply);
    }
}

// The totals: what was cut and the speech accounting.
void report_totals(Report& r, const Tally& t, const Settings& S, bool apply) {
    const double removed = t.tot_before - t.tot_after;
    // What the cut spans do not explain. With 40.00s before, 37.50s after and 2.40s of EXTRA
    // speech, 2.50s was removed and 0.10s is left over, within QUANTISATION_S. In a report-only
    // run tot_after is derived from the same spans, so apart from rounding this is zero.
    const double rest = removed - t.tot_extra_speech - t.tot_gap_speech;
    r.out(THIN_RULE);
    r.out(sprintf("  %s %d chunk(s), removing %.1fs (%.2f min)", apply ? "CUT" : "WOULD CUT", t.n_cut,
                  t.cut_seconds, t.cut_seconds / 60.0));
    if (!t.cut_list.empty()) {
        std::vector<std::string> nums;
        for (const int i : t.cut_list) nums.push_back(sprintf("%03d", i));
        r.out("     " + text::join(", ", nums));
    }
    r.out(sprintf("  SPEECH ACCOUNTING (20 ms RMS frames, floor %.0f dB)", S.SIL_RMS_DB));
    r.out(sprintf("     speech before          : %.2fs", t.tot_before));
    r.out(sprintf("     speech %-16s: %.2fs", apply ? "after" : "projected", t.tot_after));
    r.out(
        sprintf("     speech removed         : %.2fs  (NOT the same as the seconds cut above - a GAP\n"
                "                                     cut removes silence, which is not speech)",
                removed));
    r.out(sprintf("     of which EXTRA speech  : %.2fs  <- the only speech any cut may remove",
                  t.tot_extra_speech));
    r.out(sprintf(
        "     of which GAP   speech  : %.2fs  <- must be 0.00: a GAP cut only ever lands inside a confirmed "
        "silent run",
        t.tot_gap_speech));
    r.out(sprintf("     unexplained            : %+.2fs %s", rest,
                  std::abs(rest) <= QUANTISATION_S ? "(20 ms frame quantisation at the cut edges)"
                                                   : "*** UNEXPECTED - inspect before shipping ***"));
    r.out(sprintf("  %d chunk(s) need REGENERATION (cutting cannot invent speech):", t.n_regen));
    for (const auto& [i, why] : t.regen_list) r.out(sprintf("     %03d  %s", i, why));
    r.out(sprintf("  %d chunk(s) passed clean, %d skipped.", t.n_pass, t.n_skip));
}

// After the cuts: the stale masters deleted and the verification asked for; in a report, how to apply.
void report_ending(Report& r, const Tally& t, const Settings& S, bool apply) {
    // The masters go only when a take really changed; an --apply run that cut nothing leaves them
    // in place and ends with just the rule.
    if (apply && t.n_cut > 0) {
        r.out("");
        r.out("  originals -> " + S.BACKUP);
        for (const char* name : MASTER_FILES) {
            const fs::path p = fs::path(S.OUTPUT) / name;
            if (!kv::fs::exists(p)) continue;
            try {
                fs::remove(p);
            } catch (const std::exception& e) {
                throw unhandled(S, std::string("the stale ") + name + " could not be deleted", e);
            }
            r.out(sprintf("  deleted %s (will be rebuilt from the repaired chunks)", name));
        }
        r.out("");
        r.out("  *** THE PER-CHUNK SRTs FOR THE CUT CHUNKS ARE NOW STALE. RE-RUN VERIFICATION:");
        // When no positive episode number comes back, the command is shown with a literal N for
        // the user to fill in.
        const int number = toolkit::hold::episode_number(S.EP_DIR);
        r.out("  ***     episode verify " + (number > 0 ? std::to_string(number) : std::string("N")));
        r.out("  *** (voicetake does this automatically when it cuts inside its");
        r.out("  ***  own loop - it re-transcribes and re-checks every cut chunk in the same");
        r.out("  ***  round. Running this tool by hand is only for inspection.)");
    } else if (!apply) {
        r.out("");
        r.out("  REPORT ONLY - no audio was touched. Add --apply to make these cuts.");
    }
    r.out(RULE);
}

}  // namespace

int tool_main(const std::vector<std::string>& args) {
    const auto opts = read_options(args);
    if (!opts) return 1;
    const bool apply_ = opts->apply;

    Settings& S = settings();
    // Must be set before the first chunk is judged: diagnose is called without a max_pause, so
    // classify falls back to this setting. The header prints it too.
    if (opts->max_pause) S.MAX_PAUSE = *opts->max_pause;
    toolkit::hold::refuse_links(S.EP_DIR, "submend");
    if (apply_) {
        // The hold comes before the clean-up, so that the temporary files removed are not those of
        // another run still at work on the episode. A report-only run takes no hold and deletes
        // nothing.
        toolkit::hold::take(S.EP_DIR, "submend", "submend --apply");
        // A cut stopped half-way leaves its temporary copy; the clean-up of every way out removes it, and
        // so does the next run (which holds the episode now).
        remove_cut_temporaries(S);
        // S is a reference, so the lambda refers to the settings object itself and not to a local
        // of tool_main; that object has to live until the clean-up runs.
        toolkit::cleanup::at_exit("the cut's temporary files", [&S] { remove_cut_temporaries(S); });
    }

    const int n = count_takes(S);
    if (n == 0) {
        log("No chunk wavs in " + S.OUTPUT);
        return 1;
    }

    std::map<int, std::string> script_by_i;
    if (kv::fs::exists(S.SCRIPT_TXT)) {
        int k = 0;
        // Pieces are numbered from 1 by their order in the script, so piece 3 belongs to take
        // 03.wav. A leading byte order mark is stripped so that it does not become part of the
        // first piece.
        for (auto& piece : split_chunks(read_whole(S.SCRIPT_TXT, true))) script_by_i[++k] = std::move(piece);
    }
    std::vector<int> sel;
    // An empty --chunks value means the same as no option: all numbers from 1 to n.
    if (opts->only && !opts->only->empty())
        sel = parse_chunk_arg(*opts->only, n);
    else
        for (int i = 1; i <= n; ++i) sel.push_back(i);

    Report report;
    report_header(report, S, sel.size(), apply_);
    Tally tally;
    for (const int i : sel) judge_chunk(report, tally, S, i, script_by_i, apply_);
    report_totals(report, tally, S, apply_);
    report_ending(report, tally, S, apply_);

    // Any cuts are already made by now, so status 1 from here means only that the report was not
    // saved; the takes stay cut.
    try {
        kv::fs::atomic_write(S.REPORT, text::join("\n", report.lines) + "\n");
    } catch (const std::system_error& e) {
        error_line("the report could not be written to " + S.REPORT + " (" + e.code().message() + ")");
        return 1;
    }
    log("\n  report -> " + S.REPORT);
    return 0;
}

}  // namespace submend
