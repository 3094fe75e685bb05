// The pool's own clips described from one frame each.
#include <cstdio>

#include <fmt/printf.h>

#include "common/clock.h"
#include "common/interrupt.h"
#include "common/proc.h"
#include "common/text.h"
#include "toolkit/stockreel/judging/captions.h"
#include "toolkit/stockreel/search/clients.h"
#include "toolkit/stockreel/judging/describe.h"
#include "toolkit/stockreel/judging/judge.h"
#include "toolkit/stockreel/judging.h"
#include "toolkit/stockreel/core/services.h"
#include "toolkit/stockreel/core/state.h"

namespace stockreel {

namespace fs = std::filesystem;
using kv::json::Json;

namespace {

constexpr std::string_view FRAMES_DIR = "_frames";
constexpr int PROGRESS_EVERY = 10;  // batches between progress lines

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// The sentence of `rel` belongs to another file: the entry's "sha" is not the registry row's SHA-1.
bool _stale(const std::string& rel) {
    const Json& caps = state().CAPTIONS;
    auto it = caps.find(rel);
    // No entry, a null and an empty object all mean that no sentence is on file, so the clip is
    // owed one.
    if (it == caps.end() || it->is_null() || (it->is_object() && it->empty())) return true;
    if (!it->is_object()) return false;
    const Json* sha = kv::json::member(&*it, "sha");
    const std::string have = sha && sha->is_string() ? sha->get<std::string>() : "";
    // An entry without a hash is kept, as is one whose registry row has none: only two known
    // hashes that differ make a sentence stale.
    if (have.empty()) return false;
    const std::string file = row_field(state().FILEINFO.find(rel), 2);
    return !file.empty() && file != have;
}

}  // namespace

// Turns a pool-relative name into a path below CLIPS_DIR, part by part. "a/b.mp4" is accepted; an
// empty name, a leading "/", "a//b", "a/" and any "." or ".." part answer nullopt, so the name
// cannot step out of the folder through its parts.
std::optional<fs::path> pool_clip_path(std::string_view rel) {
    if (rel.empty() || rel.front() == '/') return std::nullopt;
    fs::path out = state().CLIPS_DIR;
    std::size_t from = 0;
    for (;;) {
        const std::size_t end = rel.find('/', from);
        const std::string_view part = rel.substr(from, end == std::string_view::npos ? rel.npos : end - from);
        if (part.empty() || part == "." || part == "..") return std::nullopt;
        out /= std::string(part);
        if (end == std::string_view::npos) return out;
        from = end + 1;
    }
}

// "a/b.mp4" becomes "a__b.mp4", so the frame of a nested clip lies directly in the frames folder.
std::string flat(std::string_view rel) {
    std::string out;
    for (char c : rel) out += c == '/' ? std::string("__") : std::string(1, c);
    return out;
}

// A missing row, a short one and a field that is no string all read as "", which callers take as
// unknown.
std::string row_field(const Json* row, std::size_t at) {
    if (!row || !row->is_array() || row->size() <= at || !(*row)[at].is_string()) return "";
    return (*row)[at].get<std::string>();
}

bool _frame_of(const fs::path& path, const fs::path& out) {
    const std::string ff = _ffmpeg();
    if (ff.empty()) return false;
    // The second position serves clips shorter than two seconds, where the first seek finds no
    // frame.
    for (const char* at : {"2.0", "0.2"}) {
        try {
            kv::proc::Options o;
            // Only the main thread may have its ffmpeg run interrupted.
            o.interruptible = std::this_thread::get_id() == state().MAIN_THREAD;
            const auto r = kv::proc::capture({ff, "-hide_banner", "-loglevel", "error", "-ss", at, "-i", path.string(),
                                              "-frames:v", "1", "-vf", "scale=480:-2", "-q:v", "5", "-y",
                                              out.string()},
                                             o, kv::proc::after(FRAME_CUT_SECONDS));
            std::error_code ec;
            const auto size = fs::file_size(out, ec);
            // The exit code alone is not enough: ffmpeg can end with 0 and write no picture when
            // the seek lies past the end, so the file must also exist and exceed the minimum size.
            if (r.code == 0 && !r.timed_out && !ec && size > static_cast<std::uintmax_t>(FRAME_MIN_BYTES)) return true;
        } catch (const kv::Interrupted&) {
            // Passed on ahead of the general catch; otherwise a user's stop would count as a
            // failed cut and the next position would be tried.
            throw;
        } catch (const std::exception&) {
        }
    }
    return false;
}

int _caption_clips(const TextList& rels) {
    State& s = state();
    TextList owed;
    for (const std::string& rel : rels)
        if (pool_clip_path(rel) && _stale(rel)) owed.push_back(rel);
    // The judge is asked about last, so a pool with nothing owed costs no health request.
    if (owed.empty() || !_judge_on()) return 0;
    const fs::path frames = s.CLIPS_DIR / FRAMES_DIR;
    std::error_code ec;
    fs::create_directories(frames, ec);
    say(fmt::sprintf("  picture judge: describing one frame of each of %d clip(s) the judge has not seen",
                     owed.size()));
    int done = 0;
    const double t0 = kv::clock::monotonic();
    for (std::size_t at = 0, batch = 0; at < owed.size(); at += JUDGE_BATCH, ++batch) {
        const std::size_t end = std::min(owed.size(), at + JUDGE_BATCH);
        std::vector<PictureItem> items;
        for (std::size_t i = at; i < end; ++i) {
            // Dereferenced without a check because owed holds only names that pool_clip_path
            // accepted.
            const fs::path clip = *pool_clip_path(owed[i]);
            const fs::path frame = frames / (flat(owed[i]) + ".jpg");
            // A clip that is gone or gives no frame is left out of the batch; it gets no sentence
            // and so stays owed for a later run.
            if (fs::exists(clip, ec) && _frame_of(clip, frame)) items.push_back({owed[i], "path", frame.string()});
        }
        done += _describe(items);
        int stamped = 0;
        for (const PictureItem& item : items) {
            auto it = s.CAPTIONS.find(item.key);
            // Only a sentence written in this batch lacks its "sha"; an old entry keeps what it had.
            if (it == s.CAPTIONS.end() || !it->is_object() || it->contains("sha")) continue;
            // The registry's hash ties the new sentence to this very file; _stale compares the two
            // when the file behind the name changes.
            const std::string sha = row_field(s.FILEINFO.find(item.key), 2);
            if (sha.empty()) continue;
            (*it)["sha"] = sha;
            ++stamped;
        }
        if (stamped > 0) _save_captions();
        // The judge gets paths, not bytes, so the frames may go only after _describe has returned.
        for (const PictureItem& item : items) fs::remove(item.value, ec);
        // The verdict can change while a batch is asked; the remaining clips then stay owed.
        if (s.JUDGE.on != true) break;
        // Batches count from 0, so the first line comes after batch 9, the tenth.
        if (batch % PROGRESS_EVERY == PROGRESS_EVERY - 1)
            say(fmt::sprintf("     %d of %d described (%.0f s)", end, owed.size(), kv::clock::monotonic() - t0));
    }
    // Removes the folder only if it is empty; a failure lands in ec and is ignored.
    fs::remove(frames, ec);
    return done;
}

}  // namespace stockreel
