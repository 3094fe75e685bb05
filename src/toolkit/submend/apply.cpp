/*
 * Cuts the diagnosed spans out of a recorded take and logs the cut in a JSON manifest keyed by the
 * take's file stem. The order in apply_repair matters: the take is loaded and measured, then
 * backed up, then rewritten, then loaded again for the second measurement. Manifest work comes
 * last, when the result is already filled in, and its standard exceptions are swallowed. The
 * copying helper also serves the code that keeps best takes.
 */
#include "toolkit/submend/apply.h"

#include <system_error>

#include "common/clock.h"
#include "common/fs.h"
#include "common/hash.h"
#include "common/text.h"
#include "toolkit/submend/chunk.h"
#include "toolkit/submend/settings.h"

namespace submend {
namespace {

namespace fs = std::filesystem;
using kv::json::Json;

constexpr const char* COPY_SUFFIX = ".submend.tmp";

// Rounds to three decimals, with an exact half going to the even digit: 0.0625 becomes 0.062.
double round3(double x) {
    return kv::text::round_half_even(x, 3);
}

// The manifest to add to: the stored one, or a fresh object when there is none. One that cannot be read,
// parsed or is no object is moved aside under a dated name first, so no earlier record is lost; none when
// it cannot be moved (then nothing is written over it).
std::optional<Json> manifest_to_extend(const fs::path& path) {
    std::error_code ec;
    if (!fs::exists(path, ec)) return Json::object();
    const auto loaded = kv::json::try_load(path);
    if (loaded && loaded.value.is_object()) return loaded.value;
    const std::string base = path.string() + ".damaged-" + kv::clock::stamp("%Y%m%d-%H%M%S");
    std::string aside = base;
    // Damaged manifests moved within the same second would share a name, and a rename can replace
    // an existing file. The search for a free name therefore goes on with "-2", "-3" and so forth.
    for (int k = 2; fs::exists(aside, ec); ++k) aside = base + "-" + std::to_string(k);
    fs::rename(path, aside, ec);
    if (ec) return std::nullopt;
    return Json::object();
}

}  // namespace

void _copy_whole(const fs::path& src, const fs::path& dst) {
    std::string why;
    // The source is read in full before the destination is touched, so a failed read leaves the
    // old destination as it was.
    const auto bytes = kv::fs::read_bytes(src, &why);
    if (!bytes) throw std::system_error(std::make_error_code(std::errc::io_error), why);
    kv::fs::AtomicWriteOptions o;
    o.temp_suffix = COPY_SUFFIX;
    kv::fs::atomic_write(dst, *bytes, o);
}

std::string sha(const fs::path& path) {
    std::string why;
    const std::string hex = kv::hash::sha1_file_hex(path, &why);
    // The error text, not the digest, decides whether the read worked. In the manifest a
    // transcript that could not be read looks the same as none at all, since both are stored as an
    // empty string.
    return why.empty() ? hex.substr(0, 16) : "";
}

std::string manifest_text(const Json& manifest) {
    kv::json::DumpOptions o;
    o.indent = 1;
    o.ensure_ascii = true;
    return kv::json::dumps(manifest, o);
}

std::optional<RepairResult> apply_repair(const fs::path& wav_path, const Diagnosis& d,
                                         const std::optional<fs::path>& backup_dir,
                                         const std::optional<fs::path>& manifest_path,
                                         const std::optional<fs::path>& srt_path) {
    if (d.cuts.empty()) return std::nullopt;
    const Settings& s = settings();
    const fs::path backup = backup_dir ? *backup_dir : fs::path(s.BACKUP);

    // This object keeps the uncut frames in memory. Both the removed speech and the cut itself are
    // worked out from them, so times in `d.cuts` refer to the take before any span is gone.
    const Chunk before(wav_path);
    const Chunk::Profile p = before.rms_profile();
    const double sr = static_cast<double>(before.sr);
    RepairResult r;
    r.dur_before = before.dur;
    r.speech_before = speech_seconds(p.levels, p.fl, sr);
    std::vector<std::pair<double, double>> pairs;
    for (const auto& [a, b, kind, why] : d.cuts) {
        pairs.emplace_back(a, b);
        // A span of another kind is still cut, since it is in `pairs`, but it enters neither
        // total.
        if (kind == EXTRA) {
            r.extra_s += b - a;
            r.extra_speech_removed += speech_in(p.levels, p.fl, sr, a, b);
        } else if (kind == GAP) {
            r.gap_s += b - a;
            r.gap_speech_removed += speech_in(p.levels, p.fl, sr, a, b);
        }
    }
    r.n_cuts = static_cast<int>(d.cuts.size());

    // The first backup stays for good: it is the take as recorded, before any cut.
    kv::fs::ensure_dir(backup);
    const fs::path kept = backup / wav_path.filename();
    r.backup = kept.string();
    std::error_code ec;
    // This must come before write_cut, which replaces the take. If the copy throws, the take has
    // not been changed yet. On a later repair the copy already exists and is left alone, because
    // the take has by then been cut.
    if (!fs::exists(kept, ec)) _copy_whole(wav_path, kept);

    r.dur_after = before.write_cut(pairs);
    // The take is read back from disk, so the speech left is measured on what was really stored.
    const Chunk after(wav_path);
    const Chunk::Profile q = after.rms_profile();
    r.speech_after = speech_seconds(q.levels, q.fl, static_cast<double>(after.sr));

    const fs::path manifest = manifest_path ? *manifest_path : fs::path(s.MANIFEST);
    try {
        auto m = manifest_to_extend(manifest);
        // The old manifest could not be moved aside, so the cut goes unrecorded and the
        // measurements are still returned.
        if (!m) return r;
        const std::string key = kv::fs::decode_utf8(wav_path.stem().string());
        // Earlier repairs of the same take are carried over and the new one is appended. An entry
        // or a list of the wrong shape counts as no history.
        Json history = Json::array();
        if (const Json* old = kv::json::member(&*m, key); old && old->is_object()) {
            if (const Json* reps = kv::json::member(old, "repairs"); reps && reps->is_array())
                history = *reps;
        }
        const std::string srt_sha = srt_path && !srt_path->empty() ? sha(*srt_path) : "";
        Json cuts = Json::array();
        for (const auto& [a, b, kind, why] : d.cuts)
            cuts.push_back(Json::array({round3(a), round3(b), kind}));
        Json rec = Json::object();
        rec["srt_sha"] = srt_sha;
        rec["cuts"] = std::move(cuts);
        rec["removed_s"] = round3(r.extra_s + r.gap_s);
        rec["dur"] = Json::array({round3(r.dur_before), round3(r.dur_after)});
        rec["speech"] = Json::array({round3(r.speech_before), round3(r.speech_after)});
        rec["when"] = kv::clock::stamp("%Y-%m-%dT%H:%M:%S");
        history.push_back(std::move(rec));
        Json chunk = Json::object();
        chunk["repairs"] = std::move(history);
        // The size is taken after the cut, so it describes the rewritten take. The entry is built
        // afresh and replaces the old one whole; of the old entry only the repairs list survives.
        chunk["post_bytes"] = kv::fs::file_size(wav_path);
        chunk["srt_sha"] = srt_sha;
        (*m)[key] = std::move(chunk);
        kv::fs::AtomicWriteOptions o;
        o.make_parents = true;
        kv::fs::atomic_write(manifest, manifest_text(*m), o);
    } catch (const std::exception&) {
        // The cut is made and measured; a manifest that cannot be kept does not undo it.
    }
    return r;
}

}  // namespace submend
