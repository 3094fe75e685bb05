/*
 * Turns a library entry into a media file by running ffmpeg on synthetic lavfi sources, and caches
 * the result on disk under a name derived from a hash of its inputs. make_file drives this: it
 * hashes the recipe, takes a lock for that target, returns an existing file or runs ffmpeg into a
 * temporary file, then post-processes the bytes and writes them to the target. small_film follows
 * a similar path for one fixed clip, but returns the bytes and also keeps them in memory. Failures
 * come back as error text.
 */
#include "making.h"

#include <fmt/format.h>

#include <map>
#include <memory>
#include <mutex>

#include "common/fs.h"
#include "common/hash.h"
#include "common/proc.h"
#include "seen/strip.h"

namespace stock {
namespace {

namespace fs = std::filesystem;

// Raised when the way files are made changes, so a cache of older files is not served.
constexpr int MAKING_VERSION = 1;
constexpr double MAKING_LIMIT = 120.0;  // seconds one ffmpeg run may take
const char* const COLOURS[] = {"darkolivegreen", "sienna", "steelblue", "slategray", "darkgreen", "peru"};

std::string form_name(Form form) {
    switch (form) {
        case Form::Clip:
            return "clip";
        case Form::Webm:
            return "webm";
        case Form::Still:
            return "still";
        case Form::Thumb:
            return "thumb";
    }
    return "file";
}

// The suffix has to agree with the container that ffmpeg_argv asks for with -f; both image forms
// are JPEG.
std::string extension(Form form) {
    switch (form) {
        case Form::Clip:
            return ".mp4";
        case Form::Webm:
            return ".webm";
        default:
            return ".jpg";
    }
}

// Everything the bytes depend on.
std::string recipe(const Entry& e, Form form) {
    // A 2.5 second clip with id 14 and words "red fox" gives "v1|clip|14|red fox|2.5|". The tiny
    // mark is left out for thumbs because make_file never resizes them. Frame sizes, frame rate
    // and ffmpeg options are not in the string, so changing those needs a higher MAKING_VERSION.
    return fmt::format("v{}|{}|{}|{}|{}|{}", MAKING_VERSION, form_name(form), e.id, e.said(), e.seconds,
                       e.tiny && form != Form::Thumb ? "tiny" : "");
}

std::mutex& makers_lock() {
    static std::mutex m;
    return m;
}

// Hands out one mutex per target path, created on first request. The map lock covers just the
// lookup, so files with different names can be made in parallel. Entries are never removed, so
// later callers for a path get the same mutex.
std::shared_ptr<std::mutex> maker_of(const std::string& name) {
    static std::map<std::string, std::shared_ptr<std::mutex>> makers;
    std::lock_guard hold(makers_lock());
    auto& m = makers[name];
    if (!m) m = std::make_shared<std::mutex>();
    return m;
}

std::vector<std::string> ffmpeg_argv(const Entry& e, Form form, const fs::path& out) {
    const std::string words = "words: " + e.said();
    const std::string strip = standin::seen::strip_filter(e.said());
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi"};
    if (form == Form::Clip || form == Form::Webm) {
        argv.insert(argv.end(), {"-i", lavfi_source(e.id, CLIP_WIDTH, CLIP_HEIGHT, e.seconds), "-vf", strip,
                                 "-an", "-t", fmt::format("{}", e.seconds), "-metadata", "comment=" + words});
        if (form == Form::Clip)
            argv.insert(argv.end(), {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                                     "-movflags", "+faststart", "-f", "mp4"});
        else
            argv.insert(argv.end(),
                        {"-c:v", "libvpx", "-deadline", "realtime", "-cpu-used", "8", "-lag-in-frames", "0",
                         "-b:v", "400k", "-pix_fmt", "yuv420p", "-f", "webm"});
    } else {
        const int w = form == Form::Still ? STILL_WIDTH : THUMB_WIDTH;
        const int h = form == Form::Still ? STILL_HEIGHT : THUMB_HEIGHT;
        // One frame is taken, so the source length is fixed at one second whatever the entry says.
        // No comment metadata is passed here; make_file adds the words to images through
        // with_comment.
        argv.insert(argv.end(), {"-i", lavfi_source(e.id, w, h, 1.0), "-vf", strip + ",format=yuvj420p",
                                 "-frames:v", "1", "-q:v", "3", "-f", "mjpeg"});
    }
    // Two threads: a clip is small, and the machine has other work.
    argv.insert(argv.end() - 2, {"-threads", "2"});
    // The thread option was inserted ahead of the closing -f pair, so it is still an output
    // option. The output path has to come last, after the options that apply to it.
    argv.push_back(out.string());
    return argv;
}

}  // namespace

std::string lavfi_source(std::int64_t id, int width, int height, double seconds) {
    const std::string size = fmt::format("size={}x{}:rate={}:duration={}", width, height, CLIP_FPS, seconds);
    // The sign is dropped, so ids 7 and -7 share a picture. The remainder by 5 picks the source: 7
    // gives rgbtestsrc. Id 14 leaves 4, the plain colour case, where 14 / 5 = 2 selects steelblue.
    const auto n = static_cast<std::uint64_t>(id < 0 ? -id : id);
    switch (n % 5) {
        case 0:
            return "testsrc2=" + size;
        case 1:
            return "smptehdbars=" + size;
        case 2:
            return "rgbtestsrc=" + size;
        case 3:
            return "yuvtestsrc=" + size;
        default:
            return fmt::format("color=c={}:{}", COLOURS[(n / 5) % std::size(COLOURS)], size);
    }
}

// Inserts a JPEG comment segment holding the text. Input that does not begin with the FF D8 start
// marker is returned unchanged.
std::string with_comment(const std::string& jpeg, const std::string& text) {
    if (jpeg.size() < 2 || static_cast<unsigned char>(jpeg[0]) != 0xFF ||
        static_cast<unsigned char>(jpeg[1]) != 0xD8)
        return jpeg;
    const std::string body = text.substr(0, 65533 - 2);
    // The length field is 16 bits, high byte first, and counts its own two bytes but not the
    // marker. A text of 10 bytes is stored as 00 0C; the cut above keeps the largest value at
    // 65533.
    const std::size_t length = body.size() + 2;
    std::string segment = {static_cast<char>(0xFF), static_cast<char>(0xFE), static_cast<char>(length >> 8),
                           static_cast<char>(length & 0xFF)};
    // After the JFIF header when there is one, which readers expect first.
    std::size_t at = 2;
    // An APP0 length counts from offset 4, so a usual length of 16 puts the comment at offset 20.
    // The minimum keeps a length that runs past the end from making substr throw.
    if (jpeg.size() > 6 && static_cast<unsigned char>(jpeg[2]) == 0xFF &&
        static_cast<unsigned char>(jpeg[3]) == 0xE0)
        at = std::min(jpeg.size(), 4 + (static_cast<std::size_t>(static_cast<unsigned char>(jpeg[4])) << 8 |
                                        static_cast<unsigned char>(jpeg[5])));
    return jpeg.substr(0, at) + segment + body + jpeg.substr(at);
}

std::string small_film(const fs::path& cache, std::string* error) {
    static std::mutex lock;
    static std::string made;
    // Held through the ffmpeg run, so simultaneous first callers wait and share one result. A
    // failure leaves made empty, and the next call tries again.
    std::lock_guard hold(lock);
    if (!made.empty()) return made;
    const fs::path target = cache / "files" / fmt::format("small-film-v{}.mp4", MAKING_VERSION);
    if (auto bytes = kv::fs::read_bytes(target); bytes && !bytes->empty()) return made = *bytes;
    try {
        kv::fs::ensure_dir(target.parent_path());
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return "";
    }
    const fs::path temp = kv::fs::temp_name(target);
    kv::proc::Options options;
    options.interruptible = false;
    kv::proc::Completed done;
    try {
        done = kv::proc::run({"ffmpeg", "-y", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x36:rate=10:duration=3",
                              "-c:v", "libx264", "-preset", "veryfast", "-crf", "40", "-pix_fmt", "yuv420p",
                              "-threads", "1", "-fflags", "+bitexact", "-movflags", "+faststart", "-f", "mp4",
                              temp.string()},
                             options, kv::proc::after(MAKING_LIMIT));
    } catch (const std::exception& e) {
        if (error) *error = std::string("cannot run ffmpeg: ") + e.what();
        return "";
    }
    auto bytes = done.code == 0 ? kv::fs::read_bytes(temp) : std::nullopt;
    std::error_code ec;
    fs::remove(temp, ec);
    if (!bytes || bytes->empty()) {
        if (error) *error = "ffmpeg failed: " + done.output;
        return "";
    }
    try {
        kv::fs::atomic_write(target, *bytes);
    } catch (const std::exception&) {
        // Kept in memory all the same.
    }
    return made = *bytes;
}

Made make_file(const fs::path& cache, const Entry& entry, Form form) {
    Made out;
    const std::string digest = kv::hash::sha256_hex(recipe(entry, form)).substr(0, 16);
    const fs::path target =
        cache / "files" / fmt::format("{}-{}-{}{}", form_name(form), entry.id, digest, extension(form));
    auto maker = maker_of(target.string());
    std::lock_guard hold(*maker);
    // Checked under the lock, so a caller that waited for another to make this file finds it here
    // and returns with made left unset.
    if (kv::fs::is_file(target)) {
        out.path = target;
        return out;
    }
    try {
        kv::fs::ensure_dir(target.parent_path());
    } catch (const std::exception& e) {
        out.error = e.what();
        return out;
    }
    // ffmpeg writes to a temporary name and the target appears only through atomic_write, so the
    // existence check above does not pick up a half-encoded file.
    const fs::path temp = kv::fs::temp_name(target);
    kv::proc::Options options;
    options.interruptible = false;
    kv::proc::Completed done;
    try {
        done = kv::proc::run(ffmpeg_argv(entry, form, temp), options, kv::proc::after(MAKING_LIMIT));
    } catch (const std::exception& e) {
        out.error = std::string("cannot run ffmpeg: ") + e.what();
        return out;
    }
    std::error_code ec;
    auto bytes = done.code == 0 ? kv::fs::read_bytes(temp) : std::nullopt;
    if (!bytes || bytes->empty()) {
        fs::remove(temp, ec);
        out.error = done.timed_out ? "ffmpeg took too long" : "ffmpeg failed: " + done.output;
        return out;
    }
    std::string finished = *bytes;
    if (form == Form::Still || form == Form::Thumb)
        finished = with_comment(finished, "words: " + entry.said());
    // Comes after the comment is added, so the final size is exactly TINY_BYTES: longer data is
    // cut and shorter data is padded with zero bytes.
    if (entry.tiny && form != Form::Thumb) finished.resize(TINY_BYTES, '\0');
    fs::remove(temp, ec);
    try {
        kv::fs::atomic_write(target, finished);
    } catch (const std::exception& e) {
        out.error = e.what();
        return out;
    }
    out.path = target;
    out.made = true;
    return out;
}

}  // namespace stock
