/*
 * Runs the whole pass over an episode: it splits the script into chunks, records the takes that
 * are missing or out of date, has the transcriber hear them, cuts or records again what fails, and
 * joins the takes into one master with subtitles and a report. run() fixes the order, because
 * start() fills the chunks and paths that later steps index by chunk number. Per-chunk maps carry
 * what was heard, scored and repaired from step to step, and `changed` tells the last step that a
 * new join is due. The engine connection is opened on demand and dropped when the engine is closed
 * to free the card.
 */
#include "toolkit/voicetake/main/pass.h"

#include <fmt/format.h>
#include <fmt/printf.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "common/episode_files.h"
#include "common/fs.h"
#include "common/proc.h"
#include "common/text.h"
#include "common/wav.h"
#include "toolkit/common/card.h"
#include "toolkit/common/cleanup.h"
#include "toolkit/common/compare.h"
#include "toolkit/common/hold.h"
#include "toolkit/common/language.h"
#include "toolkit/common/log.h"
#include "toolkit/common/settings.h"
#include "toolkit/common/takes.h"
#include "toolkit/linguist/linguist.h"
#include "toolkit/submend/settings.h"
#include "toolkit/voicetake/checks.h"
#include "toolkit/voicetake/engine.h"
#include "toolkit/voicetake/whisper.h"

