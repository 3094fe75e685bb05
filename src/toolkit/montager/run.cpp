/*
 * Drives one film from narration to finished file, with the Timeline as the state that planning
 * and reporting share. Clips are measured and probed first, then a cut list is planned from the
 * subtitle cues, or by chunks when there are none. The cut list goes to the shot list and its
 * verdict before any encoding, and a nonzero verdict ends the run there. Encoding and finishing
 * come last, guarded so that a failure restores the earlier shot list and report.
 */
#include "toolkit/montager/run.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/printf.h>

#include "common/episode_files.h"
#include "common/fs.h"
#include "common/text.h"
#include "toolkit/common/cleanup.h"
#include "toolkit/montager/encode.h"
#include "toolkit/montager/finish.h"
#include "toolkit/montager/internal.h"
#include "toolkit/montager/timeline.h"

namespace montager {
namespace fs = std::filesystem;
using detail::say;

namespace {

const std::string RULE(60, '=');
constexpr std::size_t SILENT_SHOWN = 12;
constexpr std::int64_t NAME_CUT = 32;

void report_block(const Timeline& t, const std::string& enc, const std::string& ffmpeg) {
    say(RULE);
    if (enc == "av1_nvenc") {
        say("  ENCODER: av1_nvenc 10-bit  (GPU / NVENC, p010le, cq26 -> MKV)");
    } else if (enc == "h264_nvenc") {
        say("  ENCODER: h264_nvenc 8-bit  (GPU / NVENC)  <-- av1_nvenc not found, using H.264");
    } else {
        say("  ENCODER: libx264  (CPU)  <-- WARNING: no NVENC-capable ffmpeg found.");
        say("  The GPU will NOT be used. ffmpeg tried: " + ffmpeg);
    }
    say("  ffmpeg : " + ffmpeg);
    const auto n = static_cast<long long>(t.allclips.size());
    say(fmt::sprintf("  clips  : %d total | %d/%d creatures have their own footage", n, t.n_with, t.cards));
    // Left out when no clip is clean and all are unmeasured, since the line would then tell
    // nothing.
    if (t.n_clean != 0 || t.n_unm < n)
        say(fmt::sprintf("  graded : %d clean by the rules | %d refused | %d unmeasured  (the clips stage's grade; a "
                         "refused clip never plays while a clean one exists)",
                         t.n_clean, t.refused, t.n_unm));
    // Whole minutes and whole seconds, both rounded down: 125.7 seconds prints as 2m5s.
    const double minutes = std::floor(t.total / 60.0);
    say(fmt::sprintf("  audio  : %dm%ds", static_cast<long long>(minutes),
                     static_cast<long long>(std::fmod(t.total, 60.0))));
    say(RULE);
}

// Python's list repr of the terms, "(none)" for none.
std::string terms_text(const std::map<CardIndex, std::vector<std::string>>& terms_of, CardIndex idx) {
    const auto it = terms_of.find(idx);
    if (it == terms_of.end() || it->second.empty()) return "(none)";
    std::vector<std::string> parts;
    for (const std::string& term : it->second) parts.push_back(kv::text::repr(term));
    return "[" + kv::text::join(", ", parts) + "]";
}

// Cuts the name to 32 and then pads it to 32, so the terms after it line up; a name of length 10
// gets 22 spaces. The length comes from kv::text::len, the same library that does the cutting, not
// from the byte count.
std::string padded_name(const Json& row) {
    const Json* name = kv::json::member(&row, "name");
    std::string n = kv::text::slice(name && name->is_string() ? name->get<std::string>() : detail::as_text(name ? *name : Json()), 0, NAME_CUT);
    const std::size_t len = kv::text::len(n);
    if (len < static_cast<std::size_t>(NAME_CUT)) n.append(static_cast<std::size_t>(NAME_CUT) - len, ' ');
    return n;
}

}  // namespace

// Answers 1 when the narration, the clips or the cards are lacking, the verdict's code when that
// is not zero, and otherwise what finish returns.
int run() {
    Module& m = mod();
    std::error_code ec;
    // 1. The narration.
    if (!fs::exists(m.AUDIO, ec)) {
        say("Run run_full.sh first (missing " + m.AUDIO + " )");
        return 1;
    }
    film_turn();
    _init_encoder();

    Timeline t;
    // The pools are probed before the emptiness test, and classify and anchor run after it, so
    // they start with at least one clip.
    t.measure();
    t.probe_pools();
    if (t.allclips.empty()) {
        say("No clips found in " + m.CLIPS + " - run stockreel first.");
        return 1;
    }
    t.classify();
    t.anchor();

    // FFMPEG and, further down, ENC are read without a test, so both must have been set before
    // this point.
    const std::string ffmpeg = *m.FFMPEG;
    if (!_ff_ok(ffmpeg))
        throw toolkit::cleanup::Stop(
            "ffmpeg is not available, so the video cannot be assembled.",
            "it is not at the stamped / configured path, EPISODE_FFMPEG is not set, no config.json above this folder "
            "names it, and it is not on PATH (tried: " + ffmpeg + ").",
            "run  kv_install  (it installs ffmpeg with apt-get and writes its path into the settings), then run "
            "this again.");
    const std::string enc = *m.ENC;
    report_block(t, enc, ffmpeg);

    const std::vector<Cue> cues = all_cues(t.starts, t.scale);
    // Stays unset on the chunk route, and the shot list then writes said_names_card as null
    // instead of false.
    std::optional<std::vector<MaybeCard>> named;
    CutList segs;
    std::function<std::string(double)> zone_at = [&t](double tt) { return t.zone_at(tt); };
    std::function<std::string(CardIndex)> cls_of = [&t](CardIndex i) { return t.cls_of(i); };
    if (!cues.empty()) {
        // The build gives every chunk a card: a plan without cards is broken, and scenery alone would hide it.
        if (t.rows().empty()) {
            say("No cards in visual_map.json - run the build step first.");
            return 1;
        }
        const SubjectTrack track =
            subject_track(cues, [&t](double tt) { return t.baseline(tt); }, t.base_anchor);
        // Runs parallel to the cues: the shot list looks up the card of cue 5 at index 5, so
        // neither list may be filtered or reordered alone.
        named = track.named;
        const std::optional<SentenceTiming> timing = _sentence_at_of(cues);
        PlanOptions o;
        o.anyclips = &t.anyclips;
        o.cls_of = cls_of;
        o.chunk_at = [&t](double tt) { return t.chunk_at(tt); };
        // Points into the local timing, which must therefore outlive the planning call; null tells
        // the planner that there is no sentence timing.
        o.sentence_at = timing ? &*timing : nullptr;
        o.subjects = &_subjects();
        o.shown_of = [](const std::string& clip) { return _clip_shows(clip); };
        segs = plan_from_cues(track.track, t.total, t.cpool, t.tpool, t.allclips, zone_at, o);
        const CueTally tally = tally_cues(track.named);
        std::vector<const Json*> silent;
        // Collects the cards that no cue hit, as pointers into the rows, so the rows must stay in
        // place until the note is printed.
        for (const Json& row : t.rows())
            if (!tally.hits.count(row_index(row))) silent.push_back(&row);
        say("  SUBTITLE-SYNCED montage");
        say(fmt::sprintf("    cues       : %d narration cues drive the cut list", cues.size()));
        say(fmt::sprintf("    named      : %d cues name a creature outright (%d/%d creatures found)", tally.n_named,
                         tally.hits.size(), t.cards));
        // Dividing by at least 1 keeps an empty cut list from dividing by zero; 300 seconds over
        // 60 shots gives an average of 5.0s.
        say(fmt::sprintf("    shots      : %d   (avg %s, target %s)", segs.size(),
                         fmt::sprintf("%.1fs", t.total / std::max<double>(1.0, static_cast<double>(segs.size()))),
                         fmt::sprintf("%.1fs", TARGET_SHOT)));
        if (!silent.empty()) {
            say(fmt::sprintf("    NOTE: %d creature(s) never named in the narration - shown on the visual_map order:",
                             silent.size()));
            // The note above gives the full count while the list stops at 12, so 20 silent cards
            // print as "20" and twelve lines.
            for (std::size_t i = 0; i < silent.size() && i < SILENT_SHOWN; ++i) {
                const CardIndex idx = row_index(*silent[i]);
                say(fmt::sprintf("            c%02d %s terms=%s", idx, padded_name(*silent[i]),
                                 terms_text(track.terms_of, idx)));
            }
        }
    } else {
        say("  NOTE: output/_srt/ is empty - falling back to the old chunk planner.");
        t.legacy_anchors();
        segs = plan_segments([&t](const Json& row) { return t.atime(row); }, t.total, t.cpool, t.tpool, t.allclips,
                             cls_of);
        say(fmt::sprintf("  montage shots: %d", segs.size()));
    }

    // The shot list and the footage report on disk describe the film beside them: when this cut ends without
    // a film of its own, the last film's go back in place (or this cut's go), so the old film never passes
    // for the new cut.
    std::vector<std::pair<std::string, std::optional<std::string>>> last_film;
    // Both files must be read here, before write_shot_list and footage_verdict replace them. A
    // path without bytes is remembered as such, and put_back then removes whatever this cut wrote
    // there.
    for (const std::string& path : {m.OUTPUT + "/" + kv::episode_files::SHOT_LIST, m.REPORT})
        last_film.emplace_back(path, kv::fs::read_bytes(path));
    // Swallows its own write errors, because it also runs while another exception is being handled
    // and must not take that one's place. A file that cannot be restored is removed instead.
    const auto put_back = [&] {
        for (const auto& [path, bytes] : last_film) {
            std::error_code gone;
            try {
                if (bytes)
                    kv::fs::atomic_write(path, *bytes);
                else
                    fs::remove(path, gone);
            } catch (const std::exception&) {
                fs::remove(path, gone);
            }
        }
    };
    const auto [header, rows] = write_shot_list(segs, cues, named);
    const auto [code, lines] = footage_verdict(header, rows);
    for (const std::string& line : lines) say(line);
    if (code != 0) return code;

    // Emptied first so that segments of an earlier run cannot mix with this one's. Errors land in
    // ec and are not looked at.
    fs::remove_all(m.TMP, ec);
    fs::create_directories(m.TMP, ec);

    Render r;
    r.ffmpeg = ffmpeg;
    r.enc = enc;
    // Scales until the picture covers the frame both ways, then crops the overhang: for a
    // 1920x1080 frame, a 1440x1080 clip becomes 1920x1440 and loses 360 rows. The pixel format
    // follows the encoder, 10-bit for av1_nvenc and 8-bit for the others.
    r.vf = fmt::sprintf("scale=%d:%d:force_original_aspect_ratio=increase:flags=lanczos,crop=%d:%d,setsar=1,format=%s,"
                        "fps=%d",
                        WIDTH, HEIGHT, WIDTH, HEIGHT, enc == "av1_nvenc" ? "p010le" : "yuv420p", FPS);
    r.tmp = m.TMP;
    // An unset GPU_SCALE counts as no.
    r.gpu_scale = m.GPU_SCALE.value_or(false);
    r.gpu_on = r.gpu_scale;
    // The processor's encoder never needs the card: it goes back before the first shot.
    if (enc == "libx264") film_done();

    int made = 1;
    try {
        // The shots are encoded while this initialiser is evaluated, inside the try, so a throw
        // from encode_shots also brings the old files back.
        FinishInputs in{segs, encode_shots(r, segs), cues, named, t.cpool, t.tpool, t.anyclips};
        made = finish(r, in);
    } catch (...) {
        put_back();
        throw;
    }
    // A nonzero status without an exception is a failed film as well, so it gets the same
    // restoring as a throw.
    if (made != 0) put_back();
    return made;
}

}  // namespace montager