namespace voicetake {
namespace {

namespace text = kv::text;
using toolkit::log;

constexpr const char* RULE = "============================================================";

std::string cut(std::string_view s, std::int64_t n) { return text::slice(s, 0, n); }
std::string dec2(double v) { return fmt::sprintf("%.2f", v); }
std::string error_text(const std::exception& e, std::int64_t n) { return cut(e.what(), n); }

// The temperature falls as rounds fail: 0.8 after rounds 1 and 2, 0.75 after round 3, 0.7 after
// round 4, then 0.65. No recording follows the last round, so with MAX_ROUNDS at 4 the values used
// are 0.8, 0.8 and 0.75.
double temperature_of(int rnd) {
    if (rnd <= 2) return 0.8;
    if (rnd == 3) return 0.75;
    if (rnd == 4) return 0.7;
    return 0.65;
}

// Gives the similarity for a log line, or "?" for a chunk not judged yet. The pair's second half,
// the length ratio, is not shown.
std::string score_text(const std::map<int, std::pair<double, double>>& scores, int i) {
    const auto it = scores.find(i);
    return it == scores.end() ? "?" : text::float_str(it->second.first);
}

// A chunk without a score is passed on to the best-take functions as absent, not as a score of 0.
std::optional<double> score_of(const std::map<int, std::pair<double, double>>& scores, int i) {
    const auto it = scores.find(i);
    if (it == scores.end()) return std::nullopt;
    return it->second.first;
}

// Looks a chunk up without adding an entry, which operator[] would do, so asking about a chunk
// leaves the map as it was.
template <class M>
typename M::mapped_type get_or(const M& m, int i, typename M::mapped_type fallback) {
    const auto it = m.find(i);
    return it == m.end() ? fallback : it->second;
}

// The episode's number for advice, "N" where the folder does not tell.
std::string episode_number_text() {
    const int number = toolkit::hold::episode_number(toolkit::settings::program_dir());
    return number > 0 ? std::to_string(number) : std::string("N");
}

// Throws the three-part stop: what happened, why, and what to do next. main catches it separately
// from the plain Stop thrown when the engine does not respond.
[[noreturn]] void three_line(const std::string& what, const std::string& why, const std::string& next) {
    throw toolkit::cleanup::Stop(what, why, next);
}

}  // namespace

// Flushes after each line, so progress shows at once even when the output goes to a pipe or a
// file.
void say(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Chunks are counted from 0 inside and from 1 for the reader: index 0 is shown as "001".
std::string num3(int i) { return fmt::format("{:03d}", i + 1); }
// Names the files of a chunk, so the take 01.wav and the subtitles 01.srt belong to index 0. Two
// digits are the least, not the most: index 99 gives "100".
std::string num2(int i) { return fmt::format("{:02d}", i + 1); }

Pass::Pass(const Settings& settings, RepairLoad repair, PassTimes t)
    : S(settings), R(std::move(repair.branch)), import_error(std::move(repair.error)), times(t),
      rng_(std::random_device{}()) {}

// Both ends can be drawn, and the upper one still fits a signed 32-bit integer.
std::int64_t Pass::seed() { return std::uniform_int_distribution<std::int64_t>(1, 2000000000)(rng_); }

fs::path Pass::srt_of(int i) const { return S.SRT_DIR / (num2(i) + ".srt"); }

// ---- the engine and the card ----

toolkit::TTS25Client& Pass::ensure_client() {
    // The connection is kept until step_aside or stop() closes the engine. The next call after
    // that goes through the whole start again.
    if (conn) return *conn;
    card_point();
    // The result of the start is not needed: whether this run started the engine or someone else
    // is doing so, the wait that follows decides.
    if (!server_answers(S.SERVER, 3.0)) start_engine_for_repairs(S.SERVER);
    if (!wait_for_server(S.SERVER, times.engine_wait_minutes))
        throw Stop({"ERROR: the speech engine is not responding at " + S.SERVER,
                    "  Start it (launch_tts.sh " + std::to_string(engine_port(S.SERVER)) +
                        " in the install folder; episode verify " + episode_number_text() +
                        " starts it for you), then run this again."});
    log("Connecting to the speech engine...");
    toolkit::Voice voice{S.VOICE_REF, S.VOICE_PARAMS, S.CHUNK_PARAMS};
    toolkit::TTS25Client client(S.SERVER, voice);
    // An engine that answers may still be loading, so that is waited for as well. `conn` is set
    // only afterwards; if the wait throws, the next call begins afresh.
    client.wait_loaded(times.engine_wait_minutes);
    conn = std::move(client);
    return *conn;
}

// Closes the engine before the transcriber listens, and only where ensure_client can bring it
// back: on this machine and with a launcher present. Where a condition fails, the engine keeps
// running and the check goes on beside it.
void Pass::step_aside(const std::string& why) {
    if (!STEP_ASIDE || !is_loopback(S.SERVER)) return;
    if (!launcher_there(S.LAUNCHER)) return;
    if (!server_answers(S.SERVER, 1.0)) return;
    if (!shutdown_engine_at(S.SERVER)) return;
    conn.reset();
    log("  the speech engine stepped aside for " + why);
}

// Tells whether the engine is off this machine's card. An engine elsewhere, or none answering,
// counts as off it already; one that could not be started again is left running and gives false.
// Unlike step_aside it does not look at STEP_ASIDE.
bool Pass::stop() {
    if (!is_loopback(S.SERVER)) return true;
    if (!server_answers(S.SERVER, 1.0)) return true;
    if (!launcher_there(S.LAUNCHER)) return false;
    if (!shutdown_engine_at(S.SERVER)) return false;
    conn.reset();
    return true;
}

// Offers the card's scheduler a moment to pause this run, with stop() as the means to free the
// card. The engine may be gone afterwards, so code that needs it must call ensure_client after
// this and not before.
bool Pass::card_point() {
    return toolkit::card::card_turn("voice", [this]() -> std::optional<bool> { return stop(); });
}

// ---- start and the recording pass ----

void Pass::start() {
    say(RULE);
    say("  KORVANE - Generate + Verify + Auto-Correct (resume-safe)");
    say(RULE);
    // Both files are checked before any work starts, so a missing one is reported without a
    // recording made.
    for (const auto& [label, path] : {std::pair<std::string, fs::path>{"voice", S.VOICE_REF}, {"script", S.SCRIPT_TXT}})
        if (!kv::fs::exists(path)) throw Stop({"ERROR: " + label + " not found: " + path.string()});
    kv::fs::ensure_dir(S.OUTPUT_DIR);

    // The transcriber is looked for before recording begins, as no take could be checked without
    // it.
    const auto found = find_whisper();
    if (!found)
        throw Stop({"ERROR: could not find faster-whisper-xxl, so nothing can be checked.",
                    "  why : it is not at " +
                        (S.WHISPER_XXL_PATH.empty() ? std::string("(no path stamped or configured)")
                                                    : S.WHISPER_XXL_PATH) +
                        " and not on PATH.",
                    "  next: set transcribe.exe in config.json to your faster-whisper-xxl and run  episode build N",
                    "        so the path is stamped in, or set EPISODE_WHISPER to it."});
    whisper_exe = *found;
    log("Whisper: " + whisper_exe.string());

    std::string why;
    const auto script = kv::fs::read_bytes(S.SCRIPT_TXT, &why);
    if (!script) throw std::runtime_error("the script could not be read: " + why);
    const std::string text = toolkit::takes::script_text(S.SCRIPT_TXT, *script);
    if (auto stop = toolkit::takes::control_character_stop(S.SCRIPT_TXT, text)) throw *stop;
    // From here on the position in `chunks` is the chunk's identity: paths, subtitles and all the
    // per-chunk maps use the same index.
    chunks = submend::split_chunks(text);
    n = static_cast<int>(chunks.size());
    log(std::to_string(n) + " chunks.");
    paths.clear();
    for (int i = 0; i < n; ++i) paths.push_back(S.OUTPUT_DIR / (num2(i) + ".wav"));

    std::error_code ec;
    // Subtitles of an earlier run are removed, so that what is found here later describes this
    // run's takes.
    if (fs::is_directory(S.SRT_DIR, ec)) fs::remove_all(S.SRT_DIR, ec);
    fs::create_directories(S.SRT_DIR, ec);

    conn.reset();
    STEP_ASIDE = step_aside_wanted();
    if (STEP_ASIDE) {
        const double gib = card_gib();
        // Names the card when its size is known and below the limit, and the environment setting
        // otherwise.
        const std::string head = gib > 0 && gib < S.STEP_ASIDE_BELOW_GIB ? fmt::sprintf("the card has %.0f GB: ", gib)
                                                                          : "EPISODE_STEP_ASIDE is on: ";
        log(head + "the speech engine steps aside while the transcriber listens");
    }
    changed = false;
    made = skipped = 0;
}

void Pass::record_pass() {
    for (int i = 0; i < n; ++i) {
        // The softened text is what the engine is given and what the sidecar holds, so the
        // comparison below must use it and not the chunk as written.
        const std::string want = toolkit::takes::soften_for_tts(chunks[i]);
        const auto unreadable =
            toolkit::takes::wav_ok(paths[i]) ? toolkit::takes::unreadable_take(paths[i]) : std::nullopt;
        if (unreadable) log(fmt::format("[{}/{}] {} - recording it again", num3(i), n, *unreadable));
        if (toolkit::takes::wav_ok(paths[i]) && !unreadable) {
            // A readable take with no sidecar is adopted as it is and given one, so a later change
            // to its script text will be noticed. Its words are not compared here; the verify
            // rounds judge them.
            const auto side = toolkit::takes::read_sidecar(paths[i]);
            if (!side) {
                toolkit::takes::write_sidecar(paths[i], want);
                ++skipped;
                continue;
            }
            // An equal text means that an earlier run made this take, and it is kept. With any
            // other text the code falls through and records the chunk again.
            if (*side == want) {
                ++skipped;
                continue;
            }
        }
        card_point();
        const auto t0 = std::chrono::steady_clock::now();
        auto& client = ensure_client();
        toolkit::takes::TakeSetup setup;
        setup.ffmpeg = S.FFMPEG;
        setup.retry_pause_s = times.retry_pause_s;
        // A chunk that cannot be recorded does not end the run. It is left without counting as a
        // change, and the first verify round judges whatever is there.
        if (!toolkit::takes::make_clip_retry(client, want, paths[i], toolkit::takes::TRIES, {}, setup)) {
            log(fmt::format("[{}/{}] server kept failing - skipping for now; the verify pass below will retry it",
                            num3(i), n));
            continue;
        }
        changed = true;
        ++made;
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        log(fmt::format("[{}/{}] generated ({}s)", num3(i), n, static_cast<long>(text::round_half_even(secs))));
    }
    log(fmt::format("generation: {} made, {} already correct (skipped).{}", made, skipped,
                    made == 0 ? " nothing needed generating." : ""));
}

// ---- judging ----

std::pair<bool, std::optional<submend::Diagnosis>> Pass::evaluate(int i, const std::string& hyp) {
    const std::string& ref = chunks[i];
    // Kept for the edge check, the best-take notes and the final log, which all ask later what was
    // heard in this chunk.
    heard[i] = hyp;
    const auto sim = toolkit::compare::similarity(ref, hyp);
    // The stored scores are rounded, but the test below uses the exact ones. With a threshold of
    // 0.85, a similarity of 0.8496 is shown as 0.85 and still fails.
    scores[i] = {text::round_half_even(sim.score, 3), text::round_half_even(sim.length_ratio, 3)};
    const auto [gib, gtext] = gibberish_insert(ref, hyp);
    const auto [dup, dtext] = dup_phrase(ref, hyp);
    const auto [sil, ssec] = long_silence(paths[i]);
    const bool legacy_ok =
        sim.score >= S.SIM_THRESHOLD && sim.length_ratio >= S.MINLEN_RATIO && !gib && !dup && !sil;
    std::vector<std::string> why;
    if (sim.score < S.SIM_THRESHOLD || sim.length_ratio < S.MINLEN_RATIO)
        why.push_back(fmt::sprintf("sim=%.3f len=%.3f", sim.score, sim.length_ratio));
    if (gib) why.push_back("GIBBERISH '" + gtext + "'");
    if (dup) why.push_back("DUPLICATE phrase '" + dtext + "'");
    if (sil) why.push_back(fmt::sprintf("DEAD AIR %.1fs (waveform)", ssec));
    std::optional<submend::Diagnosis> d;
    // The branch may be there without this function, so both are tested. The chunk's repair count
    // goes along, since the verdict may depend on how often it has been cut already.
    if (R && R->diagnose) {
        try {
            d = R->diagnose(ref, srt_of(i), paths[i], get_or(repairs, i, 0));
        } catch (const std::exception& e) {
            log(fmt::format("    chunk {} repair-branch classifier errored ({}) - treating it as regenerate-or-pass "
                            "for this round",
                            num3(i), error_text(e, 90)));
            // With no diagnosis the verdict rests on the text and silence checks alone, so such a
            // chunk can pass or be recorded again but not be cut.
            d.reset();
        }
    }
    if (d) {
        faults_of[i] = d->fault_str();
        if (d->verdict != "PASS") why.insert(why.end(), d->reasons.begin(), d->reasons.end());
    }
    // Both sides must agree: a take that satisfies the word and silence checks still fails when
    // the diagnosis says CUT or REGENERATE.
    const bool ok = legacy_ok && (!d || d->verdict == "PASS");
    // Written on a pass too, where it is empty, so a reason from an earlier round does not outlive
    // the fault.
    fail_why[i] = text::join("; ", why);
    return {ok, std::move(d)};
}

// Gives the heard text keyed by the path of each WAV. The card's pause point is handed in as a
// callback for the batch to use.
std::map<std::string, std::string> Pass::hear(const std::vector<fs::path>& wavs, const fs::path& out_dir,
                                              bool quiet) {
    return whisper_batch(whisper_exe, wavs, out_dir, quiet, [this] { card_point(); });
}

// ---- the rounds ----

void Pass::rounds() {
    // Round 1 hears every chunk, kept takes included; later rounds hear only those that failed the
    // one before.
    std::vector<int> todo;
    for (int i = 0; i < n; ++i) todo.push_back(i);
    for (int rnd = 1; rnd <= S.MAX_ROUNDS; ++rnd) {
        log(fmt::format("--- verify pass {}: checking {} clip(s) with Whisper ---", rnd, todo.size()));
        std::vector<int> still_bad;
        hear_round(todo, rnd, still_bad);
        if (still_bad.empty()) break;
        // Nothing is recorded after the last round, because no check would follow. MAX_ROUNDS at 4
        // therefore means up to four checks and three new recordings, and accept() deals with what
        // is left.
        if (rnd < S.MAX_ROUNDS) record_again(still_bad, rnd);
        todo = still_bad;
    }
}

void Pass::hear_round(std::vector<int>& todo, int rnd, std::vector<int>& still_bad) {
    (void)rnd;
    step_aside("the check");
    std::vector<fs::path> wavs;
    for (int i : todo) wavs.push_back(paths[i]);
    const auto trans = hear(wavs, S.SRT_DIR, false);
    // A take the transcriber returned nothing for is judged as empty text and not skipped.
    const auto said = [](const std::map<std::string, std::string>& t, const fs::path& p) {
        const auto it = t.find(p.string());
        return it == t.end() ? std::string() : it->second;
    };
    std::vector<int> recut;
    const toolkit::Language& lang = toolkit::language();
    for (int i : todo) {
        const std::string hyp = said(trans, paths[i]);
        auto [ok, d] = evaluate(i, hyp);
        if (ok) {
            passed[i] = true;
            continue;
        }
        // Such a take is neither passed nor added to still_bad: another recording would be as hard
        // to hear. It leaves the rounds here and reaches accept() as a chunk that did not pass.
        if (lang.other && linguist::unheard(hyp, chunks[i], lang.lang)) {
            fail_why[i] = "the check could not hear this short take (it wrote a phrase it makes up) - listen to it once";
            log(fmt::format("    chunk {}: the check could not hear it - kept as it is, not said again", num3(i)));
            continue;
        }
        // A cut is tried only for the verdict CUT. When it throws or returns nothing, the chunk
        // drops to still_bad below and is recorded again.
        if (d && d->verdict == "CUT" && R && R->apply_repair) {
            std::optional<submend::RepairResult> r;
            try {
                r = R->apply_repair(paths[i], *d, srt_of(i));
            } catch (const std::exception& e) {
                log(fmt::format("    chunk {} repair failed to write ({}) -> regenerating", num3(i), error_text(e, 90)));
                r.reset();
            }
            if (r) {
                repairs[i] += 1;
                cut_extra[i] += r->extra_s;
                cut_gap[i] += r->gap_s;
                // try_emplace keeps the first value, while the next line overwrites. After two
                // cuts, 9.0 s to 8.5 s and 8.5 s to 8.2 s, the pair reads 9.0 before and 8.2
                // after.
                speech_pre.try_emplace(i, r->speech_before);
                speech_post[i] = r->speech_after;
                changed = true;
                log(fmt::format("    chunk {} REPAIRED (not regenerated): cut {} span(s), {}s EXTRA + {}s GAP, {}s -> "
                                "{}s, speech {}s -> {}s",
                                num3(i), r->n_cuts, dec2(r->extra_s), dec2(r->gap_s), dec2(r->dur_before),
                                dec2(r->dur_after), dec2(r->speech_before), dec2(r->speech_after)));
                // The cut take has no verdict yet. It waits in `recut` until it has been heard
                // again, outside both `passed` and still_bad.
                recut.push_back(i);
                continue;
            }
        }
        still_bad.push_back(i);
    }

    // Runs after the verdicts and before the second listening, so takes cut at their edges are
    // heard in the same batch as the others in `recut`.
    if (S.EDGE_SOUNDS && R && R->edge_sounds) edge_step(todo, still_bad, recut);

    if (!recut.empty()) {
        log(fmt::format("    re-transcribing {} repaired chunk(s) - their SRTs describe the audio as it was BEFORE "
                        "the cut",
                        recut.size()));
        step_aside("the check after the cut");
        std::vector<fs::path> again;
        for (int i : recut) again.push_back(paths[i]);
        const auto trans_cut = hear(again, S.SRT_DIR, false);
        for (int i : recut) {
            // Replaces the scores, heard text and reasons of the uncut take. The repair count
            // passed on now includes the cut just made.
            const auto [ok, d] = evaluate(i, said(trans_cut, paths[i]));
            if (ok) {
                passed[i] = true;
                log(fmt::format("    chunk {} PASSES after the cut - no regeneration needed", num3(i)));
            } else {
                log(fmt::format("    chunk {} still fails after the cut ({}) -> falling back to regeneration", num3(i),
                                cut(fail_why[i], 90)));
                // A chunk that still fails is not cut a second time in this round; it joins those
                // to be recorded again.
                still_bad.push_back(i);
            }
        }
    }

    for (int i : still_bad) {
        const auto w = fail_why.find(i);
        if (w == fail_why.end() || w->second.empty()) continue;
        const auto f = faults_of.find(i);
        log(fmt::format("    chunk {} [{}] {} -> regenerating", num3(i), f == faults_of.end() ? "?" : f->second,
                        cut(w->second, 150)));
    }
    // Entries can hold false, because the edge step withdraws a pass, so the values are counted
    // and not the size of the map.
    const auto p = std::count_if(passed.begin(), passed.end(), [](const auto& e) { return e.second; });
    const auto c = std::count_if(repairs.begin(), repairs.end(), [](const auto& e) { return e.second > 0; });
    log(fmt::format("    passed {}/{}, repaired by cutting: {}, still weak: {}", p, n, c, still_bad.size()));
}

// Tests whether a short sound at a take's start or end is a word: a copy without it is written and
// heard, and the sound is cut from the take only if the copy does at least as well. Chunks cut
// here move to `recut`, which the caller then hears again.
void Pass::edge_step(const std::vector<int>& todo, std::vector<int>& still_bad, std::vector<int>& recut) {
    struct Planned {
        double a, b;
        std::string where;
        fs::path copy;
    };
    std::vector<std::pair<int, std::vector<Planned>>> plan;
    const auto in = [](const std::vector<int>& v, int i) { return std::find(v.begin(), v.end(), i) != v.end(); };
    for (int i : todo) {
        // A take already cut in this round is passed over, since its heard text describes the
        // audio before the cut.
        if (in(recut, i)) continue;
        // Leaves out a take that neither passed nor failed, which is one the check could not hear.
        if (!get_or(passed, i, false) && !in(still_bad, i)) continue;
        std::vector<Planned> list;
        try {
            // Size and change time stand for the version of a take. The same version is not
            // measured twice over the rounds, while a newly recorded take is. The entry is made
            // before measuring, so a failed measurement is not repeated on the same file either.
            const std::pair<std::uintmax_t, double> version{fs::file_size(paths[i]), kv::fs::mtime(paths[i])};
            const auto seen = edge_seen.find(i);
            if (seen != edge_seen.end() && seen->second == version) continue;
            edge_seen[i] = version;
            const auto sounds = R->edge_sounds(paths[i], chunks[i], toolkit::language().lang);
            for (std::size_t k = 0; k < sounds.size(); ++k) {
                // One copy for each sound: the second sound of chunk 3 goes to "03_1.wav".
                const fs::path copy = S.EDGE_DIR / fmt::format("{:02d}_{}.wav", i + 1, k);
                const fs::path made_copy = R->write_without(paths[i], {sounds[k].start, sounds[k].end}, copy);
                list.push_back({sounds[k].start, sounds[k].end, sounds[k].where, made_copy});
            }
        } catch (const std::exception& e) {
            // Copies made before the error stay in the list and are still heard.
            log(fmt::format("    chunk {}: its edges could not be measured ({})", num3(i), error_text(e, 80)));
        }
        if (!list.empty()) plan.emplace_back(i, std::move(list));
    }
    if (plan.empty()) return;
    log(fmt::format("    listening to {} take(s) without the short sound at their start or end", plan.size()));
    step_aside("the check of the edges");
    std::vector<fs::path> copies;
    for (const auto& [i, list] : plan)
        for (const auto& e : list) copies.push_back(e.copy);
    // The copies' subtitles go to their own folder, so they do not mix with those of the takes.
    const auto trans2 = hear(copies, S.EDGE_DIR, true);
    for (const auto& [i, list] : plan) {
        const double whole = toolkit::compare::similarity(chunks[i], get_or(heard, i, std::string())).score;
        submend::Diagnosis d;
        std::vector<std::string> whys;
        for (const auto& e : list) {
            const auto it = trans2.find(e.copy.string());
            const auto r = toolkit::compare::similarity(chunks[i], it == trans2.end() ? std::string() : it->second);
            // The copy must score no worse than the whole take and also meet both limits. If the
            // whole take scored 0.94, a copy at 0.96 that meets them has its sound cut; a copy at
            // 0.93 shows that something of the script was lost, and the sound stays.
            if (r.score >= whole && r.score >= S.SIM_THRESHOLD && r.length_ratio >= S.MINLEN_RATIO) {
                std::string why = "a sound " + e.where + " that is no word of the script";
                // The times are those of the whole take, as each copy lacked just one sound, so
                // cuts at both ends can go into a single repair.
                d.cuts.emplace_back(e.a, e.b, std::string(submend::EXTRA), why);
                whys.push_back(std::move(why));
            }
        }
        if (d.cuts.empty() || !R->apply_repair) continue;
        std::optional<submend::RepairResult> r;
        try {
            r = R->apply_repair(paths[i], d, srt_of(i));
        } catch (const std::exception& e) {
            log(fmt::format("    chunk {}: the sound at its edge could not be cut ({})", num3(i), error_text(e, 80)));
            r.reset();
        }
        if (!r) continue;
        repairs[i] += 1;
        cut_extra[i] += r->extra_s;
        speech_pre.try_emplace(i, r->speech_before);
        speech_post[i] = r->speech_after;
        changed = true;
        // A pass earned before the cut no longer holds for the new audio and is withdrawn until
        // the take has been heard again.
        passed[i] = false;
        // The chunk must leave still_bad as it enters `recut`; otherwise it would be recorded
        // again even if it passes after the cut.
        still_bad.erase(std::remove(still_bad.begin(), still_bad.end(), i), still_bad.end());
        recut.push_back(i);
        log(fmt::format("    chunk {} REPAIRED: cut {}s - {}", num3(i), dec2(r->extra_s), text::join("; ", whys)));
    }
}

void Pass::record_again(const std::vector<int>& still_bad, int rnd) {
    const double temp = temperature_of(rnd);
    for (int i : still_bad) {
        if (R && R->remember_best) {
            try {
                // Must come before the new recording, which writes to the same path. When the copy
                // is kept as the best so far, what was heard and scored is stored with it, so
                // accept() can put back both the audio and its description.
                if (R->remember_best(S.BEST_DIR, i, score_of(scores, i), paths[i], srt_of(i), best)) {
                    BestSaid b;
                    b.heard = get_or(heard, i, std::string());
                    b.fail_why = get_or(fail_why, i, std::string());
                    // Stays absent when the chunk has no fault text, so that restoring can remove
                    // a later one.
                    if (const auto f = faults_of.find(i); f != faults_of.end()) b.faults_of = f->second;
                    if (const auto s = scores.find(i); s != scores.end()) b.scores = s->second;
                    best_said[i] = std::move(b);
                }
            } catch (const std::exception& e) {
                log(fmt::format("    chunk {}: could not keep a copy of this take ({})", num3(i), error_text(e, 80)));
            }
        }
        card_point();
        log(fmt::format("    regenerating chunk {} (was sim={}, temp={})", num3(i), score_text(scores, i),
                        text::float_str(temp)));
        // Asked for inside the loop, since the pause point just above may have closed the engine.
        auto& client = ensure_client();
        toolkit::TakeRequest take;
        // A fresh seed and random sampling give the engine room to say the same text differently
        // from the take that failed.
        take.seed = seed();
        take.use_random = true;
        take.temperature = temp;
        toolkit::takes::TakeSetup setup;
        setup.ffmpeg = S.FFMPEG;
        setup.retry_pause_s = times.retry_pause_s;
        if (!toolkit::takes::make_clip_retry(client, toolkit::takes::soften_for_tts(chunks[i]), paths[i],
                                             toolkit::takes::TRIES, take, setup)) {
            log(fmt::format("    chunk {}: server kept failing - leaving it for the next round", num3(i)));
            // The count of new recordings goes up only for those that were made.
            continue;
        }
        changed = true;
        regens[i] += 1;
    }
}

// ---- after the rounds ----

void Pass::accept() {
    // Gathers every chunk without a pass: those that failed the last round and those the check
    // could not hear.
    review.clear();
    for (int i = 0; i < n; ++i)
        if (!get_or(passed, i, false)) review.push_back(i);
    accepted.clear();
    if (R && R->restore_best) {
        for (int i : review) {
            std::optional<double> got;
            const auto now = score_of(scores, i);
            try {
                // A value comes back only when an earlier take was put in place of the last one;
                // otherwise the last one stays, with its notes.
                got = R->restore_best(S.BEST_DIR, i, now, paths[i], srt_of(i), best);
            } catch (const std::exception& e) {
                log(fmt::format("    chunk {}: could not put its best take back ({})", num3(i), error_text(e, 80)));
                got.reset();
            }
            if (!got) continue;
            restored[i] = {*got, now};
            log(fmt::format("    chunk {}: kept its best take (sim={}) over the last one (sim={})", num3(i),
                            text::float_str(*got), now ? text::float_str(*now) : std::string("?")));
            // The notes must follow the audio. Without this, the log and the report would describe
            // the take just replaced. Values the best take did not have are erased, not left over.
            if (const auto b = best_said.find(i); b != best_said.end()) {
                heard[i] = b->second.heard;
                fail_why[i] = b->second.fail_why;
                if (b->second.faults_of) faults_of[i] = *b->second.faults_of;
                else faults_of.erase(i);
                if (b->second.scores) scores[i] = *b->second.scores;
                else scores.erase(i);
            }
        }
    }
    const std::vector<int> walk = review;
    for (int i : walk) {
        std::string note = "sim=" + score_text(scores, i);
        if (R && R->diagnose) {
            try {
                const auto dd = R->diagnose(chunks[i], srt_of(i), paths[i], get_or(repairs, i, 0));
                // Any cut the diagnosis offers is made here, whatever its verdict, unlike in the
                // rounds. No new listening follows, so the scores in the note are those from
                // before this cut.
                if (dd && !dd->cuts.empty() && R->apply_repair) {
                    if (const auto r = R->apply_repair(paths[i], *dd, srt_of(i))) {
                        repairs[i] += 1;
                        cut_extra[i] += r->extra_s;
                        cut_gap[i] += r->gap_s;
                        changed = true;
                        note += fmt::format("; cut {} span(s): {}s extra, {}s gap", r->n_cuts, dec2(r->extra_s),
                                            dec2(r->gap_s));
                    }
                }
            } catch (const std::exception& e) {
                note += "; the cut branch could not run on it (" + error_text(e, 60) + ")";
            }
        }
        accepted[i] = note;
        log(fmt::format("    chunk {} ACCEPTED on its best take after {} regenerations ({}) - the check heard: {}",
                        num3(i), S.MAX_ROUNDS - 1, note, cut(get_or(fail_why, i, std::string()), 120)));
    }
    // Each chunk has moved to `accepted`, with its note, so none is left waiting.
    review.clear();
}

void Pass::join_master(const fs::path& master) {
    log("Joining into " + std::string(kv::episode_files::FINAL_WAV) + "...");
    const fs::path list = S.OUTPUT_DIR / "_concat.txt";
    std::string lines;
    // Bare file names are enough, because ffmpeg resolves them against the folder of the list
    // file, which is where the takes are.
    for (const auto& p : paths) lines += "file '" + p.filename().string() + "'\n";
    kv::fs::atomic_write(list, lines);
    // The join is written beside the master and not over it, so a failed join leaves the old
    // master as it was.
    const fs::path joining = S.OUTPUT_DIR / "episode_final.joining.wav";
    std::error_code ec;
    // A leftover from an earlier run would otherwise satisfy the is_file test below.
    fs::remove(joining, ec);
    // "-c copy" joins the takes without encoding them again, which needs them to share one format.
    // "-safe 0" lets ffmpeg accept the file names as they are.
    const auto done = kv::proc::run(
        {S.FFMPEG, "-y", "-f", "concat", "-safe", "0", "-i", list.string(), "-c", "copy", joining.string()});
    fs::remove(list, ec);
    if (done.code != 0 || !kv::fs::is_file(joining)) {
        fs::remove(joining, ec);
        // Trailing line ends are stripped first, so the last piece is ffmpeg's closing message and
        // not an empty string.
        const auto out = text::split(text::rstrip(done.output), "\n");
        const std::string last = out.empty() ? std::string() : text::strip(out.back());
        three_line("the takes could not be joined into " + std::string(kv::episode_files::FINAL_WAV) + ".",
                   fmt::format("ffmpeg exited with status {}{}", done.code, last.empty() ? "" : ": " + last),
                   "check the takes in " + S.OUTPUT_DIR.string() +
                       ", then run this again - the master was left as "
                       "it was.");
    }
    // Both names are in one folder, so the finished file takes the master's place in a single
    // step.
    fs::rename(joining, master);
}

void Pass::final_subtitles(const fs::path& master) {
    log("Writing " + std::string(kv::episode_files::FINAL_SRT) + "...");
    card_point();
    // The transcriber is about to use the card again, so the engine is asked to step aside as
    // before each check.
    step_aside("the subtitles");
    const fs::path srt = S.OUTPUT_DIR / kv::episode_files::FINAL_SRT;
    std::error_code ec;
    // With the old subtitles gone, a file found after the run can only be a new one.
    fs::remove(srt, ec);
    std::vector<std::string> argv{whisper_exe.string(), master.string(), "--model", S.WHISPER_MODEL};
    argv.insert(argv.end(), S.WHISPER_ARGS.begin(), S.WHISPER_ARGS.end());
    argv.insert(argv.end(), S.FINAL_SRT_ARGS.begin(), S.FINAL_SRT_ARGS.end());
    argv.push_back("--output_dir");
    argv.push_back(S.OUTPUT_DIR.string());
    kv::proc::Options o;
    o.output = kv::proc::Output::Null;
    o.new_process_group = true;
    // Its process group is ended by the clean-up should the run be stopped while it listens.
    auto child = kv::proc::Child::start(argv, o);
    toolkit::cleanup::add_group(child.pid());
    const int code = child.wait();
    // Taken off the list once the process has ended, because the system may give its number to
    // another process.
    toolkit::cleanup::remove_group(child.pid());
    // The file decides and not the status: without it the run stops, while a status other than 0
    // with the file written is only logged.
    if (!kv::fs::is_file(srt))
        three_line(
            "the transcriber wrote no " + std::string(kv::episode_files::FINAL_SRT) +
                " for the joined master.",
            fmt::format("it exited with status {} and left no subtitles in {}.", code, S.OUTPUT_DIR.string()),
            "check the transcriber (EPISODE_WHISPER), then run this again.");
    if (code != 0)
        log(fmt::format("the transcriber exited with status {} but wrote {}", code,
                        kv::episode_files::FINAL_SRT));
    if (R && R->clean_srt_file) {
        const auto dropped = R->clean_srt_file(srt);
        if (!dropped.empty()) {
            std::vector<std::string> first;
            // The log shows at most three dropped cues, each cut short to 30.
            for (std::size_t k = 0; k < dropped.size() && k < 3; ++k) first.push_back(cut(dropped[k].text, 30));
            log(fmt::format("  {}: {} cue(s) of transcriber noise left the subtitles ({})",
                            kv::episode_files::FINAL_SRT, dropped.size(), text::join("; ", first)));
        }
    }
}

bool Pass::master_current(const fs::path& master) const {
    // A master the reader cannot read, or shorter than the takes it joins (cut short, or of zero length), is no
    // master; a take newer than it (recorded again, or touched) is a change it does not hold yet.
    const double made = kv::fs::mtime(master);
    // One newer take is enough to make the master out of date. The grace keeps small differences
    // between file times from forcing a join.
    for (const auto& p : paths)
        if (kv::fs::mtime(p) > made + MASTER_MTIME_GRACE) return false;
    return kv::wav::joins(master, paths);
}

void Pass::join_and_finish() {
    const fs::path master = S.OUTPUT_DIR / kv::episode_files::FINAL_WAV;
    const fs::path srt = S.OUTPUT_DIR / kv::episode_files::FINAL_SRT;
    // The master is looked at only when this run changed nothing. That catches a run stopped
    // between recording and joining, whose takes are newer than the master.
    if (changed || !master_current(master)) {
        join_master(master);
        // The report of an earlier run describes the master just replaced: it must not stand for this one
        // should the run stop before its own report.
        std::error_code ec;
        fs::remove(S.OUTPUT_DIR / kv::episode_files::VERIFY_REPORT, ec);
        final_subtitles(master);
    } else {
        log("Nothing changed and " + std::string(kv::episode_files::FINAL_WAV) +
            " already exists - keeping the current master.");
    }
    // Done for a kept master too, so its subtitles are also brought to the script's words.
    if (R && R->script_srt_file && kv::fs::exists(srt)) {
        const toolkit::Language& l = toolkit::language();
        // The chunks are put back together with the language's own separator, which need not be a
        // space.
        const std::string joiner = l.other ? linguist::sep(l.lang) : " ";
        try {
            const auto got = R->script_srt_file(srt, text::join(joiner, chunks));
            if (got && !got->empty()) {
                std::vector<std::string> first;
                for (std::size_t k = 0; k < got->size() && k < 2; ++k)
                    first.push_back(cut((*got)[k].first, 24) + " -> " + cut((*got)[k].second, 24));
                log(fmt::format("  {}: {} cue(s) now say the script's words ({})",
                                kv::episode_files::FINAL_SRT, got->size(), text::join("; ", first)));
            }
        } catch (const std::exception& e) {
            // A failure here is logged and the run goes on to the report, as the audio is already
            // finished.
            log("  " + std::string(kv::episode_files::FINAL_SRT) +
                ": the script's words could not be put in (" + error_text(e, 80) + ")");
        }
    }
    write_report();
    // Does nothing when this run has no started engine left. Closing it here frees the card before
    // the summary is printed.
    close_engine_for_repairs();

    say(RULE);
    say("  DONE. -> " + master.string());
    say("  SRT   -> " + srt.string());
    say("  Report-> " + (S.OUTPUT_DIR / kv::episode_files::VERIFY_REPORT).string());
    say("  Proof -> " + S.SRT_DIR.string() + "  (one .srt per chunk - open in any subtitle editor)");
    // An empty map means that every chunk has a pass, since accept() enters each one that lacks
    // it.
    if (!accepted.empty()) {
        std::vector<std::string> nums;
        for (const auto& [i, note] : accepted) nums.push_back(num3(i));
        say(fmt::format("  {} chunk(s) carry their best take after {} regenerations, not a pass: {} - the report "
                        "names the words in doubt.",
                        accepted.size(), S.MAX_ROUNDS - 1, text::join(", ", nums)));
    } else {
        say("  Every chunk passed all five checks - similarity, duplicate phrase,");
        say("  gibberish, dead air, and the SRT-vs-script alignment. Clean master.");
    }
    int cut_chunks = 0;
    double extra = 0, gap = 0;
    // Counts chunks and not cuts: a chunk repaired twice adds one here, while its seconds from
    // both cuts are in the sums below.
    for (const auto& [i, r] : repairs) cut_chunks += r > 0 ? 1 : 0;
    for (const auto& [i, v] : cut_extra) extra += v;
    for (const auto& [i, v] : cut_gap) gap += v;
    if (cut_chunks > 0)
        say(fmt::format("  Repair branch: {} chunk(s) fixed by CUTTING ({}s EXTRA + {}s GAP) instead of re-rolling "
                        "them.",
                        cut_chunks, dec2(extra), dec2(gap)));
    say(RULE);
}

int Pass::run() {
    start();
    record_pass();
    // Without the branch the rounds still run, on the text and silence checks alone, and failed
    // chunks are recorded again.
    if (!R) {
        log("*** WARNING: submend could not be imported (" + cut(import_error, 90) + ").");
        log("*** THE REPAIR BRANCH IS OFF. Every fault will be regenerated instead of cut.");
        log("*** Copy submend back into this episode folder and run again.");
    }
    rounds();
    accept();
    join_and_finish();
    // Chunks accepted without a pass do not change the status; what stops the run leaves as an
    // exception and gets its status in main.
    return 0;
}

}  // namespace voicetake
